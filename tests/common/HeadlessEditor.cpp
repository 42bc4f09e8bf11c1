#include "engine/RuvellesBrunolixAudioProcessor.h"

// The processor's window is defined beside the editor, which the engine's tests and the benchmarks do
// not link; they never open a window, so here the processor has none to give.
juce::AudioProcessorEditor* RuvellesBrunolixAudioProcessor::createEditor() { return nullptr; }
