/*
 * Tests the preset call-out and loading. For the call-out they check row order, box size and
 * position, hover locks, folded sections, the reopen guard, the P and Escape keys, rereads of the
 * folders, and file names or entries the list must skip or survive. For loading they check that
 * bypass never moves, that broken files change nothing, that root and user presets of one name
 * stay apart, which preset the fallback picks, and that dirty marks stay per slot. Each test uses
 * its own PresetWindow and pumps messages for 260 between a close and the next open, which waits
 * out the reopen guard.
 */
#include "tests/editor/PresetWindow.h"
#include "tests/engine/NonRegularPresetFiles.h"

#include <cstdio>
#include <vector>

using namespace brunolix::test;

namespace
{
// Rows of the factory section as shown, header first; tests append the sections that follow.
const juce::StringArray factoryRows { "FACTORY", "Default", "All At Eleven", "Bass Grind", "Brunolix Push",
                                      "Classic Tubescreamer", "Clicky Kick", "Crunchy Vox", "Drum Rooms Push",
                                      "Overheads Detail", "Snappy Snare" };
} // namespace

//==============================================================================
TEST (EditorPresetMenu, OpensUnderTheDisplayWithEveryRowInOrderAndLocksTheHover)
{
    PresetWindow d;
    auto& e = d.editor();
    // Saving through the manager adds one user preset, so a USER section appears in the menu.
    ASSERT_TRUE (d.manager().saveUserPreset ("My Sound").wasOk());

    auto* content = d.openMenu();
    ASSERT_NE (content, nullptr);

    auto expected = factoryRows;
    // A "-" separator comes before the two action rows, which always close the list.
    expected.addArray (juce::StringArray { "USER", "My Sound", "-", "Save Preset", "Delete Current Preset" });
    EXPECT_EQ (d.rowTexts().joinIntoString ("|"), expected.joinIntoString ("|"));

    // 16 rows: more than fit, so the box stops at its tallest and the list scrolls.
    const auto boxArea = e.getLocalArea (d.box()->getParentComponent(), d.box()->getBounds());
    EXPECT_EQ (boxArea.getWidth(), 406);
    // Rows seem to take 28 each plus 8 (see the folded test's 4 * 28 + 8 = 120), so 16 rows would
    // need 456; the box stops at 400.
    EXPECT_EQ (boxArea.getHeight(), 400);
    EXPECT_EQ (boxArea.getX(), e.previousPresetButton.getX() - 80);
    EXPECT_EQ (boxArea.getY(), e.presetDisplayButton.getBottom() + 6);
    EXPECT_FALSE (content->canDeleteCurrent) << "the slot holds a factory preset";

    // While the call-out is open, all three preset buttons carry menuHoverLock, and closing clears
    // it.
    for (auto* button : { &e.previousPresetButton, &e.presetDisplayButton, &e.nextPresetButton })
        EXPECT_TRUE ((bool) button->getProperties()["menuHoverLock"]) << button->getButtonText();

    d.click (e.presetDisplayButton);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return d.box() == nullptr; }, 2000)) << "a second click closes it";

    for (auto* button : { &e.previousPresetButton, &e.presetDisplayButton, &e.nextPresetButton })
        EXPECT_FALSE ((bool) button->getProperties()["menuHoverLock"]) << button->getButtonText();
}

TEST (EditorPresetMenu, FoldedFoldersShrinkTheBoxAndStayFoldedOnReopen)
{
    PresetWindow d;
    auto& e = d.editor();
    d.openMenu();
    // Folds the Factory header; with no user presets, only FACTORY, the separator and the two
    // actions remain.
    d.clickRow (PresetMenuRow::header, "Factory");
    d.click (e.presetDisplayButton);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return d.box() == nullptr; }, 2000));
    pumpMessages (260); // past the reopen guard

    d.openMenu();
    EXPECT_EQ (d.rowTexts().joinIntoString ("|"), "FACTORY|-|Save Preset|Delete Current Preset");
    // Four rows give 4 * 28 + 8 = 120.
    EXPECT_EQ (e.getLocalArea (d.box()->getParentComponent(), d.box()->getBounds()).getHeight(), 4 * 28 + 8);
}

