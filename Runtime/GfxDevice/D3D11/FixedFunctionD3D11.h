#pragma once

// Direct3D 11 has no fixed-function pipeline: a fixed-function state is
// drawn with a generated vertex and pixel program pair, written as
// bytecode (Shader Model 4 with its level-9 translation), with tables of
// where each built-in value goes in the two constant buffers
// "KavioFFVertex" (1008 bytes) and "KavioFFPixel" (160 bytes).
//
// The vertex buffer holds texture matrices for units 0-3 only (at 736 +
// 64i, up to 992): units 4-7 pass their coordinates on unchanged, since a
// matrix for them would lie past the buffer's end.
//
// Device thread only.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "PlatformLayers/Direct3D11/D3D11.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/D3D11/FixedFunctionStateD3D11.h"

class ConstantBuffersD3D11;

constexpr int kFFVertexBufferSize = 1008, kFFPixelBufferSize = 160;

// One built-in vector copied into a generated program's constant buffer.
struct BuiltinConstantSlotD3D11
{
    int param;  // BuiltinShaderVectorParam
    int offset; // bytes
    int size;   // 16, or 4 for the alpha reference
    bool operator==(const BuiltinConstantSlotD3D11& o) const
    {
        return param == o.param && offset == o.offset && size == o.size;
    }
};

struct FixedFunctionProgramD3D11
{
    std::vector<BuiltinConstantSlotD3D11> vertexConstants, pixelConstants;
    BuiltinShaderParamIndices matrices; // MVP, model-view and texture matrices in "KavioFFVertex"
    ID3D11VertexShader* vertexShader = nullptr;
    ID3D11PixelShader* pixelShader = nullptr;
    int inputSignature = 0;
    std::vector<uint8_t> vertexBlob, pixelBlob; // kept for inspection

    ~FixedFunctionProgramD3D11();
    // Binds both buffers at slot 0 and copies the listed built-in vectors.
    void ApplyConstants(const BuiltinShaderParamValues& values, ConstantBuffersD3D11& buffers) const;
};

// Containers (empty on failure); both register their constant buffer.
std::vector<uint8_t> BuildFixedFunctionVertexShaderD3D11(const FixedFunctionStateD3D11& key,
                                                         FixedFunctionProgramD3D11& program,
                                                         ConstantBuffersD3D11* buffers);
std::vector<uint8_t> BuildFixedFunctionPixelShaderD3D11(const FixedFunctionStateD3D11& key,
                                                        FixedFunctionProgramD3D11& program,
                                                        ConstantBuffersD3D11* buffers);
// Never null; a failed program has null shaders ("Failed to create fixed
// function shader pair").
FixedFunctionProgramD3D11* CreateFixedFunctionProgramD3D11(const FixedFunctionStateD3D11& key);
