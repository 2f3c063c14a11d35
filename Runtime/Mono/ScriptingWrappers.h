#pragma once

// Managed wrappers of engine objects: the instance id and the cached native
// pointer a wrapper holds right after its object header (offsets asked of
// the runtime), new wrappers for a class id, the one wrapper of an object,
// and the rule by which a binding turns a wrapper back into a native object.
//
// The host interface installed here is the scripting host's answer to the
// lower layers (Runtime/Interfaces/ScriptingHostInterface.h): the wrapper
// handles, class lookups and scripts.
//
// Main thread, or a thread attached to the runtime inside a binding.

#include "Runtime/Mono/ScriptingRuntimeAPI.h"

class Object;

namespace Scripting
{
int GetInstanceIDFromWrapper(MonoObject* wrapper);
void* GetCachedPtrFromWrapper(MonoObject* wrapper);
void SetCachedPtrOfWrapper(MonoObject* wrapper, void* pointer);
void SetInstanceIDOfWrapper(MonoObject* wrapper, int instanceID);

// A new, unconstructed managed object of the class id's script class; null
// when the id has none.
MonoObject* InstantiateWrapperForClassID(int classID);
// The object's wrapper, made and joined to it on first use; null for null,
// for a MonoBehaviour that has none (the scripting host makes those) and
// when its class has no script class.
MonoObject* ScriptingWrapperFor(Object* object);
// Joins `wrapper` to the object under the object-registry lock when the
// object has no wrapper yet: the wrapper gets the object's address and
// instance id, the object keeps the wrapper. Answers the wrapper in effect
// (the earlier one when another thread joined first). Any thread attached to
// the runtime.
MonoObject* ConnectScriptingWrapper(Object* object, MonoObject* wrapper);

// A null wrapper, instance id 0 or an object that is gone or not of the
// expected class raises NullReferenceException (empty message) and answers
// null; the caller returns at once.
Object* ScriptingWrapperToObject(MonoObject* wrapper, int expectedClassID);

// The wrapper's field offsets once the layout has been read (both 0 before).
struct ScriptingWrapperOffsets
{
    int instanceID = 0;
    int cachedPtr = 0;
};
extern ScriptingWrapperOffsets g_ScriptingWrapperOffsets;

// ScriptingWrapperToObject with its common case inline, for the bindings'
// receivers: a wrapper that holds an instance id and its object's address
// answers that address; everything else takes the full rule.
inline Object* ScriptingWrapperToObjectInline(MonoObject* wrapper, int expectedClassID)
{
    const ScriptingWrapperOffsets offsets = g_ScriptingWrapperOffsets;
    if (wrapper && offsets.instanceID != 0) [[likely]]
    {
        const char* fields = reinterpret_cast<const char*>(wrapper);
        int instanceID;
        void* cached;
        __builtin_memcpy(&instanceID, fields + offsets.instanceID, sizeof(instanceID));
        __builtin_memcpy(&cached, fields + offsets.cachedPtr, sizeof(cached));
        if (instanceID != 0 && cached) [[likely]]
            return static_cast<Object*>(cached);
    }
    return ScriptingWrapperToObject(wrapper, expectedClassID);
}
}

// Asks the runtime for the wrapper field offsets again (assembly reload, and
// the tests' engine reset).
void ResetWrapperLayout();

// Installs the scripting host as the owner of ScriptingHostInterface.
void InstallMonoScriptingHost();
