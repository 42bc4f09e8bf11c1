/*
 * Supplies the editor's look-and-feel: a knob image is decoded when the look-and-feel is made, and
 * each rotary slider draws that image rotated, scaled and centred into its box, or falls back to
 * LookAndFeel_V4 when no usable image exists. Font lookups go to the embedded typefaces.
 */
#include "components/PhatLookAndFeel.h"

#include "components/EmbeddedFonts.h"

#include "BinaryData.h"

namespace
{
constexpr const char* knobResourceName = "TAV_RUVELLES_OD_KNOB_png";
}

// Delegates so that both constructors share the typeface preload.
PhatLookAndFeel::PhatLookAndFeel()
    : PhatLookAndFeel (loadEmbeddedKnobImage())
{
}

PhatLookAndFeel::PhatLookAndFeel (juce::Image image)
    : knobImage (std::move (image))
{
    preloadEmbeddedTypefaces();
}

juce::Image PhatLookAndFeel::loadEmbeddedKnobImage()
{
    int size = 0;

    // The lookup by name answers null while the image is not among the embedded files.
    if (const auto* data = BinaryData::getNamedResource (knobResourceName, size); data != nullptr && size > 0)
        return juce::ImageFileFormat::loadFrom (data, static_cast<size_t> (size));

    return {};
}

juce::Typeface::Ptr PhatLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    return findEmbeddedTypefaceOrMedium (font);
}

juce::AffineTransform PhatLookAndFeel::knobTransform (int imageWidth, int imageHeight, int x, int y, int width,
                                                      int height, float angle)
{
    const auto iw = static_cast<float> (imageWidth);
    const auto ih = static_cast<float> (imageHeight);
    // Fits the shorter side: a 100 by 100 image in a 50 by 40 box scales by 0.4 to 40 by 40 and is
    // shifted 5 pixels right and none down.
    const auto scale = juce::jmin (static_cast<float> (width) / iw, static_cast<float> (height) / ih);

    return juce::AffineTransform::rotation (angle, iw * 0.5f, ih * 0.5f)
        .scaled (scale)
        .translated (static_cast<float> (x) + (static_cast<float> (width) - scale * iw) * 0.5f,
                     static_cast<float> (y) + (static_cast<float> (height) - scale * ih) * 0.5f);
}

void PhatLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                        float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    // Falls back to the default knob when no image was loaded or it has no area.
    if (! knobImage.isValid() || knobImage.getWidth() <= 0 || knobImage.getHeight() <= 0)
    {
        juce::LookAndFeel_V4::drawRotarySlider (g, x, y, width, height, sliderPos, rotaryStartAngle,
                                                rotaryEndAngle, slider);
        return;
    }

    const auto angle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);

    // Smooths the edges of the scaled, rotated image.
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImageTransformed (knobImage,
                            knobTransform (knobImage.getWidth(), knobImage.getHeight(), x, y, width, height, angle));
}
