/*
 * Reads and writes single pixels, rectangles and bilinear samples of raw texel data as colours.
 * The public functions check format, sizes and data, and wrap or clamp coordinates or refuse a
 * rectangle outside the image, because ReadPixel and WritePixel below them check nothing. Refused
 * formats and rectangles are reported through ErrorString, while missing data fails silently. Rows
 * are taken as tightly packed, with no padding between them. More formats can be read than
 * written: DXT is decoded on reading, a block per pixel in ReadPixel and a block row at a time in
 * GetImagePixels.
 */
#include "Runtime/Textures/Images/ImagePixels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Core/Memory/dynamic_array.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/Textures/Images/ImageDecompression.h"

const char* const kUnsupportedGetPixelFormatMessage =
    "Unsupported texture format - needs to be ARGB32, RGBA32, BGRA32, RGB24, Alpha8 or DXT";
const char* const kUnsupportedSetPixelFormatMessage =
    "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24 or Alpha8";

namespace
{
// A DXT rectangle's decoded block row stays on the stack below this many pixels.
const int kStackPixels = 500;

inline bool IsDXT(int format)
{
    return format == kTexFormatDXT1 || format == kTexFormatDXT3 || format == kTexFormatDXT5;
}

// The formats GetImagePixel32 reads.
bool CanGetPixel32(int format)
{
    switch (format)
    {
    case kTexFormatAlpha8: case kTexFormatARGB4444: case kTexFormatRGBA4444: case kTexFormatRGB24:
    case kTexFormatRGBA32: case kTexFormatARGB32: case kTexFormatBGRA32: case kTexFormatRGB565:
    case kTexFormatDXT1: case kTexFormatDXT3: case kTexFormatDXT5:
        return true;
    default:
        return false;
    }
}

// The formats GetImagePixels reads (the 4-bit ones are not among them).
bool CanGetPixels(int format)
{
    return CanGetPixel32(format) && format != kTexFormatARGB4444 && format != kTexFormatRGBA4444;
}

bool CanSetPixel(int format)
{
    // Each format listed needs its own case in WritePixel, whose default writes nothing and
    // reports nothing.
    switch (format)
    {
    case kTexFormatAlpha8: case kTexFormatRGB24: case kTexFormatRGBA32: case kTexFormatARGB32:
    case kTexFormatRGB565:
        return true;
    default:
        return false;
    }
}

// An uncompressed pixel, already in range, by the read rules.
ColorRGBA32 ReadUncompressed(const uint8_t* p, int format)
{
    switch (format)
    {
    case kTexFormatAlpha8: return ColorRGBA32(255, 255, 255, p[0]);
    // The 4-bit channels as stored: low nibbles widened by 17, high nibbles
    // kept in place.
    case kTexFormatARGB4444:
        // Bytes 0x4B, 0xF8 read as red 8 * 17 = 136, green 64, blue 11 * 17 = 187 and alpha 240. A
        // full high nibble therefore reads as 240, not 255.
        return ColorRGBA32(uint8_t((p[1] & 15) * 17), uint8_t(p[0] & 0xF0), uint8_t((p[0] & 15) * 17),
                           uint8_t(p[1] & 0xF0));
    case kTexFormatRGBA4444:
        return ColorRGBA32(uint8_t(p[1] & 0xF0), uint8_t((p[1] & 15) * 17), uint8_t(p[0] & 0xF0),
                           uint8_t((p[0] & 15) * 17));
    case kTexFormatRGB24: return ColorRGBA32(p[0], p[1], p[2], 255);
    case kTexFormatRGBA32: return ColorRGBA32(p[0], p[1], p[2], p[3]);
    case kTexFormatARGB32: return ColorRGBA32(p[1], p[2], p[3], p[0]);
    case kTexFormatBGRA32: return ColorRGBA32(p[2], p[1], p[0], p[3]);
    case kTexFormatRGB565:
    {
        const int c = p[0] | p[1] << 8;
        const int r = c >> 11, g = (c >> 5) & 63, b = c & 31;
        return ColorRGBA32(uint8_t(r << 3 | r >> 2), uint8_t(g << 2 | g >> 4), uint8_t(b << 3 | b >> 2), 255);
    }
    default: return ColorRGBA32(255, 255, 255, 255);
    }
}

// Pixel (x, y), both in range, of a supported format.
ColorRGBA32 ReadPixel(const uint8_t* data, int width, int format, int x, int y)
{
    if (IsDXT(format))
    {
        // Finds the block, then the pixel inside it. In an image 10 wide there are 3 blocks per
        // row, so pixel (5, 6) is in block 1 * 3 + 1 = 4 at column 1, row 2, byte offset 36.
        const int blocksX = (width + 3) / 4;
        const size_t block = size_t(y / 4) * size_t(blocksX) + size_t(x / 4);
        uint8_t pixels[64];
        DecodeDXTBlock(format, data + block * size_t(GetBlockBytes(format)), pixels);
        const uint8_t* p = pixels + ((y % 4) * 4 + x % 4) * 4;
        return ColorRGBA32(p[0], p[1], p[2], p[3]);
    }
    const int bpp = GetBytesPerPixel(format);
    return ReadUncompressed(data + (size_t(y) * size_t(width) + size_t(x)) * size_t(bpp), format);
}

inline ColorRGBA ToFloat(const ColorRGBA32& c)
{
    return ColorRGBA(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
}

inline uint32_t ToSteps(float c, float steps)
{
    const float saturated = c >= 0.0f ? (c <= 1.0f ? c : 1.0f) : 0.0f; // NaN counts as 0
    // Adding 0.5 before the cut rounds to the nearest step: 0.5 of 255 steps gives 128, and 1
    // gives 255 without reaching 256.
    return uint32_t(saturated * steps + 0.5f);
}

// Pixel (x, y), both in range, of a format CanSetPixel accepts.
void WritePixel(uint8_t* data, int width, int format, int x, int y, const ColorRGBA& color)
{
    uint8_t* p = data + (size_t(y) * size_t(width) + size_t(x)) * size_t(GetBytesPerPixel(format));
    const uint8_t r = uint8_t(ToSteps(color.r, 255)), g = uint8_t(ToSteps(color.g, 255)),
                  b = uint8_t(ToSteps(color.b, 255)), a = uint8_t(ToSteps(color.a, 255));
    switch (format)
    {
    case kTexFormatAlpha8: p[0] = a; break;
    case kTexFormatRGB24: p[0] = r; p[1] = g; p[2] = b; break;
    case kTexFormatRGBA32: p[0] = r; p[1] = g; p[2] = b; p[3] = a; break;
    case kTexFormatARGB32: p[0] = a; p[1] = r; p[2] = g; p[3] = b; break;
    case kTexFormatRGB565:
    {
        // Quantised from the float colour and not from the 8-bit values above, which would round
        // twice. Red 1, green 0.5, blue 0 gives 31, 32, 0, or 0xFC00, stored low byte first as
        // ReadUncompressed expects.
        const uint32_t v = ToSteps(color.r, 31) << 11 | ToSteps(color.g, 63) << 5 | ToSteps(color.b, 31);
        p[0] = uint8_t(v);
        p[1] = uint8_t(v >> 8);
        break;
    }
    default: break;
    }
}

// The integer part (toward minus infinity) of a sample coordinate, brought
// into int range first; NaN counts as 0.
int SampleCoordinate(double x, int size, bool clamp)
{
    if (!(x == x) || size <= 0)
        return 0;
    const double whole = std::floor(x);
    // The limits lie one step outside the image on purpose. The caller also reads the next texel,
    // and from -1 both positions clamp to texel 0; a limit of 0 would wrongly blend in texel 1.
    if (clamp)
        return int(std::clamp(whole, -1.0, double(size)));
    // An infinite coordinate wraps to no texel in particular: the first.
    if (!std::isfinite(whole))
        return 0;
    // fmod keeps the sign, so -5 with size 4 gives -1, which WrapOrClampCoordinate later brings
    // into range. The reduction makes huge coordinates fit an int.
    return int(std::fmod(whole, double(size)));
}
} // namespace

int WrapOrClampCoordinate(int c, int size, bool clamp)
{
    if (size <= 0)
        return 0;
    if (clamp)
        return std::clamp(c, 0, size - 1);
    // A negative coordinate is lifted by enough whole sizes to be positive before the remainder:
    // -5 with size 4 gains 2 * 4 and becomes 3, and -8 gains 12 and becomes 0. The 64-bit type
    // keeps the lowest int from overflowing.
    int64_t v = c;
    if (v < 0)
        v += (1 - v / size) * int64_t(size);
    return int(v % size);
}

ColorRGBA32 GetImagePixel32(const uint8_t* data, int width, int height, int format, int x, int y, bool clamp)
{
    // The format is checked before the data, so an unsupported one is reported even for an image
    // without pixels. Both failures return opaque white.
    if (!CanGetPixel32(format))
    {
        ErrorString(kUnsupportedGetPixelFormatMessage);
        return ColorRGBA32(255, 255, 255, 255);
    }
    if (!data || width <= 0 || height <= 0)
        return ColorRGBA32(255, 255, 255, 255);
    return ReadPixel(data, width, format, WrapOrClampCoordinate(x, width, clamp),
                     WrapOrClampCoordinate(y, height, clamp));
}

void SetImagePixel(uint8_t* data, int width, int height, int format, int x, int y, bool clamp,
                   const ColorRGBA& color)
{
    if (!CanSetPixel(format))
    {
        ErrorString(kUnsupportedSetPixelFormatMessage);
        return;
    }
    if (!data || width <= 0 || height <= 0)
        return;
    WritePixel(data, width, format, WrapOrClampCoordinate(x, width, clamp), WrapOrClampCoordinate(y, height, clamp),
               color);
}

bool GetImagePixels(const uint8_t* data, int imageWidth, int imageHeight, int format, int x, int y, int width,
                    int height, ColorRGBA* out)
{
    // Returns at once, so the later `x + width - 1` and `y + height - 1` can't fall before the
    // rectangle's start.
    if (width < 1 || height < 1)
    {
        ErrorString("Width and height must be positive");
        return false;
    }
    // Of several failing checks the last in this order is the one reported.
    std::string failure;
    if (x < 0)
        failure = Format("Texture rectangle is out of bounds (%d < 0)", x);
    if (y < 0)
        failure = Format("Texture rectangle is out of bounds (%d < 0)", y);
    // Summed in 64 bits, since x near the int limit plus the width would otherwise overflow and
    // could pass the test.
    if (int64_t(x) + width > imageWidth)
        failure = Format("Texture rectangle is out of bounds (%d + %d > %d)", x, width, imageWidth);
    if (int64_t(y) + height > imageHeight)
        failure = Format("Texture rectangle is out of bounds (%d + %d > %d)", y, height, imageHeight);
    if (!failure.empty())
    {
        ErrorString(failure);
        return false;
    }
    if (!CanGetPixels(format))
    {
        ErrorString(kUnsupportedGetPixelFormatMessage);
        return false;
    }
    if (!data)
        return false;
    // Uncompressed pixels are read one by one, and the output is packed row by row with the
    // rectangle's width.
    if (!IsDXT(format))
    {
        for (int row = 0; row < height; ++row)
            for (int column = 0; column < width; ++column)
                *out++ = ToFloat(ReadPixel(data, imageWidth, format, x + column, y + row));
        return true;
    }

    // Block by block row: the blocks under the rectangle's columns, decoded
    // side by side, then the asked pixels taken out.
    const int blocksX = (imageWidth + 3) / 4, blockBytes = GetBlockBytes(format);
    // For x = 6 and width 5 the columns 6 to 10 touch blocks 1 and 2, so 8 pixels are decoded
    // across.
    const int firstBlock = x / 4, lastBlock = (x + width - 1) / 4;
    const int pixelsAcross = (lastBlock - firstBlock + 1) * 4;
    uint8_t stackRow[kStackPixels * 4];
    dynamic_array<uint8_t> heapRow(kMemTempAlloc);
    uint8_t* decoded = stackRow;
    // A decoded block row is 4 pixels high, and the test counts all its pixels. 124 across is 496
    // pixels, or 1984 bytes, and fits the 2000-byte stack array; 128 across is 512 pixels and goes
    // to the heap.
    if (pixelsAcross * 4 >= kStackPixels)
    {
        heapRow.resize_uninitialized(size_t(pixelsAcross) * 16);
        decoded = heapRow.data();
    }
    for (int by = y / 4; by <= (y + height - 1) / 4; ++by)
    {
        // Starts at the first block under the rectangle; the blocks to its left are skipped
        // without decoding.
        const uint8_t* blocks = data + (size_t(by) * size_t(blocksX) + size_t(firstBlock)) * size_t(blockBytes);
        uint8_t pixels[64];
        for (int b = 0; b <= lastBlock - firstBlock; ++b)
        {
            DecodeDXTBlock(format, blocks + size_t(b) * size_t(blockBytes), pixels);
            for (int row = 0; row < 4; ++row)
                std::memcpy(decoded + (size_t(row) * size_t(pixelsAcross) + size_t(b) * 4) * 4, pixels + row * 16, 16);
        }
        // Cuts the block row to the rectangle. With y = 3 and height 3, block row 0 supplies image
        // row 3 and block row 1 supplies rows 4 and 5.
        const int rowBegin = std::max(y, by * 4), rowEnd = std::min(y + height, by * 4 + 4);
        for (int row = rowBegin; row < rowEnd; ++row)
            for (int column = x; column < x + width; ++column)
            {
                // `decoded` begins at the first block's corner, not at the rectangle's, so both
                // coordinates are taken relative to that corner.
                const uint8_t* p = decoded + (size_t(row - by * 4) * size_t(pixelsAcross) +
                                              size_t(column - firstBlock * 4)) * 4;
                out[size_t(row - y) * size_t(width) + size_t(column - x)] =
                    ToFloat(ColorRGBA32(p[0], p[1], p[2], p[3]));
            }
    }
    return true;
}

bool SetImagePixels(uint8_t* data, int imageWidth, int imageHeight, int format, int x, int y, int width, int height,
                    int colorCount, const ColorRGBA* colors)
{
    // These formats are refused ahead of the size checks. Others that can't be written are
    // reported only after the size, the array and the rectangle have passed.
    if (IsCompressedTextureFormat(format) || (format >= 30 && format <= 59))
    {
        ErrorString(kUnsupportedSetPixelFormatMessage);
        return false;
    }
    if (width < 1 || height < 1)
    {
        ErrorString("Width and height must be positive");
        return false;
    }
    // In 32 bits, 65536 x 65536 would wrap to 0 and pass as a small count.
    const int64_t count = int64_t(width) * int64_t(height);
    if (count > 0x7FFFFFFF || count > colorCount)
    {
        ErrorString("Array size must be at least width*height");
        return false;
    }
    if (x < 0 || y < 0 || int64_t(x) + width > imageWidth || int64_t(y) + height > imageHeight)
    {
        ErrorString("Texture rectangle is out of bounds");
        return false;
    }
    if (!CanSetPixel(format))
    {
        ErrorString(kUnsupportedSetPixelFormatMessage);
        return false;
    }
    if (!data)
        return false;
    // Colours are consumed row by row from the rectangle's first row; surplus ones are ignored.
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
            WritePixel(data, imageWidth, format, x + column, y + row, *colors++);
    return true;
}

ColorRGBA GetImagePixelBilinear(const uint8_t* data, int width, int height, int format, bool clamp, float u,
                                float v)
{
    if (!CanGetPixel32(format))
    {
        ErrorString(kUnsupportedGetPixelFormatMessage);
        return ColorRGBA(1, 1, 1, 1);
    }
    if (!data || width <= 0 || height <= 0)
        return ColorRGBA(1, 1, 1, 1);
    // There is no half-texel shift: a coordinate of x / width hits texel x exactly. With width 4,
    // u = 0.375 gives 1.5, an equal blend of texels 1 and 2.
    const float fx = u * float(width), fy = v * float(height);
    const int x = SampleCoordinate(fx, width, clamp), y = SampleCoordinate(fy, height, clamp);
    // The fraction comes from the unreduced coordinate, which wrapping by whole sizes doesn't
    // change. An infinite or NaN coordinate would make it NaN, so the weight is then 0.
    const float tx = std::isfinite(fx) ? fx - std::floor(fx) : 0.0f;
    const float ty = std::isfinite(fy) ? fy - std::floor(fy) : 0.0f;
    // Each neighbour is wrapped or clamped on its own, so x + 1 at the right edge becomes column 0
    // when wrapping and stays on the last column when clamping.
    auto at = [&](int px, int py) {
        return ToFloat(ReadPixel(data, width, format, WrapOrClampCoordinate(px, width, clamp),
                                 WrapOrClampCoordinate(py, height, clamp)));
    };
    // Blends along x in rows y and y + 1 first, then between the two rows by `ty`.
    const ColorRGBA bottom = at(x, y) * (1.0f - tx) + at(x + 1, y) * tx;
    const ColorRGBA top = at(x, y + 1) * (1.0f - tx) + at(x + 1, y + 1) * tx;
    return bottom * (1.0f - ty) + top * ty;
}
