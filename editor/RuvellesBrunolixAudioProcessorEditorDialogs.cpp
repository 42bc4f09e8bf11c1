#include "editor/RuvellesBrunolixAudioProcessorEditor.h"

// The stack itself (push, removal, refresh, teardown) is OrvDialog::DialogHostStack, which the editor
// derives from; what lives here is what the rest of the window does with it.

void RuvellesBrunolixAudioProcessorEditor::keepTopDialogInFront()
{
    // The stack's own refresh covers the window with the top dialog and focuses it, but leaves the
    // focus where it is when it already lies inside that dialog: a flash or a restack must never
    // pull the caret out of a name being typed.
    if (dialogCount > 0 && topDialogHost != nullptr)
        updateDialogStack();
}
