#include "editor/RuvellesBrunolixAudioProcessorEditor.h"
#include "engine/RuvellesBrunolixAudioProcessor.h"

// The processor's one reference to its window lives here, beside the window, so that the engine links
// without it. The plug-in links this file; a program that links the engine alone must say what it
// shows instead.
juce::AudioProcessorEditor* RuvellesBrunolixAudioProcessor::createEditor()
{
    return new RuvellesBrunolixAudioProcessorEditor (*this);
}
