/*
 * Test helpers that read back and compare what a clipboard paste can change in a processor, and
 * build blobs for paste input: well-formed ones, ones whose framing claims a text length of the
 * caller's choosing, and seeded random bytes. A test takes a ProcessorPicture before and after a
 * paste and compares them with ==, so a rejected paste can be shown to have left every field as it
 * was.
 */
#pragma once

#include "engine/SlotTestHelpers.h"

#include <cstring>
#include <vector>

namespace brunolix::test
{
// Slot 0 gives the A name; any other slot gives B.
inline juce::String presetOf (RuvellesBrunolixAudioProcessor& p, int slot)
{
    juce::String a, b;
    p.getSlotPresetNames (a, b);
    return slot == 0 ? a : b;
}

// Copies the slot's baseline into a vector so it can be compared with ==; slot indexes
// slotBaseline unchecked, so it must be 0 or 1.
inline std::vector<float> baselineOf (RuvellesBrunolixAudioProcessor& p, int slot)
{
    return { p.slotBaseline[(size_t) slot].begin(), p.slotBaseline[(size_t) slot].end() };
}

/** Everything a paste could change in a processor. */
struct ProcessorPicture
{
    ParameterSnapshot values;
    juce::String presetA, presetB;
    std::vector<float> baselineA, baselineB;
    bool hasBaselineA, hasBaselineB, dirtyA, dirtyB;
    juce::MemoryBlock blobA, blobB;

    explicit ProcessorPicture (RuvellesBrunolixAudioProcessor& p)
        : values (snapshot (p)), presetA (presetOf (p, 0)), presetB (presetOf (p, 1)),
          baselineA (baselineOf (p, 0)), baselineB (baselineOf (p, 1)),
          hasBaselineA (p.slotHasBaseline[0]), hasBaselineB (p.slotHasBaseline[1]),
          dirtyA (p.slotDirty[0]), dirtyB (p.slotDirty[1])
    {
        // The blob copies are taken under the same spin lock the processor's slotBlobLock users
        // take, so the copy is never read mid-write.
        const juce::SpinLock::ScopedLockType lock (p.slotBlobLock);
        blobA = p.slotBlob[0];
        blobB = p.slotBlob[1];
    }

    // Every captured field takes part, so a change in any one of them makes two pictures unequal.
    bool operator== (const ProcessorPicture& o) const
    {
        return values == o.values && presetA == o.presetA && presetB == o.presetB
               && baselineA == o.baselineA && baselineB == o.baselineB
               && hasBaselineA == o.hasBaselineA && hasBaselineB == o.hasBaselineB
               && dirtyA == o.dirtyA && dirtyB == o.dirtyB && blobA == o.blobA && blobB == o.blobB;
    }
};

/** Bytes in JUCE's binary XML framing, with a declared text length of the caller's choosing. */
inline juce::MemoryBlock framed (const void* text, size_t bytes, juce::int64 declaredLength)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    // The declared length is written apart from the bytes that follow, so a frame can claim more
    // or less text than it holds.
    out.writeInt ((int) declaredLength);
    out.write (text, bytes);
    return out.getMemoryBlock();
}

inline juce::MemoryBlock framedText (const char* text, juce::int64 extraDeclared = 0)
{
    const auto bytes = std::strlen (text);
    // For "abc" with extraDeclared 5, three bytes are written but eight are declared.
    return framed (text, bytes, (juce::int64) bytes + extraDeclared);
}

/** A well-formed blob of the given tree type, padded to grow it. */
inline juce::MemoryBlock validBlobOf (const juce::String& type, int padding = 0)
{
    juce::XmlElement xml (type);
    // Each padding unit adds one "x" to the attribute, so a larger padding makes a larger blob.
    xml.setAttribute ("pad", juce::String::repeatedString ("x", padding));
    return wrapXml (xml);
}

inline juce::MemoryBlock randomBytes (int seed, size_t size)
{
    // A seeded Random gives the same bytes for the same seed, so a failing case can be run again.
    juce::Random random (seed);
    juce::MemoryBlock block (size);
    for (size_t i = 0; i < block.getSize(); ++i)
        block[i] = (char) random.nextInt (256);
    return block;
}
} // namespace brunolix::test
