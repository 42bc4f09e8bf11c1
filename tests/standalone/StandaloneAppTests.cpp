#include <gtest/gtest.h>

#include "common/CaseNames.h"
#include "editor/EditorLayout.h"
#include "engine/PresetManager.h"
#include "engine/RuvellesBrunolixAudioProcessor.h"
#include "tests/engine/NonRegularPresetFiles.h"
#include "tests/standalone/AppHarness.h"
#include "tests/standalone/JackPeer.h"

#include <array>
#include <csignal>
#include <functional>
#include <memory>

// The app as a user meets it: the built program, started with a home of the test's own, on a private
// JACK server of the dummy driver or with no audio device at all, under the test's virtual X server.
// Each case watches the app from outside: its JACK ports and sound, its window, what it prints for a
// user at a terminal, and the settings file it leaves.
namespace brunolix::test::app
{
namespace
{
constexpr int editorWidth = 512;
constexpr int editorHeight = 528;
// JUCE's own title bar and its one-pixel border around the window.
constexpr int titleBarHeight = 26;
constexpr int borderWidth = 1;
constexpr int noticeRowHeight = 40;

// The plug-in's A and B buttons: the live slot's letter is drawn light.
const juce::Rectangle<int> slotButtons[] { EditorLayout::slotA.toRectangle(), EditorLayout::slotB.toRectangle() };
// What the app does at once (a key, a notice) comes within this on a loaded machine; a fault that
// keeps it from coming fails the case this soon.
constexpr auto promptBound = std::chrono::seconds (20);

constexpr const char* mutedNotice = "untick \"Mute audio input\"";
constexpr const char* noDeviceNotice = "No audio device is open";
constexpr const char* jackStoppedNotice = "The JACK server has stopped";
constexpr const char* damagedNotice = "The settings file was damaged";
constexpr const char* readOnlyNotice = "Settings cannot be saved";

// ALSA configurations for the app: one that knows no device, so that only JACK could give the app
// one, and one whose default device is ALSA's null device, which stands for a sound card.
juce::File alsaConfig (const char* name, const char* text)
{
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("brunolix-alsa-" + juce::String (::getpid()) + "-" + name + ".conf");
    file.replaceWithText (text);
    return file;
}

const juce::File& alsaWithoutDevices()
{
    static const auto file = alsaConfig ("none", "\n");
    return file;
}

const juce::File& alsaWithACard()
{
    static const auto file = alsaConfig ("card", "pcm.!default { type null }\n");
    return file;
}

std::map<std::string, std::string> environmentFor (const JackServer* server, const juce::File& alsa)
{
    return { { "JACK_DEFAULT_SERVER",
               server != nullptr ? server->getName() : "brunolix-no-server-" + std::to_string (::getpid()) },
             { "ALSA_CONFIG_PATH", alsa.getFullPathName().toStdString() },
             // The checking build's app runs with the tests' own sanitizer options, so that any memory
             // error ends it with a failure, but without the leak check: what it reports there is
             // memory of the libraries that the app's X and audio code load and unload again, in
             // frames no suppression can name. It may be started with a preloaded library ahead of
             // its sanitizer.
             { "ASAN_OPTIONS", juce::SystemStats::getEnvironmentVariable ("ASAN_OPTIONS", {}).toStdString()
                                   + ":detect_leaks=0:verify_asan_link_order=0" } };
}

//==============================================================================
// The plug-in itself, in this process: the reference for the app's sound and the reader of its states.
std::unique_ptr<RuvellesBrunolixAudioProcessor> makeProcessor()
{
    return std::make_unique<RuvellesBrunolixAudioProcessor>();
}

juce::String stateTextOf (RuvellesBrunolixAudioProcessor& processor)
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return state.toBase64Encoding();
}

/** The live slot (0 for A) of a saved state text, or -1 when the plug-in refuses it. */
int liveSlotOf (const juce::String& stateText)
{
    juce::MemoryBlock state;

    if (! state.fromBase64Encoding (stateText) || state.isEmpty())
        return -1;

    auto processor = makeProcessor();
    return processor->restoreHostState (state.getData(), (int) state.getSize()) ? processor->getLiveSlot() : -1;
}

/** A state away from the defaults in every part of the chain that shapes the sound. */
juce::String characterfulState()
{
    auto processor = makeProcessor();

    for (const auto& [id, value] : { std::pair { "ts9DriveKnob", 0.8f }, { "ts9ToneKnob", 0.3f },
                                     { "ts9LevelKnob", 0.6f }, { "ts9BiteKnob", 0.7f }, { "globalMix", 0.85f },
                                     { "inputGain", 0.6f }, { "hpfHz", 0.2f }, { "lpfHz", 0.7f } })
        processor->parameters.getParameter (id)->setValueNotifyingHost (value);

    return stateTextOf (*processor);
}

juce::AudioBuffer<float> testSignal (int samples, double rate)
{
    juce::AudioBuffer<float> signal (2, samples);
    juce::Random random (20240611);

    for (int i = 0; i < samples; ++i)
    {
        const auto t = (double) i / rate;
        const auto tone = 0.3 * std::sin (juce::MathConstants<double>::twoPi * 220.0 * t)
                          + 0.15 * std::sin (juce::MathConstants<double>::twoPi * 1375.0 * t);
        signal.setSample (0, i, (float) tone + 0.05f * (random.nextFloat() - 0.5f));
        signal.setSample (1, i, (float) (0.8 * tone) + 0.05f * (random.nextFloat() - 0.5f));
    }

    return signal;
}

/** The plug-in's render of the signal with the state, in the app's blocks, after a long silence such
    as the app plays until the signal comes. */
juce::AudioBuffer<float> referenceRender (const juce::String& stateText, const juce::AudioBuffer<float>& signal,
                                          double rate, int block)
{
    auto processor = makeProcessor();
    juce::MemoryBlock state;
    state.fromBase64Encoding (stateText);
    processor->restoreHostState (state.getData(), (int) state.getSize());
    processor->setRateAndBufferSizeDetails (rate, block);
    processor->prepareToPlay (rate, block);

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    constexpr double silenceSeconds = 2.0;

    for (int done = 0; done < (int) (silenceSeconds * rate); done += block)
    {
        buffer.clear();
        processor->processBlock (buffer, midi);
    }

    juce::AudioBuffer<float> output (2, signal.getNumSamples());

    for (int start = 0; start < signal.getNumSamples(); start += block)
    {
        const auto length = juce::jmin (block, signal.getNumSamples() - start);
        buffer.clear();

        for (int channel = 0; channel < 2; ++channel)
            buffer.copyFrom (channel, 0, signal, channel, start, length);

        processor->processBlock (buffer, midi);

        for (int channel = 0; channel < 2; ++channel)
            output.copyFrom (channel, start, buffer, channel, 0, length);
    }

    return output;
}

/** The recording's largest difference from the reference, at the lag (in samples) that fits best. */
std::pair<int, float> bestAlignment (const juce::AudioBuffer<float>& recording, const juce::AudioBuffer<float>& reference,
                                     int maxLag)
{
    std::pair<int, float> best { -1, std::numeric_limits<float>::max() };

    for (int lag = 0; lag <= maxLag; ++lag)
    {
        float worst = 0.0f;

        for (int channel = 0; channel < 2 && worst < best.second; ++channel)
            for (int i = 0; i < reference.getNumSamples() && i + lag < recording.getNumSamples(); ++i)
                worst = std::max (worst, std::abs (recording.getSample (channel, i + lag) - reference.getSample (channel, i)));

        if (worst < best.second)
            best = { lag, worst };
    }

    return best;
}

void writeSettings (const AppHome& home, const std::map<juce::String, juce::String>& values)
{
    ASSERT_TRUE (home.configFolder().createDirectory());
    ASSERT_TRUE (home.settingsFile().replaceWithText (settingsText (values)));
}

/** Waits until the app's window shows; its X window. */
unsigned long waitForWindow (AppProcess& app)
{
    const auto window = window::waitForAppWindow();
    EXPECT_NE (window, 0ul) << "the app's window never showed; the app said:\n" << app.output();
    return window;
}

/** Waits until the window shows the slot live: its button's letter light, the other's dark. The
    editor sits at the bottom of the window, inside its border. */
bool waitUntilSlotShown (unsigned long window, int slot, std::chrono::milliseconds bound = waitBound)
{
    return waitUntil (
        [&] {
            const auto editorTop = window::sizeOf (window).second - borderWidth - editorHeight;

            for (int button = 0; button < 2; ++button)
            {
                const auto box = slotButtons[button].translated (borderWidth, editorTop);

                if (window::hasLightPixels (window, box.getX(), box.getY(), box.getWidth(), box.getHeight())
                    != (button == slot))
                    return false;
            }

            return true;
        },
        bound);
}

/** Presses A on the keyboard as soon as the window has the keys, and waits until the B slot shows. */
void chooseSlotBByKey (unsigned long window)
{
    ASSERT_TRUE (window::waitUntilFocused (window));
    ASSERT_TRUE (waitUntilSlotShown (window, 0)) << "the editor never showed slot A";
    window::typeKey ("a");
    EXPECT_TRUE (waitUntilSlotShown (window, 1, promptBound)) << "the A key did not switch to slot B";
}

/** Ends the app with SIGTERM, as a log-out does, and expects it to end cleanly. */
void quit (AppProcess& app, int signalNumber = SIGTERM)
{
    app.signal (signalNumber);
    const auto status = app.waitForExit();
    EXPECT_TRUE (exitedCleanly (status)) << describeStatus (status) << "; the app said:\n" << app.output();
    // In the checking build an assertion only logs; here it fails the case.
    EXPECT_FALSE (app.output().contains ("JUCE Assertion failure")) << app.output();
}

std::map<juce::String, juce::String> savedSettings (const AppHome& home)
{
    const auto values = readSettings (home.settingsFile());
    EXPECT_TRUE (values.has_value()) << "the settings file does not read";
    return values.value_or (std::map<juce::String, juce::String> {});
}
} // namespace

