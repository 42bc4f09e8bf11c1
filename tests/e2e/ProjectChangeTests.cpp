// What the host hears when a user edits the plug-in in its own window: an edit that changes only what
// the host stores (the slots, their names and marks, the live slot, the shortcut option) must mark the
// project as modified, or the host may close the project without asking and the edit is lost.

#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include "common/CaseNames.h"
#include "e2e/PluginWindow.h"

namespace
{
using namespace brunolix::test;
namespace layout = EditorLayout;

constexpr int driveIndex = 3; // in the host's parameter list

//==============================================================================
struct EditCase
{
    const char* name;
    void (*arrange) (PluginWindow&);
    void (*act) (PluginWindow&);
    int projectChanges;
    bool (*tookEffect) (PluginWindow&);
};

void PrintTo (const EditCase& c, std::ostream* os) { *os << c.name; }

void driveEightInA (PluginWindow& w) { w.hostSets (driveIndex, 0.8f); }

constexpr int copyToOtherRow = 0, copyStateRow = 1, pasteStateRow = 2, resetRow = 3;

const EditCase editCases[] {
    { "CKeyCopiesTheLiveSlotOntoTheOther",
      [] (PluginWindow& w) { driveEightInA (w); w.focus(); },
      [] (PluginWindow& w) { w.type ('c'); },
      1, [] (PluginWindow& w) { return w.slotDrive ("STATE_B") == 8.0f; } },
    { "MenuCopiesASlotOntoTheOther",
      driveEightInA,
      [] (PluginWindow& w) { w.chooseFromSlotMenu (0, copyToOtherRow); },
      1, [] (PluginWindow& w) { return w.slotDrive ("STATE_B") == 8.0f; } },
    { "MenuPastesACopiedStateIntoASlot",
      [] (PluginWindow& w) { driveEightInA (w); w.chooseFromSlotMenu (0, copyStateRow); },
      [] (PluginWindow& w) { w.chooseFromSlotMenu (1, pasteStateRow); },
      1, [] (PluginWindow& w) { return w.slotDrive ("STATE_B") == 8.0f; } },
    { "MenuResetsASlot",
      [] (PluginWindow& w) { driveEightInA (w); w.chooseFromSlotMenu (0, copyToOtherRow); },
      [] (PluginWindow& w) { w.chooseFromSlotMenu (1, resetRow); },
      1, [] (PluginWindow& w) { return w.slotDrive ("STATE_B") == 5.0f && w.slotDrive ("STATE_A") == 8.0f; } },
    { "SwitchBetweenEqualSlots",
      [] (PluginWindow&) {},
      [] (PluginWindow& w) { w.click (layout::slotB); },
      1, [] (PluginWindow& w) { return w.ownAttribute ("isStateA") == "0"; } },
    { "SwitchBetweenDifferentSlots",
      driveEightInA,
      [] (PluginWindow& w) { w.click (layout::slotB); },
      1, [] (PluginWindow& w) { return w.ownAttribute ("isStateA") == "0" && w.hostValue (driveIndex) == 0.5f; } },
    // The host already hears a knob through the parameter: nothing more.
    { "KnobMove",
      [] (PluginWindow&) {},
      [] (PluginWindow& w) { w.dragUp (layout::driveKnob); },
      0, [] (PluginWindow& w) { return w.hostValue (driveIndex) > 0.5f; } },
    { "ShortcutsOptionOff",
      [] (PluginWindow& w) { w.click (layout::panelToggleHitbox); },
      [] (PluginWindow& w)
      {
          const auto panel = layout::infoPanel.toRectangle().getPosition();
          w.click (layout::shortcutsButton.toRectangle().getCentre() + panel);
      },
      1, [] (PluginWindow& w) { return w.ownAttribute ("uiShortcutsEnabled") == "0"; } },
};

class ProjectChange : public WindowCase<EditCase> {};

// An LV2 plug-in tells its host in the next run(), so blocks run before each count.
TEST_P (ProjectChange, EachEditInTheWindowMarksTheProjectModifiedOnce)
{
    const auto& edit = row();
    auto& w = *window;

    edit.arrange (w);
    settle (*w.instance);
    pumpMessages (300); // whatever the arrangement told the host arrives before the count starts
    w.counter.changes = 0;

    edit.act (w);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return edit.tookEffect (w); }, windowWaitMs)) << "the edit never happened";
    settle (*w.instance);
    pumpMessages (300);

    EXPECT_EQ (w.counter.changes.load(), edit.projectChanges);
}

INSTANTIATE_TEST_SUITE_P (Window, ProjectChange, everyRowInEveryFormat (editCases), RowInFormatName());

