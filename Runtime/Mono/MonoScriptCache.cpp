/*
 * Builds, shares and frees the per-class record of what a script class is and which of its methods
 * receive engine messages. AcquireScriptCache looks a class up in the manager's map or has
 * BuildScriptCache classify it, collect its methods by name and fill the message slots; AddRef
 * then enters the result in the map, and Release takes it out again when only the map's reference
 * is left. One recursive lock guards the map over look-up, build and entry. Separately, a small
 * table under its own lock counts how often a thread has been attached to the runtime, so that
 * nested attach and detach calls pair up.
 */
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/Serialization/ScriptFieldCommands.h"

#include <mutex>

#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/MessageIdentifier.h"
#include "Runtime/Core/Objects/BaseObject.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/MurmurHash.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingUtility.h"

namespace
{
// Indexed by slot number, so the order has to match the slot constants and each slot needs a name.
// "Start" and "Main" are listed twice: once for the ordinary slot and once for the coroutine slot,
// and FillMessageSlots tells them apart by the method's return type.
const char* const kSlotNames[kScriptFixedMessageCount] = {
    "Update",     "LateUpdate",   "FixedUpdate",   "Awake",         "Start",
    "Main",       "OnRenderObject", "OnEnable",    "OnDisable",     "OnDisableINTERNAL",
    "Start",      "Main",         "OnRenderImage", "OnDrawGizmos",  "OnGUI",
    "OnValidate", "OnSerializeNetworkView", "OnNetworkInstantiate", "OnDestroy", "OnAudioFilterRead",
    "OnDidApplyAnimationProperties"};

// ---- counted attach -------------------------------------------------------------

struct AttachEntry
{
    // An entry is free while its count is 0; the thread id and handle mean something only above
    // that.
    unsigned threadID;
    MonoThread* thread;
    int count;
};

// Everything this file keeps for the process, as it is at process start.
struct MonoScriptCacheState
{
    // Told of each RPC method found while a cache is built; while it is null the methods'
    // attributes are not looked at.
    RpcRegistrationCallback rpcRegistration = nullptr;
    // The threads attached to the runtime, counted. They follow the runtime,
    // which starts once per process, not the engine: the reset leaves them.
    // The lock guards the table.
    std::mutex attachMutex;
    // Room for four attached threads at a time; a fifth gets 0 from AttachCurrentThreadCounted
    // until an entry is freed.
    AttachEntry attachTable[4] = {};
    // The MonoManager's map of caches: the loading thread looks caches up
    // (and builds them) for the behaviours and scripts it reads while the
    // main thread does the same for those it makes.
    std::recursive_mutex cacheMapLock;
};
MonoScriptCacheState s_MonoScriptCacheState;

void ResetMonoScriptCacheState()
{
    s_MonoScriptCacheState.rpcRegistration = nullptr;
}
// The variable exists for its initializer, which registers the reset during static initialization.
const bool s_MonoScriptCacheStateResetRegistered = RegisterStateReset(ResetMonoScriptCacheState, kStateResetSubsystems);

const char* const kCacheSourceFile = "Runtime/Mono/MonoScriptCache";
constexpr int kScriptErrorMode = 0x804;

void ReportScriptError(const std::string& text, Object* contextScript)
{
    MonoManager* manager = GetMonoManagerPtr();
    // Either id is 0 when its object does not exist, so errors can be reported without a script or
    // a manager.
    LogMessage(text, 0, kCacheSourceFile, __LINE__, kScriptErrorMode, contextScript ? contextScript->GetInstanceID() : 0,
               manager ? manager->GetInstanceID() : 0);
}

MonoClass* CommonClass(int slot)
{
    MonoManager* manager = GetMonoManagerPtr();
    // Null with no manager; callers treat a null class as matching nothing.
    return manager ? manager->GetCommonClasses().GetClass(slot) : nullptr;
}

bool DerivesFrom(MonoClass* klass, MonoClass* base)
{
    // A class counts as derived from itself. The false leaves interfaces out of the test, and a
    // null on either side gives false, so a base class absent from the common table matches no
    // script.
    return klass && base && (klass == base || KAVIO_RUNTIME.mono_class_is_subclass_of(klass, base, false));
}

void ParameterClasses(MonoMethod* method, std::vector<MonoClass*>& result)
{
    ScriptingRuntimeAPI& api = KAVIO_RUNTIME;
    MonoMethodSignature* signature = api.mono_method_signature(method);
    // The runtime keeps its place in the iterator: it has to start as null, and a null type ends
    // the list.
    void* iterator = nullptr;
    while (MonoType* type = api.mono_signature_get_params(signature, &iterator))
        result.push_back(api.mono_class_from_mono_type(type));
}

// The parameters of a fixed slot must be exactly the expected classes (or
// bases of them, or the root object class).
bool CheckParameters(MonoMethod* method, const std::vector<int>& expected, const std::string& className,
                     Object* contextScript)
{
    ScriptingRuntimeAPI& api = KAVIO_RUNTIME;
    const char* methodName = api.mono_method_get_name(method);
    std::vector<MonoClass*> parameters;
    ParameterClasses(method, parameters);
    char buffer[1024];
    if (parameters.size() != expected.size())
    {
        std::snprintf(buffer, sizeof(buffer), "Script error (%s): %s.\n", className.c_str(), methodName);
        // Copied out because the next call writes into the same buffer, and snprintf must not read
        // from the memory it writes to. Text beyond the buffer's 1024 bytes is cut off.
        std::string head = buffer;
        std::snprintf(buffer, sizeof(buffer), "%sThe function must have exactly %i parameters.\n%s", head.c_str(),
                      int(expected.size()), "The function will be ignored.");
        ReportScriptError(buffer, contextScript);
        return false;
    }
    MonoClass* root = api.mono_get_object_class();
    for (size_t k = 0; k < parameters.size(); ++k)
    {
        MonoClass* wanted = CommonClass(expected[k]);
        MonoClass* given = parameters[k];
        // The test runs from the wanted class to the given one: a parameter may be declared as a
        // base of what will be passed, or as an interface it implements, but not as a class
        // derived from it. When the wanted class is unknown, only the root object class passes.
        if (given == root || (wanted && given && (wanted == given || api.mono_class_is_subclass_of(wanted, given, true))))
            continue;
        std::snprintf(buffer, sizeof(buffer), "Script error(%s): %s.\n", className.c_str(), methodName);
        std::string text = buffer;
        text += "The function parameters have to be of type: ";
        for (size_t e = 0; e < expected.size(); ++e)
        {
            MonoClass* klass = CommonClass(expected[e]);
            text += klass ? api.mono_class_get_name(klass) : "";
            // Joins the names: two expected classes read "A and B.", a single one "A.".
            text += e + 1 < expected.size() ? " and " : ".";
        }
        text += "\n";
        text += "The function will be ignored.";
        ReportScriptError(text, contextScript);
        return false;
    }
    return true;
}

// The runtime's element type codes the message check tests.
constexpr int kRuntimeTypeBoolean = 2;
constexpr int kRuntimeTypeInt32 = 8;
constexpr int kRuntimeTypeSingle = 12;

// Whether a script method may receive a registered message.
bool CheckRegisteredMessage(MonoMethod* method, const MessageIdentifierFields& message, Object* contextScript)
{
    ScriptingRuntimeAPI& api = KAVIO_RUNTIME;
    const std::string head = std::string("Script error: ") + message.messageName + "\n";
    MonoMethodSignature* signature = api.mono_method_signature(method);
    const int parameters = signature ? int(api.mono_signature_get_param_count(signature)) : 0;
    // A method without parameters may receive any message, whatever value the message carries. A
    // method whose signature can't be had counts as one of these.
    if (parameters == 0)
        return true;
    if (parameters > 1)
    {
        ReportScriptError(head + "The message must have 0 or 1 parameters.\n" + "The message will be ignored.", contextScript);
        return false;
    }
    const int kind = message.parameterKind;
    // From here on the method has exactly one parameter, so a message that carries nothing has no
    // value to give it.
    if (kind == kMessageNoParameter)
    {
        ReportScriptError(head + "The message may not have any parameters.\n" + "The message will be ignored.", contextScript);
        return false;
    }
    void* iterator = nullptr;
    MonoType* type = api.mono_signature_get_params(signature, &iterator);
    MonoClass* given = type ? api.mono_class_from_mono_type(type) : nullptr;
    const int typeCode = type ? api.mono_type_get_type(type) : 0;
    MonoManager* manager = GetMonoManagerPtr();
    // Kinds above 0 and below kMessageInt are native class ids, which is why kind can go to
    // ClassIDToString and IsClassDerivedFrom.
    const bool isNativeClass = kind > 0 && kind < kMessageInt;
    std::string expected;
    if (message.scriptParameterType)
        expected = message.scriptParameterType;
    else if (kind == kMessageCollision)
        expected = "Collision";
    else if (kind == kMessageCollision2D)
        expected = "Collision2D";
    else if (isNativeClass)
        expected = Object::ClassIDToString(kind);

    // Acceptance is tried from the general to the particular: the root object class first, then
    // the script class the message names, the two collision classes, the native classes and last
    // the plain values. Each step runs only if none before it accepted.
    bool accepted = given == api.mono_get_object_class();
    if (!accepted && message.scriptParameterType)
        accepted = given && given == Scripting::GetEngineClass(message.scriptParameterType, true);
    if (!accepted && kind == kMessageCollision)
        accepted = given && given == CommonClass(kCommonCollision);
    if (!accepted && kind == kMessageCollision2D)
        accepted = given && given == CommonClass(kCommonCollision2D);
    if (!accepted && isNativeClass && manager && given)
    {
        // The parameter's class is turned into its native class id, -1 when it has none. The
        // message's class must be that class or derive from it, so a parameter declared as a base
        // class is accepted.
        const int mapped = manager->ScriptClassToClassID(given);
        accepted = mapped != -1 && Object::IsClassDerivedFrom(kind, mapped);
    }
    // A managed object message takes a parameter of any class. Bool, int and float must match
    // exactly, with no conversion: an int message (code 8) is refused by a float parameter (code
    // 12).
    accepted = accepted || kind == kMessageManagedObject || (kind == kMessageBool && typeCode == kRuntimeTypeBoolean) ||
               (kind == kMessageInt && typeCode == kRuntimeTypeInt32) ||
               (kind == kMessageFloat && typeCode == kRuntimeTypeSingle);
    if (!accepted)
        ReportScriptError(head + "This message parameter has to be of type: " + expected + "\n" +
                              "The message will be ignored.",
                          contextScript);
    return accepted;
}

void FillRegisteredMessageSlots(MonoScriptCache& cache, Object* contextScript)
{
    // Without a message handler the table keeps the fixed slots only, so its length has to be
    // checked before a registered message's slot is read.
    if (!HasMessageHandler())
        return;
    const MessageHandler& handler = GetMessageHandler();
    // Message j has its slot at kScriptFixedMessageCount + j. Messages that are skipped or refused
    // leave a null there, so the numbering stays in step with the handler's.
    cache.methods.resize(size_t(kScriptFixedMessageCount + handler.GetMessageCount()), nullptr);
    for (int j = 0; j < handler.GetMessageCount(); ++j)
    {
        const MessageIdentifierFields message = handler.GetMessageIdentifier(j);
        if (!(message.options & MessageIdentifier::kSendToScripts) || !message.messageName)
            continue;
        auto found = cache.methodsByName.find(message.messageName);
        if (found != cache.methodsByName.end() && CheckRegisteredMessage(found->second->method, message, contextScript))
            cache.methods[size_t(kScriptFixedMessageCount + j)] = found->second;
    }
}

void FillMessageSlots(MonoScriptCache& cache, const std::string& className, Object* contextScript)
{
    // Starts with each fixed slot null; a slot stays null when the class has no such method or the
    // method is refused.
    cache.methods.assign(kScriptFixedMessageCount, nullptr);
    MonoClass* enumerator = CommonClass(kCommonIEnumerator);
    ScriptingRuntimeAPI& api = KAVIO_RUNTIME;
    for (int slot = 0; slot < kScriptFixedMessageCount; ++slot)
    {
        auto found = cache.methodsByName.find(kSlotNames[slot]);
        if (found == cache.methodsByName.end())
            continue;
        ScriptingMethod* method = found->second;
        const int parameterCount = GetScriptingMethodParameterCount(method);
        switch (slot)
        {
        case kScriptOnRenderImage:
            if (CheckParameters(method->method, {kCommonRenderTexture, kCommonRenderTexture}, className, contextScript))
                cache.methods[size_t(slot)] = method;
            // Continues the slot loop, not the switch: methods that take parameters must not reach
            // the no-parameter test below.
            continue;
        // Takes one or two parameters. Any other count is checked against the two-parameter list,
        // so a method with three is refused with a message asking for two.
        case kScriptOnSerializeNetworkView:
            if (CheckParameters(method->method,
                                parameterCount == 1 ? std::vector<int> {kCommonBitStream}
                                                    : std::vector<int> {kCommonBitStream, kCommonNetworkMessageInfo},
                                className, contextScript))
                cache.methods[size_t(slot)] = method;
            continue;
        case kScriptOnNetworkInstantiate:
            if (CheckParameters(method->method, {kCommonNetworkMessageInfo}, className, contextScript))
                cache.methods[size_t(slot)] = method;
            continue;
        case kScriptOnAudioFilterRead:
            if (CheckParameters(method->method, {kCommonSingleArray, kCommonInt32}, className, contextScript))
                cache.methods[size_t(slot)] = method;
            continue;
        default:
            break;
        }
        // The remaining slots are called without arguments, so a method with parameters is
        // reported and left out.
        if (parameterCount > 0)
        {
            ReportScriptError("Script error (" + className + "): " + kSlotNames[slot] + "() can not take parameters.",
                              contextScript);
            continue;
        }
        MonoMethodSignature* signature = api.mono_method_signature(method->method);
        MonoType* returned = signature ? api.mono_signature_get_return_type(signature) : nullptr;
        // Only a return type of exactly IEnumerator makes a coroutine; a class that implements it
        // does not. If the common table lacks that class, no method counts as one.
        const bool isCoroutine = enumerator && returned && api.mono_class_from_mono_type(returned) == enumerator;
        if (isCoroutine)
        {
            // A coroutine Start or Main goes into its coroutine slot and leaves the ordinary slot
            // null without an error. For the other names reaching this point a coroutine is an
            // error.
            if (slot == kScriptCoroutineStart || slot == kScriptCoroutineMain)
                cache.methods[size_t(slot)] = method;
            else if (slot != kScriptStart && slot != kScriptMain)
                ReportScriptError("Script error (" + className + "): " + kSlotNames[slot] + "() can not be a coroutine.",
                                  contextScript);
            continue;
        }
        // A Start or Main that is no coroutine gets here for both of its slots and fills both, so
        // a filled coroutine slot alone does not show that the method is a coroutine.
        cache.methods[size_t(slot)] = method;
    }
    // The registered messages after the fixed slots, so their error lines
    // follow those of the fixed slots.
    FillRegisteredMessageSlots(cache, contextScript);
}

void DestroyCache(MonoScriptCache* cache)
{
    // The command lists hold the class's field handles: they go with it.
    DestroyScriptFieldCommandCache(cache->serializationCommands);
    delete cache;
}

ScriptCacheMap* CacheMap()
{
    // The map belongs to the manager and goes with it, so it is fetched for each use and may be
    // null.
    MonoManager* manager = GetMonoManagerPtr();
    return manager ? &manager->GetScriptCacheMap() : nullptr;
}

} // namespace

