/*
 * Tests the editor's keyboard shortcuts, preset browsing, advanced-panel switches, info-panel
 * buttons and millisecond-counter arithmetic by driving a real window through WindowDriver. The
 * shortcut test is table-driven. Each ShortcutCase pairs a keystroke and an optional arrange step
 * with the single Effect it should have. Observed snapshots the processor and window before and
 * after the key, and each field may change only when that Effect says so. Panel switches are
 * clicked through every value while host gestures are counted, and the clock tests check that
 * signed differences survive the 32-bit counter wrapping.
 */
#include "tests/editor/WindowDriver.h"

#include "engine/PresetManager.h"

#include <functional>
#include <vector>

using namespace brunolix::test;

namespace
{
/** What a shortcut can change, read off the processor and the window. */
struct Observed
{
    // Each field is read so that one Effect changes exactly one of them. flashOverB is true only
    // when the flash overlay is visible and sits exactly on slot B's button, which is what a slot
    // copy is expected to show.
    bool bypassOn, liveA, advancedOpen, flashOverB;
    juce::String presetId;

    // Everything is read at construction, so a before and after pair brackets one keystroke. The
    // preset id comes from the cache entry of the slot that currentSlot names.
    explicit Observed (WindowDriver& d)
    {
        auto& e = d.editor();
        // The bypass parameter is normalised, so a value above 0.5 counts as on.
        bypassOn = d.rig.parameter (ParamIDs::bypassOn).getValue() > 0.5f;
        liveA = d.rig.processor.isStateA.load();
        advancedOpen = e.advancedPanel.isVisible();
        flashOverB = e.buttonFlash.isVisible() && e.buttonFlash.getBounds() == e.slotBButton.getBounds();
        presetId = e.slotCache[(size_t) e.currentSlot].presetId;
    }
};

// One expected outcome per case. The value none means the key must leave every observed field
// alone and be reported as unused.
enum class Effect
{
    none,
    bypassToggled,
    slotSwitched,
    advancedOpened,
    slotCopied,
    nextPreset,
    previousPreset
};

struct ShortcutCase
{
    const char* name;
    KeyStroke key;
    Effect effect;
    // Optional setup run on the editor before the first snapshot, used to turn shortcuts off or to
    // fake an open dialog. It is empty by default.
    std::function<void (Editor&)> arrange = {};
};

// Lets GoogleTest print a case by its name in failure messages.
std::ostream& operator<< (std::ostream& out, const ShortcutCase& c)
{
    return out << c.name;
}

// Single modifiers and one combination, used to show that only the plain or shift-only form of
// each key acts.
const juce::ModifierKeys shift (juce::ModifierKeys::shiftModifier);
const juce::ModifierKeys ctrl (juce::ModifierKeys::ctrlModifier);
const juce::ModifierKeys alt (juce::ModifierKeys::altModifier);
const juce::ModifierKeys ctrlShift (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier);

// Letter keys act unmodified or with shift alone, while ctrl or alt makes them pass through. The
// arrows act only with shift alone. The last four cases show that the shortcuts-off option and an
// open dialog each silence keys that would otherwise act.
const ShortcutCase shortcuts[] {
    { "B", charStroke ('b'), Effect::bypassToggled },
    { "ShiftB", charStroke ('B', shift), Effect::bypassToggled },
    { "CtrlB", charStroke ('b', ctrl), Effect::none },
    { "AltB", charStroke ('b', alt), Effect::none },
    { "A", charStroke ('a'), Effect::slotSwitched },
    { "ShiftA", charStroke ('A', shift), Effect::slotSwitched },
    { "CtrlA", charStroke ('a', ctrl), Effect::none },
    { "I", charStroke ('i'), Effect::advancedOpened },
    { "AltI", charStroke ('i', alt), Effect::none },
    { "C", charStroke ('c'), Effect::slotCopied },
    { "CtrlC", charStroke ('c', ctrl), Effect::none },
    { "ShiftRight", KeyStroke { juce::KeyPress::rightKey, shift }, Effect::nextPreset },
    { "ShiftLeft", KeyStroke { juce::KeyPress::leftKey, shift }, Effect::previousPreset },
    { "RightAlone", KeyStroke { juce::KeyPress::rightKey }, Effect::none },
    { "CtrlShiftRight", KeyStroke { juce::KeyPress::rightKey, ctrlShift }, Effect::none },
    { "UnmappedKey", charStroke ('x'), Effect::none },
    { "BWithShortcutsOff", charStroke ('b'), Effect::none, [] (Editor& e) { e.audioProcessor.uiShortcutsEnabled = false; } },
    { "AWithShortcutsOff", charStroke ('a'), Effect::none, [] (Editor& e) { e.audioProcessor.uiShortcutsEnabled = false; } },
    { "BWhileADialogIsOpen", charStroke ('b'), Effect::none, [] (Editor& e) { e.dialogCount = 1; } },
    { "ShiftRightWhileADialogIsOpen", KeyStroke { juce::KeyPress::rightKey, shift }, Effect::none,
      [] (Editor& e) { e.dialogCount = 1; } },
};

/** The preset id `steps` places away from `id` in the window's browsing order, wrapping round. */
juce::String presetStepFrom (const Editor& e, const juce::String& id, int steps)
{
    // Takes the last index whose id matches, or 0 when none does. It adds n before the modulo so a
    // step of -1 from index 0 lands on n-1: with n = 5, (0 - 1 + 5) % 5 = 4. The list must hold at
    // least one preset, since n is the modulus.
    const auto& list = e.presetList;
    const auto n = (int) list.size();
    int index = 0;

    for (int i = 0; i < n; ++i)
        if (list[(size_t) i].id == id)
            index = i;

    return list[(size_t) ((index + steps + n) % n)].id;
}

class Shortcut : public ::testing::TestWithParam<ShortcutCase>
{
};

// Arranges, snapshots, presses the key through the focused editor and snapshots again, so the two
// Observed values differ only by what that one key did.
TEST_P (Shortcut, DoesItsCommandOnlyWhenItIsOurs)
{
    const auto& c = GetParam();
    WindowDriver d;
    ASSERT_TRUE (d.focusEditor());

    if (c.arrange)
        c.arrange (d.editor());

    const Observed before (d);
    const auto used = d.key (c.key);
    const Observed after (d);
    // Clears any dialog faked by arrange, so the count does not outlive this case.
    d.editor().dialogCount = 0;

    // d.key reports whether the editor consumed the key, which must be true exactly when an effect
    // is expected.
    EXPECT_EQ (used, c.effect != Effect::none) << "a key we do not use passes on to the host";
    // Comparing a bool with != means "flipped if this is the effect, unchanged otherwise". For
    // example, before true with bypassToggled gives true != true, so after must be false.
    EXPECT_EQ (after.bypassOn, before.bypassOn != (c.effect == Effect::bypassToggled));
    EXPECT_EQ (after.liveA, before.liveA != (c.effect == Effect::slotSwitched));
    // The panel and the flash are checked against absolute values, so each case relies on both
    // starting hidden.
    EXPECT_EQ (after.advancedOpen, c.effect == Effect::advancedOpened);
    EXPECT_EQ (after.flashOverB, c.effect == Effect::slotCopied);

    // Preset keys are checked against the window's own list order with wrapping, rather than
    // against a fixed id.
    if (c.effect == Effect::nextPreset || c.effect == Effect::previousPreset)
        EXPECT_EQ (after.presetId, presetStepFrom (d.editor(), before.presetId, c.effect == Effect::nextPreset ? 1 : -1));
    else
        EXPECT_EQ (after.presetId, before.presetId);
}

// Names each instance by its case name, so a failure reads as Editor/Shortcut.CtrlB and the like.
INSTANTIATE_TEST_SUITE_P (Editor, Shortcut, ::testing::ValuesIn (shortcuts),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

// A focused text field must receive letters as typing. The info key listener, asked directly, must
// decline 'b', and the real key path must then type "bp" into the field without touching bypass.
TEST (EditorShortcuts, ATextFieldWithTheFocusOnlyTypes)
{
    WindowDriver d;
    juce::TextEditor field;
    field.setBounds (10, 480, 100, 24);
    d.editor().addAndMakeVisible (field);
    field.grabKeyboardFocus();
    // Focus moves through the message loop, so messages are pumped for up to 2000 ms until the
    // field reports focus.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return field.hasKeyboardFocus (false); }, 2000));

    const auto bypassBefore = d.rig.parameter (ParamIDs::bypassOn).getValue();
    EXPECT_FALSE (d.editor().infoKeyListener->keyPressed (charKey ('b'), &d.editor()));

    d.key (charKey ('b'));
    d.key (charKey ('p'));
    EXPECT_EQ (field.getText(), "bp");
    EXPECT_EQ (d.rig.parameter (ParamIDs::bypassOn).getValue(), bypassBefore);
    // Detaches the local field from the editor before the field is destroyed at the end of scope.
    d.editor().removeChildComponent (&field);
}

//==============================================================================
TEST (EditorPresetBrowsing, ArrowsWrapRoundTheListAndAnUnknownPresetCountsAsTheFirst)
{
    WindowDriver d;
    auto& e = d.editor();
    d.rig.driveTimeByHand(); // the arrow's flash lasts until the test moves the clock
    // Rebuilds the list so its front and back are known. At least three entries are needed so that
    // index 1 differs from both ends.
    e.refreshPresetList();
    ASSERT_GE (e.presetList.size(), 3u);
    const auto first = e.presetList.front();
    const auto last = e.presetList.back();

    // Starting from the last preset, next must wrap to the first and previous must wrap back to
    // the last.
    e.loadPreset (last.id);
    ASSERT_EQ (e.slotCache[0].presetId, last.id);
    d.click (e.nextPresetButton);
    EXPECT_EQ (e.slotCache[0].presetId, first.id);
    // The display shows the preset name padded with one space on each side.
    EXPECT_EQ (d.display(), " " + first.displayName + " ");
    EXPECT_TRUE (e.buttonFlash.isVisible());
    EXPECT_EQ (e.buttonFlash.getBounds(), e.nextPresetButton.getBounds()) << "the arrow flashes";

    d.click (e.previousPresetButton);
    EXPECT_EQ (e.slotCache[0].presetId, last.id);

    // An id absent from the list counts as index 0, so next goes to index 1 and previous wraps to
    // the last.
    e.slotCache[0].presetId = "User/Not In The List";
    d.click (e.nextPresetButton);
    EXPECT_EQ (e.slotCache[0].presetId, e.presetList[1].id);

    e.slotCache[0].presetId = "User/Not In The List";
    d.click (e.previousPresetButton);
    EXPECT_EQ (e.slotCache[0].presetId, last.id);

    d.rig.ticksFor (400); // the arrow's flash ends
    d.click (e.presetDisplayButton);
    EXPECT_FALSE (e.buttonFlash.isVisible()) << "the preset display opens its call-out without a flash";
}

// With bypass on and tone moved by the host, the display gains a trailing "* " dirty mark. Loading
// the next preset must keep bypass on and clear the mark from both the display and slot 0's dirty
// flag.
TEST (EditorPresetBrowsing, LoadingAPresetKeepsTheBypassAndClearsTheDirtyMark)
{
    WindowDriver d;
    auto& e = d.editor();
    d.rig.hostSets (ParamIDs::bypassOn, 1.0f);
    d.rig.hostSets (ParamIDs::tone, 0.1f);
    // The host-side change reaches the display asynchronously, hence the wait.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return d.display().endsWith ("* "); }, 2000)) << d.display();

    d.click (e.nextPresetButton);

    EXPECT_GT (d.rig.parameter (ParamIDs::bypassOn).getValue(), 0.5f);
    EXPECT_FALSE (d.display().contains ("*")) << d.display();
    EXPECT_FALSE (d.rig.processor.slotDirty[0].load());
}

//==============================================================================
struct PanelSwitchCase
{
    const char* name;
    std::function<BarButton& (Editor&)> button;
    const char* parameterId;
    std::vector<const char*> texts; // in the order clicks step through them, index = parameter value
};

std::ostream& operator<< (std::ostream& out, const PanelSwitchCase& c)
{
    return out << c.name;
}

// Texts are listed in parameter-index order, so texts[i] is the label for the parameter's i-th
// value.
const PanelSwitchCase panelSwitches[] {
    { "ChannelMode", [] (Editor& e) -> BarButton& { return e.channelModeButton; }, ParamIDs::channelMode, { "STEREO", "DUAL MONO" } },
    { "Limiter", [] (Editor& e) -> BarButton& { return e.limiterModeButton; }, ParamIDs::limiterMode, { "OFF", "SAFE", "AGGRO" } },
    { "Polarity", [] (Editor& e) -> BarButton& { return e.polarityButton; }, ParamIDs::wetPolarity, { "PH 0", "PH 180" } },
    { "FilterPlacement", [] (Editor& e) -> BarButton& { return e.filterPlacementButton; }, ParamIDs::filterPlacement,
      { "FILTERS: PRE", "FILTERS: POST" } },
};

class AdvancedPanelSwitch : public ::testing::TestWithParam<PanelSwitchCase>
{
};

TEST_P (AdvancedPanelSwitch, ClicksCycleItsParameterAndItsTextEachAsOneGesture)
{
    const auto& c = GetParam();
    WindowDriver d;
    auto& e = d.editor();
    auto& button = c.button (e);
    auto& parameter = d.rig.parameter (c.parameterId);
    const auto count = (int) c.texts.size();
    // Converts the normalised value back to the parameter's own range and rounds it to a choice
    // index. For example, a three-choice parameter at 0.5 gives 1.
    const auto indexNow = [&] { return juce::roundToInt (parameter.convertFrom0to1 (parameter.getValue())); };

    // Opens the advanced panel. Its toggle must then read "-", and the switch must be showing
    // before it can be clicked.
    d.click (e.advancedToggleButton);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return e.advancedPanel.isVisible() && button.isShowing(); }, 2000));
    EXPECT_EQ (e.advancedToggleButton.getButtonText(), "-");

    // The listener is attached only after the panel opens, so the gesture counts cover just the
    // switch clicks.
    HostParameterLog log;
    d.rig.processor.addListener (&log);
    const auto start = indexNow();
    EXPECT_EQ (button.getButtonText(), c.texts[(size_t) start]);

    // Clicking count times walks through every value and returns to the start. For example, a
    // Limiter starting at 2 goes 0, 1, 2, since expected = (2 + i) % 3.
    for (int i = 1; i <= count; ++i)
    {
        d.click (button);
        const auto expected = (start + i) % count;
        EXPECT_TRUE (pumpMessagesUntil ([&] { return button.getButtonText() == c.texts[(size_t) expected]; }, 2000))
            << "click " << i << " shows " << button.getButtonText();
        EXPECT_EQ (indexNow(), expected);
    }

    // Each click must be wrapped in exactly one begin and end gesture pair.
    EXPECT_EQ (log.gestureBegins, count);
    EXPECT_EQ (log.gestureEnds, count);
    d.rig.processor.removeListener (&log);
}

