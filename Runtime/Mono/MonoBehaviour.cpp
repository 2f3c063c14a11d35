/*
 * Ties an engine behaviour to the managed instance of its script and runs that script's methods.
 * Transfer binds the script reference, which builds the instance and its script cache, and then
 * moves the script's fields. AwakeAfterLoad and AddToManager run Awake and OnEnable and enter the
 * behaviour in the lists its class has methods for. Later calls arrive from update walks, engine
 * messages, delayed calls and the GUI, image and audio hooks. Start runs once, ahead of whichever
 * update, GUI, image or delayed call comes first. Instance and cache are dropped together, so
 * having an instance implies having a cache.
 */
#include "Runtime/Mono/MonoBehaviour.h"

#include <cstring>
#include <utility>

#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/TransferKinds.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Objects/ModuleRegistry.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Interfaces/AudioInterface.h"
#include "Runtime/Interfaces/CameraInterface.h"
#include "Runtime/Interfaces/GUIStateInterface.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/DelayedCallManager.h"
#include "Runtime/Mono/MessageArguments.h"
#include "Runtime/Mono/MonoBehaviourAnimationBinding.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingObjectUtilities.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/Serialization/ScriptFieldCommands.h"
#include "Runtime/Serialize/SafeBinaryRead.h"

// Notes on lifetime during script calls.
//
// A script may destroy its own behaviour (or its game object) from inside any
// message. Every step after a script call therefore asks the object registry
// whether the behaviour's instance id still names this object, without
// touching the object first; only then does it read members again.

namespace
{
// The deferred Start call: stages 1, 2 and 4, due at once.
constexpr int kStartCallStages = 7;
constexpr float kStartCallDelay = -10.0f;
// The Invoke family's stages (after each fixed step, after Update/LateUpdate).
constexpr int kInvokeStages = 3;
// Messages whose declaration has this option are not sent to disabled scripts.
constexpr int kMessageOptionEnabledOnly = 4;

// Everything this file keeps for the process, as it is at process start.
// Both fields are set and put back around a call, so outside one they hold
// these values.
struct MonoBehaviourState
{
    // Set while a walk whose thread was found attached runs: the runtime's
    // invoke entry, taken once for the walk, which the update calls then use
    // unchecked.
    MonoObject* (*attachedWalkInvoke)(MonoMethod*, void*, void**, MonoObject**) = nullptr;
};
MonoBehaviourState s_MonoBehaviourState;
// Raised around a script constructor's run, per thread: the loading thread
// makes the instances of the behaviours it reads.
thread_local int t_InConstructorCount = 0;

// Assigning a freshly built value returns each member to its default initialiser, so a field added
// to the struct is reset without a change here.
void ResetMonoBehaviourState()
{
    s_MonoBehaviourState = MonoBehaviourState();
}
// The variable exists for its initialiser, which registers the reset during static initialisation;
// its value is not read.
const bool s_MonoBehaviourStateResetRegistered = RegisterStateReset(ResetMonoBehaviourState, kStateResetSubsystems);

// Compares addresses and does not look into `behaviour`, so the pointer may already dangle. The id
// has to be read before the script call, because reading it afterwards would touch an object that
// may be gone.
bool StillAlive(int instanceID, const MonoBehaviour* behaviour)
{
    return Object::FindByInstanceID(instanceID) == behaviour;
}

// Null while there is no manager. Callers take that as "no match": an attribute counts as absent
// and a returned enumerator is not started as a coroutine.
MonoClass* BehaviourCommonClass(int slot)
{
    MonoManager* manager = GetMonoManagerPtr();
    return manager ? manager->GetCommonClasses().GetClass(slot) : nullptr;
}

// Entry point of the deferred Start. Its address is also the key by which RemoveFromManager
// cancels the call. If an update or GUI call has started the script in the meantime,
// CallStartIfNeeded returns at once, so Start does not run twice.
void CallStartCallback(Object* object, void*)
{
    if (MonoBehaviour* behaviour = dynamic_cast<MonoBehaviour*>(object))
        behaviour->CallStartIfNeeded();
}

// Compares by text, since each InvokeDelayed stores its own copy of the name and the pointers
// would not agree. The comparison is symmetric, so it does not matter which of the two is the
// stored name.
bool IsNameMatch(void* userData, void* name)
{
    return std::strcmp(static_cast<const char*>(userData), static_cast<const char*>(name)) == 0;
}

// Must match the new char[] in InvokeDelayed, which hands this function over together with the
// copy.
void FreeInvokeName(void* text)
{
    delete[] static_cast<char*>(text);
}

// Answers an empty string instead of null, because callers build a std::string from the result and
// that may not be given a null pointer.
const char* BehaviourMethodName(const ScriptingMethod* method)
{
    return method && method->method ? KAVIO_RUNTIME.mono_method_get_name(method->method) : "";
}

bool MethodHasAttribute(MonoMethod* method, int attributeSlot)
{
    MonoClass* attribute = BehaviourCommonClass(attributeSlot);
    if (!attribute || !method)
        return false;
    // The runtime allocates this record and leaves freeing it to the caller, so no return may come
    // between here and the free. Null is the ordinary answer for a method that carries no
    // attributes.
    MonoCustomAttrInfo* info = KAVIO_RUNTIME.mono_custom_attrs_from_method(method);
    if (!info)
        return false;
    const bool has = KAVIO_RUNTIME.mono_custom_attrs_has_attr(info, attribute) != 0;
    KAVIO_RUNTIME.mono_custom_attrs_free(info);
    return has;
}

// GUIUtility's static BeginGUI(skin mode, instance id, layout kind) and
// EndGUI(layout kind); their own exceptions are logged with the behaviour.
void CallGUIUtility(int slot, int* first, int* second, int* third, int contextID)
{
    MonoManager* manager = GetMonoManagerPtr();
    MonoMethod* method = manager ? manager->GetCommonClasses().GetMethod(slot) : nullptr;
    if (!method)
        return;
    // The runtime's invoke expects value-type arguments as pointers to the values, hence the int
    // pointers. It reads as many entries as the method has parameters, so the two nulls passed for
    // EndGUI are not looked at.
    void* arguments[3] = {first, second, third};
    MonoObject* exception = nullptr;
    Scripting::RuntimeInvoke(method, nullptr, arguments, &exception);
    if (exception)
        Scripting::LogException(exception, contextID);
}

} // namespace

// Asks the managed side whether this exception is a deliberate way of ending the GUI. True makes
// DoGUI carry on as after a normal end, without logging. A missing class or method, a null result
// and a second exception all answer false, so that the caller logs the original exception.
bool Scripting::EndGUIFromException(MonoObject* thrown, int contextID)
{
    MonoClass* utility = Scripting::GetEngineClass("GUIUtility", true);
    MonoMethod* method =
        utility ? KAVIO_RUNTIME.mono_class_get_method_from_name(utility, "EndGUIFromException", 1) : nullptr;
    if (!method)
        return false;
    void* arguments[1] = {thrown};
    MonoObject* exception = nullptr;
    MonoObject* result = Scripting::RuntimeInvoke(method, nullptr, arguments, &exception);
    if (exception)
    {
        Scripting::LogException(exception, contextID);
        return false;
    }
    // The managed bool comes back boxed, and unboxing gives a pointer to the value inside the
    // object.
    return result && *static_cast<mono_bool*>(KAVIO_RUNTIME.mono_object_unbox(result)) != 0;
}

MonoBehaviour::MonoBehaviour(MemoryLabel label, ObjectCreationMode creationMode)
    : Behaviour(label, creationMode), m_UpdateNode(this), m_FixedUpdateNode(this), m_LateUpdateNode(this),
      m_GUINode(this), m_RenderObjectNode(this)
{
    // The list is circular with this member as its head: empty means the head points at itself.
    // The destructor's loop uses exactly that as its end condition, so the links may not start as
    // null.
    m_Coroutines.previous = m_Coroutines.next = &m_Coroutines;
}

