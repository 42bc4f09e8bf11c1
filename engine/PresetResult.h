#pragma once

#include <juce_core/juce_core.h>

/** The outcome of a preset save: a code the editor turns into a dialog of its own, and a message
    that travels with it. The message is empty for ok. */
struct PresetResult
{
    enum Code : int
    {
        ok = 0,
        invalidName = 1,
        presetFolderError = 2,
        noWriteAccess = 3,
        temporaryFileError = 4,
        writeError = 5,
        commitError = 6,
        serialiseError = 7
    };

    int code = ok;
    juce::String message;

    bool wasOk() const noexcept { return code == ok; }

    static PresetResult success() { return {}; }
    static PresetResult failure (Code failureCode, const juce::String& text) { return { failureCode, text }; }
};
