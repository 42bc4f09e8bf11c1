// What a listener hears while the settings change as a whole during playback: an A/B switch, a preset
// step or a host restore. The plug-in replaces its settings on the message thread (or the host's)
// while the audio thread keeps rendering; no block may leave the plug-in dry, which clicks at both
// of its edges, and no change may step the sound harder than an ordinary parameter change does.

#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include "common/CaseNames.h"
#include "e2e/PluginFormats.h"
#include "e2e/XInput.h"
#include "../../editor/EditorLayout.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <ostream>
#include <thread>
#include <vector>

namespace
{
using namespace brunolix::test;
namespace layout = EditorLayout;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 64;

// The tone repeats every eight blocks, so a change that lands on a block boundary meets one of eight
// phases of it, and the reference below can make each change at every one of them.
constexpr int blocksPerPeriod = 8;
constexpr double toneHz = sampleRate / (blockSize * blocksPerPeriod);

// The checking builds run the window and the plug-in several times slower; fewer changes keep them
// inside ctest's time.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int slowBuild = 1;
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr int slowBuild = 1;
 #else
constexpr int slowBuild = 0;
 #endif
#else
constexpr int slowBuild = 0;
#endif

/** A steady tone through the plug-in on an audio thread of its own, one block every 64 samples' time
    as a sound card asks for them. It counts the blocks that left the plug-in exactly as they came in
    and notes the largest step between two successive output samples of a channel. A parameter set
    by the host reaches the plug-in with the next block. */
class TonePlayer
{
public:
    struct Tally
    {
        int blocks = 0;
        int dryBlocks = 0;
        float largestStep = 0.0f;
    };

    explicit TonePlayer (juce::AudioPluginInstance& pluginToPlay) : plugin (pluginToPlay), thread ([this] { run(); }) {}

    ~TonePlayer()
    {
        stopping = true;
        thread.join();
    }

    /** Starts a new tally with the next block. */
    void startTally()
    {
        tallyRequested = true;
        pumpMessagesUntil ([this] { return ! tallyRequested.load(); }, 2000);
    }

    Tally tally() const { return { blocks.load(), dryBlocks.load(), largestStep.load() }; }

    /** Waits until the next block to be rendered starts the given phase of the tone's period. */
    void waitForPhase (int phase) const
    {
        while (played.load() % blocksPerPeriod != phase)
            std::this_thread::sleep_for (std::chrono::microseconds (100));
    }

private:
    void run()
    {
        constexpr double amplitude = 0.5;
        const auto channels = plugin.getMainBusNumOutputChannels();
        const auto period = std::chrono::nanoseconds (static_cast<long long> (1.0e9 * blockSize / sampleRate));
        juce::AudioBuffer<float> buffer (channels, blockSize), input (channels, blockSize);
        juce::MidiBuffer midi;
        std::vector<float> lastOut ((size_t) channels, 0.0f);
        long long sample = 0;
        auto due = std::chrono::steady_clock::now();

        while (! stopping.load())
        {
            for (int i = 0; i < blockSize; ++i, ++sample)
            {
                const auto phase = 2.0 * juce::MathConstants<double>::pi * toneHz * (double) sample / sampleRate;

                for (int ch = 0; ch < channels; ++ch)
                    input.setSample (ch, i, (float) (amplitude * std::sin (phase + 0.5 * ch)));
            }

            buffer.makeCopyOf (input, true);
            plugin.processBlock (buffer, midi);

            if (tallyRequested.load())
            {
                blocks = dryBlocks = 0;
                largestStep = 0.0f;
                tallyRequested = false;
            }

            auto dry = true;
            auto step = largestStep.load();

            for (int ch = 0; ch < channels; ++ch)
            {
                for (int i = 0; i < blockSize; ++i)
                {
                    const auto out = buffer.getSample (ch, i);
                    dry = dry && out == input.getSample (ch, i);
                    step = std::max (step, std::abs (out - lastOut[(size_t) ch]));
                    lastOut[(size_t) ch] = out;
                }
            }

            largestStep = step;
            ++blocks;
            dryBlocks += dry ? 1 : 0;
            ++played;

            // Real-time pace; a thread that fell far behind starts again from now rather than
            // rushing blocks out.
            due += period;
            const auto now = std::chrono::steady_clock::now();

            if (now - due > std::chrono::milliseconds (50))
                due = now;

            std::this_thread::sleep_until (due);
        }
    }

