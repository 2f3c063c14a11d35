// The dispatcher with native GUI behaviours: the layout pass, the order of
// delivery by GUI depth with the windows between, a pending authorization
// dialog that takes every event, what ends a delivery, the
// keyboard focus a click clears, the locked cursor, and behaviours that do
// not use GUI layout.

#include "Runtime/GfxDevice/ScreenManager.h"
#include "Runtime/IMGUI/GUIWindows.h"
#include "Runtime/IMGUI/Tests/IMGUITestFixture.h"
#include "Runtime/Platform/Windows/Input/InputEvents.h"

using namespace imguitest;

namespace
{
// Tests that check delivery order hand m_Calls to the behaviours they link and compare the whole
// log at once, so a missing, extra or misplaced call fails. An entry is a name and an event type,
// with "nolayout" added when the behaviour was run without GUI layout.
class GUIDispatchTest : public IMGUITest
{
protected:
    std::vector<std::string> m_Calls;
};

// A window over (10, 10) - (110, 110), declared in every pass, whose
// function logs the events it gets.
std::function<void(ImmediateGUIState&)> DeclaringWindow(std::vector<std::string>& calls)
{
    // The window function runs after this onGUI has returned: the logs show "front Layout" between
    // "back Layout" and "window Layout". It may therefore refer to the state and the log, which
    // outlive the call, but not to locals of this lambda.
    return [&calls](ImmediateGUIState& state)
    {
        DoWindow(
            state, 7, Rectf(10, 10, 100, 100),
            [&calls, &state](GUIWindow&)
            { calls.push_back("window " + NativeGUIBehaviours::TypeName(state.GetCurrentEvent().type)); },
            GUIContent(), nullptr, nullptr, false, false);
    };
}
} // namespace

TEST_F(GUIDispatchTest, WithoutBehavioursOnlyTheMouseUsedFlagIsReset)
{
    Dispatch(MakeEvent(kGUIMouseDown));
    EXPECT_FALSE(GetGUIEventDispatcher().GetMouseUsed());
    EXPECT_TRUE(m_Calls.empty());
}

TEST_F(GUIDispatchTest, APendingAuthorizationDialogIsTheOnlyBehaviourToGetEvents)
{
    // With no behaviour linked, the dialog alone makes a dispatch; it is
    // treated as a user of GUI layout even when it says otherwise.
    m_Behaviours.SetDialog("dialog", &m_Calls).useLayout = false;
    Dispatch(MakeEvent(kGUIMouseDown));
    EXPECT_EQ(m_Calls, (std::vector<std::string>{"dialog Layout", "dialog MouseDown"}));

    m_Behaviours.Add("game", &m_Calls);
    // Both kinds of behaviour are linked, with and without layout, to show that the dialog
    // displaces both.
    m_Behaviours.Add("plain", &m_Calls).useLayout = false;
    m_Calls.clear();
    Repaint();
    EXPECT_EQ(m_Calls, (std::vector<std::string>{"dialog Layout", "dialog Repaint"}));

    // Answered: the game's behaviours get the events again.
    m_Behaviours.EndDialog();
    m_Calls.clear();
    Dispatch(MakeEvent(kGUIMouseDown));
    // "plain" comes first because behaviours without layout run ahead of the layout pass; "game"
    // then gets its Layout before the event itself.
    EXPECT_EQ(m_Calls, (std::vector<std::string>{"plain MouseDown nolayout", "game Layout", "game MouseDown"}));
}

TEST_F(GUIDispatchTest, DepthsFiveAndZeroTakeInputFrontFirstAndPaintBackFirstWithTheWindowsBetween)
{
    NativeGUIBehaviour& back = m_Behaviours.Add("back", &m_Calls);
    // A larger depth lies further back, so 5 is behind 0.
    back.depth = 5;
    back.onGUI = DeclaringWindow(m_Calls);
    m_Behaviours.Add("front", &m_Calls).depth = 0;

    Dispatch(MakeEvent(kGUIMouseDown, 50, 50));
    // The point (50, 50) is inside the window's rectangle. The window gets the press before
    // "back", which declares it, has seen that press, so the declaration made in the layout pass
    // is what counts here.
    EXPECT_EQ(m_Calls, (std::vector<std::string>{"back Layout", "front Layout", "window Layout", "front MouseDown",
                                                 "window MouseDown", "back MouseDown"}));
    m_Calls.clear();
    Repaint(MakeEvent(kGUIRepaint, 50, 50));
    // Layout keeps the same order as before; the event pass is reversed, so that what is in front
    // is painted over what is behind.
    EXPECT_EQ(m_Calls, (std::vector<std::string>{"back Layout", "front Layout", "window Layout", "back Repaint",
                                                 "window Repaint", "front Repaint"}));
}

TEST_F(GUIDispatchTest, EqualDepthsKeepTheirLinkingOrderAndAUsedEventStopsTheDelivery)
{
    m_Behaviours.Add("first", &m_Calls).onGUI = [](ImmediateGUIState& state)
    {
        // The test on the type lets the Layout event through untouched, so the layout pass still
        // reaches "second".
        if (state.GetCurrentEvent().type == kGUIMouseDown)
            state.GetCurrentEvent().type = kGUIUsed;
    };
    m_Behaviours.Add("second", &m_Calls);
    Dispatch(MakeEvent(kGUIMouseDown));
    EXPECT_EQ(m_Calls, (std::vector<std::string>{"first Layout", "second Layout", "first MouseDown"}));
}

