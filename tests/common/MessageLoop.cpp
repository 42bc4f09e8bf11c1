#include "common/MessageLoop.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace juce
{
// JUCE's Linux message loop step; the public loop runner only exists with modal loops enabled.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace brunolix::test
{
struct ScopedMessageManager::Impl
{
    juce::ScopedJuceInitialiser_GUI initialiser;
};

ScopedMessageManager::ScopedMessageManager() : impl (std::make_unique<Impl>()) {}
ScopedMessageManager::~ScopedMessageManager() = default;

namespace
{
// Bounded, because a busy window keeps posting (timers, repaints) and the drain must end.
constexpr int maxMessagesPerDrain = 1000;

void dispatchWhatIsPending()
{
    for (int i = 0; i < maxMessagesPerDrain && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}
} // namespace

bool pumpMessagesUntil (const std::function<bool()>& predicate, int timeoutMilliseconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMilliseconds;

    while (! predicate())
    {
        if (juce::Time::getMillisecondCounterHiRes() >= end)
        {
            // A loaded machine can leave this process waiting past the end before it dispatched
            // anything; what was posted by then still gets delivered, so a short pump never skips it.
            dispatchWhatIsPending();
            return predicate();
        }

        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }

    return true;
}

void pumpMessages (int milliseconds)
{
    pumpMessagesUntil ([] { return false; }, milliseconds);
}
} // namespace brunolix::test
