#include <cstdio>
#include <dlfcn.h>
#include <new>

#include <juce_core/juce_core.h>

// The checking build links this into the plug-in bundle. The bundle carries its own copy of JUCE,
// whose log (and with it every jassert and leak report) no host's logger hears; so each message goes
// to the end-to-end host's hook, found by name, which fails the running test. Loaded anywhere else,
// the bundle prints its log as JUCE would.
namespace
{
using LogHook = void (*) (const char*);

class RelayLogger final : public juce::Logger
{
    void logMessage (const juce::String& message) override
    {
        if (auto* hook = reinterpret_cast<LogHook> (::dlsym (RTLD_DEFAULT, "brunolixTestLogMessage")))
            hook (message.toRawUTF8());
        else
            std::fprintf (stderr, "%s\n", message.toRawUTF8());
    }
};

[[maybe_unused]] const bool relayInstalled = []
{
    // Never destroyed: the leak detector reports while the bundle's statics go, after this file's.
    alignas (RelayLogger) static unsigned char storage[sizeof (RelayLogger)];
    juce::Logger::setCurrentLogger (new (storage) RelayLogger());
    return true;
}();
} // namespace
