/*
 * Opens the preset call-out inside a real desktop window the way the editor does, then drives it
 * with synthetic mouse events sent through the window's peer. The fixture fills the call-out from
 * an eleven-row list and records choices, saves and deletes in its own counters. Its row geometry
 * assumes 28-pixel rows inset 4 pixels from the box's top-left at the anchor. The tests check
 * header folding, preset choice, the action rows, hover tracking and closing the window while the
 * box is open. Each test calls open() before clicking, and TearDown dismisses any box still
 * showing and waits for it to go.
 */
#include <gtest/gtest.h>

#include "common/MessageLoop.h"
#include "components/PresetCalloutContent.h"
#include "components/TransparentCalloutLookAndFeel.h"

#include <memory>

namespace
{
using brunolix::test::pumpMessages;
using brunolix::test::pumpMessagesUntil;
using OrvDialog::PresetCalloutContent;

PresetMenuRow header (const juce::String& folder)
{
    return { PresetMenuRow::header, folder, folder.toUpperCase(), false, false };
}

// The label is the text after the last "/", so "Factory/Bass Grind" shows as "Bass Grind"; an id
// with no slash, such as "My Sound", keeps its whole text.
PresetMenuRow preset (const juce::String& id, bool current = false)
{
    return { PresetMenuRow::preset, id, id.fromLastOccurrenceOf ("/", false, false), current, false };
}

PresetMenuRow actionRow (int kind)
{
    return { kind, {}, {}, false, false };
}

// FACTORY, Default (current), All At Eleven, Bass Grind, USER, My Sound, USER PRESETS, My Sound,
// separator, Save Preset, Delete Current Preset.
std::vector<PresetMenuRow> standardRows()
{
    return { header ("Factory"), preset ("Factory/Default", true), preset ("Factory/All At Eleven"),
             preset ("Factory/Bass Grind"), header ("User"), preset ("User/My Sound"), header ("User Presets"),
             preset ("My Sound"), actionRow (PresetMenuRow::separator), actionRow (PresetMenuRow::savePreset),
             actionRow (PresetMenuRow::deleteCurrentPreset) };
}

// These are indices into standardRows: headers sit at 0, 4 and 6, presets at 1-3, 5 and 7, and the
// three action rows close the list.
constexpr int separatorRow = 8, saveRow = 9, deleteRow = 10;

class Window : public juce::Component
{
public:
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
};

/** A window with the preset call-out opened in it the way the editor opens it. */
class PresetCalloutInWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window = std::make_unique<Window>();
        window->setBounds (40, 40, 512, 528);
        window->addToDesktop (0);
        window->setVisible (true);
        // An assertion in SetUp ends the test before its body runs, so no test drives a window
        // that never got a peer.
        ASSERT_TRUE (pumpMessagesUntil ([this] { return window->isShowing() && window->getPeer() != nullptr; }, 5000))
            << "the window never showed";
    }

    void TearDown() override
    {
        // box is a SafePointer, so it is null once JUCE has deleted the call-out, and there is
        // nothing left to dismiss.
        if (auto* open = box.getComponent())
        {
            open->dismiss();
            EXPECT_TRUE (pumpMessagesUntil ([this] { return box == nullptr; }, 3000)) << "the box never went away";
        }

        if (window != nullptr)
            window->removeFromDesktop();
    }

    void open (bool canDelete = true)
    {
        auto made = std::make_unique<PresetCalloutContent> (
            standardRows(), [this] (const juce::String& id) { chosen.add (id); }, [this] { ++saves; },
            [this] { ++deletes; }, canDelete, &folders);
        // The content's own height for all eleven rows is read before ownership passes to the box,
        // and the same height is then forced on the box.
        const auto height = made->getHeight();
        made->setSize (406, height);
        content = made.get();

        // The launch area is overridden straight after by setTopLeftPosition, and the zero arrow
        // size keeps the box's top-left exactly at the anchor.
        auto& launched = juce::CallOutBox::launchAsynchronously (std::move (made), { anchor.x + 80, anchor.y - 6, 406, 1 },
                                                                 window.get());
        launched.setLookAndFeel (&lookAndFeel);
        launched.setArrowSize (0.0f);
        launched.setSize (406, height);
        launched.setTopLeftPosition (anchor);
        // The content keeps this anchor so that it can put the box back there after a fold changes
        // its height.
        content->setFixedAnchor (anchor);
        box = &launched;

        ASSERT_TRUE (pumpMessagesUntil ([this] { return content != nullptr && content->isShowing(); }, 3000));
    }

    void mouse (juce::Point<int> position, juce::ModifierKeys mods = {})
    {
        // Each event is 50 ms later than the one before it, so the peer sees time moving forward.
        eventTime += 50;
        window->getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position.toFloat(), mods,
                                             juce::MouseInputSource::defaultPressure,
                                             juce::MouseInputSource::defaultOrientation, eventTime);
    }

    /** The middle of a visible row, in the window's coordinates. */
    juce::Point<int> rowCentre (int row) const
    {
        // For example, row 2 maps to (60 + 154, 70 + 4 + 56 + 14) = (214, 144).
        return anchor + juce::Point<int> (4 + 150, 4 + 28 * row + 14);
    }

    void clickRow (int row)
    {
        // The 1000 ms jump keeps this press from pairing with the previous click as a double
        // click.
        eventTime += 1000; // never a double click
        mouse (rowCentre (row));
        mouse (rowCentre (row), juce::ModifierKeys::leftButtonModifier);
        mouse (rowCentre (row));
    }

    bool dismissed()
    {
        return pumpMessagesUntil ([this] { return box == nullptr; }, 3000);
    }

    bool boxHeldAt (juce::Point<int> where, int height)
    {
        return box != nullptr && content != nullptr && box->getPosition() == where && box->getHeight() == height
            && content->getHeight() == height;
    }

    std::unique_ptr<Window> window;
    TransparentCalloutLookAndFeel lookAndFeel;
    std::map<juce::String, bool> folders;
    juce::Component::SafePointer<juce::CallOutBox> box;
    juce::Component::SafePointer<PresetCalloutContent> content;
    const juce::Point<int> anchor { 60, 70 };

    juce::StringArray chosen;
    int saves = 0, deletes = 0;
    juce::int64 eventTime = juce::Time::currentTimeMillis();
};