MonoBehaviour::~MonoBehaviour()
{
    // Comes first, while the instance and the script cache still exist; DetachInstance on the next
    // line gives up both.
    StopAllCoroutines();
    DetachInstance();
    if (m_GUIState)
        GetGUIStateInterface().DeleteBehaviourGUIState(m_GUIState);
    m_GUIState = nullptr;
    // The filter releases its DSP first, so the mixer stops calling us.
    delete m_AudioFilter;
    m_AudioFilter = nullptr;
    RemoveImageFilter();
    // The nodes are members of this object, so one left in a list would have the next walk read
    // freed memory.
    m_UpdateNode.RemoveFromList();
    m_FixedUpdateNode.RemoveFromList();
    m_LateUpdateNode.RemoveFromList();
    m_GUINode.RemoveFromList();
    m_RenderObjectNode.RemoveFromList();
    // Records of stopped coroutines stay for their managed objects; unlink them.
    while (m_Coroutines.next != &m_Coroutines)
    {
        // Takes the first record each time; Unlink moves the head on to the next one, which is
        // what ends the loop. Clearing m_Behaviour keeps a managed object that still holds the
        // record from reaching this behaviour after it is gone.
        Coroutine* coroutine = Coroutine::FromLinks(m_Coroutines.next);
        coroutine->Unlink();
        coroutine->m_Behaviour = nullptr;
    }
}

// ---- binding ----------------------------------------------------------------

bool MonoBehaviour::IsScriptableObject() const
{
    // These scripts live without a game object, so nothing activates them. AwakeAfterLoad,
    // CallOnDisableBeforeUnload and OnWillBeDestroyed test for them in order to send Awake,
    // OnEnable and OnDisable directly.
    const int kind = GetScriptKind();
    return kind == kScriptTypeScriptableObject || kind == kScriptTypeEditorScriptableObject;
}

// A behaviour bound to a bare class, without a script asset, has order 0.
int MonoBehaviour::GetExecutionOrder() const
{
    MonoScript* script = m_Script.Resolve();
    return script ? script->GetExecutionOrder() : 0;
}

std::string MonoBehaviour::GetScriptClassName() const
{
    // The asset is asked before the bound class, so a warning can name the script even when no
    // class could be bound. Without either, the name is empty.
    if (MonoScript* script = m_Script.Resolve())
        return script->GetScriptClassName();
    MonoClass* klass = GetClass();
    return klass ? KAVIO_RUNTIME.mono_class_get_name(klass) : "";
}

std::string MonoBehaviour::GetScriptFullClassName() const
{
    std::string nameSpace;
    std::string name;
    if (MonoScript* script = m_Script.Resolve())
    {
        nameSpace = script->GetNameSpace();
        name = script->GetScriptClassName();
    }
    else if (MonoClass* klass = GetClass())
    {
        nameSpace = KAVIO_RUNTIME.mono_class_get_namespace(klass);
        name = KAVIO_RUNTIME.mono_class_get_name(klass);
    }
    // Namespace "Game" and class "Player" give "Game.Player"; with no namespace the result is just
    // "Player", without a leading dot.
    return nameSpace.empty() ? name : nameSpace + "." + name;
}

// Cuts the tie between this object and its managed instance. The managed object may live on while
// scripts refer to it, but with instance id 0 it no longer names an engine object. A second call
// finds nothing left to do.
void MonoBehaviour::DetachInstance()
{
    // The walks' direct calls pass the instance: none goes on past it.
    m_UpdateNode.ClearDirectCall();
    m_FixedUpdateNode.ClearDirectCall();
    m_LateUpdateNode.ClearDirectCall();
    if (MonoObject* instance = static_cast<MonoObject*>(GetScriptingWrapper()))
    {
        Scripting::SetInstanceIDOfWrapper(instance, 0);
        SetScriptingWrapper(nullptr);
    }
    m_HasInstance = false;
    // Gives back the reference RebuildMonoInstance took with AcquireScriptCache. Method pointers
    // obtained from the cache should not be used past this point.
    if (m_ScriptCache)
        m_ScriptCache->Release();
    m_ScriptCache = nullptr;
}

void MonoBehaviour::ReleaseMonoInstance()
{
    DetachInstance();
}

// Which update lists and hooks a behaviour is in depends on the methods of its class, so it cannot
// change class while it is added. It leaves first, which lets the old script have its OnDisable,
// and joins again with the new instance.
void MonoBehaviour::RebuildBetweenRemoveAndAdd(MonoClass* klass, MonoObject* existing)
{
    const bool added = IsAddedToManager();
    if (added)
        RemoveFromManager();
    RebuildMonoInstance(klass, existing);
    if (added && StillAlive(GetInstanceID(), this))
        AddToManager();
}

void MonoBehaviour::SetScript(const PPtr<MonoScript>& script, MonoObject* existing)
{
    // Binding the same script again keeps the instance with its field values, and `existing` is
    // then not used. The branch merely reports a script whose class is missing.
    if (script == m_Script)
    {
        if (!m_ScriptCache || !m_ScriptCache->klass)
            WarningStringObject("The referenced script on this Behaviour is missing!", GetInstanceID());
        return;
    }
    // Set before the rebuild, because RebuildMonoInstance takes the class from this reference. The
    // OnDisable sent on the way still goes to the old script, since methods come from the cache,
    // which is exchanged later.
    m_Script = script;
    MonoScript* resolved = m_Script.Resolve();
    MonoClass* klass = resolved ? resolved->GetClass() : nullptr;
    RebuildBetweenRemoveAndAdd(klass, existing);
}

void MonoBehaviour::SetClass(MonoClass* klass, MonoObject* existing)
{
    // A null class leaves the present binding as it is.
    if (!klass)
    {
        WarningStringObject("The referenced script on this Behaviour is missing!", GetInstanceID());
        return;
    }
    // A script asset is preferred to the bare class, because it gives the behaviour a reference
    // that Transfer can store and an execution order.
    MonoManager* manager = GetMonoManagerPtr();
    MonoScript* script = manager ? manager->FindMonoScriptForClass(klass) : nullptr;
    const std::string className = KAVIO_RUNTIME.mono_class_get_name(klass);
    if (script && !IsUsableScriptType(script->GetScriptType()))
        ErrorString("Instance of " + className +
                    " couldn't be created. The the script class needs to derive from ScriptableObject.");
    else if (script && !script->GetClass())
        ErrorString("Instance of " + className + " couldn't be created. All script needs to successfully compile first!");
    else if (script)
    {
        SetScript(PPtr<MonoScript>(script), existing);
        return;
    }
    RebuildBetweenRemoveAndAdd(klass, existing);
}

void MonoBehaviour::CopyScriptFrom(const MonoBehaviour& other)
{
    // Taken by value: the new instance's constructor may destroy `other`.
    const PPtr<MonoScript> script = other.m_Script;
    // A source without a script asset hands over its class instead. If it has no class either,
    // SetClass warns and this behaviour keeps what it had.
    if (script.Resolve())
        SetScript(script);
    else
        SetClass(other.GetClass());
}

