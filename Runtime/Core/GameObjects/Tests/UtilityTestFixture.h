/*
 * Gives each utility test a newly reset engine, a component that logs its callbacks, and a
 * scripting host answered from plain tables. SetUp resets the engine state, then runs class
 * start-up through a local subclass that registers the recorder and calls the two virtual hooks a
 * derived fixture can override. Recorders append text to the shared Events() list, which SetUp
 * empties, and may call static hooks that TearDown clears. The fixture creates no scripting host
 * itself; a test fills the ScriptingClass records and the host's tables directly.
 */
#pragma once

// A fresh class registry with the game-object and game-manager classes, the
// component rule tables and the manager table per test. Component classes of
// the table that no test replaces are the game-object layer's placeholders.

#include <map>
#include <string>
#include <vector>

#include "Runtime/Core/GameObjects/ComponentRequirements.h"
#include "Runtime/Core/GameObjects/GameManager.h"
#include "Runtime/Core/GameObjects/GameObjectQueries.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/GameObjects/ObjectDestruction.h"
#include "Runtime/Interfaces/ScriptingHostInterface.h"
#include "Runtime/Core/GameObjects/Tests/GameObjectTestFixture.h"

// A scripting host with a few script classes: each class has a name, an
// optional base, required types and a "disallow multiple" flag.
struct ScriptingClass
{
    std::string name;
    std::string nameSpace;
    // Followed until null by the host's hierarchy walks, so a chain of bases must not loop back on
    // itself.
    ScriptingClass* base = nullptr;
    std::vector<ScriptingClass*> required;
    // Holds for derived classes too, because the host searches up the base chain for it.
    bool single = false;
    Object* script = nullptr; // its MonoScript stand-in
    int state = 0;
};

namespace gotest
{
// Records deactivation, the destruction announcement and received messages;
// stands in for class 33 ("MeshFilter").
class RecorderComponent : public Kavio::Component
{
public:
    static constexpr ClassID kClassID = ClassID::MeshFilter;
    RecorderComponent(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    int GetClassID() const override { return kClassID; }
    // Yields "?" for a component on no game object, so events can still be recorded for it.
    std::string Owner() const
    {
        GameObject* go = GetGameObjectPtr();
        return go ? go->GetName() : "?";
    }
    // The mode is written as its number: mode 1 on an object named "Cube" records
    // "Cube:deactivate1".
    void Deactivate(DeactivateMode mode) override
    {
        Events().push_back(Format("%s:deactivate%d", Owner().c_str(), int(mode)));
    }
    void OnWillBeDestroyed() override
    {
        Events().push_back(Owner() + ":willDestroy");
        if (s_OnWillBeDestroyed)
            s_OnWillBeDestroyed(*this);
    }
    static void Register()
    {
        // Class 2 is the parent named in the registration that follows, so it has to be registered
        // first.
        EnsureClassRegistered(2);
        Object::RegisterClass(kClassID, 2, "MeshFilter", sizeof(RecorderComponent),
                              ProduceObjectOfClass<RecorderComponent>, false);
    }
    static void OnMessage(Object* receiver, int messageID, MessageData&)
    {
        // The cast holds because RegisterHandlers ties this function to kClassID, the recorder's
        // own class.
        RecorderComponent* self = static_cast<RecorderComponent*>(receiver);
        Events().push_back(self->Owner() + ":" + GetMessageHandler().GetMessageName(messageID));
        if (s_OnMessage)
            s_OnMessage(*self);
    }
    // Static, so one hook serves all recorders. The event is recorded before the hook runs, so
    // entries the hook adds come after it.
    static inline std::function<void(RecorderComponent&)> s_OnWillBeDestroyed;
    static inline std::function<void(RecorderComponent&)> s_OnMessage;
};

// Answers queries from the public tables at its end. They hold raw pointers that the host does not
// free, so the script classes must outlive their use here.
class FakeScriptingHost : public ScriptingHostInterface
{
public:
    Object* FindScriptForClass(ScriptingClass* klass) override { return klass ? klass->script : nullptr; }
    ScriptingClass* FindScriptClassByName(const char* name) override
    {
        // Compares the bare name and ignores nameSpace; with duplicate names the first entry that
        // has a script wins.
        for (ScriptingClass* klass : classes)
            if (klass->name == name && klass->script)
                return klass;
        return nullptr;
    }
    int GetScriptState(Object* script) override { return ClassOf(script) ? ClassOf(script)->state : 0; }
    std::string GetScriptName(Object* script) override { return ClassOf(script) ? ClassOf(script)->name : ""; }
    ScriptingClass* GetClassOfScript(Object* script) override { return ClassOf(script); }
    void GetRequiredComponents(ScriptingClass* klass, std::vector<ScriptingClass*>& out) override
    {
        // A null class leaves the caller's list as it was; otherwise the previous contents are
        // replaced, not extended.
        if (klass)
            out = klass->required;
    }
    ScriptingClass* GetParentTypeDisallowingMultipleInclusion(ScriptingClass* klass) override
    {
        // The search starts at the class itself and the nearest flagged class wins. If only a base
        // is flagged, asking for the derived class returns that base.
        for (ScriptingClass* walk = klass; walk; walk = walk->base)
            if (walk->single)
                return walk;
        return nullptr;
    }
    ScriptingClass* GetScriptClassOfBehaviour(Kavio::Component* behaviour) override
    {
        std::map<Kavio::Component*, ScriptingClass*>::iterator found = behaviours.find(behaviour);
        return found == behaviours.end() ? nullptr : found->second;
    }
    ScriptingClass* GetScriptingClassForClassID(int classID) override
    {
        std::map<int, ScriptingClass*>::iterator found = engineClasses.find(classID);
        return found == engineClasses.end() ? nullptr : found->second;
    }
    bool IsSubclassOf(ScriptingClass* klass, ScriptingClass* base) override
    {
        // A class counts as a subclass of itself, and a null class is a subclass of nothing.
        for (ScriptingClass* walk = klass; walk; walk = walk->base)
            if (walk == base)
                return true;
        return false;
    }
    std::string GetClassName(ScriptingClass* klass) override { return klass ? klass->name : ""; }
    std::string GetClassNamespace(ScriptingClass* klass) override { return klass ? klass->nameSpace : ""; }
    // The script object is ignored; only the class is stored, and GetScriptClassOfBehaviour reads
    // it back.
    void SetScript(Kavio::Component* behaviour, Object*, ScriptingClass* klass) override { behaviours[behaviour] = klass; }
    // The object serves as its own wrapper, so a wrapper pointer can be compared directly with the
    // object.
    void* ScriptingWrapperFor(Object* object) override { return object; }
    void RaiseKavioException(const std::string& text) override { exceptions.push_back(text); }

