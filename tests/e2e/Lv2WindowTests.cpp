#include <gtest/gtest.h>

#include "e2e/Lv2PortValues.h"
#include "e2e/PluginWindow.h"

#include <atomic>
#include <map>
#include <memory>
#include <ostream>
#include <thread>

// What an LV2 host hears from the plug-in's window. The host holds every control port's value, and
// the window tells it, through the UI's write function, of each value that changed inside the plug-in
// (a knob, a slot switch, a preset step, a restored state), once for each change, and of nothing
// when nothing changed; around a knob drag it says when the knob is held, where the host offers
// ui:touch. The host's bypass is the enabled port: the window leaves it as the host set it, and the
// window's own bypass reaches the host there. A host that cannot give the window what it needs
// gets none, and the plug-in plays on.
namespace
{
using namespace brunolix::test;

Lv2PluginInstance& lv2Of (PluginWindow& w) { return *asLv2 (*w.instance); }

std::vector<float> writesTo (const Lv2PluginInstance& plugin, uint32_t port)
{
    std::vector<float> values;

    for (const auto& event : plugin.getUiEvents())
        if (event.kind == Lv2UiEvent::Kind::write && event.port == port)
            values.push_back (event.value);

    return values;
}

std::map<uint32_t, float> savedValues (PluginWindow& w)
{
    std::map<uint32_t, float> values;

    for (const auto& port : parameterPorts (lv2Of (w)))
        values[port.index] = savedPortValue (*w.instance, port.symbol);

    return values;
}

/** Sets ports as the host does, runs the block that hands them over, and lets the window idle. */
void hostSetsPorts (PluginWindow& w, std::initializer_list<std::pair<const char*, float>> values)
{
    for (const auto& [symbol, value] : values)
        lv2Of (w).setPortValue (lv2Of (w).findControlPort (symbol)->index, value);

    runBlocks (*w.instance, 2);
    pumpMessages (100);
}

/** The plug-in's state with other settings in its live slot. */
juce::MemoryBlock stateWithOtherSettings (PluginWindow& w)
{
    auto xml = ownStateXml (*w.instance);
    auto* live = xml->getChildByName ("STATE_A");
    juce::MemoryBlock slot;
    slot.fromBase64Encoding (live->getAllSubText());
    auto tree = juce::AudioProcessor::getXmlFromBinary (slot.getData(), (int) slot.getSize());

    for (auto* param : tree->getChildIterator())
    {
        if (param->getStringAttribute ("id") == "ts9DriveKnob")
            param->setAttribute ("value", 2.0);
        else if (param->getStringAttribute ("id") == "hpfHz")
            param->setAttribute ("value", 250.0);
        else if (param->getStringAttribute ("id") == "limiterButton")
            param->setAttribute ("value", 2.0);
    }

    juce::AudioProcessor::copyXmlToBinary (*tree, slot);
    live->deleteAllChildElements();
    live->addTextElement (slot.toBase64Encoding());
    juce::MemoryBlock state;
    juce::AudioProcessor::copyXmlToBinary (*xml, state);
    return state;
}

//==============================================================================
struct WindowChange
{
    const char* name;
    void (*arrange) (PluginWindow&);
    void (*act) (PluginWindow&);
};

void PrintTo (const WindowChange& c, std::ostream* os) { *os << c.name; }

/** Slot A away from slot B's defaults, set by the host. */
void slotAOfOtherSettings (PluginWindow& w)
{
    hostSetsPorts (w, { { "ts9DriveKnob", 8.0f }, { "ts9ToneKnob", 3.0f }, { "limiterButton", 1.0f }, { "wetPolarity", 1.0f } });
}

const WindowChange windowChanges[] = {
    { "SlotSwitchByClick", slotAOfOtherSettings, [] (PluginWindow& w) { w.click (layout::slotB); } },
    { "SlotSwitchByKey",
      [] (PluginWindow& w)
      {
          slotAOfOtherSettings (w);
          w.focus();
      },
      [] (PluginWindow& w) { w.type ('a'); } },
    { "PresetStepForward", [] (PluginWindow&) {}, [] (PluginWindow& w) { w.click (layout::nextPreset); } },
    { "PresetStepBack", [] (PluginWindow&) {}, [] (PluginWindow& w) { w.click (layout::previousPreset); } },
    { "StateRestoredByTheHost", [] (PluginWindow&) {},
      [] (PluginWindow& w)
      {
          const auto state = stateWithOtherSettings (w);
          w.instance->setStateInformation (state.getData(), (int) state.getSize());
      } },
    { "Nothing", [] (PluginWindow&) {}, [] (PluginWindow&) {} },
};

class Lv2WindowChange : public ::testing::TestWithParam<WindowChange>
{
};

TEST_P (Lv2WindowChange, TellsTheHostOfEachChangedPortOnceAndOfNothingElse)
{
    ASSERT_TRUE (xinput::available()) << "the X server takes no synthetic input";

    PluginWindow w (Format::lv2);
    ASSERT_TRUE (w.isOpen());
    auto& plugin = lv2Of (w);
    const auto ports = parameterPorts (plugin);

    GetParam().arrange (w);
    pumpMessages (300);
    ASSERT_EQ (plugin.getUiEvents().size(), 0u) << "the host's own settings came back from the window";

    const auto before = savedValues (w);
    GetParam().act (w);

    const auto changed = [&] (const std::map<uint32_t, float>& now, uint32_t port)
    { return ! samePortValue (now.at (port), before.at (port)); };

    // Bounded: every port that changed has been written.
    const auto isNothing = std::string (GetParam().name) == "Nothing";
    EXPECT_TRUE (pumpMessagesUntil ([&]
                 {
                     const auto now = savedValues (w);
                     auto any = false, allWritten = true;

                     for (const auto& port : ports)
                     {
                         any = any || changed (now, port.index);
                         allWritten = allWritten && (! changed (now, port.index) || ! writesTo (plugin, port.index).empty());
                     }

                     return (any || isNothing) && allWritten;
                 },
                 windowWaitMs))
        << "the change never happened, or the window never told the host";

    // Long enough for several idle calls, each of which would write again.
    const auto idleBefore = plugin.getIdleCalls();
    pumpMessages (500);
    EXPECT_GT (plugin.getIdleCalls(), idleBefore + 10);

    const auto after = savedValues (w);
    auto changes = 0;

    for (const auto& port : ports)
    {
        const auto writes = writesTo (plugin, port.index);

        if (changed (after, port.index))
        {
            ++changes;
            ASSERT_EQ (writes.size(), 1u) << port.symbol;
            EXPECT_PRED2 (samePortValue, writes.front(), after.at (port.index)) << port.symbol;
            EXPECT_PRED2 (samePortValue, plugin.getPortValue (port.index), after.at (port.index)) << port.symbol;
        }
        else
        {
            EXPECT_EQ (writes.size(), 0u) << port.symbol;
        }
    }

    EXPECT_EQ (changes == 0, isNothing);

    // Idle for a while: nothing more.
    plugin.clearUiEvents();
    runBlocks (*w.instance, 4);
    pumpMessages (1000);
    EXPECT_EQ (plugin.getUiEvents().size(), 0u);
}

INSTANTIATE_TEST_SUITE_P (Window, Lv2WindowChange, ::testing::ValuesIn (windowChanges), CaseName());

//==============================================================================
class Lv2KnobDrag : public ::testing::TestWithParam<bool>
{
};

// The host hears the held knob's value as it moves, each value once, and, where it offers ui:touch,
// that the knob is held from before the first value to after the last.
TEST_P (Lv2KnobDrag, TellsTheHostItsValuesAndWhileItIsHeld)
{
    ASSERT_TRUE (xinput::available()) << "the X server takes no synthetic input";

    Lv2HostFeatures features;
    features.touch = GetParam();
    PluginWindow w (loadLv2Plugin (48000.0, 512, true, features));
    ASSERT_TRUE (w.isOpen());
    auto& plugin = lv2Of (w);
    const auto drive = plugin.findControlPort ("ts9DriveKnob")->index;

    pumpMessages (300);
    plugin.clearUiEvents();
    w.dragUp (layout::driveKnob);

    const auto done = [&]
    {
        const auto events = plugin.getUiEvents();
        const auto released = std::any_of (events.begin(), events.end(), [] (const auto& e) { return e.kind == Lv2UiEvent::Kind::release; });
        return (released || ! GetParam()) && ! writesTo (plugin, drive).empty();
    };

    EXPECT_TRUE (pumpMessagesUntil (done, windowWaitMs));
    pumpMessages (500);

    const auto events = plugin.getUiEvents();
    const auto writes = writesTo (plugin, drive);
    const auto finalDrive = savedPortValue (*w.instance, "ts9DriveKnob");
    ASSERT_FALSE (writes.empty());
    EXPECT_GT (finalDrive, 5.0f);
    EXPECT_PRED2 (samePortValue, writes.back(), finalDrive);
    EXPECT_PRED2 (samePortValue, plugin.getPortValue (drive), finalDrive);

    for (size_t i = 1; i < writes.size(); ++i)
        EXPECT_NE (writes[i], writes[i - 1]) << "write " << i << " told the host nothing new";

    auto grabs = 0, releases = 0;

    for (const auto& event : events)
    {
        EXPECT_EQ (event.port, drive) << "an event for another port";
        grabs += event.kind == Lv2UiEvent::Kind::grab ? 1 : 0;
        releases += event.kind == Lv2UiEvent::Kind::release ? 1 : 0;
    }

    if (GetParam())
    {
        EXPECT_EQ (grabs, 1);
        EXPECT_EQ (releases, 1);
        EXPECT_EQ (events.front().kind, Lv2UiEvent::Kind::grab);
        EXPECT_EQ (events.back().kind, Lv2UiEvent::Kind::release);
    }
    else
    {
        EXPECT_EQ (grabs + releases, 0);
    }
}

INSTANTIATE_TEST_SUITE_P (Window, Lv2KnobDrag, ::testing::Values (true, false),
                          [] (const auto& info) { return std::string (info.param ? "WithTouch" : "WithoutTouch"); });

//==============================================================================
// A host that runs no audio while it shows the window (a stopped transport in Qtractor) still moves its
// controls: the window takes them from the host's port events, and says nothing back.
TEST (Lv2Window, FollowsTheHostsControlsWhileNoAudioRuns)
{
    PluginWindow w (Format::lv2);
    ASSERT_TRUE (w.isOpen());
    auto& plugin = lv2Of (w);
    plugin.clearUiEvents();

    for (const auto& [symbol, value] : { std::pair { "ts9DriveKnob", 8.0f }, { "limiterButton", 2.0f }, { "enabled", 0.0f } })
        plugin.setPortValue (plugin.findControlPort (symbol)->index, value);

    EXPECT_TRUE (pumpMessagesUntil ([&] { return savedPortValue (*w.instance, "ts9DriveKnob") == 8.0f
                                                  && savedPortValue (*w.instance, "limiterButton") == 2.0f
                                                  && savedPortValue (*w.instance, "enabled") == 0.0f; },
                                    5000))
        << "the plug-in still uses Drive " << savedPortValue (*w.instance, "ts9DriveKnob");
    pumpMessages (200);

    for (const auto& event : plugin.getUiEvents())
        EXPECT_NE (event.kind, Lv2UiEvent::Kind::write) << "the window wrote " << event.value << " to port " << event.port;
}

// A host opens a session: it sets its controls and restores the plug-in's state, which holds the same
// values, and shows the window before any audio runs. The window finds nothing the host does not hold
// already, so it says nothing, and the session stays unmodified.
TEST (Lv2Window, OpenedOnARestoredSessionTellsTheHostNothing)
{
    const std::pair<const char*, float> session[] { { "ts9DriveKnob", 8.0f }, { "ts9ToneKnob", 3.0f },
                                                    { "ts9LevelKnob", -6.0f }, { "limiterButton", 1.0f } };

    // The session as the host saved it: its controls, and the state of a plug-in that played them.
    auto saved = loadPlugin (Format::lv2);
    ASSERT_NE (saved, nullptr);

    for (const auto& [symbol, value] : session)
        asLv2 (*saved)->setPortValue (asLv2 (*saved)->findControlPort (symbol)->index, value);

    runBlocks (*saved, 2);
    const auto state = hostState (*saved);
    saved.reset();

    auto opened = loadPlugin (Format::lv2);
    ASSERT_NE (opened, nullptr);

    for (const auto& [symbol, value] : session)
        asLv2 (*opened)->setPortValue (asLv2 (*opened)->findControlPort (symbol)->index, value);

    opened->setStateInformation (state.getData(), (int) state.getSize());
    ASSERT_EQ (savedPortValue (*opened, "ts9DriveKnob"), 8.0f);

    PluginWindow w (std::move (opened));
    ASSERT_TRUE (w.isOpen());
    ASSERT_TRUE (pumpMessagesUntil ([&] { return lv2Of (w).getIdleCalls() > 20; }, windowWaitMs));

    for (const auto& event : lv2Of (w).getUiEvents())
        EXPECT_NE (event.kind, Lv2UiEvent::Kind::write) << "the window wrote " << event.value << " to port " << event.port;
}

TEST (Lv2Window, TheHostsBypassStaysAsTheHostSetItOverManyBlocks)
{
    PluginWindow w (Format::lv2);
    ASSERT_TRUE (w.isOpen());
    auto& plugin = lv2Of (w);
    auto* bypass = w.instance->getBypassParameter();
    const auto enabled = plugin.findControlPort ("enabled")->index;

    for (const auto on : { true, false, true })
    {
        bypass->setValueNotifyingHost (on ? 1.0f : 0.0f);
        plugin.clearUiEvents();

        for (int i = 0; i < 60; ++i)
        {
            runBlocks (*w.instance, 2);
            pumpMessages (10);
        }

        EXPECT_EQ (plugin.getUiEvents().size(), 0u) << (on ? "on" : "off");
        EXPECT_EQ (plugin.getPortValue (enabled), on ? 0.0f : 1.0f);
        EXPECT_EQ (bypass->getValue(), on ? 1.0f : 0.0f);
        EXPECT_EQ (savedPortValue (*w.instance, "enabled"), on ? 0.0f : 1.0f);
    }
}

TEST (Lv2Window, TheWindowsBypassReachesTheHostThroughTheEnabledPort)
{
    ASSERT_TRUE (xinput::available()) << "the X server takes no synthetic input";

    PluginWindow w (Format::lv2);
    ASSERT_TRUE (w.isOpen());
    auto& plugin = lv2Of (w);
    auto* bypass = w.instance->getBypassParameter();
    const auto enabled = plugin.findControlPort ("enabled")->index;
    w.focus();

    struct Step
    {
        const char* name;
        void (*act) (PluginWindow&);
        float enabledAfter;
    };

    const Step steps[] = { { "the B key", [] (PluginWindow& win) { win.type ('b'); }, 0.0f },
                           { "the footswitch", [] (PluginWindow& win) { win.click (layout::bypassSwitch); }, 1.0f } };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.name);
        plugin.clearUiEvents();
        step.act (w);
        EXPECT_TRUE (pumpMessagesUntil ([&] { return ! writesTo (plugin, enabled).empty(); }, windowWaitMs));

