#pragma once

#include "components/OrvGlobalLNF.h"

namespace OrvDialog
{
/** The look-and-feel every dialog content carries and its host adopts: embedded fonts, a rounded
    text-field body and an outline only while the field has the focus, and no window chrome. */
class LookAndFeel : public OrvGlobalLNF
{
public:
    LookAndFeel();

    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawResizableWindowBorder (juce::Graphics&, int w, int h, const juce::BorderSize<int>&, juce::ResizableWindow&) override;
    void drawDocumentWindowTitleBar (juce::DocumentWindow&, juce::Graphics&, int w, int h,
                                     int titleSpaceX, int titleSpaceW, const juce::Image* icon,
                                     bool drawTitleTextOnLeft) override;

    static constexpr float textFieldCornerSize = 12.0f;
    static constexpr float focusOutlineThickness = 2.0f;
};
} // namespace OrvDialog
