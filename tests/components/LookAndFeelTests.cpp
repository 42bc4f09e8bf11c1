/*
 * Checks that OrvGlobalLNF maps font names to the embedded typefaces, that SharedLookAndFeelCache
 * shares one callout look-and-feel only while someone holds it, and that
 * TransparentCalloutLookAndFeel reduces a CallOutBox to just its content.
 */
#include <gtest/gtest.h>

#include "components/EmbeddedFonts.h"
#include "components/OrvGlobalLNF.h"
#include "components/TransparentCalloutLookAndFeel.h"

namespace
{
TEST (OrvGlobalLNF, ResolvesEveryFontToAnEmbeddedTypeface)
{
    OrvGlobalLNF lnf;

    struct Case
    {
        juce::Font font;
        juce::Typeface::Ptr expected;
    };

    // Unknown families such as DejaVu Serif, and the default font, fall back to Montserrat Medium;
    // the Light family wins over the bold flag.
    const Case cases[] = { { juce::Font ("Montserrat Light", 12.0f, juce::Font::bold), getMontserratLightTypeface() },
                           { juce::Font ("Montserrat", 12.0f, juce::Font::bold), getMontserratBoldTypeface() },
                           { juce::Font ("Jost", 12.0f, juce::Font::plain), getJostBlackTypeface() },
                           { juce::Font ("DejaVu Serif", 12.0f, juce::Font::bold), getMontserratMediumTypeface() },
                           { juce::Font (12.0f), getMontserratMediumTypeface() } };

    for (const auto& c : cases)
        EXPECT_EQ (lnf.getTypefaceForFont (c.font), c.expected) << c.font.getTypefaceName();
}

TEST (SharedCalloutLookAndFeel, IsSharedWhileAnyHolderLives)
{
    // The cache hands out shared pointers but must hold no strong reference itself.
    SharedLookAndFeelCache cache;

    auto firstEditor = getSharedTransparentCalloutLookAndFeel (cache);
    auto secondEditor = getSharedTransparentCalloutLookAndFeel (cache);
    ASSERT_NE (firstEditor, nullptr);
    // Two requests while both are held get one object.
    EXPECT_EQ (firstEditor.get(), secondEditor.get());

    // The first editor closing leaves the instance to the second.
    const std::weak_ptr<TransparentCalloutLookAndFeel> watch = firstEditor;
    firstEditor.reset();
    EXPECT_FALSE (watch.expired());
    EXPECT_EQ (getSharedTransparentCalloutLookAndFeel (cache).get(), secondEditor.get());

    secondEditor.reset();
    EXPECT_TRUE (watch.expired()) << "the cache must not keep the look-and-feel alive";

    const auto thirdEditor = getSharedTransparentCalloutLookAndFeel (cache);
    ASSERT_NE (thirdEditor, nullptr);
    // Addresses may be reused after the old instance died; the ownership blocks cannot be, as `watch` keeps the old one.
    const bool sameInstance = ! thirdEditor.owner_before (watch) && ! watch.owner_before (thirdEditor);
    EXPECT_FALSE (sameInstance) << "a third editor after both closed gets a new instance";
}

TEST (TransparentCalloutLookAndFeel, BoxShowsOnlyItsContent)
{
    TransparentCalloutLookAndFeel lnf;
    juce::Component parent;
    parent.setBounds (0, 0, 400, 300);

    juce::Component content;
    content.setSize (120, 80);

    // The box is built around 120x80 content, targeting a small area near the top of the parent.
    juce::CallOutBox box (content, { 180, 10, 40, 20 }, &parent);
    box.setArrowSize (0.0f);
    box.setLookAndFeel (&lnf);
    // Recomputes the layout under the new look-and-feel; with a zero border and no arrow, the box
    // is exactly the content size, with the content at the origin.
    box.updatePosition ({ 180, 10, 40, 20 }, parent.getLocalBounds());

    EXPECT_EQ (lnf.getCallOutBoxBorderSize (box), 0);
    EXPECT_EQ (content.getPosition(), juce::Point<int> (0, 0));
    EXPECT_EQ (box.getWidth(), 120);
    EXPECT_EQ (box.getHeight(), 80);

    // The transparent content paints nothing, so every pixel of the box must stay clear.
    juce::Image image (juce::Image::ARGB, box.getWidth(), box.getHeight(), true);
    {
        juce::Graphics g (image);
        // The second argument is ignoreAlphaLevel, so the box's own alpha does not hide what it
        // paints.
        box.paintEntireComponent (g, true);
    }

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            ASSERT_EQ (image.getPixelAt (x, y).getARGB(), 0u) << "at " << x << ", " << y;

    // The standard look would have drawn a background here: the test above would notice one.
    juce::LookAndFeel_V4 standard;
    box.setLookAndFeel (&standard);
    juce::Image standardImage (juce::Image::ARGB, box.getWidth(), box.getHeight(), true);
    {
        juce::Graphics g (standardImage);
        box.paintEntireComponent (g, true);
    }
    // The centre pixel is drawn under the standard look, which shows the zero-pixel check above
    // could detect a background.
    EXPECT_NE (standardImage.getPixelAt (box.getWidth() / 2, box.getHeight() / 2).getAlpha(), 0);

    // standard is declared after box and is destroyed first, so the box must let go of it here.
    box.setLookAndFeel (nullptr);
}
} // namespace
