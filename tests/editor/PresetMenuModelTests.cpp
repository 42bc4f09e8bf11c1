/*
 * Tests the preset menu model from both ends: the pure functions that split and classify preset
 * ids, sort a raw id list into entries, group the entries into folders and flatten them into rows,
 * and fixture tests that lay out real files in the presets folder. Ids pass through idsOf,
 * buildPresetList, buildPresetMenuModel and buildPresetMenuRows in that order. describe turns the
 * rows into short words, so a whole menu compares as one vector. Each parameterised suite names
 * its cases through CaseName and a PrintTo that prints only the case name. The PresetFolder
 * fixture wipes the presets folder before each test and reinstalls the factory presets after it.
 */
#include <gtest/gtest.h>

#include "common/CaseNames.h"
#include "editor/PresetMenuModel.h"
#include "engine/EmbeddedResources.h"
#include "engine/PresetManager.h"
#include "engine/RuvellesBrunolixAudioProcessor.h"
#include "tests/components/PresetMenuTestRows.h"

#include <string>
#include <vector>

namespace
{
// One short word per row, so that a whole call-out compares and prints at a glance: "[NAME]" for a
// header, the name for a preset (with "*" when current), "---", "Save" and "Delete" for the rest.
std::string describe (const PresetMenuRow& row)
{
    switch (row.kind)
    {
        // Header names are already upper case (the Factory folder gives "FACTORY", as
        // FieldsOfEveryKind checks), so a header prints as "[FACTORY]".
        case PresetMenuRow::header:              return "[" + row.name.toStdString() + "]";
        case PresetMenuRow::preset:              return row.name.toStdString() + (row.isCurrent ? "*" : "");
        case PresetMenuRow::separator:           return "---";
        case PresetMenuRow::savePreset:          return "Save";
        case PresetMenuRow::deleteCurrentPreset: return "Delete";
        // Any other kind prints as "?", so an unexpected row still appears as its own word in a
        // failed comparison instead of vanishing.
        default:                                 return "?";
    }
}

// Keeps the rows' order, so a comparison catches rows that are right but out of place.
std::vector<std::string> describe (const std::vector<PresetMenuRow>& rows)
{
    std::vector<std::string> words;

    for (const auto& row : rows)
        words.push_back (describe (row));

    return words;
}

// Reads each C string as UTF-8 and keeps blanks, padding and order, so trimming and dropping are
// left to buildPresetList under test.
juce::StringArray idsOf (const std::vector<const char*>& ids)
{
    juce::StringArray array;

    for (const auto* id : ids)
        array.add (juce::CharPointer_UTF8 (id));

    return array;
}

/** The rows the call-out would show for these listed ids. */
std::vector<PresetMenuRow> rowsFor (const std::vector<const char*>& ids, const juce::String& currentId = {})
{
    // With the default empty currentId no row is marked current, as the Empty case of
    // CurrentPresetRow shows.
    return buildPresetMenuRows (buildPresetMenuModel (buildPresetList (idsOf (ids))), currentId);
}

using brunolix::test::CaseName;

// Every row list ends in these three, after the last preset; FieldsOfEveryKind finds them at
// indexes 6 to 8.
const std::vector<std::string> fixedRows { "---", "Save", "Delete" };

// Takes the words by value and appends the fixed rows, so each expectation lists only headers and
// presets.
std::vector<std::string> withFixedRows (std::vector<std::string> words)
{
    words.insert (words.end(), fixedRows.begin(), fixedRows.end());
    return words;
}

//==============================================================================
struct SplitCase
{
    const char* name;
    const char* id;
    bool splits;
    const char* category;
    const char* presetName;
};

// Lets the test runner print a case by its name rather than as raw bytes.
void PrintTo (const SplitCase& c, std::ostream* os) { *os << c.name; }

class SplitPresetId : public ::testing::TestWithParam<SplitCase> {};

// The category is the first segment and the name the last, so middle folders drop out ("a/b/c"
// gives "a" and "c"), and an empty middle segment ("a//b") is passed over. An id whose first or
// last segment is empty, or that has no slash at all, does not split.
TEST_P (SplitPresetId, GivesTheFirstFolderAndTheLastName)
{
    const auto& c = GetParam();
    juce::String category, name;

    // ASSERT stops here when the split result differs, so category and name are compared only for
    // ids that split; their values after a failed split are not checked.
    ASSERT_EQ (splitPresetId (c.id, category, name), c.splits);

    if (c.splits)
    {
        EXPECT_EQ (category, c.category);
        EXPECT_EQ (name, c.presetName);
    }
}

INSTANTIATE_TEST_SUITE_P (Ids, SplitPresetId,
    ::testing::Values (SplitCase { "FactoryPreset", "Factory/Default", true, "Factory", "Default" },
                       SplitCase { "NameWithSpaces", "User/My Sound", true, "User", "My Sound" },
                       SplitCase { "TwoFoldersDeep", "a/b/c", true, "a", "c" },
                       SplitCase { "DoubleSlash", "a//b", true, "a", "b" },
                       SplitCase { "BareName", "Default", false, "", "" },
                       SplitCase { "TrailingSlash", "a/", false, "", "" },
                       SplitCase { "LeadingSlash", "/a", false, "", "" },
                       SplitCase { "NothingAfterTheLastSlash", "a/b/", false, "", "" },
                       SplitCase { "Empty", "", false, "", "" }),
    CaseName {});

// Only a first segment that is exactly "Factory" in some letter case counts: a leading space, a
// longer folder name, a bare "Factory" or Factory below another folder all fail.
TEST (IsFactoryPresetId, NeedsTheFactoryFolderInAnyCase)
{
    for (const auto* id : { "Factory/Default", "factory/x", "FACTORY/X", "Factory/Sub/x" })
        EXPECT_TRUE (isFactoryPresetId (id)) << id;

    for (const auto* id : { "Factory", "Factory Presets/x", "User/Factory/x", " Factory/x", "" })
        EXPECT_FALSE (isFactoryPresetId (id)) << id;
}

//==============================================================================
struct RowsCase
{
    const char* name;
    std::vector<const char*> ids;
    std::vector<std::string> expected; // without the three fixed rows
};

void PrintTo (const RowsCase& c, std::ostream* os) { *os << c.name; }

class PresetMenuRows : public ::testing::TestWithParam<RowsCase> {};

TEST_P (PresetMenuRows, ReadInOrder)
{
    // The expected words leave out the three fixed rows, which withFixedRows appends before
    // comparing.
    EXPECT_EQ (describe (rowsFor (GetParam().ids)), withFixedRows (GetParam().expected));
}

// Together the cases fix the order: the Factory folder first with Default at its top, then other
// folders and presets by name ignoring case with digit runs compared by value ("Beat 9" before
// "Beat 10", "[BETA 9]" before "[BETA 10]"), ids that do not split last under "USER PRESETS",
// blank ids dropped, and Factory/Default added when it is not listed.
INSTANTIATE_TEST_SUITE_P (Orders, PresetMenuRows,
    ::testing::Values (
        RowsCase { "NumbersByValue", { "User/Beat 10", "User/Beat 9", "User/Beat 1", "Factory/Default" },
                   { "[FACTORY]", "Default", "[USER]", "Beat 1", "Beat 9", "Beat 10" } },
        RowsCase { "CaseIgnored", { "User/bass", "User/Alpha", "User/Bass B", "User/ALPS", "Factory/Default" },
                   { "[FACTORY]", "Default", "[USER]", "Alpha", "ALPS", "bass", "Bass B" } },
        RowsCase { "WhitespaceRunsCountOnce", { "User/Pad 10", "User/Pad  2", "User/Pad", "Factory/Default" },
                   { "[FACTORY]", "Default", "[USER]", "Pad", "Pad  2", "Pad 10" } },
        RowsCase { "DefaultFirstOnlyInFactory",
                   { "Factory/Bass Grind", "Factory/All At Eleven", "Factory/Default", "User/Default", "User/Bass" },
                   { "[FACTORY]", "Default", "All At Eleven", "Bass Grind", "[USER]", "Bass", "Default" } },
        RowsCase { "DefaultMatchedInAnyCase", { "FACTORY/Ace", "FACTORY/DEFAULT" },
                   { "[FACTORY]", "DEFAULT", "Ace" } },
        RowsCase { "FactoryFolderFirst", { "Aardvark/x", "Zoo/y", "Factory/Default", "beta 10/z", "Beta 9/w" },
                   { "[FACTORY]", "Default", "[AARDVARK]", "x", "[BETA 9]", "w", "[BETA 10]", "z", "[ZOO]", "y" } },
        RowsCase { "FactoryInAnyCaseFirst", { "alpha/a", "fACTORY/Zed", "fACTORY/default" },
                   { "[FACTORY]", "default", "Zed", "[ALPHA]", "a" } },
        RowsCase { "TwoFoldersDeepByFirstFolder", { "User/Drums/Snare", "User/Kick", "Factory/Default" },
                   { "[FACTORY]", "Default", "[USER]", "Kick", "Snare" } },
        RowsCase { "LoosePresetsLast", { "Zed", "alpha", "a/", "/a", "User/Lead", "Factory/Default" },
                   { "[FACTORY]", "Default", "[USER]", "Lead", "[USER PRESETS]", "/a", "a/", "alpha", "Zed" } },
        RowsCase { "MissingDefaultStillListed", { "User/Lead" },
                   { "[FACTORY]", "Default", "[USER]", "Lead" } },
        RowsCase { "BlankIdsDropped", { "  ", "", " User/A ", "\t" },
                   { "[FACTORY]", "Default", "[USER]", "A" } },
        RowsCase { "NothingListed", {}, { "[FACTORY]", "Default" } }),
    CaseName {});

// Three headers, three presets and the three fixed rows make nine rows for these three ids.
TEST (PresetMenuRowsDetail, FieldsOfEveryKind)
{
    const auto rows = rowsFor ({ "Factory/Default", "User/Lead", "Loose" }, "User/Lead");
    ASSERT_EQ (rows.size(), 9u);

    // kind is compared as an int against the PresetMenuRow constants.
    const auto expectRow = [&rows] (size_t i, int kind, const char* id, const char* name, bool current, bool factory)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (rows[i].kind, kind);
        EXPECT_EQ (rows[i].id, id);
        EXPECT_EQ (rows[i].name, name);
        EXPECT_EQ (rows[i].isCurrent, current);
        EXPECT_EQ (rows[i].isFactory, factory);
    };

