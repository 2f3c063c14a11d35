// The internal calls of LayerMask, SystemInfo, Coroutine, ScriptableObject, Resources, Profiler, KavioEngineInternal.Reproduction.
//
// Resources: the entries of the game's resource container are walked in their
// stored order; an entry's object is loaded on demand (its dependencies
// first) and passes when its wrapper's class is the requested class or one
// derived from it, a game object also through its first component of that
// type. Required System.Type arguments are checked before anything else.

#include "Runtime/Mono/ScriptingObjectUtilities.h"
#include "artifacts/StandalonePlayerGenerated/BindingFrame.h"
#include "artifacts/StandalonePlayerGenerated/BindingUnits.h"
#include "artifacts/StandalonePlayerGenerated/ManagedAsyncOperation.h"

#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/ObjectDestruction.h"
#include "Runtime/Core/GameObjects/TagManager.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingComponentQueries.h"
#include "Runtime/Mono/ScriptingRuntimeWrappers.h"
#include "Runtime/Serialize/Loading/BuiltinResourceManager.h"
#include "Runtime/Serialize/Loading/PreloadManager.h"
#include "Runtime/Serialize/Loading/ResourceManager.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Platform/Windows/FillRate.h"
#include "Runtime/Platform/Windows/SystemInfo.h"
#include "Runtime/Textures/RenderTexture.h"

// Everything of a unit lives in its own namespace: the units are compiled
// together in unity builds.
namespace KavioEngineScriptableObjectBindings
{
namespace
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

// Only the receiver check: the player keeps no dirty state.
void ScriptableObject_SetDirty(MonoObject* self)
{
    Scripting::GetReceiver<MonoBehaviour>(self);
}

// ---- LayerMask ----------------------------------------------------------------

MonoString* LayerMask_LayerToName(int layer)
{
    return Scripting::StringToManaged(LayerNumberToName(unsigned(layer)));
}

int LayerMask_NameToLayer(MonoString* name)
{
    // The layers without a name are all registered under "": no layer is
    // called that, and an empty or null name names none of them.
    const std::string text = Scripting::ToStdString(name);
    if (text.empty())
        return -1;
    return LayerNameToNumber(text);
}

// ---- Resources ----------------------------------------------------------------


bool IsClassOrDerived(MonoClass* klass, MonoClass* requested)
{
    return klass && (klass == requested || KAVIO_RUNTIME.mono_class_is_subclass_of(klass, requested, false));
}

// The wrapper that stands for `object` as a result of the requested type: its
// own when its class passes, else a game object's first component of the
// type; null when neither.
MonoObject* WrapperOfRequestedType(Object& object, MonoClass* requested, MonoReflectionType* type)
{
    MonoObject* wrapper = Scripting::ScriptingWrapperFor(&object);
    if (wrapper && IsClassOrDerived(KAVIO_RUNTIME.mono_object_get_class(wrapper), requested))
        return wrapper;
    if (object.IsDerivedFrom(int(ClassID::GameObject)))
        return Scripting::GetComponentOfType(static_cast<Kavio::GameObject&>(object), type);
    return nullptr;
}

// The entry's object, loaded when it is not in memory, with its listed
// dependencies loaded after it.
Object* ResolveResource(ResourceManager& manager, const PPtr<Object>& reference)
{
    const int instanceID = reference.GetInstanceID();
    Object* object = ResolveInstanceID(instanceID);
    if (object)
        manager.PreloadDependencies(instanceID);
    return object;
}

// An entry lies under `folder` when the folder is empty, or the entry starts
// with it (ASCII letters in any case) and either ends there, goes on with
// '/', or the folder itself ends with '/'.
bool IsUnderFolder(const std::string& entry, const std::string& folder)
{
    if (folder.empty())
        return true;
    if (entry.size() < folder.size())
        return false;
    for (size_t i = 0; i < folder.size(); ++i)
        if (ToLower(entry[i]) != ToLower(folder[i]))
            return false;
    return entry.size() == folder.size() || entry[folder.size()] == '/' || folder.back() == '/';
}

MonoObject* Resources_Load(MonoString* path, MonoReflectionType* type)
{
    if (Scripting::RaiseIfNull(type)) // "(null)"
        return nullptr;
    MonoClass* requested = Scripting::GetClassFromReflectionType(type);
    ResourceManager* manager = GetResourceManagerPtr();
    if (!requested || !manager)
        return nullptr;
    const ResourceManager::range range = manager->GetPathRange(Scripting::ToStdString(path));
    for (ResourceManager::iterator it = range.first; it != range.second; ++it)
        if (Object* object = ResolveResource(*manager, it->second))
            if (MonoObject* result = WrapperOfRequestedType(*object, requested, type))
                return result;
    return nullptr;
}

MonoArray* Resources_LoadAll(MonoString* path, MonoReflectionType* type)
{
    if (Scripting::RaiseIfNull(type)) // "(null)"
        return nullptr;
    MonoClass* requested = Scripting::GetClassFromReflectionType(type);
    ResourceManager* manager = GetResourceManagerPtr();
    std::vector<int> found;
    if (requested && manager)
    {
        const std::string folder = Scripting::ToStdString(path);
        for (ResourceManager::iterator it = manager->GetContainerBegin(); it != manager->GetContainerEnd(); ++it)
        {
            if (!IsUnderFolder(it->first, folder))
                continue;
            if (Object* object = ResolveResource(*manager, it->second))
                if (MonoObject* result = WrapperOfRequestedType(*object, requested, type))
                    found.push_back(Scripting::GetInstanceIDFromWrapper(result));
        }
    }
    MonoArray* array = Scripting::NewArray(Scripting::ClassForClassID(int(ClassID::Object)), int(found.size()));
    Scripting::FillArrayFromInstanceIDs(array, found);
    return array;
}

MonoObject* Resources_GetBuiltinResource(MonoReflectionType* type, MonoString* path)
{
    if (Scripting::RaiseIfNull(type)) // "(null)"
        return nullptr;
    const std::string name = Scripting::ToStdString(path);
    if (name.empty())
    {
        Scripting::RaiseArgumentException("Invalid path");
        return nullptr;
    }
    return static_cast<MonoObject*>(GetBuiltinResource(type, name.c_str()));
}

MonoArray* Resources_FindObjectsOfTypeAll(MonoReflectionType* type)
{
    return Scripting::FindAllObjectsOfType(type, Scripting::kFindAllObjects);
}

// The object leaves memory but not its file: a later use of its instance id
// loads it again.
void Resources_UnloadAsset(MonoObject* asset)
{
    if (Object* object = Scripting::GetObjectArgument<Object>(asset))
    {
        const int instanceID = object->GetInstanceID();
        DestroyObjectsByInstanceID(&instanceID, 1);
    }
}

MonoObject* Resources_UnloadUnusedAssets()
{
    return KavioEngineAsyncOperationBindings::NewManagedAsyncOperation(QueueUnloadUnusedAssets());
}

// ---- Profiler: the player carries none ----------------------------------------

void Profiler_NotSupported()
{
    ErrorString("Profiler is not supported in this build");
}

uint32_t Profiler_GetTotalAllocatedMemory()
{
    return uint32_t(GetMemoryManager().GetTotalAllocatedMemory());
}

uint32_t Profiler_GetTotalReservedMemory()
{
    return uint32_t(GetMemoryManager().GetTotalReservedMemory());
}

uint32_t Profiler_GetTotalUnusedReservedMemory()
{
    return uint32_t(GetMemoryManager().GetTotalUnusedReservedMemory());
}

// ---- KavioEngineInternal.Reproduction -----------------------------------------

void Reproduction_CaptureScreenshot()
{
    Scripting::RaiseKavioException("This method only works with internal development builds.");
}
} // namespace

