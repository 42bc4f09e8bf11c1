#pragma once

#include <juce_core/juce_core.h>

/** One row of the preset call-out. The editor builds the rows; the call-out content draws them and
    answers their clicks. */
struct PresetMenuRow
{
    enum Kind : int
    {
        header = 0,              // a folder header; clicking it folds or unfolds the presets below it
        preset = 1,
        separator = 2,
        savePreset = 3,          // drawn as "Save Preset"
        deleteCurrentPreset = 4  // drawn as "Delete Current Preset"
    };

    /** One of Kind; any other value draws nothing and ignores clicks. */
    int kind = header;

    /** A header's folder name (its folding key); a preset's whole id; empty otherwise. */
    juce::String id;

    /** What the row shows: a header's folder name in upper case, a preset's display name. */
    juce::String name;

    /** Preset rows only: the row is the current slot's preset. */
    bool isCurrent = false;

    /** Preset rows only: the preset lies in the "Factory" folder. */
    bool isFactory = false;
};
