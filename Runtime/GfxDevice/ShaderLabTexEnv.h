#pragma once

// ShaderLabTexEnv: one fixed-function texture stage of a shader pass, as the
// pass hands it to the device's texture combiners (CreateTextureCombiners):
// the texture and matrix properties it reads, its two combiner words and
// its constant colour. Plain data that the device, the recording client
// (which copies the stages into its combiner records) and the shader runtime
// (which builds them from shader text) share; 56 bytes.
//
// Combiner word (32 bits): bits 24-31 scale (1, 2, 4); bits 16-23 the first
// source; bits 8-15 the operation; bits 0-7 the second source. A source byte
// holds the source in bits 0-1 (0 previous, 1 texture, 2 constant, 3
// primary), bit 2 for its alpha and bit 3 for one minus it. Operations 0-7
// are the two-source forms (0 the first source alone, 1 multiply, 2 add, 3
// signed add, 4 subtract, 6 dot product, 7 dot product into all four
// channels); with bit 7 set the operation byte holds a three-source form
// (bits 5-6 which one, bits 0-4 the third source and its modifiers).

#include <cstdint>

#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class PropertySheet;

struct ShaderLabTexEnv
{
    static const uint32_t kDefaultColorCombiner = 0x01010000; // the texture
    static const uint32_t kDefaultAlphaCombiner = 0x01050004; // the texture's alpha

    int textureName = -1; // texture property id, -1 none
    int matrixName = -1;  // texture matrix property id, -1 none
    uint32_t colorCombiner = kDefaultColorCombiner;
    uint32_t alphaCombiner = kDefaultAlphaCombiner;
    GfxColorParam constantColor; // zeros, no properties
    bool hasConstantColor = false;
};
static_assert(sizeof(ShaderLabTexEnv) == 56, "a texture stage description is a 56-byte record");

// A combiner word taken apart, for devices that implement the combiners in
// programs. Operation codes: the two-source forms keep their code (0-7);
// the three-source forms give 5 interpolate, 8 multiply-add, 9
// multiply-subtract and 10 multiply and signed add (5 when signed add is not
// allowed). Sources and modifiers are indexed first, second, third; the
// third is 0 for the two-source forms.
struct DecodedCombiner
{
    int operation = 0;
    int sources[3] = {0, 0, 0};
    int modifiers[3] = {0, 0, 0};
    int scale = 1;
};
DecodedCombiner DecodeCombinerWord(uint32_t word, bool signedAddAllowed);

// The per-draw values of a stage, through the programs' property access
// (GpuProgramPropertyAccess): its texture binding (the stage's texture
// environment looked up in the sheet with any dimension, bound to the unit
// with the stage's matrix property) and its constant colour evaluated
// against the sheet. The binding is GpuProgramParameters::kTextureValueSize
// (80) bytes.
void PrepareTextureStageBinding(const ShaderLabTexEnv& stage, int unit, const PropertySheet* props,
                                uint8_t* outBinding);
Vector4f EvaluateTextureStageColor(const ShaderLabTexEnv& stage, const PropertySheet* props);
