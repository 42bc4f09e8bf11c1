/*
 * Exercises saving and restoring the processor's host state, a binary-wrapped XML document whose
 * root carries slot metadata as attributes and whose two children hold each slot's encoded
 * parameters as text. Round trips must restore slots, names, dirty flags, baselines, bypass and
 * the shortcut option and re-save identical bytes, and attribute-level cases check how loosely
 * single values are read. Parameterised suites cover the choice of live slot, the count checks of
 * the slot text decoder and blobs that must be refused without touching parameters or the live
 * slot. Helpers build two clearly different slots and edit a saved blob's XML before wrapping it
 * again.
 */
#include <gtest/gtest.h>

#include "SlotTestHelpers.h"
#include "engine/HostState.h"
#include "engine/SlotBlob.h"
#include "engine/XmlGuard.h"

#include <functional>

using namespace brunolix::test;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

/** A processor whose two slots, names, flags and baselines all differ, with B live. */
void makeDistinctState (RuvellesBrunolixAudioProcessor& p)
{
    // Drive differs between the slots (7.5 in A, 2.0 in B), which lets later tests tell the live
    // slot apart by drive alone; A's baseline is taken after drive and hpfHz, so the tone change
    // that follows differs from it.
    setPlain (p, ParamIDs::drive, 7.5f);
    setPlain (p, ParamIDs::hpfHz, 120.0f);
    p.setSlotPresetAndBaseline (0, "User/Alpha");
    setPlain (p, ParamIDs::tone, 6.5f); // A dirty
    p.prepareToPlay (sampleRate, blockSize);

    // Edits after the switch land in slot B, which is still live when the function returns.
    p.switchToSlotB();
    setPlain (p, ParamIDs::drive, 2.0f);
    setPlain (p, ParamIDs::lpfHz, 3000.0f);
    setPlain (p, ParamIDs::limiterMode, 2.0f);
    p.setSlotPresetAndBaseline (1, "Factory/Heavy");
    setPlain (p, ParamIDs::mix, 40.0f); // B dirty
    // Bypass and the shortcut option are written as root attributes (bypassOn,
    // uiShortcutsEnabled), so they are set once here and a round trip must carry both.
    setBypass (p, true);
    p.uiShortcutsEnabled = false;
}

juce::String presetOf (RuvellesBrunolixAudioProcessor& p, int slot)
{
    // getSlotPresetNames fills both names at once; any slot index other than 0 yields B's name.
    juce::String a, b;
    p.getSlotPresetNames (a, b);
    return slot == 0 ? a : b;
}

juce::MemoryBlock withEdit (const juce::MemoryBlock& state, const std::function<void (juce::XmlElement&)>& edit)
{
    // The edit works on the parsed document and wrapXml turns it back into a blob in the same
    // binary wrapper, so a test can change one attribute or child and keep the rest as saved.
    auto xml = parseOwnBlob (state);
    edit (*xml);
    return wrapXml (*xml);
}

juce::XmlElement* child (juce::XmlElement& root, const char* name) { return root.getChildByName (name); }

void setSlotText (juce::XmlElement& root, const char* name, const juce::String& text)
{
    // A slot child holds its encoded slot as text, so removing all child elements and adding one
    // text element replaces that text whole; the named child has to exist.
    auto* element = child (root, name);
    element->deleteAllChildElements();
    element->addTextElement (text);
}

//==============================================================================
TEST (HostStateWriting, AttributesAndChildrenComeInTheirOrder)
{
    RuvellesBrunolixAudioProcessor p;
    // Saved from a fresh, unprepared processor, so this pins the default layout.
    const auto xml = parseOwnBlob (saveState (p));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "BRUNOLIXStateV3_RESET");

    // StringArray comparison is order-sensitive, so this fixes the exact attribute order, not just
    // the set of names.
    const juce::StringArray expected { "isStateA", "uiShortcutsEnabled", "slotPresetA", "slotPresetB",
                                       "slotDirtyA", "slotDirtyB", "slotHasBaselineA", "slotHasBaselineB",
                                       "slotBaselineA01", "slotBaselineB01", "bypassOn", "pluginVersion" };
    juce::StringArray names;

    for (int i = 0; i < xml->getNumAttributes(); ++i)
        names.add (xml->getAttributeName (i));

    EXPECT_EQ (names, expected);
    EXPECT_EQ (xml->getStringAttribute ("pluginVersion"), JucePlugin_VersionString);
    // Exactly two children, A before B.
    ASSERT_EQ (xml->getNumChildElements(), 2);
    EXPECT_EQ (xml->getChildElement (0)->getTagName(), "STATE_A");
    EXPECT_EQ (xml->getChildElement (1)->getTagName(), "STATE_B");

    // Before the first preparation the inactive slot is still empty.
    EXPECT_EQ (xml->getChildElement (1)->getAllSubText(), "0.");
    // The inactive slot's baseline is written as fourteen zeros with nine decimals each, joined by
    // commas, while A's begins with 0.5 values.
    EXPECT_EQ (xml->getStringAttribute ("slotBaselineB01"),
               juce::StringArray ({ "0.000000000", "0.000000000", "0.000000000", "0.000000000",
                                    "0.000000000", "0.000000000", "0.000000000", "0.000000000",
                                    "0.000000000", "0.000000000", "0.000000000", "0.000000000",
                                    "0.000000000", "0.000000000" })
                   .joinIntoString (","));
    EXPECT_TRUE (xml->getStringAttribute ("slotBaselineA01").startsWith ("0.500000000,0.500000000,0.500000000,"));
}

