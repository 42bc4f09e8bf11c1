#include <gtest/gtest.h>

#include "common/CaseNames.h"

#include "engine/DspHelpers.h"
#include "ChainScenarios.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <utility>

namespace
{
using namespace brunolix::test;

constexpr double rate = 48000.0;

//==============================================================================
struct DriveCase
{
    float knob, gain, levelFactor;
};

TEST (DriveLaw, GainAndLevelFactorAtThreeKnobPositions)
{
    for (const auto& c : { DriveCase { 0.0f, 2.04f, 0.783f }, DriveCase { 5.0f, 7.81f, 0.571f },
                           DriveCase { 10.0f, 53.8f, 0.320f } })
    {
        const auto d = brunolix::driveAmount (c.knob);
        const auto gain = brunolix::driveGain (d);
        EXPECT_NEAR (gain, c.gain, c.gain * 0.003f) << c.knob;
        EXPECT_NEAR (brunolix::driveCompensation (d, gain), c.levelFactor, 0.0015f) << c.knob;
    }
}

// Small signals keep the clipper and the compressor linear, so the chain's gain is drive gain x
// level factor x make-up: from about 2.04 x 0.783 at Drive 0 to 53.8 x 0.320 x (+5 dB) at Drive 10.
TEST (DriveLaw, SmallSignalGainRisesWithTheDriveAsTheLawSays)
{
    const auto measure = [] (float drive)
    {
        SoundRig rig;
        rig.set ("ts9DriveKnob", drive);
        rig.prepareAgain();
        const auto in = sine (1000.0, rate, 24000, 1.0e-3f);
        return rms (rig.render ({ in, in })[0], 12000);
    };

    const auto expected = (53.8 * 0.320 * std::pow (10.0, 5.0 / 20.0)) / (2.04 * 0.783);
    EXPECT_NEAR (toDb (measure (10.0f) / measure (0.0f)), toDb (expected), 0.1);
}

//==============================================================================
struct ToneCase
{
    const char* id;
    float value;
    double frequency;
    double expectedDb; // against Tone 5, Bite 0
    double toleranceDb;
};

class ToneAndBite : public ::testing::TestWithParam<ToneCase>
{
};

// Against the neutral setting, the extremes show exactly the bright, dark and presence designs:
// had Tone 5 / Bite 0 coloured the sound, these ratios would be off.
TEST_P (ToneAndBite, ChangeTheResponseByTheirDesignsOnly)
{
    const auto& c = GetParam();
    const auto measure = [&c] (bool changed)
    {
        SoundRig rig;
        rig.set ("ts9DriveKnob", 0.0f);

        if (changed)
            rig.set (c.id, c.value);

        rig.prepareAgain();
        const auto in = sine (c.frequency, rate, 24000, 1.0e-3f);
        return rms (rig.render ({ in })[0], 12000);
    };

    EXPECT_NEAR (toDb (measure (true) / measure (false)), c.expectedDb, c.toleranceDb);
}

INSTANTIATE_TEST_SUITE_P (Extremes, ToneAndBite,
                          ::testing::Values (ToneCase { "ts9ToneKnob", 10.0f, 40.0, -8.0, 0.35 },
                                             ToneCase { "ts9ToneKnob", 10.0f, 15000.0, 8.0, 0.35 },
                                             ToneCase { "ts9ToneKnob", 0.0f, 40.0, 8.0, 0.35 },
                                             ToneCase { "ts9ToneKnob", 0.0f, 15000.0, -8.0, 0.35 },
                                             ToneCase { "ts9BiteKnob", 10.0f, 2500.0, 10.0, 0.1 },
                                             ToneCase { "ts9BiteKnob", 10.0f, 40.0, 0.0, 0.1 }),
                          [] (const auto& row)
                          {
                              return brunolix::test::caseNameFrom (row.param.id) + "_" + brunolix::test::caseNameFrom (row.param.value)
                                     + "_At" + brunolix::test::caseNameFrom (row.param.frequency) + "Hz";
                          });

//==============================================================================
struct DryCase
{
    const char* id;
    float value;
};

class DryOutput : public ::testing::TestWithParam<DryCase>
{
};

TEST_P (DryOutput, EqualsTheInputOnceTheRampIsOver)
{
    SoundRig rig;
    auto in = noise (8192, 0.8f);
    rig.set ("ts9DriveKnob", 10.0f);
    rig.set ("limiterButton", 2.0f);
    rig.set ("msDelayForPhase", 3.3f);
    rig.render ({ noise (4096, 0.5f, 7), noise (4096, 0.5f, 8) });

    rig.set (GetParam().id, GetParam().value);
    in[5000] = std::numeric_limits<float>::quiet_NaN();
    in[6000] = std::numeric_limits<float>::infinity();
    const auto out = rig.render ({ in, in });

    for (size_t i = 1024; i < in.size(); ++i)
    {
        const auto expected = std::isfinite (in[i]) ? in[i] : 0.0f;
        ASSERT_EQ (out[0][i], expected) << i;
        ASSERT_EQ (out[1][i], expected) << i;
    }
}

INSTANTIATE_TEST_SUITE_P (MixAndBypass, DryOutput,
                          ::testing::Values (DryCase { "globalMix", 0.0f }, DryCase { "bypassOn", 1.0f }),
                          brunolix::test::NamedBy<&DryCase::id> {});

//==============================================================================
TEST (AlignmentDelay, Delays288SamplesAt48kOnTheWetPathOnly)
{
    const auto in = noise (4096, 0.5f);

    SoundRig straight;
    const auto reference = straight.render ({ in, in });

    SoundRig delayed;
    delayed.set ("msDelayForPhase", 6.0f);
    delayed.prepareAgain();
    const auto wet = delayed.render ({ in, in });

    EXPECT_EQ (delayed.processor->overdriveChannel.getMaxDelaySamples(), 288);

    for (size_t i = 0; i < 288; ++i)
        ASSERT_EQ (wet[0][i], 0.0f) << i;

    // The mix adds and removes the dry signal, so the copies agree to rounding only.
    for (size_t i = 288; i < in.size(); ++i)
        ASSERT_NEAR (wet[0][i], reference[0][i - 288], 1.0e-6f) << i;

    // Half wet: the dry half arrives at once.
    SoundRig half;
    half.set ("msDelayForPhase", 6.0f);
    half.set ("globalMix", 50.0f);
    half.prepareAgain();
    const auto mixed = half.render ({ in, in });

    for (size_t i = 0; i < 288; ++i)
        ASSERT_FLOAT_EQ (mixed[1][i], 0.5f * in[i]) << i;
}

TEST (PhaseFlip, AtHalfMixGivesTheAverageOfDryAndInvertedWet)
{
    const auto in = noise (4096, 0.5f);

    SoundRig plain;
    const auto wet = plain.render ({ in, in });

    SoundRig flipped;
    flipped.set ("wetPolarity", 1.0f);
    flipped.set ("globalMix", 50.0f);
    flipped.prepareAgain();
    const auto out = flipped.render ({ in, in });

    for (size_t i = 0; i < in.size(); ++i)
        ASSERT_NEAR (out[0][i], 0.5f * (in[i] - wet[0][i]), 1.0e-6f) << i;
}

//==============================================================================
TEST (BlockFrame, OversizedBlocksAreProcessedInPreparedChunks)
{
    constexpr int blockSize = 64;
    const auto in = noise (3 * blockSize + 1, 0.9f);

    SoundRig whole (rate, blockSize);
    whole.set ("hpfHz", 500.0f); // a ramp running through the chunks
    const auto before = whole.processor->lastProcessTime.load();
    const auto oneCall = whole.render ({ in, in }, 3 * blockSize + 1);
    EXPECT_GT (whole.processor->lastProcessTime.load(), before);

    SoundRig split (rate, blockSize);
    split.set ("hpfHz", 500.0f);
    const auto inPieces = split.render ({ in, in }, blockSize);

    EXPECT_EQ (oneCall, inPieces);
    EXPECT_EQ (whole.processor->outputMeterEnvelope.load(), split.processor->outputMeterEnvelope.load());
}

TEST (BlockFrame, NonFiniteInputBecomesSilenceAndTheOutputStaysFinite)
{
    SoundRig rig;
    rig.set ("limiterButton", 1.0f);
    auto in = noise (2048, 0.5f);

    for (size_t i = 100; i < in.size(); i += 97)
        in[i] = (i % 2 == 0) ? std::numeric_limits<float>::quiet_NaN() : -std::numeric_limits<float>::infinity();

    const auto out = rig.render ({ in, in });

    for (const auto& channel : out)
        for (auto v : channel)
            ASSERT_TRUE (std::isfinite (v));

    EXPECT_TRUE (std::isfinite (rig.processor->inputMeterLevel.load()));
    EXPECT_GT (rig.processor->outputMeterLevel.load(), 0.0f);
}

//==============================================================================
struct BurstCase
{
    const char* name;
    float burst;      // every sample of the burst, or every other one when alternating
    bool alternating; // the samples between take the opposite sign
    int channels;
    bool leftOnly; // the right channel keeps the tone through the burst
    std::vector<Setting> settings;
};

void PrintTo (const BurstCase& c, std::ostream* os) { *os << c.name; }

class HugeBurst : public ::testing::TestWithParam<BurstCase>
{
};

// Huge samples are finite, so they pass the input's check; the chain must still keep every state
// finite, or every later sample is NaN until the next preparation. Once the burst has passed,
// the output is finite within a block and, when the filters and the dynamics have settled, sounds
// as if the burst had never been.
TEST_P (HugeBurst, LeavesTheOutputFiniteWithinABlockAndTheSoundRecovers)
{
    constexpr int blockSize = 512;
    constexpr int burstStart = 24000, burstLength = 64;
    constexpr int length = 4 * 48000;
    constexpr size_t settledFrom = 3 * 48000;
    const auto& c = GetParam();

    const auto make = [&c] (SoundRig& rig)
    {
        for (const auto& setting : c.settings)
            rig.set (setting.id, setting.value);

        rig.prepareAgain();
    };

    Channels clean;

    for (int ch = 0; ch < c.channels; ++ch)
        clean.push_back (sine (220.0 + 110.0 * ch, rate, length, 0.3f));

    auto burst = clean;

    for (int ch = 0; ch < (c.leftOnly ? 1 : c.channels); ++ch)
        for (int i = 0; i < burstLength; ++i)
            burst[(size_t) ch][(size_t) (burstStart + i)] = c.alternating && i % 2 == 1 ? -c.burst : c.burst;

    SoundRig rig (rate, blockSize), fresh (rate, blockSize);
    make (rig);
    make (fresh);
    const auto out = rig.render (burst);
    const auto expected = fresh.render (clean);

    for (size_t ch = 0; ch < out.size(); ++ch)
    {
        for (size_t i = burstStart + burstLength + blockSize; i < out[ch].size(); ++i)
            ASSERT_TRUE (std::isfinite (out[ch][i])) << "channel " << ch << ", sample " << i;

        // As after any loud passage, the compressor's release in float stalls a little short of
        // where a fresh compressor stands: settled means within -40 dB of the clean output.
        auto peak = 0.0f, largestError = 0.0f;

        for (size_t i = settledFrom; i < out[ch].size(); ++i)
        {
            peak = std::max (peak, std::abs (expected[ch][i]));
            largestError = std::max (largestError, std::abs (out[ch][i] - expected[ch][i]));
        }

        std::printf ("channel %zu: largest error %.3g against a peak of %.3g\n", ch, (double) largestError,
                     (double) peak);
        EXPECT_LE (largestError, 0.01f * peak) << "channel " << ch;
    }

    EXPECT_TRUE (std::isfinite (rig.processor->inputMeterEnvelope.load()));
    EXPECT_TRUE (std::isfinite (rig.processor->outputMeterEnvelope.load()));
    EXPECT_GT (rig.processor->outputMeterLevel.load(), 0.0f);
}

constexpr float largest = std::numeric_limits<float>::max();

INSTANTIATE_TEST_SUITE_P (
    BlockFrame, HugeBurst,
    ::testing::Values (
        BurstCase { "LargestFloatStereo", largest, false, 2, false, {} },
        BurstCase { "LargestNegativeFloatMono", -largest, false, 1, false, {} },
        BurstCase { "TenToThe37ThroughPlus30dBInputStereoSafeLimiter", 1.0e37f, false, 2, false,
                    { { "inputGain", 30.0f }, { "limiterButton", 1.0f } } },
        BurstCase { "TenToThe37ThroughPlus30dBInputMono", 1.0e37f, false, 1, false, { { "inputGain", 30.0f } } },
        BurstCase { "AlternatingLargestDualMonoAggroLimiter", largest, true, 2, false,
                    { { "channelMode", 1.0f }, { "limiterButton", 2.0f }, { "ts9BiteKnob", 10.0f } } },
        BurstCase { "LeftOnlyLinkedPostFilters", largest, false, 2, true,
                    { { "filterButton", 1.0f }, { "hpfHz", 80.0f }, { "lpfHz", 8000.0f }, { "limiterButton", 1.0f } } },
        BurstCase { "NegativeThroughPlus30dBOutputAtHalfMixDelayed", -largest, false, 2, false,
                    { { "inputGain", 30.0f }, { "outputGain", 30.0f }, { "globalMix", 50.0f }, { "msDelayForPhase", 6.0f },
                      { "ts9DriveKnob", 10.0f }, { "wetPolarity", 1.0f } } }),
    CaseName());

struct ApplyingCase
{
    const char* name;
    int channels;
    bool rampUnderWay; // a knob moved just before the state starts, its ramp not over
};

void PrintTo (const ApplyingCase& c, std::ostream* os) { *os << c.name; }

class StateBeingApplied : public ::testing::TestWithParam<ApplyingCase>
{
};

// A slot switch, a preset load or a host restore replaces the tree while blocks keep coming. The
// blocks meanwhile must neither pass the input dry (a click at each edge) nor read values from a
// half-replaced tree: they sound exactly as blocks in which nothing changed, and the new state
// ramps in once it is there, as any change does.
TEST_P (StateBeingApplied, BlocksRenderWithTheValuesOfTheBlockBeforeAndTheNewStateRampsIn)
{
    constexpr int blockSize = 64, blocksBefore = 10, blocksApplying = 6, blocks = 60;
    constexpr int length = blocks * blockSize;
    const auto& c = GetParam();
    const std::vector<Setting> newState { { "inputGain", 6.0f },    { "ts9DriveKnob", 10.0f },
                                          { "ts9ToneKnob", 9.0f },  { "limiterButton", 2.0f },
                                          { "filterButton", 1.0f }, { "msDelayForPhase", 3.0f },
                                          { "channelMode", 1.0f },  { "globalMix", 70.0f },
                                          { "wetPolarity", 1.0f } };

    Channels in;

    for (int ch = 0; ch < c.channels; ++ch)
    {
        in.push_back (noise (length, 0.5f, 1 + ch));
        in.back()[(size_t) ((blocksBefore + 1) * blockSize + 5)] = std::numeric_limits<float>::quiet_NaN();
        in.back()[(size_t) ((blocksBefore + 2) * blockSize + 9)] = -std::numeric_limits<float>::infinity();
    }

    // The rigs render the same blocks; one meets the new state while the flag is up, one only
    // once the applying blocks are over, and one never.
    enum class NewState
    {
        whileApplying,
        afterwards,
        never
    };

    struct Run
    {
        SoundRig rig { rate, blockSize };
        Channels out;
        std::vector<float> outputEnvelopes;
    };

    const auto render = [&] (NewState when)
    {
        Run run;
        run.rig.set ("ts9DriveKnob", 3.0f);
        run.rig.set ("ts9LevelKnob", -3.0f);
        run.rig.prepareAgain();
        run.out = in;
        juce::MidiBuffer midi;
        std::optional<ScopedStateApply> applying;

        for (int k = 0; k < blocks; ++k)
        {
            if (c.rampUnderWay && k == blocksBefore - 2)
                run.rig.set ("ts9LevelKnob", 6.0f);

            if (k == blocksBefore)
            {
                applying.emplace (&run.rig.processor->stateApplyFlags);

                if (when == NewState::whileApplying)
                    for (const auto& setting : newState)
                        run.rig.set (setting.id, setting.value);
            }

            if (k == blocksBefore + blocksApplying)
            {
                applying.reset();

                if (when == NewState::afterwards)
                    for (const auto& setting : newState)
                        run.rig.set (setting.id, setting.value);
            }

            std::vector<float*> pointers;

            for (auto& channel : run.out)
                pointers.push_back (channel.data());

            juce::AudioBuffer<float> buffer (pointers.data(), c.channels, k * blockSize, blockSize);
            run.rig.processor->processBlock (buffer, midi);
            run.outputEnvelopes.push_back (run.rig.processor->outputMeterEnvelope.load());
        }

        return run;
    };

    const auto applied = render (NewState::whileApplying);
    const auto ordinary = render (NewState::afterwards);

    EXPECT_EQ (applied.out, ordinary.out);
    EXPECT_EQ (applied.outputEnvelopes, ordinary.outputEnvelopes);

    for (int k = blocksBefore; k < blocksBefore + blocksApplying; ++k)
    {
        EXPECT_GT (applied.outputEnvelopes[(size_t) k], 0.0f) << "block " << k;

        for (size_t ch = 0; ch < in.size(); ++ch)
        {
            const auto from = in[ch].begin() + k * blockSize;
            EXPECT_FALSE (std::equal (from, from + blockSize, applied.out[ch].begin() + k * blockSize))
                << "block " << k << " passed dry";

            for (int i = k * blockSize; i < (k + 1) * blockSize; ++i)
                ASSERT_TRUE (std::isfinite (applied.out[ch][(size_t) i])) << i;
        }
    }

    // The new state did arrive.
    EXPECT_NE (applied.out, render (NewState::never).out);
}

INSTANTIATE_TEST_SUITE_P (BlockFrame, StateBeingApplied,
                          ::testing::Values (ApplyingCase { "Stereo", 2, false }, ApplyingCase { "Mono", 1, false },
                                             ApplyingCase { "StereoWithARampUnderWay", 2, true },
                                             ApplyingCase { "MonoWithARampUnderWay", 1, true }),
                          CaseName());

//==============================================================================
// What a replacement does between the moment a block has looked for one and the moment it reads the
// parameters; the block calls it once, then it is spent.
std::function<void (RuvellesBrunolixAudioProcessor&)> betweenTheBlocksReads;

void runBetweenTheBlocksReads (RuvellesBrunolixAudioProcessor& processor)
{
    if (auto replacement = std::exchange (betweenTheBlocksReads, nullptr))
        replacement (processor);
}

const Setting replacingState[] = { { "inputGain", 6.0f },      { "ts9DriveKnob", 10.0f },   { "ts9ToneKnob", 9.0f },
                                   { "limiterButton", 2.0f },  { "filterButton", 1.0f },    { "msDelayForPhase", 3.0f },
                                   { "globalMix", 70.0f },     { "wetPolarity", 1.0f } };

/** Sets the replacing state's settings from one index up to another. */
void setReplacingState (SoundRig& rig, size_t from, size_t to = std::size (replacingState))
{
    for (auto i = from; i < to; ++i)
        rig.set (replacingState[i].id, replacingState[i].value);
}

struct MidReadCase
{
    const char* name;
    // Put into the block's read; whatever it leaves raised, `after` finishes once the block is over.
    std::function<void (SoundRig&)> during, after;
    // The same change made plainly, before the block after.
    std::function<void (SoundRig&)> plainly;
};

class AReplacementDuringTheBlocksRead : public ::testing::TestWithParam<MidReadCase> {};

// A replacement may start after a block has looked for one and before it has read every parameter:
// that block must keep the targets of the block before rather than take part of each state, and the
// new state ramps in from the next block, just as when the same change arrives between two blocks.
TEST_P (AReplacementDuringTheBlocksRead, LeavesTheBlockOnTheLastValues)
{
    constexpr int blockSize = 64, blocks = 30, changedBlock = 10;
    const auto& c = GetParam();

    const auto render = [&] (bool midRead, bool change)
    {
        SoundRig rig (rate, blockSize);
        rig.set ("ts9DriveKnob", 3.0f);
        rig.set ("ts9LevelKnob", -3.0f);
        // Slot B holds the new state, for the cases that switch to it.
        rig.processor->switchToSlotB();
        setReplacingState (rig, 0);
        rig.processor->switchToSlotA();
        rig.prepareAgain();

        Channels out { noise (blocks * blockSize, 0.5f, 1), noise (blocks * blockSize, 0.5f, 2) };
        juce::MidiBuffer midi;

        for (int k = 0; k < blocks; ++k)
        {
            if (change && k == changedBlock)
            {
                if (midRead)
                {
                    betweenTheBlocksReads = [&] (RuvellesBrunolixAudioProcessor&) { c.during (rig); };
                    rig.processor->beforeBlockValuesRead = runBetweenTheBlocksReads;
                }
            }

            if (change && ! midRead && k == changedBlock + 1)
                c.plainly (rig);

            float* pointers[] = { out[0].data(), out[1].data() };
            juce::AudioBuffer<float> buffer (pointers, 2, k * blockSize, blockSize);
            rig.processor->processBlock (buffer, midi);

            if (change && midRead && k == changedBlock)
            {
                EXPECT_EQ (betweenTheBlocksReads, nullptr) << "the block never read in between";
                rig.processor->beforeBlockValuesRead = nullptr;
                c.after (rig);
            }
        }

        return out;
    };

    const auto midRead = render (true, true);
    EXPECT_EQ (midRead, render (false, true));
    EXPECT_NE (midRead, render (false, false)) << "the new state never arrived";
}

std::unique_ptr<ScopedStateApply> replacementUnderWay;

INSTANTIATE_TEST_SUITE_P (
    BlockFrame, AReplacementDuringTheBlocksRead,
    ::testing::Values (
        MidReadCase { "ASlotSwitchStartsAndEnds", [] (SoundRig& rig) { rig.processor->switchToSlotB(); },
                      [] (SoundRig&) {}, [] (SoundRig& rig) { rig.processor->switchToSlotB(); } },
        MidReadCase { "AReplacementIsStillUnderWay",
                      [] (SoundRig& rig)
                      {
                          replacementUnderWay = std::make_unique<ScopedStateApply> (&rig.processor->stateApplyFlags);
                          setReplacingState (rig, 0, std::size (replacingState) / 2);
                      },
                      [] (SoundRig& rig)
                      {
                          setReplacingState (rig, std::size (replacingState) / 2);
                          replacementUnderWay.reset();
                      },
                      [] (SoundRig& rig) { setReplacingState (rig, 0); } }),
    CaseName());

TEST (BlockFrame, BeforeThePreparationAudioPassesCleaned)
{
    RuvellesBrunolixAudioProcessor processor;
    juce::AudioBuffer<float> buffer (2, 300);
    juce::MidiBuffer midi;

    for (int i = 0; i < 300; ++i)
        for (int ch = 0; ch < 2; ++ch)
            buffer.setSample (ch, i, i == 7 ? std::numeric_limits<float>::infinity() : 0.001f * static_cast<float> (i));

    processor.processBlock (buffer, midi);

    for (int i = 0; i < 300; ++i)
        EXPECT_EQ (buffer.getSample (1, i), i == 7 ? 0.0f : 0.001f * static_cast<float> (i));
}

// A host that reports one rate but prepares another must not push the cut-offs past Nyquist.
TEST (BlockFrame, BlocksRunAtThePreparedRate)
{
    SoundRig rig (22050.0);
    rig.processor->setRateAndBufferSizeDetails (96000.0, 512);
    rig.set ("filterButton", 1.0f);
    const auto out = rig.render ({ noise (22050, 0.5f), noise (22050, 0.5f, 2) });

    for (auto v : out[0])
        ASSERT_LT (std::abs (v), 4.0f);
}

struct StoppedPlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (playing);
        return info;
    }

    bool playing = false;
};

