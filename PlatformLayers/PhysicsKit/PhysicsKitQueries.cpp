// Scene queries: rays, capsule and actor sweeps, sphere and capsule overlaps
// and box overlaps. Candidates come from the broadphase (its ray walk and
// box test over the actors' compound bounds); each candidate actor's shapes
// are then tested one by one, so a hit names its kit shape and the shape's
// group, flags and kind decide whether it takes part. Rays use the kit's
// single-shape test (face index and barycentric coordinates); sweeps use
// Bullet's convex casts against each shape; overlaps Bullet's pair test.

#include "PlatformLayers/PhysicsKit/PhysicsKitInternal.h"

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>

#include <algorithm>
#include <cfloat>
#include <vector>

namespace PhysicsKit
{
namespace
{
// Nesting depth of the write guards on the current thread. Being thread-local, it needs no lock of
// its own, and it tells a guard whether another one on the same thread already stands around it.
thread_local int t_WriteDepth = 0;

// An actor is static exactly when it is not dynamic, so a mask with neither bit set matches no
// actor and the query comes back empty.
bool ActorIsOf(const Actor::Impl& a, ShapesType shapes)
{
    return (a.dynamic ? (shapes & kDynamicShapes) : (shapes & kStaticShapes)) != 0;
}

// ForEachShape asks this for rays, sweeps and overlaps alike, so the raycasting flag takes a shape
// out of scene sweeps and overlaps too. The group becomes one bit of the mask: group 5 needs bit
// 0x20 in `groups`. Masking with 31 keeps the shift within the 32 bits.
bool ShapeTakesPart(const Shape::Impl& s, uint32_t groups)
{
    return (groups & (1u << (s.group & 31))) != 0 && (s.flags & kShapeDisableRaycasting) == 0;
}

// The candidate actors of a box, in the broadphase's order.
struct BoxCandidates : btBroadphaseAabbCallback
{
    // Both pointers must be set before the walk starts. Actors are appended; clearing the list is
    // the job of whoever supplies it.
    std::vector<Actor*>* out;
    const Scene* scene;
    bool process(const btBroadphaseProxy* proxy) override
    {
        // The chain runs from the proxy to Bullet's collision object to the kit actor in its user
        // pointer. Objects without an actor, and actors of another scene, are passed over.
        const btCollisionObject* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        Actor* actor = object ? static_cast<Actor*>(object->getUserPointer()) : nullptr;
        if (actor && KitAccess::Of(*actor).scene == scene)
            out->push_back(actor);
        return true;
    }
};

void CandidatesInBox(const Scene::Impl& scene, const btVector3& low, const btVector3& high, std::vector<Actor*>& out)
{
    BoxCandidates candidates;
    candidates.out = &out;
    candidates.scene = scene.self;
    // The box is compared with the bounds of whole actors, so an actor can be listed although none
    // of its shapes is near the box.
    scene.broadphase->aabbTest(low, high, candidates);
}

// The candidate actors whose bounds the ray crosses within [0, length].
struct RayCandidates : btBroadphaseRayCallback
{
    std::vector<Actor*>* out;
    const Scene* scene;
    bool process(const btBroadphaseProxy* proxy) override
    {
        const btCollisionObject* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        Actor* actor = object ? static_cast<Actor*>(object->getUserPointer()) : nullptr;
        if (actor && KitAccess::Of(*actor).scene == scene)
            out->push_back(actor);
        return true;
    }
};

// Slab test: each axis gives the interval of ray parameters in which the ray lies between its two
// planes, and the box is met where all three intervals overlap. From the origin along (1,0,0), a
// box from (2,-1,-1) to (5,1,1) gives enter 2 and leave 5. The parameters are distances only when
// the direction has unit length.
bool RayThroughBounds(const btVector3& origin, const btVector3& direction, const btVector3& low,
                      const btVector3& high, float& enter, float& leave)
{
    // Starting at 0 rejects boxes wholly behind the origin, whose `leave` turns negative, and
    // gives enter 0 when the origin is inside the box.
    enter = 0.0f;
    leave = FLT_MAX;
    for (int axis = 0; axis < 3; ++axis)
    {
        const float o = origin[axis], d = direction[axis];
        // A ray parallel to this pair of planes never crosses them, so it either lies between them
        // all along or misses the box. Dividing by so small a component could overflow.
        if (std::fabs(d) < 1e-20f)
        {
            if (o < low[axis] || o > high[axis])
                return false;
            continue;
        }
        float t0 = (low[axis] - o) / d, t1 = (high[axis] - o) / d;
        // A negative direction component meets the high plane first, so the two crossings are put
        // in ascending order.
        if (t0 > t1)
            std::swap(t0, t1);
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
        if (enter > leave)
            return false;
    }
    return true;
}

// The ray's candidates: the walk runs only through the broadphase's own
// bounds, so a ray of the largest length stays finite. Planes' bounds are
// the largest floats; they are always candidates.
void CandidatesOnRay(const Scene::Impl& scene, const btVector3& origin, const btVector3& direction, float length,
                     std::vector<Actor*>& out)
{
    btVector3 low, high;
    scene.broadphase->getBroadphaseAabb(low, high);
    const btVector3 grow(1.0f, 1.0f, 1.0f);
    float enter = 0.0f, leave = 0.0f;
    // The limit is on the squared diagonal, so bounds more than 1e15 across count as huge. A
    // square that overflows to infinity still compares greater and lands in the same branch.
    const bool huge = !(high - low).fuzzyZero() && (high - low).length2() > 1e30f;
    if (!huge)
    {
        // Growing the bounds by one unit on each side keeps rays that graze the edge, and gives
        // flat or empty bounds some thickness.
        if (!RayThroughBounds(origin, direction, low - grow, high + grow, enter, leave) || enter > length)
            return;
        // Cuts the walk at the far side of the bounds or at the query's length, whichever comes
        // first. With bounds up to 50 along the ray and a length of 1e30, the segment ends near
        // 51.
        leave = std::min(leave, length);
        RayCandidates walk;
        walk.out = &out;
        walk.scene = scene.self;
        const btVector3 from = origin, to = origin + direction * leave;
        // A zero component would divide by zero, so Bullet's large float stands for its inverse,
        // as in Bullet's own ray callbacks.
        walk.m_rayDirectionInverse[0] = direction[0] == 0.0f ? BT_LARGE_FLOAT : 1.0f / direction[0];
        walk.m_rayDirectionInverse[1] = direction[1] == 0.0f ? BT_LARGE_FLOAT : 1.0f / direction[1];
        walk.m_rayDirectionInverse[2] = direction[2] == 0.0f ? BT_LARGE_FLOAT : 1.0f / direction[2];
        walk.m_signs[0] = walk.m_rayDirectionInverse[0] < 0.0f;
        walk.m_signs[1] = walk.m_rayDirectionInverse[1] < 0.0f;
        walk.m_signs[2] = walk.m_rayDirectionInverse[2] < 0.0f;
        // This is `leave` times the squared length of the direction, which equals `leave` for a
        // unit direction.
        walk.m_lambda_max = direction.dot(to - from);
        scene.broadphase->rayTest(from, to, walk);
        return;
    }
    // A scene with planes (bounds without end): every actor whose bounds the
    // ray meets.
    for (Actor* actor : scene.actors)
    {
        // An actor whose body has no broadphase handle has no bounds to test and is left out.
        const btBroadphaseProxy* proxy = KitAccess::Of(*actor).body->getBroadphaseHandle();
        if (!proxy)
            continue;
        if (RayThroughBounds(origin, direction, proxy->m_aabbMin - grow, proxy->m_aabbMax + grow, enter, leave) &&
            enter <= length)
            out.push_back(actor);
    }
}

// Runs `visit` on each shape of the candidates that takes part; false stops.
template <class Visit>
void ForEachShape(const std::vector<Actor*>& candidates, ShapesType shapes, uint32_t groups, const Actor* ignore,
                  Visit&& visit)
{
    // Shapes are visited in candidate order, which is not sorted by distance; a visitor that wants
    // the closest hit has to compare. A null `ignore` excludes nobody, and the return below leaves
    // both loops at once.
    for (Actor* actor : candidates)
    {
        const Actor::Impl& a = KitAccess::Of(*actor);
        if (actor == ignore || !ActorIsOf(a, shapes))
            continue;
        for (Shape* shape : a.shapes)
        {
            if (!ShapeTakesPart(KitAccess::Of(*shape), groups))
                continue;
            if (!visit(*shape))
                return;
        }
    }
}

// An infinite maximum distance passes, since only NaN and negative values are refused;
// CandidatesOnRay then cuts the segment at the broadphase's bounds.
bool UsableRay(const Ray& ray, float maxDistance)
{
    return IsFinite(ray.origin) && IsFinite(ray.direction) && !std::isnan(maxDistance) && maxDistance >= 0.0f;
}

std::vector<Actor*>& ScratchCandidates()
{
    // Each thread's own, so queries of several threads need no allocation
    // after the first.
    thread_local std::vector<Actor*> candidates;
    // Each call empties the one list this thread has, so a reference from an earlier call must no
    // longer be in use. Queries that hand control to a caller's report therefore iterate over a
    // copy.
    candidates.clear();
    return candidates;
}

// The shape's pose within the actor is applied first, then the actor's pose in the world, so the
// order of the product matters.
btTransform ShapeWorld(const Shape::Impl& s)
{
    return KitAccess::Of(*s.actor).ActorPose() * s.BulletLocal();
}

// A capsule of Bullet's kind (along its local y) from two end centres.
struct QueryCapsule
{
    btCapsuleShape capsule;
    btSphereShape sphere;
    btTransform pose;
    bool isSphere;
    // The pose puts the capsule midway between the end centres and turns local y onto the line
    // between them. For (0,0,0) and (2,0,0) the centre is (1,0,0), and the rotation is 90 degrees
    // about -z, which carries y onto x.
    QueryCapsule(const btVector3& p0, const btVector3& p1, float radius)
        : capsule(radius, std::max((p1 - p0).length(), 1e-6f)), sphere(radius)
    {
        const btVector3 axis = p1 - p0;
        // End centres less than 1e-6 apart give no usable direction, and normalizing their
        // difference could divide by zero. Such a query becomes a sphere with the identity
        // rotation.
        isSphere = axis.length2() < 1e-12f;
        btQuaternion rotation = btQuaternion::getIdentity();
        if (!isSphere)
        {
            const btVector3 up(0, 1, 0), dir = axis.normalized();
            const btVector3 cross = up.cross(dir);
            const float dot = up.dot(dir);
            // When the line is parallel to y the cross product vanishes and gives no rotation
            // axis. Pointing up needs no turn; pointing down takes half a turn about x, which is
            // perpendicular to y.
            if (cross.length2() < 1e-12f)
                rotation = dot > 0.0f ? btQuaternion::getIdentity() : btQuaternion(btVector3(1, 0, 0), SIMD_PI);
            else
                rotation = btQuaternion(cross.normalized(), std::acos(std::max(-1.0f, std::min(1.0f, dot))));
        }
        pose = btTransform(rotation, (p0 + p1) * 0.5f);
    }
    // Points into this object, so the QueryCapsule must outlive each use of the returned shape.
    const btConvexShape* Shape() const
    {
        return isSphere ? static_cast<const btConvexShape*>(&sphere) : static_cast<const btConvexShape*>(&capsule);
    }
};

// The closest touch of one cast shape against one kit shape.
struct ShapeCastResult : btCollisionWorld::ConvexResultCallback
{
    bool hit = false;
    float fraction = 1.0f;
    btVector3 point {0, 0, 0};
    btVector3 normal {0, 0, 0};
    int triangle = -1;
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorldSpace) override
    {
        // The first report is taken whatever its fraction; after that, one farther than the kept
        // touch changes nothing.
        if (result.m_hitFraction > fraction && hit)
            return fraction;
        hit = true;
        fraction = result.m_hitFraction;
        // Bullet compares later touches with this member, so lowering it lets the rest of the cast
        // skip anything farther away.
        m_closestHitFraction = fraction;
        point = result.m_hitPointLocal;
        // Bullet says with each result in which space the normal is given; a local one is turned
        // by the object's basis so that the stored normal is in world space.
        normal = normalInWorldSpace ? result.m_hitNormalLocal
                                    : result.m_hitCollisionObject->getWorldTransform().getBasis() *
                                          result.m_hitNormalLocal;
        // Bullet sends no shape info for shapes without triangles, and -1 marks that case.
        triangle = result.m_localShapeInfo ? result.m_localShapeInfo->m_triangleIndex : -1;
        return fraction;
    }
};

// `bound`: only touches before this fraction count (the closest so far).
bool CastAgainst(const btConvexShape& cast, const btTransform& from, const btTransform& to, const Shape& shape,
                 float bound, SweepQueryHit& out)
{
    const Shape::Impl& s = KitAccess::Of(shape);
    const Actor::Impl& a = KitAccess::Of(*s.actor);
    ShapeCastResult result;
    result.m_closestHitFraction = bound;
    // The cast runs against this one shape at its own world pose and not against the actor's whole
    // compound, which is how a hit can be tied to a kit shape. The final zero allows no extra
    // penetration.
    btCollisionWorld::objectQuerySingle(&cast, from, to, a.body, s.shape, ShapeWorld(s), result, 0.0f);
    if (!result.hit)
        return false;
    out.hitShape = const_cast<Shape*>(&shape);
    out.t = result.fraction;
    out.point = FromBt(result.point);
    // A normal of almost no length is passed on as it is, because normalizing it would divide by
    // nearly zero.
    out.normal = FromBt(result.normal.length2() > 1e-12f ? result.normal.normalized() : result.normal);
    // Face 0 is both the first triangle and the value for shapes without triangles, so it has to
    // be read together with the shape's kind.
    out.faceID = (s.type == kShapeMesh || s.type == kShapeHeightField) && result.triangle >= 0
                     ? uint32_t(result.triangle)
                     : 0u;
    return true;
}

// Keeps the closest hits, or every hit, of a sweep within the capacity.
struct SweepCollector
{
    SweepQueryHit* hits;
    uint32_t capacity;
    bool all;
    uint32_t count = 0;
    void Add(const SweepQueryHit& hit)
    {
        if (capacity == 0)
            return;
        // Closest mode uses only the first slot. The strict comparison keeps the earlier of two
        // hits at the same fraction, and the count stays at 1 however many touches arrive.
        if (!all)
        {
            if (count == 0 || hit.t < hits[0].t)
                hits[0] = hit;
            count = 1;
            return;
        }
        // Once the array is full, further hits are dropped in the order they are found; sorting
        // happens later, over the kept ones only.
        if (count < capacity)
            hits[count++] = hit;
    }
};

uint32_t SweepShapes(const Scene::Impl& scene, const btConvexShape& cast, const btTransform& from,
                     const btVector3& motion, uint32_t flags, uint32_t groups, const Actor* ignore,
                     SweepCollector& collector)
{
    // The candidates: the broadphase's walk along the motion with the cast
    // shape's bounds around the line (as Bullet's own sweeps find theirs).
    btVector3 low, high;
    const btTransform to(from.getBasis(), from.getOrigin() + motion);
    // The bounds are taken with the cast shape's rotation but at the origin, since the walk adds
    // them to points along the line. Including the start position would count it twice.
    cast.getAabb(btTransform(from.getBasis(), btVector3(0, 0, 0)), low, high);
    std::vector<Actor*>& candidates = ScratchCandidates();
    RayCandidates walk;
    walk.out = &candidates;
    walk.scene = scene.self;
    // Zero motion has no direction to normalize, so x stands in. The length limit below is then 0,
    // and the walk stays at the start.
    const btVector3 unit = motion.length2() > 0.0f ? motion.normalized() : btVector3(1, 0, 0);
    for (int i = 0; i < 3; ++i)
    {
        walk.m_rayDirectionInverse[i] = unit[i] == 0.0f ? BT_LARGE_FLOAT : 1.0f / unit[i];
        walk.m_signs[i] = walk.m_rayDirectionInverse[i] < 0.0f;
    }
    // With a unit direction the dot product is the length of the motion: 5 for a motion of
    // (3,4,0).
    walk.m_lambda_max = unit.dot(motion);
    scene.broadphase->rayTest(from.getOrigin(), to.getOrigin(), walk, low, high);
    // The sweep flags also carry the static and dynamic bits; a caller that sets neither gets no
    // hits.
    const ShapesType shapes = ShapesType(flags & kAllShapes);
    ForEachShape(candidates, shapes, groups, ignore, [&](Shape& shape) {
        SweepQueryHit hit;
        // In closest mode the best fraction so far limits the next cast: after a hit at 0.3, a
        // shape touched at 0.6 is not reported. Asking for all hits needs the full range for each
        // shape.
        const float bound = !collector.all && collector.count ? collector.hits[0].t : 1.0f;
        if (CastAgainst(cast, from, to, shape, bound, hit))
            collector.Add(hit);
        return true;
    });
    return collector.count;
}

// Whether a convex query shape at `pose` overlaps a kit shape.
struct OverlapResult : btCollisionWorld::ContactResultCallback
{
    bool touching = false;
    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper*, int, int,
                             const btCollisionObjectWrapper*, int, int) override
    {
        // Bullet's distance is negative for penetration and 0 for exact contact, so touching
        // surfaces count as an overlap.
        if (point.getDistance() <= 0.0f)
            touching = true;
        return 0.0f;
    }
};

