#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <string_view>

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

/** Range and default of a parameter in its own units (dB, knob units, choice index, 0/1, Hz, ms, %). */
struct ParameterRange
{
    float minimum, maximum, defaultValue;
};

enum class ParameterKind
{
    toggle, ///< a switch, off by default
    linear, ///< a float on a 0.01 grid
    cutoff, ///< a continuous 10 Hz to 20 kHz float with the mid-point mapping
    choice  ///< a list of named choices, the first by default
};

enum class ParameterGroup : int
{
    general,
    pedal,
    advanced
};

struct ParameterGroupDefinition
{
    const char* id;
    const char* name;
};

/** The host's groups, in the host's order. */
inline constexpr std::array<ParameterGroupDefinition, 3> parameterGroups { {
    { "general", "General" },
    { "pedal", "Pedal" },
    { "advanced", "Advanced" },
} };

inline constexpr int maxParameterChoices = 3;

/** The two cut-offs' range, in Hz. */
inline constexpr float cutoffMinHz = 10.0f;
inline constexpr float cutoffMaxHz = 20000.0f;

/** One parameter, completely: the layout, the audio thread's raw-value cache, the settings slots and
    the dirty comparison all read it from here. */
struct ParameterDefinition
{
    const char* id;
    const char* name;
    ParameterGroup group;
    ParameterKind kind;
    ParameterRange range;   ///< a choice's runs from 0 to its last index
    float step;             ///< the grid of a linear float; 0 for continuous values
    float midHz;            ///< a cut-off's value at half travel
    std::array<const char*, maxParameterChoices> choices;
    int numChoices;
    int decimals;           ///< digits a value shows; two values that read the same are equal
    RawParam raw;           ///< position in the raw-value cache
    int slotPosition;       ///< position in a settings slot's baseline; -1 for none
};

namespace ParameterDefinitions
{
inline constexpr int notInSlots = -1;

constexpr ParameterDefinition toggle (const char* id, const char* name, ParameterGroup group, RawParam raw, int slotPosition)
{
    return { id, name, group, ParameterKind::toggle, { 0.0f, 1.0f, 0.0f }, 1.0f, 0.0f, {}, 0, 0, raw, slotPosition };
}

constexpr ParameterDefinition linear (const char* id, const char* name, ParameterGroup group, ParameterRange range,
                                int decimals, RawParam raw, int slotPosition)
{
    return { id, name, group, ParameterKind::linear, range, 0.01f, 0.0f, {}, 0, decimals, raw, slotPosition };
}

constexpr ParameterDefinition cutoff (const char* id, const char* name, ParameterGroup group, float midHz, float defaultHz,
                                RawParam raw, int slotPosition)
{
    return { id, name, group, ParameterKind::cutoff, { cutoffMinHz, cutoffMaxHz, defaultHz }, 0.0f, midHz, {}, 0, 0, raw, slotPosition };
}

constexpr ParameterDefinition choice (const char* id, const char* name, ParameterGroup group,
                                std::array<const char*, maxParameterChoices> labels, RawParam raw, int slotPosition)
{
    int count = 0;

    while (count < maxParameterChoices && labels[(size_t) count] != nullptr)
        ++count;

    return { id, name, group, ParameterKind::choice, { 0.0f, static_cast<float> (count - 1), 0.0f }, 1.0f, 0.0f,
             labels, count, 0, raw, slotPosition };
}
} // namespace ParameterDefinitions

/** The fifteen parameters in the host's order. */
inline constexpr std::array<ParameterDefinition, numRawParameters> parameterDefinitions = []
{
    using namespace ParameterDefinitions;
    using G = ParameterGroup;

    return std::array<ParameterDefinition, numRawParameters> { {
        toggle (ParamIDs::bypassOn, "Bypass", G::general, RawParam::bypass, notInSlots),
        linear (ParamIDs::inputGain, "Input", G::general, { -30.0f, 30.0f, 0.0f }, 2, RawParam::inputGain, 0),
        linear (ParamIDs::outputGain, "Output", G::general, { -30.0f, 30.0f, 0.0f }, 2, RawParam::outputGain, 1),

        linear (ParamIDs::drive, "Drive", G::pedal, { 0.0f, 10.0f, 5.0f }, 2, RawParam::drive, 2),
        linear (ParamIDs::tone, "Tone", G::pedal, { 0.0f, 10.0f, 5.0f }, 2, RawParam::tone, 4),
        linear (ParamIDs::bite, "Bite", G::pedal, { 0.0f, 10.0f, 0.0f }, 2, RawParam::bite, 5),
        linear (ParamIDs::level, "Level", G::pedal, { -24.0f, 24.0f, 0.0f }, 2, RawParam::level, 3),

        choice (ParamIDs::limiterMode, "Limiter Mode", G::advanced, { "Off", "Safe", "Aggro" }, RawParam::limiterMode, 6),
        choice (ParamIDs::channelMode, "Channel Mode (ignored in mono)", G::advanced, { "Stereo", "Dual Mono" },
                RawParam::channelMode, 13),
        cutoff (ParamIDs::hpfHz, "HPF", G::advanced, 200.0f, 10.0f, RawParam::hpfHz, 8),
        cutoff (ParamIDs::lpfHz, "LPF", G::advanced, 2000.0f, 20000.0f, RawParam::lpfHz, 9),
        choice (ParamIDs::filterPlacement, "Filters Placement", G::advanced, { "Pre Pedal", "Post Pedal" },
                RawParam::filterPlacement, 7),
        toggle (ParamIDs::wetPolarity, "Phase Flip", G::advanced, RawParam::wetPolarity, 10),
        linear (ParamIDs::delayMs, "Delay (ms)", G::advanced, { 0.0f, 6.0f, 0.0f }, 2, RawParam::delayMs, 11),
        linear (ParamIDs::mix, "Global Mix", G::advanced, { 0.0f, 100.0f, 100.0f }, 0, RawParam::mix, 12),
    } };
}();

