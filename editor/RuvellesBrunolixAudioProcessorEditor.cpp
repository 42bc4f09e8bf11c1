/*
 * Builds the plug-in's editor window and binds its controls to the processor's parameter tree. The
 * constructor caches parameter pointers and loads images first. It then builds the pedal knobs,
 * faders and meters, LED and footswitch, two hidden panels, the top bar, the overlays and the A/B
 * slot mirror, in that order. Each control is bound through an attachment that is skipped when the
 * tree lacks its parameter. The animated widgets read the editor's own millisecond clock, so times
 * taken in their mouse handlers match the times the timer tick uses.
 */
#include "editor/RuvellesBrunolixAudioProcessorEditor.h"

#include "components/OrvantaWhiteSmallKnobVectorLNF.h"
#include "editor/EditorHelpers.h"
#include "engine/EmbeddedResources.h"

#include <cmath>
#include <tuple>

namespace
{
constexpr float topBarCornerRadius = 12.0f;
constexpr float versionFontHeight = 16.0f;
// String literals are joined at compile time, so the label text is fixed by the build's version
// macro.
constexpr const char* versionText = "BRUNOLIX v" JucePlugin_VersionString;

/** Decodes one embedded image for the window that owns it; a null image when it is missing. Not
    through JUCE's image cache: its purge timer would outlive the window and be stopped at JUCE's
    shutdown from whatever thread the host unloads the plug-in on. */
juce::Image loadEmbeddedImage (const char* resourceName)
{
    int size = 0;

    // Null or empty resource data gives a null image without decoding. JUCE's loadFrom also
    // returns a null image for data it cannot decode.
    if (const auto* data = EmbeddedResources::getNamedResource (resourceName, size); data != nullptr && size > 0)
        return juce::ImageFileFormat::loadFrom (data, static_cast<size_t> (size));

    return {};
}

/** One call-out look-and-feel for every editor of the process; it dies with the last editor. */
std::shared_ptr<TransparentCalloutLookAndFeel> sharedCalloutLookAndFeel()
{
    // A function-local static is built on the first call and shared by every later call in the
    // process.
    static SharedLookAndFeelCache cache;
    return getSharedTransparentCalloutLookAndFeel (cache);
}

/** An attachment of a control to a parameter; none when the tree lacks the parameter, so the control
    stays free. */
template <typename Attachment, typename Control>
std::unique_ptr<Attachment> makeAttachmentIfPresent (juce::AudioProcessorValueTreeState& tree,
                                                     const juce::String& parameterId, Control& control)
{
    // Returning an empty pointer leaves the control unbound, so every attachment member may be
    // null.
    if (tree.getParameter (parameterId) == nullptr)
        return {};

    return std::make_unique<Attachment> (tree, parameterId, control);
}

} // namespace

//==============================================================================
InfoKeyListener::InfoKeyListener (RuvellesBrunolixAudioProcessorEditor* editorToControl)
    : editor (editorToControl)
{
}

InfoKeyListener::~InfoKeyListener()
{
    editor = nullptr;
}

RuvellesBrunolixAudioProcessorEditor::OrvantaGlobalMouseCloser::OrvantaGlobalMouseCloser (
    RuvellesBrunolixAudioProcessorEditor* editorToClose)
    : editor (editorToClose)
{
}

RuvellesBrunolixAudioProcessorEditor::OrvantaGlobalMouseCloser::~OrvantaGlobalMouseCloser()
{
    editor = nullptr;
}