    // A header's id keeps the folder's own spelling while its name is upper case; headers are
    // never current or factory.
    expectRow (0, PresetMenuRow::header, "Factory", "FACTORY", false, false);
    expectRow (1, PresetMenuRow::preset, "Factory/Default", "Default", false, true);
    expectRow (2, PresetMenuRow::header, "User", "USER", false, false);
    expectRow (3, PresetMenuRow::preset, "User/Lead", "Lead", true, false);
    // The loose group folds under its own name.
    expectRow (4, PresetMenuRow::header, "User Presets", "USER PRESETS", false, false);
    expectRow (5, PresetMenuRow::preset, "Loose", "Loose", false, false);
    // The three fixed rows carry an empty id and name.
    expectRow (6, PresetMenuRow::separator, "", "", false, false);
    expectRow (7, PresetMenuRow::savePreset, "", "", false, false);
    expectRow (8, PresetMenuRow::deleteCurrentPreset, "", "", false, false);
}

TEST (PresetMenuRowsDetail, FoldersDifferingInCaseStayApart)
{
    // "user" and "User" become two headers that both read "[USER]"; since either may come first,
    // the expected preset names are read back from rows 3 and 5.
    const auto rows = rowsFor ({ "user/a", "User/b", "Factory/Default" });
    EXPECT_EQ (describe (rows), withFixedRows ({ "[FACTORY]", "Default", "[USER]", rows[3].name.toStdString(),
                                                 "[USER]", rows[5].name.toStdString() }));

    // The two lower-case to the same text, so either may come first; each keeps its own preset.
    std::map<juce::String, juce::String> presetOfFolder { { rows[2].id, rows[3].id }, { rows[4].id, rows[5].id } };
    // Pairs each header id with the preset row that follows it, so the check holds whichever
    // folder sorts first.
    EXPECT_EQ (presetOfFolder, (std::map<juce::String, juce::String> { { "User", "User/b" }, { "user", "user/a" } }));
}

