#pragma once

// A fresh class registry per test with the 2D physics module's classes (so
// its world exists), a Physics2DSettings made from code in manager slot 16,
// a clock the test sets (TestClock: fixed step 0.02 s, frame and fixed times
// as given), and helpers that make game objects with 2D components and hand
// bytes to a transfer in either byte order.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Core/GameObjects/GameManager.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectClasses.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Objects/ClassStartup.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Interfaces/TimeInterface.h"
#include "Runtime/Physics2D/Box2DAdapter.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/ContactListener2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DModule.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/PrimitiveColliders2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/Tests/LogCapture.h"

namespace physics2dtest
{
class TestClock : public TimeInterface
{
public:
    float GetFixedDeltaTime() override { return fixedDeltaTime; }
    double GetFrameTime() override { return frameTime; }
    double GetFixedTime() override { return fixedTime; }
    float GetInverseDeltaTime() override { return 1.0f / fixedDeltaTime; }

    float fixedDeltaTime = 0.02f;
    double frameTime = 0.0;
    double fixedTime = 0.0;
};

// Words of 32 bits as the bytes of a file of either byte order.
inline std::vector<UInt8> Bytes(const std::vector<uint32_t>& words, bool bigEndian)
{
    std::vector<UInt8> bytes;
    for (uint32_t word : words)
        for (int i = 0; i < 4; ++i)
            bytes.push_back(UInt8(word >> (bigEndian ? 24 - 8 * i : 8 * i)));
    return bytes;
}

// Reads an object through its own transfer from bytes of either byte order;
// true when the read used the bytes exactly.
inline bool ReadInByteOrder(Object& object, const std::vector<UInt8>& bytes, bool bigEndian)
{
    if (!bigEndian)
        return ReadObjectFromBytes(object, bytes);
    MemoryStreamReader provider(bytes);
    StreamedBinaryRead<true> reader(0);
    reader.Init(provider, 0, bytes.size());
    object.VirtualRedirectTransfer(reader);
    return !reader.GetCachedReader().IsOutOfBounds() && reader.End() == bytes.size();
}

inline uint32_t FloatBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// One delivery of a 2D message to the probe component (class 17, a
// placeholder Component): what its receiver sees.
struct Delivery
{
    std::string message;
    std::string receiver; // the probe's game object
    std::string other;    // the other collider's game object
    Rigidbody2D* otherBody = nullptr;
    Vector2f normal;
    Vector2f relativeVelocity;
    int points = 0;
};
inline std::vector<Delivery>& Deliveries()
{
    static std::vector<Delivery> s_Deliveries;
    return s_Deliveries;
}
constexpr int kProbeClassID = 17;

inline void RecordCollision(Object* receiver, int messageID, MessageData& data)
{
    const Collision2DView view = SeenByReceiver(*reinterpret_cast<Collision2DData*>(data.value));
    Delivery delivery;
    delivery.message = GetMessageHandler().GetMessageName(messageID);
    delivery.receiver = static_cast<Kavio::Component*>(receiver)->GetGameObject().GetName();
    delivery.other = view.collider->GetGameObject().GetName();
    delivery.otherBody = view.rigidbody;
    delivery.normal = view.normal;
    delivery.relativeVelocity = view.relativeVelocity;
    delivery.points = view.pointCount;
    Deliveries().push_back(delivery);
}

inline void RecordTrigger(Object* receiver, int messageID, MessageData& data)
{
    Delivery delivery;
    delivery.message = GetMessageHandler().GetMessageName(messageID);
    delivery.receiver = static_cast<Kavio::Component*>(receiver)->GetGameObject().GetName();
    delivery.other = static_cast<Collider2D*>(data.GetObject())->GetGameObject().GetName();
    Deliveries().push_back(delivery);
}

// The world's contact callbacks counted on their way to the engine's
// listener.
class CountingListener : public b2ContactListener
{
public:
    void BeginContact(b2Contact* contact) override
    {
        ++begins;
        GetContactListener2D().BeginContact(contact);
    }
    void EndContact(b2Contact* contact) override
    {
        ++ends;
        GetContactListener2D().EndContact(contact);
    }
    void PreSolve(b2Contact* contact, const b2Manifold* oldManifold) override
    {
        GetContactListener2D().PreSolve(contact, oldManifold);
    }
    int begins = 0;
    int ends = 0;
};

class Physics2DTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetEngineStateForTests();
        m_Log.Listen();
        struct Startup : GameObjectClassStartup
        {
            void RegisterClassOwners() override
            {
                GameObjectClassStartup::RegisterClassOwners();
                RegisterPhysics2DModule();
            }
            void AfterInitializeClasses() override
            {
                for (const MessageIdentifier* message : {&kEnterContact2D, &kStayContact2D, &kExitContact2D})
                    RegisterMessageHandler(kProbeClassID, *message, RecordCollision, kMessageCollision2D);
                for (const MessageIdentifier* message : {&kEnterTrigger2D, &kStayTrigger2D, &kExitTrigger2D})
                    RegisterMessageHandler(kProbeClassID, *message, RecordTrigger, int(ClassID::Collider2D));
                GameObjectClassStartup::AfterInitializeClasses();
            }
        } startup;
        Deliveries().clear();
        RunClassStartup(startup);
        m_Settings = static_cast<Physics2DSettings*>(ProduceManagerFromCode(int(ClassID::Physics2DSettings)));
        SetGameManagerAt(kPhysics2DSettingsSlot, m_Settings);
        SetTimeInterface(&m_Clock);
    }
    void TearDown() override
    {
        if (GetPhysics2DWorld())
            GetPhysics2DWorld()->SetContactListener(&GetContactListener2D());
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
    // A game object with a rigid body and a box (size 1 by default).
    Rigidbody2D& NewBox(const char* name, const Vector3f& position, const Vector2f& size = Vector2f(1.0f, 1.0f))
    {
        Kavio::GameObject& go = NewObject(name, position);
        Rigidbody2D& body = Add<Rigidbody2D>(go);
        Add<BoxCollider2D>(go).SetSize(size);
        return body;
    }
    // A static box: a collider without a rigid body.
    BoxCollider2D& NewGround(const char* name, const Vector3f& position, const Vector2f& size)
    {
        BoxCollider2D& box = Add<BoxCollider2D>(NewObject(name, position));
        box.SetSize(size);
        return box;
    }
    void Step(int steps = 1)
    {
        for (int i = 0; i < steps; ++i)
        {
            m_Clock.fixedTime += m_Clock.fixedDeltaTime;
            Physics2DFixedUpdateHook();
        }
    }
    static b2World& World() { return *GetPhysics2DWorld(); }
    // The deliveries of one message to the probe of one game object.
    static int CountOf(const char* message, const char* receiver)
    {
        int n = 0;
        for (const Delivery& delivery : Deliveries())
            if (delivery.message == message && delivery.receiver == receiver)
                ++n;
        return n;
    }

    LogCapture m_Log;
    TestClock m_Clock;
    Physics2DSettings* m_Settings = nullptr;
};
} // namespace physics2dtest
