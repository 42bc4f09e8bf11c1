#include "tests/editor/PresetWindow.h"

#include "tests/components/WidgetTestSupport.h"

#include "common/CaseNames.h"

#include <atomic>
#include <memory>
#include <thread>

using namespace brunolix::test;

namespace
{
constexpr int waitMs = 3000;

struct OpenCallOutCase : NamedCase
{
    void (*open) (Editor&);
    juce::Component::SafePointer<juce::Component> Editor::*slot;
};

using TeardownOffTheMessageThread = ::testing::TestWithParam<OpenCallOutCase>;

// Some hosts delete the editor on a thread of their own. The call-out box belongs to JUCE's modal
// manager, not to the editor, and it lives on; it must let go of the deleted editor (AddressSanitizer
// reports the read of the freed editor when the box goes), and it must still close.
TEST_P (TeardownOffTheMessageThread, LetsTheOpenCallOutGoOnTheMessageThread)
{
    juce::Component::SafePointer<juce::Component> box;
    std::weak_ptr<TransparentCalloutLookAndFeel> look;

    {
        WindowDriver d;
        auto& e = d.editor();
        GetParam().open (e);
        ASSERT_TRUE (pumpMessagesUntil ([&] { return (e.*GetParam().slot) != nullptr && (e.*GetParam().slot)->isShowing(); }, waitMs));
        box = e.*GetParam().slot;
        look = e.calloutLookAndFeel;

        // A dialog is open as well, so its focus keeper is let go of from that thread too.
        e.showPresetNotice ("Preset Not Loaded", "The preset file could not be read.");
        ASSERT_EQ (e.dialogCount, 1);

        // The host takes the editor out of its window, then deletes it on another thread while the
        // message thread waits.
        d.rig.window->content.removeChildComponent (&e);
       #if JUCE_DEBUG || JUCE_LOG_ASSERTIONS
        // JUCE's components assert whenever they are changed off the message thread without its lock
        // (JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED, in every repaint and look-and-feel change of their
        // destruction), and such a host holds none. With assertions on, the deleting thread holds the
        // lock: the message thread still waits, and the editor still takes its off-thread path.
        std::atomic<bool> deleted { false };
        std::thread host ([&d, &deleted]
        {
            const juce::MessageManagerLock lock;
            d.rig.editor.reset();
            deleted = true;
        });
        EXPECT_TRUE (pumpMessagesUntil ([&deleted] { return deleted.load(); }, waitMs));
        host.join();
       #else
        std::thread ([&d] { d.rig.editor.reset(); }).join();
       #endif
    }

    // Focus moves on, as it does when the host's window closes.
    juce::Component other;
    other.setWantsKeyboardFocus (true);
    other.setBounds (0, 0, 100, 100);
    other.addToDesktop (0);
    other.setVisible (true);
    other.grabKeyboardFocus();

    EXPECT_TRUE (pumpMessagesUntil ([&] { return box == nullptr; }, waitMs)) << "the call-out never closed";
    EXPECT_TRUE (look.expired());

    // Closing what is left must not reach the deleted editor.
    if (auto* stillOpen = dynamic_cast<juce::CallOutBox*> (box.getComponent()))
    {
        stillOpen->dismiss();
        pumpMessagesUntil ([&] { return box == nullptr; }, waitMs);
    }

    other.removeFromDesktop();
    pumpMessages (100); // the preset call-out's pending placements
}

INSTANTIATE_TEST_SUITE_P (
    CallOuts, TeardownOffTheMessageThread,
    ::testing::Values (OpenCallOutCase { { "PresetCallOut" }, [] (Editor& e) { e.showPresetMenu(); }, &Editor::presetMenu },
                       OpenCallOutCase { { "StateMenu" }, [] (Editor& e) { e.showStateMenu (1, e.slotBButton); }, &Editor::stateMenu }),
    CaseName());

struct LaterStepCase : NamedCase
{
    /** Leaves the window with steps scheduled for later, and no message round after them. */
    void (*schedule) (PresetWindow&);
};

using UnloadRightAfter = ::testing::TestWithParam<LaterStepCase>;

// A host may close the window and unload the plug-in before its message loop runs again. Whatever the
// window or its call-out scheduled for later must go with them: a callback left behind outlives the
// plug-in's code, and the end of this case's process reports it as leaked (the checking build's leak
// checks), as nothing pumps the message loop after the last case.
TEST_P (UnloadRightAfter, LeavesNothingScheduledBehind)
{
    PresetWindow w;
    GetParam().schedule (w);
    w.rig.close();
}

INSTANTIATE_TEST_SUITE_P (
    LaterSteps, UnloadRightAfter,
    ::testing::Values (LaterStepCase { { "PresetCallOutOpened" }, [] (PresetWindow& w) { w.editor().showPresetMenu(); } },
                       LaterStepCase { { "StateMenuHidden" },
                                       [] (PresetWindow& w)
                                       {
                                           auto& e = w.editor();
                                           e.showStateMenu (1, e.slotBButton);
                                           ASSERT_NE (e.stateMenu, nullptr);
                                           e.stateMenu->setVisible (false);
                                       } },
                       LaterStepCase { { "PresetFolderFolded" },
                                       [] (PresetWindow& w)
                                       {
                                           auto* content = w.openMenu();
                                           ASSERT_NE (content, nullptr);
                                           ASSERT_EQ (content->visibleRows.front().kind, PresetMenuRow::header);
                                           content->listBoxItemClicked (0, mouseEventAt (*content, { 100.0f, 10.0f }));
                                       } }),
    CaseName());
} // namespace
