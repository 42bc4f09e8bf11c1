#pragma once

#include <juce_core/juce_core.h>

/** The hover highlight's fade, shared by the widgets that animate one: a value of 0..1 that moves
    from where it is to a target over 150 ms of the UI clock. Widgets derive from it so that their
    owners, paint code and look-and-feels read the fields by the widget's own names.

    The owner decides when to step it (its own timer or the editor's tick) and whether the path is
    linear or eased. */
struct HoverFade
{
    enum class Curve
    {
        linear,
        eased ///< smoothstep: slow at both ends
    };

    static constexpr juce::uint32 hoverDurationMs = 150;

    float hoverValue = 0.0f;
    float hoverFrom = 0.0f;
    float hoverTo = 0.0f;
    juce::uint32 hoverStartMs = 0;
    bool hoverAnimating = false;

    /** Starts a fade from the current value toward target (clamped to 0..1) at startMs. Always
        restarts, also when the target is where the value already is. */
    void startHoverFade (float target, juce::uint32 startMs) noexcept;

    /** One step at nowMs (an unsigned difference from the start, so the counter may wrap). Clears
        hoverAnimating once the target is reached; returns whether it stepped at all, so the caller
        knows to repaint. */
    bool stepHoverFade (juce::uint32 nowMs, Curve curve) noexcept;

    /** Back to 0 at once, with no fade running. */
    void resetHoverFade() noexcept;
};
