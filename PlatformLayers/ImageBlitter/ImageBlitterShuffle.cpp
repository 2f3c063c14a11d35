// Byte shuffles for the conversions between formats whose channels are whole
// bytes (RGBA32, ARGB32, BGRA32, RGB24, BGR24 among themselves): four pixels
// per SSSE3 shuffle, chosen at run time on processors that have it. The
// results are the direct path's, byte for byte (the tests compare both);
// elsewhere the direct path does the work.

#include <cstring>

#include "PlatformLayers/ImageBlitter/ImageBlitterInternal.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define KAVIO_BLITTER_SHUFFLES 1
#endif

namespace ImageBlitter
{
namespace Internal
{
namespace
{
bool s_FastPathsEnabled = true;

// The channel's byte in the pixel, or -1 when it is not one whole byte.
int WholeByte(const Channel& channel)
{
    if (channel.width != 8)
        return -1;
    const int low = LowestBit(channel.mask);
    return low % 8 == 0 ? low / 8 : -1;
}
} // namespace

void SetFastPathsEnabled(bool enabled)
{
    s_FastPathsEnabled = enabled;
}

bool FastPathsEnabled()
{
    return s_FastPathsEnabled;
}

bool MakeByteShuffle(const PixelFormat& source, const PixelFormat& destination, ByteShuffle* out)
{
    if (source.isFloat || destination.isFloat)
        return false;
    ByteShuffle shuffle;
    shuffle.srcBytes = source.bitsPerPixel / 8;
    shuffle.dstBytes = destination.bitsPerPixel / 8;
    if (shuffle.srcBytes < 3 || shuffle.dstBytes < 3)
        return false;
    for (int b = 0; b < 4; ++b)
    {
        shuffle.from[b] = -1;
        shuffle.fill[b] = 0;
    }
    for (int c = 0; c < 4; ++c)
    {
        if (destination.channels[c].width == 0)
            continue;
        const int to = WholeByte(destination.channels[c]);
        if (to < 0)
            return false;
        if (source.channels[c].width == 0)
        {
            shuffle.fill[to] = 0xFF;
            continue;
        }
        const int from = WholeByte(source.channels[c]);
        if (from < 0)
            return false;
        shuffle.from[to] = int8_t(from);
    }
    *out = shuffle;
    return true;
}

#if KAVIO_BLITTER_SHUFFLES
namespace
{
// Four pixels: the shuffle, the constant bytes when there are any, the store
// (12 bytes exactly for a 3-byte destination: the row may end right there).
template <int kDst, bool kFill>
__attribute__((target("ssse3"))) inline void Shuffle4(const uint8_t* src, uint8_t* dst, __m128i shuffle,
                                                      __m128i constant)
{
    __m128i o = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src)), shuffle);
    if constexpr (kFill)
        o = _mm_or_si128(o, constant);
    if constexpr (kDst == 4)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), o);
    else
    {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), o);
        const uint32_t last = uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(o, 8)));
        std::memcpy(dst + 8, &last, 4);
    }
}

// 16 bytes are loaded for 4 pixels: a 3-byte source stops while 16 more
// bytes remain in its row. Sixteen pixels an iteration while they last.
template <int kDst, bool kFill>
__attribute__((target("ssse3"))) int ShuffleLoop(int srcBytes, const uint8_t* src, uint8_t* dst, int count,
                                                 __m128i shuffle, __m128i constant)
{
    const int srcStep = 4 * srcBytes, dstStep = 4 * kDst;
    const int reserve = srcBytes == 3 ? 2 : 0;
    int i = 0;
    for (; i + 16 + reserve <= count; i += 16, src += 4 * srcStep, dst += 4 * dstStep)
    {
        Shuffle4<kDst, kFill>(src, dst, shuffle, constant);
        Shuffle4<kDst, kFill>(src + srcStep, dst + dstStep, shuffle, constant);
        Shuffle4<kDst, kFill>(src + 2 * srcStep, dst + 2 * dstStep, shuffle, constant);
        Shuffle4<kDst, kFill>(src + 3 * srcStep, dst + 3 * dstStep, shuffle, constant);
    }
    for (; i + 4 + reserve <= count; i += 4, src += srcStep, dst += dstStep)
        Shuffle4<kDst, kFill>(src, dst, shuffle, constant);
    return i;
}

__attribute__((target("ssse3"))) int ShuffleRowSsse3(const ByteShuffle& s, const uint8_t* src, uint8_t* dst,
                                                     int count)
{
    alignas(16) uint8_t control[16], fill[16];
    bool hasFill = false;
    for (int j = 0; j < 16; ++j)
    {
        const int pixel = j / s.dstBytes, byte = j % s.dstBytes;
        const bool inside = pixel < 4 && s.from[byte] >= 0;
        control[j] = inside ? uint8_t(pixel * s.srcBytes + s.from[byte]) : 0x80;
        fill[j] = pixel < 4 ? s.fill[byte] : 0;
        hasFill |= fill[j] != 0;
    }
    const __m128i shuffle = _mm_load_si128(reinterpret_cast<const __m128i*>(control));
    const __m128i constant = _mm_load_si128(reinterpret_cast<const __m128i*>(fill));
    if (s.dstBytes == 4)
        return hasFill ? ShuffleLoop<4, true>(s.srcBytes, src, dst, count, shuffle, constant)
                       : ShuffleLoop<4, false>(s.srcBytes, src, dst, count, shuffle, constant);
    return hasFill ? ShuffleLoop<3, true>(s.srcBytes, src, dst, count, shuffle, constant)
                   : ShuffleLoop<3, false>(s.srcBytes, src, dst, count, shuffle, constant);
}

bool HasSsse3()
{
    static const bool s_Has = __builtin_cpu_supports("ssse3");
    return s_Has;
}
} // namespace
#endif

int ShuffleRow(const ByteShuffle& shuffle, const uint8_t* src, uint8_t* dst, int count)
{
#if KAVIO_BLITTER_SHUFFLES
    if (s_FastPathsEnabled && HasSsse3())
        return ShuffleRowSsse3(shuffle, src, dst, count);
#endif
    return 0;
}
} // namespace Internal
} // namespace ImageBlitter