// ---- SystemInfo ------------------------------------------------------------------------
//
// Machine facts come from the platform layer (computed once, then kept); the
// graphics facts from the capabilities of the device made at start-up.

// RenderTextureFormat 0 to 20 each have a support flag.
constexpr unsigned kLastRenderTextureFormat = 20;

MonoString* SystemInfo_get_operatingSystem()
{
    static const std::string s_Name = GetOperatingSystemName();
    return Scripting::StringToManaged(s_Name);
}

MonoString* SystemInfo_get_processorType()
{
    static const std::string s_Name = GetProcessorName();
    return Scripting::StringToManaged(s_Name);
}

int SystemInfo_get_processorCount()
{
    return GetProcessorCount();
}

int SystemInfo_get_systemMemorySize()
{
    return GetPhysicalMemoryMB();
}

MonoString* SystemInfo_get_deviceUniqueIdentifier()
{
    return Scripting::StdStringToManaged(GetDeviceUniqueIdentifier());
}

MonoString* SystemInfo_get_deviceName()
{
    return Scripting::StdStringToManaged(GetDeviceName());
}

MonoString* SystemInfo_get_deviceModel()
{
    return Scripting::StdStringToManaged(GetDeviceModel());
}

int SystemInfo_get_deviceType()
{
    return 3;
}

MonoString* SystemInfo_get_graphicsDeviceName()
{
    return Scripting::StringToManaged(GetGraphicsCaps().renderer);
}

