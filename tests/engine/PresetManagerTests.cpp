/*
 * Tests for the preset manager, each on a real folder tree below the home folder: where the tree
 * is built, how ids and bare names resolve and stay inside it, how the listing is sorted, bounded
 * and kept from links and special entries, how saving writes its format or reports a numbered
 * failure, and how loading applies a file while holding the state-apply flags and keeping the live
 * bypass. The fixture deletes the presets folder, then builds a processor and a second manager
 * whose callback records every id it reports. Listing under tmpfs may run in a forked child in its
 * own mount namespace. Factory installation is watched in child runs of this same executable.
 */
#include <gtest/gtest.h>

#include "common/CaseNames.h"

#include "engine/EmbeddedResources.h"
#include "engine/ParameterLayout.h"
#include "engine/PresetManager.h"
#include "engine/RuvellesBrunolixAudioProcessor.h"
#include "tests/engine/NonRegularPresetFiles.h"

#include <csignal>
#include <functional>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <linux/magic.h>
#include <optional>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

namespace juce
{
// Lets failures show the strings rather than the array's bytes.
inline void PrintTo (const StringArray& strings, std::ostream* os)
{
    *os << "{ " << strings.joinIntoString (", ") << " }";
}

// Found by argument-dependent lookup, so a failed comparison of two files prints their full paths.
inline void PrintTo (const File& file, std::ostream* os)
{
    *os << file.getFullPathName();
}
} // namespace juce

namespace
{
// The folder as the current HOME places it; the tests that change HOME call this again afterwards
// and rely on the tilde being read at each call.
juce::File presetsFolderOfThisHome()
{
    // The fixture's first test expects the manager's root to equal exactly this path.
    return juce::File ("~/.config/Orvanta/BRUNOLIX/Presets");
}

// A failed ASSERT in this void helper returns only from the helper, so the calling test carries on
// with a file that may be missing.
void writeText (const juce::File& file, const juce::String& text)
{
    ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
    // Plain 8-bit text with bare line feeds, unlike the carriage-return line ends the manager's
    // own saves use.
    ASSERT_TRUE (file.replaceWithText (text, false, false, "\n"));
}

juce::String presetText (const juce::String& rootTag, const juce::String& params)
{
    // The smallest preset document; the root tag is a parameter so the refused-root cases can be
    // built the same way.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + rootTag + ">\n" + params + "</" + rootTag + ">\n";
}

juce::String param (const char* id, double value)
{
    // One PARAM element with the value in juce::String's default double formatting.
    return "  <PARAM id=\"" + juce::String (id) + "\" value=\"" + juce::String (value) + "\"/>\n";
}

juce::MemoryBlock embedded (const juce::String& fileName)
{
    // Looks up the embedded bytes by the file's resource name; a name with no resource gives an
    // empty block, which then differs visibly from any installed file.
    int size = 0;
    const auto* data = EmbeddedResources::getNamedResource (EmbeddedResources::getResourceNameForFile (fileName).toRawUTF8(), size);
    return data == nullptr ? juce::MemoryBlock() : juce::MemoryBlock (data, static_cast<size_t> (size));
}

// Raw bytes for byte-for-byte comparisons; the read's success is not checked, so a missing file
// shows up in the comparison that follows.
juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block;
}

// The embedded files whose names end exactly in ".orv"; other embedded resources, such as a font,
// are left out. The child phase expects ten.
juce::StringArray factoryPresetNames()
{
    juce::StringArray names;

    for (const auto& name : EmbeddedResources::getOriginalFileNames())
        if (name.endsWith (".orv"))
            names.add (name);

    return names;
}

// Every file below the folder, hidden ones included.
juce::StringArray allFileNames (const juce::File& folder)
{
    // Relative paths of every file, recursively, as snapshots taken before and after a save so
    // that a leftover temporary shows.
    juce::StringArray names;

    for (const auto& file : folder.findChildFiles (juce::File::findFiles, true, "*"))
        names.add (file.getRelativePathFrom (folder));

    // Sorted with case mattering, so two snapshots compare in a stable order.
    names.sort (false);
    return names;
}

class PresetManagerTest : public ::testing::Test
{
protected:
    // Deleting the tree first makes every test start from nothing; deleteRecursively also succeeds
    // when the folder is absent, so the first test passes this step too.
    void SetUp() override
    {
        ASSERT_TRUE (presetsFolderOfThisHome().deleteRecursively());
        // The processor comes before the manager because the manager reads its parameters, its
        // slot lock and the fixture's flags.
        processor = std::make_unique<RuvellesBrunolixAudioProcessor>();
        // A manager of its own, with the product name used in presetsFolderOfThisHome's path, so
        // its root is that folder; its callback appends each id it reports to loadedIds.
        manager = std::make_unique<PresetManager> (processor->parameters, "BRUNOLIX", &flags, &processor->slotStateLock,
                                                   [this] (const juce::String& id) { loadedIds.add (id); });
    }

    // The raw atomic, in the parameter's plain units.
    float value (const char* id) const { return processor->parameters.getRawParameterValue (id)->load(); }

    // Converts a plain value to the normalised range and notifies the host, as an edit from the
    // user would.
    void set (const char* id, float newValue)
    {
        auto* parameter = processor->parameters.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (newValue));
    }

    // The root the manager built at construction; every path in the tests is taken relative to it.
    const juce::File& root() const { return manager->getPresetsRoot(); }
    const juce::File& user() const { return manager->getUserFolder(); }

    // Shared with the manager, so tests can ask whether a replacement is under way and whether an
    // audio block would have been held.
    StateApplyFlags flags;
    juce::StringArray loadedIds;
    std::unique_ptr<RuvellesBrunolixAudioProcessor> processor;
    std::unique_ptr<PresetManager> manager;
};

//==============================================================================
TEST_F (PresetManagerTest, BuildsTheFolderTreeInTheApplicationDataFolder)
{
    // The root lies under the current home, with Factory and User folders inside it and the
    // default preset already installed by construction.
    EXPECT_EQ (root(), presetsFolderOfThisHome());
    EXPECT_TRUE (manager->getFactoryFolder().isDirectory());
    EXPECT_EQ (manager->getFactoryFolder(), root().getChildFile ("Factory"));
    EXPECT_TRUE (user().isDirectory());
    EXPECT_EQ (user(), root().getChildFile ("User"));
    EXPECT_TRUE (root().getChildFile ("Factory/Default.orv").existsAsFile());
}

TEST_F (PresetManagerTest, ResolvesIdsAndBareNames)
{
    // Only the existence of this file matters for resolution; its text is never loaded.
    writeText (root().getChildFile ("Kick.orv"), "root");

    struct Case
    {
        const char* id;
        const char* expected; // relative to the presets folder
    };

    // Compares each resolved file with the expected path below the root and names the id on
    // failure.
    const auto check = [this] (std::initializer_list<Case> cases)
    {
        for (const auto& c : cases)
            EXPECT_EQ (manager->getPresetFileForId (c.id), root().getChildFile (c.expected)) << c.id;
    };

    // A backslash becomes a separator, blanks around the id are trimmed, a missing extension is
    // added, and an id that names no existing file still resolves.
    check ({ { "Factory\\Default.orv", "Factory/Default.orv" },
             { "  Factory/Default ", "Factory/Default.orv" },
             { "User/Drums/Snare", "User/Drums/Snare.orv" },
             { "Kick", "Kick.orv" },
             { "Kick.orv", "Kick.orv" },
             { "Missing", "Missing.orv" },
             // Only the exact extension is cut; the rest of the text is the name.
             { "Loud.ORV", "Loud.ORV.orv" } });

    // A bare name finds the user folder first.
    writeText (user().getChildFile ("Kick.orv"), "user");
    // Once the user folder holds the same name, a bare name and the name with its extension both
    // resolve there instead of to the root.
    check ({ { "Kick", "User/Kick.orv" }, { "Kick.orv", "User/Kick.orv" } });

    // A user preset name is trimmed and given the extension below the user folder.
    EXPECT_EQ (manager->getUserPresetFile ("  Lead "), user().getChildFile ("Lead.orv"));
}

