#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace OrvDialog
{
/** A dialog's text field: Return runs onReturn when it is set, instead of notifying listeners. */
class OrvDialogTextEditor : public juce::TextEditor
{
public:
    OrvDialogTextEditor() = default;
    ~OrvDialogTextEditor() override;

    std::function<void()> onReturn;

    void returnPressed() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvDialogTextEditor)
};
} // namespace OrvDialog
