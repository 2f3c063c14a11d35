/*
 * Holds the table of mesh channel defaults with its lookups, the bindings from channels to program
 * inputs, the packed in-memory vertex copy and a quad index expander. The bindings consult the
 * table to tell whether a mapping is the standard one. BuildSourceCopy fills a SystemMemoryVBO and
 * settles each stream's place in one block; mapping, channel pointers and stream searches then
 * work from those records until the copy is rebuilt or unloaded.
 */
#include "Runtime/GfxDevice/VBO.h"

#include <cctype>
#include <cstring>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDevice.h"

namespace
{
struct ChannelDefault
{
    int byteSize;
    int format;
    int dimension;
    int standardInput;
};
// Indexed by ShaderChannel, so the rows must keep that enum's order. A color counts as one 4-byte
// value of dimension 1, and the tangent feeds kVertexCompTexCoord0 + 2.
const ChannelDefault kChannelDefaults[kShaderChannelCount] = {
    {12, kChannelFormatFloat, 3, kVertexCompVertex},     {12, kChannelFormatFloat, 3, kVertexCompNormal},
    {4, kChannelFormatColor, 1, kVertexCompColor},       {8, kChannelFormatFloat, 2, kVertexCompTexCoord0},
    {8, kChannelFormatFloat, 2, kVertexCompTexCoord0 + 1}, {16, kChannelFormatFloat, 4, kVertexCompTexCoord0 + 2},
};

bool IsValidChannel(int channel)
{
    return channel >= 0 && channel < kShaderChannelCount;
}

size_t AlignUp(size_t value, size_t alignment)
{
    // Divides rather than masks, so the alignment need not be a power of two, only non-zero: 72 at
    // 16 gives 87 / 16 = 5, times 16 = 80.
    return (value + alignment - 1) / alignment * alignment;
}
} // namespace

int GetDefaultChannelByteSize(int channel)
{
    return IsValidChannel(channel) ? kChannelDefaults[channel].byteSize : 0;
}
int GetDefaultChannelFormat(int channel)
{
    return IsValidChannel(channel) ? kChannelDefaults[channel].format : 0;
}
int GetDefaultChannelDimension(int channel)
{
    return IsValidChannel(channel) ? kChannelDefaults[channel].dimension : 0;
}
int GetStandardVertexComponent(int channel)
{
    return IsValidChannel(channel) ? kChannelDefaults[channel].standardInput : kVertexCompNone;
}

int GetChannelStride(uint32_t channelMask)
{
    // Bits past the last channel add nothing. Vertex, color and first texture coordinate (mask 13)
    // give 12 + 4 + 8 = 24.
    int stride = 0;
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
        if (channelMask & (1u << channel))
            stride += kChannelDefaults[channel].byteSize;
    return stride;
}

