/*
 * Tests the state menu that a right click on a slot button opens in a call-out: copying one slot
 * into the other, copying and pasting a slot through the process-wide StateClipboard, resetting a
 * slot to default, and how the menu closes. StateMenuWindow wraps a WindowDriver and drives the
 * menu as a user would. openMenu right-clicks a slot button and waits for the box, and clickRow
 * clicks a row by its text and waits until both the box and the editor's stateMenu pointer are
 * gone. The parameterised suites run one menu row per case, feed unreadable blobs to the
 * clipboard, and close the window while the menu is open or a row has just acted. Because the
 * clipboard is shared by every processor in the process, several cases fill it themselves before
 * relying on what it holds.
 */
#include "tests/editor/WindowDriver.h"

#include "components/ConfirmContent.h"
#include "editor/StateClipboard.h"
#include "engine/PresetManager.h"
#include "tests/editor/ClipboardTestData.h"

#include <functional>
#include <vector>

using namespace brunolix::test;

namespace
{
// Upper bound in milliseconds for each wait on the menu or the window.
constexpr int waitMs = 3000;
// Colours that flashesOver expects. The rowCases table pairs the first with copies between slots
// and the second with the clipboard rows and reset.
constexpr juce::uint32 slotFlashArgb = 0xFFB84444;
constexpr juce::uint32 clickFlashArgb = 0xFFFFFFFF;

/** A shown window with the state menu driven as a user drives it: right clicks on the slot buttons,
    left clicks on the rows. */
struct StateMenuWindow
{
    // Passing false leaves the processor unprepared, so slot B has nothing to export.
    explicit StateMenuWindow (bool prepare = true) : d (prepare) {}

    Editor& editor() { return d.editor(); }
    RuvellesBrunolixAudioProcessor& processor() { return d.rig.processor; }
    // Slot 0 is A, and any other value is B.
    BarButton& slotButton (int slot) { return slot == 0 ? editor().slotAButton : editor().slotBButton; }

    void rightClick (juce::Component& target)
    {
        // Maps the target's bounds into the editor's space, so a component nested below the editor
        // is hit at its centre.
        const auto at = editor().getLocalArea (&target, target.getLocalBounds()).getCentre();
        const juce::ModifierKeys right (juce::ModifierKeys::rightButtonModifier);
        d.mouse (at);
        d.mouse (at, right);
        d.mouse (at);
        // Clears the static modifier state so the right button does not look held down to later
        // clicks.
        juce::ModifierKeys::currentModifiers = {};
        pumpMessages (40);
    }

    juce::CallOutBox* openMenu (int slot)
    {
        rightClick (slotButton (slot));
        // The wait's result is not checked here. Callers check the returned pointer, which is null
        // when no box appeared.
        pumpMessagesUntil ([this] { return menuBox() != nullptr && menuBox()->isShowing(); }, waitMs);
        return menuBox();
    }

    // The cast gives null both when stateMenu holds nothing and when it holds something other than
    // a call-out.
    juce::CallOutBox* menuBox() { return dynamic_cast<juce::CallOutBox*> (editor().stateMenu.getComponent()); }

    /** The menu's rows, top to bottom. */
    std::vector<BarButton*> rows()
    {
        std::vector<BarButton*> found;

        // Rows are the BarButtons two levels below the box: the box's children are content
        // components, and their children are the rows, in child order.
        if (auto* box = menuBox())
            for (auto* content : box->getChildren())
                for (auto* child : content->getChildren())
                    if (auto* row = dynamic_cast<BarButton*> (child))
                        found.push_back (row);

        return found;
    }

    BarButton* row (const juce::String& text)
    {
        // Returns the first row whose text matches, or null. The rows are gathered afresh on each
        // call, so a closed menu gives null.
        for (auto* r : rows())
            if (r->getButtonText() == text)
                return r;

        return nullptr;
    }

    /** Clicks a row and waits for the call-out to go; false when it stays. */
    bool clickRow (const juce::String& text)
    {
        auto* r = row (text);

        if (r == nullptr)
            return false;

        // The SafePointer turns null when the box is deleted, which is how the wait below sees it
        // go.
        juce::Component::SafePointer<juce::Component> box (menuBox());
        d.click (*r);
        // Both must be gone, the box deleted and the editor's own pointer to it cleared. Otherwise
        // the result is false.
        return pumpMessagesUntil ([&] { return box == nullptr && editor().stateMenu == nullptr; }, waitMs);
    }

