/*
 * Works out how many bytes images and mip chains take, and gives views and owned buffers of
 * uncompressed pixels to draw on. Sizes are computed in 64 bits and narrowed by the int versions;
 * a mip offset is the sum of the levels before it, and a whole chain is the offset just past its
 * last level. ImageReference points at pixels and hands them to ImageBlitter as surfaces, while
 * Image allocates and frees its buffer. Both hold pixels only for formats the blitter can
 * describe, and drawing without pixels does nothing.
 */
#include "Runtime/Textures/Images/Image.h"

#include <algorithm>
#include <cstring>

#include "PlatformLayers/ImageBlitter/ImageBlitter.h"
#include "Runtime/Core/Memory/MemoryMacros.h"

namespace
{
// Every image buffer ends in this many spare bytes.
const int kImageTailBytes = 16;

// The surface points at the same pixels, so what the blitter writes to it lands in the image even
// though the reference is const.
ImageBlitter::Surface ToSurface(const ImageReference& image)
{
    ImageBlitter::Surface surface;
    surface.width = image.GetWidth();
    surface.height = image.GetHeight();
    surface.pitch = image.GetRowBytes();
    surface.format = GetBlitPixelFormat(image.GetFormat());
    surface.data = image.GetImageData();
    return surface;
}

// 4 x 4 blocks of the given byte size.
inline int64_t BlockSize(int64_t w, int64_t h, int64_t edge, int64_t bytes)
{
    // Rounds each side up to whole blocks of the given edge, which callers set from 4 to 12. A 5 x
    // 5 image with edge 4 and 8-byte blocks takes 2 x 2 blocks, 32 bytes; a zero side gives 0.
    return ((w + edge - 1) / edge) * ((h + edge - 1) / edge) * bytes;
}
} // namespace

// Decides whether ImageReference keeps a pointer and Image allocates a buffer. The list must match
// the cases of GetBlitPixelFormat, or an image would hold pixels the blitter has no description
// for.
bool IsBlittableFormat(int format)
{
    switch (format)
    {
    case kTexFormatAlpha8: case kTexFormatARGB4444: case kTexFormatRGB24: case kTexFormatRGBA32:
    case kTexFormatARGB32: case kTexFormatARGBFloat: case kTexFormatRGB565: case kTexFormatBGR24:
    case kTexFormatRGBA4444: case kTexFormatBGRA32:
        return true;
    default:
        return false;
    }
}

// The masks are given in the order red, green, blue, alpha, and apply to the pixel read as a
// little-endian number: in ARGB32 alpha is 0x000000FF, the first byte in memory. A zero mask means
// the format has no such channel.
ImageBlitter::PixelFormat GetBlitPixelFormat(int format)
{
    using ImageBlitter::MakeMaskedFormat;
    switch (format)
    {
    case kTexFormatAlpha8: return MakeMaskedFormat(8, 0, 0, 0, 0xFF);
    case kTexFormatARGB4444: return MakeMaskedFormat(16, 0x0F00, 0x00F0, 0x000F, 0xF000);
    case kTexFormatRGB24: return MakeMaskedFormat(24, 0x0000FF, 0x00FF00, 0xFF0000, 0);
    case kTexFormatRGBA32: return MakeMaskedFormat(32, 0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000);
    case kTexFormatARGB32: return MakeMaskedFormat(32, 0x0000FF00, 0x00FF0000, 0xFF000000, 0x000000FF);
    case kTexFormatARGBFloat: return ImageBlitter::MakeFloatFormat(1, 2, 3, 0);
    case kTexFormatRGB565: return MakeMaskedFormat(16, 0xF800, 0x07E0, 0x001F, 0);
    case kTexFormatBGR24: return MakeMaskedFormat(24, 0xFF0000, 0x00FF00, 0x0000FF, 0);
    case kTexFormatRGBA4444: return MakeMaskedFormat(16, 0xF000, 0x0F00, 0x00F0, 0x000F);
    case kTexFormatBGRA32: return MakeMaskedFormat(32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000);
    default: return ImageBlitter::PixelFormat();
    }
}

// ---- sizes ------------------------------------------------------------------

