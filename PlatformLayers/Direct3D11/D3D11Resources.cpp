// Textures, views, samplers and the context's binding, clearing and copying
// calls of our Direct3D 11 layer.

#include <cmath>
#include <cstdio>
#include <cstring>

#include "PlatformLayers/Direct3D11/D3D11.h"

namespace
{
// Journal form of an object: "#" and its ID, or "#0" for null. NextObjectID increments before it
// returns, so a fresh journal hands out 1 first and 0 stays free to mean no object.
std::string Id(const ID3D11DeviceChild* object)
{
    return "#" + std::to_string(object ? object->GetID() : 0);
}

// Turns a colour channel into 0 to 255, clamping at both ends and rounding to nearest: 0.5 gives
// 127.5, which lround takes to 128.
uint32_t Channel(float v)
{
    // Written as a negated comparison so that NaN, which compares false with everything, also ends
    // up as 0 instead of reaching lround.
    if (!(v > 0.0f))
        return 0;
    if (v >= 1.0f)
        return 255;
    return uint32_t(std::lround(double(v) * 255.0));
}
} // namespace

// Normalises the description before sizing the storage: m_Desc holds resolved mip and slice
// counts, so GetDesc may differ from what the caller passed in.
ID3D11Texture2D::ID3D11Texture2D(D3D11Journal* journal, const D3D11_TEXTURE2D_DESC& desc)
    : ID3D11Resource(journal), m_Desc(desc)
{
    // Zero mip levels asks for the full chain. This has to be settled first, because
    // SubresourceCount multiplies by MipLevels and SubresourceWidth and SubresourceHeight take a
    // remainder by it, which would divide by zero.
    if (m_Desc.MipLevels == 0)
    {
        uint32_t size = desc.Width > desc.Height ? desc.Width : desc.Height;
        m_Desc.MipLevels = 1;
        // One level for each halving of the longer side down to 1: 256 x 64 gives 9 levels, and a
        // longer side of 5 goes 5, 2, 1 and gives 3.
        while (size > 1)
        {
            size >>= 1;
            ++m_Desc.MipLevels;
        }
    }
    if (m_Desc.ArraySize == 0)
        m_Desc.ArraySize = 1;
    m_Texels.resize(SubresourceCount());
    for (uint32_t sub = 0; sub < SubresourceCount(); ++sub)
    {
        const size_t texels = size_t(SubresourceWidth(sub)) * SubresourceHeight(sub);
        // The byte size is rounded up to whole 32-bit words. Small block-compressed levels need
        // more words than texels: a 1 x 1 level with 8-byte blocks has one texel but takes 8
        // bytes, so two words.
        const size_t words = (SubresourceByteSize(sub) + 3) / 4;
        m_Texels[sub].assign(words > texels ? words : texels, 0);
    }
}

namespace
{
// Bytes of a 4 x 4 block of the block-compressed formats (BC1 to BC7), else 0.
uint32_t BlockBytes(uint32_t format)
{
    // The ranges are DXGI format numbers. The gap from 85 to 93 holds formats that are not
    // block-compressed, among them DXGI_FORMAT_B8G8R8A8_UNORM at 87, and falls through to 0.
    if ((format >= 70 && format <= 72) || (format >= 79 && format <= 81))
        return 8;
    if ((format >= 73 && format <= 78) || (format >= 82 && format <= 84) || (format >= 94 && format <= 99))
        return 16;
    return 0;
}
} // namespace

// Allocates zeroed bytes for each level, with the size taken from the same pitch, row and depth
// helpers that readers use, so a change to one of those helpers changes the allocation too.
ID3D11Texture3D::ID3D11Texture3D(D3D11Journal* journal, const D3D11_TEXTURE3D_DESC& desc)
    : ID3D11Resource(journal), m_Desc(desc)
{
    if (m_Desc.MipLevels == 0)
        m_Desc.MipLevels = 1;
    // m_Levels has exactly MipLevels entries, which is why LevelBytes and ReadTexel can test a
    // level against its size.
    m_Levels.resize(m_Desc.MipLevels);
    for (uint32_t i = 0; i < m_Desc.MipLevels; ++i)
        m_Levels[i].assign(size_t(LevelRowPitch(i)) * LevelRows(i) * LevelDepth(i), 0);
}

// Each level halves the side, rounding down, but stays at least 1: a width of 10 gives 10, 5, 2, 1
// and then 1 again. The level is not checked here, and it must be below 32 for the shift to be
// defined.
uint32_t ID3D11Texture3D::LevelWidth(uint32_t level) const
{
    const uint32_t v = m_Desc.Width >> level;
    return v ? v : 1;
}

uint32_t ID3D11Texture3D::LevelHeight(uint32_t level) const
{
    const uint32_t v = m_Desc.Height >> level;
    return v ? v : 1;
}

uint32_t ID3D11Texture3D::LevelDepth(uint32_t level) const
{
    const uint32_t v = m_Desc.Depth >> level;
    return v ? v : 1;
}

// The larger of a row of blocks and 4 bytes a texel. With 8-byte blocks, a width of 4 gives 8
// against 16 and so 16, while a width of 1 gives 8 against 4 and so 8. For formats without blocks
// the first value is 0 and the second wins.
uint32_t ID3D11Texture3D::LevelRowPitch(uint32_t level) const
{
    const uint32_t w = LevelWidth(level);
    const uint32_t blocks = (w + 3) / 4 * BlockBytes(m_Desc.Format);
    return blocks > w * 4 ? blocks : w * 4;
}

// Heights of block formats round up to whole blocks, so a height of 5 takes 2 rows.
uint32_t ID3D11Texture3D::LevelRows(uint32_t level) const
{
    return BlockBytes(m_Desc.Format) ? (LevelHeight(level) + 3) / 4 : LevelHeight(level);
}

const uint8_t* ID3D11Texture3D::LevelBytes(uint32_t level) const
{
    return level < m_Levels.size() ? m_Levels[level].data() : nullptr;
}

uint8_t* ID3D11Texture3D::LevelBytes(uint32_t level)
{
    return level < m_Levels.size() ? m_Levels[level].data() : nullptr;
}

