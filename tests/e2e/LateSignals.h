#pragma once

#include <chrono>

namespace brunolix::test
{
/** Widens, on purpose, the moments in which a thread that posts a message to JUCE's message thread
    and then waits for a signal back meets that message thread, so that a race between them shows in
    every run rather than now and then. While it lives:
    - each one-byte write the constructing thread makes (how a JUCE message queue on Linux wakes its
      thread after a post) returns only after `afterPost`, so the message thread takes the message
      while the poster is still on its way to waiting for it;
    - each condition-variable broadcast any other thread makes (how a JUCE WaitableEvent signals)
      returns only after `afterSignal`, as though that thread were preempted right after signalling.
    Only timing changes: every call still does what it did. One at a time. */
class ScopedLateSignals
{
public:
    ScopedLateSignals (std::chrono::microseconds afterPost, std::chrono::microseconds afterSignal);
    ~ScopedLateSignals();

    ScopedLateSignals (const ScopedLateSignals&) = delete;
    ScopedLateSignals& operator= (const ScopedLateSignals&) = delete;
};
} // namespace brunolix::test
