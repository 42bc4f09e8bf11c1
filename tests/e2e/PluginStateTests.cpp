// The host state through the built bundle of each format, loaded the way a host loads it.

#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include "e2e/EarlierVst3States.h"
#include "e2e/PluginFormats.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace brunolix::test;

juce::String describe (const juce::MemoryBlock& ownBlob)
{
    if (const auto xml = juce::AudioProcessor::getXmlFromBinary (ownBlob.getData(), (int) ownBlob.getSize()))
        return xml->toString();

    return "(no XML)";
}

juce::MemoryBlock wrapText (const juce::String& text)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt ((int) text.getNumBytesAsUTF8() + 1);
    out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
    out.writeByte (0);
    return out.getMemoryBlock();
}

/** Hands the plug-in a blob of our choosing as its own state. */
void restoreOwn (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& ownBlob)
{
    const auto state = hostStateHolding (plugin, ownBlob);
    plugin.setStateInformation (state.getData(), (int) state.getSize());
}

/** A state saved after one restore of random settings: the host's cache keeps the values it sent,
    and only after a restore does it hold what the plug-in reports (choices and steps snapped), which
    is what every further round trip must keep exactly. */
struct SavedState
{
    juce::MemoryBlock hostBlob;
    std::vector<float> values;
};

SavedState saveRandomSettings (Format format, juce::int64 seed, bool hostBypassOff)
{
    auto first = loadPlugin (format);
    auto source = loadPlugin (format);

    if (first == nullptr || source == nullptr)
        return {};

    juce::Random random (seed);

    for (auto* parameter : first->getParameters())
        parameter->setValueNotifyingHost (0.1f + 0.8f * random.nextFloat());

    if (auto* hostBypass = first->getBypassParameter(); hostBypass != nullptr && hostBypassOff)
        hostBypass->setValueNotifyingHost (0.0f);

    settle (*first);
    const auto firstState = hostState (*first);
    source->setStateInformation (firstState.getData(), (int) firstState.getSize());
    settle (*source);
    return { hostState (*source), valuesInUse (*source) };
}

/** Every parameter as the host sees it, and every value the plug-in uses in the host's terms: a
    finite normalised value whose text is a number. */
void expectNormalisedParameters (juce::AudioPluginInstance& instance, const juce::String& context)
{
    const auto inUse = valuesInUse (instance);

    for (auto* parameter : instance.getParameters())
    {
        for (const auto value : { parameter->getValue(), inUse[(size_t) parameter->getParameterIndex()] })
        {
            EXPECT_TRUE (std::isfinite (value) && value >= 0.0f && value <= 1.0f)
                << parameter->getName (64) << " = " << value << ", " << context;
            EXPECT_FALSE (parameter->getText (value, 64).containsIgnoreCase ("nan")) << parameter->getName (64) << ", " << context;
        }
    }
}

/** The base64 text of STATE_A replaced, in the plug-in's own (valid) state text. */
juce::MemoryBlock withSlotA (const juce::String& stateText, const juce::MemoryBlock& slotBlob)
{
    auto xml = juce::parseXML (stateText);
    auto* slotA = xml->getChildByName ("STATE_A");
    slotA->deleteAllChildElements();
    slotA->addTextElement (slotBlob.toBase64Encoding());
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*xml, block);
    return block;
}

class PluginState : public ::testing::TestWithParam<Format>
{
protected:
    void SetUp() override
    {
        if (! isBuilt (GetParam()))
            GTEST_SKIP() << formatName (GetParam()) << " bundle not built";
    }
};

class Vst3State : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! findBundle().isDirectory())
            GTEST_SKIP() << "BRUNOLIX.vst3 not built";
    }
};

