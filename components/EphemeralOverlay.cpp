/*
 * Drives a translucent overlay's opacity through timed fades on a millisecond clock that the
 * caller supplies. flash, fadeInAndHold and fadeOutAndHide set the mode, durations and target
 * opacity; tick, called later with the same clock, moves the alpha toward them. Each fade has a
 * fading-in and a fading-out phase, both timed from phaseStartMs. Pulse mode goes in, then out,
 * and repeats repeatsLeft times; fadeInHold stops at the peak; fadeOutHide fades from the current
 * opacity and then hides. paint fills the bounds with the colour and rounds only the corners that
 * are flagged.
 */
#include "components/EphemeralOverlay.h"

#include "components/WidgetHelpers.h"

namespace
{
// An overlay that is hidden and at or below this opacity counts as idle, so tick and
// fadeOutAndHide leave it alone.
constexpr float visibleAlpha = 0.001f;

// Returns the fraction of a phase that has elapsed, clamped to 0..1, and a length of zero or less
// counts as finished. For example, 150 ms into a 300 ms phase gives 0.5, and 450 ms gives 1.
float phaseProgress (juce::uint32 nowMs, juce::uint32 startMs, int lengthMs)
{
    if (lengthMs <= 0)
        return 1.0f;

    return juce::jlimit (0.0f, 1.0f,
                         static_cast<float> (WidgetMath::elapsedMs (nowMs, startMs)) / static_cast<float> (lengthMs));
}
} // namespace

EphemeralOverlay::EphemeralOverlay()
{
    setVisible (false);
    setAlpha (0.0f);
    setInterceptsMouseClicks (false, false);
}

void EphemeralOverlay::restart (juce::uint32 nowMs)
{
    // Starts a fade-in from fully transparent and shows the overlay. flash, fadeInAndHold and
    // tick, between pulse repeats, all go through this.
    phase = fadingIn;
    phaseStartMs = nowMs;
    fadeFromAlpha = 0.0f;
    setAlpha (0.0f);
    setVisible (true);
}

void EphemeralOverlay::flash (int fadeInMilliseconds, int fadeOutMilliseconds, float peak, int repeats, juce::uint32 nowMs)
{
    mode = pulse;
    // Durations are at least 1 ms and repeats at least 1, so a repeats value of 0 still gives one
    // pulse and tick's countdown reaches zero.
    fadeInMs = juce::jmax (1, fadeInMilliseconds);
    fadeOutMs = juce::jmax (1, fadeOutMilliseconds);
    peakAlpha = juce::jlimit (0.0f, 1.0f, peak);
    repeatsLeft = juce::jmax (1, repeats);
    restart (nowMs);
    // Raises the overlay above its siblings without taking keyboard focus.
    toFront (false);
    repaint();
}

void EphemeralOverlay::fadeInAndHold (int fadeInMilliseconds, float peak, juce::uint32 nowMs)
{
    mode = fadeInHold;
    // In this mode tick never switches phase, so once the fade-in completes the alpha stays at
    // peak until another call changes the mode.
    fadeInMs = fadeInMilliseconds;
    fadeOutMs = 1;
    peakAlpha = peak;
    repeatsLeft = 1;
    restart (nowMs);
    repaint();
}

void EphemeralOverlay::fadeOutAndHide (int fadeOutMilliseconds, juce::uint32 nowMs)
{
    if (! isVisible() && getAlpha() <= visibleAlpha)
        return;

    mode = fadeOutHide;
    fadeInMs = 1;
    fadeOutMs = fadeOutMilliseconds;
    peakAlpha = 0.0f;
    repeatsLeft = 1;
    phase = fadingOut;
    phaseStartMs = nowMs;
    // Starts from the current opacity, so interrupting a fade-in at 0.1 fades out from 0.1 and
    // does not jump to the peak.
    fadeFromAlpha = getAlpha();
    // The overlay must be visible while it fades, even if it was hidden with some alpha left.
    setVisible (true);
    repaint();
}

void EphemeralOverlay::tick (juce::uint32 nowMs)
{
    if (! isVisible() && getAlpha() <= visibleAlpha)
        return;

    // Component::setAlpha repaints only when the stored opacity changes, so an overlay holding still
    // (the bypass veil, for as long as bypass is on) costs no painting.
    if (phase == fadingIn)
    {
        const auto p = phaseProgress (nowMs, phaseStartMs, fadeInMs);
        // Linear blend from fadeFromAlpha to the peak: starting from 0 with a peak of 0.2, p = 0.5
        // gives 0.1.
        setAlpha (fadeFromAlpha + (peakAlpha - fadeFromAlpha) * p);

        // Only a pulse turns around at the peak; it restarts the clock so the fade-out is timed
        // from this tick.
        if (p >= 1.0f && mode == pulse)
        {
            fadeFromAlpha = peakAlpha;
            phase = fadingOut;
            phaseStartMs = nowMs;
        }

        return;
    }

    const auto p = phaseProgress (nowMs, phaseStartMs, fadeOutMs);
    // Scales the starting opacity down to zero: from 0.2, p = 0.25 gives 0.15.
    setAlpha ((1.0f - p) * fadeFromAlpha);

    if (p < 1.0f)
        return;

    // With repeats 3, the first two completed fade-outs restart the pulse and the third hides the
    // overlay.
    if (mode == pulse)
    {
        --repeatsLeft;

        if (repeatsLeft > 0)
        {
            restart (nowMs);
            return;
        }

        setAlpha (0.0f);
        setVisible (false);
    }
    else if (mode == fadeOutHide)
    {
        setAlpha (0.0f);
        setVisible (false);
    }
}

void EphemeralOverlay::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat();
    const bool anyRounded = roundTopLeft || roundTopRight || roundBottomRight || roundBottomLeft;

    g.setColour (colour);

    // The path is used only when there is a radius and at least one corner asks for rounding;
    // otherwise a plain rectangle is filled.
    if (cornerRadius > 0.0f && anyRounded)
    {
        juce::Path p;
        p.addRoundedRectangle (area.getX(), area.getY(), area.getWidth(), area.getHeight(), cornerRadius,
                               cornerRadius, roundTopLeft, roundTopRight, roundBottomLeft, roundBottomRight);
        g.fillPath (p);
    }
    else
    {
        g.fillRect (area);
    }
}
