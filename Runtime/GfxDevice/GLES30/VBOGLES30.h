#pragma once

// The OpenGL ES 3.0 device's vertex buffers. VBOGLES30 keeps up to four
// vertex streams, each a ring of up to three pooled buffers so a stream can
// be rewritten while the GPU still reads the previous copy, a 16-bit index
// buffer, system-memory copies of everything (rebuilt from after a context
// loss; quads expanded from them), and eight cached vertex array objects.
// Stream 0 also serves as a skinner's transform-feedback output.
// DynamicVBOGLES30 hands out per-frame chunks in mapped pooled buffers or in
// client memory, by size and GPU family.
//
// The thread that owns the context.

#include <vector>

#include "Runtime/GfxDevice/GLES30/GfxDeviceGLES30.h"
#include "Runtime/GfxDevice/GLES30/TransformFeedbackSkinnerGLES30.h"
#include "Runtime/GfxDevice/VBO.h"

class DataBufferGLES30;

// The attribute of each program input (-1: none): attribute i feeds input
// 1, 2, 3, 5 .. 12.
int AttributeOfVertexComponentGLES30(int component);
// Vertex formats to GL types: 0 FLOAT, 1 HALF_FLOAT, 2 UNSIGNED_BYTE, 3 BYTE.
GLenum VertexFormatTypeGLES30(int format);

class VBOGLES30 : public VBO, public TransformFeedbackTargetGLES30
{
public:
    explicit VBOGLES30(GfxDeviceGLES30& device);
    ~VBOGLES30() override;

    void UpdateVertexData(const VertexBufferData& data) override;
    void UpdateIndexData(const IndexBufferData& data) override;
    void DrawVBO(const VertexChannelBindings& channels, size_t firstIndexByte, size_t indexCount, int topology,
                 int firstVertex, int vertexCount) override;
    void DrawCustomIndexed(const VertexChannelBindings& channels, void* indices, int indexCount, int topology,
                           int vertexRangeBegin, int vertexRangeEnd, int drawVertexCount) override;
    void Recreate() override;
    bool MapVertexStream(VertexStreamData& outData, unsigned stream) override;
    void UnmapVertexStream(unsigned stream) override;
    bool IsVertexBufferLost() const override { return false; }
    bool IsIndexBufferLost() const override { return false; }
    int GetRuntimeMemorySize() const override;

    GLuint GetFeedbackBufferGLES30() override;

    // Hands every buffer back to the pool and drops the copies.
    void ReleaseBuffers();
    // The vertex array objects made so far (tests).
    int GetVertexArrayCount() const;

private:
    struct Stream
    {
        uint32_t channelMask = 0;
        int stride = 0;
        int ring = 0;
        DataBufferGLES30* buffers[3] = {};
        std::vector<uint8_t> copy;
    };
    struct VertexArrayEntry
    {
        bool used = false;
        uint32_t rings = 0;
        VertexChannelBindings channels;
        GLuint name = 0;
    };

    // The setup of a draw's channel assignment over the current ring buffers.
    VertexAttributeSetupGLES30 BuildSetup(const VertexChannelBindings& channels) const;
    uint32_t RingKey() const;
    void BindForDraw(const VertexChannelBindings& channels);
    void DrawIndexed(GLenum mode, DataBufferGLES30* indices, int indexCount, size_t firstIndexByte, int topology,
                     int vertexCount);
    void ResetVertexArrays(bool deleteNames);
    void Submitted();

    GfxDeviceGLES30& m_Device;
    Stream m_Streams[kMaxVertexStreams];
    ChannelInfo m_Channels[kShaderChannelCount];
    int m_VertexCount = 0;
    std::vector<uint16_t> m_Indices;
    DataBufferGLES30* m_IndexBuffer = nullptr;
    VertexArrayEntry m_VertexArrays[8];
    int m_NextVertexArray = 0;
    bool m_Mapped[kMaxVertexStreams] = {};
};

class DynamicVBOGLES30 : public DynamicVBO
{
public:
    explicit DynamicVBOGLES30(GfxDeviceGLES30& device) : m_Device(device) {}
    ~DynamicVBOGLES30() override;

    bool GetChunk(uint32_t channelMask, int maxVertices, int maxIndices, int renderMode, void** outVertices,
                  void** outIndices) override;
    void ReleaseChunk(int actualVertices, int actualIndices) override;
    void DrawChunk(const VertexChannelBindings& channels) override;
    void Recreate() override;

    // Whether the current chunk's vertices are in a pooled buffer (tests).
    bool IsChunkPooled() const { return m_VertexBuffer != nullptr; }

private:
    void ReleaseAll();

    GfxDeviceGLES30& m_Device;
    std::vector<uint8_t> m_Vertices;
    std::vector<uint8_t> m_Indices;
    DataBufferGLES30* m_VertexBuffer = nullptr;
    DataBufferGLES30* m_IndexBuffer = nullptr;
    DataBufferGLES30* m_QuadIndices = nullptr;
    bool m_VertexMapped = false, m_IndexMapped = false;
    int m_Mode = 0;
    uint32_t m_ChannelMask = 0;
    int m_Stride = 0;
    int m_VertexCount = 0;
    int m_IndexCount = 0;
};