TEST (PresetMenuRowsDetail, WithoutAnyListTheDefaultIsALoosePreset)
{
    // What an editor without a preset manager shows: its list never loaded.
    const auto model = buildPresetMenuModel ({});
    // An empty list gives a model with no categories at all, not even an appended Factory/Default.
    EXPECT_TRUE (model.categories.empty());
    // The rows still offer Default, under the loose group and marked current because its id
    // matches currentId.
    EXPECT_EQ (describe (buildPresetMenuRows (model, "Factory/Default")),
               withFixedRows ({ "[USER PRESETS]", "Default*" }));
}

//==============================================================================
TEST (BuildPresetList, TrimsSortsByWholeIdAndAppendsTheDefaultLast)
{
    // Padded, empty, bare and two-folder ids together, to show trimming, dropping and sorting in
    // one list.
    const auto list = buildPresetList (idsOf ({ "User/b", " User/a ", "", "x", "User/Beat 10", "User/Beat 9", "a/b/c" }));

    std::vector<std::string> ids, names;
    for (const auto& e : list)
    {
        ids.push_back (e.id.toStdString());
        names.push_back (e.displayName.toStdString());
    }

    // Sorted by whole id ignoring case with numbers by value, so "a/b/c" comes before the User ids
    // and "x" after them; the missing Factory/Default is appended last instead of sorted in.
    EXPECT_EQ (ids, (std::vector<std::string> { "a/b/c", "User/a", "User/b", "User/Beat 9", "User/Beat 10", "x", "Factory/Default" }));
    // The display name is the last segment, or the whole id when it does not split.
    EXPECT_EQ (names, (std::vector<std::string> { "c", "a", "b", "Beat 9", "Beat 10", "x", "Default" }));
    // The appended default is marked factory; "a/b/c" at the front is not.
    EXPECT_TRUE (list.back().isFactory);
    EXPECT_FALSE (list.front().isFactory);

    // A default listed in any case is not appended again.
    const auto listed = buildPresetList (idsOf ({ "User/z", "factory/DEFAULT" }));
    // Two entries: "factory/DEFAULT" already counts as the default, so none is added.
    ASSERT_EQ (listed.size(), 2u);
    EXPECT_EQ (listed[0].id, "factory/DEFAULT");
    EXPECT_TRUE (listed[0].isFactory);
}

