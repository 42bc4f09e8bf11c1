#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/state/state.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Loading the built LV2 bundle the way an LV2 host does: lilv finds it on the host's LV2 path, reads
// its Turtle files and instantiates it; its parameters are its control ports, its state goes through
// its state interface and its window is instantiated from its UI binary into a window of the host's.
// The host offers what a full-featured host offers unless told otherwise, so that the tests can also
// play the hosts that offer less.
namespace brunolix::test
{
/** The built BRUNOLIX.lv2, unless BRUNOLIX_LV2_BUNDLE_DIR names another folder; the installed copy in
    ~/.lv2 where the build names none. */
juce::File findLv2Bundle();

/** The plug-in's URI, under which every LV2 host stores it. */
inline constexpr const char* lv2PluginUri = "https://www.orvanta.com/plugins/brunolix";

/** The host's URID map, one for the whole process, as a host has one: safe from any thread. */
LV2_URID mapUri (const char* uri);
const char* unmapUrid (LV2_URID urid);

/** What the host offers the plug-in and its window. */
struct Lv2HostFeatures
{
    /** How bufs:maxBlockLength is written among the options: hosts write it as atom:Int or atom:Long,
        in 4 or 8 bytes, matching or not (Audacity writes 8-byte atom:Int), or leave it out. */
    enum class BlockLength
    {
        int32,
        int64AsInt,
        int64AsLong,
        int32AsLong,
        absent
    };

    bool options = true; // opts:options at all
    BlockLength maxBlockLength = BlockLength::int32;
    int maxBlockLengthValue = 0; // 0: the block size the instance is made for
    bool boundedBlockLength = true;

    // The window's.
    bool instanceAccess = true;
    bool dataAccess = true;
    bool parent = true;
    bool touch = true;
};

/** One thing the plug-in's window told the host. */
struct Lv2UiEvent
{
    enum class Kind
    {
        write,   // a control port's value, through the write function
        grab,    // ui:touch, grabbed
        release, // ui:touch, released
        other    // a write in another protocol or size, which this plug-in never sends
    };

    Kind kind;
    uint32_t port;
    float value;
};

/** One property of a state, as a state interface stores and retrieves it. */
struct Lv2StateProperty
{
    LV2_URID key;
    std::vector<char> value;
    LV2_URID type;
    uint32_t flags;
};

/** A control input port, as the plug-in's Turtle files describe it. */
struct Lv2ControlPort
{
    uint32_t index;
    juce::String symbol, name;
    float minimum, maximum, defaultValue;
    bool toggled, integer, enumeration, logarithmic, isEnabled, isFreeWheeling;
    std::vector<std::pair<float, juce::String>> scalePoints;
};

class Lv2Editor;

/** The plug-in as a JUCE host sees it, through lilv. Its parameters are the control input ports that
    a host shows: the enabled port first, as the host's bypass (JUCE's sense: 1 is bypassed), then
    every other one in port order, normalised over the port's range (in proportion to the logarithm
    for a logarithmic port). Its state is the plug-in's own bytes, as its state interface stores them
    (base64 in an atom:String). Processing is in place; a state restore waits for the block under way,
    since LV2 lets no other call of the plug-in run beside one. */
class Lv2PluginInstance final : public juce::AudioPluginInstance, private juce::Timer
{
public:
    /** Nullptr when lilv finds no plug-in or the plug-in refuses the host. */
    static std::unique_ptr<Lv2PluginInstance> load (double sampleRate, int blockSize, const Lv2HostFeatures& = {});

    ~Lv2PluginInstance() override;

    //==============================================================================
    const juce::String getName() const override { return name; }
    void fillInPluginDescription (juce::PluginDescription&) const override;
    void prepareToPlay (double sampleRate, int blockSize) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioPluginInstance::processBlock;
    bool isBusesLayoutSupported (const BusesLayout&) const override;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool hasEditor() const override;
    juce::AudioProcessorEditor* createEditor() override;
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override;
    void setStateInformation (const void*, int) override;
    juce::AudioProcessorParameter* getBypassParameter() const override;

