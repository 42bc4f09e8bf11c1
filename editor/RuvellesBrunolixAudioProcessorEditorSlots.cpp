/*
 * Keeps the editor's two-entry slot cache (A and B) in step with the processor. Each entry holds a
 * preset id, a dirty mark, a loaded flag and one normalised baseline value per slot parameter.
 * Values come from the processor's slot record when it has a baseline, and otherwise from the
 * slot's saved state tree. updatePresetDisplay then shows the live entry on the preset button.
 * Processor change messages only set slotNamesChanged and post an async update, so the reread runs
 * once, on the message thread, and only while the window shows.
 */
#include "editor/RuvellesBrunolixAudioProcessorEditor.h"

#include <cmath>
#include <functional>
#include <utility>

namespace
{
constexpr const char* fallbackPresetId = PresetManager::defaultPresetId;
constexpr float negligibleValue = 1.0e-12f;
constexpr juce::uint32 slotFlashArgb = 0xFFB84444;
constexpr float slotFlashStrength = 0.4f;
constexpr int slotFlashPulses = 2;

bool isSlotIndex (int slot) noexcept
{
    return slot == 0 || slot == 1;
}

// Copies as many values as the cache holds. A record baseline shorter than the cache leaves the
// rest at 0, and extra record values are ignored.
template <typename SlotCacheEntry>
void copyBaseline (const RuvellesBrunolixAudioProcessor::SlotInfo& record, SlotCacheEntry& entry)
{
    for (size_t i = 0; i < entry.values.size(); ++i)
        entry.values[i] = i < record.baseline.size() ? record.baseline[i] : 0.0f;
}
} // namespace

// Searches the tree depth first, checking a node's own properties before its children, and takes
// the first match. Numbers convert directly; any other var is read as text, and an empty string
// fails. Returns false when no property is found or when the result is not finite, though out may
// already have been written by then.
bool readFloatProperty (const juce::ValueTree& tree, const juce::Identifier& name, float& out)
{
    std::function<const juce::var*(const juce::ValueTree&)> find = [&] (const juce::ValueTree& node) -> const juce::var*
    {
        if (const auto* value = node.getPropertyPointer (name))
            return value;

        for (const auto& child : node)
            if (const auto* value = find (child))
                return value;

        return nullptr;
    };

    const auto* value = find (tree);

    if (value == nullptr)
        return false;

    if (value->isInt() || value->isInt64() || value->isDouble())
    {
        out = static_cast<float> (static_cast<double> (*value));
    }
    else
    {
        const auto text = value->toString();

        if (text.isEmpty())
            return false;

        out = static_cast<float> (text.getDoubleValue());
    }

    return std::isfinite (out);
}

// Fails on a slot other than 0 or 1, or when the processor gives no state for it; in both cases
// the entry is left untouched.
bool RuvellesBrunolixAudioProcessorEditor::loadSlotCacheFromProcessor (int slot)
{
    if (! isSlotIndex (slot))
        return false;

    juce::ValueTree state;

    if (! audioProcessor.getSlotState (slot, state))
        return false;

    juce::String names[2];
    audioProcessor.getSlotPresetNames (names[0], names[1]);

    auto& entry = slotCache[(size_t) slot];
    const auto name = names[slot].trim();
    entry.presetId = name.isNotEmpty() ? name : juce::String (fallbackPresetId);

    // A processor baseline wins, and only without one are the values rebuilt from the state tree.
    if (const auto record = audioProcessor.getSlotInfo (slot); record.hasBaseline)
    {
        copyBaseline (record, entry);
    }
    else
    {
        entry.loaded = false;

        for (size_t i = 0; i < entry.values.size(); ++i)
        {
            auto* parameter = slotParameters[i];
            float value = 0.0f;

            if (parameter == nullptr)
            {
                value = 0.0f;
            }
            else if (float plain = 0.0f; readFloatProperty (state, parameter->getParameterID(), plain))
            {
                // Stored plain values are normalised and clamped, so a value above the range
                // maximum gives 1. Magnitudes under 1e-12 become exactly 0.
                value = juce::jlimit (0.0f, 1.0f, parameter->getNormalisableRange().convertTo0to1 (plain));

                if (! std::isfinite (value) || std::abs (value) < negligibleValue)
                    value = 0.0f;
            }
            else
            {
                // A parameter that is missing from the state keeps its current normalised value.
                value = parameter->getValue();
            }

            entry.values[i] = value;
        }
    }

    entry.loaded = true;
    entry.dirty = audioProcessor.slotDirty[(size_t) slot].load();
    return true;
}

void RuvellesBrunolixAudioProcessorEditor::ensureSlotBaseline (int slot)
{
    if (! isSlotIndex (slot))
        return;

    auto& entry = slotCache[(size_t) slot];

    // Only an entry not yet loaded asks the processor to create a baseline; the display is
    // refreshed either way.
    if (! entry.loaded)
    {
        if (entry.presetId.trim().isEmpty())
            entry.presetId = fallbackPresetId;

        audioProcessor.ensureSlotBaseline (slot);
        mirrorProcessorBaseline (slot);
    }

    updatePresetDisplay();
}

void RuvellesBrunolixAudioProcessorEditor::rebaselineSlot (int slot)
{
    if (! isSlotIndex (slot))
        return;

    slotCache[(size_t) slot].loaded = false;
    audioProcessor.captureSlotBaseline (slot);
    mirrorProcessorBaseline (slot);
    updatePresetDisplay();
}

