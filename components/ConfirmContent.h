#pragma once

#include "components/BarButton.h"
#include "components/DialogStack.h"
#include "components/OrvModalContent.h"
#include "components/ShowOnceCallback.h"

#include <functional>

namespace OrvDialog
{
/** A confirmation or notice: title row, message, a confirm button and an optional cancel button. */
class ConfirmContent : public OrvModalContent
{
public:
    /** An empty confirmText shows "OK"; an empty cancelText hides the cancel button. */
    ConfirmContent (const juce::String& title, const juce::String& message,
                    const juce::String& confirmText, const juce::String& cancelText);

    void resized() override;

    juce::Label headerLabel, titleLabel, messageLabel;
    BarButton confirmButton, cancelButton;

    static constexpr int contentWidth = 480;
    static constexpr int contentHeight = 180;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ConfirmContent)
};

/** Wires the buttons to the finish callback (confirm 1, cancel 0) and gives the host the content's
    look-and-feel; the keyboard focus stays on the host, where Escape and Return act. */
void attachConfirmContent (OrvModalContent* content, juce::Component* host, FinishCallback finish);

/** Hands the result alone on to the caller's callback. */
struct ConfirmResultAdapter
{
    std::function<void (int)> onResult;

    void operator() (OrvModalContent*, int result) const;
};

/** Opens a confirmation on the window; onResult gets 1 or 0 once, on the message thread, and is never
    called when the dialog cannot be shown or is destroyed unanswered. */
void showConfirmDialog (DialogStack* editor, const juce::String& title, const juce::String& message,
                        const juce::String& confirmText, const juce::String& cancelText,
                        std::function<void (int)> onResult);
} // namespace OrvDialog