TEST_P (PluginState, NotANumberInEverySlotValueLeavesTheDefaults)
{
    auto plugin = loadPlugin (GetParam());
    ASSERT_NE (plugin, nullptr);

    const auto own = ownState (*plugin);
    const auto text = juce::AudioProcessor::getXmlFromBinary (own.getData(), (int) own.getSize())->toString();
    const auto stateXml = juce::parseXML (text);
    juce::MemoryBlock slot;
    slot.fromBase64Encoding (stateXml->getChildByName ("STATE_A")->getAllSubText());

    auto slotXml = juce::AudioProcessor::getXmlFromBinary (slot.getData(), (int) slot.getSize());
    ASSERT_NE (slotXml, nullptr);

    for (auto* param : slotXml->getChildIterator())
        param->setAttribute ("value", "-nan");

    juce::MemoryBlock poisoned;
    juce::AudioProcessor::copyXmlToBinary (*slotXml, poisoned);

    // At the far end from every default, so that the host hears of each change.
    for (auto* parameter : plugin->getParameters())
        parameter->setValueNotifyingHost (parameter->getDefaultValue() < 0.5f ? 1.0f : 0.0f);

    settle (*plugin);
    restoreOwn (*plugin, withSlotA (text, poisoned));
    settle (*plugin);

    expectNormalisedParameters (*plugin, "-nan");
    const auto inUse = valuesInUse (*plugin);

    for (auto* parameter : plugin->getParameters())
        if (parameter->getName (64) != "Bypass")
            EXPECT_FLOAT_EQ (inUse[(size_t) parameter->getParameterIndex()], parameter->getDefaultValue()) << parameter->getName (64);

    // The next save writes numbers again.
    const auto resaved = ownState (*plugin);
    juce::MemoryBlock resavedSlot;
    resavedSlot.fromBase64Encoding (juce::AudioProcessor::getXmlFromBinary (resaved.getData(), (int) resaved.getSize())
                                        ->getChildByName ("STATE_A")
                                        ->getAllSubText());
    const auto slotText = juce::AudioProcessor::getXmlFromBinary (resavedSlot.getData(), (int) resavedSlot.getSize())->toString();
    EXPECT_FALSE (slotText.containsIgnoreCase ("nan")) << slotText;
}

//==============================================================================
// JUCE's VST3 wrapper ends the state with a trailer of its own: an int64 0, a private tree, the
// int64 size of that tree and the 15 bytes "JUCEPrivateData". The tree is empty now that the host's
// bypass is the pedal's; earlier builds, whose host bypass was the wrapper's, kept it there.
constexpr size_t identifierBytes = 15;
constexpr size_t sizeFieldBytes = 8;

juce::uint64 storedPrivateSize (const juce::MemoryBlock& state)
{
    return (juce::uint64) juce::ByteOrder::littleEndianInt64 (
        juce::addBytesToPointer (state.getData(), state.getSize() - identifierBytes - sizeFieldBytes));
}

juce::MemoryBlock withStoredPrivateSize (juce::MemoryBlock state, juce::uint64 size)
{
    for (size_t i = 0; i < sizeFieldBytes; ++i)
        state[state.getSize() - identifierBytes - sizeFieldBytes + i] = (char) (juce::uint8) (size >> (8 * i));

    return state;
}

size_t trailerSize (const juce::MemoryBlock& state)
{
    return (size_t) storedPrivateSize (state) + 2 * sizeFieldBytes + identifierBytes;
}

juce::MemoryBlock lastBytes (const juce::MemoryBlock& state, size_t count)
{
    return { juce::addBytesToPointer (state.getData(), state.getSize() - count), count };
}

/** The well-formed state with its private tree swapped for the given bytes. */
juce::MemoryBlock withPrivateTree (const juce::MemoryBlock& state, const juce::MemoryBlock& tree)
{
    juce::MemoryOutputStream out;
    out.write (state.getData(), state.getSize() - trailerSize (state) + sizeFieldBytes);
    out << tree;
    out.writeInt64 ((juce::int64) tree.getSize());
    out.write ("JUCEPrivateData", identifierBytes);
    return out.getMemoryBlock();
}

