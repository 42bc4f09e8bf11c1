#pragma once

// A user's mouse and keyboard on the X server, for windows that live in another copy of JUCE (the
// plug-in's), which no Component call can reach. Kept apart from JUCE: X11's macros clash with its names.
namespace brunolix::test::xinput
{
/** True when the X server takes synthetic input (its XTEST extension is there). */
bool available();

/** Moves the pointer to the screen point and clicks there, with the right button when asked. */
void click (int x, int y, bool rightButton = false);

/** Presses the left button at one screen point, moves to the other in small steps and lets go. */
void drag (int fromX, int fromY, int toX, int toY);

/** Types one plain character (a letter or digit) into the window that has the keyboard focus. */
void type (char character);
} // namespace brunolix::test::xinput