//==============================================================================
RuvellesBrunolixAudioProcessorEditor::RuvellesBrunolixAudioProcessorEditor (RuvellesBrunolixAudioProcessor& p)
    : juce::AudioProcessorEditor (p),
      OrvDialog::DialogHostStack (static_cast<juce::Component&> (*this)),
      audioProcessor (p),
      presetManager (p.presetManager.get()),
      calloutLookAndFeel (sharedCalloutLookAndFeel())
{
    // Set before any child is added; JUCE children without their own look-and-feel use the
    // parent's.
    setLookAndFeel (&phatLookAndFeel);
    preloadEmbeddedTypefaces();
    // The parameter pointers must be in place before the build steps and the first sync read them.
    cacheParameterPointers();

    // The widgets that the tick steps time their mouse events by the tick's own clock, so that a
    // fade started by a click is measured against the same counter that later ends it.
    const MillisecondClock sharedClock = [this] { return millisecondClock(); };
    panelToggleHitbox.millisecondClock = sharedClock;
    inputSlider.millisecondClock = outputSlider.millisecondClock = sharedClock;
    inputMeter.millisecondClock = outputMeter.millisecondClock = sharedClock;
    msDelayControl.millisecondClock = sharedClock;

    p.addChangeListener (this);
    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (true);

    infoKeyListener = std::make_unique<InfoKeyListener> (this);
    // The listener is owned through infoKeyListener; the editor only registers its raw pointer.
    addKeyListener (infoKeyListener.get());

    // The images must exist before buildLedAndFootswitch hands them to the LED and the footswitch.
    loadImages();

    // Children stack in the order they are added, and the slot mirror starts from the slot the top
    // bar selects: the steps keep this order.
    buildPedalKnobs();
    buildFadersAndMeters();
    buildLedAndFootswitch();
    buildPanels();
    buildAdvancedPanel();
    buildTopBar();
    buildOverlays();
    buildSlotMirror();

    // Bus counts
    const auto channels = EditorHelpers::mainBusChannels (p);
    // A missing bus gives 0; updateChannelModeButton uses these counts, so they are set before it
    // runs.
    numInputChannels = channels.in;
    numOutputChannels = channels.out;
    updateChannelModeButton();

    // In JUCE, setSize lays the children out through resized, so the first sync acts on placed
    // widgets.
    setSize (editorWidth, editorHeight);
    syncParameterDrivenUi();

    // Seeded with the clock, so the first meter pull measures from construction, not from a
    // reading of 0.
    lastMeterPullMs = millisecondClock();
    startTimer (timerIntervalMs);
    refreshTick();
}

//==============================================================================
void RuvellesBrunolixAudioProcessorEditor::loadImages()
{
    backgroundImage = loadEmbeddedImage ("RUVELLES_BG_png");
    ledImage = loadEmbeddedImage ("BRU_RUVELLES_OD_LED_png");
    // The look-and-feel has decoded the knob already; the window shares its bitmap.
    knobImage = phatLookAndFeel.getKnobImage();
    bypassSwitchImage = loadEmbeddedImage ("TAV_RUVELLES_CMP_TOGGLE_png");
}

void RuvellesBrunolixAudioProcessorEditor::buildPedalKnobs()
{
    // The tuples hold references, so assigning to `attachment` in the loop writes the editor's
    // member, not a copy.
    const std::tuple<InteractiveSlider&, std::unique_ptr<SliderAttachment>&, const char*> pedalKnobs[] {
        { driveKnob, driveAttachment, ParamIDs::drive },
        { levelKnob, levelAttachment, ParamIDs::level },
        { toneKnob, toneAttachment, ParamIDs::tone },
        { biteKnob, biteAttachment, ParamIDs::bite },
    };

    for (const auto& [knob, attachment, parameterId] : pedalKnobs)
    {
        setupMainKnob (knob);
        attachment = makeSliderAttachment (audioProcessor.parameters, parameterId, knob);
        // Runs after the attachment so the knob already shows the parameter; the fallback value is
        // only used when the parameter is missing.
        setDefaultOnDoubleClick (knob, parameterId);
    }
}

void RuvellesBrunolixAudioProcessorEditor::buildFadersAndMeters()
{
    const std::tuple<IOVerticalSlider&, std::unique_ptr<SliderAttachment>&, const char*> faders[] {
        { inputSlider, inputGainAttachment, ParamIDs::inputGain },
        { outputSlider, outputGainAttachment, ParamIDs::outputGain },
    };

    for (const auto& [fader, attachment, parameterId] : faders)
    {
        addAndMakeVisible (fader);
        fader.resetThumbSize();
        attachment = makeSliderAttachment (audioProcessor.parameters, parameterId, fader);
    }

    addAndMakeVisible (inputMeter);
    addAndMakeVisible (outputMeter);
    // The meter goes behind its fader, so the thumb draws over it and the fader takes the clicks.
    inputMeter.toBehind (&inputSlider);
    outputMeter.toBehind (&outputSlider);
    // The meter reads the processor's level with a relaxed atomic load, and the transport state
    // from the editor's own copy rather than from the processor.
    inputMeter.setSources ([this] { return audioProcessor.inputMeterLevel.load (std::memory_order_relaxed); },
                           [this] { return transportActiveCopy; });
    outputMeter.setSources ([this] { return audioProcessor.outputMeterLevel.load (std::memory_order_relaxed); },
                            [this] { return transportActiveCopy; });
}

