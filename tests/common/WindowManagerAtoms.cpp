#include <X11/Xlib.h>

#include <cstdlib>
#include <initializer_list>

namespace
{
/*  A bare X server (Xvfb with no window manager) has not interned the window-manager atoms yet. JUCE 7
    looks WM_PROTOCOLS and WM_STATE up "only if they exist", gets atom 0, then sets or reads a window
    property under atom 0, and the server answers with a fatal BadAtom. Interning the atoms before JUCE
    opens its own connection avoids that; the connection stays open so that the server does not reset
    and forget them. */
struct WindowManagerAtoms
{
    WindowManagerAtoms()
    {
        if (std::getenv ("DISPLAY") == nullptr)
            return;

        display = XOpenDisplay (nullptr);

        if (display == nullptr)
            return;

        for (const auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_STATE", "WM_CHANGE_STATE", "_NET_WM_PING" })
            XInternAtom (display, name, False);

        XSync (display, False);
    }

    ~WindowManagerAtoms()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    WindowManagerAtoms (const WindowManagerAtoms&) = delete;
    WindowManagerAtoms& operator= (const WindowManagerAtoms&) = delete;

    Display* display = nullptr;
};

const WindowManagerAtoms internedBeforeJuceStarts;
} // namespace
