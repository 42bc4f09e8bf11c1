/*
 * Runs a plug-in's own audio call, per block, on buffers and change lists that live in the objects
 * here. open picks the format: an LV2 instance directly, otherwise the VST3 IComponent found
 * through JUCE's extensions, from which it queries the IAudioProcessor and reads the parameter
 * ids. Each format's class wires its storage once in its constructor. For every block the caller
 * calls prepare, then process, then output. prepare writes the block's input sine, clears last
 * block's changes and writes the automation into that storage, and output reads what the call
 * wrote.
 */
#include "e2e/DirectBlocks.h"
#include "e2e/Lv2TestHost.h"

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>

#include <array>
#include <cmath>
#include <vector>

namespace brunolix::test
{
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
    // Nothing is offered: the out pointer is nulled so that a caller which ignores the result
    // reads no stale value.
    tresult PLUGIN_API queryInterface (const TUID, void** object) override
    {
        *object = nullptr;
        return Steinberg::kNoInterface;
    }

    // The counts are fixed at 1 and nothing is ever deleted here, so the plug-in's addRef and
    // release calls leave the lifetime with the owner.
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
        // An out-of-range index returns kResultFalse and leaves sampleOffset and value as the
        // caller passed them.
        if (index < 0 || index >= count)
            return kResultFalse;

        sampleOffset = points[(size_t) index].offset;
        value = points[(size_t) index].value;
        return kResultTrue;
    }

    tresult PLUGIN_API addPoint (int32 sampleOffset, vst::ParamValue value, int32& index) override
    {
        // A full queue of 16 points refuses the point instead of growing. prepare adds one point
        // per parameter id in each block.
        if (count == (int32) points.size())
            return kResultFalse;

        index = count++;
        points[(size_t) index] = { sampleOffset, value };
        return kResultTrue;
    }

    // Public so that ParameterChanges can claim a reused queue and empty it.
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
        // A queue already used for this id in this block is handed back, with index set to its
        // slot, so one id never takes two queues.
        for (index = 0; index < used; ++index)
            if (queues[(size_t) index].id == id)
                return &queues[(size_t) index];

        // Past 64 distinct ids there is no queue to give, and prepare skips the parameter: with 70
        // ids, the last 6 get no automation.
        if (used == (int32) queues.size())
            return nullptr;

        index = used++;
        auto& queue = queues[(size_t) index];
        queue.id = id;
        queue.count = 0;
        return &queue;
    }

    // Only the used count drops. Each queue keeps its old points until addParameterData reclaims
    // it and resets its count.
    void clear() { used = 0; }

private:
    std::array<ValueQueue, 64> queues;
    int32 used = 0;
};

/** Two channels of a block's length, in and out. */
struct StereoBuffers
{
    // Both channels are zero-filled to blockSize. The pointer arrays point into the vectors, which
    // are never resized afterwards, so the pointers stay valid.
    explicit StereoBuffers (int blockSize)
    {
        for (size_t ch = 0; ch < 2; ++ch)
        {
            inputs[ch].assign ((size_t) blockSize, 0.0f);
            outputs[ch].assign ((size_t) blockSize, 0.0f);
            inputChannels[ch] = inputs[ch].data();
            outputChannels[ch] = outputs[ch].data();
        }
    }

    std::array<std::vector<float>, 2> inputs, outputs;
    std::array<float*, 2> inputChannels {}, outputChannels {};
};

//==============================================================================
class Vst3Blocks final : public DirectBlocks
{
public:
    // data, the buses and the pointers they hold all refer to this object's own members, set once
    // here. Each block then changes only their contents.
    Vst3Blocks (vst::IAudioProcessor& processorIn, std::vector<vst::ParamID> ids, double rate, int size)
        : DirectBlocks (rate, size), processor (processorIn), parameterIds (std::move (ids)), buffers (size)
    {
        inputBus.numChannels = 2;
        inputBus.channelBuffers32 = buffers.inputChannels.data();
        outputBus.numChannels = 2;
        outputBus.channelBuffers32 = buffers.outputChannels.data();

        context.state = vst::ProcessContext::kPlaying;
        context.sampleRate = rate;

        data.processMode = vst::kRealtime;
        data.symbolicSampleSize = vst::kSample32;
        data.numSamples = size;
        data.numInputs = 1;
        data.numOutputs = 1;
        data.inputs = &inputBus;
        data.outputs = &outputBus;
        data.inputParameterChanges = &inputChanges;
        data.outputParameterChanges = &outputChanges;
        data.processContext = &context;
    }

    // Gives back the reference that queryInterface took in open.
    ~Vst3Blocks() override { processor.release(); }

