// RectTransform: its stored form typed by hand, the layout against a parent
// rect, what a change sends and reaches, and re-parenting.

#include "Runtime/Core/GameObjects/ObjectDestruction.h"
#include "Runtime/Serialize/Tests/HandTypedBytes.h"
#include "Runtime/Serialize/Tests/SerializeTestUtilities.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureFormat.h"
#include "Runtime/UI/Tests/UITestFixture.h"

using namespace uitest;
using namespace HandTypedBytes;

namespace
{
// Compares the four members one by one, so a failed check names the member that differs and the
// others are still checked. The last two arguments are a size, not a far corner. EXPECT_FLOAT_EQ
// allows for the last bits of rounding in the layout arithmetic.
void ExpectRect(const Rectf& rect, float x, float y, float width, float height)
{
    EXPECT_FLOAT_EQ(rect.x, x);
    EXPECT_FLOAT_EQ(rect.y, y);
    EXPECT_FLOAT_EQ(rect.width, width);
    EXPECT_FLOAT_EQ(rect.height, height);
}

// Tests that need a parent start from NewParentRect, whose uneven 200 x 100 size makes a mix-up of
// width and height visible in the numbers.
class RectTransformTest : public UITest
{
protected:
    // A root whose rect is (0, 0, 200, 100): its pivot at its lower left.
    Kavio::GameObject& NewParentRect()
    {
        // Created without a parent, so its size delta is its whole size. With the pivot at (0, 0)
        // its rect starts at the origin, and points in the parent's rect read directly as the
        // children's local positions.
        Kavio::GameObject& parent = NewObject("Parent");
        RectOf(parent).SetPivot(Vector2f(0.0f, 0.0f));
        RectOf(parent).SetSizeDelta(Vector2f(200.0f, 100.0f));
        return parent;
    }
};
} // namespace

TEST_F(RectTransformTest, StoredFormInBothByteOrders)
{
    for (bool big : {false, true})
    {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        // Twelve four-byte values in stored order, 48 bytes in all. The floats are exact in
        // binary, so the checks below can compare with plain equality.
        const Bytes bytes = Join({
            I32(0, big), I32(0, big),         // m_GameObject
            F32(0.25f, big), F32(0.5f, big),  // m_AnchorMin
            F32(0.75f, big), F32(1.0f, big),  // m_AnchorMax
            F32(-3.0f, big), F32(4.5f, big),  // m_Position
            F32(120.0f, big), F32(40.0f, big), // m_SizeDelta
            F32(0.0f, big), F32(1.0f, big),   // m_Pivot
        });
        RectTransform& rect =
            *static_cast<RectTransform*>(Object::Produce(ClassID::RectTransform, 0, kMemBaseObject, kCreateObjectDefault));
        // The byte order is a template argument, so the runtime flag has to choose between two
        // instantiations. The returned count must equal the whole input: a field too many or too
        // few fails here even if the values happen to match.
        EXPECT_EQ(big ? ReadFromBytes<true>(bytes, rect) : ReadFromBytes<false>(bytes, rect), bytes.size());
        EXPECT_EQ(rect.GetAnchorMin(), Vector2f(0.25f, 0.5f));
        EXPECT_EQ(rect.GetAnchorMax(), Vector2f(0.75f, 1.0f));
        EXPECT_EQ(rect.GetPosition(), Vector2f(-3.0f, 4.5f));
        EXPECT_EQ(rect.GetSizeDelta(), Vector2f(120.0f, 40.0f));
        EXPECT_EQ(rect.GetPivot(), Vector2f(0.0f, 1.0f));
        // Writing the object back must give the same bytes, which ties the writer to the same
        // field order and byte order as the reader.
        EXPECT_EQ(big ? WriteToBytesInOrder<true>(rect) : WriteToBytesInOrder<false>(rect), bytes);

        TypeTree tree;
        BuildTypeTree(rect, tree);
        // Asserted rather than expected, because the loop below steps through the children without
        // checking for the end.
        ASSERT_EQ(tree.m_Children.size(), 6u);
        const char* names[] = {"m_AnchorMin", "m_AnchorMax", "m_Position", "m_SizeDelta", "m_Pivot"};
        // Skips the first child, the m_GameObject entry, which leaves the five vectors.
        auto child = std::next(tree.m_Children.begin());
        for (int i = 0; i < 5; ++i, ++child)
        {
            EXPECT_EQ(child->m_Name, names[i]);
            EXPECT_EQ(child->m_Type, "Vector2f");
        }
        Object::Delete(&rect);
    }
}

