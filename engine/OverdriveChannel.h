#pragma once

#include "engine/ChainLanes.h"
#include "engine/Dynamics.h"
#include "engine/ParameterLayout.h"

#include <array>
#include <atomic>
#include <vector>

namespace brunolix
{
/** Every parameter as one block takes it, in RawParam order, each read once: its default when
    missing or not finite, then clamped to its range. */
using ParameterValues = std::array<float, numRawParameters>;

/** The plug-in's sound: input gain, the HPF/LPF before or after the pedal, the pedal (input
    high-pass, Bite, input compressor, clipper, voicing, Tone, output low-pass, Level), output gain,
    the limiter, the polarity flip, the alignment delay and the dry/wet mix with the bypass
    crossfade. Reads the parameters once per block and ramps every change. Real-time safe: process
    allocates nothing, locks nothing and never changes a filter design.

    One template of the chain renders every width: one channel on plain numbers, two channels side
    by side in SIMD lanes. Real is float for the plug-in; in double the same chain, fed the same
    smoothed values, is the reference the float chain's accuracy is measured against. */
template <typename Real>
class BasicOverdriveChannel
{
public:
    using RawValues = std::array<std::atomic<float>*, numRawParameters>;
    using Smoothed = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    struct Peaks
    {
        float input = 0.0f;  // largest |input gain x input| over the block
        float output = 0.0f; // largest |output| over the block and its channels
    };

    BasicOverdriveChannel();
    ~BasicOverdriveChannel();

    /** Designs every filter for the rate, clears all state and starts every smoothed value at what
        the parameters give now. Allocates: never call it together with process. */
    void prepare (double sampleRate, int maximumBlockSize, const RawValues& raw);

    /** Renders one block in place with these values as its targets; right is null on a mono bus.
        Non-finite input samples are taken as 0. Blocks longer than the prepared maximum are
        rendered in several passes. */
    Peaks process (float* left, float* right, int numSamples, const ParameterValues& values) noexcept;

    /** Renders one block as process does, but reads no parameter: every value keeps the target it
        had, and ramps under way go on. For blocks while the parameters may hold a state that is
        only half replaced. */
    Peaks processWithTargetsHeld (float* left, float* right, int numSamples) noexcept;

    /** True while any parameter change is still ramping. */
    bool isSmoothing() const noexcept;

    double getSampleRate() const noexcept { return sampleRate; }
    int getMaxDelaySamples() const noexcept { return maxDelaySamples; }
    const BasicDynamics<Real>& getDynamics() const noexcept { return dynamics; }

    /** A parameter as the audio thread reads it: its default when missing or not finite, then
        clamped to its range. */
    static float readParameter (const RawValues& raw, RawParam which) noexcept;

    /** Every parameter as readParameter reads it. */
    static ParameterValues readValues (const RawValues& raw) noexcept;

    /** A choice or switch parameter as its nearest whole index, clamped to its choices. */
    static int readChoice (const ParameterValues& values, RawParam which) noexcept;

private:
    struct SampleValues;
    struct RampValues;
    template <typename Lanes> struct FrameValues;
    struct BlockSettings;
    struct SmoothedRow;

    /** Every smoothed value with its ramp time, its target and the sample value it makes. The
        preparation, the targets and the ramps loop over it, and every count of smoothed values is
        its length, so a value added here is prepared, targeted and stepped everywhere. */
    static const SmoothedRow smoothedRows[];

    using MonoLanes = ChainLanes<Real, 1>;
    using StereoLanes = ChainLanes<Real, 2>;

    void setTargets (const ParameterValues& values, bool stereo) noexcept;
    void updateLimiterActive() noexcept;
    Peaks renderBlock (float* left, float* right, int numSamples) noexcept;
    void setFilterCutoffs (float hpfHz, float lpfHz) noexcept;
    /** The mix, bypass, Tone, Bite and placement weights, which five smoothed values make together. */
    void makeWeights (SampleValues& v) const noexcept;
    /** A sample's values from the smoothed values as they stand, or with each one stepped first. */
    template <bool stepFirst>
    SampleValues sampleValues (bool stereo) noexcept;

    template <typename Lanes>
    void designFilters (ChainState<Lanes>& state);

    template <typename Lanes>
    ChainState<Lanes>& stateFor() noexcept;

    template <typename Lanes>
    void render (float* left, float* right, int numSamples, bool ramping, Peaks& peaks) noexcept;

    template <typename Lanes>
    typename Lanes::Signal renderThroughClipper (ChainState<Lanes>& state, typename Lanes::Signal x,
                                                 const FrameValues<Lanes>& v) noexcept;

    template <typename Lanes>
    typename Lanes::Signal renderVoicing (ChainState<Lanes>& state, typename Lanes::Signal s,
                                          const FrameValues<Lanes>& v) noexcept;

    template <typename Lanes>
    typename Lanes::Signal renderOutputStage (ChainState<Lanes>& state, typename Lanes::Signal s,
                                              typename Lanes::Signal x, const FrameValues<Lanes>& v) noexcept;

    /** Sizes the scratch space between the passes over a block. Allocates. */
    void setPassLength (int length);

    // The pedal's filters at each width; designs depend on the sample rate only. A block with
    // another width than the last takes over the left channel's state.
    ChainState<MonoLanes> monoState;
    ChainState<StereoLanes> stereoState;
    int lastChannels = 0;
    int passLength = 0;
    std::vector<RampValues> rampValues;

    AlignmentDelay<Real> alignmentDelay;
    int maxDelaySamples = 0;
    Smoothed delaySamplesSmoothed;

    StateVariableDesign<Real> highPassDesign, lowPassDesign;
    Smoothed hpfCutoffSmoothed, lpfCutoffSmoothed;

    BasicDynamics<Real> dynamics;
    Smoothed limiterOnSmoothed, limiterReleaseSmoothed;

    Smoothed mixSmoothed, driveGainSmoothed, inputGainSmoothed, outputGainSmoothed, wetEnableSmoothed;
    Smoothed levelGainSmoothed, toneSmoothed, biteSmoothed;
    Smoothed dualMonoSmoothed, polaritySmoothed, postPlacementSmoothed;

    double sampleRate = 44100.0, inverseSampleRate = 1.0 / 44100.0;
    Real stateVariableR2 = 1; // 1 / resonance of the HPF and LPF
    float driveCompensationGain = 1.0f; // this block's level correction for the drive
    float cutoffHpfInUse = -1.0f, cutoffLpfInUse = -1.0f;
};

extern template class BasicOverdriveChannel<float>;
extern template class BasicOverdriveChannel<double>;

using OverdriveChannel = BasicOverdriveChannel<float>;
using ReferenceOverdriveChannel = BasicOverdriveChannel<double>;
} // namespace brunolix
