#include <gtest/gtest.h>

#include "e2e/Lv2PortValues.h"

#include <lv2/patch/patch.h>

#include <cmath>
#include <limits>
#include <memory>
#include <ostream>

// An LV2 host knows the plug-in's parameters by its control ports alone: each is a port, shown once,
// and a value the host writes there is one the plug-in takes, or, when it cannot be used, one it
// never stores. Messages that no port takes change nothing.
namespace
{
using namespace brunolix::test;

std::unique_ptr<Lv2PluginInstance> loadOrFail()
{
    auto plugin = loadLv2Plugin();
    EXPECT_NE (plugin, nullptr);
    return plugin;
}

TEST (Lv2Ports, EveryParameterIsAControlPortShownOnce)
{
    auto plugin = loadOrFail();
    ASSERT_NE (plugin, nullptr);

    const juce::StringArray expected { "enabled",  "inputGain",   "outputGain", "ts9DriveKnob",  "ts9ToneKnob",
                                       "ts9BiteKnob", "ts9LevelKnob", "limiterButton", "channelMode", "hpfHz",
                                       "lpfHz",    "filterButton", "wetPolarity", "msDelayForPhase", "globalMix" };
    juce::StringArray symbols;
    uint32_t index = 8;

    for (const auto& port : parameterPorts (*plugin))
    {
        symbols.add (port.symbol);
        EXPECT_EQ (port.index, index++) << port.symbol;
        EXPECT_EQ (port.isEnabled, port.symbol == "enabled") << port.symbol;
    }

    EXPECT_EQ (symbols, expected);

    // The ports are the plug-in's own parameters, the bypass its enabled port, each once: the
    // parameters its slots save, and nothing beside them as patch properties.
    juce::StringArray slotIds;
    const auto state = ownStateXml (*plugin);
    ASSERT_NE (state, nullptr);
    juce::MemoryBlock slot;
    slot.fromBase64Encoding (state->getChildByName ("STATE_A")->getAllSubText());

    if (const auto tree = juce::AudioProcessor::getXmlFromBinary (slot.getData(), (int) slot.getSize()))
        for (const auto* param : tree->getChildIterator())
            slotIds.add (param->getStringAttribute ("id"));

    slotIds.sort (false);
    auto portIds = symbols;
    portIds.removeString ("enabled");
    portIds.sort (false);
    EXPECT_EQ (portIds, slotIds);
    EXPECT_TRUE (state->hasAttribute ("bypassOn"));

    EXPECT_EQ (plugin->getPluginStatements (LV2_PATCH__writable), juce::StringArray());
    EXPECT_EQ (plugin->getPluginStatements (LV2_PATCH__readable), juce::StringArray());
    EXPECT_EQ (plugin->getParameters().size(), expected.size());
}

TEST (Lv2Ports, AValueTheHostWritesIsTheParametersOnTheNextBlock)
{
    auto plugin = loadOrFail();
    ASSERT_NE (plugin, nullptr);
    const auto ports = parameterPorts (*plugin);
    ASSERT_EQ (ports.size(), 15u);

    // Twice, every port at once, so that a port that takes only a first change, or takes its
    // neighbour's, shows.
    for (const auto fraction : { 0.3f, 0.8f })
    {
        for (const auto& port : ports)
            plugin->setPortValue (port.index, portValueAt (port, fraction));

        runBlocks (*plugin, 1);

        for (const auto& port : ports)
            EXPECT_PRED2 (samePortValue, savedPortValue (*plugin, port.symbol), portValueAt (port, fraction))
                << port.symbol << " at " << fraction;
    }
}

//==============================================================================
struct BadValueCase
{
    const char* name;
    float value;
    enum { toMaximum, toMinimum, unchanged } expected;
};

void PrintTo (const BadValueCase& c, std::ostream* os) { *os << c.name; }

const BadValueCase badValues[] = {
    { "AboveTheRange", 1.0e9f, BadValueCase::toMaximum },
    { "BelowTheRange", -1.0e9f, BadValueCase::toMinimum },
    { "NotANumber", std::numeric_limits<float>::quiet_NaN(), BadValueCase::unchanged },
    { "PlusInfinity", std::numeric_limits<float>::infinity(), BadValueCase::unchanged },
    { "MinusInfinity", -std::numeric_limits<float>::infinity(), BadValueCase::unchanged },
};

class Lv2BadPortValue : public ::testing::TestWithParam<BadValueCase>
{
};

// Out of range, a value is clamped; not a number or infinite, it is ignored; either way the plug-in
// stores what it uses, and a window, once open, tells the host that value, once for each port.
TEST_P (Lv2BadPortValue, IsNeverUsedRawAndTheWindowTellsTheHostTheValueInUse)
{
    auto plugin = loadOrFail();
    ASSERT_NE (plugin, nullptr);
    const auto ports = parameterPorts (*plugin);

    const auto expected = [&] (const Lv2ControlPort& port)
    {
        switch (GetParam().expected)
        {
            case BadValueCase::toMaximum: return port.maximum;
            case BadValueCase::toMinimum: return port.minimum;
            case BadValueCase::unchanged: break;
        }

        return portValueAt (port, 0.25f);
    };

    for (const auto& port : ports)
        plugin->setPortValue (port.index, portValueAt (port, 0.25f));

    runBlocks (*plugin, 1);

    for (const auto& port : ports)
        plugin->setPortValue (port.index, GetParam().value);

    runBlocks (*plugin, 4);

    for (const auto& port : ports)
        EXPECT_PRED2 (samePortValue, savedPortValue (*plugin, port.symbol), expected (port)) << port.symbol;

    const auto state = ownStateXml (*plugin);
    ASSERT_NE (state, nullptr);
    EXPECT_FALSE (state->toString().containsIgnoreCase ("nan") || state->toString().containsIgnoreCase ("inf"));

    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    juce::Component window;
    showInHostWindow (window, *editor, *plugin);

    const auto writesTo = [&] (uint32_t port)
    {
        std::vector<float> values;

        for (const auto& event : plugin->getUiEvents())
            if (event.kind == Lv2UiEvent::Kind::write && event.port == port)
                values.push_back (event.value);

        return values;
    };

    EXPECT_TRUE (pumpMessagesUntil ([&]
                 {
                     return std::all_of (ports.begin(), ports.end(), [&] (const auto& port) { return ! writesTo (port.index).empty(); });
                 },
                 3000));
    pumpMessages (300);

    EXPECT_EQ (plugin->getUiEvents().size(), ports.size());

    for (const auto& port : ports)
    {
        const auto writes = writesTo (port.index);
        ASSERT_EQ (writes.size(), 1u) << port.symbol;
        EXPECT_PRED2 (samePortValue, writes.front(), expected (port)) << port.symbol;
        EXPECT_TRUE (samePortValue (plugin->getPortValue (port.index), expected (port))) << port.symbol;
    }

    window.removeChildComponent (editor.get());
}

INSTANTIATE_TEST_SUITE_P (Values, Lv2BadPortValue, ::testing::ValuesIn (badValues), CaseName());

//==============================================================================
class Lv2PatchSet : public ::testing::TestWithParam<Lv2HostMessage>
{
};

void PrintTo (const Lv2HostMessage& message, std::ostream* os) { *os << message.name; }

// The plug-in's parameters are its ports: a patch:Set is no way to set one, however it is made.
TEST_P (Lv2PatchSet, ChangesNothing)
{
    auto plugin = loadOrFail();
    ASSERT_NE (plugin, nullptr);
    const auto ports = parameterPorts (*plugin);

    for (const auto& port : ports)
        plugin->setPortValue (port.index, portValueAt (port, 0.25f));

    runBlocks (*plugin, 2);
    const auto before = ownState (*plugin);

    const auto message = GetParam().make();

    for (int i = 0; i < 3; ++i)
        plugin->queueInputEvent (message.atom());

    runBlocks (*plugin, 4);
    ASSERT_EQ (plugin->getInputEventsSent(), 3);

    EXPECT_EQ (ownState (*plugin), before);

    for (const auto& port : ports)
        EXPECT_PRED2 (samePortValue, savedPortValue (*plugin, port.symbol), portValueAt (port, 0.25f)) << port.symbol;
}

INSTANTIATE_TEST_SUITE_P (Messages, Lv2PatchSet, ::testing::ValuesIn (patchSetsOfEveryKind()), CaseName());
} // namespace
