/*
 * Tests saving and deleting presets through the editor's call-out menu and its dialogs. The cases
 * cover the name prompt, the overwrite question, refused names, how a typed name is cleaned, and
 * write failures. They also check which file a delete removes. Each test builds its own
 * PresetWindow and drives it as a user would: it opens the menu, clicks a row, waits for a dialog
 * by title, answers it, then waits for no dialog. The helpers open the save prompt, mark slot A
 * dirty through a host edit, and read the drive value back out of a saved file.
 */
#include "tests/editor/PresetWindow.h"
#include "tests/engine/NonRegularPresetFiles.h"

#include <vector>

using namespace brunolix::test;

namespace
{
// Shared Return key, fed to the window to commit whatever the name field holds.
const juce::KeyPress returnKey (juce::KeyPress::returnKey);

/** The name field of the top dialog, or null. */
juce::TextEditor* nameField (PresetWindow& d)
{
    // The callback overwrites field at each match, so if the dialog held several text editors the
    // last one visited would be returned.
    juce::TextEditor* field = nullptr;

    if (auto* host = d.topDialog())
        PresetWindow::collect<juce::TextEditor> (*host, [&] (juce::TextEditor& t) { field = &t; });

    return field;
}

/** Opens the call-out, clicks "Save Preset" and waits for the name dialog. */
juce::TextEditor* openSaveDialog (PresetWindow& d)
{
    d.openMenu();
    d.clickRow (PresetMenuRow::savePreset);
    // These checks use EXPECT so the helper always reaches its return; callers must ASSERT the
    // returned field is non-null before touching it.
    EXPECT_TRUE (d.waitForDialog ("Save Preset")) << d.dialogTitle();
    EXPECT_EQ (d.box(), nullptr) << "the row closes the call-out";
    EXPECT_EQ (d.dialogMessage(), "Enter a name for the new preset");
    return nameField (d);
}

void makeDirty (PresetWindow& d)
{
    // A host edit of tone moves the slot away from its loaded preset, which the display marks with
    // a trailing "* ".
    d.rig.hostSets (ParamIDs::tone, 0.07f);
    // Waits up to 2000 for the dirty mark, since the display updates on the message thread rather
    // than inside hostSets.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return d.display().endsWith ("* "); }, 2000)) << d.display();
}

// Reads the drive value a preset file holds, normalised through the live parameter's range so it
// compares directly with the 0..1 values the tests set.
float storedDrive (PresetWindow& d, const juce::File& file)
{
    const auto xml = juce::parseXML (file);

    if (xml != nullptr)
        for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
            if (param->getStringAttribute ("id") == ParamIDs::drive)
                return d.rig.parameter (ParamIDs::drive).convertTo0to1 ((float) param->getDoubleAttribute ("value"));

    // Returned when the file is missing, unparsable or has no drive PARAM; being negative, it can
    // never sit within 1e-3 of 0.9, so a save to the wrong file fails the check.
    return -1.0f;
}
} // namespace

//==============================================================================
TEST (EditorPresetSave, TypedNameAndReturnSaveUnderUserAndSelectTheNewPreset)
{
    // Starts on Factory/Default made dirty, so one save must create the user file, switch the slot
    // to it and clear both dirty marks.
    PresetWindow d;
    makeDirty (d);

    auto* field = openSaveDialog (d);
    ASSERT_NE (field, nullptr);
    EXPECT_EQ (field->getText(), "My Preset") << "a factory preset proposes a fresh name";
    // The field must hold focus, because d.type sends keystrokes to whatever has it.
    EXPECT_TRUE (field->hasKeyboardFocus (true));

    d.type ("Late Night");
    d.key (returnKey);

    ASSERT_TRUE (d.waitForNoDialog());
    EXPECT_TRUE (d.userFile ("Late Night").existsAsFile());
    EXPECT_EQ (d.currentId(), "User/Late Night");
    EXPECT_EQ (d.display().trim(), "Late Night") << "no dirty mark after the save";
    // The processor keeps its own per-slot dirty flag besides the display text, and index 0 is
    // slot A; the save must clear both.
    EXPECT_FALSE (d.rig.processor.slotDirty[0].load());

    // Waits out the reopen guard before the call-out is opened again.
    pumpMessages (260);
    auto* content = d.openMenu();
    ASSERT_NE (content, nullptr);
    // The new row is looked up by id; it is only there if the folders were read again after the
    // save.
    const auto row = std::find_if (content->visibleRows.begin(), content->visibleRows.end(),
                                   [] (const PresetMenuRow& r) { return r.id == "User/Late Night"; });
    ASSERT_NE (row, content->visibleRows.end()) << "the list is read again after a save";
    EXPECT_TRUE (row->isCurrent);
    d.editor().closePresetMenu();

    pumpMessages (260);
    field = openSaveDialog (d);
    ASSERT_NE (field, nullptr);
    // After the slot moves to a user preset, the prompt offers that preset's name instead of a
    // fresh one.
    EXPECT_EQ (field->getText(), "Late Night") << "a user preset proposes its own name";
    d.clickDialogButton ("CANCEL");
    EXPECT_TRUE (d.waitForNoDialog());
}

