#pragma once

// Vertex buffer bases and vertex channels. Every device makes its vertex
// buffers as subclasses of VBO; SystemMemoryVBO also keeps a packed copy of
// the vertex streams in memory (the null device, the OpenGL family and the
// threaded proxies use it); per-frame geometry goes through one DynamicVBO
// per device. VertexChannelBindings tells a GPU program which mesh channel
// feeds which program input.
//
// A buffer is created by its device (which links it into the device's list)
// and used on the device's thread.

#include <cstddef>
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxDevice;

enum ShaderChannel : int
{
    kShaderChannelNone = -1,
    kShaderChannelVertex = 0,
    kShaderChannelNormal,
    kShaderChannelColor,
    kShaderChannelTexCoord0,
    kShaderChannelTexCoord1,
    kShaderChannelTangent,
    kShaderChannelCount
};

enum ShaderChannelMask : uint32_t
{
    kShaderChannelsVertex = 1 << kShaderChannelVertex,
    kShaderChannelsNormal = 1 << kShaderChannelNormal,
    kShaderChannelsColor = 1 << kShaderChannelColor,
    kShaderChannelsTexCoord0 = 1 << kShaderChannelTexCoord0,
    kShaderChannelsTexCoord1 = 1 << kShaderChannelTexCoord1,
    kShaderChannelsTangent = 1 << kShaderChannelTangent,
    kShaderChannelsAll = 63
};

// Channel formats.
enum { kChannelFormatFloat = 0, kChannelFormatFloat16 = 1, kChannelFormatColor = 2, kChannelFormatByte = 3 };

int GetDefaultChannelByteSize(int channel);
int GetDefaultChannelFormat(int channel);
int GetDefaultChannelDimension(int channel);
// The sum of the default byte sizes of the channels in the mask.
int GetChannelStride(uint32_t channelMask);

// Program inputs.
enum VertexComponent : int
{
    kVertexCompNone = 0,
    kVertexCompVertex,
    kVertexCompColor,
    kVertexCompNormal,
    kVertexCompTexCoord,
    kVertexCompTexCoord0, // ... 7 follow
    kVertexCompTexCoord7 = 12,
    kVertexCompAttrib0 = 13, // ... 15 follow
    kVertexCompAttrib15 = 28,
    kVertexCompCount = 29
};

// The program input a channel feeds when bound the standard way.
int GetStandardVertexComponent(int channel);

// Case-insensitive (ASCII) exact match of "VERTEX", "NORMAL", "COLOR",
// "TEXCOORD", "TEXCOORD1", "TANGENT"; -1 for anything else.
int ParseVertexChannelName(const char* name);

// The vertex layout the mesh code describes.
struct ChannelInfo
{
    uint8_t stream = 0;
    uint8_t offset = 0;
    uint8_t format = 0;
    uint8_t dimension = 0; // 0: the channel is absent
};

struct StreamInfo
{
    uint32_t channelMask = 0;
    uint32_t offset = 0;
    uint32_t stride = 0;
};

enum { kMaxVertexStreams = 4 };

// The vertex data a buffer is updated from: the mesh code fills it.
struct VertexBufferData
{
    ChannelInfo channels[kShaderChannelCount];
    StreamInfo streams[kMaxVertexStreams];
    uint8_t* buffer = nullptr;
    int bufferSize = 0;
    int vertexCount = 0;
};

struct IndexBufferData
{
    const void* indices = nullptr;
    int count = 0;
    uint32_t hasTopologies = 0;
};

// Stream modes.
enum VertexStreamMode : uint8_t
{
    kStreamModeNoAccess = 0, // not touched after upload; cannot be mapped
    kStreamModeWritePersist = 1,
    kStreamModeDynamic = 2 // mappable; lost with the device
};

// A mapped vertex stream.
struct VertexStreamData
{
    uint8_t* buffer = nullptr;
    uint32_t channelMask = 0;
    int stride = 0;
    int vertexCount = 0;
};

// Which program input each channel feeds.
class VertexChannelBindings
{
public:
    VertexChannelBindings() { Reset(); }
    void Reset();
    void Bind(int channel, int input);
    void Unbind(int input);
    bool IsDirectMapping() const { return m_DirectMapping; }
    uint32_t GetInputMask() const { return m_InputMask; }
    uint32_t GetSourceMap() const { return m_SourceMap; }
    int GetChannel(int input) const { return m_Channels[input] == 255 ? -1 : m_Channels[input]; }
    bool operator==(const VertexChannelBindings& o) const;
    bool operator!=(const VertexChannelBindings& o) const { return !(*this == o); }

private:
    uint32_t m_InputMask;
    uint32_t m_SourceMap; // bit = ShaderChannel
    uint8_t m_Channels[kVertexCompCount];
    bool m_DirectMapping;
};

