#pragma once

// What the 3D physics tests share: a fresh class registry per test with the
// physics module (its start-up makes the kit), a physics manager in slot 9, a
// clock the test moves (the time interface), the log captured, helpers that
// make game objects with rigid bodies and kit shapes, the fixed step run as
// the frame routine runs it, and the bytes of stored forms in either byte
// order.

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PlatformLayers/PhysicsKit/PhysicsKit.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectClasses.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/GameObjects/GameManager.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/ObjectDestruction.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Interfaces/TimeInterface.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/MeshFilter.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Physics/PhysicsKitLink.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/Tests/LogCapture.h"
#include "Runtime/Serialize/TransferUtility.h"

namespace physicstest
{
// The clocks the physics step reads.
class TestTime : public TimeInterface
{
public:
    double GetActiveTime() override { return active; }
    float GetFixedDeltaTime() override { return fixedDelta; }
    double GetFixedTime() override { return fixed; }
    float GetInverseDeltaTime() override { return inverseDelta; }
    float GetDeltaTime() override { return delta; }
    double active = 0.0;
    double fixed = 0.0;
    float fixedDelta = 0.02f;
    float inverseDelta = 50.0f;
    float delta = 0.02f;
};

// One message the probe component (class 17, a placeholder Component) got:
// the receiver's game object and what the message carried as the receiver
// sees it.
struct Delivery
{
    std::string message;
    std::string receiver;
    std::string other; // the other collider's game object
    int side = -1;     // collision messages: the record's side
    Vector3f relativeVelocity;
    // Every point's own collider is on the receiver's side.
    bool ownPoints = false;
    int points = 0;
    int frame = 0;
};
inline std::vector<Delivery>& Deliveries()
{
    static std::vector<Delivery> s_Deliveries;
    return s_Deliveries;
}
inline int& DeliveryFrame()
{
    static int s_Frame = 0;
    return s_Frame;
}
// What a probe's handler does besides recording (tests set it).
inline std::function<void(Object&, const std::string&)>& ProbeAction()
{
    static std::function<void(Object&, const std::string&)> s_Action;
    return s_Action;
}
constexpr int kProbeClassID = 17;

inline std::string GameObjectName(const Kavio::Component* component)
{
    return component && component->GetGameObjectPtr() ? component->GetGameObject().GetName() : "";
}

inline void RecordCollision(Object* receiver, int messageID, MessageData& data)
{
    const ContactPairRecord& record = *reinterpret_cast<const ContactPairRecord*>(data.value);
    Delivery delivery;
    delivery.message = GetMessageHandler().GetMessageName(messageID);
    delivery.receiver = GameObjectName(static_cast<Kavio::Component*>(receiver));
    delivery.side = record.side;
    const int other = record.side == 1 ? 0 : 1;
    delivery.other = GameObjectName(record.colliders[other]);
    delivery.relativeVelocity = record.side == 1 ? record.relativeVelocity : -record.relativeVelocity;
    delivery.points = int(record.points.size());
    delivery.ownPoints = true;
    for (const ContactPointRecord& point : record.points)
    {
        const Collider* own = record.side == 1 ? point.secondCollider : point.firstCollider;
        if (own != record.colliders[record.side] &&
            !(record.rigidbodies[record.side] && own && own->GetAttachedRigidbody() == record.rigidbodies[record.side]))
            delivery.ownPoints = false;
    }
    delivery.frame = DeliveryFrame();
    Deliveries().push_back(delivery);
    if (ProbeAction())
        ProbeAction()(*receiver, delivery.message);
}

inline void RecordTrigger(Object* receiver, int messageID, MessageData& data)
{
    Delivery delivery;
    delivery.message = GetMessageHandler().GetMessageName(messageID);
    delivery.receiver = GameObjectName(static_cast<Kavio::Component*>(receiver));
    delivery.other = GameObjectName(static_cast<Collider*>(data.GetObject()));
    delivery.frame = DeliveryFrame();
    Deliveries().push_back(delivery);
    if (ProbeAction())
        ProbeAction()(*receiver, delivery.message);
}

inline void RecordJointBreak(Object* receiver, int messageID, MessageData& data)
{
    Delivery delivery;
    delivery.message = GetMessageHandler().GetMessageName(messageID);
    delivery.receiver = GameObjectName(static_cast<Kavio::Component*>(receiver));
    const int32_t bits = int32_t(data.value);
    std::memcpy(&delivery.relativeVelocity.x, &bits, sizeof(bits));
    delivery.frame = DeliveryFrame();
    Deliveries().push_back(delivery);
    if (ProbeAction())
        ProbeAction()(*receiver, delivery.message);
}

inline void RecordControllerHit(Object* receiver, int messageID, MessageData&)
{
    Delivery delivery;
    delivery.message = GetMessageHandler().GetMessageName(messageID);
    delivery.receiver = GameObjectName(static_cast<Kavio::Component*>(receiver));
    delivery.frame = DeliveryFrame();
    Deliveries().push_back(delivery);
    if (ProbeAction())
        ProbeAction()(*receiver, delivery.message);
}

inline void RunPhysicsClassStartup()
{
    struct Startup : GameObjectClassStartup
    {
        void RegisterClassOwners() override
        {
            GameObjectClassStartup::RegisterClassOwners();
            RegisterMeshClass();
            RegisterMeshFilterClass();
            RegisterPhysicsModule();
        }
        void AfterInitializeClasses() override
        {
            for (const MessageIdentifier* message : {&kEnterContact, &kStayContact, &kExitContact})
                RegisterMessageHandler(kProbeClassID, *message, RecordCollision, kMessageCollision);
            for (const MessageIdentifier* message : {&kEnterTrigger, &kStayTrigger, &kExitTrigger})
                RegisterMessageHandler(kProbeClassID, *message, RecordTrigger, int(ClassID::Collider));
            RegisterMessageHandler(kProbeClassID, kJointBreak, RecordJointBreak, kMessageFloat);
            RegisterMessageHandler(kProbeClassID, kControllerColliderHit, RecordControllerHit, kMessageManagedObject);
            GameObjectClassStartup::AfterInitializeClasses();
        }
    } startup;
    Deliveries().clear();
    DeliveryFrame() = 0;
    ProbeAction() = nullptr;
    RunClassStartup(startup);
}


// Little- or big-endian words of a stored form.
inline void PutU32(std::vector<UInt8>& out, uint32_t v, bool big)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(UInt8(big ? v >> (24 - 8 * i) : v >> (8 * i)));
}
inline void PutF32(std::vector<UInt8>& out, float f, bool big)
{
    uint32_t v;
    std::memcpy(&v, &f, 4);
    PutU32(out, v, big);
}
inline void PutBytes(std::vector<UInt8>& out, std::initializer_list<UInt8> bytes)
{
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// Reads an object's stored form: streamed in the given byte order, or by its
// type tree (`stored`, the tree the data was written with).
inline size_t ReadStreamed(Object& object, const std::vector<UInt8>& bytes, bool big)
{
    MemoryStreamReader provider(bytes);
    if (big)
    {
        StreamedBinaryRead<true> reader(kTransferSwapEndian);
        reader.Init(provider, 0, bytes.size());
        object.VirtualRedirectTransfer(reader);
        return reader.End();
    }
    StreamedBinaryRead<false> reader(0);
    reader.Init(provider, 0, bytes.size());
    object.VirtualRedirectTransfer(reader);
    return reader.End();
}
template <class T>
void ReadSafe(T& object, const std::vector<UInt8>& bytes, const TypeTree& stored, bool big)
{
    MemoryStreamReader provider(bytes);
    SafeBinaryRead reader(big ? UInt32(kTransferSwapEndian) : 0u);
    reader.Init(provider, 0, bytes.size(), stored);
    reader.Transfer(object, "Base");
}
// The child of `tree` named `name` (null when none).
inline TypeTree* Child(TypeTree& tree, const char* name)
{
    for (TypeTree& child : tree.m_Children)
        if (child.m_Name == name)
            return &child;
    return nullptr;
}

class PhysicsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetEngineStateForTests();
        m_Log.Listen();
        RunPhysicsClassStartup();
        CallPostInitializeClassCallbacks();
        SetTimeInterface(&m_Time);
        manager = static_cast<PhysicsManager*>(
            Object::Produce(ClassID::PhysicsManager, 0, kMemManager, kCreateObjectDefault));
        ASSERT_NE(manager, nullptr);
        manager->Reset();
        SetGameManagerAt(kPhysicsManagerSlot, manager);
        manager->AwakeAfterLoad(AwakeFromLoadMode::kDefault);
        scene = GetPhysicsScene();
        ASSERT_NE(scene, nullptr);
    }
    void TearDown() override
    {
        ProbeAction() = nullptr;
        SetTimeInterface(nullptr);
        ResetEngineStateForTests();
    }

    static Kavio::GameObject& NewObject(const char* name, const Vector3f& position = Vector3f::zero,
                                        Kavio::GameObject* parent = nullptr)
    {
        Kavio::GameObject* go = CreateGameObject(name, "Transform", nullptr);
        if (parent)
            go->QueryTransform()->SetParent(parent->QueryTransform());
        go->QueryTransform()->SetPosition(position);
        return *go;
    }
    template <class T>
    static T& Add(Kavio::GameObject& go)
    {
        return *static_cast<T*>(AddComponent(go, int(T::kClassID)));
    }
    // A probe on the game object, and the contact reports its scripts would
    // ask for (mask bits 0 and 1: every event) on its body or static collider.
    static void Listen(Kavio::GameObject& go)
    {
        AddComponent(go, kProbeClassID);
        for (int i = 0; i < go.GetComponentCount(); ++i)
            go.GetComponentAtIndex(i).OnMessageMaskChanged(go.GetMessageMask() | 3u);
    }


    // A game object at `position` with a rigid body of `mass`.
    Rigidbody& NewBody(const char* name, const Vector3f& position, float mass = 1.0f, Kavio::GameObject* parent = nullptr)
    {
        Kavio::GameObject* go = CreateGameObject(name, "Transform", nullptr);
        Transform& transform = *go->QueryTransform();
        if (parent)
            transform.SetParent(parent->QueryTransform());
        transform.SetPosition(position);
        Rigidbody& body = *static_cast<Rigidbody*>(AddComponent(*go, int(ClassID::Rigidbody)));
        body.SetMass(mass);
        return body;
    }
    // A box shape of half extents h on the body's actor (the colliders'
    // part, done here through the kit), its mass from it.
    static PhysicsKit::Shape* AddBox(Rigidbody& body, const Vector3f& halfExtents = Vector3f(0.5f, 0.5f, 0.5f))
    {
        PhysicsKit::ShapeDesc desc;
        desc.dimensions = ToKit(halfExtents);
        PhysicsKit::Shape* shape = body.GetActor()->CreateShape(desc);
        body.UpdateMassDistribution();
        return shape;
    }
    // A static plane y = 0.
    PhysicsKit::Actor* Ground()
    {
        PhysicsKit::ShapeDesc plane;
        plane.type = PhysicsKit::kShapePlane;
        const PhysicsKit::ShapeDesc* shapes[] = {&plane};
        PhysicsKit::ActorDesc desc;
        desc.shapes = shapes;
        desc.shapeCount = 1;
        return scene->CreateActor(desc);
    }
    static Transform& TransformOf(Rigidbody& body) { return *body.GetGameObject().QueryTransform(); }
    // `count` fixed steps as the frame routine runs them: the fixed clock
    // moves first.
    void FixedSteps(int count = 1)
    {
        for (int i = 0; i < count; ++i)
        {
            ++DeliveryFrame();
            m_Time.fixed += double(m_Time.fixedDelta);
            m_Time.active = m_Time.fixed;
            manager->FixedUpdate();
        }
    }

    LogCapture m_Log;
    TestTime m_Time;
    PhysicsManager* manager = nullptr;
    PhysicsKit::Scene* scene = nullptr;
};
} // namespace physicstest
