/*
 * Builds JUCE's StandalonePluginHolder over the app's settings values and restores the plug-in
 * state itself. It prepares the processor when no device is open, and shows the editor below a
 * notice band inside a Content component whose size the window takes. The holder's device manager
 * and its mute-input Value drive listeners that refresh the device and mute notices. The Options
 * button opens an asynchronous menu whose actions go to the holder or reset the plug-in.
 * saveEverything writes the plug-in state, the audio setup and the window position back into the
 * same settings values.
 */
#include "standalone/StandaloneWindow.h"

#include "engine/RuvellesBrunolixAudioProcessor.h"
#include "standalone/AppSettings.h"
#include "standalone/DeviceChoice.h"

#include <iostream>

namespace
{
// With no device the processor is still prepared, as every host does before it shows the window.
constexpr double rateWithoutDevice = 44100.0;
constexpr int blockWithoutDevice = 512;

constexpr const char* windowXKey = "windowX";
constexpr const char* windowYKey = "windowY";
// getIntValue returns this when a key is missing, and a position counts as saved only when neither
// coordinate equals it.
constexpr int noSavedPosition = -100;

enum MenuItem
{
    // IDs start at 1 because a menu dismissed without a choice reports 0, which falls to the
    // switch's default case.
    audioSettingsItem = 1,
    saveStateItem,
    loadStateItem,
    resetItem
};
} // namespace

//==============================================================================
/** The notice band with the editor below it, at their own sizes: the window takes its size from
    them. */
class StandaloneWindow::Content : public juce::Component
{
public:
    // The notice area is owned by the window and only referenced and laid out here.
    explicit Content (NoticeArea& noticeArea) : notices (noticeArea) { addAndMakeVisible (notices); }

    // The previous editor is only removed, not deleted, because the window's unique_ptr owns it;
    // passing nullptr just detaches it.
    void setEditor (juce::Component* newEditor)
    {
        if (editor != nullptr)
            removeChildComponent (editor);

        editor = newEditor;

        if (editor != nullptr)
            addAndMakeVisible (editor);

        fitToChildren();
    }

    // The width comes from the editor alone, so with no editor it is 0. With an editor of 512 x
    // 528 and a notice band of 40, the result is 512 x 568.
    void fitToChildren()
    {
        const auto editorBounds = editor != nullptr ? editor->getLocalBounds() : juce::Rectangle<int>();
        setSize (editorBounds.getWidth(), notices.getIdealHeight() + editorBounds.getHeight());
        // setSize skips resized when the size does not change, and a new editor of the same size
        // would then stay at the top left, under the notices.
        resized();
    }

    void resized() override
    {
        auto area = getLocalBounds();
        notices.setBounds (area.removeFromTop (notices.getIdealHeight()));

        // The editor keeps its own size and is only moved below the band.
        if (editor != nullptr)
            editor->setTopLeftPosition (area.getTopLeft());
    }

private:
    NoticeArea& notices;
    juce::Component* editor = nullptr;
};

