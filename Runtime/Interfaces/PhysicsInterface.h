#pragma once

// Owner: the 3D physics module. Its slot is the module registry's
// (GetPhysicsInterface / SetPhysicsInterface in ModuleRegistry.h), which
// answers null while no physics module is installed: the module interfaces
// keep that accessor, so their callers test the slot. The bodies here are the
// absent behaviour (no colliders to shape, no collision meshes made). Main
// thread only unless an operation says otherwise.
//
// The mesh side: CookCollisionMesh is the cooking into a new stream (kind 0
// triangle mesh, 1 convex; the identity transform), CreateCollisionMeshFromCooked
// the kit mesh from such a stream, CreateCollisionMesh the cooking and
// creation in one, ReleaseCookedData the stream's release.

#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"

class Mesh;
class Matrix4x4f;
struct MonoObject;
namespace Kavio
{
class Component;
}
namespace PhysicsKit
{
class HeightField;
struct HeightFieldDesc;
}

// A rigid body's network state.
struct RigidbodyState
{
    Vector3f position;
    Quaternionf rotation;
    Vector3f velocity;
    Vector3f angularVelocity;
};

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
    // A Rigidbody's pose and velocities (nothing without a body).
    virtual void SetRigidbodyState(Kavio::Component& /*rigidbody*/, const RigidbodyState& /*state*/) {}
    virtual void GetRigidbodyState(Kavio::Component& /*rigidbody*/, RigidbodyState& /*state*/) {}
    // A contact record of a collision message turned into the managed
    // Collision the receiving script method takes (null: none).
    virtual MonoObject* ConvertCollision(void* /*contactRecord*/) { return nullptr; }
    // Instance ids of a Collider's physic material and a MeshCollider's mesh.
    virtual int GetColliderMaterial(Kavio::Component& /*collider*/) { return 0; }
    virtual int GetMeshColliderMesh(Kavio::Component& /*meshCollider*/) { return 0; }
    // Cooking into a caller's stream (CookCollisionMesh above makes one).
    virtual bool CookIntoStream(Mesh& /*mesh*/, int /*kind*/, const Matrix4x4f& /*transform*/, int /*scaleKind*/,
                                void* /*stream*/)
    {
        return false;
    }
    // The physics kit's height fields (the terrain's heightmaps own them).
    virtual PhysicsKit::HeightField* CreateHeightField(const PhysicsKit::HeightFieldDesc& /*desc*/) { return nullptr; }
    virtual void ReleaseHeightField(PhysicsKit::HeightField* /*field*/) {}
    // The positions, normals (or null) and tangents (or null) of a skinned
    // cloth's mesh after skinning, for the write-back after the cloth step.
    virtual void SetSkinnedClothVertices(Kavio::Component& /*skinnedCloth*/, const void* /*positions*/,
                                         const void* /*normals*/, const void* /*tangents*/, int /*stride*/)
    {
    }

    // A Rigidbody's world linear velocity (audio sources' Doppler).
    virtual Vector3f GetRigidbodyVelocity(Kavio::Component& /*rigidbody*/) { return Vector3f::zero; }
};
