// The modules that shape a particle's look (colour, size, sheet frame) and
// its spin (rotation over lifetime and by speed). The look modules run when
// the renderer prepares its draw data and write only the arrays they are
// given; the rotation modules run in the system's update.
//
// Each per-particle loop picks its curve evaluation once per call from the
// curve's state: the scalar, the fast forms or the keys.

#include <cmath>

#include "Runtime/Particles/ColorModule.h"
#include "Runtime/Particles/ParticleSystemParticles.h"
#include "Runtime/Particles/RotationModule.h"
#include "Runtime/Particles/SizeModule.h"
#include "Runtime/Particles/UVModule.h"

// Finds the line that takes speed range.x to 0 and range.y to 1. A range of (2, 6) gives scale
// 0.25 and offset -0.5, so speed 4 maps to 0.5. The two ends must differ, or the division has no
// finite result; speeds outside the range are left to the clamp in SpeedParameter.
void SpeedRangeMapping(const Vector2f& range, float& scale, float& offset)
{
    scale = 1.0f / (range.y - range.x);
    offset = -range.x * scale;
}

namespace
{
// A NaN fails the first comparison and so comes out as 0.
inline float Clamp01(float t)
{
    return t > 0.0f ? (t < 1.0f ? t : 1.0f) : 0.0f;
}

// The speed is the length of both velocities added together, so opposite ones cancel before the
// length is taken.
inline float SpeedParameter(const ParticleSystemParticles& ps, size_t i, float scale, float offset)
{
    return Clamp01(Magnitude(ps.velocity[i] + ps.animatedVelocity[i]) * scale + offset);
}

// g for every particle of [first, end) from the parameter `at` (i -> t),
// multiplied into colors.
template <class Parameter>
void MultiplyByGradient(const MinMaxGradient& gradient, const ParticleSystemParticles& ps, PackedColorRGBA* colors,
                        size_t first, size_t end, uint32_t offset, Parameter at)
{
    // Prepared once per call, so the loop only evaluates them.
    GradientTable tables[2];
    gradient.PrepareTables(tables);
    for (size_t i = first; i < end; ++i)
    {
        const float t = at(i);
        PackedColorRGBA g;
        // A single gradient needs no random value, so none is drawn for it; the other states draw
        // the particle's byte, which is the same in every call because it comes from its seed.
        if (gradient.minMaxState == kMMGGradient)
            g = tables[0].Evaluate(t);
        else if (gradient.minMaxState == kMMGRandomBetweenTwoGradients)
            g = MinMaxGradient::EvaluateTwoTables(tables, t, ParticleRandomByte(ps.randomSeed[i], offset));
        else
            g = gradient.Evaluate(t, ParticleRandomByte(ps.randomSeed[i], offset));
        // The product goes back into colors, so the caller must have filled the range beforehand,
        // and the results of several colour modules compound.
        colors[i] = MultiplyPackedColors(colors[i], g);
    }
}

// The curve for every particle of [first, end), handed to `apply` (i, v).
template <class Parameter, class Apply>
void ForEachCurveValue(MinMaxCurve& curve, const ParticleSystemParticles& ps, size_t first, size_t end,
                       uint32_t offset, Parameter at, Apply apply)
{
    // A constant needs neither the parameter nor a random number, so `at` is not called here.
    if (curve.minMaxState == kMMCScalar)
    {
        const float v = curve.scalar;
        for (size_t i = first; i < end; ++i)
            apply(i, v);
        return;
    }
    // Without a fast form the keys are evaluated, and the random value is drawn for every particle
    // whatever the curve's state.
    if (!curve.hasFastForm)
    {
        for (size_t i = first; i < end; ++i)
            apply(i, curve.EvaluateFromCurves(at(i), ParticleRandom(ps.randomSeed[i], offset)));
        return;
    }
    if (curve.UsesTwoForms())
    {
        for (size_t i = first; i < end; ++i)
        {
            const float t = at(i);
            const float r = ParticleRandom(ps.randomSeed[i], offset);
            // With r = 0.25, a maximum of 4 and a minimum of 2 the value is 1 + 1.5 = 2.5. As r
            // stays the same for the particle's life, it keeps its place between the two curves.
            apply(i, r * curve.maxFastForm.Evaluate(t) + (1.0f - r) * curve.minFastForm.Evaluate(t));
        }
        return;
    }
    for (size_t i = first; i < end; ++i)
        apply(i, curve.maxFastForm.Evaluate(at(i)));
}

// Start lifetime 5 with 2 left gives 0.6. Holds only a reference, so it must not outlive the
// particles it was made from.
struct AgeParameter
{
    const ParticleSystemParticles& ps;
    float operator()(size_t i) const { return NormalizedAge(ps.startLifetime[i], ps.lifetime[i]); }
};

struct SpeedParameterOf
{
    const ParticleSystemParticles& ps;
    float scale, offset;
    float operator()(size_t i) const { return SpeedParameter(ps, i, scale, offset); }
};
} // namespace

// --- Colour ---------------------------------------------------------------------------------------

void ColorModule::Update(const ParticleSystemParticles& ps, PackedColorRGBA* colors, size_t first, size_t end) const
{
    MultiplyByGradient(m_Gradient, ps, colors, first, end, kParticleRandomColor, AgeParameter{ps});
}

void ColorBySpeedModule::Update(const ParticleSystemParticles& ps, PackedColorRGBA* colors, size_t first,
                                size_t end) const
{
    float scale, offset;
    SpeedRangeMapping(m_Range, scale, offset);
    MultiplyByGradient(m_Gradient, ps, colors, first, end, kParticleRandomColorBySpeed,
                       SpeedParameterOf{ps, scale, offset});
}

