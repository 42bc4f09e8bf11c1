#include <gtest/gtest.h>

#include "e2e/CounterWrap.h"
#include "e2e/LateSignals.h"
#include "e2e/Vst3TestHost.h"

// On Linux, until a host attaches its run loop (it does when it shows the window), JUCE's VST3 wrapper
// runs the plug-in's message loop on a thread of its own. Each instance's teardown on the host's
// thread takes JUCE's MessageManagerLock several times: the lock posts a message to that thread and
// waits until the thread, inside the message, signals the lock's event. The lock lives on the
// tearing-down thread's stack, so it must not return while the message thread is still signalling
// it: the message thread would write into the stack of a function that has returned, which can crash
// the host when it unloads the plug-in. A busy or preempted message thread makes the two threads meet
// there now and then; here they meet in every lock (e2e/LateSignals.h). Under ThreadSanitizer a lock
// that returns too early is then a race in every run; without it, it usually leaves the teardown
// hanging on a condition variable that the next lock reuses, so the test times out.
namespace
{
using namespace std::chrono_literals;

TEST (Vst3Teardown, AnInstanceGoesOnlyOnceThePluginsMessageThreadHasSignalledItsLock)
{
    const auto description = brunolix::test::describeBundle();
    ASSERT_NE (description, nullptr);

    juce::VST3PluginFormat format;

    for (int cycle = 0; cycle < 4; ++cycle)
    {
        juce::String error;
        auto instance = format.createInstanceFromDescription (*description, 48000.0, 512, error);
        ASSERT_NE (instance, nullptr) << error;

        // The message thread sleeps up to a millisecond between its rounds: a post that waits longer
        // than that is taken while the poster is still on its way.
        const brunolix::test::ScopedLateSignals late (3ms, 6ms);
        instance.reset();
    }
}

// JUCE's millisecond counter counts from boot and wraps every 49.7 days. When the plug-in's last
// instance goes, its JUCE stops its timer thread, giving it four seconds: a wait that set its deadline
// as the counter plus four seconds found it passed at once in the last four seconds before the wrap,
// and killed the thread by force; the killed thread's unwind then often aborted the host. Here the
// plug-in's clock puts its counter within those seconds just before the host releases the instance.
// Only the plug-in's own readings move, so the host's JUCE goes on as before.
TEST (Vst3Teardown, UnloadingJustBeforeTheCounterWrapsLetsThePluginsTimerThreadStopByItself)
{
    const auto description = brunolix::test::describeBundle();
    ASSERT_NE (description, nullptr);

    juce::VST3PluginFormat format;
    juce::String error;
    auto instance = format.createInstanceFromDescription (*description, 48000.0, 512, error);
    ASSERT_NE (instance, nullptr) << error;

    const auto sharedObjects = brunolix::test::findBundle().findChildFiles (juce::File::findFiles, true, "*.so");
    ASSERT_EQ (sharedObjects.size(), 1);

    // The processor runs a timer, so the plug-in's JUCE has a timer thread of its own to stop.
    const auto timerThreads = brunolix::test::countThreadsNamed ("JUCE Timer");
    ASSERT_GE (timerThreads, 1);
    const auto cancelledBefore = brunolix::test::threadsCancelled();

    constexpr auto beforeWrap = 3900ms;
    const brunolix::test::ScopedCounterBeforeWrap counter (sharedObjects.getFirst(), beforeWrap);
    ASSERT_TRUE (counter.isMoving()) << "the plug-in's code is not loaded";

    instance.reset();
    const auto teardown = counter.elapsed();

    EXPECT_GT (counter.movedReadings(), 0u) << "the plug-in did not read the moved clock";
    EXPECT_LT (teardown, beforeWrap) << "the teardown outlasted the seconds before the wrap";
    EXPECT_EQ (brunolix::test::threadsCancelled(), cancelledBefore) << "a thread was killed by force";
    EXPECT_TRUE (brunolix::test::pumpMessagesUntil (
        [&] { return brunolix::test::countThreadsNamed ("JUCE Timer") < timerThreads; }, 2000))
        << "the plug-in's timer thread is still running";
}
} // namespace
