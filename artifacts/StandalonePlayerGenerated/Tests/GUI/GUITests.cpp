// The immediate-mode GUI as scripts meet it, over the started player on the
// null device: behaviours' OnGUI passes driven by the dispatcher with
// queued input events, and the GUI state, ids, tooltips and screen GUI read
// from C#.

#include <gtest/gtest.h>

#include <string>

#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/ObjectDestruction.h"
#include "Runtime/IMGUI/GUIEventDispatcher.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Platform/Windows/Input/InputEvents.h"
#include "Runtime/Text/UTF16String.h"
#include "artifacts/StandalonePlayerGenerated/GUIBindingSupport.h"
#include "artifacts/StandalonePlayerGenerated/Tests/BindingTestHost.h"
#include "artifacts/StandalonePlayerGenerated/Tests/Render/RenderTestSupport.h"

using namespace BindingTestHost;
using RenderTestSupport::Checked;

namespace
{
const char kGUI[] = "GUITests.GUIChecks";

Event MouseEvent(int type, float x, float y)
{
    Event event;
    event.type = type;
    event.mousePosition = Vector2f(x, y);
    event.button = 0;
    event.clickCount = 1;
    return event;
}

// One frame's GUI: the events through the dispatcher, then the repaint; the
// queue emptied as the frame's end does.
void DispatchFrame(std::initializer_list<Event> events)
{
    InputEventQueue& queue = GetInputEventQueue();
    queue.Clear();
    for (const Event& event : events)
        queue.Push(event);
    GetGUIEventDispatcher().DispatchInputEvents();
    GetGUIEventDispatcher().Repaint();
    queue.Clear();
}
} // namespace

// A press and a release inside the button: one click, with GUI.changed set
// when it is reported; a press outside gives none.
TEST(GUIBindings, AButtonClickedOnceReturnsTrueOnceWithChangedSet)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    Kavio::GameObject* holder = MakeGameObject("Button", "GUITests.ButtonBehaviour");
    ASSERT_NE(holder, nullptr);
    DispatchFrame({});
    EXPECT_GT(CallStatic(kGUI, "Passes").Int(), 0) << "OnGUI runs";
    DispatchFrame({MouseEvent(0, 50, 20), MouseEvent(1, 50, 20)});
    EXPECT_EQ(CallStatic(kGUI, "Clicks").Int(), 101);
    DispatchFrame({MouseEvent(0, 300, 200), MouseEvent(1, 50, 20)});
    DispatchFrame({});
    EXPECT_EQ(CallStatic(kGUI, "Clicks").Int(), 101);
    DestroyGameObjectHierarchy(*holder);
}

// Pressed 5 pixels into the window and dragged by (30, 20): the window
// moves by the drag, keeping where it was grabbed.
TEST(GUIBindings, AWindowDraggedKeepsTheGrabOffset)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    Kavio::GameObject* holder = MakeGameObject("Window", "GUITests.WindowBehaviour");
    ASSERT_NE(holder, nullptr);
    DispatchFrame({});
    EXPECT_EQ(CallStatic(kGUI, "WindowRect").text, "100 50 120");
    Event drag = MouseEvent(3, 135, 75);
    drag.delta = Vector2f(30, 20);
    DispatchFrame({MouseEvent(0, 105, 55), drag, MouseEvent(1, 135, 75)});
    DispatchFrame({});
    EXPECT_EQ(CallStatic(kGUI, "WindowRect").text, "130 70 120");
    DestroyGameObjectHierarchy(*holder);
    DispatchFrame({});
}

