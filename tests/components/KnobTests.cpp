/*
 * Tests the knob widgets: the drag rate of InteractiveSlider, the value text and fade of
 * SmallKnobTextOverlay, and how the knob look-and-feels draw. The Knob fixture drives a rotary
 * slider with synthetic mouse events built by the WidgetTestSupport helpers, and every drag
 * distance is measured from the press point. The overlay tests set its public fields (slider,
 * displayKind, caption) directly and advance its state machine by passing tick explicit
 * millisecond times. The look-and-feel tests render sliders offscreen and read pixels back: a
 * centroid of pointer pixels gives the angle, and alpha along the edges gives the placement.
 */
#include "components/EmbeddedFonts.h"
#include "components/InteractiveSlider.h"
#include "components/OrvantaWhiteSmallKnobVectorLNF.h"
#include "components/PhatLookAndFeel.h"
#include "components/SmallKnobTextOverlay.h"
#include "engine/EmbeddedResources.h"

#include "tests/components/WidgetTestSupport.h"

#include <cmath>

using namespace brunolix::test;

namespace
{
// Fixture slider over 0..100 starting at 0, so the value after a drag is the percentage of the
// range covered; the 80x80 bounds put the press point (40, 40) at the centre.
struct Knob
{
    Knob()
    {
        // With this style, vertical movement changes the value, and these tests move only in y.
        slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        slider.setRange (0.0, 100.0);
        slider.setValue (0.0);
        slider.setBounds (0, 0, 80, 80);
    }

    // Presses at (40, 40) and drags straight up by each distance in turn.
    void drag (std::initializer_list<std::pair<float, juce::ModifierKeys>> steps, juce::ModifierKeys pressMods)
    {
        const juce::Point<float> press { 40.0f, 40.0f };
        // The press uses pressMods, but each step carries its own modifiers, so shift can be
        // pressed or released while the drag is in progress.
        slider.mouseDown (mouseEventAt (slider, press, pressMods));

        // Each distance is counted from the press point, not from the previous step: steps {500,
        // 700} end 700 px above the press.
        for (const auto& [up, mods] : steps)
            slider.mouseDrag (mouseEventAt (slider, press.translated (0.0f, -up), mods, 1, press));

        // Releasing ends the drag, so a later drag call begins from the knob's current value.
        slider.mouseUp (mouseEventAt (slider, press, pressMods, 1, press));
    }

    InteractiveSlider slider;
};

// Left button alone, with no shift.
const auto plain = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);

TEST (InteractiveSlider, FullRangeTakes500PixelsOr4000WithShift)
{
    {
        Knob k;
        // 250 px of the 500 px range span: 250 / 500 × 100 = 50.
        k.drag ({ { 250.0f, plain } }, plain);
        EXPECT_NEAR (k.slider.getValue(), 50.0, 1e-6);
    }
    {
        Knob k;
        // 700 px alone would give 140, so the value is held at the top of the range.
        k.drag ({ { 500.0f, plain }, { 700.0f, plain } }, plain);
        EXPECT_NEAR (k.slider.getValue(), 100.0, 1e-6) << "dragging past the end stays at the end";
    }
    {
        Knob k;
        // With shift the span is 4000 px: 2000 / 4000 × 100 = 50.
        k.drag ({ { 2000.0f, shiftDown() } }, shiftDown());
        EXPECT_NEAR (k.slider.getValue(), 50.0, 1e-6);
    }
}

