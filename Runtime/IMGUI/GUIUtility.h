#pragma once

// Small helpers every GUI file shares: the GUI's rounding and the hide
// flags of the objects the GUI makes for itself.

#include <cmath>

// Objects the GUI makes for itself (materials, the clip texture) are hidden
// and never saved.
constexpr int kGUIHideFlags = 13;

// Pixel snapping: floor(v + 0.5), as a float and as an int (negative values
// round the same way).
inline float GUIRound(float v)
{
    return std::floor(v + 0.5f);
}
inline int RoundGUIPixel(float v)
{
    return int(std::floor(v + 0.5f));
}
