#include "engine/SlotBlob.h"

#include "engine/XmlGuard.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

namespace SlotBlob
{
namespace
{
/** Walks XML text the way juce::XmlDocument does, counting its recursion instead of building
    elements. It accepts a strict subset of what the parser accepts: wherever the two could part
    ways (the parser carries on after most errors, DTD entities expand into markup), it refuses. */
class NestingScanner
{
public:
    NestingScanner (const juce::String& text, int maxDepthToAllow)
        : p (text.getCharPointer()), maxDepth (maxDepthToAllow)
    {
    }

    bool run()
    {
        if (! skipMisc() || ! startsWith ("<") || startsWith ("<!"))
            return false;

        if (! readOpeningTag())
            return false;

        while (depth > 0)
        {
            if (! skipMisc() || p.isEmpty())
                return false;

            if (startsWith ("</"))
            {
                const auto close = p.indexOf ((juce::juce_wchar) '>');

                if (close < 0)
                    return false;

                p += close + 1;
                --depth;
            }
            else if (startsWith ("<![CDATA["))
            {
                if (! skipPast (9, "]]>"))
                    return false;
            }
            else if (startsWith ("<!"))
            {
                return false;
            }
            else if (startsWith ("<"))
            {
                if (! readOpeningTag())
                    return false;
            }
            else if (! readText())
            {
                return false;
            }
        }

        return true;
    }

private:
    static bool isBlank (juce::juce_wchar c) noexcept { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

    static bool isNameChar (juce::juce_wchar c) noexcept
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
               || c == '_' || c == '-' || c == ':' || c == '.';
    }

    bool startsWith (const char* ascii) const noexcept
    {
        auto q = p;

        for (auto* s = ascii; *s != 0; ++s, ++q)
            if (*q != (juce::juce_wchar) (unsigned char) *s)
                return false;

        return true;
    }

    bool startsWithIgnoringCase (const char* ascii) const noexcept
    {
        auto q = p;

        for (auto* s = ascii; *s != 0; ++s, ++q)
            if (juce::CharacterFunctions::toLowerCase (*q) != (juce::juce_wchar) (unsigned char) *s)
                return false;

        return true;
    }

    /** Skips openingLength characters, then everything up to and including the terminator. */
    bool skipPast (int openingLength, const char* terminator)
    {
        p += openingLength;
        const auto index = p.indexOf (juce::CharPointer_ASCII (terminator));

        if (index < 0)
            return false;

        p += index + (int) std::strlen (terminator);
        return true;
    }

    /** Blanks, comments and (before the root only) processing instructions, which the parser
        skips between tokens. After the root has opened, a processing instruction followed by text
        sends JUCE's parser into an endless loop, so there it is refused. */
    bool skipMisc()
    {
        for (;;)
        {
            while (isBlank (*p))
                ++p;

            if (startsWith ("<!--"))
            {
                if (! skipPast (4, "-->"))
                    return false;
            }
            else if (startsWith ("<?"))
            {
                if (depth > 0 || rootSeen || ! skipPast (2, "?>"))
                    return false;
            }
            else
            {
                return true;
            }
        }
    }

    bool readName()
    {
        if (! isNameChar (*p))
            return false;

        while (isNameChar (*p))
            ++p;

        return true;
    }

    bool readEntity()
    {
        ++p;

        for (auto* predefined : { "amp;", "quot;", "apos;", "lt;", "gt;" })
        {
            if (startsWithIgnoringCase (predefined))
            {
                p += (int) std::strlen (predefined);
                return true;
            }
        }

        if (*p != '#')
            return false;

        ++p;
        const auto hex = (*p == 'x' || *p == 'X');

        if (hex)
            ++p;

        constexpr juce::int64 largestCodePoint = 0x10ffff;
        const auto maxDigits = hex ? 8 : 12;
        juce::int64 code = 0;
        int digits = 0;

        for (; *p != ';'; ++p)
        {
            const auto digit = hex ? juce::CharacterFunctions::getHexDigitValue (*p)
                                   : ((*p >= '0' && *p <= '9') ? (int) (*p - '0') : -1);

            if (digit < 0 || ++digits > maxDigits)
                return false;

            code = code * (hex ? 16 : 10) + digit;
        }

        ++p;
        return digits > 0 && code > 0 && code <= largestCodePoint;
    }

    /** Character data up to, not including, the stop character; entities must be well formed. */
    bool readCharacterDataUntil (juce::juce_wchar stop)
    {
        for (;;)
        {
            const auto c = *p;

            if (c == 0)
                return false;

            if (c == stop)
                return true;

            if (c == '&')
            {
                if (! readEntity())
                    return false;
            }
            else
            {
                ++p;
            }
        }
    }

    bool readQuotedValue()
    {
        const auto quote = *p;
        ++p;

        if (! readCharacterDataUntil (quote))
            return false;

        ++p;
        return true;
    }

    /** From '<' to the end of the opening tag; an empty element leaves the depth as it was. */
    bool readOpeningTag()
    {
        ++p;
        rootSeen = true;

        if (! readName())
            return false;

        if (++depth > maxDepth)
            return false;

        for (;;)
        {
            if (! skipMisc())
                return false;

            if (startsWith ("/>"))
            {
                p += 2;
                --depth;
                return true;
            }

            if (*p == '>')
            {
                ++p;
                return true;
            }

            if (! readName() || ! skipMisc() || *p != '=')
                return false;

            ++p;

            if (! skipMisc() || (*p != '"' && *p != '\''))
                return false;

            if (! readQuotedValue())
                return false;
        }
    }

