// The internal calls of CrashReport. The player keeps no list of crash
// reports: there are none to read or remove.

#include "artifacts/StandalonePlayerGenerated/BindingFrame.h"
#include "artifacts/StandalonePlayerGenerated/BindingUnits.h"

// Everything of a unit lives in its own namespace: the units are compiled
// together in unity builds.
namespace KavioEngineCrashReportBindings
{
namespace
{
MonoArray* GetReports()
{
    return Scripting::StringVectorToArray({});
}

void GetReportData(MonoString* id, double* secondsSinceUnixEpoch, MonoString** text)
{
    (void)id;
    *secondsSinceUnixEpoch = 0.0;
    KAVIO_RUNTIME.mono_gc_wbarrier_generic_store(text, reinterpret_cast<MonoObject*>(Scripting::StringToManaged("")));
}
} // namespace

const char* const kNames[] = {
    "KavioEngine.CrashReport::GetReports",
    "KavioEngine.CrashReport::GetReportData",
    // Nothing to do in the player.
    "KavioEngine.CrashReport::RemoveReport",
    nullptr,
};

const void* const kFunctions[] = {
    reinterpret_cast<const void*>(&GetReports),
    reinterpret_cast<const void*>(&GetReportData),
    reinterpret_cast<const void*>(&Scripting::ReturnNull),
    nullptr,
};

static_assert(sizeof(kNames) / sizeof(kNames[0]) == sizeof(kFunctions) / sizeof(kFunctions[0]),
              "each name pairs with one function");
} // namespace KavioEngineCrashReportBindings

void RegisterBindingUnit_KavioEngineCrashReport()
{
    RegisterBindingUnit(KavioEngineCrashReportBindings::kNames, KavioEngineCrashReportBindings::kFunctions);
}
