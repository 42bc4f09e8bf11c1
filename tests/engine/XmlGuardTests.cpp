/*
 * Checks the guards that stand between outside bytes and JUCE's XML reader. The first group drives
 * XmlGuard's UTF-8 check and nesting-depth measure with fixed tables, then compares the depth
 * measure against JUCE's parser on random and generated markup. The second group uses EntryFixture
 * to build valid documents for each entry: a host state, a slot inside a host state, a slot blob
 * and a preset file. place() inserts malformed bytes into those documents, asFed wraps the text
 * the way the entry receives it, and feed() routes it to the processor. The entries must refuse
 * these documents without disturbing the processor, and they must survive random bit flips with
 * every parameter kept normalised.
 */
#include <gtest/gtest.h>

#include "SlotTestHelpers.h"
#include "engine/PresetManager.h"
#include "engine/XmlGuard.h"

#include <cmath>
#include <string>

using namespace brunolix::test;

namespace
{
// One row of the UTF-8 table: the bytes are kept in a std::string so zero and high bytes pass
// through unchanged, and valid is what isValidUtf8 must answer.
struct Utf8Case
{
    const char* name;
    std::string bytes;
    bool valid;
};

// Lets gtest print a row by its name rather than by its raw bytes.
void PrintTo (const Utf8Case& c, std::ostream* os) { *os << c.name; }

class Utf8Check : public ::testing::TestWithParam<Utf8Case>
{
};

TEST_P (Utf8Check, AcceptsOnlyWellFormedText)
{
    const auto& c = GetParam();
    EXPECT_EQ (XmlGuard::isValidUtf8 (c.bytes.data(), c.bytes.size()), c.valid);
    // textFromUtf8 gives a value only for valid, non-empty input, so the Empty row is valid but
    // yields no text.
    EXPECT_EQ (XmlGuard::textFromUtf8 (c.bytes.data(), c.bytes.size()).has_value(), c.valid && ! c.bytes.empty());
}

INSTANTIATE_TEST_SUITE_P (
    Sequences, Utf8Check,
    ::testing::Values (Utf8Case { "Ascii", "<a b=\"1\"/>", true },
                       Utf8Case { "TwoThreeAndFourBytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB8", true },
                       Utf8Case { "LargestCodePoint", "\xF4\x8F\xBF\xBF", true },
                       Utf8Case { "Empty", "", true },
                       Utf8Case { "LeadByteAtTheEnd", "abc\xC3", false },
                       Utf8Case { "FourByteLeadAtTheEnd", "abc\xF0", false },
                       Utf8Case { "TruncatedSequence", "a\xE2\x82z", false },
                       Utf8Case { "OverlongSlash", "\xC0\xAF", false },
                       Utf8Case { "OverlongZero", "\xC0\x80", false },
                       Utf8Case { "OverlongThreeBytes", "\xE0\x80\xBC", false },
                       Utf8Case { "ByteFF", "a\xFF" "b", false },
                       Utf8Case { "LoneContinuation", "a\x80" "b", false },
                       Utf8Case { "Surrogate", "\xED\xA0\x80", false },
                       Utf8Case { "AboveLargestCodePoint", "\xF4\x90\x80\x80", false }),
    [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });

TEST (Utf8Check, TextEndsAtTheFirstZeroByte)
{
    // The explicit length of 6 keeps the zero byte and the lead byte after it; a plain char
    // pointer would stop at the zero.
    const std::string bytes ("<a/>\0\xC3", 6);
    // Text ends at the first zero, so the incomplete sequence after it never reaches the result,
    // while isValidUtf8 checks all six bytes and refuses. A zero in first place leaves nothing
    // before it, so no text is returned.
    const auto text = XmlGuard::textFromUtf8 (bytes.data(), bytes.size());
    ASSERT_TRUE (text.has_value());
    EXPECT_EQ (*text, "<a/>");
    EXPECT_FALSE (XmlGuard::textFromUtf8 ("\0<a/>", 5).has_value());
    EXPECT_FALSE (XmlGuard::isValidUtf8 (bytes.data(), bytes.size()));
}

//==============================================================================
int elementDepth (const juce::XmlElement& xml)
{
    // Counts element levels with the root as 1 and skips text children; for example, <r><c/></r>
    // gives 2. It recurses, so it is only run on trees the guard has already bounded or that are
    // built shallow here.
    int deepest = 0;

    for (auto* child : xml.getChildIterator())
        if (! child->isTextElement())
            deepest = std::max (deepest, elementDepth (*child));

    return deepest + 1;
}

// For example, depth 3 gives <a><a><a></a></a></a>, which nests exactly three levels.
juce::String nested (int depth)
{
    return juce::String::repeatedString ("<a>", depth) + juce::String::repeatedString ("</a>", depth);
}

//==============================================================================
struct NestingCase
{
    const char* name;
    juce::String text;
    // The depth limit passed to isNestingWithin; rows at limit 5 are refused for reasons other
    // than depth.
    int maxDepth;
    bool accepted;
};

class NestingGuard : public ::testing::TestWithParam<NestingCase>
{
};

TEST_P (NestingGuard, AcceptsOnlyWhatStaysShallow)
{
    const auto& c = GetParam();
    EXPECT_EQ (XmlGuard::isNestingWithin (c.text, c.maxDepth), c.accepted) << c.text;
}

// Depth counts elements only: comments, CDATA, quoted values and text after the root add nothing,
// so HeaderAndComments stays at 2 and TrailingGarbageIgnored at 1.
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
        NestingCase { "NamesWithUnderscoreColonDashDotDigit", "<_r:x a-1.b=\"\" _c=''><p_2/></_r:x>", 2, true },
        NestingCase { "ElementNameStartingWithDigit", "<r><2a/></r>", 5, false },
        NestingCase { "AttributeNameStartingWithDash", "<r -a=\"1\"/>", 5, false },
        NestingCase { "Unterminated", "<r><c>", 5, false },
        NestingCase { "UnterminatedComment", "<r><!-- </r>", 5, false },
        NestingCase { "NoElement", "just text", 5, false },
        NestingCase { "Empty", "", 5, false },
        NestingCase { "CommentsAndQuotedMarkupDoNotCount", "<?xml version=\"1.0\"?><a><!-- <b><c> --><b x=\"<c>\"/></a>", 2, true },
        NestingCase { "QuotedGreaterThanInTag", "<a><b x='>'><c/></b></a>", 2, false },
        NestingCase { "DocumentTypeWithElementDeclaration", "<!DOCTYPE a [ <!ELEMENT a ANY> ]><a><![CDATA[<b><c>]]></a>", 2, false },
        NestingCase { "DeepAtTheLimit", nested (50), 50, true },
        NestingCase { "DeepBeyondTheLimit", nested (51), 50, false }),
    [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });

