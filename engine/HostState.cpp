/*
 * Converts the host state blob's fields to and from text: baselines as comma-separated numbers,
 * slot blobs as JUCE base64, and attributes and children read leniently. Each reader clamps or
 * rejects what it cannot use, so a damaged blob gives zeros, defaults or an empty block instead of
 * failing.
 */
#include "engine/HostState.h"

#include "engine/XmlGuard.h"

#include <cmath>

namespace HostState
{
float sanitiseNormalised (float value) noexcept
{
    // Finiteness is checked first, because comparisons alone would let a NaN through the clamp.
    return std::isfinite (value) ? juce::jlimit (0.0f, 1.0f, value) : 0.0f;
}

juce::String formatBaselineText (const Baseline& baseline)
{
    constexpr int baselineDecimals = 9;
    juce::StringArray pieces;

    for (auto value : baseline)
        pieces.add (juce::String ((double) value, baselineDecimals));

    return pieces.joinIntoString (",");
}

Baseline parseBaselineText (const juce::String& text)
{
    juce::StringArray pieces;
    pieces.addTokens (text, ",", {});
    pieces.trim();
    pieces.removeEmptyStrings();

    Baseline baseline {};

    // Pieces past numSlotParameters are ignored, and blank ones were already dropped, so "0.5,
    // ,0.25" fills positions 0 and 1 and leaves the rest 0.
    for (int i = 0; i < numSlotParameters && i < pieces.size(); ++i)
        baseline[(size_t) i] = sanitiseNormalised (pieces[i].getFloatValue());

    return baseline;
}

juce::String encodeSlotBase64 (const juce::MemoryBlock& blob)
{
    return blob.toBase64Encoding();
}

juce::MemoryBlock decodeSlotBase64 (const juce::String& text)
{
    const auto trimmed = text.trim();

    if (trimmed.isEmpty() || trimmed.length() > maxSlotTextChars)
        return {};

    // JUCE sizes the block from the count before the "." without any check, so a hostile count
    // would allocate gigabytes or throw; only a plain decimal count within the slot limit passes.
    const auto dot = trimmed.indexOfChar ('.');
    const auto count = trimmed.substring (0, dot);
    constexpr int maxCountDigits = 7;

    // No dot (-1) or a dot at the start (0) fails, and so does a count of more than seven digits,
    // before it is converted to a number.
    if (dot <= 0 || dot > maxCountDigits || ! count.containsOnly ("0123456789"))
        return {};

    const auto byteCount = count.getLargeIntValue();

    if (byteCount < 1 || byteCount > (juce::int64) XmlGuard::maxDocumentBytes)
        return {};

    juce::MemoryBlock blob;

    if (! blob.fromBase64Encoding (trimmed) || blob.getSize() != (size_t) byteCount)
        return {};

    return blob;
}

bool readIntFlag (const juce::XmlElement& xml, const char* attribute, bool valueWhenMissing)
{
    if (! xml.hasAttribute (attribute))
        return valueWhenMissing;

    return xml.getIntAttribute (attribute) != 0;
}

const juce::XmlElement* findChildIgnoringCase (const juce::XmlElement& xml, const char* name)
{
    // When several children differ only in case, the first in document order wins.
    for (auto* child : xml.getChildIterator())
        if (child->getTagName().equalsIgnoreCase (name))
            return child;

    return nullptr;
}
} // namespace HostState