//==============================================================================
struct CurrentCase
{
    const char* name;
    const char* currentId;
    const char* markedId; // empty: no row is current
};

void PrintTo (const CurrentCase& c, std::ostream* os) { *os << c.name; }

class CurrentPresetRow : public ::testing::TestWithParam<CurrentCase> {};

TEST_P (CurrentPresetRow, MatchesTheWholeIdIgnoringCaseAndSurroundingWhitespace)
{
    // A preset in the presets folder and a user preset of the same name are two rows.
    const auto rows = rowsFor ({ "My Sound", "User/My Sound", "Factory/Default" }, GetParam().currentId);

    std::vector<juce::String> marked;
    for (const auto& row : rows)
        if (row.isCurrent)
            marked.push_back (row.id);

    // An empty markedId means the test expects no row to be marked.
    if (juce::String (GetParam().markedId).isEmpty())
        EXPECT_TRUE (marked.empty());
    else
        EXPECT_EQ (marked, std::vector<juce::String> { GetParam().markedId });
}

INSTANTIATE_TEST_SUITE_P (Ids, CurrentPresetRow,
    ::testing::Values (CurrentCase { "Exact", "User/My Sound", "User/My Sound" },
                       CurrentCase { "OtherCase", "user/MY SOUND", "User/My Sound" },
                       CurrentCase { "SurroundingWhitespace", "  User/My Sound\t", "User/My Sound" },
                       CurrentCase { "BareNameIsThePresetInTheRoot", "My Sound", "My Sound" },
                       CurrentCase { "FactoryDefault", " factory/default ", "Factory/Default" },
                       CurrentCase { "InnerWhitespaceCounts", "User/My  Sound", "" },
                       CurrentCase { "NameOnly", "Sound", "" },
                       CurrentCase { "Empty", "", "" }),
    CaseName {});

//==============================================================================
struct VisibleCase
{
    const char* name;
    std::map<juce::String, bool> expanded;
    int visible;
};

void PrintTo (const VisibleCase& c, std::ostream* os) { *os << c.name; }

class CountVisibleRows : public ::testing::TestWithParam<VisibleCase> {};

TEST_P (CountVisibleRows, FoldedFoldersHideOnlyTheirPresets)
{
    using namespace brunolix::test;

    // A preset before the first header belongs to no folder.
    const auto rows = withActions ({ presetRow ("first"), headerRow ("A"), presetRow ("A/1"), presetRow ("A/2"),
                                     headerRow ("B"), presetRow ("B/1"), headerRow ("User Presets"), presetRow ("x") });

    // The map's keys are header ids; a folder without an entry counts as expanded.
    EXPECT_EQ (countVisiblePresetMenuRows (rows, GetParam().expanded), GetParam().visible);
}

