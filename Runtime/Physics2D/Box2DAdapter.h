#pragma once

// Where the engine meets its copy of Box2D 2.4.1 (built by
// Tools/build-box2d.sh from Debian's source package, with the project's
// edits: the solver tuning values are process-wide variables, one global
// velocity threshold, only static-static body pairs rejected before the
// contact filter, assertions compiled out, two-sided chain edges).
//
// The 2D physics code was designed against the library's 2.3 interface; what
// 2.4 names or shapes differently is met here, so that the rest of the module
// reads as that interface does: user data as pointers, a body's "active"
// flag (2.4 calls it enabled), open chains without ghost vertices, and the
// joints' 2.3 forms (the rope as a distance joint with a maximum, springs of
// a frequency and damping ratio, limit states).
//
// Main thread only, like every use of the library.

#include <box2d/box2d.h>

namespace Box2DAdapter
{
// User data: the engine object behind a library object (Rigidbody2D for a
// body, Collider2D for a fixture, Joint2D for a joint); null when none.
template <class T>
inline T* GetUserData(const b2Body* body)
{
    return body ? reinterpret_cast<T*>(const_cast<b2Body*>(body)->GetUserData().pointer) : nullptr;
}
template <class T>
inline T* GetUserData(const b2Fixture* fixture)
{
    return fixture ? reinterpret_cast<T*>(const_cast<b2Fixture*>(fixture)->GetUserData().pointer) : nullptr;
}
template <class T>
inline T* GetUserData(b2Joint* joint)
{
    return joint ? reinterpret_cast<T*>(joint->GetUserData().pointer) : nullptr;
}
inline void SetUserData(b2BodyDef& def, const void* object)
{
    def.userData.pointer = reinterpret_cast<uintptr_t>(object);
}
inline void SetUserData(b2FixtureDef& def, const void* object)
{
    def.userData.pointer = reinterpret_cast<uintptr_t>(object);
}
inline void SetUserData(b2JointDef& def, const void* object)
{
    def.userData.pointer = reinterpret_cast<uintptr_t>(object);
}

// The body's simulation flag (`IsActive`, `SetActive` of the 2.3 interface).
inline bool IsActive(const b2Body* body)
{
    return body->IsEnabled();
}
inline void SetActive(b2Body* body, bool active)
{
    body->SetEnabled(active);
}
inline void SetActive(b2BodyDef& def, bool active)
{
    def.enabled = active;
}

// Wakes a body the way the engine's setters do: the awake flag set and the
// sleep time reset, nothing else touched (SetAwake(true) does exactly that
// on 2.4; a static body stays as it is).
inline void Wake(b2Body* body)
{
    if (body->GetType() != b2_staticBody)
        body->SetAwake(true);
}

// ---- joints ---------------------------------------------------------------------
//
// 2.4 joins the rope into the distance joint (a maximum length, no minimum),
// makes springs of stiffness and damping instead of a frequency and a damping
// ratio, and keeps no limit state; these helpers give the 2.3 forms.

// A distance joint's spring is free between these lengths (a soft spring
// needs its minimum below its maximum; the library clamps the minimum up to
// its linear slop). Finite, so that the solver's bias stays a number.
const float kSpringFreeMaximum = 1.0e30f;

// A rigid rod of `length`: minimum = maximum = length, no spring.
inline void SetRigidDistance(b2DistanceJointDef& def, float length)
{
    def.length = def.minLength = def.maxLength = length;
    def.stiffness = def.damping = 0.0f;
}

// A rope: at most `maxLength` apart, any distance below.
inline void SetRope(b2DistanceJointDef& def, float maxLength)
{
    def.length = def.maxLength = maxLength;
    def.minLength = 0.0f;
    def.stiffness = def.damping = 0.0f;
}

// A spring of rest length `length`: a frequency of 0 is a rigid rod; else
// the stiffness and damping the library derives from the frequency and
// damping ratio with the two bodies' masses (b2LinearStiffness).
inline void SetSpring(b2DistanceJointDef& def, float length, float frequency, float dampingRatio, const b2Body* bodyA,
                      const b2Body* bodyB)
{
    if (!(frequency > 0.0f))
    {
        SetRigidDistance(def, length);
        return;
    }
    def.length = length;
    def.minLength = 0.0f;
    def.maxLength = kSpringFreeMaximum;
    b2LinearStiffness(def.stiffness, def.damping, frequency, dampingRatio, bodyA, bodyB);
}

// The live forms: the minimum and maximum set in the order the library's
// clamps (minimum at most the maximum) let through.
inline void SetLengths(b2DistanceJoint* joint, float length, float minLength, float maxLength)
{
    joint->SetLength(length);
    if (minLength > joint->GetMaxLength())
    {
        joint->SetMaxLength(maxLength);
        joint->SetMinLength(minLength);
    }
    else
    {
        joint->SetMinLength(minLength);
        joint->SetMaxLength(maxLength);
    }
}
inline void SetRigidDistance(b2DistanceJoint* joint, float length)
{
    SetLengths(joint, length, length, length);
    joint->SetStiffness(0.0f);
    joint->SetDamping(0.0f);
}
inline void SetRopeLength(b2DistanceJoint* joint, float maxLength)
{
    SetLengths(joint, maxLength, 0.0f, maxLength);
}
inline void SetSpring(b2DistanceJoint* joint, float length, float frequency, float dampingRatio)
{
    b2DistanceJointDef def;
    SetSpring(def, length, frequency, dampingRatio, joint->GetBodyA(), joint->GetBodyB());
    SetLengths(joint, def.length, def.minLength, def.maxLength);
    joint->SetStiffness(def.stiffness);
    joint->SetDamping(def.damping);
}

// Limits as the library requires them, lower at most upper.
inline void OrderLimits(float& lower, float& upper)
{
    if (upper < lower)
    {
        const float swap = lower;
        lower = upper;
        upper = swap;
    }
}

// The limit states of the 2.3 revolute and prismatic joints: 0 inactive, 1
// at the lower limit, 2 at the upper limit, 3 equal limits; judged on the
// joint's current angle or translation.
enum LimitState
{
    kInactiveLimit = 0,
    kAtLowerLimit = 1,
    kAtUpperLimit = 2,
    kEqualLimits = 3
};
inline int JudgeLimit(float value, float lower, float upper, float slop)
{
    if (b2Abs(upper - lower) < 2.0f * slop)
        return kEqualLimits;
    if (value <= lower)
        return kAtLowerLimit;
    if (value >= upper)
        return kAtUpperLimit;
    return kInactiveLimit;
}
inline bool CanTurn(const b2Body* body)
{
    return body->GetType() == b2_dynamicBody && !body->IsFixedRotation();
}
inline int GetLimitState(b2RevoluteJoint* joint)
{
    if (!joint->IsLimitEnabled() || (!CanTurn(joint->GetBodyA()) && !CanTurn(joint->GetBodyB())))
        return kInactiveLimit;
    return JudgeLimit(joint->GetJointAngle(), joint->GetLowerLimit(), joint->GetUpperLimit(), b2_angularSlop);
}
inline int GetLimitState(b2PrismaticJoint* joint)
{
    if (!joint->IsLimitEnabled())
        return kInactiveLimit;
    return JudgeLimit(joint->GetJointTranslation(), joint->GetLowerLimit(), joint->GetUpperLimit(), b2_linearSlop);
}

// An open chain of `count` (at least 2) points without neighbouring ghost
// vertices. The library wants the two neighbours; with two-sided edges they
// take no part in collision, so the end points stand in for them.
inline void CreateOpenChain(b2ChainShape& chain, const b2Vec2* points, int count)
{
    chain.CreateChain(points, count, points[0], points[count - 1]);
}
} // namespace Box2DAdapter