TEST (HostStateRoundTrip, RestoresSlotsMetadataValuesAndBypass)
{
    RuvellesBrunolixAudioProcessor source;
    makeDistinctState (source);
    const auto saved = saveState (source);

    RuvellesBrunolixAudioProcessor restored;
    // The target starts with A live and must end with B live, as saved.
    ASSERT_TRUE (restored.restoreHostState (saved.getData(), (int) saved.getSize()));

    EXPECT_FALSE (restored.isStateA);
    // snapshot compares the live parameter values, here those of slot B.
    EXPECT_EQ (snapshot (restored), snapshot (source));
    EXPECT_TRUE (bypassOn (restored));
    EXPECT_FALSE (restored.uiShortcutsEnabled);
    EXPECT_EQ (presetOf (restored, 0), "User/Alpha");
    EXPECT_EQ (presetOf (restored, 1), "Factory/Heavy");

    // Per-slot metadata is compared directly on the processor's arrays.
    for (int slot = 0; slot < 2; ++slot)
    {
        EXPECT_EQ (restored.slotDirty[(size_t) slot].load(), source.slotDirty[(size_t) slot].load()) << slot;
        EXPECT_EQ (restored.slotHasBaseline[(size_t) slot], source.slotHasBaseline[(size_t) slot]) << slot;
        EXPECT_EQ (restored.slotBaseline[(size_t) slot], source.slotBaseline[(size_t) slot]) << slot;
    }

    // Switching both to A compares the inactive slot's values too, which come from the restored
    // slot data.
    source.switchToSlotA();
    restored.switchToSlotA();
    EXPECT_EQ (snapshot (restored), snapshot (source));
}

TEST (HostStateRoundTrip, ReSavesByteForByte)
{
    // Three starting points, untouched, prepared only and fully distinct, must each survive
    // repeated load and save.
    const std::function<void (RuvellesBrunolixAudioProcessor&)> setups[] = {
        [] (RuvellesBrunolixAudioProcessor&) {},
        [] (RuvellesBrunolixAudioProcessor& p) { p.prepareToPlay (sampleRate, blockSize); },
        makeDistinctState,
    };

    for (const auto& setup : setups)
    {
        RuvellesBrunolixAudioProcessor source;
        setup (source);
        const auto first = saveState (source);
        auto current = first;

        // Each generation loads the previous save into a fresh processor and must match the first
        // save, so drift that builds up over several reloads fails as well as a single mismatch;
        // Base64 text makes a failure print readably.
        for (int generation = 0; generation < 3; ++generation)
        {
            RuvellesBrunolixAudioProcessor next;
            loadState (next, current);
            current = saveState (next);
            EXPECT_EQ (current.toBase64Encoding(), first.toBase64Encoding()) << generation;
        }
    }
}

