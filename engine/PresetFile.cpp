#include "engine/PresetFile.h"

#include "engine/XmlGuard.h"

#include <optional>

#if ! JUCE_WINDOWS
 #include <algorithm>
 #include <cerrno>
 #include <fcntl.h>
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

#if ! JUCE_WINDOWS
// Refusals are permanent: the same rename or open fails again until someone changes the folder.
bool isRefusal (int error) { return error == EACCES || error == EPERM || error == EROFS; }

// access() says yes to a folder whose append-only flag lets files be made in it but never renamed
// or removed again: a temporary made there would stay for good.
bool keepsEveryEntry (const char* folderPath)
{
 #if JUCE_LINUX && defined(STATX_ATTR_APPEND)
    struct statx info;

    if (::statx (AT_FDCWD, folderPath, 0, STATX_BASIC_STATS, &info) != 0)
        return false;

    const auto kept = static_cast<decltype (info.stx_attributes)> (STATX_ATTR_APPEND | STATX_ATTR_IMMUTABLE);
    return (info.stx_attributes & info.stx_attributes_mask & kept) != 0;
 #else
    juce::ignoreUnused (folderPath);
    return false;
 #endif
}

struct Temporary
{
    juce::File file;
    int descriptor = -1;
    int error = 0;
};

// A hidden name beside the target, so that the leftover of an interrupted save is never listed as
// a preset; created exclusively, so that no file of anyone else's is ever taken for it.
Temporary createTemporaryBeside (const juce::File& target)
{
    juce::Random random;
    Temporary temporary;

    for (int attempt = 0; attempt < 16; ++attempt)
    {
        temporary.file =
            target.getSiblingFile ("." + target.getFileNameWithoutExtension() + "_temp"
                                   + juce::String::toHexString (random.nextInt()) + target.getFileExtension());
        temporary.descriptor =
            ::open (temporary.file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        temporary.error = temporary.descriptor < 0 ? errno : 0;

        if (temporary.error != EEXIST)
            break;
    }

    return temporary;
}

bool writeAll (int descriptor, const juce::MemoryBlock& bytes, size_t chunkBytes)
{
    const auto* data = static_cast<const char*> (bytes.getData());
    auto left = bytes.getSize();

    // A short write (a full disk, a file size limit) is followed by one that fails.
    while (left > 0)
    {
        const auto written = ::write (descriptor, data, std::min (left, chunkBytes));

        if (written < 0 && errno == EINTR)
            continue;

        if (written <= 0)
            return false;

        data += written;
        left -= static_cast<size_t> (written);
    }

    return true;
}
#endif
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

bool canReplaceFilesIn (const juce::File& folder)
{
    if (! hasWriteAccess (folder))
        return false;

#if JUCE_WINDOWS
    return true;
#else
    // Making a name in a folder takes search access as well as write access.
    const auto* path = folder.getFullPathName().toRawUTF8();
    return ::access (path, X_OK) == 0 && ! keepsEveryEntry (path);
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
#if JUCE_WINDOWS
    // Another program may hold the target open for a moment, so JUCE's retries are worth their time.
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

    // A short write sets no error status in the stream, so the size on disk is the proof that
    // everything arrived.
    if (temporary.getFile().getSize() != static_cast<juce::int64> (bytes.getSize()))
        return WriteOutcome::incompleteWrite;

    if (! temporary.overwriteTargetFileWithTemporary())
        return WriteOutcome::couldNotReplace;

    return WriteOutcome::written;
#else
    // A rename here replaces the target at once or fails for a reason that waiting does not
    // change, where JUCE's replacement would retry for most of a second and then copy over the
    // target in place: one plain rename replaces it whole or not at all.
    if (! canReplaceFilesIn (target.getParentDirectory()))
        return WriteOutcome::refused;

    const auto temporary = createTemporaryBeside (target);

    if (temporary.descriptor < 0)
        return isRefusal (temporary.error) ? WriteOutcome::refused : WriteOutcome::couldNotOpen;

    const auto* temporaryPath = temporary.file.getFullPathName().toRawUTF8();
    const auto wroteAll = writeAll (temporary.descriptor, bytes, static_cast<size_t> (std::max (bufferSize, 1)));

    if (::close (temporary.descriptor) != 0 || ! wroteAll)
    {
        ::unlink (temporaryPath);
        return WriteOutcome::incompleteWrite;
    }

    if (::rename (temporaryPath, target.getFullPathName().toRawUTF8()) != 0)
    {
        const auto error = errno;
        ::unlink (temporaryPath);
        return isRefusal (error) ? WriteOutcome::refused : WriteOutcome::couldNotReplace;
    }

    return WriteOutcome::written;
#endif
}
} // namespace PresetFile

