/*
 * Picks a colour from a time and a random byte, blending from the minimum towards the maximum
 * where the state has two.
 */
#include "Runtime/Particles/MinMaxGradient.h"

MinMaxGradient::MinMaxGradient() = default;

PackedColorRGBA MinMaxGradient::Evaluate(float t, uint32_t k) const
{
    switch (minMaxState)
    {
    case kMMGGradient:
        return maxGradient.Evaluate(t);
    case kMMGRandomBetweenTwoColors:
        return EvaluateTwoColors(k);
    case kMMGRandomBetweenTwoGradients:
        return LerpPackedColor(minGradient.Evaluate(t), maxGradient.Evaluate(t), k);
    default:
        return maxColor;
    }
}

void MinMaxGradient::PrepareTables(GradientTable tables[2]) const
{
    maxGradient.InitializeOptimized(tables[0]);
    // In other states tables[1] is left untouched, so EvaluateTwoTables needs state 3.
    if (minMaxState == kMMGRandomBetweenTwoGradients)
        minGradient.InitializeOptimized(tables[1]);
}
