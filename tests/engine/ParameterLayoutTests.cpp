/*
 * Checks the plug-in's parameters as a host meets them: the cut-off mapping that puts a chosen mid
 * frequency at the halfway point, then the fifteen parameters' IDs, names, groups, ranges,
 * defaults and kinds, then the processor's cached pointers. The mapping rows run as a
 * parameterised suite, each converted both ways. The layout tests each build a fresh processor and
 * compare it by position against tables written in host order. The last test shows that the
 * processor's raw value cache and tracked list keep orders of their own, unlike the host's.
 */
#include <gtest/gtest.h>

#include <limits>
#include <utility>

#include "common/CaseNames.h"

#include "engine/HostState.h"
#include "engine/ParameterLayout.h"
#include "engine/RuvellesBrunolixAudioProcessor.h"

namespace
{
// One mapping row: with midHz at the midpoint, the proportion `normalised` must give `hz`, and
// `hz` must map back to it. Every row puts the mid at 0.5, 10 Hz at 0 and 20000 Hz at 1.
struct MappingCase
{
    float midHz;
    float normalised;
    float hz;
};

class MidPointMapping : public ::testing::TestWithParam<MappingCase>
{
};

TEST_P (MidPointMapping, MapsBothWays)
{
    const auto& c = GetParam();
    const auto range = makeLogMidRange (c.midHz);
    // Forward tolerance is relative: 0.02 Hz at 20000 Hz but 0.00001 Hz at 10 Hz. The reverse
    // check uses a fixed 1e-6 in proportion.
    EXPECT_NEAR (range.convertFrom0to1 (c.normalised), c.hz, c.hz * 1e-6f);
    EXPECT_NEAR (range.convertTo0to1 (c.hz), c.normalised, 1e-6f);
}

// Each case is named from its mid frequency and proportion, so a failure names the row that broke.
INSTANTIATE_TEST_SUITE_P (Cutoffs, MidPointMapping,
                          ::testing::Values (MappingCase { 200.0f, 0.0f, 10.0f },
                                             MappingCase { 200.0f, 0.25f, 105.0f },
                                             MappingCase { 200.0f, 0.5f, 200.0f },
                                             MappingCase { 200.0f, 0.75f, 2000.0f },
                                             MappingCase { 200.0f, 1.0f, 20000.0f },
                                             MappingCase { 2000.0f, 0.0f, 10.0f },
                                             MappingCase { 2000.0f, 0.5f, 2000.0f },
                                             MappingCase { 2000.0f, 1.0f, 20000.0f }),
                          [] (const auto& row)
                          {
                              return "Mid" + brunolix::test::caseNameFrom (row.param.midHz) + "_At"
                                     + brunolix::test::caseNameFrom (row.param.normalised);
                          });

TEST (MidPointMapping, EndPointsAreExactAndOutsideValuesClamp)
{
    for (auto mid : { 200.0f, 2000.0f })
    {
        const auto range = makeLogMidRange (mid);
        // Exact equality, not near: a host that sends 0 or 1 must get the range's ends with no
        // rounding error.
        EXPECT_EQ (range.convertFrom0to1 (1.0f), 20000.0f);
        EXPECT_EQ (range.convertFrom0to1 (0.0f), 10.0f);
        // A proportion outside 0..1 is brought into range by the plug-in's own code before the range
        // sees it (JUCE's range takes 0..1 only): it lands on the nearer end, one that is not a
        // number at the bottom.
        for (const auto& [outside, hz] : { std::pair { 1.5f, 20000.0f }, std::pair { -0.5f, 10.0f },
                                           std::pair { std::numeric_limits<float>::quiet_NaN(), 10.0f } })
            EXPECT_EQ (range.convertFrom0to1 (HostState::sanitiseNormalised (outside)), hz) << outside;

        // A frequency outside the range is clamped by the mapping itself.
        EXPECT_EQ (range.convertTo0to1 (5.0f), 0.0f);
        EXPECT_EQ (range.convertTo0to1 (40000.0f), 1.0f);
        // An interval of zero means the cut-off never snaps to steps.
        EXPECT_EQ (range.interval, 0.0f);
    }
}

struct ParameterCase
{
    const char* id;
    const char* name;
    const char* group;
    float minimum, maximum, defaultValue;
    int numSteps; // 0 for continuous floats
};

// The host's order, read row by row.
const ParameterCase expectedParameters[] = {
    { "bypassOn", "Bypass", "General", 0.0f, 1.0f, 0.0f, 2 },
    { "inputGain", "Input", "General", -30.0f, 30.0f, 0.0f, 0 },
    { "outputGain", "Output", "General", -30.0f, 30.0f, 0.0f, 0 },
    { "ts9DriveKnob", "Drive", "Pedal", 0.0f, 10.0f, 5.0f, 0 },
    { "ts9ToneKnob", "Tone", "Pedal", 0.0f, 10.0f, 5.0f, 0 },
    { "ts9BiteKnob", "Bite", "Pedal", 0.0f, 10.0f, 0.0f, 0 },
    { "ts9LevelKnob", "Level", "Pedal", -24.0f, 24.0f, 0.0f, 0 },
    { "limiterButton", "Limiter Mode", "Advanced", 0.0f, 2.0f, 0.0f, 3 },
    { "channelMode", "Channel Mode (ignored in mono)", "Advanced", 0.0f, 1.0f, 0.0f, 2 },
    { "hpfHz", "HPF", "Advanced", 10.0f, 20000.0f, 10.0f, 0 },
    { "lpfHz", "LPF", "Advanced", 10.0f, 20000.0f, 20000.0f, 0 },
    { "filterButton", "Filters Placement", "Advanced", 0.0f, 1.0f, 0.0f, 2 },
    { "wetPolarity", "Phase Flip", "Advanced", 0.0f, 1.0f, 0.0f, 2 },
    { "msDelayForPhase", "Delay (ms)", "Advanced", 0.0f, 6.0f, 0.0f, 0 },
    { "globalMix", "Global Mix", "Advanced", 0.0f, 100.0f, 100.0f, 0 },
};

// Rows are matched by index, so expectedParameters must stay in getParameters() order. The size
// assertion stops the loop from reading past the table if a parameter is added.
TEST (ParameterLayout, HostSeesFifteenParametersInOrderWithNamesRangesAndDefaults)
{
    RuvellesBrunolixAudioProcessor processor;
    const auto& params = processor.getParameters();
    ASSERT_EQ (params.size(), 15);

    for (int i = 0; i < params.size(); ++i)
    {
        const auto& expected = expectedParameters[i];
        SCOPED_TRACE (expected.id);

        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (ranged, nullptr);
        EXPECT_EQ (ranged->getParameterID(), expected.id);
        // 100 characters is enough for the longest name, "Channel Mode (ignored in mono)", so none
        // is cut short here.
        EXPECT_EQ (ranged->getName (100), expected.name);
        EXPECT_EQ (ranged->getVersionHint(), 0);
        EXPECT_TRUE (ranged->isAutomatable());
        EXPECT_FALSE (ranged->isMetaParameter());
        EXPECT_EQ (ranged->getLabel(), juce::String());

        const auto& range = ranged->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, expected.minimum);
        EXPECT_FLOAT_EQ (range.end, expected.maximum);
        // The default is compared in plain units by converting the normalised default back through
        // the parameter's own range.
        EXPECT_FLOAT_EQ (ranged->convertFrom0to1 (ranged->getDefaultValue()), expected.defaultValue);
        // The stored raw value must already equal the default on a fresh processor, before
        // anything is set.
        EXPECT_FLOAT_EQ (processor.parameters.getRawParameterValue (expected.id)->load(), expected.defaultValue);

        // Continuous floats carry 0 in the table and skip this check.
        if (expected.numSteps > 0)
        {
            EXPECT_EQ (ranged->getNumSteps(), expected.numSteps);
        }

        // Takes the first group JUCE reports for the parameter and expects its display name, such
        // as "Pedal".
        auto* group = processor.getParameterTree().getGroupsForParameter (ranged).getFirst();
        ASSERT_NE (group, nullptr);
        EXPECT_EQ (group->getName(), expected.group);
    }
}

