/*
 * Turns animation curves into cubic polynomials that can be integrated once or twice in closed
 * form, and finds the value ranges of curves and their integrals. One form has at most two
 * segments joined at a split time, the other has several segments with end times and cached sums.
 * A form is filled by Build, then converted in place by either Integrate or DoubleIntegrate, once
 * only. After that only the evaluation and range methods of the same kind give meaningful results.
 * Segment polynomials take the time since their own start, not the curve's time.
 */
#include "Runtime/Particles/PolynomialCurve.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Core/Math/FloatFunctions.h"
#include "Runtime/Lighting/LightProbes.h"

namespace
{
// The range must already hold a valid pair, because it is only ever extended; a NaN value changes
// nothing.
inline void Widen(std::pair<float, float>& range, float value)
{
    if (value < range.first)
        range.first = value;
    if (value > range.second)
        range.second = value;
}

inline float Cubic(const CurveSegmentCoefficients& s, float x)
{
    return ((s.a * x + s.b) * x + s.c) * x + s.d;
}

// The roots of the derivative of an integrated cubic a x^4 + b x^3 + c x^2
// + d x: 4a x^3 + 3b x^2 + 2c x + d.
inline int IntegratedTurningPoints(float a, float b, float c, float d, float roots[3])
{
    // The integrated form stores the coefficients already divided, so multiplying by 4, 3 and 2
    // gives back the original cubic. Its zeros are where the integral turns.
    return SolveCubicRoots(4.0f * a, 3.0f * b, 2.0f * c, d, roots);
}

// The double-integrated evaluation sampled at 0.05, 0.10, ... 1.0, the time
// advanced by float additions.
template <class Form>
std::pair<float, float> SampleDoubleIntegrated(const Form& form)
{
    // The range starts at 0, which is the integral's value at time 0.
    std::pair<float, float> range(0.0f, 0.0f);
    float t = 0.05f;
    for (int i = 0; i < 20; ++i)
    {
        Widen(range, form.EvaluateDoubleIntegrated(t));
        t += 0.05f;
    }
    return range;
}
} // namespace

CurveSegmentCoefficients CalculateCurveSegment(const AnimationCurve& curve, int i, int j)
{
    AnimationCurve::Cache cache;
    curve.CalculateCacheData(cache, i, j, 0.0f);
    return CurveSegmentCoefficients {cache.coeff[0], cache.coeff[1], cache.coeff[2], cache.coeff[3]};
}

int SolveCubicRoots(float a, float b, float c, float d, float roots[3])
{
    // Dividing by a tiny leading coefficient would blow up the others, so the curve is treated as
    // a quadratic.
    if (std::fabs(a) < 0.0001f)
        return SolveQuadratic(b, c, d, roots[0], roots[1]);
    const float r = SolveCubic(b / a, c / a, d / a);
    roots[0] = r;
    // Divides the known root out and solves the remaining quadratic. For x^3 - 6x^2 + 11x - 6 with
    // root 1 that is x^2 - 5x + 6, with the roots 2 and 3. Only the returned number of entries in
    // roots is set.
    return 1 + SolveQuadratic(a, b + a * r, c + b * r + a * r * r, roots[1], roots[2]);
}

// Widens the given range by the curve's values between its first and last key; a curve without
// keys leaves it as it is. The extremes of a cubic lie at its ends or where its derivative is
// zero, so only those points are checked.
void AnimationCurveValueRange(std::pair<float, float>& range, const AnimationCurve& curve)
{
    const int n = curve.GetKeyCount();
    if (n == 0)
        return;
    Widen(range, curve.GetKey(0).value);
    for (int i = 0; i + 1 < n; ++i)
    {
        const CurveSegmentCoefficients s = CalculateCurveSegment(curve, i, i + 1);
        const float start = curve.GetKey(i).time, end = curve.GetKey(i + 1).time;
        float roots[2];
        const int count = SolveQuadratic(3.0f * s.a, 2.0f * s.b, s.c, roots[0], roots[1]);
        for (int k = 0; k < count; ++k)
        {
            // Roots count from the segment's start: with keys at 0.5 and 1, a root of 0.2 means
            // time 0.7 and lies inside.
            if (roots[k] >= 0.0f && start + roots[k] < end)
                Widen(range, Cubic(s, roots[k]));
        }
        Widen(range, Cubic(s, end - start));
    }
}

