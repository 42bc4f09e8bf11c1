#pragma once

#include "components/DialogStack.h"
#include "components/ShowOnceCallback.h"
#include "components/TextInputContent.h"

#include <functional>

namespace OrvDialog
{
/** The name request of the preset flows: the message line and the field centred between the title
    row and the buttons. */
class PresetNameContent : public TextInputContent
{
public:
    PresetNameContent (const juce::String& title, const juce::String& message, const juce::String& initialText);

    void resized() override;

    static constexpr int contentWidth = 480;
    static constexpr int contentHeight = 192;
    static constexpr float messageTextSize = 15.0f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetNameContent)
};

/** Wires the buttons and Return in the field to the finish callback, gives the host the content's
    look-and-feel, and focuses the field with its whole text selected, so typing replaces it. */
void attachPresetNameContent (OrvModalContent* content, juce::Component* host, FinishCallback finish);

/** Hands the result on with the field's text as it is when the dialog finishes. */
struct PresetNameResultAdapter
{
    std::function<void (int, const juce::String&)> onResult;

    void operator() (OrvModalContent* content, int result) const;
};

/** Opens the name dialog on the window with initialName in the field; onResult gets (1 or 0, the
    field's text) once, on the message thread, also when cancelled. */
void showPresetNameDialog (DialogStack* editor, const juce::String& title, const juce::String& message,
                           const juce::String& initialName,
                           std::function<void (int, const juce::String&)> onResult);
} // namespace OrvDialog
