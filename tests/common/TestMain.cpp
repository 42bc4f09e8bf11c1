#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <unistd.h>

#include <juce_core/juce_core.h>

#include "common/MessageLoop.h"

#if defined(__SANITIZE_ADDRESS__)
 #include <sanitizer/common_interface_defs.h>
 #include <sanitizer/lsan_interface.h>
#endif

namespace
{
// Presets live below ~/.config, so every test process gets a HOME of its own that nothing else sees.
std::filesystem::path makePrivateHome()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "brunolix-test-home-XXXXXX").string();
    if (::mkdtemp (pattern.data()) == nullptr)
        std::abort();

    ::setenv ("HOME", pattern.c_str(), 1);
    ::unsetenv ("XDG_CONFIG_HOME");
    return pattern;
}

//==============================================================================
// Without a debugger attached, a jassert only logs. Every assertion that reaches the log fails the
// running test; one that comes when no test runs (JUCE's leak detector reports during static
// destruction) makes the process exit with a failure.
std::atomic<bool> testsRunning { false };
std::atomic<bool> assertedOutsideTests { false };
// A run that only lists the cases tests nothing: what it reports, every case then reports as its own
// failure, while a failed listing would take the whole suite out of ctest.
bool listingOnly = false;

bool isAssertion (const char* message)
{
    static constexpr char prefix[] = "JUCE Assertion failure";
    return std::strncmp (message, prefix, sizeof (prefix) - 1) == 0;
}

void failOnAssertion (const char* message)
{
    if (! isAssertion (message))
    {
        std::fprintf (stderr, "%s\n", message);
        return;
    }

   #if defined(__SANITIZE_ADDRESS__)
    // The message names JUCE's line only; the stack shows whose call tripped it.
    __sanitizer_print_stack_trace();
   #endif

    if (testsRunning.load())
    {
        ADD_FAILURE() << message;
        return;
    }

    std::fprintf (stderr, "%s (while no test was running)\n", message);
    assertedOutsideTests = true;
}

class FailingLogger final : public juce::Logger
{
    void logMessage (const juce::String& message) override { failOnAssertion (message.toRawUTF8()); }
};

void installFailingLogger()
{
    // Never destroyed, so that it still hears the leak detector at the very end of the process.
    alignas (FailingLogger) static unsigned char storage[sizeof (FailingLogger)];
    juce::Logger::setCurrentLogger (new (storage) FailingLogger());
}

// A destructor function runs after every static object of the process is gone, those made before
// main included, and with them the leak detector's counters: the last chance to turn the exit
// status into a failure.
[[gnu::destructor]] void exitWithFailureIfAssertedLate()
{
    if (listingOnly || ! assertedOutsideTests.load())
        return;

   #if defined(__SANITIZE_ADDRESS__)
    // Leaving now must not skip LeakSanitizer's report; it reports once, whoever asks first.
    __lsan_do_leak_check();
   #endif
    std::fflush (nullptr);
    ::_exit (EXIT_FAILURE);
}
} // namespace

// A plug-in loaded by the end-to-end host carries its own copy of JUCE and hands its log here.
extern "C" __attribute__ ((visibility ("default"))) void brunolixTestLogMessage (const char* message)
{
    failOnAssertion (message);
}

int main (int argc, char** argv)
{
    installFailingLogger();

    const auto home = makePrivateHome();
    ::testing::InitGoogleTest (&argc, argv);
    listingOnly = GTEST_FLAG_GET (list_tests);

    int result = 0;
    {
        const brunolix::test::ScopedMessageManager messageManager;
        testsRunning = true;
        result = RUN_ALL_TESTS();
        testsRunning = false;

        // No message is pumped here: whatever a window left scheduled behind it would outlive it in a
        // host that unloads the plug-in at once, and the leak checks at the end must see that.
    }

    std::error_code ignored;
    std::filesystem::remove_all (home, ignored);
    return assertedOutsideTests.load() && ! listingOnly ? EXIT_FAILURE : result;
}
