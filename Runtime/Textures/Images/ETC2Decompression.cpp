// ETC2 and EAC blocks as the OpenGL ES 3.0 definitions give them. A block is
// two big-endian 32-bit words: `high` holds the colour data and mode bits,
// `low` the pixel indices (ETC) or the planar mode's last colour bits.
// Pixels inside a block are numbered in column order (k = 4x + y); the
// indices' most significant bits are in low's upper half, pixel k at bit
// 16 + k, the least significant at bit k.
//
// Mode choice: with the differential bit set (always, for punch-through
// blocks, where that bit is the opaque flag), R + dR outside 0..31 selects
// the T mode, else G + dG outside selects H, else B + dB outside selects
// planar; otherwise the block is differential. Without the bit it is
// individual.

#include "Runtime/Textures/Images/ImageDecompression.h"

#include <algorithm>

namespace
{
const int kModifierTable[8][2] = {{2, 8}, {5, 17}, {9, 29}, {13, 42}, {18, 60}, {24, 80}, {33, 106}, {47, 183}};
const int kDistanceTable[8] = {3, 6, 11, 16, 23, 32, 41, 64};
const int kAlphaModifierTable[16][8] = {
    {-3, -6, -9, -15, 2, 5, 8, 14}, {-3, -7, -10, -13, 2, 6, 9, 12}, {-2, -5, -8, -13, 1, 4, 7, 12},
    {-2, -4, -6, -13, 1, 3, 5, 12}, {-3, -6, -8, -12, 2, 5, 7, 11}, {-3, -7, -9, -11, 2, 6, 8, 10},
    {-4, -7, -8, -11, 3, 6, 7, 10}, {-3, -5, -8, -11, 2, 4, 7, 10}, {-2, -6, -8, -10, 1, 5, 7, 9},
    {-2, -5, -8, -10, 1, 4, 7, 9},  {-2, -4, -8, -10, 1, 3, 7, 9},  {-2, -5, -7, -10, 1, 4, 6, 9},
    {-3, -4, -7, -10, 2, 3, 6, 9},  {-1, -2, -3, -10, 0, 1, 2, 9},  {-4, -6, -8, -9, 3, 5, 7, 8},
    {-3, -5, -7, -9, 2, 4, 6, 8}};

inline uint32_t ReadBig32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

inline uint8_t Clamp255(int v)
{
    return uint8_t(std::clamp(v, 0, 255));
}

inline int Extend4(int v)
{
    return v << 4 | v;
}
inline int Extend5(int v)
{
    return v << 3 | v >> 2;
}
inline int Extend6(int v)
{
    return v << 2 | v >> 4;
}
inline int Extend7(int v)
{
    return v << 1 | v >> 6;
}

// Pixel k of the block (column order) goes to row y = k % 4, column x = k / 4.
inline uint8_t* PixelOf(uint8_t* pixels, int k)
{
    return pixels + ((k & 3) * 4 + (k >> 2)) * 4;
}

inline int IndexOf(uint32_t low, int k)
{
    return int((low >> (16 + k)) & 1) << 1 | int((low >> k) & 1);
}

inline void Write(uint8_t* pixel, int r, int g, int b, int a)
{
    pixel[0] = Clamp255(r);
    pixel[1] = Clamp255(g);
    pixel[2] = Clamp255(b);
    pixel[3] = uint8_t(a);
}

// Individual and differential modes: two sub-blocks, each a base colour and
// a modifier table.
void DecodeSubBlocks(uint32_t high, uint32_t low, const int base[2][3], bool punchThrough, bool opaque,
                     uint8_t* pixels)
{
    const int table[2] = {int(high >> 5) & 7, int(high >> 2) & 7};
    const bool flip = (high & 1) != 0;
    for (int k = 0; k < 16; ++k)
    {
        const int x = k >> 2, y = k & 3;
        const int sub = flip ? (y >= 2) : (x >= 2);
        const int index = IndexOf(low, k);
        uint8_t* pixel = PixelOf(pixels, k);
        if (punchThrough && !opaque && index == 2)
        {
            Write(pixel, 0, 0, 0, 0);
            continue;
        }
        int modifier = kModifierTable[table[sub]][index & 1];
        if (index & 2)
            modifier = -modifier;
        if (punchThrough && !opaque && (index & 1) == 0)
            modifier = 0;
        Write(pixel, base[sub][0] + modifier, base[sub][1] + modifier, base[sub][2] + modifier, 255);
    }
}

// T and H modes: four paint colours picked by the pixel index.
void DecodePaintColors(uint32_t low, const int paint[4][3], bool punchThrough, bool opaque, uint8_t* pixels)
{
    for (int k = 0; k < 16; ++k)
    {
        const int index = IndexOf(low, k);
        uint8_t* pixel = PixelOf(pixels, k);
        if (punchThrough && !opaque && index == 2)
            Write(pixel, 0, 0, 0, 0);
        else
            Write(pixel, paint[index][0], paint[index][1], paint[index][2], 255);
    }
}

void DecodeTMode(uint32_t high, uint32_t low, bool punchThrough, bool opaque, uint8_t* pixels)
{
    const int r1 = int((high >> 27) & 3) << 2 | int((high >> 24) & 3);
    const int c1[3] = {Extend4(r1), Extend4(int(high >> 20) & 15), Extend4(int(high >> 16) & 15)};
    const int c2[3] = {Extend4(int(high >> 12) & 15), Extend4(int(high >> 8) & 15), Extend4(int(high >> 4) & 15)};
    const int d = kDistanceTable[int((high >> 2) & 3) << 1 | int(high & 1)];
    int paint[4][3];
    for (int c = 0; c < 3; ++c)
    {
        paint[0][c] = c1[c];
        paint[1][c] = std::clamp(c2[c] + d, 0, 255);
        paint[2][c] = c2[c];
        paint[3][c] = std::clamp(c2[c] - d, 0, 255);
    }
    DecodePaintColors(low, paint, punchThrough, opaque, pixels);
}

void DecodeHMode(uint32_t high, uint32_t low, bool punchThrough, bool opaque, uint8_t* pixels)
{
    const int r1 = int(high >> 27) & 15;
    const int g1 = int((high >> 24) & 7) << 1 | int((high >> 20) & 1);
    const int b1 = int((high >> 19) & 1) << 3 | int((high >> 15) & 7);
    const int r2 = int(high >> 11) & 15, g2 = int(high >> 7) & 15, b2 = int(high >> 3) & 15;
    const int value1 = r1 << 8 | g1 << 4 | b1, value2 = r2 << 8 | g2 << 4 | b2;
    const int d = kDistanceTable[int((high >> 2) & 1) << 2 | int(high & 1) << 1 | (value1 >= value2 ? 1 : 0)];
    const int c1[3] = {Extend4(r1), Extend4(g1), Extend4(b1)};
    const int c2[3] = {Extend4(r2), Extend4(g2), Extend4(b2)};
    int paint[4][3];
    for (int c = 0; c < 3; ++c)
    {
        paint[0][c] = std::clamp(c1[c] + d, 0, 255);
        paint[1][c] = std::clamp(c1[c] - d, 0, 255);
        paint[2][c] = std::clamp(c2[c] + d, 0, 255);
        paint[3][c] = std::clamp(c2[c] - d, 0, 255);
    }
    DecodePaintColors(low, paint, punchThrough, opaque, pixels);
}

void DecodePlanarMode(uint32_t high, uint32_t low, uint8_t* pixels)
{
    const int ro = int(high >> 25) & 63;
    const int go = int((high >> 24) & 1) << 6 | int((high >> 17) & 63);
    const int bo = int((high >> 16) & 1) << 5 | int((high >> 11) & 3) << 3 | int((high >> 7) & 7);
    const int rh = int((high >> 2) & 31) << 1 | int(high & 1);
    const int gh = int(low >> 25) & 127, bh = int(low >> 19) & 63;
    const int rv = int(low >> 13) & 63, gv = int(low >> 6) & 127, bv = int(low) & 63;
    const int o[3] = {Extend6(ro), Extend7(go), Extend6(bo)};
    const int h[3] = {Extend6(rh), Extend7(gh), Extend6(bh)};
    const int v[3] = {Extend6(rv), Extend7(gv), Extend6(bv)};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            uint8_t* pixel = pixels + (y * 4 + x) * 4;
            for (int c = 0; c < 3; ++c)
                pixel[c] = Clamp255((x * (h[c] - o[c]) + y * (v[c] - o[c]) + 4 * o[c] + 2) >> 2);
            pixel[3] = 255;
        }
}

