#include <gtest/gtest.h>

#include "common/CaseNames.h"
#include "e2e/HeapCalls.h"
#include "e2e/Vst3TestHost.h"

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>

#include <array>
#include <cmath>
#include <ostream>
#include <thread>
#include <vector>

// The audio thread must make no heap call: through the built bundle, the plug-in's process runs on a
// thread of its own, as in a DAW, and every heap call that thread makes inside the plug-in's process
// is counted (e2e/HeapCalls.h). Only the plug-in's own work is measured: JUCE's hosting prepares the
// instance, but the blocks go straight to the plug-in's IAudioProcessor::process with buffers and
// parameter changes that this host owns and fills without a heap call, so the count starts and stops
// exactly around the plug-in's process.
namespace
{
namespace vst = Steinberg::Vst;
using Steinberg::int32;
using Steinberg::kResultFalse;
using Steinberg::kResultTrue;
using Steinberg::tresult;
using Steinberg::TUID;
using Steinberg::uint32;

/** An interface this host owns for as long as the plug-in may use it: no reference counting, and
    nothing else to offer. */
template <typename Interface>
class HostOwned : public Interface
{
public:
    tresult PLUGIN_API queryInterface (const TUID, void** object) override
    {
        *object = nullptr;
        return Steinberg::kNoInterface;
    }

    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
};

/** A fixed-size value queue and change list: what a DAW hands over with each block, never
    growing on the audio thread. */
class ValueQueue final : public HostOwned<vst::IParamValueQueue>
{
public:
    vst::ParamID PLUGIN_API getParameterId() override { return id; }
    int32 PLUGIN_API getPointCount() override { return count; }

    tresult PLUGIN_API getPoint (int32 index, int32& sampleOffset, vst::ParamValue& value) override
    {
        if (index < 0 || index >= count)
            return kResultFalse;

        sampleOffset = points[(size_t) index].offset;
        value = points[(size_t) index].value;
        return kResultTrue;
    }

    tresult PLUGIN_API addPoint (int32 sampleOffset, vst::ParamValue value, int32& index) override
    {
        if (count == (int32) points.size())
            return kResultFalse;

        index = count++;
        points[(size_t) index] = { sampleOffset, value };
        return kResultTrue;
    }

    vst::ParamID id = 0;
    int32 count = 0;

private:
    struct Point
    {
        int32 offset;
        vst::ParamValue value;
    };

    std::array<Point, 16> points {};
};

class ParameterChanges final : public HostOwned<vst::IParameterChanges>
{
public:
    int32 PLUGIN_API getParameterCount() override { return used; }

    vst::IParamValueQueue* PLUGIN_API getParameterData (int32 index) override
    {
        return index >= 0 && index < used ? &queues[(size_t) index] : nullptr;
    }

    vst::IParamValueQueue* PLUGIN_API addParameterData (const vst::ParamID& id, int32& index) override
    {
        for (index = 0; index < used; ++index)
            if (queues[(size_t) index].id == id)
                return &queues[(size_t) index];

        if (used == (int32) queues.size())
            return nullptr;

        index = used++;
        auto& queue = queues[(size_t) index];
        queue.id = id;
        queue.count = 0;
        return &queue;
    }

    void clear() { used = 0; }

private:
    std::array<ValueQueue, 64> queues;
    int32 used = 0;
};

struct HeapCase
{
    std::string name;
    bool automateEveryParameter;
};

void PrintTo (const HeapCase& heapCase, std::ostream* os) { *os << heapCase.name; }

class Vst3AudioThread : public ::testing::TestWithParam<HeapCase>
{
};

constexpr int sampleRate = 48000;
constexpr int blockSize = 512;
constexpr int warmUpBlocks = 16;
constexpr int countedBlocks = 64;

// Written through a volatile pointer, so the compiler keeps the heap calls of the self-check.
void* volatile heapSink = nullptr;

TEST_P (Vst3AudioThread, MakesNoHeapCallInThePluginsProcess)
{
    auto instance = brunolix::test::loadPlugin (sampleRate, blockSize);
    ASSERT_NE (instance, nullptr);

    struct ComponentOf final : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
        vst::IComponent* component = nullptr;
    } visitor;

    instance->getExtensions (visitor);
    auto* component = visitor.component;
    ASSERT_NE (component, nullptr);

