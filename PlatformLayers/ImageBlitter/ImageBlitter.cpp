// Conversion works row by row through one of four paths, chosen once per
// blit from the two formats:
// - the same format: the rows are copied;
// - integer formats whose every destination channel has the source's width
//   (or is missing in the source): each pixel is one load, four shift-and-
//   mask moves and one store, with no intermediate;
// - other integer pairs go through a row of 8-bit R, G, B, A;
// - a float format, or a channel wider than 8 bits, goes through a row of
//   float R, G, B, A.
// Every path follows the header's rules, so the choice never shows in the
// result. Scaled blits gather or filter into such rows and convert from there.

#include "PlatformLayers/ImageBlitter/ImageBlitter.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "PlatformLayers/ImageBlitter/ImageBlitterInternal.h"

namespace ImageBlitter
{
// __builtin_clz is undefined for 0, so an empty mask is answered with -1 first. For 0x00FF0000
// there are 8 leading zeros, so the result is 31 - 8 = 23.
int HighestBit(uint32_t value)
{
    return value == 0 ? -1 : 31 - __builtin_clz(value);
}

// The same guard as in HighestBit: __builtin_ctz is undefined for 0. A caller that uses the answer
// as a shift count has to rule out the -1 of an empty mask itself.
int LowestBit(uint32_t value)
{
    return value == 0 ? -1 : __builtin_ctz(value);
}

PixelFormat MakeMaskedFormat(int bitsPerPixel, uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha)
{
    PixelFormat format;
    format.bitsPerPixel = bitsPerPixel;
    const uint32_t masks[4] = {red, green, blue, alpha};
    for (int c = 0; c < 4; ++c)
    {
        Channel& channel = format.channels[c];
        channel.mask = masks[c];
        channel.highBit = HighestBit(masks[c]);
        // The width is the distance from the lowest to the highest set bit, so a mask must be one
        // unbroken run of bits; a hole would be counted as part of the channel. For 0x07E0 the
        // bits are 10 and 5, which gives a width of 6. An empty mask gives 0, the mark of a
        // missing channel throughout this code.
        channel.width = masks[c] ? channel.highBit - LowestBit(masks[c]) + 1 : 0;
    }
    return format;
}

// Each argument is the position of that channel among the four floats of a pixel, from 0 to 3; a
// negative one means the format lacks the channel.
PixelFormat MakeFloatFormat(int red, int green, int blue, int alpha)
{
    PixelFormat format;
    format.bitsPerPixel = 128;
    format.isFloat = true;
    const int components[4] = {red, green, blue, alpha};
    for (int c = 0; c < 4; ++c)
    {
        format.floatComponent[c] = components[c];
        // A float channel is described by its component index and not by a mask. The width still
        // says whether the channel is present, so it has to follow the sign of the index.
        format.channels[c].width = components[c] >= 0 ? 32 : 0;
    }
    return format;
}

// highBit is left out because MakeMaskedFormat derives it from the mask. The component indices
// must be compared, since two float formats can differ in channel order alone. RowConverter copies
// raw bytes when this answers true, so a new field that affects the layout has to be added here.
bool operator==(const PixelFormat& a, const PixelFormat& b)
{
    if (a.bitsPerPixel != b.bitsPerPixel || a.isFloat != b.isFloat)
        return false;
    for (int c = 0; c < 4; ++c)
        if (a.channels[c].mask != b.channels[c].mask || a.channels[c].width != b.channels[c].width ||
            a.floatComponent[c] != b.floatComponent[c])
            return false;
    return true;
}

namespace Internal
{
// Converts a channel value between bit widths. The value must already fit in `from` bits, and
// neither width may exceed 32. Zero maps to zero and the largest value to the largest value in
// both directions, except that a missing source counts as full.
uint32_t ResizeBits(uint32_t value, int from, int to)
{
    if (to <= 0)
        return 0;
    // A channel the source lacks reads as all ones, which makes a missing alpha opaque. 32 is
    // handled apart because shifting a 32-bit value by 32 is undefined.
    if (from <= 0)
        return to >= 32 ? 0xFFFFFFFFu : (1u << to) - 1;
    // Narrowing keeps the top bits and does not round: from 8 to 5 bits, 255 becomes 31 and 7
    // becomes 0.
    if (from >= to)
        return value >> (from - to);
    // Widening lays copies of the value side by side from the top down, and the last copy may be
    // cut off. For 22 (10110) from 5 to 8 bits, the loop adds 22 << 3 = 176 and leaves shift at
    // -2; the return adds 22 >> 2 = 5, giving 181 (10110101).
    uint32_t result = 0;
    int shift = to - from;
    while (shift > 0)
    {
        result |= value << shift;
        shift -= from;
    }
    return result | (value >> -shift);
}

namespace
{
// A width of 0 gives 0, so masking with it yields index 0 for a missing channel. A width of 32
// needs its own answer because the shift would be undefined.
inline uint32_t LowMask(int width)
{
    return width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1;
}

// Reads one pixel into the low bits of a 32-bit value. memcpy is used because a pixel address need
// not be aligned for a wider type. Three-byte pixels are put together byte by byte, lowest first,
// so that nothing past the last pixel of a row is read.
template <int kBytes>
inline uint32_t Load(const uint8_t* p)
{
    if constexpr (kBytes == 4)
    {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    else if constexpr (kBytes == 2)
    {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
    }
    else if constexpr (kBytes == 3)
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
    else
        return p[0];
}

// The counterpart of Load: it writes exactly kBytes bytes and drops any higher bits of v, so a
// 3-byte pixel leaves the first byte of its neighbour alone.
template <int kBytes>
inline void Store(uint8_t* p, uint32_t v)
{
    if constexpr (kBytes == 4)
        std::memcpy(p, &v, 4);
    else if constexpr (kBytes == 2)
    {
        const uint16_t w = uint16_t(v);
        std::memcpy(p, &w, 2);
    }
    else if constexpr (kBytes == 3)
    {
        p[0] = uint8_t(v);
        p[1] = uint8_t(v >> 8);
        p[2] = uint8_t(v >> 16);
    }
    else
        p[0] = uint8_t(v);
}

// For callers that know the pixel size only at run time. Any size other than 1, 2 or 3 is treated
// as 4, so the format must have passed IsUsable.
uint32_t LoadAny(const uint8_t* p, int bytes)
{
    switch (bytes)
    {
    case 1: return Load<1>(p);
    case 2: return Load<2>(p);
    case 3: return Load<3>(p);
    default: return Load<4>(p);
    }
}

void StoreAny(uint8_t* p, int bytes, uint32_t v)
{
    switch (bytes)
    {
    case 1: Store<1>(p, v); break;
    case 2: Store<2>(p, v); break;
    case 3: Store<3>(p, v); break;
    default: Store<4>(p, v); break;
    }
}

// Each group holds the source bits of the channels that move by the same distance, and at most one
// of its two shifts is non-zero. The output starts from fill, which already has ones in the
// destination channels the source lacks, so the groups only need to be OR-ed in.
template <int kSrc, int kDst>
void DirectRow(const DirectMoves& m, const uint8_t* src, uint8_t* dst, int count)
{
    for (int i = 0; i < count; ++i)
    {
        const uint32_t p = Load<kSrc>(src + i * kSrc);
        uint32_t o = m.fill;
        for (int g = 0; g < m.groups; ++g)
            o |= ((p & m.mask[g]) >> m.right[g]) << m.left[g];
        Store<kDst>(dst + i * kDst, o);
    }
}

#if defined(__SSE2__)
// 32-bit pixels to 32-bit pixels, four at a time: every x86-64 processor has
// SSE2. The scalar loop finishes the row.
template <int kGroups>
void DirectRow32Groups(const DirectMoves& m, const uint8_t* src, uint8_t* dst, int count)
{
    // Masks and shift counts are the same for the whole row, so they are loaded once. The SSE2
    // shifts take a single count from the low half of a register and apply it to all lanes, hence
    // _mm_cvtsi32_si128 for counts and _mm_set1_epi32 for masks.
    __m128i mask[4], right[4], left[4];
    for (int g = 0; g < kGroups; ++g)
    {
        mask[g] = _mm_set1_epi32(int(m.mask[g]));
        right[g] = _mm_cvtsi32_si128(int(m.right[g]));
        left[g] = _mm_cvtsi32_si128(int(m.left[g]));
    }
    const __m128i fill = _mm_set1_epi32(int(m.fill));
    int i = 0;
    // Written as i + 4 <= count so that a load never reaches past the row. The unaligned load and
    // store are needed because a row can start at any address.
    for (; i + 4 <= count; i += 4)
    {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i * 4));
        __m128i o = fill;
        for (int g = 0; g < kGroups; ++g)
            o = _mm_or_si128(o, _mm_sll_epi32(_mm_srl_epi32(_mm_and_si128(p, mask[g]), right[g]), left[g]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i * 4), o);
    }
    DirectRow<4, 4>(m, src + i * 4, dst + i * 4, count - i);
}

// Turns the run-time group count into a template argument, so the compiler knows the length of the
// inner loop. A count of 0 is valid: the source has none of the destination's channels, and each
// pixel becomes just the fill.
void DirectRow32(const DirectMoves& m, const uint8_t* src, uint8_t* dst, int count)
{
    switch (m.groups)
    {
    case 0: DirectRow32Groups<0>(m, src, dst, count); break;
    case 1: DirectRow32Groups<1>(m, src, dst, count); break;
    case 2: DirectRow32Groups<2>(m, src, dst, count); break;
    case 3: DirectRow32Groups<3>(m, src, dst, count); break;
    default: DirectRow32Groups<4>(m, src, dst, count); break;
    }
}
#endif

// Together with DirectRowAny this picks one of sixteen DirectRow instances, so the size tests are
// made once per row and not once per pixel.
template <int kSrc>
void DirectRowTo(const DirectMoves& m, int dstBytes, const uint8_t* src, uint8_t* dst, int count)
{
    switch (dstBytes)
    {
    case 1: DirectRow<kSrc, 1>(m, src, dst, count); break;
    case 2: DirectRow<kSrc, 2>(m, src, dst, count); break;
    case 3: DirectRow<kSrc, 3>(m, src, dst, count); break;
    default: DirectRow<kSrc, 4>(m, src, dst, count); break;
    }
}

void DirectRowAny(const DirectMoves& m, int srcBytes, int dstBytes, const uint8_t* src, uint8_t* dst, int count)
{
#if defined(__SSE2__)
    // Only pairs of 32-bit formats have a vector version here. With FastPathsEnabled() false the
    // same row goes through DirectRow<4, 4>, which computes the same moves one pixel at a time.
    if (srcBytes == 4 && dstBytes == 4 && FastPathsEnabled())
    {
        DirectRow32(m, src, dst, count);
        return;
    }
#endif
    switch (srcBytes)
    {
    case 1: DirectRowTo<1>(m, dstBytes, src, dst, count); break;
    case 2: DirectRowTo<2>(m, dstBytes, src, dst, count); break;
    case 3: DirectRowTo<3>(m, dstBytes, src, dst, count); break;
    default: DirectRowTo<4>(m, dstBytes, src, dst, count); break;
    }
}
} // namespace

// Pixels must be whole bytes, and a float pixel must be exactly four 32-bit floats. The rest of
// the code relies on this when it divides bitsPerPixel by 8, copies 16 bytes per float pixel or
// lets a switch default stand for 4 bytes.
bool IsUsable(const PixelFormat& format)
{
    if (format.isFloat)
        return format.bitsPerPixel == 128;
    return format.bitsPerPixel == 8 || format.bitsPerPixel == 16 || format.bitsPerPixel == 24 ||
           format.bitsPerPixel == 32;
}

// An empty or null surface is refused here, which lets the public functions return early and the
// row code assume at least one pixel.
bool IsUsable(const Surface& surface)
{
    return surface.data && surface.width > 0 && surface.height > 0 && IsUsable(surface.format);
}

// A row of bytes would lose the low bits of a 10-bit channel, for instance, so one wide channel on
// either side is enough for RowConverter to choose floats.
bool NeedsFloatRow(const PixelFormat& format)
{
    if (format.isFloat)
        return true;
    for (const Channel& channel : format.channels)
        if (channel.width > 8)
            return true;
    return false;
}

RowCodec::RowCodec(const PixelFormat& format) : m_Format(format), m_Bytes(format.bitsPerPixel / 8)
{
    for (int c = 0; c < 4; ++c)
    {
        const Channel& channel = format.channels[c];
        // LowestBit would answer -1 for a missing channel, which is no valid shift, so 0 is
        // stored. With m_Max also 0, the lookup then lands on index 0.
        m_Shift[c] = channel.width ? uint32_t(LowestBit(channel.mask)) : 0;
        m_Max[c] = LowMask(channel.width);
        // A missing channel reads index 0 of a table that answers 255, and
        // packs nothing (a byte shifted right by 8).
        m_Narrow[c] = channel.width > 0 && channel.width <= 8 ? uint32_t(8 - channel.width) : 8;
        // Must come before the loop: for a channel of up to 8 bits that is present, the loop
        // overwrites this entry with 0, while for a missing one the 255 stays. In a 5-bit channel,
        // 16 becomes 16 << 3 | 16 >> 2 = 132.
        m_Expand[c][0] = 255;
        if (!format.isFloat && channel.width > 0 && channel.width <= 8)
            for (uint32_t v = 0; v <= m_Max[c]; ++v)
                m_Expand[c][v] = uint8_t(ResizeBits(v, channel.width, 8));
    }
}

namespace
{
// The tables replace the bit repetition of ResizeBits with one lookup per channel. They cover only
// widths up to 8; wider channels have to go through UnpackFloats.
template <int kBytes>
void UnpackBytesOf(const uint8_t (&expand)[4][256], const uint32_t* shift, const uint32_t* max, const uint8_t* src,
                   int count, uint8_t* out)
{
    for (int i = 0; i < count; ++i, src += kBytes, out += 4)
    {
        const uint32_t p = Load<kBytes>(src);
        out[0] = expand[0][(p >> shift[0]) & max[0]];
        out[1] = expand[1][(p >> shift[1]) & max[1]];
        out[2] = expand[2][(p >> shift[2]) & max[2]];
        out[3] = expand[3][(p >> shift[3]) & max[3]];
    }
}

// Narrows by dropping low bits, as ResizeBits does. Since widening puts the original bits at the
// top, a value survives the trip through bytes: the 5-bit 22 becomes 181, and 181 >> 3 is 22
// again.
template <int kBytes>
void PackBytesOf(const uint32_t* narrow, const uint32_t* shift, const uint8_t* in, int count, uint8_t* dst)
{
    for (int i = 0; i < count; ++i, in += 4, dst += kBytes)
        Store<kBytes>(dst, (uint32_t(in[0]) >> narrow[0]) << shift[0] | (uint32_t(in[1]) >> narrow[1]) << shift[1] |
                               (uint32_t(in[2]) >> narrow[2]) << shift[2] | (uint32_t(in[3]) >> narrow[3]) << shift[3]);
}


#if defined(__SSE2__)
// A channel of w bits (1 to 8) widened to 8 by repeating its bits from the
// top (ResizeBits) is one multiply and one shift: v * kRepeat[w] >> kRepeatShift[w]
// (for 5 bits, v << 3 | v >> 2 = v * 33 >> 2). Products stay below 2^16.
const uint16_t kRepeat[9] = {0, 255, 85, 73, 17, 33, 65, 129, 1};
// The multiplier sets enough copies side by side to fill 8 bits, and the shift drops what is left
// over. With 3 bits, three copies make 9 bits: 5 * 73 = 365, and 365 >> 1 = 182 (10110110).
const int kRepeatShift[9] = {0, 0, 0, 1, 0, 2, 4, 6, 0};

// One channel's widening, held in registers for a row.
struct WidenChannel
{
    // shift brings the channel down to bit 0, mask isolates it, and multiply and right are its
    // entries from kRepeat and kRepeatShift.
    __m128i mask, multiply, right, shift;
    bool present;
};

// The channel is shifted down before it is masked, so the mask is the plain maximum value and not
// the format's own mask. The caller passes the shift that matches its lanes: a 16-bit shift on
// 32-bit pixels would lose the bits that cross from the upper half to the lower.
inline __m128i Widen(const WidenChannel& c, __m128i valueLanes, __m128i (*shiftRight)(__m128i, __m128i))
{
    return _mm_srl_epi16(_mm_mullo_epi16(_mm_and_si128(shiftRight(valueLanes, c.shift), c.mask), c.multiply), c.right);
}

inline __m128i ShiftRight16(__m128i v, __m128i by) { return _mm_srl_epi16(v, by); }
inline __m128i ShiftRight32(__m128i v, __m128i by) { return _mm_srl_epi32(v, by); }

// Pixels of 2 or 4 bytes into rows of R, G, B, A bytes, eight or four at a
// time; answers how many it converted (the plain loop does the rest).
int UnpackBytesVector(int bytes, const PixelFormat& format, const uint32_t* shift, const uint32_t* max,
                      const uint8_t* src, int count, uint8_t* out)
{
    // Channels that are present must be 1 to 8 bits wide, because the width indexes kRepeat and
    // kRepeatShift, which have nine entries.
    WidenChannel ch[4];
    for (int c = 0; c < 4; ++c)
    {
        const int width = format.channels[c].width;
        ch[c].present = width > 0;
        // The mask lanes must be as wide as the pixel. In 32-bit lanes the upper half of the mask
        // is 0, which keeps foreign bits out of the 16-bit multiply.
        ch[c].mask = bytes == 2 ? _mm_set1_epi16(short(max[c])) : _mm_set1_epi32(int(max[c]));
        ch[c].multiply = _mm_set1_epi16(short(ch[c].present ? kRepeat[width] : 0));
        ch[c].right = _mm_cvtsi32_si128(ch[c].present ? kRepeatShift[width] : 0);
        ch[c].shift = _mm_cvtsi32_si128(int(shift[c]));
    }
    const WidenChannel r = ch[0], g = ch[1], b = ch[2], a = ch[3];
    int i = 0;
    if (bytes == 2)
    {
        const __m128i opaque = _mm_set1_epi16(255);
        for (; i + 8 <= count; i += 8)
        {
            const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i * 2));
            const __m128i er = r.present ? Widen(r, p, ShiftRight16) : opaque;
            const __m128i eg = g.present ? Widen(g, p, ShiftRight16) : opaque;
            const __m128i eb = b.present ? Widen(b, p, ShiftRight16) : opaque;
            const __m128i ea = a.present ? Widen(a, p, ShiftRight16) : opaque;
            // Each 16-bit lane now holds R in its low byte and G in its high byte, and ba does the
            // same for B and A. Interleaving the two by words gives the bytes R, G, B, A in
            // memory, pixels 0 to 3 in the first store and 4 to 7 in the second.
            const __m128i rg = _mm_or_si128(er, _mm_slli_epi16(eg, 8));
            const __m128i ba = _mm_or_si128(eb, _mm_slli_epi16(ea, 8));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i * 4), _mm_unpacklo_epi16(rg, ba));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i * 4 + 16), _mm_unpackhi_epi16(rg, ba));
        }
        return i;
    }
    // Each value sits in the low half of its 32-bit lane, the high half is 0,
    // so the 16-bit multiply and shift serve.
    const __m128i opaque = _mm_set1_epi32(255);
    for (; i + 4 <= count; i += 4)
    {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i * 4));
        const __m128i er = r.present ? Widen(r, p, ShiftRight32) : opaque;
        const __m128i eg = g.present ? Widen(g, p, ShiftRight32) : opaque;
        const __m128i eb = b.present ? Widen(b, p, ShiftRight32) : opaque;
        const __m128i ea = a.present ? Widen(a, p, ShiftRight32) : opaque;
        const __m128i o = _mm_or_si128(_mm_or_si128(er, _mm_slli_epi32(eg, 8)),
                                       _mm_or_si128(_mm_slli_epi32(eb, 16), _mm_slli_epi32(ea, 24)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i * 4), o);
    }
    return i;
}