uint32_t ID3D11Texture3D::ReadTexel(uint32_t level, uint32_t x, uint32_t y, uint32_t z) const
{
    // The level is tested first; the short circuit keeps LevelWidth and its companions from
    // shifting by a level the texture lacks.
    if (level >= m_Levels.size() || x >= LevelWidth(level) || y >= LevelHeight(level) || z >= LevelDepth(level))
        return 0;
    uint32_t v;
    // Slices follow one another, each LevelRows rows long. In an 8 x 4 x 2 level of a 4-byte
    // format the texel at 3, 1, 1 lies at (1 * 4 + 1) * 32 + 12 = 172. The memcpy reads the word
    // out of a byte array without breaking alignment or aliasing rules.
    std::memcpy(&v, m_Levels[level].data() + (size_t(z) * LevelRows(level) + y) * LevelRowPitch(level) + x * 4, 4);
    return v;
}

// The creation calls here share an order: write the journal line, null the output, try the
// injected failure, then check the arguments. A refused call is therefore still journalled and
// leaves a null output, and an injected failure wins over a bad argument. The description is read
// at once, so it must not be null.
HRESULT ID3D11Device::CreateTexture3D(const D3D11_TEXTURE3D_DESC* desc, const D3D11_SUBRESOURCE_DATA* initial,
                                      ID3D11Texture3D** texture)
{
    char line[200];
    std::snprintf(line, sizeof line, "CreateTexture3D %ux%ux%u mips %u format %u usage %u bind %u cpu %u misc %u",
                  desc->Width, desc->Height, desc->Depth, desc->MipLevels, unsigned(desc->Format),
                  unsigned(desc->Usage), desc->BindFlags, desc->CPUAccessFlags, desc->MiscFlags);
    m_Journal->Add(line);
    *texture = nullptr;
    if (FailCreation())
        return E_OUTOFMEMORY;
    // Each side must be 1 to 2048, tested before anything is allocated. The mip count and format
    // are not checked here.
    if (desc->Width == 0 || desc->Height == 0 || desc->Depth == 0 || desc->Width > 2048 || desc->Height > 2048 ||
        desc->Depth > 2048)
        return E_INVALIDARG;
    (void)initial;
    *texture = new ID3D11Texture3D(m_Journal, *desc);
    return S_OK;
}

// Same rule as for volume levels: the larger of a row of blocks and 4 bytes a texel. Map reports
// this value, and CopySubresourceRegion compares it before copying bytes.
uint32_t ID3D11Texture2D::SubresourceRowPitch(uint32_t sub) const
{
    const uint32_t w = SubresourceWidth(sub);
    const uint32_t block = BlockBytes(m_Desc.Format);
    const uint32_t blocks = (w + 3) / 4 * block;
    return blocks > w * 4 ? blocks : w * 4;
}

uint32_t ID3D11Texture2D::SubresourceRows(uint32_t sub) const
{
    const uint32_t h = SubresourceHeight(sub);
    return BlockBytes(m_Desc.Format) ? (h + 3) / 4 : h;
}

// Takes the larger of the mapped rows and 4 bytes for each texel, because the same storage serves
// both ReadTexel and SubresourceBytes. An 8 x 8 level with 8-byte blocks has 2 rows at a pitch of
// 32, so 64 bytes, but its 64 texels need 256, and 256 is returned.
size_t ID3D11Texture2D::SubresourceByteSize(uint32_t sub) const
{
    const size_t texels = size_t(SubresourceWidth(sub)) * SubresourceHeight(sub) * 4;
    const size_t rows = size_t(SubresourceRowPitch(sub)) * SubresourceRows(sub);
    return rows > texels ? rows : texels;
}

// Points straight into the texel storage, so bytes written through it are what ReadTexel sees
// afterwards. The texture keeps ownership; the pointer is of no use once the texture is deleted.
uint8_t* ID3D11Texture2D::SubresourceBytes(uint32_t sub)
{
    return sub < SubresourceCount() ? reinterpret_cast<uint8_t*>(m_Texels[sub].data()) : nullptr;
}

const uint8_t* ID3D11Texture2D::SubresourceBytes(uint32_t sub) const
{
    return sub < SubresourceCount() ? reinterpret_cast<const uint8_t*>(m_Texels[sub].data()) : nullptr;
}

// The remainder strips the array slice and leaves the mip level: with 3 levels, subresource 4 is
// level 1 of slice 1, so a width of 10 gives 5. The result is at least 1.
uint32_t ID3D11Texture2D::SubresourceWidth(uint32_t sub) const
{
    const uint32_t w = m_Desc.Width >> (sub % m_Desc.MipLevels);
    return w ? w : 1;
}

uint32_t ID3D11Texture2D::SubresourceHeight(uint32_t sub) const
{
    const uint32_t h = m_Desc.Height >> (sub % m_Desc.MipLevels);
    return h ? h : 1;
}

uint32_t ID3D11Texture2D::ReadTexel(uint32_t sub, uint32_t x, uint32_t y) const
{
    if (sub >= SubresourceCount() || x >= SubresourceWidth(sub) || y >= SubresourceHeight(sub))
        return 0;
    // Texel rows are packed at the subresource's width, not at SubresourceRowPitch. The two agree
    // for formats without blocks, where the pitch is 4 bytes times the width.
    return m_Texels[sub][size_t(y) * SubresourceWidth(sub) + x];
}

// Writes outside the subresource are dropped without a report. The copy and resolve calls below
// rely on this to clip against a smaller destination.
void ID3D11Texture2D::WriteTexel(uint32_t sub, uint32_t x, uint32_t y, uint32_t value)
{
    if (sub >= SubresourceCount() || x >= SubresourceWidth(sub) || y >= SubresourceHeight(sub))
        return;
    m_Texels[sub][size_t(y) * SubresourceWidth(sub) + x] = value;
}

