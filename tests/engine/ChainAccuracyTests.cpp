#include <gtest/gtest.h>

#include "ChainScenarios.h"

#include <cstdio>

// The float chain against the same chain in double precision, fed the same parameters: the
// difference is the float chain's rounding (mostly the biquads at low frequencies). It must stay
// within 3 dB (RMS) and twice (largest sample) of what the chain's earlier float implementation
// gave on the same scenarios, which the table below holds.
namespace
{
using namespace brunolix::test;

struct Accuracy
{
    double rmsErrorDb; // RMS of the difference, relative to the reference's RMS
    double largestError;
};

struct FrozenAccuracy
{
    const char* scenario;
    Accuracy earlier;
};

// Measured once from the earlier float chain's output against the double-precision chain.
const FrozenAccuracy earlierAccuracy[] = {
    { "Defaults48kStereo", { -61.69, 0.00164 } },
    { "HotDualMono44kStereo", { -63.99, 0.00258 } },
    { "BrightPre96kMono", { -58.98, 0.0021 } },
    { "Automated48kStereo", { -67.77, 0.00546 } },
    { "Automated44kMono", { -72.01, 0.00318 } },
    { "Automated96kStereo", { -60.81, 0.00577 } },
};

Accuracy accuracyOf (const Channels& output, const Channels& reference)
{
    double errorSum = 0.0, referenceSum = 0.0, largest = 0.0;

    for (size_t ch = 0; ch < output.size(); ++ch)
        for (size_t i = 0; i < output[ch].size(); ++i)
        {
            const auto error = static_cast<double> (output[ch][i]) - static_cast<double> (reference[ch][i]);
            errorSum += error * error;
            referenceSum += static_cast<double> (reference[ch][i]) * static_cast<double> (reference[ch][i]);
            largest = std::max (largest, std::abs (error));
        }

    return { 10.0 * std::log10 (errorSum / referenceSum), largest };
}

/** The scenario through the plug-in and, block by block with the same parameters, through the
    double-precision chain. */
std::pair<Channels, Channels> renderBoth (const ChainScenario& s)
{
    SoundRig rig (s.rate, s.block);
    brunolix::ReferenceOverdriveChannel reference;
    brunolix::ReferenceOverdriveChannel::RawValues raw {};

    for (size_t i = 0; i < raw.size(); ++i)
        raw[i] = rig.processor->parameters.getRawParameterValue (rawParameterIds[i]);

    const auto input = scenarioSignal (s);
    auto expected = input;

    auto output = renderScenario (s, rig, input, [&] { reference.prepare (s.rate, s.block, raw); },
                                  [&] (int start, int length)
                                  {
                                      auto* right = s.channels > 1 ? expected[1].data() + start : nullptr;
                                      reference.process (expected[0].data() + start, right, length,
                                                         brunolix::ReferenceOverdriveChannel::readValues (raw));
                                  });
    return { std::move (output), std::move (expected) };
}

class ChainAccuracy : public ::testing::TestWithParam<FrozenAccuracy>
{
};

TEST_P (ChainAccuracy, StaysAsCloseToTheDoublePrecisionChainAsBefore)
{
    const auto& frozen = GetParam();
    const auto scenarios = chainScenarios();
    const auto scenario = std::find_if (scenarios.begin(), scenarios.end(),
                                        [&] (const ChainScenario& s) { return std::string (s.name) == frozen.scenario; });
    ASSERT_NE (scenario, scenarios.end());

    const auto [output, reference] = renderBoth (*scenario);
    const auto now = accuracyOf (output, reference);
    std::printf ("%s: %.2f dB RMS, largest %.3g (earlier %.2f dB, %.3g)\n", frozen.scenario, now.rmsErrorDb,
                 now.largestError, frozen.earlier.rmsErrorDb, frozen.earlier.largestError);

    EXPECT_LE (now.rmsErrorDb, frozen.earlier.rmsErrorDb + 3.0);
    EXPECT_LE (now.largestError, 2.0 * frozen.earlier.largestError);
}

INSTANTIATE_TEST_SUITE_P (Scenarios, ChainAccuracy, ::testing::ValuesIn (earlierAccuracy),
                          [] (const auto& param) { return std::string (param.param.scenario); });
} // namespace
