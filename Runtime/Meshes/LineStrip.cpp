#include "Runtime/Meshes/LineStrip.h"

#include <cmath>
#include <utility>

#include "Runtime/Core/GameObjects/EngineUtility.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

// The table position is truncated, not rounded: t = 0.5 lands on the last
// step of the second segment (fraction 255), and t = 1 on the last step of
// the fourth, so the table's last entry is approached but never indexed
// past. Two channels are interpolated at once on the masks 0x00FF00FF and
// 0xFF00FF00; the masked products keep each channel's floor division exact
// because a borrow from one channel only reaches bits that are masked off.

namespace
{
uint32_t LerpPackedPair(uint32_t a, uint32_t b, uint32_t fraction)
{
    constexpr uint32_t kMask = 0x00FF00FFu;
    const uint32_t lo = (a & kMask) + ((((b & kMask) - (a & kMask)) * fraction) >> 8);
    const uint32_t ha = (a >> 8) & kMask, hb = (b >> 8) & kMask;
    const uint32_t hi = ha + (((hb - ha) * fraction) >> 8);
    return (lo & kMask) | ((hi & kMask) << 8);
}
} // namespace

Vector2f CalculateStripSide(const Vector3f& p, const Vector3f& d, float halfWidth)
{
    const float a = p.y * d.z - d.y * p.z;
    const float b = d.x * p.z - d.z * p.x;
    const float lengthSq = a * a + b * b;
    if (lengthSq == 0.0f)
        return Vector2f(0.0f, 0.0f);
    const float inverse = 1.0f / std::sqrt(lengthSq);
    return Vector2f(a * inverse * halfWidth, b * inverse * halfWidth);
}

ColorRGBA32 SampleStripColorTable(const ColorRGBA32* table, float t)
{
    const int s = int(t * 262143.0f);
    const int segment = s >> 16;
    const uint32_t fraction = uint32_t((s & 0xFFFF) >> 8);
    return ColorRGBA32::FromUInt32(
        LerpPackedPair(table[segment].GetUInt32(), table[segment + 1].GetUInt32(), fraction));
}

void BuildLineStrip(const LineParameters& params, const Vector3f* points, int count)
{
    const Matrix4x4f& view = params.cameraMatrix;
    const bool swizzle = GetGraphicsCaps().needsToSwizzleVertexColors;
    const float last = float(count - 1);
    Vector3f direction = view.MultiplyPoint3(points[0]) - view.MultiplyPoint3(points[1]);
    LineStripVertex* out = params.outVertices;
    for (int i = 0; i < count; ++i)
    {
        const float t = float(i) / last;
        const Vector3f p = view.MultiplyPoint3(points[i]);
        if (i != count - 1)
            direction = p - view.MultiplyPoint3(points[i + 1]);
        const float halfWidth = (params.startWidth * (1.0f - t) + params.endWidth * t) * 0.5f;
        const Vector2f side = CalculateStripSide(p, direction, halfWidth);

        ColorRGBA32 color;
        if (params.colorTable)
            color = SampleStripColorTable(params.colorTable, t);
        else
            for (int c = 0; c < 4; ++c)
                color[c] = NormalizedFloatToByte(float(params.m_StartColor[c]) / 255.0f * (1.0f - t) +
                                                 float(params.m_EndColor[c]) / 255.0f * t);
        if (swizzle)
            std::swap(color.r, color.b);

        out[2 * i] = LineStripVertex{Vector3f(p.x - side.x, p.y - side.y, p.z), color, Vector2f(t, 1.0f)};
        out[2 * i + 1] = LineStripVertex{Vector3f(p.x + side.x, p.y + side.y, p.z), color, Vector2f(t, 0.0f)};
        if (params.outBounds)
            params.outBounds->Encapsulate(points[i]);
    }
}
