/*
 * Draws and drives the gain fader. getGeometry splits the component's height into the thumb's
 * travel and the readout band below it. The look-and-feel's layout, hitTest, paint and
 * getTrackArea all read that one computation, so the base slider maps the mouse onto the same
 * travel the thumb is drawn along. The mouse handlers set the drag rate from Shift and pass drags
 * through the rebaser before the base slider applies them, and they keep the readout in the
 * dragging state. mouseUp starts a hold timed by millisecondClock, after which tick() fades the
 * value out and fades the caption back in.
 */
#include "components/IOVerticalSlider.h"

#include "components/EmbeddedFonts.h"

namespace
{
// Sizes of the drawn thumb and shadows are multiples of thumbSize or of the thumb diameter, and
// the alphas are out of 255: the shadow above is faint and the one below is dark.
constexpr float thumbDiameterRatio = 1.5f;
constexpr float shadowWidthRatio = 1.35f;
constexpr float shadowHeightRatio = 0.45f;
constexpr juce::uint8 upperShadowAlpha = 13;
constexpr juce::uint8 lowerShadowAlpha = 102;
} // namespace

// Gives the base slider the fader's own radius, so its mapping uses the margin the fader paints
// with; any other slider gets the default.
int IOVerticalSlider::IoInteractionLnf::getSliderThumbRadius (juce::Slider& slider)
{
    if (auto* fader = dynamic_cast<IOVerticalSlider*> (&slider))
        return fader->getGeometry().thumbRadius;

    return juce::LookAndFeel_V4::getSliderThumbRadius (slider);
}

// The track spans the full width from geometry.top down trackHeight pixels, which is exactly the
// range paint moves the thumb centre over.
juce::Slider::SliderLayout IOVerticalSlider::IoInteractionLnf::getSliderLayout (juce::Slider& slider)
{
    auto* fader = dynamic_cast<IOVerticalSlider*> (&slider);

    if (fader == nullptr)
        return juce::LookAndFeel_V4::getSliderLayout (slider);

    const auto geometry = fader->getGeometry();
    juce::Slider::SliderLayout layout;
    layout.sliderBounds = { 0, geometry.top, slider.getWidth(), geometry.trackHeight };
    return layout;
}

IOVerticalSlider::IOVerticalSlider (const juce::String& captionText)
    : caption (captionText)
{
    // The look-and-feel member is installed here and removed in the destructor, so the slider
    // holds no pointer to it once the member is destroyed.
    setLookAndFeel (&interactionLnf);
    setSliderStyle (juce::Slider::LinearVertical);
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    setWantsKeyboardFocus (false);
    // Sensitivity is the number of pixels the drag takes to cross the whole range.
    setMouseDragSensitivity (dragExtent);
    // paint draws both the thumb position and the readout text from the value, so every value
    // change needs a repaint.
    onValueChange = [this] { repaint(); };
}

IOVerticalSlider::~IOVerticalSlider()
{
    setLookAndFeel (nullptr);
}

// With height 200 and thumbSize 16: readoutHeight 60, above 140, thumbRadius 14, top 14,
// bottomMargin 16, trackHeight 110. The jmin steps keep every field from going negative, so a
// 40-pixel fader gets above 0 and trackHeight 0.
IOVerticalSlider::Geometry IOVerticalSlider::getGeometry() const noexcept
{
    Geometry geo;
    const auto h = getHeight();
    geo.readoutHeight = juce::jmin (h, readoutSize);
    geo.above = h - geo.readoutHeight;
    // The thumbRadius is 0.75 of thumbSize plus 2, never below 2; 16 gives 14.
    geo.thumbRadius = juce::jmax (2, juce::roundToInt (0.75 * thumbSize) + 2);
    geo.top = juce::jmin (geo.above, geo.thumbRadius);
    // The bottom margin is at least a full thumbSize, so a thumb at the minimum still clears the
    // readout band.
    const auto bottomMargin = juce::jmin (geo.above - geo.top, juce::jmax (geo.thumbRadius, thumbSize));
    geo.trackHeight = geo.above - geo.top - bottomMargin;
    return geo;
}

