// Control ids, the native button, keyboard focus with Tab, named controls,
// event filtering, and which style state a control shows.

#include "Runtime/IMGUI/GUIControls.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/Tests/IMGUITestFixture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureCreation.h"

using namespace imguitest;

namespace
{
class GUIControlTest : public IMGUITest
{
protected:
    // A style with a normal background (so that it draws) and nothing else.
    GUIStyle PlainStyle()
    {
        GUIStyle style;
        Texture2D* texture = NewTexture2D(AwakeFromLoadMode::kInstantiateOrCreate, kMemTexture);
        style.m_Normal.m_Background.instanceID = texture->GetInstanceID();
        style.m_Normal.m_TextColor = ColorRGBA(0.25f, 0.5f, 0.75f, 1);
        style.m_Hover.m_TextColor = ColorRGBA(1, 0, 0, 1);
        return style;
    }
};
} // namespace

TEST_F(GUIControlTest, LayoutAndEventPassesGiveTwoButtonsTheSameIds)
{
    std::vector<int> ids;
    bool inRepaintOnly = false;
    m_Behaviours.Add("buttons", nullptr).onGUI = [&](ImmediateGUIState& state)
    {
        ids.push_back(state.GetControlID(kGUIButtonHint, kGUIFocusPassive));
        if (inRepaintOnly && state.GetCurrentEvent().type == kGUIRepaint)
            ids.push_back(state.GetControlID(99, kGUIFocusPassive));
        ids.push_back(state.GetControlID(kGUIButtonHint, kGUIFocusPassive));
    };
    Dispatch(MakeEvent(kGUIMouseDown));
    ASSERT_EQ(ids.size(), 4u);
    EXPECT_EQ(ids[0], ids[2]);
    EXPECT_EQ(ids[1], ids[3]);
    EXPECT_NE(ids[0], ids[1]);

    // A control that exists only in the repaint: it and the ones after it
    // get new ids in that pass, once; the next frame finds them again.
    inRepaintOnly = true;
    ids.clear();
    Repaint();
    ASSERT_EQ(ids.size(), 5u);
    EXPECT_EQ(ids[2], ids[0]); // layout pass: the known ids
    EXPECT_NE(ids[3], ids[1]); // repaint: the new control, then
    EXPECT_NE(ids[4], ids[1]); // the second button anew
    const int shifted = ids[4];
    ids.clear();
    Repaint();
    EXPECT_EQ(ids[4], shifted);

    // A used event gives -1; outside OnGUI every ask is a fresh permanent id.
    ImmediateGUIState& state = GetImmediateGUIState();
    GUIControlIDList list;
    state.GetCurrentEvent().type = kGUIUsed;
    state.BeginOnGUI(list);
    EXPECT_EQ(state.GetControlID(1, kGUIFocusPassive), -1);
    state.EndOnGUI();
    EXPECT_TRUE(list.GetEntries().empty());
    const int a = state.GetControlID(1, kGUIFocusPassive), b = state.GetControlID(1, kGUIFocusPassive);
    EXPECT_EQ(b, a + 1);
}

TEST_F(GUIControlTest, ButtonsClickOnAReleaseInsideAndSpaceWithFocus)
{
    const GUIStyle style = PlainStyle();
    ImmediateGUIState& state = GetImmediateGUIState();
    GUIControlIDList list;
    auto run = [&](Event event, int keyboardControl = 0)
    {
        state.SetEvent(event);
        state.m_KeyboardControl = keyboardControl;
        bool clicked = false;
        RunOnGUI(state, list, [&] { clicked = DoButton(state, Rectf(10, 10, 50, 20), GUIContent(), style); });
        return clicked;
    };
    EXPECT_FALSE(run(MakeEvent(kGUIMouseDown, 20, 20)));
    const int id = list.GetEntries().back().id;
    EXPECT_EQ(state.m_ControlState->hotControl, id);
    EXPECT_TRUE(run(MakeEvent(kGUIMouseUp, 21, 21)));
    EXPECT_EQ(state.m_ControlState->hotControl, 0);
    EXPECT_FALSE(run(MakeEvent(kGUIMouseDown, 20, 20)));
    EXPECT_FALSE(run(MakeEvent(kGUIMouseUp, 200, 200))); // released outside
    EXPECT_TRUE(run(KeyEvent(32), id));
    EXPECT_FALSE(run(KeyEvent(13), id));
    EXPECT_FALSE(run(KeyEvent(32), id + 1));
}

