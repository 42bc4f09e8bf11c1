#include <gtest/gtest.h>

#include "e2e/PluginFormats.h"

#include <cmath>
#include <ostream>
#include <vector>

// The LV2 plug-in sounds as the VST3 does: the same settings, set through each host's parameters, and
// the same input give the same output, whatever blocks an LV2 host sends: sizes that change from call
// to call, single samples, runs longer than the length the plug-in was prepared for (with the host's
// maximum given and smaller than the run, or not given at all), and whatever options it offers or
// leaves out (hosts write the maximum block length as 4- or 8-byte atom:Int or atom:Long; Audacity's
// is an 8-byte atom:Int; some offer no options, some no bounded block length). The VST3 renders the
// reference in 512-sample blocks.
namespace
{
using namespace brunolix::test;
using BlockLength = Lv2HostFeatures::BlockLength;

constexpr double sampleRate = 48000.0;
constexpr int referenceBlock = 512;
constexpr int settleSamples = 48000; // every ramp of the settings is over well before this
constexpr int signalSamples = 48000;
constexpr float tolerance = 1.0e-5f;

/** Every parameter away from its default, each as the plug-in writes its value. */
const std::pair<const char*, const char*> settings[] = {
    { "Input", "2" },           { "Output", "-1.5" },
    { "Drive", "7.5" },         { "Tone", "3" },
    { "Bite", "4" },            { "Level", "-3" },
    { "Limiter Mode", "Safe" }, { "Channel Mode (ignored in mono)", "Dual Mono" },
    { "HPF", "120" },           { "LPF", "9000" },
    { "Filters Placement", "Post Pedal" }, { "Phase Flip", "On" },
    { "Delay (ms)", "1.5" },    { "Global Mix", "80" },
};

void applySettings (juce::AudioPluginInstance& plugin)
{
    for (const auto& [name, text] : settings)
        for (auto* parameter : plugin.getParameters())
            if (parameter->getName (64) == name)
                parameter->setValueNotifyingHost (parameter->getValueForText (text));
}

/** The live slot's values as the plug-in saved them, by parameter id. */
juce::StringPairArray savedValues (juce::AudioPluginInstance& plugin)
{
    juce::StringPairArray values;
    const auto state = ownStateXml (plugin);

    if (state == nullptr)
        return values;

    juce::MemoryBlock slot;
    slot.fromBase64Encoding (state->getChildByName ("STATE_A")->getAllSubText());

    if (const auto tree = juce::AudioProcessor::getXmlFromBinary (slot.getData(), (int) slot.getSize()))
        for (const auto* param : tree->getChildIterator())
            values.set (param->getStringAttribute ("id"), param->getStringAttribute ("value"));

    return values;
}

float inputSample (int index, int channel)
{
    // A tone and a little noise of its own per channel, loud enough to drive the clipper.
    const auto noise = (float) (((uint32_t) index * 1103515245u + 12345u + (uint32_t) channel * 7919u) % 2001u) / 1000.0f - 1.0f;
    return 0.4f * std::sin (0.031f * (float) index + (float) channel) + 0.05f * noise;
}

using Output = std::array<std::vector<float>, 2>;

/** Silence while the settings settle, then the input, in blocks of the pattern's sizes in turn. */
Output render (juce::AudioPluginInstance& plugin, const std::vector<int>& pattern, int settle = settleSamples)
{
    Output output;
    juce::MidiBuffer midi;
    size_t next = 0;

    for (int done = 0; done < settle + signalSamples;)
    {
        const auto length = pattern[next++ % pattern.size()];
        juce::AudioBuffer<float> buffer (2, length);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < length; ++i)
                buffer.setSample (ch, i, done + i < settle ? 0.0f : inputSample (done + i - settle, ch));

        plugin.processBlock (buffer, midi);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < length; ++i)
                if (done + i >= settle && done + i < settle + signalSamples)
                    output[(size_t) ch].push_back (buffer.getSample (ch, i));

        done += length;
    }

    return output;
}

/** The output is the reference's within the tolerance, sample for sample, and neither is silent or
    dry. */
void expectSoundsAlike (const Output& output, const Output& reference)
{
    for (size_t ch = 0; ch < 2; ++ch)
    {
        ASSERT_EQ (output[ch].size(), (size_t) signalSamples);
        ASSERT_EQ (reference[ch].size(), (size_t) signalSamples);
        auto largest = 0.0f, loudest = 0.0f, changed = 0.0f;
        size_t firstApart = 0;

        for (size_t i = 0; i < (size_t) signalSamples; ++i)
        {
            const auto difference = std::abs (output[ch][i] - reference[ch][i]);

            if (! (difference <= largest))
            {
                largest = std::isfinite (difference) ? difference : std::numeric_limits<float>::infinity();
                firstApart = i;
            }

            loudest = std::max (loudest, std::abs (reference[ch][i]));
            changed = std::max (changed, std::abs (reference[ch][i] - inputSample ((int) i, (int) ch)));
        }

        EXPECT_LE (largest, tolerance) << "channel " << ch << ", largest at sample " << firstApart << ": "
                                       << output[ch][firstApart] << " against " << reference[ch][firstApart];
        EXPECT_GT (loudest, 0.05f) << "channel " << ch << " is silent";
        EXPECT_GT (changed, 0.05f) << "channel " << ch << " passed dry";
    }
}

