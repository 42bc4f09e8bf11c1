/*
 * Draws a bar button whose body colour, and in one mode an outline ring, fade with a hover value
 * from 0 to 1. Entering or pressing starts a fade toward 1 and leaving starts one toward 0; a
 * timer steps the fade and repaints until it ends or the button is hidden. A component property
 * can hold hover at 1, and right clicks go to onRightClick instead of clicking the button.
 * paintButton picks the body and text colours from the filled, accent, custom-colour and selection
 * settings.
 */
#include "components/BarButton.h"

#include "components/Palette.h"
#include "components/WidgetHelpers.h"

#include <cmath>

namespace
{
// Hover colour for a filled accent button with the "shortcut" role whose fill is exactly
// Palette::accent.
constexpr juce::uint32 shortcutAccentHoverArgb = 0xFFDC91C2;

// While this component property is true, hover is held at 1 and leaving does not fade it out.
const juce::Identifier menuHoverLockProperty ("menuHoverLock");
const juce::Identifier roleProperty ("role");
constexpr const char* shortcutRole = "shortcut";

juce::Path makeBodyPath (float x, float y, float w, float h, float radius,
                         bool topLeft, bool topRight, bool bottomRight, bool bottomLeft)
{
    juce::Path path;

    // A positive radius alone gives no rounding; at least one corner must be chosen. JUCE takes
    // the corner flags as top-left, top-right, bottom-left, bottom-right, so the last two are
    // swapped here.
    if (radius > 0.0f && (topLeft || topRight || bottomRight || bottomLeft))
        path.addRoundedRectangle (x, y, w, h, radius, radius, topLeft, topRight, bottomLeft, bottomRight);
    else
        path.addRectangle (x, y, w, h);

    return path;
}
} // namespace

BarButton::BarButton (const juce::String& name, const juce::Font& buttonFont)
    : juce::Button (name), font (buttonFont)
{
    setButtonText (name);
}

BarButton::~BarButton()
{
    // Stops the fade timer so no timerCallback repaints a button that is being destroyed.
    stopTimer();
}

void BarButton::setRoundedCorners (bool topLeft, bool topRight, bool bottomRight, bool bottomLeft)
{
    roundTopLeft = topLeft;
    roundTopRight = topRight;
    roundBottomRight = bottomRight;
    roundBottomLeft = bottomLeft;
    repaint();
}

void BarButton::setCustomColours (juce::Colour fill, juce::Colour textColour)
{
    customFill = fill;
    customText = textColour;
    useCustomColours = true;
    repaint();
}

void BarButton::setAutoContrastText (bool shouldAutoContrast)
{
    autoContrastText = shouldAutoContrast;
    repaint();
}

void BarButton::disableHoverRing()
{
    hoverRing = false;
    repaint();
}

void BarButton::setSelected (bool shouldBeSelected)
{
    // Skips the repaint when nothing changes.
    if (selected == shouldBeSelected)
        return;

    selected = shouldBeSelected;
    repaint();
}

bool BarButton::isHoverLocked() const
{
    return static_cast<bool> (getProperties().getWithDefault (menuHoverLockProperty, false));
}

void BarButton::animateHoverTo (float target)
{
    // A locked button fades only toward full hover, even when asked for 0.
    if (isHoverLocked())
        target = 1.0f;

    startHoverFade (target, millisecondClock());
    startTimer (hoverTimerIntervalMs);
}

void BarButton::resetHover()
{
    stopTimer();
    resetHoverFade();
    repaint();
}

void BarButton::timerCallback()
{
    // A hidden button freezes where it is: nobody would see the rest of the fade.
    if (! isShowing())
    {
        stopTimer();
        hoverAnimating = false;
        return;
    }

    stepHoverFade (millisecondClock(), Curve::linear);

    // The timer runs only while stepHoverFade leaves hoverAnimating set, so it stops once the fade
    // arrives.
    if (! hoverAnimating)
        stopTimer();

    repaint();
}

float BarButton::brightnessOf (juce::Colour colour)
{
    const auto r = colour.getFloatRed(), g = colour.getFloatGreen(), b = colour.getFloatBlue();
    // Weighted perceived brightness from 0 to 1: white gives 1.0, pure green about 0.83 and pure
    // red about 0.49. It is compared with brightThreshold to pick the hover target and the text
    // colour.
    return std::sqrt (0.241f * r * r + 0.691f * g * g + 0.068f * b * b);
}

void BarButton::mouseEnter (const juce::MouseEvent& e)
{
    juce::Button::mouseEnter (e);
    animateHoverTo (1.0f);
}

