/*
 * Keeps a record for each registered texture and binds its view and sampler state to the shader
 * stages. RegisterTexture has to come before SetTextureParams or SetTexture for an id, as both
 * look the record up through Find. SetTextureParams only edits the record's sampler description;
 * SetTexture turns that description into a state object through GetSamplerState, which creates it
 * on first use. m_BoundSamplers remembers what was last set at each sampler slot so that repeated
 * binds are skipped, and ClearAll releases records and states together.
 */
#include "Runtime/GfxDevice/D3D11/TexturesD3D11.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Runtime/GfxDevice/D3D11/ConstantBuffersD3D11.h"
#include "Runtime/GfxDevice/GfxDevice.h"

// Orders keys by their raw bytes, which works because the struct has no padding. Unlike a
// comparison of floats, this stays a valid map order even for a NaN bias; 0.0 and -0.0 count as
// different keys.
bool TexturesD3D11::DescLess::operator()(const SamplerDescD3D11& a, const SamplerDescD3D11& b) const
{
    return std::memcmp(&a, &b, sizeof(SamplerDescD3D11)) < 0;
}

// Takes no reference on the device or the context, so both must outlive their use here.
TexturesD3D11::TexturesD3D11(ID3D11Device* device, ID3D11DeviceContext* context)
    : m_Device(device), m_Context(context)
{
}

TexturesD3D11::~TexturesD3D11()
{
    ClearAll();
}

TextureRecordD3D11* TexturesD3D11::Find(TextureID id) const
{
    auto it = m_Records.find(id.m_ID);
    return it == m_Records.end() ? nullptr : it->second;
}

ID3D11SamplerState* TexturesD3D11::GetSamplerState(const SamplerDescD3D11& d)
{
    auto it = m_Samplers.find(d);
    if (it != m_Samplers.end())
        return it->second;
    const bool compare = (d.samplerFlags & 2) != 0;
    D3D11_SAMPLER_DESC s = {};
    // Indexed by the filter setting. The comparison entries are the plain ones plus 0x80, except
    // that trilinear uses the bilinear entry, 0x94.
    static const uint32_t kFilter[3] = {0x0, 0x14, 0x15}, kCompareFilter[3] = {0x80, 0x94, 0x94};
    const int f = d.filter < 3 ? d.filter : 2;
    // Anisotropy replaces the chosen filter from a level of 2 up, but not for comparison samplers
    // or on the 9.x levels (indices 0 to 2).
    if (d.anisotropy >= 2 && !compare && m_FeatureLevelIndex >= 3)
        s.Filter = 0x55;
    else
        s.Filter = compare ? kCompareFilter[f] : kFilter[f];
    s.AddressU = s.AddressV = s.AddressW = d.wrap == 1 ? 3 : 1;
    s.MipLODBias = d.mipBias;
    s.MaxAnisotropy = d.anisotropy;
    s.ComparisonFunc = m_FeatureLevelIndex < 3 ? 4 : 2;
    s.MinLOD = -FLT_MAX;
    s.MaxLOD = FLT_MAX;
    ID3D11SamplerState* state = nullptr;
    if (m_Device != nullptr)
        m_Device->CreateSamplerState(&s, &state);
    char name[48];
    std::snprintf(name, sizeof name, "SamplerState-%d-%d", int(s.Filter), int(s.AddressU));
    SetDebugNameD3D11(state, name);
    // A null state, as when there is no device, is stored too, which is why ClearAll tests for
    // null before releasing.
    m_Samplers[d] = state;
    return state;
}

ID3D11SamplerState* TexturesD3D11::GetBuiltinSampler(int kind)
{
    SamplerDescD3D11 d;
    // Bit 0 of the kind is the filter and the lower two kinds clamp: kind 3 gives filter 1 and
    // wrap 0. The result comes from the same cache as the textures' samplers.
    d.filter = uint8_t(kind & 1);
    d.wrap = uint8_t(kind < 2 ? 1 : 0);
    return GetSamplerState(d);
}

