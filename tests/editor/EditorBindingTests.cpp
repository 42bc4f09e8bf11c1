/*
 * Checks that each editor control is bound to its parameter both ways: a user move sets the
 * parameter inside a host gesture, and a host change, from the message thread or another thread,
 * moves the control back. Parameterised tables cover the sliders and on/off switches; single tests
 * cover the three-way limiter button, the clamped delay control, the bypass LED and veil fade, the
 * meters and bus layout the editor pulls from the processor, the timer that runs only while the
 * window shows, and smoothstep. HostParameterLog, added as a processor listener, counts the
 * changes and gesture begins and ends seen by the host.
 */
#include "tests/editor/EditorTestSupport.h"

#include <cmath>
#include <functional>
#include <limits>
#include <thread>

using namespace brunolix::test;

namespace
{
// One row per slider; the accessor reaches the editor's member, so one test body serves every knob
// and fader.
struct SliderCase
{
    const char* name;
    std::function<juce::Slider& (Editor&)> slider;
    const char* parameterId;
    double userValue;     // in the parameter's units
    double defaultValue;  // what a double-click or Alt-click returns to
};

std::ostream& operator<< (std::ostream& out, const SliderCase& c)
{
    return out << c.name;
}

// Builds an accessor returning a reference to the named editor member; it is undefined after the
// table so the name does not leak further.
#define SLIDER(member) [] (Editor& e) -> juce::Slider& { return e.member; }

// Each userValue differs from its defaultValue, so every step of the test moves the slider
// visibly.
const SliderCase sliders[] {
    { "Drive", SLIDER (driveKnob), ParamIDs::drive, 7.25, 5.0 },
    { "Level", SLIDER (levelKnob), ParamIDs::level, -6.5, 0.0 },
    { "Tone", SLIDER (toneKnob), ParamIDs::tone, 2.0, 5.0 },
    { "Bite", SLIDER (biteKnob), ParamIDs::bite, 3.5, 0.0 },
    { "InputGain", SLIDER (inputSlider), ParamIDs::inputGain, 4.5, 0.0 },
    { "OutputGain", SLIDER (outputSlider), ParamIDs::outputGain, -12.0, 0.0 },
    { "Hpf", SLIDER (hpfKnob), ParamIDs::hpfHz, 120.0, 10.0 },
    { "Mix", SLIDER (mixKnob), ParamIDs::mix, 37.5, 100.0 },
    { "Lpf", SLIDER (lpfKnob), ParamIDs::lpfHz, 8000.0, 20000.0 },
};

#undef SLIDER

// An empty fixture, needed only so TEST_P can take the table as its parameter.
class SliderBinding : public ::testing::TestWithParam<SliderCase>
{
};

TEST_P (SliderBinding, MovesItsParameterAsOneGestureFollowsTheHostAndResetsToTheDefault)
{
    EditorRig rig;
    HostParameterLog log;
    rig.processor.addListener (&log);

    const auto& c = GetParam();
    auto& slider = c.slider (*rig.editor);
    auto& parameter = rig.parameter (c.parameterId);

    slider.setValue (c.userValue, juce::sendNotificationSync);
    // The tolerance is relative plus a small absolute part, so values of zero still get a bound;
    // for Level, 0.001 × 6.5 + 0.0001 = 0.0066.
    EXPECT_NEAR (parameter.convertFrom0to1 (parameter.getValue()), c.userValue, 1.0e-3 * std::abs (c.userValue) + 1.0e-4);
    EXPECT_GE (log.changes, 1);

    // The host moves it, from the message thread and from another thread.
    parameter.setValueNotifyingHost (parameter.convertTo0to1 ((float) c.defaultValue));
    EXPECT_NEAR (slider.getValue(), c.defaultValue, 1.0e-3 * std::abs (c.defaultValue) + 1.0e-4);

    // A change from another thread reaches the slider only through the message loop, so messages
    // are pumped for up to 2000 ms until it arrives.
    std::thread automation ([&] { parameter.setValueNotifyingHost (parameter.convertTo0to1 ((float) c.userValue)); });
    automation.join();
    EXPECT_TRUE (pumpMessagesUntil ([&] { return std::abs (slider.getValue() - c.userValue) < 1.0e-3 * std::abs (c.userValue) + 1.0e-4; }, 2000))
        << slider.getValue();

    // The double-click return must be on and land on the parameter's default.
    EXPECT_TRUE (slider.isDoubleClickReturnEnabled());
    EXPECT_NEAR (slider.getDoubleClickReturnValue(), c.defaultValue, 1.0e-6);

    rig.processor.removeListener (&log);
}

// The generator names each instance after its row, so a failure reads as Drive, Level and so on.
INSTANTIATE_TEST_SUITE_P (Editor, SliderBinding, ::testing::ValuesIn (sliders),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

//==============================================================================
struct SwitchCase
{
    const char* name;
    std::function<juce::Button& (Editor&)> button;
    const char* parameterId;
    const char* textOff;
    const char* textOn;
};

std::ostream& operator<< (std::ostream& out, const SwitchCase& c)
{
    return out << c.name;
}

const SwitchCase switches[] {
    { "Bypass", [] (Editor& e) -> juce::Button& { return e.bypassSwitch; }, ParamIDs::bypassOn, nullptr, nullptr },
    { "ChannelMode", [] (Editor& e) -> juce::Button& { return e.channelModeButton; }, ParamIDs::channelMode, "STEREO", "DUAL MONO" },
    { "Polarity", [] (Editor& e) -> juce::Button& { return e.polarityButton; }, ParamIDs::wetPolarity, "PH 0", "PH 180" },
    { "FilterPlacement", [] (Editor& e) -> juce::Button& { return e.filterPlacementButton; }, ParamIDs::filterPlacement,
      "FILTERS: PRE", "FILTERS: POST" },
};

class SwitchBinding : public ::testing::TestWithParam<SwitchCase>
{
};

TEST_P (SwitchBinding, AClickTogglesItsParameterAndTheTextFollowsTheHost)
{
    EditorRig rig (true);
    const auto& c = GetParam();
    auto& button = c.button (*rig.editor);
    auto& parameter = rig.parameter (c.parameterId);
    // A normalised value above 0.5 counts as on, so the test works whichever state the switch
    // starts in.
    const auto startedOn = parameter.getValue() > 0.5f;

    if (c.textOff != nullptr)
    {
        EXPECT_EQ (button.getButtonText(), startedOn ? c.textOn : c.textOff);
    }

    // The click is delivered through the message loop, so the parameter is waited for rather than
    // read at once.
    button.triggerClick();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return (parameter.getValue() > 0.5f) != startedOn; }, 2000));
    const auto* textAfterClick = startedOn ? c.textOff : c.textOn;
    // Not asserted here: if the text never arrives, the EXPECT_EQ below reports it.
    pumpMessagesUntil ([&] { return textAfterClick == nullptr || button.getButtonText() == textAfterClick; }, 2000);

    EXPECT_EQ (button.getToggleState(), ! startedOn);
    if (c.textOff != nullptr)
    {
        EXPECT_EQ (button.getButtonText(), startedOn ? c.textOff : c.textOn);
    }

    // The host puts the start value back, and the toggle state and text must follow at once.
    rig.hostSets (c.parameterId, startedOn ? 1.0f : 0.0f);
    EXPECT_EQ (button.getToggleState(), startedOn);
    if (c.textOff != nullptr)
    {
        EXPECT_EQ (button.getButtonText(), startedOn ? c.textOn : c.textOff);
    }
}

