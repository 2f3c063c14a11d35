/*
 * Turns colour and alpha keys into a packed ramp and samples it with integer blends, either from
 * the keys themselves or from a merged table. The setters quantize, sort and, for short runs,
 * complete the keys; sampling relies on that order because it stops at the first key at or after
 * the requested time. Colour and alpha runs share the key slots but have separate times and
 * counts, so moving or copying one run must leave the other's channels alone. The merged table is
 * a snapshot made by sampling the ramp, so it has to be rebuilt after the keys change.
 */
#include "Runtime/Core/Math/Gradient.h"

#include <cstring>
#include <utility>

namespace
{
// 0..1 with NaN taken as 0, so the conversions below are always defined.
inline float Clamp01(float v)
{
    // The negated test is what catches NaN: NaN > 0 is false, whereas a plain v <= 0 test would
    // let it through.
    if (!(v > 0.0f))
        return 0.0f;
    return v > 1.0f ? 1.0f : v;
}

inline uint8_t ChannelToByte(float v)
{
    // Adding 0.5 before the truncating cast rounds to nearest: 0.5 gives 127.5 + 0.5 = 128.
    return uint8_t(Clamp01(v) * 255.0f + 0.5f);
}

inline uint32_t ToWord(const PackedColorRGBA& c)
{
    // Shifts put r in the lowest byte whatever the machine's byte order, which the lane masks in
    // BlendLanes depend on.
    return uint32_t(c.r) | (uint32_t(c.g) << 8) | (uint32_t(c.b) << 16) | (uint32_t(c.a) << 24);
}

inline PackedColorRGBA FromWord(uint32_t w)
{
    return PackedColorRGBA(uint8_t(w), uint8_t(w >> 8), uint8_t(w >> 16), uint8_t(w >> 24));
}

// Blend of two packed colours with factor f in 0..256, red/blue and
// green/alpha lanes one 32-bit operation each (wrap-around is intended).
inline uint32_t BlendLanes(uint32_t k0, uint32_t k1, uint32_t f)
{
    // Red and blue sit 16 bits apart, leaving room for the 8 fraction bits of the product. Red 0
    // to 255 with f = 128 gives 32640 >> 8 = 127, and f = 256 reaches k1 exactly.
    const uint32_t rb = ((((k1 & 0x00FF00FFu) - (k0 & 0x00FF00FFu)) * f) >> 8) + (k0 & 0x00FF00FFu);
    // These lanes were moved down 8 bits, so the multiplication by f already brings them back into
    // place and no shift follows; the final mask drops the fractions.
    const uint32_t ga = ((((k1 >> 8) & 0x00FF00FFu) - ((k0 >> 8) & 0x00FF00FFu)) * f) + (k0 & 0xFF00FF00u);
    return (rb & 0x00FF00FFu) | (ga & 0xFF00FF00u);
}

inline uint32_t SpanFactor(uint32_t t, uint32_t t0, uint32_t t1)
{
    // Two keys at one time give a zero span; using 1 avoids the division by zero, and t equal to
    // t0 then yields factor 0, the left key.
    uint32_t span = t1 - t0;
    if (span == 0)
        span = 1;
    // A 16-bit difference shifted by 16 still fits in 32 bits. At t = t1 the quotient is 65536, so
    // the factor is 256 rather than 255.
    return (((t - t0) << 16) / span) >> 8;
}

inline int UsableCount(int stored)
{
    return stored > Gradient::kMaxKeys ? Gradient::kMaxKeys : stored;
}
} // namespace

uint16_t NormalizedTimeToUInt16(float time)
{
    return uint16_t(Clamp01(time) * 65535.0f + 0.5f);
}

Gradient::Gradient()
{
    // Clears the unused slots and padding too, and supplies the zero for both first key times.
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    key[0] = key[1] = PackedColorRGBA(255, 255, 255, 255);
    ctime[1] = atime[1] = 65535;
    m_NumColorKeys = m_NumAlphaKeys = 2;
}

