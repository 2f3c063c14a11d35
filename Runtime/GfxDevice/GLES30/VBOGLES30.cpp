#include "Runtime/GfxDevice/GLES30/VBOGLES30.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/GfxDevice/GLES30/DataBufferGLES30.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
// Program input of each attribute.
const int kAttributeInputs[kGLES30AttributeCount] = {kVertexCompVertex,       kVertexCompColor,
                                                     kVertexCompNormal,       kVertexCompTexCoord0,
                                                     kVertexCompTexCoord0 + 1, kVertexCompTexCoord0 + 2,
                                                     kVertexCompTexCoord0 + 3, kVertexCompTexCoord0 + 4,
                                                     kVertexCompTexCoord0 + 5, kVertexCompTexCoord0 + 6,
                                                     kVertexCompTexCoord7};

// Chunks below this many bytes stay in client memory.
const int kPooledChunkBytes = 1024;

int RoundUp64(int bytes)
{
    return (bytes + 63) / 64 * 64;
}

GLenum TopologyMode(int topology)
{
    switch (topology)
    {
    case kPrimitiveTriangleStripDeprecated: return GL_TRIANGLE_STRIP;
    case kPrimitiveLines: return GL_LINES;
    case kPrimitiveLineStrip: return GL_LINE_STRIP;
    case kPrimitivePoints: return GL_POINTS;
    default: return GL_TRIANGLES;
    }
}

int PrimitiveCount(int topology, int count)
{
    switch (topology)
    {
    case kPrimitiveTriangles: return count / 3;
    case kPrimitiveTriangleStripDeprecated: return std::max(count - 2, 0);
    case kPrimitiveQuads: return count / 4 * 2;
    case kPrimitiveLines: return count / 2;
    case kPrimitiveLineStrip: return std::max(count - 1, 0);
    default: return count;
    }
}

BufferManagerGLES30& Pool()
{
    return GetBufferManagerGLES30();
}
} // namespace

int AttributeOfVertexComponentGLES30(int component)
{
    for (int i = 0; i < kGLES30AttributeCount; ++i)
        if (kAttributeInputs[i] == component)
            return i;
    return -1;
}

GLenum VertexFormatTypeGLES30(int format)
{
    switch (format)
    {
    case kChannelFormatFloat16: return GL_HALF_FLOAT;
    case kChannelFormatColor: return GL_UNSIGNED_BYTE;
    case kChannelFormatByte: return GL_BYTE;
    default: return GL_FLOAT;
    }
}

// --- the device's slots ------------------------------------------------------------------------

VBO* GfxDeviceGLES30::CreateVBO()
{
    VBOGLES30* vbo = KAVIO_NEW(VBOGLES30, kMemGfxDevice, *this);
    LinkVBO(vbo);
    return vbo;
}

void GfxDeviceGLES30::DeleteVBO(VBO* vbo)
{
    if (vbo)
        KAVIO_DELETE(static_cast<VBOGLES30*>(vbo), kMemGfxDevice);
}

DynamicVBO& GfxDeviceGLES30::GetDynamicVBO()
{
    if (!m_DynamicVBO)
        m_DynamicVBO = KAVIO_NEW(DynamicVBOGLES30, kMemGfxDevice, *this);
    return *m_DynamicVBO;
}

void GfxDeviceGLES30::DestroyDynamicVBO()
{
    KAVIO_DELETE(m_DynamicVBO, kMemGfxDevice);
    m_DynamicVBO = nullptr;
}

// --- VBOGLES30 --------------------------------------------------------------------------------

VBOGLES30::VBOGLES30(GfxDeviceGLES30& device) : m_Device(device) {}

VBOGLES30::~VBOGLES30()
{
    ReleaseBuffers();
}

