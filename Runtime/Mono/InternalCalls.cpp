#include "Runtime/Mono/InternalCalls.h"

#include <utility>
#include <vector>

#include "Runtime/Mono/ScriptingRuntimeAPI.h"

namespace
{
std::vector<std::pair<const char*, const void*>>& Registrations()
{
    static std::vector<std::pair<const char*, const void*>> s_Registrations;
    return s_Registrations;
}
}

void AddInternalCallRegistration(const char* name, const void* function)
{
    Registrations().emplace_back(name, function);
}

void RegisterAllInternalCalls()
{
    for (const auto& [name, function] : Registrations())
        KAVIO_RUNTIME.mono_add_internal_call(name, function);
}