        // Blocks and idle calls: the host's port now holds the window's value, which stays.
        for (int i = 0; i < 30; ++i)
        {
            runBlocks (*w.instance, 2);
            pumpMessages (10);
        }

        // One write, held as a gesture: ui:touch around it.
        const auto events = plugin.getUiEvents();
        juce::String told;

        for (const auto& event : events)
            told << (int) event.kind << ":" << (int) event.port << "=" << event.value << " ";

        ASSERT_EQ (events.size(), 3u) << told;
        EXPECT_EQ (events[0].kind, Lv2UiEvent::Kind::grab) << told;
        EXPECT_EQ (events[1].kind, Lv2UiEvent::Kind::write) << told;
        EXPECT_EQ (events[2].kind, Lv2UiEvent::Kind::release) << told;

        for (const auto& event : events)
            EXPECT_EQ (event.port, enabled) << told;

        EXPECT_EQ (events[1].value, step.enabledAfter);
        EXPECT_EQ (plugin.getPortValue (enabled), step.enabledAfter);
        EXPECT_EQ (bypass->getValue(), step.enabledAfter > 0.5f ? 0.0f : 1.0f);
        EXPECT_EQ (savedPortValue (*w.instance, "enabled"), step.enabledAfter);
    }
}

//==============================================================================
struct RefusedWindowCase
{
    const char* name;
    bool instanceAccess, dataAccess, parent;
};

