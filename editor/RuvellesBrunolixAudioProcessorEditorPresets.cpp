#include "editor/RuvellesBrunolixAudioProcessorEditor.h"

#include "components/PresetCalloutContent.h"
#include "engine/PresetFile.h"
#include "engine/PresetManager.h"

namespace
{
constexpr int presetMenuWidth = 406;
constexpr int presetMenuRowHeight = 28;
constexpr int presetMenuMaxRowsHeight = 392;
constexpr int presetMenuPadding = 8;
constexpr int presetMenuLeftOfPrevious = 80;
constexpr int presetMenuGapBelowDisplay = 6;
constexpr int presetMenuFadeInMs = 150;
constexpr int presetMenuPlaceAgainMs[] { 1, 16 };

constexpr juce::uint32 presetMenuReopenGuardMs = 220;
constexpr int presetLoadFlashInMs = 50;
constexpr int presetLoadFlashOutMs = 300;
constexpr float presetLoadFlashPeak = 0.4f;

constexpr const char* rootDefaultPresetId = "Default";

using EditorPointer = juce::Component::SafePointer<RuvellesBrunolixAudioProcessorEditor>;
} // namespace

//==============================================================================
/** Puts the open call-out's top-left corner back where the editor wants it, after JUCE has placed
    the box by its own rules. Runs later from the message queue, so it holds only safe pointers. */
struct PresetMenuPlacer
{
    EditorPointer editor;
    juce::Component::SafePointer<juce::Component> box;
    juce::Component::SafePointer<OrvDialog::PresetCalloutContent> content;
    int x = 0, top = 0;

    void operator()() const
    {
        auto* owner = editor.getComponent();
        auto* callout = box.getComponent();

        if (owner == nullptr || callout == nullptr)
            return;

        auto point = owner->localPointToGlobal (juce::Point<int> (x, top));

        if (auto* parent = callout->getParentComponent())
            point = parent->getLocalPoint (nullptr, point);

        callout->setBounds (point.x, point.y, callout->getWidth(), callout->getHeight());

        if (auto* c = content.getComponent())
            c->setFixedAnchor (point);
    }
};

//==============================================================================
void RuvellesBrunolixAudioProcessorEditor::refreshPresetList()
{
    presetListLoaded = false;
    refreshPresetListIfFilesChanged();
}

void RuvellesBrunolixAudioProcessorEditor::refreshPresetListIfFilesChanged()
{
    if (presetManager == nullptr)
        return;

    // One walk serves both: its ids and modification times are enough to see a preset added,
    // removed, renamed or replaced by another program, and its ids are the list.
    const auto found = presetManager->findPresetFiles();

    juce::StringArray ids, lines;
    ids.ensureStorageAllocated ((int) found.size());
    lines.ensureStorageAllocated ((int) found.size());

    for (const auto& preset : found)
    {
        ids.add (preset.id);
        lines.add (preset.id + "|" + juce::String (preset.modified.toMilliseconds()));
    }

    lines.sort (false);
    auto signature = lines.joinIntoString ("\n");

    if (presetListLoaded && signature == presetListSignature)
        return;

    presetList = ::buildPresetList (ids);
    presetListSignature = std::move (signature);
    presetListLoaded = true;
}

PresetMenuModel RuvellesBrunolixAudioProcessorEditor::buildPresetMenuModel() const
{
    return ::buildPresetMenuModel (presetList);
}

bool RuvellesBrunolixAudioProcessorEditor::presetFileExists (const juce::String& presetId) const
{
    return ::presetFileExists (presetManager, presetId);
}

juce::String RuvellesBrunolixAudioProcessorEditor::findFallbackPresetId()
{
    if (! presetListLoaded)
        refreshPresetList();

    return ::findFallbackPresetId (presetManager, presetList);
}

juce::File RuvellesBrunolixAudioProcessorEditor::resolvePresetFile (const juce::String& presetId) const
{
    if (presetManager == nullptr)
        return {};

    // A bare id is what the list shows for a file lying directly in the presets folder; the manager
    // would prefer a user preset of the same name, which the list shows under its own "User/" id.
    // Loading and deleting act on the row the user picked.
    const auto text = presetId.trim();

    if (text.isNotEmpty() && ! text.containsChar ('/') && ! text.containsChar ('\\'))
    {
        const auto rootFile = presetManager->fileBelowRootForId (text);

        if (rootFile.getParentDirectory() == presetManager->getPresetsRoot() && PresetFile::isRegularFile (rootFile))
            return rootFile;
    }

    return text.isEmpty() ? juce::File() : presetManager->getPresetFileForId (text);
}

