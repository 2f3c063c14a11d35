/*
 * Edits curves by working on their keys, one float component at a time, so the same templates
 * serve float, vector and quaternion curves. InsertKeyInSegment is the core: range cutting uses it
 * for the ends of a cut, and component merging uses it for key times that only one of two curves
 * has. A clip is cut list by list, each curve going through CopyCurveRange and then, if asked,
 * AddLoopKey. Searches and neighbour lookups rely on keys being in ascending time order. Functions
 * that write through GetKey invalidate the curve's cache themselves, after the write.
 */
#include "Runtime/Animation/AnimationCurveUtility.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "Runtime/Animation/AnimationClip.h"

// A segment from k0 to k1 is the cubic Hermite with u = (t - t0) / d and the
// end tangents scaled by d = t1 - t0; the inserted key's slope is its
// derivative in u divided by d, except on segments so short that the
// division would blow up (the slope then stands at a large constant, about
// 100 000 degrees a second).

namespace AnimationCurveUtilityDetail
{
// Used in two units: as time in GuardedSlope and MoveKeyKeepingTimes, and as a fraction of the
// segment for the lower bound of u in InsertKeyInSegment. A change affects both.
const float kTimeTolerance = 0.00001f;
// One plus the tolerance, so a u pushed slightly past 1 by rounding still goes through the cubic
// and keeps its slope instead of being treated as outside.
const float kSegmentUpperBound = 1.00001f;
// Closer than this, a key of the component curve and a key of the merged curve count as the same
// key, and no second one is inserted beside it.
const float kMergeTolerance = 0.000002f;
// Serves both as the shortest range that can be cut and as the distance within which a cut end
// takes an existing key instead of computing a new one.
const float kRangeTolerance = 0.001f;
// This limit and the slope below are reciprocals (their product is about 1), so at the limit a
// derivative of 1 in u gives about the same slope from the division as from the constant.
const float kShortestDerivativeSegment = 1.745329237161969e-7f;
const float kShortSegmentSlope = 5729578.0f;
const float kInfinity = std::numeric_limits<float>::infinity();

// Uniform access to a value's floats by index. The general template has no definition, so using
// the code with another value type fails to compile until a specialisation is added.
template <class T>
struct Components;
template <>
struct Components<float>
{
    static const int kCount = 1;
    static float& At(float& v, int) { return v; }
    static float At(const float& v, int) { return v; }
};
template <>
struct Components<Vector3f>
{
    static const int kCount = 3;
    static float& At(Vector3f& v, int i) { return v[i]; }
    static float At(const Vector3f& v, int i) { return v[i]; }
};
template <>
struct Components<Quaternionf>
{
    static const int kCount = 4;
    static float& At(Quaternionf& v, int i) { return v[i]; }
    static float At(const Quaternionf& v, int i) { return v[i]; }
};

// The components are written explicitly, so the result does not depend on what T's constructor
// leaves. For a quaternion this is 0, 0, 0, 0 and not the identity, which is what a zero slope
// needs.
template <class T>
T Zero()
{
    T value {};
    for (int c = 0; c < Components<T>::kCount; ++c)
        Components<T>::At(value, c) = 0.0f;
    return value;
}

template <class T>
KeyframeTpl<T> KeyWithZeroSlopes(float time, const T& value)
{
    KeyframeTpl<T> key;
    key.time = time;
    key.value = value;
    key.inSlope = Zero<T>();
    key.outSlope = Zero<T>();
    return key;
}

template <class T>
std::vector<KeyframeTpl<T>> CopyKeys(const AnimationCurveTpl<T>& curve)
{
    return std::vector<KeyframeTpl<T>>(curve.GetKeys().begin(), curve.GetKeys().end());
}

// q and -q are the same rotation, so flipping the sign changes only how neighbouring keys
// interpolate.
Quaternionf Negated(const Quaternionf& q)
{
    return Quaternionf(-q.x, -q.y, -q.z, -q.w);
}

// The slope of a neighbouring segment, 0 when it is too short.
float GuardedSlope(float valueDifference, float timeDifference)
{
    return std::fabs(timeDifference) > kTimeTolerance ? valueDifference / timeDifference : 0.0f;
}

// The segment (lhs, lhs + 1) for the time, searched from a hint; the curve
// has at least two keys.
template <class T>
int SegmentFor(const AnimationCurveTpl<T>& curve, int hint, float time)
{
    return curve.FindIndexWithHint(hint, time);
}

template <class T>
void SetBothSlopesComponent(KeyframeTpl<T>& key, int c, float slope)
{
    Components<T>::At(key.inSlope, c) = slope;
    Components<T>::At(key.outSlope, c) = slope;
}
} // namespace AnimationCurveUtilityDetail