// Drops the old instance, then adopts `existing` or makes a new one. The cache is acquired before
// the type is checked, so a script of an unusable type leaves a cache without an instance. Code
// that is about to call the script must therefore test the instance, not the cache.
void MonoBehaviour::RebuildMonoInstance(MonoClass* klass, MonoObject* existing)
{
    DetachInstance();
    MonoScript* script = m_Script.Resolve();
    m_ScriptCache = AcquireScriptCache(script ? script->GetClass() : klass, false, script);
    if (!IsUsableScriptType(m_ScriptCache->scriptType))
    {
        WarningStringObject(GetScriptTypeMessage(m_ScriptCache->scriptType, GetScriptClassName()), GetInstanceID());
        return;
    }
    // The managed object is already there, so it is only linked to this behaviour and no
    // constructor is run on it here.
    if (existing)
    {
        Scripting::SetInstanceIDOfWrapper(existing, GetInstanceID());
        Scripting::SetCachedPtrOfWrapper(existing, this);
        SetScriptingWrapper(existing);
        m_HasInstance = true;
        return;
    }
    MonoClass* instanceClass = m_ScriptCache->klass;
    MonoVTable* table = instanceClass ? KAVIO_RUNTIME.mono_class_vtable(KAVIO_RUNTIME.mono_domain_get(), instanceClass) : nullptr;
    MonoObject* instance = table ? KAVIO_RUNTIME.mono_object_new_alloc_specific(table) : nullptr;
    if (!instance)
    {
        WarningStringObject("The script behaviour '" + GetScriptFullClassName() + "' could not be instantiated!",
                            GetInstanceID());
        return;
    }
    // The allocation above has not run a constructor. The id and the native pointer are written
    // first so that script code in the constructor can already reach this behaviour.
    Scripting::SetInstanceIDOfWrapper(instance, GetInstanceID());
    Scripting::SetCachedPtrOfWrapper(instance, this);
    SetScriptingWrapper(instance);
    m_HasInstance = true;
    const int id = GetInstanceID();
    // A count rather than a flag, because a constructor may make further behaviours: with one
    // nested in another it goes 1, 2, 1, 0. What the script throws comes back in `exception`
    // instead of unwinding, so the decrement is reached.
    ++t_InConstructorCount;
    MonoObject* exception = nullptr;
    Scripting::InvokeDefaultConstructor(instance, &exception);
    --t_InConstructorCount;
    // The instance stays bound even if its constructor threw, perhaps with some of its fields
    // unset. Only locals are read here, since the constructor may have destroyed this behaviour.
    if (exception)
        Scripting::LogException(exception, id);
}

// ---- transfer ----------------------------------------------------------------

template <class TransferFunction>
void MonoBehaviour::Transfer(TransferFunction& transfer)
{
    // The order of these calls is the order of the stored data: base class, script reference,
    // name, script fields. Streamed reads go by position, so changing the order would misread data
    // already written.
    Behaviour::Transfer(transfer);
    // The reference is read (or remapped) into a copy and bound through
    // SetScript before the script's fields, so that they land in an instance
    // of the right class; binding the same script again changes nothing.
    PPtr<MonoScript> script = m_Script;
    transfer.Transfer(script, "m_Script");
    // These kinds can bring in a different reference. Others, such as writers, leave the copy as
    // it was and need no binding.
    if constexpr (std::is_same_v<TransferFunction, SafeBinaryRead> ||
                  std::is_same_v<TransferFunction, StreamedBinaryRead<true>> ||
                  std::is_same_v<TransferFunction, StreamedBinaryRead<false>> ||
                  std::is_same_v<TransferFunction, RemapPPtrTransfer>)
    {
        // With an unchanged reference and no cache, SetScript builds nothing and only warns that
        // the script is missing.
        if (script != m_Script || !m_ScriptCache)
            SetScript(script);
    }
    // Aligned after the name, a flag of the name's node only: passed as the
    // field's meta flags it would reach the characters too, and the tolerant
    // reader would then look for every character of a named behaviour (a
    // script asset) at its own multiple of 4.
    transfer.Transfer(m_Name, "m_Name");
    transfer.Align();
    // The script's fields follow the native fields, when a managed instance
    // exists, for every transfer kind that stores or visits them.
    if constexpr (requires(TransferFunction& t) {
                      TransferScriptInstance(t, static_cast<MonoObject*>(nullptr), static_cast<MonoClass*>(nullptr),
                                             static_cast<MonoScriptCache*>(nullptr));
                  })
    {
        if (MonoObject* instance = GetInstance())
            TransferScriptInstance(transfer, instance, GetClass(), m_ScriptCache);
    }
}

// The template's body is in this source file, so the instantiations that other files link against
// have to be made here.
KAVIO_INSTANTIATE_TRANSFER(MonoBehaviour)
KAVIO_DEFINE_TRANSFER_REDIRECTS(MonoBehaviour)

// ---- names --------------------------------------------------------------------

const char* MonoBehaviour::GetName() const
{
    // A behaviour on a game object goes by that object's name. m_Name counts only for one without
    // a game object, such as a script asset.
    if (GameObject* gameObject = GetGameObjectPtr())
        return gameObject->GetName();
    return m_Name.c_str();
}

void MonoBehaviour::SetName(const char* name)
{
    // Renames the whole game object when there is one, and leaves m_Name untouched. For a
    // behaviour on its own, null is stored as an empty name.
    if (GameObject* gameObject = GetGameObjectPtr())
        gameObject->SetName(name);
    else
        m_Name = name ? name : "";
}

void MonoBehaviour::ResetWithContext()
{
    // "Reset" is an editor message: never called while playing, so never in
    // the player.
}

// ---- awakening and the update lists --------------------------------------------

void MonoBehaviour::CallAwake()
{
    // Set before the call, so that nothing Awake sets off can call it a second time, and set also
    // for a class without Awake, because OnDisable and OnDestroy are withheld from a script that
    // has not been awakened.
    m_DidAwake = true;
    ScriptingMethod* method = GetMethod(kScriptAwake);
    if (!method)
        return;
    const int id = GetInstanceID();
    MonoObject* exception = nullptr;
    Scripting::RuntimeInvoke(method->method, GetInstance(), nullptr, &exception);
    if (exception)
    {
        Scripting::LogException(exception, id);
        // Disabling a script whose Awake threw makes AddToManager stop at its GetEnabled test, so
        // OnEnable is not called on a half-prepared script.
        if (StillAlive(id, this))
            SetEnabled(false);
    }
}

void MonoBehaviour::AwakeAfterLoad(AwakeFromLoadMode awakeMode)
{
    const int id = GetInstanceID();
    GameObject* gameObject = GetGameObjectPtr();
    // Loading may have bound another script, which changes what GetMessageMask answers for this
    // component.
    if (gameObject)
        gameObject->RefreshMessageMask();
    const bool active = gameObject && gameObject->IsActive();
    if (GetInstance() && (int(awakeMode) & 16) && active)
    {
        CallMethodIfActive(kScriptOnDidApplyAnimationProperties);
        if (!StillAlive(id, this))
            return;
    }
    // Handles behaviours that are not about to run. Disabled on an active game object: Awake only.
    // On an inactive game object: nothing yet. A scriptable object has no game object, so `active`
    // is false and it gets Awake, then OnEnable. An enabled behaviour on an active object skips
    // this and has Awake called by AddToManager.
    if (GetInstance() && (!GetEnabled() || !active))
    {
        if (!m_DidAwake && (active || IsScriptableObject()))
        {
            CallAwake();
            if (!StillAlive(id, this) || !GetInstance())
                return;
        }
        if (IsScriptableObject())
        {
            CallMethodInactive(GetMethod(kScriptOnEnable));
            if (!StillAlive(id, this) || !GetInstance())
                return;
        }
    }
    Behaviour::AwakeAfterLoad(awakeMode);
}