MonoString* SystemInfo_get_graphicsDeviceVendor()
{
    return Scripting::StringToManaged(GetGraphicsCaps().vendor);
}

MonoString* SystemInfo_get_graphicsDeviceVersion()
{
    return Scripting::StringToManaged(GetGraphicsCaps().fixedVersion);
}

int SystemInfo_get_graphicsDeviceID()
{
    return GetGraphicsCaps().rendererID;
}

int SystemInfo_get_graphicsDeviceVendorID()
{
    return GetGraphicsCaps().vendorID;
}

int SystemInfo_get_graphicsShaderLevel()
{
    return GetGraphicsCaps().shaderCaps;
}

int SystemInfo_get_graphicsMemorySize()
{
    return int(GetGraphicsCaps().videoMemoryMB);
}

int SystemInfo_get_graphicsPixelFillrate()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    return LookupGpuPixelFillrate(uint32_t(caps.vendorID), uint32_t(caps.rendererID));
}

int SystemInfo_get_maxTextureSize()
{
    return GetGraphicsCaps().maxTextureSize;
}

int SystemInfo_get_npotSupport()
{
    return GetGraphicsCaps().npot;
}

bool SystemInfo_get_supports3DTextures()
{
    return GetGraphicsCaps().has3DTextures;
}

bool SystemInfo_get_supportsComputeShaders()
{
    return GetGraphicsCaps().hasComputeShaders;
}

bool SystemInfo_get_supportsInstancing()
{
    return GetGraphicsCaps().hasInstancing;
}

bool SystemInfo_get_supportsStencil()
{
    return GetGraphicsCaps().hasStencil;
}

bool SystemInfo_get_supportsSparseTextures()
{
    return GetGraphicsCaps().hasSparseTextures != 0;
}

bool SystemInfo_get_supportsRenderTextures()
{
    return RenderTexture::IsEnabled();
}

bool SystemInfo_get_supportsRenderToCubemap()
{
    return RenderTexture::IsEnabled() && GetGraphicsCaps().hasRenderToCubemap;
}

bool SystemInfo_get_supportsImageEffects()
{
    return RenderTexture::IsEnabled() && GetGraphicsCaps().npotRT >= 1;
}

int SystemInfo_get_supportedRenderTargetCount()
{
    return RenderTexture::IsEnabled() ? GetGraphicsCaps().maxMRTs : 0;
}

bool SystemInfo_get_supportsShadows()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const bool depth = caps.supportsRenderTextureFormat[kRTFormatDepth];
    const bool platform =
        caps.hasRenderToTexture && caps.shaderCaps >= 20 && depth && caps.hasRenderToCubemap && caps.npotRT != 0;
    return RenderTexture::IsEnabled() && depth && platform;
}

// The bound is compared unsigned, so negative formats raise too.
bool SystemInfo_SupportsRenderTextureFormat(int format)
{
    if (unsigned(format) > kLastRenderTextureFormat)
    {
        Scripting::RaiseArgumentException(
            "Failed SupportsRenderTextureFormat; format is not a valid RenderTextureFormat");
        return false;
    }
    return RenderTexture::IsEnabled() && GetGraphicsCaps().supportsRenderTextureFormat[format];
}

