// The script-facing pixel operations of Texture2D: single pixels, blocks and
// whole levels of the data in memory, read-back from the render target,
// resizing and DXT compression. The device copy follows only on Apply.

#include <algorithm>
#include <cstdint>

#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Textures/Images/ImageCompression.h"
#include "Runtime/Textures/Images/ImageDecompression.h"
#include "Runtime/Textures/Images/ImageEncoding.h"
#include "Runtime/Textures/Images/ImagePixels.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
// Answer of the pixel getters when a check fails; opaque white is also a valid texel, so callers
// cannot tell the two apart by the colour.
const ColorRGBA kFailedColor(1.0f, 1.0f, 1.0f, 1.0f);

// Maps 0..255 onto 0..1, so 255 gives exactly 1 and 128 gives about 0.502.
ColorRGBA ToFloat(const ColorRGBA32& c)
{
    return ColorRGBA(float(c.r) / 255.0f, float(c.g) / 255.0f, float(c.b) / 255.0f, float(c.a) / 255.0f);
}
} // namespace

// Gate of the pixel operations. Data without any pixel answers false silently; only missing data
// is logged.
bool Texture2D::CheckReadable() const
{
    // An empty level (a side of 0) has no pixel to address.
    if (m_TexData)
        return HasPixels();
    // Without data, m_IsReadable picks the message: still set, the texture simply never got data;
    // cleared, the data was given up or is not meant for scripts.
    if (m_IsReadable)
        ErrorStringObject(Format("Texture '%s' has no data", GetName()), GetInstanceID());
    else
        ErrorStringObject(Format("Texture '%s' is not readable, the texture memory can not be accessed from scripts. "
                                 "You can make the texture readable in the Texture Import Settings.",
                                 GetName()),
                          GetInstanceID());
    return false;
}

// Keeps the image offset inside the data. `operation` names the calling method in the message; a
// cube map with six images accepts 0 to 5.
bool Texture2D::CheckImageIndex(int image, const char* operation) const
{
    if (image >= 0 && image < m_ImageCount)
        return true;
    ErrorStringObject(Format("%s called on an undefined image (valid values are 0 - %d", operation, m_ImageCount - 1),
                      GetInstanceID());
    return false;
}

ColorRGBA Texture2D::GetPixel(int image, int x, int y) const
{
    if (!CheckReadable() || !CheckImageIndex(image, "GetPixel"))
        return kFailedColor;
    // The texel passes through 8 bits per channel, so formats with more precision come back in
    // steps of 1/255. GetPixelBilinear takes its colour from the helper as floats instead.
    return ToFloat(GetImagePixel32(GetRawImageData(image), m_Width, m_Height, m_TextureFormat, x, y,
                                   m_TextureSettings.m_WrapMode != 0));
}

ColorRGBA Texture2D::GetPixelBilinear(int image, float u, float v) const
{
    if (!CheckReadable() || !CheckImageIndex(image, "GetPixelBilinear"))
        return kFailedColor;
    return GetImagePixelBilinear(GetRawImageData(image), m_Width, m_Height, m_TextureFormat,
                                 m_TextureSettings.m_WrapMode != 0, u, v);
}

void Texture2D::SetPixel(int image, int x, int y, const ColorRGBA& color)
{
    if (!CheckReadable() || !CheckImageIndex(image, "SetPixel"))
        return;
    ImageReference level;
    // CheckReadable has already ruled out missing data, so a failure here normally means a
    // compressed format, whose texels cannot be written one at a time.
    if (!GetWriteImageReference(&level, image, 0))
    {
        if (IsCompressedTextureFormat(m_TextureFormat))
            ErrorStringObject(kUnsupportedSetPixelFormatMessage, GetInstanceID());
        else
            ErrorStringObject("Unable to retrieve image reference", GetInstanceID());
        return;
    }
    SetImagePixel(level.GetImageData(), level.GetWidth(), level.GetHeight(), m_TextureFormat, x, y,
                  m_TextureSettings.m_WrapMode != 0, color);
}

// Without mips both counts are 1 and only level 0 passes. LevelData relies on this check, since it
// shifts by the level and computes an offset from it unchecked.
bool Texture2D::CheckMipLevel(int mipLevel) const
{
    // The levels of the device chain that the data holds (a device size
    // rounded up to whole blocks can count one more).
    if (mipLevel >= 0 && mipLevel < std::min(CountMipmaps(), CountDataMipmaps()))
        return true;
    ErrorStringObject("Invalid mip level", GetInstanceID());
    return false;
}

