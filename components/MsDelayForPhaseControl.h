#pragma once

#include "components/HoverFade.h"
#include "components/WidgetHelpers.h"

#include <functional>

/** The small box that shows and sets the wet signal's alignment delay, 0 to 6 ms on a 0.01 ms grid.
    Drag vertically (Shift for fine), turn the wheel, or double-click / Alt-click to reset to 0. It knows
    no parameters: four callbacks bind it, and every user change is one begin/end gesture. tick() runs
    the hover fade, closes a wheel gesture after a pause and re-reads the value while idle. */
class MsDelayForPhaseControl : public juce::Component,
                               public HoverFade
{
public:
    static constexpr float maxDelayMs = 6.0f;
    static constexpr juce::uint32 pollIntervalMs = 33;
    static constexpr float pollTolerance = 0.0005f;
    static constexpr float cornerRadius = 12.0f;
    static constexpr float fontHeight = 15.0f;

    MsDelayForPhaseControl();
    ~MsDelayForPhaseControl() override;

    void bind (std::function<float()> getDelay, std::function<void (float)> setDelay,
               std::function<void()> beginChangeGesture, std::function<void()> endChangeGesture);

    void tick (juce::uint32 nowMs);
    void animateHoverTo (float target);

    /** Clamps to 0..6 ms and snaps to the 0.01 ms grid (halves away from zero); NaN gives 0. */
    static float clampDelayMs (float ms);
    void setValueFromUser (float ms);

    /** The text the box shows for a value: two decimals and "ms". */
    static juce::String formatDelay (float ms);

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics& g) override;

    std::function<float()> getDelayMs;
    std::function<void (float)> setDelayMs;
    std::function<void()> beginGesture;
    std::function<void()> endGesture;

    float valueMs = 0.0f;
    bool dragging = false;
    float dragStartValue = 0.0f;
    int dragStartY = 0;
    int activeDragExtent = 750;
    bool wheelGestureOpen = false;
    juce::uint32 lastWheelMs = 0;
    int wheelExtent = 750;
    int wheelGestureTimeoutMs = 250;
    int dragExtent = 750;
    int fineDragExtent = 6000;
    juce::uint32 lastPollMs = 0;
    /** Times the hover fade's start and the wheel events; tick() is given the same clock's time. */
    MillisecondClock millisecondClock { systemMillisecondClock };

private:
    void begin() const;
    void end() const;
    void closeWheelGesture();

    // A fine (Shift) wheel step is smaller than the grid; the unrounded sum within one wheel gesture
    // lets ten of them move the value by one grid step, as the fine drag does.
    float wheelTargetMs = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MsDelayForPhaseControl)
};