void Gradient::CompleteColorKeys()
{
    // Slot 0 supplies the colour even when the count was 0, so it keeps whatever colour it held
    // before. A single key's own time is replaced, which makes the ramp constant.
    m_NumColorKeys = 2;
    key[1].r = key[0].r;
    key[1].g = key[0].g;
    key[1].b = key[0].b;
    ctime[0] = 0;
    ctime[1] = 65535;
}

void Gradient::CompleteAlphaKeys()
{
    m_NumAlphaKeys = 2;
    key[1].a = key[0].a;
    atime[0] = 0;
    atime[1] = 65535;
}

void Gradient::SetColorKeys(const ColorKey* keys, int count)
{
    if (count > kMaxKeys)
        count = kMaxKeys;
    if (count < 0 || keys == nullptr)
        count = 0;
    for (int i = 0; i < count; ++i)
    {
        key[i].r = ChannelToByte(keys[i].color.r);
        key[i].g = ChannelToByte(keys[i].color.g);
        key[i].b = ChannelToByte(keys[i].color.b);
        ctime[i] = NormalizedTimeToUInt16(keys[i].time);
    }
    m_NumColorKeys = uint8_t(count);
    // Gnome sort: stable, so keys at equal times keep their given order.
    for (int j = 0; j + 1 < count;)
    {
        if (ctime[j] > ctime[j + 1])
        {
            // Only the time and r, g, b move; the alpha in the same slot belongs to an alpha key
            // with its own time.
            std::swap(ctime[j], ctime[j + 1]);
            std::swap(key[j].r, key[j + 1].r);
            std::swap(key[j].g, key[j + 1].g);
            std::swap(key[j].b, key[j + 1].b);
            if (j > 0)
                --j;
        }
        else
            ++j;
    }
    // Must follow the count assignment above, because completion raises the count to 2.
    if (count < 2)
        CompleteColorKeys();
}

void Gradient::SetAlphaKeys(const AlphaKey* keys, int count)
{
    if (count > kMaxKeys)
        count = kMaxKeys;
    if (count < 0 || keys == nullptr)
        count = 0;
    for (int i = 0; i < count; ++i)
    {
        key[i].a = ChannelToByte(keys[i].alpha);
        atime[i] = NormalizedTimeToUInt16(keys[i].time);
    }
    m_NumAlphaKeys = uint8_t(count);
    for (int j = 0; j + 1 < count;)
    {
        if (atime[j] > atime[j + 1])
        {
            std::swap(atime[j], atime[j + 1]);
            std::swap(key[j].a, key[j + 1].a);
            if (j > 0)
                --j;
        }
        else
            ++j;
    }
    if (count < 2)
        CompleteAlphaKeys();
}

void Gradient::SetKeys(const ColorKey* colorKeys, int colorCount, const AlphaKey* alphaKeys, int alphaCount)
{
    SetColorKeys(colorKeys, colorCount);
    SetAlphaKeys(alphaKeys, alphaCount);
}

void Gradient::ValidateAfterRead()
{
    if (m_NumColorKeys > kMaxKeys)
        m_NumColorKeys = kMaxKeys;
    if (m_NumAlphaKeys > kMaxKeys)
        m_NumAlphaKeys = kMaxKeys;
    if (m_NumColorKeys < 2)
        CompleteColorKeys();
    if (m_NumAlphaKeys < 2)
        CompleteAlphaKeys();
}

