#include "engine/PresetNames.h"

#include "engine/PresetFile.h"

#include <climits>

namespace PresetNames
{
namespace
{
const juce::String presetExtension (PresetFile::fileExtension);
const juce::String invalidNameMessage ("Preset name is invalid.");
const juce::String reservedNameMessage ("Preset name is reserved on Windows.");

// Linux refuses file names above 255 bytes. A save first writes ".<name>_temp<8 hex digits>.orv",
// possibly with "_<n>" when that name is taken, so a name must leave room for that.
constexpr size_t maxFileNameBytes = 255;
constexpr size_t temporaryNameOverhead = 1 + 5 + 8 + 4 + 4;

bool isForbiddenCharacter (juce::juce_wchar c)
{
    return c < 32 || juce::String ("\"*/:<>?\\|").containsChar (c);
}

// Also every extension left at the end: resolving an id cuts one extension off its end, so a name
// still ending in one would be saved as one file and then loaded, and deleted, as another.
juce::String dropTrailingDotsBlanksAndExtensions (juce::String text)
{
    for (;;)
    {
        while (text.isNotEmpty() && (text.endsWithChar ('.') || text.endsWithChar (' ')))
            text = text.dropLastCharacters (1);

        text = text.trim();

        if (! text.endsWithIgnoreCase (presetExtension))
            return text;

        text = text.dropLastCharacters (presetExtension.length());
    }
}

bool isDotName (const juce::String& text)
{
    return text.isEmpty() || text == "." || text == "..";
}

// Reads the rest of a COM/LPT name the way the C library's atoi does: leading white space and a
// sign skipped, then the digits up to the first other character; 0 when there are none.
long long readLeadingInteger (juce::String::CharPointerType p)
{
    while (juce::CharacterFunctions::isWhitespace (*p))
        ++p;

    bool negative = false;

    if (*p == '+' || *p == '-')
        negative = (p.getAndAdvance() == '-');

    long long value = 0;

    for (; *p >= '0' && *p <= '9'; ++p)
        value = std::min (value * 10 + (*p - '0'), (long long) INT_MAX);

    return negative ? -value : value;
}
} // namespace

juce::String sanitisePresetName (const juce::String& typedName, juce::String& errorOut)
{
    errorOut.clear();

    auto text = typedName.trim();

    if (text.endsWithIgnoreCase (presetExtension))
        text = text.dropLastCharacters (presetExtension.length());

    juce::String replaced;
    replaced.preallocateBytes (text.getNumBytesAsUTF8());

    for (auto c : text)
        replaced << (isForbiddenCharacter (c) ? juce::juce_wchar (' ') : c);

    text = replaced;

    while (text.contains ("  "))
        text = text.replace ("  ", " ");

    text = dropTrailingDotsBlanksAndExtensions (text.trim());

    if (isDotName (text))
    {
        errorOut = invalidNameMessage;
        return {};
    }

    if (isReservedWindowsName (text.toUpperCase()))
    {
        errorOut = reservedNameMessage;
        return {};
    }

    if (text.length() > maxNameLength)
        text = dropTrailingDotsBlanksAndExtensions (text.substring (0, maxNameLength).trim());

    if (isDotName (text) || ! isUsableFileName (text))
    {
        errorOut = invalidNameMessage;
        return {};
    }

    return text;
}

bool isReservedWindowsName (const juce::String& upperCaseName)
{
    if (upperCaseName == "CON" || upperCaseName == "PRN" || upperCaseName == "AUX" || upperCaseName == "NUL")
        return true;

    if (upperCaseName.startsWith ("COM") || upperCaseName.startsWith ("LPT"))
    {
        const auto number = readLeadingInteger (upperCaseName.substring (3).getCharPointer());
        return number >= 1 && number <= 9;
    }

    return false;
}

bool isUsableFileName (const juce::String& name)
{
    for (const auto& part : juce::StringArray::fromTokens (name, "/", {}))
    {
        // A leading "~" makes the path absolute (a home folder); a leading "." hides the file,
        // and hidden files are never listed as presets.
        if (part.startsWithChar ('~') || part.startsWithChar ('.'))
            return false;

        if (part.getNumBytesAsUTF8() + presetExtension.getNumBytesAsUTF8() + temporaryNameOverhead > maxFileNameBytes)
            return false;
    }

    // A name ending in "/" would save a file named just ".orv", hidden like the rest.
    return name.isNotEmpty() && ! name.endsWithChar ('/');
}
} // namespace PresetNames