//==============================================================================
// A project saved by the plug-in before its readers were hardened (B live, both slots named,
// dirty and baselined, bypass on, shortcuts off) must load and save back the very same bytes.
const char* const projectSavedByEarlierBuild =
    "VkMyITkJAAA8P3htbCB2ZXJzaW9uPSIxLjAiIGVuY29kaW5nPSJVVEYtOCI/PiA8QlJVTk9MSVhTdGF0ZVYzX1JFU0VUIGlz"
    "U3RhdGVBPSIwIiB1aVNob3J0Y3V0c0VuYWJsZWQ9IjAiIHNsb3RQcmVzZXRBPSJVc2VyL0FscGhhIiBzbG90UHJlc2V0Qj0i"
    "RmFjdG9yeS9CYXNzIEdyaW5kIiBzbG90RGlydHlBPSIxIiBzbG90RGlydHlCPSIxIiBzbG90SGFzQmFzZWxpbmVBPSIxIiBz"
    "bG90SGFzQmFzZWxpbmVCPSIxIiBzbG90QmFzZWxpbmVBMDE9IjAuNTAwMDAwMDAwLDAuNDQxNjY2NjYzLDAuNzUwMDAwMDAw"
    "LDAuNTAwMDAwMDAwLDAuNTAwMDAwMDAwLDAuMDAwMDAwMDAwLDAuMDAwMDAwMDAwLDAuMDAwMDAwMDAwLDAuMjg5NDczNjgz"
    "LDEuMDAwMDAwMDAwLDAuMDAwMDAwMDAwLDAuMDAwMDAwMDAwLDEuMDAwMDAwMDAwLDAuMDAwMDAwMDAwIiBzbG90QmFzZWxp"
    "bmVCMDE9IjAuNTAwMDAwMDAwLDAuNDQxNjY2NjYzLDAuMjAwMDAwMDAzLDAuNTAwMDAwMDAwLDAuNjQ5OTk5OTc2LDAuMDAw"
    "MDAwMDAwLDEuMDAwMDAwMDAwLDAuMDAwMDAwMDAwLDAuMjg5NDczNjgzLDAuNTg4MDQ1NjU3LDAuMDAwMDAwMDAwLDAuMjA4"
    "MzMzMzI4LDEuMDAwMDAwMDAwLDAuMDAwMDAwMDAwIiBieXBhc3NPbj0iMSIgcGx1Z2luVmVyc2lvbj0iMS4yLjMiPjxTVEFU"
    "RV9BPjYxNi5WTWpMZzdrLi4uLk8rZldhckFoY2tJMmJvOGxhOEhSTHQuaUhmVGxhaThGWW80MVk4SFJVVFlUSzNIeE85LkJP"
    "QklVVU44RFNJZ0VUZ0lXWHNNbVV5N2tURU1VUVQ0Q09QRWpUQTBESG9RVk9oTEZaZzRsYWt3VlN1UVZZaC5oY2d3VmNrMGlI"
    "djNCTGg3aE83LlVQUkVUU2ZqRlk4SGhZb3dGY2tJbVAwUUdjdTRsSGZYV1hyVVdZOEhCTHQuaUh1M0NPUEVqVEEwREhvUVZP"
    "aGJGYXVJVlhyMFRaM0lCSDFFRmEwVVZPaERDTHYzQkxoN2hPNy5VUFJFVFNmakZZOEhCWnZZRlI1SUJIMUVGYTBVVk9oRGlM"
    "djNCTGg3aE83LlVQUkVUU2ZqRlk4SFJadEFXY3pjVFhvNGxIZlhXWHJVV1k4SEJMdC5pSHUzQ09QRWpUQTBESG9RVk9odlZa"
    "c2tGY2tJbVAwUUdjdTRsSGZYV1hyVVdZOEhCTHQuaUh1M0NPUEVqVEEwREhvUVZPaHZGYmxnamRoLmhjZ3dWY2swaUh4LkNM"
    "di5pS3ZIeEs5dkNUQUlVUE1BUlpqMGlIc01HUWt3Vlg0WXpheEFFWmdNV1loLmhjZ3dWY2swaUh2M0JMaDdoTzcuVVBSRVRT"
    "ZmpGWThIeGEwUUdiMFEyUWdrbGFoLmhjZ3dWY2swaUhzTGlLMEh4Szl2Q1RBSVVQTUFSWmowaUh6TVdOQmtGY2tzamF1SWxI"
    "ZlhXWHJVV1k4SEJMdC5pSHUzQ09QRWpUQTBESG9RVk9oUDJiNFBqYm9ZV1lLNDFhaElCSDFFRmEwVVZPaGJpSzBIeEs5dkNU"
    "QUlVUE1BUlpqMGlIek1XTkxVbGNrdzFSdDhsWGguaGNnd1ZjazBpSHYzQkxoN2hPNy5VUFJFVFNmakZZOEhCY3lrQ1V1NFZZ"
    "SzQxYWhJQkgxRUZhMFVWT2hYaUswSHhLOXZDVEFJVVBNQVJaajBpSDJVRmNQOEZhZ0lXWnprbUhmWFdYclVXWThIQkx0LmlI"
    "dTNDT3VIalRVNHpTTGtEVlBFbGJnMDFiVk15V1JVelRFUWtPLi48L1NUQVRFX0E+PFNUQVRFX0I+NjI1LlZNakxnZmwuLi4u"
    "TytmV2FyQWhja0kyYm84bGE4SFJMdC5pSGZUbGFpOEZZbzQxWThIUlVUWVRLM0h4TzkuQk9CSVVVTjhEU0lnRVRnSVdYc01t"
    "VXk3a1RFTVVRVDRDT1BFalRBMERIb1FWT2hMRlpnNGxha3dWU3VRVlloLmhjZ3dWY2swaUh2M0JMaDdoTzcuVVBSRVRTZmpG"
    "WThIaFlvd0Zja0ltUDBRR2N1NGxIZlhXWHJVV1k4SEJMdC5pSHUzQ09QRWpUQTBESG9RVk9oYkZhdUlWWHIwVFozSUJIMUVG"
    "YTBVVk9oUENMdC5pSHUzQ09QRWpUQTBESG9RVk9oZkZibGdqZGguaGNnd1ZjazBpSHdIQ0x0LmlIdTNDT1BFalRBMERIb1FW"
    "T2hqbGF2VUdjR0VWWnRJQkgxRUZhMFVWT2guaUt2SHhLOXZDVEFJVVBNQVJaajBpSHJrVmFvUVdZeElUY3pRMmF0SUJIMUVG"
    "YTBVVk9oSGlLdkh4Szl2Q1RBSVVQTUFSWmowaUhyQW1ZSG9tSGZYV1hyVVdZOEh4THYuQ0x0LkNMdlBDTjNIQ053SFNNaDdo"
    "TzcuVVBSRVRTZmpGWThIUmF5UVRZckVWZEY4bGJQZ1ZYeVVsSGZYV1hyVVdZOEhSTHRIU01oN2hPNy5VUFJFVFNmakZZOEh4"
    "YTBRR2IwUTJRZ2tsYWguaGNnd1ZjazBpSHNMaUswSHhLOXZDVEFJVVBNQVJaajBpSHpNV05Ca0Zja3NqYXVJbEhmWFdYclVX"
    "WThIQkx0LmlIdTNDT1BFalRBMERIb1FWT2hQMmI0UGpib1lXWUs0MWFoSUJIMUVGYTBVVk9oSGlLdkh4Szl2Q1RBSVVQTUFS"
    "WmowaUh6TVdOTFVsY2t3MVJ0OGxYaC5oY2d3VmNrMGlIdjNCTGg3aE83LlVQUkVUU2ZqRlk4SEJjeWtDVXU0VllLNDFhaElC"
    "SDFFRmEwVVZPaFhpSzBIeEs5dkNUQUlVUE1BUlpqMGlIMlVGY1A4RmFnSVdaemttSGZYV1hyVVdZOEhCTHQuaUh1M0NPdUhq"
    "VFU0elNMa0RWUEVsYmcwMWJWTXlXUlV6VEVRa08uLjwvU1RBVEVfQj48L0JSVU5PTElYU3RhdGVWM19SRVNFVD4A";

