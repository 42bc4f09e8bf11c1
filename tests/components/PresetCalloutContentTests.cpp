/*
 * Tests PresetCalloutContent, a list of preset rows that folds and unfolds folders. It takes the
 * rows, callbacks for choosing a preset id, saving and deleting, a delete flag, and an optional
 * folder map that it reads and fills in. Clicks go straight to listBoxItemClicked with a row
 * index, so each case feeds rows and clicks, then reads the visible rows, the selection, the
 * scroll offset, the component size or rendered pixels. makeContent fixes the width at 406 and
 * keeps the height the content chose. Every test that checks height relies on 28 pixels per row,
 * at most 14 rows, plus 8 pixels of margin.
 */
#include "components/EmbeddedFonts.h"
#include "components/PresetCalloutContent.h"

#include "tests/components/PresetMenuTestRows.h"
#include "tests/components/WidgetTestSupport.h"

#include <memory>

using namespace brunolix::test;
using OrvDialog::PresetCalloutContent;

namespace
{
/** Two folders of ten presets each: 25 rows, more than the call-out shows at once. */
std::vector<PresetMenuRow> longRows (int currentIndex = -1)
{
    // Row indices in the result: header A at 0, A/0 to A/9 at 1 to 10, header B at 11, B/0 to B/9
    // at 12 to 21, then the separator, save and delete rows at 22 to 24.
    std::vector<PresetMenuRow> rows;

    for (const auto* folder : { "A", "B" })
    {
        rows.push_back (headerRow (folder));

        // rows.size() is read before the push, so currentIndex is the row's final index: 8 marks
        // A/7, and -1 marks nothing.
        for (int i = 0; i < 10; ++i)
            rows.push_back (presetRow (juce::String (folder) + "/" + juce::String (i), (int) rows.size() == currentIndex));
    }

    return withActions (std::move (rows));
}

using brunolix::test::CaseName;

// The expected content height. With 11 rows it is 28 * 11 + 8 = 316. With 20 rows it is capped at
// 28 * 14 + 8 = 400. The 8 is the 4-pixel inset on each side that the list bounds show.
int heightFor (int visibleRows)
{
    return 28 * juce::jmin (visibleRows, 14) + 8;
}

// Records what the three callbacks received, so a test can check which ones fired.
struct Calls
{
    juce::StringArray chosen;
    int saves = 0;
    int deletes = 0;
};

// The lambdas capture calls by reference, so the Calls object must outlive the returned content.
std::unique_ptr<PresetCalloutContent> makeContent (std::vector<PresetMenuRow> rows, Calls& calls, bool canDelete = true,
                                                   std::map<juce::String, bool>* folders = nullptr)
{
    auto content = std::make_unique<PresetCalloutContent> (
        std::move (rows), [&calls] (const juce::String& id) { calls.chosen.add (id); }, [&calls] { ++calls.saves; },
        [&calls] { ++calls.deletes; }, canDelete, folders);
    // Only the width is set. The height is the one the content gave itself from its visible rows.
    content->setSize (406, content->getHeight());
    return content;
}

void click (PresetCalloutContent& content, int row)
{
    // The row comes from the index, not from the point, so the fixed position only needs to lie
    // inside the component.
    content.listBoxItemClicked (row, mouseEventAt (content, { 100.0f, 10.0f }));
}

int viewY (PresetCalloutContent& content)
{
    // The list's scroll offset in pixels, the quantity the folding and opening cases compare.
    return content.list.getViewport()->getViewPositionY();
}

juce::StringArray visibleIds (const PresetCalloutContent& content)
{
    juce::StringArray ids;

    // Action rows carry an empty id, so they appear as "" entries.
    for (const auto& row : content.visibleRows)
        ids.add (row.id);

    return ids;
}

//==============================================================================
TEST (PresetCalloutContent, UnknownFoldersOpenExpandedAndKnownOnesKeepTheirState)
{
    Calls calls;
    std::map<juce::String, bool> folders { { "User", false }, { "Elsewhere", false } };

    const auto content = makeContent (standardPresetRows(), calls, true, &folders);
    // Factory and User Presets were not in the map, so they are added as expanded. User stays
    // folded, and Elsewhere, which matches no row, is kept.
    EXPECT_EQ (folders, (std::map<juce::String, bool> { { "Elsewhere", false }, { "Factory", true },
                                                         { "User", false }, { "User Presets", true } }));
    EXPECT_FALSE (visibleIds (*content).contains ("User/My Sound"));
    EXPECT_TRUE (visibleIds (*content).contains ("My Sound"));
    // Folding User hides one preset, which leaves 10 of the 11 rows.
    EXPECT_EQ (content->getHeight(), heightFor (10));

    // Without the editor's map the content keeps one of its own.
    const auto own = makeContent (standardPresetRows(), calls);
    // With no map, all 11 rows show, and the content's own map holds the three folders.
    EXPECT_EQ (own->visibleRows.size(), 11u);
    EXPECT_EQ (own->ownFolderState.size(), 3u);
}

TEST (PresetCalloutContent, HeaderClicksFoldResizeAndLeaveNothingSelected)
{
    Calls calls;
    std::map<juce::String, bool> folders;
    const auto content = makeContent (standardPresetRows(), calls, true, &folders);
    // 11 rows make 316 pixels.
    ASSERT_EQ (content->getHeight(), heightFor (11));
    EXPECT_EQ (content->list.getSelectedRow(), 1) << "the current preset starts selected";

    // Row 0 is the FACTORY header. Folding it removes its three presets, which leaves 8 rows.
    click (*content, 0);
    EXPECT_FALSE (folders["Factory"]);
    EXPECT_EQ (visibleIds (*content), juce::StringArray ({ "Factory", "User", "User/My Sound", "User Presets",
                                                           "My Sound", "", "", "" }));
    EXPECT_EQ (content->getHeight(), heightFor (8));
    // The list is inset 4 pixels on every side: 406 - 8 = 398 wide and 232 - 8 = 224 high.
    EXPECT_EQ (content->list.getBounds(), juce::Rectangle<int> (4, 4, 398, heightFor (8) - 8));
    EXPECT_EQ (content->list.getNumSelectedRows(), 0);

    click (*content, 0);
    EXPECT_TRUE (folders["Factory"]);
    EXPECT_EQ (content->visibleRows.size(), 11u);
    EXPECT_EQ (content->getHeight(), heightFor (11));
    EXPECT_EQ (content->list.getNumSelectedRows(), 0);
    // Header clicks fold only. They fire none of the callbacks.
    EXPECT_EQ (calls.chosen.size() + calls.saves + calls.deletes, 0);

    // A folded folder stays folded when the call-out opens again.
    click (*content, 4);
    // The click on row 4 folded the User header, so the map now holds User as folded, and a fresh
    // content built from it hides User/My Sound.
    const auto reopened = makeContent (standardPresetRows(), calls, true, &folders);
    EXPECT_FALSE (visibleIds (*reopened).contains ("User/My Sound"));
}

// presets is a count of plain preset rows with no header or action rows. height is the expected
// content height.
struct HeightCase
{
    const char* name;
    int presets;
    int height;
};

void PrintTo (const HeightCase& c, std::ostream* os) { *os << c.name; }

class PresetCalloutHeight : public ::testing::TestWithParam<HeightCase> {};

TEST_P (PresetCalloutHeight, ShowsAtMostFourteenRows)
{
    std::vector<PresetMenuRow> rows;
    for (int i = 0; i < GetParam().presets; ++i)
        rows.push_back (presetRow ("User/" + juce::String (i)));

    Calls calls;
    const auto content = makeContent (std::move (rows), calls);
    EXPECT_EQ (content->getHeight(), GetParam().height);
    EXPECT_EQ (content->list.getHeight(), GetParam().height - 8);
}

// The heights follow 28 * rows + 8: 1 row gives 36, 3 rows give 92, and 14 rows give 400. Twenty
// rows stay at 400 because the cap is 14.
INSTANTIATE_TEST_SUITE_P (Rows, PresetCalloutHeight,
    ::testing::Values (HeightCase { "One", 1, 36 }, HeightCase { "Three", 3, 92 }, HeightCase { "Fourteen", 14, 400 },
                       HeightCase { "Twenty", 20, 400 }),
    CaseName {});

TEST (PresetCalloutContent, FoldingScrollsTheHeaderToTheTopAsFarAsTheListScrolls)
{
    Calls calls;
    std::map<juce::String, bool> folders;
    const auto content = makeContent (longRows(), calls, true, &folders);
    // 25 rows exceed 14, so the content is 400 high and the list viewport is 392.
    ASSERT_EQ (content->getHeight(), 400);

    // Folded, 15 rows remain: the list scrolls 28 pixels at most.
    click (*content, 11);
    // Row 11 is header B. Folding it drops B/0 to B/9, so 25 - 10 = 15 rows remain. The header
    // would need 11 * 28 = 308 to reach the top, but 15 * 28 - 392 = 28 is as far as the list
    // scrolls.
    EXPECT_EQ (content->visibleRows.size(), 15u);
    EXPECT_EQ (viewY (*content), 28);

    click (*content, 11);
    EXPECT_EQ (content->visibleRows.size(), 25u);
    // With 25 rows, the largest scroll is 25 * 28 - 392 = 308, exactly 11 * 28, so header B
    // reaches the top.
    EXPECT_EQ (viewY (*content), 11 * 28);
}

// One opening scenario for longRows: which row is current, whether folder B starts folded, and the
// expected selection and scroll.
struct OpeningCase
{
    const char* name;
    int current;          // row index in longRows
    bool foldB;
    int selected;         // -1: none
    int expectedViewY;
};

void PrintTo (const OpeningCase& c, std::ostream* os) { *os << c.name; }

class PresetCalloutOpening : public ::testing::TestWithParam<OpeningCase> {};

TEST_P (PresetCalloutOpening, SelectsTheCurrentPresetWithTheRowAboveItOnTop)
{
    Calls calls;
    std::map<juce::String, bool> folders;
    // Pre-folds B in the map, so B's presets are hidden when the content opens.
    if (GetParam().foldB)
        folders["B"] = false;

    const auto content = makeContent (longRows (GetParam().current), calls, true, &folders);
    EXPECT_EQ (content->list.getSelectedRow(), GetParam().selected);
    EXPECT_EQ (content->list.getNumSelectedRows(), GetParam().selected < 0 ? 0 : 1);
    EXPECT_EQ (viewY (*content), GetParam().expectedViewY);
}

// The row above the current one goes to the top. FirstPreset: row 0, so 0. Middle: row 7, so 196.
// NearTheEnd would need 19 * 28 = 532, but the scroll is clamped to 25 * 28 - 392 = 308.
// InAFoldedFolder: B/3 is hidden, so nothing is selected and the view stays at 0.
INSTANTIATE_TEST_SUITE_P (Current, PresetCalloutOpening,
    ::testing::Values (OpeningCase { "FirstPreset", 1, false, 1, 0 },
                       OpeningCase { "Middle", 8, false, 8, 7 * 28 },
                       OpeningCase { "NearTheEnd", 20, false, 20, 25 * 28 - 392 },
                       OpeningCase { "InAFoldedFolder", 15, true, -1, 0 },
                       OpeningCase { "None", -1, false, -1, 0 }),
    CaseName {});

TEST (PresetCalloutContent, ClicksCallBackWithTheWholeIdOfTheRow)
{
    Calls calls;
    // canDelete is false here, so the delete row must not call back.
    const auto content = makeContent (standardPresetRows(), calls, false);

    click (*content, 7); // the root preset "My Sound"
    click (*content, 5); // the user preset "My Sound"
    EXPECT_EQ (calls.chosen, juce::StringArray ({ "My Sound", "User/My Sound" }));
    // The selection follows the last preset clicked, row 5.
    EXPECT_EQ (content->list.getSelectedRow(), 5);

    click (*content, 8);
    EXPECT_EQ (content->list.getNumSelectedRows(), 0) << "a separator selects nothing";

    // Rows 9 and 10 are Save Preset and Delete Current Preset.
    click (*content, 9);
    click (*content, 10);
    EXPECT_EQ (calls.saves, 1);
    EXPECT_EQ (calls.deletes, 0) << "deleting is not allowed";

    // Indices before the first row and past the last (10) are ignored: no callback fires.
    for (const auto row : { -1, 11, 1000 })
        click (*content, row);

    EXPECT_EQ (calls.chosen.size(), 2);
    EXPECT_EQ (calls.saves, 1);

    // With canDelete true, the same delete row fires its callback.
    const auto allowed = makeContent (standardPresetRows(), calls, true);
    click (*allowed, 10);
    EXPECT_EQ (calls.deletes, 1);

    // Without callbacks the clicks only select.
    PresetCalloutContent bare (standardPresetRows(), {}, {}, {}, true, nullptr);
    // Rows 2, 9 and 10 are a preset, save and delete. With empty callbacks these clicks must run
    // without calling them. Nothing further is checked.
    for (const auto row : { 2, 9, 10 })
        click (bare, row);
}

//==============================================================================
struct HoverCase
{
    const char* name;
    int scrolledBy;
    juce::Point<int> point; // in the list's coordinates
    int row;
};

void PrintTo (const HoverCase& c, std::ostream* os) { *os << c.name; }

class HoverListBoxRow : public ::testing::TestWithParam<HoverCase> {};

// setHoveredRowAt adds the scroll offset to the point and maps it to a row, or to -1 outside the
// list. mouseExit clears the hover.
TEST_P (HoverListBoxRow, IsTheRowUnderThePoint)
{
    Calls calls;
    const auto content = makeContent (longRows(), calls);
    content->list.getViewport()->setViewPosition (0, GetParam().scrolledBy);

    content->list.setHoveredRowAt (GetParam().point);
    EXPECT_EQ (content->list.hoveredRow, GetParam().row);

    content->list.mouseExit (mouseEventAt (content->list, { 0.0f, 0.0f }));
    EXPECT_EQ (content->list.hoveredRow, -1);
}

// Rows are 28 pixels high: y = 27 is still row 0 and y = 28 is row 1. Scrolled by 56, y = 0 falls
// on row 2. Scrolled to the end (308), y = 391 gives (308 + 391) / 28 = 24 and y = 392 reaches
// 700, past the last row. x = 398 equals the list width, so it lies outside.
INSTANTIATE_TEST_SUITE_P (Points, HoverListBoxRow,
    ::testing::Values (HoverCase { "TopOfFirstRow", 0, { 10, 0 }, 0 },
                       HoverCase { "BottomOfFirstRow", 0, { 10, 27 }, 0 },
                       HoverCase { "SecondRow", 0, { 10, 28 }, 1 },
                       HoverCase { "Scrolled", 56, { 10, 0 }, 2 },
                       HoverCase { "LastRowScrolledToTheEnd", 25 * 28 - 392, { 10, 391 }, 24 },
                       HoverCase { "LeftOfTheList", 0, { -1, 10 }, -1 },
                       HoverCase { "RightOfTheList", 0, { 398, 10 }, -1 },
                       HoverCase { "JustAboveTheList", 0, { 10, -5 }, -1 },
                       HoverCase { "BelowTheLastRow", 25 * 28 - 392, { 10, 392 }, -1 }),
    CaseName {});

//==============================================================================
TEST (PresetCalloutContent, PaintsEveryRowKind)
{
    Calls calls;
    std::map<juce::String, bool> folders { { "User", false } };
    const auto content = makeContent (standardPresetRows(), calls, false, &folders);
    // 66 pixels down, in the list's coordinates, is row 2.
    content->list.setHoveredRowAt ({ 100, 2 * 28 + 10 }); // "All At Eleven"

    // FACTORY, Default (current), All At Eleven (hovered), Bass Grind, USER (folded), USER PRESETS,
    // My Sound, separator, Save Preset, Delete Current Preset (not allowed).
    ASSERT_EQ (content->visibleRows.size(), 10u);
    // User is folded, which hides one preset and leaves 10 rows: 288 pixels.
    ASSERT_EQ (content->getHeight(), 28 * 10 + 8);

    const auto image = render (*content, 1.0f, juce::Colour (0xFF2D2D2D));
    savePng (image, "preset-callout");

    // Rows start after the 4-pixel inset.
    const auto rowTop = [] (int row) { return 4 + 28 * row; };
    const auto pixel = [&image] (int x, int y) { return image.getPixelAt (x, y); };
    const auto brightness = [] (juce::Colour c) { return (int) c.getRed() + c.getGreen() + c.getBlue(); };
    // Peak summed RGB (0 to 765) over the row's text area, so values above 600 mean near-white
    // text.
    const auto brightestIn = [&image, &brightness] (int row)
    {
        auto best = 0;
        for (int y = 4 + 28 * row; y < 4 + 28 * (row + 1); ++y)
            for (int x = 14; x < 300; ++x)
                best = juce::jmax (best, brightness (image.getPixelAt (x, y)));
        return best;
    };
    const int quietX = 300; // right of every text, left of the folder glyphs

    // The current row is dark from 2 pixels below its top to 2 pixels above its bottom.
    EXPECT_EQ (pixel (quietX, rowTop (1) + 14), juce::Colour (0xFF1C1C1C));
    EXPECT_EQ (pixel (quietX, rowTop (1) + 2), juce::Colour (0xFF1C1C1C));
    EXPECT_EQ (pixel (quietX, rowTop (1) + 25), juce::Colour (0xFF1C1C1C));
    EXPECT_NE (pixel (quietX, rowTop (1) + 1), juce::Colour (0xFF1C1C1C));
    EXPECT_NE (pixel (quietX, rowTop (1) + 26), juce::Colour (0xFF1C1C1C));

    // How much a row's background lifts it above the bare glass just left of every row background.
    const auto lift = [&] (int row) { return brightness (pixel (quietX, rowTop (row) + 14)) - brightness (pixel (6, rowTop (row) + 14)); };
    EXPECT_GT (lift (2), 100) << "the hovered row";

    // Rows 0, 3, 4 and 8 are a header, a plain preset, the folded header and Save Preset. Only the
    // current and hovered rows get a fill.
    for (const auto row : { 0, 3, 4, 8 })
        EXPECT_NEAR (lift (row), 0, 12) << "row " << row << " has no background";

    // The separator's black line runs through the middle of its row.
    EXPECT_LT (brightness (pixel (200, rowTop (7) + 14)), brightness (pixel (200, rowTop (7) + 6)) - 40);

    // White text on every row but the delete row, which is dark while deleting is not allowed.
    for (const auto row : { 0, 1, 2, 4, 6, 8 })
        EXPECT_GT (brightestIn (row), 600) << "row " << row;

    // The delete row's brightest text stays within 10 of its background, so it is drawn dark.
    EXPECT_LT (brightestIn (9), brightness (pixel (quietX, rowTop (9) + 14)) + 10);

    // The folder glyph of the folded folder is fainter than the expanded one's.
    const auto glyphPeak = [&image, &brightness] (int top)
    {
        auto best = 0;
        for (int y = top + 6; y < top + 22; ++y)
            for (int x = 4 + 368; x < 4 + 388; ++x)
                best = juce::jmax (best, brightness (image.getPixelAt (x, y)));
        return best;
    };
    // Row 0 is the expanded FACTORY header. Row 4 is the folded USER header.
    EXPECT_GT (glyphPeak (rowTop (0)), glyphPeak (rowTop (4)) + 100);

    // Hovered, the current row stays dark, and so does the delete row's text.
    content->list.setHoveredRowAt ({ 100, 28 + 10 });
    // Hovering row 1, the current row, must not replace its dark fill.
    EXPECT_EQ (render (*content).getPixelAt (quietX, rowTop (1) + 14), juce::Colour (0xFF1C1C1C));

    content->list.setHoveredRowAt ({ 100, 9 * 28 + 10 });
    const auto hoveredDelete = render (*content, 1.0f, juce::Colour (0xFF2D2D2D));
    // Row 9 is the disallowed delete row. Its background still lifts by more than 100 under the
    // hover.
    EXPECT_GT (brightness (hoveredDelete.getPixelAt (quietX, rowTop (9) + 14)),
               brightness (hoveredDelete.getPixelAt (6, rowTop (9) + 14)) + 100) << "a disabled row still shows the hover";
}
} // namespace
