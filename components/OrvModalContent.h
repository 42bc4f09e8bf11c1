#pragma once

#include "components/OrvDialogLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class BarButton;

namespace OrvDialog
{
/** Base of every dialog content: a glass panel of fixed size. Its host adopts dialogLookAndFeel, so
    the content and its children draw with it without installing it themselves. */
class OrvModalContent : public juce::Component
{
public:
    OrvModalContent();

    void paint (juce::Graphics&) override;

    /** Whether the Return key may confirm the dialog. */
    virtual bool confirmsOnReturnKey();

    /** Called by the host every 16 ms with JUCE's millisecond counter. */
    virtual void animationTick (juce::uint32 nowMs);

    LookAndFeel dialogLookAndFeel;

protected:
    /** The maker's name that heads every dialog's title row. */
    static const juce::String& headerText();

    /** Makes the header, title and message labels visible children with their texts and looks. */
    void addTextLabels (juce::Label& header, juce::Label& title, juce::Label& message,
                        const juce::String& titleText, const juce::String& messageText);

    /** Makes a button a visible child in the filled, light-text, accent-hover look. */
    void addDialogButton (BarButton& button, const juce::String& text);

    /** The header at the left of the title row, as wide as its text allows, and the title after it,
        in the band from the top of the content down to bandBottom. */
    static void layoutTitleRow (juce::Label& header, juce::Label& title, int width, int bandBottom);

    /** The width of a row of text inside a content of the given width. */
    static int rowWidthFor (int width) { return juce::jmax (0, width - 2 * rowInset); }

    /** Confirm and cancel side by side, centred, their top at buttonsTop. */
    static void layoutButtonPair (BarButton& confirm, BarButton& cancel, int width, int buttonsTop);

    static constexpr int panelCornerRadius = 12;
    /** Rows of text sit this far from the panel's sides, and this far inside their band. */
    static constexpr int rowInset = 12;
    static constexpr int rowMargin = 6;
    static constexpr int textSize = 16;
    static constexpr int buttonWidth = 128;
    static constexpr int buttonHeight = 32;
    static constexpr int buttonGap = 20;
    static constexpr int buttonsFromBottom = 44;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvModalContent)
};

/** The attach step every content shares: confirm finishes with 1, cancel with 0, and the host adopts
    the content's look-and-feel, which the content and its children then inherit. */
void attachButtonsAndLook (OrvModalContent& content, BarButton& confirm, BarButton& cancel,
                           juce::Component& host, const std::function<void (int)>& finish);

/** The width of the text laid out on one line in the font, rounded up to a whole pixel. */
int measureTextWidth (const juce::String& text, const juce::Font& font);
} // namespace OrvDialog
