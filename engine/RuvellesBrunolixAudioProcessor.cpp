#include "engine/RuvellesBrunolixAudioProcessor.h"

#include "engine/PresetManager.h"

//==============================================================================
RuvellesBrunolixAudioProcessor::RuvellesBrunolixAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "BRUNOLIXParamsV3_RESET", createParameterLayout())
{
    cacheRawParameterValues();

    for (size_t i = 0; i < trackedParameterIds.size(); ++i)
        trackedParameterIds[i] = SlotParameterIds[i];

    for (size_t i = 0; i < trackedParameterIds.size(); ++i)
    {
        trackedParameters[i] = parameters.getParameter (trackedParameterIds[i]);

        if (trackedParameters[i] != nullptr)
            parameters.addParameterListener (trackedParameterIds[i], this);
    }

    presetManager = std::make_unique<PresetManager> (parameters,
                                                     "BRUNOLIX",
                                                     &isApplyingState,
                                                     &suppressChangeTracking,
                                                     [this] (const juce::String& presetId) { onPresetLoaded (presetId); });

    // Every new instance starts on the embedded default, whatever the file on disk holds.
    if (presetManager != nullptr)
        presetManager->loadEmbeddedPreset (PresetManager::defaultPresetFileName);

    const auto now = nowSeconds();
    lastProcessTime.store (now, std::memory_order_relaxed);
    lastMeterDecayTime = now;

    startTimer (timerIntervalMs);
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

void RuvellesBrunolixAudioProcessor::prepareToPlay (double, int samplesPerBlock)
{
    maxBlockSize = samplesPerBlock;
}

void RuvellesBrunolixAudioProcessor::releaseResources() {}

void RuvellesBrunolixAudioProcessor::processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&)
{
    lastProcessTime.store (nowSeconds(), std::memory_order_relaxed);
    transportActive.store (true, std::memory_order_relaxed);
}

double RuvellesBrunolixAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool RuvellesBrunolixAudioProcessor::acceptsMidi() const { return false; }
bool RuvellesBrunolixAudioProcessor::producesMidi() const { return false; }

juce::AudioProcessorEditor* RuvellesBrunolixAudioProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}

bool RuvellesBrunolixAudioProcessor::hasEditor() const { return true; }

int RuvellesBrunolixAudioProcessor::getNumPrograms() { return 1; }
int RuvellesBrunolixAudioProcessor::getCurrentProgram() { return 0; }
void RuvellesBrunolixAudioProcessor::setCurrentProgram (int) {}

// VST3 hosts see the single program as a program list, and validators refuse an unnamed program.
const juce::String RuvellesBrunolixAudioProcessor::getProgramName (int) { return "Default"; }
void RuvellesBrunolixAudioProcessor::changeProgramName (int, const juce::String&) {}

void RuvellesBrunolixAudioProcessor::getStateInformation (juce::MemoryBlock&) {}
void RuvellesBrunolixAudioProcessor::setStateInformation (const void*, int) {}

bool RuvellesBrunolixAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();
    const auto outputChannels = output.size();

    return (outputChannels == 1 || outputChannels == 2) && layouts.getMainInputChannelSet() == output;
}

//==============================================================================
void RuvellesBrunolixAudioProcessor::notifyStateChanged()
{
    if (notificationPending.exchange (true))
        return;

    triggerAsyncUpdate();
}

void RuvellesBrunolixAudioProcessor::handleAsyncUpdate()
{
    notificationPending.store (false);
    sendChangeMessage();
}

void RuvellesBrunolixAudioProcessor::timerCallback()
{
    const auto now = nowSeconds();

    if (now - lastProcessTime.load (std::memory_order_relaxed) >= transportTimeoutSeconds)
        transportActive.store (false, std::memory_order_relaxed);
}

void RuvellesBrunolixAudioProcessor::parameterChanged (const juce::String&, float) {}

void RuvellesBrunolixAudioProcessor::onPresetLoaded (const juce::String&) {}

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