    vst::IAudioProcessor* processor = nullptr;
    ASSERT_EQ (component->queryInterface (vst::IAudioProcessor::iid, (void**) &processor), kResultTrue);
    ASSERT_NE (processor, nullptr);

    std::vector<vst::ParamID> parameterIds;

    for (auto* parameter : instance->getParameters())
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter))
            parameterIds.push_back ((vst::ParamID) hosted->getParameterID().getLargeIntValue());

    ASSERT_EQ (parameterIds.size(), 15u);

    std::array<std::vector<float>, 2> inputs, outputs;
    std::array<float*, 2> inputChannels {}, outputChannels {};

    for (size_t ch = 0; ch < 2; ++ch)
    {
        inputs[ch].resize (blockSize);
        outputs[ch].resize (blockSize);
        inputChannels[ch] = inputs[ch].data();
        outputChannels[ch] = outputs[ch].data();
    }

    vst::AudioBusBuffers inputBus {}, outputBus {};
    inputBus.numChannels = 2;
    inputBus.channelBuffers32 = inputChannels.data();
    outputBus.numChannels = 2;
    outputBus.channelBuffers32 = outputChannels.data();

    vst::ProcessContext context {};
    context.state = vst::ProcessContext::kPlaying;
    context.sampleRate = sampleRate;

    ParameterChanges inputChanges, outputChanges;

    vst::ProcessData data;
    data.processMode = vst::kRealtime;
    data.symbolicSampleSize = vst::kSample32;
    data.numSamples = blockSize;
    data.numInputs = 1;
    data.numOutputs = 1;
    data.inputs = &inputBus;
    data.outputs = &outputBus;
    data.inputParameterChanges = &inputChanges;
    data.outputParameterChanges = &outputChanges;
    data.processContext = &context;

    const auto automate = GetParam().automateEveryParameter;
    const auto stateBefore = brunolix::test::componentState (brunolix::test::hostState (*instance));
    long hostHeapCalls = 0;
    std::array<long, countedBlocks> heapCalls {};
    std::array<tresult, warmUpBlocks + countedBlocks> results {};

    std::thread audioThread ([&] {
        {
            // The counter must see this thread's own heap calls, through new and delete as the
            // plug-in makes them; else a count of zero below proves nothing.
            const brunolix::test::ScopedHeapCallCount count;
            heapSink = new int (1);
            delete static_cast<int*> (heapSink);
            hostHeapCalls = count.get();
        }

        for (int block = 0; block < warmUpBlocks + countedBlocks; ++block)
        {
            for (size_t ch = 0; ch < 2; ++ch)
                for (size_t i = 0; i < (size_t) blockSize; ++i)
                    inputs[ch][i] = 0.25f * std::sin (0.05f * (float) (block * blockSize + (int) i) + (float) ch);

            inputChanges.clear();
            outputChanges.clear();

            if (automate)
            {
                // A new value for every parameter in every block, as a DAW's automation sends it.
                for (size_t p = 0; p < parameterIds.size(); ++p)
                {
                    int32 index = 0;

                    if (auto* queue = inputChanges.addParameterData (parameterIds[p], index))
                        queue->addPoint (0, std::fmod (0.1 + 0.37 * block + 0.11 * (double) p, 1.0), index);
                }
            }

            const brunolix::test::ScopedHeapCallCount count;
            results[(size_t) block] = processor->process (data);

            if (block >= warmUpBlocks)
                heapCalls[(size_t) (block - warmUpBlocks)] = count.get();
        }
    });

    audioThread.join();
    processor->release();
    instance->releaseResources();

    // A count of zero proves little unless the automation reached the processor.
    if (automate)
        EXPECT_FALSE (brunolix::test::componentState (brunolix::test::hostState (*instance)) == stateBefore)
            << "the automated values never reached the processor's state";

    ASSERT_EQ (hostHeapCalls, 2);

    for (auto result : results)
        ASSERT_EQ (result, kResultTrue);

    long total = 0;
    juce::String perBlock;

    for (auto calls : heapCalls)
    {
        total += calls;
        perBlock << calls << " ";
    }

    EXPECT_EQ (total, 0) << "heap calls in each counted block: " << perBlock;
}

INSTANTIATE_TEST_SUITE_P (Blocks, Vst3AudioThread,
                          ::testing::Values (HeapCase { "SteadyState", false },
                                             HeapCase { "EveryParameterAutomated", true }),
                          brunolix::test::CaseName {});
} // namespace