    /** Call-outs of the window that are still on screen. */
    int shownCallouts()
    {
        int n = 0;
        for (auto* child : editor().getChildren())
            n += (dynamic_cast<juce::CallOutBox*> (child) != nullptr && child->isVisible()) ? 1 : 0;
        return n;
    }

    bool flashesOver (int slot, juce::uint32 argb)
    {
        auto& flash = editor().buttonFlash;
        // Counts as a flash only when the flash is visible, sits exactly on the slot's button and
        // has the expected colour.
        return flash.isVisible() && flash.getBounds() == slotButton (slot).getBounds() && flash.colour == juce::Colour (argb);
    }

    float drive() { return getPlain (processor(), ParamIDs::drive); }

    /** Reads a slot's drive by making the slot live. */
    float driveOfSlot (int slot)
    {
        // Leaves the given slot live, so any check of the formerly live slot must come before this
        // call.
        editor().switchToSlot (slot);
        return drive();
    }

    /** Drive 2 in A and 8 in B, with the given slot live. */
    void giveSlotsDrives (int liveSlot)
    {
        // Each drive is set while its own slot is live, and the last switch picks the live slot
        // for the case. For example, giveSlotsDrives (0) ends with drive() reading 2 and
        // driveOfSlot (1) reading 8.
        editor().switchToSlot (0);
        setPlain (processor(), ParamIDs::drive, 2.0f);
        editor().switchToSlot (1);
        setPlain (processor(), ParamIDs::drive, 8.0f);
        editor().switchToSlot (liveSlot);
        pumpMessages (60);
    }

    WindowDriver d;
};

/** Fills the clipboard with a slot holding drive 5.5, copied from a processor of its own. */
void fillClipboardWithDrive55()
{
    RuvellesBrunolixAudioProcessor source;
    source.prepareToPlay (48000.0, 512);
    setPlain (source, ParamIDs::drive, 5.5f);
    // An ASSERT inside a void helper only returns from the helper, so the calling test goes on
    // even if this copy fails.
    ASSERT_TRUE (StateClipboard::getInstance().copySlot (source, 0, "User/Clip", false, false, {}));
}

//==============================================================================
TEST (EditorStateMenu, CopiedInOneInstancePastedInAnotherSoundsTheSame)
{
    StateMenuWindow source, target;

    // Side by side, as two plug-in windows on one screen: a click lands only on the window on top.
    target.d.rig.window->setTopLeftPosition (640, 0);
    // Waits until the move has reached the screen, so that clicks meant for one window do not land
    // on the other.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return target.editor().getScreenPosition().x == 640; }, waitMs));
    const auto ids = source.editor().presetManager->getAllPresetIds();
    juce::String presetId;
    // Keeps the last id that is not the default, so the slot carries an id that a fresh instance
    // would not have.
    for (const auto& id : ids)
        if (id != PresetManager::defaultPresetId)
            presetId = id;
    ASSERT_TRUE (presetId.isNotEmpty());

    // A preset, then a knob turned: the slot carries a preset id other than the default and a dirty mark.
    source.editor().loadPreset (presetId);
    // Two host changes after loading the preset make slot A dirty against that preset.
    source.d.rig.hostSets (ParamIDs::tone, 0.17f);
    source.d.rig.hostSets (ParamIDs::hpfHz, 0.31f);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return source.processor().slotDirty[0].load(); }, waitMs));
    pumpMessages (60);

    ASSERT_NE (source.openMenu (0), nullptr);
    // Four rows, the first naming a copy from the clicked slot to the other one.
    ASSERT_EQ (source.rows().size(), 4u);
    EXPECT_EQ (source.rows()[0]->getButtonText(), "Copy A to B");
    ASSERT_TRUE (source.clickRow ("Copy state"));
    // After a copy to the clipboard, the source flashes its own slot A in the click colour.
    EXPECT_TRUE (source.flashesOver (0, clickFlashArgb));

    // The other instance pastes into its B, which is not live, then listens to it.
    ASSERT_NE (target.openMenu (1), nullptr);
    ASSERT_NE (target.row ("Paste state"), nullptr);
    EXPECT_TRUE (target.row ("Paste state")->isEnabled());
    ASSERT_TRUE (target.clickRow ("Paste state"));
    EXPECT_TRUE (target.flashesOver (1, clickFlashArgb));
    // The paste updates B's mirror and dirty flag even though B is not live.
    EXPECT_EQ (target.editor().slotCache[1].presetId, presetId);
    EXPECT_TRUE (target.processor().slotDirty[1].load());

    target.d.click (target.editor().slotBButton);
    ASSERT_FALSE (target.processor().isStateA.load());

    // Every slot parameter, not only drive, must match the source once B is live.
    for (const auto* id : SlotParameterIds)
        EXPECT_NEAR (target.d.rig.parameter (id).getValue(), source.d.rig.parameter (id).getValue(), 1e-6f) << id;

    EXPECT_EQ (presetOf (target.processor(), 1), presetId);
    // The baseline travels with the paste, so the target judges dirtiness against the source's
    // saved values.
    EXPECT_EQ (baselineOf (target.processor(), 1), baselineOf (source.processor(), 0));
    EXPECT_TRUE (target.processor().slotDirty[1].load()) << "the dirty mark did not travel";
    EXPECT_EQ (target.d.display(), source.d.display());
    EXPECT_TRUE (target.d.display().contains ("*"));
}

