/*
 * Turns each vertex-buffer call into either an immediate call on the API buffer or a command in
 * the client's stream, decided per call by whether the client is serialising. A recorded command
 * is opened with WriteCommand, filled with the handle box and its parameters, and closed with
 * EndCommand, so the order of the writes is the layout the reader has to follow. Sizes, modes and
 * lost flags are updated on the calling side before that split. The dynamic buffer makes the
 * choice once per chunk, in GetChunk, and ReleaseChunk and DrawChunk then follow it, so the three
 * must be called in that order.
 */
#include "Runtime/GfxDevice/Threaded/ThreadedVBO.h"

#include <cstring>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/GfxDevice/Threaded/GfxCommands.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"

ThreadedVBO::ThreadedVBO(GfxDeviceClient& client) : m_Client(client), m_Box(KAVIO_NEW(VBOHandleBox, kMemGfxThread))
{
    // Without serialisation the API buffer exists as soon as the constructor returns, which the
    // direct paths rely on when they use GetRealVBO() without a null check. The release store
    // pairs with the acquire load there.
    if (!Serializing())
    {
        m_Box->vbo.store(client.GetRealDevice()->CreateVBO(), std::memory_order_release);
        return;
    }
    client.WriteCommand(kGfxCmd_CreateVBO);
    client.Write<const void*>(m_Box);
    client.EndCommand(kGfxCmd_CreateVBO);
}

ThreadedVBO::~ThreadedVBO()
{
    // Commands recorded earlier still hold the box pointer, so the box cannot be freed here while
    // serialising; its deletion is queued behind them.
    if (Serializing())
    {
        // The render thread deletes the API buffer and frees the box.
        m_Client.WriteCommand(kGfxCmd_DeleteVBO);
        m_Client.Write<const void*>(m_Box);
        m_Client.EndCommand(kGfxCmd_DeleteVBO);
        return;
    }
    if (VBO* real = GetRealVBO())
        m_Client.GetRealDevice()->DeleteVBO(real);
    KAVIO_DELETE(m_Box, kMemGfxThread);
}

bool ThreadedVBO::Serializing() const
{
    return m_Client.IsSerializing();
}

void ThreadedVBO::UpdateVertexData(const VertexBufferData& data)
{
    // The size and the cleared lost flag are set ahead of the mode check, so they hold for direct
    // and recorded uploads alike.
    m_VertexDataSize = data.bufferSize;
    m_VertexBufferLost = false;
    if (!Serializing())
        return GetRealVBO()->UpdateVertexData(data);
    m_Client.WriteCommand(kGfxCmd_VBO_UpdateVertexData);
    m_Client.Write<const void*>(m_Box);
    m_Client.Write(data);
    // The struct goes first and the vertex bytes follow only when there is a source buffer; a null
    // buffer sends the description alone.
    if (data.buffer)
        m_Client.WriteBufferData(data.buffer, data.bufferSize);
    m_Client.EndCommand(kGfxCmd_VBO_UpdateVertexData);
    // Only the recorded path maintains a system-memory copy, because MapVertexStream serves from
    // it there; in direct mode mapping goes to the API buffer.
    if (m_FreeSourceCopy)
        UnloadSourceVertices();
    else
        BuildSourceCopy(data, CopyWritableStreams);
}

void ThreadedVBO::UpdateIndexData(const IndexBufferData& data)
{
    // The reader always takes 2 x count bytes: without indices none are sent.
    const int count = data.indices ? data.count : 0;
    // Indices are 16 bits wide: 36 indices give 72 bytes, and a null index pointer gives 0
    // whatever data.count says.
    m_IndexDataSize = count * 2;
    m_IndexBufferLost = false;
    if (!Serializing())
        return GetRealVBO()->UpdateIndexData(data);
    m_Client.WriteCommand(kGfxCmd_VBO_UpdateIndexData);
    m_Client.Write<const void*>(m_Box);
    m_Client.Write<int32_t>(count);
    m_Client.Write<uint32_t>(data.hasTopologies);
    m_Client.WriteBufferData(data.indices, count * 2);
    m_Client.EndCommand(kGfxCmd_VBO_UpdateIndexData);
}

