#include "tests/editor/EditorTestSupport.h"

#include "tests/components/WidgetTestSupport.h"

#include "engine/EmbeddedResources.h"

using namespace brunolix::test;

namespace
{
/** The background picture as the editor stretches it, at one point of the window. */
juce::Colour backgroundAt (const Editor& e, int x, int y)
{
    const auto& bg = e.backgroundImage;
    return bg.getPixelAt (x * bg.getWidth() / e.getWidth(), y * bg.getHeight() / e.getHeight());
}

int differingPixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    int count = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (! isNear (a.getPixelAt (x, y), b.getPixelAt (x, y), 12))
                ++count;

    return count;
}

TEST (EditorPaint, DrawsTheStretchedBackgroundWithKnobsFadersLedAndTopBarWhereTheTablePutsThem)
{
    EditorRig rig;
    auto& e = *rig.editor;
    ASSERT_TRUE (e.backgroundImage.isValid());
    ASSERT_TRUE (e.ledImage.isValid());
    ASSERT_TRUE (e.bypassSwitchImage.isValid());

    const auto window = render (e, 1.0f, juce::Colours::black);
    savePng (window, "editor-window");
    savePng (render (e, 2.0f, juce::Colours::black), "editor-window-2x");

    // Where nothing else sits, the background shows, stretched to the window.
    for (const auto& p : { juce::Point<int> (4, 520), juce::Point<int> (500, 100), juce::Point<int> (120, 480) })
        EXPECT_TRUE (isNear (window.getPixelAt (p.x, p.y), backgroundAt (e, p.x, p.y), 8)) << p.toString();

    // The background alone, to tell what each child adds.
    juce::Image background (juce::Image::ARGB, e.getWidth(), e.getHeight(), true);
    {
        juce::Graphics g (background);
        g.fillAll (juce::Colours::black);
        e.paint (g);
    }

    const juce::Rectangle<int> drawnOver[] {
        { 160, 112, 80, 80 }, { 272, 112, 80, 80 }, { 160, 224, 80, 80 }, { 272, 224, 80, 80 }, // knobs
        { 224, 352, 64, 64 },                                                                       // LED
        { 38, 162, 60, 266 }, { 414, 162, 60, 266 },                                                // faders
        { 136, 15, 32, 34 }, { 168, 15, 176, 34 }, { 382, 15, 34, 34 }, { 462, 15, 34, 34 },        // top bar
    };

    for (const auto& area : drawnOver)
        EXPECT_GT (differingPixels (window, background, area), area.getWidth() * area.getHeight() / 50) << area.toString();

    // The LED glows red at its centre while the effect is on.
    const auto led = window.getPixelAt (256, 384);
    EXPECT_GT (led.getRed(), led.getGreen() + 40) << led.toDisplayString (true);

    // The footswitch draws nothing of its own unless held.
    EXPECT_EQ (differingPixels (window, background, { 232, 416, 48, 48 }), 0);
}

TEST (EditorPaint, DecodesItsImagesForItselfAndLeavesJUCEsImageCacheAlone)
{
    EditorRig rig;
    auto& e = *rig.editor;

    // JUCE's image cache keys an image by its data's address. Its purge timer would outlive the
    // window and be stopped at JUCE's shutdown from whatever thread the host unloads the plug-in on.
    for (const auto* name : { "RUVELLES_BG_png", "BRU_RUVELLES_OD_LED_png", "TAV_RUVELLES_OD_KNOB_png",
                              "TAV_RUVELLES_CMP_TOGGLE_png" })
    {
        int size = 0;
        const auto* data = EmbeddedResources::getNamedResource (name, size);
        ASSERT_NE (data, nullptr) << name;
        EXPECT_FALSE (juce::ImageCache::getFromHashCode ((juce::int64) (juce::pointer_sized_int) data).isValid()) << name;
    }

    // The knob is decoded once for the window: its look-and-feel's copy is the window's.
    ASSERT_TRUE (e.knobImage.isValid());
    EXPECT_EQ (e.knobImage.getPixelData(), e.phatLookAndFeel.getKnobImage().getPixelData());
}

TEST (EditorPaint, BypassedWindowIsDimmedBelowTheTopBarAndTheLedIsOff)
{
    EditorRig rig (true);
    auto& e = *rig.editor;
    rig.driveTimeByHand();
    rig.hostSets (ParamIDs::bypassOn, 1.0f, 0);
    rig.ticksFor (400);

    const auto window = render (e, 1.0f, juce::Colours::black);
    savePng (window, "editor-window-bypassed");

    // Top bar undimmed, the rest at 28 % of its brightness.
    EXPECT_TRUE (isNear (window.getPixelAt (500, 40), backgroundAt (e, 500, 40), 8));
    const auto below = backgroundAt (e, 4, 520);
    const auto dimmed = window.getPixelAt (4, 520);
    EXPECT_NEAR (dimmed.getBrightness(), below.getBrightness() * 0.28f, 0.03f);

    const auto led = window.getPixelAt (256, 384);
    EXPECT_LE (led.getRed(), led.getGreen() + 20) << led.toDisplayString (true);
}

TEST (EditorPaint, OpenPanelsDrawOverThePedalAndBelowTheTopBar)
{
    EditorRig rig (true);
    auto& e = *rig.editor;
    e.toggleInfoPanel();
    e.setAdvancedPanelOpen (true);
    pumpMessagesUntil ([&] { return ! e.animator.isAnimating(); }, 3000); // JUCE's animator runs on wall-clock time

    const auto window = render (e, 1.0f, juce::Colours::black);
    savePng (window, "editor-window-panels");

    juce::Image background (juce::Image::ARGB, e.getWidth(), e.getHeight(), true);
    {
        juce::Graphics g (background);
        g.fillAll (juce::Colours::black);
        e.paint (g);
    }

    for (const auto& area : { juce::Rectangle<int> (8 + 56, 72 + 152, 128, 32),     // MANUAL
                              juce::Rectangle<int> (256 + 56, 72 + 24, 128, 32),    // STEREO
                              juce::Rectangle<int> (256 + 16, 72 + 200, 64, 64) })  // HPF knob
        EXPECT_GT (differingPixels (window, background, area), area.getWidth() * area.getHeight() / 4) << area.toString();
}

TEST (EditorPaint, NothingIsDrawnWithoutABackgroundImage)
{
    EditorRig rig;
    rig.editor->backgroundImage = {};

    juce::Image image (juce::Image::ARGB, 512, 528, true);
    juce::Graphics g (image);
    rig.editor->paint (g);

    EXPECT_EQ (image.getPixelAt (10, 520).getAlpha(), 0);
}
} // namespace