bool Overlaps(const Scene::Impl& scene, const btCollisionShape& query, const btTransform& pose, const Shape& shape)
{
    const Shape::Impl& s = KitAccess::Of(shape);
    // Two temporary objects carry the shapes through Bullet's pair test. They are never added to
    // the world, and the kit shape is tested apart from the rest of its compound.
    btCollisionObject queryObject, shapeObject;
    queryObject.setCollisionShape(const_cast<btCollisionShape*>(&query));
    queryObject.setWorldTransform(pose);
    shapeObject.setCollisionShape(s.shape);
    shapeObject.setWorldTransform(ShapeWorld(s));
    shapeObject.setUserPointer(s.actor);
    OverlapResult result;
    scene.world->contactPairTest(&queryObject, &shapeObject, result);
    return result.touching;
}

// The comparisons are inclusive: a box that ends at x = 2 touches one that begins there.
bool BoundsTouch(const Bounds& a, const btVector3& low, const btVector3& high)
{
    return a.min.x <= high.x() && a.max.x >= low.x() && a.min.y <= high.y() && a.max.y >= low.y() &&
           a.min.z <= high.z() && a.max.z >= low.z();
}
} // namespace

SceneWriteGuard::SceneWriteGuard(Scene* scene)
{
    if (!scene || !scene->m_Impl || t_WriteDepth++ > 0)
        return;
    // A set m_Scene marks the guard that took the exclusive lock, so the destructor releases it
    // there and not in the guards nested inside.
    m_Scene = scene->m_Impl;
    m_Scene->access.lock();
}

