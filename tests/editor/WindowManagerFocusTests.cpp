// Cases that need a window manager on the X server (ctest runs them with openbox), driven with real X
// input, so that the window manager sees the clicks and moves the keyboard focus as it does on a
// desktop. The editor sits in a host window that is not JUCE's, embedded the way Linux hosts embed
// plug-in editors.

#include "tests/editor/PresetWindow.h"

#include "components/EmbeddedDialogHost.h"
#include "components/PresetNameContent.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <memory>

using namespace brunolix::test;

namespace
{
// Generous: the checking build on a loaded machine is slow, and a wait ends as soon as its condition holds.
constexpr int waitMs = 10000;
/** Longer than any hand-back of the focus by the window manager, and than the panel's own wait. */
constexpr int settleMs = 500;

bool hasWindowManager()
{
    return std::getenv ("BRUNOLIX_WINDOW_MANAGER") != nullptr;
}

/** A top-level X window of another program: the host's own, or any other on the desktop. */
struct ForeignWindow
{
    ForeignWindow (Display* d, juce::Rectangle<int> area, const char* title) : display (d)
    {
        window = XCreateSimpleWindow (display, DefaultRootWindow (display), area.getX(), area.getY(),
                                      (unsigned) area.getWidth(), (unsigned) area.getHeight(), 0, 0, 0xFF404040);
        XStoreName (display, window, title);
        XMapWindow (display, window);
        XSync (display, False);
        pumpMessagesUntil ([this] { return isViewable(); }, waitMs);
    }

    ~ForeignWindow()
    {
        XDestroyWindow (display, window);
        XSync (display, False);
    }

    bool isViewable() const
    {
        XWindowAttributes attributes {};
        return XGetWindowAttributes (display, window, &attributes) != 0 && attributes.map_state == IsViewable;
    }

    /** A point of the window in screen coordinates, wherever the window manager placed it. */
    juce::Point<int> toScreen (juce::Point<int> local) const
    {
        int x = 0, y = 0;
        ::Window child = 0;
        XTranslateCoordinates (display, window, DefaultRootWindow (display), local.x, local.y, &x, &y, &child);
        return { x, y };
    }

    juce::Point<int> screenCentre() const
    {
        XWindowAttributes attributes {};
        XGetWindowAttributes (display, window, &attributes);
        return toScreen ({ attributes.width / 2, attributes.height / 2 });
    }

    Display* display;
    ::Window window = 0;

    JUCE_DECLARE_NON_COPYABLE (ForeignWindow)
};

/** A user at the X server: the real pointer and real keys, through XTest, on a connection of its own. */
struct XUser
{
    XUser() : display (XOpenDisplay (nullptr)) {}

    ~XUser()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    void click (juce::Point<int> screen)
    {
        XTestFakeMotionEvent (display, -1, screen.x, screen.y, CurrentTime);
        XTestFakeButtonEvent (display, 1, True, CurrentTime);
        XTestFakeButtonEvent (display, 1, False, CurrentTime);
        XFlush (display);
        pumpMessages (150);
    }

    void press (KeySym symbol)
    {
        send (symbol);
        pumpMessages (40);
    }

    /** Presses and lets go of a key; on return the server has sent both to whichever window they go to. */
    void send (KeySym symbol)
    {
        const auto code = XKeysymToKeycode (display, symbol);
        XTestFakeKeyEvent (display, code, True, CurrentTime);
        XTestFakeKeyEvent (display, code, False, CurrentTime);
        XSync (display, False);
    }

    /** Lower-case letters only, one key each. */
    void type (const char* text)
    {
        for (auto* c = text; *c != 0; ++c)
            press ((KeySym) (unsigned char) *c);
    }

    /** True when a key pressed now reaches `window` or a window inside it. The server sends a key to
        the window under the pointer when that lies inside the window with the input focus, and to the
        focus window otherwise; the window manager moves the focus on its own, on clicks and maps. */
    bool keysReach (::Window window)
    {
        ::Window focus = None;
        int revertTo = 0;
        XGetInputFocus (display, &focus, &revertTo);

        if (focus == None)
            return false;

        const auto underPointer = windowUnderPointer();
        const auto target = focus == PointerRoot || isWithin (underPointer, focus) ? underPointer : focus;
        return isWithin (target, window);
    }

