#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The look of the invisible info-panel hitbox: no text, and a dark translucent rounded highlight whose
    strength follows the button's hover value. */
class OrvantaHitboxLNF : public juce::LookAndFeel_V4
{
public:
    static constexpr float maxAlpha = 0.8f;
    static constexpr float cornerRadius = 12.0f;

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool highlighted, bool down) override;
    void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down) override;
};
