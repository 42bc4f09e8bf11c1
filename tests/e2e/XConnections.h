#pragma once

namespace brunolix::test
{
/** How many times this process has tried to connect to an X server (a socket below /tmp/.X11-unix,
    abstract or not, or a TCP port from 6000), whoever asked: the host's JUCE or a plug-in's. */
long xServerConnectionAttempts() noexcept;
} // namespace brunolix::test
