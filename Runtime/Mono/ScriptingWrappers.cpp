/*
 * Joins engine objects to their managed counterparts and answers the lower layers' questions about
 * scripts. Wrapper access goes through two field offsets, read from the runtime on first need and
 * set back to 0 by a reset; while they are 0 the inline receiver in the header falls back to the
 * full function here. An object gets its wrapper in two steps, allocation without the registry
 * lock and joining under it, so threads that race end up with the same wrapper. In the other
 * direction a wrapper leads to its object by cached address first and by instance id second. The
 * host class mostly casts between opaque engine types and runtime types and forwards, giving null,
 * 0, false or an empty string when the manager, the runtime or the expected kind of object is
 * absent.
 */
#include "Runtime/Mono/ScriptingWrappers.h"

#include <cstring>

#include "Runtime/Core/Objects/PPtr.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Interfaces/ScriptingHostInterface.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingObjectUtilities.h"
#include "Runtime/Mono/ScriptingRuntimeWrappers.h"
#include "Runtime/Mono/ScriptingUtility.h"

namespace
{
// Everything this file keeps for the process, as it is at process start:
// offsets of the engine Object's two fields, from the runtime; 0 until asked.
// The offsets live where the bindings' inline receiver reads them.
typedef Scripting::ScriptingWrapperOffsets ScriptingWrappersState;
// An alias, not a copy: a write through this name is what the inline receiver sees in
// g_ScriptingWrapperOffsets, defined further down.
ScriptingWrappersState& s_ScriptingWrappersState = Scripting::g_ScriptingWrapperOffsets;

// Reads the layout once and reports whether the offsets can be used. A failure stores nothing, so
// a call made before the engine assembly is loaded simply leaves the next call to try again.
bool EnsureWrapperLayout()
{
    // 0 can stand for "not read yet" because the runtime counts field offsets from the start of
    // the object, header included, so an instance field of a class never sits at 0.
    if (s_ScriptingWrappersState.instanceID != 0)
        return true;
    // Quiet lookup: a missing class is an expected answer here and should not log an error on each
    // wrapper access.
    MonoClass* object = Scripting::GetEngineClass("Object", true);
    if (!object)
        return false;
    MonoClassField* instanceID = KAVIO_RUNTIME.mono_class_get_field_from_name(object, "m_InstanceID");
    MonoClassField* cachedPtr = KAVIO_RUNTIME.mono_class_get_field_from_name(object, "m_CachedPtr");
    // Both fields must be found before either offset is written, since a non-zero instanceID
    // vouches for cachedPtr as well.
    if (!instanceID || !cachedPtr)
        return false;
    s_ScriptingWrappersState.instanceID = int(KAVIO_RUNTIME.mono_field_get_offset(instanceID));
    s_ScriptingWrappersState.cachedPtr = int(KAVIO_RUNTIME.mono_field_get_offset(cachedPtr));
    return true;
}

// Byte arithmetic on the object's address: with an offset of 16, a wrapper at 0x1000 gives 0x1010.
// Callers run EnsureWrapperLayout first; with offset 0 this would point at the object header.
char* Field(MonoObject* wrapper, int offset)
{
    return reinterpret_cast<char*>(wrapper) + offset;
}

// ScriptingClass is only an opaque name for MonoClass in the lower layers; the two casts change
// the type and never the address, so null stays null.
ScriptingClass* AsScriptingClass(MonoClass* klass)
{
    return reinterpret_cast<ScriptingClass*>(klass);
}
MonoClass* AsMonoClass(ScriptingClass* klass)
{
    return reinterpret_cast<MonoClass*>(klass);
}

// Stateless, so the single instance made by InstallMonoScriptingHost can serve all callers.
// Methods that touch the runtime table directly, or through the wrapper helpers, test Live()
// first, while lookups through the manager test the manager pointer instead.
class MonoScriptingHost : public ScriptingHostInterface
{
    // A static method of AttributeHelperEngine taking the class's System.Type;
    // null when the engine assembly lacks it or it throws (logged).
    static MonoObject* CallAttributeHelper(int slot, ScriptingClass* klass)
    {
        MonoManager* manager = GetMonoManagerPtr();
        // Each lookup depends on the one before, so a null manager, class or method runs down the
        // chain to a null type and ends at the single test below.
        MonoMethod* method = manager && klass ? manager->GetCommonClasses().GetMethod(slot) : nullptr;
        MonoReflectionType* type = method ? Scripting::ClassToSystemType(AsMonoClass(klass)) : nullptr;
        if (!type)
            return nullptr;
        // For a reference-type parameter the runtime expects the object pointer itself in the
        // argument array, not the address of a variable holding it.
        void* arguments[] = {type};
        MonoObject* exception = nullptr;
        MonoObject* result = Scripting::RuntimeInvoke(method, nullptr, arguments, &exception);
        if (exception)
        {
            Scripting::LogException(exception);
            return nullptr;
        }
        return result;
    }

public:
    // The runtime table has a module only once the runtime library is loaded; before that its
    // function pointers must not be called.
    static bool Live() { return KAVIO_RUNTIME.module != nullptr; }