// The window's mirror keeps the baselines it read when it opened; a project the host restores
// behind it brings others, which are what the copy must carry.
TEST (EditorStateMenu, CopyStateAfterTheHostRestoredAProjectCarriesTheRestoredBaseline)
{
    RuvellesBrunolixAudioProcessor saved;
    saved.prepareToPlay (48000.0, 512);
    setPlain (saved, ParamIDs::drive, 8.0f);
    saved.captureSlotBaseline (0);
    saved.setSlotPresetName (0, "User/Restored");
    setPlain (saved, ParamIDs::tone, 2.0f); // dirty against that baseline
    juce::MemoryBlock project;
    saved.getStateInformation (project);

    StateMenuWindow w;
    // Copied before the restore, to show afterwards that the mirror and the processor's baseline
    // differ.
    const auto mirrorBefore = w.editor().slotCache[0].values;
    w.processor().setStateInformation (project.getData(), (int) project.getSize());
    pumpMessages (60);
    // Guards the premise: if the restore left the baseline equal to the old mirror, the test could
    // not tell which one the copy used.
    ASSERT_NE (baselineOf (w.processor(), 0), std::vector<float> (mirrorBefore.begin(), mirrorBefore.end()));

    ASSERT_NE (w.openMenu (0), nullptr);
    ASSERT_TRUE (w.clickRow ("Copy state"));

    // The clipboard must hold the processor's restored baseline and name, with both the
    // has-baseline and dirty flags set.
    const auto held = StateClipboard::getInstance().read();
    EXPECT_EQ (held.baseline, baselineOf (w.processor(), 0));
    EXPECT_EQ (held.presetId, "User/Restored");
    EXPECT_TRUE (held.hasBaseline);
    EXPECT_TRUE (held.dirty);

    // Pasted elsewhere, the slot shows the same unsaved change it had, no more and no less.
    StateMenuWindow other;
    ASSERT_NE (other.openMenu (1), nullptr);
    ASSERT_TRUE (other.clickRow ("Paste state"));
    other.d.click (other.editor().slotBButton);
    ASSERT_FALSE (other.processor().isStateA.load());
    setPlain (other.processor(), ParamIDs::tone, 5.0f); // back to the baseline's tone
    // The dirty mark clears only when the slot's values match the baseline that came with the
    // paste, so a wrong baseline keeps it set.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return ! other.processor().slotDirty[1].load(); }, waitMs))
        << "the pasted baseline is not the one the slot was saved with";
}

//==============================================================================
struct RowCase : NamedCase
{
    // slot is the button that is right-clicked, and liveSlot is the slot that is live before the
    // click. flashArgb is used only when flashedSlot is not -1. prepare false runs on an
    // unprepared processor and skips giveSlotsDrives.
    int slot;
    int liveSlot;
    const char* row;
    int flashedSlot; // -1: no flash
    juce::uint32 flashArgb;
    std::function<void (StateMenuWindow&)> check;
    bool prepare = true;
};

float defaultDrive (StateMenuWindow& w)
{
    auto& drive = w.d.rig.parameter (ParamIDs::drive);
    // getDefaultValue is normalised, so it goes through convertFrom0to1 to compare with the plain
    // drive.
    return drive.convertFrom0to1 (drive.getDefaultValue());
}

