#pragma once

#include "SoundTestRig.h"

#include "engine/PresetManager.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

/** Measurements that tell a preset's character from the audio it renders: loudness, saturation,
    frequency response, peaks against the limiter's ceiling, the limiter's release and how the two
    channels share their dynamics. Shared by the factory-preset tests and the preset measuring tool,
    which prints the same figures for preset files on disk. */
namespace brunolix::test::character
{
constexpr double measureRate = 48000.0;
constexpr int settleSamples = 9600;   // 200 ms: ramps, filters and the compressor have settled
constexpr int measureSamples = 19200; // 400 ms, whole periods of every test frequency below
constexpr float limiterCeiling = 0.99965467f; // -0.003 dBFS

/** Pink-ish noise (Kellet's economy filter): program material with falling highs. */
inline std::vector<float> pinkNoise (int length, double rmsLevel, int seed = 11)
{
    juce::Random random (seed);
    std::vector<float> s (static_cast<size_t> (length));
    double b0 = 0.0, b1 = 0.0, b2 = 0.0;

    for (auto& v : s)
    {
        const auto white = random.nextDouble() * 2.0 - 1.0;
        b0 = 0.99765 * b0 + white * 0.0990460;
        b1 = 0.96300 * b1 + white * 0.2965164;
        b2 = 0.57000 * b2 + white * 1.0526913;
        v = static_cast<float> (b0 + b1 + b2 + white * 0.1848);
    }

    const auto level = rms (s, 0);

    for (auto& v : s)
        v = static_cast<float> (v * rmsLevel / level);

    return s;
}

/** Amplitude of one frequency in the samples from `from` on (a whole number of periods). */
inline double amplitudeAt (const std::vector<float>& s, size_t from, double frequency)
{
    double re = 0.0, im = 0.0;
    const auto step = 2.0 * juce::MathConstants<double>::pi * frequency / measureRate;

    for (size_t i = from; i < s.size(); ++i)
    {
        re += s[i] * std::cos (step * static_cast<double> (i));
        im += s[i] * std::sin (step * static_cast<double> (i));
    }

    return 2.0 * std::sqrt (re * re + im * im) / static_cast<double> (s.size() - from);
}

inline float peakOf (const Channels& channels)
{
    float peak = 0.0f;

    for (const auto& channel : channels)
        for (auto v : channel)
            peak = std::max (peak, std::abs (v));

    return peak;
}

/** A prepared processor running one preset. */
struct PresetRig
{
    /** The preset given as the text of its file. */
    explicit PresetRig (const juce::String& presetText)
    {
        if (const auto xml = juce::XmlDocument::parse (presetText))
        {
            const auto tree = juce::ValueTree::fromXml (*xml);
            loaded = tree.getType() == rig.processor->parameters.state.getType();

            if (loaded)
                rig.processor->parameters.replaceState (tree);
        }

        rig.prepareAgain();
    }

    /** A preset embedded in the plug-in, loaded as a new instance loads its default. */
    struct Embedded
    {
        juce::String fileName;
    };

    explicit PresetRig (const Embedded& preset)
    {
        loaded = rig.processor->presetManager->loadEmbeddedPreset (preset.fileName);
        rig.prepareAgain();
    }

    /** Starts again from silence with the preset's values (and any parameter changed since). */
    Channels render (Channels signal)
    {
        rig.prepareAgain();
        return rig.render (std::move (signal));
    }

