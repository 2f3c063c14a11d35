// The internal calls of CrashReport.

#include "artifacts/StandalonePlayerGenerated/BindingFrame.h"
#include "artifacts/StandalonePlayerGenerated/BindingUnits.h"

// Everything of a unit lives in its own namespace: the units are compiled
// together in unity builds.
namespace KavioEngineCrashReportBindings
{
const char* const kNames[] = {
    // Nothing to do in the player.
    "KavioEngine.CrashReport::RemoveReport",
    nullptr,
};

const void* const kFunctions[] = {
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
