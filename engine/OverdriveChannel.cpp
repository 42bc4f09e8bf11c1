#include "engine/OverdriveChannel.h"

#include "engine/DspHelpers.h"

#include <algorithm>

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

bool isOn (const OverdriveChannel::RawValues& raw, RawParam which) noexcept
{
    return OverdriveChannel::readParameter (raw, which) > 0.5f;
}

float sanitise (float x) noexcept { return std::isfinite (x) ? x : 0.0f; }

float clampCutoff (float hz, double sampleRate) noexcept
{
    const auto limit = static_cast<float> (cutoffRateLimit * sampleRate);
    return hz < minCutoffHz ? minCutoffHz : juce::jmin (hz, limit);
}

void trackPeak (float& peak, float value) noexcept
{
    const auto magnitude = std::abs (value);

    if (magnitude > peak && std::isfinite (magnitude))
        peak = magnitude;
}
} // namespace

/** The values one sample is rendered with, derived from the smoothed values. */
struct OverdriveChannel::SampleValues
{
    float inputGain, pre, post, bite, up, down, drive, levelFactor, outputGain;
    float release, channelAmount, limiterOn, delaySamples, polarity, wet;
    float hpfHz, lpfHz;
};

//==============================================================================
float OverdriveChannel::readParameter (const RawValues& raw, RawParam which) noexcept
{
    const auto index = static_cast<size_t> (which);
    const auto& readout = rawParameterRanges[index];
    const auto* pointer = raw[index];
    auto value = pointer != nullptr ? pointer->load (std::memory_order_relaxed) : readout.defaultValue;

    if (! std::isfinite (value))
        value = readout.defaultValue;

    return juce::jlimit (readout.minimum, readout.maximum, value);
}

int OverdriveChannel::readChoice (const RawValues& raw, RawParam which) noexcept
{
    return juce::jlimit (0, static_cast<int> (rangeOf (which).maximum), juce::roundToInt (readParameter (raw, which)));
}

template <typename Fn>
void OverdriveChannel::forEachFilterPair (Fn&& fn)
{
    for (auto* pair : { &inputHighPass, &postClipHighPass, &bodyLowShelf, &midPeak, &outputLowPass,
                        &biteFlatPre, &biteFlatPost, &biteBoostPre, &biteBoostPost,
                        &toneFlatLowShelf, &toneFlatHighShelf, &toneBrightLowShelf, &toneBrightHighShelf,
                        &toneDarkLowShelf, &toneDarkHighShelf })
        fn (*pair);
}

template <typename Channel>
auto OverdriveChannel::allSmoothedValues (Channel& c) noexcept
{
    return std::array { &c.wetEnableSmoothed, &c.inputGainSmoothed, &c.outputGainSmoothed, &c.mixSmoothed,
                        &c.driveGainSmoothed, &c.toneSmoothed, &c.biteSmoothed, &c.levelGainSmoothed,
                        &c.hpfCutoffSmoothed, &c.lpfCutoffSmoothed, &c.postPlacementSmoothed, &c.polaritySmoothed,
                        &c.delaySamplesSmoothed, &c.limiterOnSmoothed, &c.limiterReleaseSmoothed, &c.dualMonoSmoothed };
}

