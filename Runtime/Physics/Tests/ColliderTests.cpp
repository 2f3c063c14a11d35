// Colliders: where the shape lives (a child's on its body's actor, a
// reparented one on a static actor of its own, a released body's colliders
// moving up), world-scaled dimensions from the kit's documented formulas, an illegal
// size, stored forms typed by hand in both byte orders (and the old box's
// half size), triggers, materials, ignored pairs and continuous collision;
// a stack of five boxes at rest with one enter per pair, and the messages of
// a step: enter and exit of one step to side A then B, triggers on a body's
// child, the refused immediate destruction and the zero-time step.

#include <cmath>
#include <map>

#include "Runtime/Core/GameObjects/Behaviour.h"
#include "Runtime/Physics/TerrainCollider.h"
#include "Runtime/Physics/Tests/PhysicsTestFixture.h"

namespace collider_tests
{
using namespace physicstest;

bool Logged(const LogCapture& log, const std::string& text)
{
    return log.Count(text) > 0;
}

TEST_F(PhysicsTest, AChildColliderLandsOnItsBodyAndMovesToAStaticActorWhenReparented)
{
    Rigidbody& body = NewBody("Body", Vector3f(0, 5, 0));
    Kavio::GameObject& child = NewObject("Child", Vector3f(1, 5, 0), &body.GetGameObject());
    BoxCollider& box = Add<BoxCollider>(child);
    ASSERT_NE(box.GetShape(), nullptr);
    EXPECT_EQ(box.GetAttachedRigidbody(), &body);
    EXPECT_EQ(&box.GetShape()->GetActor(), body.GetActor());
    EXPECT_NEAR(box.GetShape()->GetLocalPose().position.x, 1.0f, 1e-6f);
    EXPECT_NEAR(box.GetShape()->GetLocalPose().position.y, 0.0f, 1e-6f);

    Kavio::GameObject& plain = NewObject("Plain", Vector3f(10, 0, 0));
    child.QueryTransform()->SetParent(plain.QueryTransform());
    ASSERT_NE(box.GetShape(), nullptr);
    EXPECT_EQ(box.GetAttachedRigidbody(), nullptr);
    EXPECT_FALSE(box.GetShape()->GetActor().IsDynamic());
    EXPECT_NEAR(box.GetShape()->GetGlobalPose().position.x, 1.0f, 1e-5f);
    EXPECT_NEAR(box.GetShape()->GetGlobalPose().position.y, 5.0f, 1e-5f);
    EXPECT_EQ(body.GetActor()->GetShapeCount(), 0);
}

// A body releasing its actor: its colliders pass over it to the next
// active body (which makes its actor when it has none).
TEST_F(PhysicsTest, AReleasedBodysCollidersMoveToTheBodyAbove)
{
    Rigidbody& outer = NewBody("Outer", Vector3f(0, 0, 0));
    Rigidbody& inner = NewBody("Inner", Vector3f(0, 2, 0), 1.0f, &outer.GetGameObject());
    SphereCollider& sphere = Add<SphereCollider>(inner.GetGameObject());
    ASSERT_EQ(sphere.GetAttachedRigidbody(), &inner);
    inner.ReleaseActor(true);
    EXPECT_EQ(sphere.GetAttachedRigidbody(), &outer);
    EXPECT_NEAR(sphere.GetShape()->GetLocalPose().position.y, 2.0f, 1e-6f);
    outer.ReleaseActor(true);
    ASSERT_NE(sphere.GetShape(), nullptr);
    EXPECT_EQ(sphere.GetAttachedRigidbody(), &inner);
    EXPECT_EQ(&sphere.GetShape()->GetActor(), inner.GetActor());
}

// The kit's dimensions by their documented formulas, eps = 0.00001.
TEST_F(PhysicsTest, KitDimensionsFollowTheLossyScale)
{
    struct Case
    {
        const char* name;
        Vector3f scale;
        int kind; // 0 sphere, 1 box, 2 capsule
        float radius, height;
        int direction;
        float kitRadius, kitHeight;
        Vector3f halfExtents;
    };
    const Case cases[] = {
        {"sphere scaled (2, 1, 3)", Vector3f(2, 1, 3), 0, 0.5f, 0, 1, 1.5f, 0, Vector3f::zero},
        {"sphere scaled to nothing", Vector3f(0, 0, 0), 0, 0.5f, 0, 1, 0.00001f, 0, Vector3f::zero},
        {"box mirrored", Vector3f(-2, 1, -0.5f), 1, 0, 0, 1, 0, 0, Vector3f(1, 0.5f, 0.25f)},
        {"capsule shorter than its diameter", Vector3f(1, 1, 1), 2, 0.5f, 0.6f, 1, 0.5f, 0.00001f, Vector3f::zero},
        // The height takes s.y although the capsule lies along x: 3 x 4 - 2 x 0.5.
        {"capsule along x scaled (1, 3, 1)", Vector3f(1, 3, 1), 2, 0.5f, 4, 0, 0.5f, 11.0f, Vector3f::zero},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        Kavio::GameObject& go = NewObject(("Scaled" + std::to_string(index++)).c_str());
        go.QueryTransform()->SetLocalScale(c.scale);
        PhysicsKit::Shape* shape = nullptr;
        if (c.kind == 0)
        {
            SphereCollider& sphere = Add<SphereCollider>(go);
            sphere.SetRadius(c.radius);
            shape = sphere.GetShape();
        }
        else if (c.kind == 1)
            shape = Add<BoxCollider>(go).GetShape();
        else
        {
            CapsuleCollider& capsule = Add<CapsuleCollider>(go);
            capsule.SetDirection(c.direction);
            capsule.SetRadius(c.radius);
            capsule.SetHeight(c.height);
            shape = capsule.GetShape();
        }
        ASSERT_NE(shape, nullptr) << c.name;
        if (c.kind == 1)
        {
            EXPECT_FLOAT_EQ(shape->GetDimensions().x, c.halfExtents.x) << c.name;
            EXPECT_FLOAT_EQ(shape->GetDimensions().y, c.halfExtents.y) << c.name;
            EXPECT_FLOAT_EQ(shape->GetDimensions().z, c.halfExtents.z) << c.name;
            continue;
        }
        EXPECT_FLOAT_EQ(shape->GetRadius(), c.kitRadius) << c.name;
        if (c.kind == 2)
            EXPECT_FLOAT_EQ(shape->GetHeight(), c.kitHeight) << c.name;
    }
}

TEST_F(PhysicsTest, ANaNSizeLogsIllegalParametersAndLeavesNoShape)
{
    BoxCollider& box = Add<BoxCollider>(NewObject("Bad"));
    ASSERT_NE(box.GetShape(), nullptr);
    box.SetEnabled(false);
    box.SetSize(Vector3f(NAN, 1, 1));
    box.SetEnabled(true);
    EXPECT_EQ(box.GetShape(), nullptr);
    EXPECT_TRUE(Logged(m_Log, "This collider has some illegal parameters. Choose 'Reset' in the component popup menu "
                              "to fix it."));
}

// The stored forms: the Component's game object, the material (not for a
// terrain), trigger and enabled flags and their alignment, then each
// class's own fields.
void PutColliderBase(std::vector<UInt8>& b, bool big, bool material, bool trigger)
{
    PutU32(b, 0, big); // m_GameObject
    PutU32(b, 0, big);
    if (material)
    {
        PutU32(b, 0, big); // m_Material
        PutU32(b, 0, big);
    }
    PutBytes(b, {UInt8(trigger ? 1 : 0), 0x01, 0x00, 0x00}); // m_IsTrigger, m_Enabled, aligned
}

template <class T>
T& Loose()
{
    return *static_cast<T*>(Object::Produce(T::kClassID, 0, kMemPhysics, kCreateObjectDefault));
}

TEST_F(PhysicsTest, StoredCollidersReadInBothByteOrdersAndWriteBackAsStored)
{
    auto box = [](bool big)
    {
        std::vector<UInt8> b;
        PutColliderBase(b, big, true, true);
        for (float f : {1.0f, 2.0f, 3.0f, 0.25f, -0.5f, 4.0f}) // m_Size, m_Center
            PutF32(b, f, big);
        return b;
    };
    auto sphere = [](bool big)
    {
        std::vector<UInt8> b;
        PutColliderBase(b, big, true, false);
        for (float f : {0.75f, 1.0f, 0.0f, -1.0f}) // m_Radius, m_Center
            PutF32(b, f, big);
        return b;
    };
    auto capsule = [](bool big)
    {
        std::vector<UInt8> b;
        PutColliderBase(b, big, true, false);
        PutF32(b, 0.25f, big); // m_Radius
        PutF32(b, 3.0f, big);  // m_Height
        PutU32(b, 2, big);     // m_Direction
        for (float f : {0.0f, 0.5f, 0.0f})
            PutF32(b, f, big);
        return b;
    };
    auto ray = [](bool big)
    {
        std::vector<UInt8> b;
        PutColliderBase(b, big, true, false);
        for (float f : {0.0f, 1.0f, 2.0f, 7.0f}) // m_Center, m_Length
            PutF32(b, f, big);
        return b;
    };
    auto mesh = [](bool big)
    {
        std::vector<UInt8> b;
        PutColliderBase(b, big, true, false);
        PutBytes(b, {0x01, 0x01, 0x00, 0x00}); // m_SmoothSphereCollisions, m_Convex, aligned
        PutU32(b, 0, big);                    // m_Mesh
        PutU32(b, 0, big);
        return b;
    };
    auto terrain = [](bool big)
    {
        std::vector<UInt8> b;
        PutColliderBase(b, big, false, false);
        PutU32(b, 0, big); // m_TerrainData
        PutU32(b, 0, big);
        PutBytes(b, {0x00}); // m_CreateTreeColliders
        return b;
    };
    for (bool big : {false, true})
    {
        BoxCollider& b = Loose<BoxCollider>();
        ASSERT_EQ(ReadStreamed(b, box(big), big), box(big).size());
        EXPECT_TRUE(b.GetIsTrigger());
        EXPECT_TRUE(b.GetEnabled());
        EXPECT_EQ(b.GetSize().z, 3.0f);
        EXPECT_EQ(b.GetCenter().y, -0.5f);
        SphereCollider& s = Loose<SphereCollider>();
        ASSERT_EQ(ReadStreamed(s, sphere(big), big), sphere(big).size());
        EXPECT_EQ(s.GetRadius(), 0.75f);
        EXPECT_EQ(s.GetCenter().z, -1.0f);
        CapsuleCollider& c = Loose<CapsuleCollider>();
        ASSERT_EQ(ReadStreamed(c, capsule(big), big), capsule(big).size());
        EXPECT_EQ(c.GetHeight(), 3.0f);
        EXPECT_EQ(c.GetDirection(), 2);
        EXPECT_EQ(c.GetCenter().y, 0.5f);
        RaycastCollider& r = Loose<RaycastCollider>();
        ASSERT_EQ(ReadStreamed(r, ray(big), big), ray(big).size());
        EXPECT_EQ(r.GetLength(), 7.0f);
        EXPECT_EQ(r.GetCenter().z, 2.0f);
        MeshCollider& m = Loose<MeshCollider>();
        ASSERT_EQ(ReadStreamed(m, mesh(big), big), mesh(big).size());
        EXPECT_TRUE(m.GetConvex());
        EXPECT_TRUE(m.GetSmoothSphereCollisions());
        TerrainCollider& t = Loose<TerrainCollider>();
        ASSERT_EQ(ReadStreamed(t, terrain(big), big), terrain(big).size());
        EXPECT_FALSE(t.GetCreateTreeColliders());
        struct Written
        {
            Object* object;
            std::vector<UInt8> expected;
        };
        for (const Written& w : {Written {&b, box(false)}, Written {&s, sphere(false)}, Written {&c, capsule(false)},
                                 Written {&r, ray(false)}, Written {&m, mesh(false)}, Written {&t, terrain(false)}})
        {
            std::vector<UInt8> written;
            WriteObjectToBytes(*w.object, written);
            EXPECT_EQ(written, w.expected) << w.object->GetClassName();
        }
    }
}

// A box of another version kept half its size: "m_Extents" (0.5, 1, 2).
TEST_F(PhysicsTest, AnOldBoxsExtentsLoadAsTwiceTheSize)
{
    for (bool big : {false, true})
    {
        BoxCollider& box = Loose<BoxCollider>();
        TypeTree stored;
        BuildObjectTypeTree(box, stored, 0);
        stored.m_Version = 1;
        TypeTree* size = Child(stored, "m_Size");
        ASSERT_NE(size, nullptr);
        size->m_Name = "m_Extents";
        std::vector<UInt8> bytes;
        PutColliderBase(bytes, big, true, false);
        for (float f : {0.5f, 1.0f, 2.0f, 0.0f, 0.0f, 0.0f})
            PutF32(bytes, f, big);
        ReadSafe(box, bytes, stored, big);
        EXPECT_EQ(box.GetSize().x, 1.0f);
        EXPECT_EQ(box.GetSize().y, 2.0f);
        EXPECT_EQ(box.GetSize().z, 4.0f);
    }
}

TEST_F(PhysicsTest, TriggersMaterialsAndIgnoredPairsReachTheKitShape)
{
    Rigidbody& body = NewBody("Body", Vector3f(0, 0, 0), 3.0f);
    Kavio::GameObject& go = body.GetGameObject();
    BoxCollider& solid = Add<BoxCollider>(go);
    Kavio::GameObject& side = NewObject("Side", Vector3f(2, 0, 0), &go);
    BoxCollider& extra = Add<BoxCollider>(side);
    // Two equal boxes share the mass: the centre lies between them.
    EXPECT_NEAR(body.GetCenterOfMass().x, 1.0f, 1e-5f);
    manager->SetRaycastsHitTriggers(false);
    extra.SetIsTrigger(true);
    EXPECT_TRUE(extra.GetShape()->GetFlag(PhysicsKit::kShapeTrigger));
    EXPECT_TRUE(extra.GetShape()->GetFlag(PhysicsKit::kShapeDisableRaycasting));
    // The trigger no longer counts: the centre is the solid box's.
    EXPECT_NEAR(body.GetCenterOfMass().x, 0.0f, 1e-5f);
    extra.SetIsTrigger(false);
    EXPECT_FALSE(extra.GetShape()->GetFlag(PhysicsKit::kShapeDisableRaycasting));

    // A terrain takes no material: it says so, and stores it all the same.
    TerrainCollider& terrain = Add<TerrainCollider>(NewObject("Ground"));
    terrain.SetMaterial(PPtr<PhysicMaterial>(0));
    EXPECT_TRUE(Logged(m_Log, "Setting the Material property is not supported for Colliders of type TerrainCollider."));

    BoxCollider& other = Add<BoxCollider>(NewObject("Other", Vector3f(5, 0, 0)));
    other.SetEnabled(false);
    manager->IgnoreCollision(solid, other, true);
    EXPECT_TRUE(Logged(m_Log, "Ignore collision failed. Both colliders need to be activated when calling this "
                              "IgnoreCollision"));
    other.SetEnabled(true);
    manager->IgnoreCollision(solid, other, true);
    EXPECT_EQ(scene->GetShapePairFlags(*solid.GetShape(), *other.GetShape()), uint32_t(PhysicsKit::kShapePairIgnore));
    manager->IgnoreCollision(solid, other, false);
    EXPECT_EQ(scene->GetShapePairFlags(*solid.GetShape(), *other.GetShape()), 0u);
}

// Mode 2 rebuilds the body's shapes with the dynamic flag and a skeleton;
// mode 0 without either.
TEST_F(PhysicsTest, TheCollisionDetectionModeRebuildsTheShapesWithSkeletons)
{
    Rigidbody& body = NewBody("Fast", Vector3f(0, 0, 0));
    SphereCollider& sphere = Add<SphereCollider>(body.GetGameObject());
    EXPECT_EQ(sphere.GetShape()->GetCCDSkeleton(), nullptr);
    body.SetCollisionDetectionMode(2);
    ASSERT_NE(sphere.GetShape(), nullptr);
    EXPECT_NE(sphere.GetShape()->GetCCDSkeleton(), nullptr);
    EXPECT_TRUE(sphere.GetShape()->GetFlag(PhysicsKit::kShapeDynamicDynamicCCD));
    body.SetCollisionDetectionMode(0);
    EXPECT_EQ(sphere.GetShape()->GetCCDSkeleton(), nullptr);
    EXPECT_FALSE(sphere.GetShape()->GetFlag(PhysicsKit::kShapeDynamicDynamicCCD));
}

// Five unit boxes on a static box, dropped from where they would rest:
// after 3 s each lies at 0.5, 1.5, ... within one skin width per contact
// below, asleep; every touching pair got one enter on each side, no exit.
TEST_F(PhysicsTest, AStackOfFiveBoxesRestsAndSleepsWithOneEnterPerPair)
{
    Kavio::GameObject& ground = NewObject("Ground", Vector3f(0, -0.5f, 0));
    Add<BoxCollider>(ground).SetSize(Vector3f(10, 1, 10));
    Listen(ground);
    std::vector<Rigidbody*> boxes;
    for (int i = 0; i < 5; ++i)
    {
        Rigidbody& body = NewBody(("Box" + std::to_string(i)).c_str(), Vector3f(0, 0.5f + float(i), 0));
        Add<BoxCollider>(body.GetGameObject());
        Listen(body.GetGameObject());
        boxes.push_back(&body);
    }
    FixedSteps(150);
    const float skin = manager->GetMinPenetrationForPenalty();
    for (int i = 0; i < 5; ++i)
    {
        const float y = TransformOf(*boxes[size_t(i)]).GetPosition().y;
        EXPECT_LE(y, 0.5f + float(i) + 1e-4f) << i;
        EXPECT_GE(y, 0.5f + float(i) - skin * float(i + 1)) << i;
        EXPECT_TRUE(boxes[size_t(i)]->GetActor()->IsSleeping()) << i;
    }
    std::map<std::pair<std::string, std::string>, int> enters;
    for (const Delivery& d : Deliveries())
    {
        EXPECT_NE(d.message, "OnCollisionExit") << d.receiver << " " << d.other;
        if (d.message == "OnCollisionEnter")
            ++enters[{d.receiver, d.other}];
    }
    EXPECT_EQ(enters.size(), 10u);
    EXPECT_EQ(enters[std::make_pair(std::string("Ground"), std::string("Box0"))], 1);
    for (int i = 0; i < 4; ++i)
    {
        const std::string lower = "Box" + std::to_string(i), upper = "Box" + std::to_string(i + 1);
        EXPECT_EQ(enters[std::make_pair(lower, upper)], 1) << lower;
        EXPECT_EQ(enters[std::make_pair(upper, lower)], 1) << upper;
    }
}

// Two boxes overlapping by 1 cm, moving apart at 2 m/s each: enter and exit
// in the one step, each to side A (the first made) then B; A's relative
// velocity is vB - vA, and every point's own collider is the receiver's.
TEST_F(PhysicsTest, BodiesTouchingAndPartingInOneStepGetEnterThenExitToSideAThenB)
{
    manager->SetGravity(Vector3f::zero);
    Rigidbody& left = NewBody("Left", Vector3f(-0.495f, 0, 0));
    Add<BoxCollider>(left.GetGameObject());
    Rigidbody& right = NewBody("Right", Vector3f(0.495f, 0, 0));
    Add<BoxCollider>(right.GetGameObject());
    Listen(left.GetGameObject());
    Listen(right.GetGameObject());
    left.SetVelocity(Vector3f(-2, 0, 0));
    right.SetVelocity(Vector3f(2, 0, 0));
    FixedSteps(3);
    std::vector<std::string> order;
    for (const Delivery& d : Deliveries())
    {
        order.push_back(d.message + " " + d.receiver);
        EXPECT_EQ(d.frame, 1);
        EXPECT_TRUE(d.ownPoints);
        EXPECT_GT(d.points, 0);
    }
    EXPECT_EQ(order, (std::vector<std::string> {"OnCollisionEnter Left", "OnCollisionEnter Right", "OnCollisionExit Left",
                                                "OnCollisionExit Right"}));
    ASSERT_EQ(Deliveries().size(), 4u);
    EXPECT_NEAR(Deliveries()[0].relativeVelocity.x, 4.0f, 1e-4f);
    EXPECT_NEAR(Deliveries()[1].relativeVelocity.x, -4.0f, 1e-4f);
    EXPECT_EQ(Deliveries()[0].other, "Right");
}

// A trigger on a child of a body over a static box: the trigger's own game
// object, the box's and the body's get "OnTriggerEnter".
TEST_F(PhysicsTest, ATriggerOnABodysChildTellsItsObjectTheBodyAndTheOther)
{
    manager->SetGravity(Vector3f::zero);
    Kavio::GameObject& block = NewObject("Block", Vector3f(0, 0, 0));
    Add<BoxCollider>(block);
    Rigidbody& body = NewBody("Body", Vector3f(0, 3, 0));
    Add<SphereCollider>(body.GetGameObject());
    Kavio::GameObject& sensor = NewObject("Sensor", Vector3f(0, 0.5f, 0), &body.GetGameObject());
    BoxCollider& trigger = Add<BoxCollider>(sensor);
    trigger.SetIsTrigger(true);
    for (Kavio::GameObject* go : {&block, &body.GetGameObject(), &sensor})
        AddComponent(*go, kProbeClassID);
    FixedSteps(1);
    std::vector<std::string> enters;
    for (const Delivery& d : Deliveries())
        if (d.message == "OnTriggerEnter")
            enters.push_back(d.receiver + " " + d.other);
    EXPECT_EQ(enters, (std::vector<std::string> {"Sensor Block", "Block Sensor", "Body Block"}));

    // Destroying a component at once inside "OnTriggerStay" is refused.
    Kavio::Component* victim = &Add<SphereCollider>(NewObject("Victim", Vector3f(50, 0, 0)));
    const int victimID = victim->GetInstanceID();
    ProbeAction() = [victim](Object&, const std::string& message)
    {
        if (message == "OnTriggerStay")
            DestroyObjectChecked(victim);
    };
    FixedSteps(1);
    EXPECT_TRUE(Logged(m_Log, "Destroying components immediately is not permitted during physics trigger/contact, "
                              "animation event callbacks or OnValidate. You must use Destroy instead."));
    EXPECT_NE(Object::FindByInstanceID(victimID), nullptr);
    ProbeAction() = nullptr;
    EXPECT_FALSE(IsImmediateDestroyForbidden());
}

// With time stopped no fixed step runs; the zero-time step still finds a
// trigger a script moved its object into.
TEST_F(PhysicsTest, TheZeroTimeStepReportsATriggerEntered)
{
    Kavio::GameObject& zone = NewObject("Zone", Vector3f(0, 0, 0));
    Add<BoxCollider>(zone).SetIsTrigger(true);
    AddComponent(zone, kProbeClassID);
    Rigidbody& body = NewBody("Visitor", Vector3f(10, 0, 0));
    Add<SphereCollider>(body.GetGameObject());
    manager->SkipFixedStep();
    EXPECT_TRUE(Deliveries().empty());
    TransformOf(body).SetPosition(Vector3f(0, 0, 0));
    manager->SkipFixedStep();
    ASSERT_FALSE(Deliveries().empty());
    EXPECT_EQ(Deliveries()[0].message, "OnTriggerEnter");
    EXPECT_EQ(Deliveries()[0].receiver, "Zone");
    EXPECT_EQ(Deliveries()[0].other, "Visitor");
    EXPECT_NEAR(TransformOf(body).GetPosition().x, 0.0f, 1e-6f);
}
} // namespace collider_tests
