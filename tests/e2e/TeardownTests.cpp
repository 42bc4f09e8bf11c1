#include <gtest/gtest.h>

#include "e2e/CounterWrap.h"
#include "e2e/LateSignals.h"
#include "e2e/PluginFormats.h"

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
// and killed the thread by force; the killed thread's unwind then often aborted the host. Each format's
// bundle carries a JUCE of its own, and each stops its timer thread as its last instance goes.
//
// Here the plug-in's timer thread is held in the middle of a round, as a long round would keep it,
// and the plug-in's counter put two seconds short of its wrap, where it stays until the teardown reads
// it: only the readings of the thread that tears down move it on, so it wraps within the stop's own
// wait, however long the teardown takes to come. The hold ends once the counter has wrapped. So the
// stop finds the thread running whenever it looks, and must wait for it across the wrap; a stop that
// gives up kills a thread that is still there. Only the plug-in's own readings move, so the host's
// JUCE goes on as before.
class PluginTeardown : public ::testing::TestWithParam<brunolix::test::Format>
{
};

TEST_P (PluginTeardown, UnloadingJustBeforeTheCounterWrapsLetsThePluginsTimerThreadStopByItself)
{
    using Hold = brunolix::test::ScopedCounterBeforeWrap::Hold;

    auto instance = brunolix::test::loadPlugin (GetParam(), 48000.0, 512, false);
    ASSERT_NE (instance, nullptr);

    const auto sharedObject = brunolix::test::sharedObjectOf (GetParam());
    ASSERT_TRUE (sharedObject.existsAsFile());

    // On its way to the timer thread's stop, the teardown reads the plug-in's counter only now and then
    // (once, as it stops the plug-in's message thread), so the stop begins a few steps of the clock at
    // most past the hold's start. Two seconds short of the wrap leave the stop, which waits four, two
    // more to see the thread go once the wrap has let it.
    constexpr auto beforeWrap = 2000ms;
    const brunolix::test::ScopedCounterBeforeWrap counter (sharedObject, beforeWrap);
    ASSERT_TRUE (counter.isLoaded()) << "the plug-in's code is not loaded";

    // The processor runs a timer, and the plug-in's JUCE starts the timer thread for it from its own
    // message thread, a moment after the instance is made; the thread reads the clock on every round.
    ASSERT_TRUE (brunolix::test::pumpMessagesUntil ([&] { return counter.hold() != Hold::notYet; }, 30000))
        << "the plug-in's timer thread never read its clock";
    ASSERT_EQ (counter.hold(), Hold::holding);
    const auto cancelledBefore = brunolix::test::threadsCancelled();

    instance.reset();
    const auto holdAfterTeardown = counter.hold();

    EXPECT_EQ (brunolix::test::threadsCancelled(), cancelledBefore)
        << "the stop gave up before the wrap and killed the plug-in's timer thread by force";
    EXPECT_EQ (holdAfterTeardown, Hold::endedAtWrap) << "the teardown did not wait for the timer thread across the wrap";
    EXPECT_GT (counter.movedReadings(), 0u) << "the plug-in did not read the moved clock";
    EXPECT_EQ (counter.roundsAfterHold(), 0u)
        << "the timer thread went round again after the wrap, so nothing had asked it to exit before: the "
           "stop came too late to test its wait";
    EXPECT_TRUE (brunolix::test::pumpMessagesUntil ([&] { return ! brunolix::test::hasTask (counter.heldTask()); }, 2000))
        << "the plug-in's timer thread is still running";
}

INSTANTIATE_TEST_SUITE_P (Formats, PluginTeardown, ::testing::ValuesIn (brunolix::test::everyFormat),
                          brunolix::test::FormatName());
} // namespace
