#pragma once

// Texture (class 27, abstract, base NamedObject): what every texture shares.
//
// The device texture id, the sampler settings and their application to the
// device, the UV scale and texel size a property sheet reads, and the list
// of texture environments (TexEnv) that currently show the texture, which
// the texture keeps exact (each user holds this texture and its own index in
// the list) and tells when its UV scale or mip bias changes.
//
// Process-wide texture state lives here too: the anisotropic-filtering mode
// and the clamp range it gives every texture's anisotropy, the master
// texture limit (top mip levels 2D uploads skip), the map from device id to
// texture, and the reload of every texture after a device reset or a change
// of settings.
//
// The operations a texture class must give (its image, its mip chain, its
// unload and upload) have neutral base answers (no image, no mips, one
// level, nothing to unload or upload), so that a texture made only to be
// bound (a test's, a render target's stand-in) needs to say nothing more
// than its dimension and size.
//
// Main thread only; NewTextureID of the device may run anywhere.

#include "Runtime/Core/Memory/dynamic_array.h"
#include "Runtime/Core/Objects/NamedObject.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

struct TexEnv;
class ImageReference;

// Sampler settings, serialized in this order as "m_TextureSettings".
struct GLTextureSettings
{
    int m_FilterMode = 1; // 0 point, 1 bilinear, 2 trilinear
    int m_Aniso = 1;      // anisotropy asked by the texture; 0 none
    float m_MipBias = 0;  // handed to the environments that show the texture
    int m_WrapMode = 0;   // 0 repeat, 1 clamp

    static const char* GetTypeString() { return "GLTextureSettings"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_FilterMode, "m_FilterMode");
        transfer.Transfer(m_Aniso, "m_Aniso");
        transfer.Transfer(m_MipBias, "m_MipBias");
        transfer.Transfer(m_WrapMode, "m_WrapMode");
    }

    // The anisotropy sent to the device: 1 without anisotropy or with point
    // filtering, else m_Aniso clamped into the process-wide user range.
    int GetEffectiveAniso() const;
    // SetTextureParams of the main-thread device with these settings.
    void Apply(TextureID texture, int dimension, bool hasMipMap, int colorSpace) const;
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
    // Erases the id from the texture map, gives it back to the device (id 0
    // afterwards), and leaves every environment that showed the texture with
    // no texture object; the user list is freed. May run twice (the
    // destructor runs it).
    bool ReleaseMainThreadResources() override;
    // Filter mode into 0..2, wrap mode into 0..1.
    void CheckConsistency() override;
    // Usage mode and stored colour space back to 0.
    void Reset() override;

    // 21 Dimension code of TexEnv: 2 two-dimensional, 3 volume, 4 cube map.
    virtual int GetDimension() const = 0;
    // 22 Fills a caller-owned image with the texture's content (image index:
    // the cube face). Base: false.
    virtual bool ExtractImage(ImageReference* image, int imageIndex = 0) const;
    // 23
    virtual TextureID GetTextureID() const { return m_TexID; }
    // 24, 25 Size of the stored data.
    virtual int GetDataWidth() const = 0;
    virtual int GetDataHeight() const = 0;
    // 26 Whether the device may take the texture at a size that is not a
    // power of two.
    virtual bool CanUploadNPOT() const { return false; }
    // 27, 28 Size as uploaded.
    virtual int GetGLWidth() const { return GetDataWidth(); }
    virtual int GetGLHeight() const { return GetDataHeight(); }
    // 29, 30 Base: no mips, one level.
    virtual bool HasMipMap() const { return false; }
    virtual int CountMipmaps() const { return 1; }
    // 31 The sampler settings to the device under m_TexID (the colour space
    // only in linear rendering), then the mip bias to every user.
    virtual void ApplySettings();
    // 32 Deletes the device copy; 33 makes it again. Base: nothing.
    virtual void UnloadFromGfxDevice(bool /*forceUnloadAll*/) {}
    virtual void UploadToGfxDevice() {}

    float GetTexelSizeX() const { return m_TexelSizeX; }
    float GetTexelSizeY() const { return m_TexelSizeY; }
    float GetUVScaleX() const { return m_UVScaleX; }
    float GetUVScaleY() const { return m_UVScaleY; }
    float GetMipBias() const { return m_TextureSettings.m_MipBias; }
    const GLTextureSettings& GetSettings() const { return m_TextureSettings; }
    GLTextureSettings& GetSettings() { return m_TextureSettings; }
    int GetFilterMode() const { return m_TextureSettings.m_FilterMode; }
    int GetAnisoLevel() const { return m_TextureSettings.m_Aniso; }
    int GetWrapMode() const { return m_TextureSettings.m_WrapMode; }
    int GetUsageMode() const { return m_LightmapFormat; }
    int GetStoredColorSpace() const { return m_ColorSpace; }

    // Each does nothing when the value is unchanged, else stores it and
    // calls ApplySettings.
    void SetFilterMode(int mode);
    void SetAnisoLevel(int level);
    void SetMipMapBias(float bias);
    void SetWrapMode(int mode);
    void SetUsageMode(int mode);
    void SetStoredColorSpace(int colorSpace);
    // Stores the colour space without touching the device.
    void SetStoredColorSpaceNoApply(int colorSpace) { m_ColorSpace = colorSpace; }

    // The main-thread device's native handles of m_TexID.
    void* GetNativeTexturePtr() const;
    intptr_t GetNativeTextureID() const;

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

    // The texture map: one entry per uploaded id (a second id of the same
    // texture has its own). Adding a present id changes nothing.
    static void AddToTextureMap(TextureID id, Texture* texture);
    static void RemoveFromTextureMap(TextureID id);
    static Texture* FindTextureByID(TextureID id);

    // Process-wide anisotropy: mode 0 disabled, 1 per texture, 2 forced on.
    static int GetAnisotropicFilteringMode();
    // Nothing when unchanged; else stores the mode and re-applies every
    // texture's settings with the new clamp range.
    static void SetAnisotropicFilteringMode(int mode);
    // -1 asks the default (9 for the minimum, 16 for the maximum); nothing
    // when both equal the stored limits; else stores them and re-applies.
    static void SetGlobalAnisotropicFilteringLimits(int minimum, int maximum);
    static int GetUserMinAniso();
    static int GetUserMaxAniso();

    // Top mip levels 2D uploads skip. Setting a new one with reload unloads
    // and uploads every texture again.
    static int GetMasterTextureLimit();
    static void SetMasterTextureLimit(int limit, bool reload);
    // Every texture: unloaded (with the force flag) when asked, then
    // uploaded again when asked.
    static void ReloadAllTextures(bool unload, bool upload, bool forceUnloadAll);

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

    // The stored colour space when the player renders in linear space, else 0.
    int GetActiveTextureColorSpace() const;
};

// A rectangle read from a render target starts at the target's origin at
// the earliest: a negative x or y becomes 0 and the size shrinks by as much.
inline void ClipRectToTargetOrigin(int& x, int& y, int& width, int& height)
{
    if (x < 0)
    {
        width += x;
        x = 0;
    }
    if (y < 0)
    {
        height += y;
        y = 0;
    }
}

// Takes the environment out of the user list of the texture it shows
// (nothing when it shows none).
void DetachTexEnvFromTexture(TexEnv& env);

// The texture classes' owner: hands Texture, Texture2D and Cubemap to the
// class table (RegisterClassImplementation). Their registration also
// installs the textures' owner interface.
void RegisterTextureClasses();