/** The private tree as the wrapper wrote it when the host's bypass was its own. */
juce::MemoryBlock treeAsEarlierBuildsWroteIt (bool hostBypassOn)
{
    juce::ValueTree tree ("JUCEPrivateData");
    tree.setProperty ("Bypass", hostBypassOn, nullptr);
    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    return out.getMemoryBlock();
}

// Bit flips of valid states, as a damaged project would hand them over: anywhere in the plug-in's
// own bytes, and in a slot blob inside an otherwise valid state; and where the format keeps bytes of
// its own: in JUCE's VST3 trailer after the plug-in's bytes, as this build and as earlier builds
// wrote it, or in the text of LV2's state string as the host stored it, anywhere and in its byte
// count. Seeded, so a failure can be replayed.
TEST_P (PluginState, ThousandsOfBitFlippedStatesNeverCrashAndKeepParametersNormalised)
{
    auto plugin = loadPlugin (GetParam());
    ASSERT_NE (plugin, nullptr);

    juce::Random values (99);

    for (auto* parameter : plugin->getParameters())
        parameter->setValueNotifyingHost (values.nextFloat());

    settle (*plugin);
    const auto own = ownState (*plugin);
    const auto text = juce::AudioProcessor::getXmlFromBinary (own.getData(), (int) own.getSize())->toString();
    juce::MemoryBlock slot;
    slot.fromBase64Encoding (juce::parseXML (text)->getChildByName ("STATE_A")->getAllSubText());
    ASSERT_GT (slot.getSize(), 100u);

    // The plug-in's own bytes are the binary XML and its terminator; through VST3, JUCE's trailer
    // follows them.
    const auto ownBytes = (int) (8 + juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (own.getData(), 4)) + 1);
    const auto trailerBytes = (int) own.getSize() - ownBytes;
    juce::MemoryBlock earlier;
    auto earlierTrailerBytes = 0;

    // Through LV2, the state string: the byte count, a dot and the characters.
    auto* lv2 = asLv2 (*plugin);
    const juce::String stateString = own.toBase64Encoding();
    const juce::MemoryBlock stateStringBytes (stateString.toRawUTF8(), stateString.getNumBytesAsUTF8());
    const auto countChars = stateString.indexOfChar ('.');

    if (lv2 == nullptr)
    {
        ASSERT_EQ (trailerBytes, 31);
        earlier = withPrivateTree (own, treeAsEarlierBuildsWroteIt (true));
        earlierTrailerBytes = (int) earlier.getSize() - ownBytes;
        ASSERT_GT (earlierTrailerBytes, 31);
    }
    else
    {
        ASSERT_EQ (trailerBytes, 0);
        ASSERT_GT (countChars, 0);
    }

    constexpr juce::int64 seed = 20261212;
    juce::Random random (seed);

    const auto flipBits = [&random] (juce::MemoryBlock bytes, int first, int count)
    {
        auto* data = static_cast<juce::uint8*> (bytes.getData());

        for (int flips = 1 + random.nextInt (8); --flips >= 0;)
            data[first + random.nextInt (count)] ^= (juce::uint8) (1 << random.nextInt (8));

        return bytes;
    };

    const auto restoreStateString = [&] (juce::MemoryBlock text)
    {
        text.append ("", 1);
        const auto* chars = static_cast<const char*> (text.getData());
        lv2->restoreProperties ({ { mapUri ((juce::String (lv2PluginUri) + ":StateString").toRawUTF8()),
                                    { chars, chars + text.getSize() }, mapUri (LV2_ATOM__String),
                                    LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE } });
    };

    for (int round = 0; round < 4500; ++round)
    {
        switch (round % 4)
        {
            case 0:
                restoreOwn (*plugin, flipBits (own, 0, (int) own.getSize()));
                break;

            case 1:
                if (lv2 != nullptr)
                    restoreStateString (flipBits (stateStringBytes, 0, (int) stateStringBytes.getSize()));
                else
                    restoreOwn (*plugin, flipBits (own, ownBytes, trailerBytes));
                break;

            case 2:
                if (lv2 != nullptr)
                    restoreStateString (flipBits (stateStringBytes, 0, countChars));
                else
                    restoreOwn (*plugin, flipBits (earlier, ownBytes, earlierTrailerBytes));
                break;

            default:
                restoreOwn (*plugin, withSlotA (text, flipBits (slot, 0, (int) slot.getSize())));
                break;
        }

        if (round % 100 == 99)
        {
            settle (*plugin);
            expectNormalisedParameters (*plugin, "round " + juce::String (round) + ", seed " + juce::String (seed));

            if (HasFailure())
                return;
        }
    }

    // The state the host would save now is one the plug-in reads back.
    const auto saved = hostState (*plugin);
    auto next = loadPlugin (GetParam());
    ASSERT_NE (next, nullptr);
    next->setStateInformation (saved.getData(), (int) saved.getSize());
    settle (*next);
    EXPECT_EQ (valuesInUse (*next), valuesInUse (*plugin));
}

