#include <gtest/gtest.h>

#include "common/CaseNames.h"

#include "engine/PresetManager.h"
#include "engine/RuvellesBrunolixAudioProcessor.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <memory>
#include <optional>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace juce
{
// Lets failures show the names and sizes rather than the objects' bytes.
inline void PrintTo (const StringArray& strings, std::ostream* os)
{
    *os << "{ " << strings.joinIntoString (", ") << " }";
}

inline void PrintTo (const MemoryBlock& block, std::ostream* os) { *os << block.getSize() << " bytes"; }
} // namespace juce

// Folders that let a save begin and refuse its end. They are made for real, and the save runs as
// root and as an unprivileged account: root passes every permission check but not these flags,
// and an unprivileged account is stopped by permissions that root never sees.
namespace
{
constexpr uid_t nobodyId = 65534;

const char* pathOf (const juce::File& file) { return file.getFullPathName().toRawUTF8(); }

juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block;
}

// Every entry of the folder, hidden ones included.
juce::StringArray entriesOf (const juce::File& folder)
{
    juce::StringArray names;

    for (const auto& entry : folder.findChildFiles (juce::File::findFilesAndDirectories, true, "*"))
        names.add (entry.getRelativePathFrom (folder));

    names.sort (false);
    return names;
}

bool setAppendOnly (const juce::File& file, bool appendOnly)
{
    const auto fd = ::open (pathOf (file), O_RDONLY | O_NONBLOCK | O_CLOEXEC);

    if (fd < 0)
        return false;

    int flags = 0;
    auto ok = ::ioctl (fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = appendOnly ? (flags | FS_APPEND_FL) : (flags & ~FS_APPEND_FL);
    ok = ok && ::ioctl (fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close (fd);
    return ok;
}

enum class Refusal
{
    appendOnlyFolder,  // access() says writable; new files can be made but never renamed or removed
    appendOnlyPreset,  // the folder takes the new file, but the old one cannot be replaced
    writeWithoutSearch // mode 0200: access() says writable, yet no name can be made in it
};

struct RefusedSaveCase
{
    const char* name;
    Refusal refusal;
    bool asRoot;
    bool presetExists;

    friend std::ostream& operator<< (std::ostream& out, const RefusedSaveCase& c) { return out << c.name; }
};

class PresetSaveRefusal : public ::testing::TestWithParam<RefusedSaveCase>
{
protected:
    void SetUp() override
    {
        // The append-only flag needs a file system that keeps it, which tmpfs may not do.
        auto parent = juce::File ("~");
        struct statfs info;

        if (::statfs (pathOf (parent), &info) != 0 || info.f_type == TMPFS_MAGIC)
            parent = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();

        // ctest runs the cases side by side, and the build folder is shared.
        base = parent.getChildFile ("refused-saves-" + juce::String (::getpid()));
        ASSERT_TRUE (base.deleteRecursively());
        ASSERT_TRUE (base.createDirectory().wasOk());

        const auto previousHome = juce::String (std::getenv ("HOME"));
        ::setenv ("HOME", pathOf (base), 1);
        manager = std::make_unique<PresetManager> (processor.parameters, "BRUNOLIX", &flags, &processor.slotStateLock, nullptr);
        ::setenv ("HOME", previousHome.toRawUTF8(), 1);

        user = manager->getUserFolder();
        target = user.getChildFile ("Lead.orv");
        ASSERT_TRUE (user.isDirectory());

        if (GetParam().presetExists)
        {
            ASSERT_TRUE (target.replaceWithText ("the old preset"));
        }
    }

    void TearDown() override
    {
        // Always, whatever failed: an append-only folder could not be removed.
        for (auto& undo : undoes)
            undo();

        if (base != juce::File())
        {
            EXPECT_TRUE (base.deleteRecursively()) << "left behind: " << base.getFullPathName();
        }
    }

    /** Lets the unprivileged account reach the User folder and own what is in it. Every folder
        above it must let anyone pass; this test's own HOME (private to each test process) and the
        folders in it are opened for the test, any other such folder is named in whyNot. */
    bool handToTheUnprivilegedAccount (juce::String& whyNot)
    {
        if (::geteuid() != 0)
            return true;

        const auto home = juce::File ("~");

        for (auto folder = user.getParentDirectory(); folder.getParentDirectory() != folder;
             folder = folder.getParentDirectory())
        {
            struct stat info;

            if (::stat (pathOf (folder), &info) != 0 || (info.st_mode & S_IXOTH) != 0)
                continue;

            if ((folder != home && ! folder.isAChildOf (home))
                || ::chmod (pathOf (folder), info.st_mode | S_IXOTH) != 0)
            {
                whyNot = folder.getFullPathName() + " does not let the unprivileged account pass";
                return false;
            }

            undoes.push_back ([folder, mode = info.st_mode] { ::chmod (pathOf (folder), mode); });
        }

        for (const auto& file : { user, target })
        {
            if (file.exists() && ::chown (pathOf (file), nobodyId, nobodyId) != 0)
            {
                whyNot = "cannot hand " + file.getFullPathName() + " to the unprivileged account";
                return false;
            }
        }

        return true;
    }

    /** Makes the folder refuse; false when this process or file system cannot. */
    bool refuse (Refusal refusal, juce::String& whyNot)
    {
        if (refusal == Refusal::writeWithoutSearch)
        {
            undoes.push_back ([this] { ::chmod (pathOf (user), 0755); });
            return ::chmod (pathOf (user), 0200) == 0;
        }

        const auto& flagged = refusal == Refusal::appendOnlyFolder ? user : target;

        if (! setAppendOnly (flagged, true))
        {
            whyNot = ::geteuid() == 0 ? "this file system keeps no append-only flag"
                                      : "setting the append-only flag needs root (CAP_LINUX_IMMUTABLE)";
            return false;
        }

        undoes.push_back ([flagged] { EXPECT_TRUE (setAppendOnly (flagged, false)) << "still append-only"; });
        return true;
    }

    struct Outcome
    {
        PresetResult result;
        double milliseconds = 0;
    };

    Outcome timedSave()
    {
        const auto start = std::chrono::steady_clock::now();
        Outcome outcome { manager->saveUserPreset ("Lead"), 0 };
        outcome.milliseconds =
            std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
        return outcome;
    }

    /** Saves as the unprivileged account: as root, in a child that drops to it first. */
    std::optional<Outcome> saveUnprivileged()
    {
        if (::geteuid() != 0)
            return timedSave();

        int channel[2];

        if (::pipe (channel) != 0)
            return std::nullopt;

        const auto child = ::fork();

        if (child == 0)
        {
            ::close (channel[0]);

            if (::setgroups (0, nullptr) != 0 || ::setgid (nobodyId) != 0 || ::setuid (nobodyId) != 0)
                ::_exit (1);

            const auto outcome = timedSave();
            const auto text = juce::String (outcome.result.code) + "\n" + juce::String (outcome.milliseconds) + "\n"
                              + outcome.result.message;
            const auto* bytes = text.toRawUTF8();
            ::_exit (::write (channel[1], bytes, std::strlen (bytes)) > 0 ? 0 : 1);
        }

        ::close (channel[1]);
        juce::MemoryOutputStream text;
        char buffer[1024];

        for (ssize_t got; (got = ::read (channel[0], buffer, sizeof (buffer))) > 0;)
            text.write (buffer, (size_t) got);

        ::close (channel[0]);
        int status = 0;

        if (child < 0 || ::waitpid (child, &status, 0) != child || ! WIFEXITED (status) || WEXITSTATUS (status) != 0)
            return std::nullopt;

        const auto lines = juce::StringArray::fromLines (text.toString());
        Outcome outcome;
        outcome.result.code = lines[0].getIntValue();
        outcome.milliseconds = lines[1].getDoubleValue();
        outcome.result.message = lines[2];
        return outcome;
    }

    RuvellesBrunolixAudioProcessor processor;
    StateApplyFlags flags;
    std::unique_ptr<PresetManager> manager;
    juce::File base, user, target;
    std::vector<std::function<void()>> undoes;
};

TEST_P (PresetSaveRefusal, SaysNoWriteAccessAtOnceAndLeavesTheFolderAsItWas)
{
    const auto& c = GetParam();

    if (c.asRoot && ::geteuid() != 0)
        GTEST_SKIP() << "this case saves as root, and this test runs unprivileged";

    juce::String whyNot;

    if (! c.asRoot)
    {
        ASSERT_TRUE (handToTheUnprivilegedAccount (whyNot)) << whyNot;
    }

    const auto entriesBefore = entriesOf (user);
    const auto oldBytes = bytesOf (target);

    if (! refuse (c.refusal, whyNot))
        GTEST_SKIP() << whyNot;

    const auto outcome = c.asRoot ? std::optional<Outcome> (timedSave()) : saveUnprivileged();
    ASSERT_TRUE (outcome.has_value()) << "the unprivileged child did not report";

    // Let go of the folder before looking into it: the unprivileged test process could not.
    for (auto& undo : undoes)
        undo();

    undoes.clear();

    EXPECT_EQ (outcome->result.code, PresetResult::noWriteAccess) << outcome->result.message;
    EXPECT_EQ (outcome->result.message, "Write access denied for preset target.");
    EXPECT_EQ (entriesOf (user), entriesBefore) << "a save that fails leaves nothing behind";

    if (c.presetExists)
    {
        EXPECT_EQ (bytesOf (target), oldBytes);
    }

    // JUCE's replacement retried for three quarters of a second before it gave up; a refusal is
    // final, so the answer comes at once. The bound leaves room for a loaded machine.
    EXPECT_LT (outcome->milliseconds, 450.0) << "retried a refusal";
}

INSTANTIATE_TEST_SUITE_P (
    Folders, PresetSaveRefusal,
    ::testing::Values (RefusedSaveCase { "AppendOnlyFolderAsRoot", Refusal::appendOnlyFolder, true, true },
                       RefusedSaveCase { "AppendOnlyFolderUnprivileged", Refusal::appendOnlyFolder, false, true },
                       RefusedSaveCase { "NewPresetInAppendOnlyFolderAsRoot", Refusal::appendOnlyFolder, true, false },
                       RefusedSaveCase { "AppendOnlyPresetAsRoot", Refusal::appendOnlyPreset, true, true },
                       RefusedSaveCase { "AppendOnlyPresetUnprivileged", Refusal::appendOnlyPreset, false, true },
                       RefusedSaveCase { "FolderWithoutSearchAccessUnprivileged", Refusal::writeWithoutSearch, false,
                                         true }),
    brunolix::test::CaseName());
} // namespace
