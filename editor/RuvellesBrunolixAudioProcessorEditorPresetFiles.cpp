/*
 * Runs the dialog-driven save and delete flows for presets. Saving proposes a name from the
 * current slot's preset, then sanitises the entered name. It asks before overwriting an existing
 * user file, saves the preset, rebuilds the list and loads the saved preset as "User/<name>".
 * Deleting refuses an empty or factory id, asks for confirmation, removes the resolved file only
 * when it lies in a deletable place, and moves the slot to the default only if the slot still
 * holds the deleted id. Every dialog callback holds a safe pointer, so it does nothing once the
 * editor is gone, and a result of 1 means the confirming button.
 */
#include "editor/RuvellesBrunolixAudioProcessorEditor.h"

#include "components/ConfirmContent.h"
#include "components/PresetNameContent.h"
#include "engine/PresetFile.h"
#include "engine/PresetManager.h"

namespace
{
using EditorPointer = juce::Component::SafePointer<RuvellesBrunolixAudioProcessorEditor>;

// This is offered when the slot holds no preset, holds a factory preset, or its name trims to
// nothing.
constexpr const char* proposedPresetName = "My Preset";
constexpr const char* invalidNameTitle = "Invalid Name";
constexpr const char* invalidNameMessage =
    "That preset name is not valid on macOS/Windows. Remove reserved characters or trailing dots/spaces.";
constexpr const char* deleteTitle = "Delete Preset";

struct SaveErrorText
{
    const char* title;
    const char* message;
};

// Turns a save result code into a notice title and message; an unknown code gets a generic title
// and an empty message.
SaveErrorText saveErrorText (int code)
{
    switch (code)
    {
        case PresetResult::invalidName: return { invalidNameTitle, invalidNameMessage };
        case PresetResult::presetFolderError: return { "Preset Folder Error", "The preset folder could not be created." };
        case PresetResult::noWriteAccess:
            return { "No Write Access", "This preset location is not writable. Check folder permissions." };
        case PresetResult::temporaryFileError:
            return { "Temporary File Error", "A temporary preset file could not be created." };
        case PresetResult::writeError: return { "Write Error", "The preset data could not be written to disk." };
        case PresetResult::commitError: return { "Commit Error", "The preset file could not replace the target file." };
        case PresetResult::serialiseError: return { "Save Failed", "The preset could not be saved." };
        default: return { "Save Failed", "" };
    }
}

/** True for a file the delete flow may remove: below the user folder, or directly in the presets
    folder, and never below the factory folder. */
bool isDeletablePresetFile (const PresetManager& manager, const juce::File& file)
{
    // A path that PresetFile::isRegularFile rejects is never deleted.
    if (! PresetFile::isRegularFile (file))
        return false;

    // This check comes first, so a file below the factory folder is refused even if it also lies
    // below the user folder or the root.
    if (file.isAChildOf (manager.getFactoryFolder()))
        return false;

    // The root match compares the parent's full path without regard to case. For example, root/Foo
    // passes, but root/Other/Foo passes only if Other is the user folder.
    return file.isAChildOf (manager.getUserFolder())
        || file.getParentDirectory().getFullPathName().equalsIgnoreCase (manager.getPresetsRoot().getFullPathName());
}
} // namespace

//==============================================================================
void RuvellesBrunolixAudioProcessorEditor::showPresetNotice (const juce::String& title, const juce::String& message)
{
    // The dialog has a single button, and its result is ignored.
    OrvDialog::showConfirmDialog (this, title, message, "OK", {}, [] (int) {});
}

void RuvellesBrunolixAudioProcessorEditor::showSavePresetDialog()
{
    if (! presetListLoaded)
        refreshPresetList();

    // The slot index is clamped to 0..1, so -3 reads slot 0 and 5 reads slot 1.
    const auto current = slotCache[(size_t) juce::jlimit (0, 1, currentSlot)].presetId.trim();
    juce::String initial (proposedPresetName);

    if (current.isNotEmpty() && ! current.startsWithIgnoreCase ("Factory/"))
    {
        juce::String folder, name;
        // If splitPresetId succeeds, only the name part is offered; otherwise the whole trimmed id
        // is offered.
        initial = (splitPresetId (current, folder, name) ? name : current).trim();

        if (initial.isEmpty())
            initial = proposedPresetName;
    }

    OrvDialog::showPresetNameDialog (this, "Save Preset", "Enter a name for the new preset", initial,
                                     [safeThis = EditorPointer (this)] (int result, const juce::String& text)
                                     {
                                         if (safeThis != nullptr)
                                             safeThis->onSaveNameEntered (result, text);
                                     });
}