// KeysMatchCase shows that "a" and "b" fold nothing, since keys must match the header ids exactly.
INSTANTIATE_TEST_SUITE_P (Folds, CountVisibleRows,
    ::testing::Values (VisibleCase { "NoEntriesMeansExpanded", {}, 11 },
                       VisibleCase { "ExplicitlyExpanded", { { "A", true }, { "B", true } }, 11 },
                       VisibleCase { "OneFolded", { { "A", false } }, 9 },
                       VisibleCase { "LooseGroupFolded", { { "User Presets", false } }, 10 },
                       VisibleCase { "AllFolded", { { "A", false }, { "B", false }, { "User Presets", false } }, 7 },
                       VisibleCase { "KeysMatchCase", { { "a", false }, { "b", false } }, 11 }),
    CaseName {});

//==============================================================================
/** A processor with its preset manager, in a presets folder that each test lays out itself. */
class PresetFolder : public ::testing::Test
{
protected:
    // The folder is wiped before the processor is made, so no file left by an earlier test is on
    // disk when the processor and its manager are built.
    void SetUp() override
    {
        ASSERT_TRUE (juce::File ("~/.config/Orvanta/BRUNOLIX/Presets").deleteRecursively());
        processor = std::make_unique<RuvellesBrunolixAudioProcessor>();
        manager = processor->presetManager.get();
        ASSERT_NE (manager, nullptr);
    }

    // When SetUp failed before manager was set there is nothing to reinstall through.
    void TearDown() override
    {
        // Leave the factory presets in place for whichever test runs next in this process.
        if (manager != nullptr)
            for (const auto& name : factoryPresetFileNames())
                manager->installFactoryPreset (name, true);
    }

    // Of the embedded resources only names ending in ".orv" count as factory presets.
    static juce::StringArray factoryPresetFileNames()
    {
        juce::StringArray names;

        for (const auto& name : EmbeddedResources::getOriginalFileNames())
            if (name.endsWith (".orv"))
                names.add (name);

        return names;
    }