    //==============================================================================
    const Lv2HostFeatures& getFeatures() const noexcept { return features; }
    const std::vector<Lv2ControlPort>& getControlPorts() const noexcept { return controlPorts; }
    const Lv2ControlPort* findControlPort (const juce::String& symbol) const;

    /** The value the host holds for a control port, which the next block hands the plug-in. The host
        writes it as given: out of range or not a number, too. */
    void setPortValue (uint32_t port, float value);
    float getPortValue (uint32_t port) const;

    /** An atom that goes to the plug-in in the next block's input sequence, at its first frame. */
    void queueInputEvent (const LV2_Atom& atom);

    /** How many queued atoms have gone to the plug-in. */
    int getInputEventsSent() const noexcept { return inputEventsSent; }

    /** What the window told the host (on the message thread, in order), and how often the host
        called its idle interface. */
    std::vector<Lv2UiEvent> getUiEvents() const;
    void clearUiEvents();
    int getIdleCalls() const noexcept { return idleCalls; }

    /** Whether the plug-in refused the last try to open its window (it may refuse a host). */
    bool windowWasRefused() const noexcept { return uiRefused; }

    /** The state interface's own calls: save gives every property the plug-in stored; restore hands
        it exactly these and returns its answer. */
    std::vector<Lv2StateProperty> saveProperties();
    LV2_State_Status restoreProperties (const std::vector<Lv2StateProperty>&);

    /** The whole state as LV2 hosts keep it through lilv: the plug-in's properties and the host's value
        of every control input port, as Turtle; and the restore of such a state, into the plug-in's
        state interface and the host's ports. */
    juce::String saveLilvState();
    bool restoreLilvState (const juce::String& turtle);

    /** The shared object lilv loaded the plug-in from. */
    juce::File getSharedObject() const;

    /** What the plug-in's Turtle files say of it under the predicate, each value as text. */
    juce::StringArray getPluginStatements (const char* predicateUri) const;

    //==============================================================================
    /** Straight access for a host's audio thread, as the heap-call and lock counts use it: the
        control ports' memory (the value the plug-in reads in its next run), the input sequence, the
        audio buffers, and run() alone. Nothing here allocates or locks. */
    struct Direct
    {
        float* controlPort (uint32_t port) const;
        LV2_Atom_Sequence* beginInputSequence() const; // emptied, ready for events
        void appendInputEvent (uint32_t frame, const LV2_Atom& atom) const;
        void connectAudio (const float* const* inputs, float* const* outputs) const;
        void run (uint32_t samples) const;

        Lv2PluginInstance& owner;
    };

    Direct direct() { return { *this }; }

private:
    friend class Lv2Editor;
    class Parameter;
    struct InstanceFeatures;

    Lv2PluginInstance (const LilvPlugin&, const Lv2HostFeatures&);

    bool instantiate (double sampleRate, int blockSize);
    void freeInstance();
    void resetOutputSequence();
    void readOutputSequence();
    void writeQueuedEvents();
    void timerCallback() override;

    // From the window, on the message thread.
    void windowWrote (uint32_t port, uint32_t size, uint32_t protocol, const void* buffer);
    void windowTouched (uint32_t port, bool grabbed);

    const LilvPlugin& plugin;
    const Lv2HostFeatures features;
    juce::String name;
    std::vector<Lv2ControlPort> controlPorts;
    Parameter* bypass = nullptr;
    std::vector<Parameter*> parameterOfPort;

    LilvInstance* instance = nullptr;
    std::unique_ptr<InstanceFeatures> instanceFeatures;
    double instanceRate = 0.0;
    int instanceBlockSize = 0;
    bool active = false;
    juce::CriticalSection instanceLock;

    // The host's value of each control port (by port index), which the block copies into the port, and
    // the last value the host sent the window of each.
    std::unique_ptr<std::atomic<float>[]> hostValues;
    std::vector<float> portMemory, valuesSentToWindow;

