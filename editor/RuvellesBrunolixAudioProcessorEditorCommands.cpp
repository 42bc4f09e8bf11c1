#include "editor/RuvellesBrunolixAudioProcessorEditor.h"

void RuvellesBrunolixAudioProcessorEditor::buttonClicked (juce::Button* button)
{
    if (button == &shortcutsButton)
    {
        audioProcessor.uiShortcutsEnabled = ! audioProcessor.uiShortcutsEnabled;
        updateShortcutsButton();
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

void RuvellesBrunolixAudioProcessorEditor::handleCommandMessage (int)
{
}

bool InfoKeyListener::keyPressed (const juce::KeyPress&, juce::Component*)
{
    return false;
}
