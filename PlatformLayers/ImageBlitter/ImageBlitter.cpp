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

#include "PlatformLayers/ImageBlitter/ImageBlitterInternal.h"

namespace ImageBlitter
{
int HighestBit(uint32_t value)
{
    return value == 0 ? -1 : 31 - __builtin_clz(value);
}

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
        channel.width = masks[c] ? channel.highBit - LowestBit(masks[c]) + 1 : 0;
    }
    return format;
}

PixelFormat MakeFloatFormat(int red, int green, int blue, int alpha)
{
    PixelFormat format;
    format.bitsPerPixel = 128;
    format.isFloat = true;
    const int components[4] = {red, green, blue, alpha};
    for (int c = 0; c < 4; ++c)
    {
        format.floatComponent[c] = components[c];
        format.channels[c].width = components[c] >= 0 ? 32 : 0;
    }
    return format;
}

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
uint32_t ResizeBits(uint32_t value, int from, int to)
{
    if (to <= 0)
        return 0;
    if (from <= 0)
        return to >= 32 ? 0xFFFFFFFFu : (1u << to) - 1;
    if (from >= to)
        return value >> (from - to);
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
inline uint32_t LowMask(int width)
{
    return width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1;
}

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

template <int kSrc, int kDst>
void DirectRow(const DirectMoves& m, const uint8_t* src, uint8_t* dst, int count)
{
    for (int i = 0; i < count; ++i)
    {
        const uint32_t p = Load<kSrc>(src + i * kSrc);
        uint32_t o = m.fill;
        o |= ((p >> m.srcShift[0]) & m.mask[0]) << m.dstShift[0];
        o |= ((p >> m.srcShift[1]) & m.mask[1]) << m.dstShift[1];
        o |= ((p >> m.srcShift[2]) & m.mask[2]) << m.dstShift[2];
        o |= ((p >> m.srcShift[3]) & m.mask[3]) << m.dstShift[3];
        Store<kDst>(dst + i * kDst, o);
    }
}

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
    switch (srcBytes)
    {
    case 1: DirectRowTo<1>(m, dstBytes, src, dst, count); break;
    case 2: DirectRowTo<2>(m, dstBytes, src, dst, count); break;
    case 3: DirectRowTo<3>(m, dstBytes, src, dst, count); break;
    default: DirectRowTo<4>(m, dstBytes, src, dst, count); break;
    }
}
} // namespace

bool IsUsable(const PixelFormat& format)
{
    if (format.isFloat)
        return format.bitsPerPixel == 128;
    return format.bitsPerPixel == 8 || format.bitsPerPixel == 16 || format.bitsPerPixel == 24 ||
           format.bitsPerPixel == 32;
}

bool IsUsable(const Surface& surface)
{
    return surface.data && surface.width > 0 && surface.height > 0 && IsUsable(surface.format);
}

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
        m_Shift[c] = channel.width ? uint32_t(LowestBit(channel.mask)) : 0;
        m_Max[c] = LowMask(channel.width);
        if (!format.isFloat && channel.width > 0 && channel.width <= 8)
            for (uint32_t v = 0; v <= m_Max[c]; ++v)
                m_Expand[c][v] = uint8_t(ResizeBits(v, channel.width, 8));
    }
}

void RowCodec::UnpackBytes(const uint8_t* src, int count, uint8_t* out) const
{
    for (int i = 0; i < count; ++i, src += m_Bytes, out += 4)
    {
        const uint32_t p = LoadAny(src, m_Bytes);
        for (int c = 0; c < 4; ++c)
            out[c] = m_Format.channels[c].width ? m_Expand[c][(p >> m_Shift[c]) & m_Max[c]] : 255;
    }
}

void RowCodec::PackBytes(const uint8_t* in, int count, uint8_t* dst) const
{
    for (int i = 0; i < count; ++i, in += 4, dst += m_Bytes)
    {
        uint32_t p = 0;
        for (int c = 0; c < 4; ++c)
            if (const int width = m_Format.channels[c].width)
                p |= ResizeBits(in[c], 8, width) << m_Shift[c];
        StoreAny(dst, m_Bytes, p);
    }
}

void RowCodec::UnpackFloats(const uint8_t* src, int count, float* out) const
{
    for (int i = 0; i < count; ++i, src += m_Bytes, out += 4)
    {
        if (m_Format.isFloat)
        {
            float values[4];
            std::memcpy(values, src, 16);
            for (int c = 0; c < 4; ++c)
                out[c] = m_Format.floatComponent[c] >= 0 ? values[m_Format.floatComponent[c]] : 1.0f;
            continue;
        }
        const uint32_t p = LoadAny(src, m_Bytes);
        for (int c = 0; c < 4; ++c)
            out[c] = m_Format.channels[c].width ? float(double((p >> m_Shift[c]) & m_Max[c]) / double(m_Max[c]))
                                                : 1.0f;
    }
}