void MonoBehaviour::AddToUpdateLists()
{
    // Membership follows from the class's methods: a script that has only LateUpdate joins one
    // list and costs nothing in the other walks. A lower or higher order takes effect when the
    // node is added, so it is read here each time.
    const int order = GetExecutionOrder();
    // What the walk fetches ahead of the call: the managed instance, which
    // the thunk reads first.
    const MonoObject* instance = GetInstance();
    if (GetMethod(kScriptUpdate))
        GetUpdateBehaviourManager().AddBehaviour(m_UpdateNode, order, instance);
    if (GetMethod(kScriptFixedUpdate))
        GetFixedBehaviourManager().AddBehaviour(m_FixedUpdateNode, order, instance);
    if (GetMethod(kScriptLateUpdate))
        GetLateBehaviourManager().AddBehaviour(m_LateUpdateNode, order, instance);
    // The camera registry's OnRenderObject list and the GUI dispatcher's list
    // belong to their subsystems, which take the nodes.
    if (GetMethod(kScriptOnRenderObject))
        GetCameraInterface().AddRenderObjectBehaviour(m_RenderObjectNode);
    if (GetMethod(kScriptOnGUI))
        GetGUIStateInterface().AddGUIBehaviour(m_GUINode);
}

void MonoBehaviour::AddExternalDependencies()
{
    if (ScriptingMethod* renderImage = GetMethod(kScriptOnRenderImage))
    {
        if (GameObject* gameObject = GetGameObjectPtr())
        {
            // Drops an earlier registration, so that adding repeatedly still leaves one filter per
            // behaviour.
            RemoveImageFilter();
            CameraImageFilter filter;
            filter.behaviour = this;
            filter.callback = RenderImageFilter;
            filter.transformsToLDR = MethodHasAttribute(renderImage->method, kCommonImageEffectTransformsToLDR);
            filter.opaque = MethodHasAttribute(renderImage->method, kCommonImageEffectOpaque);
            GetCameraInterface().AddImageFilter(*gameObject, filter);
            m_HasImageFilter = true;
        }
    }
    // The DSP exists only for scripts with OnAudioFilterRead; for others the pointer is null and
    // nothing happens. It is kept while the behaviour is disabled: RemoveFromManager merely turns
    // the bypass on, and this turns it off again.
    if (AudioInterface* audio = GetAudioInterface())
        if (void* dsp = GetOrCreateAudioFilter())
            audio->SetBypassOnDSP(dsp, false);
}

void MonoBehaviour::RemoveImageFilter()
{
    if (!m_HasImageFilter)
        return;
    m_HasImageFilter = false;
    if (GameObject* gameObject = GetGameObjectPtr())
    {
        // Behaviour and callback have to be the same pair that AddExternalDependencies registered.
        CameraImageFilter filter;
        filter.behaviour = this;
        filter.callback = RenderImageFilter;
        GetCameraInterface().RemoveImageFilter(*gameObject, filter);
    }
}

// Runs when the behaviour becomes enabled and active. Start is only queued, so Awake and OnEnable
// come before it. Each of those may destroy, unbind or disable the behaviour, and then the
// remaining steps are left out.
void MonoBehaviour::AddToManager()
{
    if (!GetInstance())
        return;
    const int id = GetInstanceID();
    if (GetMethod(kScriptCoroutineStart) || GetMethod(kScriptCoroutineMain))
        CallDelayed(CallStartCallback, this, kStartCallDelay, nullptr, 0.0f, nullptr, kStartCallStages);
    // The nodes are in their lists before any of the script's methods below runs, so a
    // RemoveFromManager set off from Awake or OnEnable finds them and takes them out.
    AddToUpdateLists();
    if (!m_DidAwake)
    {
        CallAwake();
        if (!StillAlive(id, this) || !GetInstance() || !GetEnabled())
            return;
    }
    if (GetMethod(kScriptOnEnable))
    {
        CallMethodIfActive(kScriptOnEnable);
        if (!StillAlive(id, this) || !GetInstance() || !GetEnabled())
            return;
    }
    AddExternalDependencies();
}

void MonoBehaviour::RemoveFromManager()
{
    // Nodes and image filter go first, and even without an instance, so that no list still holds
    // this object if OnDisable destroys it and the function returns early.
    m_UpdateNode.RemoveFromList();
    m_FixedUpdateNode.RemoveFromList();
    m_LateUpdateNode.RemoveFromList();
    m_GUINode.RemoveFromList();
    m_RenderObjectNode.RemoveFromList();
    RemoveImageFilter();
    if (!GetInstance())
        return;
    const int id = GetInstanceID();
    // A script whose Awake has not run was not enabled from its own point of view, so it gets no
    // OnDisable.
    if (m_DidAwake)
    {
        CallMethodInactive(GetMethod(kScriptOnDisable));
        if (!StillAlive(id, this) || !GetInstance())
            return;
        CallMethodInactive(GetMethod(kScriptOnDisableInternal));
        if (!StillAlive(id, this) || !GetInstance())
            return;
    }
    // A behaviour disabled before its deferred Start came due must not be started while disabled.
    // AddToManager queues the call again when it is enabled.
    if (GetMethod(kScriptCoroutineStart) || GetMethod(kScriptCoroutineMain))
        if (DelayedCallManager* manager = GetDelayedCallManagerPtr())
            manager->CancelCallDelayed(id, CallStartCallback, nullptr, nullptr);
    if (AudioInterface* audio = GetAudioInterface())
        if (void* dsp = GetOrCreateAudioFilter())
            audio->SetBypassOnDSP(dsp, true);
}

// Sends OnDisable to a scriptable object ahead of unloading; other behaviours get no call here.
// True means the instance is still there, or that there was no script to call. After false the
// object itself may be gone, so the caller should not touch it.
bool MonoBehaviour::CallOnDisableBeforeUnload()
{
    if (!m_Script.Resolve() || !GetInstance())
        return true;
    const int id = GetInstanceID();
    if (IsScriptableObject())
    {
        CallMethodInactive(GetMethod(kScriptOnDisable));
        if (!StillAlive(id, this) || !GetInstance())
            return false;
        CallMethodInactive(GetMethod(kScriptOnDisableInternal));
    }
    return StillAlive(id, this) && GetInstance();
}

void MonoBehaviour::Deactivate(DeactivateMode deactivateMode)
{
    // Coroutines end here and not in RemoveFromManager, so removing the behaviour from the manager
    // does not by itself stop them.
    if (deactivateMode != DeactivateMode::kKeepState)
        StopAllCoroutines();
    Behaviour::Deactivate(deactivateMode);
}

void MonoBehaviour::OnWillBeDestroyed()
{
    // OnDisable or OnDestroy may ask for this same object to be destroyed again. The flag stays
    // set from the first entry, so the second is reported and no message is sent twice.
    if (m_IsDestroying)
    {
        ErrorStringObject("DestroyImmediate should not be called on the same game object when destroying a MonoBehaviour",
                          GetInstanceID());
        return;
    }
    m_IsDestroying = true;
    if (!GetInstance() || !m_DidAwake)
        return;
    const int id = GetInstanceID();
    // An ordinary behaviour has its OnDisable from RemoveFromManager; a scriptable object gets it
    // here, ahead of OnDestroy.
    if (IsScriptableObject())
    {
        CallMethodInactive(GetMethod(kScriptOnDisable));
        if (!StillAlive(id, this) || !GetInstance())
            return;
        CallMethodInactive(GetMethod(kScriptOnDisableInternal));
        if (!StillAlive(id, this) || !GetInstance())
            return;
    }
    CallMethodInactive(GetMethod(kScriptOnDestroy));
}