TEST (InteractiveSlider, ShiftInMidDragChangesTheRateWithoutAJump)
{
    Knob k;
    const juce::Point<float> press { 40.0f, 40.0f };
    k.slider.mouseDown (mouseEventAt (k.slider, press, plain));
    // 100 / 500 × 100 = 20.
    k.slider.mouseDrag (mouseEventAt (k.slider, press.translated (0.0f, -100.0f), plain, 1, press));
    ASSERT_NEAR (k.slider.getValue(), 20.0, 1e-6);

    // Shift pressed: the same position must keep the value; the next 400 px add 10 %.
    k.slider.mouseDrag (mouseEventAt (k.slider, press.translated (0.0f, -100.0f), shiftDown(), 1, press));
    EXPECT_NEAR (k.slider.getValue(), 20.0, 1e-6);
    // The 400 px added under shift: 400 / 4000 × 100 = 10, taking 20 to 30.
    k.slider.mouseDrag (mouseEventAt (k.slider, press.translated (0.0f, -500.0f), shiftDown(), 1, press));
    EXPECT_NEAR (k.slider.getValue(), 30.0, 1e-6);

    // Shift released: back to 500 px for the range, from where the knob is.
    k.slider.mouseDrag (mouseEventAt (k.slider, press.translated (0.0f, -500.0f), plain, 1, press));
    EXPECT_NEAR (k.slider.getValue(), 30.0, 1e-6);
    // 50 more px at the plain rate: 50 / 500 × 100 = 10, taking 30 to 40.
    k.slider.mouseDrag (mouseEventAt (k.slider, press.translated (0.0f, -550.0f), plain, 1, press));
    EXPECT_NEAR (k.slider.getValue(), 40.0, 1e-6);
    k.slider.mouseUp (mouseEventAt (k.slider, press.translated (0.0f, -550.0f), plain, 1, press));

    // A new drag starts afresh.
    k.drag ({ { -50.0f, plain } }, plain);
    EXPECT_NEAR (k.slider.getValue(), 30.0, 1e-6);
}

TEST (InteractiveSlider, DoubleClickReturnsToTheDefault)
{
    Knob k;
    k.slider.setValue (70.0);
    // Enables double-click reset with 25 as the target, away from both the start value 0 and the
    // current value 70.
    k.slider.setDoubleClickReturnValue (true, 25.0);
    k.slider.mouseDoubleClick (mouseEventAt (k.slider, { 40.0f, 40.0f }));
    EXPECT_DOUBLE_EQ (k.slider.getValue(), 25.0);
}

// One row of the parameterised value-text test.
struct ValueTextCase
{
    double value;
    // In the cases below, 0 gives an "hz" suffix and 1 gives a "%" suffix.
    int kind;
    const char* expected;
};

class SmallKnobValueText : public ::testing::TestWithParam<ValueTextCase>
{
};

