#include "engine/PresetFile.h"

#include "engine/SlotBlob.h"
#include "engine/XmlGuard.h"

#include <cstring>
#include <optional>

namespace PresetFile
{
namespace
{
bool startsWith (const char* text, size_t remaining, const char* prefix)
{
    const auto length = std::strlen (prefix);
    return remaining >= length && std::memcmp (text, prefix, length) == 0;
}

// Index just past the first occurrence of terminator at or after start, or size when it is missing.
size_t skipPast (const char* text, size_t size, size_t start, const char* terminator)
{
    const auto length = std::strlen (terminator);

    for (auto i = start; i + length <= size; ++i)
        if (std::memcmp (text + i, terminator, length) == 0)
            return i + length;

    return size;
}

// Index just past the '>' that closes a tag, skipping quoted attribute values; size when missing.
size_t skipTag (const char* text, size_t size, size_t start, bool& selfClosing)
{
    char quote = 0;
    char previous = 0;

    for (auto i = start; i < size; ++i)
    {
        const auto c = text[i];

        if (quote != 0)
        {
            if (c == quote)
                quote = 0;
        }
        else if (c == '"' || c == '\'')
        {
            quote = c;
        }
        else if (c == '>')
        {
            selfClosing = (previous == '/');
            return i + 1;
        }

        previous = c;
    }

    selfClosing = false;
    return size;
}

// A document type declaration may hold an internal subset in brackets with tags of its own.
size_t skipDeclaration (const char* text, size_t size, size_t start)
{
    int brackets = 0;

    for (auto i = start; i < size; ++i)
    {
        if (text[i] == '[')
            ++brackets;
        else if (text[i] == ']')
            --brackets;
        else if (text[i] == '>' && brackets <= 0)
            return i + 1;
    }

    return size;
}
// UTF-16 behind its byte order mark is converted unit by unit, which no byte sequence can
// derail; everything else must be valid UTF-8 (JUCE would read it as Windows-1252 otherwise, and
// bytes after a zero byte would reach its UTF-8 walker unchecked).
std::optional<juce::String> decodeText (const void* data, size_t sizeInBytes)
{
    if (sizeInBytes >= 2 && (juce::CharPointer_UTF16::isByteOrderMarkBigEndian (data)
                             || juce::CharPointer_UTF16::isByteOrderMarkLittleEndian (data)))
        return juce::String::createStringFromData (data, (int) sizeInBytes);

    constexpr size_t utf8MarkBytes = 3;
    const auto* bytes = static_cast<const char*> (data);

    if (sizeInBytes >= utf8MarkBytes && juce::CharPointer_UTF8::isByteOrderMark (bytes))
        return XmlGuard::textFromUtf8 (bytes + utf8MarkBytes, sizeInBytes - utf8MarkBytes);

    return XmlGuard::textFromUtf8 (bytes, sizeInBytes);
}
} // namespace

bool exceedsNestingDepth (const char* text, size_t sizeInBytes, int maxDepth)
{
    int depth = 0;
    size_t i = 0;

    while (i < sizeInBytes)
    {
        if (text[i] != '<')
        {
            ++i;
            continue;
        }

        const auto* here = text + i;
        const auto remaining = sizeInBytes - i;

        if (startsWith (here, remaining, "<!--"))
        {
            i = skipPast (text, sizeInBytes, i + 4, "-->");
        }
        else if (startsWith (here, remaining, "<![CDATA["))
        {
            i = skipPast (text, sizeInBytes, i + 9, "]]>");
        }
        else if (startsWith (here, remaining, "<?"))
        {
            i = skipPast (text, sizeInBytes, i + 2, "?>");
        }
        else if (startsWith (here, remaining, "<!"))
        {
            i = skipDeclaration (text, sizeInBytes, i + 2);
        }
        else if (startsWith (here, remaining, "</"))
        {
            --depth;
            i = skipPast (text, sizeInBytes, i + 2, ">");
        }
        else
        {
            bool selfClosing = false;
            i = skipTag (text, sizeInBytes, i + 1, selfClosing);

            if (depth + 1 > maxDepth)
                return true;

            if (! selfClosing)
                ++depth;
        }
    }

    return false;
}

std::unique_ptr<juce::XmlElement> parse (const void* data, size_t sizeInBytes)
{
    if (data == nullptr || sizeInBytes == 0 || sizeInBytes > static_cast<size_t> (maxFileBytes))
        return {};

    if (exceedsNestingDepth (static_cast<const char*> (data), sizeInBytes, maxNestingDepth))
        return {};

    const auto text = decodeText (data, sizeInBytes);

    if (! text.has_value())
        return {};

    // The byte count above is blind to malformed markup, after which JUCE's parser still nests
    // (a stray quote in a tag), and to a processing instruction inside the root, on which it
    // loops for ever; the full scan of the decoded text refuses both.
    if (! SlotBlob::isNestingWithin (*text, maxNestingDepth))
        return {};

    return juce::XmlDocument::parse (*text);
}

std::unique_ptr<juce::XmlElement> read (const juce::File& file)
{
    if (file.getFullPathName().isEmpty() || ! file.existsAsFile() || file.getSize() > maxFileBytes)
        return {};

    juce::FileInputStream stream (file);

    if (! stream.openedOk())
        return {};

    // Read at most one byte past the limit, so a file that grew since the size check is refused too.
    juce::MemoryBlock bytes;
    stream.readIntoMemoryBlock (bytes, maxFileBytes + 1);

    return parse (bytes.getData(), bytes.getSize());
}

WriteOutcome writeThroughTemporary (const juce::File& target, const juce::MemoryBlock& bytes, int bufferSize)
{
    // Hidden, so that the leftover of an interrupted save is never listed as a preset.
    const juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);

    {
        juce::FileOutputStream stream (temporary.getFile(), static_cast<size_t> (bufferSize));

        if (! stream.openedOk())
            return WriteOutcome::couldNotOpen;

        const auto wroteAll = stream.write (bytes.getData(), bytes.getSize());
        stream.flush();

        if (! wroteAll || stream.getStatus().failed())
            return WriteOutcome::incompleteWrite;
    }

    // A short write (a full disk, a file size limit) sets no error status in the stream, so the
    // size on disk is the proof that everything arrived.
    if (temporary.getFile().getSize() != static_cast<juce::int64> (bytes.getSize()))
        return WriteOutcome::incompleteWrite;

    if (! temporary.overwriteTargetFileWithTemporary())
        return WriteOutcome::couldNotReplace;

    return WriteOutcome::written;
}
} // namespace PresetFile

