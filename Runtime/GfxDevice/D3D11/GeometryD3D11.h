#pragma once

// Geometry of the Direct3D 11 device: primitive topologies, input layouts
// (one per channel table and vertex-shader signature, one per signature for
// immediate mode), the dynamic vertex and index buffers written as rings
// (no-overwrite maps until full, then one discard), the quad index buffer,
// and the immediate-mode vertex format.
//
// Device thread only.

#include <cstdint>
#include <map>
#include <vector>

#include "PlatformLayers/Direct3D11/D3D11.h"
#include "Runtime/GfxDevice/VBO.h"

class GfxDeviceD3D11;

// The API topology of a draw topology (0 triangles .. 5 points); 0 when it
// cannot be drawn (strips under tessellation).
uint32_t GetTopologyD3D11(int topology, bool tessellation);
// Primitives counted for statistics.
int CountPrimitivesD3D11(int topology, int count);
DXGI_FORMAT GetChannelFormatD3D11(int format, int dimension);

// One 124-byte immediate vertex.
struct ImmediateVertexD3D11
{
    float position[3];
    float normal[3];
    uint8_t color[4];
    float texCoords[8][3];
};
static_assert(sizeof(ImmediateVertexD3D11) == 124, "the immediate vertex is 124 bytes");

class InputLayoutCacheD3D11
{
public:
    InputLayoutCacheD3D11() = default;
    ~InputLayoutCacheD3D11() { Clear(); }
    InputLayoutCacheD3D11(const InputLayoutCacheD3D11&) = delete;
    InputLayoutCacheD3D11& operator=(const InputLayoutCacheD3D11&) = delete;

    // Equal "ISGN" chunks share one id (from 1); 0 when there is none.
    int RegisterSignature(const void* container, size_t size);
    // Null for signature 0 or a failed creation (cached too).
    ID3D11InputLayout* GetInputLayout(const ChannelInfo channels[kShaderChannelCount], int signature,
                                      int skinningMode);
    ID3D11InputLayout* GetImmediateLayout(int signature);
    // The channels of the mask interleaved in stream 0 (default sizes,
    // formats and dimensions, in channel order), for the container's signature.
    ID3D11InputLayout* GetLayoutForChannelMask(uint32_t channelMask, const void* container, size_t size,
                                               int skinningMode);
    static void BuildInterleavedChannels(uint32_t channelMask, ChannelInfo out[kShaderChannelCount]);
    void Clear();
    size_t GetLayoutCount() const { return m_Layouts.size(); }

private:
    struct Key
    {
        ChannelInfo channels[kShaderChannelCount];
        int signature;
        int skinningMode;
        bool operator<(const Key& o) const;
    };
    std::vector<std::vector<uint8_t>> m_Signatures;
    std::map<Key, ID3D11InputLayout*> m_Layouts;
    std::map<int, ID3D11InputLayout*> m_ImmediateLayouts;
};

class DynamicVBOD3D11 final : public DynamicVBO
{
public:
    DynamicVBOD3D11(GfxDeviceD3D11& device, uint32_t vertexCapacity, uint32_t indexCapacity);
    ~DynamicVBOD3D11() override;

    bool GetChunk(uint32_t channelMask, int maxVertices, int maxIndices, int renderMode, void** outVertices,
                  void** outIndices) override;
    void ReleaseChunk(int actualVertices, int actualIndices) override;
    void DrawChunk(const VertexChannelBindings& channels) override;

    // Made on first use; the immediate quads use it too.
    ID3D11Buffer* GetQuadIndexBuffer();
    uint32_t GetVertexOffset() const { return m_VertexOffset; }
    uint32_t GetVertexCapacity() const { return m_VertexCapacity; }
    int GetFirstVertex() const { return m_FirstVertex; }
    // Lets a test start from a given fill.
    void SetVertexOffset(uint32_t offset) { m_VertexOffset = offset; }

private:
    GfxDeviceD3D11& m_Device;
    uint32_t m_ChannelMask = 0;
    int m_RenderMode = 0;
    uint32_t m_Stride = 0;
    int m_VertexCount = 0, m_IndexCount = 0;
    bool m_Locked = false;
    uint32_t m_VertexCapacity, m_VertexOffset = 0;
    uint32_t m_IndexCapacity, m_IndexOffset = 0;
    ID3D11Buffer* m_VertexBuffer = nullptr;
    ID3D11Buffer* m_IndexBuffer = nullptr;
    ID3D11Buffer* m_QuadIndices = nullptr;
    int m_FirstVertex = 0, m_FirstIndex = 0;
};

// A mesh's buffers: up to four vertex streams and 16-bit indices; static
// data goes through staging buffers and CopyResource so that default-usage
// buffers are never mapped.
class VBOD3D11 final : public VBO
{
public:
    explicit VBOD3D11(GfxDeviceD3D11& device) : m_Device(device) {}
    ~VBOD3D11() override;

    void UpdateVertexData(const VertexBufferData& data) override;
    void UpdateIndexData(const IndexBufferData& data) override;
    void DrawVBO(const VertexChannelBindings& channels, size_t firstIndexByte, size_t indexCount, int topology,
                 int firstVertex, int vertexCount) override;
    void DrawCustomIndexed(const VertexChannelBindings& channels, void* indices, int indexCount, int topology,
                           int vertexRangeBegin, int vertexRangeEnd, int drawVertexCount) override;
    bool MapVertexStream(VertexStreamData& outData, unsigned stream) override;
    void UnmapVertexStream(unsigned stream) override;
    bool IsVertexBufferLost() const override;
    void SetIndicesDynamic(bool dynamic) override;
    int GetRuntimeMemorySize() const override;
    void UseAsStreamOutput() override { m_StreamOutput = true; }

    ID3D11Buffer* GetStreamBuffer(int stream) const { return m_Buffers[stream]; }
    ID3D11Buffer* GetIndexBuffer() const { return m_IndexBuffer; }

private:
    void ReleaseStream(int stream);
    void ReleaseIndices();
    // Binds the streams, prepares the draw and sets the layout.
    void BindVertexStreams(const VertexChannelBindings& channels);

    GfxDeviceD3D11& m_Device;
    StreamInfo m_StreamInfo[kMaxVertexStreams];
    ID3D11Buffer* m_Buffers[kMaxVertexStreams] = {};
    ID3D11Buffer* m_Staging[kMaxVertexStreams] = {};
    ChannelInfo m_Channels[kShaderChannelCount];
    int m_VertexCount = 0;
    ID3D11Buffer* m_IndexBuffer = nullptr;
    ID3D11Buffer* m_IndexStaging = nullptr;
    std::vector<uint16_t> m_IndexCopy; // kept when the indices hold strips or quads
    uint32_t m_IndexBytes = 0;
    bool m_StreamOutput = false;
};

// Strip to triangle list, degenerate triangles dropped; the winding
// alternates as the strip's does.
std::vector<uint16_t> ConvertStripToTrianglesD3D11(const uint16_t* strip, size_t count);