/** "Bypass" as text ending in a lone UTF-8 lead byte after a blank, which JUCE's trim steps past. */
juce::MemoryBlock treeWithBypassAsBrokenText()
{
    juce::MemoryOutputStream tree;
    tree.write ("JUCEPrivateData", identifierBytes + 1);
    tree.writeCompressedInt (1); // properties
    tree.write ("Bypass", 7);
    const char text[] = { ' ', (char) 0xf0 };
    tree.writeCompressedInt ((int) sizeof (text) + 1);
    tree.writeByte (5); // a string
    tree.write (text, sizeof (text));
    tree.writeCompressedInt (0); // children
    return tree.getMemoryBlock();
}

/** Children nested deeper than a thread's stack holds, when read recursively. */
juce::MemoryBlock deeplyNestedTree()
{
    juce::MemoryOutputStream tree;

    for (int depth = 0; depth < 400000; ++depth)
    {
        tree.write ("a", 2);
        tree.writeCompressedInt (0); // properties
        tree.writeCompressedInt (1); // children
    }

    return tree.getMemoryBlock();
}

/** A child count whose storage (some 17 GB) is reserved before the first child is read; where that
    much cannot be had, JUCE writes the first child through a null pointer. */
juce::MemoryBlock treeClaimingAHugeChildCount()
{
    juce::MemoryOutputStream tree;
    tree.write ("a", 2);
    tree.writeCompressedInt (0);
    tree.writeCompressedInt (0x55000000);
    tree.write ("b", 2);
    tree.writeCompressedInt (0);
    tree.writeCompressedInt (0);
    return tree.getMemoryBlock();
}

struct TrailerCase
{
    const char* name;
    juce::MemoryBlock (*damage) (const juce::MemoryBlock& wellFormed);
    bool keepsTheSettings; // the plug-in's own bytes arrive intact, so its settings are restored
};

std::ostream& operator<< (std::ostream& out, const TrailerCase& trailerCase) { return out << trailerCase.name; }