TEST (NestingGuard, HundredThousandLevelsAreRefusedWithoutRecursion)
{
    // 100000 levels is far past maxNesting. Both the plain guard and the wrapped binary path must
    // refuse it, the latter by returning null rather than building a tree.
    EXPECT_FALSE (XmlGuard::isNestingWithin (nested (100000), XmlGuard::maxNesting));
    EXPECT_EQ (XmlGuard::xmlFromBinary (wrapText (nested (100000))), nullptr);
}

// Random markup soup: wherever the guard lets a text through, JUCE's parser must read it without
// an error and build no deeper a tree than the guard measured. Well-formed documents of known
// depth must pass at exactly that depth.
TEST (NestingGuard, AgreesWithJuceParserOnRandomMarkup)
{
    // The tokens are fragments of tags, quotes, entities, comments, CDATA and instructions, so
    // most random concatenations are malformed in some way.
    const char* tokens[] = { "<a>", "</a>", "<b/>", "<a x=\"", "\"", "'", ">", "/>", "&amp;", "&", ";",
                             "&#x41;", "&#", "<!--", "-->", "<![CDATA[", "]]>", "<?", "?>", " ", "t",
                             "=", "<", "</", "&lt;a&gt;" };
    // A fixed seed makes every run draw the same 10000 texts.
    juce::Random random (20240611);
    int agreedAccepted = 0;

    for (int round = 0; round < 10000; ++round)
    {
        juce::String text ("<r>");
        const auto length = random.nextInt (24);

        for (int i = 0; i < length; ++i)
            text << tokens[random.nextInt ((int) std::size (tokens))];

        // Each text is tried at limits 1 to 4; whenever the guard accepts it, JUCE must parse it
        // without error, and the parsed tree must be no deeper than the limit.
        for (int limit = 1; limit <= 4; ++limit)
        {
            if (! XmlGuard::isNestingWithin (text, limit))
                continue;

            juce::XmlDocument document (text);
            const auto xml = document.getDocumentElement();
            ASSERT_NE (xml, nullptr) << text << " / " << document.getLastParseError();
            EXPECT_LE (elementDepth (*xml), limit) << text;
            ++agreedAccepted;
        }
    }

    // This ensures the guard accepted enough texts, out of up to 40000 checks, for the agreement
    // above to mean something.
    EXPECT_GT (agreedAccepted, 500);

    for (int round = 0; round < 2000; ++round)
    {
        // Builds well-formed documents of nested e0…e(depth-1) elements. Each level carries an
        // entity-bearing attribute, a comment, an empty s child and text, and each level closes
        // after CDATA holding markup.
        const auto depth = 1 + random.nextInt (5);
        juce::String text;

        for (int i = 0; i < depth; ++i)
            text << "<e" << i << " k=\"v&amp;" << random.nextInt (99) << "\"><!-- x --><s/>t&#x41;";

        for (int i = depth; --i >= 0;)
            text << "<![CDATA[<q>]]></e" << i << ">";

        const auto built = juce::parseXML (text);
        ASSERT_NE (built, nullptr);
        // Every level holds an s child, so the parsed depth is one more than the element chain;
        // for example, depth 2 gives e0 > e1 > s, which is 3.
        const auto expected = std::max (elementDepth (*built), 2);
        // The guard must accept at exactly the parsed depth and refuse one below it, so its
        // measure matches the parser's exactly.
        EXPECT_TRUE (XmlGuard::isNestingWithin (text, expected)) << text;
        EXPECT_FALSE (XmlGuard::isNestingWithin (text, expected - 1)) << text;
    }
}

