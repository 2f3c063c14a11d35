/*
 * Evaluates and edits keyframe curves of float, Vector3f and Quaternionf values, working on each
 * value as an array of floats through CurveValue. Evaluate first tries the segment held in
 * m_Cache; on a miss it finds the keys around the time, turns them into a cubic and stores that
 * for the next call. EvaluateClamped does the same with its own m_ClampCache and ignores the wrap
 * modes. Both therefore write to the curve even though they only return a value. The editing
 * methods and wrap setters must invalidate both caches, or old segments would go on being
 * returned.
 */
#include "Runtime/Core/Math/AnimationCurve.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

// Evaluation notes. Both caches hold the cubic of one segment in the local
// time u = t - cache.time, so a hit costs one Horner evaluation. A clamped
// region is cached as a constant segment; its start is kept finite so that
// a later hit never multiplies a zero coefficient by an infinite u (which
// would turn the constant into NaN after one evaluation at -infinity).
// Every key index that leaves the segment search is clamped into the keys,
// so wrapped times that rounding pushes just outside the key range, NaN and
// damaged (unsorted) key data never read outside the array.

namespace
{
// Serves two purposes: as a slope it marks a stepped segment, and as a time it marks a cache range
// without an end.
const float kInfinity = __builtin_inff();

// Declared without a body, so using a curve with an unsupported value type fails to compile. A new
// type needs a specialisation that gives its component count, component access, empty-curve value
// and step rule.
template <typename T>
struct CurveValue;

template <>
struct CurveValue<float>
{
    static const int kCount = 1;
    static float* Components(float& v) { return &v; }
    static const float* Components(const float& v) { return &v; }
    static float Empty() { return 0.0f; }
    static const bool kStepWhole = false;
};

template <>
struct CurveValue<Vector3f>
{
    static const int kCount = 3;
    // Treats x, y and z as an array, which relies on them lying next to each other in that order.
    static float* Components(Vector3f& v) { return &v.x; }
    static const float* Components(const Vector3f& v) { return &v.x; }
    static Vector3f Empty() { return Vector3f(0.0f, 0.0f, 0.0f); }
    static const bool kStepWhole = false;
};

template <>
struct CurveValue<Quaternionf>
{
    static const int kCount = 4;
    static float* Components(Quaternionf& v) { return &v.x; }
    static const float* Components(const Quaternionf& v) { return &v.x; }
    // An empty rotation curve gives the identity rotation, not four zeros.
    static Quaternionf Empty() { return Quaternionf::identity(); }
    // A quaternion whose components step separately is no rotation at all.
    static const bool kStepWhole = true;
};

// Sets all components to zero, also for quaternions, where this is not the identity. It serves for
// slopes and coefficients, where zero means "no change".
template <typename T>
T ZeroValue()
{
    T v;
    float* c = CurveValue<T>::Components(v);
    for (int i = 0; i < CurveValue<T>::kCount; ++i)
        c[i] = 0.0f;
    return v;
}

// An infinite slope on either side of the segment makes it stepped. Only positive infinity counts.
inline bool IsStepped(float outSlope, float inSlope)
{
    return outSlope == kInfinity || inSlope == kInfinity;
}

template <typename T>
bool AnyStepped(const KeyframeTpl<T>& lhs, const KeyframeTpl<T>& rhs)
{
    const float* o = CurveValue<T>::Components(lhs.outSlope);
    const float* i = CurveValue<T>::Components(rhs.inSlope);
    for (int k = 0; k < CurveValue<T>::kCount; ++k)
        if (IsStepped(o[k], i[k]))
            return true;
    return false;
}

// Replaces stepped parts of an already computed value by the left key's value and leaves the rest
// of out as it was. It therefore has to run after the interpolation.
template <typename T>
void SteppedValue(const KeyframeTpl<T>& lhs, const KeyframeTpl<T>& rhs, T& out)
{
    if (CurveValue<T>::kStepWhole)
    {
        // For a rotation, one stepped component holds the whole left value.
        if (AnyStepped(lhs, rhs))
            out = lhs.value;
        return;
    }
    const float* o = CurveValue<T>::Components(lhs.outSlope);
    const float* i = CurveValue<T>::Components(rhs.inSlope);
    const float* v = CurveValue<T>::Components(lhs.value);
    float* r = CurveValue<T>::Components(out);
    for (int k = 0; k < CurveValue<T>::kCount; ++k)
        if (IsStepped(o[k], i[k]))
            r[k] = v[k];
}

// Marks stepped components with infinity instead of holding a value. It works per component for
// every type, quaternions included.
template <typename T>
void SteppedInfinity(const KeyframeTpl<T>& lhs, const KeyframeTpl<T>& rhs, T& out)
{
    const float* o = CurveValue<T>::Components(lhs.outSlope);
    const float* i = CurveValue<T>::Components(rhs.inSlope);
    float* r = CurveValue<T>::Components(out);
    for (int k = 0; k < CurveValue<T>::kCount; ++k)
        if (IsStepped(o[k], i[k]))
            r[k] = kInfinity;
}

// Unknown stored modes behave as repeat.
inline bool IsClamp(int mode) { return mode == kInternalClamp; }
inline bool IsPingPong(int mode) { return mode == kInternalPingPong; }
} // namespace

