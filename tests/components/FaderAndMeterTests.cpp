/*
 * Tests the IOVerticalSlider fader, the SimpleVUMeter bar and the stripNegativeZero text helper.
 * The Fader fixture sets a -24..24 dB slider of 60 by 266 px. Its tests feed mouseEventAt events
 * into mouseDown, mouseDrag and mouseUp, and advance the readout's timed states by passing
 * explicit times to tick. MeterRig hands level and playing to the meter through setSources lambdas
 * and advances a manual clock in 33 ms update steps, which keeps the meter's rise and fall
 * deterministic. The last tests render meters and a two-fader board to images, check pixel colours
 * at traced positions and save PNGs.
 */
#include "components/IOVerticalSlider.h"
#include "components/SimpleVUMeter.h"

#include "tests/components/WidgetTestSupport.h"

#include <cmath>
#include <limits>

using namespace brunolix::test;

namespace
{
// The left button with no Shift: the modifiers of a plain click or drag, as opposed to
// shiftDown().
const auto plain = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);

struct StripCase
{
    const char* text;
    const char* expected;
};

class StripNegativeZero : public ::testing::TestWithParam<StripCase>
{
};

TEST_P (StripNegativeZero, RemovesTheSignOfZeroOnly)
{
    EXPECT_EQ (stripNegativeZero (GetParam().text), juce::String (GetParam().expected));
}

// Only a minus before a number whose digits are all zero is removed, with either "." or "," as the
// decimal mark. "-0.5" and "-0.01" keep their sign. "-.0", with no digit before the mark, is left
// alone, as are a bare "-", "-inf" and the empty string. NamedBy names each test after its input
// text.
INSTANTIATE_TEST_SUITE_P (Cases, StripNegativeZero,
                          ::testing::Values (StripCase { "-0.0 dB", "0.0 dB" }, StripCase { "-0", "0" },
                                             StripCase { "-0.00 dB", "0.00 dB" }, StripCase { "-0,0 dB", "0,0 dB" },
                                             StripCase { "-0.5 dB", "-0.5 dB" }, StripCase { "-0.01 dB", "-0.01 dB" },
                                             StripCase { "-12.0 dB", "-12.0 dB" }, StripCase { "-.0", "-.0" },
                                             StripCase { "-", "-" }, StripCase { "-inf dB", "-inf dB" },
                                             StripCase { "3.0 dB", "3.0 dB" }, StripCase { "", "" }),
                          brunolix::test::NamedBy<&StripCase::text> {});

// yFor maps values linearly onto the track: +24 gives 14, +12 gives 14 + 44 = 58, 0 gives 14 + 88
// = 102 and -24 gives 190. The tests use it to press exactly on a value.
struct Fader
{
    Fader()
    {
        slider.setRange (-24.0, 24.0);
        slider.setValue (0.0);
        slider.setBounds (0, 0, 60, 266);
        slider.resetThumbSize();
        // Two decimals make the readouts look like "0.00 dB", the form the readout test expects.
        slider.textFromValueFunction = [] (double v) { return juce::String (v, 2) + " dB"; };
    }

    // y of the value on the track: 14 at the top, 190 at the bottom.
    static float yFor (double value) { return 14.0f + 176.0f * (float) (1.0 - (value + 24.0) / 48.0); }

    // "IN" is the caption that the readout shows whenever no value is displayed.
    IOVerticalSlider slider { "IN" };
};

