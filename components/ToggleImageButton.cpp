/*
 * Draws a toggle button as the image for its toggle state, scaled into its bounds and dimmed while
 * pressed. paintButton falls back to the other image when the state's own image is empty.
 */
#include "components/ToggleImageButton.h"

ToggleImageButton::ToggleImageButton (const juce::String& name)
    : juce::Button (name)
{
    setClickingTogglesState (true);
    setWantsKeyboardFocus (false);
}

void ToggleImageButton::setImages (juce::Image on, juce::Image off)
{
    onImage = std::move (on);

    // An empty off image keeps an earlier valid one; only when there is none does the on image
    // stand in.
    if (off.isValid())
        offImage = std::move (off);
    else if (! offImage.isValid())
        offImage = onImage;

    repaint();
}

void ToggleImageButton::paintButton (juce::Graphics& g, bool, bool down)
{
    if (drawOnlyWhenDown && ! down)
        return;

    const auto& preferred = getToggleState() ? onImage : offImage;
    const auto& other = getToggleState() ? offImage : onImage;
    const auto& image = preferred.isValid() ? preferred : other;

    if (! image.isValid())
        return;

    g.setOpacity (down ? downOpacity : 1.0f);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImage (image, getLocalBounds().toFloat(), juce::RectanglePlacement::fillDestination);
}
