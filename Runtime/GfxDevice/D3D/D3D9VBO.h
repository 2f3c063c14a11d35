#pragma once

// The Direct3D 9 vertex buffers: a mesh's streams and indices on the GPU
// (VBOD3D9), quads expanded into a process-wide shared index buffer that
// also carries temporary index lists, and the one per-frame buffer every
// CPU-built geometry goes through (DynamicVBOD3D9). Device thread.

#include "PlatformLayers/Direct3D/D3D9.h"
#include "Runtime/GfxDevice/VBO.h"

class GfxDeviceD3D9;

class VBOD3D9 : public VBO
{
public:
    VBOD3D9();
    ~VBOD3D9() override;

    void UpdateVertexData(const VertexBufferData& data) override;
    void UpdateIndexData(const IndexBufferData& data) override;
    void DrawVBO(const VertexChannelBindings& channels, size_t firstIndexByte, size_t indexCount, int topology,
                 int firstVertex, int vertexCount) override;
    void DrawCustomIndexed(const VertexChannelBindings& channels, void* indices, int indexCount, int topology,
                           int vertexRangeBegin, int vertexRangeEnd, int drawVertexCount) override;
    bool MapVertexStream(VertexStreamData& outData, unsigned stream) override;
    void UnmapVertexStream(unsigned stream) override;
    bool IsVertexBufferLost() const override;
    // Releases the dynamic streams, which do not survive a device reset.
    int LoseDynamicBuffers() override;
    int GetRuntimeMemorySize() const override { return 0; }

    IDirect3DVertexBuffer9* GetStreamBuffer(int stream) const { return m_StreamBuffers[stream]; }
    IDirect3DIndexBuffer9* GetIndexBuffer() const { return m_IndexBuffer; }

private:
    void BindStreams(const VertexChannelBindings& channels);

    int m_VertexCount = 0;
    StreamInfo m_StreamInfo[kMaxVertexStreams];
    IDirect3DVertexBuffer9* m_StreamBuffers[kMaxVertexStreams] = {};
    IDirect3DIndexBuffer9* m_IndexBuffer = nullptr;
    IDirect3DVertexDeclaration9* m_Declarations[2] = {};
    ChannelInfo m_Channels[kShaderChannelCount];
    int m_IndexBufferSize = 0;
};

// The Direct3D primitive of an engine topology and its count for n indices.
uint32_t GetD3D9PrimitiveType(int topology);
uint32_t GetD3D9PrimitiveCount(int topology, uint32_t indexCount);

// The shared index buffer: room for min(n, 64000) indices at its write
// position, locked; null on failure. The caller writes, unlocks, draws from
// GetSharedIndexOffset() and advances it.
uint16_t* ReserveSharedIndices(int count, int& outBytes);
IDirect3DIndexBuffer9* GetSharedIndexBuffer();
int GetSharedIndexOffset();
void AdvanceSharedIndexOffset(int bytes);
void ReleaseSharedIndexBuffer();

class DynamicVBOD3D9 final : public DynamicVBO
{
public:
    // The chunk render modes.
    enum
    {
        kModeIndexedTriangles = 0,
        kModeTriangleStrip = 1,
        kModeQuads = 2,
        kModeIndexedStrip = 3,
        kModeIndexedLines = 4,
        kModeIndexedPoints = 5
    };
    // Quads the quads index buffer holds.
    enum { kMaxQuads = 16380 };

    DynamicVBOD3D9();
    ~DynamicVBOD3D9() override;
    bool GetChunk(uint32_t channelMask, int maxVertices, int maxIndices, int renderMode, void** outVertices,
                  void** outIndices) override;
    void ReleaseChunk(int actualVertices, int actualIndices) override;
    void DrawChunk(const VertexChannelBindings& channels) override;

    int GetVertexOffset() const { return m_VertexOffset; }
    int GetIndexOffset() const { return m_IndexOffset; }
    int GetVertexBufferSize() const { return m_VertexBufferSize; }

private:
    bool MakeQuadsIndexBuffer();

    uint32_t m_ChannelMask = 0, m_LastChannelMask = 0;
    int m_Stride = 0, m_VertexCount = 0, m_IndexCount = 0, m_RenderMode = 0;
    bool m_ChunkLocked = false;
    int m_VertexBufferSize = 1048576, m_VertexOffset = 0;
    int m_IndexBufferSize = 65536, m_IndexOffset = 0;
    IDirect3DVertexBuffer9* m_VertexBuffer = nullptr;
    IDirect3DIndexBuffer9* m_IndexBuffer = nullptr;
    IDirect3DVertexDeclaration9* m_Declaration = nullptr;
    int m_FirstVertex = 0, m_FirstIndex = 0;
    IDirect3DIndexBuffer9* m_QuadsIndexBuffer = nullptr;
    bool m_QuadsIndexBufferFailed = false;
};
