#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>

/** The one gate that documents from outside (host states, slot blobs, preset files, the
    clipboard) pass before any JUCE text or XML function sees them: the bytes must be valid UTF-8
    and the markup no deeper than a document of this plug-in can be. */
namespace XmlGuard
{
/** A slot blob or a preset file is read at up to 1 MiB. */
inline constexpr size_t maxDocumentBytes = 1048576;

/** Every document this plug-in writes (parameter trees, host states) is a root with one level of
    child elements. JUCE's parser recurses once per level without a limit, so anything deeper is
    refused before it is parsed. */
inline constexpr int maxNesting = 2;

/** True when the bytes are well-formed UTF-8 without a zero byte: no truncated or overlong
    sequence, no stray continuation byte, no surrogate and nothing above U+10FFFF. JUCE's UTF-8
    walker steps past the terminator of a malformed sequence, and a String built from such bytes
    corrupts the heap. */
bool isValidUtf8 (const void* data, size_t numBytes) noexcept;

/** The text of the bytes up to the first zero byte (or all of them), when that is valid UTF-8 and
    not empty; nothing otherwise. */
std::optional<juce::String> textFromUtf8 (const void* data, size_t numBytes);

/** True when the XML text's element nesting stays within maxDepth levels, as JUCE's parser would
    build it. Constructs that could let the parser nest deeper than the text shows (a document type
    declaration, entities other than the five predefined and numeric ones) and malformed markup are
    refused as well: the parser keeps recursing after most errors, so they are no safe ground. */
bool isNestingWithin (const juce::String& xmlText, int maxDepth);

/** Parses the text when it nests no deeper than maxNesting. */
std::unique_ptr<juce::XmlElement> parse (const juce::String& xmlText);

/** Reads JUCE's binary XML wrapper (magic number, length, text) like
    juce::AudioProcessor::getXmlFromBinary, but returns nothing for text that is not valid UTF-8
    or nests deeper than maxNesting instead of parsing it. */
std::unique_ptr<juce::XmlElement> xmlFromBinary (const void* data, size_t sizeInBytes);
std::unique_ptr<juce::XmlElement> xmlFromBinary (const juce::MemoryBlock& block);
} // namespace XmlGuard
