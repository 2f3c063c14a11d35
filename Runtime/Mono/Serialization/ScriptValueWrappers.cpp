/*
 * Ties managed wrapper objects to their native values and keeps a process-wide table of the
 * tracked ones. The pointer functions find a wrapper's slot by field name on each access and give
 * null, false or no effect when there is none. The table holds owned values, each with the
 * function that frees it, and addresses lent out by them, which have no such function. Destroying
 * an owner also drops its lent addresses and raises a generation counter, a copy of which is kept
 * with each thread's last accepted value. An owner must be noted before the addresses it lends.
 */
#include "Runtime/Mono/Serialization/ScriptValueWrappers.h"

#include <algorithm>
#include <cstring>
#include <vector>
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
    // The runtime's offset counts from the start of the object, header included, so it is added to
    // the object pointer unchanged.
    return reinterpret_cast<void**>(reinterpret_cast<char*>(wrapper) + KAVIO_RUNTIME.mono_field_get_offset(field));
}

template <class V>
void InitValue(MonoObject* self)
{
    EnsureScriptValue<V>(self);
}

// The curve's constructor: an empty curve (clamped at both ends), then the
// given keys, if any, in time order.
void InitAnimationCurve(MonoObject* self, MonoArray* keys)
{
    AnimationCurve* curve = EnsureScriptValue<AnimationCurve>(self);
    if (keys && curve)
        SetAnimationCurveKeys(*curve, keys);
}

template <class V>
void CleanupValue(MonoObject* self)
{
    // Deleting null does nothing, so a wrapper without a value passes through, and clearing the
    // pointer afterwards makes a second call such a case.
    delete GetScriptValue<V>(self);
    SetScriptValuePointer(self, nullptr);
}

struct LiveValue
{
    // Told apart by address alone; what it points to is not read here.
    const void* kind;
    ScriptValueDestroyFunction destroy; // null for a lent address
    const void* owner;
};

struct LiveValues
{
    // Guards both maps, which must change together.
    std::mutex lock;
    std::unordered_map<const void*, LiveValue> values;
    std::unordered_multimap<const void*, const void*> lent; // owner -> lent addresses
};

LiveValues& GetLiveValues()
{
    static LiveValues* s_Values = new LiveValues(); // used by finalizers until the process ends
    return *s_Values;
}
} // namespace

void SetAnimationCurveKeys(AnimationCurve& curve, MonoArray* keys)
{
    const int count = Scripting::GetArrayLengthOrZero(keys);
    // The keys are sorted in a native copy, so the managed array keeps its order: times 2, 0, 1
    // reach the curve as 0, 1, 2. The raw copy needs the managed Keyframe laid out exactly like
    // the native one.
    std::vector<Keyframe> copy(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        std::memcpy(&copy[size_t(i)], Scripting::GetArrayElementAddress(keys, int(sizeof(Keyframe)), i), sizeof(Keyframe));
    std::sort(copy.begin(), copy.end(), [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
    curve.Assign(copy.data(), copy.data() + copy.size());
}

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
    // Only an owned value can lend: an unknown owner, or one that is itself lent, leaves the table
    // unchanged.
    if (found == live.values.end() || found->second.destroy == nullptr)
        return;
    // An address already in the table keeps its entry, so an owned value is not turned into a lent
    // one and no address is listed twice under its owner.
    auto [it, added] = live.values.emplace(value, LiveValue {kind, nullptr, owner});
    if (added)
        live.lent.emplace(owner, value);
}

constinit thread_local LastAcceptedScriptValue t_LastAcceptedScriptValue;
constinit std::atomic<uint64_t> g_LiveScriptValueGeneration {0};

// The table's answer, remembered as the thread's last accepted value. Out of
// line, so that the inline check that hits saves no registers.
bool IsLiveScriptValueInTable(const void* value, const void* kind)
{
    LiveValues& live = GetLiveValues();
    std::lock_guard<std::mutex> guard(live.lock);
    auto found = live.values.find(value);
    if (found == live.values.end() || (kind && found->second.kind != kind))
        return false;
    LastAcceptedScriptValue& last = t_LastAcceptedScriptValue;
    last.value = value;
    // The table's kind is remembered, not the caller's, which may be null to accept any kind.
    last.kind = found->second.kind;
    last.generation = g_LiveScriptValueGeneration.load(std::memory_order_relaxed); // frees bump it under the lock held
    return true;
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
        // Copied out because the entry is erased before the function runs.
        destroy = found->second.destroy;
        g_LiveScriptValueGeneration.fetch_add(1, std::memory_order_acq_rel);
        live.values.erase(found);
        // Lent addresses die with their owner: if A lent B and C, destroying A takes all three out
        // of the table. The loop erases from the other map, so its iterators stay valid.
        auto [first, last] = live.lent.equal_range(value);
        for (auto it = first; it != last; ++it)
            live.values.erase(it->second);
        live.lent.erase(value);
    }
    // Runs after the lock is released, as the mutex is not recursive and a destructor that came
    // back to the table would deadlock.
    destroy(value);
    return true;
}

int CountLiveScriptValues()
{
    LiveValues& live = GetLiveValues();
    std::lock_guard<std::mutex> guard(live.lock);
    // Lent addresses count too: one owner with two of them gives 3.
    return int(live.values.size());
}

void CleanupLiveScriptValue(MonoObject* self)
{
    // For a lent address this returns false and frees nothing; the wrapper only forgets the
    // pointer.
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
    // A plain copy with no write barrier is enough, since the slot holds a native address and not
    // a managed reference.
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
    // RectOffset and GUIStyle are cleaned up through the table, while a curve is deleted directly.
    const std::pair<const char*, const void*> calls[] = {
        {"KavioEngine.AnimationCurve::Init", reinterpret_cast<const void*>(&InitAnimationCurve)},
        {"KavioEngine.AnimationCurve::Cleanup", reinterpret_cast<const void*>(&CleanupValue<AnimationCurve>)},
        {"KavioEngine.RectOffset::Init", reinterpret_cast<const void*>(&InitValue<RectOffset>)},
        {"KavioEngine.RectOffset::Cleanup", reinterpret_cast<const void*>(&CleanupLiveScriptValue)},
        {"KavioEngine.GUIStyle::Init", reinterpret_cast<const void*>(&InitValue<GUIStyle>)},
        {"KavioEngine.GUIStyle::Cleanup", reinterpret_cast<const void*>(&CleanupLiveScriptValue)},
    };
    for (const auto& [name, function] : calls)
        AddInternalCallRegistration(name, function);
}