    SoundRig rig { measureRate, 512 };
    bool loaded = false;
};

/** Output against input, in dB, for pink noise at this RMS level. */
inline double loudnessDb (PresetRig& preset, double rmsLevel)
{
    const auto in = pinkNoise (settleSamples + measureSamples, rmsLevel);
    const auto out = preset.render ({ in, in });
    return toDb (rms (out[0], settleSamples) / rms (in, settleSamples));
}

/** Everything but the fundamental, against the fundamental, in percent, for a sine at this peak. */
inline double distortionPercent (PresetRig& preset, double frequency, float peak)
{
    const auto in = sine (frequency, measureRate, settleSamples + measureSamples, peak);
    const auto out = preset.render ({ in, in })[0];
    const auto fundamental = amplitudeAt (out, settleSamples, frequency);
    const auto total = rms (out, settleSamples);
    const auto rest = std::sqrt (std::max (0.0, total * total - 0.5 * fundamental * fundamental));
    return 100.0 * rest * std::sqrt (2.0) / fundamental;
}

/** Small-signal gain at one frequency, in dB: what the filters, Tone and Bite make of it. */
inline double responseDb (PresetRig& preset, double frequency)
{
    constexpr float quiet = 1.0e-3f; // -60 dBFS keeps the clipper and the compressor linear
    const auto in = sine (frequency, measureRate, settleSamples + measureSamples, quiet);
    const auto out = preset.render ({ in, in })[0];
    return toDb (amplitudeAt (out, settleSamples, frequency) / quiet);
}

/** Largest output sample for a hot drum-like signal: noise bursts that hit full scale. */
inline float hotPeak (PresetRig& preset, float outputGainDb)
{
    preset.rig.set ("outputGain", outputGainDb);
    auto in = noise (settleSamples + measureSamples, 1.0f, 5);

    for (size_t i = 0; i < in.size(); ++i)
        in[i] *= static_cast<float> (std::exp (-static_cast<double> (i % 6000) / 600.0));

    const auto peak = peakOf (preset.render ({ in, in }));
    preset.rig.set ("outputGain", 0.0f);
    return peak;
}

/** How far the output has recovered 30 ms after a burst that the limiter had to catch, in dB
    below the level it settles to: the limiter's release. The burst stays below the input
    compressor's threshold, and the output gain is raised so that the limiter works hard whatever
    the preset's level while the quiet tail stays below its threshold. */
inline double limiterRecoveryDb (PresetRig& preset)
{
    constexpr double frequency = 1000.0;
    constexpr int burst = 4800, gap = 1440, window = 480; // 100 ms burst, 30 ms later a 10 ms look

    preset.rig.set ("outputGain", 24.0f);
    auto in = sine (frequency, measureRate, burst + gap + window + 24000, 0.001f);

    for (int i = 0; i < burst; ++i)
        in[static_cast<size_t> (i)] *= 200.0f;

    const auto out = preset.render ({ in, in })[0];
    preset.rig.set ("outputGain", 0.0f);

    const auto at = [&out] (size_t start)
    {
        return amplitudeAt (std::vector<float> (out.begin() + static_cast<long> (start),
                                                out.begin() + static_cast<long> (start + window)),
                            0, frequency);
    };

    return toDb (at (static_cast<size_t> (burst + gap)) / at (out.size() - window));
}

/** Change of the right channel's level, in dB, when the left channel turns loud: 0 when the
    channels keep their dynamics apart, below 0 when they share the reduction. */
inline double crossChannelDuckingDb (PresetRig& preset)
{
    constexpr double rightFrequency = 300.0;
    const auto length = settleSamples + measureSamples;
    const auto right = sine (rightFrequency, measureRate, length, 0.05f);
    const auto loudLeft = sine (1000.0, measureRate, length, 1.0f);

    const auto alone = preset.render ({ std::vector<float> (static_cast<size_t> (length)), right })[1];
    const auto beside = preset.render ({ loudLeft, right })[1];
    return toDb (amplitudeAt (beside, settleSamples, rightFrequency)
                 / amplitudeAt (alone, settleSamples, rightFrequency));
}
//==============================================================================
/** What the factory-preset tests compare, each figure in dB unless said otherwise. The ones about
    frequency response are small-signal gains at one frequency against another, so that a preset's
    level and drive do not enter them. */
struct Figures
{
    double loudness;   // pink noise at -20 dBFS RMS: output against input
    double hotLoudness; // the same at -10 dBFS RMS
    double distortion; // percent, 500 Hz sine at -20 dBFS peak
    double brightness; // 5 kHz against 300 Hz
    double presence;   // 2.5 kHz against 1 kHz
    double lowCut;     // 40 Hz against 300 Hz
    double bassCut;    // 100 Hz against 300 Hz
    double highCut;    // 16 kHz against 5 kHz
    float pushedPeak;  // largest sample of full-scale drum hits with the output 12 dB up (linear)
    double recovery;   // the limiter's release
    double ducking;    // the right channel when the left turns loud
};

inline Figures measure (PresetRig& preset)
{
    Figures f {};
    f.loudness = loudnessDb (preset, 0.1);
    f.hotLoudness = loudnessDb (preset, 0.316);
    f.distortion = distortionPercent (preset, 500.0, 0.1f);

    const auto at = [&preset] (double frequency) { return responseDb (preset, frequency); };
    const auto r40 = at (40.0), r100 = at (100.0), r300 = at (300.0), r1k = at (1000.0);
    const auto r2k5 = at (2500.0), r5k = at (5000.0), r16k = at (16000.0);
    f.brightness = r5k - r300;
    f.presence = r2k5 - r1k;
    f.lowCut = r40 - r300;
    f.bassCut = r100 - r300;
    f.highCut = r16k - r5k;

    f.pushedPeak = hotPeak (preset, 12.0f);
    f.recovery = limiterRecoveryDb (preset);
    f.ducking = crossChannelDuckingDb (preset);
    return f;
}
} // namespace brunolix::test::character
