#include "e2e/CounterWrap.h"
#include "e2e/PassOn.h"

#include <link.h>
#include <pthread.h>
#include <sys/stat.h>
#include <time.h>

#include <array>
#include <atomic>

// The host's own clock_gettime and pthread_cancel (e2e/PassOn.h).
namespace
{
struct CodeRange
{
    uintptr_t begin = 0, end = 0;
};

// Written before `active` is raised, so a reader that sees it raised sees them.
std::array<CodeRange, 8> movedCode {};
size_t movedCodeCount = 0;
std::atomic<bool> active { false };
std::atomic<uint64_t> offsetMilliseconds { 0 };
std::atomic<uint64_t> readings { 0 };
std::atomic<uint64_t> cancellations { 0 };

int realClock (clockid_t clock, timespec* time)
{
    static const auto passOn = brunolix::test::passOnTo<int (*) (clockid_t, timespec*)> ("clock_gettime");
    return passOn (clock, time);
}

bool isMovedCode (const void* address)
{
    const auto where = reinterpret_cast<uintptr_t> (address);

    for (size_t i = 0; i < movedCodeCount; ++i)
        if (movedCode[i].begin <= where && where < movedCode[i].end)
            return true;

    return false;
}

uint64_t milliseconds (const timespec& time)
{
    return (uint64_t) time.tv_sec * 1000u + (uint64_t) time.tv_nsec / 1000000u;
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
    const auto result = realClock (clock, time);

    // Every clock reading of the host and the plug-in passes here: while nothing is moved, a relaxed
    // load is all it costs, which under ThreadSanitizer is far cheaper than an acquire.
    if (result == 0 && clock == CLOCK_MONOTONIC && active.load (std::memory_order_relaxed)
        && active.load (std::memory_order_acquire) && isMovedCode (__builtin_return_address (0)))
    {
        const auto offset = offsetMilliseconds.load (std::memory_order_relaxed);
        auto nanoseconds = (long) time->tv_nsec + (long) (offset % 1000u) * 1000000L;
        time->tv_sec += (time_t) (offset / 1000u) + (time_t) (nanoseconds / 1000000000L);
        time->tv_nsec = nanoseconds % 1000000000L;
        readings.fetch_add (1, std::memory_order_relaxed);
    }

    return result;
}

extern "C" int pthread_cancel (pthread_t thread)
{
    static const auto passOn = brunolix::test::passOnTo<int (*) (pthread_t)> ("pthread_cancel");
    cancellations.fetch_add (1);
    return passOn (thread);
}

namespace brunolix::test
{
ScopedCounterBeforeWrap::ScopedCounterBeforeWrap (const juce::File& sharedObject, std::chrono::milliseconds beforeWrap)
    : start (std::chrono::steady_clock::now())
{
    struct stat target = {};
    movedCodeCount = 0;

    if (stat (sharedObject.getFullPathName().toRawUTF8(), &target) != 0)
        return;

    dl_iterate_phdr (collectCode, &target);

    if (movedCodeCount == 0)
        return;

    // JUCE's counter is the clock's milliseconds in 32 bits; the offset puts it beforeWrap short of 2^32.
    timespec now {};
    realClock (CLOCK_MONOTONIC, &now);
    const auto counter = (uint32_t) milliseconds (now);
    offsetMilliseconds = (uint32_t) (0u - (uint32_t) beforeWrap.count() - counter);
    readings = 0;
    active.store (true, std::memory_order_release);
    moving = true;
}

ScopedCounterBeforeWrap::~ScopedCounterBeforeWrap() { active = false; }

uint64_t ScopedCounterBeforeWrap::movedReadings() const noexcept { return readings.load(); }

std::chrono::milliseconds ScopedCounterBeforeWrap::elapsed() const noexcept
{
    return std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now() - start);
}

uint64_t threadsCancelled() noexcept { return cancellations.load(); }

int countThreadsNamed (const juce::String& name)
{
    int count = 0;

    for (const auto& task :
         juce::RangedDirectoryIterator (juce::File ("/proc/self/task"), false, "*", juce::File::findDirectories))
        if (task.getFile().getChildFile ("comm").loadFileAsString().trim() == name)
            ++count;

    return count;
}
} // namespace brunolix::test