void RowCodec::PackFloats(const float* in, int count, uint8_t* dst) const
{
    for (int i = 0; i < count; ++i, in += 4, dst += m_Bytes)
    {
        if (m_Format.isFloat)
        {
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
                const double v = f >= 0.0 ? (f <= 1.0 ? f : 1.0) : 0.0;
                p |= uint32_t(v * double(m_Max[c]) + 0.5) << m_Shift[c];
            }
        StoreAny(dst, m_Bytes, p);
    }
}

RowConverter::RowConverter(const PixelFormat& source, const PixelFormat& destination)
    : m_Source(source), m_Destination(destination)
{
    if (source == destination)
        m_Path = kSame;
    else if (NeedsFloatRow(source) || NeedsFloatRow(destination))
        m_Path = kViaFloats;
    else
    {
        m_Path = kDirect;
        DirectMoves& map = m_Direct;
        map.fill = 0;
        for (int c = 0; c < 4; ++c)
        {
            const Channel& from = source.channels[c];
            const Channel& to = destination.channels[c];
            map.srcShift[c] = map.dstShift[c] = 0;
            map.mask[c] = 0;
            if (to.width == 0)
                continue;
            if (from.width == 0)
                map.fill |= to.mask;
            else if (from.width == to.width)
            {
                map.srcShift[c] = uint32_t(LowestBit(from.mask));
                map.mask[c] = LowMask(from.width);
                map.dstShift[c] = uint32_t(LowestBit(to.mask));
            }
            else
                m_Path = kViaBytes;
        }
    }
}

void RowConverter::Convert(const uint8_t* src, uint8_t* dst, int count) const
{
    const int srcBytes = m_Source.Bytes();
    const int dstBytes = m_Destination.Bytes();
    switch (m_Path)
    {
    case kSame: std::memcpy(dst, src, size_t(count) * size_t(srcBytes)); return;
    case kDirect: DirectRowAny(m_Direct, srcBytes, dstBytes, src, dst, count); return;
    case kViaBytes:
    case kViaFloats:
        // In pieces through a small row on the stack.
        for (int done = 0; done < count;)
        {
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

uint8_t* PixelAddress(const Surface& surface, int x, int y)
{
    return static_cast<uint8_t*>(surface.data) + ptrdiff_t(y) * surface.pitch +
           ptrdiff_t(x) * (surface.format.bitsPerPixel / 8);
}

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
    return int((int64_t(2 * d + 1) * sourceSize) / (int64_t(2) * destinationSize));
}

void ScaleNearest(const Surface& source, const Surface& destination)
{
    const RowConverter converter(source.format, destination.format);
    const int srcBytes = source.format.bitsPerPixel / 8;
    const int dstBytes = destination.format.bitsPerPixel / 8;
    uint8_t gathered[kChunkPixels * 16];
    for (int y = 0; y < destination.height; ++y)
    {
        const int sy = NearestSource(y, source.height, destination.height);
        const uint8_t* srcRow = PixelAddress(source, 0, sy);
        uint8_t* dstRow = PixelAddress(destination, 0, y);
        for (int x = 0; x < destination.width;)
        {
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
    const bool sameSize = source.width == destination.width && source.height == destination.height;
    if (mode == kBlitCopy || sameSize)
    {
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
    const int64_t right = std::min<int64_t>(int64_t(x) + source.width, destination.width);
    const int64_t top = std::min<int64_t>(int64_t(y) + source.height, destination.height);
    if (right <= left || top <= bottom)
        return;
    ConvertRegion(source, int(left - x), int(bottom - y), destination, int(left), int(bottom), int(right - left),
                  int(top - bottom));
}

void FlipRows(const Surface& surface)
{
    if (!IsUsable(surface))
        return;
    const size_t rowBytes = size_t(surface.width) * size_t(surface.format.bitsPerPixel / 8);
    uint8_t chunk[1024];
    for (int low = 0, high = surface.height - 1; low < high; ++low, --high)
    {
        uint8_t* a = PixelAddress(surface, 0, low);
        uint8_t* b = PixelAddress(surface, 0, high);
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
                std::memcpy(values, pixel, 16);
                for (int c = 0; c < 4; ++c)
                    if (cleared[c] && format.floatComponent[c] >= 0)
                        values[format.floatComponent[c]] = float(rgba[c] / 255.0);
                std::memcpy(pixel, values, 16);
            }
        return;
    }
    uint32_t value = 0, keep = 0xFFFFFFFFu;
    for (int c = 0; c < 4; ++c)
        if (cleared[c] && format.channels[c].width)
        {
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