//==============================================================================
void RuvellesBrunolixAudioProcessorEditor::showPresetMenu()
{
    if (isClosing)
        return;

    closeStateMenu();
    refreshPresetListIfFilesChanged();

    const auto currentId = slotCache[(size_t) juce::jlimit (0, 1, currentSlot)].presetId;

    auto rows = ::buildPresetMenuRows (buildPresetMenuModel(), currentId);

    const auto visibleRows = ::countVisiblePresetMenuRows (rows, categoryExpanded);
    const auto height = juce::jmin (presetMenuRowHeight * visibleRows, presetMenuMaxRowsHeight) + presetMenuPadding;
    const auto deleteAllowed = ! currentId.startsWithIgnoreCase ("Factory/");

    const EditorPointer safeThis (this);

    // The save and delete rows close the call-out before their dialog opens over the window.
    const auto closeMenuThen = [safeThis] (void (RuvellesBrunolixAudioProcessorEditor::*flow)())
    {
        return [safeThis, flow]
        {
            if (safeThis == nullptr)
                return;

            if (auto* box = dynamic_cast<juce::CallOutBox*> (safeThis->presetMenu.getComponent()))
                box->dismiss();

            (safeThis.getComponent()->*flow)();
        };
    };

    auto content = std::make_unique<OrvDialog::PresetCalloutContent> (
        std::move (rows),
        [safeThis] (const juce::String& presetId)
        {
            if (safeThis != nullptr)
                safeThis->loadPreset (presetId);
        },
        closeMenuThen (&RuvellesBrunolixAudioProcessorEditor::showSavePresetDialog),
        closeMenuThen (&RuvellesBrunolixAudioProcessorEditor::showDeletePresetDialog),
        deleteAllowed,
        &categoryExpanded);

    for (auto* button : { &previousPresetButton, &presetDisplayButton, &nextPresetButton })
        button->getProperties().set ("menuHoverLock", true);

    for (auto* button : { &previousPresetButton, &presetDisplayButton, &nextPresetButton })
        button->animateHoverTo (1.0f);

    const auto x = previousPresetButton.getX() - presetMenuLeftOfPrevious;
    const auto bottom = presetDisplayButton.getBottom();
    const auto top = bottom + presetMenuGapBelowDisplay;

    content->setSize (presetMenuWidth, height);
    auto* contentPointer = content.get();

    auto& box = juce::CallOutBox::launchAsynchronously (std::move (content), { x, bottom, presetMenuWidth, 1 }, this);

    if (&box.getLookAndFeel() != calloutLookAndFeel.get() && calloutLookAndFeel != nullptr)
        box.setLookAndFeel (calloutLookAndFeel.get());

    box.setArrowSize (0.0f);
    box.addComponentListener (this);
    box.setSize (presetMenuWidth, height);

    // Placed now, and again once JUCE has had its own say about where a call-out goes.
    const PresetMenuPlacer placer { safeThis, &box, contentPointer, x, top };
    placer();

    for (const auto delayMs : presetMenuPlaceAgainMs)
        delayedCalls.callAfterDelay (delayMs, placer);

    box.setAlpha (0.0f);
    juce::Desktop::getInstance().getAnimator().fadeIn (&box, presetMenuFadeInMs);

    presetMenu = &box;
    restackOverlays();
}

void RuvellesBrunolixAudioProcessorEditor::togglePresetMenu()
{
    if (isClosing)
        return;

    if (presetMenu != nullptr)
    {
        closePresetMenu();
        blockPresetMenuReopen();
    }
    else if (! isPresetMenuReopenBlocked())
    {
        presetMenuReopenBlockedUntil.reset();
        showPresetMenu();
    }
}

void RuvellesBrunolixAudioProcessorEditor::blockPresetMenuReopen()
{
    presetMenuReopenBlockedUntil = millisecondClock() + presetMenuReopenGuardMs;
}

