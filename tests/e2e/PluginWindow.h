#pragma once

#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include "e2e/PluginFormats.h"
#include "e2e/XInput.h"
#include "../../editor/EditorLayout.h"

#include <atomic>
#include <memory>

// The built plug-in's window in a host's window, driven as a user drives it, for the cases that edit
// in the window and check what the host hears.
namespace brunolix::test
{
namespace layout = EditorLayout;

/** How long a case waits for the window to show or an edit in it to arrive. */
inline constexpr int windowWaitMs = 3000;

struct PluginWindow;

/** A table's row in the open window of a format's plug-in, which the X server drives with a user's
    input, and whose host sees every parameter. */
template <typename Row>
class WindowCase : public ::testing::TestWithParam<RowIn<Row>>
{
protected:
    void SetUp() override;

    const Row& row() const { return std::get<0> (this->GetParam()); }
    Format format() const { return std::get<1> (this->GetParam()); }

    std::unique_ptr<PluginWindow> window;
};

/** JUCE's hosting reports the plug-in's "please save me" (VST3's IComponentHandler2::setDirty, and
    the LV2 host the state:StateChanged that run() sends) as a non-parameter state change, and each
    edit the plug-in sends of a parameter (VST3's performEdit, LV2's write to a control port) as a
    parameter change; the host's bypass is counted apart. It models a host that keeps VST3's thread
    rule, with its window and its state calls on one thread, and locks nothing. */
struct ProjectChangeCounter : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
    {
        if (index == bypassIndex)
            ++bypassEdits;
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.nonParameterStateChanged)
            ++changes;
    }

    std::atomic<int> changes { 0 };
    std::atomic<int> bypassEdits { 0 };
    int bypassIndex = -1;
};

/** A look-and-feel whose call-outs have no border, as the window's menus have. */
struct BorderlessCallouts : juce::LookAndFeel_V4
{
    int getCallOutBoxBorderSize (const juce::CallOutBox&) override { return 0; }
};

/** The built plug-in in a host window at the screen's top left, driven with the X server's mouse and
    keyboard, since its window belongs to the plug-in's own copy of JUCE. */
struct PluginWindow
{
    explicit PluginWindow (Format format) : PluginWindow (loadPlugin (format)) {}

    explicit PluginWindow (std::unique_ptr<juce::AudioPluginInstance> loaded) : instance (std::move (loaded))
    {
        if (instance == nullptr)
            return;

        if (auto* bypass = instance->getBypassParameter())
            counter.bypassIndex = bypass->getParameterIndex();

        instance->addListener (&counter);
        editor.reset (instance->createEditorIfNeeded());

        if (editor == nullptr)
            return;

        showInHostWindow (window, *editor, *instance, 512, windowWaitMs);
    }

    ~PluginWindow()
    {
        if (instance != nullptr)
            instance->removeListener (&counter);

        if (editor != nullptr)
        {
            window.removeChildComponent (editor.get());
            editor.reset();
        }
    }

    bool isOpen() const { return instance != nullptr && editor != nullptr && editor->isShowing(); }

    /** A click at a point of the plug-in's window, given in its own coordinates. */
    void click (juce::Point<int> at, bool rightButton = false)
    {
        const auto onScreen = editor->localPointToGlobal (at);
        xinput::click (onScreen.x, onScreen.y, rightButton);
        pumpMessages (200);
    }

    void click (layout::Box box) { click (box.toRectangle().getCentre()); }

    /** Gives the window the keyboard focus as a user does: a click on its bare background. */
    void focus() { click (juce::Point<int> { 140, 480 }); }

    void type (char key)
    {
        xinput::type (key);
        pumpMessages (200);
    }

    void dragUp (layout::Box knob)
    {
        const auto from = editor->localPointToGlobal (knob.toRectangle().getCentre());
        xinput::drag (from.x, from.y, from.x, from.y - 60);
        pumpMessages (200);
    }

    /** Right-clicks a slot button and clicks one row of the menu that opens (0 is the top row). */
    void chooseFromSlotMenu (int slot, int row)
    {
        constexpr int rowHeight = 32;
        const auto button = (slot == 0 ? layout::slotA : layout::slotB).toRectangle();
        click (button.getCentre(), true);
        pumpMessages (300); // the menu fades in
        click (stateMenuArea (button).getTopLeft() + juce::Point<int> (stateMenuArea (button).getWidth() / 2,
                                                                         rowHeight * row + rowHeight / 2));
    }

    void hostSets (int index, float value)
    {
        instance->getParameters()[index]->setValueNotifyingHost (value);
        settle (*instance);
    }

    float hostValue (int index) const { return instance->getParameters()[index]->getValue(); }

    /** The plug-in's own saved state. */
    std::unique_ptr<juce::XmlElement> ownState() { return ownStateXml (*instance); }

    /** The drive knob as a slot of the saved state holds it. */
    float slotDrive (const char* slotElement)
    {
        juce::MemoryBlock blob;

        if (const auto state = ownState())
            if (const auto* slot = state->getChildByName (slotElement))
                blob.fromBase64Encoding (slot->getAllSubText());

        if (const auto tree = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize()))
            for (const auto* param : tree->getChildIterator())
                if (param->getStringAttribute ("id") == "ts9DriveKnob")
                    return (float) param->getDoubleAttribute ("value");

        return -1.0f;
    }

    juce::String ownAttribute (const char* name)
    {
        const auto state = ownState();
        return state != nullptr ? state->getStringAttribute (name) : juce::String();
    }

    /** Where the window's slot menu lies: JUCE's call-out placed as the window places it, 160 by 128
        pixels pointing at the slot button from 12 pixels above, inside the window. */
    static juce::Rectangle<int> stateMenuArea (juce::Rectangle<int> slotButton)
    {
        juce::Component area, menu;
        area.setSize (512, 528);
        menu.setSize (160, 128);
        BorderlessCallouts borderless;
        juce::CallOutBox box (menu, slotButton.translated (0, -12), &area);
        box.setLookAndFeel (&borderless);
        box.setArrowSize (0.0f);
        const auto placed = area.getLocalArea (&menu, menu.getLocalBounds());
        box.setLookAndFeel (nullptr);
        return placed;
    }

    std::unique_ptr<juce::AudioPluginInstance> instance;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    juce::Component window;
    ProjectChangeCounter counter;
};

template <typename Row>
void WindowCase<Row>::SetUp()
{
    if (! isBuilt (format()))
        GTEST_SKIP() << formatName (format()) << " bundle not built";

    ASSERT_TRUE (xinput::available()) << "the X server takes no synthetic input";

    window = std::make_unique<PluginWindow> (format());
    ASSERT_TRUE (window->isOpen());
    ASSERT_EQ (window->instance->getParameters().size(), 15) << "the host sees not every parameter";
}
} // namespace brunolix::test