// Rows of R, G, B, A bytes into pixels of 2 or 4 bytes, eight at a time.
int PackBytesVector(int bytes, const uint32_t* narrow, const uint32_t* shift, const uint8_t* in, int count,
                    uint8_t* dst)
{
    // A missing channel has a narrow count of 8 and a shift of 0, so its byte becomes 0 and adds
    // nothing to the pixel. No test for presence is needed.
    const __m128i nr = _mm_cvtsi32_si128(int(narrow[0])), ng = _mm_cvtsi32_si128(int(narrow[1]));
    const __m128i nb = _mm_cvtsi32_si128(int(narrow[2])), na = _mm_cvtsi32_si128(int(narrow[3]));
    const __m128i sr = _mm_cvtsi32_si128(int(shift[0])), sg = _mm_cvtsi32_si128(int(shift[1]));
    const __m128i sb = _mm_cvtsi32_si128(int(shift[2])), sa = _mm_cvtsi32_si128(int(shift[3]));
    const __m128i byteMask = _mm_set1_epi32(0xFF);
    auto pack4 = [&](const uint8_t* rgba)
    {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rgba));
        const __m128i vr = _mm_and_si128(p, byteMask);
        const __m128i vg = _mm_and_si128(_mm_srli_epi32(p, 8), byteMask);
        const __m128i vb = _mm_and_si128(_mm_srli_epi32(p, 16), byteMask);
        // Alpha is in the top byte, and the logical shift fills with zeros, so it needs no mask.
        const __m128i va = _mm_srli_epi32(p, 24);
        return _mm_or_si128(_mm_or_si128(_mm_sll_epi32(_mm_srl_epi32(vr, nr), sr), _mm_sll_epi32(_mm_srl_epi32(vg, ng), sg)),
                            _mm_or_si128(_mm_sll_epi32(_mm_srl_epi32(vb, nb), sb), _mm_sll_epi32(_mm_srl_epi32(va, na), sa)));
    };
    int i = 0;
    if (bytes == 4)
    {
        for (; i + 4 <= count; i += 4)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i * 4), pack4(in + i * 4));
        return i;
    }
    for (; i + 8 <= count; i += 8)
    {
        // Values below 2^16: sign-extended from 16 bits, the saturating pack
        // keeps their low halves exactly.
        const __m128i low = _mm_srai_epi32(_mm_slli_epi32(pack4(in + i * 4), 16), 16);
        const __m128i high = _mm_srai_epi32(_mm_slli_epi32(pack4(in + i * 4 + 16), 16), 16);
        // SSE2 packs 32-bit lanes to 16 bits only with signed saturation. A pixel 0xF800 taken as
        // 63488 would be clamped to 0x7FFF; sign-extended it is -2048, which fits and keeps the
        // bits 0xF800.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i * 2), _mm_packs_epi32(low, high));
    }
    return i;
}
#endif
} // namespace

