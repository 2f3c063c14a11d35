/*
 * Turns vertex channel tables, mesh data and procedurally written vertices into Direct3D 11
 * buffers, input layouts and draw calls. Meshes keep their buffers from one draw to the next,
 * while dynamic chunks are written one after another into shared buffers in the order GetChunk,
 * ReleaseChunk, DrawChunk. Both draw paths bind vertex buffers, have the device prepare its state,
 * and then look up an input layout by channel table and current shader signature, since the layout
 * must match both. Topologies the API cannot draw directly, such as quads, are rewritten as
 * triangle lists. The device and context are fetched anew in each operation, and a null one makes
 * it fail or do nothing.
 */
#include "Runtime/GfxDevice/D3D11/GeometryD3D11.h"

#include <cstdio>
#include <cstring>

#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/GfxDevice/D3D11/ConstantBuffersD3D11.h"
#include "Runtime/GfxDevice/D3D11/D3D11Context.h"
#include "Runtime/GfxDevice/D3D11/DXBCContainer.h"
#include "Runtime/GfxDevice/D3D11/GfxDeviceD3D11.h"

uint32_t GetTopologyD3D11(int topology, bool tessellation)
{
    // Values of D3D_PRIMITIVE_TOPOLOGY, indexed by draw topology. Quads (index 2) give 4, a
    // triangle list, because their indices are expanded to triangles before the draw.
    static const uint32_t kNormal[6] = {4, 5, 4, 2, 3, 1};
    static const uint32_t kTessellation[6] = {35, 0, 36, 34, 0, 33};
    if (topology < 0 || topology > 5)
        return 0;
    return tessellation ? kTessellation[topology] : kNormal[topology];
}

// Counts from the number of indices or vertices submitted. Integer division drops incomplete
// primitives: 10 quad indices hold two whole quads, so 10 / 4 * 2 gives 4 triangles.
int CountPrimitivesD3D11(int topology, int n)
{
    switch (topology)
    {
    case 0: return n / 3;
    case 1: return n - 2;
    case 2: return n / 4 * 2;
    case 3: return n / 2;
    case 4: return n - 1;
    default: return n;
    }
}

// Maps a channel's storage to the DXGI format the input assembler reads. A pair with no mapping,
// such as half floats of dimension 1 or 3, gives DXGI_FORMAT_UNKNOWN.
DXGI_FORMAT GetChannelFormatD3D11(int format, int dimension)
{
    if (format == kChannelFormatFloat && dimension >= 1 && dimension <= 4)
    {
        // One to four 32-bit floats: R32, R32G32, R32G32B32 and R32G32B32A32.
        static const uint32_t kFloat[4] = {41, 16, 6, 2};
        return DXGI_FORMAT(kFloat[dimension - 1]);
    }
    if (format == kChannelFormatFloat16 && dimension == 2)
        return DXGI_FORMAT(34);
    if (format == kChannelFormatFloat16 && dimension == 4)
        return DXGI_FORMAT(10);
    // Colors are four normalized bytes whatever the dimension says; BindVertexStreams relies on
    // this when it describes the default color with dimension 1.
    if (format == kChannelFormatColor)
        return DXGI_FORMAT_R8G8B8A8_UNORM;
    return DXGI_FORMAT_UNKNOWN;
}

// A strict order for the map, with no meaning beyond that. Channels are compared as raw bytes, so
// two tables share a layout only when every byte agrees.
bool InputLayoutCacheD3D11::Key::operator<(const Key& o) const
{
    const int c = std::memcmp(channels, o.channels, sizeof(channels));
    if (c != 0)
        return c < 0;
    if (signature != o.signature)
        return signature < o.signature;
    return skinningMode < o.skinningMode;
}

// Returns the position in m_Signatures plus one, which leaves 0 free to mean no signature. Entries
// are not removed, not even by Clear, so an id once given stays valid as a key and as an index.
int InputLayoutCacheD3D11::RegisterSignature(const void* container, size_t size)
{
    const uint8_t* chunk = FindChunk(container, size, kFourCCInputSignature);
    if (chunk == nullptr)
        return 0;
    // The signature chunk is wrapped in a container of its own, because CreateInputLayout expects
    // a container rather than a bare chunk. Shaders that differ only in their code thus compare
    // equal here and share their layouts.
    std::vector<uint8_t> signature;
    BuildContainer(&chunk, 1, signature);
    for (size_t i = 0; i < m_Signatures.size(); ++i)
        if (m_Signatures[i] == signature)
            return int(i) + 1;
    m_Signatures.push_back(std::move(signature));
    return int(m_Signatures.size());
}

