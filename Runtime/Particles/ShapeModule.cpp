#include "Runtime/Particles/ShapeModule.h"

namespace
{
inline float ClampShapeValue(float v, float low, float high)
{
    return v >= low ? (v > high ? high : v) : low;
}
inline float ShapeAtLeast(float v, float low)
{
    return v >= low ? v : low;
}
} // namespace

void ShapeModule::CheckConsistency()
{
    m_Type = m_Type < 0 ? 0 : (m_Type > kTypeCount - 1 ? kTypeCount - 1 : m_Type);
    m_Radius = ShapeAtLeast(m_Radius, 0.01f);
    m_Angle = ClampShapeValue(m_Angle, 0.0f, 90.0f);
    m_Length = ShapeAtLeast(m_Length, 0.0f);
    m_BoxX = ShapeAtLeast(m_BoxX, 0.0f);
    m_BoxY = ShapeAtLeast(m_BoxY, 0.0f);
    m_BoxZ = ShapeAtLeast(m_BoxZ, 0.0f);
    m_PlacementMode = m_PlacementMode < 0 ? 0 : (m_PlacementMode > 2 ? 2 : m_PlacementMode);
}
