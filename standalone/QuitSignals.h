#pragma once

#include <functional>

/** Turns the signals that end a desktop session or a terminal's app (SIGTERM at log-out, SIGINT on
    Ctrl+C, SIGHUP when the terminal closes) into a request to quit on the message thread, where the
    app saves its settings first. The handler only writes a byte to a pipe, which is all a signal
    handler may safely do; the message loop reads it. A signal that comes while the app is still
    starting waits in the pipe until the loop runs. One instance at a time. */
class QuitSignals
{
public:
    explicit QuitSignals (std::function<void()> onQuitRequested);
    ~QuitSignals();

    QuitSignals (const QuitSignals&) = delete;
    QuitSignals& operator= (const QuitSignals&) = delete;

private:
    void drain();

    std::function<void()> onQuit;
    int readEnd = -1;
};
