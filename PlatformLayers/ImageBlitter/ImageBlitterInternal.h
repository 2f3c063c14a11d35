#pragma once

// What the blitter's two sources share: the row codecs and converter, and
// the bilinear scaler. Not for callers of the blitter.

#include <cstddef>
#include <cstdint>

#include "PlatformLayers/ImageBlitter/ImageBlitter.h"

namespace ImageBlitter
{
namespace Internal
{
// Pixels converted per piece through a stack row.
const int kChunkPixels = 256;

// v from `from` bits to `to` bits by the header's rules (from 0: the maximum).
uint32_t ResizeBits(uint32_t value, int from, int to);

bool IsUsable(const PixelFormat& format);
bool IsUsable(const Surface& surface);
// The format's channels do not all fit a row of bytes.
bool NeedsFloatRow(const PixelFormat& format);
uint8_t* PixelAddress(const Surface& surface, int x, int y);

// Rows of one format to and from rows of R, G, B, A (bytes or floats).
class RowCodec
{
public:
    explicit RowCodec(const PixelFormat& format);
    int Bytes() const { return m_Bytes; }
    // Byte rows: integer formats of channels at most 8 bits wide only.
    void UnpackBytes(const uint8_t* src, int count, uint8_t* out) const;
    void PackBytes(const uint8_t* in, int count, uint8_t* dst) const;
    // Float rows: call PrepareFloats once first.
    void PrepareFloats();
    void UnpackFloats(const uint8_t* src, int count, float* out) const;
    void PackFloats(const float* in, int count, uint8_t* dst) const;

private:
    PixelFormat m_Format;
    int m_Bytes;
    uint32_t m_Shift[4];
    uint32_t m_Max[4];
    uint32_t m_Narrow[4];
    uint8_t m_Expand[4][256];
    float m_ToFloat[4][256];
};

// The direct path's per-pixel moves: channels that move by the same amount
// form one group (their source bits masked together, shifted right then
// left), and the missing ones are filled with their maximum.
struct DirectMoves
{
    int groups = 0;
    uint32_t mask[4] = {0, 0, 0, 0};
    uint32_t right[4] = {0, 0, 0, 0};
    uint32_t left[4] = {0, 0, 0, 0};
    uint32_t fill = 0;
};

// Formats whose channels are whole bytes (3 or 4 bytes a pixel): each
// destination byte is a source byte (from), or the constant fill.
struct ByteShuffle
{
    int srcBytes = 0;
    int dstBytes = 0;
    int8_t from[4] = {-1, -1, -1, -1};
    uint8_t fill[4] = {0, 0, 0, 0};
};
bool MakeByteShuffle(const PixelFormat& source, const PixelFormat& destination, ByteShuffle* out);
// Converts the row's leading pixels with the processor's byte shuffles and
// answers how many; the caller converts the rest (ImageBlitterShuffle.cpp).
int ShuffleRow(const ByteShuffle& shuffle, const uint8_t* src, uint8_t* dst, int count);
// The vector paths, on by default; tests switch them off to compare the plain
// paths with them.
void SetFastPathsEnabled(bool enabled);
bool FastPathsEnabled();

// One row of the source format into one row of the destination format.
class RowConverter
{
public:
    RowConverter(const PixelFormat& source, const PixelFormat& destination);
    void Convert(const uint8_t* src, uint8_t* dst, int count) const;

private:
    enum Path
    {
        kSame,
        kDirect,
        kViaBytes,
        kViaFloats
    };
    RowCodec m_Source;
    RowCodec m_Destination;
    Path m_Path;
    DirectMoves m_Direct;
    bool m_HasShuffle = false;
    ByteShuffle m_Shuffle;
};

void ConvertRegion(const Surface& source, int srcX, int srcY, const Surface& destination, int dstX, int dstY,
                   int width, int height);

// Sizes differ; both surfaces usable (ImageBlitterResize.cpp).
void ScaleBilinear(const Surface& source, const Surface& destination);
} // namespace Internal
} // namespace ImageBlitter