bool RuvellesBrunolixAudioProcessorEditor::isPresetMenuReopenBlocked() const
{
    if (! presetMenuReopenBlockedUntil.has_value())
        return false;

    // Counted down to the deadline, which lies at most one guard ahead of the toggle that set it: so
    // the guard holds across the counter's wrap, and a deadline left from days ago never reads as
    // still ahead, whatever the counter reads now.
    const auto remaining = WidgetMath::elapsedMs (*presetMenuReopenBlockedUntil, millisecondClock());
    return remaining > 0 && remaining <= presetMenuReopenGuardMs;
}

//==============================================================================
void RuvellesBrunolixAudioProcessorEditor::stepPreset (int direction)
{
    refreshPresetListIfFilesChanged();

    if (presetManager == nullptr || presetList.empty())
        return;

    auto id = slotCache[(size_t) juce::jlimit (0, 1, currentSlot)].presetId.trim();

    if (id.isEmpty())
        id = presetList.front().id;

    const auto n = (int) presetList.size();
    int index = 0;

    for (int i = 0; i < n; ++i)
    {
        if (presetList[(size_t) i].id == id)
        {
            index = i;
            break;
        }
    }

    const auto next = (index + (direction < 0 ? -1 : 1) + n) % n;
    loadPreset (presetList[(size_t) next].id);
}

//==============================================================================
void RuvellesBrunolixAudioProcessorEditor::loadPreset (const juce::String& requestedId)
{
    if (presetManager == nullptr)
        return;

    closePresetMenu();

    auto id = requestedId.trim();

    if (id.isEmpty())
        id = findFallbackPresetId();

    auto file = resolvePresetFile (id);

    if (! PresetFile::isRegularFile (file) && ! id.equalsIgnoreCase (PresetManager::defaultPresetId))
    {
        if (const auto fallback = presetManager->getPresetFileForId (PresetManager::defaultPresetId);
            PresetFile::isRegularFile (fallback))
        {
            id = PresetManager::defaultPresetId;
            file = fallback;
        }
    }

    if (! PresetFile::isRegularFile (file) && ! id.equalsIgnoreCase (rootDefaultPresetId))
    {
        // Only the default lying directly in the presets folder: a user preset named "Default" is
        // the user's own sound, never a stand-in for the factory one.
        const auto& root = presetManager->getPresetsRoot();

        if (const auto fallback = root.getChildFile (juce::String (rootDefaultPresetId) + PresetFile::fileExtension);
            PresetFile::isRegularFile (fallback))
        {
            id = rootDefaultPresetId;
            file = fallback;
        }
    }

    const auto slot = juce::jlimit (0, 1, currentSlot);

    if (! PresetFile::isRegularFile (file))
    {
        slotCache[(size_t) slot].presetId = findFallbackPresetId();
        audioProcessor.setSlotPresetName (slot, slotCache[(size_t) slot].presetId);
        syncParameterDrivenUi();
        updateLimiterButton();
        updateFilterAndPolarityButtons();
        updateChannelModeButton();
        ensureSlotBaseline (slot);
        updatePresetDisplay();
        return;
    }

    // The manager keeps the live bypass, so the host hears no bypass edit from a load.
    if (! presetManager->loadPresetFile (file))
    {
        // Nothing changed: the slot keeps its preset, its values and its dirty mark.
        showPresetNotice (presetLoadErrorTitle, presetLoadErrorMessage);
        updatePresetDisplay();
        return;
    }

    // The load named the live slot and took its baseline while it held the slots; the window reads
    // both back rather than writing them again, which a host restoring on its own thread in between
    // would see as the restored values under the preset's name.
    refreshSlotPresetName (slot);
    syncParameterDrivenUi();
    updateLimiterButton();
    updateFilterAndPolarityButtons();
    updateChannelModeButton();

    presetLoadFlash.setBounds (presetDisplayButton.getBounds());
    presetLoadFlash.toFront (false);
    presetLoadFlash.flash (presetLoadFlashInMs, presetLoadFlashOutMs, presetLoadFlashPeak, 1, millisecondClock());
    keepTopDialogInFront();

    mirrorProcessorBaseline (slot);
    updatePresetDisplay();
}
