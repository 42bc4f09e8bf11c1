/*
 * Replaces the process's write and pthread_cond_broadcast with versions that pass each call on and
 * then, while a ScopedLateSignals lives, spin before returning. One-byte writes from the
 * constructing thread spin for afterPost, and broadcasts from every other thread spin for
 * afterSignal. The constructor fills four atomics that the replacements read without a lock, and
 * the destructor clears active.
 */
#include "e2e/LateSignals.h"
#include "e2e/PassOn.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>

// The host's own write and pthread_cond_broadcast (e2e/PassOn.h).
namespace
{
std::atomic<bool> active { false };
std::atomic<pthread_t> poster {};
std::atomic<long> afterPostMicroseconds { 0 };
std::atomic<long> afterSignalMicroseconds { 0 };

// Spins rather than sleeps, so that the scheduler and the sanitizers see nothing but a busy thread.
void spinFor (long microseconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::microseconds (microseconds);

    while (std::chrono::steady_clock::now() < end)
    {
    }
}
} // namespace

extern "C" ssize_t write (int fd, const void* data, size_t size)
{
    static const auto passOn = brunolix::test::passOnTo<ssize_t (*) (int, const void*, size_t)> ("write");
    const auto result = passOn (fd, data, size);

    // The write has already happened here, so the message thread can wake and run the message
    // while the poster is still inside this call.
    if (size == 1 && active && pthread_equal (pthread_self(), poster.load()))
        spinFor (afterPostMicroseconds);

    return result;
}

extern "C" int pthread_cond_broadcast (pthread_cond_t* condition) noexcept
{
    static const auto passOn = brunolix::test::passOnTo<int (*) (pthread_cond_t*)> ("pthread_cond_broadcast");
    const auto result = passOn (condition);

    if (active && ! pthread_equal (pthread_self(), poster.load()))
        spinFor (afterSignalMicroseconds);

    return result;
}

namespace brunolix::test
{
ScopedLateSignals::ScopedLateSignals (std::chrono::microseconds afterPost, std::chrono::microseconds afterSignal)
{
    afterPostMicroseconds = (long) afterPost.count();
    afterSignalMicroseconds = (long) afterSignal.count();
    // The poster and the delays are stored before active is set, so any call that sees active also
    // sees this thread and these delays.
    poster = pthread_self();
    active = true;
}

ScopedLateSignals::~ScopedLateSignals() { active = false; }
} // namespace brunolix::test
