#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

/** The two flags raised while a slot or a preset replaces the parameter tree's state: while
    `applying` is set the audio thread reads no parameter and renders on with the values of the
    block before, and the parameter listener skips dirty tracking while `suppressTracking` is set.
    The message thread writes them and the audio thread reads them, so both are atomics; nothing
    else is ordered by them, so relaxed access is enough. */
struct StateApplyFlags
{
    std::atomic<bool> applying { false };
    std::atomic<bool> suppressTracking { false };
};

/** Raises both flags for its lifetime and puts back what they were on every way out, an exception
    included, so that audio processing and change tracking always resume, while a caller that holds
    the flags around a longer operation keeps them held. A null target is allowed and does nothing. */
class ScopedStateApply
{
public:
    explicit ScopedStateApply (StateApplyFlags* flagsToRaise) noexcept
        : flags (flagsToRaise),
          wasSuppressing (flags != nullptr && flags->suppressTracking.exchange (true, std::memory_order_relaxed)),
          wasApplying (flags != nullptr && flags->applying.exchange (true, std::memory_order_relaxed))
    {
    }

    ~ScopedStateApply()
    {
        if (flags != nullptr)
        {
            flags->applying.store (wasApplying, std::memory_order_relaxed);
            flags->suppressTracking.store (wasSuppressing, std::memory_order_relaxed);
        }
    }

private:
    StateApplyFlags* flags;
    bool wasSuppressing, wasApplying;

    JUCE_DECLARE_NON_COPYABLE (ScopedStateApply)
};
