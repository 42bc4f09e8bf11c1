/*
 * Tests the Dynamics stage (input compressor, output limiter and channel-mode switch), the meter
 * helpers and the processor's meter decay. The Dynamics tests drive a prepared instance sample by
 * sample through its apply functions and read back the samples or the public gain fields. Through
 * the float argument, amount 0 links the two channels' gain reduction and amount 1 keeps the
 * channels apart. The meter tests call meterPositionForDb and updateMeter directly and then run a
 * real processor. For decayMeters they set the envelopes and timestamps by hand, so each timing
 * case is exact.
 */
#include <gtest/gtest.h>

#include "engine/Dynamics.h"
#include "engine/DspHelpers.h"
#include "engine/RuvellesBrunolixAudioProcessor.h"

#include "common/MessageLoop.h"

#include <cmath>

namespace
{
constexpr double rate = 48000.0;

// Gain ratio to dB; for example, 2 gives about +6.02 dB.
double toDb (double gain) { return 20.0 * std::log10 (gain); }

// Every test case builds its own instance at 48 kHz with the limiter on, so no gain state carries
// over between cases.
brunolix::Dynamics preparedDynamics (float driveAmount)
{
    brunolix::Dynamics dynamics;
    dynamics.prepare (rate);
    dynamics.setDriveAmount (driveAmount);
    dynamics.limiterActive = true;
    return dynamics;
}

//==============================================================================
struct CompressorCase
{
    // The expected gain is the output over the input in dB after one second at a constant level.
    float driveAmount;
    double levelDb, expectedGainDb; // settled output against input
};

// Worked example: at Drive 0 and +6 dBFS the input is 9 dB over -3 dBFS, and 3:1 leaves 3 dB over,
// so the output is 0 dBFS and the gain -6 dB. At Drive 1, -12 dBFS is below -8 dBFS, so only the
// +5 dB make-up shows.
TEST (InputCompressor, SettlesAtThreeToOneAboveTheThresholdPlusMakeUp)
{
    // 9 dB over -3 dBFS at Drive 0 and over -8 dBFS at Drive 10; +5 dB make-up at Drive 10.
    for (const auto& c : { CompressorCase { 0.0f, 6.0, -6.0 }, CompressorCase { 1.0f, 1.0, -1.0 },
                           CompressorCase { 0.0f, -6.0, 0.0 }, CompressorCase { 1.0f, -12.0, 5.0 } })
    {
        auto dynamics = preparedDynamics (c.driveAmount);
        const auto level = static_cast<float> (std::pow (10.0, c.levelDb / 20.0));
        float left = 0.0f, right = 0.0f;

        // One second of samples at 48 kHz lets the gain settle. right stays 0 and the channels are
        // not linked.
        for (int i = 0; i < 48000; ++i)
        {
            // left is set again each sample because applyInputCompressor writes the processed
            // value back into it.
            left = level;
            dynamics.applyInputCompressor (left, right, false, 1.0f);
        }

        EXPECT_NEAR (toDb (left / level), c.expectedGainDb, 0.02) << c.levelDb;
    }
}

// Left at 2.0 (+6 dBFS, 9 dB over -3 dBFS) is cut by 6 dB. Linked at amount 0, right takes the
// same -6 dB. At amount 1, right, at -20 dBFS and under the threshold, passes unchanged.
TEST (InputCompressor, LinkedReductionFollowsTheLouderChannel)
{
    for (const auto amount : { 0.0f, 1.0f })
    {
        auto dynamics = preparedDynamics (0.0f);
        float left = 0.0f, right = 0.0f;

        for (int i = 0; i < 48000; ++i)
        {
            left = 2.0f;
            right = 0.1f;
            dynamics.applyInputCompressor (left, right, true, amount);
        }

        if (amount == 0.0f)
            EXPECT_NEAR (toDb (right / 0.1f), -6.0, 0.02);
        else
            EXPECT_FLOAT_EQ (right, 0.1f);
    }
}

//==============================================================================
TEST (OutputLimiter, CatchesAPeakAtOnceAndReleasesWithTheModesTimeConstant)
{
    for (const auto mode : { 1, 2 })
    {
        auto dynamics = preparedDynamics (0.0f);
        // The release coefficient for the mode at this rate. The test expects mode 2 to release
        // with a 10 ms time constant and mode 1 with 150 ms.
        const auto r = brunolix::limiterReleaseCoefficient (mode, static_cast<float> (rate));
        float left = 1.0f, right = 0.0f;
        // A sample at 1.0 already comes out at about -0.01 dB, the ceiling the test expects.
        dynamics.applyOutputLimiter (left, right, false, r, 1.0f, 1.0f);
        EXPECT_NEAR (toDb (left), -0.01, 1.0e-4);

        // A +12 dB sample is held at the ceiling in the same sample, with no attack time.
        left = 4.0f;
        dynamics.applyOutputLimiter (left, right, false, r, 1.0f, 1.0f);
        EXPECT_NEAR (toDb (left), -0.01, 1.0e-4);

        // The reduction right after the peak, about 0.75 for the 4.0 sample.
        const auto reduction = 1.0f - dynamics.limiterGainLeft;
        const auto timeConstant = static_cast<int> (rate * (mode == 2 ? 0.01 : 0.15));

        // One time constant of silence: 480 samples in mode 2 and 7200 in mode 1. An exponential
        // release leaves e^-1 ≈ 0.368 of the reduction.
        for (int i = 0; i < timeConstant; ++i)
        {
            left = 0.0f;
            dynamics.applyOutputLimiter (left, right, false, r, 1.0f, 1.0f);
        }

        EXPECT_NEAR ((1.0f - dynamics.limiterGainLeft) / reduction, std::exp (-1.0f), 1.0e-3f) << mode;
    }
}

TEST (OutputLimiter, NeverPassesTheCeilingAndIsBitExactWhenInactive)
{
    auto dynamics = preparedDynamics (0.0f);
    // The ceiling this test holds, -0.003 dB, just under 1.0.
    const auto ceiling = std::pow (10.0f, -0.003f / 20.0f);
    const auto r = brunolix::limiterReleaseCoefficient (1, static_cast<float> (rate));

    for (int i = 0; i < 4800; ++i)
    {
        // Peaks of 8 (about +18 dB), with right the inverse of left, at amount 0.5.
        auto left = 8.0f * std::sin (0.05f * static_cast<float> (i));
        auto right = -left;
        dynamics.applyOutputLimiter (left, right, true, r, 0.5f, 1.0f);
        ASSERT_LE (std::abs (left), ceiling);
        ASSERT_LE (std::abs (right), ceiling);
    }

    // With limiterActive false, the limiter must leave samples untouched, even above full scale.
    dynamics.limiterActive = false;
    float left = 3.75f, right = -0.123456f;
    dynamics.applyOutputLimiter (left, right, true, r, 0.5f, 1.0f);
    EXPECT_EQ (left, 3.75f);
    EXPECT_EQ (right, -0.123456f);
}

TEST (OutputLimiter, StereoLinksTheReductionAndDualMonoKeepsChannelsApart)
{
    for (const auto amount : { 0.0f, 1.0f })
    {
        auto dynamics = preparedDynamics (0.0f);
        const auto r = brunolix::limiterReleaseCoefficient (1, static_cast<float> (rate));
        // Left at 2.0 is over the ceiling and right at 0.5 below it. Linked, right takes left's
        // gain ratio; kept apart, right is not touched.
        float left = 2.0f, right = 0.5f;
        dynamics.applyOutputLimiter (left, right, true, r, amount, 1.0f);

        if (amount == 0.0f)
            EXPECT_NEAR (right / 0.5f, left / 2.0f, 1.0e-6f);
        else
            EXPECT_EQ (right, 0.5f);
    }
}

// changeChannelMode seeds the gains the new mode uses from the old mode's gains. Going to linked,
// it takes the more reducing of left and right; going back to dual mono, both channels take the
// linked value.
TEST (ChannelModeChange, LinkedGainStartsFromTheMoreReducingChannel)
{
    auto dynamics = preparedDynamics (0.0f);
    dynamics.dualMonoActive = 1;
    dynamics.limiterGainLeft = 0.4f;
    dynamics.limiterGainRight = 0.9f;
    dynamics.compGainLeft = 0.8f;
    // Even with a NaN right compressor gain, the linked value must come out as 0.8, and
    // compGainRight must be back at 1.0 after the change.
    dynamics.compGainRight = std::numeric_limits<float>::quiet_NaN();

    dynamics.changeChannelMode (0);
    EXPECT_EQ (dynamics.limiterGainLinked, 0.4f);
    EXPECT_EQ (dynamics.compGainLinked, 0.8f);
    EXPECT_EQ (dynamics.compGainRight, 1.0f);

    dynamics.changeChannelMode (1);
    EXPECT_EQ (dynamics.limiterGainRight, 0.4f);
    EXPECT_EQ (dynamics.compGainLeft, 0.8f);
    // dualMonoActive must read 1 again after switching to mode 1.
    EXPECT_EQ (dynamics.dualMonoActive, 1);
}

//==============================================================================
struct TaperCase
{
    float dB, position, tolerance;
};

// The points show an eighth of the scale per 6 dB from 0 to -18 dB (-6 dB gives 0.875) and a
// looser fit below that. The position is 0 at -80 dB and under, 1 above 0 dB, and 0 for NaN.
TEST (MeterTaper, MapsLevelsToPositions)
{
    for (const auto& c : { TaperCase { 0.0f, 1.0f, 1e-6f }, TaperCase { -6.0f, 0.875f, 1e-6f },
                           TaperCase { -12.0f, 0.75f, 1e-6f }, TaperCase { -18.0f, 0.625f, 1e-6f },
                           TaperCase { -24.0f, 0.5f, 1e-3f }, TaperCase { -30.0f, 0.446f, 1e-3f },
                           TaperCase { -60.0f, 0.179f, 1e-3f }, TaperCase { -80.0f, 0.0f, 0.0f },
                           TaperCase { -200.0f, 0.0f, 0.0f }, TaperCase { 6.0f, 1.0f, 1e-6f } })
        EXPECT_NEAR (brunolix::meterPositionForDb (c.dB), c.position, c.tolerance) << c.dB;

    EXPECT_EQ (brunolix::meterPositionForDb (std::numeric_limits<float>::quiet_NaN()), 0.0f);
}

// The envelope takes a new peak at once and otherwise falls per block. 512 samples at 48 kHz last
// about 10.7 ms, and exp(-0.0107 / 0.1) ≈ 0.899. A NaN block falls the same as silence.
TEST (MeterTaper, ReleasesPerBlockWithATenthOfASecond)
{
    float envelope = 0.0f, position = 0.0f;
    brunolix::updateMeter (envelope, position, 1.0f, rate, 512);
    EXPECT_EQ (envelope, 1.0f);
    EXPECT_EQ (position, 1.0f);

    brunolix::updateMeter (envelope, position, 0.0f, rate, 512);
    EXPECT_NEAR (envelope, 0.899f, 1e-3f);
    brunolix::updateMeter (envelope, position, std::numeric_limits<float>::quiet_NaN(), rate, 512);
    EXPECT_NEAR (envelope, 0.899f * 0.899f, 1e-3f);
}

// After a tone, the meters must reach 0 by themselves once blocks stop, driven on the message
// loop. pumpMessagesUntil runs until all three read 0, with 5000 passed as its limit.
TEST (Meters, FallToZeroOnceBlocksStopArriving)
{
    RuvellesBrunolixAudioProcessor processor;
    processor.prepareToPlay (rate, 512);

    juce::AudioBuffer<float> silence (2, 512);
    silence.clear();
    juce::MidiBuffer midi;
    // Silence leaves both meter levels at 0.
    processor.processBlock (silence, midi);
    EXPECT_EQ (processor.inputMeterLevel.load(), 0.0f);
    EXPECT_EQ (processor.outputMeterLevel.load(), 0.0f);

    juce::AudioBuffer<float> tone (2, 512);
    for (int i = 0; i < 512; ++i)
        for (int ch = 0; ch < 2; ++ch)
            tone.setSample (ch, i, 0.02f * std::sin (0.1f * static_cast<float> (i)));

    processor.processBlock (tone, midi);
    ASSERT_GT (processor.outputMeterLevel.load(), 0.0f);
    ASSERT_GT (processor.inputMeterLevel.load(), 0.0f);

    EXPECT_TRUE (brunolix::test::pumpMessagesUntil ([&]
                                                    { return processor.inputMeterLevel.load() == 0.0f
                                                          && processor.outputMeterLevel.load() == 0.0f
                                                          && processor.outputMeterEnvelope.load() == 0.0f; },
                                                    5000));
}

// The timer's fall: nothing while blocks arrive, a 0.15 s time constant after them, one sixtieth of
// a second for a first step, and never more than one time constant in a single step.
TEST (Meters, TimerFallWaitsForTheBlocksAndCapsEachStep)
{
    RuvellesBrunolixAudioProcessor processor;
    processor.prepareToPlay (rate, 512);

    // Sets both envelopes and backdates the last block and the last decay step by the given
    // seconds. A sinceLastStep of 0 stores time 0, which means there was no earlier step. Returns
    // the time it used.
    const auto seed = [&processor] (double sinceLastBlock, double sinceLastStep)
    {
        const auto now = RuvellesBrunolixAudioProcessor::nowSeconds();
        processor.inputMeterEnvelope = 0.5f;
        processor.outputMeterEnvelope = 0.25f;
        processor.lastProcessTime = now - sinceLastBlock;
        processor.lastMeterDecayTime = sinceLastStep > 0.0 ? now - sinceLastStep : 0.0;
        return now;
    };

    // A block 10 ms ago is too recent, so decayMeters leaves the envelopes as they are.
    seed (0.01, 1.0);
    processor.decayMeters();
    EXPECT_EQ (processor.inputMeterEnvelope.load(), 0.5f);
    EXPECT_EQ (processor.outputMeterEnvelope.load(), 0.25f);

    // 10 s have passed since the last step, but the step is capped at one 0.15 s time constant, so
    // exactly e^-1 of each envelope remains.
    seed (1.0, 10.0); // a stalled timer
    processor.decayMeters();
    EXPECT_FLOAT_EQ (processor.inputMeterEnvelope.load(), 0.5f * std::exp (-1.0f));
    EXPECT_FLOAT_EQ (processor.outputMeterEnvelope.load(), 0.25f * std::exp (-1.0f));
    EXPECT_GT (processor.outputMeterLevel.load(), 0.0f);
    EXPECT_LT (processor.outputMeterLevel.load(), processor.inputMeterLevel.load());

    // Without an earlier step, the first step counts 1/60 s: e^-(1/60)/0.15 ≈ 0.895.
    seed (1.0, 0.0); // no earlier step
    processor.decayMeters();
    EXPECT_FLOAT_EQ (processor.inputMeterEnvelope.load(), 0.5f * std::exp (-(1.0f / 60.0f) / 0.15f));

    // 75 ms is under the cap, so the fall is at least e^-0.5. The lower bound allows for the time
    // that passes while the test runs.
    const auto start = seed (1.0, 0.075);
    processor.decayMeters();
    const auto elapsed = RuvellesBrunolixAudioProcessor::nowSeconds() - start;
    EXPECT_LE (processor.inputMeterEnvelope.load(), 0.5f * std::exp (-0.5f) * 1.000001f);
    EXPECT_GE (processor.inputMeterEnvelope.load(), 0.5f * std::exp (-(0.075 + elapsed) / 0.15) * 0.999999f);

    // Once both fall below 1e-5 the meters rest at the bottom.
    seed (1.0, 1.0);
    // After the capped step, 2e-5 × e^-1 ≈ 7.4e-6 falls below 1e-5 along with the output, so both
    // envelopes and both levels must read 0.
    processor.inputMeterEnvelope = 2.0e-5f;
    processor.outputMeterEnvelope = 1.0e-6f;
    processor.decayMeters();
    EXPECT_EQ (processor.inputMeterEnvelope.load(), 0.0f);
    EXPECT_EQ (processor.inputMeterLevel.load(), 0.0f);
    EXPECT_EQ (processor.outputMeterLevel.load(), 0.0f);
}
} // namespace
