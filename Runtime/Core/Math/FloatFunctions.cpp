#include "Runtime/Core/Math/FloatFunctions.h"

#include <cmath>

int SolveQuadratic(float a, float b, float c, float& root1, float& root2)
{
    if (std::fabs(a) < 0.00001f)
    {
        if (std::fabs(b) > 0.00001f)
        {
            root1 = -c / b;
            return 1;
        }
        return 0;
    }
    const float disc = b * b - 4.0f * a * c;
    if (disc >= 0.0f)
    {
        const float h = std::sqrt(disc);
        const float l = 0.5f / a;
        root1 = (h - b) * l;
        root2 = (-b - h) * l;
        return 2;
    }
    return 0;
}

float AsinFloat(float v)
{
    return std::asin(v);
}

float AcosFloat(float v)
{
    return std::acos(v);
}

float GammaToLinearSpace(float v)
{
    if (v <= 0.04045f)
        return v / 12.92f;
    if (v < 1.0f)
        return std::pow((v + 0.055f) / 1.055f, 2.4f);
    return std::pow(v, 2.4f);
}

// Ken Perlin's improved noise (2002), restricted to the plane z = 0: the fade
// curve 6t^5 - 15t^4 + 10t^3, the published permutation table (stored twice
// so that p[i + 1] never wraps) and the reference gradient selection.
namespace
{
constexpr unsigned char kPermutation[256] = {
    151, 160, 137, 91, 90, 15, 131, 13, 201, 95, 96, 53, 194, 233, 7, 225, 140, 36, 103, 30, 69, 142, 8, 99, 37, 240, 21, 10,
    23, 190, 6, 148, 247, 120, 234, 75, 0, 26, 197, 62, 94, 252, 219, 203, 117, 35, 11, 32, 57, 177, 33, 88, 237, 149, 56, 87,
    174, 20, 125, 136, 171, 168, 68, 175, 74, 165, 71, 134, 139, 48, 27, 166, 77, 146, 158, 231, 83, 111, 229, 122, 60, 211, 133,
    230, 220, 105, 92, 41, 55, 46, 245, 40, 244, 102, 143, 54, 65, 25, 63, 161, 1, 216, 80, 73, 209, 76, 132, 187, 208, 89, 18,
    169, 200, 196, 135, 130, 116, 188, 159, 86, 164, 100, 109, 198, 173, 186, 3, 64, 52, 217, 226, 250, 124, 123, 5, 202, 38,
    147, 118, 126, 255, 82, 85, 212, 207, 206, 59, 227, 47, 16, 58, 17, 182, 189, 28, 42, 223, 183, 170, 213, 119, 248, 152, 2,
    44, 154, 163, 70, 221, 153, 101, 155, 167, 43, 172, 9, 129, 22, 39, 253, 19, 98, 108, 110, 79, 113, 224, 232, 178, 185, 112,
    104, 218, 246, 97, 228, 251, 34, 242, 193, 238, 210, 144, 12, 191, 179, 162, 241, 81, 51, 145, 235, 249, 14, 239, 107, 49,
    192, 214, 31, 181, 199, 106, 157, 184, 84, 204, 176, 115, 121, 50, 45, 127, 4, 150, 254, 138, 236, 205, 93, 222, 114, 67, 29,
    24, 72, 243, 141, 128, 195, 78, 66, 215, 61, 156, 180};

struct PermutationTable
{
    int p[512];
    constexpr PermutationTable() : p{}
    {
        for (int i = 0; i < 256; ++i)
            p[i] = p[i + 256] = kPermutation[i];
    }
};
constexpr PermutationTable s_Perm;

inline float Fade(float t) { return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f); }
inline float Lerp(float t, float a, float b) { return a + t * (b - a); }
inline float Grad(int hash, float x, float y, float z)
{
    const int h = hash & 15;
    const float u = h < 8 ? x : y;
    const float v = h < 4 ? y : (h == 12 || h == 14 ? x : z);
    return ((h & 1) == 0 ? u : -u) + ((h & 2) == 0 ? v : -v);
}
} // namespace

float PerlinNoise2D(float x, float y)
{
    x = std::fabs(x);
    y = std::fabs(y);
    // Non-finite coordinates have no cell; converting them to int would be
    // undefined, so they answer 0.
    if (!std::isfinite(x) || !std::isfinite(y))
        return 0.0f;
    const float fx = std::trunc(x);
    const float fy = std::trunc(y);
    // fmod keeps the cell index exact for coordinates beyond the int range.
    const int X = int(std::fmod(fx, 256.0f));
    const int Y = int(std::fmod(fy, 256.0f));
    x = std::fmin(x - fx, 1.0f);
    y = std::fmin(y - fy, 1.0f);
    const float u = Fade(x);
    const float v = Fade(y);
    const int* p = s_Perm.p;
    const int A = p[X] + Y, AA = p[A], AB = p[A + 1];
    const int B = p[X + 1] + Y, BA = p[B], BB = p[B + 1];
    // With z = 0 the fade in z is 0, so only the near z layer contributes.
    return Lerp(v, Lerp(u, Grad(p[AA], x, y, 0.0f), Grad(p[BA], x - 1.0f, y, 0.0f)),
                Lerp(u, Grad(p[AB], x, y - 1.0f, 0.0f), Grad(p[BB], x - 1.0f, y - 1.0f, 0.0f)));
}
