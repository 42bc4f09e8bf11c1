#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "engine/ParameterLayout.h"

#include <memory>

/** The parameter tree's state as a document: the slot blob made from it and the small tree edits
    every store and apply path shares. */
namespace SlotBlob
{
inline constexpr const char* paramType = "PARAM";
inline constexpr const char* idProperty = "id";
inline constexpr const char* valueProperty = "value";
inline constexpr const char* isStateAProperty = "isStateA";
inline constexpr const char* presetNameProperty = "presetName";
inline constexpr const char* bypassId = ParamIDs::bypassOn;

/** Removes the root properties "isStateA" and "presetName", which belong to the live instance and
    never travel with a stored state. */
void stripPresetProperties (juce::ValueTree& tree);

/** stripPresetProperties, and the bypass child too. */
void stripNonSlotProperties (juce::ValueTree& tree);

/** Removes every direct "PARAM" child whose "id" equals the id exactly. */
void removeParamChild (juce::ValueTree& tree, const juce::String& id);

/** Gives the loaded tree's "PARAM" child of that id the live tree's value, where the child stands, so
    that a document saved again keeps its order; a loaded tree without one takes a copy of the live
    child where the live tree holds it. Any further child of that id goes. False (and no such child
    left) when the live tree has none. */
bool keepLiveParam (const juce::ValueTree& liveTree, juce::ValueTree& loadedTree, const juce::String& id);

/** Sets the value of the "PARAM" children of that id; false when the tree has none. */
bool setParamValue (juce::ValueTree& tree, const juce::String& id, const juce::var& value);

/** Sets every "PARAM" value that names a parameter of the tree to that parameter's default. */
void resetParamValuesToDefaults (juce::ValueTree& tree, juce::AudioProcessorValueTreeState& parameters);

/** A "PARAM" value that is not a finite number (NaN, an infinity, empty, text) is removed, so the
    parameter takes its default as for a missing value; a finite one outside its parameter's range
    is clamped to it. Hosts are promised normalised values from 0 to 1, never NaN. */
void sanitiseParamValues (juce::ValueTree& tree, juce::AudioProcessorValueTreeState& parameters);

/** The tree of a parsed document. Text between elements, which a value tree cannot hold, is
    dropped first: JUCE's fromXml would assert on it and drop it anyway. */
juce::ValueTree treeFromXml (juce::XmlElement& xml);

/** createXml and copyXmlToBinary; false with an empty blob when the tree gives no XML. */
bool serialiseStateToBlob (const juce::ValueTree& tree, juce::MemoryBlock& blob);

/** Copies a blob's bytes. JUCE 7 copies an empty block by calling memcpy with null pointers,
    which is undefined behaviour, and slots are often empty. */
void copyBlob (const juce::MemoryBlock& from, juce::MemoryBlock& to);

/** Whether two blobs hold the same bytes, without JUCE 7's memcmp on null pointers. */
bool sameBytes (const juce::MemoryBlock& a, const juce::MemoryBlock& b) noexcept;

/** The state tree a slot blob holds, or an invalid tree when the blob is out of the size limits,
    refused by the XML guard, unreadable or of another type than expectedType (compared
    case-sensitively). */
juce::ValueTree readSlotTree (const juce::MemoryBlock& blob, const juce::Identifier& expectedType);
} // namespace SlotBlob
