#pragma once

// What every binding shares: the engine object behind a managed receiver or
// argument, the wrapper of an engine object, strings in and out, managed
// exceptions. A raising function sets the exception pending and returns; the
// binding then returns at once (any value) and the runtime throws into the
// managed caller.
//
// Main thread (the thread that runs the scripts).

#include <string>

#include "Runtime/Core/Objects/BaseObject.h"
#include "Runtime/Core/Objects/PPtr.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingRuntimeAPI.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Mono/ScriptingWrappers.h"

namespace Scripting
{
// The engine object behind `this` of an instance call of class T: the
// wrapper's cached pointer when set (no class check), else its instance id
// resolved (loaded on demand) and counted only when of class T or derived.
// A null wrapper, instance id 0 or a miss raises NullReferenceException with
// an empty message and answers null.
template <class T>
T* GetReceiver(MonoObject* wrapper)
{
    return static_cast<T*>(ScriptingWrapperToObject(wrapper, int(T::kClassID)));
}

// An engine-object argument taken by object: resolved like a receiver, but a
// null wrapper, instance id 0 or a miss answers null without raising.
template <class T>
T* GetObjectArgument(MonoObject* wrapper)
{
    const int instanceID = wrapper ? GetInstanceIDFromWrapper(wrapper) : 0;
    if (instanceID == 0)
        return nullptr;
    if (void* cached = GetCachedPtrFromWrapper(wrapper))
        return static_cast<T*>(static_cast<Object*>(cached));
    Object* object = ResolveInstanceID(instanceID);
    return object && object->IsDerivedFrom(int(T::kClassID)) ? static_cast<T*>(object) : nullptr;
}

// An engine-object argument taken by reference: only its instance id (0 for
// null), never looked up.
inline int GetReferenceArgument(MonoObject* wrapper)
{
    return wrapper ? GetInstanceIDFromWrapper(wrapper) : 0;
}

// A managed string argument as UTF-8: null gives "".
inline std::string ToStdString(MonoString* string)
{
    return ManagedStringToStdString(string);
}
} // namespace Scripting