INSTANTIATE_TEST_SUITE_P (Editor, AdvancedPanelSwitch, ::testing::ValuesIn (panelSwitches),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

//==============================================================================
/** Records what the host is told besides parameter values; a host that keeps VST3's thread rule
    and locks nothing. */
struct HostChangeLog : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    // Counts only changes flagged as non-parameter state and ignores parameter values, so only
    // options held outside the parameters show up here.
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        nonParameterChanges += details.nonParameterStateChanged ? 1 : 0;
    }

    int nonParameterChanges = 0;
};

TEST (EditorInfoPanel, ShortcutsButtonTogglesTheOptionAndTellsTheHostTheStateChanged)
{
    WindowDriver d;
    auto& e = d.editor();
    HostChangeLog log;
    d.rig.processor.addListener (&log);

    // The info panel opens through its hitbox, and the shortcuts button is clicked only once it is
    // showing.
    d.click (e.panelToggleHitbox);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return e.shortcutsButton.isShowing(); }, 2000));

    // Turning shortcuts off must update the processor flag, the button's toggle and its fill, and
    // must send exactly one non-parameter change.
    d.click (e.shortcutsButton);
    EXPECT_FALSE (d.rig.processor.uiShortcutsEnabled);
    EXPECT_FALSE (e.shortcutsButton.getToggleState());
    EXPECT_EQ (e.shortcutsButton.customFill, juce::Colour (0xFF2D2D2D));
    EXPECT_EQ (log.nonParameterChanges, 1);

    // Round-trips the state into a fresh processor to show that the option is part of the saved
    // state.
    juce::MemoryBlock saved;
    d.rig.processor.getStateInformation (saved);
    RuvellesBrunolixAudioProcessor reloaded;
    reloaded.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_FALSE (reloaded.uiShortcutsEnabled) << "the project keeps shortcuts off";

    // A second click turns shortcuts back on, restores the other fill and brings the change count
    // to 2.
    d.click (e.shortcutsButton);
    EXPECT_TRUE (d.rig.processor.uiShortcutsEnabled);
    EXPECT_TRUE (e.shortcutsButton.getToggleState());
    EXPECT_EQ (e.shortcutsButton.customFill, juce::Colour (0xFFD368AC));
    EXPECT_EQ (log.nonParameterChanges, 2);

    d.rig.processor.removeListener (&log);
}

