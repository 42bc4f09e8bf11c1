/*
 * Exercises MsDelayForPhaseControl, a pill that edits a delay of 0 to 6 ms on a 0.01 ms grid by
 * vertical drag, mouse wheel, double-click or Alt-click reset, and by polling the host's value on
 * tick. HostParameter is bound through the control's four callbacks (getter, setter, begin, end)
 * and logs each call as a string, so tests can check the order and nesting of gestures. Rig sizes
 * the control to 60×32 and feeds mouse handlers events built by mouseEventAt at the centre (30,
 * 16). Times are passed to tick explicitly, so timeouts and fades are tested without waiting; the
 * wheel timestamp is the only value read from the real millisecond counter.
 */
#include "components/MsDelayForPhaseControl.h"

#include "tests/components/WidgetTestSupport.h"

#include <cmath>
#include <limits>
#include <vector>

using namespace brunolix::test;

namespace
{
// Left button held with no keyboard modifiers, as for a plain drag.
const auto plain = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);

/** A delay parameter as the editor binds it: the value, the values sent and the gestures, in order. */
struct HostParameter
{
    void bindTo (MsDelayForPhaseControl& control)
    {
        // Bound in the control's order: getter, setter, begin gesture, end gesture.
        control.bind ([this] { return value; },
                      [this] (float ms)
                      {
                          // The setter clamps like the parameter would but logs the value it was
                          // sent, with three decimals, for example "set 1.000".
                          value = juce::jlimit (0.0f, 6.0f, ms);
                          events.push_back ("set " + juce::String (ms, 3));
                      },
                      [this] { events.push_back ("begin"); },
                      [this] { events.push_back ("end"); });
    }

    int count (const juce::String& prefix) const
    {
        // "set" matches every setter call, whatever value it carries.
        int n = 0;
        for (const auto& e : events)
            n += e.startsWith (prefix) ? 1 : 0;
        return n;
    }

    float value = 0.0f;
    std::vector<juce::String> events;
};

struct Rig
{
    Rig()
    {
        // 60×32 makes (30, 16), the point every test presses, the centre.
        control.setBounds (0, 0, 60, 32);
        host.bindTo (control);
    }

    // One press, one drag and one release, all `up` pixels above the press point, which is passed
    // along with the later events; a negative `up` drags downward.
    void drag (float up, juce::ModifierKeys mods = plain)
    {
        const juce::Point<float> press { 30.0f, 16.0f };
        control.mouseDown (mouseEventAt (control, press, mods));
        control.mouseDrag (mouseEventAt (control, press.translated (0.0f, -up), mods, 1, press));
        control.mouseUp (mouseEventAt (control, press.translated (0.0f, -up), mods, 1, press));
    }

    void wheel (float deltaY, juce::ModifierKeys mods = {})
    {
        // Only deltaY is set; horizontal wheel movement stays zero.
        juce::MouseWheelDetails w {};
        w.deltaY = deltaY;
        control.mouseWheelMove (mouseEventAt (control, { 30.0f, 16.0f }, mods), w);
    }

    HostParameter host;
    MsDelayForPhaseControl control;
};

struct DragCase
{
    float start;
    float up;
    bool shift;
    float expected;
};

class DelayDrag : public ::testing::TestWithParam<DragCase>
{
};

TEST_P (DelayDrag, CoversTheRangeOnTheGrid)
{
    const auto& c = GetParam();
    Rig rig;
    rig.host.value = c.start;
    rig.control.bind (rig.control.getDelayMs, rig.control.setDelayMs, rig.control.beginGesture, rig.control.endGesture);

    // Normal drags cover the full 6 ms in 750 px, which is 125 px per ms; Shift makes it 1000 px
    // per ms, so 1234 px gives 1.234, which snaps to 1.23.
    rig.drag (c.up, c.shift ? shiftDown() : plain);
    EXPECT_FLOAT_EQ (rig.control.valueMs, c.expected);
    EXPECT_FLOAT_EQ (rig.host.value, c.expected);
    // Exactly one gesture brackets the drag, opened first and closed last.
    EXPECT_EQ (rig.host.events.front(), "begin");
    EXPECT_EQ (rig.host.events.back(), "end");
    EXPECT_EQ (rig.host.count ("begin"), 1);
}