void VBOGLES30::ReleaseBuffers()
{
    for (Stream& stream : m_Streams)
    {
        for (DataBufferGLES30*& buffer : stream.buffers)
        {
            Pool().ReleaseBuffer(buffer);
            buffer = nullptr;
        }
        stream.copy.clear();
        stream.ring = 0;
    }
    Pool().ReleaseBuffer(m_IndexBuffer);
    m_IndexBuffer = nullptr;
    m_Indices.clear();
    ResetVertexArrays(true);
}

void VBOGLES30::ResetVertexArrays(bool deleteNames)
{
    for (VertexArrayEntry& entry : m_VertexArrays)
    {
        if (entry.name && deleteNames)
            gGLES3.DeleteVertexArrays(1, &entry.name);
        entry = VertexArrayEntry();
    }
    m_NextVertexArray = 0;
}

int VBOGLES30::GetVertexArrayCount() const
{
    return int(std::count_if(std::begin(m_VertexArrays), std::end(m_VertexArrays),
                             [](const VertexArrayEntry& e) { return e.used; }));
}

void VBOGLES30::UpdateVertexData(const VertexBufferData& data)
{
    for (Stream& stream : m_Streams)
    {
        for (DataBufferGLES30*& buffer : stream.buffers)
        {
            Pool().ReleaseBuffer(buffer);
            buffer = nullptr;
        }
        stream.copy.clear();
        stream.ring = 0;
        stream.channelMask = 0;
        stream.stride = 0;
    }
    ResetVertexArrays(true);
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        const StreamInfo& info = data.streams[s];
        if (!info.channelMask)
            continue;
        Stream& stream = m_Streams[s];
        const int size = int(info.stride) * data.vertexCount;
        const bool dynamic = m_StreamModes[s] == kStreamModeDynamic;
        stream.buffers[0] = Pool().AcquireBuffer(size, dynamic ? kDataBufferDynamicVertex : kDataBufferStaticVertex);
        const uint8_t* bytes = data.buffer && size_t(info.offset) + size_t(size) <= size_t(data.bufferSize)
                                   ? data.buffer + info.offset
                                   : nullptr;
        stream.buffers[0]->Allocate(size, bytes);
        if (bytes)
            stream.copy.assign(bytes, bytes + size);
        else
            stream.copy.assign(size_t(std::max(size, 0)), 0);
        stream.channelMask = info.channelMask;
        stream.stride = int(info.stride);
    }
    m_VertexCount = data.vertexCount;
    std::memcpy(m_Channels, data.channels, sizeof(m_Channels));
}

void VBOGLES30::UpdateIndexData(const IndexBufferData& data)
{
    const int size = data.count * 2;
    if (m_IndexBuffer && m_IndexBuffer->IsInFlight())
    {
        Pool().ReleaseBuffer(m_IndexBuffer);
        m_IndexBuffer = nullptr;
    }
    if (!m_IndexBuffer)
        m_IndexBuffer = Pool().AcquireBuffer(size, m_IndicesDynamic ? kDataBufferDynamicIndex : kDataBufferStaticIndex);
    m_IndexBuffer->Allocate(size, data.indices);
    const uint16_t* indices = static_cast<const uint16_t*>(data.indices);
    if (indices)
        m_Indices.assign(indices, indices + data.count);
    else
        m_Indices.assign(size_t(std::max(data.count, 0)), 0);
}

bool VBOGLES30::MapVertexStream(VertexStreamData& outData, unsigned streamIndex)
{
    if (streamIndex >= kMaxVertexStreams)
        return false;
    Stream& stream = m_Streams[streamIndex];
    const int size = m_VertexCount * stream.stride;
    DataBufferGLES30* current = stream.buffers[stream.ring];
    if (current && current->IsInFlight())
    {
        stream.ring = (stream.ring + 1) % 3;
        if (!stream.buffers[stream.ring])
            stream.buffers[stream.ring] = Pool().AcquireBuffer(size, kDataBufferDynamicVertex);
    }
    DataBufferGLES30* buffer = stream.buffers[stream.ring];
    if (!buffer)
        return false;
    buffer->EnsureSize(size);
    uint8_t* pointer = nullptr;
    if (gGraphicsCaps.gles.useMapBufferRange)
        pointer = static_cast<uint8_t*>(buffer->Map(0, size, GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT));
    if (!pointer)
    {
        stream.copy.resize(size_t(size));
        pointer = stream.copy.data();
    }
    outData.buffer = pointer;
    outData.channelMask = stream.channelMask;
    outData.stride = stream.stride;
    outData.vertexCount = m_VertexCount;
    m_Mapped[streamIndex] = gGraphicsCaps.gles.useMapBufferRange && pointer != stream.copy.data();
    m_IsStreamMapped[streamIndex] = true;
    return true;
}

