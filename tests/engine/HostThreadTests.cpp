// A Linux VST3 host calls the state functions on its own thread while, until it shows the window,
// the plug-in's timers run on JUCE's thread; automation arrives on the audio thread meanwhile. Run
// under ThreadSanitizer these cases show any slot record that the two sides share unguarded.

#include <gtest/gtest.h>

#include "SlotTestHelpers.h"
#include "common/MessageLoop.h"
#include "engine/HostState.h"
#include "engine/PresetManager.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <mutex>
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

//==============================================================================
namespace
{
/** A host that breaks VST3's thread rule: it saves on a thread other than its UI thread, holding
    its project lock, and takes the same lock when the plug-in says the project changed. The plug-in
    tells it of edits with no lock of its own held, so this host is safe.

    It takes no lock when told of a parameter change. A tree replacement reports each changed
    parameter at once, under the slot lock, which the plug-in can keep only on the rule that VST3
    hosts save on their UI thread; a host that broke the rule and also locked here would deadlock
    on any edit that replaces the live slot's tree from the window: a slot switch, or a copy, a
    paste, a reset or a preset load into the live slot. */
struct LockingHost : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        const std::lock_guard<std::mutex> held (projectLock);

        if (details.nonParameterStateChanged)
            ++edits;
    }

    std::mutex projectLock;
    std::atomic<int> edits { 0 };
};

/** Ends the whole process with a message when it is not let go within the time: a deadlock then
    fails the test instead of hanging the run until ctest's time-out. */
class DeadlockWatchdog
{
public:
    DeadlockWatchdog (int limitMs, const char* whatHangs)
        : thread ([this, limitMs, whatHangs]
                  {
                      std::unique_lock<std::mutex> lock (mutex);

                      if (! wake.wait_for (lock, std::chrono::milliseconds (limitMs), [this] { return released; }))
                      {
                          std::fprintf (stderr, "deadlock: %s did not finish within %d ms\n", whatHangs, limitMs);
                          std::fflush (stderr);
                          std::_Exit (EXIT_FAILURE);
                      }
                  })
    {
    }

    ~DeadlockWatchdog()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            released = true;
        }

        wake.notify_all();
        thread.join();
    }

private:
    std::mutex mutex;
    std::condition_variable wake;
    bool released = false;
    std::thread thread;

    JUCE_DECLARE_NON_COPYABLE (DeadlockWatchdog)
};
} // namespace

// The plug-in's own calls to the host never come from under the slot lock: the host above locks its
// project in that call while its save on another thread waits for the slot lock.
TEST (HostThread, SlotEditsMeetTheHostsSavesUnderItsProjectLockWithoutDeadlock)
{
    RuvellesBrunolixAudioProcessor p;
    p.prepareToPlay (sampleRate, blockSize);
    const auto preset = p.presetManager->getFactoryFolder().getChildFile ("Crunchy Vox.orv");
    ASSERT_TRUE (preset.existsAsFile());

    LockingHost host;
    p.addListener (&host);

    std::atomic<bool> stop { false };
    std::atomic<int> saves { 0 };

    {
        // Generous for the slowest build; a deadlock shows within a second.
        const DeadlockWatchdog watchdog (60000, "slot edits against the host's saves");

        std::thread hostThread ([&]
        {
            while (! stop.load())
            {
                juce::MemoryBlock project;

                {
                    const std::lock_guard<std::mutex> held (host.projectLock);
                    p.getStateInformation (project);
                }

                ++saves;
            }
        });

        const std::function<void()> edits[] = {
            [&p] { p.switchToSlotB(); },
            [&p] { p.switchToSlotA(); },
            [&p] { p.resetSlotToDefaults (1); },
            [&p] { p.copyActiveSlotToOther(); },
            [&p]
            {
                // A paste of the live slot's state into the other.
                juce::MemoryBlock blob;

                if (p.getSlotBlob (0, blob))
                    p.importSlot (1, blob, p.getSlotInfo (0));
            },
            [&p, &preset] { p.presetManager->loadPresetFile (preset); },
        };

        constexpr auto runMs = 2000.0;
        const auto start = juce::Time::getMillisecondCounterHiRes();

        for (size_t i = 0; juce::Time::getMillisecondCounterHiRes() - start < runMs; ++i)
        {
            edits[i % std::size (edits)]();
            pumpMessages (0); // the host hears of the edits here
        }

        stop = true;
        hostThread.join();
    }

    pumpMessages (50);
    p.removeListener (&host);

    EXPECT_GT (saves.load(), 0);
    EXPECT_GT (host.edits.load(), 0) << "the host never heard of the edits";
}
