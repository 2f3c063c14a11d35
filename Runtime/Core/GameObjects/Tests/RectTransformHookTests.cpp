// The UI module's two re-parenting hooks, called by Transform::SetParent for
// a game object that carries a rect transform (class 224).

#include "Runtime/Core/GameObjects/ObjectDestruction.h"
#include "Runtime/Interfaces/RectTransformInterface.h"
#include "Runtime/Core/GameObjects/Tests/GameObjectTestFixture.h"

using namespace gotest;

namespace
{
// Records each hook with the transform's world position as the hook sees it
// and hands the saved state from the first to the second.
class RecordingRectTransformOwner : public RectTransformInterface
{
public:
    explicit RecordingRectTransformOwner(Transform& transform) : m_Transform(transform) {}
    void BeforeReparent(Kavio::Component& rect, RectTransformReparentState& saved) override
    {
        const Vector3f position = m_Transform.GetPosition();
        saved.worldPosition[0] = position.x;
        saved.rectangle[3] = 7;
        Events().push_back(Format("before(%d) at x=%g", rect.GetClassID(), m_Transform.GetPosition().x));
    }
    void AfterReparent(Kavio::Component& rect, const RectTransformReparentState& saved) override
    {
        Events().push_back(Format("after(%d) saved x=%g rect=%g, at x=%g", rect.GetClassID(), saved.worldPosition[0],
                                  saved.rectangle[3], m_Transform.GetPosition().x));
        if (onAfter)
            onAfter();
    }
    std::function<void()> onAfter;

private:
    Transform& m_Transform;
};

struct RectTransformHooks : GameObjectTest
{
    void TearDown() override
    {
        SetRectTransformInterface(nullptr);
        GameObjectTest::TearDown();
    }
};
} // namespace

TEST_F(RectTransformHooks, SetParentCallsTheHooksAroundTheRestoredWorldPoseAndBeforeTheParentingNotice)
{
    Transform& parent = TransformOf(*MakeGameObject("P"));
    parent.SetPosition(Vector3f(10, 0, 0));
    GameObject* ui = MakeGameObject("U");
    AddProbe<MeshRendererProbe>(*ui); // listens to OnTransformChanged
    Kavio::Component* rect = static_cast<Kavio::Component*>(Object::Produce(ClassID::RectTransform, 0, kMemBaseObject, kCreateObjectDefault));
    ui->AddComponentInternal(rect);
    Transform& moved = TransformOf(*ui);
    moved.SetPosition(Vector3f(3, 0, 0));

    // Without a UI module the rect transform is a plain component.
    ASSERT_TRUE(moved.SetParent(&parent));
    ASSERT_TRUE(moved.SetParent(nullptr));

    RecordingRectTransformOwner owner(moved);
    SetRectTransformInterface(&owner);
    Events().clear();
    ASSERT_TRUE(moved.SetParent(&parent));
    ASSERT_GE(Events().size(), 3u);
    EXPECT_EQ(Events().front(), "before(224) at x=3");
    // After the pose notifications, before the parenting one (mask 32).
    const std::vector<std::string> tail(Events().end() - 2, Events().end());
    EXPECT_EQ(tail, (std::vector<std::string> {"after(224) saved x=3 rect=7, at x=3",
                                               "U.MeshRenderer:OnTransformChanged(32)"}));
    EXPECT_EQ(moved.GetLocalPosition().x, -7.0f);

    // A game object without a rect transform is left to itself.
    Events().clear();
    Transform& plain = TransformOf(*MakeGameObject("N"));
    ASSERT_TRUE(plain.SetParent(&parent));
    EXPECT_TRUE(Events().empty());
}

TEST_F(RectTransformHooks, ARectTransformDestroyedDuringTheReparentGetsNoSecondHook)
{
    Transform& parent = TransformOf(*MakeGameObject("P"));
    GameObject* ui = MakeGameObject("U");
    AddProbe<MeshRendererProbe>(*ui);
    Kavio::Component* rect = static_cast<Kavio::Component*>(Object::Produce(ClassID::RectTransform, 0, kMemBaseObject, kCreateObjectDefault));
    ui->AddComponentInternal(rect);
    Transform& moved = TransformOf(*ui);
    RecordingRectTransformOwner owner(moved);
    SetRectTransformInterface(&owner);
    // A listener removes the rect transform while the pose is restored.
    MeshRendererProbe::s_OnMessage = [&](MeshRendererProbe&, int) {
        if (Kavio::Component* found = ui->QueryComponentByClassID(224))
            DestroyObjectChecked(found);
    };
    Events().clear();
    ASSERT_TRUE(moved.SetParent(&parent));
    MeshRendererProbe::s_OnMessage = nullptr;
    for (const std::string& event : Events())
        EXPECT_EQ(event.find("after("), std::string::npos) << event;
    EXPECT_EQ(Events().front(), "before(224) at x=0");
}
