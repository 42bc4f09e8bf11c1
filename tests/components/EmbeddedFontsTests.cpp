/*
 * Tests the embedded-font helpers. Each typeface getter must return one shared typeface of the
 * expected family, and unreadable memory must yield no typeface. findEmbeddedTypefaceFor must map
 * a font's name and bold flag onto one of four embedded faces, and the FontOptions makers must
 * carry the embedded typeface, height and fallback setting into a juce::Font. The local Face enum
 * and typefaceOf let every table name its expected typeface, and results are compared by pointer
 * identity. The last tests check how JUCE's FontOptions resolves name, style and typeface, and
 * that text drawn through a maker differs in pixels from JUCE's default font.
 */
#include <gtest/gtest.h>

#include "common/CaseNames.h"

#include "components/EmbeddedFonts.h"

namespace
{
// Names the four embedded typefaces so that the test tables can state an expected result without
// holding a typeface pointer.
enum class Face
{
    medium,
    bold,
    light,
    jost
};

// Sends each Face to its getter. The trailing nullptr is reached only for a value outside the
// enum.
juce::Typeface::Ptr typefaceOf (Face face)
{
    switch (face)
    {
        case Face::medium: return getMontserratMediumTypeface();
        case Face::bold:   return getMontserratBoldTypeface();
        case Face::light:  return getMontserratLightTypeface();
        case Face::jost:   return getJostBlackTypeface();
    }

    return nullptr;
}

TEST (EmbeddedTypefaces, AreMadeOnceFromTheirOwnFiles)
{
    struct Expected
    {
        Face face;
        const char* family;
    };

    const Expected table[] = { { Face::medium, "Montserrat" },
                               { Face::bold, "Montserrat" },
                               { Face::light, "Montserrat" },
                               { Face::jost, "Jost" } };

    for (const auto& e : table)
    {
        // Fetching the same face twice and comparing the pointers shows that the getter caches. A
        // new typeface object on each call would fail the next check even if the font data were
        // identical.
        const auto first = typefaceOf (e.face);
        ASSERT_NE (first, nullptr);
        EXPECT_EQ (first, typefaceOf (e.face)) << "made again on a later call";
        // getName gives the family, so all three Montserrat weights report "Montserrat" and only
        // the Jost face differs.
        EXPECT_EQ (first->getName(), e.family);
    }

    // The Ref getter must hand out the very same object as the Ptr getter, and the weights must be
    // distinct objects.
    EXPECT_EQ (getMontserratMediumTypefaceRef(), getMontserratMediumTypeface());
    EXPECT_NE (getMontserratMediumTypeface(), getMontserratBoldTypeface());
    EXPECT_NE (getMontserratMediumTypeface(), getMontserratLightTypeface());
    EXPECT_EQ (getMontserratFamilyName(), "Montserrat");

    // The faces really differ: the same text is wider in Bold than in Light.
    const auto width = [] (Face face) { return juce::Font (typefaceOf (face)).withHeight (20.0f).getStringWidthFloat ("Brunolix"); };
    // The order bold > medium > light of one string's width at height 20 can only hold if three
    // different font files were loaded.
    EXPECT_GT (width (Face::bold), width (Face::medium));
    EXPECT_GT (width (Face::medium), width (Face::light));
}

TEST (EmbeddedTypefaces, UnreadableDataMakesNoTypeface)
{
    const char garbage[] = "this is not a font file";
    // Three ways to fail: a null pointer with a non-zero size, a valid pointer with zero size, and
    // readable bytes that are not a font. Each must give null.
    EXPECT_EQ (createTypefaceFromMemory (nullptr, 100), nullptr);
    EXPECT_EQ (createTypefaceFromMemory (garbage, 0), nullptr);
    EXPECT_EQ (createTypefaceFromMemory (garbage, static_cast<int> (sizeof (garbage))), nullptr);
}

// One mapping row: the name and bold flag used to build a juce::Font, and the face
// findEmbeddedTypefaceFor must return for it.
struct MappingCase
{
    const char* typefaceName;
    bool bold;
    Face expected;
};

class TypefaceMapping : public ::testing::TestWithParam<MappingCase>
{
};

TEST_P (TypefaceMapping, PicksTheEmbeddedFace)
{
    const auto& c = GetParam();
    const auto font = juce::Font (c.typefaceName, 14.0f, c.bold ? juce::Font::bold : juce::Font::plain);
    EXPECT_EQ (findEmbeddedTypefaceFor (font), typefaceOf (c.expected)) << "name '" << c.typefaceName << "', bold " << c.bold;
}

// The rows show the rules. Name matching ignores case. "Light" in the name picks Light even when
// bold is set. Montserrat wins over Jost when a name holds both. Unknown, empty and placeholder
// names fall to Medium and ignore bold. The "_Bold" suffix keeps the test names unique for rows
// that share a name.
INSTANTIATE_TEST_SUITE_P (
    Names, TypefaceMapping,
    ::testing::Values (MappingCase { "Montserrat Light", true, Face::light },
                       MappingCase { "montserrat light", false, Face::light },
                       MappingCase { "Montserrat", false, Face::medium },
                       MappingCase { "MONTSERRAT", false, Face::medium },
                       MappingCase { "mOnTsErRaT", true, Face::bold },
                       MappingCase { "Montserrat", true, Face::bold },
                       MappingCase { "Jost", false, Face::jost },
                       MappingCase { "jost black", true, Face::jost },
                       MappingCase { "Jost Montserrat", false, Face::medium },
                       MappingCase { "Jost Montserrat", true, Face::bold },
                       MappingCase { "Arial", false, Face::medium },
                       MappingCase { "Arial", true, Face::medium },
                       MappingCase { "", false, Face::medium },
                       MappingCase { "<Sans-Serif>", false, Face::medium }),
    [] (const auto& row) { return brunolix::test::caseNameFrom (row.param.typefaceName) + (row.param.bold ? "_Bold" : ""); });

// A default-constructed Font carries no embedded name, so it takes the same fallback as an unknown
// family.
TEST (TypefaceMapping, DefaultFontMapsToMedium)
{
    EXPECT_EQ (findEmbeddedTypefaceFor (juce::Font()), getMontserratMediumTypeface());
}

// One maker row. maker builds FontOptions from a height, face is the typeface it must carry, bold
// is the Font's expected bold flag, and fallback is the expected getFallbackEnabled value.
struct MakerCase
{
    const char* label;
    juce::FontOptions (*maker) (float);
    Face face;
    bool bold;
    bool fallback;
};

class FontMakers : public ::testing::TestWithParam<MakerCase>
{
};

TEST_P (FontMakers, CarryTheirEmbeddedTypeface)
{
    const auto& c = GetParam();
    const auto options = c.maker (17.0f);

    // Even the bold maker reports the family name "Montserrat"; the weight comes from the typeface
    // pointer alone.
    EXPECT_EQ (options.getTypeface(), typefaceOf (c.face));
    EXPECT_EQ (options.getName(), "Montserrat");
    EXPECT_FLOAT_EQ (options.getHeight(), 17.0f);
    EXPECT_EQ (options.getFallbackEnabled(), c.fallback);

    // The Font it becomes keeps the embedded typeface (no look-and-feel is asked) and the height.
    const juce::Font font = options;
    EXPECT_EQ (font.getTypefacePtr(), typefaceOf (c.face));
    EXPECT_FLOAT_EQ (font.getHeight(), 17.0f);
    EXPECT_EQ (font.isBold(), c.bold);
    EXPECT_EQ (font.getTypefaceName(), "Montserrat");

    // Heights outside Font's range are limited, as JUCE does.
    EXPECT_FLOAT_EQ (juce::Font (c.maker (0.0f)).getHeight(), 0.1f);
    EXPECT_FLOAT_EQ (juce::Font (c.maker (50000.0f)).getHeight(), 10000.0f);
}

// The label becomes the test name, so each label must be unique and a valid gtest name.
INSTANTIATE_TEST_SUITE_P (
    Makers, FontMakers,
    ::testing::Values (MakerCase { "medium", &makeMontserratMediumFont, Face::medium, false, false },
                       MakerCase { "mediumFallback", &makeMontserratMediumFallbackFont, Face::medium, false, true },
                       MakerCase { "bold", &makeMontserratBoldFont, Face::bold, true, false }),
    [] (const ::testing::TestParamInfo<MakerCase>& param) { return std::string (param.param.label); });

TEST (FontOptionsLayer, WithoutTypefaceResolvesByNameAndStyle)
{
    // Built from a name and a style only, the options hold no typeface. The Font made from them
    // must still find Montserrat and report bold from the "Bold" style.
    const auto options = juce::FontOptions ("Montserrat", "Bold", 12.0f).withFallbackEnabled (false);
    EXPECT_EQ (options.getTypeface(), nullptr);

    const juce::Font font = options;
    EXPECT_EQ (font.getTypefaceName(), "Montserrat");
    EXPECT_TRUE (font.isBold());
    EXPECT_FLOAT_EQ (font.getHeight(), 12.0f);

    // A null typeface leaves name and style alone; a real one replaces them.
    EXPECT_EQ (options.withTypeface (nullptr).getStyle(), "Bold");
    EXPECT_EQ (options.withTypeface (getJostBlackTypeface()).getName(), "Jost");
}

TEST (FontOptionsLayer, DrawsTextInTheEmbeddedFace)
{
    // The same text drawn through the maker and through JUCE's default sans-serif font must differ;
    // this is what proves that no look-and-feel lookup was needed to reach Montserrat.
    const auto render = [] (const juce::Font& font)
    {
        // The image starts fully transparent, so any pixel with alpha was touched by the drawn
        // glyphs.
        juce::Image image (juce::Image::ARGB, 200, 40, true);
        juce::Graphics g (image);
        g.setColour (juce::Colours::white);
        g.setFont (font);
        g.drawText ("Montserrat 16", 0, 0, 200, 40, juce::Justification::centredLeft, false);
        return image;
    };

    const auto embedded = render (makeMontserratMediumFont (16.0f));
    // juce::Font (16.0f) names no family and stands for JUCE's default sans-serif at the same
    // height.
    const auto fallback = render (juce::Font (16.0f));

    int differing = 0, lit = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 200; ++x)
        {
            // lit proves that the embedded font drew something. Without it, a blank embedded image
            // would still differ from the drawn default text and pass the second check.
            lit += embedded.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
            differing += embedded.getPixelAt (x, y) != fallback.getPixelAt (x, y) ? 1 : 0;
        }

    EXPECT_GT (lit, 100);
    EXPECT_GT (differing, 50);
}
} // namespace
