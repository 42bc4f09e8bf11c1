#pragma once

#include "engine/ParameterLayout.h"
#include "engine/RuvellesBrunolixAudioProcessor.h"

#include <array>
#include <memory>

namespace brunolix::test
{
inline juce::RangedAudioParameter& param (RuvellesBrunolixAudioProcessor& p, const char* id)
{
    auto* parameter = p.parameters.getParameter (id);
    jassert (parameter != nullptr);
    return *parameter;
}

/** Sets a parameter in its own units, the way a host or the editor would. */
inline void setPlain (RuvellesBrunolixAudioProcessor& p, const char* id, float value)
{
    auto& parameter = param (p, id);
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (value));
}

inline float getPlain (RuvellesBrunolixAudioProcessor& p, const char* id)
{
    auto& parameter = param (p, id);
    return parameter.convertFrom0to1 (parameter.getValue());
}

inline bool bypassOn (RuvellesBrunolixAudioProcessor& p) { return param (p, ParamIDs::bypassOn).getValue() > 0.5f; }
inline void setBypass (RuvellesBrunolixAudioProcessor& p, bool on) { param (p, ParamIDs::bypassOn).setValueNotifyingHost (on ? 1.0f : 0.0f); }

using ParameterSnapshot = std::array<float, (size_t) numRawParameters>;

inline ParameterSnapshot snapshot (RuvellesBrunolixAudioProcessor& p)
{
    ParameterSnapshot values {};

    for (size_t i = 0; i < values.size(); ++i)
        values[i] = param (p, rawParameterIds[i]).getValue();

    return values;
}

inline juce::MemoryBlock saveState (RuvellesBrunolixAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

inline void loadState (RuvellesBrunolixAudioProcessor& p, const juce::MemoryBlock& block)
{
    p.setStateInformation (block.getData(), (int) block.getSize());
}

/** Only for blobs the tests made themselves: JUCE's parser has no nesting limit. */
inline std::unique_ptr<juce::XmlElement> parseOwnBlob (const juce::MemoryBlock& block)
{
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
}

inline juce::MemoryBlock wrapXml (const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (xml, block);
    return block;
}

/** JUCE's binary XML framing around any text, so that tests can hand over text the writer would
    never produce. */
inline juce::MemoryBlock wrapText (const juce::String& text)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt (0);
    out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
    out.writeByte (0);

    auto block = out.getMemoryBlock();
    static_cast<juce::uint32*> (block.getData())[1] = (juce::uint32) (block.getSize() - 9);
    return block;
}
} // namespace brunolix::test
