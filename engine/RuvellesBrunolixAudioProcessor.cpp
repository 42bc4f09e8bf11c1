#include "engine/RuvellesBrunolixAudioProcessor.h"

#include "engine/DspHelpers.h"
#include "engine/PresetManager.h"

//==============================================================================
RuvellesBrunolixAudioProcessor::RuvellesBrunolixAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, stateType, createParameterLayout()),
      slotPresetName { juce::String (PresetManager::defaultPresetId), juce::String (PresetManager::defaultPresetId) }
{
    // The constructor may run on a host's thread; the timer then names the message thread.
    if (juce::MessageManager::existsAndIsCurrentThread())
        messageThreadId.store (juce::Thread::getCurrentThreadId());

    cacheRawParameterValues();

    for (size_t i = 0; i < trackedParameterIds.size(); ++i)
    {
        trackedParameterIds[i] = SlotParameterIds[i];
        trackedParameters[i] = parameters.getParameter (trackedParameterIds[i]);

        if (trackedParameters[i] != nullptr)
            parameters.addParameterListener (trackedParameterIds[i], this);
    }

    presetManager = std::make_unique<PresetManager> (parameters,
                                                     "BRUNOLIX",
                                                     &stateApplyFlags,
                                                     &slotStateLock,
                                                     [this] (const juce::String& presetId) { onPresetLoaded (presetId); });

    // Every new instance starts on the embedded default, whatever the file on disk holds.
    if (presetManager != nullptr)
        presetManager->loadEmbeddedPreset (PresetManager::defaultPresetFileName);

    const auto now = nowSeconds();
    lastProcessTime.store (now, std::memory_order_relaxed);
    lastMeterDecayTime.store (now, std::memory_order_relaxed);

    startTimer (timerIntervalMs);

    // The live slot starts from whatever the tree holds now, so a fresh instance can show a change
    // and a state saved from it reloads unchanged.
    captureSlotBaseline (0);
}

RuvellesBrunolixAudioProcessor::~RuvellesBrunolixAudioProcessor()
{
    for (const auto& id : trackedParameterIds)
        if (id.isNotEmpty())
            parameters.removeParameterListener (id, this);

    cancelPendingUpdate();
    stopTimer();
    presetManager.reset();
}

//==============================================================================
const juce::String RuvellesBrunolixAudioProcessor::getName() const { return "BRUNOLIX"; }

void RuvellesBrunolixAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    constexpr double fallbackSampleRate = 44100.0;
    constexpr double minimumSampleRate = 8000.0;
    constexpr int fallbackBlockSize = 64;

    // Every block runs at the rate chosen here, whatever the host reports later: the cut-off limits
    // and every design depend on it.
    const auto rate = (std::isfinite (sampleRate) && sampleRate >= minimumSampleRate) ? sampleRate
                                                                                      : fallbackSampleRate;
    maxBlockSize = samplesPerBlock > 0 ? samplesPerBlock : fallbackBlockSize;

    initialiseSlotsOnFirstPrepare();

    inputMeterEnvelope.store (0.0f, std::memory_order_relaxed);
    outputMeterEnvelope.store (0.0f, std::memory_order_relaxed);
    inputMeterLevel.store (0.0f, std::memory_order_relaxed);
    outputMeterLevel.store (0.0f, std::memory_order_relaxed);
    const auto now = nowSeconds();
    lastProcessTime.store (now, std::memory_order_relaxed);
    lastMeterDecayTime.store (now, std::memory_order_relaxed);

    overdriveChannel.prepare (rate, maxBlockSize, rawParameterValues);
}

void RuvellesBrunolixAudioProcessor::releaseResources() {}

namespace
{
/** Replaces samples that are not finite numbers with 0. */
void zeroNonFiniteSamples (float* left, float* right, int numSamples) noexcept
{
    for (auto* channel : { left, right })
        if (channel != nullptr)
            for (int i = 0; i < numSamples; ++i)
                if (! std::isfinite (channel[i]))
                    channel[i] = 0.0f;
}
} // namespace

void RuvellesBrunolixAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    juce::ScopedNoDenormals noDenormals;

    const auto numSamples = buffer.getNumSamples();
    const auto numChannels = juce::jmin (2, buffer.getNumChannels());
    auto* left = numChannels > 0 ? buffer.getWritePointer (0) : nullptr;
    auto* right = numChannels > 1 ? buffer.getWritePointer (1) : nullptr;

    // Unprepared, the chain has no delay line and no ramps yet: the audio passes, cleaned.
    if (maxBlockSize <= 0)
    {
        zeroNonFiniteSamples (left, right, numSamples);
        lastProcessTime.store (nowSeconds(), std::memory_order_relaxed);
        return;
    }

    if (numSamples > maxBlockSize)
    {
        for (int start = 0; start < numSamples; start += maxBlockSize)
        {
            juce::AudioBuffer<float> chunk (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start,
                                            juce::jmin (maxBlockSize, numSamples - start));
            processBlock (chunk, midiMessages);
        }

        return;
    }

    if (numSamples == 0 || numChannels == 0)
    {
        lastProcessTime.store (nowSeconds(), std::memory_order_relaxed);
        return;
    }

    auto running = true;

    if (auto* host = getPlayHead())
        if (const auto position = host->getPosition())
            running = position->getIsPlaying() || position->getIsRecording();

    transportActive.store (running, std::memory_order_relaxed);

    // While a slot or a preset replaces the tree, the parameters may hold part of the old state and
    // part of the new: a block that may have read any of them renders on with the values of the
    // block before, and the next ramps to the new ones once the state is in, as after any other
    // change.
    brunolix::ParameterValues values;

    const auto undisturbed = stateApplyFlags.readUndisturbed ([&]
    {
        if (beforeBlockValuesRead != nullptr)
            beforeBlockValuesRead (*this);

        values = brunolix::OverdriveChannel::readValues (rawParameterValues);
    });

    const auto peaks = undisturbed ? overdriveChannel.process (left, right, numSamples, values)
                                   : overdriveChannel.processWithTargetsHeld (left, right, numSamples);

    const auto rate = overdriveChannel.getSampleRate();
    auto envelope = inputMeterEnvelope.load (std::memory_order_relaxed);
    auto position = inputMeterLevel.load (std::memory_order_relaxed);
    brunolix::updateMeter (envelope, position, peaks.input, rate, numSamples);
    inputMeterEnvelope.store (envelope, std::memory_order_relaxed);
    inputMeterLevel.store (position, std::memory_order_relaxed);

    envelope = outputMeterEnvelope.load (std::memory_order_relaxed);
    position = outputMeterLevel.load (std::memory_order_relaxed);
    brunolix::updateMeter (envelope, position, peaks.output, rate, numSamples);
    outputMeterEnvelope.store (envelope, std::memory_order_relaxed);
    outputMeterLevel.store (position, std::memory_order_relaxed);

    lastProcessTime.store (nowSeconds(), std::memory_order_relaxed);
}

double RuvellesBrunolixAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool RuvellesBrunolixAudioProcessor::acceptsMidi() const { return false; }
bool RuvellesBrunolixAudioProcessor::producesMidi() const { return false; }

bool RuvellesBrunolixAudioProcessor::hasEditor() const { return true; }

int RuvellesBrunolixAudioProcessor::getNumPrograms() { return 1; }
int RuvellesBrunolixAudioProcessor::getCurrentProgram() { return 0; }
void RuvellesBrunolixAudioProcessor::setCurrentProgram (int) {}

// VST3 hosts see the single program as a program list, and validators refuse an unnamed program.
const juce::String RuvellesBrunolixAudioProcessor::getProgramName (int) { return "Default"; }
void RuvellesBrunolixAudioProcessor::changeProgramName (int, const juce::String&) {}

bool RuvellesBrunolixAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();
    const auto outputChannels = output.size();

    return (outputChannels == 1 || outputChannels == 2) && layouts.getMainInputChannelSet() == output;
}

juce::AudioProcessorParameter* RuvellesBrunolixAudioProcessor::getBypassParameter() const
{
    return parameters.getParameter (ParamIDs::bypassOn);
}