void BarButton::mouseExit (const juce::MouseEvent& e)
{
    juce::Button::mouseExit (e);

    if (! isHoverLocked())
        animateHoverTo (0.0f);
}

void BarButton::mouseDown (const juce::MouseEvent& e)
{
    animateHoverTo (1.0f);

    // A right press never reaches juce::Button, and the flag also withholds the matching mouseUp,
    // so a right click never fires onClick.
    if (e.mods.isRightButtonDown())
    {
        rightClickSwallowed = true;

        if (onRightClick)
            onRightClick (e);

        return;
    }

    rightClickSwallowed = false;
    juce::Button::mouseDown (e);
}

void BarButton::mouseUp (const juce::MouseEvent& e)
{
    if (rightClickSwallowed)
    {
        rightClickSwallowed = false;
        return;
    }

    juce::Button::mouseUp (e);
}

bool BarButton::keyPressed (const juce::KeyPress&)
{
    // Returning false lets key presses pass to other components instead of clicking the button.
    return false;
}

void BarButton::paintButton (juce::Graphics& g, bool, bool)
{
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    const auto hover = juce::jlimit (0.0f, 1.0f, hoverValue);

    const auto bodyPath = [this] (float x, float y, float pw, float ph, float radius)
    {
        return makeBodyPath (x, y, pw, ph, radius, roundTopLeft, roundTopRight, roundBottomRight, roundBottomLeft);
    };

    juce::Colour textColour;

    if (filled)
    {
        const auto base = useCustomColours ? customFill : juce::Colour (Palette::surfaceDark);
        const auto baseText = useCustomColours ? customText : juce::Colours::white;

        const auto shortcutAccent = accent
                                 && getProperties().getWithDefault (roleProperty, juce::String()).toString() == shortcutRole
                                 && base.getARGB() == Palette::accent;

        juce::Colour target;
        // The order decides: the shortcut colour first, then accent, then white for bright fills
        // and surfaceLight for dark ones.
        if (shortcutAccent)                         target = juce::Colour (shortcutAccentHoverArgb);
        else if (accent)                            target = juce::Colour (Palette::accent);
        else if (brightnessOf (base) > brightThreshold) target = juce::Colours::white;
        else                                        target = juce::Colour (Palette::surfaceLight);

        const auto body = base.interpolatedWith (target, hover);
        g.setColour (body);
        g.fillPath (bodyPath (0.0f, 0.0f, w, h, cornerRadius));

        textColour = forceLightText ? juce::Colours::white : baseText;

        // Auto contrast checks the blended body, so the text can switch from white to black
        // partway through a hover fade.
        if (autoContrastText && ! forceLightText && ! shortcutAccent)
            textColour = brightnessOf (body) > brightThreshold ? juce::Colours::black : juce::Colours::white;
    }
    else
    {
        // A disabled button ignores hover; without hoverFillMode the body stays surfaceLight and
        // only the ring shows hover.
        const auto enabledHover = isEnabled() ? hover : 0.0f;
        const juce::Colour fullBody (Palette::surfaceLight);
        const auto body = hoverFillMode ? juce::Colour (Palette::surfaceMid).interpolatedWith (fullBody, enabledHover) : fullBody;

        textColour = juce::Colour (isEnabled() && (getToggleState() || selected || forceLightText) ? Palette::warmWhite
                                                                                                     : Palette::surfaceDarkest);

        g.setColour (body);
        g.fillPath (bodyPath (0.0f, 0.0f, w, h, cornerRadius));
    }

    const auto width = getWidth(), height = getHeight();
    g.setFont (font);
    g.setColour (textColour);
    // Insets the text on both sides: a width of 100 with an inset of 8 leaves 84 pixels, and a
    // width of 10 leaves 0.
    g.drawText (getButtonText(), textInset, 0, juce::jmax (0, juce::jmax (width - textInset, 0) - textInset), height,
                juce::Justification (justification), true);

    if (! filled && ! hoverFillMode && hoverValue > 0.001f && hoverRing)
    {
        g.setColour (juce::Colours::white.withAlpha (WidgetMath::alphaByte (hoverValue)));
        // The half-pixel inset keeps the 1-pixel stroke on whole pixels inside the bounds, and the
        // radius shrinks with it.
        g.strokePath (bodyPath (0.5f, 0.5f, std::max (w - 1.0f, 0.0f), std::max (h - 1.0f, 0.0f), std::max (cornerRadius - 0.5f, 0.0f)),
                      juce::PathStrokeType (1.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
}
