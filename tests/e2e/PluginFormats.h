#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "common/CaseNames.h"
#include "e2e/Lv2TestHost.h"
#include "e2e/Vst3TestHost.h"

#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

// The end-to-end cases run through each format the plug-in is built in, behind JUCE's
// AudioPluginInstance: VST3 through JUCE's own hosting, LV2 through the tests' lilv host. What differs
// between the formats in what a case checks stands here, once.
namespace brunolix::test
{
enum class Format
{
    vst3,
    lv2
};

inline constexpr Format everyFormat[] = { Format::vst3, Format::lv2 };

inline const char* formatName (Format format) { return format == Format::vst3 ? "Vst3" : "Lv2"; }
inline void PrintTo (Format format, std::ostream* out) { *out << formatName (format); }

/** Whether the build holds the format's bundle. */
bool isBuilt (Format);

/** A new instance of the format's bundle, made for the rate and block size and prepared when asked. */
std::unique_ptr<juce::AudioPluginInstance> loadPlugin (Format, double sampleRate = 48000.0, int blockSize = 512,
                                                       bool prepare = true);

/** The shared object the format's bundle runs from. */
juce::File sharedObjectOf (Format);

/** The instance through LV2, or nullptr. */
Lv2PluginInstance* asLv2 (juce::AudioPluginInstance&);

/** The plug-in's own bytes in a state the host saved for the instance: inside the VST3 host's
    wrapper, or all that LV2's state holds. */
juce::MemoryBlock ownBytesIn (juce::AudioPluginInstance&, const juce::MemoryBlock& hostBlob);

/** The plug-in's own bytes, saved now. */
juce::MemoryBlock ownState (juce::AudioPluginInstance&);

/** A state for the host to restore that hands the plug-in these bytes of its own. */
juce::MemoryBlock hostStateHolding (juce::AudioPluginInstance&, const juce::MemoryBlock& ownBytes);

/** The plug-in's own saved state, parsed. */
std::unique_ptr<juce::XmlElement> ownStateXml (juce::AudioPluginInstance&);

/** The values the plug-in is using, normalised as the host normalises its parameters. Through VST3 the
    host's parameters hold them, since its controller reports every change. An LV2 host hears of a
    change the plug-in made itself only while the plug-in's window is open; without it these are the
    values the plug-in saves, in the host's normalisation. */
std::vector<float> valuesInUse (juce::AudioPluginInstance&);

/** Names a format's case "Vst3" or "Lv2". */
struct FormatName
{
    std::string operator() (const ::testing::TestParamInfo<Format>& info) const { return formatName (info.param); }
};

/** A table's row run through a format: the row's name, then the format's ("Name_Lv2"). */
template <typename Row>
using RowIn = std::tuple<Row, Format>;

struct RowInFormatName
{
    template <typename Row>
    std::string operator() (const ::testing::TestParamInfo<RowIn<Row>>& info) const
    {
        return caseNameFrom (std::get<0> (info.param).name) + "_" + formatName (std::get<1> (info.param));
    }
};

template <typename Row, size_t size>
auto everyRowInEveryFormat (const Row (&rows)[size])
{
    return ::testing::Combine (::testing::ValuesIn (rows), ::testing::ValuesIn (everyFormat));
}
} // namespace brunolix::test
