#pragma once

// GPU skinning on the Direct3D 11 device (feature level 10.0 and above): a
// skinning vertex program transforms the source vertices by the bones and a
// geometry stage made from the same bytecode with a stream-output
// declaration writes them into the destination vertex buffer without
// rasterising. One GpuSkinnerD3D11 a skinned mesh; the programs are shared
// by all skinners in a process-wide cache keyed by channels, bones per vertex
// and bone class. Device thread only, no locks.
//
// The skinner reaches the device through SkinningDeviceD3D11: buffers,
// constant-buffer and depth-stencil bindings go straight to the layer's
// device and context; shader objects, stream output, input layouts (the
// device's input-layout cache), the destination buffer of a VBO and the
// saved pipeline state are the device's.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "PlatformLayers/Direct3D11/D3D11.h"
#include "PlatformLayers/Direct3D11/D3D11StreamOutputTiles.h"
#include "Runtime/GfxDevice/GpuSkinner.h"

class ID3D11VertexShader;
class ID3D11GeometryShader;
class ID3D11InputLayout;

class SkinningDeviceD3D11
{
public:
    virtual ~SkinningDeviceD3D11() = default;
    virtual ID3D11Device* GetDevice() = 0;
    virtual ID3D11DeviceContext* GetContext() = 0;
    // `featureLevelIndex` of the capabilities.
    virtual int GetFeatureLevelIndex() = 0;
    // Map with WRITE_DISCARD; null when the map fails.
    virtual void* MapDiscard(ID3D11Buffer* buffer) = 0;
    virtual void Unmap(ID3D11Buffer* buffer) = 0;
    // Null on failure.
    virtual ID3D11VertexShader* CreateVertexShader(const std::vector<uint8_t>& bytecode) = 0;
    virtual ID3D11GeometryShader* CreateGeometryShaderWithStreamOutput(const std::vector<uint8_t>& bytecode,
                                                                       const D3D11_SO_DECLARATION_ENTRY* entries,
                                                                       uint32_t entryCount, uint32_t stride,
                                                                       uint32_t rasterizedStream) = 0;
    virtual void ReleaseShaders(ID3D11VertexShader* vs, ID3D11GeometryShader* gs) = 0;
    // From the device's input-layout cache, which owns it.
    virtual ID3D11InputLayout* GetSkinningInputLayout(uint32_t channelMask, int bonesPerVertex,
                                                      const std::vector<uint8_t>& bytecode) = 0;
    virtual ID3D11Buffer* GetVertexBuffer(VBO* vbo) = 0;
    // SOSetTargets with one buffer at offset 0, or none.
    virtual void SetStreamOutputTarget(ID3D11Buffer* buffer) = 0;
    // Keeps (with references) and puts back the context's vertex, geometry
    // and pixel programs, primitive topology and vertex constant buffer 0.
    virtual void SavePipelineState() = 0;
    virtual void RestorePipelineState() = 0;
    // The vertex and geometry programs and no pixel program.
    virtual void SetSkinningShaders(ID3D11VertexShader* vs, ID3D11GeometryShader* gs) = 0;
    virtual void SetVertexStreams(ID3D11Buffer* source, uint32_t sourceStride, ID3D11Buffer* influences,
                                  uint32_t influenceStride) = 0;
    // Through the device's own input-layout binding.
    virtual void SetInputLayout(ID3D11InputLayout* layout) = 0;
    virtual void SetPointListTopology() = 0;
    virtual void Draw(uint32_t vertexCount, uint32_t startVertex) = 0;
};

struct SkinningProgramD3D11
{
    ID3D11GeometryShader* geometryShader = nullptr;
    ID3D11VertexShader* vertexShader = nullptr;
    ID3D11InputLayout* inputLayout = nullptr;
};

// Bytes a vertex of the bone-influence stream takes: 4, 16 or 32.
uint32_t GetBoneInfluenceStride(int bonesPerVertex);
// The smallest power of two not below the bone count, at least 32.
int GetBoneCapacity(int boneCount);
// log2(capacity) - 5, at most 4.
int GetSkinningBoneClass(int boneCapacity);
// The table's channel combination for a mask, -1 when the mask lacks the
// position or carries channels other than position, normal and tangent.
int GetSkinningChannelCombination(uint32_t channelMask);
uint32_t GetSkinningProgramKey(uint32_t channelMask, int bonesPerVertex, int boneClass);
// The declaration for the channels; returns the entry count and the stride.
int BuildSkinningStreamOutput(uint32_t channelMask, D3D11_SO_DECLARATION_ENTRY out[3], uint32_t& stride);
// Writes each bone's 4 x 4 matrix transposed, its first 48 bytes.
void WriteBoneRows(const float* matrices, int boneCount, uint8_t* out);

// The cached program, made on first use; null for an unsupported channel
// mask or a failed creation (not cached then).
const SkinningProgramD3D11* GetSkinningProgram(SkinningDeviceD3D11& device, uint32_t channelMask, int bonesPerVertex,
                                               int boneClass);
// Device destruction: releases every cached program and empties the cache.
void ReleaseSkinningPrograms(SkinningDeviceD3D11& device);
size_t GetSkinningProgramCount();

class GpuSkinnerD3D11 : public GpuSkinner
{
public:
    explicit GpuSkinnerD3D11(SkinningDeviceD3D11& device) : m_Device(device) {}
    ~GpuSkinnerD3D11() override;

    void SetSource(const void* vertices, const void* boneInfluences, bool dirty);
    // bone count matrices of 16 floats each
    void SetBones(int boneCount, const float* matrices);
    void Run(bool lastThisFrame);

    ID3D11Buffer* GetSourceBuffer() const { return m_Source; }
    ID3D11Buffer* GetInfluenceBuffer() const { return m_Influences; }
    ID3D11Buffer* GetBoneBuffer() const { return m_Bones; }
    int GetBoneCapacity() const { return m_BoneCapacity; }

private:
    void UpdateDynamicBuffer(ID3D11Buffer*& buffer, uint32_t size, const void* data, bool dirty);

    SkinningDeviceD3D11& m_Device;
    ID3D11Buffer* m_Source = nullptr;
    ID3D11Buffer* m_Influences = nullptr;
    ID3D11Buffer* m_Bones = nullptr;
    int m_BoneCapacity = 0;
};
