/*
 * Tests the processor's rules for slot blobs and the SlotBlob tree and blob helpers. Blobs are
 * built as text inside JUCE's binary XML framing, so oversized, misnamed or malformed documents
 * can be handed to isValidStateBlob. Parameter trees are built from id/value lists to check how
 * children are removed, kept, reset and stripped. A parameterised suite writes non-finite and
 * non-numeric values through host states, slot blobs and preset files, then checks what each
 * parameter reads and what is saved again. The last test checks byte copies and comparisons of
 * blobs.
 */
#include <gtest/gtest.h>

#include "SlotTestHelpers.h"
#include "common/CaseNames.h"
#include "engine/PresetManager.h"
#include "engine/SlotBlob.h"
#include "engine/XmlGuard.h"

using namespace brunolix::test;

namespace
{
// Builds a framed blob of exactly totalBytes bytes by sizing the pad attribute. The framing adds 9
// bytes (two 4-byte ints and a trailing zero, as wrapText writes them), and the ASCII head and
// tail take one byte per character. For 200 bytes and the default root, head is 29 characters and
// tail is 65, so padding is 200 - 9 - 29 - 65 = 97. totalBytes must cover the framing plus head
// and tail.
juce::MemoryBlock paddedParamsBlob (size_t totalBytes, const juce::String& rootName = "BRUNOLIXParamsV3_RESET")
{
    const auto head = "<" + rootName + " pad=\"";
    const auto tail = juce::String ("\"><PARAM id=\"ts9DriveKnob\" value=\"7.0\"/></") + rootName + ">";
    constexpr size_t framingBytes = 9;
    const auto padding = (int) (totalBytes - framingBytes) - head.length() - tail.length();
    return wrapText (head + juce::String::repeatedString ("x", padding) + tail);
}

// Rows make their blob when they run: GoogleTest keeps its tables until the process ends, after
// JUCE's leak detector has counted what is left.
struct AcceptanceCase
{
    const char* name;
    juce::MemoryBlock (*blob)();
    // Whether isValidStateBlob must return true for this row's blob.
    bool accepted;
};

class SlotBlobAcceptance : public ::testing::TestWithParam<AcceptanceCase>
{
};

TEST_P (SlotBlobAcceptance, FollowsSizeTypeAndFormRules)
{
    RuvellesBrunolixAudioProcessor processor;
    // A fresh processor is made only to call isValidStateBlob on the row's blob.
    EXPECT_EQ (processor.isValidStateBlob (GetParam().blob()), GetParam().accepted);
}

// The two mebibyte rows bracket the size limit by one byte. The other rows stay small, so the root
// name, its case, the framing, the depth or the termination decides alone. TooDeep nests a PARAM
// inside a PARAM, and NotBinaryXml is bare text with no framing. TextBetweenElements shows that
// stray text around elements is still accepted. The last lambda names each instance after its row.
INSTANTIATE_TEST_SUITE_P (
    Blobs, SlotBlobAcceptance,
    ::testing::Values (
        AcceptanceCase { "Empty", [] { return juce::MemoryBlock(); }, false },
        AcceptanceCase { "ExactlyOneMebibyte", [] { return paddedParamsBlob (1048576); }, true },
        AcceptanceCase { "OneByteOverTheLimit", [] { return paddedParamsBlob (1048577); }, false },
        AcceptanceCase { "HostStateRoot", [] { return paddedParamsBlob (200, "BRUNOLIXStateV3_RESET"); }, false },
        AcceptanceCase { "RootInOtherCase", [] { return paddedParamsBlob (200, "brunolixparamsv3_reset"); }, false },
        AcceptanceCase { "NotBinaryXml", [] { return juce::MemoryBlock ("<BRUNOLIXParamsV3_RESET/>", 25); }, false },
        AcceptanceCase { "TooDeep",
                         [] { return wrapText ("<BRUNOLIXParamsV3_RESET><PARAM><PARAM/></PARAM></BRUNOLIXParamsV3_RESET>"); },
                         false },
        AcceptanceCase { "Unterminated", [] { return wrapText ("<BRUNOLIXParamsV3_RESET><PARAM id=\"a\"/>"); }, false },
        AcceptanceCase {
            "TextBetweenElements",
            [] { return wrapText ("<BRUNOLIXParamsV3_RESET>a<PARAM id=\"ts9DriveKnob\" value=\"7.0\">b</PARAM>c</BRUNOLIXParamsV3_RESET>"); },
            true }),
    [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });

//==============================================================================
using ParamList = std::vector<std::pair<const char*, double>>;

// Builds a params-root tree with one PARAM child per entry, in list order and with duplicates
// kept, using no undo manager.
juce::ValueTree paramTree (const ParamList& params)
{
    juce::ValueTree tree ("BRUNOLIXParamsV3_RESET");

    for (const auto& [id, value] : params)
        tree.appendChild (juce::ValueTree ("PARAM", { { "id", id }, { "value", value } }), nullptr);

    return tree;
}

TEST (SlotTreeEdits, RemoveParamChildTakesEveryMatchAndOnlyParams)
{
    // Two bypassOn matches, an OTHER child with that id and a PARAM with the id in capitals: only
    // the two exact PARAM matches may go, which leaves three children in order.
    auto tree = paramTree ({ { "bypassOn", 1.0 }, { "ts9DriveKnob", 5.0 }, { "bypassOn", 0.0 } });
    tree.appendChild (juce::ValueTree ("OTHER", { { "id", "bypassOn" } }), nullptr);
    tree.appendChild (juce::ValueTree ("PARAM", { { "id", "BYPASSON" } }), nullptr);

    SlotBlob::removeParamChild (tree, "bypassOn");

    ASSERT_EQ (tree.getNumChildren(), 3);
    EXPECT_EQ (tree.getChild (0)["id"].toString(), "ts9DriveKnob");
    EXPECT_TRUE (tree.getChild (1).hasType ("OTHER"));
    EXPECT_EQ (tree.getChild (2)["id"].toString(), "BYPASSON");
}

/** The ids of a tree's children with their whole values, in order: "bypassOn=1 ts9DriveKnob=9". */
juce::String childrenOf (const juce::ValueTree& tree)
{
    juce::StringArray children;

    // Values are cast to int, so 1.0 prints as 1 and fractions are dropped. Only whole values suit
    // the cases that use this.
    for (const auto& child : tree)
        children.add (child["id"].toString() + "=" + juce::String ((int) child["value"]));

    return children.joinIntoString (" ");
}

// The trees are built in each case: a value tree kept in the table would outlive JUCE's leak
// detector, which counts it as leaked when the process ends.
struct KeepLiveCase
{
    const char* name;
    // live stands for the running parameters and loaded for the document; paramTree turns both
    // into trees on each run.
    ParamList live, loaded;
    // kept is what keepLiveParam must return, and expected is the loaded tree's children
    // afterwards, as childrenOf prints them.
    bool kept;
    const char* expected;
};

class KeepLiveParam : public ::testing::TestWithParam<KeepLiveCase> {};

// A document saved again after a load must keep its order, so the live value goes where the
// document holds the child.
TEST_P (KeepLiveParam, TakesTheLiveValueWhereTheDocumentHoldsIt)
{
    auto loaded = paramTree (GetParam().loaded);
    // The live tree is a temporary; only the loaded tree is edited and then inspected.
    EXPECT_EQ (SlotBlob::keepLiveParam (paramTree (GetParam().live), loaded, "bypassOn"), GetParam().kept);
    EXPECT_EQ (childrenOf (loaded), juce::String (GetParam().expected));
}

// An existing bypassOn takes the live value in its own place, and only its first copy survives. A
// missing one goes to the live tree's index, or last when the document is shorter: the live index
// is 2 but the document has one child, so it goes after ts9DriveKnob. With no live bypassOn the
// call returns false and every bypassOn in the document is removed.
INSTANTIATE_TEST_SUITE_P (
    SlotTreeEdits, KeepLiveParam,
    ::testing::Values (
        KeepLiveCase { "FirstStaysFirst", { { "bypassOn", 1 }, { "ts9DriveKnob", 2 } },
                       { { "bypassOn", 0 }, { "ts9DriveKnob", 9 } }, true, "bypassOn=1 ts9DriveKnob=9" },
        KeepLiveCase { "LastStaysLast", { { "bypassOn", 1 }, { "ts9DriveKnob", 2 } },
                       { { "ts9DriveKnob", 9 }, { "bypassOn", 0 } }, true, "ts9DriveKnob=9 bypassOn=1" },
        KeepLiveCase { "OnlyTheFirstOfSeveralStays",
                       { { "bypassOn", 1 } },
                       { { "ts9DriveKnob", 9 }, { "bypassOn", 0 }, { "ts9ToneKnob", 4 }, { "bypassOn", 0 } },
                       true, "ts9DriveKnob=9 bypassOn=1 ts9ToneKnob=4" },
        KeepLiveCase { "AMissingOneGoesWhereTheLiveTreeHoldsIt",
                       { { "ts9DriveKnob", 2 }, { "bypassOn", 1 }, { "ts9ToneKnob", 3 } },
                       { { "ts9DriveKnob", 9 }, { "ts9ToneKnob", 4 } }, true, "ts9DriveKnob=9 bypassOn=1 ts9ToneKnob=4" },
        KeepLiveCase { "AMissingOneGoesLastInAShorterDocument",
                       { { "ts9DriveKnob", 2 }, { "ts9ToneKnob", 3 }, { "bypassOn", 1 } },
                       { { "ts9DriveKnob", 9 } }, true, "ts9DriveKnob=9 bypassOn=1" },
        KeepLiveCase { "NoneWithoutALiveOne", { { "ts9DriveKnob", 2 } },
                       { { "bypassOn", 0 }, { "ts9DriveKnob", 9 }, { "bypassOn", 1 } }, false, "ts9DriveKnob=9" }),
    CaseName());

TEST (SlotTreeEdits, ResetWritesEveryDefaultAndKeepsUnknownIds)
{
    // Two parameters are moved off their defaults, so the reset must visibly rewrite them.
    RuvellesBrunolixAudioProcessor processor;
    setPlain (processor, ParamIDs::hpfHz, 500.0f);
    setPlain (processor, ParamIDs::mix, 20.0f);

    auto state = processor.parameters.copyState();
    // A child whose id the layout does not know must keep its value of 42.
    state.appendChild (juce::ValueTree ("PARAM", { { "id", "unknownThing" }, { "value", 42.0 } }), nullptr);
    SlotBlob::resetParamValuesToDefaults (state, processor.parameters);

    const std::map<juce::String, double> expected { { "hpfHz", 10.0 },       { "lpfHz", 20000.0 },
                                                   { "globalMix", 100.0 },  { "ts9DriveKnob", 5.0 },
                                                   { "ts9ToneKnob", 5.0 },  { "unknownThing", 42.0 } };

    for (const auto& child : state)
    {
        const auto id = child["id"].toString();
        const auto it = expected.find (id);
        // Ids absent from the map must read 0.0, so every other parameter's default is expected to
        // be zero.
        EXPECT_DOUBLE_EQ ((double) child["value"], it != expected.end() ? it->second : 0.0) << id;
    }
}

TEST (SlotTreeEdits, StripRemovesPresetPropertiesAndBypassOnly)
{
    auto tree = paramTree ({ { "bypassOn", 1.0 }, { "ts9DriveKnob", 5.0 } });
    tree.setProperty ("isStateA", 1, nullptr);
    tree.setProperty ("presetName", "User/X", nullptr);
    tree.setProperty ("other", 3, nullptr);

    // Only isStateA, presetName and the bypassOn child may go; other properties and PARAM children
    // stay.
    SlotBlob::stripNonSlotProperties (tree);

    EXPECT_FALSE (tree.hasProperty ("isStateA"));
    EXPECT_FALSE (tree.hasProperty ("presetName"));
    EXPECT_TRUE (tree.hasProperty ("other"));
    ASSERT_EQ (tree.getNumChildren(), 1);
    EXPECT_EQ (tree.getChild (0)["id"].toString(), "ts9DriveKnob");
}

//==============================================================================
// Values that are not finite numbers reach the parameters from host states, slot blobs and preset
// files; each reads as missing (the parameter's default), and out-of-range ones are clamped.
enum class ValueEntry
{
    hostState,
    slotBlob,
    presetFile
};

struct BadValueCase
{
    // Picks the route by which the edited document reaches the processor.
    ValueEntry entry;
    const char* name;
    const char* text;
    // When true, every child's value is replaced; otherwise only the drive child's value is.
    bool onAll;
};

class BadParameterValues : public ::testing::TestWithParam<BadValueCase>
{
};

// 1e39 is above the float range; the test expects it clamped to the top of the normalised range
// rather than read as missing.
bool isLargestFinite (const char* text) { return juce::String (text) == "1e39"; }

TEST_P (BadParameterValues, ReadAsMissingOrClamped)
{
    const auto& c = GetParam();

    // Every value away from its default, so "default" and "kept" are told apart.
    RuvellesBrunolixAudioProcessor source;
    source.prepareToPlay (48000.0, 256);

    for (const auto* id : rawParameterIds)
        param (source, id).setValueNotifyingHost (dynamic_cast<juce::AudioParameterBool*> (&param (source, id)) != nullptr ? 1.0f : 0.3f);

    juce::MemoryBlock live;
    source.captureLiveState (live);
    auto document = parseOwnBlob (live);

    if (c.entry == ValueEntry::presetFile)
    {
        // For the preset entry the document is replaced by the written file, so the edits land in
        // the preset file's own layout.
        const auto file = source.presetManager->getUserFolder().getChildFile ("Values.orv");
        ASSERT_EQ (source.presetManager->writeStateToFile (file).code, 0);
        document = juce::parseXML (file);
    }

    ASSERT_NE (document, nullptr);

    // Only the value attribute changes and the ids stay, so each edited parameter is still found
    // on load.
    for (auto* child : document->getChildIterator())
        if (c.onAll || child->getStringAttribute ("id") == ParamIDs::drive)
            child->setAttribute ("value", c.text);

    RuvellesBrunolixAudioProcessor p;
    p.prepareToPlay (48000.0, 256);

    switch (c.entry)
    {
        case ValueEntry::hostState:
        {
            // The source's saved host state has its STATE_A slot emptied and refilled with the
            // edited document as base64 text, then the whole state is framed and restored.
            auto state = parseOwnBlob (saveState (source));
            auto* slot = state->getChildByName ("STATE_A");
            slot->deleteAllChildElements();
            slot->addTextElement (wrapXml (*document).toBase64Encoding());
            const auto blob = wrapXml (*state);
            ASSERT_TRUE (p.restoreHostState (blob.getData(), (int) blob.getSize()));
            break;
        }
        case ValueEntry::slotBlob:
            ASSERT_TRUE (p.setSlotBlob (0, wrapXml (*document)));
            break;
        case ValueEntry::presetFile:
        {
            const auto file = p.presetManager->getUserFolder().getChildFile ("Edited.orv");
            ASSERT_TRUE (document->writeTo (file));
            ASSERT_TRUE (p.presetManager->loadPresetFile (file));
            break;
        }
    }

    for (const auto* id : rawParameterIds)
    {
        // The bypass stays live whatever comes in.
        if (juce::String (id) == ParamIDs::bypassOn)
            continue;

        auto& parameter = param (p, id);
        const auto edited = c.onAll || juce::String (id) == ParamIDs::drive;
        // Unedited parameters must keep the source's value, and edited ones read their default,
        // except 1e39, which reads 1.0.
        const auto expected = ! edited                   ? param (source, id).getValue()
                              : isLargestFinite (c.text) ? 1.0f
                                                         : parameter.getDefaultValue();

        EXPECT_NEAR (parameter.getValue(), expected, 1e-6f) << id;
        // The display text must not show nan either.
        EXPECT_FALSE (parameter.getText (parameter.getValue(), 32).containsIgnoreCase ("nan")) << id;
    }

    // What the host saves next holds numbers only.
    const auto resaved = parseOwnBlob (saveState (p));
    juce::MemoryBlock slotA;
    // Slot A is stored as base64 text inside the host state, so it is decoded and parsed before
    // the search.
    slotA.fromBase64Encoding (resaved->getChildByName ("STATE_A")->getAllSubText());
    const auto slotText = parseOwnBlob (slotA)->toString().toLowerCase();
    EXPECT_FALSE (slotText.contains ("nan") || slotText.contains ("inf")) << slotText;
}

std::vector<BadValueCase> badValueCases()
{
    std::vector<BadValueCase> cases;

    // Three entries times eight texts times two scopes make 48 cases.
    for (auto entry : { ValueEntry::hostState, ValueEntry::slotBlob, ValueEntry::presetFile })
        for (const auto& [name, text] : std::vector<std::pair<const char*, const char*>> {
                 { "NaN", "nan" }, { "MinusNaN", "-nan" }, { "Inf", "inf" }, { "MinusInf", "-inf" },
                 { "TooLargeForFloat", "1e39" }, { "Empty", "" }, { "Text", "abc" }, { "NumberThenText", "5abc" } })
            for (auto onAll : { false, true })
                cases.push_back ({ entry, name, text, onAll });

    return cases;
}

std::string describe (const BadValueCase& c)
{
    // Indexed by the enum's value, so this order must match the declaration order of ValueEntry.
    static const char* entries[] = { "HostState", "SlotBlob", "PresetFile" };
    return std::string (entries[(int) c.entry]) + "_" + c.name + (c.onAll ? "_OnEveryParameter" : "_OnDrive");
}

// GoogleTest finds this by argument-dependent lookup and uses it to print a failing case by name
// instead of as raw bytes.
void PrintTo (const BadValueCase& c, std::ostream* os) { *os << describe (c); }

std::string badValueCaseName (const ::testing::TestParamInfo<BadValueCase>& info) { return describe (info.param); }

INSTANTIATE_TEST_SUITE_P (Values, BadParameterValues, ::testing::ValuesIn (badValueCases()), badValueCaseName);
} // namespace

namespace
{
TEST (BlobCopies, EmptyAndFullBlobsCopyAndCompareByTheirBytes)
{
    const juce::MemoryBlock empty, full ("abc", 3), other ("abd", 3);
    juce::MemoryBlock target ("xyz", 3);

    // Copying an empty block must leave the target empty.
    SlotBlob::copyBlob (empty, target);
    EXPECT_TRUE (target.isEmpty());
    EXPECT_TRUE (SlotBlob::sameBytes (target, empty));

    SlotBlob::copyBlob (full, target);
    EXPECT_TRUE (SlotBlob::sameBytes (target, full));
    // Copying a block onto itself must leave its bytes unchanged.
    SlotBlob::copyBlob (target, target);
    EXPECT_TRUE (SlotBlob::sameBytes (target, full));

    // Blocks of the same size that differ in content must compare unequal, and an empty block must
    // never equal a full one in either order.
    EXPECT_FALSE (SlotBlob::sameBytes (full, other));
    EXPECT_FALSE (SlotBlob::sameBytes (full, empty));
    EXPECT_FALSE (SlotBlob::sameBytes (empty, full));
}
} // namespace