const TrailerCase trailerCases[] = {
    { "HugeSize", [] (const juce::MemoryBlock& s) { return withStoredPrivateSize (s, 0xfffffffffffffff0ull); }, true },
    { "SizeOfTheWholeState", [] (const juce::MemoryBlock& s) { return withStoredPrivateSize (s, s.getSize()); }, true },
    { "SizeOneMoreThanTheStateHolds",
      [] (const juce::MemoryBlock& s) { return withStoredPrivateSize (s, s.getSize() - 2 * sizeFieldBytes - identifierBytes + 1); }, true },
    { "SizeThatJustFits",
      [] (const juce::MemoryBlock& s) { return withStoredPrivateSize (s, s.getSize() - 2 * sizeFieldBytes - identifierBytes); }, false },
    { "SizeOneTooLarge", [] (const juce::MemoryBlock& s) { return withStoredPrivateSize (s, storedPrivateSize (s) + 1); }, true },
    { "SizeOneTooSmall", [] (const juce::MemoryBlock& s) { return withStoredPrivateSize (s, storedPrivateSize (s) - 1); }, true },
    { "SizeZero", [] (const juce::MemoryBlock& s) { return withStoredPrivateSize (s, 0); }, true },
    { "IdentifierWithOneBitFlipped",
      [] (const juce::MemoryBlock& s) { auto d = s; d[d.getSize() - 11] ^= 0x04; return d; }, true },
    { "IdentifierEndingInALoneUtf8LeadByte",
      [] (const juce::MemoryBlock& s) { auto d = s; d[d.getSize() - 1] = (char) 0xf0; return d; }, true },
    { "IdentifierOfUtf8LeadBytesOnly",
      [] (const juce::MemoryBlock& s)
      {
          auto d = s;
          for (size_t i = 1; i <= identifierBytes; ++i)
              d[d.getSize() - i] = (char) 0xf4;
          return d;
      },
      true },
    { "BypassAsTextEndingInALoneUtf8LeadByte",
      [] (const juce::MemoryBlock& s) { return withPrivateTree (s, treeWithBypassAsBrokenText()); }, true },
    { "PrivateTreeNestedDeeperThanTheStackHolds",
      [] (const juce::MemoryBlock& s) { return withPrivateTree (s, deeplyNestedTree()); }, true },
    { "PrivateTreeClaimingAHugeChildCount",
      [] (const juce::MemoryBlock& s) { return withPrivateTree (s, treeClaimingAHugeChildCount()); }, true },
    { "OnlyTheTrailer", [] (const juce::MemoryBlock& s) { return lastBytes (s, trailerSize (s)); }, false },
    { "TrailerWithoutItsFirstByte", [] (const juce::MemoryBlock& s) { return lastBytes (s, trailerSize (s) - 1); }, false },
    { "OnlyTheSizeAndTheIdentifier",
      [] (const juce::MemoryBlock& s) { return lastBytes (s, sizeFieldBytes + identifierBytes); }, false },
    { "ZeroSizeAndTheIdentifierOnly",
      [] (const juce::MemoryBlock& s) { return lastBytes (withStoredPrivateSize (s, 0), sizeFieldBytes + identifierBytes); }, false },
    { "OnlyTheIdentifier", [] (const juce::MemoryBlock& s) { return lastBytes (s, identifierBytes); }, false },
    { "ShorterThanTheIdentifier", [] (const juce::MemoryBlock& s) { return lastBytes (s, identifierBytes - 5); }, false },
};

class Vst3StateTrailer : public Vst3State, public ::testing::WithParamInterface<TrailerCase> {};

TEST_P (Vst3StateTrailer, NeverCrashesAndAWellFormedStateStillRoundTrips)
{
    // The bypass off, as a new instance starts and as the earlier trailer below holds it.
    const auto [saved, expected] = saveRandomSettings (Format::vst3, 31337, true);
    ASSERT_FALSE (expected.empty());
    const auto current = componentState (saved);
    ASSERT_EQ (lastBytes (current, identifierBytes), juce::MemoryBlock ("JUCEPrivateData", identifierBytes));
    ASSERT_EQ (storedPrivateSize (current), 0u);

    // The damage applies to the trailer as earlier builds wrote it, with a private tree, which
    // projects will hold for years.
    const auto wellFormed = withPrivateTree (current, treeAsEarlierBuildsWroteIt (false));
    ASSERT_GT (storedPrivateSize (wellFormed), 0u);
    ASSERT_LT (trailerSize (wellFormed), wellFormed.getSize());

    auto target = loadPlugin();
    ASSERT_NE (target, nullptr);
    restoreOwn (*target, GetParam().damage (wellFormed));
    settle (*target);

    expectNormalisedParameters (*target, GetParam().name);

    if (GetParam().keepsTheSettings)
        EXPECT_EQ (valuesInUse (*target), expected);

    target->setStateInformation (saved.getData(), (int) saved.getSize());
    settle (*target);
    EXPECT_EQ (valuesInUse (*target), expected);
    EXPECT_EQ (componentState (hostState (*target)), current);
}

