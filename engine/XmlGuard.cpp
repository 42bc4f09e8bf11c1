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

        if (lead == 0)
            return false;

        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        size_t length = 0;
        juce::uint32 smallest = 0;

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

        auto codePoint = (juce::uint32) (lead & (0x7f >> length));

        for (size_t k = 1; k < length; ++k)
        {
            const auto next = bytes[i + k];

            if ((next & 0xc0) != 0x80)
                return false;

            codePoint = (codePoint << 6) | (juce::uint32) (next & 0x3f);
        }

        if (codePoint < smallest || codePoint > largestCodePoint
            || (codePoint >= firstSurrogate && codePoint <= lastSurrogate))
            return false;

        i += length;
    }

    return true;
}
} // namespace

bool isValidUtf8 (const void* data, size_t numBytes) noexcept
{
    if (numBytes == 0)
        return true;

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

    const auto* terminator = std::memchr (data, 0, numBytes);
    const auto length = terminator != nullptr ? (size_t) (static_cast<const char*> (terminator) - static_cast<const char*> (data))
                                              : numBytes;

    if (length == 0 || ! isValidUtf8 (data, length))
        return {};

    return juce::String::fromUTF8 (static_cast<const char*> (data), (int) length);
}
} // namespace XmlGuard
