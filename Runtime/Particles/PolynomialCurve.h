#pragma once

// The polynomial forms of particle curves: a fast form of at most two cubic
// segments that per-particle loops evaluate in place of a key search, and a
// form of up to eight segments built on the stack for integrals (how far
// particles travel under a curve). Both are plain data; integration changes
// the coefficients in place, so a form is plain, integrated or
// double-integrated and the matching evaluation must be used (integrate
// copies). Nothing here allocates, locks or logs.

#include <utility>

#include "Runtime/Core/Math/AnimationCurve.h"

// Coefficients (a, b, c, d) of a x^3 + b x^2 + c x + d in x = t - (time of
// key i) that the curve's evaluation uses between keys i and j; a, b and c
// are zero on a stepped segment.
struct CurveSegmentCoefficients
{
    float a, b, c, d;
};
CurveSegmentCoefficients CalculateCurveSegment(const AnimationCurve& curve, int i, int j);

// Real roots of a x^3 + b x^2 + c x + d (a quadratic when |a| < 0.0001);
// returns how many were written to roots (0 to 3).
int SolveCubicRoots(float a, float b, float c, float d, float roots[3]);

// (min, max) widened by every value the curve takes between its keys: the
// first key, each segment's turning points and each segment's end. A curve
// without keys leaves the range as it is.
void AnimationCurveValueRange(std::pair<float, float>& range, const AnimationCurve& curve);

struct TwoSegmentPolynomial
{
    // Segment 0 is a cubic in t up to the split time, segment 1 one in
    // t - split after it.
    float a0 = 0, b0 = 0, c0 = 0, d0 = 0;
    float a1 = 0, b1 = 0, c1 = 0, d1 = 0;
    float splitTime = 1.0f;
    // The integral of segment 0 at the split time (written by DoubleIntegrate).
    float velocityAtSplit = 0.0f;

    // 0 or 1 key; or 2 or 3 keys with the first within 0.0001 of 0 and the
    // last within 0.0001 of 1.
    static bool Fits(const AnimationCurve& curve);
    // The curve times scale; false (and the form unchanged) when it does not fit.
    bool Build(const AnimationCurve& curve, float scale);

    float Evaluate(float t) const
    {
        if (t <= splitTime)
            return ((a0 * t + b0) * t + c0) * t + d0;
        const float u = t - splitTime;
        return ((a1 * u + b1) * u + c1) * u + d1;
    }
    void Integrate();
    void DoubleIntegrate();
    float EvaluateIntegrated(float t) const;
    float EvaluateDoubleIntegrated(float t) const;
    // Ranges over [0, 1] starting from (0, 0); after Integrate, DoubleIntegrate.
    std::pair<float, float> IntegratedRange() const;
    std::pair<float, float> DoubleIntegratedRange() const;
};

struct PiecewisePolynomial
{
    enum { kMaxSegments = 8 };

    struct Segment
    {
        float a, b, c, d;
    };
    Segment segments[kMaxSegments];
    // Integral of all earlier segments at each segment's start.
    float integrationCache[kMaxSegments];
    float doubleIntegrationCache[kMaxSegments];
    // Segment i covers (end i-1, end i], the first starting at 0.
    float endTimes[kMaxSegments];
    int segmentCount;

    PiecewisePolynomial();

    // (keys - 1) + a leading segment when the first key is not at 0 and a
    // trailing one when the last is not at 1 (exact comparisons): at most 8.
    static bool Fits(const AnimationCurve& curve);
    // The curve times scale; false (and a zero form) when it does not fit.
    bool Build(const AnimationCurve& curve, float scale);

    void Integrate();
    void DoubleIntegrate();
    // Past the last end time both answer 1.
    float EvaluateIntegrated(float t) const;
    float EvaluateDoubleIntegrated(float t) const;
    std::pair<float, float> IntegratedRange() const;
    std::pair<float, float> DoubleIntegratedRange() const;

private:
    void ComputeIntegrationCache();
    float SegmentStart(int i) const { return i == 0 ? 0.0f : endTimes[i - 1]; }
};