// Tells which engine events the script wants, as a set of bits. Several methods may share a bit:
// OnCollisionEnter and OnCollisionExit both give 2, and the three 2D collision methods give 0x100.
// A class with OnCollisionEnter and OnAnimatorMove answers 2 | 0x40 = 0x42.
uint32_t MonoBehaviour::GetMessageMask()
{
    if (!GetInstance())
        return 0;
    // The cache is used unchecked because the instance was tested above, and an instance does not
    // exist without its cache.
    const auto has = [this](const char* name) { return m_ScriptCache->methodsByName.count(name) != 0; };
    uint32_t mask = 0;
    if (has("OnCollisionEnter") || has("OnCollisionExit"))
        mask |= 2;
    if (has("OnCollisionStay"))
        mask |= 1;
    if (has("OnWillRenderObject"))
        mask |= 0x10;
    if (has("OnAnimatorMove"))
        mask |= 0x40;
    if (has("OnAnimatorIK"))
        mask |= 0x80;
    if (has("OnCollisionEnter2D") || has("OnCollisionExit2D") || has("OnCollisionStay2D"))
        mask |= 0x100;
    return mask;
}

// ---- calls ---------------------------------------------------------------------

ScriptingMethod* MonoBehaviour::GetMethod(int slot) const
{
    // Null stands both for "no script bound" and for "the class has no such method", so callers
    // need a single test.
    return m_ScriptCache ? m_ScriptCache->GetMethod(slot) : nullptr;
}

// Needs an active game object, so a scriptable object gets nothing through here; its messages go
// through CallMethodInactive.
void MonoBehaviour::CallMethodIfActive(int slot)
{
    ScriptingMethod* method = GetMethod(slot);
    GameObject* gameObject = GetGameObjectPtr();
    if (!method || !gameObject || !gameObject->IsActive())
        return;
    MonoObject* exception = nullptr;
    const int id = GetInstanceID();
    Scripting::RuntimeInvoke(method->method, GetInstance(), nullptr, &exception);
    if (exception)
        Scripting::LogException(exception, id);
}

// Calls regardless of the game object's state, as OnDisable and OnDestroy need. A missing method
// answers true, since nothing failed. The behaviour may be gone on return, so a caller that goes
// on must check StillAlive first.
bool MonoBehaviour::CallMethodInactive(ScriptingMethod* method)
{
    if (!method)
        return true;
    MonoObject* exception = nullptr;
    const int id = GetInstanceID();
    Scripting::RuntimeInvoke(method->method, GetInstance(), nullptr, &exception);
    if (exception)
        Scripting::LogException(exception, id);
    return exception == nullptr;
}

// Shared by the three update messages and OnRenderObject. `listed` means the update list vouches
// for the game object being active; otherwise that is checked here. When Update is what sets off
// Start, the first call counts as unlisted, the second leaves the direct call in the node, and
// from then on the list can call the thunk itself.
void MonoBehaviour::CallUpdateMethod(int slot, bool listed)
{
    MonoObject* instance = GetInstance();
    if (!instance)
        return;
    if (!m_DidStart) [[unlikely]]
    {
        const int id = GetInstanceID();
        CallStartIfNeeded();
        // The instance is read again because Start may have bound another script. The method is
        // looked up after this point for the same reason.
        if (!StillAlive(id, this) || !(instance = GetInstance()))
            return;
        // Start is script code and may have deactivated the game object after the list made its
        // choice, so the activity is checked anew below.
        listed = false;
    }
    ScriptingMethod* method = m_ScriptCache->GetMethod(slot);
    if (!method)
        return;
    if (!listed)
    {
        GameObject* gameObject = GetGameObjectPtr();
        if (!gameObject || !gameObject->IsActive())
            return;
    }
    // Read before the call: the script may destroy this behaviour.
    const int id = GetInstanceID();
    MonoObject* exception = nullptr;
    if (s_MonoBehaviourState.attachedWalkInvoke) [[likely]]
    {
        // Inside the walk, on an attached thread: a method that takes and
        // returns nothing runs through its thunk, which catches what the
        // script throws into the slot just as the runtime's invoke does.
        if (ScriptingWalkThunk thunk = GetScriptingWalkThunk(*method)) [[likely]]
        {
            // Every later call from this list would take this same path with
            // this same instance (Start has run, which stays so; the method
            // and thunk are the script class's; the instance changes only
            // through DetachInstance, which clears this), so the list may make
            // it directly.
            if (listed)
                if (BehaviourUpdateNode* node = UpdateNodeOf(slot))
                {
                    node->SetDirectCall(instance, reinterpret_cast<void*>(thunk));
                    // What a script most often reads through its instance:
                    // its transform's wrapper and the transform.
                    GameObject* gameObject = GetGameObjectPtr();
                    if (Transform* transform = gameObject ? gameObject->QueryTransform() : nullptr)
                        node->SetFetchAhead(transform->GetScriptingWrapper(), transform);
                }
            // The node was filled in before this call, because the script may destroy the
            // behaviour and its nodes with it. After the thunk only locals are read.
            MonoException* thrown = nullptr;
            thunk(instance, &thrown);
            exception = reinterpret_cast<MonoObject*>(thrown);
        }
        else
            s_MonoBehaviourState.attachedWalkInvoke(method->method, instance, nullptr, &exception);
    }
    else
        Scripting::RuntimeInvoke(method->method, instance, nullptr, &exception);
    if (exception) [[unlikely]]
        Scripting::LogException(exception, id);
}

// Null for slots without an update list, such as OnRenderObject, which therefore get no direct
// call.
BehaviourUpdateNode* MonoBehaviour::UpdateNodeOf(int slot)
{
    switch (slot)
    {
    case kScriptUpdate:
        return &m_UpdateNode;
    case kScriptFixedUpdate:
        return &m_FixedUpdateNode;
    case kScriptLateUpdate:
        return &m_LateUpdateNode;
    default:
        return nullptr;
    }
}

namespace
{
// The update lists' report of an exception a direct call (a thunk) left.
void ReportWalkException(void* exception, int instanceID)
{
    Scripting::LogException(static_cast<MonoObject*>(exception), instanceID);
}
} // namespace

// Makes the attachment check once for a whole walk instead of once per script. m_Outer is taken in
// the initialiser list, before the body overwrites the entry, and records whether an enclosing
// walk had set it.
ScriptUpdateWalkScope::ScriptUpdateWalkScope()
    : m_Attached(Scripting::IsThreadAttached()), m_Outer(s_MonoBehaviourState.attachedWalkInvoke != nullptr)
{
    if (!m_Attached)
        LogMessage("Thread is not attached to scripting runtime", 0, "", __LINE__, kModeErrorFromThread);
    // Null on a thread that is not attached, which sends CallUpdateMethod through
    // Scripting::RuntimeInvoke.
    s_MonoBehaviourState.attachedWalkInvoke = m_Attached ? KAVIO_RUNTIME.mono_runtime_invoke : nullptr;
    // The thunks run only on an attached thread.
    BehaviourManager::SetDirectCallReport(m_Attached ? ReportWalkException : nullptr);
}

ScriptUpdateWalkScope::~ScriptUpdateWalkScope()
{
    // Puts back what the enclosing walk had. With one walk inside another, both attached, the
    // entry stays set when the inner one ends and becomes null when the outer one does.
    s_MonoBehaviourState.attachedWalkInvoke = m_Outer ? KAVIO_RUNTIME.mono_runtime_invoke : nullptr;
    BehaviourManager::SetDirectCallReport(m_Outer ? ReportWalkException : nullptr);
}

// The update lists make these calls, so activity is taken as given. OnRenderObject comes from the
// camera registry's list and has it checked at each call.
void MonoBehaviour::Update() { CallUpdateMethod(kScriptUpdate, true); }
void MonoBehaviour::CallOnRenderObject() { CallUpdateMethod(kScriptOnRenderObject, false); }
void MonoBehaviour::FixedUpdate() { CallUpdateMethod(kScriptFixedUpdate, true); }
void MonoBehaviour::LateUpdate() { CallUpdateMethod(kScriptLateUpdate, true); }

