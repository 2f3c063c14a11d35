#include "Runtime/Core/GameObjects/PrimitiveObjects.h"

#include "Runtime/Core/GameObjects/GameObjectQueries.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/Objects/ModuleRegistry.h"
#include "Runtime/Interfaces/BuiltinResourcesInterface.h"
#include "Runtime/Interfaces/MaterialInterface.h"
#include "Runtime/Interfaces/PhysicsInterface.h"
#include "Runtime/Interfaces/RenderersInterface.h"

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
} // namespace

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

    Object* mesh = GetBuiltinResourcesInterface().Find(ClassID::Mesh, row.mesh);
    if (Component* meshFilter = gameObject->QueryComponentByClassID(ClassID::MeshFilter))
        GetRenderersInterface().SetSharedMesh(*meshFilter, mesh);

    if (row.setup == kCapsuleHeightTwo)
    {
        Component* capsule = gameObject->QueryComponentByClassID(ClassID::CapsuleCollider);
        // The module registry's slot: null while no physics module is in.
        PhysicsInterface* physics = GetPhysicsInterface();
        if (capsule && physics)
            physics->SetCapsuleHeight(*capsule, 2.0f);
    }
    else if (row.setup == kResetAndAwakeCollider)
    {
        if (Component* collider = gameObject->QueryComponentByClassID(ClassID::Collider))
            ResetAndAwakeObject(*collider);
    }

    if (Component* renderer = gameObject->QueryComponentByClassID(ClassID::Renderer))
    {
        Object* material = GetMaterialInterface().GetDefaultMaterial();
        GetRenderersInterface().SetMaterial(*renderer, 0, material);
    }
    return gameObject;
}