const char* GetScriptMessageSlotName(int slot)
{
    // A slot out of range gives an empty string, so callers need not test the number first.
    return slot >= 0 && slot < kScriptFixedMessageCount ? kSlotNames[slot] : "";
}

uint32_t HashScriptCacheKey(const std::string& keyText)
{
    // Look-ups hash the text anew while AddRef uses the key stored in the cache, so both have to
    // come from this function with the same seed.
    return MurmurHash2A(keyText.data(), keyText.size(), kScriptCacheKeySeed);
}

std::recursive_mutex& GetScriptCacheMapLock()
{
    // Recursive because AcquireScriptCache holds it while GetOrBuildScriptCache and AddRef lock it
    // again.
    return s_MonoScriptCacheState.cacheMapLock;
}

void MonoScriptCache::AddRef()
{
    referenceCount.fetch_add(1);
    std::lock_guard<std::recursive_mutex> lock(GetScriptCacheMapLock());
    if (ScriptCacheMap* map = CacheMap())
    {
        // The brackets create a null entry when the key is new, and that entry is filled at once.
        // An entry that already holds a cache is left alone.
        MonoScriptCache*& entry = (*map)[ScriptCacheKey {key, keyText}];
        if (!entry)
        {
            entry = this;
            everMapped = true;
        }
    }
}

