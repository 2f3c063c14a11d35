/*
 * Draws indexed meshes, per-frame dynamic chunks and recorded immediate-mode geometry through
 * desktop OpenGL. An array draw clears usedInputs, points its inputs through SetChannelPointer,
 * which marks them, lets ApplyVertexArrayState switch only the arrays whose state differs, then
 * calls PrepareForDraw and issues the GL call. Mesh data lives in one vertex buffer and one index
 * buffer, while dynamic chunks and immediate records stay in client memory and are drawn with both
 * buffer targets unbound. The bindings cached in m_VertexArrays are shared by all these paths, so
 * binds and deletions must keep them in step with GL.
 */
#include "Runtime/GfxDevice/OpenGL/VBOGL.h"

#include <cstring>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Utilities/LogAssert.h"

namespace
{
// An unknown format is logged and gives 0, which GL does not accept as a vertex type.
GLenum ChannelTypeGL(int format)
{
    switch (format)
    {
    case kChannelFormatFloat: return GL_FLOAT;
    case kChannelFormatFloat16: return GL_HALF_FLOAT;
    case kChannelFormatColor: return GL_UNSIGNED_BYTE;
    case kChannelFormatByte: return GL_BYTE;
    default: PrintToLog("Unknown channel format!\n"); return 0;
    }
}

// Feeds the frame statistics only. Integer division drops an incomplete tail: 10 triangle indices
// count as 3 primitives.
int PrimitivesOf(int topology, int count)
{
    switch (topology)
    {
    case kPrimitiveTriangles: return count / 3;
    case kPrimitiveTriangleStripDeprecated: return count - 2;
    case kPrimitiveQuads: return count / 4;
    case kPrimitiveLines: return count / 2;
    case kPrimitiveLineStrip: return count - 1;
    case kPrimitivePoints: return count;
    default: return 0;
    }
}

// The fixed layout of the dynamic buffer's vertices, per channel in order.
const int kDynamicChannelDimensions[kShaderChannelCount] = {3, 3, 4, 2, 2, 4};
// Colours are four bytes and the other channels floats. Both tables are indexed by shader channel
// and must agree with the layout the caller writes into a chunk.
const GLenum kDynamicChannelTypes[kShaderChannelCount] = {GL_FLOAT, GL_FLOAT, GL_UNSIGNED_BYTE,
                                                          GL_FLOAT, GL_FLOAT, GL_FLOAT};
} // namespace

GLenum GetGLPrimitive(int topology)
{
    // Indexed by the topology value itself, so the order is fixed; a value outside 0 to 5 draws as
    // triangles.
    static const GLenum kPrimitives[] = {GL_TRIANGLES, GL_TRIANGLE_STRIP, GL_QUADS,
                                         GL_LINES,     GL_LINE_STRIP,     GL_POINTS};
    return topology >= 0 && topology <= kPrimitivePoints ? kPrimitives[topology] : GL_TRIANGLES;
}

// Walks the indices in steps of one piece less the overlap. With 100000 indices, triangles go out
// as 63000 and 37000; a triangle strip sends 63000, then restarts at 62998 and sends 37002. 63000
// divides by 2, 3 and 4, so lines, triangles and quads are not cut in the middle.
void DrawIndexedInPiecesGL(GLenum mode, int topology, const void* indices, size_t indexCount)
{
    // A strip's next triangle needs the two vertices before it, a line strip's next segment one.
    // The strip step of 62998 is even, which keeps the winding of the triangles unchanged across
    // pieces.
    const size_t overlap = topology == kPrimitiveTriangleStripDeprecated ? 2 : (topology == kPrimitiveLineStrip ? 1 : 0);
    // Integer arithmetic, because the value may be a byte offset into the bound element buffer and
    // not a real address.
    const uintptr_t base = reinterpret_cast<uintptr_t>(indices);
    size_t start = 0;
    for (;;)
    {
        const size_t remaining = indexCount - start;
        const size_t count = remaining < size_t(kGLMaxIndicesPerDraw) ? remaining : size_t(kGLMaxIndicesPerDraw);
        gGL.DrawElements(mode, GLsizei(count), GL_UNSIGNED_SHORT,
                         reinterpret_cast<const void*>(base + start * sizeof(uint16_t)));
        // Tested before the advance: stepping back by the overlap after the last piece of a strip
        // would leave two indices to send again, without end.
        if (start + count >= indexCount)
            break;
        start += count - overlap;
    }
}

