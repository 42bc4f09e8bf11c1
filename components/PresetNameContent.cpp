/*
 * Builds the preset-name dialog on top of the shared text-input dialog and opens it through
 * showModal. The constructor shrinks the content to a shorter height and switches the message
 * font, and resized() centres the message line and the field together between the title row and
 * the buttons. showPresetNameDialog hands showModal three things: the new content,
 * attachPresetNameContent to wire buttons, focus and Return once the host is on the window, and
 * PresetNameResultAdapter, which reads the field's text when the dialog finishes and passes it on
 * with the result.
 */
#include "components/PresetNameContent.h"

#include "components/EmbeddedFonts.h"

namespace OrvDialog
{
namespace
{
constexpr int titleRowMaxHeight = 48;
constexpr int messageLineHeight = 16;
constexpr int messageToField = 22;
/** The message line, the gap and the field, centred together in the free space. */
constexpr int messageAndFieldHeight = 60;
} // namespace

PresetNameContent::PresetNameContent (const juce::String& title, const juce::String& message, const juce::String& initialText)
    : TextInputContent (title, message, initialText)
{
    setSize (contentWidth, contentHeight);
    messageLabel.setFont (makeMontserratMediumFont (messageTextSize));
}

void PresetNameContent::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto top = juce::jmin (h, titleRowMaxHeight);
    layoutTitleRow (headerLabel, titleLabel, w, top);

    const auto buttonsTop = h - buttonsFromBottom;
    const auto freeSpace = juce::jmax (0, buttonsTop - top);
    // Half the space left over beside the 60 px block pushes the block down. The value is clamped
    // at zero, so a cramped dialog puts the message directly under the title row instead of
    // overlapping it.
    const auto offset = juce::jmax (0, (freeSpace - messageAndFieldHeight) / 2);

    messageLabel.setBounds (rowInset, top + rowMargin + offset, rowWidthFor (w), messageLineHeight);
    textField.setBounds (fieldInset, top + rowMargin + messageToField + offset, juce::jmax (0, w - 2 * fieldInset), fieldHeight);

    layoutButtonPair (confirmButton, cancelButton, w, buttonsTop);
}

void attachPresetNameContent (OrvModalContent* content, juce::Component* host, FinishCallback finish)
{
    // The attach function receives the base content type. Any other content type, or a missing
    // host, leaves the dialog unwired.
    auto* nameContent = dynamic_cast<PresetNameContent*> (content);

    if (nameContent == nullptr || host == nullptr)
        return;

    attachButtonsAndLook (*nameContent, nameContent->confirmButton, nameContent->cancelButton, *host, finish);

    auto& field = nameContent->textField;

    // Only a field on screen can take the keys: JUCE ignores the call otherwise, and asserts.
    if (field.isShowing())
        field.grabKeyboardFocus();

    field.setCaretPosition (0);
    field.setHighlightedRegion ({ 0, juce::jmax (0, field.getTotalNumChars()) });

    // Return in the field finishes with 1, the confirmed result, through the same once-only finish
    // callback the buttons use.
    nameContent->onSubmit = FinishHandler { finish, 1 };
}

void PresetNameResultAdapter::operator() (OrvModalContent* content, int result) const
{
    if (onResult == nullptr)
        return;

    const auto* nameContent = dynamic_cast<PresetNameContent*> (content);
    // A content of another type still delivers its result, paired with an empty name.
    onResult (result, nameContent != nullptr ? nameContent->textField.getText() : juce::String());
}

void showPresetNameDialog (DialogStack* editor, const juce::String& title, const juce::String& message,
                           const juce::String& initialName,
                           std::function<void (int, const juce::String&)> onResult)
{
    showModal (editor, std::make_unique<PresetNameContent> (title, message, initialName),
               attachPresetNameContent, PresetNameResultAdapter { std::move (onResult) });
}
} // namespace OrvDialog