void MonoScriptCache::Release()
{
    // fetch_sub gives the count before the subtraction. With one script and the map holding the
    // cache it is 2: 1 is left, the entry is erased, and the second Release sees 1 and destroys
    // the cache. With two scripts it goes from 3 to 2 and the entry stays.
    const int before = referenceCount.fetch_sub(1);
    if (before == 1)
    {
        DestroyCache(this);
        return;
    }
    bool destroy = false;
    bool releaseMapReference = false;
    {
        std::lock_guard<std::recursive_mutex> lock(GetScriptCacheMapLock());
        ScriptCacheMap* map = CacheMap();
        if (!map)
        {
            // Built with no manager: the first reference has no owner, so the
            // last script's release ends the cache.
            destroy = !everMapped && before == 2;
        }
        else
        {
            // Under the lock, a look-up that is about to take a reference
            // (AcquireScriptCache) has taken it already, or finds no entry.
            auto found = map->find(ScriptCacheKey {key, keyText});
            // The entry must be this very cache: another one may be filed under the same key, and
            // its entry is not ours to remove.
            if (found != map->end() && found->second == this && referenceCount.load() <= 1)
            {
                map->erase(found);
                releaseMapReference = true;
            }
        }
    }
    if (destroy)
        DestroyCache(this);
    else if (releaseMapReference)
        Release();
}

