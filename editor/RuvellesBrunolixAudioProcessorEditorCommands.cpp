#include "editor/RuvellesBrunolixAudioProcessorEditor.h"

#include "engine/PresetManager.h"

namespace
{
constexpr float clickFlashStrength = 0.4f;
constexpr int flashRiseMs = 60;
constexpr int flashFallMs = 260;
constexpr float defaultFlashCornerRadius = 12.0f;
constexpr juce::uint32 clickFlashArgb = 0xFFFFFFFF;

constexpr juce::uint32 presetMenuReopenGuardMs = 220;
constexpr int presetLoadFlashInMs = 50;
constexpr int presetLoadFlashOutMs = 300;
constexpr float presetLoadFlashPeak = 0.4f;
} // namespace

//==============================================================================
void RuvellesBrunolixAudioProcessorEditor::buttonClicked (juce::Button* button)
{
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
        stepPreset (button == &nextPresetButton ? 1 : -1);
    }
    else if (button == &presetDisplayButton)
    {
        togglePresetMenu();
    }
    else if (button == &manualButton || button == &websiteButton)
    {
        if (openWebPage != nullptr)
            openWebPage (juce::URL (button == &manualButton ? manualAddress : websiteAddress));
    }
    else if (button == &shortcutsButton)
    {
        audioProcessor.uiShortcutsEnabled = ! audioProcessor.uiShortcutsEnabled;
        updateShortcutsButton();

        // The option lives in the host's project: without this a host would not know the project
        // changed, and a project saved with shortcuts off could come back with them on.
        audioProcessor.updateHostDisplay (juce::AudioProcessor::ChangeDetails().withNonParameterStateChanged (true));
    }
    else if (button == &limiterModeButton)
    {
        cycleChoiceParameter (audioProcessor.parameters, ParamIDs::limiterMode);
        updateLimiterButton();
    }
    else if (button == &channelModeButton)
    {
        // The attachment toggles the parameter after this listener has run.
        juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<RuvellesBrunolixAudioProcessorEditor> (this)]
                                         {
                                             if (safe != nullptr)
                                                 safe->updateChannelModeButton();
                                         });
    }
}

void RuvellesBrunolixAudioProcessorEditor::stepPreset (int direction)
{
    if (! presetListLoaded)
        refreshPresetList();

    if (presetManager == nullptr || presetList.empty())
        return;

    auto id = slotCache[(size_t) juce::jlimit (0, 1, currentSlot)].presetId.trim();

    if (id.isEmpty())
        id = presetList.front().id;

    const auto n = (int) presetList.size();
    int index = 0;

    for (int i = 0; i < n; ++i)
    {
        if (presetList[(size_t) i].id == id)
        {
            index = i;
            break;
        }
    }

    const auto next = (index + (direction < 0 ? -1 : 1) + n) % n;
    loadPreset (presetList[(size_t) next].id);
}

void RuvellesBrunolixAudioProcessorEditor::togglePresetMenu()
{
    if (isClosing)
        return;

    if (presetMenu != nullptr)
    {
        closePresetMenu();
        blockPresetMenuReopen();
    }
    else if (! isPresetMenuReopenBlocked())
    {
        showPresetMenu();
    }
}

