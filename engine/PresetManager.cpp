#include "engine/PresetManager.h"

#include "engine/EmbeddedResources.h"
#include "engine/PresetFile.h"
#include "engine/PresetNames.h"
#include "engine/SlotBlob.h"
#include "engine/XmlGuard.h"

#include <atomic>
#include <deque>
#include <cstring>

#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
 #include <pwd.h>
 #include <unistd.h>
#endif

namespace
{
const juce::String presetExtension (PresetFile::fileExtension);
constexpr int saveBufferBytes = 32768;
constexpr int installBufferBytes = 8192;

// Process-wide: however many instances a host creates, the factory presets are installed once.
std::atomic<bool> factoryPresetsInstalled { false };

// JUCE builds "~/.config" from HOME; an empty HOME would put the tree at the file system root,
// so the account's home folder from the user database stands in, and the temporary folder last.
juce::File findApplicationDataFolder()
{
    if (juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName().isNotEmpty())
    {
        const auto folder = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);

        if (folder.getFullPathName().isNotEmpty())
            return folder;
    }

   #if JUCE_LINUX || JUCE_BSD || JUCE_MAC
    if (const auto* account = ::getpwuid (::getuid()); account != nullptr && account->pw_dir != nullptr
                                                         && account->pw_dir[0] == '/' && account->pw_dir[1] != 0
                                                         && XmlGuard::isValidUtf8 (account->pw_dir, std::strlen (account->pw_dir)))
        return juce::File (juce::CharPointer_UTF8 (account->pw_dir)).getChildFile (".config");
   #endif

    return juce::File::getSpecialLocation (juce::File::tempDirectory);
}

juce::String cutAtLastExtension (const juce::String& path)
{
    return path.contains (presetExtension) ? path.upToLastOccurrenceOf (presetExtension, false, false) : path;
}

// The file's path has already been normalised by getChildFile, so one that climbed out no longer
// starts with the folder's; this runs for every listed preset, where isAChildOf's walk up the
// parents was the dearest part of the listing.
bool liesInside (const juce::File& file, const juce::File& folder)
{
    const auto& folderPath = folder.getFullPathName();
    const auto& path = file.getFullPathName();

    return folderPath.isNotEmpty() && path.length() > folderPath.length() + 1 && path.startsWith (folderPath)
           && path[folderPath.length()] == juce::File::getSeparatorChar();
}

// The embedded bytes of a factory preset file; null when the plug-in carries no such file.
const char* findEmbeddedPreset (const juce::String& fileName, int& sizeInBytes)
{
    const auto* data = EmbeddedResources::getNamedResource (
        EmbeddedResources::getResourceNameForFile (fileName).toRawUTF8(), sizeInBytes);
    return sizeInBytes > 0 ? data : nullptr;
}
} // namespace

//==============================================================================
PresetManager::PresetManager (juce::AudioProcessorValueTreeState& parameterTree,
                              const juce::String& productName,
                              StateApplyFlags* applyFlagsToRaise,
                              juce::CriticalSection* stateLockToHold,
                              PresetLoadedCallback presetLoadedCallback)
    : parameters (&parameterTree),
      applyFlags (applyFlagsToRaise),
      stateLock (stateLockToHold != nullptr ? stateLockToHold : &ownStateLock),
      stateType (parameterTree.state.getType()),
      onPresetLoaded (std::move (presetLoadedCallback))
{
    presetsRoot = findApplicationDataFolder().getChildFile ("Orvanta").getChildFile (productName).getChildFile ("Presets");
    factoryFolder = presetsRoot.getChildFile ("Factory");
    userFolder = presetsRoot.getChildFile ("User");

    // Failures show later: saves report them, listing finds nothing.
    (void) presetsRoot.createDirectory();
    (void) factoryFolder.createDirectory();
    (void) userFolder.createDirectory();

    installFactoryPresets();

    if (! PresetFile::isRegularFile (factoryFolder.getChildFile (defaultPresetFileName)))
        createDefaultPreset();
}