TEST (IOVerticalSlider, TrackAreaAndClickableZoneFollowFromTheSize)
{
    Fader f;
    // The 8 px track is centred in the 60 px width (26 + 4 = 30). Its top inset of 14 equals the
    // thumb radius checked next.
    EXPECT_EQ (f.slider.getTrackArea(), juce::Rectangle<float> (26.0f, 14.0f, 8.0f, 176.0f));
    EXPECT_EQ (f.slider.getLookAndFeel().getSliderThumbRadius (f.slider), 14);

    struct Case
    {
        int x, y;
        bool hit;
    };

    // Rows 0 to 203 are clickable across the whole width 0..59. 204 is the track bottom 190 plus
    // the thumb radius 14, so y 204 and 240, y -1 and x 60 all miss.
    for (const auto& c : { Case { 30, 0, true }, Case { 30, -1, false }, Case { 0, 203, true }, Case { 59, 203, true },
                           Case { 30, 204, false }, Case { 60, 100, false }, Case { 30, 240, false } })
        EXPECT_EQ (f.slider.hitTest (c.x, c.y), c.hit) << c.x << ", " << c.y;
}

TEST (IOVerticalSlider, PlainClickJumpsShiftClickLeavesTheValue)
{
    Fader f;
    const juce::Point<float> quarterFromTop { 30.0f, Fader::yFor (12.0) };

    // A Shift press without a drag must leave the value at 0. The plain press on the same spot
    // then jumps to 12, the value under y 58.
    f.slider.mouseDown (mouseEventAt (f.slider, quarterFromTop, shiftDown()));
    f.slider.mouseUp (mouseEventAt (f.slider, quarterFromTop, shiftDown()));
    EXPECT_DOUBLE_EQ (f.slider.getValue(), 0.0);

    f.slider.mouseDown (mouseEventAt (f.slider, quarterFromTop, plain));
    f.slider.mouseUp (mouseEventAt (f.slider, quarterFromTop, plain));
    EXPECT_NEAR (f.slider.getValue(), 12.0, 1e-6);
}

TEST (IOVerticalSlider, ShiftDragIsFineAndShiftInMidDragDoesNotJump)
{
    Fader f;
    const juce::Point<float> press { 30.0f, Fader::yFor (0.0) };

    // A fine drag: 4000 px for the 48 dB range.
    f.slider.mouseDown (mouseEventAt (f.slider, press, shiftDown()));
    // The fine rate is 48 dB over 4000 px, or 0.012 dB per pixel, so 1000 px upward adds 12 dB.
    // The last argument is the press position that the drag is measured from.
    f.slider.mouseDrag (mouseEventAt (f.slider, press.translated (0.0f, -1000.0f), shiftDown(), 1, press));
    EXPECT_NEAR (f.slider.getValue(), 12.0, 1e-6);
    f.slider.mouseUp (mouseEventAt (f.slider, press.translated (0.0f, -1000.0f), shiftDown(), 1, press));

    // A plain drag follows the mouse on the track; Shift then slows it down from where it is.
    f.slider.setValue (0.0);
    f.slider.mouseDown (mouseEventAt (f.slider, press, plain));
    const juce::Point<float> atTwelve { 30.0f, Fader::yFor (12.0) };
    f.slider.mouseDrag (mouseEventAt (f.slider, atTwelve, plain, 1, press));
    ASSERT_NEAR (f.slider.getValue(), 12.0, 1e-4);
    // Pressing Shift without moving must not change the value, so the fine drag has to start again
    // from the current value instead of rescaling the distance already covered.
    f.slider.mouseDrag (mouseEventAt (f.slider, atTwelve, shiftDown(), 1, press));
    EXPECT_NEAR (f.slider.getValue(), 12.0, 1e-4);
    // 500 px more at 0.012 dB/px adds 6 dB: 12 + 6 = 18.
    f.slider.mouseDrag (mouseEventAt (f.slider, atTwelve.translated (0.0f, -500.0f), shiftDown(), 1, press));
    EXPECT_NEAR (f.slider.getValue(), 18.0, 1e-4);
    f.slider.mouseUp (mouseEventAt (f.slider, atTwelve.translated (0.0f, -500.0f), shiftDown(), 1, press));

    // The next plain press snaps to the mouse again.
    f.slider.mouseDown (mouseEventAt (f.slider, press, plain));
    f.slider.mouseUp (mouseEventAt (f.slider, press, plain));
    EXPECT_NEAR (f.slider.getValue(), 0.0, 1e-4);
}

