#include "e2e/LockCalls.h"
#include "e2e/PassOn.h"

#include <pthread.h>
#include <time.h>

// Every lock call of the process passes through here (the host executable defines and exports them,
// see CMakeLists.txt, so the plug-ins it loads bind to them too), and is counted only while the thread
// that makes it holds a ScopedLockCallCount. Each passes on to the C library's, or a sanitizer's.
namespace
{
thread_local bool counting = false;
thread_local long calls = 0;

void noteLockCall() noexcept
{
    if (counting)
        ++calls;
}

template <typename Function>
Function next (const char* name)
{
    return brunolix::test::passOnTo<Function> (name);
}
} // namespace

extern "C" int pthread_mutex_lock (pthread_mutex_t* mutex) noexcept
{
    static const auto passOn = next<int (*) (pthread_mutex_t*)> ("pthread_mutex_lock");
    noteLockCall();
    return passOn (mutex);
}

extern "C" int pthread_mutex_trylock (pthread_mutex_t* mutex) noexcept
{
    static const auto passOn = next<int (*) (pthread_mutex_t*)> ("pthread_mutex_trylock");
    noteLockCall();
    return passOn (mutex);
}

extern "C" int pthread_mutex_timedlock (pthread_mutex_t* mutex, const timespec* time) noexcept
{
    static const auto passOn = next<int (*) (pthread_mutex_t*, const timespec*)> ("pthread_mutex_timedlock");
    noteLockCall();
    return passOn (mutex, time);
}

extern "C" int pthread_rwlock_rdlock (pthread_rwlock_t* lock) noexcept
{
    static const auto passOn = next<int (*) (pthread_rwlock_t*)> ("pthread_rwlock_rdlock");
    noteLockCall();
    return passOn (lock);
}

extern "C" int pthread_rwlock_wrlock (pthread_rwlock_t* lock) noexcept
{
    static const auto passOn = next<int (*) (pthread_rwlock_t*)> ("pthread_rwlock_wrlock");
    noteLockCall();
    return passOn (lock);
}

extern "C" int pthread_rwlock_tryrdlock (pthread_rwlock_t* lock) noexcept
{
    static const auto passOn = next<int (*) (pthread_rwlock_t*)> ("pthread_rwlock_tryrdlock");
    noteLockCall();
    return passOn (lock);
}

extern "C" int pthread_rwlock_trywrlock (pthread_rwlock_t* lock) noexcept
{
    static const auto passOn = next<int (*) (pthread_rwlock_t*)> ("pthread_rwlock_trywrlock");
    noteLockCall();
    return passOn (lock);
}

extern "C" int pthread_spin_lock (pthread_spinlock_t* lock) noexcept
{
    static const auto passOn = next<int (*) (pthread_spinlock_t*)> ("pthread_spin_lock");
    noteLockCall();
    return passOn (lock);
}

extern "C" int pthread_spin_trylock (pthread_spinlock_t* lock) noexcept
{
    static const auto passOn = next<int (*) (pthread_spinlock_t*)> ("pthread_spin_trylock");
    noteLockCall();
    return passOn (lock);
}

namespace brunolix::test
{
ScopedLockCallCount::ScopedLockCallCount() noexcept
{
    calls = 0;
    counting = true;
}

ScopedLockCallCount::~ScopedLockCallCount() { counting = false; }

long ScopedLockCallCount::get() const noexcept { return calls; }
} // namespace brunolix::test
