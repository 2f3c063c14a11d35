#pragma once

// The managed AsyncOperation: a handle whose field "m_Ptr" points at a native
// asynchronous operation and owns one reference to it, released by the
// managed finalizer (AsyncOperation::InternalDestroy).
//
// Main thread, inside a binding.

#include "Runtime/Mono/ScriptingRuntimeAPI.h"

class AsyncOperation;

namespace KavioEngineAsyncOperationBindings
{
// A new managed AsyncOperation that takes over the caller's reference to
// `operation`; null for a null operation (nothing to release) and, with the
// reference released, when the managed class is not loaded.
MonoObject* NewManagedAsyncOperation(AsyncOperation* operation);
// The native operation of a managed one; null for a null object or pointer.
AsyncOperation* GetNativeAsyncOperation(MonoObject* managed);
} // namespace KavioEngineAsyncOperationBindings