void VBOGLES30::UnmapVertexStream(unsigned streamIndex)
{
    if (streamIndex >= kMaxVertexStreams)
        return;
    Stream& stream = m_Streams[streamIndex];
    DataBufferGLES30* buffer = stream.buffers[stream.ring];
    if (buffer)
    {
        if (m_Mapped[streamIndex])
            buffer->Unmap();
        else
            buffer->Upload(0, int(stream.copy.size()), stream.copy.data());
    }
    m_Mapped[streamIndex] = false;
    m_IsStreamMapped[streamIndex] = false;
}

GLuint VBOGLES30::GetFeedbackBufferGLES30()
{
    Stream& stream = m_Streams[0];
    const int size = std::max(m_VertexCount * stream.stride, 4);
    auto makeFeedback = [&](DataBufferGLES30*& slot) {
        if (slot && slot->GetUsage() == kDataBufferTransformFeedback)
            return;
        Pool().ReleaseBuffer(slot);
        slot = Pool().AcquireBuffer(size, kDataBufferTransformFeedback);
        slot->EnsureSize(size);
    };
    makeFeedback(stream.buffers[stream.ring]);
    if (stream.buffers[stream.ring]->IsInFlight())
    {
        stream.ring = (stream.ring + 1) % 3;
        makeFeedback(stream.buffers[stream.ring]);
    }
    DataBufferGLES30* buffer = stream.buffers[stream.ring];
    buffer->RecordUse();
    // A new buffer changes what the cached vertex arrays read.
    ResetVertexArrays(true);
    return buffer->GetBuffer();
}

int VBOGLES30::GetRuntimeMemorySize() const
{
    int bytes = m_IndexBuffer ? m_IndexBuffer->GetSize() : 0;
    for (const Stream& stream : m_Streams)
        for (const DataBufferGLES30* buffer : stream.buffers)
            if (buffer)
                bytes += buffer->GetSize();
    return bytes;
}

void VBOGLES30::Recreate()
{
    for (Stream& stream : m_Streams)
    {
        for (DataBufferGLES30*& buffer : stream.buffers)
        {
            if (buffer)
            {
                buffer->ForgetName();
                KAVIO_DELETE(buffer, kMemGfxDevice);
            }
            buffer = nullptr;
        }
        stream.ring = 0;
        if (stream.channelMask)
        {
            const int size = int(stream.copy.size());
            stream.buffers[0] = Pool().AcquireBuffer(size, kDataBufferStaticVertex);
            stream.buffers[0]->Allocate(size, stream.copy.data());
        }
    }
    if (m_IndexBuffer)
    {
        m_IndexBuffer->ForgetName();
        KAVIO_DELETE(m_IndexBuffer, kMemGfxDevice);
        m_IndexBuffer = Pool().AcquireBuffer(int(m_Indices.size() * 2), kDataBufferStaticIndex);
        m_IndexBuffer->Allocate(int(m_Indices.size() * 2), m_Indices.data());
    }
    ResetVertexArrays(false);
}

uint32_t VBOGLES30::RingKey() const
{
    return uint32_t(m_Streams[0].ring) << 24 | uint32_t(m_Streams[1].ring) << 16 | uint32_t(m_Streams[2].ring) << 8 |
           uint32_t(m_Streams[3].ring);
}

