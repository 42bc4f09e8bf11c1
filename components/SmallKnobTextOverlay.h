#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The caption under a small knob. While the knob is dragged, and for a while after, it shows the
    knob's value instead, then cross-fades back to the caption. Time advances only through tick(). */
class SmallKnobTextOverlay : public juce::Component
{
public:
    enum State
    {
        idle = 0,
        dragging = 1,
        holding = 2,
        fading = 3
    };

    static constexpr juce::uint32 holdMs = 1500;
    static constexpr float fadeMs = 150.0f;
    static constexpr float fontHeight = 16.0f;

    SmallKnobTextOverlay();

    juce::Slider* slider = nullptr;
    juce::String caption;
    juce::String valueText;
    int displayKind = 0; // 0: frequency, "hz"; 1: percent, "%"
    int state = idle;
    float valueAlpha = 0.0f;
    juce::uint32 releaseMs = 0;
    juce::uint32 fadeStartMs = 0;
    float fadeFromAlpha = 1.0f;

    void beginValueDisplay();
    void updateValueText();
    void endValueDisplay (juce::uint32 nowMs);
    void tick (juce::uint32 nowMs);

    /** The knob's value as whole units with its suffix; empty without a knob. */
    juce::String getValueText() const;

    void paint (juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SmallKnobTextOverlay)
};