// Halves go to the even neighbour: 49.5 gives 50, 48.5 gives 48, and 10.5 gives 10.
TEST_P (SmallKnobValueText, RoundsHalvesToEven)
{
    juce::Slider knob;
    // The range spans every case value, including −0.4, so setValue does not clamp them.
    knob.setRange (-1000.0, 20000.0);
    knob.setValue (GetParam().value);

    SmallKnobTextOverlay overlay;
    // The overlay reads the value through this pointer, so the knob has to outlive its use.
    overlay.slider = &knob;
    overlay.displayKind = GetParam().kind;
    EXPECT_EQ (overlay.getValueText(), juce::String (GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P (Cases, SmallKnobValueText,
                          ::testing::Values (ValueTextCase { 49.5, 1, "50%" }, ValueTextCase { 48.5, 1, "48%" },
                                             ValueTextCase { 100.0, 1, "100%" }, ValueTextCase { 0.49, 1, "0%" },
                                             ValueTextCase { 120.4, 0, "120hz" }, ValueTextCase { 20000.0, 0, "20000hz" },
                                             ValueTextCase { 10.5, 0, "10hz" }, ValueTextCase { -0.4, 1, "0%" }),
                          [] (const auto& row)
                          {
                              // Builds a readable, unique test name from the value and the display
                              // kind.
                              return brunolix::test::caseNameFrom (row.param.value) + (row.param.kind == 0 ? "_Hz" : "_Percent");
                          });

// With no slider set, both getValueText and beginValueDisplay leave the text empty.
TEST (SmallKnobTextOverlay, WithoutAKnobTheValueTextIsEmpty)
{
    SmallKnobTextOverlay overlay;
    EXPECT_TRUE (overlay.getValueText().isEmpty());
    overlay.beginValueDisplay();
    EXPECT_TRUE (overlay.valueText.isEmpty());
}

// Moves through idle, dragging, holding and fading: the value holds for 1500 ms after the drag
// ends, then fades back to the caption.
TEST (SmallKnobTextOverlay, HoldsTheValueThenFadesBackToTheCaption)
{
    juce::Slider knob;
    knob.setRange (0.0, 100.0);
    knob.setValue (49.5);

    SmallKnobTextOverlay overlay;
    overlay.slider = &knob;
    overlay.displayKind = 1;
    overlay.caption = "mix";

    // This start time is 256 ms below the 32-bit wrap, so t0 + 1499 wraps to 1243; elapsed time
    // must come from unsigned subtraction for the checks below to pass.
    const juce::uint32 t0 = 0xFFFFFF00u; // the fade must survive the counter's wrap
    // A tick with no display in progress leaves the overlay idle.
    overlay.tick (t0);
    EXPECT_EQ (overlay.state, SmallKnobTextOverlay::idle);

    // Starting a display formats the current value: 49.5 as a percentage gives "50%".
    overlay.beginValueDisplay();
    EXPECT_EQ (overlay.valueText, "50%");
    knob.setValue (48.5);
    // During a drag, updateValueText reads the knob again.
    overlay.updateValueText();
    EXPECT_EQ (overlay.valueText, "48%");

    // Records t0 as the start of the hold.
    overlay.endValueDisplay (t0);
    knob.setValue (70.0);
    overlay.updateValueText(); // only a drag updates the text
    EXPECT_EQ (overlay.valueText, "48%");

    // 1 ms before the hold ends, the value is still shown at full opacity.
    overlay.tick (t0 + 1499);
    EXPECT_EQ (overlay.state, SmallKnobTextOverlay::holding);
    EXPECT_FLOAT_EQ (overlay.valueAlpha, 1.0f);

    // The fade starts here at alpha 1, then counts down from this tick.
    overlay.tick (t0 + 1500);
    EXPECT_EQ (overlay.state, SmallKnobTextOverlay::fading);
    EXPECT_FLOAT_EQ (overlay.valueAlpha, 1.0f);

    // 75 ms into the fade the alpha is halfway.
    overlay.tick (t0 + 1575);
    EXPECT_NEAR (overlay.valueAlpha, 0.5f, 1e-4f);

    // A new drag in mid-fade shows the value at once, at full strength.
    overlay.beginValueDisplay();
    EXPECT_EQ (overlay.state, SmallKnobTextOverlay::dragging);
    EXPECT_FLOAT_EQ (overlay.valueAlpha, 1.0f);
    EXPECT_EQ (overlay.valueText, "70%");

    // The hold would end at t0 + 3500, but the next tick does not come until t0 + 9000.
    overlay.endValueDisplay (t0 + 2000);
    // However late the tick that ends the hold, the fade starts there; a late tick in the fade ends it.
    overlay.tick (t0 + 9000);
    EXPECT_EQ (overlay.state, SmallKnobTextOverlay::fading);
    EXPECT_FLOAT_EQ (overlay.valueAlpha, 1.0f);
    // 400 ms after that late start is past the end of the fade, so the overlay is idle and
    // transparent.
    overlay.tick (t0 + 9400);
    EXPECT_EQ (overlay.state, SmallKnobTextOverlay::idle);
    EXPECT_FLOAT_EQ (overlay.valueAlpha, 0.0f);
}

// The overlay lies over its knob, and clicks must reach the knob.
TEST (SmallKnobTextOverlay, TakesNoClicks)
{
    SmallKnobTextOverlay overlay;
    // Both start true, so the test sees the getter actually write false.
    bool self = true, children = true;
    overlay.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_FALSE (children);
}

// Brightness-weighted centre of the light pointer pixels, relative to the box centre.
juce::Point<float> pointerDirection (const juce::Image& image, juce::Rectangle<int> box)
{
    // Each pixel that passes both the brightness and the alpha threshold counts once toward the
    // mean position.
    double sx = 0.0, sy = 0.0, n = 0.0;

    for (int y = box.getY(); y < box.getBottom(); ++y)
        for (int x = box.getX(); x < box.getRight(); ++x)
            if (image.getPixelAt (x, y).getBrightness() > 0.7f && image.getPixelAt (x, y).getAlpha() > 200)
            {
                sx += x;
                sy += y;
                n += 1.0;
            }

    // Returns the zero point when no pixel qualifies.
    if (n == 0.0)
        return {};

    // Offset from the box centre; screen y grows downward, so a pointer at the top has a negative
    // y.
    return { (float) (sx / n) - box.toFloat().getCentreX(), (float) (sy / n) - box.toFloat().getCentreY() };
}

TEST (PhatLookAndFeel, RotatesTheKnobImageToTheValueAndCentresItOnTheShorterSide)
{
    PhatLookAndFeel lnf (makeTestKnobImage());

    struct Case
    {
        double value;
        float expectedAngle; // of the pointer, clockwise from 12 o'clock
    };

    // JUCE's default rotary range runs from 1.2π to 2.8π: 7 o'clock to 5 o'clock.
    for (const auto& c : { Case { 0.0, 1.2f * juce::MathConstants<float>::pi },
                           Case { 0.5, 2.0f * juce::MathConstants<float>::pi },
                           Case { 1.0, 2.8f * juce::MathConstants<float>::pi } })
    {
        InteractiveSlider knob;
        knob.setLookAndFeel (&lnf);
        knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        knob.setRange (0.0, 1.0);
        knob.setValue (c.value);
        // The box is wider than tall, so an 80 px knob centred in it spans x 20..99.
        knob.setBounds (0, 0, 120, 80); // wider than tall

        const auto image = render (knob);
        const auto dir = pointerDirection (image, { 0, 0, 120, 80 });
        // atan2 (x, −y) measures clockwise from 12 o'clock: a pointer straight to the right, (d,
        // 0), gives π/2.
        const auto angle = std::atan2 (dir.x, -dir.y);
        // remainder maps the difference into [−π, π], so 2.8π and the 0.8π that atan2 returns
        // compare equal.
        EXPECT_NEAR (std::remainder (angle - c.expectedAngle, juce::MathConstants<float>::twoPi), 0.0f, 0.05f)
            << "value " << c.value;

        // 80 px high box: the knob is 80 px across, centred horizontally, nothing outside x 20..100.
        for (int y = 0; y < 80; ++y)
        {
            // Columns 19 and 100 lie just outside the knob's 20..99 span.
            EXPECT_EQ (image.getPixelAt (19, y).getAlpha(), 0);
            EXPECT_EQ (image.getPixelAt (100, y).getAlpha(), 0);
        }

        // Columns 22 and 97 at mid height lie inside the knob and must be opaque.
        EXPECT_GT (image.getPixelAt (22, 40).getAlpha(), 200);
        EXPECT_GT (image.getPixelAt (97, 40).getAlpha(), 200);
        // Detaches the look-and-feel before the loop ends.
        knob.setLookAndFeel (nullptr);
    }
}

TEST (PhatLookAndFeel, FallsBackToTheStandardKnobWithoutAnImage)
{
    // A default juce::Image is invalid, which is what selects the fallback.
    PhatLookAndFeel lnf { juce::Image() };
    juce::LookAndFeel_V4 standard;

    InteractiveSlider knob;
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setRange (0.0, 1.0);
    knob.setValue (0.3);
    knob.setBounds (0, 0, 80, 80);

    // The reference is rendered with the standard look-and-feel on the same slider.
    knob.setLookAndFeel (&standard);
    const auto expected = render (knob);
    knob.setLookAndFeel (&lnf);
    const auto actual = render (knob);
    knob.setLookAndFeel (nullptr);

    int differing = 0, drawn = 0;

    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 80; ++x)
        {
            differing += expected.getPixelAt (x, y) != actual.getPixelAt (x, y) ? 1 : 0;
            drawn += actual.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
        }

    // Every pixel must match the standard rendering.
    EXPECT_EQ (differing, 0);
    // Two empty renders would also differ nowhere, so this also checks that a knob was drawn at
    // all.
    EXPECT_GT (drawn, 500);
}

TEST (PhatLookAndFeel, DecodesTheEmbeddedKnobImageOnceAndLeavesTheImageCacheAlone)
{
    // The default constructor loads the knob from the embedded resources.
    PhatLookAndFeel lnf;

    if (! lnf.getKnobImage().isValid())
        GTEST_SKIP() << "the knob image is not embedded in this build";

    EXPECT_EQ (lnf.getKnobImage().getWidth(), 160);
    EXPECT_EQ (lnf.getKnobImage().getHeight(), 160);

    // Every paint draws from the one bitmap decoded with the look-and-feel.
    const auto* decoded = lnf.getKnobImage().getPixelData();
    InteractiveSlider knob;
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setRange (0.0, 1.0);
    knob.setBounds (0, 0, 80, 80);
    knob.setLookAndFeel (&lnf);

    for (const auto value : { 0.2, 0.7 })
    {
        knob.setValue (value);
        render (knob);
        EXPECT_EQ (lnf.getKnobImage().getPixelData(), decoded);
    }

    knob.setLookAndFeel (nullptr);

    // JUCE's image cache keys an image by its data's address; it must hold none of ours, as its purge
    // timer would be left running for JUCE's shutdown to stop from the host's thread.
    int size = 0;
    // Looks up the same embedded bytes the look-and-feel decodes.
    const auto* data = EmbeddedResources::getNamedResource ("TAV_RUVELLES_OD_KNOB_png", size);
    ASSERT_NE (data, nullptr);
    // The key is built from the data's address, matching how such a cache entry would be stored.
    EXPECT_FALSE (juce::ImageCache::getFromHashCode ((juce::int64) (juce::pointer_sized_int) data).isValid());
}

TEST (PhatLookAndFeel, DrawsTextInTheEmbeddedTypefaces)
{
    PhatLookAndFeel lnf { juce::Image() };
    // Typeface pointers are compared, so the font must resolve to the very instance the getters
    // return.
    EXPECT_EQ (lnf.getTypefaceForFont (juce::Font (12.0f)), getMontserratMediumTypeface());
    EXPECT_EQ (lnf.getTypefaceForFont (juce::Font ("Montserrat", 12.0f, juce::Font::bold)), getMontserratBoldTypeface());
}

TEST (OrvantaWhiteSmallKnobVectorLNF, DotSitsAtSevenNoonAndFiveOClock)
{
    // The look-and-feel is a shared instance: two calls yield the same object.
    auto& lnf = OrvantaWhiteSmallKnobVectorLNF::getSharedInstance();
    EXPECT_EQ (&lnf, &OrvantaWhiteSmallKnobVectorLNF::getSharedInstance());

    struct Case
    {
        double value;
        float expectedAngle;
    };

    // These angles are in atan2's (−π, π] form, so 7 o'clock is −0.8π, which is 1.2π − 2π, and no
    // wrapping is needed.
    for (const auto& c : { Case { 0.0, -0.8f * juce::MathConstants<float>::pi },
                           Case { 0.5, 0.0f },
                           Case { 1.0, 0.8f * juce::MathConstants<float>::pi } })
    {
        // Without a text box, the knob fills the whole 64x64 bounds.
        juce::Slider knob (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
        knob.setLookAndFeel (&lnf);
        knob.setRange (0.0, 1.0);
        knob.setValue (c.value);
        knob.setBounds (0, 0, 64, 64);
        const auto image = render (knob);
        knob.setLookAndFeel (nullptr);

        // The sample near the top is excused at 0.5, where the dot sits at 12 o'clock.
        EXPECT_TRUE (isNear (image.getPixelAt (32, 6), juce::Colour (0xFFE6E7E8)) || c.value == 0.5);
        EXPECT_TRUE (isNear (image.getPixelAt (32, 52), juce::Colour (0xFFE6E7E8)));

        // Dark pixels' centre: 0.625 r = 20 px from the centre.
        double sx = 0.0, sy = 0.0, n = 0.0;
        // Adding 0.5 uses pixel centres, so the mean compares directly with the geometric centre
        // (32, 32).
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                if (image.getPixelAt (x, y).getAlpha() > 250 && image.getPixelAt (x, y).getBrightness() < 0.3f)
                {
                    sx += x + 0.5;
                    sy += y + 0.5;
                    n += 1.0;
                }

        // More than 20 dark pixels are needed, so a few stray ones cannot pass.
        ASSERT_GT (n, 20.0);
        const auto dx = (float) (sx / n) - 32.0f, dy = (float) (sy / n) - 32.0f;
        // 20 px is 0.625 of the 32 px radius.
        EXPECT_NEAR (std::hypot (dx, dy), 20.0f, 0.6f);
        EXPECT_NEAR (std::atan2 (dx, -dy), c.expectedAngle, 0.04f) << "value " << c.value;
    }
}

TEST (KnobGallery, FourPedalKnobsAndThreeCaptionedSmallKnobs)
{
    PhatLookAndFeel phat (makeTestKnobImage());
    juce::Component board;
    board.setSize (480, 300);

    InteractiveSlider pedal[4];
    const double pedalValues[] = { 0.0, 0.35, 0.7, 1.0 };

    for (int i = 0; i < 4; ++i)
    {
        auto& k = pedal[i];
        k.setLookAndFeel (&phat);
        k.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        k.setRange (0.0, 1.0);
        k.setValue (pedalValues[i]);
        // Knobs 112 px apart at x 16, 128, 240 and 352; the last ends at 432, inside the 480 px
        // board.
        k.setBounds (16 + i * 112, 16, 80, 80);
        board.addAndMakeVisible (k);
    }

    InteractiveSlider small[3];
    SmallKnobTextOverlay captions[3];
    const char* names[] = { "hpf", "mix", "lpf" };
    const double values[] = { 120.4, 49.5, 20000.0 };

    for (int i = 0; i < 3; ++i)
    {
        small[i].setLookAndFeel (&OrvantaWhiteSmallKnobVectorLNF::getSharedInstance());
        small[i].setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        // The middle knob runs 0..100 for a percentage; the others run 10..20000 for frequencies.
        small[i].setRange (i == 1 ? 0.0 : 10.0, i == 1 ? 100.0 : 20000.0);
        small[i].setValue (values[i]);
        small[i].setBounds (96 + i * 104, 140, 64, 64);
        board.addAndMakeVisible (small[i]);

        captions[i].slider = &small[i];
        captions[i].caption = names[i];
        captions[i].displayKind = i == 1 ? 1 : 0;
        // Each caption strip sits 8 px below its knob, which ends at y 204.
        captions[i].setBounds (96 + i * 104, 212, 64, 16);
        board.addAndMakeVisible (captions[i]);
    }

    // The middle overlay shows its value, as while its knob is dragged.
    captions[1].beginValueDisplay();

    // Rendered at scale 2 on a dark background, so image coordinates are double the component
    // coordinates.
    const auto image = render (board, 2.0f, juce::Colour (0xFF383838));
    // Saves the gallery image for visual inspection.
    savePng (image, "knobs");

    for (auto& k : pedal)
        k.setLookAndFeel (nullptr);
    for (auto& k : small)
        k.setLookAndFeel (nullptr);

    // Captions are drawn in white: light pixels under each small knob.
    for (int i = 0; i < 3; ++i)
    {
        int light = 0;
        // Doubled bounds of the caption strip: y 424..455, x from 192 + 208 i.
        for (int y = 212 * 2; y < 228 * 2; ++y)
            for (int x = (96 + i * 104) * 2; x < (160 + i * 104) * 2; ++x)
                light += image.getPixelAt (x, y).getBrightness() > 0.8f ? 1 : 0;
        EXPECT_GT (light, 30) << names[i];
    }
}
} // namespace
