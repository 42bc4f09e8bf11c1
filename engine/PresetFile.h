#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** Reading and writing preset files. Preset files come from other people too, so reading refuses
    what no preset can be before the XML parser sees it: JUCE's parser recurses once per nesting
    level without limit. */
namespace PresetFile
{
/** The extension every preset file carries. */
inline constexpr const char* fileExtension = ".orv";

/** Largest preset file that is read. */
inline constexpr juce::int64 maxFileBytes = 1024 * 1024;

/** A preset is a root element with one flat child per parameter. */
inline constexpr int maxNestingDepth = 2;

/** Parses preset text; null when it is too large, nested too deeply or not XML. */
std::unique_ptr<juce::XmlElement> parse (const void* data, size_t sizeInBytes);

/** Reads and parses a preset file; null when it is not a readable file or parse refuses it. */
std::unique_ptr<juce::XmlElement> read (const juce::File& file);

/** True when the text opens elements deeper than maxDepth. Comments, processing instructions,
    CDATA sections and quoted attribute values do not count. */
bool exceedsNestingDepth (const char* text, size_t sizeInBytes, int maxDepth);

/** How writing through a temporary file ended. */
enum class WriteOutcome
{
    written,
    couldNotOpen,
    incompleteWrite,
    couldNotReplace
};

/** Writes the bytes to a hidden temporary file beside the target, then replaces the target with
    it, so the target is either untouched or replaced whole. The temporary file is removed on every
    path. */
WriteOutcome writeThroughTemporary (const juce::File& target, const juce::MemoryBlock& bytes, int bufferSize);
} // namespace PresetFile