//==============================================================================
StandaloneWindow::StandaloneWindow (AppSettings& appSettings)
    : juce::DocumentWindow (JucePlugin_Name,
                            juce::LookAndFeel::getDefaultLookAndFeel().findColour (
                                juce::ResizableWindow::backgroundColourId),
                            juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton),
      settings (appSettings)
{
    // false puts the title bar buttons on the right, which leaves the left of the title bar free
    // for the Options button.
    setTitleBarButtonsRequired (juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton, false);

    // The keys belong to the plug-in's editor, as in a host: neither the window nor its buttons keep
    // them, so the window hands them on to the editor whenever it becomes active.
    setWantsKeyboardFocus (false);
    optionsButton.setWantsKeyboardFocus (false);
    optionsButton.setTriggeredOnMouseDown (true);
    optionsButton.onClick = [this] { showOptionsMenu(); };
    // The button is a direct child of the window, placed over the title bar in resized, and not
    // part of the content component.
    juce::Component::addAndMakeVisible (optionsButton);

    auto& values = settings.getValues();

    // JUCE's holder would decode the state with no check on its size and apply it before anything
    // could tell whether the plug-in took it; so the holder never sees it, and the state is restored
    // below through the plug-in's own checks.
    const auto stateText = values.getValue (AppSettings::stateKey);
    // The state is taken out of the values before the holder is built on them; restoreState writes
    // it back only when the plug-in accepts it.
    values.removeValue (AppSettings::stateKey);

    const auto preferredDevice = DeviceChoice::pickPreferredDevice (values);
    // false: the holder does not own the values, which stay with AppSettings. The holder reads the
    // audio setup from them and later writes the plug-in state and device state into them.
    holder = std::make_unique<juce::StandalonePluginHolder> (&values, false, preferredDevice);

    // With no device open, the processor is prepared before the saved state reaches it.
    prepareWithoutDevice();
    restoreState (stateText);

    // Referring to the holder's Value means a change made in the audio settings dialog reaches
    // valueChanged and refreshes the mute notice.
    inputMuted.referTo (holder->getMuteInputValue());
    inputMuted.addListener (this);
    holder->deviceManager.addChangeListener (this);

    content = std::make_unique<Content> (notices);
    // The null check covers any height change made while no content exists.
    notices.onHeightChanged = [this] {
        if (content != nullptr)
            content->fitToChildren();
    };

    createEditor();
    // true sizes the window to the content, which the window keeps owning through its unique_ptr.
    setContentNonOwned (content.get(), true);

    // The notices are shown before placing the window, because they change the content's height
    // and so the size used below.
    refreshMuteNotice();
    refreshDeviceNotice();
    noteSettingsProblems();

    // Where the window was last, kept on screen; else the middle of the main screen.
    const auto x = values.getIntValue (windowXKey, noSavedPosition);
    const auto y = values.getIntValue (windowYKey, noSavedPosition);
    const auto& displays = juce::Desktop::getInstance().getDisplays();

    if (x != noSavedPosition && y != noSavedPosition)
    {
        // userArea is the display's area less its panels. Example: an area 0..1920 wide, a window
        // 600 wide and a saved x of 1800 give x = 1320. When the window is wider than the area,
        // jmax pins it to the area's left edge.
        const auto limits = displays.getDisplayForRect ({ x, y, getWidth(), getHeight() })->userArea;
        setTopLeftPosition (juce::jlimit (limits.getX(), juce::jmax (limits.getX(), limits.getRight() - getWidth()), x),
                            juce::jlimit (limits.getY(), juce::jmax (limits.getY(), limits.getBottom() - getHeight()), y));
    }
    else
    {
        centreWithSize (getWidth(), getHeight());
    }
}

// Listeners go first so no callback runs during teardown. Playback stops before the editor and
// holder go, and the content is taken out of the window before the editor it shows is deleted.
StandaloneWindow::~StandaloneWindow()
{
    holder->deviceManager.removeChangeListener (this);
    inputMuted.removeListener (this);

    holder->stopPlaying();
    clearContentComponent();
    deleteEditor();
    holder = nullptr;
}

//==============================================================================
void StandaloneWindow::restoreState (const juce::String& stateText)
{
    // An empty text means no saved state, so nothing is restored and the settings file is not set
    // aside.
    if (stateText.isEmpty())
        return;

    juce::MemoryBlock data;
    bool restored = false;

    if (AppSettings::isReadableStateText (stateText) && data.fromBase64Encoding (stateText))
    {
        // Decoded empty data returns with the key still removed and the file not set aside.
        if (data.isEmpty())
            return;

        // A processor of any other type leaves restored false, so the file is set aside.
        if (auto* processor = dynamic_cast<RuvellesBrunolixAudioProcessor*> (holder->processor.get()))
            restored = processor->restoreHostState (data.getData(), (int) data.getSize());
    }

    // Written back on success so the accepted text is kept in the values. On failure,
    // keepDamagedFileAside's outcome is what noteSettingsProblems reports later.
    if (restored)
        settings.getValues().setValue (AppSettings::stateKey, stateText);
    else
        settings.keepDamagedFileAside();
}