TEST (ParameterLayout, GroupsAndKinds)
{
    RuvellesBrunolixAudioProcessor processor;
    const auto groups = processor.getParameterTree().getSubgroups (false);
    // Passing false lists only top-level groups, so exactly three groups with no nesting are
    // expected.
    ASSERT_EQ (groups.size(), 3);

    const char* ids[] = { "general", "pedal", "advanced" };
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (groups[i]->getID(), ids[i]);
        EXPECT_EQ (groups[i]->getSeparator(), "/");
    }

    auto* limiter = dynamic_cast<juce::AudioParameterChoice*> (processor.parameters.getParameter ("limiterButton"));
    ASSERT_NE (limiter, nullptr);
    EXPECT_EQ (limiter->choices, juce::StringArray ({ "Off", "Safe", "Aggro" }));
    // A fresh limiter sits on choice 0, whose text is "Off".
    EXPECT_EQ (limiter->getCurrentValueAsText(), "Off");

    auto* channel = dynamic_cast<juce::AudioParameterChoice*> (processor.parameters.getParameter ("channelMode"));
    ASSERT_NE (channel, nullptr);
    EXPECT_EQ (channel->choices, juce::StringArray ({ "Stereo", "Dual Mono" }));

    auto* placement = dynamic_cast<juce::AudioParameterChoice*> (processor.parameters.getParameter ("filterButton"));
    ASSERT_NE (placement, nullptr);
    EXPECT_EQ (placement->choices, juce::StringArray ({ "Pre Pedal", "Post Pedal" }));

    EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (processor.parameters.getParameter ("bypassOn")), nullptr);
    EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (processor.parameters.getParameter ("wetPolarity")), nullptr);

    // Linear floats snap to hundredths; the cut-offs are continuous.
    EXPECT_FLOAT_EQ (processor.parameters.getParameter ("ts9DriveKnob")->getNormalisableRange().interval, 0.01f);
    EXPECT_FLOAT_EQ (processor.parameters.getParameter ("msDelayForPhase")->getNormalisableRange().interval, 0.01f);
    EXPECT_FLOAT_EQ (processor.parameters.getParameter ("hpfHz")->getNormalisableRange().interval, 0.0f);
    // getValue is normalised: the HPF default of 10 Hz sits at 0 and the LPF default of 20000 Hz
    // at 1, so both filters start fully open.
    EXPECT_FLOAT_EQ (processor.parameters.getParameter ("hpfHz")->getValue(), 0.0f);
    EXPECT_FLOAT_EQ (processor.parameters.getParameter ("lpfHz")->getValue(), 1.0f);
}