//==============================================================================
// Malformed UTF-8 at every place outside bytes enter: none may reach JUCE's text functions, and
// the document carrying it is refused as a whole.
enum class Entry
{
    // Each entry is reached through feed(): the processor's host-state restore, a slot blob
    // carried as base64 inside a valid host state, the live slot's setter, or a preset file loaded
    // from the user folder.
    hostState,
    slotInsideHostState,
    slotBlob,
    presetFile
};

enum class Placement
{
    // Where place() inserts the bytes; each value has one branch there.
    attributeValue,
    elementName,
    text,
    endOfText
};

struct MalformedSequence
{
    const char* name;
    std::string bytes;
};

// Seven sequences named for how they break UTF-8; allEntryCases crosses each with 4 entries and 4
// placements, giving 112 cases.
const MalformedSequence malformedSequences[] = {
    { "LeadByte", "\xC3" },           { "TruncatedSequence", "\xE2\x82" }, { "Overlong", "\xC0\xBC" },
    { "ByteFF", "\xFF" },             { "LoneContinuation", "\x80" },      { "Surrogate", "\xED\xA0\x80" },
    { "AboveLargestCodePoint", "\xF4\x90\x80\x80" },
};

// juce::String hands back its UTF-8 bytes, which are the bytes place() edits.
std::string toBytes (const juce::String& text) { return text.toStdString(); }

// Writes the marker int, the byte count, the bytes themselves and a closing zero. This is the
// wrapped form that feed's comment says the host state and slot blob arrive in, with the malformed
// bytes written raw.
juce::MemoryBlock wrapBytes (const std::string& text)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt ((int) text.size());
    out.write (text.data(), text.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}

std::string binaryText (const juce::MemoryBlock& blob)
{
    // Turns a wrapped blob back into one-line XML text, so place() can find tags and attributes by
    // plain string search.
    return parseOwnBlob (blob)->toString (juce::XmlElement::TextFormat().singleLine()).toStdString();
}

