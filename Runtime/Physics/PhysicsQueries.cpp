// The physics manager's scene queries over the kit's (rays, capsule sweeps,
// sphere and capsule overlaps) and the texture coordinate of a hit.
//
// Every query considers the shapes of static and dynamic actors, the layer
// mask is the kit's group mask (a shape's group is its game object's
// layer), and trigger shapes carry the kit's raycast-ignore flag unless the
// manager's raycasts-hit-triggers setting is on, so the queries pass
// through triggers exactly when that setting is off. Main thread only: the
// result vectors are shared.

#include <cfloat>
#include <cmath>
#include <cstring>

#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Physics/PhysicsKitLink.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/TerrainCollider.h"

namespace
{
// A sweep of infinite distance runs this far.
const float kInfiniteSweepLength = 1e6f;
// Room for the hits of one sweep of all hits.
const uint32_t kMaxSweepHits = 128;

// An infinite distance becomes FLT_MAX, so the kit gets a finite length; every other value, a
// negative one included, passes through unchanged.
float RayLength(float distance)
{
    return distance == INFINITY ? FLT_MAX : distance;
}

// Sweeps multiply the direction by this length, so it must be finite: a direction of (0, 0, 1)
// times INFINITY would give NaN in x and y. With the limit the displacement is (0, 0, 1e6).
float SweepLength(float distance)
{
    return distance == INFINITY ? kInfiniteSweepLength : distance;
}

// The direction is handed over as given; nothing here normalises it.
PhysicsKit::Ray KitRay(const Ray& ray)
{
    PhysicsKit::Ray kitRay;
    kitRay.origin = ToKit(ray.m_Origin);
    kitRay.direction = ToKit(ray.m_Direction);
    return kitRay;
}

// A shape's userData holds its Collider, and a hit without a shape gets a null collider. The u and
// v kept here are what CalculateRaycastTexCoord later takes as the weights of the triangle's
// second and third vertices.
RaycastHit FromKitHit(const PhysicsKit::RaycastHit& kitHit)
{
    RaycastHit hit;
    hit.point = FromKit(kitHit.worldImpact);
    hit.normal = FromKit(kitHit.worldNormal);
    hit.faceID = kitHit.faceID;
    hit.distance = kitHit.distance;
    hit.barycentricCoordinate = Vector2f(kitHit.u, kitHit.v);
    hit.collider = kitHit.shape ? static_cast<Collider*>(kitHit.shape->userData) : nullptr;
    return hit;
}

// Appends to the caller's vector by reference, so the vector must outlive the query. It answers
// true for each hit, so that the report goes on to the next one.
class CollectRays : public PhysicsKit::RaycastReport
{
public:
    explicit CollectRays(std::vector<RaycastHit>& hits) : m_Hits(hits) {}
    bool OnHit(const PhysicsKit::RaycastHit& hit) override
    {
        m_Hits.push_back(FromKitHit(hit));
        return true;
    }

private:
    std::vector<RaycastHit>& m_Hits;
};

// Keeps, in report order, the collider of each shape the sphere overlaps.
class CollectOverlaps : public PhysicsKit::ShapeReport
{
public:
    CollectOverlaps(std::vector<Collider*>& colliders, const Vector3f& centre, float radius)
        : m_Colliders(colliders), m_Centre(centre), m_Radius(radius)
    {
    }
    // The scene's report alone does not admit a shape: its own overlap test against the same
    // sphere decides. A shape that fails is skipped, and the answer stays true so the remaining
    // shapes are still looked at.
    bool OnShape(PhysicsKit::Shape& shape) override
    {
        if (shape.CheckOverlapSphere(ToKit(m_Centre), m_Radius))
            m_Colliders.push_back(static_cast<Collider*>(shape.userData));
        return true;
    }

private:
    std::vector<Collider*>& m_Colliders;
    Vector3f m_Centre;
    float m_Radius;
};

// One vector serves every RaycastAll, so a new call overwrites the result of the previous one.
// Capsule sweeps have a vector of their own, so the two kinds of query do not disturb each other.
std::vector<RaycastHit>& SharedRayHits()
{
    static std::vector<RaycastHit> s_Hits;
    return s_Hits;
}

std::vector<RaycastHit>& SharedCapsuleHits()
{
    static std::vector<RaycastHit> s_Hits;
    return s_Hits;
}
} // namespace

// The kit gives the hit as a fraction t of the displacement, so the distance is t times the length
// that was swept: t = 0.25 over 40 gives 10, and over an infinite sweep 250000. The length must be
// the one SweepLength returned, not the caller's distance. The result is a world distance only for
// a direction of unit length. Sweeps yield no barycentric coordinate, hence the zeros.
RaycastHit RaycastHitFromSweep(const PhysicsKit::SweepQueryHit& kitHit, float length)
{
    RaycastHit hit;
    hit.point = FromKit(kitHit.point);
    hit.normal = FromKit(kitHit.normal);
    hit.faceID = kitHit.faceID;
    hit.distance = kitHit.t * length;
    hit.barycentricCoordinate = Vector2f(0.0f, 0.0f);
    hit.collider = kitHit.hitShape ? static_cast<Collider*>(kitHit.hitShape->userData) : nullptr;
    return hit;
}

