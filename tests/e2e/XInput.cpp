#include "e2e/XInput.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <thread>

namespace brunolix::test::xinput
{
namespace
{
/** A connection of its own, so that the input travels as if from another client: a user's. */
Display* display()
{
    static Display* const connection = XOpenDisplay (nullptr);
    return connection;
}

void send()
{
    XSync (display(), False);
    // Gives the server time to route each step before the next, as a hand would.
    std::this_thread::sleep_for (std::chrono::milliseconds (15));
}

void moveTo (int x, int y)
{
    XTestFakeMotionEvent (display(), -1, x, y, CurrentTime);
    send();
}

void button (unsigned int which, bool down)
{
    XTestFakeButtonEvent (display(), which, down ? True : False, CurrentTime);
    send();
}
} // namespace

bool available()
{
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    return display() != nullptr && XTestQueryExtension (display(), &eventBase, &errorBase, &major, &minor) == True;
}

void click (int x, int y, bool rightButton)
{
    moveTo (x, y);
    button (rightButton ? Button3 : Button1, true);
    button (rightButton ? Button3 : Button1, false);
}

void drag (int fromX, int fromY, int toX, int toY)
{
    constexpr int steps = 12;

    moveTo (fromX, fromY);
    button (Button1, true);

    for (int i = 1; i <= steps; ++i)
        moveTo (fromX + (toX - fromX) * i / steps, fromY + (toY - fromY) * i / steps);

    button (Button1, false);
}

void type (char character)
{
    const char text[] = { character, 0 };
    const auto code = XKeysymToKeycode (display(), XStringToKeysym (text));

    XTestFakeKeyEvent (display(), code, True, CurrentTime);
    send();
    XTestFakeKeyEvent (display(), code, False, CurrentTime);
    send();
}
} // namespace brunolix::test::xinput