PresetManager::~PresetManager() = default;

//==============================================================================
bool PresetManager::isValidUtf8Path (const juce::File& file)
{
    // JUCE keeps a directory entry's name as the raw bytes it was given; only the byte check may
    // look at them before they are known to be text.
    const auto* bytes = file.getFullPathName().toRawUTF8();
    return juce::CharPointer_UTF8::isValidString (bytes, (int) std::strlen (bytes));
}

std::vector<PresetManager::ListedPreset> PresetManager::findPresetFiles() const
{
    struct Folder
    {
        juce::File folder;
        int depth;
        juce::String idPrefix; // its path below the presets folder, with a "/" after it
    };

    std::vector<ListedPreset> found;
    const auto pattern = "*" + presetExtension;
    const auto ignoreCase = ! juce::File::areFileNamesCaseSensitive();

    // Breadth first, so that when the entry bound cuts a walk short the presets nearest its top
    // are the ones listed.
    const auto walk = [&] (const Folder& top) {
        std::deque<Folder> folders { top };
        auto entries = 0;

        while (! folders.empty())
        {
            const auto [folder, depth, idPrefix] = folders.front();
            folders.pop_front();

            // Hidden files are skipped: they are the temporaries of saves that were interrupted.
            for (const auto& entry : juce::RangedDirectoryIterator (
                     folder, false, "*", juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles))
            {
                if (++entries > maxListedEntries)
                    return;

                const auto& file = entry.getFile();

                if (! isValidUtf8Path (file))
                    continue;

                if (entry.isDirectory())
                {
                    // The two folders of our own have walks of their own; a link to any other
                    // folder may lead anywhere, a whole system folder or back up the tree.
                    if (depth == 0 && (file == factoryFolder || file == userFolder))
                        continue;

                    if (depth < maxFolderDepth && ! file.isSymbolicLink())
                        folders.push_back ({ file, depth + 1, idPrefix + file.getFileName() + "/" });
                }
                else if (const auto name = file.getFileName();
                         name.matchesWildcard (pattern, ignoreCase) && PresetFile::isRegularFile (file))
                {
                    if (auto id = findIdLeadingTo (file, idPrefix + name); id.isNotEmpty())
                        found.push_back ({ std::move (id), entry.getModificationTime() });
                }
            }
        }
    };

    // Each folder reads within a bound of its own, the factory presets first, so that however
    // many files users put in theirs, the factory presets stay listed. Factory and User are read
    // wherever they lead, a synchronised folder say.
    walk ({ factoryFolder, 1, factoryFolder.getFileName() + "/" });
    walk ({ userFolder, 1, userFolder.getFileName() + "/" });
    walk ({ presetsRoot, 0, {} });

    return found;
}

juce::StringArray PresetManager::getAllPresetIds() const
{
    juce::StringArray ids;

    for (const auto& preset : findPresetFiles())
        ids.add (preset.id);

    ids.sort (true);
    return ids;
}

juce::File PresetManager::getPresetFileForId (const juce::String& presetId) const
{
    const auto text = relativePathForId (presetId);

    if (! text.containsChar ('/'))
    {
        const auto userFile = userFolder.getChildFile (text + presetExtension);

        if (liesInside (userFile, userFolder) && PresetFile::isRegularFile (userFile))
            return userFile;
    }

    return fileBelowRootForId (presetId);
}

juce::String PresetManager::relativePathForId (const juce::String& presetId)
{
    auto text = presetId.trim().replace ("\\", "/");

    if (text.endsWithIgnoreCase (presetExtension))
        text = cutAtLastExtension (text).trim();

    return text;
}

juce::File PresetManager::fileBelowRootForId (const juce::String& presetId) const
{
    // Ids come from projects and the clipboard: one that climbs out of the presets folder names
    // no preset.
    const auto file = presetsRoot.getChildFile (relativePathForId (presetId) + presetExtension);
    return liesInside (file, presetsRoot) ? file : juce::File();
}

