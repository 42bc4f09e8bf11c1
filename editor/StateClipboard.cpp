#include "editor/StateClipboard.h"

#include "engine/PresetManager.h"
#include "engine/RuvellesBrunolixAudioProcessor.h"
#include "engine/SlotBlob.h"

namespace
{
int clampSlot (int slot)
{
    return juce::jlimit (0, 1, slot);
}

juce::String presetIdOrDefault (const juce::String& id)
{
    const auto trimmed = id.trim();
    return trimmed.isEmpty() ? juce::String (PresetManager::defaultPresetId) : trimmed;
}
} // namespace

StateClipboard& StateClipboard::getInstance()
{
    static StateClipboard instance;
    return instance;
}

void StateClipboard::store (const Contents& contents)
{
    const juce::ScopedLock sl (lock);
    // Not operator=: JUCE 7 copies an empty block by passing null pointers to memcpy, which is
    // undefined behaviour; replaceAll empties the block instead.
    stateData.replaceAll (contents.stateData.getData(), contents.stateData.getSize());
    presetId = contents.presetId;
    dirty = contents.dirty;
    hasBaseline = contents.hasBaseline;
    baseline = contents.baseline;
}

StateClipboard::Contents StateClipboard::read() const
{
    const juce::ScopedLock sl (lock);
    return { stateData, presetId, dirty, hasBaseline, baseline };
}

juce::MemoryBlock StateClipboard::copyStateData() const
{
    const juce::ScopedLock sl (lock);
    return stateData;
}

bool StateClipboard::copySlot (RuvellesBrunolixAudioProcessor& processor, int slot, const juce::String& slotPresetId,
                               bool slotDirty, bool slotHasBaseline, const std::vector<float>& slotBaseline)
{
    juce::MemoryBlock blob;

    if (! processor.getSlotBlob (clampSlot (slot), blob))
        return false;

    store ({ std::move (blob), presetIdOrDefault (slotPresetId), slotDirty, slotHasBaseline, slotBaseline });
    return true;
}

bool StateClipboard::isPasteable (const juce::MemoryBlock& data, const juce::Identifier& stateType)
{
    // The slot reader checks the size, the UTF-8 and the nesting before JUCE parses anything.
    return SlotBlob::readSlotTree (data, stateType).isValid();
}

bool StateClipboard::canPaste (const juce::Identifier& stateType) const
{
    // The check parses XML, so it runs on a copy, outside the lock.
    return isPasteable (copyStateData(), stateType);
}

bool StateClipboard::pasteIntoSlot (RuvellesBrunolixAudioProcessor& processor, int slot) const
{
    const auto copied = read();

    // One step in the processor, so that a host saving or restoring on its own thread never sees
    // the pasted values with the slot's old name and baseline.
    return isPasteable (copied.stateData, processor.stateType)
           && processor.importSlot (clampSlot (slot), copied.stateData,
                                    { presetIdOrDefault (copied.presetId), copied.dirty, copied.hasBaseline, copied.baseline });
}
