#pragma once

// The managed AnimationCurve, Gradient, RectOffset and GUIStyle classes are
// thin wrappers: the field "m_Ptr" right after the object header holds the
// native value, which the wrapper's parameterless constructor creates (an
// internal call) and its finalizer deletes. Native values are made with
// `new V` and freed with `delete`, whoever makes them.
//
// Script field handlers reach the values through these functions. A wrapper
// whose constructor left no value (a class whose bindings do not make one)
// gets one on first use, so a field is never silently dropped.
//
// Any thread attached to the runtime; a wrapper's value must not be used
// from two threads at once.

#include "Runtime/Mono/ScriptingRuntimeAPI.h"
#include "Runtime/Mono/Serialization/LiveScriptValues.h"

// The value pointer of a wrapper; null for a null wrapper or one without
// value.
void* GetScriptValuePointer(MonoObject* wrapper);
void SetScriptValuePointer(MonoObject* wrapper, void* value);
// Whether the wrapper's class has the "m_Ptr" field (false for null).
bool HasScriptValueSlot(MonoObject* wrapper);

// A new wrapper of `klass` (made in the current domain, constructor run).
MonoObject* NewScriptValueWrapperObject(MonoClass* klass);

template <class V>
V* GetScriptValue(MonoObject* wrapper)
{
    return static_cast<V*>(GetScriptValuePointer(wrapper));
}

// The wrapper's value, made when the wrapper has none; null for a null
// wrapper or a class without the field.
template <class V>
V* EnsureScriptValue(MonoObject* wrapper)
{
    if (!HasScriptValueSlot(wrapper))
        return nullptr;
    V* value = GetScriptValue<V>(wrapper);
    if (!value)
    {
        if constexpr (kTrackScriptValue<V>)
            value = NewLiveScriptValue<V>();
        else
            value = new V();
        SetScriptValuePointer(wrapper, value);
    }
    return value;
}

template <class V>
MonoObject* NewScriptValueWrapper(MonoClass* klass)
{
    MonoObject* wrapper = NewScriptValueWrapperObject(klass);
    EnsureScriptValue<V>(wrapper);
    return wrapper;
}

// A finalizer's call for a tracked value: frees the wrapper's value when it is
// one the runtime made (never an address lent out by another value) and
// clears the pointer.
void CleanupLiveScriptValue(MonoObject* self);

// A curve's keys become a copy of the managed Keyframe array's (null: none),
// sorted by time.
template <typename T>
class AnimationCurveTpl;
void SetAnimationCurveKeys(AnimationCurveTpl<float>& curve, MonoArray* keys);

// Adds the constructors' and finalizers' internal calls of AnimationCurve,
// RectOffset and GUIStyle ("Init", "Cleanup"); the script-class start-up calls
// it before the runtime registers its calls.
void RegisterScriptValueWrapperBindings();