//==============================================================================
void OverdriveChannel::prepare (double newSampleRate, int maximumBlockSize, const RawValues& raw)
{
    juce::ignoreUnused (maximumBlockSize);
    sampleRate = newSampleRate;
    const auto sr = sampleRate;

    // Dynamics and channel mode: the gain states start unreduced, in the mode the parameter asks
    // for, whatever the bus width.
    dynamics.prepare (sr);
    dynamics.dualMonoActive = readChoice (raw, RawParam::channelMode) == 1 ? 1 : 0;
    dualMonoSmoothed.reset (sr, dynamicsRampSeconds);

    // The pedal's fixed designs.
    using Coefficients = FilterPair::Coefficients;
    forEachFilterPair ([] (FilterPair& pair) { pair.reset(); });

    inputHighPass.setCoefficients (Coefficients::makeHighPass (sr, 80.0f, 0.7f));
    postClipHighPass.setCoefficients (Coefficients::makeHighPass (sr, 12.0f, 0.707f));
    bodyLowShelf.setCoefficients (Coefficients::makeLowShelf (sr, 220.0f, 0.707f, std::pow (10.0f, 0.075f)));
    midPeak.setCoefficients (Coefficients::makePeakFilter (sr, 850.0f, 0.65f, std::pow (10.0f, 0.19f)));
    outputLowPass.setCoefficients (Coefficients::makeLowPass (sr, juce::jmin (static_cast<float> (0.49 * sr), 11000.0f), 0.7f));

    const auto biteFlat = Coefficients::makePeakFilter (sr, 2500.0f, 0.5f, 1.0f);
    const auto biteBoost = Coefficients::makePeakFilter (sr, 2500.0f, 0.5f, std::pow (10.0f, 0.25f));
    biteFlatPre.setCoefficients (biteFlat);
    biteFlatPost.setCoefficients (biteFlat);
    biteBoostPre.setCoefficients (biteBoost);
    biteBoostPost.setCoefficients (biteBoost);

    toneFlatLowShelf.setCoefficients (Coefficients::makeLowShelf (sr, 300.0f, 0.707f, 1.0f));
    toneFlatHighShelf.setCoefficients (Coefficients::makeHighShelf (sr, 900.0f, 0.707f, 1.0f));
    toneBrightLowShelf.setCoefficients (Coefficients::makeLowShelf (sr, 300.0f, 0.707f, std::pow (10.0f, -0.4f)));
    toneBrightHighShelf.setCoefficients (Coefficients::makeHighShelf (sr, 900.0f, 0.707f, std::pow (10.0f, 0.4f)));
    toneDarkLowShelf.setCoefficients (Coefficients::makeLowShelf (sr, 300.0f, 0.707f, std::pow (10.0f, 0.4f)));
    toneDarkHighShelf.setCoefficients (Coefficients::makeHighShelf (sr, 900.0f, 0.707f, std::pow (10.0f, -0.4f)));

    // The HPF and LPF before and after the pedal.
    const auto hpf = clampCutoff (readParameter (raw, RawParam::hpfHz), sr);
    const auto lpf = clampCutoff (readParameter (raw, RawParam::lpfHz), sr);
    const auto resonance = static_cast<float> (1.0 / std::sqrt (2.0));

    for (auto* svf : { &preHighPass, &preLowPass, &postHighPass, &postLowPass })
    {
        svf->prepare (sr);
        svf->setResonance (resonance);
    }

    preHighPass.setType (StateVariablePair::Type::highpass);
    preLowPass.setType (StateVariablePair::Type::lowpass);
    postHighPass.setType (StateVariablePair::Type::highpass);
    postLowPass.setType (StateVariablePair::Type::lowpass);
    cutoffHpfInUse = cutoffLpfInUse = -1.0f;
    setFilterCutoffs (hpf, lpf);

    for (auto* svf : { &preHighPass, &preLowPass, &postHighPass, &postLowPass })
        svf->reset();

    // Ramp lengths, then every smoothed value starts where the parameters are now.
    for (auto* s : { &wetEnableSmoothed, &inputGainSmoothed, &outputGainSmoothed, &mixSmoothed,
                     &driveGainSmoothed, &toneSmoothed, &biteSmoothed, &levelGainSmoothed })
        s->reset (sr, rampSeconds);

    for (auto* s : { &hpfCutoffSmoothed, &lpfCutoffSmoothed, &postPlacementSmoothed })
        s->reset (sr, cutoffRampSeconds);

    polaritySmoothed.reset (sr, polarityRampSeconds);
    limiterOnSmoothed.reset (sr, dynamicsRampSeconds);
    limiterReleaseSmoothed.reset (sr, dynamicsRampSeconds);
    delaySamplesSmoothed.reset (sr, dynamicsRampSeconds);

    // The alignment delay.
    maxDelaySamples = juce::jlimit (0, delayLineLimit, static_cast<int> (std::ceil (maxDelaySeconds * static_cast<float> (sr))));
    alignmentDelay.setMaximumDelayInSamples (maxDelaySamples + delayLineHeadroom);

    setTargets (raw, false);

    for (auto* s : allSmoothedValues (*this))
        s->setCurrentAndTargetValue (s->getTargetValue());

    // The mode ramp starts in the mode the gain states are in, which a mono target would hide.
    dualMonoSmoothed.setCurrentAndTargetValue (static_cast<float> (dynamics.dualMonoActive));
}

