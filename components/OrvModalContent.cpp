/*
 * Provides the shared body of the modal dialogs. It is a transparent component that paints a
 * rounded glass panel, with helpers that create and style the header, title and message labels and
 * the button pair, and layout helpers that place them from the content's width.
 * attachButtonsAndLook makes confirm finish with 1 and cancel with 0, and gives the host the
 * content's dialog look-and-feel. After that the host refers to a member of the content.
 */
#include "components/OrvModalContent.h"

#include "components/BarButton.h"
#include "components/EmbeddedFonts.h"
#include "components/GlassPanel.h"
#include "components/Palette.h"
#include "components/ShowOnceCallback.h"

#include <cmath>

namespace OrvDialog
{
OrvModalContent::OrvModalContent()
{
    // The panel's rounded corners leave the area behind visible, so the component is not opaque.
    setOpaque (false);
}

void OrvModalContent::paint (juce::Graphics& g)
{
    auto style = makeDefaultPanelStyle();
    style.cornerRadius = (float) panelCornerRadius;
    paintGlassPanel (g, getLocalBounds().toFloat(), style);
}

bool OrvModalContent::confirmsOnReturnKey()
{
    return true;
}

void OrvModalContent::animationTick (juce::uint32)
{
}

const juce::String& OrvModalContent::headerText()
{
    // Built once on first use; every header label shares the same string.
    static const juce::String text ("Orvanta  |");
    return text;
}

void OrvModalContent::addTextLabels (juce::Label& header, juce::Label& title, juce::Label& message,
                                     const juce::String& titleText, const juce::String& messageText)
{
    const juce::Colour lightText (Palette::warmWhite);

    // Applies the same add-and-style steps to each label; the header alone uses the bold font, and
    // only the message is centred.
    const auto add = [this] (juce::Label& label, const juce::String& text, const juce::Font& font,
                             juce::Colour colour, juce::Justification justification)
    {
        addAndMakeVisible (label);
        label.setText (text, juce::dontSendNotification);
        label.setFont (font);
        label.setColour (juce::Label::textColourId, colour);
        label.setJustificationType (justification);
    };

    add (header, headerText(), makeMontserratBoldFont ((float) textSize), lightText, juce::Justification::centredLeft);
    add (title, titleText, makeMontserratMediumFont ((float) textSize), lightText, juce::Justification::centredLeft);
    add (message, messageText, makeMontserratMediumFont ((float) textSize), juce::Colours::white, juce::Justification::centred);
}

void OrvModalContent::addDialogButton (BarButton& button, const juce::String& text)
{
    addAndMakeVisible (button);
    button.setButtonText (text);
    button.forceLightText = true;
    button.filled = true;
    button.accent = true;
}

void OrvModalContent::layoutTitleRow (juce::Label& header, juce::Label& title, int width, int bandBottom)
{
    // The header gets its measured text width, capped at the row width, and the title takes the
    // rest. For example, with a 300-pixel row and a 120-pixel header, the title gets 180.
    const auto rowWidth = rowWidthFor (width);
    // This is never negative, even when the band is shallower than both margins.
    const auto rowHeight = juce::jmax (0, bandBottom - 2 * rowMargin);
    const auto headerWidth = juce::jmin (rowWidth, measureTextWidth (header.getText(), makeMontserratBoldFont ((float) textSize)));
    header.setBounds (rowInset, rowMargin, headerWidth, rowHeight);
    title.setBounds (rowInset + headerWidth, rowMargin, rowWidth - headerWidth, rowHeight);
}

void OrvModalContent::layoutButtonPair (BarButton& confirm, BarButton& cancel, int width, int buttonsTop)
{
    // The pair is centred as one block: width 400, buttonWidth 120 and gap 20 give confirm at x 70
    // and cancel at 210.
    const auto x = (width - (2 * buttonWidth + buttonGap)) / 2;
    confirm.setBounds (x, buttonsTop, buttonWidth, buttonHeight);
    cancel.setBounds (x + buttonWidth + buttonGap, buttonsTop, buttonWidth, buttonHeight);
}

void attachButtonsAndLook (OrvModalContent& content, BarButton& confirm, BarButton& cancel,
                           juce::Component& host, const std::function<void (int)>& finish)
{
    // 1 reports confirm and 0 reports cancel to the same finish callback.
    confirm.onClick = FinishHandler { finish, 1 };
    cancel.onClick = FinishHandler { finish, 0 };
    host.setLookAndFeel (&content.dialogLookAndFeel);
}

int measureTextWidth (const juce::String& text, const juce::Font& font)
{
    // Rounded up so a label sized to this width does not cut off its last glyph.
    return (int) std::ceil (font.getStringWidthFloat (text));
}
} // namespace OrvDialog
