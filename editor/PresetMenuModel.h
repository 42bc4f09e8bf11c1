#pragma once

#include <juce_core/juce_core.h>

#include "components/PresetMenuRow.h"

#include <map>
#include <vector>

class PresetManager;

/*  The preset list that the editor caches, and the rows of the preset call-out built from it.
    Everything here is a pure function of its inputs except the two look-ups that ask the
    PresetManager about files; the editor's members of the same names wrap these functions.
    Message thread only. */

/** One preset file the PresetManager lists. */
struct PresetListEntry
{
    juce::String id;          // the whole id, trimmed; never empty
    juce::String displayName; // the name part of the id, or the whole id when it does not split
    bool isFactory = false;   // the id starts with "Factory/", in any case
};

/** What one opening of the call-out shows, grouped by folder. */
struct PresetMenuModel
{
    /** Folder part of the id to the folder's entries. Keys compare by code point, so two folder
        names that differ only in case are two folders. No folder is ever empty. */
    std::map<juce::String, std::vector<PresetListEntry>> categories;

    /** Entries whose id does not split: files lying directly in the presets folder. */
    std::vector<PresetListEntry> loosePresets;
};

/** Splits an id at its first "/" into the folder before it and the name after its last "/"
    ("a/b/c" gives "a" and "c"). False, leaving the outputs unspecified, when either would be empty. */
bool splitPresetId (const juce::String& id, juce::String& category, juce::String& name);

/** True when the id starts with "Factory/", in any case. */
bool isFactoryPresetId (const juce::String& id);

/** The order inside one folder: with defaultFirst, "Factory/Default" (in any case) comes first; the
    rest by display name in lower-cased natural order. */
bool comparePresetEntries (bool defaultFirst, const PresetListEntry& a, const PresetListEntry& b);

/** The editor's cached list from the PresetManager's ids: blank ids dropped, the rest trimmed and
    sorted by id in natural order; "Factory/Default" is appended last when no id names it. This is
    also the order in which the previous and next buttons step. */
std::vector<PresetListEntry> buildPresetList (const juce::StringArray& presetIds);

/** Groups the cached list by folder for one opening of the call-out. */
PresetMenuModel buildPresetMenuModel (const std::vector<PresetListEntry>& presetList);

/** Appends the header of a folder; its id is the folder name, the key it folds under. */
void appendPresetMenuHeaderRow (std::vector<PresetMenuRow>& rows, const juce::String& headerText);

/** Appends one preset row, marked current when its id is the current one, ignoring case and the
    current id's surrounding whitespace. */
void appendPresetMenuEntryRow (std::vector<PresetMenuRow>& rows, const PresetListEntry& entry,
                               const juce::String& currentPresetId);

/** Every row of the call-out, in the order it shows them: the "Factory" folder, the other folders,
    the "User Presets" group of loose presets, then the separator, "Save Preset" and
    "Delete Current Preset". */
std::vector<PresetMenuRow> buildPresetMenuRows (const PresetMenuModel& model, const juce::String& currentPresetId);

/** The rows the call-out shows with the folders folded as in categoryExpanded (a folder without an
    entry is expanded). */
int countVisiblePresetMenuRows (const std::vector<PresetMenuRow>& rows,
                                const std::map<juce::String, bool>& categoryExpanded);

/** True when the manager resolves the id to a file that exists as a file. */
bool presetFileExists (const PresetManager* presetManager, const juce::String& presetId);

/** True when loading the id would load the file it names below the presets folder. A bare id also
    names the user preset of that name, which the manager prefers, so a root preset shadowed by a
    user preset does not count as found under its bare id. */
bool presetIdNamesItsOwnFile (const PresetManager* presetManager, const juce::String& presetId);

/** The preset to fall back to: "Factory/Default" when its file exists, else a "Default" lying
    directly in the presets folder, else the first listed preset whose file exists, else
    "Factory/Default". A user preset named "Default" is never taken for the root one. */
juce::String findFallbackPresetId (const PresetManager* presetManager, const std::vector<PresetListEntry>& presetList);
