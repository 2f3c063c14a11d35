#include "Runtime/Mono/ScriptingRuntimeAPI.h"

#include <cstddef>
#include <cstring>

namespace
{
ScriptingRuntimeAPI s_API = {};

#define KAVIO_ENTRY_NAME(ret, name, params) #name,
const char* const kAllNames[] = {
    KAVIO_SCRIPTING_RUNTIME_ENTRIES(KAVIO_ENTRY_NAME)
    KAVIO_SCRIPTING_RUNTIME_EXTRA_ENTRIES(KAVIO_ENTRY_NAME)
};
#undef KAVIO_ENTRY_NAME

#define KAVIO_ENTRY_OFFSET(ret, name, params) offsetof(ScriptingRuntimeAPI, name),
const size_t kAllOffsets[] = {
    KAVIO_SCRIPTING_RUNTIME_ENTRIES(KAVIO_ENTRY_OFFSET)
    KAVIO_SCRIPTING_RUNTIME_EXTRA_ENTRIES(KAVIO_ENTRY_OFFSET)
};
#undef KAVIO_ENTRY_OFFSET

constexpr int kAllCount = int(sizeof(kAllNames) / sizeof(kAllNames[0]));
static_assert(kAllCount >= kScriptingRuntimeEntryCount);
// Every entry is one function pointer: the table is those, then the handle.
static_assert(sizeof(ScriptingRuntimeAPI) == (kAllCount + 1) * sizeof(void*));
}

ScriptingRuntimeAPI& GetScriptingRuntimeAPI() { return s_API; }

const char* const* GetScriptingRuntimeEntryNames() { return kAllNames; }
int GetScriptingRuntimeAllEntryCount() { return kAllCount; }
const char* const* GetScriptingRuntimeAllEntryNames() { return kAllNames; }

void* GetScriptingRuntimeEntry(const ScriptingRuntimeAPI& api, int index)
{
    void* address;
    std::memcpy(&address, reinterpret_cast<const char*>(&api) + kAllOffsets[index], sizeof(address));
    return address;
}

void SetScriptingRuntimeEntry(ScriptingRuntimeAPI& api, int index, void* address)
{
    std::memcpy(reinterpret_cast<char*>(&api) + kAllOffsets[index], &address, sizeof(address));
}
