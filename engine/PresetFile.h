#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** Reading and writing preset files. Preset files come from other people too, so reading goes
    through the XML guard. */
namespace PresetFile
{
/** The extension every preset file carries. */
inline constexpr const char* fileExtension = ".orv";

/** Parses preset text; null when it is too large, not valid UTF-8 (or UTF-16 behind its byte
    order mark), nested too deeply or not XML. */
std::unique_ptr<juce::XmlElement> parse (const void* data, size_t sizeInBytes);

/** True when the path names a regular file once links are resolved. A folder, a FIFO, a device or a
    dangling link is never a preset: opening a FIFO would block until another program writes to it. */
bool isRegularFile (const juce::File& file);

/** True when the system lets this process write to the file or folder, root included: unlike
    File::hasWriteAccess, which answers yes for root without asking, this also says no for a
    read-only mount or an immutable folder. */
bool hasWriteAccess (const juce::File& fileOrFolder);

/** True when new files can be made in the folder and renamed or removed again: write and search
    access, and no flag that keeps every entry (append-only or immutable). */
bool canReplaceFilesIn (const juce::File& folder);

/** Reads and parses a preset file; null when it is not a regular file or parse refuses it. */
std::unique_ptr<juce::XmlElement> read (const juce::File& file);

/** How writing through a temporary file ended. */
enum class WriteOutcome
{
    written,
    couldNotOpen,
    incompleteWrite,
    couldNotReplace,
    refused // the folder or the target refuses this process: no retry will help
};

/** Writes the bytes to a hidden temporary file beside the target, then replaces the target with
    it, so the target is either untouched or replaced whole. The temporary file is removed on every
    path; where the folder would keep it, nothing is made. */
WriteOutcome writeThroughTemporary (const juce::File& target, const juce::MemoryBlock& bytes, int bufferSize);
} // namespace PresetFile
