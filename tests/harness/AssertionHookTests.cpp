#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include <juce_core/juce_core.h>

#include "common/CaseNames.h"

// The test main turns every JUCE assertion into a failure: of the running test, or, when none runs
// (the leak detector reports while the process ends), of the whole process.
namespace
{
struct TripCase
{
    const char* name;
    void (*trip)();
    bool needsCompiledAssertions;
};

void (*currentTrip)() = nullptr;

const TripCase tripCases[] = {
    { "LoggedAssertionMessage", [] { juce::Logger::writeToLog ("JUCE Assertion failure in Somewhere.cpp:12"); }, false },
    { "Jassert", [] { jassertfalse; }, true },
    { "JassertOnAnotherThread", [] { std::thread ([] { jassertfalse; }).join(); }, true },
};

class AssertionHook : public ::testing::TestWithParam<TripCase>
{
};

TEST_P (AssertionHook, FailsTheRunningTest)
{
   #if ! JUCE_LOG_ASSERTIONS
    if (GetParam().needsCompiledAssertions)
        GTEST_SKIP() << "jassert is compiled out of this build";
   #endif

    currentTrip = GetParam().trip;
    EXPECT_NONFATAL_FAILURE_ON_ALL_THREADS (currentTrip(), "JUCE Assertion failure in");
}

INSTANTIATE_TEST_SUITE_P (Trips, AssertionHook, ::testing::ValuesIn (tripCases), brunolix::test::CaseName {});

//==============================================================================
// What happens after the tests is watched in a child process of this test program, which runs the
// test below.
const char* const childCaseVariable = "BRUNOLIX_ASSERTION_HOOK_CASE";

// Made before main, as a table's rows are, so that the leak detector's count of this class outlives
// anything main sets up.
const juce::MemoryBlock madeBeforeMain;

TEST (AssertionHookInChild, Phase)
{
    const auto* caseName = std::getenv (childCaseVariable);

    if (caseName == nullptr)
        GTEST_SKIP() << "runs only in a child process";

    if (juce::String (caseName) == "AJuceObjectOutlivesTheTests")
    {
        // Still reachable, so only JUCE's leak detector can tell.
        static const auto* outliving = new juce::MemoryBlock (16);
        EXPECT_NE (outliving, nullptr);
    }
}

struct ProcessCase
{
    const char* name;
    bool fails;
    const char* output;
};

class AssertionHookAtExit : public ::testing::TestWithParam<ProcessCase>
{
};

TEST_P (AssertionHookAtExit, SetsTheExitStatus)
{
   #if ! JUCE_CHECK_MEMORY_LEAKS
    if (GetParam().fails)
        GTEST_SKIP() << "the leak detector is compiled out of this build";
   #endif

    ::setenv (childCaseVariable, GetParam().name, 1);
    juce::ChildProcess child;
    const auto started = child.start (juce::StringArray {
        juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName(),
        "--gtest_filter=AssertionHookInChild.*" });
    ::unsetenv (childCaseVariable);
    ASSERT_TRUE (started);

    const auto output = child.readAllProcessOutput();
    ASSERT_TRUE (child.waitForProcessToFinish (60000));
    EXPECT_TRUE (output.contains ("[  PASSED  ] 1 test.")) << output;
    EXPECT_EQ (child.getExitCode() != 0, GetParam().fails) << output;
    EXPECT_TRUE (output.contains (GetParam().output)) << output;
}

INSTANTIATE_TEST_SUITE_P (Child, AssertionHookAtExit,
                          ::testing::Values (ProcessCase { "NothingOutlivesTheTests", false, "[  PASSED  ]" },
                                             ProcessCase { "AJuceObjectOutlivesTheTests", true,
                                                           "instance(s) of class MemoryBlock" }),
                          brunolix::test::CaseName {});
} // namespace