void ID3D11Texture2D::Fill(uint32_t sub, uint32_t value)
{
    // Fills the whole storage, including words beyond the texel count that small block-compressed
    // levels carry.
    if (sub < SubresourceCount())
        std::fill(m_Texels[sub].begin(), m_Texels[sub].end(), value);
}

ID3D11View::ID3D11View(D3D11Journal* journal, ID3D11Resource* resource, const D3D11_VIEW_DESC& desc)
    : ID3D11DeviceChild(journal), m_Resource(resource), m_Desc(desc)
{
    // A view holds a reference on its resource, so the resource outlives the caller's own Release
    // for as long as the view exists. The destructor gives the reference back. The resource must
    // not be null; MakeView checks that before constructing.
    m_Resource->AddRef();
}

ID3D11View::~ID3D11View()
{
    m_Resource->Release();
}

HRESULT ID3D11Device::CreateTexture2D(const D3D11_TEXTURE2D_DESC* desc, const D3D11_SUBRESOURCE_DATA* initial,
                                      ID3D11Texture2D** texture)
{
    char line[200];
    // Journals the description as the caller gave it: a mip count of 0 appears as 0 here, while
    // the created texture's GetDesc reports the resolved count.
    std::snprintf(line, sizeof line, "CreateTexture2D %ux%u mips %u slices %u format %u samples %u usage %u bind %u cpu %u misc %u",
                  desc->Width, desc->Height, desc->MipLevels, desc->ArraySize, unsigned(desc->Format),
                  desc->SampleDesc.Count, unsigned(desc->Usage), desc->BindFlags, desc->CPUAccessFlags,
                  desc->MiscFlags);
    m_Journal->Add(line);
    *texture = nullptr;
    if (FailCreation())
        return E_OUTOFMEMORY;
    // Sides must be 1 to 16384 and the sample count at least 1. Zero mips or slices pass, since
    // the constructor resolves them.
    if (desc->Width == 0 || desc->Height == 0 || desc->Width > 16384 || desc->Height > 16384 ||
        desc->SampleDesc.Count == 0)
        return E_INVALIDARG;
    (void)initial;
    *texture = new ID3D11Texture2D(m_Journal, *desc);
    return S_OK;
}

namespace
{
// Shared body of the three view creations. The view constructors are not public and ID3D11Device
// is the friend, so this free function cannot call them; each caller passes a lambda without
// captures, which converts to the plain function pointer. The caller must name View explicitly, as
// it could not be deduced from a lambda.
template <class View>
HRESULT MakeView(D3D11Journal* journal, const char* call, ID3D11Resource* resource, const D3D11_VIEW_DESC* desc,
                 bool fail, View** view, View* (*make)(D3D11Journal*, ID3D11Resource*, const D3D11_VIEW_DESC&))
{
    // Zeroed first, so that fields not filled in below, such as the first mip and slice, are 0,
    // and a null description on something other than a 2D texture journals as zeros.
    D3D11_VIEW_DESC d = {};
    if (desc != nullptr)
        d = *desc;
    else if (auto* t = dynamic_cast<ID3D11Texture2D*>(resource))
    {
        D3D11_TEXTURE2D_DESC td;
        t->GetDesc(&td);
        d.Format = td.Format;
        // 6 is the multisampled 2D dimension and 4 the plain one, as in
        // D3D11_DIMENSION_TEXTURE2DMS_RTV and D3D11_DIMENSION_TEXTURE2D_RTV.
        d.ViewDimension = td.SampleDesc.Count > 1 ? 6 : 4;
        d.MipLevels = td.MipLevels;
        d.ArraySize = td.ArraySize;
    }
    char line[200];
    std::snprintf(line, sizeof line, "%s %s format %u dimension %u mip %u mips %u slice %u slices %u", call,
                  Id(resource).c_str(), unsigned(d.Format), d.ViewDimension, d.MostDetailedMip, d.MipLevels,
                  d.FirstArraySlice, d.ArraySize);
    journal->Add(line);
    *view = nullptr;
    // Checked after the journal line, which shows a missing resource as "#0".
    if (resource == nullptr)
        return E_INVALIDARG;
    if (fail)
        return E_OUTOFMEMORY;
    *view = make(journal, resource, d);
    return S_OK;
}
} // namespace

HRESULT ID3D11Device::CreateRenderTargetView(ID3D11Resource* resource, const D3D11_RENDER_TARGET_VIEW_DESC* desc,
                                             ID3D11RenderTargetView** view)
{
    // FailCreation runs only when there is a resource, so a call with a null resource does not
    // reach the injected-failure count and returns E_INVALIDARG. The other two view creations do
    // the same.
    return MakeView<ID3D11RenderTargetView>(m_Journal, "CreateRenderTargetView", resource, desc, resource && FailCreation(), view,
                                            [](D3D11Journal* j, ID3D11Resource* r, const D3D11_VIEW_DESC& d) {
                                                return new ID3D11RenderTargetView(j, r, d);
                                            });
}

HRESULT ID3D11Device::CreateDepthStencilView(ID3D11Resource* resource, const D3D11_DEPTH_STENCIL_VIEW_DESC* desc,
                                             ID3D11DepthStencilView** view)
{
    return MakeView<ID3D11DepthStencilView>(m_Journal, "CreateDepthStencilView", resource, desc, resource && FailCreation(), view,
                                            [](D3D11Journal* j, ID3D11Resource* r, const D3D11_VIEW_DESC& d) {
                                                return new ID3D11DepthStencilView(j, r, d);
                                            });
}

HRESULT ID3D11Device::CreateShaderResourceView(ID3D11Resource* resource, const D3D11_SHADER_RESOURCE_VIEW_DESC* desc,
                                               ID3D11ShaderResourceView** view)
{
    return MakeView<ID3D11ShaderResourceView>(m_Journal, "CreateShaderResourceView", resource, desc, resource && FailCreation(), view,
                                              [](D3D11Journal* j, ID3D11Resource* r, const D3D11_VIEW_DESC& d) {
                                                  return new ID3D11ShaderResourceView(j, r, d);
                                              });
}

