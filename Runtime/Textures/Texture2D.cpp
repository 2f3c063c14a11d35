/*
 * Keeps a texture's texels in one CPU buffer and turns them into at most two device copies: one
 * resampled to the device size and, when the stored size differs from it, one padded to that size
 * under a second id. InitTexture or Transfer sets the size fields and the buffer, UploadTexture
 * has PrepareImages build what the device can take, and UnloadDeviceCopies drops the copies. The
 * two uploaded flags decide what gets deleted and which id is handed out. Size, format, mip flag
 * and image count must be set before buffer offsets, upload size or the clamp rule are computed
 * from them.
 */
#include "Runtime/Textures/Texture2D.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "Runtime/Core/GameObjects/TransferKinds.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Serialize/Loading/PersistentManager.h"
#include "Runtime/Serialize/SwapEndianBytes.h"
#include "Runtime/Textures/Images/ImageDecompression.h"
#include "Runtime/Textures/Images/ImageOperations.h"

namespace
{
// Counts how often the value can be halved before it reaches 1, so 10 gives 3 (10, 5, 2, 1). Zero
// and negative values give 0 as well, because the loop never starts.
int FloorLog2(int value)
{
    int n = 0;
    while (value > 1)
    {
        value >>= 1;
        ++n;
    }
    return n;
}

// The texel words of files in the other byte order: 16-bit words for the
// 16-bit formats, 32-bit words for the float format.
void SwapTexelWords(uint8_t* data, size_t bytes, int format)
{
    // Swapping twice restores the data, which TransferImageData relies on when it writes. Formats
    // not named here are left as they are, since their bytes are not treated as words.
    if (format == kTexFormatARGB4444 || format == kTexFormatRGB565 || format == kTexFormatRGBA4444)
    {
        for (size_t i = 0; i + 2 <= bytes; i += 2)
            std::swap(data[i], data[i + 1]);
    }
    else if (format == kTexFormatARGBFloat)
    {
        // The bound leaves an incomplete word at the end untouched instead of reading past the
        // buffer. Bytes 0 1 2 3 become 3 2 1 0.
        for (size_t i = 0; i + 4 <= bytes; i += 4)
        {
            std::swap(data[i], data[i + 3]);
            std::swap(data[i + 1], data[i + 2]);
        }
    }
}

// The bytes of whole 4 x 4 blocks a level of the format spans (the pad
// copies whole blocks, which some formats' level sizes do not count).
size_t WholeBlockBytes(int format, int width, int height)
{
    // Any block size other than 8 counts as 16. A 5 x 4 level spans two blocks across and one
    // down, so it needs 16 bytes with 8-byte blocks and 32 otherwise.
    const size_t blockBytes = GetBlockBytes(format) == 8 ? 8 : 16;
    return size_t((width + 3) / 4) * size_t((height + 3) / 4) * blockBytes;
}

// PadCompressedImage over levels given with their byte sizes: a source
// shorter than its whole blocks reads as zero past its end, and no more
// than the destination's size is written.
void PadCompressedLevel(int format, const uint8_t* source, size_t sourceSize, int sourceWidth, int sourceHeight,
                        uint8_t* destination, size_t destinationSize, int destinationWidth, int destinationHeight)
{
    const size_t sourceBlocks = WholeBlockBytes(format, sourceWidth, sourceHeight);
    const size_t destinationBlocks = WholeBlockBytes(format, destinationWidth, destinationHeight);
    // The pad works on whole blocks, so it may run directly on the caller's memory only when both
    // sides are large enough for that.
    if (sourceSize >= sourceBlocks && destinationSize >= destinationBlocks)
    {
        PadCompressedImage(format, source, sourceWidth, sourceHeight, destination, destinationWidth,
                           destinationHeight, true);
        return;
    }
    // Zero-filled temporary buffers stand in for both sides, so that the pad neither reads past
    // the source nor writes past the destination. The two copies around it are cut to the smaller
    // size.
    dynamic_array<uint8_t> in(sourceBlocks, uint8_t(0), kMemTempAlloc);
    dynamic_array<uint8_t> out(destinationBlocks, uint8_t(0), kMemTempAlloc);
    std::memcpy(in.data(), source, std::min(sourceSize, sourceBlocks));
    PadCompressedImage(format, in.data(), sourceWidth, sourceHeight, out.data(), destinationWidth, destinationHeight,
                       true);
    // Clears the part of the destination that the block data may not reach, which happens when the
    // destination is larger than its whole blocks.
    std::memset(destination, 0, destinationSize);
    std::memcpy(destination, out.data(), std::min(destinationSize, destinationBlocks));
}
} // namespace