// The device's vertex-array set-up.

void GfxDeviceGL::BindArrayBuffer(GLuint buffer)
{
    // The cache holds only while array buffer binds go through here or UnbindVertexBuffers; a bind
    // sent directly would make a later needed one be skipped.
    if (m_VertexArrays.arrayBuffer != buffer)
    {
        gGL.BindBuffer(GL_ARRAY_BUFFER, buffer);
        m_VertexArrays.arrayBuffer = buffer;
    }
}

void GfxDeviceGL::BindElementBuffer(GLuint buffer)
{
    if (m_VertexArrays.elementBuffer != buffer)
    {
        gGL.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer);
        m_VertexArrays.elementBuffer = buffer;
    }
}

// Sends both binds whatever the cache says. With buffer 0 bound, GL reads the pointers it is given
// as client memory addresses, which dynamic chunks rely on.
void GfxDeviceGL::UnbindVertexBuffers()
{
    gGL.BindBuffer(GL_ARRAY_BUFFER, 0);
    gGL.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    m_VertexArrays.arrayBuffer = 0;
    m_VertexArrays.elementBuffer = 0;
}

// GL records the array buffer bound at the time of the pointer call, so the right buffer, or 0 for
// client memory, must be bound before this. Marking the input in usedInputs is what makes
// ApplyVertexArrayState enable its array.
void GfxDeviceGL::SetChannelPointer(int input, const void* address, int stride, int components, GLenum type)
{
    if (input == kVertexCompVertex)
        gGL.VertexPointer(components, type, stride, address);
    else if (input == kVertexCompColor)
        gGL.ColorPointer(components, type, stride, address);
    else if (input == kVertexCompNormal)
        gGL.NormalPointer(type, stride, address);
    else if (input == kVertexCompTexCoord)
    {
        // Returns before the input is marked as used, so no array is switched on for it.
        PrintToLog("Warning: unspecified texcoord bound\n");
        return;
    }
    else if (input >= kVertexCompTexCoord0 && input <= kVertexCompTexCoord7)
    {
        // The texture coordinate pointer applies to the active client unit, so the unit is chosen
        // first; with a single coordinate set there is nothing to choose.
        if (gGraphicsCaps.maxTexCoords > 1)
            gGL.ClientActiveTexture(GL_TEXTURE0 + (input - kVertexCompTexCoord0));
        // Generic attributes below are passed as normalised, so integer types reach the program
        // scaled to the unit range, while float data is unaffected.
        gGL.TexCoordPointer(components, type, stride, address);
    }
    else if (input >= kVertexCompAttrib0 && input <= kVertexCompAttrib15)
        gGL.VertexAttribPointer(GLuint(input - kVertexCompAttrib0), components, type, GL_TRUE, stride, address);
    else
        return;
    m_VertexArrays.usedInputs |= 1u << input;
}

namespace
{
// Switches one input's client state.
void SwitchInput(int input, bool on)
{
    GLenum array = 0;
    if (input == kVertexCompVertex)
        array = GL_VERTEX_ARRAY;
    else if (input == kVertexCompColor)
        array = GL_COLOR_ARRAY;
    else if (input == kVertexCompNormal)
        array = GL_NORMAL_ARRAY;
    else if (input >= kVertexCompTexCoord0 && input <= kVertexCompTexCoord7)
    {
        // Client state for coordinate arrays is held per unit, so the switch below acts on the
        // unit selected here.
        if (gGraphicsCaps.maxTexCoords > 1)
            gGL.ClientActiveTexture(GL_TEXTURE0 + (input - kVertexCompTexCoord0));
        array = GL_TEXTURE_COORD_ARRAY;
    }
    else
    {
        // Inputs that are neither fixed arrays nor coordinate sets are taken as generic
        // attributes, which have their own enable calls.
        const GLuint attribute = GLuint(input - kVertexCompAttrib0);
        if (on)
            gGL.EnableVertexAttribArray(attribute);
        else
            gGL.DisableVertexAttribArray(attribute);
        return;
    }
    if (on)
        gGL.EnableClientState(array);
    else
        gGL.DisableClientState(array);
}

// Whether the device has the input at all (texture sets and attributes
// beyond the driver's counts do not exist).
bool InputExists(int input)
{
    // Position, colour and normal are taken to exist on every device; the other ranges are checked
    // against the driver's counts.
    if (input >= kVertexCompVertex && input <= kVertexCompNormal)
        return true;
    if (input >= kVertexCompTexCoord0 && input <= kVertexCompTexCoord7)
        return input - kVertexCompTexCoord0 < gGraphicsCaps.maxTexCoords;
    if (input >= kVertexCompAttrib0 && input <= kVertexCompAttrib15)
        return input - kVertexCompAttrib0 < gGraphicsCaps.gl.vertexAttribCount;
    return false;
}
} // namespace

