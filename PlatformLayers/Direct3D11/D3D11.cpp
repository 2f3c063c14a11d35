/*
 * Models Direct3D 11 buffers, state objects and context bindings in plain memory, writing calls as
 * text lines to a shared journal. Device creation methods journal the description first, then
 * honour an armed failure counter, then build the object, so refused calls show up too. Objects
 * draw their ID from the journal and are counted live in it, so the journal must outlive them.
 * Context setters journal the IDs, with 0 for null, and hold a reference on what they bind;
 * UpdateSubresource writes straight into the resource's bytes.
 */
#include "PlatformLayers/Direct3D11/D3D11.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

const GUID WKPDID_D3DDebugObjectName = {0x429b8c22, 0x9188, 0x4b0c, {0x87, 0x42, 0xac, 0xb0, 0xbf, 0x85, 0xc2, 0x00}};

// Takes the ID from the constructor argument, not from m_Journal, so the result doesn't depend on
// member order. The live count raised here is lowered again in Release.
ID3D11DeviceChild::ID3D11DeviceChild(D3D11Journal* journal) : m_Journal(journal), m_ID(journal->NextObjectID())
{
    ++m_Journal->m_Live;
}

// The new count is kept in a local because the object may be gone by the return. The live count is
// lowered before the delete, while m_Journal can still be read.
uint32_t ID3D11DeviceChild::Release()
{
    const uint32_t left = --m_RefCount;
    if (left == 0)
    {
        --m_Journal->m_Live;
        delete this;
    }
    return left;
}

// Null data removes the entry whatever dataSize says, and does so without a journal line.
// Otherwise the bytes are copied and replace an earlier value entirely, even a longer one.
HRESULT ID3D11DeviceChild::SetPrivateData(const GUID& guid, uint32_t dataSize, const void* data)
{
    if (data == nullptr)
    {
        m_PrivateData.erase(guid);
        return S_OK;
    }
    const uint8_t* b = static_cast<const uint8_t*>(data);
    m_PrivateData[guid].assign(b, b + dataSize);
    // Must follow the assignment above: GetDebugName reads the name back from the map.
    if (std::memcmp(&guid, &WKPDID_D3DDebugObjectName, sizeof(GUID)) == 0)
        m_Journal->Add("SetDebugName #" + std::to_string(m_ID) + " " + GetDebugName());
    return S_OK;
}

// dataSize goes in as the capacity and comes out as the stored size. With null data the call is a
// size query: for a 5-byte name it sets 5, and a second call with room for 5 bytes copies them.
HRESULT ID3D11DeviceChild::GetPrivateData(const GUID& guid, uint32_t* dataSize, void* data) const
{
    auto it = m_PrivateData.find(guid);
    if (it == m_PrivateData.end())
    {
        *dataSize = 0;
        return E_INVALIDARG;
    }
    if (data != nullptr)
    {
        // A buffer that is too small gets nothing copied, and dataSize keeps the caller's value.
        if (*dataSize < it->second.size())
            return E_INVALIDARG;
        std::memcpy(data, it->second.data(), it->second.size());
    }
    *dataSize = uint32_t(it->second.size());
    return S_OK;
}

// The length is the dataSize given when the name was set, so a terminating zero counted there
// becomes part of the string. An unnamed object gives an empty string.
std::string ID3D11DeviceChild::GetDebugName() const
{
    auto it = m_PrivateData.find(WKPDID_D3DDebugObjectName);
    if (it == m_PrivateData.end())
        return std::string();
    return std::string(it->second.begin(), it->second.end());
}

// The contents start as ByteWidth zero bytes, which is what a buffer created without data holds.
ID3D11Buffer::ID3D11Buffer(D3D11Journal* journal, const D3D11_BUFFER_DESC& desc)
    : ID3D11Resource(journal), m_Desc(desc), m_Contents(desc.ByteWidth, 0)
{
}

HRESULT ID3D11Device::CreateBuffer(const D3D11_BUFFER_DESC* desc, const D3D11_SUBRESOURCE_DATA* initial,
                                   ID3D11Buffer** buffer)
{
    char line[160];
    std::snprintf(line, sizeof line, "CreateBuffer %u usage %u bind %u cpu %u misc %u stride %u%s", desc->ByteWidth,
                  unsigned(desc->Usage), desc->BindFlags, desc->CPUAccessFlags, desc->MiscFlags,
                  desc->StructureByteStride, initial ? " with data" : "");
    m_Journal->Add(line);
    *buffer = nullptr;
    // Comes before the argument checks, so while the counter is armed even a bad description
    // returns E_OUTOFMEMORY and uses up one failure.
    if (m_FailCreations > 0)
    {
        --m_FailCreations;
        return E_OUTOFMEMORY;
    }
    // An immutable buffer can't be filled later, so it must come with initial data.
    if (desc->ByteWidth == 0 || (desc->Usage == D3D11_USAGE_IMMUTABLE && initial == nullptr))
        return E_INVALIDARG;
    // Constant buffers are whole multiples of 16 bytes, at most 64 KB.
    if ((desc->BindFlags & D3D11_BIND_CONSTANT_BUFFER) && (desc->ByteWidth % 16 != 0 || desc->ByteWidth > 65536))
        return E_INVALIDARG;
    ID3D11Buffer* b = new ID3D11Buffer(m_Journal, *desc);
    // Copies ByteWidth bytes, so the caller's memory must hold at least that many. A null pSysMem
    // leaves the zeros in place.
    if (initial != nullptr && initial->pSysMem != nullptr)
        std::memcpy(b->Contents().data(), initial->pSysMem, desc->ByteWidth);
    *buffer = b;
    return S_OK;
}