MonoScriptCache* AcquireScriptCache(MonoClass* klass, bool isEditorScript, Object* contextScript)
{
    // Held over look-up and AddRef together. Otherwise a Release on another thread could destroy
    // the cache after it was found and before its reference was taken.
    std::lock_guard<std::recursive_mutex> lock(GetScriptCacheMapLock());
    MonoScriptCache* cache = GetOrBuildScriptCache(klass, isEditorScript, contextScript);
    cache->AddRef();
    return cache;
}

MonoScriptCache* GetOrBuildScriptCache(MonoClass* klass, bool, Object* contextScript)
{
    // All missing classes share one cache. Its key can't clash with a real one, because
    // GetScriptCacheKey's keys contain colons.
    const std::string keyText = klass ? Scripting::GetScriptCacheKey(klass) : std::string("ClassNotFound");
    // Held through the build: two threads asking for one class get one cache.
    std::lock_guard<std::recursive_mutex> lock(GetScriptCacheMapLock());
    if (ScriptCacheMap* map = CacheMap())
    {
        auto found = map->find(ScriptCacheKey {HashScriptCacheKey(keyText), keyText});
        if (found != map->end() && found->second)
            return found->second;
    }
    // The new cache is not in the map yet; AddRef puts it there. The context script is used only
    // for a build, so a class's script errors are reported against the script that caused the
    // build, not again for each later user.
    return BuildScriptCache(klass, keyText, contextScript);
}

