#pragma once

// Owner: the 3D physics module, through the module registry's slot
// (GetRaycastInterface in ModuleRegistry.h, null while no physics module is
// installed: callers test the slot). The closest-hit ray test lens flares
// use to hide a source behind geometry. Answers with instance ids only.

#include <cstdint>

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

class RaycastInterface
{
public:
    virtual ~RaycastInterface() = default;
    // The closest hit along the ray (unit direction) within the distance,
    // against the layers of the mask.
    virtual bool Raycast(const Ray& ray, float maxDistance, int layerMask, RaycastHitRecord& hit) = 0;
};
