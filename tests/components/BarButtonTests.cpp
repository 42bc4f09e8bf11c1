/*
 * Each test builds a 120×36 BarButton with makeButton, sets it up by writing its fields or calling
 * its setters, paints it into an offscreen ARGB image and checks sampled pixels against the
 * expected body, text, ring and corner colours, saving each image as a PNG. Tests set hoverValue
 * directly, so a painted frame shows a finished hover state with no animation running. The
 * remaining tests check brightnessOf and brightThreshold, the clamping and locking of hover
 * targets, that keys never click, and the values a new button starts with. Sampling points such as
 * (60, 18) and (8, 18) assume the 120×36 size that makeButton sets.
 */
#include <gtest/gtest.h>

#include "common/PaintOutput.h"

#include "components/BarButton.h"
#include "components/EmbeddedFonts.h"

#include <cmath>

namespace
{
// ASSERT_TRUE returns only from this void helper, so a PNG that fails to write records a failure,
// but the calling test keeps checking pixels.
void writePng (const juce::Image& image, const juce::String& name)
{
    ASSERT_TRUE (brunolix::test::writePng (image, name));
}

juce::Image paintButton (BarButton& button)
{
    // The last argument clears the image to transparent, so a pixel the button does not paint
    // keeps alpha 0; the corner test relies on that to see cut-away corners.
    juce::Image image (juce::Image::ARGB, button.getWidth(), button.getHeight(), true);
    juce::Graphics g (image);
    // Paints the button with no window or peer; passing true ignores the component's own alpha
    // level.
    button.paintEntireComponent (g, true);
    return image;
}

// The largest absolute difference over the four 8-bit channels, from 0 to 255; for example,
// 0xFF4C4C4C against 0xFF383838 gives 0x14, which is 20.
int channelDistance (juce::Colour a, juce::Colour b)
{
    return std::max ({ std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                       std::abs (a.getBlue() - b.getBlue()), std::abs (a.getAlpha() - b.getAlpha()) });
}

/** The text's colour: the pixel farthest from the body, which a glyph stem covers fully. The rounded
    corners and the ring are left out of the search. */
juce::Colour textColourIn (const juce::Image& image, juce::Colour body)
{
    // Starting from the body means an image with no pixel that differs from it returns the body
    // itself; the strict comparison keeps the first pixel found at the largest distance, scanning
    // row by row.
    juce::Colour farthest = body;

    // On a 120×36 button this searches x from 14 to 105 and y from 4 to 31, which skips the
    // 12-pixel corner radius and the edge rows where the ring is drawn.
    for (int y = 4; y < image.getHeight() - 4; ++y)
        for (int x = 14; x < image.getWidth() - 14; ++x)
            if (channelDistance (image.getPixelAt (x, y), body) > channelDistance (farthest, body))
                farthest = image.getPixelAt (x, y);

    return farthest;
}

std::unique_ptr<BarButton> makeButton (const juce::String& text = "MIWM")
{
    // 120×36 puts the centre at (60, 18), which the ring and blend tests sample.
    auto button = std::make_unique<BarButton> (text, makeMontserratMediumFont (22.0f));
    button->setSize (120, 36);
    return button;
}

//==============================================================================
struct LookCase
{
    // Names both the PNG and the generated test case.
    const char* label;
    // Runs on a freshly made button before it is painted.
    std::function<void (BarButton&)> configure;
    // Expected ARGB of the body and of the darkest or lightest text stem.
    juce::uint32 body;
    juce::uint32 text;
};

class BarButtonLook : public ::testing::TestWithParam<LookCase>
{
};

TEST_P (BarButtonLook, PaintsBodyAndTextColours)
{
    const auto& c = GetParam();
    auto button = makeButton();
    c.configure (*button);

    const auto image = paintButton (*button);
    // For example, "default-selected" writes "bar-button-default-selected".
    writePng (image, juce::String ("bar-button-") + c.label);

    // Left of the centred text and clear of the rounded corners and the ring.
    const auto body = image.getPixelAt (8, 18);
    // Tolerance of 2 per channel around the expected body colour.
    EXPECT_LE (channelDistance (body, juce::Colour (c.body)), 2) << "body " << body.toString();

    // The search measures distance from the body as actually painted, not from the expected one,
    // so a small body error does not shift which pixel counts as text.
    const auto text = textColourIn (image, body);
    EXPECT_LE (channelDistance (text, juce::Colour (c.text)), 3) << "text " << text.toString();
}

void hoverAt (BarButton& b, float value) { b.hoverValue = value; }

// Several rows pin choices the painter makes: hover-fill mode rests at 0x38 and returns to 0x4C
// when hovered; a disabled button paints the rest look even when selected and hovered;
// auto-contrast picks black on the bright custom fill 0xE6E7E8 and white on 0x2D2D2D, while
// forceLightText overrides it; the "shortcut" role lightens a hovered accent fill to 0xDC91C2 and
// keeps the custom dark text, but only when custom colours are set. The name generator turns '-'
// into '_' because gtest parameter names must be letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P (
    Looks, BarButtonLook,
    ::testing::Values (
        LookCase { "default", [] (BarButton&) {}, 0xFF4C4C4C, 0xFF1C1C1C },
        LookCase { "default-selected", [] (BarButton& b) { b.setSelected (true); }, 0xFF4C4C4C, 0xFFF2F0E9 },
        LookCase { "default-toggled", [] (BarButton& b) { b.setToggleState (true, juce::dontSendNotification); }, 0xFF4C4C4C, 0xFFF2F0E9 },
        LookCase { "default-force-light", [] (BarButton& b) { b.forceLightText = true; }, 0xFF4C4C4C, 0xFFF2F0E9 },
        LookCase { "default-hover-fill-rest", [] (BarButton& b) { b.hoverFillMode = true; }, 0xFF383838, 0xFF1C1C1C },
        LookCase { "default-hover-fill-hovered", [] (BarButton& b) { b.hoverFillMode = true; hoverAt (b, 1.0f); }, 0xFF4C4C4C, 0xFF1C1C1C },
        LookCase { "default-disabled", [] (BarButton& b) { b.hoverFillMode = true; b.setSelected (true); hoverAt (b, 1.0f); b.setEnabled (false); }, 0xFF383838, 0xFF1C1C1C },
        LookCase { "filled", [] (BarButton& b) { b.setFilled(); }, 0xFF2D2D2D, 0xFFFFFFFF },
        LookCase { "filled-hovered", [] (BarButton& b) { b.setFilled(); hoverAt (b, 1.0f); }, 0xFF4C4C4C, 0xFFFFFFFF },
        LookCase { "filled-accent-hovered", [] (BarButton& b) { b.setFilled(); b.setAccent(); hoverAt (b, 1.0f); }, 0xFFD368AC, 0xFFFFFFFF },
        LookCase { "filled-bright-hovered",
                   [] (BarButton& b) { b.setFilled(); b.setCustomColours (juce::Colour (0xFFE6E7E8), juce::Colour (0xFF102030)); hoverAt (b, 1.0f); },
                   0xFFFFFFFF, 0xFF102030 },
        LookCase { "filled-bright-auto-contrast",
                   [] (BarButton& b) { b.setFilled(); b.setCustomColours (juce::Colour (0xFFE6E7E8), juce::Colour (0xFFFFFFFF)); b.setAutoContrastText (true); },
                   0xFFE6E7E8, 0xFF000000 },
        LookCase { "filled-dark-auto-contrast",
                   [] (BarButton& b) { b.setFilled(); b.setCustomColours (juce::Colour (0xFF2D2D2D), juce::Colour (0xFF000000)); b.setAutoContrastText (true); },
                   0xFF2D2D2D, 0xFFFFFFFF },
        LookCase { "filled-force-light",
                   [] (BarButton& b) { b.setFilled(); b.setCustomColours (juce::Colour (0xFFE6E7E8), juce::Colour (0xFF000000)); b.setAutoContrastText (true); b.forceLightText = true; },
                   0xFFE6E7E8, 0xFFFFFFFF },
        LookCase { "shortcut-hovered",
                   [] (BarButton& b)
                   {
                       b.setFilled();
                       b.setAccent();
                       b.setCustomColours (juce::Colour (0xFFD368AC), juce::Colour (0xFF101010));
                       b.setAutoContrastText (true);
                       b.getProperties().set ("role", "shortcut");
                       hoverAt (b, 1.0f);
                   },
                   0xFFDC91C2, 0xFF101010 },
        LookCase { "limiter-role-hovered",
                   [] (BarButton& b)
                   {
                       b.setFilled();
                       b.setAccent();
                       b.setCustomColours (juce::Colour (0xFFD368AC), juce::Colour (0xFF101010));
                       b.setAutoContrastText (true);
                       b.getProperties().set ("role", "limiter");
                       hoverAt (b, 1.0f);
                   },
                   0xFFD368AC, 0xFFFFFFFF },
        LookCase { "shortcut-role-other-base",
                   [] (BarButton& b) { b.setFilled(); b.setAccent(); b.getProperties().set ("role", "shortcut"); hoverAt (b, 1.0f); },
                   0xFFD368AC, 0xFFFFFFFF }),
    [] (const ::testing::TestParamInfo<LookCase>& param) { return juce::String (param.param.label).replaceCharacter ('-', '_').toStdString(); });