// The thumb centre's path is half thumbSize wide and centred; width 40 with thumbSize 16 gives x
// 16 and width 8.
juce::Rectangle<float> IOVerticalSlider::getTrackArea() const noexcept
{
    const auto geo = getGeometry();
    const auto trackWidth = static_cast<float> (thumbSize) / 2.0f;
    return { (static_cast<float> (getWidth()) - trackWidth) / 2.0f, static_cast<float> (geo.top), trackWidth,
             static_cast<float> (geo.trackHeight) };
}

juce::String IOVerticalSlider::getReadoutText()
{
    if (! showingReadout)
        return caption;

    return stripNegativeZero (getTextFromValue (getValue()));
}

// Geometry, hit area and drawing all depend on thumbSize, so a repaint follows.
void IOVerticalSlider::resetThumbSize()
{
    thumbSize = defaultThumbSize;
    repaint();
}

// Puts the animation in dragging, which tick() ignores, so the value stays fully visible until
// mouseUp starts the hold.
void IOVerticalSlider::showValue()
{
    showingReadout = true;
    readoutAlpha = 1.0f;
    state = dragging;
    repaint();
}

void IOVerticalSlider::mouseDown (const juce::MouseEvent& e)
{
    // A Shift-press must not move the value: it only starts a fine drag from where the fader is.
    setSliderSnapsToMousePosition (! e.mods.isShiftDown());
    // Rate and rebaser are set before the base mouseDown, so the press starts with the extent that
    // the current Shift state selects.
    const auto extent = extentFor (e);
    setMouseDragSensitivity (extent);
    rebaser.begin (*this, e, extent);
    juce::Slider::mouseDown (e);
    showValue();
}

void IOVerticalSlider::mouseDrag (const juce::MouseEvent& e)
{
    // This is re-read on every event, so pressing or releasing Shift mid-drag changes the rate
    // from the next event on.
    const auto extent = extentFor (e);
    setMouseDragSensitivity (extent);

    if (isEnabled())
    {
        bool rebased = false;
        const auto adjusted = rebaser.adjust (*this, e, extent, rebased);

        // Snapping maps the mouse straight onto the track; a rate change needs the relative drag.
        if (rebased)
            setSliderSnapsToMousePosition (false);

        juce::Slider::mouseDrag (adjusted);
    }

    // The readout is refreshed even when disabled drags are ignored.
    showValue();
}

void IOVerticalSlider::mouseUp (const juce::MouseEvent& e)
{
    juce::Slider::mouseUp (e);
    rebaser.end();
    // Restored after each release, since a Shift-press or a rebased drag turned snapping off.
    setSliderSnapsToMousePosition (true);
    state = holding;
    // Uses the same clock as tick(), so the hold of holdMs (1500 ms) is measured in one time base.
    stateStartMs = millisecondClock();
}

// Accepts the full width over the travel plus one thumb radius above and below. With the 200-pixel
// example that is y 0 to 137, so presses on the readout band at 140 and below go to whatever lies
// behind.
bool IOVerticalSlider::hitTest (int x, int y)
{
    const auto geo = getGeometry();
    return x >= 0 && x < getWidth() && y >= geo.top - geo.thumbRadius
           && y < geo.top + geo.trackHeight + geo.thumbRadius;
}