// ---------------------------------------------------------------------------
// Free functions.

float HermiteInterpolate(float s, float p0, float m0, float m1, float p1)
{
    // The four weights give p0 at s = 0 and p1 at s = 1; at s = 0.5 they are 0.5, 0.125, -0.125
    // and 0.5. The tangents m0 and m1 are per unit of s, so a slope per unit of time must first be
    // multiplied by the segment length.
    const float s2 = s * s;
    const float s3 = s2 * s;
    return (2.0f * s3 - 3.0f * s2 + 1.0f) * p0 + (s3 - 2.0f * s2 + s) * m0 + (s3 - s2) * m1 + (3.0f * s2 - 2.0f * s3) * p1;
}

Vector3f HermiteInterpolateVector3f(float s, const Vector3f& p0, const Vector3f& m0, const Vector3f& m1, const Vector3f& p1)
{
    return Vector3f(HermiteInterpolate(s, p0.x, m0.x, m1.x, p1.x), HermiteInterpolate(s, p0.y, m0.y, m1.y, p1.y),
                    HermiteInterpolate(s, p0.z, m0.z, m1.z, p1.z));
}

// Interpolates the four components independently and does not normalise the result.
Quaternionf HermiteInterpolateQuaternionf(float s, const Quaternionf& p0, const Quaternionf& m0, const Quaternionf& m1, const Quaternionf& p1)
{
    return Quaternionf(HermiteInterpolate(s, p0.x, m0.x, m1.x, p1.x), HermiteInterpolate(s, p0.y, m0.y, m1.y, p1.y),
                       HermiteInterpolate(s, p0.z, m0.z, m1.z, p1.z), HermiteInterpolate(s, p0.w, m0.w, m1.w, p1.w));
}

// Folds t into a triangle wave with a period of twice the length. With length 2, t = 3 gives 2 -
// |3 - 2| = 1, and t = -0.5 is first moved to 3.5 and gives 0.5. A zero length gives NaN.
float PingPong(float t, float length)
{
    return length - std::fabs(t - 2.0f * length * std::floor(t / (2.0f * length)) - length);
}

// floor rounds downward, so times before begin wrap correctly too. For the range 1 to 3, t = 6
// gives 2 and t = 0 also gives 2. The end itself maps to begin.
float Repeat(float t, float begin, float end)
{
    const float length = end - begin;
    return begin + ((t - begin) - length * std::floor((t - begin) / length));
}

float PingPongRange(float t, float begin, float end)
{
    return begin + PingPong(t - begin, end - begin);
}

// Overloads for the three value types, since the templates behind them are local to this file.
void ApplySteppedValue(const KeyframeTpl<float>& lhs, const KeyframeTpl<float>& rhs, float& out) { SteppedValue(lhs, rhs, out); }
void ApplySteppedValue(const KeyframeTpl<Vector3f>& lhs, const KeyframeTpl<Vector3f>& rhs, Vector3f& out) { SteppedValue(lhs, rhs, out); }
void ApplySteppedValue(const KeyframeTpl<Quaternionf>& lhs, const KeyframeTpl<Quaternionf>& rhs, Quaternionf& out) { SteppedValue(lhs, rhs, out); }
void ApplySteppedInfinity(const KeyframeTpl<float>& lhs, const KeyframeTpl<float>& rhs, float& out) { SteppedInfinity(lhs, rhs, out); }
void ApplySteppedInfinity(const KeyframeTpl<Vector3f>& lhs, const KeyframeTpl<Vector3f>& rhs, Vector3f& out) { SteppedInfinity(lhs, rhs, out); }
void ApplySteppedInfinity(const KeyframeTpl<Quaternionf>& lhs, const KeyframeTpl<Quaternionf>& rhs, Quaternionf& out) { SteppedInfinity(lhs, rhs, out); }

