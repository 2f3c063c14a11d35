#include "Runtime/Particles/ClampVelocityModule.h"

namespace
{
void NotBelowZero(MinMaxCurve& curve)
{
    curve.SetScalar(curve.scalar >= 0.0f ? curve.scalar : 0.0f);
}
} // namespace

void ClampVelocityModule::CheckConsistency()
{
    m_Dampen = m_Dampen >= 0.0f ? (m_Dampen > 1.0f ? 1.0f : m_Dampen) : 0.0f;
    NotBelowZero(m_X);
    NotBelowZero(m_Y);
    NotBelowZero(m_Z);
    NotBelowZero(m_Magnitude);
}
