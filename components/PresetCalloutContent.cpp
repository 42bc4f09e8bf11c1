/*
 * Shows the preset browser in a call-out box as a ListBox that this component both holds and
 * models. Every row is kept in allRows, and rebuildVisibleRows filters them into visibleRows by
 * each folder's fold state, then resizes the content and its box, restores the scroll and
 * reselects the current preset. Header clicks reach that rebuild through toggleFolder; clicks on
 * preset, save and delete rows run their callback and then post the box its dismiss command.
 */
#include "components/PresetCalloutContent.h"

#include "components/EmbeddedFonts.h"
#include "components/GlassPanel.h"
#include "components/Palette.h"

#include <optional>

namespace OrvDialog
{
namespace
{
constexpr float panelCornerRadius = 12.0f;
// Alpha byte of the grey tint drawn under a hovered row.
constexpr juce::uint8 hoverRowAlpha = 0xD9;
constexpr float rowCornerRadius = 12.0f;

constexpr float headerFontHeight = 18.0f;
constexpr float rowFontHeight = 17.0f;
constexpr int textLeft = 10;
constexpr int textRightMargin = 20;
constexpr int folderGlyphWidth = 20;
constexpr int glyphInsetY = 6;
constexpr int tickWidth = 16;
constexpr float expandedFolderAlpha = 0.9f;
constexpr float foldedFolderAlpha = 0.45f;

// The box is placed by JUCE whenever its content changes size; holding it once more on the next
// message round puts it back where the editor wants it.
constexpr int anchorHoldDelayMs = 1;

juce::String rowKey (const PresetMenuRow& row)
{
    // Headers without an id are keyed by name, so two such headers with the same name share one
    // fold state.
    return row.id.isNotEmpty() ? row.id : row.name;
}

void drawRowText (juce::Graphics& g, const juce::String& text, int x, int width, int height)
{
    // Negative sizes become zero, and text too long for the width ends in an ellipsis.
    g.drawText (text, x, 0, juce::jmax (width, 0), juce::jmax (height, 0), juce::Justification::centredLeft, true);
}
} // namespace

//==============================================================================
PresetCalloutContent::PresetCalloutContent (std::vector<PresetMenuRow> rows,
                                            std::function<void (const juce::String&)> presetChosenCallback,
                                            std::function<void()> saveCallback,
                                            std::function<void()> deleteCallback,
                                            bool deleteAllowed,
                                            std::map<juce::String, bool>* folderExpandedState)
    : visibleRows (std::move (rows)),
      folderState (folderExpandedState),
      onPresetChosen (std::move (presetChosenCallback)),
      onSave (std::move (saveCallback)),
      onDelete (std::move (deleteCallback)),
      canDeleteCurrent (deleteAllowed),
      list ("PresetList", this)
{
    setOpaque (false);
    addAndMakeVisible (list);

    list.setMultipleSelectionEnabled (false);
    list.setRowHeight (rowHeight);
    list.setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    list.setColour (juce::ListBox::outlineColourId, juce::Colours::transparentBlack);
    list.getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, juce::Colour (Palette::scrollThumb));
    list.getVerticalScrollBar().setColour (juce::ScrollBar::trackColourId, juce::Colour (Palette::surfaceMid));

    // The full row set stays in allRows; visibleRows is rebuilt from it on every fold change.
    allRows = visibleRows;

    // A folder the editor has not seen yet opens expanded; the ones it has keep their state.
    for (const auto& row : allRows)
        if (row.kind == PresetMenuRow::header)
            folders().emplace (rowKey (row), true);

    // Filters by the fold states just seeded and selects the current preset; with no parent box
    // yet, only the content's height is set.
    rebuildVisibleRows();

    // The list has no size yet, so it cannot scroll: the first layout does it.
    if (const auto current = findCurrentPresetRow(); current >= 0)
    {
        list.selectRow (current, true, true);
        needsInitialScroll = true;
    }

    setWantsKeyboardFocus (true);
}

void PresetCalloutContent::setFixedAnchor (juce::Point<int> topLeftInBoxParent)
{
    fixedAnchor = topLeftInBoxParent;
    hasFixedAnchor = true;
}

//==============================================================================
std::map<juce::String, bool>& PresetCalloutContent::folders() noexcept
{
    // With no map from the editor, the fold states live only as long as this content.
    return folderState != nullptr ? *folderState : ownFolderState;
}

bool PresetCalloutContent::isFolderExpanded (const PresetMenuRow& row)
{
    const auto& state = folders();
    const auto entry = state.find (rowKey (row));
    // A folder missing from the map counts as expanded.
    return entry == state.end() || entry->second;
}