void MonoBehaviour::CallStartIfNeeded()
{
    if (m_DidStart || !GetInstance())
        return;
    // Set before any script code runs, so a Start that leads back here does not run again. A Start
    // that throws is not repeated either.
    m_DidStart = true;
    const int id = GetInstanceID();
    // A class may have both methods; Main goes first, and Start follows if the behaviour survived
    // it. Either may return an enumerator, which CallMethodOrCoroutine turns into a coroutine.
    if (ScriptingMethod* main = GetMethod(kScriptCoroutineMain))
    {
        CallMethodOrCoroutine(main, nullptr);
        if (!StillAlive(id, this) || !GetInstance())
            return;
    }
    if (ScriptingMethod* start = GetMethod(kScriptCoroutineStart))
        CallMethodOrCoroutine(start, nullptr);
}

ScriptingMethod* MonoBehaviour::FindMethodByName(const char* name) const
{
    if (!GetInstance() || !name)
        return nullptr;
    auto found = m_ScriptCache->methodsByName.find(name);
    return found == m_ScriptCache->methodsByName.end() ? nullptr : found->second;
}

// True says that a method was found and called, not that it succeeded; an exception is logged
// further down. Overloads with parameters are excluded from the search, since there is no argument
// to give them.
bool MonoBehaviour::CallMethodByName(const char* name)
{
    MonoObject* instance = GetInstance();
    MonoManager* manager = GetMonoManagerPtr();
    if (!instance || !manager || !name)
        return false;
    ScriptingMethod* method =
        manager->GetScriptingMethodRegistry().FindMethod(GetClass(), name, kExcludeMethodsWithParameters);
    if (!method)
        return false;
    CallMethodOrCoroutine(method, nullptr);
    return true;
}

MonoObject* MonoBehaviour::InvokeMethodWithOptionalArgument(ScriptingMethod* method, MonoObject* argument,
                                                            MonoObject** exception)
{
    *exception = nullptr;
    // The parameter count decides. None: the method runs and an argument is dropped. One with an
    // argument: passed directly if the types agree, otherwise through a managed helper. Anything
    // else is logged and not called. The result is null in several of these cases, so only
    // `exception` tells whether the script threw.
    MonoObject* instance = GetInstance();
    if (!method || !instance)
        return nullptr;
    const int parameters = GetScriptingMethodParameterCount(method);
    if (parameters == 0)
    {
        if (!Scripting::IsThreadAttached())
        {
            LogMessage("Thread is not attached to scripting runtime", 0, "", __LINE__, kModeErrorFromThread);
            return nullptr;
        }
        return Scripting::RuntimeInvoke(method->method, instance, nullptr, exception);
    }
    if (parameters >= 2 || !argument)
    {
        const std::string text = std::string("Failed to call function ") + BehaviourMethodName(method) + " of class " +
                                 GetScriptClassName() + "\n" +
                                 (argument ? "Calling function " + std::string(BehaviourMethodName(method)) +
                                                 " with 1 parameter but the function requires " +
                                                 std::to_string(parameters) + "."
                                           : "Calling function " + std::string(BehaviourMethodName(method)) +
                                                 " with no parameters but the function requires " +
                                                 std::to_string(parameters) + ".");
        ErrorStringObject(text, GetInstanceID());
        return nullptr;
    }
    // One parameter and an argument: passed directly when the kinds agree.
    MonoMethodSignature* signature = KAVIO_RUNTIME.mono_method_signature(method->method);
    // The iterator has to start as null; the first call then yields the first parameter's type.
    void* iterator = nullptr;
    MonoType* parameter = signature ? KAVIO_RUNTIME.mono_signature_get_params(signature, &iterator) : nullptr;
    const int kind = parameter ? KAVIO_RUNTIME.mono_type_get_type(parameter) : 0;
    MonoClass* parameterClass = parameter ? KAVIO_RUNTIME.mono_class_from_mono_type(parameter) : nullptr;
    MonoClass* argumentClass = KAVIO_RUNTIME.mono_object_get_class(argument);
    void* arguments[1] = {nullptr};
    bool direct = false;
    // Declared at this level because arguments[0] may point at one of them until the invoke
    // further down has read it.
    int32_t intValue = 0;
    float floatValue = 0.0f;
    double doubleValue = 0.0;
    // These are the element type codes of the CLI metadata format, as mono_type_get_type returns
    // them. Kinds without a branch below, such as arrays and generic instances, leave `direct`
    // false and go to the managed helper.
    constexpr int kInt32Kind = 8, kSingleKind = 12, kDoubleKind = 13, kStringKind = 14, kValueTypeKind = 17,
                  kClassKind = 18, kObjectKind = 28;
    // Recognises the three boxed number types that are converted here. For any other class it
    // answers 0, and the argument goes to the managed helper.
    const auto numberKind = [](MonoClass* klass) {
        if (klass == BehaviourCommonClass(kCommonInt32))
            return kInt32Kind;
        if (klass == BehaviourCommonClass(kCommonSingle))
            return kSingleKind;
        if (klass == KAVIO_RUNTIME.mono_get_double_class())
            return kDoubleKind;
        return 0;
    };
    if (kind == kInt32Kind || kind == kSingleKind || kind == kDoubleKind)
    {
        const int argumentKind = numberKind(argumentClass);
        if (argumentKind)
        {
            void* value = KAVIO_RUNTIME.mono_object_unbox(argument);
            // A double holds each int32 and each float exactly, so it can carry all three.
            // Converting to an int parameter cuts off the fraction: a float 2.75 arrives as 2,
            // while an int 7 reaches a float parameter as 7.0.
            double number = argumentKind == kInt32Kind    ? double(*static_cast<int32_t*>(value))
                            : argumentKind == kSingleKind ? double(*static_cast<float*>(value))
                                                          : *static_cast<double*>(value);
            intValue = int32_t(number);
            floatValue = float(number);
            doubleValue = number;
            arguments[0] = kind == kInt32Kind ? static_cast<void*>(&intValue)
                           : kind == kSingleKind ? static_cast<void*>(&floatValue)
                                                 : static_cast<void*>(&doubleValue);
            direct = true;
        }
    }
    else if (kind >= 2 && kind <= 13)
    {
        // The other primitive kinds need exactly the same class. A boxed byte for a long parameter
        // is not widened here but left to the managed helper.
        if (parameterClass == argumentClass)
        {
            arguments[0] = KAVIO_RUNTIME.mono_object_unbox(argument);
            direct = true;
        }
    }
    else if (kind == kValueTypeKind)
    {
        // A value type is passed as a pointer to the bytes inside the box; the reference types
        // below are passed as the object pointer itself.
        if (parameterClass == argumentClass)
        {
            arguments[0] = KAVIO_RUNTIME.mono_object_unbox(argument);
            direct = true;
        }
    }
    else if (kind == kClassKind)
    {
        // The last argument includes interfaces, so a parameter of an interface type accepts an
        // object that implements it.
        if (parameterClass && KAVIO_RUNTIME.mono_class_is_subclass_of(argumentClass, parameterClass, true))
        {
            arguments[0] = argument;
            direct = true;
        }
    }
    else if (kind == kStringKind)
    {
        // The string class is sealed, so comparing for identity is enough.
        if (argumentClass == KAVIO_RUNTIME.mono_get_string_class())
        {
            arguments[0] = argument;
            direct = true;
        }
    }
    else if (kind == kObjectKind)
    {
        arguments[0] = argument;
        direct = true;
    }
    if (direct)
        return Scripting::RuntimeInvoke(method->method, instance, arguments, exception);
    MonoManager* manager = GetMonoManagerPtr();
    MonoMethod* invokeMember = manager ? manager->GetCommonClasses().GetMethod(kCommonSetupCoroutineInvokeMember) : nullptr;
    // Without the helper the method is not called, and `exception` stays null.
    if (!invokeMember)
        return nullptr;
    void* memberArguments[3] = {instance, Scripting::StdStringToManaged(BehaviourMethodName(method)), argument};
    return Scripting::RuntimeInvoke(invokeMember, nullptr, memberArguments, exception);
}