TEST_F(GUIDispatchTest, QueuedMouseMovesReachNoOnGUIAndOtherEventsSetTheLastEvent)
{
    m_Behaviours.Add("only", &m_Calls);
    // The queue is shared, so an event left in it would be delivered too and spoil the log.
    GetInputEventQueue().Clear();
    GetInputEventQueue().Push(MakeEvent(kGUIMouseMove, 3, 4));
    GetGUIEventDispatcher().DispatchInputEvents();
    // A move does not even cause a layout pass.
    EXPECT_TRUE(m_Calls.empty());
    // The repaint carries the newest input event's mouse.
    EXPECT_EQ(GetGUIEventDispatcher().GetLastEvent().mousePosition.x, 3.0f);
    GetInputEventQueue().Push(MakeEvent(kGUIKeyDown));
    GetGUIEventDispatcher().DispatchInputEvents();
    EXPECT_EQ(m_Calls, (std::vector<std::string>{"only Layout", "only KeyDown"}));
    GetInputEventQueue().Clear();
}

TEST_F(GUIDispatchTest, AnUnusedMouseDownClearsKeyboardFocusAndAUsedOneKeepsIt)
{
    bool use = false;
    // The flag is captured by reference, so the test can change what the linked behaviour does
    // between dispatches.
    m_Behaviours.Add("only", &m_Calls).onGUI = [&use](ImmediateGUIState& state)
    {
        if (use && state.GetCurrentEvent().type == kGUIMouseDown)
            state.GetCurrentEvent().type = kGUIUsed;
    };
    ImmediateGUIState& state = GetImmediateGUIState();
    m_Behaviours.Add("focus", nullptr).onGUI = [](ImmediateGUIState& s)
    {
        // 42 belongs to no control; it is a value to recognise once the dispatcher has stored it
        // in the persistent state.
        if (s.GetCurrentEvent().type == kGUIKeyDown)
            s.m_KeyboardControl = 42;
    };
    Dispatch(MakeEvent(kGUIKeyDown));
    EXPECT_EQ(GetGUIEventDispatcher().GetPersistentState().keyboardControl, 42);
    use = true;
    Dispatch(MakeEvent(kGUIMouseDown));
    EXPECT_EQ(GetGUIEventDispatcher().GetPersistentState().keyboardControl, 42);
    use = false;
    Dispatch(MakeEvent(kGUIMouseDown));
    EXPECT_EQ(GetGUIEventDispatcher().GetPersistentState().keyboardControl, 0);
    // The focus is held in two places, the persistent state and the immediate state, and both must
    // be cleared.
    EXPECT_EQ(state.m_KeyboardControl, 0);
}

namespace
{
struct LockedCursorScreen : ScreenManager
{
    bool GetLockCursor() const override { return true; }
};
ScreenManager* MakeLockedScreen()
{
    return new LockedCursorScreen();
}
} // namespace

TEST_F(GUIDispatchTest, ALockedCursorReportsTheMouseFarOutside)
{
    // The factory has to be set before CreateScreenManager, which uses it to make the screen
    // manager.
    SetScreenManagerFactory(MakeLockedScreen);
    CreateScreenManager();
    std::vector<Vector2f> seen;
    m_Behaviours.Add("only", nullptr).onGUI = [&seen](ImmediateGUIState& state)
    { seen.push_back(state.GetCurrentEvent().mousePosition); };
    Dispatch(MakeEvent(kGUIMouseDown, 5, 6));
    // The cleanup comes before the checks because a failing ASSERT leaves the test at once, and
    // the locked screen would then stay for the tests that follow.
    ReleaseScreenManager();
    SetScreenManagerFactory(nullptr);
    // One position comes from the Layout pass and one from the MouseDown; neither shows the real
    // (5, 6).
    ASSERT_EQ(seen.size(), 2u);
    for (const Vector2f& p : seen)
    {
        EXPECT_EQ(p.x, -10000.0f);
        EXPECT_EQ(p.y, -10000.0f);
    }
}

TEST_F(GUIDispatchTest, ABehaviourWithoutLayoutGetsEveryEventButNeverALayoutAndRunsFirst)
{
    m_Behaviours.Add("layout", &m_Calls).depth = -3;
    NativeGUIBehaviour& plain = m_Behaviours.Add("plain", &m_Calls);
    plain.useLayout = false;
    plain.depth = -100; // no effect: it takes part in no sort
    Dispatch(MakeEvent(kGUIMouseDown));
    Repaint();
    // The repaint is the telling half: painting goes back to front, so a sorted depth of -100
    // would put "plain" after "layout", yet it still runs first.
    EXPECT_EQ(m_Calls, (std::vector<std::string>{"plain MouseDown nolayout", "layout Layout", "layout MouseDown",
                                                 "plain Repaint nolayout", "layout Layout", "layout Repaint"}));
}