bool TexturesD3D11::SetTexture(int shaderType, int unit, int samplerUnit, TextureID texture, float mipBias,
                               TextureID currentTarget)
{
    TextureRecordD3D11* record = Find(texture);
    if (record == nullptr || m_Context == nullptr || shaderType < 1 || shaderType > 5 || unit < 0 || unit >= 128)
        return false;
    // Direct3D 11 does not allow a resource to be read through a view while it is written as a
    // target. The call still counts as handled, leaving the slot and the record's bias as they
    // were.
    if (currentTarget.IsValid() && texture == currentTarget && record->unorderedView == nullptr)
        return true;
    // A bias of infinity or NaN keeps the one before.
    if (std::isfinite(mipBias))
        record->sampler.mipBias = mipBias;
    // The bias is part of the key, so a changed bias selects another state object.
    ID3D11SamplerState* sampler = GetSamplerState(record->sampler);
    ID3D11ShaderResourceView* view = record->view;
    switch (shaderType)
    {
    case 1: m_Context->VSSetShaderResources(uint32_t(unit), 1, &view); break;
    case 2: m_Context->PSSetShaderResources(uint32_t(unit), 1, &view); break;
    case 3: m_Context->GSSetShaderResources(uint32_t(unit), 1, &view); break;
    case 4: m_Context->HSSetShaderResources(uint32_t(unit), 1, &view); break;
    default: m_Context->DSSetShaderResources(uint32_t(unit), 1, &view); break;
    }
    // The view is set on every call, the sampler only when it differs from the remembered one.
    // Code that sets samplers on the context itself must therefore call ForgetSampler or
    // ClearSamplerCaches, or a needed bind is skipped here. A sampler unit outside 0 to 15 binds
    // the view alone.
    if (samplerUnit >= 0 && samplerUnit < 16 && m_BoundSamplers[shaderType][samplerUnit] != sampler)
    {
        switch (shaderType)
        {
        case 1: m_Context->VSSetSamplers(uint32_t(samplerUnit), 1, &sampler); break;
        case 2: m_Context->PSSetSamplers(uint32_t(samplerUnit), 1, &sampler); break;
        case 3: m_Context->GSSetSamplers(uint32_t(samplerUnit), 1, &sampler); break;
        case 4: m_Context->HSSetSamplers(uint32_t(samplerUnit), 1, &sampler); break;
        default: m_Context->DSSetSamplers(uint32_t(samplerUnit), 1, &sampler); break;
        }
        m_BoundSamplers[shaderType][samplerUnit] = sampler;
    }
    return true;
}

void TexturesD3D11::SetTextureParams(TextureID texture, int filter, int wrap, int anisotropy, bool flag)
{
    TextureRecordD3D11* record = Find(texture);
    if (record == nullptr)
        return;
    // Nothing reaches the device here; the new values count from the next SetTexture of this
    // texture.
    record->sampler.filter = uint8_t(filter);
    record->sampler.wrap = uint8_t(wrap);
    record->sampler.anisotropy = uint8_t(anisotropy);
    // Replaces bit 0 and keeps the shadow-map bit: flags of 2 with flag set become 3.
    record->sampler.samplerFlags = uint8_t((record->sampler.samplerFlags & ~1u) | (flag ? 1u : 0u));
}

void TexturesD3D11::RegisterTexture(TextureID id, ID3D11Resource* texture, ID3D11ShaderResourceView* view,
                                    ID3D11DeviceChild* unorderedView, bool shadowMap)
{
    // An id used again first loses its old record. Its references go before new ones are taken, so
    // the caller must hold its own on the objects it passes.
    DeleteTexture(id);
    TextureRecordD3D11* record = new TextureRecordD3D11;
    record->texture = texture;
    record->view = view;
    record->unorderedView = unorderedView;
    for (ID3D11DeviceChild* o : {static_cast<ID3D11DeviceChild*>(texture), static_cast<ID3D11DeviceChild*>(view), unorderedView})
        if (o != nullptr)
            o->AddRef();
    record->sampler.samplerFlags = shadowMap ? 2 : 0;
    m_Records[id.m_ID] = record;
    // The identifier map holds the record's address, so DeleteTexture has to unregister the id
    // whenever it frees the record.
    TextureIdMap::Register(id, reinterpret_cast<intptr_t>(record));
}

void TexturesD3D11::UnregisterTexture(TextureID id)
{
    DeleteTexture(id);
}

void TexturesD3D11::DeleteTexture(TextureID id)
{
    // An id without a record is ignored, which lets RegisterTexture call this for new ids.
    auto it = m_Records.find(id.m_ID);
    if (it == m_Records.end())
        return;
    TextureRecordD3D11* r = it->second;
    for (ID3D11DeviceChild* o : {static_cast<ID3D11DeviceChild*>(r->unorderedView), static_cast<ID3D11DeviceChild*>(r->view), static_cast<ID3D11DeviceChild*>(r->texture)})
        if (o != nullptr)
            o->Release();
    delete r;
    m_Records.erase(it);
    TextureIdMap::Unregister(id);
}

void TexturesD3D11::ClearSamplerCaches()
{
    // The remembered pointers hold no references, so they are just zeroed. Nothing is unbound on
    // the context; the next SetTexture sets its sampler again.
    std::memset(m_BoundSamplers, 0, sizeof(m_BoundSamplers));
}

void TexturesD3D11::ClearAll()
{
    // DeleteTexture erases the entry, so the loop takes the first one afresh each time instead of
    // advancing an iterator.
    while (!m_Records.empty())
        DeleteTexture(TextureID(m_Records.begin()->first));
    for (auto& e : m_Samplers)
        if (e.second != nullptr)
            e.second->Release();
    m_Samplers.clear();
    // The remembered pointers now refer to released states. If they stayed, a new state created at
    // the same address would pass for one already bound.
    ClearSamplerCaches();
}