TEST (EditorPresetMenu, AToggleThatClosesHoldsTheReopenBackFor220Ms)
{
    PresetWindow d;
    auto& e = d.editor();
    d.openMenu();

    // A toggle that closes the call-out sets the reopen guard.
    e.togglePresetMenu();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return d.box() == nullptr; }, 2000));
    EXPECT_TRUE (e.isPresetMenuReopenBlocked());

    // Inside the guard, the same toggle leaves the menu closed.
    e.togglePresetMenu();
    EXPECT_EQ (e.presetMenu.getComponent(), nullptr) << "reopened inside the guard";

    pumpMessages (260);
    EXPECT_FALSE (e.isPresetMenuReopenBlocked());
    e.togglePresetMenu();
    EXPECT_TRUE (pumpMessagesUntil ([&] { return d.box() != nullptr; }, 2000)) << "the guard never let go";
}

TEST (EditorPresetMenu, PTogglesItAndEscapeClosesIt)
{
    PresetWindow d;
    // The editor needs keyboard focus for the P key to reach it.
    ASSERT_TRUE (d.focusEditor());

    d.key (charKey ('p'));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return d.box() != nullptr && d.box()->isShowing(); }, 2000)) << "P opens it";
    d.key (charKey ('p'));
    EXPECT_TRUE (pumpMessagesUntil ([&] { return d.box() == nullptr; }, 2000)) << "P closes it again";

    // P closing the menu goes through the same guard, so the reopen waits 260 first.
    pumpMessages (260);
    d.key (charKey ('p'));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return d.box() != nullptr && d.box()->isShowing(); }, 2000));
    d.key (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_TRUE (pumpMessagesUntil ([&] { return d.box() == nullptr; }, 2000)) << "Escape closes it";
    // Escape also clears the hover lock, as a click-close does.
    EXPECT_FALSE ((bool) d.editor().presetDisplayButton.getProperties()["menuHoverLock"]);
}

TEST (EditorPresetMenu, ARowLoadsItsPresetAndAUserPresetMayBeDeleted)
{
    PresetWindow d;
    ASSERT_TRUE (d.manager().saveUserPreset ("My Sound").wasOk());

    d.openMenu();
    d.clickRow (PresetMenuRow::preset, "User/My Sound");
    EXPECT_TRUE (pumpMessagesUntil ([&] { return d.box() == nullptr; }, 2000)) << "the row closes the call-out";
    EXPECT_EQ (d.currentId(), "User/My Sound");
    EXPECT_EQ (d.display().trim(), "My Sound");

    pumpMessages (260);
    auto* content = d.openMenu();
    ASSERT_NE (content, nullptr);
    // Once a user preset is current, the call-out offers delete.
    EXPECT_TRUE (content->canDeleteCurrent);
}

TEST (EditorPresetMenu, FilesChangedOnDiskShowAtTheNextOpeningButNotOnTicks)
{
    PresetWindow d;
    auto& e = d.editor();
    d.openMenu();
    e.closePresetMenu();
    // Opening the menu reads the folders; the size recorded here is the baseline for the check
    // made while ticks run.
    const auto listed = e.presetList.size();

    d.writePreset (d.userFile ("From Elsewhere"), 0.3f);
    pumpMessages (200); // many ticks
    EXPECT_EQ (e.presetList.size(), listed) << "the folders are read on ticks";

    // Waits out the reopen guard, not the ticks; the new file then shows at the next open.
    pumpMessages (260);
    d.openMenu();
    EXPECT_TRUE (d.rowTexts().contains ("From Elsewhere")) << d.rowTexts().joinIntoString ("|");
    e.closePresetMenu();

    ASSERT_TRUE (d.userFile ("From Elsewhere").deleteFile());
    // One browse step reads the folders again, so the deleted file's id drops out of the list.
    d.click (e.nextPresetButton);
    for (const auto& entry : e.presetList)
        EXPECT_NE (entry.id, "User/From Elsewhere") << "a browse step reads the folders again";
}