TEST (ParameterLayout, RawValueCacheFollowsTheProcessorsOwnOrder)
{
    RuvellesBrunolixAudioProcessor processor;
    // This order is the processor's own and differs from the host's. For example, outputGain is
    // index 4 here but index 2 for the host, so neither list may be reordered to match the other.
    const char* expected[] = { "inputGain",    "ts9DriveKnob", "ts9ToneKnob",   "ts9LevelKnob", "outputGain",
                               "bypassOn",     "ts9BiteKnob",  "limiterButton", "channelMode",  "filterButton",
                               "hpfHz",        "lpfHz",        "wetPolarity",   "msDelayForPhase", "globalMix" };

    for (size_t i = 0; i < std::size (expected); ++i)
    {
        SCOPED_TRACE (expected[i]);
        // Pointers are compared, so each cache entry must be the tree's own atomic, not a copy of
        // it.
        EXPECT_EQ (processor.rawParameterValues[i], processor.parameters.getRawParameterValue (expected[i]));
        EXPECT_NE (processor.rawParameterValues[i], nullptr);
    }

    // A third order. Only fourteen entries are checked, and bypassOn is not among them.
    const char* tracked[] = { "inputGain", "outputGain", "ts9DriveKnob", "ts9LevelKnob", "ts9ToneKnob",
                              "ts9BiteKnob", "limiterButton", "filterButton", "hpfHz", "lpfHz",
                              "wetPolarity", "msDelayForPhase", "globalMix", "channelMode" };
    for (size_t i = 0; i < std::size (tracked); ++i)
    {
        EXPECT_EQ (processor.trackedParameterIds[i], tracked[i]);
        // Each tracked entry must be the very parameter object the tree holds for that ID.
        EXPECT_EQ (processor.trackedParameters[i], processor.parameters.getParameter (tracked[i]));
    }
}
} // namespace
