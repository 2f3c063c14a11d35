// The internal calls of AssetBundleCreateRequest, AssetBundle.
//
// A bundle made from bytes in memory is built on the background-loading
// queue: the managed AssetBundleCreateRequest owns the creator's reference to
// the native request (released by AsyncOperation's finalizer) and answers its
// bundle once the request is done. Names are looked up lowered by the bundle.

#include "artifacts/StandalonePlayerGenerated/BindingFrame.h"
#include "artifacts/StandalonePlayerGenerated/BindingUnits.h"
#include "artifacts/StandalonePlayerGenerated/ManagedAsyncOperation.h"

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingObjectUtilities.h"
#include "Runtime/Mono/ScriptingRuntimeWrappers.h"
#include "Runtime/Serialize/Bundles/AssetBundle.h"
#include "Runtime/Serialize/Bundles/AssetBundleCreateRequest.h"

// Everything of a unit lives in its own namespace: the units are compiled
// together in unity builds.
namespace KavioEngineAssetBundleBindings
{
namespace
{
// The common-class slots of the managed request classes.
constexpr int kCommonAssetBundleCreateRequest = 41;
constexpr int kCommonAssetBundleRequest = 89;

// Reads the class again at each call, so no class pointer is kept here between calls. A missing
// MonoManager gives null, which NewManagedRequest treats like a class that is not loaded.
MonoClass* CommonRequestClass(int slot)
{
    MonoManager* manager = GetMonoManagerPtr();
    return manager ? manager->GetCommonClasses().GetClass(slot) : nullptr;
}

// A new managed request of the slot's class (no constructor run) that takes
// over the caller's reference to `operation`; null, with the reference
// released, when the class is not loaded.
MonoObject* NewManagedRequest(int slot, AsyncOperation* operation)
{
    // No manager, no class and no object all end in the one release below, so the caller gives up
    // its reference on every path and must not release the operation itself, whatever comes back.
    MonoClass* klass = CommonRequestClass(slot);
    MonoObject* managed = klass ? KAVIO_RUNTIME.mono_object_new(KAVIO_RUNTIME.mono_domain_get(), klass) : nullptr;
    if (!managed)
    {
        operation->Release();
        return nullptr;
    }
    // The pointer goes in as an AsyncOperation, the type GetCreateRequestOrRaise reads it back as
    // before it casts down. From here on the managed object holds the reference.
    Scripting::SetWrapperPointer(managed, operation);
    return managed;
}

// Mono takes the value of a reference-type field as the object pointer itself, so value is handed
// on directly and not by address. This helper therefore fits only fields that hold managed
// objects. A name the class does not have leaves the object unchanged.
void SetReferenceField(MonoObject* managed, const char* name, void* value)
{
    if (MonoClassField* field = KAVIO_RUNTIME.mono_class_get_field_from_name(KAVIO_RUNTIME.mono_object_get_class(managed), name))
        KAVIO_RUNTIME.mono_field_set_value(managed, field, value);
}

// The native class a System.Type argument asks for; -1 for none.
int RequestedClassID(MonoReflectionType* type)
{
    MonoClass* klass = Scripting::GetClassFromReflectionType(type);
    return klass ? Scripting::ManagedClassToClassID(klass) : -1;
}


// ---- AssetBundleCreateRequest -------------------------------------------------

AssetBundleCreateRequest* GetCreateRequestOrRaise(MonoObject* self)
{
    // The cast down is unchecked: it relies on the receiver being a request that
    // AssetBundle_CreateFromMemory made, since that is where this file stores an
    // AssetBundleCreateRequest.
    return static_cast<AssetBundleCreateRequest*>(Scripting::GetPointerReceiver<AsyncOperation>(self));
}

MonoObject* AssetBundleCreateRequest_get_assetBundle(MonoObject* self)
{
    AssetBundleCreateRequest* request = GetCreateRequestOrRaise(self);
    // The request gives an instance ID and not a pointer, so the bundle is looked up through its
    // ID at each read.
    return request ? Scripting::InstanceIDToScriptingObject(request->GetAssetBundleInstanceID()) : nullptr;
}

void AssetBundleCreateRequest_DisableCompatibilityChecks(MonoObject* self)
{
    if (AssetBundleCreateRequest* request = GetCreateRequestOrRaise(self))
        request->SetCheckCompatibility(false);
}

// ---- AssetBundle --------------------------------------------------------------

MonoObject* AssetBundle_CreateFromMemory(MonoArray* binary)
{
    if (!binary)
        return nullptr;
    const int length = Scripting::GetArrayLength(binary);
    // The address points straight into the managed array, with an element size of 1 byte. An empty
    // array has no element 0 to address, so it goes on as a null pointer with length 0 and a
    // request is still made.
    const uint8_t* data = length > 0 ? static_cast<const uint8_t*>(Scripting::GetArrayElementAddress(binary, 1, 0)) : nullptr;
    return NewManagedRequest(kCommonAssetBundleCreateRequest, new AssetBundleCreateRequest(data, length));
}

MonoObject* AssetBundle_CreateFromFile(MonoString* path)
{
    return Scripting::ScriptingWrapperFor(CreateAssetBundleFromFile(Scripting::ToStdString(path)));
}

MonoObject* AssetBundle_get_mainAsset(MonoObject* self)
{
    AssetBundle* bundle = Scripting::GetReceiver<AssetBundle>(self);
    return bundle ? Scripting::ScriptingWrapperFor(bundle->GetMainAsset()) : nullptr;
}

bool AssetBundle_Contains(MonoObject* self, MonoString* name)
{
    AssetBundle* bundle = Scripting::GetReceiver<AssetBundle>(self);
    return bundle && bundle->Contains(Scripting::ToStdString(name));
}

MonoObject* AssetBundle_Load(MonoObject* self, MonoString* name, MonoReflectionType* type)
{
    // The type is tested before the receiver is resolved, so a null type is what gets reported
    // even when the bundle is missing too.
    if (Scripting::RaiseIfNull(type)) // "(null)"
        return nullptr;
    AssetBundle* bundle = Scripting::GetReceiver<AssetBundle>(self);
    const int classID = RequestedClassID(type);
    // A type with no native class gives -1 and the load ends in null without asking the bundle.
    if (!bundle || classID < 0)
        return nullptr;
    return Scripting::ScriptingWrapperFor(bundle->Load(Scripting::ToStdString(name), classID));
}

// Starts a load by name alone: the native operation is not told the type, which is only kept on
// the managed request. Unlike AssetBundle_Load, a null type is not refused here.
MonoObject* AssetBundle_LoadAsync(MonoObject* self, MonoString* name, MonoReflectionType* type)
{
    AssetBundle* bundle = Scripting::GetReceiver<AssetBundle>(self);
    if (!bundle)
        return nullptr;
    MonoObject* request = NewManagedRequest(kCommonAssetBundleRequest, LoadAssetAsync(*bundle, Scripting::ToStdString(name)));
    // On null the operation has already been released by NewManagedRequest, so there is nothing to
    // undo.
    if (request)
    {
        // These fields hold managed references, so the request keeps the bundle's wrapper, the
        // name and the type reachable for the collector while it lives itself.
        SetReferenceField(request, "m_AssetBundle", self);
        SetReferenceField(request, "m_Path", name);
        SetReferenceField(request, "m_Type", type);
    }
    return request;
}

MonoArray* AssetBundle_LoadAll(MonoObject* self, MonoReflectionType* type)
{
    if (Scripting::RaiseIfNull(type)) // "(null)"
        return nullptr;
    AssetBundle* bundle = Scripting::GetReceiver<AssetBundle>(self);
    if (!bundle)
        return nullptr;
    std::vector<Object*> objects;
    const int classID = RequestedClassID(type);
    // A type with no native class skips the search and leaves the list empty, so the script gets
    // an array of length 0 and not null.
    if (classID >= 0)
        bundle->LoadAll(classID, objects);
    // The element class is the base Object whatever type was asked for; the length is fixed from
    // the list before the wrappers are filled in.
    MonoArray* array = Scripting::NewArray(Scripting::ClassForClassID(int(ClassID::Object)), int(objects.size()));
    Scripting::FillArrayWithWrappers(array, objects);
    return array;
}

void AssetBundle_Unload(MonoObject* self, bool unloadAllLoadedObjects)
{
    if (AssetBundle* bundle = Scripting::GetReceiver<AssetBundle>(self))
        UnloadAssetBundle(bundle, unloadAllLoadedObjects);
}
} // namespace

const char* const kNames[] = {
    "KavioEngine.AssetBundleCreateRequest::get_assetBundle",
    "KavioEngine.AssetBundleCreateRequest::DisableCompatibilityChecks",
    "KavioEngine.AssetBundle::CreateFromMemory",
    "KavioEngine.AssetBundle::CreateFromFile",
    "KavioEngine.AssetBundle::get_mainAsset",
    "KavioEngine.AssetBundle::Contains",
    "KavioEngine.AssetBundle::Load",
    "KavioEngine.AssetBundle::LoadAsync",
    "KavioEngine.AssetBundle::LoadAll",
    "KavioEngine.AssetBundle::Unload",
    nullptr,
};

// Entry i here is bound to name i of kNames, so both tables must be kept in the same order and
// both end in nullptr.
const void* const kFunctions[] = {
    reinterpret_cast<const void*>(&AssetBundleCreateRequest_get_assetBundle),
    reinterpret_cast<const void*>(&AssetBundleCreateRequest_DisableCompatibilityChecks),
    reinterpret_cast<const void*>(&AssetBundle_CreateFromMemory),
    reinterpret_cast<const void*>(&AssetBundle_CreateFromFile),
    reinterpret_cast<const void*>(&AssetBundle_get_mainAsset),
    reinterpret_cast<const void*>(&AssetBundle_Contains),
    reinterpret_cast<const void*>(&AssetBundle_Load),
    reinterpret_cast<const void*>(&AssetBundle_LoadAsync),
    reinterpret_cast<const void*>(&AssetBundle_LoadAll),
    reinterpret_cast<const void*>(&AssetBundle_Unload),
    nullptr,
};

// Compares only the lengths, here 11 and 11 with the closing nullptr counted. Two functions
// swapped in one table would still compile and be bound to the wrong names.
static_assert(sizeof(kNames) / sizeof(kNames[0]) == sizeof(kFunctions) / sizeof(kFunctions[0]),
              "each name pairs with one function");
} // namespace KavioEngineAssetBundleBindings

void RegisterBindingUnit_KavioEngineAssetBundle()
{
    RegisterBindingUnit(KavioEngineAssetBundleBindings::kNames, KavioEngineAssetBundleBindings::kFunctions);
}
