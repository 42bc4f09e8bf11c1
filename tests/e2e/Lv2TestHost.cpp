/*
 * Hosts the built LV2 plug-in inside this process through lilv, as a JUCE AudioPluginInstance for
 * end-to-end tests. A process-wide lilv World finds the bundle and the plug-in, and a process-wide
 * URID map serves the host and the plug-in alike. Lv2PluginInstance turns the plug-in's ports into
 * control-port descriptions and hosted parameters, instantiates it with the features a test asks
 * for and runs it on JUCE buffers. It copies the atomic hostValues into the ports' memory before
 * activation and before each block, and appends events queued from other threads to the atom input
 * at the next block. Lv2Editor loads the plug-in's X11 UI, passes the UI's writes and touches back
 * to the instance, and sends the UI changed values from a timer.
 */
#include "e2e/Lv2TestHost.h"
#include "e2e/HostDisplay.h"

#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/data-access/data-access.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/patch/patch.h>
#include <lv2/port-props/port-props.h>
#include <lv2/time/time.h>

#include <dlfcn.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <unordered_map>

namespace brunolix::test
{
namespace
{
//==============================================================================
// One URID map for the process, as a host keeps one for all its plug-ins. Plug-ins map at any time
// and on any thread; the URIs stay where they are once mapped, since unmap hands out pointers to them.
struct UridMap
{
    // This lock guards both containers, since mapUri and unmapUrid can be called from any thread.
    std::mutex lock;
    // Maps each URI to its id. Ids start at 1 and rise in the order in which URIs are first
    // mapped, so no URI ever gets 0.
    std::unordered_map<std::string, LV2_URID> ids;
    // A deque, whose elements stay in place as more are added, so the c_str pointers that
    // unmapUrid hands out remain valid. Entry i holds the URI of id i + 1.
    std::deque<std::string> uris;

    static UridMap& get()
    {
        // Made on first use, with thread-safe initialisation guaranteed by the language, and kept
        // until the process exits.
        static UridMap map;
        return map;
    }
};

// The handles are null because both callbacks go to the one process-wide map rather than to any
// per-handle state.
LV2_URID_Map mapFeatureData { nullptr, [] (LV2_URID_Map_Handle, const char* uri) { return mapUri (uri); } };
LV2_URID_Unmap unmapFeatureData { nullptr, [] (LV2_URID_Unmap_Handle, LV2_URID urid) { return unmapUrid (urid); } };

//==============================================================================
/** The host's lilv world, loaded once: the LV2 path is the folder of the built bundle, as a user's
    LV2_PATH names the folders to search; LV2's own core bundle adds the names of the plug-in classes. */
struct World
{
    World()
    {
        world = lilv_world_new();

        // The LV2 path is set to the bundle's parent directory, so lilv finds every bundle placed
        // beside it, this one included.
        const auto bundle = findLv2Bundle();
        auto* path = lilv_new_string (world, bundle.getParentDirectory().getFullPathName().toRawUTF8());
        lilv_world_set_option (world, LILV_OPTION_LV2_PATH, path);
        lilv_node_free (path);

        // The core bundle is loaded only when its manifest exists at that path; the world still
        // loads without it.
        if (juce::File ("/usr/lib/lv2/core.lv2/manifest.ttl").existsAsFile())
        {
            auto* core = lilv_new_uri (world, "file:///usr/lib/lv2/core.lv2/");
            lilv_world_load_bundle (world, core);
            lilv_node_free (core);
        }

        // This runs after the path option is set, so loading everything searches the bundle's
        // folder.
        lilv_world_load_all (world);

        auto* uri = lilv_new_uri (world, lv2PluginUri);
        // The result is null when no bundle on the path describes lv2PluginUri, and load then
        // returns no instance. The plugin pointer belongs to the world.
        plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
        lilv_node_free (uri);
    }

    ~World()
    {
        // The nodes handed out by node() are freed first, and then the world that made them.
        for (auto* node : nodes)
            lilv_node_free (node);

        lilv_world_free (world);
    }

    World (const World&) = delete;
    World& operator= (const World&) = delete;

    /** A URI node that lives as long as the world. */
    const LilvNode* node (const char* uri)
    {
        // Every call makes and keeps a new node, even for a URI asked for before, so this list
        // grows with each call until the world goes.
        nodes.push_back (lilv_new_uri (world, uri));
        return nodes.back();
    }

    static World& get()
    {
        // A function-local static, made the first time any code here needs the world and freed
        // when the process exits.
        static World instance;
        return instance;
    }

    LilvWorld* world = nullptr;
    const LilvPlugin* plugin = nullptr;
    std::vector<LilvNode*> nodes;
};

juce::String stringOf (const LilvNode* node)
{
    // Returns an empty string for a null node, so optional statements can be read without checking
    // for null first.
    return node != nullptr ? juce::String::fromUTF8 (lilv_node_as_string (node)) : juce::String();
}

/** A node that lilv hands over to its caller, freed when this goes. */
struct OwnedNode
{
    // Owns whatever pointer it is given and frees it on destruction. Copying is deleted, so each
    // node is freed once.
    explicit OwnedNode (LilvNode* n) : node (n) {}
    ~OwnedNode() { lilv_node_free (node); }
    OwnedNode (const OwnedNode&) = delete;
    OwnedNode& operator= (const OwnedNode&) = delete;

    LilvNode* node;
};

// Built the same way as the tests' stateKey: the plug-in URI with :StateString appended, mapped
// through the process map.
uint32_t stateStringKey() { return mapUri ((juce::String (lv2PluginUri) + ":StateString").toRawUTF8()); }

// 65536 bytes for each atom sequence and for the queue of pending input events. The sequences are
// held as uint64_t, so the atoms in them start 8-byte aligned.
constexpr size_t sequenceBytes = 1 << 16;
} // namespace

// Tries the environment variable first, then a directory fixed at build time, and otherwise uses
// the user's home .lv2 folder.
juce::File findLv2Bundle()
{
    if (const auto* dir = std::getenv ("BRUNOLIX_LV2_BUNDLE_DIR"))
        return juce::File (juce::String (dir));

   #ifdef BRUNOLIX_LV2_BUNDLE_DIR
    return juce::File (BRUNOLIX_LV2_BUNDLE_DIR);
   #else
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".lv2/BRUNOLIX.lv2");
   #endif
}

// emplace offers the next id, which is the current count of URIs plus one. If the URI is already
// present, the map is left unchanged and the old id is returned. For example, the first URI gets 1
// and a second gets 2, while mapping the first again gives 1 without growing uris.
LV2_URID mapUri (const char* uri)
{
    auto& map = UridMap::get();
    const std::lock_guard<std::mutex> lock (map.lock);
    const auto [it, added] = map.ids.emplace (uri, (LV2_URID) map.uris.size() + 1);

    if (added)
        map.uris.emplace_back (uri);

    return it->second;
}

const char* unmapUrid (LV2_URID urid)
{
    auto& map = UridMap::get();
    const std::lock_guard<std::mutex> lock (map.lock);
    // Ids are 1-based, so 0, and any id not yet handed out, give null.
    return urid >= 1 && urid <= map.uris.size() ? map.uris[urid - 1].c_str() : nullptr;
}

//==============================================================================
class Lv2PluginInstance::Parameter final : public juce::HostedAudioProcessorParameter
{
public:
    // The parameter keeps its own copy of the port description, but it reads and writes its value
    // through the owner's hostValues. setPortValue, the editor and processBlock share that same
    // slot.
    Parameter (Lv2PluginInstance& ownerIn, const Lv2ControlPort& portIn) : owner (ownerIn), port (portIn) {}

    float getValue() const override { return normalise (owner.hostValues[port.index].load (std::memory_order_relaxed)); }

    void setValue (float newValue) override
    {
        // The value is stored as the port's plain value. A host's normalised 0.5 on a linear port
        // from 0 to 10 becomes 5 in hostValues and reaches the plug-in at the next block.
        owner.hostValues[port.index].store (plainValue (newValue), std::memory_order_relaxed);
    }

    float getDefaultValue() const override { return normalise (port.defaultValue); }