    ScriptingClass* ClassOf(Object* script)
    {
        // Entries without a script are skipped before the comparison; otherwise a null argument
        // would match the first of them.
        for (ScriptingClass* klass : classes)
            if (klass->script && klass->script == script)
                return klass;
        return nullptr;
    }

    std::vector<ScriptingClass*> classes;
    std::map<Kavio::Component*, ScriptingClass*> behaviours;
    std::map<int, ScriptingClass*> engineClasses;
    std::vector<std::string> exceptions;
};

class UtilityTest : public ::testing::Test
{
protected:
    // Module set-up of a test world (the built-in modules by default).
    virtual void BeforeRegisterAllClasses() {}
    virtual void RegisterHandlers()
    {
        RegisterMessageHandler(RecorderComponent::kClassID, kApplicationQuit, RecorderComponent::OnMessage, 0);
    }

    void SetUp() override
    {
        ResetEngineStateForTests();
        CapturedLog::Messages().clear();
        AddLogListener(CapturedLog::Listener);
        Events().clear();
        // The folder's class start-up with the recorder component, the test's
        // module set-up and its handlers.
        struct Startup : GameObjectClassStartup
        {
            // The local start-up class reaches the virtual hooks of the running test through this
            // pointer.
            UtilityTest* test;
            explicit Startup(UtilityTest* t) : test(t) {}
            void RegisterClassOwners() override
            {
                GameObjectClassStartup::RegisterClassOwners();
                // Comes after the base class has registered its owners and before the derived
                // fixture's set-up, which can therefore build on both.
                RegisterClassImplementation(RecorderComponent::kClassID,
                                            ClassCallbacks {RecorderComponent::Register, nullptr, nullptr, nullptr});
                test->BeforeRegisterAllClasses();
            }
            void AfterInitializeClasses() override
            {
                // The message handlers are in place by the time the base class's final step runs.
                test->RegisterHandlers();
                GameObjectClassStartup::AfterInitializeClasses();
            }
        } startup(this);
        RunClassStartup(startup);
    }

    void TearDown() override
    {
        ResetEngineStateForTests();
        // The hooks are static and outlive the test. One left set would run in a later test, with
        // captured locals that no longer exist.
        RecorderComponent::s_OnWillBeDestroyed = nullptr;
        RecorderComponent::s_OnMessage = nullptr;
    }

    static int ID(const char* name) { return Object::StringToClassID(name); }

    // Class names of the game object's components, in list order.
    static std::vector<std::string> ComponentNames(const GameObject& go)
    {
        std::vector<std::string> names;
        for (int i = 0; i < go.GetComponentCount(); ++i)
            names.push_back(Object::ClassIDToString(go.GetComponentClassIDAtIndex(i)));
        return names;
    }
    static GameObject* MakeChild(const char* name, GameObject& parent)
    {
        GameObject* go = CreateGameObject(name, "Transform", nullptr);
        go->QueryTransform()->SetParent(parent.QueryTransform());
        return go;
    }
};
} // namespace gotest
