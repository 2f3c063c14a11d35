#pragma once

// Packed rotation curves: a curve of quaternion keys held as key times (an
// integer vector of hundredths of a second, each the difference to the
// previous key), key values (one 32-bit packed quaternion each) and 6-bit
// slopes (4 per key when every in-slope equals its out-slope, else 8).
//
// A packed quaternion, in stream order: 3 header bits (bits 0-1 the index of
// the component with the largest magnitude, bit 2 set when it is negative),
// then the other three components in index order: the one after the largest
// (index (m + 1) mod 4) in 9 bits, the other two in 10 bits each, each stored
// as trunc(v x (2^bits - 1)) with v = (c + 1) / 2 clamped to [0, 1].
//
// Plain data; the conversions allocate only the curve's keys and temporaries.

#include <string>

#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Meshes/PackedBitVector.h"

// The rotation curve record of animation clips: a path and a curve.
struct QuaternionCurve
{
    std::string path;
    AnimationCurveQuat curve;
    unsigned hash = 0; // the clip's cached curve identity hash; 0 until computed
};

struct PackedQuatVector
{
    UInt32 m_NumItems = 0;
    dynamic_array<UInt8> m_Data;

    void PackQuats(const Quaternionf* source, size_t count);
    // All m_NumItems quaternions; false (nothing written) when the data does
    // not hold them.
    bool UnpackQuats(Quaternionf* destination) const;
    bool IsConsistent() const;

    static const char* GetTypeString() { return "PackedBitVector"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_NumItems, "m_NumItems");
        transfer.Transfer(m_Data, "m_Data");
        transfer.Align();
    }
};

struct CompressedAnimationCurve
{
    std::string m_Path;
    PackedIntVector m_Times;
    PackedQuatVector m_Values;
    PackedFloatVector m_Slopes;
    SInt32 m_PreInfinity = 0;
    SInt32 m_PostInfinity = 0;

    // Not an aggregate: a prototype made with {} (type trees, stored-size
    // bounds) must not copy-initialise the packed vectors' arrays.
    CompressedAnimationCurve() {}

    void PackTimes(const AnimationCurveQuat& curve);
    // Resizes the curve's keys to the stored times; false when they cannot be
    // read (the keys are then left empty).
    bool UnpackTimes(AnimationCurveQuat& curve) const;
    void CompressQuatCurve(const QuaternionCurve& source);
    // Keys beyond those the times give are dropped; missing values and slopes
    // leave a key's value the identity and its slopes 0.
    void DecompressQuatCurve(QuaternionCurve& target) const;

    static const char* GetTypeString() { return "CompressedAnimationCurve"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Path, "m_Path");
        transfer.Transfer(m_Times, "m_Times");
        transfer.Align();
        transfer.Transfer(m_Values, "m_Values");
        transfer.Align();
        transfer.Transfer(m_Slopes, "m_Slopes");
        transfer.Align();
        transfer.Transfer(m_PreInfinity, "m_PreInfinity");
        transfer.Transfer(m_PostInfinity, "m_PostInfinity");
    }
};