TEST_F (PresetCalloutInWindow, HeaderClicksResizeTheBoxAndKeepItAtItsAnchor)
{
    open();
    // All eleven rows are open: 11 × 28 + 8 = 316 pixels.
    ASSERT_TRUE (boxHeldAt (anchor, 28 * 11 + 8));

    // Folding "Factory" hides its three presets, leaving 8 rows: 8 × 28 + 8 = 232 pixels.
    clickRow (0);
    EXPECT_FALSE (folders["Factory"]);
    EXPECT_TRUE (boxHeldAt (anchor, 28 * 8 + 8));
    // Pumping messages lets the delayed re-placement run, and the box must still sit at the anchor
    // afterwards.
    pumpMessages (50); // past the delayed re-placement
    EXPECT_TRUE (boxHeldAt (anchor, 28 * 8 + 8)) << box->getBounds().toString();
    EXPECT_EQ (content->list.getNumSelectedRows(), 0);

    clickRow (0);
    pumpMessages (50);
    EXPECT_TRUE (folders["Factory"]);
    EXPECT_TRUE (boxHeldAt (anchor, 28 * 11 + 8)) << box->getBounds().toString();
    EXPECT_NE (box, nullptr) << "a header click never dismisses";
}

TEST_F (PresetCalloutInWindow, PresetClickHandsBackTheWholeIdAndDismisses)
{
    open();
    // Row 7 is the bare "My Sound", while row 5 shows the same label but hands back "User/My
    // Sound".
    clickRow (7);
    EXPECT_EQ (chosen, juce::StringArray ({ "My Sound" }));
    EXPECT_TRUE (dismissed());

    // chosen is not cleared between opens, so the second check expects both ids in order.
    open();
    clickRow (5);
    EXPECT_EQ (chosen, juce::StringArray ({ "My Sound", "User/My Sound" }));
    EXPECT_TRUE (dismissed());
}

