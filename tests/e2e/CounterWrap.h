#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <ostream>

namespace brunolix::test
{
/** Holds the timer thread of one loaded shared object (its JUCE's "JUCE Timer") in the middle of a
    round, and moves that object's monotonic clock so that its JUCE millisecond counter (the clock's
    milliseconds in 32 bits; it counts from boot and wraps every 49.7 days) reads `beforeWrap` short of
    its wrap when the hold begins.

    There the moved clock stands until the thread that made this, which is to tear the object down,
    reads it: each of that thread's readings moves it on by the real time since its last one, at most
    50 ms. So a pause before the teardown moves it one step, and the counter reaches the wrap only
    through the teardown's own waits, which read it every few milliseconds; in JUCE, the thread that
    lets go of the object's last JUCE initialiser stops the timer thread and waits for it there.

    The hold begins at the thread's next clock reading (it reads the clock on every round), and ends
    once the tearing-down thread has read a counter past the wrap. A stop of the held thread then finds
    it running until the wrap: a stop that waits across the wrap sees it end by itself; a stop that gives
    up before the wrap kills it. When a thread cancel aims at the held thread, the thread stays parked
    for good instead of unwinding through its JUCE, which would abort the process, so that the test
    lives on to report the cancel.

    The object's other threads read the moved clock where it stands. Every other reader keeps the real
    clock: the host's own JUCE, and the C++ runtime, whose timed waits the kernel measures against the
    real clock, even when the moved object asks for them. One at a time. */
class ScopedCounterBeforeWrap
{
public:
    /** Made on the thread that will tear the object down. */
    ScopedCounterBeforeWrap (const juce::File& sharedObject, std::chrono::milliseconds beforeWrap);

    /** Lets a held thread go on (unless a cancel aimed at it), and stops moving the clock. */
    ~ScopedCounterBeforeWrap();

    ScopedCounterBeforeWrap (const ScopedCounterBeforeWrap&) = delete;
    ScopedCounterBeforeWrap& operator= (const ScopedCounterBeforeWrap&) = delete;

    /** Whether the object is loaded, so that its timer thread can be held. */
    bool isLoaded() const noexcept { return loaded; }

    enum class Hold
    {
        notYet,      // the timer thread has not read the clock since this began
        holding,     // it is held, and the object's clock moved
        endedAtWrap, // the object's counter wrapped, and the thread went on
        cancelled,   // a thread cancel aimed at it while it was held: it stays parked
        endedEarly   // this ended first
    };

    Hold hold() const noexcept;

    /** The held thread's task, for /proc/self/task; 0 before the hold begins. */
    pid_t heldTask() const noexcept;

    /** How many times the object read its moved clock from other threads than the held one. */
    uint64_t movedReadings() const noexcept;

    /** How many times the held thread read the clock after the wrap let it go on: each is a new round
        of its loop, which it starts only while nobody has asked it to exit. */
    uint64_t roundsAfterHold() const noexcept;

private:
    bool loaded = false;
};

/** Names the hold's state in a test's failure. */
void PrintTo (ScopedCounterBeforeWrap::Hold hold, std::ostream* out);

/** How many threads this process has cancelled (how JUCE's Thread::killThread ends a thread by force
    on Linux) since it started. */
uint64_t threadsCancelled() noexcept;

/** Whether this process has a thread with the given task id. */
bool hasTask (pid_t task);
} // namespace brunolix::test
