#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "components/BarButton.h"
#include "components/DelayedCalls.h"
#include "components/DialogHostStack.h"
#include "components/EmbeddedFonts.h"
#include "components/EphemeralOverlay.h"
#include "components/IOVerticalSlider.h"
#include "components/InfoPanel.h"
#include "components/InteractiveSlider.h"
#include "components/MsDelayForPhaseControl.h"
#include "components/OrvantaHitboxLNF.h"
#include "components/OrvantaPanelToggleHitboxButton.h"
#include "components/PhatLookAndFeel.h"
#include "components/SimpleVUMeter.h"
#include "components/SmallKnobTextOverlay.h"
#include "components/ToggleImageButton.h"
#include "components/TransparentCalloutLookAndFeel.h"
#include "components/WidgetHelpers.h"
#include "editor/PresetMenuModel.h"
#include "engine/ParameterLayout.h"
#include "engine/PresetManager.h"
#include "engine/RuvellesBrunolixAudioProcessor.h"

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class PresetManager;

/** Finds a property by name in a tree, its own properties first, then each child depth first. A number
    or a non-empty text gives a float in `out`; true when that float is finite. */
bool readFloatProperty (const juce::ValueTree& tree, const juce::Identifier& name, float& out);
class RuvellesBrunolixAudioProcessorEditor;

/** The editor's command ids, handled by handleCommandMessage; the keyboard shortcuts map onto them. */
namespace EditorCommand
{
enum : int
{
    toggleAdvancedPanel = 65233, // I
    switchSlot = 65234,          // A
    toggleBypass = 65235,        // B
    copySlotToOther = 65236,     // C
    togglePresetMenu = 65242,    // P
    nextPreset = 65243,          // Shift + Right
    previousPreset = 65244       // Shift + Left
};
} // namespace EditorCommand

class InfoKeyListener;

/** The plug-in's window: a fixed 512 x 528 editor over one background picture, with the pedal knobs,
    the input and output faders with their meters, the footswitch and LED, the top bar, and the info and
    advanced panels. It follows the processor by polling from its own 16 ms timer. */
