#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** The app's settings: the file every JUCE app keeps on Linux (~/.config/BRUNOLIX.settings), in
    the same form and with the same keys (filterState, audioSetup, shouldMuteInput), so that it reads
    as any JUCE app's. Nothing in it can crash the app or get lost: a file that does not read as one
    this app wrote is moved aside, under a name of its own, before anything could overwrite it, and
    the app starts from its defaults. It is written only when asked, never behind the app's back. */
class AppSettings
{
public:
    explicit AppSettings (const juce::File& settingsFile);

    /** Where JUCE's standalone apps keep their settings on Linux, under the app's name. */
    static juce::File defaultFile();

    juce::PropertySet& getValues() noexcept { return values; }
    const juce::File& getFile() const noexcept { return file; }

    /** Writes the settings through a temporary file that is synced, then renamed over the old one,
        so that a kill in the middle leaves the last good file. False when nothing could be written,
        or when a damaged file that could not be moved aside is still in the way. */
    bool save();

    /** Whether a file could be created beside the settings when they were opened. */
    bool isFolderWritable() const noexcept { return folderWritable; }

    /** Where the damaged file went; none when the file read well. */
    const juce::File& getDamagedCopy() const noexcept { return damagedCopy; }
    /** True when a damaged file could not be moved aside: nothing is then saved over it. */
    bool isDamagedFileStuck() const noexcept { return damagedFileStuck; }
    bool wasDamaged() const noexcept { return damagedCopy != juce::File() || damagedFileStuck; }

    /** Moves the file aside when its contents proved damaged only once they were used (a state the
        plug-in refuses). The values in memory stay, and go to a new file at the next save. */
    void keepDamagedFileAside();

    /** A filterState text that JUCE's decoder can take without harm: a plain decimal byte count up
        to the largest state the plug-in reads, then JUCE's base64 text of exactly that many bytes.
        JUCE sizes its block from the count before it reads a character, so a hostile count would
        allocate gigabytes or throw. */
    static bool isReadableStateText (const juce::String& text);

    static constexpr const char* stateKey = "filterState";
    static constexpr const char* audioSetupKey = "audioSetup";
    static constexpr const char* muteInputKey = "shouldMuteInput";

private:
    bool load();
    void moveAside();
    bool probeFolderWritable() const;

    juce::File file;
    juce::PropertySet values;
    juce::File damagedCopy;
    bool damagedFileStuck = false;
    bool folderWritable = false;
};
