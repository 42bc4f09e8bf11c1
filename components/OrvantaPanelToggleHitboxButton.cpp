#include "components/OrvantaPanelToggleHitboxButton.h"

#include "components/WidgetHelpers.h"

void OrvantaPanelToggleHitboxButton::animateHoverTo (float target)
{
    hoverFrom = hoverValue;
    hoverTo = juce::jlimit (0.0f, 1.0f, target);
    hoverStartMs = juce::Time::getMillisecondCounter();
    hoverAnimating = true;
}

void OrvantaPanelToggleHitboxButton::tick (juce::uint32 nowMs)
{
    if (WidgetMath::stepHoverFade (hoverValue, hoverFrom, hoverTo, hoverStartMs, hoverAnimating, nowMs))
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
    animateHoverTo (1.0f);
}

void OrvantaPanelToggleHitboxButton::mouseUp (const juce::MouseEvent& e)
{
    juce::TextButton::mouseUp (e);
}
