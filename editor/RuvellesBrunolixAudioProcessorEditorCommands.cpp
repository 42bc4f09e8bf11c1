/*
 * Handles the editor's button clicks, its command ids and the keyboard shortcuts that map onto
 * them, and the white flash shown over a clicked control. A key reaches
 * InfoKeyListener::keyPressed, which checks isShortcutAllowed, maps a letter or Shift plus an
 * arrow to an EditorCommand and calls handleCommandMessage. The preset arrow commands go through
 * buttonClicked, so a key and a click act the same. Each flash goes through flashOver, which moves
 * the one shared buttonFlash overlay into the target's parent and pulses it there.
 */
#include "editor/RuvellesBrunolixAudioProcessorEditor.h"

namespace
{
// The strength of a click's flash; flashOver clamps any strength to 0..1.
constexpr float clickFlashStrength = 0.4f;
// Rise and fall times in ms of each pulse of buttonFlash.
constexpr int flashRiseMs = 60;
constexpr int flashFallMs = 260;
// Used when the target is not a BarButton and so has no corner settings to copy.
constexpr float defaultFlashCornerRadius = 12.0f;
} // namespace

//==============================================================================
void RuvellesBrunolixAudioProcessorEditor::buttonClicked (juce::Button* button)
{
    // The preset display is the one BarButton that gets no flash here; every other BarButton
    // flashes before its action runs.
    if (auto* barButton = dynamic_cast<BarButton*> (button); barButton != nullptr && barButton != &presetDisplayButton)
        flashButton (barButton, clickFlashStrength);

    if (button == &slotAButton)
    {
        switchToSlot (0);
    }
    else if (button == &slotBButton)
    {
        switchToSlot (1);
    }
    else if (button == &previousPresetButton || button == &nextPresetButton)
    {
        // The next button steps by +1, the previous one by -1.
        stepPreset (button == &nextPresetButton ? 1 : -1);
    }
    else if (button == &presetDisplayButton)
    {
        togglePresetMenu();
    }
    else if (button == &manualButton || button == &websiteButton)
    {
        // An empty openWebPage makes MANUAL and WEBSITE do nothing.
        if (openWebPage != nullptr)
            openWebPage (juce::URL (button == &manualButton ? manualAddress : websiteAddress));
    }
    else if (button == &shortcutsButton)
    {
        // isShortcutAllowed reads this flag, so the change holds from the next key on.
        audioProcessor.uiShortcutsEnabled = ! audioProcessor.uiShortcutsEnabled;
        updateShortcutsButton();

        // The option lives in the host's project: without this a host would not know the project
        // changed, and a project saved with shortcuts off could come back with them on.
        audioProcessor.notifyStateEdited();
    }
    else if (button == &limiterModeButton)
    {
        // The limiter moves to its next choice, and its label is redrawn right away from the
        // parameter.
        cycleChoiceParameter (audioProcessor.parameters, ParamIDs::limiterMode);
        updateLimiterButton();
    }
    else if (button == &channelModeButton)
    {
        // The attachment toggles the parameter after this listener has run.
        juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<RuvellesBrunolixAudioProcessorEditor> (this)]
                                         {
                                             // If the editor is deleted before the message runs,
                                             // the safe pointer is null and the update is skipped.
                                             if (safe != nullptr)
                                                 safe->updateChannelModeButton();
                                         });
    }
}

//==============================================================================
void RuvellesBrunolixAudioProcessorEditor::handleCommandMessage (int commandId)
{
    switch (commandId)
    {
        case EditorCommand::toggleAdvancedPanel:
        {
            // The state is set without notification, so no click listeners run;
            // setAdvancedPanelOpen then makes the panel match.
            const auto open = ! advancedToggleButton.getToggleState();
            advancedToggleButton.setToggleState (open, juce::dontSendNotification);
            setAdvancedPanelOpen (open);
            break;
        }

        case EditorCommand::switchSlot:
            // Goes to the slot that is not live: with A live (isStateA true), to slot 1.
            switchToSlot (audioProcessor.isStateA.load() ? 1 : 0);
            break;

        case EditorCommand::toggleBypass:
            if (bypassParameter != nullptr)
            {
                bypassParameter->beginChangeGesture();
                // Below 0.5 counts as off, so 0.3 becomes 1.0 and 0.7 becomes 0.0; the gesture
                // lets the host record one change.
                bypassParameter->setValueNotifyingHost (bypassParameter->getValue() < 0.5f ? 1.0f : 0.0f);
                bypassParameter->endChangeGesture();
            }
            break;

        case EditorCommand::copySlotToOther:
        {
            // Copies the live slot into the other one: with A live, slot 0 goes to slot 1.
            const auto fromA = audioProcessor.isStateA.load();
            auto copied = false;

            try
            {
                // A throwing copySlot counts as a failed copy.
                copied = audioProcessor.copySlot (fromA ? 0 : 1, fromA ? 1 : 0);
            }
            catch (...)
            {
                copied = false;
            }

            // Only a copy that happened flashes its target: a failure must not look like success.
            if (copied)
            {
                // The slot other than the editor's current one: with currentSlot 0 it is 1.
                const auto target = 1 - currentSlot;
                refreshSlot (target);
                flashSlotButton (target);
            }
            break;
        }

        case EditorCommand::togglePresetMenu:
            togglePresetMenu();
            break;

        case EditorCommand::nextPreset:
            // Going through buttonClicked flashes the arrow button as a click would, then steps
            // the preset.
            buttonClicked (&nextPresetButton);
            break;

        case EditorCommand::previousPreset:
            buttonClicked (&previousPresetButton);
            break;

        default:
            break;
    }
}