// Prepared cases start with drive 2 in A, 8 in B and 5.5 on the clipboard. For example,
// CopyBToAWhileALive right-clicks B with A live and clicks "Copy B to A", so A flashes in the slot
// colour and the live drive reads 8.
const RowCase rowCases[] {
    { "CopyBToAWhileALive", 1, 0, "Copy B to A", 0, slotFlashArgb,
      [] (StateMenuWindow& w) { EXPECT_FLOAT_EQ (w.drive(), 8.0f) << "the live A takes B at once"; } },
    { "CopyAToBWhileALive", 0, 0, "Copy A to B", 1, slotFlashArgb,
      [] (StateMenuWindow& w)
      {
          EXPECT_FLOAT_EQ (w.drive(), 2.0f);
          EXPECT_FLOAT_EQ (w.driveOfSlot (1), 2.0f);
      } },
    { "CopyStateOfB", 1, 0, "Copy state", 1, clickFlashArgb,
      [] (StateMenuWindow& w)
      {
          juce::MemoryBlock blob;
          ASSERT_TRUE (w.processor().getSlotBlob (1, blob));
          EXPECT_EQ (StateClipboard::getInstance().read().stateData, blob);
      } },
    { "PasteIntoTheLiveA", 0, 0, "Paste state", 0, clickFlashArgb,
      [] (StateMenuWindow& w)
      {
          EXPECT_FLOAT_EQ (w.drive(), 5.5f);
          EXPECT_EQ (w.editor().slotCache[0].presetId, "User/Clip");
          EXPECT_TRUE (w.d.display().contains ("Clip"));
      } },
    { "PasteIntoB", 1, 0, "Paste state", 1, clickFlashArgb,
      [] (StateMenuWindow& w)
      {
          EXPECT_FLOAT_EQ (w.drive(), 2.0f) << "the live A stays";
          EXPECT_FLOAT_EQ (w.driveOfSlot (1), 5.5f);
      } },
    { "ResetTheLiveB", 1, 1, "Reset to default", 1, clickFlashArgb,
      [] (StateMenuWindow& w) { EXPECT_FLOAT_EQ (w.drive(), defaultDrive (w)); } },
    { "ResetA", 0, 1, "Reset to default", 0, clickFlashArgb,
      [] (StateMenuWindow& w)
      {
          EXPECT_FLOAT_EQ (w.drive(), 8.0f);
          EXPECT_FLOAT_EQ (w.driveOfSlot (0), defaultDrive (w));
      } },
    // An instance that never played has nothing in B to export: nothing is copied and nothing flashes.
    { "CopyStateOfAnEmptySlotFails", 1, 0, "Copy state", -1, 0,
      [] (StateMenuWindow&) { EXPECT_EQ (StateClipboard::getInstance().read().presetId, "User/Clip"); }, false },
};

using StateMenuRow = ::testing::TestWithParam<RowCase>;

TEST_P (StateMenuRow, ActsOnTheRightClickedSlotThenCloses)
{
    const auto& c = GetParam();
    StateMenuWindow w (c.prepare);

    if (c.prepare)
        w.giveSlotsDrives (c.liveSlot);

    // Filled in every case, the unprepared one included, whose check expects the clipboard still
    // to hold "User/Clip" after its failed copy.
    fillClipboardWithDrive55();
    ASSERT_NE (w.openMenu (c.slot), nullptr);
    // The first row always names a copy from the right-clicked slot to the other one.
    EXPECT_EQ (w.rows()[0]->getButtonText(), c.slot == 0 ? "Copy A to B" : "Copy B to A");

    // The flash holds its first pulse until the test moves the clock: on a loaded machine the menu
    // can take longer to go than the flash lasts.
    w.d.rig.driveTimeByHand();
    ASSERT_TRUE (w.clickRow (c.row)) << "the menu stayed open";
    // No call-out of any kind may be left showing.
    EXPECT_EQ (w.shownCallouts(), 0);

    if (c.flashedSlot >= 0)
        EXPECT_TRUE (w.flashesOver (c.flashedSlot, c.flashArgb));
    else
        EXPECT_FALSE (w.editor().buttonFlash.isVisible());

    c.check (w);
}