TEST (EditorPresetSave, AnExistingNameAsksFirstAndOnlyOverwriteReplacesTheFile)
{
    PresetWindow d;
    // Keep is written with drive 0.2, then the host sets drive to 0.9, so an overwrite shows up in
    // the file as 0.9.
    const auto file = d.userFile ("Keep");
    d.writePreset (file, 0.2f);
    const auto original = file.loadFileAsString();
    d.rig.hostSets (ParamIDs::drive, 0.9f);

    // Cancel runs first: the byte comparison with original only holds before the Overwrite round
    // replaces the file.
    for (const auto* answer : { "Cancel", "Overwrite" })
    {
        auto* field = openSaveDialog (d);
        ASSERT_NE (field, nullptr);
        // setText replaces the proposed name outright, where d.type would add to it.
        field->setText ("Keep");
        d.key (returnKey);

        ASSERT_TRUE (d.waitForDialog ("Overwrite Preset")) << d.dialogTitle();
        EXPECT_EQ (d.dialogMessage(), "\"Keep\" already exists. Overwrite it?");
        EXPECT_EQ (d.dialogButtons().joinIntoString ("|"), "Overwrite|Cancel");
        d.clickDialogButton (answer);
        ASSERT_TRUE (d.waitForNoDialog());

        if (juce::String (answer) == "Cancel")
        {
            EXPECT_EQ (file.loadFileAsString(), original);
            // Cancelling leaves the slot on the factory preset and keeps the dirty mark made by
            // the drive edit.
            EXPECT_EQ (d.currentId(), "Factory/Default");
            EXPECT_TRUE (d.display().endsWith ("* ")) << d.display();
        }
        else
        {
            EXPECT_NEAR (storedDrive (d, file), 0.9f, 1e-3f);
            EXPECT_EQ (d.currentId(), "User/Keep");
            EXPECT_EQ (d.display().trim(), "Keep");
        }

        // Lets the reopen guard lapse before the next round calls openMenu.
        pumpMessages (260);
    }
}

struct InvalidNameCase : NamedCase
{
    // Raw text put into the name field.
    const char* typed;
};

class EditorPresetInvalidName : public ::testing::TestWithParam<InvalidNameCase> {};

TEST_P (EditorPresetInvalidName, IsRefusedWithItsDialogAndSavesNothing)
{
    PresetWindow d;
    // Entries in the user folder are counted before and after, so any file or folder the refused
    // save left behind would show up.
    const auto before = d.userFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories);

    auto* field = openSaveDialog (d);
    ASSERT_NE (field, nullptr);
    field->setText (GetParam().typed);
    // Confirms with the dialog's CONFIRM button instead of Return, so that path gets the same
    // validation.
    d.clickDialogButton ("CONFIRM");

    ASSERT_TRUE (d.waitForDialog ("Invalid Name")) << d.dialogTitle();
    EXPECT_EQ (d.dialogMessage(),
               "That preset name is not valid on macOS/Windows. Remove reserved characters or trailing dots/spaces.");
    EXPECT_EQ (d.dialogButtons().joinIntoString ("|"), "OK");
    d.clickDialogButton ("OK");
    ASSERT_TRUE (d.waitForNoDialog());
    EXPECT_EQ (d.userFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), before);
    EXPECT_EQ (d.currentId(), "Factory/Default");
}