    juce::String getName (int maximumLength) const override
    {
        // The port designated enabled is shown as Bypass, and normalise and plainValue invert its
        // value: enabled 1 is bypass 0.
        return (port.isEnabled ? juce::String ("Bypass") : port.name).substring (0, maximumLength);
    }

    juce::String getLabel() const override { return {}; }

    juce::String getText (float normalised, int maximumLength) const override
    {
        const auto plain = plainValue (normalised);

        if (port.isEnabled)
            return juce::String (plain > 0.5f ? "Off" : "On").substring (0, maximumLength);

        // For a port with scale points, the label is always that of the point nearest the value,
        // however far away it is.
        if (const auto* point = nearestScalePoint (plain))
            return point->second.substring (0, maximumLength);

        // A toggle reads On above the midpoint of its range.
        if (port.toggled)
            return juce::String (plain > 0.5f * (port.minimum + port.maximum) ? "On" : "Off");

        // The number is shown with two decimals, so 3.14159 shows as 3.14.
        return juce::String (plain, 2).substring (0, maximumLength);
    }

    float getValueForText (const juce::String& text) const override
    {
        // An exact label match is tried before any parsing.
        for (const auto& [value, label] : port.scalePoints)
            if (label == text)
                return normalise (value);

        if (port.isEnabled || port.toggled)
        {
            // on is matched without regard to case, and 1 also counts as on; any other text is
            // off.
            const auto on = text.equalsIgnoreCase ("on") || text == "1";
            // For the bypass, on means bypassed, which is normalised 1. A toggle takes its maximum
            // for on and its minimum for off.
            return port.isEnabled ? (on ? 1.0f : 0.0f) : normalise (on ? port.maximum : port.minimum);
        }

        // Any other text is parsed as a plain value and normalised, so the result is clamped into
        // the port's range.
        return normalise (text.getFloatValue());
    }

    int getNumSteps() const override
    {
        if (port.isEnabled || port.toggled)
            return 2;

        // An integer port from 0 to 10 has 11 steps. The cast truncates a span that is not a whole
        // number.
        if (port.integer || port.enumeration)
            return (int) (port.maximum - port.minimum) + 1;

        return juce::AudioProcessor::getDefaultNumParameterSteps();
    }

    bool isDiscrete() const override { return port.isEnabled || port.toggled || port.integer || port.enumeration; }
    bool isBoolean() const override { return port.isEnabled || port.toggled; }
    juce::String getParameterID() const override { return port.symbol; }

    /** The host's normalised value for a value of the port (out of range: clamped; not a number: the default). */
    float normalise (float plain) const
    {
        // A value that is not a number or is infinite is replaced by the port's default, so a
        // non-finite value never becomes a normalised one.
        if (! std::isfinite (plain))
            plain = port.defaultValue;

        // Thresholds at 0.5, matching plainValue: enabled 1 normalises to 0, and 0 turns back into
        // 1.
        if (port.isEnabled)
            return plain > 0.5f ? 0.0f : 1.0f;

        plain = juce::jlimit (port.minimum, port.maximum, plain);

        // The logarithmic mapping applies only when the minimum is positive. On a range of 20 to
        // 20000, 632.5 maps to about 0.5, since log(31.6) / log(1000) is about 0.5.
        if (port.logarithmic && port.minimum > 0.0f)
            return std::log (plain / port.minimum) / std::log (port.maximum / port.minimum);

        // A range that is empty or inverted normalises to 0 instead of dividing by its span.
        return port.maximum > port.minimum ? (plain - port.minimum) / (port.maximum - port.minimum) : 0.0f;
    }

    /** The port's value for one of the host's normalised values, on the port's steps. */
    float plainValue (float normalised) const
    {
        // The value is clamped first, so a host's value outside 0 to 1 lands on the nearer end.
        normalised = juce::jlimit (0.0f, 1.0f, normalised);

        if (port.isEnabled)
            return normalised >= 0.5f ? 0.0f : 1.0f;

        if (port.toggled)
            return normalised >= 0.5f ? port.maximum : port.minimum;

        if (port.logarithmic && port.minimum > 0.0f)
            return port.minimum * std::pow (port.maximum / port.minimum, normalised);

        const auto plain = port.minimum + normalised * (port.maximum - port.minimum);
        // Integer and enumeration ports round to the nearest whole value, so 0.5 on a range of 0
        // to 3 gives 1.5, rounded to 2.
        return port.integer || port.enumeration ? std::round (plain) : plain;
    }

    const Lv2ControlPort& getPort() const noexcept { return port; }

private:
    // Returns null when the port has no scale points. Only a strictly nearer point replaces the
    // current one, so of two equally near points the first in the sorted list, the lower one,
    // wins.
    const std::pair<float, juce::String>* nearestScalePoint (float plain) const
    {
        const std::pair<float, juce::String>* nearest = nullptr;

        for (const auto& point : port.scalePoints)
            if (nearest == nullptr || std::abs (point.first - plain) < std::abs (nearest->first - plain))
                nearest = &point;

        return nearest;
    }

    Lv2PluginInstance& owner;
    const Lv2ControlPort port;
};

//==============================================================================
std::unique_ptr<Lv2PluginInstance> Lv2PluginInstance::load (double sampleRate, int blockSize, const Lv2HostFeatures& features)
{
    auto& world = World::get();

    // There is no instance when lilv found no plug-in with this URI.
    if (world.plugin == nullptr)
        return {};

    // As hosts do, the host loads no plug-in that requires a feature it does not offer.
    std::vector<juce::String> offered { LV2_URID__map, LV2_URID__unmap, LV2_CORE__isLive };

    // options and boundedBlockLength are offered only when the test's features ask for them, so a
    // test can load with a host that lacks either.
    if (features.options)
        offered.push_back (LV2_OPTIONS__options);

    if (features.boundedBlockLength)
        offered.push_back (LV2_BUF_SIZE__boundedBlockLength);

    auto* required = lilv_plugin_get_required_features (world.plugin);
    auto missing = false;

    // A required feature whose URI is missing from the offered list is enough to refuse the load;
    // once one is found, the || skips the remaining comparisons.
    LILV_FOREACH (nodes, it, required)
        missing = missing || std::find (offered.begin(), offered.end(), stringOf (lilv_nodes_get (required, it))) == offered.end();

    lilv_nodes_free (required);

    if (missing)
        return {};

    // The constructor reads the ports. instantiate then makes the lilv instance, and if that fails
    // the new object is discarded.
    std::unique_ptr<Lv2PluginInstance> result (new Lv2PluginInstance (*world.plugin, features));

    if (! result->instantiate (sampleRate, blockSize))
        return {};

    return result;
}