TEST_F(RectTransformTest, DefaultsUnderAParentRect)
{
    Kavio::GameObject& parent = NewParentRect();
    ExpectRect(RectOf(parent).GetRect(), 0, 0, 200, 100);
    Kavio::GameObject& child = NewObject("Child", &parent);
    // In the parent's rect (50, 0, 100, 100); cached relative to the pivot.
    ExpectRect(RectOf(child).GetRect(), -50, -50, 100, 100);
    // The anchors meet at the parent's centre, (100, 50), and the position is zero, so the pivot
    // point lands there. The rect starts at 100 - 50 = 50 and 50 - 50 = 0 in the parent.
    EXPECT_EQ(TransformOf(child).GetLocalPosition(), Vector3f(100, 50, 0));
}

TEST_F(RectTransformTest, StretchAnchorsInsetBySizeDelta)
{
    Kavio::GameObject& parent = NewParentRect();
    Kavio::GameObject& child = NewObject("Child", &parent);
    RectTransform& rect = RectOf(child);
    rect.SetAnchorMin(Vector2f(0, 0));
    rect.SetAnchorMax(Vector2f(1, 1));
    rect.SetSizeDelta(Vector2f(0, 0));
    // With the anchors at the parent's corners, the size is the anchored span plus the size delta:
    // 200 + 0 by 100 + 0. The centred pivot puts the rect's corner at (-100, -50).
    ExpectRect(rect.GetRect(), -100, -50, 200, 100);
    rect.SetSizeDelta(Vector2f(-20, -20));
    // (10, 10, 180, 80) in the parent: 10 in from each side.
    ExpectRect(rect.GetRect(), -90, -40, 180, 80);
    // The inset is even on both sides of the centred pivot, so the pivot point stays at the
    // parent's centre.
    EXPECT_EQ(TransformOf(child).GetLocalPosition(), Vector3f(100, 50, 0));
}

TEST_F(RectTransformTest, WithoutAParentRectTheRectIsTheSizeDeltaAroundThePosition)
{
    Kavio::GameObject& go = NewObject("Alone");
    RectTransform& rect = RectOf(go);
    rect.SetPosition(Vector2f(30, 40));
    rect.SetPivot(Vector2f(0.25f, 0.5f));
    // The default size of 100 x 100 stays, and the corner is minus pivot times size: -0.25 x 100 =
    // -25 and -0.5 x 100 = -50. The position shows up only in the transform.
    ExpectRect(rect.GetRect(), -25, -50, 100, 100);
    EXPECT_EQ(TransformOf(go).GetLocalPosition(), Vector3f(30, 40, 0));
}

TEST_F(RectTransformTest, AddedByCodeTheLocalPositionBecomesThePositionAndZIsKept)
{
    Kavio::GameObject* go = CreateGameObject("Placed", "Transform", nullptr);
    go->QueryTransform()->SetLocalPosition(Vector3f(7, 8, 9));
    AddComponent(*go, int(ClassID::RectTransform));
    // The rect transform's position has two components, so the 9 in z can live only in the
    // transform and must survive the layout.
    EXPECT_EQ(RectOf(*go).GetPosition(), Vector2f(7, 8));
    EXPECT_EQ(go->QueryTransform()->GetLocalPosition(), Vector3f(7, 8, 9));
}