// Looks the layout up by channel table, signature and skinning mode, and creates it on the first
// request. The cache owns the returned layout; callers must not release it, and Clear makes the
// pointer invalid.
ID3D11InputLayout* InputLayoutCacheD3D11::GetInputLayout(const ChannelInfo channels[kShaderChannelCount],
                                                          int signature, int skinningMode)
{
    if (signature <= 0 || signature > int(m_Signatures.size()))
        return nullptr;
    Key key;
    std::memcpy(key.channels, channels, sizeof(key.channels));
    key.signature = signature;
    key.skinningMode = skinningMode;
    auto found = m_Layouts.find(key);
    if (found != m_Layouts.end())
        return found->second;
    // One row per shader channel, in channel order: the semantic the shader declares and the
    // format used when the mesh lacks the channel. Formats 6, 16 and 2 are three, two and four
    // 32-bit floats.
    static const struct
    {
        const char* semantic;
        uint32_t index;
        DXGI_FORMAT format;
    } kTemplates[kShaderChannelCount] = {{"POSITION", 0, DXGI_FORMAT(6)}, {"NORMAL", 0, DXGI_FORMAT(6)},
                                         {"COLOR", 0, DXGI_FORMAT_R8G8B8A8_UNORM}, {"TEXCOORD", 0, DXGI_FORMAT(16)},
                                         {"TEXCOORD", 1, DXGI_FORMAT(16)}, {"TANGENT", 0, DXGI_FORMAT(2)}};
    std::vector<D3D11_INPUT_ELEMENT_DESC> elements;
    // Every channel gets an element even when the mesh has no data for it, because creation fails
    // if the shader's signature names a semantic the layout does not supply.
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        D3D11_INPUT_ELEMENT_DESC e = {kTemplates[c].semantic, kTemplates[c].index, kTemplates[c].format, 0, 0, 0, 0};
        // An absent channel reads stream 0 at offset 0 in the template's format.
        if (channels[c].dimension != 0)
        {
            e.InputSlot = channels[c].stream;
            e.AlignedByteOffset = channels[c].offset;
            e.Format = GetChannelFormatD3D11(channels[c].format, channels[c].dimension);
        }
        elements.push_back(e);
    }
    // Skinning data comes from input slot 1, apart from the mesh channels. Two bones per vertex
    // take two float weights (8 bytes) followed by two signed integer indices at offset 8.
    if (skinningMode == 2)
    {
        elements.push_back({"BLENDWEIGHT", 0, DXGI_FORMAT(16), 1, 0, 0, 0});
        elements.push_back({"BLENDINDICES", 0, DXGI_FORMAT(18), 1, 8, 0, 0});
    }
    else if (skinningMode == 4)
    {
        // Four bones per vertex: four float weights fill 16 bytes, so the four integer indices
        // begin at offset 16.
        elements.push_back({"BLENDWEIGHT", 0, DXGI_FORMAT(2), 1, 0, 0, 0});
        elements.push_back({"BLENDINDICES", 0, DXGI_FORMAT(4), 1, 16, 0, 0});
    }
    else if (skinningMode != 0)
        elements.push_back({"BONEINDEX", 0, DXGI_FORMAT(42), 1, 0, 0, 0});
    ID3D11InputLayout* layout = nullptr;
    // Ids start at 1, the vector at 0.
    const std::vector<uint8_t>& s = m_Signatures[size_t(signature - 1)];
    if (ID3D11Device* device = GetD3D11Device())
        device->CreateInputLayout(elements.data(), uint32_t(elements.size()), s.data(), s.size(), &layout);
    char name[40];
    // The name carries the element count: 6 for an unskinned layout, 7 with a lone bone index, 8
    // with weights and indices.
    std::snprintf(name, sizeof name, "InputLayout-%d", int(elements.size()));
    SetDebugNameD3D11(layout, name);
    // A null result is stored as well, so a combination that failed is not tried again on each
    // draw; it stays null until Clear.
    m_Layouts[key] = layout;
    return layout;
}

// Layout for vertices stored as ImmediateVertexD3D11. That format is fixed, so the signature alone
// is the key. The offsets below must follow the struct if it changes.
ID3D11InputLayout* InputLayoutCacheD3D11::GetImmediateLayout(int signature)
{
    if (signature <= 0 || signature > int(m_Signatures.size()))
        return nullptr;
    auto found = m_ImmediateLayouts.find(signature);
    if (found != m_ImmediateLayouts.end())
        return found->second;
    std::vector<D3D11_INPUT_ELEMENT_DESC> e = {{"POSITION", 0, DXGI_FORMAT(6), 0, 0, 0, 0},
                                               {"NORMAL", 0, DXGI_FORMAT(6), 0, 12, 0, 0},
                                               {"COLOR", 0, DXGI_FORMAT_R8G8B8A8_UNORM, 0, 24, 0, 0}};
    // Eight sets of three floats follow the color: set 0 is at byte 28 and set 7 at 28 + 84 = 112,
    // which ends at the vertex size of 124.
    for (uint32_t i = 0; i < 8; ++i)
        e.push_back({"TEXCOORD", i, DXGI_FORMAT(6), 0, 28 + 12 * i, 0, 0});
    // The immediate vertex has no tangent: the position's bytes stand in.
    e.push_back({"TANGENT", 0, DXGI_FORMAT(6), 0, 0, 0, 0});
    ID3D11InputLayout* layout = nullptr;
    const std::vector<uint8_t>& s = m_Signatures[size_t(signature - 1)];
    if (ID3D11Device* device = GetD3D11Device())
        device->CreateInputLayout(e.data(), uint32_t(e.size()), s.data(), s.size(), &layout);
    SetDebugNameD3D11(layout, "InputLayoutImmediate");
    m_ImmediateLayouts[signature] = layout;
    return layout;
}

// Packs the channels of the mask without gaps, each starting where the one before it ended.
// DrawChunk describes its vertices with this same table, so whoever fills a chunk must write
// channels in this order and in their default formats.
void InputLayoutCacheD3D11::BuildInterleavedChannels(uint32_t channelMask, ChannelInfo out[kShaderChannelCount])
{
    uint32_t at = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        out[c] = ChannelInfo();
        if (channelMask & (1u << c))
        {
            // The offset is stored in eight bits, so a channel has to start within the first 256
            // bytes of the vertex.
            out[c] = {0, uint8_t(at), uint8_t(GetDefaultChannelFormat(c)), uint8_t(GetDefaultChannelDimension(c))};
            at += uint32_t(GetDefaultChannelByteSize(c));
        }
    }
}

