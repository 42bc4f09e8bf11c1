#include "standalone/QuitSignals.h"

#include <juce_events/juce_events.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace
{
constexpr std::array<int, 3> quitSignals { SIGTERM, SIGINT, SIGHUP };

// Written by the handler, which may run on any thread at any moment; set before the handlers are.
volatile std::sig_atomic_t writeEnd = -1;

extern "C" void noteQuitSignal (int)
{
    const auto savedErrno = errno;
    const char byte = 1;
    // The pipe does not block: when it is full, a quit is already on its way.
    [[maybe_unused]] const auto written = ::write (writeEnd, &byte, 1);
    errno = savedErrno;
}

void setHandler (void (*handler) (int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART;

    for (auto signal : quitSignals)
        ::sigaction (signal, &action, nullptr);
}
} // namespace

QuitSignals::QuitSignals (std::function<void()> onQuitRequested) : onQuit (std::move (onQuitRequested))
{
    int ends[2];

    if (::pipe2 (ends, O_NONBLOCK | O_CLOEXEC) != 0)
        return;

    readEnd = ends[0];
    writeEnd = ends[1];

    juce::LinuxEventLoop::registerFdCallback (readEnd, [this] (int) { drain(); });

    // JUCE's own SIGINT handler only stops the message loop, which would skip the save.
    setHandler (noteQuitSignal);
}

QuitSignals::~QuitSignals()
{
    if (readEnd < 0)
        return;

    setHandler (SIG_DFL);
    juce::LinuxEventLoop::unregisterFdCallback (readEnd);
    ::close (writeEnd);
    ::close (readEnd);
    writeEnd = -1;
}

void QuitSignals::drain()
{
    char bytes[64];

    while (::read (readEnd, bytes, sizeof (bytes)) > 0)
    {
    }

    if (onQuit != nullptr)
        onQuit();
}
