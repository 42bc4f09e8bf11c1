#include "components/DelayedCalls.h"

#include <algorithm>

class DelayedCalls::Pending final : public juce::Timer
{
public:
    Pending (DelayedCalls& ownerToTell, std::function<void()> callbackToRun)
        : owner (ownerToTell), callback (std::move (callbackToRun))
    {
    }

    // Stopped before juce::Timer's own destructor checks it, so that an owner destroyed off the
    // message thread (a host closing the window from its own thread) finds no running timer.
    ~Pending() override { stopTimer(); }

    void timerCallback() override
    {
        stopTimer();

        // The call may end the owner (a window closing itself), so this is gone before it runs.
        auto call = std::move (callback);
        owner.finished (this);

        if (call != nullptr)
            call();
    }

private:
    DelayedCalls& owner;
    std::function<void()> callback;
};

DelayedCalls::DelayedCalls() = default;

DelayedCalls::~DelayedCalls()
{
    cancelAll();
}

void DelayedCalls::callAfterDelay (int milliseconds, std::function<void()> callback)
{
    auto& call = pending.emplace_back (std::make_unique<Pending> (*this, std::move (callback)));
    call->startTimer (milliseconds);
}

void DelayedCalls::cancelAll()
{
    pending.clear();
}

void DelayedCalls::finished (Pending* call)
{
    const auto it = std::find_if (pending.begin(), pending.end(), [call] (const auto& p) { return p.get() == call; });

    if (it != pending.end())
        pending.erase (it);
}