using namespace AnimationCurveUtilityDetail;

// ---- keys and tangents ------------------------------------------------------------

void SmoothKeyTangents(AnimationCurve& curve, int index, float weight)
{
    const int n = curve.GetKeyCount();
    if (n < 2 || index < 0 || index >= n)
        return;
    float slope;
    if (index == 0)
        slope = GuardedSlope(curve.GetKey(1).value - curve.GetKey(0).value, curve.GetKey(1).time - curve.GetKey(0).time);
    else if (index == n - 1)
        slope = GuardedSlope(curve.GetKey(n - 1).value - curve.GetKey(n - 2).value,
                             curve.GetKey(n - 1).time - curve.GetKey(n - 2).time);
    else
    {
        const Keyframe& previous = curve.GetKey(index - 1);
        const Keyframe& key = curve.GetKey(index);
        const Keyframe& next = curve.GetKey(index + 1);
        const float before = GuardedSlope(key.value - previous.value, key.time - previous.time);
        const float after = GuardedSlope(next.value - key.value, next.time - key.time);
        // Weight 0 is the plain mean, 1 takes only the previous segment and -1 only the next. With
        // before = 2 and after = 4, weight 0 gives 3 and weight 0.5 gives 0.25 * 4 + 0.75 * 2 =
        // 2.5.
        slope = (1.0f - weight) * 0.5f * after + (1.0f + weight) * 0.5f * before;
    }
    Keyframe& key = curve.GetKey(index);
    key.inSlope = slope;
    key.outSlope = slope;
    // The slopes were written straight into the key, so cached evaluation data has to be dropped
    // here.
    curve.InvalidateCache();
}

// Smooths the four components independently from plain differences. Neighbouring keys should
// therefore already share a hemisphere: a sign flip between them would show up as a steep slope
// although the rotation barely changes.
void SmoothQuaternionKeyTangents(AnimationCurveQuat& curve, int index, float weight)
{
    const int n = curve.GetKeyCount();
    if (n < 2 || index < 0 || index >= n)
        return;
    KeyframeTpl<Quaternionf> key = curve.GetKey(index);
    for (int c = 0; c < 4; ++c)
    {
        float slope;
        if (index == 0)
            slope = (curve.GetKey(1).value[c] - key.value[c]) / (curve.GetKey(1).time - key.time);
        else if (index == n - 1)
            slope = (key.value[c] - curve.GetKey(n - 2).value[c]) / (key.time - curve.GetKey(n - 2).time);
        else
        {
            const KeyframeTpl<Quaternionf>& previous = curve.GetKey(index - 1);
            const KeyframeTpl<Quaternionf>& next = curve.GetKey(index + 1);
            const float before = GuardedSlope(key.value[c] - previous.value[c], key.time - previous.time);
            const float after = GuardedSlope(next.value[c] - key.value[c], next.time - key.time);
            slope = (1.0f - weight) * 0.5f * after + (1.0f + weight) * 0.5f * before;
        }
        SetBothSlopesComponent(key, c, slope);
    }
    curve.GetKey(index) = key;
    curve.InvalidateCache();
}

template <class T>
void SmoothLoopKeyTangents(AnimationCurveTpl<T>& curve, int index, float weight)
{
    const int n = curve.GetKeyCount();
    if (n < 2 || index < 0 || index >= n)
        return;
    // The last key stands for the same pose as key 0, so the step across the seam skips it. With 5
    // keys, key 0 and key 4 both get keys 3 and 1 as neighbours. With 2 keys, one neighbour is the
    // key itself, and its side counts as slope 0.
    const int previousIndex = index == 0 ? n - 2 : index - 1;
    const int nextIndex = index == n - 1 ? 1 : index + 1;
    if (previousIndex < 0 || nextIndex >= n)
        return;
    const KeyframeTpl<T>& previous = curve.GetKey(previousIndex);
    const KeyframeTpl<T>& next = curve.GetKey(nextIndex);
    KeyframeTpl<T> key = curve.GetKey(index);
    for (int c = 0; c < Components<T>::kCount; ++c)
    {
        const float value = Components<T>::At(key.value, c);
        const float before = GuardedSlope(value - Components<T>::At(previous.value, c), key.time - previous.time);
        const float after = GuardedSlope(Components<T>::At(next.value, c) - value, next.time - key.time);
        SetBothSlopesComponent(key, c, (1.0f - weight) * 0.5f * after + (1.0f + weight) * 0.5f * before);
    }
    curve.GetKey(index) = key;
    curve.InvalidateCache();
}