// Holding waits holdMs, then fadingValueOut lowers readoutAlpha over fadeMs and switches the text
// to the caption. fadingCaptionIn then raises the alpha again and returns to idle. For example,
// 125 ms into a fade gives t 0.5 and alpha 0.5.
void IOVerticalSlider::tick (juce::uint32 nowMs)
{
    if (state == idle || state == dragging)
        return;

    const auto elapsed = WidgetMath::elapsedMs (nowMs, stateStartMs);

    if (state == holding)
    {
        if (elapsed >= holdMs)
        {
            state = fadingValueOut;
            // Each phase is timed from the tick that began it, not from when the previous phase
            // was due.
            stateStartMs = nowMs;
        }

        return;
    }

    // The clamp lets a late tick finish a phase at exactly 0 or 1.
    const auto t = juce::jlimit (0.0f, 1.0f, static_cast<float> (elapsed) / fadeMs);

    if (state == fadingValueOut)
    {
        readoutAlpha = 1.0f - t;

        if (t >= 1.0f)
        {
            // The text swaps while the alpha is 0, so the change itself is never seen.
            showingReadout = false;
            state = fadingCaptionIn;
            stateStartMs = nowMs;
        }

        repaint();
    }
    else if (state == fadingCaptionIn)
    {
        readoutAlpha = t;
        repaint();

        if (t >= 1.0f)
            state = idle;
    }
}

void IOVerticalSlider::paint (juce::Graphics& g)
{
    const auto geo = getGeometry();
    const auto w = getWidth();
    const auto h = getHeight();

    const auto minimum = getMinimum();
    const auto maximum = getMaximum();
    // An empty range (maximum not above minimum) counts as 0, which puts the thumb at the bottom.
    const auto p = maximum > minimum ? juce::jlimit (0.0, 1.0, (getValue() - minimum) / (maximum - minimum)) : 0.0;

    const auto d = thumbDiameterRatio * static_cast<float> (thumbSize);
    const auto cx = static_cast<float> (w / 2);
    // p 1 puts the centre at geo.top and p 0 at the bottom of the travel; with top 14, trackHeight
    // 110 and p 0.5, cy is 69.
    const auto cy = static_cast<float> (geo.top) + static_cast<float> (geo.trackHeight) * static_cast<float> (1.0 - p);
    const auto split = juce::roundToInt (cy);

    // thumbSize 16 gives a diameter d of 24, a shadow 32.4 wide and a shadow 10.8 high.
    const auto sw = shadowWidthRatio * d;
    const auto sh = shadowHeightRatio * d;
    const auto black = juce::Colours::black;

    {
        const auto y = (cy - d / 2.0f) - 0.8f * sh;
        juce::Graphics::ScopedSaveState saved (g);
        // Each shadow is clipped to its side of the thumb's centre line, so the upper one fades
        // upward and the lower one fades downward without overlapping.
        g.reduceClipRegion (0, 0, w, split);
        g.setGradientFill (juce::ColourGradient::vertical (black.withAlpha (upperShadowAlpha), y + sh,
                                                           black.withAlpha (juce::uint8 { 0 }), y));
        g.fillEllipse (cx - sw / 2.0f, y, sw, sh);
    }

    {
        const auto y = (cy - d / 2.0f) + d - 0.2f * sh;
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (0, split, w, h - split);
        g.setGradientFill (juce::ColourGradient::vertical (black.withAlpha (lowerShadowAlpha), y,
                                                           black.withAlpha (juce::uint8 { 0 }), y + sh));
        g.fillEllipse (cx - sw / 2.0f, y, sw, sh);
    }

    // The thumb is filled after both shadows so it covers their inner halves.
    g.setColour (juce::Colours::white);
    g.fillEllipse (cx - d / 2.0f, cy - d / 2.0f, d, d);

    // The box is 60 by 60, centred horizontally and raised by thumbSize from the top of the
    // readout band; with height 200 it starts at y 124.
    const juce::Rectangle<int> readoutBox ((w - readoutSize) / 2,
                                           (geo.readoutHeight - readoutSize) / 2 - thumbSize + geo.above,
                                           readoutSize, readoutSize);
    const auto text = getReadoutText();

    g.setFont (makeMontserratMediumFont (readoutFontHeight));
    g.setColour (juce::Colours::white.withAlpha (juce::jlimit (0.0f, 1.0f, readoutAlpha)));
    g.drawText (text, readoutBox, juce::Justification::centred, false);
}