void RuvellesBrunolixAudioProcessorEditor::buildLedAndFootswitch()
{
    addAndMakeVisible (bypassLed);
    bypassLed.setImage (ledImage);
    // The LED takes no mouse events, so it never blocks clicks.
    bypassLed.setInterceptsMouseClicks (false, false);

    addAndMakeVisible (bypassSwitch);
    bypassSwitch.setImages (bypassSwitchImage);
    bypassSwitch.drawOnlyWhenDown = true;
    bypassAttachment = makeButtonAttachment (audioProcessor.parameters, ParamIDs::bypassOn, bypassSwitch);
}

void RuvellesBrunolixAudioProcessorEditor::buildPanels()
{
    // Hidden until asked for
    for (auto* panel : { &advancedPanel, &infoPanel })
    {
        // Added as children so they can be shown later, and non-opaque so the editor paints behind
        // them.
        addAndMakeVisible (*panel);
        panel->setOpaque (false);
        panel->setVisible (false);
    }

    addAndMakeVisible (panelToggleHitbox);
    panelToggleHitbox.setButtonText ({});
    // All four colours are transparent, so the hitbox itself draws nothing over the background.
    for (auto colourId : { juce::TextButton::buttonColourId, juce::TextButton::buttonOnColourId,
                           juce::TextButton::textColourOffId, juce::TextButton::textColourOnId })
        panelToggleHitbox.setColour (colourId, juce::Colours::transparentBlack);
    panelToggleHitbox.setWantsKeyboardFocus (false);
    // Owned by the editor; JUCE needs a look-and-feel to outlive every component that uses it.
    hitboxLookAndFeel = std::make_unique<OrvantaHitboxLNF>();
    panelToggleHitbox.setLookAndFeel (hitboxLookAndFeel.get());
    panelToggleHitbox.onClick = [this] { toggleInfoPanel(); };

    for (auto* button : { &manualButton, &websiteButton, &shortcutsButton })
    {
        infoPanel.addAndMakeVisible (*button);
        button->addListener (this);
        button->setFilled();
        button->setAccent();
        button->setAutoContrastText (true);
        button->repaint();
    }

    shortcutsButton.getProperties().set ("role", "shortcut");
    shortcutsButton.setButtonText ("SHORTCUTS");
    // Sets the button's first toggle state and colours from the processor's flag.
    updateShortcutsButton();
}

void RuvellesBrunolixAudioProcessorEditor::buildAdvancedPanel()
{
    auto& tree = audioProcessor.parameters;

    advancedPanel.addAndMakeVisible (channelModeButton);
    channelModeButton.addListener (this);
    channelModeButton.setClickingTogglesState (true);
    channelModeButton.setFilled();
    // Each toggle clicks its own state over and then writes it to the parameter through its
    // attachment. The limiter button has a listener but no attachment.
    channelModeAttachment = makeButtonAttachment (tree, ParamIDs::channelMode, channelModeButton);

    advancedPanel.addAndMakeVisible (limiterModeButton);
    limiterModeButton.addListener (this);
    limiterModeButton.setFilled();
    limiterModeButton.setAutoContrastText (true);

    advancedPanel.addAndMakeVisible (polarityButton);
    polarityButton.addListener (this);
    polarityButton.setClickingTogglesState (true);
    polarityButton.setFilled();
    polarityButton.setAutoContrastText (true);
    polarityAttachment = makeButtonAttachment (tree, ParamIDs::wetPolarity, polarityButton);

    advancedPanel.addAndMakeVisible (msDelayControl);
    bindDelayControl();

    advancedPanel.addAndMakeVisible (filterPlacementButton);
    filterPlacementButton.addListener (this);
    filterPlacementButton.setClickingTogglesState (true);
    filterPlacementButton.setFilled();
    filterPlacementButton.setAutoContrastText (true);
    filterPlacementAttachment = makeButtonAttachment (tree, ParamIDs::filterPlacement, filterPlacementButton);

    buildSmallKnobs();

    advancedPanel.addAndMakeVisible (versionLabel);
    versionLabel.setText (versionText, juce::dontSendNotification);
    versionLabel.setFont (makeMontserratBoldFont (versionFontHeight));
    versionLabel.setColour (juce::Label::textColourId, juce::Colours::white);
    versionLabel.setJustificationType (juce::Justification::centred);
    versionLabel.setEditable (false, false);
}

