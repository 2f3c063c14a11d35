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
    static const uint32_t kNormal[6] = {4, 5, 4, 2, 3, 1};
    static const uint32_t kTessellation[6] = {35, 0, 36, 34, 0, 33};
    if (topology < 0 || topology > 5)
        return 0;
    return tessellation ? kTessellation[topology] : kNormal[topology];
}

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

DXGI_FORMAT GetChannelFormatD3D11(int format, int dimension)
{
    if (format == kChannelFormatFloat && dimension >= 1 && dimension <= 4)
    {
        static const uint32_t kFloat[4] = {41, 16, 6, 2};
        return DXGI_FORMAT(kFloat[dimension - 1]);
    }
    if (format == kChannelFormatFloat16 && dimension == 2)
        return DXGI_FORMAT(34);
    if (format == kChannelFormatFloat16 && dimension == 4)
        return DXGI_FORMAT(10);
    if (format == kChannelFormatColor)
        return DXGI_FORMAT_R8G8B8A8_UNORM;
    return DXGI_FORMAT_UNKNOWN;
}

bool InputLayoutCacheD3D11::Key::operator<(const Key& o) const
{
    const int c = std::memcmp(channels, o.channels, sizeof(channels));
    if (c != 0)
        return c < 0;
    if (signature != o.signature)
        return signature < o.signature;
    return skinningMode < o.skinningMode;
}

int InputLayoutCacheD3D11::RegisterSignature(const void* container, size_t size)
{
    const uint8_t* chunk = FindChunk(container, size, kFourCCInputSignature);
    if (chunk == nullptr)
        return 0;
    std::vector<uint8_t> signature;
    BuildContainer(&chunk, 1, signature);
    for (size_t i = 0; i < m_Signatures.size(); ++i)
        if (m_Signatures[i] == signature)
            return int(i) + 1;
    m_Signatures.push_back(std::move(signature));
    return int(m_Signatures.size());
}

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
    static const struct
    {
        const char* semantic;
        uint32_t index;
        DXGI_FORMAT format;
    } kTemplates[kShaderChannelCount] = {{"POSITION", 0, DXGI_FORMAT(6)}, {"NORMAL", 0, DXGI_FORMAT(6)},
                                         {"COLOR", 0, DXGI_FORMAT_R8G8B8A8_UNORM}, {"TEXCOORD", 0, DXGI_FORMAT(16)},
                                         {"TEXCOORD", 1, DXGI_FORMAT(16)}, {"TANGENT", 0, DXGI_FORMAT(2)}};
    std::vector<D3D11_INPUT_ELEMENT_DESC> elements;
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
    if (skinningMode == 2)
    {
        elements.push_back({"BLENDWEIGHT", 0, DXGI_FORMAT(16), 1, 0, 0, 0});
        elements.push_back({"BLENDINDICES", 0, DXGI_FORMAT(18), 1, 8, 0, 0});
    }
    else if (skinningMode == 4)
    {
        elements.push_back({"BLENDWEIGHT", 0, DXGI_FORMAT(2), 1, 0, 0, 0});
        elements.push_back({"BLENDINDICES", 0, DXGI_FORMAT(4), 1, 16, 0, 0});
    }
    else if (skinningMode != 0)
        elements.push_back({"BONEINDEX", 0, DXGI_FORMAT(42), 1, 0, 0, 0});
    ID3D11InputLayout* layout = nullptr;
    const std::vector<uint8_t>& s = m_Signatures[size_t(signature - 1)];
    if (ID3D11Device* device = GetD3D11Device())
        device->CreateInputLayout(elements.data(), uint32_t(elements.size()), s.data(), s.size(), &layout);
    char name[40];
    std::snprintf(name, sizeof name, "InputLayout-%d", int(elements.size()));
    SetDebugNameD3D11(layout, name);
    m_Layouts[key] = layout;
    return layout;
}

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

bool IsIndexedMode(int mode)
{
    return mode != DynamicVBO::kDrawTriangleStrip && mode != DynamicVBO::kDrawQuads;
}
} // namespace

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
    std::vector<uint16_t> indices(16380 * 6);
    for (uint32_t q = 0; q < 16380; ++q)
    {
        const uint16_t v = uint16_t(4 * q);
        const uint16_t six[6] = {uint16_t(v + 1), uint16_t(v + 2), v, uint16_t(v + 2), uint16_t(v + 3), v};
        std::memcpy(&indices[6 * q], six, sizeof six);
    }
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
        m_VertexCapacity = 2 * needed;
        if (m_VertexBuffer != nullptr)
            m_VertexBuffer->Release();
        m_VertexBuffer = nullptr;
    }
    if (m_VertexBuffer == nullptr)
        m_VertexBuffer = MakeDynamicBuffer(m_VertexCapacity, D3D11_BIND_VERTEX_BUFFER, "VertexBufferDynamic-%d",
                                           "d3d11: failed to create dynamic vertex buffer of size %d [%x]\n");
    if (m_VertexBuffer == nullptr || context == nullptr || m_Stride == 0)
    {
        m_Locked = false;
        return false;
    }
    m_VertexOffset = (m_VertexOffset + m_Stride - 1) / m_Stride * m_Stride;
    D3D11_MAPPED_SUBRESOURCE mapped = {};
    HRESULT hr;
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
        m_FirstIndex = int(m_IndexOffset / 2);
    }
    return true;
}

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
    if (actualVertices == 0 || (indexed && actualIndices == 0))
    {
        m_ChannelMask = 0;
        return;
    }
    m_VertexOffset += uint32_t(actualVertices) * m_Stride;
    m_IndexOffset += uint32_t(actualIndices) * 2;
}

void DynamicVBOD3D11::DrawChunk(const VertexChannelBindings&)
{
    ID3D11DeviceContext* context = GetD3D11Context();
    if (m_ChannelMask == 0 || context == nullptr || m_VertexBuffer == nullptr)
        return;
    const uint32_t offset = 0;
    context->IASetVertexBuffers(0, 1, &m_VertexBuffer, &m_Stride, &offset);
    m_Device.ApplyVertexChannels(m_ChannelMask);
    m_Device.PrepareForDraw(false);
    ChannelInfo channels[kShaderChannelCount];
    uint32_t at = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
        if (m_ChannelMask & (1u << c))
        {
            channels[c] = {0, uint8_t(at), uint8_t(GetDefaultChannelFormat(c)), uint8_t(GetDefaultChannelDimension(c))};
            at += uint32_t(GetDefaultChannelByteSize(c));
        }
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