int AddKeySmoothed(AnimationCurve& curve, float time, float value)
{
    const int index = curve.AddKey(KeyWithZeroSlopes(time, value));
    if (index < 0)
        return -1;
    // Smoothing reads only the adjacent keys, so the new key affects just itself and its two
    // neighbours. Any tangents set by hand on those neighbours are overwritten. Smoothing moves no
    // keys, so the index stays valid throughout.
    if (index > 0)
        SmoothKeyTangents(curve, index - 1, 0.0f);
    SmoothKeyTangents(curve, index, 0.0f);
    if (index + 1 < curve.GetKeyCount())
        SmoothKeyTangents(curve, index + 1, 0.0f);
    return index;
}

int MoveKeyKeepingTimes(AnimationCurve& curve, int index, const Keyframe& key)
{
    if (index < 0 || index >= curve.GetKeyCount())
        return -1;
    // Read before the removal, since afterwards this index refers to another key or to none.
    const float oldTime = curve.GetKey(index).time;
    curve.RemoveKeys(&curve.GetKey(index), &curve.GetKey(index) + 1);
    Keyframe moved = key;
    // Tested after the removal, so the key cannot collide with its own old position and very small
    // moves work. With keys at 0, 1 and 2, moving key 1 to 2.000005 leaves it at time 1, while
    // moving it to 3 makes it the last key, index 2.
    for (int i = 0; i < curve.GetKeyCount(); ++i)
        if (std::fabs(curve.GetKey(i).time - key.time) < kTimeTolerance)
        {
            moved.time = oldTime;
            break;
        }
    return curve.AddKey(moved);
}

void EnsureQuaternionContinuity(AnimationCurveQuat& curve)
{
    const int n = curve.GetKeyCount();
    if (n < 2)
        return;
    // Key 0 is compared with itself, so it is not flipped. From then on the reference is the
    // previous key after its own possible flip, which carries the chosen sign along the whole
    // curve.
    Quaternionf reference = curve.GetKey(0).value;
    for (int i = 0; i < n; ++i)
    {
        Quaternionf& value = curve.GetKey(i).value;
        if (Dot(value, reference) < 0.0f)
            value = Negated(value);
        reference = value;
    }
    // A separate pass, because smoothing a key also reads the next one, whose sign must be final
    // by then. All existing tangents are replaced.
    for (int i = 0; i < n; ++i)
        SmoothQuaternionKeyTangents(curve, i, 0.0f);
    curve.InvalidateCache();
}

// ---- segments and ranges ------------------------------------------------------------

template <class T>
KeyframeTpl<T> InsertKeyInSegment(const KeyframeTpl<T>& left, const KeyframeTpl<T>& right, float time)
{
    const float d = right.time - left.time;
    // A zero-length segment is its left key.
    const float u = d > 0.0f ? (time - left.time) / d : 0.0f;
    if (u < -kTimeTolerance)
        return KeyWithZeroSlopes(time, left.value);
    if (u > kSegmentUpperBound)
        return KeyWithZeroSlopes(time, right.value);
    KeyframeTpl<T> key;
    key.time = time;
    const float u2 = u * u, u3 = u2 * u;
    for (int c = 0; c < Components<T>::kCount; ++c)
    {
        const float y0 = Components<T>::At(left.value, c);
        const float y1 = Components<T>::At(right.value, c);
        const float leftOut = Components<T>::At(left.outSlope, c);
        const float rightIn = Components<T>::At(right.inSlope, c);
        // Decided per component, so one can step while the others stay smooth. Infinity must not
        // reach the formulas below, where products such as 0 * infinity would give NaN.
        if (leftOut == kInfinity || rightIn == kInfinity)
        {
            Components<T>::At(key.value, c) = y0;
            SetBothSlopesComponent(key, c, kInfinity);
            continue;
        }
        const float m0 = d * leftOut;
        const float m1 = d * rightIn;
        // With values 0 and 1, zero slopes and d = 2, the midpoint has u = 0.5: the value is 3 *
        // 0.25 - 2 * 0.125 = 0.5, the derivative in u is 3 - 1.5 = 1.5, and the key's slope is 1.5
        // / 2 = 0.75.
        Components<T>::At(key.value, c) =
            (2.0f * u3 - 3.0f * u2 + 1.0f) * y0 + (u3 - 2.0f * u2 + u) * m0 + (u3 - u2) * m1 + (3.0f * u2 - 2.0f * u3) * y1;
        const float derivative = (6.0f * u2 - 6.0f * u) * y0 + (3.0f * u2 - 4.0f * u + 1.0f) * m0 +
                                 (3.0f * u2 - 2.0f * u) * m1 + (6.0f * u - 6.0f * u2) * y1;
        SetBothSlopesComponent(key, c, d > kShortestDerivativeSegment ? derivative / d : kShortSegmentSlope);
    }
    return key;
}