// ---------------------------------------------------------------------------
// Keys and caches.

template <typename T>
KeyframeTpl<T>::KeyframeTpl() : time(0.0f), value(ZeroValue<T>()), inSlope(ZeroValue<T>()), outSlope(ZeroValue<T>())
{
}

template <typename T>
KeyframeTpl<T>::KeyframeTpl(float inTime, const T& inValue) : time(inTime), value(inValue), inSlope(ZeroValue<T>()), outSlope(ZeroValue<T>())
{
}

template <typename T>
AnimationCurveTpl<T>::Cache::Cache()
{
    for (T& c : coeff)
        c = ZeroValue<T>();
    Invalidate();
}

template <typename T>
void AnimationCurveTpl<T>::Cache::Invalidate()
{
    // The range from +infinity to -infinity contains no time, so the next lookup must miss. Index
    // 0 remains usable as a search hint.
    index = 0;
    time = kInfinity;
    timeEnd = -kInfinity;
}

template <typename T>
AnimationCurveTpl<T>::AnimationCurveTpl() : m_Curve(kMemDynamicArray), m_PreInfinity(kInternalClamp), m_PostInfinity(kInternalClamp)
{
}

// The caches hold times and coefficients by value, so they stay valid beside an equal set of keys.
// The key array is copied under the memory label of the source.
template <typename T>
AnimationCurveTpl<T>::AnimationCurveTpl(const AnimationCurveTpl& other)
    : m_Cache(other.m_Cache), m_ClampCache(other.m_ClampCache), m_Curve(other.m_Curve, other.m_Curve.get_memory_label()),
      m_PreInfinity(other.m_PreInfinity), m_PostInfinity(other.m_PostInfinity)
{
}

template <typename T>
AnimationCurveTpl<T>& AnimationCurveTpl<T>::operator=(const AnimationCurveTpl& other)
{
    if (this == &other)
        return *this;
    m_Cache = other.m_Cache;
    m_ClampCache = other.m_ClampCache;
    // The new keys are copied first and then swapped in, and the old ones are released with the
    // temporary.
    KeyframeContainer copy(other.m_Curve, other.m_Curve.get_memory_label());
    m_Curve.swap(copy);
    m_PreInfinity = other.m_PreInfinity;
    m_PostInfinity = other.m_PostInfinity;
    return *this;
}

template <typename T>
void AnimationCurveTpl<T>::InvalidateCache()
{
    m_Cache.Invalidate();
    m_ClampCache.Invalidate();
}

template <typename T>
T AnimationCurveTpl<T>::EvaluateCache(const Cache& cache, float t) const
{
    // The polynomial is in time since the start of the cached segment, not in absolute time.
    // CalculateCacheData and SetConstantCache fill the coefficients on the same terms.
    const float u = t - cache.time;
    T out;
    float* r = CurveValue<T>::Components(out);
    const float* a = CurveValue<T>::Components(cache.coeff[0]);
    const float* b = CurveValue<T>::Components(cache.coeff[1]);
    const float* c = CurveValue<T>::Components(cache.coeff[2]);
    const float* d = CurveValue<T>::Components(cache.coeff[3]);
    for (int k = 0; k < CurveValue<T>::kCount; ++k)
        r[k] = ((a[k] * u + b[k]) * u + c[k]) * u + d[k];
    return out;
}

template <typename T>
void AnimationCurveTpl<T>::SetConstantCache(Cache& cache, float begin, float end, const T& value) const
{
    cache.time = std::isfinite(begin) ? begin : -FLT_MAX;
    cache.timeEnd = end;
    cache.coeff[0] = cache.coeff[1] = cache.coeff[2] = ZeroValue<T>();
    cache.coeff[3] = value;
}

