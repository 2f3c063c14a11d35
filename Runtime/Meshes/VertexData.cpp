/*
 * Works out where a mesh's channels lie in one block and keeps that block in step with the layout.
 * UpdateStreams derives the offsets, strides and sizes; Resize calls it and then reallocates or
 * copies through CopyChannels, while RebuildStoredLayout feeds it stored records. UpdateStreams
 * leaves the block alone, so m_DataSize (what the layout needs) and m_AllocatedSize (what the
 * block holds) can differ until a caller brings them together. IsLayoutValid compares the two, and
 * GetChannelBegin and SwapEndianess ask it before they reach into the block.
 */
#include "Runtime/Meshes/VertexData.h"

#include <cstring>
#include <utility>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Serialize/SwapEndianBytes.h"

const VertexStreamsLayout kVertexStreamsDefault = {{0x3F, 0, 0, 0}};
// 0x23 is bits 0, 1 and 5, and 0x1C is bits 2, 3 and 4. The masks share no bit and together make
// 0x3F, so no channel is lost. With the default channel layout the strides are 12 + 12 + 16 = 40
// and 4 + 8 + 8 = 20 bytes.
const VertexStreamsLayout kVertexStreamsSkinned = {{0x23, 0x1C, 0, 0}};

// The index of an entry is its channel number. A vertex with all six channels takes 12 + 12 + 4 +
// 8 + 8 + 16 = 60 bytes; the colour has dimension 1 because its one component is the whole four
// bytes.
const VertexChannelsLayout kVertexChannelsDefault = {{{kChannelFormatFloat, 3},
                                                      {kChannelFormatFloat, 3},
                                                      {kChannelFormatColor, 1},
                                                      {kChannelFormatFloat, 2},
                                                      {kChannelFormatFloat, 2},
                                                      {kChannelFormatFloat, 4}}};
// 12 + 8 + 4 + 4 + 4 + 8 = 40 bytes a vertex. Four half components make the normal 8 bytes instead
// of 6, which keeps the channels after it on 4-byte boundaries.
const VertexChannelsLayout kVertexChannelsCompressed = {{{kChannelFormatFloat, 3},
                                                         {kChannelFormatFloat16, 4},
                                                         {kChannelFormatColor, 1},
                                                         {kChannelFormatFloat16, 2},
                                                         {kChannelFormatFloat16, 2},
                                                         {kChannelFormatFloat16, 4}}};
// 12 + 4 + 4 + 4 + 4 + 4 = 32 bytes a vertex; here too the fourth normal component keeps the later
// channels 4-byte aligned.
const VertexChannelsLayout kVertexChannelsCompressedAggressive = {{{kChannelFormatFloat, 3},
                                                                   {kChannelFormatByte, 4},
                                                                   {kChannelFormatColor, 1},
                                                                   {kChannelFormatFloat16, 2},
                                                                   {kChannelFormatFloat16, 2},
                                                                   {kChannelFormatByte, 4}}};

namespace
{
bool SameChannels(const ChannelInfo* a, const ChannelInfo* b)
{
    for (int c = 0; c < kChannelCount; ++c)
        if (a[c].stream != b[c].stream || a[c].offset != b[c].offset || a[c].format != b[c].format ||
            a[c].dimension != b[c].dimension)
            return false;
    return true;
}
// The offsets matter as much as the masks: with two streams a new vertex count usually moves the
// second one, and the old bytes would then be read from the wrong place.
bool SameStreams(const StreamInfo* a, const StreamInfo* b)
{
    for (int s = 0; s < kMaxVertexStreams; ++s)
        if (a[s].channelMask != b[s].channelMask || a[s].offset != b[s].offset || a[s].stride != b[s].stride)
            return false;
    return true;
}
} // namespace

VertexData::~VertexData()
{
    FreeData();
}

uint8_t* VertexData::AllocateBlock(size_t size)
{
    return static_cast<uint8_t*>(KAVIO_MALLOC_ALIGNED(kMemVertexData, size + 16, 32));
}

// Takes ownership of the new block and frees the old one first, so the argument must not be the
// block already held. A null block forces the allocated size to 0, whatever size is passed.
void VertexData::ReplaceBlock(uint8_t* block, uint32_t allocatedSize)
{
    if (m_Data)
        KAVIO_FREE(kMemVertexData, m_Data);
    m_Data = block;
    m_AllocatedSize = block ? allocatedSize : 0;
}

// m_DataSize stays as it was, so IsLayoutValid is false afterwards for a mesh whose layout needs
// bytes, and GetChannelBegin gives null pointers.
void VertexData::FreeData()
{
    ReplaceBlock(nullptr, 0);
}

void VertexData::Clear()
{
    FreeData();
    for (ChannelInfo& channel : m_Channels)
        channel = ChannelInfo();
    for (StreamInfo& stream : m_Streams)
        stream = StreamInfo();
    m_VertexSize = m_CurrentChannels = m_VertexCount = m_DataSize = 0;
    // An empty layout counts as valid, which also drops a failure left by an earlier
    // UpdateStreams.
    m_LayoutValid = true;
}

