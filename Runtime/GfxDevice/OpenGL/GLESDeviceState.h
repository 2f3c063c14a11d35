#pragma once

// The fixed-function state the OpenGL ES devices keep for their generated
// programs: one record per texture unit and the record of lights, colour
// material, vertex colour, the current topology and the alpha test, written
// by the devices' setters and read when a fixed-function draw builds its
// program key (GLESFixedFunction.h). Shared by the OpenGL ES 2.0 and 3.0
// devices; plain values, the context's thread.

#include <cstdint>

#include "Runtime/Core/Math/Matrix4x4.h"

struct ShaderLabTexEnv;

enum { kGLESMaxTextureStages = 16, kGLESMaxLights = 4, kGLESLightTypeSlots = 8 };

// Light types of the key: 0 spot, 1 directional, 2 point.
enum { kGLESLightSpot = 0, kGLESLightDirectional = 1, kGLESLightPoint = 2 };

struct TextureStageGLES
{
    Matrix4x4f matrix;          // the texture matrix
    float color[4];             // the constant colour
    float mipBias;              // the last sent mip bias
    int texture;                // the bound GL texture, -1 unknown
    uint32_t colorCombiner;     // combiner words, all bits set when unset
    uint32_t alphaCombiner;
    int dimension;              // the bound dimension, 0 none
    int texGen;                 // -1 unset (SetTexture makes it 0)
    bool identity;              // the matrix is flagged identity
    bool projected;             // coordinates divided by w
    bool usesObjectCoords;      // object or eye linear generation
    bool usesNormals;           // sphere map, cube reflect or cube normal

    // The reset values: identity matrix, colour -1, bias 1000000, texture -1,
    // combiners -1, dimension 0, generation -1, identity, not projected.
    void Reset();
};

struct FixedFunctionRecordGLES
{
    TextureStageGLES stages[kGLESMaxTextureStages];
    int activeStageCount = 0;
    uint32_t objectCoordStages = 0; // object or eye linear generation
    uint32_t normalStages = 0;      // sphere map, cube reflect or cube normal
    int lightCount = 0;
    int lightTypes[kGLESLightTypeSlots] = {1, 1, 1, 1, 1, 1, 1, 1};
    bool lighting = false;
    bool separateSpecular = false;
    int colorMaterial = 0xFF;
    bool hasVertexColor = true;
    int topology = 0;               // the draw's topology (5 points)
    int alphaFunction = 0xFF;       // the pass's alpha compare function
    float alphaReference = -1.0f;
    // The bound combiner's stage descriptions (the pass's), whose texture and
    // colour property names a renderer's property block may override; null
    // when no combiner is bound.
    const ShaderLabTexEnv* stageDescriptions = nullptr;

    // The per-stage flags of a generation mode.
    void SetStageTexGen(int stage, int texGen);
    // Recomputes the two stage masks from the stage flags below the active count.
    void UpdateStageMasks();
    // Everything as the devices' InvalidateState leaves it.
    void Reset();
};
