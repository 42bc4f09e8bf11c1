#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

class RuvellesBrunolixAudioProcessor;

/** The one copied slot of the process, shared by every editor: a slot blob with the slot's preset
    id, dirty mark and baseline. Every read and write of the members takes the lock, held only while
    they are copied in or out.

    Nothing that leaves it for JUCE's text and XML readers is unchecked: data that is not a readable
    slot blob of the expected type (wrong size, wrong framing, malformed UTF-8, unreadable XML) can
    neither be offered for pasting nor pasted. */
class StateClipboard
{
public:
    static StateClipboard& getInstance();

    /** Everything one copy holds. */
    struct Contents
    {
        juce::MemoryBlock stateData;
        juce::String presetId;
        bool dirty = false;
        bool hasBaseline = false;
        std::vector<float> baseline;
    };

    /** Replaces all five members at once. */
    void store (const Contents& contents);

    /** A copy of all five members, taken at once. */
    Contents read() const;

    /** Exports the slot from the processor and stores it with the slot's preset id (trimmed; the
        default preset's id when empty), dirty mark and baseline. A failed export leaves the
        clipboard as it was and returns false. */
    bool copySlot (RuvellesBrunolixAudioProcessor& processor, int slot, const juce::String& slotPresetId,
                   bool slotDirty, bool slotHasBaseline, const std::vector<float>& slotBaseline);

    /** True when the held data is a slot blob the processor's state type accepts. */
    bool canPaste (const juce::Identifier& stateType) const;

    /** Puts the held slot into the processor's slot with its preset id, dirty mark and baseline.
        False, and nothing changed, when the data cannot be pasted or the processor refuses it. */
    bool pasteIntoSlot (RuvellesBrunolixAudioProcessor& processor, int slot) const;

    /** The checks behind canPaste: 1 byte to 1 MiB, JUCE's binary XML framing around valid UTF-8,
        XML that reads as a tree of the given type. */
    static bool isPasteable (const juce::MemoryBlock& data, const juce::Identifier& stateType);

private:
    StateClipboard() = default;

    juce::MemoryBlock copyStateData() const;

    mutable juce::CriticalSection lock;
    juce::MemoryBlock stateData;
    juce::String presetId;
    bool dirty = false;
    bool hasBaseline = false;
    std::vector<float> baseline;

    JUCE_DECLARE_NON_COPYABLE (StateClipboard)
};
