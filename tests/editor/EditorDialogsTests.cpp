/*
 * Tests the editor's stacked in-window dialogs: confirm, notice and preset-name dialogs hosted
 * inside the editor. DialogWindow wraps a WindowDriver. It opens a dialog through the dialog show
 * functions, waits until the dialog holds keyboard focus, replays keys or clicks, and records each
 * callback result together with the dialog count at delivery. The cases check that each input
 * sequence yields zero or one result with the right code and text and that the stack then empties.
 * They also check that an upper dialog keeps focus over window overlays, that shortcuts stay
 * silent under a dialog, and that closing the window with dialogs open neither crashes nor
 * delivers.
 */
#include "tests/editor/WindowDriver.h"

#include "components/ConfirmContent.h"
#include "components/EmbeddedDialogHost.h"
#include "components/PresetNameContent.h"

#include <variant>
#include <vector>

using namespace brunolix::test;

namespace
{
// settleMs lets already-posted messages run after a condition is met, and waitMs bounds each wait
// for focus or results.
constexpr int settleMs = 80;
constexpr int waitMs = 3000;

const KeyStroke escapeKey { juce::KeyPress::escapeKey };
const KeyStroke returnKey { juce::KeyPress::returnKey };
// Shift+Return is expected to act like Return in every dialog kind.
const KeyStroke shiftReturn { juce::KeyPress::returnKey, juce::ModifierKeys::shiftModifier };

// A notice is a confirm dialog opened with empty button labels.
enum class Kind
{
    confirm,
    notice,
    name
};

/** Where a click lands: one of the dialog's buttons, or the veil around the dialog. */
enum class Spot
{
    confirmButton,
    cancelButton,
    veil
};

using Action = std::variant<KeyStroke, Spot>;
using Results = std::vector<std::pair<int, juce::String>>;

/** The real window with a dialog opened through its own stack. */
struct DialogWindow
{
    // prepare is passed straight to the WindowDriver.
    explicit DialogWindow (bool prepare = true) : d (prepare) {}

    Editor& editor() { return d.editor(); }

    // Returns null when no dialog is open or when the editor's top host is not an
    // EmbeddedDialogHost.
    OrvDialog::EmbeddedDialogHost* topHost()
    {
        return dynamic_cast<OrvDialog::EmbeddedDialogHost*> (editor().topDialogHost.getComponent());
    }

    /** Opens a dialog and waits until it holds the keys (the name dialog's field, or the host). */
    bool open (Kind kind, const juce::String& title = "Overwrite Preset")
    {
        // The name dialog starts with the text "Crunch", which is why its results carry that text.
        // The notice kind passes empty button texts. Every callback funnels into record.
        if (kind == Kind::name)
            OrvDialog::showPresetNameDialog (&editor(), "Save Preset", "Enter a name for the new preset", "Crunch",
                                             [this] (int r, const juce::String& text) { record (r, text); });
        else
            OrvDialog::showConfirmDialog (&editor(), title, "Replace it?", kind == Kind::notice ? "" : "OVERWRITE",
                                          kind == Kind::notice ? "" : "CANCEL", [this] (int r) { record (r, {}); });

        auto* host = topHost();

        if (host == nullptr)
            return false;

        // Keys go to the text field in a name dialog and to the host itself otherwise. open
        // succeeds only once that component has focus.
        auto* keyHolder = kind == Kind::name ? static_cast<juce::Component*> (&nameContent()->textField) : host;
        const auto focused = pumpMessagesUntil ([keyHolder] { return keyHolder->hasKeyboardFocus (false); }, waitMs);
        // Pumps briefly even after focus arrives, so posted setup finishes before the test acts.
        pumpMessages (settleMs);
        return focused;
    }

    OrvDialog::PresetNameContent* nameContent()
    {
        return topHost() != nullptr ? dynamic_cast<OrvDialog::PresetNameContent*> (topHost()->content.get()) : nullptr;
    }

