/*
 * A set onReturn replaces the editor's Return handling; when it is empty the default runs.
 */
#include "components/OrvDialogTextEditor.h"

namespace OrvDialog
{
OrvDialogTextEditor::~OrvDialogTextEditor()
{
    onReturn = nullptr;
}

void OrvDialogTextEditor::returnPressed()
{
    if (onReturn != nullptr)
        onReturn();
    else
        juce::TextEditor::returnPressed();
}
} // namespace OrvDialog
