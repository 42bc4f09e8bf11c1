#pragma once

#include "components/DialogStack.h"

#include <memory>
#include <vector>

namespace OrvDialog
{
/** The stack of open dialog hosts, for a window to derive from next to its component base:

        class Window : public juce::Component, public OrvDialog::DialogHostStack
        {
            Window() : OrvDialog::DialogHostStack (static_cast<juce::Component&> (*this)) {}
            ~Window() override { clearDialogHosts(); ... }
        };

    Everything runs on the message thread; removeDialogHost alone may be called from elsewhere. */
class DialogHostStack : public DialogStack
{
public:
    explicit DialogHostStack (juce::Component& ownerComponent);

    /** Destroys the hosts still open, as clearDialogHosts does. */
    ~DialogHostStack() override;

    juce::Component& getDialogOwnerComponent() override { return owner; }
    void pushDialogHost (std::unique_ptr<juce::Component> host) override;
    void removeDialogHost (juce::Component* host) override;

    /** Refreshes dialogCount and topDialogHost; the top host covers the owner, in front and focused. */
    void updateDialogStack();

    /** Gives the keyboard focus to the top dialog: to its text field where it has one, else to the
        host, which turns Escape and Return into a result. */
    void focusTopDialog();

    /** True while the keyboard focus is inside a text editor, so that shortcuts stand aside. */
    static bool isTextEditorFocused();

    /** Teardown: destroys every host without delivering a result; a result posted earlier then
        finds its host gone and does nothing. */
    void clearDialogHosts();

    /** The open hosts in the order they were opened; the last is on top. */
    std::vector<std::unique_ptr<juce::Component>> dialogHosts;
    /** dialogHosts' size and last entry, as of the last push or removal. */
    int dialogCount = 0;
    juce::Component::SafePointer<juce::Component> topDialogHost;

private:
    class FocusKeeper;

    void coverOwnerWith (juce::Component& host);
    /** While a dialog is open, focus that lands on the owner, inside it or on one of its ancestors,
        but outside the top dialog, goes back into the top dialog. */
    void keepFocusInTopDialog (juce::Component* focused);
    void setFocusKeeperActive (bool active);

    juce::Component& owner;
    std::shared_ptr<FocusKeeper> focusKeeper;

    JUCE_DECLARE_NON_COPYABLE (DialogHostStack)
};
} // namespace OrvDialog
