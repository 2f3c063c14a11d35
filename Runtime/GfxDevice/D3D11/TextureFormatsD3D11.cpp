/*
 * Maps engine texture formats to DXGI ones and does the size and texel work that follows from the
 * choice. GetTextureFormatD3D11 pairs a linear with an sRGB format for the feature level,
 * GetTextureDXGIFormat takes one of the two by colour space, and GetGDICompatibleFormat can then
 * change the channel order. The resulting value drives the row pitch and the format tests, while
 * ConvertTexelsToRGBA8 rewrites the texels of formats stored as 32 bits. No state is kept between
 * calls.
 */
#include "Runtime/GfxDevice/D3D11/TextureFormatsD3D11.h"

#include "Runtime/Textures/Images/Image.h"
#include "Runtime/Textures/TextureFormat.h"

TextureFormatD3D11 GetTextureFormatD3D11(int textureFormat, int featureLevelIndex)
{
    const TextureFormatD3D11 rgba = {kDXGIFormatR8G8B8A8UNorm, kDXGIFormatR8G8B8A8UNormSRGB, true};
    // The same format in both columns: a one-channel texture expanded to RGBA gets no sRGB
    // decoding, just as its native A8 or R16 format gets none.
    const TextureFormatD3D11 rgbaLinear = {kDXGIFormatR8G8B8A8UNorm, kDXGIFormatR8G8B8A8UNorm, true};
    switch (textureFormat)
    {
    case kTexFormatAlpha8:
        if (featureLevelIndex < 3)
            return rgbaLinear;
        return {kDXGIFormatA8UNorm, kDXGIFormatA8UNorm, false};
    case kTexFormatARGB4444:
    case kTexFormatRGB24:
    case kTexFormatRGBA32:
    case kTexFormatARGB32:
    case kTexFormatRGB565:
    case kTexFormatBGR24:
    case kTexFormatRGBA4444:
        return rgba;
    case kTexFormatAlphaLum16:
        // Index 0 is level 9.1 alone, so 9.2 (index 1) already gets R16, while Alpha8 above has to
        // wait for index 3.
        if (featureLevelIndex < 1)
            return rgbaLinear;
        return {kDXGIFormatR16UNorm, kDXGIFormatR16UNorm, false};
    case kTexFormatDXT1:
        return {kDXGIFormatBC1UNorm, kDXGIFormatBC1UNormSRGB, false};
    case kTexFormatDXT3:
        return {kDXGIFormatBC2UNorm, kDXGIFormatBC2UNormSRGB, false};
    case kTexFormatDXT5:
        return {kDXGIFormatBC3UNorm, kDXGIFormatBC3UNormSRGB, false};
    case kTexFormatBGRA32:
        return {kDXGIFormatB8G8R8A8UNorm, kDXGIFormatB8G8R8A8UNorm, false};
    default:
        return {};
    }
}

uint32_t GetTextureDXGIFormat(int textureFormat, int featureLevelIndex, int colorSpace)
{
    const TextureFormatD3D11 f = GetTextureFormatD3D11(textureFormat, featureLevelIndex);
    return colorSpace == 1 || colorSpace == 2 ? f.srgb : f.linear;
}

uint32_t GetGDICompatibleFormat(uint32_t dxgiFormat)
{
    if (dxgiFormat == kDXGIFormatR8G8B8A8UNorm)
        return kDXGIFormatB8G8R8A8UNorm;
    if (dxgiFormat == kDXGIFormatR8G8B8A8UNormSRGB)
        return kDXGIFormatB8G8R8A8UNormSRGB;
    return dxgiFormat;
}

bool IsDXGIFormatRGBA8(uint32_t dxgiFormat)
{
    return dxgiFormat == kDXGIFormatR8G8B8A8UNorm || dxgiFormat == kDXGIFormatR8G8B8A8UNormSRGB;
}

bool IsDXGIFormatBlockCompressed(uint32_t dxgiFormat)
{
    // The range also takes in 73 and 76, which have no constant here and for which GetDXGIRowPitch
    // gives 0.
    return dxgiFormat >= kDXGIFormatBC1UNorm && dxgiFormat <= kDXGIFormatBC3UNormSRGB;
}

uint32_t GetDXGIRowPitch(uint32_t dxgiFormat, int width)
{
    const uint32_t w = width < 1 ? 1u : uint32_t(width);
    switch (dxgiFormat)
    {
    case kDXGIFormatA8UNorm:
        return w;
    case kDXGIFormatR16UNorm:
        return 2 * w;
    case kDXGIFormatR8G8B8A8UNorm:
    case kDXGIFormatR8G8B8A8UNormSRGB:
    case kDXGIFormatB8G8R8A8UNorm:
    case kDXGIFormatB8G8R8A8UNormSRGB:
        return 4 * w;
    case kDXGIFormatBC1UNorm:
    case kDXGIFormatBC1UNormSRGB:
        // A partly covered block counts whole: width 5 gives (5 + 3) / 4 = 2 blocks, so 16 bytes
        // here and 32 for the 16-byte blocks below.
        return 8 * ((w + 3) / 4);
    case kDXGIFormatBC2UNorm:
    case kDXGIFormatBC2UNormSRGB:
    case kDXGIFormatBC3UNorm:
    case kDXGIFormatBC3UNormSRGB:
        return 16 * ((w + 3) / 4);
    default:
        return 0;
    }
}

bool ConvertTexelsToRGBA8(const uint8_t* source, int sourceRowBytes, int textureFormat, int width, int height,
                          uint8_t* destination, int destinationRowBytes, bool swapRB)
{
    if (width <= 0 || height <= 0 || source == nullptr || destination == nullptr)
        return false;
    // Expanded by hand, ahead of the blit. swapRB plays no part, since red, green and blue get the
    // same value.
    if (textureFormat == kTexFormatAlphaLum16)
    {
        // The high byte of each little-endian texel as grey, opaque.
        for (int y = 0; y < height; ++y)
        {
            const uint8_t* s = source + ptrdiff_t(y) * sourceRowBytes;
            uint8_t* d = destination + ptrdiff_t(y) * destinationRowBytes;
            for (int x = 0; x < width; ++x)
            {
                // A texel of 0xAB12 lies in memory as 12 AB, so offset 1 gives 0xAB and the low
                // byte is dropped.
                const uint8_t grey = s[2 * x + 1];
                d[4 * x] = d[4 * x + 1] = d[4 * x + 2] = grey;
                d[4 * x + 3] = 255;
            }
        }
        return true;
    }
    if (!IsBlittableFormat(textureFormat))
        return false;
    // ImageReference takes a mutable pointer, hence the cast; this one is used just as the blit's
    // source.
    ImageReference from(width, height, sourceRowBytes, TextureFormat(textureFormat), const_cast<uint8_t*>(source));
    ImageReference to(width, height, destinationRowBytes, swapRB ? kTexFormatBGRA32 : kTexFormatRGBA32, destination);
    to.BlitImage(from);
    return true;
}
