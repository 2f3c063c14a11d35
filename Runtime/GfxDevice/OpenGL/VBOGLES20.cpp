/*
 * Draws meshes and per-frame dynamic chunks on OpenGL ES with generic vertex attributes. Meshes
 * keep their vertices in one buffer, or a ring of three when a stream is dynamic, and small
 * dynamic data can be drawn from client memory; chunks and temporary indices go through rings of
 * stream buffers. Each draw binds its buffers, points the attributes, sets the topology and only
 * then calls PrepareForDraw and draws. File-level caches of the bound buffers, enabled attributes,
 * attribute pointers and last mesh set-up skip repeated GL calls, so a change to that state must
 * go through the functions here.
 */
#include "Runtime/GfxDevice/OpenGL/VBOGLES20.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/GfxDevice/OpenGL/GfxDeviceGLES20.h"

namespace
{
// The enabled attribute arrays (bit = location), as the last draw left them.
uint32_t s_EnabledAttributes = 0;

// Quads the dynamic buffer's element data covers.
const int kDynamicQuadCount = 16380;

// The fixed layout of a dynamic chunk's channels: component count, type.
struct ChunkChannelLayout
{
    int components;
    GLenum type;
    int bytes;
};
// Indexed by shader channel. The byte sizes add up to the stride and give the interleaved offsets,
// so GetChunk and DrawChunk agree on where each channel lies.
const ChunkChannelLayout kChunkLayout[kShaderChannelCount] = {
    {3, GL_FLOAT, 12}, {3, GL_FLOAT, 12}, {4, GL_UNSIGNED_BYTE, 4}, {2, GL_FLOAT, 8}, {2, GL_FLOAT, 8},
    {4, GL_FLOAT, 16}};

// Rounds a non-negative value up, for a positive multiple: 13 by 8 gives 16, and 16 stays 16.
int RoundUp(int value, int multiple)
{
    return (value + multiple - 1) / multiple * multiple;
}

// What each enabled array was last pointed at: a draw that points an
// array where it already points sends nothing, so the driver need not
// revalidate the arrays between draws of one mesh.
struct AttributePointer
{
    GLuint buffer;
    GLint size;
    GLenum type;
    GLboolean normalized;
    GLsizei stride;
    const void* pointer;
    bool operator==(const AttributePointer& o) const
    {
        return buffer == o.buffer && size == o.size && type == o.type && normalized == o.normalized &&
               stride == o.stride && pointer == o.pointer;
    }
};
// One entry per bit of s_EnabledAttributes.
AttributePointer s_AttributePointers[32];

// The array buffer the attributes read (the caller bound it).
GLuint s_ArrayBuffer = 0;

// The mesh whose draw set the arrays up last, and what for: a draw of the
// same mesh with the same bindings and buffer finds the arrays as it left
// them and skips the set-up. Any other set-up, a disable, and a change of
// that mesh's data or buffers forget it.
struct MeshAttributeSetup
{
    const VBO* mesh = nullptr;
    VertexChannelBindings bindings;
    GLuint buffer = 0;
    const uint8_t* base = nullptr;
};
MeshAttributeSetup s_MeshSetup;

// Null forgets whichever mesh is remembered; otherwise only that mesh is forgotten, and another
// mesh's set-up stays usable.
void ForgetMeshSetup(const VBO* mesh)
{
    if (!mesh || s_MeshSetup.mesh == mesh)
        s_MeshSetup.mesh = nullptr;
}

// Switches the array on if the previous draw left it off, and adds it to the set this draw needs.
// s_EnabledAttributes itself is replaced only at the end of the set-up, which needs the old value
// to find the arrays to switch off.
void EnableAttribute(GLuint location, uint32_t& enabled)
{
    if (!(s_EnabledAttributes & (1u << location)))
    {
        gGLES.EnableVertexAttribArray(location);
        s_AttributePointers[location] = AttributePointer();
        // No real attribute has size -1, so the next PointAttribute cannot match this record and
        // must send the pointer.
        s_AttributePointers[location].size = -1;
    }
    enabled |= 1u << location;
}

// The array buffer is part of the comparison because GL ties the buffer bound at the time of the
// call to the attribute: offset 0 in two buffers is two different pointers.
void PointAttribute(GLuint location, GLint size, GLenum type, GLboolean normalized, GLsizei stride,
                    const void* pointer)
{
    const AttributePointer wanted = {s_ArrayBuffer, size, type, normalized, stride, pointer};
    if (s_AttributePointers[location] == wanted)
        return;
    gGLES.VertexAttribPointer(location, size, type, normalized, stride, pointer);
    s_AttributePointers[location] = wanted;
}

// The component a missing channel takes away from the bindings' mask.
const int kComponentOfChannel[kShaderChannelCount] = {kVertexCompVertex,    kVertexCompNormal,
                                                      kVertexCompColor,     kVertexCompTexCoord0,
                                                      kVertexCompTexCoord0 + 1, kVertexCompTexCoord0 + 2};
} // namespace

// These numbers are the attribute locations that programs must use: coordinate set 2 is at
// location 5, set 7 at 10. Other components have no location and give -1.
int AttributeLocationOfComponentGLES(int component)
{
    switch (component)
    {
    case kVertexCompVertex: return 0;
    case kVertexCompColor: return 1;
    case kVertexCompNormal: return 2;
    default: return component >= kVertexCompTexCoord0 && component <= kVertexCompTexCoord7
                        ? 3 + component - kVertexCompTexCoord0
                        : -1;
    }
}

GLenum ChannelTypeGLES(int format)
{
    switch (format)
    {
    case kChannelFormatFloat: return GL_FLOAT;
    // The half-float constant differs between the ES 2 extension and ES 3, so it comes from the
    // capability record.
    case kChannelFormatFloat16: return GLenum(gGraphicsCaps.gles.halfFloatType);
    case kChannelFormatColor: return GL_UNSIGNED_BYTE;
    case kChannelFormatByte: return GL_BYTE;
    default: ErrorString("Vertex channel has invalid type for GLES"); return 0;
    }
}