void RuvellesBrunolixAudioProcessorEditor::bindDelayControl()
{
    // The parameter is looked up on every call, so if the tree lacks it every callback does
    // nothing and the getter reports 0 ms.
    const auto delay = [this] { return audioProcessor.parameters.getParameter (ParamIDs::delayMs); };

    msDelayControl.bind (
        [delay]
        {
            if (auto* parameter = delay())
                return parameter->convertFrom0to1 (juce::jlimit (0.0f, 1.0f, parameter->getValue()));
            return 0.0f;
        },
        [delay] (float ms)
        {
            if (auto* parameter = delay())
                parameter->setValueNotifyingHost (parameter->convertTo0to1 (
                    juce::jlimit (0.0f, MsDelayForPhaseControl::maxDelayMs, ms)));
        },
        [delay]
        {
            // Begin and end bracket a drag, so the host records it as one gesture.
            if (auto* parameter = delay())
                parameter->beginChangeGesture();
        },
        [delay]
        {
            if (auto* parameter = delay())
                parameter->endChangeGesture();
        });
}

void RuvellesBrunolixAudioProcessorEditor::buildSmallKnobs()
{
    // The small knobs take their first value silently: a notification still pending when the
    // attachment binds would write the parameter's own value back to the host.
    struct SmallKnob
    {
        InteractiveSlider& knob;
        SmallKnobTextOverlay& overlay;
        std::unique_ptr<SliderAttachment>& attachment;
        const char* parameterId;
        double minimum, maximum, step, midPoint, initial;
        const char* suffix;
        const char* caption;
        int displayKind;
    };

    // Columns: minimum, maximum, step, skew midpoint, initial value. With 10..20000 Hz and a
    // midpoint of 1000, the knob's centre sits at 1000 Hz. Mix has midpoint 0, so it stays linear.
    const SmallKnob smallKnobs[] {
        { hpfKnob, hpfOverlay, hpfAttachment, ParamIDs::hpfHz, 10.0, 20000.0, 1.0, 1000.0, 10.0, "Hz", "hpf", 0 },
        { mixKnob, mixOverlay, mixAttachment, ParamIDs::mix, 0.0, 100.0, 0.01, 0.0, 100.0, "%", "mix", 1 },
        { lpfKnob, lpfOverlay, lpfAttachment, ParamIDs::lpfHz, 10.0, 20000.0, 1.0, 1000.0, 20000.0, "Hz", "lpf", 0 },
    };

    for (const auto& small : smallKnobs)
    {
        setupSmallKnob (small.knob);
        // A shared instance that the editor does not own.
        small.knob.setLookAndFeel (&OrvantaWhiteSmallKnobVectorLNF::getSharedInstance());
        // The range is set before the value, so the initial value is clamped into the new range.
        small.knob.setRange (small.minimum, small.maximum, small.step);
        if (small.midPoint > 0.0)
            small.knob.setSkewFactorFromMidPoint (small.midPoint);
        small.knob.setValue (small.initial, juce::dontSendNotification);
        small.knob.setTextValueSuffix (small.suffix);
        small.attachment = makeSliderAttachment (audioProcessor.parameters, small.parameterId, small.knob);
        setDefaultOnDoubleClick (small.knob, small.parameterId);
        advancedPanel.addAndMakeVisible (small.knob);
        attachKnobOverlay (small.overlay, small.knob, small.caption, small.displayKind);
    }

    // The callbacks are installed only after every knob is attached, so value changes made during
    // setup reach no overlay.
    for (const auto& small : smallKnobs)
    {
        auto& overlay = small.overlay;
        // `overlay` refers to the editor's member, not to the local table, so the captured
        // reference stays valid after this method returns.
        small.knob.onDragStart = [&overlay] { overlay.beginValueDisplay(); };
        small.knob.onValueChange = [&overlay] { overlay.updateValueText(); };
        // The end time comes from the editor's clock, the same one the tick uses to fade the
        // overlay out.
        small.knob.onDragEnd = [this, &overlay] { overlay.endValueDisplay (millisecondClock()); };
    }
}

