#include "e2e/CounterWrap.h"
#include "e2e/PassOn.h"

#include <link.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>

// The host's own clock_gettime and pthread_cancel (e2e/PassOn.h).
namespace
{
using Hold = brunolix::test::ScopedCounterBeforeWrap::Hold;

struct CodeRange
{
    uintptr_t begin = 0, end = 0;
};

// Written before `watching` is raised, so a reader that sees it raised sees them.
std::array<CodeRange, 8> movedCode {};
size_t movedCodeCount = 0;
std::atomic<bool> watching { false };

// The hold goes from notYet through catching, while the caught thread writes down what it caught, to
// holding. Three things end it, each by an exchange, so that only the first does: the held thread
// itself at the wrap, a cancel aimed at it, and the scope's end, which may come while it is catching.
constexpr auto catching = Hold (-1);
std::atomic<Hold> holdNow { Hold::notYet };
std::atomic<uint32_t> beforeWrapMilliseconds { 0 };
std::atomic<pthread_t> heldThread {};
std::atomic<pid_t> heldTask { 0 };
std::atomic<pthread_t> tearingDownThread {};

// The moved clock and the wrap, in nanoseconds, and the real clock at the tearing-down thread's last
// reading; written before `moved` is raised.
std::atomic<int64_t> movedNow { 0 };
std::atomic<int64_t> wrapAt { 0 };
std::atomic<int64_t> lastDriven { 0 };
std::atomic<bool> moved { false };

constexpr int64_t nanosecondsPerMillisecond = 1000000;
constexpr int64_t nanosecondsPerSecond = 1000000000;
constexpr int64_t counterSpanMilliseconds = int64_t (1) << 32;
constexpr int64_t maxStep = 50 * nanosecondsPerMillisecond;

std::atomic<uint64_t> readings { 0 };
std::atomic<uint64_t> laterRounds { 0 };
std::atomic<uint64_t> cancellations { 0 };

int realClock (clockid_t clock, timespec* time)
{
    static const auto passOn = brunolix::test::passOnTo<int (*) (clockid_t, timespec*)> ("clock_gettime");
    return passOn (clock, time);
}

int64_t nanosecondsOf (const timespec& time) { return (int64_t) time.tv_sec * nanosecondsPerSecond + time.tv_nsec; }

int64_t realNanoseconds()
{
    timespec now {};
    realClock (CLOCK_MONOTONIC, &now);
    return nanosecondsOf (now);
}

// Only the tearing-down thread moves the clock on, by the real time since its last reading but never
// more than maxStep: however long the teardown takes to come, the counter reaches the wrap through the
// stop's own wait, which reads it every few milliseconds, and the stop sees real time pass from there.
int64_t driveClock (const timespec& real)
{
    const auto realNow = nanosecondsOf (real);
    const auto step = std::clamp (realNow - lastDriven.exchange (realNow), int64_t (0), maxStep);
    return movedNow.fetch_add (step) + step;
}

bool isMovedCode (const void* address)
{
    const auto where = reinterpret_cast<uintptr_t> (address);

    for (size_t i = 0; i < movedCodeCount; ++i)
        if (movedCode[i].begin <= where && where < movedCode[i].end)
            return true;

    return false;
}

bool ends (Hold to)
{
    auto expected = Hold::holding;
    return holdNow.compare_exchange_strong (expected, to, std::memory_order_acq_rel);
}

// Our pauses are cancellation points, and a cancel acting there would unwind through the noexcept
// clock_gettime and abort: the held thread takes no cancel until it goes back to its JUCE.
class ScopedNoCancel
{
public:
    ScopedNoCancel() { pthread_setcancelstate (PTHREAD_CANCEL_DISABLE, &previous); }
    ~ScopedNoCancel() { pthread_setcancelstate (previous, nullptr); }

private:
    int previous = PTHREAD_CANCEL_ENABLE;
};

void sleepFor (long milliseconds)
{
    const timespec time { milliseconds / 1000, (milliseconds % 1000) * 1000000L };
    nanosleep (&time, nullptr);
}

// Called for each clock reading of the watched object: the first from its timer thread is held here.
// Returns whether this reading was the one held.
bool holdIfTimerThread()
{
    if (holdNow.load (std::memory_order_acquire) != Hold::notYet)
        return false;

    // JUCE names its threads when they start, before they run.
    char name[16] = {};

    if (prctl (PR_GET_NAME, name) != 0 || std::strcmp (name, "JUCE Timer") != 0)
        return false;

    auto expected = Hold::notYet;

    if (! holdNow.compare_exchange_strong (expected, catching, std::memory_order_acq_rel))
        return false;

    const ScopedNoCancel noCancel;
    heldThread = pthread_self();
    heldTask = gettid();

    // JUCE's counter is the clock's milliseconds in 32 bits: the moved clock starts beforeWrap short of
    // the first wrap of that counter not behind the real clock, so that it never runs backwards.
    const auto start = realNanoseconds();
    const auto beforeWrap = (int64_t) beforeWrapMilliseconds.load();
    const auto wrap = (start / nanosecondsPerMillisecond + beforeWrap + counterSpanMilliseconds - 1)
                      / counterSpanMilliseconds * counterSpanMilliseconds;
    movedNow = (wrap - beforeWrap) * nanosecondsPerMillisecond;
    wrapAt = wrap * nanosecondsPerMillisecond;
    lastDriven = start;
    moved.store (true, std::memory_order_release);

    // The scope may have ended while this caught the thread.
    if (expected = catching; ! holdNow.compare_exchange_strong (expected, Hold::holding, std::memory_order_acq_rel))
        return true;

    for (;;)
    {
        const auto now = holdNow.load (std::memory_order_acquire);

        // Its JUCE has given it up and freed it: back there, it would unwind through JUCE's catch-all
        // and abort the process. It stays here until the process ends.
        if (now == Hold::cancelled)
            for (;;)
                sleepFor (1000);

        if (now != Hold::holding)
            return true;

        if (movedNow.load() >= wrapAt.load() && ends (Hold::endedAtWrap))
            return true;

        sleepFor (1);
    }
}

// Collects the executable segments of the object whose file is `target`, as the loader mapped them.
int collectCode (dl_phdr_info* info, size_t, void* target)
{
    struct stat object = {};

    if (info->dlpi_name == nullptr || info->dlpi_name[0] == 0 || stat (info->dlpi_name, &object) != 0)
        return 0;

    const auto& wanted = *static_cast<const struct stat*> (target);

    if (object.st_dev != wanted.st_dev || object.st_ino != wanted.st_ino)
        return 0;

    for (int i = 0; i < info->dlpi_phnum && movedCodeCount < movedCode.size(); ++i)
    {
        const auto& segment = info->dlpi_phdr[i];

        if (segment.p_type == PT_LOAD && (segment.p_flags & PF_X) != 0)
        {
            const auto begin = (uintptr_t) (info->dlpi_addr + segment.p_vaddr);
            movedCode[movedCodeCount++] = { begin, begin + (uintptr_t) segment.p_memsz };
        }
    }

    return 1;
}
} // namespace

