#pragma once

#include "SoundTestRig.h"

#include <cmath>
#include <string>
#include <vector>

/* Settings, rates, bus widths and automation that together reach every stage of the chain: both
   filter placements, the limiter modes, linked and per-channel dynamics, the delay, the polarity,
   the mix and hard drive. Shared by the accuracy tests and the tools that measure the chain. */
namespace brunolix::test
{
struct Setting
{
    const char* id;
    float value;
};

struct ChainScenario
{
    const char* name;
    double rate;
    int channels;
    int block;
    std::vector<Setting> settings;
    bool automated; // every parameter moves every block
};

inline std::vector<ChainScenario> chainScenarios()
{
    return {
        { "Defaults48kStereo", 48000.0, 2, 512, {}, false },
        { "HotDualMono44kStereo", 44100.0, 2, 512,
          { { "inputGain", 12.0f }, { "ts9DriveKnob", 10.0f }, { "ts9BiteKnob", 10.0f }, { "ts9ToneKnob", 0.0f },
            { "limiterButton", 1.0f }, { "channelMode", 1.0f }, { "msDelayForPhase", 2.5f },
            { "filterButton", 1.0f }, { "hpfHz", 120.0f }, { "lpfHz", 6000.0f }, { "outputGain", 6.0f } },
          false },
        { "BrightPre96kMono", 96000.0, 1, 512,
          { { "ts9DriveKnob", 3.0f }, { "ts9ToneKnob", 10.0f }, { "ts9BiteKnob", 5.0f }, { "hpfHz", 40.0f },
            { "lpfHz", 15000.0f }, { "globalMix", 70.0f }, { "wetPolarity", 1.0f }, { "limiterButton", 2.0f } },
          false },
        { "Automated48kStereo", 48000.0, 2, 512, {}, true },
        { "Automated44kMono", 44100.0, 1, 256, {}, true },
        { "Automated96kStereo", 96000.0, 2, 64, {}, true },
    };
}

/** One second of a low tone, a mid tone and noise, different on each channel. */
inline Channels scenarioSignal (const ChainScenario& s)
{
    const auto length = static_cast<int> (s.rate);
    Channels signal;

    for (int ch = 0; ch < s.channels; ++ch)
    {
        auto low = sine (55.0 + 10.0 * ch, s.rate, length, 0.35f);
        const auto mid = sine (440.0 * (1 + ch), s.rate, length, 0.2f);
        const auto hiss = noise (length, 0.1f, 11 + ch);

        for (size_t i = 0; i < low.size(); ++i)
            low[i] += mid[i] + hiss[i];

        signal.push_back (std::move (low));
    }

    return signal;
}

/** The settings of block k of an automated scenario: every parameter on its own slow cycle, the
    switches and choices flipping every few blocks. */
inline std::vector<Setting> automationFor (int k)
{
    const auto wave = [k] (float period, float low, float high)
    {
        const auto phase = std::sin (6.2831853f * static_cast<float> (k) / period);
        return low + (high - low) * 0.5f * (1.0f + phase);
    };

    return { { "inputGain", wave (23.0f, -6.0f, 12.0f) },
             { "outputGain", wave (29.0f, -6.0f, 6.0f) },
             { "ts9DriveKnob", wave (17.0f, 0.0f, 10.0f) },
             { "ts9ToneKnob", wave (13.0f, 0.0f, 10.0f) },
             { "ts9BiteKnob", wave (19.0f, 0.0f, 10.0f) },
             { "ts9LevelKnob", wave (31.0f, -12.0f, 12.0f) },
             { "hpfHz", wave (11.0f, 10.0f, 400.0f) },
             { "lpfHz", wave (7.0f, 2000.0f, 20000.0f) },
             { "msDelayForPhase", wave (37.0f, 0.0f, 6.0f) },
             { "globalMix", wave (41.0f, 40.0f, 100.0f) },
             { "filterButton", static_cast<float> ((k / 8) % 2) },
             { "limiterButton", static_cast<float> ((k / 16) % 3) },
             { "channelMode", static_cast<float> ((k / 12) % 2) },
             { "wetPolarity", static_cast<float> ((k / 10) % 2) },
             { "bypassOn", k % 40 >= 36 ? 1.0f : 0.0f } };
}

/** Renders a scenario through a rig: its settings before the preparation, then block by block,
    with the automation before each block. afterPreparation () and beforeBlock (start, length) let
    a second renderer follow the same parameters. */
template <typename AfterPreparation, typename BeforeBlock>
Channels renderScenario (const ChainScenario& s, SoundRig& rig, Channels signal,
                         AfterPreparation&& afterPreparation, BeforeBlock&& beforeBlock)
{
    for (const auto& setting : s.settings)
        rig.set (setting.id, setting.value);

    rig.prepareAgain();
    afterPreparation();
    const auto length = static_cast<int> (signal[0].size());
    std::vector<float*> pointers;

    for (auto& channel : signal)
        pointers.push_back (channel.data());

    juce::MidiBuffer midi;

    for (int start = 0, k = 0; start < length; start += s.block, ++k)
    {
        if (s.automated)
            for (const auto& setting : automationFor (k))
                rig.set (setting.id, setting.value);

        const auto n = juce::jmin (s.block, length - start);
        beforeBlock (start, n);
        juce::AudioBuffer<float> buffer (pointers.data(), s.channels, start, n);
        rig.processor->processBlock (buffer, midi);
    }

    return signal;
}

inline Channels renderScenario (const ChainScenario& s, SoundRig& rig, Channels signal)
{
    return renderScenario (s, rig, std::move (signal), [] {}, [] (int, int) {});
}
} // namespace brunolix::test
