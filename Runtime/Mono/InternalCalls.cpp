#include "Runtime/Mono/InternalCalls.h"

#include <utility>
#include <vector>

#include "Runtime/Core/Objects/ModuleRegistry.h"
#include "Runtime/Mono/ScriptingRuntimeAPI.h"

namespace
{
std::vector<std::pair<const char*, const void*>>& Registrations()
{
    static std::vector<std::pair<const char*, const void*>> s_Registrations;
    return s_Registrations;
}

// Everything this file keeps for the process besides the registrations, as
// it is at process start; the loader sets it before each registration pass.
struct InternalCallsState
{
    bool registerRaw = false;
};
InternalCallsState s_InternalCallsState;
}

void SetInternalCallsRegisteredRaw(bool raw) { s_InternalCallsState.registerRaw = raw; }
bool InternalCallsRegisteredRaw() { return s_InternalCallsState.registerRaw; }

void AddInternalCallToRuntime(const char* name, const void* function)
{
    if (s_InternalCallsState.registerRaw)
        KAVIO_RUNTIME.mono_dangerous_add_raw_internal_call(name, function);
    else
        KAVIO_RUNTIME.mono_add_internal_call(name, function);
}

void AddInternalCallRegistration(const char* name, const void* function)
{
    Registrations().emplace_back(name, function);
}

void ForEachAddedInternalCall(InternalCallVisitor visit, void* userData)
{
    for (const auto& [name, function] : Registrations())
        visit(name, function, userData);
}

void RegisterAllInternalCalls()
{
    // The engine API's binding units and the modules' bindings first, in
    // their order; then the calls added one by one (tests, plug-ins).
    RegisterAllScriptingBindings();
    for (const auto& [name, function] : Registrations())
        AddInternalCallToRuntime(name, function);
}
