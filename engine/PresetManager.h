#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "engine/PresetResult.h"
#include "engine/ScopedStateApply.h"

#include <functional>
#include <vector>

/** Owns the preset folders and files: builds the folder tree, installs the factory presets, lists,
    resolves, saves and loads presets, and cleans the names users type. Message thread only.

    A preset id is the path of a preset file below the presets folder, without its extension and
    with "/" between folders: "Factory/Default", "User/" plus a name, or a bare name for a file
    directly in the presets folder. */
class PresetManager
{
public:
    using PresetLoadedCallback = std::function<void (const juce::String& presetId)>;

    /** Builds the folder tree below the user's application-data folder, installs the factory
        presets (once per process) and writes the default preset when it is missing. Loading a preset
        raises applyFlags (the processor's; may be null) while it replaces the tree's state, and
        holds stateLock (the processor's slot lock; may be null) from the replacement until the
        callback has named the slot and taken its baseline. */
    PresetManager (juce::AudioProcessorValueTreeState& parameterTree,
                   const juce::String& productName,
                   StateApplyFlags* applyFlags,
                   juce::CriticalSection* stateLock,
                   PresetLoadedCallback onPresetLoaded);

    ~PresetManager();

    //==============================================================================
    /** One preset file that the listing found. */
    struct ListedPreset
    {
        juce::String id;
        juce::Time modified;
    };

    /** Every preset file below the presets folder, in one walk, in no particular order: regular
        files (links resolved) with the preset extension, not hidden, whose path is valid UTF-8 (no
        text function ever sees another) and whose id leads back to them. The walk follows no link
        to a folder below the "Factory" and "User" folders and enters at most maxFolderDepth folders
        deep. Factory, User and the rest of the presets folder are each read, in this order, up to
        maxListedEntries directory entries, nearer folders first. */
    std::vector<ListedPreset> findPresetFiles() const;

    /** The ids of findPresetFiles, sorted ignoring case. */
    juce::StringArray getAllPresetIds() const;

    /** The file of a preset id or a bare name; it need not exist. An id that would lead outside the
        presets folder gives an empty File, which exists nowhere. */
    juce::File getPresetFileForId (const juce::String& presetId) const;

    /** The file an id names below the presets folder, without looking a bare name up in the user
        folder first: the file the list shows under that id. An empty File when it would lead
        outside the presets folder. */
    juce::File fileBelowRootForId (const juce::String& presetId) const;

    /** The file a user preset of this name is saved to; an empty File for a name that would lead
        outside the user folder. */
    juce::File getUserPresetFile (const juce::String& name) const;

    /** The cleaned name, or an empty string with the reason in errorOut. */
    static juce::String sanitisePresetName (const juce::String& typedName, juce::String& errorOut);
    static bool isReservedWindowsName (const juce::String& upperCaseName);

    //==============================================================================
    /** Saves the live state as the user preset of this name. */
    PresetResult saveUserPreset (const juce::String& name);

    /** Loads a preset file into the parameter tree and reports its id through the callback. The
        live bypass stays as it is: it belongs to the host's transport of the session, not to a
        sound. The file is read before the state lock is taken. Returns false, changing nothing,
        when the file is missing or not a preset. */
    bool loadPresetFile (const juce::File& file);

    /** Writes the live state, as a preset file, to any target. */
    PresetResult writeStateToFile (const juce::File& target);

    /** Creates the target's folder when needed and checks that the target can be written. */
    PresetResult ensureWritableTarget (const juce::File& target);

    /** Installs the embedded factory presets into the Factory folder, once per process. */
    void installFactoryPresets();

    /** Writes one embedded preset into the Factory folder; an existing file is kept unless
        overwrite is set. */
    bool installFactoryPreset (const juce::String& fileName, bool overwrite);

    /** Writes the live state as the Factory folder's default preset. */
    void createDefaultPreset();

    /** Applies an embedded preset to the parameter tree, keeping the live bypass, without the
        callback. */
    bool loadEmbeddedPreset (const juce::String& fileName);

    static juce::String getResourceNameForFile (const juce::String& fileName);

    /** True when the path's bytes, as the file system gave them, are valid UTF-8. */
    static bool isValidUtf8Path (const juce::File& file);

    //==============================================================================
    const juce::File& getPresetsRoot() const noexcept { return presetsRoot; }
    const juce::File& getFactoryFolder() const noexcept { return factoryFolder; }
    const juce::File& getUserFolder() const noexcept { return userFolder; }

    /** Bounds of the walk that lists the presets: folders below the presets folder it enters
        ("User" is the first), and directory entries it reads in each of its three parts. */
    static constexpr int maxFolderDepth = 8;
    static constexpr int maxListedEntries = 20000;

    static constexpr const char* defaultPresetId = "Factory/Default";
    static constexpr const char* defaultPresetFileName = "Default.orv";

private:
    /** Replaces the tree's state with a parsed preset, keeping the live bypass; false, changing
        nothing, when it is not one. The caller holds the state lock. */
    bool applyPresetXml (juce::XmlElement* xml);

    /** The id a preset file is listed and reported under: the id that leads back to it where one
        does; a listed file always has one. */
    juce::String getPresetIdForFile (const juce::File& file) const;

    /** The id that leads back to the file at this path below the presets folder ("/" between
        folders), or an empty string when none does. */
    juce::String findIdLeadingTo (const juce::File& file, const juce::String& relativePath) const;

    /** The text of an id as a path below the presets folder, without the extension. */
    static juce::String relativePathForId (const juce::String& presetId);

    juce::AudioProcessorValueTreeState* parameters = nullptr;
    StateApplyFlags* applyFlags = nullptr;
    // Without a lock of the caller's, loads still take one, so they need no second path.
    juce::CriticalSection ownStateLock;
    juce::CriticalSection* stateLock = nullptr;

    // Kept apart from the tree, whose state another thread may be replacing.
    juce::Identifier stateType;
    PresetLoadedCallback onPresetLoaded;

    juce::File presetsRoot, factoryFolder, userFolder;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetManager)
};