/** The document with the bytes placed: at the end of an attribute's value, inside every tag of an
    element name, in the text after the root's opening tag, or as the last bytes of the text. */
std::string place (std::string text, Placement placement, const std::string& bytes,
                   const std::string& root, const std::string& attribute, const std::string& element)
{
    // Each branch edits a copy of the text and returns it; with empty bytes the document comes
    // back unchanged.
    switch (placement)
    {
        case Placement::attributeValue:
        {
            // Finds the first attribute="…" with that name and inserts before its closing quote;
            // for example, value="0.5" becomes value="0.5" with the bytes just before the final
            // quote.
            const auto start = text.find (attribute + "=\"");
            const auto end = text.find ('"', start + attribute.size() + 2);
            text.insert (end, bytes);
            break;
        }
        case Placement::elementName:
            // Inserts right after the name in every opening tag and then every closing tag, so
            // opening and closing names still match each other. The search resumes one past the
            // tag start, which never finds the same tag twice.
            for (auto at = text.find ("<" + element); at != std::string::npos; at = text.find ("<" + element, at + 1))
                text.insert (at + 1 + element.size(), bytes);

            for (auto at = text.find ("</" + element); at != std::string::npos; at = text.find ("</" + element, at + 1))
                text.insert (at + 2 + element.size(), bytes);

            break;
        case Placement::text:
            // Puts the bytes just after the '>' that ends the root's opening tag.
            text.insert (text.find ('>', text.find ("<" + root)) + 1, bytes);
            break;
        case Placement::endOfText:
            // Appends the bytes after the root closes, as the document's last bytes.
            text += bytes;
            break;
    }

    return text;
}

struct EntryCase
{
    Entry entry;
    Placement placement;
    size_t sequence;
};

std::string entryName (Entry entry)
{
    // Indexed by the enum's value, so the order must follow Entry's declaration.
    static const char* names[] = { "HostState", "SlotInsideHostState", "SlotBlob", "PresetFile" };
    return names[(int) entry];
}

std::string describe (const EntryCase& c)
{
    static const char* placements[] = { "InAttributeValue", "InElementName", "InText", "AtTheEnd" };
    return entryName (c.entry) + "_" + malformedSequences[c.sequence].name + "_" + placements[(int) c.placement];
}

void PrintTo (const EntryCase& c, std::ostream* os) { *os << describe (c); }

std::string caseName (const ::testing::TestParamInfo<EntryCase>& info) { return describe (info.param); }

std::vector<EntryCase> allEntryCases()
{
    std::vector<EntryCase> cases;

    for (auto entry : { Entry::hostState, Entry::slotInsideHostState, Entry::slotBlob, Entry::presetFile })
        for (auto placement : { Placement::attributeValue, Placement::elementName, Placement::text, Placement::endOfText })
            for (size_t sequence = 0; sequence < std::size (malformedSequences); ++sequence)
                cases.push_back ({ entry, placement, sequence });

    return cases;
}

/** A processor to feed, and valid documents of every entry to start from: a host state saved with
    A live whose slot B differs, the live slot blob, and a preset file. */
class EntryFixture
{
protected:
    // The source's slots differ (drive 8 in A, 2 in B) and A is live when saved, so the host state
    // carries two distinct slots. The slot blob is then captured from A, and a preset is written,
    // where a code of 0 is expected.
    EntryFixture()
    {
        setPlain (source, ParamIDs::drive, 8.0f);
        source.prepareToPlay (48000.0, 256);
        source.switchToSlotB();
        setPlain (source, ParamIDs::drive, 2.0f);
        source.switchToSlotA();
        hostState = saveState (source);
        source.captureLiveState (slotBlob);

        const auto file = source.presetManager->getUserFolder().getChildFile ("Valid.orv");
        EXPECT_EQ (source.presetManager->writeStateToFile (file).code, 0);
        presetText = file.loadFileAsString();

        processor.prepareToPlay (48000.0, 256);
        // Gives the processor a setting of its own before any feed.
        setPlain (processor, ParamIDs::bite, 3.0f);
    }