Lv2PluginInstance::Lv2PluginInstance (const LilvPlugin& pluginIn, const Lv2HostFeatures& featuresIn)
    : AudioPluginInstance (BusesProperties()
                               .withInput ("Input", juce::AudioChannelSet::stereo())
                               .withOutput ("Output", juce::AudioChannelSet::stereo())),
      plugin (pluginIn),
      features (featuresIn)
{
    auto& world = World::get();
    // The name node belongs to this function and is freed at the end of the constructor, after it
    // has been copied into name.
    const OwnedNode pluginName (lilv_plugin_get_name (&plugin));
    name = stringOf (pluginName.node);

    // world.node makes a new node on each call, so these all live as long as the world and none is
    // freed here.
    const auto* inputPort = world.node (LV2_CORE__InputPort);
    const auto* outputPort = world.node (LV2_CORE__OutputPort);
    const auto* audioPort = world.node (LV2_CORE__AudioPort);
    const auto* controlPort = world.node (LV2_CORE__ControlPort);
    const auto* atomPort = world.node (LV2_ATOM__AtomPort);
    const auto* toggled = world.node (LV2_CORE__toggled);
    const auto* integer = world.node (LV2_CORE__integer);
    const auto* enumeration = world.node (LV2_CORE__enumeration);
    const auto* logarithmic = world.node (LV2_PORT_PROPS__logarithmic);
    const auto* notOnGui = world.node (LV2_PORT_PROPS__notOnGUI);
    const auto* reportsLatency = world.node (LV2_CORE__reportsLatency);
    // These are the input ports designated enabled and freeWheeling, compared by pointer with each
    // port below. Each is null when the plug-in designates no such port.
    const auto* enabled = lilv_plugin_get_port_by_designation (&plugin, inputPort, world.node (LV2_CORE_PREFIX "enabled"));
    const auto* freeWheelingDesignated = lilv_plugin_get_port_by_designation (&plugin, inputPort, world.node (LV2_CORE__freeWheeling));

    const auto numPorts = lilv_plugin_get_num_ports (&plugin);
    // hostValues holds the value every writer uses. portMemory is what the plug-in's ports are
    // connected to, and it is refreshed from hostValues before activation and before each block.
    hostValues.reset (new std::atomic<float>[numPorts]);
    portMemory.assign (numPorts, 0.0f);
    // Every slot starts as not a number, so a new window's first timer pass sends every finite
    // value.
    valuesSentToWindow.assign (numPorts, std::numeric_limits<float>::quiet_NaN());
    // This is null for a port that is no parameter. The parameters are handed to the processor,
    // which owns them once they are added below.
    parameterOfPort.assign (numPorts, nullptr);

    for (uint32_t index = 0; index < numPorts; ++index)
    {
        const auto* port = lilv_plugin_get_port_by_index (&plugin, index);
        const auto isInput = lilv_port_is_a (&plugin, port, inputPort);
        // Every port starts at 0; control inputs are set to their defaults further down.
        hostValues[index].store (0.0f);

        if (lilv_port_is_a (&plugin, port, audioPort))
        {
            (isInput ? audioInputs : audioOutputs).push_back (index);
        }
        else if (lilv_port_is_a (&plugin, port, atomPort))
        {
            (isInput ? atomInput : atomOutput) = index;
        }
        else if (lilv_port_is_a (&plugin, port, controlPort))
        {
            // Output control ports stay out of controlPorts. Of these, only the one marked
            // reportsLatency is remembered, and it is read after each block.
            if (! isInput)
            {
                if (lilv_port_has_property (&plugin, port, reportsLatency))
                {
                    latencyPort = index;
                    hasLatencyPort = true;
                }

                continue;
            }

            LilvNode *defaultNode = nullptr, *minimumNode = nullptr, *maximumNode = nullptr;
            lilv_port_get_range (&plugin, port, &defaultNode, &minimumNode, &maximumNode);
            // Each of the three nodes may be null, in which case the description falls back to a
            // minimum of 0, a maximum of 1 and a default of 0.
            const OwnedNode def (defaultNode), min (minimumNode), max (maximumNode);
            const OwnedNode portName (lilv_port_get_name (&plugin, port));

            Lv2ControlPort description { index,
                                         stringOf (lilv_port_get_symbol (&plugin, port)),
                                         stringOf (portName.node),
                                         min.node != nullptr ? lilv_node_as_float (min.node) : 0.0f,
                                         max.node != nullptr ? lilv_node_as_float (max.node) : 1.0f,
                                         def.node != nullptr ? lilv_node_as_float (def.node) : 0.0f,
                                         lilv_port_has_property (&plugin, port, toggled),
                                         lilv_port_has_property (&plugin, port, integer),
                                         lilv_port_has_property (&plugin, port, enumeration),
                                         lilv_port_has_property (&plugin, port, logarithmic),
                                         port == enabled,
                                         port == freeWheelingDesignated,
                                         {} };

            if (auto* points = lilv_port_get_scale_points (&plugin, port))
            {
                LILV_FOREACH (scale_points, it, points)
                {
                    const auto* point = lilv_scale_points_get (points, it);
                    description.scalePoints.emplace_back (lilv_node_as_float (lilv_scale_point_get_value (point)),
                                                          stringOf (lilv_scale_point_get_label (point)));
                }

                lilv_scale_points_free (points);
            }

            // The scale points are sorted by value, whatever order the data lists them in.
            std::sort (description.scalePoints.begin(), description.scalePoints.end(),
                       [] (const auto& a, const auto& b) { return a.first < b.first; });

            // The default becomes both the host's value and the port's memory before any block
            // runs.
            hostValues[index].store (description.defaultValue);
            portMemory[index] = description.defaultValue;

            if (description.isFreeWheeling)
            {
                // The free-wheeling port is kept so that processBlock can set it from JUCE's
                // offline flag.
                freeWheelingPort = index;
                hasFreeWheelingPort = true;
            }

            // Free-wheeling and notOnGUI ports are still control ports, so their values are copied
            // each block and saved with the lilv state.
            controlPorts.push_back (description);

            // A port the plug-in keeps off a host's controls is no parameter.
            if (description.isFreeWheeling || lilv_port_has_property (&plugin, port, notOnGui))
                continue;

            // The parameter copies the description, so later growth of controlPorts does not
            // affect it.
            parameterOfPort[index] = new Parameter (*this, description);

            if (description.isEnabled)
                bypass = parameterOfPort[index];
        }
    }

    // The host's bypass comes first, as JUCE's hosts list it.
    if (bypass != nullptr)
        addHostedParameter (std::unique_ptr<HostedParameter> (bypass));

    // The remaining parameters follow in port order, with the bypass skipped because it was
    // already added.
    for (auto* parameter : parameterOfPort)
        if (parameter != nullptr && parameter != bypass)
            addHostedParameter (std::unique_ptr<HostedParameter> (parameter));

    // Measured in uint64_t: 65536 / 8 gives 8192 words, or 64 KiB, for each sequence.
    inputSequence.assign (sequenceBytes / sizeof (uint64_t), 0);
    outputSequence.assign (sequenceBytes / sizeof (uint64_t), 0);
    queuedEvents.assign (sequenceBytes, 0);

    // Every 10 ms, timerCallback passes state-changed and latency news from the audio thread to
    // the message thread.
    startTimer (10);
}

Lv2PluginInstance::~Lv2PluginInstance()
{
    // The timer stops before the instance goes, so no callback runs once it has been freed.
    stopTimer();
    freeInstance();
}

/** The features the instance was made with: their data stays as long as the instance. */
struct Lv2PluginInstance::InstanceFeatures
{
    // Both widths are kept, so an option can point at a 4-byte or an 8-byte value, whichever the
    // test's encoding calls for.
    int32_t blockLength32 = 0;
    int64_t blockLength64 = 0;
    // The sequence size offered is the 64 KiB each atom sequence buffer holds.
    int32_t sequenceSize = (int32_t) sequenceBytes;
    float rate = 0.0f;
    // The list ends with an option whose key is zero.
    std::vector<LV2_Options_Option> options;
    std::vector<LV2_Feature> features;
    // The list ends with a null pointer.
    std::vector<const LV2_Feature*> list;
};

