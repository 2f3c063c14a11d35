#pragma once

// MonoBehaviour (class 114): the native object behind every script component
// and scriptable object. It names its script (m_Script), owns the managed
// instance of the script class (which is also the object's managed wrapper),
// and turns engine events into calls of the script's message methods through
// the class's method cache.
//
// Message order for an enabled script in an active game object: Awake,
// OnEnable, then Start before its first Update, FixedUpdate, LateUpdate,
// OnGUI or OnRenderObject; OnDisable (and OnDisableINTERNAL) when switched
// off; OnDestroy at destruction. Every step that follows a script call
// checks that the instance still has its native object, because a script
// may destroy its own behaviour while a message runs.
//
// Main thread only.

#include <string>
#include <vector>

#include "Runtime/Core/GameObjects/Behaviour.h"
#include "Runtime/Core/GameObjects/MessageIdentifier.h"
#include "Runtime/Core/Objects/PPtr.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingRuntimeAPI.h"

class MonoScript;
class Coroutine;
class AudioCustomFilter;

// The intrusive list of a behaviour's running coroutines.
struct CoroutineListLinks
{
    CoroutineListLinks* previous = nullptr;
    CoroutineListLinks* next = nullptr;
    bool IsInList() const { return next != nullptr; }
    void Unlink()
    {
        if (!next)
            return;
        previous->next = next;
        next->previous = previous;
        previous = next = nullptr;
    }
};

class MonoBehaviour : public Behaviour
{
public:
    static constexpr ClassID kClassID = ClassID::MonoBehaviour;
    static const char* GetClassStringStatic() { return "MonoBehaviour"; }
    static const char* GetTypeString() { return "MonoBehaviour"; }

    MonoBehaviour(MemoryLabel label, ObjectCreationMode creationMode);
    ~MonoBehaviour() override;
    int GetClassID() const override { return kClassID; }

    void AwakeAfterLoad(AwakeFromLoadMode awakeMode) override;
    void ResetWithContext() override;
    const char* GetName() const override;
    void SetName(const char* name) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    uint32_t GetMessageMask() override;
    void OnWillBeDestroyed() override;
    void Deactivate(DeactivateMode deactivateMode) override;
    void Update() override;
    void FixedUpdate() override;
    void LateUpdate() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Binding.
    void SetScript(const PPtr<MonoScript>& script, MonoObject* existing = nullptr);
    void SetClass(MonoClass* klass, MonoObject* existing = nullptr);
    void CopyScriptFrom(const MonoBehaviour& other);
    void ReleaseMonoInstance();
    PPtr<MonoScript> GetScript() const { return m_Script; }
    // Only the stored reference, no class bound: for writers of data folders,
    // which run without the scripting runtime.
    void SetScriptReferenceForWriting(const PPtr<MonoScript>& script) { m_Script = script; }
    // The managed instance, null when none is bound or it lost its object.
    MonoObject* GetInstance() const
    {
        // The instance is this object's wrapper from binding until it is
        // detached; its native pointer changes only through this object.
        return m_HasInstance ? static_cast<MonoObject*>(GetScriptingWrapper()) : nullptr;
    }
    MonoClass* GetClass() const { return m_ScriptCache ? m_ScriptCache->klass : nullptr; }
    MonoScriptCache* GetScriptCache() const { return m_ScriptCache; }
    int GetScriptKind() const { return m_ScriptCache ? m_ScriptCache->scriptType : -1; }
    bool IsScriptableObject() const;
    int GetExecutionOrder() const;
    std::string GetScriptClassName() const;
    std::string GetScriptFullClassName() const;
    bool IsDestroying() const { return m_IsDestroying; }
    bool DidAwake() const { return m_DidAwake; }

    // Calls.
    ScriptingMethod* GetMethod(int slot) const;
    void CallMethodIfActive(int slot);
    bool CallMethodInactive(ScriptingMethod* method);
    bool CallMethodByName(const char* name);
    ScriptingMethod* FindMethodByName(const char* name) const;
    MonoObject* InvokeMethodWithOptionalArgument(ScriptingMethod* method, MonoObject* argument, MonoObject** exception);
    MonoObject* CallMethodOrCoroutine(ScriptingMethod* method, MonoObject* argument);
    MonoObject* StartCoroutineIfEnumerator(ScriptingMethod* method, MonoObject* result);
    void CallStartIfNeeded();
    void CallAwake();

    // Coroutines.
    Coroutine* StartCoroutine(MonoObject* enumerator, ScriptingMethod* method);
    MonoObject* StartCoroutineManaged(MonoObject* enumerator);
    Coroutine* StartCoroutineByName(const char* name, MonoObject* argument);
    MonoObject* StartCoroutineByNameManaged(const char* name, MonoObject* argument);
    void StopCoroutineByName(const char* name);
    void StopCoroutineByEnumerator(MonoObject* enumerator);
    void StopAllCoroutines();
    CoroutineListLinks& GetCoroutineList() { return m_Coroutines; }
    // The enumerators of the running coroutines (the unused-asset walk's roots).
    void GetCoroutineEnumerators(std::vector<void*>& result) const;

    // Before unused assets are unloaded: a scriptable object gets OnDisable
    // and OnDisableINTERNAL. True without script or instance, else whether
    // the instance is still alive.
    bool CallOnDisableBeforeUnload();

