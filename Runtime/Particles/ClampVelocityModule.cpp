#include "Runtime/Particles/ClampVelocityModule.h"

#include <cmath>

#include "Runtime/Core/Math/VectorFunctions.h"

namespace
{
void NotBelowZero(MinMaxCurve& curve)
{
    curve.SetScalar(curve.scalar >= 0.0f ? curve.scalar : 0.0f);
}

// |v| above the limit moves towards it by the dampen share, keeping the sign.
inline float ClampComponent(float v, float limit, float dampen)
{
    const float a = std::fabs(v);
    if (!(a > limit))
        return v;
    const float clamped = a * (1.0f - dampen) + limit * dampen;
    return v < 0.0f ? -clamped : clamped;
}
} // namespace

bool ModuleSpaceMatrices(Matrix4x4f& m1, Matrix4x4f& m2, bool simulateInWorldSpace, bool moduleInWorldSpace,
                         const Matrix4x4f& localToWorld)
{
    if (simulateInWorldSpace == moduleInWorldSpace)
    {
        m1.SetIdentity();
        m2.SetIdentity();
        return false;
    }
    ModuleToSimulationMatrix(m1, simulateInWorldSpace, moduleInWorldSpace, localToWorld);
    InvertMatrix3x4(m1.GetPtr(), m2.GetPtr());
    return true;
}

void ClampVelocityModule::CheckConsistency()
{
    m_Dampen = m_Dampen >= 0.0f ? (m_Dampen > 1.0f ? 1.0f : m_Dampen) : 0.0f;
    NotBelowZero(m_X);
    NotBelowZero(m_Y);
    NotBelowZero(m_Z);
    NotBelowZero(m_Magnitude);
}

void ClampVelocityModule::Update(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
                                 ParticleSystemParticles& ps, size_t first, size_t end)
{
    const float dampen = m_Dampen;
    if (!m_SeparateAxis)
    {
        // One loop for the limit's state (the per-particle loops' rule).
        const bool constant = m_Magnitude.minMaxState == kMMCScalar;
        for (size_t i = first; i < end; ++i)
        {
            const Vector3f v = ps.velocity[i] + ps.animatedVelocity[i];
            float s = Magnitude(v);
            float limit = m_Magnitude.scalar;
            if (!constant)
            {
                const float t = NormalizedAge(ps.startLifetime[i], ps.lifetime[i]);
                limit = m_Magnitude.EvaluateInLoop(t, ParticleRandom(ps.randomSeed[i], kParticleRandomClampVelocity));
            }
            if (limit < s)
                s = s * (1.0f - dampen) + limit * dampen;
            ps.velocity[i] = NormalizeSafeVector3f(v, Vector3f::zero) * s - ps.animatedVelocity[i];
        }
        return;
    }
    Matrix4x4f toSimulation, toModule;
    const bool transform =
        ModuleSpaceMatrices(toSimulation, toModule, !roState.moveWithTransform, m_InWorldSpace, state.localToWorld);
    for (size_t i = first; i < end; ++i)
    {
        const float t = NormalizedAge(ps.startLifetime[i], ps.lifetime[i]);
        const Vector3f r = ParticleRandom3(ps.randomSeed[i], kParticleRandomClampVelocity);
        const Vector3f limit(m_X.Evaluate(t, r.x), m_Y.Evaluate(t, r.y), m_Z.Evaluate(t, r.z));
        const Vector3f total = ps.velocity[i] + ps.animatedVelocity[i];
        // The limits hold along the module's axes: the whole velocity goes
        // there and back, and a particle within every limit keeps its own.
        const Vector3f v = transform ? toModule.MultiplyVector3(total) : total;
        const Vector3f clamped(ClampComponent(v.x, limit.x, dampen), ClampComponent(v.y, limit.y, dampen),
                               ClampComponent(v.z, limit.z, dampen));
        if (clamped == v)
            continue;
        const Vector3f back = transform ? toSimulation.MultiplyVector3(clamped) : clamped;
        ps.velocity[i] = back - ps.animatedVelocity[i];
    }
}
