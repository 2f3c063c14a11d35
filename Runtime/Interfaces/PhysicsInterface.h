#pragma once

// Owner: the 3D physics module. Its slot is the module registry's
// (GetPhysicsInterface / SetPhysicsInterface in ModuleRegistry.h), which
// answers null while no physics module is installed: the module interfaces
// keep that accessor, so their callers test the slot. The bodies here are the
// absent behaviour (no colliders to shape, no collision meshes made). Main
// thread only unless an operation says otherwise.

#include "Runtime/Core/Math/Vector3.h"

class Mesh;
class Matrix4x4f;
namespace Kavio
{
class Component;
}

class PhysicsInterface
{
public:
    virtual ~PhysicsInterface() = default;
    // A CapsuleCollider's height.
    virtual void SetCapsuleHeight(Kavio::Component& /*capsuleCollider*/, float /*height*/) {}

    // The collision meshes a mesh caches (kind 0 triangle, 1 convex); the
    // results are the module's own handles, null when it makes none. Cooking
    // runs on the loading thread (it reads only the mesh), the rest on the
    // main thread.
    virtual void* CookCollisionMesh(Mesh& /*mesh*/, int /*kind*/) { return nullptr; }
    virtual void* CreateCollisionMeshFromCooked(int /*kind*/, void* /*cooked*/) { return nullptr; }
    virtual void* CreateCollisionMesh(Mesh& /*mesh*/, int /*kind*/, const Matrix4x4f& /*transform*/, int /*flags*/)
    {
        return nullptr;
    }
    virtual void ReleaseCookedData(void* /*cooked*/) {}
    virtual void ReleaseTriangleMesh(void* /*mesh*/) {}
    virtual void ReleaseConvexMesh(void* /*mesh*/) {}

    // The scene's gravity (particle systems read it on the main thread).
    virtual void GetGravity(Vector3f& gravity) { gravity = Vector3f::zero; }

    // A Rigidbody's world linear velocity (audio sources' Doppler).
    virtual Vector3f GetRigidbodyVelocity(Kavio::Component& /*rigidbody*/) { return Vector3f::zero; }
};