void PrintTo (const RefusedWindowCase& c, std::ostream* os) { *os << c.name; }

const RefusedWindowCase refusedWindows[] = {
    { "NeitherInstanceNorDataAccess", false, false, true },
    { "NoInstanceAccess", false, true, true },
    { "NoParentWindow", true, true, false },
};

class Lv2RefusedWindow : public ::testing::TestWithParam<RefusedWindowCase>
{
};

// The window is the processor's own editor inside a window of the host's: without the instance or
// the parent it cannot be, so the plug-in gives none, and plays on.
TEST_P (Lv2RefusedWindow, GivesNoWindowAndThePluginPlaysOn)
{
    Lv2HostFeatures features;
    features.instanceAccess = GetParam().instanceAccess;
    features.dataAccess = GetParam().dataAccess;
    features.parent = GetParam().parent;
    auto plugin = loadLv2Plugin (48000.0, 512, true, features);
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (plugin->hasEditor());

    for (int attempt = 0; attempt < 2; ++attempt)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        EXPECT_EQ (editor, nullptr);
        EXPECT_TRUE (plugin->windowWasRefused());
        EXPECT_FALSE (plugin->hasEditor());
        pumpMessages (100);
    }

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    auto loudest = 0.0f, changed = 0.0f;

    for (int block = 0; block < 32; ++block)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                buffer.setSample (ch, i, 0.25f * std::sin (0.05f * (float) (block * 512 + i)));

        juce::AudioBuffer<float> input (buffer);
        plugin->processBlock (buffer, midi);

        for (int ch = 0; ch < 2; ++ch)
        {
            for (int i = 0; i < 512; ++i)
            {
                ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));
                loudest = std::max (loudest, std::abs (buffer.getSample (ch, i)));
                changed = std::max (changed, std::abs (buffer.getSample (ch, i) - input.getSample (ch, i)));
            }
        }
    }

    EXPECT_GT (loudest, 0.05f);
    EXPECT_GT (changed, 0.05f) << "the plug-in passed the input dry";
    EXPECT_NE (ownStateXml (*plugin), nullptr);
}

