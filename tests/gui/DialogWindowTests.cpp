/*
 * Tests the embedded confirm, notice and preset-name dialogs in a fake editor window on the
 * desktop, driving them with key strokes and clicks through the window's peer and checking what
 * reaches the result callbacks. The DialogWindow fixture opens the editor, turns each Action into
 * events, and waits for focus and for posted results. settledResults keeps pumping after the
 * expected count arrives, so an extra delivery would show up. Parameterized suites list action
 * sequences with their expected results. Other tests cover initial focus and selection, the field
 * outline, stacked dialogs, removal, and closing the window while a dialog is open, when nothing
 * may be delivered.
 */
#include <gtest/gtest.h>

#include "common/FakeDialogEditor.h"
#include "common/KeyStroke.h"
#include "common/MessageLoop.h"
#include "common/PaintOutput.h"
#include "components/ConfirmContent.h"
#include "components/EmbeddedDialogHost.h"
#include "components/PresetNameContent.h"

#include <memory>
#include <ostream>
#include <variant>
#include <vector>

namespace
{
using namespace OrvDialog;
using brunolix::test::DeliveredResults;
using brunolix::test::FakeDialogEditor;
using brunolix::test::KeyStroke;
using brunolix::test::pumpMessages;
using brunolix::test::pumpMessagesUntil;

// settleMs is a short pump that lets posted messages run; waitMs is the most any condition is
// given to come true.
constexpr int settleMs = 80;
constexpr int waitMs = 3000;

// Window positions of the buttons: confirm content at (16, 174), name content at (16, 168).
const juce::Point<float> confirmOk { 16 + 102 + 64, 174 + 136 + 16 };
const juce::Point<float> confirmCancel { 16 + 250 + 64, 174 + 136 + 16 };
const juce::Point<float> noticeOk { 16 + 176 + 64, 174 + 136 + 16 };
const juce::Point<float> nameOk { 16 + 102 + 64, 168 + 148 + 16 };
const juce::Point<float> nameCancel { 16 + 250 + 64, 168 + 148 + 16 };
const juce::Point<float> veil { 20, 20 };

const KeyStroke escapeKey { juce::KeyPress::escapeKey };
const KeyStroke returnKey { juce::KeyPress::returnKey };
// Return with Shift or Ctrl held, used to check that a modified Return still confirms.
const KeyStroke shiftReturn { juce::KeyPress::returnKey, juce::ModifierKeys::shiftModifier };
const KeyStroke ctrlReturn { juce::KeyPress::returnKey, juce::ModifierKeys::ctrlModifier };

using Action = std::variant<KeyStroke, juce::Point<float>>;
using Results = std::vector<std::pair<int, juce::String>>;

/** The fake window on the desktop, fed mouse and key events as the system would feed them. */
class DialogWindow : public ::testing::Test
{
protected:
    // Places the editor at (40, 40) and waits up to 5000 ms for it to show. It then brings the
    // window to the front with focus, so key presses sent to the peer reach it.
    void SetUp() override
    {
        editor = std::make_unique<FakeDialogEditor>();
        editor->setTopLeftPosition (40, 40);
        editor->addToDesktop (0);
        editor->setVisible (true);
        ASSERT_TRUE (pumpMessagesUntil ([this] { return editor->isShowing(); }, 5000)) << "the window never showed";
        editor->toFront (true);
    }

    // Destroys the editor first, then pumps, so anything posted during the destruction runs inside
    // this test.
    void TearDown() override
    {
        editor.reset();
        pumpMessages (settleMs);
    }

    void mouse (juce::Point<float> at, juce::ModifierKeys mods)
    {
        eventTime += 50;
        editor->getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, mods,
                                             juce::MouseInputSource::defaultPressure,
                                             juce::MouseInputSource::defaultOrientation, eventTime);
    }