// The sampler description is copied into the state as given; its values are journalled but not
// checked.
HRESULT ID3D11Device::CreateSamplerState(const D3D11_SAMPLER_DESC* desc, ID3D11SamplerState** state)
{
    char line[160];
    std::snprintf(line, sizeof line, "CreateSamplerState filter 0x%x address %u %u %u bias %g aniso %u compare %u",
                  desc->Filter, desc->AddressU, desc->AddressV, desc->AddressW, double(desc->MipLODBias),
                  desc->MaxAnisotropy, desc->ComparisonFunc);
    m_Journal->Add(line);
    *state = nullptr;
    if (FailCreation())
        return E_OUTOFMEMORY;
    *state = new ID3D11SamplerState(m_Journal, *desc);
    return S_OK;
}

// The test for fewer than 32 samples comes before the shift, which would be undefined from 32 on.
// With the default mask, counts 2, 4 and 8 report 1 level, while 3 and 16 report 0. The format
// plays no part, and the call succeeds either way.
HRESULT ID3D11Device::CheckMultisampleQualityLevels(DXGI_FORMAT, uint32_t sampleCount, uint32_t* levels)
{
    *levels = sampleCount == 1 || (sampleCount < 32 && (m_MultisampleMask & (1u << sampleCount))) ? 1 : 0;
    return S_OK;
}

// Context.

template <class T> void ID3D11DeviceContext::Hold(T*& slot, T* value)
{
    // The new value gains its reference before the old one loses its own. When the same object is
    // bound again and the slot holds its last reference, the opposite order would delete it and
    // then store a dangling pointer.
    if (value != nullptr)
        value->AddRef();
    if (slot != nullptr)
        slot->Release();
    slot = value;
}

// Only the state object is kept. The journal records whether a blend factor was given, not its
// values, and records the sample mask.
void ID3D11DeviceContext::OMSetBlendState(ID3D11BlendState* state, const float blendFactor[4], uint32_t sampleMask)
{
    char line[80];
    std::snprintf(line, sizeof line, " factor %s mask 0x%x", blendFactor ? "set" : "none", sampleMask);
    m_Journal->Add("OMSetBlendState " + Id(state) + line);
    Hold(m_Blend, state);
}

// Every viewport reaches the journal, but the model keeps just the first, which GetViewport
// returns. A count of 0 leaves the earlier one in place. RSSetScissorRects follows the same rule.
void ID3D11DeviceContext::RSSetViewports(uint32_t count, const D3D11_VIEWPORT* v)
{
    std::string line = "RSSetViewports";
    char part[120];
    for (uint32_t i = 0; i < count; ++i)
    {
        std::snprintf(part, sizeof part, " %g %g %g %g %g %g", double(v[i].TopLeftX), double(v[i].TopLeftY),
                      double(v[i].Width), double(v[i].Height), double(v[i].MinDepth), double(v[i].MaxDepth));
        line += part;
    }
    m_Journal->Add(line);
    if (count > 0)
        m_Viewport = v[0];
}

void ID3D11DeviceContext::RSSetScissorRects(uint32_t count, const D3D11_RECT* r)
{
    std::string line = "RSSetScissorRects";
    for (uint32_t i = 0; i < count; ++i)
        line += " " + std::to_string(r[i].left) + " " + std::to_string(r[i].top) + " " + std::to_string(r[i].right) +
                " " + std::to_string(r[i].bottom);
    m_Journal->Add(line);
    if (count > 0)
        m_Scissor = r[0];
}

// Common path of the five graphics stages: journal first, then swap the reference. A null shader
// unbinds the stage and is journalled as "#0".
void ID3D11DeviceContext::SetShader(D3D11ShaderStage stage, const char* call, ID3D11ShaderBase* shader)
{
    m_Journal->Add(std::string(call) + " " + Id(shader));
    Hold(m_Shaders[stage], shader);
}
// The class-instance arguments are neither stored nor journalled, here and in the other stages'
// forms.
void ID3D11DeviceContext::VSSetShader(ID3D11VertexShader* s, void* const*, uint32_t)
{
    SetShader(kD3D11StageVertex, "VSSetShader", s);
}
void ID3D11DeviceContext::PSSetShader(ID3D11PixelShader* s, void* const*, uint32_t)
{
    SetShader(kD3D11StagePixel, "PSSetShader", s);
}
void ID3D11DeviceContext::GSSetShader(ID3D11GeometryShader* s, void* const*, uint32_t)
{
    SetShader(kD3D11StageGeometry, "GSSetShader", s);
}
void ID3D11DeviceContext::HSSetShader(ID3D11HullShader* s, void* const*, uint32_t)
{
    SetShader(kD3D11StageHull, "HSSetShader", s);
}
void ID3D11DeviceContext::DSSetShader(ID3D11DomainShader* s, void* const*, uint32_t)
{
    SetShader(kD3D11StageDomain, "DSSetShader", s);
}

// Journals the call under its public name, then binds the views. The array must hold count
// entries, as each is read for the journal even when the range is refused below; a null entry
// unbinds its slot.
void ID3D11DeviceContext::SetShaderResources(D3D11ShaderStage stage, const char* call, uint32_t start,
                                             uint32_t count, ID3D11ShaderResourceView* const* views)
{
    std::string line = std::string(call) + " " + std::to_string(start);
    for (uint32_t i = 0; i < count; ++i)
        line += " " + Id(views[i]);
    m_Journal->Add(line);
    // A range that runs past the 128 slots is refused whole, with no partial binding: start 120
    // with count 10 fails because 10 exceeds 8. Subtracting rather than adding start and count
    // avoids wrapping for huge counts, and the first test keeps the subtraction from going below
    // zero.
    if (start >= 128 || count > 128 - start)
        return;
    for (uint32_t i = 0; i < count; ++i)
        Hold(m_Views[stage][start + i], views[i]);
}
void ID3D11DeviceContext::VSSetShaderResources(uint32_t s, uint32_t n, ID3D11ShaderResourceView* const* v)
{
    SetShaderResources(kD3D11StageVertex, "VSSetShaderResources", s, n, v);
}
void ID3D11DeviceContext::PSSetShaderResources(uint32_t s, uint32_t n, ID3D11ShaderResourceView* const* v)
{
    SetShaderResources(kD3D11StagePixel, "PSSetShaderResources", s, n, v);
}
void ID3D11DeviceContext::GSSetShaderResources(uint32_t s, uint32_t n, ID3D11ShaderResourceView* const* v)
{
    SetShaderResources(kD3D11StageGeometry, "GSSetShaderResources", s, n, v);
}
void ID3D11DeviceContext::HSSetShaderResources(uint32_t s, uint32_t n, ID3D11ShaderResourceView* const* v)
{
    SetShaderResources(kD3D11StageHull, "HSSetShaderResources", s, n, v);
}
void ID3D11DeviceContext::DSSetShaderResources(uint32_t s, uint32_t n, ID3D11ShaderResourceView* const* v)
{
    SetShaderResources(kD3D11StageDomain, "DSSetShaderResources", s, n, v);
}
// The slot is checked but the stage is not, so it must be below kD3D11StageCount. No reference is
// added for the caller.
ID3D11ShaderResourceView* ID3D11DeviceContext::GetShaderResource(D3D11ShaderStage stage, uint32_t slot) const
{
    return slot < 128 ? m_Views[stage][slot] : nullptr;
}

