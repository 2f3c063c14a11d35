/*
 * Adds curve-driven velocity to particles in two ways. The stepped path adds each particle's
 * velocity at its current age to its animated velocity and leaves the position alone; the
 * closed-form path also adds the whole offset since birth, taken from integrated curves. Both draw
 * the random factors from the particle's seed, so a particle keeps its factors from step to step,
 * and both convert the result when the module's space is not the simulation's. The bounds use the
 * curves' value ranges alone and read no particle.
 */
#include "Runtime/Particles/VelocityModule.h"

#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Camera/Intersection.h"

namespace
{
// The three curves' integrals at t with the axes' random factors r: for
// two curves or two constants min x (1 - r) + max x r, else the upper one.
struct IntegratedCurve
{
    PiecewisePolynomial max;
    PiecewisePolynomial min;
    bool twoForms = false;

    // Must run before Evaluate. Both polynomials are integrated in place and then serve for
    // integrals only, so a caller that also needs the velocity evaluates the original MinMaxCurve.
    void Build(const MinMaxCurve& curve)
    {
        curve.BuildPiecewise(max, min);
        max.Integrate();
        min.Integrate();
        twoForms = curve.UsesTwoForms();
    }
    float Evaluate(float t, float r) const
    {
        if (!twoForms)
            return max.EvaluateIntegrated(t);
        // With a lower integral of 2, an upper one of 6 and r = 0.25 this gives 2 x 0.75 + 6 x
        // 0.25 = 3.
        return min.EvaluateIntegrated(t) * (1.0f - r) + max.EvaluateIntegrated(t) * r;
    }
};
} // namespace

void VelocityModule::Update(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
                            ParticleSystemParticles& ps, size_t first, size_t end)
{
    Matrix4x4f m;
    const bool transform = ModuleToSimulationMatrix(m, !roState.moveWithTransform, m_InWorldSpace, state.localToWorld);
    // Three plain scalars give the same velocity to the whole range, so it is converted once and
    // neither seeds nor ages are read.
    if (m_X.minMaxState == kMMCScalar && m_Y.minMaxState == kMMCScalar && m_Z.minMaxState == kMMCScalar)
    {
        Vector3f v(m_X.scalar, m_Y.scalar, m_Z.scalar);
        if (transform)
            v = m.MultiplyVector3(v);
        for (size_t i = first; i < end; ++i)
            ps.animatedVelocity[i] += v;
        return;
    }
    Vector3f* animated = ps.animatedVelocity.data();
    const uint32_t* seeds = ps.randomSeed.data();
    if (m_X.minMaxState == kMMCTwoConstants && m_Y.minMaxState == kMMCTwoConstants &&
        m_Z.minMaxState == kMMCTwoConstants)
    {
        // Random between two constants on every axis: the constants once,
        // no age needed.
        const Vector3f low(MinMaxCurve::FirstKeyValue(m_X.minCurve) * m_X.scalar,
                           MinMaxCurve::FirstKeyValue(m_Y.minCurve) * m_Y.scalar,
                           MinMaxCurve::FirstKeyValue(m_Z.minCurve) * m_Z.scalar);
        const Vector3f high(MinMaxCurve::FirstKeyValue(m_X.maxCurve) * m_X.scalar,
                            MinMaxCurve::FirstKeyValue(m_Y.maxCurve) * m_Y.scalar,
                            MinMaxCurve::FirstKeyValue(m_Z.maxCurve) * m_Z.scalar);
        for (size_t i = first; i < end; ++i)
        {
            const Vector3f r = ParticleRandom3(seeds[i], kParticleRandomVelocity);
            Vector3f v(low.x * (1.0f - r.x) + high.x * r.x, low.y * (1.0f - r.y) + high.y * r.y,
                       low.z * (1.0f - r.z) + high.z * r.z);
            if (transform)
                v = m.MultiplyVector3(v);
            animated[i] += v;
        }
        return;
    }
    for (size_t i = first; i < end; ++i)
    {
        const float t = NormalizedAge(ps.startLifetime[i], ps.lifetime[i]);
        const Vector3f r = ParticleRandom3(seeds[i], kParticleRandomVelocity);
        Vector3f v(m_X.Evaluate(t, r.x), m_Y.Evaluate(t, r.y), m_Z.Evaluate(t, r.z));
        if (transform)
            v = m.MultiplyVector3(v);
        animated[i] += v;
    }
}

void VelocityModule::UpdateProcedural(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
                                      ParticleSystemParticles& ps)
{
    Matrix4x4f m;
    const bool transform = ModuleToSimulationMatrix(m, !roState.moveWithTransform, m_InWorldSpace, state.localToWorld);
    IntegratedCurve x, y, z;
    x.Build(m_X);
    y.Build(m_Y);
    z.Build(m_Z);
    for (size_t i = 0; i < ps.array_size(); ++i)
    {
        const float lifetime = ps.startLifetime[i];
        const float t = NormalizedAge(lifetime, ps.lifetime[i]);
        const Vector3f r = ParticleRandom3(ps.randomSeed[i], kParticleRandomVelocity);
        // The integral runs over normalized age, so the start lifetime turns it into distance: a
        // constant 2 with lifetime 4 at t = 0.5 integrates to 1 and gives 4, which is 2 units per
        // second for 2 seconds.
        Vector3f offset = Vector3f(x.Evaluate(t, r.x), y.Evaluate(t, r.y), z.Evaluate(t, r.z)) * lifetime;
        Vector3f v(m_X.Evaluate(t, r.x), m_Y.Evaluate(t, r.y), m_Z.Evaluate(t, r.z));
        if (transform)
        {
            offset = m.MultiplyVector3(offset);
            v = m.MultiplyVector3(v);
        }
        // Added, not assigned: the position must already hold the value the offset starts from,
        // and a second run on the same data would add the offset again.
        ps.position[i] += offset;
        ps.animatedVelocity[i] += v;
    }
}

void VelocityModule::CalculateBounds(Vector3f& outMin, Vector3f& outMax, float time,
                                     const ParticleSystemState& state) const
{
    const std::pair<float, float> x = m_X.ValueRange(), y = m_Y.ValueRange(), z = m_Z.ValueRange();
    outMin = Vector3f(x.first, y.first, z.first) * time;
    outMax = Vector3f(x.second, y.second, z.second) * time;
    if (!m_InWorldSpace)
        return;
    // Displacements: only the rotation of the world-to-local matrix applies.
    Matrix4x4f worldToLocal;
    InvertMatrix3x4(state.localToWorld.GetPtr(), worldToLocal.GetPtr());
    worldToLocal.SetPosition(Vector3f::zero);
    AABB box;
    box.SetFromMinMax(outMin, outMax);
    // The box is turned and then enclosed again, so the result can be larger than the
    // displacements need.
    const AABB local = TransformAABBSlow(box, worldToLocal);
    outMin = local.GetMin();
    outMax = local.GetMax();
}