// Brings the enabled arrays in line with usedInputs, which the caller has cleared and refilled for
// this draw. The two tests differ on purpose: an entry that is neither 0 nor 1 counts as out of
// date in both loops, so the call is sent whichever state is wanted.
void GfxDeviceGL::ApplyVertexArrayState()
{
    VertexArrayStateGL& v = m_VertexArrays;
    // Arrays left on from an earlier draw go off first; GL would otherwise still fetch from their
    // old pointers, which may belong to a deleted buffer or to freed client memory.
    for (int input = 1; input < kVertexCompCount; ++input)
        if (!(v.usedInputs & (1u << input)) && v.enabled[input] != 0 && InputExists(input))
        {
            SwitchInput(input, false);
            v.enabled[input] = 0;
        }
    for (int input = 1; input < kVertexCompCount; ++input)
        if ((v.usedInputs & (1u << input)) && v.enabled[input] != 1)
        {
            SwitchInput(input, true);
            v.enabled[input] = 1;
        }
}

VBO* GfxDeviceGL::CreateVBO()
{
    VBO* vbo = KAVIO_NEW(VBOGL, kMemVertexData, *this);
    LinkVBO(vbo);
    return vbo;
}

void GfxDeviceGL::DeleteVBO(VBO* vbo)
{
    KAVIO_DELETE(vbo, kMemVertexData);
}

// Created on first use and kept until DestroyDynamicVBO, whose reset to null lets a later call
// create a new one.
DynamicVBO& GfxDeviceGL::GetDynamicVBO()
{
    if (!m_State.dynamicVBO)
        m_State.dynamicVBO = KAVIO_NEW(DynamicVBOGL, kMemDynamicGeometry, *this);
    return *m_State.dynamicVBO;
}

void GfxDeviceGL::DestroyDynamicVBO()
{
    KAVIO_DELETE(m_State.dynamicVBO, kMemDynamicGeometry);
    m_State.dynamicVBO = nullptr;
}

// VBOGL.

VBOGL::VBOGL(GfxDeviceGL& device) : m_Device(device) {}

VBOGL::~VBOGL()
{
    // GL resets a binding to 0 when the bound buffer is deleted, and may hand the same name out
    // again. Clearing the cache keeps a new buffer with that name from being taken as already
    // bound.
    VertexArrayStateGL& v = m_Device.GetVertexArrayState();
    if (m_VertexBuffer)
    {
        if (v.arrayBuffer == m_VertexBuffer)
            v.arrayBuffer = 0;
        gGL.DeleteBuffers(1, &m_VertexBuffer);
    }
    if (m_IndexBuffer)
    {
        if (v.elementBuffer == m_IndexBuffer)
            v.elementBuffer = 0;
        gGL.DeleteBuffers(1, &m_IndexBuffer);
    }
}