TEST_F(RectTransformTest, WhatAChangeSendsAndReaches)
{
    Kavio::GameObject& parent = NewParentRect();
    Kavio::GameObject& child = NewObject("Child", &parent);
    Kavio::GameObject& grandchild = NewObject("Grandchild", &child);
    // The probe sits on the grandchild while the changes are made on the child, so a count of 1
    // shows that the message travelled down the hierarchy.
    AddComponent(grandchild, kProbeClassID);
    RectTransform& rect = RectOf(child);
    ExpectRect(RectOf(grandchild).GetRect(), -50, -50, 100, 100);

    // An equal value changes nothing and sends nothing.
    Counts() = MessageCounts();
    // These are the values the child already has by default.
    rect.SetSizeDelta(Vector2f(100, 100));
    rect.SetPivot(Vector2f(0.5f, 0.5f));
    EXPECT_EQ(Counts().dimensionsChanged, 0);

    // A new size reaches the grandchild's rect and sends the message over
    // the hierarchy.
    rect.SetSizeDelta(Vector2f(60, 40));
    EXPECT_EQ(Counts().dimensionsChanged, 1);
    // Stretched over the child with no inset, the grandchild takes on its 60 x 40 size, so later
    // changes to the child's rect would show here.
    RectOf(grandchild).SetAnchorMin(Vector2f(0, 0));
    RectOf(grandchild).SetAnchorMax(Vector2f(1, 1));
    RectOf(grandchild).SetSizeDelta(Vector2f(0, 0));
    RectOf(grandchild).SetPosition(Vector2f(0, 0));
    ExpectRect(RectOf(grandchild).GetRect(), -30, -20, 60, 40);

    // A move of the pivot point alone (the position): the local position
    // moves, the rect relative to the pivot stays, so the children are not
    // updated; the message still goes out.
    Counts() = MessageCounts();
    const Vector3f before = TransformOf(child).GetLocalPosition();
    const Vector3f grandchildBefore = TransformOf(grandchild).GetLocalPosition();
    rect.SetPosition(Vector2f(10, 5));
    EXPECT_EQ(Counts().dimensionsChanged, 1);
    EXPECT_EQ(TransformOf(child).GetLocalPosition(), before + Vector3f(10, 5, 0));
    ExpectRect(rect.GetRect(), -30, -20, 60, 40);
    EXPECT_EQ(TransformOf(grandchild).GetLocalPosition(), grandchildBefore);
    ExpectRect(RectOf(grandchild).GetRect(), -30, -20, 60, 40);

    // The pivot moves the rect around the anchors' reference point: the
    // rect changes, and with it the children.
    rect.SetPivot(Vector2f(0, 0));
    ExpectRect(rect.GetRect(), 0, 0, 60, 40);
    ExpectRect(RectOf(grandchild).GetRect(), -30, -20, 60, 40);
    // The child's rect now runs from (0, 0) to (60, 40), so its centre, where the grandchild's
    // pivot point sits, moves from (0, 0) to (30, 20). The grandchild's own rect is relative to
    // that point and stays the same.
    EXPECT_EQ(TransformOf(grandchild).GetLocalPosition(), Vector3f(30, 20, 0));
}

TEST_F(RectTransformTest, RemovingTheComponentSendsRemoved)
{
    Kavio::GameObject& go = NewObject("Go");
    AddComponent(go, kProbeClassID);
    // Cleared after the setup, so only messages from the destruction count.
    Counts() = MessageCounts();
    DestroyObjectChecked(&RectOf(go));
    EXPECT_EQ(Counts().removed, 1);
}