SceneWriteGuard::~SceneWriteGuard()
{
    if (m_Scene)
        m_Scene->access.unlock();
    if (m_Scene || t_WriteDepth > 0)
        --t_WriteDepth;
}

SceneReadLock::SceneReadLock(const Scene& scene) : m_Scene(&scene)
{
    // Shared, so several threads can read at once while a writer waits. Only the scene's address
    // is kept, so the scene must outlive the lock.
    KitAccess::Of(scene).access.lock_shared();
}

SceneReadLock::~SceneReadLock()
{
    KitAccess::Of(*m_Scene).access.unlock_shared();
}

bool Scene::RaycastAnyShape(const Ray& worldRay, ShapesType shapes, uint32_t groups, float maxDistance) const
{
    RaycastHit hit;
    if (!UsableRay(worldRay, maxDistance))
        return false;
    const btVector3 origin = ToBt(worldRay.origin), direction = ToBt(worldRay.direction);
    std::vector<Actor*>& candidates = ScratchCandidates();
    CandidatesOnRay(*m_Impl, origin, direction, maxDistance, candidates);
    bool found = false;
    ForEachShape(candidates, shapes, groups, nullptr, [&](Shape& shape) {
        // The visitor stops at the first hit, so `found` keeps the result of the last shape
        // tested. That hit need not be the closest.
        found = shape.Raycast(worldRay, maxDistance, 0, hit, true);
        return !found;
    });
    return found;
}

