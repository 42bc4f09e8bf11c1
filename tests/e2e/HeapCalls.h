#pragma once

#include <cstddef>

namespace brunolix::test
{
/** Counts the heap calls (allocations, reallocations and frees) that the calling thread makes from
    construction to destruction, in the host and in the plug-in it loaded alike. Calls from other
    threads are not counted. One counter per thread at a time; it allocates nothing itself. */
class ScopedHeapCallCount
{
public:
    ScopedHeapCallCount() noexcept;
    ~ScopedHeapCallCount();

    ScopedHeapCallCount (const ScopedHeapCallCount&) = delete;
    ScopedHeapCallCount& operator= (const ScopedHeapCallCount&) = delete;

    /** The calls counted so far. */
    long get() const noexcept;

    /** The largest size asked for in one call so far. */
    size_t largestRequest() const noexcept;
};
} // namespace brunolix::test