    /** Empties the presets folder, then creates each file (or, ending in "/", folder) below it. */
    void layOut (const std::vector<const char*>& paths)
    {
        const auto& root = manager->getPresetsRoot();

        // Lists only the top level, but deleteRecursively removes each child with its contents, so
        // the folder ends empty.
        for (const auto& child : root.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
            ASSERT_TRUE (child.deleteRecursively());

        for (const auto* path : paths)
        {
            const juce::String relative (path);

            // A trailing "/" makes a directory, with dropLastCharacters removing the slash; this
            // builds folders named like preset files, such as "Folder.orv".
            if (relative.endsWith ("/"))
            {
                ASSERT_TRUE (root.getChildFile (relative.dropLastCharacters (1)).createDirectory().wasOk());
            }
            else
            {
                const auto file = root.getChildFile (relative);
                // The parent is created first, since nested paths like "User/Lead.orv" need their
                // folder to exist.
                ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
                // Every file gets the same minimal element; the tests that call layOut only look
                // at which ids and files exist.
                ASSERT_TRUE (file.replaceWithText ("<BRUNOLIXParamsV3_RESET/>"));
            }
        }
    }

    std::unique_ptr<RuvellesBrunolixAudioProcessor> processor;
    PresetManager* manager = nullptr;
};

TEST_F (PresetFolder, TenFactoryPresetsAndOneUserPresetReadInOrder)
{
    // Reinstalls all ten factory presets, because SetUp deleted the whole presets folder.
    for (const auto& name : factoryPresetFileNames())
        ASSERT_TRUE (manager->installFactoryPreset (name, true)) << name;

    ASSERT_TRUE (manager->saveUserPreset ("My Sound").wasOk());

    const auto list = buildPresetList (manager->getAllPresetIds());
    // Passing "Factory/Default" as current marks the Default row, shown as "Default*".
    const auto rows = buildPresetMenuRows (buildPresetMenuModel (list), "Factory/Default");

    EXPECT_EQ (describe (rows),
               (std::vector<std::string> { "[FACTORY]", "Default*", "All At Eleven", "Bass Grind", "Brunolix Push",
                                           "Classic Tubescreamer", "Clicky Kick", "Crunchy Vox", "Drum Rooms Push",
                                           "Overheads Detail", "Snappy Snare", "[USER]", "My Sound",
                                           "---", "Save", "Delete" }));
    EXPECT_EQ (rows[12].id, "User/My Sound");
    // Folding Factory hides its ten presets, leaving 16 minus 10, so 6 rows.
    EXPECT_EQ (countVisiblePresetMenuRows (rows, { { "Factory", false } }), 6);

    // The previous and next buttons step through the list by whole id.
    ASSERT_EQ (list.size(), 11u);
    // The list is sorted by whole id, so Default sits at index 6 among the factory presets, not
    // first as in the rows.
    EXPECT_EQ (list.front().id, "Factory/All At Eleven");
    EXPECT_EQ (list[3].id, "Factory/Classic Tubescreamer");
    EXPECT_EQ (list[6].id, "Factory/Default");
    EXPECT_EQ (list.back().id, "User/My Sound");
}

TEST_F (PresetFolder, PresetFileExistsOnlyForFiles)
{
    // One real preset file beside a directory whose name looks like a preset file.
    layOut ({ "User/Lead.orv", "User/Folder.orv/" });

    EXPECT_TRUE (presetFileExists (manager, "User/Lead"));
    EXPECT_TRUE (presetFileExists (manager, "Lead")); // a bare name finds the user preset
    // A directory named "Folder.orv" is not a preset file.
    EXPECT_FALSE (presetFileExists (manager, "User/Folder"));
    EXPECT_FALSE (presetFileExists (manager, "User/Missing"));
    EXPECT_FALSE (presetFileExists (manager, ""));
    // An id that climbs out of the presets folder is not found.
    EXPECT_FALSE (presetFileExists (manager, "../../Outside"));
    // Without a manager no id exists.
    EXPECT_FALSE (presetFileExists (nullptr, "User/Lead"));

    EXPECT_TRUE (presetIdNamesItsOwnFile (manager, "User/Lead"));
    // "Lead" reaches its file only through the User folder, so it does not name its own file even
    // though presetFileExists found it.
    EXPECT_FALSE (presetIdNamesItsOwnFile (manager, "Lead"));
}

TEST (FindFallbackPresetId, WithoutAPresetManagerIsTheFactoryDefault)
{
    // Without a manager the result is Factory/Default whatever the list holds.
    EXPECT_EQ (findFallbackPresetId (nullptr, buildPresetList (idsOf ({ "User/Lead", "Default" }))), "Factory/Default");
}

struct FallbackCase
{
    const char* name;
    std::vector<const char*> files; // below the presets folder; a trailing "/" makes a folder
    const char* expected;
};

void PrintTo (const FallbackCase& c, std::ostream* os) { *os << c.name; }

class FallbackPreset : public PresetFolder,
                       public ::testing::WithParamInterface<FallbackCase> {};

TEST_P (FallbackPreset, IsAnExistingFileNeverMistakenForAnother)
{
    // The list is built from what is actually on disk after layOut, so it reflects these files and
    // folders.
    layOut (GetParam().files);
    const auto list = buildPresetList (manager->getAllPresetIds());
    // The cases agree with this order: Factory/Default when it is a file, otherwise the first
    // entry in list order that is an existing file and names its own file.
    EXPECT_EQ (findFallbackPresetId (manager, list), GetParam().expected);
}

// "FirstListedByWholeId" picks User/Default before User/Zed, "ShadowedLoosePresetSkipped" passes
// over the root Kick because the bare id reaches User/Kick, and "FolderIsNoFile" skips directories
// named like presets. With nothing on disk the result is Factory/Default.
INSTANTIATE_TEST_SUITE_P (Files, FallbackPreset,
    ::testing::Values (
        FallbackCase { "FactoryDefault", { "Factory/Default.orv", "Default.orv", "User/A.orv" }, "Factory/Default" },
        FallbackCase { "RootDefault", { "Default.orv", "User/A.orv", "Factory/Bass Grind.orv" }, "Default" },
        // The bare id would load the user preset, so the root default does not count.
        FallbackCase { "RootDefaultShadowedByUserDefault", { "Default.orv", "User/Default.orv", "Factory/Bass Grind.orv" },
                       "Factory/Bass Grind" },
        FallbackCase { "UserDefaultIsNotTheDefault", { "User/Default.orv", "Factory/Bass Grind.orv" }, "Factory/Bass Grind" },
        FallbackCase { "FirstListedByWholeId", { "User/Zed.orv", "User/Default.orv" }, "User/Default" },
        FallbackCase { "ShadowedLoosePresetSkipped", { "Kick.orv", "User/Kick.orv" }, "User/Kick" },
        FallbackCase { "FolderIsNoFile", { "Factory/Default.orv/", "Default.orv/", "User/A.orv" }, "User/A" },
        FallbackCase { "NothingOnDisk", {}, "Factory/Default" }),
    CaseName {});
} // namespace
