#pragma once

#include "components/BarButton.h"
#include "components/OrvDialogTextEditor.h"
#include "components/OrvModalContent.h"

#include <functional>

namespace OrvDialog
{
/** A question with a one-line text field and CONFIRM and CANCEL. The field takes any text; the
    caller cleans what it gets. */
class TextInputContent : public OrvModalContent
{
public:
    TextInputContent (const juce::String& title, const juce::String& message, const juce::String& initialText);

    void resized() override;
    bool confirmsOnReturnKey() override;

    /** Run, on a later turn of the message loop, when Return is pressed in the field. */
    std::function<void()> onSubmit;

    juce::Label headerLabel, titleLabel, messageLabel;
    OrvDialogTextEditor textField;
    BarButton confirmButton, cancelButton;

    static constexpr int contentWidth = 480;
    static constexpr int contentHeight = 384;
    static constexpr int fieldHeight = 32;
    static constexpr int fieldInset = 24;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TextInputContent)
};
} // namespace OrvDialog