    // A KeyStroke goes straight to the peer's key handling. A point becomes a move, a left press
    // and a release there, with no pumping between them.
    void act (const Action& action)
    {
        if (const auto* key = std::get_if<KeyStroke> (&action))
        {
            editor->getPeer()->handleKeyPress (*key);
            return;
        }

        const auto at = std::get<juce::Point<float>> (action);
        mouse (at, {});
        mouse (at, juce::ModifierKeys::leftButtonModifier);
        mouse (at, {});
    }

    // Waits until the component itself holds the focus; a focused child does not count.
    bool focusSettlesOn (juce::Component& c)
    {
        return pumpMessagesUntil ([&c] { return c.hasKeyboardFocus (false); }, waitMs);
    }

    // Null when the editor has no top dialog host or the top component is not an
    // EmbeddedDialogHost.
    EmbeddedDialogHost* topHost() const
    {
        return dynamic_cast<EmbeddedDialogHost*> (editor->topDialogHost.getComponent());
    }

    // Returns null when the dialog or its content is not found, or when the text field does not
    // get the focus in time, so the caller can fail with an assertion.
    PresetNameContent* openNameDialog (const juce::String& initialName)
    {
        showPresetNameDialog (editor.get(), "Save Preset", "Enter a name for the new preset", initialName,
                              delivered.nameCallback());
        auto* content = topHost() != nullptr ? dynamic_cast<PresetNameContent*> (topHost()->content.get()) : nullptr;

        if (content == nullptr || ! focusSettlesOn (content->textField))
            return nullptr;

        // What the field posted while it was made runs before the first key, as in a running window.
        pumpMessages (settleMs);
        return content;
    }

    /** The results once the posted ones have had their turn. */
    Results settledResults (size_t expectedCount)
    {
        pumpMessagesUntil ([&] { return delivered.results.size() >= expectedCount; }, waitMs);
        pumpMessages (settleMs);
        return delivered.results;
    }

    std::unique_ptr<FakeDialogEditor> editor;
    DeliveredResults delivered;
    juce::int64 eventTime = juce::Time::currentTimeMillis();
};

//==============================================================================
struct ConfirmCase
{
    const char* name;
    bool notice;
    std::vector<Action> actions;
    std::vector<int> results;
};

/** ctest lists a case by its name. */
void PrintTo (const ConfirmCase& c, std::ostream* os) { *os << c.name; }

class ConfirmDialogInAWindow : public DialogWindow,
                               public ::testing::WithParamInterface<ConfirmCase>
{
};

// Opens the dialog, waits for its host to take the focus, runs the actions, and compares every
// delivered result. The dialog must still be open exactly when nothing was expected, and a veil
// click must leave the focus on the host.
TEST_P (ConfirmDialogInAWindow, DeliversExactlyTheExpectedResult)
{
    const auto& c = GetParam();
    showConfirmDialog (editor.get(), "Overwrite Preset", "Replace it?", c.notice ? "" : "OVERWRITE",
                       c.notice ? "" : "CANCEL", delivered.confirmCallback());
    ASSERT_NE (topHost(), nullptr);
    ASSERT_TRUE (focusSettlesOn (*topHost())) << "the host never got the focus";

    for (const auto& action : c.actions)
        act (action);

    Results expected;
    for (const auto r : c.results)
        expected.emplace_back (r, juce::String());

    EXPECT_EQ (settledResults (expected.size()), expected);
    EXPECT_EQ (editor->dialogCount, expected.empty() ? 1 : 0);

    if (expected.empty())
    {
        EXPECT_TRUE (topHost()->hasKeyboardFocus (false)) << "a click on the veil moved the focus";
    }
}

