#include "Runtime/Textures/BuiltinTextures.h"

#include "Runtime/Core/Objects/StartupCallbacks.h"

namespace
{
// Everything this file keeps for the process, as it is at process start: the
// neutral texture ids by dimension, filled when the built-in textures are made.
struct BuiltinTexturesState
{
    TextureID neutralByDimension[kTexDimAny + 1];
};
BuiltinTexturesState s_BuiltinTexturesState;

void ResetBuiltinTexturesState()
{
    s_BuiltinTexturesState = BuiltinTexturesState();
}
const bool s_BuiltinTexturesStateResetRegistered = RegisterStateReset(ResetBuiltinTexturesState, kStateResetSubsystems);
} // namespace

TextureID GetBuiltinTextureIDForDimension(int dimension)
{
    if (dimension < 0 || dimension > kTexDimAny)
        return TextureID();
    return s_BuiltinTexturesState.neutralByDimension[dimension];
}
