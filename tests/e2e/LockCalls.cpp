#include "e2e/CallCounts.h"
#include "e2e/PassOn.h"

#include <pthread.h>
#include <time.h>

// Every lock call of the process passes through here (the host executable defines and exports them,
// see CMakeLists.txt, so the plug-ins it loads bind to them too), and is counted only while the thread
// that makes it holds a ScopedLockCallCount (e2e/CallCounts.h). Each passes on to the C library's, or a sanitizer's.
namespace
{
thread_local brunolix::test::CallTally tally;

void noteLockCall() noexcept
{
    if (tally.counting)
        ++tally.calls;
}
} // namespace

// Each takes one lock and passes on to the next definition of its name (e2e/PassOn.h), counted.
#define BRUNOLIX_COUNTED_LOCK_CALL(name, Lock)                                              \
    extern "C" int name (Lock* lock) noexcept                                               \
    {                                                                                       \
        static const auto passOn = brunolix::test::passOnTo<int (*) (Lock*)> (#name);      \
        noteLockCall();                                                                     \
        return passOn (lock);                                                               \
    }

BRUNOLIX_COUNTED_LOCK_CALL (pthread_mutex_lock, pthread_mutex_t)
BRUNOLIX_COUNTED_LOCK_CALL (pthread_mutex_trylock, pthread_mutex_t)
BRUNOLIX_COUNTED_LOCK_CALL (pthread_rwlock_rdlock, pthread_rwlock_t)
BRUNOLIX_COUNTED_LOCK_CALL (pthread_rwlock_wrlock, pthread_rwlock_t)
BRUNOLIX_COUNTED_LOCK_CALL (pthread_rwlock_tryrdlock, pthread_rwlock_t)
BRUNOLIX_COUNTED_LOCK_CALL (pthread_rwlock_trywrlock, pthread_rwlock_t)
BRUNOLIX_COUNTED_LOCK_CALL (pthread_spin_lock, pthread_spinlock_t)
BRUNOLIX_COUNTED_LOCK_CALL (pthread_spin_trylock, pthread_spinlock_t)

extern "C" int pthread_mutex_timedlock (pthread_mutex_t* mutex, const timespec* time) noexcept
{
    static const auto passOn = brunolix::test::passOnTo<int (*) (pthread_mutex_t*, const timespec*)> ("pthread_mutex_timedlock");
    noteLockCall();
    return passOn (mutex, time);
}

namespace brunolix::test
{
CallTally& lockCallTally() noexcept { return tally; }
} // namespace brunolix::test