juce::File PresetManager::getUserPresetFile (const juce::String& name) const
{
    const auto file = userFolder.getChildFile (name.trim() + presetExtension);
    return liesInside (file, userFolder) ? file : juce::File();
}

juce::String PresetManager::sanitisePresetName (const juce::String& typedName, juce::String& errorOut)
{
    return PresetNames::sanitisePresetName (typedName, errorOut);
}

bool PresetManager::isReservedWindowsName (const juce::String& upperCaseName)
{
    return PresetNames::isReservedWindowsName (upperCaseName);
}

juce::String PresetManager::getResourceNameForFile (const juce::String& fileName)
{
    return EmbeddedResources::getResourceNameForFile (fileName);
}

juce::String PresetManager::findIdLeadingTo (const juce::File& file, const juce::String& relativePath) const
{
    // Resolving cuts an extension off the end of an id once more, so a file whose name still ends
    // in one (saved by an older version as "Lead.orv.orv") is named by its whole path, or its id
    // would lead to "Lead.orv". Trimming and the separators rule out the rest.
    for (const auto& id : { cutAtLastExtension (relativePath), relativePath })
        if (fileBelowRootForId (id) == file)
            return id;

    return {};
}

juce::String PresetManager::getPresetIdForFile (const juce::File& file) const
{
    const auto path = file.getRelativePathFrom (presetsRoot).replace ("\\", "/");
    const auto id = findIdLeadingTo (file, path);
    return id.isNotEmpty() ? id : cutAtLastExtension (path);
}

//==============================================================================
PresetResult PresetManager::ensureWritableTarget (const juce::File& target)
{
    const auto folder = target.getParentDirectory();

    if (target.getFullPathName().isEmpty()
        || (! folder.isDirectory() && ! folder.createDirectory().wasOk()))
        return PresetResult::failure (PresetResult::presetFolderError, "Failed to create preset parent directory.");

    // The new file is written beside the target and renamed over it, so the folder must take new
    // files and let them be renamed even when the target exists; an existing target must be
    // writable as well, since some systems refuse to replace a read-only file.
    if (! PresetFile::canReplaceFilesIn (folder) || (target.existsAsFile() && ! PresetFile::hasWriteAccess (target)))
        return PresetResult::failure (PresetResult::noWriteAccess, "Write access denied for preset target.");

    return PresetResult::success();
}

PresetResult PresetManager::writeStateToFile (const juce::File& target)
{
    if (auto result = ensureWritableTarget (target); ! result.wasOk())
        return result;

    std::unique_ptr<juce::XmlElement> xml;

    if (parameters != nullptr)
    {
        auto state = parameters->copyState();
        SlotBlob::stripPresetProperties (state);
        xml = state.createXml();
    }

    if (xml == nullptr)
        return PresetResult::failure (PresetResult::serialiseError, "Could not serialise preset state.");

    juce::MemoryOutputStream text;
    xml->writeTo (text);

    switch (PresetFile::writeThroughTemporary (target, text.getMemoryBlock(), saveBufferBytes))
    {
        case PresetFile::WriteOutcome::couldNotOpen:
            return PresetResult::failure (PresetResult::temporaryFileError, "Failed to open temporary preset file.");
        case PresetFile::WriteOutcome::incompleteWrite:
            return PresetResult::failure (PresetResult::writeError, "Failed while writing temporary preset file.");
        case PresetFile::WriteOutcome::couldNotReplace:
            return PresetResult::failure (PresetResult::commitError, "Failed to replace preset target with temporary file.");
        case PresetFile::WriteOutcome::refused:
            return PresetResult::failure (PresetResult::noWriteAccess, "Write access denied for preset target.");
        case PresetFile::WriteOutcome::written:
            break;
    }

    return PresetResult::success();
}