bool RuvellesBrunolixAudioProcessorEditor::isShortcutAllowed() const
{
    // An open dialog owns the keys, and so does any text field.
    return audioProcessor.uiShortcutsEnabled && dialogCount == 0 && ! isTextEditorFocused();
}

bool InfoKeyListener::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    // Null once the editor is gone; the key is then left to other listeners.
    auto* owner = editor.getComponent();

    if (owner == nullptr || ! owner->isShortcutAllowed())
        return false;

    // Keys held with Ctrl, Cmd or Alt are the host's (select all, copy, ...), never ours.
    const auto modifiers = key.getModifiers();

    if (modifiers.isCtrlDown() || modifiers.isCommandDown() || modifiers.isAltDown())
        return false;

    int command = 0;

    // Letters are compared lower-cased, so 'I' with Shift or Caps Lock acts like 'i'.
    switch (juce::CharacterFunctions::toLowerCase (key.getTextCharacter()))
    {
        case 'i': command = EditorCommand::toggleAdvancedPanel; break;
        case 'a': command = EditorCommand::switchSlot; break;
        case 'b': command = EditorCommand::toggleBypass; break;
        case 'c': command = EditorCommand::copySlotToOther; break;
        case 'p': command = EditorCommand::togglePresetMenu; break;
        default: break;
    }

    // The arrows are checked only when no letter matched and Shift is held; a plain arrow returns
    // false.
    if (command == 0 && modifiers.isShiftDown())
    {
        if (key.getKeyCode() == juce::KeyPress::rightKey)
            command = EditorCommand::nextPreset;
        else if (key.getKeyCode() == juce::KeyPress::leftKey)
            command = EditorCommand::previousPreset;
    }

    if (command == 0)
        return false;

    owner->handleCommandMessage (command);
    return true;
}

//==============================================================================
void RuvellesBrunolixAudioProcessorEditor::flashButton (juce::Component* button, float strength)
{
    // A null button is ignored; any other gets one white pulse.
    if (button != nullptr)
        flashOver (*button, juce::Colours::white, strength, 1);
}

void RuvellesBrunolixAudioProcessorEditor::flashOver (juce::Component& target, juce::Colour colour, float strength,
                                                       int pulses)
{
    buttonFlash.colour = colour;
    buttonFlash.repaint();

    // A BarButton lends its corner radius and its rounded corners, so the flash keeps its shape.
    if (auto* bar = dynamic_cast<BarButton*> (&target))
    {
        buttonFlash.cornerRadius = bar->cornerRadius;
        buttonFlash.roundTopLeft = bar->roundTopLeft;
        buttonFlash.roundTopRight = bar->roundTopRight;
        buttonFlash.roundBottomRight = bar->roundBottomRight;
        buttonFlash.roundBottomLeft = bar->roundBottomLeft;
    }
    else
    {
        buttonFlash.cornerRadius = defaultFlashCornerRadius;
        buttonFlash.roundTopLeft = buttonFlash.roundTopRight = true;
        buttonFlash.roundBottomRight = buttonFlash.roundBottomLeft = true;
    }

    buttonFlash.repaint();

    // The flash lies over its target in the target's own parent (the info panel's buttons live there).
    auto* parent = target.getParentComponent() != nullptr ? target.getParentComponent() : this;

    // The overlay is moved only when the target has a different parent; it is made visible first,
    // since addChildComponent leaves visibility as it is.
    if (buttonFlash.getParentComponent() != parent)
    {
        if (auto* current = buttonFlash.getParentComponent())
            current->removeChildComponent (&buttonFlash);

        buttonFlash.setVisible (true);
        parent->addChildComponent (buttonFlash);
    }

    // The target's bounds are in its parent's coordinates, the space the flash now lives in.
    buttonFlash.setBounds (target.getBounds());
    // Raises the flash above its siblings without taking the keyboard focus.
    buttonFlash.toFront (false);
    // A strength of 1.5 flashes at 1.0; the clock's time starts the pulse.
    buttonFlash.flash (flashRiseMs, flashFallMs, juce::jlimit (0.0f, 1.0f, strength), pulses, millisecondClock());
    keepTopDialogInFront();
}
