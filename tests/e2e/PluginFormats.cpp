/*
 * Gives each end-to-end case one way to reach the plug-in in either format: isBuilt and loadPlugin
 * pick the VST3 or LV2 host, and asLv2 tells the two apart on a loaded instance. The state helpers
 * take the host's blob apart and build it again. Through VST3, the plug-in's bytes sit inside a
 * VST3PluginState XML under IComponent; through LV2, the blob is those bytes alone. valuesInUse
 * starts from the host's parameters. For LV2, it replaces them with what the saved live slot
 * holds.
 */
#include "e2e/PluginFormats.h"

namespace brunolix::test
{
bool isBuilt (Format format)
{
    return format == Format::vst3 ? findBundle().isDirectory() : findLv2Bundle().getChildFile ("manifest.ttl").existsAsFile();
}

std::unique_ptr<juce::AudioPluginInstance> loadPlugin (Format format, double sampleRate, int blockSize, bool prepare)
{
    if (format == Format::vst3)
        return loadPlugin (sampleRate, blockSize, prepare);

    return loadLv2Plugin (sampleRate, blockSize, prepare);
}

juce::File sharedObjectOf (Format format)
{
    const auto bundle = format == Format::vst3 ? findBundle() : findLv2Bundle();
    const auto objects = bundle.findChildFiles (juce::File::findFiles, true, "*.so");
    // Zero matches and several matches both give a default File, so a bundle holding two objects
    // never passes as holding one.
    return objects.size() == 1 ? objects.getFirst() : juce::File();
}

Lv2PluginInstance* asLv2 (juce::AudioPluginInstance& instance) { return dynamic_cast<Lv2PluginInstance*> (&instance); }

juce::MemoryBlock ownBytesIn (juce::AudioPluginInstance& instance, const juce::MemoryBlock& hostBlob)
{
    return asLv2 (instance) != nullptr ? hostBlob : componentState (hostBlob);
}

juce::MemoryBlock ownState (juce::AudioPluginInstance& instance) { return ownBytesIn (instance, hostState (instance)); }

juce::MemoryBlock hostStateHolding (juce::AudioPluginInstance& instance, const juce::MemoryBlock& ownBytes)
{
    if (asLv2 (instance) != nullptr)
        return ownBytes;

    // The bytes go base64 encoded into an IComponent child, then out as JUCE's binary XML, the
    // form setStateInformation receives here.
    juce::XmlElement state ("VST3PluginState");
    state.createNewChildElement ("IComponent")->addTextElement (ownBytes.toBase64Encoding());
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (state, block);
    return block;
}

std::unique_ptr<juce::XmlElement> ownStateXml (juce::AudioPluginInstance& instance)
{
    const auto own = ownState (instance);
    return juce::AudioProcessor::getXmlFromBinary (own.getData(), (int) own.getSize());
}

std::vector<float> valuesInUse (juce::AudioPluginInstance& instance)
{
    std::vector<float> values;

    for (auto* parameter : instance.getParameters())
        values.push_back (parameter->getValue());

    if (asLv2 (instance) == nullptr)
        return values;

    // The live slot's values in the saved state, each through its port's parameter; the bypass is the
    // state's own attribute.
    const auto state = ownStateXml (instance);

    if (state == nullptr)
        return {};

    juce::MemoryBlock slot;

    // Only an isStateA of "0" picks STATE_B; any other value, or none, picks STATE_A. With no such
    // child the slot stays empty, tree is null, and only the bypass is replaced below.
    if (const auto* live = state->getChildByName (state->getStringAttribute ("isStateA") == "0" ? "STATE_B" : "STATE_A"))
        slot.fromBase64Encoding (live->getAllSubText());

    const auto tree = juce::AudioProcessor::getXmlFromBinary (slot.getData(), (int) slot.getSize());

    for (auto* parameter : instance.getParameters())
    {
        const auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter);
        // The values were pushed in getParameters order, so this relies on each parameter's index
        // matching its position there.
        auto& value = values[(size_t) parameter->getParameterIndex()];

        if (parameter == instance.getBypassParameter())
        {
            // A bypassOn of "1" gives 1.0; any other text, or none, gives 0.0.
            value = state->getStringAttribute ("bypassOn") == "1" ? 1.0f : 0.0f;
            continue;
        }

        // A parameter whose id is absent from the slot keeps the host's value. Saved text goes
        // through getValueForText, so it ends up normalised the way the host normalises it.
        if (tree != nullptr && hosted != nullptr)
            for (const auto* param : tree->getChildIterator())
                if (param->getStringAttribute ("id") == hosted->getParameterID())
                    value = parameter->getValueForText (param->getStringAttribute ("value"));
    }

    return values;
}
} // namespace brunolix::test
