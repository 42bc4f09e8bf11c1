#pragma once

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

/* The chain's filters, for two channels at a time. Each one computes exactly what its JUCE
   counterpart computes (the same operations in the same order, so the same bits), but keeps both
   channels' state side by side, without per-call checks, virtual dispatch or index arithmetic
   through vectors; the chain runs fifteen of them per sample and channel. */
namespace brunolix
{
/** Both channels of one sample side by side: lane 0 left, lane 1 right, the other lanes unused
    (kept at 0). Lane-wise arithmetic gives each channel exactly its scalar result. */
using StereoLanes = juce::dsp::SIMDRegister<float>;
inline constexpr size_t numLanes = StereoLanes::SIMDNumElements;
static_assert (numLanes >= 2);

inline StereoLanes makeLanes (float left, float right) noexcept
{
    auto lanes = StereoLanes::expand (0.0f);
    lanes.set (0, left);
    lanes.set (1, right);
    return lanes;
}

/** Two biquads, one per channel, sharing one JUCE coefficient design; transposed direct form II as
    juce::dsp::IIR::Filter::processSample runs it. */
class FilterPair
{
public:
    using Coefficients = juce::dsp::IIR::Coefficients<float>;

    /** Takes a second-order design and clears both channels' state. Not for the audio thread. */
    void setCoefficients (Coefficients::Ptr newCoefficients)
    {
        jassert (newCoefficients != nullptr && newCoefficients->getFilterOrder() == 2);
        coefficients = std::move (newCoefficients);

        const auto* c = coefficients->getRawCoefficients();
        b0 = c[0];
        b1 = c[1];
        b2 = c[2];
        a1 = c[3];
        a2 = c[4];
        reset();
    }

    void reset() noexcept
    {
        s1 = {};
        s2 = {};
    }

    const Coefficients::Ptr& getCoefficients() const noexcept { return coefficients; }

    inline float processSample (size_t channel, float x) noexcept
    {
        const auto y = (b0 * x) + s1[channel];
        s1[channel] = (b1 * x) - (a1 * y) + s2[channel];
        s2[channel] = (b2 * x) - (a2 * y);
        return y;
    }

    /** Both channels at once; the same result as processSample on each. */
    inline StereoLanes processStereo (StereoLanes x) noexcept
    {
        const auto state1 = StereoLanes::fromRawArray (s1.data());
        const auto state2 = StereoLanes::fromRawArray (s2.data());
        const auto y = (x * b0) + state1;
        ((x * b1) - (y * a1) + state2).copyToRawArray (s1.data());
        ((x * b2) - (y * a2)).copyToRawArray (s2.data());
        return y;
    }

private:
    Coefficients::Ptr coefficients;
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    alignas (sizeof (StereoLanes)) std::array<float, numLanes> s1 {};
    alignas (sizeof (StereoLanes)) std::array<float, numLanes> s2 {};
};

/** Two-channel topology-preserving state-variable filter, as juce::dsp::StateVariableTPTFilter
    computes it (high- or low-pass only). */
class StateVariablePair
{
public:
    using Type = juce::dsp::StateVariableTPTFilterType;

    void setType (Type newType) noexcept { highPass = newType == Type::highpass; }

    void prepare (double newSampleRate) noexcept
    {
        sampleRate = newSampleRate;
        reset();
        update();
    }

    void setResonance (float newResonance) noexcept
    {
        resonance = newResonance;
        update();
    }

    void setCutoffFrequency (float hz) noexcept
    {
        cutoffFrequency = hz;
        update();
    }

    /** Takes another filter's cut-off and coefficients, for filters that share a cut-off and a rate:
        one tangent serves both. */
    void copyCutoffFrom (const StateVariablePair& other) noexcept
    {
        jassert (other.sampleRate == sampleRate && other.resonance == resonance);
        cutoffFrequency = other.cutoffFrequency;
        g = other.g;
        h = other.h;
        R2 = other.R2;
    }