const char* const kNames[] = {
    "KavioEngine.ScriptableObject::Internal_CreateScriptableObject",
    "KavioEngine.ScriptableObject::CreateInstance",
    "KavioEngine.ScriptableObject::CreateInstanceFromType",
    "KavioEngine.ScriptableObject::INTERNAL_CALL_SetDirty",
    "KavioEngine.LayerMask::LayerToName",
    "KavioEngine.LayerMask::NameToLayer",
    // Coroutine: the body lives with the coroutines (Runtime/Mono/Coroutine.cpp).
    "KavioEngine.Coroutine::ReleaseCoroutine",
    "KavioEngine.Resources::Load",
    "KavioEngine.Resources::LoadAll",
    "KavioEngine.Resources::GetBuiltinResource",
    "KavioEngine.Resources::FindObjectsOfTypeAll",
    "KavioEngine.Resources::UnloadAsset",
    "KavioEngine.Resources::UnloadUnusedAssets",
    "KavioEngine.Resources::LoadAssetAtPath",
    "KavioEngine.Profiler::set_logFile",
    "KavioEngine.Profiler::set_enableBinaryLog",
    "KavioEngine.Profiler::set_enabled",
    "KavioEngine.Profiler::get_supported",
    "KavioEngine.Profiler::get_logFile",
    "KavioEngine.Profiler::get_enableBinaryLog",
    "KavioEngine.Profiler::get_enabled",
    "KavioEngine.Profiler::get_usedHeapSize",
    "KavioEngine.Profiler::GetRuntimeMemorySize",
    "KavioEngine.Profiler::GetMonoHeapSize",
    "KavioEngine.Profiler::GetMonoUsedSize",
    "KavioEngine.Profiler::AddFramesFromFile",
    "KavioEngine.Profiler::BeginSample",
    "KavioEngine.Profiler::BeginSampleOnly",
    "KavioEngine.Profiler::EndSample",
    "KavioEngine.Profiler::GetTotalAllocatedMemory",
    "KavioEngine.Profiler::GetTotalReservedMemory",
    "KavioEngine.Profiler::GetTotalUnusedReservedMemory",
    "KavioEngineInternal.Reproduction::CaptureScreenshot",
    "KavioEngine.SystemInfo::get_operatingSystem",
    "KavioEngine.SystemInfo::get_processorType",
    "KavioEngine.SystemInfo::get_processorCount",
    "KavioEngine.SystemInfo::get_systemMemorySize",
    "KavioEngine.SystemInfo::get_deviceUniqueIdentifier",
    "KavioEngine.SystemInfo::get_deviceName",
    "KavioEngine.SystemInfo::get_deviceModel",
    "KavioEngine.SystemInfo::get_deviceType",
    "KavioEngine.SystemInfo::get_graphicsDeviceName",
    "KavioEngine.SystemInfo::get_graphicsDeviceVendor",
    "KavioEngine.SystemInfo::get_graphicsDeviceVersion",
    "KavioEngine.SystemInfo::get_graphicsDeviceID",
    "KavioEngine.SystemInfo::get_graphicsDeviceVendorID",
    "KavioEngine.SystemInfo::get_graphicsShaderLevel",
    "KavioEngine.SystemInfo::get_graphicsMemorySize",
    "KavioEngine.SystemInfo::get_graphicsPixelFillrate",
    "KavioEngine.SystemInfo::get_maxTextureSize",
    "KavioEngine.SystemInfo::get_npotSupport",
    "KavioEngine.SystemInfo::get_supports3DTextures",
    "KavioEngine.SystemInfo::get_supportsComputeShaders",
    "KavioEngine.SystemInfo::get_supportsInstancing",
    "KavioEngine.SystemInfo::get_supportsStencil",
    "KavioEngine.SystemInfo::get_supportsSparseTextures",
    "KavioEngine.SystemInfo::get_supportsRenderTextures",
    "KavioEngine.SystemInfo::get_supportsRenderToCubemap",
    "KavioEngine.SystemInfo::get_supportsImageEffects",
    "KavioEngine.SystemInfo::get_supportedRenderTargetCount",
    "KavioEngine.SystemInfo::get_supportsShadows",
    "KavioEngine.SystemInfo::get_supportsAccelerometer",
    "KavioEngine.SystemInfo::get_supportsGyroscope",
    "KavioEngine.SystemInfo::get_supportsLocationService",
    "KavioEngine.SystemInfo::get_supportsVibration",
    "KavioEngine.SystemInfo::get_supportsVertexPrograms",
    "KavioEngine.SystemInfo::SupportsRenderTextureFormat",
    nullptr,
};