TEST (HostStateRoundTrip, AnEarlierBuildsProjectReSavesByteForByte)
{
    juce::MemoryOutputStream decoded;
    ASSERT_TRUE (juce::Base64::convertFromBase64 (decoded, projectSavedByEarlierBuild));
    const auto saved = decoded.getMemoryBlock();

    RuvellesBrunolixAudioProcessor p;
    p.prepareToPlay (sampleRate, blockSize);
    ASSERT_TRUE (p.restoreHostState (saved.getData(), (int) saved.getSize()));
    EXPECT_FALSE (p.isStateA);
    EXPECT_TRUE (bypassOn (p));
    EXPECT_EQ (presetOf (p, 1), "Factory/Bass Grind");

    const auto resaved = saveState (p);
    // sameBytes compares the raw blocks; on failure both documents are printed as XML side by
    // side.
    EXPECT_TRUE (SlotBlob::sameBytes (resaved, saved)) << parseOwnBlob (resaved)->toString() << "\n----\n"
                                                       << parseOwnBlob (saved)->toString();
}

TEST (HostStateRoundTrip, BypassAttributeDecidesOnlyWhenPresent)
{
    RuvellesBrunolixAudioProcessor source;
    const auto saved = saveState (source);

    // Each row gives the bypassOn text to write (nullptr removes it), the bypass set before
    // loading, and the expected result; the two rows without the attribute show that either prior
    // setting is left in place.
    for (const auto& [attribute, initial, expected] :
         std::vector<std::tuple<const char*, bool, bool>> { { "1", false, true }, { "0", true, false },
                                                             { nullptr, true, true }, { nullptr, false, false } })
    {
        // The binding is copied by an init-capture because structured bindings cannot be captured
        // directly before C++20.
        const auto state = withEdit (saved, [attribute = attribute] (juce::XmlElement& xml) {
            if (attribute == nullptr)
                xml.removeAttribute ("bypassOn");
            else
                xml.setAttribute ("bypassOn", attribute);
        });

        RuvellesBrunolixAudioProcessor p;
        setBypass (p, initial);
        loadState (p, state);
        EXPECT_EQ (bypassOn (p), expected);
    }
}

//==============================================================================
// Blobs that are read: each names the live slot it should end with.
struct VariantCase
{
    // name becomes the generated test name, edit is applied to a state saved with B live, and
    // liveIsA is the slot expected to be live afterwards.
    const char* name;
    std::function<void (juce::XmlElement&)> edit;
    bool liveIsA;
};

class HostStateVariants : public ::testing::TestWithParam<VariantCase>
{
};

TEST_P (HostStateVariants, PickTheLiveSlot)
{
    RuvellesBrunolixAudioProcessor source;
    makeDistinctState (source);
    const auto state = withEdit (saveState (source), GetParam().edit);

    RuvellesBrunolixAudioProcessor p;
    ASSERT_TRUE (p.restoreHostState (state.getData(), (int) state.getSize()));
    EXPECT_EQ (p.isStateA.load(), GetParam().liveIsA);

    // The source keeps B live unless A is expected, so its drive (7.5 in A, 2.0 in B) is taken
    // from the matching slot; 1e-4 absorbs float rounding in the round trip.
    if (GetParam().liveIsA)
        source.switchToSlotA();

    EXPECT_NEAR (getPlain (p, ParamIDs::drive), getPlain (source, ParamIDs::drive), 1e-4f);
}

// Returns an edit that writes the given text to isStateA, so the cases below differ only in that
// value.
const auto setIsStateA = [] (const char* value) {
    return [value] (juce::XmlElement& xml) { xml.setAttribute ("isStateA", value); };
};