// Whitespace only, dots only and the word CON; each gets the same Invalid Name dialog with a
// single OK.
INSTANTIATE_TEST_SUITE_P (Names, EditorPresetInvalidName,
                          ::testing::Values (InvalidNameCase { "Spaces", "    " }, InvalidNameCase { "Dots", "..." },
                                             InvalidNameCase { "DeviceName", "CON" }),
                          CaseName());

/** Whatever the user types, the preset saved, the row listed, the preset loaded and the file a delete
    removes are one and the same file. */
struct CleanedNameCase : NamedCase
{
    // Name passed to the save handler as typed.
    const char* typed;
    // Name the saved preset must end up under in the User folder.
    const char* cleaned;
};

class EditorPresetCleanedName : public ::testing::TestWithParam<CleanedNameCase> {};

TEST_P (EditorPresetCleanedName, SavesListsLoadsAndDeletesOneFile)
{
    PresetWindow d;
    auto& e = d.editor();
    // Three presets with distinct drive values (0.2, 0.3, 0.4) sit around the target, so a save or
    // delete that hits any of them is caught by the drive value or by a missing file.
    d.writePreset (d.userFile ("Lead"), 0.2f);
    d.writePreset (d.userFile ("Pad.orv"), 0.3f);
    d.writePreset (d.root().getChildFile ("Pad.orv"), 0.4f);

    const juce::String cleaned (GetParam().cleaned);
    const auto target = d.userFile (cleaned);
    // Decides whether an overwrite question must come first; Lead.orv.orv cleans to Lead, which
    // was written just above.
    const auto existed = target.existsAsFile();
    juce::Array<juce::File> others;

    // Every file under the presets root except the target, searched recursively; all of them must
    // survive the delete at the end.
    for (const auto& file : d.root().findChildFiles (juce::File::findFiles, true, "*"))
        if (file != target)
            others.add (file);

    auto& drive = d.rig.parameter (ParamIDs::drive);
    // 0.9 differs from every value written above, so storedDrive tells which file received the
    // save.
    drive.setValueNotifyingHost (0.9f);
    // Calls the editor's name handler directly, so the typed text reaches the cleaning code
    // exactly as given, with no text field in between.
    e.onSaveNameEntered (1, GetParam().typed);

    if (existed)
    {
        ASSERT_TRUE (d.waitForDialog ("Overwrite Preset")) << d.dialogTitle();
        EXPECT_EQ (d.dialogMessage(), "\"" + cleaned + "\" already exists. Overwrite it?");
        d.clickDialogButton ("Overwrite");
    }

    ASSERT_TRUE (d.waitForNoDialog()) << d.dialogTitle();
    EXPECT_NEAR (storedDrive (d, target), 0.9f, 1e-3f) << "saved elsewhere";

    const auto id = d.currentId();
    EXPECT_EQ (id, "User/" + cleaned);
    // The id the slot now holds must map back to the very file that was written.
    EXPECT_EQ (e.resolvePresetFile (id), target) << "loaded another file";
    EXPECT_NEAR (drive.getValue(), 0.9f, 1e-3f) << "loaded another preset";
    EXPECT_TRUE (std::any_of (e.presetList.begin(), e.presetList.end(),
                              [&] (const PresetListEntry& entry) { return entry.id == id; }))
        << "not listed under the id it was loaded by";

    // The delete targets the slot's current preset, which is the one just saved.
    e.showDeletePresetDialog();
    ASSERT_TRUE (d.waitForDialog ("Delete Preset"));
    d.clickDialogButton ("Delete");
    ASSERT_TRUE (d.waitForNoDialog()) << d.dialogTitle();

    EXPECT_FALSE (target.exists()) << "the saved preset is still there";

    for (const auto& other : others)
        EXPECT_TRUE (other.existsAsFile()) << other.getRelativePathFrom (d.root()) << " was deleted";
}

// Traced: Lead.orv.orv loses both extensions and becomes Lead; Pad.ORV.Orv strips them
// case-insensitively to Pad; in Pad.orv ., the trailing space and dot go first and then the
// extension, leaving Pad; Pad.orv b keeps .orv because it is not at the end.
INSTANTIATE_TEST_SUITE_P (
    Names, EditorPresetCleanedName,
    ::testing::Values (CleanedNameCase { "DoubledExtensionOverwritesTheShorterName", "Lead.orv.orv", "Lead" },
                       CleanedNameCase { "ExtensionsInAnyCase", "Pad.ORV.Orv", "Pad" },
                       CleanedNameCase { "ExtensionBeforeATrailingDot", "Pad.orv .", "Pad" },
                       CleanedNameCase { "ExtensionInsideTheName", "Pad.orv b", "Pad.orv b" },
                       CleanedNameCase { "PlainName", "Pad", "Pad" }),
    CaseName());