bool Lv2PluginInstance::instantiate (double sampleRate, int blockSize)
{
    // The storage is replaced on each instantiation. Every option and feature pointer that the new
    // instance gets points into it, so it must outlive that instance.
    instanceFeatures = std::make_unique<InstanceFeatures>();
    auto& storage = *instanceFeatures;

    // When a test gives maxBlockLengthValue, it overrides the block size, so the bound offered can
    // differ from the blocks that are actually run.
    const auto blockLength = features.maxBlockLengthValue > 0 ? features.maxBlockLengthValue : blockSize;
    storage.blockLength32 = (int32_t) blockLength;
    storage.blockLength64 = (int64_t) blockLength;
    storage.rate = (float) sampleRate;

    const auto atomInt = mapUri (LV2_ATOM__Int), atomLong = mapUri (LV2_ATOM__Long);
    const auto maxBlockKey = mapUri (LV2_BUF_SIZE__maxBlockLength);

    // The block length in the given size and type, the value in as many bytes.
    const auto offerBlockLength = [&] (uint32_t size, LV2_URID type)
    {
        // The size picks which copy is pointed at: 4 bytes points at the 32-bit one and anything
        // else at the 64-bit one, whatever type is named. So int64AsInt offers 8 bytes typed
        // atom:Int, and int32AsLong offers 4 bytes typed atom:Long.
        const void* value = size == sizeof (int32_t) ? (const void*) &storage.blockLength32 : &storage.blockLength64;
        storage.options.push_back ({ LV2_OPTIONS_INSTANCE, 0, maxBlockKey, size, type, value });
    };

    switch (features.maxBlockLength)
    {
        case Lv2HostFeatures::BlockLength::int32:       offerBlockLength (4, atomInt); break;
        case Lv2HostFeatures::BlockLength::int64AsInt:  offerBlockLength (8, atomInt); break;
        case Lv2HostFeatures::BlockLength::int64AsLong: offerBlockLength (8, atomLong); break;
        case Lv2HostFeatures::BlockLength::int32AsLong: offerBlockLength (4, atomLong); break;
        case Lv2HostFeatures::BlockLength::absent:      break;
    }

    storage.options.push_back ({ LV2_OPTIONS_INSTANCE, 0, mapUri (LV2_BUF_SIZE__sequenceSize), 4, atomInt, &storage.sequenceSize });
    storage.options.push_back ({ LV2_OPTIONS_INSTANCE, 0, mapUri (LV2_PARAMETERS__sampleRate), 4, mapUri (LV2_ATOM__Float), &storage.rate });
    // This all-zero entry closes the options list.
    storage.options.push_back ({ LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr });

    storage.features.push_back ({ LV2_URID__map, &mapFeatureData });
    storage.features.push_back ({ LV2_URID__unmap, &unmapFeatureData });
    storage.features.push_back ({ LV2_CORE__isLive, nullptr });

    // options.data() is taken only after the last option has been pushed, so the vector will not
    // reallocate under this pointer.
    if (features.options)
        storage.features.push_back ({ LV2_OPTIONS__options, storage.options.data() });

    if (features.boundedBlockLength)
        storage.features.push_back ({ LV2_BUF_SIZE__boundedBlockLength, nullptr });

    // The pointers into features are taken only after its last push_back, for the same reason.
    for (auto& feature : storage.features)
        storage.list.push_back (&feature);

    storage.list.push_back (nullptr);

    instance = lilv_plugin_instantiate (&plugin, sampleRate, storage.list.data());

    if (instance == nullptr)
        return false;

    // These are recorded only on success, so prepareToPlay compares against the rate and block
    // size of the instance that actually exists.
    instanceRate = sampleRate;
    instanceBlockSize = blockSize;

    // Every port that is neither audio nor atom is connected to its float in portMemory, output
    // control ports included, so the latency port writes there.
    for (uint32_t index = 0; index < portMemory.size(); ++index)
        if (std::find (audioInputs.begin(), audioInputs.end(), index) == audioInputs.end()
            && std::find (audioOutputs.begin(), audioOutputs.end(), index) == audioOutputs.end()
            && index != atomInput && index != atomOutput)
            lilv_instance_connect_port (instance, index, &portMemory[index]);

    lilv_instance_connect_port (instance, atomInput, inputSequence.data());
    lilv_instance_connect_port (instance, atomOutput, outputSequence.data());
    // An empty input sequence and an output Chunk are ready before the first run.
    direct().beginInputSequence();
    resetOutputSequence();
    return true;
}

void Lv2PluginInstance::freeInstance()
{
    // Taken under the instance lock, so a block or a restore already under way on another thread
    // finishes before the instance goes.
    const juce::ScopedLock lock (instanceLock);

    if (instance == nullptr)
        return;

    // An active instance is deactivated before it is freed.
    if (active)
        lilv_instance_deactivate (instance);

    active = false;
    lilv_instance_free (instance);
    instance = nullptr;
}

void Lv2PluginInstance::fillInPluginDescription (juce::PluginDescription& description) const
{
    auto& world = World::get();
    const auto* pluginClass = lilv_plugin_get_class (&plugin);
    const OwnedNode author (lilv_plugin_get_author_name (&plugin));

    description.name = name;
    description.descriptiveName = name;
    description.pluginFormatName = "LV2";
    description.category = pluginClass != nullptr ? stringOf (lilv_plugin_class_get_label (pluginClass)) : juce::String();
    description.manufacturerName = stringOf (author.node);
    description.fileOrIdentifier = stringOf (lilv_plugin_get_uri (&plugin));
    // Both ids come from the hash of the plug-in URI.
    description.uniqueId = description.deprecatedUid = description.fileOrIdentifier.hashCode();
    // The plug-in counts as an instrument only when its class URI is exactly lv2:InstrumentPlugin.
    description.isInstrument = pluginClass != nullptr
                               && stringOf (lilv_plugin_class_get_uri (pluginClass)) == LV2_CORE__InstrumentPlugin;
    description.numInputChannels = (int) audioInputs.size();
    description.numOutputChannels = (int) audioOutputs.size();
    description.hasSharedContainer = false;

    // The release's revision, as doap describes it.
    const OwnedNode release (lilv_world_get (world.world, lilv_plugin_get_uri (&plugin),
                                             world.node ("http://usefulinc.com/ns/doap#release"), nullptr));

    // Without a release statement, the version is left as it was.
    if (release.node != nullptr)
    {
        const OwnedNode revision (lilv_world_get (world.world, release.node, world.node ("http://usefulinc.com/ns/doap#revision"), nullptr));
        description.version = stringOf (revision.node);
    }
}

//==============================================================================
void Lv2PluginInstance::prepareToPlay (double sampleRate, int blockSize)
{
    setRateAndBufferSizeDetails (sampleRate, blockSize);

    // An instance is made for one rate (and here one bound of the block length): another takes a new
    // one, with the state of the old, unless a window holds on to the old.
    if ((sampleRate != instanceRate || blockSize != instanceBlockSize) && getActiveEditor() == nullptr)
    {
        // The plug-in's own state travels through its state string, from getStateInformation to
        // setStateInformation, while the port values remain in hostValues; both therefore survive
        // the new instance.
        juce::MemoryBlock state;
        getStateInformation (state);
        freeInstance();

        // When instantiation fails, instance stays null, and processBlock then outputs silence.
        if (! instantiate (sampleRate, blockSize))
            return;

        setStateInformation (state.getData(), (int) state.getSize());
    }

    const juce::ScopedLock lock (instanceLock);

    if (instance != nullptr && ! active)
    {
        // A host's controls hold their values in the ports' memory before it activates the instance.
        for (const auto& port : controlPorts)
            portMemory[port.index] = hostValues[port.index].load (std::memory_order_relaxed);

        // The instance is activated only once the ports' memory holds the host's values.
        lilv_instance_activate (instance);
        active = true;
    }
}

void Lv2PluginInstance::releaseResources()
{
    const juce::ScopedLock lock (instanceLock);

    // Deactivated only if it was active; active is cleared either way.
    if (instance != nullptr && active)
        lilv_instance_deactivate (instance);

    active = false;
}

bool Lv2PluginInstance::isBusesLayoutSupported (const BusesLayout& layout) const
{
    // The plug-in's ports are two in and two out.
    return layout.getMainInputChannelSet() == juce::AudioChannelSet::stereo()
           && layout.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

void Lv2PluginInstance::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // MIDI is cleared on each block: the plug-in is given none and returns none.
    midi.clear();
    const juce::ScopedLock lock (instanceLock);

    // With no active instance, or fewer channels than the plug-in has outputs, the block is
    // silenced instead of run.
    if (instance == nullptr || ! active || buffer.getNumChannels() < (int) audioOutputs.size())
    {
        buffer.clear();
        return;
    }

    // hostValues are copied into the ports under the lock, so each block sees one snapshot of
    // every control.
    for (const auto& port : controlPorts)
        portMemory[port.index] = hostValues[port.index].load (std::memory_order_relaxed);

    // The free-wheeling port is set to 1 while JUCE reports non-realtime rendering and 0
    // otherwise, overriding anything a host wrote to it.
    if (hasFreeWheelingPort)
        portMemory[freeWheelingPort] = isNonRealtime() ? 1.0f : 0.0f;

    const auto io = direct();
    // The input sequence starts empty on each block, and the queued events are appended at frame
    // 0.
    io.beginInputSequence();
    writeQueuedEvents();

    // In place: the plug-in declares no lv2:inPlaceBroken.
    const float* inputs[2] = { buffer.getReadPointer (0), buffer.getReadPointer (juce::jmin (1, buffer.getNumChannels() - 1)) };
    // With a mono buffer, jmin gives index 0 for both sides, so channel 0 feeds both of the
    // plug-in's inputs and outputs.
    float* outputs[2] = { buffer.getWritePointer (0), buffer.getWritePointer (juce::jmin (1, buffer.getNumChannels() - 1)) };
    // connectAudio takes one entry from these arrays for each audio port of the plug-in.
    io.connectAudio (inputs, outputs);
    io.run ((uint32_t) buffer.getNumSamples());
    // The outputs are read after the run, so a state-changed event or a new latency from this
    // block reaches the flags that the timer reads.
    readOutputSequence();
}

