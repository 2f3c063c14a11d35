/*
 * Pulls particle velocities that exceed a limit back towards it, by a dampen share of the excess
 * on each update. The limit applies to the stored velocity plus the animated one, and the animated
 * part is subtracted again before storing. Update either limits the overall speed, keeping its
 * direction, or limits each axis separately in the module's space, using a pair of matrices to get
 * there and back. CheckConsistency puts the settings into the ranges this arithmetic relies on.
 */
#include "Runtime/Particles/ClampVelocityModule.h"

#include <cmath>


namespace
{
void NotBelowZero(MinMaxCurve& curve)
{
    // The comparison is written so that NaN also becomes 0. SetScalar runs even for a valid value,
    // since it rebuilds the curve's fast forms.
    curve.SetScalar(curve.scalar >= 0.0f ? curve.scalar : 0.0f);
}

// |v| above the limit moves towards it by the dampen share, keeping the sign.
inline float ClampComponent(float v, float limit, float dampen)
{
    // With v = -10, limit 4 and dampen 0.5, a is 10, clamped is 7 and the result -7; dampen 1
    // lands on the limit itself. A NaN on either side fails the test and returns v.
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
    // NaN fails the first comparison and becomes 0, which leaves velocities undamped.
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
        Vector3f* velocity = ps.velocity.data();
        const Vector3f* animated = ps.animatedVelocity.data();
        const auto apply = [velocity, animated, dampen](size_t i, float limit) {
            const Vector3f v = velocity[i] + animated[i];
            float s = Magnitude(v);
            // A speed near zero gets a zero direction instead of a division by it; the total then
            // becomes exactly zero.
            const Vector3f n = s > 0.00001f ? v / s : Vector3f::zero;
            if (limit < s)
                s = s * (1.0f - dampen) + limit * dampen;
            velocity[i] = n * s - animated[i];
        };
        // A constant limit needs neither age nor random factor, so this loop skips both.
        if (m_Magnitude.minMaxState == kMMCScalar)
        {
            const float limit = m_Magnitude.scalar;
            for (size_t i = first; i < end; ++i)
                apply(i, limit);
            return;
        }
        for (size_t i = first; i < end; ++i)
        {
            const float t = NormalizedAge(ps.startLifetime[i], ps.lifetime[i]);
            apply(i, m_Magnitude.EvaluateInLoop(t, ParticleRandom(ps.randomSeed[i], kParticleRandomClampVelocity)));
        }
        return;
    }
    Matrix4x4f toSimulation, toModule;
    // The argument order matters: the first matrix leads out of the module's space, the second
    // into it. Without a transform both are identity and the multiplications are skipped.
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
        // Skipping unchanged particles spares them the rounding of the trip through both matrices
        // and the add and subtract of the animated part.
        if (clamped == v)
            continue;
        const Vector3f back = transform ? toSimulation.MultiplyVector3(clamped) : clamped;
        ps.velocity[i] = back - ps.animatedVelocity[i];
    }
}