/** Running as root passes every write-access check, so the failures are made by putting something
    the save cannot get past where it writes. */
struct SaveFailureCase : NamedCase
{
    // Sets up the obstacle; it runs while the name dialog is already open, so opening the dialog
    // itself is unaffected.
    std::function<void (PresetWindow&)> block;
    // Title and message of the error dialog the blocked save must show.
    const char* title;
    const char* message;
};

class EditorPresetSaveFailure : public ::testing::TestWithParam<SaveFailureCase> {};

TEST_P (EditorPresetSaveFailure, ShowsItsDialogAndLeavesTheSlotAsItWas)
{
    PresetWindow d;
    makeDirty (d);

    auto* field = openSaveDialog (d);
    ASSERT_NE (field, nullptr);
    // A copy of the list before the failure; its size must not change afterwards.
    const auto listed = d.editor().presetList;
    GetParam().block (d);
    field->setText ("Blocked");
    d.key (returnKey);

    ASSERT_TRUE (d.waitForDialog (GetParam().title)) << d.dialogTitle();
    EXPECT_EQ (d.dialogMessage(), GetParam().message);
    EXPECT_EQ (d.dialogButtons().joinIntoString ("|"), "OK");
    d.clickDialogButton ("OK");
    ASSERT_TRUE (d.waitForNoDialog());

    // A failed save leaves the slot on its old preset with the dirty mark still shown.
    EXPECT_EQ (d.currentId(), "Factory/Default");
    EXPECT_TRUE (d.display().endsWith ("* ")) << "the dirty mark stays: " << d.display();
    EXPECT_EQ (d.editor().presetList.size(), listed.size());
}

INSTANTIATE_TEST_SUITE_P (
    Blocks, EditorPresetSaveFailure,
    ::testing::Values (
        SaveFailureCase { "UserFolderIsAFile",
                          [] (PresetWindow& d)
                          {
                              // The folder and everything in it are removed, then a plain file
                              // takes its path, so the save cannot create the folder.
                              ASSERT_TRUE (d.userFolder().deleteRecursively());
                              ASSERT_TRUE (d.userFolder().replaceWithText ("in the way"));
                          },
                          "Preset Folder Error", "The preset folder could not be created." },
        SaveFailureCase { "TargetIsAFolder",
                          [] (PresetWindow& d)
                          {
                              // Not empty, or the save would simply remove it.
                              ASSERT_TRUE (d.userFile ("Blocked").getChildFile ("keep").create().wasOk());
                          },
                          "Commit Error", "The preset file could not replace the target file." }),
    CaseName());

TEST (EditorPresetSave, OverAPresetInAFolderThatCannotBeWrittenSaysNoWriteAccessAndKeepsTheOldFile)
{
    // Keep is written first and its bytes kept, so the test can prove the refused overwrite
    // changed nothing on disk.
    PresetWindow d;
    const auto file = d.userFile ("Keep");
    d.writePreset (file, 0.2f);
    juce::MemoryBlock original;
    ASSERT_TRUE (file.loadFileAsData (original));
    makeDirty (d);

    // holds reports whether the folder really refuses writes in this environment; the test is
    // skipped when it does not.
    const UnwritableFolder locked (d.userFolder());

    if (! locked.holds())
        GTEST_SKIP() << noUnwritableFolderHere;

    // The overwrite question still comes first; the write-access check only answers after
    // Overwrite is chosen.
    d.editor().onSaveNameEntered (1, "Keep");
    ASSERT_TRUE (d.waitForDialog ("Overwrite Preset")) << d.dialogTitle();
    d.clickDialogButton ("Overwrite");

    ASSERT_TRUE (d.waitForDialog ("No Write Access")) << d.dialogTitle();
    EXPECT_EQ (d.dialogMessage(), "This preset location is not writable. Check folder permissions.");
    d.clickDialogButton ("OK");
    ASSERT_TRUE (d.waitForNoDialog());

    juce::MemoryBlock after;
    EXPECT_TRUE (file.loadFileAsData (after));
    EXPECT_EQ (after, original);
    EXPECT_EQ (d.currentId(), "Factory/Default");
    EXPECT_TRUE (d.display().endsWith ("* ")) << "the dirty mark stays: " << d.display();
}