    /** The deepest viewable window under the pointer. */
    ::Window windowUnderPointer()
    {
        auto window = DefaultRootWindow (display);

        for (;;)
        {
            ::Window root = None, child = None;
            int rootX = 0, rootY = 0, x = 0, y = 0;
            unsigned int buttons = 0;

            if (! XQueryPointer (display, window, &root, &child, &rootX, &rootY, &x, &y, &buttons) || child == None)
                return window;

            window = child;
        }
    }

    /** True when `window` is `ancestor` or lies inside it. */
    bool isWithin (::Window window, ::Window ancestor)
    {
        while (window != None)
        {
            if (window == ancestor)
                return true;

            ::Window root = None, parent = None;
            ::Window* children = nullptr;
            unsigned int count = 0;

            if (XQueryTree (display, window, &root, &parent, &children, &count) == 0)
                return false;

            if (children != nullptr)
                XFree (children);

            window = window == root ? None : parent;
        }

        return false;
    }

    Display* display;

    JUCE_DECLARE_NON_COPYABLE (XUser)
};

/** The shown editor embedded in a host window that the window manager manages. */
class UnderWindowManager : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! hasWindowManager())
            GTEST_SKIP() << "needs a window manager (run through ctest)";

        ASSERT_NE (user.display, nullptr);
        w.rig.window.reset();
        host = std::make_unique<ForeignWindow> (user.display, juce::Rectangle<int> (100, 100, Editor::editorWidth, Editor::editorHeight), "Host");
        editor().addToDesktop (0, (void*) (juce::pointer_sized_uint) host->window);
        editor().setVisible (true);
        ASSERT_TRUE (pumpMessagesUntil ([this] { return editor().isShowing(); }, waitMs));

        // The user clicks into the plug-in first, as anyone does before using it. JUCE shows the
        // editor before the X server has mapped its window and the window manager has taken the
        // host window in, and a click before that goes nowhere; so, like a user, click again.
        constexpr int clickWaitMs = 1000;
        auto focused = false;

        for (auto waited = 0; ! focused && waited < waitMs; waited += clickWaitMs)
        {
            clickEditorAt (WindowDriver::background());
            focused = pumpMessagesUntil ([this] { return keysReachEditor(); }, clickWaitMs);
        }

        ASSERT_TRUE (focused) << "no click brought the keys to the editor";
    }

    void TearDown() override
    {
        if (w.rig.editor != nullptr)
            editor().removeFromDesktop();
    }

    Editor& editor() { return w.editor(); }

    ::Window editorWindow() { return (::Window) (juce::pointer_sized_uint) editor().getPeer()->getNativeHandle(); }

    /** True when a key pressed now reaches the plug-in: the X server sends it to the editor's window,
        and JUCE has given the keys to a component of the editor. JUCE's focus alone lags behind the
        server's: the window manager moves the server's focus, and JUCE hears of it later. */
    bool keysReachEditor() { return editor().hasKeyboardFocus (true) && user.keysReach (editorWindow()); }

    bool waitForTheKeys()
    {
        return pumpMessagesUntil ([this] { return keysReachEditor(); }, waitMs);
    }

    /** A click at a point in editor coordinates. The editor fills its host window, and JUCE does not
        follow the window manager's moves of a foreign parent, so the point is placed through X. */
    void clickEditorAt (juce::Point<int> local) { user.click (host->toScreen (local)); }

    void clickOn (juce::Component& target)
    {
        clickEditorAt (editor().getLocalArea (&target, target.getLocalBounds()).getCentre());
    }

    PresetWindow w;
    XUser user;
    std::unique_ptr<ForeignWindow> host;
};

TEST_F (UnderWindowManager, TheNameDialogOpenedFromTheCallOutTakesTypedKeysAndReturn)
{
    clickOn (editor().presetDisplayButton);
    ASSERT_TRUE (pumpMessagesUntil ([this] { return w.box() != nullptr && w.box()->isShowing(); }, waitMs));
    pumpMessages (100);

    auto* content = w.content();
    ASSERT_NE (content, nullptr);
    const auto& rows = content->visibleRows;
    const auto save = std::find_if (rows.begin(), rows.end(), [] (const auto& r) { return r.kind == PresetMenuRow::savePreset; });
    ASSERT_NE (save, rows.end());
    const auto row = (int) std::distance (rows.begin(), save);
    content->list.scrollToEnsureRowIsOnscreen (row);
    pumpMessages (40);
    clickEditorAt (editor().getLocalPoint (&content->list, content->list.getRowPosition (row, true).getCentre()));

    ASSERT_TRUE (w.waitForDialog ("Save Preset"));
    pumpMessages (settleMs);
    ASSERT_TRUE (waitForTheKeys());

    user.type ("grit");
    auto* dialog = dynamic_cast<OrvDialog::EmbeddedDialogHost*> (w.topDialog());
    ASSERT_NE (dialog, nullptr);
    auto* name = dynamic_cast<OrvDialog::PresetNameContent*> (dialog->content.get());
    ASSERT_NE (name, nullptr);
    EXPECT_TRUE (pumpMessagesUntil ([name] { return name->textField.getText() == "grit"; }, waitMs))
        << "the typed keys never reached the name field: it reads " << name->textField.getText();

    user.press (XK_Return);
    EXPECT_TRUE (pumpMessagesUntil ([this] { return w.userFile ("grit").existsAsFile(); }, waitMs))
        << "Return did not save the preset";
    EXPECT_TRUE (w.waitForNoDialog());
    EXPECT_EQ (w.currentId(), "User/grit");
}

