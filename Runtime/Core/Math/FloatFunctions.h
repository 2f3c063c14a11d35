#pragma once

// Scalar functions. Pure, single precision; nothing here allocates, locks or
// logs.

// min when min > v, else max when max < v, else v.
inline float ClampFloat(float v, float min, float max)
{
    return min > v ? min : (max < v ? max : v);
}
// Real roots of a x^2 + b x + c; returns how many were written (0, 1 or 2).
int SolveQuadratic(float a, float b, float c, float& root1, float& root2);
float AsinFloat(float v);
float AcosFloat(float v);
// sRGB-encoded value to linear.
float GammaToLinearSpace(float v);
// Improved gradient noise at (|x|, |y|, 0), roughly in -1..1; 0 for
// non-finite coordinates.
float PerlinNoise2D(float x, float y);