MonoScriptCache* BuildScriptCache(MonoClass* klass, const std::string& keyText, Object* contextScript)
{
    MonoScriptCache* cache = new MonoScriptCache;
    cache->klass = klass;
    cache->keyText = keyText;
    cache->key = HashScriptCacheKey(keyText);
    ScriptingRuntimeAPI& api = KAVIO_RUNTIME;
    // The first match decides, so an abstract generic class is recorded as abstract. The base
    // class tests come last, so they see only classes that could be instantiated.
    if (!klass)
        cache->scriptType = kScriptTypeMissing;
    else if (api.mono_class_get_flags(klass) & 0x80)
        cache->scriptType = kScriptTypeAbstract;
    else if (api.mono_class_is_generic(klass) || api.mono_class_is_inflated(klass))
        cache->scriptType = kScriptTypeGeneric;
    else if (DerivesFrom(klass, CommonClass(kCommonMonoBehaviour)))
        cache->scriptType = kScriptTypeMonoBehaviour;
    else if (DerivesFrom(klass, CommonClass(kCommonScriptableObject)))
        cache->scriptType = kScriptTypeScriptableObject;
    else
        cache->scriptType = kScriptTypeNotDerived;
    // Types below 0 can't be used as scripts. Their cache keeps the class and the reason but has
    // empty method tables, so the type must be checked before a slot is read.
    if (cache->scriptType < 0)
        return cache;

    MonoManager* manager = GetMonoManagerPtr();
    if (!manager)
        return cache;
    std::vector<ScriptingMethod*> methods;
    // Static methods are excluded, so a static Update fills no slot.
    manager->GetScriptingMethodRegistry().GetMethods(klass, methods, kExcludeStaticMethods);
    for (ScriptingMethod* method : methods)
        cache->methodsByName.emplace(api.mono_method_get_name(method->method), method);

    const std::string className = api.mono_class_get_name(klass);
    FillMessageSlots(*cache, className, contextScript);

    MonoClass* rpc = CommonClass(kCommonRPC);
    // Runs once per build: a callback set later hears nothing of classes already cached. When the
    // build comes through GetOrBuildScriptCache, the callback runs with the map lock held.
    if (s_MonoScriptCacheState.rpcRegistration && rpc)
    {
        for (auto& entry : cache->methodsByName)
        {
            // Null when the method has no attributes; otherwise the caller owns the list and has
            // to free it, which is done before the callback is called.
            MonoCustomAttrInfo* attributes = api.mono_custom_attrs_from_method(entry.second->method);
            if (!attributes)
                continue;
            const bool isRpc = api.mono_custom_attrs_has_attr(attributes, rpc) != 0;
            api.mono_custom_attrs_free(attributes);
            if (isRpc)
                s_MonoScriptCacheState.rpcRegistration(entry.first.c_str(), entry.second);
        }
    }
    return cache;
}