class VBO
{
public:
    VBO();
    // 0 Unlinks the buffer from its device's list.
    virtual ~VBO();
    // 1-4
    virtual void UpdateVertexData(const VertexBufferData& data) = 0;
    virtual void UpdateIndexData(const IndexBufferData& data) = 0;
    virtual void DrawVBO(const VertexChannelBindings& channels, size_t firstIndexByte, size_t indexCount,
                         int topology, int firstVertex, int vertexCount) = 0;
    virtual void DrawCustomIndexed(const VertexChannelBindings& channels, void* indices, int indexCount,
                                   int topology, int vertexRangeBegin, int vertexRangeEnd, int drawVertexCount) = 0;
    // 5
    virtual void Recreate() {}
    // 6-8
    virtual bool MapVertexStream(VertexStreamData& outData, unsigned stream) = 0;
    virtual void UnmapVertexStream(unsigned stream) = 0;
    virtual bool IsVertexStreamMapped(unsigned stream) const { return m_IsStreamMapped[stream]; }
    // 9-12
    virtual bool IsVertexBufferLost() const = 0;
    virtual bool IsIndexBufferLost() const { return false; }
    virtual bool IsUsingSourceVertices() const { return false; }
    virtual bool IsUsingSourceIndices() const { return false; }
    // 13, 14
    virtual void UnloadSourceVertices() {}
    virtual void SetFreeSourceCopy(bool freeCopy) {}
    // 15, 16
    virtual void SetVertexStreamMode(unsigned stream, int mode) { m_StreamModes[stream] = uint8_t(mode); }
    virtual void SetIndicesDynamic(bool dynamic) { m_IndicesDynamic = dynamic; }
    // 17
    virtual int GetRuntimeMemorySize() const = 0;
    // 18-20
    virtual int LoseDynamicBuffers() { return 0; }
    virtual void SetBuffersLost() {}
    virtual void UseAsStreamOutput() {}

    int GetVertexStreamMode(unsigned stream) const { return m_StreamModes[stream]; }
    bool AreIndicesDynamic() const { return m_IndicesDynamic; }

    // The device's list (kept by GfxDevice::LinkVBO / UnlinkVBO).
    VBO* m_Prev = nullptr;
    VBO* m_Next = nullptr;
    GfxDevice* m_ListOwner = nullptr;

protected:
    struct ApiStream
    {
        uint32_t words[3] = {0, 0, 0};
    };
    ApiStream m_Streams[kMaxVertexStreams];
    uint8_t m_StreamModes[kMaxVertexStreams] = {0, 0, 0, 0};
    bool m_IsStreamMapped[kMaxVertexStreams] = {false, false, false, false};
    bool m_IndicesDynamic = false;
};

class SystemMemoryVBO : public VBO
{
public:
    enum CopyMode { CopyAllStreams = 0, CopyWritableStreams = 1 };

    ~SystemMemoryVBO() override;

    bool MapVertexStream(VertexStreamData& outData, unsigned stream) override;
    void UnmapVertexStream(unsigned stream) override;
    void UnloadSourceVertices() override;
    int GetRuntimeMemorySize() const override { return int(m_AllocatedSize); }

    void BuildSourceCopy(const VertexBufferData& data, CopyMode mode);
    // Per channel the address of its first value in the copy and its stream's
    // stride; a channel of dimension 0 gets null and 0 unless allChannels.
    void GetChannelPointers(void* outPointers[kShaderChannelCount], int outStrides[kShaderChannelCount],
                            bool allChannels = false) const;
    // The first stream with the mode and a non-empty channel mask.
    bool FindStreamOfMode(int mode, StreamInfo& outStream) const;

    const uint8_t* GetSourceCopy() const { return m_Copy; }
    size_t GetUsedSize() const { return m_UsedSize; }
    size_t GetAllocatedSize() const { return m_AllocatedSize; }
    int GetVertexCount() const { return m_VertexCount; }
    const StreamInfo& GetStream(int stream) const { return m_StreamRecords[stream]; }

protected:
    ChannelInfo m_Channels[kShaderChannelCount];
    StreamInfo m_StreamRecords[kMaxVertexStreams];
    uint8_t* m_Copy = nullptr;
    size_t m_UsedSize = 0;
    int m_VertexCount = 0;
    size_t m_AllocatedSize = 0;
};

class DynamicVBO
{
public:
    enum RenderMode { kDrawIndexedTriangles = 0, kDrawTriangleStrip, kDrawQuads, kDrawIndexedQuads, kDrawIndexedPoints };

    virtual ~DynamicVBO() = default;
    virtual bool GetChunk(uint32_t channelMask, int maxVertices, int maxIndices, int renderMode,
                          void** outVertices, void** outIndices) = 0;
    virtual void ReleaseChunk(int actualVertices, int actualIndices) = 0;
    virtual void DrawChunk(const VertexChannelBindings& channels) = 0;
    virtual void Recreate() {}

protected:
    uint32_t m_StateFlags[4] = {0, 0, 0, 0}; // kept by the subclasses
};

// a, b, c, d -> a, b, c, a, c, d as 16-bit indices, as many quads as fit in
// the destination. Returns the quads written.
int ExpandQuadIndicesToTriangles(uint16_t* destination, size_t destinationBytes, const uint16_t* source,
                                 int quadCount);
