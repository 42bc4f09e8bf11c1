#pragma once

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/utility/juce_CreatePluginFilter.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include "standalone/NoticeArea.h"

#include <memory>

class AppSettings;

/** The app's window: JUCE's StandalonePluginHolder plays the plug-in through the audio device, and the
    window shows the plug-in's own editor, as JUCE's StandaloneFilterWindow does, with the same title
    bar and Options menu. It differs where the app must be safe to start and lose nothing: the notice
    band above the editor says what stands in the way of sound (a muted input, no device, a stopped
    device) and what happened to the settings; JACK wins over a sound card unless the user picked the
    card; the plug-in's state is restored through its own checks, never JUCE's unchecked decoder; the
    processor is prepared even with no device, so that the whole window works; and the editor has the
    keys from the moment the window shows. */
class StandaloneWindow : public juce::DocumentWindow,
                         private juce::ChangeListener,
                         private juce::Value::Listener
{
public:
    explicit StandaloneWindow (AppSettings& settings);
    ~StandaloneWindow() override;

    /** Puts the plug-in's state, the audio setup and the window's place into the settings and writes
        them; false when they could not be written. */
    bool saveEverything();

    juce::StandalonePluginHolder& getHolder() noexcept { return *holder; }
    const NoticeArea& getNotices() const noexcept { return notices; }

    void closeButtonPressed() override;
    void activeWindowStatusChanged() override;
    void resized() override;

private:
    class Content;

    void restoreState (const juce::String& stateText);
    void createEditor();
    void deleteEditor();
    void prepareWithoutDevice();
    void resetToDefaultState();
    void showOptionsMenu();
    void showAudioSettings();
    void focusEditor();

    void refreshMuteNotice();
    void refreshDeviceNotice();
    void noteSettingsProblems();

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void valueChanged (juce::Value&) override;

    AppSettings& settings;
    std::unique_ptr<juce::StandalonePluginHolder> holder;
    juce::TextButton optionsButton { "Options" };
    NoticeArea notices;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<Content> content;
    juce::Value inputMuted;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandaloneWindow)
};