    Object* FindScriptForClass(ScriptingClass* klass) override
    {
        MonoManager* manager = GetMonoManagerPtr();
        return manager ? manager->FindMonoScriptForClass(AsMonoClass(klass)) : nullptr;
    }
    ScriptingClass* FindScriptClassByName(const char* name) override
    {
        MonoManager* manager = GetMonoManagerPtr();
        MonoScript* script = manager && name ? manager->FindMonoScriptByClassName(name) : nullptr;
        return script ? AsScriptingClass(script->GetClass()) : nullptr;
    }
    bool IsEditorScript(Object* script) override
    {
        // dynamic_cast gives null both for a null object and for one of another class, so this and
        // the script queries below need no separate null test.
        MonoScript* mono = dynamic_cast<MonoScript*>(script);
        return mono && mono->IsEditorScript();
    }
    std::string GetScriptName(Object* script) override
    {
        MonoScript* mono = dynamic_cast<MonoScript*>(script);
        return mono ? mono->GetScriptClassName() : std::string();
    }
    ScriptingClass* GetClassOfScript(Object* script) override
    {
        MonoScript* mono = dynamic_cast<MonoScript*>(script);
        return mono ? AsScriptingClass(mono->GetClass()) : nullptr;
    }
    ScriptingClass* GetScriptingClassForClassID(int classID) override
    {
        MonoManager* manager = GetMonoManagerPtr();
        return manager ? AsScriptingClass(manager->GetScriptClassForClassID(classID)) : nullptr;
    }
    bool IsSubclassOf(ScriptingClass* klass, ScriptingClass* base) override
    {
        if (!klass || !base)
            return false;
        // The equality test makes a class count as its own subclass. The final true asks the
        // runtime to consider interfaces too, so a class that implements `base` also matches.
        return klass == base || KAVIO_RUNTIME.mono_class_is_subclass_of(AsMonoClass(klass), AsMonoClass(base), true);
    }
    std::string GetClassName(ScriptingClass* klass) override
    {
        return klass ? KAVIO_RUNTIME.mono_class_get_name(AsMonoClass(klass)) : "";
    }
    std::string GetClassNamespace(ScriptingClass* klass) override
    {
        return klass ? KAVIO_RUNTIME.mono_class_get_namespace(AsMonoClass(klass)) : "";
    }
    ScriptingClass* GetScriptBehaviourBaseClass() override
    {
        MonoManager* manager = GetMonoManagerPtr();
        return manager ? AsScriptingClass(manager->GetCommonClasses().GetClass(kCommonMonoBehaviour)) : nullptr;
    }
    Object* CreateScriptForClass(ScriptingClass* klass) override
    {
        return klass ? CreateMonoScriptForClass(AsMonoClass(klass)) : nullptr;
    }
    ScriptingClass* GetClassFromSystemType(void* systemType) override
    {
        MonoManager* manager = GetMonoManagerPtr();
        return manager ? AsScriptingClass(manager->GetScriptingTypeRegistry().GetClassFromSystemType(
                             static_cast<MonoReflectionType*>(systemType)))
                       : nullptr;
    }
    // The script class's [RequireComponent] types and [DisallowMultipleComponent]
    // class, as the engine assembly's attribute helper reads them.
    void GetRequiredComponents(ScriptingClass* klass, std::vector<ScriptingClass*>& result) override
    {
        // Cleared before the call, so a failed or throwing helper leaves an empty list and not the
        // caller's old entries.
        result.clear();
        MonoArray* types = reinterpret_cast<MonoArray*>(CallAttributeHelper(kCommonGetRequiredComponents, klass));
        for (int i = 0; i < Scripting::GetArrayLengthOrZero(types); ++i)
        {
            MonoObject* type = Scripting::GetArrayElementRef(types, i);
            // Null elements and types that lead to no class are skipped, so the result can be
            // shorter than the managed array: three entries with one null give two classes.
            if (MonoClass* required = type ? Scripting::GetClassFromReflectionType(reinterpret_cast<MonoReflectionType*>(type)) : nullptr)
                result.push_back(AsScriptingClass(required));
        }
    }
    ScriptingClass* GetParentTypeDisallowingMultipleInclusion(ScriptingClass* klass) override
    {
        MonoObject* type = CallAttributeHelper(kCommonGetParentTypeDisallowingMultipleInclusion, klass);
        return type ? AsScriptingClass(Scripting::GetClassFromReflectionType(reinterpret_cast<MonoReflectionType*>(type)))
                    : nullptr;
    }
    void* ScriptingWrapperFor(Object* object) override { return Scripting::ScriptingWrapperFor(object); }
    void RaiseKavioException(const std::string& text) override { Scripting::RaiseKavioException("%s", text.c_str()); }

