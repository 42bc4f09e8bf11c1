// The build step that writes the LV2 bundle's Turtle files. JUCE's LV2 client writes them itself, from
// inside the plug-in: the step loads the built library and asks it, which makes a processor and its
// window. So that a build writes nothing outside its build folder, the step runs the plug-in with a
// home, configuration, cache and temporary folder of its own inside the build folder, and with no
// display or session bus to talk to.
//
// CMake runs it as JUCE's `juce_lv2_helper`: the same arguments, the same result.

#include <dlfcn.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#ifndef BRUNOLIX_LV2_HELPER_HOME
 #error "the build gives the helper's home folder"
#endif

namespace
{
// JUCE's client answers this extension with its Turtle writer.
constexpr const char* turtleRecallUri = "https://lv2-extensions.juce.com/turtle_recall";

struct Descriptor
{
    const void* unused[7];
    const void* (*extensionData) (const char* uri);
};

struct RecallFeature
{
    int (*doRecall) (const char* libraryPath);
};

bool makeFolder (const std::string& path)
{
    return ::mkdir (path.c_str(), 0700) == 0 || errno == EEXIST;
}

bool isolate()
{
    const std::string home = BRUNOLIX_LV2_HELPER_HOME;
    const std::string folders[] { home, home + "/config", home + "/data", home + "/cache", home + "/state",
                                  home + "/runtime", home + "/tmp" };

    for (const auto& folder : folders)
    {
        if (! makeFolder (folder))
        {
            std::fprintf (stderr, "juce_lv2_helper: cannot make %s: %s\n", folder.c_str(), std::strerror (errno));
            return false;
        }
    }

    ::setenv ("HOME", home.c_str(), 1);
    ::setenv ("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    ::setenv ("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    ::setenv ("XDG_CACHE_HOME", (home + "/cache").c_str(), 1);
    ::setenv ("XDG_STATE_HOME", (home + "/state").c_str(), 1);
    ::setenv ("XDG_RUNTIME_DIR", (home + "/runtime").c_str(), 1);
    ::setenv ("TMPDIR", (home + "/tmp").c_str(), 1);

    for (const auto* name : { "DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XAUTHORITY" })
        ::unsetenv (name);

    return true;
}
} // namespace

int main (int argc, const char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: juce_lv2_helper LIBRARY.so\n");
        return 1;
    }

    if (! isolate())
        return 1;

    auto* library = ::dlopen (argv[1], RTLD_LAZY | RTLD_LOCAL);

    if (library == nullptr)
    {
        std::fprintf (stderr, "juce_lv2_helper: %s\n", ::dlerror());
        return 1;
    }

    using GetDescriptor = const Descriptor* (*) (uint32_t);
    const auto getDescriptor = reinterpret_cast<GetDescriptor> (::dlsym (library, "lv2_descriptor"));
    const auto* descriptor = getDescriptor != nullptr ? getDescriptor (0) : nullptr;
    const auto* recall = descriptor != nullptr && descriptor->extensionData != nullptr
                             ? static_cast<const RecallFeature*> (descriptor->extensionData (turtleRecallUri))
                             : nullptr;

    if (recall == nullptr || recall->doRecall == nullptr)
    {
        std::fprintf (stderr, "juce_lv2_helper: %s offers no Turtle writer\n", argv[1]);
        return 1;
    }

    return recall->doRecall (argv[1]);
}