// Does not check the slot, so callers must pass 0 or 1.
void RuvellesBrunolixAudioProcessorEditor::mirrorProcessorBaseline (int slot)
{
    // One read of the processor's record: a host restore on another thread never leaves the
    // window with the baseline of one state and the mark of another.
    const auto record = audioProcessor.getSlotInfo (slot);
    auto& entry = slotCache[(size_t) slot];
    copyBaseline (record, entry);
    entry.dirty = record.dirty;
    entry.loaded = record.hasBaseline;
}

void RuvellesBrunolixAudioProcessorEditor::refreshSlotPresetName (int slot)
{
    if (! isSlotIndex (slot))
        return;

    juce::String names[2];
    audioProcessor.getSlotPresetNames (names[0], names[1]);

    // The processor never keeps an empty name.
    if (const auto name = names[slot].trim(); name.isNotEmpty())
        slotCache[(size_t) slot].presetId = name;
}

void RuvellesBrunolixAudioProcessorEditor::updatePresetDisplay()
{
    // currentSlot is clamped, so an out-of-range value shows A or B instead of indexing outside
    // the cache.
    const auto& entry = slotCache[(size_t) juce::jlimit (0, 1, currentSlot)];
    auto id = entry.presetId.trim();

    if (id.isEmpty())
        id = fallbackPresetId;

    juce::String folder, name;

    if (! splitPresetId (id, folder, name))
        name = id;

    if (name.isEmpty())
        name = "Default";

    // For example, a dirty entry whose name part is Warm reads " Warm * " on the button.
    if (entry.dirty)
        name << " *";

    presetDisplayButton.setButtonText (" " + name + " ");
}

void RuvellesBrunolixAudioProcessorEditor::refreshSlot (int slot)
{
    if (! isSlotIndex (slot))
        return;

    // If the full load fails, the entry still takes its name and dirty mark from the processor's
    // slot record, and copies the baseline only when the record has one.
    if (! loadSlotCacheFromProcessor (slot))
    {
        const auto record = audioProcessor.getSlotInfo (slot);
        auto& entry = slotCache[(size_t) slot];
        refreshSlotPresetName (slot);
        entry.dirty = record.dirty;
        entry.loaded = record.hasBaseline;

        if (entry.loaded)
            copyBaseline (record, entry);
    }

    updatePresetDisplay();
    repaint();
}

void RuvellesBrunolixAudioProcessorEditor::switchToSlot (int slot)
{
    if (! isSlotIndex (slot))
        return;

    if (slot == 0)
        audioProcessor.switchToSlotA();
    else
        audioProcessor.switchToSlotB();

    // The processor refuses a slot it cannot apply (an empty one before the first prepare); the
    // window then goes on showing, and acting on, the slot that stayed live.
    const auto live = audioProcessor.getLiveSlot();
    slotAButton.setSelected (live == 0);
    slotBButton.setSelected (live == 1);
    currentSlot = live;

    refreshSlotPresetName (live);
    ensureSlotBaseline (live);
    updatePresetDisplay();
}

void RuvellesBrunolixAudioProcessorEditor::flashSlotButton (int slot)
{
    // An out-of-range slot flashes B while isStateA is set, and A otherwise.
    if (! isSlotIndex (slot))
        slot = audioProcessor.isStateA.load() ? 1 : 0;

    flashOver (slot == 1 ? slotBButton : slotAButton, juce::Colour (slotFlashArgb), slotFlashStrength, slotFlashPulses);
}

void RuvellesBrunolixAudioProcessorEditor::followLiveSlot()
{
    // A host restore can make the other slot live behind the window's back.
    const auto live = audioProcessor.getLiveSlot();
    slotAButton.setSelected (live == 0);
    slotBButton.setSelected (live == 1);

    // The selection is always reset, but the cache is reread only when the live slot actually
    // changed.
    if (live == currentSlot)
        return;

    currentSlot = live;
    refreshSlot (live);
}

void RuvellesBrunolixAudioProcessorEditor::readSlotsFromProcessor()
{
    // Follows the live slot first, so the display refresh below shows the right entry.
    followLiveSlot();

    juce::String names[2];
    audioProcessor.getSlotPresetNames (names[0], names[1]);

    for (size_t slot = 0; slot < 2; ++slot)
    {
        // An empty name from the processor keeps the cached id, while dirty marks are always
        // copied.
        if (names[slot].isNotEmpty())
            slotCache[slot].presetId = names[slot];

        slotCache[slot].dirty = audioProcessor.slotDirty[slot].load();
    }

    updatePresetDisplay();
    repaint();
}

void RuvellesBrunolixAudioProcessorEditor::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (isClosing)
        return;

    if (source == &audioProcessor && juce::MessageManager::getInstanceWithoutCreating() != nullptr)
    {
        // Several change messages that arrive before the async update is handled collapse into one
        // reread.
        slotNamesChanged = true;
        triggerAsyncUpdate();
    }
}

void RuvellesBrunolixAudioProcessorEditor::handleAsyncUpdate()
{
    // While the window is hidden the flag stays set; followShowingState clears it and rereads
    // everything when the window shows.
    if (isClosing || ! isShowing())
        return;

    if (std::exchange (slotNamesChanged, false))
        readSlotsFromProcessor();
}