//==============================================================================
TEST (EditorPresetDelete, ConfirmedDeleteRemovesTheFileAndLoadsDefaultAndCancelKeepsIt)
{
    // Old Take is written, listed and loaded, so it is the slot's current preset for the delete
    // row.
    PresetWindow d;
    auto& e = d.editor();
    const auto file = d.userFile ("Old Take");
    d.writePreset (file, 0.4f);
    // The list is read again so that it holds the file just written before it is loaded.
    e.refreshPresetList();
    e.loadPreset ("User/Old Take");

    // Cancel runs first, because after a Delete there is no user preset left to ask about.
    for (const auto* answer : { "Cancel", "Delete" })
    {
        pumpMessages (260);
        d.openMenu();
        d.clickRow (PresetMenuRow::deleteCurrentPreset);
        ASSERT_TRUE (d.waitForDialog ("Delete Preset")) << d.dialogTitle();
        // The question names the full id, folder included.
        EXPECT_EQ (d.dialogMessage(), "Are you sure you want to permanently delete\n\"User/Old Take\"?");
        EXPECT_EQ (d.dialogButtons().joinIntoString ("|"), "Delete|Cancel");
        d.clickDialogButton (answer);
        ASSERT_TRUE (d.waitForNoDialog());

        const auto deleted = juce::String (answer) == "Delete";
        EXPECT_EQ (file.existsAsFile(), ! deleted);
        // A confirmed delete moves the slot to Factory/Default, and the display shows Default.
        EXPECT_EQ (d.currentId(), deleted ? "Factory/Default" : "User/Old Take");
        EXPECT_EQ (d.display().trim(), deleted ? "Default" : "Old Take");
    }

    for (const auto& entry : e.presetList)
        EXPECT_NE (entry.id, "User/Old Take") << "the list is read again after a delete";
}

TEST (EditorPresetDelete, AFactoryPresetOffersNoDeleteInAnyCase)
{
    PresetWindow d;
    auto& e = d.editor();

    // The lowercase factory/ id checks that the factory test ignores the case of the folder name.
    for (const auto* id : { "Factory/Bass Grind", "factory/Snappy Snare" })
    {
        // The slot's id is set directly, without loading, so only the id decides whether delete is
        // offered.
        e.slotCache[0].presetId = id;
        auto* content = d.openMenu();
        ASSERT_NE (content, nullptr);
        EXPECT_FALSE (content->canDeleteCurrent) << id;

        d.clickRow (PresetMenuRow::deleteCurrentPreset);
        // With canDeleteCurrent false, the delete row only closes the call-out; dialogCount stays
        // 0.
        EXPECT_TRUE (pumpMessagesUntil ([&] { return d.box() == nullptr; }, 2000)) << "the row only closes the call-out";
        pumpMessages (100);
        EXPECT_EQ (e.dialogCount, 0) << "no dialog for " << id;

        // Asked directly anyway, the editor answers with a refusal and a single OK instead of a
        // confirmation.
        e.showDeletePresetDialog();
        ASSERT_TRUE (d.waitForDialog ("Delete Preset"));
        EXPECT_EQ (d.dialogMessage(), "Factory presets cannot be deleted.");
        EXPECT_EQ (d.dialogButtons().joinIntoString ("|"), "OK");
        d.clickDialogButton ("OK");
        ASSERT_TRUE (d.waitForNoDialog());
        pumpMessages (260);
    }

    // Neither spelling of the id removed the factory file on disk.
    EXPECT_TRUE (d.root().getChildFile ("Factory/Snappy Snare.orv").existsAsFile());
}