template <class T>
int FindNearestKey(const AnimationCurveTpl<T>& curve, float time)
{
    const int n = curve.GetKeyCount();
    if (n == 0)
        return -1;
    const KeyframeTpl<T>* first = curve.GetKeys().begin();
    // Binary search for the first key at or after the time; the nearest key is this one or the one
    // before it.
    const KeyframeTpl<T>* found =
        std::lower_bound(first, first + n, time, [](const KeyframeTpl<T>& key, float t) { return key.time < t; });
    if (found == first + n)
        return n - 1;
    const int right = int(found - first);
    const int left = right > 0 ? right - 1 : 0;
    // The strict comparison sends a tie to the left: with keys at 0 and 1, time 0.5 gives key 0.
    // Up to the first key, left and right are both 0.
    return std::fabs(curve.GetKey(right).time - time) < std::fabs(time - curve.GetKey(left).time) ? right : left;
}

// For keys at 0, 1, 2, 3 and the range 0.4 to 2.4, keys are computed at 0.4 and 2.4, keys 1 and 2
// are copied between them, and the result has times 0, 0.6, 1.6 and 2.
template <class T>
bool CopyCurveRange(const AnimationCurveTpl<T>& source, AnimationCurveTpl<T>& destination, float start, float end)
{
    const int n = source.GetKeyCount();
    if (n < 2)
        return false;
    const float first = source.GetKey(0).time, last = source.GetKey(n - 1).time;
    const float a = std::clamp(start, first, last);
    const float b = std::clamp(end, first, last);
    if (std::fabs(a - b) < kRangeTolerance)
        return false;
    int from = FindNearestKey(source, a);
    int to = FindNearestKey(source, b);

    std::vector<KeyframeTpl<T>> keys;
    // The existing key is taken with its own time and both its slopes; `from` then moves past it
    // so that the copy loop does not add it again.
    if (std::fabs(source.GetKey(from).time - a) < kRangeTolerance)
        keys.push_back(source.GetKey(from++));
    else
    {
        const int lhs = SegmentFor(source, from, a);
        keys.push_back(InsertKeyInSegment(source.GetKey(lhs), source.GetKey(lhs + 1), a));
        // The nearest key may lie before the cut, where it must not be copied; `from` has to be
        // the first key after `a`.
        if (source.GetKey(from).time < a)
            ++from;
    }
    KeyframeTpl<T> endKey;
    if (std::fabs(source.GetKey(to).time - b) < kRangeTolerance)
        endKey = source.GetKey(to);
    else
    {
        const int lhs = SegmentFor(source, to, b);
        endKey = InsertKeyInSegment(source.GetKey(lhs), source.GetKey(lhs + 1), b);
        // `to` is exclusive in the loop below, so a nearest key that lies before `b` is an inner
        // key and needs the bound moved one past it.
        if (source.GetKey(to).time < b)
            ++to;
    }
    for (int i = from; i < to; ++i)
        keys.push_back(source.GetKey(i));
    keys.push_back(endKey);
    // Shifted by the requested start, not the clamped one, so curves of one clip stay aligned:
    // with start = -1 and a first key at 0, the result begins at 1.
    for (KeyframeTpl<T>& key : keys)
        key.time -= start;
    destination.Assign(keys.data(), keys.data() + keys.size());
    return true;
}

