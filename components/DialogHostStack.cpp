#include "components/DialogHostStack.h"

#include <algorithm>

namespace OrvDialog
{
namespace
{
bool isOnMessageThread()
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    return mm != nullptr && mm->isThisTheMessageThread();
}
} // namespace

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

    if (! focusIsInside)
        host.grabKeyboardFocus();
}

void DialogHostStack::pushDialogHost (std::unique_ptr<juce::Component> host)
{
    if (host == nullptr || ! isOnMessageThread())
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

    if (! isOnMessageThread())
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
    closing.clear();
}
} // namespace OrvDialog
