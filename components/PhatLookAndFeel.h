#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The editor's own look-and-feel: texts in the embedded typefaces, and the pedal knobs drawn as the
    dark knob image rotated to the value. Without a usable image the knobs fall back to
    LookAndFeel_V4's rotary drawing. */
class PhatLookAndFeel : public juce::LookAndFeel_V4
{
public:
    /** Takes the knob image that the plug-in carries, when it carries one. */
    PhatLookAndFeel();

    /** Uses the given knob image instead of the embedded one. */
    explicit PhatLookAndFeel (juce::Image knobImage);

    void setKnobImage (juce::Image newKnobImage) { knobImage = std::move (newKnobImage); }
    const juce::Image& getKnobImage() const noexcept { return knobImage; }

    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override;

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;

    /** Where the image lands for a knob box: rotation about its centre, then the scale that fits the
        box's shorter side, then centring in the box. */
    static juce::AffineTransform knobTransform (int imageWidth, int imageHeight, int x, int y, int width,
                                                int height, float angle);

    /** The embedded knob image, newly decoded, or a null image when it is not embedded. Each
        look-and-feel decodes it once and draws every knob from its own copy; JUCE's image cache is
        left alone, as its purge timer would outlive the plug-in's windows. */
    static juce::Image loadEmbeddedKnobImage();

private:
    juce::Image knobImage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PhatLookAndFeel)
};
