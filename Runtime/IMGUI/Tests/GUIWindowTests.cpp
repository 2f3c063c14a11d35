// GUI windows: declared in every layout pass or forgotten with their focus,
// brought to the front by a click, the modal window and its messages,
// dragging, and Tab kept within the focused window.

#include <algorithm>
#include <cfloat>
#include <functional>
#include <map>

#include "Runtime/IMGUI/GUIWindows.h"
#include "Runtime/IMGUI/Tests/IMGUITestFixture.h"

using namespace imguitest;

namespace
{
class GUIWindowTest : public IMGUITest
{
protected:
    void SetUp() override
    {
        IMGUITest::SetUp();
        m_Behaviours.Add("windows", &m_Calls).onGUI = [this](ImmediateGUIState& state)
        {
            // As scripts do: the answered rect is the next one asked for.
            for (Declared& window : m_Declared)
                window.rect = m_Rects[window.id] = DoWindow(
                    state, window.id, window.rect,
                    [this, &state, window](GUIWindow&)
                    {
                        m_Calls.push_back("window " + std::to_string(window.id) + " " +
                                          NativeGUIBehaviours::TypeName(state.GetCurrentEvent().type));
                        if (window.drag)
                            DragWindow(state, Rectf(0, 0, 1000, 20));
                        if (m_Contents)
                            m_Contents(state, window.id);
                    },
                    GUIContent(), nullptr, nullptr, false, window.modal);
            if (m_OutsideDrag)
                DragWindow(state, Rectf(0, 0, 10, 10));
            if (m_Contents)
                m_Contents(state, 0);
        };
    }
    struct Declared
    {
        int id;
        Rectf rect;
        bool modal = false;
        bool drag = false;
    };
    GUIWindowState* Windows() { return GetGUIEventDispatcher().GetPersistentState().windows; }

    std::vector<Declared> m_Declared;
    std::map<int, Rectf> m_Rects;
    std::vector<std::string> m_Calls;
    bool m_OutsideDrag = false;
    // Controls in each window's function (by its id) and, as 0, in the
    // behaviour's own OnGUI.
    std::function<void(ImmediateGUIState&, int)> m_Contents;
};
} // namespace

TEST_F(GUIWindowTest, AWindowNotDeclaredInALayoutPassDisappearsWithItsFocus)
{
    m_Declared = {{1, Rectf(0, 0, 50, 50)}, {2, Rectf(100, 0, 50, 50)}};
    Dispatch(MakeEvent(kGUIMouseDown, 110, 10)); // gives window 2 the focus
    ASSERT_NE(Windows(), nullptr);
    EXPECT_EQ(Windows()->m_FocusedWindowID, 2);
    m_Declared = {{1, Rectf(0, 0, 50, 50)}};
    Repaint();
    EXPECT_EQ(Windows()->m_Windows.size(), 1u);
    EXPECT_EQ(Windows()->FindWindow(2), nullptr);
    EXPECT_EQ(Windows()->m_FocusedWindowID, -1);
}

TEST_F(GUIWindowTest, AClickBringsAWindowToTheFrontAndClickingOutsideClearsWindowFocus)
{
    m_Declared = {{1, Rectf(0, 0, 100, 100)}, {2, Rectf(50, 50, 100, 100)}};
    Repaint();
    ASSERT_EQ(Windows()->m_Windows.size(), 2u);
    EXPECT_EQ(Windows()->m_Windows[0]->m_ID, 1); // declared first, in front
    m_Calls.clear();
    Dispatch(MakeEvent(kGUIMouseDown, 120, 120)); // only window 2 is there
    EXPECT_EQ(Windows()->m_Windows[0]->m_ID, 2);
    EXPECT_EQ(Windows()->m_FocusedWindowID, 2);
    EXPECT_NE(std::find(m_Calls.begin(), m_Calls.end(), "window 2 MouseDown"), m_Calls.end());
    Dispatch(MakeEvent(kGUIMouseDown, 75, 75)); // both: the front one takes it
    EXPECT_EQ(Windows()->m_FocusedWindowID, 2);
    Dispatch(MakeEvent(kGUIMouseDown, 500, 500));
    EXPECT_EQ(Windows()->m_FocusedWindowID, -1);
}