INSTANTIATE_TEST_SUITE_P (Damaged, Vst3StateTrailer, ::testing::ValuesIn (trailerCases),
                          [] (const auto& info) { return std::string (info.param.name); });

// The host's bypass is the pedal's, and travels in the plug-in's own bytes.
TEST_P (PluginState, TheHostBypassComesBackOnAndOff)
{
    for (const auto on : { true, false })
    {
        auto source = loadPlugin (GetParam());
        auto restored = loadPlugin (GetParam());
        ASSERT_NE (source, nullptr);
        ASSERT_NE (restored, nullptr);
        ASSERT_NE (source->getBypassParameter(), nullptr);

        source->getBypassParameter()->setValueNotifyingHost (on ? 1.0f : 0.0f);
        restored->getBypassParameter()->setValueNotifyingHost (on ? 0.0f : 1.0f);
        settle (*source);
        settle (*restored);

        const auto saved = hostState (*source);
        restored->setStateInformation (saved.getData(), (int) saved.getSize());
        settle (*restored);
        EXPECT_EQ (valuesInUse (*restored)[(size_t) restored->getBypassParameter()->getParameterIndex()], on ? 1.0f : 0.0f)
            << (on ? "on" : "off");
    }
}

//==============================================================================
// Projects saved by earlier builds, whose host bypass was the wrapper's own, kept in the trailer's
// private tree, beside the pedal's, kept in the plug-in's own bytes.
struct EarlierStateCase
{
    const char* name;
    const char* componentState;
    bool bypassed; // the pedal's bypass once the project is open
    float drive;   // normalised
};

std::ostream& operator<< (std::ostream& out, const EarlierStateCase& earlierCase) { return out << earlierCase.name; }

const EarlierStateCase earlierStates[] = {
    // What the user heard was the dry signal: the project still opens bypassed.
    { "HostBypassOnOpensBypassed", brunolix::test::earlier::hostBypassOn, true, 0.7f },
    { "PedalBypassOnOpensBypassed", brunolix::test::earlier::pedalBypassOn, true, 0.3f },
    { "BothOffOpensPlaying", brunolix::test::earlier::bothBypassesOff, false, 0.9f },
};

class Vst3EarlierState : public Vst3State, public ::testing::WithParamInterface<EarlierStateCase> {};

TEST_P (Vst3EarlierState, OpensWithTheBypassItWasSavedWithAndSavesWithoutAPrivateTree)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);
    auto* bypass = plugin->getParameters()[0];
    ASSERT_EQ (plugin->getBypassParameter(), bypass);

    // Away from what the project holds, so that opening it has to set the bypass.
    bypass->setValueNotifyingHost (GetParam().bypassed ? 0.0f : 1.0f);
    settle (*plugin);

    juce::MemoryBlock stored;
    ASSERT_TRUE (stored.fromBase64Encoding (GetParam().componentState));
    restoreOwn (*plugin, stored);
    settle (*plugin);

    EXPECT_EQ (bypass->getValue(), GetParam().bypassed ? 1.0f : 0.0f);
    EXPECT_NEAR (plugin->getParameters()[3]->getValue(), GetParam().drive, 1e-6f);

    // Saved again: the plug-in's own bytes as they were but for the bypass they now hold, then the
    // trailer's two empty sizes and its identifier.
    const auto resaved = componentState (hostState (*plugin));
    juce::MemoryOutputStream emptyTrailer;
    emptyTrailer.writeInt64 (0);
    emptyTrailer.writeInt64 (0);
    emptyTrailer.write ("JUCEPrivateData", identifierBytes);
    EXPECT_EQ (lastBytes (resaved, emptyTrailer.getDataSize()), emptyTrailer.getMemoryBlock());

    auto expected = juce::AudioProcessor::getXmlFromBinary (stored.getData(), (int) stored.getSize());
    const auto actual = juce::AudioProcessor::getXmlFromBinary (resaved.getData(), (int) resaved.getSize());
    ASSERT_NE (expected, nullptr);
    ASSERT_NE (actual, nullptr);
    expected->setAttribute ("bypassOn", GetParam().bypassed ? "1" : "0");
    EXPECT_EQ (actual->toString(), expected->toString());
    EXPECT_EQ (resaved.getSize(), stored.getSize() - (size_t) storedPrivateSize (stored));
}

