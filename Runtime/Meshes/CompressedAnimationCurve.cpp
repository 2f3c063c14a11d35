/*
 * Converts rotation curves between editable keys and a packed form of three independent vectors:
 * times, values and slopes. Packing writes the vectors from one curve, so their counts agree.
 * Unpacking cannot assume that, so each vector is checked against its own data and whatever is
 * absent gets a default. Times must be unpacked first, because they alone decide how many keys the
 * curve has; values and slopes are then written into those keys.
 */
#include "Runtime/Meshes/CompressedAnimationCurve.h"

#include <cmath>
#include <cstring>

namespace
{
// 3 header bits + 9 + 10 + 10 = 32, so quaternion q always starts at byte 4q. The sizing in
// PackQuats and the check in IsConsistent both rely on this.
const int kQuatBits = 32;
const int kSlopeBits = 6;

// With the largest at index 3, (3 + 1) % 4 = 0, so x gets 9 bits and y and z get 10. Packing and
// unpacking must both ask here, or the bit positions drift apart.
inline int ComponentBits(int component, int largest)
{
    return component == (largest + 1) % 4 ? 9 : 10;
}

// The largest value the field holds: 511 for 9 bits, 1023 for 10. The width must stay below 32,
// since a wider shift of a 32-bit value is undefined.
inline uint32_t MaxOf(int bits)
{
    return (uint32_t(1) << bits) - 1;
}

// Exact comparison with no tolerance. A NaN component never equals itself, so it forces the in-
// and out-slopes to be stored separately.
bool SameSlopes(const Quaternionf& a, const Quaternionf& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

Quaternionf QuatFromFloats(const float* f)
{
    return Quaternionf(f[0], f[1], f[2], f[3]);
}
} // namespace

// --- Quaternions ---------------------------------------------------------------------

void PackedQuatVector::PackQuats(const Quaternionf* source, size_t count)
{
    m_NumItems = UInt32(count);
    m_Data.clear();
    m_Data.resize_initialized(count * 4, 0);
    for (size_t q = 0; q < count; ++q)
    {
        const float c[4] = {source[q].x, source[q].y, source[q].z, source[q].w};
        int largest = 0;
        // The strict comparison keeps the lowest index on a tie; the identity (0, 0, 0, 1) picks
        // index 3.
        for (int i = 1; i < 4; ++i)
            if (std::fabs(c[i]) > std::fabs(c[largest]))
                largest = i;
        // The dropped component is later rebuilt by a square root, which gives only its magnitude,
        // so its sign has to travel in the header.
        const uint32_t header = uint32_t(largest) | (c[largest] < 0.0f ? 4u : 0u);
        uint64_t position = uint64_t(q) * kQuatBits;
        WritePackedBits(m_Data.data(), m_Data.size(), position, 3, header);
        position += 3;
        for (int i = 0; i < 4; ++i)
        {
            if (i == largest)
                continue;
            const int bits = ComponentBits(i, largest);
            // Maps -1..1 onto 0..1. For c = 0 in 10 bits, 0.5 x 1023 = 511.5 is stored as 511 and
            // reads back as about -0.001, so a zero does not survive exactly.
            float v = (c[i] + 1.0f) * 0.5f;
            v = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
            const float scaled = v * float(MaxOf(bits));
            const uint32_t stored = scaled > 0.0f ? uint32_t(scaled) : 0u; // NaN stores 0
            WritePackedBits(m_Data.data(), m_Data.size(), position, bits, stored);
            position += uint64_t(bits);
        }
    }
}

// Bytes beyond four per item are accepted; only too few bytes or too large a count fail.
bool PackedQuatVector::IsConsistent() const
{
    return m_NumItems <= uint32_t(kMaxPackedItems) && m_Data.size() >= size_t(m_NumItems) * 4;
}

// The destination needs room for m_NumItems quaternions; callers size it from that count only
// after IsConsistent has passed.
bool PackedQuatVector::UnpackQuats(Quaternionf* destination) const
{
    if (!IsConsistent())
        return false;
    for (uint32_t q = 0; q < m_NumItems; ++q)
    {
        uint64_t position = uint64_t(q) * kQuatBits;
        const uint32_t header = ReadPackedBits(m_Data.data(), m_Data.size(), position, 3);
        position += 3;
        const int largest = int(header & 3);
        float c[4];
        float sum = 0.0f;
        for (int i = 0; i < 4; ++i)
        {
            if (i == largest)
                continue;
            const int bits = ComponentBits(i, largest);
            const uint32_t stored = ReadPackedBits(m_Data.data(), m_Data.size(), position, bits);
            position += uint64_t(bits);
            // Inverse of the packing map: 0 gives -1 and the field's maximum gives 1.
            c[i] = float(stored) / (0.5f * float(MaxOf(bits))) - 1.0f;
            sum += c[i] * c[i];
        }
        // Stored data may claim components whose squares exceed 1.
        const float rest = 1.0f - sum;
        // Rebuilds the dropped component from unit length, so only rotations of length 1 survive:
        // (0, 0, 0, 2) comes back with w near 1. A negative remainder becomes 0 instead of
        // reaching the square root as a NaN.
        c[largest] = rest > 0.0f ? std::sqrt(rest) : 0.0f;
        if (header & 4)
            c[largest] = -c[largest];
        destination[q] = QuatFromFloats(c);
    }
    return true;
}

// --- Times ---------------------------------------------------------------------------

void CompressedAnimationCurve::PackTimes(const AnimationCurveQuat& curve)
{
    const int keyCount = curve.GetKeyCount();
    // The base is 0 or the earliest negative time, which keeps every stored time non-negative. It
    // is not stored: a curve starting at -0.5 unpacks starting at 0, while one starting at 0.5
    // keeps its start.
    float base = 0.0f;
    for (int i = 0; i < keyCount; ++i)
        if (curve.GetKey(i).time < base)
            base = curve.GetKey(i).time;
    dynamic_array<uint32_t> items(kMemTempAlloc);
    items.resize_uninitialized(size_t(keyCount));
    uint32_t previous = 0;
    for (int i = 0; i < keyCount; ++i)
    {
        // Truncated to whole hundredths: times 0, 0.25 and 0.5 become 0, 25 and 50, stored as 0,
        // 25, 25. The range tests come before the conversion because converting an out-of-range
        // float to an integer is undefined; a NaN fails both and stores 0.
        const float hundredths = (curve.GetKey(i).time - base) * 100.0f;
        uint32_t n = 0;
        if (hundredths >= 4294967295.0f)
            n = 0xFFFFFFFFu;
        else if (hundredths > 0.0f)
            n = uint32_t(hundredths);
        items[size_t(i)] = n - previous; // wraps for keys out of order; the sum wraps back
        previous = n;
    }
    m_Times.PackInts(items.data(), items.size());
}

bool CompressedAnimationCurve::UnpackTimes(AnimationCurveQuat& curve) const
{
    dynamic_array<AnimationCurveQuat::Keyframe> keys(kMemTempAlloc);
    dynamic_array<uint32_t> items(kMemTempAlloc);
    // Counts are checked against the data before anything is sized by them.
    if (m_Times.IsConsistent())
        items.resize_uninitialized(m_Times.m_NumItems);
    if (!m_Times.IsConsistent() || !m_Times.UnpackInts(items.data()))
    {
        curve.Assign(nullptr, nullptr);
        return false;
    }
    keys.resize_initialized(items.size(), AnimationCurveQuat::Keyframe());
    uint32_t sum = 0;
    for (size_t i = 0; i < items.size(); ++i)
    {
        // Unsigned wrap undoes the packing: 50 followed by 30 is stored as 50 and 4294967276, and
        // the sum wraps back to 30.
        sum += items[i];
        keys[i].time = float(sum) * 0.01f;
    }
    curve.Assign(keys.begin(), keys.end());
    return true;
}

// --- Whole curves -----------------------------------------------------------------------

void CompressedAnimationCurve::CompressQuatCurve(const QuaternionCurve& source)
{
    const AnimationCurveQuat& curve = source.curve;
    const size_t keyCount = size_t(curve.GetKeyCount());
    PackTimes(curve);

    // All in-slopes come first, then all out-slopes. When the two sets match, packing just the
    // first 4 x keyCount floats drops the second block without moving anything.
    dynamic_array<Quaternionf> values(kMemTempAlloc);
    values.resize_uninitialized(keyCount);
    dynamic_array<float> slopes(kMemTempAlloc);
    slopes.resize_uninitialized(keyCount * 8);
    bool sameSlopes = true;
    for (size_t i = 0; i < keyCount; ++i)
    {
        const AnimationCurveQuat::Keyframe& key = curve.GetKey(int(i));
        values[i] = key.value;
        std::memcpy(&slopes[4 * i], &key.inSlope, 16);
        std::memcpy(&slopes[4 * keyCount + 4 * i], &key.outSlope, 16);
        sameSlopes = sameSlopes && SameSlopes(key.inSlope, key.outSlope);
    }
    m_Values.PackQuats(values.data(), keyCount);
    m_Slopes.PackFloats(slopes.data(), 1, 4, sameSlopes ? 4 * keyCount : 8 * keyCount, kSlopeBits, false);
    m_PreInfinity = curve.GetPreInfinityInternal();
    m_PostInfinity = curve.GetPostInfinityInternal();
    m_Path = source.path;
}

void CompressedAnimationCurve::DecompressQuatCurve(QuaternionCurve& target) const
{
    AnimationCurveQuat& curve = target.curve;
    // The result can be ignored: on failure the curve has no keys, both loops below do nothing,
    // and the path and infinity modes are still set.
    UnpackTimes(curve);
    const size_t keyCount = size_t(curve.GetKeyCount());

    dynamic_array<Quaternionf> values(kMemTempAlloc);
    if (m_Values.IsConsistent())
        values.resize_uninitialized(m_Values.m_NumItems);
    const size_t valueCount = m_Values.IsConsistent() && m_Values.UnpackQuats(values.data()) ? values.size() : 0;
    for (size_t i = 0; i < keyCount; ++i)
        curve.GetKey(int(i)).value = i < valueCount ? values[i] : Quaternionf::identity();

    dynamic_array<float> slopes(kMemTempAlloc);
    if (m_Slopes.IsConsistent())
        slopes.resize_uninitialized(m_Slopes.m_NumItems);
    const size_t slopeCount = m_Slopes.IsConsistent() && m_Slopes.UnpackFloats(slopes.data(), 1, 4) ? slopes.size() : 0;
    // Judged by the stored value count, not the key count. With 2 values, 16 slopes mean separate
    // blocks with out-slopes from 8; 8 slopes mean one block, which both slopes of a key read.
    const bool separate = slopeCount != 0 && slopeCount == 8 * size_t(m_Values.m_NumItems);
    const size_t outBase = separate ? 4 * size_t(m_Values.m_NumItems) : 0;
    // Keeps in-slopes from running into the out-slope block when there are more keys than values:
    // with 2 values, key 2 would need floats up to 12, past the limit of 8, and gets zero.
    const size_t inLimit = separate ? outBase : slopeCount;
    for (size_t i = 0; i < keyCount; ++i)
    {
        AnimationCurveQuat::Keyframe& key = curve.GetKey(int(i));
        const Quaternionf zero(0.0f, 0.0f, 0.0f, 0.0f);
        key.inSlope = 4 * i + 4 <= inLimit ? QuatFromFloats(&slopes[4 * i]) : zero;
        key.outSlope = outBase + 4 * i + 4 <= slopeCount ? QuatFromFloats(&slopes[outBase + 4 * i]) : zero;
    }
    // Values and slopes were written straight into the keys after Assign, so the cache is dropped
    // once they are final.
    curve.InvalidateCache();
    curve.SetPreInfinityInternal(m_PreInfinity);
    curve.SetPostInfinityInternal(m_PostInfinity);
    target.path = m_Path;
}
