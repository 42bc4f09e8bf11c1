#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** The one gate that bytes from outside (host states, slot blobs, preset files, the clipboard)
    pass before any JUCE text or XML function sees them. */
namespace XmlGuard
{
/** True when the bytes are well-formed UTF-8 without a zero byte: no truncated or overlong
    sequence, no stray continuation byte, no surrogate and nothing above U+10FFFF. JUCE's UTF-8
    walker steps past the terminator of a malformed sequence, and a String built from such bytes
    corrupts the heap. */
bool isValidUtf8 (const void* data, size_t numBytes) noexcept;

/** The text of the bytes up to the first zero byte (or all of them), when that is valid UTF-8 and
    not empty; nothing otherwise. */
std::optional<juce::String> textFromUtf8 (const void* data, size_t numBytes);
} // namespace XmlGuard