//==============================================================================
void RuvellesBrunolixAudioProcessor::notifyStateChanged()
{
    if (notificationPending.exchange (true))
        return;

    triggerAsyncUpdate();
}

void RuvellesBrunolixAudioProcessor::notifyStateEdited()
{
    // Never told from here, even on the message thread: the slot operations call this holding the
    // slot lock, and JUCE's VST3 wrapper calls into the host at once, where a host may take its own
    // project lock while another of its threads holds that lock around a state call waiting for
    // ours. The asynchronous update tells the host once the operation has let go.
    hostEditPending.store (true); // set before the notification, which reports it
    notifyStateChanged();
}

void RuvellesBrunolixAudioProcessor::handleAsyncUpdate()
{
    notificationPending.store (false);

    if (hostEditPending.exchange (false))
        updateHostDisplay (ChangeDetails().withNonParameterStateChanged (true));

    sendChangeMessage();
}

void RuvellesBrunolixAudioProcessor::timerCallback()
{
    messageThreadId.store (juce::Thread::getCurrentThreadId());

    const auto now = nowSeconds();

    if (now - lastProcessTime.load (std::memory_order_relaxed) >= transportTimeoutSeconds)
        transportActive.store (false, std::memory_order_relaxed);

    decayMeters();
    updatePendingSlotDirty();
}

void RuvellesBrunolixAudioProcessor::decayMeters()
{
    constexpr double blocksArrivingSeconds = 0.05;
    constexpr double fallbackStepSeconds = 1.0 / 60.0;
    constexpr double fallSeconds = 0.15;
    constexpr float silentEnvelope = 1.0e-5f;

    const auto now = nowSeconds();

    if (now - lastProcessTime.load (std::memory_order_relaxed) < blocksArrivingSeconds)
    {
        lastMeterDecayTime.store (now, std::memory_order_relaxed);
        return;
    }

    // A stalled timer never makes the meters drop by more than one time constant at once.
    const auto lastStep = lastMeterDecayTime.exchange (now, std::memory_order_relaxed);
    const auto dt = lastStep > 0.0 ? now - lastStep : fallbackStepSeconds;
    const auto g = static_cast<float> (std::exp (-juce::jlimit (0.0, fallSeconds, dt) / fallSeconds));

    const auto inputEnvelope = inputMeterEnvelope.load (std::memory_order_relaxed) * g;
    const auto outputEnvelope = outputMeterEnvelope.load (std::memory_order_relaxed) * g;

    if (inputEnvelope < silentEnvelope && outputEnvelope < silentEnvelope)
    {
        inputMeterEnvelope.store (0.0f, std::memory_order_relaxed);
        outputMeterEnvelope.store (0.0f, std::memory_order_relaxed);
        inputMeterLevel.store (0.0f, std::memory_order_relaxed);
        outputMeterLevel.store (0.0f, std::memory_order_relaxed);
        return;
    }

    inputMeterEnvelope.store (inputEnvelope, std::memory_order_relaxed);
    outputMeterEnvelope.store (outputEnvelope, std::memory_order_relaxed);
    inputMeterLevel.store (brunolix::meterPositionForEnvelope (inputEnvelope), std::memory_order_relaxed);
    outputMeterLevel.store (brunolix::meterPositionForEnvelope (outputEnvelope), std::memory_order_relaxed);
}

bool RuvellesBrunolixAudioProcessor::isKnownMessageThread() const noexcept
{
    return juce::Thread::getCurrentThreadId() == messageThreadId.load();
}

double RuvellesBrunolixAudioProcessor::nowSeconds() noexcept
{
    return juce::Time::getMillisecondCounterHiRes() * 0.001;
}

void RuvellesBrunolixAudioProcessor::cacheRawParameterValues()
{
    for (size_t i = 0; i < rawParameterIds.size(); ++i)
        rawParameterValues[i] = parameters.getRawParameterValue (rawParameterIds[i]);
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new RuvellesBrunolixAudioProcessor();
}
