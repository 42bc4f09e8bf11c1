#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include "engine/OverdriveChannel.h"
#include "engine/ParameterLayout.h"

#include <array>
#include <atomic>
#include <memory>

class PresetManager;

/** The plug-in's audio processor: owns the parameter tree, the signal chain, the meters, the two
    settings slots and the preset manager. */
class RuvellesBrunolixAudioProcessor : public juce::AudioProcessor,
                                       public juce::ChangeBroadcaster,
                                       public juce::Timer,
                                       public juce::AsyncUpdater,
                                       public juce::AudioProcessorValueTreeState::Listener
{
public:
    RuvellesBrunolixAudioProcessor();
    ~RuvellesBrunolixAudioProcessor() override;

    //==============================================================================
    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    //==============================================================================
    /** Asks for one change message to the change listeners; callable from any thread. Any number of
        calls before the message goes out produce a single message. */
    void notifyStateChanged();

    /** Clock of the processor's block and meter time stamps, in seconds. */
    static double nowSeconds() noexcept;

    //==============================================================================
    // Settings slots and host state

    /** A preset was loaded into the parameter tree: the live slot takes its id and a new baseline. */
    void onPresetLoaded (const juce::String& presetId);

    //==============================================================================
    juce::AudioProcessorValueTreeState parameters;

    juce::SpinLock slotBlobLock;

    /** Raw parameter values for the audio thread, in RawParam order; null for an id the tree lacks. */
    std::array<std::atomic<float>*, numRawParameters> rawParameterValues {};

    // Written by the audio thread (and by the timer once blocks stop), read by the editor.
    std::atomic<float> inputMeterLevel { 0.0f }, outputMeterLevel { 0.0f };
    std::atomic<float> inputMeterEnvelope { 0.0f }, outputMeterEnvelope { 0.0f };
    std::atomic<double> lastProcessTime { 0.0 };
    double lastMeterDecayTime = 0.0;

    std::array<juce::MemoryBlock, 2> slotBlob;
    std::atomic<bool> isStateA { true };
    bool slotsInitialised = false;
    bool isApplyingState = false;

    juce::SpinLock slotNameLock;
    std::array<juce::String, 2> slotPresetName { juce::String ("Factory/Default"), juce::String ("Factory/Default") };
    std::array<std::atomic<bool>, 2> slotDirty {};
    std::array<std::array<float, numSlotParameters>, 2> slotBaseline {};
    std::array<bool, 2> slotHasBaseline {};

    std::array<juce::String, numSlotParameters> trackedParameterIds;
    std::array<juce::RangedAudioParameter*, numSlotParameters> trackedParameters {};

    std::atomic<int> changeSuppressedUntil { 0 };
    bool uiShortcutsEnabled = true;
    std::atomic<bool> notificationPending { false };
    bool suppressChangeTracking = false;

    //==============================================================================
    // Signal chain

    std::unique_ptr<PresetManager> presetManager;

    std::atomic<bool> transportActive { false };
    int maxBlockSize = 0;

    /** The sound: every filter, smoothed value and gain state of the chain. */
    brunolix::OverdriveChannel overdriveChannel;

    /** The timer's meter step: lets the meters fall once blocks stop arriving. */
    void decayMeters();

private:
    void timerCallback() override;
    void handleAsyncUpdate() override;
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    void cacheRawParameterValues();

    static constexpr int timerIntervalMs = 16;
    static constexpr double transportTimeoutSeconds = 0.2;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RuvellesBrunolixAudioProcessor)
};
