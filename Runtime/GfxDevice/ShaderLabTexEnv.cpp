#include "Runtime/GfxDevice/ShaderLabTexEnv.h"

#include "Runtime/GfxDevice/GpuProgram.h"

DecodedCombiner DecodeCombinerWord(uint32_t word, bool signedAddAllowed)
{
    DecodedCombiner out;
    out.sources[0] = int((word >> 16) & 3);
    out.modifiers[0] = int((word >> 18) & 0x3F);
    out.sources[1] = int(word & 3);
    out.modifiers[1] = int((word >> 2) & 0x3F);
    out.scale = int((word >> 24) & 0xFF);
    const int op = int((word >> 8) & 0xFF);
    if (word & 0x8000u)
    {
        // The three-source forms: the third source sits in the operation
        // byte's low bits, its alpha and one-minus bits move down by one and
        // bit 0 is always set.
        static const int kThreeSourceOps[4] = {5, 8, 10, 9};
        out.sources[2] = int((word >> 8) & 3);
        out.modifiers[2] = int((word >> 10) & 6) | 1;
        out.operation = kThreeSourceOps[(word >> 13) & 3];
        if (out.operation == 10 && !signedAddAllowed)
            out.operation = 5;
    }
    else
        out.operation = op;
    return out;
}

void PrepareTextureStageBinding(const ShaderLabTexEnv& stage, int unit, const PropertySheet* props,
                                uint8_t* outBinding)
{
    GpuProgramPropertyAccess& access = GetGpuProgramPropertyAccess();
    int source = kGpuPropertySourceDefault;
    const TexEnv* texEnv = access.LookupTexEnv(props, stage.textureName, kTexDimAny, source);
    access.PrepareBinding(texEnv, unit, stage.matrixName, props, outBinding);
}

Vector4f EvaluateTextureStageColor(const ShaderLabTexEnv& stage, const PropertySheet* props)
{
    GpuProgramPropertyAccess& access = GetGpuProgramPropertyAccess();
    int source = kGpuPropertySourceDefault;
    const GfxColorParam& color = stage.constantColor;
    if (color.name != -1)
    {
        const float* v = access.LookupVector(props, color.name, source);
        return Vector4f(v[0], v[1], v[2], v[3]);
    }
    float c[4];
    for (int i = 0; i < 4; ++i)
        c[i] = color.channels[i].name == -1 ? color.channels[i].val
                                            : *access.LookupFloat(props, color.channels[i].name, source);
    return Vector4f(c[0], c[1], c[2], c[3]);
}