void RuvellesBrunolixAudioProcessorEditor::buildTopBar()
{
    addTopBarButton (previousPresetButton, false);
    addTopBarButton (nextPresetButton, false);
    for (auto* arrow : { &previousPresetButton, &nextPresetButton })
    {
        arrow->forceLightText = true;
        arrow->setWantsKeyboardFocus (false);
    }

    addTopBarButton (presetDisplayButton, false);
    presetDisplayButton.forceLightText = true;
    presetDisplayButton.setTriggeredOnMouseDown (true);

    addTopBarButton (slotAButton, false);
    addTopBarButton (slotBButton, false);
    // The atomic flag is read once. buildSlotMirror relies on currentSlot, so it runs after this
    // step.
    const auto isA = audioProcessor.isStateA.load();
    slotAButton.setSelected (isA);
    slotBButton.setSelected (! isA);
    currentSlot = isA ? 0 : 1;

    slotAButton.onRightClick = [this] (const juce::MouseEvent&) { showStateMenu (0, slotAButton); };
    slotBButton.onRightClick = [this] (const juce::MouseEvent&) { showStateMenu (1, slotBButton); };

    addTopBarButton (advancedToggleButton, true);
    // The click toggles the button's state first, so the panel follows the new state.
    advancedToggleButton.onClick = [this] { setAdvancedPanelOpen (advancedToggleButton.getToggleState()); };

    for (auto* button : { &previousPresetButton, &nextPresetButton, &presetDisplayButton, &slotAButton, &slotBButton,
                          &advancedToggleButton })
    {
        button->hoverFillMode = true;
        button->setCornerRadius (topBarCornerRadius);
        button->setRoundedCorners (true, true, true, true);
    }

    // The arrows and the display abut (136..168, 168..344, 344..376) and read as one bar: the
    // display is squared, and each arrow keeps rounding only on its outer side.
    presetDisplayButton.setCornerRadius (0.0f);
    presetDisplayButton.setRoundedCorners (false, false, false, false);
    previousPresetButton.setRoundedCorners (true, false, false, true);
    nextPresetButton.setRoundedCorners (false, true, true, false);
}

void RuvellesBrunolixAudioProcessorEditor::buildOverlays()
{
    // Added hidden and last, so each overlay stacks above the controls when shown. The dim overlay
    // lets clicks through.
    addChildComponent (bypassDimOverlay);
    bypassDimOverlay.setInterceptsMouseClicks (false, false);
    bypassDimOverlay.colour = juce::Colours::black;
    bypassDimOverlay.cornerRadius = 0.0f;

    addChildComponent (presetLoadFlash);
    presetLoadFlash.colour = juce::Colours::white;
    presetLoadFlash.cornerRadius = 0.0f;
    presetLoadFlash.roundTopLeft = presetLoadFlash.roundTopRight = false;
    presetLoadFlash.roundBottomRight = presetLoadFlash.roundBottomLeft = false;

    addChildComponent (buttonFlash);
}

void RuvellesBrunolixAudioProcessorEditor::buildSlotMirror()
{
    // Every entry is cleared before both slots are read back from the processor.
    for (auto& entry : slotCache)
    {
        entry.loaded = false;
        entry.dirty = false;
        entry.values.fill (0.0f);
    }

    loadSlotCacheFromProcessor (0);
    loadSlotCacheFromProcessor (1);

    // When the processor gives the active slot no stored values, its name and baseline are worked
    // out here instead.
    if (! slotCache[(size_t) currentSlot].loaded)
    {
        refreshSlotPresetName (currentSlot);
        ensureSlotBaseline (currentSlot);
    }

    // Runs once both slots are known, so the display shows the active slot's preset.
    updatePresetDisplay();
}

//==============================================================================
void RuvellesBrunolixAudioProcessorEditor::addTopBarButton (BarButton& button, bool clickTogglesState)
{
    addAndMakeVisible (button);
    // Every top-bar button reports clicks to the editor's button listener.
    button.addListener (this);

    if (clickTogglesState)
        button.setClickingTogglesState (true);
}

