// The raycast service of 3D physics for subsystems that know no scripting
// types: one closest-hit ray (lens flares) and batches of segments (particle
// collision), answered with instance ids.
//
// A batch runs on worker threads while the main thread's scripts may move
// colliders, which writes the kit's broadphase and shape poses the batch
// reads. The batch therefore holds the kit scene's read lock from its box
// query to its last ray test, and every kit call that moves, makes or
// releases an actor or a shape waits for it (and keeps new batches out while
// it runs). Several batches read at once; their per-shape ray tests are
// serialized by one lock of their own as well.

#include <cfloat>
#include <cmath>
#include <mutex>

#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Objects/ModuleRegistry.h"
#include "Runtime/Interfaces/RaycastInterface.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicsKitLink.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsRaycast.h"
#include "Runtime/Physics/Rigidbody.h"

namespace
{
const int kMaxBatchShapes = 256;
const float kBoxGrowth = 0.00001f;
const float kShortestSegment = 0.000001f;

struct Box
{
    Vector3f centre;
    Vector3f extent;
};

bool BoxesTouch(const Box& a, const Box& b)
{
    for (int i = 0; i < 3; ++i)
        if (std::fabs(a.centre[i] - b.centre[i]) > a.extent[i] + b.extent[i])
            return false;
    return true;
}

Vector3f ToVector(const float v[3])
{
    return Vector3f(v[0], v[1], v[2]);
}

// The hit record of a collider's shape: the collider and its body (the
// collider again without one).
void FillRecord(const PhysicsKit::Shape& shape, const Vector3f& point, const Vector3f& normal, RaycastHitRecord& hit)
{
    const Collider* collider = static_cast<const Collider*>(shape.userData);
    const Rigidbody* body = static_cast<const Rigidbody*>(shape.GetActor().userData);
    for (int i = 0; i < 3; ++i)
    {
        hit.point[i] = point[i];
        hit.normal[i] = normal[i];
    }
    hit.collider = collider ? collider->GetInstanceID() : 0;
    hit.body = body ? body->GetInstanceID() : hit.collider;
}

class PhysicsRaycast : public RaycastInterface
{
public:
    int BatchIntersect(const dynamic_array<BatchedRaycast>& segments, BatchedRaycastResult* out, int layerMask,
                       bool staticOnly) override;
    bool Raycast(const Ray& ray, float maxDistance, int layerMask, RaycastHitRecord& hit) override;

private:
    std::mutex m_ShapeTestLock;
};

int PhysicsRaycast::BatchIntersect(const dynamic_array<BatchedRaycast>& segments, BatchedRaycastResult* out,
                                   int layerMask, bool staticOnly)
{
    PhysicsKit::Scene* scene = GetPhysicsScene();
    if (!scene || segments.empty() || !out)
        return 0;
    Vector3f low = ToVector(segments[0].from), high = low;
    for (const BatchedRaycast& segment : segments)
    {
        for (const Vector3f p : {ToVector(segment.from), ToVector(segment.to)})
        {
            low = Vector3f(std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z));
            high = Vector3f(std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z));
        }
    }
    const Vector3f grow(kBoxGrowth, kBoxGrowth, kBoxGrowth);
    low -= grow;
    high += grow;

    PhysicsKit::SceneReadLock read(*scene);
    PhysicsKit::Shape* shapes[kMaxBatchShapes];
    Box boxes[kMaxBatchShapes];
    const int shapeCount = int(scene->OverlapAABBShapes(
        PhysicsKit::Bounds {ToKit(low), ToKit(high)}, staticOnly ? PhysicsKit::kStaticShapes : PhysicsKit::kAllShapes,
        kMaxBatchShapes, shapes, uint32_t(layerMask)));
    for (int i = 0; i < shapeCount; ++i)
    {
        const PhysicsKit::Bounds bounds = shapes[i]->GetWorldBounds();
        const Vector3f min = FromKit(bounds.min), max = FromKit(bounds.max);
        boxes[i].centre = (min + max) * 0.5f;
        boxes[i].extent = (max - min) * 0.5f + grow;
    }

    int written = 0;
    for (size_t index = 0; index < segments.size(); ++index)
    {
        const Vector3f from = ToVector(segments[index].from), to = ToVector(segments[index].to);
        const Vector3f delta = to - from;
        const Box own {(from + to) * 0.5f, Vector3f(std::fabs(delta.x), std::fabs(delta.y), std::fabs(delta.z)) * 0.5f};
        bool near = false;
        for (int i = 0; i < shapeCount && !near; ++i)
            near = BoxesTouch(own, boxes[i]);
        if (!near)
            continue;
        const float length = Magnitude(delta);
        if (!(length > kShortestSegment))
            continue;
        PhysicsKit::Ray ray;
        ray.origin = ToKit(from);
        ray.direction = ToKit(delta / length);
        const Box reach {from + delta * 0.5f, own.extent + grow};
        float best = INFINITY;
        RaycastHitRecord record {};
        for (int i = 0; i < shapeCount; ++i)
        {
            if (!BoxesTouch(reach, boxes[i]))
                continue;
            std::lock_guard<std::mutex> lock(m_ShapeTestLock);
            PhysicsKit::RaycastHit kitHit;
            if (!shapes[i]->Raycast(ray, length, 6, kitHit, false))
                continue;
            const Vector3f point = FromKit(kitHit.worldImpact);
            const float squared = SqrMagnitude(point - from);
            if (squared < best && !shapes[i]->GetFlag(PhysicsKit::kShapeTrigger))
            {
                best = squared;
                FillRecord(*shapes[i], point, FromKit(kitHit.worldNormal), record);
            }
        }
        if (best < INFINITY)
        {
            out[written].index = int(index);
            out[written].hit = record;
            ++written;
        }
    }
    return written;
}

bool PhysicsRaycast::Raycast(const Ray& ray, float maxDistance, int layerMask, RaycastHitRecord& hit)
{
    PhysicsManager* manager = GetPhysicsManagerPtr();
    RaycastHit found;
    if (!manager || !manager->Raycast(ray, maxDistance, found, layerMask) || !found.collider)
        return false;
    const PhysicsKit::Shape* shape = found.collider->GetShape();
    for (int i = 0; i < 3; ++i)
    {
        hit.point[i] = found.point[i];
        hit.normal[i] = found.normal[i];
    }
    hit.collider = found.collider->GetInstanceID();
    const Rigidbody* body = shape ? static_cast<const Rigidbody*>(shape->GetActor().userData) : nullptr;
    hit.body = body ? body->GetInstanceID() : hit.collider;
    return true;
}

PhysicsRaycast* s_Raycast = nullptr;
} // namespace

void InstallPhysicsRaycast()
{
    if (!s_Raycast)
        s_Raycast = KAVIO_NEW(PhysicsRaycast, kMemPhysics);
    SetRaycastInterface(s_Raycast);
}

void RemovePhysicsRaycast()
{
    if (GetRaycastInterface() == s_Raycast)
        SetRaycastInterface(nullptr);
    if (s_Raycast)
        KAVIO_DELETE(s_Raycast, kMemPhysics);
    s_Raycast = nullptr;
}
