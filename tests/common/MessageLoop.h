#pragma once

#include <functional>
#include <memory>

namespace brunolix::test
{
/** Owns JUCE's message manager for the whole test process. */
class ScopedMessageManager
{
public:
    ScopedMessageManager();
    ~ScopedMessageManager();

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

/** Dispatches pending messages on this (the message) thread for the given time, and at its end
    whatever is still pending, however late the process got to run. Time-based: to wait for a result,
    use pumpMessagesUntil. */
void pumpMessages (int milliseconds);

/** Dispatches messages until the predicate holds or the time is up (then still dispatching what is
    pending); returns the predicate's last value. */
bool pumpMessagesUntil (const std::function<bool()>& predicate, int timeoutMilliseconds);
} // namespace brunolix::test
