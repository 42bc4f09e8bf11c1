/*
 * Checks how a modal dialog's result travels from keys, clicks or direct finish calls to the
 * caller's callback, and when the host and content are destroyed. showModal pushes an
 * EmbeddedDialogHost onto the fake editor's dialog stack, runs the attach hook, and later hands
 * back one result. Keys and calls from other threads post their finish to the message loop, while
 * clicks and direct calls on the message thread deliver at once. Whatever happens first, exactly
 * one result is delivered, and none once the window is gone. The last group exercises the editor's
 * push, remove and clear operations on the dialog stack directly.
 */
#include <gtest/gtest.h>

#include "common/FakeDialogEditor.h"
#include "common/KeyStroke.h"
#include "common/MessageLoop.h"
#include "components/ConfirmContent.h"
#include "components/EmbeddedDialogHost.h"
#include "components/PresetNameContent.h"

#include <atomic>
#include <memory>
#include <ostream>
#include <thread>
#include <vector>

namespace
{
using namespace OrvDialog;
using brunolix::test::DeliveredResults;
using brunolix::test::FakeDialogEditor;
using brunolix::test::pumpMessages;

/** Long enough for every message posted before it to run. */
constexpr int settleMs = 60;

/** Counts its own destruction, so a test sees whether showModal let go of it. */
class WatchedContent : public OrvModalContent
{
public:
    WatchedContent (bool allowReturn, std::atomic<int>& destroyedCounter)
        : returnConfirms (allowReturn), destroyed (destroyedCounter)
    {
        // A fixed 480 by 180 size, so the host centres it at (16, 174) like a Confirm dialog.
        setSize (480, 180);
    }

    // The counter is atomic because ShowModalRefuses destroys this content on a worker thread.
    ~WatchedContent() override { ++destroyed; }

    // Lets a case decide whether a plain Return confirms; the HostKeys cases show that Ctrl+Return
    // confirms either way.
    bool confirmsOnReturnKey() override { return returnConfirms; }

