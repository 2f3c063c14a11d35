#pragma once

// A fresh class registry, message registry and active lists per test, with
// test component classes standing in for engine classes of the class table.

#include <cstdarg>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Core/GameObjects/Behaviour.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectClasses.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/TagManager.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Objects/ConstantString.h"
#include "Runtime/Core/Objects/ModuleRegistry.h"
#include "Runtime/Core/Objects/PersistentObjectLoader.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/Serialize/RemapPPtrTransfer.h"

namespace gotest
{
// What the test components saw, in order: "<name>:<event>".
inline std::vector<std::string>& Events()
{
    static std::vector<std::string> s_Events;
    return s_Events;
}

// A component of any class id of the table, recording awakenings,
// deactivations and received messages. Its behaviour hooks are settable.
template <int kID>
class ProbeComponent : public Kavio::Component
{
public:
    static constexpr ClassID kClassID = ClassID(kID);
    ProbeComponent(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    int GetClassID() const override { return kID; }
    void AwakeAfterLoad(AwakeFromLoadMode mode) override
    {
        Component::AwakeAfterLoad(mode);
        Events().push_back(Format("%s:awake%d", Label().c_str(), int(mode)));
    }
    void Deactivate(DeactivateMode mode) override
    {
        Events().push_back(Format("%s:deactivate%d", Label().c_str(), int(mode)));
        if (s_OnDeactivate)
            s_OnDeactivate(*this);
    }
    std::string Label() const
    {
        GameObject* go = GetGameObjectPtr();
        return std::string(go ? go->GetName() : "?") + "." + Object::ClassIDToString(kID);
    }
    static void Register()
    {
        const ClassTableEntry* entry = FindClassTableEntry(kID);
        EnsureClassRegistered(entry->baseClassID);
        Object::RegisterClass(kID, entry->baseClassID, entry->className, sizeof(ProbeComponent),
                              ProduceObjectOfClass<ProbeComponent>, false);
    }
    static void RecordMessage(Object* receiver, int messageID, MessageData& data)
    {
        ProbeComponent* self = static_cast<ProbeComponent*>(receiver);
        Events().push_back(Format("%s:%s(%d)", self->Label().c_str(), GetMessageHandler().GetMessageName(messageID),
                                  int(data.value)));
        if (s_OnMessage)
            s_OnMessage(*self, messageID);
    }
    static inline std::function<void(ProbeComponent&)> s_OnDeactivate;
    static inline std::function<void(ProbeComponent&, int)> s_OnMessage;
};

// Stand-ins: 33 "MeshFilter" (no handlers), 23 "MeshRenderer" (via Renderer
// 25), 65 "BoxCollider" (via Collider 56), 108 "Light" (a Behaviour in the
// table; a plain component here).
typedef ProbeComponent<33> MeshFilterProbe;
typedef ProbeComponent<23> MeshRendererProbe;
typedef ProbeComponent<65> BoxColliderProbe;
typedef ProbeComponent<54> RigidbodyProbe;

struct CapturedLog
{
    static std::vector<std::string>& Messages()
    {
        static std::vector<std::string> s_Messages;
        return s_Messages;
    }
    static bool Listener(int, const char* format, va_list args)
    {
        std::string text = VFormat(format, args);
        if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\n\n") == 0)
            text.resize(text.size() - 2);
        Messages().push_back(text);
        return true;
    }
    static size_t Count(const std::string& text)
    {
        size_t n = 0;
        for (const std::string& m : Messages())
            n += m == text ? 1 : 0;
        return n;
    }
};

class GameObjectTest : public ::testing::Test
{
protected:
    // Handlers to register between numbering and the table build.
    virtual void RegisterHandlers()
    {
        RegisterMessageHandler(25, kTransformChanged, MeshRendererProbe::RecordMessage, kMessageInt);
        RegisterMessageHandler(25, kLayersChanged, MeshRendererProbe::RecordMessage, 0);
        RegisterMessageHandler(56, kLayersChanged, BoxColliderProbe::RecordMessage, 0);
        RegisterMessageHandler(54, kTransformChanged, RigidbodyProbe::RecordMessage, kMessageInt);
        RegisterMessageHandler(33, kDidAddComponent, MeshFilterProbe::RecordMessage, 0);
    }

    void SetUp() override
    {
        ResetEngineStateForTests();
        CapturedLog::Messages().clear();
        AddLogListener(CapturedLog::Listener);
        Events().clear();
        // The folder's class start-up with the probe components standing in
        // for their classes, and the test's handlers registered before the
        // message tables are built.
        struct Startup : GameObjectClassStartup
        {
            GameObjectTest* test;
            explicit Startup(GameObjectTest* t) : test(t) {}
            void RegisterClassOwners() override
            {
                GameObjectClassStartup::RegisterClassOwners();
                RegisterClassImplementation(33, ClassCallbacks {MeshFilterProbe::Register, nullptr, nullptr, nullptr});
                RegisterClassImplementation(23, ClassCallbacks {MeshRendererProbe::Register, nullptr, nullptr, nullptr});
                RegisterClassImplementation(65, ClassCallbacks {BoxColliderProbe::Register, nullptr, nullptr, nullptr});
                RegisterClassImplementation(54, ClassCallbacks {RigidbodyProbe::Register, nullptr, nullptr, nullptr});
            }
            void AfterInitializeClasses() override
            {
                test->RegisterHandlers();
                GameObjectClassStartup::AfterInitializeClasses();
            }
        } startup(this);
        RunClassStartup(startup);
    }

    void TearDown() override
    {
        ResetEngineStateForTests();
        MeshFilterProbe::s_OnDeactivate = nullptr;
        MeshRendererProbe::s_OnMessage = nullptr;
        RigidbodyProbe::s_OnMessage = nullptr;
        RigidbodyProbe::s_OnDeactivate = nullptr;
    }

    // A game object with a reset transform, named, active flag as given,
    // not yet awakened into the active lists unless `awake`.
    static GameObject* MakeGameObject(const char* name, bool active = true, Transform* parent = nullptr)
    {
        GameObject* go = static_cast<GameObject*>(Object::Produce(ClassID::GameObject, 0, kMemBaseObject, kCreateObjectDefault));
        go->Reset();
        go->SetName(name);
        Transform* transform = static_cast<Transform*>(Object::Produce(ClassID::Transform, 0, kMemBaseObject, kCreateObjectDefault));
        transform->Reset();
        go->AddComponentInternal(transform);
        if (parent)
            transform->SetParent(parent);
        if (active)
            go->Activate();
        return go;
    }
    template <class T>
    static T* AddProbe(GameObject& go)
    {
        T* component = static_cast<T*>(Object::Produce(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        go.AddComponentInternal(component);
        return component;
    }
    // Turns every reference of the game object's list into the lazy form,
    // as a read from a file leaves it.
    static void MakeEntriesLazy(GameObject& go)
    {
        struct Identity : ReferenceFunctor
        {
            SInt32 Remap(SInt32 id, TransferMetaFlags) override { return id; }
        } identity;
        RemapPPtrTransfer remap(0, &identity, true);
        go.VirtualRedirectTransfer(remap);
    }
    static Transform& TransformOf(GameObject& go) { return *go.QueryTransform(); }
};
} // namespace gotest