//==============================================================================
// The host's bypass is the pedal's: a preset load must not touch it, even for a moment, or a DAW
// writing automation records the preset's value and the way back.

juce::File presetsFolder() { return juce::File ("~/.config/Orvanta/BRUNOLIX/Presets"); }

/** A preset file with the factory default's values but the drive and the bypass given. */
void writePreset (const juce::File& file, double drive, bool bypassed)
{
    auto xml = juce::parseXML (presetsFolder().getChildFile ("Factory/Default.orv"));
    ASSERT_NE (xml, nullptr);

    for (auto* param : xml->getChildIterator())
    {
        if (param->getStringAttribute ("id") == "ts9DriveKnob")
            param->setAttribute ("value", drive);
        else if (param->getStringAttribute ("id") == "bypassOn")
            param->setAttribute ("value", bypassed ? 1.0 : 0.0);
    }

    ASSERT_TRUE (xml->writeTo (file));
}

/** The centre of the call-out's row (0 is the top row), which the window opens below the preset
    display: 406 pixels wide at x 56, rows of 28 pixels below an inset of 4, from y 55. */
juce::Point<int> calloutRow (int row) { return { 56 + 203, 55 + 4 + 28 * row + 14 }; }

// Factory's header, its default first, then the other factory presets, then User's header.
constexpr int allAtElevenRow = 2, userPresetRow = 12;

struct BypassCase
{
    const char* name;
    bool liveBypass;
    void (*arrange)();
    void (*act) (PluginWindow&);
    float driveAfter; // the drive the load leaves in the host, as a plain value
};

void PrintTo (const BypassCase& c, std::ostream* os) { *os << c.name; }

void nothingToArrange() {}
void loadFromRow (PluginWindow& w, int row)
{
    w.click (layout::presetDisplay);
    pumpMessages (300); // the call-out opens, is placed and fades in
    w.click (calloutRow (row));
}

const BypassCase bypassCases[] {
    { "CalloutRowWhileBypassed", true, nothingToArrange, [] (PluginWindow& w) { loadFromRow (w, allAtElevenRow); }, 10.0f },
    { "StepForwardWhileBypassed", true, nothingToArrange, [] (PluginWindow& w) { w.click (layout::nextPreset); }, 4.0f },
    { "StepBackWhileBypassed", true, nothingToArrange, [] (PluginWindow& w) { w.click (layout::previousPreset); }, 4.5f },
    { "PresetSavedBypassedIntoARunningPlugin", false,
      [] { writePreset (presetsFolder().getChildFile ("User/Saved Bypassed.orv"), 7.0, true); },
      [] (PluginWindow& w) { loadFromRow (w, userPresetRow); }, 7.0f },
    // Sorted right after the default, so that ">" meets it; it fails to read and changes nothing.
    { "LoadThatFails", true,
      [] { ASSERT_TRUE (presetsFolder().getChildFile ("Factory/Default Broken.orv").replaceWithText ("<BRUNOLIXParamsV3_RESET>")); },
      [] (PluginWindow& w) { w.click (layout::nextPreset); }, 5.0f },
};

class PresetLoad : public WindowCase<BypassCase> {};

TEST_P (PresetLoad, SendsTheHostNoBypassEdit)
{
    // The window's plug-in, the first instance in this process, installed the factory presets.
    const auto& load = row();
    auto& w = *window;
    load.arrange();

    const auto bypassIndex = w.counter.bypassIndex;
    ASSERT_GE (bypassIndex, 0);
    w.hostSets (bypassIndex, load.liveBypass ? 1.0f : 0.0f);
    w.hostSets (driveIndex, 0.5f);
    pumpMessages (300);
    w.counter.bypassEdits = 0;

    load.act (w);

    auto* drive = dynamic_cast<juce::HostedAudioProcessorParameter*> (w.instance->getParameters()[driveIndex]);
    ASSERT_NE (drive, nullptr);
    const auto driveText = drive->getText (drive->getValueForText (juce::String (load.driveAfter, 1)), 16);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return drive->getCurrentValueAsText() == driveText; }, windowWaitMs))
        << "the drive reads " << drive->getCurrentValueAsText() << ", not " << driveText;
    pumpMessages (300);

    EXPECT_EQ (w.counter.bypassEdits.load(), 0);
    EXPECT_EQ (w.hostValue (bypassIndex) > 0.5f, load.liveBypass);
}

INSTANTIATE_TEST_SUITE_P (Window, PresetLoad, everyRowInEveryFormat (bypassCases), RowInFormatName());
} // namespace
