#pragma once

// What a ray hit, shared by the collider ray tests, the queries and the
// rigid bodies' sweeps (the rays are the engine's Ray of AABB.h). The
// managed RaycastHit is the same six values with the collider's wrapper in
// the last field (the bindings write it where the scripting runtime says).

#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"

class Collider;

struct RaycastHit
{
    Vector3f point;
    Vector3f normal;
    uint32_t faceID = 0;
    float distance = 0.0f;
    // The point's barycentric coordinates on the triangle hit (0, 0 for
    // shapes that are no meshes).
    Vector2f barycentricCoordinate;
    Collider* collider = nullptr;
};