// The base constructor has already taken the id for m_TexID; this takes the second one, for the
// padded copy. Without a device it stays invalid, and the release skips it.
Texture2D::Texture2D(MemoryLabel label, ObjectCreationMode creationMode) : Texture(label, creationMode)
{
    if (IsGfxDevice())
        m_UnscaledTexID = GetRealGfxDevice().NewTextureID();
}

Texture2D::~Texture2D()
{
    // The buffer is freed here because ReleaseMainThreadResources gives up only device copies and
    // ids, never the CPU data.
    DeleteData();
    Texture2D::ReleaseMainThreadResources();
}

// The device copies go first, while their ids still exist, and only then are the ids given back.
// Resetting m_UnscaledTexID afterwards makes a second run harmless, which matters because the base
// destructor releases its share again.
bool Texture2D::ReleaseMainThreadResources()
{
    UnloadDeviceCopies();
    if (m_UnscaledTexID.IsValid())
    {
        RemoveFromTextureMap(m_UnscaledTexID);
        if (IsGfxDevice())
            GetRealGfxDevice().ReleaseTextureID(m_UnscaledTexID);
        m_UnscaledTexID = TextureID();
    }
    return Texture::ReleaseMainThreadResources();
}

void Texture2D::Reset()
{
    // The base leaves the sampler settings alone, so they go back to their defaults here:
    // bilinear, anisotropy 1, no mip bias, repeat.
    Texture::Reset();
    m_TextureSettings = GLTextureSettings();
}

int Texture2D::GetRuntimeMemorySize() const
{
    return int(sizeof(Texture2D));
}

// ---- the data --------------------------------------------------------------------

uint8_t* Texture2D::AllocateData(size_t bytes) const
{
    // FreeData picks its label by the same test, so both must change together. At least one byte
    // is requested, so an empty texture asks for a real block too; elsewhere a non-null m_TexData
    // means that data is present.
    const MemoryLabel label = GetMemoryLabel() == kMemTextureCache ? kMemTextureCache : kMemTexture;
    return static_cast<uint8_t*>(KAVIO_MALLOC_ALIGNED(label, std::max<size_t>(bytes, 1), 32));
}

void Texture2D::FreeData(uint8_t* data) const
{
    if (data)
        KAVIO_FREE(GetMemoryLabel() == kMemTextureCache ? kMemTextureCache : kMemTexture, data);
}

// Only the buffer goes; the size fields and device copies stay. Callers that drop the data for
// good must also deal with m_CompleteImageSize.
void Texture2D::DeleteData()
{
    FreeData(m_TexData);
    m_TexData = nullptr;
}

// Images lie one after another, each m_CompleteImageSize bytes long with its mip chain included,
// so image 2 of size 1000 starts at byte 2000. The index is not checked here; callers keep it
// below m_ImageCount.
const uint8_t* Texture2D::GetRawImageData(int imageIndex) const
{
    return m_TexData ? m_TexData + size_t(imageIndex) * size_t(m_CompleteImageSize) : nullptr;
}

uint8_t* Texture2D::GetRawImageData(int imageIndex)
{
    return m_TexData ? m_TexData + size_t(imageIndex) * size_t(m_CompleteImageSize) : nullptr;
}

// The ids stay reserved, so a later upload can use them again. Cleared flags make that upload pass
// the new-texture bit.
void Texture2D::UnloadDeviceCopies()
{
    if (!IsGfxDevice())
    {
        // With no device there is nothing to delete, but the flags must still fall, or a later
        // upload would count as an update of an existing copy.
        m_TextureUploaded = m_UnscaledTextureUploaded = false;
        return;
    }
    if (m_TextureUploaded)
    {
        GetGfxDevice().DeleteTexture(m_TexID);
        m_TextureUploaded = false;
    }
    if (m_UnscaledTextureUploaded)
    {
        GetGfxDevice().DeleteTexture(m_UnscaledTexID);
        m_UnscaledTextureUploaded = false;
    }
}

