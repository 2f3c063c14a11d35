/*
 * Clamps the texture-sheet settings into their legal ranges, the tile counts before the row index
 * that depends on them.
 */
#include "Runtime/Particles/UVModule.h"

#include <cmath>

void UVModule::CheckConsistency()
{
    m_AnimationType = m_AnimationType < 0 ? 0 : (m_AnimationType > 1 ? 1 : m_AnimationType);
    if (m_TilesX < 1)
        m_TilesX = 1;
    if (m_TilesY < 1)
        m_TilesY = 1;
    m_Cycles = std::trunc(m_Cycles);
    // Written negated so that a NaN also becomes 1.
    if (!(m_Cycles >= 1.0f))
        m_Cycles = 1.0f;
    m_RowIndex = m_RowIndex < 0 ? 0 : (m_RowIndex > m_TilesY - 1 ? m_TilesY - 1 : m_RowIndex);
    const float scalar = m_Curve.scalar;
    m_Curve.SetScalar(scalar >= 0.0f ? (scalar > 1.0f ? 1.0f : scalar) : 0.0f);
}