// --- TwoSegmentPolynomial -------------------------------------------------------------------------

bool TwoSegmentPolynomial::Fits(const AnimationCurve& curve)
{
    const int n = curve.GetKeyCount();
    if (n <= 1)
        return true;
    if (n > 3)
        return false;
    // Two or three keys must span 0 to 1, since this form cannot hold a value before the first key
    // or after the last.
    return std::fabs(curve.GetKey(0).time - 0.0f) < 0.0001f && std::fabs(curve.GetKey(n - 1).time - 1.0f) < 0.0001f;
}

// Reads the curve into the two cubics, multiplied by scale. A curve that does not fit returns
// false and leaves the old contents untouched.
bool TwoSegmentPolynomial::Build(const AnimationCurve& curve, float scale)
{
    if (!Fits(curve))
        return false;
    a0 = b0 = c0 = d0 = a1 = b1 = c1 = d1 = 0.0f;
    // With a split at 1 the first cubic covers the whole range, so for two keys the second is just
    // a copy.
    splitTime = 1.0f;
    velocityAtSplit = 0.0f;
    const int n = curve.GetKeyCount();
    if (n == 0)
        return true;
    if (n == 1)
    {
        d0 = d1 = curve.GetKey(0).value * scale;
        return true;
    }
    const CurveSegmentCoefficients s0 = CalculateCurveSegment(curve, 0, 1);
    CurveSegmentCoefficients s1 = s0;
    if (n == 3)
    {
        s1 = CalculateCurveSegment(curve, 1, 2);
        splitTime = curve.GetKey(1).time;
    }
    a0 = s0.a * scale;
    b0 = s0.b * scale;
    c0 = s0.c * scale;
    d0 = s0.d * scale;
    a1 = s1.a * scale;
    b1 = s1.b * scale;
    c1 = s1.c * scale;
    d1 = s1.d * scale;
    return true;
}

// Divides by the new powers. d stays, because EvaluateIntegrated multiplies everything by the time
// once more: a constant 2 gives 1 at time 0.5.
void TwoSegmentPolynomial::Integrate()
{
    a0 /= 4.0f;
    b0 /= 3.0f;
    c0 /= 2.0f;
    a1 /= 4.0f;
    b1 /= 3.0f;
    c1 /= 2.0f;
}

void TwoSegmentPolynomial::DoubleIntegrate()
{
    const float s = splitTime;
    // The single integral up to the split, needed because the second segment carries on with that
    // velocity. It must be computed before the coefficients are divided below.
    velocityAtSplit = s * (((a0 / 4.0f * s + b0 / 3.0f) * s + c0 / 2.0f) * s + d0);
    a0 /= 20.0f;
    b0 /= 12.0f;
    c0 /= 6.0f;
    d0 /= 2.0f;
    a1 /= 20.0f;
    b1 /= 12.0f;
    c1 /= 6.0f;
    d1 /= 2.0f;
}

float TwoSegmentPolynomial::EvaluateIntegrated(float t) const
{
    // Splits the time into the part within the first segment and the rest. Before the split t1 is
    // 0 and the second term vanishes; after it the first term stays at its full value.
    const float t0 = t < splitTime ? t : splitTime;
    const float t1 = t - splitTime > 0.0f ? t - splitTime : 0.0f;
    return t0 * (((a0 * t0 + b0) * t0 + c0) * t0 + d0) + t1 * (((a1 * t1 + b1) * t1 + c1) * t1 + d1);
}