// Finds the keys on either side of t. Playback usually moves by small steps, so the keys near the
// last hit are tried before a binary search. When t lies at or past the last key, or before the
// first, lhs and rhs can be the same key.
template <typename T>
void AnimationCurveTpl<T>::FindIndex(const Cache& cache, float t, int& lhs, int& rhs) const
{
    const int n = int(m_Curve.size());
    if (n == 0)
    {
        lhs = rhs = 0; // callers never search an empty curve
        return;
    }
    const int h = cache.index;
    if (h >= 0 && h < n)
    {
        if (t > m_Curve[h].time)
        {
            // Looks at up to three following segments. With keys at 0, 1, 2, 3, hint 0 and t =
            // 1.5, key 1 is not later than t but key 2 is, so the result is lhs 1 and rhs 2.
            for (int i = 0; i < 3; ++i)
            {
                if (h + i + 1 < n && t < m_Curve[h + i + 1].time)
                {
                    lhs = h + i;
                    rhs = std::min(h + i + 1, n - 1);
                    return;
                }
            }
        }
        else if (t <= m_Curve[h].time)
        {
            // The same search backwards: the first key not later than t starts the segment. NaN
            // fails both comparisons above and goes on to the binary search.
            for (int j = 0; j < 3; ++j)
            {
                const int k = h - j;
                if (k >= 0 && t >= m_Curve[k].time)
                {
                    lhs = k;
                    rhs = std::min(k + 1, n - 1);
                    return;
                }
            }
        }
    }
    const Keyframe* first = m_Curve.begin();
    // upper_bound gives the first key later than t, so a time equal to a key selects the segment
    // that starts there. Past the last key idx is n and both results become n - 1; before the
    // first it is 0 and both become 0.
    const Keyframe* found = std::upper_bound(first, m_Curve.end(), t, [](float value, const Keyframe& key) { return value < key.time; });
    const int idx = int(found - first);
    lhs = std::max(idx - 1, 0);
    rhs = std::min(idx, n - 1);
}

template <typename T>
void AnimationCurveTpl<T>::CalculateCacheData(Cache& cache, int lhs, int rhs, float timeOffset) const
{
    const Keyframe& L = m_Curve[lhs];
    const Keyframe& R = m_Curve[rhs];
    cache.index = lhs;
    // The offset moves the segment from key time to the caller's time, so later calls in the same
    // repetition hit the cache without wrapping again.
    cache.time = L.time + timeOffset;
    cache.timeEnd = R.time + timeOffset;

    float dx = R.time - L.time;
    // The lower limit keeps the divisions finite when both indices name the same key or two keys
    // share a time.
    if (dx < 0.0001f)
        dx = 0.0001f;
    const float invDx2 = 1.0f / (dx * dx);
    const bool wholeStepped = CurveValue<T>::kStepWhole && AnyStepped(L, R);

    const float* lv = CurveValue<T>::Components(L.value);
    const float* rv = CurveValue<T>::Components(R.value);
    const float* lo = CurveValue<T>::Components(L.outSlope);
    const float* ri = CurveValue<T>::Components(R.inSlope);
    float* a = CurveValue<T>::Components(cache.coeff[0]);
    float* b = CurveValue<T>::Components(cache.coeff[1]);
    float* c = CurveValue<T>::Components(cache.coeff[2]);
    float* d = CurveValue<T>::Components(cache.coeff[3]);
    for (int k = 0; k < CurveValue<T>::kCount; ++k)
    {
        if (wholeStepped || IsStepped(lo[k], ri[k]))
        {
            // A constant cubic holds the left value. Infinite slopes never enter the formulas
            // below, where they would produce infinities or NaN.
            a[k] = b[k] = c[k] = 0.0f;
            d[k] = lv[k];
            continue;
        }
        // Rewrites the Hermite form as powers of u, where s = u / dx. For values 0 and 4, dx 2 and
        // zero slopes, a is -1 and b is 3, so u = 1 gives 2 and u = 2 gives -8 + 12 = 4.
        const float dy = rv[k] - lv[k];
        const float m1 = lo[k] * dx;
        const float m2 = ri[k] * dx;
        a[k] = (m1 + m2 - 2.0f * dy) * invDx2 / dx;
        b[k] = (3.0f * dy - 2.0f * m1 - m2) * invDx2;
        c[k] = lo[k];
        d[k] = lv[k];
    }
}

