/*
 * Exercises the editor's life from opening to closing, often while an AudioThread calls
 * processBlock on its own thread. The tests check that repeatedly opening and closing changes no
 * parameter and leaves no active editor. They check that closing with call-outs, dialogs and fades
 * still running leaves nothing on the desktop or in the animator, and releases the shared
 * look-and-feel. Further tests cover panel fades, outside clicks on the info panel, release of the
 * preset call-out's hover lock, the absence of repaints while idle, and the isClosing flag
 * stopping timer-driven changes.
 */
#include "tests/editor/EditorTestSupport.h"

#include "tests/components/WidgetTestSupport.h"

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>

using namespace brunolix::test;

namespace
{
/** Runs blocks of a sine on a thread of its own, as a host's audio thread does. */
class AudioThread
{
public:
    // The processor is prepared before the thread starts, because the thread's first action is
    // processBlock.
    explicit AudioThread (RuvellesBrunolixAudioProcessor& p) : processor (p)
    {
        processor.prepareToPlay (48000.0, 256);
        thread = std::thread ([this]
        {
            juce::AudioBuffer<float> buffer (2, 256);
            juce::MidiBuffer midi;
            int block = 0;

            while (! stop.load())
            {
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < 256; ++i)
                        buffer.setSample (ch, i, 0.3f * std::sin (0.05f * (float) (block * 256 + i)));

                processor.processBlock (buffer, midi);
                ++block;
                // Blocks are at least 2 ms apart, while each block of 256 samples at 48 kHz covers
                // about 5.3 ms of audio.
                std::this_thread::sleep_for (std::chrono::milliseconds (2));
            }
        });
    }

    // Order matters here: set the stop flag, join so no processBlock call can still be running,
    // and only then release the processor's resources.
    ~AudioThread()
    {
        stop.store (true);
        thread.join();
        processor.releaseResources();
    }

private:
    RuvellesBrunolixAudioProcessor& processor;
    // Atomic because the test thread writes it and the audio thread reads it.
    std::atomic<bool> stop { false };
    std::thread thread;
};

/** Every parameter but the bypass away from its default and off any round number, so that a control
    that takes a first value of its own, or writes back what it read, would show. */
std::vector<float> setAwkwardValues (RuvellesBrunolixAudioProcessor& processor)
{
    std::vector<float> values;
    // The value steps by 0.2718281 modulo 1 for each parameter: 0.1234567, 0.3952848, 0.6671129,
    // 0.9389410, then 1.2107691 wraps to 0.2107691.
    auto v = 0.1234567f;

    for (auto* parameter : processor.getParameters())
    {
        const auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        // The bypass is held at 0 so the effect stays on. What gets recorded is the value the
        // parameter reports after the set, not v, because a stepped parameter snaps v to one of
        // its steps.
        parameter->setValueNotifyingHost (ranged != nullptr && ranged->getParameterID() == ParamIDs::bypassOn ? 0.0f : v);
        values.push_back (parameter->getValue());
        v = std::fmod (v + 0.2718281f, 1.0f);
    }

    return values;
}

// Compares by index with exact equality, so any write-back at all, however small, is reported with
// the parameter's name.
void expectUnchanged (RuvellesBrunolixAudioProcessor& processor, const std::vector<float>& before)
{
    const auto& parameters = processor.getParameters();

    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ (parameters[(int) i]->getValue(), before[i]) << parameters[(int) i]->getName (100);
}

TEST (EditorLifecycle, OpeningAndClosingTheWindowChangesNoParameterEvenWhileAudioRuns)
{
    RuvellesBrunolixAudioProcessor processor;
    const auto before = setAwkwardValues (processor);

    // The log's counters must stay at zero: neither a value change nor a gesture begin may reach
    // the host's listener side.
    HostParameterLog log;
    processor.addListener (&log);

    const auto openAndClose = [&]
    {
        // createEditorIfNeeded makes this the processor's active editor. editorBeingDeleted is
        // called before reset, so getActiveEditor is null at the end.
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
        ASSERT_NE (dynamic_cast<Editor*> (editor.get()), nullptr);
        {
            HostWindow window (*editor);
            pumpMessagesUntil ([&] { return editor->isShowing(); }, 5000);
            pumpMessages (120);
            // Detached from the window's content before the window goes out of scope, because this
            // unique_ptr owns the editor.
            window.content.removeChildComponent (editor.get());
        }
        processor.editorBeingDeleted (editor.get());
        editor.reset();
        pumpMessages (40);
    };

    // One round without audio, then three with the audio thread running, so both timings are
    // covered.
    openAndClose();
    {
        AudioThread audio (processor);
        for (int i = 0; i < 3; ++i)
            openAndClose();
    }

    EXPECT_EQ (log.changes, 0) << "last parameter index " << log.lastIndex;
    EXPECT_EQ (log.gestureBegins, 0);
    expectUnchanged (processor, before);
    EXPECT_EQ (processor.getActiveEditor(), nullptr);

    processor.removeListener (&log);
}