    void reset() noexcept
    {
        s1 = {};
        s2 = {};
    }

    /** Both channels at once; the same result as processSample on each. */
    inline StereoLanes processStereo (StereoLanes x) noexcept
    {
        const auto ls1 = StereoLanes::fromRawArray (s1.data());
        const auto ls2 = StereoLanes::fromRawArray (s2.data());

        const auto yHP = (x - ls1 * (g + R2) - ls2) * h;
        const auto yBP = yHP * g + ls1;
        (yHP * g + yBP).copyToRawArray (s1.data());
        const auto yLP = yBP * g + ls2;
        (yBP * g + yLP).copyToRawArray (s2.data());

        return highPass ? yHP : yLP;
    }

    inline float processSample (size_t channel, float x) noexcept
    {
        auto& ls1 = s1[channel];
        auto& ls2 = s2[channel];

        const auto yHP = h * (x - ls1 * (g + R2) - ls2);
        const auto yBP = yHP * g + ls1;
        ls1 = yHP * g + yBP;
        const auto yLP = yBP * g + ls2;
        ls2 = yBP * g + yLP;

        return highPass ? yHP : yLP;
    }

private:
    void update() noexcept
    {
        g = static_cast<float> (std::tan (juce::MathConstants<double>::pi * cutoffFrequency / sampleRate));
        R2 = static_cast<float> (1.0 / resonance);
        h = static_cast<float> (1.0 / (1.0 + R2 * g + g * g));
    }

    float g = 0.0f, h = 0.0f, R2 = 0.0f;
    alignas (sizeof (StereoLanes)) std::array<float, numLanes> s1 {};
    alignas (sizeof (StereoLanes)) std::array<float, numLanes> s2 {};
    double sampleRate = 44100.0;
    float cutoffFrequency = 1000.0f;
    float resonance = static_cast<float> (1.0 / std::sqrt (2.0));
    bool highPass = false;
};

/** Two-channel delay line with linear interpolation, as juce::dsp::DelayLine<float, Linear> reads
    and writes it with one push and one pop per sample. */
class AlignmentDelay
{
public:
    /** Sizes the line for delays up to maximumDelayInSamples and clears it. Not for the audio thread. */
    void setMaximumDelayInSamples (int maximumDelayInSamples)
    {
        totalSize = juce::jmax (4, maximumDelayInSamples + 1);
        for (auto& channel : buffer)
            channel.assign (static_cast<size_t> (totalSize), 0.0f);
        reset();
    }

    int getMaximumDelayInSamples() const noexcept { return totalSize - 1; }

    void reset() noexcept
    {
        position = {};
        for (auto& channel : buffer)
            std::fill (channel.begin(), channel.end(), 0.0f);
    }

    /** Sets the delay of the next pops, clamped to the line's length. */
    inline void setDelay (float delayInSamples) noexcept
    {
        const auto delay = juce::jlimit (0.0f, static_cast<float> (totalSize - 1), delayInSamples);
        delayInt = static_cast<int> (std::floor (delay));
        delayFrac = delay - static_cast<float> (delayInt);
    }

    /** Writes a sample and reads the delayed one; a delay of 0 returns the sample just written. */
    inline float pushAndPop (size_t channel, float sample) noexcept
    {
        auto* data = buffer[channel].data();
        auto& pos = position[channel];

        data[pos] = sample;

        auto index1 = pos + delayInt;
        auto index2 = index1 + 1;

        if (index2 >= totalSize)
        {
            index1 %= totalSize;
            index2 %= totalSize;
        }

        const auto value1 = data[index1];
        const auto value2 = data[index2];

        pos = pos == 0 ? totalSize - 1 : pos - 1;
        return value1 + delayFrac * (value2 - value1);
    }

private:
    std::array<std::vector<float>, 2> buffer;
    std::array<int, 2> position {};
    int totalSize = 4;
    int delayInt = 0;
    float delayFrac = 0.0f;
};
} // namespace brunolix
