#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace brunolix
{
/** The two gain-riding stages of the chain: the input compressor before the clipper and the output
    limiter after the output gain. Both ride the left and right channels together and blend linked
    and per-channel gain reduction by the channel-mode amount a (0 linked, 1 per channel). Real is
    float for the plug-in and double for the reference the float chain is measured against. */
template <typename Real>
class BasicDynamics
{
public:
    static constexpr Real levelFloor = static_cast<Real> (1.0e-12);
    static constexpr float limiterActiveFloor = 1.0e-6f;

    /** Clears every gain state and designs the compressor's time constants for the rate. */
    void prepare (double sampleRate) noexcept
    {
        constexpr double attackSeconds = 0.005;
        constexpr double releaseSeconds = 0.2;

        compGainLeft = compGainRight = compGainLinked = 1;
        compAttackCoeff = static_cast<Real> (std::exp (-1.0 / (attackSeconds * sampleRate)));
        compReleaseCoeff = static_cast<Real> (std::exp (-1.0 / (releaseSeconds * sampleRate)));
        resetLimiterGains();
    }

    /** The compressor's threshold falls from -3 to -8 dBFS and its make-up rises from 0 to +5 dB as
        the drive amount d goes from 0 to 1. */
    void setDriveAmount (float driveAmount) noexcept
    {
        const auto d = static_cast<Real> (driveAmount);
        threshold = juce::Decibels::decibelsToGain (Real (-3) - Real (5) * d);
        inverseThreshold = Real (1) / juce::jmax (levelFloor, threshold);
        makeUp = juce::Decibels::decibelsToGain (Real (5) * d);
    }

    void resetLimiterGains() noexcept { limiterGainLeft = limiterGainRight = limiterGainLinked = 1; }

    /** A new linked/per-channel choice (0 or 1) on a stereo block: the gain states it switches to
        start from the ones in use, so the crossfade between them starts from matching reduction. */
    void changeChannelMode (int choice) noexcept
    {
        for (auto* g : { &limiterGainLeft, &limiterGainRight, &limiterGainLinked,
                         &compGainLeft, &compGainRight, &compGainLinked })
            if (! std::isfinite (*g))
                *g = 1;

        if (choice == 0)
        {
            limiterGainLinked = juce::jmin (limiterGainLeft, limiterGainRight);
            compGainLinked = juce::jmin (compGainLeft, compGainRight);
        }
        else
        {
            limiterGainLeft = limiterGainRight = limiterGainLinked;
            compGainLeft = compGainRight = compGainLinked;
        }

        dualMonoActive = choice;
    }

    /** 3:1 above the threshold, with a 5 ms attack and a 200 ms release, then the make-up gain. */
    inline void applyInputCompressor (Real& left, Real& right, bool hasRight, Real a) noexcept
    {
        if (! hasRight)
        {
            smoothCompressorGain (compGainLeft, compressorTarget (std::abs (left)));
            left = compGainLeft * makeUp * left;
            return;
        }

        const auto levelLeft = std::abs (left);
        const auto levelRight = std::abs (right);
        smoothCompressorGain (compGainLinked, compressorTarget (juce::jmax (levelLeft, levelRight)));
        smoothCompressorGain (compGainLeft, compressorTarget (levelLeft));
        smoothCompressorGain (compGainRight, compressorTarget (levelRight));

        left = makeUp * (compGainLeft * left * a + compGainLinked * left * (1 - a));
        right = makeUp * (compGainRight * right * a + compGainLinked * right * (1 - a));
    }

    /** Brick-wall at -0.01 dBFS with no attack time, a release coefficient r, and a hard clamp at
        -0.003 dBFS; `on` fades the limiting in and out. */
    inline void applyOutputLimiter (Real& left, Real& right, bool hasRight, Real r, Real a, Real on) noexcept
    {
        if (! limiterActive)
            return;

        if (! hasRight)
        {
            smoothLimiterGain (limiterGainLeft, limiterTarget (std::abs (left)), r);
            const auto y = juce::jlimit (-limiterCeiling, limiterCeiling, left * limiterGainLeft);
            left = left + (y - left) * on;
            return;
        }

        const auto levelLeft = std::abs (left);
        const auto levelRight = std::abs (right);
        smoothLimiterGain (limiterGainLinked, limiterTarget (juce::jmax (levelLeft, levelRight)), r);
        smoothLimiterGain (limiterGainLeft, limiterTarget (levelLeft), r);
        smoothLimiterGain (limiterGainRight, limiterTarget (levelRight), r);

        left = limitChannel (left, limiterGainLeft, a, on);
        right = limitChannel (right, limiterGainRight, a, on);
    }

    // Compressor gain states (1 = no reduction) and time constants.
    Real compGainLeft = 1, compGainRight = 1, compGainLinked = 1;
    Real compAttackCoeff = 0, compReleaseCoeff = 0;

    // Limiter gain states (1 = no reduction), the mode in use (0 "Off", 1 "Safe", 2 "Aggro"; -1 before
    // the first preparation) and its release coefficient.
    Real limiterGainLeft = 1, limiterGainRight = 1, limiterGainLinked = 1;
    Real limiterReleaseCoeff = 0;
    int limiterMode = -1;

    /** 1 while the gain states are in per-channel use, 0 while linked. */
    int dualMonoActive = 0;

    // Per-block constants.
    Real threshold = 1, inverseThreshold = 1, makeUp = 1;
    bool limiterActive = false;

    static inline const Real limiterThreshold = std::pow (Real (10), Real (-0.0005)); // -0.01 dBFS
    static inline const Real limiterCeiling = std::pow (Real (10), Real (-0.00015));  // -0.003 dBFS

private:
    inline Real compressorTarget (Real level) const noexcept
    {
        const auto v = juce::jmax (level, levelFloor);

        if (v <= threshold)
            return 1;

        const auto over = v * inverseThreshold;
        return juce::jlimit (Real (0), Real (1), Real (1) / std::cbrt (over * over));
    }

    inline void smoothCompressorGain (Real& g, Real target) const noexcept
    {
        const auto coeff = target < g ? compAttackCoeff : compReleaseCoeff;
        g = target * (1 - coeff) + g * coeff;
    }

    static inline Real limiterTarget (Real level) noexcept
    {
        return level > limiterThreshold ? limiterThreshold / level : 1;
    }

    static inline void smoothLimiterGain (Real& g, Real target, Real r) noexcept
    {
        g = target >= g ? (1 - r) * target + g * r : target;
    }

    inline Real limitChannel (Real sample, Real ownGain, Real a, Real on) const noexcept
    {
        const auto yOwn = juce::jlimit (-limiterCeiling, limiterCeiling, sample * ownGain);
        const auto yLinked = juce::jlimit (-limiterCeiling, limiterCeiling, sample * limiterGainLinked);
        const auto y = yOwn * a + yLinked * (1 - a);
        return sample + (y - sample) * on;
    }
};

using Dynamics = BasicDynamics<float>;
} // namespace brunolix