void Texture2D::ComputeUploadSize()
{
    // Depends on the format, both sides and m_MipMap, so it must run again after a change to one
    // of them. The texel size follows the uploaded side rather than the stored one, and an empty
    // side gives 1 instead of a division by zero.
    m_GLWidth = GetUploadSize(m_TextureFormat, m_Width, m_MipMap);
    m_GLHeight = GetUploadSize(m_TextureFormat, m_Height, m_MipMap);
    m_TexelSizeX = m_GLWidth > 0 ? 1.0f / float(m_GLWidth) : 1.0f;
    m_TexelSizeY = m_GLHeight > 0 ? 1.0f / float(m_GLHeight) : 1.0f;
}

void Texture2D::ApplyNPOTClampRule()
{
    // At this capability level, a texture whose size is not a power of two and that has no mips is
    // forced to clamp. The stored wrap mode itself is overwritten, so m_IsPowerOfTwo and m_MipMap
    // must be current before the call.
    if (!m_IsPowerOfTwo && !m_MipMap && GetGraphicsCaps().npot == 1)
        m_TextureSettings.m_WrapMode = 1;
}

bool Texture2D::InitTexture(int width, int height, TextureFormat format, int flags, int imageCount,
                            intptr_t nativeTexture)
{
    // A negative side is as far out of range as one above the limit.
    if (width > 10000 || height > 10000 || width < 0 || height < 0)
    {
        ErrorStringObject("Texture has out of range width / height", GetInstanceID());
        return false;
    }
    if (!IsValidTextureFormat(format))
    {
        ErrorStringObject("TextureFormat is invalid!", GetInstanceID());
        return false;
    }
    // Sizes are computed in 64 bits so that they can be compared with INT_MAX before being
    // narrowed. At four bytes a texel, 10000 x 10000 takes 400,000,000 bytes; six such images need
    // 2,400,000,000 and are refused. The tail padding counts towards the limit too. Up to this
    // point no member has changed, so a refused call leaves the texture as it was.
    const int64_t imageSize = (flags & kMipmapMask) ? CalculateMipMapOffset64(width, height, format,
                                                                              CalculateMipMapCount3D(width, height, 1))
                                                    : CalculateImageSize64(width, height, format);
    const int64_t total = int64_t(imageCount) * imageSize;
    if (imageCount < 0 || imageSize > INT_MAX || total > INT_MAX ||
        total + GetTextureDataTailPadding(format) > INT_MAX)
        return false;

    uint8_t* data = nullptr;
    // A native texture is registered under m_TexID and gets no CPU buffer, so m_TexData stays null
    // and pixel access fails for it.
    if (nativeTexture)
    {
        if (IsGfxDevice())
            TextureIdMap::Register(m_TexID, GetGfxDevice().RegisterNativeTexture(nativeTexture));
    }
    else
    {
        const size_t bytes = size_t(total) + size_t(GetTextureDataTailPadding(format));
        data = AllocateData(bytes);
        std::memset(data, 0xCD, bytes);
    }
    InitTextureInternal(width, height, format, int(imageSize), data, flags, imageCount);
    return true;
}

// Takes ownership of data, which must come from AllocateData or be null, since FreeData will
// release it. It checks nothing: InitTexture has already validated the sizes.
void Texture2D::InitTextureInternal(int width, int height, TextureFormat format, int imageSize, uint8_t* data,
                                    int flags, int imageCount)
{
    // Keeping the previous data keeps its device copies; the old buffer
    // itself has no other owner and goes either way.
    if (!(flags & kKeepPreviousData))
        UnloadDeviceCopies();
    DeleteData();
    m_CompleteImageSize = imageSize;
    m_TexData = data;
    m_CreationFlags = flags;
    m_ImageCount = imageCount;
    m_TextureDimension = kTexDim2D;
    m_Width = width;
    m_Height = height;
    m_TextureFormat = format;
    m_MipMap = (flags & kMipmapMask) != 0;
    // Must precede the clamp rule, which reads both this flag and m_MipMap.
    m_IsPowerOfTwo = IsPowerOfTwo(width) && IsPowerOfTwo(height);
    ApplyNPOTClampRule();
    ComputeUploadSize();
}

