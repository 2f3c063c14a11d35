#pragma once

// MinMaxCurve: the animated float of every particle module. A constant, a
// curve over normalized time, or a random choice (factor r in [0, 1])
// between two curves or two constants, always multiplied by `scalar`.
//
// Beside its two animation curves it keeps a fast form of each (a cubic of
// at most two segments, PolynomialCurve.h), rebuilt by every read and by
// every change of the scalar, so that per-particle loops evaluate four
// multiply-adds instead of searching keys; `hasFastForm` says whether both
// fast forms are valid (set by reads only). Curves of four or more keys, or
// not spanning [0, 1], are evaluated from their keys.
//
// Stored form: "scalar", "maxCurve", "minCurve" ("AnimationCurve"),
// "minMaxState" (SInt16), then alignment to 4; the fast forms are derived.
//
// Threads: evaluation from the keys updates the animation curves' caches,
// so one curve is evaluated by one thread at a time (a particle system's
// own job); the ranges and the fast forms only read. Data from outside is
// never trusted: a state outside 0-3 evaluates like state 1 or 2 and a
// curve without keys takes the value 0.

#include <utility>

#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Particles/PolynomialCurve.h"
#include "Runtime/Serialize/SerializeMath.h"

enum MinMaxCurveState
{
    kMMCScalar = 0,
    kMMCCurve = 1,
    kMMCTwoCurves = 2,
    kMMCTwoConstants = 3
};

class MinMaxCurve
{
public:
    // Scalar 1, state 0; maxCurve constant 1 and minCurve constant 0 over
    // [0, 1], their fast forms built, hasFastForm false.
    MinMaxCurve();

    static const char* GetTypeString() { return "MinMaxCurve"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(scalar, "scalar");
        transfer.Transfer(maxCurve, "maxCurve");
        transfer.Transfer(minCurve, "minCurve");
        transfer.Transfer(minMaxState, "minMaxState");
        transfer.Align();
        if (transfer.IsReading())
            hasFastForm = RebuildFastForms();
    }

    // t normalized time in [0, 1], r the random factor in [0, 1].
    float Evaluate(float t, float r);
    // The same from the animation curves (state 3 then gives maxCurve(t) x
    // scalar): what the per-particle loops use without fast forms.
    float EvaluateFromCurves(float t, float r);
    // The per-particle loops' evaluation once they chose by state: the
    // scalar, the fast forms, or the curves.
    float EvaluateInLoop(float t, float r);

    // Both fast forms from the curves times the scalar (the lower one from
    // minCurve in states 2 and 3, else from maxCurve); true when both fit.
    // Leaves hasFastForm alone.
    bool RebuildFastForms();
    // Stores the scalar and rebuilds the fast forms' coefficients.
    void SetScalar(float value);
    // Sets the state and both curves to constants and reads the fast forms
    // anew, as a read of such stored data would.
    void SetConstant(float value);
    void SetTwoConstants(float min, float max);
    // The state as a read would leave it; for code that sets the curves
    // itself (tools, tests).
    void Refresh() { hasFastForm = RebuildFastForms(); }

    // (min, max) of the values the curves can give, times the scalar.
    std::pair<float, float> ValueRange() const;
    // Ranges of the first and second integrals over [0, 1].
    std::pair<float, float> IntegratedRange() const;
    std::pair<float, float> DoubleIntegratedRange() const;
    // The piecewise forms of the upper and the lower curve times the scalar.
    void BuildPiecewise(PiecewisePolynomial& max, PiecewisePolynomial& min) const;
    bool FitsPiecewise() const;

    // The value of a curve's first key (0 without keys): state 3's constants.
    static float FirstKeyValue(const AnimationCurve& curve);
    // Two keys (0, value) and (1, value), slopes 0, both infinity modes clamp.
    static void SetConstantCurve(AnimationCurve& curve, float value);

    bool UsesTwoForms() const { return minMaxState == kMMCTwoCurves || minMaxState == kMMCTwoConstants; }

    TwoSegmentPolynomial maxFastForm;
    TwoSegmentPolynomial minFastForm;
    float scalar = 1.0f;
    SInt16 minMaxState = kMMCScalar;
    bool hasFastForm = false;
    AnimationCurve maxCurve;
    AnimationCurve minCurve;
};

// Converts a normalized time to the 16-bit times of gradients: clamped to
// [0, 1] (NaN counting as 0), times 65535, plus 0.5, truncated.
inline uint16_t NormalizedTimeToU16(float t)
{
    return NormalizedTimeToUInt16(t);
}