TEST (IOVerticalSlider, ReadoutHoldsTheValueThenReturnsToTheCaption)
{
    Fader f;
    EXPECT_EQ (f.slider.getReadoutText(), "IN");

    f.slider.setValue (-0.001); // reads "-0.00 dB"
    const juce::Point<float> press { 30.0f, Fader::yFor (0.0) };
    f.slider.mouseDown (mouseEventAt (f.slider, press, shiftDown()));
    EXPECT_EQ (f.slider.state, IOVerticalSlider::dragging);
    // The value -0.001 formats as "-0.00 dB", and the readout passes it through stripNegativeZero.
    EXPECT_EQ (f.slider.getReadoutText(), "0.00 dB");

    // The hold starts at some moment inside mouseUp. Reading the counter before and after brackets
    // that moment: before + 1499 is surely under 1500 ms, and after + 1500 surely at or past it.
    const auto before = juce::Time::getMillisecondCounter();
    f.slider.mouseUp (mouseEventAt (f.slider, press, shiftDown()));
    const auto after = juce::Time::getMillisecondCounter();
    EXPECT_EQ (f.slider.state, IOVerticalSlider::holding);

    f.slider.tick (before + 1499);
    EXPECT_EQ (f.slider.state, IOVerticalSlider::holding);
    EXPECT_EQ (f.slider.getReadoutText(), "0.00 dB");

    const auto fadeStart = after + 1500;
    f.slider.tick (fadeStart);
    EXPECT_EQ (f.slider.state, IOVerticalSlider::fadingValueOut);
    EXPECT_FLOAT_EQ (f.slider.readoutAlpha, 1.0f);

    // The value fades out over 250 ms, so 125 ms in the alpha is 0.5. At 250 ms the caption takes
    // over at alpha 0 and fades in over the next 250 ms.
    f.slider.tick (fadeStart + 125);
    EXPECT_NEAR (f.slider.readoutAlpha, 0.5f, 1e-4f);
    f.slider.tick (fadeStart + 250);
    EXPECT_EQ (f.slider.state, IOVerticalSlider::fadingCaptionIn);
    EXPECT_EQ (f.slider.getReadoutText(), "IN");
    EXPECT_FLOAT_EQ (f.slider.readoutAlpha, 0.0f);

    f.slider.tick (fadeStart + 375);
    EXPECT_NEAR (f.slider.readoutAlpha, 0.5f, 1e-4f);

    // A press in mid-fade shows the value at full strength at once.
    f.slider.mouseDown (mouseEventAt (f.slider, press, shiftDown()));
    EXPECT_TRUE (f.slider.showingReadout);
    EXPECT_FLOAT_EQ (f.slider.readoutAlpha, 1.0f);
    f.slider.mouseUp (mouseEventAt (f.slider, press, shiftDown()));

    // Counted from after the second release: 1500 ms of hold, 250 ms of fade-out and 250 ms of
    // fade-in end back at idle with full alpha.
    const auto later = juce::Time::getMillisecondCounter() + 1500;
    f.slider.tick (later);
    f.slider.tick (later + 250);
    f.slider.tick (later + 500);
    EXPECT_EQ (f.slider.state, IOVerticalSlider::idle);
    EXPECT_FLOAT_EQ (f.slider.readoutAlpha, 1.0f);
}

//==============================================================================
struct MeterRig
{
    // The first update records the starting time, so the first step of run covers 33 ms. The
    // lambdas capture this, so the rig must stay in place for as long as the meter calls them.
    explicit MeterRig (juce::uint32 start = 100000) : now (start)
    {
        meter.setBounds (0, 0, 8, 176);
        meter.setVisible (true);
        meter.setSources ([this] { return level; }, [this] { return playing; });
        meter.update (now);
    }

    // Updates every 33 ms, as the editor does, for the given time.
    void run (int milliseconds)
    {
        // Steps while t < milliseconds: run (33) is one step and run (1000) is 31 steps, because
        // 30 × 33 = 990 is still below 1000.
        for (int t = 0; t < milliseconds; t += 33)
        {
            now += 33;
            meter.update (now);
        }
    }