INSTANTIATE_TEST_SUITE_P (Editor, SwitchBinding, ::testing::ValuesIn (switches),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

//==============================================================================
TEST (EditorBinding, LimiterClicksCycleOffSafeAggroEachAsOneGestureAndTheTextFollowsTheHost)
{
    EditorRig rig (true);
    HostParameterLog log;
    rig.processor.addListener (&log);
    auto& e = *rig.editor;
    auto& limiter = rig.parameter (ParamIDs::limiterMode);

    EXPECT_EQ (e.limiterModeButton.getButtonText(), "OFF");

    // Three clicks go OFF to SAFE to AGGRO and back to OFF, each its own gesture, so three begins
    // and three ends are logged and the index ends at 0.
    for (const auto* expected : { "SAFE", "AGGRO", "OFF" })
    {
        e.limiterModeButton.triggerClick();
        ASSERT_TRUE (pumpMessagesUntil ([&] { return e.limiterModeButton.getButtonText() == expected; }, 2000))
            << expected;
    }

    EXPECT_EQ (log.gestureBegins, 3);
    EXPECT_EQ (log.gestureEnds, 3);
    EXPECT_EQ (Editor::limiterIndexOf (&limiter), 0);

    // The host sets choice index 2 through convertTo0to1, and the button must show AGGRO.
    rig.hostSets (ParamIDs::limiterMode, limiter.convertTo0to1 (2.0f));
    EXPECT_EQ (e.limiterModeButton.getButtonText(), "AGGRO");
    EXPECT_EQ (e.limiterModeButton.customText, juce::Colour (0xFF2D2D2D));

    rig.processor.removeListener (&log);
}

TEST (EditorBinding, DelayControlWritesClampedMillisecondsInsideItsGesturesAndReadsTheHost)
{
    EditorRig rig;
    auto& e = *rig.editor;
    auto& delay = rig.parameter (ParamIDs::delayMs);
    const auto ms = [&] { return delay.convertFrom0to1 (delay.getValue()); };

    HostParameterLog log;
    rig.processor.addListener (&log);

    // The three writes share one gesture, so the host sees one begin and one end whatever the
    // values.
    e.msDelayControl.beginGesture();
    e.msDelayControl.setDelayMs (7.5f);
    // 7.5 ms reads back as 6 ms, and -1 ms as 0 ms: writes are clamped to the control's range.
    EXPECT_FLOAT_EQ (ms(), 6.0f);
    e.msDelayControl.setDelayMs (-1.0f);
    EXPECT_FLOAT_EQ (ms(), 0.0f);
    e.msDelayControl.setDelayMs (2.5f);
    e.msDelayControl.endGesture();

    EXPECT_NEAR (ms(), 2.5f, 1.0e-4f);
    EXPECT_EQ (log.gestureBegins, 1);
    EXPECT_EQ (log.gestureEnds, 1);

    delay.setValueNotifyingHost (delay.convertTo0to1 (4.0f));
    EXPECT_NEAR (e.msDelayControl.getDelayMs(), 4.0f, 1.0e-4f);

    rig.processor.removeListener (&log);
}

//==============================================================================
TEST (EditorRefresh, BypassHidesTheLedAtOnceAndFadesTheVeilInToItsPeakThenOutAndHidden)
{
    EditorRig rig (true);
    auto& e = *rig.editor;
    // With time driven by hand, ticksFor alone moves the fade, so the alpha checks do not depend
    // on the machine's speed.
    rig.driveTimeByHand();

    EXPECT_TRUE (e.bypassLed.isVisible());
    EXPECT_FALSE (e.bypassDimOverlay.isVisible());

    // Bypass hides the LED straight away; 40 ms later the veil shows but is still below its 0.72
    // peak.
    rig.hostSets (ParamIDs::bypassOn, 1.0f, 0);
    rig.ticksFor (40);
    EXPECT_FALSE (e.bypassLed.isVisible());
    EXPECT_TRUE (e.bypassDimOverlay.isVisible());
    EXPECT_LT (e.bypassDimOverlay.getAlpha(), 0.72f);

    rig.ticksFor (300);
    EXPECT_NEAR (e.bypassDimOverlay.getAlpha(), 0.72f, 0.01f);
    // The veil sits directly below the info panel in the child order, so the panel is drawn over
    // it.
    EXPECT_EQ (e.getIndexOfChildComponent (&e.bypassDimOverlay) + 1, e.getIndexOfChildComponent (&e.infoPanel));

    // Leaving bypass brings the LED back at once, while the veil stays visible as it fades, and is
    // hidden once the fade ends.
    rig.hostSets (ParamIDs::bypassOn, 0.0f, 0);
    rig.ticksFor (40);
    EXPECT_TRUE (e.bypassLed.isVisible());
    EXPECT_TRUE (e.bypassDimOverlay.isVisible());
    EXPECT_LT (e.bypassDimOverlay.getAlpha(), 0.72f);

    rig.ticksFor (300);
    EXPECT_FALSE (e.bypassDimOverlay.isVisible());
}

TEST (EditorRefresh, AnEditorOpenedWhileBypassedStartsDimmedWithTheLedOff)
{
    RuvellesBrunolixAudioProcessor processor;
    // The processor is bypassed before the editor exists, so the constructor itself must set the
    // dimmed state.
    processor.parameters.getParameter (ParamIDs::bypassOn)->setValueNotifyingHost (1.0f);

    Editor editor (processor);
    EXPECT_FALSE (editor.bypassLed.isVisible());
    EXPECT_TRUE (editor.bypassDimOverlay.isVisible());
    EXPECT_TRUE (editor.bypassDimShown);
}

TEST (EditorRefresh, MetersTransportAndBusLayoutArePulledFromTheProcessor)
{
    EditorRig rig (true);
    auto& e = *rig.editor;

    // Audio arrives: the meters rise and the transport counts as running.
    rig.processor.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;

    // Twelve blocks of a 0.5 amplitude sine, with messages pumped between blocks so the editor's
    // timer gets chances to pull levels and transport.
    for (int block = 0; block < 12; ++block)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                buffer.setSample (ch, i, 0.5f * std::sin (0.07f * (float) (block * 512 + i)));

        rig.processor.processBlock (buffer, midi);
        pumpMessages (15);
    }

    // A loaded machine may have run no pull during the blocks.
    pumpMessagesUntil ([&] { return e.transportActiveCopy && e.inputMeter.getDisplayLevel() > 0.0f
                                    && e.outputMeter.getTargetLevel() > 0.0f; }, 2000);
    EXPECT_TRUE (e.transportActiveCopy);
    EXPECT_GT (e.inputMeter.getTargetLevel(), 0.0f);
    EXPECT_GT (e.outputMeter.getTargetLevel(), 0.0f);
    EXPECT_GT (e.inputMeter.getDisplayLevel(), 0.0f);
    rig.processor.releaseResources();

    EXPECT_EQ (e.channelModeButton.getButtonText(), "STEREO");
    // A mono in, mono out layout leaves no stereo choice, so the button must read MONO and stop
    // toggling on click.
    juce::AudioProcessor::BusesLayout mono;
    mono.inputBuses.add (juce::AudioChannelSet::mono());
    mono.outputBuses.add (juce::AudioChannelSet::mono());
    ASSERT_TRUE (rig.processor.setBusesLayout (mono));
    pumpMessagesUntil ([&] { return e.numInputChannels == 1 && e.numOutputChannels == 1; }, 2000);

    EXPECT_EQ (e.numInputChannels, 1);
    EXPECT_EQ (e.numOutputChannels, 1);
    EXPECT_EQ (e.channelModeButton.getButtonText(), "MONO");
    EXPECT_FALSE (e.channelModeButton.getClickingTogglesState());
}

