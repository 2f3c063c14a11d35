/*
 * Answers questions about pixel formats from value ranges and two small tables, and works out the
 * size a texture side gets on the device. The functions take plain integers and accept values
 * outside the enums, which come back as false, 0 or a neutral 1. Only HasNPOTSupport and
 * GetUploadSize read the device's capabilities; the rest depend on their arguments alone.
 */
#include "Runtime/Textures/TextureFormat.h"

#include <algorithm>
#include <cstdint>

namespace
{
inline bool InRange(int v, int low, int high)
{
    return v >= low && v <= high;
}

// Bytes per pixel of the uncompressed formats, by value (0 for the rest).
const int kBytesPerPixel[kTextureFormatCount] = {
    0, 1, 2, 3, 4, 4, 16, 2, 3, 2, // 0-9
    0, 0, 0, 2, 4,                 // 10-14
};

const int kRenderTextureBytes[kRenderTextureFormatCount] = {4, 4, 8, 4, 2, 2, 2, 4, 4, 8, 8,
                                                            16, 8, 4, 4, 2, 1, 16, 8, 4, 4};
} // namespace

bool IsValidTextureFormat(int format)
{
    // The gaps are invalid: 0 and below, 15 to 29, 37, and 60 upward. A new format has to be added
    // to each range test here that applies to it.
    return InRange(format, 1, 14) || InRange(format, 30, 36) || InRange(format, 38, 59);
}

bool IsCompressedTextureFormat(int format)
{
    return InRange(format, 10, 12) || InRange(format, 30, 36) || InRange(format, 38, 59);
}

bool HasAlphaTextureFormat(int format)
{
    switch (format)
    {
    case 1: case 2: case 4: case 5: case 6: case 9: case 11: case 12: case 13: case 14:
    case 31: case 33: case 36: case 39: case 46: case 47:
        return true;
    default:
        return InRange(format, 54, 59);
    }
}

bool IsATCTextureFormat(int format)
{
    return format == kTexFormatATC_RGB4 || format == kTexFormatATC_RGBA8;
}

bool IsTextureFormatGroup38To40(int format)
{
    return InRange(format, 38, 40);
}

int GetBytesPerPixel(int format)
{
    // The range test guards the table index. Formats past the listed entries read the zeros that
    // C++ fills the rest of the array with.
    return InRange(format, 0, kTextureFormatCount - 1) ? kBytesPerPixel[format] : 0;
}

int GetRowSize(int width, int format)
{
    return width * GetBytesPerPixel(format);
}

int GetTextureFormatBlockDimension(int format)
{
    return InRange(format, 10, 12) || InRange(format, 34, 36) || InRange(format, 41, 47) ? 4 : 1;
}

int GetDecompressAlignment(int format)
{
    if (InRange(format, 30, 31))
        return 16;
    if (InRange(format, 32, 33))
        return 8;
    if (InRange(format, 34, 36) || InRange(format, 41, 47) || InRange(format, 10, 12))
        return 4;
    return 1;
}

int GetTextureDataTailPadding(int format)
{
    return IsCompressedTextureFormat(format) ? 0 : GetBytesPerPixel(format);
}

bool IsDepthRTFormat(RenderTextureFormat format)
{
    return format == kRTFormatDepth || format == kRTFormatShadowmap;
}

int GetRenderTextureBytesPerPixel(RenderTextureFormat format)
{
    return InRange(format, 0, kRenderTextureFormatCount - 1) ? kRenderTextureBytes[format] : 0;
}

int GetDepthBufferBytesPerPixel(int depthFormat)
{
    return depthFormat == kDepthFormat16 ? 2 : depthFormat == kDepthFormat24 ? 4 : 0;
}

int DepthBitsToDepthFormat(int bits)
{
    // Any positive depth is rounded up to a format, and above 16 everything becomes the 24-bit
    // one, so a request for 32 reads back as 24.
    return bits <= 0 ? kDepthFormatNone : bits <= 16 ? kDepthFormat16 : kDepthFormat24;
}

int DepthFormatToDepthBits(int depthFormat)
{
    return depthFormat == kDepthFormat16 ? 16 : depthFormat == kDepthFormat24 ? 24 : 0;
}

bool HasNPOTSupport(bool mipMapped)
{
    const int npot = GetGraphicsCaps().npot;
    return mipMapped ? npot == 2 : npot == 1 || npot == 2;
}

int GetUploadSize(int format, int size, bool mipMapped)
{
    const int block = GetTextureFormatBlockDimension(format);
    // In 64 bits: a size read from a file may be near the int range's end.
    int result = int(std::min<int64_t>((int64_t(size) + block - 1) / block * block, 1 << 30));
    // This matters for npot 1 without mips, where the test below would let the size through. A
    // DXT1 side of 10 is first rounded to 12; it stays 12 under npot 2 and becomes 16 under npot
    // 1.
    if (IsCompressedTextureFormat(format) && GetGraphicsCaps().npot <= 1)
        result = NextPowerOfTwoSide(result);
    if (!HasNPOTSupport(mipMapped))
        result = NextPowerOfTwoSide(result);
    return result;
}
