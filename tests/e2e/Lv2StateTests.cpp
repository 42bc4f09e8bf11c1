/*
 * Tests the plug-in's LV2 state interface through Lv2PluginInstance. In the first test, a state
 * whose slots differ is saved through lilv together with the port values and restored into a
 * second instance, which must save the same bytes and the same turtle. In the second, each entry
 * of a table of malformed state properties is made from a real state's base64 text. Each must be
 * refused with its expected status, must ask for less than a megabyte in any one heap call during
 * the restore, and must leave the state as it was. After that, the real state must still restore.
 */
#include <gtest/gtest.h>

#include "e2e/CallCounts.h"
#include "e2e/Lv2PortValues.h"

#include <ostream>

// The plug-in's state interface as LV2 hosts use it: a host's whole state, kept through lilv with
// the ports' values, comes back byte for byte; and a state string that is not what the plug-in
// stores (another type, missing, not its base64 form, a byte count its characters cannot carry) is
// refused with an error before anything is decoded or allocated for it, and changes nothing.
namespace
{
using namespace brunolix::test;

// The key is the plug-in URI with :StateString appended, mapped through the host's process-wide
// URID map, the same way Lv2PluginInstance builds the key it reads and writes.
LV2_URID stateKey() { return mapUri ((juce::String (lv2PluginUri) + ":StateString").toRawUTF8()); }

// Copies the text's UTF-8 bytes together with their terminating zero. The key and type default to
// the state's own, so a case can change just one of them.
Lv2StateProperty textProperty (const juce::String& text, LV2_URID key = stateKey(), LV2_URID type = mapUri (LV2_ATOM__String))
{
    return { key, { text.toRawUTF8(), text.toRawUTF8() + text.getNumBytesAsUTF8() + 1 }, type,
             LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE };
}

// Takes the bytes exactly as given, empty included, and adds no terminator.
Lv2StateProperty rawProperty (std::vector<char> bytes)
{
    return { stateKey(), std::move (bytes), mapUri (LV2_ATOM__String), LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE };
}

/** A state the plug-in saved, of settings away from the defaults, with slot B live and unlike slot A. */
juce::MemoryBlock stateWithBothSlots()
{
    auto source = loadLv2Plugin();

    if (source == nullptr)
        return {};

    // Each port is set to 0.7 of its range, so the settings differ from the defaults and from the
    // 0.25 that the hostile-state test sets before restoring.
    for (const auto& port : parameterPorts (*source))
        source->setPortValue (port.index, portValueAt (port, 0.7f));

    runBlocks (*source, 2);
    auto xml = ownStateXml (*source);

    // Slot B: slot A's settings with the drive at 2.
    juce::MemoryBlock slot;
    // The slot's text is the base64 form of JUCE's binary XML, so it is decoded to a tree, edited
    // and encoded again below.
    slot.fromBase64Encoding (xml->getChildByName ("STATE_A")->getAllSubText());
    auto tree = juce::AudioProcessor::getXmlFromBinary (slot.getData(), (int) slot.getSize());

    for (auto* param : tree->getChildIterator())
        if (param->getStringAttribute ("id") == "ts9DriveKnob")
            param->setAttribute ("value", 2.0);

    juce::MemoryBlock slotB;
    juce::AudioProcessor::copyXmlToBinary (*tree, slotB);
    auto* stateB = xml->getChildByName ("STATE_B");
    stateB->deleteAllChildElements();
    stateB->addTextElement (slotB.toBase64Encoding());
    // With isStateA at 0, slot B is the live slot, which is the one savedPortValue reads.
    xml->setAttribute ("isStateA", "0");

    juce::MemoryBlock own;
    juce::AudioProcessor::copyXmlToBinary (*xml, own);

    // As the plug-in saves it.
    source->setStateInformation (own.getData(), (int) own.getSize());
    // The plug-in reads the edited state and saves it again, so later comparisons are made against
    // bytes it produced itself rather than against this hand-built XML.
    return ownState (*source);
}

TEST (Lv2State, AHostsStateKeptThroughLilvComesBackByteForByte)
{
    auto source = loadLv2Plugin();
    auto target = loadLv2Plugin();
    ASSERT_NE (source, nullptr);
    ASSERT_NE (target, nullptr);

    const auto own = stateWithBothSlots();
    ASSERT_FALSE (own.isEmpty());
    source->setStateInformation (own.getData(), (int) own.getSize());
    runBlocks (*source, 2);

    const auto saved = ownState (*source);
    const auto savedXml = ownStateXml (*source);
    ASSERT_NE (savedXml, nullptr);
    // These checks confirm that the edited state took: slot B is live with the drive at 2, and the
    // two slots differ. A restore that kept only one slot, or the wrong live slot, would therefore
    // fail below.
    ASSERT_EQ (savedXml->getStringAttribute ("isStateA"), "0");
    ASSERT_EQ (savedPortValue (*source, "ts9DriveKnob"), 2.0f);
    ASSERT_NE (savedXml->getChildByName ("STATE_A")->getAllSubText(), savedXml->getChildByName ("STATE_B")->getAllSubText());

    // Every parameter's port goes into the host's state beside the plug-in's own.
    ASSERT_EQ (parameterPorts (*source).size(), 15u);
    // The turtle carries the ports' values, read through the host's getValue callback, together
    // with the plug-in's own properties from its save.
    const auto turtle = source->saveLilvState();
    ASSERT_TRUE (turtle.contains ("StateString")) << turtle;
    // The target restores the turtle through lilv, so its port values arrive in hostValues and
    // reach its ports on the blocks that follow.
    ASSERT_TRUE (target->restoreLilvState (turtle));
    runBlocks (*target, 2);

    // Both slots, the live one, and what the host's ports hold.
    EXPECT_EQ (ownState (*target), saved);

    for (const auto& port : parameterPorts (*source))
        EXPECT_EQ (target->getPortValue (port.index), source->getPortValue (port.index)) << port.symbol;

    // Saving the target again must give exactly the same turtle, so nothing was lost or added in
    // the round trip.
    EXPECT_EQ (target->saveLilvState(), turtle);
}

//==============================================================================
struct HostileState
{
    const char* name;
    // Each case builds its properties from the base64 text of a real state, so most cases differ
    // from an acceptable state in one way only.
    std::vector<Lv2StateProperty> (*make) (const juce::String& savedText);
    LV2_State_Status refusal;
};

void PrintTo (const HostileState& c, std::ostream* os) { *os << c.name; }

// Returns the part after the first dot of JUCE's count.characters form: the base64 characters
// without the byte count in front of them.
juce::String characters (const juce::String& text) { return text.fromFirstOccurrenceOf (".", false, false); }

// Unlike textProperty, this leaves out the terminating zero, so the cases that edit bytes decide
// for themselves whether to add one.
std::vector<char> bytesOf (const juce::String& text) { return { text.toRawUTF8(), text.toRawUTF8() + text.getNumBytesAsUTF8() }; }

const HostileState hostileStates[] = {
    { "ChunkInsteadOfString", [] (const juce::String& t) { return std::vector { textProperty (t, stateKey(), mapUri (LV2_ATOM__Chunk)) }; },
      LV2_STATE_ERR_BAD_TYPE },
    { "IntUnderTheStatesKey", [] (const juce::String&)
      {
          // Four bytes typed atom:Int under the state's own key: the key is right and the type is
          // wrong.
          Lv2StateProperty property { stateKey(), { 1, 0, 0, 0 }, mapUri (LV2_ATOM__Int), LV2_STATE_IS_POD };
          return std::vector { property };
      },
      LV2_STATE_ERR_BAD_TYPE },
    { "NoProperty", [] (const juce::String&) { return std::vector<Lv2StateProperty>(); }, LV2_STATE_ERR_NO_PROPERTY },
    { "AnotherPropertyOnly", [] (const juce::String& t)
      { return std::vector { textProperty (t, mapUri ((juce::String (lv2PluginUri) + ":Other").toRawUTF8())) }; },
      LV2_STATE_ERR_NO_PROPERTY },
    { "NotBase64", [] (const juce::String&) { return std::vector { textProperty ("24.!!!!????$$$$%%%%^^^^&&&&") }; },
      LV2_STATE_ERR_UNKNOWN },
    { "MalformedUtf8", [] (const juce::String& t)
      {
          auto bytes = bytesOf (t);
          // 0xc3 opens a two-byte UTF-8 sequence and 0x28 cannot continue one, so the middle of
          // the text is no longer valid UTF-8.
          bytes[bytes.size() / 2] = (char) 0xc3;
          bytes[bytes.size() / 2 + 1] = (char) 0x28;
          bytes.push_back (0);
          return std::vector { rawProperty (bytes) };
      },
      LV2_STATE_ERR_UNKNOWN },
    { "ByteCountOf4294967295", [] (const juce::String& t) { return std::vector { textProperty ("4294967295." + characters (t)) }; },
      LV2_STATE_ERR_UNKNOWN },
    { "ByteCountLargerThanItsCharactersCarry", [] (const juce::String& t)
      {
          const auto chars = characters (t);
          // Each base64 character carries six bits, so this count is one byte more than the
          // characters can hold. For 100 characters it is (600 + 7) / 8 + 1 = 76, against the 75
          // bytes they carry.
          return std::vector { textProperty (juce::String ((chars.length() * 6 + 7) / 8 + 1) + "." + chars) };
      },
      LV2_STATE_ERR_UNKNOWN },
    { "NegativeByteCount", [] (const juce::String& t) { return std::vector { textProperty ("-5." + characters (t)) }; },
      LV2_STATE_ERR_UNKNOWN },
    { "ElevenDigitByteCount", [] (const juce::String& t) { return std::vector { textProperty ("00000000012." + characters (t)) }; },
      LV2_STATE_ERR_UNKNOWN },
    { "NoByteCount", [] (const juce::String& t) { return std::vector { textProperty ("." + characters (t)) }; },
      LV2_STATE_ERR_UNKNOWN },
    { "NoDot", [] (const juce::String&) { return std::vector { textProperty ("1234567") }; }, LV2_STATE_ERR_UNKNOWN },
    { "TerminatorInside", [] (const juce::String& t)
      {
          auto bytes = bytesOf (t);
          // A zero in the middle ends the text early for anything that reads it as a C string,
          // while the property's size still covers the bytes after the zero.
          bytes[bytes.size() / 2] = 0;
          bytes.push_back (0);
          return std::vector { rawProperty (bytes) };
      },
      LV2_STATE_ERR_UNKNOWN },
    { "Empty", [] (const juce::String&) { return std::vector { rawProperty ({}) }; }, LV2_STATE_ERR_UNKNOWN },
    { "TerminatorOnly", [] (const juce::String&) { return std::vector { rawProperty ({ 0 }) }; }, LV2_STATE_ERR_UNKNOWN },
};

class Lv2HostileState : public ::testing::TestWithParam<HostileState>
{
};

TEST_P (Lv2HostileState, IsRefusedBeforeItIsDecodedAndChangesNothing)
{
    // A real state of other settings, which the hostile ones are made from.
    const auto other = stateWithBothSlots();
    // If no real state could be made, there is nothing to build the cases from.
    ASSERT_FALSE (other.isEmpty());

    auto plugin = loadLv2Plugin();
    ASSERT_NE (plugin, nullptr);

    for (const auto& port : parameterPorts (*plugin))
        plugin->setPortValue (port.index, portValueAt (port, 0.25f));

    runBlocks (*plugin, 2);
    const auto before = ownState (*plugin);
    // The properties are made from the other state, so the plug-in's settings would change if it
    // took any part of them.
    const auto properties = GetParam().make (other.toBase64Encoding());

    LV2_State_Status status = LV2_STATE_SUCCESS;
    size_t largestRequest = 0;
    {
        // Only the restore call is counted, and only on this thread. largestRequest is read while
        // the counter still lives.
        const ScopedHeapCallCount heap;
        status = plugin->restoreProperties (properties);
        largestRequest = heap.largestRequest();
    }

    EXPECT_EQ (status, GetParam().refusal);
    // The limit is one megabyte (1 << 20). A plug-in that allocated by the count in the string
    // would ask for far more, as in the 4294967295 case.
    EXPECT_LT (largestRequest, (size_t) 1 << 20) << "the plug-in asked for memory by a byte count it cannot have read";

    // Blocks run before the comparison, so a change that the plug-in applies only on the audio
    // thread would show as well.
    runBlocks (*plugin, 2);
    EXPECT_EQ (ownState (*plugin), before);

    // The plug-in takes its own state afterwards as before.
    ASSERT_EQ (plugin->restoreProperties ({ textProperty (other.toBase64Encoding()) }), LV2_STATE_SUCCESS);
    // Comparing with the other state as it was saved shows that the refusal left nothing behind
    // that alters a later restore.
    EXPECT_EQ (ownState (*plugin), other);
}

INSTANTIATE_TEST_SUITE_P (States, Lv2HostileState, ::testing::ValuesIn (hostileStates), CaseName());
} // namespace
