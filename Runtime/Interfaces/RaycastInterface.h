#pragma once

// Owner: the 3D physics module, through the module registry's slot
// (GetRaycastInterface in ModuleRegistry.h, null while no physics module is
// installed: callers test the slot). The closest-hit ray test lens flares
// use to hide a source behind geometry, and the batch of segments particle
// collision intersects, on worker threads too. Answers with instance ids
// only.

#include <cstdint>

#include "Runtime/Core/Memory/dynamic_array.h"

struct Ray;

// Eight 32-bit words: point, normal, the collider and its rigidbody (the
// collider again without one).
struct RaycastHitRecord
{
    float point[3];
    float normal[3];
    int32_t collider;
    int32_t body;
};
static_assert(sizeof(RaycastHitRecord) == 32, "the hit record is eight words");

// A segment of a batch: a word the interface does not read (the caller's),
// then the start and end points.
struct BatchedRaycast
{
    uint32_t userData;
    float from[3];
    float to[3];
};
static_assert(sizeof(BatchedRaycast) == 28, "a segment is seven words");

// A batch's hit: the segment's index in the batch, then its hit.
struct BatchedRaycastResult
{
    int32_t index;
    RaycastHitRecord hit;
};

class RaycastInterface
{
public:
    virtual ~RaycastInterface() = default;
    // Each segment's closest hit on a collider that is no trigger, among the
    // shapes (at most 256, of static actors only with `staticOnly`) in the
    // layers of the mask whose bounds touch the segments' common box; one
    // record per segment hit into `out` (room for one per segment), in
    // segment order. The count written. Several threads may run batches at
    // once, while the main thread's moves of colliders wait for them.
    virtual int BatchIntersect(const dynamic_array<BatchedRaycast>& segments, BatchedRaycastResult* out,
                               int layerMask, bool staticOnly)
    {
        (void)segments, (void)out, (void)layerMask, (void)staticOnly;
        return 0;
    }
    // The closest hit along the ray (unit direction) within the distance,
    // against the layers of the mask.
    virtual bool Raycast(const Ray& ray, float maxDistance, int layerMask, RaycastHitRecord& hit) = 0;
};
