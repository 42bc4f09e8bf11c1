/*
 * Tests the glass panel code. The style factories must hold fixed colours and shadow geometry. A
 * shadow image cache is keyed by size, corner radius in hundredths, blur and colour. Stack blur
 * routines cover single-channel, RGB and ARGB images. The painted panel must have a set look.
 * paintGlassPanel fetches two shadows through the cache and draws them with the glass. Cache
 * entries stay between calls, so each cache test reads getShadowCacheEntryCount first and checks
 * counts relative to it. Rendered panels are written out as PNGs for inspection.
 */
#include <gtest/gtest.h>

#include "common/PaintOutput.h"

#include "components/GlassPanel.h"

#include <vector>

namespace
{
void writePng (const juce::Image& image, const juce::String& name)
{
    // ASSERT_TRUE needs a void function; a failed write ends only this helper, not the calling
    // test.
    ASSERT_TRUE (brunolix::test::writePng (image, name));
}

PanelStyle userStyle (PanelStyle style)
{
    // The factories use a radius of 18. The tests use 12, which is why 1200 (12 in hundredths)
    // appears in the cache keys below.
    style.cornerRadius = 12.0f;
    return style;
}

TEST (PanelStyles, HoldTheirColours)
{
    struct Case
    {
        const char* what;
        juce::Colour actual;
        juce::uint32 expected;
    };

    const auto d = makeDefaultPanelStyle();
    const auto c = makeCalloutPanelStyle (juce::Colour (0xFF4C4C4Cu));

    const Case cases[] = { { "default shadow1", d.shadow1Colour, 0x7A000000u },
                           { "default shadow2", d.shadow2Colour, 0x3B000000u },
                           { "default fillTop", d.fillTop, 0xDE0F0F12u },
                           { "default fillBottom", d.fillBottom, 0xD1030305u },
                           { "default outline", d.outline, 0x33FFFFFFu },
                           { "default sheen", d.sheen, 0x1AFFFFFFu },
                           { "default shade", d.shade, 0x3D000000u },
                           { "callout shadow1", c.shadow1Colour, 0x4C000000u },
                           { "callout shadow2", c.shadow2Colour, 0x246E6E6Eu },
                           { "callout fillTop", c.fillTop, 0xE6646464u },
                           { "callout fillBottom", c.fillBottom, 0xD63D3D3Du },
                           { "callout outline", c.outline, 0x2EFFFFFFu },
                           { "callout sheen", c.sheen, 0x08FFFFFFu },
                           { "callout shade", c.shade, 0x2E000000u } };

    for (const auto& e : cases)
        EXPECT_EQ (e.actual.getARGB(), e.expected) << e.what << ": " << e.actual.toString();

    // Channels of a brighter tint: 255 - (255 - c) x k truncated, per channel.
    const auto tinted = makeCalloutPanelStyle (juce::Colour (0xFF10A0F0u));
    // Tint channel 0x10 = 16 with k = 155/179, the factor the grey 0x4C tint gives for fillTop
    // 0x64: 255 - 239 × 0.866 ≈ 48.1, truncated to 48 = 0x30.
    EXPECT_EQ (tinted.fillTop.getARGB(), 0xE630ADF2u);
    EXPECT_EQ (tinted.shadow2Colour.getARGB(), 0x243EB2F2u);
    EXPECT_EQ (tinted.fillBottom.getARGB(), 0xD60C81C1u);

    const auto numbers = [] (const PanelStyle& s)
    {
        return std::vector<float> { (float) s.shadow1Blur, s.shadow1Spread, s.shadow1OffsetY, (float) s.shadow2Blur,
                                    s.shadow2Spread, s.shadow2OffsetY, s.cornerRadius, s.outlineThickness };
    };
    // The order is blur, spread and offset of each shadow, then corner radius and outline
    // thickness. A default-constructed PanelStyle differs in its second shadow and has a fully
    // transparent fill.
    EXPECT_EQ (numbers (d), (std::vector<float> { 52, 8, 16, 32, 4, 5, 18, 1 }));
    EXPECT_EQ (numbers (c), (std::vector<float> { 36, 5, 10, 24, 2, 2, 18, 1 }));
    EXPECT_EQ (numbers (PanelStyle {}), (std::vector<float> { 52, 8, 16, 28, 2, 3, 18, 1 }));
    EXPECT_EQ (PanelStyle {}.fillTop.getARGB(), 0u);
}

//==============================================================================
TEST (ShadowCache, PanelAddsItsTwoShadowsOnce)
{
    const auto style = userStyle (makeDefaultPanelStyle());
    juce::Image image (juce::Image::ARGB, 600, 300, true);
    juce::Graphics g (image);

    const auto before = getShadowCacheEntryCount();
    paintGlassPanel (g, { 40.0f, 30.0f, 480.0f, 180.0f }, style);
    ASSERT_EQ (getShadowCacheEntryCount(), before + 2);

    // Grown by the spread on each side; the margin is 2 x blur + 6 on each side of that.
    const auto* first = findCachedShadowImage ({ 496, 196, 1200, 52, 0x7A000000 });
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first->getWidth(), 716);
    EXPECT_EQ (first->getHeight(), 416);
    EXPECT_EQ (first->getFormat(), juce::Image::ARGB);