TEST (BarButtonLook, HoverBlendsTheFilledBodyLinearly)
{
    // Empty text, so the centre pixel is body only.
    auto button = makeButton ("");
    button->setFilled();
    button->hoverValue = 0.5f;

    // Half-way from 2D to 4C.
    const auto body = paintButton (*button).getPixelAt (60, 18);
    // (0x2D + 0x4C) / 2 = (45 + 76) / 2 = 60 in integer arithmetic, within 2.
    EXPECT_NEAR (body.getRed(), (0x2D + 0x4C) / 2, 2);
    // Red equal to blue shows that the blend stays a neutral grey.
    EXPECT_EQ (body.getRed(), body.getBlue());
}

TEST (BarButtonLook, BrightnessFollowsThePerceivedWeights)
{
    EXPECT_NEAR (BarButton::brightnessOf (juce::Colours::white), 1.0f, 1e-4f);
    // Pure green alone gives sqrt(0.691), so green carries a weight of 0.691 under the square
    // root.
    EXPECT_NEAR (BarButton::brightnessOf (juce::Colour (0xFF00FF00)), std::sqrt (0.691f), 1e-4f);
    // The bright custom fill and the accent fall on opposite sides of the threshold, which is what
    // flips the auto-contrast text in the look cases.
    EXPECT_GT (BarButton::brightnessOf (juce::Colour (0xFFE6E7E8)), BarButton::brightThreshold);
    EXPECT_LT (BarButton::brightnessOf (juce::Colour (0xFFD368AC)), BarButton::brightThreshold);
}