Shape* Scene::RaycastClosestShape(const Ray& worldRay, ShapesType shapes, RaycastHit& hit, uint32_t groups,
                                  float maxDistance, uint32_t hintFlags) const
{
    if (!UsableRay(worldRay, maxDistance))
        return nullptr;
    const btVector3 origin = ToBt(worldRay.origin), direction = ToBt(worldRay.direction);
    std::vector<Actor*>& candidates = ScratchCandidates();
    CandidatesOnRay(*m_Impl, origin, direction, maxDistance, candidates);
    Shape* best = nullptr;
    float reach = maxDistance;
    ForEachShape(candidates, shapes, groups, nullptr, [&](Shape& shape) {
        RaycastHit found;
        // Each accepted hit shortens the ray for the shapes that follow. With hits at 40, 60 and
        // 25 on a ray of 100, the reach goes from 100 to 40 and then 25. `hit` is written only on
        // an improvement, so a miss leaves the caller's value as it was.
        if (shape.Raycast(worldRay, reach, hintFlags, found, false) && (!best || found.distance < hit.distance))
        {
            hit = found;
            best = &shape;
            reach = found.distance;
        }
        return true;
    });
    return best;
}

uint32_t Scene::RaycastAllShapes(const Ray& worldRay, RaycastReport& report, ShapesType shapes, uint32_t groups,
                                 float maxDistance, uint32_t hintFlags) const
{
    if (!UsableRay(worldRay, maxDistance))
        return 0;
    const btVector3 origin = ToBt(worldRay.origin), direction = ToBt(worldRay.direction);
    std::vector<Actor*>& candidates = ScratchCandidates();
    CandidatesOnRay(*m_Impl, origin, direction, maxDistance, candidates);
    // The report may run another query (the scratch list is this thread's).
    std::vector<Actor*> mine(candidates.begin(), candidates.end());
    uint32_t count = 0;
    ForEachShape(mine, shapes, groups, nullptr, [&](Shape& shape) {
        RaycastHit found;
        if (!shape.Raycast(worldRay, maxDistance, hintFlags, found, false))
            return true;
        // Counted before the report answers, so the hit at which the report stops the query is
        // included. Each shape gives at most one hit, in candidate order.
        ++count;
        return report.OnHit(found);
    });
    return count;
}

