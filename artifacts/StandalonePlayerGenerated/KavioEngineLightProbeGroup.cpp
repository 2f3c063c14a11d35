// The internal calls of LightProbeGroup.
//
// The player keeps nothing of a probe group: its positions read as a new
// empty array without looking at the receiver, and setting them does
// nothing.

#include "artifacts/StandalonePlayerGenerated/BindingFrame.h"
#include "artifacts/StandalonePlayerGenerated/BindingUnits.h"

// Everything of a unit lives in its own namespace: the units are compiled
// together in unity builds.
namespace KavioEngineLightProbeGroupBindings
{
MonoArray* get_probePositions(MonoObject*)
{
    return Scripting::StridedToVector3Array(nullptr, 0, 0);
}

const char* const kNames[] = {
    "KavioEngine.LightProbeGroup::get_probePositions",
    "KavioEngine.LightProbeGroup::set_probePositions",
    nullptr,
};

const void* const kFunctions[] = {
    reinterpret_cast<const void*>(&get_probePositions),
    reinterpret_cast<const void*>(&Scripting::EmptyFunction),
    nullptr,
};

static_assert(sizeof(kNames) / sizeof(kNames[0]) == sizeof(kFunctions) / sizeof(kFunctions[0]),
              "each name pairs with one function");
} // namespace KavioEngineLightProbeGroupBindings

void RegisterBindingUnit_KavioEngineLightProbeGroup()
{
    RegisterBindingUnit(KavioEngineLightProbeGroupBindings::kNames, KavioEngineLightProbeGroupBindings::kFunctions);
}
