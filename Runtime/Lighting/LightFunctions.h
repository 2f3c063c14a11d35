#pragma once

// The numbers that decide how strongly a light reaches a point and how
// lights fold into third-order spherical harmonics (SH). SH coefficients are
// 27 floats: coefficient k of colour channel c at 3k + c. Stateless except
// the device's built-in vectors SHSetShaderConstants writes. Main thread.

#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Math/Vector4.h"

class GfxDevice;
class Light;
struct LightScore;

// 25 / range^2.
float LightAttenuationConstant(float range);
// d = squared distance / squared range: 1 / (1 + 25 d) up to 0.64, then
// fading linearly to 0 at 1, 0 beyond.
float LightAttenuateNormalized(float d);
float GetLightImportance(const Vector3f& objectPosition, const Light& light);
ColorRGBA GetLightColorAtObject(const AABB& bounds, const Vector3f& position, const Light& light, float scale);

void SHEvaluateBasis(const Vector3f& direction, float out[9]);
// The basis times each channel x 2.956793 (16 pi / 17).
void SHAddDirectionalLight(const Vector3f& direction, const ColorRGBA& color, float outR[9], float outG[9],
                           float outB[9]);
// Adds the light's projection to 27 interleaved coefficients.
void SHAccumulateDirectionalLight(const Vector3f& direction, const ColorRGBA& color, float sh[27]);

// The seven shader vectors "kavio_SHAr", "kavio_SHAg", "kavio_SHAb",
// "kavio_SHBr", "kavio_SHBg", "kavio_SHBb", "kavio_SHC" of the coefficients.
void SHSetShaderConstants(const float sh[27], Vector4f out[7]);
// The same, written into the device's built-in vectors.
void SHSetShaderConstants(const float sh[27], GfxDevice& device);

float Clamp01(float value);
// The index of a built-in vector parameter by name (-1 when none).
int BuiltinVectorIndex(const char* name);
// Pairs sorted by decreasing score: false (fade untouched) outside
// 1 <= i < count - 1 or when the scores around i differ by 1000 or more.
bool GetFadeAtCut(const LightScore* scores, int i, int count, float& fade);