VertexAttributeSetupGLES30 VBOGLES30::BuildSetup(const VertexChannelBindings& channels) const
{
    VertexAttributeSetupGLES30 setup;
    const int limit = std::min(gGraphicsCaps.gles.maxAttributes, int(kGLES30AttributeCount));
    auto place = [&](int attribute, int channel) {
        if (attribute < 0 || attribute >= limit || channel < 0 || channel >= kShaderChannelCount)
            return;
        const ChannelInfo& info = m_Channels[channel];
        if (info.dimension == 0 || info.stream >= kMaxVertexStreams)
            return;
        const Stream& stream = m_Streams[info.stream];
        const DataBufferGLES30* buffer = stream.buffers[stream.ring];
        if (!buffer)
            return;
        VertexAttributeGLES30& a = setup.attributes[attribute];
        a.buffer = buffer->GetBuffer();
        a.pointer = reinterpret_cast<const void*>(intptr_t(info.offset));
        a.components = info.format == kChannelFormatColor ? 4 : info.dimension;
        a.type = VertexFormatTypeGLES30(info.format);
        a.normalized = attribute != 0 && (info.format == kChannelFormatColor || info.format == kChannelFormatByte);
        a.stride = stream.stride;
        setup.enabledMask |= 1u << attribute;
    };
    for (int attribute = 0; attribute < kGLES30AttributeCount; ++attribute)
        place(attribute, channels.GetChannel(kAttributeInputs[attribute]));
    if (m_Device.IsTexCoordSet0Routed() || m_Device.IsTexCoordSet1Routed())
    {
        const int units = std::min(8, gGraphicsCaps.maxTexUnits);
        for (int unit = 0; unit < units; ++unit)
        {
            if (m_Device.IsUnitOnTexCoordSet0(unit))
                place(3 + unit, kShaderChannelTexCoord0);
            else if (m_Device.IsUnitOnTexCoordSet1(unit))
                place(3 + unit, kShaderChannelTexCoord1);
        }
    }
    return setup;
}

void VBOGLES30::BindForDraw(const VertexChannelBindings& channels)
{
    const bool routed = m_Device.IsTexCoordSet0Routed() || m_Device.IsTexCoordSet1Routed();
    const VertexAttributeSetupGLES30 setup = BuildSetup(channels);
    m_Device.GetFixedFunction().hasVertexColor = (setup.enabledMask & 2) != 0;
    m_Device.PrepareForDraw(false);
    if (!routed)
    {
        const uint32_t rings = RingKey();
        for (const VertexArrayEntry& entry : m_VertexArrays)
            if (entry.used && entry.rings == rings && entry.channels == channels)
            {
                gGLES3.BindVertexArray(entry.name);
                return;
            }
        VertexArrayEntry& entry = m_VertexArrays[m_NextVertexArray];
        if (!entry.used)
        {
            entry.used = true;
            entry.rings = rings;
            entry.channels = channels;
            gGLES3.GenVertexArrays(1, &entry.name);
            gGLES3.BindVertexArray(entry.name);
            GLuint bound = 0;
            for (int i = 0; i < kGLES30AttributeCount; ++i)
            {
                if (!(setup.enabledMask & (1u << i)))
                    continue;
                const VertexAttributeGLES30& a = setup.attributes[i];
                if (a.buffer != bound)
                {
                    gGLES.BindBuffer(GL_ARRAY_BUFFER, a.buffer);
                    bound = a.buffer;
                }
                gGLES.EnableVertexAttribArray(GLuint(i));
                gGLES.VertexAttribPointer(GLuint(i), a.components, a.type, a.normalized, a.stride, a.pointer);
            }
            gGLES.BindBuffer(GL_ARRAY_BUFFER, 0);
            m_NextVertexArray = (m_NextVertexArray + 1) % 8;
            return;
        }
    }
    gGLES3.BindVertexArray(0);
    m_Device.ApplyVertexAttributes(setup);
}

