#include <gtest/gtest.h>

#include "engine/ChainFilters.h"

#include <vector>

// The chain's own two-channel filters must render exactly what JUCE's classes render, bit for bit.
namespace
{
constexpr double rate = 48000.0;

std::vector<float> signal (int length, int seed)
{
    juce::Random random (seed);
    std::vector<float> s (static_cast<size_t> (length));

    for (auto& v : s)
        v = random.nextFloat() * 2.0f - 1.0f;

    return s;
}

TEST (ChainFilters, FilterPairMatchesJuceIirFilters)
{
    using Coefficients = juce::dsp::IIR::Coefficients<float>;
    const Coefficients::Ptr designs[] = { Coefficients::makeHighPass (rate, 80.0f, 0.7f),
                                          Coefficients::makeLowShelf (rate, 300.0f, 0.707f, 2.5f),
                                          Coefficients::makeHighShelf (rate, 900.0f, 0.707f, 0.4f),
                                          Coefficients::makePeakFilter (rate, 2500.0f, 0.5f, 1.778f),
                                          Coefficients::makeLowPass (rate, 11000.0f, 0.7f) };

    for (const auto& design : designs)
    {
        brunolix::FilterPair pair;
        pair.setCoefficients (design);
        juce::dsp::IIR::Filter<float> left (design), right (design);

        const auto a = signal (4096, 1);
        const auto b = signal (4096, 2);

        for (size_t i = 0; i < a.size(); ++i)
        {
            ASSERT_EQ (pair.processSample (0, a[i]), left.processSample (a[i])) << i;
            ASSERT_EQ (pair.processSample (1, b[i]), right.processSample (b[i])) << i;
        }
    }
}

TEST (ChainFilters, StateVariablePairMatchesJuceWhileTheCutoffMoves)
{
    using Type = juce::dsp::StateVariableTPTFilterType;

    for (const auto type : { Type::highpass, Type::lowpass })
    {
        brunolix::StateVariablePair pair, follower;
        juce::dsp::StateVariableTPTFilter<float> reference;

        for (auto* p : { &pair, &follower })
        {
            p->prepare (rate);
            p->setType (type);
            p->setResonance (1.0f / std::sqrt (2.0f));
        }

        reference.prepare ({ rate, 512, 2 });
        reference.setType (type);
        reference.setResonance (1.0f / std::sqrt (2.0f));

        const auto a = signal (4800, 3);
        const auto b = signal (4800, 4);

        for (size_t i = 0; i < a.size(); ++i)
        {
            const auto cutoff = 10.0f + 0.49f * static_cast<float> (rate) * static_cast<float> (i) / 4800.0f;
            pair.setCutoffFrequency (cutoff);
            follower.copyCutoffFrom (pair);
            reference.setCutoffFrequency (cutoff);

            const auto expectedLeft = reference.processSample (0, a[i]);
            const auto expectedRight = reference.processSample (1, b[i]);
            ASSERT_EQ (pair.processSample (0, a[i]), expectedLeft) << i;
            ASSERT_EQ (pair.processSample (1, b[i]), expectedRight) << i;
            ASSERT_EQ (follower.processSample (0, a[i]), expectedLeft) << i;
        }
    }
}

TEST (ChainFilters, AlignmentDelayMatchesJuceDelayLineWithAMovingDelay)
{
    constexpr int maximum = 288 + 8;
    brunolix::AlignmentDelay delay;
    delay.setMaximumDelayInSamples (maximum);

    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear> reference;
    reference.setMaximumDelayInSamples (maximum);
    reference.prepare ({ rate, 512, 2 });

    EXPECT_EQ (delay.getMaximumDelayInSamples(), reference.getMaximumDelayInSamples());

    const auto a = signal (6000, 5);
    const auto b = signal (6000, 6);

    for (size_t i = 0; i < a.size(); ++i)
    {
        // Rises past the end of the line and falls back, through whole and fractional values.
        const auto t = static_cast<float> (i % 2000) / 1000.0f;
        const auto samples = (t < 1.0f ? t : 2.0f - t) * 290.0f;
        delay.setDelay (samples);

        reference.pushSample (0, a[i]);
        reference.pushSample (1, b[i]);
        ASSERT_EQ (delay.pushAndPop (0, a[i]), reference.popSample (0, samples)) << i;
        ASSERT_EQ (delay.pushAndPop (1, b[i]), reference.popSample (1, samples)) << i;
    }
}
} // namespace