TEST (EditorPresetMenu, AFileNameThatIsNotUtf8LeavesTheListAndTheRowsWhole)
{
    PresetWindow d;
    ASSERT_TRUE (d.manager().saveUserPreset ("My Sound").wasOk());

    // Written with the raw bytes of the name, past JUCE's text functions, as another program would.
    const auto folder = d.userFolder().getFullPathName().toStdString();
    // fopen with "wb" creates empty files named from those raw bytes, with no conversion through
    // juce::String.
    for (const auto* name : { "/Bad\xff\xfeName.orv", "/Cut\xc3.orv" })
        if (auto* f = std::fopen ((folder + name).c_str(), "wb"))
            std::fclose (f);

    d.openMenu();
    const auto rows = d.rowTexts();
    EXPECT_TRUE (rows.contains ("My Sound")) << rows.joinIntoString ("|");
    // The action rows still close the menu, so the list was built whole around the bad names.
    EXPECT_EQ (rows[rows.size() - 1], "Delete Current Preset");

    for (const auto& entry : d.editor().presetList)
        EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (entry.id.toRawUTF8(), 1 << 20)) << entry.id;

    d.clickRow (PresetMenuRow::preset, "User/My Sound");
    EXPECT_EQ (d.currentId(), "User/My Sound");
    // These steps carry no expectation of their own; they run browsing across the list with those
    // files present.
    d.click (d.editor().nextPresetButton);
    d.click (d.editor().nextPresetButton);
    d.click (d.editor().nextPresetButton);
}

/** A FIFO or a link under a preset's name: the window must never open it, or the message thread
    would wait in the open until another program writes to it. */
class EditorPresetSpecialFile : public ::testing::TestWithParam<SpecialPresetFile> {};

TEST_P (EditorPresetSpecialFile, IsNotListedAndBrowsingLoadingOrDeletingNeverOpensIt)
{
    PresetWindow d;
    auto& e = d.editor();
    // scratch lies beside the presets root, outside every folder the window reads.
    const auto scratch = d.root().getSiblingFile ("scratch");
    ASSERT_TRUE (scratch.createDirectory().wasOk());
    const auto special = d.userFile ("Special");
    ASSERT_TRUE (GetParam().make (special, scratch));
    d.writePreset (d.userFile ("Real"), 0.3f);

    // The watchdog covers the root's parent, and rescued records whether the message thread got
    // stuck opening an entry.
    const FifoWatchdog watchdog (d.root().getParentDirectory());

    d.openMenu();
    const auto rows = d.rowTexts();
    EXPECT_TRUE (rows.contains ("Real")) << rows.joinIntoString ("|");
    EXPECT_FALSE (rows.contains ("Special")) << rows.joinIntoString ("|");
    e.closePresetMenu();

    // Shift+Left all the way round.
    const auto listed = e.presetList.size();

    // i runs from 0 to listed, giving listed + 1 steps, one more than the list holds, so the
    // browse passes every entry and wraps.
    for (size_t i = 0; i <= listed; ++i)
        e.stepPreset (-1);

    EXPECT_EQ (e.dialogCount, 0) << d.dialogTitle();

    // A project may still name it.
    e.loadPreset ("User/Special");
    // The entry is not listed, so loading it by id falls back to Factory/Default.
    EXPECT_EQ (d.currentId(), "Factory/Default");

    // The id is placed in the current slot directly, since no load would put it there.
    e.slotCache[(size_t) e.currentSlot].presetId = "User/Special";
    e.showDeletePresetDialog();
    ASSERT_TRUE (d.waitForDialog ("Delete Preset")) << d.dialogTitle();
    d.clickDialogButton ("Delete");
    ASSERT_TRUE (d.waitForNoDialog()) << d.dialogTitle();

    // The delete must leave the special entry in place.
    EXPECT_TRUE (entryExists (special)) << "deleted what is not a preset file";
    EXPECT_FALSE (watchdog.rescued) << "the message thread waited in an open";
    EXPECT_TRUE (scratch.deleteRecursively());
}

INSTANTIATE_TEST_SUITE_P (Entries, EditorPresetSpecialFile, ::testing::ValuesIn (specialPresetFiles), CaseName());

