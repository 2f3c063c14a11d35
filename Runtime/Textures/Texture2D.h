#pragma once

// Texture2D (class 28, base Texture): a texture whose texel data the engine
// keeps in memory: one or more images of one size and format (one for a
// plain texture, six for a cube map), each with an optional mip chain,
// level 0 first. It loads its data from files, is made by code, rebuilds
// its mips, and uploads to the device.
//
// When the device cannot take the texture at its own size (a size that is
// not a power of two without device support, or a block-compressed size
// that is not a whole number of blocks) the upload goes through two
// prepared copies: a scaled one at the device size under the texture's id
// (RGBA32 when the format is compressed) and, under a second id, the data
// padded to the device size, which GetTextureID then answers.
//
// Stored form (after NamedObject's): "m_Width", "m_Height",
// "m_CompleteImageSize", "m_TextureFormat", "m_MipMap", "m_IsReadable",
// "m_ReadAllowed", alignment to 4, "m_ImageCount", "m_TextureDimension",
// "m_TextureSettings", "m_LightmapFormat", "m_ColorSpace", then "image data":
// a 32-bit byte count and the bytes. Byte-swapped files hold the texels of
// the 16-bit formats (ARGB4444, RGB565, RGBA4444) and of ARGBFloat as
// big-endian words. Data whose byte count does not match the size, format,
// mips and image count is not kept: such a texture has no data (so neither
// upload nor pixel access can run past its end).
//
// Failures are logged errors and leave the texture as it was; pixel getters
// then answer (1, 1, 1, 1) or false. Main thread only.

#include <cstdint>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Platform/Windows/Cursor.h"
#include "Runtime/Textures/Images/Image.h"
#include "Runtime/Textures/Texture.h"

class SafeBinaryRead;
class ProxyTransfer;
class RemapPPtrTransfer;
template <bool kSwap>
class StreamedBinaryRead;
template <bool kSwap>
class StreamedBinaryWrite;

// The cursor asks a texture for its pixels through CursorTexture
// (Texture2DCursor.cpp).
class Texture2D : public Texture, public CursorTexture
{
public:
    static constexpr ClassID kClassID = ClassID::Texture2D;
    static const char* GetClassStringStatic() { return "Texture2D"; }
    static const char* GetTypeString() { return "Texture2D"; }

    // Creation flags of InitTexture.
    enum
    {
        kMipmapMask = 1 << 0,     // the data has mip chains
        kKeepPreviousData = 1 << 2, // re-initialising keeps the old data and device copy
        kUploadFlag2 = 1 << 3      // uploads pass the device's upload flag 2
    };

    Texture2D(MemoryLabel label, ObjectCreationMode creationMode);
    ~Texture2D() override;

    int GetCursorInstanceID() const override { return GetInstanceID(); }
    int GetCursorTextureID() const override { return GetTextureID().m_ID; }
    int GetCursorTextureWidth() const override { return GetDataWidth(); }
    int GetCursorTextureHeight() const override { return GetDataHeight(); }
    // The first image sampled bilinearly at each destination texel's centre;
    // false while the pixels are not readable.
    bool BlitCursorImage(int width, int height, uint8_t* rgba) const override;

    int GetClassID() const override { return kClassID; }
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // 2 Uploads unless made by code or awakened plainly without data.
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    // Unloads and gives the unscaled id back, then the texture's own (the
    // data stays until destruction).
    bool ReleaseMainThreadResources() override;
    // The texture's reset and the default sampler settings.
    void Reset() override;
    int GetRuntimeMemorySize() const override;

    int GetDimension() const override { return m_TextureDimension; }
    bool ExtractImage(ImageReference* image, int imageIndex = 0) const override;
    // The unscaled id while the padded copy is on the device.
    TextureID GetTextureID() const override;
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    bool CanUploadNPOT() const override;
    int GetGLWidth() const override { return m_GLWidth; }
    int GetGLHeight() const override { return m_GLHeight; }
    bool HasMipMap() const override { return m_MipMap; }
    // The full chain of the device size with mips, else 1.
    int CountMipmaps() const override;
    // Both ids while the padded copy is on the device.
    void ApplySettings() override;
    // Keeps the device copy of a texture whose data is gone for good unless
    // forced.
    void UnloadFromGfxDevice(bool forceUnloadAll) override;
    void UploadToGfxDevice() override;

    // 34-38
    virtual void UploadTexture(bool newTexture);
    // Makes the data anew: 0xCD bytes of `imageCount` images (flags as
    // above). False with the engine's message for a side above 10000 or an
    // invalid format, silently when the size overflows.
    virtual bool InitTexture(int width, int height, TextureFormat format, int flags = kMipmapMask, int imageCount = 1,
                             intptr_t nativeTexture = 0);
    virtual void RebuildMipMapsAndUpload();
    virtual void UploadTextureOnly() { UploadTexture(false); }
    virtual void RebuildMipMaps();

    // The chain count of the data's own size with mips, else 1.
    int CountDataMipmaps() const;
    // A view of one level of one image; false without data or for a
    // compressed format.
    bool GetWriteImageReference(ImageReference* image, int imageIndex, int mipLevel) const;
    // With makeNoLongerReadable the data goes after this upload, for good.
    void Apply(bool rebuildMipMaps, bool makeNoLongerReadable);
    // The level fitting the image's size into the image: scaled (bilinear)
    // or copied with its border pixels repeated into the rest.
    bool ExtractImageInternal(ImageReference* image, bool scale, int imageIndex) const;