// Goes through the same cache as GetInputLayout. A container without an input signature registers
// as 0 and so yields null.
ID3D11InputLayout* InputLayoutCacheD3D11::GetLayoutForChannelMask(uint32_t channelMask, const void* container,
                                                                   size_t size, int skinningMode)
{
    ChannelInfo channels[kShaderChannelCount];
    BuildInterleavedChannels(channelMask, channels);
    return GetInputLayout(channels, RegisterSignature(container, size), skinningMode);
}

// Releases the layouts but keeps m_Signatures, so ids held elsewhere still work and their layouts
// are made again on demand. Null entries come from failed creations.
void InputLayoutCacheD3D11::Clear()
{
    for (auto& e : m_Layouts)
        if (e.second != nullptr)
            e.second->Release();
    for (auto& e : m_ImmediateLayouts)
        if (e.second != nullptr)
            e.second->Release();
    m_Layouts.clear();
    m_ImmediateLayouts.clear();
}

// Dynamic chunks.

namespace
{
// Creates a buffer the CPU can write while mapped. nameFormat must take one int, the size; failure
// must take the size and then the HRESULT. A missing device returns null without a log line.
ID3D11Buffer* MakeDynamicBuffer(uint32_t size, uint32_t bind, const char* nameFormat, const char* failure)
{
    ID3D11Device* device = GetD3D11Device();
    if (device == nullptr)
        return nullptr;
    D3D11_BUFFER_DESC d = {size, D3D11_USAGE_DYNAMIC, bind, D3D11_CPU_ACCESS_WRITE, 0, 0};
    ID3D11Buffer* b = nullptr;
    const HRESULT hr = device->CreateBuffer(&d, nullptr, &b);
    if (FAILED(hr) || b == nullptr)
    {
        PrintToLog(failure, int(size), unsigned(hr));
        return nullptr;
    }
    char name[64];
    std::snprintf(name, sizeof name, nameFormat, int(size));
    SetDebugNameD3D11(b, name);
    return b;
}

// Tells whether a chunk carries indices of its own. Triangle strips are drawn straight from the
// vertices and quads through the shared quad index buffer, so neither maps the dynamic index
// buffer.
bool IsIndexedMode(int mode)
{
    return mode != DynamicVBO::kDrawTriangleStrip && mode != DynamicVBO::kDrawQuads;
}
} // namespace

// Capacities are in bytes. No buffer is created here; GetChunk makes each one when it first needs
// it and may raise its capacity.
DynamicVBOD3D11::DynamicVBOD3D11(GfxDeviceD3D11& device, uint32_t vertexCapacity, uint32_t indexCapacity)
    : m_Device(device), m_VertexCapacity(vertexCapacity), m_IndexCapacity(indexCapacity)
{
}

DynamicVBOD3D11::~DynamicVBOD3D11()
{
    for (ID3D11Buffer* b : {m_VertexBuffer, m_IndexBuffer, m_QuadIndices})
        if (b != nullptr)
            b->Release();
}

ID3D11Buffer* DynamicVBOD3D11::GetQuadIndexBuffer()
{
    if (m_QuadIndices != nullptr)
        return m_QuadIndices;
    ID3D11Device* device = GetD3D11Device();
    if (device == nullptr)
        return nullptr;
    // 16380 quads use 65520 vertices, so the highest index, 65519, still fits in 16 bits.
    std::vector<uint16_t> indices(16380 * 6);
    for (uint32_t q = 0; q < 16380; ++q)
    {
        const uint16_t v = uint16_t(4 * q);
        // Two triangles that share the diagonal from corner 0 to corner 2 and wind the same way.
        // Quad 1 gives 5, 6, 4 and 6, 7, 4.
        const uint16_t six[6] = {uint16_t(v + 1), uint16_t(v + 2), v, uint16_t(v + 2), uint16_t(v + 3), v};
        std::memcpy(&indices[6 * q], six, sizeof six);
    }
    // An immutable buffer can be filled only at creation, so the whole table is passed as initial
    // data.
    D3D11_BUFFER_DESC d = {uint32_t(indices.size() * 2), D3D11_USAGE_IMMUTABLE, D3D11_BIND_INDEX_BUFFER, 0, 0, 0};
    D3D11_SUBRESOURCE_DATA data = {indices.data(), 0, 0};
    const HRESULT hr = device->CreateBuffer(&d, &data, &m_QuadIndices);
    if (FAILED(hr))
    {
        PrintToLog("d3d11: failed to create quads index buffer [%x]\n", unsigned(hr));
        m_QuadIndices = nullptr;
        return nullptr;
    }
    SetDebugNameD3D11(m_QuadIndices, "IndexBufferQuads");
    return m_QuadIndices;
}