int64_t CalculateImageSize64(int width, int height, int format)
{
    // Negative sides count as zero.
    const int64_t w = std::max(width, 0), h = std::max(height, 0);
    // Beyond 2^40 texels (no image of an int size) the answer is a fixed
    // 2^56: still above every int, and a chain of such levels sums without
    // overflow.
    if (std::max<int64_t>(w, 16) > (int64_t(1) << 40) / std::max<int64_t>(h, 16))
        return int64_t(1) << 56;
    switch (format)
    {
    case kTexFormatDXT1:
    case kTexFormatATC_RGB4:
        return BlockSize(w, h, 4, 8);
    case kTexFormatDXT3:
    case kTexFormatDXT5:
    case kTexFormatATC_RGBA8:
    case kTexFormatASTC_RGB_4x4:
    case kTexFormatASTC_RGBA_4x4:
        return BlockSize(w, h, 4, 16);
    case kTexFormatASTC_RGB_5x5: case kTexFormatASTC_RGBA_5x5: return BlockSize(w, h, 5, 16);
    case kTexFormatASTC_RGB_6x6: case kTexFormatASTC_RGBA_6x6: return BlockSize(w, h, 6, 16);
    case kTexFormatASTC_RGB_8x8: case kTexFormatASTC_RGBA_8x8: return BlockSize(w, h, 8, 16);
    case kTexFormatASTC_RGB_10x10: case kTexFormatASTC_RGBA_10x10: return BlockSize(w, h, 10, 16);
    case kTexFormatASTC_RGB_12x12: case kTexFormatASTC_RGBA_12x12: return BlockSize(w, h, 12, 16);
    case kTexFormatPVRTC_RGB2:
    case kTexFormatPVRTC_RGBA2:
        // The smallest stored image is 16 x 8 at 2 bits a texel, so even a 1 x 1 mip level takes
        // 32 bytes.
        return (std::max<int64_t>(w, 16) * std::max<int64_t>(h, 8) * 2 + 7) / 8;
    case kTexFormatPVRTC_RGB4:
    case kTexFormatPVRTC_RGBA4:
        // Here the minimum is 8 x 8 at 4 bits a texel, again 32 bytes.
        return (std::max<int64_t>(w, 8) * std::max<int64_t>(h, 8) * 4 + 7) / 8;
    case kTexFormatETC_RGB4:
    case kTexFormatEAC_R:
    case kTexFormatEAC_R_SIGNED:
    case kTexFormatETC2_RGB:
    case kTexFormatETC2_RGBA1:
        // Sides below 4 count as 4, so a 2 x 2 level still takes one block: 16 texels at 4 bits, 8
        // bytes.
        return (std::max<int64_t>(w, 4) * std::max<int64_t>(h, 4) * 4 + 7) / 8;
    case kTexFormatEAC_RG:
    case kTexFormatEAC_RG_SIGNED:
    case kTexFormatETC2_RGBA8:
        // Twice the bits of the group above, so the smallest level takes 16 bytes.
        return (std::max<int64_t>(w, 4) * std::max<int64_t>(h, 4) * 8 + 7) / 8;
    case kTexFormatReserved38:
    case kTexFormatReserved39:
    case kTexFormatReserved40:
        return 0;
    default:
        // Widened before multiplying: 32768 x 32768 at 4 bytes a texel is 2^32, too large for an
        // int.
        return int64_t(GetBytesPerPixel(format)) * w * h;
    }
}

// For sizes known to fit an int; use the 64-bit version to test sizes that may not.
int CalculateImageSize(int width, int height, int format)
{
    return int(CalculateImageSize64(width, height, format));
}

int CalculateMipMapCount3D(int width, int height, int depth)
{
    // Levels until the largest side reaches 1: for 256 x 64 the highest bit is 8, giving 9 levels.
    // The 0 in the list keeps negative sides from turning into huge unsigned numbers.
    return ImageBlitter::HighestBit(uint32_t(std::max({width, height, depth, 0}))) + 1;
}

// Adds up the levels before the asked one, each side halving but never going below 1. Level 2 of
// an 8 x 8 DXT1 image starts at 32 + 8 = 40 bytes. Passing the level count gives the size of the
// whole chain.
int64_t CalculateMipMapOffset64(int width, int height, int format, int level)
{
    if (width == 0 || height == 0 || level < 1)
        return 0;
    int64_t offset = 0;
    // Past 32 levels every size is 1 x 1.
    for (int i = 0; i < level; ++i)
        offset += CalculateImageSize64(std::max(1, i < 31 ? width >> i : 0), std::max(1, i < 31 ? height >> i : 0),
                                       format);
    return offset;
}

int CalculateMipMapOffset(int width, int height, int format, int level)
{
    return int(CalculateMipMapOffset64(width, height, format, level));
}

int CalculateImageMipMapSize(int width, int height, int format)
{
    // A 4 x 4 RGBA32 image has three levels, so this gives 64 + 16 + 4 = 84 bytes.
    return CalculateMipMapOffset(width, height, format, CalculateMipMapCount3D(width, height, 1));
}

// ---- ImageReference -----------------------------------------------------------

ImageReference::ImageReference(int width, int height, int rowBytes, TextureFormat format, void* data)
    : m_Format(format), m_Width(width), m_Height(height), m_RowBytes(rowBytes)
{
    // The pointer is taken without copying, and only for a non-empty image in a blittable format.
    // The size and format are recorded either way, so a valid size does not prove that there are
    // pixels.
    if (width > 0 && height > 0 && IsBlittableFormat(format))
        m_Image = static_cast<uint8_t*>(data);
}

void ImageReference::BlitImage(const ImageReference& source, BlitMode mode)
{
    if (!m_Image || !source.m_Image)
        return;
    // The mode is passed by number, so BlitMode and the blitter's enum must keep the same values.
    ImageBlitter::Blit(ToSurface(source), ToSurface(*this), ImageBlitter::BlitMode(mode));
}