TEST (EditorInfoPanel, ManualAndWebsiteOpenTheMakersPagesInTheBrowser)
{
    WindowDriver d;
    auto& e = d.editor();
    juce::StringArray opened;
    // Replaces openWebPage with a recorder, so the clicks only collect addresses in click order.
    e.openWebPage = [&] (const juce::URL& url) { opened.add (url.toString (true)); };

    d.click (e.panelToggleHitbox);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return e.manualButton.isShowing(); }, 2000));

    d.click (e.manualButton);
    d.click (e.websiteButton);

    // Each button must call the opener exactly once, with the editor's own address constants.
    ASSERT_EQ (opened.size(), 2);
    EXPECT_EQ (opened[0], Editor::manualAddress);
    EXPECT_EQ (opened[1], Editor::websiteAddress);

    // Both addresses must share one site prefix.
    for (const auto& address : opened)
        EXPECT_TRUE (address.startsWith ("https://www.orvanta.com/")) << address;
}
} // namespace

namespace
{
// since and now are raw 32-bit counter readings. expected is the signed difference now minus
// since, in milliseconds.
struct ClockCase
{
    const char* name;
    juce::uint32 since, now;
    juce::int32 expected;
};

std::ostream& operator<< (std::ostream& out, const ClockCase& c)
{
    return out << c.name;
}

class UiClock : public ::testing::TestWithParam<ClockCase>
{
};

TEST_P (UiClock, MeasuresSignedTimeAcrossTheCountersWrap)
{
    EXPECT_EQ (Editor::msBetween (GetParam().since, GetParam().now), GetParam().expected);
}

// In AcrossTheWrap, 0xFFFFFFF0 is 16 short of the wrap and 0x10 is 16 past it, giving 0x20. The
// StampAhead cases put since after now and expect a negative result, including across the wrap.
INSTANTIATE_TEST_SUITE_P (Editor, UiClock,
                          ::testing::Values (ClockCase { "Forward", 1000, 1033, 33 },
                                             ClockCase { "AcrossTheWrap", 0xFFFFFFF0u, 0x10u, 0x20 },
                                             ClockCase { "StampAhead", 1000, 990, -10 },
                                             ClockCase { "StampAheadAcrossTheWrap", 0x10u, 0xFFFFFFF0u, -0x20 }),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

TEST (EditorPresetMenuToggle, AStampJustAheadBlocksTheReopenAndOneBehindDoesNot)
{
    WindowDriver d;
    auto& e = d.editor();
    const auto now = juce::Time::getMillisecondCounter();

    // A stamp 100 ms in the future must block a reopen.
    e.presetMenuReopenBlockedUntil = now + 100;
    EXPECT_TRUE (e.isPresetMenuReopenBlocked());

    // An unsigned comparison would read a stamp just behind "now" as 49 days ahead.
    e.presetMenuReopenBlockedUntil = now - 10;
    EXPECT_FALSE (e.isPresetMenuReopenBlocked());

    // Right after blockPresetMenuReopen, the menu must count as blocked again.
    e.blockPresetMenuReopen();
    EXPECT_TRUE (e.isPresetMenuReopenBlocked());
}

// timerCallback is called by hand. A last-pull stamp 1000 ms ahead must make it wait, leaving the
// transport copy stale. One 1000 ms behind must let it copy the processor's transport flag.
TEST (EditorRefresh, AMeterPullStampAheadOfTheClockWaitsInsteadOfPullingEveryTick)
{
    WindowDriver d;
    auto& e = d.editor();
    // Stops the editor's own timer, so only the explicit calls below run the callback.
    e.stopTimer();
    d.rig.processor.transportActive = true;
    e.transportActiveCopy = false;

    e.lastMeterPullMs = juce::Time::getMillisecondCounter() + 1000;
    e.timerCallback();
    EXPECT_FALSE (e.transportActiveCopy);

    e.lastMeterPullMs = juce::Time::getMillisecondCounter() - 1000;
    e.timerCallback();
    EXPECT_TRUE (e.transportActiveCopy);
}
} // namespace