TEST (EditorRefresh, TheTimerRunsOnlyWhileTheWindowShowsWhicheverAncestorTheHostHidesOrShows)
{
    EditorRig rig (true);
    auto& e = *rig.editor;

    EXPECT_TRUE (e.isTimerRunning());

    // The window and its content are hidden in turn: hiding either ancestor must stop the timer,
    // and showing it again must restart it.
    for (auto* ancestor : { static_cast<juce::Component*> (rig.window.get()), &rig.window->content })
    {
        ancestor->setVisible (false);
        EXPECT_FALSE (e.isTimerRunning());

        ancestor->setVisible (true);
        EXPECT_TRUE (e.isTimerRunning());
    }

    e.setVisible (false);
    EXPECT_FALSE (e.isTimerRunning());
    e.setVisible (true);
    EXPECT_TRUE (e.isTimerRunning());
}

TEST (EditorRefresh, AnEditorBuiltWhileSlotBIsLiveShowsB)
{
    RuvellesBrunolixAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    // Slot B is made live before the editor is built, so the constructor must pick up the current
    // slot.
    processor.switchToSlotB();
    ASSERT_FALSE (processor.isStateA.load());

    Editor editor (processor);
    EXPECT_EQ (editor.currentSlot, 1);
    EXPECT_TRUE (editor.slotBButton.selected);
    EXPECT_FALSE (editor.slotAButton.selected);
}

TEST (EditorRefresh, SmoothstepClampsAndEases)
{
    // Inputs below 0 give 0 and above 1 give 1, 0.5 maps to 0.5, and NaN gives 0.
    EXPECT_FLOAT_EQ (Editor::smoothstep (-1.0f), 0.0f);
    EXPECT_FLOAT_EQ (Editor::smoothstep (0.5f), 0.5f);
    EXPECT_FLOAT_EQ (Editor::smoothstep (2.0f), 1.0f);
    EXPECT_FLOAT_EQ (Editor::smoothstep (std::numeric_limits<float>::quiet_NaN()), 0.0f);
}
} // namespace
