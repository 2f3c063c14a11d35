#pragma once

// The Direct3D 11 device's texture records and samplers: every texture and
// render texture is a record under its TextureID in the texture-identifier
// map; binding puts its shader-resource view at a stage's slot and the
// sampler state its description selects (one object per distinct
// description) at a sampler slot.
//
// Device thread only.

#include <cstdint>
#include <map>

#include "PlatformLayers/Direct3D11/D3D11.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

// The sampler part of a record; the key of the sampler cache.
struct SamplerDescD3D11
{
    float mipBias = 0;
    uint8_t filter = 0;     // 0 point, 1 bilinear, 2 trilinear
    uint8_t wrap = 0;       // 0 repeat, 1 clamp
    uint8_t anisotropy = 0; // level
    uint8_t samplerFlags = 0; // bit 0 from SetTextureParams, bit 1 shadow-map comparison
};
static_assert(sizeof(SamplerDescD3D11) == 8, "the key has no padding");

struct TextureRecordD3D11
{
    ID3D11Resource* texture = nullptr;
    ID3D11ShaderResourceView* view = nullptr;
    ID3D11DeviceChild* unorderedView = nullptr; // random-write render textures
    SamplerDescD3D11 sampler;
};

class TexturesD3D11
{
public:
    TexturesD3D11(ID3D11Device* device, ID3D11DeviceContext* context);
    ~TexturesD3D11();
    TexturesD3D11(const TexturesD3D11&) = delete;
    TexturesD3D11& operator=(const TexturesD3D11&) = delete;

    void SetFeatureLevelIndex(int index) { m_FeatureLevelIndex = index; }

    // Shader types 1-5. False when the id has no record (nothing bound).
    // `currentTarget`: the texture of the bound colour target, never bound
    // as an input unless it has an unordered-access view.
    bool SetTexture(int shaderType, int unit, int samplerUnit, TextureID texture, float mipBias,
                    TextureID currentTarget = TextureID());
    void SetTextureParams(TextureID texture, int filter, int wrap, int anisotropy, bool flag);
    // A new record holding a reference to each object given.
    void RegisterTexture(TextureID id, ID3D11Resource* texture, ID3D11ShaderResourceView* view,
                         ID3D11DeviceChild* unorderedView, bool shadowMap);
    // Both drop the record's references and forget it (a render surface
    // keeps its own references to what it registered).
    void UnregisterTexture(TextureID id);
    void DeleteTexture(TextureID id);
    TextureRecordD3D11* Find(TextureID id) const;

    ID3D11SamplerState* GetSamplerState(const SamplerDescD3D11& desc);
    // 0 point clamp, 1 bilinear clamp, 2 point repeat, 3 bilinear repeat.
    ID3D11SamplerState* GetBuiltinSampler(int kind);
    // Forgets the stage's cached sampler at a slot (a caller bound its own).
    void ForgetSampler(int shaderType, int slot)
    {
        if (shaderType >= 0 && shaderType < 6 && slot >= 0 && slot < 16)
            m_BoundSamplers[shaderType][slot] = nullptr;
    }
    // The per-stage sampler caches (state invalidation).
    void ClearSamplerCaches();
    // Every record, sampler state and cache (device destruction).
    void ClearAll();
    size_t GetSamplerStateCount() const { return m_Samplers.size(); }

private:
    struct DescLess
    {
        bool operator()(const SamplerDescD3D11& a, const SamplerDescD3D11& b) const;
    };
    ID3D11Device* m_Device;
    ID3D11DeviceContext* m_Context;
    int m_FeatureLevelIndex = 5;
    std::map<SamplerDescD3D11, ID3D11SamplerState*, DescLess> m_Samplers;
    std::map<int, TextureRecordD3D11*> m_Records;
    ID3D11SamplerState* m_BoundSamplers[6][16] = {};
};