// Rows check that the drag clamps at both ends and that fine-mode values round to the 0.01 grid,
// with halves rounding away from zero; each case is named from its start value, its direction and
// distance, and a suffix for fine mode, so every name is distinct.
INSTANTIATE_TEST_SUITE_P (Cases, DelayDrag,
                          ::testing::Values (DragCase { 0.0f, 750.0f, false, 6.0f },      // full range
                                             DragCase { 0.0f, 900.0f, false, 6.0f },      // stays at the top
                                             DragCase { 3.0f, -900.0f, false, 0.0f },     // and the bottom
                                             DragCase { 0.0f, 375.0f, false, 3.0f },
                                             DragCase { 0.0f, 6000.0f, true, 6.0f },      // fine: 6000 px
                                             DragCase { 0.0f, 750.0f, true, 0.75f },
                                             DragCase { 0.0f, 1234.0f, true, 1.23f },     // 1.234 rounds down
                                             DragCase { 0.0f, 1236.0f, true, 1.24f },     // 1.236 rounds up
                                             DragCase { 0.0f, 1235.0f, true, 1.24f }), // halves away from zero
                          [] (const auto& row)
                          {
                              const auto& c = row.param;
                              return "From" + brunolix::test::caseNameFrom (c.start) + (c.up < 0.0f ? "_Down" : "_Up")
                                     + brunolix::test::caseNameFrom (std::abs (c.up)) + (c.shift ? "_Fine" : "");
                          });

TEST (MsDelayForPhaseControl, ClampsAndSnapsEveryValue)
{
    struct Case
    {
        float in, out;
    };

    // Values are clamped to 0 to 6 and snapped to the 0.01 grid; 0.004 snaps to 0 and 5.996 to 6,
    // and NaN becomes 0.
    for (const auto& c : { Case { 1.234f, 1.23f }, Case { 1.236f, 1.24f }, Case { -3.0f, 0.0f }, Case { 9.0f, 6.0f },
                           Case { 0.004f, 0.0f }, Case { 5.996f, 6.0f },
                           Case { std::numeric_limits<float>::quiet_NaN(), 0.0f } })
        EXPECT_FLOAT_EQ (MsDelayForPhaseControl::clampDelayMs (c.in), c.out) << c.in;

    // Two decimals plus "ms"; -0 prints without a sign.
    for (const auto& [ms, text] : std::initializer_list<std::pair<float, const char*>> {
             { 0.0f, "0.00ms" }, { -0.0f, "0.00ms" }, { 0.1f, "0.10ms" }, { 1.234f, "1.23ms" }, { 6.0f, "6.00ms" } })
        EXPECT_EQ (MsDelayForPhaseControl::formatDelay (ms), juce::String (text));
}