//==============================================================================
TEST (EditorPresetLoad, TheLiveBypassNeverMovesWhicheverWayTheFileDiffers)
{
    for (const auto liveBypass : { false, true })
    {
        PresetWindow d;
        auto& e = d.editor();
        auto& bypass = d.rig.parameter (ParamIDs::bypassOn);

        // The file is written with the opposite bypass, then the live value is restored, so the
        // preset and the live state always disagree.
        bypass.setValueNotifyingHost (liveBypass ? 0.0f : 1.0f);
        d.writePreset (d.userFile ("Other Bypass"), 0.8f);
        bypass.setValueNotifyingHost (liveBypass ? 1.0f : 0.0f);
        // Lets the bypass edits settle before the listener starts recording.
        pumpMessages (60);

        // Every value the bypass takes reaches the host as an edit of its bypass.
        struct Watch : juce::AudioProcessorParameter::Listener
        {
            std::vector<float> changes;

            // Records every value the bypass is set to, so even a brief change and change back is
            // counted.
            void parameterValueChanged (int, float value) override { changes.push_back (value); }
            void parameterGestureChanged (int, bool) override {}
        } watch;

        // The listener is attached only around the load, so earlier edits are not counted.
        bypass.addListener (&watch);
        e.refreshPresetList();
        e.loadPreset ("User/Other Bypass");
        bypass.removeListener (&watch);

        EXPECT_EQ (d.currentId(), "User/Other Bypass");
        // The live bypass keeps its value whichever way the file differs.
        EXPECT_EQ (bypass.getValue() > 0.5f, liveBypass);
        EXPECT_FALSE (d.rig.processor.isApplyingState()) << "audio stays held after the load";

        // Not even for a moment: a DAW writing automation would record the preset's value and back.
        EXPECT_TRUE (watch.changes.empty()) << "the bypass moved " << watch.changes.size() << " times";
    }
}

struct BrokenFileCase : NamedCase
{
    // Damages a preset file that was first written valid.
    std::function<void (const juce::File&)> spoil;
};

class EditorPresetLoadError : public ::testing::TestWithParam<BrokenFileCase> {};

TEST_P (EditorPresetLoadError, SaysSoAndChangesNothing)
{
    PresetWindow d;
    auto& e = d.editor();
    const auto file = d.userFile ("Broken");
    d.writePreset (file, 0.9f);
    GetParam().spoil (file);

    // The slot is on Bass Grind and then made dirty, so a load that partly ran would show in the
    // id, the display, the dirty flag or the state.
    e.loadPreset ("Factory/Bass Grind");
    d.rig.hostSets (ParamIDs::tone, 0.05f);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return d.display().endsWith ("* "); }, 2000)) << d.display();
    // The full parameter state as XML, compared after the failed load to show nothing was applied.
    const auto state = d.rig.processor.parameters.copyState().toXmlString();

    d.openMenu();
    d.clickRow (PresetMenuRow::preset, "User/Broken");

    ASSERT_TRUE (d.waitForDialog (Editor::presetLoadErrorTitle)) << d.dialogTitle();
    EXPECT_EQ (d.dialogMessage(), Editor::presetLoadErrorMessage);
    EXPECT_EQ (d.dialogButtons().joinIntoString ("|"), "OK");
    EXPECT_EQ (d.currentId(), "Factory/Bass Grind");
    // The display keeps its dirty form, the name followed by " *".
    EXPECT_EQ (d.display().trim(), "Bass Grind *") << "the dirty mark stays";
    EXPECT_TRUE (d.rig.processor.slotDirty[0].load());
    EXPECT_EQ (d.rig.processor.parameters.copyState().toXmlString(), state);

    d.clickDialogButton ("OK");
    EXPECT_TRUE (d.waitForNoDialog());
}

// Cases: text that is not XML, XML under another root, a file cut to half its length, invalid
// bytes inside XML, and 2 * 1024 * 1024 = 2,097,152 bytes of zeros.
INSTANTIATE_TEST_SUITE_P (
    Files, EditorPresetLoadError,
    ::testing::Values (
        BrokenFileCase { "Garbage", [] (const juce::File& f) { f.replaceWithText ("not a preset at all"); } },
        BrokenFileCase { "WrongRoot", [] (const juce::File& f) { f.replaceWithText ("<OtherPlugin><PARAM id=\"x\"/></OtherPlugin>"); } },
        BrokenFileCase { "CutShort", [] (const juce::File& f)
                         {
                             const auto text = f.loadFileAsString();
                             f.replaceWithText (text.substring (0, text.length() / 2));
                         } },
        BrokenFileCase { "MalformedUtf8", [] (const juce::File& f)
                         {
                             const char bytes[] = "<?xml version=\"1.0\"?>\n<\xff\xfe\xc3 a=\"\x80\"/>";
                             // sizeof counts the closing null, so one is taken off before writing.
                             f.replaceWithData (bytes, sizeof (bytes) - 1);
                         } },
        BrokenFileCase { "Oversized", [] (const juce::File& f)
                         {
                             juce::MemoryBlock big (2 * 1024 * 1024, true);
                             f.replaceWithData (big.getData(), big.getSize());
                         } }),
    CaseName());

