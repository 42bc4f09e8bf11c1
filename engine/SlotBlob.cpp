/*
 * Turns the parameter tree's state into a slot blob and back, and makes the small edits on such
 * trees that the store and apply paths share. Writing goes through JUCE's binary XML framing.
 * Reading goes through XmlGuard, which checks the bytes and the nesting before JUCE parses them;
 * text elements are then dropped so a value tree can be built, and the root type is checked. The
 * edit helpers find "PARAM" children by exact id. Only resetParamValuesToDefaults recurses; the
 * other helpers touch direct children alone.
 */
#include "engine/SlotBlob.h"

#include "engine/XmlGuard.h"

#include <cmath>
#include <optional>

namespace SlotBlob
{
namespace
{
// A plain decimal number, as the writer puts it; JUCE's own reading would take "nan" and "inf"
// as they are and read any other text as 0.
bool isDecimalNumber (const juce::String& text)
{
    // Accepts an optional sign, then digits with an optional fraction (at least one digit in all,
    // so "." and "-" fail), then an optional exponent that needs digits of its own. For example
    // "-1.5e3" passes, while "1e" and "0x10" fail.
    auto p = text.getCharPointer();

    const auto skipDigits = [&p]
    {
        int count = 0;

        for (; *p >= '0' && *p <= '9'; ++p)
            ++count;

        return count;
    };

    if (*p == '+' || *p == '-')
        ++p;

    auto digits = skipDigits();

    if (*p == '.')
    {
        ++p;
        digits += skipDigits();
    }

    if (digits == 0)
        return false;

    if (*p == 'e' || *p == 'E')
    {
        ++p;

        if (*p == '+' || *p == '-')
            ++p;

        if (skipDigits() == 0)
            return false;
    }

    // Any character left over fails, inner blanks included; the caller trims only the two ends.
    return p.isEmpty();
}

std::optional<double> readFiniteNumber (const juce::var& value)
{
    double number = 0.0;

    if (value.isString())
    {
        const auto text = value.toString().trim();

        if (! isDecimalNumber (text))
            return {};

        number = text.getDoubleValue();
    }
    else if (value.isInt() || value.isInt64() || value.isDouble() || value.isBool())
    {
        // Numeric and bool vars convert directly, a bool to 0 or 1; arrays, objects, void and
        // binary vars are refused.
        number = (double) value;
    }
    else
    {
        return {};
    }

    // Runs after both branches because a double var can itself hold NaN or an infinity.
    if (! std::isfinite (number))
        return {};

    return number;
}

bool isParamChild (const juce::ValueTree& child, const juce::String& id)
{
    return child.hasType (paramType) && child.getProperty (idProperty).toString() == id;
}

int indexOfParamChild (const juce::ValueTree& tree, const juce::String& id)
{
    for (int i = 0; i < tree.getNumChildren(); ++i)
        if (isParamChild (tree.getChild (i), id))
            return i;

    return -1;
}
} // namespace

void stripPresetProperties (juce::ValueTree& tree)
{
    tree.removeProperty (isStateAProperty, nullptr);
    tree.removeProperty (presetNameProperty, nullptr);
}

void stripNonSlotProperties (juce::ValueTree& tree)
{
    stripPresetProperties (tree);
    removeParamChild (tree, bypassId);
}

void removeParamChild (juce::ValueTree& tree, const juce::String& id)
{
    // Walks down from the last child, so a removal never shifts a child still to be visited.
    for (auto i = tree.getNumChildren(); --i >= 0;)
        if (isParamChild (tree.getChild (i), id))
            tree.removeChild (i, nullptr);
}

bool keepLiveParam (const juce::ValueTree& liveTree, juce::ValueTree& loadedTree, const juce::String& id)
{
    const auto liveIndex = indexOfParamChild (liveTree, id);

    // The live tree has no such child, so every copy in the loaded tree goes and the caller learns
    // that nothing was kept.
    if (liveIndex < 0)
    {
        removeParamChild (loadedTree, id);
        return false;
    }

    const auto liveChild = liveTree.getChild (liveIndex);
    const auto keptIndex = indexOfParamChild (loadedTree, id);

    if (keptIndex < 0)
    {
        // The copy goes at the live index, capped at the child count: live index 5 in a loaded
        // tree of 3 children appends at 3.
        loadedTree.addChild (liveChild.createCopy(), juce::jmin (liveIndex, loadedTree.getNumChildren()), nullptr);
        return true;
    }

    // Removes every further match above keptIndex, walking down so that the indices still to visit
    // stay put; the first match stays.
    for (auto i = loadedTree.getNumChildren(); --i > keptIndex;)
        if (isParamChild (loadedTree.getChild (i), id))
            loadedTree.removeChild (i, nullptr);

    // Only the value changes, so the child keeps its attributes as the document wrote them.
    auto kept = loadedTree.getChild (keptIndex);

    // A live child without a value takes the value from the kept one too, so that it loads as a
    // missing value would.
    if (liveChild.hasProperty (valueProperty))
        kept.setProperty (valueProperty, liveChild.getProperty (valueProperty), nullptr);
    else
        kept.removeProperty (valueProperty, nullptr);

    return true;
}

bool setParamValue (juce::ValueTree& tree, const juce::String& id, const juce::var& value)
{
    auto found = false;

    // Every direct match is set, not only the first.
    for (auto child : tree)
    {
        if (isParamChild (child, id))
        {
            child.setProperty (valueProperty, value, nullptr);
            found = true;
        }
    }

    return found;
}

void resetParamValuesToDefaults (juce::ValueTree& tree, juce::AudioProcessorValueTreeState& parameters)
{
    for (auto child : tree)
    {
        if (child.hasType (paramType))
        {
            if (auto* parameter = parameters.getParameter (child.getProperty (idProperty).toString()))
            {
                // The default is normalised, so it is clamped to 0..1, mapped into the range's own
                // units and snapped to a legal step: a linear range 0 to 10 with step 1 and
                // default 0.3 gives 3.
                const auto& range = parameter->getNormalisableRange();
                const auto normalised = juce::jlimit (0.0f, 1.0f, parameter->getDefaultValue());
                child.setProperty (valueProperty, range.snapToLegalValue (range.convertFrom0to1 (normalised)), nullptr);
            }
        }

        // Recurses into every child, so "PARAM" children are reset at any depth.
        resetParamValuesToDefaults (child, parameters);
    }
}

void sanitiseParamValues (juce::ValueTree& tree, juce::AudioProcessorValueTreeState& parameters)
{
    for (auto child : tree)
    {
        // Only direct children are checked; a child without a value is left without one.
        if (! child.hasType (paramType) || ! child.hasProperty (valueProperty))
            continue;

        const auto number = readFiniteNumber (child.getProperty (valueProperty));

        if (! number.has_value())
        {
            // Removes the value even when the id names no parameter.
            child.removeProperty (valueProperty, nullptr);
            continue;
        }

        if (const auto* parameter = parameters.getParameter (child.getProperty (idProperty).toString()))
        {
            const auto& range = parameter->getNormalisableRange();
            // Clamps in the range's own units: in a range of -24 to 24, the value 30 becomes 24.
            // The value is written only when it changed, so an in-range string such as "0.5" stays
            // a string.
            const auto clamped = juce::jlimit ((double) range.start, (double) range.end, *number);

            if (clamped != *number)
                child.setProperty (valueProperty, clamped, nullptr);
        }
    }
}

juce::ValueTree treeFromXml (juce::XmlElement& xml)
{
    xml.deleteAllTextElements();

    // The recursion only strips text from deeper elements. The trees built for the children are
    // discarded, and the root's fromXml builds the whole tree once.
    for (auto* child : xml.getChildIterator())
        (void) treeFromXml (*child);

    return juce::ValueTree::fromXml (xml);
}

bool serialiseStateToBlob (const juce::ValueTree& tree, juce::MemoryBlock& blob)
{
    // Reset first, so that a tree giving no XML leaves an empty blob and the call returns false.
    blob.reset();

    if (const auto xml = tree.createXml())
        juce::AudioProcessor::copyXmlToBinary (*xml, blob);

    return ! blob.isEmpty();
}

void copyBlob (const juce::MemoryBlock& from, juce::MemoryBlock& to)
{
    // A block copied onto itself is left as it is.
    if (&from != &to)
        to.replaceAll (from.getData(), from.getSize());
}

bool sameBytes (const juce::MemoryBlock& a, const juce::MemoryBlock& b) noexcept
{
    // Two empty blocks match without matches() being called on them.
    return a.getSize() == b.getSize() && (a.isEmpty() || a.matches (b.getData(), b.getSize()));
}

juce::ValueTree readSlotTree (const juce::MemoryBlock& blob, const juce::Identifier& expectedType)
{
    // Empty blobs and blobs over XmlGuard's byte limit are refused before any decoding.
    if (blob.isEmpty() || blob.getSize() > XmlGuard::maxDocumentBytes)
        return {};

    const auto xml = XmlGuard::xmlFromBinary (blob);

    if (xml == nullptr)
        return {};

    auto tree = treeFromXml (*xml);

    // fromXml can give an invalid tree. A valid tree whose root type differs is refused too.
    if (! tree.isValid() || tree.getType() != expectedType)
        return {};

    return tree;
}
} // namespace SlotBlob
