// A Linux VST3 host calls the state functions on its own thread while, until it shows the window,
// the plug-in's timers run on JUCE's thread; automation arrives on the audio thread meanwhile. Run
// under ThreadSanitizer these cases show any slot record that the two sides share unguarded.

#include <gtest/gtest.h>

#include "SlotTestHelpers.h"
#include "common/MessageLoop.h"
#include "engine/HostState.h"

#include <atomic>
#include <thread>

using namespace brunolix::test;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

/** A saved project whose live slot is clean: its values are its baseline. */
juce::MemoryBlock cleanState (float drive, float tone, bool shortcuts, bool onSlotB)
{
    RuvellesBrunolixAudioProcessor p;
    p.prepareToPlay (sampleRate, blockSize);

    if (onSlotB)
        p.switchToSlotB();

    setPlain (p, ParamIDs::drive, drive);
    setPlain (p, ParamIDs::tone, tone);
    p.captureSlotBaseline (p.getLiveSlot());
    p.uiShortcutsEnabled = shortcuts;
    pumpMessages (20);
    return saveState (p);
}

bool liveSlotMarkedDirty (const juce::MemoryBlock& state)
{
    const auto xml = parseOwnBlob (state);

    if (xml == nullptr)
        return true;

    const auto onA = xml->getIntAttribute (HostState::Attr::isStateA, 1) != 0;
    return xml->getIntAttribute (onA ? HostState::Attr::slotDirtyA : HostState::Attr::slotDirtyB, 1) != 0;
}
} // namespace

TEST (HostThread, StatesRestoredOnTheHostsThreadAgainstTheTimerAndAutomationEndClean)
{
    const auto first = cleanState (2.0f, 3.0f, true, false);
    const auto second = cleanState (9.0f, 7.0f, false, true);

    RuvellesBrunolixAudioProcessor p;
    p.prepareToPlay (sampleRate, blockSize);

    std::atomic<bool> stop { false };
    std::atomic<int> restores { 0 };
    std::atomic<int> unreadableSaves { 0 };

    std::thread host ([&]
    {
        for (int i = 0; ! stop.load(); ++i)
        {
            loadState (p, i % 2 == 0 ? first : second);

            if (parseOwnBlob (saveState (p)) == nullptr)
                ++unreadableSaves;

            ++restores;
        }
    });

    // Each automated move of a slot value asks the timer to check the live slot's mark again.
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;

        for (int i = 0; ! stop.load(); ++i)
        {
            setPlain (p, ParamIDs::level, i % 2 == 0 ? 4.0f : 6.0f);
            buffer.clear();
            p.processBlock (buffer, midi);
        }
    });

    constexpr int minimumRestores = 50;
    constexpr int runMs = 20000;
    const auto enoughRestores = pumpMessagesUntil ([&] { return restores.load() >= minimumRestores; }, runMs);
    stop = true;
    host.join();
    audio.join();

    EXPECT_TRUE (enoughRestores) << restores.load() << " restores";
    EXPECT_EQ (unreadableSaves.load(), 0);

    // Once the automation has stopped, a project restored on the host's thread is the project.
    std::thread ([&] { loadState (p, first); }).join();
    pumpMessages (100);

    const auto saved = saveState (p);
    EXPECT_FALSE (liveSlotMarkedDirty (saved));
    EXPECT_TRUE (p.uiShortcutsEnabled.load());
    EXPECT_NEAR (getPlain (p, ParamIDs::drive), 2.0f, 1e-4f);
    EXPECT_NEAR (getPlain (p, ParamIDs::tone), 3.0f, 1e-4f);
}
