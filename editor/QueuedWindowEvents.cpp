// X11's headers, which JUCE's window-system classes need, come in here alone: their macros clash with
// names elsewhere.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "editor/QueuedWindowEvents.h"

#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_LINUX || JUCE_BSD
 #include <juce_events/native/juce_linux_EventLoopInternal.h>
#endif

namespace QueuedWindowEvents
{
void deliver()
{
#if JUCE_LINUX || JUCE_BSD
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;

    if (display == nullptr)
        return;

    auto* x = juce::X11Symbols::getInstance();
    int queued = 0;

    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        queued = x->xEventsQueued (display, QueuedAlready); // reads nothing from the socket
    }

    // The same handler as for a readable socket: it takes every queued event, then what has arrived.
    if (queued > 0)
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (x->xConnectionNumber (display));
#endif
}
} // namespace QueuedWindowEvents