INSTANTIATE_TEST_SUITE_P (Editor, StateMenuRow, ::testing::ValuesIn (rowCases),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

//==============================================================================
struct GarbageCase : NamedCase
{
    // Builds the bytes stored as the clipboard's state data for the case.
    std::function<juce::MemoryBlock()> make;
};

using StateMenuGarbage = ::testing::TestWithParam<GarbageCase>;

TEST_P (StateMenuGarbage, LeavesPasteDisabledAndAForcedPasteChangesNothing)
{
    StateMenuWindow w;
    w.giveSlotsDrives (0);
    // The entry pairs the bad blob with a name, both flags true and a full baseline, so only the
    // blob itself can make the paste refuse.
    StateClipboard::getInstance().store ({ GetParam().make(), "User/Garbage", true, true,
                                           std::vector<float> (numSlotParameters, 0.9f) });
    // Processor state, display text and both mirrored preset ids are recorded first, to be
    // compared after both slots are tried.
    const ProcessorPicture before (w.processor());
    const auto display = w.d.display();
    const auto idA = w.editor().slotCache[0].presetId;
    const auto idB = w.editor().slotCache[1].presetId;

    for (const auto slot : { 0, 1 })
    {
        ASSERT_NE (w.openMenu (slot), nullptr);
        ASSERT_NE (w.row ("Paste state"), nullptr);
        EXPECT_FALSE (w.row ("Paste state")->isEnabled());

        // A click on the disabled row does nothing, and leaves the menu open.
        w.d.click (*w.row ("Paste state"));
        EXPECT_NE (w.menuBox(), nullptr);
        // The menu that stayed open is closed by hand, so the next openMenu starts with none.
        w.editor().closeStateMenu();
        pumpMessages (60);

        // Calling the paste directly gets past the disabled row, and it must still refuse by
        // returning false.
        EXPECT_FALSE (w.editor().pasteStateIntoSlot (slot));
    }

    EXPECT_TRUE (ProcessorPicture (w.processor()) == before);
    EXPECT_EQ (w.d.display(), display);
    EXPECT_EQ (w.editor().slotCache[0].presetId, idA);
    EXPECT_EQ (w.editor().slotCache[1].presetId, idB);
    EXPECT_FALSE (w.editor().buttonFlash.isVisible());
}

INSTANTIATE_TEST_SUITE_P (Clipboard, StateMenuGarbage, ::testing::Values (
    GarbageCase { "Empty", [] { return juce::MemoryBlock(); } },
    GarbageCase { "RandomBytes", [] { return randomBytes (7, 2048); } },
    GarbageCase { "TruncatedUtf8AtTheEnd", [] { return framedText ("<BRUNOLIXParamsV3_RESET a=\"\xf0"); } },
    GarbageCase { "LengthLargerThanTheData", [] { return framedText ("<BRUNOLIXParamsV3_RESET a=\"\xe2\x82", 1000); } },
    GarbageCase { "NotXml", [] { return framedText ("BRUNOLIXParamsV3_RESET"); } },
    GarbageCase { "AnotherTreeType", [] { return validBlobOf ("BRUNOLIXStateV3_RESET"); } },
    GarbageCase { "OneByteOverTheLimit", []
    {
        // Built with 1048576 and then grown to 1048577 bytes, one byte past the size the case name
        // calls the limit.
        auto block = validBlobOf ("BRUNOLIXParamsV3_RESET", 1048576);
        block.setSize (1048577);
        return block;
    } }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

//==============================================================================
TEST (EditorStateMenu, OnlyOneCallOutIsOpenAtATime)
{
    StateMenuWindow w;
    ASSERT_NE (w.openMenu (0), nullptr);
    // Kept to show that opening B's menu replaced the first box rather than reusing it.
    juce::Component::SafePointer<juce::Component> first (w.menuBox());

    // A right click on B while A's menu is open: the click closes A's menu and opens B's.
    ASSERT_NE (w.openMenu (1), nullptr);
    EXPECT_NE (w.menuBox(), first.getComponent());
    EXPECT_EQ (w.rows()[0]->getButtonText(), "Copy B to A");
    // The old box may still be closing, so the count is waited for rather than read at once.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return w.shownCallouts() == 1; }, waitMs));

    // Opened again from the code while one is showing: the old one goes first.
    juce::Component::SafePointer<juce::Component> second (w.menuBox());
    // Called while B's menu is showing, it must remove that box before showing A's.
    w.editor().showStateMenu (0, w.editor().slotAButton);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return second == nullptr; }, waitMs));
    EXPECT_EQ (w.shownCallouts(), 1);
    EXPECT_EQ (w.rows()[0]->getButtonText(), "Copy A to B");

    // The preset call-out makes way for the state menu too.
    auto& e = w.editor();
    // A plain call-out is launched and set as presetMenu by hand, so the test does not depend on
    // the preset menu's own content.
    auto presetContent = std::make_unique<juce::Component>();
    presetContent->setSize (120, 80);
    auto& presetBox = juce::CallOutBox::launchAsynchronously (std::move (presetContent), e.presetDisplayButton.getBounds(), &e);
    e.presetMenu = &presetBox;
    juce::Component::SafePointer<juce::Component> presetBoxAlive (&presetBox);

    e.showStateMenu (1, e.slotBButton);
    // showStateMenu clears presetMenu at once, and the box itself goes on a later message round.
    EXPECT_EQ (e.presetMenu, nullptr);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return presetBoxAlive == nullptr; }, waitMs));
    EXPECT_EQ (w.shownCallouts(), 1);
    EXPECT_EQ (w.rows()[0]->getButtonText(), "Copy B to A");
}