// A missing isStateA, "yes", "  true" with leading blanks and "1" make A live, while "no", "0" and
// empty make B live. Tag names are matched regardless of case. With isStateA set to 1 but A's text
// broken, B ends live; with B's child removed, A ends live though the state saved B as live.
INSTANTIATE_TEST_SUITE_P (
    Restore, HostStateVariants,
    ::testing::Values (
        VariantCase { "IsStateAMissing", [] (juce::XmlElement& xml) { xml.removeAttribute ("isStateA"); }, true },
        VariantCase { "IsStateAYes", setIsStateA ("yes"), true },
        VariantCase { "IsStateABlankThenTrue", setIsStateA ("  true"), true },
        VariantCase { "IsStateAOne", setIsStateA ("1"), true },
        VariantCase { "IsStateANo", setIsStateA ("no"), false },
        VariantCase { "IsStateAZero", setIsStateA ("0"), false },
        VariantCase { "IsStateAEmpty", setIsStateA (""), false },
        VariantCase { "LowerCaseRootAndChildren",
                      [] (juce::XmlElement& xml) {
                          xml.setTagName ("brunolixstatev3_reset");
                          child (xml, "STATE_A")->setTagName ("state_a");
                          child (xml, "STATE_B")->setTagName ("State_B");
                      },
                      false },
        VariantCase { "BrokenStateAMakesBLive",
                      [] (juce::XmlElement& xml) {
                          xml.setAttribute ("isStateA", "1");
                          setSlotText (xml, "STATE_A", "12.garbage");
                      },
                      false },
        VariantCase { "MissingStateBMakesALive",
                      [] (juce::XmlElement& xml) { xml.removeChildElement (child (xml, "STATE_B"), true); },
                      true }),
    [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });

// A missing attribute means on, "0" and "abc" read as off, "1" and " 7x" read as on.
TEST (HostStateFields, ShortcutOptionDefaultsToOn)
{
    RuvellesBrunolixAudioProcessor source;
    const auto saved = saveState (source);

    for (const auto& [value, expected] : std::vector<std::pair<const char*, bool>> {
             { nullptr, true }, { "0", false }, { "1", true }, { " 7x", true }, { "abc", false } })
    {
        const auto state = withEdit (saved, [value = value] (juce::XmlElement& xml) {
            if (value == nullptr)
                xml.removeAttribute ("uiShortcutsEnabled");
            else
                xml.setAttribute ("uiShortcutsEnabled", value);
        });

        RuvellesBrunolixAudioProcessor p;
        // Starting from the opposite of the expected value proves the load set the option; for the
        // missing case it shows the default is applied rather than the earlier value kept.
        p.uiShortcutsEnabled = ! expected;
        loadState (p, state);
        EXPECT_EQ (p.uiShortcutsEnabled, expected) << (value != nullptr ? value : "missing");
    }
}

TEST (HostStateFields, BaselineTextIsReadLenientlyAndSanitised)
{
    struct BaselineCase
    {
        const char* text;
        // Brace initialisation zero-fills the positions a case does not list, so every unlisted
        // entry is expected to read 0.
        std::array<float, numSlotParameters> expected;
    };

    // Empty fields are skipped, so "0.1,,0.3" gives 0.1 then 0.3; blanks around numbers are
    // trimmed; NaN, infinity and non-numbers become 0, 2 clamps to 1 and -1 to 0, and "0.5abc"
    // keeps its leading 0.5; entries beyond numSlotParameters are dropped, as the trailing 0.5
    // values of the last case show.
    const BaselineCase cases[] = {
        { "0.1,,0.3", { 0.1f, 0.3f } },
        { " 0.25 , 0.5,", { 0.25f, 0.5f } },
        { "nan,2,-1,inf,0.5abc,x", { 0.0f, 1.0f, 0.0f, 0.0f, 0.5f, 0.0f } },
        { "", {} },
        { "1,1,1,1,1,1,1,1,1,1,1,1,1,1,0.5,0.5", { 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1 } },
    };

    RuvellesBrunolixAudioProcessor source;
    source.prepareToPlay (sampleRate, blockSize);
    const auto saved = saveState (source);

    for (const auto& c : cases)
    {
        const auto state = withEdit (saved, [&c] (juce::XmlElement& xml) {
            xml.setAttribute ("slotBaselineB01", c.text);
            xml.setAttribute ("slotHasBaselineB", "1");
        });

        RuvellesBrunolixAudioProcessor p;
        loadState (p, state);
        EXPECT_EQ (p.slotBaseline[1], c.expected) << c.text;
    }
}

//==============================================================================
struct DecodeCase
{
    const char* name;
    juce::String text;
    size_t expectedBytes;
};

class SlotTextDecoding : public ::testing::TestWithParam<DecodeCase>
{
};

// The decoder returns an empty block for each refused text, so the expected size is 0 there and
// the full byte count otherwise.
TEST_P (SlotTextDecoding, RefusesHostileCountsBeforeAllocating)
{
    EXPECT_EQ (HostState::decodeSlotBase64 (GetParam().text).getSize(), GetParam().expectedBytes);
}

// MemoryBlock::toBase64Encoding writes the byte count, a dot and then the encoded bytes, so
// encoded (3) is "3." followed by the characters for three zero bytes.
juce::String encoded (size_t bytes) { return juce::MemoryBlock (bytes, true).toBase64Encoding(); }

