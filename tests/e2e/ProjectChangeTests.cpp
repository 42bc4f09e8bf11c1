// What the host hears when a user edits the plug-in in its own window: an edit that changes only what
// the host stores (the slots, their names and marks, the live slot, the shortcut option) must mark the
// project as modified, or the host may close the project without asking and the edit is lost.

#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include "common/CaseNames.h"
#include "e2e/PluginFormats.h"
#include "e2e/XInput.h"
#include "../../editor/EditorLayout.h"

#include <atomic>
#include <memory>

namespace
{
using namespace brunolix::test;
namespace layout = EditorLayout;

constexpr int waitMs = 3000;
constexpr int driveIndex = 3; // in the host's parameter list

/** JUCE's hosting reports the plug-in's "please save me" (VST3's IComponentHandler2::setDirty, and
    the LV2 host the state:StateChanged that run() sends) as a non-parameter state change, and each
    edit the plug-in sends of a parameter (VST3's performEdit, LV2's write to a control port) as a
    parameter change; the host's bypass is counted apart. It models a host that keeps VST3's thread
    rule, with its window and its state calls on one thread, and locks nothing. */
struct ProjectChangeCounter : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
    {
        if (index == bypassIndex)
            ++bypassEdits;
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.nonParameterStateChanged)
            ++changes;
    }

    std::atomic<int> changes { 0 };
    std::atomic<int> bypassEdits { 0 };
    int bypassIndex = -1;
};

/** A look-and-feel whose call-outs have no border, as the window's menus have. */
struct BorderlessCallouts : juce::LookAndFeel_V4
{
    int getCallOutBoxBorderSize (const juce::CallOutBox&) override { return 0; }
};

/** The built plug-in in a host window at the screen's top left, driven with the X server's mouse and
    keyboard, since its window belongs to the plug-in's own copy of JUCE. */
struct PluginWindow
{
    explicit PluginWindow (Format format)
    {
        instance = loadPlugin (format);

        if (instance == nullptr)
            return;

        if (auto* bypass = instance->getBypassParameter())
            counter.bypassIndex = bypass->getParameterIndex();

        instance->addListener (&counter);
        editor.reset (instance->createEditorIfNeeded());

        if (editor == nullptr)
            return;

        showInHostWindow (window, *editor, *instance, 512, waitMs);
    }

    ~PluginWindow()
    {
        if (instance != nullptr)
            instance->removeListener (&counter);

        if (editor != nullptr)
        {
            window.removeChildComponent (editor.get());
            editor.reset();
        }
    }

    bool isOpen() const { return instance != nullptr && editor != nullptr && editor->isShowing(); }

    /** A click at a point of the plug-in's window, given in its own coordinates. */
    void click (juce::Point<int> at, bool rightButton = false)
    {
        const auto onScreen = editor->localPointToGlobal (at);
        xinput::click (onScreen.x, onScreen.y, rightButton);
        pumpMessages (200);
    }

    void click (layout::Box box) { click (box.toRectangle().getCentre()); }

    /** Gives the window the keyboard focus as a user does: a click on its bare background. */
    void focus() { click (juce::Point<int> { 140, 480 }); }

    void type (char key)
    {
        xinput::type (key);
        pumpMessages (200);
    }

    void dragUp (layout::Box knob)
    {
        const auto from = editor->localPointToGlobal (knob.toRectangle().getCentre());
        xinput::drag (from.x, from.y, from.x, from.y - 60);
        pumpMessages (200);
    }

    /** Right-clicks a slot button and clicks one row of the menu that opens (0 is the top row). */
    void chooseFromSlotMenu (int slot, int row)
    {
        constexpr int rowHeight = 32;
        const auto button = (slot == 0 ? layout::slotA : layout::slotB).toRectangle();
        click (button.getCentre(), true);
        pumpMessages (300); // the menu fades in
        click (stateMenuArea (button).getTopLeft() + juce::Point<int> (stateMenuArea (button).getWidth() / 2,
                                                                         rowHeight * row + rowHeight / 2));
    }

