#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The glass panel behind the info panel's and the advanced panel's buttons. */
class InfoPanel : public juce::Component
{
public:
    static constexpr float cornerRadius = 12.0f;

    InfoPanel() = default;

    void paint (juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InfoPanel)
};