    bool readText() { return readCharacterDataUntil ('<'); }

    juce::String::CharPointerType p;
    const int maxDepth;
    int depth = 0;
    bool rootSeen = false;
};

constexpr int binaryXmlHeaderBytes = 8;

// A plain decimal number, as the writer puts it; JUCE's own reading would take "nan" and "inf"
// as they are and read any other text as 0.
bool isDecimalNumber (const juce::String& text)
{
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
        number = (double) value;
    }
    else
    {
        return {};
    }

    if (! std::isfinite (number))
        return {};

    return number;
}
} // namespace

bool isNestingWithin (const juce::String& xmlText, int maxDepth)
{
    return NestingScanner (xmlText, maxDepth).run();
}

std::unique_ptr<juce::XmlElement> xmlFromBinary (const void* data, size_t sizeInBytes)
{
    // Same framing as juce::AudioProcessor::getXmlFromBinary; only the parse is guarded.
    constexpr juce::uint32 magicXmlNumber = 0x21324356;

    if (data == nullptr || sizeInBytes <= (size_t) binaryXmlHeaderBytes
        || sizeInBytes > (size_t) std::numeric_limits<int>::max()
        || juce::ByteOrder::littleEndianInt (data) != magicXmlNumber)
        return {};

    const auto stringLength = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    if (stringLength <= 0)
        return {};

    const auto text = XmlGuard::textFromUtf8 (static_cast<const char*> (data) + binaryXmlHeaderBytes,
                                              (size_t) juce::jmin ((int) sizeInBytes - binaryXmlHeaderBytes, stringLength));

    if (! text.has_value() || ! isNestingWithin (*text, maxXmlNesting))
        return {};

    return juce::parseXML (*text);
}

std::unique_ptr<juce::XmlElement> xmlFromBinary (const juce::MemoryBlock& block)
{
    return xmlFromBinary (block.getData(), block.getSize());
}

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
    for (auto i = tree.getNumChildren(); --i >= 0;)
    {
        const auto child = tree.getChild (i);

        if (child.hasType (paramType) && child.getProperty (idProperty).toString() == id)
            tree.removeChild (i, nullptr);
    }
}

bool keepLiveParam (const juce::ValueTree& liveTree, juce::ValueTree& loadedTree, const juce::String& id)
{
    removeParamChild (loadedTree, id);

    for (const auto& child : liveTree)
    {
        if (child.hasType (paramType) && child.getProperty (idProperty).toString() == id)
        {
            loadedTree.appendChild (child.createCopy(), nullptr);
            return true;
        }
    }

    return false;
}

void resetParamValuesToDefaults (juce::ValueTree& tree, juce::AudioProcessorValueTreeState& parameters)
{
    for (auto child : tree)
    {
        if (child.hasType (paramType))
        {
            if (auto* parameter = parameters.getParameter (child.getProperty (idProperty).toString()))
            {
                const auto& range = parameter->getNormalisableRange();
                const auto normalised = juce::jlimit (0.0f, 1.0f, parameter->getDefaultValue());
                child.setProperty (valueProperty, range.snapToLegalValue (range.convertFrom0to1 (normalised)), nullptr);
            }
        }

        resetParamValuesToDefaults (child, parameters);
    }
}

void sanitiseParamValues (juce::ValueTree& tree, juce::AudioProcessorValueTreeState& parameters)
{
    for (auto child : tree)
    {
        if (! child.hasType (paramType) || ! child.hasProperty (valueProperty))
            continue;

        const auto number = readFiniteNumber (child.getProperty (valueProperty));

        if (! number.has_value())
        {
            child.removeProperty (valueProperty, nullptr);
            continue;
        }

        if (const auto* parameter = parameters.getParameter (child.getProperty (idProperty).toString()))
        {
            const auto& range = parameter->getNormalisableRange();
            const auto clamped = juce::jlimit ((double) range.start, (double) range.end, *number);

            if (clamped != *number)
                child.setProperty (valueProperty, clamped, nullptr);
        }
    }
}

bool serialiseStateToBlob (const juce::ValueTree& tree, juce::MemoryBlock& blob)
{
    blob.reset();

    if (const auto xml = tree.createXml())
        juce::AudioProcessor::copyXmlToBinary (*xml, blob);

    return ! blob.isEmpty();
}

void copyBlob (const juce::MemoryBlock& from, juce::MemoryBlock& to)
{
    if (&from != &to)
        to.replaceAll (from.getData(), from.getSize());
}

bool sameBytes (const juce::MemoryBlock& a, const juce::MemoryBlock& b) noexcept
{
    return a.getSize() == b.getSize() && (a.isEmpty() || a.matches (b.getData(), b.getSize()));
}

juce::ValueTree readSlotTree (const juce::MemoryBlock& blob, const juce::Identifier& expectedType)
{
    if (blob.isEmpty() || blob.getSize() > maxSlotBlobBytes)
        return {};

    const auto xml = xmlFromBinary (blob);

    if (xml == nullptr)
        return {};

    auto tree = juce::ValueTree::fromXml (*xml);

    if (! tree.isValid() || tree.getType() != expectedType)
        return {};

    return tree;
}
} // namespace SlotBlob