// Reserves room for the largest chunk the caller may write and returns pointers into mapped
// memory. On success the buffers stay mapped until ReleaseChunk, which must come before DrawChunk.
// On failure nothing is left mapped and false is returned.
bool DynamicVBOD3D11::GetChunk(uint32_t channelMask, int maxVertices, int maxIndices, int renderMode,
                               void** outVertices, void** outIndices)
{
    ID3D11DeviceContext* context = GetD3D11Context();
    m_Locked = true;
    m_ChannelMask = channelMask;
    m_RenderMode = renderMode;
    if (maxVertices == 0)
        maxVertices = 8;
    m_Stride = uint32_t(GetChannelStride(channelMask));
    const uint32_t needed = uint32_t(maxVertices) * m_Stride;
    if (m_VertexCapacity < needed)
    {
        // Growing to twice the need leaves room for later chunks before the next discard. The old
        // buffer can be released at once because the runtime keeps it alive while the GPU still
        // uses it.
        m_VertexCapacity = 2 * needed;
        if (m_VertexBuffer != nullptr)
            m_VertexBuffer->Release();
        m_VertexBuffer = nullptr;
    }
    if (m_VertexBuffer == nullptr)
        m_VertexBuffer = MakeDynamicBuffer(m_VertexCapacity, D3D11_BIND_VERTEX_BUFFER, "VertexBufferDynamic-%d",
                                           "d3d11: failed to create dynamic vertex buffer of size %d [%x]\n");
    // A zero stride, as from a mask that adds up to no bytes, has to stop here because the next
    // step divides by it.
    if (m_VertexBuffer == nullptr || context == nullptr || m_Stride == 0)
    {
        m_Locked = false;
        return false;
    }
    // Rounds up to a whole number of vertices, since the draw addresses the chunk by vertex number
    // and not by byte. The stride need not be a power of two, hence the division: offset 100 with
    // stride 24 becomes 120, which is vertex 5.
    m_VertexOffset = (m_VertexOffset + m_Stride - 1) / m_Stride * m_Stride;
    D3D11_MAPPED_SUBRESOURCE mapped = {};
    HRESULT hr;
    // With capacity 1000 and offset 960, a chunk of 48 bytes would end at 1008, so it takes the
    // discard path: the driver supplies fresh memory and writing restarts at 0. Otherwise the
    // no-overwrite map promises that bytes already handed to the GPU are left alone, which holds
    // because the offset lies past every chunk released since the last discard.
    if (m_VertexCapacity < m_VertexOffset + needed)
    {
        hr = context->Map(m_VertexBuffer, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped);
        if (FAILED(hr))
            PrintToLog("d3d11: failed to lock dynamic vertex buffer with discard [%x]\n", unsigned(hr));
        m_VertexOffset = 0;
    }
    else
    {
        hr = context->Map(m_VertexBuffer, 0, D3D11_MAP_WRITE_NO_OVERWRITE, 0, &mapped);
        if (FAILED(hr))
            PrintToLog("d3d11: failed to lock vertex index buffer, offset %i size %i [%x]\n", int(m_VertexOffset),
                       int(needed), unsigned(hr));
    }
    if (FAILED(hr))
    {
        m_Locked = false;
        return false;
    }
    *outVertices = static_cast<uint8_t*>(mapped.pData) + m_VertexOffset;
    m_FirstVertex = int(m_VertexOffset / m_Stride);
    if (outIndices != nullptr)
        *outIndices = nullptr;
    // Indices take two bytes each. This part repeats the vertex scheme with its own capacity and
    // offset, so the two buffers may discard at different times.
    if (IsIndexedMode(renderMode) && maxIndices > 0)
    {
        if (m_IndexCapacity < uint32_t(2 * maxIndices))
        {
            m_IndexCapacity = uint32_t(4 * maxIndices);
            if (m_IndexBuffer != nullptr)
                m_IndexBuffer->Release();
            m_IndexBuffer = nullptr;
        }
        if (m_IndexBuffer == nullptr)
            m_IndexBuffer = MakeDynamicBuffer(m_IndexCapacity, D3D11_BIND_INDEX_BUFFER, "IndexBufferDynamic-%d",
                                              "d3d11: failed to create dynamic index buffer of size %d [%x]\n");
        if (m_IndexBuffer == nullptr)
        {
            // The vertex buffer is already mapped by now, so each failure from here on must unmap
            // it before returning.
            context->Unmap(m_VertexBuffer, 0);
            m_Locked = false;
            return false;
        }
        const uint32_t bytes = uint32_t(2 * maxIndices);
        if (m_IndexCapacity < m_IndexOffset + bytes)
        {
            hr = context->Map(m_IndexBuffer, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped);
            if (FAILED(hr))
                PrintToLog("d3d11: failed to lock dynamic index buffer with discard [%x]\n", unsigned(hr));
            m_IndexOffset = 0;
        }
        else
        {
            hr = context->Map(m_IndexBuffer, 0, D3D11_MAP_WRITE_NO_OVERWRITE, 0, &mapped);
            if (FAILED(hr))
                PrintToLog("d3d11: failed to lock dynamic index buffer, offset %i size %i [%x]\n", int(m_IndexOffset),
                           int(bytes), unsigned(hr));
        }
        if (FAILED(hr))
        {
            context->Unmap(m_VertexBuffer, 0);
            m_Locked = false;
            return false;
        }
        if (outIndices != nullptr)
            *outIndices = static_cast<uint8_t*>(mapped.pData) + m_IndexOffset;
        // The offset starts at 0 and moves by two bytes per index, so this division is exact.
        m_FirstIndex = int(m_IndexOffset / 2);
    }
    return true;
}

