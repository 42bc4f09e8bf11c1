#include "editor/StateClipboard.h"

#include "engine/PresetManager.h"
#include "engine/RuvellesBrunolixAudioProcessor.h"
#include "engine/SlotBlob.h"

#include <limits>

namespace
{
/** JUCE's binary XML wrapper: a magic number, the text's length, then the UTF-8 text. */
constexpr juce::uint32 binaryXmlMagic = 0x21324356;
constexpr size_t binaryXmlHeaderBytes = 8;

/** True when the wrapped text is valid UTF-8 over the part JUCE's reader takes of it. JUCE 7's text
    functions run past the end of a truncated sequence, so nothing else may see it first. */
bool wrapsValidUtf8 (const juce::MemoryBlock& data)
{
    if (data.getSize() <= binaryXmlHeaderBytes
        || juce::ByteOrder::littleEndianInt (data.getData()) != binaryXmlMagic)
        return false;

    const auto declaredLength = (juce::int64) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data.getData(), 4));
    const auto available = (juce::int64) (data.getSize() - binaryXmlHeaderBytes);
    const auto textLength = juce::jmin (declaredLength, available);

    if (declaredLength <= 0 || declaredLength > std::numeric_limits<int>::max())
        return false;

    const auto* text = static_cast<const char*> (data.getData()) + binaryXmlHeaderBytes;
    return juce::CharPointer_UTF8::isValidString (text, (int) textLength);
}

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
    stateData = contents.stateData;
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
    return ! data.isEmpty() && data.getSize() <= SlotBlob::maxSlotBlobBytes
           && wrapsValidUtf8 (data)
           && SlotBlob::readSlotTree (data, stateType).isValid();
}

bool StateClipboard::canPaste (const juce::Identifier& stateType) const
{
    // The check parses XML, so it runs on a copy, outside the lock.
    return isPasteable (copyStateData(), stateType);
}

bool StateClipboard::pasteIntoSlot (RuvellesBrunolixAudioProcessor& processor, int slot) const
{
    const auto copied = read();
    const auto s = clampSlot (slot);

    if (! isPasteable (copied.stateData, processor.parameters.state.getType())
        || ! processor.setSlotBlob (s, copied.stateData))
        return false;

    processor.setSlotInfo (s, presetIdOrDefault (copied.presetId), copied.dirty, copied.hasBaseline, copied.baseline);
    return true;
}
