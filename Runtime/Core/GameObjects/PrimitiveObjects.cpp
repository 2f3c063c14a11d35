#include "Runtime/Core/GameObjects/PrimitiveObjects.h"

#include "Runtime/Core/GameObjects/GameObjectQueries.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"

namespace
{

enum ColliderSetup
{
    kLeaveCollider,
    kCapsuleHeightTwo,
    kResetAndAwakeCollider
};

struct PrimitiveShape
{
    const char* name;
    const char* collider;
    const char* mesh;
    ColliderSetup setup;
};

const PrimitiveShape kShapes[] = {
    {"Sphere", "SphereCollider", "New-Sphere.fbx", kLeaveCollider},
    {"Capsule", "CapsuleCollider", "New-Capsule.fbx", kCapsuleHeightTwo},
    {"Cylinder", "CapsuleCollider", "New-Cylinder.fbx", kCapsuleHeightTwo},
    {"Cube", "BoxCollider", "Cube.fbx", kResetAndAwakeCollider},
    {"Plane", "MeshCollider", "New-Plane.fbx", kResetAndAwakeCollider},
    {"Quad", "MeshCollider", "Quad.fbx", kResetAndAwakeCollider},
};
static_assert(sizeof(kShapes) / sizeof(kShapes[0]) == 6, "one row per primitive type");

PrimitiveServices s_Services = {};
} // namespace

void SetPrimitiveServices(const PrimitiveServices* services)
{
    s_Services = services ? *services : PrimitiveServices {};
}

const char* GetPrimitiveMeshName(int shape)
{
    return shape >= 0 && shape < 6 ? kShapes[shape].mesh : "";
}

GameObject* CreatePrimitive(int shape)
{
    if (shape < 0 || shape >= 6)
        return nullptr;
    const PrimitiveShape& row = kShapes[shape];
    GameObject* gameObject = CreateGameObject(row.name, "MeshFilter", row.collider, "MeshRenderer", nullptr);
    if (!gameObject)
        return nullptr;

    Object* mesh = s_Services.findBuiltinResource ? s_Services.findBuiltinResource(ClassID::Mesh, row.mesh) : nullptr;
    if (Component* meshFilter = gameObject->QueryComponentByClassID(ClassID::MeshFilter))
    {
        if (s_Services.setSharedMesh)
            s_Services.setSharedMesh(*meshFilter, mesh);
    }

    if (row.setup == kCapsuleHeightTwo)
    {
        Component* capsule = gameObject->QueryComponentByClassID(ClassID::CapsuleCollider);
        if (capsule && s_Services.setCapsuleHeight)
            s_Services.setCapsuleHeight(*capsule, 2.0f);
    }
    else if (row.setup == kResetAndAwakeCollider)
    {
        if (Component* collider = gameObject->QueryComponentByClassID(ClassID::Collider))
            ResetAndAwakeObject(*collider);
    }

    if (Component* renderer = gameObject->QueryComponentByClassID(ClassID::Renderer))
    {
        Object* material = s_Services.getDefaultMaterial ? s_Services.getDefaultMaterial() : nullptr;
        if (s_Services.setMaterial)
            s_Services.setMaterial(*renderer, 0, material);
    }
    return gameObject;
}