void RuvellesBrunolixAudioProcessorEditor::setupSmallKnob (InteractiveSlider& knob)
{
    knob.setWantsKeyboardFocus (false);
    // Rotary drag with no text box; the main knobs use the same setup after being added to the
    // editor.
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    knob.repaint();
}

void RuvellesBrunolixAudioProcessorEditor::setupMainKnob (InteractiveSlider& knob)
{
    addAndMakeVisible (knob);
    setupSmallKnob (knob);
}

void RuvellesBrunolixAudioProcessorEditor::setDefaultOnDoubleClick (InteractiveSlider& knob, const juce::String& parameterId)
{
    auto value = knob.getValue();

    // The default is stored normalised, so it is converted back to the knob's units; without the
    // parameter, the knob's current value is used.
    if (auto* parameter = audioProcessor.parameters.getParameter (parameterId))
        value = parameter->convertFrom0to1 (parameter->getDefaultValue());

    // In JUCE, a double-click, or a click with Alt held, returns the knob to this value.
    knob.setDoubleClickReturnValue (true, value, juce::ModifierKeys::altModifier);
}

void RuvellesBrunolixAudioProcessorEditor::attachKnobOverlay (SmallKnobTextOverlay& overlay, InteractiveSlider& knob,
                                                              const juce::String& caption, int displayKind)
{
    advancedPanel.addAndMakeVisible (overlay);
    overlay.caption = caption;
    overlay.displayKind = displayKind;
    overlay.repaint();
    // The overlay keeps a raw pointer to the knob; both are members of the editor.
    overlay.slider = &knob;
}

std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>
RuvellesBrunolixAudioProcessorEditor::makeSliderAttachment (juce::AudioProcessorValueTreeState& tree,
                                                            const juce::String& parameterId, juce::Slider& slider)
{
    return makeAttachmentIfPresent<SliderAttachment> (tree, parameterId, slider);
}

std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>
RuvellesBrunolixAudioProcessorEditor::makeButtonAttachment (juce::AudioProcessorValueTreeState& tree,
                                                            const juce::String& parameterId, juce::Button& button)
{
    return makeAttachmentIfPresent<ButtonAttachment> (tree, parameterId, button);
}

void RuvellesBrunolixAudioProcessorEditor::cacheParameterPointers()
{
    auto& tree = audioProcessor.parameters;

    bypassParameter = tree.getParameter (ParamIDs::bypassOn);
    filterPlacementParameter = tree.getParameter (ParamIDs::filterPlacement);
    polarityParameter = tree.getParameter (ParamIDs::wetPolarity);
    channelModeParameter = tree.getParameter (ParamIDs::channelMode);
    limiterParameter = tree.getParameter (ParamIDs::limiterMode);
    // Null when the limiter parameter is not a choice parameter; limiterParameter still holds the
    // generic pointer.
    limiterChoiceParameter = dynamic_cast<juce::AudioParameterChoice*> (limiterParameter);

    // Indices match SlotParameterIds; an id the tree lacks leaves a null entry.
    for (size_t i = 0; i < slotParameters.size(); ++i)
        slotParameters[i] = tree.getParameter (SlotParameterIds[i]);

    // Opposite of the present states, so that the first sync applies every one of them.
    lastBypassOn = ! EditorHelpers::isOn (bypassParameter);
    lastFiltersPost = ! EditorHelpers::isOn (filterPlacementParameter);
    lastPolarityFlipped = ! EditorHelpers::isOn (polarityParameter);
    lastDualMono = ! EditorHelpers::isOn (channelModeParameter);
}

void RuvellesBrunolixAudioProcessorEditor::updateShortcutsButton()
{
    const bool enabled = audioProcessor.uiShortcutsEnabled;
    // No notification is sent, so setting the state does not run the button's click handling.
    shortcutsButton.setToggleState (enabled, juce::dontSendNotification);
    const auto colours = toggleButtonColours (enabled);
    // The fill and text colours come from the same on/off state as the toggle.
    shortcutsButton.setCustomColours (colours.fill, colours.text);
    shortcutsButton.repaint();
}