    // Spread 4 gives 488 × 188, and the margin is 2 × 32 + 6 = 70.
    const auto* second = findCachedShadowImage ({ 488, 188, 1200, 32, 0x3B000000 });
    ASSERT_NE (second, nullptr);
    EXPECT_EQ (second->getWidth(), 488 + 2 * 70);
    EXPECT_EQ (second->getHeight(), 188 + 2 * 70);

    // Same size and style elsewhere: shared. One pixel taller: two new images.
    paintGlassPanel (g, { 10.0f, 5.0f, 480.0f, 180.0f }, style);
    EXPECT_EQ (getShadowCacheEntryCount(), before + 2);
    paintGlassPanel (g, { 10.0f, 5.0f, 480.0f, 181.0f }, style);
    EXPECT_EQ (getShadowCacheEntryCount(), before + 4);
}

TEST (ShadowCache, KeysFollowTheRoundedHundredthsOfTheRadius)
{
    const auto colour = juce::Colour (0x40000000u);
    const auto before = getShadowCacheEntryCount();

    // 12.001 and 12.004 both round to 1200 hundredths and share one image; 12.006 rounds to 1201.
    const auto& a = getCachedShadowImage (97, 31, 12.001f, colour, 20);
    const auto& b = getCachedShadowImage (97, 31, 12.004f, colour, 20);
    EXPECT_EQ (&a, &b);
    EXPECT_EQ (getShadowCacheEntryCount(), before + 1);

    const auto& c = getCachedShadowImage (97, 31, 12.006f, colour, 20);
    EXPECT_NE (&a, &c);
    EXPECT_EQ (getShadowCacheEntryCount(), before + 2);

    // Another colour or blur is another image.
    getCachedShadowImage (97, 31, 12.0f, colour.withAlpha (0.5f), 20);
    getCachedShadowImage (97, 31, 12.0f, colour, 21);
    EXPECT_EQ (getShadowCacheEntryCount(), before + 4);

    // A blur below 2 is filed and rendered as 2; a size below one pixel as one.
    const auto& tiny = getCachedShadowImage (0, -5, 3.0f, colour, 0);
    EXPECT_EQ (&tiny, findCachedShadowImage ({ 1, 1, 300, 2, static_cast<int> (colour.getARGB()) }));
    EXPECT_EQ (tiny.getWidth(), 1 + 2 * 10);
    EXPECT_EQ (tiny.getHeight(), 1 + 2 * 10);
}

TEST (ShadowCache, TransparentShadowsCacheNothingAndPaintOnlyTheGlass)
{
    auto style = userStyle (makeDefaultPanelStyle());
    // Both colours have zero alpha, even the red one, so painting must add no cache entry.
    style.shadow1Colour = juce::Colours::transparentBlack;
    style.shadow2Colour = juce::Colour (0x00FF0000u);

    const auto paint = [] (const PanelStyle& s)
    {
        juce::Image image (juce::Image::ARGB, 300, 200, true);
        juce::Graphics g (image);
        g.fillAll (juce::Colour (0xFF8090A0u));
        paintGlassPanel (g, { 20.0f, 20.0f, 260.0f, 160.0f }, s);
        return image;
    };

    const auto before = getShadowCacheEntryCount();
    const auto plain = paint (style);
    EXPECT_EQ (getShadowCacheEntryCount(), before);

    // The shadows, seen through the translucent body, darken it.
    const auto shadowed = paint (userStyle (makeDefaultPanelStyle()));
    EXPECT_LT (shadowed.getPixelAt (150, 100).getBrightness(), plain.getPixelAt (150, 100).getBrightness());
}

