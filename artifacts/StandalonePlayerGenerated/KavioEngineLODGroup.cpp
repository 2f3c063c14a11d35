// The internal calls of LODGroup.

#include "artifacts/StandalonePlayerGenerated/BindingFrame.h"
#include "artifacts/StandalonePlayerGenerated/BindingUnits.h"

// Everything of a unit lives in its own namespace: the units are compiled
// together in unity builds.
namespace KavioEngineLODGroupBindings
{
const char* const kNames[] = {
    nullptr,
};

const void* const kFunctions[] = {
    nullptr,
};

static_assert(sizeof(kNames) / sizeof(kNames[0]) == sizeof(kFunctions) / sizeof(kFunctions[0]),
              "each name pairs with one function");
} // namespace KavioEngineLODGroupBindings

void RegisterBindingUnit_KavioEngineLODGroup()
{
    RegisterBindingUnit(KavioEngineLODGroupBindings::kNames, KavioEngineLODGroupBindings::kFunctions);
}
