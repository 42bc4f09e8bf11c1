/*
 * Checks the processor's outer shell without running its sound: which bus layouts it accepts, its
 * fixed identity and defaults, the plugin entry point, how state-change notifications are merged
 * and cancelled, and how the transport flag follows arriving blocks. Each test builds its own
 * processor. The notification and transport tests drive the message loop through pumpMessages and
 * pumpMessagesUntil, since change messages and the transport timeout are both delivered there.
 */
#include <gtest/gtest.h>

#include "common/CaseNames.h"

#include "common/MessageLoop.h"
#include "engine/RuvellesBrunolixAudioProcessor.h"

namespace
{
using juce::AudioChannelSet;
using brunolix::test::pumpMessages;
using brunolix::test::pumpMessagesUntil;

// Rows name their sets by maker: GoogleTest keeps its tables until the process ends, after JUCE's
// leak detector has counted what is left.
struct LayoutCase
{
    const char* description;
    // A maker that returns disabled() leaves that side with no bus at all, because the test skips
    // such a set.
    AudioChannelSet (*input)();
    AudioChannelSet (*output)();
    bool accepted;
};

class BusLayouts : public ::testing::TestWithParam<LayoutCase>
{
};

// Builds the layout from the row, adding a bus only for a set that is not disabled, so "no buses"
// is an empty layout and "output only" has no input bus; only equal mono or stereo on both sides
// passes.
TEST_P (BusLayouts, AcceptsOnlyMatchingMonoOrStereo)
{
    const auto& c = GetParam();
    RuvellesBrunolixAudioProcessor processor;

    juce::AudioProcessor::BusesLayout layout;
    if (! c.input().isDisabled())
        layout.inputBuses.add (c.input());
    if (! c.output().isDisabled())
        layout.outputBuses.add (c.output());

    EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.accepted) << c.description;
}

// NamedBy turns each row's description into the name of its test instance.
INSTANTIATE_TEST_SUITE_P (
    Table, BusLayouts,
    ::testing::Values (LayoutCase { "stereo", &AudioChannelSet::stereo, &AudioChannelSet::stereo, true },
                       LayoutCase { "mono", &AudioChannelSet::mono, &AudioChannelSet::mono, true },
                       LayoutCase { "mono in, stereo out", &AudioChannelSet::mono, &AudioChannelSet::stereo, false },
                       LayoutCase { "stereo in, mono out", &AudioChannelSet::stereo, &AudioChannelSet::mono, false },
                       LayoutCase { "LCR", &AudioChannelSet::createLCR, &AudioChannelSet::createLCR, false },
                       LayoutCase { "quadraphonic", &AudioChannelSet::quadraphonic, &AudioChannelSet::quadraphonic, false },
                       LayoutCase { "no buses", &AudioChannelSet::disabled, &AudioChannelSet::disabled, false },
                       LayoutCase { "output only", &AudioChannelSet::disabled, &AudioChannelSet::stereo, false }),
    brunolix::test::NamedBy<&LayoutCase::description> {});

// Pins what a host reads on load: one program named Default, no MIDI, no tail, an editor, one
// stereo bus each way, the parameter tree's type string, slot A live with both slots on the
// factory default, and silent meters with the transport off.
TEST (ProcessorShell, IdentityAndDefaults)
{
    RuvellesBrunolixAudioProcessor processor;

    EXPECT_EQ (processor.getName(), "BRUNOLIX");
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "Default");
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());

    EXPECT_EQ (processor.getBusCount (true), 1);
    EXPECT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getMainBusNumInputChannels(), 2);
    EXPECT_EQ (processor.getMainBusNumOutputChannels(), 2);
    EXPECT_EQ (processor.parameters.state.getType().toString(), "BRUNOLIXParamsV3_RESET");

    EXPECT_TRUE (processor.isStateA.load());
    EXPECT_EQ (processor.slotPresetName[0], "Factory/Default");
    EXPECT_EQ (processor.slotPresetName[1], "Factory/Default");
    EXPECT_TRUE (processor.uiShortcutsEnabled);
    EXPECT_FALSE (processor.transportActive.load());
    EXPECT_EQ (processor.inputMeterLevel.load(), 0.0f);
    EXPECT_EQ (processor.outputMeterLevel.load(), 0.0f);
}

TEST (ProcessorShell, CreatePluginFilterMakesTheProcessor)
{
    // createPluginFilter hands back a new processor the caller owns, so the unique_ptr deletes it;
    // the cast checks its concrete type.
    std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
    EXPECT_NE (dynamic_cast<RuvellesBrunolixAudioProcessor*> (processor.get()), nullptr);
}

struct CountingListener : juce::ChangeListener
{
    // Counts callbacks, which arrive only while the message loop is pumped.
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++messages; }
    int messages = 0;
};

TEST (ProcessorShell, NotificationsCoalesceIntoOneMessage)
{
    RuvellesBrunolixAudioProcessor processor;
    CountingListener listener;
    processor.addChangeListener (&listener);

    // Fifty calls before any pumping must merge into one pending message.
    for (int i = 0; i < 50; ++i)
        processor.notifyStateChanged();

    // A call from another thread joins the same pending message.
    std::thread other ([&] { processor.notifyStateChanged(); });
    other.join();

    // Waits for the first delivery, then pumps on for 100 ms so that a second, late message would
    // still be caught.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return listener.messages > 0; }, 2000));
    pumpMessages (100);
    EXPECT_EQ (listener.messages, 1);

    // Once delivered, the next call produces a new message.
    processor.notifyStateChanged();
    // A second delivery shows that merging ends once the pending message has gone out.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return listener.messages == 2; }, 2000));

    processor.removeChangeListener (&listener);
}

TEST (ProcessorShell, NoNotificationArrivesAfterDestruction)
{
    // The listener outlives the processor, so a message still queued at destruction would reach
    // it; none may.
    CountingListener listener;
    {
        RuvellesBrunolixAudioProcessor processor;
        processor.addChangeListener (&listener);
        processor.notifyStateChanged();
    }

    pumpMessages (100);
    EXPECT_EQ (listener.messages, 0);
}

TEST (ProcessorShell, TransportTurnsOffWhenBlocksStopArriving)
{
    RuvellesBrunolixAudioProcessor processor;
    // setPlayConfigDetails gives the processor two inputs and two outputs at 48 kHz before
    // preparing, as a host would.
    processor.setPlayConfigDetails (2, 2, 48000.0, 512);
    processor.prepareToPlay (48000.0, 512);

    juce::AudioBuffer<float> buffer (2, 512);
    buffer.clear();
    juce::MidiBuffer midi;

    // Blocks keep the flag on for as long as they arrive, timer ticks included.
    for (int i = 0; i < 20; ++i)
    {
        processor.processBlock (buffer, midi);
        // Pumping 10 ms between blocks lets the timer tick while blocks keep coming.
        pumpMessages (10);
        ASSERT_TRUE (processor.transportActive.load());
    }

    processor.processBlock (buffer, midi);
    // After the last block the flag must drop within two seconds, but not before 190 ms have
    // passed.
    const auto stopped = juce::Time::getMillisecondCounterHiRes();
    EXPECT_TRUE (pumpMessagesUntil ([&] { return ! processor.transportActive.load(); }, 2000));
    EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - stopped, 190.0);

    // One block turns the flag back on at once, without waiting for the timer.
    processor.processBlock (buffer, midi);
    EXPECT_TRUE (processor.transportActive.load());
}
} // namespace