    void hostSets (int index, float value)
    {
        instance->getParameters()[index]->setValueNotifyingHost (value);
        settle (*instance);
    }

    float hostValue (int index) const { return instance->getParameters()[index]->getValue(); }

    /** The plug-in's own saved state. */
    std::unique_ptr<juce::XmlElement> ownState() { return ownStateXml (*instance); }

    /** The drive knob as a slot of the saved state holds it. */
    float slotDrive (const char* slotElement)
    {
        juce::MemoryBlock blob;

        if (const auto state = ownState())
            if (const auto* slot = state->getChildByName (slotElement))
                blob.fromBase64Encoding (slot->getAllSubText());

        if (const auto tree = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize()))
            for (const auto* param : tree->getChildIterator())
                if (param->getStringAttribute ("id") == "ts9DriveKnob")
                    return (float) param->getDoubleAttribute ("value");

        return -1.0f;
    }

    juce::String ownAttribute (const char* name)
    {
        const auto state = ownState();
        return state != nullptr ? state->getStringAttribute (name) : juce::String();
    }

    /** Where the window's slot menu lies: JUCE's call-out placed as the window places it, 160 by 128
        pixels pointing at the slot button from 12 pixels above, inside the window. */
    static juce::Rectangle<int> stateMenuArea (juce::Rectangle<int> slotButton)
    {
        juce::Component area, menu;
        area.setSize (512, 528);
        menu.setSize (160, 128);
        BorderlessCallouts borderless;
        juce::CallOutBox box (menu, slotButton.translated (0, -12), &area);
        box.setLookAndFeel (&borderless);
        box.setArrowSize (0.0f);
        const auto placed = area.getLocalArea (&menu, menu.getLocalBounds());
        box.setLookAndFeel (nullptr);
        return placed;
    }

    std::unique_ptr<juce::AudioPluginInstance> instance;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    juce::Component window;
    ProjectChangeCounter counter;
};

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

class ProjectChange : public ::testing::TestWithParam<RowIn<EditCase>> {};

// An LV2 plug-in tells its host in the next run(), so blocks run before each count.
TEST_P (ProjectChange, EachEditInTheWindowMarksTheProjectModifiedOnce)
{
    const auto& edit = std::get<0> (GetParam());
    const auto format = std::get<1> (GetParam());

    if (! isBuilt (format))
        GTEST_SKIP() << formatName (format) << " bundle not built";

    ASSERT_TRUE (xinput::available()) << "the X server takes no synthetic input";

    PluginWindow w (format);
    ASSERT_TRUE (w.isOpen());

    edit.arrange (w);
    settle (*w.instance);
    pumpMessages (300); // whatever the arrangement told the host arrives before the count starts
    w.counter.changes = 0;

    edit.act (w);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return edit.tookEffect (w); }, waitMs)) << "the edit never happened";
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

class PresetLoad : public ::testing::TestWithParam<RowIn<BypassCase>> {};

TEST_P (PresetLoad, SendsTheHostNoBypassEdit)
{
    const auto& load = std::get<0> (GetParam());
    const auto format = std::get<1> (GetParam());

    if (! isBuilt (format))
        GTEST_SKIP() << formatName (format) << " bundle not built";

    ASSERT_TRUE (xinput::available()) << "the X server takes no synthetic input";

    // The plug-in's first instance in this process installs the factory presets.
    PluginWindow w (format);
    ASSERT_TRUE (w.isOpen());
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
    EXPECT_TRUE (pumpMessagesUntil ([&] { return drive->getCurrentValueAsText() == driveText; }, waitMs))
        << "the drive reads " << drive->getCurrentValueAsText() << ", not " << driveText;
    pumpMessages (300);

    EXPECT_EQ (w.counter.bypassEdits.load(), 0);
    EXPECT_EQ (w.hostValue (bypassIndex) > 0.5f, load.liveBypass);
}

INSTANTIATE_TEST_SUITE_P (Window, PresetLoad, everyRowInEveryFormat (bypassCases), RowInFormatName());
} // namespace