//==============================================================================
void RuvellesBrunolixAudioProcessorEditor::handleCommandMessage (int commandId)
{
    switch (commandId)
    {
        case EditorCommand::toggleAdvancedPanel:
        {
            const auto open = ! advancedToggleButton.getToggleState();
            advancedToggleButton.setToggleState (open, juce::dontSendNotification);
            setAdvancedPanelOpen (open);
            break;
        }

        case EditorCommand::switchSlot:
            switchToSlot (audioProcessor.isStateA.load() ? 1 : 0);
            break;

        case EditorCommand::toggleBypass:
            if (bypassParameter != nullptr)
            {
                bypassParameter->beginChangeGesture();
                bypassParameter->setValueNotifyingHost (bypassParameter->getValue() < 0.5f ? 1.0f : 0.0f);
                bypassParameter->endChangeGesture();
            }
            break;

        case EditorCommand::copySlotToOther:
        {
            const auto fromA = audioProcessor.isStateA.load();
            auto copied = false;

            try
            {
                copied = audioProcessor.copySlot (fromA ? 0 : 1, fromA ? 1 : 0);
            }
            catch (...)
            {
                copied = false;
            }

            // Only a copy that happened flashes its target: a failure must not look like success.
            if (copied)
            {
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
    auto* owner = editor.getComponent();

    if (owner == nullptr || ! owner->isShortcutAllowed())
        return false;

    // Keys held with Ctrl, Cmd or Alt are the host's (select all, copy, ...), never ours.
    const auto modifiers = key.getModifiers();

    if (modifiers.isCtrlDown() || modifiers.isCommandDown() || modifiers.isAltDown())
        return false;

    int command = 0;

    switch (juce::CharacterFunctions::toLowerCase (key.getTextCharacter()))
    {
        case 'i': command = EditorCommand::toggleAdvancedPanel; break;
        case 'a': command = EditorCommand::switchSlot; break;
        case 'b': command = EditorCommand::toggleBypass; break;
        case 'c': command = EditorCommand::copySlotToOther; break;
        case 'p': command = EditorCommand::togglePresetMenu; break;
        default: break;
    }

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
    if (button != nullptr)
        flashOver (*button, juce::Colour (clickFlashArgb), strength, 1);
}

void RuvellesBrunolixAudioProcessorEditor::flashOver (juce::Component& target, juce::Colour colour, float strength,
                                                       int pulses)
{
    buttonFlash.colour = colour;
    buttonFlash.repaint();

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

    if (buttonFlash.getParentComponent() != parent)
    {
        if (auto* current = buttonFlash.getParentComponent())
            current->removeChildComponent (&buttonFlash);

        buttonFlash.setVisible (true);
        parent->addChildComponent (buttonFlash);
    }

    buttonFlash.setBounds (target.getBounds());
    buttonFlash.toFront (false);
    buttonFlash.flash (flashRiseMs, flashFallMs, juce::jlimit (0.0f, 1.0f, strength), pulses, millisecondClock());
    keepTopDialogInFront();
}

//==============================================================================
// Presets: the minimal list, load and call-out toggle that the buttons and shortcuts need. The
// preset call-out replaces these with its own.

void RuvellesBrunolixAudioProcessorEditor::refreshPresetList()
{
    if (presetManager == nullptr)
        return;

    presetList = buildPresetList (presetManager->getAllPresetIds());
    presetListLoaded = true;
}

void RuvellesBrunolixAudioProcessorEditor::loadPreset (const juce::String& requestedId)
{
    if (presetManager == nullptr)
        return;

    closePresetMenu();

    auto id = requestedId.trim();
    auto file = id.isNotEmpty() ? presetManager->getPresetFileForId (id) : juce::File();

    if (! file.existsAsFile())
    {
        id = PresetManager::defaultPresetId;
        file = presetManager->getPresetFileForId (id);
    }

    const auto slot = juce::jlimit (0, 1, currentSlot);

    if (file.existsAsFile())
    {
        const auto wasBypassed = bypassParameter != nullptr && bypassParameter->getValue() > 0.5f;

        if (presetManager->loadPresetFile (file))
        {
            // A preset never changes the bypass.
            if (bypassParameter != nullptr && (bypassParameter->getValue() > 0.5f) != wasBypassed)
                bypassParameter->setValueNotifyingHost (wasBypassed ? 1.0f : 0.0f);

            slotCache[(size_t) slot].presetId = id;
            audioProcessor.setSlotPresetName (slot, id);
            syncParameterDrivenUi();
            updateLimiterButton();
            updateFilterAndPolarityButtons();
            updateChannelModeButton();

            presetLoadFlash.setBounds (presetDisplayButton.getBounds());
            presetLoadFlash.toFront (false);
            presetLoadFlash.flash (presetLoadFlashInMs, presetLoadFlashOutMs, presetLoadFlashPeak, 1, millisecondClock());
            keepTopDialogInFront();

            rebaselineSlot (slot);
        }
    }

    updatePresetDisplay();
}

void RuvellesBrunolixAudioProcessorEditor::showPresetMenu()
{
}

void RuvellesBrunolixAudioProcessorEditor::blockPresetMenuReopen()
{
    presetMenuReopenBlockedUntil = millisecondClock() + presetMenuReopenGuardMs;
}

bool RuvellesBrunolixAudioProcessorEditor::isPresetMenuReopenBlocked() const
{
    return msBetween (millisecondClock(), presetMenuReopenBlockedUntil) > 0;
}