    float level = 0.0f;
    bool playing = true;
    juce::uint32 now;
    SimpleVUMeter meter;
};

TEST (SimpleVUMeter, RisesFastFallsSlower)
{
    MeterRig rig;
    rig.level = 1.0f;

    int riseMs = 0;
    float previous = 0.0f;

    // The 2000 ms cap ends the loop if the bar never reaches 0.9, and the check inside requires
    // the rise never to step back.
    while (rig.meter.getDisplayLevel() < 0.9f && riseMs < 2000)
    {
        rig.run (33);
        riseMs += 33;
        EXPECT_GE (rig.meter.getDisplayLevel(), previous);
        previous = rig.meter.getDisplayLevel();
    }

    // After another second, the display must have practically reached the target of 1.
    rig.run (1000);
    EXPECT_GT (rig.meter.getDisplayLevel(), 0.999f);

    rig.level = 0.0f;
    int fallMs = 0;

    while (rig.meter.getDisplayLevel() > 0.1f && fallMs < 5000)
    {
        rig.run (33);
        fallMs += 33;
    }

    // About 2.3 time constants each: 50 ms up, 200 ms down.
    EXPECT_GE (riseMs, 66);
    EXPECT_LE (riseMs, 200);
    EXPECT_GE (fallMs, 330);
    EXPECT_LE (fallMs, 600);
}

TEST (SimpleVUMeter, StoppedTransportDropsTheResidueOnTheThirdQuietUpdateThroughTheFallLimit)
{
    MeterRig rig;
    rig.level = 1.0f;
    rig.run (2000);

    // With the transport stopped, 0.0004 lies below the 0.0006 that does cross the threshold. It
    // counts as residue, yet the target keeps it for two quiet updates.
    rig.playing = false;
    rig.level = 0.0004f;
    rig.run (33);
    rig.run (33);
    EXPECT_FLOAT_EQ (rig.meter.getTargetLevel(), 0.0004f);

    const auto beforeThird = rig.meter.getDisplayLevel();
    rig.run (33);
    EXPECT_FLOAT_EQ (rig.meter.getTargetLevel(), 0.0f);
    EXPECT_GT (rig.meter.getDisplayLevel(), 0.0f);
    // Dropping the target to 0 may not drop the bar at once: one 33 ms step falls by at most 10
    // per second × 0.033 s = 0.33.
    EXPECT_GE (rig.meter.getDisplayLevel(), beforeThird - 10.0f * 0.033f - 1e-5f);

    rig.run (2000);
    EXPECT_LE (rig.meter.getDisplayLevel(), SimpleVUMeter::silenceThreshold) << "an empty bar";

    // A level above the silence threshold counts as signal even with the transport stopped.
    rig.level = 0.5f;
    rig.run (33);
    EXPECT_FLOAT_EQ (rig.meter.getTargetLevel(), 0.5f);
}

TEST (SimpleVUMeter, OutOfRangeLevelsAreClampedAndLongPausesCapped)
{
    struct Case
    {
        float level;
        float target;
    };

    // Above 1 clamps to 1 and below 0 clamps to 0. NaN and +infinity both become 0, not 1.
    for (const auto& c : { Case { 4.0f, 1.0f }, Case { -1.0f, 0.0f }, Case { std::numeric_limits<float>::quiet_NaN(), 0.0f },
                           Case { std::numeric_limits<float>::infinity(), 0.0f } })
    {
        MeterRig rig;
        rig.level = c.level;
        rig.run (33);
        EXPECT_FLOAT_EQ (rig.meter.getTargetLevel(), c.target) << c.level;
    }

    // The first update after a long pause steps as if 250 ms had passed.
    MeterRig paused, quarter;
    paused.level = quarter.level = 1.0f;
    // A 5000 ms gap is stepped like 250 ms. The result stays under 0.999, so the cap does not
    // simply complete the rise.
    paused.meter.update (paused.now + 5000);
    quarter.meter.update (quarter.now + 250);
    EXPECT_FLOAT_EQ (paused.meter.getDisplayLevel(), quarter.meter.getDisplayLevel());
    EXPECT_LT (paused.meter.getDisplayLevel(), 0.999f);
}