void ThreadedVBO::DrawVBO(const VertexChannelBindings& channels, size_t firstIndexByte, size_t indexCount,
                          int topology, int firstVertex, int vertexCount)
{
    // Runs before the draw command is opened, so that anything it writes to the stream comes ahead
    // of the draw and not inside it.
    m_Client.PrepareForDraw(false);
    if (!Serializing())
        return GetRealVBO()->DrawVBO(channels, firstIndexByte, indexCount, topology, firstVertex, vertexCount);
    m_Client.WriteCommand(kGfxCmd_VBO_DrawVBO);
    // The byte offset and the index count are narrowed from size_t to 32 bits, so both must stay
    // within INT32_MAX.
    m_Client.Write(GfxCmdVBODraw{m_Box, channels, int32_t(firstIndexByte), int32_t(indexCount), topology,
                                 firstVertex, vertexCount});
    m_Client.EndCommand(kGfxCmd_VBO_DrawVBO);
}

void ThreadedVBO::DrawCustomIndexed(const VertexChannelBindings& channels, void* indices, int indexCount,
                                    int topology, int vertexRangeBegin, int vertexRangeEnd, int drawVertexCount)
{
    m_Client.PrepareForDraw(false);
    if (!Serializing())
        return GetRealVBO()->DrawCustomIndexed(channels, indices, indexCount, topology, vertexRangeBegin,
                                               vertexRangeEnd, drawVertexCount);
    m_Client.WriteCommand(kGfxCmd_VBO_DrawCustomIndexed);
    m_Client.Write(GfxCmdVBODrawCustomIndexed{m_Box, channels, indexCount, topology, vertexRangeBegin,
                                              vertexRangeEnd, drawVertexCount});
    // Two bytes per index, so 6 indices send 12 bytes. Multiplying as unsigned keeps the largest
    // int count in range: 2147483647 indices make 4294967294 bytes.
    m_Client.WriteStreamingData(indices, unsigned(indexCount) * 2);
    m_Client.EndCommand(kGfxCmd_VBO_DrawCustomIndexed);
}

void ThreadedVBO::Recreate()
{
    if (!Serializing())
        return GetRealVBO()->Recreate();
    m_Client.WriteCommand(kGfxCmd_VBO_Recreate);
    m_Client.Write<const void*>(m_Box);
    m_Client.EndCommand(kGfxCmd_VBO_Recreate);
}

bool ThreadedVBO::MapVertexStream(VertexStreamData& outData, unsigned stream)
{
    if (Serializing())
        return SystemMemoryVBO::MapVertexStream(outData, stream);
    if (stream >= kMaxVertexStreams)
        return false;
    const bool mapped = GetRealVBO()->MapVertexStream(outData, stream);
    // Records the API buffer's answer, so a failed map leaves the stream marked as unmapped.
    m_IsStreamMapped[stream] = mapped;
    return mapped;
}

void ThreadedVBO::UnmapVertexStream(unsigned stream)
{
    if (stream >= kMaxVertexStreams)
        return;
    m_IsStreamMapped[stream] = false;
    if (!Serializing())
        return GetRealVBO()->UnmapVertexStream(stream);
    const StreamInfo& info = m_StreamRecords[stream];
    // The whole stream is sent again, not just the part that changed: a stride of 12 with 100
    // vertices sends 1200 bytes, starting at the stream's offset in the copy. With no copy the
    // command still goes out, with zero bytes and a null pointer.
    const unsigned bytes = m_Copy ? info.stride * unsigned(m_VertexCount) : 0;
    m_Client.WriteCommand(kGfxCmd_VBO_UnmapVertexStream);
    m_Client.Write(GfxCmdVBOStream{m_Box, int32_t(stream), int32_t(bytes)});
    m_Client.WriteStreamingData(m_Copy ? m_Copy + info.offset : nullptr, bytes);
    m_Client.EndCommand(kGfxCmd_VBO_UnmapVertexStream);
}

