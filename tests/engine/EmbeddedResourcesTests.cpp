/*
 * Checks the embedded resource table and the factory presets stored in it. The first tests look
 * resources up by resource name and by file name, and compare order, sizes, images and lookup
 * misses with resourceTable. The preset tests parse each preset's XML and require it to equal what
 * JUCE writes back for the same tree with the preset's line ending. They also check its parameter
 * values against fixed ranges, and require Default to match a fresh parameter tree byte for byte.
 * The last tests load each preset through PresetRig, measure it and compare traits in dB with the
 * Default preset's figures, which are measured once and kept.
 */
#include <gtest/gtest.h>

#include "engine/EmbeddedResources.h"
#include "engine/ParameterLayout.h"
#include "PresetCharacter.h"

#include <juce_graphics/juce_graphics.h>

#include <map>

namespace
{
struct ResourceEntry
{
    const char* resourceName;
    const char* fileName;
    int bytes; // 0 where the size is ours to choose
    // A width of 0 marks a resource that is not an image; a positive width makes the test decode
    // it and check both sides.
    int imageWidth, imageHeight;
};

// The resource table, in its order.
const ResourceEntry resourceTable[] = {
    { "All_At_Eleven_orv", "All At Eleven.orv", 0, 0, 0 },
    { "Bass_Grind_orv", "Bass Grind.orv", 0, 0, 0 },
    { "Classic_Tubescreamer_orv", "Classic Tubescreamer.orv", 0, 0, 0 },
    { "Clicky_Kick_orv", "Clicky Kick.orv", 0, 0, 0 },
    { "Crunchy_Vox_orv", "Crunchy Vox.orv", 0, 0, 0 },
    { "Default_orv", "Default.orv", 687, 0, 0 },
    { "Drum_Rooms_Push_orv", "Drum Rooms Push.orv", 0, 0, 0 },
    { "Brunolix_Push_orv", "Brunolix Push.orv", 0, 0, 0 },
    { "Overheads_Detail_orv", "Overheads Detail.orv", 0, 0, 0 },
    { "Snappy_Snare_orv", "Snappy Snare.orv", 0, 0, 0 },
    { "BRU_RUVELLES_OD_LED_png", "BRU_RUVELLES_OD_LED.png", 0, 128, 128 },
    { "JostBlack_ttf", "JostBlack.ttf", 61692, 0, 0 },
    { "TAV_RUVELLES_CMP_TOGGLE_png", "TAV_RUVELLES_CMP_TOGGLE.png", 0, 96, 96 },
    { "TAV_RUVELLES_OD_KNOB_png", "TAV_RUVELLES_OD_KNOB.png", 0, 160, 160 },
    { "MontserratBold_ttf", "MontserratBold.ttf", 335788, 0, 0 },
    { "MontserratLight_ttf", "MontserratLight.ttf", 330888, 0, 0 },
    { "MontserratMedium_ttf", "MontserratMedium.ttf", 330872, 0, 0 },
    { "RUVELLES_BG_png", "RUVELLES_BG.png", 0, 1024, 1056 },
};

// Copies a named resource into a MemoryBlock; a miss gives an empty block.
juce::MemoryBlock resource (const char* name)
{
    int size = 0;
    const auto* data = EmbeddedResources::getNamedResource (name, size);
    return data == nullptr ? juce::MemoryBlock() : juce::MemoryBlock (data, static_cast<size_t> (size));
}

// getOriginalFileNames must list the file names in exactly the table's order.
TEST (EmbeddedResources, FileNameTableFollowsTheResourceTableOrder)
{
    juce::StringArray expected;

    for (const auto& entry : resourceTable)
        expected.add (entry.fileName);

    EXPECT_EQ (EmbeddedResources::getOriginalFileNames(), expected);
}

TEST (EmbeddedResources, EveryResourceIsFoundUnderTheNameOfItsFile)
{
    for (const auto& entry : resourceTable)
    {
        SCOPED_TRACE (entry.fileName);
        EXPECT_EQ (EmbeddedResources::getResourceNameForFile (entry.fileName), entry.resourceName);

        // size starts at -1, so a lookup that never writes it fails the size check.
        int size = -1;
        const auto* data = EmbeddedResources::getNamedResource (entry.resourceName, size);
        ASSERT_NE (data, nullptr);
        EXPECT_GT (size, 0);
        EXPECT_EQ (data[size], 0) << "a terminating zero follows every resource";

        // Sizes are checked only where the table gives a nonzero byte count.
        if (entry.bytes > 0)
        {
            EXPECT_EQ (size, entry.bytes);
        }

        if (entry.imageWidth > 0)
        {
            // Decoded from memory: each image resource must be valid, of the listed size and with
            // an alpha channel.
            const auto image = juce::ImageFileFormat::loadFrom (data, static_cast<size_t> (size));
            ASSERT_TRUE (image.isValid());
            EXPECT_EQ (image.getWidth(), entry.imageWidth);
            EXPECT_EQ (image.getHeight(), entry.imageHeight);
            EXPECT_TRUE (image.hasAlphaChannel());
        }
    }
}

// Each miss must return null and overwrite the starting 1234 with 0. The misses are null, the
// empty name, a file name in place of a resource name, a wrong case and a trailing space.
TEST (EmbeddedResources, LookupMissesGiveNullAndZero)
{
    struct Miss
    {
        const char* name;
    };

    for (const auto& miss : { Miss { nullptr }, Miss { "" }, Miss { "Default.orv" }, Miss { "default_orv" },
                              Miss { "Default_orv " }, Miss { "Nothing_orv" } })
    {
        int size = 1234;
        EXPECT_EQ (EmbeddedResources::getNamedResource (miss.name, size), nullptr) << (miss.name ? miss.name : "null");
        EXPECT_EQ (size, 0);
    }
}

TEST (EmbeddedResources, OnlyTheNameHashDecides)
{
    // "EF" and "De" add the same to the 31-based hash, so this name finds the default preset.
    EXPECT_EQ (resource ("EFfault_orv"), resource ("Default_orv"));
}

// A leading digit gets an underscore in front, each other non-alphanumeric character becomes one
// underscore, and the empty name stays empty. For example, "(1)." turns into "_1__".
TEST (EmbeddedResources, ResourceNamesReplaceEverythingButLettersAndDigits)
{
    EXPECT_EQ (EmbeddedResources::getResourceNameForFile ("Default.orv"), "Default_orv");
    EXPECT_EQ (EmbeddedResources::getResourceNameForFile ("Brunolix Push.orv"), "Brunolix_Push_orv");
    EXPECT_EQ (EmbeddedResources::getResourceNameForFile ("9 Lives.orv"), "_9_Lives_orv");
    EXPECT_EQ (EmbeddedResources::getResourceNameForFile ("a-b+c(1).orv"), "a_b_c_1__orv");
    EXPECT_EQ (EmbeddedResources::getResourceNameForFile (""), "");
}

//==============================================================================
// The factory presets: their format and their character.

juce::String lineEndOf (const juce::String& text)
{
    // CRLF if it appears anywhere, otherwise LF. The format test then rules out any lone CR.
    return text.contains ("\r\n") ? "\r\n" : "\n";
}

// Maps each PARAM child's id to its value. A repeated id keeps the last value and lowers the count
// the test checks.
std::map<juce::String, double> valuesOf (const juce::XmlElement& root)
{
    std::map<juce::String, double> values;

    for (auto* param : root.getChildWithTagNameIterator ("PARAM"))
        values[param->getStringAttribute ("id")] = param->getDoubleAttribute ("value");

    return values;
}

struct ValueRange
{
    const char* id;
    double low, high;
};

struct FactoryPreset
{
    const char* resourceName;
    const char* lineEnd;
    std::vector<ValueRange> character;
};

// Names for the stored values of the limiter and channel-mode choices used in the ranges below.
constexpr double off = 0, safe = 1, aggro = 2, dualMono = 1;

// Ranges are inclusive, and equal ends ask for that exact value. lineEnd is the line ending the
// file must use throughout.
const FactoryPreset factoryPresets[] = {
    { "All_At_Eleven_orv", "\r\n",
      { { "ts9DriveKnob", 10, 10 }, { "ts9ToneKnob", 10, 10 }, { "ts9BiteKnob", 10, 10 },
        { "ts9LevelKnob", -6, -2 }, { "limiterButton", safe, safe } } },
    { "Bass_Grind_orv", "\r\n",
      { { "ts9DriveKnob", 5.5, 7 }, { "ts9BiteKnob", 5.5, 7 }, { "lpfHz", 7000, 7800 },
        { "ts9LevelKnob", -4, -4 }, { "limiterButton", safe, safe } } },
    { "Classic_Tubescreamer_orv", "\r\n",
      { { "ts9DriveKnob", 0.5, 3 }, { "ts9ToneKnob", 5.25, 7 }, { "ts9LevelKnob", 2, 3 },
        { "limiterButton", off, off } } },
    { "Clicky_Kick_orv", "\r\n",
      { { "ts9DriveKnob", 0.5, 3.5 }, { "ts9BiteKnob", 5.5, 10 }, { "limiterButton", safe, safe } } },
    { "Crunchy_Vox_orv", "\n",
      { { "ts9DriveKnob", 3.5, 6.5 }, { "hpfHz", 80, 90 }, { "lpfHz", 9000, 9800 }, { "ts9LevelKnob", -3.5, -2.5 },
        { "limiterButton", aggro, aggro } } },
    { "Default_orv", "\n",
      { { "ts9DriveKnob", 5, 5 }, { "ts9ToneKnob", 5, 5 }, { "ts9BiteKnob", 0, 0 }, { "ts9LevelKnob", 0, 0 },
        { "limiterButton", off, off }, { "channelMode", 0, 0 }, { "hpfHz", 10, 10 }, { "lpfHz", 20000, 20000 } } },
    { "Drum_Rooms_Push_orv", "\r\n",
      { { "channelMode", dualMono, dualMono }, { "ts9ToneKnob", 0, 4 }, { "hpfHz", 62, 72 }, { "lpfHz", 8400, 9200 },
        { "limiterButton", safe, safe } } },
    { "Brunolix_Push_orv", "\r\n",
      { { "ts9DriveKnob", 0.5, 3.5 }, { "ts9LevelKnob", 3.5, 4.5 }, { "limiterButton", off, off } } },
    { "Overheads_Detail_orv", "\r\n",
      { { "ts9DriveKnob", 0.5, 3.5 }, { "hpfHz", 205, 230 }, { "limiterButton", safe, safe } } },
    { "Snappy_Snare_orv", "\r\n",
      { { "ts9DriveKnob", 0.5, 3.5 }, { "hpfHz", 89, 99 }, { "lpfHz", 11200, 12200 }, { "limiterButton", safe, safe } } },
};

class FactoryPresets : public ::testing::TestWithParam<FactoryPreset>
{
};

// A preset passes only if its root tag is the parameter tree's type and writing the parsed XML
// back with its line ending reproduces the file exactly.
TEST_P (FactoryPresets, AreWhatJuceWritesForTheirTree)
{
    const auto bytes = resource (GetParam().resourceName);
    const auto text = bytes.toString();
    ASSERT_TRUE (text.isNotEmpty());

    EXPECT_EQ (lineEndOf (text), GetParam().lineEnd);
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\r'));

    const auto xml = juce::XmlDocument::parse (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "BRUNOLIXParamsV3_RESET");

    juce::MemoryOutputStream expected;
    auto format = juce::XmlElement::TextFormat();
    format.newLineChars = GetParam().lineEnd;
    xml->writeTo (expected, format);
    EXPECT_EQ (expected.toString(), text);
}

TEST_P (FactoryPresets, SetEveryParameterWithTheirCharacter)
{
    const auto xml = juce::XmlDocument::parse (resource (GetParam().resourceName).toString());
    ASSERT_NE (xml, nullptr);
    auto values = valuesOf (*xml);

    // Exactly 15 distinct ids, with every id in rawParameterIds present once.
    EXPECT_EQ (values.size(), 15u);

    for (const auto* id : rawParameterIds)
        EXPECT_EQ (values.count (id), 1u) << id;

    // Common to all: bypass off, unity gains, full mix, no delay, no flip, filters before the pedal.
    for (const auto& common : { ValueRange { "bypassOn", 0, 0 }, ValueRange { "inputGain", 0, 0 },
                                ValueRange { "outputGain", 0, 0 }, ValueRange { "globalMix", 100, 100 },
                                ValueRange { "msDelayForPhase", 0, 0 }, ValueRange { "wetPolarity", 0, 0 },
                                ValueRange { "filterButton", 0, 0 } })
    {
        // values[id] would insert 0 for a missing id, but the count checks above already catch a
        // missing id.
        EXPECT_GE (values[common.id], common.low) << common.id;
        EXPECT_LE (values[common.id], common.high) << common.id;
    }

    for (const auto& trait : GetParam().character)
    {
        EXPECT_GE (values[trait.id], trait.low) << trait.id;
        EXPECT_LE (values[trait.id], trait.high) << trait.id;
    }
}

INSTANTIATE_TEST_SUITE_P (Embedded, FactoryPresets, ::testing::ValuesIn (factoryPresets),
                          [] (const auto& testInfo) { return std::string (testInfo.param.resourceName); });

// A processor with nothing but the parameter tree, as JUCE builds it from the layout.
struct BareParameterProcessor : juce::AudioProcessor
{
    const juce::String getName() const override { return {}; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    // The same state type as the presets' root tag and the layout from createParameterLayout, so
    // copyState() gives the tree a fresh instance starts with.
    juce::AudioProcessorValueTreeState parameters { *this, nullptr, "BRUNOLIXParamsV3_RESET", createParameterLayout() };
};

// Written with LF, the fresh tree must equal Default.orv byte for byte: 687 bytes, as the resource
// table also states.
TEST (FactoryPresets, DefaultIsExactlyAFreshParameterTree)
{
    BareParameterProcessor fresh;
    const auto xml = fresh.parameters.copyState().createXml();
    ASSERT_NE (xml, nullptr);

    juce::MemoryOutputStream written;
    auto format = juce::XmlElement::TextFormat();
    format.newLineChars = "\n";
    xml->writeTo (written, format);

    EXPECT_EQ (written.getMemoryBlock(), resource ("Default_orv"));
    EXPECT_EQ (written.getDataSize(), 687u);
}
//==============================================================================
// The factory presets' sound: each is loaded into a processor as a new instance loads its default,
// rendered with known signals and measured against the default preset.

using brunolix::test::toDb;
using namespace brunolix::test::character;

// Each trait names one figure that measure() gives; the comments give the signal behind it.
enum class Trait
{
    loudness,    // pink noise at -20 dBFS RMS
    hotLoudness, // pink noise at -10 dBFS RMS
    saturation,  // distortion of a 500 Hz sine at -20 dBFS
    brightness,  // 5 kHz against 300 Hz
    presence,    // 2.5 kHz against 1 kHz
    lowCut,      // 40 Hz against 300 Hz
    bassCut,     // 100 Hz against 300 Hz
    highCut      // 16 kHz against 5 kHz
};

// Names for failure messages. The final return runs only for a value outside the enum.
const char* nameOf (Trait trait)
{
    switch (trait)
    {
        case Trait::loudness: return "loudness";
        case Trait::hotLoudness: return "hot loudness";
        case Trait::saturation: return "saturation";
        case Trait::brightness: return "brightness";
        case Trait::presence: return "presence";
        case Trait::lowCut: return "low cut";
        case Trait::bassCut: return "bass cut";
        case Trait::highCut: return "high cut";
    }

    return "";
}

/** A trait in dB against the default preset. */
double against (Trait trait, const Figures& preset, const Figures& reference)
{
    // Level traits are differences of the figures. Saturation is the ratio of the two distortion
    // amounts, passed through toDb.
    switch (trait)
    {
        case Trait::loudness: return preset.loudness - reference.loudness;
        case Trait::hotLoudness: return preset.hotLoudness - reference.hotLoudness;
        case Trait::saturation: return toDb (preset.distortion / reference.distortion);
        case Trait::brightness: return preset.brightness - reference.brightness;
        case Trait::presence: return preset.presence - reference.presence;
        case Trait::lowCut: return preset.lowCut - reference.lowCut;
        case Trait::bassCut: return preset.bassCut - reference.bassCut;
        case Trait::highCut: return preset.highCut - reference.highCut;
    }

    return 0.0;
}

struct TraitRange
{
    Trait trait;
    double low, high; // dB against the default preset
};

// A bound far beyond any measured dB, so atLeast and atMost leave one side open.
constexpr double unbounded = 1000.0;

TraitRange atLeast (Trait trait, double dB) { return { trait, dB, unbounded }; }
TraitRange atMost (Trait trait, double dB) { return { trait, -unbounded, dB }; }

struct PresetSound
{
    const char* fileName;
    // Compared with off, safe and aggro to choose which limiter checks apply.
    double limiter; // off, safe or aggro
    bool dualMono;
    std::vector<TraitRange> traits;
};

// "Light" and "low" drive distort far less than the default's middle setting, "moderate" about as
// much, "a little above the middle" clearly more and the full setting most of all. Cut-offs near a
// frequency show as a cut there against the default, a Level below 0 dB as a quieter preset.
void PrintTo (const PresetSound& row, std::ostream* os) { *os << row.fileName; }

// All ranges are dB against Default.orv. Default has no traits of its own but still goes through
// the loudness, limiter and ducking checks.
const PresetSound presetSounds[] = {
    { "All At Eleven.orv", safe, false,
      { atLeast (Trait::saturation, 15), atLeast (Trait::brightness, 10), atLeast (Trait::presence, 4) } },
    { "Bass Grind.orv", safe, false,
      { { Trait::saturation, 4, 14 }, atLeast (Trait::presence, 2), atMost (Trait::highCut, -12),
        atMost (Trait::hotLoudness, -1) } },
    { "Brunolix Push.orv", off, false,
      { atMost (Trait::saturation, -8), atLeast (Trait::hotLoudness, 2) } },
    { "Classic Tubescreamer.orv", off, false,
      { atMost (Trait::saturation, -8), { Trait::brightness, 1, 6 }, atLeast (Trait::hotLoudness, 1) } },
    { "Clicky Kick.orv", safe, false, { atMost (Trait::saturation, -5), atLeast (Trait::presence, 3) } },
    { "Crunchy Vox.orv", aggro, false,
      { { Trait::saturation, -4, 4 }, atMost (Trait::lowCut, -8), atMost (Trait::highCut, -8),
        atMost (Trait::loudness, -1) } },
    { "Default.orv", off, false, {} },
    { "Drum Rooms Push.orv", safe, true,
      { atMost (Trait::brightness, -2), atMost (Trait::lowCut, -3), atMost (Trait::highCut, -8) } },
    { "Overheads Detail.orv", safe, false,
      { atMost (Trait::saturation, -8), atMost (Trait::lowCut, -20), atMost (Trait::bassCut, -8) } },
    { "Snappy Snare.orv", safe, false,
      { atMost (Trait::saturation, -5), atMost (Trait::lowCut, -8), atMost (Trait::highCut, -6) } },
};

// Measured on first use and kept in a function-local static, so the Default preset is rendered
// only once for all rows.
const Figures& defaultPresetFigures()
{
    static const auto figures = []
    {
        PresetRig preset (PresetRig::Embedded { "Default.orv" });
        return measure (preset);
    }();

    return figures;
}

class FactoryPresetSound : public ::testing::TestWithParam<PresetSound>
{
};

TEST_P (FactoryPresetSound, HasTheCharacterOfItsRow)
{
    const auto& row = GetParam();
    PresetRig preset (PresetRig::Embedded { row.fileName });
    // A preset that fails to load stops its row before anything is measured.
    ASSERT_TRUE (preset.loaded);

    const auto figures = measure (preset);
    const auto& reference = defaultPresetFigures();

    for (const auto& range : row.traits)
    {
        const auto value = against (range.trait, figures, reference);
        EXPECT_GE (value, range.low) << nameOf (range.trait);
        EXPECT_LE (value, range.high) << nameOf (range.trait);
    }

    // Already the default is well above the input; no preset goes much beyond it.
    EXPECT_LE (against (Trait::loudness, figures, reference), 2.0);
    EXPECT_LE (against (Trait::hotLoudness, figures, reference), 5.0);

    // With the output pushed 12 dB, a limiter holds the ceiling and lets go after the hit: slowly
    // ("Safe") or at once ("Aggro"); without one the hits pass far above full scale.
    if (row.limiter == off)
    {
        // Without a limiter the pushed hits go above 2.0, and recovery stays within 0.5 dB of 0.
        EXPECT_GT (figures.pushedPeak, 2.0f);
        EXPECT_NEAR (figures.recovery, 0.0, 0.5);
    }
    else
    {
        // Any limiter holds the pushed peak at limiterCeiling. Safe must still be more than 6 dB
        // down after the hit, and Aggro between 0.05 and 2 dB down.
        EXPECT_LE (figures.pushedPeak, limiterCeiling);

        if (row.limiter == safe)
        {
            EXPECT_LT (figures.recovery, -6.0);
        }
        else
        {
            EXPECT_GT (figures.recovery, -2.0);
            EXPECT_LT (figures.recovery, -0.05);
        }
    }

    // A loud left channel pulls the right one down with it, unless the channels are kept apart.
    if (row.dualMono)
        EXPECT_NEAR (figures.ducking, 0.0, 0.2);
    else
        EXPECT_LT (figures.ducking, -1.5);
}

// Rows are named by the resource name made from the file name, for example Default.orv gives
// Default_orv, which holds only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P (Embedded, FactoryPresetSound, ::testing::ValuesIn (presetSounds),
                          [] (const auto& testInfo)
                          {
                              return EmbeddedResources::getResourceNameForFile (testInfo.param.fileName).toStdString();
                          });
} // namespace
