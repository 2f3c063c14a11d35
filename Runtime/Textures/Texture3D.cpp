/*
 * Keeps the texels of a volume texture in one memory block, level 0 first and each level slice
 * after slice, and sends the whole block to the device. The block comes from InitTexture, which
 * fills it with 0xCD, or from Transfer, which accepts it only when its size fits the stored
 * fields. Pixel calls change memory alone until Apply or UploadTexture runs. Level offsets are
 * worked out from the size, format and mip fields, so fields and block must change together. New
 * data drops the device copy, and the next upload creates it again.
 */
#include "Runtime/Textures/Texture3D.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "Runtime/Core/GameObjects/TransferKinds.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Textures/Images/Image.h"
#include "Runtime/Textures/Images/ImageOperations.h"
#include "Runtime/Textures/Images/ImagePixels.h"

namespace
{
// The bytes of one level (64 bits: the sides come from files).
int64_t LevelBytes(int width, int height, int depth, int format)
{
    return int64_t(width) * int64_t(height) * int64_t(depth) * int64_t(GetBytesPerPixel(format));
}
} // namespace

Texture3D::Texture3D(MemoryLabel label, ObjectCreationMode creationMode) : Texture(label, creationMode) {}

Texture3D::~Texture3D()
{
    FreeData();
    DeleteDeviceTexture();
}

// The device texture goes before the base class releases its part, because deleting it needs
// m_TexID. The data in memory stays.
bool Texture3D::ReleaseMainThreadResources()
{
    DeleteDeviceTexture();
    return Texture::ReleaseMainThreadResources();
}

void Texture3D::Reset()
{
    Texture::Reset();
    m_TextureSettings = GLTextureSettings();
}

void Texture3D::FreeData()
{
    if (m_Data)
        KAVIO_FREE(kMemTexture, m_Data);
    m_Data = nullptr;
}

// Clearing the flag makes repeated calls harmless: release, unload and the destructor can all come
// here, and the device is asked to delete only once per upload.
void Texture3D::DeleteDeviceTexture()
{
    if (m_TextureUploaded && IsGfxDevice())
        GetGfxDevice().DeleteTexture(m_TexID);
    m_TextureUploaded = false;
}

int Texture3D::CountMipmaps() const
{
    return m_MipMap ? CalculateMipMapCount3D(m_Width, m_Height, m_Depth) : 1;
}

// Sum of all levels without the tail padding, or -1 for a negative side. Adding stops once the
// total passes INT_MAX, so a larger result only means "too big". 4x4x2 in RGBA32 gives 128 + 16 +
// 4 = 148; a side of 0 counts as 1.
int64_t Texture3D::ComputeDataSize() const
{
    if (m_Width < 0 || m_Height < 0 || m_Depth < 0)
        return -1;
    int64_t total = 0;
    const int levels = CountMipmaps();
    for (int level = 0; level < levels && total <= INT_MAX; ++level)
        total += LevelBytes(std::max(m_Width >> level, 1), std::max(m_Height >> level, 1),
                            std::max(m_Depth >> level, 1), m_Format);
    return total;
}