void ID3D11DeviceContext::SetSamplers(D3D11ShaderStage stage, const char* call, uint32_t start, uint32_t count,
                                      ID3D11SamplerState* const* samplers)
{
    std::string line = std::string(call) + " " + std::to_string(start);
    for (uint32_t i = 0; i < count; ++i)
        line += " " + Id(samplers[i]);
    m_Journal->Add(line);
    // The same all-or-nothing rule as for shader resources, over 16 slots: start 14 with count 3
    // changes nothing, while count 2 fills slots 14 and 15.
    if (start >= 16 || count > 16 - start)
        return;
    for (uint32_t i = 0; i < count; ++i)
        Hold(m_Samplers[stage][start + i], samplers[i]);
}
void ID3D11DeviceContext::VSSetSamplers(uint32_t s, uint32_t n, ID3D11SamplerState* const* v)
{
    SetSamplers(kD3D11StageVertex, "VSSetSamplers", s, n, v);
}
void ID3D11DeviceContext::PSSetSamplers(uint32_t s, uint32_t n, ID3D11SamplerState* const* v)
{
    SetSamplers(kD3D11StagePixel, "PSSetSamplers", s, n, v);
}
void ID3D11DeviceContext::GSSetSamplers(uint32_t s, uint32_t n, ID3D11SamplerState* const* v)
{
    SetSamplers(kD3D11StageGeometry, "GSSetSamplers", s, n, v);
}
void ID3D11DeviceContext::HSSetSamplers(uint32_t s, uint32_t n, ID3D11SamplerState* const* v)
{
    SetSamplers(kD3D11StageHull, "HSSetSamplers", s, n, v);
}
void ID3D11DeviceContext::DSSetSamplers(uint32_t s, uint32_t n, ID3D11SamplerState* const* v)
{
    SetSamplers(kD3D11StageDomain, "DSSetSamplers", s, n, v);
}
ID3D11SamplerState* ID3D11DeviceContext::GetSampler(D3D11ShaderStage stage, uint32_t slot) const
{
    return slot < 16 ? m_Samplers[stage][slot] : nullptr;
}

void ID3D11DeviceContext::OMSetRenderTargets(uint32_t count, ID3D11RenderTargetView* const* views,
                                             ID3D11DepthStencilView* depth)
{
    std::string line = "OMSetRenderTargets " + std::to_string(count);
    for (uint32_t i = 0; i < count; ++i)
        line += " " + Id(views[i]);
    m_Journal->Add(line + " depth " + Id(depth));
    // All 8 slots are rewritten on each call, so targets from an earlier, longer list do not
    // linger: a count of 1 after a count of 3 releases slots 1 and 2. Entries beyond the eighth
    // are journalled but not bound.
    for (uint32_t i = 0; i < 8; ++i)
        Hold(m_Targets[i], i < count ? views[i] : nullptr);
    Hold(m_DepthView, depth);
}

void ID3D11DeviceContext::ClearRenderTargetView(ID3D11RenderTargetView* view, const float c[4])
{
    char line[120];
    std::snprintf(line, sizeof line, " %g %g %g %g", double(c[0]), double(c[1]), double(c[2]), double(c[3]));
    m_Journal->Add("ClearRenderTargetView " + Id(view) + line);
    if (view == nullptr)
        return;
    // The cast picks out 2D textures; a view on another kind of resource is journalled and
    // otherwise left alone.
    auto* t = dynamic_cast<ID3D11Texture2D*>(view->GetResource());
    if (t == nullptr)
        return;
    D3D11_VIEW_DESC d;
    view->GetDesc(&d);
    D3D11_TEXTURE2D_DESC td;
    t->GetDesc(&td);
    // Packs the channels with red in the lowest byte: 1, 0.5, 0, 1 becomes 0xFF0080FF. The value
    // is the same whatever the texture's format.
    const uint32_t value = Channel(c[0]) | Channel(c[1]) << 8 | Channel(c[2]) << 16 | Channel(c[3]) << 24;
    const bool array = d.ViewDimension == D3D11_DIMENSION_TEXTURE2DARRAY_RTV;
    const uint32_t first = array ? d.FirstArraySlice : 0;
    const uint32_t slices = array ? d.ArraySize : 1;
    // Visits the view's mip in each of its slices, stopping at the texture's last slice. With 4
    // mips, a view of mip 1 over 3 slices from slice 2 fills subresources 9, 13 and 17.
    for (uint32_t s = first; s < first + slices && s < td.ArraySize; ++s)
        t->Fill(s * td.MipLevels + d.MostDetailedMip, value);
}

