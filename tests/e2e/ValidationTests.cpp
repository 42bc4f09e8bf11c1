#include <gtest/gtest.h>

#include "e2e/PluginFormats.h"

#include <cmath>

// What a strict plug-in validator does to the built bundle of each format: many rates and block sizes
// with parameters moving under the audio, and a restored instance that must sound like the original.
namespace
{
using namespace brunolix::test;

void fillNoise (juce::AudioBuffer<float>& buffer, juce::Random& random, float amplitude)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, amplitude * (2.0f * random.nextFloat() - 1.0f));
}

bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (ch, i)))
                return false;
    return true;
}

class Validation : public ::testing::TestWithParam<Format>
{
};

TEST_P (Validation, RendersFiniteAudioAtEveryRateAndBlockSizeWhileParametersMove)
{
    struct Case { double rate; int blockSize; int channels; };
    const Case cases[] = { { 22050.0, 1, 2 },  { 44100.0, 17, 2 },  { 48000.0, 64, 1 },
                           { 48000.0, 512, 2 }, { 96000.0, 480, 2 }, { 192000.0, 1024, 1 } };

    juce::Random random (0x5eed);

    for (const auto& c : cases)
    {
        // The LV2 plug-in's ports are stereo alone.
        const auto channels = GetParam() == Format::lv2 ? 2 : c.channels;
        SCOPED_TRACE (juce::String (c.rate) + " Hz, block " + juce::String (c.blockSize) + ", "
                      + juce::String (channels) + " ch");

        auto instance = loadPlugin (GetParam(), c.rate, c.blockSize, false);
        ASSERT_NE (instance, nullptr);

        const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (set);
        layout.outputBuses.add (set);
        ASSERT_TRUE (instance->setBusesLayout (layout));

        instance->prepareToPlay (c.rate, c.blockSize);
        const auto& params = instance->getParameters();
        ASSERT_EQ (params.size(), 15) << "the host sees not every parameter";

        juce::AudioBuffer<float> buffer (channels, c.blockSize);
        juce::MidiBuffer midi;
        const auto blocks = juce::jmax (8, static_cast<int> (0.25 * c.rate) / c.blockSize);

        for (int block = 0; block < blocks; ++block)
        {
            if (block % 3 == 0)
                params[random.nextInt (params.size())]->setValueNotifyingHost (random.nextFloat());

            fillNoise (buffer, random, 0.5f);
            instance->processBlock (buffer, midi);
            ASSERT_TRUE (allFinite (buffer)) << "block " << block;
        }

        // Shorter and empty blocks, as hosts send them around loop points. (VST3 never sends more
        // than the prepared maximum: the wrapper's own buffers are sized for it; LV2's longer blocks
        // are the render cases'.)
        juce::AudioBuffer<float> shorter (channels, juce::jmax (1, c.blockSize / 3));
        fillNoise (shorter, random, 0.5f);
        instance->processBlock (shorter, midi);
        EXPECT_TRUE (allFinite (shorter));

        juce::AudioBuffer<float> empty (channels, 0);
        instance->processBlock (empty, midi);

        instance->releaseResources();
    }
}

TEST_P (Validation, RestoredInstanceSoundsExactlyLikeTheOriginal)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 256;

    auto original = loadPlugin (GetParam(), rate, blockSize);
    ASSERT_NE (original, nullptr);

    juce::Random random (42);
    const auto& params = original->getParameters();
    ASSERT_EQ (params.size(), 15) << "the host sees not every parameter";
    for (auto* p : params)
        p->setValueNotifyingHost (random.nextFloat());

    // Keep the comparison audible: no bypass of either kind, full mix.
    params[0]->setValueNotifyingHost (0.0f);
    params[14]->setValueNotifyingHost (1.0f);
    if (auto* hostBypass = original->getBypassParameter())
        hostBypass->setValueNotifyingHost (0.0f);

    settle (*original, blockSize);

    juce::MemoryBlock state;
    original->getStateInformation (state);

    auto restored = loadPlugin (GetParam(), rate, blockSize);
    ASSERT_NE (restored, nullptr);
    restored->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    settle (*restored, blockSize);

    // Both have rendered the same silent blocks; from here they must agree sample for sample.
    juce::AudioBuffer<float> a (2, blockSize), b (2, blockSize);
    juce::MidiBuffer midi;
    juce::Random signal (7);
    float loudest = 0.0f;

    for (int block = 0; block < 64; ++block)
    {
        fillNoise (a, signal, 0.3f);
        b.makeCopyOf (a);
        original->processBlock (a, midi);
        restored->processBlock (b, midi);
        loudest = juce::jmax (loudest, a.getMagnitude (0, blockSize));

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                ASSERT_EQ (a.getSample (ch, i), b.getSample (ch, i)) << "block " << block << ", channel " << ch;
    }

    EXPECT_GT (loudest, 0.0f);
}

INSTANTIATE_TEST_SUITE_P (Formats, Validation, ::testing::ValuesIn (everyFormat), FormatName());
} // namespace
