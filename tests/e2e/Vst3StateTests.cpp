// The host state through the built VST3 bundle, loaded the way a DAW loads it.

#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include "e2e/Vst3TestHost.h"

#include <cmath>
#include <memory>
#include <vector>

namespace
{
using brunolix::test::findBundle;
using brunolix::test::loadPlugin;
using brunolix::test::settle;

juce::String describe (const juce::MemoryBlock& ownBlob)
{
    if (const auto xml = juce::AudioProcessor::getXmlFromBinary (ownBlob.getData(), (int) ownBlob.getSize()))
        return xml->toString();

    return "(no XML)";
}

std::vector<float> parameterValues (juce::AudioPluginInstance& instance)
{
    std::vector<float> values;

    for (auto* parameter : instance.getParameters())
        values.push_back (parameter->getValue());

    return values;
}

juce::MemoryBlock hostState (juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock block;
    instance.getStateInformation (block);
    return block;
}

/** The plug-in's own blob inside the host's wrapper. */
juce::MemoryBlock componentState (const juce::MemoryBlock& hostBlob)
{
    juce::MemoryBlock component;

    if (const auto xml = juce::AudioProcessor::getXmlFromBinary (hostBlob.getData(), (int) hostBlob.getSize()))
        if (auto* element = xml->getChildByName ("IComponent"))
            component.fromBase64Encoding (element->getAllSubText());

    return component;
}

/** Hands the plug-in a blob of our choosing as its component state. */
juce::MemoryBlock wrapForHost (const juce::MemoryBlock& componentBlob)
{
    juce::XmlElement state ("VST3PluginState");
    state.createNewChildElement ("IComponent")->addTextElement (componentBlob.toBase64Encoding());
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (state, block);
    return block;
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

class Vst3State : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! findBundle().isDirectory())
            GTEST_SKIP() << "BRUNOLIX.vst3 not built";
    }
};

/** Every parameter as the host sees it: a finite normalised value whose text is a number. */
void expectNormalisedParameters (juce::AudioPluginInstance& instance, const juce::String& context)
{
    for (auto* parameter : instance.getParameters())
    {
        const auto value = parameter->getValue();
        EXPECT_TRUE (std::isfinite (value) && value >= 0.0f && value <= 1.0f)
            << parameter->getName (64) << " = " << value << ", " << context;
        EXPECT_FALSE (parameter->getText (value, 64).containsIgnoreCase ("nan")) << parameter->getName (64) << ", " << context;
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

TEST_F (Vst3State, NotANumberInEverySlotValueLeavesTheDefaults)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);

    const auto own = componentState (hostState (*plugin));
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
    const auto wrapped = wrapForHost (withSlotA (text, poisoned));
    plugin->setStateInformation (wrapped.getData(), (int) wrapped.getSize());
    settle (*plugin);

    expectNormalisedParameters (*plugin, "-nan");

    for (auto* parameter : plugin->getParameters())
        if (parameter->getName (64) != "Bypass")
            EXPECT_FLOAT_EQ (parameter->getValue(), parameter->getDefaultValue()) << parameter->getName (64);

    // The next save writes numbers again.
    const auto resaved = componentState (hostState (*plugin));
    juce::MemoryBlock resavedSlot;
    resavedSlot.fromBase64Encoding (juce::AudioProcessor::getXmlFromBinary (resaved.getData(), (int) resaved.getSize())
                                        ->getChildByName ("STATE_A")
                                        ->getAllSubText());
    const auto slotText = juce::AudioProcessor::getXmlFromBinary (resavedSlot.getData(), (int) resavedSlot.getSize())->toString();
    EXPECT_FALSE (slotText.containsIgnoreCase ("nan")) << slotText;
}

// Bit flips of valid states, as a damaged project would hand them over: in the plug-in's whole
// state and in a slot blob inside an otherwise valid one. Seeded, so a failure can be replayed.
TEST_F (Vst3State, ThousandsOfBitFlippedStatesNeverCrashAndKeepParametersNormalised)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);

    juce::Random values (99);

    for (auto* parameter : plugin->getParameters())
        parameter->setValueNotifyingHost (values.nextFloat());

    settle (*plugin);
    const auto own = componentState (hostState (*plugin));
    const auto text = juce::AudioProcessor::getXmlFromBinary (own.getData(), (int) own.getSize())->toString();
    juce::MemoryBlock slot;
    slot.fromBase64Encoding (juce::parseXML (text)->getChildByName ("STATE_A")->getAllSubText());
    ASSERT_GT (slot.getSize(), 100u);

    // JUCE's VST3 wrapper appends a private trailer (bypass state, its size, "JUCEPrivateData") to
    // the plug-in's state and reads it back before the plug-in sees anything; flips there crash
    // inside JUCE 7.0.5's wrapper (it trusts the stored size), beyond the plug-in's reach. The
    // flips go into the plug-in's own bytes: the binary XML and its terminator.
    const auto ownBytes = (int) (8 + juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (own.getData(), 4)) + 1);
    ASSERT_LT (ownBytes, (int) own.getSize());

    constexpr juce::int64 seed = 20261212;
    juce::Random random (seed);

    const auto flipBits = [&random] (juce::MemoryBlock bytes, int flippable)
    {
        auto* data = static_cast<juce::uint8*> (bytes.getData());

        for (int flips = 1 + random.nextInt (8); --flips >= 0;)
            data[random.nextInt (flippable)] ^= (juce::uint8) (1 << random.nextInt (8));

        return bytes;
    };

    for (int round = 0; round < 4000; ++round)
    {
        const auto component = round % 2 == 0 ? flipBits (own, ownBytes)
                                              : withSlotA (text, flipBits (slot, (int) slot.getSize()));
        const auto wrapped = wrapForHost (component);
        plugin->setStateInformation (wrapped.getData(), (int) wrapped.getSize());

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
    auto next = loadPlugin();
    ASSERT_NE (next, nullptr);
    next->setStateInformation (saved.getData(), (int) saved.getSize());
    settle (*next);
    EXPECT_EQ (parameterValues (*next), parameterValues (*plugin));
}