bool VertexData::UpdateStreams(uint32_t channelMask, uint32_t vertexCount, const VertexStreamsLayout& streams,
                               const VertexChannelsLayout& channels)
{
    bool valid = true;
    m_VertexCount = vertexCount;
    m_CurrentChannels = 0;
    m_VertexSize = 0;
    // 64 bits wide, so that a layout too large for the 32-bit fields is noticed below instead of
    // wrapping round to a small size.
    uint64_t offset = 0;
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        StreamInfo& stream = m_Streams[s];
        stream = StreamInfo();
        // A channel without components takes no room and counts as absent.
        // A channel lives in one stream only: the first that names it.
        uint32_t mask = channelMask & streams.channelMasks[s] & kShaderChannelsAll & ~m_CurrentChannels;
        for (int c = 0; c < kChannelCount; ++c)
            if (channels.channels[c].dimension == 0)
                mask &= ~(1u << c);
        stream.channelMask = mask;
        if (stream.channelMask == 0)
            continue;
        m_CurrentChannels |= stream.channelMask;
        uint32_t stride = 0;
        for (int c = 0; c < kChannelCount; ++c)
        {
            if (!(stream.channelMask & (1u << c)))
                continue;
            const ChannelLayout& layout = channels.channels[c];
            // An unknown format has component size 0 and would take no room in the stride, so it
            // has to be caught here by itself.
            if (GetChannelFormatSize(layout.format) == 0)
                valid = false;
            m_Channels[c].stream = uint8_t(s);
            m_Channels[c].offset = uint8_t(stride);
            m_Channels[c].format = layout.format;
            m_Channels[c].dimension = layout.dimension;
            if (stride > 255)
                valid = false;
            stride += uint32_t(GetChannelFormatSize(layout.format)) * layout.dimension;
        }
        if (stride > 255)
            valid = false;
        // Rounds up to the next multiple of 16. Three vertices in the skinned layout: stream 0
        // takes 3 x 40 = 120 bytes, stream 1 starts at 128 and ends at 128 + 3 x 20 = 188, which
        // becomes the data size.
        offset = (offset + 15) & ~uint64_t(15);
        stream.offset = uint32_t(offset);
        stream.stride = stride;
        offset += uint64_t(vertexCount) * stride;
        m_VertexSize += stride;
        if (offset > 0xFFFFFFFFu)
            valid = false;
    }
    // Records of channels that ended up in no stream are reset, so that HasChannel and
    // SameChannels do not see values from an earlier layout.
    for (int c = 0; c < kChannelCount; ++c)
        if (!(m_CurrentChannels & (1u << c)))
            m_Channels[c] = ChannelInfo();
    // A failed layout reports 0 bytes, which a block of whatever size would cover; m_LayoutValid
    // is what keeps IsLayoutValid false in that case.
    m_DataSize = valid ? uint32_t(offset) : 0;
    m_LayoutValid = valid;
    return valid;
}

void VertexData::Resize(uint32_t vertexCount, uint32_t channelMask, const VertexStreamsLayout& streams,
                        const VertexChannelsLayout& channels)
{
    // UpdateStreams overwrites the member records, yet the old ones are needed afterwards to
    // decide whether the bytes move and to find them in the old block.
    ChannelInfo oldChannels[kChannelCount];
    StreamInfo oldStreams[kMaxVertexStreams];
    std::memcpy(oldChannels, m_Channels, sizeof(oldChannels));
    std::memcpy(oldStreams, m_Streams, sizeof(oldStreams));
    const uint32_t oldMask = m_CurrentChannels;
    const uint32_t oldCount = m_VertexCount;
    uint8_t* oldData = m_Data;

    UpdateStreams(channelMask, vertexCount, streams, channels);

    // With one stream a change of vertex count alone leaves the records equal and ends here. In
    // the skinned layout going from 3 to 4 vertices moves stream 1 from 128 to 160, so the
    // channels are copied into a new block.
    if (oldData && SameChannels(oldChannels, m_Channels) && SameStreams(oldStreams, m_Streams))
    {
        // The same layout in a block of just its size: nothing moves.
        if (m_DataSize == m_AllocatedSize)
            return;
        m_Data = static_cast<uint8_t*>(KAVIO_REALLOC_ALIGNED(kMemVertexData, oldData, size_t(m_DataSize) + 16, 32));
        m_AllocatedSize = m_DataSize;
        return;
    }
    // Set directly and not through ReplaceBlock, which would free the old block before its
    // channels are copied.
    m_Data = AllocateBlock(m_DataSize);
    m_AllocatedSize = m_DataSize;
    if (oldData)
    {
        const uint32_t count = oldCount < vertexCount ? oldCount : vertexCount;
        CopyChannels(int(count), oldMask & m_CurrentChannels, oldChannels, oldStreams, oldData, m_Channels, m_Streams,
                     m_Data);
        KAVIO_FREE(kMemVertexData, oldData);
    }
}

