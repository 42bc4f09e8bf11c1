/*
 * Shows a small knob's caption and swaps it for the knob's rounded value while the knob is
 * dragged. beginValueDisplay enters dragging at full value opacity, updateValueText refreshes the
 * text only while dragging, and endValueDisplay starts a hold. tick(), the only clock, turns
 * holding into fading after holdMs, then fades valueAlpha to zero over fadeMs. paint draws the
 * caption at 1 minus valueAlpha and the value at valueAlpha, so the two cross-fade.
 */
#include "components/SmallKnobTextOverlay.h"

#include "components/EmbeddedFonts.h"
#include "components/WidgetHelpers.h"

#include <cmath>

namespace
{
// Halves go to the even neighbour, so a sweep across x.5 values does not drift upwards.
double roundHalfToEven (double v)
{
    const auto lower = std::floor (v);
    const auto fraction = v - lower;

    if (fraction > 0.5)
        return lower + 1.0;
    if (fraction < 0.5)
        return lower;
    // Exact halves only. Example: 2.5 has an even lower neighbour and gives 2, while 3.5 gives 4.
    return std::fmod (lower, 2.0) == 0.0 ? lower : lower + 1.0;
}

constexpr float visibleAlpha = 0.001f;
} // namespace

SmallKnobTextOverlay::SmallKnobTextOverlay()
{
    setOpaque (false);
    setInterceptsMouseClicks (false, false);
}

juce::String SmallKnobTextOverlay::getValueText() const
{
    if (slider == nullptr)
        return {};

    const auto value = roundHalfToEven (slider->getValue());

    if (! std::isfinite (value))
        return {};

    // displayKind 1 gets "%"; every other value gets "hz".
    return juce::String (static_cast<juce::int64> (value)) + (displayKind == 1 ? "%" : "hz");
}

void SmallKnobTextOverlay::beginValueDisplay()
{
    state = dragging;
    valueAlpha = 1.0f;
    valueText = getValueText();
    repaint();
}

void SmallKnobTextOverlay::updateValueText()
{
    if (state != dragging)
        return;

    valueText = getValueText();
    repaint();
}

void SmallKnobTextOverlay::endValueDisplay (juce::uint32 nowMs)
{
    if (state != dragging)
        return;

    releaseMs = nowMs;
    state = holding;
    valueText = getValueText();
    valueAlpha = 1.0f;
    repaint();
}

void SmallKnobTextOverlay::tick (juce::uint32 nowMs)
{
    if (state == holding)
    {
        if (WidgetMath::elapsedMs (nowMs, releaseMs) < holdMs)
            return;

        fadeFromAlpha = valueAlpha;
        state = fading;
        fadeStartMs = nowMs;
    }

    if (state != fading)
        return;

    // Example: 75 ms into the 150 ms fade t is 0.5, so a value that started at alpha 1 and the
    // caption both draw at opacity 0.5.
    const auto t = juce::jlimit (0.0f, 1.0f, static_cast<float> (WidgetMath::elapsedMs (nowMs, fadeStartMs)) / fadeMs);
    valueAlpha = fadeFromAlpha * (1.0f - t);

    if (t >= 1.0f)
    {
        state = idle;
        valueAlpha = 0.0f;
    }

    repaint();
}

void SmallKnobTextOverlay::paint (juce::Graphics& g)
{
    g.setFont (makeMontserratMediumFont (fontHeight));
    g.setColour (juce::Colours::white);

    const auto drawWithOpacity = [&] (const juce::String& text, float opacity)
    {
        // Near-zero opacities are skipped, so an idle overlay draws only its caption.
        if (opacity <= visibleAlpha)
            return;

        juce::Graphics::ScopedSaveState saved (g);
        g.setOpacity (opacity);
        g.drawText (text, getLocalBounds(), juce::Justification::centred, false);
    };

    drawWithOpacity (caption, juce::jlimit (0.0f, 1.0f, 1.0f - valueAlpha));
    drawWithOpacity (valueText.isNotEmpty() ? valueText : getValueText(), juce::jlimit (0.0f, 1.0f, valueAlpha));
}