//==============================================================================
// The app plays the plug-in: with its input unmuted, what it sends to JACK is the plug-in's own render
// of what JACK feeds it, with the saved state restored, at JACK's smallest usual block.
TEST (StandaloneApp, PlaysThePluginsRenderOnJackAt64Samples)
{
    JackServer server (64);
    ASSERT_TRUE (server.isUp());
    AppHome home;
    const auto state = characterfulState();
    writeSettings (home, { { "filterState", state }, { "shouldMuteInput", "0" } });

    const auto signal = testSignal (server.getSampleRate() / 2, server.getSampleRate());
    constexpr int maxLag = 1024;
    // Made after the app, so that its clients leave the server before the app does.
    AppProcess app (home, environmentFor (&server, alsaWithoutDevices()));
    JackPeer peer (server.getName(), signal, signal.getNumSamples() + maxLag);
    ASSERT_TRUE (peer.isConnected());
    ASSERT_TRUE (peer.connectToApp()) << app.output();
    // Once the window shows, the app has restored its state; it then plays silence for a second of
    // JACK's frames before the signal comes, by which time its values have settled, as the
    // reference's have after its own silence.
    waitForWindow (app);
    peer.start (server.getSampleRate());
    ASSERT_TRUE (peer.waitUntilRecorded());
    peer.close();
    quit (app);

    const auto reference = referenceRender (state, signal, server.getSampleRate(), server.getPeriod());
    EXPECT_GT (reference.getRMSLevel (0, 0, reference.getNumSamples()), 0.01f);
    const auto [lag, difference] = bestAlignment (peer.getRecording(), reference, maxLag);
    EXPECT_LT (difference, 1.0e-5f) << "at the best lag, " << lag << " samples";
}