// Brings a time into the key range using the mode of the side it lies on. Times from the first key
// to the last, both included, are returned unchanged, as is any time on an empty curve.
template <typename T>
float AnimationCurveTpl<T>::WrapTime(float t) const
{
    if (m_Curve.empty())
        return t;
    const float begin = m_Curve[0].time;
    const float end = m_Curve.back().time;
    if (t < begin)
    {
        if (IsClamp(m_PreInfinity))
            return begin;
        if (IsPingPong(m_PreInfinity))
            return begin + PingPong(t - begin, end - begin);
        return Repeat(t, begin, end);
    }
    if (t > end)
    {
        if (IsClamp(m_PostInfinity))
            return end;
        if (IsPingPong(m_PostInfinity))
            return PingPongRange(t, begin, end);
        return Repeat(t, begin, end);
    }
    return t;
}

// Leaves both caches unwritten and takes only the index of m_Cache as a search hint. Evaluate
// falls back to it for modes whose segments it does not cache.
template <typename T>
T AnimationCurveTpl<T>::EvaluateWithoutCache(float t) const
{
    const int n = int(m_Curve.size());
    if (n == 0)
        return CurveValue<T>::Empty();
    if (n == 1)
        return m_Curve[0].value;
    const float w = WrapTime(t);
    int lhs, rhs;
    FindIndex(m_Cache, w, lhs, rhs);
    const Keyframe& L = m_Curve[lhs];
    const Keyframe& R = m_Curve[rhs];
    const float dx = R.time - L.time;
    float s = 0.0f;
    T m0 = ZeroValue<T>(), m1 = ZeroValue<T>();
    // With zero length, s and the tangents stay zero and the result is the left value. This also
    // avoids multiplying an infinite slope by zero.
    if (dx != 0.0f)
    {
        s = (w - L.time) / dx;
        float* pm0 = CurveValue<T>::Components(m0);
        float* pm1 = CurveValue<T>::Components(m1);
        const float* lo = CurveValue<T>::Components(L.outSlope);
        const float* ri = CurveValue<T>::Components(R.inSlope);
        for (int k = 0; k < CurveValue<T>::kCount; ++k)
        {
            pm0[k] = dx * lo[k];
            pm1[k] = dx * ri[k];
        }
    }
    T value;
    float* out = CurveValue<T>::Components(value);
    const float* p0 = CurveValue<T>::Components(L.value);
    const float* p1 = CurveValue<T>::Components(R.value);
    const float* pm0 = CurveValue<T>::Components(m0);
    const float* pm1 = CurveValue<T>::Components(m1);
    for (int k = 0; k < CurveValue<T>::kCount; ++k)
        out[k] = HermiteInterpolate(s, p0[k], pm0[k], pm1[k], p1[k]);
    // Must come after the interpolation: an infinite slope has spoiled that component, and this
    // puts the held value in its place.
    SteppedValue(L, R, value);
    return value;
}

template <typename T>
T AnimationCurveTpl<T>::Evaluate(float t)
{
    // The range includes its start and excludes its end, so a time on a key belongs to the segment
    // that begins there. An invalidated cache never passes this test.
    if (m_Cache.time <= t && t < m_Cache.timeEnd)
        return EvaluateCache(m_Cache, t);
    const int n = int(m_Curve.size());
    if (n == 0)
        return CurveValue<T>::Empty();
    if (n == 1)
        return m_Curve[0].value;

    const float begin = m_Curve[0].time;
    const float end = m_Curve[n - 1].time;
    int lhs, rhs;
    bool repeat = false;
    // The last key's time is handled here as well, so in repeat mode it already gives the value at
    // the first key.
    if (t >= end)
    {
        if (IsClamp(m_PostInfinity))
        {
            m_Cache.index = n - 1;
            SetConstantCache(m_Cache, end, kInfinity, m_Curve[n - 1].value);
            return m_Curve[n - 1].value;
        }
        // The cached cubic can be shifted in time but not mirrored, and every second pass of a
        // ping-pong runs backwards.
        if (m_PostInfinity != kInternalRepeat) // ping-pong, or an unknown mode (wrapped as repeat)
            return EvaluateWithoutCache(t);
        repeat = true;
    }
    else if (t < begin)
    {
        if (IsClamp(m_PreInfinity))
        {
            m_Cache.index = 0;
            // The constant range starts 1000 before t, so slightly earlier times also hit. With
            // the first key at 0, t = -5 caches the range from -1005 up to 0.
            SetConstantCache(m_Cache, t - 1000.0f, begin, m_Curve[0].value);
            return m_Curve[0].value;
        }
        if (m_PreInfinity != kInternalRepeat) // ping-pong, or an unknown mode (wrapped as repeat)
            return EvaluateWithoutCache(t);
        repeat = true;
    }

    if (repeat)
    {
        // With keys at 0 and 2, t = 5 wraps to w = 1 and the offset is 4. The segment is cached as
        // 4 to 6, so t = 5.5 is answered directly with u = 1.5.
        const float w = Repeat(t, begin, end);
        FindIndex(m_Cache, w, lhs, rhs);
        CalculateCacheData(m_Cache, lhs, rhs, t - w);
    }
    else
    {
        FindIndex(m_Cache, t, lhs, rhs);
        CalculateCacheData(m_Cache, lhs, rhs, 0.0f);
    }
    return EvaluateCache(m_Cache, t);
}