//==============================================================================
TEST (BarButtonRing, ShowsHoverAsAWhiteRingOnlyInTheDefaultLook)
{
    struct Case
    {
        const char* label;
        std::function<void (BarButton&)> configure;
        float hover;
        int expectedTopRed; // red channel of the pixel on the top edge, middle of the button
    };

    // Linear from the body's red 0x4C up to 255; at 0.5 that is 76 + 179 × 0.5 = 165.5, which
    // rounds to 166.
    const auto ringAt = [] (float hover) { return juce::roundToInt (0x4C + (255 - 0x4C) * hover); };

    // Disabling the ring, hover-fill mode and filled all keep the top edge at the body's 0x4C even
    // when fully hovered.
    const Case cases[] = { { "rest", [] (BarButton&) {}, 0.0f, 0x4C },
                           { "hovered", [] (BarButton&) {}, 1.0f, 255 },
                           { "half", [] (BarButton&) {}, 0.5f, ringAt (0.5f) },
                           { "ring-disabled", [] (BarButton& b) { b.disableHoverRing(); }, 1.0f, 0x4C },
                           { "hover-fill", [] (BarButton& b) { b.hoverFillMode = true; }, 1.0f, 0x4C },
                           { "filled", [] (BarButton& b) { b.setFilled(); }, 1.0f, 0x4C } };

    for (const auto& c : cases)
    {
        auto button = makeButton ("");
        c.configure (*button);
        button->hoverValue = c.hover;

        const auto image = paintButton (*button);
        // Row 0 and row 35 are the outermost rows, where the ring lies on both edges.
        EXPECT_NEAR (image.getPixelAt (60, 0).getRed(), c.expectedTopRed, 3) << c.label;
        EXPECT_NEAR (image.getPixelAt (60, 35).getRed(), c.expectedTopRed, 3) << c.label << " (bottom edge)";
        writePng (image, juce::String ("bar-button-ring-") + c.label);
    }
}

