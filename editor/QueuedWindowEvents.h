#pragma once

namespace QueuedWindowEvents
{
/** Hands JUCE the window-system events that already wait in its own queue.

    On X11, JUCE reads its connection's events only when the connection's socket turns readable. Any
    call that waits for the server's reply (a pointer or focus query, a paint's completion check, on a
    timer of JUCE's or ours) reads whatever events came before the reply into Xlib's queue instead,
    and leaves the socket empty: a key or a click that arrived just then waits for the next event from
    the server, which may be never while the user holds the mouse still. Call it on the message
    thread, last in whatever it is called from: the events it hands over can close windows. */
void deliver();
} // namespace QueuedWindowEvents