bool Texture3D::InitTexture(int width, int height, int depth, TextureFormat format, bool mipMap)
{
    if (!IsPowerOfTwo(width) || !IsPowerOfTwo(height) || !IsPowerOfTwo(depth))
    {
        ErrorStringObject("Texture3D has non-power of two size", GetInstanceID());
        return false;
    }
    // Relies on the order of the format enum: DXT1 and every format numbered above it are refused.
    if (format >= kTexFormatDXT1 || !IsValidTextureFormat(format))
    {
        ErrorStringObject("Invalid texture format for Texture3D", GetInstanceID());
        return false;
    }
    if (width > 1024 || height > 1024 || depth > 1024)
    {
        ErrorStringObject("Texture3D has out of range width / height / depth", GetInstanceID());
        return false;
    }
    // The sizes are checked before they are stored, so that a failure
    // leaves the texture as it was.
    const int oldWidth = m_Width, oldHeight = m_Height, oldDepth = m_Depth;
    const TextureFormat oldFormat = m_Format;
    const bool oldMipMap = m_MipMap;
    // ComputeDataSize reads the members, so the new values go in before the size is known and the
    // saved ones are put back on failure.
    m_Width = width;
    m_Height = height;
    m_Depth = depth;
    m_Format = format;
    m_MipMap = mipMap;
    const int64_t size = ComputeDataSize();
    // The side limit alone does not bound the size: 1024x1024x1024 at 4 bytes is 4 GiB. A size of
    // 0 stands for "too big" and takes the same way out as a failed allocation.
    const size_t bytes = size > INT_MAX ? 0 : size_t(size) + size_t(GetTextureDataTailPadding(format));
    uint8_t* data =
        bytes ? static_cast<uint8_t*>(KAVIO_MALLOC_ALIGNED(kMemTexture, bytes, 32)) : nullptr;
    if (!data)
    {
        m_Width = oldWidth;
        m_Height = oldHeight;
        m_Depth = oldDepth;
        m_Format = oldFormat;
        m_MipMap = oldMipMap;
        return false;
    }
    std::memset(data, 0xCD, bytes);
    // The old block and device copy are given up only now that the new block exists.
    FreeData();
    DeleteDeviceTexture();
    m_Data = data;
    // Leaves the tail padding out, because Transfer stores this number and compares it with the
    // sum of the levels.
    m_DataSize = uint32_t(size);
    m_TexelSizeX = 1.0f / float(width);
    m_TexelSizeY = 1.0f / float(height);
    return true;
}

bool Texture3D::CheckLevelAccess(int mipLevel) const
{
    if (!m_Data)
    {
        ErrorStringObject("Texture has no data", GetInstanceID());
        return false;
    }
    if (mipLevel < 0 || mipLevel >= CountMipmaps())
    {
        ErrorStringObject("Invalid mip level", GetInstanceID());
        return false;
    }
    return true;
}

// Adds up the levels before the wanted one; call CheckLevelAccess first. Level 1 of an 8x8x4
// RGBA32 texture starts at 8 * 8 * 4 * 4 = 1024 and measures 4x4x2.
uint8_t* Texture3D::LevelData(int mipLevel, int& width, int& height, int& depth) const
{
    size_t offset = 0;
    for (int level = 0; level < mipLevel; ++level)
        offset += size_t(LevelBytes(std::max(m_Width >> level, 1), std::max(m_Height >> level, 1),
                                    std::max(m_Depth >> level, 1), m_Format));
    width = std::max(m_Width >> mipLevel, 1);
    height = std::max(m_Height >> mipLevel, 1);
    depth = std::max(m_Depth >> mipLevel, 1);
    return m_Data + offset;
}

void Texture3D::SetPixels(int colorCount, const ColorRGBA* colors, int mipLevel)
{
    if (!colors || colorCount == 0 || !CheckLevelAccess(mipLevel))
        return;
    int width, height, depth;
    uint8_t* data = LevelData(mipLevel, width, height, depth);
    // The slices lie one after another, so the level passes as a single image of height * depth
    // rows. In a 4x4x2 level, texel (1, 2) of slice 1 is in row 1 * 4 + 2 = 6.
    SetImagePixels(data, width, height * depth, m_Format, 0, 0, width, height * depth, colorCount, colors);
}

// `colors` must hold width * height * depth entries of the level, in the same slice order as
// SetPixels.
void Texture3D::GetPixels(ColorRGBA* colors, int mipLevel) const
{
    if (!colors || !CheckLevelAccess(mipLevel))
        return;
    int width, height, depth;
    const uint8_t* data = LevelData(mipLevel, width, height, depth);
    GetImagePixels(data, width, height * depth, m_Format, 0, 0, width, height * depth, colors);
}

// Shows the first slice of level 0, scaled to the size of `image`; the image index is ignored.
bool Texture3D::ExtractImage(ImageReference* image, int) const
{
    if (!m_Data || m_Width <= 0 || m_Height <= 0)
        return false;
    const ImageReference slice(m_Width, m_Height, GetRowSize(m_Width, m_Format), m_Format, m_Data);
    image->BlitImage(slice, ImageReference::kBlitBilinearScale);
    return true;
}

