// The internal calls of Component.

#include "artifacts/StandalonePlayerGenerated/BindingFrame.h"
#include "artifacts/StandalonePlayerGenerated/BindingUnits.h"

// Everything of a unit lives in its own namespace: the units are compiled
// together in unity builds.
namespace KavioEngineComponentBindings
{
const char* const kNames[] = {
    nullptr,
};

const void* const kFunctions[] = {
    nullptr,
};

static_assert(sizeof(kNames) / sizeof(kNames[0]) == sizeof(kFunctions) / sizeof(kFunctions[0]),
              "each name pairs with one function");
} // namespace KavioEngineComponentBindings

void RegisterBindingUnit_KavioEngineComponent()
{
    RegisterBindingUnit(KavioEngineComponentBindings::kNames, KavioEngineComponentBindings::kFunctions);
}