TEST (SimpleVUMeter, AnUpdateWhenTheCounterReadsZeroIsTimedLikeAnyOther)
{
    // The counter passes 0 every 49.7 days; a pause that begins there is capped like any other.
    MeterRig atZero (0), elsewhere;
    atZero.level = elsewhere.level = 1.0f;
    atZero.meter.update (atZero.now + 5000);
    elsewhere.meter.update (elsewhere.now + 5000);
    EXPECT_FLOAT_EQ (atZero.meter.getDisplayLevel(), elsewhere.meter.getDisplayLevel());
}

TEST (SimpleVUMeter, HiddenMeterKeepsItsLevelAndOnlyAdvancesItsClock)
{
    MeterRig rig;
    rig.level = 0.8f;
    rig.run (1000);
    const auto shown = rig.meter.getDisplayLevel();

    rig.meter.setVisible (false);
    rig.level = 0.0f;
    // While hidden, the level drops to 0 but the bar stays put; only the meter's clock moves on.
    rig.run (1000);
    EXPECT_FLOAT_EQ (rig.meter.getDisplayLevel(), shown);

    // Shown again, the next step covers 33 ms, not the hidden second.
    rig.meter.setVisible (true);
    rig.run (33);
    // 10 per second over 0.034 s bounds one 33 ms step. A step covering the hidden second would
    // fall much further.
    EXPECT_GT (rig.meter.getDisplayLevel(), shown - 10.0f * 0.034f);

    // Detached, it ignores updates.
    rig.meter.detach();
    const auto detached = rig.meter.getDisplayLevel();
    rig.level = 1.0f;
    // After detach, even a rising level over 500 ms leaves the display unchanged.
    rig.run (500);
    EXPECT_FLOAT_EQ (rig.meter.getDisplayLevel(), detached);
}

TEST (SimpleVUMeter, RepaintsOnlyWhenTheBarVisiblyMoves)
{
    MeterRig rig;
    int repaints = 0;
    // The counter, installed as the cached image, counts repaint requests. It is zeroed after
    // installing so that only the requests caused by updates are counted.
    rig.meter.setCachedComponentImage (new RepaintCounter (repaints));
    repaints = 0;

    rig.level = 0.0f;
    rig.run (1000);
    EXPECT_EQ (repaints, 0) << "silence costs no painting";

    rig.level = 0.0006f; // crosses the silence threshold: one repaint, though it moves less than 0.002
    rig.run (1000);
    EXPECT_GE (repaints, 1);
    EXPECT_LE (repaints, 2);

    rig.level = 0.5f;
    rig.run (2000);
    const auto settled = repaints;
    // A rise from 0 to 0.5 over two seconds must take several visible steps, each asking for a
    // repaint.
    EXPECT_GT (settled, 5);

    rig.run (2000);
    EXPECT_EQ (repaints, settled) << "a steady level costs no painting";

    rig.level = 0.5015f; // below the 0.002 step
    rig.run (2000);
    EXPECT_EQ (repaints, settled);

    // Takes the counter off the meter before repaints, declared after the rig, goes out of scope.
    rig.meter.setCachedComponentImage (nullptr);
}

// 100 updates of 33 ms, 3.3 s in all, let the display settle on the fixed level. A null playing
// source leaves the transport state unset.
juce::Image renderMeterAt (float level, int height)
{
    SimpleVUMeter meter;
    meter.setBounds (0, 0, 8, height);
    meter.setVisible (true);
    meter.setSources ([level] { return level; }, nullptr);

    juce::uint32 now = 1000;
    for (int i = 0; i < 100; ++i)
        meter.update (now += 33);

    return render (meter);
}