// Levels held in the CPU buffer, counted from the stored size. CountMipmaps counts from the upload
// size, so the two can differ; buffer offsets must be bounded by this one.
int Texture2D::CountDataMipmaps() const
{
    return m_MipMap ? CalculateMipMapCount3D(m_Width, m_Height, 1) : 1;
}

int Texture2D::CountMipmaps() const
{
    return m_MipMap ? CalculateMipMapCount3D(m_GLWidth, m_GLHeight, 1) : 1;
}

// The reference points straight into the buffer, so writes through it change the texture's data,
// and it dies when the buffer is freed or replaced. The device sees such writes only after the
// next upload. Compressed formats are refused because they have no rows of single texels.
bool Texture2D::GetWriteImageReference(ImageReference* image, int imageIndex, int mipLevel) const
{
    if (!HasPixels() || IsCompressedTextureFormat(m_TextureFormat) || imageIndex < 0 || imageIndex >= m_ImageCount ||
        mipLevel < 0 || mipLevel >= CountDataMipmaps())
        return false;
    // Sides stop at 1 while the longer one goes on shrinking: 64 x 4 at level 4 is 4 x 1, not 4 x
    // 0.
    const int width = std::max(m_Width >> mipLevel, 1), height = std::max(m_Height >> mipLevel, 1);
    uint8_t* data = m_TexData + size_t(imageIndex) * size_t(m_CompleteImageSize) +
                    size_t(CalculateMipMapOffset(m_Width, m_Height, m_TextureFormat, mipLevel));
    *image = ImageReference(width, height, GetRowSize(width, m_TextureFormat), m_TextureFormat, data);
    return image->GetImageData() != nullptr;
}

bool Texture2D::CanUploadNPOT() const
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (caps.npot == 0)
        return false;
    if (caps.npot == 1 && caps.npotForbidsCompressed && IsCompressedTextureFormat(m_TextureFormat))
        return false;
    return HasNPOTSupport(m_MipMap);
}

TextureID Texture2D::GetTextureID() const
{
    // The padded copy takes precedence once it exists, so the id can change with an upload and
    // should be asked for again rather than kept.
    return m_UnscaledTextureUploaded ? m_UnscaledTexID : m_TexID;
}

// Picks the level by the side that shrinks more. From 256 x 256 to 64 x 128 the width asks for
// level 2 and the height for level 1, so level 2 is used. A destination larger than the texture
// gives level 0, and the result never passes the last stored level, so a texture without mips also
// gives 0.
int Texture2D::ChooseMipLevel(int destWidth, int destHeight) const
{
    const int byWidth = FloorLog2(NextPowerOfTwoSide(m_Width)) - FloorLog2(NextPowerOfTwoSide(destWidth));
    const int byHeight = FloorLog2(NextPowerOfTwoSide(m_Height)) - FloorLog2(NextPowerOfTwoSide(destHeight));
    return std::min(std::max({0, byWidth, byHeight}), CountDataMipmaps() - 1);
}

bool Texture2D::ExtractImage(ImageReference* image, int imageIndex) const
{
    return ExtractImageInternal(image, true, imageIndex);
}

