#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <functional>
#include <linux/fs.h>
#include <mutex>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace brunolix::test
{
/** Things that can sit in a preset folder under a preset's name without being a preset file. */
struct SpecialPresetFile
{
    const char* name;
    /** Puts the thing at `at`; `scratch` is a folder of the test's own for whatever it points to. */
    std::function<bool (const juce::File& at, const juce::File& scratch)> make;

    friend std::ostream& operator<< (std::ostream& out, const SpecialPresetFile& c) { return out << c.name; }
};

inline bool makeFifo (const juce::File& at)
{
    return ::mkfifo (at.getFullPathName().toRawUTF8(), 0644) == 0;
}

inline bool makeLink (const juce::File& at, const juce::File& target)
{
    return ::symlink (target.getFullPathName().toRawUTF8(), at.getFullPathName().toRawUTF8()) == 0;
}

/** True when anything, a dangling link included, sits at this path. */
inline bool entryExists (const juce::File& file)
{
    struct stat info;
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0;
}

inline const SpecialPresetFile specialPresetFiles[] {
    { "Fifo", [] (const juce::File& at, const juce::File&) { return makeFifo (at); } },
    { "LinkToFifo",
      [] (const juce::File& at, const juce::File& scratch)
      { return makeFifo (scratch.getChildFile ("fifo")) && makeLink (at, scratch.getChildFile ("fifo")); } },
    { "DanglingLink",
      [] (const juce::File& at, const juce::File& scratch) { return makeLink (at, scratch.getChildFile ("gone.orv")); } },
};

/** Opening a FIFO for reading blocks until something opens it for writing. Should anything still
    be waiting in such an open after a grace period, this opens every FIFO below the folder for
    writing once, so the test fails on `rescued` rather than hanging until its time-out. */
class FifoWatchdog
{
public:
    explicit FifoWatchdog (juce::File folderToWatch, int graceMs = 3000)
        : folder (std::move (folderToWatch)),
          thread ([this, graceMs] { run (graceMs); })
    {
    }

    ~FifoWatchdog()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            stopping = true;
        }

        wake.notify_all();
        thread.join();
    }

    std::atomic<bool> rescued { false };

private:
    void run (int graceMs)
    {
        std::unique_lock<std::mutex> lock (mutex);

        if (wake.wait_for (lock, std::chrono::milliseconds (graceMs), [this] { return stopping; }))
            return;

        // A writer that opens and closes at once gives the blocked reader its end of file.
        while (! stopping)
        {
            lock.unlock();

            for (const auto& file : folder.findChildFiles (juce::File::findFiles, true, "*",
                                                           juce::File::FollowSymlinks::no))
            {
                const auto* path = file.getFullPathName().toRawUTF8();
                struct stat info;

                if (::stat (path, &info) != 0 || ! S_ISFIFO (info.st_mode))
                    continue;

                // Fails at once while no reader waits.
                if (const auto fd = ::open (path, O_WRONLY | O_NONBLOCK); fd >= 0)
                {
                    ::close (fd);
                    rescued = true;
                }
            }

            lock.lock();
            wake.wait_for (lock, std::chrono::milliseconds (50), [this] { return stopping; });
        }
    }

    juce::File folder;
    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    std::thread thread;
};
/** A folder that this process cannot create files in for as long as this lives. Root passes
    every permission check, so for root the folder is made immutable, which stops root too; for
    anyone else its mode is made read-only. */
class UnwritableFolder
{
public:
    explicit UnwritableFolder (juce::File folderToLock) : folder (std::move (folderToLock))
    {
        locked = ::geteuid() == 0 ? setImmutable (true) : ::chmod (path(), 0555) == 0;
    }

    ~UnwritableFolder()
    {
        if (locked)
            (void) (::geteuid() == 0 ? setImmutable (false) : ::chmod (path(), 0755) == 0);
    }

    /** True when a file really cannot be created in the folder now: tried, not assumed. */
    bool holds() const
    {
        const auto probe = folder.getChildFile ("probe").getFullPathName();
        const auto fd = ::open (probe.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL, 0644);

        if (fd < 0)
            return locked;

        ::close (fd);
        ::unlink (probe.toRawUTF8());
        return false;
    }

    UnwritableFolder (const UnwritableFolder&) = delete;
    UnwritableFolder& operator= (const UnwritableFolder&) = delete;

private:
    const char* path() const { return folder.getFullPathName().toRawUTF8(); }

    bool setImmutable (bool immutable) const
    {
        const auto fd = ::open (path(), O_RDONLY | O_DIRECTORY);

        if (fd < 0)
            return false;

        int flags = 0;
        auto ok = ::ioctl (fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = immutable ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ok && ::ioctl (fd, FS_IOC_SETFLAGS, &flags) == 0;
        ::close (fd);
        return ok;
    }

    juce::File folder;
    bool locked = false;
};

/** Why a test that needs an unwritable folder cannot run here. */
inline const char* const noUnwritableFolderHere =
    "this file system lets this process write into any folder (neither an immutable folder nor a "
    "read-only mode stops it), so a read-only preset folder cannot be made here";
} // namespace brunolix::test