void ID3D11DeviceContext::ClearDepthStencilView(ID3D11DepthStencilView* view, uint32_t flags, float depth,
                                                uint8_t stencil)
{
    char line[120];
    std::snprintf(line, sizeof line, " flags %u depth %g stencil %u", flags, double(depth), unsigned(stencil));
    m_Journal->Add("ClearDepthStencilView " + Id(view) + line);
    if (view == nullptr)
        return;
    auto* t = dynamic_cast<ID3D11Texture2D*>(view->GetResource());
    if (t == nullptr)
        return;
    D3D11_TEXTURE2D_DESC td;
    t->GetDesc(&td);
    for (uint32_t y = 0; y < td.Height; ++y)
        for (uint32_t x = 0; x < td.Width; ++x)
        {
            // Starts from the stored word so that clearing one part keeps the other: the depth is
            // in the low 24 bits and the stencil in the top byte.
            uint32_t v = t->ReadTexel(0, x, y);
            // Depth is clamped to 0 to 1 and scaled by 2^24 - 1, in double because float would
            // lose the low bits. Depth 0.5 rounds to 0x800000; cleared together with stencil 7,
            // the word becomes 0x07800000.
            if (flags & D3D11_CLEAR_DEPTH)
                v = (v & 0xFF000000u) | uint32_t(std::lround(double(depth < 0 ? 0 : depth > 1 ? 1 : depth) * 16777215.0));
            if (flags & D3D11_CLEAR_STENCIL)
                v = (v & 0x00FFFFFFu) | uint32_t(stencil) << 24;
            t->WriteTexel(0, x, y, v);
        }
}

// Walks the source's size; a smaller destination drops what does not fit, and a larger one keeps
// its remaining texels. The format goes to the journal only and converts nothing.
void ID3D11DeviceContext::ResolveSubresource(ID3D11Resource* destination, uint32_t destinationSub,
                                             ID3D11Resource* source, uint32_t sourceSub, DXGI_FORMAT format)
{
    m_Journal->Add("ResolveSubresource " + Id(destination) + " " + std::to_string(destinationSub) + " " + Id(source) +
                   " " + std::to_string(sourceSub) + " format " + std::to_string(unsigned(format)));
    auto* d = dynamic_cast<ID3D11Texture2D*>(destination);
    auto* s = dynamic_cast<ID3D11Texture2D*>(source);
    if (d == nullptr || s == nullptr || sourceSub >= s->SubresourceCount() || destinationSub >= d->SubresourceCount())
        return;
    for (uint32_t y = 0; y < s->SubresourceHeight(sourceSub); ++y)
        for (uint32_t x = 0; x < s->SubresourceWidth(sourceSub); ++x)
            d->WriteTexel(destinationSub, x, y, s->ReadTexel(sourceSub, x, y));
}

// Handles two pairs, 2D texture to 2D texture and buffer to buffer. Other pairs, null included,
// are journalled and copy nothing, since dynamic_cast gives null for them.
void ID3D11DeviceContext::CopyResource(ID3D11Resource* destination, ID3D11Resource* source)
{
    m_Journal->Add("CopyResource " + Id(destination) + " " + Id(source));
    auto* d = dynamic_cast<ID3D11Texture2D*>(destination);
    auto* s = dynamic_cast<ID3D11Texture2D*>(source);
    if (d != nullptr && s != nullptr)
    {
        // Subresources are paired by index, so textures with different counts are left untouched.
        if (d->SubresourceCount() != s->SubresourceCount())
            return;
        for (uint32_t sub = 0; sub < s->SubresourceCount(); ++sub)
            for (uint32_t y = 0; y < s->SubresourceHeight(sub); ++y)
                for (uint32_t x = 0; x < s->SubresourceWidth(sub); ++x)
                    d->WriteTexel(sub, x, y, s->ReadTexel(sub, x, y));
        return;
    }
    auto* db = dynamic_cast<ID3D11Buffer*>(destination);
    auto* sb = dynamic_cast<ID3D11Buffer*>(source);
    // Buffers must be of equal size. That also keeps the destination's contents as long as its
    // description says.
    if (db != nullptr && sb != nullptr && db->GetContents().size() == sb->GetContents().size())
        db->Contents() = sb->GetContents();
}

// Two ways to copy: equal shapes with no box or offset move as raw bytes, everything else texel by
// texel with clipping. The z offset and the box's front and back do not affect the copy.
void ID3D11DeviceContext::CopySubresourceRegion(ID3D11Resource* destination, uint32_t destinationSub, uint32_t x,
                                                uint32_t y, uint32_t z, ID3D11Resource* source, uint32_t sourceSub,
                                                const D3D11_BOX* box)
{
    char line[160];
    std::snprintf(line, sizeof line, " %u at %u %u %u from %s %u", destinationSub, x, y, z, Id(source).c_str(),
                  sourceSub);
    m_Journal->Add("CopySubresourceRegion " + Id(destination) + line + (box ? " box" : ""));
    auto* d = dynamic_cast<ID3D11Texture2D*>(destination);
    auto* s = dynamic_cast<ID3D11Texture2D*>(source);
    if (d == nullptr || s == nullptr || sourceSub >= s->SubresourceCount() ||
        destinationSub >= d->SubresourceCount())
        return;
    // A whole subresource into one of the same shape keeps its bytes (block
    // formats and formats of fewer than 4 bytes a texel).
    if (box == nullptr && x == 0 && y == 0 && s->SubresourceWidth(sourceSub) == d->SubresourceWidth(destinationSub) &&
        s->SubresourceHeight(sourceSub) == d->SubresourceHeight(destinationSub) &&
        s->SubresourceByteSize(sourceSub) == d->SubresourceByteSize(destinationSub) &&
        s->SubresourceRowPitch(sourceSub) == d->SubresourceRowPitch(destinationSub))
    {
        // The byte copy matters for small block-compressed levels: a 1 x 1 level with 8-byte
        // blocks has a single texel, so the loop below would move 4 of its 8 bytes.
        std::memcpy(d->SubresourceBytes(destinationSub), s->SubresourceBytes(sourceSub),
                    s->SubresourceByteSize(sourceSub));
        return;
    }
    uint32_t left = 0, top = 0, right = s->SubresourceWidth(sourceSub), bottom = s->SubresourceHeight(sourceSub);
    if (box != nullptr)
    {
        left = box->left;
        top = box->top;
        // The right and bottom edges are clipped to the source. A box that starts at or beyond the
        // clipped edge is empty, and the loops then do nothing.
        right = box->right < right ? box->right : right;
        bottom = box->bottom < bottom ? box->bottom : bottom;
    }
    // The box's corner lands on x, y: with left 2, right 6 and x 10, source columns 2 to 5 go to
    // columns 10 to 13. Texels past the destination's edge are dropped by WriteTexel.
    for (uint32_t sy = top; sy < bottom; ++sy)
        for (uint32_t sx = left; sx < right; ++sx)
            d->WriteTexel(destinationSub, x + sx - left, y + sy - top, s->ReadTexel(sourceSub, sx, sy));
}