    std::vector<uint32_t> audioInputs, audioOutputs;
    uint32_t atomInput = 0, atomOutput = 0, latencyPort = 0, freeWheelingPort = 0;
    bool hasLatencyPort = false, hasFreeWheelingPort = false;
    std::vector<uint64_t> inputSequence, outputSequence;

    juce::SpinLock queuedLock;
    std::vector<uint8_t> queuedEvents;
    size_t queuedBytes = 0;
    std::atomic<int> inputEventsSent { 0 };

    // Mapped once, so that the audio thread maps nothing.
    const struct Urids
    {
        LV2_URID sequence = mapUri (LV2_ATOM__Sequence), chunk = mapUri (LV2_ATOM__Chunk), object = mapUri (LV2_ATOM__Object),
                 blank = mapUri (LV2_ATOM__Blank), stateChanged = mapUri (LV2_STATE__StateChanged);
    } urids;

    std::atomic<bool> stateChanged { false };
    std::atomic<int> reportedLatency { 0 };

    std::vector<Lv2UiEvent> uiEvents;
    int idleCalls = 0;
    bool uiRefused = false;
};

/** The plug-in's window inside a window of the host's, as an LV2 host embeds it: instantiated from
    the plug-in's UI binary as the editor is made, so that it has the plug-in's size before any host
    lays it out, into a window of the host's own (as JUCE's VST3 hosting attaches its views), which
    goes into the host's window once the editor is on one. The host's message thread calls its idle
    interface, which runs the plug-in's message loop. */
class Lv2Editor final : public juce::AudioProcessorEditor, private juce::Timer
{
public:
    explicit Lv2Editor (Lv2PluginInstance&);
    ~Lv2Editor() override;

    /** Whether the plug-in gave a window. */
    bool isOpen() const noexcept { return handle != nullptr; }

    void resized() override;

private:
    void timerCallback() override;

    Lv2PluginInstance& owner;
    juce::XEmbedComponent embedded { true, false };
    void* library = nullptr;
    const LV2UI_Descriptor* descriptor = nullptr;
    LV2UI_Handle handle = nullptr;
    const LV2UI_Idle_Interface* idleInterface = nullptr;

    struct Features;
    std::unique_ptr<Features> uiFeatures;
};

/** The built plug-in through LV2, made for the given rate and block size and prepared when asked. */
std::unique_ptr<Lv2PluginInstance> loadLv2Plugin (double sampleRate = 48000.0, int blockSize = 512, bool prepare = true,
                                                  const Lv2HostFeatures& = {});

/** Atoms as hosts send them, built on the message thread into memory that the audio thread only copies. */
class Lv2Atom
{
public:
    /** A time:Position object: the frame, the speed and the tempo. */
    static Lv2Atom timePosition (int64_t frame, float speed, float beatsPerMinute);

    /** A patch:Set of a property, its value an atom of the given type and bytes. */
    static Lv2Atom patchSet (const char* propertyUri, LV2_URID valueType, const void* value, uint32_t valueSize);

    /** A patch:Set without the property or without the value. */
    static Lv2Atom patchSetMissing (bool property, const char* propertyUri, float value);

    const LV2_Atom& atom() const noexcept { return *reinterpret_cast<const LV2_Atom*> (bytes.data()); }

private:
    std::vector<uint64_t> bytes;
};

/** A message an LV2 host may send that no port of the plug-in takes. */
struct Lv2HostMessage
{
    const char* name;
    Lv2Atom (*make)();
};

/** patch:Set messages of every kind, for the properties under which JUCE's LV2 plug-ins took their
    parameters before they were ports (the plug-in's URI, a colon and the parameter's id): in range and
    out of it, not a number, infinite, of other types and sizes, for no parameter, and without their
    property or their value. */
const std::vector<Lv2HostMessage>& patchSetsOfEveryKind();
} // namespace brunolix::test
