// Times processBlock on the fixed-value path, while the HPF cut-off is automated every block and
// while every parameter is automated every block, next to a bare loop of the chain's fifteen
// biquads and one tanh per sample and channel, measured in the same run. Setting the parameters
// (the host's side of automation, with the processor's listeners) is timed on its own and taken
// out, so the figures are processBlock's.
//
// Usage: brunolix_bench [seconds per measurement, default 0.1] [--all] [--profile PATH CHANNELS SECONDS]
//   --all       also 44.1 and 96 kHz
//   --profile   runs one case alone (PATH: bare, fast, hpf or every), for perf or callgrind

#include "CpuClock.h"
#include "engine/RuvellesBrunolixAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
constexpr int roundsPerCase = 5; // ratios are taken per round and the median reported
constexpr int warmUpBlocks = 50;

/** A second of noise made once, copied into the blocks, so making it costs nothing while timed. */
struct NoiseSource
{
    explicit NoiseSource (int channels)
        : noise (channels, noiseLength)
    {
        juce::Random random (1);

        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < noiseLength; ++i)
                noise.setSample (ch, i, 0.3f * (random.nextFloat() * 2.0f - 1.0f));
    }

    void fill (juce::AudioBuffer<float>& buffer)
    {
        const auto n = buffer.getNumSamples();
        position = position + n > noiseLength ? 0 : position;

        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            buffer.copyFrom (ch, 0, noise, ch, position, n);

        position += n;
    }

    static constexpr int noiseLength = 48000;
    juce::AudioBuffer<float> noise;
    int position = 0;
};

/** Renders blocks until the time is up; returns CPU seconds per rendered block. */
template <typename RenderBlock>
double timePerBlock (double seconds, RenderBlock&& renderBlock)
{
    long blocks = 0;
    const auto start = cpuSeconds();
    auto elapsed = 0.0;

    while (elapsed < seconds)
    {
        for (int i = 0; i < 16; ++i)
            renderBlock (static_cast<int> (blocks) + i);

        blocks += 16;
        elapsed = cpuSeconds() - start;
    }

    return elapsed / static_cast<double> (blocks);
}

/** The reference: the same fifteen designs in series and one tanh, per channel, nothing else. */
struct BareChain
{
    struct Biquad
    {
        float b0, b1, b2, a1, a2, s1 = 0.0f, s2 = 0.0f;
    };

    explicit BareChain (double rate)
    {
        using C = juce::dsp::IIR::Coefficients<float>;
        const C::Ptr designs[] = {
            C::makeHighPass (rate, 80.0f, 0.7f),          C::makeHighPass (rate, 12.0f, 0.707f),
            C::makeLowShelf (rate, 220.0f, 0.707f, 1.19f), C::makePeakFilter (rate, 850.0f, 0.65f, 1.55f),
            C::makeLowPass (rate, 11000.0f, 0.7f),        C::makePeakFilter (rate, 2500.0f, 0.5f, 1.0f),
            C::makePeakFilter (rate, 2500.0f, 0.5f, 1.0f), C::makePeakFilter (rate, 2500.0f, 0.5f, 1.78f),
            C::makePeakFilter (rate, 2500.0f, 0.5f, 1.78f), C::makeLowShelf (rate, 300.0f, 0.707f, 1.0f),
            C::makeHighShelf (rate, 900.0f, 0.707f, 1.0f), C::makeLowShelf (rate, 300.0f, 0.707f, 0.4f),
            C::makeHighShelf (rate, 900.0f, 0.707f, 2.5f), C::makeLowShelf (rate, 300.0f, 0.707f, 2.5f),
            C::makeHighShelf (rate, 900.0f, 0.707f, 0.4f)
        };

        for (auto& channel : filters)
            for (const auto& d : designs)
            {
                const auto* c = d->getRawCoefficients();
                channel.push_back ({ c[0], c[1], c[2], c[3], c[4] });
            }
    }

    // Kept out of line, so a profiler can count it on its own.
    __attribute__ ((noinline)) void process (juce::AudioBuffer<float>& buffer)
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        {
            auto* data = buffer.getWritePointer (ch);
            auto& chain = filters[static_cast<size_t> (ch)];

            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                auto x = data[i];

                for (auto& f : chain)
                {
                    const auto y = f.b0 * x + f.s1;
                    f.s1 = f.b1 * x - f.a1 * y + f.s2;
                    f.s2 = f.b2 * x - f.a2 * y;
                    x = y;
                }

                data[i] = std::tanh (5.0f * x);
            }
        }
    }

    std::array<std::vector<Biquad>, 2> filters;
};

enum class Path
{
    bare,
    fast,      // nothing moving
    hpf,       // the HPF cut-off automated every block: the per-sample path with a tangent per sample
    every      // every parameter automated every block
};

const char* describe (Path path)
{
    switch (path)
    {
        case Path::bare: return "bare loop (15 biquads + tanh)";
        case Path::fast: return "fast (nothing moving)";
        case Path::hpf: return "per-sample (HPF automated)";
        case Path::every: return "per-sample (every parameter automated)";
    }

    return "";
}