void Lv2PluginInstance::writeQueuedEvents()
{
    // A try-lock: while another thread is queueing, the events wait for a later block rather than
    // holding up this thread.
    const juce::SpinLock::ScopedTryLockType lock (queuedLock);

    if (! lock.isLocked())
        return;

    // The atoms are walked as queueInputEvent packed them, each padded to 8 bytes. An atom with a
    // 12-byte body takes 8 + 12 = 20 bytes, padded to 24.
    for (size_t offset = 0; offset < queuedBytes;)
    {
        const auto& atom = *reinterpret_cast<const LV2_Atom*> (queuedEvents.data() + offset);
        direct().appendInputEvent (0, atom);
        offset += lv2_atom_pad_size (sizeof (LV2_Atom) + atom.size);
        // The event is counted as sent even when appendInputEvent finds no room and leaves it out.
        ++inputEventsSent;
    }

    queuedBytes = 0;
}

void Lv2PluginInstance::queueInputEvent (const LV2_Atom& atom)
{
    // Waits for the lock, unlike writeQueuedEvents.
    const juce::SpinLock::ScopedLockType lock (queuedLock);
    const auto size = sizeof (LV2_Atom) + atom.size;

    // An event that would overflow the 64 KiB queue is dropped, and the events already queued
    // stay.
    if (queuedBytes + lv2_atom_pad_size ((uint32_t) size) > queuedEvents.size())
        return;

    std::memcpy (queuedEvents.data() + queuedBytes, &atom, size);
    queuedBytes += lv2_atom_pad_size ((uint32_t) size);
}

void Lv2PluginInstance::resetOutputSequence()
{
    // The host names the room it gives: a Chunk the size of the buffer after its header.
    auto* sequence = reinterpret_cast<LV2_Atom_Sequence*> (outputSequence.data());
    sequence->atom.type = urids.chunk;
    // That leaves 65536 - 8 = 65528 bytes of room after the 8-byte atom header.
    sequence->atom.size = (uint32_t) (sequenceBytes - sizeof (LV2_Atom));
}

void Lv2PluginInstance::readOutputSequence()
{
    const auto* sequence = reinterpret_cast<const LV2_Atom_Sequence*> (outputSequence.data());

    // The output is read only when the plug-in wrote a sequence that fits the buffer. If it is
    // still the Chunk, the plug-in wrote nothing.
    if (sequence->atom.type == urids.sequence && sequence->atom.size <= sequenceBytes - sizeof (LV2_Atom))
    {
        LV2_ATOM_SEQUENCE_FOREACH (sequence, event)
        {
            // Any object or blank whose otype is the state-changed URID sets the flag; all other
            // events are ignored.
            if (event->body.type == urids.object || event->body.type == urids.blank)
                if (reinterpret_cast<const LV2_Atom_Object*> (&event->body)->body.otype == urids.stateChanged)
                    stateChanged = true;
        }
    }

    // The latency port's float is truncated, so 63.9 reads as 63.
    if (hasLatencyPort)
        reportedLatency = (int) portMemory[latencyPort];
}

void Lv2PluginInstance::timerCallback()
{
    // What the audio thread read from the plug-in reaches the host's listeners on the message thread.
    if (stateChanged.exchange (false))
        updateHostDisplay (ChangeDetails().withNonParameterStateChanged (true));

    // Only a changed latency is passed on, so listeners hear of each change once.
    if (const auto latencySamples = reportedLatency.load(); latencySamples != getLatencySamples())
        setLatencySamples (latencySamples);
}

juce::AudioProcessorParameter* Lv2PluginInstance::getBypassParameter() const { return bypass; }

//==============================================================================
float* Lv2PluginInstance::Direct::controlPort (uint32_t port) const { return &owner.portMemory[port]; }

LV2_Atom_Sequence* Lv2PluginInstance::Direct::beginInputSequence() const
{
    auto* sequence = reinterpret_cast<LV2_Atom_Sequence*> (owner.inputSequence.data());
    sequence->atom.type = owner.urids.sequence;
    // The size covers only the body header with its unit and pad, which means the sequence holds
    // no events.
    sequence->atom.size = sizeof (LV2_Atom_Sequence_Body);
    sequence->body.unit = 0;
    sequence->body.pad = 0;
    return sequence;
}

void Lv2PluginInstance::Direct::appendInputEvent (uint32_t frame, const LV2_Atom& atom) const
{
    auto* sequence = reinterpret_cast<LV2_Atom_Sequence*> (owner.inputSequence.data());
    const auto eventSize = (uint32_t) (sizeof (LV2_Atom_Event) + atom.size);

    // If the atom header, the current size and this padded event together would exceed 64 KiB, the
    // event is dropped.
    if (sizeof (LV2_Atom) + sequence->atom.size + lv2_atom_pad_size (eventSize) > sequenceBytes)
        return;

    auto* event = lv2_atom_sequence_end (&sequence->body, sequence->atom.size);
    event->time.frames = frame;
    // The atom's header and body are copied after the event's frame time.
    std::memcpy (&event->body, &atom, sizeof (LV2_Atom) + atom.size);
    sequence->atom.size += lv2_atom_pad_size (eventSize);
}

void Lv2PluginInstance::Direct::connectAudio (const float* const* inputs, float* const* outputs) const
{
    for (size_t i = 0; i < owner.audioInputs.size(); ++i)
        lilv_instance_connect_port (owner.instance, owner.audioInputs[i], const_cast<float*> (inputs[i]));

    for (size_t i = 0; i < owner.audioOutputs.size(); ++i)
        lilv_instance_connect_port (owner.instance, owner.audioOutputs[i], outputs[i]);
}

void Lv2PluginInstance::Direct::run (uint32_t samples) const
{
    // The output Chunk is restored before each run, because the plug-in overwrites its header with
    // the sequence it writes.
    owner.resetOutputSequence();
    lilv_instance_run (owner.instance, samples);
}

//==============================================================================
const Lv2ControlPort* Lv2PluginInstance::findControlPort (const juce::String& symbol) const
{
    for (const auto& port : controlPorts)
        if (port.symbol == symbol)
            return &port;

    return nullptr;
}

void Lv2PluginInstance::setPortValue (uint32_t port, float value)
{
    // A port outside the plug-in's range is ignored. Otherwise the value reaches the plug-in at
    // the next processBlock or activation.
    if (port < portMemory.size())
        hostValues[port].store (value, std::memory_order_relaxed);
}

float Lv2PluginInstance::getPortValue (uint32_t port) const
{
    // Returns 0 for a port the plug-in does not have.
    return port < portMemory.size() ? hostValues[port].load (std::memory_order_relaxed) : 0.0f;
}

juce::StringArray Lv2PluginInstance::getPluginStatements (const char* predicateUri) const
{
    auto& world = World::get();
    juce::StringArray values;
    auto* nodes = lilv_world_find_nodes (world.world, lilv_plugin_get_uri (&plugin), world.node (predicateUri), nullptr);

    LILV_FOREACH (nodes, it, nodes)
        values.add (stringOf (lilv_nodes_get (nodes, it)));

    lilv_nodes_free (nodes);
    return values;
}

std::vector<Lv2UiEvent> Lv2PluginInstance::getUiEvents() const { return uiEvents; }
void Lv2PluginInstance::clearUiEvents() { uiEvents.clear(); }

juce::File Lv2PluginInstance::getSharedObject() const
{
    // Turns the plug-in library's file URI into a local path.
    auto* path = lilv_file_uri_parse (lilv_node_as_uri (lilv_plugin_get_library_uri (&plugin)), nullptr);
    const juce::File file (juce::String::fromUTF8 (path));
    lilv_free (path);
    return file;
}

