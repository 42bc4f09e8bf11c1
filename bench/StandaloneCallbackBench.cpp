// Times the app's audio callback at 64 samples: one block from the device manager through JUCE's
// StandalonePluginHolder (with its input mute) and processor player into processBlock, as the JACK or
// ALSA thread runs it, next to processBlock alone on the same blocks. The median of five rounds of CPU
// time is reported, so that the figures hold up while other work loads the machine.
//
// Usage: brunolix_app_callback_bench [seconds per measurement, default 0.2]

#include "engine/RuvellesBrunolixAudioProcessor.h"
#include "tests/standalone/CallbackDevice.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 64;
constexpr int rounds = 5;

double cpuSeconds()
{
    timespec ts {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double> (ts.tv_sec) + static_cast<double> (ts.tv_nsec) * 1.0e-9;
}

/** Nanoseconds of CPU time per block, median of the rounds. */
template <typename Block>
double timePerBlock (double seconds, Block&& runBlock)
{
    std::vector<double> perBlock;

    for (int round = 0; round < rounds; ++round)
    {
        int blocks = 0;
        const auto start = cpuSeconds();

        while (cpuSeconds() - start < seconds)
        {
            for (int i = 0; i < 64; ++i)
                runBlock();

            blocks += 64;
        }

        perBlock.push_back ((cpuSeconds() - start) * 1.0e9 / blocks);
    }

    std::sort (perBlock.begin(), perBlock.end());
    return perBlock[rounds / 2];
}
} // namespace

int main (int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof (argv[1]) : 0.2;
    const juce::ScopedJuceInitialiser_GUI juce;

    juce::AudioBuffer<float> input (2, blockSize), output (2, blockSize);
    juce::Random random (1);

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < blockSize; ++i)
            input.setSample (channel, i, 0.5f * (random.nextFloat() - 0.5f));

    brunolix::test::app::HolderOnCallbackDevice app (sampleRate, blockSize);
    app.holder->muteInput = false;
    auto* device = app.device();

    if (device == nullptr)
    {
        std::fprintf (stderr, "the test device did not open\n");
        return 1;
    }

    const auto callback = timePerBlock (seconds, [&] {
        device->runBlock (input.getArrayOfReadPointers(), output.getArrayOfWritePointers());
    });

    RuvellesBrunolixAudioProcessor processor;
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    const auto alone = timePerBlock (seconds, [&] {
        buffer.makeCopyOf (input, true);
        processor.processBlock (buffer, midi);
    });

    const auto blockNs = 1.0e9 * blockSize / sampleRate;
    std::printf ("stereo, 48 kHz, %d-sample blocks (a block lasts %.0f ns)\n", blockSize, blockNs);
    std::printf ("%-34s %10s %14s\n", "", "ns/block", "x real time");
    std::printf ("%-34s %10.0f %14.0f\n", "app callback (device to plug-in)", callback, blockNs / callback);
    std::printf ("%-34s %10.0f %14.0f\n", "processBlock alone", alone, blockNs / alone);
    return 0;
}