PackedColorRGBA Gradient::Evaluate(float time) const
{
    // Opaque white is the fallback for a run with fewer than two keys.
    uint32_t result = 0xFFFFFFFFu;
    const uint32_t t = NormalizedTimeToUInt16(time);

    const int n = UsableCount(m_NumColorKeys);
    if (n > 1)
    {
        // Clamping into the key range holds the end colours outside it and keeps the subtraction
        // in SpanFactor from going below zero.
        uint32_t tc = t < ctime[0] ? ctime[0] : t;
        if (tc > ctime[n - 1])
            tc = ctime[n - 1];
        for (int i = 1; i < n; ++i)
        {
            if (tc <= ctime[i])
            {
                const uint32_t f = SpanFactor(tc, ctime[i - 1], ctime[i]);
                // The blend covers whole words, alpha included; the alpha pass below then
                // overwrites the top byte using its own times.
                result = BlendLanes(ToWord(key[i - 1]), ToWord(key[i]), f);
                break;
            }
        }
    }

    const int m = UsableCount(m_NumAlphaKeys);
    if (m > 1)
    {
        uint32_t ta = t < atime[0] ? atime[0] : t;
        if (ta > atime[m - 1])
            ta = atime[m - 1];
        for (int i = 1; i < m; ++i)
        {
            if (ta <= atime[i])
            {
                const uint32_t f = SpanFactor(ta, atime[i - 1], atime[i]);
                const uint32_t a0 = key[i - 1].a, a1 = key[i].a;
                // A falling alpha wraps around and the mask recovers it: 200 to 100 with f = 128
                // gives 150.
                const uint32_t a = (a0 + (((a1 - a0) * f) >> 8)) & 0xFFu;
                result = (result & 0x00FFFFFFu) | (a << 24);
                break;
            }
        }
    }
    return FromWord(result);
}

void Gradient::InitializeOptimized(OptimizedGradient& out) const
{
    std::memset(&out, 0, sizeof(out));
    const int nc = UsableCount(m_NumColorKeys);
    const int na = UsableCount(m_NumAlphaKeys);
    int count = 0;
    for (int i = 0; i < nc; ++i)
        out.times[count++] = ctime[i];
    for (int i = 0; i < na; ++i)
        out.times[count++] = atime[i];

    // Drop duplicates: an equal later entry is replaced by the last one.
    for (int i = 0; i < count; ++i)
    {
        // Runs before the sort because filling a hole with the last entry disturbs the order. j
        // stays put after a replacement so that the moved entry is tested as well.
        for (int j = i + 1; j < count;)
        {
            if (out.times[j] == out.times[i])
                out.times[j] = out.times[--count];
            else
                ++j;
        }
    }
    for (int j = 0; j + 1 < count;)
    {
        if (out.times[j] > out.times[j + 1])
        {
            std::swap(out.times[j], out.times[j + 1]);
            if (j > 0)
                --j;
        }
        else
            ++j;
    }
    // Dividing by 65535 and rounding again in Evaluate returns the same 16-bit time, so each entry
    // samples exactly at its key.
    for (int k = 0; k < count; ++k)
        out.colors[k] = ToWord(Evaluate(float(double(out.times[k]) / 65535.0)));
    for (int k = 1; k < count; ++k)
    {
        const uint32_t span = out.times[k] - out.times[k - 1];
        // The + 1 offsets the truncated division so a span's end reaches factor 256: for span 3,
        // 5592406 * 3 >> 16 is 256, while 5592405 would give 255.
        out.rcp[k] = 0x1000000u / (span > 1 ? span : 1) + 1;
    }
    out.count = count;
}

PackedColorRGBA OptimizedGradient::Evaluate(float time) const
{
    const int n = count > 16 ? 16 : count;
    if (n < 2)
        return FromWord(0xFFFFFFFFu);
    uint32_t t = NormalizedTimeToUInt16(time);
    if (t < times[0])
        t = times[0];
    if (t > times[n - 1])
        t = times[n - 1];
    for (int k = 1; k < n; ++k)
    {
        if (times[k] >= t)
        {
            // The product stays below 2^24 + 65536, so it cannot overflow and the factor never
            // exceeds 256.
            const uint32_t f = ((t - times[k - 1]) * rcp[k]) >> 16;
            return FromWord(BlendLanes(colors[k - 1], colors[k], f));
        }
    }
    return FromWord(0xFFFFFFFFu);
}