//==============================================================================
std::vector<Lv2StateProperty> Lv2PluginInstance::saveProperties()
{
    std::vector<Lv2StateProperty> properties;

    if (instance == nullptr)
        return properties;

    const auto* state = static_cast<const LV2_State_Interface*> (lilv_instance_get_extension_data (instance, LV2_STATE__interface));

    if (state == nullptr || state->save == nullptr)
        return properties;

    // Copies every property the plug-in stores, with its key, type and flags, in the order in
    // which they are stored.
    const auto store = [] (LV2_State_Handle handle, uint32_t key, const void* value, size_t size, uint32_t type, uint32_t flags)
    {
        const auto* bytes = static_cast<const char*> (value);
        static_cast<std::vector<Lv2StateProperty>*> (handle)->push_back ({ key, { bytes, bytes + size }, type, flags });
        return LV2_STATE_SUCCESS;
    };

    // The plug-in is given no features for saving.
    const LV2_Feature* none[] = { nullptr };

    // The save may run beside the audio thread's run(), so it takes no lock of the host's.
    state->save (lilv_instance_get_handle (instance), store, &properties, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, none);
    return properties;
}

LV2_State_Status Lv2PluginInstance::restoreProperties (const std::vector<Lv2StateProperty>& properties)
{
    const juce::ScopedLock lock (instanceLock);

    // With no instance there is nothing to call, so the result is an unknown error.
    if (instance == nullptr)
        return LV2_STATE_ERR_UNKNOWN;

    const auto* state = static_cast<const LV2_State_Interface*> (lilv_instance_get_extension_data (instance, LV2_STATE__interface));

    if (state == nullptr || state->restore == nullptr)
        return LV2_STATE_ERR_UNKNOWN;

    // Returns the first property with the requested key, or null when no property has it.
    const auto retrieve = [] (LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags) -> const void*
    {
        // An empty value still yields a non-null pointer with size 0, so the plug-in sees the
        // property as present and empty rather than missing.
        static const char nothing = 0;

        for (const auto& property : *static_cast<const std::vector<Lv2StateProperty>*> (handle))
        {
            if (property.key != key)
                continue;

            *size = property.value.size();
            *type = property.type;
            *flags = property.flags;
            return property.value.empty() ? &nothing : property.value.data();
        }

        return nullptr;
    };

    const LV2_Feature* none[] = { nullptr };

    // LV2 lets nothing else of the plug-in's run beside a restore: the block under way ends first.
    return state->restore (lilv_instance_get_handle (instance), retrieve, const_cast<std::vector<Lv2StateProperty>*> (&properties),
                           LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, none);
}

juce::String Lv2PluginInstance::saveLilvState()
{
    if (instance == nullptr)
        return {};

    // lilv calls this for each port symbol it saves. For a symbol the host does not know, it
    // returns size 0, type 0 and null.
    const auto getValue = [] (const char* symbol, void* owner, uint32_t* size, uint32_t* type) -> const void*
    {
        // The value is a static, so the pointer returned stays valid after the callback returns.
        // The next call on this thread overwrites it.
        static thread_local float value = 0.0f;
        auto& self = *static_cast<Lv2PluginInstance*> (owner);

        if (const auto* port = self.findControlPort (juce::String::fromUTF8 (symbol)))
        {
            value = self.getPortValue (port->index);
            *size = sizeof (float);
            *type = mapUri (LV2_ATOM__Float);
            return &value;
        }

        *size = 0;
        *type = 0;
        return nullptr;
    };

    // Saved with the host's URID map, no directories and no features.
    auto* state = lilv_state_new_from_instance (&plugin, instance, &mapFeatureData, nullptr, nullptr, nullptr, nullptr, getValue,
                                                this, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, nullptr);

    if (state == nullptr)
        return {};

    // Two saves of the same state use the same fixed subject URI, so the round-trip test can
    // compare the texts directly.
    auto* text = lilv_state_to_string (World::get().world, &mapFeatureData, &unmapFeatureData, state, "urn:brunolix:test:state", nullptr);
    const auto result = juce::String::fromUTF8 (text);
    lilv_free (text);
    lilv_state_free (state);
    return result;
}

bool Lv2PluginInstance::restoreLilvState (const juce::String& turtle)
{
    // The string is parsed before the instance is checked, and the parsed state is freed on both
    // paths.
    auto* state = lilv_state_new_from_string (World::get().world, &mapFeatureData, turtle.toRawUTF8());

    if (state == nullptr || instance == nullptr)
    {
        lilv_state_free (state);
        return false;
    }

    // Only a 4-byte atom:Float for a known control port is taken, and it goes into hostValues;
    // anything else is ignored.
    const auto setValue = [] (const char* symbol, void* owner, const void* value, uint32_t size, uint32_t type)
    {
        auto& self = *static_cast<Lv2PluginInstance*> (owner);

        if (const auto* port = self.findControlPort (juce::String::fromUTF8 (symbol)))
            if (size == sizeof (float) && type == mapUri (LV2_ATOM__Float))
                self.setPortValue (port->index, *static_cast<const float*> (value));
    };

    {
        // The restore happens under the instance lock, as in restoreProperties. The port values
        // land in hostValues and reach the ports at the next block.
        const juce::ScopedLock lock (instanceLock);
        lilv_state_restore (state, instance, setValue, this, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, nullptr);
    }

    lilv_state_free (state);
    return true;
}

void Lv2PluginInstance::getStateInformation (juce::MemoryBlock& destination)
{
    destination.reset();

    for (const auto& property : saveProperties())
    {
        // Only the state string is used: the key and type under which the plug-in stores it.
        if (property.key != stateStringKey() || property.type != mapUri (LV2_ATOM__String))
            continue;

        auto size = property.value.size();

        // Trailing zero bytes, such as the string's terminator, are cut off before decoding.
        while (size > 0 && property.value[size - 1] == 0)
            --size;

        // Decodes JUCE's count.characters base64 form. If the plug-in saved no such property,
        // destination stays empty after the reset.
        destination.fromBase64Encoding (juce::String::fromUTF8 (property.value.data(), (int) size));
    }
}

void Lv2PluginInstance::setStateInformation (const void* data, int size)
{
    // A negative size counts as zero, which gives the encoding of an empty block.
    const auto text = juce::MemoryBlock (data, (size_t) juce::jmax (0, size)).toBase64Encoding();
    // Takes the UTF-8 bytes plus their terminating zero, the same form textProperty builds in the
    // tests.
    std::vector<char> value (text.toRawUTF8(), text.toRawUTF8() + text.getNumBytesAsUTF8() + 1);
    restoreProperties ({ { stateStringKey(), std::move (value), mapUri (LV2_ATOM__String),
                           LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE } });
}

//==============================================================================
bool Lv2PluginInstance::hasEditor() const
{
    // A window the plug-in refused this host is one the host offers no more.
    if (uiRefused)
        return false;

    // Reports true when any of the plug-in's UIs is an X11 UI.
    auto* uis = lilv_plugin_get_uis (&plugin);
    auto found = false;

    LILV_FOREACH (uis, it, uis)
        found = found || lilv_ui_is_a (lilv_uis_get (uis, it), World::get().node (LV2_UI__X11UI));

    lilv_uis_free (uis);
    return found;
}

juce::AudioProcessorEditor* Lv2PluginInstance::createEditor()
{
    auto editor = std::make_unique<Lv2Editor> (*this);
    // The editor tries to open the UI in its constructor. If it could not, the editor is deleted,
    // and hasEditor answers false from then on.
    uiRefused = ! editor->isOpen();
    return editor->isOpen() ? editor.release() : nullptr;
}

void Lv2PluginInstance::windowWrote (uint32_t port, uint32_t size, uint32_t protocol, const void* buffer)
{
    auto* parameter = port < parameterOfPort.size() ? parameterOfPort[port] : nullptr;
    // Only the plug-in's control inputs count here; output, audio and atom ports are not in
    // controlPorts.
    const auto isControlInput = std::any_of (controlPorts.begin(), controlPorts.end(), [port] (const auto& p) { return p.index == port; });

    // Anything other than a plain 4-byte float written to a control input is recorded as an other
    // event and not applied.
    if (protocol != 0 || size != sizeof (float) || buffer == nullptr || ! isControlInput)
    {
        uiEvents.push_back ({ Lv2UiEvent::Kind::other, port, 0.0f });
        return;
    }

    const auto value = *static_cast<const float*> (buffer);
    uiEvents.push_back ({ Lv2UiEvent::Kind::write, port, value });

    // The host now holds the window's value, which it need not send back.
    hostValues[port].store (value, std::memory_order_relaxed);
    valuesSentToWindow[port] = value;

    // Listeners hear of the change as a normalised value through the parameter, if the port is
    // one.
    if (parameter != nullptr)
        parameter->sendValueChangedMessageToListeners (parameter->getValue());
}

