#include "Runtime/Mono/Serialization/ScriptValueWrappers.h"

#include <cstring>
#include <atomic>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Mono/Serialization/GUIStyleValue.h"

namespace
{
// The slot of "m_Ptr" in a wrapper, asked of the runtime; null when the
// class has no such field.
void** ValueSlot(MonoObject* wrapper)
{
    if (!wrapper)
        return nullptr;
    MonoClass* klass = KAVIO_RUNTIME.mono_object_get_class(wrapper);
    MonoClassField* field = klass ? KAVIO_RUNTIME.mono_class_get_field_from_name(klass, "m_Ptr") : nullptr;
    if (!field)
        return nullptr;
    return reinterpret_cast<void**>(reinterpret_cast<char*>(wrapper) + KAVIO_RUNTIME.mono_field_get_offset(field));
}

template <class V>
void InitValue(MonoObject* self)
{
    EnsureScriptValue<V>(self);
}

template <class V>
void CleanupValue(MonoObject* self)
{
    delete GetScriptValue<V>(self);
    SetScriptValuePointer(self, nullptr);
}

struct LiveValue
{
    const void* kind;
    ScriptValueDestroyFunction destroy; // null for a lent address
    const void* owner;
};

// Bumped by every free (under the table's lock): a thread's last accepted
// value stays accepted without the lock while no value was freed since.
// Constant-initialised, so the check reads it without reaching the table.
std::atomic<uint64_t> s_LiveGeneration {0};

struct LiveValues
{
    std::mutex lock;
    std::unordered_map<const void*, LiveValue> values;
    std::unordered_multimap<const void*, const void*> lent; // owner -> lent addresses
};

struct LastAccepted
{
    const void* value = nullptr;
    const void* kind = nullptr;
    uint64_t generation = ~uint64_t(0);
};
thread_local LastAccepted t_LastAccepted;

LiveValues& GetLiveValues()
{
    static LiveValues* s_Values = new LiveValues(); // used by finalizers until the process ends
    return *s_Values;
}
} // namespace

void NoteLiveScriptValue(void* value, const void* kind, ScriptValueDestroyFunction destroy)
{
    LiveValues& live = GetLiveValues();
    std::lock_guard<std::mutex> guard(live.lock);
    live.values[value] = LiveValue {kind, destroy, nullptr};
}

void NoteLentScriptValue(void* value, const void* kind, const void* owner)
{
    LiveValues& live = GetLiveValues();
    std::lock_guard<std::mutex> guard(live.lock);
    auto found = live.values.find(owner);
    if (found == live.values.end() || found->second.destroy == nullptr)
        return;
    auto [it, added] = live.values.emplace(value, LiveValue {kind, nullptr, owner});
    if (added)
        live.lent.emplace(owner, value);
}

namespace
{
// The table's answer, remembered as the thread's last accepted value. Kept
// out of IsLiveScriptValue so that the check that hits saves no registers.
__attribute__((noinline)) bool IsLiveScriptValueInTable(const void* value, const void* kind)
{
    LiveValues& live = GetLiveValues();
    std::lock_guard<std::mutex> guard(live.lock);
    auto found = live.values.find(value);
    if (found == live.values.end() || (kind && found->second.kind != kind))
        return false;
    LastAccepted& last = t_LastAccepted;
    last.value = value;
    last.kind = found->second.kind;
    last.generation = s_LiveGeneration.load(std::memory_order_relaxed); // frees bump it under the lock held
    return true;
}
} // namespace

bool IsLiveScriptValue(const void* value, const void* kind)
{
    const LastAccepted& last = t_LastAccepted;
    if (value && last.value == value && last.generation == s_LiveGeneration.load(std::memory_order_acquire) &&
        (!kind || last.kind == kind))
        return true;
    return IsLiveScriptValueInTable(value, kind);
}

bool DestroyLiveScriptValue(void* value)
{
    ScriptValueDestroyFunction destroy = nullptr;
    {
        LiveValues& live = GetLiveValues();
        std::lock_guard<std::mutex> guard(live.lock);
        auto found = live.values.find(value);
        if (found == live.values.end() || !found->second.destroy)
            return false;
        destroy = found->second.destroy;
        s_LiveGeneration.fetch_add(1, std::memory_order_acq_rel);
        live.values.erase(found);
        auto [first, last] = live.lent.equal_range(value);
        for (auto it = first; it != last; ++it)
            live.values.erase(it->second);
        live.lent.erase(value);
    }
    destroy(value);
    return true;
}

int CountLiveScriptValues()
{
    LiveValues& live = GetLiveValues();
    std::lock_guard<std::mutex> guard(live.lock);
    return int(live.values.size());
}

void CleanupLiveScriptValue(MonoObject* self)
{
    DestroyLiveScriptValue(GetScriptValuePointer(self));
    SetScriptValuePointer(self, nullptr);
}

void* GetScriptValuePointer(MonoObject* wrapper)
{
    void** slot = ValueSlot(wrapper);
    if (!slot)
        return nullptr;
    void* value;
    std::memcpy(&value, slot, sizeof(value));
    return value;
}

bool HasScriptValueSlot(MonoObject* wrapper)
{
    return ValueSlot(wrapper) != nullptr;
}

void SetScriptValuePointer(MonoObject* wrapper, void* value)
{
    if (void** slot = ValueSlot(wrapper))
        std::memcpy(slot, &value, sizeof(value));
}

MonoObject* NewScriptValueWrapperObject(MonoClass* klass)
{
    if (!klass)
        return nullptr;
    MonoObject* wrapper = KAVIO_RUNTIME.mono_object_new(KAVIO_RUNTIME.mono_domain_get(), klass);
    Scripting::RunDefaultConstructor(wrapper);
    return wrapper;
}

void RegisterScriptValueWrapperBindings()
{
    static bool s_Added = false;
    if (s_Added)
        return;
    s_Added = true;
    const std::pair<const char*, const void*> calls[] = {
        {"KavioEngine.AnimationCurve::Init", reinterpret_cast<const void*>(&InitValue<AnimationCurve>)},
        {"KavioEngine.AnimationCurve::Cleanup", reinterpret_cast<const void*>(&CleanupValue<AnimationCurve>)},
        {"KavioEngine.RectOffset::Init", reinterpret_cast<const void*>(&InitValue<RectOffset>)},
        {"KavioEngine.RectOffset::Cleanup", reinterpret_cast<const void*>(&CleanupLiveScriptValue)},
        {"KavioEngine.GUIStyle::Init", reinterpret_cast<const void*>(&InitValue<GUIStyle>)},
        {"KavioEngine.GUIStyle::Cleanup", reinterpret_cast<const void*>(&CleanupLiveScriptValue)},
    };
    for (const auto& [name, function] : calls)
        AddInternalCallRegistration(name, function);
}