uint32_t Scene::LinearCapsuleSweep(const Vec3& point0, const Vec3& point1, float radius, const Vec3& motion,
                                   uint32_t flags, SweepQueryHit* hits, uint32_t capacity, uint32_t groups,
                                   const Actor* ignore) const
{
    if (!IsFinite(point0) || !IsFinite(point1) || !IsFinite(motion) || !Positive(radius) || !hits || capacity == 0)
        return 0;
    const QueryCapsule capsule(ToBt(point0), ToBt(point1), radius);
    SweepCollector collector {hits, capacity, (flags & kSweepAllHits) != 0};
    SweepShapes(*m_Impl, *capsule.Shape(), capsule.pose, ToBt(motion), flags, groups, ignore, collector);
    // Hits were gathered in candidate order, so the full list is sorted by fraction of the motion.
    // A t of 0.25 on a motion of length 10 means contact after 2.5 units.
    if (collector.all)
        std::sort(hits, hits + collector.count,
                  [](const SweepQueryHit& a, const SweepQueryHit& b) { return a.t < b.t; });
    return collector.count;
}

uint32_t Actor::LinearSweep(const Vec3& motion, uint32_t flags, SweepQueryHit* hits, uint32_t capacity,
                            uint32_t groups) const
{
    const Impl& a = *m_Impl;
    if (!IsFinite(motion) || !hits || capacity == 0)
        return 0;
    SweepCollector collector {hits, capacity, (flags & kSweepAllHits) != 0};
    // Each of the actor's own shapes is swept separately into the same collector. In closest mode
    // a hit of one shape therefore limits the casts of the next; with all hits, a target can
    // appear once for each shape that touches it.
    for (Shape* shape : a.shapes)
    {
        const Shape::Impl& s = KitAccess::Of(*shape);
        // The cast needs a convex shape, and the static_cast below is valid only after this check.
        if (!s.shape->isConvex() || !s.Collides())
            continue;
        // Passing `this` as the ignored actor keeps the sweep from hitting the actor's own shapes.
        SweepShapes(KitAccess::Of(*a.scene), *static_cast<const btConvexShape*>(s.shape), ShapeWorld(s),
                    ToBt(motion), flags, groups, this, collector);
    }
    if (collector.all)
        std::sort(hits, hits + collector.count,
                  [](const SweepQueryHit& x, const SweepQueryHit& y) { return x.t < y.t; });
    return collector.count;
}