    unsigned CreatePinnedHandle(void* managedObject) override
    {
        // 0 means "no handle", which ReleaseWrapper accepts and does not free.
        return Live() ? Scripting::NewPinnedGCHandle(static_cast<MonoObject*>(managedObject)) : 0;
    }
    // The wrapper no longer reaches its object: a later use from a script
    // finds the object by id, or raises NullReferenceException.
    void ReleaseWrapper(void* managedObject, unsigned handle) override
    {
        if (!Live())
            return;
        // The pointer is cleared while the handle still keeps the wrapper alive and in place; once
        // the handle is freed the collector may reclaim it and the address could no longer be
        // written. The instance id stays, which is what makes the later lookup by id possible.
        Scripting::SetCachedPtrOfWrapper(static_cast<MonoObject*>(managedObject), nullptr);
        if (handle)
            Scripting::FreeGCHandle(handle);
    }
    int GetInstanceIDFromWrapper(void* managedObject) override
    {
        return Live() ? Scripting::GetInstanceIDFromWrapper(static_cast<MonoObject*>(managedObject)) : 0;
    }

    void CollectGarbage() override
    {
        // Asking for the highest generation makes this a full collection, not just one of the
        // young objects.
        if (Live())
            KAVIO_RUNTIME.mono_gc_collect(KAVIO_RUNTIME.mono_gc_max_generation());
    }
    void* GetCurrentDomain() override { return Live() ? KAVIO_RUNTIME.mono_domain_get() : nullptr; }
    void AttachThread(void* domain) override
    {
        // Attaching is counted, so each AttachThread is to be matched by one DetachThread on the
        // same thread.
        if (Live() && domain)
            Scripting::AttachCurrentThreadCounted(static_cast<MonoDomain*>(domain));
    }
    void DetachThread() override
    {
        if (Live())
            Scripting::DetachCurrentThreadCounted();
    }