//==============================================================================
// At first the input is muted, against a loop from the speakers into the guitar input: what JACK feeds
// the app never reaches its output, and the band above the plug-in's window says how to unmute it.
TEST (StandaloneApp, StartsMutedAndSaysHowToUnmute)
{
    JackServer server (256);
    ASSERT_TRUE (server.isUp());
    AppHome home;
    const auto signal = testSignal (server.getSampleRate() / 4, server.getSampleRate());
    AppProcess app (home, environmentFor (&server, alsaWithoutDevices()));
    JackPeer peer (server.getName(), signal, signal.getNumSamples());
    ASSERT_TRUE (peer.isConnected());
    ASSERT_TRUE (peer.connectToApp()) << app.output();
    peer.start();
    ASSERT_TRUE (peer.waitUntilRecorded());
    peer.close();

    const auto window = waitForWindow (app);
    EXPECT_TRUE (app.output().contains (mutedNotice)) << app.output();
    // The whole editor, with one notice row above it, inside JUCE's title bar and border.
    EXPECT_EQ (window::sizeOf (window),
               std::make_pair (editorWidth + 2 * borderWidth,
                               titleBarHeight + noticeRowHeight + editorHeight + 2 * borderWidth));
    quit (app);

    const auto& recording = peer.getRecording();
    EXPECT_EQ (recording.getMagnitude (0, recording.getNumSamples()), 0.0f);
    EXPECT_EQ (savedSettings (home)["shouldMuteInput"], "1");
}

