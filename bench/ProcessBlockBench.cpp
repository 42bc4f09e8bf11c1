// Times processBlock at the common rates, bus widths and block sizes, on the fixed-value path and
// while a parameter is automated every block, next to a bare loop of the chain's fifteen biquads
// and one tanh per sample. Usage: brunolix_bench [seconds per case, default 0.3]

#include "engine/RuvellesBrunolixAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <ctime>
#include <vector>

namespace
{
double cpuSeconds()
{
    timespec ts {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double> (ts.tv_sec) + static_cast<double> (ts.tv_nsec) * 1.0e-9;
}

void fillNoise (juce::AudioBuffer<float>& buffer, juce::Random& random)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, 0.3f * (random.nextFloat() * 2.0f - 1.0f));
}

/** Renders blocks until the time is up; returns CPU seconds per rendered block. */
template <typename RenderBlock>
double timePerBlock (double seconds, RenderBlock&& renderBlock)
{
    for (int i = 0; i < 50; ++i)
        renderBlock (i);

    long blocks = 0;
    const auto start = cpuSeconds();
    auto elapsed = 0.0;

    while (elapsed < seconds)
    {
        for (int i = 0; i < 64; ++i)
            renderBlock (static_cast<int> (blocks) + i);

        blocks += 64;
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

    void process (juce::AudioBuffer<float>& buffer)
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

struct Figures
{
    double nsPerSample, realTimeFactor;
};

Figures figuresFor (double secondsPerBlock, int blockSize, int channels, double rate)
{
    return { secondsPerBlock * 1.0e9 / (blockSize * channels), (blockSize / rate) / secondsPerBlock };
}
} // namespace

int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI juce;
    const auto seconds = argc > 1 ? juce::jmax (0.05, std::atof (argv[1])) : 0.3;

    std::printf ("| rate | ch | block | path | ns/sample/ch | x real time | x bare loop |\n");
    std::printf ("|---|---|---|---|---|---|---|\n");

    for (const auto rate : { 44100.0, 48000.0, 96000.0 })
        for (const auto channels : { 2, 1 })
            for (const auto blockSize : { 64, 512 })
            {
                juce::Random random (1);
                juce::AudioBuffer<float> buffer (channels, blockSize);
                juce::MidiBuffer midi;

                BareChain bare (rate);
                const auto bareTime = timePerBlock (seconds, [&] (int)
                                                    {
                                                        fillNoise (buffer, random);
                                                        bare.process (buffer);
                                                    });
                auto fillTime = timePerBlock (seconds, [&] (int) { fillNoise (buffer, random); });

                const auto bareFigures = figuresFor (bareTime - fillTime, blockSize, channels, rate);
                std::printf ("| %.1f kHz | %d | %d | bare loop | %.2f | %.0f | 1.00 |\n", rate / 1000.0, channels,
                             blockSize, bareFigures.nsPerSample, bareFigures.realTimeFactor);

                for (const auto automated : { false, true })
                {
                    RuvellesBrunolixAudioProcessor processor;
                    processor.setRateAndBufferSizeDetails (rate, blockSize);
                    processor.prepareToPlay (rate, blockSize);
                    auto* hpf = processor.parameters.getParameter ("hpfHz");

                    const auto time = timePerBlock (seconds, [&] (int block)
                                                    {
                                                        if (automated)
                                                            hpf->setValueNotifyingHost ((block % 2) == 0 ? 0.3f : 0.31f);

                                                        fillNoise (buffer, random);
                                                        processor.processBlock (buffer, midi);
                                                    });

                    const auto f = figuresFor (time - fillTime, blockSize, channels, rate);
                    std::printf ("| %.1f kHz | %d | %d | %s | %.2f | %.0f | %.2f |\n", rate / 1000.0, channels, blockSize,
                                 automated ? "per-sample (HPF automated)" : "fast (nothing moving)", f.nsPerSample,
                                 f.realTimeFactor, f.nsPerSample / bareFigures.nsPerSample);
                }
            }

    return 0;
}
