// The internal calls of LayerMask, SystemInfo, Coroutine, ScriptableObject, Resources, Profiler, KavioEngineInternal.Reproduction.

#include "Runtime/Mono/ScriptingObjectUtilities.h"
#include "artifacts/StandalonePlayerGenerated/BindingFrame.h"
#include "artifacts/StandalonePlayerGenerated/BindingUnits.h"

#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Mono/Coroutine.h"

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
    // Coroutine: the body lives with the coroutines (Runtime/Mono/Coroutine.cpp).
    "KavioEngine.Coroutine::ReleaseCoroutine",
    // Resources and Profiler: nothing to do in the player.
    "KavioEngine.Resources::LoadAssetAtPath",
    "KavioEngine.Profiler::get_supported",
    "KavioEngine.Profiler::get_logFile",
    "KavioEngine.Profiler::get_enableBinaryLog",
    "KavioEngine.Profiler::get_enabled",
    "KavioEngine.Profiler::get_usedHeapSize",
    "KavioEngine.Profiler::GetRuntimeMemorySize",
    "KavioEngine.Profiler::GetMonoHeapSize",
    "KavioEngine.Profiler::GetMonoUsedSize",
    nullptr,
};

const void* const kFunctions[] = {
    reinterpret_cast<const void*>(&ScriptableObject_Internal_CreateScriptableObject),
    reinterpret_cast<const void*>(&ScriptableObject_CreateInstance),
    reinterpret_cast<const void*>(&ScriptableObject_CreateInstanceFromType),
    reinterpret_cast<const void*>(&ReleaseCoroutineFromManaged),
    reinterpret_cast<const void*>(&Scripting::ReturnNull),
    reinterpret_cast<const void*>(&Scripting::ReturnNull),
    reinterpret_cast<const void*>(&Scripting::ReturnNull),
    reinterpret_cast<const void*>(&Scripting::ReturnNull),
    reinterpret_cast<const void*>(&Scripting::ReturnNull),
    reinterpret_cast<const void*>(&Scripting::ReturnNull),
    reinterpret_cast<const void*>(&Scripting::ReturnNull),
    reinterpret_cast<const void*>(&Scripting::ReturnNull),
    reinterpret_cast<const void*>(&Scripting::ReturnNull),
    nullptr,
};

static_assert(sizeof(kNames) / sizeof(kNames[0]) == sizeof(kFunctions) / sizeof(kFunctions[0]),
              "each name pairs with one function");
} // namespace KavioEngineScriptableObjectBindings

void RegisterBindingUnit_KavioEngineScriptableObject()
{
    RegisterBindingUnit(KavioEngineScriptableObjectBindings::kNames, KavioEngineScriptableObjectBindings::kFunctions);
}