    // Script behaviours and their update lists.
    ScriptingClass* GetScriptClassOfBehaviour(Kavio::Component* component) override
    {
        MonoBehaviour* behaviour = dynamic_cast<MonoBehaviour*>(component);
        return behaviour ? AsScriptingClass(behaviour->GetClass()) : nullptr;
    }
    Object* GetScriptOfBehaviour(Object* object) override
    {
        MonoBehaviour* behaviour = dynamic_cast<MonoBehaviour*>(object);
        return behaviour ? behaviour->GetScript().Resolve() : nullptr;
    }
    int GetScriptExecutionOrder(int instanceID) override
    {
        MonoBehaviour* behaviour = dynamic_cast<MonoBehaviour*>(Object::FindByInstanceID(instanceID));
        return behaviour ? behaviour->GetExecutionOrder() : 0;
    }
    void SetScript(Kavio::Component* component, Object* script, ScriptingClass* klass) override
    {
        MonoBehaviour* behaviour = dynamic_cast<MonoBehaviour*>(component);
        if (!behaviour || !Live())
            return;
        // A script asset wins over a bare class; `klass` is used only when `script` is null or not
        // a MonoScript. With neither, the behaviour keeps what it has.
        if (MonoScript* mono = dynamic_cast<MonoScript*>(script))
            behaviour->SetScript(PPtr<MonoScript>(mono));
        else if (klass)
            behaviour->SetClass(AsMonoClass(klass));
    }
    void GetCoroutineObjects(Kavio::Component* component, std::vector<void*>& result) override
    {
        if (MonoBehaviour* behaviour = dynamic_cast<MonoBehaviour*>(component))
            behaviour->GetCoroutineEnumerators(result);
    }
    void RunDisableCallbacks(Kavio::Component* component) override
    {
        if (MonoBehaviour* behaviour = dynamic_cast<MonoBehaviour*>(component); behaviour && Live())
            behaviour->CallOnDisableBeforeUnload();
    }
    bool IsBehaviourBeingDestroyed(Kavio::Component* component) override
    {
        MonoBehaviour* behaviour = dynamic_cast<MonoBehaviour*>(component);
        return behaviour && behaviour->IsDestroying();
    }
    void UpdateFixedBehaviours() override
    {
        if (!Live() || !HasBehaviourManagers())
            return;
        // The scope object must outlive the walk, and it also tells whether this thread may run
        // scripts; when it is not attached the step is skipped. The same pattern serves the other
        // two updates.
        ScriptUpdateWalkScope walk;
        if (walk.IsAttached())
            Behaviour::FixedUpdateAll();
    }
    void UpdateBehaviours() override
    {
        if (!Live() || !HasBehaviourManagers())
            return;
        // Done before the walk begins, and only in this update, not in the fixed or late one.
        CleanupCoroutinesReleasedByManaged();
        ScriptUpdateWalkScope walk;
        if (walk.IsAttached())
            Behaviour::UpdateAll();
    }
    void UpdateLateBehaviours() override
    {
        if (!Live() || !HasBehaviourManagers())
            return;
        ScriptUpdateWalkScope walk;
        if (walk.IsAttached())
            Behaviour::LateUpdateAll();
    }
};
} // namespace

void ResetWrapperLayout()
{
    // Puts both offsets back to 0, so the inline receiver takes the full path again and the next
    // wrapper access reads the layout anew, as a reloaded assembly may place the fields elsewhere.
    s_ScriptingWrappersState = ScriptingWrappersState();
}

namespace
{
// The variable exists for its initialiser, which registers the reset during static initialisation,
// before any engine code has to ask for it.
const bool s_ScriptingWrappersStateResetRegistered = RegisterStateReset(ResetWrapperLayout, kStateResetSubsystems);
} // namespace

void InstallMonoScriptingHost()
{
    // A function-local static lives until the process ends, so the stored address stays valid, and
    // installing twice hands over the same object.
    static MonoScriptingHost s_Host;
    SetScriptingHostInterface(&s_Host);
}