// Makes a key for the allocation records out of a buffer name; it is not a pointer to read
// through. The same name gives the same key, which is how a later unregister finds its record.
const void* BufferMemoryKeyGLES(GLuint buffer)
{
    return reinterpret_cast<const void*>((uintptr_t(0x5642) << 32) | uintptr_t(buffer));
}

// Sets up all attributes for one draw. The caller must already have bound arrayBuffer, since the
// pointers are read relative to it. Afterwards the enabled arrays are exactly those this draw
// uses, and any remembered mesh set-up is void.
void SetupVertexAttributesGLES(const VertexChannelBindings& bindings, const VertexChannelsGLES& channels,
                               uint32_t missingChannels, GLuint arrayBuffer)
{
    ForgetMeshSetup(nullptr);
    s_ArrayBuffer = arrayBuffer;
    uint32_t mask = bindings.GetInputMask();
    // Takes away the components whose data is absent, so no array is enabled without a pointer
    // behind it.
    for (int c = 0; c < kShaderChannelCount; ++c)
        if (missingChannels & (1u << c))
            mask &= ~(1u << kComponentOfChannel[c]);
    const int maxAttributes = gGraphicsCaps.gles.maxAttributes;
    uint32_t enabled = 0;
    for (int component = kVertexCompVertex; component <= kVertexCompTexCoord7; ++component)
    {
        if (!(mask & (1u << component)))
            continue;
        const int location = AttributeLocationOfComponentGLES(component);
        const int channel = bindings.GetChannel(component);
        if (location < 0 || location >= maxAttributes || channel < 0 || channel >= kShaderChannelCount)
            continue;
        EnableAttribute(GLuint(location), enabled);
        const GLenum type = channels.types[channel];
        // Colours are scaled to 0 to 1, and signed bytes in other channels, such as normals, to -1
        // to 1. Byte positions keep their integer values.
        const bool normalized = component == kVertexCompColor || (component != kVertexCompVertex && type == GL_BYTE);
        PointAttribute(GLuint(location), channels.components[channel], type, normalized, channels.strides[channel],
                       channels.pointers[channel]);
    }

    // Stages that generate their coordinates read the position or the normal
    // on their own coordinate attribute.
    GfxDeviceGLES20* device = GetRealGfxDeviceGLES20();
    // A user program declares its own inputs, so routing applies only without one.
    if (device && !device->HasUserProgram())
    {
        // Eight units at most, matching the eight coordinate locations 3 to 10.
        const int units = std::min(gGraphicsCaps.maxTexImageUnits, 8);
        const struct
        {
            bool routed;
            int channel;
            bool normal;
        } routes[2] = {{device->IsTexCoordSet0Routed(), kShaderChannelVertex, false},
                       {device->IsTexCoordSet1Routed(), kShaderChannelNormal, true}};
        for (const auto& route : routes)
        {
            // A channel that is absent or has no components cannot feed the coordinates.
            if (!route.routed || (missingChannels & (1u << route.channel)) || !channels.components[route.channel])
                continue;
            for (int unit = 0; unit < units; ++unit)
            {
                const bool on = route.normal ? device->IsUnitOnTexCoordSet1(unit) : device->IsUnitOnTexCoordSet0(unit);
                const int location = 3 + unit;
                if (!on || location >= maxAttributes)
                    continue;
                // Comes after the mesh's own coordinates, so on a routed unit the position or
                // normal replaces them.
                EnableAttribute(GLuint(location), enabled);
                PointAttribute(GLuint(location), channels.components[route.channel], channels.types[route.channel],
                               GL_FALSE, channels.strides[route.channel], channels.pointers[route.channel]);
            }
        }
    }

    // Arrays the last draw used and this one does not: with locations 0, 1 and 3 on before and 0
    // and 1 wanted now, only 3 is switched off.
    const uint32_t stale = s_EnabledAttributes & ~enabled;
    for (GLuint location = 0; location < 32; ++location)
        if (stale & (1u << location))
            gGLES.DisableVertexAttribArray(location);
    s_EnabledAttributes = enabled;
}

// Switches the arrays off without asking the cache, so GL and the cache agree even if they had
// drifted apart. Pointer records need no reset here, because EnableAttribute voids them when an
// array comes back on.
void DisableVertexAttributesGLES()
{
    ForgetMeshSetup(nullptr);
    // The entry point is null until the API is loaded, and then there is nothing to switch off.
    if (!gGLES.DisableVertexAttribArray)
        return;
    gGLES.DisableVertexAttribArray(0);
    gGLES.DisableVertexAttribArray(2);
    gGLES.DisableVertexAttribArray(1);
    for (int i = 0; i < gGraphicsCaps.maxTexImageUnits && 3 + i < gGraphicsCaps.gles.maxAttributes; ++i)
        gGLES.DisableVertexAttribArray(GLuint(3 + i));
    s_EnabledAttributes = 0;
}

uint32_t GetEnabledVertexAttributesGLES()
{
    return s_EnabledAttributes;
}

// Two triangles for each run of four vertices, both ending on the quad's first vertex: quad 1
// gives 5, 6, 4 and 6, 7, 4. The caller provides six indices of room per quad. Indices are 16
// bits, so the last vertex must not pass 65535; the 16380 quads of the dynamic buffer end at
// 65519.
void FillQuadIndicesGLES(uint16_t* indices, int quadCount)
{
    for (int q = 0; q < quadCount; ++q)
    {
        const uint16_t v = uint16_t(q * 4);
        uint16_t* out = indices + size_t(q) * 6;
        out[0] = uint16_t(v + 1);
        out[1] = uint16_t(v + 2);
        out[2] = v;
        out[3] = uint16_t(v + 2);
        out[4] = uint16_t(v + 3);
        out[5] = v;
    }
}