//==============================================================================
void OverdriveChannel::setTargets (const RawValues& raw, bool stereo) noexcept
{
    const auto sr = sampleRate;

    wetEnableSmoothed.setTargetValue (isOn (raw, RawParam::bypass) ? 0.0f : 1.0f);
    inputGainSmoothed.setTargetValue (juce::Decibels::decibelsToGain (readParameter (raw, RawParam::inputGain)));
    outputGainSmoothed.setTargetValue (juce::Decibels::decibelsToGain (readParameter (raw, RawParam::outputGain)));
    mixSmoothed.setTargetValue (readParameter (raw, RawParam::mix) / 100.0f);

    const auto d = driveAmount (readParameter (raw, RawParam::drive));
    const auto gain = driveGain (d);
    driveGainSmoothed.setTargetValue (gain);
    driveCompensationGain = driveCompensation (d, gain);
    dynamics.setDriveAmount (d);

    toneSmoothed.setTargetValue (readParameter (raw, RawParam::tone));
    biteSmoothed.setTargetValue (readParameter (raw, RawParam::bite));
    levelGainSmoothed.setTargetValue (juce::Decibels::decibelsToGain (readParameter (raw, RawParam::level)));
    hpfCutoffSmoothed.setTargetValue (clampCutoff (readParameter (raw, RawParam::hpfHz), sr));
    lpfCutoffSmoothed.setTargetValue (clampCutoff (readParameter (raw, RawParam::lpfHz), sr));
    postPlacementSmoothed.setTargetValue (readChoice (raw, RawParam::filterPlacement) == 1 ? 1.0f : 0.0f);
    polaritySmoothed.setTargetValue (isOn (raw, RawParam::wetPolarity) ? -1.0f : 1.0f);

    const auto delay = readParameter (raw, RawParam::delayMs) * 0.001f * static_cast<float> (sr);
    delaySamplesSmoothed.setTargetValue (juce::jlimit (0.0f, static_cast<float> (maxDelaySamples), delay));

    const auto mode = readChoice (raw, RawParam::limiterMode);
    limiterOnSmoothed.setTargetValue (mode != 0 ? 1.0f : 0.0f);
    dynamics.limiterMode = mode;
    dynamics.limiterReleaseCoeff = limiterReleaseCoefficient (dynamics.limiterMode, static_cast<float> (sr));
    limiterReleaseSmoothed.setTargetValue (dynamics.limiterReleaseCoeff);

    const auto choice = readChoice (raw, RawParam::channelMode) == 1 ? 1 : 0;

    if (stereo && choice != dynamics.dualMonoActive)
        dynamics.changeChannelMode (choice);

    dualMonoSmoothed.setTargetValue (stereo ? static_cast<float> (choice) : 0.0f);

    dynamics.limiterActive = limiterOnSmoothed.getCurrentValue() > Dynamics::limiterActiveFloor
                          || limiterOnSmoothed.getTargetValue() > Dynamics::limiterActiveFloor;
}

bool OverdriveChannel::isSmoothing() const noexcept
{
    const auto values = allSmoothedValues (*this);
    return std::any_of (values.begin(), values.end(), [] (const Smoothed* s) { return s->isSmoothing(); });
}

