#pragma once

namespace brunolix::test
{
/** Counts the locks (pthread mutexes, read-write locks and spin locks, taken or tried: what JUCE's
    CriticalSection and the C++ library's mutexes come down to) that the calling thread takes from
    construction to destruction, in the host and in the plug-in it loaded alike. Calls from other
    threads are not counted. One counter per thread at a time; it allocates and locks nothing itself. */
class ScopedLockCallCount
{
public:
    ScopedLockCallCount() noexcept;
    ~ScopedLockCallCount();

    ScopedLockCallCount (const ScopedLockCallCount&) = delete;
    ScopedLockCallCount& operator= (const ScopedLockCallCount&) = delete;

    /** The calls counted so far. */
    long get() const noexcept;
};
} // namespace brunolix::test
