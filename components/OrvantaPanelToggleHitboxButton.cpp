/*
 * An invisible text button whose hover highlight fades: mouse events set a target, tick() advances
 * the fade on the host's timer and repaints, and OrvantaHitboxLNF reads hoverValue to draw it.
 */
#include "components/OrvantaPanelToggleHitboxButton.h"

OrvantaPanelToggleHitboxButton::OrvantaPanelToggleHitboxButton()
{
    // Not through TextButton's constructor, which would show the name as the button's text.
    setName (componentName);
}

void OrvantaPanelToggleHitboxButton::animateHoverTo (float target)
{
    // The fade's start time comes from millisecondClock, which can be replaced.
    startHoverFade (target, millisecondClock());
}

void OrvantaPanelToggleHitboxButton::tick (juce::uint32 nowMs)
{
    // Repaints only on the steps where stepHoverFade answers true.
    if (stepHoverFade (nowMs, Curve::eased))
        repaint();
}

void OrvantaPanelToggleHitboxButton::mouseEnter (const juce::MouseEvent& e)
{
    juce::TextButton::mouseEnter (e);
    animateHoverTo (1.0f);
}

void OrvantaPanelToggleHitboxButton::mouseExit (const juce::MouseEvent& e)
{
    juce::TextButton::mouseExit (e);
    animateHoverTo (0.0f);
}

void OrvantaPanelToggleHitboxButton::mouseDown (const juce::MouseEvent& e)
{
    juce::TextButton::mouseDown (e);
    // A press keeps the highlight at full, as if the pointer had just entered.
    animateHoverTo (1.0f);
}

void OrvantaPanelToggleHitboxButton::mouseUp (const juce::MouseEvent& e)
{
    juce::TextButton::mouseUp (e);
}