TEST (BlockFrame, TransportFollowsThePlayHead)
{
    SoundRig rig;
    rig.render ({ noise (64, 0.1f) });
    EXPECT_TRUE (rig.processor->transportActive.load());

    StoppedPlayHead head;
    rig.processor->setPlayHead (&head);
    rig.render ({ noise (64, 0.1f) });
    EXPECT_FALSE (rig.processor->transportActive.load());

    head.playing = true;
    rig.render ({ noise (64, 0.1f) });
    EXPECT_TRUE (rig.processor->transportActive.load());
    rig.processor->setPlayHead (nullptr);
}

//==============================================================================
struct RampCase
{
    const char* id;
    float value;
    int samples; // at 48 kHz
};

class RampLength : public ::testing::TestWithParam<RampCase>
{
};

TEST_P (RampLength, PerSampleSmoothingLastsExactlyTheRamp)
{
    const auto& c = GetParam();
    SoundRig rig;
    rig.render ({ noise (256, 0.3f), noise (256, 0.3f) });
    ASSERT_FALSE (rig.processor->overdriveChannel.isSmoothing());

    rig.set (c.id, c.value);
    rig.render ({ noise (c.samples - 1, 0.3f), noise (c.samples - 1, 0.3f) }, 100);
    EXPECT_TRUE (rig.processor->overdriveChannel.isSmoothing());

    rig.render ({ noise (1, 0.3f), noise (1, 0.3f) });
    EXPECT_FALSE (rig.processor->overdriveChannel.isSmoothing());
}

