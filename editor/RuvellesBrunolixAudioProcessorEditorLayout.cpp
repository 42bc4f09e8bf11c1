/*
 * Lays out the editor's children and keeps them stacked in the right order. resized gives each
 * control a fixed box from EditorLayout and sizes the bypass dim overlay from the current window
 * size. It then puts each level meter behind its fader and calls restackOverlays. restackOverlays
 * raises the overlays, preset controls and flashes in a set order, then any showing call-out menu,
 * then the top dialog, and does nothing once the window is closing. paint stretches the background
 * image over the whole window.
 */
#include "editor/RuvellesBrunolixAudioProcessorEditor.h"

#include "editor/EditorLayout.h"

void RuvellesBrunolixAudioProcessorEditor::resized()
{
    namespace L = EditorLayout;

    const std::pair<juce::Component*, L::Box> placements[] {
        { &previousPresetButton, L::previousPreset },
        { &nextPresetButton, L::nextPreset },
        { &presetDisplayButton, L::presetDisplay },
        { &slotAButton, L::slotA },
        { &slotBButton, L::slotB },
        { &advancedToggleButton, L::advancedToggle },
        { &driveKnob, L::driveKnob },
        { &levelKnob, L::levelKnob },
        { &toneKnob, L::toneKnob },
        { &biteKnob, L::biteKnob },
        { &bypassSwitch, L::bypassSwitch },
        { &bypassLed, L::bypassLed },
        { &inputMeter, L::inputMeter },
        { &outputMeter, L::outputMeter },
        { &inputSlider, L::inputSlider },
        { &outputSlider, L::outputSlider },
        { &panelToggleHitbox, L::panelToggleHitbox },
        { &infoPanel, L::infoPanel },
        { &advancedPanel, L::advancedPanel },
        { &manualButton, L::manualButton },
        { &websiteButton, L::websiteButton },
        { &shortcutsButton, L::shortcutsButton },
        { &channelModeButton, L::channelModeButton },
        { &limiterModeButton, L::limiterModeButton },
        { &polarityButton, L::polarityButton },
        { &msDelayControl, L::msDelayControl },
        { &filterPlacementButton, L::filterPlacementButton },
        { &hpfKnob, L::hpfKnob },
        { &mixKnob, L::mixKnob },
        { &lpfKnob, L::lpfKnob },
        { &hpfOverlay, L::hpfOverlay },
        { &mixOverlay, L::mixOverlay },
        { &lpfOverlay, L::lpfOverlay },
        { &versionLabel, L::versionLabel },
    };

    for (const auto& [component, box] : placements)
        component->setBounds (box.toRectangle());

    // Unlike the fixed boxes, this bound is computed from the window's current width and height.
    bypassDimOverlay.setBounds (L::bypassDimOverlay (getWidth(), getHeight()));

    // The fader's thumb and readout draw over the level bar.
    inputMeter.toBehind (&inputSlider);
    outputMeter.toBehind (&outputSlider);

    // toBehind reorders children, so the overlays have to be raised again afterwards.
    restackOverlays();
}

void RuvellesBrunolixAudioProcessorEditor::restackOverlays()
{
    if (isClosing)
        return;

    // Each toFront lifts its component above all earlier ones, so the list runs from bottom to
    // top: buttonFlash ends highest and bypassDimOverlay lowest of these. None of them takes the
    // keyboard focus.
    for (auto* component : std::initializer_list<juce::Component*> {
             &bypassDimOverlay, &infoPanel, &advancedPanel, &previousPresetButton, &nextPresetButton,
             &presetDisplayButton, &slotAButton, &slotBButton, &advancedToggleButton, &presetLoadFlash, &buttonFlash })
        component->toFront (false);

    // An open call-out goes above all of them and takes the keyboard focus.
    for (auto* menu : { presetMenu.getComponent(), stateMenu.getComponent() })
        if (auto* callout = dynamic_cast<juce::CallOutBox*> (menu); callout != nullptr && callout->isShowing())
            callout->toFront (true);

    keepTopDialogInFront();
}

void RuvellesBrunolixAudioProcessorEditor::paint (juce::Graphics& g)
{
    // Nothing is drawn without a valid image or when the clip is empty.
    if (! backgroundImage.isValid() || g.getClipBounds().isEmpty())
        return;

    g.drawImage (backgroundImage, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
}
