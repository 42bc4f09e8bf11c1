#pragma once

#include <cstddef>

namespace brunolix::test
{
/** What a thread's count of one kind of call holds. */
struct CallTally
{
    long calls = 0;
    size_t largestRequest = 0; // heap calls: the largest size asked for in one call
    bool counting = false;
};

/** The calling thread's tally of heap calls (allocations, reallocations and frees), kept by
    e2e/HeapCalls.cpp, and of locks (pthread mutexes, read-write locks and spin locks, taken or tried:
    what JUCE's CriticalSection and the C++ library's mutexes come down to), kept by e2e/LockCalls.cpp. */
CallTally& heapCallTally() noexcept;
CallTally& lockCallTally() noexcept;

/** Counts the calls of one kind that the calling thread makes from construction to destruction, in
    the host and in the plug-ins it loaded alike. Calls from other threads are not counted. One counter
    of a kind per thread at a time; it allocates and locks nothing itself. */
template <CallTally& (*tally)() noexcept>
class ScopedCallCount
{
public:
    ScopedCallCount() noexcept { tally() = { 0, 0, true }; }
    ~ScopedCallCount() { tally().counting = false; }

    ScopedCallCount (const ScopedCallCount&) = delete;
    ScopedCallCount& operator= (const ScopedCallCount&) = delete;

    /** The calls counted so far. */
    long get() const noexcept { return tally().calls; }

    /** The largest size asked for in one call so far. */
    size_t largestRequest() const noexcept { return tally().largestRequest; }
};

using ScopedHeapCallCount = ScopedCallCount<heapCallTally>;
using ScopedLockCallCount = ScopedCallCount<lockCallTally>;
} // namespace brunolix::test