// Null covers an exception, a destroyed behaviour and a method that is no coroutine. The check in
// between is needed because starting a coroutine uses this object's members.
MonoObject* MonoBehaviour::CallMethodOrCoroutine(ScriptingMethod* method, MonoObject* argument)
{
    MonoObject* exception = nullptr;
    const int id = GetInstanceID();
    MonoObject* result = InvokeMethodWithOptionalArgument(method, argument, &exception);
    if (exception)
    {
        Scripting::LogException(exception, id);
        return nullptr;
    }
    if (!StillAlive(id, this))
        return nullptr;
    return StartCoroutineIfEnumerator(method, result);
}

MonoObject* MonoBehaviour::StartCoroutineIfEnumerator(ScriptingMethod* method, MonoObject* result)
{
    if (!result || !method)
        return nullptr;
    MonoMethodSignature* signature = KAVIO_RUNTIME.mono_method_signature(method->method);
    MonoType* returned = signature ? KAVIO_RUNTIME.mono_signature_get_return_type(signature) : nullptr;
    MonoClass* enumerator = BehaviourCommonClass(kCommonIEnumerator);
    // The declared return type decides, and it must be exactly IEnumerator. A method declared to
    // return object is not started as a coroutine, even if what it returned is an enumerator.
    if (!returned || !enumerator || KAVIO_RUNTIME.mono_class_from_mono_type(returned) != enumerator)
        return nullptr;
    Coroutine* coroutine = StartCoroutine(result, method);
    // This is the native Coroutine record under a managed pointer type. A caller must cast it back
    // and must not pass it to the runtime as an object.
    return coroutine ? reinterpret_cast<MonoObject*>(coroutine) : nullptr;
}

// ---- GUI, rendering and audio hooks ------------------------------------------------

bool MonoBehaviour::DoGUI(int layoutKind, int skinMode)
{
    // Checked here and again after Start, which may unbind the script or bind another one.
    if (!GetInstance() || !GetMethod(kScriptOnGUI))
        return false;
    const int id = GetInstanceID();
    CallStartIfNeeded();
    if (!StillAlive(id, this))
        return false;
    MonoObject* instance = GetInstance();
    ScriptingMethod* method = GetMethod(kScriptOnGUI);
    if (!instance || !method)
        return false;
    GUIStateInterface& gui = GetGUIStateInterface();
    // Made at the first OnGUI and kept for later events; the destructor deletes it.
    if (!m_GUIState)
        m_GUIState = gui.CreateBehaviourGUIState();
    gui.BeginBehaviourGUI(m_GUIState);
    // A copy, because CallGUIUtility takes a pointer to a non-const int and `id` is const.
    int instanceID = id;
    CallGUIUtility(kCommonBeginGUI, &skinMode, &instanceID, &layoutKind, id);
    // From here on the script may have destroyed this behaviour: only
    // locals are used.
    MonoObject* exception = nullptr;
    Scripting::RuntimeInvoke(method->method, instance, nullptr, &exception);
    if (exception)
    {
        const bool endsOnPurpose = Scripting::EndGUIFromException(exception, id);
        // Closes the native side in place of EndBehaviourGUI, whichever kind of exception it was;
        // the managed EndGUI is not called on this path.
        gui.EndBehaviourGUIAfterException();
        // A real error answers false even if the event was used. A deliberate end falls through to
        // the event test below, like a normal return.
        if (!endsOnPurpose)
        {
            Scripting::LogException(exception, id);
            return false;
        }
    }
    else
    {
        CallGUIUtility(kCommonEndGUI, &layoutKind, nullptr, nullptr, id);
        gui.EndBehaviourGUI();
    }
    return gui.GetCurrentEventType() == GUIStateInterface::kGUIEventUsed;
}

void MonoBehaviour::RenderImageFilter(Object* object, Object* source, Object* destination)
{
    // Only behaviours register this callback.
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(object);
    if (!behaviour->GetInstance())
        return;
    const int id = behaviour->GetInstanceID();
    // An image may be the first thing asked of the script, so Start is run ahead of it.
    behaviour->CallStartIfNeeded();
    if (!StillAlive(id, behaviour))
        return;
    MonoObject* instance = behaviour->GetInstance();
    ScriptingMethod* method = behaviour->GetMethod(kScriptOnRenderImage);
    if (!instance || !method)
        return;
    void* arguments[2] = {Scripting::ScriptingWrapperFor(source), Scripting::ScriptingWrapperFor(destination)};
    MonoObject* exception = nullptr;
    Scripting::RuntimeInvoke(method->method, instance, arguments, &exception);
    if (exception)
        Scripting::LogException(exception, id);
}

void* MonoBehaviour::GetOrCreateAudioFilter()
{
    AudioInterface* audio = GetAudioInterface();
    if (!audio)
        return nullptr;
    // The filter is made at the first call that finds both the method and an active game object,
    // and reused from then on. While the object is inactive the function answers null and a later
    // call tries again.
    if (!m_AudioFilter && GetMethod(kScriptOnAudioFilterRead))
    {
        GameObject* gameObject = GetGameObjectPtr();
        if (gameObject && gameObject->IsActive())
            m_AudioFilter = audio->CreateAudioCustomFilter(this);
    }
    return m_AudioFilter ? audio->GetOrCreateDSPFromCustomFilter(m_AudioFilter) : nullptr;
}

// Unlike GetOrCreateAudioFilter this creates nothing, so null may just mean that the filter has
// not been made yet.
void* MonoBehaviour::GetAudioFilter() const
{
    AudioInterface* audio = GetAudioInterface();
    return audio && m_AudioFilter ? audio->GetDSPFromAudioCustomFilter(m_AudioFilter) : nullptr;
}

bool MonoBehaviour::CallOnAudioFilterRead(MonoArray* samples, int channels)
{
    MonoObject* instance = GetInstance();
    ScriptingMethod* method = GetMethod(kScriptOnAudioFilterRead);
    if (!instance || !method || !samples)
        return false;
    // The array is a reference and goes in as its own pointer, while the int goes by address. The
    // script works on the caller's array, so its changes are found there. Start is not set off
    // from here, in contrast to the GUI and image hooks.
    void* arguments[2] = {samples, &channels};
    MonoObject* exception = nullptr;
    const int id = GetInstanceID();
    Scripting::RuntimeInvoke(method->method, instance, arguments, &exception);
    if (exception)
    {
        Scripting::LogException(exception, id);
        return false;
    }
    return true;
}

// ---- engine messages -------------------------------------------------------------

namespace
{
// The converters of the two collision kinds.
ManagedMessageArgumentConverter s_CollisionConverters[2] = {};

// Setter and getter both come through here, so they agree on which kinds have a converter. For
// other kinds setting does nothing and getting answers null.
ManagedMessageArgumentConverter* ConverterSlot(int kind)
{
    if (kind == kMessageCollision)
        return &s_CollisionConverters[0];
    if (kind == kMessageCollision2D)
        return &s_CollisionConverters[1];
    return nullptr;
}
} // namespace

void SetManagedMessageArgumentConverter(int kind, ManagedMessageArgumentConverter converter)
{
    if (ManagedMessageArgumentConverter* slot = ConverterSlot(kind))
        *slot = converter;
}

ManagedMessageArgumentConverter GetManagedMessageArgumentConverter(int kind)
{
    ManagedMessageArgumentConverter* slot = ConverterSlot(kind);
    return slot ? *slot : nullptr;
}