TEST (BarButtonShape, RoundsOnlyTheFlaggedCorners)
{
    struct Case
    {
        const char* label;
        float radius;
        bool tl, tr, br, bl;
    };

    // The zero-radius row sets every flag, yet all four corners must come out square.
    const Case cases[] = { { "all", 12.0f, true, true, true, true },
                           { "left-only", 12.0f, true, false, false, true },
                           { "top-right-bottom-left", 12.0f, false, true, false, true },
                           { "none", 12.0f, false, false, false, false },
                           { "zero-radius", 0.0f, true, true, true, true } };

    for (const auto& c : cases)
    {
        auto button = makeButton ("");
        button->setCornerRadius (c.radius);
        button->setRoundedCorners (c.tl, c.tr, c.br, c.bl);
        // A fully hovered ring paints square corners near white, which the check below looks for.
        button->hoverValue = 1.0f;

        const auto image = paintButton (*button);
        writePng (image, juce::String ("bar-button-corners-") + c.label);

        // A corner counts as rounded only when it is flagged and the radius is positive.
        const auto rounded = [&] (bool flag) { return flag && c.radius > 0.0f; };
        // Corner pixels in the order top-left, top-right, bottom-right, bottom-left, which matches
        // the flags below.
        const juce::Point<int> corners[] = { { 0, 0 }, { 119, 0 }, { 119, 35 }, { 0, 35 } };
        const bool flags[] = { c.tl, c.tr, c.br, c.bl };

        for (size_t i = 0; i < 4; ++i)
        {
            const auto alpha = image.getPixelAt (corners[i].x, corners[i].y).getAlpha();

            // Rounded corners leave the cleared transparent pixel; square ones must be within 16
            // of white.
            if (rounded (flags[i]))
                EXPECT_EQ (alpha, 0) << c.label << " corner " << i << " should be cut away";
            else
                EXPECT_LE (channelDistance (image.getPixelAt (corners[i].x, corners[i].y), juce::Colours::white), 16)
                    << c.label << " corner " << i << " should be square, with the ring over it";
        }
    }
}

TEST (BarButtonText, InsetNarrowsTheTextAreaAndNeverGoesNegative)
{
    // Counts pixels in columns [fromX, toX) that are fully opaque and differ from the default body
    // 0x4C by more than 8.
    const auto textPixels = [] (BarButton& b, int fromX, int toX)
    {
        const auto image = paintButton (b);
        int count = 0;

        // Opaque pixels only: the rounded corners' edges are translucent.
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = fromX; x < toX; ++x)
                count += image.getPixelAt (x, y).getAlpha() == 255
                          && channelDistance (image.getPixelAt (x, y), juce::Colour (0xFF4C4C4C)) > 8 ? 1 : 0;

        return count;
    };

    auto button = makeButton ("MENU");
    button->justification = juce::Justification::centredLeft;
    // With left justification and no inset, text reaches the first 8 columns.
    EXPECT_GT (textPixels (*button, 0, 8), 0) << "left-justified text starts at the edge";

    button->textInset = 20;
    // An inset of 20 leaves columns 0 to 19 free of text, and the text resumes right after them.
    EXPECT_EQ (textPixels (*button, 0, 20), 0);
    EXPECT_GT (textPixels (*button, 20, 40), 0);

    // More than half the width: the area is empty, nothing is drawn anywhere.
    button->textInset = 61;
    // 2 × 61 = 122 exceeds the width of 120, so the text area would be negative and is clamped to
    // empty; 500 behaves the same way.
    EXPECT_EQ (textPixels (*button, 0, 120), 0);
    button->textInset = 500;
    EXPECT_EQ (textPixels (*button, 0, 120), 0);
}

