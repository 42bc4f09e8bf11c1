#include "engine/ParameterLayout.h"

#include <cmath>

namespace
{
constexpr double minHz = 10.0;
constexpr double maxHz = 20000.0;

// Double precision and exact end points: single-precision pow drifts to 20000.0078 at the top.
float normalisedToHz (double proportion, double midHz)
{
    const auto p = juce::jlimit (0.0, 1.0, proportion);

    if (p <= 0.5)
        return static_cast<float> (minHz + (midHz - minHz) * 2.0 * p);

    if (p >= 1.0)
        return static_cast<float> (maxHz);

    const auto logMid = std::log10 (midHz);
    return static_cast<float> (std::pow (10.0, logMid + (std::log10 (maxHz) - logMid) * (2.0 * p - 1.0)));
}

float hzToNormalised (double hz, double midHz)
{
    const auto v = juce::jlimit (minHz, maxHz, hz);

    if (v <= midHz)
        return midHz > minHz ? static_cast<float> ((v - minHz) * 0.5 / (midHz - minHz)) : 0.5f;

    const auto logMid = std::log10 (midHz);
    return static_cast<float> (0.5 + 0.5 * (std::log10 (v) - logMid) / (std::log10 (maxHz) - logMid));
}

std::unique_ptr<juce::AudioParameterFloat> makeLinearFloat (const char* id, const char* name, RawParam which)
{
    const auto& range = rangeOf (which);
    return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 0 }, name,
                                                        juce::NormalisableRange<float> (range.minimum, range.maximum, 0.01f),
                                                        range.defaultValue);
}

std::unique_ptr<juce::AudioParameterChoice> makeChoice (const char* id, const char* name,
                                                        const juce::StringArray& choices)
{
    return std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { id, 0 }, name, choices, 0);
}

std::unique_ptr<juce::AudioParameterBool> makeSwitch (const char* id, const char* name)
{
    return std::make_unique<juce::AudioParameterBool> (juce::ParameterID { id, 0 }, name, false);
}

std::unique_ptr<juce::AudioParameterFloat> makeCutoff (const char* id, const char* name, float midHz, RawParam which)
{
    return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 0 }, name,
                                                        makeLogMidRange (midHz), rangeOf (which).defaultValue);
}
} // namespace

juce::NormalisableRange<float> makeLogMidRange (float midHz)
{
    const auto mid = juce::jlimit (minHz, maxHz, static_cast<double> (midHz));

    return { static_cast<float> (minHz), static_cast<float> (maxHz),
             [mid] (float, float, float proportion) { return normalisedToHz (proportion, mid); },
             [mid] (float, float, float hz) { return hzToNormalised (hz, mid); } };
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    layout.add (std::make_unique<juce::AudioProcessorParameterGroup> (
        "general", "General", "/",
        makeSwitch (ParamIDs::bypassOn, "Bypass"),
        makeLinearFloat (ParamIDs::inputGain, "Input", RawParam::inputGain),
        makeLinearFloat (ParamIDs::outputGain, "Output", RawParam::outputGain)));

    layout.add (std::make_unique<juce::AudioProcessorParameterGroup> (
        "pedal", "Pedal", "/",
        makeLinearFloat (ParamIDs::drive, "Drive", RawParam::drive),
        makeLinearFloat (ParamIDs::tone, "Tone", RawParam::tone),
        makeLinearFloat (ParamIDs::bite, "Bite", RawParam::bite),
        makeLinearFloat (ParamIDs::level, "Level", RawParam::level)));

    layout.add (std::make_unique<juce::AudioProcessorParameterGroup> (
        "advanced", "Advanced", "/",
        makeChoice (ParamIDs::limiterMode, "Limiter Mode", { "Off", "Safe", "Aggro" }),
        makeChoice (ParamIDs::channelMode, "Channel Mode (ignored in mono)", { "Stereo", "Dual Mono" }),
        makeCutoff (ParamIDs::hpfHz, "HPF", 200.0f, RawParam::hpfHz),
        makeCutoff (ParamIDs::lpfHz, "LPF", 2000.0f, RawParam::lpfHz),
        makeChoice (ParamIDs::filterPlacement, "Filters Placement", { "Pre Pedal", "Post Pedal" }),
        makeSwitch (ParamIDs::wetPolarity, "Phase Flip"),
        makeLinearFloat (ParamIDs::delayMs, "Delay (ms)", RawParam::delayMs),
        makeLinearFloat (ParamIDs::mix, "Global Mix", RawParam::mix)));

    return layout;
}
