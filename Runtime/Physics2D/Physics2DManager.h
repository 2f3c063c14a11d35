#pragma once

// Physics2DManager: steps the one 2D world inside the frame routine's
// fixed-step loop and writes the simulated poses of 2D rigid bodies back to
// their Transforms, interpolates or extrapolates them once a frame, keeps the
// collider pairs scripts asked to ignore, and decides (as the world's contact
// filter) which fixture pairs may touch.
//
// Pose mapping: the body position is the Transform's world x and y (its z is
// never changed); the body angle is the rotation about world z, and the
// Transform keeps its rotation about x and y at a write-back.
//
// Rigid bodies sit in 64 depth buckets (bucket i: transforms with i
// ancestors, 63 and deeper share bucket 63), so a walk over the buckets
// writes parents before children without sorting. Sleeping bodies are neither
// written back nor interpolated. While the manager writes Transforms, the
// 2D collider classes (and during interpolation Rigidbody2D) have their
// "OnTransformChanged" support bit cleared, so no fixture is rebuilt and no
// pose pushed back for a write the manager made.
//
// Main thread only; the library is called only from there.

#include <cstddef>
#include <unordered_map>
#include <vector>

#include <box2d/b2_world_callbacks.h>

#include "Runtime/Physics2D/Rigidbody2D.h"

class Collider2D;

// Two colliders, the one with the smaller instance id first, so both orders
// of a pair are one key.
struct ColliderPair2D
{
    Collider2D* first;
    Collider2D* second;

    static ColliderPair2D Ordered(Collider2D* a, Collider2D* b);
    bool Names(const Collider2D* collider) const { return first == collider || second == collider; }
    bool operator==(const ColliderPair2D& other) const { return first == other.first && second == other.second; }
};

// By the two instance ids: the same scene gives the same iteration order.
struct ColliderPair2DHash
{
    size_t operator()(const ColliderPair2D& pair) const;
};

// The library's contact filter, replacing its category, mask and group
// filtering: a pair touches when a dynamic body or a sensor takes part, both
// colliders are enabled, the 2D settings let their layers collide and the
// pair is not ignored.
class ContactFilter2D : public b2ContactFilter
{
public:
    bool ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB) override;
};

class Physics2DManagerInterface
{
public:
    virtual ~Physics2DManagerInterface() = default;
    virtual void FixedUpdate() = 0;
    virtual void Interpolate() = 0;
};

class Physics2DManager : public Physics2DManagerInterface
{
public:
    enum { kDepthBuckets = 64 };

    Physics2DManager();
    ~Physics2DManager() override;

    // One fixed step: previous poses, b2World::Step, the kinematic moves
    // ended, awake bodies written back by depth, then the contact messages
    // with immediate destruction forbidden.
    void FixedUpdate() override;
    // After the fixed steps: interpolated (t = (T - F) / D clamped to
    // [0, 1]) or extrapolated (dt = T - F) poses of awake bodies.
    void Interpolate() override;

    // Links the rigid body at the end of the bucket of its depth (leaving its
    // old bucket first); the interpolation list is rebuilt at the next step.
    void AddRigidbody(Rigidbody2D& body);
    void RemoveRigidbody(Rigidbody2D& body);

    // Null or identical colliders change nothing; otherwise the pair is
    // inserted (ignore) or erased (only when present) and both colliders
    // refiltered.
    void IgnoreCollision(Collider2D* a, Collider2D* b, bool ignore);
    bool GetIgnoreCollision(Collider2D* a, Collider2D* b) const;
    // Erases every ignored pair naming the collider (its deactivation).
    void RemoveIgnoredPairs(Collider2D* collider);
    bool IsIgnoredPair(Collider2D* a, Collider2D* b) const;

    void SetColliderTransformMessagesEnabled(bool enabled);
    bool GetColliderTransformMessagesEnabled() const { return m_ColliderTransformMessagesEnabled; }

    // Forwarded to the contact listener (ContactListener2D.h).
    void SetColliderContactsState(Collider2D* collider, int state);
    void RemoveColliderContacts(Collider2D* collider);

    // Tests: the rigid bodies of a bucket and of the interpolation list, in
    // order.
    std::vector<Rigidbody2D*> GetBucket(int depth) const;
    std::vector<Rigidbody2D*> GetInterpolationList() const;

private:
    void WritePose(Rigidbody2D& body);
    void SetMessageBit(int classID, bool supported);

    std::unordered_map<ColliderPair2D, int, ColliderPair2DHash> m_IgnoredPairs;
    Rigidbody2DLink m_Buckets[kDepthBuckets];
    Rigidbody2DLink m_InterpolationList;
    std::vector<int> m_ColliderClasses;
    bool m_ColliderTransformMessagesEnabled = true;
    bool m_InterpolationListDirty = true;
};