const void* const kFunctions[] = {
    reinterpret_cast<const void*>(&ScriptableObject_Internal_CreateScriptableObject),
    reinterpret_cast<const void*>(&ScriptableObject_CreateInstance),
    reinterpret_cast<const void*>(&ScriptableObject_CreateInstanceFromType),
    reinterpret_cast<const void*>(&ScriptableObject_SetDirty),
    reinterpret_cast<const void*>(&LayerMask_LayerToName),
    reinterpret_cast<const void*>(&LayerMask_NameToLayer),
    reinterpret_cast<const void*>(&ReleaseCoroutineFromManaged),
    reinterpret_cast<const void*>(&Resources_Load),
    reinterpret_cast<const void*>(&Resources_LoadAll),
    reinterpret_cast<const void*>(&Resources_GetBuiltinResource),
    reinterpret_cast<const void*>(&Resources_FindObjectsOfTypeAll),
    reinterpret_cast<const void*>(&Resources_UnloadAsset),
    reinterpret_cast<const void*>(&Resources_UnloadUnusedAssets),
    reinterpret_cast<const void*>(&Scripting::ReturnNull),
    reinterpret_cast<const void*>(&Profiler_NotSupported),
    reinterpret_cast<const void*>(&Profiler_NotSupported),
    reinterpret_cast<const void*>(&Profiler_NotSupported),
    reinterpret_cast<const void*>(&Scripting::ReturnFalse),
    reinterpret_cast<const void*>(&Scripting::ReturnNull),
    reinterpret_cast<const void*>(&Scripting::ReturnFalse),
    reinterpret_cast<const void*>(&Scripting::ReturnFalse),
    reinterpret_cast<const void*>(&Scripting::ReturnNull),
    reinterpret_cast<const void*>(&Scripting::ReturnNull),
    reinterpret_cast<const void*>(&Scripting::ReturnNull),
    reinterpret_cast<const void*>(&Scripting::ReturnNull),
    reinterpret_cast<const void*>(&Scripting::EmptyFunction),
    reinterpret_cast<const void*>(&Scripting::EmptyFunction),
    reinterpret_cast<const void*>(&Scripting::EmptyFunction),
    reinterpret_cast<const void*>(&Scripting::EmptyFunction),
    reinterpret_cast<const void*>(&Profiler_GetTotalAllocatedMemory),
    reinterpret_cast<const void*>(&Profiler_GetTotalReservedMemory),
    reinterpret_cast<const void*>(&Profiler_GetTotalUnusedReservedMemory),
    reinterpret_cast<const void*>(&Reproduction_CaptureScreenshot),
    reinterpret_cast<const void*>(&SystemInfo_get_operatingSystem),
    reinterpret_cast<const void*>(&SystemInfo_get_processorType),
    reinterpret_cast<const void*>(&SystemInfo_get_processorCount),
    reinterpret_cast<const void*>(&SystemInfo_get_systemMemorySize),
    reinterpret_cast<const void*>(&SystemInfo_get_deviceUniqueIdentifier),
    reinterpret_cast<const void*>(&SystemInfo_get_deviceName),
    reinterpret_cast<const void*>(&SystemInfo_get_deviceModel),
    reinterpret_cast<const void*>(&SystemInfo_get_deviceType),
    reinterpret_cast<const void*>(&SystemInfo_get_graphicsDeviceName),
    reinterpret_cast<const void*>(&SystemInfo_get_graphicsDeviceVendor),
    reinterpret_cast<const void*>(&SystemInfo_get_graphicsDeviceVersion),
    reinterpret_cast<const void*>(&SystemInfo_get_graphicsDeviceID),
    reinterpret_cast<const void*>(&SystemInfo_get_graphicsDeviceVendorID),
    reinterpret_cast<const void*>(&SystemInfo_get_graphicsShaderLevel),
    reinterpret_cast<const void*>(&SystemInfo_get_graphicsMemorySize),
    reinterpret_cast<const void*>(&SystemInfo_get_graphicsPixelFillrate),
    reinterpret_cast<const void*>(&SystemInfo_get_maxTextureSize),
    reinterpret_cast<const void*>(&SystemInfo_get_npotSupport),
    reinterpret_cast<const void*>(&SystemInfo_get_supports3DTextures),
    reinterpret_cast<const void*>(&SystemInfo_get_supportsComputeShaders),
    reinterpret_cast<const void*>(&SystemInfo_get_supportsInstancing),
    reinterpret_cast<const void*>(&SystemInfo_get_supportsStencil),
    reinterpret_cast<const void*>(&SystemInfo_get_supportsSparseTextures),
    reinterpret_cast<const void*>(&SystemInfo_get_supportsRenderTextures),
    reinterpret_cast<const void*>(&SystemInfo_get_supportsRenderToCubemap),
    reinterpret_cast<const void*>(&SystemInfo_get_supportsImageEffects),
    reinterpret_cast<const void*>(&SystemInfo_get_supportedRenderTargetCount),
    reinterpret_cast<const void*>(&SystemInfo_get_supportsShadows),
    reinterpret_cast<const void*>(&Scripting::ReturnFalse),
    reinterpret_cast<const void*>(&Scripting::ReturnFalse),
    reinterpret_cast<const void*>(&Scripting::ReturnFalse),
    reinterpret_cast<const void*>(&Scripting::ReturnFalse),
    reinterpret_cast<const void*>(&Scripting::ReturnTrue),
    reinterpret_cast<const void*>(&SystemInfo_SupportsRenderTextureFormat),
    nullptr,
};

static_assert(sizeof(kNames) / sizeof(kNames[0]) == sizeof(kFunctions) / sizeof(kFunctions[0]),
              "each name pairs with one function");
} // namespace KavioEngineScriptableObjectBindings

void RegisterBindingUnit_KavioEngineScriptableObject()
{
    RegisterBindingUnit(KavioEngineScriptableObjectBindings::kNames, KavioEngineScriptableObjectBindings::kFunctions);
}