    bool returnConfirms;
    // The counter is held by reference, so it must outlive the content.
    std::atomic<int>& destroyed;
};

// Null when no dialog is open or when the top host is some other component type.
EmbeddedDialogHost* topHost (FakeDialogEditor& editor)
{
    return dynamic_cast<EmbeddedDialogHost*> (editor.topDialogHost.getComponent());
}

//==============================================================================
struct HostKeyCase
{
    const char* name;
    brunolix::test::KeyStroke key;
    bool contentConfirmsOnReturn;
    // used is what keyPressed must return; delivered is the results expected after the message
    // loop has run.
    bool used;
    std::vector<int> delivered;
};

/** ctest lists a case by its name. */
void PrintTo (const HostKeyCase& c, std::ostream* os) { *os << c.name; }

class HostKeys : public ::testing::TestWithParam<HostKeyCase> {};

TEST_P (HostKeys, PostTheResultTheKeyStandsFor)
{
    const auto& c = GetParam();
    FakeDialogEditor editor;
    std::atomic<int> destroyed { 0 };
    std::vector<int> results;

    showModal (&editor, std::make_unique<WatchedContent> (c.contentConfirmsOnReturn, destroyed), nullptr,
               [&results] (OrvModalContent* content, int result)
               {
                   EXPECT_NE (content, nullptr);
                   results.push_back (result);
               });
    ASSERT_NE (topHost (editor), nullptr);

    // The key only posts the finish. The callback, the removal of the dialog and the destruction
    // of the content all wait for the loop, so nothing can have arrived yet.
    EXPECT_EQ (topHost (editor)->keyPressed (c.key), c.used);
    EXPECT_TRUE (results.empty()) << "a key delivered at once instead of posting";

    pumpMessages (settleMs);
    EXPECT_EQ (results, c.delivered);
    // A key that yields no result leaves the dialog open and its content alive.
    EXPECT_EQ (editor.dialogCount, c.delivered.empty() ? 1 : 0);
    EXPECT_EQ (destroyed.load(), c.delivered.empty() ? 0 : 1);
}

const juce::ModifierKeys shift { juce::ModifierKeys::shiftModifier };
const juce::ModifierKeys ctrl { juce::ModifierKeys::ctrlModifier };

// Escape gives 0 and Return gives 1, with or without Shift. When the content refuses Return, plain
// and Shift+Return go unused and deliver nothing, but Ctrl+Return still gives 1. Other keys, Space
// included, are not used.
INSTANTIATE_TEST_SUITE_P (Keys, HostKeys, ::testing::Values (
    HostKeyCase { "Escape", { juce::KeyPress::escapeKey }, true, true, { 0 } },
    HostKeyCase { "ShiftEscape", { juce::KeyPress::escapeKey, shift }, true, true, { 0 } },
    HostKeyCase { "Return", { juce::KeyPress::returnKey }, true, true, { 1 } },
    HostKeyCase { "ShiftReturn", { juce::KeyPress::returnKey, shift }, true, true, { 1 } },
    HostKeyCase { "CtrlReturn", { juce::KeyPress::returnKey, ctrl }, true, true, { 1 } },
    HostKeyCase { "ReturnRefusedByContent", { juce::KeyPress::returnKey }, false, false, {} },
    HostKeyCase { "ShiftReturnRefusedByContent", { juce::KeyPress::returnKey, shift }, false, false, {} },
    HostKeyCase { "CtrlReturnOverridesTheContent", { juce::KeyPress::returnKey, ctrl }, false, true, { 1 } },
    HostKeyCase { "OtherKey", { 'a', {}, 'a' }, true, false, {} },
    HostKeyCase { "Space", { juce::KeyPress::spaceKey }, true, false, {} }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

//==============================================================================
enum class Act
{
    // Steps of a sequence: clicks call the saved handler directly, keys go to the host only while
    // it still exists, and pump runs the loop for settleMs.
    clickConfirm,
    clickCancel,
    escape,
    returnKey,
    pump
};

struct RaceCase
{
    const char* name;
    std::vector<Act> acts;
    std::vector<int> delivered;
};

/** ctest lists a case by its name. */
void PrintTo (const RaceCase& c, std::ostream* os) { *os << c.name; }

class OneResult : public ::testing::TestWithParam<RaceCase> {};

TEST_P (OneResult, FirstFinishWinsWhateverFollows)
{
    FakeDialogEditor editor;
    DeliveredResults delivered;
    showConfirmDialog (&editor, "Overwrite Preset", "Replace it?", "OVERWRITE", "CANCEL", delivered.confirmCallback());

    // The content stays owned by the host; the test only borrows it to copy the button handlers.
    auto* content = dynamic_cast<ConfirmContent*> (topHost (editor)->content.get());
    ASSERT_NE (content, nullptr);

    // A click runs the handler synchronously, as a real click does. The copies stand for a second
    // click that JUCE already had under way when the first one removed the dialog.
    const auto confirmClick = content->confirmButton.onClick;
    const auto cancelClick = content->cancelButton.onClick;
    ASSERT_NE (confirmClick, nullptr);
    ASSERT_NE (cancelClick, nullptr);
    // The SafePointer turns null once the host is deleted, which lets the key steps skip a dead
    // host and lets the final check prove the deletion.
    const juce::Component::SafePointer<EmbeddedDialogHost> host (topHost (editor));

    for (const auto act : GetParam().acts)
    {
        switch (act)
        {
            case Act::clickConfirm: confirmClick(); break;
            case Act::clickCancel:  cancelClick(); break;
            case Act::escape:       if (host != nullptr) host->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)); break;
            case Act::returnKey:    if (host != nullptr) host->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)); break;
            case Act::pump:         pumpMessages (settleMs); break;
        }
    }

    // Runs whatever the steps posted so that every sequence ends with the same checks.
    pumpMessages (settleMs);
    std::vector<int> results;
    for (const auto& r : delivered.results)
        results.push_back (r.first);

    EXPECT_EQ (results, GetParam().delivered);
    EXPECT_EQ (editor.dialogCount, 0);
    EXPECT_EQ (host, nullptr);
}