// Skips whole images first, then the levels before `mipLevel` within the image. Sides halve and
// stop at 1: an 8x4 texture has a 2x1 level 2 and a 1x1 level 3. The pointer is writable although
// the method is const, so const callers must only read through it.
uint8_t* Texture2D::LevelData(int image, int mipLevel, int& width, int& height) const
{
    width = std::max(m_Width >> mipLevel, 1);
    height = std::max(m_Height >> mipLevel, 1);
    return m_TexData + size_t(image) * size_t(m_CompleteImageSize) +
           size_t(CalculateMipMapOffset(m_Width, m_Height, m_TextureFormat, mipLevel));
}

bool Texture2D::GetPixels(int x, int y, int blockWidth, int blockHeight, int mipLevel, ColorRGBA* colors,
                          int image) const
{
    // The level is tested last, so a block with a zero side answers false without a level message.
    if (!CheckReadable() || !CheckImageIndex(image, "GetPixels") || blockWidth == 0 || blockHeight == 0 ||
        !CheckMipLevel(mipLevel))
        return false;
    int width, height;
    const uint8_t* data = LevelData(image, mipLevel, width, height);
    return GetImagePixels(data, width, height, m_TextureFormat, x, y, blockWidth, blockHeight, colors);
}

bool Texture2D::SetPixels(int x, int y, int blockWidth, int blockHeight, int colorCount, const ColorRGBA* colors,
                          int mipLevel, int image)
{
    if (!CheckReadable() || !CheckImageIndex(image, "SetPixels") || blockWidth == 0 || blockHeight == 0 ||
        !CheckMipLevel(mipLevel))
        return false;
    int width, height;
    uint8_t* data = LevelData(image, mipLevel, width, height);
    // Changes memory only, and just the given level: the smaller levels keep their old texels
    // until RebuildMipMaps runs.
    return SetImagePixels(data, width, height, m_TextureFormat, x, y, blockWidth, blockHeight, colorCount, colors);
}

// `colors` must have room for the whole level; for an 8x8 texture, level 1 takes 4 * 4 = 16
// colours. Uncompressed data is converted in one blit, compressed data is first unpacked into a
// temporary image.
bool Texture2D::GetPixels32(int mipLevel, ColorRGBA32* colors) const
{
    if (!CheckReadable() || !CheckMipLevel(mipLevel))
        return false;
    int width, height;
    const uint8_t* data = LevelData(0, mipLevel, width, height);
    // Wraps the caller's array as an image with rows packed at 4 bytes per texel, so the blits
    // below write straight into it.
    ImageReference out(width, height, width * 4, kTexFormatRGBA32, colors);
    if (!IsCompressedTextureFormat(m_TextureFormat))
    {
        out.BlitImage(ImageReference(width, height, GetRowSize(width, m_TextureFormat), m_TextureFormat,
                                     const_cast<uint8_t*>(data)));
        return true;
    }
    if (!CanDecompressTextureFormat(m_TextureFormat))
        return false;
    const int align = GetDecompressAlignment(m_TextureFormat);
    // Rounds a side up to whole blocks, because the decompressor works in blocks while small
    // levels can be narrower than one. With an alignment of 4, a side of 1 becomes 4 and 6 becomes
    // 8.
    auto padded = [align](int size) { return (std::max(size, align) + align - 1) / align * align; };
    Image decompressed(padded(width), padded(height), kTexFormatRGBA32);
    if (!DecompressTextureData(m_TextureFormat, width, height, 0, data,
                               size_t(CalculateImageSize(width, height, m_TextureFormat)), decompressed.GetWidth(),
                               decompressed.GetHeight(), decompressed.GetImageData()))
        return false;
    // Cuts the block padding off again. The temporary rows can be longer than those of `out`, so a
    // plain memory copy would shift the texels.
    out.BlitImage(decompressed.ClipImage(0, 0, width, height));
    return true;
}