void PresetCalloutContent::rebuildVisibleRows()
{
    auto* viewport = list.getViewport();
    // Taken before the rows change, so the list can return to where it was.
    const auto rememberedPosition = viewport->getViewPosition();
    const auto followsToggle = folderJustToggled;
    // The flag is consumed here, so only the rebuild right after a toggle follows the header.
    folderJustToggled = false;

    visibleRows.clear();
    auto open = true;

    // Presets before the first header belong to no folder and always show.
    for (const auto& row : allRows)
    {
        // Each header shows and decides whether the presets after it show; separators and the save
        // and delete rows show even under a folded folder. A folded header A followed by a1, a
        // separator and Save gives A, the separator and Save.
        if (row.kind == PresetMenuRow::header)
        {
            visibleRows.push_back (row);
            open = isFolderExpanded (row);
        }
        else if (row.kind != PresetMenuRow::preset || open)
        {
            visibleRows.push_back (row);
        }
    }

    list.updateContent();
    // Resizes before the scroll below, so the list already has its new height when the view is
    // placed.
    updateCalloutSize();

    auto toggledHeader = -1;

    if (followsToggle)
        for (size_t i = 0; i < visibleRows.size() && toggledHeader < 0; ++i)
            if (visibleRows[i].kind == PresetMenuRow::header && rowKey (visibleRows[i]) == lastToggledFolder)
                toggledHeader = (int) i;

    // After a toggle the header goes to the top of the view: a header at visible index 5 puts the
    // view at y 140.
    if (toggledHeader >= 0)
        viewport->setViewPosition (rememberedPosition.x, toggledHeader * rowHeight);
    else
        viewport->setViewPosition (rememberedPosition);

    if (const auto current = findCurrentPresetRow(); current >= 0)
    {
        list.selectRow (current, true, true);

        // A toggle leaves the view on the header instead of jumping to the current preset.
        if (! followsToggle)
            scrollToRow (current);
    }
    else
    {
        // The current preset is absent or inside a folded folder, so no row stays selected.
        list.deselectAllRows();
    }

    repaint();
}

void PresetCalloutContent::toggleFolder (int rowIndex)
{
    // Needs a valid index into visibleRows; listBoxItemClicked checks it before this is reached.
    const auto& row = visibleRows[(size_t) rowIndex];
    const auto key = rowKey (row);
    folders()[key] = ! isFolderExpanded (row);
    lastToggledFolder = key;
    // Set before the rebuild, which reads and clears the flag.
    folderJustToggled = true;
    rebuildVisibleRows();
}

void PresetCalloutContent::updateCalloutSize()
{
    // Shows at most 14 rows plus the inset above and below: 3 rows give 92 pixels, 20 rows give
    // 400.
    const auto height = rowHeight * juce::jmin ((int) visibleRows.size(), maxRowsShown) + 2 * listInset;

    auto* box = findParentCallOutBox();

    if (box == nullptr)
    {
        // Before the content sits in a box, only its own height changes.
        if (height != getHeight())
            setSize (getWidth(), height);

        return;
    }

    // Read before resizing, since JUCE may move the box when its content's size changes.
    const auto anchor = hasFixedAnchor ? fixedAnchor : box->getPosition();

    if (height != getHeight())
    {
        setSize (getWidth(), height);
        // The box takes the content's size where it stands; the move to the anchor follows.
        box->setBounds (box->getX(), box->getY(), getWidth(), height);
    }

    box->setTopLeftPosition (anchor);

    // The SafePointer skips a box deleted before the delayed call runs, and the anchor is captured
    // by value.
    anchorHolds.callAfterDelay (anchorHoldDelayMs, [safeBox = juce::Component::SafePointer<juce::CallOutBox> (box), anchor]
    {
        if (auto* liveBox = safeBox.getComponent())
            liveBox->setTopLeftPosition (anchor);
    });
}

void PresetCalloutContent::scrollToRow (int rowIndex)
{
    auto* viewport = list.getViewport();
    // Leaves one row above the target in view: row 6 scrolls to y 140, rows 0 and 1 to the top.
    viewport->setViewPosition (viewport->getViewPositionX(), juce::jmax (rowIndex - 1, 0) * rowHeight);
}

int PresetCalloutContent::findCurrentPresetRow() const
{
    // Only visible rows count, so a current preset inside a folded folder is not found and -1
    // comes back.
    for (size_t i = 0; i < visibleRows.size(); ++i)
        if (visibleRows[i].kind == PresetMenuRow::preset && visibleRows[i].isCurrent)
            return (int) i;

    return -1;
}

