/*
 * Draws the advanced panel's small knobs as vector shapes: a light disc filling the shorter side
 * of the box, and a dark dot that circles its centre at the slider's angle.
 */
#include "components/OrvantaWhiteSmallKnobVectorLNF.h"

#include "components/Palette.h"

#include <cmath>

OrvantaWhiteSmallKnobVectorLNF& OrvantaWhiteSmallKnobVectorLNF::getSharedInstance()
{
    // A function-local static is built on the first call and destroyed at program exit.
    static OrvantaWhiteSmallKnobVectorLNF instance;
    return instance;
}

void OrvantaWhiteSmallKnobVectorLNF::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                                       float sliderPos, float rotaryStartAngle,
                                                       float rotaryEndAngle, juce::Slider&)
{
    static constexpr float dotRadiusRatio = 0.125f;
    static constexpr float dotDistanceRatio = 0.625f;

    // A 40 by 32 box gives a 32-pixel disc with r 16, and a dot of radius 2 whose centre lies 10
    // from the disc's.
    const auto size = static_cast<float> (juce::jmin (width, height));
    const auto cx = static_cast<float> (x) + static_cast<float> (width) * 0.5f;
    const auto cy = static_cast<float> (y) + static_cast<float> (height) * 0.5f;
    const auto r = size * 0.5f;

    g.setColour (juce::Colour (Palette::lightGrey));
    g.fillEllipse (cx - r, cy - r, size, size);

    // Screen angles grow clockwise with y pointing down; the middle of the range points straight up.
    const auto angle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle)
                       - (rotaryStartAngle + rotaryEndAngle) * 0.5f - juce::MathConstants<float>::halfPi;
    // At sliderPos 0.5 the angle is -halfPi for any range, so cos is 0, sin is -1 and the dot sits
    // straight above the centre.
    const auto d = r * dotRadiusRatio;

    g.setColour (juce::Colour (Palette::surfaceDark));
    g.fillEllipse (cx + std::cos (angle) * dotDistanceRatio * r - d,
                   cy + std::sin (angle) * dotDistanceRatio * r - d, 2.0f * d, 2.0f * d);
}
