// The internal calls of LayerMask, SystemInfo, Coroutine, ScriptableObject, Resources, Profiler, KavioEngineInternal.Reproduction.

#include "Runtime/Mono/ScriptingObjectUtilities.h"
#include "artifacts/StandalonePlayerGenerated/BindingFrame.h"
#include "artifacts/StandalonePlayerGenerated/BindingUnits.h"

// Everything of a unit lives in its own namespace: the units are compiled
// together in unity builds.
namespace KavioEngineScriptableObjectBindings
{
// ScriptableObject creation.
void ScriptableObject_Internal_CreateScriptableObject(MonoObject* self)
{
    Scripting::CreateScriptableObjectForManagedObject(self);
}

MonoObject* ScriptableObject_CreateInstance(MonoString* className)
{
    return Scripting::CreateScriptableObjectByName(Scripting::ToStdString(className));
}

MonoObject* ScriptableObject_CreateInstanceFromType(MonoReflectionType* type)
{
    return Scripting::CreateScriptableObjectFromType(type);
}

const char* const kNames[] = {
    "KavioEngine.ScriptableObject::Internal_CreateScriptableObject",
    "KavioEngine.ScriptableObject::CreateInstance",
    "KavioEngine.ScriptableObject::CreateInstanceFromType",
    nullptr,
};

const void* const kFunctions[] = {
    reinterpret_cast<const void*>(&ScriptableObject_Internal_CreateScriptableObject),
    reinterpret_cast<const void*>(&ScriptableObject_CreateInstance),
    reinterpret_cast<const void*>(&ScriptableObject_CreateInstanceFromType),
    nullptr,
};

static_assert(sizeof(kNames) / sizeof(kNames[0]) == sizeof(kFunctions) / sizeof(kFunctions[0]),
              "each name pairs with one function");
} // namespace KavioEngineScriptableObjectBindings

void RegisterBindingUnit_KavioEngineScriptableObject()
{
    RegisterBindingUnit(KavioEngineScriptableObjectBindings::kNames, KavioEngineScriptableObjectBindings::kFunctions);
}
