/*
 * Draws the info-panel hitbox as a translucent dark rounded fill whose strength follows the
 * button's hover value, and draws no text at all.
 */
#include "components/OrvantaHitboxLNF.h"

#include "components/OrvantaPanelToggleHitboxButton.h"
#include "components/Palette.h"
#include "components/WidgetHelpers.h"

void OrvantaHitboxLNF::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool, bool)
{
    const auto* hitbox = dynamic_cast<const OrvantaPanelToggleHitboxButton*> (&button);

    // Other buttons, and a hitbox whose fade has run out, draw nothing.
    if (hitbox == nullptr || hitbox->hoverValue <= 0.001f)
        return;

    // The strength passed on is hoverValue times maxAlpha, so half hover gives 0.4.
    g.setColour (juce::Colour (Palette::surfaceDarkest).withAlpha (WidgetMath::alphaByte (hitbox->hoverValue * maxAlpha)));
    g.fillRoundedRectangle (0.0f, 0.0f, static_cast<float> (button.getWidth()), static_cast<float> (button.getHeight()),
                            cornerRadius);
}

void OrvantaHitboxLNF::drawButtonText (juce::Graphics&, juce::TextButton&, bool, bool)
{
}