void StandaloneWindow::createEditor()
{
    auto& processor = *holder->processor;
    // A processor with no editor of its own gets JUCE's generic one. The window owns the editor
    // either way.
    editor.reset (processor.hasEditor() ? processor.createEditorIfNeeded()
                                        : new juce::GenericAudioProcessorEditor (processor));
    content->setEditor (editor.get());
}

// The editor is detached from the content, then the processor is told through editorBeingDeleted
// before the editor is destroyed. Each step is skipped when already done, so repeat calls do
// nothing.
void StandaloneWindow::deleteEditor()
{
    if (content != nullptr)
        content->setEditor (nullptr);

    if (editor != nullptr)
    {
        holder->processor->editorBeingDeleted (editor.get());
        editor = nullptr;
    }
}

void StandaloneWindow::prepareWithoutDevice()
{
    // A host prepares the processor before it shows the window; with no device, nothing would, and
    // the slots, which take their first state then, would stay empty.
    if (holder->deviceManager.getCurrentAudioDevice() != nullptr)
        return;

    auto& processor = *holder->processor;
    processor.setRateAndBufferSizeDetails (rateWithoutDevice, blockWithoutDevice);
    processor.prepareToPlay (rateWithoutDevice, blockWithoutDevice);
}

void StandaloneWindow::resetToDefaultState()
{
    // The editor is deleted while its processor still exists. The stored state is removed before
    // the new plug-in is created, and the plug-in is prepared only after startPlaying, for the
    // case where no device is open to do it.
    holder->stopPlaying();
    deleteEditor();
    holder->deletePlugin();
    settings.getValues().removeValue (AppSettings::stateKey);
    holder->createPlugin();
    createEditor();
    holder->startPlaying();
    prepareWithoutDevice();
    focusEditor();
}

bool StandaloneWindow::saveEverything()
{
    // The holder writes into the values it was given, so one save below writes the plug-in state,
    // the audio setup and the position together.
    holder->savePluginState();
    holder->saveAudioDeviceState();

    auto& values = settings.getValues();
    values.setValue (windowXKey, getX());
    values.setValue (windowYKey, getY());

    if (settings.save())
        return true;

    // On failure the values keep their changes; only the write is reported, and the caller gets
    // false.
    std::cerr << JucePlugin_Name << ": the settings could not be saved to "
              << settings.getFile().getFullPathName() << std::endl;
    return false;
}

//==============================================================================
void StandaloneWindow::closeButtonPressed()
{
    // The close button takes the same path as a quit request or a signal, so it also ends in
    // shutdown's save.
    if (auto* app = juce::JUCEApplicationBase::getInstance())
        app->systemRequestedQuit();
}

void StandaloneWindow::activeWindowStatusChanged()
{
    juce::DocumentWindow::activeWindowStatusChanged();

    // Focus is handed on only when the window becomes active, not when it loses that state.
    if (isActiveWindow())
        focusEditor();
}

void StandaloneWindow::focusEditor()
{
    // A control inside the editor that has the keys (a text field in one of its dialogs) keeps them.
    if (editor != nullptr && editor->isShowing() && ! editor->hasKeyboardFocus (true))
        editor->grabKeyboardFocus();
}

void StandaloneWindow::resized()
{
    juce::DocumentWindow::resized();
    // 8 px from the left and 60 wide, from y 6 to 2 px above the title bar's bottom: with a title
    // bar of 30, that is y 6 to 28.
    optionsButton.setBounds (8, 6, 60, getTitleBarHeight() - 8);
}