// Holds the first or last value outside the keys, whatever the wrap modes say. It needs a cache of
// its own because m_Cache may hold a repeated segment for the same time.
template <typename T>
T AnimationCurveTpl<T>::EvaluateClamped(float t)
{
    if (m_ClampCache.time <= t && t < m_ClampCache.timeEnd)
        return EvaluateCache(m_ClampCache, t);
    const int n = int(m_Curve.size());
    if (n == 0)
        return CurveValue<T>::Empty();
    // A time exactly on the last key goes on to the search, which returns that key for both sides;
    // u is then 0 and the result is its value.
    if (t > m_Curve[n - 1].time)
    {
        m_ClampCache.index = n - 1;
        SetConstantCache(m_ClampCache, m_Curve[n - 1].time, kInfinity, m_Curve[n - 1].value);
        return m_Curve[n - 1].value;
    }
    if (t < m_Curve[0].time)
    {
        m_ClampCache.index = 0;
        SetConstantCache(m_ClampCache, t - 1000.0f, m_Curve[0].time, m_Curve[0].value);
        return m_Curve[0].value;
    }
    int lhs, rhs;
    FindIndex(m_ClampCache, t, lhs, rhs);
    CalculateCacheData(m_ClampCache, lhs, rhs, 0.0f);
    return EvaluateCache(m_ClampCache, t);
}

// ---------------------------------------------------------------------------
// Editing.

template <typename T>
int AnimationCurveTpl<T>::AddKey(const Keyframe& key)
{
    InvalidateCache();
    const Keyframe* first = m_Curve.data();
    // lower_bound finds the first key not earlier than the new one, which is both the insert
    // position and the only place where an equal time needs checking. Adding 1.5 to keys at 0, 1,
    // 2 returns index 2; adding 1 returns -1 and changes no key.
    const Keyframe* at = std::lower_bound(first, first + m_Curve.size(), key.time, [](const Keyframe& k, float time) { return k.time < time; });
    if (at != first + m_Curve.size() && at->time == key.time)
        return -1;
    const int index = int(at - first);
    m_Curve.insert(at, key);
    return index;
}

// Inserts the keys as given, without sorting or a check for equal times. The caller must pick a
// position that keeps the times ascending, because the searches depend on that order.
template <typename T>
void AnimationCurveTpl<T>::InsertKeys(const Keyframe* position, const Keyframe* first, const Keyframe* last)
{
    m_Curve.insert(position, first, last);
    InvalidateCache();
}

template <typename T>
void AnimationCurveTpl<T>::RemoveKeys(const Keyframe* first, const Keyframe* last)
{
    m_Curve.erase(first, last);
    InvalidateCache();
}

// Replaces all keys and leaves the wrap modes as they are. The new keys must already be in
// ascending time.
template <typename T>
void AnimationCurveTpl<T>::Assign(const Keyframe* first, const Keyframe* last)
{
    m_Curve.assign(first, last);
    InvalidateCache();
}

// Slopes are value per time, so they shrink as the time axis grows: with s = 2 a key at 3 moves to
// 6 and a slope of 4 becomes 2. Infinite slopes stay infinite, so stepped segments stay stepped.
// The caller must pass a positive s to keep the keys in order.
template <typename T>
void AnimationCurveTpl<T>::ScaleTime(float s)
{
    for (Keyframe& key : m_Curve)
    {
        key.time *= s;
        float* in = CurveValue<T>::Components(key.inSlope);
        float* out = CurveValue<T>::Components(key.outSlope);
        for (int k = 0; k < CurveValue<T>::kCount; ++k)
        {
            in[k] /= s;
            out[k] /= s;
        }
    }
    InvalidateCache();
}

