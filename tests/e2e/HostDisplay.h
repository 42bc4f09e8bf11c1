#pragma once

namespace brunolix::test
{
/** Sends the X server everything the host's JUCE has asked of it so far on its own connection, and
    waits until the server has taken it: a window the host made is known to the server, and so to the
    plug-in's copy of JUCE on its connection, once this returns. */
void syncHostDisplay();
} // namespace brunolix::test
