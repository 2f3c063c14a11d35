// DXT colour blocks keep their 3-colour mode (color0 <= color1: the mean and
// transparent black) in all three formats, and DXT5 alphas are rounded
// ((7 - k) a0 + k a1 + 3) / 7 and ((5 - k) a0 + k a1 + 2) / 5: the engine's
// decoders have always done so, and pixel reads of stored textures depend on
// it. Some drivers decode DXT3/5 colour blocks with four colours always and
// truncate the alphas; this is deliberate.

#include "Runtime/Textures/Images/ImageDecompression.h"

#include <algorithm>
#include <cstring>

namespace
{
// Assembles the value low byte first, so the result doesn't depend on the host's byte order.
inline uint16_t Read16(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}

// A 5:6:5 value widened to 8 bits per channel, alpha 255.
inline void Expand565(uint16_t c, uint8_t* out)
{
    // The top bits of each channel are repeated in the freed low bits, so both ends of the range
    // are exact: 5-bit 31 becomes 248 | 7 = 255 and 0 stays 0, while 16 becomes 128 | 4 = 132.
    const int r = c >> 11, g = (c >> 5) & 63, b = c & 31;
    out[0] = uint8_t(r << 3 | r >> 2);
    out[1] = uint8_t(g << 2 | g >> 4);
    out[2] = uint8_t(b << 3 | b >> 2);
    out[3] = 255;
}

// The colour block (8 bytes) into 16 pixels.
void DecodeColorBlock(const uint8_t* block, uint8_t* pixels)
{
    uint8_t colors[4][4];
    const uint16_t c0 = Read16(block), c1 = Read16(block + 2);
    Expand565(c0, colors[0]);
    Expand565(c1, colors[1]);
    // The order of the two raw 16-bit values selects the mode. Red 0xF800 before blue 0x001F gives
    // the blends (170, 0, 85) and (85, 0, 170); with the two swapped, entry 2 is (127, 0, 127) and
    // entry 3 is black with alpha 0.
    if (c1 < c0)
        for (int c = 0; c < 3; ++c)
        {
            colors[2][c] = uint8_t((2 * colors[0][c] + colors[1][c]) / 3);
            colors[3][c] = uint8_t((colors[0][c] + 2 * colors[1][c]) / 3);
        }
    else
        for (int c = 0; c < 3; ++c)
        {
            colors[2][c] = uint8_t((colors[0][c] + colors[1][c]) >> 1);
            colors[3][c] = 0;
        }
    colors[2][3] = 255;
    colors[3][3] = c1 < c0 ? 255 : 0;
    for (int row = 0; row < 4; ++row)
    {
        // One byte per pixel row, the leftmost pixel in the lowest two bits: 0xE4 picks entries 0,
        // 1, 2, 3 from left to right.
        const uint8_t bits = block[4 + row];
        for (int x = 0; x < 4; ++x)
            std::memcpy(pixels + (row * 4 + x) * 4, colors[(bits >> (2 * x)) & 3], 4);
    }
}

// Writes only the fourth byte of each pixel, so the colours must already be there. Two pixels
// share a byte, low nibble first: 0x5A gives alpha 10 * 17 = 170, then 5 * 17 = 85.
void DecodeDXT3Alpha(const uint8_t* block, uint8_t* pixels)
{
    for (int i = 0; i < 16; ++i)
    {
        const int nibble = (block[i / 2] >> ((i & 1) * 4)) & 15;
        pixels[i * 4 + 3] = uint8_t(nibble * 17);
    }
}

void DecodeDXT5Alpha(const uint8_t* block, uint8_t* pixels)
{
    int alphas[8];
    alphas[0] = block[0];
    alphas[1] = block[1];
    // A larger first endpoint means six blends between the two. With 255 and 0, entry 2 is (6 *
    // 255 + 3) / 7 = 219 and entry 7 is (255 + 3) / 7 = 36.
    if (alphas[1] < alphas[0])
        for (int k = 1; k <= 6; ++k)
            alphas[k + 1] = ((7 - k) * alphas[0] + k * alphas[1] + 3) / 7;
    else
    {
        // Equal or ascending endpoints leave four blends, and the last two entries are the fixed
        // values 0 and 255. With 0 and 255, entry 2 is 257 / 5 = 51.
        for (int k = 1; k <= 4; ++k)
            alphas[k + 1] = ((5 - k) * alphas[0] + k * alphas[1] + 2) / 5;
        alphas[6] = 0;
        alphas[7] = 255;
    }
    for (int group = 0; group < 2; ++group)
    {
        // After the two endpoints come two groups of three bytes. Each group is read as one 24-bit
        // little-endian number holding eight 3-bit indices, which cover two pixel rows.
        const uint8_t* p = block + 2 + group * 3;
        const uint32_t bits = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
        for (int i = 0; i < 8; ++i)
            pixels[(group * 8 + i) * 4 + 3] = uint8_t(alphas[(bits >> (3 * i)) & 7]);
    }
}

// What a block missing from the source decodes as.
const uint8_t kZeroBlock[16] = {};

// The block at `source`, or zero bytes when it is not wholly before `end`.
inline const uint8_t* BlockOrZero(const uint8_t* source, const uint8_t* end, int blockBytes)
{
    // The callers advance `source` for each block whether or not data is left, so a negative
    // difference must select the zero block too. With 7 bytes left of an 8-byte block, none of the
    // 7 are used.
    return end - source >= blockBytes ? source : kZeroBlock;
}

// Whole blocks into the destination.
template <typename DecodeBlock>
void DecodeBlocks(int width, int height, const uint8_t* source, const uint8_t* end, int blockBytes, int destWidth,
                  uint8_t* destination, DecodeBlock decode)
{
    // There is no clipping here: a 6 x 6 image writes 8 x 8 pixels, so the caller must have
    // checked the destination's size first.
    const int blocksX = (width + 3) / 4, blocksY = (height + 3) / 4;
    uint8_t pixels[64];
    for (int by = 0; by < blocksY; ++by)
        for (int bx = 0; bx < blocksX; ++bx, source += blockBytes)
        {
            decode(BlockOrZero(source, end, blockBytes), pixels);
            for (int row = 0; row < 4; ++row)
                std::memcpy(destination + (size_t(by * 4 + row) * size_t(destWidth) + size_t(bx) * 4) * 4,
                            pixels + row * 16, 16);
        }
}

// Blocks clipped to the destination.
template <typename DecodeBlock>
void DecodeBlocksClipped(int width, int height, const uint8_t* source, const uint8_t* end, int blockBytes,
                         int destWidth, int destHeight, uint8_t* destination, DecodeBlock decode)
{
    const int blocksX = (width + 3) / 4, blocksY = (height + 3) / 4;
    uint8_t pixels[64];
    for (int by = 0; by < blocksY; ++by)
        for (int bx = 0; bx < blocksX; ++bx, source += blockBytes)
        {
            // For a destination 6 pixels wide, the second block of a row keeps min(4, 6 - 4) = 2
            // columns.
            const int columns = std::min(4, destWidth - bx * 4), rows = std::min(4, destHeight - by * 4);
            // Skipping a block still runs the loop's `source += blockBytes`, so the blocks after
            // it are read from the right place.
            if (columns <= 0 || rows <= 0)
                continue;
            decode(BlockOrZero(source, end, blockBytes), pixels);
            for (int row = 0; row < rows; ++row)
                std::memcpy(destination + (size_t(by * 4 + row) * size_t(destWidth) + size_t(bx) * 4) * 4,
                            pixels + row * 16, size_t(columns) * 4);
        }
}
} // namespace