extern "C" int clock_gettime (clockid_t clock, timespec* time) noexcept
{
    // Every clock reading of the host and the plug-in passes here: while nothing is watched, a relaxed
    // load is all it costs, which under ThreadSanitizer is far cheaper than an acquire.
    if (clock != CLOCK_MONOTONIC || ! watching.load (std::memory_order_relaxed)
        || ! watching.load (std::memory_order_acquire) || ! isMovedCode (__builtin_return_address (0)))
        return realClock (clock, time);

    const auto wasHeld = holdIfTimerThread();
    const auto result = realClock (clock, time);

    if (result == 0 && moved.load (std::memory_order_acquire))
    {
        const auto tearingDown = pthread_equal (pthread_self(), tearingDownThread.load());
        const auto now = tearingDown ? driveClock (*time) : movedNow.load();
        time->tv_sec = (time_t) (now / nanosecondsPerSecond);
        time->tv_nsec = (long) (now % nanosecondsPerSecond);

        if (! pthread_equal (pthread_self(), heldThread.load()))
            readings.fetch_add (1, std::memory_order_relaxed);
        else if (! wasHeld && holdNow.load (std::memory_order_relaxed) == Hold::endedAtWrap)
            laterRounds.fetch_add (1, std::memory_order_relaxed);
    }

    return result;
}

extern "C" int pthread_cancel (pthread_t thread)
{
    static const auto passOn = brunolix::test::passOnTo<int (*) (pthread_t)> ("pthread_cancel");
    cancellations.fetch_add (1);

    if (holdNow.load (std::memory_order_acquire) == Hold::holding && pthread_equal (thread, heldThread.load()))
        ends (Hold::cancelled);

    return passOn (thread);
}

namespace brunolix::test
{
ScopedCounterBeforeWrap::ScopedCounterBeforeWrap (const juce::File& sharedObject, std::chrono::milliseconds beforeWrap)
{
    // Nothing carries over from an earlier scope in this process.
    movedCode = {};
    movedCodeCount = 0;
    holdNow = Hold::notYet;
    beforeWrapMilliseconds = (uint32_t) beforeWrap.count();
    heldThread = pthread_t {};
    ::heldTask = 0;
    tearingDownThread = pthread_self();
    moved = false;
    movedNow = 0;
    wrapAt = 0;
    lastDriven = 0;
    readings = 0;
    laterRounds = 0;

    struct stat target = {};

    if (stat (sharedObject.getFullPathName().toRawUTF8(), &target) != 0)
        return;

    dl_iterate_phdr (collectCode, &target);

    if (movedCodeCount == 0)
        return;

    watching.store (true, std::memory_order_release);
    loaded = true;
}

ScopedCounterBeforeWrap::~ScopedCounterBeforeWrap()
{
    // Whatever has not ended yet ends here.
    for (auto now = holdNow.load(); now == Hold::notYet || now == catching || now == Hold::holding;)
        if (holdNow.compare_exchange_weak (now, Hold::endedEarly))
            break;

    moved = false;
    watching = false;
}

ScopedCounterBeforeWrap::Hold ScopedCounterBeforeWrap::hold() const noexcept
{
    const auto now = ::holdNow.load();
    return now == catching ? Hold::notYet : now;
}

pid_t ScopedCounterBeforeWrap::heldTask() const noexcept { return ::heldTask.load(); }

uint64_t ScopedCounterBeforeWrap::movedReadings() const noexcept { return readings.load(); }

uint64_t ScopedCounterBeforeWrap::roundsAfterHold() const noexcept { return laterRounds.load(); }

void PrintTo (ScopedCounterBeforeWrap::Hold hold, std::ostream* out)
{
    switch (hold)
    {
        case Hold::notYet: *out << "not yet"; return;
        case Hold::holding: *out << "holding"; return;
        case Hold::endedAtWrap: *out << "ended at the wrap"; return;
        case Hold::cancelled: *out << "cancelled"; return;
        case Hold::endedEarly: *out << "ended early"; return;
    }

    *out << "unknown (" << (int) hold << ")";
}

uint64_t threadsCancelled() noexcept { return cancellations.load(); }

bool hasTask (pid_t task) { return task > 0 && juce::File ("/proc/self/task/" + juce::String (task)).isDirectory(); }
} // namespace brunolix::test