void PresetCalloutContent::scrollToCurrentPreset()
{
    if (const auto current = findCurrentPresetRow(); current >= 0)
    {
        list.selectRow (current, true, true);
        scrollToRow (current);
    }
}

juce::CallOutBox* PresetCalloutContent::findParentCallOutBox() const
{
    return findParentComponentOfClass<juce::CallOutBox>();
}

void PresetCalloutContent::dismissCallout()
{
    // Posting the command lets the box dismiss itself later from its message handler, not during
    // the click still being handled.
    if (auto* box = findParentCallOutBox())
        box->postCommandMessage (callOutBoxDismissCommandId);
}

//==============================================================================
void PresetCalloutContent::resized()
{
    // The list fills the content less listInset on every side.
    list.setBounds (listInset, listInset,
                    juce::jmax (getWidth() - 2 * listInset, 0), juce::jmax (getHeight() - 2 * listInset, 0));

    if (needsInitialScroll)
    {
        // Cleared before scrolling, so this runs on the first layout only.
        needsInitialScroll = false;
        scrollToCurrentPreset();
    }
}

void PresetCalloutContent::paint (juce::Graphics& g)
{
    auto style = makeCalloutPanelStyle (juce::Colour (Palette::surfaceLight));
    style.cornerRadius = panelCornerRadius;
    paintGlassPanel (g, getLocalBounds().toFloat(), style);
}

int PresetCalloutContent::getNumRows()
{
    return (int) visibleRows.size();
}

void PresetCalloutContent::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected)
{
    if (row < 0 || row >= (int) visibleRows.size())
        return;

    const auto& item = visibleRows[(size_t) row];
    // Keeps 20 pixels on the right, where a header's folder glyph goes.
    const auto textWidth = juce::jmax (width - textRightMargin, 0);

    if (item.kind == PresetMenuRow::preset || item.kind == PresetMenuRow::savePreset
        || item.kind == PresetMenuRow::deleteCurrentPreset)
    {
        // A preset row's selection is only where the list starts; the tick and the dark row mark it.
        const auto dark = (item.kind == PresetMenuRow::preset && item.isCurrent)
                       || (item.kind == PresetMenuRow::savePreset && rowIsSelected)
                       || (item.kind == PresetMenuRow::deleteCurrentPreset && rowIsSelected && canDeleteCurrent);

        // Stays empty when a row is neither dark nor hovered, so nothing is filled.
        std::optional<juce::Colour> background;

        // Dark wins over hover; the delete row turns dark only when deleting is allowed.
        if (dark)
            background = juce::Colour (Palette::surfaceDarkest);
        else if (row == list.hoveredRow)
            background = juce::Colour (Palette::midGrey).withAlpha (hoverRowAlpha);

        if (background.has_value())
        {
            g.setColour (*background);
            // Inset 4 pixels from the sides and 2 from top and bottom, leaving a gap between
            // neighbouring rows.
            g.fillRoundedRectangle (4.0f, 2.0f, (float) juce::jmax (width - 8, 0), (float) juce::jmax (height - 4, 0),
                                    rowCornerRadius);
        }
    }

    switch (item.kind)
    {
        case PresetMenuRow::header:
        {
            g.setFont (makeMontserratBoldFont (headerFontHeight));
            g.setColour (juce::Colours::white);
            // In a 300-pixel row the name gets 254 pixels from x 10, and the glyph takes x 270 to
            // 290 in the right margin.
            drawRowText (g, item.name, textLeft, textWidth - 26, height);
            drawFolderGlyph (g,
                             juce::Rectangle<int> (textWidth - 10, glyphInsetY, folderGlyphWidth,
                                                   juce::jmax (height - 2 * glyphInsetY, 0)).toFloat(),
                             isFolderExpanded (item) ? expandedFolderAlpha : foldedFolderAlpha);
            break;
        }

        case PresetMenuRow::preset:
        {
            g.setFont (makeMontserratMediumFallbackFont (rowFontHeight));
            g.setColour (juce::Colours::white);

            if (item.isCurrent)
            {
                // The tick slot is 16 pixels unless the row is narrower; the glyph uses all but 4
                // of it, starting at x 12.
                const auto tick = juce::jmin (tickWidth, textWidth);
                drawCurrentPresetGlyph (g, juce::Rectangle<int> (12, glyphInsetY, juce::jmax (tick - 4, 0),
                                                                 juce::jmax (height - 2 * glyphInsetY, 0)).toFloat());
                g.setColour (juce::Colours::white);
                drawRowText (g, "  " + item.name, textLeft + tick, textWidth - tick, height);
            }
            else
            {
                // Leading spaces take the place of the tick that only the current row draws.
                drawRowText (g, "       " + item.name, textLeft, textWidth, height);
            }
            break;
        }

        case PresetMenuRow::separator:
        {
            const auto y = (float) (height / 2);
            g.setColour (juce::Colours::black);
            g.drawLine (8.0f, y, (float) (width - 8), y, 1.0f);
            break;
        }

        case PresetMenuRow::savePreset:
        {
            g.setFont (makeMontserratMediumFallbackFont (rowFontHeight));
            g.setColour (juce::Colours::white);
            drawRowText (g, "Save Preset", textLeft, textWidth, height);
            break;
        }

        case PresetMenuRow::deleteCurrentPreset:
        {
            g.setFont (makeMontserratMediumFallbackFont (rowFontHeight));
            // When deleting is not allowed, the label is drawn in the darkest surface colour.
            g.setColour (canDeleteCurrent ? juce::Colours::white : juce::Colour (Palette::surfaceDarkest));
            drawRowText (g, "Delete Current Preset", textLeft, textWidth, height);
            break;
        }

        default:
            break;
    }
}

