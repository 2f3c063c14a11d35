#include "Runtime/Particles/CollisionModule.h"

namespace
{
inline float ClampCollisionValue(float v, float low, float high)
{
    return v >= low ? (v > high ? high : v) : low;
}
} // namespace

void CollisionModule::CheckConsistency()
{
    m_Dampen = ClampCollisionValue(m_Dampen, 0.0f, 1.0f);
    m_Bounce = ClampCollisionValue(m_Bounce, 0.0f, 2.0f);
    m_EnergyLossOnCollision = ClampCollisionValue(m_EnergyLossOnCollision, 0.0f, 1.0f);
    if (!(m_ParticleRadius >= 0.01f))
        m_ParticleRadius = 0.01f;
}
