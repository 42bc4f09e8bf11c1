/*
 * Renders test signals through a prepared audio processor in host-sized blocks, and provides
 * signal makers and level measures for sound tests. SoundRig owns the processor and prepares it on
 * construction; set and prepareAgain change it between renders. render slices a copy of the signal
 * into consecutive buffers, which the processor works on in place. sine and noise make inputs, and
 * rms and toDb measure the outputs.
 */
#pragma once

#include "engine/RuvellesBrunolixAudioProcessor.h"

#include <cmath>
#include <memory>
#include <vector>

namespace brunolix::test
{
using Channels = std::vector<std::vector<float>>;

/** A prepared processor that renders whole signals in host-sized blocks. */
struct SoundRig
{
    explicit SoundRig (double sampleRate = 48000.0, int blockSize = 512)
        : rate (sampleRate), block (blockSize)
    {
        processor = std::make_unique<RuvellesBrunolixAudioProcessor>();
        // The rate and block size are set on the processor before prepareToPlay, so both agree.
        processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor->prepareToPlay (sampleRate, blockSize);
    }

    /** Sets a parameter in its own units (dB, Hz, knob, choice index, 0/1). */
    void set (const char* id, float value)
    {
        auto* parameter = processor->parameters.getParameter (id);
        // id must name an existing parameter; the value is converted from plain units to the 0..1
        // range first.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    void prepareAgain() { processor->prepareToPlay (rate, block); }

    /** Renders the signal in blocks of the given size (the rig's block size when 0). */
    Channels render (Channels signal, int blockSize = 0)
    {
        const auto size = blockSize > 0 ? blockSize : block;
        // The length of channel 0 is used for every channel, so the signal needs at least one
        // channel and all channels must be the same length.
        const auto length = static_cast<int> (signal[0].size());
        std::vector<float*> pointers;

        for (auto& channel : signal)
            pointers.push_back (channel.data());

        juce::MidiBuffer midi;

        for (int start = 0; start < length; start += size)
        {
            // The buffer points into the copied signal at offset start without copying it, so
            // processing writes straight into the returned channels. The final block is shorter
            // when length is not a multiple of size: 1000 samples in blocks of 512 give 512 and
            // then 488.
            juce::AudioBuffer<float> buffer (pointers.data(), static_cast<int> (pointers.size()), start,
                                             juce::jmin (size, length - start));
            // One empty MIDI buffer is reused for every block.
            processor->processBlock (buffer, midi);
        }

        return signal;
    }

    double rate;
    int block;
    std::unique_ptr<RuvellesBrunolixAudioProcessor> processor;
};

inline std::vector<float> sine (double frequency, double sampleRate, int length, float amplitude)
{
    std::vector<float> s (static_cast<size_t> (length));

    for (size_t i = 0; i < s.size(); ++i)
        s[i] = amplitude * static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * frequency
                                                         * static_cast<double> (i) / sampleRate));
    return s;
}

inline std::vector<float> noise (int length, float amplitude, int seed = 1)
{
    // A fixed seed gives the same noise on each run; the samples are uniform between minus
    // amplitude and amplitude.
    juce::Random random (seed);
    std::vector<float> s (static_cast<size_t> (length));

    for (auto& v : s)
        v = amplitude * (random.nextFloat() * 2.0f - 1.0f);

    return s;
}

/** RMS of the samples from `from` to the end. */
inline double rms (const std::vector<float>& s, size_t from)
{
    double sum = 0.0;

    for (size_t i = from; i < s.size(); ++i)
        sum += static_cast<double> (s[i]) * static_cast<double> (s[i]);

    // from must be below the size, or no samples are counted.
    return std::sqrt (sum / static_cast<double> (s.size() - from));
}

// Turns an amplitude ratio into decibels: 0.5 gives about -6.02 dB, and zero gives minus infinity.
inline double toDb (double gain) { return 20.0 * std::log10 (gain); }
} // namespace brunolix::test