// Strips too short for a primitive count as 0, not as a negative number. Quads count as two
// triangles, so 8 gives 4.
int PrimitiveCountGLES(int topology, int count)
{
    switch (topology)
    {
    case kPrimitiveTriangles: return count / 3;
    case kPrimitiveTriangleStripDeprecated: return std::max(count - 2, 0);
    case kPrimitiveQuads: return count / 4 * 2;
    case kPrimitiveLines: return count / 2;
    case kPrimitiveLineStrip: return std::max(count - 1, 0);
    case kPrimitivePoints: return count;
    default: return 0;
    }
}

GLenum DrawModeOfTopologyGLES(int topology)
{
    // ES has no quad primitive, so that slot holds triangles, and quad indices must be expanded
    // before the draw.
    static const GLenum kModes[] = {GL_TRIANGLES, GL_TRIANGLE_STRIP, GL_TRIANGLES, GL_LINES, GL_LINE_STRIP, GL_POINTS};
    return topology >= 0 && topology < 6 ? kModes[topology] : GL_TRIANGLES;
}

// --- VBOGLES20 ------------------------------------------------------------------------

VBOGLES20::VBOGLES20(GfxDeviceGLES20& device) : m_Device(device) {}

VBOGLES20::~VBOGLES20()
{
    ForgetMeshSetup(this);
    ReleaseBuffers();
}

// One dynamic stream makes the whole mesh dynamic, since all streams share the same buffers.
bool VBOGLES20::IsDynamic() const
{
    for (int s = 0; s < kMaxVertexStreams; ++s)
        if (m_StreamModes[s] == kStreamModeDynamic)
            return true;
    return false;
}

void VBOGLES20::DeleteVertexBuffer(int index)
{
    if (!m_VertexBuffers[index])
        return;
    // The record's key is built from the name, so it goes before the name is cleared.
    UnregisterAllocation(BufferMemoryKeyGLES(m_VertexBuffers[index]));
    DeleteBuffersGLES20(1, &m_VertexBuffers[index]);
    m_VertexBuffers[index] = 0;
}

// Keeps a CPU copy of all streams and uploads from it. New storage is specified only when the data
// has grown; data of the same or a smaller size overwrites the start of the existing storage.
void VBOGLES20::UpdateVertexData(const VertexBufferData& data)
{
    ForgetMeshSetup(this);
    const int previousSize = m_VertexDataSize;
    BuildSourceCopy(data, CopyAllStreams);
    m_VertexDataSize = int(GetUsedSize());
    UpdateVertexBuffers(m_VertexDataSize > previousSize);
}

// Brings the number of buffers in line with the mesh's mode, then fills each of them. Storage must
// be specified when a buffer is new or too small; otherwise its contents are overwritten in place.
void VBOGLES20::UpdateVertexBuffers(bool recreate)
{
    const bool dynamic = IsDynamic();
    const int ringSize = dynamic ? 3 : 1;
    bool respecify = recreate;
    if (m_VertexBuffers[0])
    {
        // The mesh stopped being dynamic, so the two extra ring buffers go; in the opposite case
        // they are added and need storage.
        if (!dynamic && m_VertexBuffers[1])
        {
            DeleteVertexBuffer(1);
            DeleteVertexBuffer(2);
        }
        else if (dynamic && !m_VertexBuffers[1])
        {
            gGLES.GenBuffers(2, &m_VertexBuffers[1]);
            respecify = true;
        }
    }
    else
    {
        gGLES.GenBuffers(ringSize, m_VertexBuffers);
        respecify = true;
    }
    m_VertexUsage = dynamic ? GL_STREAM_DRAW : GL_STATIC_DRAW;
    // When the device prefers client memory for dynamic data, up to 1024 bytes stay there, and
    // draws read the source copy directly.
    m_UseGLVertexBuffer = !(dynamic && gGraphicsCaps.gles.useDynamicVBOForImmediate) || m_VertexDataSize > 1024;
    if (!m_UseGLVertexBuffer)
        return;
    const uint8_t* source = GetSourceCopy();
    // Each ring buffer gets the full contents, so whichever one becomes current holds valid
    // vertices.
    for (int i = 0; i < ringSize; ++i)
    {
        BindBufferGLES20(GL_ARRAY_BUFFER, m_VertexBuffers[i]);
        if (respecify)
        {
            gGLES.BufferData(GL_ARRAY_BUFFER, m_VertexDataSize, source, m_VertexUsage);
            // Respecifying replaces the old storage, so its record is dropped before the new size
            // is entered.
            UnregisterAllocation(BufferMemoryKeyGLES(m_VertexBuffers[i]));
            RegisterAllocation(BufferMemoryKeyGLES(m_VertexBuffers[i]), size_t(m_VertexDataSize), nullptr, __FILE__,
                               __LINE__);
        }
        else
            gGLES.BufferSubData(GL_ARRAY_BUFFER, 0, m_VertexDataSize, source);
    }
    StreamInfo unused;
    // A static mesh with no write-persist stream gives up its CPU copy once uploaded. Recreate
    // then finds no source and leaves the vertices alone.
    if (!dynamic && !FindStreamOfMode(kStreamModeWritePersist, unused))
        UnloadSourceVertices();
    BindBufferGLES20(GL_ARRAY_BUFFER, m_VertexBuffers[0]);
    m_CurrentBuffer = 0;
}

// The upload reads straight from the caller's memory; m_IndexData is then moved to the copy, so a
// later UploadIndices from Recreate does not read memory that is gone.
void VBOGLES20::UpdateIndexData(const IndexBufferData& data)
{
    m_IndexData = static_cast<const uint16_t*>(data.indices);
    m_IndexCount = data.count > 0 && data.indices ? data.count : 0;
    UploadIndices();
    // The caller's indices are only valid during the call: a copy stays for
    // drawing from client memory, for expanding quads, and for re-uploads.
    m_ClientIndices.assign(m_IndexData, m_IndexData + m_IndexCount);
    m_IndexData = m_ClientIndices.data();
}

