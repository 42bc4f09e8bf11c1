/*
 * Checks that DelayedCalls runs each scheduled callback once after its delay, on the message loop
 * the test drives with pumpMessages, and that destroying the owner drops whatever is still
 * pending, even from inside one of its own callbacks.
 */
#include "components/DelayedCalls.h"

#include "common/MessageLoop.h"

#include <gtest/gtest.h>

#include <memory>

using namespace brunolix::test;

namespace
{
TEST (DelayedCalls, RunsEachCallOnceAfterItsDelayAndDropsWhatIsPendingWithTheOwner)
{
    int early = 0, late = 0;
    auto calls = std::make_unique<DelayedCalls>();
    calls->callAfterDelay (1, [&] { ++early; });
    calls->callAfterDelay (60, [&] { ++late; });
    EXPECT_EQ (early, 0) << "never called at once";

    ASSERT_TRUE (pumpMessagesUntil ([&] { return early > 0; }, 2000));
    // Once the 1 ms call has run, the 60 ms call is still the only pending one.
    EXPECT_EQ (calls->numPending(), 1);

    // Destroying the owner while the 60 ms call is queued; pumping 150 ms afterwards shows it
    // never runs.
    calls.reset();
    pumpMessages (150);
    EXPECT_EQ (early, 1);
    EXPECT_EQ (late, 0) << "a call outlived its owner";
}

TEST (DelayedCalls, ACallMayEndItsOwnerOrScheduleAnother)
{
    auto calls = std::make_unique<DelayedCalls>();
    int followUps = 0;
    bool ended = false;

    calls->callAfterDelay (1, [&]
    {
        // The follow-up is scheduled while the outer call is being dispatched, so the owner must
        // accept new calls during its own dispatch.
        calls->callAfterDelay (1, [&]
        {
            ++followUps;
            calls.reset(); // the owner goes from inside its own call
            ended = true;
        });
    });

    EXPECT_TRUE (pumpMessagesUntil ([&] { return ended; }, 2000));
    EXPECT_EQ (followUps, 1);
    EXPECT_EQ (calls, nullptr);
}
} // namespace
