// The internal calls of TextAsset.

#include "artifacts/StandalonePlayerGenerated/BindingFrame.h"
#include "artifacts/StandalonePlayerGenerated/BindingUnits.h"

#include "Runtime/Mono/TextAsset.h"

// Everything of a unit lives in its own namespace: the units are compiled
// together in unity builds.
namespace KavioEngineTextAssetBindings
{
// The bodies live with the class (Runtime/Mono/TextAsset.cpp).
const char* const kNames[] = {
    "KavioEngine.TextAsset::get_text",
    "KavioEngine.TextAsset::get_bytes",
    nullptr,
};

const void* const kFunctions[] = {
    reinterpret_cast<const void*>(&TextAsset_Get_Text),
    reinterpret_cast<const void*>(&TextAsset_Get_Bytes),
    nullptr,
};

static_assert(sizeof(kNames) / sizeof(kNames[0]) == sizeof(kFunctions) / sizeof(kFunctions[0]),
              "each name pairs with one function");
} // namespace KavioEngineTextAssetBindings

void RegisterBindingUnit_KavioEngineTextAsset()
{
    RegisterBindingUnit(KavioEngineTextAssetBindings::kNames, KavioEngineTextAssetBindings::kFunctions);
}