void RuvellesBrunolixAudioProcessorEditor::onSaveNameEntered (int result, const juce::String& text)
{
    // Any result other than 1, or having no manager, only repaints.
    if (result != 1 || presetManager == nullptr)
    {
        repaint();
        return;
    }

    juce::String reason;
    const auto clean = PresetManager::sanitisePresetName (text, reason);

    // An empty result from sanitisePresetName means the name is unusable, so nothing is saved.
    if (clean.isEmpty())
    {
        showPresetNotice (invalidNameTitle, invalidNameMessage);
        repaint();
        return;
    }

    // A name with no existing user file is saved at once, without asking.
    if (! presetManager->getUserPresetFile (clean).existsAsFile())
    {
        savePresetAndSelect (clean);
        repaint();
        return;
    }

    // The sanitised name is captured by value, so the save writes the exact name the dialog
    // showed.
    auto overwriteConfirmedCallback = [safeThis = EditorPointer (this), clean] (int confirmed)
    {
        if (safeThis == nullptr)
            return;

        if (confirmed == 1)
            safeThis->savePresetAndSelect (clean);

        safeThis->repaint();
    };

    OrvDialog::showConfirmDialog (this, "Overwrite Preset", "\"" + clean + "\" already exists. Overwrite it?",
                                  "Overwrite", "Cancel", std::move (overwriteConfirmedCallback));
}

void RuvellesBrunolixAudioProcessorEditor::savePresetAndSelect (const juce::String& name)
{
    if (presetManager == nullptr)
        return;

    // On failure the notice is shown and the list and slot stay as they were.
    if (const auto result = presetManager->saveUserPreset (name); result.code != PresetResult::ok)
    {
        const auto text = saveErrorText (result.code);
        showPresetNotice (text.title, text.message);
        return;
    }

    // The list is rebuilt first so it contains the new id before loadPreset looks it up.
    refreshPresetList();
    loadPreset ("User/" + name);
}

//==============================================================================
void RuvellesBrunolixAudioProcessorEditor::showDeletePresetDialog()
{
    if (! presetListLoaded)
        refreshPresetList();

    // The id is read now and captured by the dialog callback.
    const auto id = slotCache[(size_t) juce::jlimit (0, 1, currentSlot)].presetId;

    if (id.isEmpty())
    {
        showPresetNotice (deleteTitle, "No preset selected. Select a preset to delete.");
    }
    else if (id.startsWithIgnoreCase ("Factory/"))
    {
        // The "Factory/" prefix is matched without regard to case, the same way the save dialog
        // matches it.
        showPresetNotice (deleteTitle, "Factory presets cannot be deleted.");
    }
    else
    {
        // The dialog names this preset, so this is the one a confirmation deletes, even if a
        // shortcut or the host has moved the slot on in the meantime.
        OrvDialog::showConfirmDialog (this, deleteTitle,
                                      "Are you sure you want to permanently delete\n\"" + id + "\"?", "Delete", "Cancel",
                                      [safeThis = EditorPointer (this), id] (int result)
                                      {
                                          if (safeThis != nullptr)
                                              safeThis->onDeleteConfirmed (result, id);
                                      });
    }
}

void RuvellesBrunolixAudioProcessorEditor::onDeleteConfirmed (int result, const juce::String& presetId)
{
    if (result != 1 || presetManager == nullptr)
    {
        repaint();
        return;
    }

    // resolvePresetFile maps a bare id to the file directly in the root, so the row the user
    // picked is the one deleted, not a user preset with the same name.
    const auto file = resolvePresetFile (presetId);

    // The notice appears only when the file is deletable and either no remover is set or the
    // remover reports failure. A file outside the deletable places skips removal and goes on to
    // the refresh.
    if (isDeletablePresetFile (*presetManager, file) && ! (removePresetFile != nullptr && removePresetFile (file)))
    {
        // The preset is still there: the slot keeps it, and the user learns why.
        showPresetNotice (presetDeleteErrorTitle, presetDeleteErrorMessage);
        repaint();
        return;
    }

    // This forces a full rebuild so the deleted id drops out of the list.
    refreshPresetList();

    // Only a slot that still holds the deleted preset leaves it: another preset the slot took
    // meanwhile is the user's newer choice.
    if (slotCache[(size_t) juce::jlimit (0, 1, currentSlot)].presetId == presetId)
        loadPreset (PresetManager::defaultPresetId);

    repaint();
}