// --- Size -----------------------------------------------------------------------------------------

void SizeModule::Update(const ParticleSystemParticles& ps, float* sizes, size_t first, size_t end)
{
    // The curve value scales the size already in the array, and a negative one counts as 0, so a
    // size never changes sign here.
    ForEachCurveValue(m_Curve, ps, first, end, kParticleRandomSize, AgeParameter{ps},
                      [sizes](size_t i, float v) { sizes[i] *= v > 0.0f ? v : 0.0f; });
}

void SizeBySpeedModule::Update(const ParticleSystemParticles& ps, float* sizes, size_t first, size_t end)
{
    float scale, offset;
    SpeedRangeMapping(m_Range, scale, offset);
    ForEachCurveValue(m_Curve, ps, first, end, kParticleRandomSizeBySpeed, SpeedParameterOf{ps, scale, offset},
                      [sizes](size_t i, float v) { sizes[i] *= v > 0.0f ? v : 0.0f; });
}

// --- Rotation -------------------------------------------------------------------------------------

void RotationModule::Update(ParticleSystemParticles& ps, size_t first, size_t end)
{
    if (!ps.usesRotationalSpeed)
        return;
    float* speed = ps.rotationalSpeed.data();
    // Added, not assigned, so this module and RotationBySpeedModule sum up when both run over the
    // same particles.
    ForEachCurveValue(m_Curve, ps, first, end, kParticleRandomRotation, AgeParameter{ps},
                      [speed](size_t i, float v) { speed[i] += v; });
}

void RotationBySpeedModule::Update(ParticleSystemParticles& ps, size_t first, size_t end)
{
    if (!ps.usesRotationalSpeed)
        return;
    float scale, offset;
    SpeedRangeMapping(m_Range, scale, offset);
    float* speed = ps.rotationalSpeed.data();
    ForEachCurveValue(m_Curve, ps, first, end, kParticleRandomRotationBySpeed, SpeedParameterOf{ps, scale, offset},
                      [speed](size_t i, float v) { speed[i] += v; });
}

namespace
{
// Adds the rotation a particle has gathered since its birth in one step, by integrating the speed
// curve instead of stepping through time. The forms are taken by value because Integrate changes
// them in place, and the module's own curve has to keep its speeds.
template <class Form>
void AddIntegratedRotation(Form max, Form min, ParticleSystemParticles& ps)
{
    max.Integrate();
    min.Integrate();
    for (size_t i = 0; i < ps.array_size(); ++i)
    {
        const float lifetime = ps.startLifetime[i];
        const float t = NormalizedAge(lifetime, ps.lifetime[i]);
        // The same offset as in RotationModule::Update, so a particle gets the same blend of the
        // two curves on both ways.
        const float r = ParticleRandom(ps.randomSeed[i], kParticleRandomRotation);
        // The integral runs over normalized age, and the lifetime turns it into seconds. A
        // constant speed of 2 with lifetime 5 and t = 0.6 gives 5 * 1.2 = 6, which is 2 for each
        // of the 3 seconds lived.
        ps.rotation[i] += lifetime * (r * max.EvaluateIntegrated(t) + (1.0f - r) * min.EvaluateIntegrated(t));
    }
}
} // namespace

void RotationModule::IntegrateElapsed(ParticleSystemParticles& ps) const
{
    if (m_Curve.hasFastForm)
    {
        AddIntegratedRotation(m_Curve.maxFastForm, m_Curve.minFastForm, ps);
        return;
    }
    // Curves without a fast form are first turned into piecewise polynomials, which can be
    // integrated too.
    PiecewisePolynomial max, min;
    m_Curve.BuildPiecewise(max, min);
    AddIntegratedRotation(max, min, ps);
}

// --- Texture sheet --------------------------------------------------------------------------------

void UVModule::Update(const ParticleSystemParticles& ps, float* frames, size_t first, size_t end)
{
    const float cycles = m_Cycles;
    const float tilesY = float(m_TilesY);
    // One row's height, 1 / tilesY, as the whole sheet's share of a tile
    // times a row of tiles; the tile count in floats, as stored counts of
    // any size cannot overflow it.
    const float h = 1.0f / (float(m_TilesX) * float(m_TilesY)) * float(m_TilesX);
    const int type = m_AnimationType;
    const bool randomRow = m_RandomRow;
    // With 4 rows h is 0.25, and row 2 starts at 0.25 * floor(4 * 0.5) = 0.5 of the sheet.
    const float fixedRow = h * std::floor(tilesY * (float(m_RowIndex) * h));
    ForEachCurveValue(m_Curve, ps, first, end, kParticleRandomUV, AgeParameter{ps}, [&](size_t i, float v) {
        const float w = cycles * v;
        // Keeps the fraction, so the animation repeats: 3 cycles at curve value 0.5 give 1.5 and
        // thus 0.5. A whole number wraps to 0, the start of the sheet or row.
        const float f = w - std::floor(w);
        if (type != 1)
        {
            frames[i] = f;
            return;
        }
        if (!randomRow)
        {
            // Moves from the row's start to its end as f grows: a row starting at 0.5 with h =
            // 0.25 and f = 0.5 gives 0.625.
            frames[i] = fixedRow * (1.0f - f) + (h + fixedRow) * f;
            return;
        }
        // Has an offset of its own, so the row does not depend on the curve's random blend, and it
        // stays the same for the particle's life.
        const float q = ParticleRandom(ps.randomSeed[i], kParticleRandomUVRow);
        // With q = 0.6 and 4 rows, floor(2.4) picks row 2, which starts at 0.5.
        const float a = std::floor(q * tilesY) * h;
        frames[i] = (h + a) * f + a * (1.0f - f);
    });
}