// 0.02 s in single precision is one sample short of 960 at 48 kHz; the cut-offs and the placement
// ramp in double precision.
INSTANTIATE_TEST_SUITE_P (EachKind, RampLength,
                          ::testing::Values (RampCase { "ts9DriveKnob", 7.0f, 959 },
                                             RampCase { "globalMix", 40.0f, 959 },
                                             RampCase { "bypassOn", 1.0f, 959 },
                                             RampCase { "hpfHz", 300.0f, 960 },
                                             RampCase { "filterButton", 1.0f, 960 },
                                             RampCase { "wetPolarity", 1.0f, 2400 },
                                             RampCase { "limiterButton", 1.0f, 1104 },
                                             RampCase { "channelMode", 1.0f, 1104 },
                                             RampCase { "msDelayForPhase", 2.0f, 1104 }),
                          brunolix::test::NamedBy<&RampCase::id> {});

TEST (ChannelMode, OnAMonoBusItSettlesAndChangesNothing)
{
    const auto in = noise (4800, 1.5f);

    SoundRig dual;
    dual.set ("channelMode", 1.0f);
    dual.set ("limiterButton", 1.0f);
    dual.set ("ts9DriveKnob", 9.0f);
    dual.prepareAgain();
    const auto dualOut = dual.render ({ in });
    EXPECT_FALSE (dual.processor->overdriveChannel.isSmoothing());

    SoundRig linked;
    linked.set ("limiterButton", 1.0f);
    linked.set ("ts9DriveKnob", 9.0f);
    linked.prepareAgain();
    EXPECT_EQ (dualOut, linked.render ({ in }));
}