//==============================================================================
// Which device the app opens. The ALSA null device stands for a sound card, which JUCE alone would
// open before a running JACK server; JACK's ports, when the window shows, tell which one it took.
struct DeviceChoiceCase
{
    const char* name;
    bool jackRuns;
    bool userChoseTheCard;
    bool expectJack;
};

class StandaloneAppDeviceChoice : public ::testing::TestWithParam<DeviceChoiceCase>
{
};

TEST_P (StandaloneAppDeviceChoice, OpensJackWhenAServerRunsUnlessTheUserChoseTheCard)
{
    const auto& param = GetParam();
    std::unique_ptr<JackServer> server;

    if (param.jackRuns)
    {
        server = std::make_unique<JackServer> (256);
        ASSERT_TRUE (server->isUp());
    }

    AppHome home;
    // JUCE keeps the audio setup only once the user has changed it in the settings.
    const juce::String chosenCard = "<DEVICESETUP deviceType=\"ALSA\" audioOutputDeviceName=\"Default ALSA Output\" "
                                    "audioInputDeviceName=\"Default ALSA Input\" audioDeviceRate=\"48000.0\" "
                                    "audioDeviceBufferSize=\"512\"/>";

    if (param.userChoseTheCard)
        writeSettings (home, { { "audioSetup", chosenCard } });

    AppProcess app (home, environmentFor (server.get(), alsaWithACard()));
    waitForWindow (app);

    if (server != nullptr)
    {
        EXPECT_EQ (server->hasPort ("BRUNOLIX:out_1"), param.expectJack) << app.output();
    }

    // Either way the app has a device; without one it would say so.
    EXPECT_FALSE (app.output().contains (noDeviceNotice)) << app.output();
    quit (app);

    if (param.userChoseTheCard)
    {
        const auto kept = juce::parseXML (savedSettings (home)["audioSetup"]);
        ASSERT_NE (kept, nullptr);
        EXPECT_EQ (kept->getStringAttribute ("deviceType"), "ALSA");
        EXPECT_EQ (kept->getStringAttribute ("audioOutputDeviceName"), "Default ALSA Output");
    }
}

INSTANTIATE_TEST_SUITE_P (
    StandaloneApp, StandaloneAppDeviceChoice,
    ::testing::Values (DeviceChoiceCase { "JackWinsOverACard", true, false, true },
                       DeviceChoiceCase { "CardPlaysWithoutJack", false, false, false },
                       DeviceChoiceCase { "ChosenCardStaysChosenWhileJackRuns", true, true, false }),
    CaseName());

//==============================================================================
// With no audio device at all the app still opens, says so, and its whole window works: the B slot
// is chosen from the keyboard and kept. Its presets are the plug-in's own files.
TEST (UnderWindowManager, AppWithNoAudioDeviceSaysSoAndItsWindowWorks)
{
    AppHome home;
    AppProcess app (home, environmentFor (nullptr, alsaWithoutDevices()));
    chooseSlotBByKey (waitForWindow (app));
    EXPECT_TRUE (app.waitForOutput (noDeviceNotice, promptBound)) << app.output();
    quit (app);

    EXPECT_EQ (liveSlotOf (savedSettings (home)["filterState"]), 1);

    // The plug-in, in this process, keeps its presets below its own home; the app, below the one it was
    // given, at the same place.
    auto plugin = makeProcessor();
    const auto presets = plugin->presetManager->getPresetsRoot().getRelativePathFrom (
        juce::File::getSpecialLocation (juce::File::userHomeDirectory));
    EXPECT_TRUE (home.folder().getChildFile (presets).getChildFile ("Factory/Default.orv").existsAsFile()) << presets;
}

//==============================================================================
// The JACK server going away leaves the app running, saying so, and able to quit and save.
TEST (StandaloneApp, SaysSoWhenTheJackServerStops)
{
    auto server = std::make_unique<JackServer> (256);
    ASSERT_TRUE (server->isUp());
    AppHome home;
    AppProcess app (home, environmentFor (server.get(), alsaWithoutDevices()));
    waitForWindow (app);
    ASSERT_TRUE (server->hasPort ("BRUNOLIX:out_1")) << app.output();

    server->stop();
    EXPECT_TRUE (app.waitForOutput (jackStoppedNotice, promptBound)) << app.output();
    EXPECT_TRUE (app.isRunning());
    quit (app);
    EXPECT_EQ (liveSlotOf (savedSettings (home)["filterState"]), 0);
}