void Lv2PluginInstance::windowTouched (uint32_t port, bool grabbed)
{
    // Every touch is recorded, whether or not the port is a parameter, but only a parameter's
    // touch becomes a gesture for the host's listeners.
    uiEvents.push_back ({ grabbed ? Lv2UiEvent::Kind::grab : Lv2UiEvent::Kind::release, port, 0.0f });

    if (auto* parameter = port < parameterOfPort.size() ? parameterOfPort[port] : nullptr)
    {
        if (grabbed)
            parameter->beginChangeGesture();
        else
            parameter->endChangeGesture();
    }
}

//==============================================================================
struct Lv2Editor::Features
{
    // Owned by the editor, so every pointer in the list stays valid for as long as the UI exists.
    LV2_Extension_Data_Feature dataAccess {};
    LV2UI_Resize resize {};
    LV2UI_Touch touch {};
    // An options list holding only its closing entry.
    LV2_Options_Option noOptions[1] { { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr } };
    std::vector<LV2_Feature> features;
    std::vector<const LV2_Feature*> list;
};

Lv2Editor::Lv2Editor (Lv2PluginInstance& ownerIn) : AudioProcessorEditor (ownerIn), owner (ownerIn)
{
    // The embedding component fills the editor, which stays at 64 by 64 until the UI asks to be
    // resized.
    addAndMakeVisible (embedded);
    setSize (64, 64);

    auto& world = World::get();
    const LilvUI* ui = nullptr;
    auto* uis = lilv_plugin_get_uis (&owner.plugin);

    // The first X11 UI that lilv lists is the one used.
    LILV_FOREACH (uis, it, uis)
        if (ui == nullptr && lilv_ui_is_a (lilv_uis_get (uis, it), world.node (LV2_UI__X11UI)))
            ui = lilv_uis_get (uis, it);

    // With no X11 UI or no instance, handle stays null and the timer does nothing.
    if (ui == nullptr || owner.instance == nullptr)
    {
        lilv_uis_free (uis);
        return;
    }

    const auto uiUri = stringOf (lilv_ui_get_uri (ui));
    auto* binary = lilv_file_uri_parse (lilv_node_as_uri (lilv_ui_get_binary_uri (ui)), nullptr);
    auto* bundle = lilv_file_uri_parse (lilv_node_as_uri (lilv_ui_get_bundle_uri (ui)), nullptr);
    lilv_uis_free (uis);

    // Loaded with RTLD_LOCAL, so the UI library's symbols stay out of the global namespace.
    library = dlopen (binary, RTLD_NOW | RTLD_LOCAL);
    lilv_free (binary);

    const auto getDescriptor = library != nullptr ? reinterpret_cast<LV2UI_DescriptorFunction> (dlsym (library, "lv2ui_descriptor"))
                                                  : nullptr;

    // Asks for descriptors 0, 1, 2 and so on, until one's URI matches the UI that lilv named or a
    // null ends the list.
    for (uint32_t i = 0; getDescriptor != nullptr; ++i)
    {
        const auto* candidate = getDescriptor (i);

        if (candidate == nullptr)
            break;

        if (uiUri == candidate->URI)
        {
            descriptor = candidate;
            break;
        }
    }

    if (descriptor == nullptr)
    {
        // With no matching descriptor, handle stays null.
        lilv_free (bundle);
        return;
    }

    uiFeatures = std::make_unique<Features>();
    auto& f = *uiFeatures;
    const auto& offered = owner.getFeatures();

    // The plug-in descriptor's extension_data is given to the UI if the test offers data access.
    f.dataAccess.data_access = lilv_instance_get_descriptor (owner.instance)->extension_data;
    // The UI's requested size becomes the editor's, and resized() passes it on to the embedded
    // window.
    f.resize = { this, [] (LV2UI_Feature_Handle handle, int width, int height)
                 {
                     static_cast<Lv2Editor*> (handle)->setSize (width, height);
                     return 0;
                 } };
    // The touch callback is given the instance as its handle, so touches reach windowTouched.
    f.touch = { &owner, [] (LV2UI_Feature_Handle handle, uint32_t port, bool grabbed)
                { static_cast<Lv2PluginInstance*> (handle)->windowTouched (port, grabbed); } };

    f.features.push_back ({ LV2_URID__map, &mapFeatureData });
    f.features.push_back ({ LV2_URID__unmap, &unmapFeatureData });
    // Declared with no data; the UI's idle function is called from this editor's timer.
    f.features.push_back ({ LV2_UI__idleInterface, nullptr });
    f.features.push_back ({ LV2_UI__resize, &f.resize });
    f.features.push_back ({ LV2_OPTIONS__options, f.noOptions });

    // The parent is the embedding component's X window id, cast to a pointer as LV2 passes it.
    if (offered.parent)
        f.features.push_back ({ LV2_UI__parent, reinterpret_cast<void*> ((uintptr_t) embedded.getHostWindowID()) });

    // Instance access, data access and touch are each offered only when the test's features ask
    // for them.
    if (offered.instanceAccess)
        f.features.push_back ({ LV2_INSTANCE_ACCESS_URI, lilv_instance_get_handle (owner.instance) });

    if (offered.dataAccess)
        f.features.push_back ({ LV2_DATA_ACCESS_URI, &f.dataAccess });

    if (offered.touch)
        f.features.push_back ({ LV2_UI__touch, &f.touch });

    // The pointers are taken after the last push_back, so features will not reallocate under them.
    for (auto& feature : f.features)
        f.list.push_back (&feature);

    f.list.push_back (nullptr);

    const auto write = [] (LV2UI_Controller controller, uint32_t port, uint32_t size, uint32_t protocol, const void* buffer)
    {
        static_cast<Lv2PluginInstance*> (controller)->windowWrote (port, size, protocol, buffer);
    };

    // The plug-in makes its window inside the host's on a connection of its own: the server must know
    // the host's window by then.
    syncHostDisplay();

    LV2UI_Widget widget = nullptr;
    // The controller is the instance, so the UI's writes go to Lv2PluginInstance rather than to
    // the editor.
    handle = descriptor->instantiate (descriptor, lv2PluginUri, bundle, write, &owner, &widget, f.list.data());
    lilv_free (bundle);

    if (handle == nullptr)
        return;

    // The idle interface is requested from the UI's descriptor, not from the plug-in's.
    if (descriptor->extension_data != nullptr)
        idleInterface = static_cast<const LV2UI_Idle_Interface*> (descriptor->extension_data (LV2_UI__idleInterface));

    // A host tells a new window every control port's value.
    for (const auto& port : owner.controlPorts)
        owner.valuesSentToWindow[port.index] = std::numeric_limits<float>::quiet_NaN();

    // The first timer pass runs at once, so the new window receives every finite value before the
    // constructor returns.
    timerCallback();
    startTimer (10);
}

Lv2Editor::~Lv2Editor()
{
    // The processor is told first, so getActiveEditor stops returning this editor and
    // prepareToPlay may replace the instance again.
    owner.editorBeingDeleted (this);
    // The timer stops before cleanup, so no port_event or idle call reaches a UI that is being
    // torn down.
    stopTimer();

    // The host lets go of the plug-in's window (which it took as its embedded client when the plug-in
    // made it inside) while that window is still there; then the plug-in's window goes, before the
    // host's window that held it.
    embedded.removeClient();

    if (handle != nullptr && descriptor->cleanup != nullptr)
        descriptor->cleanup (handle);

    handle = nullptr;

    // The library is closed last, after cleanup has run code from it.
    if (library != nullptr)
        dlclose (library);
}

