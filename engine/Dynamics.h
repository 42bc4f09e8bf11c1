#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace brunolix
{
/** The two gain-riding stages of the chain: the input compressor before the clipper and the output
    limiter after the output gain. Both ride the left and right channels together and blend linked
    and per-channel gain reduction by the channel-mode amount a (0 linked, 1 per channel). */
class Dynamics
{
public:
    static constexpr float levelFloor = 1.0e-12f;
    static constexpr float limiterActiveFloor = 1.0e-6f;

    /** Clears every gain state and designs the compressor's time constants for the rate. */
    void prepare (double sampleRate) noexcept
    {
        constexpr double attackSeconds = 0.005;
        constexpr double releaseSeconds = 0.2;

        compGainLeft = compGainRight = compGainLinked = 1.0f;
        compAttackCoeff = static_cast<float> (std::exp (-1.0 / (attackSeconds * sampleRate)));
        compReleaseCoeff = static_cast<float> (std::exp (-1.0 / (releaseSeconds * sampleRate)));
        resetLimiterGains();
    }

    /** The compressor's threshold falls from -3 to -8 dBFS and its make-up rises from 0 to +5 dB as
        the drive amount d goes from 0 to 1. */
    void setDriveAmount (float d) noexcept
    {
        threshold = juce::Decibels::decibelsToGain (-3.0f - 5.0f * d);
        inverseThreshold = 1.0f / juce::jmax (levelFloor, threshold);
        makeUp = juce::Decibels::decibelsToGain (5.0f * d);
    }

    void resetLimiterGains() noexcept { limiterGainLeft = limiterGainRight = limiterGainLinked = 1.0f; }

    /** A new linked/per-channel choice (0 or 1) on a stereo block: the gain states it switches to
        start from the ones in use, so the crossfade between them starts from matching reduction. */
    void changeChannelMode (int choice) noexcept
    {
        for (auto* g : { &limiterGainLeft, &limiterGainRight, &limiterGainLinked,
                         &compGainLeft, &compGainRight, &compGainLinked })
            if (! std::isfinite (*g))
                *g = 1.0f;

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
    inline void applyInputCompressor (float& left, float& right, bool hasRight, float a) noexcept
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

        left = makeUp * (compGainLeft * left * a + compGainLinked * left * (1.0f - a));
        right = makeUp * (compGainRight * right * a + compGainLinked * right * (1.0f - a));
    }

    /** Brick-wall at -0.01 dBFS with no attack time, a release coefficient r, and a hard clamp at
        -0.003 dBFS; `on` fades the limiting in and out. */
    inline void applyOutputLimiter (float& left, float& right, bool hasRight, float r, float a, float on) noexcept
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
    float compGainLeft = 1.0f, compGainRight = 1.0f, compGainLinked = 1.0f;
    float compAttackCoeff = 0.0f, compReleaseCoeff = 0.0f;

    // Limiter gain states (1 = no reduction), the mode in use (0 "Off", 1 "Safe", 2 "Aggro"; -1 before
    // the first preparation) and its release coefficient.
    float limiterGainLeft = 1.0f, limiterGainRight = 1.0f, limiterGainLinked = 1.0f;
    float limiterReleaseCoeff = 0.0f;
    int limiterMode = -1;

    /** 1 while the gain states are in per-channel use, 0 while linked. */
    int dualMonoActive = 0;

    // Per-block constants.
    float threshold = 1.0f, inverseThreshold = 1.0f, makeUp = 1.0f;
    bool limiterActive = false;

    static inline const float limiterThreshold = std::pow (10.0f, -0.0005f); // -0.01 dBFS
    static inline const float limiterCeiling = std::pow (10.0f, -0.00015f);  // -0.003 dBFS

private:
    inline float compressorTarget (float level) const noexcept
    {
        const auto v = juce::jmax (level, levelFloor);

        if (v <= threshold)
            return 1.0f;

        const auto over = v * inverseThreshold;
        return juce::jlimit (0.0f, 1.0f, 1.0f / std::cbrt (over * over));
    }

    inline void smoothCompressorGain (float& g, float target) const noexcept
    {
        const auto coeff = target < g ? compAttackCoeff : compReleaseCoeff;
        g = target * (1.0f - coeff) + g * coeff;
    }

    static inline float limiterTarget (float level) noexcept
    {
        return level > limiterThreshold ? limiterThreshold / level : 1.0f;
    }

    static inline void smoothLimiterGain (float& g, float target, float r) noexcept
    {
        g = target >= g ? (1.0f - r) * target + g * r : target;
    }

    inline float limitChannel (float sample, float ownGain, float a, float on) const noexcept
    {
        const auto yOwn = juce::jlimit (-limiterCeiling, limiterCeiling, sample * ownGain);
        const auto yLinked = juce::jlimit (-limiterCeiling, limiterCeiling, sample * limiterGainLinked);
        const auto y = yOwn * a + yLinked * (1.0f - a);
        return sample + (y - sample) * on;
    }
};
} // namespace brunolix