// Reads the stored level nearest the destination, decompressing it if needed. With scale it is
// stretched over the whole destination; without, it is copied at its own size and the rest is
// filled by PadImageBorder. Missing data logs an error, while an empty texture or a bad image
// index fails quietly.
bool Texture2D::ExtractImageInternal(ImageReference* image, bool scale, int imageIndex) const
{
    if (!m_TexData)
    {
        ErrorStringObject("Texture is not accessible.", GetInstanceID());
        return false;
    }
    if (!HasPixels() || imageIndex < 0 || imageIndex >= m_ImageCount)
        return false;
    const int level = ChooseMipLevel(image->GetWidth(), image->GetHeight());
    const int width = std::max(m_Width >> level, 1), height = std::max(m_Height >> level, 1);
    uint8_t* data = m_TexData + size_t(imageIndex) * size_t(m_CompleteImageSize) +
                    size_t(CalculateMipMapOffset(m_Width, m_Height, m_TextureFormat, level));
    // Declared outside the branch so that its pixels outlast the blit that reads them through
    // source.
    Image decompressed;
    ImageReference source;
    if (IsCompressedTextureFormat(m_TextureFormat))
    {
        if (!CanDecompressTextureFormat(m_TextureFormat))
            return false;
        // Decompression writes whole 4 x 4 blocks, so a 5 x 3 level needs an 8 x 4 image. The clip
        // below cuts it back to 5 x 3, keeping the block filler out of the result.
        decompressed.SetImage((width + 3) & ~3, (height + 3) & ~3, kTexFormatRGBA32, true);
        if (!DecompressTextureData(m_TextureFormat, width, height, 0, data,
                                   size_t(CalculateImageSize(width, height, m_TextureFormat)),
                                   decompressed.GetWidth(), decompressed.GetHeight(), decompressed.GetImageData()))
            return false;
        source = decompressed.ClipImage(0, 0, width, height);
    }
    else
        source = ImageReference(width, height, GetRowSize(width, m_TextureFormat), m_TextureFormat, data);
    if (scale)
        image->BlitImage(source, ImageReference::kBlitBilinearScale);
    else
    {
        image->BlitImage(source, ImageReference::kBlitCopy);
        PadImageBorder(*image, width, height);
    }
    return true;
}

// ---- mip maps, apply -------------------------------------------------------------

bool Texture2D::CanRebuildMipMaps() const
{
    // Having nothing to rebuild is no error, so this case stays silent; only a compressed chain is
    // reported.
    if (!HasPixels() || !m_MipMap)
        return false;
    if (!IsCompressedTextureFormat(m_TextureFormat))
        return true;
    ErrorStringObject("Rebuilding mipmaps of compressed textures is not supported", GetInstanceID());
    return false;
}

void Texture2D::RebuildMipMaps()
{
    if (!CanRebuildMipMaps())
        return;
    // Changes the CPU buffer only; the device keeps its old levels until the next upload.
    for (int i = 0; i < m_ImageCount; ++i)
        CreateMipMap(GetRawImageData(i), m_Width, m_Height, 1, m_TextureFormat);
}

void Texture2D::RebuildMipMapsAndUpload()
{
    RebuildMipMaps();
    UploadTexture(false);
}

void Texture2D::Apply(bool rebuildMipMaps, bool makeNoLongerReadable)
{
    // Comes before the upload because UploadTexture looks at m_IsReadable when it finishes and
    // frees the buffer of an unreadable texture. The rebuild must also precede the upload, as it
    // needs that buffer.
    if (makeNoLongerReadable)
        MakeNoLongerReadable();
    // Testing the format here avoids the error CanRebuildMipMaps would log for a compressed
    // texture.
    if (rebuildMipMaps && !IsCompressedTextureFormat(m_TextureFormat))
        RebuildMipMaps();
    UploadTexture(false);
}

// ---- upload ----------------------------------------------------------------------