/** One case ready to render blocks: the processor or the bare loop, its buffer and its noise. */
struct Case
{
    Case (Path p, double rate, int channels, int blockSize, bool automationOnly = false)
        : path (p), onlyAutomation (automationOnly), buffer (channels, blockSize), source (channels), bare (rate)
    {
        processor.setRateAndBufferSizeDetails (rate, blockSize);
        processor.prepareToPlay (rate, blockSize);

        for (auto* parameter : processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
                parameters.push_back (ranged);

        hpf = processor.parameters.getParameter ("hpfHz");

        for (int i = 0; i < warmUpBlocks; ++i)
            render (i);
    }

    void render (int block)
    {
        source.fill (buffer);

        if (path == Path::bare)
        {
            bare.process (buffer);
            return;
        }

        const auto even = (block % 2) == 0;

        if (path == Path::hpf)
            hpf->setValueNotifyingHost (even ? 0.3f : 0.31f);

        if (path == Path::every)
            for (auto* p : parameters)
            {
                // Switches and choices flip, everything else takes a small step: every ramp runs.
                const auto steps = p->getNumSteps();
                const auto flips = steps > 1 && steps < 10;
                p->setValueNotifyingHost (flips ? (even ? 0.0f : 1.0f) : (even ? 0.3f : 0.31f));
            }

        if (! onlyAutomation)
            processor.processBlock (buffer, midi);
    }

    Path path;
    bool onlyAutomation;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    NoiseSource source;
    BareChain bare;
    RuvellesBrunolixAudioProcessor processor;
    std::vector<juce::RangedAudioParameter*> parameters;
    juce::RangedAudioParameter* hpf = nullptr;
};

double nsPerSamplePerChannel (double secondsPerBlock, int blockSize, int channels)
{
    return secondsPerBlock * 1.0e9 / (blockSize * channels);
}

double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    return values[values.size() / 2];
}

void printTable (double seconds, bool allRates)
{
    std::printf ("| rate | ch | block | path | ns/sample/ch | x real time | x bare loop |\n");
    std::printf ("|---|---|---|---|---|---|---|\n");

    const std::vector<double> rates = allRates ? std::vector<double> { 44100.0, 48000.0, 96000.0 }
                                               : std::vector<double> { 48000.0 };

    for (const auto rate : rates)
        for (const auto channels : { 2, 1 })
            for (const auto blockSize : { 512, 64 })
            {
                Case bare (Path::bare, rate, channels, blockSize), fast (Path::fast, rate, channels, blockSize),
                    hpf (Path::hpf, rate, channels, blockSize), every (Path::every, rate, channels, blockSize);
                Case hpfSetting (Path::hpf, rate, channels, blockSize, true),
                    everySetting (Path::every, rate, channels, blockSize, true);

                // Each round times the bare loop next to every path, so a change in the machine's
                // load between rounds cancels out of the ratios.
                std::vector<std::vector<double>> times (4), ratios (4);
                Case* all[] = { &bare, &fast, &hpf, &every };
                Case* settingOf[] = { nullptr, nullptr, &hpfSetting, &everySetting };
                const auto time = [seconds] (Case* c) { return timePerBlock (seconds, [c] (int block) { c->render (block); }); };

                for (int round = 0; round < roundsPerCase; ++round)
                {
                    double bareTime = 0.0;

                    for (size_t i = 0; i < 4; ++i)
                    {
                        auto t = time (all[i]);

                        // The settings alone (with the block's copy of noise, a fraction of a
                        // nanosecond per sample) come off.
                        if (settingOf[i] != nullptr)
                            t -= time (settingOf[i]);

                        bareTime = i == 0 ? t : bareTime;
                        times[i].push_back (t);
                        ratios[i].push_back (t / bareTime);
                    }
                }

                for (size_t i = 0; i < 4; ++i)
                {
                    const auto t = median (times[i]);
                    std::printf ("| %.1f kHz | %d | %d | %s | %.2f | %.0f | %.2f |\n", rate / 1000.0, channels, blockSize,
                                 describe (all[i]->path), nsPerSamplePerChannel (t, blockSize, channels),
                                 (blockSize / rate) / t, median (ratios[i]));
                }
            }
}

/** One case alone, for a profiler. */
void profile (Path path, int channels, double seconds)
{
    Case c (path, 48000.0, channels, 512);
    long blocks = 0;
    const auto t = timePerBlock (seconds, [&c, &blocks] (int block) { c.render (block); ++blocks; });
    std::printf ("%s, %d ch: %.2f ns/sample/ch, %ld blocks of 512 after %d to warm up\n", describe (path), channels,
                 nsPerSamplePerChannel (t, 512, channels), blocks, warmUpBlocks);
}
} // namespace

int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI juce;
    auto seconds = 0.1;
    auto allRates = false;

    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp (argv[i], "--all") == 0)
        {
            allRates = true;
        }
        else if (std::strcmp (argv[i], "--profile") == 0 && i + 3 < argc)
        {
            const std::string name = argv[i + 1];
            const auto path = name == "bare" ? Path::bare : name == "hpf" ? Path::hpf : name == "every" ? Path::every : Path::fast;
            profile (path, std::atoi (argv[i + 2]), std::atof (argv[i + 3]));
            return 0;
        }
        else
        {
            seconds = juce::jmax (0.01, std::atof (argv[i]));
        }
    }

    printTable (seconds, allRates);
    return 0;
}