    /** The bytes, as the entry receives them: the host state or slot blob in JUCE's binary
        wrapper, the preset file's content. True when the entry took them. */
    bool feed (Entry entry, const juce::MemoryBlock& bytes)
    {
        switch (entry)
        {
            case Entry::hostState:
                return processor.restoreHostState (bytes.getData(), (int) bytes.getSize());
            case Entry::slotInsideHostState:
            {
                // Replaces slot A's content with the fed bytes as base64 text, so the blob arrives
                // inside an otherwise valid host state.
                auto xml = parseOwnBlob (hostState);
                auto* slotA = xml->getChildByName ("STATE_A");
                slotA->deleteAllChildElements();
                slotA->addTextElement (bytes.toBase64Encoding());
                const auto blob = wrapXml (*xml);

                // A refused slot A leaves slot B to be applied.
                return processor.restoreHostState (blob.getData(), (int) blob.getSize()) && processor.isStateA;
            }
            case Entry::slotBlob:
            {
                // Validity decides whether the entry took the bytes, and setSlotBlob must give the
                // same answer.
                const auto valid = processor.isValidStateBlob (bytes);
                EXPECT_EQ (processor.setSlotBlob (processor.getLiveSlot(), bytes), valid);
                return valid;
            }
            case Entry::presetFile:
            {
                // loadPresetFile reads from disk, so the bytes are written to a file first.
                const auto file = processor.presetManager->getUserFolder().getChildFile ("Fed.orv");
                EXPECT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
                return processor.presetManager->loadPresetFile (file);
            }
        }

        return false;
    }

    /** The valid document of the entry as text, with the bytes placed in it. */
    std::string document (Entry entry, Placement placement, const std::string& bytes) const
    {
        // The host state is edited at its slot-B element and a slot attribute; the slot blob and
        // the preset share the parameter document's root, attribute and element names.
        if (entry == Entry::hostState)
            return place (binaryText (hostState), placement, bytes, "BRUNOLIXStateV3_RESET", "slotBaselineA01", "STATE_B");

        if (entry == Entry::presetFile)
            return place (toBytes (presetText), placement, bytes, "BRUNOLIXParamsV3_RESET", "value", "PARAM");

        return place (binaryText (slotBlob), placement, bytes, "BRUNOLIXParamsV3_RESET", "value", "PARAM");
    }

    static juce::MemoryBlock asFed (Entry entry, const std::string& text)
    {
        // A preset file is fed as its raw bytes; the other entries get the wrapped form.
        return entry == Entry::presetFile ? juce::MemoryBlock (text.data(), text.size()) : wrapBytes (text);
    }

    // Every raw parameter must hold a finite normalised value in [0, 1], and its display text must
    // not contain "nan".
    void expectSaneParameters (const juce::String& context)
    {
        for (const auto* id : rawParameterIds)
        {
            auto& parameter = param (processor, id);
            const auto value = parameter.getValue();
            EXPECT_TRUE (std::isfinite (value) && value >= 0.0f && value <= 1.0f) << id << " " << value << " " << context;
            EXPECT_FALSE (parameter.getText (value, 32).containsIgnoreCase ("nan")) << id << " " << context;
        }
    }

    // source only builds the documents; processor is the one fed and checked.
    RuvellesBrunolixAudioProcessor source, processor;
    juce::MemoryBlock hostState, slotBlob;
    juce::String presetText;
};

class MalformedUtf8 : public EntryFixture, public ::testing::TestWithParam<EntryCase>
{
};

TEST_P (MalformedUtf8, IsRefusedBeforeJuceReadsIt)
{
    const auto entry = GetParam().entry;
    const auto before = snapshot (processor);
    const auto stateBefore = saveState (processor);

    // The malformed bytes sit at the case's placement in an otherwise valid document, and the
    // entry must refuse it.
    EXPECT_FALSE (feed (entry, asFed (entry, document (entry, GetParam().placement,
                                                       malformedSequences[GetParam().sequence].bytes))));
    expectSaneParameters ({});

    // A refused slot A still lets the surrounding host state apply slot B, so only the other
    // entries must leave the snapshot unchanged. The host-state entry must also save byte-for-byte
    // what it saved before.
    if (entry != Entry::slotInsideHostState)
    {
        EXPECT_EQ (snapshot (processor), before);

        if (entry == Entry::hostState)
        {
            EXPECT_EQ (saveState (processor).toBase64Encoding(), stateBefore.toBase64Encoding());
        }
    }

    // The same document without the malformed bytes is taken: the refusal is the bytes' doing.
    EXPECT_TRUE (feed (entry, asFed (entry, document (entry, GetParam().placement, {}))));
}