void PresetCalloutContent::listBoxItemClicked (int row, const juce::MouseEvent&)
{
    if (row < 0 || row >= (int) visibleRows.size())
        return;

    // A callback may take the editor, and with it this box, away before it returns.
    const juce::Component::SafePointer<PresetCalloutContent> self (this);
    // Copied, not referenced: toggleFolder rebuilds visibleRows, and a callback may destroy this
    // content.
    const auto item = visibleRows[(size_t) row];

    switch (item.kind)
    {
        case PresetMenuRow::header:
            // A header folds or unfolds and leaves the box open.
            toggleFolder (row);
            list.deselectAllRows();
            return;

        case PresetMenuRow::separator:
            list.deselectAllRows();
            return;

        case PresetMenuRow::preset:
            list.selectRow (row, true, true);

            if (onPresetChosen)
                onPresetChosen (item.id);
            break;

        case PresetMenuRow::savePreset:
            if (onSave)
                onSave();
            break;

        case PresetMenuRow::deleteCurrentPreset:
            // When deleting is not allowed the click runs nothing but still dismisses the box.
            if (canDeleteCurrent && onDelete)
                onDelete();
            break;

        default:
            return;
    }

    // Only a content that survived its callback dismisses its box.
    if (self != nullptr)
        dismissCallout();
}

//==============================================================================
void PresetCalloutContent::drawFolderGlyph (juce::Graphics& g, juce::Rectangle<float> area, float alpha)
{
    // Fits a square of the smaller side, centred in the area: a 20 by 16 area gives s 16 shifted 2
    // right, and a corner radius of min(2.88, 3), which is 2.88.
    const auto s = juce::jmin (area.getWidth(), area.getHeight());
    const auto ox = area.getX() + (area.getWidth() - s) / 2.0f;
    const auto oy = area.getY() + (area.getHeight() - s) / 2.0f;
    const auto r = juce::jmin (0.18f * s, 3.0f);
    const auto lidY = oy + 0.33f * s;

    juce::Path folder;
    // Traces the lid line with its raised tab between 0.2 and 0.65 of the width, then the rounded
    // body clockwise back to the start.
    folder.startNewSubPath (ox + r, lidY);
    folder.lineTo (ox + 0.1f * s, lidY);
    folder.lineTo (ox + 0.2f * s, oy + 0.18f * s);
    folder.lineTo (ox + 0.65f * s, oy + 0.18f * s);
    folder.lineTo (ox + 0.75f * s, lidY);
    folder.lineTo (ox + s - r, lidY);
    folder.quadraticTo (ox + s, lidY, ox + s, lidY + r);
    folder.lineTo (ox + s, oy + s - r);
    folder.quadraticTo (ox + s, oy + s, ox + s - r, oy + s);
    folder.lineTo (ox + r, oy + s);
    folder.quadraticTo (ox, oy + s, ox, oy + s - r);
    folder.lineTo (ox, lidY + r);
    folder.quadraticTo (ox, lidY, ox + r, lidY);

    g.setColour (juce::Colours::white.withAlpha (alpha));
    g.strokePath (folder, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void PresetCalloutContent::drawCurrentPresetGlyph (juce::Graphics& g, juce::Rectangle<float> area)
{
    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

    juce::Path tick;
    // Three points scaled to the area: a short stroke down to the right, then a long one up to the
    // top right.
    tick.startNewSubPath (x + 0.15f * w, y + 0.55f * h);
    tick.lineTo (x + 0.4f * w, y + 0.8f * h);
    tick.lineTo (x + 0.85f * w, y + 0.2f * h);

    g.setColour (juce::Colours::white);
    g.strokePath (tick, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
} // namespace OrvDialog
