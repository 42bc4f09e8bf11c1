/*
 * Builds the confirmation body: a title row, a message and a confirm button, with a cancel button
 * beside it unless cancelText is empty. showConfirmDialog hands it to showModal together with
 * attachConfirmContent, which wires the buttons and look to the host, and ConfirmResultAdapter,
 * which passes on only the result.
 */
#include "components/ConfirmContent.h"

#include "components/EmbeddedFonts.h"

namespace OrvDialog
{
namespace
{
constexpr int titleRowMaxHeight = 40;
constexpr int messageMaxHeight = 80;
constexpr int messageInset = 14;
} // namespace

// An empty cancelText still names the cancel button "CANCEL"; only the hiding below keeps it off
// screen.
ConfirmContent::ConfirmContent (const juce::String& title, const juce::String& message,
                                const juce::String& confirmText, const juce::String& cancelText)
    : confirmButton (confirmText.isEmpty() ? juce::String ("OK") : confirmText, makeMontserratMediumFont ((float) textSize)),
      cancelButton (cancelText.isEmpty() ? juce::String ("CANCEL") : cancelText, makeMontserratMediumFont ((float) textSize))
{
    addTextLabels (headerLabel, titleLabel, messageLabel, title, message);

    // Each button goes in under its own name, which already holds the fallback label chosen above.
    addDialogButton (confirmButton, confirmButton.getName());
    addDialogButton (cancelButton, cancelButton.getName());

    if (cancelText.isEmpty())
        cancelButton.setVisible (false);

    setSize (contentWidth, contentHeight);
}

void ConfirmContent::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    // At the 180-pixel content height, top is 40 and the message gets min(140, 80) - 2 * rowMargin
    // pixels; at 480 wide it is 452 wide.
    const auto top = juce::jmin (h, titleRowMaxHeight);

    layoutTitleRow (headerLabel, titleLabel, w, top);
    messageLabel.setBounds (messageInset, top + rowMargin, juce::jmax (0, w - 2 * messageInset),
                            juce::jmax (0, juce::jmin (h - top, messageMaxHeight) - 2 * rowMargin));

    const auto buttonsTop = h - buttonsFromBottom;

    // Set by the constructor; a lone confirm button is centred, at (480 - buttonWidth) / 2 for the
    // default width.
    if (cancelButton.isVisible())
        layoutButtonPair (confirmButton, cancelButton, w, buttonsTop);
    else
        confirmButton.setBounds ((w - buttonWidth) / 2, buttonsTop, buttonWidth, buttonHeight);
}

void attachConfirmContent (OrvModalContent* content, juce::Component* host, FinishCallback finish)
{
    auto* confirm = dynamic_cast<ConfirmContent*> (content);

    // Content of another type, or no host, leaves the buttons unwired.
    if (confirm == nullptr || host == nullptr)
        return;

    attachButtonsAndLook (*confirm, confirm->confirmButton, confirm->cancelButton, *host, finish);
}

void ConfirmResultAdapter::operator() (OrvModalContent*, int result) const
{
    if (onResult != nullptr)
        onResult (result);
}

void showConfirmDialog (DialogStack* editor, const juce::String& title, const juce::String& message,
                        const juce::String& confirmText, const juce::String& cancelText,
                        std::function<void (int)> onResult)
{
    showModal (editor, std::make_unique<ConfirmContent> (title, message, confirmText, cancelText),
               attachConfirmContent, ConfirmResultAdapter { std::move (onResult) });
}
} // namespace OrvDialog
