#pragma once

#include <juce_core/juce_core.h>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <sys/types.h>

namespace brunolix::test::app
{
/** Every wait of these tests is for a condition, checked every few milliseconds, and gives up at this
    bound: far beyond what a loaded machine or the checking build needs, short of ctest's timeout. */
inline constexpr auto waitBound = std::chrono::seconds (60);

/** Polls the condition until it holds or the bound passes; true when it held. */
bool waitUntil (const std::function<bool()>& condition, std::chrono::milliseconds bound = waitBound);

/** A folder of this test's own that the app takes as its home: its settings file and presets land
    there. Removed at the end. */
class AppHome
{
public:
    AppHome();
    ~AppHome();

    const juce::File& folder() const noexcept { return home; }
    juce::File settingsFile() const { return home.getChildFile (".config/BRUNOLIX.settings"); }
    juce::File configFolder() const { return home.getChildFile (".config"); }

private:
    juce::File home;
};

/** A private JACK server of the dummy driver, under a name no other test process uses. */
class JackServer
{
public:
    explicit JackServer (int periodSamples = 64, int sampleRate = 48000);
    ~JackServer();

    /** True once the server takes clients. */
    bool isUp() const noexcept { return up; }
    const std::string& getName() const noexcept { return name; }
    int getPeriod() const noexcept { return period; }
    int getSampleRate() const noexcept { return rate; }

    /** Whether a client has registered a port of that name on the server. */
    bool hasPort (const char* portName) const;

    /** Stops the server and waits for it to end; true when it ended by itself. Clients still on it
        (the app under test) see it go. */
    bool stop();

private:
    std::string name;
    int period, rate;
    pid_t pid = -1;
    bool up = false;
    // One client of the test's own for the server's whole life: libjack starts a thread of its own
    // with a process's first client and gives up on it, and then crashes, when a busy machine does
    // not run that thread within a second; so the test process opens as few clients as it can.
    void* watcher = nullptr;
};

/** The built app, started as a user starts it, with its standard error kept in a file. */
class AppProcess
{
public:
    /** Starts the app with HOME set to the home and the extra environment on top of the test's own
        (JACK_DEFAULT_SERVER names the server it should find, if any). */
    AppProcess (const AppHome& home, const std::map<std::string, std::string>& environment);
    ~AppProcess();

    pid_t getPid() const noexcept { return pid; }
    bool isRunning();

    /** Sends the signal. */
    void signal (int signalNumber);

    /** Waits for the app to end; its exit status as waitpid gives it, or nothing past the bound. */
    std::optional<int> waitForExit (std::chrono::milliseconds bound = waitBound);

    /** Waits until the app stops itself with SIGSTOP (as the write stall does); true when it did. */
    bool waitUntilStopped();

    /** What the app wrote to its standard error (and standard output) so far. */
    juce::String output() const;
    bool waitForOutput (const juce::String& text, std::chrono::milliseconds bound = waitBound);

private:
    pid_t pid = -1;
    juce::File log;
    std::optional<int> exitStatus;
};

/** An exit status that is a normal exit with code 0. */
bool exitedCleanly (const std::optional<int>& status);
std::string describeStatus (const std::optional<int>& status);

/** The settings file's text for the given values, in the form JUCE's PropertiesFile writes. */
juce::String settingsText (const std::map<juce::String, juce::String>& values);

/** The values of a settings file as JUCE reads them, or nothing when it does not read. */
std::optional<std::map<juce::String, juce::String>> readSettings (const juce::File& file);

/** The app's window on the test's X display, and what the tests do with it through the X server. */
namespace window
{
/** Waits until the app's top-level window is mapped; its id, or 0. */
unsigned long waitForAppWindow();
/** Waits until the X server sends keys to the app's window. */
bool waitUntilFocused (unsigned long window);
/** The inside size of the window (JUCE's title bar, the notice band and the plug-in's editor). */
std::pair<int, int> sizeOf (unsigned long window);
/** Whether the whole window lies on the screen. */
bool isOnScreen (unsigned long window);
/** Whether any pixel in the rectangle (in the window's coordinates) is light: the text of a selected
    slot button, in the plug-in's palette. */
bool hasLightPixels (unsigned long window, int x, int y, int width, int height);
/** Presses and releases a key through XTest, as a user would. */
void typeKey (const char* keySymbolName);
/** Asks the window to close, as the window manager's close button does. */
void requestClose (unsigned long window);
} // namespace window
} // namespace brunolix::test::app
