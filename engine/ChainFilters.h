#pragma once

#include "engine/Lanes.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

/* The chain's filters, over lanes: one filter object runs a channel, both channels, or several
   parallel branches of both channels at once, each lane with its own design and state. They
   compute what JUCE's IIR, state-variable and delay-line classes compute, in the same order of
   operations, without their per-call checks, virtual dispatch or index arithmetic through vectors;
   the chain runs fifteen biquads per sample and channel. */
namespace brunolix
{
/** A second-order design as JUCE normalises it: b0, b1, b2, a1, a2. */
template <typename Real>
using BiquadDesign = std::array<Real, 5>;

template <typename Real>
BiquadDesign<Real> designOf (const typename juce::dsp::IIR::Coefficients<Real>::Ptr& coefficients)
{
    jassert (coefficients != nullptr && coefficients->getFilterOrder() == 2);
    const auto* c = coefficients->getRawCoefficients();
    return { c[0], c[1], c[2], c[3], c[4] };
}

/** The two state values per lane that both kinds of filter keep. */
template <typename T>
class TwoStates
{
public:
    using Traits = LaneTraits<T>;
    using Real = typename Traits::Real;

    void reset() noexcept { s1 = s2 = Traits::broadcast (0); }

    /** One lane's state, for moving a channel's state between widths. */
    std::pair<Real, Real> laneState (int lane) const noexcept { return { Traits::get (s1, lane), Traits::get (s2, lane) }; }

    void setLaneState (int lane, std::pair<Real, Real> state) noexcept
    {
        Traits::set (s1, lane, state.first);
        Traits::set (s2, lane, state.second);
    }

protected:
    T s1 = Traits::broadcast (0), s2 = Traits::broadcast (0);
};

/** Biquads in transposed direct form II, as juce::dsp::IIR::Filter::processSample runs them, one
    per lane. A lane without a design passes its input through. */
template <typename T>
class Biquad : public TwoStates<T>
{
public:
    using Traits = LaneTraits<T>;
    using Real = typename Traits::Real;

    /** Gives every lane the design. Clears nothing. */
    void setDesign (const BiquadDesign<Real>& design) noexcept
    {
        for (int lane = 0; lane < Traits::numLanes; ++lane)
            setLaneDesign (lane, design);
    }

    void setLaneDesign (int lane, const BiquadDesign<Real>& design) noexcept
    {
        Traits::set (b0, lane, design[0]);
        Traits::set (b1, lane, design[1]);
        Traits::set (b2, lane, design[2]);
        Traits::set (a1, lane, design[3]);
        Traits::set (a2, lane, design[4]);
    }

    BRUNOLIX_ALWAYS_INLINE T process (T x) noexcept
    {
        const auto y = (b0 * x) + s1;
        s1 = (b1 * x) - (a1 * y) + s2;
        s2 = (b2 * x) - (a2 * y);
        return y;
    }

private:
    using TwoStates<T>::s1;
    using TwoStates<T>::s2;
    T b0 = Traits::broadcast (1), b1 = Traits::broadcast (0), b2 = Traits::broadcast (0);
    T a1 = Traits::broadcast (0), a2 = Traits::broadcast (0);
};

/** The coefficients of a topology-preserving state-variable filter for one cut-off, as
    juce::dsp::StateVariableTPTFilter computes them; the high- and low-pass outputs share them. */
template <typename Real>
struct StateVariableDesign
{
    Real g = 0, h = 0, R2 = 0;

    static StateVariableDesign make (double cutoffHz, double sampleRate, Real resonance) noexcept
    {
        return fromRatio (cutoffHz / sampleRate, static_cast<Real> (1.0 / resonance));
    }