    void prepare (int block, const Automation& automation) override
    {
        for (size_t ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                buffers.inputs[ch][(size_t) i] = inputSample (block, i, (int) ch, blockSize);

        inputChanges.clear();
        outputChanges.clear();
        // The block's first sample in project time: block 3 of 512 samples gives 1536.
        context.projectTimeSamples = (Steinberg::int64) block * blockSize;

        if (! automation.parameters)
            return;

        for (size_t p = 0; p < parameterIds.size(); ++p)
        {
            int32 index = 0;

            // index is only an out value here: addPoint overwrites it with the point's slot.
            if (auto* queue = inputChanges.addParameterData (parameterIds[p], index))
                queue->addPoint (0, automatedValue (block, p), index);
        }
    }

    // Any result other than kResultTrue counts as a failure.
    bool process() override { return processor.process (data) == kResultTrue; }

    const float* output (int channel) const override { return buffers.outputs[(size_t) channel].data(); }

private:
    vst::IAudioProcessor& processor;
    const std::vector<vst::ParamID> parameterIds;
    StereoBuffers buffers;
    vst::AudioBusBuffers inputBus {}, outputBus {};
    vst::ProcessContext context {};
    ParameterChanges inputChanges, outputChanges;
    vst::ProcessData data {};
};

//==============================================================================
class Lv2Blocks final : public DirectBlocks
{
public:
    // Control ports are matched to the host's parameters through their parameter ids, and their
    // order follows getParameters(). That keeps automatedValue's index p the same parameter as in
    // the VST3 path.
    Lv2Blocks (Lv2PluginInstance& instanceIn, double rate, int size)
        : DirectBlocks (rate, size), instance (instanceIn), io (instanceIn.direct()), buffers (size)
    {
        // Every control port the host shows, in its parameters' order, at the host's value.
        for (auto* parameter : instance.getParameters())
            if (const auto* port = instance.findControlPort (dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter)->getParameterID()))
                ports.push_back (*port);

        for (const auto& port : ports)
            *io.controlPort (port.index) = instance.getPortValue (port.index);

        // The messages are built once here, so each block's prepare only appends atoms that
        // already exist.
        for (const auto& message : patchSetsOfEveryKind())
            messages.push_back (message.make());
    }

    void prepare (int block, const Automation& automation) override
    {
        for (size_t ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                buffers.inputs[ch][(size_t) i] = inputSample (block, i, (int) ch, blockSize);

        // The audio buffers are connected again each block, before the block's input sequence is
        // started.
        io.connectAudio (buffers.inputChannels.data(), buffers.outputChannels.data());
        io.beginInputSequence();

        if (automation.hostMessages)
        {
            // A position at the block's first sample, ahead of the patch:Set messages, all at
            // frame 0.
            const auto position = Lv2Atom::timePosition ((int64_t) block * blockSize, 1.0f, 120.0f);
            io.appendInputEvent (0, position.atom());

            for (const auto& message : messages)
                io.appendInputEvent (0, message.atom());
        }

        if (! automation.parameters)
            return;

        // The same automation as the VST3's, in each port's own units.
        for (size_t p = 0; p < ports.size(); ++p)
        {
            const auto& port = ports[p];
            const auto value = (float) automatedValue (block, p);
            *io.controlPort (port.index) = port.isEnabled ? (value >= 0.5f ? 0.0f : 1.0f)
                                                          : port.minimum + value * (port.maximum - port.minimum);
        }
    }

    bool process() override
    {
        // run reports nothing back, so an LV2 block always counts as a success.
        io.run ((uint32_t) blockSize);
        return true;
    }

    const float* output (int channel) const override { return buffers.outputs[(size_t) channel].data(); }

private:
    Lv2PluginInstance& instance;
    const Lv2PluginInstance::Direct io;
    StereoBuffers buffers;
    std::vector<Lv2ControlPort> ports;
    std::vector<Lv2Atom> messages;
};
} // namespace

std::unique_ptr<DirectBlocks> DirectBlocks::open (juce::AudioPluginInstance& instance, double sampleRate, int blockSize)
{
    // LV2 is tried first. Any other instance needs the VST3 component below.
    if (auto* lv2 = dynamic_cast<Lv2PluginInstance*> (&instance))
        return std::make_unique<Lv2Blocks> (*lv2, sampleRate, blockSize);

    // The component stays null unless JUCE visits the instance as a VST3 client.
    struct ComponentOf final : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
        vst::IComponent* component = nullptr;
    } visitor;

    instance.getExtensions (visitor);

    if (visitor.component == nullptr)
        return {};

    vst::IAudioProcessor* processor = nullptr;

    // A failed query, or a success that still yields null, means no audio call can be made.
    if (visitor.component->queryInterface (vst::IAudioProcessor::iid, (void**) &processor) != kResultTrue || processor == nullptr)
        return {};

    std::vector<vst::ParamID> parameterIds;

    // JUCE's parameter id string is read as the VST3 ParamID. Parameters that are not
    // HostedAudioProcessorParameter are left out.
    for (auto* parameter : instance.getParameters())
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter))
            parameterIds.push_back ((vst::ParamID) hosted->getParameterID().getLargeIntValue());

    return std::make_unique<Vst3Blocks> (*processor, std::move (parameterIds), sampleRate, blockSize);
}
} // namespace brunolix::test