void OverdriveChannel::setFilterCutoffs (float hpfHz, float lpfHz) noexcept
{
    // The pre and post filters share their cut-offs, and a cut-off that has not moved keeps its
    // coefficients: only a moving cut-off costs a tangent.
    if (hpfHz != cutoffHpfInUse)
    {
        preHighPass.setCutoffFrequency (hpfHz);
        postHighPass.copyCutoffFrom (preHighPass);
        cutoffHpfInUse = hpfHz;
    }

    if (lpfHz != cutoffLpfInUse)
    {
        preLowPass.setCutoffFrequency (lpfHz);
        postLowPass.copyCutoffFrom (preLowPass);
        cutoffLpfInUse = lpfHz;
    }
}

//==============================================================================
namespace
{
template <typename Values>
void deriveWeights (Values& v, float tone, float bite, float placement, float mix, float wetEnable) noexcept
{
    const auto t = toneToBipolar (tone);
    v.up = juce::jlimit (0.0f, 1.0f, t * 0.125f);
    v.down = juce::jlimit (0.0f, 1.0f, -t * 0.125f);
    v.bite = juce::jlimit (0.0f, 1.0f, bite * 0.1f);
    v.post = placement;
    v.pre = 1.0f - placement;
    v.wet = mix * wetEnable;
}

float delayTime (float samples, int maximum) noexcept
{
    return std::isfinite (samples) ? juce::jlimit (0.0f, static_cast<float> (maximum), samples) : 0.0f;
}
} // namespace

OverdriveChannel::SampleValues OverdriveChannel::currentValues (bool stereo) const noexcept
{
    SampleValues v {};
    v.inputGain = inputGainSmoothed.getCurrentValue();
    deriveWeights (v, toneSmoothed.getCurrentValue(), biteSmoothed.getCurrentValue(),
                   postPlacementSmoothed.getCurrentValue(), mixSmoothed.getCurrentValue(),
                   wetEnableSmoothed.getCurrentValue());
    v.drive = juce::jmax (1.0f, driveGainSmoothed.getCurrentValue());
    v.levelFactor = levelGainSmoothed.getCurrentValue() * driveCompensationGain;
    v.outputGain = outputGainSmoothed.getCurrentValue();
    v.release = limiterReleaseSmoothed.getCurrentValue();
    v.channelAmount = stereo ? juce::jlimit (0.0f, 1.0f, dualMonoSmoothed.getCurrentValue()) : 1.0f;
    v.limiterOn = limiterOnSmoothed.getCurrentValue();
    v.delaySamples = delayTime (delaySamplesSmoothed.getCurrentValue(), maxDelaySamples);
    v.polarity = polaritySmoothed.getCurrentValue();
    v.hpfHz = hpfCutoffSmoothed.getCurrentValue();
    v.lpfHz = lpfCutoffSmoothed.getCurrentValue();
    return v;
}

OverdriveChannel::SampleValues OverdriveChannel::nextValues (bool stereo) noexcept
{
    SampleValues v {};
    const auto wetEnable = wetEnableSmoothed.getNextValue();
    v.inputGain = inputGainSmoothed.getNextValue();
    v.outputGain = outputGainSmoothed.getNextValue();
    const auto mix = mixSmoothed.getNextValue();
    v.drive = juce::jmax (1.0f, driveGainSmoothed.getNextValue());
    const auto tone = toneSmoothed.getNextValue();
    const auto bite = biteSmoothed.getNextValue();
    v.levelFactor = levelGainSmoothed.getNextValue() * driveCompensationGain;
    v.hpfHz = hpfCutoffSmoothed.getNextValue();
    v.lpfHz = lpfCutoffSmoothed.getNextValue();
    const auto placement = postPlacementSmoothed.getNextValue();
    v.polarity = polaritySmoothed.getNextValue();
    v.delaySamples = delayTime (delaySamplesSmoothed.getNextValue(), maxDelaySamples);
    v.limiterOn = limiterOnSmoothed.getNextValue();
    v.release = limiterReleaseSmoothed.getNextValue();

    // On a mono bus the amount is unused, but it still has to arrive at its target, or the block
    // would never go back to the fixed-value path.
    const auto amount = dualMonoSmoothed.getNextValue();
    v.channelAmount = stereo ? juce::jlimit (0.0f, 1.0f, amount) : 1.0f;

    deriveWeights (v, tone, bite, placement, mix, wetEnable);
    return v;
}