void VBOGLES20::UploadIndices()
{
    const int bytes = m_IndexCount * 2;
    m_IndexUsage = m_IndicesDynamic ? GL_STREAM_DRAW : GL_STATIC_DRAW;
    // Dynamic indices of up to 1024 bytes, that is 512 indices, can stay in client memory; 513 or
    // more always get a buffer.
    m_UseGLIndexBuffer = !(m_IndicesDynamic && gGraphicsCaps.gles.useDynamicVBOForImmediate) || bytes > 1024;
    if (m_UseGLIndexBuffer)
    {
        if (!m_IndexBuffer)
            gGLES.GenBuffers(1, &m_IndexBuffer);
        BindBufferGLES20(GL_ELEMENT_ARRAY_BUFFER, m_IndexBuffer);
        gGLES.BufferData(GL_ELEMENT_ARRAY_BUFFER, bytes, m_IndexData, m_IndexUsage);
        UnregisterAllocation(BufferMemoryKeyGLES(m_IndexBuffer));
        RegisterAllocation(BufferMemoryKeyGLES(m_IndexBuffer), size_t(bytes), nullptr, __FILE__, __LINE__);
        m_IndexBytes = bytes;
        // Leaves no element buffer bound, so a later draw from client indices is not read as an
        // offset.
        BindBufferGLES20(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    else if (m_IndexBuffer)
    {
        // The indices now live in client memory. A buffer name of 0 is what DrawVBO takes as the
        // sign to read the client copy.
        UnregisterAllocation(BufferMemoryKeyGLES(m_IndexBuffer));
        DeleteBuffersGLES20(1, &m_IndexBuffer);
        m_IndexBuffer = 0;
    }
}

// Uploads again from the CPU copies. ForgetBuffers leaves m_IndexBytes as it was, so after a lost
// context it still tells that there were indices in a buffer.
void VBOGLES20::Recreate()
{
    ForgetMeshSetup(this);
    if (GetSourceCopy())
        UpdateVertexBuffers(true);
    if (m_IndexBytes > 0)
        UploadIndices();
}

void VBOGLES20::DrawVBO(const VertexChannelBindings& channels, size_t firstIndexByte, size_t indexCount,
                        int topology, int firstVertex, int vertexCount)
{
    // With an element buffer this is a byte offset; without one it is an address in the client
    // copy.
    const uint8_t* indices = m_IndexBuffer ? reinterpret_cast<const uint8_t*>(firstIndexByte)
                                           : reinterpret_cast<const uint8_t*>(m_ClientIndices.data()) + firstIndexByte;
    GLuint elementBuffer = m_IndexBuffer;
    int count = int(indexCount);
    // Declared outside the branch because the draw may read these indices straight from this
    // memory, so they must live until DrawCore returns.
    std::vector<uint16_t> expanded;
    if (topology == kPrimitiveQuads)
    {
        // Works in whole quads: 10 indices make 2 quads, sent as 12 triangle indices, and the last
        // 2 are dropped.
        const int quads = count / 4;
        // The quads' indices come from the client copy, or from the buffer's
        // source when it is gone.
        if (firstIndexByte / 2 + size_t(quads) * 4 > m_ClientIndices.size())
            return;
        const uint16_t* source = m_ClientIndices.data() + firstIndexByte / 2;
        expanded.resize(size_t(quads) * 6);
        ExpandQuadIndicesToTriangles(expanded.data(), expanded.size() * 2, source, quads);
        count = quads * 6;
        if (gGraphicsCaps.gles.useDynamicVBOForImmediate)
        {
            indices = reinterpret_cast<const uint8_t*>(expanded.data());
            elementBuffer = 0;
        }
        else
        {
            DynamicVBOGLES20& dynamic = static_cast<DynamicVBOGLES20&>(m_Device.GetDynamicVBO());
            // The expanded indices begin at the start of the ring buffer, so the offset is 0. The
            // rings exist here, because they are left out only when useDynamicVBOForImmediate is
            // set.
            indices = nullptr;
            elementBuffer = dynamic.UploadIndices(expanded.data(), count * 2);
        }
    }
    DrawCore(channels, indices, elementBuffer, count, topology, vertexCount);
    (void)firstVertex;
}

// Copies the caller's indices into a ring buffer, except on isMaliVBO devices, which draw from the
// caller's memory. The copy is made before the draw, so the indices need to stay valid only during
// the call.
void VBOGLES20::DrawCustomIndexed(const VertexChannelBindings& channels, void* indices, int indexCount, int topology,
                                  int vertexRangeBegin, int vertexRangeEnd, int drawVertexCount)
{
    if (!indices || indexCount <= 0)
        return;
    if (gGraphicsCaps.gles.isMaliVBO)
    {
        DrawCore(channels, indices, 0, indexCount, topology, drawVertexCount);
        return;
    }
    DynamicVBOGLES20& dynamic = static_cast<DynamicVBOGLES20&>(m_Device.GetDynamicVBO());
    const GLuint buffer = dynamic.UploadIndices(indices, indexCount * 2);
    DrawCore(channels, nullptr, buffer, indexCount, topology, drawVertexCount);
}

// Common end of both mesh draws. The colour flag and the topology are set before PrepareForDraw,
// so they are in place when the device readies its state for the draw.
void VBOGLES20::DrawCore(const VertexChannelBindings& channels, const void* indices, GLuint elementBuffer,
                         int indexCount, int topology, int vertexCount)
{
    m_Device.SetHasVertexColor(channels.GetSourceMap() & kShaderChannelsColor);
    BindBufferGLES20(GL_ELEMENT_ARRAY_BUFFER, elementBuffer);
    const GLuint vertexBuffer = m_UseGLVertexBuffer ? m_VertexBuffers[m_CurrentBuffer] : 0;
    BindBufferGLES20(GL_ARRAY_BUFFER, vertexBuffer);
    // Null with a vertex buffer, which turns the attribute pointers into plain offsets; otherwise
    // they are addresses in the source copy.
    const uint8_t* base = vertexBuffer ? nullptr : GetSourceCopy();
    // Routed coordinates depend on the texture stages: set up every time.
    const bool routed = m_Device.IsTexCoordSet0Routed() || m_Device.IsTexCoordSet1Routed();
    // A dynamic mesh that moved to another ring buffer, or a source copy at a new address, fails
    // this test and is pointed again.
    if (routed || s_MeshSetup.mesh != this || s_MeshSetup.buffer != vertexBuffer || s_MeshSetup.base != base ||
        !(s_MeshSetup.bindings == channels))
        SetUpAttributes(channels, vertexBuffer, base, routed);
    m_Device.SetTopology(topology);
    m_Device.PrepareForDraw(false);
    gGLES.DrawElements(DrawModeOfTopologyGLES(topology), indexCount, GL_UNSIGNED_SHORT, indices);
    // Quads were expanded to triangles before this point, so 12 indices count as 4 primitives.
    m_Device.AddDrawStats(PrimitiveCountGLES(topology == kPrimitiveQuads ? kPrimitiveTriangles : topology, indexCount),
                          vertexCount);
}

// Turns the mesh's channel and stream layout into pointers, strides and types per channel. A
// channel without components, or on a stream out of range, is reported as missing and its
// attribute stays off.
void VBOGLES20::SetUpAttributes(const VertexChannelBindings& channels, GLuint vertexBuffer, const uint8_t* base,
                                bool routed)
{
    VertexChannelsGLES layout;
    uint32_t missing = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        const ChannelInfo& info = m_Channels[c];
        if (info.dimension == 0 || info.stream >= kMaxVertexStreams)
        {
            missing |= 1u << c;
            continue;
        }
        const StreamInfo& stream = m_StreamRecords[info.stream];
        layout.pointers[c] = VertexAttributePointerGLES(base, stream.offset + info.offset);
        layout.strides[c] = int(stream.stride);
        layout.types[c] = ChannelTypeGLES(info.format);
        layout.components[c] = info.format == kChannelFormatColor ? 4 : info.dimension;
    }
    SetupVertexAttributesGLES(channels, layout, missing, vertexBuffer);
    // Recorded after the set-up, because SetupVertexAttributesGLES forgets the remembered mesh
    // first. A routed set-up is not recorded, since it can change with the texture stages while
    // the mesh stays the same.
    if (!routed)
    {
        s_MeshSetup.mesh = this;
        s_MeshSetup.bindings = channels;
        s_MeshSetup.buffer = vertexBuffer;
        s_MeshSetup.base = base;
    }
}

// Maps the GL buffer when an extension allows it, else hands out system memory that
// UnmapVertexStream uploads. A false return means the stream is not mapped.
bool VBOGLES20::MapVertexStream(VertexStreamData& outData, unsigned stream)
{
    if (stream >= kMaxVertexStreams)
        return false;
    const bool dynamic = IsDynamic();
    // Dynamic meshes go round the ring, 0, 1, 2, 0, so the caller writes to a buffer that the
    // latest draws are not reading.
    m_CurrentBuffer = dynamic ? (m_CurrentBuffer + 1) % 3 : 0;
    const StreamInfo& info = m_StreamRecords[stream];
    const int bytes = int(info.stride) * GetVertexCount();
    const bool whole = info.offset == 0 && bytes == m_VertexDataSize;
    const GraphicsCaps::GLES& gles = gGraphicsCaps.gles;
    const GLESExtensionFunctions* ext = GetCurrentGLESExtensions();
    const bool range = gles.hasMapBufferRange && ext && ext->MapBufferRange;
    // The older extension maps only entire buffers, so it serves just a stream that fills the
    // whole buffer.
    const bool wholeMap = gles.hasMapBuffer && whole && ext && ext->MapBufferOES;
    if (!m_UseGLVertexBuffer || !(range || wholeMap))
        return SystemMemoryVBO::MapVertexStream(outData, stream);
    BindBufferGLES20(GL_ARRAY_BUFFER, m_VertexBuffers[m_CurrentBuffer]);
    uint8_t* pointer = nullptr;
    if (range)
        pointer = static_cast<uint8_t*>(
            ext->MapBufferRange(GL_ARRAY_BUFFER, GLintptr(info.offset), bytes,
                                GL_MAP_WRITE_BIT_EXT | (whole ? GL_MAP_INVALIDATE_BUFFER_BIT_EXT
                                                              : GL_MAP_INVALIDATE_RANGE_BIT_EXT)));
    else
    {
        pointer = static_cast<uint8_t*>(ext->MapBufferOES(GL_ARRAY_BUFFER, GL_WRITE_ONLY_OES));
        if (pointer)
            pointer += info.offset;
    }
    if (!pointer)
        return false;
    outData.buffer = pointer;
    outData.channelMask = info.channelMask;
    outData.stride = int(info.stride);
    outData.vertexCount = GetVertexCount();
    // The caller writes straight into the GL buffer, so the CPU copy would no longer match it.
    UnloadSourceVertices();
    m_IsStreamMapped[stream] = true;
    m_MappedWithMapBuffer = whole && gles.hasMapBuffer;
    return true;
}

void VBOGLES20::UnmapVertexStream(unsigned stream)
{
    if (stream >= kMaxVertexStreams)
        return;
    m_IsStreamMapped[stream] = false;
    // Draws read the source copy directly here, so there is nothing to upload.
    if (!m_UseGLVertexBuffer)
        return;
    BindBufferGLES20(GL_ARRAY_BUFFER, m_VertexBuffers[m_CurrentBuffer]);
    const GLESExtensionFunctions* ext = GetCurrentGLESExtensions();
    const bool mapped = gGraphicsCaps.gles.hasMapBufferRange || (gGraphicsCaps.gles.hasMapBuffer && m_MappedWithMapBuffer);
    if (mapped && ext && ext->UnmapBuffer)
        ext->UnmapBuffer(GL_ARRAY_BUFFER);
    else if (GetSourceCopy())
        gGLES.BufferSubData(GL_ARRAY_BUFFER, 0, m_VertexDataSize, GetSourceCopy());
    BindBufferGLES20(GL_ARRAY_BUFFER, 0);
    m_MappedWithMapBuffer = false;
}

// For a lost context: clears the names without deleting them, because in a new context the same
// numbers may belong to other buffers.
void VBOGLES20::ForgetBuffers()
{
    ForgetMeshSetup(this);
    // The names went with the context; their memory records go too.
    for (GLuint& buffer : m_VertexBuffers)
    {
        if (buffer)
            UnregisterAllocation(BufferMemoryKeyGLES(buffer));
        buffer = 0;
    }
    if (m_IndexBuffer)
        UnregisterAllocation(BufferMemoryKeyGLES(m_IndexBuffer));
    m_IndexBuffer = 0;
    if (!m_UseGLVertexBuffer)
    {
        UnloadSourceVertices();
        m_UseGLVertexBuffer = true;
    }
    m_UseGLIndexBuffer = true;
}

void VBOGLES20::ReleaseBuffers()
{
    // The address of a destroyed mesh can be reused by a new one, which must not be taken for the
    // mesh remembered here.
    ForgetMeshSetup(this);
    if (!gGLES.DeleteBuffers)
        return;
    for (int i = 0; i < 3; ++i)
        DeleteVertexBuffer(i);
    if (m_IndexBuffer)
    {
        UnregisterAllocation(BufferMemoryKeyGLES(m_IndexBuffer));
        DeleteBuffersGLES20(1, &m_IndexBuffer);
        m_IndexBuffer = 0;
    }
    BindBufferGLES20(GL_ARRAY_BUFFER, 0);
    BindBufferGLES20(GL_ELEMENT_ARRAY_BUFFER, 0);
}

// --- buffer bindings ------------------------------------------------------------------------

namespace
{
// The buffers the context has bound to GL_ARRAY_BUFFER and
// GL_ELEMENT_ARRAY_BUFFER; kUnknownBuffer until a bind is sent.
const GLuint kUnknownBuffer = ~GLuint(0);
// The unknown value differs from any name passed in practice, 0 included, so the first bind of
// each target is always sent.
GLuint s_BoundBuffers[2] = {kUnknownBuffer, kUnknownBuffer};

// Other targets have no record and give null, so BindBufferGLES20 sends their binds each time.
GLuint* BoundBufferOf(GLenum target)
{
    switch (target)
    {
    case GL_ARRAY_BUFFER: return &s_BoundBuffers[0];
    case GL_ELEMENT_ARRAY_BUFFER: return &s_BoundBuffers[1];
    default: return nullptr;
    }
}
} // namespace

// Skips a bind that would change nothing. This holds only while binds of the two tracked targets
// go through here; after a context change ForgetBufferBindingsGLES20 must void the record.
void BindBufferGLES20(GLenum target, GLuint buffer)
{
    GLuint* bound = BoundBufferOf(target);
    if (bound && *bound == buffer)
        return;
    gGLES.BindBuffer(target, buffer);
    if (bound)
        *bound = buffer;
}

void DeleteBuffersGLES20(GLsizei count, const GLuint* buffers)
{
    gGLES.DeleteBuffers(count, buffers);
    // GL resets a binding to 0 when its buffer is deleted. The record follows, so a new buffer
    // that gets the same name is really bound.
    for (GLsizei i = 0; i < count; ++i)
        for (GLuint& bound : s_BoundBuffers)
            if (bound == buffers[i])
                bound = 0;
}

void ForgetBufferBindingsGLES20()
{
    s_BoundBuffers[0] = s_BoundBuffers[1] = kUnknownBuffer;
}

// --- the rings -----------------------------------------------------------------------------

void BufferRingGLES::Create(GLenum bufferTarget, int size, int count)
{
    target = bufferTarget;
    copy.assign(size_t(RoundUp(size, 8)), 0);
    names.assign(size_t(count), 0);
    sizes.assign(size_t(count), size);
    gGLES.GenBuffers(count, names.data());
    for (GLuint name : names)
    {
        BindBufferGLES20(target, name);
        gGLES.BufferData(target, size, copy.data(), GL_STREAM_DRAW);
    }
    BindBufferGLES20(target, 0);
    next = 0;
    // No buffer has been submitted yet.
    last = -1;
}

void BufferRingGLES::Destroy()
{
    if (!names.empty() && gGLES.DeleteBuffers)
        DeleteBuffersGLES20(GLsizei(names.size()), names.data());
    names.clear();
    sizes.clear();
    copy.clear();
    next = 0;
    last = -1;
}

// Returns the shared CPU copy, grown if needed; no GL call is made. The pointer holds only until
// the next Acquire or Create, and the memory may still contain the bytes of an earlier chunk.
uint8_t* BufferRingGLES::Acquire(int bytes)
{
    const size_t wanted = size_t(RoundUp(bytes, 8));
    if (copy.size() < wanted)
        copy.resize(wanted, 0);
    return copy.data();
}

// Sends the first bytes of the CPU copy to the next buffer in turn, so a buffer is overwritten
// only after all the others have been used. In a ring of 32, buffer 31 is followed by 0.
void BufferRingGLES::Submit(int bytes)
{
    if (names.empty())
        return;
    last = next;
    next = (next + 1) % int(names.size());
    BindBufferGLES20(target, names[size_t(last)]);
    // Storage only grows: a larger chunk respecifies this one buffer, a smaller one overwrites its
    // start.
    if (sizes[size_t(last)] < bytes)
    {
        gGLES.BufferData(target, bytes, copy.data(), GL_STREAM_DRAW);
        sizes[size_t(last)] = bytes;
    }
    else
        gGLES.BufferSubData(target, 0, bytes, copy.data());
    // The target ends up unbound, so a draw must bind the submitted buffer again.
    BindBufferGLES20(target, 0);
}

// --- DynamicVBOGLES20 -----------------------------------------------------------------------

DynamicVBOGLES20::DynamicVBOGLES20(GfxDeviceGLES20& device) : m_Device(device)
{
    m_ClientMemory = gGraphicsCaps.gles.useDynamicVBOForImmediate;
    if (m_ClientMemory)
    {
        m_ClientVertices.resize(8096);
        m_ClientIndices.resize(4096);
    }
    // The quad indices are built once on the CPU and stay there, so the GL buffer can be made when
    // first needed, and again after a lost context.
    m_QuadIndices.resize(size_t(kDynamicQuadCount) * 6);
    FillQuadIndicesGLES(m_QuadIndices.data(), kDynamicQuadCount);
    CreateRings();
}

DynamicVBOGLES20::~DynamicVBOGLES20()
{
    DestroyRings();
    if (m_QuadIndexBuffer && gGLES.DeleteBuffers)
        DeleteBuffersGLES20(1, &m_QuadIndexBuffer);
}

// Only devices with both flags set go without rings. The A rings hold the smaller buffers and the
// B rings the larger, and ChooseRing picks between them.
void DynamicVBOGLES20::CreateRings()
{
    m_HasRings = !(gGraphicsCaps.gles.useDynamicVBOForImmediate && gGraphicsCaps.gles.isMaliVBO);
    if (!m_HasRings)
        return;
    m_VertexRingA.Create(GL_ARRAY_BUFFER, 8096, 32);
    m_IndexRingA.Create(GL_ELEMENT_ARRAY_BUFFER, 4096, 16);
    m_VertexRingB.Create(GL_ARRAY_BUFFER, 32768, 32);
    m_IndexRingB.Create(GL_ELEMENT_ARRAY_BUFFER, 16384, 32);
}

void DynamicVBOGLES20::DestroyRings()
{
    m_VertexRingA.Destroy();
    m_IndexRingA.Destroy();
    m_VertexRingB.Destroy();
    m_IndexRingB.Destroy();
}

// Old names are forgotten, not deleted, before new rings are made, as they belong to the lost
// context.
void DynamicVBOGLES20::Recreate()
{
    ForgetBuffers();
    CreateRings();
}

// Clears only the records of GL objects; the rings' CPU copies stay allocated. A quad buffer name
// of 0 makes GetQuadIndexBuffer build it again.
void DynamicVBOGLES20::ForgetBuffers()
{
    for (BufferRingGLES* ring : {&m_VertexRingA, &m_IndexRingA, &m_VertexRingB, &m_IndexRingB})
    {
        ring->names.clear();
        ring->sizes.clear();
        ring->next = 0;
        ring->last = -1;
    }
    m_QuadIndexBuffer = 0;
}

// Takes the large ring when the data is over twice the small ring's buffer size, or when that size
// has grown to a quarter of the large one's. With sizes 8096 and 32768, 10240 bytes go to the
// small ring and 17408 to the large. Null means there are no rings, and callers use client memory.
BufferRingGLES* DynamicVBOGLES20::ChooseRing(BufferRingGLES& small, BufferRingGLES& large, int bytes)
{
    if (!m_HasRings)
        return nullptr;
    const int smallSize = small.CurrentSize();
    return bytes > 2 * smallSize || smallSize >= large.CurrentSize() / 4 ? &large : &small;
}

// Reserves memory for the caller to fill; nothing reaches GL before ReleaseChunk. On failure the
// counts are 0 and the chunk is not locked, so a following ReleaseChunk or DrawChunk does nothing.
bool DynamicVBOGLES20::GetChunk(uint32_t channelMask, int maxVertices, int maxIndices, int renderMode,
                                void** outVertices, void** outIndices)
{
    m_Locked = false;
    m_ChannelMask = channelMask;
    m_Stride = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
        if (channelMask & (1u << c))
            m_Stride += kChunkLayout[c].bytes;
    m_RenderMode = renderMode;
    m_VertexCount = m_IndexCount = 0;
    if (m_Stride == 0 || maxVertices < 0 || maxIndices < 0)
        return false;
    // Position, colour and one coordinate set make a stride of 24, so 100 vertices need 2400 bytes
    // and reserve 3072. A request for 0 vertices gets room for 8.
    const int vertexBytes = RoundUp((maxVertices ? maxVertices : 8) * m_Stride, 1024);
    m_ReservedVertexBytes = vertexBytes;
    void* vertices = nullptr;
    m_VertexRing = nullptr;
    if (m_ClientMemory || !m_HasRings)
    {
        if (m_ClientVertices.size() < size_t(vertexBytes))
        {
            // Cleared first, so growing does not copy the old chunk's bytes.
            m_ClientVertices.clear();
            m_ClientVertices.resize(size_t(vertexBytes));
        }
        vertices = m_ClientVertices.data();
    }
    else
    {
        m_VertexRing = ChooseRing(m_VertexRingA, m_VertexRingB, vertexBytes);
        vertices = m_VertexRing->Acquire(vertexBytes);
    }
    m_IndexRing = nullptr;
    void* indices = nullptr;
    // Modes 1 and 2, strips and quads, take no indices from the caller.
    const bool indexed = maxIndices != 0 && renderMode != 1 && renderMode != 2;
    if (indexed)
    {
        const int indexBytes = RoundUp(maxIndices * 2, 1024);
        if (m_ClientMemory || !m_HasRings)
        {
            if (m_ClientIndices.size() < size_t(indexBytes))
                m_ClientIndices.resize(size_t(indexBytes));
            indices = m_ClientIndices.data();
        }
        else
        {
            m_IndexRing = ChooseRing(m_IndexRingA, m_IndexRingB, indexBytes);
            indices = m_IndexRing->Acquire(indexBytes);
        }
    }
    if (!vertices || (indexed && !indices))
        return false;
    *outVertices = vertices;
    if (outIndices)
        *outIndices = indices;
    m_Locked = true;
    return true;
}

// Uploads only the bytes really written, not the reserved size. Unlocking first makes a second
// call for the same chunk do nothing, so the ring does not move on twice.
void DynamicVBOGLES20::ReleaseChunk(int actualVertices, int actualIndices)
{
    if (!m_Locked)
        return;
    m_Locked = false;
    m_VertexCount = std::max(actualVertices, 0);
    m_IndexCount = std::max(actualIndices, 0);
    if (m_VertexRing && m_VertexCount)
        m_VertexRing->Submit(m_VertexCount * m_Stride);
    if (m_IndexRing && m_IndexCount)
        m_IndexRing->Submit(m_IndexCount * 2);
}

// Shared by all quad chunks, as their index pattern is always the same. It is bound only while
// being created, so the caller still has to bind it.
GLuint DynamicVBOGLES20::GetQuadIndexBuffer()
{
    if (!m_QuadIndexBuffer)
    {
        gGLES.GenBuffers(1, &m_QuadIndexBuffer);
        BindBufferGLES20(GL_ELEMENT_ARRAY_BUFFER, m_QuadIndexBuffer);
        gGLES.BufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(m_QuadIndices.size() * 2), m_QuadIndices.data(),
                         GL_STATIC_DRAW);
    }
    return m_QuadIndexBuffer;
}