void RowCodec::UnpackBytes(const uint8_t* src, int count, uint8_t* out) const
{
#if defined(__SSE2__)
    // Pixels of 1 and 3 bytes have no vector version and go straight to the table loop.
    if ((m_Bytes == 2 || m_Bytes == 4) && FastPathsEnabled())
    {
        const int done = UnpackBytesVector(m_Bytes, m_Format, m_Shift, m_Max, src, count, out);
        // Source, output and count must all move on by the pixels already done, so that the switch
        // below handles just the remainder. That may be 0, in which case its loop does nothing.
        src += size_t(done) * size_t(m_Bytes);
        out += size_t(done) * 4;
        count -= done;
    }
#endif
    switch (m_Bytes)
    {
    case 1: UnpackBytesOf<1>(m_Expand, m_Shift, m_Max, src, count, out); break;
    case 2: UnpackBytesOf<2>(m_Expand, m_Shift, m_Max, src, count, out); break;
    case 3: UnpackBytesOf<3>(m_Expand, m_Shift, m_Max, src, count, out); break;
    default: UnpackBytesOf<4>(m_Expand, m_Shift, m_Max, src, count, out); break;
    }
}

void RowCodec::PackBytes(const uint8_t* in, int count, uint8_t* dst) const
{
#if defined(__SSE2__)
    if ((m_Bytes == 2 || m_Bytes == 4) && FastPathsEnabled())
    {
        const int done = PackBytesVector(m_Bytes, m_Narrow, m_Shift, in, count, dst);
        in += size_t(done) * 4;
        // Here the destination is the side with m_Bytes per pixel; the input is always 4 bytes per
        // pixel.
        dst += size_t(done) * size_t(m_Bytes);
        count -= done;
    }
#endif
    switch (m_Bytes)
    {
    case 1: PackBytesOf<1>(m_Narrow, m_Shift, in, count, dst); break;
    case 2: PackBytesOf<2>(m_Narrow, m_Shift, in, count, dst); break;
    case 3: PackBytesOf<3>(m_Narrow, m_Shift, in, count, dst); break;
    default: PackBytesOf<4>(m_Narrow, m_Shift, in, count, dst); break;
    }
}