INSTANTIATE_TEST_SUITE_P (Hosts, Lv2RefusedWindow, ::testing::ValuesIn (refusedWindows), CaseName());

//==============================================================================
// The window opens and closes again and again while the audio thread runs with parameters moving and
// a third thread saves the state: under ThreadSanitizer, any field the window's thread (the host's,
// which runs the plug-in's message loop while the window is open) shares unguarded with the audio
// thread, the saving thread or the plug-in's own message thread, between which the loop moves as the
// window comes and goes, shows as a race.
TEST (Lv2Window, OpensAndClosesWhileAudioRunsAndAStateIsSavedOnAnotherThread)
{
    auto plugin = loadLv2Plugin();
    ASSERT_NE (plugin, nullptr);
    auto parameters = plugin->getParameters();

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 }, saves { 0 };

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;

        for (int i = 0; ! stop.load(); ++i)
        {
            parameters[1 + i % (parameters.size() - 1)]->setValue ((float) (i % 7) / 7.0f);
            buffer.clear();
            plugin->processBlock (buffer, midi);
            ++blocks;
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    });

    std::thread saver ([&]
    {
        while (! stop.load())
        {
            if (! plugin->saveProperties().empty())
                ++saves;

            std::this_thread::sleep_for (std::chrono::milliseconds (3));
        }
    });

    constexpr int openings = 5;
    auto shown = 0, idled = 0;

    for (int opening = 0; opening < openings; ++opening)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        juce::Component window;
        shown += putInHostWindow (window, *editor, windowWaitMs) ? 1 : 0;

        // The window runs the plug-in's loop for a while: its timers read the moving parameters.
        const auto idleBefore = plugin->getIdleCalls();
        idled += pumpMessagesUntil ([&] { return plugin->getIdleCalls() >= idleBefore + 20; }, windowWaitMs) ? 1 : 0;

        window.removeChildComponent (editor.get());
        editor.reset();
        pumpMessages (50); // the plug-in's own message thread runs its loop again
    }

    const auto blocksBeforeStop = blocks.load(), savesBeforeStop = saves.load();
    stop = true;
    audio.join();
    saver.join();

    EXPECT_EQ (shown, openings);
    EXPECT_EQ (idled, openings);
    EXPECT_GT (blocksBeforeStop, 50);
    EXPECT_GT (savesBeforeStop, 20);
}
} // namespace
