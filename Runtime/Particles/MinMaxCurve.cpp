/*
 * Evaluates a number over time as a constant, a curve or a random blend, and finds the ranges of
 * its values and integrals. The fast forms have the scalar multiplied in, while the paths that
 * read keys multiply by it themselves. They are copies, so a change to a curve or the scalar
 * reaches them only through a rebuild.
 */
#include "Runtime/Particles/MinMaxCurve.h"

#include <limits>

namespace
{
inline std::pair<float, float> Combine(const std::pair<float, float>& a, const std::pair<float, float>& b)
{
    return std::pair<float, float>(b.first < a.first ? b.first : a.first, b.second > a.second ? b.second : a.second);
}
} // namespace

MinMaxCurve::MinMaxCurve()
{
    SetConstantCurve(maxCurve, 1.0f);
    SetConstantCurve(minCurve, 0.0f);
    maxFastForm.Build(maxCurve, 1.0f);
    minFastForm.Build(minCurve, 1.0f);
}

float MinMaxCurve::FirstKeyValue(const AnimationCurve& curve)
{
    return curve.GetKeyCount() > 0 ? curve.GetKey(0).value : 0.0f;
}

void MinMaxCurve::SetConstantCurve(AnimationCurve& curve, float value)
{
    const Keyframe keys[2] = {Keyframe(0.0f, value), Keyframe(1.0f, value)};
    curve.Assign(keys, keys + 2);
    curve.SetPreInfinityInternal(kInternalClamp);
    curve.SetPostInfinityInternal(kInternalClamp);
}

float MinMaxCurve::Evaluate(float t, float r)
{
    if (minMaxState == kMMCScalar)
        return scalar;
    if (minMaxState == kMMCTwoConstants)
    {
        // The constants sit in the first keys: 2 and 6 with scalar 1 and r 0.25 give 2 x 0.75 + 6
        // x 0.25 = 3.
        const float min = FirstKeyValue(minCurve) * scalar;
        const float max = FirstKeyValue(maxCurve) * scalar;
        return min * (1.0f - r) + max * r;
    }
    if (!hasFastForm)
        return EvaluateFromCurves(t, r);
    // No test for state 1 is needed: both forms then come from maxCurve, so the blend gives its
    // value for any r, up to rounding.
    return r * maxFastForm.Evaluate(t) + (1.0f - r) * minFastForm.Evaluate(t);
}

float MinMaxCurve::EvaluateFromCurves(float t, float r)
{
    const float v = maxCurve.Evaluate(t) * scalar;
    if (minMaxState != kMMCTwoCurves)
        return v;
    return (minCurve.Evaluate(t) * scalar) * (1.0f - r) + v * r;
}

float MinMaxCurve::EvaluateInLoop(float t, float r)
{
    if (minMaxState == kMMCScalar)
        return scalar;
    if (!hasFastForm)
        return EvaluateFromCurves(t, r);
    // State 3 blends the fast forms here instead of reading first keys.
    if (UsesTwoForms())
        return r * maxFastForm.Evaluate(t) + (1.0f - r) * minFastForm.Evaluate(t);
    return maxFastForm.Evaluate(t);
}

bool MinMaxCurve::RebuildFastForms()
{
    bool ok = maxFastForm.Build(maxCurve, scalar);
    // If the upper curve does not fit, the lower form is not rebuilt, so a false result means
    // neither may be relied on.
    if (ok)
        ok = minFastForm.Build(UsesTwoForms() ? minCurve : maxCurve, scalar);
    return ok;
}

void MinMaxCurve::SetScalar(float value)
{
    scalar = value;
    RebuildFastForms();
}

void MinMaxCurve::SetConstant(float value)
{
    minMaxState = kMMCScalar;
    scalar = value;
    // The upper curve stays at 1 because the scalar carries the value.
    SetConstantCurve(maxCurve, 1.0f);
    SetConstantCurve(minCurve, 0.0f);
    Refresh();
}

void MinMaxCurve::SetTwoConstants(float min, float max)
{
    minMaxState = kMMCTwoConstants;
    // The curves hold the two values themselves, so the scalar must be neutral.
    scalar = 1.0f;
    SetConstantCurve(maxCurve, max);
    SetConstantCurve(minCurve, min);
    Refresh();
}

std::pair<float, float> MinMaxCurve::ValueRange() const
{
    // Starts inverted so that the first value found replaces both ends; if still inverted later,
    // no curve had keys.
    std::pair<float, float> range(std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity());
    AnimationCurveValueRange(range, maxCurve);
    if (UsesTwoForms())
        AnimationCurveValueRange(range, minCurve);
    // Curves without keys evaluate to 0.
    if (range.first > range.second)
        range = std::pair<float, float>(0.0f, 0.0f);
    return std::pair<float, float>(range.first * scalar, range.second * scalar);
}

std::pair<float, float> MinMaxCurve::IntegratedRange() const
{
    if (hasFastForm)
    {
        // Copies are integrated, so the stored forms go on giving values.
        TwoSegmentPolynomial max = maxFastForm, min = minFastForm;
        max.Integrate();
        min.Integrate();
        return Combine(max.IntegratedRange(), min.IntegratedRange());
    }
    PiecewisePolynomial max, min;
    // The route for curves without fast forms. Outside states 2 and 3 both polynomials come from
    // maxCurve, and combining them changes nothing.
    BuildPiecewise(max, min);
    max.Integrate();
    min.Integrate();
    return Combine(max.IntegratedRange(), min.IntegratedRange());
}

std::pair<float, float> MinMaxCurve::DoubleIntegratedRange() const
{
    if (hasFastForm)
    {
        TwoSegmentPolynomial max = maxFastForm, min = minFastForm;
        max.DoubleIntegrate();
        min.DoubleIntegrate();
        return Combine(max.DoubleIntegratedRange(), min.DoubleIntegratedRange());
    }
    PiecewisePolynomial max, min;
    BuildPiecewise(max, min);
    max.DoubleIntegrate();
    min.DoubleIntegrate();
    return Combine(max.DoubleIntegratedRange(), min.DoubleIntegratedRange());
}

void MinMaxCurve::BuildPiecewise(PiecewisePolynomial& max, PiecewisePolynomial& min) const
{
    max.Build(maxCurve, scalar);
    min.Build(UsesTwoForms() ? minCurve : maxCurve, scalar);
}

bool MinMaxCurve::FitsPiecewise() const
{
    if (!PiecewisePolynomial::Fits(maxCurve))
        return false;
    // minCurve counts only in the states that read it.
    return !UsesTwoForms() || PiecewisePolynomial::Fits(minCurve);
}