TEST (SimpleVUMeter, BarIsWhiteWithARedTopSixteenPixels)
{
    const juce::Colour red (0xFFC01C2C), white (0xFFFFFFFF), background (0xFF2D2D2D);

    {
        const auto full = renderMeterAt (1.0f, 176);
        savePng (full, "meter-full");

        // The rows 0 to 3 and 172 to 175 at the bar's ends are left unchecked. Rows 4 to 15 must
        // be red and 16 to 171 white.
        for (int y = 4; y < 16; ++y)
            EXPECT_TRUE (isNear (full.getPixelAt (4, y), red)) << y;
        for (int y = 16; y < 172; ++y)
            EXPECT_TRUE (isNear (full.getPixelAt (4, y), white)) << y;
    }
    {
        // A bar whose top is 40 px down stays clear of the red zone.
        const auto low = renderMeterAt (136.0f / 176.0f, 176);
        for (int y = 0; y < 176; ++y)
        {
            EXPECT_FALSE (isNear (low.getPixelAt (4, y), red, 40)) << y;
            if (y < 39)
            {
                EXPECT_TRUE (isNear (low.getPixelAt (4, y), background)) << y;
            }
            else if (y > 41)
            {
                EXPECT_TRUE (isNear (low.getPixelAt (4, y), white)) << y;
            }
        }
    }
    {
        // A bar reaching 8 px into the zone is red there only.
        const auto high = renderMeterAt (168.0f / 176.0f, 176);
        EXPECT_TRUE (isNear (high.getPixelAt (4, 4), background));
        EXPECT_TRUE (isNear (high.getPixelAt (4, 12), red));
        EXPECT_TRUE (isNear (high.getPixelAt (4, 20), white));
    }
}

TEST (FaderGallery, TwoFadersWithTheirMeters)
{
    juce::Component board;
    board.setSize (200, 290);

    IOVerticalSlider in ("IN"), out ("OUT");
    SimpleVUMeter inMeter, outMeter;
    const float inLevel = 0.55f, outLevel = 0.97f;

    for (auto* f : { &in, &out })
    {
        f->setRange (-24.0, 24.0);
        f->textFromValueFunction = [] (double v) { return juce::String (v, 1) + " dB"; };
        f->resetThumbSize();
    }

    in.setValue (0.0);
    out.setValue (-6.0);
    out.showingReadout = true; // as while being dragged

    // Each meter sits under its fader's track: fader x + 26, and fader y + 14, the track top.
    inMeter.setBounds (26 + 12, 14 + 12, 8, 176);
    outMeter.setBounds (26 + 112, 14 + 12, 8, 176);
    in.setBounds (12, 12, 60, 266);
    out.setBounds (112, 12, 60, 266);
    inMeter.setSources ([&] { return inLevel; }, nullptr);
    outMeter.setSources ([&] { return outLevel; }, nullptr);

    for (auto* c : std::initializer_list<juce::Component*> { &inMeter, &outMeter, &in, &out })
        board.addAndMakeVisible (c);

    juce::uint32 now = 5000;
    for (int i = 0; i < 100; ++i)
    {
        now += 33;
        inMeter.update (now);
        outMeter.update (now);
    }

    // Rendered at scale 2, so every component coordinate below is doubled.
    const auto image = render (board, 2.0f, juce::Colour (0xFF1C1C1C));
    savePng (image, "faders");

    // The thumbs: white at their value's height (0 dB in the middle, -6 dB lower), over the meter.
    EXPECT_TRUE (isNear (image.getPixelAt ((12 + 30) * 2, (12 + 14 + 88) * 2), juce::Colours::white));
    EXPECT_TRUE (isNear (image.getPixelAt ((112 + 30) * 2, (12 + 14 + 110) * 2), juce::Colours::white));
    // The output meter's red top shows above the thumb.
    EXPECT_TRUE (isNear (image.getPixelAt ((112 + 30) * 2, (26 + 8) * 2), juce::Colour (0xFFC01C2C)));
}
} // namespace