// Covers more formats than the decoders accept, so a nonzero result doesn't mean that the format
// can be decoded.
int GetBlockBytes(int format)
{
    switch (format)
    {
    case kTexFormatDXT1: case kTexFormatETC_RGB4: case kTexFormatATC_RGB4: case kTexFormatEAC_R:
    case kTexFormatEAC_R_SIGNED: case kTexFormatETC2_RGB: case kTexFormatETC2_RGBA1:
        return 8;
    case kTexFormatDXT3: case kTexFormatDXT5: case kTexFormatATC_RGBA8: case kTexFormatEAC_RG:
    case kTexFormatEAC_RG_SIGNED: case kTexFormatETC2_RGBA8:
        return 16;
    default:
        return 0;
    }
}

bool DecodeDXTBlock(int format, const uint8_t* block, uint8_t* pixels)
{
    switch (format)
    {
    case kTexFormatDXT1:
        DecodeColorBlock(block, pixels);
        return true;
    case kTexFormatDXT3:
        // The colour half is the second 8 bytes. It has to be decoded first because
        // DecodeColorBlock writes all four bytes of a pixel, and its alpha would otherwise replace
        // the one from the alpha half.
        DecodeColorBlock(block + 8, pixels);
        DecodeDXT3Alpha(block, pixels);
        return true;
    case kTexFormatDXT5:
        DecodeColorBlock(block + 8, pixels);
        DecodeDXT5Alpha(block, pixels);
        return true;
    default:
        return false;
    }
}

