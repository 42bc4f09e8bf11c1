#include "editor/RuvellesBrunolixAudioProcessorEditor.h"

void RuvellesBrunolixAudioProcessorEditor::showSavePresetDialog() {}
void RuvellesBrunolixAudioProcessorEditor::onSaveNameEntered (int, const juce::String&) {}
void RuvellesBrunolixAudioProcessorEditor::savePresetAndSelect (const juce::String&) {}
void RuvellesBrunolixAudioProcessorEditor::showDeletePresetDialog() {}
void RuvellesBrunolixAudioProcessorEditor::onDeleteConfirmed (int, const juce::String&) {}
void RuvellesBrunolixAudioProcessorEditor::showPresetNotice (const juce::String&, const juce::String&) {}
