/*
 * Builds a dialog content with a header, a title, a message, a one-line centred text field, and
 * CONFIRM and CANCEL buttons, styled with the plug-in's palette and fonts. The constructor fills
 * and colours the field and routes Return to onSubmit, posted to a later turn of the message loop.
 * resized() stacks the title row, the message and the field from the top, and puts the buttons
 * buttonsFromBottom above the bottom edge. The members are public, so a subclass can reuse them
 * with its own layout.
 */
#include "components/TextInputContent.h"

#include "components/EmbeddedFonts.h"
#include "components/Palette.h"

namespace OrvDialog
{
namespace
{
constexpr int titleRowMaxHeight = 48;
constexpr int messageMaxHeight = 40;
constexpr juce::uint8 fieldHighlightAlpha = 0x42;
} // namespace

TextInputContent::TextInputContent (const juce::String& title, const juce::String& message, const juce::String& initialText)
    : confirmButton ("CONFIRM", makeMontserratMediumFont ((float) textSize)),
      cancelButton ("CANCEL", makeMontserratMediumFont ((float) textSize))
{
    addTextLabels (headerLabel, titleLabel, messageLabel, title, message);

    addAndMakeVisible (textField);
    textField.setMultiLine (false, false);
    textField.setReturnKeyStartsNewLine (false);
    textField.setFont (makeMontserratMediumFont ((float) textSize));
    // Without a notification: with one, JUCE re-applies the text from its value a loop turn later,
    // which would wipe out whatever the user typed in between.
    textField.setText (initialText, false);
    textField.setJustification (juce::Justification::centred);
    textField.setColour (juce::TextEditor::backgroundColourId, juce::Colour (Palette::surfaceDark));
    textField.setColour (juce::TextEditor::textColourId, juce::Colours::white);
    textField.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    textField.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    // The accent colour at alpha 0x42 of 255 tints the selection while the white text stays
    // readable over it.
    textField.setColour (juce::TextEditor::highlightColourId, juce::Colour (Palette::accent).withAlpha (fieldHighlightAlpha));
    textField.setColour (juce::TextEditor::highlightedTextColourId, juce::Colours::white);
    textField.setColour (juce::CaretComponent::caretColourId, juce::Colour (Palette::accent));
    textField.setColour (juce::ScrollBar::thumbColourId, juce::Colour (Palette::scrollThumb));
    textField.setColour (juce::ScrollBar::trackColourId, juce::Colour (Palette::surfaceMid));
    textField.setPopupMenuEnabled (true);

    addDialogButton (confirmButton, "CONFIRM");
    addDialogButton (cancelButton, "CANCEL");

    // Return arrives inside the field's own key handling, and submitting removes the dialog, field
    // included; the submit therefore waits for the next turn of the message loop.
    textField.onReturn = [this]
    {
        // The SafePointer covers a dialog that is destroyed before the posted call runs; in that
        // case the call does nothing.
        juce::MessageManager::callAsync ([safeThis = juce::Component::SafePointer<TextInputContent> (this)]
        {
            if (safeThis != nullptr && safeThis->onSubmit != nullptr)
                safeThis->onSubmit();
        });
    };

    setSize (contentWidth, contentHeight);
}

bool TextInputContent::confirmsOnReturnKey()
{
    return true;
}

void TextInputContent::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto top = juce::jmin (h, titleRowMaxHeight);
    layoutTitleRow (headerLabel, titleLabel, w, top);

    // Example at the default 384 px height: top is 48 and the message gets 40 px, so the field
    // starts at y 88 with min(296, 32) = 32 px. On a shorter content both shrink, clamped at zero.
    const auto messageHeight = juce::jmin (h - top, messageMaxHeight);
    messageLabel.setBounds (rowInset, top + rowMargin, rowWidthFor (w), juce::jmax (0, messageHeight - 2 * rowMargin));
    textField.setBounds (fieldInset, top + messageHeight, juce::jmax (0, w - 2 * fieldInset),
                         juce::jmax (0, juce::jmin (h - top - messageHeight, fieldHeight)));

    layoutButtonPair (confirmButton, cancelButton, w, h - buttonsFromBottom);
}
} // namespace OrvDialog