float TwoSegmentPolynomial::EvaluateDoubleIntegrated(float t) const
{
    const float t0 = t < splitTime ? t : splitTime;
    const float t1 = t - splitTime > 0.0f ? t - splitTime : 0.0f;
    // For a constant 2 split at 0.5, d0, d1 and velocityAtSplit are all 1, so time 1 gives 0.25 +
    // 0.25 + 0.5 = 1, which is 2 * 1 * 1 / 2.
    return t0 * t0 * (((a0 * t0 + b0) * t0 + c0) * t0 + d0) + t1 * t1 * (((a1 * t1 + b1) * t1 + c1) * t1 + d1) +
           velocityAtSplit * t1;
}

// Requires Integrate. Checks the integral at 0, at the split, at 1 and at the turning points that
// lie within their own segment.
std::pair<float, float> TwoSegmentPolynomial::IntegratedRange() const
{
    std::pair<float, float> range(0.0f, 0.0f);
    float roots[3];
    int count = IntegratedTurningPoints(a0, b0, c0, d0, roots);
    for (int k = 0; k < count; ++k)
    {
        if (roots[k] >= 0.0f && roots[k] < splitTime)
            Widen(range, EvaluateIntegrated(roots[k]));
    }
    Widen(range, EvaluateIntegrated(splitTime));
    count = IntegratedTurningPoints(a1, b1, c1, d1, roots);
    for (int k = 0; k < count; ++k)
    {
        const float t = roots[k] + splitTime;
        if (t >= splitTime && t < 1.0f)
            Widen(range, EvaluateIntegrated(t));
    }
    Widen(range, EvaluateIntegrated(1.0f));
    return range;
}

std::pair<float, float> TwoSegmentPolynomial::DoubleIntegratedRange() const
{
    return SampleDoubleIntegrated(*this);
}

// --- PiecewisePolynomial --------------------------------------------------------------------------

PiecewisePolynomial::PiecewisePolynomial()
{
    // Clearing the bytes is valid only while the class has no virtual methods and no members that
    // need a constructor. The result is one segment of value 0 that covers the whole range.
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    segmentCount = 1;
    endTimes[0] = 1.01f;
}

bool PiecewisePolynomial::Fits(const AnimationCurve& curve)
{
    const int n = curve.GetKeyCount();
    if (n <= 1)
        return true;
    // Keys off 0 or 1 need an extra constant segment at that end: keys at 0.2, 0.6 and 0.8 make 2
    // + 1 + 1 = 4 segments.
    const int segments =
        (n - 1) + (curve.GetKey(0).time != 0.0f ? 1 : 0) + (curve.GetKey(n - 1).time != 1.0f ? 1 : 0);
    return segments <= kMaxSegments;
}

bool PiecewisePolynomial::Build(const AnimationCurve& curve, float scale)
{
    *this = PiecewisePolynomial();
    const int n = curve.GetKeyCount();
    if (n == 0)
        return true;
    if (n == 1)
    {
        segments[0].d = curve.GetKey(0).value * scale;
        return true;
    }
    // The callers check Fits first; a curve that does not fit would need more
    // segments than the form holds and is answered with the zero form.
    if (!Fits(curve))
        return false;
    int count = 0;
    // The first key's value is held from 0 up to that key, and below the last key's value from
    // there to the end.
    if (curve.GetKey(0).time != 0.0f)
    {
        segments[count] = Segment {0.0f, 0.0f, 0.0f, curve.GetKey(0).value};
        endTimes[count] = curve.GetKey(0).time;
        ++count;
    }
    for (int k = 0; k + 1 < n; ++k)
    {
        const CurveSegmentCoefficients s = CalculateCurveSegment(curve, k, k + 1);
        segments[count] = Segment {s.a, s.b, s.c, s.d};
        endTimes[count] = curve.GetKey(k + 1).time;
        ++count;
    }
    if (curve.GetKey(n - 1).time != 1.0f)
    {
        segments[count] = Segment {0.0f, 0.0f, 0.0f, curve.GetKey(n - 1).value};
        ++count;
    }
    // Replaces the last segment's end, whichever kind it is, so that time 1 is still found despite
    // rounding.
    endTimes[count - 1] = 1.01f;
    for (int i = 0; i < count; ++i)
    {
        segments[i].a *= scale;
        segments[i].b *= scale;
        segments[i].c *= scale;
        segments[i].d *= scale;
    }
    segmentCount = count;
    return true;
}

