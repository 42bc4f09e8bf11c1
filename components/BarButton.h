#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "components/HoverFade.h"
#include "components/WidgetHelpers.h"

#include <functional>

/** The flat rounded text button of the whole interface.

    Two looks: the default grey look (hover shown by a white ring, or by the body colour in hover-fill
    mode) and the filled look (dark or custom body that blends toward a hover colour). Owners set the
    public fields once after construction. The hover amount animates over 150 ms, stepped by the
    button's own 33 ms timer. A right click calls onRightClick and never clicks; no key ever clicks.

    Component properties read: "menuHoverLock" (bool; keeps the hover look while set) and "role"
    (string; "shortcut" gives a filled accent button its lighter accent hover). */
class BarButton : public juce::Button,
                  public HoverFade,
                  private juce::Timer
{
public:
    BarButton (const juce::String& name, const juce::Font& buttonFont);
    ~BarButton() override;

    std::function<void (const juce::MouseEvent&)> onRightClick;
    juce::Font font;
    bool selected = false;
    bool forceLightText = false;
    float cornerRadius = 12.0f;
    bool roundTopLeft = true, roundTopRight = true, roundBottomRight = true, roundBottomLeft = true;
    bool filled = false;
    bool accent = false;
    bool useCustomColours = false;
    juce::Colour customFill, customText;
    bool autoContrastText = false;
    bool rightClickSwallowed = false;
    bool hoverFillMode = false;
    bool hoverRing = true;
    int justification = juce::Justification::centred;
    int textInset = 0;
    /** Times the hover fade, both its start and the steps of the button's own timer. */
    MillisecondClock millisecondClock { systemMillisecondClock };

    void setRoundedCorners (bool topLeft, bool topRight, bool bottomRight, bool bottomLeft);
    void setCornerRadius (float radius)     { cornerRadius = radius; }
    void setFilled()                        { filled = true; }
    void setAccent()                        { accent = true; }
    void setCustomColours (juce::Colour fill, juce::Colour textColour);
    void setAutoContrastText (bool shouldAutoContrast);
    void disableHoverRing();
    void setSelected (bool shouldBeSelected);

    void animateHoverTo (float target);
    void hoverIn()      { animateHoverTo (1.0f); }
    void hoverOut()     { animateHoverTo (0.0f); }
    void resetHover();

    /** Perceived brightness, 0..1, of a colour; above brightThreshold a colour counts as bright. */
    static float brightnessOf (juce::Colour colour);
    static constexpr float brightThreshold = 0.65f;

    /** The period of the timer that steps the hover fade. */
    static constexpr int hoverTimerIntervalMs = 33;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;

protected:
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    void timerCallback() override;
    bool isHoverLocked() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BarButton)
};