// Has to run before UnpackFloats is used on an integer format with channels of 8 bits or fewer,
// since that reads m_ToFloat. It is kept out of the constructor, so a converter that works through
// bytes or direct moves does not fill these tables.
void RowCodec::PrepareFloats()
{
    for (int c = 0; c < 4; ++c)
        if (!m_Format.isFloat && m_Format.channels[c].width > 0 && m_Format.channels[c].width <= 8)
            for (uint32_t v = 0; v <= m_Max[c]; ++v)
                m_ToFloat[c][v] = float(double(v) / double(m_Max[c]));
}

void RowCodec::UnpackFloats(const uint8_t* src, int count, float* out) const
{
    for (int i = 0; i < count; ++i, src += m_Bytes, out += 4)
    {
        if (m_Format.isFloat)
        {
            float values[4];
            std::memcpy(values, src, 16);
            // Floats are passed on as they are, without clamping, so values outside 0 to 1 survive
            // a conversion between two float formats. A missing component reads as 1.
            for (int c = 0; c < 4; ++c)
                out[c] = m_Format.floatComponent[c] >= 0 ? values[m_Format.floatComponent[c]] : 1.0f;
            continue;
        }
        const uint32_t p = LoadAny(src, m_Bytes);
        for (int c = 0; c < 4; ++c)
        {
            const int width = m_Format.channels[c].width;
            const uint32_t v = (p >> m_Shift[c]) & m_Max[c];
            // The test for width 0 comes first because m_Max is 0 then and the division would be 0
            // / 0. The wide case uses the same formula as the table, in double, which holds a
            // 32-bit value exactly; 512 of 10 bits gives 512 / 1023.
            out[c] = width == 0 ? 1.0f : width <= 8 ? m_ToFloat[c][v] : float(double(v) / double(m_Max[c]));
        }
    }
}