// `time` must lie after the last key, because the code below treats the final key as the added
// one.
template <class T>
void AddLoopKey(AnimationCurveTpl<T>& curve, float time)
{
    if (curve.GetKeyCount() < 2)
        return;
    KeyframeTpl<T> key = curve.GetKey(0);
    key.time = time;
    key.inSlope = key.outSlope;
    curve.AddKey(key);
    SmoothLoopKeyTangents(curve, 0, 0.0f);
    SmoothLoopKeyTangents(curve, curve.GetKeyCount() - 1, 0.0f);
    if constexpr (std::is_same_v<T, Quaternionf>)
    {
        const int n = curve.GetKeyCount();
        Quaternionf& lastValue = curve.GetKey(n - 1).value;
        // The repeated first value may have the opposite sign to the key before it, which would
        // make the closing segment turn the long way round. Its slopes were computed with the old
        // sign, hence the second smoothing.
        if (Dot(lastValue, curve.GetKey(n - 2).value) < 0.0f)
        {
            lastValue = Negated(lastValue);
            SmoothLoopKeyTangents(curve, 0, 0.0f);
            SmoothLoopKeyTangents(curve, n - 1, 0.0f);
        }
    }
}

namespace
{
// The two lists must be different ones, since appending to the list being iterated could
// invalidate the loop.
template <class Record>
void CopyRecordRanges(const std::vector<Record>& source, std::vector<Record>& destination, float start, float end,
                      bool addLoopFrame, float sampleRate)
{
    for (const Record& record : source)
    {
        Record cut;
        if (!CopyCurveRange(record.curve, cut.curve, start, end))
            continue;
        cut.path = record.path;
        cut.hash = record.hash;
        if constexpr (std::is_same_v<Record, FloatCurve>)
        {
            cut.attribute = record.attribute;
            cut.classID = record.classID;
            cut.script = record.script;
        }
        cut.curve.SetPreInfinity(1);
        cut.curve.SetPostInfinity(1);
        // A 2 second range at 30 samples a second gets its loop key at about 2.033. The sample
        // rate must not be 0.
        if (addLoopFrame)
            AddLoopKey(cut.curve, end - start + 1.0f / sampleRate);
        destination.push_back(cut);
    }
}
} // namespace

void CopyClipRange(AnimationClip& source, AnimationClip& destination, float start, float end, bool addLoopFrame)
{
    if (end < start)
        std::swap(start, end);
    const float rate = source.GetSampleRate();
    CopyRecordRanges(source.GetRotationCurves(), destination.GetRotationCurves(), start, end, addLoopFrame, rate);
    CopyRecordRanges(source.GetPositionCurves(), destination.GetPositionCurves(), start, end, addLoopFrame, rate);
    CopyRecordRanges(source.GetScaleCurves(), destination.GetScaleCurves(), start, end, addLoopFrame, rate);
    CopyRecordRanges(source.GetFloatCurves(), destination.GetFloatCurves(), start, end, addLoopFrame, rate);
}

// ---- components -----------------------------------------------------------------------

namespace
{
// The float curve as a key at `time`: its own key there when one lies
// within the merge tolerance, else the shape-preserving key.
KeyframeTpl<float> ComponentKeyAt(const AnimationCurve& component, float time, int& hint)
{
    const int n = component.GetKeyCount();
    if (n == 0)
        return KeyWithZeroSlopes(time, 0.0f);
    if (n == 1)
        return KeyWithZeroSlopes(time, component.GetKey(0).value);
    hint = SegmentFor(component, hint, time);
    const Keyframe& left = component.GetKey(hint);
    const Keyframe& right = component.GetKey(hint + 1);
    // The key itself is preferred because it can have different in and out slopes, whereas an
    // inserted key has the same slope on both sides. Its time may differ slightly from the one
    // asked for; the caller uses only value and slopes.
    if (std::fabs(left.time - time) < kMergeTolerance)
        return left;
    if (std::fabs(right.time - time) < kMergeTolerance)
        return right;
    return InsertKeyInSegment(left, right, time);
}
} // namespace