void Lv2Editor::resized() { embedded.setBounds (getLocalBounds()); }

void Lv2Editor::timerCallback()
{
    if (handle == nullptr)
        return;

    // Values the host set since it last told the window.
    if (descriptor->port_event != nullptr)
    {
        for (const auto& port : owner.controlPorts)
        {
            const auto value = owner.hostValues[port.index].load (std::memory_order_relaxed);

            // Values are compared by their bytes rather than as floats, so a value that has not
            // changed, NaN included, is not sent again.
            if (std::memcmp (&value, &owner.valuesSentToWindow[port.index], sizeof (value)) == 0)
                continue;

            owner.valuesSentToWindow[port.index] = value;
            // Protocol 0 means a plain float, with the new value recorded as sent before the UI
            // hears it.
            descriptor->port_event (handle, port.index, sizeof (float), 0, &value);
        }
    }

    if (idleInterface != nullptr && idleInterface->idle != nullptr)
    {
        // idleCalls counts the UI's idle calls.
        ++owner.idleCalls;
        idleInterface->idle (handle);
    }
}

std::unique_ptr<Lv2PluginInstance> loadLv2Plugin (double sampleRate, int blockSize, bool prepare, const Lv2HostFeatures& features)
{
    auto instance = Lv2PluginInstance::load (sampleRate, blockSize, features);

    // The instance is prepared only on request, so a test can also use one that was never
    // activated.
    if (instance != nullptr && prepare)
        instance->prepareToPlay (sampleRate, blockSize);

    return instance;
}

//==============================================================================
namespace
{
struct Forge
{
    explicit Forge (std::vector<uint64_t>& bytes)
    {
        // The caller's vector is set to 64 zeroed words, 512 bytes, and the forge writes into it.
        bytes.assign (64, 0);
        lv2_atom_forge_init (&forge, &mapFeatureData);
        lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (bytes.data()), bytes.size() * sizeof (uint64_t));
    }

    LV2_Atom_Forge forge;
};
} // namespace

Lv2Atom Lv2Atom::timePosition (int64_t frame, float speed, float beatsPerMinute)
{
    Lv2Atom result;
    Forge f (result.bytes);
    LV2_Atom_Forge_Frame object;
    lv2_atom_forge_object (&f.forge, &object, 0, mapUri (LV2_TIME__Position));
    lv2_atom_forge_key (&f.forge, mapUri (LV2_TIME__frame));
    lv2_atom_forge_long (&f.forge, frame);
    lv2_atom_forge_key (&f.forge, mapUri (LV2_TIME__speed));
    lv2_atom_forge_float (&f.forge, speed);
    lv2_atom_forge_key (&f.forge, mapUri (LV2_TIME__beatsPerMinute));
    lv2_atom_forge_float (&f.forge, beatsPerMinute);
    lv2_atom_forge_key (&f.forge, mapUri (LV2_TIME__bar));
    // bar is frame / 96000 and beat is frame / 24000, whatever speed and tempo are given: frame
    // 48000 gives bar 0 and beat 2.0.
    lv2_atom_forge_long (&f.forge, frame / 96000);
    lv2_atom_forge_key (&f.forge, mapUri (LV2_TIME__beat));
    lv2_atom_forge_double (&f.forge, (double) frame / 24000.0);
    lv2_atom_forge_key (&f.forge, mapUri (LV2_TIME__beatUnit));
    lv2_atom_forge_int (&f.forge, 4);
    lv2_atom_forge_key (&f.forge, mapUri (LV2_TIME__beatsPerBar));
    lv2_atom_forge_float (&f.forge, 4.0f);
    lv2_atom_forge_pop (&f.forge, &object);
    return result;
}

Lv2Atom Lv2Atom::patchSet (const char* propertyUri, LV2_URID valueType, const void* value, uint32_t valueSize)
{
    Lv2Atom result;
    Forge f (result.bytes);
    LV2_Atom_Forge_Frame object;
    lv2_atom_forge_object (&f.forge, &object, 0, mapUri (LV2_PATCH__Set));
    lv2_atom_forge_key (&f.forge, mapUri (LV2_PATCH__property));
    lv2_atom_forge_urid (&f.forge, mapUri (propertyUri));
    lv2_atom_forge_key (&f.forge, mapUri (LV2_PATCH__value));
    // The value's atom header names the given size and type, followed by exactly valueSize bytes,
    // so a Float of 2 or 8 bytes can be built.
    lv2_atom_forge_atom (&f.forge, valueSize, valueType);
    lv2_atom_forge_write (&f.forge, value, valueSize);
    lv2_atom_forge_pop (&f.forge, &object);
    return result;
}

Lv2Atom Lv2Atom::patchSetMissing (bool property, const char* propertyUri, float value)
{
    Lv2Atom result;
    Forge f (result.bytes);
    LV2_Atom_Forge_Frame object;
    lv2_atom_forge_object (&f.forge, &object, 0, mapUri (LV2_PATCH__Set));

    // A true property leaves out patch:property and keeps the value; a false one leaves out the
    // value and keeps the property.
    if (! property)
    {
        lv2_atom_forge_key (&f.forge, mapUri (LV2_PATCH__property));
        lv2_atom_forge_urid (&f.forge, mapUri (propertyUri));
    }
    else
    {
        lv2_atom_forge_key (&f.forge, mapUri (LV2_PATCH__value));
        lv2_atom_forge_float (&f.forge, value);
    }

    lv2_atom_forge_pop (&f.forge, &object);
    return result;
}

namespace
{
// The drive knob's property as JUCE named it.
const juce::String drive = juce::String (lv2PluginUri) + ":ts9DriveKnob";

// Builds a patch:Set of a 4-byte float for the drive knob's property.
Lv2Atom floatValue (float value) { return Lv2Atom::patchSet (drive.toRawUTF8(), mapUri (LV2_ATOM__Float), &value, sizeof (value)); }
} // namespace

const std::vector<Lv2HostMessage>& patchSetsOfEveryKind()
{
    // The list is built once, on the first call, and each entry builds its atom only when make is
    // called.
    static const std::vector<Lv2HostMessage> messages {
        { "InRange", [] { return floatValue (5.5f); } },
        { "AboveTheRange", [] { return floatValue (1.0e9f); } },
        { "BelowTheRange", [] { return floatValue (-1.0e9f); } },
        { "NotANumber", [] { return floatValue (std::numeric_limits<float>::quiet_NaN()); } },
        { "PlusInfinity", [] { return floatValue (std::numeric_limits<float>::infinity()); } },
        { "MinusInfinity", [] { return floatValue (-std::numeric_limits<float>::infinity()); } },
        { "AnInt", []
          {
              const int32_t value = 7;
              return Lv2Atom::patchSet (drive.toRawUTF8(), mapUri (LV2_ATOM__Int), &value, sizeof (value));
          } },
        { "ADouble", []
          {
              const double value = 7.5;
              return Lv2Atom::patchSet (drive.toRawUTF8(), mapUri (LV2_ATOM__Double), &value, sizeof (value));
          } },
        { "AFloatOfTwoBytes", []
          {
              const float value = 7.5f;
              // Two bytes of the float's four, typed atom:Float.
              return Lv2Atom::patchSet (drive.toRawUTF8(), mapUri (LV2_ATOM__Float), &value, 2);
          } },
        { "AFloatOfEightBytes", []
          {
              const double value = 7.5;
              // A double's eight bytes typed atom:Float.
              return Lv2Atom::patchSet (drive.toRawUTF8(), mapUri (LV2_ATOM__Float), &value, sizeof (value));
          } },
        { "UnknownProperty", []
          {
              const float value = 7.5f;
              // A well-formed float for a property name that the plug-in has no parameter for.
              return Lv2Atom::patchSet ((juce::String (lv2PluginUri) + ":noSuchParameter").toRawUTF8(),
                                        mapUri (LV2_ATOM__Float), &value, sizeof (value));
          } },
        { "NoProperty", [] { return Lv2Atom::patchSetMissing (true, drive.toRawUTF8(), 7.5f); } },
        { "NoValue", [] { return Lv2Atom::patchSetMissing (false, drive.toRawUTF8(), 7.5f); } },
    };

    return messages;
}
} // namespace brunolix::test