// The result comes in one of two forms: an address with outBuffer 0, or null with the ring buffer
// that holds the data at offset 0. The client form uses the same memory as GetChunk, so it is
// valid only until the next chunk or upload.
const uint8_t* DynamicVBOGLES20::UploadVertices(const void* data, int bytes, GLuint& outBuffer)
{
    if (m_ClientMemory || !m_HasRings)
    {
        if (m_ClientVertices.size() < size_t(bytes))
            m_ClientVertices.resize(size_t(bytes));
        std::memcpy(m_ClientVertices.data(), data, size_t(bytes));
        outBuffer = 0;
        return m_ClientVertices.data();
    }
    BufferRingGLES* ring = ChooseRing(m_VertexRingA, m_VertexRingB, bytes);
    std::memcpy(ring->Acquire(bytes), data, size_t(bytes));
    ring->Submit(bytes);
    outBuffer = ring->LastBuffer();
    return nullptr;
}

// Returns 0 when there are no rings, so callers on such devices must draw from client memory
// instead.
GLuint DynamicVBOGLES20::UploadIndices(const void* data, int bytes)
{
    if (!m_HasRings)
        return 0;
    BufferRingGLES* ring = ChooseRing(m_IndexRingA, m_IndexRingB, bytes);
    std::memcpy(ring->Acquire(bytes), data, size_t(bytes));
    ring->Submit(bytes);
    return ring->LastBuffer();
}

