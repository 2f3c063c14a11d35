#pragma once

#include <cstdint>

#include "Runtime/Core/Math/Vector3.h"

class MinMaxBounds;

// Axis-aligned box as centre and half size. Plain data.
class AABB
{
public:
    Vector3f m_Center;
    Vector3f m_Extent;

    constexpr AABB() = default;
    constexpr AABB(const Vector3f& center, const Vector3f& extent) : m_Center(center), m_Extent(extent) {}

    Vector3f& GetCenter() { return m_Center; }
    const Vector3f& GetCenter() const { return m_Center; }
    Vector3f& GetExtent() { return m_Extent; }
    const Vector3f& GetExtent() const { return m_Extent; }
    Vector3f GetMin() const { return m_Center - m_Extent; }
    Vector3f GetMax() const { return m_Center + m_Extent; }

    // center = (min + max) * 0.5, extent = (max - min) * 0.5.
    void SetFromMinMax(const Vector3f& min, const Vector3f& max);
    void SetFromMinMax(const MinMaxBounds& bounds);
    // Inclusive on every face.
    bool IsInside(const Vector3f& point) const;
    bool operator==(const AABB& o) const { return m_Center == o.m_Center && m_Extent == o.m_Extent; }
};

// Axis-aligned box as its two corners. Empty is min = +inf, max = -inf.
class MinMaxBounds
{
public:
    Vector3f m_Min;
    Vector3f m_Max;

    MinMaxBounds() { Init(); }
    MinMaxBounds(const Vector3f& min, const Vector3f& max) : m_Min(min), m_Max(max) {}

    void Init()
    {
        m_Min = Vector3f::infinityVec;
        m_Max = -Vector3f::infinityVec;
    }
    const Vector3f& GetMin() const { return m_Min; }
    const Vector3f& GetMax() const { return m_Max; }
    Vector3f GetCenter() const { return (m_Min + m_Max) * 0.5f; }
    Vector3f GetExtent() const { return (m_Max - m_Min) * 0.5f; }

    // min = center - extent, max = center + extent.
    void SetFromAABB(const AABB& box);
    void Encapsulate(const Vector3f& p);
    // Grows the bounds by the box's corners center +- extent.
    void EncapsulateAABB(const AABB& box);
    // False when all of min is +inf or all of max is -inf.
    bool IsValid() const;
};

// A half line from an origin along a direction (not required to be unit).
struct Ray
{
    Vector3f m_Origin;
    Vector3f m_Direction;
};

// The sum over the axes of the squared distance of the point outside the box
// (0 inside or on the box).
float CalculateSqrDistance(const Vector3f& point, const AABB& box);

// Slab test from the interval (-infinity, +infinity): false as soon as the
// interval is empty or lies wholly behind the origin; on true *entryDistance
// is the nearer end of the interval, in units of the direction's length
// (negative when the origin is inside the box). An axis the direction does not
// move along keeps the interval when the origin lies within the slab.
bool IntersectRayAABB(const Ray& ray, const AABB& box, float* entryDistance);

// The smallest power of two not below v (unsigned 32-bit): v - 1 with its
// highest bit smeared to the right, plus one; 0 gives 0, a power of two gives
// itself, and values above 2^31 wrap to 0.
inline constexpr uint32_t NextPowerOfTwo(uint32_t v)
{
    v -= 1;
    v |= v >> 16;
    v |= v >> 8;
    v |= v >> 4;
    v |= v >> 2;
    v |= v >> 1;
    return v + 1;
}