// Refused: no dot, a dot without a count, negative or sign-prefixed counts, 4294967295 which wraps
// to -1 in a 32-bit int, two billion, a count one above the slot limit, and a text longer than
// maxSlotTextChars even with a small count. Surrounding blanks are tolerated, and a count of
// exactly maxDocumentBytes still decodes in full.
INSTANTIATE_TEST_SUITE_P (
    Counts, SlotTextDecoding,
    ::testing::Values (DecodeCase { "Valid", encoded (100), 100 },
                       DecodeCase { "ValidWithBlanks", "  " + encoded (3) + "\n", 3 },
                       DecodeCase { "EmptySlot", "0.", 0 },
                       DecodeCase { "Empty", "", 0 },
                       DecodeCase { "NoDot", "12", 0 },
                       DecodeCase { "NoCount", ".AAAA", 0 },
                       DecodeCase { "MinusOne", "-1.", 0 },
                       DecodeCase { "WrapsToMinusOne", "4294967295.", 0 },
                       DecodeCase { "TwoGigabytes", "2000000000.", 0 },
                       DecodeCase { "OneOverTheSlotLimit", "1048577.AAAA", 0 },
                       DecodeCase { "AtTheSlotLimit", encoded (XmlGuard::maxDocumentBytes), XmlGuard::maxDocumentBytes },
                       DecodeCase { "CountWithSign", "+3.AAAA", 0 },
                       DecodeCase { "TextOverTheLimit", "3." + juce::String::repeatedString ("A", HostState::maxSlotTextChars), 0 }),
    [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });

//==============================================================================
// Blobs that are refused: no parameter, no live slot, nothing of the slots changes.
juce::MemoryBlock paddedState (const juce::MemoryBlock& valid, size_t totalBytes)
{
    // The pad attribute is added empty first so its name and quotes fall inside baseSize; filling
    // it with totalBytes - baseSize one-byte characters then makes the wrapped blob exactly
    // totalBytes, e.g. a 3000-byte base padded to 4194304 gets 4191304 x's; totalBytes must not be
    // below baseSize.
    auto xml = parseOwnBlob (valid);
    xml->setAttribute ("pad", "");
    const auto baseSize = wrapXml (*xml).getSize();
    xml->setAttribute ("pad", juce::String::repeatedString ("x", (int) (totalBytes - baseSize)));
    return wrapXml (*xml);
}

juce::String deepText (const juce::String& root, int depth)
{
    // Each level adds "<a>" and "</a>", seven characters, so depth 100000 gives 700000 characters
    // of nesting inside the root.
    return "<" + root + ">" + juce::String::repeatedString ("<a>", depth) + juce::String::repeatedString ("</a>", depth)
           + "</" + root + ">";
}

struct RefusedCase
{
    const char* name;
    std::function<juce::MemoryBlock (const juce::MemoryBlock& valid)> make;
};

class HostStateRefused : public ::testing::TestWithParam<RefusedCase>
{
};

TEST_P (HostStateRefused, ChangesNothing)
{
    RuvellesBrunolixAudioProcessor source;
    makeDistinctState (source);
    const auto valid = saveState (source);
    const auto blob = GetParam().make (valid);

    RuvellesBrunolixAudioProcessor p;
    // The target is prepared and has bite changed, so it differs from the source and anything
    // taken from the blob would show in the snapshot.
    p.prepareToPlay (sampleRate, blockSize);
    setPlain (p, ParamIDs::bite, 3.0f);
    const auto before = snapshot (p);
    const auto stateBefore = saveState (p);

    // Both entry points are tried: restoreHostState must report failure, and setStateInformation
    // must leave the values and the saved bytes as they were.
    EXPECT_FALSE (p.restoreHostState (blob.getData(), (int) blob.getSize()));
    // A, the default live slot, must stay live.
    EXPECT_TRUE (p.isStateA);
    EXPECT_EQ (snapshot (p), before);

    p.setStateInformation (blob.getData(), (int) blob.getSize());
    EXPECT_EQ (snapshot (p), before);
    EXPECT_EQ (saveState (p).toBase64Encoding(), stateBefore.toBase64Encoding());
}

