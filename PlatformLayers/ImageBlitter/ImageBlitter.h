#pragma once

// The image blitter: pixel-format conversion, copies, scaling, row flips and
// clears between surfaces described by bit masks, for the engine's images.
//
// A surface is {width, height, row pitch in bytes, pixel format, data}. A
// pixel format is either a masked integer format (8, 16, 24 or 32 bits per
// pixel, read as a little-endian integer; each of red, green, blue and alpha
// is a contiguous bit mask, or absent) or a float format (128 bits: four
// 32-bit floats, each channel naming the float it is stored in).
//
// Conversion rules (the same for every pair of formats):
// - a channel narrowed from w to n bits keeps its n high bits (v >> (w - n));
// - a channel widened from w to n bits repeats its bits from the top
//   (4 bits v become v * 17 in 8 bits, 5 bits v << 3 | v >> 2, ...);
// - an integer channel becomes the float v / (2^w - 1); a float becomes the
//   integer trunc(clamp(f, 0, 1) * (2^w - 1) + 0.5); floats copy unchanged;
// - a channel the source lacks is written at its maximum (white, opaque),
//   one the destination lacks is dropped.
//
// Scaling: nearest takes, for each destination pixel, the source pixel under
// its centre; bilinear interpolates linearly along an axis that grows and
// averages the covered area along one that shrinks (for a halving this is
// the 2 x 2 average, the bilinear sample at the new pixel centre), with edge
// pixels repeated, through stb_image_resize.
//
// Nothing here validates beyond the descriptions: a format with bits per
// pixel 0 (the engine's "not blittable"), a null data pointer or an empty
// surface makes every operation a no-op. Buffers belong to the caller; the
// bilinear scaler alone allocates (its work rows, freed before it returns).
// Any thread; no shared state.

#include <cstdint>

namespace ImageBlitter
{
// One channel: the bits it takes in the pixel, its highest set bit and its
// width (highest - lowest + 1); width 0 means the format lacks the channel.
struct Channel
{
    uint32_t mask = 0;
    int highBit = -1;
    int width = 0;
};

enum ChannelIndex
{
    kRed = 0,
    kGreen = 1,
    kBlue = 2,
    kAlpha = 3
};

struct PixelFormat
{
    int bitsPerPixel = 0; // 0: nothing can be done with the format
    Channel channels[4];  // red, green, blue, alpha
    bool isFloat = false;
    int floatComponent[4] = {-1, -1, -1, -1}; // float formats: the float each channel is stored in
};

// Highest and lowest set bit of a 32-bit value; -1 for 0.
int HighestBit(uint32_t value);
int LowestBit(uint32_t value);

// A masked integer format (masks must be contiguous runs of bits).
PixelFormat MakeMaskedFormat(int bitsPerPixel, uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha);
// A float format of four 32-bit floats; each argument names the float (0-3)
// that holds the channel.
PixelFormat MakeFloatFormat(int red, int green, int blue, int alpha);
bool operator==(const PixelFormat& a, const PixelFormat& b);

struct Surface
{
    int width = 0;
    int height = 0;
    int pitch = 0; // bytes from one row to the next
    PixelFormat format;
    void* data = nullptr;
};

enum BlitMode
{
    kBlitCopy = 0,     // the top-left region both share, unscaled
    kBlitNearest = 1,  // scaled to the destination, nearest pixel
    kBlitBilinear = 2  // scaled to the destination, filtered
};

// Converts the source into the destination. Equal sizes only convert.
void Blit(const Surface& source, const Surface& destination, BlitMode mode);
// Converts the source into the destination so that the source's pixel (0, 0)
// lands on (x, y); what falls outside the destination is left out.
void BlitAt(const Surface& source, const Surface& destination, int x, int y);
// Reverses the order of the rows.
void FlipRows(const Surface& surface);

enum ClearMask
{
    kClearColor = 1, // red, green and blue
    kClearAlpha = 2,
    kClearAll = 3
};
// Fills the channels in the mask with the colour (bytes R, G, B, A) converted
// to the surface's format; the other channels keep their bits.
void Clear(const Surface& surface, const uint8_t rgba[4], int mask);
} // namespace ImageBlitter