// Ends the writing begun by GetChunk and records how much was really written. The counts may be
// smaller than those reserved, but not larger, as the mapped room was sized for the maximum.
void DynamicVBOD3D11::ReleaseChunk(int actualVertices, int actualIndices)
{
    ID3D11DeviceContext* context = GetD3D11Context();
    m_Locked = false;
    m_VertexCount = actualVertices;
    m_IndexCount = actualIndices;
    if (context != nullptr && m_VertexBuffer != nullptr)
        context->Unmap(m_VertexBuffer, 0);
    const bool indexed = IsIndexedMode(m_RenderMode);
    if (context != nullptr && indexed && m_IndexBuffer != nullptr)
        context->Unmap(m_IndexBuffer, 0);
    // An empty chunk clears the channel mask, which makes DrawChunk return at once. The offsets
    // stay put, so the next chunk reuses the space.
    if (actualVertices == 0 || (indexed && actualIndices == 0))
    {
        m_ChannelMask = 0;
        return;
    }
    // Moves on by what was used, not by what was reserved: a chunk that reserved 100 vertices and
    // wrote 10 gives the other 90 back to the next one.
    m_VertexOffset += uint32_t(actualVertices) * m_Stride;
    m_IndexOffset += uint32_t(actualIndices) * 2;
}

// Draws the last released chunk. It changes neither the counts nor the offsets, so the same chunk
// can be drawn again with other bindings until the next GetChunk.
void DynamicVBOD3D11::DrawChunk(const VertexChannelBindings& bindings)
{
    ID3D11DeviceContext* context = GetD3D11Context();
    if (m_ChannelMask == 0 || context == nullptr || m_VertexBuffer == nullptr)
        return;
    // The buffer is bound from its start; the chunk's position goes into the draw call as the
    // first or base vertex. Indices written by the caller therefore count from 0 within the chunk.
    const uint32_t offset = 0;
    context->IASetVertexBuffers(0, 1, &m_VertexBuffer, &m_Stride, &offset);
    m_Device.ApplyVertexChannels(m_ChannelMask, &bindings);
    m_Device.PrepareForDraw(false);
    ChannelInfo channels[kShaderChannelCount];
    InputLayoutCacheD3D11::BuildInterleavedChannels(m_ChannelMask, channels);
    // The signature is read after PrepareForDraw so that the layout matches the state prepared for
    // this draw. Skinning mode 0 adds no elements from slot 1.
    m_Device.SetInputLayout(m_Device.GetInputLayouts().GetInputLayout(channels, m_Device.GetCurrentInputSignature(), 0));
    int topology = 0, primitives = 0;
    switch (m_RenderMode)
    {
    case kDrawTriangleStrip:
        if (!m_Device.SetTopology(1))
            return;
        context->Draw(uint32_t(m_VertexCount), uint32_t(m_FirstVertex));
        topology = 1;
        primitives = m_VertexCount - 2;
        break;
    case kDrawQuads:
        context->IASetIndexBuffer(GetQuadIndexBuffer(), DXGI_FORMAT_R16_UINT, 0);
        if (!m_Device.SetTopology(0))
            return;
        // Four vertices use six indices: 8 vertices draw 12 indices, which is 4 triangles. The
        // base vertex shifts the shared table, which starts at 0, to this chunk.
        context->DrawIndexed(uint32_t(m_VertexCount / 4 * 6), 0, m_FirstVertex);
        primitives = m_VertexCount / 2;
        break;
    default:
    {
        // 0 triangles, 3 indexed strip, 4 lines, 5 points.
        static const int kTopology[6] = {0, 1, 0, 1, 3, 5};
        topology = kTopology[m_RenderMode >= 0 && m_RenderMode < 6 ? m_RenderMode : 0];
        context->IASetIndexBuffer(m_IndexBuffer, DXGI_FORMAT_R16_UINT, 0);
        if (!m_Device.SetTopology(topology))
            return;
        context->DrawIndexed(uint32_t(m_IndexCount), uint32_t(m_FirstIndex), m_FirstVertex);
        primitives = CountPrimitivesD3D11(topology, m_IndexCount);
        break;
    }
    }
    (void)topology;
    m_Device.AddDrawStats(primitives, m_VertexCount);
}

// Mesh buffers.

std::vector<uint16_t> ConvertStripToTrianglesD3D11(const uint16_t* s, size_t count)
{
    std::vector<uint16_t> out;
    // Writing the bound as i + 2 < count keeps strips of fewer than three indices from wrapping
    // the unsigned count.
    for (size_t i = 0; i + 2 < count; ++i)
    {
        const uint16_t a = s[i], b = s[i + 1], c = s[i + 2];
        if (a == b || b == c || a == c)
            continue;
        // The parity comes from the position in the strip, not from the number of triangles kept,
        // so a dropped triangle does not flip those after it. Strip 0, 1, 2, 3 gives 0, 1, 2 and
        // 2, 1, 3.
        if (i & 1)
            out.insert(out.end(), {b, a, c});
        else
            out.insert(out.end(), {a, b, c});
    }
    return out;
}