// Replaces a whole level of image 0. Compressed formats and a wrong colour count are turned down
// without a message.
void Texture2D::SetPixels32(int mipLevel, const ColorRGBA32* colors, int colorCount)
{
    if (!CheckReadable() || IsCompressedTextureFormat(m_TextureFormat) || !CheckMipLevel(mipLevel))
        return;
    int width, height;
    // Called for the level's size alone; the pointer it returns is not needed.
    LevelData(0, mipLevel, width, height);
    // The count must match exactly, as the blit reads width * height colours: level 1 of an 8x4
    // texture needs 4 * 2 = 8.
    if (colorCount != width * height)
        return;
    ImageReference level;
    if (!GetWriteImageReference(&level, 0, mipLevel))
        return;
    level.BlitImage(ImageReference(width, height, width * 4, kTexFormatRGBA32, const_cast<ColorRGBA32*>(colors)));
}

// Validates the destination corner, the rectangle, the image index and the format, then clips the
// rectangle against the target and the texture before the device writes into level 0 of the data.
// The device copy of this texture is not updated here.
void Texture2D::ReadPixels(int image, int x, int y, int width, int height, int destX, int destY, bool flipped,
                           bool rebuildMipMaps)
{
    if (destX < 0 || destY < 0 || destX >= GetDataWidth() || destY >= GetDataHeight())
    {
        ErrorStringObject("Trying to read pixels out of bounds", GetInstanceID());
        return;
    }
    if (width < 0 || height < 0)
    {
        ErrorStringObject("Negative read pixels rectangle width|height", GetInstanceID());
        return;
    }
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    // No active render texture means the pixels come from the back buffer.
    const bool fromBackBuffer = device.GetActiveRenderTexture() == nullptr;
    // Only logged: the read still goes ahead outside a frame.
    if (!device.IsInsideFrame() && fromBackBuffer)
        ErrorStringObject("ReadPixels was called to read pixels from system frame buffer, while not inside drawing "
                          "frame.",
                          GetInstanceID());
    if (image < 0 || image >= m_ImageCount)
    {
        ErrorStringObject(Format("ReadPixels called on undefined image %d (valid values are 0 - %d", image,
                                 m_ImageCount - 1),
                          GetInstanceID());
        return;
    }
    const GfxDeviceRenderer renderer = device.GetRenderer();
    // Alpha8 is accepted as a destination on the OpenGL ES renderers only; the other renderers
    // take just ARGB32 and RGB24.
    const bool alphaAllowed = renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES30;
    if (m_TextureFormat != kTexFormatARGB32 && m_TextureFormat != kTexFormatRGB24 &&
        !(alphaAllowed && m_TextureFormat == kTexFormatAlpha8))
    {
        ErrorStringObject("Unsupported image format - the texture needs to be ARGB32 or RGB24", GetInstanceID());
        return;
    }
    ImageReference level;
    if (!GetWriteImageReference(&level, image, 0))
    {
        ErrorStringObject("Unable to retrieve image reference", GetInstanceID());
        return;
    }
    // The back buffer's game window starts at the origin here: the player
    // draws the game into the whole back buffer.
    ClipRectToTargetOrigin(x, y, width, height);
    // Trims what would run past the texture's right and top edges: 10 texels read to destX 60 of a
    // 64 wide texture become 4. The corner check above keeps both differences at 1 or more.
    width = std::min(width, GetDataWidth() - destX);
    height = std::min(height, GetDataHeight() - destY);
    // What clipping leaves empty (a rectangle left of or below the target
    // by more than its size) reads nothing, and so does one whose far edge
    // lies past the largest coordinate: no target reaches that far.
    if (width <= 0 || height <= 0 || int64_t(x) + width > INT32_MAX || int64_t(y) + height > INT32_MAX)
        return;
    device.ReadbackImage(level, x, y, width, height, destX, destY);
    // Turns over just the rectangle that was read; the texels around it stay where they are.
    if (flipped)
    {
        ImageReference written = level.ClipImage(destX, destY, width, height);
        written.FlipImageY();
    }
    // Level 0 was the only level written, so the smaller ones are stale unless the caller asks for
    // this.
    if (rebuildMipMaps && m_MipMap)
        RebuildMipMaps();
}

// Starts over with new data rather than scaling the old: InitTexture fills it with 0xCD bytes, so
// the caller has to set every pixel afterwards. The result has one image, whatever the count was
// before.
bool Texture2D::Resize(int width, int height, TextureFormat format, int flags)
{
    if (!m_IsReadable)
    {
        ErrorStringObject("Texture is not readable.", GetInstanceID());
        return false;
    }
    if (IsCompressedTextureFormat(format))
    {
        ErrorStringObject("Can't resize to a compressed texture format", GetInstanceID());
        return false;
    }
    return InitTexture(width, height, format, flags, 1, 0);
}