void Texture2D::PrepareImages(PreparedImage& scaled, PreparedImage& padded)
{
    if (m_TextureDimension == kTexDim1D)
        m_TextureDimension = kTexDim2D;
    const int block = GetTextureFormatBlockDimension(m_TextureFormat);
    // A texture the device takes at its own size is not copied: both results point at m_TexData
    // itself. UploadTexture must therefore compare pointers before freeing them.
    if (m_Width % block == 0 && m_Height % block == 0 && (m_IsPowerOfTwo || CanUploadNPOT()))
    {
        scaled = padded = PreparedImage {m_TexData, m_CompleteImageSize, m_Width, m_Height, m_TextureFormat};
        m_TexelSizeX = 1.0f / float(m_Width);
        m_TexelSizeY = 1.0f / float(m_Height);
        return;
    }

    // Each copy holds every level the device is told of, also where its own
    // chain is shorter (a scaled copy below the device size): the device
    // reads CountMipmaps levels of each.
    const int mipCount = CountMipmaps();
    // Allocates a zeroed buffer for all images, so a level whose extraction fails uploads as zeros
    // rather than stray memory. The caller owns it and frees it with FreeData.
    auto make = [&](PreparedImage& image, TextureFormat format)
    {
        image.format = format;
        image.width = GetUploadSize(format, m_Width, m_MipMap);
        image.height = GetUploadSize(format, m_Height, m_MipMap);
        image.imageSize = m_MipMap ? CalculateMipMapOffset(image.width, image.height, format, mipCount)
                                   : CalculateImageSize(image.width, image.height, format);
        const size_t bytes = size_t(image.imageSize) * size_t(m_ImageCount) + size_t(GetTextureDataTailPadding(format));
        image.data = AllocateData(bytes);
        std::memset(image.data, 0, bytes);
    };
    const bool compressed = IsCompressedTextureFormat(m_TextureFormat);
    // Resampling works on plain texels, so the scaled copy of a compressed texture becomes RGBA32.
    // The padded copy can keep the compressed format, because it moves whole blocks.
    make(scaled, compressed ? kTexFormatRGBA32 : m_TextureFormat);
    make(padded, m_TextureFormat);

    for (int i = 0; i < m_ImageCount; ++i)
    {
        for (int level = 0; level < mipCount; ++level)
        {
            const int aw = std::max(scaled.width >> level, 1), ah = std::max(scaled.height >> level, 1);
            ImageReference a(aw, ah, GetRowSize(aw, scaled.format), scaled.format,
                             scaled.data + size_t(i) * size_t(scaled.imageSize) +
                                 size_t(CalculateMipMapOffset(scaled.width, scaled.height, scaled.format, level)));
            ExtractImageInternal(&a, true, i);

            const int bw = std::max(padded.width >> level, 1), bh = std::max(padded.height >> level, 1);
            uint8_t* b = padded.data + size_t(i) * size_t(padded.imageSize) +
                         size_t(CalculateMipMapOffset(padded.width, padded.height, padded.format, level));
            // Compressed padding copies blocks from the best matching stored level directly,
            // without decompressing. The source level is chosen separately, since the device chain
            // and the stored chain need not line up level by level.
            if (compressed)
            {
                const int sourceLevel = ChooseMipLevel(bw, bh);
                const int sw = std::max(m_Width >> sourceLevel, 1), sh = std::max(m_Height >> sourceLevel, 1);
                const uint8_t* source = GetRawImageData(i) +
                                        size_t(CalculateMipMapOffset(m_Width, m_Height, m_TextureFormat, sourceLevel));
                PadCompressedLevel(m_TextureFormat, source, size_t(CalculateImageSize(sw, sh, m_TextureFormat)), sw,
                                   sh, b, size_t(CalculateImageSize(bw, bh, m_TextureFormat)), bw, bh);
            }
            else
            {
                ImageReference reference(bw, bh, GetRowSize(bw, padded.format), padded.format, b);
                ExtractImageInternal(&reference, false, i);
            }
        }
    }
}

void Texture2D::UploadPrepared(TextureID id, const PreparedImage& image, int mipCount, uint32_t flags, int skipLevels)
{
    GetGfxDevice().UploadTexture2D(id, GetDimension(), image.data, image.imageSize, image.width, image.height,
                                   image.format, mipCount, flags, skipLevels, m_LightmapFormat,
                                   GetActiveTextureColorSpace());
    // Each uploaded id gets its own map entry and sampler settings, so both copies are found and
    // filtered alike.
    AddToTextureMap(id, this);
    m_TextureSettings.Apply(id, GetDimension(), m_MipMap, GetActiveTextureColorSpace());
}