TEST (ShadowCache, EmptyPanelStillGetsAOnePixelShadow)
{
    const auto colour = juce::Colour (0x55000000u);
    juce::Image image (juce::Image::ARGB, 100, 100, true);
    juce::Graphics g (image);

    // A zero-size area still files a 1 × 1 key with radius 1200 and blur 33. The margin is 2 × 33
    // + 6 = 72.
    drawCachedShadow (g, { 50.0f, 50.0f, 0.0f, 0.0f }, 12.0f, colour, 33, 0.0f, 0.0f);
    const auto* shadow = findCachedShadowImage ({ 1, 1, 1200, 33, static_cast<int> (colour.getARGB()) });
    ASSERT_NE (shadow, nullptr);
    EXPECT_TRUE (shadow->isValid());
    EXPECT_EQ (shadow->getWidth(), 1 + 2 * 72);
}

TEST (ShadowCache, ShadowLandsOnTheGrownAndMovedArea)
{
    // Drawn unclipped, the blurred shadow is darkest over the centre of the grown, moved rectangle.
    const auto colour = juce::Colour (0xFF000000u);
    juce::Image image (juce::Image::ARGB, 400, 300, true);
    {
        juce::Graphics g (image);
        // Spread 6 grows the 200 × 100 area to 212 × 112 at (94, 74). The offset of 20 then moves
        // it down.
        drawCachedShadow (g, { 100.0f, 80.0f, 200.0f, 100.0f }, 12.0f, colour, 10, 6.0f, 20.0f);
    }

    // Spread 6, offset 20: the shadow covers x 94..306, y 94..206.
    EXPECT_EQ (image.getPixelAt (200, 150).getAlpha(), 255);
    EXPECT_EQ (image.getPixelAt (200, 60).getAlpha(), 0);
    // On each edge of the shadow the blur is about half strength, so alpha is near 128.
    EXPECT_NEAR (image.getPixelAt (200, 206).getAlpha(), 128, 40);
    EXPECT_NEAR (image.getPixelAt (94, 150).getAlpha(), 128, 40);
    EXPECT_NEAR (image.getPixelAt (306, 150).getAlpha(), 128, 40);
    EXPECT_NEAR (image.getPixelAt (200, 94).getAlpha(), 128, 40);
}

//==============================================================================
TEST (StackBlur, FlatImagesStayFlatAtEveryRadius)
{
    struct Case
    {
        juce::Image::PixelFormat format;
        void (*blur) (juce::Image&, int);
    };

    const Case cases[] = { { juce::Image::SingleChannel, &stackBlurSingleChannel },
                           { juce::Image::RGB, &stackBlurRGB },
                           { juce::Image::ARGB, &stackBlurARGB } };

    // 255 everywhere gives the largest sums there are; at radius 254 their product with the multiplier
    // is just below 2^32. The radius 1000 must be limited to the stack's 254.
    for (const auto& c : cases)
        for (const int radius : { 1, 2, 7, 52, 180, 254, 1000 })
        {
            // Odd sizes of 37 × 23 exercise uneven rows and columns.
            juce::Image image (c.format, 37, 23, false);
            image.clear (image.getBounds(), juce::Colours::white);
            c.blur (image, radius);

            for (int y = 0; y < image.getHeight(); ++y)
                for (int x = 0; x < image.getWidth(); ++x)
                    ASSERT_EQ (image.getPixelAt (x, y).getARGB(), 0xFFFFFFFFu) << "format " << c.format << ", radius " << radius;
        }
}

