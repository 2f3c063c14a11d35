// The internal calls of AsyncOperation: the script's handle of a level load,
// an asset load or a user-authorization request.

#include "artifacts/StandalonePlayerGenerated/BindingFrame.h"
#include "artifacts/StandalonePlayerGenerated/BindingUnits.h"
#include "artifacts/StandalonePlayerGenerated/ManagedAsyncOperation.h"

#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Serialize/Loading/AsyncOperation.h"

// Everything of a unit lives in its own namespace: the units are compiled
// together in unity builds.
namespace KavioEngineAsyncOperationBindings
{
namespace
{
// The common-class slot of the managed AsyncOperation class.
constexpr int kCommonAsyncOperation = 90;

MonoClass* ManagedAsyncOperationClass()
{
    MonoManager* manager = GetMonoManagerPtr();
    return manager ? manager->GetCommonClasses().GetClass(kCommonAsyncOperation) : nullptr;
}

// The pointer field is declared by AsyncOperation; the requests of asset
// bundles derive from it and share it.
MonoClassField* PointerField()
{
    MonoClass* klass = ManagedAsyncOperationClass();
    return klass ? KAVIO_RUNTIME.mono_class_get_field_from_name(klass, "m_Ptr") : nullptr;
}

void SetNativePointer(MonoObject* managed, AsyncOperation* operation)
{
    if (MonoClassField* field = PointerField())
    {
        void* pointer = operation;
        KAVIO_RUNTIME.mono_field_set_value(managed, field, &pointer);
    }
}

// The operation behind the receiver; a null object or pointer raises
// NullReferenceException "GetRef" and answers null.
AsyncOperation* GetOperationOrRaise(MonoObject* self)
{
    AsyncOperation* operation = GetNativeAsyncOperation(self);
    if (!operation)
        Scripting::RaiseNullExceptionFormatted("GetRef");
    return operation;
}

// Called by the managed finalizer: a finalizer must not throw, so a handle
// without an operation is left alone, and the pointer is cleared so that no
// later call reaches the released operation.
void InternalDestroy(MonoObject* self)
{
    if (AsyncOperation* operation = GetNativeAsyncOperation(self))
    {
        SetNativePointer(self, nullptr);
        operation->Release();
    }
}

bool get_isDone(MonoObject* self)
{
    AsyncOperation* operation = GetOperationOrRaise(self);
    return operation && operation->IsDone();
}

float get_progress(MonoObject* self)
{
    AsyncOperation* operation = GetOperationOrRaise(self);
    return operation ? operation->GetProgress() : 0.0f;
}

int get_priority(MonoObject* self)
{
    AsyncOperation* operation = GetOperationOrRaise(self);
    return operation ? operation->GetPriority() : 0;
}

void set_priority(MonoObject* self, int priority)
{
    if (priority < 0)
    {
        ErrorString("Priority can't be set to negative value");
        priority = 0;
    }
    if (AsyncOperation* operation = GetOperationOrRaise(self))
        operation->SetPriority(priority);
}

bool get_allowSceneActivation(MonoObject* self)
{
    AsyncOperation* operation = GetOperationOrRaise(self);
    return operation && operation->GetAllowSceneActivation();
}

void set_allowSceneActivation(MonoObject* self, bool allow)
{
    if (AsyncOperation* operation = GetOperationOrRaise(self))
        operation->SetAllowSceneActivation(allow);
}
} // namespace

MonoObject* NewManagedAsyncOperation(AsyncOperation* operation)
{
    if (!operation)
        return nullptr;
    MonoClass* klass = ManagedAsyncOperationClass();
    MonoObject* managed = klass ? KAVIO_RUNTIME.mono_object_new(KAVIO_RUNTIME.mono_domain_get(), klass) : nullptr;
    if (!managed)
    {
        operation->Release();
        return nullptr;
    }
    SetNativePointer(managed, operation);
    return managed;
}

AsyncOperation* GetNativeAsyncOperation(MonoObject* managed)
{
    MonoClassField* field = managed ? PointerField() : nullptr;
    void* pointer = nullptr;
    if (field)
        KAVIO_RUNTIME.mono_field_get_value(managed, field, &pointer);
    return static_cast<AsyncOperation*>(pointer);
}

const char* const kNames[] = {
    "KavioEngine.AsyncOperation::InternalDestroy",
    "KavioEngine.AsyncOperation::get_isDone",
    "KavioEngine.AsyncOperation::get_progress",
    "KavioEngine.AsyncOperation::get_priority",
    "KavioEngine.AsyncOperation::set_priority",
    "KavioEngine.AsyncOperation::get_allowSceneActivation",
    "KavioEngine.AsyncOperation::set_allowSceneActivation",
    nullptr,
};

const void* const kFunctions[] = {
    reinterpret_cast<const void*>(&InternalDestroy),
    reinterpret_cast<const void*>(&get_isDone),
    reinterpret_cast<const void*>(&get_progress),
    reinterpret_cast<const void*>(&get_priority),
    reinterpret_cast<const void*>(&set_priority),
    reinterpret_cast<const void*>(&get_allowSceneActivation),
    reinterpret_cast<const void*>(&set_allowSceneActivation),
    nullptr,
};

static_assert(sizeof(kNames) / sizeof(kNames[0]) == sizeof(kFunctions) / sizeof(kFunctions[0]),
              "each name pairs with one function");
} // namespace KavioEngineAsyncOperationBindings

void RegisterBindingUnit_KavioEngineAsyncOperation()
{
    RegisterBindingUnit(KavioEngineAsyncOperationBindings::kNames, KavioEngineAsyncOperationBindings::kFunctions);
}