void VBOGLES30::Submitted()
{
    for (Stream& stream : m_Streams)
        if (DataBufferGLES30* buffer = stream.buffers[stream.ring])
            buffer->SetSubmittedFrame();
    if (m_IndexBuffer)
        m_IndexBuffer->SetSubmittedFrame();
}

void VBOGLES30::DrawIndexed(GLenum mode, DataBufferGLES30* indices, int indexCount, size_t firstIndexByte,
                            int topology, int vertexCount)
{
    gGLES.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices ? indices->GetBuffer() : 0);
    gGLES.DrawElements(mode, indexCount, GL_UNSIGNED_SHORT, reinterpret_cast<const void*>(firstIndexByte));
    m_Device.AddDrawStats(PrimitiveCount(topology, indexCount), vertexCount);
    gGLES.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    gGLES3.BindVertexArray(0);
    Submitted();
}

void VBOGLES30::DrawVBO(const VertexChannelBindings& channels, size_t firstIndexByte, size_t indexCount,
                        int topology, int firstVertex, int vertexCount)
{
    m_Device.GetFixedFunction().topology = topology;
    BindForDraw(channels);
    if (topology == kPrimitiveQuads)
    {
        const size_t first = firstIndexByte / 2;
        const int quads = int(std::min(indexCount, m_Indices.size() - std::min(first, m_Indices.size())) / 4);
        std::vector<uint16_t> triangles(size_t(quads) * 6);
        ExpandQuadIndicesToTriangles(triangles.data(), triangles.size() * 2, m_Indices.data() + first, quads);
        DataBufferGLES30* temporary = Pool().AcquireBuffer(int(triangles.size() * 2), kDataBufferDynamicIndex);
        temporary->Upload(0, int(triangles.size() * 2), triangles.data());
        DrawIndexed(GL_TRIANGLES, temporary, int(triangles.size()), 0, kPrimitiveQuads, vertexCount);
        temporary->SetSubmittedFrame();
        Pool().ReleaseBuffer(temporary);
        return;
    }
    DrawIndexed(TopologyMode(topology), m_IndexBuffer, int(indexCount), firstIndexByte, topology, vertexCount);
}

void VBOGLES30::DrawCustomIndexed(const VertexChannelBindings& channels, void* indices, int indexCount, int topology,
                                  int vertexRangeBegin, int vertexRangeEnd, int drawVertexCount)
{
    m_Device.GetFixedFunction().topology = topology;
    BindForDraw(channels);
    DataBufferGLES30* temporary = Pool().AcquireBuffer(indexCount * 2, kDataBufferDynamicIndex);
    temporary->Upload(0, indexCount * 2, indices);
    DrawIndexed(TopologyMode(topology), temporary, indexCount, 0, topology, drawVertexCount);
    temporary->SetSubmittedFrame();
    Pool().ReleaseBuffer(temporary);
}

// --- DynamicVBOGLES30 ----------------------------------------------------------------------------

DynamicVBOGLES30::~DynamicVBOGLES30()
{
    ReleaseAll();
    Pool().ReleaseBuffer(m_QuadIndices);
}

void DynamicVBOGLES30::ReleaseAll()
{
    if (m_VertexMapped && m_VertexBuffer)
        m_VertexBuffer->Unmap();
    if (m_IndexMapped && m_IndexBuffer)
        m_IndexBuffer->Unmap();
    m_VertexMapped = m_IndexMapped = false;
    Pool().ReleaseBuffer(m_VertexBuffer);
    Pool().ReleaseBuffer(m_IndexBuffer);
    m_VertexBuffer = m_IndexBuffer = nullptr;
}

void DynamicVBOGLES30::Recreate()
{
    m_VertexBuffer = m_IndexBuffer = m_QuadIndices = nullptr;
    m_VertexMapped = m_IndexMapped = false;
}

