#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>
#include <vector>

/** One-shot calls on the message thread after a delay, owned by the object they serve. Unlike
    juce::Timer::callAfterDelay, whose callbacks own themselves until they have run, whatever is
    still pending goes with its owner: nothing outlives a window that closes or a plug-in that
    unloads first. Each call runs at most once, on its own timer, as callAfterDelay would run it.
    Message thread only; the owner's destruction may come from another thread once no call can
    start any more. */
class DelayedCalls
{
public:
    DelayedCalls();
    ~DelayedCalls();

    void callAfterDelay (int milliseconds, std::function<void()> callback);

    /** Drops every pending call. */
    void cancelAll();

    int numPending() const noexcept { return static_cast<int> (pending.size()); }

private:
    class Pending;
    void finished (Pending* call);

    std::vector<std::unique_ptr<Pending>> pending;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DelayedCalls)
};
