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
// with the runtime (AddInternalCallToRuntime).
void RegisterAllInternalCalls();

// Registers one call with the started runtime. While the runtime stops
// threads by signal for a collection (its preemptive and hybrid suspend
// modes; the loader asks for preemptive unless the user chose a mode), the
// call is registered raw (mono_dangerous_add_raw_internal_call): the
// runtime's wrapper then calls it without moving the thread into and out of
// the collector's safe state, which costs more than most calls themselves.
// A call that blocks is still stopped by the signal, and a managed exception
// it sets pending is raised on return as before. Under cooperative
// suspension a blocking call must let the collector run, so calls are then
// registered plainly (mono_add_internal_call).
void AddInternalCallToRuntime(const char* name, const void* function);
// Set by the loader before the calls are registered: whether the runtime's
// suspend mode stops threads by signal.
void SetInternalCallsRegisteredRaw(bool raw);
bool InternalCallsRegisteredRaw();
