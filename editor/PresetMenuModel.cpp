/*
 * Turns the PresetManager's raw ids into the editor's cached preset list, groups that list by
 * folder for one opening of the call-out, and flattens the groups into the call-out's rows. An id
 * splits at "/" into a folder and a name. Ids that do not split become loose presets, shown under
 * "User Presets". Call buildPresetList first, then buildPresetMenuModel on its result, then
 * buildPresetMenuRows; countVisiblePresetMenuRows reads those rows. Only the last three functions
 * ask the PresetManager about files; everything else depends on its arguments alone.
 */
#include "editor/PresetMenuModel.h"

#include "engine/PresetFile.h"
#include "engine/PresetManager.h"

#include <algorithm>

namespace
{
const juce::String factoryFolderName ("Factory");
const juce::String defaultPresetId (PresetManager::defaultPresetId);
const juce::String rootDefaultPresetId ("Default");
const juce::String loosePresetsHeader ("User Presets");

// A capacity hint only: a menu with more rows still appends them, and the vector grows past it.
constexpr size_t reservedRowCount = 256;

bool isBeforeInNaturalOrder (const juce::String& a, const juce::String& b)
{
    // Natural order compares runs of digits by value, so "Preset 2" sorts before "Preset 10".
    return a.compareNatural (b, false) < 0;
}

bool isBeforeInLowerCasedNaturalOrder (const juce::String& a, const juce::String& b)
{
    return a.toLowerCase().compareNatural (b.toLowerCase(), false) < 0;
}

bool isBeforeById (const PresetListEntry& a, const PresetListEntry& b)
{
    return isBeforeInNaturalOrder (a.id, b.id);
}

bool isBeforeByLowerCasedId (const PresetListEntry& a, const PresetListEntry& b)
{
    return isBeforeInLowerCasedNaturalOrder (a.id, b.id);
}

// Stands in for the default preset when no listed id names it; marked factory so it sorts and
// draws with the factory presets.
PresetListEntry makeFallbackEntry()
{
    return { defaultPresetId, rootDefaultPresetId, true };
}
} // namespace

//==============================================================================
bool splitPresetId (const juce::String& id, juce::String& category, juce::String& name)
{
    const auto firstSlash = id.indexOfChar ('/');

    // Rejects a missing slash (-1), a leading slash (0) and a trailing slash, before any output is
    // written.
    if (firstSlash <= 0 || firstSlash == id.length() - 1)
        return false;

    category = id.substring (0, firstSlash);
    // For "a/b/c" the first slash is at 1, so the folder is "a" and the name "c". For "a/b/" the
    // checks above pass but the name comes back empty, so the last test returns false.
    name = id.fromLastOccurrenceOf ("/", false, false);
    return category.isNotEmpty() && name.isNotEmpty();
}

bool isFactoryPresetId (const juce::String& id)
{
    // Only the prefix counts, so "factory/x" is factory and a bare "Factory" is not.
    return id.startsWithIgnoreCase (factoryFolderName + "/");
}

bool comparePresetEntries (bool defaultFirst, const PresetListEntry& a, const PresetListEntry& b)
{
    if (defaultFirst)
    {
        const auto aIsDefault = a.id.equalsIgnoreCase (defaultPresetId);
        const auto bIsDefault = b.id.equalsIgnoreCase (defaultPresetId);

        // Decides only when exactly one side is the default; two defaults, or two non-defaults,
        // fall through to the name order, which keeps the ordering strict for std::sort.
        if (aIsDefault != bIsDefault)
            return aIsDefault;
    }

    return isBeforeInLowerCasedNaturalOrder (a.displayName, b.displayName);
}

//==============================================================================
std::vector<PresetListEntry> buildPresetList (const juce::StringArray& presetIds)
{
    std::vector<PresetListEntry> list;
    // The extra slot is for the fallback entry that may be appended below.
    list.reserve ((size_t) presetIds.size() + 1);

    for (const auto& rawId : presetIds)
    {
        // Whitespace-only ids trim to empty and are dropped; duplicates are kept.
        const auto id = rawId.trim();

        if (id.isEmpty())
            continue;

        juce::String category, name;
        // The display name is the part after the last slash, or the whole id when it does not
        // split.
        list.push_back ({ id, splitPresetId (id, category, name) ? name : id, isFactoryPresetId (id) });
    }

    std::sort (list.begin(), list.end(), isBeforeById);

    // Appended after sorting, so that a missing default is stepped to last.
    const auto hasDefault = std::any_of (list.begin(), list.end(),
                                         [] (const PresetListEntry& e) { return e.id.equalsIgnoreCase (defaultPresetId); });
    if (! hasDefault)
        list.push_back (makeFallbackEntry());

    return list;
}

PresetMenuModel buildPresetMenuModel (const std::vector<PresetListEntry>& presetList)
{
    PresetMenuModel model;

    for (const auto& entry : presetList)
    {
        juce::String category, name;

        // The folder key is the exact text before the first slash, so "Bass/x" and "bass/y" land
        // in two folders.
        if (splitPresetId (entry.id, category, name))
            model.categories[category].push_back ({ entry.id, name, entry.isFactory });
        else
            model.loosePresets.push_back (entry);
    }

    for (auto& [folder, entries] : model.categories)
    {
        // Only the folder called "Factory", in any case, puts its default first; every other
        // folder sorts purely by display name.
        const auto defaultFirst = folder.equalsIgnoreCase (factoryFolderName);
        std::sort (entries.begin(), entries.end(), [defaultFirst] (const PresetListEntry& a, const PresetListEntry& b)
                   { return comparePresetEntries (defaultFirst, a, b); });
    }

    // This order is by id only; the rows re-sort a copy by lower-cased id.
    std::sort (model.loosePresets.begin(), model.loosePresets.end(), isBeforeById);

    // An empty input still leaves one row to pick, so the call-out never opens without presets.
    if (model.loosePresets.empty() && model.categories.empty())
        model.loosePresets.push_back (makeFallbackEntry());

    return model;
}

