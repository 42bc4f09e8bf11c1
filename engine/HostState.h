#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "engine/ParameterLayout.h"

#include <array>

/** The host state blob: the element the host stores inside its project, its limits and the text
    forms of its fields. */
namespace HostState
{
using Baseline = std::array<float, numSlotParameters>;

inline constexpr const char* rootElement = "BRUNOLIXStateV3_RESET";
inline constexpr const char* stateAElement = "STATE_A";
inline constexpr const char* stateBElement = "STATE_B";
inline constexpr const char* pluginVersion = JucePlugin_VersionString;

namespace Attr
{
inline constexpr const char* isStateA = "isStateA";
inline constexpr const char* uiShortcutsEnabled = "uiShortcutsEnabled";
inline constexpr const char* slotPresetA = "slotPresetA";
inline constexpr const char* slotPresetB = "slotPresetB";
inline constexpr const char* slotDirtyA = "slotDirtyA";
inline constexpr const char* slotDirtyB = "slotDirtyB";
inline constexpr const char* slotHasBaselineA = "slotHasBaselineA";
inline constexpr const char* slotHasBaselineB = "slotHasBaselineB";
inline constexpr const char* slotBaselineA = "slotBaselineA01";
inline constexpr const char* slotBaselineB = "slotBaselineB01";
inline constexpr const char* bypassOn = "bypassOn";
inline constexpr const char* pluginVersion = "pluginVersion";
} // namespace Attr

/** The whole blob is read at 1 byte up to 4 MiB. */
inline constexpr int maxHostStateBytes = 4194304;

/** A slot's text is read at up to 2 Mi characters after trimming. */
inline constexpr int maxSlotTextChars = 2097152;

/** A normalised value as baselines keep it: 0..1, and 0 for anything that is not a finite number. */
float sanitiseNormalised (float value) noexcept;

/** Fourteen values with 9 decimals each, joined by "," without blanks. */
juce::String formatBaselineText (const Baseline& baseline);

/** Splits at ",", drops pieces that are blank, reads the first fourteen as numbers; missing
    positions are 0. Values are sanitised, so a stored "nan" cannot keep a slot dirty for ever. */
Baseline parseBaselineText (const juce::String& text);

/** A slot blob in JUCE's base64 form ("0." for an empty one). */
juce::String encodeSlotBase64 (const juce::MemoryBlock& blob);

/** A slot's text back to its blob; empty for a blank, oversize or malformed text and for a byte
    count outside 1 byte to 1 MiB. The count is checked before anything is allocated for it. */
juce::MemoryBlock decodeSlotBase64 (const juce::String& text);

/** "1"/"0" flags and the like: the text's leading integer is not 0. */
bool readIntFlag (const juce::XmlElement& xml, const char* attribute, bool valueWhenMissing);

/** The first direct child element of that name, compared ignoring case. */
const juce::XmlElement* findChildIgnoringCase (const juce::XmlElement& xml, const char* name);
} // namespace HostState
