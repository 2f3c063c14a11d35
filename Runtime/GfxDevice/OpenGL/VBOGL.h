#pragma once

// The desktop OpenGL device's geometry: mesh vertex buffers in buffer
// objects (VBOGL), the per-frame dynamic buffer in plain client memory
// (DynamicVBOGL). Both feed the device's vertex-array set-up, whose enables
// are cached so that only changes reach the driver. Draws send at most 63000
// indices per call; longer ones are split with the overlap that keeps strips
// continuous. The device's thread.

#include "Runtime/GfxDevice/OpenGL/GfxDeviceGL.h"

// The most indices one draw call sends.
enum { kGLMaxIndicesPerDraw = 63000 };

// The dynamic buffer's render modes.
enum DynamicVBORenderModeGL : int
{
    kDynamicGLIndexedTriangles = 0,
    kDynamicGLTriangleStrip = 1, // no indices
    kDynamicGLQuads = 2,         // no indices
    kDynamicGLIndexedStrip = 3,
    kDynamicGLIndexedLines = 4,
    kDynamicGLIndexedPoints = 5,
    kDynamicGLIndexedTriangles2 = 6 // as 0
};

class VBOGL : public VBO
{
public:
    explicit VBOGL(GfxDeviceGL& device);
    ~VBOGL() override;

    void UpdateVertexData(const VertexBufferData& data) override;
    void UpdateIndexData(const IndexBufferData& data) override;
    void DrawVBO(const VertexChannelBindings& channels, size_t firstIndexByte, size_t indexCount, int topology,
                 int firstVertex, int vertexCount) override;
    void DrawCustomIndexed(const VertexChannelBindings& channels, void* indices, int indexCount, int topology,
                           int vertexRangeBegin, int vertexRangeEnd, int drawVertexCount) override;
    bool MapVertexStream(VertexStreamData& outData, unsigned stream) override;
    void UnmapVertexStream(unsigned stream) override;
    bool IsVertexBufferLost() const override { return false; }
    int GetRuntimeMemorySize() const override { return m_VertexDataSize + m_IndexDataSize; }

    GLuint GetVertexBufferName() const { return m_VertexBuffer; }
    GLuint GetIndexBufferName() const { return m_IndexBuffer; }

private:
    // Points the bound program's inputs at this buffer's channels, then draws
    // the indices (a byte offset into the element buffer, or client memory).
    void Draw(const VertexChannelBindings& channels, const void* indices, size_t indexCount, int topology,
              int vertexCount);

    GfxDeviceGL& m_Device;
    ChannelInfo m_Channels[kShaderChannelCount];
    StreamInfo m_StreamInfo[kMaxVertexStreams];
    int m_VertexCount = 0;
    GLuint m_VertexBuffer = 0;
    GLuint m_IndexBuffer = 0;
    int m_VertexDataSize = 0;
    int m_IndexDataSize = 0;
};

class DynamicVBOGL : public DynamicVBO
{
public:
    explicit DynamicVBOGL(GfxDeviceGL& device) : m_Device(device) {}
    ~DynamicVBOGL() override;

    bool GetChunk(uint32_t channelMask, int maxVertices, int maxIndices, int renderMode, void** outVertices,
                  void** outIndices) override;
    void ReleaseChunk(int actualVertices, int actualIndices) override;
    void DrawChunk(const VertexChannelBindings& channels) override;

    uint32_t GetChunkChannels() const { return m_ChannelMask; }

private:
    GfxDeviceGL& m_Device;
    uint32_t m_ChannelMask = 0;
    int m_Stride = 0;
    int m_VertexCount = 0;
    int m_IndexCount = 0;
    int m_RenderMode = 0;
    bool m_Locked = false;
    int m_MaxVertices = 0;
    int m_MaxIndices = 0;
    uint8_t* m_ChannelAddresses[kShaderChannelCount] = {};
    uint8_t* m_Vertices = nullptr;
    size_t m_VertexCapacity = 0;
    uint16_t* m_Indices = nullptr;
    size_t m_IndexCapacity = 0;
};

// Draws 16-bit indices in pieces of at most 63000 (back 2 for strips, 1 for
// line strips at each piece) with the buffer's or client memory's indices.
void DrawIndexedInPiecesGL(GLenum mode, int topology, const void* indices, size_t indexCount);

// The GL primitive of a topology (0 triangles, 1 strip, 2 quads, 3 lines,
// 4 line strip, 5 points).
GLenum GetGLPrimitive(int topology);