// Escape and Cancel give 0; Return, with or without modifiers, and Confirm give 1; a veil click
// gives nothing. Each sequence expects at most one result. A Confirm click made after Escape,
// before the loop runs, still gives 1, and an Escape after Return keeps 1.
INSTANTIATE_TEST_SUITE_P (Actions, ConfirmDialogInAWindow, ::testing::Values (
    ConfirmCase { "Escape", false, { escapeKey }, { 0 } },
    ConfirmCase { "Return", false, { returnKey }, { 1 } },
    ConfirmCase { "ShiftReturn", false, { shiftReturn }, { 1 } },
    ConfirmCase { "CtrlReturn", false, { ctrlReturn }, { 1 } },
    ConfirmCase { "ClickConfirm", false, { confirmOk }, { 1 } },
    ConfirmCase { "ClickCancel", false, { confirmCancel }, { 0 } },
    ConfirmCase { "ClickVeil", false, { veil }, {} },
    ConfirmCase { "ClickConfirmTwice", false, { confirmOk, confirmOk }, { 1 } },
    ConfirmCase { "EscapeThenClickConfirmBeforeTheLoopRuns", false, { escapeKey, confirmOk }, { 1 } },
    ConfirmCase { "ReturnThenEscape", false, { returnKey, escapeKey }, { 1 } },
    ConfirmCase { "EscapeTwice", false, { escapeKey, escapeKey }, { 0 } },
    ConfirmCase { "NoticeClickOk", true, { noticeOk }, { 1 } },
    ConfirmCase { "NoticeEscape", true, { escapeKey }, { 0 } },
    ConfirmCase { "NoticeClickOnThePanelThenEscape", true, { confirmCancel, escapeKey }, { 0 } }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

//==============================================================================
struct NameCase
{
    // typed is entered one character at a time before the actions, with '\b' meaning Backspace.
    // results pairs each expected code with the field text.
    const char* name;
    const char* typed;
    std::vector<Action> actions;
    Results results;
};

/** ctest lists a case by its name. */
void PrintTo (const NameCase& c, std::ostream* os) { *os << c.name; }

class NameDialogInAWindow : public DialogWindow,
                            public ::testing::WithParamInterface<NameCase>
{
};

TEST_P (NameDialogInAWindow, DeliversTheResultWithTheFieldText)
{
    const auto& c = GetParam();
    auto* content = openNameDialog ("Crunch");
    ASSERT_NE (content, nullptr) << "the field never got the focus";

    // Stops at the terminating zero or at a null pointer. Backspace is sent with the backspace key
    // code and no text character. Any other character serves as both key code and text.
    for (const auto* t = c.typed; t != nullptr && *t != 0; ++t)
        act (KeyStroke { *t == '\b' ? juce::KeyPress::backspaceKey : (int) *t, {}, *t == '\b' ? 0 : *t });

    for (const auto& action : c.actions)
        act (action);

    EXPECT_EQ (settledResults (c.results.size()), c.results);
    EXPECT_EQ (editor->dialogCount, c.results.empty() ? 1 : 0);
}

// The initial name Crunch starts fully selected, so typing replaces it and a single Backspace
// empties the field. The field takes Escape without any result, and a later Cancel hands on the
// text it holds.
INSTANTIATE_TEST_SUITE_P (Actions, NameDialogInAWindow, ::testing::Values (
    NameCase { "ReturnKeepsTheInitialName", "", { returnKey }, { { 1, "Crunch" } } },
    NameCase { "TypingReplacesTheSelectedName", "Lead", { returnKey }, { { 1, "Lead" } } },
    NameCase { "ReturnOnAnEmptyField", "\b", { returnKey }, { { 1, "" } } },
    NameCase { "ShiftReturnReachesTheHost", "Edge", { shiftReturn }, { { 1, "Edge" } } },
    NameCase { "CtrlReturnReachesTheHost", "Edge", { ctrlReturn }, { { 1, "Edge" } } },
    NameCase { "ReturnTwice", "Twin", { returnKey, returnKey }, { { 1, "Twin" } } },
    NameCase { "EscapeIsTakenByTheField", "Kept", { escapeKey }, {} },
    NameCase { "EscapeThenCancelHandsOnTheText", "Kept", { escapeKey, nameCancel }, { { 0, "Kept" } } },
    NameCase { "ClickConfirm", "Click", { nameOk }, { { 1, "Click" } } },
    NameCase { "ClickVeilKeepsTheFieldFocused", "Stay", { veil, returnKey }, { { 1, "Stay" } } },
    NameCase { "AnyCharacterIsKept", "a/b:c*?", { returnKey }, { { 1, "a/b:c*?" } } }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

//==============================================================================
TEST_F (DialogWindow, NameDialogOpensFocusedWithTheWholeNameSelected)
{
    // Range (0, 6) is the whole of the six-character initial name Crunch.
    auto* content = openNameDialog ("Crunch");
    ASSERT_NE (content, nullptr);

    EXPECT_EQ (content->textField.getHighlightedRegion(), juce::Range<int> (0, 6));
    EXPECT_TRUE (editor->isTextEditorFocused());
    // The host must draw with the content's own dialogLookAndFeel.
    EXPECT_EQ (&topHost()->getLookAndFeel(), &content->dialogLookAndFeel);
}

TEST_F (DialogWindow, TypingStraightAfterTheDialogOpensIsKept)
{
    // Unlike openNameDialog, nothing is pumped here. The field must already have the focus right
    // after the show call, and keys typed before the loop turns must be kept.
    showPresetNameDialog (editor.get(), "Save Preset", "Enter a name for the new preset", "Crunch", delivered.nameCallback());
    auto* content = dynamic_cast<PresetNameContent*> (topHost()->content.get());
    ASSERT_NE (content, nullptr);
    ASSERT_TRUE (content->textField.hasKeyboardFocus (false)) << "the field has no focus before the loop turns";

    for (const auto c : juce::String ("Fast"))
        act (KeyStroke { (int) c, {}, c });

    act (returnKey);
    EXPECT_EQ (settledResults (1), (Results { { 1, "Fast" } }));
}

TEST_F (DialogWindow, ReturnInTheFieldDeliversOnALaterTurnOfTheLoop)
{
    auto* content = openNameDialog ("Crunch");
    ASSERT_NE (content, nullptr);

    // No result may appear inside the key handling itself. It is delivered on a later turn of the
    // loop, while the dialog is still counted as open.
    act (returnKey);
    EXPECT_TRUE (delivered.results.empty()) << "delivering inside the field's key handling deletes the field under it";
    EXPECT_EQ (editor->dialogCount, 1);
    EXPECT_EQ (settledResults (1), (Results { { 1, "Crunch" } }));
}

TEST_F (DialogWindow, FieldOutlineShowsOnlyWhileTheFieldHasTheFocus)
{
    auto* content = openNameDialog ("Crunch");
    ASSERT_NE (content, nullptr);
    auto& field = content->textField;

    // Samples the top row at the field's horizontal centre, where the outline is drawn.
    const auto outlinePixel = [&field]
    {
        const auto image = field.createComponentSnapshot (field.getLocalBounds(), true, 1.0f);
        return image.getPixelAt (field.getWidth() / 2, 0);
    };

    const auto focused = outlinePixel();
    // Saves a snapshot of the whole window with the name dialog focused as a PNG.
    brunolix::test::writePng (editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f), "dialog-preset-name-focused");

    // Moving the focus to the host must leave that pixel dark: above 0.9 brightness when focused,
    // below 0.3 when not.
    topHost()->grabKeyboardFocus();
    ASSERT_TRUE (focusSettlesOn (*topHost()));
    const auto unfocused = outlinePixel();

    EXPECT_GT (focused.getBrightness(), 0.9f);
    EXPECT_LT (unfocused.getBrightness(), 0.3f);
}

TEST_F (DialogWindow, ADialogOpenedFromAResultKeepsTheFocusAndTheFirstGoesBeneathIt)
{
    int firstResult = -1;
    // The first dialog's callback opens a second dialog. After Return, the first must be gone and
    // the new dialog's host must be the editor's last child, with its field focused.
    showConfirmDialog (editor.get(), "Overwrite Preset", "Replace it?", "OVERWRITE", "CANCEL", [this, &firstResult] (int r)
    {
        firstResult = r;
        showPresetNameDialog (editor.get(), "Save Preset", "Name", "Again", delivered.nameCallback());
    });
    ASSERT_TRUE (focusSettlesOn (*topHost()));

    act (returnKey);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return firstResult == 1; }, waitMs));
    pumpMessages (settleMs);

    ASSERT_EQ (editor->dialogCount, 1);
    auto* content = dynamic_cast<PresetNameContent*> (topHost()->content.get());
    ASSERT_NE (content, nullptr);
    EXPECT_TRUE (content->textField.hasKeyboardFocus (false)) << "the new dialog's field lost the focus";
    EXPECT_EQ (editor->getChildComponent (editor->getNumChildComponents() - 1), topHost());

    act (returnKey);
    EXPECT_EQ (settledResults (1), (Results { { 1, "Again" } }));
}