// Tests this shape directly, so neither its groups nor its raycasting flag matters here. The actor
// must belong to a scene, whose world runs the pair test.
bool Shape::CheckOverlapSphere(const Vec3& centre, float radius) const
{
    if (!IsFinite(centre) || !Positive(radius))
        return false;
    const btSphereShape sphere(radius);
    return Overlaps(KitAccess::Of(*KitAccess::Of(*m_Impl->actor).scene), sphere,
                    btTransform(btQuaternion::getIdentity(), ToBt(centre)), *this);
}

bool Scene::CheckOverlapSphere(const Vec3& centre, float radius, ShapesType shapes, uint32_t groups) const
{
    if (!IsFinite(centre) || !Positive(radius))
        return false;
    const btSphereShape sphere(radius);
    const btTransform pose(btQuaternion::getIdentity(), ToBt(centre));
    const btVector3 reach(radius, radius, radius);
    std::vector<Actor*>& candidates = ScratchCandidates();
    CandidatesInBox(*m_Impl, ToBt(centre) - reach, ToBt(centre) + reach, candidates);
    bool found = false;
    ForEachShape(candidates, shapes, groups, nullptr, [&](Shape& shape) {
        // The box around the sphere only gathers candidates; the pair test decides, and the first
        // overlap ends the search.
        found = Overlaps(*m_Impl, sphere, pose, shape);
        return !found;
    });
    return found;
}

