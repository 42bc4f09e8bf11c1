#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A translucent rectangle that fades itself in and out: pulses (flash), a veil that fades in and
    holds, or a fade out that hides. It takes no clicks, so whatever lies below keeps working. The fade
    works on the component's own opacity and steps only through tick(). */
class EphemeralOverlay : public juce::Component
{
public:
    enum Mode
    {
        pulse = 0,
        fadeInHold = 1,
        fadeOutHide = 2
    };

    enum Phase
    {
        fadingIn = 0,
        fadingOut = 1
    };

    EphemeralOverlay();

    /** `nowMs` is when the fade starts, on the clock that later drives tick(). */
    void flash (int fadeInMilliseconds, int fadeOutMilliseconds, float peak, int repeats,
                juce::uint32 nowMs = juce::Time::getMillisecondCounter());
    void fadeInAndHold (int fadeInMilliseconds, float peak, juce::uint32 nowMs = juce::Time::getMillisecondCounter());
    void fadeOutAndHide (int fadeOutMilliseconds, juce::uint32 nowMs = juce::Time::getMillisecondCounter());

    void tick (juce::uint32 nowMs);
    void paint (juce::Graphics& g) override;

    int mode = pulse;
    int fadeInMs = 50;
    int fadeOutMs = 300;
    float peakAlpha = 0.2f;
    float fadeFromAlpha = 0.0f;
    int phase = fadingIn;
    int repeatsLeft = 0;
    juce::uint32 phaseStartMs = 0;
    bool roundTopLeft = true;
    bool roundTopRight = true;
    bool roundBottomRight = true;
    bool roundBottomLeft = true;
    float cornerRadius = 12.0f;
    juce::Colour colour { 0x33FFFFFFu };

private:
    void restart (juce::uint32 nowMs);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EphemeralOverlay)
};