// Works in two passes: first the curve gains a key at each component key time it lacks, then the
// component is sampled at every key of the curve and written in. An empty component curve adds no
// keys and sets this component to 0 throughout.
template <class T>
void MergeComponentCurve(const AnimationCurve& component, int index, AnimationCurveTpl<T>& curve)
{
    if (index < 0 || index >= Components<T>::kCount)
        return;
    // The infinity modes belong to the whole curve, so component 0 alone decides them.
    if (index == 0)
    {
        curve.SetPreInfinityInternal(component.GetPreInfinityInternal());
        curve.SetPostInfinityInternal(component.GetPostInfinityInternal());
    }
    // With no keys to keep, the component's keys are taken over as they are, and the other
    // components start at 0 with zero slopes.
    if (curve.GetKeyCount() == 0)
    {
        std::vector<KeyframeTpl<T>> keys;
        for (const Keyframe& source : component.GetKeys())
        {
            KeyframeTpl<T> key = KeyWithZeroSlopes(source.time, Zero<T>());
            Components<T>::At(key.value, index) = source.value;
            Components<T>::At(key.inSlope, index) = source.inSlope;
            Components<T>::At(key.outSlope, index) = source.outSlope;
            keys.push_back(key);
        }
        curve.Assign(keys.data(), keys.data() + keys.size());
        return;
    }
    int hint = -1;
    for (const Keyframe& source : component.GetKeys())
    {
        // A single key forms no segment, so its value is repeated at the new time and the other
        // components stay constant.
        if (curve.GetKeyCount() < 2)
        {
            KeyframeTpl<T> key = curve.GetKey(0);
            key.time = source.time;
            curve.AddKey(key);
            continue;
        }
        hint = SegmentFor(curve, hint, source.time);
        // Copies, not references, because AddKey may move the keys in memory.
        const KeyframeTpl<T> left = curve.GetKey(hint);
        const KeyframeTpl<T> right = curve.GetKey(hint + 1);
        if (std::fabs(left.time - source.time) >= kMergeTolerance && std::fabs(right.time - source.time) >= kMergeTolerance)
            curve.AddKey(InsertKeyInSegment(left, right, source.time));
    }
    // Every key is written, including those the component curve does not have. The hint carries
    // the last segment found into the next search, which suits the ascending key times.
    int componentHint = -1;
    for (int i = 0; i < curve.GetKeyCount(); ++i)
    {
        KeyframeTpl<T>& key = curve.GetKey(i);
        const Keyframe value = ComponentKeyAt(component, key.time, componentHint);
        Components<T>::At(key.value, index) = value.value;
        Components<T>::At(key.inSlope, index) = value.inSlope;
        Components<T>::At(key.outSlope, index) = value.outSlope;
    }
    curve.InvalidateCache();
}

// The templates are defined in this source file, so other translation units can link only against
// the instantiations listed here. A new value type needs its lines here as well as a Components
// specialisation.
template void SmoothLoopKeyTangents<float>(AnimationCurve&, int, float);
template void SmoothLoopKeyTangents<Vector3f>(AnimationCurveVec3&, int, float);
template void SmoothLoopKeyTangents<Quaternionf>(AnimationCurveQuat&, int, float);
template KeyframeTpl<float> InsertKeyInSegment<float>(const KeyframeTpl<float>&, const KeyframeTpl<float>&, float);
template KeyframeTpl<Vector3f> InsertKeyInSegment<Vector3f>(const KeyframeTpl<Vector3f>&, const KeyframeTpl<Vector3f>&,
                                                            float);
template KeyframeTpl<Quaternionf> InsertKeyInSegment<Quaternionf>(const KeyframeTpl<Quaternionf>&,
                                                                  const KeyframeTpl<Quaternionf>&, float);
template int FindNearestKey<float>(const AnimationCurve&, float);
template int FindNearestKey<Vector3f>(const AnimationCurveVec3&, float);
template int FindNearestKey<Quaternionf>(const AnimationCurveQuat&, float);
template bool CopyCurveRange<float>(const AnimationCurve&, AnimationCurve&, float, float);
template bool CopyCurveRange<Vector3f>(const AnimationCurveVec3&, AnimationCurveVec3&, float, float);
template bool CopyCurveRange<Quaternionf>(const AnimationCurveQuat&, AnimationCurveQuat&, float, float);
template void AddLoopKey<float>(AnimationCurve&, float);
template void AddLoopKey<Vector3f>(AnimationCurveVec3&, float);
template void AddLoopKey<Quaternionf>(AnimationCurveQuat&, float);
template void MergeComponentCurve<Vector3f>(const AnimationCurve&, int, AnimationCurveVec3&);
template void MergeComponentCurve<Quaternionf>(const AnimationCurve&, int, AnimationCurveQuat&);