namespace Scripting
{
ScriptingWrapperOffsets g_ScriptingWrapperOffsets;

int GetInstanceIDFromWrapper(MonoObject* wrapper)
{
    // 0 covers a null wrapper, an unreadable layout and a wrapper not joined to an object; callers
    // cannot tell these apart.
    if (!wrapper || !EnsureWrapperLayout())
        return 0;
    int id = 0;
    std::memcpy(&id, Field(wrapper, s_ScriptingWrappersState.instanceID), sizeof(id));
    return id;
}

void* GetCachedPtrFromWrapper(MonoObject* wrapper)
{
    if (!wrapper || !EnsureWrapperLayout())
        return nullptr;
    void* pointer = nullptr;
    std::memcpy(&pointer, Field(wrapper, s_ScriptingWrappersState.cachedPtr), sizeof(pointer));
    return pointer;
}

void SetCachedPtrOfWrapper(MonoObject* wrapper, void* pointer)
{
    // A plain copy is enough, without the collector's write barrier, because the value is a native
    // address and not a managed reference.
    if (wrapper && EnsureWrapperLayout())
        std::memcpy(Field(wrapper, s_ScriptingWrappersState.cachedPtr), &pointer, sizeof(pointer));
}

void SetInstanceIDOfWrapper(MonoObject* wrapper, int instanceID)
{
    if (wrapper && EnsureWrapperLayout())
        std::memcpy(Field(wrapper, s_ScriptingWrappersState.instanceID), &instanceID, sizeof(instanceID));
}

MonoObject* InstantiateWrapperForClassID(int classID)
{
    MonoVTable* table = GetClassIDVTable(classID);
    // Allocates from the class's vtable without running a constructor. The fields start as zero,
    // so until ConnectScriptingWrapper fills them the wrapper has instance id 0 and
    // ScriptingWrapperToObject would raise for it.
    return table ? KAVIO_RUNTIME.mono_object_new_alloc_specific(table) : nullptr;
}

MonoObject* ScriptingWrapperFor(Object* object)
{
    if (!object)
        return nullptr;
    if (void* existing = object->GetScriptingWrapper())
        return static_cast<MonoObject*>(existing);
    // The class id says only that this is a behaviour, not which script class it runs, so a
    // wrapper made from it would have the wrong managed type. The test comes after the look for an
    // existing wrapper, so a behaviour that has one still gets it.
    if (object->IsDerivedFrom(int(ClassID::MonoBehaviour)))
        return nullptr;
    MonoObject* wrapper = InstantiateWrapperForClassID(object->GetClassID());
    // Return the joined result and not `wrapper`: if another thread was first, the new object is
    // dropped for the collector and the earlier one is answered.
    return wrapper ? ConnectScriptingWrapper(object, wrapper) : nullptr;
}

MonoObject* ConnectScriptingWrapper(Object* object, MonoObject* wrapper)
{
    if (!object || !wrapper)
        return nullptr;
    LockObjectRegistry();
    // Looked up again under the lock, because another thread may have joined a wrapper since
    // ScriptingWrapperFor found none.
    MonoObject* inEffect = static_cast<MonoObject*>(object->GetScriptingWrapper());
    if (!inEffect)
    {
        // The wrapper is filled in before the object keeps it, so a wrapper obtained from the
        // object already carries its address and id.
        SetCachedPtrOfWrapper(wrapper, object);
        SetInstanceIDOfWrapper(wrapper, object->GetInstanceID());
        object->SetScriptingWrapper(wrapper);
        inEffect = wrapper;
    }
    UnlockObjectRegistry();
    return inEffect;
}

Object* ScriptingWrapperToObject(MonoObject* wrapper, int expectedClassID)
{
    const int instanceID = GetInstanceIDFromWrapper(wrapper);
    // The id is read before the null test, which works because GetInstanceIDFromWrapper gives 0
    // for null.
    if (!wrapper || instanceID == 0)
    {
        RaiseNullReferenceException();
        return nullptr;
    }
    // The cached address is answered as it stands; the class test below applies to objects found
    // by id.
    if (void* cached = GetCachedPtrFromWrapper(wrapper))
        return static_cast<Object*>(cached);
    // Reached when the cached pointer is null, for instance after ReleaseWrapper. With id 42 still
    // in the wrapper, object 42 is looked up and returned if it exists and has the expected class.
    // The address is not written back, so the next call looks it up again.
    Object* object = ResolveInstanceID(instanceID);
    if (!object || !object->IsDerivedFrom(expectedClassID))
    {
        RaiseNullReferenceException();
        return nullptr;
    }
    return object;
}
}