// The closest hit along the ray. `hit` is written only on success, so a caller's record keeps its
// value on a miss or without a scene. The cast of the mask keeps its bits: -1 becomes a mask with
// all 32 layers set.
bool PhysicsManager::Raycast(const Ray& ray, float distance, RaycastHit& hit, int layerMask)
{
    PhysicsKit::Scene* scene = GetPhysicsScene();
    if (!scene)
        return false;
    PhysicsKit::RaycastHit kitHit;
    if (!scene->RaycastClosestShape(KitRay(ray), PhysicsKit::kAllShapes, kitHit, uint32_t(layerMask),
                                    RayLength(distance), 0xFFFFFFFFu))
        return false;
    hit = FromKitHit(kitHit);
    return true;
}

// Answers only whether some shape is hit, which spares the search for the closest one; false
// without a scene.
bool PhysicsManager::RaycastTest(const Ray& ray, float distance, int layerMask)
{
    PhysicsKit::Scene* scene = GetPhysicsScene();
    return scene &&
           scene->RaycastAnyShape(KitRay(ray), PhysicsKit::kAllShapes, uint32_t(layerMask), RayLength(distance));
}

// Hits stand in the order in which the kit reports them, and nothing sorts them by distance. The
// vector is cleared before the scene is looked up, so without a scene the result is empty rather
// than that of the last call. The reference is good until the next call; copy the hits to keep
// them.
const std::vector<RaycastHit>& PhysicsManager::RaycastAll(const Ray& ray, float distance, int layerMask)
{
    std::vector<RaycastHit>& hits = SharedRayHits();
    hits.clear();
    if (PhysicsKit::Scene* scene = GetPhysicsScene())
    {
        CollectRays collect(hits);
        scene->RaycastAllShapes(KitRay(ray), collect, PhysicsKit::kAllShapes, uint32_t(layerMask),
                                RayLength(distance), 0xFFFFFFFFu);
    }
    return hits;
}

bool PhysicsManager::CapsuleCast(const Vector3f& point1, const Vector3f& point2, float radius,
                                 const Vector3f& direction, float distance, RaycastHit& hit, int layerMask)
{
    PhysicsKit::Scene* scene = GetPhysicsScene();
    if (!scene)
        return false;
    const float length = SweepLength(distance);
    PhysicsKit::SweepQueryHit kitHit;
    // Without the all-hits flag and with room for one record, the sweep answers 0 for a miss;
    // `hit` then stays untouched.
    if (scene->LinearCapsuleSweep(ToKit(point1), ToKit(point2), radius, ToKit(direction * length),
                                  PhysicsKit::kSweepStatics | PhysicsKit::kSweepDynamics, &kitHit, 1,
                                  uint32_t(layerMask)) == 0)
        return false;
    hit = RaycastHitFromSweep(kitHit, length);
    return true;
}

const std::vector<RaycastHit>& PhysicsManager::CapsuleCastAll(const Vector3f& point1, const Vector3f& point2,
                                                              float radius, const Vector3f& direction,
                                                              float distance, int layerMask)
{
    std::vector<RaycastHit>& hits = SharedCapsuleHits();
    hits.clear();
    PhysicsKit::Scene* scene = GetPhysicsScene();
    if (!scene)
        return hits;
    const float length = SweepLength(distance);
    PhysicsKit::SweepQueryHit kitHits[kMaxSweepHits];
    // The capacity passed along with the array limits the result to 128 hits.
    const uint32_t count = scene->LinearCapsuleSweep(
        ToKit(point1), ToKit(point2), radius, ToKit(direction * length),
        PhysicsKit::kSweepStatics | PhysicsKit::kSweepDynamics | PhysicsKit::kSweepAllHits, kitHits, kMaxSweepHits,
        uint32_t(layerMask));
    for (uint32_t i = 0; i < count; ++i)
        hits.push_back(RaycastHitFromSweep(kitHits[i], length));
    return hits;
}

bool PhysicsManager::CheckSphere(const Vector3f& centre, float radius, int layerMask)
{
    PhysicsKit::Scene* scene = GetPhysicsScene();
    return scene && scene->CheckOverlapSphere(ToKit(centre), radius, PhysicsKit::kAllShapes, uint32_t(layerMask));
}

bool PhysicsManager::CheckCapsule(const Vector3f& point1, const Vector3f& point2, float radius, int layerMask)
{
    PhysicsKit::Scene* scene = GetPhysicsScene();
    return scene && scene->CheckOverlapCapsule(ToKit(point1), ToKit(point2), radius, PhysicsKit::kAllShapes,
                                               uint32_t(layerMask));
}