// Draws the last released chunk and leaves it in place, so it can be drawn again with other
// bindings. The attribute set-up also forgets the remembered mesh, and the next mesh draw points
// its arrays anew.
void DynamicVBOGLES20::DrawChunk(const VertexChannelBindings& channels)
{
    const int mode = m_RenderMode;
    const bool indexed = mode != 1 && mode != 2;
    if (m_VertexCount == 0 || (indexed && m_IndexCount == 0))
        return;
    const GLuint vertexBuffer = m_VertexRing ? m_VertexRing->LastBuffer() : 0;
    BindBufferGLES20(GL_ARRAY_BUFFER, vertexBuffer);
    GLuint elementBuffer = 0;
    const void* indices = nullptr;
    if (mode == 2)
        elementBuffer = GetQuadIndexBuffer();
    else if (m_IndexRing)
        elementBuffer = m_IndexRing->LastBuffer();
    else
        indices = m_ClientIndices.data();
    // For client indices this binds 0, so GL reads the pointer as an address.
    BindBufferGLES20(GL_ELEMENT_ARRAY_BUFFER, elementBuffer);

    const int topology = mode == 1 || mode == 3 ? kPrimitiveTriangleStripDeprecated
                         : mode == 4            ? kPrimitiveLines
                         : mode == 5            ? kPrimitivePoints
                                                : kPrimitiveTriangles;
    m_Device.SetTopology(topology);
    // Per-vertex colour only when the chunk has it and the pass's bindings
    // take it (as a mesh's draw decides): a generated program that read the
    // colour of an attribute left disabled would draw black.
    m_Device.SetHasVertexColor((m_ChannelMask & channels.GetSourceMap() & kShaderChannelsColor) != 0);
    const uint8_t* base = vertexBuffer ? nullptr : m_ClientVertices.data();
    VertexChannelsGLES layout;
    uint32_t missing = 0;
    // Runs over the present channels in channel order, as GetChunk did for the stride: with
    // position, colour and one coordinate set the offsets are 0, 12 and 16.
    int offset = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if (!(m_ChannelMask & (1u << c)))
        {
            missing |= 1u << c;
            continue;
        }
        layout.types[c] = kChunkLayout[c].type;
        layout.components[c] = kChunkLayout[c].components;
        layout.strides[c] = m_Stride;
        layout.pointers[c] = VertexAttributePointerGLES(base, size_t(offset));
        offset += kChunkLayout[c].bytes;
    }
    SetupVertexAttributesGLES(channels, layout, missing, vertexBuffer);
    m_Device.PrepareForDraw(false);
    int primitives = 0, vertices = m_VertexCount;
    switch (mode)
    {
    case 1:
        gGLES.DrawArrays(GL_TRIANGLE_STRIP, 0, m_VertexCount);
        primitives = m_VertexCount - 2;
        break;
    case 2:
        // Six indices for every four vertices: 8 vertices draw 12 indices, or 4 triangles. The
        // shared index pattern starts at vertex 0, as does the chunk in its buffer.
        gGLES.DrawElements(GL_TRIANGLES, m_VertexCount / 2 * 3, GL_UNSIGNED_SHORT, nullptr);
        primitives = m_VertexCount / 2;
        break;
    case 3:
        gGLES.DrawElements(GL_TRIANGLE_STRIP, m_IndexCount, GL_UNSIGNED_SHORT, indices);
        primitives = m_IndexCount - 2;
        break;
    case 4:
        gGLES.DrawElements(GL_LINES, m_IndexCount, GL_UNSIGNED_SHORT, indices);
        primitives = m_IndexCount / 2;
        break;
    case 5:
        gGLES.DrawElements(GL_POINTS, m_IndexCount, GL_UNSIGNED_SHORT, indices);
        primitives = m_IndexCount;
        break;
    default:
        gGLES.DrawElements(GL_TRIANGLES, m_IndexCount, GL_UNSIGNED_SHORT, indices);
        primitives = m_IndexCount / 3;
        break;
    }
    m_Device.AddDrawStats(primitives, vertices);
}