TEST (MsDelayForPhaseControl, AWheelBurstIsOneGestureOfGridSteps)
{
    Rig rig;
    const auto start = juce::Time::getMillisecondCounter();

    for (int i = 0; i < 5; ++i)
        rig.wheel (0.1f);

    // Each non-zero wheel event moves one 0.01 grid step in its direction, whatever its size: five
    // events of 0.1 give 0.05, and -0.3 takes a single step back to 0.04.
    EXPECT_FLOAT_EQ (rig.control.valueMs, 0.05f);
    rig.wheel (-0.3f);
    EXPECT_FLOAT_EQ (rig.control.valueMs, 0.04f);
    // All six steps are sent within one still-open gesture.
    EXPECT_EQ (rig.host.count ("begin"), 1);
    EXPECT_EQ (rig.host.count ("end"), 0);
    EXPECT_EQ (rig.host.count ("set"), 6);

    // No vertical movement is no step.
    rig.wheel (0.0f);
    EXPECT_FLOAT_EQ (rig.control.valueMs, 0.04f);
    EXPECT_EQ (rig.host.count ("set"), 6);

    // The gesture stays open up to 250 ms after the last event, then closes.
    const auto last = rig.control.lastWheelMs;
    ASSERT_GE (last, start);
    rig.control.tick (last + 250);
    EXPECT_TRUE (rig.control.wheelGestureOpen);
    // The gesture closes only once more than 250 ms have passed, and closing it sends the end.
    rig.control.tick (last + 251);
    EXPECT_FALSE (rig.control.wheelGestureOpen);
    EXPECT_EQ (rig.host.events.back(), "end");

    // A new burst closes at once when the mouse is pressed.
    rig.wheel (0.1f);
    // Pressing the mouse while a wheel gesture is open closes that gesture first, so the Alt-click
    // reset opens its own and begins and ends stay balanced.
    ASSERT_TRUE (rig.control.wheelGestureOpen);
    rig.control.mouseDown (mouseEventAt (rig.control, { 30.0f, 16.0f }, altDown()));
    EXPECT_FALSE (rig.control.wheelGestureOpen);
    EXPECT_EQ (rig.host.count ("begin"), rig.host.count ("end"));
}

TEST (MsDelayForPhaseControl, FineWheelStepsAddUpWithinAGesture)
{
    Rig rig;

    for (int i = 0; i < 9; ++i)
        rig.wheel (0.1f, shiftDown());

    // Fine steps of 0.001 accumulate unrounded within the gesture while the shown value is
    // snapped: 9 steps are 0.009, which snaps to 0.01, and 11 more make 0.020.
    EXPECT_FLOAT_EQ (rig.control.valueMs, 0.01f); // 0.009 rounds to the first grid step
    for (int i = 0; i < 11; ++i)
        rig.wheel (0.1f, shiftDown());

    EXPECT_FLOAT_EQ (rig.control.valueMs, 0.02f);
    EXPECT_EQ (rig.host.count ("begin"), 1);
}

TEST (MsDelayForPhaseControl, ResetsByDoubleClickAndAltClick)
{
    {
        // At zero a double-click still brackets a gesture but sends no value.
        Rig rig;
        rig.control.mouseDoubleClick (mouseEventAt (rig.control, { 30.0f, 16.0f }));
        EXPECT_EQ (rig.host.events, (std::vector<juce::String> { "begin", "end" }));
    }
    {
        // At zero an Alt-click sends nothing at all.
        Rig rig;
        rig.control.mouseDown (mouseEventAt (rig.control, { 30.0f, 16.0f }, altDown()));
        rig.control.mouseUp (mouseEventAt (rig.control, { 30.0f, 16.0f }, altDown()));
        EXPECT_TRUE (rig.host.events.empty());
    }
    {
        Rig rig;
        rig.host.value = 2.5f;
        rig.control.mouseDown (mouseEventAt (rig.control, { 30.0f, 16.0f }, altDown()));
        rig.control.mouseUp (mouseEventAt (rig.control, { 30.0f, 16.0f }, altDown()));
        // At a non-zero value an Alt-click is a complete reset gesture of its own and does not
        // start a drag.
        EXPECT_EQ (rig.host.events, (std::vector<juce::String> { "begin", "set 0.000", "end" }));
        EXPECT_FALSE (rig.control.dragging);
    }
    {
        // A real double-click, in JUCE's order: the double-click arrives after the second release, so
        // each press and the reset are gestures of their own.
        Rig rig;
        rig.host.value = 2.5f;
        const juce::Point<float> at { 30.0f, 16.0f };
        rig.control.mouseDown (mouseEventAt (rig.control, at));
        rig.control.mouseUp (mouseEventAt (rig.control, at));
        rig.control.mouseDown (mouseEventAt (rig.control, at, plain, 2));
        rig.control.mouseUp (mouseEventAt (rig.control, at, plain, 2));
        rig.control.mouseDoubleClick (mouseEventAt (rig.control, at, plain, 2));
        EXPECT_FLOAT_EQ (rig.host.value, 0.0f);
        // Each of the two presses opens a gesture and the double-click opens a third, which resets
        // the value to 0.
        EXPECT_EQ (rig.host.count ("begin"), 3);

        int open = 0;
        for (const auto& e : rig.host.events)
        {
            open += e == "begin" ? 1 : (e == "end" ? -1 : 0);
            EXPECT_LE (open, 1) << "gestures never nest";
        }
        EXPECT_EQ (open, 0);
    }
}

