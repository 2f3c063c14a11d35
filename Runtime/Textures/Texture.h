#pragma once

// Texture (class 27, abstract, base NamedObject): what every texture shares.
//
// This is the part of the texture base the property sheets stand on: the
// device texture id, the sampler settings' mip bias, the UV scale and texel
// size a sheet reads, the dimension and sizes, and the list of texture
// environments (TexEnv) that currently show the texture, which the texture
// keeps exact (each user holds this texture and its own index in the list)
// and tells when its UV scale or mip bias changes.
//
// Still to come with the rest of the texture base: the class registration,
// the transfer of the settings, the settings' setters and their application
// to the device, the texture map, the process-wide anisotropy and master
// texture limit, and the remaining virtual operations (slots 22, 26 and
// 29-33 go between the ones declared here, in slot order).
//
// Main thread only.

#include "Runtime/Core/Memory/dynamic_array.h"
#include "Runtime/Core/Objects/NamedObject.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

struct TexEnv;

// Sampler settings, serialized in this order as "m_TextureSettings".
struct GLTextureSettings
{
    int m_FilterMode = 1; // 0 point, 1 bilinear, 2 trilinear
    int m_Aniso = 1;      // anisotropy asked by the texture; 0 none
    float m_MipBias = 0;  // handed to the environments that show the texture
    int m_WrapMode = 0;   // 0 repeat, 1 clamp
};

class Texture : public NamedObject
{
public:
    static constexpr ClassID kClassID = ClassID::Texture;
    static const char* GetClassStringStatic() { return "Texture"; }

    // Takes a new texture id from the API device (none without a device).
    Texture(MemoryLabel label, ObjectCreationMode creationMode);
    ~Texture() override;

    int GetClassID() const override { return kClassID; }
    // Every environment that showed the texture is left with no texture
    // object; the user list is freed. May run twice (the destructor runs it).
    bool ReleaseMainThreadResources() override;

    // 21 Dimension code of TexEnv: 2 two-dimensional, 3 volume, 4 cube map.
    virtual int GetDimension() const = 0;
    // 23
    virtual TextureID GetTextureID() const { return m_TexID; }
    // 24, 25 Size of the stored data.
    virtual int GetDataWidth() const = 0;
    virtual int GetDataHeight() const = 0;
    // 27, 28 Size as uploaded.
    virtual int GetGLWidth() const { return GetDataWidth(); }
    virtual int GetGLHeight() const { return GetDataHeight(); }

    float GetTexelSizeX() const { return m_TexelSizeX; }
    float GetTexelSizeY() const { return m_TexelSizeY; }
    float GetUVScaleX() const { return m_UVScaleX; }
    float GetUVScaleY() const { return m_UVScaleY; }
    float GetMipBias() const { return m_TextureSettings.m_MipBias; }
    const GLTextureSettings& GetSettings() const { return m_TextureSettings; }

    // The user list. Add appends (growing to twice the capacity, at least 1)
    // and stores this texture and the index in the environment; Remove moves
    // the last user into the removed one's slot, updates its index and clears
    // the removed environment's texture and index.
    void AddTexEnvUser(TexEnv* env);
    void RemoveTexEnvUser(TexEnv* env, int index);
    int GetTexEnvUserCount() const { return int(m_TexEnvUsers.size()); }
    TexEnv* GetTexEnvUser(int index) const { return m_TexEnvUsers[size_t(index)]; }

    // After a change of m_UVScaleX/Y: TexEnv::SetUVScale on every user.
    void NotifyUVScaleChanged();
    // TexEnv::SetMipBias (the settings' mip bias) on every user.
    void NotifyMipBiasChanged();

protected:
    GLTextureSettings m_TextureSettings;
    TextureID m_TexID;
    int m_LightmapFormat = 0; // usage mode of the texel data
    int m_ColorSpace = 0;     // 1 gamma (sRGB) encoded, 0 linear
    float m_UVScaleX = 1.0f;
    float m_UVScaleY = 1.0f;
    float m_TexelSizeX = 1.0f; // 1 / uploaded width
    float m_TexelSizeY = 1.0f;
    dynamic_array<TexEnv*> m_TexEnvUsers;
};

// Takes the environment out of the user list of the texture it shows
// (nothing when it shows none).
void DetachTexEnvFromTexture(TexEnv& env);
