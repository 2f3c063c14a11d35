#pragma once

#include <cstdint>

#include "Runtime/Core/Math/Color.h"

// Colour ramp over normalized time 0..1 with up to 8 colour keys and 8 alpha
// keys, stored packed (8-bit channels, 16-bit times: 0 = 0.0, 65535 = 1.0) and
// evaluated in unsigned 32-bit integer arithmetic, two channels per operation.
// Colour key i uses key[i]'s r, g, b; alpha key i uses key[i]'s a.
//
// Contract: setters clamp channels and times and cut key runs to 8; counts
// below 2 are completed to two equal keys at 0 and 65535. Stored counts (which
// come from data) are never trusted for indexing: evaluation uses at most the
// 8 slots, and ValidateAfterRead clamps counts above 8 and completes counts
// below 2. Nothing here allocates, locks or logs.

uint16_t NormalizedTimeToUInt16(float time);

// A particle system's precomputed ramp: both key sets merged into one sorted
// table with reciprocal spans, so evaluation needs no division.
struct OptimizedGradient
{
    uint32_t colors[16];
    uint32_t times[16];
    uint32_t rcp[16]; // entry k >= 1: 0x1000000 / max(1, times[k] - times[k-1]) + 1
    int count;

    PackedColorRGBA Evaluate(float time) const;
};

class Gradient
{
public:
    struct ColorKey
    {
        ColorRGBA color;
        float time;
    };
    struct AlphaKey
    {
        float alpha;
        float time;
    };

    static const int kMaxKeys = 8;

    // Constant opaque white: two white keys at 0 and 65535.
    Gradient();

    void SetColorKeys(const ColorKey* keys, int count);
    void SetAlphaKeys(const AlphaKey* keys, int count);
    void SetKeys(const ColorKey* colorKeys, int colorCount, const AlphaKey* alphaKeys, int alphaCount);

    PackedColorRGBA Evaluate(float time) const;
    void InitializeOptimized(OptimizedGradient& out) const;

    // Called after the fields were filled from stored data: counts above 8
    // (damaged data) become 8, counts below 2 are completed to two keys.
    void ValidateAfterRead();

    int GetNumColorKeys() const { return m_NumColorKeys; }
    int GetNumAlphaKeys() const { return m_NumAlphaKeys; }

    // Stored fields in their stored order; element i of key, ctime and atime
    // is "key<i>", "ctime<i>" and "atime<i>" in data.
    PackedColorRGBA key[kMaxKeys];
    uint16_t ctime[kMaxKeys];
    uint16_t atime[kMaxKeys];
    uint8_t m_NumColorKeys;
    uint8_t m_NumAlphaKeys;
    uint8_t m_Padding[2]; // stored data aligns to 4 after the counts

private:
    void CompleteColorKeys();
    void CompleteAlphaKeys();
};

// The binary form is 68 bytes (two padding bytes after the counts); the
// in-memory form matches it.
static_assert(sizeof(Gradient) == 68, "gradient layout");