bool DynamicVBOGLES30::GetChunk(uint32_t channelMask, int maxVertices, int maxIndices, int renderMode,
                                void** outVertices, void** outIndices)
{
    ReleaseAll();
    m_ChannelMask = channelMask;
    m_Stride = GetChannelStride(channelMask);
    m_Mode = renderMode;
    const int vertexBytes = RoundUp64(m_Stride * std::max(maxVertices, 0));
    const int indexBytes = RoundUp64(2 * std::max(maxIndices, 0));
    const bool pooling = gGraphicsCaps.gles.useMapBufferRange && !gGraphicsCaps.gles.preferClientDynamicBuffers;
    const GLbitfield access = GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT | GL_MAP_FLUSH_EXPLICIT_BIT;
    if (pooling && vertexBytes >= kPooledChunkBytes)
    {
        m_VertexBuffer = Pool().AcquireBuffer(vertexBytes, kDataBufferDynamicVertex);
        m_VertexBuffer->EnsureSize(vertexBytes);
        *outVertices = m_VertexBuffer->Map(0, vertexBytes, access);
        m_VertexMapped = *outVertices != nullptr;
    }
    if (!m_VertexMapped)
    {
        if (m_Vertices.size() < size_t(vertexBytes))
            m_Vertices.resize(size_t(vertexBytes));
        *outVertices = m_Vertices.data();
    }
    if (outIndices)
    {
        if (pooling && indexBytes >= kPooledChunkBytes)
        {
            m_IndexBuffer = Pool().AcquireBuffer(indexBytes, kDataBufferDynamicIndex);
            m_IndexBuffer->EnsureSize(indexBytes);
            *outIndices = m_IndexBuffer->Map(0, indexBytes, access);
            m_IndexMapped = *outIndices != nullptr;
        }
        if (!m_IndexMapped)
        {
            if (m_Indices.size() < size_t(indexBytes))
                m_Indices.resize(size_t(indexBytes));
            *outIndices = m_Indices.data();
        }
    }
    return true;
}

void DynamicVBOGLES30::ReleaseChunk(int actualVertices, int actualIndices)
{
    const int vertexBytes = RoundUp64(m_Stride * std::max(actualVertices, 0));
    if (m_VertexMapped)
    {
        m_VertexBuffer->FlushMapped(0, vertexBytes);
        m_VertexBuffer->Unmap();
        m_VertexMapped = false;
    }
    else if (vertexBytes >= kPooledChunkBytes)
    {
        Pool().ReleaseBuffer(m_VertexBuffer);
        m_VertexBuffer = Pool().AcquireBuffer(vertexBytes, kDataBufferDynamicVertex);
        m_VertexBuffer->Upload(0, vertexBytes, m_Vertices.data());
    }
    const int indexBytes = RoundUp64(2 * std::max(actualIndices, 0));
    if (m_IndexMapped)
    {
        m_IndexBuffer->FlushMapped(0, indexBytes);
        m_IndexBuffer->Unmap();
        m_IndexMapped = false;
    }
    else if (indexBytes >= kPooledChunkBytes)
    {
        Pool().ReleaseBuffer(m_IndexBuffer);
        m_IndexBuffer = Pool().AcquireBuffer(indexBytes, kDataBufferDynamicIndex);
        m_IndexBuffer->Upload(0, indexBytes, m_Indices.data());
    }
    m_VertexCount = actualVertices;
    m_IndexCount = actualIndices;
}

