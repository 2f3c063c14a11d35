#pragma once

// The transform of the animation runtime, applied as scale, then rotation,
// then translation, and the operations that compose, invert and blend it.
// Translations blend linearly, rotations with QuatNlerp (sign-aligned,
// normalized), scales geometrically with ScaleBlend; weighting toward the
// identity uses t w, QuatWeight and ScaleWeight.
//
// Stored as "xform" with the three "float4" children t, q, s.

#include "Runtime/Animator/Core/QuaternionMath.h"

struct alignas(16) xform
{
    float4 t;                           // translation, w = 0
    float4 q = kQuaternionIdentity;     // rotation
    float4 s = float4::Splat(1.0f);     // scale, w = 1

    constexpr xform() {}
    constexpr xform(const float4& translation, const float4& rotation, const float4& scale)
        : t(translation), q(rotation), s(scale)
    {
    }

    static const char* GetTypeString() { return "xform"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(t, "t");
        transfer.Transfer(q, "q");
        transfer.Transfer(s, "s");
    }
};
static_assert(sizeof(xform) == 48, "three float4");

// The child composed into the parent's frame.
inline xform XformMul(const xform& parent, const xform& child)
{
    return xform(parent.t + QuatRotate(parent.q, parent.s * child.t), QuatNormalize(QuatMul(parent.q, child.q)),
                 parent.s * child.s);
}

// The child expressed in the parent's frame.
inline xform XformInvMul(const xform& parent, const xform& child)
{
    const float4 inverse = QuatConjugate(parent.q);
    return xform(QuatRotate(inverse, child.t - parent.t) / parent.s, QuatNormalize(QuatMul(inverse, child.q)),
                 child.s / parent.s);
}

// As XformInvMul, leaving scale out (the result's scale is 1).
inline xform XformInvMulUnscaled(const xform& parent, const xform& child)
{
    const float4 inverse = QuatConjugate(parent.q);
    return xform(QuatRotate(inverse, child.t - parent.t), QuatNormalize(QuatMul(inverse, child.q)),
                 float4::Splat(1.0f));
}

inline float4 XformMulPoint(const xform& x, const float4& p)
{
    return x.t + QuatRotate(x.q, x.s * p);
}

// Per lane |a|^(1 - t) |b|^t, with b's sign where t > 0.5 and a's otherwise.
float4 ScaleBlend(const float4& a, const float4& b, float t);
// Per lane Sign(s) |s|^w.
float4 ScaleWeight(const float4& s, float weight);
