/*
 * Exercises transforms, and the game objects that carry them: scale kinds, re-parenting, cached
 * world matrices, change notifications, sibling order, repair of bad data and the stored layouts.
 * Probe components write the messages they get into the shared Events list, so the notification
 * tests clear it, make one change and compare the text. The probes' static hook s_OnMessage lets
 * two tests destroy objects in the middle of a walk. It captures locals by reference and must be
 * set back to null before they go away. The layout tests compare written bytes with values built
 * by hand.
 */
#include <cmath>
#include <map>

#include "Runtime/Core/GameObjects/ObjectDestruction.h"
#include "Runtime/Core/GameObjects/Tests/GameObjectTestFixture.h"
#include "Runtime/Serialize/Tests/SerializeTestUtilities.h"

namespace gotest
{
namespace
{
void ExpectNear(const Vector3f& a, const Vector3f& b, float tolerance = 1e-4f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}
// Quaternions q and -q are the same rotation.
void ExpectSameRotation(const Quaternionf& a, const Quaternionf& b)
{
    // This holds for unit quaternions, whose dot product is 1 or -1 when they describe the same
    // rotation.
    EXPECT_NEAR(std::fabs(Dot(a, b)), 1.0f, 1e-5f);
}
} // namespace

TEST_F(GameObjectTest, OwnKindFollowsTheScale)
{
    struct Case
    {
        Vector3f scale;
        int kind;
    };
    // 0 means no scale within a small tolerance, 1 uniform and 2 non-uniform scale; 4 is added
    // when an odd number of axes is negative. A scale of (-2, -2, -2) is therefore 2 + 4 = 6, not
    // 1 + 4. With (-1, -2, 3) the two signs cancel and 2 remains.
    const Case cases[] = {{Vector3f(1, 1.00004f, 0.99997f), 0}, {Vector3f(2, 2, 2), 1}, {Vector3f(-2, -2, -2), 6},
                          {Vector3f(1, 2, 3), 2},                {Vector3f(-1, 2, 3), 6}, {Vector3f(-1, -2, 3), 2}};
    Transform& t = TransformOf(*MakeGameObject("A"));
    for (const Case& c : cases)
    {
        t.SetLocalScale(c.scale);
        EXPECT_EQ(int(t.GetOwnKind()), c.kind) << c.scale.x << " " << c.scale.y << " " << c.scale.z;
    }
    // A mirrored parent with a mirrored child: parity cancels, bit 0 cleared.
    Transform& child = TransformOf(*MakeGameObject("B", true, &t));
    t.SetLocalScale(Vector3f(-2, -2, -2));
    child.SetLocalScale(Vector3f(-3, -3, -3));
    Matrix4x4f m;
    EXPECT_EQ(int(t.GetWorldMatrix(m)), 6);
    // Both transforms are of kind 6 on their own. Combined, the two mirror bits cancel and the
    // non-uniform bit stays, which leaves 2.
    EXPECT_EQ(int(child.GetWorldMatrix(m)), 2);
}

TEST_F(GameObjectTest, SetParentRefusesCyclesAndKeepsTheWorldPose)
{
    GameObject* a = MakeGameObject("A");
    Transform& parent = TransformOf(*a);
    Transform& child = TransformOf(*MakeGameObject("B", true, &parent));
    Transform& grandchild = TransformOf(*MakeGameObject("C", true, &child));
    // The new parent's whole ancestor chain counts, so the transform itself, its child and its
    // grandchild are all refused. A refusal returns false and leaves the current parent as it was.
    EXPECT_FALSE(parent.SetParent(&parent));
    EXPECT_FALSE(parent.SetParent(&child));
    EXPECT_FALSE(parent.SetParent(&grandchild));
    EXPECT_EQ(parent.GetParent(), nullptr);

    // To the current parent: moved to the end of the sibling list.
    Transform& second = TransformOf(*MakeGameObject("D", true, &parent));
    EXPECT_TRUE(child.SetParent(&parent));
    EXPECT_EQ(parent.GetChildPtr(0), &second);
    EXPECT_EQ(parent.GetChildPtr(1), &child);

    // Under a rotated, uniformly scaled parent: position and rotation kept.
    Transform& mover = TransformOf(*MakeGameObject("M"));
    mover.SetPosition(Vector3f(1, 2, 3));
    mover.SetRotation(EulerToQuaternion(Vector3f(0.3f, 0.2f, 0.1f)));
    parent.SetPosition(Vector3f(-4, 5, 0.5f));
    parent.SetRotation(EulerToQuaternion(Vector3f(1.0f, -0.5f, 2.0f)));
    parent.SetLocalScale(Vector3f(2, 2, 2));
    // Taken before the move, as the values that SetParent has to restore.
    const Vector3f position = mover.GetPosition();
    const Quaternionf rotation = mover.GetRotation();
    ASSERT_TRUE(mover.SetParent(&parent));
    ExpectNear(mover.GetPosition(), position);
    ExpectSameRotation(mover.GetRotation(), rotation);
    // To keep a world scale of 1 under a parent scaled by 2, the local scale has to become 0.5.
    ExpectNear(mover.GetWorldScaleLossy(), Vector3f(1, 1, 1));

    // Under a non-uniformly scaled, rotated parent only the diagonal of the
    // world scale survives, and the position is still kept.
    Transform& skewParent = TransformOf(*MakeGameObject("S"));
    skewParent.SetLocalScale(Vector3f(1, 3, 1));
    skewParent.SetRotation(EulerToQuaternion(Vector3f(0, 0, 0.7f)));
    Transform& skewed = TransformOf(*MakeGameObject("K"));
    skewed.SetPosition(Vector3f(2, 0, 0));
    ASSERT_TRUE(skewed.SetParent(&skewParent));
    ExpectNear(skewed.GetPosition(), Vector3f(2, 0, 0));
    const Matrix3x3f world = skewed.GetWorldRotationAndScale();
    Matrix3x3f rotationPart;
    QuaternionToMatrix3x3(skewed.GetRotation(), rotationPart);
    // If the old pose had come back in full, with a world scale of 1, the matrix would equal its
    // rotation part. The parent's stretch along y, turned by 0.7, leaves a difference off the
    // diagonal that a local position, rotation and scale cannot express.
    EXPECT_GT(std::fabs(world.Get(0, 1) - rotationPart.Get(0, 1)), 1e-3f); // skew cannot be undone
}

TEST_F(GameObjectTest, WorldMatricesStayCachedUntilAChange)
{
    // A chain of 100 transforms with invalid caches.
    std::vector<Transform*> chain;
    Transform* parent = nullptr;
    for (int i = 0; i < 100; ++i)
    {
        Transform& t = TransformOf(*MakeGameObject("N", true, parent));
        t.SetLocalPositionRotationScale(Vector3f(0.5f, float(i % 3), -1.0f),
                                        EulerToQuaternion(Vector3f(0.01f * i, 0.02f, -0.015f * i)),
                                        Vector3f(1.01f, 0.99f, 1.0f));
        chain.push_back(&t);
        parent = &t;
    }
    // Sent from the top of the chain, this drops the cached matrices of all 100 transforms, so the
    // test does not depend on what the set-up has filled.
    chain[0]->SendTransformChanged(1);
    Matrix4x4f product = Matrix4x4f::identity;
    // The expected matrix is multiplied up from the local ones, root first, and so does not use
    // the caches under test.
    for (Transform* t : chain)
        product = product * t->GetLocalMatrix();
    Matrix4x4f world;
    // One query at the end of the chain fills part of it: 99 itself, its 30 nearest ancestors 98
    // to 69, and 68. From 67 upwards nothing is stored.
    chain.back()->GetWorldMatrix(world);
    EXPECT_TRUE(Matrix4x4f::CompareApproximately(world, product, 1e-3f));
    // The transform, its 30 nearest ancestors and the 31st (deep walk) are filled.
    for (int i = 99; i >= 68; --i)
        EXPECT_TRUE(chain[i]->IsWorldMatrixCacheValid()) << i;
    EXPECT_FALSE(chain[67]->IsWorldMatrixCacheValid());

    // Transform 50 and those down to 67 have no valid cache at this point, while 68 to 99 do. The
    // invalidation must therefore not stop at a transform that is already invalid, or 99 would
    // keep a stale matrix.
    chain[50]->SetLocalPosition(Vector3f(0, 0, 0));
    EXPECT_FALSE(chain[99]->IsWorldMatrixCacheValid());
    EXPECT_TRUE(chain[49]->IsWorldMatrixCacheValid() == false); // never filled
    EXPECT_TRUE(chain[99]->GetChangedFlag());
}

TEST_F(GameObjectTest, TransformChangedReachesOnlyInterestedComponents)
{
    GameObject* root = MakeGameObject("R");
    GameObject* middle = MakeGameObject("M", true, &TransformOf(*root));
    GameObject* leaf = MakeGameObject("L", true, &TransformOf(*middle));
    AddProbe<MeshRendererProbe>(*root);
    AddProbe<MeshFilterProbe>(*middle); // not interested
    AddProbe<RigidbodyProbe>(*leaf);
    // The flag tells whether the game object has a component that wants the message. It must not
    // end the walk: L below it is interested and has to be reached.
    EXPECT_FALSE(TransformOf(*middle).GetNotifyFlag());
    Events().clear();
    TransformOf(*root).SetLocalScale(Vector3f(2, 2, 2));
    EXPECT_EQ(Events(), (std::vector<std::string> {"R.MeshRenderer:OnTransformChanged(11)",
                                                    "L.Rigidbody:OnTransformChanged(11)"}));
    // The middle transform has no listener, but its cache and its changed flag are updated all the
    // same.
    EXPECT_FALSE(TransformOf(*middle).IsWorldMatrixCacheValid());
    EXPECT_TRUE(TransformOf(*middle).GetChangedFlag());

    Events().clear();
    TransformOf(*root).SetLocalRotation(EulerToQuaternion(Vector3f(0, 1, 0)));
    // R itself only rotates and gets 2. L is carried around by its parent, so its position changes
    // too and it gets 2 + 1 = 3. The scale change above sent the same mask, 11, to both.
    EXPECT_EQ(Events(), (std::vector<std::string> {"R.MeshRenderer:OnTransformChanged(2)",
                                                    "L.Rigidbody:OnTransformChanged(3)"}));
}

// A handler of the walk destroying a transform the walk has not reached yet,
// or its own game object, during a change and during a re-parent (mask 32):
// the walk skips what is gone and still reaches every transform left.
TEST_F(GameObjectTest, TransformChangedWalkSurvivesDestructionByAHandler)
{
    struct Case
    {
        const char* name;
        const char* destroyed; // by A's handler
        bool reparent;         // the walk of a re-parent, else of a rotation
        std::vector<std::string> events;
    };
    const Case cases[] = {
        {"later sibling", "B", false, {"A.Rigidbody:OnTransformChanged(3)", "C.Rigidbody:OnTransformChanged(3)"}},
        {"itself", "A", false, {"A.Rigidbody:OnTransformChanged(3)", "B.Rigidbody:OnTransformChanged(3)",
                                "C.Rigidbody:OnTransformChanged(3)"}},
        {"later sibling on re-parent", "B", true,
         {"A.Rigidbody:OnTransformChanged(33)", "C.Rigidbody:OnTransformChanged(33)"}},
        // The re-parent also refreshes the activation of the game object that
        // was just destroyed: it must be skipped, not touched.
        {"itself on re-parent", "A", true,
         {"A.Rigidbody:OnTransformChanged(33)", "B.Rigidbody:OnTransformChanged(33)",
          "C.Rigidbody:OnTransformChanged(33)"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameObject* root = MakeGameObject("R");
        GameObject* newParent = MakeGameObject("P");
        std::map<std::string, GameObject*> byName;
        for (const char* name : {"A", "B", "C"})
        {
            // Created in the order A, B, C, so that B and C still lie ahead of the walk when A's
            // handler runs.
            byName[name] = MakeGameObject(name, true, &TransformOf(*root));
            AddProbe<RigidbodyProbe>(*byName[name]);
        }
        MakeGameObject("A1", true, &TransformOf(*byName["A"])); // the walk looks below A after its handler
        // Kept as an id because the pointer in byName is no longer usable once the object is
        // destroyed.
        const int destroyedID = byName[c.destroyed]->GetInstanceID();
        // A re-parent also sends notifications with other masks while it restores the pose.
        // Matching the mask makes the destruction happen in the parenting walk, where 32 + 1 = 33.
        // The opening bracket is part of the text, so "(33)" is not taken for "(3)".
        const std::string trigger = c.reparent ? "(33)" : "(3)";
        bool done = false;
        RigidbodyProbe::s_OnMessage = [&](RigidbodyProbe& self, int) {
            // The probe has logged its event before the hook runs, so the last entry belongs to
            // the message being handled.
            const std::string& last = Events().back();
            if (!done && self.GetGameObject().GetName() == std::string("A") &&
                last.compare(last.size() - trigger.size(), trigger.size(), trigger) == 0)
            {
                done = true;
                DestroyObjectChecked(byName[c.destroyed]);
            }
        };
        Events().clear();
        if (c.reparent)
            ASSERT_TRUE(TransformOf(*root).SetParent(&TransformOf(*newParent)));
        else
            TransformOf(*root).SetLocalRotation(EulerToQuaternion(Vector3f(0, 1, 0)));
        RigidbodyProbe::s_OnMessage = nullptr;
        // Without this check a case could pass although its handler never destroyed anything.
        EXPECT_TRUE(done);
        EXPECT_EQ(Object::FindByInstanceID(destroyedID), nullptr);
        std::vector<std::string> seen;
        for (const std::string& e : Events())
            if (e.size() > trigger.size() + 18 && e.find("OnTransformChanged" + trigger) != std::string::npos)
                seen.push_back(e);
        EXPECT_EQ(seen, c.events);
        DestroyObjectChecked(newParent);
    }
}

// A broadcast whose handler destroys part of the hierarchy being walked goes
// on with what is left and never reads a freed transform.
TEST_F(GameObjectTest, BroadcastOutlivesAHandlerThatDestroysTheHierarchy)
{
    struct Case
    {
        const char* what;
        const char* destroyed;
        std::vector<std::string> delivered;
    };
    // Just the destroyed part drops out. With the root gone, nothing follows A. With A gone, its
    // child A1 gets nothing but B still does. With B gone, A1 is still reached.
    const Case cases[] = {
        {"the root", "R", {"R.MeshRenderer:OnLayersChanged(0)", "A.MeshRenderer:OnLayersChanged(0)"}},
        {"itself", "A",
         {"R.MeshRenderer:OnLayersChanged(0)", "A.MeshRenderer:OnLayersChanged(0)", "B.MeshRenderer:OnLayersChanged(0)"}},
        {"a later sibling", "B",
         {"R.MeshRenderer:OnLayersChanged(0)", "A.MeshRenderer:OnLayersChanged(0)", "A1.MeshRenderer:OnLayersChanged(0)"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::map<std::string, GameObject*> byName;
        byName["R"] = MakeGameObject("R");
        AddProbe<MeshRendererProbe>(*byName["R"]);
        for (const char* name : {"A", "B"})
        {
            byName[name] = MakeGameObject(name, true, &TransformOf(*byName["R"]));
            AddProbe<MeshRendererProbe>(*byName[name]);
        }
        GameObject* a1 = MakeGameObject("A1", true, &TransformOf(*byName["A"]));
        AddProbe<MeshRendererProbe>(*a1);
        // In the first case the handler destroys the root, so the clean-up below asks for it by id
        // and finds nothing instead of following a dead pointer.
        const int rootID = byName["R"]->GetInstanceID();
        bool done = false;
        MeshRendererProbe::s_OnMessage = [&](MeshRendererProbe& self, int) {
            if (!done && self.GetGameObject().GetName() == std::string("A"))
            {
                done = true;
                DestroyObjectChecked(byName[c.destroyed]);
            }
        };
        Events().clear();
        MessageData nothing;
        TransformOf(*byName["R"]).BroadcastMessage(kLayersChanged, nothing);
        MeshRendererProbe::s_OnMessage = nullptr;
        std::vector<std::string> delivered;
        // Creating and destroying objects can log other messages; just the broadcast one is
        // compared.
        for (const std::string& e : Events())
            if (e.find(":OnLayersChanged") != std::string::npos)
                delivered.push_back(e);
        EXPECT_EQ(delivered, c.delivered);
        if (Object* root = Object::FindByInstanceID(rootID))
            DestroyObjectChecked(root);
    }
}

TEST_F(GameObjectTest, SiblingOrderOperations)
{
    Transform& parent = TransformOf(*MakeGameObject("P"));
    GameObject* a = MakeGameObject("A", true, &parent);
    MakeGameObject("B", true, &parent);
    GameObject* c = MakeGameObject("C", true, &parent);
    AddProbe<RigidbodyProbe>(*a);
    // A negative index is clamped to 0, so C moves to the front and the order becomes C, A, B.
    TransformOf(*c).SetSiblingIndex(-5);
    EXPECT_EQ(parent.GetChildPtr(0), &TransformOf(*c));
    // A is now in the middle: setting its own index still notifies with 32.
    ASSERT_EQ(TransformOf(*a).GetSiblingIndex(), 1);
    Events().clear();
    TransformOf(*a).SetSiblingIndex(1);
    EXPECT_EQ(Events(), (std::vector<std::string> {"A.Rigidbody:OnTransformChanged(32)"}));
    TransformOf(*a).SetAsLastSibling();
    EXPECT_EQ(TransformOf(*a).GetSiblingIndex(), 2);
}

TEST_F(GameObjectTest, InverseTransformPointOfAZeroScaleAxisIsZero)
{
    Transform& t = TransformOf(*MakeGameObject("A"));
    t.SetLocalScale(Vector3f(0, 1, 1));
    t.SetPosition(Vector3f(3, 4, 5));
    // The zero scale on x cannot be inverted. The offset 10 - 3 = 7 must give exactly 0 there, not
    // infinity or NaN, while the other axes convert as usual: y is 6 - 4 = 2.
    EXPECT_EQ(t.InverseTransformPoint(Vector3f(10, 4, 5)).x, 0.0f);
    ExpectNear(t.InverseTransformPoint(Vector3f(10, 6, 5)), Vector3f(0, 2, 0));
}

TEST_F(GameObjectTest, CheckConsistencyRepairsChildListsAndBreaksParentCycles)
{
    // Infinite and NaN stored values become 0; the rotation is normalised.
    Transform& broken = TransformOf(*MakeGameObject("X"));
    broken.SetLocalPositionRotationScale(Vector3f(INFINITY, 1, NAN), Quaternionf(0, 0, 0, 2), Vector3f(1, -INFINITY, 1));
    broken.CheckConsistency();
    // Bad values are replaced one by one: the 1 between the infinity and the NaN survives, and so
    // do the two good scale values. The rotation (0, 0, 0, 2) is divided by its length, 2.
    ExpectNear(broken.GetLocalPosition(), Vector3f(0, 1, 0));
    ExpectNear(broken.GetLocalScale(), Vector3f(1, 0, 1));
    EXPECT_EQ(broken.GetLocalRotation(), Quaternionf(0, 0, 0, 1));

    Transform& parent = TransformOf(*MakeGameObject("P"));
    Transform& child = TransformOf(*MakeGameObject("C", true, &parent));
    // Together with the link made by MakeGameObject the child is now listed three times. The
    // repair keeps one link and reports once, however many it removes.
    parent.GetChildrenInternal().push_back(LazyPtr<Transform>(&child));
    parent.GetChildrenInternal().push_back(LazyPtr<Transform>(&child));
    CapturedLog::Messages().clear();
    parent.CheckConsistency();
    EXPECT_EQ(parent.GetChildCount(), 1);
    EXPECT_EQ(CapturedLog::Count("CheckConsistency: Transform child is linked multiple times to parent; removed "
                                 "extraneous links from parent"),
              1u);

    // A loop read from a file: A's parent is B, B's parent is A.
    Transform& a = TransformOf(*MakeGameObject("A"));
    Transform& b = TransformOf(*MakeGameObject("B"));
    // These setters store the id without the cycle check of SetParent, which would refuse the
    // second link. That gives the state a damaged file can leave behind.
    a.SetParentInstanceIDInternal(b.GetInstanceID());
    b.SetParentInstanceIDInternal(a.GetInstanceID());
    a.GetChildrenInternal().push_back(LazyPtr<Transform>(&b));
    b.GetChildrenInternal().push_back(LazyPtr<Transform>(&a));
    // Before the repair, invalidating either side, notifying a change and
    // broadcasting a message all end (each transform once).
    a.InvalidateHierarchy();
    b.InvalidateHierarchy();
    // Each of these walks down the child lists, which now form a ring. If they did not notice
    // transforms already visited, the test would hang or overflow the stack here.
    a.SendTransformChanged(kPositionChanged);
    MessageData nothing;
    b.BroadcastMessage(kApplicationFocus, nothing);
    EXPECT_FALSE(a.IsWorldMatrixCacheValid());
    EXPECT_FALSE(b.IsWorldMatrixCacheValid());
    CapturedLog::Messages().clear();
    // The order decides which link is cut. A is checked first, finds itself again through B and
    // loses its parent; by the time B is checked, the chain from B ends at A.
    a.CheckConsistency();
    b.CheckConsistency();
    EXPECT_EQ(CapturedLog::Count("CheckConsistency: Transform parent chain loops (A -> B -> A). Removed the parent "
                                 "of \"A\"."),
              1u);
    EXPECT_EQ(a.GetParent(), nullptr);
    EXPECT_EQ(b.GetParent(), &a);
    // A no longer names B as its parent, so the entry for A in B's child list is dropped. The
    // other direction, B under A, is consistent and stays.
    EXPECT_EQ(b.GetChildCount(), 0);
    EXPECT_EQ(a.GetChildCount(), 1);
    EXPECT_FLOAT_EQ(b.GetPosition().x, 0.0f); // walks end
}

// The streamed layout: the component's reference, 28 bytes of floats, the
// child count, one reference per child, the father. Without the file flag a
// reference is (instance id, 0).
TEST_F(GameObjectTest, TransformStreamedLayout)
{
    GameObject* go = MakeGameObject("A");
    Transform& t = TransformOf(*go);
    Transform& child = TransformOf(*MakeGameObject("C", true, &t));
    t.SetLocalPosition(Vector3f(1.0f, 2.0f, 3.0f));
    std::vector<UInt8> bytes = WriteToBytes(t);
    // Copies the bytes as they lie in memory, so the expected data has the byte order of the
    // machine that runs the test.
    auto word = [](int32_t v) {
        std::vector<UInt8> out(4);
        std::memcpy(out.data(), &v, 4);
        return out;
    };
    auto fl = [&](float f) {
        int32_t v;
        std::memcpy(&v, &f, 4);
        return word(v);
    };
    std::vector<UInt8> expected;
    // In order: the game object as (id, 0), the rotation (0, 0, 0, 1), the position (1, 2, 3), the
    // scale (1, 1, 1), one child, that child as (id, 0), and a null father as (0, 0). That makes
    // 17 words of 4 bytes, 68 bytes in all.
    for (const std::vector<UInt8>& part :
         {word(go->GetInstanceID()), word(0), fl(0), fl(0), fl(0), fl(1), fl(1), fl(2), fl(3), fl(1), fl(1), fl(1),
          word(1), word(child.GetInstanceID()), word(0), word(0), word(0)})
        expected.insert(expected.end(), part.begin(), part.end());
    EXPECT_EQ(bytes, expected);

    // Read back: references in the lazy form, kind recomputed.
    Transform* copy = static_cast<Transform*>(Object::Produce(ClassID::Transform, 0, kMemBaseObject, kCreateObjectDefault));
    ReadFromBytes<false>(bytes, *copy);
    // A set lowest bit marks the value as an instance id that has not been resolved to a pointer.
    // The raw value is checked before GetChildPtr goes through the reference.
    EXPECT_EQ(copy->GetChildrenInternal()[0].GetRawValue(), intptr_t(child.GetInstanceID()) | 1);
    EXPECT_EQ(copy->GetChildPtr(0), &child);
    EXPECT_EQ(copy->GetGameObjectPtr(), go);
    ExpectNear(copy->GetLocalPosition(), Vector3f(1, 2, 3));
    // The kind is not part of the stream: reading has to derive it from the scale, and (1, 1, 1)
    // gives 0.
    EXPECT_EQ(int(copy->GetOwnKind()), 0);
}

TEST_F(GameObjectTest, GameObjectTypeTreeAndStreamedLayout)
{
    GameObject* go = MakeGameObject("Ab");
    go->SetLayer(3);
    go->SetTag(7);
    TypeTree tree;
    BuildTypeTree(*go, tree);
    EXPECT_EQ(tree.m_Name, "Base");
    EXPECT_EQ(tree.m_Type, "GameObject");
    EXPECT_EQ(tree.m_Version, 4);
    std::vector<std::string> fields;
    for (const TypeTree& child : tree.m_Children)
        fields.push_back(child.m_Name + ":" + child.m_Type);
    EXPECT_EQ(fields, (std::vector<std::string> {"m_Component:vector", "m_Layer:unsigned int", "m_Name:string",
                                                  "m_Tag:UInt16", "m_IsActive:bool"}));
    // Goes from m_Component to its array node and on to that node's last child, which describes
    // one element: a class id paired with a reference to the component.
    const TypeTree& data = tree.m_Children.front().m_Children.front().m_Children.back();
    EXPECT_EQ(data.m_Type, "pair");
    EXPECT_EQ(data.m_Children.front().m_Type, "int");
    EXPECT_EQ(data.m_Children.back().m_Type, "PPtr<Component>");

    std::vector<UInt8> bytes = WriteToBytes(*go);
    // count 1, (4, transform id, 0), layer 3, name "Ab" padded, tag 7, active 1.
    ASSERT_EQ(bytes.size(), 4u + 12u + 4u + 8u + 2u + 1u);
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[4], 4);
    EXPECT_EQ(bytes[16], 3);
    EXPECT_EQ(bytes[20], 2);
    EXPECT_EQ(bytes[24], 'A');
    EXPECT_EQ(bytes[25], 'b');
    EXPECT_EQ(bytes[28], 7);
    EXPECT_EQ(bytes[30], 1);
}
TEST_F(GameObjectTest, OldPersistentGameObjectsReadActive)
{
    // Stored with version 3 and m_IsActive false: a persistent game object
    // reads active; a current version keeps the stored flag.
    GameObject* source = MakeGameObject("Old", false);
    TypeTree tree;
    BuildTypeTree(*source, tree);
    std::vector<UInt8> bytes = WriteToBytes(*source);
    for (int version : {3, 4})
    {
        // Both rounds read the same bytes and differ in the version written into the tree, so a
        // different result can come from the version rule alone.
        tree.m_Version = version;
        GameObject* target = static_cast<GameObject*>(Object::Produce(ClassID::GameObject, 0, kMemBaseObject, kCreateObjectDefault));
        // Has to be set before the read, because the rule for old versions applies to persistent
        // game objects and is decided while reading.
        target->SetPersistent(true);
        SafeReadFromBytes(bytes, tree, *target);
        EXPECT_STREQ(target->GetName(), "Old");
        // The stored flag is false in both rounds: version 3 overrides it with true, version 4
        // keeps it.
        EXPECT_EQ(target->IsSelfActive(), version == 3) << version;
    }
}
} // namespace gotest
