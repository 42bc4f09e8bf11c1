#include "components/DialogHostStack.h"

#include <algorithm>
#include <atomic>

namespace OrvDialog
{
namespace
{
juce::TextEditor* findTextField (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* field = dynamic_cast<juce::TextEditor*> (child);
            field != nullptr && field->isShowing() && field->isEnabled() && field->getWantsKeyboardFocus())
            return field;

        if (auto* field = findTextField (*child))
            return field;
    }

    return nullptr;
}
} // namespace

/*  A window manager that takes the focus from the window and hands it back (openbox does when a
    call-out closes, or on a click into an embedded editor) makes JUCE give it to the control that
    held it before; a dialog's field that asked for the focus in between never gets it, and typing
    goes nowhere. The keeper hears every focus change while a dialog is open and sets it right.

    It is shared, so that a teardown off the message thread can leave its removal from the desktop
    to the message thread: by then it no longer knows the stack. */
class DialogHostStack::FocusKeeper : public juce::FocusChangeListener
{
public:
    explicit FocusKeeper (DialogHostStack& s) : stack (&s) {}

    void globalFocusChanged (juce::Component* focused) override
    {
        if (auto* s = stack.load())
            s->keepFocusInTopDialog (focused);
    }

    std::atomic<DialogHostStack*> stack;
};

DialogHostStack::DialogHostStack (juce::Component& ownerComponent)
    : owner (ownerComponent)
{
}

DialogHostStack::~DialogHostStack()
{
    clearDialogHosts();
}

void DialogHostStack::coverOwnerWith (juce::Component& host)
{
    host.setBounds (0, 0, owner.getWidth(), owner.getHeight());

    // A dialog opened from a result callback has already focused its own field; taking the focus
    // for the host would pull it out of the field.
    const auto focusIsInside = host.hasKeyboardFocus (true);
    host.toFront (! focusIsInside);

    // Only a component on screen can take the keys: JUCE ignores the call otherwise, and asserts.
    if (! focusIsInside && host.isShowing())
        host.grabKeyboardFocus();
}

void DialogHostStack::pushDialogHost (std::unique_ptr<juce::Component> host)
{
    if (host == nullptr || ! juce::MessageManager::existsAndIsCurrentThread())
        return;

    owner.addAndMakeVisible (*host);
    coverOwnerWith (*host);
    dialogHosts.push_back (std::move (host));
    updateDialogStack();
}

void DialogHostStack::removeDialogHost (juce::Component* host)
{
    if (host == nullptr || juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        return;

    if (! juce::MessageManager::existsAndIsCurrentThread())
    {
        juce::MessageManager::callAsync ([safeOwner = juce::Component::SafePointer<juce::Component> (&owner),
                                          safeHost = juce::Component::SafePointer<juce::Component> (host)]
        {
            if (safeOwner == nullptr || safeHost == nullptr)
                return;

            if (auto* stack = dynamic_cast<DialogStack*> (safeOwner.getComponent()))
                stack->removeDialogHost (safeHost.getComponent());
        });
        return;
    }

    const auto entry = std::find_if (dialogHosts.begin(), dialogHosts.end(),
                                     [host] (const auto& h) { return h.get() == host; });

    if (entry == dialogHosts.end())
        return;

    owner.removeChildComponent (host);
    dialogHosts.erase (entry);
    updateDialogStack();
}

void DialogHostStack::updateDialogStack()
{
    dialogCount = (int) dialogHosts.size();
    topDialogHost = dialogHosts.empty() ? nullptr : dialogHosts.back().get();

    if (auto* top = topDialogHost.getComponent())
        coverOwnerWith (*top);

    setFocusKeeperActive (dialogCount > 0);
}

void DialogHostStack::focusTopDialog()
{
    auto* top = topDialogHost.getComponent();

    if (top == nullptr)
        return;

    if (auto* field = findTextField (*top))
        field->grabKeyboardFocus();
    else
        top->grabKeyboardFocus();
}

void DialogHostStack::keepFocusInTopDialog (juce::Component* focused)
{
    auto* top = topDialogHost.getComponent();

    // Focus outside every window of this process, or on another control of the host's own window,
    // is the user's choice, not a stale restore.
    if (focused == nullptr || top == nullptr || dialogCount == 0)
        return;

    if (focused == top || top->isParentOf (focused))
        return;

    if (focused == &owner || owner.isParentOf (focused) || focused->isParentOf (&owner))
        focusTopDialog();
}

void DialogHostStack::setFocusKeeperActive (bool active)
{
    if (active == (focusKeeper != nullptr))
        return;

    if (active)
    {
        focusKeeper = std::make_shared<FocusKeeper> (*this);
        juce::Desktop::getInstance().addFocusChangeListener (focusKeeper.get());
        return;
    }

    auto keeper = std::move (focusKeeper);
    keeper->stack = nullptr;

    if (juce::MessageManager::existsAndIsCurrentThread() || juce::MessageManager::getInstanceWithoutCreating() == nullptr)
    {
        juce::Desktop::getInstance().removeFocusChangeListener (keeper.get());
        return;
    }

    // The desktop's listeners belong to the message thread; the keeper, deaf by now, lives until
    // it is let go of there.
    juce::MessageManager::callAsync ([keeper]
                                     { juce::Desktop::getInstance().removeFocusChangeListener (keeper.get()); });
}

bool DialogHostStack::isTextEditorFocused()
{
    for (auto* c = juce::Component::getCurrentlyFocusedComponent(); c != nullptr; c = c->getParentComponent())
        if (dynamic_cast<juce::TextEditor*> (c) != nullptr)
            return true;

    return false;
}

void DialogHostStack::clearDialogHosts()
{
    // The stack reads empty before the first host goes, whatever its destruction sets off.
    auto closing = std::move (dialogHosts);
    dialogHosts.clear();
    dialogCount = 0;
    topDialogHost = nullptr;
    setFocusKeeperActive (false);
    closing.clear();
}
} // namespace OrvDialog