TEST_F (PresetManagerTest, IdsThatLeaveThePresetsFolderNameNoFile)
{
    // A real file just outside the root, so that an escape would resolve to an existing file and
    // fail the second expectation below.
    writeText (root().getSiblingFile ("Outside.orv"), "outside");

    // Parent steps with both separators, an absolute path, three home-folder forms and a climb far
    // past the root.
    for (const auto* id : { "../Outside", "../Outside.orv", "User/../../Outside", "..\\Outside",
                            "/etc/passwd", "~/Outside", "~root/x", "~x", "User/../../../../../../tmp/x" })
    {
        // An empty juce::File is how the manager says an id names no file.
        EXPECT_EQ (manager->getPresetFileForId (id), juce::File()) << id;
        EXPECT_FALSE (manager->getPresetFileForId (id).existsAsFile()) << id;
    }

    // The user-preset lookup refuses the same escapes.
    for (const auto* name : { "../Escape", "~x", "/tmp/x" })
        EXPECT_EQ (manager->getUserPresetFile (name), juce::File()) << name;

    // Climbing inside the folder is fine.
    EXPECT_EQ (manager->getPresetFileForId ("User/../Factory/Default"), root().getChildFile ("Factory/Default.orv"));
}

// Keeping only the default in the factory folder makes the expected list the same whatever was
// installed before.
TEST_F (PresetManagerTest, ListsEveryPresetSortedIgnoringCase)
{
    // Whether the factory presets are installed depends on which test ran first in this process.
    for (const auto& file : manager->getFactoryFolder().findChildFiles (juce::File::findFiles, false, "*"))
        if (file.getFileName() != "Default.orv")
        {
            // An ASSERT inside the loop stops the test at the first file that cannot be removed.
            ASSERT_TRUE (file.deleteFile());
        }

    // A nested subfolder, two names differing in case, a preset directly in the root and a file
    // with another extension.
    writeText (user().getChildFile ("Drums/Snare.orv"), "x");
    writeText (user().getChildFile ("B.orv"), "x");
    writeText (user().getChildFile ("a.orv"), "x");
    writeText (root().getChildFile ("x.orv"), "x");
    // The text file must not be listed, being no preset.
    writeText (user().getChildFile ("notes.txt"), "x");
    // The leftover of an interrupted save is not a preset.
    writeText (user().getChildFile (".Lead_temp1a2b3c4d.orv"), "x");
    // Names another program wrote that are not UTF-8 never become ids.
    for (const auto* name : { "/Bad\xff\xfeName.orv", "/Cut\xc3.orv" })
        if (auto* f = std::fopen ((user().getFullPathName().toStdString() + name).c_str(), "wb"))
            std::fclose (f);

    // Ids carry no extension, a preset directly in the root has no folder prefix, "a" sorts before
    // "B" regardless of case, and the text file, the temporary and the two byte names are all
    // absent.
    EXPECT_EQ (manager->getAllPresetIds(),
               juce::StringArray ({ "Factory/Default", "User/a", "User/B", "User/Drums/Snare", "x" }));
}

TEST_F (PresetManagerTest, EveryListedIdLeadsBackToItsOwnFile)
{
    // Same clean-up as the previous test, so only the default and the files below are listed.
    for (const auto& file : manager->getFactoryFolder().findChildFiles (juce::File::findFiles, false, "*"))
        if (file.getFileName() != "Default.orv")
        {
            ASSERT_TRUE (file.deleteFile());
        }

    // Names that earlier versions saved or other programs wrote. Resolving an id cuts one
    // extension off its end and trims it, so a name that ends in the extension keeps it in its id,
    // and a file that no id can name (a trailing blank, a backslash) is not listed: its row would
    // load and delete another preset.
    for (const auto* name : { "Lead.orv", "Lead.orv.orv", "Lead.ORV.orv", "a.orv b.orv", "x.orv y.ORV.orv",
                              "Pad.orv", "Pad .orv", "back\\slash.orv" })
        writeText (user().getChildFile (name), presetText ("BRUNOLIXParamsV3_RESET", param ("ts9DriveKnob", 6.0)));

    // Two files, "Pad .orv" and the backslash name, are left out of the listing, per the comment
    // above.
    const auto ids = manager->getAllPresetIds();
    // Worked example: "User/Lead.orv.orv" loses one ".orv" on resolution and gains one back,
    // naming Lead.orv.orv, while "User/Lead" names Lead.orv.
    EXPECT_EQ (ids, juce::StringArray ({ "Factory/Default", "User/a.orv b", "User/Lead", "User/Lead.ORV",
                                         "User/Lead.orv.orv", "User/Pad", "User/x.orv y.ORV.orv" }));

    // Collects every resolved file so that two ids naming one file are caught.
    juce::Array<juce::File> resolved;

    for (const auto& id : ids)
    {
        const auto file = manager->getPresetFileForId (id);
        EXPECT_FALSE (resolved.contains (file)) << id << " names a file another id names";
        resolved.add (file);
        // Each listed id must load, which also reports the id through the callback.
        EXPECT_TRUE (manager->loadPresetFile (file)) << id;
    }

    // Same ids in the same order: each load reported exactly the id it was listed under.
    EXPECT_EQ (loadedIds, ids) << "loading a listed preset reports the id it is listed under";
}

TEST_F (PresetManagerTest, ListingFollowsNoFolderLinkAndStaysWithinItsBounds)
{
    using brunolix::test::makeLink;
    // A folder beside the root, outside the presets tree, for link targets and clean-up.
    const auto scratch = root().getSiblingFile ("scratch");
    ASSERT_TRUE (scratch.deleteRecursively());
    writeText (scratch.getChildFile ("Elsewhere/Outside.orv"), "x");

    // The user folder itself may be a link, to a synchronised folder say, and is still read.
    ASSERT_TRUE (user().deleteRecursively());
    writeText (scratch.getChildFile ("Synced/Mine.orv"), "x");
    // makeLink comes from the test helpers shared by these tests.
    ASSERT_TRUE (makeLink (user(), scratch.getChildFile ("Synced")));

    // A link inside the folders may lead anywhere (a link to /usr made every opening walk it all).
    ASSERT_TRUE (makeLink (user().getChildFile ("usr"), scratch.getChildFile ("Elsewhere")));
    // A link back to the user folder itself, which a walk that followed links would enter without
    // end.
    ASSERT_TRUE (makeLink (user().getChildFile ("loop"), user()));

    // Builds "User/2/3/..." up to maxFolderDepth, counting User as depth one; Deepest.orv sits at
    // the last level and TooDeep.orv one level past it.
    juce::String deepest ("User");

    for (int depth = 2; depth <= PresetManager::maxFolderDepth; ++depth)
        deepest << "/" << depth;

    writeText (root().getChildFile (deepest + "/Deepest.orv"), "x");
    writeText (root().getChildFile (deepest + "/Deeper/TooDeep.orv"), "x");

    // Mine is reached through the linked user folder itself, while the walk goes no further than
    // the depth bound.
    auto ids = manager->getAllPresetIds();
    EXPECT_TRUE (ids.contains ("User/Mine")) << ids.joinIntoString (", ");
    EXPECT_TRUE (ids.contains (deepest + "/Deepest")) << ids.joinIntoString (", ");
    EXPECT_FALSE (ids.contains (deepest + "/Deeper/TooDeep")) << ids.joinIntoString (", ");

    // No id passes through either link inside the folder.
    for (const auto& id : ids)
        EXPECT_FALSE (id.contains ("usr") || id.contains ("loop")) << id;

    // A folder with more entries than the walk reads: it stops there, after the nearer folders.
    const auto crowded = user().getChildFile ("Crowded");
    ASSERT_TRUE (crowded.createDirectory().wasOk());

    // One file more than the bound, empty, created directly with fopen.
    for (int i = 0; i <= PresetManager::maxListedEntries; ++i)
        if (auto* f = std::fopen ((crowded.getFullPathName() + "/" + juce::String (i) + ".orv").toRawUTF8(), "wb"))
            std::fclose (f);

    ids = manager->getAllPresetIds();
    auto userIds = 0;

    for (const auto& id : ids)
        userIds += id.startsWith ("User/") ? 1 : 0;

    // The whole user tree, Mine and the deep preset included, stays under the bound once the
    // crowded folder stops the walk.
    EXPECT_LT (userIds, PresetManager::maxListedEntries);
    // The factory folder and the nearer user preset are listed despite the crowding.
    EXPECT_TRUE (ids.contains ("Factory/Default"));
    EXPECT_TRUE (ids.contains ("User/Mine"));

    // The user folder is now a link, so deleteFile removes only the link; the scratch folder with
    // its target is removed next.
    ASSERT_TRUE (user().deleteFile());
    EXPECT_TRUE (scratch.deleteRecursively());
}