struct ActionCase
{
    const char* name;
    int row;
    bool canDelete;
    int saves, deletes;
    bool dismisses;
};

class PresetCalloutAction : public PresetCalloutInWindow,
                            public ::testing::WithParamInterface<ActionCase> {};

TEST_P (PresetCalloutAction, CallsBackWhenAllowed)
{
    const auto& c = GetParam();
    open (c.canDelete);
    clickRow (c.row);

    if (c.dismisses)
    {
        EXPECT_TRUE (dismissed());
    }
    else
    {
        // A separator click must leave the box open, so the test waits 300 ms before checking it
        // is still there.
        pumpMessages (300);
        EXPECT_NE (box, nullptr);
    }

    EXPECT_EQ (saves, c.saves);
    EXPECT_EQ (deletes, c.deletes);
    EXPECT_TRUE (chosen.isEmpty());
}

// DeleteNotAllowed still dismisses the box but calls no callback.
INSTANTIATE_TEST_SUITE_P (Rows, PresetCalloutAction,
    ::testing::Values (ActionCase { "Save", saveRow, false, 1, 0, true },
                       ActionCase { "DeleteAllowed", deleteRow, true, 0, 1, true },
                       ActionCase { "DeleteNotAllowed", deleteRow, false, 0, 0, true },
                       ActionCase { "Separator", separatorRow, true, 0, 0, false }),
    [] (const ::testing::TestParamInfo<ActionCase>& param) { return std::string (param.param.name); });

TEST_F (PresetCalloutInWindow, HoverFollowsTheMouseAndClearsWhenItLeaves)
{
    open();
    ASSERT_NE (content, nullptr);

    mouse (rowCentre (2));
    EXPECT_EQ (content->list.hoveredRow, 2);

    mouse (rowCentre (3));
    EXPECT_EQ (content->list.hoveredRow, 3);

    // Ten pixels below the delete row's centre is y = 378, which is still inside that row (354 to
    // 382).
    mouse (rowCentre (deleteRow) + juce::Point<int> (0, 10));
    EXPECT_EQ (content->list.hoveredRow, deleteRow);

    // x = 20 is left of the box, which starts at x = 60, so no row is hovered.
    mouse ({ 20, 500 });
    EXPECT_EQ (content->list.hoveredRow, -1);

    // After a fold the highlight stays on its row index until the mouse moves.
    mouse (rowCentre (2));
    clickRow (0);
    EXPECT_EQ (content->list.hoveredRow, 0);
    mouse (rowCentre (1));
    EXPECT_EQ (content->list.hoveredRow, 1);
}

TEST_F (PresetCalloutInWindow, ClosingTheWindowWhileTheBoxIsOpenIsSafe)
{
    // As the editor does: dismiss, then go, with a delayed re-placement still pending.
    open();
    // Row 4 is the "User" header; folding it leaves a delayed re-placement pending when the
    // dismiss and window teardown happen.
    clickRow (4);
    box->postCommandMessage (OrvDialog::callOutBoxDismissCommandId);
    window->removeFromDesktop();
    window.reset();
    EXPECT_TRUE (dismissed());
    pumpMessages (50);

    // And without dismissing: JUCE ends the box once it no longer shows.
    SetUp();
    open();
    clickRow (0);
    window->removeFromDesktop();
    window.reset();
    EXPECT_TRUE (dismissed());
    pumpMessages (50);
}
} // namespace
