#pragma once

// ProceduralTexture (class 186, base Texture): one output of a procedural
// material. Before its first generation it shows its baked data or a
// one-pixel placeholder (ff 00 00 ff); each generated output is uploaded by
// UploadSubstanceTexture from the system's integration on the main thread.
//
// Stored form (after NamedObject's): "m_SubstanceMaterial" PPtr,
// "m_SubstanceTextureUID" UInt64, "Type", "AlphaSource" ints,
// "m_AlphaSourceUID" UInt64, "AlphaSourceIsGrayscale" bool and alignment,
// "m_Mipmaps", "Format" ints (a Format outside 0-3 reads as 0),
// "m_TextureSettings", "m_BakedData" bytes and alignment, "m_BakedParameters"
// ("width", "height", "mipLevels", "textureFormat"), "m_LightmapFormat",
// "m_ColorSpace".
//
// The package output identifier is the upper half of m_SubstanceTextureUID,
// the working identifier the kit reports its lower half. Main thread, except
// that the worker reads the identifiers, Type, AlphaSource and the last
// upload's width.

#include <atomic>
#include <cstdint>
#include <vector>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Textures/Procedural/SubstanceTypes.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/TextureFormat.h"

class ProceduralMaterial;
class ProceduralMaterialCore;
class SafeBinaryRead;
class ProxyTransfer;
class RemapPPtrTransfer;
template <bool kSwap>
class StreamedBinaryRead;
template <bool kSwap>
class StreamedBinaryWrite;

struct TextureParameters
{
    int width = 0;
    int height = 0;
    int mipLevels = 0;
    int textureFormat = 60;

    static const char* GetTypeString() { return "TextureParameters"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(width, "width");
        transfer.Transfer(height, "height");
        transfer.Transfer(mipLevels, "mipLevels");
        transfer.Transfer(textureFormat, "textureFormat");
    }
};

// Procedural texture formats (Format).
enum ProceduralOutputFormat
{
    kProceduralCompressed = 0,
    kProceduralRAW = 1,
    kProceduralCompressedNoAlpha = 2,
    kProceduralRAWNoAlpha = 3,
};

class ProceduralTexture : public Texture
{
public:
    static constexpr ClassID kClassID = ClassID::ProceduralTexture;
    static const char* GetClassStringStatic() { return "ProceduralTexture"; }
    static const char* GetTypeString() { return "ProceduralTexture"; }

    enum UploadState
    {
        kNothingUploaded = 0,
        kPlaceholder = 1,
        kBaked = 3,
        kGenerated = 4
    };

    ProceduralTexture(MemoryLabel label, ObjectCreationMode creationMode);
    ~ProceduralTexture() override;

    int GetClassID() const override { return kClassID; }
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void AwakeOnLoadingThread() override;

    int GetDimension() const override { return kTexDim2D; }
    bool ExtractImage(ImageReference*, int = 0) const override { return false; }
    int GetDataWidth() const override { return m_LastWidth; }
    int GetDataHeight() const override { return m_LastHeight; }
    bool HasMipMap() const override { return m_LastMipCount != 1; }
    int CountMipmaps() const override { return m_LastMipCount; }
    void UnloadFromGfxDevice(bool forceUnloadAll) override;
    void UploadToGfxDevice() override;

    void UploadPlaceholder();
    void UploadBakedTexture();
    void UploadSubstanceTexture(SubstanceOutputRecord output);
    // A new texture with this one's settings, owned by material.
    ProceduralTexture* CloneForMaterial(ProceduralMaterialCore* material) const;
    void ForgetLastUpload();
    void SetSubstanceUID(uint32_t identifier)
    {
        m_SubstanceTextureUID = (m_SubstanceTextureUID & 0xFFFFFFFF00000000ull) | identifier;
    }
    // Script GetPixels32: false with the engine's warnings unless the texture
    // is RAW, its material readable and RGBA32/ARGB32 data kept. Writes at
    // most destinationCount colours.
    bool GetPixels32(int x, int y, int blockWidth, int blockHeight, ColorRGBA32* destination,
                     size_t destinationCount) const;

    // Device format from Format (and the usage mode).
    void ComputeDeviceFormat();