//==============================================================================
// On tmpfs a folder lists the entry made last first: "User", made after "Factory", is read before
// it, and a folder made later still before both.
bool isOnTmpfs (const juce::File& folder)
{
    // f_type carries the file-system magic number; a failing statfs counts as no tmpfs.
    struct statfs info;
    return ::statfs (folder.getFullPathName().toRawUTF8(), &info) == 0 && info.f_type == TMPFS_MAGIC;
}

/** Points HOME, where the presets folder is built from, elsewhere for as long as this lives. */
class ScopedHome
{
public:
    // Keeps HOME as it was, to be restored when this goes out of scope.
    explicit ScopedHome (const juce::File& home) : previous (std::getenv ("HOME"))
    {
        ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    }

    // Sets HOME back from the stored copy.
    ~ScopedHome() { ::setenv ("HOME", previous.toRawUTF8(), 1); }

private:
    juce::String previous;
};

// Runs `list` with a fresh folder on tmpfs: one below /dev/shm, or else, as root, one that a child
// process mounts a tmpfs on, alone in a mount namespace of its own. The ids come back one a line;
// nothing comes back, with the reason in whyNot, where neither is possible.
std::optional<juce::StringArray> listOnTmpfs (const std::function<juce::StringArray (const juce::File&)>& list,
                                              juce::String& whyNot)
{
    // mkdtemp overwrites the X's in place, so the template must be a writable array; /dev/shm is
    // used only when it is a tmpfs and a folder can be made there.
    if (char shm[] = "/dev/shm/brunolix-listing-XXXXXX";
        isOnTmpfs (juce::File ("/dev/shm")) && ::mkdtemp (shm) != nullptr)
    {
        const juce::File folder (shm);
        // Runs the listing in this process, then removes the folder whatever it returned.
        auto ids = list (folder);
        (void) folder.deleteRecursively();
        return ids;
    }

    // Unsharing the mount namespace and mounting need root.
    if (::geteuid() != 0)
    {
        whyNot = "/dev/shm is no tmpfs this process can write to, and mounting one needs root";
        return std::nullopt;
    }

    // Created in the parent so the child, after fork, finds the mount point already there.
    const auto mountPoint = juce::File ("~").getChildFile ("tmpfs-listing");
    // Carries the listed ids from the child back to the parent.
    int channel[2];

    if (! mountPoint.createDirectory().wasOk() || ::pipe (channel) != 0)
    {
        whyNot = "no folder or pipe for the child that mounts a tmpfs";
        return std::nullopt;
    }

    // The tmpfs is mounted only in the child, so this process and its namespace never see it.
    const auto child = ::fork();

    if (child == 0)
    {
        ::close (channel[0]);
        const auto* path = mountPoint.getFullPathName().toRawUTF8();

        // A namespace of its own, every mount in it made private so the new mount does not
        // propagate back, then the tmpfs itself; any failure ends the child with status one, which
        // the parent reports as no tmpfs.
        if (::unshare (CLONE_NEWNS) != 0 || ::mount (nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || ::mount ("tmpfs", path, "tmpfs", 0, "mode=0755") != 0)
            ::_exit (1);

        // Ids joined one per line, read back in the parent by fromLines.
        const auto text = list (mountPoint).joinIntoString ("\n");
        const auto* bytes = text.toRawUTF8();
        // Bytes still to send; each pass advances the pointer by what write took.
        auto left = std::strlen (bytes);

        // A short write is continued; zero or an error ends the child with status one.
        for (ssize_t written = 0; left > 0; bytes += written, left -= (size_t) written)
            if ((written = ::write (channel[1], bytes, left)) <= 0)
                ::_exit (1);

        ::_exit (0);
    }

    ::close (channel[1]);
    // The parent closed its write end just before, so the read below ends once the child's copy
    // closes.
    juce::MemoryOutputStream text;
    char buffer[4096];

    // Reads until end of stream or an error, gathering everything the child wrote.
    for (ssize_t got; (got = ::read (channel[0], buffer, sizeof (buffer))) > 0;)
        text.write (buffer, (size_t) got);

    ::close (channel[0]);
    int status = 0;
    // Counts only a successful fork, a reaped child and a normal exit with status zero; a failed
    // fork leaves child at minus one and ends here too.
    const auto finished =
        child > 0 && ::waitpid (child, &status, 0) == child && WIFEXITED (status) && WEXITSTATUS (status) == 0;
    (void) mountPoint.deleteRecursively();

    // A failed child means its listing cannot be trusted, so the test is skipped rather than
    // failed.
    if (! finished)
    {
        whyNot = "/dev/shm is no tmpfs, and no tmpfs could be mounted in a mount namespace of a child";
        return std::nullopt;
    }

    // The parent has the listing only as text, one id per line.
    return juce::StringArray::fromLines (text.toString());
}

struct CrowdedFolderCase
{
    const char* name;
    // The crowded folder's path below the root, or empty for the root itself.
    const char* crowded; // below the presets folder, empty for the folder itself; made last, so read first

    // Used by gtest to name each instantiated case.
    friend std::ostream& operator<< (std::ostream& out, const CrowdedFolderCase& c) { return out << c.name; }
};

class PresetListing : public PresetManagerTest, public ::testing::WithParamInterface<CrowdedFolderCase>
{
};

// A folder with more entries than a walk reads stops only the walk it lies in.
TEST_P (PresetListing, ACrowdedFolderHidesNoPresetElsewhere)
{
    // Where the crowded folder goes, relative to the root.
    const juce::String crowded (GetParam().crowded);
    // Three presets in three places: the user folder, the root itself and a further folder.
    const juce::StringArray elsewhere { "User/Mine", "Loose", "Third/Kept" };

    // May run in the forked child; HOME points at the tmpfs folder, so the manager built below
    // places its whole tree there.
    const auto list = [&] (const juce::File& home) {
        const ScopedHome scopedHome (home);
        // No callback: this manager reports no ids, and only the listing is looked at.
        PresetManager tmpfsManager (processor->parameters, "BRUNOLIX", &flags, &processor->slotStateLock, nullptr);

        // The factory presets are installed once per process, and that was in another folder.
        for (const auto& name : factoryPresetNames())
            (void) tmpfsManager.installFactoryPreset (name, false);

        const auto presets = tmpfsManager.getPresetsRoot();

        // Presets that belong inside the crowded folder are not made, as the bound may hide them
        // there.
        for (const auto& id : elsewhere)
            if (! id.startsWith (crowded + "/"))
                (void) presets.getChildFile (id + ".orv").create();

        // Made after the other folders, so on tmpfs its entries are read first and would use up a
        // shared bound before the others.
        const auto folder = crowded.isEmpty() ? presets : presets.getChildFile (crowded);
        (void) folder.createDirectory();

        // One file more than the bound, so the walk of this folder must stop early.
        for (int i = 0; i <= PresetManager::maxListedEntries; ++i)
            if (auto* f = std::fopen ((folder.getFullPathName() + "/" + juce::String (i) + ".orv").toRawUTF8(), "wb"))
                std::fclose (f);

        return tmpfsManager.getAllPresetIds();
    };

    juce::String whyNot;
    const auto ids = listOnTmpfs (list, whyNot);

    // Neither a tmpfs below /dev/shm nor one mounted by a root child was possible.
    if (! ids.has_value())
        GTEST_SKIP() << "needs a tmpfs folder: " << whyNot;

    // Files directly in the presets folder share their bound with its folders other than ours.
    const auto inCrowded = [&] (const juce::String& id) {
        // For the root case, an id outside Factory and User counts as crowded, the Third folder
        // included.
        return crowded.isEmpty() ? ! id.startsWith ("Factory/") && ! id.startsWith ("User/")
                                 : id.startsWith (crowded + "/");
    };
    auto crowdedIds = 0;

    for (const auto& id : *ids)
        crowdedIds += inCrowded (id) ? 1 : 0;

    // The crowded folder is read, though only in part.
    EXPECT_GT (crowdedIds, 0);
    EXPECT_LE (crowdedIds, PresetManager::maxListedEntries) << "the crowded folder is still read within a bound";

    // Every factory preset is still listed, though its folder was read after the crowded one.
    for (const auto& name : factoryPresetNames())
        EXPECT_TRUE (ids->contains ("Factory/" + name.upToLastOccurrenceOf (".orv", false, false))) << name;

    // Every preset made outside the crowded folder survives the bound.
    for (const auto& id : elsewhere)
        EXPECT_TRUE (inCrowded (id) || ids->contains (id)) << id;
}

// A crowded user folder, a crowded folder beside it, and a crowded root.
INSTANTIATE_TEST_SUITE_P (OnTmpfs, PresetListing,
                          ::testing::Values (CrowdedFolderCase { "User", "User" },
                                             CrowdedFolderCase { "AnotherFolder", "Third" },
                                             CrowdedFolderCase { "ThePresetsFolderItself", "" }),
                          brunolix::test::CaseName());

// Each case comes from the list of special entries in the test helpers and makes one entry that is
// no regular file.
class PresetManagerSpecialFile : public PresetManagerTest,
                                 public ::testing::WithParamInterface<brunolix::test::SpecialPresetFile> {};

TEST_P (PresetManagerSpecialFile, IsNeitherListedNorOpenedNorTakenForAUserPreset)
{
    const auto scratch = root().getSiblingFile ("scratch");
    ASSERT_TRUE (scratch.deleteRecursively());
    ASSERT_TRUE (scratch.createDirectory().wasOk());

    // The special entry takes the name a user preset would have.
    const auto special = user().getChildFile ("Special.orv");
    ASSERT_TRUE (GetParam().make (special, scratch));
    // A regular preset of the same name directly in the root, for the bare-name lookup below to
    // find.
    writeText (root().getChildFile ("Special.orv"), presetText ("BRUNOLIXParamsV3_RESET", param ("ts9DriveKnob", 6.0)));

    // Its rescued flag turns true when it had to free an open that waited for a writer, as the
    // expectation message below says.
    const brunolix::test::FifoWatchdog watchdog (root().getParentDirectory());

    // The special entry is left out of the listing.
    EXPECT_FALSE (manager->getAllPresetIds().contains ("User/Special"));
    EXPECT_EQ (manager->getPresetFileForId ("Special"), root().getChildFile ("Special.orv"))
        << "a bare name looks past it to the preset in the presets folder";
    // Loading it is refused without blocking, and no id is reported.
    EXPECT_FALSE (manager->loadPresetFile (special));
    EXPECT_FALSE (watchdog.rescued) << "opened it and waited for a writer";
    EXPECT_TRUE (loadedIds.isEmpty());
}

INSTANTIATE_TEST_SUITE_P (Entries, PresetManagerSpecialFile, ::testing::ValuesIn (brunolix::test::specialPresetFiles),
                          brunolix::test::CaseName());

//==============================================================================
TEST_F (PresetManagerTest, SavedFilesHaveThePresetFormat)
{
    // A drive and a bypass value to find in the file.
    set (ParamIDs::drive, 7.5f);
    set (ParamIDs::bypassOn, 1.0f);
    // Two state properties that must stay out of a saved preset.
    processor->parameters.state.setProperty ("isStateA", true, nullptr);
    processor->parameters.state.setProperty ("presetName", "User/Old", nullptr);

    // The blanks around the name are trimmed, so the file is Lead.orv.
    const auto result = manager->saveUserPreset ("  Lead ");
    // Code zero with an empty message is success.
    EXPECT_EQ (result.code, 0);
    EXPECT_TRUE (result.message.isEmpty());

    const auto text = user().getChildFile ("Lead.orv").loadFileAsString();
    // The writer's own header: the XML declaration, a blank line, then the root tag, all with
    // carriage-return line ends.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<BRUNOLIXParamsV3_RESET>\r\n"));
    EXPECT_TRUE (text.endsWith ("</BRUNOLIXParamsV3_RESET>\r\n"));
    // With every CRLF taken out no lone CR or LF is left, so every line end is CRLF.
    EXPECT_FALSE (text.replace ("\r\n", "").containsAnyOf ("\r\n"));
    EXPECT_TRUE (text.contains ("\r\n  <PARAM id=\"ts9DriveKnob\" value=\"7.5\"/>\r\n"));
    // The bypass is saved, though loading later keeps the live one.
    EXPECT_TRUE (text.contains ("<PARAM id=\"bypassOn\" value=\"1.0\"/>"));
    EXPECT_FALSE (text.contains ("isStateA"));
    EXPECT_FALSE (text.contains ("presetName"));

    const auto xml = juce::XmlDocument::parse (text);
    ASSERT_NE (xml, nullptr);
    // One PARAM per parameter: fifteen, as in the earlier build's file further down.
    EXPECT_EQ (xml->getNumChildElements(), 15);

    // Saving changes no parameter and leaves no temporary behind.
    EXPECT_FLOAT_EQ (value (ParamIDs::drive), 7.5f);
    // The save goes through a temporary that must be gone afterwards.
    EXPECT_EQ (allFileNames (user()), juce::StringArray ({ "Lead.orv" }));
}

TEST_F (PresetManagerTest, SavingOverAPresetReplacesItWhole)
{
    // Sixteen characters repeated 500 times give 8000 bytes, far more than a preset, so a write
    // that left the old tail would show it.
    const auto target = user().getChildFile ("Lead.orv");
    writeText (target, juce::String::repeatedString ("old preset text ", 500));

    set (ParamIDs::level, -6.0f);
    EXPECT_EQ (manager->saveUserPreset ("Lead").code, 0);

    const auto xml = juce::XmlDocument::parse (target);
    ASSERT_NE (xml, nullptr);
    // The level parameter is stored under the id "ts9LevelKnob".
    EXPECT_EQ (xml->getChildByAttribute ("id", "ts9LevelKnob")->getDoubleAttribute ("value"), -6.0);
    EXPECT_FALSE (target.loadFileAsString().contains ("old preset"));
}

TEST_F (PresetManagerTest, SavingIntoASubfolderCreatesIt)
{
    // The Drums folder is created on the way.
    EXPECT_EQ (manager->saveUserPreset ("Drums/Kick").code, 0);
    EXPECT_TRUE (user().getChildFile ("Drums/Kick.orv").existsAsFile());
}

// One refused save: its description, the call, and the expected code and message.
struct SaveFailure
{
    const char* what;
    std::function<PresetResult (PresetManager&)> attempt;
    int code;
    const char* message;
};

TEST_F (PresetManagerTest, SaveFailuresReportTheirCodeAndWriteNothing)
{
    // A file where the Sub folder would be, so the parent folder cannot be created.
    writeText (user().getChildFile ("Sub"), "a file where a folder should be");
    // A folder at Dir.orv, so the temporary cannot be moved onto the target.
    writeText (user().getChildFile ("Dir.orv/inside.txt"), "a folder where the preset should be");

    // With the extension the name is 254 bytes, within the usual limit for a file name on Linux,
    // but the temporary's longer name is not, so only the open of the temporary fails.
    const auto longName = juce::String::repeatedString ("x", 250);
    // Snapshot of every file, to show that no failure left anything behind.
    const auto before = allFileNames (root());

    // Code one is a rejected name, two the parent folder, four opening the temporary, six the
    // replacement; three and five are checked in the tests that follow.
    const SaveFailure failures[] = {
        { "empty", [] (PresetManager& m) { return m.saveUserPreset (""); }, 1, "Preset name cannot be empty." },
        { "blanks", [] (PresetManager& m) { return m.saveUserPreset ("   "); }, 1, "Preset name cannot be empty." },
        { "factory", [] (PresetManager& m) { return m.saveUserPreset ("Factory/Bass"); }, 1, "Cannot save into Factory." },
        { "factory lower case", [] (PresetManager& m) { return m.saveUserPreset ("factory/x"); }, 1, "Cannot save into Factory." },
        { "home folder", [] (PresetManager& m) { return m.saveUserPreset ("~root"); }, 1, "Preset name is invalid." },
        { "climbing out", [] (PresetManager& m) { return m.saveUserPreset ("../Factory/Default"); }, 1, "Preset name is invalid." },
        { "absolute", [] (PresetManager& m) { return m.saveUserPreset ("/tmp/Evil"); }, 1, "Preset name is invalid." },
        { "too long", [&] (PresetManager& m) { return m.saveUserPreset (longName); }, 1, "Preset name is invalid." },
        { "folder only", [] (PresetManager& m) { return m.saveUserPreset ("Drums/"); }, 1, "Preset name is invalid." },
        { "file as folder", [] (PresetManager& m) { return m.saveUserPreset ("Sub/Kick"); }, 2, "Failed to create preset parent directory." },
        { "temporary name too long",
          [&] (PresetManager& m) { return m.writeStateToFile (m.getUserFolder().getChildFile (longName + ".orv")); },
          4, "Failed to open temporary preset file." },
        { "folder at the target", [] (PresetManager& m) { return m.saveUserPreset ("Dir"); }, 6,
          "Failed to replace preset target with temporary file." },
    };

    for (const auto& failure : failures)
    {
        const auto result = failure.attempt (*manager);
        EXPECT_EQ (result.code, failure.code) << failure.what;
        EXPECT_EQ (result.message, failure.message) << failure.what;
    }

    // No failure created, changed or left a file in the tree.
    EXPECT_EQ (allFileNames (root()), before);
    // The absolute name did not write outside the tree either.
    EXPECT_FALSE (juce::File ("/tmp/Evil.orv").exists());
}

struct ReadOnlySaveCase
{
    const char* name;
    // Whether an old preset is already at the target.
    bool presetExists;

    friend std::ostream& operator<< (std::ostream& out, const ReadOnlySaveCase& c) { return out << c.name; }
};

class PresetManagerReadOnlyFolder : public PresetManagerTest,
                                    public ::testing::WithParamInterface<ReadOnlySaveCase> {};

TEST_P (PresetManagerReadOnlyFolder, SavingSaysNoWriteAccessAndLeavesTheFolderAsItWas)
{
    const auto target = user().getChildFile ("Lead.orv");

    if (GetParam().presetExists)
        writeText (target, "the old preset");

    // Snapshots taken before the folder is locked.
    const auto before = allFileNames (user());
    const auto old = target.loadFileAsString();

    PresetResult result;
    {
        // Locks the user folder for the duration of this scope only; holds() says whether the lock
        // took effect here.
        const brunolix::test::UnwritableFolder locked (user());

        if (! locked.holds())
            GTEST_SKIP() << brunolix::test::noUnwritableFolderHere;

        // Saved inside the scope; the folder is writable again before the comparisons below.
        result = manager->saveUserPreset ("Lead");
    }

    // Code three: no write access to the target.
    EXPECT_EQ (result.code, 3);
    EXPECT_EQ (result.message, "Write access denied for preset target.");
    EXPECT_EQ (allFileNames (user()), before);
    EXPECT_EQ (target.loadFileAsString(), old);
}

INSTANTIATE_TEST_SUITE_P (Saves, PresetManagerReadOnlyFolder,
                          ::testing::Values (ReadOnlySaveCase { "NewPreset", false },
                                             ReadOnlySaveCase { "OverAnExistingPreset", true }),
                          brunolix::test::CaseName());

// Lowers this process's file size limit, so that writes past it come up short, as on a full disk.
class ScopedFileSizeLimit
{
public:
    // Lowers only the soft limit; the hard limit stays as it was.
    explicit ScopedFileSizeLimit (rlim_t bytes)
    {
        ::getrlimit (RLIMIT_FSIZE, &previous);
        // Writing past the limit raises SIGXFSZ, which by default ends the process; ignored, the
        // write fails instead.
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        auto limit = previous;
        limit.rlim_cur = bytes;
        ::setrlimit (RLIMIT_FSIZE, &limit);
    }

    // Restores the limit first, then the signal handler.
    ~ScopedFileSizeLimit()
    {
        ::setrlimit (RLIMIT_FSIZE, &previous);
        std::signal (SIGXFSZ, previousHandler);
    }

private:
    rlimit previous {};
    void (*previousHandler) (int) = nullptr;
};

TEST_F (PresetManagerTest, AFailedWriteLeavesTheOldFileIntact)
{
    const auto target = user().getChildFile ("Lead.orv");
    writeText (target, "the old preset");
    const auto old = bytesOf (target);

    PresetResult result;
    {
        // One hundred bytes: less than a preset's fifteen PARAM lines, while the old file's
        // fourteen bytes are already written.
        const ScopedFileSizeLimit limit (100);
        result = manager->saveUserPreset ("Lead");
    }

    // Code five: the temporary could not be written in full.
    EXPECT_EQ (result.code, 5);
    EXPECT_EQ (result.message, "Failed while writing temporary preset file.");
    // The target keeps its old bytes and no temporary remains.
    EXPECT_EQ (bytesOf (target), old);
    EXPECT_EQ (allFileNames (user()), juce::StringArray ({ "Lead.orv" }));
}

//==============================================================================
// Records, for every change of the drive parameter, whether a replacement was under way and a block
// would have held its values.
struct FlagWatcher : juce::AudioProcessorValueTreeState::Listener
{
    // Holds a reference, so the flags must outlive the watcher.
    explicit FlagWatcher (const StateApplyFlags& watched) : flags (watched) {}

    void parameterChanged (const juce::String&, float) override
    {
        ++changes;
        // Every change must come while a replacement is under way.
        allFlagged = allFlagged && flags.isApplying();
        // A false from readUndisturbed counts as a block that would have held its values.
        allHeld = allHeld && ! flags.readUndisturbed ([] {});
    }

    const StateApplyFlags& flags;
    int changes = 0;
    bool allFlagged = true;
    // Whether a block reading the values at that moment would have held its own.
    bool allHeld = true;
};

TEST_F (PresetManagerTest, LoadingAppliesTheFileAndReportsItsId)
{
    const auto kick = user().getChildFile ("Drums/Kick.orv");
    // Drive, bypass and high-pass values, all different from the current ones.
    writeText (kick, presetText ("BRUNOLIXParamsV3_RESET",
                                 param ("ts9DriveKnob", 8.25) + param ("bypassOn", 1.0) + param ("hpfHz", 120.0)));

    FlagWatcher watcher (flags);
    // Listens to drive only, so its count is the number of drive changes during the load.
    processor->parameters.addParameterListener (ParamIDs::drive, &watcher);

    EXPECT_TRUE (manager->loadPresetFile (kick));
    processor->parameters.removeParameterListener (ParamIDs::drive, &watcher);

    EXPECT_FLOAT_EQ (value (ParamIDs::drive), 8.25f);
    // The file says bypass on, but the live value of zero stays.
    EXPECT_FLOAT_EQ (value (ParamIDs::bypassOn), 0.0f) << "the live bypass stays";
    EXPECT_NEAR (value (ParamIDs::hpfHz), 120.0f, 0.01f);
    EXPECT_EQ (loadedIds, juce::StringArray ({ "User/Drums/Kick" }));

    // Exactly one change, flagged and held.
    EXPECT_EQ (watcher.changes, 1);
    EXPECT_TRUE (watcher.allFlagged);
    EXPECT_TRUE (watcher.allHeld);
    // The load releases the flags it took.
    EXPECT_FALSE (flags.isApplying());

    // The factory default sets drive back to five and reports its own id.
    EXPECT_TRUE (manager->loadPresetFile (root().getChildFile ("Factory/Default.orv")));
    EXPECT_FLOAT_EQ (value (ParamIDs::drive), 5.0f);
    EXPECT_EQ (loadedIds, juce::StringArray ({ "User/Drums/Kick", "Factory/Default" }));
}

/** Counts what the host hears of one parameter. */
struct HostEditsOfOneParameter : juce::AudioProcessorListener
{
    // The index of the one parameter to count.
    explicit HostEditsOfOneParameter (int parameterIndex) : index (parameterIndex) {}

    // Counts the host notifications for that index only.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int changedIndex, float) override
    {
        if (changedIndex == index)
            ++edits;
    }

    // Required by the listener interface; changes other than parameter edits are ignored here.
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    const int index;
    int edits = 0;
};

// The bypass is the host's bypass: a load that changed it, even for a moment, would be recorded by
// a DAW writing automation.
TEST_F (PresetManagerTest, ALoadKeepsTheLiveBypassAndTellsTheHostNothingOfIt)
{
    const auto file = user().getChildFile ("Bypass.orv");

    // All four combinations of live and file bypass.
    for (const auto liveOn : { false, true })
    {
        for (const auto fileOn : { false, true })
        {
            set (ParamIDs::bypassOn, liveOn ? 1.0f : 0.0f);
            writeText (file, presetText ("BRUNOLIXParamsV3_RESET", param ("ts9DriveKnob", fileOn ? 7.0 : 3.0)
                                                                       + param ("bypassOn", fileOn ? 1.0 : 0.0)));

            // Listens only around the load, so its count covers nothing else.
            HostEditsOfOneParameter host (processor->getBypassParameter()->getParameterIndex());
            processor->addListener (&host);
            EXPECT_TRUE (manager->loadPresetFile (file));
            processor->removeListener (&host);

            const auto what = juce::String ("live ") + (liveOn ? "on" : "off") + ", file " + (fileOn ? "on" : "off");
            EXPECT_FLOAT_EQ (value (ParamIDs::drive), fileOn ? 7.0f : 3.0f) << what;
            EXPECT_FLOAT_EQ (value (ParamIDs::bypassOn), liveOn ? 1.0f : 0.0f) << what;
            // No host notification, even where file and live values differ.
            EXPECT_EQ (host.edits, 0) << what;
        }
    }
}

// A caller already holds the flags when a load starts.
TEST_F (PresetManagerTest, FlagsTheCallerHoldsAroundALoadStayHeldAfterIt)
{
    const auto file = user().getChildFile ("Held.orv");
    writeText (file, presetText ("BRUNOLIXParamsV3_RESET", param ("ts9DriveKnob", 7.0) + param ("bypassOn", 1.0)));

    struct Load
    {
        const char* path;
        int changes;
    };

    // An existing file changes drive once; a missing one changes nothing, but must still leave the
    // caller's hold in place.
    for (const auto& [path, changes] : { Load { "Held.orv", 1 }, Load { "Missing.orv", 0 } })
    {
        // The load's own replacement, nested in the caller's, must hold blocks as well.
        FlagWatcher watcher (flags);
        processor->parameters.addParameterListener (ParamIDs::drive, &watcher);

        {
            // The caller's hold, released only when this scope ends.
            const ScopedStateApply held (&flags);
            manager->loadPresetFile (user().getChildFile (path));
            EXPECT_TRUE (flags.isApplying()) << path << ": audio must stay held until the caller lets go";
            EXPECT_FALSE (flags.readUndisturbed ([] {})) << path << ": a block would take the values as they stand";
        }

        processor->parameters.removeParameterListener (ParamIDs::drive, &watcher);
        EXPECT_EQ (watcher.changes, changes) << path;
        EXPECT_TRUE (watcher.allFlagged) << path << ": a change came while no replacement was under way";
        EXPECT_TRUE (watcher.allHeld) << path << ": a block would have taken a change halfway through the load";
    }

    // With the caller's hold released, a block reads undisturbed, and a plain load then takes and
    // releases the flags itself.
    EXPECT_TRUE (flags.readUndisturbed ([] {}));
    EXPECT_TRUE (manager->loadPresetFile (file));
    EXPECT_FALSE (flags.isApplying());
}

TEST_F (PresetManagerTest, LoadingSomethingElseChangesNothing)
{
    // A value every refused file would change to nine.
    set (ParamIDs::drive, 3.0f);

    // Two hundred thousand opening tags, six hundred thousand bytes of nesting.
    const auto deep = juce::String::repeatedString ("<a>", 200000);
    // A comment of more than 1.1 million characters after a valid parameter.
    const auto huge = presetText ("BRUNOLIXParamsV3_RESET", param ("ts9DriveKnob", 9.0)
                                                               + "<!--" + juce::String::repeatedString ("x", 1100000) + "-->\n");

    struct Refused
    {
        const char* what;
        juce::String text;
    };

    // Each of these holds a drive of nine, and each must be refused before any value is applied.
    const Refused refused[] = {
        { "host state root", presetText ("BRUNOLIXStateV3_RESET", param ("ts9DriveKnob", 9.0)) },
        { "other root", presetText ("Something", param ("ts9DriveKnob", 9.0)) },
        { "malformed", "<BRUNOLIXParamsV3_RESET><PARAM id=\"ts9DriveKnob\" value=\"9.0\">" },
        { "empty", "" },
        { "nested deeper than a preset",
          presetText ("BRUNOLIXParamsV3_RESET", "<PARAM id=\"ts9DriveKnob\" value=\"9.0\"><X/></PARAM>\n") },
        { "nested without end", deep },
        { "larger than a preset may be", huge },
        // JUCE's parser still nests after a stray quote in a tag, and loops for ever on a
        // processing instruction followed by text inside the root.
        { "stray quote hiding deep nesting",
          presetText ("BRUNOLIXParamsV3_RESET", param ("ts9DriveKnob", 9.0) + "  <a \"" + deep + "\"/>\n") },
        { "processing instruction inside the root",
          presetText ("BRUNOLIXParamsV3_RESET", param ("ts9DriveKnob", 9.0) + "  <?x?>text\n") },
    };

    for (const auto& r : refused)
    {
        const auto file = user().getChildFile ("Refused.orv");
        writeText (file, r.text);
        EXPECT_FALSE (manager->loadPresetFile (file)) << r.what;
        EXPECT_FLOAT_EQ (value (ParamIDs::drive), 3.0f) << r.what;
    }

    // A missing file, a folder and an empty juce::File.
    EXPECT_FALSE (manager->loadPresetFile (user().getChildFile ("Missing.orv")));
    EXPECT_FALSE (manager->loadPresetFile (user()));
    EXPECT_FALSE (manager->loadPresetFile (juce::File()));

    // No refusal reported an id or left the flags held.
    EXPECT_TRUE (loadedIds.isEmpty());
    EXPECT_FALSE (flags.isApplying());
}

//==============================================================================
/** A user preset as builds before this one wrote it: the writer's own format, the bypass first,
    every value one that its parameter holds as it is. */
const char* const earlierUserPreset =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<BRUNOLIXParamsV3_RESET>\r\n"
    "  <PARAM id=\"bypassOn\" value=\"0.0\"/>\r\n"
    "  <PARAM id=\"channelMode\" value=\"1.0\"/>\r\n"
    "  <PARAM id=\"filterButton\" value=\"1.0\"/>\r\n"
    "  <PARAM id=\"globalMix\" value=\"80.0\"/>\r\n"
    "  <PARAM id=\"hpfHz\" value=\"85.0\"/>\r\n"
    "  <PARAM id=\"inputGain\" value=\"1.5\"/>\r\n"
    "  <PARAM id=\"limiterButton\" value=\"2.0\"/>\r\n"
    "  <PARAM id=\"lpfHz\" value=\"9399.9990234375\"/>\r\n"
    "  <PARAM id=\"msDelayForPhase\" value=\"0.5\"/>\r\n"
    "  <PARAM id=\"outputGain\" value=\"-2.0\"/>\r\n"
    "  <PARAM id=\"ts9BiteKnob\" value=\"2.5\"/>\r\n"
    "  <PARAM id=\"ts9DriveKnob\" value=\"4.5\"/>\r\n"
    "  <PARAM id=\"ts9LevelKnob\" value=\"-3.0\"/>\r\n"
    "  <PARAM id=\"ts9ToneKnob\" value=\"5.5\"/>\r\n"
    "  <PARAM id=\"wetPolarity\" value=\"1.0\"/>\r\n"
    "</BRUNOLIXParamsV3_RESET>\r\n";

// A case name and the step run between loading and saving again.
struct ResaveCase
{
    const char* name;
    std::function<void (RuvellesBrunolixAudioProcessor&)> between;
};

class PresetResave : public PresetManagerTest, public ::testing::WithParamInterface<ResaveCase> {};

// Users keep presets under version control: loading one and saving it again unchanged must not
// show a difference, whatever the instance did with the bypass on the way.
TEST_P (PresetResave, AFileAnEarlierBuildWroteSavesAgainByteForByte)
{
    const auto file = user().getChildFile ("Earlier.orv");
    // The exact bytes, without the terminator, for the comparison at the end.
    const juce::MemoryBlock written (earlierUserPreset, std::strlen (earlierUserPreset));
    ASSERT_TRUE (file.replaceWithData (written.getData(), written.getSize()));

    // Prepared before the load, so the slot switch and the state round trip act on a playing
    // processor.
    processor->prepareToPlay (48000.0, 256);
    // The processor's own manager, which the slot and state calls work with.
    auto& presets = *processor->presetManager;
    ASSERT_TRUE (presets.loadPresetFile (file));
    GetParam().between (*processor);

    // Saved under the same name, over the loaded file.
    ASSERT_TRUE (presets.saveUserPreset ("Earlier").wasOk());
    // Compared as text, so a difference prints readably.
    EXPECT_EQ (bytesOf (file).toString(), written.toString());
}

INSTANTIATE_TEST_SUITE_P (
    PresetManagerTest, PresetResave,
    ::testing::Values (ResaveCase { "RightAway", [] (RuvellesBrunolixAudioProcessor&) {} },
                       ResaveCase { "AfterASwitchToTheOtherSlotAndBack",
                                    [] (RuvellesBrunolixAudioProcessor& p)
                                    {
                                        // Away to slot B and back to A.
                                        p.switchToSlotB();
                                        p.switchToSlotA();
                                    } },
                       ResaveCase { "AfterTheHostSavedAndRestoredTheProject",
                                    [] (RuvellesBrunolixAudioProcessor& p)
                                    {
                                        // The host's save and restore of a project.
                                        juce::MemoryBlock project;
                                        p.getStateInformation (project);
                                        p.setStateInformation (project.getData(), (int) project.getSize());
                                    } }),
    brunolix::test::CaseName());

//==============================================================================
TEST_F (PresetManagerTest, EmbeddedPresetsApplyWithoutTheCallback)
{
    // Values that the two embedded presets below both change.
    set (ParamIDs::drive, 9.0f);
    set (ParamIDs::limiterMode, 2.0f);

    // The embedded default: drive five and limiter mode zero.
    EXPECT_TRUE (manager->loadEmbeddedPreset ("Default.orv"));
    EXPECT_FLOAT_EQ (value (ParamIDs::drive), 5.0f);
    EXPECT_FLOAT_EQ (value (ParamIDs::limiterMode), 0.0f);

    // Another embedded preset, with drive ten and limiter mode one.
    EXPECT_TRUE (manager->loadEmbeddedPreset ("All At Eleven.orv"));
    EXPECT_FLOAT_EQ (value (ParamIDs::drive), 10.0f);
    EXPECT_FLOAT_EQ (value (ParamIDs::limiterMode), 1.0f);

    // An unknown name and an embedded non-preset resource are refused, leaving the values of the
    // last load.
    EXPECT_FALSE (manager->loadEmbeddedPreset ("Nothing.orv"));
    EXPECT_FALSE (manager->loadEmbeddedPreset ("JostBlack.ttf"));
    EXPECT_FLOAT_EQ (value (ParamIDs::drive), 10.0f);
    // Embedded loads report no id through the callback.
    EXPECT_TRUE (loadedIds.isEmpty());
}

TEST_F (PresetManagerTest, EveryNewInstanceStartsOnTheEmbeddedDefault)
{
    const auto edited = presetText ("BRUNOLIXParamsV3_RESET", param ("ts9DriveKnob", 9.0) + param ("globalMix", 20.0));
    // An edited default on disk that a new instance must not take.
    writeText (root().getChildFile ("Factory/Default.orv"), edited);

    // Built after the edit, but its values come from the embedded default.
    const RuvellesBrunolixAudioProcessor fresh;

    // Every parameter sits at its own default value.
    for (const auto& id : rawParameterIds)
    {
        auto* parameter = fresh.parameters.getParameter (id);
        EXPECT_FLOAT_EQ (parameter->getValue(), parameter->getDefaultValue()) << id;
    }

    // The edited file is left as it is.
    EXPECT_EQ (root().getChildFile ("Factory/Default.orv").loadFileAsString(), edited)
        << "an existing default file is only rewritten by the first instance of a process";
}

// JUCE builds the application-data folder from HOME; an empty HOME must not move the presets to
// the file system root. A product name of its own keeps the account's real presets out of reach.
TEST (PresetFolders, AnEmptyHomeFallsBackToTheAccountsHomeFolder)
{
    // A product name of its own, as the comment above says.
    RuvellesBrunolixAudioProcessor processor;
    StateApplyFlags flags;
    const juce::String product ("BRUNOLIX empty home test");

    // HOME is set back as soon as the manager has built its root.
    const juce::String home (std::getenv ("HOME"));
    ::setenv ("HOME", "", 1);
    juce::File root;
    {
        // The folders are built at construction, while HOME is empty.
        const PresetManager manager (processor.parameters, product, &flags, nullptr, nullptr);
        root = manager.getPresetsRoot();
    }
    ::setenv ("HOME", home.toRawUTF8(), 1);

    // The account's home from the password database; a missing, relative or root home leads to the
    // temporary folder instead.
    const auto* account = ::getpwuid (::getuid());
    const juce::String accountHome (account != nullptr ? account->pw_dir : "");
    const auto expectedBase = accountHome.startsWithChar ('/') && accountHome != "/"
                                  ? juce::File (accountHome).getChildFile (".config")
                                  : juce::File::getSpecialLocation (juce::File::tempDirectory);

    // The vendor folder that holds one folder per product.
    const auto orvanta = expectedBase.getChildFile ("Orvanta");
    const auto productFolder = root.getParentDirectory();
    EXPECT_EQ (root, orvanta.getChildFile (product).getChildFile ("Presets"));
    EXPECT_TRUE (root.getChildFile ("Factory/Default.orv").existsAsFile());

    // Deletes only a folder with the test's own product name.
    EXPECT_TRUE (productFolder.getFileName() == product && productFolder.deleteRecursively());

    // Removes the vendor folder too, but only if the test left it empty.
    if (orvanta.isDirectory() && orvanta.getNumberOfChildFiles (juce::File::findFilesAndDirectories) == 0)
        (void) orvanta.deleteFile();
}

//==============================================================================
// Factory installation happens once per process, so it is watched in child processes of this
// test program, which run the test below with its own HOME.
const char* const childHomeVariable = "BRUNOLIX_FACTORY_TEST_HOME";
// Which of the two phases to run.
const char* const childPhaseVariable = "BRUNOLIX_FACTORY_TEST_PHASE";

TEST (FactoryInstallationInChild, Phase)
{
    // Both variables are set only by runChildPhase.
    const auto* home = std::getenv (childHomeVariable);
    const auto* phaseText = std::getenv (childPhaseVariable);

    // In an ordinary run this test only shows as skipped.
    if (home == nullptr || phaseText == nullptr)
        GTEST_SKIP() << "runs only in a child process";

    ::setenv ("HOME", home, 1);
    const juce::String phase (phaseText);
    // Read after HOME is set, so the child works in the home its parent chose.
    const auto factory = presetsFolderOfThisHome().getChildFile ("Factory");
    const auto names = factoryPresetNames();
    // Ten embedded presets.
    ASSERT_EQ (names.size(), 10);

    // One preset is overwritten, one edited and one removed between instances.
    const auto defaultFile = factory.getChildFile ("Default.orv");
    const auto edited = factory.getChildFile ("Bass Grind.orv");
    const auto removed = factory.getChildFile ("Clicky Kick.orv");

    if (phase == "first")
    {
        // A fresh home: no factory folder yet.
        ASSERT_FALSE (factory.exists());

        {
            // The first instance in the process installs every factory preset.
            const RuvellesBrunolixAudioProcessor first;
        }

        EXPECT_EQ (factory.findChildFiles (juce::File::findFiles, false, "*").size(), 10);

        // Each installed file matches its embedded bytes exactly.
        for (const auto& name : names)
            EXPECT_EQ (bytesOf (factory.getChildFile (name)), embedded (name)) << name;

        // The user's edits, overwriting the default and removing one preset.
        writeText (edited, "edited");
        writeText (defaultFile, "edited");
        ASSERT_TRUE (removed.deleteFile());

        {
            // A second instance in the same process installs nothing.
            const RuvellesBrunolixAudioProcessor second;
        }

        EXPECT_EQ (edited.loadFileAsString(), "edited");
        EXPECT_EQ (defaultFile.loadFileAsString(), "edited") << "installed only once per process";
        EXPECT_FALSE (removed.exists());

        // With the default removed, the next instance writes it again.
        ASSERT_TRUE (defaultFile.deleteFile());

        {
            const RuvellesBrunolixAudioProcessor third;
        }

        // Written anew from the live state: the default values, with the writer's own line ends.
        EXPECT_EQ (defaultFile.loadFileAsString(), embedded ("Default.orv").toString().replace ("\n", "\r\n"));
    }
    else if (phase == "second")
    {
        {
            // A new process runs the installation again.
            const RuvellesBrunolixAudioProcessor next;
        }

        // The default is replaced by the embedded bytes, whatever the first phase left.
        EXPECT_EQ (bytesOf (defaultFile), embedded ("Default.orv")) << "always restored by a new process";
        EXPECT_EQ (bytesOf (removed), embedded ("Clicky Kick.orv")) << "missing presets come back";
        // A preset the user edited keeps the edit.
        EXPECT_EQ (edited.loadFileAsString(), "edited") << "edited presets survive";
    }
    else
    {
        // A phase name that runs no check fails.
        FAIL() << "unknown phase " << phaseText;
    }
}

// Runs this executable again, filtered to the phase test, with HOME given by environment.
void runChildPhase (const juce::File& home, const char* phase)
{
    ::setenv (childHomeVariable, home.getFullPathName().toRawUTF8(), 1);
    ::setenv (childPhaseVariable, phase, 1);

    juce::ChildProcess child;
    // The variables are set just before start so the child inherits them, and unset right after so
    // no later test here sees them.
    const auto started = child.start (juce::StringArray {
        juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName(),
        "--gtest_filter=FactoryInstallationInChild.*" });

    ::unsetenv (childHomeVariable);
    ::unsetenv (childPhaseVariable);
    ASSERT_TRUE (started);

    // Reads all output, then waits up to a minute for the exit.
    const auto output = child.readAllProcessOutput();
    EXPECT_TRUE (child.waitForProcessToFinish (60000));
    EXPECT_EQ (child.getExitCode(), 0u) << output;
    // A skipped phase still exits with zero, so the count of one passed test shows that the phase
    // actually ran.
    EXPECT_TRUE (output.contains ("[  PASSED  ] 1 test.")) << output;
}

TEST (FactoryInstallation, RunsOncePerProcessAndAlwaysRestoresTheDefault)
{
    // A home of its own, emptied before and removed after.
    const auto home = juce::File ("~").getChildFile ("factory-install-home");
    ASSERT_TRUE (home.deleteRecursively());
    ASSERT_TRUE (home.createDirectory().wasOk());

    // Two separate processes in order: the second phase checks what the first left behind.
    runChildPhase (home, "first");
    runChildPhase (home, "second");

    EXPECT_TRUE (home.deleteRecursively());
}
} // namespace
