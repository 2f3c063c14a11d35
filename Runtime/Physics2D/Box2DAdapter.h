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
// flag (2.4 calls it enabled), open chains without ghost vertices. The joint
// helpers (the rope as a distance joint with a maximum, stiffness and damping
// from frequency and damping ratio, limit states) join this file with the
// joints.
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

// An open chain of `count` (at least 2) points without neighbouring ghost
// vertices. The library wants the two neighbours; with two-sided edges they
// take no part in collision, so the end points stand in for them.
inline void CreateOpenChain(b2ChainShape& chain, const b2Vec2* points, int count)
{
    chain.CreateChain(points, count, points[0], points[count - 1]);
}
} // namespace Box2DAdapter
