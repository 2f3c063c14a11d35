#pragma once

// The imposter texture's layout and view rules: one strip per tree
// prototype across a texture 256 texels high, the view change that makes
// the strips re-render, and the billboard factors of the last pitch.

#include <vector>

#include "Runtime/Core/Math/Rect.h"

namespace TreeImposters
{
enum { kStripHeight = 256, kMaxWidth = 2048 };
// Pitch and yaw closer than this to the last render's keep the strips.
constexpr float kRerenderAngle = 0.0017453292f;

// Strips for prototypes of these width-to-height ratios, each proportional
// to its aspect (at most 1) and inset a texel on both sides; `width` is the
// texture's, the nearest power of two (ties up), at most 2048.
void LayoutStrips(const std::vector<float>& ratios, int& width, std::vector<Rectf>& strips);
// Whether a view of pitch and yaw (radians) needs the strips rendered again
// after a render for the last ones (+infinity before the first).
bool NeedsRerender(float lastPitch, float lastYaw, float pitch, float yaw);
// The billboard shader's offset and blend factors for the last pitch.
void BillboardParams(float lastPitch, float& offsetFactor, float& blendFactor);
} // namespace TreeImposters
