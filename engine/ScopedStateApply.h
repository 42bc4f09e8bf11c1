#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>

/** What a slot or a preset raises while it replaces the parameter tree's state: a count of
    replacements, which only a `ScopedStateApply` moves; everyone else reads.

    It counts up once when a replacement starts and once when it ends, so it is odd while one runs
    (`isApplying`): blocks then read no parameter and render on with the values of the block before,
    and the parameter listener skips dirty tracking. A block reads the count before it takes the
    parameters' values as its targets and again after (`readUndisturbed`), and holds the targets of
    the block before when the count was odd or changed. So a block takes either the whole old state
    or the whole new one, never part of each, by acquire and release ordering alone:
    - a replacement that ended before the block's first reading: the end is a release increment and
      that reading acquires, so the block reads every value the replacement wrote;
    - one that starts while the block reads: the start comes, on the replacing thread, before every
      value the replacement writes, which JUCE stores sequentially consistent (so with release), and
      the block loads the values with acquire (`readParameter`). A block that read any of them
      therefore finds the count moved on at its second reading.
    No fence is needed, which ThreadSanitizer could not follow. Replacements run one at a time
    (under the processor's slot lock), so the count itself says whether one is under way: a
    replacement that finds it odd is nested in another and counts nothing, and the count stays odd
    until the outermost one ends. */
class StateApplyFlags
{
public:
    StateApplyFlags() = default;

    /** True while a replacement runs. Relaxed: for the parameter listener, which needs no ordering;
        a block relies on readUndisturbed. */
    bool isApplying() const noexcept { return (replacements.load (std::memory_order_relaxed) & 1u) != 0; }

    /** Reads the state the way a block does: true when read(), which must load the values with
        acquire, ran while no replacement started, ran or ended. Lock-free, for the audio thread. */
    template <typename Read>
    bool readUndisturbed (Read&& read) const noexcept
    {
        const auto before = replacements.load (std::memory_order_acquire);
        read();
        return (before & 1u) == 0 && replacements.load (std::memory_order_relaxed) == before;
    }

private:
    friend class ScopedStateApply;

    std::atomic<std::uint32_t> replacements { 0 };

    JUCE_DECLARE_NON_COPYABLE (StateApplyFlags)
};

/** Raises the replacement count for its lifetime, the only way to raise it. The outermost one puts
    it down on every way out, an exception included, so that audio processing and change tracking
    always resume; one nested inside another, for a caller that holds a replacement open around a
    longer operation, leaves it raised for the outer one to put down. A null target is allowed and
    does nothing. */
class ScopedStateApply
{
public:
    explicit ScopedStateApply (StateApplyFlags* flagsToRaise) noexcept
        : flags (flagsToRaise),
          outermost (flags != nullptr && ! flags->isApplying())
    {
        if (outermost)
            flags->replacements.fetch_add (1, std::memory_order_relaxed);
    }

    ~ScopedStateApply()
    {
        if (outermost)
            flags->replacements.fetch_add (1, std::memory_order_release);
    }

private:
    StateApplyFlags* flags;
    bool outermost;

    JUCE_DECLARE_NON_COPYABLE (ScopedStateApply)
};
