#pragma once

// What the 3D physics tests share: a fresh class registry per test with the
// physics module (its start-up makes the kit), a physics manager in slot 9, a
// clock the test moves (the time interface), the log captured, helpers that
// make game objects with rigid bodies and kit shapes, the fixed step run as
// the frame routine runs it, and the bytes of stored forms in either byte
// order.

#include <cstring>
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
#include "Runtime/Physics/PhysicsKitLink.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsModule.h"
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
    double active = 0.0;
    double fixed = 0.0;
    float fixedDelta = 0.02f;
    float inverseDelta = 50.0f;
};

inline void RunPhysicsClassStartup()
{
    struct Startup : GameObjectClassStartup
    {
        void RegisterClassOwners() override
        {
            GameObjectClassStartup::RegisterClassOwners();
            RegisterPhysicsModule();
        }
    } startup;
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
        SetTimeInterface(nullptr);
        ResetEngineStateForTests();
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