TEST_F (UnderWindowManager, TheInfoPanelClosesWhenAnotherProgramsWindowTakesTheKeysButNotForItsOwnCallOut)
{
    clickOn (editor().panelToggleHitbox);
    ASSERT_TRUE (pumpMessagesUntil ([this] { return editor().infoPanel.isVisible(); }, waitMs));

    // The window manager hands the focus back after the click; a key pressed before that goes nowhere.
    pumpMessages (settleMs);
    ASSERT_TRUE (waitForTheKeys());

    // The plug-in's own call-out, opened and closed from the keyboard, leaves the panel open.
    user.press (XK_p);
    ASSERT_TRUE (pumpMessagesUntil ([this] { return w.box() != nullptr && w.box()->isShowing(); }, waitMs));
    pumpMessages (settleMs);
    EXPECT_TRUE (editor().infoPanel.isVisible()) << "opening the call-out closed the panel";

    user.press (XK_Escape);
    ASSERT_TRUE (pumpMessagesUntil ([this] { return w.box() == nullptr; }, waitMs));
    pumpMessages (settleMs);
    EXPECT_TRUE (editor().infoPanel.isVisible()) << "closing the call-out closed the panel";

    // A click on another program's window: no JUCE window hears it, but the keys go there.
    ForeignWindow other (user.display, { 700, 100, 300, 200 }, "Mixer");
    user.click (other.screenCentre());
    EXPECT_TRUE (pumpMessagesUntil ([this] { return ! editor().infoPanel.isVisible(); }, waitMs))
        << "the panel stayed open after the focus went to another program";
    EXPECT_FALSE (editor().globalMouseCloserRegistered);
}

TEST_F (UnderWindowManager, AKeyThatAnotherXCallReadFirstStillReachesTheWindow)
{
    pumpMessages (settleMs);
    ASSERT_TRUE (waitForTheKeys());

    // The key waits on the plug-in's X connection, and before the message loop looks there, a call
    // that waits for the server's reply (JUCE's pointer query, which its timers make too) reads it
    // into Xlib's queue and empties the connection. No other event follows to wake the loop.
    user.send (XK_p);
    juce::Desktop::getMousePosition();

    EXPECT_TRUE (pumpMessagesUntil ([this] { return w.box() != nullptr && w.box()->isShowing(); }, waitMs))
        << "the key stayed in Xlib's queue";
}

// The window events of every window of the process are handled from the editor's timer, a message of
// its own: never inside the code that builds another instance's window (in a VST3 host, on the host's
// thread) or that shows this one, halfway through JUCE's own work there.
TEST_F (UnderWindowManager, AKeyWaitingInXlibsQueueActsOnlyOnceMessagesAreHandled)
{
    pumpMessages (settleMs);
    ASSERT_TRUE (waitForTheKeys());

    user.send (XK_p);
    juce::Desktop::getMousePosition(); // reads the key into Xlib's queue, as in the case above

    {
        RuvellesBrunolixAudioProcessor otherProcessor;
        const Editor otherEditor (otherProcessor);
        EXPECT_EQ (w.box(), nullptr) << "building another instance's window ran this window's key";
    }

    editor().setVisible (false);
    editor().setVisible (true);
    EXPECT_EQ (w.box(), nullptr) << "hiding and showing the window ran its key";

    EXPECT_TRUE (pumpMessagesUntil ([this] { return w.box() != nullptr && w.box()->isShowing(); }, waitMs))
        << "the key never acted";
    pumpMessages (settleMs);
    EXPECT_TRUE (w.box() != nullptr && w.box()->isShowing())
        << "the call-out did not stay open: the key acted more than once, or while the window was shown";
}
} // namespace