TEST_F(RectTransformTest, ReparentingKeepsTheWorldPositionAndTheSize)
{
    Kavio::GameObject& first = NewParentRect();
    Kavio::GameObject& second = NewObject("Second");
    TransformOf(second).SetLocalPosition(Vector3f(500, 300, 0));
    TransformOf(second).SetLocalScale(Vector3f(2, 2, 2));
    // A width and scale unlike the first parent's, so that keeping the old local values would move
    // and resize the child.
    RectOf(second).SetSizeDelta(Vector2f(400, 40));

    Kavio::GameObject& child = NewObject("Child", &first);
    RectOf(child).SetAnchorMin(Vector2f(0, 0));
    RectOf(child).SetAnchorMax(Vector2f(1, 0));
    // The width is 200 - 50 = 150. The anchors share one height, so the height is the size delta's
    // 30 alone.
    RectOf(child).SetSizeDelta(Vector2f(-50, 30));
    const Vector3f world = TransformOf(child).GetPosition();
    const Rectf rect = RectOf(child).GetRect();

    ASSERT_TRUE(TransformOf(child).SetParent(&TransformOf(second)));
    const Vector3f after = TransformOf(child).GetPosition();
    EXPECT_NEAR(after.x, world.x, 1e-3f);
    EXPECT_NEAR(after.y, world.y, 1e-3f);
    // With the same anchors and size delta the width under the second parent would be 400 - 50 =
    // 350, so staying at 150 means the stored layout was adapted to the new parent.
    EXPECT_FLOAT_EQ(RectOf(child).GetRect().width, rect.width);
    EXPECT_FLOAT_EQ(RectOf(child).GetRect().height, rect.height);

    // Back to no parent from under the scaled one: the world position stays.
    const Vector3f scaledWorld = TransformOf(child).GetPosition();
    ASSERT_TRUE(TransformOf(child).SetParent(nullptr));
    EXPECT_NEAR(TransformOf(child).GetPosition().x, scaledWorld.x, 1e-3f);
    EXPECT_NEAR(TransformOf(child).GetPosition().y, scaledWorld.y, 1e-3f);
}

TEST_F(RectTransformTest, ASpriteRendererGivesItsSpritesSizeAndPivot)
{
    Texture2D* texture =
        static_cast<Texture2D*>(Object::Produce(ClassID::Texture2D, 0, kMemTexture, kCreateObjectDefault));
    texture->Reset();
    ASSERT_TRUE(texture->InitTexture(64, 32, kTexFormatRGBA32, 0));
    Sprite* sprite = static_cast<Sprite*>(Object::Produce(ClassID::Sprite, 0, kMemSprites, kCreateObjectDefault));
    // 64 x 32 pixels at 32 pixels a unit: 2 x 1, the pivot a quarter in.
    sprite->Initialize(texture, Rectf(0, 0, 64, 32), Vector2f(0.25f, 0.0f), 32.0f, 0, 0, Vector4f());

    Kavio::GameObject* go = CreateGameObject("Sprite", "Transform", "SpriteRenderer", nullptr);
    // The sprite is assigned before the rect transform is added, so it is already there when the
    // initial size and pivot are chosen.
    static_cast<SpriteRenderer*>(go->QueryComponentByClassID(ClassID::SpriteRenderer))->SetSprite(PPtr<Sprite>(sprite));
    AddComponent(*go, int(ClassID::RectTransform));
    EXPECT_EQ(RectOf(*go).GetSizeDelta(), Vector2f(2, 1));
    EXPECT_EQ(RectOf(*go).GetPivot(), Vector2f(0.25f, 0.0f));

    // Without a sprite: one unit square.
    Kavio::GameObject* empty = CreateGameObject("Empty", "Transform", "SpriteRenderer", nullptr);
    AddComponent(*empty, int(ClassID::RectTransform));
    // The sprite renderer alone makes the difference here: a rect transform on an object without
    // one starts at 100 x 100.
    EXPECT_EQ(RectOf(*empty).GetSizeDelta(), Vector2f(1, 1));
    EXPECT_EQ(RectOf(*empty).GetPivot(), Vector2f(0.5f, 0.5f));
}
