#pragma once

// Images: blocks of rows in one TextureFormat, as textures, render-texture
// read-back, image files and devices hold their pixels. Rows are stored
// bottom-up (row 0 is the bottom of the picture).
//
// ImageReference is a view and owns nothing; Image owns its buffer. Only the
// blittable formats (Alpha8, ARGB4444, RGB24, RGBA32, ARGB32, ARGBFloat,
// RGB565, BGR24, RGBA4444, BGRA32) carry data: a reference or image of any
// other format has none, and every conversion to or from it does nothing.
// Conversion, scaling, flips and clears go through the image blitter.
// Not thread-safe; an image has one owner at a time.

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Textures/TextureFormat.h"

namespace ImageBlitter
{
struct PixelFormat;
}

class ImageReference
{
public:
    enum BlitMode
    {
        kBlitCopy = 0,          // the top-left region both share, unscaled
        kBlitScale = 1,         // scaled when the sizes differ (nearest)
        kBlitBilinearScale = 2  // scaled with bilinear filtering
    };
    enum ClearMode
    {
        kClearColor = 1,
        kClearAlpha = 2,
        kClearAll = 3
    };

    ImageReference() = default;
    // The pointer is kept only for a positive size and a blittable format.
    ImageReference(int width, int height, int rowBytes, TextureFormat format, void* data);

    TextureFormat GetFormat() const { return m_Format; }
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    int GetRowBytes() const { return m_RowBytes; }
    uint8_t* GetImageData() const { return m_Image; }
    uint8_t* GetRowPtr(int y) const { return m_Image + ptrdiff_t(y) * m_RowBytes; }

    // Converts the source into this image (no-ops when either has no data).
    void BlitImage(const ImageReference& source, BlitMode mode = kBlitCopy);
    // Converts the source into this image with its pixel (0, 0) at (x, y).
    void BlitImageAt(int x, int y, const ImageReference& source);
    void FlipImageY();
    void ClearImage(const ColorRGBA32& color, ClearMode mode = kClearAll);
    // A view of the rectangle, clamped to the image; empty (no data) when
    // nothing remains or the format is not blittable.
    ImageReference ClipImage(int x, int y, int width, int height) const;

protected:
    TextureFormat m_Format = TextureFormat(0);
    int m_Width = 0;
    int m_Height = 0;
    int m_RowBytes = 0;
    uint8_t* m_Image = nullptr;
};

class Image : public ImageReference
{
public:
    Image() = default;
    Image(int width, int height, TextureFormat format);
    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // Recomputes the size; the buffer stays when its size equals the new one
    // (exact) or is at least the new one (not exact), else a new buffer is
    // allocated (none for a format that is not blittable). Contents are kept
    // only when the buffer stays.
    void SetImage(int width, int height, TextureFormat format, bool exact);
    // A new buffer of the size and format, the source blitted into it with
    // the mode, then made this image's. The source may be this image.
    void ReformatImage(const ImageReference& source, int width, int height, TextureFormat format,
                       BlitMode mode = kBlitCopy);
    void ReformatImage(int width, int height, TextureFormat format, BlitMode mode = kBlitCopy)
    {
        ReformatImage(*this, width, height, format, mode);
    }
    // ReformatImage of itself only when width, height or format differ.
    void ReformatImageIfNeeded(int width, int height, TextureFormat format, BlitMode mode = kBlitCopy);

private:
    void Free();
    size_t m_BufferSize = 0;
};

bool IsBlittableFormat(int format);
// The blitter's description of a format: bits per pixel and the channel
// masks of the pixel read as a little-endian integer (float ARGB: the float
// of each channel); all zero for a format that is not blittable.
ImageBlitter::PixelFormat GetBlitPixelFormat(int format);

// Bytes of one level.
int CalculateImageSize(int width, int height, int format);
// Levels of a full chain: HighestBit(max(w, h, d)) + 1.
int CalculateMipMapCount3D(int width, int height, int depth);
// Bytes of the levels before `level` (0 for an empty size or level < 1).
int CalculateMipMapOffset(int width, int height, int format, int level);
// Bytes of a whole chain.
int CalculateImageMipMapSize(int width, int height, int format);
// The same sizes in 64 bits, for sizes read from outside (no overflow for
// any int arguments: a level above 2^40 texels counts 2^56 bytes).
int64_t CalculateImageSize64(int width, int height, int format);
int64_t CalculateMipMapOffset64(int width, int height, int format, int level);
