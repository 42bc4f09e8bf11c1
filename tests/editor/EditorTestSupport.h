#pragma once

#include "editor/RuvellesBrunolixAudioProcessorEditor.h"

#include "common/MessageLoop.h"

#include <gtest/gtest.h>

#include <memory>

namespace brunolix::test
{
using Editor = RuvellesBrunolixAudioProcessorEditor;

/** A host's window: the editor goes into a content component inside a window, the window goes on the
    desktop, and only then is it made visible. Hosts show and hide the content (a tab, a rack slot)
    without touching the editor. */
class HostWindow : public juce::Component
{
public:
    explicit HostWindow (juce::AudioProcessorEditor& editorToShow)
    {
        content.addAndMakeVisible (editorToShow);
        content.setSize (editorToShow.getWidth(), editorToShow.getHeight());
        addAndMakeVisible (content);
        setSize (editorToShow.getWidth(), editorToShow.getHeight());
        addToDesktop (0);
        setVisible (true);
    }

    ~HostWindow() override
    {
        removeFromDesktop();
    }

    /** A left click at a point of the window, delivered by the window's peer as the mouse would. */
    void click (juce::Point<float> at)
    {
        for (const auto down : { false, true, false })
            getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at,
                                         down ? juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier)
                                              : juce::ModifierKeys(),
                                         juce::MouseInputSource::defaultPressure,
                                         juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
    }

    juce::Component content;
};

/** Counts what the host is told about its parameters: value changes and gestures. */
class HostParameterLog : public juce::AudioProcessorListener
{
public:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
    {
        ++changes;
        lastIndex = index;
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++gestureBegins; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++gestureEnds; }

    int changes = 0, gestureBegins = 0, gestureEnds = 0, lastIndex = -1;
};

/** A processor with an editor, optionally shown in a host window. */
struct EditorRig
{
    explicit EditorRig (bool showInWindow = false)
    {
        editor = std::make_unique<RuvellesBrunolixAudioProcessorEditor> (processor);

        if (showInWindow)
        {
            window = std::make_unique<HostWindow> (*editor);
            pumpMessagesUntil ([this] { return editor->isShowing(); }, 5000);
        }
    }

    ~EditorRig()
    {
        close();
    }

    void close()
    {
        window.reset();
        editor.reset();
    }

    juce::RangedAudioParameter& parameter (const char* id)
    {
        auto* p = processor.parameters.getParameter (id);
        EXPECT_NE (p, nullptr) << id;
        return *p;
    }

    /** Sets a parameter as a host does, then lets the editor's timer see it. */
    void hostSets (const char* id, float normalised, int settleMs = 60)
    {
        parameter (id).setValueNotifyingHost (normalised);
        pumpMessages (settleMs);

        // On a loaded machine the timer need not have fired within settleMs, so one tick runs here:
        // the caller then always looks at an editor that has seen the change. Without a settle time
        // the caller wants the change still unseen.
        if (settleMs > 0 && editor != nullptr && editor->isTimerRunning())
            editor->timerCallback();
    }

    /** Puts the editor's time in the test's hands: its timer stops and its clock reads `clockMs`, so
        that ticks, fades and flashes move only through tick(). The clock starts at the real counter,
        so that stamps taken before stay close. */
    void driveTimeByHand()
    {
        clockMs = juce::Time::getMillisecondCounter();
        editor->stopTimer();
        editor->millisecondClock = [this] { return clockMs; };
    }

    /** Moves the hand-driven clock on and runs one refresh tick at the new time. */
    void tick (juce::uint32 elapsedMs = (juce::uint32) Editor::timerIntervalMs)
    {
        clockMs += elapsedMs;
        editor->timerCallback();
    }

    /** Runs the refresh ticks that the timer would run in `durationMs` of hand-driven time. */
    void ticksFor (juce::uint32 durationMs)
    {
        for (juce::uint32 elapsed = 0; elapsed < durationMs; elapsed += (juce::uint32) Editor::timerIntervalMs)
            tick (juce::jmin ((juce::uint32) Editor::timerIntervalMs, durationMs - elapsed));
    }

    RuvellesBrunolixAudioProcessor processor;
    std::unique_ptr<RuvellesBrunolixAudioProcessorEditor> editor;
    std::unique_ptr<HostWindow> window;
    juce::uint32 clockMs = 0;
};
} // namespace brunolix::test
