#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "components/HoverFade.h"
#include "components/WidgetHelpers.h"

/** The invisible button over the maker's mark that opens and closes the info panel. On hover it shows
    a dark highlight (drawn by OrvantaHitboxLNF) that fades in and out, stepped by tick(). */
class OrvantaPanelToggleHitboxButton : public juce::TextButton,
                                       public HoverFade
{
public:
    /** The component name the window's hitbox goes by. */
    static constexpr const char* componentName = "orvantaPanelToggleHitbox";

    OrvantaPanelToggleHitboxButton();

    void animateHoverTo (float target);
    void tick (juce::uint32 nowMs);

    MillisecondClock millisecondClock { systemMillisecondClock };

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvantaPanelToggleHitboxButton)
};