TEST (MsDelayForPhaseControl, WheelWhileDraggingOpensNoSecondGesture)
{
    Rig rig;
    const juce::Point<float> press { 30.0f, 16.0f };
    rig.control.mouseDown (mouseEventAt (rig.control, press));
    rig.control.mouseDrag (mouseEventAt (rig.control, press.translated (0.0f, -125.0f), plain, 1, press));
    rig.wheel (0.1f);
    EXPECT_FALSE (rig.control.wheelGestureOpen);
    // The wheel neither opens a gesture nor steps while dragging: 125 px from 0 stays at exactly
    // 1.0.
    EXPECT_FLOAT_EQ (rig.control.valueMs, 1.0f);
    rig.control.mouseUp (mouseEventAt (rig.control, press.translated (0.0f, -125.0f), plain, 1, press));
    // The drag and the release each send 1.0 inside the single drag gesture.
    EXPECT_EQ (rig.host.events, (std::vector<juce::String> { "begin", "set 1.000", "set 1.000", "end" }));
}

TEST (MsDelayForPhaseControl, PollFollowsTheHostOnlyWhileIdle)
{
    Rig rig;
    juce::uint32 now = 50000;
    rig.control.tick (now);

    rig.host.value = 2.0f;
    rig.control.tick (now += 16);
    rig.control.tick (now += 17);
    // A host change is picked up by the ticks 16 and 17 ms apart.
    EXPECT_FLOAT_EQ (rig.control.valueMs, 2.0f) << "within 33 ms";

    // During a drag the host's value does not overwrite the user's.
    const juce::Point<float> press { 30.0f, 16.0f };
    rig.control.mouseDown (mouseEventAt (rig.control, press));
    rig.control.mouseDrag (mouseEventAt (rig.control, press.translated (0.0f, -125.0f), plain, 1, press));
    // 125 px up from 2.0 gives 3.0.
    ASSERT_FLOAT_EQ (rig.control.valueMs, 3.0f);
    rig.host.value = 5.0f;
    for (int i = 0; i < 10; ++i)
        rig.control.tick (now += 40);
    EXPECT_FLOAT_EQ (rig.control.valueMs, 3.0f);
    rig.control.mouseUp (mouseEventAt (rig.control, press.translated (0.0f, -125.0f), plain, 1, press));
    EXPECT_FLOAT_EQ (rig.host.value, 3.0f) << "the release sends the user's value once more";

    // Nor during an open wheel gesture.
    rig.wheel (0.1f);
    rig.host.value = 1.0f;
    rig.control.tick (rig.control.lastWheelMs + 100);
    // The wheel step from 3.0 to 3.01 holds while the wheel gesture is open.
    EXPECT_FLOAT_EQ (rig.control.valueMs, 3.01f);
    rig.control.tick (rig.control.lastWheelMs + 300); // closes the gesture
    rig.control.tick (rig.control.lastWheelMs + 340);
    // 40 ms after the gesture closed, polling has taken up the host's 1.0 again.
    EXPECT_FLOAT_EQ (rig.control.valueMs, 1.0f);
}