// Does nothing lasting without data, size or device. Passing newTexture makes the device treat
// both copies as new even if the flags say they exist.
void Texture2D::UploadTexture(bool newTexture)
{
    if (!m_TexData)
    {
        ErrorStringObject("No Texture memory available to upload", GetInstanceID());
        return;
    }
    if (!HasPixels() || !IsGfxDevice())
        return;
    PreparedImage scaled, padded;
    PrepareImages(scaled, padded);
    const int mipCount = CountMipmaps();
    // The limit is cut so that at least one level is left: with 2 levels and a limit of 3, only 1
    // is skipped, and without mips none.
    const int skipLevels = std::max(0, std::min(GetMasterTextureLimit(), mipCount - 1));
    const uint32_t extraFlags = (m_CreationFlags & kUploadFlag2) ? 2u : 0u;

    UploadPrepared(m_TexID, scaled, mipCount, ((newTexture || !m_TextureUploaded) ? 1u : 0u) | extraFlags,
                   skipLevels);
    m_TextureUploaded = true;
    if (m_Width != m_GLWidth || m_Height != m_GLHeight)
    {
        // Read the flag before it is set on the next line; otherwise the first upload would never
        // carry the new-texture bit.
        const uint32_t flags = ((newTexture || !m_UnscaledTextureUploaded) ? 1u : 0u) | extraFlags;
        m_UnscaledTextureUploaded = true;
        UploadPrepared(m_UnscaledTexID, padded, mipCount, flags, skipLevels);
    }

    // Frees only the temporary copies. When PrepareImages made none, the pointer is the texture's
    // own buffer and must survive.
    if (scaled.data != m_TexData)
        FreeData(scaled.data);
    if (padded.data != m_TexData)
        FreeData(padded.data);
    // An unreadable texture gives up its CPU data once the device has it. UploadToGfxDevice then
    // has to read the file again to restore a lost copy.
    if (!m_IsReadable)
    {
        DeleteData();
        m_CompleteImageSize = 0;
    }
}

// Replaces the base version because the padded copy has its own id and needs the same settings.
// Without it, a changed filter or wrap mode would miss the id that GetTextureID returns.
void Texture2D::ApplySettings()
{
    const int colorSpace = GetActiveTextureColorSpace();
    m_TextureSettings.Apply(m_TexID, GetDimension(), m_MipMap, colorSpace);
    if (m_UnscaledTextureUploaded)
        m_TextureSettings.Apply(m_UnscaledTexID, GetDimension(), m_MipMap, colorSpace);
    NotifyMipBiasChanged();
}

void Texture2D::UnloadFromGfxDevice(bool forceUnloadAll)
{
    // A texture that cannot be reloaded keeps its device copies unless forced, since
    // UploadToGfxDevice would not bring them back.
    if (m_IsUnreloadable && !forceUnloadAll)
        return;
    UnloadDeviceCopies();
}

void Texture2D::UploadToGfxDevice()
{
    if (m_IsUnreloadable)
        return;
    // A readable texture is never reloaded from its file, even when its buffer is missing;
    // UploadTexture then logs the error.
    if (m_TexData || m_IsReadable)
    {
        UploadTexture(true);
        return;
    }
    // The data went after the last upload: read it again from its file,
    // keeping the sampler settings the texture has now.
    const GLTextureSettings settings = m_TextureSettings;
    if (PersistentObjectManager* manager = GetPersistentObjectManager())
        manager->ReloadFromDisk(*this);
    // Reading the file also reads the stored settings, which would undo changes made at run time.
    // The saved ones are put back and sent to the device again.
    m_TextureSettings = settings;
    ApplySettings();
}

void Texture2D::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Texture::AwakeAfterLoad(mode);
    // In the two named modes a texture without data is normal and is passed over. In other modes
    // the upload is tried regardless and logs an error if the data is missing.
    if ((mode != AwakeFromLoadMode::kDefault && mode != AwakeFromLoadMode::kInstantiateOrCreate) || m_TexData)
        UploadTexture(false);
}

// ---- stored form -----------------------------------------------------------------

bool Texture2D::StoredDataMatches(uint32_t byteCount) const
{
    // The formats without a layout here (their levels count no bytes) hold
    // nothing that could be uploaded or read.
    if (!IsValidTextureFormat(m_TextureFormat) || IsTextureFormatGroup38To40(m_TextureFormat) || m_Width < 0 ||
        m_Height < 0 || m_ImageCount < 0 || m_CompleteImageSize < 0)
        return false;
    // Recomputed from the fields in 64 bits, because stored sizes may be large enough to overflow
    // an int.
    const int64_t imageSize =
        m_MipMap ? CalculateMipMapOffset64(m_Width, m_Height, m_TextureFormat, CalculateMipMapCount3D(m_Width, m_Height, 1))
                 : CalculateImageSize64(m_Width, m_Height, m_TextureFormat);
    // Image size, image count and byte count must all agree. A 4 x 4 RGBA32 texture without mips
    // takes 64 bytes, so with two images only a byte count of 128 passes.
    return imageSize == m_CompleteImageSize &&
           int64_t(m_CompleteImageSize) * int64_t(m_ImageCount) == int64_t(byteCount) &&
           int64_t(byteCount) + GetTextureDataTailPadding(m_TextureFormat) <= INT_MAX;
}