bool MonoBehaviour::CanHandleNotifyMessage(Object* receiver, int messageIndex, MessageData&)
{
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(receiver);
    // In the script cache the engine messages follow the fixed ones, so message 3 is slot
    // kScriptFixedMessageCount + 3. HandleNotifyMessage must use the same sum.
    return behaviour->GetInstance() && behaviour->GetMethod(kScriptFixedMessageCount + messageIndex);
}

void MonoBehaviour::HandleNotifyMessage(Object* receiver, int messageIndex, MessageData& data)
{
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(receiver);
    MonoObject* instance = behaviour->GetInstance();
    ScriptingMethod* method = behaviour->GetMethod(kScriptFixedMessageCount + messageIndex);
    if (!instance || !method)
        return;
    const MessageHandler& handler = GetMessageHandler();
    if (!behaviour->GetEnabled() && (handler.GetMessageIdentifier(messageIndex).options & kMessageOptionEnabledOnly))
        return;
    ScriptingInvocation invocation(method);
    invocation.m_Object = instance;
    invocation.m_ContextInstanceID = behaviour->GetInstanceID();
    switch (data.kind)
    {
    case kMessageNoParameter: break;
    case kMessageInt: invocation.AddInt(int(data.value)); break;
    case kMessageBool: invocation.AddBoolean(data.value != 0); break;
    case kMessageFloat:
    {
        // The float travels as its bit pattern in an integer. The bits 0x3F800000 must come out as
        // 1.0, where an ordinary conversion would give 1065353216.0; memcpy copies the bits
        // without breaking the aliasing rules.
        const int32_t bits = int32_t(data.value);
        float value;
        std::memcpy(&value, &bits, sizeof(value));
        invocation.AddFloat(value);
        break;
    }
    case kMessageManagedObject:
    {
        MonoObject* argument = reinterpret_cast<MonoObject*>(data.value);
        MonoMethodSignature* signature = KAVIO_RUNTIME.mono_method_signature(method->method);
        void* iterator = nullptr;
        MonoType* parameter = signature ? KAVIO_RUNTIME.mono_signature_get_params(signature, &iterator) : nullptr;
        MonoClass* parameterClass = parameter ? KAVIO_RUNTIME.mono_class_from_mono_type(parameter) : nullptr;
        // A null argument needs no type check, and a method without parameters offers no class to
        // check against.
        if (argument && parameterClass)
        {
            MonoClass* argumentClass = KAVIO_RUNTIME.mono_object_get_class(argument);
            // The argument pointer would be handed to the method as it is, so an object of the
            // wrong class is reported here and the method not called.
            if (!KAVIO_RUNTIME.mono_class_is_subclass_of(argumentClass, parameterClass, true))
            {
                ErrorStringObject(std::string(BehaviourMethodName(method)) + " couldn't be called because the expected parameter " +
                                      KAVIO_RUNTIME.mono_class_get_name(parameterClass) + " doesn't match " +
                                      KAVIO_RUNTIME.mono_class_get_name(argumentClass) + ".",
                                  behaviour->GetInstanceID());
                return;
            }
        }
        invocation.AddObject(argument);
        break;
    }
    default:
        // The physics modules' managed forms (kinds 100004, 100007) are theirs
        // to give; every other kind carries an engine object.
        if (ManagedMessageArgumentConverter convert = GetManagedMessageArgumentConverter(data.kind))
            invocation.AddObject(convert(data));
        else
            invocation.AddObject(Scripting::ScriptingWrapperFor(reinterpret_cast<Object*>(data.value)));
        break;
    }
    // Read ahead of the invoke, because afterwards `behaviour` may be gone and only StillAlive can
    // tell.
    const int id = behaviour->GetInstanceID();
    MonoObject* exception = nullptr;
    MonoObject* result = invocation.Invoke(&exception);
    // A message method declared to return IEnumerator becomes a coroutine, just as Start does.
    if (!exception && result && StillAlive(id, behaviour))
        behaviour->StartCoroutineIfEnumerator(method, result);
}

// ---- the Invoke family -----------------------------------------------------------

void MonoBehaviour::InvokeCallback(Object* object, void* name)
{
    // The call may come due after the script has been unbound, so the instance is tested again.
    // The name still belongs to the delayed call and is not freed here.
    MonoBehaviour* behaviour = dynamic_cast<MonoBehaviour*>(object);
    if (behaviour && behaviour->GetInstance())
        behaviour->CallMethodByName(static_cast<const char*>(name));
}

void MonoBehaviour::InvokeDelayed(const char* name, float delay, float repeatRate)
{
    // `name` may not be null.
    const size_t length = std::strlen(name);
    // The call outlives the caller's string, so it gets its own copy, passed on together with
    // FreeInvokeName. The extra byte is the terminator: "Fire" takes 5 bytes.
    char* copy = new char[length + 1];
    std::memcpy(copy, name, length + 1);
    CallDelayed(InvokeCallback, this, delay, copy, repeatRate, FreeInvokeName, kInvokeStages);
}

void MonoBehaviour::CancelInvoke(const char* name)
{
    // The cast only satisfies the matcher's signature; IsNameMatch does not write to the name.
    if (DelayedCallManager* manager = GetDelayedCallManagerPtr())
        manager->CancelCallDelayed(GetInstanceID(), InvokeCallback, IsNameMatch, const_cast<char*>(name));
}

void MonoBehaviour::CancelAllInvokes()
{
    // With no matcher the name plays no part. The deferred Start is queued under another callback
    // and is not meant by this.
    if (DelayedCallManager* manager = GetDelayedCallManagerPtr())
        manager->CancelCallDelayed(GetInstanceID(), InvokeCallback, nullptr, nullptr);
}

bool MonoBehaviour::IsInvoking(const char* name) const
{
    const DelayedCallManager* manager = GetDelayedCallManagerPtr();
    return manager && manager->HasDelayedCall(GetInstanceID(), InvokeCallback, IsNameMatch, const_cast<char*>(name));
}

bool MonoBehaviour::IsInvokingAny() const
{
    const DelayedCallManager* manager = GetDelayedCallManagerPtr();
    return manager && manager->HasDelayedCall(GetInstanceID(), InvokeCallback, nullptr, nullptr);
}

namespace
{
void RegisterClass_MonoBehaviour()
{
    // The base class has to be known before a class that names it as its parent.
    EnsureClassRegistered(ClassID::Behaviour);
    Object::RegisterClass(MonoBehaviour::kClassID, ClassID::Behaviour, "MonoBehaviour", sizeof(MonoBehaviour),
                          ProduceObjectOfClass<MonoBehaviour>, false);
}

// The message handler is made after every class has registered (and drops
// what was handed to an earlier one): scripts take their engine messages
// from the class initialisation, before the message tables are built.
void InitializeClass_MonoBehaviour()
{
    RegisterAllMessagesHandler(int(MonoBehaviour::kClassID), MonoBehaviour::HandleNotifyMessage,
                               MonoBehaviour::CanHandleNotifyMessage);
    // Stored fields of older data read under their present names.
    SafeBinaryRead::RegisterFieldRename("GUISkin", "customStyles", "m_CustomStyles");
    SafeBinaryRead::RegisterFieldRename("MonoBehaviour", "m_EditorClassIdentifier", "m_ScriptingClassIdentifier");
    CreateMonoBehaviourAnimationBinding();
}

void CleanupClass_MonoBehaviour()
{
    // Counterpart of the creation at the end of InitializeClass_MonoBehaviour.
    DestroyMonoBehaviourAnimationBinding();
}
} // namespace

void RegisterMonoBehaviourClass()
{
    RegisterClassImplementation(MonoBehaviour::kClassID,
                                ClassCallbacks {RegisterClass_MonoBehaviour, InitializeClass_MonoBehaviour, nullptr,
                                                CleanupClass_MonoBehaviour});
}