TEST (StackBlur, ImpulseSpreadsAsATriangle)
{
    // One row: the vertical pass sees single pixels and leaves them, so the row shows the 1-D kernel,
    // a triangle of weights (r + 1 - |d|) / (r + 1)^2.
    constexpr int r = 4, width = 41, centre = 20;
    juce::Image image (juce::Image::SingleChannel, width, 1, true);
    image.setPixelAt (centre, 0, juce::Colours::white);

    stackBlurSingleChannel (image, r);

    for (int x = 0; x < width; ++x)
    {
        const auto d = std::abs (x - centre);
        const auto expected = d > r ? 0.0 : 255.0 * (r + 1 - d) / ((r + 1) * (r + 1));
        EXPECT_NEAR (image.getPixelAt (x, 0).getAlpha(), expected, 1.0) << "at offset " << x - centre;
    }
}

TEST (StackBlur, OtherFormatsAndTooSmallRadiiAreLeftAlone)
{
    juce::Image argb (juce::Image::ARGB, 9, 9, true);
    argb.setPixelAt (4, 4, juce::Colours::white);

    // The RGB and single-channel blurs are given an ARGB image, and the ARGB blur gets radius 0.
    // None of them may change a pixel, while radius 2 then spreads the dot.
    stackBlurRGB (argb, 3);
    stackBlurSingleChannel (argb, 3);
    stackBlurARGB (argb, 0);
    EXPECT_EQ (argb.getPixelAt (4, 4).getARGB(), 0xFFFFFFFFu);
    EXPECT_EQ (argb.getPixelAt (3, 4).getARGB(), 0u);

    stackBlurARGB (argb, 2);
    EXPECT_LT (argb.getPixelAt (4, 4).getAlpha(), 255);
    EXPECT_GT (argb.getPixelAt (3, 4).getAlpha(), 0);
}

//==============================================================================
TEST (GlassPanelPaint, DrawsNearBlackGlassWithOutlineAndSheen)
{
    constexpr int w = 560, h = 300;
    const auto background = juce::Colour (0xFF6A7F96u);
    const juce::Rectangle<float> area { 40.0f, 40.0f, 480.0f, 180.0f };

    juce::Image image (juce::Image::ARGB, w, h, true);
    {
        juce::Graphics g (image);
        g.fillAll (background);
        paintGlassPanel (g, area, userStyle (makeDefaultPanelStyle()));
    }
    writePng (image, "glass-panel-default");

    juce::Image callout (juce::Image::ARGB, 300, 240, true);
    {
        juce::Graphics g (callout);
        g.fillAll (background);
        paintGlassPanel (g, { 20.0f, 20.0f, 260.0f, 200.0f }, userStyle (makeCalloutPanelStyle (juce::Colour (0xFF4C4C4Cu))));
    }
    writePng (callout, "glass-panel-callout");

    // Outside the rounded shape nothing is touched, shadows included: they are clipped to the panel.
    for (const auto p : { juce::Point<int> (10, 10), juce::Point<int> (41, 41), juce::Point<int> (280, 250), juce::Point<int> (540, 150) })
        EXPECT_EQ (image.getPixelAt (p.x, p.y), background) << p.toString();

    // The body is near black and lets a little of the background through.
    const auto middle = image.getPixelAt (280, 130);
    // The glass is dark but not opaque: the blue of the background shows through as a blue tint.
    EXPECT_LT (middle.getBrightness(), 0.12f);
    EXPECT_GT (middle.getBlue(), middle.getRed());

    // The thin light outline stands out against the body just inside it.
    EXPECT_GT (image.getPixelAt (280, 40).getBrightness(), image.getPixelAt (280, 44).getBrightness() + 0.05f);
    EXPECT_GT (image.getPixelAt (40, 130).getBrightness(), image.getPixelAt (44, 130).getBrightness() + 0.05f);

    // Sheen over the top, shade over the bottom.
    EXPECT_GT (image.getPixelAt (280, 50).getBrightness(), image.getPixelAt (280, 205).getBrightness());

    // The call-out glass is a mid grey.
    const auto calloutMiddle = callout.getPixelAt (150, 120);
    // The callout tint of 0x4C grey must give a body neither near black nor light.
    EXPECT_GT (calloutMiddle.getBrightness(), 0.2f);
    EXPECT_LT (calloutMiddle.getBrightness(), 0.45f);
}
} // namespace