    // Maps a Spot to the matching button of whichever content the top host holds. It returns null
    // when no dialog is open, and act then clicks nothing.
    BarButton* button (Spot spot)
    {
        auto* content = topHost() != nullptr ? topHost()->content.get() : nullptr;

        if (auto* confirm = dynamic_cast<OrvDialog::ConfirmContent*> (content))
            return spot == Spot::confirmButton ? &confirm->confirmButton : &confirm->cancelButton;

        if (auto* name = dynamic_cast<OrvDialog::PresetNameContent*> (content))
            return spot == Spot::confirmButton ? &name->confirmButton : &name->cancelButton;

        return nullptr;
    }

    void act (const Action& action)
    {
        // Keys go to the peer as a real keypress would, so focus decides which component receives
        // them.
        if (const auto* key = std::get_if<KeyStroke> (&action))
        {
            d.peer()->handleKeyPress (*key);
            return;
        }

        const auto spot = std::get<Spot> (action);

        if (spot == Spot::veil)
        {
            // Clicks the window's corner, used here as a spot on the veil away from the dialog.
            d.click (juce::Point<int> { 20, 20 });
            return;
        }

        if (auto* b = button (spot))
            d.click (*b);
    }

    /** The results once the posted ones have had their turn. */
    Results settledResults (size_t expectedCount)
    {
        // Waits for the expected count, then pumps again so any extra result posted by mistake
        // would also arrive and fail the comparison.
        pumpMessagesUntil ([&] { return results.size() >= expectedCount; }, waitMs);
        pumpMessages (settleMs);
        return results;
    }

    void record (int result, const juce::String& text)
    {
        results.emplace_back (result, text);
        // Keeps the dialog count at delivery, so tests can check that the result came before its
        // dialog left the stack.
        stackSizesAtDelivery.push_back (editor().dialogCount);
    }

