/*
 * Reads the binary XML framing of a stored state, and hands its text to JUCE's parser only after
 * checks that the parser does not make itself. xmlFromBinary checks the header and the declared
 * length. textFromUtf8 ends the text at the first zero byte and requires strict UTF-8. parse runs
 * NestingScanner over the text and calls juce::parseXML only when the scanner has walked to the
 * end of the root element within the depth limit. The scanner keeps its read position, the current
 * depth and whether a root has opened; every reading step moves that position forward or fails.
 */
#include "engine/XmlGuard.h"

#include <cstring>
#include <limits>

namespace XmlGuard
{
namespace
{
// JUCE's own check lets overlong forms and surrogates through; they decode to characters other
// than the bytes say (an overlong zero ends the text early), so they are refused as well.
bool isStrictUtf8 (const unsigned char* bytes, size_t numBytes) noexcept
{
    constexpr juce::uint32 largestCodePoint = 0x10ffff;
    constexpr juce::uint32 firstSurrogate = 0xd800, lastSurrogate = 0xdfff;

    for (size_t i = 0; i < numBytes;)
    {
        const auto lead = bytes[i];

        // A zero byte anywhere fails, so validated text cannot end early at an embedded zero.
        if (lead == 0)
            return false;

        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        size_t length = 0;
        juce::uint32 smallest = 0;

        // Lead bytes 0xc0 and 0xc1 only begin overlong two-byte forms, and 0xf5 and above begin
        // sequences past U+10FFFF. These, and stray continuation bytes 0x80 to 0xbf, all reach the
        // else.
        if (lead >= 0xc2 && lead < 0xe0)
        {
            length = 2;
            smallest = 0x80;
        }
        else if (lead >= 0xe0 && lead < 0xf0)
        {
            length = 3;
            smallest = 0x800;
        }
        else if (lead >= 0xf0 && lead < 0xf5)
        {
            length = 4;
            smallest = 0x10000;
        }
        else
        {
            return false;
        }

        if (numBytes - i < length)
            return false;

        // The expression 0x7f >> length keeps the lead's payload bits: 0x1f for two bytes, 0x0f
        // for three, 0x07 for four. The bytes e2 82 ac build 0x2, then 0x82, then 0x20ac.
        auto codePoint = (juce::uint32) (lead & (0x7f >> length));

        for (size_t k = 1; k < length; ++k)
        {
            const auto next = bytes[i + k];

            if ((next & 0xc0) != 0x80)
                return false;

            codePoint = (codePoint << 6) | (juce::uint32) (next & 0x3f);
        }

        // The smallest value catches overlong forms: e0 80 80 decodes to 0, which is below 0x800.
        if (codePoint < smallest || codePoint > largestCodePoint
            || (codePoint >= firstSurrogate && codePoint <= lastSurrogate))
            return false;

        i += length;
    }

    return true;
}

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
        // After blanks, comments and processing instructions, the text must open a root element; a
        // leading DOCTYPE or any other "<!" is refused.
        if (! skipMisc() || ! startsWith ("<") || startsWith ("<!"))
            return false;

        if (! readOpeningTag())
            return false;

        // The loop stops once the root closes, so whatever follows the root's end is not scanned.
        while (depth > 0)
        {
            if (! skipMisc() || p.isEmpty())
                return false;

            if (startsWith ("</"))
            {
                // A closing tag is skipped to its '>' without its name being compared with the
                // open element's; only the depth is counted.
                const auto close = p.indexOf ((juce::juce_wchar) '>');

                if (close < 0)
                    return false;

                p += close + 1;
                --depth;
            }
            else if (startsWith ("<![CDATA["))
            {
                // 9 is the length of "<![CDATA[".
                if (! skipPast (9, "]]>"))
                    return false;
            }
            else if (startsWith ("<!"))
            {
                // Any other "<!" inside the root, such as a DOCTYPE, is refused.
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

        // The text's terminating zero matches no pattern character, so a comparison never reads
        // past the end.
        for (auto* s = ascii; *s != 0; ++s, ++q)
            if (*q != (juce::juce_wchar) (unsigned char) *s)
                return false;

        return true;
    }

    bool startsWithIgnoringCase (const char* ascii) const noexcept
    {
        auto q = p;

        // Only the text side is lowered, so every pattern passed here must already be lower case.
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
                // Processing instructions pass only before the root's opening tag.
                if (depth > 0 || rootSeen || ! skipPast (2, "?>"))
                    return false;
            }
            else
            {
                return true;
            }
        }
    }

    // A name that starts with a digit, '-' or '.' is no XML name: JUCE's parser takes it, but its
    // elements and attributes assert on it.
    bool readName()
    {
        const auto first = *p;

        if (! isNameChar (first) || (first >= '0' && first <= '9') || first == '-' || first == '.')
            return false;

        // Only ASCII name characters are taken. A non-ASCII name therefore stops short, and the
        // check that follows it for '=', '>' or "/>" fails.
        while (isNameChar (*p))
            ++p;

        return true;
    }