class RuvellesBrunolixAudioProcessorEditor : public juce::AudioProcessorEditor,
                                             public OrvDialog::DialogHostStack,
                                             public juce::Button::Listener,
                                             public juce::ChangeListener,
                                             public juce::AsyncUpdater,
                                             public juce::Timer,
                                             public juce::ComponentListener
{
public:
    static constexpr int editorWidth = 512;
    static constexpr int editorHeight = 528;
    static constexpr int timerIntervalMs = 16;
    static constexpr juce::uint32 meterPullIntervalMs = 33;

    /** The maker's pages that MANUAL and WEBSITE open. */
    static constexpr const char* manualAddress = "https://www.orvanta.com/brunolix/manual";
    static constexpr const char* websiteAddress = "https://www.orvanta.com/";

    /** Time from `since` to `now` on the UI clock, signed, so that a time stamp slightly ahead of
        `now` reads as not yet reached. Only for stamps that are renewed all the time: one older than
        24.9 days would read as ahead. */
    static juce::int32 msBetween (juce::uint32 since, juce::uint32 now) noexcept
    {
        return static_cast<juce::int32> (WidgetMath::elapsedMs (now, since));
    }

    explicit RuvellesBrunolixAudioProcessorEditor (RuvellesBrunolixAudioProcessor& processor);
    ~RuvellesBrunolixAudioProcessorEditor() override;

    //==============================================================================
    void mouseDown (const juce::MouseEvent& event) override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void handleCommandMessage (int commandId) override;

    void buttonClicked (juce::Button* button) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void handleAsyncUpdate() override;
    void timerCallback() override;
    void componentVisibilityChanged (juce::Component& component) override;
    void componentBeingDeleted (juce::Component& component) override;

    /** Watches mouse-downs anywhere on the desktop while the info panel is open, so that a click
        outside the panel closes it. The desktop hears only this process's windows; a click on a
        window of the host that is not one of them shows as the keyboard focus leaving the plug-in,
        which the closer hears too. */
    class OrvantaGlobalMouseCloser : public juce::MouseListener,
                                     public juce::FocusChangeListener
    {
    public:
        explicit OrvantaGlobalMouseCloser (RuvellesBrunolixAudioProcessorEditor* editorToClose);
        ~OrvantaGlobalMouseCloser() override;

        void mouseDown (const juce::MouseEvent& event) override;
        void globalFocusChanged (juce::Component* focusedComponent) override;

        juce::Component::SafePointer<RuvellesBrunolixAudioProcessorEditor> editor;
    };

    /** The editor's copy of one settings slot. */
    struct SlotCache
    {
        juce::String presetId { PresetManager::defaultPresetId };
        bool dirty = false;
        std::array<float, numSlotParameters> values {};
        bool loaded = false;
    };

    //==============================================================================
    // Construction and binding
    void addTopBarButton (BarButton& button, bool clickTogglesState);
    void setupMainKnob (InteractiveSlider& knob);
    void setupSmallKnob (InteractiveSlider& knob);
    void setDefaultOnDoubleClick (InteractiveSlider& knob, const juce::String& parameterId);
    void attachKnobOverlay (SmallKnobTextOverlay& overlay, InteractiveSlider& knob, const juce::String& caption,
                            int displayKind);
    static std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>
        makeSliderAttachment (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId, juce::Slider& slider);
    static std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>
        makeButtonAttachment (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId, juce::Button& button);
    void cacheParameterPointers();
    void updateShortcutsButton();

    // Layout
    void restackOverlays();

    // Refresh and teardown
    /** One refresh of everything the window shows from the processor. The timer runs it, and so do
        the constructor and a show for their first picture; only the timer then hands JUCE the queued
        window events, which would otherwise be handled, for every window of the process, inside a
        constructor or halfway through a show. */
    void refreshTick();
    void tickAnimations (juce::uint32 nowMs);
    void syncParameterDrivenUi();
    void detachLiveCallbacks();
    static float smoothstep (float x) noexcept;
    /** The limiter's index 0..2 (OFF, SAFE, AGGRO) read from a choice or any ranged parameter; 0 without one. */
    static int limiterIndexOf (juce::RangedAudioParameter* parameter);

    // Switches of the advanced panel
    void updateChannelModeButton();
    void updateFilterAndPolarityButtons();
    void updateLimiterButton();
    static int cycleChoiceParameter (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId);

    /** A fill and text colour pair for a BarButton. */
    struct ButtonColours
    {
        juce::Colour fill, text;
    };
    static ButtonColours toggleButtonColours (bool on);
    static ButtonColours switchButtonColours (bool lit, bool darkText);

    // Slot mirror
    bool loadSlotCacheFromProcessor (int slot);
    void ensureSlotBaseline (int slot);
    void rebaselineSlot (int slot);
    void refreshSlotPresetName (int slot);
    void updatePresetDisplay();
    void refreshSlot (int slot);
    void switchToSlot (int slot);
    void flashSlotButton (int slot);
    /** Brings the slot buttons and the current slot in line with the slot the processor has live. */
    void followLiveSlot();
    /** Reads both slot names, the dirty flags and the live slot again. */
    void readSlotsFromProcessor();

    // Buttons, commands and shortcuts
    void flashButton (juce::Component* button, float strength);
    /** Pulses `buttonFlash` over a control in the given colour, then keeps an open dialog above it. */
    void flashOver (juce::Component& target, juce::Colour colour, float strength, int pulses);
    void stepPreset (int direction);
    void togglePresetMenu();
    bool isShortcutAllowed() const;

    // Presets: the list, the call-out, load and browse
    void refreshPresetList();
    /** Reads the list again when preset files were added, removed or changed since it was read. */
    void refreshPresetListIfFilesChanged();
    PresetMenuModel buildPresetMenuModel() const;
    bool presetFileExists (const juce::String& presetId) const;
    juce::String findFallbackPresetId();
    /** The file a listed id stands for: a bare id is the file directly in the presets folder when
        there is one, as the list shows it; otherwise the manager's answer. */
    juce::File resolvePresetFile (const juce::String& presetId) const;
    void loadPreset (const juce::String& presetId);
    void showPresetMenu();
    void blockPresetMenuReopen();
    bool isPresetMenuReopenBlocked() const;

    // Presets: save, overwrite and delete
    void showSavePresetDialog();
    void onSaveNameEntered (int result, const juce::String& text);
    void savePresetAndSelect (const juce::String& name);
    void showDeletePresetDialog();
    /** Deletes the preset the confirmation named, whatever the slot holds by now. */
    void onDeleteConfirmed (int result, const juce::String& presetId);
    /** A dialog that only informs: one "OK" button, nothing on close. */
    void showPresetNotice (const juce::String& title, const juce::String& message);

    static constexpr const char* presetLoadErrorTitle = "Preset Not Loaded";
    static constexpr const char* presetLoadErrorMessage =
        "The preset file could not be read. It may be damaged or unreadable; nothing was changed.";
    static constexpr const char* presetDeleteErrorTitle = "Preset Not Deleted";
    static constexpr const char* presetDeleteErrorMessage =
        "The preset file could not be deleted. Check folder permissions.";

    // Panels, call-outs and dialogs
    void toggleInfoPanel();
    void setAdvancedPanelOpen (bool open);
    void setGlobalMouseCloserActive (bool active);
    bool shouldCloseInfoPanel (juce::Point<int> screenPoint) const;
    void closePresetMenu();
    void releaseMenuHoverLock();

    // State menu and clipboard: the call-out on a right-clicked slot button. The slot is clamped to 0..1;
    // each action returns false, and changes nothing, when the processor refuses it.
    void showStateMenu (int slot, BarButton& anchor);
    void closeStateMenu();
    bool copySlotStateToClipboard (int slot);
    bool pasteStateIntoSlot (int slot);
    bool resetSlotToDefault (int slot);

    // Dialog stack: the open in-window dialogs, the last one on top and focused.
    using OrvDialog::DialogHostStack::pushDialogHost;
    using OrvDialog::DialogHostStack::removeDialogHost;
    using OrvDialog::DialogHostStack::updateDialogStack;
    using OrvDialog::DialogHostStack::isTextEditorFocused;
    /** Keeps an open dialog above whatever was just brought to the front. */
    void keepTopDialogInFront();

    //==============================================================================
    std::array<SlotCache, 2> slotCache;
    int currentSlot = 0;
    std::array<juce::RangedAudioParameter*, numSlotParameters> slotParameters {};

    juce::RangedAudioParameter* bypassParameter = nullptr;
    juce::RangedAudioParameter* filterPlacementParameter = nullptr;
    juce::RangedAudioParameter* polarityParameter = nullptr;
    juce::RangedAudioParameter* channelModeParameter = nullptr;
    juce::RangedAudioParameter* limiterParameter = nullptr;
    juce::AudioParameterChoice* limiterChoiceParameter = nullptr;

    bool lastBypassOn = false;
    bool lastFiltersPost = false;
    bool lastPolarityFlipped = false;
    bool lastDualMono = false;
    int lastLimiterIndex = -1;

    RuvellesBrunolixAudioProcessor& audioProcessor;
    PhatLookAndFeel phatLookAndFeel;
    juce::Image backgroundImage;
    PresetManager* presetManager = nullptr;

    std::vector<PresetListEntry> presetList;
    bool presetListLoaded = false;
    std::map<juce::String, bool> categoryExpanded;
    /** Names and modification times of the preset files when the list was last read. */
    juce::String presetListSignature;

    bool slotNamesChanged = false;
    int numInputChannels = -1;
    int numOutputChannels = -1;

    /** Clock of the refresh tick, the meter pull, the fades and flashes, the reopen guard and the
        outside-click bookkeeping; tests replace it to drive time themselves. */
    MillisecondClock millisecondClock { systemMillisecondClock };
    juce::uint32 lastMeterPullMs = 0;

    using OrvDialog::DialogHostStack::dialogHosts;
    using OrvDialog::DialogHostStack::dialogCount;
    using OrvDialog::DialogHostStack::topDialogHost;

    juce::Image ledImage, knobImage, bypassSwitchImage;
    juce::ImageComponent bypassLed;

    InteractiveSlider driveKnob, levelKnob, toneKnob, biteKnob;

    bool transportActiveCopy = true;
    IOVerticalSlider inputSlider { "IN" };
    IOVerticalSlider outputSlider { "OUT" };
    SimpleVUMeter inputMeter, outputMeter;

    ToggleImageButton bypassSwitch { "bypassOn" };

    BarButton presetDisplayButton { "Default", makeMontserratMediumFont (17.0f) };
    BarButton previousPresetButton { "<", makeMontserratMediumFont (18.0f) };
    BarButton nextPresetButton { ">", makeMontserratMediumFont (18.0f) };
    BarButton slotAButton { "A", makeMontserratMediumFont (18.0f) };
    BarButton slotBButton { "B", makeMontserratMediumFont (18.0f) };
    BarButton advancedToggleButton { "+", makeMontserratMediumFont (23.0f) };
    BarButton channelModeButton { "STEREO", makeMontserratMediumFont (15.0f) };
    BarButton limiterModeButton { "SAFE", makeMontserratMediumFont (15.0f) };
    BarButton polarityButton { "PH 0", makeMontserratMediumFont (15.0f) };
    MsDelayForPhaseControl msDelayControl;
    BarButton filterPlacementButton { "FILTERS: POST", makeMontserratMediumFont (15.0f) };

    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
    std::unique_ptr<SliderAttachment> driveAttachment, levelAttachment, toneAttachment, biteAttachment;
    std::unique_ptr<SliderAttachment> inputGainAttachment, outputGainAttachment;
    std::unique_ptr<SliderAttachment> hpfAttachment, lpfAttachment, mixAttachment;
    std::unique_ptr<ButtonAttachment> bypassAttachment, polarityAttachment, filterPlacementAttachment,
        channelModeAttachment;

    juce::Component::SafePointer<juce::Component> presetMenu, stateMenu;
    /** The window's later steps (placing the call-out again, releasing the hover lock, closing the
        info panel once the focus has settled); they go with the window. */
    DelayedCalls delayedCalls;
    /** Set by a toggle that closes the call-out; empty while no closing toggle holds the reopen back. */
    std::optional<juce::uint32> presetMenuReopenBlockedUntil;
    std::unique_ptr<InfoKeyListener> infoKeyListener;
    std::shared_ptr<TransparentCalloutLookAndFeel> calloutLookAndFeel;
    std::unique_ptr<OrvantaHitboxLNF> hitboxLookAndFeel;
    bool isClosing = false;

    InfoPanel infoPanel;
    OrvantaPanelToggleHitboxButton panelToggleHitbox;
    InfoPanel advancedPanel;
    BarButton manualButton { "MANUAL", makeMontserratMediumFont (15.0f) };
    BarButton websiteButton { "WEBSITE", makeMontserratMediumFont (15.0f) };
    BarButton shortcutsButton { "SHORTCUTS", makeMontserratMediumFont (15.0f) };

    OrvantaGlobalMouseCloser globalMouseCloser { this };
    std::optional<juce::uint32> lastCloseClickMs; ///< empty until a click has closed the info panel
    juce::Point<int> lastCloseClickPosition;
    bool globalMouseCloserRegistered = false;

    InteractiveSlider hpfKnob, mixKnob, lpfKnob;
    SmallKnobTextOverlay hpfOverlay, mixOverlay, lpfOverlay;
    EphemeralOverlay bypassDimOverlay, presetLoadFlash, buttonFlash;
    bool bypassDimShown = false;
    juce::Label versionLabel;
    juce::ComponentAnimator animator;

    /** Removes a preset file, true when it is gone; tests put a failing one in its place. */
    std::function<bool (const juce::File&)> removePresetFile { [] (const juce::File& file) { return file.deleteFile(); } };

    /** Opens a page in the default browser; tests put their own in its place. */
    std::function<void (const juce::URL&)> openWebPage { [] (const juce::URL& url) { url.launchInDefaultBrowser(); } };

private:
    // The constructor's steps, in the order it runs them.
    void loadImages();
    void buildPedalKnobs();
    void buildFadersAndMeters();
    void buildLedAndFootswitch();
    void buildPanels();
    void buildAdvancedPanel();
    void bindDelayControl();
    void buildSmallKnobs();
    void buildTopBar();
    void buildOverlays();
    void buildSlotMirror();

    /** Copies a slot's baseline, dirty flag and baseline flag from the processor into the mirror. */
    void mirrorProcessorBaseline (int slot);

    // Starts the timer while the window shows and stops it while it does not.
    void followShowingState();
    void watchAncestors();
    void unwatchAncestors();
    bool isWatchedAncestor (const juce::Component& component) const;
    void dismissCallout (juce::Component::SafePointer<juce::Component>& callout);
    /** Closes the info panel after a click outside it, once per click however many listeners see it;
        true when the click was one of those. */
    bool closeInfoPanelAfterOutsideClick (const juce::MouseEvent& event);
    /** Closes the info panel once the keyboard focus has gone to a window outside the plug-in. */
    void closeInfoPanelAfterFocusLeft();
    /** The plug-in's window, or a control inside the editor (its call-outs included), has the keys. */
    bool holdsKeyboardFocus() const;

    std::vector<juce::Component::SafePointer<juce::Component>> watchedAncestors;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RuvellesBrunolixAudioProcessorEditor)
};

/** The editor's keyboard shortcuts. Held by the editor on the heap and added as its key listener; it
    only reaches the editor through a safe pointer, so a key that arrives late does nothing. */
class InfoKeyListener : public juce::KeyListener
{
public:
    explicit InfoKeyListener (RuvellesBrunolixAudioProcessorEditor* editorToControl);
    ~InfoKeyListener() override;

    bool keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent) override;

    juce::Component::SafePointer<RuvellesBrunolixAudioProcessorEditor> editor;
};
