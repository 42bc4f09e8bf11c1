#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace OrvDialog
{
/** What a window offers the in-window dialogs: it owns their hosts in a stack whose last entry is on
    top, covers itself with them and removes a host once its result has been delivered.

    The window's component must itself derive from this interface: a result is delivered only while
    that component still exists, and it is found again from there. */
class DialogStack
{
public:
    virtual ~DialogStack() = default;

    /** The component the hosts cover: the window itself. */
    virtual juce::Component& getDialogOwnerComponent() = 0;

    /** Takes the host over, shows it over the whole window, in front and focused. On another
        thread than the message thread the host is destroyed without being shown. */
    virtual void pushDialogHost (std::unique_ptr<juce::Component> host) = 0;

    /** Removes and destroys the host when it is on the stack; the host now on top takes the front
        and the focus. Callable from any thread (it then posts itself). */
    virtual void removeDialogHost (juce::Component* host) = 0;
};
} // namespace OrvDialog
