#include "components/OrvantaHitboxLNF.h"

#include "components/OrvantaPanelToggleHitboxButton.h"

void OrvantaHitboxLNF::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool, bool)
{
    const auto* hitbox = dynamic_cast<const OrvantaPanelToggleHitboxButton*> (&button);

    if (hitbox == nullptr || hitbox->hoverValue <= 0.001f)
        return;

    const auto strength = hitbox->hoverValue * maxAlpha;
    const auto alpha = strength <= 0.0f ? 0 : (strength >= 1.0f ? 255 : juce::roundToInt (strength * 255.0f));

    g.setColour (juce::Colour (fillArgb).withAlpha (static_cast<juce::uint8> (alpha)));
    g.fillRoundedRectangle (0.0f, 0.0f, static_cast<float> (button.getWidth()), static_cast<float> (button.getHeight()),
                            cornerRadius);
}

void OrvantaHitboxLNF::drawButtonText (juce::Graphics&, juce::TextButton&, bool, bool)
{
}