bool ThreadedVBO::IsVertexBufferLost() const
{
    // While serialising, the answer comes from the local flag, which an upload clears and
    // SetBuffersLost or LoseDynamicBuffers sets, so the query needs nothing from the render
    // thread.
    return Serializing() ? m_VertexBufferLost : GetRealVBO()->IsVertexBufferLost();
}

bool ThreadedVBO::IsIndexBufferLost() const
{
    return Serializing() ? m_IndexBufferLost : GetRealVBO()->IsIndexBufferLost();
}

void ThreadedVBO::SetVertexStreamMode(unsigned stream, int mode)
{
    // Setting the mode a stream already has costs no command. The comparison is made on the stored
    // 8-bit form of the mode.
    if (stream >= kMaxVertexStreams || m_StreamModes[stream] == uint8_t(mode))
        return;
    m_StreamModes[stream] = uint8_t(mode);
    if (!Serializing())
        return GetRealVBO()->SetVertexStreamMode(stream, mode);
    m_Client.WriteCommand(kGfxCmd_VBO_SetVertexStreamMode);
    m_Client.Write(GfxCmdVBOStream{m_Box, int32_t(stream), mode});
    m_Client.EndCommand(kGfxCmd_VBO_SetVertexStreamMode);
}

void ThreadedVBO::SetIndicesDynamic(bool dynamic)
{
    if (m_IndicesDynamic == dynamic)
        return;
    m_IndicesDynamic = dynamic;
    if (!Serializing())
        return GetRealVBO()->SetIndicesDynamic(dynamic);
    m_Client.WriteCommand(kGfxCmd_VBO_SetIndicesDynamic);
    m_Client.Write(GfxCmdVBOFlag{m_Box, dynamic});
    m_Client.EndCommand(kGfxCmd_VBO_SetIndicesDynamic);
}

int ThreadedVBO::GetRuntimeMemorySize() const
{
    // Reads the API object even while serialising, so the buffer may not have been created yet;
    // the size is then reported as 0.
    const VBO* real = GetRealVBO();
    return real ? real->GetRuntimeMemorySize() : 0;
}

int ThreadedVBO::LoseDynamicBuffers()
{
    // A single dynamic stream is enough to mark the whole vertex buffer as lost. The index flag is
    // left alone.
    for (uint8_t mode : m_StreamModes)
        if (mode == kStreamModeDynamic)
            m_VertexBufferLost = true;
    return 2;
}

void ThreadedVBO::SetBuffersLost()
{
    m_VertexBufferLost = true;
    m_IndexBufferLost = true;
}

void ThreadedVBO::UseAsStreamOutput()
{
    if (!Serializing())
        return GetRealVBO()->UseAsStreamOutput();
    m_Client.WriteCommand(kGfxCmd_VBO_UseAsStreamOutput);
    m_Client.Write<const void*>(m_Box);
    m_Client.EndCommand(kGfxCmd_VBO_UseAsStreamOutput);
}

// The dynamic buffer: the main thread fills its own arrays, whose bytes
// travel in the stream, so a chunk never waits for the render thread.

ThreadedDynamicVBO::ThreadedDynamicVBO(GfxDeviceClient& client)
    : m_Client(client), m_Vertices(kMemGfxThread), m_Indices(kMemGfxThread)
{
}