/** The definition of an id; null for an id that is not a parameter. */
constexpr const ParameterDefinition* findParameterDefinition (std::string_view id) noexcept
{
    for (const auto& definition : parameterDefinitions)
        if (id == definition.id)
            return &definition;

    return nullptr;
}

//==============================================================================
// Views of the table in the orders other code keeps.

namespace ParameterDefinitions
{
constexpr std::array<const char*, numRawParameters> idsInRawOrder()
{
    std::array<const char*, numRawParameters> ids {};

    for (const auto& definition : parameterDefinitions)
        ids[static_cast<size_t> (definition.raw)] = definition.id;

    return ids;
}

constexpr std::array<ParameterRange, numRawParameters> rangesInRawOrder()
{
    std::array<ParameterRange, numRawParameters> ranges {};

    for (const auto& definition : parameterDefinitions)
        ranges[static_cast<size_t> (definition.raw)] = definition.range;

    return ranges;
}

constexpr int countSlotParameters()
{
    int count = 0;

    for (const auto& definition : parameterDefinitions)
        if (definition.slotPosition != notInSlots)
            ++count;

    return count;
}
} // namespace ParameterDefinitions

/** The IDs of the raw-value cache, indexed by RawParam. */
inline constexpr std::array<const char*, numRawParameters> rawParameterIds = ParameterDefinitions::idsInRawOrder();

/** Ranges and defaults, indexed by RawParam. The layout is built from them, and the audio thread
    clamps to them and falls back to the default for a value it cannot use. */
inline constexpr std::array<ParameterRange, numRawParameters> rawParameterRanges = ParameterDefinitions::rangesInRawOrder();

constexpr const ParameterRange& rangeOf (RawParam which) noexcept
{
    return rawParameterRanges[static_cast<size_t> (which)];
}

/** The fourteen parameters a settings slot stores and baselines, in baseline order. The bypass is
    never part of a slot. */
inline constexpr int numSlotParameters = ParameterDefinitions::countSlotParameters();

namespace ParameterDefinitions
{
constexpr std::array<const char*, numSlotParameters> idsInSlotOrder()
{
    std::array<const char*, numSlotParameters> ids {};

    for (const auto& definition : parameterDefinitions)
        if (definition.slotPosition != notInSlots)
            ids[static_cast<size_t> (definition.slotPosition)] = definition.id;

    return ids;
}
} // namespace ParameterDefinitions

inline constexpr std::array<const char*, numSlotParameters> SlotParameterIds = ParameterDefinitions::idsInSlotOrder();

//==============================================================================
// What the table must keep true.

namespace ParameterDefinitions
{
constexpr bool eachPositionOnce (bool inSlots)
{
    const auto count = inSlots ? numSlotParameters : numRawParameters;

    for (int position = 0; position < count; ++position)
    {
        int seen = 0;

        for (const auto& definition : parameterDefinitions)
            if ((inSlots ? definition.slotPosition : static_cast<int> (definition.raw)) == position)
                ++seen;

        if (seen != 1)
            return false;
    }

    return true;
}

constexpr bool idsAreUnique()
{
    for (size_t i = 0; i < parameterDefinitions.size(); ++i)
        for (size_t j = i + 1; j < parameterDefinitions.size(); ++j)
            if (std::string_view (parameterDefinitions[i].id) == parameterDefinitions[j].id)
                return false;

    return true;
}

// The layout adds each group once, so a group's parameters must sit together, groups in order.
constexpr bool groupsAreContiguousAndInOrder()
{
    for (size_t i = 1; i < parameterDefinitions.size(); ++i)
        if (static_cast<int> (parameterDefinitions[i].group) < static_cast<int> (parameterDefinitions[i - 1].group))
            return false;

    return static_cast<int> (parameterDefinitions.back().group) < static_cast<int> (parameterGroups.size());
}

template <size_t n>
constexpr bool inOrder (const std::array<const char*, n>& ids, const std::array<std::string_view, n>& expected)
{
    for (size_t i = 0; i < n; ++i)
        if (ids[i] == nullptr || expected[i] != ids[i])
            return false;

    return true;
}
} // namespace ParameterDefinitions

static_assert (ParameterDefinitions::idsAreUnique());
static_assert (ParameterDefinitions::eachPositionOnce (false), "every raw-value cache position needs exactly one parameter");
static_assert (ParameterDefinitions::eachPositionOnce (true), "every slot position needs exactly one parameter");
static_assert (ParameterDefinitions::groupsAreContiguousAndInOrder());

// Slot blobs are keyed by id, but baselines are not: the host state stores each slot's baseline as
// fourteen comma-separated values in this order, and the editor mirrors them in it. Saved projects
// depend on it, so it never changes.
static_assert (numSlotParameters == 14);
static_assert (ParameterDefinitions::inOrder<14> (SlotParameterIds,
                                            { "inputGain", "outputGain", "ts9DriveKnob", "ts9LevelKnob", "ts9ToneKnob",
                                              "ts9BiteKnob", "limiterButton", "filterButton", "hpfHz", "lpfHz",
                                              "wetPolarity", "msDelayForPhase", "globalMix", "channelMode" }));

/** A 10 Hz to 20 kHz range that is linear from 10 Hz to midHz over the lower half of its travel and
    logarithmic from midHz to 20 kHz over the upper half. Continuous: no snapping. */
juce::NormalisableRange<float> makeLogMidRange (float midHz);

/** The fifteen parameters, in three groups, in the host's order. */
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