void RowCodec::PackFloats(const float* in, int count, uint8_t* dst) const
{
    for (int i = 0; i < count; ++i, in += 4, dst += m_Bytes)
    {
        if (m_Format.isFloat)
        {
            // The whole pixel is written, so a component that belongs to no channel ends up as 0
            // and not as leftover stack contents.
            float values[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            for (int c = 0; c < 4; ++c)
                if (m_Format.floatComponent[c] >= 0)
                    values[m_Format.floatComponent[c]] = in[c];
            std::memcpy(dst, values, 16);
            continue;
        }
        uint32_t p = 0;
        for (int c = 0; c < 4; ++c)
            if (m_Format.channels[c].width)
            {
                // NaN counts as 0.
                const double f = in[c];
                // The order of the tests matters: a comparison with NaN is false, so NaN falls
                // through to 0.0. The clamp also keeps the conversion to uint32_t below in range.
                const double v = f >= 0.0 ? (f <= 1.0 ? f : 1.0) : 0.0;
                // Adding 0.5 before the truncation rounds to the nearest step: 0.5 in 5 bits is
                // 15.5 + 0.5 = 16. Even 1.0 in a 32-bit channel fits, as 4294967295.5 truncates to
                // 4294967295.
                p |= uint32_t(v * double(m_Max[c]) + 0.5) << m_Shift[c];
            }
        StoreAny(dst, m_Bytes, p);
    }
}

RowConverter::RowConverter(const PixelFormat& source, const PixelFormat& destination)
    : m_Source(source), m_Destination(destination)
{
    // The test for equality must come first, or two equal float formats would take the slower
    // route through a row of floats.
    if (source == destination)
        m_Path = kSame;
    else if (NeedsFloatRow(source) || NeedsFloatRow(destination))
    {
        m_Path = kViaFloats;
        m_Source.PrepareFloats();
        m_Destination.PrepareFloats();
    }
    else
    {
        m_Path = kDirect;
        DirectMoves& map = m_Direct;
        for (int c = 0; c < 4 && m_Path == kDirect; ++c)
        {
            const Channel& from = source.channels[c];
            const Channel& to = destination.channels[c];
            // The destination has no room for this channel, so its source bits are left out of all
            // masks and are dropped.
            if (to.width == 0)
                continue;
            if (from.width == 0)
            {
                map.fill |= to.mask;
                continue;
            }
            if (from.width != to.width)
            {
                // One differing width rules out plain moves for the whole pixel. m_Direct may be
                // partly filled by now, but Convert does not read it on this path.
                m_Path = kViaBytes;
                break;
            }
            // A channel going from bit 16 to bit 0 has a delta of -16, so right is 16 and left is
            // 0. Keeping two unsigned counts avoids a negative shift.
            const int delta = LowestBit(to.mask) - LowestBit(from.mask);
            const uint32_t right = delta < 0 ? uint32_t(-delta) : 0, left = delta > 0 ? uint32_t(delta) : 0;
            // Channels with the same move share a group. From masks R 0xFF0000, G 0xFF00, B 0xFF,
            // A 0xFF000000 to the same with R and B exchanged, R moves right by 16, B moves left
            // by 16, and G and A share a group with mask 0xFF00FF00: three groups. A channel adds
            // at most one, so four slots suffice.
            int g = 0;
            while (g < map.groups && (map.right[g] != right || map.left[g] != left))
                ++g;
            if (g == map.groups)
            {
                map.right[g] = right;
                map.left[g] = left;
                ++map.groups;
            }
            map.mask[g] |= from.mask;
        }
        if (m_Path == kDirect)
            m_HasShuffle = MakeByteShuffle(source, destination, &m_Shuffle);
    }
}

void RowConverter::Convert(const uint8_t* src, uint8_t* dst, int count) const
{
    const int srcBytes = m_Source.Bytes();
    const int dstBytes = m_Destination.Bytes();
    switch (m_Path)
    {
    // The two rows must not overlap, as memcpy requires.
    case kSame: std::memcpy(dst, src, size_t(count) * size_t(srcBytes)); return;
    case kDirect:
    {
        // ShuffleRow answers how many pixels it converted, and DirectRowAny takes over from there.
        // Without a shuffle, done is 0 and the shifts do the whole row.
        const int done = m_HasShuffle ? ShuffleRow(m_Shuffle, src, dst, count) : 0;
        DirectRowAny(m_Direct, srcBytes, dstBytes, src + size_t(done) * size_t(srcBytes),
                     dst + size_t(done) * size_t(dstBytes), count - done);
        return;
    }
    case kViaBytes:
    case kViaFloats:
        // In pieces through a small row on the stack.
        for (int done = 0; done < count;)
        {
            // kChunkPixels bounds the stack use whatever the row length; the last piece may be
            // shorter.
            const int n = std::min(count - done, kChunkPixels);
            if (m_Path == kViaBytes)
            {
                uint8_t row[kChunkPixels * 4];
                m_Source.UnpackBytes(src + size_t(done) * srcBytes, n, row);
                m_Destination.PackBytes(row, n, dst + size_t(done) * dstBytes);
            }
            else
            {
                float row[kChunkPixels * 4];
                m_Source.UnpackFloats(src + size_t(done) * srcBytes, n, row);
                m_Destination.PackFloats(row, n, dst + size_t(done) * dstBytes);
            }
            done += n;
        }
        return;
    }
}

// Coordinates are widened to ptrdiff_t before they are multiplied, so the offset into a large
// surface does not overflow an int. pitch counts bytes, and nothing is checked against the surface
// bounds.
uint8_t* PixelAddress(const Surface& surface, int x, int y)
{
    return static_cast<uint8_t*>(surface.data) + ptrdiff_t(y) * surface.pitch +
           ptrdiff_t(x) * (surface.format.bitsPerPixel / 8);
}

// Does no clipping: the rectangle must lie inside both surfaces, which Blit and BlitAt see to. The
// converter is built once because its constructor fills tables, while Convert is const and can be
// reused for each row.
void ConvertRegion(const Surface& source, int srcX, int srcY, const Surface& destination, int dstX, int dstY,
                   int width, int height)
{
    if (width <= 0 || height <= 0)
        return;
    const RowConverter converter(source.format, destination.format);
    for (int y = 0; y < height; ++y)
        converter.Convert(PixelAddress(source, srcX, srcY + y), PixelAddress(destination, dstX, dstY + y), width);
}
} // namespace Internal