HRESULT ID3D11Device::CreateInputLayout(const D3D11_INPUT_ELEMENT_DESC* elements, uint32_t count,
                                        const void* signature, size_t signatureSize, ID3D11InputLayout** layout)
{
    std::string line = "CreateInputLayout";
    // Each element is journalled as name, index, format, slot and offset: COLOR, 0, 28, 0, 12
    // reads " COLOR0:28@0+12". The semantic names must not be null, because a std::string is built
    // from each.
    for (uint32_t i = 0; i < count; ++i)
        line += " " + std::string(elements[i].SemanticName) + std::to_string(elements[i].SemanticIndex) + ":" +
                std::to_string(elements[i].Format) + "@" + std::to_string(elements[i].InputSlot) + "+" +
                std::to_string(elements[i].AlignedByteOffset);
    m_Journal->Add(line);
    *layout = nullptr;
    if (FailCreation())
        return E_OUTOFMEMORY;
    // The signature has to pass the same container check that shader creation uses. The layout
    // then keeps just the number of elements.
    if (!IsValidShaderContainer(signature, signatureSize))
        return E_INVALIDARG;
    *layout = new ID3D11InputLayout(m_Journal, count);
    return S_OK;
}

// Hands out a pointer into the model's own memory, with no staging copy. The journal line comes
// before the checks, so refused maps show up too, and on failure the output structure is left
// unwritten.
HRESULT ID3D11DeviceContext::Map(ID3D11Resource* resource, uint32_t subresource, D3D11_MAP type, uint32_t,
                                 D3D11_MAPPED_SUBRESOURCE* mapped)
{
    m_Journal->Add("Map " + Id(resource) + " " + std::to_string(unsigned(type)));
    if (auto* t = dynamic_cast<ID3D11Texture2D*>(resource))
    {
        D3D11_TEXTURE2D_DESC d;
        t->GetDesc(&d);
        // Every type but a plain read counts as a write. READ_WRITE sets both flags and so needs
        // both kinds of CPU access on the texture.
        const bool write = type != D3D11_MAP_READ, read = type == D3D11_MAP_READ || type == D3D11_MAP_READ_WRITE;
        if (subresource >= t->SubresourceCount() || (write && !(d.CPUAccessFlags & D3D11_CPU_ACCESS_WRITE)) ||
            (read && !(d.CPUAccessFlags & D3D11_CPU_ACCESS_READ)))
            return E_INVALIDARG;
        mapped->pData = t->SubresourceBytes(subresource);
        mapped->RowPitch = t->SubresourceRowPitch(subresource);
        // The depth pitch of a 2D texture is the size of the whole subresource, which can exceed
        // row pitch times rows for block formats.
        mapped->DepthPitch = uint32_t(t->SubresourceByteSize(subresource));
        return S_OK;
    }
    auto* b = dynamic_cast<ID3D11Buffer*>(resource);
    // Reached for anything that is not a 2D texture. Null and volume textures fail the cast and
    // are refused, and a buffer has just subresource 0.
    if (b == nullptr || subresource != 0)
        return E_INVALIDARG;
    D3D11_BUFFER_DESC d;
    b->GetDesc(&d);
    const bool write = type != D3D11_MAP_READ;
    // Writing needs CPU write access, and the discard and no-overwrite types also need dynamic
    // usage.
    if ((write && !(d.CPUAccessFlags & D3D11_CPU_ACCESS_WRITE)) ||
        ((type == D3D11_MAP_WRITE_DISCARD || type == D3D11_MAP_WRITE_NO_OVERWRITE) && d.Usage != D3D11_USAGE_DYNAMIC))
        return E_INVALIDARG;
    mapped->pData = b->Contents().data();
    mapped->RowPitch = d.ByteWidth;
    mapped->DepthPitch = d.ByteWidth;
    return S_OK;
}

// Nothing is copied back: the mapped pointer was the resource's own storage, so writes took effect
// as they were made. No record of open maps is kept.
void ID3D11DeviceContext::Unmap(ID3D11Resource* resource, uint32_t)
{
    m_Journal->Add("Unmap " + Id(resource));
}

void ID3D11DeviceContext::IASetInputLayout(ID3D11InputLayout* layout)
{
    m_Journal->Add("IASetInputLayout " + Id(layout));
    Hold(m_InputLayout, layout);
}

// Strides and offsets are journalled but not kept by the model. The three arrays must each hold
// count entries.
void ID3D11DeviceContext::IASetVertexBuffers(uint32_t start, uint32_t count, ID3D11Buffer* const* buffers,
                                             const uint32_t* strides, const uint32_t* offsets)
{
    std::string line = "IASetVertexBuffers " + std::to_string(start);
    for (uint32_t i = 0; i < count; ++i)
        line += " " + Id(buffers[i]) + " stride " + std::to_string(strides[i]) + " offset " + std::to_string(offsets[i]);
    m_Journal->Add(line);
    // Slots past the sixteenth are skipped while earlier ones are still bound: start 14 with count
    // 4 sets slots 14 and 15. This differs from samplers and shader resources, where such a call
    // binds nothing.
    for (uint32_t i = 0; i < count && start + i < 16; ++i)
        Hold(m_VertexBuffers[start + i], buffers[i]);
}

