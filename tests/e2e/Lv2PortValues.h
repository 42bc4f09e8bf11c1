#pragma once

#include "e2e/PluginFormats.h"

#include <cmath>

// The plug-in's values as its LV2 ports carry them, read from what the plug-in saves, for the cases
// that set ports and read back what the plug-in took.
namespace brunolix::test
{
/** The value the plug-in uses for a port, from its saved state: a parameter's plain value in its live
    slot, or for the enabled port its bypass, inverted. Not a number when the state holds none. */
inline float savedPortValue (juce::AudioPluginInstance& plugin, const juce::String& symbol)
{
    const auto state = ownStateXml (plugin);

    if (state == nullptr)
        return std::numeric_limits<float>::quiet_NaN();

    if (symbol == "enabled")
        return state->getStringAttribute ("bypassOn") == "1" ? 0.0f : 1.0f;

    juce::MemoryBlock slot;

    if (const auto* live = state->getChildByName (state->getStringAttribute ("isStateA") == "0" ? "STATE_B" : "STATE_A"))
        slot.fromBase64Encoding (live->getAllSubText());

    if (const auto tree = juce::AudioProcessor::getXmlFromBinary (slot.getData(), (int) slot.getSize()))
        for (const auto* param : tree->getChildIterator())
            if (param->getStringAttribute ("id") == symbol)
                return (float) param->getDoubleAttribute ("value", std::numeric_limits<double>::quiet_NaN());

    return std::numeric_limits<float>::quiet_NaN();
}

/** A value a fraction of the way through a port's range, on its steps (a switch's: its end). */
inline float portValueAt (const Lv2ControlPort& port, float fraction)
{
    if (port.toggled || port.isEnabled)
        return fraction >= 0.5f ? port.maximum : port.minimum;

    const auto value = port.minimum + fraction * (port.maximum - port.minimum);
    return port.integer || port.enumeration ? std::round (value) : value;
}

/** Whether two values of a port agree, as far as the plug-in's own steps keep them. */
inline bool samePortValue (float a, float b) { return std::abs (a - b) <= 1.0e-4f * std::max (1.0f, std::abs (b)); }

/** The ports a host shows as parameters: every control input but free-wheeling. */
inline std::vector<Lv2ControlPort> parameterPorts (const Lv2PluginInstance& plugin)
{
    std::vector<Lv2ControlPort> ports;

    for (const auto& port : plugin.getControlPorts())
        if (! port.isFreeWheeling)
            ports.push_back (port);

    return ports;
}

/** Blocks of silence, as a host's audio thread runs them while nothing plays. */
inline void runBlocks (juce::AudioPluginInstance& plugin, int blocks)
{
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;

    for (int i = 0; i < blocks; ++i)
    {
        buffer.clear();
        plugin.processBlock (buffer, midi);
    }
}
} // namespace brunolix::test