// Copies each level of image 0 out as RGBA32, re-initialises the texture in a DXT format,
// compresses the copies into the new data and uploads. The copy has to come first because
// InitTexture replaces the data it is taken from.
void Texture2D::Compress(bool highQuality)
{
    if (!m_IsReadable || !m_TexData)
    {
        ErrorStringObject(Format("Texture '%s' is not readable, Compress will not work. You can make the texture "
                                 "readable in the Texture Import Settings.",
                                 GetName()),
                          GetInstanceID());
        return;
    }
    // Leaves the texture uncompressed without a message when the device lacks DXT, when it is
    // already compressed, or when it has no pixels.
    if (!GetGraphicsCaps().hasS3TCCompression || IsCompressedTextureFormat(m_TextureFormat) || !HasPixels())
        return;

    const int width = GetDataWidth(), height = GetDataHeight();
    const int levels = CountDataMipmaps();
    // The offset of the level after the last one is the size of the whole chain: 4x4 has three
    // levels, 64 + 16 + 4 = 84 bytes.
    const int chainSize = CalculateMipMapOffset(width, height, kTexFormatRGBA32, levels);
    dynamic_array<uint8_t> chain(size_t(chainSize), kMemTempAlloc);
    for (int level = 0; level < levels; ++level)
    {
        const int w = std::max(width >> level, 1), h = std::max(height >> level, 1);
        ImageReference copy(w, h, w * 4, kTexFormatRGBA32,
                            chain.data() + CalculateMipMapOffset(width, height, kTexFormatRGBA32, level));
        // With scaling off, the texels of the level that fits this size are copied, so hand-made
        // mips survive compression instead of being rebuilt from level 0.
        ExtractImageInternal(&copy, false, 0);
    }

    // Must be asked before InitTexture, which overwrites m_TextureFormat.
    const bool dxt5 = HasAlphaTextureFormat(m_TextureFormat);
    const TextureFormat format = dxt5 ? kTexFormatDXT5 : kTexFormatDXT1;
    // Of the creation flags only the mip bit is passed on. On failure the texture keeps its
    // uncompressed data.
    if (!InitTexture(width, height, format, HasMipMap() ? kMipmapMask : 0, 1, 0))
        return;
    for (int level = 0; level < levels; ++level)
    {
        const int w = std::max(width >> level, 1), h = std::max(height >> level, 1);
        // The new data holds a single image, so the level offset alone finds the target. A level
        // smaller than 4x4 still fills one whole block: 8 bytes in DXT1, 16 in DXT5.
        CompressImageDXT(w, h, chain.data() + CalculateMipMapOffset(width, height, kTexFormatRGBA32, level),
                         m_TexData + CalculateMipMapOffset(width, height, format, level), dxt5, false, highQuality);
    }
    UploadTexture(false);
}

// ---- encoding --------------------------------------------------------------------

namespace
{
typedef bool (*ImageEncoder)(const ImageReference& image, dynamic_array<uint8_t>& out);

// Shared by both encoders, which differ only in the function and the name used in the message.
// `out` is emptied first, so a texture that cannot be read leaves no bytes from an earlier call.
bool EncodeLevel0(const Texture2D& texture, ImageEncoder encode, const char* what, dynamic_array<uint8_t>& out)
{
    out.clear();
    // Tested ahead of GetWriteImageReference, which also fails for compressed formats but could
    // then only be reported with the general message.
    if (IsCompressedTextureFormat(texture.GetTextureFormat()))
    {
        ErrorStringObject(kUnsupportedSetPixelFormatMessage, texture.GetInstanceID());
        return false;
    }
    ImageReference image;
    if (!texture.GetWriteImageReference(&image, 0, 0))
    {
        ErrorStringObject("Unable to retrieve image reference", texture.GetInstanceID());
        return false;
    }
    if (encode(image, out))
        return true;
    ErrorStringObject(Format("Failed to encode to %s", what), texture.GetInstanceID());
    return false;
}
} // namespace

bool Texture2D::EncodeToPNG(dynamic_array<uint8_t>& out)
{
    return EncodeLevel0(*this, ConvertImageToPNGBuffer, "PNG", out);
}

bool Texture2D::EncodeToJPG(dynamic_array<uint8_t>& out)
{
    return EncodeLevel0(*this, ConvertImageToJPGBuffer, "JPG", out);
}