using namespace Internal;

namespace
{
// The source coordinate under the centre of destination pixel d.
inline int NearestSource(int d, int sourceSize, int destinationSize)
{
    // This is (d + 0.5) * sourceSize / destinationSize, rounded down, in integers. From 4 to 2
    // pixels it picks 1 and 3; from 2 to 4 it picks 0, 0, 1, 1. For the last d the quotient is
    // still below sourceSize, so no clamp is needed.
    return int((int64_t(2 * d + 1) * sourceSize) / (int64_t(2) * destinationSize));
}

void ScaleNearest(const Surface& source, const Surface& destination)
{
    const RowConverter converter(source.format, destination.format);
    const int srcBytes = source.format.bitsPerPixel / 8;
    const int dstBytes = destination.format.bitsPerPixel / 8;
    // 16 bytes is the largest pixel that IsUsable lets through, the float one, so a full chunk
    // fits in any format.
    uint8_t gathered[kChunkPixels * 16];
    for (int y = 0; y < destination.height; ++y)
    {
        const int sy = NearestSource(y, source.height, destination.height);
        const uint8_t* srcRow = PixelAddress(source, 0, sy);
        uint8_t* dstRow = PixelAddress(destination, 0, y);
        for (int x = 0; x < destination.width;)
        {
            // Pixels are gathered in the source format and converted afterwards, so Convert sees a
            // contiguous run and can use its row paths, and source pixels that no destination
            // pixel needs are not converted.
            const int n = std::min(destination.width - x, kChunkPixels);
            for (int i = 0; i < n; ++i)
                std::memcpy(gathered + i * srcBytes,
                            srcRow + ptrdiff_t(NearestSource(x + i, source.width, destination.width)) * srcBytes,
                            size_t(srcBytes));
            converter.Convert(gathered, dstRow + ptrdiff_t(x) * dstBytes, n);
            x += n;
        }
    }
}
} // namespace