    juce::AudioPluginInstance& plugin;
    std::atomic<bool> stopping { false }, tallyRequested { false };
    std::atomic<int> blocks { 0 }, dryBlocks { 0 };
    std::atomic<long long> played { 0 };
    std::atomic<float> largestStep { 0.0f };
    std::thread thread;
};

/** The built plug-in, prepared for 64-sample blocks, with its window at the screen's top left when a
    change needs it, driven with the X server's mouse and keyboard as a user drives it. */
struct Session
{
    Session (Format format, bool withWindow)
    {
        plugin = loadPlugin (format, sampleRate, blockSize);

        if (plugin == nullptr || ! withWindow)
            return;

        editor.reset (plugin->createEditorIfNeeded());

        if (editor == nullptr)
            return;

        showInHostWindow (window, *editor, *plugin, blockSize);
    }

    ~Session()
    {
        if (editor != nullptr)
        {
            window.removeChildComponent (editor.get());
            editor.reset();
        }
    }

    void click (juce::Point<int> at)
    {
        const auto onScreen = editor->localPointToGlobal (at);
        xinput::click (onScreen.x, onScreen.y);
    }

    /** The host sets each parameter whose value differs, as its automation does. */
    void hostSets (const std::vector<float>& values)
    {
        auto parameters = plugin->getParameters();

        for (size_t i = 0; i < values.size(); ++i)
            if (parameters[(int) i]->getValue() != values[i])
                parameters[(int) i]->setValueNotifyingHost (values[i]);
    }