// The result lives in the manager, so the next call replaces it. The same centre and radius go to
// the scene and to the collector, whose per-shape test must agree with the sphere the scene
// searched.
const std::vector<Collider*>& PhysicsManager::OverlapSphere(const Vector3f& centre, float radius, int layerMask)
{
    m_OverlapColliders.clear();
    if (PhysicsKit::Scene* scene = GetPhysicsScene())
    {
        CollectOverlaps collect(m_OverlapColliders, centre, radius);
        scene->OverlapSphereShapes(ToKit(centre), radius, PhysicsKit::kAllShapes, collect, uint32_t(layerMask));
    }
    return m_OverlapColliders;
}

// Turns a hit into a texture coordinate: interpolated over the hit triangle for a mesh collider,
// taken from the position for a terrain. Other colliders, and a mesh, triangle or channel that
// cannot be found, give (0, 0), which cannot be told from a genuine (0, 0).
Vector2f CalculateRaycastTexCoord(const Collider* collider, const Vector2f& uv, const Vector3f& point,
                                  uint32_t faceIndex, int channel)
{
    if (!collider)
        return Vector2f(0.0f, 0.0f);
    if (collider->IsDerivedFrom(int(ClassID::MeshCollider)))
    {
        Mesh* mesh = static_cast<const MeshCollider*>(collider)->GetSharedMesh().Resolve();
        uint32_t vertices[3];
        if (!mesh || !mesh->GetTriangle(faceIndex, vertices))
            return Vector2f(0.0f, 0.0f);
        const uint32_t channels = mesh->GetAvailableChannels();
        int set = -1;
        // Channel 1 falls back to the first set when the mesh has no second one; any other channel
        // number reads the first set.
        if (channel == 1 && (channels & (1u << kChannelTexCoord1)))
            set = 1;
        else if (channels & (1u << kChannelTexCoord0))
            set = 0;
        if (set < 0)
            return Vector2f(0.0f, 0.0f);
        const StridedData uvs = mesh->GetUvBegin(set);
        Vector2f t[3];
        for (int i = 0; i < 3; ++i)
            std::memcpy(&t[i], uvs.At(vertices[i]), sizeof(Vector2f));
        // The barycentric pair weighs vertices 1 and 2, and vertex 0 gets the rest. With uv =
        // (0.25, 0.5) the sum is 0.25 of t[1], 0.5 of t[2] and 0.25 of t[0]; swapping the order
        // would mirror the result within the triangle.
        return t[1] * uv.x + t[2] * uv.y + t[0] * (1.0f - uv.x - uv.y);
    }
    if (collider->IsDerivedFrom(int(ClassID::TerrainCollider)))
    {
        const TerrainCollider& terrain = *static_cast<const TerrainCollider*>(collider);
        const Vector3f origin = collider->GetGameObject().QueryTransform()->GetPosition();
        const Vector2f factors = terrain.GetTexCoordFactors();
        // Only the terrain's position counts, not its rotation or scale, and factors.y belongs to
        // the world z axis. With origin.x = 100, point.x = 150 and factors.x = 0.01 the first
        // coordinate is 0.5.
        return Vector2f((point.x - origin.x) * factors.x, (point.z - origin.z) * factors.y);
    }
    return Vector2f(0.0f, 0.0f);
}

// Sweeps the body's own actor, and unlike the manager's queries takes no layer mask. False without
// an actor; `hit` is written only on success.
bool Rigidbody::SweepTest(const Vector3f& direction, float distance, RaycastHit& hit)
{
    if (!m_Actor)
        return false;
    const float length = SweepLength(distance);
    PhysicsKit::SweepQueryHit kitHit;
    if (m_Actor->LinearSweep(ToKit(direction * length), PhysicsKit::kSweepStatics | PhysicsKit::kSweepDynamics,
                             &kitHit, 1) == 0)
        return false;
    hit = RaycastHitFromSweep(kitHit, length);
    return true;
}

const std::vector<RaycastHit>& Rigidbody::SweepTestAll(const Vector3f& direction, float distance)
{
    // Shared by all bodies, so a sweep of one body overwrites the result of another. It is cleared
    // before the actor is checked, so a body without one gets an empty result.
    static std::vector<RaycastHit> s_Hits;
    s_Hits.clear();
    if (!m_Actor)
        return s_Hits;
    const float length = SweepLength(distance);
    PhysicsKit::SweepQueryHit kitHits[kMaxSweepHits];
    const uint32_t count = m_Actor->LinearSweep(
        ToKit(direction * length), PhysicsKit::kSweepStatics | PhysicsKit::kSweepDynamics | PhysicsKit::kSweepAllHits,
        kitHits, kMaxSweepHits);
    for (uint32_t i = 0; i < count; ++i)
        s_Hits.push_back(RaycastHitFromSweep(kitHits[i], length));
    return s_Hits;
}