// A subset test: a stream may lack channels the layout allows but may not hold others. Mask 0x03
// conforms to 0x23, while 0x3F does not.
bool VertexData::ConformsToStreamsLayout(const VertexStreamsLayout& streams) const
{
    for (int s = 0; s < kMaxVertexStreams; ++s)
        if ((m_Streams[s].channelMask & ~streams.channelMasks[s]) != 0)
            return false;
    return true;
}

// Absent channels are skipped, so a mesh without tangents can still conform to a layout that
// describes them.
bool VertexData::ConformsToChannelsLayout(const VertexChannelsLayout& channels) const
{
    for (int c = 0; c < kChannelCount; ++c)
    {
        if (m_Channels[c].dimension == 0)
            continue;
        if (m_Channels[c].format != channels.channels[c].format ||
            m_Channels[c].dimension != channels.channels[c].dimension)
            return false;
    }
    return true;
}

VertexStreamsLayout VertexData::GetStreamsLayout() const
{
    VertexStreamsLayout layout;
    for (int s = 0; s < kMaxVertexStreams; ++s)
        layout.channelMasks[s] = m_Streams[s].channelMask;
    return layout;
}

// Returns a copy, so the result can be handed to UpdateStreams, which rewrites the records it was
// taken from.
VertexChannelsLayout VertexData::GetChannelsLayout() const
{
    VertexChannelsLayout layout;
    for (int c = 0; c < kChannelCount; ++c)
        layout.channels[c] = ChannelLayout {m_Channels[c].format, m_Channels[c].dimension};
    return layout;
}

void VertexData::SwapEndianess()
{
    if (!m_Data || !IsLayoutValid())
        return;
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        const StreamInfo& stream = m_Streams[s];
        if (stream.stride == 0)
            continue;
        for (uint32_t v = 0; v < m_VertexCount; ++v)
        {
            uint8_t* vertex = m_Data + stream.offset + size_t(v) * stream.stride;
            for (int c = 0; c < kChannelCount; ++c)
            {
                // A colour component has size 4 but is four separate bytes, so the size test below
                // would wrongly reverse it if it were not skipped here.
                if (!(stream.channelMask & (1u << c)) || c == kChannelColor)
                    continue;
                const ChannelInfo& channel = m_Channels[c];
                const int size = GetChannelFormatSize(channel.format);
                uint8_t* component = vertex + channel.offset;
                for (int d = 0; d < channel.dimension; ++d, component += size)
                    if (size == 2 || size == 4)
                        SwapEndianBytesRaw(component, size_t(size));
            }
        }
    }
}

// Exchanges the records together with the block pointer, since one is meaningless without the
// other. No vertex bytes move: pointers into a block stay good but now belong to the other object.
void VertexData::Swap(VertexData& other)
{
    std::swap(m_Channels, other.m_Channels);
    std::swap(m_Streams, other.m_Streams);
    std::swap(m_VertexSize, other.m_VertexSize);
    std::swap(m_Data, other.m_Data);
    std::swap(m_CurrentChannels, other.m_CurrentChannels);
    std::swap(m_VertexCount, other.m_VertexCount);
    std::swap(m_DataSize, other.m_DataSize);
    std::swap(m_AllocatedSize, other.m_AllocatedSize);
    std::swap(m_LayoutValid, other.m_LayoutValid);
}

// The channel number is used as an index without a check and must be in 0 .. kChannelCount - 1.
StridedData VertexData::GetChannelBegin(int channel) const
{
    const ChannelInfo& info = m_Channels[channel];
    const StreamInfo& stream = m_Streams[info.stream];
    // A block short of the layout (stored data being checked) gives nothing.
    if (info.dimension == 0 || !m_Data || !IsLayoutValid())
        return StridedData(nullptr, stream.stride);
    return StridedData(m_Data + stream.offset + info.offset, stream.stride);
}

bool VertexData::IsLayoutValid() const
{
    if (!m_LayoutValid)
        return false;
    // No block (a released copy, or an empty mesh) is consistent when there
    // is nothing to hold; otherwise the block must cover the layout.
    if (!m_Data)
        return m_DataSize == 0 || m_VertexCount == 0;
    return m_AllocatedSize >= m_DataSize;
}

// Uses m_VertexCount and the channel records as they stand, so both must be set before the call.
bool VertexData::RebuildStoredLayout(const StreamInfo storedStreams[kMaxVertexStreams], uint32_t channelMask)
{
    uint32_t streamUnion = 0;
    for (int s = 0; s < kMaxVertexStreams; ++s)
        streamUnion |= storedStreams[s].channelMask;
    if (streamUnion != 0)
    {
        // The masks are copied out first because UpdateStreams resets m_Streams as it goes; this
        // keeps the call correct even when the caller passes those very records.
        VertexStreamsLayout streams;
        for (int s = 0; s < kMaxVertexStreams; ++s)
            streams.channelMasks[s] = storedStreams[s].channelMask;
        // The stored channel records give the {format, dimension} pairs.
        return UpdateStreams(streamUnion, m_VertexCount, streams, GetChannelsLayout());
    }
    // No stream names a channel, so the channel mask alone decides what is present, in one stream
    // of full floats.
    return UpdateStreams(channelMask, m_VertexCount, kVertexStreamsDefault, kVertexChannelsDefault);
}
