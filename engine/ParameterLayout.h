#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

/** Parameter IDs. Saved host states, slot blobs and preset files store them, so they never change. */
namespace ParamIDs
{
inline constexpr const char* bypassOn = "bypassOn";
inline constexpr const char* inputGain = "inputGain";
inline constexpr const char* outputGain = "outputGain";
inline constexpr const char* drive = "ts9DriveKnob";
inline constexpr const char* tone = "ts9ToneKnob";
inline constexpr const char* bite = "ts9BiteKnob";
inline constexpr const char* level = "ts9LevelKnob";
inline constexpr const char* limiterMode = "limiterButton";
inline constexpr const char* channelMode = "channelMode";
inline constexpr const char* hpfHz = "hpfHz";
inline constexpr const char* lpfHz = "lpfHz";
inline constexpr const char* filterPlacement = "filterButton";
inline constexpr const char* wetPolarity = "wetPolarity";
inline constexpr const char* delayMs = "msDelayForPhase";
inline constexpr const char* mix = "globalMix";
} // namespace ParamIDs

/** Index of each parameter in the processor's raw-value cache (the audio thread's own order). */
enum class RawParam : int
{
    inputGain,
    drive,
    tone,
    level,
    outputGain,
    bypass,
    bite,
    limiterMode,
    channelMode,
    filterPlacement,
    hpfHz,
    lpfHz,
    wetPolarity,
    delayMs,
    mix,
    count
};

inline constexpr int numRawParameters = static_cast<int> (RawParam::count);

/** The IDs of the raw-value cache, indexed by RawParam. */
inline constexpr std::array<const char*, numRawParameters> rawParameterIds {
    ParamIDs::inputGain, ParamIDs::drive,       ParamIDs::tone,   ParamIDs::level,
    ParamIDs::outputGain, ParamIDs::bypassOn,   ParamIDs::bite,   ParamIDs::limiterMode,
    ParamIDs::channelMode, ParamIDs::filterPlacement, ParamIDs::hpfHz, ParamIDs::lpfHz,
    ParamIDs::wetPolarity, ParamIDs::delayMs,   ParamIDs::mix
};

/** Range and default of a parameter in its own units (dB, knob units, choice index, 0/1, Hz, ms, %). */
struct ParameterRange
{
    float minimum, maximum, defaultValue;
};

/** Ranges and defaults, indexed by RawParam. The layout is built from them, and the audio thread
    clamps to them and falls back to the default for a value it cannot use. */
inline constexpr std::array<ParameterRange, numRawParameters> rawParameterRanges { {
    { -30.0f, 30.0f, 0.0f },        // inputGain
    { 0.0f, 10.0f, 5.0f },          // drive
    { 0.0f, 10.0f, 5.0f },          // tone
    { -24.0f, 24.0f, 0.0f },        // level
    { -30.0f, 30.0f, 0.0f },        // outputGain
    { 0.0f, 1.0f, 0.0f },           // bypass
    { 0.0f, 10.0f, 0.0f },          // bite
    { 0.0f, 2.0f, 0.0f },           // limiterMode: "Off", "Safe", "Aggro"
    { 0.0f, 1.0f, 0.0f },           // channelMode: "Stereo", "Dual Mono"
    { 0.0f, 1.0f, 0.0f },           // filterPlacement: "Pre Pedal", "Post Pedal"
    { 10.0f, 20000.0f, 10.0f },     // hpfHz
    { 10.0f, 20000.0f, 20000.0f },  // lpfHz
    { 0.0f, 1.0f, 0.0f },           // wetPolarity
    { 0.0f, 6.0f, 0.0f },           // delayMs
    { 0.0f, 100.0f, 100.0f },       // mix
} };

constexpr const ParameterRange& rangeOf (RawParam which) noexcept
{
    return rawParameterRanges[static_cast<size_t> (which)];
}

/** The fourteen parameters a settings slot stores and baselines, in baseline order. The bypass is
    never part of a slot. */
inline constexpr int numSlotParameters = 14;
inline constexpr std::array<const char*, numSlotParameters> SlotParameterIds {
    ParamIDs::inputGain, ParamIDs::outputGain, ParamIDs::drive,  ParamIDs::level,
    ParamIDs::tone,      ParamIDs::bite,       ParamIDs::limiterMode, ParamIDs::filterPlacement,
    ParamIDs::hpfHz,     ParamIDs::lpfHz,      ParamIDs::wetPolarity, ParamIDs::delayMs,
    ParamIDs::mix,       ParamIDs::channelMode
};

/** A 10 Hz to 20 kHz range that is linear from 10 Hz to midHz over the lower half of its travel and
    logarithmic from midHz to 20 kHz over the upper half. Continuous: no snapping. */
juce::NormalisableRange<float> makeLogMidRange (float midHz);

/** The fifteen parameters, in three groups, in the host's order. */
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
