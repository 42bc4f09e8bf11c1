#include <gtest/gtest.h>

#include "e2e/DirectBlocks.h"
#include "e2e/CallCounts.h"
#include "e2e/PluginFormats.h"

#include <array>
#include <ostream>
#include <thread>
#include <vector>

// The audio thread must make no heap call: through the built bundle of each format, the plug-in's
// audio call runs on a thread of its own, as in a DAW, and every heap call that thread makes inside
// that call is counted (e2e/CallCounts.h). Only the plug-in's own work is measured: the blocks go
// straight to VST3's IAudioProcessor::process or LV2's run() (e2e/DirectBlocks.h), so the count
// starts and stops exactly around the plug-in's call.
namespace
{
using namespace brunolix::test;

struct HeapCase
{
    std::string name;
    DirectBlocks::Automation automation;
};

void PrintTo (const HeapCase& heapCase, std::ostream* os) { *os << heapCase.name; }

constexpr int sampleRate = 48000;
constexpr int blockSize = 512;
constexpr int warmUpBlocks = 16;
constexpr int countedBlocks = 64;

// Written through a volatile pointer, so the compiler keeps the heap calls of the self-check.
void* volatile heapSink = nullptr;

class AudioThread : public ::testing::TestWithParam<RowIn<HeapCase>>
{
};

TEST_P (AudioThread, MakesNoHeapCallInThePluginsProcess)
{
    const auto& heapCase = std::get<0> (GetParam());
    auto instance = loadPlugin (std::get<1> (GetParam()), sampleRate, blockSize);
    ASSERT_NE (instance, nullptr);

    auto blocks = DirectBlocks::open (*instance, sampleRate, blockSize);
    ASSERT_NE (blocks, nullptr);

    const auto stateBefore = ownState (*instance);
    long hostHeapCalls = 0;
    std::array<long, countedBlocks> heapCalls {};
    std::array<bool, warmUpBlocks + countedBlocks> results {};

    std::thread audioThread ([&] {
        {
            // The counter must see this thread's own heap calls, through new and delete as the
            // plug-in makes them; else a count of zero below proves nothing.
            const ScopedHeapCallCount count;
            heapSink = new int (1);
            delete static_cast<int*> (heapSink);
            hostHeapCalls = count.get();
        }

        for (int block = 0; block < warmUpBlocks + countedBlocks; ++block)
        {
            blocks->prepare (block, heapCase.automation);

            const ScopedHeapCallCount count;
            results[(size_t) block] = blocks->process();

            if (block >= warmUpBlocks)
                heapCalls[(size_t) (block - warmUpBlocks)] = count.get();
        }
    });

    audioThread.join();
    blocks.reset();
    instance->releaseResources();

    // A count of zero proves little unless the automation reached the processor.
    if (heapCase.automation.parameters)
        EXPECT_FALSE (ownState (*instance) == stateBefore) << "the automated values never reached the processor's state";

    ASSERT_EQ (hostHeapCalls, 2);

    for (auto result : results)
        ASSERT_TRUE (result);

    long total = 0;
    juce::String perBlock;

    for (auto calls : heapCalls)
    {
        total += calls;
        perBlock << calls << " ";
    }

    EXPECT_EQ (total, 0) << "heap calls in each counted block: " << perBlock;
}

const HeapCase heapCases[] = {
    { "SteadyState", {} },
    { "EveryParameterAutomated", { true, false } },
};

// An LV2 host sends atoms beside the ports: the plug-in reads a time:Position and must pass over
// every patch:Set, however made, without a heap call.
const RowIn<HeapCase> lv2HeapCases[] = {
    { { "EveryParameterAutomatedAndHostMessages", { true, true } }, Format::lv2 },
};

INSTANTIATE_TEST_SUITE_P (Blocks, AudioThread, everyRowInEveryFormat (heapCases), RowInFormatName());
INSTANTIATE_TEST_SUITE_P (Lv2Blocks, AudioThread, ::testing::ValuesIn (lv2HeapCases), RowInFormatName());

//==============================================================================
// LV2's run() takes no lock that VST3's process does not: with the same automation, a block through
// LV2 takes at most as many locks as one through VST3, each counted on the thread that makes the
// call, around the plug-in's call alone.
struct LockCase
{
    std::string name;
    DirectBlocks::Automation automation;
};

void PrintTo (const LockCase& lockCase, std::ostream* os) { *os << lockCase.name; }

class AudioThreadLocks : public ::testing::TestWithParam<LockCase>
{
};

/** The locks each counted block took inside the plug-in's audio call, on a thread of its own. */
std::vector<long> locksPerBlock (Format format, const DirectBlocks::Automation& automation, long& selfCheck)
{
    auto instance = loadPlugin (format, sampleRate, blockSize);

    if (instance == nullptr)
        return {};

    auto blocks = DirectBlocks::open (*instance, sampleRate, blockSize);

    if (blocks == nullptr)
        return {};

    std::vector<long> locks ((size_t) countedBlocks, 0);

    std::thread audioThread ([&] {
        {
            // The counter must see the locks the thread takes, or a low count proves nothing.
            const ScopedLockCallCount count;
            const juce::CriticalSection lock;
            const juce::ScopedLock held (lock);
            selfCheck = count.get();
        }

        for (int block = 0; block < warmUpBlocks + countedBlocks; ++block)
        {
            blocks->prepare (block, automation);
            const ScopedLockCallCount count;
            blocks->process();

            if (block >= warmUpBlocks)
                locks[(size_t) (block - warmUpBlocks)] = count.get();
        }
    });

    audioThread.join();
    blocks.reset();
    instance->releaseResources();
    return locks;
}

TEST_P (AudioThreadLocks, Lv2RunTakesNoLockThatVst3ProcessDoesNot)
{
    long vst3Check = 0, lv2Check = 0;
    const auto vst3 = locksPerBlock (Format::vst3, GetParam().automation, vst3Check);
    const auto lv2 = locksPerBlock (Format::lv2, GetParam().automation, lv2Check);

    ASSERT_EQ (vst3.size(), (size_t) countedBlocks);
    ASSERT_EQ (lv2.size(), (size_t) countedBlocks);
    ASSERT_EQ (vst3Check, 1);
    ASSERT_EQ (lv2Check, 1);

    juce::String vst3Blocks, lv2Blocks;
    long vst3Total = 0, lv2Total = 0;

    for (size_t i = 0; i < (size_t) countedBlocks; ++i)
    {
        vst3Blocks << vst3[i] << " ";
        lv2Blocks << lv2[i] << " ";
        vst3Total += vst3[i];
        lv2Total += lv2[i];
    }

    std::printf ("| %s | locks per block: VST3 %.2f, LV2 %.2f |\n", GetParam().name.c_str(),
                 (double) vst3Total / countedBlocks, (double) lv2Total / countedBlocks);

    for (size_t i = 0; i < (size_t) countedBlocks; ++i)
        EXPECT_LE (lv2[i], vst3[i]) << "block " << i << "\nVST3: " << vst3Blocks << "\nLV2:  " << lv2Blocks;
}

INSTANTIATE_TEST_SUITE_P (Blocks, AudioThreadLocks,
                          ::testing::Values (LockCase { "SteadyState", {} },
                                             LockCase { "EveryParameterAutomated", { true, false } }),
                          CaseName {});
} // namespace