bool ThreadedDynamicVBO::GetChunk(uint32_t channelMask, int maxVertices, int maxIndices, int renderMode,
                                  void** outVertices, void** outIndices)
{
    // Kept for the life of the chunk, so a chunk is released and drawn by the same route that
    // handed out its memory, even if the client's mode changes in between.
    m_Direct = !m_Client.IsSerializing();
    if (m_Direct)
        return m_Client.GetRealDevice()->GetDynamicVBO().GetChunk(channelMask, maxVertices, maxIndices, renderMode,
                                                                  outVertices, outIndices);
    // The chunk's bytes travel in the command stream, whose streamed blocks
    // count their bytes in 32 bits: a chunk past that is refused (the sizes
    // are summed in 64 bits, where they cannot wrap).
    const int stride = GetChannelStride(channelMask);
    // For example, a stride of 24 with 100000000 vertices needs 2400000000 bytes, which is above
    // the limit of 2147483647 and is refused. Negative maxima count as 0.
    const uint64_t wantedVertexBytes = uint64_t(stride) * uint64_t(maxVertices > 0 ? maxVertices : 0);
    const uint64_t wantedIndexBytes = uint64_t(maxIndices > 0 ? maxIndices : 0) * 2;
    if (wantedVertexBytes > kMaxChunkBytes || wantedIndexBytes > kMaxChunkBytes)
    {
        if (outVertices)
            *outVertices = nullptr;
        if (outIndices)
            *outIndices = nullptr;
        return false;
    }
    m_Locked = true;
    m_ChannelMask = channelMask;
    m_RenderMode = renderMode;
    m_Stride = stride;
    m_MaxVertices = maxVertices > 0 ? maxVertices : 0;
    m_MaxIndices = maxIndices > 0 ? maxIndices : 0;
    const size_t vertexBytes = size_t(wantedVertexBytes);
    // The arrays grow but are not shrunk here, so smaller chunks reuse the memory. New space is
    // uninitialised, and old space still holds earlier data, so the caller must write everything
    // it later releases. Vertices are sized in bytes, indices in elements.
    if (m_Vertices.size() < vertexBytes)
        m_Vertices.resize_uninitialized(vertexBytes);
    if (m_Indices.size() < size_t(m_MaxIndices))
        m_Indices.resize_uninitialized(size_t(m_MaxIndices));
    if (outVertices)
        *outVertices = m_Vertices.data();
    if (outIndices)
        *outIndices = m_Indices.data();
    return true;
}

void ThreadedDynamicVBO::ReleaseChunk(int actualVertices, int actualIndices)
{
    if (m_Direct)
        return m_Client.GetRealDevice()->GetDynamicVBO().ReleaseChunk(actualVertices, actualIndices);
    m_Locked = false;
    // Keeps the released counts inside what GetChunk reserved, so the stream never reads past the
    // arrays: with a maximum of 100, a count of 120 becomes 100 and -3 becomes 0.
    actualVertices = std::clamp(actualVertices, 0, m_MaxVertices);
    actualIndices = std::clamp(actualIndices, 0, m_MaxIndices);
    // A chunk that asked for indices but filled none has nothing to draw, while one requested with
    // no indices is valid on its vertices alone: 4 vertices with maxima of 4 and 0 pass, 4
    // vertices and 0 of 6 indices do not.
    m_LastChunkValid = !(actualVertices == 0 || (m_MaxIndices > 0 && actualIndices == 0));
    if (!m_LastChunkValid)
        return;
    m_Client.WriteCommand(kGfxCmd_DynVBO_Chunk);
    m_Client.Write(GfxCmdDynamicChunk{m_ChannelMask, m_Stride, actualVertices, actualIndices, m_RenderMode});
    // The product fits in 32 bits because the clamped count cannot exceed the size GetChunk
    // checked against kMaxChunkBytes.
    m_Client.WriteStreamingData(m_Vertices.data(), unsigned(uint64_t(actualVertices) * uint64_t(m_Stride)));
    if (actualIndices > 0)
        m_Client.WriteStreamingData(m_Indices.data(), unsigned(actualIndices) * 2);
    m_Client.EndCommand(kGfxCmd_DynVBO_Chunk);
}

void ThreadedDynamicVBO::DrawChunk(const VertexChannelBindings& channels)
{
    if (m_Direct)
        return m_Client.GetRealDevice()->GetDynamicVBO().DrawChunk(channels);
    // The draw command carries only the channels and names no chunk, so it is written only if the
    // last release put one in the stream. The flag is not cleared here, so one chunk can be drawn
    // several times.
    if (!m_LastChunkValid)
        return;
    m_Client.PrepareForDraw(false);
    m_Client.WriteCommand(kGfxCmd_DynVBO_DrawChunk);
    m_Client.Write(channels);
    m_Client.EndCommand(kGfxCmd_DynVBO_DrawChunk);
}