TEST_F(GUIWindowTest, AModalWindowEatsOutsideClicksAndASecondOneIsRefused)
{
    m_Declared = {{1, Rectf(0, 0, 50, 50), true}};
    Repaint();
    m_Calls.clear();
    Dispatch(MakeEvent(kGUIMouseDown, 300, 300));
    // The modal window got the click, then nothing behind it did.
    EXPECT_EQ(m_Calls,
              (std::vector<std::string>{"windows Layout", "window 1 Layout", "window 1 MouseDown", "windows Ignore"}));
    ASSERT_NE(Windows(), nullptr);
    EXPECT_NE(Windows()->m_ModalWindow, nullptr); // kept between events

    m_Declared = {{1, Rectf(0, 0, 50, 50), true}, {2, Rectf(60, 0, 50, 50), true}};
    const Rectf asked(60, 0, 50, 50);
    Repaint();
    EXPECT_GE(Logged("You cannot show two modal windows at once"), 1u);
    EXPECT_EQ(m_Rects[2], asked);
    EXPECT_EQ(Windows()->FindWindow(2), nullptr);
}

TEST_F(GUIWindowTest, DragWindowMovesTheWindowWithTheMouseAndOutsideAWindowIsAnError)
{
    m_Declared = {{3, Rectf(100, 100, 80, 60), false, true}};
    Repaint();
    Dispatch(MakeEvent(kGUIMouseDown, 110, 105)); // 10, 5 into the title strip
    Event drag = MakeEvent(kGUIMouseDrag, 150, 125);
    Dispatch(drag);
    // The next declaration answers the dragged rect, keeping the grab offset.
    Repaint();
    EXPECT_EQ(m_Rects[3], Rectf(140, 120, 80, 60));
    Dispatch(MakeEvent(kGUIMouseUp, 150, 125));

    m_OutsideDrag = true;
    Repaint();
    EXPECT_GE(Logged("Dragwindow can only be called within a window callback"), 1u);
}

TEST_F(GUIWindowTest, TabInAFocusedWindowCyclesOnlyAmongThatWindowsControls)
{
    m_Declared = {{1, Rectf(0, 0, 50, 50)}, {2, Rectf(100, 0, 50, 50)}};
    std::map<int, std::vector<int>> ids;
    m_Contents = [&ids](ImmediateGUIState& state, int owner)
    {
        std::vector<int>& own = ids[owner];
        own.clear();
        own.push_back(state.GetControlID(5, kGUIFocusKeyboard));
        own.push_back(state.GetControlID(5, kGUIFocusKeyboard));
    };
    auto focus = [] { return GetGUIEventDispatcher().GetPersistentState().keyboardControl; };
    Repaint();
    Dispatch(MakeEvent(kGUIMouseDown, 110, 10)); // window 2 takes the focus
    ASSERT_EQ(Windows()->m_FocusedWindowID, 2);
    Dispatch(KeyEvent(9));
    EXPECT_EQ(focus(), ids[2][0]);
    Dispatch(KeyEvent(9));
    EXPECT_EQ(focus(), ids[2][1]);
    Dispatch(KeyEvent(9)); // wraps within the window
    EXPECT_EQ(focus(), ids[2][0]);
    Dispatch(KeyEvent(9, 1));
    EXPECT_EQ(focus(), ids[2][1]);

    // With no window focused the behaviours' own controls take their turn.
    Dispatch(MakeEvent(kGUIMouseDown, 500, 500));
    ASSERT_EQ(Windows()->m_FocusedWindowID, -1);
    Dispatch(KeyEvent(9));
    EXPECT_EQ(focus(), ids[0][0]);
}

TEST_F(GUIWindowTest, OrderingFocusAndBounds)
{
    ImmediateGUIState& state = GetImmediateGUIState();
    EXPECT_EQ(GetWindowsBounds(state), Rectf());
    state.m_Windows = new GUIWindowState();
    // With a window state but no windows: the start values.
    EXPECT_EQ(GetWindowsBounds(state).x, FLT_MAX);
    state.SetEvent(MakeEvent(kGUILayout));
    DoWindow(state, 1, Rectf(10, 10, 20, 20), nullptr, GUIContent(), nullptr, nullptr, false, false);
    DoWindow(state, 2, Rectf(-5, 40, 10, 10), nullptr, GUIContent(), nullptr, nullptr, false, false);
    state.m_Windows->SortWindows();
    BringWindowToBack(state, 1);
    state.m_Windows->SortWindows();
    EXPECT_EQ(state.m_Windows->m_Windows[0]->m_ID, 2);
    BringWindowToFront(state, 1);
    state.m_Windows->SortWindows();
    EXPECT_EQ(state.m_Windows->m_Windows[0]->m_ID, 1);
    MoveGUIWindow(state, 2, Rectf(0, 0, 5, 5));
    EXPECT_EQ(GetGUIWindowRect(state, 2), Rectf(0, 0, 5, 5));
    EXPECT_EQ(GetGUIWindowRect(state, 9), Rectf());
    // The union reaches at least to 0 on the right and bottom.
    EXPECT_EQ(GetWindowsBounds(state), Rectf(0, 0, 30, 30));
    FocusWindow(state, 2);
    EXPECT_EQ(state.m_Windows->m_FocusedWindowID, 2);
}