namespace
{
// Creates a buffer, filled from data when that is given. Failure is reported only by the null
// result, without a log line.
ID3D11Buffer* MakeBuffer(uint32_t size, D3D11_USAGE usage, uint32_t bind, uint32_t cpu, const void* data = nullptr)
{
    ID3D11Device* device = GetD3D11Device();
    if (device == nullptr)
        return nullptr;
    D3D11_BUFFER_DESC d = {size, usage, bind, cpu, 0, 0};
    D3D11_SUBRESOURCE_DATA init = {data, 0, 0};
    ID3D11Buffer* b = nullptr;
    device->CreateBuffer(&d, data ? &init : nullptr, &b);
    return b;
}

// Clears the caller's pointer too, so releasing twice does no harm and a later null test shows
// that the buffer must be made again.
void Release(ID3D11Buffer*& b)
{
    if (b != nullptr)
        b->Release();
    b = nullptr;
}

// Maps, copies and unmaps; for a static buffer through its staging copy.
void Upload(ID3D11Buffer* buffer, ID3D11Buffer*& staging, bool dynamic, const void* data, uint32_t bytes)
{
    ID3D11DeviceContext* context = GetD3D11Context();
    if (context == nullptr || buffer == nullptr)
        return;
    // The staging copy must be exactly as large as the buffer, because CopyResource requires equal
    // sizes. Callers therefore pass the full buffer size as bytes and release both buffers
    // together when the size changes.
    if (!dynamic && staging == nullptr)
    {
        staging = MakeBuffer(bytes, D3D11_USAGE_STAGING, 0, D3D11_CPU_ACCESS_WRITE);
        if (staging == nullptr)
            return;
    }
    ID3D11Buffer* target = dynamic ? buffer : staging;
    D3D11_MAPPED_SUBRESOURCE mapped = {};
    // Discard gives a dynamic buffer new memory, so the whole content has to be written, not a
    // part of it.
    if (FAILED(context->Map(target, 0, dynamic ? D3D11_MAP_WRITE_DISCARD : D3D11_MAP_WRITE, 0, &mapped)))
        return;
    std::memcpy(mapped.pData, data, bytes);
    context->Unmap(target, 0);
    if (!dynamic)
        context->CopyResource(buffer, staging);
}
} // namespace

VBOD3D11::~VBOD3D11()
{
    for (int s = 0; s < kMaxVertexStreams; ++s)
        ReleaseStream(s);
    ReleaseIndices();
}

void VBOD3D11::ReleaseStream(int s)
{
    Release(m_Buffers[s]);
    Release(m_Staging[s]);
}

void VBOD3D11::ReleaseIndices()
{
    Release(m_IndexBuffer);
    Release(m_IndexStaging);
}

// Takes over a new vertex layout and count, and recreates only those streams whose byte size
// changed. A stream that fails is logged and left null while the others are still updated;
// IsVertexBufferLost then reports it if it has channels.
void VBOD3D11::UpdateVertexData(const VertexBufferData& data)
{
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        // The old size needs the previous stride and count, which is why m_StreamInfo is
        // overwritten just below and m_VertexCount only after the loop. 100 vertices of 32 bytes
        // and 200 of 16 both take 3200 bytes, so such a change keeps the buffer.
        const uint32_t oldSize = m_StreamInfo[s].stride * uint32_t(m_VertexCount);
        const uint32_t size = data.streams[s].stride * uint32_t(data.vertexCount);
        m_StreamInfo[s] = data.streams[s];
        if (size == 0)
        {
            ReleaseStream(s);
            continue;
        }
        const bool dynamic = m_StreamModes[s] == kStreamModeDynamic;
        if (m_Buffers[s] == nullptr || size != oldSize)
        {
            ReleaseStream(s);
            ID3D11Device* device = GetD3D11Device();
            // 17 is the vertex buffer bind flag (1) plus the stream output flag (16). Bind flags
            // are fixed at creation, so UseAsStreamOutput affects only buffers made after it is
            // called.
            D3D11_BUFFER_DESC d = {size, dynamic ? D3D11_USAGE_DYNAMIC : D3D11_USAGE_DEFAULT,
                                   m_StreamOutput ? 17u : D3D11_BIND_VERTEX_BUFFER,
                                   dynamic ? D3D11_CPU_ACCESS_WRITE : 0u, 0, 0};
            const HRESULT hr = device ? device->CreateBuffer(&d, nullptr, &m_Buffers[s]) : E_INVALIDARG;
            if (FAILED(hr) || m_Buffers[s] == nullptr)
            {
                PrintToLog("d3d11: failed to create vertex buffer of size %d [0x%X]\n", int(size), unsigned(hr));
                m_Buffers[s] = nullptr;
                continue;
            }
            char name[40];
            std::snprintf(name, sizeof name, "VertexBuffer-%d", int(size));
            SetDebugNameD3D11(m_Buffers[s], name);
        }
        if (!dynamic && m_Staging[s] == nullptr)
        {
            m_Staging[s] = MakeBuffer(size, D3D11_USAGE_STAGING, 0, D3D11_CPU_ACCESS_WRITE);
            char name[48];
            std::snprintf(name, sizeof name, "StagingVertexBuffer-%d", int(size));
            SetDebugNameD3D11(m_Staging[s], name);
        }
        // When there is no source data or the stream would run past its end, the buffer exists but
        // is not written; MapVertexStream can fill it later.
        if (data.buffer != nullptr && data.streams[s].offset + size <= uint32_t(data.bufferSize))
            Upload(m_Buffers[s], m_Staging[s], dynamic, data.buffer + data.streams[s].offset, size);
    }
    std::memcpy(m_Channels, data.channels, sizeof(m_Channels));
    m_VertexCount = data.vertexCount;
}