ID3D11DeviceContext::~ID3D11DeviceContext()
{
    ReleaseBindings();
}

// Picks the copy by the resource's dynamic type: 2D texture, 3D texture, then buffer. The method
// returns nothing, so a call it can't carry out is journaled and then dropped without a sign to
// the caller.
void ID3D11DeviceContext::UpdateSubresource(ID3D11Resource* resource, uint32_t subresource, const D3D11_BOX* box,
                                            const void* data, uint32_t rowPitch, uint32_t depthPitch)
{
    m_Journal->Add("UpdateSubresource #" + std::to_string(resource ? resource->GetID() : 0) + " " +
                   std::to_string(rowPitch) + " " + std::to_string(depthPitch));
    if (resource == nullptr || data == nullptr)
        return;
    const auto* source = static_cast<const uint8_t*>(data);
    if (auto* t = dynamic_cast<ID3D11Texture2D*>(resource))
    {
        if (subresource >= t->SubresourceCount())
            return;
        uint8_t* bytes = t->SubresourceBytes(subresource);
        const uint32_t pitch = t->SubresourceRowPitch(subresource);
        if (box == nullptr)
        {
            // The two pitches may differ, so rows are copied one at a time. With a source pitch of
            // 256 and a texture pitch of 100, each row copies 100 bytes while the source advances
            // 256; the smaller pitch keeps a copy within both rows.
            for (uint32_t y = 0; y < t->SubresourceRows(subresource); ++y)
                std::memcpy(bytes + size_t(y) * pitch, source + size_t(y) * rowPitch, std::min(rowPitch, pitch));
            return;
        }
        // Right and bottom are clamped to the subresource, and an empty or reversed box runs no
        // loop.
        const uint32_t right = std::min(box->right, t->SubresourceWidth(subresource));
        const uint32_t bottom = std::min(box->bottom, t->SubresourceHeight(subresource));
        for (uint32_t y = box->top; y < bottom; ++y)
            for (uint32_t x = box->left; x < right; ++x)
            {
                uint32_t v;
                // The source begins at the box's corner, not the texture's. For a box at left 8,
                // top 4, texel (10, 5) is read at rowPitch + 8. Going through memcpy allows an
                // unaligned source.
                std::memcpy(&v, source + size_t(y - box->top) * rowPitch + size_t(x - box->left) * 4, 4);
                t->WriteTexel(subresource, x, y, v);
            }
        return;
    }
    if (auto* t = dynamic_cast<ID3D11Texture3D*>(resource))
    {
        uint8_t* bytes = t->LevelBytes(subresource);
        // A 3D texture takes whole levels: with a box, nothing is written.
        if (bytes == nullptr || box != nullptr)
            return;
        const uint32_t pitch = t->LevelRowPitch(subresource), rows = t->LevelRows(subresource);
        // Slices lie back to back in the texture but depthPitch apart in the source. With 16 rows
        // of pitch 64, slice 2 row 3 lands at (2 * 16 + 3) * 64 = 2240.
        for (uint32_t z = 0; z < t->LevelDepth(subresource); ++z)
            for (uint32_t y = 0; y < rows; ++y)
                std::memcpy(bytes + (size_t(z) * rows + y) * pitch,
                            source + size_t(z) * depthPitch + size_t(y) * rowPitch, std::min(rowPitch, pitch));
        return;
    }
    auto* buffer = dynamic_cast<ID3D11Buffer*>(resource);
    if (buffer == nullptr || subresource != 0)
        return;
    std::vector<uint8_t>& contents = buffer->Contents();
    size_t begin = 0, end = contents.size();
    if (box != nullptr)
    {
        // For a buffer, left and right are byte offsets. A range that is empty, reversed or past
        // the end drops the whole update, unlike the clamping for 2D textures.
        if (box->left >= box->right || box->right > contents.size())
            return;
        begin = box->left;
        end = box->right;
    }
    // The data pointer stands for the first byte written, not the start of the buffer: a box from
    // 16 to 32 takes source bytes 0 to 15.
    std::memcpy(contents.data() + begin, data, end - begin);
}

