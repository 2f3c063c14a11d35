/*
 * Applies three per-axis force curves in three ways: as a velocity change per step, as a box
 * around the possible displacement, and as the summed effect since birth. Update and
 * IntegrateElapsed both ask ModuleToSimulationMatrix whether the force must be turned into the
 * simulation space. Where Update takes its factors from the particle seed, it uses the same seed
 * and constant as IntegrateElapsed, so both place a particle at the same point between its curves.
 * With per-update draws Update advances m_Random instead, so its results depend on the order of
 * calls and particles.
 */
#include "Runtime/Particles/ForceModule.h"

#include "Runtime/Camera/Intersection.h"
#include "Runtime/Core/Math/AABB.h"

namespace
{
// One axis's forms for the closed form: the upper and the lower curve, once
// and twice integrated.
template <class Form>
struct ElapsedForms
{
    // Until Finish runs, only max and min are filled, and they hold the plain curves. Afterwards
    // max and min are the first integrals and max2 and min2 the second.
    Form max, min, max2, min2;

    void Finish()
    {
        // The copies have to be taken before max and min are integrated in place, since the double
        // integration starts from the plain curve too.
        max2 = max;
        min2 = min;
        max.Integrate();
        min.Integrate();
        max2.DoubleIntegrate();
        min2.DoubleIntegrate();
    }
    // (velocity change, displacement) per unit lifetime and its square.
    std::pair<float, float> At(float t, float r) const
    {
        // Integration is linear, so blending the two integrals by r equals integrating the blended
        // force. A factor of 0 gives the lower curve and 1 the upper.
        return std::pair<float, float>((1.0f - r) * min.EvaluateIntegrated(t) + r * max.EvaluateIntegrated(t),
                                       (1.0f - r) * min2.EvaluateDoubleIntegrated(t) +
                                           r * max2.EvaluateDoubleIntegrated(t));
    }
};

template <class Form>
void IntegrateElapsedWith(ElapsedForms<Form> (&forms)[3], ParticleSystemParticles& ps, bool transform,
                          const Matrix4x4f& m)
{
    for (size_t i = 0; i < ps.array_size(); ++i)
    {
        const float lifetime = ps.startLifetime[i];
        const float t = NormalizedAge(lifetime, ps.lifetime[i]);
        const Vector3f r = ParticleRandom3(ps.randomSeed[i], kParticleRandomForce);
        const std::pair<float, float> x = forms[0].At(t, r.x), y = forms[1].At(t, r.y), z = forms[2].At(t, r.z);
        // The integrals run over normalized age, so velocity scales with the lifetime and
        // displacement with its square. A constant force of 2.5 at t = 0.5 integrates to 1.25 and
        // 0.3125; with lifetime 4 that gives dv = 5 and dp = 5, the same as 2 seconds of constant
        // acceleration.
        Vector3f dv = Vector3f(x.first, y.first, z.first) * lifetime;
        Vector3f dp = Vector3f(x.second, y.second, z.second) * (lifetime * lifetime);
        if (transform)
        {
            dv = m.MultiplyVector3(dv);
            dp = m.MultiplyVector3(dp);
        }
        // Only the force's own share is added; the path due to the start velocity is not part of
        // dp.
        ps.position[i] += dp;
        ps.velocity[i] += dv;
    }
}
} // namespace