void DynamicVBOGLES30::DrawChunk(const VertexChannelBindings& channels)
{
    // Offsets accumulate over the mask in channel order.
    int offsets[kShaderChannelCount] = {};
    int offset = 0;
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
    {
        offsets[channel] = offset;
        if (m_ChannelMask & (1u << channel))
            offset += GetDefaultChannelByteSize(channel);
    }
    VertexAttributeSetupGLES30 setup;
    const GLuint buffer = m_VertexBuffer ? m_VertexBuffer->GetBuffer() : 0;
    const uint8_t* base = m_VertexBuffer ? nullptr : m_Vertices.data();
    const int limit = std::min(gGraphicsCaps.gles.maxAttributes, int(kGLES30AttributeCount));
    for (int attribute = 0; attribute < limit; ++attribute)
    {
        const int channel = channels.GetChannel(kAttributeInputs[attribute]);
        if (channel < 0 || channel >= kShaderChannelCount || !(m_ChannelMask & (1u << channel)))
            continue;
        VertexAttributeGLES30& a = setup.attributes[attribute];
        a.buffer = buffer;
        a.pointer = base ? static_cast<const void*>(base + offsets[channel])
                         : reinterpret_cast<const void*>(intptr_t(offsets[channel]));
        const int format = GetDefaultChannelFormat(channel);
        a.components = format == kChannelFormatColor ? 4 : GetDefaultChannelDimension(channel);
        a.type = VertexFormatTypeGLES30(format);
        a.normalized = attribute != 0 && (format == kChannelFormatColor || format == kChannelFormatByte);
        a.stride = m_Stride;
        setup.enabledMask |= 1u << attribute;
    }
    FixedFunctionRecordGLES& ff = m_Device.GetFixedFunction();
    ff.topology = m_Mode == 1 || m_Mode == 3 ? kPrimitiveTriangleStripDeprecated
                  : m_Mode == 4             ? kPrimitiveLines
                  : m_Mode == 5             ? kPrimitivePoints
                                            : kPrimitiveTriangles;
    ff.hasVertexColor = (setup.enabledMask & 2) != 0;
    m_Device.PrepareForDraw(false);
    gGLES3.BindVertexArray(0);
    m_Device.ApplyVertexAttributes(setup);

    const GLuint indexBuffer = m_IndexBuffer ? m_IndexBuffer->GetBuffer() : 0;
    const void* indices = m_IndexBuffer ? nullptr : static_cast<const void*>(m_Indices.data());
    int primitives = 0;
    switch (m_Mode)
    {
    case 1:
        gGLES.DrawArrays(GL_TRIANGLE_STRIP, 0, m_VertexCount);
        primitives = m_VertexCount - 2;
        break;
    case 2:
    {
        const int quads = m_VertexCount / 4;
        std::vector<uint16_t> quadIndices(size_t(quads) * 6);
        for (int q = 0; q < quads; ++q)
        {
            const uint16_t v = uint16_t(q * 4);
            const uint16_t six[6] = {uint16_t(v + 1), uint16_t(v + 2), v, uint16_t(v + 2), uint16_t(v + 3), v};
            std::memcpy(&quadIndices[size_t(q) * 6], six, sizeof(six));
        }
        m_QuadIndices = Pool().AcquireBuffer(quads * 12, kDataBufferStaticVertex);
        m_QuadIndices->Upload(0, quads * 12, quadIndices.data());
        gGLES.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_QuadIndices->GetBuffer());
        gGLES.DrawElements(GL_TRIANGLES, quads * 6, GL_UNSIGNED_SHORT, nullptr);
        primitives = m_VertexCount / 2;
        break;
    }
    default:
    {
        const GLenum mode = m_Mode == 3 ? GL_TRIANGLE_STRIP : m_Mode == 4 ? GL_LINES : m_Mode == 5 ? GL_POINTS
                                                                                                   : GL_TRIANGLES;
        gGLES.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
        gGLES.DrawElements(mode, m_IndexCount, GL_UNSIGNED_SHORT, indices);
        primitives = m_Mode == 3   ? std::max(m_IndexCount - 2, 0)
                     : m_Mode == 4 ? m_IndexCount
                     : m_Mode == 5 ? 2 * m_IndexCount
                                   : m_IndexCount / 3;
        break;
    }
    }
    gGLES.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    m_Device.AddDrawStats(primitives, m_VertexCount);
    for (DataBufferGLES30* used : {m_VertexBuffer, m_IndexBuffer, m_QuadIndices})
        if (used)
            used->SetSubmittedFrame();
    ReleaseAll();
    Pool().ReleaseBuffer(m_QuadIndices);
    m_QuadIndices = nullptr;
}