int ParseVertexChannelName(const char* name)
{
    static const char* const kNames[kShaderChannelCount] = {"VERTEX",   "NORMAL",    "COLOR",
                                                            "TEXCOORD", "TEXCOORD1", "TANGENT"};
    if (!name)
        return -1;
    char upper[16];
    size_t length = std::strlen(name);
    // The longest known name has nine characters, so a name that does not fit with its terminator
    // cannot match.
    if (length >= sizeof(upper))
        return -1;
    // Runs up to and including length, so that strcmp finds a terminator.
    for (size_t i = 0; i <= length; ++i)
    {
        const char c = name[i];
        upper[i] = (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
    }
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
        if (std::strcmp(upper, kNames[channel]) == 0)
            return channel;
    return -1;
}

// Channel bindings.

void VertexChannelBindings::Reset()
{
    m_InputMask = 0;
    m_SourceMap = 0;
    // 255 marks an input without a channel. Unused slots all hold it, which lets operator==
    // compare the arrays as raw bytes.
    std::memset(m_Channels, 255, sizeof(m_Channels));
    m_DirectMapping = true;
}

void VertexChannelBindings::Bind(int channel, int input)
{
    // Channels beyond the table are accepted up to 31, the last bit of m_SourceMap.
    if (input < 0 || input >= kVertexCompCount || channel < 0 || channel > 31)
        return;
    if (input != kVertexCompNone)
    {
        m_Channels[input] = uint8_t(channel);
        m_InputMask |= 1u << input;
    }
    m_SourceMap |= 1u << channel;
    // The flag can only drop to false here; one non-standard pair is enough. The validity test
    // matters because a channel outside the table has kVertexCompNone as its standard input and
    // would otherwise match that input.
    if (m_DirectMapping)
        m_DirectMapping = IsValidChannel(channel) && GetStandardVertexComponent(channel) == input;
}

void VertexChannelBindings::Unbind(int input)
{
    if (input < 0 || input >= kVertexCompCount)
        return;
    m_InputMask &= ~(1u << input);
    m_Channels[input] = 255;
    // Recomputed from the inputs that remain, since the removed one may have been the only
    // non-standard pair.
    m_DirectMapping = true;
    for (int i = 0; i < kVertexCompCount; ++i)
    {
        const int channel = m_Channels[i];
        if (channel != 255 && !(IsValidChannel(channel) && GetStandardVertexComponent(channel) == i))
            m_DirectMapping = false;
    }
}

bool VertexChannelBindings::operator==(const VertexChannelBindings& o) const
{
    return m_InputMask == o.m_InputMask && m_SourceMap == o.m_SourceMap &&
           std::memcmp(m_Channels, o.m_Channels, sizeof(m_Channels)) == 0;
}

// Buffers.

VBO::VBO() = default;

VBO::~VBO()
{
    if (m_ListOwner)
        m_ListOwner->UnlinkVBO(this);
}

SystemMemoryVBO::~SystemMemoryVBO()
{
    UnloadSourceVertices();
}

void SystemMemoryVBO::UnloadSourceVertices()
{
    if (m_Copy)
        KAVIO_FREE(kMemVertexData, m_Copy);
    m_Copy = nullptr;
    // A zero size makes the next BuildSourceCopy allocate again, as it asks for at least 16 bytes.
    // The stream records stay, so readers must go by the null m_Copy.
    m_UsedSize = 0;
    m_AllocatedSize = 0;
}

bool SystemMemoryVBO::MapVertexStream(VertexStreamData& outData, unsigned stream)
{
    if (stream >= kMaxVertexStreams || m_StreamModes[stream] == kStreamModeNoAccess || !m_Copy)
        return false;
    const StreamInfo& info = m_StreamRecords[stream];
    // Points straight into the copy: writes need no copying back, and the pointer dies with the
    // next reallocation or unload.
    outData.buffer = m_Copy + info.offset;
    outData.channelMask = info.channelMask;
    outData.stride = int(info.stride);
    outData.vertexCount = m_VertexCount;
    m_IsStreamMapped[stream] = true;
    return true;
}

void SystemMemoryVBO::UnmapVertexStream(unsigned stream)
{
    if (stream < kMaxVertexStreams)
        m_IsStreamMapped[stream] = false;
}

// Lays out the chosen streams, then allocates, then copies. With strides 24 and 8 and 3 vertices,
// the first stream takes bytes 0 to 71, the second starts at 80, and 112 bytes are used of 128
// allocated. The source must not lie inside the present copy, which may be freed before the bytes
// are read.
void SystemMemoryVBO::BuildSourceCopy(const VertexBufferData& data, CopyMode mode)
{
    std::memcpy(m_Channels, data.channels, sizeof(m_Channels));
    const int vertexCount = data.vertexCount > 0 ? data.vertexCount : 0;

    size_t offset = 0;
    bool taken[kMaxVertexStreams] = {};
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        const StreamInfo& source = data.streams[s];
        const int streamMode = m_StreamModes[s];
        const bool selected = mode == CopyAllStreams || streamMode == kStreamModeWritePersist ||
                              streamMode == kStreamModeDynamic;
        if (!selected || source.channelMask == 0)
        {
            m_StreamRecords[s] = StreamInfo();
            continue;
        }
        // The stream's bytes must lie inside the source data.
        const size_t bytes = size_t(source.stride) * size_t(vertexCount);
        // Compares with the space left after the offset instead of adding the two, so the sum
        // cannot wrap. The offset test has to come first for the subtraction to hold.
        if (!data.buffer || size_t(source.offset) > size_t(data.bufferSize) ||
            bytes > size_t(data.bufferSize) - size_t(source.offset))
        {
            m_StreamRecords[s] = StreamInfo();
            continue;
        }
        taken[s] = true;
        m_StreamRecords[s].channelMask = source.channelMask;
        m_StreamRecords[s].offset = uint32_t(offset);
        m_StreamRecords[s].stride = source.stride;
        offset = AlignUp(offset + bytes, 16);
    }

    // The extra 16 bytes keep the block non-empty even when no stream was taken. A rebuild of
    // equal size reuses the block.
    const size_t needed = offset + 16;
    if (needed != m_AllocatedSize)
    {
        if (m_Copy)
            KAVIO_FREE(kMemVertexData, m_Copy);
        m_Copy = static_cast<uint8_t*>(KAVIO_MALLOC_ALIGNED(kMemVertexData, needed, 32));
        m_AllocatedSize = needed;
    }
    m_UsedSize = offset;
    m_VertexCount = vertexCount;
    // The record holds the stream's place in the copy, data.streams its place in the source.
    for (int s = 0; s < kMaxVertexStreams; ++s)
        if (taken[s])
            std::memcpy(m_Copy + m_StreamRecords[s].offset, data.buffer + data.streams[s].offset,
                        size_t(data.streams[s].stride) * size_t(vertexCount));
}

void SystemMemoryVBO::GetChannelPointers(void* outPointers[kShaderChannelCount], int outStrides[kShaderChannelCount],
                                         bool allChannels) const
{
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        const ChannelInfo& channel = m_Channels[c];
        if ((!allChannels && channel.dimension == 0) || !m_Copy || channel.stream >= kMaxVertexStreams)
        {
            outPointers[c] = nullptr;
            outStrides[c] = 0;
            continue;
        }
        const StreamInfo& stream = m_StreamRecords[channel.stream];
        outPointers[c] = m_Copy + stream.offset + channel.offset;
        outStrides[c] = int(stream.stride);
    }
}

bool SystemMemoryVBO::FindStreamOfMode(int mode, StreamInfo& outStream) const
{
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        if (m_StreamModes[s] == mode && m_StreamRecords[s].channelMask != 0)
        {
            outStream = m_StreamRecords[s];
            return true;
        }
    }
    return false;
}

int ExpandQuadIndicesToTriangles(uint16_t* destination, size_t destinationBytes, const uint16_t* source,
                                 int quadCount)
{
    // A quad takes 12 bytes of output, so 30 bytes hold 2 quads.
    int quads = int(destinationBytes / 2 / 6);
    if (quadCount < quads)
        quads = quadCount;
    if (quads < 0)
        quads = 0;
    for (int q = 0; q < quads; ++q)
    {
        // The buffers must not overlap: in place, the first quad's six writes would replace the
        // second quad's first two indices before they are read.
        const uint16_t* in = source + q * 4;
        uint16_t* out = destination + q * 6;
        out[0] = in[0];
        out[1] = in[1];
        out[2] = in[2];
        out[3] = in[0];
        out[4] = in[2];
        out[5] = in[3];
    }
    return quads;
}