std::string GetScriptTypeMessage(int scriptType, const std::string& className)
{
    const char* format = nullptr;
    switch (scriptType)
    {
    case -7: return "The referenced script on this Behaviour is missing!";
    case -6: format = "The class named '%s' is generic. Generic MonoBehaviours are not supported!"; break;
    case -5: format = "The class named '%s' is an interface. The script can't be an interface!"; break;
    case -4: format = "The class named '%s' is abstract. The script class can't be abstract!"; break;
    case -3: format = "The class named '%s' does not exist!"; break;
    case -2: format = "The class named '%s' is not derived from MonoBehaviour or ScriptableObject!"; break;
    case -1: format = "The class named '%s' is not yet initialized!"; break;
    // Usable types have no message, so an empty result means there is nothing to report.
    default: return std::string();
    }
    const std::string name = className.empty() ? "Unknown" : className;
    std::string text = format;
    // Each format must contain "%s", since replace throws when find comes back empty-handed. Type
    // -4 with "Foo" starts "The class named 'Foo' is abstract." The name is inserted as plain
    // text, so percent signs in it do no harm.
    text.replace(text.find("%s"), 2, name);
    return text;
}

bool IsUsableScriptType(int scriptType)
{
    return scriptType >= 0 && scriptType <= 2;
}

void SetRpcRegistrationCallback(RpcRegistrationCallback callback)
{
    // Has to be set before the first script is resolved to hear of all RPC methods, and set again
    // after a subsystem reset, which clears it.
    s_MonoScriptCacheState.rpcRegistration = callback;
}

namespace Scripting
{
unsigned AttachCurrentThreadCounted(MonoDomain* domain)
{
    const unsigned self = GetCurrentThreadID();
    std::lock_guard<std::mutex> lock(s_MonoScriptCacheState.attachMutex);
    // The thread's own entry first: a free entry before it must not attach
    // the thread a second time.
    for (AttachEntry& entry : s_MonoScriptCacheState.attachTable)
    {
        if (entry.count > 0 && entry.threadID == self)
        {
            // A nested attach only raises the count: a thread that attached twice stays attached
            // until its second detach.
            ++entry.count;
            return self;
        }
    }
    for (AttachEntry& entry : s_MonoScriptCacheState.attachTable)
    {
        if (entry.count == 0)
        {
            entry.threadID = self;
            entry.thread = KAVIO_RUNTIME.mono_thread_attach(domain);
            entry.count = 1;
            return self;
        }
    }
    // All four entries are taken: the thread has not been attached, and 0 tells the caller so.
    return 0;
}

bool DetachCurrentThreadCounted()
{
    const unsigned self = GetCurrentThreadID();
    std::lock_guard<std::mutex> lock(s_MonoScriptCacheState.attachMutex);
    for (AttachEntry& entry : s_MonoScriptCacheState.attachTable)
    {
        if (entry.count > 0 && entry.threadID == self)
        {
            // Only the last detach leaves the runtime; clearing the entry then frees it for
            // another thread. A thread that ends without its detach would keep its entry occupied.
            if (--entry.count == 0)
            {
                KAVIO_RUNTIME.mono_thread_detach(entry.thread);
                entry = AttachEntry {};
            }
            return true;
        }
    }
    // The thread holds no entry, so a detach without a matching attach changes nothing.
    return false;
}
}
