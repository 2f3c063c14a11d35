// The internal calls of PlayerPrefs: the per-user preference store, keys and
// texts as UTF-8.

#include "Runtime/Player/Settings/PlayerPrefs.h"
#include "artifacts/StandalonePlayerGenerated/BindingFrame.h"
#include "artifacts/StandalonePlayerGenerated/BindingUnits.h"

// Everything of a unit lives in its own namespace: the units are compiled
// together in unity builds.
namespace KavioEnginePlayerPrefsBindings
{
// The store's own result goes straight back to the caller, so a write the store turns down comes
// back as false; nothing is raised or logged here.
bool PlayerPrefs_TrySetInt(MonoString* key, int value)
{
    return SetPlayerPrefsInt(Scripting::ToStdString(key), value);
}

bool PlayerPrefs_TrySetFloat(MonoString* key, float value)
{
    return SetPlayerPrefsFloat(Scripting::ToStdString(key), value);
}

bool PlayerPrefs_TrySetSetString(MonoString* key, MonoString* value)
{
    return SetPlayerPrefsString(Scripting::ToStdString(key), Scripting::ToStdString(value));
}

int PlayerPrefs_GetInt(MonoString* key, int defaultValue)
{
    return GetPlayerPrefsInt(Scripting::ToStdString(key), defaultValue);
}

float PlayerPrefs_GetFloat(MonoString* key, float defaultValue)
{
    return GetPlayerPrefsFloat(Scripting::ToStdString(key), defaultValue);
}

MonoString* PlayerPrefs_GetString(MonoString* key, MonoString* defaultValue)
{
    // Key and default are both converted to UTF-8, and the answer is converted back. A default
    // that is handed back has therefore made the round trip through UTF-8 and is not passed
    // through as the managed object the caller gave.
    return Scripting::StringToManaged(
        GetPlayerPrefsString(Scripting::ToStdString(key), Scripting::ToStdString(defaultValue)));
}

bool PlayerPrefs_HasKey(MonoString* key)
{
    return HasPlayerPrefsKey(Scripting::ToStdString(key));
}

void PlayerPrefs_DeleteKey(MonoString* key)
{
    DeletePlayerPrefsKey(Scripting::ToStdString(key));
}

void PlayerPrefs_DeleteAll()
{
    DeleteAllPlayerPrefs();
}

// Every change reached the store when its setter returned; Save only
// compacts the store's file (its appended changes folded in, synced).
void PlayerPrefs_Save()
{
    SavePlayerPrefs();
}

// Names pair with kFunctions by index, and the closing nullptr marks the end, since registration
// receives two bare pointers and no count.
const char* const kNames[] = {
    "KavioEngine.PlayerPrefs::TrySetInt",
    "KavioEngine.PlayerPrefs::TrySetFloat",
    "KavioEngine.PlayerPrefs::TrySetSetString",
    "KavioEngine.PlayerPrefs::GetInt",
    "KavioEngine.PlayerPrefs::GetFloat",
    "KavioEngine.PlayerPrefs::GetString",
    "KavioEngine.PlayerPrefs::HasKey",
    "KavioEngine.PlayerPrefs::DeleteKey",
    "KavioEngine.PlayerPrefs::DeleteAll",
    "KavioEngine.PlayerPrefs::Save",
    nullptr,
};

// Keep the order of kNames: index 3 is GetInt in both tables. The casts to const void* erase the
// signatures, so two swapped entries still compile and bind a name to the wrong function.
const void* const kFunctions[] = {
    reinterpret_cast<const void*>(&PlayerPrefs_TrySetInt),
    reinterpret_cast<const void*>(&PlayerPrefs_TrySetFloat),
    reinterpret_cast<const void*>(&PlayerPrefs_TrySetSetString),
    reinterpret_cast<const void*>(&PlayerPrefs_GetInt),
    reinterpret_cast<const void*>(&PlayerPrefs_GetFloat),
    reinterpret_cast<const void*>(&PlayerPrefs_GetString),
    reinterpret_cast<const void*>(&PlayerPrefs_HasKey),
    reinterpret_cast<const void*>(&PlayerPrefs_DeleteKey),
    reinterpret_cast<const void*>(&PlayerPrefs_DeleteAll),
    reinterpret_cast<const void*>(&PlayerPrefs_Save),
    nullptr,
};

// Both tables hold 11 entries, the nullptr included. This catches an entry added to one table
// alone, but not a wrong order.
static_assert(sizeof(kNames) / sizeof(kNames[0]) == sizeof(kFunctions) / sizeof(kFunctions[0]),
              "each name pairs with one function");
} // namespace KavioEnginePlayerPrefsBindings

void RegisterBindingUnit_KavioEnginePlayerPrefs()
{
    // Both arrays have static storage, so the pointers stay valid for the whole run.
    RegisterBindingUnit(KavioEnginePlayerPrefsBindings::kNames, KavioEnginePlayerPrefsBindings::kFunctions);
}