TEST (Limiter, HoldsTheCeilingInTheChainAndOffLetsPeaksThrough)
{
    const auto in = sine (220.0, rate, 9600, 0.9f);

    for (auto mode : { 0.0f, 1.0f, 2.0f })
    {
        SoundRig rig;
        rig.set ("outputGain", 24.0f);
        rig.set ("ts9LevelKnob", 12.0f);
        rig.set ("limiterButton", mode);
        rig.prepareAgain();
        const auto out = rig.render ({ in, in });

        float peak = 0.0f;
        for (auto v : out[0])
            peak = std::max (peak, std::abs (v));

        if (mode == 0.0f)
            EXPECT_GT (peak, 2.0f);
        else
            EXPECT_LE (peak, std::pow (10.0f, -0.003f / 20.0f)) << mode;
    }
}
} // namespace

namespace
{
// The stereo frame renders both channels side by side; with the dynamics kept out of the way
// (Drive 0 has no make-up, the limiter is off, "Stereo" links) each channel must come out exactly
// as the mono frame renders it, through both paths and both filter placements.
TEST (StereoFrame, RendersEachChannelExactlyAsTheMonoFrame)
{
    const auto in = noise (12000, 0.9f);
    const auto configure = [] (SoundRig& rig)
    {
        rig.set ("ts9DriveKnob", 0.0f);
        rig.set ("ts9BiteKnob", 4.0f);
        rig.set ("ts9ToneKnob", 8.0f);
        rig.set ("hpfHz", 120.0f);
        rig.set ("lpfHz", 5000.0f);
        rig.set ("msDelayForPhase", 1.37f);
        rig.prepareAgain();
    };
    const auto move = [] (SoundRig& rig, int step)
    {
        rig.set ("filterButton", step % 2 == 0 ? 1.0f : 0.0f);
        rig.set ("hpfHz", 120.0f + 50.0f * static_cast<float> (step));
        rig.set ("ts9ToneKnob", 2.0f + static_cast<float> (step));
    };

    SoundRig stereo, mono;
    configure (stereo);
    configure (mono);

    for (int step = 0; step < 4; ++step)
    {
        move (stereo, step);
        move (mono, step);
        const auto both = stereo.render ({ in, in });
        const auto one = mono.render ({ in });
        ASSERT_EQ (both[0], one[0]) << step;
        ASSERT_EQ (both[1], one[0]) << step;
    }
}
} // namespace

