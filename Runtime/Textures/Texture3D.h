#pragma once

// Texture3D (class 117, base Texture): a volume texture of width x height x
// depth texels in one uncompressed format (1-9 when made by code), with an
// optional mip chain, kept in memory and uploaded when the device has
// volume textures.
//
// The data is level 0 first, then each smaller level (every side halved, at
// least 1); a level's rows of one slice follow each other, then the next
// slice. Allocated with alignment 32 and one pixel of tail padding.
//
// Stored form (after NamedObject's): "m_Width", "m_Height", "m_Depth",
// "m_Format", "m_MipMap", alignment to 4, "m_DataSize", "m_TextureSettings",
// then "image data" (a 32-bit byte count and the bytes). Byte-swapped files
// swap the integer fields only. Data whose byte count disagrees with the
// size, format and mips is not kept (the texture then has no data).
//
// Failures are logged errors and leave the texture as it was. Main thread.

#include <cstdint>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/TextureFormat.h"

class SafeBinaryRead;
class ProxyTransfer;
class RemapPPtrTransfer;
template <bool kSwap>
class StreamedBinaryRead;
template <bool kSwap>
class StreamedBinaryWrite;

class Texture3D : public Texture
{
public:
    static constexpr ClassID kClassID = ClassID::Texture3D;
    static const char* GetClassStringStatic() { return "Texture3D"; }
    static const char* GetTypeString() { return "Texture3D"; }

    Texture3D(MemoryLabel label, ObjectCreationMode creationMode);
    ~Texture3D() override;

    int GetClassID() const override { return kClassID; }
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Uploads unless made by code or awakened plainly without data.
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    bool ReleaseMainThreadResources() override;
    // The texture's reset and the default sampler settings.
    void Reset() override;
    // The data's bytes.
    int GetRuntimeMemorySize() const override { return int(m_DataSize); }

    int GetDimension() const override { return kTexDim3D; }
    // The first slice of level 0, scaled into the image.
    bool ExtractImage(ImageReference* image, int imageIndex = 0) const override;
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    bool HasMipMap() const override { return m_MipMap; }
    int CountMipmaps() const override;
    void UnloadFromGfxDevice(bool forceUnloadAll) override;
    void UploadToGfxDevice() override { UploadTexture(true); }

    // The data anew (0xCD bytes). False with the engine's message for a side
    // that is not a power of two, a format that is not 1-9, or a side above
    // 1024.
    bool InitTexture(int width, int height, int depth, TextureFormat format, bool mipMap);
    // A level as one image of width' x (height' x depth') colours. Nothing
    // for no colours (or a count of 0); "Texture has no data" and "Invalid
    // mip level" else.
    void SetPixels(int colorCount, const ColorRGBA* colors, int mipLevel);
    void GetPixels(ColorRGBA* colors, int mipLevel) const;
    // Rebuilds the mips when asked, then uploads.
    void Apply(bool rebuildMipMaps);
    // Nothing on a device without volume textures.
    void UploadTexture(bool newTexture);
    void RebuildMipMaps();

    int GetDepth() const { return m_Depth; }
    TextureFormat GetFormat() const { return m_Format; }
    uint32_t GetDataSize() const { return m_DataSize; }
    const uint8_t* GetData() const { return m_Data; }
    uint8_t* GetData() { return m_Data; }
    bool IsUploaded() const { return m_TextureUploaded; }

private:
    // The bytes of all levels of the present size, format and mips (64 bits).
    int64_t ComputeDataSize() const;
    bool CheckLevelAccess(int mipLevel) const;
    uint8_t* LevelData(int mipLevel, int& width, int& height, int& depth) const;
    void DeleteDeviceTexture();
    void FreeData();

    int m_Width = 0;
    int m_Height = 0;
    int m_Depth = 0;
    TextureFormat m_Format = kTexFormatARGB32;
    uint8_t* m_Data = nullptr;
    uint32_t m_DataSize = 0;
    bool m_MipMap = false;
    bool m_TextureUploaded = false;
};