//==============================================================================
void appendPresetMenuHeaderRow (std::vector<PresetMenuRow>& rows, const juce::String& headerText)
{
    // The header's id keeps the folder's own case, because countVisiblePresetMenuRows looks it up
    // as the fold key; only the shown text is upper-cased.
    rows.push_back ({ PresetMenuRow::header, headerText, headerText.toUpperCase(), false, false });
}

void appendPresetMenuEntryRow (std::vector<PresetMenuRow>& rows, const PresetListEntry& entry,
                               const juce::String& currentPresetId)
{
    // The factory flag is worked out again from the id rather than copied from entry.isFactory.
    rows.push_back ({ PresetMenuRow::preset, entry.id, entry.displayName,
                      entry.id.equalsIgnoreCase (currentPresetId.trim()), isFactoryPresetId (entry.id) });
}

std::vector<PresetMenuRow> buildPresetMenuRows (const PresetMenuModel& model, const juce::String& currentPresetId)
{
    std::vector<PresetMenuRow> rows;
    rows.reserve (reservedRowCount);

    std::vector<juce::String> folders;
    folders.reserve (model.categories.size());

    for (const auto& category : model.categories)
        folders.push_back (category.first);

    // Example: folders ["Leads", "Factory", "Bass"] sort to ["Bass", "Factory", "Leads"].
    std::sort (folders.begin(), folders.end(), isBeforeInLowerCasedNaturalOrder);

    const auto factory = std::find_if (folders.begin(), folders.end(),
                                       [] (const juce::String& f) { return f.equalsIgnoreCase (factoryFolderName); });
    // The rotate moves the first "Factory" match to the front and keeps the rest in order, giving
    // ["Factory", "Bass", "Leads"].
    if (factory != folders.end())
        std::rotate (folders.begin(), factory, std::next (factory));

    for (const auto& folder : folders)
    {
        appendPresetMenuHeaderRow (rows, folder);

        // The folder names come from the map's own keys, so at() always finds them.
        for (const auto& entry : model.categories.at (folder))
            appendPresetMenuEntryRow (rows, entry, currentPresetId);
    }

    if (! model.loosePresets.empty())
    {
        // The model is const, so the lower-cased ordering is applied to a copy.
        auto loose = model.loosePresets;
        std::sort (loose.begin(), loose.end(), isBeforeByLowerCasedId);

        appendPresetMenuHeaderRow (rows, loosePresetsHeader);

        for (const auto& entry : loose)
            appendPresetMenuEntryRow (rows, entry, currentPresetId);
    }

    // These three action rows are always appended, so the row list is never empty.
    rows.push_back ({ PresetMenuRow::separator, {}, {}, false, false });
    rows.push_back ({ PresetMenuRow::savePreset, {}, {}, false, false });
    rows.push_back ({ PresetMenuRow::deleteCurrentPreset, {}, {}, false, false });
    return rows;
}

int countVisiblePresetMenuRows (const std::vector<PresetMenuRow>& rows,
                                const std::map<juce::String, bool>& categoryExpanded)
{
    // Starts expanded, so any row that appears before the first header is counted.
    auto expanded = true;
    auto count = 0;

    for (const auto& row : rows)
    {
        if (row.kind == PresetMenuRow::header)
        {
            const auto state = categoryExpanded.find (row.id);
            // A header missing from the map counts as expanded. The "User Presets" header is
            // looked up by that text too.
            expanded = state == categoryExpanded.end() || state->second;
            ++count;
        }
        else if (row.kind != PresetMenuRow::preset || expanded)
        {
            ++count;
        }
    }

    return count;
}

//==============================================================================
bool presetFileExists (const PresetManager* presetManager, const juce::String& presetId)
{
    // No manager or no id means no file, without asking the manager.
    if (presetManager == nullptr || presetId.isEmpty())
        return false;

    return PresetFile::isRegularFile (presetManager->getPresetFileForId (presetId));
}

bool presetIdNamesItsOwnFile (const PresetManager* presetManager, const juce::String& presetId)
{
    if (! presetFileExists (presetManager, presetId))
        return false;

    // The two files differ when the manager resolves a bare id to a user preset of the same name.
    return presetManager->getPresetFileForId (presetId) == presetManager->fileBelowRootForId (presetId);
}

juce::String findFallbackPresetId (const PresetManager* presetManager, const std::vector<PresetListEntry>& presetList)
{
    // A bare "Default" also names the user preset "Default", which the manager would load in its
    // place: only a default lying directly in the presets folder, and not shadowed, is taken. The
    // same holds for every listed bare id.
    for (const auto& candidate : { defaultPresetId, rootDefaultPresetId })
        if (presetIdNamesItsOwnFile (presetManager, candidate))
            return candidate;

    // This follows the cached list's natural id order.
    for (const auto& entry : presetList)
        if (presetIdNamesItsOwnFile (presetManager, entry.id))
            return entry.id;

    // Returned even when its file is missing, so the caller always gets an id.
    return defaultPresetId;
}
