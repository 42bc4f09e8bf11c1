#pragma once

#include "components/WidgetHelpers.h"

/** A rotary knob whose drag rate switches with Shift: the full range takes dragExtent pixels, or
    fineDragExtent with Shift held. The switch applies from the next mouse event on, and the value
    carries on from where it is rather than jumping. */
class InteractiveSlider : public juce::Slider
{
public:
    InteractiveSlider();

    int dragExtent = 500;
    int fineDragExtent = 4000;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;

private:
    int extentFor (const juce::MouseEvent& e) const noexcept { return e.mods.isShiftDown() ? fineDragExtent : dragExtent; }

    SliderDragRebaser rebaser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InteractiveSlider)
};
