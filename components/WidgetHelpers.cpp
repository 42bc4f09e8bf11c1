#include "components/WidgetHelpers.h"

#include <cmath>

juce::String stripNegativeZero (const juce::String& text)
{
    if (! text.startsWithChar ('-'))
        return text;

    bool sawZero = false;

    for (auto p = text.getCharPointer() + 1; ! p.isEmpty(); ++p)
    {
        const auto c = *p;

        if (c == '0')
            sawZero = true;
        else if (c == '.' || c == ',')
            continue;
        else if (c >= '1' && c <= '9')
            return text;
        else
            break;
    }

    if (! sawZero)
        return text;

    // "-.0" keeps its sign: without the minus it would not read as a number that begins with a digit.
    const auto withoutSign = text.substring (1);
    return withoutSign.startsWithChar ('0') ? withoutSign : text;
}

namespace WidgetMath
{
juce::uint8 alphaByte (float opacity) noexcept
{
    if (opacity <= 0.0f) return 0;
    if (opacity >= 1.0f) return 255;
    return static_cast<juce::uint8> (juce::roundToInt (255.0f * opacity));
}

float smoothstep (float x) noexcept
{
    if (std::isnan (x))
        x = 0.0f;

    x = juce::jlimit (0.0f, 1.0f, x);
    return (3.0f - 2.0f * x) * x * x;
}
} // namespace WidgetMath

namespace
{
// JUCE's relative drag distance for the styles the rebaser supports: both grow as the mouse moves up.
double dragDistance (const juce::Slider& slider, juce::Point<float> start, juce::Point<float> now)
{
    if (slider.getSliderStyle() == juce::Slider::RotaryHorizontalVerticalDrag)
        return static_cast<double> ((now.x - start.x) + (start.y - now.y));

    return static_cast<double> (start.y - now.y);
}
} // namespace

void SliderDragRebaser::begin (juce::Slider& slider, const juce::MouseEvent& press, int extent) noexcept
{
    startProportion = slider.valueToProportionOfLength (slider.getValue());
    startPosition = press.position;
    offset = 0.0f;
    currentExtent = extent;
    active = true;
}

juce::MouseEvent SliderDragRebaser::adjust (juce::Slider& slider, const juce::MouseEvent& e, int extent,
                                            bool& rebased)
{
    rebased = false;

    if (! active)
        return e;

    // With Ctrl, Alt or Cmd JUCE drags by velocity, from event to event: the extent plays no part there
    // and a moved offset would read as a jump.
    const bool velocityDrag = e.mods.testFlags (juce::ModifierKeys::ctrlAltCommandModifiers);

    if (extent != currentExtent && ! velocityDrag && extent > 0)
    {
        const auto current = slider.valueToProportionOfLength (slider.getValue());
        const auto travelled = dragDistance (slider, startPosition, e.position);
        offset = static_cast<float> ((current - startProportion) * static_cast<double> (extent) - travelled);
        currentExtent = extent;
        rebased = true;
    }

    // Both supported distances grow as y falls, so moving the event up by the offset adds exactly it.
    return e.withNewPosition (e.position.translated (0.0f, -offset));
}