//==============================================================================
template <bool stereo>
inline void OverdriveChannel::renderFrame (float& left, float& right, const SampleValues& v, Peaks& peaks) noexcept
{
    if constexpr (stereo)
    {
        renderStereoFrame (left, right, v, peaks);
        return;
    }

    // The mono frame. The dynamics take a channel pair, so the unused second lane stays at 0.
    constexpr size_t numChannels = 1;
    juce::ignoreUnused (right);
    std::array<float, 2> x { sanitise (left), 0.0f };
    std::array<float, 2> s {};

    for (size_t ch = 0; ch < numChannels; ++ch)
    {
        auto sample = v.inputGain * x[ch];
        trackPeak (peaks.input, sample);

        if (v.pre > activeWeight)
        {
            const auto y = preLowPass.processSample (ch, preHighPass.processSample (ch, sample));
            sample = sample + (y - sample) * v.pre;
        }

        sample = inputHighPass.processSample (ch, sample);

        const auto flat = biteFlatPre.processSample (ch, sample);
        const auto boost = biteBoostPre.processSample (ch, sample);
        s[ch] = flat + (boost - flat) * v.bite;
    }

    dynamics.applyInputCompressor (s[0], s[1], false, v.channelAmount);

    for (size_t ch = 0; ch < numChannels; ++ch)
    {
        auto sample = std::tanh (v.drive * s[ch]);
        sample = postClipHighPass.processSample (ch, sample);
        sample = bodyLowShelf.processSample (ch, sample);
        sample = midPeak.processSample (ch, sample);

        const auto biteFlat = biteFlatPost.processSample (ch, sample);
        const auto biteBoost = biteBoostPost.processSample (ch, sample);
        sample = biteFlat + (biteBoost - biteFlat) * v.bite;

        const auto flat = toneFlatHighShelf.processSample (ch, toneFlatLowShelf.processSample (ch, sample));
        const auto bright = toneBrightHighShelf.processSample (ch, toneBrightLowShelf.processSample (ch, sample));
        const auto dark = toneDarkHighShelf.processSample (ch, toneDarkLowShelf.processSample (ch, sample));
        sample = flat + (bright - flat) * v.up + (dark - flat) * v.down;

        sample = outputLowPass.processSample (ch, sample);
        sample = sample * v.levelFactor;

        if (v.post > activeWeight)
        {
            const auto y = postLowPass.processSample (ch, postHighPass.processSample (ch, sample));
            sample = sample + (y - sample) * v.post;
        }

        s[ch] = sample * v.outputGain;
    }

    dynamics.applyOutputLimiter (s[0], s[1], false, v.release, v.channelAmount, v.limiterOn);

    const auto wet = alignmentDelay.pushAndPop (0, s[0]) * v.polarity;
    left = x[0] + (wet - x[0]) * v.wet;
    trackPeak (peaks.output, left);
}