    /** The design for a cut-off given as a fraction of the sample rate, with R2 = 1 / resonance:
        no division on the way in, for cut-offs that move every sample. */
    static StateVariableDesign fromRatio (double cutoffOverRate, Real R2) noexcept
    {
        StateVariableDesign d;
        d.R2 = R2;

        if constexpr (std::is_same_v<Real, float>)
        {
            // While a cut-off ramps this runs every sample. The tangent comes from two short
            // polynomials and one division, correct to about 1e-10, far inside float's precision.
            const auto sine = sinPi (cutoffOverRate);
            const auto cosine = sinPi (0.5 - cutoffOverRate);
            const auto r2 = static_cast<double> (d.R2);
            const auto denominator = cosine * cosine + r2 * sine * cosine + sine * sine;
            const auto q = 1.0 / (cosine * denominator);
            d.g = static_cast<Real> (sine * denominator * q);
            d.h = static_cast<Real> (cosine * cosine * cosine * q);
        }
        else
        {
            d.g = static_cast<Real> (std::tan (juce::MathConstants<double>::pi * cutoffOverRate));
            d.h = static_cast<Real> (1.0 / (1.0 + d.R2 * d.g + d.g * d.g));
        }

        return d;
    }

private:
    /** sin (pi x) for x in 0..0.5, by its Taylor series to the 15th power (error below 1e-11). */
    static double sinPi (double x) noexcept
    {
        constexpr auto pi = juce::MathConstants<double>::pi;
        const auto y = pi * x;
        const auto y2 = y * y;
        auto p = -1.0 / 1307674368000.0;
        p = p * y2 + 1.0 / 6227020800.0;
        p = p * y2 - 1.0 / 39916800.0;
        p = p * y2 + 1.0 / 362880.0;
        p = p * y2 - 1.0 / 5040.0;
        p = p * y2 + 1.0 / 120.0;
        p = p * y2 - 1.0 / 6.0;
        return y + y * y2 * p;
    }
};

/** A state-variable filter's state over lanes; the design comes with each sample, already spread
    over the lanes. */
template <typename T>
class StateVariable : public TwoStates<T>
{
public:
    using Traits = LaneTraits<T>;
    using Real = typename Traits::Real;

    struct Lanes
    {
        T g, h, gPlusR2;

        static Lanes of (const StateVariableDesign<Real>& d) noexcept
        {
            return { Traits::broadcast (d.g), Traits::broadcast (d.h), Traits::broadcast (d.g + d.R2) };
        }
    };

    template <bool highPass>
    BRUNOLIX_ALWAYS_INLINE T process (T x, const Lanes& d) noexcept
    {
        const auto yHP = d.h * (x - s1 * d.gPlusR2 - s2);
        const auto yBP = yHP * d.g + s1;
        s1 = yHP * d.g + yBP;
        const auto yLP = yBP * d.g + s2;
        s2 = yBP * d.g + yLP;

        if constexpr (highPass)
            return yHP;
        else
            return yLP;
    }

private:
    using TwoStates<T>::s1;
    using TwoStates<T>::s2;
};

/** Two-channel delay line with linear interpolation, as juce::dsp::DelayLine<float, Linear> reads
    and writes it with one push and one pop per sample. */
template <typename Real>
class AlignmentDelay
{
public:
    /** Sizes the line for delays up to maximumDelayInSamples and clears it. Not for the audio thread. */
    void setMaximumDelayInSamples (int maximumDelayInSamples)
    {
        totalSize = juce::jmax (4, maximumDelayInSamples + 1);
        for (auto& channel : buffer)
            channel.assign (static_cast<size_t> (totalSize), Real (0));
        reset();
    }

    int getMaximumDelayInSamples() const noexcept { return totalSize - 1; }

    void reset() noexcept
    {
        position = {};
        for (auto& channel : buffer)
            std::fill (channel.begin(), channel.end(), Real (0));
    }

    /** Sets the delay of the next pops, clamped to the line's length. */
    inline void setDelay (float delayInSamples) noexcept
    {
        const auto delay = juce::jlimit (0.0f, static_cast<float> (totalSize - 1), delayInSamples);
        delayInt = static_cast<int> (std::floor (delay));
        delayFrac = static_cast<Real> (delay - static_cast<float> (delayInt));
    }

    /** Writes a sample and reads the delayed one; a delay of 0 returns the sample just written. */
    inline Real pushAndPop (size_t channel, Real sample) noexcept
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
    std::array<std::vector<Real>, 2> buffer;
    std::array<int, 2> position {};
    int totalSize = 4;
    int delayInt = 0;
    Real delayFrac = 0;
};
} // namespace brunolix
