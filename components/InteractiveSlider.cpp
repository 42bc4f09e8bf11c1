/*
 * Gives the knob its Shift-switchable rate: each mouse event sets the drag sensitivity from its
 * modifiers, and drags pass through the rebaser before the base slider applies them.
 */
#include "components/InteractiveSlider.h"

InteractiveSlider::InteractiveSlider()
{
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
}

void InteractiveSlider::mouseDown (const juce::MouseEvent& e)
{
    const auto extent = extentFor (e);
    setMouseDragSensitivity (extent);
    // The rebaser gets the press, with its starting extent, before the base slider acts on it.
    rebaser.begin (*this, e, extent);
    juce::Slider::mouseDown (e);
}

void InteractiveSlider::mouseDrag (const juce::MouseEvent& e)
{
    const auto extent = extentFor (e);
    setMouseDragSensitivity (extent);

    // Disabled knobs ignore drags, but the sensitivity is still kept current.
    if (isEnabled())
    {
        bool rebased = false;
        juce::Slider::mouseDrag (rebaser.adjust (*this, e, extent, rebased));
    }
}

void InteractiveSlider::mouseUp (const juce::MouseEvent& e)
{
    rebaser.end();
    juce::Slider::mouseUp (e);
}

void InteractiveSlider::mouseDoubleClick (const juce::MouseEvent& e)
{
    juce::Slider::mouseDoubleClick (e);
}