// Shared body of the five stage setters below, which differ in the stage index and the name
// journaled. The buffers array is read for the journal before the range check, so it must hold
// count entries even when the call is then refused.
void ID3D11DeviceContext::SetConstantBuffers(D3D11ShaderStage stage, const char* call, uint32_t start, uint32_t count,
                                             ID3D11Buffer* const* buffers)
{
    std::string line = std::string(call) + " " + std::to_string(start);
    for (uint32_t i = 0; i < count; ++i)
        line += " #" + std::to_string(buffers[i] ? buffers[i]->GetID() : 0);
    m_Journal->Add(line);
    // Written as a subtraction so that start + count can't overflow; testing start first keeps the
    // subtraction from wrapping. With 14 slots, start 12 and count 3 fails because 3 > 2, and no
    // slot changes.
    if (start >= D3D11_COMMONSHADER_CONSTANT_BUFFER_API_SLOT_COUNT ||
        count > D3D11_COMMONSHADER_CONSTANT_BUFFER_API_SLOT_COUNT - start)
        return;
    for (uint32_t i = 0; i < count; ++i)
    {
        ID3D11Buffer*& slot = m_ConstantBuffers[stage][start + i];
        // The new reference is taken before the old one is dropped. Rebinding a buffer whose last
        // reference is this slot would otherwise destroy it in between.
        if (buffers[i] != nullptr)
            buffers[i]->AddRef();
        if (slot != nullptr)
            slot->Release();
        slot = buffers[i];
    }
}

void ID3D11DeviceContext::VSSetConstantBuffers(uint32_t s, uint32_t n, ID3D11Buffer* const* b)
{
    SetConstantBuffers(kD3D11StageVertex, "VSSetConstantBuffers", s, n, b);
}
void ID3D11DeviceContext::PSSetConstantBuffers(uint32_t s, uint32_t n, ID3D11Buffer* const* b)
{
    SetConstantBuffers(kD3D11StagePixel, "PSSetConstantBuffers", s, n, b);
}
void ID3D11DeviceContext::GSSetConstantBuffers(uint32_t s, uint32_t n, ID3D11Buffer* const* b)
{
    SetConstantBuffers(kD3D11StageGeometry, "GSSetConstantBuffers", s, n, b);
}
void ID3D11DeviceContext::HSSetConstantBuffers(uint32_t s, uint32_t n, ID3D11Buffer* const* b)
{
    SetConstantBuffers(kD3D11StageHull, "HSSetConstantBuffers", s, n, b);
}
void ID3D11DeviceContext::DSSetConstantBuffers(uint32_t s, uint32_t n, ID3D11Buffer* const* b)
{
    SetConstantBuffers(kD3D11StageDomain, "DSSetConstantBuffers", s, n, b);
}

// The pointer is handed out without an added reference, so callers must not release it. An empty
// slot and a slot out of range both give null.
ID3D11Buffer* ID3D11DeviceContext::GetBoundConstantBuffer(D3D11ShaderStage stage, uint32_t slot) const
{
    if (slot >= D3D11_COMMONSHADER_CONSTANT_BUFFER_API_SLOT_COUNT)
        return nullptr;
    return m_ConstantBuffers[stage][slot];
}

// Uses up one armed failure per call: with m_FailCreations at 2, the next two creations fail and
// the third goes through. CreateBuffer counts down the same member.
bool ID3D11Device::FailCreation()
{
    if (m_FailCreations <= 0)
        return false;
    --m_FailCreations;
    return true;
}

HRESULT ID3D11Device::CreateBlendState(const D3D11_BLEND_DESC* desc, ID3D11BlendState** state)
{
    const D3D11_RENDER_TARGET_BLEND_DESC& rt = desc->RenderTarget[0];
    char line[160];
    std::snprintf(line, sizeof line, "CreateBlendState a2c %d enable %d %u %u %u %u %u %u mask %u",
                  desc->AlphaToCoverageEnable, rt.BlendEnable, rt.SrcBlend, rt.DestBlend, rt.BlendOp, rt.SrcBlendAlpha,
                  rt.DestBlendAlpha, rt.BlendOpAlpha, unsigned(rt.RenderTargetWriteMask));
    m_Journal->Add(line);
    *state = nullptr;
    if (FailCreation())
        return E_OUTOFMEMORY;
    // Widens the description to the form CreateBlendState1 takes, so both calls store one layout;
    // the last constructor argument tells them apart.
    D3D11_BLEND_DESC1 wide = {};
    wide.AlphaToCoverageEnable = desc->AlphaToCoverageEnable;
    wide.IndependentBlendEnable = desc->IndependentBlendEnable;
    for (int i = 0; i < 8; ++i)
    {
        const D3D11_RENDER_TARGET_BLEND_DESC& r = desc->RenderTarget[i];
        // Filled by position: the two zeros are LogicOpEnable and LogicOp, which the narrower
        // description lacks. All eight targets are copied, even with independent blending off.
        wide.RenderTarget[i] = {r.BlendEnable, 0, r.SrcBlend, r.DestBlend, r.BlendOp, r.SrcBlendAlpha,
                                r.DestBlendAlpha, r.BlendOpAlpha, 0, r.RenderTargetWriteMask};
    }
    *state = new ID3D11BlendState(m_Journal, wide, false);
    return S_OK;
}

