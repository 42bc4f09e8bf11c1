#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** Removes the minus sign from a value text that reads as zero ("-0.0 dB" becomes "0.0 dB"), so that
    a gain that rounds to zero never shows a sign. Any other text comes back unchanged. */
juce::String stripNegativeZero (const juce::String& text);

/** Where a widget reads the UI clock. It is JUCE's millisecond counter unless the owner hands the
    widget another one: the editor shares its own, so that the times a widget takes in its mouse
    handlers agree with the times its tick() is given, and tests drive that clock by hand. */
using MillisecondClock = std::function<juce::uint32()>;

inline juce::uint32 systemMillisecondClock() noexcept
{
    return juce::Time::getMillisecondCounter();
}

namespace WidgetMath
{
/** Time from `since` to `now` on the UI clock: the one place where two readings of the counter are
    compared. The counter wraps after 49.7 days, and an unsigned difference stays right across the
    wrap. A reading of 0 is as valid as any other, so "not yet" needs a flag of its own. */
inline juce::uint32 elapsedMs (juce::uint32 now, juce::uint32 since) noexcept
{
    return now - since;
}

/** An opacity of 0..1 as an 8-bit alpha, rounded; 0 at or below 0 and 255 at or above 1. */
juce::uint8 alphaByte (float opacity) noexcept;

/** The ease of the hover fades: x clamped to 0..1 (NaN counts as 0), then (3 - 2x) x². */
float smoothstep (float x) noexcept;

} // namespace WidgetMath

/** Keeps a juce::Slider drag continuous when its drag extent changes in mid-drag.

    JUCE measures a relative drag from the point of the press with whatever extent is current, so
    pressing or releasing Shift would rescale the whole distance travelled and make the value jump.
    This moves the position handed to JUCE so that, at the moment the extent changes, JUCE's formula
    lands on the value the slider already has; from there the new rate applies. Works for the
    vertical-relative styles (LinearVertical without snapping, RotaryHorizontalVerticalDrag), whose
    distance both grow as the mouse moves up. */
class SliderDragRebaser
{
public:
    /** Call with the press, before juce::Slider::mouseDown runs. */
    void begin (juce::Slider& slider, const juce::MouseEvent& press, int extent) noexcept;

    /** The event to pass to juce::Slider::mouseDrag, given the extent this event uses. `rebased`
        tells whether the drag was re-based on this event; a slider that snapped to the mouse must then
        switch to relative dragging before JUCE sees the event. */
    juce::MouseEvent adjust (juce::Slider& slider, const juce::MouseEvent& e, int extent, bool& rebased);

    void end() noexcept { active = false; }

private:
    double startProportion = 0.0;
    juce::Point<float> startPosition;
    float offset = 0.0f;
    int currentExtent = 0;
    bool active = false;
};