inline int SignExtend3(int v)
{
    return (v & 4) ? v - 8 : v;
}
} // namespace

void DecodeETC2ColorBlock(const uint8_t* block, bool punchThrough, uint8_t* pixels)
{
    const uint32_t high = ReadBig32(block), low = ReadBig32(block + 4);
    const bool differential = punchThrough || (high & 2) != 0;
    const bool opaque = (high & 2) != 0;
    int base[2][3];
    if (!differential)
    {
        for (int c = 0; c < 3; ++c)
        {
            base[0][c] = Extend4(int(high >> (28 - 8 * c)) & 15);
            base[1][c] = Extend4(int(high >> (24 - 8 * c)) & 15);
        }
        DecodeSubBlocks(high, low, base, punchThrough, opaque, pixels);
        return;
    }
    int first[3], second[3];
    for (int c = 0; c < 3; ++c)
    {
        first[c] = int(high >> (27 - 8 * c)) & 31;
        second[c] = first[c] + SignExtend3(int(high >> (24 - 8 * c)) & 7);
    }
    if (second[0] < 0 || second[0] > 31)
        DecodeTMode(high, low, punchThrough, opaque, pixels);
    else if (second[1] < 0 || second[1] > 31)
        DecodeHMode(high, low, punchThrough, opaque, pixels);
    else if (second[2] < 0 || second[2] > 31)
        DecodePlanarMode(high, low, pixels);
    else
    {
        for (int c = 0; c < 3; ++c)
        {
            base[0][c] = Extend5(first[c]);
            base[1][c] = Extend5(second[c]);
        }
        DecodeSubBlocks(high, low, base, punchThrough, opaque, pixels);
    }
}

void DecodeEACAlphaBlock(const uint8_t* block, uint8_t* pixels)
{
    const int base = block[0];
    const int multiplier = block[1] >> 4;
    const int* modifiers = kAlphaModifierTable[block[1] & 15];
    uint64_t bits = 0;
    for (int i = 2; i < 8; ++i)
        bits = bits << 8 | block[i];
    for (int k = 0; k < 16; ++k)
    {
        const int index = int(bits >> (45 - 3 * k)) & 7;
        PixelOf(pixels, k)[3] = Clamp255(base + multiplier * modifiers[index]);
    }
}