void ForceModule::Update(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
                         ParticleSystemParticles& ps, size_t first, size_t end, float dt)
{
    Matrix4x4f m;
    const bool transform = ModuleToSimulationMatrix(m, !roState.moveWithTransform, m_InWorldSpace, state.localToWorld);
    const auto add = [&](size_t i, Vector3f f) {
        if (transform)
            f = m.MultiplyVector3(f);
        ps.velocity[i] += f * dt;
    };
    if (m_RandomizePerFrame)
    {
        for (size_t i = first; i < end; ++i)
        {
            const float t = NormalizedAge(ps.startLifetime[i], ps.lifetime[i]);
            // The draws go into named locals because C++ does not fix the order in which function
            // arguments are evaluated. Drawn inside the call below, x, y and z could swap their
            // numbers between compilers.
            const float rx = m_Random.GetFloat();
            const float ry = m_Random.GetFloat();
            const float rz = m_Random.GetFloat();
            add(i, Vector3f(m_X.Evaluate(t, rx), m_Y.Evaluate(t, ry), m_Z.Evaluate(t, rz)));
        }
        return;
    }
    const MinMaxCurve* axes[3] = {&m_X, &m_Y, &m_Z};
    // The evaluation path is chosen once for all three axes, so a single axis that does not
    // qualify takes the other two off the quicker path as well.
    bool allScalar = true, allFast = true, allRandom = true;
    for (const MinMaxCurve* curve : axes)
    {
        allScalar = allScalar && curve->minMaxState == kMMCScalar;
        allFast = allFast && curve->hasFastForm;
        allRandom = allRandom && curve->UsesTwoForms();
    }
    if (allScalar)
    {
        // Constant forces depend on neither age nor seed, so one velocity change serves the whole
        // range.
        Vector3f f(m_X.scalar, m_Y.scalar, m_Z.scalar);
        if (transform)
            f = m.MultiplyVector3(f);
        const Vector3f dv = f * dt;
        Vector3f* velocity = ps.velocity.data();
        for (size_t i = first; i < end; ++i)
            velocity[i] += dv;
        return;
    }
    for (size_t i = first; i < end; ++i)
    {
        const float t = NormalizedAge(ps.startLifetime[i], ps.lifetime[i]);
        const Vector3f r = ParticleRandom3(ps.randomSeed[i], kParticleRandomForce);
        Vector3f f;
        if (!allFast)
            f = Vector3f(m_X.EvaluateFromCurves(t, r.x), m_Y.EvaluateFromCurves(t, r.y), m_Z.EvaluateFromCurves(t, r.z));
        else if (allRandom)
            f = Vector3f(r.x * m_X.maxFastForm.Evaluate(t) + (1.0f - r.x) * m_X.minFastForm.Evaluate(t),
                         r.y * m_Y.maxFastForm.Evaluate(t) + (1.0f - r.y) * m_Y.minFastForm.Evaluate(t),
                         r.z * m_Z.maxFastForm.Evaluate(t) + (1.0f - r.z) * m_Z.minFastForm.Evaluate(t));
        else
            f = Vector3f(m_X.maxFastForm.Evaluate(t), m_Y.maxFastForm.Evaluate(t), m_Z.maxFastForm.Evaluate(t));
        add(i, f);
    }
}

void ForceModule::GetDisplacementBounds(Vector3f& outMin, Vector3f& outMax, const Matrix4x4f& matrix,
                                        float lifetime) const
{
    const std::pair<float, float> x = m_X.DoubleIntegratedRange(), y = m_Y.DoubleIntegratedRange(),
                                  z = m_Z.DoubleIntegratedRange();
    // The ranges are for a life of length 1. A constant force of 2 has a double integral ending at
    // 1, so a lifetime of 3 reaches 9, which is half of 2 times 3 squared.
    const float t2 = lifetime * lifetime;
    outMin = Vector3f(x.first, y.first, z.first) * t2;
    outMax = Vector3f(x.second, y.second, z.second) * t2;
    if (!m_InWorldSpace)
        return;
    Matrix4x4f inverse;
    InvertMatrix3x4(matrix.GetPtr(), inverse.GetPtr());
    // Displacements are differences, not places, so the translation is dropped; otherwise the box
    // would be shifted by the system's position.
    inverse.SetPosition(Vector3f::zero);
    AABB box;
    box.SetFromMinMax(outMin, outMax);
    // The result is again axis-aligned and encloses the turned box, so it can be larger than the
    // exact extent.
    const AABB local = TransformAABBSlow(box, inverse);
    outMin = local.GetMin();
    outMax = local.GetMax();
}

void ForceModule::IntegrateElapsed(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
                                   ParticleSystemParticles& ps) const
{
    Matrix4x4f m;
    const bool transform = ModuleToSimulationMatrix(m, !roState.moveWithTransform, m_InWorldSpace, state.localToWorld);
    const MinMaxCurve* axes[3] = {&m_X, &m_Y, &m_Z};
    if (m_X.hasFastForm && m_Y.hasFastForm && m_Z.hasFastForm)
    {
        ElapsedForms<TwoSegmentPolynomial> forms[3];
        for (int a = 0; a < 3; ++a)
        {
            forms[a].max = axes[a]->maxFastForm;
            forms[a].min = axes[a]->minFastForm;
            forms[a].Finish();
        }
        IntegrateElapsedWith(forms, ps, transform, m);
        return;
    }
    // One axis without a fast form sends all three here, because IntegrateElapsedWith takes a
    // single form type for the three axes.
    ElapsedForms<PiecewisePolynomial> forms[3];
    for (int a = 0; a < 3; ++a)
    {
        axes[a]->BuildPiecewise(forms[a].max, forms[a].min);
        forms[a].Finish();
    }
    IntegrateElapsedWith(forms, ps, transform, m);
}