//==============================================================================
/** A preset lying directly in the presets folder and a user preset of the same name: each row
    loads the file it stands for. */
TEST (EditorPresetLoad, ARootPresetAndAUserPresetOfOneNameEachLoadTheirOwnFile)
{
    PresetWindow d;
    auto& e = d.editor();
    auto& drive = d.rig.parameter (ParamIDs::drive);
    // Twin.orv lies directly in the root with drive 0.2, and User/Twin has 0.7, so the drive value
    // shows which one loaded.
    d.writePreset (d.root().getChildFile ("Twin.orv"), 0.2f);
    d.writePreset (d.userFile ("Twin"), 0.7f);

    d.openMenu();
    const auto rows = d.rowTexts();
    // A preset directly in the root makes the menu show a USER PRESETS row.
    EXPECT_TRUE (rows.contains ("USER PRESETS")) << rows.joinIntoString ("|");

    d.clickRow (PresetMenuRow::preset, "Twin");
    EXPECT_EQ (d.currentId(), "Twin");
    EXPECT_NEAR (drive.getValue(), 0.2f, 1e-4f) << "the bare row loads the root file";

    pumpMessages (260);
    d.openMenu();
    d.clickRow (PresetMenuRow::preset, "User/Twin");
    EXPECT_EQ (d.currentId(), "User/Twin");
    EXPECT_NEAR (drive.getValue(), 0.7f, 1e-4f);

    // The bare id loads the root file again, after the user twin.
    e.loadPreset ("Twin");
    EXPECT_NEAR (drive.getValue(), 0.2f, 1e-4f);
}

TEST (EditorPresetLoad, TheDefaultFallbackNeverTakesAUserPreset)
{
    PresetWindow d;
    auto& e = d.editor();
    auto& drive = d.rig.parameter (ParamIDs::drive);
    // With Factory/Default.orv gone, the only preset named Default is the user one.
    ASSERT_TRUE (d.root().getChildFile ("Factory/Default.orv").deleteFile());
    d.writePreset (d.userFile ("Default"), 0.77f);
    e.refreshPresetList();

    // The fallback never picks the user Default, and neither does a load of a missing id.
    EXPECT_NE (e.findFallbackPresetId(), "Default");
    e.loadPreset ("User/Gone");
    EXPECT_NE (d.currentId(), "Default");
    EXPECT_GT (std::abs (drive.getValue() - 0.77f), 1e-3f) << "the user's Default was loaded as the fallback";

    // A Default.orv directly in the root becomes the fallback, with id Default and drive 0.33.
    d.writePreset (d.root().getChildFile ("Default.orv"), 0.33f);
    e.loadPreset ("User/Gone");
    EXPECT_EQ (d.currentId(), "Default");
    EXPECT_NEAR (drive.getValue(), 0.33f, 1e-4f) << "the root Default is the fallback";
}

TEST (EditorPresetLoad, IntoSlotBRebaselinesOnlySlotB)
{
    PresetWindow d;
    auto& e = d.editor();
    // Slot A is dirtied first, so the test can show that loading into slot B leaves A's flag
    // alone.
    d.rig.hostSets (ParamIDs::tone, 0.05f);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return d.rig.processor.slotDirty[0].load(); }, 2000));

    d.click (e.slotBButton);
    // Clicking the B button makes slot 1 current, so the following edit dirties slot 1.
    ASSERT_EQ (e.currentSlot, 1);
    d.rig.hostSets (ParamIDs::tone, 0.95f);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return d.rig.processor.slotDirty[1].load(); }, 2000));

    d.openMenu();
    d.clickRow (PresetMenuRow::preset, "Factory/Crunchy Vox");
    EXPECT_EQ (e.slotCache[1].presetId, "Factory/Crunchy Vox");
    EXPECT_FALSE (d.rig.processor.slotDirty[1].load());
    EXPECT_FALSE (d.display().contains ("*"));
    // Slot A keeps Factory/Default and its dirty flag.
    EXPECT_EQ (e.slotCache[0].presetId, "Factory/Default");
    EXPECT_TRUE (d.rig.processor.slotDirty[0].load()) << "slot A keeps its own dirty mark";
}
