#pragma once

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