bool Scene::CheckOverlapCapsule(const Vec3& point0, const Vec3& point1, float radius, ShapesType shapes,
                                uint32_t groups) const
{
    if (!IsFinite(point0) || !IsFinite(point1) || !Positive(radius))
        return false;
    const QueryCapsule capsule(ToBt(point0), ToBt(point1), radius);
    btVector3 low, high;
    // Bounds of the posed shape, so a slanted capsule gathers candidates from the whole box around
    // it before the exact test.
    capsule.Shape()->getAabb(capsule.pose, low, high);
    std::vector<Actor*>& candidates = ScratchCandidates();
    CandidatesInBox(*m_Impl, low, high, candidates);
    bool found = false;
    ForEachShape(candidates, shapes, groups, nullptr, [&](Shape& shape) {
        found = Overlaps(*m_Impl, *capsule.Shape(), capsule.pose, shape);
        return !found;
    });
    return found;
}

uint32_t Scene::OverlapSphereShapes(const Vec3& centre, float radius, ShapesType shapes, ShapeReport& report,
                                    uint32_t groups) const
{
    // A radius of 0 is accepted, which turns the query into a point tested against bounds.
    if (!IsFinite(centre) || !NonNegative(radius))
        return 0;
    const btVector3 reach(radius, radius, radius);
    const btVector3 low = ToBt(centre) - reach, high = ToBt(centre) + reach;
    std::vector<Actor*>& candidates = ScratchCandidates();
    CandidatesInBox(*m_Impl, low, high, candidates);
    // The report may start another query on this thread, which would clear the scratch list during
    // the loop.
    std::vector<Actor*> mine(candidates.begin(), candidates.end());
    uint32_t count = 0;
    ForEachShape(mine, shapes, groups, nullptr, [&](Shape& shape) {
        // The decision is made between the shape's world bounds and the sphere's bounding box. The
        // check per shape is needed because the candidates were chosen by the bounds of whole
        // actors.
        if (!BoundsTouch(shape.GetWorldBounds(), low, high))
            return true;
        ++count;
        return report.OnShape(shape);
    });
    return count;
}

uint32_t Scene::OverlapAABBShapes(const Bounds& box, ShapesType shapes, uint32_t capacity, Shape** out,
                                  uint32_t groups) const
{
    if (!IsFinite(box.min) || !IsFinite(box.max) || !out)
        return 0;
    const btVector3 low = ToBt(box.min), high = ToBt(box.max);
    std::vector<Actor*>& candidates = ScratchCandidates();
    CandidatesInBox(*m_Impl, low, high, candidates);
    uint32_t count = 0;
    ForEachShape(candidates, shapes, groups, nullptr, [&](Shape& shape) {
        // Stops before writing past `out`, also when the capacity is 0. A result equal to the
        // capacity can mean that more shapes would have matched.
        if (count >= capacity)
            return false;
        if (BoundsTouch(shape.GetWorldBounds(), low, high))
            out[count++] = &shape;
        return true;
    });
    return count;
}
} // namespace PhysicsKit