TEST_F (Vst3State, SaveAndRestoreGiveBackEveryParameterAndBothSlots)
{
    auto first = loadPlugin();
    ASSERT_NE (first, nullptr);

    juce::Random random (4711);

    for (auto* parameter : first->getParameters())
        parameter->setValueNotifyingHost (0.1f + 0.8f * random.nextFloat());

    settle (*first);
    const auto firstState = hostState (*first);

    // The host's cache keeps the values it sent; after a restore it holds what the plug-in reports
    // (choices and steps snapped), which is what a second round trip must keep exactly.
    auto source = loadPlugin();
    ASSERT_NE (source, nullptr);
    source->setStateInformation (firstState.getData(), (int) firstState.getSize());
    settle (*source);
    const auto saved = hostState (*source);
    const auto expected = parameterValues (*source);

    const auto ownBlob = componentState (saved);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (ownBlob.getData(), (int) ownBlob.getSize());
    ASSERT_NE (xml, nullptr);
    ASSERT_TRUE (xml->hasTagName ("BRUNOLIXStateV3_RESET"));
    EXPECT_TRUE (xml->getChildByName ("STATE_A")->getAllSubText().length() > 10);
    EXPECT_TRUE (xml->getChildByName ("STATE_B")->getAllSubText().length() > 10);
    EXPECT_EQ (xml->getStringAttribute ("bypassOn"), expected[0] > 0.5f ? "1" : "0");

    auto restored = loadPlugin();
    ASSERT_NE (restored, nullptr);
    restored->setStateInformation (saved.getData(), (int) saved.getSize());
    settle (*restored);

    const auto values = parameterValues (*restored);
    ASSERT_EQ (values.size(), expected.size());

    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ (values[i], expected[i]) << restored->getParameters()[(int) i]->getName (64);

    // Both slots, their names, flags and baselines come back: the plug-in saves the same bytes.
    const auto resaved = componentState (hostState (*restored));
    EXPECT_EQ (resaved, ownBlob) << describe (resaved) << "\n----\n" << describe (ownBlob);
}

TEST_F (Vst3State, ThousandsOfMalformedBlobsNeverCrashAndKeepTheLiveSettings)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);

    for (auto* parameter : plugin->getParameters())
        parameter->setValueNotifyingHost (0.3f);

    settle (*plugin);
    const auto start = hostState (*plugin);
    plugin->setStateInformation (start.getData(), (int) start.getSize()); // the host's cache now holds the plug-in's values
    settle (*plugin);
    const auto before = parameterValues (*plugin);
    const auto ownBefore = componentState (hostState (*plugin));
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

        const auto wrapped = wrapForHost (blob);
        plugin->setStateInformation (wrapped.getData(), (int) wrapped.getSize());

        if (round % 250 == 0)
        {
            settle (*plugin);
            ASSERT_EQ (parameterValues (*plugin), before) << round;
        }
    }

    settle (*plugin);
    EXPECT_EQ (parameterValues (*plugin), before);

    // The states with hostile counts in both slots have the right form: their names, flags and
    // baselines (the same as before) are taken along with their empty slots, while the live slot
    // and its values stay. So the inactive slot is now empty, and everything else is as it was.
    const auto ownAfter = componentState (hostState (*plugin));
    const auto after = juce::AudioProcessor::getXmlFromBinary (ownAfter.getData(), (int) ownAfter.getSize());
    ASSERT_NE (after, nullptr);
    EXPECT_EQ (after->getChildByName ("STATE_B")->getAllSubText(), "0.");

    auto expected = juce::parseXML (text);
    auto* expectedB = expected->getChildByName ("STATE_B");
    expectedB->deleteAllChildElements();
    expectedB->addTextElement ("0.");
    EXPECT_EQ (after->toString(), expected->toString());
}
} // namespace