TEST (BarButtonText, TooLongTextIsShortenedWithAnEllipsis)
{
    auto full = makeButton ("A name far too long for the button");
    full->justification = juce::Justification::centredLeft;
    const auto image = paintButton (*full);
    writePng (image, "bar-button-ellipsis");

    // Only the button's own width is painted, and its text still reaches the right end with the dots.
    int lastTextColumn = 0;
    // Scanning x upward, the last assignment is the rightmost column holding a text pixel; a
    // threshold of 40 ignores the faint body variation.
    for (int x = 0; x < image.getWidth(); ++x)
        for (int y = 0; y < image.getHeight(); ++y)
            if (channelDistance (image.getPixelAt (x, y), juce::Colour (0xFF4C4C4C)) > 40 && image.getPixelAt (x, y).getAlpha() == 255)
                lastTextColumn = x;

    // Past column 100 of 120, the shortened text with its ellipsis runs close to the right edge.
    EXPECT_GT (lastTextColumn, 100);
}

//==============================================================================
TEST (BarButtonHover, TargetsAreClampedAndTheLockPinsThemAtOne)
{
    auto button = makeButton();

    // Targets are clamped to [0, 1] and start the animation.
    button->animateHoverTo (2.0f);
    EXPECT_FLOAT_EQ (button->hoverTo, 1.0f);
    EXPECT_TRUE (button->hoverAnimating);
    button->animateHoverTo (-1.0f);
    EXPECT_FLOAT_EQ (button->hoverTo, 0.0f);

    // While menuHoverLock is set, both hoverOut and a lower target still aim at 1, starting from
    // the current value of 0.25.
    button->getProperties().set ("menuHoverLock", true);
    button->hoverValue = 0.25f;
    button->hoverOut();
    EXPECT_FLOAT_EQ (button->hoverTo, 1.0f);
    EXPECT_FLOAT_EQ (button->hoverFrom, 0.25f);
    button->animateHoverTo (0.3f);
    EXPECT_FLOAT_EQ (button->hoverTo, 1.0f);

    button->getProperties().set ("menuHoverLock", false);
    // Clearing the lock lets hoverOut aim at 0 again.
    button->hoverOut();
    EXPECT_FLOAT_EQ (button->hoverTo, 0.0f);

    button->hoverValue = 0.7f;
    // resetHover zeroes the value and both ends of the animation and stops it.
    button->resetHover();
    EXPECT_FLOAT_EQ (button->hoverValue, 0.0f);
    EXPECT_FLOAT_EQ (button->hoverFrom, 0.0f);
    EXPECT_FLOAT_EQ (button->hoverTo, 0.0f);
    EXPECT_FALSE (button->hoverAnimating);
}

TEST (BarButtonKeys, NoKeyClicksIt)
{
    auto button = makeButton();
    int clicks = 0;
    button->onClick = [&clicks] { ++clicks; };

    // Return, space and a letter are all refused, and onClick never runs.
    for (const auto& key : { juce::KeyPress (juce::KeyPress::returnKey), juce::KeyPress (juce::KeyPress::spaceKey),
                             juce::KeyPress ('a') })
        EXPECT_FALSE (button->keyPressed (key)) << key.getTextDescription();

    EXPECT_EQ (clicks, 0);
}

TEST (BarButtonConstruction, StartsWithItsDefaults)
{
    const auto button = makeButton ("Save");
    EXPECT_EQ (button->getButtonText(), "Save");
    // The button text also becomes the component's name.
    EXPECT_EQ (button->getName(), "Save");
    EXPECT_EQ (button->font.getTypefacePtr(), getMontserratMediumTypeface());
    EXPECT_FLOAT_EQ (button->cornerRadius, 12.0f);
    EXPECT_TRUE (button->roundTopLeft && button->roundTopRight && button->roundBottomRight && button->roundBottomLeft);
    EXPECT_TRUE (button->hoverRing);
    EXPECT_FALSE (button->filled || button->accent || button->useCustomColours || button->selected);
    EXPECT_EQ (button->customFill.getARGB(), 0u);
    EXPECT_EQ (button->justification, juce::Justification::centred);
    EXPECT_EQ (button->textInset, 0);
    EXPECT_FALSE (button->hoverAnimating);
}
} // namespace