// A null index pointer counts as size 0 and frees the buffers, after which DrawVBO returns early.
// Buffers of an unchanged size are reused.
void VBOD3D11::UpdateIndexData(const IndexBufferData& data)
{
    const uint32_t size = data.indices != nullptr ? uint32_t(data.count) * 2 : 0;
    if (size != m_IndexBytes)
        ReleaseIndices();
    if (size == 0)
    {
        m_IndexBytes = 0;
        return;
    }
    if (m_IndexBuffer == nullptr)
    {
        ID3D11Device* device = GetD3D11Device();
        D3D11_BUFFER_DESC d = {size, m_IndicesDynamic ? D3D11_USAGE_DYNAMIC : D3D11_USAGE_DEFAULT,
                               D3D11_BIND_INDEX_BUFFER, m_IndicesDynamic ? D3D11_CPU_ACCESS_WRITE : 0u, 0, 0};
        const HRESULT hr = device ? device->CreateBuffer(&d, nullptr, &m_IndexBuffer) : E_INVALIDARG;
        if (FAILED(hr) || m_IndexBuffer == nullptr)
        {
            PrintToLog("d3d11: failed to create index buffer of size %d [0x%X]\n", int(size), unsigned(hr));
            m_IndexBuffer = nullptr;
            return;
        }
        char name[40];
        std::snprintf(name, sizeof name, "IndexBuffer-%d", int(size));
        SetDebugNameD3D11(m_IndexBuffer, name);
    }
    m_IndexBytes = size;
    const uint16_t* indices = static_cast<const uint16_t*>(data.indices);
    // Strips and quads may have to be converted on the CPU at draw time, and the GPU buffer cannot
    // be read back cheaply, so DrawVBO works from this copy. Other topologies need none.
    if (data.hasTopologies & ((1u << kPrimitiveTriangleStripDeprecated) | (1u << kPrimitiveQuads)))
        m_IndexCopy.assign(indices, indices + data.count);
    else
        m_IndexCopy.clear();
    Upload(m_IndexBuffer, m_IndexStaging, m_IndicesDynamic, indices, size);
}

// Usage is fixed when a buffer is created, so a change drops the index buffers. The mesh cannot be
// drawn with its own indices until UpdateIndexData has supplied them again.
void VBOD3D11::SetIndicesDynamic(bool dynamic)
{
    if (dynamic == m_IndicesDynamic)
        return;
    m_IndicesDynamic = dynamic;
    ReleaseIndices();
}

// Gives the caller write access to a whole stream, to be ended with UnmapVertexStream. A dynamic
// stream is mapped with discard, so its old content is lost and every vertex must be written. A
// static stream hands out its staging copy, and the GPU sees nothing of it before the unmap.
bool VBOD3D11::MapVertexStream(VertexStreamData& out, unsigned s)
{
    if (s >= kMaxVertexStreams || m_Buffers[s] == nullptr)
    {
        PrintToLog("d3d11: attempt to map null vertex buffer\n");
        return false;
    }
    ID3D11DeviceContext* context = GetD3D11Context();
    const uint32_t size = m_StreamInfo[s].stride * uint32_t(m_VertexCount);
    const bool dynamic = m_StreamModes[s] == kStreamModeDynamic;
    if (!dynamic && m_Staging[s] == nullptr)
        m_Staging[s] = MakeBuffer(size, D3D11_USAGE_STAGING, 0, D3D11_CPU_ACCESS_WRITE);
    ID3D11Buffer* target = dynamic ? m_Buffers[s] : m_Staging[s];
    D3D11_MAPPED_SUBRESOURCE mapped = {};
    const HRESULT hr = context && target ? context->Map(target, 0, dynamic ? D3D11_MAP_WRITE_DISCARD : D3D11_MAP_WRITE, 0, &mapped)
                                         : E_INVALIDARG;
    if (FAILED(hr))
    {
        PrintToLog("d3d11: failed to map vertex buffer %p of size %i [%x]\n", static_cast<void*>(target), int(size),
                   unsigned(hr));
        return false;
    }
    m_IsStreamMapped[s] = true;
    out.buffer = static_cast<uint8_t*>(mapped.pData);
    out.channelMask = m_StreamInfo[s].channelMask;
    out.stride = int(m_StreamInfo[s].stride);
    out.vertexCount = m_VertexCount;
    return true;
}

void VBOD3D11::UnmapVertexStream(unsigned s)
{
    if (s >= kMaxVertexStreams)
        return;
    m_IsStreamMapped[s] = false;
    ID3D11DeviceContext* context = GetD3D11Context();
    // The choice of target must match the one made in MapVertexStream, so the stream mode may not
    // change between the two calls.
    const bool dynamic = m_StreamModes[s] == kStreamModeDynamic;
    ID3D11Buffer* target = dynamic ? m_Buffers[s] : m_Staging[s];
    if (context == nullptr || target == nullptr)
        return;
    context->Unmap(target, 0);
    if (!dynamic)
        context->CopyResource(m_Buffers[s], m_Staging[s]);
}

// A stream counts as lost when it should carry channels but has no buffer, as after a failed
// creation.
bool VBOD3D11::IsVertexBufferLost() const
{
    for (int s = 0; s < kMaxVertexStreams; ++s)
        if (m_StreamInfo[s].channelMask != 0 && m_Buffers[s] == nullptr)
            return true;
    return false;
}

// Counts the vertex and index data once; staging buffers and the CPU copy of the indices are not
// included.
int VBOD3D11::GetRuntimeMemorySize() const
{
    uint32_t strides = 0;
    for (const StreamInfo& s : m_StreamInfo)
        strides += s.stride;
    return int(strides * uint32_t(m_VertexCount) + m_IndexBytes);
}

