#pragma once

// MinMaxGradient: the animated colour of the particle modules. A colour, a
// gradient over normalized time, or a random choice (a byte k) between two
// colours or two gradients. Evaluated in 8-bit fixed point from the
// gradients' 16-bit key times; the per-particle loops build GradientTables
// (the gradients' keys merged, Gradient.h's OptimizedGradient) once per
// update and search those.
//
// Stored form: "maxGradient", "minGradient" ("GradientNEW"), "minColor",
// "maxColor" ("ColorRGBA", one "rgba" word), "minMaxState" (SInt16), then
// alignment to 4. A state outside 0-3 evaluates as state 0. Plain data:
// evaluation writes nothing, so any thread may evaluate.

#include <cstdint>

#include "Runtime/Core/Math/Gradient.h"
#include "Runtime/Serialize/SerializeMath.h"

typedef OptimizedGradient GradientTable;

// c0 + floor((c1 - c0) x k / 256) per channel, for k in 0..256, two channels
// a 32-bit operation (unsigned, wrapping): k = 256 gives c1, a byte never.
inline uint32_t LerpPackedColor(uint32_t c0, uint32_t c1, uint32_t k)
{
    const uint32_t rb = ((c0 & 0x00FF00FFu) + ((((c1 & 0x00FF00FFu) - (c0 & 0x00FF00FFu)) * k) >> 8)) & 0x00FF00FFu;
    const uint32_t ga =
        ((c0 & 0xFF00FF00u) + ((((c1 >> 8) & 0x00FF00FFu) - ((c0 >> 8) & 0x00FF00FFu)) * k)) & 0xFF00FF00u;
    return rb | ga;
}

inline PackedColorRGBA LerpPackedColor(PackedColorRGBA c0, PackedColorRGBA c1, uint32_t k)
{
    return PackedColorRGBA::FromUInt32(LerpPackedColor(c0.GetUInt32(), c1.GetUInt32(), k));
}

enum MinMaxGradientState
{
    kMMGColor = 0,
    kMMGGradient = 1,
    kMMGRandomBetweenTwoColors = 2,
    kMMGRandomBetweenTwoGradients = 3
};

class MinMaxGradient
{
public:
    // White gradients, white colours, state 0.
    MinMaxGradient();

    static const char* GetTypeString() { return "MinMaxGradient"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(maxGradient, "maxGradient");
        transfer.Transfer(minGradient, "minGradient");
        transfer.Transfer(minColor, "minColor");
        transfer.Transfer(maxColor, "maxColor");
        transfer.Transfer(minMaxState, "minMaxState");
        transfer.Align();
    }

    // t normalized time, k a random byte (0-255).
    PackedColorRGBA Evaluate(float t, uint32_t k) const;
    PackedColorRGBA EvaluateTwoColors(uint32_t k) const { return LerpPackedColor(minColor, maxColor, k); }
    // tables[0] from maxGradient; tables[1] from minGradient in state 3.
    void PrepareTables(GradientTable tables[2]) const;
    // Byte lerp from the min table's colour to the max table's by k.
    static PackedColorRGBA EvaluateTwoTables(const GradientTable tables[2], float t, uint32_t k)
    {
        return LerpPackedColor(tables[1].Evaluate(t), tables[0].Evaluate(t), k);
    }

    Gradient maxGradient;
    Gradient minGradient;
    PackedColorRGBA minColor = PackedColorRGBA(255, 255, 255, 255);
    PackedColorRGBA maxColor = PackedColorRGBA(255, 255, 255, 255);
    SInt16 minMaxState = kMMGColor;
};
