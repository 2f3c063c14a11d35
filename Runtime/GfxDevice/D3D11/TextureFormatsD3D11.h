#pragma once

// Which DXGI format a TextureFormat becomes on the Direct3D 11 device, and
// the conversion of the formats kept as 32-bit RGBA there. Levels 9.x have
// no A8 textures and level 9.1 no R16 ones: those go up as RGBA too (R16 as
// grey from each texel's high byte, alpha 255).
//
// The DXGI values are those of the API's format enumeration.

#include <cstddef>
#include <cstdint>

constexpr uint32_t kDXGIFormatUnknown = 0;
constexpr uint32_t kDXGIFormatR8G8B8A8UNorm = 28;
constexpr uint32_t kDXGIFormatR8G8B8A8UNormSRGB = 29;
constexpr uint32_t kDXGIFormatR16UNorm = 56;
constexpr uint32_t kDXGIFormatA8UNorm = 65;
constexpr uint32_t kDXGIFormatBC1UNorm = 71, kDXGIFormatBC1UNormSRGB = 72;
constexpr uint32_t kDXGIFormatBC2UNorm = 74, kDXGIFormatBC2UNormSRGB = 75;
constexpr uint32_t kDXGIFormatBC3UNorm = 77, kDXGIFormatBC3UNormSRGB = 78;
constexpr uint32_t kDXGIFormatB8G8R8A8UNorm = 87;
constexpr uint32_t kDXGIFormatB8G8R8A8UNormSRGB = 91;

struct TextureFormatD3D11
{
    uint32_t linear = kDXGIFormatUnknown;
    uint32_t srgb = kDXGIFormatUnknown;
    bool converted = false; // expanded to R8G8B8A8 on upload
};

// featureLevelIndex: 0 for 9.1 up to 5 for 11.0.
TextureFormatD3D11 GetTextureFormatD3D11(int textureFormat, int featureLevelIndex);
// The sRGB column for colour spaces 1 and 2.
uint32_t GetTextureDXGIFormat(int textureFormat, int featureLevelIndex, int colorSpace);
// GDI-compatible textures: R8G8B8A8 formats become B8G8R8A8.
uint32_t GetGDICompatibleFormat(uint32_t dxgiFormat);
bool IsDXGIFormatRGBA8(uint32_t dxgiFormat);
bool IsDXGIFormatBlockCompressed(uint32_t dxgiFormat);
// Bytes of one row (of blocks for block formats) of a width; 0 for unknown.
uint32_t GetDXGIRowPitch(uint32_t dxgiFormat, int width);

// Converts width x height texels of the engine format into R, G, B, A bytes
// (or B, G, R, A with swapRB); false for a format that has no conversion.
bool ConvertTexelsToRGBA8(const uint8_t* source, int sourceRowBytes, int textureFormat, int width, int height,
                          uint8_t* destination, int destinationRowBytes, bool swapRB = false);
