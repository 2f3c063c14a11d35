// The clip stack: cutting a pushed rect at its parent's edges without
// moving its content, the conversions, the balance and matrix messages, and
// the clip texture's matrix, including the empty rect (which would divide
// by zero and, at x 0, give a NaN translation).

#include <cmath>

#include "Runtime/IMGUI/Tests/IMGUITestFixture.h"
#include "Runtime/Interfaces/GUIStateInterface.h"

using namespace imguitest;

namespace
{
class GUIClipTest : public IMGUITest
{
protected:
    GUIClipStack m_Clip;
    Event m_Event = MakeEvent(kGUIMouseDown, 150, 130);
};

// Where a texture coordinate lands in the 16 x 16 clip texture: ring texels
// (0 and 15, the transparent ones) or the interior.
bool OnTheRing(float u)
{
    const int texel = std::clamp(int(std::floor(u * 16.0f)), 0, 15);
    return texel == 0 || texel == 15;
}

Vector2f ClipTextureCoordinate(const Vector2f& p)
{
    const Vector3f t = GetGUIClipMatrix().MultiplyPoint3(Vector3f(p.x, p.y, 0));
    return Vector2f(t.x, t.y);
}
} // namespace

TEST_F(GUIClipTest, ARectCutAtTheParentsLeftEdgeKeepsItsContentInPlace)
{
    m_Clip.BeginOnEvent(m_Event);
    m_Clip.Push(m_Event, Rectf(100, 100, 200, 200), Vector2f(0, 0), Vector2f(0, 0), false);
    m_Clip.Push(m_Event, Rectf(-20, 10, 100, 50), Vector2f(0, 0), Vector2f(0, 0), false);
    const GUIClipEntry& top = *m_Clip.GetTop();
    EXPECT_EQ(top.absoluteRect, Rectf(100, 110, 80, 50));
    EXPECT_EQ(top.scrollOffset.x, -20.0f);
    // Local (0, 0) of the child is still 20 left of the parent's edge.
    EXPECT_EQ(m_Clip.UnclipPoint(Vector2f(0, 0)).x, 80.0f);
    EXPECT_EQ(m_Clip.UnclipPoint(Vector2f(0, 0)).y, 110.0f);
    // The event's mouse is local to the top clip, and inside it.
    EXPECT_EQ(m_Event.mousePosition.x, 70.0f);
    EXPECT_EQ(m_Event.mousePosition.y, 20.0f);
    EXPECT_TRUE(m_Clip.GetMouseInsideClip());
    EXPECT_EQ(m_Clip.GetVisibleRect(), Rectf(20, 0, 80, 50));
    // A rect entirely outside its parent is empty.
    m_Clip.Push(m_Event, Rectf(500, 0, 10, 10), Vector2f(0, 0), Vector2f(0, 0), false);
    EXPECT_EQ(m_Clip.GetTop()->absoluteRect.width, 0.0f);
    EXPECT_FALSE(m_Clip.GetMouseInsideClip());
}

TEST_F(GUIClipTest, UnpoppedPushesAreReportedUnlessTheEventWasUsed)
{
    const std::string message =
        "GUI Error: You are pushing more GUIClips than you are popping. Make sure they are balanced)";
    m_Clip.BeginOnEvent(m_Event);
    m_Clip.Push(m_Event, Rectf(0, 0, 10, 10), Vector2f(0, 0), Vector2f(0, 0), false);
    m_Clip.EndOnEvent(m_Event);
    EXPECT_EQ(Logged(message), 1u);
    // The event's mouse is absolute again.
    EXPECT_EQ(m_Event.mousePosition.x, 150.0f);

    m_Clip.BeginOnEvent(m_Event);
    m_Clip.Push(m_Event, Rectf(0, 0, 10, 10), Vector2f(0, 0), Vector2f(0, 0), false);
    m_Event.type = kGUIUsed;
    m_Clip.EndOnEvent(m_Event);
    EXPECT_EQ(Logged(message), 1u);

    m_Clip.BeginOnEvent(m_Event);
    m_Clip.Pop(m_Event);
    EXPECT_EQ(Logged("Invalid GUIClip stack popping"), 1u);
}

