#pragma once

#include "components/WidgetHelpers.h"

/** The input and output gain fader: a white thumb with soft shadows above and below, no track of its
    own (the level meter placed under its track area is the visible track), and a readout at its foot
    that shows the caption at rest and the value while and shortly after the fader moves.

    A plain press jumps to the mouse; a Shift-press moves nothing and starts a fine drag. The readout
    animation steps only through tick(). */
class IOVerticalSlider : public juce::Slider
{
public:
    /** Fixes the thumb radius and puts the slider's track area where the fader draws it. */
    class IoInteractionLnf : public juce::LookAndFeel_V4
    {
    public:
        int getSliderThumbRadius (juce::Slider& slider) override;
        juce::Slider::SliderLayout getSliderLayout (juce::Slider& slider) override;
    };

    enum State
    {
        idle = 0,
        dragging = 1,
        holding = 2,
        fadingValueOut = 3,
        fadingCaptionIn = 4
    };

    static constexpr int readoutSize = 60;
    static constexpr int defaultThumbSize = 16;
    static constexpr juce::uint32 holdMs = 1500;
    static constexpr float fadeMs = 250.0f;
    static constexpr float readoutFontHeight = 18.0f;

    explicit IOVerticalSlider (const juce::String& captionText);
    ~IOVerticalSlider() override;

    void resetThumbSize();
    void tick (juce::uint32 nowMs);

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics& g) override;

    /** The geometry that follows from the fader's size and thumb size. */
    struct Geometry
    {
        int readoutHeight = 0;
        int above = 0;
        int thumbRadius = 0;
        int top = 0;
        int trackHeight = 0;
    };

    Geometry getGeometry() const noexcept;

    /** The value's text without a negative zero while the readout shows the value, else the caption. */
    juce::String getReadoutText();
    juce::Rectangle<float> getTrackArea() const noexcept;

    IoInteractionLnf interactionLnf;
    juce::String caption;
    int thumbSize = defaultThumbSize;
    int dragExtent = 500;
    int fineDragExtent = 4000;
    bool showingReadout = false;
    float readoutAlpha = 1.0f;
    int state = idle;
    juce::uint32 stateStartMs = 0;
    /** Times the release that starts the hold; tick() is given the same clock's time. */
    MillisecondClock millisecondClock { systemMillisecondClock };

private:
    int extentFor (const juce::MouseEvent& e) const noexcept { return e.mods.isShiftDown() ? fineDragExtent : dragExtent; }
    void showValue();

    SliderDragRebaser rebaser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IOVerticalSlider)
};