// The first result delivered wins. A click delivers at once, so it beats an Escape that is still
// posted (EscapeThenConfirmBeforeTheLoopRuns gives 1), while two posted keys resolve in the order
// they were posted. A click after a delivered Escape changes nothing.
INSTANTIATE_TEST_SUITE_P (Sequences, OneResult, ::testing::Values (
    RaceCase { "ConfirmClick", { Act::clickConfirm }, { 1 } },
    RaceCase { "CancelClick", { Act::clickCancel }, { 0 } },
    RaceCase { "ConfirmClickedTwice", { Act::clickConfirm, Act::clickConfirm }, { 1 } },
    RaceCase { "ConfirmThenCancel", { Act::clickConfirm, Act::clickCancel }, { 1 } },
    RaceCase { "EscapeThenConfirmBeforeTheLoopRuns", { Act::escape, Act::clickConfirm }, { 1 } },
    RaceCase { "EscapeTwice", { Act::escape, Act::escape }, { 0 } },
    RaceCase { "EscapeThenReturn", { Act::escape, Act::returnKey }, { 0 } },
    RaceCase { "ReturnThenEscape", { Act::returnKey, Act::escape }, { 1 } },
    RaceCase { "EscapeDeliveredThenLateClick", { Act::escape, Act::pump, Act::clickConfirm }, { 0 } }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

TEST (OneResultAcrossThreads, ManyThreadsFinishingAtOnceDeliverOnceOnTheMessageThread)
{
    FakeDialogEditor editor;
    std::vector<int> results;
    std::atomic<bool> deliveredOffTheMessageThread { false };

    showModal (&editor, std::make_unique<ConfirmContent> ("T", "M", "", "CANCEL"), attachConfirmContent,
               [&] (OrvModalContent*, int result)
               {
                   if (! juce::MessageManager::getInstance()->isThisTheMessageThread())
                       deliveredOffTheMessageThread = true;
                   results.push_back (result);
               });

    // A copy of the host's finish function, so the threads can call it without touching the host.
    const auto finish = topHost (editor)->onFinish;
    std::atomic<bool> go { false };
    std::vector<std::thread> threads;

    for (int i = 0; i < 8; ++i)
        threads.emplace_back ([&finish, &go, i]
        {
            // Each thread spins until go, so all eight calls land as close together as possible.
            while (! go) {}
            // i % 2 gives four calls with 0 and four with 1; only the number of deliveries and the
            // thread they run on are checked, not which value wins.
            finish (i % 2);
        });

    go = true;
    for (auto& t : threads)
        t.join();

    EXPECT_TRUE (results.empty()) << "a call off the message thread must post";
    pumpMessages (settleMs);
    ASSERT_EQ (results.size(), 1u);
    EXPECT_FALSE (deliveredOffTheMessageThread);
    EXPECT_EQ (editor.dialogCount, 0);

    // The copied finish outlives the host; a late call from the message thread still delivers
    // nothing more.
    finish (1);
    pumpMessages (settleMs);
    EXPECT_EQ (results.size(), 1u);
}

//==============================================================================
TEST (ShowModalRefuses, WithoutAWindowOrOffTheMessageThreadTheContentGoesAndNothingShows)
{
    FakeDialogEditor editor;
    std::atomic<int> destroyed { 0 };
    int results = 0;
    int attached = 0;
    const auto count = [&results] (OrvModalContent*, int) { ++results; };
    const auto attach = [&attached] (OrvModalContent*, juce::Component*, FinishCallback) { ++attached; };

    // Without an editor the content is destroyed at once and neither attach nor the result
    // callback runs.
    showModal (nullptr, std::make_unique<WatchedContent> (true, destroyed), attach, count);
    EXPECT_EQ (destroyed.load(), 1);

    // A null content opens no dialog.
    showModal (&editor, nullptr, attach, count);
    EXPECT_EQ (editor.dialogCount, 0);

    // From a worker thread the content is destroyed on that thread before it returns, and nothing
    // is posted for later either.
    std::thread ([&] { showModal (&editor, std::make_unique<WatchedContent> (true, destroyed), attach, count); }).join();
    EXPECT_EQ (destroyed.load(), 2);

    pumpMessages (settleMs);
    EXPECT_EQ (editor.dialogCount, 0);
    EXPECT_EQ (editor.getNumChildComponents(), 0);
    EXPECT_EQ (attached, 0);
    EXPECT_EQ (results, 0);
}

TEST (ShowModalAttach, RunsAfterThePushWithTheContentTheHostAndTheFinishCallback)
{
    FakeDialogEditor editor;
    std::atomic<int> destroyed { 0 };
    OrvModalContent* seenContent = nullptr;
    juce::Component* seenHost = nullptr;
    int stackSizeDuringAttach = -1;
    FinishCallback seenFinish;
    std::vector<int> results;

    showModal (&editor, std::make_unique<WatchedContent> (true, destroyed),
               [&] (OrvModalContent* c, juce::Component* h, FinishCallback f)
               {
                   seenContent = c;
                   seenHost = h;
                   seenFinish = std::move (f);
                   // Recording the stack size here proves that attach runs after the host was
                   // pushed.
                   stackSizeDuringAttach = editor.dialogCount;
               },
               [&] (OrvModalContent* c, int r) { EXPECT_EQ (c, seenContent); results.push_back (r); });

    EXPECT_EQ (stackSizeDuringAttach, 1);
    ASSERT_EQ (seenHost, editor.topDialogHost.getComponent());
    EXPECT_EQ (seenContent->getParentComponent(), seenHost);
    EXPECT_EQ (seenHost->getBounds(), editor.getLocalBounds());
    // The host fills the editor and the content is already centred when attach runs.
    EXPECT_EQ (seenContent->getBounds(), juce::Rectangle<int> (16, 174, 480, 180));

    // Called on the message thread, the finish handed to attach delivers at once rather than
    // posting, and it removes the dialog and destroys the content in the same call.
    seenFinish (1);
    EXPECT_EQ (results, std::vector<int> { 1 });
    EXPECT_EQ (destroyed.load(), 1);
    EXPECT_EQ (editor.dialogCount, 0);
}

//==============================================================================
TEST (WindowClosing, NoResultReachesAWindowThatIsGone)
{
    // Act::pump here means no key is pressed; the other two post a result from the top dialog
    // before the editor goes away.
    for (const auto posted : { Act::pump, Act::escape, Act::returnKey })
    {
        SCOPED_TRACE ((int) posted);
        DeliveredResults delivered;
        std::atomic<int> destroyed { 0 };

        {
            FakeDialogEditor editor;
            showConfirmDialog (&editor, "A", "first", "", "CANCEL", delivered.confirmCallback());
            showModal (&editor, std::make_unique<WatchedContent> (true, destroyed), nullptr,
                       [&delivered] (OrvModalContent*, int r) { delivered.results.emplace_back (r, "watched"); });
            ASSERT_EQ (editor.dialogCount, 2);

            if (posted == Act::escape)
                topHost (editor)->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
            else if (posted == Act::returnKey)
                topHost (editor)->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        }

        // Destroying the editor destroys the stacked content immediately.
        EXPECT_EQ (destroyed.load(), 1);
        pumpMessages (settleMs);
        // Neither the destruction nor a posted key result reaches either callback once the window
        // is gone.
        EXPECT_TRUE (delivered.results.empty());
    }
}

TEST (WindowClosing, AResultCallbackMayCloseTheWindow)
{
    auto editor = std::make_unique<FakeDialogEditor>();
    std::vector<int> results;
    showConfirmDialog (editor.get(), "Close", "Close the window?", "", "CANCEL", [&] (int result)
    {
        results.push_back (result);
        // The callback destroys the editor that owns the dialog; the click must touch nothing
        // afterwards.
        editor.reset();
    });

    auto* content = dynamic_cast<ConfirmContent*> (topHost (*editor)->content.get());
    ASSERT_NE (content, nullptr);
    const auto click = content->confirmButton.onClick;
    click();

    EXPECT_EQ (results, std::vector<int> { 1 });
    EXPECT_EQ (editor, nullptr);
}

TEST (WindowClosing, ReturnPostedFromTheNameFieldFindsNothingOnceTheWindowIsGone)
{
    DeliveredResults delivered;

    {
        FakeDialogEditor editor;
        showPresetNameDialog (&editor, "Save Preset", "Name", "Crunch", delivered.nameCallback());
        auto* content = dynamic_cast<PresetNameContent*> (topHost (editor)->content.get());
        ASSERT_NE (content, nullptr);
        // Return in the name field posts a confirm that has to find the window gone.
        content->textField.returnPressed();
    }

    pumpMessages (settleMs);
    EXPECT_TRUE (delivered.results.empty());
}

//==============================================================================
TEST (ResultCallbacks, ADialogOpenedFromAResultStacksAboveAndStaysWhenTheFirstGoes)
{
    FakeDialogEditor editor;
    DeliveredResults delivered;
    juce::Component* firstHost = nullptr;
    int countDuringCallback = 0;

    showConfirmDialog (&editor, "Save", "Overwrite?", "", "CANCEL", [&] (int result)
    {
        delivered.results.emplace_back (result, "first");
        // The finishing dialog is still on the stack while its callback runs, so the count is 1
        // there.
        countDuringCallback = editor.dialogCount;
        showConfirmDialog (&editor, "Saved", "Done.", "", "", delivered.confirmCallback());
    });
    firstHost = editor.topDialogHost.getComponent();

    topHost (editor)->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    pumpMessages (settleMs);

    ASSERT_EQ (delivered.results.size(), 1u);
    EXPECT_EQ (countDuringCallback, 1) << "the finishing dialog is removed after its callback";
    ASSERT_EQ (editor.dialogCount, 1);
    EXPECT_NE (editor.topDialogHost.getComponent(), firstHost);
    // The new host is the editor's last child, so it is drawn above everything else.
    EXPECT_EQ (editor.getChildComponent (editor.getNumChildComponents() - 1), editor.topDialogHost.getComponent());

    topHost (editor)->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    pumpMessages (settleMs);
    ASSERT_EQ (delivered.results.size(), 2u);
    // Escape on the second dialog gives 0 and empties the stack.
    EXPECT_EQ (delivered.results[1].first, 0);
    EXPECT_EQ (editor.dialogCount, 0);
}

TEST (ResultCallbacks, NameDialogHandsOnTheFieldTextWhenConfirmedOrCancelled)
{
    for (const auto confirm : { true, false })
    {
        FakeDialogEditor editor;
        DeliveredResults delivered;
        showPresetNameDialog (&editor, "Save Preset", "Name", "Crunch", delivered.nameCallback());
        auto* content = dynamic_cast<PresetNameContent*> (topHost (editor)->content.get());
        ASSERT_NE (content, nullptr);

        content->textField.setText ("Edge of Breakup", false);
        const auto click = confirm ? content->confirmButton.onClick : content->cancelButton.onClick;
        click();

        ASSERT_EQ (delivered.results.size(), 1u);
        EXPECT_EQ (delivered.results[0].first, confirm ? 1 : 0);
        // The field text goes to the callback with the result, whether the dialog was confirmed or
        // cancelled.
        EXPECT_EQ (delivered.results[0].second, "Edge of Breakup");
    }
}

TEST (ResultCallbacks, NameAdapterHandsOnAnEmptyTextForAnotherContent)
{
    std::vector<std::pair<int, juce::String>> got;
    const PresetNameResultAdapter adapter { [&got] (int r, const juce::String& t) { got.emplace_back (r, t); } };
    ConfirmContent other ("T", "M", "", "");
    // For a content that is not a name dialog, the adapter still forwards the result, with an
    // empty text.
    adapter (&other, 1);
    ASSERT_EQ (got.size(), 1u);
    EXPECT_EQ (got[0], std::make_pair (1, juce::String()));
}

TEST (ResultCallbacks, AttachOfAnotherKindWiresNothingAndKeysStillClose)
{
    FakeDialogEditor editor;
    std::vector<int> results;
    showModal (&editor, std::make_unique<PresetNameContent> ("T", "M", "x"), attachConfirmContent,
               [&results] (OrvModalContent*, int r) { results.push_back (r); });

    auto* content = dynamic_cast<PresetNameContent*> (topHost (editor)->content.get());
    ASSERT_NE (content, nullptr);
    // attachConfirmContent applied to another content kind sets neither the button handlers nor
    // the host's look and feel.
    EXPECT_EQ (content->confirmButton.onClick, nullptr);
    EXPECT_NE (&topHost (editor)->getLookAndFeel(), &content->dialogLookAndFeel);

    topHost (editor)->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    pumpMessages (settleMs);
    // The host's own key handling still finishes the dialog without any help from attach.
    EXPECT_EQ (results, std::vector<int> { 0 });
}

//==============================================================================
class DialogStackOps : public ::testing::Test
{
protected:
    std::unique_ptr<juce::Component> makeHost()
    {
        auto host = std::make_unique<juce::Component>();
        // A SafePointer is kept so that tests can see when the stack deletes the host.
        watched.push_back (host.get());
        return host;
    }

    FakeDialogEditor editor;
    std::vector<juce::Component::SafePointer<juce::Component>> watched;
};

TEST_F (DialogStackOps, PushAndRemoveKeepCountAndTopInStep)
{
    editor.pushDialogHost (makeHost());
    editor.pushDialogHost (makeHost());
    // A null host is ignored and does not count.
    editor.pushDialogHost (nullptr);
    ASSERT_EQ (editor.dialogCount, 2);
    EXPECT_EQ (editor.topDialogHost.getComponent(), watched[1].getComponent());
    // A pushed host is made a child of the editor and fills it.
    EXPECT_EQ (watched[1]->getBounds(), editor.getLocalBounds());
    EXPECT_EQ (watched[1]->getParentComponent(), &editor);

    // Removing a host that is not on top leaves the top unchanged.
    editor.removeDialogHost (watched[0]);
    EXPECT_EQ (watched[0], nullptr) << "a removed host is destroyed";
    EXPECT_EQ (editor.dialogCount, 1);
    EXPECT_EQ (editor.topDialogHost.getComponent(), watched[1].getComponent());

    juce::Component stranger;
    // A component that is not on the stack, or null, is ignored.
    editor.removeDialogHost (&stranger);
    editor.removeDialogHost (nullptr);
    EXPECT_EQ (editor.dialogCount, 1);

    auto* last = watched[1].getComponent();
    editor.removeDialogHost (last);
    // Removing the same host twice is harmless: the second call finds nothing.
    editor.removeDialogHost (last);
    EXPECT_EQ (editor.dialogCount, 0);
    EXPECT_EQ (editor.topDialogHost, nullptr);
    EXPECT_EQ (editor.getNumChildComponents(), 0);
}

TEST_F (DialogStackOps, OffTheMessageThreadAPushIsRefusedAndARemovalIsPosted)
{
    editor.pushDialogHost (makeHost());
    // A push from another thread is refused, and the host is destroyed on that thread.
    std::thread ([this] { editor.pushDialogHost (makeHost()); }).join();
    EXPECT_EQ (editor.dialogCount, 1);
    EXPECT_EQ (watched[1], nullptr) << "a host pushed from another thread is destroyed";

    // A removal from another thread is posted and takes effect only when the loop runs.
    std::thread ([this] { editor.removeDialogHost (watched[0].getComponent()); }).join();
    EXPECT_EQ (editor.dialogCount, 1) << "the removal waits for the message thread";
    pumpMessages (settleMs);
    EXPECT_EQ (editor.dialogCount, 0);
    EXPECT_EQ (watched[0], nullptr);
}

TEST_F (DialogStackOps, APostedRemovalFindsNothingOnceTheWindowIsGone)
{
    auto other = std::make_unique<FakeDialogEditor>();
    other->pushDialogHost (makeHost());
    std::thread ([&] { other->removeDialogHost (watched[0].getComponent()); }).join();
    // The editor is destroyed while the removal is still posted; the host is already gone with it,
    // and the posted removal finds nothing to touch.
    other.reset();
    pumpMessages (settleMs);
    EXPECT_EQ (watched[0], nullptr);
}

TEST_F (DialogStackOps, ClearingDestroysEveryHostWithoutAResult)
{
    DeliveredResults delivered;
    showConfirmDialog (&editor, "A", "a", "", "CANCEL", delivered.confirmCallback());
    showPresetNameDialog (&editor, "B", "b", "x", delivered.nameCallback());
    editor.pushDialogHost (makeHost());
    ASSERT_EQ (editor.dialogCount, 3);

    // Clearing destroys every host, whatever its kind, and delivers no result for the open
    // dialogs, even after the loop has run.
    editor.clearDialogHosts();
    EXPECT_EQ (editor.dialogCount, 0);
    EXPECT_EQ (editor.topDialogHost, nullptr);
    EXPECT_EQ (editor.getNumChildComponents(), 0);
    EXPECT_EQ (watched[0], nullptr);

    pumpMessages (settleMs);
    EXPECT_TRUE (delivered.results.empty());
}
} // namespace
