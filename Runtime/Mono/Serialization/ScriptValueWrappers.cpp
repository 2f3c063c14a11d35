#include "Runtime/Mono/Serialization/ScriptValueWrappers.h"

#include <cstring>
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
} // namespace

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
        {"KavioEngine.RectOffset::Cleanup", reinterpret_cast<const void*>(&CleanupValue<RectOffset>)},
        {"KavioEngine.GUIStyle::Init", reinterpret_cast<const void*>(&InitValue<GUIStyle>)},
        {"KavioEngine.GUIStyle::Cleanup", reinterpret_cast<const void*>(&CleanupValue<GUIStyle>)},
    };
    for (const auto& [name, function] : calls)
        AddInternalCallRegistration(name, function);
}