void Blit(const Surface& source, const Surface& destination, BlitMode mode)
{
    if (!IsUsable(source) || !IsUsable(destination))
        return;
    // Surfaces of equal size need no scaling, so they take the copy path in any mode.
    const bool sameSize = source.width == destination.width && source.height == destination.height;
    if (mode == kBlitCopy || sameSize)
    {
        // A copy of unequal sizes lines up at (0, 0) and covers the smaller width and height.
        // Destination pixels beyond that keep their contents.
        ConvertRegion(source, 0, 0, destination, 0, 0, std::min(source.width, destination.width),
                      std::min(source.height, destination.height));
        return;
    }
    if (mode == kBlitNearest)
        ScaleNearest(source, destination);
    else
        ScaleBilinear(source, destination);
}

void BlitAt(const Surface& source, const Surface& destination, int x, int y)
{
    if (!IsUsable(source) || !IsUsable(destination))
        return;
    // Clip in 64 bits: the corner may be anywhere.
    const int64_t left = std::max<int64_t>(x, 0), bottom = std::max<int64_t>(y, 0);
    // x is widened before the addition, so an x near the int limit cannot overflow. With x = -3, a
    // source width of 10 and a destination width of 5, left is 0 and right is min(7, 5) = 5.
    const int64_t right = std::min<int64_t>(int64_t(x) + source.width, destination.width);
    const int64_t top = std::min<int64_t>(int64_t(y) + source.height, destination.height);
    if (right <= left || top <= bottom)
        return;
    // left - x is the number of source columns cut off, 3 in that example. After the overlap test
    // these differences are smaller than the source size, so the casts back to int lose nothing.
    ConvertRegion(source, int(left - x), int(bottom - y), destination, int(left), int(bottom), int(right - left),
                  int(top - bottom));
}