INSTANTIATE_TEST_SUITE_P (Projects, Vst3EarlierState, ::testing::ValuesIn (earlierStates),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST_P (PluginState, SaveAndRestoreGiveBackEveryParameterAndBothSlots)
{
    const auto [saved, expected] = saveRandomSettings (GetParam(), 4711, false);
    ASSERT_FALSE (expected.empty());

    auto restored = loadPlugin (GetParam());
    ASSERT_NE (restored, nullptr);

    const auto ownBlob = ownBytesIn (*restored, saved);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (ownBlob.getData(), (int) ownBlob.getSize());
    ASSERT_NE (xml, nullptr);
    ASSERT_TRUE (xml->hasTagName ("BRUNOLIXStateV3_RESET"));
    EXPECT_TRUE (xml->getChildByName ("STATE_A")->getAllSubText().length() > 10);
    EXPECT_TRUE (xml->getChildByName ("STATE_B")->getAllSubText().length() > 10);
    EXPECT_EQ (xml->getStringAttribute ("bypassOn"), expected[0] > 0.5f ? "1" : "0");

    restored->setStateInformation (saved.getData(), (int) saved.getSize());
    settle (*restored);

    const auto values = valuesInUse (*restored);
    ASSERT_EQ (values.size(), expected.size());

    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ (values[i], expected[i]) << restored->getParameters()[(int) i]->getName (64);

    // Both slots, their names, flags and baselines come back: the plug-in saves the same bytes.
    const auto resaved = ownState (*restored);
    EXPECT_EQ (resaved, ownBlob) << describe (resaved) << "\n----\n" << describe (ownBlob);
}

// With no window shown, the plug-in's timers run on its JUCE's own thread while the host restores
// and saves on its thread (here the test's) and automates on the audio thread. Under
// ThreadSanitizer this shows any slot record the two share unguarded; in every build, the last
// restore must leave the project as it was saved.
TEST_P (PluginState, RestoresOnTheHostsThreadWhileThePluginsTimersAndAutomationRunEndAsSaved)
{
    auto plugin = loadPlugin (GetParam());
    ASSERT_NE (plugin, nullptr);
    settle (*plugin);

    const auto fresh = hostState (*plugin);
    const auto edited = saveRandomSettings (GetParam(), 815, true).hostBlob;
    ASSERT_FALSE (edited.isEmpty());

    juce::AudioProcessorParameter* level = nullptr;

    for (auto* parameter : plugin->getParameters())
        if (parameter->getName (64) == "Level")
            level = parameter;

    ASSERT_NE (level, nullptr);

    std::atomic<bool> stop { false };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (plugin->getMainBusNumOutputChannels(), 512);
        juce::MidiBuffer midi;

        for (int i = 0; ! stop.load(); ++i)
        {
            level->setValue (i % 2 == 0 ? 0.4f : 0.6f);
            buffer.clear();
            plugin->processBlock (buffer, midi);
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    });

    constexpr int restores = 60;

    for (int i = 0; i < restores; ++i)
    {
        const auto& state = i % 2 == 0 ? fresh : edited;
        plugin->setStateInformation (state.getData(), (int) state.getSize());
        const auto saved = ownState (*plugin);
        EXPECT_NE (juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize()), nullptr);
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }

    stop = true;
    audio.join();

    plugin->setStateInformation (fresh.getData(), (int) fresh.getSize());
    settle (*plugin);

    const auto own = ownState (*plugin);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (own.getData(), (int) own.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("isStateA"), "1");
    EXPECT_EQ (xml->getStringAttribute ("slotDirtyA"), "0") << describe (own);
    const auto ownFresh = ownBytesIn (*plugin, fresh);
    EXPECT_EQ (own, ownFresh) << describe (own) << "\n----\n" << describe (ownFresh);
}

