// The internal calls of Texture, Texture2D, Cubemap, Texture3D, SparseTexture, RenderTexture.

#include "artifacts/StandalonePlayerGenerated/BindingFrame.h"
#include "artifacts/StandalonePlayerGenerated/BindingUnits.h"

// Everything of a unit lives in its own namespace: the units are compiled
// together in unity builds.
namespace KavioEngineTextureBindings
{
const char* const kNames[] = {
    nullptr,
};

const void* const kFunctions[] = {
    nullptr,
};

static_assert(sizeof(kNames) / sizeof(kNames[0]) == sizeof(kFunctions) / sizeof(kFunctions[0]),
              "each name pairs with one function");
} // namespace KavioEngineTextureBindings

void RegisterBindingUnit_KavioEngineTexture()
{
    RegisterBindingUnit(KavioEngineTextureBindings::kNames, KavioEngineTextureBindings::kFunctions);
}
