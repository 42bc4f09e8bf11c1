/*
 * Moves hoverValue from where it was to hoverTo over hoverDurationMs, either linearly or through
 * smoothstep. Nothing moves until startHoverFade sets hoverAnimating.
 */
#include "components/HoverFade.h"

#include "components/WidgetHelpers.h"

void HoverFade::startHoverFade (float target, juce::uint32 startMs) noexcept
{
    hoverFrom = hoverValue;
    hoverTo = juce::jlimit (0.0f, 1.0f, target);
    hoverStartMs = startMs;
    hoverAnimating = true;
}

bool HoverFade::stepHoverFade (juce::uint32 nowMs, Curve curve) noexcept
{
    if (! hoverAnimating)
        return false;

    // Linear progress through the fade: 75 ms into 150 ms gives t = 0.5, which takes a linear fade
    // from 0 to 1 to 0.5.
    const auto t = juce::jlimit (0.0f, 1.0f, static_cast<float> (WidgetMath::elapsedMs (nowMs, hoverStartMs))
                                                 / static_cast<float> (hoverDurationMs));
    const auto shaped = curve == Curve::eased ? WidgetMath::smoothstep (t) : t;
    hoverValue = hoverFrom + (hoverTo - hoverFrom) * shaped;

    if (t >= 1.0f)
    {
        // Snaps exactly to the target, so the finished value carries no rounding left over from
        // the blend.
        hoverValue = hoverTo;
        hoverAnimating = false;
    }

    return true;
}

void HoverFade::resetHoverFade() noexcept
{
    hoverValue = hoverFrom = hoverTo = 0.0f;
    hoverAnimating = false;
}
