#pragma once

#include <utility>

#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Memory/dynamic_array.h"

// Keyframed cubic Hermite curves over float, Vector3f and Quaternionf values.
//
// Contract:
// - Keys are kept sorted by time (AddKey keeps the order; InsertKeys trusts
//   the caller). Two keys at the same time (from data or InsertKeys) form a
//   zero-length segment that evaluates to the left key's value.
// - A slope of +infinity on a segment's left outSlope or right inSlope makes
//   the segment stepped: it holds the left key's value.
// - Every curve keeps two caches holding the polynomial of the segment last
//   evaluated (one for Evaluate, one for EvaluateClamped); evaluation at
//   nearby times costs one cubic. Evaluation therefore mutates the curve and a
//   curve must not be evaluated from two threads at once.
// - Evaluation never allocates and never reads outside the keys, whatever the
//   time (NaN and infinities included) or the stored infinity modes. NaN in
//   gives NaN out; an empty curve gives zero (identity for rotations).
// - Key storage is a dynamic_array under kMemDynamicArray.

template <typename T>
struct KeyframeTpl
{
    float time;
    T value;
    T inSlope;
    T outSlope;

    KeyframeTpl();
    // Both slopes zero.
    KeyframeTpl(float inTime, const T& inValue);
};

typedef KeyframeTpl<float> Keyframe;

// Stored infinity modes (what happens before the first and after the last key).
enum InfinityMode
{
    kInternalPingPong = 0,
    kInternalRepeat = 1,
    kInternalClamp = 2,
};

// Scripting wrap modes the infinity setters and getters translate.
enum
{
    kWrapModeLoop = 2,
    kWrapModePingPong = 4,
    kWrapModeClampForever = 8,
};

template <typename T>
class AnimationCurveTpl
{
public:
    typedef KeyframeTpl<T> Keyframe;
    typedef dynamic_array<Keyframe> KeyframeContainer;

    // The polynomial of one segment: value(t) = ((a u + b) u + c) u + d with
    // u = t - time, valid for time <= t < timeEnd; coeff = {a, b, c, d}.
    // Invalid when time is +infinity.
    struct Cache
    {
        int index;
        float time;
        float timeEnd;
        T coeff[4];

        Cache();
        void Invalidate();
    };

    AnimationCurveTpl();
    AnimationCurveTpl(const AnimationCurveTpl& other);
    AnimationCurveTpl& operator=(const AnimationCurveTpl& other);

    // Value with the infinity modes, through the evaluation cache.
    T Evaluate(float t);
    // Value holding the first and last key values outside the key range,
    // through the clamped cache.
    T EvaluateClamped(float t);
    // Wraps t with the infinity modes and evaluates directly; the caches are
    // left alone.
    T EvaluateWithoutCache(float t) const;

    // Segment search hinted by cache.index: lhs and rhs key indices.
    void FindIndex(const Cache& cache, float t, int& lhs, int& rhs) const;
    // Fills cache with the polynomial of segment (lhs, rhs) shifted by
    // timeOffset.
    void CalculateCacheData(Cache& cache, int lhs, int rhs, float timeOffset) const;
    float WrapTime(float t) const;

    // Inserts in time order and returns the index; -1 (nothing inserted) when
    // a key with exactly that time exists.
    int AddKey(const Keyframe& key);
    void InsertKeys(const Keyframe* position, const Keyframe* first, const Keyframe* last);
    void RemoveKeys(const Keyframe* first, const Keyframe* last);
    void Assign(const Keyframe* first, const Keyframe* last);
    void ScaleTime(float s);
    // (first time, last time); (+inf, -inf) without keys.
    std::pair<float, float> GetRange() const;
    int FindIndexForTime(float t) const;
    int FindIndexWithHint(int hint, float t) const;