TEST (EditorStateMenu, AnOpenDialogStaysAboveTheMenuAndKeepsTheKeys)
{
    StateMenuWindow w;
    // The dialog is opened first, and its host is then read from topDialogHost.
    OrvDialog::showConfirmDialog (&w.editor(), "Delete Preset", "Delete it?", "DELETE", "CANCEL", [] (int) {});
    auto* host = w.editor().topDialogHost.getComponent();
    ASSERT_NE (host, nullptr);

    w.editor().showStateMenu (1, w.editor().slotBButton);
    pumpMessages (60);
    ASSERT_NE (w.menuBox(), nullptr);

    auto& e = w.editor();
    // The dialog host must still be the editor's last child, above the menu, and must keep the
    // keyboard focus.
    EXPECT_EQ (e.getChildComponent (e.getNumChildComponents() - 1), host);
    EXPECT_TRUE (host->hasKeyboardFocus (false));
    // Closed so that the window's teardown starts with no menu open.
    w.editor().closeStateMenu();
}

//==============================================================================
struct MenuClosingCase : NamedCase
{
    // rowClickedFirst clicks "Reset to default" before the close, and editorFirst deletes the
    // editor before the window.
    bool rowClickedFirst;
    bool editorFirst;
};

using WindowClosingWithTheStateMenu = ::testing::TestWithParam<MenuClosingCase>;

TEST_P (WindowClosingWithTheStateMenu, NeitherCrashesNorActsOnTheGoneWindow)
{
    const auto& c = GetParam();
    StateMenuWindow w;
    fillClipboardWithDrive55();
    ASSERT_NE (w.openMenu (0), nullptr);
    juce::Component::SafePointer<juce::Component> box (w.menuBox());

    // Each row's click, held past the window's end, as a late event would find it.
    std::vector<std::function<void()>> lateClicks;
    // Copies of the rows' onClick functions outlive the rows, so calling them later plays events
    // that arrive after the window has gone.
    for (auto* row : w.rows())
        lateClicks.push_back (row->onClick);

    if (c.rowClickedFirst)
        w.d.click (*w.row ("Reset to default")); // acts now, closes the box on a later turn

    // Recorded after any row click, so only what happens from the close onward is compared.
    const auto before = snapshot (w.processor());
    const auto clipboardBefore = StateClipboard::getInstance().read().stateData;

    if (c.editorFirst)
        w.d.rig.editor.reset();

    // close() resets the window and then the editor. With editorFirst, the editor is already gone
    // by then.
    w.d.rig.close();
    EXPECT_TRUE (pumpMessagesUntil ([&] { return box == nullptr; }, waitMs)) << "the call-out outlived its window";

    for (auto& click : lateClicks)
        click();

    pumpMessages (60);
    EXPECT_EQ (snapshot (w.processor()), before);
    EXPECT_EQ (StateClipboard::getInstance().read().stateData, clipboardBefore);
}

// The four cases cover every pairing of the two flags.
INSTANTIATE_TEST_SUITE_P (Editor, WindowClosingWithTheStateMenu, ::testing::Values (
    MenuClosingCase { "MenuOpen", false, false },
    MenuClosingCase { "MenuOpenEditorFirst", false, true },
    MenuClosingCase { "RightAfterARowActed", true, false },
    MenuClosingCase { "RightAfterARowActedEditorFirst", true, true }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });
} // namespace
