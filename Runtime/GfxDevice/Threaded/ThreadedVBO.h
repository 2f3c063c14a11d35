#pragma once

// The recording client's vertex-buffer proxies. ThreadedVBO stands for one
// vertex buffer of the API device, ThreadedDynamicVBO for its per-frame
// dynamic buffer. Each operation calls the API object directly while the
// client does not serialise, and otherwise writes a command that the render
// thread executes on the API object; the proxy keeps what queries need on
// the main thread (a system-memory copy of the mappable streams, the sizes
// of the last uploads, the lost flags).
//
// Commands name the proxy's handle box, never the API buffer: the render
// thread fills the box when it creates the buffer, before any later command
// reads it. Main thread only.

#include <atomic>
#include <cstdint>

#include "Runtime/Core/Memory/dynamic_array.h"
#include "Runtime/GfxDevice/VBO.h"

class GfxDeviceClient;

// The cell the API vertex buffer is put in.
struct VBOHandleBox
{
    std::atomic<VBO*> vbo{nullptr};
};

class ThreadedVBO final : public SystemMemoryVBO
{
public:
    explicit ThreadedVBO(GfxDeviceClient& client);
    ~ThreadedVBO() override;

    void UpdateVertexData(const VertexBufferData& data) override;
    void UpdateIndexData(const IndexBufferData& data) override;
    void DrawVBO(const VertexChannelBindings& channels, size_t firstIndexByte, size_t indexCount, int topology,
                 int firstVertex, int vertexCount) override;
    void DrawCustomIndexed(const VertexChannelBindings& channels, void* indices, int indexCount, int topology,
                           int vertexRangeBegin, int vertexRangeEnd, int drawVertexCount) override;
    void Recreate() override;
    bool MapVertexStream(VertexStreamData& outData, unsigned stream) override;
    void UnmapVertexStream(unsigned stream) override;
    bool IsVertexBufferLost() const override;
    bool IsIndexBufferLost() const override;
    void SetFreeSourceCopy(bool freeCopy) override { m_FreeSourceCopy = freeCopy; }
    void SetVertexStreamMode(unsigned stream, int mode) override;
    void SetIndicesDynamic(bool dynamic) override;
    int GetRuntimeMemorySize() const override;
    int LoseDynamicBuffers() override;
    void SetBuffersLost() override;
    void UseAsStreamOutput() override;

    VBOHandleBox* GetHandleBox() const { return m_Box; }
    // The API buffer (the direct path; null until the render thread made it).
    VBO* GetRealVBO() const { return m_Box->vbo.load(std::memory_order_acquire); }
    int GetVertexDataSize() const { return m_VertexDataSize; }
    int GetIndexDataSize() const { return m_IndexDataSize; }

private:
    bool Serializing() const;

    GfxDeviceClient& m_Client;
    VBOHandleBox* m_Box;
    int m_VertexDataSize = 0;
    int m_IndexDataSize = 0;
    bool m_FreeSourceCopy = false;
    bool m_VertexBufferLost = false;
    bool m_IndexBufferLost = false;
};

class ThreadedDynamicVBO final : public DynamicVBO
{
public:
    explicit ThreadedDynamicVBO(GfxDeviceClient& client);

    // The most vertex (or index) bytes a chunk may hold behind the render
    // thread: its streamed blocks count their bytes in 32 bits, and the
    // render thread's own counts are ints.
    static constexpr uint64_t kMaxChunkBytes = INT32_MAX;

    bool GetChunk(uint32_t channelMask, int maxVertices, int maxIndices, int renderMode, void** outVertices,
                  void** outIndices) override;
    void ReleaseChunk(int actualVertices, int actualIndices) override;
    void DrawChunk(const VertexChannelBindings& channels) override;

private:
    GfxDeviceClient& m_Client;
    bool m_Locked = false;
    bool m_Direct = false; // this chunk went to the API device's buffer
    uint32_t m_ChannelMask = 0;
    int m_Stride = 0;
    int m_MaxVertices = 0;
    int m_MaxIndices = 0;
    int m_RenderMode = 0;
    bool m_LastChunkValid = false;
    dynamic_array<uint8_t> m_Vertices;
    dynamic_array<uint16_t> m_Indices;
};
