#include "engine/OverdriveChannel.h"

#include "engine/DspHelpers.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace brunolix
{
namespace
{

// Ramp lengths. Most are single-precision constants; the cut-offs and the placement use double,
// which at some rates gives one sample more.
constexpr float rampSeconds = 0.02f;
constexpr double cutoffRampSeconds = 0.02;
constexpr float polarityRampSeconds = 0.05f;
constexpr float dynamicsRampSeconds = 0.023f;

constexpr float maxDelaySeconds = 0.006f;
constexpr int delayLineLimit = 8192;
constexpr int delayLineHeadroom = 8;

constexpr float cutoffRateLimit = 0.49f;
constexpr float minCutoffHz = 10.0f;
constexpr float activeWeight = 1.0e-6f;
constexpr int unpreparedPassLength = 64;
constexpr int longestPass = 2048; // longer blocks run in several passes, so the scratch stays small
constexpr size_t fewMovingValues = 4;

/** fn (index) for each index of a table, each index a compile-time constant: the per-sample paths
    then step and read every smoothed value as if each were written out by name. */
template <typename Fn, size_t... index>
BRUNOLIX_ALWAYS_INLINE void forEachIndex (Fn&& fn, std::index_sequence<index...>)
{
    (fn (std::integral_constant<size_t, index>()), ...);
}

template <typename Row, size_t size, typename Fn>
BRUNOLIX_ALWAYS_INLINE void forEachIndexOf (const Row (&)[size], Fn&& fn)
{
    forEachIndex (fn, std::make_index_sequence<size>());
}

float valueOf (const ParameterValues& values, RawParam which) noexcept
{
    return values[static_cast<size_t> (which)];
}

bool isOn (const ParameterValues& values, RawParam which) noexcept
{
    return valueOf (values, which) > 0.5f;
}

float clampCutoff (float hz, double sampleRate) noexcept
{
    const auto limit = static_cast<float> (cutoffRateLimit * sampleRate);
    return hz < minCutoffHz ? minCutoffHz : juce::jmin (hz, limit);
}

float delayTime (float samples, int maximum) noexcept
{
    return std::isfinite (samples) ? juce::jlimit (0.0f, static_cast<float> (maximum), samples) : 0.0f;
}

/** The largest magnitude that enters the chain: +120 dBFS, far above any signal, and far below
    where a state of the filters before the clipper could overflow. Without it, huge but finite
    input, or input that the input gain takes past the largest float, turns those states infinite,
    then NaN, and every later sample with them. The lower the limit, the sooner the filters have
    rung out after such a burst. */
constexpr float chainInputLimit = 1.0e6f;

template <typename Signal>
BRUNOLIX_ALWAYS_INLINE Signal limitChainInput (Signal s) noexcept
{
    using Traits = LaneTraits<Signal>;
    using Real = typename Traits::Real;
    return laneMax (Traits::broadcast (static_cast<Real> (-chainInputLimit)),
                    laneMin (Traits::broadcast (static_cast<Real> (chainInputLimit)), s));
}

/** The sample value a smoothed value feeds. The mix, the bypass, Tone, Bite and the placement feed
    the weights together. */
enum class Feeds
{
    inputGain, outputGain, drive, levelFactor, hpfHz, lpfHz, polarity, delaySamples, limiterOn, release,
    channelAmount, weights
};
} // namespace

/** The values one sample is rendered with, derived from the smoothed values. */
template <typename Real>
struct BasicOverdriveChannel<Real>::SampleValues
{
    float inputGain, pre, post, bite, up, down, drive, levelFactor, outputGain;
    float release, channelAmount, limiterOn, delaySamples, polarity, wet;
    float hpfHz, lpfHz;
};


/** One sample's values on the per-sample path, worked out ahead of the passes over the block. */
template <typename Real>
struct BasicOverdriveChannel<Real>::RampValues
{
    SampleValues values;
    StateVariableDesign<Real> highPass, lowPass;
};

/** What the targets of one block are worked out from. */
template <typename Real>
struct BasicOverdriveChannel<Real>::BlockSettings
{
    const BasicOverdriveChannel& channel;
    const ParameterValues& values;
    bool stereo;
    float driveGain;
};

template <typename Real>
struct BasicOverdriveChannel<Real>::SmoothedRow
{
    Smoothed BasicOverdriveChannel::* value;
    double rampSeconds;
    float (*target) (const BlockSettings&);
    Feeds feeds;

    /** Puts the row's value where a sample's values take it. */
    BRUNOLIX_ALWAYS_INLINE void feed (SampleValues& v, float x, const BasicOverdriveChannel& c, bool stereo) const noexcept
    {
        switch (feeds)
        {
            case Feeds::inputGain:     v.inputGain = x; break;
            case Feeds::outputGain:    v.outputGain = x; break;
            case Feeds::drive:         v.drive = juce::jmax (1.0f, x); break;
            case Feeds::levelFactor:   v.levelFactor = x * c.driveCompensationGain; break;
            case Feeds::hpfHz:         v.hpfHz = x; break;
            case Feeds::lpfHz:         v.lpfHz = x; break;
            case Feeds::polarity:      v.polarity = x; break;
            case Feeds::delaySamples:  v.delaySamples = delayTime (x, c.maxDelaySamples); break;
            case Feeds::limiterOn:     v.limiterOn = x; break;
            case Feeds::release:       v.release = x; break;
            case Feeds::channelAmount: v.channelAmount = stereo ? juce::jlimit (0.0f, 1.0f, x) : 1.0f; break;
            case Feeds::weights:       break; // five values together: makeWeights
        }
    }
};

template <typename Real>
constexpr typename BasicOverdriveChannel<Real>::SmoothedRow BasicOverdriveChannel<Real>::smoothedRows[] = {
    { &BasicOverdriveChannel::wetEnableSmoothed, rampSeconds,
      [] (const BlockSettings& s) { return isOn (s.values, RawParam::bypass) ? 0.0f : 1.0f; },
      Feeds::weights },
    { &BasicOverdriveChannel::inputGainSmoothed, rampSeconds,
      [] (const BlockSettings& s) { return juce::Decibels::decibelsToGain (valueOf (s.values, RawParam::inputGain)); },
      Feeds::inputGain },
    { &BasicOverdriveChannel::outputGainSmoothed, rampSeconds,
      [] (const BlockSettings& s) { return juce::Decibels::decibelsToGain (valueOf (s.values, RawParam::outputGain)); },
      Feeds::outputGain },
    { &BasicOverdriveChannel::mixSmoothed, rampSeconds,
      [] (const BlockSettings& s) { return valueOf (s.values, RawParam::mix) / 100.0f; },
      Feeds::weights },
    { &BasicOverdriveChannel::driveGainSmoothed, rampSeconds,
      [] (const BlockSettings& s) { return s.driveGain; },
      Feeds::drive },
    { &BasicOverdriveChannel::toneSmoothed, rampSeconds,
      [] (const BlockSettings& s) { return valueOf (s.values, RawParam::tone); },
      Feeds::weights },
    { &BasicOverdriveChannel::biteSmoothed, rampSeconds,
      [] (const BlockSettings& s) { return valueOf (s.values, RawParam::bite); },
      Feeds::weights },
    { &BasicOverdriveChannel::levelGainSmoothed, rampSeconds,
      [] (const BlockSettings& s) { return juce::Decibels::decibelsToGain (valueOf (s.values, RawParam::level)); },
      Feeds::levelFactor },
    { &BasicOverdriveChannel::hpfCutoffSmoothed, cutoffRampSeconds,
      [] (const BlockSettings& s) { return clampCutoff (valueOf (s.values, RawParam::hpfHz), s.channel.sampleRate); },
      Feeds::hpfHz },
    { &BasicOverdriveChannel::lpfCutoffSmoothed, cutoffRampSeconds,
      [] (const BlockSettings& s) { return clampCutoff (valueOf (s.values, RawParam::lpfHz), s.channel.sampleRate); },
      Feeds::lpfHz },
    { &BasicOverdriveChannel::postPlacementSmoothed, cutoffRampSeconds,
      [] (const BlockSettings& s) { return readChoice (s.values, RawParam::filterPlacement) == 1 ? 1.0f : 0.0f; },
      Feeds::weights },
    { &BasicOverdriveChannel::polaritySmoothed, polarityRampSeconds,
      [] (const BlockSettings& s) { return isOn (s.values, RawParam::wetPolarity) ? -1.0f : 1.0f; },
      Feeds::polarity },
    { &BasicOverdriveChannel::delaySamplesSmoothed, dynamicsRampSeconds,
      [] (const BlockSettings& s)
      {
          const auto delay = valueOf (s.values, RawParam::delayMs) * 0.001f * static_cast<float> (s.channel.sampleRate);
          return juce::jlimit (0.0f, static_cast<float> (s.channel.maxDelaySamples), delay);
      },
      Feeds::delaySamples },
    { &BasicOverdriveChannel::limiterOnSmoothed, dynamicsRampSeconds,
      [] (const BlockSettings& s) { return s.channel.dynamics.limiterMode != 0 ? 1.0f : 0.0f; },
      Feeds::limiterOn },
    { &BasicOverdriveChannel::limiterReleaseSmoothed, dynamicsRampSeconds,
      [] (const BlockSettings& s) { return static_cast<float> (s.channel.dynamics.limiterReleaseCoeff); },
      Feeds::release },
    // On a mono bus the amount is unused, but it still has to arrive at its target, or the block
    // would never go back to the fixed-value path.
    { &BasicOverdriveChannel::dualMonoSmoothed, dynamicsRampSeconds,
      [] (const BlockSettings& s) { return s.stereo ? static_cast<float> (s.channel.dynamics.dualMonoActive) : 0.0f; },
      Feeds::channelAmount },
};

/** One sample's values spread over the lanes of a width, so the frame multiplies lane by lane. */
template <typename Real>
template <typename Lanes>
struct BasicOverdriveChannel<Real>::FrameValues
{
    using Signal = typename Lanes::Signal;
    using Filter = StateVariable<Signal>;

    Signal inputGain, pre, post, bite, up, down, drive, levelFactor, outputGain, polarity, wet;
    typename Filter::Lanes highPass, lowPass;
    Real release, channelAmount, limiterOn;
    bool preActive, postActive;

    static FrameValues of (const SampleValues& v, const StateVariableDesign<Real>& highPassDesign,
                           const StateVariableDesign<Real>& lowPassDesign) noexcept
    {
        const auto spread = [] (float x) { return LaneTraits<Signal>::broadcast (static_cast<Real> (x)); };

        return { spread (v.inputGain), spread (v.pre), spread (v.post), spread (v.bite), spread (v.up),
                 spread (v.down), spread (v.drive), spread (v.levelFactor), spread (v.outputGain),
                 spread (v.polarity), spread (v.wet),
                 Filter::Lanes::of (highPassDesign), Filter::Lanes::of (lowPassDesign),
                 static_cast<Real> (v.release), static_cast<Real> (v.channelAmount), static_cast<Real> (v.limiterOn),
                 v.pre > activeWeight, v.post > activeWeight };
    }
};

//==============================================================================
template <typename Real>
float BasicOverdriveChannel<Real>::readParameter (const RawValues& raw, RawParam which) noexcept
{
    const auto index = static_cast<size_t> (which);
    const auto& readout = rawParameterRanges[index];
    const auto* pointer = raw[index];
    // Acquire, so that a block that reads a value a state replacement wrote also sees that the
    // replacement had started (StateApplyFlags::readUndisturbed).
    auto value = pointer != nullptr ? pointer->load (std::memory_order_acquire) : readout.defaultValue;

    if (! std::isfinite (value))
        value = readout.defaultValue;

    return juce::jlimit (readout.minimum, readout.maximum, value);
}

template <typename Real>
ParameterValues BasicOverdriveChannel<Real>::readValues (const RawValues& raw) noexcept
{
    ParameterValues values;

    for (size_t i = 0; i < values.size(); ++i)
        values[i] = readParameter (raw, static_cast<RawParam> (i));

    return values;
}

template <typename Real>
int BasicOverdriveChannel<Real>::readChoice (const ParameterValues& values, RawParam which) noexcept
{
    return juce::jlimit (0, static_cast<int> (rangeOf (which).maximum), juce::roundToInt (valueOf (values, which)));
}

template <typename Real>
template <typename Lanes>
ChainState<Lanes>& BasicOverdriveChannel<Real>::stateFor() noexcept
{
    if constexpr (Lanes::numChannels == 1)
        return monoState;
    else
        return stereoState;
}

//==============================================================================
template <typename Real>
template <typename Lanes>
void BasicOverdriveChannel<Real>::designFilters (ChainState<Lanes>& state)
{
    using Coefficients = juce::dsp::IIR::Coefficients<Real>;
    using PreciseCoefficients = juce::dsp::IIR::Coefficients<typename LaneTraits<typename Lanes::Precise>::Real>;
    const auto sr = sampleRate;
    const auto gain = [] (double exponent) { return std::pow (Real (10), static_cast<Real> (exponent)); };
    const auto design = [] (const typename Coefficients::Ptr& c) { return designOf<Real> (c); };
    const auto q = [] (double value) { return static_cast<Real> (value); };

    state.inputHighPass.setDesign (design (Coefficients::makeHighPass (sr, Real (80), q (0.7))));
    state.postClipHighPass.setDesign (designOf<double> (PreciseCoefficients::makeHighPass (sr, 12.0, 0.707)));
    state.bodyLowShelf.setDesign (design (Coefficients::makeLowShelf (sr, Real (220), q (0.707), gain (0.075))));
    state.midPeak.setDesign (design (Coefficients::makePeakFilter (sr, Real (850), q (0.65), gain (0.19))));
    state.outputLowPass.setDesign (design (Coefficients::makeLowPass (sr, juce::jmin (static_cast<Real> (0.49 * sr), Real (11000)), q (0.7))));

    const std::array bite { design (Coefficients::makePeakFilter (sr, Real (2500), q (0.5), Real (1))),
                            design (Coefficients::makePeakFilter (sr, Real (2500), q (0.5), gain (0.25))) };

    // Flat, bright and dark, each a low shelf into a high shelf.
    const std::array toneLow { design (Coefficients::makeLowShelf (sr, Real (300), q (0.707), Real (1))),
                               design (Coefficients::makeLowShelf (sr, Real (300), q (0.707), gain (-0.4))),
                               design (Coefficients::makeLowShelf (sr, Real (300), q (0.707), gain (0.4))) };
    const std::array toneHigh { design (Coefficients::makeHighShelf (sr, Real (900), q (0.707), Real (1))),
                                design (Coefficients::makeHighShelf (sr, Real (900), q (0.707), gain (0.4))),
                                design (Coefficients::makeHighShelf (sr, Real (900), q (0.707), gain (-0.4))) };

    for (int ch = 0; ch < Lanes::numChannels; ++ch)
    {
        for (int b = 0; b < 2; ++b)
        {
            state.bitePre.setLaneDesign (b * Lanes::numChannels + ch, bite[static_cast<size_t> (b)]);
            state.bitePost.setLaneDesign (b * Lanes::numChannels + ch, bite[static_cast<size_t> (b)]);
        }

        for (int b = 0; b < 3; ++b)
        {
            state.toneLowShelves.setLaneDesign (b * Lanes::numChannels + ch, toneLow[static_cast<size_t> (b)]);
            state.toneHighShelves.setLaneDesign (b * Lanes::numChannels + ch, toneHigh[static_cast<size_t> (b)]);
        }
    }

    state.reset();
}

template <typename Real>
BasicOverdriveChannel<Real>::BasicOverdriveChannel()
{
    setPassLength (unpreparedPassLength);
}

template <typename Real>
BasicOverdriveChannel<Real>::~BasicOverdriveChannel() = default;

template <typename Real>
void BasicOverdriveChannel<Real>::setPassLength (int length)
{
    passLength = juce::jlimit (1, longestPass, length);
    const auto size = static_cast<size_t> (passLength);
    monoState.between.resize (size);
    stereoState.between.resize (size);
    rampValues.resize (size);
}

template <typename Real>
void BasicOverdriveChannel<Real>::prepare (double newSampleRate, int maximumBlockSize, const RawValues& raw)
{
    setPassLength (maximumBlockSize);
    sampleRate = newSampleRate;
    inverseSampleRate = 1.0 / sampleRate;

    // The HPF's and LPF's resonance, 1 / sqrt 2, taken as JUCE's state-variable filter takes it.
    const auto resonance = static_cast<Real> (1.0 / std::sqrt (2.0));
    stateVariableR2 = static_cast<Real> (1.0 / resonance);
    const auto sr = sampleRate;

    // Dynamics and channel mode: the gain states start unreduced, in the mode the parameter asks
    // for, whatever the bus width.
    const auto values = readValues (raw);
    dynamics.prepare (sr);
    dynamics.dualMonoActive = readChoice (values, RawParam::channelMode) == 1 ? 1 : 0;

    // The pedal's fixed designs, and the HPF and LPF before and after the pedal, all cleared.
    designFilters (monoState);
    designFilters (stereoState);
    lastChannels = 0;

    cutoffHpfInUse = cutoffLpfInUse = -1.0f;
    setFilterCutoffs (clampCutoff (valueOf (values, RawParam::hpfHz), sr),
                      clampCutoff (valueOf (values, RawParam::lpfHz), sr));

    // The alignment delay.
    maxDelaySamples = juce::jlimit (0, delayLineLimit, static_cast<int> (std::ceil (maxDelaySeconds * static_cast<float> (sr))));
    alignmentDelay.setMaximumDelayInSamples (maxDelaySamples + delayLineHeadroom);

    // Ramp lengths, then every smoothed value starts where the parameters are now.
    for (const auto& row : smoothedRows)
        (this->*row.value).reset (sr, row.rampSeconds);

    setTargets (values, false);

    for (const auto& row : smoothedRows)
    {
        auto& smoothed = this->*row.value;
        smoothed.setCurrentAndTargetValue (smoothed.getTargetValue());
    }

    // The mode ramp starts in the mode the gain states are in, which a mono target would hide.
    dualMonoSmoothed.setCurrentAndTargetValue (static_cast<float> (dynamics.dualMonoActive));
}

//==============================================================================
template <typename Real>
void BasicOverdriveChannel<Real>::setTargets (const ParameterValues& values, bool stereo) noexcept
{
    const auto d = driveAmount (valueOf (values, RawParam::drive));
    const auto gain = driveGain (d);
    driveCompensationGain = driveCompensation (d, gain);
    dynamics.setDriveAmount (d);

    dynamics.limiterMode = readChoice (values, RawParam::limiterMode);
    dynamics.limiterReleaseCoeff = limiterReleaseCoefficient (dynamics.limiterMode, static_cast<float> (sampleRate));

    const auto choice = readChoice (values, RawParam::channelMode) == 1 ? 1 : 0;

    if (stereo && choice != dynamics.dualMonoActive)
        dynamics.changeChannelMode (choice);

    const BlockSettings settings { *this, values, stereo, gain };

    for (const auto& row : smoothedRows)
        (this->*row.value).setTargetValue (row.target (settings));

    updateLimiterActive();
}

template <typename Real>
void BasicOverdriveChannel<Real>::updateLimiterActive() noexcept
{
    dynamics.limiterActive = limiterOnSmoothed.getCurrentValue() > BasicDynamics<Real>::limiterActiveFloor
                          || limiterOnSmoothed.getTargetValue() > BasicDynamics<Real>::limiterActiveFloor;
}

template <typename Real>
bool BasicOverdriveChannel<Real>::isSmoothing() const noexcept
{
    return std::any_of (std::begin (smoothedRows), std::end (smoothedRows),
                        [this] (const SmoothedRow& row) { return (this->*row.value).isSmoothing(); });
}

template <typename Real>
void BasicOverdriveChannel<Real>::setFilterCutoffs (float hpfHz, float lpfHz) noexcept
{
    // The pre and post filters share their cut-offs, and a cut-off that has not moved keeps its
    // coefficients: only a moving cut-off costs a tangent.
    if (hpfHz != cutoffHpfInUse)
    {
        highPassDesign = StateVariableDesign<Real>::fromRatio (hpfHz * inverseSampleRate, stateVariableR2);
        cutoffHpfInUse = hpfHz;
    }

    if (lpfHz != cutoffLpfInUse)
    {
        lowPassDesign = StateVariableDesign<Real>::fromRatio (lpfHz * inverseSampleRate, stateVariableR2);
        cutoffLpfInUse = lpfHz;
    }
}

//==============================================================================
template <typename Real>
BRUNOLIX_ALWAYS_INLINE void BasicOverdriveChannel<Real>::makeWeights (SampleValues& v) const noexcept
{
    const auto t = toneToBipolar (toneSmoothed.getCurrentValue());
    v.up = juce::jlimit (0.0f, 1.0f, t * 0.125f);
    v.down = juce::jlimit (0.0f, 1.0f, -t * 0.125f);
    v.bite = juce::jlimit (0.0f, 1.0f, biteSmoothed.getCurrentValue() * 0.1f);
    v.post = postPlacementSmoothed.getCurrentValue();
    v.pre = 1.0f - v.post;
    v.wet = mixSmoothed.getCurrentValue() * wetEnableSmoothed.getCurrentValue();
}

template <typename Real>
template <bool stepFirst>
typename BasicOverdriveChannel<Real>::SampleValues BasicOverdriveChannel<Real>::sampleValues (bool stereo) noexcept
{
    SampleValues v {};

    forEachIndexOf (smoothedRows, [&] (auto index)
    {
        const auto& row = smoothedRows[index];
        auto& smoothed = this->*row.value;

        if constexpr (stepFirst)
            row.feed (v, smoothed.getNextValue(), *this, stereo);
        else
            row.feed (v, smoothed.getCurrentValue(), *this, stereo);
    });

    makeWeights (v);
    return v;
}

//==============================================================================
// One sample of every channel from the sanitised input x through the clipper.
template <typename Real>
template <typename Lanes>
inline typename Lanes::Signal BasicOverdriveChannel<Real>::renderThroughClipper (ChainState<Lanes>& state, typename Lanes::Signal x,
                                                                                const FrameValues<Lanes>& v) noexcept
{
    constexpr auto stereo = Lanes::numChannels == 2;
    auto s = limitChainInput (x * v.inputGain);

    if (v.preActive)
    {
        const auto y = state.preLowPass.template process<false> (state.preHighPass.template process<true> (s, v.highPass), v.lowPass);
        s = s + (y - s) * v.pre;
    }

    s = state.inputHighPass.process (s);
    s = Lanes::blendBite (state.bitePre.process (Lanes::toBite (s)), v.bite);

    auto left = Lanes::channel (s, 0);
    auto right = stereo ? Lanes::channel (s, 1) : Real (0);
    dynamics.applyInputCompressor (left, right, stereo, v.channelAmount);
    return Lanes::clip (Lanes::make (left, right) * v.drive);
}

// The same sample from the clipper's output through the pedal's fixed voicing, Bite and Tone.
template <typename Real>
template <typename Lanes>
inline typename Lanes::Signal BasicOverdriveChannel<Real>::renderVoicing (ChainState<Lanes>& state, typename Lanes::Signal s,
                                                                         const FrameValues<Lanes>& v) noexcept
{
    s = Lanes::fromPrecise (state.postClipHighPass.process (Lanes::toPrecise (s)));
    s = state.bodyLowShelf.process (s);
    s = state.midPeak.process (s);
    s = Lanes::blendBite (state.bitePost.process (Lanes::toBite (s)), v.bite);

    // Flat, bright and dark run side by side, every sample, so a Tone move blends between
    // filters that have kept running.
    s = Lanes::blendTone (state.toneHighShelves.process (state.toneLowShelves.process (Lanes::toTone (s))), v.up, v.down);

    return state.outputLowPass.process (s);
}

// The same sample from the voicing's output to the mixed output.
template <typename Real>
template <typename Lanes>
inline typename Lanes::Signal BasicOverdriveChannel<Real>::renderOutputStage (ChainState<Lanes>& state, typename Lanes::Signal s,
                                                                             typename Lanes::Signal x, const FrameValues<Lanes>& v) noexcept
{
    constexpr auto stereo = Lanes::numChannels == 2;
    s = s * v.levelFactor;

    if (v.postActive)
    {
        const auto y = state.postLowPass.template process<false> (state.postHighPass.template process<true> (s, v.highPass), v.lowPass);
        s = s + (y - s) * v.post;
    }

    s = s * v.outputGain;

    auto left = Lanes::channel (s, 0);
    auto right = stereo ? Lanes::channel (s, 1) : Real (0);
    dynamics.applyOutputLimiter (left, right, stereo, v.release, v.channelAmount, v.limiterOn);

    const auto wetLeft = alignmentDelay.pushAndPop (0, left);
    const auto wetRight = stereo ? alignmentDelay.pushAndPop (1, right) : Real (0);
    const auto wet = Lanes::make (wetLeft, wetRight) * v.polarity;
    return x + (wet - x) * v.wet;
}

// The chain runs in three passes over the block, split after the clipper and after the voicing
// (and, while parameters ramp, after a first pass that works out every sample's values): each
// pass is short enough for the processor to overlap several samples of it, where one long pass
// per sample would leave most of the core waiting on the chain's serial steps.
template <typename Real>
template <typename Lanes>
void BasicOverdriveChannel<Real>::render (float* left, float* right, int numSamples, bool ramping, Peaks& peaks) noexcept
{
    using Signal = typename Lanes::Signal;
    constexpr auto stereo = Lanes::numChannels == 2;
    auto& state = stateFor<Lanes>();
    auto* between = state.between.data();
    auto inputPeak = LaneTraits<Signal>::broadcast (0);
    auto outputPeak = inputPeak;

    const auto input = [&] (int i)
    {
        return finiteOrZero (Lanes::make (static_cast<Real> (left[i]), stereo ? static_cast<Real> (right[i]) : Real (0)));
    };

    const auto front = [&] (int i, const FrameValues<Lanes>& v)
    {
        const auto x = input (i);
        inputPeak = laneMax (finiteMagnitude (x * v.inputGain), inputPeak);
        between[i] = renderThroughClipper (state, x, v);
    };

    const auto middle = [&] (int i, const FrameValues<Lanes>& v)
    {
        between[i] = renderVoicing (state, between[i], v);
    };

    const auto back = [&] (int i, const FrameValues<Lanes>& v)
    {
        const auto out = renderOutputStage (state, between[i], input (i), v);
        outputPeak = laneMax (finiteMagnitude (out), outputPeak);
        left[i] = static_cast<float> (Lanes::channel (out, 0));

        if constexpr (stereo)
            right[i] = static_cast<float> (Lanes::channel (out, 1));
    };

    if (ramping)
    {
        // Every sample's values are worked out once, ahead of the passes. When only a few values
        // move (one knob turned, the usual case), only those step and only what they feed is
        // worked out again; the others stand at their targets for the whole block.
        std::array<const SmoothedRow*, std::size (smoothedRows)> moving {};
        size_t numMoving = 0;
        auto weightsMove = false;

        for (const auto& row : smoothedRows)
        {
            if ((this->*row.value).isSmoothing())
            {
                moving[numMoving++] = &row;
                weightsMove = weightsMove || row.feeds == Feeds::weights;
            }
        }

        const auto stepOnlyMoving = numMoving <= fewMovingValues;
        auto values = sampleValues<false> (stereo);

        for (int i = 0; i < numSamples; ++i)
        {
            auto& ramp = rampValues[static_cast<size_t> (i)];

            if (stepOnlyMoving)
            {
                for (size_t k = 0; k < numMoving; ++k)
                {
                    const auto& row = *moving[k];
                    row.feed (values, (this->*row.value).getNextValue(), *this, stereo);
                }

                if (weightsMove)
                    makeWeights (values);

                ramp.values = values;
            }
            else
            {
                ramp.values = sampleValues<true> (stereo);
            }
        }

        // The filter designs in a loop of their own: each sample's design depends only on its
        // cut-offs, so the processor overlaps the long arithmetic of several samples.
        for (int i = 0; i < numSamples; ++i)
        {
            auto& ramp = rampValues[static_cast<size_t> (i)];
            setFilterCutoffs (ramp.values.hpfHz, ramp.values.lpfHz);
            ramp.highPass = highPassDesign;
            ramp.lowPass = lowPassDesign;
        }

        for (int i = 0; i < numSamples; ++i)
        {
            const auto& ramp = rampValues[static_cast<size_t> (i)];
            front (i, FrameValues<Lanes>::of (ramp.values, ramp.highPass, ramp.lowPass));
        }

        for (int i = 0; i < numSamples; ++i)
        {
            const auto& ramp = rampValues[static_cast<size_t> (i)];
            middle (i, FrameValues<Lanes>::of (ramp.values, ramp.highPass, ramp.lowPass));
        }

        for (int i = 0; i < numSamples; ++i)
        {
            const auto& ramp = rampValues[static_cast<size_t> (i)];
            alignmentDelay.setDelay (ramp.values.delaySamples);
            back (i, FrameValues<Lanes>::of (ramp.values, ramp.highPass, ramp.lowPass));
        }
    }
    else
    {
        const auto values = sampleValues<false> (stereo);
        setFilterCutoffs (values.hpfHz, values.lpfHz);
        alignmentDelay.setDelay (values.delaySamples);
        const auto v = FrameValues<Lanes>::of (values, highPassDesign, lowPassDesign);

        for (int i = 0; i < numSamples; ++i)
            front (i, v);

        for (int i = 0; i < numSamples; ++i)
            middle (i, v);

        for (int i = 0; i < numSamples; ++i)
            back (i, v);
    }

    for (int ch = 0; ch < Lanes::numChannels; ++ch)
    {
        peaks.input = juce::jmax (peaks.input, static_cast<float> (Lanes::channel (inputPeak, ch)));
        peaks.output = juce::jmax (peaks.output, static_cast<float> (Lanes::channel (outputPeak, ch)));
    }
}

template <typename Real>
typename BasicOverdriveChannel<Real>::Peaks BasicOverdriveChannel<Real>::process (float* left, float* right, int numSamples,
                                                                                  const ParameterValues& values) noexcept
{
    setTargets (values, right != nullptr);
    return renderBlock (left, right, numSamples);
}

template <typename Real>
typename BasicOverdriveChannel<Real>::Peaks
BasicOverdriveChannel<Real>::processWithTargetsHeld (float* left, float* right, int numSamples) noexcept
{
    // Of the targets, only the channel-mode amount depends on the bus width, which a host may
    // change between any two blocks; it follows the width as setTargets has it follow.
    dualMonoSmoothed.setTargetValue (right != nullptr ? static_cast<float> (dynamics.dualMonoActive) : 0.0f);
    updateLimiterActive();
    return renderBlock (left, right, numSamples);
}

template <typename Real>
typename BasicOverdriveChannel<Real>::Peaks BasicOverdriveChannel<Real>::renderBlock (float* left, float* right,
                                                                                      int numSamples) noexcept
{
    Peaks peaks;
    const auto stereo = right != nullptr;
    const auto channels = stereo ? 2 : 1;

    if (lastChannels != 0 && channels != lastChannels)
    {
        if (stereo)
            stereoState.takeLeftChannelFrom (monoState);
        else
            monoState.takeLeftChannelFrom (stereoState);
    }

    lastChannels = channels;
    const auto ramping = isSmoothing();

    // In passes no longer than the scratch space, which the preparation sized for its blocks.
    for (int start = 0; start < numSamples; start += passLength)
    {
        const auto length = juce::jmin (passLength, numSamples - start);

        if (stereo)
            render<StereoLanes> (left + start, right + start, length, ramping, peaks);
        else
            render<MonoLanes> (left + start, nullptr, length, ramping, peaks);
    }

    if (! dynamics.limiterActive)
    {
        dynamics.resetLimiterGains();
        limiterOnSmoothed.skip (numSamples);
        limiterReleaseSmoothed.skip (numSamples);
    }

    return peaks;
}

template class BasicOverdriveChannel<float>;
template class BasicOverdriveChannel<double>;
} // namespace brunolix
