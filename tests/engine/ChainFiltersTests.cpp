/*
 * Checks the chain's filters against references. It compares the four-lane biquad with one-lane
 * float and double biquads, the state-variable filter and its float design with double precision,
 * and the alignment delay with JUCE's linear-interpolating delay line. Every test feeds seeded
 * noise from signal() and compares either sample by sample or through relativeErrorDb. Each filter
 * under test and its reference are advanced exactly once per input sample, so their states stay in
 * step for the whole run.
 */
#include <gtest/gtest.h>

#include "engine/ChainFilters.h"

#include <vector>

namespace
{
// The sample rate every design and the JUCE delay line's preparation use here.
constexpr double rate = 48000.0;

// Uniform noise in [-1, 1): nextFloat() gives [0, 1), which is doubled and shifted down by one. A
// seed always gives the same samples, so a failing case repeats.
std::vector<float> signal (int length, int seed)
{
    juce::Random random (seed);
    std::vector<float> s (static_cast<size_t> (length));

    for (auto& v : s)
        v = random.nextFloat() * 2.0f - 1.0f;

    return s;
}

// Error energy over reference energy in dB, summed over got's length, so exact must be at least as
// long. For example, an error energy 1e-8 times the level gives -80 dB.
double relativeErrorDb (const std::vector<double>& got, const std::vector<double>& exact)
{
    double error = 0.0, level = 0.0;

    for (size_t i = 0; i < got.size(); ++i)
    {
        error += (got[i] - exact[i]) * (got[i] - exact[i]);
        level += exact[i] * exact[i];
    }

    return 10.0 * std::log10 (error / level);
}

// Builds the same four designs (high-pass, low shelf, high shelf, peak) in either precision, so
// the float lanes and the double references start from one set of parameters. r converts each
// argument to Real before JUCE computes the coefficients.
template <typename Real>
std::vector<brunolix::BiquadDesign<Real>> designs()
{
    using C = juce::dsp::IIR::Coefficients<Real>;
    const auto r = [] (double v) { return static_cast<Real> (v); };
    return { brunolix::designOf<Real> (C::makeHighPass (rate, r (80), r (0.7))),
             brunolix::designOf<Real> (C::makeLowShelf (rate, r (300), r (0.707), r (2.5))),
             brunolix::designOf<Real> (C::makeHighShelf (rate, r (900), r (0.707), r (0.4))),
             brunolix::designOf<Real> (C::makePeakFilter (rate, r (2500), r (0.5), r (1.778))) };
}

// Each lane of a four-lane biquad runs its own design and state: exactly the one-lane filter's
// result with that design, and close to the same design in double precision.
TEST (ChainFilters, EachBiquadLaneRunsItsOwnDesign)
{
    // Lane n of the four-lane filter, single[n] and exact[n] all get design n.
    const auto floatDesigns = designs<float>();
    const auto doubleDesigns = designs<double>();

    brunolix::Biquad<brunolix::Float4> lanes;
    std::vector<brunolix::Biquad<float>> single (4);
    std::vector<brunolix::Biquad<double>> exact (4);

    for (int lane = 0; lane < 4; ++lane)
    {
        const auto index = static_cast<size_t> (lane);
        lanes.setLaneDesign (lane, floatDesigns[index]);
        single[index].setDesign (floatDesigns[index]);
        exact[index].setDesign (doubleDesigns[index]);
    }

    std::vector<std::vector<double>> got (4), expected (4);

    // The four seeds run through the same filter state, which is never reset, giving 32768 samples
    // per lane.
    for (int seed = 0; seed < 4; ++seed)
    {
        const auto in = signal (8192, seed);

        for (size_t i = 0; i < in.size(); ++i)
        {
            // Each lane gets a different input (the sample, its negation, half of it and its
            // square), so lanes that mixed up their state or design would show.
            const auto out = lanes.process (brunolix::Float4::make (in[i], -in[i], 0.5f * in[i], in[i] * in[i]));
            const float inputs[] { in[i], -in[i], 0.5f * in[i], in[i] * in[i] };

            for (size_t lane = 0; lane < 4; ++lane)
            {
                // Exact equality: each lane must round exactly as the one-lane float filter does.
                // ASSERT stops at the first mismatch and names the lane and the sample.
                ASSERT_EQ (out.lane (static_cast<int> (lane)), single[lane].process (inputs[lane])) << lane << " " << i;
                got[lane].push_back (out.lane (static_cast<int> (lane)));
                expected[lane].push_back (exact[lane].process (inputs[lane]));
            }
        }
    }

    // -80 dB means the float error energy must stay below a hundred-millionth of the double
    // output's energy.
    for (size_t lane = 0; lane < 4; ++lane)
        EXPECT_LT (relativeErrorDb (got[lane], expected[lane]), -80.0) << lane;
}

// While the cut-off sweeps the whole range every sample, the float filters follow the same filters
// in double precision.
TEST (ChainFilters, StateVariableFollowsTheDoublePrecisionFilterWhileTheCutoffMoves)
{
    using Lanes = brunolix::StateVariable<brunolix::Float4>;
    using Exact = brunolix::StateVariable<double>;
    const auto resonance = 1.0 / std::sqrt (2.0);

    Lanes highLanes, lowLanes;
    Exact highPass, lowPass;
    std::vector<double> gotHigh, gotLow, expectedHigh, expectedLow;
    const auto in = signal (4800, 3);

    for (size_t i = 0; i < in.size(); ++i)
    {
        // The cut-off rises linearly from 10 Hz towards 10 + 0.49 × 48000 = 23530 Hz, and both
        // designs are rebuilt every sample.
        const auto cutoff = 10.0f + 0.49f * static_cast<float> (rate) * static_cast<float> (i) / 4800.0f;
        const auto design = Lanes::Lanes::of (brunolix::StateVariableDesign<float>::make (cutoff, rate, static_cast<float> (resonance)));
        const auto exactDesign = Exact::Lanes::of (brunolix::StateVariableDesign<double>::make (cutoff, rate, resonance));

        // The same input goes to all four lanes. The high pass is read from lane 1 and the low
        // pass from lane 3, so two different lanes are checked.
        const auto x = brunolix::Float4::broadcast (in[i]);
        gotHigh.push_back (highLanes.process<true> (x, design).lane (1));
        gotLow.push_back (lowLanes.process<false> (x, design).lane (3));
        expectedHigh.push_back (highPass.process<true> (in[i], exactDesign));
        expectedLow.push_back (lowPass.process<false> (in[i], exactDesign));
    }

    // A tighter bound than the biquads' -80 dB.
    EXPECT_LT (relativeErrorDb (gotHigh, expectedHigh), -100.0);
    EXPECT_LT (relativeErrorDb (gotLow, expectedLow), -100.0);
}

// The float design takes its tangent from polynomials: it must be the double-precision design
// rounded to float, within one ulp, from 10 Hz to 0.49 times every common rate.
TEST (ChainFilters, StateVariableDesignInFloatIsTheExactDesignRounded)
{
    const auto resonance = 1.0 / std::sqrt (2.0);

    for (const auto sampleRate : { 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 })
        for (int step = 0; step <= 1000; ++step)
        {
            // Cut-offs are spaced logarithmically: step 0 gives 10 Hz and step 1000 gives 0.49 ×
            // rate, e.g. 21609 Hz at 44100.
            const auto cutoff = 10.0 * std::pow (0.49 * sampleRate / 10.0, step / 1000.0);
            const auto fast = brunolix::StateVariableDesign<float>::make (cutoff, sampleRate, static_cast<float> (resonance));
            const auto exact = brunolix::StateVariableDesign<double>::make (cutoff, sampleRate, resonance);

            // Both coefficients g and h must lie within 1.2e-7 of the double value, relative to
            // it, which is about one float ulp (2^-23 ≈ 1.19e-7).
            for (const auto& [got, expected] : { std::pair { fast.g, exact.g }, std::pair { fast.h, exact.h } })
                ASSERT_LE (std::abs (static_cast<double> (got) - expected), 1.2e-7 * std::abs (expected))
                    << sampleRate << " Hz rate, " << cutoff << " Hz";
        }
}

// AlignmentDelay must return exactly the values a prepared JUCE linear delay line gives, on two
// channels, with a delay that changes every sample.
TEST (ChainFilters, AlignmentDelayMatchesJuceDelayLineWithAMovingDelay)
{
    constexpr int maximum = 288 + 8;
    brunolix::AlignmentDelay<float> delay;
    delay.setMaximumDelayInSamples (maximum);

    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear> reference;
    reference.setMaximumDelayInSamples (maximum);
    // JUCE's line needs prepare() before use; it gets two channels, one per signal.
    reference.prepare ({ rate, 512, 2 });

    // Both lines get the same maximum, so they must report the same one.
    EXPECT_EQ (delay.getMaximumDelayInSamples(), reference.getMaximumDelayInSamples());

    const auto a = signal (6000, 5);
    const auto b = signal (6000, 6);

    for (size_t i = 0; i < a.size(); ++i)
    {
        // Rises past the end of the line and falls back, through whole and fractional values.
        const auto t = static_cast<float> (i % 2000) / 1000.0f;
        // A triangle over 2000 samples: 0 at i = 0, 290 at i = 1000 and back to 0 at i = 2000. For
        // example, i = 500 gives 145.
        const auto samples = (t < 1.0f ? t : 2.0f - t) * 290.0f;
        delay.setDelay (samples);

        reference.pushSample (0, a[i]);
        reference.pushSample (1, b[i]);
        // pushAndPop is compared with JUCE's pushSample followed by popSample at the same delay,
        // bit for bit.
        ASSERT_EQ (delay.pushAndPop (0, a[i]), reference.popSample (0, samples)) << i;
        ASSERT_EQ (delay.pushAndPop (1, b[i]), reference.popSample (1, samples)) << i;
    }
}
} // namespace