TEST_F (DialogWindow, RemovingTheTopDialogFocusesTheOneBelowAndRemovingTwiceDoesNothing)
{
    // Both dialogs are given an empty confirm label, and each new host goes on top of the one
    // before.
    showConfirmDialog (editor.get(), "First", "below", "", "CANCEL", delivered.confirmCallback());
    auto* below = topHost();
    showConfirmDialog (editor.get(), "Second", "on top", "", "CANCEL", delivered.confirmCallback());
    auto* above = topHost();
    ASSERT_NE (below, above);
    ASSERT_TRUE (focusSettlesOn (*above));
    EXPECT_EQ (editor->dialogCount, 2);

    // Keys go to the top dialog only.
    act (escapeKey);
    EXPECT_EQ (settledResults (1), (Results { { 0, "" } }));
    ASSERT_EQ (editor->dialogCount, 1);
    EXPECT_EQ (topHost(), below);
    EXPECT_TRUE (focusSettlesOn (*below));

    // The second removal of the same host must change nothing, and removal must deliver no result:
    // the single Escape result is still the only one.
    editor->removeDialogHost (below);
    editor->removeDialogHost (below);
    EXPECT_EQ (editor->dialogCount, 0);
    EXPECT_EQ (editor->topDialogHost, nullptr);
    EXPECT_EQ (settledResults (1).size(), 1u) << "removal delivers nothing";
}