    void SetPreInfinity(int wrapMode);
    void SetPostInfinity(int wrapMode);
    int GetPreInfinityWrapMode() const;
    int GetPostInfinityWrapMode() const;
    int GetPreInfinityInternal() const { return m_PreInfinity; }
    int GetPostInfinityInternal() const { return m_PostInfinity; }
    // Stored modes as found in data; any value is accepted (unknown ones
    // behave as repeat).
    void SetPreInfinityInternal(int mode) { m_PreInfinity = mode; InvalidateCache(); }
    void SetPostInfinityInternal(int mode) { m_PostInfinity = mode; InvalidateCache(); }

    void InvalidateCache();
    int GetKeyCount() const { return int(m_Curve.size()); }
    const Keyframe& GetKey(int index) const { return m_Curve[index]; }
    // Changing keys through this reference requires InvalidateCache after.
    Keyframe& GetKey(int index) { return m_Curve[index]; }
    const KeyframeContainer& GetKeys() const { return m_Curve; }
    const Cache& GetEvaluationCache() const { return m_Cache; }
    const Cache& GetClampCache() const { return m_ClampCache; }

    // The stored form (type version 2): "m_Curve" (the keys), "m_PreInfinity"
    // and "m_PostInfinity". Stored modes are taken as they are (unknown ones
    // behave as repeat); a read leaves both caches invalid. The key type's
    // own transfer is supplied by the serialization layer.
    static const char* GetTypeString() { return "AnimationCurve"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_Curve, "m_Curve");
        transfer.Transfer(m_PreInfinity, "m_PreInfinity");
        transfer.Transfer(m_PostInfinity, "m_PostInfinity");
        if (transfer.IsReading())
            InvalidateCache();
    }

private:
    T EvaluateCache(const Cache& cache, float t) const;
    void SetConstantCache(Cache& cache, float begin, float end, const T& value) const;

    Cache m_Cache;
    Cache m_ClampCache;
    KeyframeContainer m_Curve;
    int m_PreInfinity;
    int m_PostInfinity;
};

typedef AnimationCurveTpl<float> AnimationCurve;
typedef AnimationCurveTpl<Vector3f> AnimationCurveVec3;
typedef AnimationCurveTpl<Quaternionf> AnimationCurveQuat;

// Cubic Hermite in the unit parameter s.
float HermiteInterpolate(float s, float p0, float m0, float m1, float p1);
Vector3f HermiteInterpolateVector3f(float s, const Vector3f& p0, const Vector3f& m0, const Vector3f& m1, const Vector3f& p1);
Quaternionf HermiteInterpolateQuaternionf(float s, const Quaternionf& p0, const Quaternionf& m0, const Quaternionf& m1, const Quaternionf& p1);

float PingPong(float t, float length);
float Repeat(float t, float begin, float end);
float PingPongRange(float t, float begin, float end);

// When the segment (lhs, rhs) is stepped, out = lhs.value (float: one test;
// Vector3f: per component; Quaternionf: all four when any component steps).
void ApplySteppedValue(const KeyframeTpl<float>& lhs, const KeyframeTpl<float>& rhs, float& out);
void ApplySteppedValue(const KeyframeTpl<Vector3f>& lhs, const KeyframeTpl<Vector3f>& rhs, Vector3f& out);
void ApplySteppedValue(const KeyframeTpl<Quaternionf>& lhs, const KeyframeTpl<Quaternionf>& rhs, Quaternionf& out);
// When the segment is stepped, out = +infinity (per component for vectors and
// quaternions).
void ApplySteppedInfinity(const KeyframeTpl<float>& lhs, const KeyframeTpl<float>& rhs, float& out);
void ApplySteppedInfinity(const KeyframeTpl<Vector3f>& lhs, const KeyframeTpl<Vector3f>& rhs, Vector3f& out);
void ApplySteppedInfinity(const KeyframeTpl<Quaternionf>& lhs, const KeyframeTpl<Quaternionf>& rhs, Quaternionf& out);

extern template struct KeyframeTpl<float>;
extern template struct KeyframeTpl<Vector3f>;
extern template struct KeyframeTpl<Quaternionf>;
extern template class AnimationCurveTpl<float>;
extern template class AnimationCurveTpl<Vector3f>;
extern template class AnimationCurveTpl<Quaternionf>;
