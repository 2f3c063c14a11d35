#pragma once

// The engine's pixel formats: TextureFormat for texel data in memory, in
// serialized files and in device uploads; RenderTextureFormat for render
// targets; and the predicates and tables every texture, image and device
// module consults. The values are part of the stored formats and never
// change. Pure functions of their arguments, except where a device
// capability is named (read from GraphicsCaps, main thread).

#include "Runtime/GfxDevice/GraphicsCaps.h"

enum TextureFormat : int
{
    kTexFormatAlpha8 = 1,
    kTexFormatARGB4444 = 2,
    kTexFormatRGB24 = 3,
    kTexFormatRGBA32 = 4,
    kTexFormatARGB32 = 5,
    kTexFormatARGBFloat = 6,
    kTexFormatRGB565 = 7,
    kTexFormatBGR24 = 8,
    kTexFormatAlphaLum16 = 9,
    kTexFormatDXT1 = 10,
    kTexFormatDXT3 = 11,
    kTexFormatDXT5 = 12,
    kTexFormatRGBA4444 = 13,
    kTexFormatBGRA32 = 14,
    kTexFormatPVRTC_RGB2 = 30,
    kTexFormatPVRTC_RGBA2 = 31,
    kTexFormatPVRTC_RGB4 = 32,
    kTexFormatPVRTC_RGBA4 = 33,
    kTexFormatETC_RGB4 = 34,
    kTexFormatATC_RGB4 = 35,
    kTexFormatATC_RGBA8 = 36,
    // Three compressed values with no layout on this platform (image size 0);
    // they stay valid, compressed and grouped, 39 counted as having alpha.
    kTexFormatReserved38 = 38,
    kTexFormatReserved39 = 39,
    kTexFormatReserved40 = 40,
    kTexFormatEAC_R = 41,
    kTexFormatEAC_R_SIGNED = 42,
    kTexFormatEAC_RG = 43,
    kTexFormatEAC_RG_SIGNED = 44,
    kTexFormatETC2_RGB = 45,
    kTexFormatETC2_RGBA1 = 46,
    kTexFormatETC2_RGBA8 = 47,
    kTexFormatASTC_RGB_4x4 = 48,
    kTexFormatASTC_RGB_5x5 = 49,
    kTexFormatASTC_RGB_6x6 = 50,
    kTexFormatASTC_RGB_8x8 = 51,
    kTexFormatASTC_RGB_10x10 = 52,
    kTexFormatASTC_RGB_12x12 = 53,
    kTexFormatASTC_RGBA_4x4 = 54,
    kTexFormatASTC_RGBA_5x5 = 55,
    kTexFormatASTC_RGBA_6x6 = 56,
    kTexFormatASTC_RGBA_8x8 = 57,
    kTexFormatASTC_RGBA_10x10 = 58,
    kTexFormatASTC_RGBA_12x12 = 59
};
static_assert(kTexFormatASTC_RGBA_12x12 + 1 == kTextureFormatCount, "the capability table has one flag per format");

// Render-target formats (valid 0-20). kRTFormatDepth (1), kRTFormatDefault (7)
// and kRTFormatDefaultHDR (9) are named with the capability record.
typedef int RenderTextureFormat;
enum : int
{
    kRTFormatARGB32 = 0,
    kRTFormatARGBHalf = 2,
    kRTFormatShadowmap = 3,
    kRTFormatRGB565 = 4,
    kRTFormatARGB4444 = 5,
    kRTFormatARGB1555 = 6,
    kRTFormatARGB2101010 = 8,
    kRTFormatARGB64 = 10,
    kRTFormatARGBFloat = 11,
    kRTFormatRGFloat = 12,
    kRTFormatRGHalf = 13,
    kRTFormatRFloat = 14,
    kRTFormatRHalf = 15,
    kRTFormatR8 = 16,
    kRTFormatARGBInt = 17,
    kRTFormatRGInt = 18,
    kRTFormatRInt = 19,
    kRTFormatBGRA32 = 20
};
static_assert(kRTFormatBGRA32 + 1 == kRenderTextureFormatCount, "the capability table has one flag per format");

// Depth-buffer formats of render textures: none, 16 bits, 24 bits with 8 of
// stencil.
enum DepthBufferFormat : int
{
    kDepthFormatNone = 0,
    kDepthFormat16 = 1,
    kDepthFormat24 = 2
};

bool IsValidTextureFormat(int format);
bool IsCompressedTextureFormat(int format);
bool HasAlphaTextureFormat(int format);
bool IsATCTextureFormat(int format);
bool IsTextureFormatGroup38To40(int format);
// 0 for the compressed formats and every other value.
int GetBytesPerPixel(int format);
int GetRowSize(int width, int format);
// The block edge upload sizes are rounded to: 4 for the 4 x 4 block formats,
// 1 otherwise (PVRTC and ASTC included).
int GetTextureFormatBlockDimension(int format);
// The texel count each axis of a mip level is padded to before software
// decompression.
int GetDecompressAlignment(int format);
// Bytes allocated after texel data: none for compressed formats, else one
// pixel.
int GetTextureDataTailPadding(int format);

bool IsDepthRTFormat(RenderTextureFormat format);
int GetRenderTextureBytesPerPixel(RenderTextureFormat format);
// Depth bytes per pixel of a depth-buffer format (0, 2, 4), the format for
// a scripted depth in bits, and the bits a format reads back as.
int GetDepthBufferBytesPerPixel(int depthFormat);
int DepthBitsToDepthFormat(int bits);
int DepthFormatToDepthBits(int depthFormat);

// A side of a texture that is a power of two (1, 2, 4, ...).
inline bool IsPowerOfTwo(int value)
{
    return value > 0 && (value & (value - 1)) == 0;
}

// The smallest power of two not below a side: 1 for sides below 2, and no
// more than 2^30.
inline int NextPowerOfTwoSide(int value)
{
    int p = 1;
    while (p < value && p < (1 << 30))
        p <<= 1;
    return p;
}

// Whether the device may take a texture at a size that is not a power of
// two: with mip maps only under full support (npot 2), without under 1 or 2.
bool HasNPOTSupport(bool mipMapped);
// The size one axis gets on the device: rounded up to the block edge, then
// to a power of two for a compressed format under restricted support (npot
// at most 1) or wherever HasNPOTSupport(mipMapped) is false.
int GetUploadSize(int format, int size, bool mipMapped);