    void hostSets (const char* name, float normalisedValue)
    {
        for (auto* parameter : plugin->getParameters())
            if (parameter->getName (64) == name)
                parameter->setValueNotifyingHost (normalisedValue);
    }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    juce::Component window;
    std::vector<juce::MemoryBlock> restoreStates;
};

//==============================================================================
struct ChangeCase
{
    const char* name;
    bool withWindow;
    int changes;
    int pauseMs; // after each change has arrived: its ramps are over
    void (*arrange) (Session&);
    void (*change) (Session&, int index);
};

void PrintTo (const ChangeCase& c, std::ostream* os) { *os << c.name; }

/** Slot A gets settings far from slot B's defaults, the wet signal inverted among them, so that both
    differ from the dry tone and from each other. */
void settingsInA (Session& s)
{
    s.hostSets ("Drive", 0.9f);
    s.hostSets ("Tone", 0.8f);
    s.hostSets ("Level", 0.4f);
    s.hostSets ("Phase Flip", 1.0f);
    settle (*s.plugin, blockSize);
}

const ChangeCase changeCases[] {
    { "ABSwitchByKey", true, slowBuild ? 12 : 60, 100,
      [] (Session& s)
      {
          settingsInA (s);
          s.click ({ 140, 480 }); // the keys go to the window once a click on its background gave it the focus
          pumpMessages (200);
      },
      [] (Session&, int) { xinput::type ('a'); } },
    { "PresetStepByButton", true, slowBuild ? 10 : 40, 100,
      [] (Session&) {},
      [] (Session& s, int) { s.click (layout::nextPreset.toRectangle().getCentre()); } },
    // A Linux host restores on a thread of its own: here the test's, while the plug-in runs its
    // message loop on its own thread, as it does until its window shows.
    { "HostRestore", false, slowBuild ? 20 : 100, 60,
      [] (Session& s)
      {
          s.restoreStates.push_back (hostState (*s.plugin));
          settingsInA (s);
          s.restoreStates.push_back (hostState (*s.plugin));
      },
      [] (Session& s, int index)
      {
          const auto& state = s.restoreStates[(size_t) index % 2];
          s.plugin->setStateInformation (state.getData(), (int) state.getSize());
      } },
};

class StateChangeAudio : public ::testing::TestWithParam<RowIn<ChangeCase>>
{
};

// The change runs while a tone plays in real time. The same run of settings is then made again the
// ordinary way, the host setting each parameter that differs, and what that sounds like is the
// bound: a change of the whole state may step the sound no harder than the same change made by
// automation, which the plug-in ramps.
TEST_P (StateChangeAudio, NoBlockPassesDryAndNoChangeStepsHarderThanAutomation)
{
    const auto& c = std::get<0> (GetParam());
    const auto format = std::get<1> (GetParam());

    if (! isBuilt (format))
        GTEST_SKIP() << formatName (format) << " bundle not built";

    if (c.withWindow)
        ASSERT_TRUE (xinput::available()) << "the X server takes no synthetic input";

    Session s (format, c.withWindow);
    ASSERT_NE (s.plugin, nullptr);

    if (c.withWindow)
        ASSERT_NE (s.editor, nullptr);

    c.arrange (s);
    const auto startValues = valuesInUse (*s.plugin);
    std::vector<std::vector<float>> visited;

    TonePlayer player (*s.plugin);
    pumpMessages (200);
    player.startTally();

    for (int i = 0; i < c.changes; ++i)
    {
        const auto before = visited.empty() ? startValues : visited.back();
        c.change (s, i);
        pumpMessagesUntil ([&] { return valuesInUse (*s.plugin) != before; }, 3000);
        pumpMessages (c.pauseMs);
        visited.push_back (valuesInUse (*s.plugin));
    }

    const auto changed = player.tally();

    // The same settings in the same order, the ordinary way: one round of the settings the changes
    // went through, from the last of the round to the first and on, once at each phase of the tone.
    // (The host's values of the start are the ones it sent, before the plug-in rounded them.)
    auto round = visited;
    auto roundStart = startValues;

    if (const auto again = std::find (visited.begin() + 1, visited.end(), visited.front()); again != visited.end())
    {
        round.assign (visited.begin(), again);
        roundStart = round.back();
    }

    s.hostSets (roundStart);
    pumpMessages (300);
    player.startTally();

    for (int phase = 0; phase < blocksPerPeriod; ++phase)
    {
        for (const auto& values : round)
        {
            player.waitForPhase (phase);
            s.hostSets (values);
            pumpMessages (c.pauseMs);
        }
    }

    const auto automated = player.tally();
    auto distinct = 0;

    for (size_t i = 0; i < visited.size(); ++i)
        distinct += visited[i] != (i == 0 ? startValues : visited[i - 1]) ? 1 : 0;

    std::printf ("| %s %s | %d changes (%d of the settings) | %d blocks, %d dry | largest step %.4f | automated: "
                 "%d changes, %d blocks, %d dry, largest step %.4f |\n",
                 c.name, formatName (format), c.changes, distinct, changed.blocks, changed.dryBlocks, (double) changed.largestStep,
                 (int) round.size() * blocksPerPeriod, automated.blocks, automated.dryBlocks,
                 (double) automated.largestStep);

    EXPECT_GE (distinct, c.changes / 2) << "the changes did not all happen";
    EXPECT_GT (changed.blocks, c.changes * 20) << "the audio thread did not keep up";
    EXPECT_EQ (changed.dryBlocks, 0);
    EXPECT_EQ (automated.dryBlocks, 0);
    EXPECT_LE (changed.largestStep, 1.25f * automated.largestStep);
}

INSTANTIATE_TEST_SUITE_P (Playing, StateChangeAudio, everyRowInEveryFormat (changeCases), RowInFormatName());
} // namespace