// Each stream is bound to the slot of its own number, which is what the channel table's stream
// field refers to. Along the way the highest slot without a buffer is remembered for the default
// color.
void VBOD3D11::BindVertexStreams(const VertexChannelBindings& channels)
{
    ID3D11DeviceContext* context = GetD3D11Context();
    int freeStream = -1;
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        if (m_Buffers[s] != nullptr)
        {
            const uint32_t stride = m_StreamInfo[s].stride, offset = 0;
            context->IASetVertexBuffers(uint32_t(s), 1, &m_Buffers[s], &stride, &offset);
        }
        else
            freeStream = s;
    }
    uint32_t mask = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
        if (m_Channels[c].dimension != 0)
            mask |= 1u << c;
    m_Device.ApplyVertexChannels(mask, &channels);
    m_Device.PrepareForDraw(false);
    const ChannelInfo* table = m_Channels;
    ChannelInfo withColor[kShaderChannelCount];
    // The shader wants a vertex color but the mesh has none. Without this step the layout would
    // read the color from the start of stream 0, which is other data.
    if ((channels.GetInputMask() & (1u << kVertexCompColor)) && m_Channels[kShaderChannelColor].dimension == 0)
    {
        if (freeStream < 0)
            ErrorString("Need a free stream to add default vertex colors!");
        else
        {
            ID3D11Buffer* white = m_Device.GetDefaultColorBuffer();
            const uint32_t stride = 4, offset = 0;
            context->IASetVertexBuffers(uint32_t(freeStream), 1, &white, &stride, &offset);
            // The color is added to a copy, so the mesh's own table still says that it has none.
            std::memcpy(withColor, m_Channels, sizeof(withColor));
            withColor[kShaderChannelColor] = {uint8_t(freeStream), 0, kChannelFormatColor, 1};
            table = withColor;
        }
    }
    m_Device.SetInputLayout(m_Device.GetInputLayouts().GetInputLayout(table, m_Device.GetCurrentInputSignature(), 0));
}

// Draws a range of the mesh's own indices. The range comes in bytes, so byte 12 is index 6. The
// base vertex is 0, since the indices count from the start of the mesh.
void VBOD3D11::DrawVBO(const VertexChannelBindings& channels, size_t firstIndexByte, size_t indexCount,
                       int topology, int, int vertexCount)
{
    ID3D11DeviceContext* context = GetD3D11Context();
    if (m_IndexBytes == 0 || context == nullptr)
        return;
    if (m_Buffers[0] == nullptr || m_IndexBuffer == nullptr)
    {
        PrintToLog("d3d: VB or IB is null\n");
        return;
    }
    BindVertexStreams(channels);
    const bool tessellation = m_Device.HasShaderBound(kShaderHull) || m_Device.HasShaderBound(kShaderDomain);
    uint32_t start = uint32_t(firstIndexByte / 2);
    uint32_t count = uint32_t(indexCount);
    // Patch lists have no strip form, so under tessellation a strip is rewritten as triangles.
    // Quads need no such step there, as they are drawn as patches of four control points.
    if (tessellation && topology == kPrimitiveTriangleStripDeprecated)
    {
        if (m_IndexCopy.empty() || start + count > m_IndexCopy.size())
            return;
        const std::vector<uint16_t> list = ConvertStripToTrianglesD3D11(m_IndexCopy.data() + start, count);
        uint32_t offset = 0;
        // WriteSharedIndices returns the place and the number of the written indices through
        // offset and count, which replace the range in the mesh's own buffer.
        if (!m_Device.WriteSharedIndices(list.data(), int(list.size()), offset, count))
            return;
        start = offset;
        topology = kPrimitiveTriangles;
    }
    else if (!tessellation && topology == kPrimitiveQuads)
    {
        if (m_IndexCopy.empty() || start + count > m_IndexCopy.size())
            return;
        // Without tessellation each group of four indices becomes two triangles: 8 indices turn
        // into 12. Left-over indices that do not fill a quad are dropped.
        std::vector<uint16_t> list(count / 4 * 6);
        ExpandQuadIndicesToTriangles(list.data(), list.size() * 2, m_IndexCopy.data() + start, int(count / 4));
        uint32_t offset = 0;
        if (!m_Device.WriteSharedIndices(list.data(), int(list.size()), offset, count))
            return;
        start = offset;
        topology = kPrimitiveTriangles;
    }
    else
        context->IASetIndexBuffer(m_IndexBuffer, DXGI_FORMAT_R16_UINT, 0);
    if (!m_Device.SetTopology(topology))
        return;
    context->DrawIndexed(count, start, 0);
    m_Device.AddDrawStats(CountPrimitivesD3D11(topology, int(count)), vertexCount);
}

// Draws the mesh's vertices with indices supplied by the caller, which are copied to the shared
// index buffer first. The mesh's own index buffer is not touched and need not exist.
void VBOD3D11::DrawCustomIndexed(const VertexChannelBindings& channels, void* indices, int indexCount, int topology,
                                 int, int, int drawVertexCount)
{
    ID3D11DeviceContext* context = GetD3D11Context();
    if (m_Buffers[0] == nullptr || context == nullptr)
    {
        PrintToLog("d3d11: VB is null\n");
        return;
    }
    uint32_t offset = 0, count = 0;
    if (!m_Device.WriteSharedIndices(static_cast<const uint16_t*>(indices), indexCount, offset, count))
        return;
    BindVertexStreams(channels);
    if (!m_Device.SetTopology(topology))
        return;
    context->DrawIndexed(count, offset, 0);
    m_Device.AddDrawStats(CountPrimitivesD3D11(topology, int(count)), drawVertexCount);
}
