#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A toggle button drawn as one image per toggle state, filling its bounds with the aspect ratio kept.
    With drawOnlyWhenDown it draws nothing unless it is held down (the footswitch over its picture in
    the background). */
class ToggleImageButton : public juce::Button
{
public:
    static constexpr float downOpacity = 0.85f;

    explicit ToggleImageButton (const juce::String& name = {});

    /** Without an off image the on image serves both states (unless an off image was set before). */
    void setImages (juce::Image on, juce::Image off = {});

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    juce::Image onImage;
    juce::Image offImage;
    bool drawOnlyWhenDown = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ToggleImageButton)
};