namespace
{
// The chain renders long blocks in several shorter passes; with nothing moving, the length of the
// host's blocks changes nothing in the output.
TEST (BlockFrame, LongBlocksSoundExactlyLikeShortOnes)
{
    const auto in = noise (8192 * 2, 0.7f);
    SoundRig longBlocks (48000.0, 8192), shortBlocks (48000.0, 512);

    for (auto* rig : { &longBlocks, &shortBlocks })
    {
        rig->set ("ts9DriveKnob", 8.0f);
        rig->set ("limiterButton", 1.0f);
        rig->set ("msDelayForPhase", 2.0f);
        rig->set ("filterButton", 1.0f);
        rig->prepareAgain();
    }

    const auto a = longBlocks.render ({ in, in });
    const auto b = shortBlocks.render ({ in, in });
    ASSERT_EQ (a, b);
}

// Blocks of one and two channels may follow each other without a new preparation: the left
// channel's filters run on through the change of width as if every block had been mono. (The
// input stays below the compressor's threshold: its linked gain rests while blocks are mono.)
TEST (StereoFrame, ChangingTheBlockWidthContinuesTheLeftChannel)
{
    const auto in = noise (512 * 12, 0.3f);
    SoundRig mixed, mono;

    for (auto* rig : { &mixed, &mono })
    {
        rig->set ("ts9DriveKnob", 0.0f);
        rig->set ("ts9BiteKnob", 6.0f);
        rig->set ("ts9ToneKnob", 2.0f);
        rig->set ("filterButton", 1.0f);
        rig->set ("hpfHz", 90.0f);
        rig->prepareAgain();
    }

    for (int block = 0; block < 12; ++block)
    {
        const auto start = in.begin() + block * 512;
        const std::vector<float> part (start, start + 512);
        const auto both = (block / 3) % 2 == 0 ? mixed.render ({ part, part }) : mixed.render ({ part });
        const auto one = mono.render ({ part });
        ASSERT_EQ (both[0], one[0]) << block;
    }
}
} // namespace