TEST (EditorLifecycle, ClosingWithCallOutsDialogsAndFadesOpenLeavesNothingBehind)
{
    const auto desktopComponents = juce::Desktop::getInstance().getNumComponents();

    // SafePointers turn null when their component is deleted and the weak_ptr expires when the
    // last owner lets go; both are read after the rigs are gone to prove everything was destroyed.
    juce::Component::SafePointer<juce::Component> stateCallout, presetCallout, firstDialog, secondDialog;
    std::weak_ptr<TransparentCalloutLookAndFeel> calloutLook;

    for (int round = 0; round < 2; ++round)
    {
        EditorRig rig (true);
        AudioThread audio (rig.processor);
        auto& e = *rig.editor;
        calloutLook = e.calloutLookAndFeel;

        // Two call-outs, as the state menu and the preset browser open them.
        for (auto* slot : { &e.stateMenu, &e.presetMenu })
        {
            auto content = std::make_unique<juce::Component>();
            content->setSize (160, 128);
            // Each box is launched on the desktop, given the editor's call-out look-and-feel and
            // the editor as its listener, and started fading in, then stored in the editor's menu
            // slot.
            auto& box = juce::CallOutBox::launchAsynchronously (std::move (content), e.slotAButton.getBounds(), &e);
            box.setLookAndFeel (e.calloutLookAndFeel.get());
            box.addComponentListener (&e);
            juce::Desktop::getInstance().getAnimator().fadeIn (&box, 150);
            *slot = &box;
        }
        stateCallout = e.stateMenu;
        presetCallout = e.presetMenu;

        // Two dialogs, the second above the first.
        for (auto* dialog : { &firstDialog, &secondDialog })
        {
            auto host = std::make_unique<juce::Component>();
            *dialog = host.get();
            e.addAndMakeVisible (*host);
            e.dialogHosts.push_back (std::move (host));
            e.updateDialogStack();
        }
        EXPECT_EQ (e.dialogCount, 2);
        // The dialog added last becomes the top host.
        EXPECT_EQ (e.topDialogHost.getComponent(), secondDialog.getComponent());

        // Both panels and the veil in the middle of their fades.
        e.toggleInfoPanel();
        e.setAdvancedPanelOpen (true);
        rig.hostSets (ParamIDs::bypassOn, 1.0f, 20);
        EXPECT_TRUE (e.animator.isAnimating());
        EXPECT_TRUE (e.globalMouseCloserRegistered);

        // In the second round the bypass is also switched back off before closing, so the two
        // rounds close in different bypass states.
        if (round == 1)
            rig.hostSets (ParamIDs::bypassOn, 0.0f, 0);

        // The window closes while the audio thread runs.
        rig.close();

        // A state change announced after the window has gone reaches no one.
        rig.processor.notifyStateChanged();
        pumpMessages (40);
    }

    EXPECT_EQ (firstDialog, nullptr);
    EXPECT_EQ (secondDialog, nullptr);
    // Call-out boxes are deleted asynchronously, so this waits up to 2000 ms for both pointers to
    // clear.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return stateCallout == nullptr && presetCallout == nullptr; }, 2000));
    pumpMessages (100);
    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), desktopComponents);
    EXPECT_FALSE (juce::Desktop::getInstance().getAnimator().isAnimating());
    EXPECT_TRUE (calloutLook.expired());
}

TEST (EditorLifecycle, EveryPanelOpeningFadesInFromTransparent)
{
    EditorRig rig (true);
    auto& e = *rig.editor;

    // Two rounds, so the second opening must also start from near-transparent, not from the alpha
    // of 1 left by the first fade.
    for (int opening = 0; opening < 2; ++opening)
    {
        e.setAdvancedPanelOpen (true);
        EXPECT_EQ (e.advancedToggleButton.getButtonText(), "-");
        EXPECT_TRUE (e.advancedPanel.isVisible());
        EXPECT_LT (e.advancedPanel.getAlpha(), 0.5f) << "opening " << opening;
        EXPECT_TRUE (e.animator.isAnimating (&e.advancedPanel));

        e.toggleInfoPanel();
        EXPECT_TRUE (e.infoPanel.isVisible());
        EXPECT_LT (e.infoPanel.getAlpha(), 0.5f) << "opening " << opening;
        EXPECT_TRUE (e.globalMouseCloserRegistered);

        pumpMessages (300);
        EXPECT_FLOAT_EQ (e.advancedPanel.getAlpha(), 1.0f);
        EXPECT_FLOAT_EQ (e.infoPanel.getAlpha(), 1.0f);

        // The panels stay below the top bar.
        EXPECT_LT (e.getIndexOfChildComponent (&e.advancedPanel), e.getIndexOfChildComponent (&e.previousPresetButton));

        // Closing hides both panels at once, deregisters the global mouse closer and restores the
        // "+" text.
        e.setAdvancedPanelOpen (false);
        e.toggleInfoPanel();
        EXPECT_FALSE (e.advancedPanel.isVisible());
        EXPECT_FALSE (e.infoPanel.isVisible());
        EXPECT_FALSE (e.globalMouseCloserRegistered);
        EXPECT_EQ (e.advancedToggleButton.getButtonText(), "+");
        pumpMessages (300);
    }
}