// A laid-out window grows to its label and button; a click on the button's
// laid-out rect (window coordinates plus the window's corner) counts.
TEST(GUIBindings, ALaidOutWindowGrowsToItsContentAndItsButtonClicks)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    Kavio::GameObject* holder = MakeGameObject("Layout", "GUITests.LayoutBehaviour");
    ASSERT_NE(holder, nullptr);
    DispatchFrame({});
    DispatchFrame({});
    const std::string rects = CallStatic(kGUI, "LayoutRects").text;
    float wx, wy, ww, wh, bx, by, bw, bh;
    ASSERT_EQ(std::sscanf(rects.c_str(), "(x:%f, y:%f, width:%f, height:%f) (x:%f, y:%f, width:%f, height:%f)", &wx,
                          &wy, &ww, &wh, &bx, &by, &bw, &bh),
              8)
        << rects;
    EXPECT_EQ(wx, 20.0f);
    EXPECT_EQ(wy, 30.0f);
    EXPECT_GT(ww, 50.0f) << "wider than given, for its content";
    EXPECT_GT(bw, 0.0f);
    EXPECT_GT(by, 20.0f) << "below the title and the label";
    const float x = wx + bx + bw / 2, y = wy + by + bh / 2;
    DispatchFrame({MouseEvent(0, x, y), MouseEvent(1, x, y)});
    EXPECT_EQ(CallStatic(kGUI, "LayoutClicks").Int(), 1) << rects;
    DispatchFrame({MouseEvent(0, x, y), MouseEvent(1, x, y), MouseEvent(0, x, y), MouseEvent(1, x, y)});
    EXPECT_EQ(CallStatic(kGUI, "LayoutClicks").Int(), 3) << "two clicks in one frame";
    DestroyGameObjectHierarchy(*holder);
    DispatchFrame({});
}

TEST(GUIBindings, StateTooltipsPermanentIdsSkinAndFilteredTypes)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    EXPECT_EQ(Checked(kGUI, "State"), "");
    // A keyboard tooltip alone is the tooltip.
    GetImmediateGUIState().SetKeyTooltip(UTF16String("key"));
    delete GetImmediateGUIState().m_MouseTooltip;
    GetImmediateGUIState().m_MouseTooltip = nullptr;
    EXPECT_EQ(CallEngineStatic("KavioEngine.GUI", "get_tooltip").text, "key");
}

// The GUI's default skin is the built-in skin asset itself: the behaviour
// the engine finds by its built-in name is the managed GUISkin scripts get.
TEST(GUIBindings, TheDefaultSkinIsTheBuiltinSkinAssetWithTheSkinImages)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    EXPECT_EQ(Checked(kGUI, "BuiltinSkin"), "");
}

// A script's null content is taken as empty, with the warning.
TEST(GUIBindings, ANullContentWarnsAndIsEmpty)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    ScopedLogRecorder log;
    EXPECT_EQ(Checked(kGUI, "NullContent"), "");
    EXPECT_EQ(RenderTestSupport::CountLogged(log, "GUIContent is null. Use GUIContent.none."), 1);
}

// A control converts its content only on the repaint that draws it: on a
// mouse move the content's fields stay unread, though a null one still warns.
TEST(GUIBindings, AControlsContentIsConvertedOnlyForTheRepaint)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    MonoObject* content = CallStatic(kGUI, "HeldContent").object;
    ASSERT_NE(content, nullptr);
    ImmediateGUIState& gui = GetImmediateGUIState();
    Event* const saved = &gui.GetCurrentEvent();
    auto text = [](const UTF16String& value) {
        return std::u16string(reinterpret_cast<const char16_t*>(value.GetText()), size_t(value.GetLength()));
    };
    Event move;
    move.type = kGUIMouseMove;
    gui.SetCurrentEvent(&move);
    EXPECT_EQ(text(GUIBindings::GetControlContent(gui, content).m_Text), u"");
    {
        ScopedLogRecorder log;
        GUIBindings::GetControlContent(gui, nullptr);
        EXPECT_EQ(RenderTestSupport::CountLogged(log, "GUIContent is null. Use GUIContent.none."), 1);
    }
    Event repaint;
    repaint.type = kGUIRepaint;
    gui.SetCurrentEvent(&repaint);
    const GUIContent& drawn = GUIBindings::GetControlContent(gui, content);
    EXPECT_EQ(text(drawn.m_Text), u"drawn");
    EXPECT_EQ(text(drawn.m_Tooltip), u"tip");
    gui.SetCurrentEvent(saved);
}

// Mended: only a style the runtime holds is drawn or measured.
TEST(GUIBindings, AMadeUpStylePointerRaisesGetRef)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    EXPECT_EQ(Checked(kGUI, "MadeUpStyles"), "");
}

TEST(ScreenGUIBindings, EdgesHitHalfOpenAndATextsMaterialIsOneCopyOfFontMat)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    EXPECT_EQ(Checked(kGUI, "Elements"), "");
}
