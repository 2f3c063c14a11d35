#pragma once

// VertexData: a mesh's vertex storage. Up to six channels (VertexChannel)
// laid out in up to four interleaved streams inside one block; the layout is
// always computed from a channel mask, a vertex count, a streams layout (the
// channel mask of each stream) and a channels layout (the {format, dimension}
// of each channel), never taken from outside.
//
// Layout rule (UpdateStreams): streams follow one another in stream order,
// each starting at a 16-byte-aligned offset; inside a stream every vertex
// holds the stream's channels in channel order. The block is 32-byte aligned
// under kMemVertexData with 16 spare bytes past the last stream. The channel
// c of vertex i lies at data + stream.offset + i x stride + channel.offset.
//
// Ownership: the block is owned and freed by the VertexData. Main thread
// (the mesh's); no locking.

#include <cstddef>
#include <cstdint>

#include "Runtime/GfxDevice/TransformVertices.h"
#include "Runtime/Meshes/VertexFormatConversion.h"

struct ChannelLayout
{
    uint8_t format;
    uint8_t dimension;
};
struct VertexChannelsLayout
{
    ChannelLayout channels[kChannelCount];
};
struct VertexStreamsLayout
{
    uint32_t channelMasks[kMaxVertexStreams];
};

// Every channel in stream 0.
extern const VertexStreamsLayout kVertexStreamsDefault;
// Position, normal and tangent in stream 0 (what skinning rewrites), colour
// and both texture coordinates in stream 1.
extern const VertexStreamsLayout kVertexStreamsSkinned;
// The three channel layouts: full floats; half floats; half floats with byte
// normals and tangents. Normals take four components in the last two.
extern const VertexChannelsLayout kVertexChannelsDefault;
extern const VertexChannelsLayout kVertexChannelsCompressed;
extern const VertexChannelsLayout kVertexChannelsCompressedAggressive;

// A channel in strided memory that may be written: the first element and the
// bytes between elements. Null when the channel is absent.
struct StridedData
{
    uint8_t* pointer = nullptr;
    uint32_t stride = 0;

    StridedData() = default;
    StridedData(uint8_t* inPointer, uint32_t inStride) : pointer(inPointer), stride(inStride) {}
    uint8_t* At(size_t index) const { return pointer + index * stride; }
    operator StridedChannel() const { return StridedChannel(pointer, stride); }
};

class VertexData
{
public:
    VertexData() = default;
    ~VertexData();
    VertexData(const VertexData&) = delete;
    VertexData& operator=(const VertexData&) = delete;

    // The layout only (the block is not touched). False, with the records
    // still filled, when the layout cannot exist: a data size beyond 32 bits
    // or a stream stride beyond the stored form's one byte.
    bool UpdateStreams(uint32_t channelMask, uint32_t vertexCount, const VertexStreamsLayout& streams,
                       const VertexChannelsLayout& channels);
    // Re-lays the data: a new layout with the block reallocated in place when
    // the records stay the same, otherwise a new block with the channels
    // present in both masks copied over for the first min(old, new) vertices
    // (converting formats). New channels and vertices are left undefined.
    void Resize(uint32_t vertexCount, uint32_t channelMask, const VertexStreamsLayout& streams,
                const VertexChannelsLayout& channels);
    // An empty VertexData (no channels, no streams, block freed).
    void Clear();
    // Frees the block, keeping the channel table and the vertex count (a
    // mesh's system copy released after upload).
    void FreeData();

    bool ConformsToStreamsLayout(const VertexStreamsLayout& streams) const;
    bool ConformsToChannelsLayout(const VertexChannelsLayout& channels) const;
    VertexStreamsLayout GetStreamsLayout() const;
    VertexChannelsLayout GetChannelsLayout() const;

    // Reverses the bytes of every component of 2 or 4 bytes of every channel
    // but the colour, in every stream with a stride.
    void SwapEndianess();
    void Swap(VertexData& other);

    // {pointer, stride} of one channel: null when the channel is absent or
    // there is no block; the stride is that of the stream the channel names.
    StridedData GetChannelBegin(int channel) const;

    const ChannelInfo& GetChannel(int channel) const { return m_Channels[channel]; }
    const ChannelInfo* GetChannels() const { return m_Channels; }
    const StreamInfo& GetStream(int stream) const { return m_Streams[stream]; }
    const StreamInfo* GetStreams() const { return m_Streams; }
    uint32_t GetVertexSize() const { return m_VertexSize; }
    uint8_t* GetDataPtr() const { return m_Data; }
    uint32_t GetDataSize() const { return m_DataSize; }
    uint32_t GetChannelMask() const { return m_CurrentChannels; }
    uint32_t GetVertexCount() const { return m_VertexCount; }
    bool HasChannel(int channel) const { return m_Channels[channel].dimension != 0; }

    // The stored form's read and write (MeshTransfer.cpp).
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
    template <class TransferFunction>
    void TransferOldLayout(TransferFunction& transfer);
    static const char* GetTypeString() { return "VertexData"; }

    // After a read: the block holds every byte the recomputed layout needs
    // and every channel record names a known format. A mesh that fails this
    // is emptied by its reader.
    bool IsLayoutValid() const;
    // The block's size as allocated (stored bytes), which may exceed the
    // layout's data size.
    uint32_t GetAllocatedDataSize() const { return m_AllocatedSize; }

private:
    // A block of `size` + 16 bytes, 32-byte aligned, under kMemVertexData.
    static uint8_t* AllocateBlock(size_t size);
    void ReplaceBlock(uint8_t* block, uint32_t allocatedSize);
    // The layout from the stored records: the union of the stream masks,
    // else the channel mask with the default layouts.
    bool RebuildStoredLayout(const StreamInfo storedStreams[kMaxVertexStreams], uint32_t channelMask);

    ChannelInfo m_Channels[kChannelCount];
    StreamInfo m_Streams[kMaxVertexStreams];
    uint32_t m_VertexSize = 0;
    uint8_t* m_Data = nullptr;
    uint32_t m_CurrentChannels = 0;
    uint32_t m_VertexCount = 0;
    uint32_t m_DataSize = 0;
    uint32_t m_AllocatedSize = 0;
    bool m_LayoutValid = true;
};
