/*
 * Builds the host's parameter layout from the definition table, turning each definition into a
 * bool, choice or float parameter and placing it under its host group. Cut-offs use a range that
 * is linear from the lower end up to a mid value over the first half of travel and logarithmic
 * above it. normalisedToHz and hzToNormalised are the two directions of that mapping, and both
 * clamp their input first. makeLogMidRange clamps the mid value once and captures it in both
 * lambdas, so the two stay consistent.
 */
#include "engine/ParameterLayout.h"

#include <cmath>

namespace
{
constexpr double minHz = cutoffMinHz;
constexpr double maxHz = cutoffMaxHz;

// Double precision and exact end points: single-precision pow drifts to 20000.0078 at the top.
float normalisedToHz (double proportion, double midHz)
{
    const auto p = juce::jlimit (0.0, 1.0, proportion);

    // Linear half, for example: with midHz 200 and p 0.25, the result is 10 + 190 * 2 * 0.25 = 105
    // Hz.
    if (p <= 0.5)
        return static_cast<float> (minHz + (midHz - minHz) * 2.0 * p);

    if (p >= 1.0)
        return static_cast<float> (maxHz);

    const auto logMid = std::log10 (midHz);
    // Log half, for example: with midHz 200 and p 0.75, the exponent is 2.301 + 2 * 0.5, so the
    // result is 2000 Hz.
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

std::unique_ptr<juce::RangedAudioParameter> makeParameter (const ParameterDefinition& definition)
{
    const juce::ParameterID id { definition.id, 0 };
    const auto& range = definition.range;

    switch (definition.kind)
    {
        case ParameterKind::toggle:
            return std::make_unique<juce::AudioParameterBool> (id, definition.name, range.defaultValue >= 0.5f);

        case ParameterKind::cutoff:
            return std::make_unique<juce::AudioParameterFloat> (id, definition.name, makeLogMidRange (definition.midHz), range.defaultValue);

        case ParameterKind::choice:
        {
            juce::StringArray labels;

            for (int i = 0; i < definition.numChoices; ++i)
                labels.add (definition.choices[(size_t) i]);

            // The stored default is a float, so it is rounded to the nearest index.
            return std::make_unique<juce::AudioParameterChoice> (id, definition.name, labels, juce::roundToInt (range.defaultValue));
        }

        case ParameterKind::linear:
            // Falls through to the shared float construction below, using the definition's step as
            // its grid.
            break;
    }

    return std::make_unique<juce::AudioParameterFloat> (id, definition.name,
                                                        juce::NormalisableRange<float> (range.minimum, range.maximum, definition.step),
                                                        range.defaultValue);
}
} // namespace

juce::NormalisableRange<float> makeLogMidRange (float midHz)
{
    // Clamping keeps the log10 and the division in range, whatever mid value a definition passes
    // in.
    const auto mid = juce::jlimit (minHz, maxHz, static_cast<double> (midHz));

    return { static_cast<float> (minHz), static_cast<float> (maxHz),
             [mid] (float, float, float proportion) { return normalisedToHz (proportion, mid); },
             [mid] (float, float, float hz) { return hzToNormalised (hz, mid); } };
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (size_t g = 0; g < parameterGroups.size(); ++g)
    {
        auto group = std::make_unique<juce::AudioProcessorParameterGroup> (parameterGroups[g].id, parameterGroups[g].name, "/");

        for (const auto& definition : parameterDefinitions)
            if (static_cast<size_t> (definition.group) == g)
                group->addChild (makeParameter (definition));

        layout.add (std::move (group));
    }

    return layout;
}