// A script's OnGUI that pushed a clip and threw: the GUI owner's end after
// the exception drops the clips and closes the pass, so the next behaviour
// starts with an empty stack and nothing is reported.
TEST_F(GUIClipTest, AnOnGUIThatThrowsLeavesNoClipBehind)
{
    GUIStateInterface& owner = GetGUIStateInterface();
    ImmediateGUIState& state = GetImmediateGUIState();
    void* layout = owner.CreateBehaviourGUIState();
    owner.BeginBehaviourGUI(layout);
    EXPECT_EQ(state.m_GUIDepth, 1);
    state.m_Clip.Push(state.GetCurrentEvent(), Rectf(0, 0, 10, 10), Vector2f(0, 0), Vector2f(0, 0), false);
    state.m_Clip.Push(state.GetCurrentEvent(), Rectf(1, 1, 5, 5), Vector2f(0, 0), Vector2f(0, 0), false);
    owner.EndBehaviourGUIAfterException();
    EXPECT_EQ(state.m_Clip.GetCount(), 0u);
    EXPECT_EQ(state.m_GUIDepth, 0);
    EXPECT_EQ(state.m_IDList, nullptr);

    owner.BeginBehaviourGUI(layout);
    owner.EndBehaviourGUI();
    EXPECT_EQ(Logged("GUI Error"), 0u);
    owner.DeleteBehaviourGUIState(layout);
}

TEST_F(GUIClipTest, AMatrixWithZeroZScaleIsRefusedAndThePreviousOneKept)
{
    m_Clip.BeginOnEvent(m_Event);
    Matrix4x4f twice;
    twice.SetScale(Vector3f(2, 2, 1));
    m_Clip.SetMatrix(m_Event, twice);
    Matrix4x4f flat;
    flat.SetScale(Vector3f(1, 1, 0));
    m_Clip.SetMatrix(m_Event, flat);
    EXPECT_EQ(Logged("Ignoring invalid matrix assinged to GUI.matrix - the matrix needs to be invertible. Did you "
                     "scale by 0 on Z-axis?"),
              1u);
    EXPECT_EQ(m_Clip.GetMatrix().Get(0, 0), 2.0f);
    // The mouse is in the scaled coordinates.
    EXPECT_EQ(m_Event.mousePosition.x, 75.0f);
}

TEST_F(GUIClipTest, ClipRectAndUnclipRectUseDifferentOffsetsInNestedScrolls)
{
    m_Clip.BeginOnEvent(m_Event);
    m_Clip.Push(m_Event, Rectf(10, 10, 300, 300), Vector2f(-5, 0), Vector2f(0, 0), false);
    m_Clip.Push(m_Event, Rectf(10, 10, 100, 100), Vector2f(-7, 0), Vector2f(0, 0), false);
    const Rectf r(1, 2, 3, 4);
    EXPECT_NE(m_Clip.UnclipRect(m_Clip.ClipRect(r)).x, r.x);
}

TEST_F(GUIClipTest, TheClipTextureMatrixMapsTheRectInsideTheRingAndAnEmptyRectOntoIt)
{
    SetGUIClipRect(Rectf(10, 20, 100, 50));
    EXPECT_NEAR(ClipTextureCoordinate(Vector2f(10, 20)).x, 1.0f / 16, 1e-6f);
    EXPECT_NEAR(ClipTextureCoordinate(Vector2f(110, 70)).y, 15.0f / 16, 1e-6f);
    EXPECT_FALSE(OnTheRing(ClipTextureCoordinate(Vector2f(60, 40)).x));
    EXPECT_TRUE(OnTheRing(ClipTextureCoordinate(Vector2f(5, 40)).x));
    EXPECT_TRUE(OnTheRing(ClipTextureCoordinate(Vector2f(60, 75)).y));

    // Width 0 at x 0: a finite matrix, every position on the ring.
    SetGUIClipRect(Rectf(0, 0, 0, 50));
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(std::isfinite(GetGUIClipMatrix().GetPtr()[i])) << i;
    for (const Vector2f& p : {Vector2f(0, 0), Vector2f(-30, 10), Vector2f(5000, 25)})
    {
        const Vector2f uv = ClipTextureCoordinate(p);
        EXPECT_TRUE(OnTheRing(uv.x) && OnTheRing(uv.y));
    }
}