TEST (EditorLifecycle, AClickOutsideTheInfoPanelClosesItOnceAndABackgroundClickTakesTheFocus)
{
    EditorRig rig (true);
    auto& e = *rig.editor;

    e.toggleInfoPanel();
    pumpMessages (250);

    // The info panel spans x 8 to 248 and y 72 to 360, so (120, 200) lies inside it, while (400,
    // 500) below lies outside both panels.
    rig.window->click ({ 120.0f, 200.0f }); // inside the panel
    pumpMessages (50);
    EXPECT_TRUE (e.infoPanel.isVisible());

    rig.window->click ({ 400.0f, 500.0f }); // the bare background
    pumpMessages (50);
    EXPECT_FALSE (e.infoPanel.isVisible());
    EXPECT_FALSE (e.globalMouseCloserRegistered);
    EXPECT_TRUE (e.hasKeyboardFocus (false));

    // The hitbox closes the panel through its own click, and never reopens it in the same click.
    e.toggleInfoPanel();
    pumpMessages (250);
    // (80, 32) is inside the hitbox at (16, 0, 128, 64); the panel ends up closed, not closed and
    // reopened.
    rig.window->click ({ 80.0f, 32.0f });
    pumpMessages (50);
    EXPECT_FALSE (e.infoPanel.isVisible());

    // A dialog keeps the panel open.
    e.toggleInfoPanel();
    // Forcing dialogCount is enough to make shouldCloseInfoPanel refuse, even for the same
    // background point that closes the panel once the count is back at 0.
    e.dialogCount = 1;
    EXPECT_FALSE (e.shouldCloseInfoPanel (e.localPointToGlobal (juce::Point<int> (400, 500))));
    e.dialogCount = 0;
    EXPECT_TRUE (e.shouldCloseInfoPanel (e.localPointToGlobal (juce::Point<int> (400, 500))));
}

TEST (EditorLifecycle, ClosingThePresetCallOutReleasesTheTopBarHoverLock)
{
    EditorRig rig (true);
    auto& e = *rig.editor;

    auto content = std::make_unique<juce::Component>();
    content->setSize (160, 128);
    auto& box = juce::CallOutBox::launchAsynchronously (std::move (content), e.presetDisplayButton.getBounds(), &e);
    box.addComponentListener (&e);
    e.presetMenu = &box;

    for (auto* button : { &e.previousPresetButton, &e.presetDisplayButton, &e.nextPresetButton })
        button->getProperties().set ("menuHoverLock", true);

    // While the call-out shows, the lock holds.
    e.releaseMenuHoverLock();
    EXPECT_TRUE ((bool) e.presetDisplayButton.getProperties()["menuHoverLock"]);

    // dismiss deletes the box asynchronously; only after presetMenu has cleared do the locks come
    // off.
    box.dismiss();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return e.presetMenu == nullptr; }, 2000));

    for (auto* button : { &e.previousPresetButton, &e.presetDisplayButton, &e.nextPresetButton })
        EXPECT_FALSE ((bool) button->getProperties()["menuHoverLock"]) << button->getButtonText();
}

TEST (EditorLifecycle, AnIdleWindowRepaintsNothing)
{
    EditorRig rig (true);
    auto& e = *rig.editor;

    // Let the first animations and meter steps finish.
    pumpMessages (500);

    int repaints = 0;
    // The RepaintCounter is installed as the cached image so that every repaint of the editor
    // increments repaints.
    e.setCachedComponentImage (new RepaintCounter (repaints));
    repaints = 0; // installing the counter repaints once
    pumpMessages (400);
    EXPECT_EQ (repaints, 0);

    // A change that shows does repaint.
    rig.hostSets (ParamIDs::limiterMode, 1.0f);
    EXPECT_GT (repaints, 0);

    e.setCachedComponentImage (nullptr);
}

TEST (EditorLifecycle, TicksAfterClosingHasBegunChangeNothing)
{
    EditorRig rig (true);
    auto& e = *rig.editor;

    // With isClosing set, neither the tick nor a visibility change applies the new bypass: the LED
    // stays visible and the veil stays hidden.
    e.isClosing = true;
    rig.parameter (ParamIDs::bypassOn).setValueNotifyingHost (1.0f);
    e.timerCallback();
    e.visibilityChanged();
    EXPECT_TRUE (e.bypassLed.isVisible());
    EXPECT_FALSE (e.bypassDimOverlay.isVisible());
    e.isClosing = false;
}
} // namespace
