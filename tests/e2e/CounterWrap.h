#pragma once

#include <juce_core/juce_core.h>

#include <chrono>
#include <cstdint>

namespace brunolix::test
{
/** Moves the monotonic clock, as the code of one loaded shared object reads it, so that JUCE's
    millisecond counter there (the clock's milliseconds in 32 bits; it counts from boot and wraps every
    49.7 days) reads `beforeWrap` short of its wrap now, and runs on from there across the wrap. Every
    other reader keeps the real clock: the host's own JUCE, and the C++ runtime, whose timed waits the
    kernel measures against the real clock, even when the moved object asks for them. One at a time. */
class ScopedCounterBeforeWrap
{
public:
    ScopedCounterBeforeWrap (const juce::File& sharedObject, std::chrono::milliseconds beforeWrap);
    ~ScopedCounterBeforeWrap();

    ScopedCounterBeforeWrap (const ScopedCounterBeforeWrap&) = delete;
    ScopedCounterBeforeWrap& operator= (const ScopedCounterBeforeWrap&) = delete;

    /** Whether the object is loaded, and so its clock moved. */
    bool isMoving() const noexcept { return moving; }

    /** How many times the object has read the moved clock since this began. */
    uint64_t movedReadings() const noexcept;

    /** The real time since this began. */
    std::chrono::milliseconds elapsed() const noexcept;

private:
    bool moving = false;
    std::chrono::steady_clock::time_point start;
};

/** How many threads this process has cancelled (how JUCE's Thread::killThread ends a thread by force
    on Linux) since it started. */
uint64_t threadsCancelled() noexcept;

/** How many of this process's threads carry the given name now. */
int countThreadsNamed (const juce::String& name);
} // namespace brunolix::test
