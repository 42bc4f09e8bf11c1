#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include "common/CaseNames.h"
#include "common/PaintOutput.h"

#include <cstdlib>
#include <optional>

namespace brunolix::test
{
/** A mouse event for `target` at a position in its own coordinates, as the mouse source would send it. */
inline juce::MouseEvent mouseEventAt (juce::Component& target, juce::Point<float> position,
                                      juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier,
                                      int clicks = 1, std::optional<juce::Point<float>> downPosition = {})
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &target, &target, now,
                             downPosition.value_or (position), now, clicks, false);
}

inline juce::ModifierKeys shiftDown()
{
    return juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);
}

inline juce::ModifierKeys altDown()
{
    return juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier);
}

/** Counts a component's repaint requests without a window: JUCE hands every repaint of a visible
    component to its cached image first. Painting through the component is left to other tests. */
class RepaintCounter : public juce::CachedComponentImage
{
public:
    explicit RepaintCounter (int& counter) : count (counter) {}

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { ++count; return true; }
    bool invalidate (const juce::Rectangle<int>&) override { ++count; return true; }
    void releaseResources() override {}

private:
    int& count;
};

/** Paints a component with its children into an ARGB image, on a background when one is given. */
inline juce::Image render (juce::Component& c, float scale = 1.0f,
                           juce::Colour background = juce::Colours::transparentBlack)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) c.getWidth() * scale),
                       juce::roundToInt ((float) c.getHeight() * scale), true);
    juce::Graphics g (image);
    g.fillAll (background);
    g.addTransform (juce::AffineTransform::scale (scale));
    c.paintEntireComponent (g, true);
    return image;
}

/** Writes the picture beside the other rendered images, for people to look at. */
inline void savePng (const juce::Image& image, const juce::String& name)
{
    EXPECT_TRUE (writePng (image, name)) << name;
}

/** A drawn stand-in for the pedal knob image: a dark disc with a light pointer to 12 o'clock. */
inline juce::Image makeTestKnobImage (int size = 160)
{
    juce::Image image (juce::Image::ARGB, size, size, true);
    juce::Graphics g (image);
    const auto s = (float) size;
    g.setColour (juce::Colour (0xFF4C4C4C));
    g.fillEllipse (2.0f, 2.0f, s - 4.0f, s - 4.0f);
    g.setColour (juce::Colour (0xFF2D2D2D));
    g.fillEllipse (s * 0.12f, s * 0.12f, s * 0.76f, s * 0.76f);
    g.setColour (juce::Colour (0xFFE6E7E8));
    g.fillRoundedRectangle (s * 0.5f - s * 0.025f, s * 0.08f, s * 0.05f, s * 0.42f, s * 0.02f);
    return image;
}

inline bool isNear (juce::Colour a, juce::Colour b, int tolerance = 6)
{
    return std::abs ((int) a.getRed() - (int) b.getRed()) <= tolerance
        && std::abs ((int) a.getGreen() - (int) b.getGreen()) <= tolerance
        && std::abs ((int) a.getBlue() - (int) b.getBlue()) <= tolerance
        && std::abs ((int) a.getAlpha() - (int) b.getAlpha()) <= tolerance;
}
} // namespace brunolix::test
