#include "standalone/StandaloneApp.h"

#include "standalone/AppSettings.h"
#include "standalone/QuitSignals.h"
#include "standalone/StandaloneWindow.h"

namespace
{
// Dialogs are closed before the app quits; a quit asked for while one is open comes back this much
// later, once they have gone.
constexpr int quitRetryMs = 100;
} // namespace

StandaloneApp::StandaloneApp() = default;
StandaloneApp::~StandaloneApp() = default;

const juce::String StandaloneApp::getApplicationName() { return JucePlugin_Name; }
const juce::String StandaloneApp::getApplicationVersion() { return JucePlugin_VersionString; }

void StandaloneApp::initialise (const juce::String&)
{
    // First, so that a signal that comes while the window is being built is kept for the message loop.
    quitSignals = std::make_unique<QuitSignals> ([this] { systemRequestedQuit(); });

    settings = std::make_unique<AppSettings> (AppSettings::defaultFile());
    window = std::make_unique<StandaloneWindow> (*settings);
    window->setVisible (true);
    window->toFront (true);
}

void StandaloneApp::shutdown()
{
    if (window != nullptr)
        window->saveEverything();

    window = nullptr;
    quitSignals = nullptr;
    settings = nullptr;
}

void StandaloneApp::systemRequestedQuit()
{
    if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
    {
        juce::Timer::callAfterDelay (quitRetryMs, [] {
            if (auto* app = juce::JUCEApplicationBase::getInstance())
                app->systemRequestedQuit();
        });
        return;
    }

    quit();
}

// JUCE's standalone wrapper builds the app from here (JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP).
juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication() { return new StandaloneApp(); }
