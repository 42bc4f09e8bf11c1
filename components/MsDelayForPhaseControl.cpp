/*
 * Implements the delay box. valueMs holds the shown value, always snapped to the 0.01 ms grid by
 * clampDelayMs. User changes go through setValueFromUser, which calls setDelayMs only when the
 * snapped value actually moves. Presses, drags, double-clicks and wheel runs each wrap their
 * changes in begin()/end(), and wheelGestureOpen keeps one gesture open across a run of wheel
 * events until tick() sees a pause. tick() also steps the hover fade and, while no gesture is
 * open, re-reads getDelayMs every pollIntervalMs so outside changes show.
 */
#include "components/MsDelayForPhaseControl.h"

#include "components/EmbeddedFonts.h"
#include "components/Palette.h"

#include <cmath>

namespace
{
// Two values this close count as the same grid value.
constexpr float sameValueTolerance = 0.000001f;

// The value is rounded to hundredths, e.g. 2.506 becomes 251 hundredths, which is 2.51.
float snapToGrid (float ms)
{
    return std::round (ms * 100.0f) * 0.01f;
}
} // namespace

MsDelayForPhaseControl::MsDelayForPhaseControl()
{
    setOpaque (false);
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
}

MsDelayForPhaseControl::~MsDelayForPhaseControl()
{
    getDelayMs = nullptr;
    setDelayMs = nullptr;
    beginGesture = nullptr;
    endGesture = nullptr;
}

void MsDelayForPhaseControl::bind (std::function<float()> getDelay, std::function<void (float)> setDelay,
                                   std::function<void()> beginChangeGesture, std::function<void()> endChangeGesture)
{
    getDelayMs = std::move (getDelay);
    setDelayMs = std::move (setDelay);
    beginGesture = std::move (beginChangeGesture);
    endGesture = std::move (endChangeGesture);

    // A missing getter leaves valueMs as it was.
    if (getDelayMs)
        valueMs = clampDelayMs (getDelayMs());

    repaint();
}

float MsDelayForPhaseControl::clampDelayMs (float ms)
{
    // The value is clamped before snapping, so 7.3 gives 6.0 and -1 gives 0. A NaN passes the
    // clamp and becomes 0 only at the isfinite check.
    const auto snapped = snapToGrid (juce::jlimit (0.0f, maxDelayMs, ms));
    return std::isfinite (snapped) ? snapped : 0.0f;
}

void MsDelayForPhaseControl::begin() const
{
    if (beginGesture)
        beginGesture();
}

void MsDelayForPhaseControl::end() const
{
    if (endGesture)
        endGesture();
}

// Callers bracket this in begin()/end(). Drag or wheel events that stay within one grid step
// return early without calling setDelayMs.
void MsDelayForPhaseControl::setValueFromUser (float ms)
{
    const auto v = clampDelayMs (ms);

    if (std::abs (v - valueMs) <= sameValueTolerance)
        return;

    valueMs = v;

    if (setDelayMs)
        setDelayMs (v);

    repaint();
}

void MsDelayForPhaseControl::animateHoverTo (float target)
{
    startHoverFade (target, millisecondClock());
}

void MsDelayForPhaseControl::mouseEnter (const juce::MouseEvent&)
{
    animateHoverTo (1.0f);
}

void MsDelayForPhaseControl::mouseExit (const juce::MouseEvent&)
{
    animateHoverTo (0.0f);
}

void MsDelayForPhaseControl::closeWheelGesture()
{
    if (! wheelGestureOpen)
        return;

    wheelGestureOpen = false;
    end();
}

void MsDelayForPhaseControl::mouseDown (const juce::MouseEvent& e)
{
    // A press first closes any wheel gesture, so the drag's gesture never opens inside it.
    closeWheelGesture();

    // Re-read from the host so a drag starts from the current value, not a stale one.
    if (getDelayMs)
        valueMs = clampDelayMs (getDelayMs());

    if (e.mods.isAltDown())
    {
        // Without a setter an Alt-click does nothing, and it also starts no drag.
        if (! setDelayMs)
            return;

        const auto zero = clampDelayMs (0.0f);

        if (std::abs (zero - valueMs) > sameValueTolerance)
        {
            begin();
            setValueFromUser (zero);
            end();
        }
        else
        {
            valueMs = zero;
            repaint();
        }

        return;
    }

    dragStartValue = valueMs;
    dragStartY = e.y;
    // Fixed for the whole drag; Shift pressed later does not change this drag's rate.
    activeDragExtent = e.mods.isShiftDown() ? fineDragExtent : dragExtent;
    dragging = true;
    begin();
    repaint();
}

void MsDelayForPhaseControl::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragging)
        return;

    // Always measured from the press, so sub-grid steps of a fine drag add up instead of rounding away.
    setValueFromUser (dragStartValue
                      + static_cast<float> (dragStartY - e.y) * maxDelayMs / static_cast<float> (activeDragExtent));
}

