/*
 * Implements the dialog look-and-feel. The window background comes from the palette. Text fields
 * get a rounded fill in their own background colour and a white outline only while they or a child
 * hold the keyboard focus. The window border and title bar draw nothing.
 */
#include "components/OrvDialogLookAndFeel.h"

#include "components/Palette.h"

namespace OrvDialog
{
LookAndFeel::LookAndFeel()
{
    setColour (juce::ResizableWindow::backgroundColourId, juce::Colour (Palette::surfaceLight));
}

void LookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    g.setColour (editor.findColour (juce::TextEditor::backgroundColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, textFieldCornerSize);
}

void LookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    // hasKeyboardFocus(true) also counts focus held by the editor's children.
    if (! editor.hasKeyboardFocus (true))
        return;

    juce::Path outline;
    outline.addRoundedRectangle (0.5f, 0.5f, (float) width - 1.0f, (float) height - 1.0f, textFieldCornerSize);
    g.setColour (juce::Colours::white);
    g.strokePath (outline, juce::PathStrokeType (focusOutlineThickness, juce::PathStrokeType::mitered,
                                                 juce::PathStrokeType::butt));
}

// Both overrides are empty, so windows using this look-and-feel draw no border and no title bar.
void LookAndFeel::drawResizableWindowBorder (juce::Graphics&, int, int, const juce::BorderSize<int>&, juce::ResizableWindow&)
{
}

void LookAndFeel::drawDocumentWindowTitleBar (juce::DocumentWindow&, juce::Graphics&, int, int, int, int,
                                              const juce::Image*, bool)
{
}
} // namespace OrvDialog
