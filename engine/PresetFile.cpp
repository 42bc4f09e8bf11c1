#include "engine/PresetFile.h"

#include "engine/XmlGuard.h"

#include <optional>

#if ! JUCE_WINDOWS
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace PresetFile
{
namespace
{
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

std::unique_ptr<juce::XmlElement> parse (const void* data, size_t sizeInBytes)
{
    if (data == nullptr || sizeInBytes == 0 || sizeInBytes > XmlGuard::maxDocumentBytes)
        return {};

    const auto text = decodeText (data, sizeInBytes);
    return text.has_value() ? XmlGuard::parse (*text) : nullptr;
}

bool isRegularFile (const juce::File& file)
{
    if (file.getFullPathName().isEmpty())
        return false;

   #if JUCE_WINDOWS
    return file.existsAsFile();
   #else
    struct stat info;
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
   #endif
}

bool hasWriteAccess (const juce::File& fileOrFolder)
{
    if (fileOrFolder.getFullPathName().isEmpty())
        return false;

   #if JUCE_WINDOWS
    return fileOrFolder.hasWriteAccess();
   #else
    return ::access (fileOrFolder.getFullPathName().toRawUTF8(), W_OK) == 0;
   #endif
}

std::unique_ptr<juce::XmlElement> read (const juce::File& file)
{
    constexpr auto maxFileBytes = (juce::int64) XmlGuard::maxDocumentBytes;

    if (! isRegularFile (file) || file.getSize() > maxFileBytes)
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