void ID3D11DeviceContext::IASetIndexBuffer(ID3D11Buffer* buffer, uint32_t format, uint32_t offset)
{
    m_Journal->Add("IASetIndexBuffer " + Id(buffer) + " " + std::to_string(format) + " " + std::to_string(offset));
    Hold(m_IndexBuffer, buffer);
}

void ID3D11DeviceContext::IASetPrimitiveTopology(uint32_t topology)
{
    m_Journal->Add("IASetPrimitiveTopology " + std::to_string(topology));
    m_Topology = topology;
}

void ID3D11DeviceContext::Draw(uint32_t vertexCount, uint32_t startVertex)
{
    // Draws leave no trace but the journal line. Asking IsEnabled first avoids building the string
    // when recording is off; Add makes the same test, but only after the string exists.
    if (m_Journal->IsEnabled())
        m_Journal->Add("Draw " + std::to_string(vertexCount) + " " + std::to_string(startVertex));
}

void ID3D11DeviceContext::DrawInstanced(uint32_t vertexCount, uint32_t instanceCount, uint32_t startVertex,
                                        uint32_t startInstance)
{
    if (m_Journal->IsEnabled())
        m_Journal->Add("DrawInstanced " + std::to_string(vertexCount) + " " + std::to_string(instanceCount) + " " +
                       std::to_string(startVertex) + " " + std::to_string(startInstance));
}

void ID3D11DeviceContext::DrawInstancedIndirect(ID3D11Buffer* arguments, uint32_t offset)
{
    if (m_Journal->IsEnabled())
        m_Journal->Add("DrawInstancedIndirect " + Id(arguments) + " " + std::to_string(offset));
}

// The compute stage has no slots in the context, so its setters take no references and change no
// binding; the getters cannot show what was set here.
void ID3D11DeviceContext::CSSetShader(ID3D11ComputeShader* shader, void* const*, uint32_t)
{
    m_Journal->Add("CSSetShader " + Id(shader));
}

void ID3D11DeviceContext::CSSetConstantBuffers(uint32_t start, uint32_t count, ID3D11Buffer* const* buffers)
{
    std::string line = "CSSetConstantBuffers " + std::to_string(start);
    // A null array is accepted and journalled as "#0" for each slot, unlike in the setters of the
    // graphics stages, which index the array directly.
    for (uint32_t i = 0; i < count; ++i)
        line += " " + Id(buffers ? buffers[i] : nullptr);
    m_Journal->Add(line);
}

void ID3D11DeviceContext::CSSetShaderResources(uint32_t start, uint32_t count, ID3D11ShaderResourceView* const* views)
{
    std::string line = "CSSetShaderResources " + std::to_string(start);
    for (uint32_t i = 0; i < count; ++i)
        line += " " + Id(views ? views[i] : nullptr);
    m_Journal->Add(line);
}

void ID3D11DeviceContext::CSSetSamplers(uint32_t start, uint32_t count, ID3D11SamplerState* const* samplers)
{
    std::string line = "CSSetSamplers " + std::to_string(start);
    for (uint32_t i = 0; i < count; ++i)
        line += " " + Id(samplers ? samplers[i] : nullptr);
    m_Journal->Add(line);
}

void ID3D11DeviceContext::Dispatch(uint32_t x, uint32_t y, uint32_t z)
{
    m_Journal->Add("Dispatch " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(z));
}

void ID3D11DeviceContext::CSSetUnorderedAccessViews(uint32_t start, uint32_t count, ID3D11DeviceChild* const* views,
                                                    const uint32_t* initialCounts)
{
    std::string line = "CSSetUnorderedAccessViews " + std::to_string(start);
    for (uint32_t i = 0; i < count; ++i)
        line += " " + Id(views ? views[i] : nullptr) +
                (initialCounts ? "/" + std::to_string(int32_t(initialCounts[i])) : std::string());
    m_Journal->Add(line);
}

void ID3D11DeviceContext::DrawIndexed(uint32_t indexCount, uint32_t startIndex, int32_t baseVertex)
{
    if (m_Journal->IsEnabled())
        m_Journal->Add("DrawIndexed " + std::to_string(indexCount) + " " + std::to_string(startIndex) + " " +
                   std::to_string(baseVertex));
}

void ID3D11DeviceContext::ClearState()
{
    m_Journal->Add("ClearState");
    ReleaseBindings();
}

// Drops the context's references by holding null in each slot, which may delete objects whose last
// reference was the binding. Calling it again does no harm, as Hold skips null slots. The type is
// spelled out in each Hold call because T cannot be deduced from nullptr.
void ID3D11DeviceContext::ReleaseBindings()
{
    for (auto& b : m_VertexBuffers)
        Hold<ID3D11Buffer>(b, nullptr);
    Hold<ID3D11Buffer>(m_IndexBuffer, nullptr);
    Hold<ID3D11InputLayout>(m_InputLayout, nullptr);
    m_Topology = 0;
    Hold<ID3D11DepthStencilState>(m_DepthStencil, nullptr);
    Hold<ID3D11RasterizerState>(m_Rasterizer, nullptr);
    Hold<ID3D11BlendState>(m_Blend, nullptr);
    for (auto& stage : m_ConstantBuffers)
        for (ID3D11Buffer*& b : stage)
            Hold<ID3D11Buffer>(b, nullptr);
    for (int s = 0; s < kD3D11StageCount; ++s)
    {
        Hold<ID3D11ShaderBase>(m_Shaders[s], nullptr);
        for (auto& v : m_Views[s])
            Hold<ID3D11ShaderResourceView>(v, nullptr);
        for (auto& v : m_Samplers[s])
            Hold<ID3D11SamplerState>(v, nullptr);
    }
    for (auto& t : m_Targets)
        Hold<ID3D11RenderTargetView>(t, nullptr);
    Hold<ID3D11DepthStencilView>(m_DepthView, nullptr);
    // Viewport and scissor are plain values with nothing to release, so they go back to zeros.
    m_Viewport = {};
    m_Scissor = {};
}

void ID3D11DeviceContext::Flush()
{
    m_Journal->Add("Flush");
}