struct RenderCase
{
    const char* name;
    Lv2HostFeatures features;
    int hostBlockSize; // what the host prepares for, which it offers as the maximum unless told otherwise
    std::vector<int> blocks;
};

void PrintTo (const RenderCase& c, std::ostream* os) { *os << c.name; }

Lv2HostFeatures withBlockLength (BlockLength kind, int value = 0)
{
    Lv2HostFeatures features;
    features.maxBlockLength = kind;
    features.maxBlockLengthValue = value;
    return features;
}

Lv2HostFeatures without (bool Lv2HostFeatures::*feature)
{
    Lv2HostFeatures features;
    features.*feature = false;
    return features;
}

const RenderCase renderCases[] = {
    { "SameBlocks", {}, 512, { 512 } },
    { "BlockSizesThatChangeFromCallToCall", {}, 512, { 512, 1, 17, 300, 64, 511, 2, 256, 128, 7, 480 } },
    { "OneSampleBlocks", {}, 512, { 1 } },
    { "RunsLongerThanTheHostsGivenMaximum", withBlockLength (BlockLength::int32, 256), 4096, { 4096, 1000, 257, 3000 } },
    { "RunsLongerThanAnyBoundWithoutAMaximum", withBlockLength (BlockLength::absent), 20000, { 20000, 8193, 16384, 100 } },
    { "NoOptionsAtAll", without (&Lv2HostFeatures::options), 10000, { 10000, 512, 9000 } },
    { "NoBoundedBlockLength", without (&Lv2HostFeatures::boundedBlockLength), 512, { 512, 100 } },
    { "MaximumAs8ByteAtomInt", withBlockLength (BlockLength::int64AsInt), 1024, { 1024, 333 } },
    { "MaximumAs8ByteAtomLong", withBlockLength (BlockLength::int64AsLong), 1024, { 1024, 333 } },
    { "MaximumAs4ByteAtomLong", withBlockLength (BlockLength::int32AsLong), 1024, { 1024, 333 } },
};

class Lv2Render : public ::testing::TestWithParam<RenderCase>
{
};

TEST_P (Lv2Render, SoundsAsTheVst3DoesWhateverBlocksTheHostSends)
{
    ASSERT_TRUE (isBuilt (Format::vst3) && isBuilt (Format::lv2));

    const auto& c = GetParam();
    auto vst3 = loadPlugin (Format::vst3, sampleRate, referenceBlock);
    auto lv2 = loadLv2Plugin (sampleRate, c.hostBlockSize, true, c.features);
    ASSERT_NE (vst3, nullptr);
    ASSERT_NE (lv2, nullptr) << "the plug-in refused the host";

    applySettings (*vst3);
    applySettings (*lv2);
    const auto reference = render (*vst3, { referenceBlock });
    const auto output = render (*lv2, c.blocks);

    // The same settings reached both plug-ins (as near as VST3's normalised values carry a cut-off),
    // each away from its default.
    const auto vst3Values = savedValues (*vst3), lv2Values = savedValues (*lv2);
    ASSERT_EQ (vst3Values.size(), (int) std::size (settings));
    ASSERT_EQ (lv2Values.getAllKeys(), vst3Values.getAllKeys());

    for (const auto& id : vst3Values.getAllKeys())
        EXPECT_NEAR (lv2Values[id].getFloatValue(), vst3Values[id].getFloatValue(), 1.0e-5f * std::abs (vst3Values[id].getFloatValue()))
            << id;

    EXPECT_EQ (vst3Values["ts9DriveKnob"].getFloatValue(), 7.5f);
    EXPECT_NEAR (vst3Values["lpfHz"].getFloatValue(), 9000.0f, 0.01f);

    expectSoundsAlike (output, reference);
}

INSTANTIATE_TEST_SUITE_P (Blocks, Lv2Render, ::testing::ValuesIn (renderCases), CaseName());

// A host that sets its controls before it activates the plug-in (Audacity does, for every apply) hears
// the settings from the first sample, as a VST3 host does once it has prepared the plug-in: no glide
// from the values the plug-in was made with.
TEST (Lv2Start, SoundsAtTheHostsSettingsFromTheFirstSample)
{
    ASSERT_TRUE (isBuilt (Format::vst3) && isBuilt (Format::lv2));

    auto vst3 = loadPlugin (Format::vst3, sampleRate, referenceBlock);
    auto lv2 = loadPlugin (Format::lv2, sampleRate, referenceBlock, false);
    ASSERT_NE (vst3, nullptr);
    ASSERT_NE (lv2, nullptr);

    // The VST3 hears the settings in its blocks; prepared again, it starts from them, in silence.
    applySettings (*vst3);
    render (*vst3, { referenceBlock });
    vst3->releaseResources();
    vst3->prepareToPlay (sampleRate, referenceBlock);

    applySettings (*lv2);
    lv2->prepareToPlay (sampleRate, referenceBlock);

    const auto reference = render (*vst3, { referenceBlock }, 0);
    const auto output = render (*lv2, { referenceBlock }, 0);
    expectSoundsAlike (output, reference);
}
} // namespace
