#pragma once

// The internal calls of the engine's managed API: native functions that
// managed methods declared "extern" with MethodImplOptions.InternalCall
// reach. Bindings add theirs before the runtime starts; the start-up
// registers them all with the runtime, once.
//
// Main thread.

// `name` is "Namespace.Class::Method"; both pointers must stay valid for the
// process's lifetime (string literals and functions).
void AddInternalCallRegistration(const char* name, const void* function);

// Every call added with AddInternalCallRegistration, in the order added
// (tests and tools that check the registration).
typedef void (*InternalCallVisitor)(const char* name, const void* function, void* userData);
void ForEachAddedInternalCall(InternalCallVisitor visit, void* userData);

// Registers the binding units installed as the core binding groups and the
// modules' bindings (RegisterAllScriptingBindings), then every added call,
// with the runtime (mono_add_internal_call).
void RegisterAllInternalCalls();
