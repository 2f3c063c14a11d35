#pragma once

// Owner: the scripting host (the managed runtime, script classes, managed
// wrappers). Everything a lower layer asks of it: the script of a scripting
// class, the attribute answers (required types, the class that disallows
// multiple inclusion), script states, class names, managed wrappers and their
// handles, the liveness walk of the unused-asset collection, the garbage
// collection after a scene load and the loading thread's attachment.
//
// Null: "no script classes" and no managed runtime: every lookup is null or
// empty, so script behaviours are never planned and no attribute rule
// applies; nothing is reached from managed code; there is no domain, so the
// loading thread runs unattached; a collection has nothing to collect.
//
// Classes and scripts are opaque here: ScriptingClass is the host's class
// handle, a script is the host's MonoScript object (an Object).
//
// Main thread only (script calls), except AttachThread and DetachThread,
// which the loading thread calls for itself.

#include <cstdint>
#include <string>
#include <vector>

class Object;
struct ScriptingClass;
namespace Kavio
{
class Component;
}

// Receives the managed objects the runtime found alive (count of them) and
// the collector handed to BeginLiveness.
typedef void (*LivenessCallback)(void** managedObjects, int count, void* collector);

class ScriptingHostInterface
{
public:
    virtual ~ScriptingHostInterface() = default;

    // The MonoScript of a scripting class, or null.
    virtual Object* FindScriptForClass(ScriptingClass*) { return nullptr; }
    // The scripting class of a script class name (no namespace), or null.
    virtual ScriptingClass* FindScriptClassByName(const char*) { return nullptr; }
    // A script's state for adding: 0 ready, -1 not compiled, -3 file name
    // differs, -4 abstract, -5 interface, -6 generic, other: not derived.
    virtual int GetScriptState(Object*) { return 0; }
    virtual bool IsEditorScript(Object*) { return false; }
    virtual std::string GetScriptName(Object*) { return std::string(); }
    // The scripting class of a script, or null.
    virtual ScriptingClass* GetClassOfScript(Object*) { return nullptr; }

    // "GetRequiredComponents": the types the class requires, in array order.
    virtual void GetRequiredComponents(ScriptingClass*, std::vector<ScriptingClass*>&) {}
    // "GetParentTypeDisallowingMultipleInclusion": the class itself or a base
    // carrying the restriction, or null.
    virtual ScriptingClass* GetParentTypeDisallowingMultipleInclusion(ScriptingClass*) { return nullptr; }

    // The scripting class of a script behaviour (null when it has none).
    virtual ScriptingClass* GetScriptClassOfBehaviour(Kavio::Component*) { return nullptr; }
    // The MonoScript a MonoBehaviour (class 114) runs, or null.
    virtual Object* GetScriptOfBehaviour(Object* /*behaviour*/) { return nullptr; }
    // The script execution order of a behaviour (its script's
    // m_ExecutionOrder), by instance id; lower orders are called first.
    virtual int GetScriptExecutionOrder(int /*instanceID*/) { return 0; }
    // The managed class bound to a native class id, or null.
    virtual ScriptingClass* GetScriptingClassForClassID(int) { return nullptr; }
    // True when klass is base or derives from it, interfaces included.
    virtual bool IsSubclassOf(ScriptingClass* klass, ScriptingClass* base) { return klass && klass == base; }
    virtual std::string GetClassName(ScriptingClass*) { return std::string(); }
    virtual std::string GetClassNamespace(ScriptingClass*) { return std::string(); }
    // The script-behaviour base class (MonoBehaviour's managed class), or null.
    virtual ScriptingClass* GetScriptBehaviourBaseClass() { return nullptr; }

    // Gives a new script behaviour its script (when known) or scripting class.
    virtual void SetScript(Kavio::Component*, Object*, ScriptingClass*) {}
    // True while the script behaviour is itself being destroyed.
    virtual bool IsBehaviourBeingDestroyed(Kavio::Component*) { return false; }
    // Creates, registers and awakens a MonoScript bound to the class (null when
    // scripting is absent).
    virtual Object* CreateScriptForClass(ScriptingClass*) { return nullptr; }

    // Managed-side conversions for the script entry points.
    virtual ScriptingClass* GetClassFromSystemType(void*) { return nullptr; }
    // The managed wrapper of an object, or null.
    virtual void* ScriptingWrapperFor(Object*) { return nullptr; }
    // Raises the engine's scripting exception (a pending exception: the native
    // caller returns afterwards).
    virtual void RaiseKavioException(const std::string&) {}

    // Managed wrappers: a pinned garbage-collector handle for a managed object
    // (0: none); clearing the wrapper's native pointer and freeing the handle.
    virtual unsigned CreatePinnedHandle(void* /*managedObject*/) { return 0; }
    virtual void ReleaseWrapper(void* /*managedObject*/, unsigned /*handle*/) {}

    // The unused-asset collection's liveness walk.
    // "mono_kavio_liveness_calculation_begin" filtered by the managed class of
    // class id 0; null when there is no runtime.
    virtual void* BeginLiveness(int /*maxObjects*/, LivenessCallback, void* /*collector*/) { return nullptr; }
    // "mono_kavio_liveness_calculation_from_statics".
    virtual void LivenessFromStatics(void* /*state*/) {}
    // "mono_kavio_liveness_calculation_from_root".
    virtual void LivenessFromRoot(void* /*managedObject*/, void* /*state*/) {}
    // "mono_kavio_liveness_calculation_end".
    virtual void EndLiveness(void* /*state*/) {}
    // The native instance id held by a managed wrapper (0 when none).
    virtual int GetInstanceIDFromWrapper(void* /*managedObject*/) { return 0; }
    // The managed objects of a behaviour's running coroutines.
    virtual void GetCoroutineObjects(Kavio::Component*, std::vector<void*>& /*result*/) {}
    // Runs a behaviour's disable callbacks before it is unloaded.
    virtual void RunDisableCallbacks(Kavio::Component*) {}

    // A full garbage collection of the maximum generation (after a scene
    // load).
    virtual void CollectGarbage() {}

    // The current domain (null when there is none: the loading thread then
    // runs without attaching); attach and detach of the calling thread.
    virtual void* GetCurrentDomain() { return nullptr; }
    virtual void AttachThread(void* /*domain*/) {}
    virtual void DetachThread() {}

    // The frame's behaviour lists (FixedUpdate, Update, LateUpdate), each
    // walked once.
    virtual void UpdateFixedBehaviours() {}
    virtual void UpdateBehaviours() {}
    virtual void UpdateLateBehaviours() {}
    // SendMouseEvents.DoSendMouseEvents(guiUsedEvent, 1) for games that use
    // the mouse events.
    virtual void SendMouseEvents(int /*guiUsedEvent*/, int /*second*/) {}
    // The serialization hash and full name of a script class an asset bundle
    // names; false when the class is unknown (no check). Asked by the bundle
    // loader, on the thread that loads the bundle.
    virtual bool FindScriptSerializationHash(const std::string& /*className*/, const std::string& /*nameSpace*/,
                                             const std::string& /*assemblyName*/, uint32_t& /*hash*/,
                                             std::string& /*fullName*/)
    {
        return false;
    }
};

// The installed host, or the "no script classes" null host.
ScriptingHostInterface& GetScriptingHostInterface();
void SetScriptingHostInterface(ScriptingHostInterface* owner);