//==============================================================================
// Under a window manager the window opens whole, on the screen: the plug-in's editor below the notice
// band, in JUCE's title bar and border. Its keys go to the editor from the moment the window has them,
// with no click first: the A key chooses the B slot.
TEST (UnderWindowManager, AppOpensWholeAndItsKeysWorkFromTheFirstMoment)
{
    JackServer server (256);
    ASSERT_TRUE (server.isUp());
    AppHome home;
    AppProcess app (home, environmentFor (&server, alsaWithoutDevices()));
    const auto window = waitForWindow (app);
    EXPECT_EQ (window::sizeOf (window),
               std::make_pair (editorWidth + 2 * borderWidth,
                               titleBarHeight + noticeRowHeight + editorHeight + 2 * borderWidth));
    EXPECT_TRUE (window::isOnScreen (window));
    chooseSlotBByKey (window);
    quit (app);

    EXPECT_EQ (liveSlotOf (savedSettings (home)["filterState"]), 1);
}

//==============================================================================
// Every way out saves the state (the live slot, here B, chosen in this run) and the audio settings,
// and the next start restores them.
struct WayOutCase
{
    const char* name;
    int signalNumber; // 0: the window's close request, as its close button or the window manager's
};

class UnderWindowManager : public ::testing::TestWithParam<WayOutCase>
{
};

TEST_P (UnderWindowManager, AppSavesItsStateAndAudioSettingsOnEveryWayOut)
{
    AppHome home;
    const juce::String chosenSetup = "<DEVICESETUP deviceType=\"ALSA\" audioOutputDeviceName=\"Default ALSA Output\" "
                                     "audioInputDeviceName=\"Default ALSA Input\" audioDeviceRate=\"48000.0\" "
                                     "audioDeviceBufferSize=\"256\"/>";
    writeSettings (home, { { "audioSetup", chosenSetup }, { "shouldMuteInput", "0" } });

    {
        AppProcess app (home, environmentFor (nullptr, alsaWithoutDevices()));
        const auto window = waitForWindow (app);
        chooseSlotBByKey (window);

        if (GetParam().signalNumber == 0)
        {
            window::requestClose (window);
            const auto status = app.waitForExit();
            EXPECT_TRUE (exitedCleanly (status)) << describeStatus (status) << "; the app said:\n" << app.output();
        }
        else
        {
            quit (app, GetParam().signalNumber);
        }
    }

    auto saved = savedSettings (home);
    EXPECT_EQ (liveSlotOf (saved["filterState"]), 1);
    EXPECT_EQ (saved["shouldMuteInput"], "0");
    const auto setup = juce::parseXML (saved["audioSetup"]);
    ASSERT_NE (setup, nullptr);
    EXPECT_EQ (setup->getIntAttribute ("audioDeviceBufferSize"), 256);

    // Started again and ended with no change, the app saves what it restored.
    AppProcess again (home, environmentFor (nullptr, alsaWithoutDevices()));
    waitForWindow (again);
    quit (again);
    EXPECT_EQ (liveSlotOf (savedSettings (home)["filterState"]), 1);
}

INSTANTIATE_TEST_SUITE_P (AppWayOut, UnderWindowManager,
                          ::testing::Values (WayOutCase { "ClosingTheWindow", 0 }, WayOutCase { "Sigterm", SIGTERM },
                                             WayOutCase { "Sigint", SIGINT }, WayOutCase { "Sighup", SIGHUP }),
                          CaseName());

//==============================================================================
// A kill in the middle of a save leaves the last good file: the app writes its settings aside and
// renames them over the old file only once they are whole.
TEST (StandaloneApp, KillDuringSaveLeavesTheLastGoodFile)
{
    AppHome home;
    const auto good = settingsText ({ { "filterState", characterfulState() }, { "shouldMuteInput", "0" } });
    ASSERT_TRUE (home.configFolder().createDirectory());
    ASSERT_TRUE (home.settingsFile().replaceWithText (good));

    auto environment = environmentFor (nullptr, alsaWithoutDevices());
    environment["LD_PRELOAD"] = BRUNOLIX_STALL_WRITE_PATH;
    environment["BRUNOLIX_STALL_WRITES_TO"] =
        home.settingsFile().getSiblingFile ("BRUNOLIX").getFullPathName().toStdString();

    AppProcess app (home, environment);
    waitForWindow (app);
    app.signal (SIGTERM);
    ASSERT_TRUE (app.waitUntilStopped()) << "the app never wrote its settings; it said:\n" << app.output();
    app.signal (SIGKILL);
    app.waitForExit();

    EXPECT_EQ (home.settingsFile().loadFileAsString(), good);
}