// Runs all 112 combinations from allEntryCases.
INSTANTIATE_TEST_SUITE_P (Entries, MalformedUtf8, ::testing::ValuesIn (allEntryCases()), caseName);
//==============================================================================
// Valid documents of every entry with random bits flipped (and now and then cut short): nothing
// crashes, and whatever is taken leaves every parameter a finite normalised value. Each entry has
// its own seed, so a failing round can be replayed.
struct FuzzCase
{
    Entry entry;
    juce::int64 seed;
};

void PrintTo (const FuzzCase& c, std::ostream* os) { *os << entryName (c.entry) << ", seed " << c.seed; }

class BitFlipFuzz : public EntryFixture, public ::testing::TestWithParam<FuzzCase>
{
};

// Copies the valid bytes and toggles one random bit in each of 1 to 8 random bytes; two flips may
// hit the same bit and undo each other.
juce::MemoryBlock flipBits (const juce::MemoryBlock& valid, juce::Random& random)
{
    auto bytes = valid;
    auto* data = static_cast<juce::uint8*> (bytes.getData());

    for (int flips = 1 + random.nextInt (8); --flips >= 0;)
        data[random.nextInt ((int) bytes.getSize())] ^= (juce::uint8) (1 << random.nextInt (8));

    // In one round out of eight, the copy is also cut to a random length below its size, possibly
    // to nothing; for example, 1000 bytes become 0 to 999.
    if (random.nextInt (8) == 0)
        bytes.setSize ((size_t) random.nextInt ((int) bytes.getSize()));

    return bytes;
}

TEST_P (BitFlipFuzz, NothingCrashesAndEveryParameterStaysNormalised)
{
    const auto entry = GetParam().entry;
    // The slot-inside-host-state entry starts from the slot blob, since feed() embeds the bytes as
    // slot A.
    const auto valid = entry == Entry::hostState ? hostState
                     : entry == Entry::presetFile ? juce::MemoryBlock (presetText.toRawUTF8(), presetText.getNumBytesAsUTF8())
                                                  : slotBlob;
    juce::Random random (GetParam().seed);
    constexpr int rounds = 3000;
    int taken = 0;

    for (int round = 0; round < rounds; ++round)
    {
        if (feed (entry, flipBits (valid, random)))
            ++taken;

        expectSaneParameters ("round " + juce::String (round) + ", seed " + juce::String (GetParam().seed));

        // Stops at the first failure, so the round and seed in the message identify it.
        if (::testing::Test::HasFailure())
            return;
    }

    // What the host would save now is read back by a fresh instance.
    const auto saved = saveState (processor);
    // After 3000 feeds, whatever state remains must still restore in a new instance.
    RuvellesBrunolixAudioProcessor next;
    EXPECT_TRUE (next.restoreHostState (saved.getData(), (int) saved.getSize()));

    // Flips in markup are refused, flips in numbers and names mostly taken: both kinds occur.
    EXPECT_GT (taken, rounds / 20);
    // With 3000 rounds, taken must be above 150 and below 3000: some flipped documents are refused
    // and some are taken.
    EXPECT_LT (taken, rounds);
}

std::string fuzzCaseName (const ::testing::TestParamInfo<FuzzCase>& info) { return entryName (info.param.entry); }

// Each entry has a fixed seed of its own, so its rounds repeat on every run.
INSTANTIATE_TEST_SUITE_P (Entries, BitFlipFuzz,
                          ::testing::Values (FuzzCase { Entry::hostState, 1101 }, FuzzCase { Entry::slotInsideHostState, 1102 },
                                             FuzzCase { Entry::slotBlob, 1103 }, FuzzCase { Entry::presetFile, 1104 }),
                          fuzzCaseName);
} // namespace