    // The Invoke family: delayed calls of a script method by UTF-8 name,
    // at the delayed-call stages after each fixed step and after Update and
    // LateUpdate. Each record owns a copy of the name, freed with the record;
    // names compare byte-wise. A repeat rate of 0 calls once; the caller
    // checks the rate first (IsValidInvokeRepeatRate).
    static bool IsValidInvokeRepeatRate(float rate) { return rate > 0.00001f || rate == 0.0f; }
    void InvokeDelayed(const char* name, float delay, float repeatRate);
    void CancelInvoke(const char* name);
    void CancelAllInvokes();
    bool IsInvoking(const char* name) const;
    bool IsInvokingAny() const;
    // The delayed-call callback of those records (user data: the name).
    static void InvokeCallback(Object* behaviour, void* name);

    bool GetUseGUILayout() const { return m_UseGUILayout; }
    void SetUseGUILayout(bool use) { m_UseGUILayout = use; }
    // The behaviour's own GUI layout state: made by the GUI on the first
    // OnGUI call, owned by the behaviour; null before.
    void* GetGUIState() const { return m_GUIState; }

    // The GUI event dispatcher's call for one event: runs Start when it has
    // not run, then OnGUI between GUIUtility.BeginGUI and EndGUI (or
    // EndGUIFromException, which decides whether a thrown exception is
    // reported). False without instance or OnGUI and after a reported
    // exception; otherwise whether the current event was used.
    virtual bool DoGUI(int layoutKind, int skinMode);
    // The camera registry's call of OnRenderObject: as the update calls.
    void CallOnRenderObject();
    // The image filter callback a camera calls after rendering (the
    // behaviour registered it, see CameraImageFilter): Start when it has not
    // run, then OnRenderImage with the wrappers of both render textures.
    static void RenderImageFilter(Object* behaviour, Object* source, Object* destination);

    // The audio module's script filter DSP. GetOrCreateAudioFilter makes the
    // filter first when there is none, the class has OnAudioFilterRead and
    // the game object is active; GetAudioFilter never makes one. Null without
    // the audio module.
    void* GetOrCreateAudioFilter();
    void* GetAudioFilter() const;
    // The script filter's call for one block (any attached thread; the
    // audio module attaches its mixer thread): OnAudioFilterRead with the
    // sample array and the channel count. True when the script ran without an
    // exception, so its samples are the output; a thrown exception is logged
    // with this behaviour as context.
    bool CallOnAudioFilterRead(MonoArray* samples, int channels);

    // Engine messages (registered with the message handler for class 114).
    static void HandleNotifyMessage(Object* receiver, int messageIndex, MessageData& data);
    static bool CanHandleNotifyMessage(Object* receiver, int messageIndex, MessageData& data);

private:
    void RebuildMonoInstance(MonoClass* klass, MonoObject* existing);
    // Leaves the update lists (when in them) around the rebuild.
    void RebuildBetweenRemoveAndAdd(MonoClass* klass, MonoObject* existing);
    void DetachInstance();
    void AddToUpdateLists();
    void AddExternalDependencies();
    void RemoveImageFilter();
    bool InstanceAlive() const { return GetInstance() != nullptr; }
    // `listed`: called from an update list's walk, which holds a behaviour
    // only while its game object is active, so that check is left to the
    // list (it would read the game object for every call) unless Start ran
    // first and may have changed the activation.
    void CallUpdateMethod(int slot, bool listed);
    // The update list node of an update slot (null for another slot).
    BehaviourUpdateNode* UpdateNodeOf(int slot);

    // What every update call reads comes first, right after the Behaviour
    // part, so that a call touches the object's first two cache lines only
    // (a walk calling through the virtual fetches the line of the node
    // ahead): the flags, the cache and the three update nodes; the rest
    // follows.
    bool m_HasInstance = false;
    bool m_DidStart = false;
    bool m_DidAwake = false;
    bool m_UseGUILayout = true;
    bool m_IsDestroying = false;
    // Set while the game object's camera keeps this behaviour's image filter:
    // removal follows it rather than the instance, which an assembly reload
    // may have released since.
    bool m_HasImageFilter = false;
    MonoScriptCache* m_ScriptCache = nullptr;
    BehaviourUpdateNode m_UpdateNode;
    BehaviourUpdateNode m_FixedUpdateNode;
    BehaviourUpdateNode m_LateUpdateNode;
    PPtr<MonoScript> m_Script;
    std::string m_Name;
    CoroutineListLinks m_Coroutines;
    BehaviourListNode m_GUINode;
    BehaviourListNode m_RenderObjectNode;
    void* m_GUIState = nullptr;
    AudioCustomFilter* m_AudioFilter = nullptr;
};

// Held by the frame routine's walks of the update lists: the calling thread's
// attachment to the runtime is checked once for the walk instead of once per
// update call; without it every call checks. Not nested across threads: the
// walks belong to the main thread.
class ScriptUpdateWalkScope
{
public:
    ScriptUpdateWalkScope();
    ~ScriptUpdateWalkScope();
    // False when the thread is not attached: the walk must not run.
    bool IsAttached() const { return m_Attached; }

private:
    bool m_Attached;
    bool m_Outer;
};

// Hands class 114 to the class table.
void RegisterMonoBehaviourClass();

namespace Scripting
{
// GUIUtility.EndGUIFromException(exception), after an exception left an
// OnGUI or a GUI window's function: true when the exception ends the pass on
// purpose and needs no report. Without the method every exception is
// reported; its own exception is logged with the context object.
bool EndGUIFromException(MonoObject* thrown, int contextID);
} // namespace Scripting