void MsDelayForPhaseControl::mouseUp (const juce::MouseEvent&)
{
    if (! dragging)
        return;

    dragging = false;

    // The final value is written once more before the gesture closes.
    if (setDelayMs)
        setDelayMs (clampDelayMs (valueMs));

    end();
    repaint();
}

void MsDelayForPhaseControl::mouseDoubleClick (const juce::MouseEvent&)
{
    if (! setDelayMs)
        return;

    // Resets to 0 as one complete gesture.
    begin();
    setValueFromUser (0.0f);
    end();
}

void MsDelayForPhaseControl::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // The drag owns the one open gesture; a wheel turned while the button is held would open a second
    // one inside it and end it while the drag goes on.
    if (! setDelayMs || dragging)
        return;

    // Horizontal scrolling and empty trackpad events carry no vertical movement: they are not a step.
    if (wheel.deltaY == 0.0f)
        return;

    // Sign of the vertical delta gives one step per event whatever its size, flipped when the
    // device reports reversed scrolling.
    auto direction = wheel.deltaY > 0.0f ? 1.0f : -1.0f;

    if (wheel.isReversed)
        direction = -direction;

    if (! wheelGestureOpen)
    {
        wheelGestureOpen = true;
        // The rate is chosen once per wheel gesture from Shift at its first event.
        wheelExtent = e.mods.isShiftDown() ? fineDragExtent : dragExtent;
        wheelTargetMs = valueMs;
        begin();
    }

    lastWheelMs = millisecondClock();
    // Normal steps are 6/750 = 0.008 ms, which snapping turns into one grid step, e.g. 1.00
    // becomes 1.01. Fine steps are 0.001 ms and are summed in wheelTargetMs.
    const auto step = direction * maxDelayMs / static_cast<float> (wheelExtent);

    if (wheelExtent == dragExtent)
    {
        setValueFromUser (valueMs + step);
    }
    else
    {
        // Clamped so turning past either end builds no surplus that would have to be unwound.
        wheelTargetMs = juce::jlimit (0.0f, maxDelayMs, wheelTargetMs + step);
        setValueFromUser (wheelTargetMs);
    }
}

// The whole rectangle takes the mouse.
bool MsDelayForPhaseControl::hitTest (int x, int y)
{
    return x >= 0 && y >= 0 && x < getWidth() && y < getHeight();
}

void MsDelayForPhaseControl::tick (juce::uint32 nowMs)
{
    if (stepHoverFade (nowMs, Curve::eased))
        repaint();

    // A pause longer than wheelGestureTimeoutMs (250) since the last wheel event closes the
    // gesture; a negative timeout counts as 0.
    if (wheelGestureOpen
        && WidgetMath::elapsedMs (nowMs, lastWheelMs) > static_cast<juce::uint32> (juce::jmax (0, wheelGestureTimeoutMs)))
        closeWheelGesture();

    // The host's automation shows only while the user is not changing the value here.
    if (! dragging && ! wheelGestureOpen && getDelayMs && WidgetMath::elapsedMs (nowMs, lastPollMs) >= pollIntervalMs)
    {
        lastPollMs = nowMs;
        const auto v = clampDelayMs (getDelayMs());

        // pollTolerance is far below one grid step, so any real difference in grid value updates
        // the box.
        if (std::abs (v - valueMs) > pollTolerance)
        {
            valueMs = v;
            repaint();
        }
    }
}

// Tiny or non-finite values show as 0.00ms, so no -0.00 appears; 2.5 shows as 2.50ms.
juce::String MsDelayForPhaseControl::formatDelay (float ms)
{
    auto shown = snapToGrid (ms);

    if (std::abs (shown) <= sameValueTolerance || ! std::isfinite (shown))
        shown = 0.0f;

    return juce::String (shown, 2) + "ms";
}

void MsDelayForPhaseControl::paint (juce::Graphics& g)
{
    const bool zero = std::abs (snapToGrid (valueMs)) <= sameValueTolerance;
    const auto hover = juce::jlimit (0.0f, 1.0f, hoverValue);

    // A zero value draws a dark box with white text, and any other value a light grey box with
    // black text. Hover blends each toward its lighter colour, and a drag overrides both.
    auto box = zero ? juce::Colour (Palette::surfaceDark).interpolatedWith (juce::Colour (Palette::surfaceLight), hover)
                    : juce::Colour (Palette::lightGrey).interpolatedWith (juce::Colours::white, hover);
    auto text = zero ? juce::Colours::white : juce::Colours::black;

    if (dragging)
    {
        box = juce::Colour (Palette::surfaceLight);
        text = juce::Colours::white;
    }

    g.setColour (box);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), cornerRadius);

    g.setFont (makeMontserratMediumFont (fontHeight));
    g.setColour (text);
    g.drawText (formatDelay (valueMs), getLocalBounds(), juce::Justification::centred, false);
}
