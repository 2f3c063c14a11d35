#pragma once

// The OpenGL ES devices' fixed-function emulation: the current fixed-function
// state described as a key (lighting, colour material, texture combiners,
// coordinate generation and matrices, fog, alpha test, points), GLSL ES
// vertex and fragment texts generated from it for version 200 (the 2.0
// device) or 300 (the 3.0 device), and the linked program of each key.
//
// Three process-wide caches hold the programs by key and the compiled
// shaders by the fields each stage reads, so each distinct state is
// generated and compiled once and stages are shared between programs whose
// keys agree on them. A failed compile is cached as it is and a failed link
// leaves a program of name 0, so the same state is never retried. The
// caches are emptied all at once (device destruction, context loss).
//
// The texts are emitted byte for byte as the generator's steps give them.
// One addition: a cube stage reads its texture matrix whether or not the key
// marks the matrix used, so that matrix is declared for every cube stage.
//
// The context's thread; the caches take no lock.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Runtime/Core/Memory/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDevice.h"

#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/OpenGL/GLESDeviceState.h"
#include "Runtime/GfxDevice/OpenGL/GLESFunctions.h"
#include "Runtime/GfxDevice/OpenGL/GLESPrograms.h"

class BuiltinShaderParamValues;

enum : uint8_t
{
    kFFFlagLighting = 1,
    kFFFlagSeparateSpecular = 2,
    kFFFlagAllDirectional = 4,
    kFFFlagPoints = 8,
    kFFFlagNoVertexColor = 16,
    kFFFlagColorMaterialAmbientDiffuse = 32,
    kFFFlagColorMaterialEmission = 64
};

enum { kFFMaxStages = 8 };

struct FixedFunctionStateGLES
{
    uint32_t colorCombiner[kFFMaxStages];
    uint32_t alphaCombiner[kFFMaxStages];
    int32_t texGen[kFFMaxStages];
    uint32_t lightTypes;    // 4 bits per light
    uint32_t texMatrixBits; // bit 2i matrix used, 2i + 1 projected
    uint8_t cubeMask;
    uint8_t stageCount;
    uint8_t lightCount;
    int8_t fogMode;
    int8_t alphaTest;
    uint8_t flags;
    uint8_t padding[2];

    // Every byte 0xFF, then texGen, texMatrixBits, cubeMask, flags zero.
    FixedFunctionStateGLES();
    bool UsesMatrix(int stage) const { return (texMatrixBits >> (2 * stage)) & 1; }
    bool IsProjected(int stage) const { return (texMatrixBits >> (2 * stage + 1)) & 1; }
    bool IsCube(int stage) const { return (cubeMask >> stage) & 1; }
    int LightType(int light) const { return int((lightTypes >> (4 * light)) & 0xF); }
};
static_assert(sizeof(FixedFunctionStateGLES) == 112, "the key is a 112-byte value");

// The key of the device's state with the current fog mode (-1 counts as 0).
FixedFunctionStateGLES BuildFixedFunctionKeyGLES(const FixedFunctionRecordGLES& record, int fogMode);

// The texts.
std::string GenerateFixedFunctionVertexShaderGLES(const FixedFunctionStateGLES& key, int version);
std::string GenerateFixedFunctionFragmentShaderGLES(const FixedFunctionStateGLES& key, int version);
// The combiner pieces the fragment text is made of (channels 0 all,
// 1 colour, 2 alpha).
std::string EmitCombinerSourceGLES(int stage, int channels, int source, int operand);
std::string EmitCombinerGLES(int stage, uint32_t word, int channels);

class UniformBufferSetGLES;

// One linked program of a key: its parameter set from reflection (the
// per-draw built-in matrices in its built-in table), the built-in vectors
// it reads with their locations, and its value cache.
class FixedFunctionProgramGLES
{
public:
    FixedFunctionProgramGLES(GLuint vertexShader, GLuint fragmentShader);
    ~FixedFunctionProgramGLES();
    FixedFunctionProgramGLES(const FixedFunctionProgramGLES&) = delete;
    FixedFunctionProgramGLES& operator=(const FixedFunctionProgramGLES&) = delete;

    // Makes the program current (the cached binding), resets the buffer set's
    // binding points when uniform buffers are on, and sends the built-in
    // vectors the program reads (value-cached).
    void Bind(const BuiltinShaderParamValues& values, UniformBufferSetGLES* buffers);

    GLuint GetProgram() const { return m_Program; }
    GLuint GetVertexShader() const { return m_VertexShader; }
    GLuint GetFragmentShader() const { return m_FragmentShader; }
    const GpuProgramParameters& GetParams() const { return m_Params; }
    // The value cache (the device sends per-draw values through it).
    UniformValueCacheGLES& GetValueCache() { return m_Cache; }

private:
    struct BuiltinVector
    {
        GLint location;
        int index;      // BuiltinShaderVectorParam
        int components;
    };
    GLuint m_Program = 0;
    GLuint m_VertexShader = 0;
    GLuint m_FragmentShader = 0;
    GpuProgramParameters m_Params;
    std::vector<BuiltinVector> m_Vectors;
    UniformValueCacheGLES m_Cache;
};

// The GLSL version the generated texts use (200 until a device says 300).
void SetFixedFunctionVersionGLES(int version);
int GetFixedFunctionVersionGLES();

// The cached program of a key, generated, compiled and linked on a miss.
FixedFunctionProgramGLES* GetFixedFunctionProgramGLES(const FixedFunctionStateGLES& key);
// Deletes every cached shader and program and empties the three caches.
void ClearFixedFunctionCachesGLES();
// Counts the clears, so a holder of a cached program knows when it is gone.
int GetFixedFunctionCacheGenerationGLES();
// Sizes of the three caches (programs, vertex shaders, fragment shaders).
void GetFixedFunctionCacheSizesGLES(int& programs, int& vertexShaders, int& fragmentShaders);

// A renderer's property block over the bound combiner's stages, before a
// fixed-function draw (as the desktop device's combiner takes it): a texture
// property a stage reads replaces that stage's texture for the draw,
// through `bindTexture`; a colour property a stage's constant colour names
// replaces that colour in `colors` (the active stages' constant colours as
// the draw sends them). Nothing without a bound combiner.
void ApplyPropertyBlockToStagesGLES(const FixedFunctionRecordGLES& ff,
                                    const dynamic_array<MaterialPropertyEntry>& entries,
                                    const dynamic_array<Vector4f>& values, float (*colors)[4],
                                    const std::function<void(int unit, TextureID texture, int dimension)>& bindTexture);
