#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class AppSettings;
class QuitSignals;
class StandaloneWindow;

/** The app: one window playing the plug-in (StandaloneWindow), its settings file (AppSettings) and
    the signals that end it (QuitSignals). Every way out (the window's close button, a quit request,
    SIGTERM, SIGINT, SIGHUP) ends in shutdown, which saves everything once, before anything is torn
    down. */
class StandaloneApp : public juce::JUCEApplication
{
public:
    StandaloneApp();
    ~StandaloneApp() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void systemRequestedQuit() override;

private:
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<QuitSignals> quitSignals;
    std::unique_ptr<StandaloneWindow> window;
};