PresetResult PresetManager::saveUserPreset (const juce::String& name)
{
    const auto trimmed = name.trim();

    if (trimmed.isEmpty())
        return PresetResult::failure (PresetResult::invalidName, "Preset name cannot be empty.");

    if (trimmed.startsWithIgnoreCase ("Factory/"))
        return PresetResult::failure (PresetResult::invalidName, "Cannot save into Factory.");

    // A name that the file system cannot hold, or that leads out of the user folder, is refused
    // before anything is written.
    const auto target = getUserPresetFile (trimmed);

    if (! PresetNames::isUsableFileName (trimmed) || target == juce::File())
        return PresetResult::failure (PresetResult::invalidName, "Preset name is invalid.");

    if (auto result = writeStateToFile (target); ! result.wasOk())
        return result;

    if (! target.existsAsFile() || target.getSize() < 1)
        return PresetResult::failure (PresetResult::commitError, "Preset file missing after save.");

    return PresetResult::success();
}

//==============================================================================
bool PresetManager::applyPresetXml (juce::XmlElement* xml)
{
    if (xml == nullptr || parameters == nullptr)
        return false;

    auto tree = SlotBlob::treeFromXml (*xml);

    if (! tree.isValid() || tree.getType() != stateType)
        return false;

    SlotBlob::stripPresetProperties (tree);
    SlotBlob::sanitiseParamValues (tree, *parameters);

    // The bypass is the host's as well: a file's own value would reach the host as an edit of its
    // bypass, which a DAW writing automation records. With the live value in the tree, the
    // replacement leaves the bypass untouched and the host hears nothing of it.
    SlotBlob::keepLiveParam (parameters->copyState(), tree, SlotBlob::bypassId);

    const ScopedStateApply applying (applyFlags);
    parameters->replaceState (tree);
    return true;
}

bool PresetManager::loadPresetFile (const juce::File& file)
{
    // Read and parsed first: a host's state call never waits on the disk.
    const auto xml = PresetFile::read (file);

    if (xml == nullptr)
        return false;

    // Held until the slot is named and baselined, so that a host saving meanwhile never stores the
    // new values under the old name and baseline.
    const juce::ScopedLock stateHeld (*stateLock);

    if (! applyPresetXml (xml.get()))
        return false;

    if (onPresetLoaded)
        onPresetLoaded (getPresetIdForFile (file));

    return true;
}

bool PresetManager::loadEmbeddedPreset (const juce::String& fileName)
{
    int size = 0;
    const auto* data = findEmbeddedPreset (fileName, size);

    if (data == nullptr)
        return false;

    const auto xml = PresetFile::parse (data, static_cast<size_t> (size));
    const juce::ScopedLock stateHeld (*stateLock);
    return applyPresetXml (xml.get());
}

//==============================================================================
void PresetManager::installFactoryPresets()
{
    bool expected = false;

    if (! factoryPresetsInstalled.compare_exchange_strong (expected, true))
        return;

    if (! factoryFolder.isDirectory() && ! factoryFolder.createDirectory().wasOk())
        return;

    juce::StringArray names { defaultPresetFileName };

    for (const auto& original : EmbeddedResources::getOriginalFileNames())
    {
        const auto fileName = original.fromLastOccurrenceOf ("\\", false, false);

        if (fileName.endsWithIgnoreCase (presetExtension) && ! names.contains (fileName))
            names.add (fileName);
    }

    for (const auto& fileName : names)
        (void) installFactoryPreset (fileName, fileName.equalsIgnoreCase (defaultPresetFileName));
}

bool PresetManager::installFactoryPreset (const juce::String& fileName, bool overwrite)
{
    const auto target = factoryFolder.getChildFile (fileName);

    if (! overwrite && PresetFile::isRegularFile (target))
        return true;

    int size = 0;
    const auto* data = findEmbeddedPreset (fileName, size);

    if (data == nullptr || ! ensureWritableTarget (target).wasOk())
        return false;

    const juce::MemoryBlock bytes (data, static_cast<size_t> (size));

    return PresetFile::writeThroughTemporary (target, bytes, installBufferBytes) == PresetFile::WriteOutcome::written
           && target.existsAsFile() && target.getSize() > 0;
}

void PresetManager::createDefaultPreset()
{
    (void) writeStateToFile (factoryFolder.getChildFile (defaultPresetFileName));
}