void FlipRows(const Surface& surface)
{
    if (!IsUsable(surface))
        return;
    // Only the pixels are swapped; any padding between the row's end and the pitch stays where it
    // is.
    const size_t rowBytes = size_t(surface.width) * size_t(surface.format.bitsPerPixel / 8);
    uint8_t chunk[1024];
    // The two indices meet in the middle, so the centre row of an odd height is left in place and
    // a row is never copied onto itself.
    for (int low = 0, high = surface.height - 1; low < high; ++low, --high)
    {
        uint8_t* a = PixelAddress(surface, 0, low);
        uint8_t* b = PixelAddress(surface, 0, high);
        // Swapping in pieces avoids an allocation for a full row: 2560 bytes go as 1024, 1024 and
        // 512.
        for (size_t done = 0; done < rowBytes; done += sizeof(chunk))
        {
            const size_t n = std::min(sizeof(chunk), rowBytes - done);
            std::memcpy(chunk, a + done, n);
            std::memcpy(a + done, b + done, n);
            std::memcpy(b + done, chunk, n);
        }
    }
}

void Clear(const Surface& surface, const uint8_t rgba[4], int mask)
{
    // With neither colour nor alpha asked for, there is nothing to write, and the surface is not
    // touched.
    if (!IsUsable(surface) || (mask & kClearAll) == 0)
        return;
    const PixelFormat& format = surface.format;
    const bool cleared[4] = {(mask & kClearColor) != 0, (mask & kClearColor) != 0, (mask & kClearColor) != 0,
                             (mask & kClearAlpha) != 0};
    const int bytes = format.bitsPerPixel / 8;
    if (format.isFloat)
    {
        for (int y = 0; y < surface.height; ++y)
            for (int x = 0; x < surface.width; ++x)
            {
                float values[4];
                uint8_t* pixel = PixelAddress(surface, x, y);
                // The pixel is read first, so that components not being cleared are written back
                // unchanged.
                std::memcpy(values, pixel, 16);
                for (int c = 0; c < 4; ++c)
                    if (cleared[c] && format.floatComponent[c] >= 0)
                        values[format.floatComponent[c]] = float(rgba[c] / 255.0);
                std::memcpy(pixel, values, 16);
            }
        return;
    }
    // keep starts with all ones and loses just the bits of the channels being cleared, so other
    // channels and unused bits survive. Clearing colour alone in a format with alpha in the top
    // byte and 8-bit channels below leaves keep at 0xFF000000.
    uint32_t value = 0, keep = 0xFFFFFFFFu;
    for (int c = 0; c < 4; ++c)
        if (cleared[c] && format.channels[c].width)
        {
            // ResizeBits takes the byte to the channel's width in either direction: 255 becomes 31
            // in 5 bits, and in 10 bits 1020 | 3 = 1023, so full stays full.
            value |= ResizeBits(rgba[c], 8, format.channels[c].width) << LowestBit(format.channels[c].mask);
            keep &= ~format.channels[c].mask;
        }
    for (int y = 0; y < surface.height; ++y)
    {
        uint8_t* row = PixelAddress(surface, 0, y);
        for (int x = 0; x < surface.width; ++x)
            StoreAny(row + x * bytes, bytes, (LoadAny(row + x * bytes, bytes) & keep) | value);
    }
}
} // namespace ImageBlitter
