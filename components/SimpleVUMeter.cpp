/*
 * Smooths a polled level into a bar that rises quickly and falls slowly, and paints the part of
 * the bar within the top 16 px red. setSources installs the level and presence callbacks and
 * resets the smoothing state. Each update() reads the callbacks, zeroes a leftover level after
 * repeated silent polls, and moves displayLevel toward the target with a time-based exponential
 * step and a slew limit. It repaints only when the bar moved enough to see.
 */
#include "components/SimpleVUMeter.h"

#include "components/Palette.h"
#include "components/WidgetHelpers.h"

#include <cmath>

namespace
{
// Maps NaN, infinities and negatives to 0 and clamps above 1, so stored levels stay within 0..1.
float sanitisedLevel (float v) noexcept
{
    if (! std::isfinite (v) || v < 0.0f)
        return 0.0f;

    return juce::jmin (v, 1.0f);
}
} // namespace

SimpleVUMeter::SimpleVUMeter()
    : lastUpdateMs (millisecondClock())
{
    setOpaque (false);
    setInterceptsMouseClicks (false, false);
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
}

void SimpleVUMeter::repaintOnMessageThread()
{
    if (juce::MessageManager::existsAndIsCurrentThread())
        repaint();
}

void SimpleVUMeter::setSources (std::function<float()> level, std::function<bool()> present)
{
    levelSource = std::move (level);
    signalPresent = std::move (present);
    lastUpdateMs = millisecondClock();
    silentCount = silentUpdatesToZero;
    targetLevel = 0.0f;
    displayLevel = 0.0f;
    // -1 lies below every valid level, so the next update always repaints: its distance from any
    // level of 0..1 is at least 1.
    lastPaintedLevel = -1.0f;
    repaintOnMessageThread();
}

void SimpleVUMeter::detach()
{
    levelSource = nullptr;
    signalPresent = nullptr;
    targetLevel = 0.0f;
    lastPaintedLevel = -1.0f;
    lastUpdateMs.reset();
    silentCount = silentUpdatesToZero;
    repaintOnMessageThread();
}

void SimpleVUMeter::update()
{
    update (millisecondClock());
}

void SimpleVUMeter::update (juce::uint32 nowMs)
{
    if (! levelSource)
        return;

    // A hidden meter keeps its clock current but leaves the level untouched. The first step after
    // showing again then covers only the time since the last call, not the whole hidden interval.
    if (! isVisible())
    {
        lastUpdateMs = nowMs;
        return;
    }

    // The step follows real time, so the ballistics do not depend on how often the editor calls.
    auto dt = lastUpdateMs.has_value() ? static_cast<float> (WidgetMath::elapsedMs (nowMs, *lastUpdateMs)) / 1000.0f
                                       : firstStepSeconds;
    lastUpdateMs = nowMs;
    // One late call moves the bar by at most a quarter-second step.
    dt = juce::jlimit (0.0f, maxStepSeconds, dt);

    auto v = sanitisedLevel (levelSource());

    if (signalPresent)
    {
        if (signalPresent() || v > silenceThreshold)
        {
            silentCount = 0;
        }
        else
        {
            silentCount = juce::jmin (silentCount + 1, silentUpdatesToZero);

            // A stopped transport leaves a residue in the level; three quiet updates in a row drop it.
            if (silentCount >= silentUpdatesToZero)
                v = 0.0f;
        }
    }
    else
    {
        silentCount = 0;
    }

    targetLevel = v;

    if (! std::isfinite (dt))
        dt = firstStepSeconds;

    // Example: a 0.016 s rise step gives 1 - exp(-0.016 / 0.05) ≈ 0.27, so a jump from 0 to 1
    // moves the bar about 27 % of the way. The slew limit of 20 × 0.016 = 0.32 does not bite here.
    const auto tau = v > displayLevel ? riseSeconds : fallSeconds;
    auto coefficient = 1.0f - std::exp (-dt / tau);
    coefficient = std::isfinite (coefficient) ? juce::jlimit (0.0f, 1.0f, coefficient) : 1.0f;

    auto next = displayLevel + (v - displayLevel) * coefficient;
    next = juce::jlimit (displayLevel - maxFallPerSecond * dt, displayLevel + maxRisePerSecond * dt, next);
    next = sanitisedLevel (next);
    displayLevel = next;

    // Crossing the silence threshold always repaints, so the bar appears or vanishes even when the
    // move is smaller than repaintStep.
    const bool crossedSilence = (next <= silenceThreshold) != (lastPaintedLevel <= silenceThreshold);

    if (crossedSilence || std::abs (next - lastPaintedLevel) >= repaintStep)
    {
        lastPaintedLevel = next;
        repaint();
    }
}

bool SimpleVUMeter::hitTest (int, int)
{
    return false;
}

void SimpleVUMeter::paint (juce::Graphics& g)
{
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());

    g.setColour (juce::Colour (Palette::surfaceDark));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, cornerRadius);

    auto level = displayLevel;

    if (level < 0.0f)
        return;

    level = juce::jmin (level, 1.0f);

    if (level <= silenceThreshold)
        return;

    // Example: on a 100 px meter a level of 0.9 gives a 90 px bar with its top at 10, above the 16
    // px line, so its top 6 px are red.
    const auto barHeight = h * level;

    if (barHeight <= 0.5f)
        return;

    const auto barTop = h - barHeight;
    juce::Path bar;
    bar.addRoundedRectangle (0.0f, barTop, w, barHeight, cornerRadius);

    // A bar whose top is at or below the 16 px line lies wholly in the white zone and is filled in
    // one pass. Otherwise the same rounded path is filled twice under two clips, red above the
    // line and white below it.
    if (barTop >= redTopPixels)
    {
        g.setColour (juce::Colours::white);
        g.fillPath (bar);
        return;
    }

    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (bar.getBounds().getSmallestIntegerContainer());

    {
        juce::Graphics::ScopedSaveState red (g);
        g.reduceClipRegion (juce::Rectangle<float> (0.0f, 0.0f, w, redTopPixels).getSmallestIntegerContainer());
        g.setColour (juce::Colour (Palette::meterRed));
        g.fillPath (bar);
    }

    g.reduceClipRegion (juce::Rectangle<float> (0.0f, redTopPixels, w, juce::jmax (h - redTopPixels, 0.0f))
                            .getSmallestIntegerContainer());
    g.setColour (juce::Colours::white);
    g.fillPath (bar);
}
