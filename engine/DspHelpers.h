#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

/** Pure functions of the sound: the drive law, the tone mapping, the limiter release and the meter
    taper. Kept free of any state so that tests and the benchmark can call them directly. */
namespace brunolix
{
/** Drive knob 0..10 as the 0..1 amount the drive law works on. */
inline float driveAmount (float driveKnob) noexcept
{
    return juce::jlimit (0.0f, 10.0f, driveKnob) / 10.0f;
}

/** How strongly the clipper's gain rises above unity: gentle over the lower half of the knob, then
    steeper, so the top of the knob reaches the pedal's full saturation. */
inline float driveTaper (float d) noexcept
{
    d = juce::jlimit (0.0f, 1.0f, d);
    return d <= 0.5f ? 0.6f + 0.8f * d : 1.0f + (d - 0.5f);
}

/** The clipper's input gain for a drive amount d (0..1): about 2.04 at 0, 7.81 at 0.5, 53.8 at 1. */
inline float driveGain (float d) noexcept
{
    constexpr float maxDriveGain = 256.0f;
    const auto driveDb = 8.0f + 22.0f * (0.6f * d + 0.4f * d * d);
    const auto raw = juce::Decibels::decibelsToGain (driveDb);
    return juce::jlimit (1.0f, maxDriveGain, 1.0f + driveTaper (d) * 1.15f * (raw - 1.0f));
}

/** Level correction for the drive: a clipped signal gets louder with the drive, so the level falls
    with the gain, and up to 5 dB come back at the top of the knob. */
inline float driveCompensation (float d, float gain) noexcept
{
    return juce::Decibels::decibelsToGain (5.0f * d)
         * juce::jlimit (0.08f, 1.0f, 1.08f * std::pow (gain, -0.45f));
}

/** Tone knob 0..10 as -8..+8, with 0 at the knob's centre; a broken value counts as the centre. */
inline float toneToBipolar (float tone) noexcept
{
    if (! std::isfinite (tone))
        tone = 5.0f;

    tone = juce::jlimit (0.0f, 10.0f, tone);
    return tone * 16.0f / 10.0f - 8.0f;
}

/** One-pole release coefficient of the output limiter: 10 ms for "Aggro" (mode 2), 150 ms for any
    other mode. */
inline float limiterReleaseCoefficient (int mode, float sampleRate) noexcept
{
    constexpr float aggroReleaseSeconds = 0.01f;
    constexpr float safeReleaseSeconds = 0.15f;
    const auto t = mode == 2 ? aggroReleaseSeconds : safeReleaseSeconds;
    return std::exp (-1.0f / (juce::jmax (1.0f, sampleRate) * t));
}

/** Meter position 0..1 for a level in dB: -80..-24 dB take the lower half, -24..0 dB the upper
    half, with a smooth hand-over between -30 and -18 dB. */
inline float meterPositionForDb (float dB) noexcept
{
    constexpr float floorDb = -80.0f;

    if (dB <= floorDb)
        return 0.0f;

    const auto b = juce::jlimit (floorDb, 0.0f, dB);
    const auto lower = (b + 80.0f) / 56.0f * 0.5f;
    const auto upper = (b + 24.0f) / 24.0f * 0.5f + 0.5f;
    const auto t = juce::jlimit (0.0f, 1.0f, (b + 30.0f) / 12.0f);
    const auto s = t * t * (3.0f - 2.0f * t);
    auto position = lower + (upper - lower) * s;

    if (! std::isfinite (position))
        position = 0.0f;

    position = juce::jlimit (0.0f, 1.0f, position);
    return position < 0.0005f ? 0.0f : position;
}

/** Meter position for a linear envelope. */
inline float meterPositionForEnvelope (float envelope) noexcept
{
    return meterPositionForDb (20.0f * std::log10 (juce::jmax (1.0e-7f, envelope)));
}

/** One block's step of a peak meter: instant attack, 0.1 s release applied per block. */
inline void updateMeter (float& envelope, float& position, float peak, double sampleRate, int numSamples) noexcept
{
    constexpr double releaseSeconds = 0.1;

    if (! std::isfinite (peak) || peak < 0.0f)
        peak = 0.0f;

    const auto g = (sampleRate > 1.0 && numSamples > 0)
                       ? static_cast<float> (std::exp (-(numSamples / sampleRate) / releaseSeconds))
                       : 1.0f;

    envelope = peak >= envelope ? peak : (1.0f - g) * peak + g * envelope;
    position = meterPositionForEnvelope (envelope);
}
} // namespace brunolix
