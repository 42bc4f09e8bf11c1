#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "engine/OverdriveChannel.h"
#include "engine/ParameterLayout.h"
#include "engine/ScopedStateApply.h"

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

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

    // Defined in editor/, so that the engine links no editor.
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

    /** The pedal's own bypass, so that a host's bypass button crossfades and moves the footswitch
        and LED, rather than a second bypass of the wrapper's that cuts the audio. */
    juce::AudioProcessorParameter* getBypassParameter() const override;

    //==============================================================================
    /** Asks for one change message to the change listeners; callable from any thread. Any number of
        calls before the message goes out produce a single message. */
    void notifyStateChanged();

    /** An edit of what the host stores that no parameter shows (slots, their names and marks, the
        live slot, the shortcut option): tells the editor, and tells the host that its project changed,
        so that it asks before closing. Callable from any thread, the slot lock held or not: the host
        hears it later, from the asynchronous update on the message thread, with no lock of ours held. */
    void notifyStateEdited();

    /** Clock of the processor's block and meter time stamps, in seconds. */
    static double nowSeconds() noexcept;

    //==============================================================================
    // Settings slots and host state

    /** Slot indexes are clamped: below 0 is slot A (0), above 1 is slot B (1). */
    void switchToSlotA();
    void switchToSlotB();
    /** What a copy of a slot carries besides its blob. */
    struct SlotInfo
    {
        juce::String presetId;
        bool dirty = false;
        bool hasBaseline = false;
        std::vector<float> baseline;
    };

    SlotInfo getSlotInfo (int slot);
    bool copySlot (int fromSlot, int toSlot);
    bool copyActiveSlotToOther();
    bool resetSlotToDefaults (int slot);

    /** Exports a slot blob; the live slot from the parameter tree with pending values written. */
    bool getSlotBlob (int slot, juce::MemoryBlock& blob);
    bool getSlotState (int slot, juce::ValueTree& state);
    /** Imports a slot blob; applies it at once when the slot is live. */
    bool setSlotBlob (int slot, const juce::MemoryBlock& blob);
    /** Ends every copy and paste into a slot, so it is the step that tells the host of the edit. */
    void setSlotInfo (int slot, const juce::String& presetId, bool dirty, bool hasBaseline,
                      const std::vector<float>& baseline);

    void setSlotPresetName (int slot, const juce::String& presetId);
    void getSlotPresetNames (juce::String& presetA, juce::String& presetB);
    void setSlotPresetNames (const juce::String& presetA, const juce::String& presetB);
    void setSlotPresetAndBaseline (int slot, const juce::String& presetId);

    void captureSlotBaseline (int slot);
    void ensureSlotBaseline (int slot);
    /** Compares the live values with the slot's baseline as the user reads them (display texts). */
    void updateSlotDirty (int slot);

    void captureLiveState (juce::MemoryBlock& blob);
    /** Puts a slot blob into the parameter tree, keeping the live bypass, or giving it the value
        asked for: so a restore sets the bypass within the replacement, and the host hears it as
        part of that. */
    bool applySlotBlob (const juce::MemoryBlock& blob, std::optional<bool> bypass = std::nullopt);

    /** A paste: the blob goes into the slot, then the slot takes the preset id, mark and baseline
        that came with it, with no save or restore in between. False, changing nothing, when the
        slot refuses the blob. */
    bool importSlot (int slot, const juce::MemoryBlock& blob, const SlotInfo& info);

    void extendChangeSuppression();
    bool isChangeSuppressed() const;
    void clearChangeSuppression();

    /** A preset was loaded into the parameter tree: the live slot takes its id and a new baseline. */
    void onPresetLoaded (const juce::String& presetId);

    /** The one check for a slot blob from outside, the clipboard's included: refuses anything
        that is not valid UTF-8 before JUCE's text functions see it. */
    bool isValidStateBlob (const juce::MemoryBlock& blob) const;
    static void stripBlobPresetProperties (juce::MemoryBlock& blob);
    static juce::String formatValueForCompare (const juce::String& parameterID, float plainValue);

    juce::String formatBaselineCsv (int slot) const;
    void parseBaselineCsv (int slot, const juce::String& text);
    static void decodeSlotBase64 (const juce::String& text, juce::MemoryBlock& blob);

    /** setStateInformation's work; true when one of the two slots could be applied. */
    bool restoreHostState (const void* data, int sizeInBytes);

    /** The first preparation fills each still empty slot with the live state. */
    void initialiseSlotsOnFirstPrepare();

    /** The timer's step: recomputes the live slot's dirty flag when a parameter change off the
        message thread asked for it, unless a state call holds the slots (then on a later tick). */
    void updatePendingSlotDirty();

    /** The same check at once, for the slot the pending change belongs to: taken before anything
        reads a mark or makes another slot live (a switch, a copy, a reset, a host save), so that a
        change made on another thread just before is never left to the wrong slot. */
    void settlePendingSlotDirty();

    int getLiveSlot() const noexcept { return isStateA.load() ? 0 : 1; }

    //==============================================================================
    static constexpr const char* stateTypeName = "BRUNOLIXParamsV3_RESET";

    /** The type of every state the tree takes. Kept apart from the tree: its state is replaced
        under the slot lock, so reading the type through `parameters.state` elsewhere would race. */
    const juce::Identifier stateType { stateTypeName };

    juce::AudioProcessorValueTreeState parameters;

    /** Held across every operation that reads or replaces the slots or the tree's state: each slot
        operation, a preset load with its naming and baseline, a paste, the host's state calls and
        the timer's dirty check, so that none of them sees another's half-done work. They can run on
        two threads: a Linux VST3 host calls setStateInformation and getStateInformation on its own
        thread while, until it shows the window, JUCE runs this plug-in's timers on a thread of its
        own.

        Lock order: this lock first, then the tree's own (which copyState, replaceState and JUCE's
        flush of parameter values take, the flush on the message thread). Code that can run inside
        the tree's lock (parameterChanged, reached from that flush) and the timer only try this one.
        Never taken on the audio thread.

        The host and this lock: VST3 has hosts call IComponent::getState and setState on their UI
        thread, and the plug-in relies on that rule for one thing only. A tree replacement reports
        each changed parameter to the host at once (JUCE's VST3 wrapper calls performEdit), under
        this lock, since the replacement must be one step; those reports cannot leave the lock
        without changing JUCE. Every call of the plug-in's own to the host is made with no lock of
        ours held (notifyStateEdited leaves the modified mark to the asynchronous update). So a host
        that breaks the rule, saving on another thread under a project lock that it also takes when
        told of a change, is safe for every edit but those that replace the live slot's tree from the
        window: a slot switch, and a copy, a paste, a reset or a preset load into the live slot. Even
        those can deadlock it only if it also takes that lock in performEdit. A restore's own
        replacement reports nothing: the wrapper drops parameter reports while setState runs. */
    juce::CriticalSection slotStateLock;

    juce::SpinLock slotBlobLock;

    /** Raw parameter values for the audio thread, in RawParam order; null for an id the tree lacks. */
    std::array<std::atomic<float>*, numRawParameters> rawParameterValues {};

    // Written by the audio thread (and by the timer once blocks stop), read by the editor.
    std::atomic<float> inputMeterLevel { 0.0f }, outputMeterLevel { 0.0f };
    std::atomic<float> inputMeterEnvelope { 0.0f }, outputMeterEnvelope { 0.0f };
    std::atomic<double> lastProcessTime { 0.0 };
    // Written by prepareToPlay on the host's thread and by the timer on the message thread.
    std::atomic<double> lastMeterDecayTime { 0.0 };

    std::array<juce::MemoryBlock, 2> slotBlob;
    std::atomic<bool> isStateA { true };
    bool slotsInitialised = false;

    /** Raised, through a ScopedStateApply, while a slot or a preset replaces the tree's state. */
    StateApplyFlags stateApplyFlags;
    /** True while a replacement runs: blocks hold their values and changes are not tracked. */
    bool isApplyingState() const noexcept { return stateApplyFlags.isApplying(); }

    juce::SpinLock slotNameLock;
    std::array<juce::String, 2> slotPresetName;
    std::array<std::atomic<bool>, 2> slotDirty {};
    std::array<std::array<float, numSlotParameters>, 2> slotBaseline {};
    std::array<bool, 2> slotHasBaseline {};

    std::array<juce::String, numSlotParameters> trackedParameterIds;
    std::array<juce::RangedAudioParameter*, numSlotParameters> trackedParameters {};

    std::atomic<int> changeSuppressedUntil { 0 };
    std::atomic<bool> uiShortcutsEnabled { true };
    std::atomic<bool> notificationPending { false };
    /** An edit made off the message thread, for the asynchronous update to report to the host. */
    std::atomic<bool> hostEditPending { false };

    /** Called by each block once it has looked for a state replacement and before it reads the
        parameters; null but in tests, which start a replacement there. */
    void (*beforeBlockValuesRead) (RuvellesBrunolixAudioProcessor&) = nullptr;

    /** Clock of the change-suppression deadline; tests replace it to reach the counter's wrap. */
    std::function<juce::uint32()> millisecondClock { [] { return juce::Time::getMillisecondCounter(); } };

    /** Set, for the slot that was live, by parameter changes off the message thread, where
        building texts and posting messages is not allowed; the timer then recomputes that slot's
        dirty flag while it is still live, and so does whatever is about to read the marks or make
        another slot live. */
    std::array<std::atomic<bool>, 2> slotDirtyPending {};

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

    /** True on the message thread, without JUCE's check, which takes a lock: parameterChanged runs
        on the audio thread with automation. A thread that is not yet known as the message thread
        reads as another thread, which only leaves the dirty check to the timer. */
    bool isKnownMessageThread() const noexcept;

    /** The message thread as the timer last saw it; the timer runs there, so this follows a host
        that hands the message loop to another thread. */
    std::atomic<juce::Thread::ThreadID> messageThreadId { nullptr };

    static constexpr int timerIntervalMs = 16;
    static constexpr double transportTimeoutSeconds = 0.2;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RuvellesBrunolixAudioProcessor)
};
