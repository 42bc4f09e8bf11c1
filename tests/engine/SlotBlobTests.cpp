#include <gtest/gtest.h>

#include "SlotTestHelpers.h"
#include "engine/SlotBlob.h"

using namespace brunolix::test;

namespace
{
int elementDepth (const juce::XmlElement& xml)
{
    int deepest = 0;

    for (auto* child : xml.getChildIterator())
        if (! child->isTextElement())
            deepest = std::max (deepest, elementDepth (*child));

    return deepest + 1;
}

juce::String nested (int depth)
{
    juce::String text;

    for (int i = 0; i < depth; ++i)
        text << "<a>";

    for (int i = 0; i < depth; ++i)
        text << "</a>";

    return text;
}

//==============================================================================
struct NestingCase
{
    const char* name;
    juce::String text;
    int maxDepth;
    bool accepted;
};

class NestingGuard : public ::testing::TestWithParam<NestingCase>
{
};

TEST_P (NestingGuard, AcceptsOnlyWhatStaysShallow)
{
    const auto& c = GetParam();
    EXPECT_EQ (SlotBlob::isNestingWithin (c.text, c.maxDepth), c.accepted) << c.text;
}

INSTANTIATE_TEST_SUITE_P (
    Documents, NestingGuard,
    ::testing::Values (
        NestingCase { "EmptyRoot", "<r/>", 1, true },
        NestingCase { "RootWithChildren", "<r a=\"1\"><c x='2'/><c>text</c></r>", 2, true },
        NestingCase { "ChildTooDeep", "<r><c><d/></c></r>", 2, false },
        NestingCase { "HeaderAndComments", "<?xml version=\"1.0\"?><!-- c --><r><!-- <a><a><a> --><c/>t<!-- x -->t</r>", 2, true },
        NestingCase { "InstructionInsideRootHangsJuce", "<r><?" "?>t</r>", 5, false },
        NestingCase { "MarkupInsideAttribute", "<r v=\"&lt;a&gt;<a><a>\"><c/></r>", 2, true },
        NestingCase { "MarkupInsideCdata", "<r><c><![CDATA[<a><a><a>]]></c></r>", 2, true },
        NestingCase { "PredefinedAndNumericEntities", "<r>&amp;&QUOT;&#65;&#x42;<c/></r>", 2, true },
        NestingCase { "TrailingGarbageIgnored", "<r/><a><a><a>", 1, true },
        NestingCase { "DocumentType", "<!DOCTYPE r [<!ENTITY e \"<a><a>\">]><r>&e;</r>", 5, false },
        NestingCase { "UnknownEntity", "<r>&e;</r>", 5, false },
        NestingCase { "MarkupEntityName", "<r>&<a><a><a>;</r>", 5, false },
        NestingCase { "BrokenNumericEntity", "<r>&#x</r><a><a>;</r>", 5, false },
        NestingCase { "NumericEntityOutOfRange", "<r>&#x110000;</r>", 5, false },
        NestingCase { "StrayQuoteInTag", "<r><a \"><a><a><a>\"/></r>", 5, false },
        NestingCase { "AttributeWithoutQuotes", "<r a=1/>", 5, false },
        NestingCase { "Unterminated", "<r><c>", 5, false },
        NestingCase { "UnterminatedComment", "<r><!-- </r>", 5, false },
        NestingCase { "NoElement", "just text", 5, false },
        NestingCase { "Empty", "", 5, false },
        NestingCase { "DeepAtTheLimit", nested (50), 50, true },
        NestingCase { "DeepBeyondTheLimit", nested (51), 50, false }),
    [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });

TEST (NestingGuard, HundredThousandLevelsAreRefusedWithoutRecursion)
{
    EXPECT_FALSE (SlotBlob::isNestingWithin (nested (100000), SlotBlob::maxXmlNesting));
    EXPECT_EQ (SlotBlob::xmlFromBinary (wrapText (nested (100000))), nullptr);
}

// Random markup soup: wherever the guard lets a text through, JUCE's parser must read it without
// an error and build no deeper a tree than the guard measured. Well-formed documents of known
// depth must pass at exactly that depth.
TEST (NestingGuard, AgreesWithJuceParserOnRandomMarkup)
{
    const char* tokens[] = { "<a>", "</a>", "<b/>", "<a x=\"", "\"", "'", ">", "/>", "&amp;", "&", ";",
                             "&#x41;", "&#", "<!--", "-->", "<![CDATA[", "]]>", "<?", "?>", " ", "t",
                             "=", "<", "</", "&lt;a&gt;" };
    juce::Random random (20240611);
    int agreedAccepted = 0;

    for (int round = 0; round < 10000; ++round)
    {
        juce::String text ("<r>");
        const auto length = random.nextInt (24);

        for (int i = 0; i < length; ++i)
            text << tokens[random.nextInt ((int) std::size (tokens))];

        for (int limit = 1; limit <= 4; ++limit)
        {
            if (! SlotBlob::isNestingWithin (text, limit))
                continue;

            juce::XmlDocument document (text);
            const auto xml = document.getDocumentElement();
            ASSERT_NE (xml, nullptr) << text << " / " << document.getLastParseError();
            EXPECT_LE (elementDepth (*xml), limit) << text;
            ++agreedAccepted;
        }
    }

    EXPECT_GT (agreedAccepted, 500);

    for (int round = 0; round < 2000; ++round)
    {
        const auto depth = 1 + random.nextInt (5);
        juce::String text;

        for (int i = 0; i < depth; ++i)
            text << "<e" << i << " k=\"v&amp;" << random.nextInt (99) << "\"><!-- x --><s/>t&#x41;";

        for (int i = depth; --i >= 0;)
            text << "<![CDATA[<q>]]></e" << i << ">";

        const auto built = juce::parseXML (text);
        ASSERT_NE (built, nullptr);
        const auto expected = std::max (elementDepth (*built), 2);
        EXPECT_TRUE (SlotBlob::isNestingWithin (text, expected)) << text;
        EXPECT_FALSE (SlotBlob::isNestingWithin (text, expected - 1)) << text;
    }
}

//==============================================================================
juce::MemoryBlock paddedParamsBlob (size_t totalBytes, const juce::String& rootName = "BRUNOLIXParamsV3_RESET")
{
    const auto head = "<" + rootName + " pad=\"";
    const auto tail = juce::String ("\"><PARAM id=\"ts9DriveKnob\" value=\"7.0\"/></") + rootName + ">";
    constexpr size_t framingBytes = 9;
    const auto padding = (int) (totalBytes - framingBytes) - head.length() - tail.length();
    return wrapText (head + juce::String::repeatedString ("x", padding) + tail);
}

struct AcceptanceCase
{
    const char* name;
    juce::MemoryBlock blob;
    bool accepted;
};

class SlotBlobAcceptance : public ::testing::TestWithParam<AcceptanceCase>
{
};

TEST_P (SlotBlobAcceptance, FollowsSizeTypeAndFormRules)
{
    RuvellesBrunolixAudioProcessor processor;
    EXPECT_EQ (processor.isValidStateBlob (GetParam().blob), GetParam().accepted);
}

INSTANTIATE_TEST_SUITE_P (
    Blobs, SlotBlobAcceptance,
    ::testing::Values (
        AcceptanceCase { "Empty", {}, false },
        AcceptanceCase { "ExactlyOneMebibyte", paddedParamsBlob (1048576), true },
        AcceptanceCase { "OneByteOverTheLimit", paddedParamsBlob (1048577), false },
        AcceptanceCase { "HostStateRoot", paddedParamsBlob (200, "BRUNOLIXStateV3_RESET"), false },
        AcceptanceCase { "RootInOtherCase", paddedParamsBlob (200, "brunolixparamsv3_reset"), false },
        AcceptanceCase { "NotBinaryXml", juce::MemoryBlock ("<BRUNOLIXParamsV3_RESET/>", 25), false },
        AcceptanceCase { "TooDeep", wrapText ("<BRUNOLIXParamsV3_RESET><PARAM><PARAM/></PARAM></BRUNOLIXParamsV3_RESET>"), false },
        AcceptanceCase { "Unterminated", wrapText ("<BRUNOLIXParamsV3_RESET><PARAM id=\"a\"/>"), false }),
    [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });

//==============================================================================
juce::ValueTree paramTree (std::initializer_list<std::pair<const char*, double>> params)
{
    juce::ValueTree tree ("BRUNOLIXParamsV3_RESET");

    for (const auto& [id, value] : params)
        tree.appendChild (juce::ValueTree ("PARAM", { { "id", id }, { "value", value } }), nullptr);

    return tree;
}

TEST (SlotTreeEdits, RemoveParamChildTakesEveryMatchAndOnlyParams)
{
    auto tree = paramTree ({ { "bypassOn", 1.0 }, { "ts9DriveKnob", 5.0 }, { "bypassOn", 0.0 } });
    tree.appendChild (juce::ValueTree ("OTHER", { { "id", "bypassOn" } }), nullptr);
    tree.appendChild (juce::ValueTree ("PARAM", { { "id", "BYPASSON" } }), nullptr);

    SlotBlob::removeParamChild (tree, "bypassOn");

    ASSERT_EQ (tree.getNumChildren(), 3);
    EXPECT_EQ (tree.getChild (0)["id"].toString(), "ts9DriveKnob");
    EXPECT_TRUE (tree.getChild (1).hasType ("OTHER"));
    EXPECT_EQ (tree.getChild (2)["id"].toString(), "BYPASSON");
}

TEST (SlotTreeEdits, KeepLiveParamAppendsTheLiveChildOrNone)
{
    const auto live = paramTree ({ { "bypassOn", 1.0 }, { "ts9DriveKnob", 2.0 } });
    auto loaded = paramTree ({ { "bypassOn", 0.0 }, { "ts9DriveKnob", 9.0 } });

    EXPECT_TRUE (SlotBlob::keepLiveParam (live, loaded, "bypassOn"));
    ASSERT_EQ (loaded.getNumChildren(), 2);
    EXPECT_EQ (loaded.getChild (1)["id"].toString(), "bypassOn");
    EXPECT_EQ ((double) loaded.getChild (1)["value"], 1.0);

    const auto liveWithout = paramTree ({ { "ts9DriveKnob", 2.0 } });
    EXPECT_FALSE (SlotBlob::keepLiveParam (liveWithout, loaded, "bypassOn"));
    EXPECT_EQ (loaded.getNumChildren(), 1);
}

TEST (SlotTreeEdits, ResetWritesEveryDefaultAndKeepsUnknownIds)
{
    RuvellesBrunolixAudioProcessor processor;
    setPlain (processor, ParamIDs::hpfHz, 500.0f);
    setPlain (processor, ParamIDs::mix, 20.0f);

    auto state = processor.parameters.copyState();
    state.appendChild (juce::ValueTree ("PARAM", { { "id", "unknownThing" }, { "value", 42.0 } }), nullptr);
    SlotBlob::resetParamValuesToDefaults (state, processor.parameters);

    const std::map<juce::String, double> expected { { "hpfHz", 10.0 },       { "lpfHz", 20000.0 },
                                                   { "globalMix", 100.0 },  { "ts9DriveKnob", 5.0 },
                                                   { "ts9ToneKnob", 5.0 },  { "unknownThing", 42.0 } };

    for (const auto& child : state)
    {
        const auto id = child["id"].toString();
        const auto it = expected.find (id);
        EXPECT_DOUBLE_EQ ((double) child["value"], it != expected.end() ? it->second : 0.0) << id;
    }
}

TEST (SlotTreeEdits, StripRemovesPresetPropertiesAndBypassOnly)
{
    auto tree = paramTree ({ { "bypassOn", 1.0 }, { "ts9DriveKnob", 5.0 } });
    tree.setProperty ("isStateA", 1, nullptr);
    tree.setProperty ("presetName", "User/X", nullptr);
    tree.setProperty ("other", 3, nullptr);

    SlotBlob::stripNonSlotProperties (tree);

    EXPECT_FALSE (tree.hasProperty ("isStateA"));
    EXPECT_FALSE (tree.hasProperty ("presetName"));
    EXPECT_TRUE (tree.hasProperty ("other"));
    ASSERT_EQ (tree.getNumChildren(), 1);
    EXPECT_EQ (tree.getChild (0)["id"].toString(), "ts9DriveKnob");
}
} // namespace