//==============================================================================
struct ClosingCase
{
    const char* name;
    bool nameDialog;
    std::vector<Action> beforeClosing;
};

/** ctest lists a case by its name. */
void PrintTo (const ClosingCase& c, std::ostream* os) { *os << c.name; }

class WindowClosingWithADialog : public DialogWindow,
                                 public ::testing::WithParamInterface<ClosingCase>
{
};

// Opens a dialog, performs the actions, and destroys the editor. Pumping for twice the settle time
// must then deliver nothing, including results already posted before the window closed.
TEST_P (WindowClosingWithADialog, NeitherCrashesNorDelivers)
{
    const auto& c = GetParam();

    if (c.nameDialog)
        ASSERT_NE (openNameDialog ("Crunch"), nullptr);
    else
    {
        showConfirmDialog (editor.get(), "Delete Preset", "Delete it?", "DELETE", "CANCEL", delivered.confirmCallback());
        ASSERT_TRUE (focusSettlesOn (*topHost()));
    }

    for (const auto& action : c.beforeClosing)
        act (action);

    editor.reset();
    pumpMessages (settleMs * 2);
    EXPECT_TRUE (delivered.results.empty());
}

// Each moment is a point at which the window closes: with the dialog simply open, or after a key
// whose result may already have been posted.
INSTANTIATE_TEST_SUITE_P (Moments, WindowClosingWithADialog, ::testing::Values (
    ClosingCase { "ConfirmOpen", false, {} },
    ClosingCase { "ConfirmAfterEscapePosted", false, { escapeKey } },
    ClosingCase { "ConfirmAfterReturnPosted", false, { returnKey } },
    ClosingCase { "NameOpen", true, {} },
    ClosingCase { "NameAfterReturnInTheField", true, { returnKey } },
    ClosingCase { "NameAfterShiftReturnPosted", true, { shiftReturn } }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });
} // namespace
