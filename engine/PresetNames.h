#pragma once

#include <juce_core/juce_core.h>

/** Cleaning and checking the names that users type for presets. Pure functions of their input. */
namespace PresetNames
{
/** Longest preset name, in Unicode characters. */
inline constexpr int maxNameLength = 64;

/** The cleaned name, or an empty string with the reason in errorOut. A cleaned name never ends in
    the preset extension, in any case, so the file it is saved to is the one its id names. */
juce::String sanitisePresetName (const juce::String& typedName, juce::String& errorOut);

/** True for the device names that Windows refuses as file names (CON, PRN, AUX, NUL, COM1-9,
    LPT1-9). Takes the whole name in upper case; an extension is not stripped. */
bool isReservedWindowsName (const juce::String& upperCaseName);

/** True when every "/"-separated part of the name can be a file name here, also as the hidden
    temporary file that a save writes first: no part starts with "~" or ".", none is longer than
    the file system allows once the temporary suffix is added, and the last part is not empty. */
bool isUsableFileName (const juce::String& name);
} // namespace PresetNames