TEST_F(GUIControlTest, TabWrapsFromTheLastFocusableToTheFirstAndShiftTabGoesBack)
{
    std::vector<int> first, second;
    auto fields = [](std::vector<int>& ids)
    {
        return [&ids](ImmediateGUIState& state)
        {
            ids.clear();
            ids.push_back(state.GetControlID(5, kGUIFocusKeyboard));
            ids.push_back(state.GetControlID(6, kGUIFocusPassive)); // not focusable
            ids.push_back(state.GetControlID(5, kGUIFocusKeyboard));
        };
    };
    m_Behaviours.Add("first", nullptr).onGUI = fields(first);
    m_Behaviours.Add("second", nullptr).onGUI = fields(second);
    Dispatch(MakeEvent(kGUIRepaint));
    const int shift = 1;

    Dispatch(KeyEvent(9)); // no focus yet: the first behaviour's first field
    EXPECT_EQ(GetGUIEventDispatcher().GetPersistentState().keyboardControl, first[0]);
    Dispatch(KeyEvent(9));
    EXPECT_EQ(GetGUIEventDispatcher().GetPersistentState().keyboardControl, first[2]);
    Dispatch(KeyEvent(9)); // to the next behaviour
    EXPECT_EQ(GetGUIEventDispatcher().GetPersistentState().keyboardControl, second[0]);
    Dispatch(KeyEvent(9));
    Dispatch(KeyEvent(9)); // from the last focusable of the last behaviour: the first
    EXPECT_EQ(GetGUIEventDispatcher().GetPersistentState().keyboardControl, first[0]);
    Dispatch(KeyEvent(9, shift)); // back, wrapping to the last
    EXPECT_EQ(GetGUIEventDispatcher().GetPersistentState().keyboardControl, second[2]);
    Dispatch(KeyEvent(25)); // back-tab without shift goes forwards
    EXPECT_EQ(GetGUIEventDispatcher().GetPersistentState().keyboardControl, first[0]);
}

TEST_F(GUIControlTest, TabWithNoFocusableControlAnywhereClearsTheFocus)
{
    m_Behaviours.Add("passive", nullptr).onGUI = [](ImmediateGUIState& state)
    {
        state.GetControlID(5, kGUIFocusPassive);
        if (state.GetCurrentEvent().type == kGUIRepaint)
            state.m_KeyboardControl = 77;
    };
    Dispatch(MakeEvent(kGUIRepaint));
    Dispatch(KeyEvent(9));
    EXPECT_EQ(GetGUIEventDispatcher().GetPersistentState().keyboardControl, 0);
}

TEST_F(GUIControlTest, NamedControlsFocusByNameAndAnUnknownNameClearsTheFocus)
{
    ImmediateGUIState& state = GetImmediateGUIState();
    GUIControlIDList list;
    int id = 0;
    state.SetEvent(MakeEvent(kGUILayout));
    RunOnGUI(state, list,
             [&]
             {
                 state.SetNextControlName("name field");
                 id = state.GetControlID(3, kGUIFocusKeyboard);
             });
    state.FocusControl("name field");
    EXPECT_EQ(state.m_KeyboardControl, id);
    EXPECT_EQ(state.GetNameOfFocusedControl(), "name field");
    state.FocusControl("nobody");
    EXPECT_EQ(state.m_KeyboardControl, 0);
    EXPECT_EQ(state.GetNameOfFocusedControl(), "");
}

TEST_F(GUIControlTest, FilteringByEnabledClipAndHotControl)
{
    ImmediateGUIState& state = GetImmediateGUIState();
    Event event = MakeEvent(kGUIMouseDown, 5, 5);
    state.SetEvent(event);
    state.m_Clip.BeginOnEvent(state.GetCurrentEvent());
    EXPECT_EQ(state.GetFilteredEventType(), kGUIMouseDown);
    state.m_Enabled = 0;
    EXPECT_EQ(state.GetFilteredEventType(), kGUIIgnore);
    state.GetCurrentEvent().type = kGUIRepaint;
    EXPECT_EQ(state.GetFilteredEventType(), kGUIRepaint);
    state.m_Enabled = 1;
    state.GetCurrentEvent().type = kGUIMouseDown;
    // Outside the top clip, with a hot control: another control reads
    // Ignore, the hot one the event.
    state.m_Clip.Push(state.GetCurrentEvent(), Rectf(100, 100, 10, 10), Vector2f(0, 0), Vector2f(0, 0), false);
    state.m_ControlState->hotControl = 9;
    EXPECT_EQ(state.GetEventTypeForControl(8), kGUIIgnore);
    EXPECT_EQ(state.GetEventTypeForControl(9), kGUIMouseDown);
    state.m_ControlState->hotControl = 0;
    EXPECT_EQ(state.GetEventTypeForControl(8), kGUIIgnore);
    state.m_Clip.Clear();
}

TEST_F(GUIControlTest, AHoverStateWithoutBackgroundIsNotUsed)
{
    const GUIStyle style = PlainStyle();
    ImmediateGUIState& state = GetImmediateGUIState();
    EXPECT_EQ(&GetGUIStyleState(style, state, true, false, false, false), &style.m_Normal);
    GUIStyle hovered = style;
    hovered.m_Hover.m_Background = style.m_Normal.m_Background;
    EXPECT_EQ(&GetGUIStyleState(hovered, state, true, false, false, false), &hovered.m_Hover);
    // Disabled: normal, whatever the state.
    state.m_Enabled = 0;
    EXPECT_EQ(&GetGUIStyleState(hovered, state, true, true, false, true), &hovered.m_Normal);
    state.m_Enabled = 1;
    // "On" without any on-background: normal; with an on-normal one, that.
    EXPECT_EQ(&GetGUIStyleState(hovered, state, true, false, true, false), &hovered.m_Normal);
    hovered.m_OnNormal.m_Background = style.m_Normal.m_Background;
    EXPECT_EQ(&GetGUIStyleState(hovered, state, true, false, true, false), &hovered.m_OnNormal);
}