    ProceduralMaterialCore* GetSubstanceMaterial() const { return m_Material; }
    void SetSubstanceMaterial(ProceduralMaterialCore* material) { m_Material = material; }
    PPtr<ProceduralMaterial>& GetSubstanceMaterialPPtr() { return m_SubstanceMaterial; }
    uint64_t GetSubstanceTextureUID() const { return m_SubstanceTextureUID; }
    void SetSubstanceTextureUID(uint64_t uid) { m_SubstanceTextureUID = uid; }
    uint32_t GetPackageIdentifier() const { return uint32_t(m_SubstanceTextureUID >> 32); }
    uint32_t GetWorkingIdentifier() const { return uint32_t(m_SubstanceTextureUID); }
    uint32_t GetSourceIdentifier() const { return m_SourceIdentifier; }
    void SetSourceIdentifier(uint32_t identifier) { m_SourceIdentifier = identifier; }
    int GetType() const { return m_Type; }
    void SetType(int type) { m_Type = type; }
    int GetAlphaSource() const { return m_AlphaSource; }
    void SetAlphaSource(int source) { m_AlphaSource = source; }
    uint64_t GetAlphaSourceUID() const { return m_AlphaSourceUID; }
    void SetAlphaSourceUID(uint64_t uid) { m_AlphaSourceUID = uid; }
    bool GetAlphaSourceIsGrayscale() const { return m_AlphaSourceIsGrayscale; }
    void SetAlphaSourceIsGrayscale(bool grayscale) { m_AlphaSourceIsGrayscale = grayscale; }
    int GetMipmaps() const { return m_Mipmaps; }
    void SetMipmaps(int mipmaps) { m_Mipmaps = mipmaps; }
    int GetFormat() const { return m_Format; }
    void SetFormat(int format) { m_Format = format; }
    TextureFormat GetDeviceFormat() const { return m_DeviceFormat; }
    int GetUploadState() const { return m_UploadState; }
    int GetLastUploadWidth() const { return m_LastWidth; }
    TextureFormat GetLastUploadFormat() const { return m_LastFormat; }
    bool HasBeenGenerated() const { return m_UploadState == kGenerated; }
    bool HasAlpha() const { return m_Format == kProceduralCompressed || m_Format == kProceduralRAW; }
    std::vector<uint8_t>& GetBakedData() { return m_BakedData; }
    TextureParameters& GetBakedParameters() { return m_BakedParameters; }
    // Tests and cloning: the previous texture's id, re-pointed in the material
    // after the next generated upload when flag 0x4 is set.
    TextureID GetPreviousTextureID() const { return m_PreviousTextureID; }
    bool MustRepointMaterial() const { return (m_UploadFlags & kRepointMaterial) != 0; }

private:
    enum
    {
        kHasDeviceTexture = 0x2,
        kRepointMaterial = 0x4
    };
    void DeleteDeviceTexture();
    void Upload(const uint8_t* data, int size, int width, int height, TextureFormat format, int mipCount,
                uint32_t uploadFlags, int skippedLevels, int colorSpace);

    PPtr<ProceduralMaterial> m_SubstanceMaterial;
    ProceduralMaterialCore* m_Material = nullptr;
    uint64_t m_SubstanceTextureUID = 0;
    uint32_t m_SourceIdentifier = 0;
    int m_Type = 0;
    int m_AlphaSource = 0;
    uint64_t m_AlphaSourceUID = 0;
    bool m_AlphaSourceIsGrayscale = true;
    int m_Mipmaps = 0;
    uint32_t m_UploadFlags = 0;
    int m_UploadState = kNothingUploaded;
    int m_Format = kProceduralCompressed;
    TextureFormat m_DeviceFormat = kTexFormatDXT5;
    // Set by the main thread's upload; the worker reads it during a job to
    // request every output of a texture that was never uploaded.
    std::atomic<int> m_LastWidth{0};
    int m_LastHeight = 0;
    int m_LastMipCount = 0;
    TextureFormat m_LastFormat = TextureFormat(60);
    std::vector<uint8_t> m_BakedData;
    TextureParameters m_BakedParameters;
    TextureID m_PreviousTextureID;
    // The id this texture entered into the texture map, once it has: an id
    // stays mapped to its texture until the texture's resources are released,
    // which also drops the id, so a regenerated texture is not looked up in
    // the map at every upload.
    TextureID m_MappedTexID;
    bool m_TexIDMapped = false;
};