// Replaces the layout and the whole vertex store together, so a later map or draw sees offsets
// that fit the new data.
void VBOGL::UpdateVertexData(const VertexBufferData& data)
{
    std::memcpy(m_Channels, data.channels, sizeof(m_Channels));
    std::memcpy(m_StreamInfo, data.streams, sizeof(m_StreamInfo));
    const int mode = m_StreamModes[0];
    // Only stream 0's mode decides the usage hint. A no-access mesh starts as static and turns
    // dynamic on its second upload, when the buffer already exists.
    const bool dynamic = mode == kStreamModeDynamic || (mode == kStreamModeNoAccess && m_VertexBuffer != 0);
    if (!m_VertexBuffer)
        gGL.GenBuffers(1, &m_VertexBuffer);
    m_Device.BindArrayBuffer(m_VertexBuffer);
    // Without source data the store is given size 0, and MapVertexStream then refuses its streams.
    const int size = data.buffer && data.bufferSize > 0 ? data.bufferSize : 0;
    gGL.BufferData(GL_ARRAY_BUFFER, size, data.buffer, dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
    m_VertexDataSize = size;
    m_VertexCount = data.vertexCount > 0 ? data.vertexCount : 0;
}

// An empty or null upload keeps the GL buffer but sets the size to 0, which makes DrawVBO return
// early.
void VBOGL::UpdateIndexData(const IndexBufferData& data)
{
    const int count = data.count > 0 ? data.count : 0;
    const int bytes = data.indices ? count * int(sizeof(uint16_t)) : 0;
    if (bytes > 0)
    {
        if (m_IndexBuffer)
        {
            m_Device.BindElementBuffer(m_IndexBuffer);
            // Giving the buffer a fresh store before mapping lets the driver hand out new memory
            // while earlier draws still read the old one. An index buffer that is uploaded again
            // also moves from the static to the dynamic hint.
            gGL.BufferData(GL_ELEMENT_ARRAY_BUFFER, bytes, nullptr, GL_DYNAMIC_DRAW);
        }
        else
        {
            gGL.GenBuffers(1, &m_IndexBuffer);
            m_Device.BindElementBuffer(m_IndexBuffer);
            gGL.BufferData(GL_ELEMENT_ARRAY_BUFFER, bytes, nullptr, GL_STATIC_DRAW);
        }
        if (void* mapped = gGL.MapBuffer(GL_ELEMENT_ARRAY_BUFFER, GL_WRITE_ONLY))
        {
            std::memcpy(mapped, data.indices, size_t(bytes));
            gGL.UnmapBuffer(GL_ELEMENT_ARRAY_BUFFER);
        }
    }
    m_IndexDataSize = bytes;
}

// Maps one stream's range for writing. All streams share a single buffer, and GL allows one
// mapping of a buffer at a time, so a stream must be unmapped before the next is mapped.
bool VBOGL::MapVertexStream(VertexStreamData& outData, unsigned stream)
{
    if (stream >= kMaxVertexStreams || !m_VertexBuffer)
        return false;
    const StreamInfo& info = m_StreamInfo[stream];
    const size_t size = size_t(info.stride) * size_t(m_VertexCount);
    // The range must lie inside the uploaded store: 100 vertices of stride 24 at offset 1200 need
    // 3600 bytes.
    if (size == 0 || size_t(info.offset) + size > size_t(m_VertexDataSize))
        return false;
    m_IsStreamMapped[stream] = true;
    m_Device.BindArrayBuffer(m_VertexBuffer);
    // Another stream with channels has its data in the same buffer, so discarding the entire store
    // would lose it.
    bool shared = false;
    for (unsigned other = 0; other < kMaxVertexStreams; ++other)
        if (other != stream && m_StreamInfo[other].channelMask != 0)
            shared = true;
    const bool dynamic = m_StreamModes[stream] == kStreamModeDynamic;
    void* mapped = nullptr;
    if (gGraphicsCaps.gl.hasArbMapBufferRange && gGL.MapBufferRange)
    {
        GLbitfield access = GL_MAP_WRITE_BIT;
        // Non-dynamic streams discard the old bytes, the range alone when shared, so the driver
        // need not wait for draws using them. A dynamic stream is mapped without this, and bytes
        // the caller leaves alone keep their values.
        if (!dynamic)
            access |= shared ? GL_MAP_INVALIDATE_RANGE_BIT : GL_MAP_INVALIDATE_BUFFER_BIT;
        mapped = gGL.MapBufferRange(GL_ARRAY_BUFFER, GLintptr(info.offset), GLsizeiptr(size), access);
    }
    else
    {
        // The older call cannot discard a range, so the store is replaced only when no other
        // stream lives in it.
        if (!dynamic && !shared)
            gGL.BufferData(GL_ARRAY_BUFFER, m_VertexDataSize, nullptr, GL_DYNAMIC_DRAW);
        // This call maps from the start of the buffer, so the stream's offset is added by hand.
        if (uint8_t* whole = static_cast<uint8_t*>(gGL.MapBuffer(GL_ARRAY_BUFFER, GL_WRITE_ONLY)))
            mapped = whole + info.offset;
    }
    if (!mapped)
    {
        m_IsStreamMapped[stream] = false;
        return false;
    }
    outData.buffer = static_cast<uint8_t*>(mapped);
    outData.channelMask = info.channelMask;
    outData.stride = int(info.stride);
    outData.vertexCount = m_VertexCount;
    return true;
}

void VBOGL::UnmapVertexStream(unsigned stream)
{
    if (stream >= kMaxVertexStreams)
        return;
    m_IsStreamMapped[stream] = false;
    // Unmapping acts on the bound buffer, and other draws may have changed the binding since the
    // map.
    m_Device.BindArrayBuffer(m_VertexBuffer);
    gGL.UnmapBuffer(GL_ARRAY_BUFFER);
}

void VBOGL::DrawVBO(const VertexChannelBindings& channels, size_t firstIndexByte, size_t indexCount, int topology,
                    int firstVertex, int vertexCount)
{
    if (m_IndexDataSize == 0 || !m_IndexBuffer)
        return;
    // Indices past the stored ones are not drawn.
    if (firstIndexByte > size_t(m_IndexDataSize))
        return;
    // With 600 bytes stored and a start at byte 400, 100 indices remain, and a larger request is
    // cut to that.
    const size_t available = (size_t(m_IndexDataSize) - firstIndexByte) / sizeof(uint16_t);
    if (indexCount > available)
        indexCount = available;
    m_Device.BindElementBuffer(m_IndexBuffer);
    // With the element buffer bound, GL reads this pointer as a byte offset.
    Draw(channels, reinterpret_cast<const void*>(firstIndexByte), indexCount, topology, vertexCount);
}

void VBOGL::DrawCustomIndexed(const VertexChannelBindings& channels, void* indices, int indexCount, int topology,
                              int vertexRangeBegin, int vertexRangeEnd, int drawVertexCount)
{
    if (!indices || indexCount <= 0)
        return;
    // With no element buffer bound, GL reads the indices straight from the caller's memory.
    m_Device.BindElementBuffer(0);
    Draw(channels, indices, size_t(indexCount), topology, drawVertexCount);
}

// Common end of both mesh draws. The caller has already bound the element buffer, or 0, to match
// what the indices pointer means; vertexCount goes only into the statistics.
void VBOGL::Draw(const VertexChannelBindings& channels, const void* indices, size_t indexCount, int topology,
                 int vertexCount)
{
    if (indexCount == 0)
        return;
    m_Device.BindArrayBuffer(m_VertexBuffer);
    // Starts from an empty set, so inputs skipped below have their arrays switched off by
    // ApplyVertexArrayState.
    m_Device.GetVertexArrayState().usedInputs = 0;
    for (int input = 1; input < kVertexCompCount; ++input)
    {
        const int channel = channels.GetChannel(input);
        if (channel < 0 || channel >= kShaderChannelCount || m_Channels[channel].dimension == 0)
            continue;
        const ChannelInfo& info = m_Channels[channel];
        if (info.stream >= kMaxVertexStreams)
            continue;
        const StreamInfo& stream = m_StreamInfo[info.stream];
        // A colour channel is always read as four bytes, whatever dimension it records.
        const int components = info.format == kChannelFormatColor ? 4 : info.dimension;
        // The address is the offset from the start of the vertex buffer bound above: stream offset
        // plus the channel's offset within a vertex.
        m_Device.SetChannelPointer(input, reinterpret_cast<const void*>(uintptr_t(stream.offset + info.offset)),
                                   int(stream.stride), components, ChannelTypeGL(info.format));
    }
    m_Device.ApplyVertexArrayState();
    m_Device.PrepareForDraw(false);
    DrawIndexedInPiecesGL(GetGLPrimitive(topology), topology, indices, indexCount);
    m_Device.GetFrameStats().AddDrawCall(PrimitivesOf(topology, int(indexCount)), vertexCount);
}

// DynamicVBOGL.

DynamicVBOGL::~DynamicVBOGL()
{
    if (m_Vertices)
        KAVIO_FREE(kMemDynamicGeometry, m_Vertices);
    if (m_Indices)
        KAVIO_FREE(kMemDynamicGeometry, m_Indices);
}

// Hands out memory that grows on demand and is kept between chunks. A new chunk reuses the same
// memory, so the previous one must have been drawn by then.
bool DynamicVBOGL::GetChunk(uint32_t channelMask, int maxVertices, int maxIndices, int renderMode,
                            void** outVertices, void** outIndices)
{
    m_Locked = true;
    m_ChannelMask = channelMask & kShaderChannelsAll;
    m_RenderMode = renderMode;
    m_Stride = GetChannelStride(m_ChannelMask);
    // A request for no vertices still gets room for eight.
    m_MaxVertices = maxVertices > 0 ? maxVertices : 8;
    const size_t vertexBytes = size_t(m_MaxVertices) * size_t(m_Stride);
    if (vertexBytes > m_VertexCapacity)
    {
        // Freed before the new allocation and not copied, since a chunk starts with no contents to
        // keep.
        if (m_Vertices)
            KAVIO_FREE(kMemDynamicGeometry, m_Vertices);
        m_Vertices = static_cast<uint8_t*>(KAVIO_MALLOC(kMemDynamicGeometry, vertexBytes));
        m_VertexCapacity = vertexBytes;
    }
    *outVertices = m_Vertices;
    m_MaxIndices = 0;
    if (outIndices)
        *outIndices = nullptr;
    // Strips and quads draw their vertices in order, so they get no index memory and the caller
    // sees a null index pointer.
    if (renderMode != kDynamicGLTriangleStrip && renderMode != kDynamicGLQuads && maxIndices > 0)
    {
        m_MaxIndices = maxIndices;
        const size_t indexBytes = size_t(maxIndices) * sizeof(uint16_t);
        if (indexBytes > m_IndexCapacity)
        {
            if (m_Indices)
                KAVIO_FREE(kMemDynamicGeometry, m_Indices);
            m_Indices = static_cast<uint16_t*>(KAVIO_MALLOC(kMemDynamicGeometry, indexBytes));
            m_IndexCapacity = indexBytes;
        }
        if (outIndices)
            *outIndices = m_Indices;
    }
    return true;
}

// Fixes the counts DrawChunk uses and works out where each channel starts. Vertices are
// interleaved: the first present channel starts at byte 0, and each later one follows the bytes of
// those before it.
void DynamicVBOGL::ReleaseChunk(int actualVertices, int actualIndices)
{
    m_Locked = false;
    // Never more than the chunk handed out.
    m_VertexCount = actualVertices < 0 ? 0 : (actualVertices > m_MaxVertices ? m_MaxVertices : actualVertices);
    m_IndexCount = actualIndices < 0 ? 0 : (actualIndices > m_MaxIndices ? m_MaxIndices : actualIndices);
    const bool indexed = m_RenderMode != kDynamicGLTriangleStrip && m_RenderMode != kDynamicGLQuads;
    if (m_VertexCount == 0 || (indexed && m_IndexCount == 0))
    {
        // An empty mask is how DrawChunk knows there is nothing to draw.
        m_ChannelMask = 0;
        return;
    }
    uint8_t* address = m_Vertices;
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
    {
        m_ChannelAddresses[channel] = nullptr;
        if (m_ChannelMask & (1u << channel))
        {
            m_ChannelAddresses[channel] = address;
            address += GetDefaultChannelByteSize(channel);
        }
    }
}

// Leaves the chunk as it is, so the same chunk can be drawn again with other bindings until the
// next GetChunk.
void DynamicVBOGL::DrawChunk(const VertexChannelBindings& channels)
{
    if (m_ChannelMask == 0)
        return;
    // The channel addresses and the indices are client memory, which GL would take for buffer
    // offsets if a buffer were still bound.
    m_Device.UnbindVertexBuffers();
    m_Device.GetVertexArrayState().usedInputs = 0;
    for (int input = 1; input < kVertexCompCount; ++input)
    {
        const int channel = channels.GetChannel(input);
        if (channel < 0 || channel >= kShaderChannelCount || !(m_ChannelMask & (1u << channel)))
            continue;
        m_Device.SetChannelPointer(input, m_ChannelAddresses[channel], m_Stride, kDynamicChannelDimensions[channel],
                                   kDynamicChannelTypes[channel]);
    }
    m_Device.ApplyVertexArrayState();
    m_Device.PrepareForDraw(false);
    int primitives = 0;
    switch (m_RenderMode)
    {
    case kDynamicGLTriangleStrip:
        gGL.DrawArrays(GL_TRIANGLE_STRIP, 0, m_VertexCount);
        primitives = m_VertexCount - 2;
        break;
    case kDynamicGLQuads:
        gGL.DrawArrays(GL_QUADS, 0, m_VertexCount);
        // Each quad counts as two triangles: 8 vertices give 4.
        primitives = m_VertexCount / 2;
        break;
    case kDynamicGLIndexedStrip:
        gGL.DrawElements(GL_TRIANGLE_STRIP, m_IndexCount, GL_UNSIGNED_SHORT, m_Indices);
        primitives = m_IndexCount - 2;
        break;
    case kDynamicGLIndexedLines:
        gGL.DrawElements(GL_LINES, m_IndexCount, GL_UNSIGNED_SHORT, m_Indices);
        primitives = m_IndexCount / 2;
        break;
    case kDynamicGLIndexedPoints:
        gGL.DrawElements(GL_POINTS, m_IndexCount, GL_UNSIGNED_SHORT, m_Indices);
        primitives = m_IndexCount;
        break;
    default:
        gGL.DrawElements(GL_TRIANGLES, m_IndexCount, GL_UNSIGNED_SHORT, m_Indices);
        primitives = m_IndexCount / 3;
        break;
    }
    m_Device.GetFrameStats().AddDrawCall(primitives, m_VertexCount);
}

// Immediate mode.

namespace
{
enum ImmediateRecordType : uint32_t
{
    kImmediateVertex = 0,
    kImmediateNormal = 1,
    kImmediateColor = 2,
    kImmediateTexCoordAll = 3,
    kImmediateTexCoord = 4
};

// Records are packed back to back: a 4-byte type, a 4-byte unit when one is given, then the
// floats. A vertex takes 16 bytes, a colour 20, a coordinate for one unit 20. ImmediateEnd must
// read exactly the same sizes, because no record stores its length.
void AppendRecord(dynamic_array<uint8_t>& buffer, uint32_t type, const float* values, int count, int unit = -1)
{
    const size_t bytes = sizeof(uint32_t) * (1 + (unit >= 0 ? 1 : 0)) + sizeof(float) * size_t(count);
    const size_t at = buffer.size();
    // At least doubles the capacity, so a long run of small records does not reallocate each time:
    // a full 64-byte buffer that needs 80 grows to 128.
    if (at + bytes > buffer.capacity())
        buffer.reserve((at + bytes) > buffer.capacity() * 2 ? at + bytes : buffer.capacity() * 2);
    buffer.resize_uninitialized(at + bytes);
    uint8_t* p = buffer.data() + at;
    std::memcpy(p, &type, sizeof(type));
    p += sizeof(type);
    if (unit >= 0)
    {
        const int32_t u = unit;
        std::memcpy(p, &u, sizeof(u));
        p += sizeof(u);
    }
    std::memcpy(p, values, sizeof(float) * size_t(count));
}
} // namespace

void GfxDeviceGL::ImmediateBegin(int primitiveType)
{
    m_State.immediateMode = primitiveType;
    dynamic_array<uint8_t>& buffer = m_State.immediateBuffer;
    // Drops records left by a Begin that had no matching End, so they do not join the new
    // primitive.
    buffer.clear();
    buffer.shrink_to_fit();
}

void GfxDeviceGL::ImmediateVertex(float x, float y, float z)
{
    const float v[3] = {x, y, z};
    AppendRecord(m_State.immediateBuffer, kImmediateVertex, v, 3);
}

void GfxDeviceGL::ImmediateNormal(float x, float y, float z)
{
    const float v[3] = {x, y, z};
    AppendRecord(m_State.immediateBuffer, kImmediateNormal, v, 3);
}

void GfxDeviceGL::ImmediateColor(float r, float g, float b, float a)
{
    const float v[4] = {r, g, b, a};
    AppendRecord(m_State.immediateBuffer, kImmediateColor, v, 4);
}

void GfxDeviceGL::ImmediateTexCoordAll(float x, float y, float z)
{
    const float v[3] = {x, y, z};
    AppendRecord(m_State.immediateBuffer, kImmediateTexCoordAll, v, 3);
}

void GfxDeviceGL::ImmediateTexCoord(int unit, float x, float y, float z)
{
    const float v[3] = {x, y, z};
    // A negative unit would make AppendRecord leave out the unit field that ImmediateEnd reads for
    // this type, so it becomes unit 0.
    AppendRecord(m_State.immediateBuffer, kImmediateTexCoord, v, 3, unit < 0 ? 0 : unit);
}

// Replays the records in the order they came, which matters because GL gives a vertex the normal,
// colour and coordinates that are current when it is sent. With no records it returns without
// touching GL state.
void GfxDeviceGL::ImmediateEnd()
{
    dynamic_array<uint8_t>& buffer = m_State.immediateBuffer;
    if (buffer.empty())
        return;
    // Immediate vertices come from calls, so every array is switched off: no buffer is bound and
    // no input is marked as used.
    UnbindVertexBuffers();
    m_VertexArrays.usedInputs = 0;
    ApplyVertexArrayState();
    PrepareForDraw(true);

    const int kind = m_State.immediateMode;
    gGL.Begin(GetGLPrimitive(kind));
    int vertices = 0;
    const uint8_t* p = buffer.data();
    const uint8_t* end = p + buffer.size();
    auto readFloats = [&](float* out, int count) {
        std::memcpy(out, p, sizeof(float) * size_t(count));
        p += sizeof(float) * size_t(count);
    };
    while (p + sizeof(uint32_t) <= end)
    {
        uint32_t type;
        std::memcpy(&type, p, sizeof(type));
        p += sizeof(type);
        float v[4];
        switch (type)
        {
        case kImmediateVertex:
            readFloats(v, 3);
            gGL.Vertex3f(v[0], v[1], v[2]);
            ++vertices;
            break;
        case kImmediateNormal:
            readFloats(v, 3);
            gGL.Normal3f(v[0], v[1], v[2]);
            break;
        case kImmediateColor:
            readFloats(v, 4);
            gGL.Color4f(v[0], v[1], v[2], v[3]);
            break;
        case kImmediateTexCoordAll:
            readFloats(v, 3);
            // Units with texture coordinate generation are left alone. The first test also keeps
            // the lookup inside the textures array when the driver has more units than the device
            // tracks.
            for (int unit = gGraphicsCaps.maxTexUnits - 1; unit >= 0; --unit)
                if (unit >= kGLMaxTextureUnits || m_State.textures[unit].texGen <= 0)
                    gGL.MultiTexCoord3f(GL_TEXTURE0 + unit, v[0], v[1], v[2]);
            break;
        case kImmediateTexCoord:
        {
            int32_t unit;
            std::memcpy(&unit, p, sizeof(unit));
            p += sizeof(unit);
            readFloats(v, 3);
            gGL.MultiTexCoord3f(GL_TEXTURE0 + GLenum(unit), v[0], v[1], v[2]);
            break;
        }
        default: PrintToLog("Unknown immediate type!\n"); break;
        }
    }
    gGL.End();
    // Empties the buffer, so a second End without new records draws nothing.
    buffer.clear();

    // Topologies without a case below keep -1 and are left out of the statistics, as is a strip of
    // fewer than two vertices.
    int primitives = -1;
    switch (kind)
    {
    case kPrimitiveTriangles: primitives = vertices / 3; break;
    case kPrimitiveTriangleStripDeprecated: primitives = vertices - 2; break;
    // Divides first, so leftover vertices do not count: 10 vertices are 2 quads, or 4 triangles.
    case kPrimitiveQuads: primitives = vertices / 4 * 2; break;
    case kPrimitiveLines: primitives = vertices / 2; break;
    default: break;
    }
    if (primitives >= 0)
        m_Stats.AddDrawCall(primitives, vertices);
}