// Here x and y are the place in this image where the source is put.
void ImageReference::BlitImageAt(int x, int y, const ImageReference& source)
{
    if (!m_Image || !source.m_Image)
        return;
    ImageBlitter::BlitAt(ToSurface(source), ToSurface(*this), x, y);
}

void ImageReference::FlipImageY()
{
    if (m_Image)
        ImageBlitter::FlipRows(ToSurface(*this));
}

void ImageReference::ClearImage(const ColorRGBA32& color, ClearMode mode)
{
    if (!m_Image)
        return;
    // Red, green, blue, alpha in that order whatever this image's format; the surface's format
    // tells the blitter how to store them.
    const uint8_t rgba[4] = {color.r, color.g, color.b, color.a};
    ImageBlitter::Clear(ToSurface(*this), rgba, int(mode));
}

// Returns a view of part of this image, sharing its memory, so it must not outlive the buffer or a
// reallocation of it.
ImageReference ImageReference::ClipImage(int x, int y, int width, int height) const
{
    if (!m_Image)
        return ImageReference(0, 0, m_RowBytes, m_Format, nullptr);
    // The start is moved into the image first, in 64 bits so that adding the width cannot
    // overflow. In an image 10 wide, x = 8 with width 5 leaves 2 columns; x = -2 with width 5
    // starts at 0 and keeps all 5.
    const int64_t cx = std::clamp<int64_t>(x, 0, m_Width), cy = std::clamp<int64_t>(y, 0, m_Height);
    const int w = int(std::max<int64_t>(std::min<int64_t>(cx + width, m_Width) - cx, 0));
    const int h = int(std::max<int64_t>(std::min<int64_t>(cy + height, m_Height) - cy, 0));
    // The view keeps the parent's row bytes, because its rows still lie a full parent row apart.
    // An empty result gets a null pointer instead of an address at the image's end.
    uint8_t* data = m_Image + cy * m_RowBytes + cx * GetBytesPerPixel(m_Format);
    return ImageReference(w, h, m_RowBytes, m_Format, w > 0 && h > 0 ? data : nullptr);
}

// ---- Image -------------------------------------------------------------------

Image::Image(int width, int height, TextureFormat format)
{
    SetImage(width, height, format, true);
}

Image::~Image()
{
    Free();
}

// Clears the pointer and the size together, so a second call does nothing and SetImage sees that
// no buffer is left. The width, height and format stay.
void Image::Free()
{
    if (m_Image)
        KAVIO_FREE(kMemTexture, m_Image);
    m_Image = nullptr;
    m_BufferSize = 0;
}

// Changes the size and format without converting pixels: a kept buffer holds its old bytes and a
// new one is not filled. ReformatImage is the call that carries a picture over.
void Image::SetImage(int width, int height, TextureFormat format, bool exact)
{
    const int rowBytes = GetRowSize(width, format);
    const bool hasBuffer = width > 0 && height > 0 && IsBlittableFormat(format);
    const size_t size = hasBuffer ? size_t(rowBytes) * size_t(height) + kImageTailBytes : 0;
    // An exact request needs a buffer of just this size; otherwise a larger one is reused. Going
    // from 64 x 64 to 32 x 32 keeps the buffer unless exact is set.
    const bool keep = m_Image && hasBuffer && (exact ? m_BufferSize == size : m_BufferSize >= size);
    if (!keep)
    {
        Free();
        if (hasBuffer)
        {
            m_Image = static_cast<uint8_t*>(KAVIO_MALLOC_ALIGNED(kMemTexture, size, 4));
            // Holds what was allocated, not what the current image uses, so after shrinking in
            // place a later growth can still fit.
            m_BufferSize = size;
        }
    }
    m_Format = format;
    m_Width = width;
    m_Height = height;
    m_RowBytes = rowBytes;
}

void Image::ReformatImage(const ImageReference& source, int width, int height, TextureFormat format, BlitMode mode)
{
    // The picture is drawn into a separate image first, so the source may be this image itself:
    // its old buffer stays alive during the blit.
    Image fresh(width, height, format);
    fresh.BlitImage(source, mode);
    // The buffer and its size change hands together, and the old buffer is freed when fresh goes
    // out of scope. Pointers and views taken from this image before the call are then no longer
    // valid.
    std::swap(m_Image, fresh.m_Image);
    std::swap(m_BufferSize, fresh.m_BufferSize);
    m_Format = format;
    m_Width = width;
    m_Height = height;
    m_RowBytes = fresh.m_RowBytes;
}

void Image::ReformatImageIfNeeded(int width, int height, TextureFormat format, BlitMode mode)
{
    // With the same size and format nothing happens, so the buffer and pointers into it stay
    // valid.
    if (width != m_Width || height != m_Height || format != m_Format)
        ReformatImage(width, height, format, mode);
}
