#pragma once

// MonoScriptCache: what the engine knows of one script class, built once and
// shared by every MonoScript naming the class and through them by every
// behaviour of it: whether the class is usable as a script, the method of
// each fixed script message it implements with an accepted signature, and
// every instance method by name.
//
// Caches are shared through the MonoManager's cache map, keyed by the 32-bit
// hash of the class's key text together with the text itself: two classes
// whose key texts hash alike still get caches of their own.
//
// Building and the map: any thread, under the map's lock (the loading thread
// reads scripts and behaviours while the main thread makes them). The
// reference count is atomic. The counted attach table is guarded by its own
// mutex.

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "Runtime/Mono/ScriptingMethodRegistry.h"

class Object;

// The fixed message slots.
enum ScriptMessageSlot : int
{
    kScriptUpdate = 0,
    kScriptLateUpdate = 1,
    kScriptFixedUpdate = 2,
    kScriptAwake = 3,
    kScriptStart = 4,
    kScriptMain = 5,
    kScriptOnRenderObject = 6,
    kScriptOnEnable = 7,
    kScriptOnDisable = 8,
    kScriptOnDisableInternal = 9,
    kScriptCoroutineStart = 10,
    kScriptCoroutineMain = 11,
    kScriptOnRenderImage = 12,
    kScriptOnDrawGizmos = 13,
    kScriptOnGUI = 14,
    kScriptOnValidate = 15,
    kScriptOnSerializeNetworkView = 16,
    kScriptOnNetworkInstantiate = 17,
    kScriptOnDestroy = 18,
    kScriptOnAudioFilterRead = 19,
    kScriptOnDidApplyAnimationProperties = 20,
    kScriptFixedMessageCount = 21
};

// The name of a fixed slot.
const char* GetScriptMessageSlotName(int slot);

// Script types: usable ones and the negative errors.
enum ScriptType : int
{
    kScriptTypeMonoBehaviour = 0,
    kScriptTypeScriptableObject = 1,
    kScriptTypeEditorScriptableObject = 2,
    kScriptTypeNotInitialized = -1,
    kScriptTypeNotDerived = -2,
    kScriptTypeClassDoesNotExist = -3,
    kScriptTypeAbstract = -4,
    kScriptTypeInterface = -5,
    kScriptTypeGeneric = -6,
    kScriptTypeMissing = -7
};

class ScriptFieldCommandCache;

struct MonoScriptCache
{
    std::atomic<int> referenceCount {1};
    MonoClass* klass = nullptr;
    // kScriptFixedMessageCount fixed slots, then one per registered message.
    std::vector<ScriptingMethod*> methods;
    std::map<std::string, ScriptingMethod*> methodsByName;
    int scriptType = kScriptTypeNotInitialized;
    uint32_t key = 0;
    // The text the key hashes; shared caches are told apart by it.
    std::string keyText;
    // Built by script serialization on the first transfer; null until then.
    ScriptFieldCommandCache* serializationCommands = nullptr;
    // Set once a manager's cache map took the cache (and with it the first
    // reference). A cache built with no manager keeps that reference unowned.
    bool everMapped = false;

    void AddRef();
    void Release();
    ScriptingMethod* GetMethod(int slot) const
    {
        return slot >= 0 && slot < int(methods.size()) ? methods[size_t(slot)] : nullptr;
    }
};

// Shared caches by (hash, key text).
struct ScriptCacheKey
{
    uint32_t hash;
    std::string text;
    bool operator<(const ScriptCacheKey& other) const
    {
        return hash != other.hash ? hash < other.hash : text < other.text;
    }
};
typedef std::map<ScriptCacheKey, MonoScriptCache*> ScriptCacheMap;

// The seed of the key hash (MurmurHash2A).
constexpr uint32_t kScriptCacheKeySeed = 0xd00dd00d;
uint32_t HashScriptCacheKey(const std::string& keyText);

// The cache of the class (null: the missing class) from the manager's map,
// unchanged, or newly built (count 1); `contextScript` names the object of
// its error messages.
MonoScriptCache* GetOrBuildScriptCache(MonoClass* klass, bool isEditorScript, Object* contextScript);
// GetOrBuildScriptCache and the caller's reference (AddRef) in one step under
// the map's lock, so that no other thread's release can end the cache in
// between. Any thread (the loading thread reads scripts and behaviours).
MonoScriptCache* AcquireScriptCache(MonoClass* klass, bool isEditorScript, Object* contextScript);
// Guards the MonoManager's cache map: look-ups, builds, AddRef's entry and
// Release's removal take it. Recursive: a build runs under it.
std::recursive_mutex& GetScriptCacheMapLock();
MonoScriptCache* BuildScriptCache(MonoClass* klass, const std::string& keyText, Object* contextScript);

// The message text of a script type ("Unknown" for an empty class name).
std::string GetScriptTypeMessage(int scriptType, const std::string& className);
bool IsUsableScriptType(int scriptType);

// Installed by the network module: receives every RPC method of a class
// whose cache is built.
typedef void (*RpcRegistrationCallback)(const char* methodName, ScriptingMethod* method);
void SetRpcRegistrationCallback(RpcRegistrationCallback callback);

namespace Scripting
{
// Counted attaching of threads that are not the engine's (at most 4 at a
// time): the calling thread's id, or 0 when the table is full.
unsigned AttachCurrentThreadCounted(MonoDomain* domain);
bool DetachCurrentThreadCounted();
}