template <class TransferFunction>
void Texture2D::TransferImageData(TransferFunction& transfer)
{
    // Stays 0 when there is no buffer to write, whatever the size fields say.
    UInt32 byteCount = 0;
    if (!transfer.IsReading() && m_TexData)
        byteCount = UInt32(m_CompleteImageSize) * UInt32(m_ImageCount);
    transfer.TransferTypeless(&byteCount, "image data");
    if (transfer.IsReading())
    {
        // The old buffer and copies belong to the previous contents. They go before the new size
        // is judged, so nothing stale remains if the data is rejected.
        DeleteData();
        UnloadDeviceCopies();
        if (StoredDataMatches(byteCount))
            m_TexData = AllocateData(size_t(byteCount) + size_t(GetTextureDataTailPadding(m_TextureFormat)));
        else
        {
            // Uploads and pixel access trust the size fields: data that
            // disagrees with them is not kept.
            m_CompleteImageSize = 0;
            // With no images, index checks fail and no offset into a missing buffer is formed.
            m_ImageCount = 0;
        }
        transfer.TransferTypelessData(byteCount, m_TexData);
        if (m_TexData && transfer.ConvertEndianess())
            SwapTexelWords(m_TexData, byteCount, m_TextureFormat);
        ComputeUploadSize();
        // Not stored, so it is derived again here, before the clamp rule reads it.
        m_IsPowerOfTwo = IsPowerOfTwo(m_Width) && IsPowerOfTwo(m_Height);
        ApplyNPOTClampRule();
    }
    else if (transfer.IsWriting() && transfer.ConvertEndianess() && byteCount)
    {
        // The buffer is swapped in place, written, then swapped back. Between the two swaps its
        // texels are in the file's byte order, so nothing else may read them then.
        SwapTexelWords(m_TexData, byteCount, m_TextureFormat);
        transfer.TransferTypelessData(byteCount, m_TexData);
        SwapTexelWords(m_TexData, byteCount, m_TextureFormat);
    }
    else
        transfer.TransferTypelessData(byteCount, m_TexData);
}

// The order of these calls is the stored layout, so moving one changes what existing files mean.
template <class TransferFunction>
void Texture2D::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    // The enum travels as an int. When reading, it is assigned back before TransferImageData,
    // which needs the format to check, allocate and swap the data.
    int format = m_TextureFormat;
    transfer.Transfer(m_Width, "m_Width", TransferMetaFlags(16));
    transfer.Transfer(m_Height, "m_Height", TransferMetaFlags(16));
    transfer.Transfer(m_CompleteImageSize, "m_CompleteImageSize", TransferMetaFlags(16));
    transfer.Transfer(format, "m_TextureFormat", TransferMetaFlags(1));
    transfer.Transfer(m_MipMap, "m_MipMap", TransferMetaFlags(16));
    transfer.Transfer(m_IsReadable, "m_IsReadable");
    transfer.Transfer(m_ReadAllowed, "m_ReadAllowed", TransferMetaFlags(16));
    transfer.Align();
    transfer.Transfer(m_ImageCount, "m_ImageCount", TransferMetaFlags(16));
    transfer.Transfer(m_TextureDimension, "m_TextureDimension", TransferMetaFlags(1));
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    transfer.Transfer(m_LightmapFormat, "m_LightmapFormat");
    transfer.Transfer(m_ColorSpace, "m_ColorSpace");
    if (transfer.IsReading())
        m_TextureFormat = TextureFormat(format);
    // Must stay last: the checks inside use the size, format, mip and count fields read above.
    TransferImageData(transfer);
}

KAVIO_INSTANTIATE_TRANSFER(Texture2D)
KAVIO_DEFINE_TRANSFER_REDIRECTS(Texture2D)