HRESULT ID3D11Device::CreateBlendState1(const D3D11_BLEND_DESC1* desc, ID3D11BlendState** state)
{
    const D3D11_RENDER_TARGET_BLEND_DESC1& rt = desc->RenderTarget[0];
    char line[160];
    std::snprintf(line, sizeof line, "CreateBlendState1 a2c %d enable %d logic %d op %u mask %u",
                  desc->AlphaToCoverageEnable, rt.BlendEnable, rt.LogicOpEnable, rt.LogicOp,
                  unsigned(rt.RenderTargetWriteMask));
    m_Journal->Add(line);
    *state = nullptr;
    if (FailCreation())
        return E_OUTOFMEMORY;
    // Blending and a logic operation exclude each other.
    if (rt.BlendEnable && rt.LogicOpEnable)
        return E_INVALIDARG;
    *state = new ID3D11BlendState(m_Journal, *desc, true);
    return S_OK;
}

// The description is stored as given, without a check of its values; an armed failure is what
// makes this call return an error.
HRESULT ID3D11Device::CreateDepthStencilState(const D3D11_DEPTH_STENCIL_DESC* desc, ID3D11DepthStencilState** state)
{
    char line[200];
    std::snprintf(line, sizeof line,
                  "CreateDepthStencilState depth %d write %u func %u stencil %d %u %u front %u %u %u %u back %u %u %u %u",
                  desc->DepthEnable, desc->DepthWriteMask, desc->DepthFunc, desc->StencilEnable,
                  unsigned(desc->StencilReadMask), unsigned(desc->StencilWriteMask), desc->FrontFace.StencilFailOp,
                  desc->FrontFace.StencilDepthFailOp, desc->FrontFace.StencilPassOp, desc->FrontFace.StencilFunc,
                  desc->BackFace.StencilFailOp, desc->BackFace.StencilDepthFailOp, desc->BackFace.StencilPassOp,
                  desc->BackFace.StencilFunc);
    m_Journal->Add(line);
    *state = nullptr;
    if (FailCreation())
        return E_OUTOFMEMORY;
    *state = new ID3D11DepthStencilState(m_Journal, *desc);
    return S_OK;
}

HRESULT ID3D11Device::CreateRasterizerState(const D3D11_RASTERIZER_DESC* desc, ID3D11RasterizerState** state)
{
    char line[200];
    std::snprintf(line, sizeof line, "CreateRasterizerState fill %u cull %u ccw %d bias %d clamp %g slope %g clip %d scissor %d ms %d aa %d",
                  desc->FillMode, desc->CullMode, desc->FrontCounterClockwise, desc->DepthBias,
                  double(desc->DepthBiasClamp), double(desc->SlopeScaledDepthBias), desc->DepthClipEnable,
                  desc->ScissorEnable, desc->MultisampleEnable, desc->AntialiasedLineEnable);
    m_Journal->Add(line);
    *state = nullptr;
    if (FailCreation())
        return E_OUTOFMEMORY;
    *state = new ID3D11RasterizerState(m_Journal, *desc);
    return S_OK;
}

// A null state unbinds and is journaled as #0, yet the stencil reference is still stored. As with
// constant buffers, AddRef comes before Release so that setting the bound state again can't free
// it.
void ID3D11DeviceContext::OMSetDepthStencilState(ID3D11DepthStencilState* state, uint32_t stencilRef)
{
    m_Journal->Add("OMSetDepthStencilState #" + std::to_string(state ? state->GetID() : 0) + " " + std::to_string(stencilRef));
    if (state != nullptr)
        state->AddRef();
    if (m_DepthStencil != nullptr)
        m_DepthStencil->Release();
    m_DepthStencil = state;
    m_StencilRef = stencilRef;
}

// Follows the same order of references as OMSetDepthStencilState; null leaves no rasterizer state
// bound.
void ID3D11DeviceContext::RSSetState(ID3D11RasterizerState* state)
{
    m_Journal->Add("RSSetState #" + std::to_string(state ? state->GetID() : 0));
    if (state != nullptr)
        state->AddRef();
    if (m_Rasterizer != nullptr)
        m_Rasterizer->Release();
    m_Rasterizer = state;
}