TEST_P (PluginState, ThousandsOfMalformedBlobsNeverCrashAndKeepTheLiveSettings)
{
    auto plugin = loadPlugin (GetParam());
    ASSERT_NE (plugin, nullptr);

    for (auto* parameter : plugin->getParameters())
        parameter->setValueNotifyingHost (0.3f);

    settle (*plugin);
    const auto start = hostState (*plugin);
    plugin->setStateInformation (start.getData(), (int) start.getSize()); // the host's cache now holds the plug-in's values
    settle (*plugin);
    const auto before = valuesInUse (*plugin);
    const auto ownBefore = ownState (*plugin);
    const auto text = juce::AudioProcessor::getXmlFromBinary (ownBefore.getData(), (int) ownBefore.getSize())
                          ->toString (juce::XmlElement::TextFormat().singleLine());
    const auto stateBIndex = text.indexOf ("<STATE_B>");
    ASSERT_GT (stateBIndex, 0);

    juce::Random random (8086);
    const juce::String hostileCounts[] = { "-1.", "4294967295.", "2000000000.", "1048577.AAAA", "0.", "" };

    for (int round = 0; round < 3000; ++round)
    {
        juce::MemoryBlock blob;

        switch (round % 5)
        {
            case 0: // random bytes
                blob.setSize ((size_t) random.nextInt (3000));
                random.fillBitsRandomly (blob.getData(), blob.getSize());
                break;

            case 1: // the real text cut off before the end of its last slot
                blob = wrapText (text.substring (0, random.nextInt (stateBIndex + 20)));
                break;

            case 2: // hostile byte counts in both slots
            {
                auto xml = juce::parseXML (text);
                for (auto* name : { "STATE_A", "STATE_B" })
                {
                    auto* element = xml->getChildByName (name);
                    element->deleteAllChildElements();
                    element->addTextElement (hostileCounts[random.nextInt ((int) std::size (hostileCounts))]
                                             + juce::String (random.nextInt (1000)));
                }
                juce::AudioProcessor::copyXmlToBinary (*xml, blob);
                break;
            }

            case 3: // deep nesting
            {
                const auto depth = 3 + random.nextInt (200000);
                blob = wrapText ("<BRUNOLIXStateV3_RESET>" + juce::String::repeatedString ("<a>", depth)
                                 + juce::String::repeatedString ("</a>", depth) + "</BRUNOLIXStateV3_RESET>");
                break;
            }

            default: // another root element, or the right one with the wrong case in the middle
            {
                auto renamed = text.replace ("BRUNOLIXStateV3_RESET", random.nextBool() ? "BRUNOLIXStateV2" : "BRUNOLIXParamsV3_RESET");
                blob = wrapText (renamed);
                break;
            }
        }

        restoreOwn (*plugin, blob);

        if (round % 250 == 0)
        {
            settle (*plugin);
            ASSERT_EQ (valuesInUse (*plugin), before) << round;
        }
    }

    settle (*plugin);
    EXPECT_EQ (valuesInUse (*plugin), before);

    // The states with hostile counts in both slots have the right form: their names, flags and
    // baselines (the same as before) are taken along with their empty slots, while the live slot
    // and its values stay. So the inactive slot is now empty, and everything else is as it was.
    const auto ownAfter = ownState (*plugin);
    const auto after = juce::AudioProcessor::getXmlFromBinary (ownAfter.getData(), (int) ownAfter.getSize());
    ASSERT_NE (after, nullptr);
    EXPECT_EQ (after->getChildByName ("STATE_B")->getAllSubText(), "0.");

    auto expected = juce::parseXML (text);
    auto* expectedB = expected->getChildByName ("STATE_B");
    expectedB->deleteAllChildElements();
    expectedB->addTextElement ("0.");
    EXPECT_EQ (after->toString(), expected->toString());
}

INSTANTIATE_TEST_SUITE_P (Formats, PluginState, ::testing::ValuesIn (everyFormat), FormatName());
} // namespace