// 4194305 is one byte over 4 MiB (4 × 1048576); a single slot's blob, another root tag, markup
// text without the binary wrapper and a document cut 40 characters short are refused too, as are
// roots holding nested a elements instead of slot children, 100000 or 3 levels deep.
INSTANTIATE_TEST_SUITE_P (
    Malformed, HostStateRefused,
    ::testing::Values (
        RefusedCase { "ZeroBytes", [] (const auto&) { return juce::MemoryBlock(); } },
        RefusedCase { "OneOverFourMebibytes", [] (const auto& valid) { return paddedState (valid, 4194305); } },
        RefusedCase { "SlotBlobInsteadOfState", [] (const auto&) {
                         RuvellesBrunolixAudioProcessor other;
                         juce::MemoryBlock blob;
                         other.getSlotBlob (0, blob);
                         return blob;
                     } },
        RefusedCase { "OtherRoot", [] (const auto& valid) {
                         return withEdit (valid, [] (juce::XmlElement& xml) { xml.setTagName ("BRUNOLIXStateV2"); });
                     } },
        RefusedCase { "NotBinaryXml", [] (const auto&) { return juce::MemoryBlock ("<BRUNOLIXStateV3_RESET/>", 24); } },
        RefusedCase { "TruncatedInTheMiddle", [] (const auto& valid) {
                         return wrapText (parseOwnBlob (valid)->toString (juce::XmlElement::TextFormat().singleLine()).dropLastCharacters (40));
                     } },
        RefusedCase { "DeepNestingFillingFourMebibytes", [] (const auto&) {
                         return wrapText (deepText ("BRUNOLIXStateV3_RESET", 100000));
                     } },
        RefusedCase { "DeepNestingInTheRoot", [] (const auto&) {
                         return wrapText (deepText ("brunolixStateV3_reset", 3));
                     } }),
    [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });

// A state of the right form whose two slots both fail to apply: the live slot and its values stay,
// while the names, flags, baselines and the (empty) slots of the state are taken.
TEST (HostStateNeitherSlotApplies, KeepsTheLiveValuesAndTakesTheMetadata)
{
    RuvellesBrunolixAudioProcessor source;
    makeDistinctState (source);
    const auto valid = saveState (source);

    // A slot blob nesting 100000 levels, base64-encoded so it sits in a slot child like real slot
    // text.
    const auto deepSlot = wrapText (deepText ("BRUNOLIXParamsV3_RESET", 100000)).toBase64Encoding();
    // Each pair fails for both slots: negative and wrapping counts, an oversized count beside an
    // empty slot, an empty text beside garbage after the dot, and deep nesting in both.
    const std::pair<juce::String, juce::String> slotTexts[] = { { "-1.", "4294967295." },
                                                                { "2000000000.", "0." },
                                                                { "", "12.garbage" },
                                                                { deepSlot, deepSlot } };

    for (const auto& [textA, textB] : slotTexts)
    {
        const auto blob = withEdit (valid, [textA = textA, textB = textB] (juce::XmlElement& xml) {
            setSlotText (xml, "STATE_A", textA);
            setSlotText (xml, "STATE_B", textB);
        });

        RuvellesBrunolixAudioProcessor p;
        p.prepareToPlay (sampleRate, blockSize);
        setPlain (p, ParamIDs::bite, 3.0f);
        const auto before = snapshot (p);

        // The state is refused overall, yet its metadata is taken: shortcuts end off and the names
        // are the source's, while A stays live with unchanged values.
        EXPECT_FALSE (p.restoreHostState (blob.getData(), (int) blob.getSize())) << textA.substring (0, 20);
        EXPECT_TRUE (p.isStateA);
        EXPECT_EQ (snapshot (p), before);
        EXPECT_FALSE (p.uiShortcutsEnabled);
        EXPECT_EQ (presetOf (p, 0), "User/Alpha");
        EXPECT_EQ (presetOf (p, 1), "Factory/Heavy");

        // The slot stores must hold exactly what the decoder makes of each text, which is empty
        // for the refused counts.
        const juce::MemoryBlock decoded[] = { HostState::decodeSlotBase64 (textA), HostState::decodeSlotBase64 (textB) };

        for (size_t slot = 0; slot < 2; ++slot)
        {
            EXPECT_EQ (p.slotDirty[slot].load(), source.slotDirty[slot].load()) << slot;
            EXPECT_EQ (p.slotHasBaseline[slot], source.slotHasBaseline[slot]) << slot;
            EXPECT_EQ (p.slotBaseline[slot], source.slotBaseline[slot]) << slot;
            // The slot blobs are read under slotBlobLock, the lock the processor holds around
            // them.
            const juce::SpinLock::ScopedLockType lock (p.slotBlobLock);
            EXPECT_TRUE (SlotBlob::sameBytes (p.slotBlob[slot], decoded[slot])) << slot;
        }

        // Saving writes the live slot from the live values again; the other slot keeps what the
        // state gave it.
        const auto resaved = parseOwnBlob (saveState (p));
        // B keeps the decoded bytes, while A, being live, is written from what captureLiveState
        // gives.
        EXPECT_EQ (resaved->getChildByName ("STATE_B")->getAllSubText(), decoded[1].toBase64Encoding());
        juce::MemoryBlock live;
        p.captureLiveState (live);
        EXPECT_EQ (resaved->getChildByName ("STATE_A")->getAllSubText(), live.toBase64Encoding());
    }
}

TEST (HostStateLimits, FourMebibytesExactlyIsRead)
{
    RuvellesBrunolixAudioProcessor source;
    makeDistinctState (source);
    // Padding a valid state to exactly 4194304 bytes, one below the refused size, must still
    // restore every live value.
    const auto blob = paddedState (saveState (source), 4194304);
    ASSERT_EQ (blob.getSize(), 4194304u);

    RuvellesBrunolixAudioProcessor p;
    EXPECT_TRUE (p.restoreHostState (blob.getData(), (int) blob.getSize()));
    EXPECT_EQ (snapshot (p), snapshot (source));
}