// Stores the integral up to the start of each segment. It needs the coefficients as Build left
// them, since it does the divisions itself, and so must run before they are converted.
void PiecewisePolynomial::ComputeIntegrationCache()
{
    integrationCache[0] = 0.0f;
    for (int i = 1; i < segmentCount; ++i)
    {
        const Segment& s = segments[i - 1];
        const float length = endTimes[i - 1] - SegmentStart(i - 1);
        integrationCache[i] =
            integrationCache[i - 1] + length * (s.d + length * (s.c / 2.0f + length * (s.b / 3.0f + length * s.a / 4.0f)));
    }
}

void PiecewisePolynomial::Integrate()
{
    ComputeIntegrationCache();
    for (int i = 0; i < segmentCount; ++i)
    {
        segments[i].a /= 4.0f;
        segments[i].b /= 3.0f;
        segments[i].c /= 2.0f;
    }
}

void PiecewisePolynomial::DoubleIntegrate()
{
    ComputeIntegrationCache();
    for (int i = 0; i < segmentCount; ++i)
    {
        segments[i].a /= 20.0f;
        segments[i].b /= 12.0f;
        segments[i].c /= 6.0f;
        segments[i].d /= 2.0f;
    }
    // This sum works with the divided coefficients, unlike the first cache. A segment adds its own
    // double integral plus the velocity at its start times its length; one without positive length
    // adds nothing.
    doubleIntegrationCache[0] = 0.0f;
    for (int i = 1; i < segmentCount; ++i)
    {
        const Segment& s = segments[i - 1];
        float length = endTimes[i - 1] - SegmentStart(i - 1);
        if (!(length > 0.0f))
            length = 0.0f;
        doubleIntegrationCache[i] = doubleIntegrationCache[i - 1] +
                                    length * length * (((s.a * length + s.b) * length + s.c) * length + s.d) +
                                    length * integrationCache[i - 1];
    }
}

float PiecewisePolynomial::EvaluateIntegrated(float t) const
{
    for (int i = 0; i < segmentCount; ++i)
    {
        // Takes the first segment that ends at or after t. Times past the last end, and NaN, match
        // none and give 1.
        if (t <= endTimes[i])
        {
            const Segment& s = segments[i];
            const float u = t - SegmentStart(i);
            return integrationCache[i] + u * (s.d + u * (s.c + u * (s.b + u * s.a)));
        }
    }
    return 1.0f;
}

float PiecewisePolynomial::EvaluateDoubleIntegrated(float t) const
{
    for (int i = 0; i < segmentCount; ++i)
    {
        if (t <= endTimes[i])
        {
            const Segment& s = segments[i];
            const float u = t - SegmentStart(i);
            return doubleIntegrationCache[i] + integrationCache[i] * u +
                   u * u * (((s.a * u + s.b) * u + s.c) * u + s.d);
        }
    }
    return 1.0f;
}

std::pair<float, float> PiecewisePolynomial::IntegratedRange() const
{
    std::pair<float, float> range(0.0f, 0.0f);
    for (int i = 0; i < segmentCount; ++i)
    {
        const Segment& s = segments[i];
        // The last end time, 1.01, only keeps t = 1 inside the form: the
        // curve's range ends at 1.
        const float start = SegmentStart(i), end = std::min(endTimes[i], 1.0f);
        float roots[3];
        const int count = IntegratedTurningPoints(s.a, s.b, s.c, s.d, roots);
        for (int k = 0; k < count; ++k)
        {
            // The root is relative to the segment, while EvaluateIntegrated expects the curve's
            // time.
            const float t = roots[k] + start;
            if (t >= start && t < end)
                Widen(range, EvaluateIntegrated(t));
        }
        Widen(range, EvaluateIntegrated(end));
    }
    return range;
}

std::pair<float, float> PiecewisePolynomial::DoubleIntegratedRange() const
{
    return SampleDoubleIntegrated(*this);
}
