// The built-in textures' binding to the device's built-in texture
// environments. Binding is the shader layer's (it follows the texture's user
// list and the default names), so this step is a library of its own over the
// textures and the shaders.

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/TexEnv.h"
#include "Runtime/Textures/BuiltinTextures.h"

namespace
{
struct BuiltinTexEnvBinding
{
    BuiltinTexEnvParam environment;
    BuiltinTextureKind texture;
    int texelSizeVector; // the built-in vector "<name>_TexelSize"
};

const BuiltinTexEnvBinding kBuiltinTexEnvBindings[] = {
    {kShaderTexEnvWhite, kBuiltinWhite, 85},
    {kShaderTexEnvBlack, kBuiltinBlack, 86},
    {kShaderTexEnvRed, kBuiltinRed, 87},
    {kShaderTexEnvGray, kBuiltinGrey, 88},
    {kShaderTexEnvGrey, kBuiltinGrey, 89},
    {kShaderTexEnvGrayscaleRamp, kBuiltinGrayscaleRamp, 90},
    {kShaderTexEnvGreyscaleRamp, kBuiltinGrayscaleRamp, 91},
    {kShaderTexEnvBump, kBuiltinFlatNormal, 92},
    {kShaderTexEnvLightmap, kBuiltinBlack, 93},
    {kShaderTexEnvKavioLightmap, kBuiltinBlack, 94},
    {kShaderTexEnvKavioLightmapInd, kBuiltinBlack, 95},
    {kShaderTexEnvKavioLightmapThird, kBuiltinBlack, 96},
    {kShaderTexEnvDitherMaskLOD, kBuiltinDitherMask, 99},
    {kShaderTexEnvRandomRotation16, kBuiltinRandomRotations, 100},
};
static_assert(sizeof(kBuiltinTexEnvBindings) / sizeof(kBuiltinTexEnvBindings[0]) == kShaderTexEnvCount,
              "every built-in environment gets its texture");
} // namespace

void BindBuiltinTextureEnvironments()
{
    if (!IsGfxDevice())
        return;
    BuiltinShaderParamValues& values = GetGfxDevice().GetBuiltinParamValues();
    for (const BuiltinTexEnvBinding& binding : kBuiltinTexEnvBindings)
        values.GetWritableTexEnvParam(binding.environment)
            .SetTextureWithTexelSize(GetBuiltinTexture(binding.texture), nullptr, binding.texelSizeVector);
}

void InitializeBuiltinTextures()
{
    if (CreateBuiltinTextures())
        BindBuiltinTextureEnvironments();
}