//==============================================================================
// A damaged settings file never crashes the app: it starts from the defaults, says so, and keeps the
// damaged file aside, byte for byte, rather than saving over it.
struct DamagedSettingsCase
{
    const char* name;
    std::function<juce::MemoryBlock()> bytes;
};

class StandaloneAppDamagedSettings : public ::testing::TestWithParam<DamagedSettingsCase>
{
};

juce::MemoryBlock bytesOf (const juce::String& text) { return { text.toRawUTF8(), text.getNumBytesAsUTF8() }; }

TEST_P (StandaloneAppDamagedSettings, StartsFromDefaultsAndKeepsTheFileAside)
{
    AppHome home;
    const auto damaged = GetParam().bytes();
    ASSERT_TRUE (home.configFolder().createDirectory());
    ASSERT_TRUE (home.settingsFile().replaceWithData (damaged.getData(), damaged.getSize()));

    AppProcess app (home, environmentFor (nullptr, alsaWithoutDevices()));
    waitForWindow (app);
    EXPECT_TRUE (app.waitForOutput (damagedNotice, promptBound)) << app.output();
    quit (app);

    const auto aside = home.configFolder().getChildFile ("BRUNOLIX.settings.damaged");
    juce::MemoryBlock kept;
    EXPECT_TRUE (aside.loadFileAsData (kept));
    EXPECT_EQ (kept, damaged);

    // The new file holds the defaults (slot A live, the input muted).
    auto saved = savedSettings (home);
    EXPECT_EQ (liveSlotOf (saved["filterState"]), 0);
    EXPECT_EQ (saved["shouldMuteInput"], "1");
}

INSTANTIATE_TEST_SUITE_P (
    StandaloneApp, StandaloneAppDamagedSettings,
    ::testing::Values (
        DamagedSettingsCase { "Truncated",
                              [] {
                                  const auto whole = settingsText ({ { "filterState", characterfulState() } });
                                  return bytesOf (whole.substring (0, whole.length() / 2));
                              } },
        DamagedSettingsCase { "GarbageWithMalformedUtf8",
                              [] {
                                  juce::MemoryBlock bytes;
                                  juce::Random random (7);

                                  for (int i = 0; i < 4096; ++i)
                                      bytes.append (std::array<juce::uint8, 1> { (juce::uint8) random.nextInt (256) }.data(), 1);

                                  return bytes;
                              } },
        DamagedSettingsCase { "StateWithAHostileByteCount",
                              [] { return bytesOf (settingsText ({ { "filterState", "4294967295.VMjLgjRB" } })); } },
        DamagedSettingsCase { "StateThePluginRefuses",
                              [] {
                                  juce::MemoryBlock junk ("not a state of this plug-in", 27);
                                  return bytesOf (settingsText ({ { "filterState", junk.toBase64Encoding() } }));
                              } }),
    CaseName());

//==============================================================================
// A settings folder that takes no file (immutable, which stops root too) leaves the app running,
// saying that its settings cannot be saved, and the file there as it was.
TEST (StandaloneApp, ReadOnlySettingsFolderRunsAndSaysSo)
{
    AppHome home;
    const auto good = settingsText ({ { "filterState", characterfulState() } });
    ASSERT_TRUE (home.configFolder().createDirectory());
    ASSERT_TRUE (home.settingsFile().replaceWithText (good));
    const UnwritableFolder locked (home.configFolder());
    ASSERT_TRUE (locked.holds()) << noUnwritableFolderHere;

    AppProcess app (home, environmentFor (nullptr, alsaWithoutDevices()));
    waitForWindow (app);
    EXPECT_TRUE (app.waitForOutput (readOnlyNotice, promptBound)) << app.output();
    quit (app);
    EXPECT_EQ (home.settingsFile().loadFileAsString(), good);
}
} // namespace brunolix::test::app
