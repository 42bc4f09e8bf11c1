#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "components/DelayedCalls.h"
#include "components/HoverListBox.h"
#include "components/PresetMenuRow.h"

#include <functional>
#include <map>
#include <vector>

namespace OrvDialog
{
/** The command a juce::CallOutBox dismisses itself on. JUCE keeps its own constant private;
    posting it is what CallOutBox::dismiss does. */
inline constexpr int callOutBoxDismissCommandId = 0x4f83a04b;

/** The preset browser shown inside the editor's call-out box: a glass panel holding one list of
    folder headers, presets, a separator and the save and delete rows.

    A header click folds or unfolds its folder; the fold state lives in a map the editor owns (or in
    the content's own map when none is given), so it outlasts the call-out. When the number of
    visible rows changes, the content resizes itself and its box and holds the box at its fixed
    anchor. A click on a preset, "Save Preset" or "Delete Current Preset" calls back and dismisses
    the box. Message thread only. */
class PresetCalloutContent : public juce::Component,
                             public juce::ListBoxModel
{
public:
    PresetCalloutContent (std::vector<PresetMenuRow> rows,
                          std::function<void (const juce::String&)> presetChosenCallback,
                          std::function<void()> saveCallback,
                          std::function<void()> deleteCallback,
                          bool deleteAllowed,
                          std::map<juce::String, bool>* folderExpandedState);

    /** Where the box is held, in its parent's coordinates, whenever the content resizes. */
    void setFixedAnchor (juce::Point<int> topLeftInBoxParent);

    void paint (juce::Graphics& g) override;
    void resized() override;

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent& e) override;

    static constexpr int rowHeight = 28;
    static constexpr int listInset = 4;
    static constexpr int maxRowsShown = 14;

    std::vector<PresetMenuRow> visibleRows;
    std::vector<PresetMenuRow> allRows;
    std::map<juce::String, bool>* folderState = nullptr;
    std::map<juce::String, bool> ownFolderState;
    std::function<void (const juce::String&)> onPresetChosen;
    std::function<void()> onSave;
    std::function<void()> onDelete;
    bool canDeleteCurrent = false;
    juce::Point<int> fixedAnchor;
    bool hasFixedAnchor = false;
    bool needsInitialScroll = false;
    juce::String lastToggledFolder;
    bool folderJustToggled = false;
    HoverListBox list;

private:
    /** Holds the box at its anchor on the next message round; dropped with the content, and so with
        its box. */
    DelayedCalls anchorHolds;

    std::map<juce::String, bool>& folders() noexcept;
    bool isFolderExpanded (const PresetMenuRow& row);
    void rebuildVisibleRows();
    void toggleFolder (int rowIndex);
    void updateCalloutSize();
    void scrollToRow (int rowIndex);
    void scrollToCurrentPreset();
    int findCurrentPresetRow() const;
    juce::CallOutBox* findParentCallOutBox() const;
    void dismissCallout();

    static void drawFolderGlyph (juce::Graphics& g, juce::Rectangle<float> area, float alpha);
    static void drawCurrentPresetGlyph (juce::Graphics& g, juce::Rectangle<float> area);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetCalloutContent)
};
} // namespace OrvDialog