TEST (EditorPresetDelete, TheConfirmationDeletesThePresetItNamedWhateverTheSlotHoldsByThen)
{
    // The question is asked while Named is loaded; the slot then moves on to Later before the
    // answer arrives.
    PresetWindow d;
    auto& e = d.editor();
    d.writePreset (d.userFile ("Named"), 0.1f);
    d.writePreset (d.userFile ("Later"), 0.6f);
    e.refreshPresetList();
    e.loadPreset ("User/Named");

    e.showDeletePresetDialog();
    ASSERT_TRUE (d.waitForDialog ("Delete Preset"));

    // The host moves the slot on while the question stands.
    e.loadPreset ("User/Later");
    d.clickDialogButton ("Delete");
    ASSERT_TRUE (d.waitForNoDialog());

    EXPECT_FALSE (d.userFile ("Named").existsAsFile());
    EXPECT_TRUE (d.userFile ("Later").existsAsFile());
    // The delete of Named leaves the slot alone, because by then it holds Later.
    EXPECT_EQ (d.currentId(), "User/Later") << "the slot keeps the preset it moved on to";
}

struct DeleteCase : NamedCase
{
    // Id loaded into the slot before the delete.
    const char* slotId;
    const char* removed; // below the presets folder, or empty
    const char* kept;    // below the presets folder, or empty
};

class EditorPresetDeleteTarget : public ::testing::TestWithParam<DeleteCase> {};

TEST_P (EditorPresetDeleteTarget, RemovesOnlyTheFileTheListShows)
{
    PresetWindow d;
    auto& e = d.editor();
    // A root Twin, a user Twin and a preset in a third folder, so a delete that resolves the id to
    // the wrong place removes the wrong file.
    d.writePreset (d.root().getChildFile ("Twin.orv"), 0.2f);
    d.writePreset (d.userFile ("Twin"), 0.7f);
    d.writePreset (d.root().getChildFile ("Other/Thing.orv"), 0.5f);
    e.refreshPresetList();
    e.loadPreset (GetParam().slotId);
    ASSERT_EQ (d.currentId(), GetParam().slotId);

    e.showDeletePresetDialog();
    ASSERT_TRUE (d.waitForDialog ("Delete Preset"));
    d.clickDialogButton ("Delete");
    ASSERT_TRUE (d.waitForNoDialog());

    // An empty removed skips this check, as in the ThirdFolderStays case.
    if (juce::String (GetParam().removed).isNotEmpty())
    {
        EXPECT_FALSE (d.root().getChildFile (GetParam().removed).exists()) << GetParam().removed;
    }

    EXPECT_TRUE (d.root().getChildFile (GetParam().kept).existsAsFile()) << GetParam().kept;
    // In every case the slot ends on Factory/Default after the delete is confirmed.
    EXPECT_EQ (d.currentId(), "Factory/Default");
}

// Twin resolves to the root Twin.orv and User/Twin to the user file; each delete leaves the other
// twin in place. Other/Thing removes nothing.
INSTANTIATE_TEST_SUITE_P (Files, EditorPresetDeleteTarget,
                          ::testing::Values (DeleteCase { "BareNameIsTheRootFile", "Twin", "Twin.orv", "User/Twin.orv" },
                                             DeleteCase { "UserIdIsTheUserFile", "User/Twin", "User/Twin.orv", "Twin.orv" },
                                             DeleteCase { "ThirdFolderStays", "Other/Thing", "", "Other/Thing.orv" }),
                          CaseName());

TEST (EditorPresetDelete, AFailedDeleteSaysSoAndKeepsTheSlot)
{
    PresetWindow d;
    auto& e = d.editor();
    d.writePreset (d.userFile ("Stuck"), 0.3f);
    e.refreshPresetList();
    e.loadPreset ("User/Stuck");

    // As root every file can be removed; the window's remover stands in for a file the system keeps.
    e.removePresetFile = [] (const juce::File&) { return false; };

    e.showDeletePresetDialog();
    ASSERT_TRUE (d.waitForDialog ("Delete Preset"));
    d.clickDialogButton ("Delete");

    // The failure dialog's title and message come from the editor's own constants, and the slot
    // keeps User/Stuck.
    ASSERT_TRUE (d.waitForDialog (Editor::presetDeleteErrorTitle)) << d.dialogTitle();
    EXPECT_EQ (d.dialogMessage(), Editor::presetDeleteErrorMessage);
    d.clickDialogButton ("OK");
    ASSERT_TRUE (d.waitForNoDialog());

    EXPECT_TRUE (d.userFile ("Stuck").existsAsFile());
    EXPECT_EQ (d.currentId(), "User/Stuck");
}