// The stereo frame runs both channels through each linear stage at once. Every operation is the
// scalar frame's, lane by lane and in the same order, so the output is the same to the bit.
inline void OverdriveChannel::renderStereoFrame (float& left, float& right, const SampleValues& v, Peaks& peaks) noexcept
{
    const auto xLeft = sanitise (left);
    const auto xRight = sanitise (right);

    auto s = makeLanes (xLeft, xRight) * v.inputGain;
    trackPeak (peaks.input, s.get (0));
    trackPeak (peaks.input, s.get (1));

    if (v.pre > activeWeight)
    {
        const auto y = preLowPass.processStereo (preHighPass.processStereo (s));
        s = s + (y - s) * v.pre;
    }

    s = inputHighPass.processStereo (s);

    {
        const auto flat = biteFlatPre.processStereo (s);
        const auto boost = biteBoostPre.processStereo (s);
        s = flat + (boost - flat) * v.bite;
    }

    auto l = s.get (0);
    auto r = s.get (1);
    dynamics.applyInputCompressor (l, r, true, v.channelAmount);
    s = makeLanes (std::tanh (v.drive * l), std::tanh (v.drive * r));

    s = postClipHighPass.processStereo (s);
    s = bodyLowShelf.processStereo (s);
    s = midPeak.processStereo (s);

    {
        const auto flat = biteFlatPost.processStereo (s);
        const auto boost = biteBoostPost.processStereo (s);
        s = flat + (boost - flat) * v.bite;
    }

    const auto flat = toneFlatHighShelf.processStereo (toneFlatLowShelf.processStereo (s));
    const auto bright = toneBrightHighShelf.processStereo (toneBrightLowShelf.processStereo (s));
    const auto dark = toneDarkHighShelf.processStereo (toneDarkLowShelf.processStereo (s));
    s = flat + (bright - flat) * v.up + (dark - flat) * v.down;

    s = outputLowPass.processStereo (s);
    s = s * v.levelFactor;

    if (v.post > activeWeight)
    {
        const auto y = postLowPass.processStereo (postHighPass.processStereo (s));
        s = s + (y - s) * v.post;
    }

    s = s * v.outputGain;

    l = s.get (0);
    r = s.get (1);
    dynamics.applyOutputLimiter (l, r, true, v.release, v.channelAmount, v.limiterOn);

    const auto wetLeft = alignmentDelay.pushAndPop (0, l) * v.polarity;
    const auto wetRight = alignmentDelay.pushAndPop (1, r) * v.polarity;
    left = xLeft + (wetLeft - xLeft) * v.wet;
    right = xRight + (wetRight - xRight) * v.wet;
    trackPeak (peaks.output, left);
    trackPeak (peaks.output, right);
}

template <bool stereo>
void OverdriveChannel::renderFixed (float* left, float* right, int numSamples, Peaks& peaks) noexcept
{
    const auto v = currentValues (stereo);
    setFilterCutoffs (v.hpfHz, v.lpfHz);
    alignmentDelay.setDelay (v.delaySamples);

    float unusedRight = 0.0f;

    for (int i = 0; i < numSamples; ++i)
        renderFrame<stereo> (left[i], stereo ? right[i] : unusedRight, v, peaks);
}

template <bool stereo>
void OverdriveChannel::renderRamping (float* left, float* right, int numSamples, Peaks& peaks) noexcept
{
    float unusedRight = 0.0f;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto v = nextValues (stereo);
        setFilterCutoffs (v.hpfHz, v.lpfHz);
        alignmentDelay.setDelay (v.delaySamples);
        renderFrame<stereo> (left[i], stereo ? right[i] : unusedRight, v, peaks);
    }
}

OverdriveChannel::Peaks OverdriveChannel::process (float* left, float* right, int numSamples, const RawValues& raw) noexcept
{
    Peaks peaks;
    const auto stereo = right != nullptr;

    setTargets (raw, stereo);

    if (isSmoothing())
    {
        if (stereo)
            renderRamping<true> (left, right, numSamples, peaks);
        else
            renderRamping<false> (left, nullptr, numSamples, peaks);
    }
    else
    {
        if (stereo)
            renderFixed<true> (left, right, numSamples, peaks);
        else
            renderFixed<false> (left, nullptr, numSamples, peaks);
    }

    if (! dynamics.limiterActive)
    {
        dynamics.resetLimiterGains();
        limiterOnSmoothed.skip (numSamples);
        limiterReleaseSmoothed.skip (numSamples);
    }

    return peaks;
}
} // namespace brunolix