bool CanDecompressTextureFormat(int format)
{
    // Must list the same formats as the switch in DecompressNativeTextureFormat, or callers that
    // allocate first get a wrong answer.
    switch (format)
    {
    case kTexFormatDXT1: case kTexFormatDXT3: case kTexFormatDXT5:
    case kTexFormatETC2_RGB: case kTexFormatETC2_RGBA1: case kTexFormatETC2_RGBA8:
        return true;
    default:
        return false;
    }
}

bool DecompressNativeTextureFormat(int format, int width, int height, const uint8_t* source, size_t sourceSize,
                                   int destWidth, int destHeight, uint8_t* destination)
{
    if (width <= 0 || height <= 0 || destWidth <= 0 || destHeight <= 0 || !source || !destination)
        return false;
    const uint8_t* const end = source + sourceSize;
    switch (format)
    {
    case kTexFormatDXT1:
    case kTexFormatDXT3:
    case kTexFormatDXT5:
    {
        // The check comes before any decoding, so a refused destination is left untouched.
        if (int64_t(destWidth) < int64_t(width + 3) / 4 * 4 || int64_t(destHeight) < int64_t(height + 3) / 4 * 4)
            return false;
        // The result of DecodeDXTBlock can be dropped, since only the three formats it accepts
        // reach this case.
        DecodeBlocks(width, height, source, end, GetBlockBytes(format), destWidth, destination,
                     [format](const uint8_t* block, uint8_t* pixels) { DecodeDXTBlock(format, block, pixels); });
        return true;
    }
    case kTexFormatETC2_RGB:
    case kTexFormatETC2_RGBA1:
    {
        const bool punchThrough = format == kTexFormatETC2_RGBA1;
        DecodeBlocksClipped(width, height, source, end, 8, destWidth, destHeight, destination,
                            [punchThrough](const uint8_t* block, uint8_t* pixels) {
                                DecodeETC2ColorBlock(block, punchThrough, pixels);
                            });
        return true;
    }
    case kTexFormatETC2_RGBA8:
        DecodeBlocksClipped(width, height, source, end, 16, destWidth, destHeight, destination,
                            [](const uint8_t* block, uint8_t* pixels) {
                                DecodeETC2ColorBlock(block + 8, false, pixels);
                                DecodeEACAlphaBlock(block, pixels);
                            });
        return true;
    default:
        return false;
    }
}

bool DecompressNativeTextureFormat(int format, int width, int height, const uint8_t* source, int destWidth,
                                   int destHeight, uint8_t* destination)
{
    // A 6 x 6 DXT1 level counts 2 x 2 blocks, 32 bytes. A non-positive side gives 0 and avoids a
    // meaningless product; the sized form then refuses the call.
    const size_t blocks = width > 0 && height > 0 ? size_t((width + 3) / 4) * size_t((height + 3) / 4) : 0;
    return DecompressNativeTextureFormat(format, width, height, source, blocks * size_t(GetBlockBytes(format)),
                                         destWidth, destHeight, destination);
}

bool DecompressTextureData(int format, int width, int height, int, const uint8_t* source, size_t sourceSize,
                           int destWidth, int destHeight, uint8_t* destination)
{
    return DecompressNativeTextureFormat(format, width, height, source, sourceSize, destWidth, destHeight,
                                         destination);
}