TEST (MsDelayForPhaseControl, WorksWithoutCallbacks)
{
    MsDelayForPhaseControl control;
    control.setBounds (0, 0, 60, 32);
    control.valueMs = 1.0f;
    juce::MouseWheelDetails w {};
    w.deltaY = 1.0f;
    // Without a getter or setter, the wheel and the double-click change nothing and open no
    // gesture.
    control.mouseWheelMove (mouseEventAt (control, { 1.0f, 1.0f }), w);
    control.mouseDoubleClick (mouseEventAt (control, { 1.0f, 1.0f }));
    control.tick (1000);
    EXPECT_FLOAT_EQ (control.valueMs, 1.0f);
    EXPECT_FALSE (control.wheelGestureOpen);

    // Without a setter a drag still moves the box.
    const juce::Point<float> press { 30.0f, 16.0f };
    control.mouseDown (mouseEventAt (control, press));
    control.mouseDrag (mouseEventAt (control, press.translated (0.0f, -125.0f), plain, 1, press));
    control.mouseUp (mouseEventAt (control, press.translated (0.0f, -125.0f), plain, 1, press));
    EXPECT_FLOAT_EQ (control.valueMs, 2.0f);
}

TEST (MsDelayForPhaseControl, HoverFadesWithAnEase)
{
    MsDelayForPhaseControl control;
    control.mouseEnter (mouseEventAt (control, { 1.0f, 1.0f }));
    const auto start = control.hoverStartMs;
    // The fade lasts 150 ms and is reckoned from hoverStartMs on each tick, so the earlier time
    // passed next is valid: at 75 ms the value is 0.5, and at 30 ms it stays below the linear 0.2.
    control.tick (start + 75);
    EXPECT_NEAR (control.hoverValue, 0.5f, 1e-5f);
    control.tick (start + 30);
    EXPECT_LT (control.hoverValue, 30.0f / 150.0f) << "eased: slow at the start";
    control.tick (start + 150);
    EXPECT_FLOAT_EQ (control.hoverValue, 1.0f);
    EXPECT_FALSE (control.hoverAnimating);
}

TEST (DelayGallery, ThePillInItsStates)
{
    juce::Component board;
    board.setSize (4 * 72 + 8, 48);
    MsDelayForPhaseControl pills[4];

    for (int i = 0; i < 4; ++i)
    {
        pills[i].setBounds (8 + i * 72, 8, 60, 32);
        board.addAndMakeVisible (pills[i]);
    }

    pills[1].valueMs = 1.23f;
    pills[2].valueMs = 6.0f;
    pills[2].hoverValue = 1.0f;
    pills[3].valueMs = 0.75f;
    pills[3].dragging = true;

    // Rendered at a scale of 2 onto a dark background; the pills, in order, show the zero value, a
    // light box for a non-zero value, a hovered box and a box being dragged.
    const auto image = render (board, 2.0f, juce::Colour (0xFF141416));
    savePng (image, "delay-control");

    // Samples 4 px inside each pill's left edge at board y 24, doubled for the scale; for pill 1
    // that is (168, 48).
    auto boxColourOf = [&] (int i) { return image.getPixelAt ((8 + i * 72 + 4) * 2, (8 + 16) * 2); };
    EXPECT_TRUE (isNear (boxColourOf (0), juce::Colour (0xFF2D2D2D)));
    EXPECT_TRUE (isNear (boxColourOf (1), juce::Colour (0xFFE6E7E8)));
    EXPECT_TRUE (isNear (boxColourOf (2), juce::Colour (0xFFFFFFFF)));
    EXPECT_TRUE (isNear (boxColourOf (3), juce::Colour (0xFF4C4C4C)));

    // Text: light pixels on the dark zero box, dark ones on the light box.
    int light = 0, dark = 0;
    // Board columns 20 to 55 and rows 16 to 31 fall over pill 0's text; adding 72 × 2 reads the
    // same spot in pill 1.
    for (int y = 16 * 2; y < 32 * 2; ++y)
        for (int x = 20 * 2; x < 56 * 2; ++x)
        {
            light += image.getPixelAt (x, y).getBrightness() > 0.8f ? 1 : 0;
            dark += image.getPixelAt (x + 72 * 2, y).getBrightness() < 0.3f ? 1 : 0;
        }
    EXPECT_GT (light, 40);
    EXPECT_GT (dark, 40);
}
} // namespace