void Texture3D::RebuildMipMaps()
{
    if (!m_MipMap || !m_Data)
        return;
    if (IsCompressedTextureFormat(m_Format))
    {
        ErrorStringObject("Rebuilding mipmaps of compressed textures is not supported", GetInstanceID());
        return;
    }
    CreateMipMap(m_Data, m_Width, m_Height, m_Depth, m_Format);
}

void Texture3D::Apply(bool rebuildMipMaps)
{
    // Rebuilding comes before the upload, which sends all levels together.
    if (rebuildMipMaps)
        RebuildMipMaps();
    UploadTexture(false);
}

void Texture3D::UploadTexture(bool newTexture)
{
    if (!GetGraphicsCaps().has3DTextures || !IsGfxDevice() || !m_Data)
        return;
    // 1 on the first upload since the device copy was dropped, or when the caller asks for a new
    // texture; 0 when an existing copy is refreshed.
    const uint32_t flags = (newTexture || !m_TextureUploaded) ? 1u : 0u;
    GetGfxDevice().UploadTexture3D(m_TexID, m_Data, int(m_DataSize), m_Width, m_Height, m_Depth, m_Format,
                                   CountMipmaps(), flags);
    AddToTextureMap(m_TexID, this);
    ApplySettings();
    m_TextureUploaded = true;
}

void Texture3D::UnloadFromGfxDevice(bool)
{
    DeleteDeviceTexture();
}

void Texture3D::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Texture::AwakeAfterLoad(mode);
    if ((mode != AwakeFromLoadMode::kDefault && mode != AwakeFromLoadMode::kInstantiateOrCreate) || m_Data)
        UploadTexture(false);
}

template <class TransferFunction>
void Texture3D::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    // The format travels as a 32-bit number and is cast back to the enum only when reading.
    UInt32 format = UInt32(m_Format);
    transfer.Transfer(m_Width, "m_Width", TransferMetaFlags(16));
    transfer.Transfer(m_Height, "m_Height", TransferMetaFlags(16));
    transfer.Transfer(m_Depth, "m_Depth", TransferMetaFlags(16));
    transfer.Transfer(format, "m_Format", TransferMetaFlags(16));
    transfer.Transfer(m_MipMap, "m_MipMap", TransferMetaFlags(16));
    // The bool before this takes one byte; aligning puts the following fields back on a 4-byte
    // boundary.
    transfer.Align();
    transfer.Transfer(m_DataSize, "m_DataSize", TransferMetaFlags(16));
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");

    UInt32 byteCount = m_Data ? m_DataSize : 0;
    transfer.TransferTypeless(&byteCount, "image data");
    if (transfer.IsReading())
    {
        // Has to be set before ComputeDataSize below, which takes the texel size from m_Format.
        m_Format = TextureFormat(format);
        FreeData();
        DeleteDeviceTexture();
        // The data must be exactly the levels the fields describe: uploads
        // and pixel access trust the fields.
        const int64_t expected = IsValidTextureFormat(m_Format) && !IsCompressedTextureFormat(m_Format)
                                     ? ComputeDataSize()
                                     : -1;
        // Three numbers must agree: the size worked out from the fields, the stored m_DataSize and
        // the byte count of the block. Otherwise m_Data stays null and m_DataSize becomes 0, so
        // uploads and pixel calls turn the texture away.
        if (expected >= 0 && expected == int64_t(m_DataSize) && byteCount == m_DataSize &&
            expected + GetTextureDataTailPadding(m_Format) <= INT_MAX)
            m_Data = static_cast<uint8_t*>(KAVIO_MALLOC_ALIGNED(
                kMemTexture, std::max<size_t>(size_t(m_DataSize) + size_t(GetTextureDataTailPadding(m_Format)), 1),
                32));
        else
            m_DataSize = 0;
        // A side of 0 can come from a file, hence the guard on the division.
        m_TexelSizeX = m_Width > 0 ? 1.0f / float(m_Width) : 1.0f;
        m_TexelSizeY = m_Height > 0 ? 1.0f / float(m_Height) : 1.0f;
    }
    transfer.TransferTypelessData(byteCount, m_Data);
}

KAVIO_INSTANTIATE_TRANSFER(Texture3D)
KAVIO_DEFINE_TRANSFER_REDIRECTS(Texture3D)