void StandaloneWindow::showOptionsMenu()
{
    juce::PopupMenu menu;
    menu.addItem (audioSettingsItem, "Audio/MIDI Settings...");
    menu.addSeparator();
    menu.addItem (saveStateItem, "Save current state...");
    menu.addItem (loadStateItem, "Load a saved state...");
    menu.addSeparator();
    menu.addItem (resetItem, "Reset to default state");

    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (optionsButton),
                        [window = juce::Component::SafePointer<StandaloneWindow> (this)] (int result) {
                            if (window == nullptr)
                                return;

                            switch (result)
                            {
                                case audioSettingsItem: window->showAudioSettings(); break;
                                case saveStateItem: window->holder->askUserToSaveState(); break;
                                case loadStateItem: window->holder->askUserToLoadState(); break;
                                case resetItem: window->resetToDefaultState(); break;
                                default: break;
                            }
                        });
}

void StandaloneWindow::showAudioSettings() { holder->showAudioSettingsDialog(); }

//==============================================================================
void StandaloneWindow::refreshMuteNotice()
{
    // The notice shows only while the holder reports a possible feedback loop and the input is
    // muted, and it is hidden as soon as either stops holding.
    if (holder->getProcessorHasPotentialFeedbackLoop() && (bool) inputMuted.getValue())
        notices.show (NoticeArea::Kind::inputMuted,
                      "The input is muted, so that the speakers cannot feed back into it. To play, click "
                      "Settings and untick \"Mute audio input\".",
                      "Settings...", [this] { showAudioSettings(); });
    else
        notices.hide (NoticeArea::Kind::inputMuted);
}

void StandaloneWindow::refreshDeviceNotice()
{
    auto* device = holder->deviceManager.getCurrentAudioDevice();
    const auto openSettings = [this] { showAudioSettings(); };

    // The JACK case is tested before the general stopped case, since both match a device that is
    // not playing.
    if (device == nullptr)
        notices.show (NoticeArea::Kind::audioDevice,
                      "No audio device is open, so there is no sound. Start a JACK server or connect a sound "
                      "card, then pick it in Settings.",
                      "Settings...", openSettings);
    else if (! device->isPlaying() && device->getTypeName() == DeviceChoice::jackTypeName)
        notices.show (NoticeArea::Kind::audioDevice,
                      "The JACK server has stopped, so there is no sound. Start it again, then pick it in "
                      "Settings.",
                      "Settings...", openSettings);
    else if (! device->isPlaying())
        notices.show (NoticeArea::Kind::audioDevice,
                      "The audio device " + device->getName().quoted()
                          + " has stopped, so there is no sound. Pick a device in Settings.",
                      "Settings...", openSettings);
    else
        notices.hide (NoticeArea::Kind::audioDevice);
}

// The first case that holds wins: a stuck damaged file over a damaged one, and either over a
// read-only folder. When none holds, nothing is shown. The OK button hides the notice.
void StandaloneWindow::noteSettingsProblems()
{
    const auto dismiss = [this] { notices.hide (NoticeArea::Kind::settingsFile); };
    const auto folder = settings.getFile().getParentDirectory().getFullPathName();

    if (settings.isDamagedFileStuck())
        notices.show (NoticeArea::Kind::settingsFile,
                      "The settings file " + settings.getFile().getFullPathName().quoted()
                          + " is damaged and cannot be moved aside, so BRUNOLIX started afresh and saves nothing.",
                      "OK", dismiss);
    else if (settings.wasDamaged())
        notices.show (NoticeArea::Kind::settingsFile,
                      "The settings file was damaged, so BRUNOLIX started afresh. The damaged file is kept as "
                          + settings.getDamagedCopy().getFullPathName().quoted() + ".",
                      "OK", dismiss);
    else if (! settings.isFolderWritable())
        notices.show (NoticeArea::Kind::settingsFile,
                      "Settings cannot be saved: the folder " + folder.quoted()
                          + " is read-only. Changes last until BRUNOLIX closes.",
                      "OK", dismiss);
}

// Any change from the device manager, such as a device opening, stopping or being switched,
// re-runs the device checks.
void StandaloneWindow::changeListenerCallback (juce::ChangeBroadcaster*) { refreshDeviceNotice(); }

void StandaloneWindow::valueChanged (juce::Value&) { refreshMuteNotice(); }
