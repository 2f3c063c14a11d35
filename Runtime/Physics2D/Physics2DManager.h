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

#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

class Collider2D;

// The hit record of every 2D ray and shape query: for rays the centroid is
// the hit point, for shape casts the cast shape's centre at impact; the
// normal points away from the hit collider; the fraction runs from 0 at the
// start to 1 at the end of a finite query and is the distance from the start
// for one of infinite distance.
struct RaycastHit2D
{
    Vector2f centroid;
    Vector2f point;
    Vector2f normal;
    float fraction;
    Collider2D* collider;
};

// A 3D ray (a camera ray) for GetRayIntersection.
struct Ray3D
{
    Vector3f origin;
    Vector3f direction;
};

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

    // Queries (Physics2DQueries.cpp) against the world as it stands: each
    // fixture the library reports passes the common filter (triggers only
    // while the settings let rays hit them, the layer mask, the world z of
    // the collider's Transform within the inclusive depth range, whose bounds
    // are swapped when out of order) and a collider yields one result however
    // many of its fixtures match. The list forms clear and fill the list and
    // answer its length; the buffer forms copy the first min(found,
    // capacity) records (capacity 0: no query). Overlaps come by world z
    // ascending, hits by fraction. Distances of +infinity cast 100000 long and
    // give fractions as distances. Nothing logs.
    Collider2D* OverlapPoint(const Vector2f& point, int layerMask, float minDepth, float maxDepth) const;
    int OverlapPointAll(const Vector2f& point, int layerMask, float minDepth, float maxDepth,
                        std::vector<Collider2D*>& out) const;
    // A radius below 0.00001 is a point query at the centre.
    Collider2D* OverlapCircle(const Vector2f& centre, float radius, int layerMask, float minDepth, float maxDepth) const;
    int OverlapCircleAll(const Vector2f& centre, float radius, int layerMask, float minDepth, float maxDepth,
                         std::vector<Collider2D*>& out) const;
    // The rectangle of the two corners with a skin of 0.01; non-finite
    // corners find nothing.
    Collider2D* OverlapArea(const Vector2f& a, const Vector2f& b, int layerMask, float minDepth, float maxDepth) const;
    int OverlapAreaAll(const Vector2f& a, const Vector2f& b, int layerMask, float minDepth, float maxDepth,
                       std::vector<Collider2D*>& out) const;
    // Colliders holding the start come first, fraction 0, normal back along
    // the segment.
    int Linecast(const Vector2f& start, const Vector2f& end, int layerMask, float minDepth, float maxDepth,
                 RaycastHit2D* buffer, int capacity) const;
    int LinecastAll(const Vector2f& start, const Vector2f& end, int layerMask, float minDepth, float maxDepth,
                    std::vector<RaycastHit2D>& out) const;
    int Raycast(const Vector2f& origin, const Vector2f& direction, float distance, int layerMask, float minDepth,
                float maxDepth, RaycastHit2D* buffer, int capacity) const;
    int RaycastAll(const Vector2f& origin, const Vector2f& direction, float distance, int layerMask, float minDepth,
                   float maxDepth, std::vector<RaycastHit2D>& out) const;
    // A radius not above 0.0001 finds nothing; a collider overlapped at the
    // start is no hit.
    int CircleCast(const Vector2f& origin, float radius, const Vector2f& direction, float distance, int layerMask,
                   float minDepth, float maxDepth, RaycastHit2D* buffer, int capacity) const;
    int CircleCastAll(const Vector2f& origin, float radius, const Vector2f& direction, float distance, int layerMask,
                      float minDepth, float maxDepth, std::vector<RaycastHit2D>& out) const;
    // A size component not above 0.0001 finds nothing; the angle is degrees.
    int BoxCast(const Vector2f& origin, const Vector2f& size, float angle, const Vector2f& direction, float distance,
                int layerMask, float minDepth, float maxDepth, RaycastHit2D* buffer, int capacity) const;
    int BoxCastAll(const Vector2f& origin, const Vector2f& size, float angle, const Vector2f& direction, float distance,
                   int layerMask, float minDepth, float maxDepth, std::vector<RaycastHit2D>& out) const;
    // The 2D colliders a 3D ray meets where it crosses each one's plane
    // (z of its Transform), in order along the ray; nothing for a ray
    // parallel to the world plane.
    int GetRayIntersection(const Ray3D& ray, float distance, int layerMask, RaycastHit2D* buffer, int capacity) const;
    int GetRayIntersectionAll(const Ray3D& ray, float distance, int layerMask, std::vector<RaycastHit2D>& out) const;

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