    WindowDriver d;
    Results results;
    std::vector<int> stackSizesAtDelivery;
};

//==============================================================================
struct DialogCase : NamedCase
{
    Kind kind;
    std::vector<Action> actions;
    Results expected;
};

using DialogInTheWindow = ::testing::TestWithParam<DialogCase>;

TEST_P (DialogInTheWindow, DeliversExactlyOneResultOfTheRightKind)
{
    const auto& c = GetParam();
    DialogWindow w;
    ASSERT_TRUE (w.open (c.kind)) << "the dialog never took the keys";
    auto* host = w.topHost();
    ASSERT_TRUE (w.editor().isParentOf (host));

    for (const auto& action : c.actions)
        w.act (action);

    EXPECT_EQ (w.settledResults (c.expected.size()), c.expected);

    // With no result, the dialog must still be open and must be the editor's frontmost child.
    if (c.expected.empty())
    {
        EXPECT_EQ (w.editor().dialogCount, 1);
        EXPECT_EQ (w.editor().getChildComponent (w.editor().getNumChildComponents() - 1), host);
    }
    else
    {
        // After a result, the dialog count must be 0 and the editor must hold no top host and no
        // dialog hosts.
        EXPECT_EQ (w.stackSizesAtDelivery, std::vector<int> { 1 }) << "the result arrives while its dialog still exists";
        EXPECT_EQ (w.editor().dialogCount, 0);
        EXPECT_EQ (w.editor().topDialogHost, nullptr);
        EXPECT_TRUE (w.editor().dialogHosts.empty());
    }
}

// The expected list is the whole history, so a second action that comes after a result adds
// nothing. ConfirmEscapeThenClickConfirm records only 1, and Cancel on the name dialog still
// returns the text.
INSTANTIATE_TEST_SUITE_P (Editor, DialogInTheWindow, ::testing::Values (
    DialogCase { "ConfirmEscape", Kind::confirm, { escapeKey }, { { 0, "" } } },
    DialogCase { "ConfirmReturn", Kind::confirm, { returnKey }, { { 1, "" } } },
    DialogCase { "ConfirmShiftReturn", Kind::confirm, { shiftReturn }, { { 1, "" } } },
    DialogCase { "ConfirmClickConfirm", Kind::confirm, { Spot::confirmButton }, { { 1, "" } } },
    DialogCase { "ConfirmClickCancel", Kind::confirm, { Spot::cancelButton }, { { 0, "" } } },
    DialogCase { "ConfirmClickVeil", Kind::confirm, { Spot::veil }, {} },
    DialogCase { "ConfirmEscapeThenClickConfirm", Kind::confirm, { escapeKey, Spot::confirmButton }, { { 1, "" } } },
    DialogCase { "ConfirmReturnThenEscape", Kind::confirm, { returnKey, escapeKey }, { { 1, "" } } },
    DialogCase { "ConfirmClickCancelThenReturn", Kind::confirm, { Spot::cancelButton, returnKey }, { { 0, "" } } },
    DialogCase { "NoticeReturn", Kind::notice, { returnKey }, { { 1, "" } } },
    DialogCase { "NoticeEscape", Kind::notice, { escapeKey }, { { 0, "" } } },
    DialogCase { "NoticeClickOk", Kind::notice, { Spot::confirmButton }, { { 1, "" } } },
    DialogCase { "NoticeClickVeil", Kind::notice, { Spot::veil }, {} },
    DialogCase { "NameReturn", Kind::name, { returnKey }, { { 1, "Crunch" } } },
    DialogCase { "NameShiftReturn", Kind::name, { shiftReturn }, { { 1, "Crunch" } } },
    DialogCase { "NameClickConfirm", Kind::name, { Spot::confirmButton }, { { 1, "Crunch" } } },
    DialogCase { "NameClickCancel", Kind::name, { Spot::cancelButton }, { { 0, "Crunch" } } },
    DialogCase { "NameClickVeil", Kind::name, { Spot::veil }, {} },
    DialogCase { "NameReturnThenClickCancel", Kind::name, { returnKey, Spot::cancelButton }, { { 0, "Crunch" } } },
    DialogCase { "NameReturnTwice", Kind::name, { returnKey, returnKey }, { { 1, "Crunch" } } }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

//==============================================================================
TEST (EditorDialogStack, TheTopDialogKeepsTheKeysThroughFlashesPanelsAndTheDialogBelow)
{
    DialogWindow w;
    auto& e = w.editor();
    // The info panel is opened first, so the veil click can be checked against its outside-click
    // closer.
    e.toggleInfoPanel();
    ASSERT_TRUE (w.open (Kind::confirm, "First"));
    auto* below = w.topHost();
    ASSERT_TRUE (w.open (Kind::name));
    auto* above = w.topHost();
    auto& field = w.nameContent()->textField;

    // The name dialog opens above the confirm dialog, giving two distinct hosts.
    ASSERT_NE (below, above);
    EXPECT_EQ (e.dialogCount, 2);

    // What the window brings forward on its own stays beneath the dialog, and the caret stays put.
    e.flashButton (&e.slotAButton, 0.3f);
    e.setAdvancedPanelOpen (true);
    e.restackOverlays();
    pumpMessages (settleMs);
    EXPECT_EQ (e.getChildComponent (e.getNumChildComponents() - 1), above);
    EXPECT_TRUE (field.hasKeyboardFocus (false)) << "bringing something forward pulled the focus out of the field";

    // A click on the veil reaches neither the window nor the info panel's outside-click closer.
    w.act (Spot::veil);
    EXPECT_TRUE (e.infoPanel.isVisible());
    EXPECT_TRUE (field.hasKeyboardFocus (false));

    // Confirming the upper name dialog must hand both focus and the front position back to the
    // confirm dialog below.
    w.act (returnKey);
    EXPECT_EQ (w.settledResults (1), (Results { { 1, "Crunch" } }));
    ASSERT_EQ (e.dialogCount, 1);
    EXPECT_EQ (e.topDialogHost, below);
    EXPECT_TRUE (pumpMessagesUntil ([below] { return below->hasKeyboardFocus (false); }, waitMs))
        << "the dialog beneath did not take the keys back";
    EXPECT_EQ (e.getChildComponent (e.getNumChildComponents() - 1), below);

    // Removing a host that already went changes nothing.
    e.removeDialogHost (above);
    EXPECT_EQ (e.dialogCount, 1);
}

// Runs once with a confirm dialog and once with a name dialog. In each case, no shortcut key may
// act, open the preset menu, flash a slot or close the dialog, and no result may arrive.
TEST (EditorDialogStack, ShortcutsStandAsideWhileADialogIsOpen)
{
    for (const auto kind : { Kind::confirm, Kind::name })
    {
        DialogWindow w;
        auto& e = w.editor();
        ASSERT_TRUE (w.d.focusEditor());
        ASSERT_TRUE (w.open (kind));
        SCOPED_TRACE (kind == Kind::name ? "name dialog" : "confirm dialog");

        const auto bypass = w.d.rig.parameter (ParamIDs::bypassOn).getValue();
        const auto liveA = w.d.rig.processor.isStateA.load();
        const auto presetId = e.slotCache[(size_t) e.currentSlot].presetId;

        for (const auto& key : { charStroke ('b'), charStroke ('a'), charStroke ('i'), charStroke ('c'), charStroke ('p'),
                                 KeyStroke { juce::KeyPress::rightKey, juce::ModifierKeys::shiftModifier } })
            w.act (key);

        pumpMessages (settleMs);
        EXPECT_EQ (w.d.rig.parameter (ParamIDs::bypassOn).getValue(), bypass);
        EXPECT_EQ (w.d.rig.processor.isStateA.load(), liveA);
        EXPECT_FALSE (e.advancedPanel.isVisible());
        EXPECT_FALSE (e.buttonFlash.isVisible()) << "the copy shortcut flashed a slot";
        EXPECT_EQ (e.presetMenu, nullptr);
        EXPECT_EQ (e.slotCache[(size_t) e.currentSlot].presetId, presetId);
        EXPECT_EQ (e.dialogCount, 1);
        EXPECT_TRUE (w.results.empty());
    }
}

//==============================================================================
struct ClosingCase : NamedCase
{
    Kind kind;
    std::vector<Action> beforeClosing;
    // When editorFirst is set, the editor is deleted before its window is closed.
    bool editorFirst;
};

using WindowClosingWithADialog = ::testing::TestWithParam<ClosingCase>;

TEST_P (WindowClosingWithADialog, NeitherCrashesNorDelivers)
{
    const auto& c = GetParam();
    DialogWindow w;
    ASSERT_TRUE (w.open (Kind::confirm, "Below"));

    // Stacks a second dialog on the first unless the case is a single confirm.
    if (c.kind != Kind::confirm)
    {
        ASSERT_TRUE (w.open (c.kind));
    }

    for (const auto& action : c.beforeClosing)
        w.act (action);

    // A SafePointer goes null once the host is deleted, so it can still be checked after teardown.
    juce::Component::SafePointer<juce::Component> host (w.topHost());

    if (c.editorFirst)
        w.d.rig.editor.reset();

    w.d.rig.close();
    // Pumps for twice the settle time, so any posted result would have its chance to be delivered.
    pumpMessages (settleMs * 2);

    EXPECT_EQ (host, nullptr);
    EXPECT_TRUE (w.results.empty());
}

// Inputs sent before closing (Escape, Shift+Return, or Return in the name field) must not produce
// a result once the window and editor are gone.
INSTANTIATE_TEST_SUITE_P (Editor, WindowClosingWithADialog, ::testing::Values (
    ClosingCase { "TwoConfirmsOpen", Kind::notice, {}, false },
    ClosingCase { "EditorDeletedInsideItsWindow", Kind::notice, {}, true },
    ClosingCase { "AfterEscapePosted", Kind::confirm, { escapeKey }, false },
    ClosingCase { "AfterShiftReturnPosted", Kind::confirm, { shiftReturn }, true },
    ClosingCase { "NameAfterReturnInTheField", Kind::name, { returnKey }, false },
    ClosingCase { "NameAfterReturnEditorFirst", Kind::name, { returnKey }, true }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });
} // namespace
