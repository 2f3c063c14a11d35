#pragma once

// CommonScriptingClasses: a fixed table of classes and methods of the engine
// assembly and the core library, looked up once after the engine assembly
// has loaded, so that no per-frame code looks a class up by name.
//
// Written on the main thread while assemblies load; read without locks
// afterwards.

#include "Runtime/Mono/ScriptingRuntimeAPI.h"

// Slot numbers readers use by name.
enum CommonScriptingSlot : int
{
    kCommonMonoBehaviour = 0,
    kCommonComponent = 1,
    kCommonScriptableObject = 2,
    kCommonRaycastHit = 15,
    kCommonRaycastHit2D = 16,
    kCommonRenderTexture = 20,
    kCommonEnumClass = 23,
    kCommonIEnumerator = 24,
    kCommonInt32 = 32,
    kCommonSingle = 34,
    kCommonCollision = 45,
    kCommonCollision2D = 48,
    kCommonContactPoint2D = 49,
    kCommonObject = 51,
    kCommonRPC = 57,
    kCommonBitStream = 59,
    kCommonNetworkPlayer = 60,
    kCommonNetworkMessageInfo = 62,
    kCommonSetupCoroutineInvokeMember = 68,
    kCommonExtractStringFromExceptionInternal = 72,
    kCommonPostprocessStacktrace = 73,
    kCommonGetRequiredComponents = 78,
    kCommonGetParentTypeDisallowingMultipleInclusion = 79,
    kCommonBeginGUI = 80,
    kCommonEndGUI = 81,
    kCommonImageEffectOpaque = 94,
    kCommonImageEffectTransformsToLDR = 95,
    kCommonSetProjectFolder = 98,
    kCommonGradient = 101,
    kCommonSingleArray = 108,
    kCommonScriptingSlotCount = 118
};

struct CommonScriptingClasses
{
    // Each slot a MonoClass*, a MonoMethod* or null.
    void* slots[kCommonScriptingSlotCount] = {};

    MonoClass* GetClass(int slot) const { return static_cast<MonoClass*>(slots[slot]); }
    MonoMethod* GetMethod(int slot) const { return static_cast<MonoMethod*>(slots[slot]); }
    bool IsMethodSlot(int slot) const;
};

// Every slot null (manager construction, assembly reload).
void ClearCommonScriptingClasses(CommonScriptingClasses& table);

// Fills every slot from the engine assembly's image (Scripting::
// GetEngineAssemblyImage) and the core library. A missing required class
// logs "Unable to find type [%s]%s.%s", a missing method "Unable to find
// method %s in [%s]%s.%s" (errors), once each; optional classes stay null
// silently; slots 99 and 100 are never filled.
void FillCommonScriptingClasses(CommonScriptingClasses& table);
