#include <gtest/gtest.h>

#include "common/MessageLoop.h"
#include "e2e/CallCounts.h"
#include "tests/standalone/CallbackDevice.h"

#include <thread>

// The app's audio callback at the smallest block it supports: from the device manager through JUCE's
// StandalonePluginHolder and processor player into the plug-in, it makes no heap call, from its very
// first block on, with the input muted or not.
namespace brunolix::test::app
{
TEST (StandaloneCallback, MakesNoHeapCallAt64Samples)
{
    constexpr double rate = 48000.0;
    constexpr int block = 64;
    HolderOnCallbackDevice app (rate, block);
    ASSERT_NE (app.device(), nullptr);
    ASSERT_TRUE (app.device()->isPlaying());

    juce::AudioBuffer<float> input (2, block), output (2, block);

    for (int i = 0; i < block; ++i)
        for (int channel = 0; channel < 2; ++channel)
            input.setSample (channel, i, 0.5f * std::sin (0.1f * (float) (i + channel)));

    for (const bool muted : { true, false })
    {
        // The holder hears of the mute through a Value, whose listeners are told on the message loop.
        app.holder->getMuteInputValue().setValue (muted);
        ASSERT_TRUE (pumpMessagesUntil ([&] { return app.holder->muteInput.load() == muted; }, 10000));
        long heapCalls = -1;

        // The device's own thread: a thread that has never run the callback before.
        std::thread audioThread ([&] {
            const ScopedHeapCallCount count;

            for (int blocks = 0; blocks < 2000; ++blocks)
                app.device()->runBlock (input.getArrayOfReadPointers(), output.getArrayOfWritePointers());

            heapCalls = count.get();
        });
        audioThread.join();

        EXPECT_EQ (heapCalls, 0) << (muted ? "with the input muted" : "with the input unmuted");
    }

    EXPECT_GT (output.getMagnitude (0, block), 0.0f);
}
} // namespace brunolix::test::app