template <typename T>
std::pair<float, float> AnimationCurveTpl<T>::GetRange() const
{
    // An empty curve gives an inverted range, which has no effect when ranges are merged by
    // minimum and maximum.
    if (m_Curve.empty())
        return std::make_pair(kInfinity, -kInfinity);
    return std::make_pair(m_Curve[0].time, m_Curve.back().time);
}

// Answers only for times strictly between the first and last key and gives -1 otherwise. The hint
// of -1 sends the call below straight to the binary search.
template <typename T>
int AnimationCurveTpl<T>::FindIndexForTime(float t) const
{
    const int n = int(m_Curve.size());
    if (n == 0 || t <= m_Curve[0].time || t >= m_Curve[n - 1].time)
        return -1;
    return FindIndexWithHint(-1, t);
}

// Returns the left key of a segment, so the result is at most n - 2 and the key after it exists.
// Fewer than two keys give -1.
template <typename T>
int AnimationCurveTpl<T>::FindIndexWithHint(int hint, float t) const
{
    const int n = int(m_Curve.size());
    if (n < 2)
        return -1; // no segment to find
    const int h = hint;
    if (h >= 0 && h < n)
    {
        // The hint is used only when three more keys exist on the side searched, which keeps the
        // reads of the loop inside the array.
        if (m_Curve[h].time < t && h + 3 < n)
        {
            for (int i = 0; i < 3; ++i)
                if (t < m_Curve[h + i + 1].time)
                    return h + i;
        }
        else if (m_Curve[h].time >= t && h - 3 >= 0)
        {
            for (int i = 0; i < 3; ++i)
                if (m_Curve[h - i - 1].time < t)
                    return h - i - 1;
        }
    }
    const Keyframe* first = m_Curve.begin();
    const Keyframe* found = std::lower_bound(first, m_Curve.end(), t, [](const Keyframe& k, float time) { return k.time < time; });
    // Here a time equal to a key's selects the segment that ends there: with keys at 0, 1, 2, t =
    // 1 gives 0. The clamp maps times before the first key to segment 0 and times after the last
    // to n - 2.
    const int idx = int(found - first) - 1;
    return std::clamp(idx, 0, n - 2);
}

// Any mode other than loop and ping-pong is stored as clamp. The cache may hold a segment made
// under the old mode, so it is dropped.
template <typename T>
void AnimationCurveTpl<T>::SetPreInfinity(int wrapMode)
{
    m_PreInfinity = wrapMode == kWrapModeLoop ? kInternalRepeat : (wrapMode == kWrapModePingPong ? kInternalPingPong : kInternalClamp);
    InvalidateCache();
}

template <typename T>
void AnimationCurveTpl<T>::SetPostInfinity(int wrapMode)
{
    m_PostInfinity = wrapMode == kWrapModeLoop ? kInternalRepeat : (wrapMode == kWrapModePingPong ? kInternalPingPong : kInternalClamp);
    InvalidateCache();
}

// Not an exact inverse of the setters: every mode that was stored as clamp reads back as
// kWrapModeClampForever.
static int InternalToWrapMode(int mode)
{
    return mode == kInternalRepeat ? kWrapModeLoop : (mode == kInternalPingPong ? kWrapModePingPong : kWrapModeClampForever);
}

template <typename T>
int AnimationCurveTpl<T>::GetPreInfinityWrapMode() const
{
    return InternalToWrapMode(m_PreInfinity);
}

template <typename T>
int AnimationCurveTpl<T>::GetPostInfinityWrapMode() const
{
    return InternalToWrapMode(m_PostInfinity);
}

// The member templates are defined in this .cpp, so other source files can link only to the types
// instantiated here. A new value type needs its own pair of lines besides its CurveValue.
template struct KeyframeTpl<float>;
template struct KeyframeTpl<Vector3f>;
template struct KeyframeTpl<Quaternionf>;
template class AnimationCurveTpl<float>;
template class AnimationCurveTpl<Vector3f>;
template class AnimationCurveTpl<Quaternionf>;