    bool readEntity()
    {
        ++p;

        // The named entities are matched ignoring case; any other name is refused.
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
        // The digit caps keep the code far from int64 overflow, at most 0xffffffff in hex and
        // below 10^12 in decimal. Leading zeros count toward the cap, so a thirteen-digit decimal
        // reference fails.
        const auto maxDigits = hex ? 8 : 12;
        juce::int64 code = 0;
        int digits = 0;

        // The terminating zero is no digit, so an unterminated reference fails instead of running
        // past the end.
        for (; *p != ';'; ++p)
        {
            const auto digit = hex ? juce::CharacterFunctions::getHexDigitValue (*p)
                                   : ((*p >= '0' && *p <= '9') ? (int) (*p - '0') : -1);

            if (digit < 0 || ++digits > maxDigits)
                return false;

            code = code * (hex ? 16 : 10) + digit;
        }

        ++p;
        // Needs at least one digit and a code from 1 to 0x10ffff: "&#0;" and "&#x;" fail, while
        // "&#x41;" passes.
        return digits > 0 && code > 0 && code <= largestCodePoint;
    }

    /** Character data up to, not including, the stop character; entities must be well formed. */
    bool readCharacterDataUntil (juce::juce_wchar stop)
    {
        for (;;)
        {
            const auto c = *p;

            // Reaching the end of the text before the stop character means an unterminated value
            // or text.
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

        // The caller has checked for a single or a double quote, and only the same character
        // closes the value.
        if (! readCharacterDataUntil (quote))
            return false;

        ++p;
        return true;
    }

    /** From '<' to the end of the opening tag; an empty element leaves the depth as it was. */
    bool readOpeningTag()
    {
        ++p;
        // Set from the first opening tag on, so that skipMisc refuses processing instructions from
        // then on.
        rootSeen = true;

        if (! readName())
            return false;

        // Counts this element as open: with a maxDepth of 3, a fourth nested element fails.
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

            // An attribute needs a name, then '=' (blanks and comments may stand on either side),
            // then a quoted value.
            if (! readName() || ! skipMisc() || *p != '=')
                return false;

            ++p;

            if (! skipMisc() || (*p != '"' && *p != '\''))
                return false;

            if (! readQuotedValue())
                return false;
        }
    }

    // Text runs up to the next '<', and every '&' in it must begin a well-formed entity.
    bool readText() { return readCharacterDataUntil ('<'); }

    juce::String::CharPointerType p;
    const int maxDepth;
    int depth = 0;
    bool rootSeen = false;
};

// Four bytes of magic number followed by four bytes of declared text length, both little-endian.
constexpr int binaryXmlHeaderBytes = 8;
} // namespace

bool isValidUtf8 (const void* data, size_t numBytes) noexcept
{
    if (numBytes == 0)
        return true;

    // JUCE's check takes an int length, so a larger size is refused rather than cut short.
    if (data == nullptr || numBytes > (size_t) std::numeric_limits<int>::max())
        return false;

    const auto* text = static_cast<const char*> (data);
    return juce::CharPointer_UTF8::isValidString (text, (int) numBytes)
           && isStrictUtf8 (reinterpret_cast<const unsigned char*> (text), numBytes);
}

std::optional<juce::String> textFromUtf8 (const void* data, size_t numBytes)
{
    if (data == nullptr || numBytes == 0)
        return {};

    // The text ends at the first zero byte: with 10 bytes and a zero at index 6, the text is 6
    // bytes long.
    const auto* terminator = std::memchr (data, 0, numBytes);
    const auto length = terminator != nullptr ? (size_t) (static_cast<const char*> (terminator) - static_cast<const char*> (data))
                                              : numBytes;

    if (length == 0 || ! isValidUtf8 (data, length))
        return {};

    return juce::String::fromUTF8 (static_cast<const char*> (data), (int) length);
}

bool isNestingWithin (const juce::String& xmlText, int maxDepth)
{
    return NestingScanner (xmlText, maxDepth).run();
}

std::unique_ptr<juce::XmlElement> parse (const juce::String& xmlText)
{
    if (! isNestingWithin (xmlText, maxNesting))
        return {};

    return juce::parseXML (xmlText);
}

std::unique_ptr<juce::XmlElement> xmlFromBinary (const void* data, size_t sizeInBytes)
{
    // Same framing as juce::AudioProcessor::getXmlFromBinary; only the text and the parse are guarded.
    constexpr juce::uint32 magicXmlNumber = 0x21324356;

    // The block needs more bytes than the 8-byte header, a size that fits in an int, and the magic
    // number in its first four bytes.
    if (data == nullptr || sizeInBytes <= (size_t) binaryXmlHeaderBytes
        || sizeInBytes > (size_t) std::numeric_limits<int>::max()
        || juce::ByteOrder::littleEndianInt (data) != magicXmlNumber)
        return {};

    const auto stringLength = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    // A declared length of zero or below is refused.
    if (stringLength <= 0)
        return {};

    // The text runs to the declared length or to the block's end, whichever comes first: a
    // 100-byte block that declares 500 gives 92 bytes.
    const auto text = textFromUtf8 (static_cast<const char*> (data) + binaryXmlHeaderBytes,
                                    (size_t) juce::jmin ((int) sizeInBytes - binaryXmlHeaderBytes, stringLength));

    return text.has_value() ? parse (*text) : nullptr;
}

std::unique_ptr<juce::XmlElement> xmlFromBinary (const juce::MemoryBlock& block)
{
    return xmlFromBinary (block.getData(), block.getSize());
}
} // namespace XmlGuard
