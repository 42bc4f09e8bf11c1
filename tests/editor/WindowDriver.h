#pragma once

#include "common/KeyStroke.h"
#include "tests/editor/EditorTestSupport.h"

#include <ostream>
#include <string>

namespace brunolix::test
{
/** Drives a shown editor the way a user does: mouse and key events enter through the window's peer,
    as the system would deliver them, so JUCE's own hit-testing, focus and key dispatch run. */
struct WindowDriver
{
    /** A prepared processor (so that both slots hold a state) with its editor in a host window. */
    explicit WindowDriver (bool prepare = true)
    {
        rig.editor.reset();

        if (prepare)
            rig.processor.prepareToPlay (48000.0, 512);

        rig.editor = std::make_unique<RuvellesBrunolixAudioProcessorEditor> (rig.processor);
        rig.window = std::make_unique<HostWindow> (*rig.editor);
        EXPECT_TRUE (pumpMessagesUntil ([this] { return editor().isShowing() && peer() != nullptr; }, 5000));
    }

    RuvellesBrunolixAudioProcessorEditor& editor() { return *rig.editor; }
    juce::ComponentPeer* peer() { return rig.window->getPeer(); }

    /** One mouse event at a point in editor coordinates (the editor fills the host window). */
    void mouse (juce::Point<int> at, juce::ModifierKeys mods = {})
    {
        eventTime += 50;
        juce::ModifierKeys::currentModifiers = mods;
        peer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at.toFloat(), mods,
                                  juce::MouseInputSource::defaultPressure,
                                  juce::MouseInputSource::defaultOrientation, eventTime);
    }

    void click (juce::Point<int> at, juce::ModifierKeys extra = {})
    {
        const auto down = extra.withFlags (juce::ModifierKeys::leftButtonModifier);
        mouse (at, extra);
        mouse (at, down);
        mouse (at, extra);
        juce::ModifierKeys::currentModifiers = {};
        pumpMessages (40);
    }

    /** Clicks the middle of a component that lies anywhere inside the editor. */
    void click (juce::Component& target, juce::ModifierKeys extra = {})
    {
        click (editor().getLocalArea (&target, target.getLocalBounds()).getCentre(), extra);
    }

    void drag (juce::Point<int> from, juce::Point<int> to)
    {
        const juce::ModifierKeys down (juce::ModifierKeys::leftButtonModifier);
        mouse (from);
        mouse (from, down);

        for (int step = 1; step <= 8; ++step)
            mouse (from + (to - from) * step / 8, down);

        mouse (to);
        juce::ModifierKeys::currentModifiers = {};
        pumpMessages (40);
    }

    /** A spot of bare background: no control, panel or overlay lies there. */
    static juce::Point<int> background() { return { 140, 480 }; }

    /** Clicks the bare background until the editor has the keyboard focus. */
    bool focusEditor()
    {
        click (background());
        return pumpMessagesUntil ([this] { return editor().hasKeyboardFocus (true); }, 2000);
    }

    /** A key press as the system delivers it; true when someone used it. */
    bool key (const juce::KeyPress& press)
    {
        const auto used = peer()->handleKeyPress (press);
        pumpMessages (40);
        return used;
    }

    juce::String display() { return editor().presetDisplayButton.getButtonText(); }

    EditorRig rig { false };
    juce::int64 eventTime = juce::Time::currentTimeMillis();
};

/** The base of a table case: gtest prints the case, and names it in ctest, by its name. */
struct NamedCase
{
    const char* name;

    friend std::ostream& operator<< (std::ostream& out, const NamedCase& c) { return out << c.name; }
};

inline juce::KeyPress charKey (char c, juce::ModifierKeys mods = {})
{
    return charStroke (c, mods);
}
} // namespace brunolix::test