TEST (HostStateLimits, NullDataIsIgnored)
{
    RuvellesBrunolixAudioProcessor p;
    const auto before = snapshot (p);
    // A null pointer with a non-zero size leaves the parameters untouched.
    p.setStateInformation (nullptr, 100);
    EXPECT_EQ (snapshot (p), before);
}

//==============================================================================
// Seeded random and mutated blobs: the process survives, and every blob that is refused leaves
// the parameters and the live slot as they were; one refused before its slots are read leaves
// everything the host state holds as it was.
TEST (HostStateFuzz, SurvivesRandomAndMutatedBlobs)
{
    RuvellesBrunolixAudioProcessor source;
    makeDistinctState (source);
    const auto valid = saveState (source);
    const auto validText = parseOwnBlob (valid)->toString (juce::XmlElement::TextFormat().singleLine());
    const juce::String fragments[] = { "<a>", "</a>", "<", ">", "\"", "&", "&#x0;", "&e;", "<!DOCTYPE x>",
                                       "<?pi?>", "<![CDATA[", "-1.", "4294967295.", "0.", ",,", "nan",
                                       "<STATE_A>", "</STATE_A>", juce::String::repeatedString ("<a>", 500) };

    // The fixed seed makes every failing round reproducible from its printed round number.
    juce::Random random (987654321);
    // One processor is reused, so each accepted blob becomes the starting point of the following
    // rounds.
    RuvellesBrunolixAudioProcessor p;
    p.prepareToPlay (sampleRate, blockSize);
    int refused = 0, accepted = 0;

    for (int round = 0; round < 4000; ++round)
    {
        juce::MemoryBlock blob;

        // The round number modulo 4 rotates through four generators, 1000 rounds each.
        switch (round % 4)
        {
            case 0: // random bytes, sometimes behind a valid header
            {
                // Lengths run from 0 to 1999; for blobs of at least 8 bytes a coin flip copies the
                // valid blob's first 8 bytes over the start.
                blob.setSize ((size_t) random.nextInt (2000));
                random.fillBitsRandomly (blob.getData(), blob.getSize());

                if (blob.getSize() >= 8 && random.nextBool())
                    blob.copyFrom (valid.getData(), 0, 8);

                break;
            }
            case 1: // byte flips, cuts and splices of a valid blob
            {
                blob = valid;

                // Between 1 and 8 bytes are overwritten at random positions, and half the time the
                // blob is then cut to a random shorter length.
                for (int flips = 1 + random.nextInt (8); --flips >= 0;)
                    static_cast<char*> (blob.getData())[random.nextInt ((int) blob.getSize())] = (char) random.nextInt (256);

                if (random.nextBool())
                    blob.setSize ((size_t) random.nextInt ((int) blob.getSize()));

                break;
            }
            case 2: // markup spliced into the text
            {
                auto text = validText;

                // One to four edits each insert a fragment at a random position and drop 0 to 3
                // characters after it.
                for (int edits = 1 + random.nextInt (4); --edits >= 0;)
                {
                    const auto at = random.nextInt (text.length());
                    text = text.substring (0, at) + fragments[random.nextInt ((int) std::size (fragments))]
                           + text.substring (at + random.nextInt (4));
                }

                blob = wrapText (text);
                break;
            }
            default: // characters of the slot texts replaced
            {
                auto xml = parseOwnBlob (valid);

                // Each slot text gets 0 to 2 characters replaced with printable ASCII from '!'
                // (33) to 'z' (122).
                for (auto* name : { "STATE_A", "STATE_B" })
                {
                    auto text = child (*xml, name)->getAllSubText();

                    for (int edits = random.nextInt (3); --edits >= 0;)
                    {
                        const auto at = random.nextInt (text.length());
                        text = text.replaceSection (at, 1, juce::String::charToString ((juce::juce_wchar) (33 + random.nextInt (90))));
                    }

                    setSlotText (*xml, name, text);
                }

                blob = wrapXml (*xml);
                break;
            }
        }

        const auto before = snapshot (p);
        const auto liveBefore = p.isStateA.load();
        const auto stateBefore = saveState (p);

        if (p.restoreHostState (blob.getData(), (int) blob.getSize()))
        {
            ++accepted;
        }
        else
        {
            ++refused;
            ASSERT_EQ (snapshot (p), before) << round;
            ASSERT_EQ (p.isStateA.load(), liveBefore) << round;

            // A refused blob that still parses with the state's root may have taken metadata, as
            // the neither-slot test shows, so identical saved bytes are demanded only when parsing
            // failed or the root differs; equalsIgnoreCase matches the case-insensitive tag
            // reading.
            const auto xml = XmlGuard::xmlFromBinary (blob);

            if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase ("BRUNOLIXStateV3_RESET"))
            {
                ASSERT_EQ (saveState (p).toBase64Encoding(), stateBefore.toBase64Encoding()) << round;
            }
        }
    }

    // The two thresholds make sure the generators reach both the refusing and the accepting path.
    EXPECT_GT (refused, 1000);
    EXPECT_GT (accepted, 100);
}
} // namespace
