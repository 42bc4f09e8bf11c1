#pragma once

#include "components/PresetMenuRow.h"

#include <vector>

namespace brunolix::test
{
inline PresetMenuRow headerRow (const juce::String& folder)
{
    return { PresetMenuRow::header, folder, folder.toUpperCase(), false, false };
}

inline PresetMenuRow presetRow (const juce::String& id, bool current = false)
{
    return { PresetMenuRow::preset, id, id.fromLastOccurrenceOf ("/", false, false), current, id.startsWith ("Factory/") };
}

inline PresetMenuRow actionRow (int kind)
{
    return { kind, {}, {}, false, false };
}

/** The rows followed by the separator, "Save Preset" and "Delete Current Preset". */
inline std::vector<PresetMenuRow> withActions (std::vector<PresetMenuRow> rows)
{
    rows.push_back (actionRow (PresetMenuRow::separator));
    rows.push_back (actionRow (PresetMenuRow::savePreset));
    rows.push_back (actionRow (PresetMenuRow::deleteCurrentPreset));
    return rows;
}

/** Eleven rows: FACTORY, Default (current), All At Eleven, Bass Grind, USER, My Sound, USER PRESETS,
    and a root preset My Sound beside the user one; then the separator (row 8), "Save Preset" (9) and
    "Delete Current Preset" (10). */
inline std::vector<PresetMenuRow> standardPresetRows()
{
    return withActions ({ headerRow ("Factory"), presetRow ("Factory/Default", true), presetRow ("Factory/All At Eleven"),
                          presetRow ("Factory/Bass Grind"), headerRow ("User"), presetRow ("User/My Sound"),
                          headerRow ("User Presets"), presetRow ("My Sound") });
}
} // namespace brunolix::test