    // ---- pixel access (image index: the cube face) ----------------------------
    ColorRGBA GetPixel(int image, int x, int y) const;
    ColorRGBA GetPixelBilinear(int image, float u, float v) const;
    void SetPixel(int image, int x, int y, const ColorRGBA& color);
    // Block of blockWidth x blockHeight colours row by row at (x, y) of the
    // level.
    bool GetPixels(int x, int y, int blockWidth, int blockHeight, int mipLevel, ColorRGBA* colors,
                   int image = 0) const;
    bool SetPixels(int x, int y, int blockWidth, int blockHeight, int colorCount, const ColorRGBA* colors,
                   int mipLevel = 0, int image = 0);
    // Level of image 0 as w' x h' RGBA32 colours (false without data or for
    // a level out of range).
    bool GetPixels32(int mipLevel, ColorRGBA32* colors) const;
    void SetPixels32(int mipLevel, const ColorRGBA32* colors, int colorCount);
    // A rectangle of the current render target into the texture.
    void ReadPixels(int image, int x, int y, int width, int height, int destX, int destY, bool flipped,
                    bool rebuildMipMaps);
    bool Resize(int width, int height, TextureFormat format, int flags);
    // To DXT5 (with alpha) or DXT1 on devices that take DXT.
    void Compress(bool highQuality);
    // Level 0 of image 0 as PNG or JPEG bytes; false (logged) for a
    // compressed format, without data, or when the encoder fails.
    bool EncodeToPNG(dynamic_array<uint8_t>& out);
    bool EncodeToJPG(dynamic_array<uint8_t>& out);

    TextureFormat GetTextureFormat() const { return m_TextureFormat; }
    int GetImageCount() const { return m_ImageCount; }
    int GetCompleteImageSize() const { return m_CompleteImageSize; }
    const uint8_t* GetRawImageData(int imageIndex = 0) const;
    uint8_t* GetRawImageData(int imageIndex = 0);
    bool IsReadable() const { return m_IsReadable; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    // The data goes after the next upload, for good (it is not read again
    // from a file).
    void MakeNoLongerReadable()
    {
        m_IsReadable = false;
        m_IsUnreloadable = true;
    }
    bool GetReadAllowed() const { return m_ReadAllowed; }
    // Cleared for an image from a source the security policy does not let
    // scripts read back.
    void SetReadAllowed(bool allowed) { m_ReadAllowed = allowed; }
    bool IsUnreloadable() const { return m_IsUnreloadable; }
    bool IsTextureUploaded() const { return m_TextureUploaded; }
    bool IsUnscaledTextureUploaded() const { return m_UnscaledTextureUploaded; }
    TextureID GetUnscaledTextureID() const { return m_UnscaledTexID; }
    int GetCreationFlags() const { return m_CreationFlags; }

protected:
    // Frees the data; every state of the data goes with it.
    void DeleteData();
    // Deletes the device copies that are uploaded.
    void UnloadDeviceCopies();
    // Stores a new set of data (freeing the old one unless kKeepPreviousData)
    // and computes the device size.
    void InitTextureInternal(int width, int height, TextureFormat format, int imageSize, uint8_t* data, int flags,
                             int imageCount);
    // The device size and texel size of the present size and format.
    void ComputeUploadSize();
    // Wrap mode clamp for a size that is not a power of two without mips
    // under restricted support.
    void ApplyNPOTClampRule();
    // The level of the data that best fits a destination of that size.
    int ChooseMipLevel(int destWidth, int destHeight) const;
    // Data with at least one pixel (a side of 0 or no image leaves only the
    // tail padding).
    bool HasPixels() const { return m_TexData && m_Width > 0 && m_Height > 0 && m_ImageCount > 0; }
    // Log of the readability checks of pixel access; false when there is no
    // data (logged) or no pixel.
    bool CheckReadable() const;
    bool CheckImageIndex(int image, const char* operation) const;
    // A level block and level access may address ("Invalid mip level" else).
    bool CheckMipLevel(int mipLevel) const;
    // The size and data of a level of an image (both checked before).
    uint8_t* LevelData(int image, int mipLevel, int& width, int& height) const;
    // Whether RebuildMipMaps has anything to do; logs for compressed data.
    bool CanRebuildMipMaps() const;
    uint8_t* AllocateData(size_t bytes) const;
    void FreeData(uint8_t* data) const;

    uint8_t* m_TexData = nullptr;
    int m_Width = 0;
    int m_Height = 0;
    TextureFormat m_TextureFormat = kTexFormatARGB32;
    int m_CompleteImageSize = 0;
    TextureID m_UnscaledTexID;
    int m_ImageCount = 0;
    int m_TextureDimension = 0;
    int m_GLWidth = 0;
    int m_GLHeight = 0;
    int m_CreationFlags = 0;
    bool m_MipMap = false;
    bool m_IsPowerOfTwo = true;
    bool m_TextureUploaded = false;
    bool m_UnscaledTextureUploaded = false;
    bool m_IsReadable = true;
    bool m_ReadAllowed = true;
    bool m_IsUnreloadable = false;

private:
    struct PreparedImage
    {
        uint8_t* data;
        int imageSize;
        int width;
        int height;
        TextureFormat format;
    };
    // The device copy A and the unscaled copy B (both the own data when the
    // device takes the texture as it is).
    void PrepareImages(PreparedImage& scaled, PreparedImage& padded);
    void UploadPrepared(TextureID id, const PreparedImage& image, int mipCount, uint32_t flags, int skipLevels);
    // The data bytes of one stored texture, after its fields were read;
    // false when they do not match the size, format, mips and image count.
    bool StoredDataMatches(uint32_t byteCount) const;
    template <class TransferFunction>
    void TransferImageData(TransferFunction& transfer);
};

void RegisterClass_Texture2D();
