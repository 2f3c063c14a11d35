#pragma once

// MeshCollider (class 64): a collision shape made from a Mesh asset, the
// exact surface (a triangle mesh, for static and kinematic use) or its hull
// (convex, for moving bodies too). An unscaled collider on a mesh whose
// collision data is current uses the mesh's cached kit mesh of the kind it
// needs (owned by the mesh, shared by every such collider); a scaled one, or
// one on a mesh changed since, cooks a private kit mesh with the transform's
// scale (owned by the collider). The shape is rebuilt when the mesh, the
// convex or smoothing option or the scale changes, and released when the
// mesh is destroyed. Placement, triggers, materials and queries are the
// base's (Collider.h). Main thread only.

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PrimitiveColliders.h"

class MeshCollider : public Collider
{
public:
    static constexpr ClassID kClassID = ClassID::MeshCollider;
    static const char* GetClassStringStatic() { return "MeshCollider"; }
    static const char* GetTypeString() { return "MeshCollider"; }
    MeshCollider(MemoryLabel label, ObjectCreationMode creationMode);
    ~MeshCollider() override;
    int GetClassID() const override { return kClassID; }
    void Reset() override;
    void AwakeAfterLoad(AwakeFromLoadMode awakeMode) override;
    KAVIO_COLLIDER_OBJECT_SLOTS()

    void Create(Rigidbody* ignore) override;
    void ScaleChanged() override { Create(nullptr); }
    void Cleanup() override;
    void ReCreate() override;
    void TransformChanged(int changeMask) override;

    // Nothing when the id is the mesh in use; otherwise stored, and the
    // shape built when the game object is active (enabled or not).
    void SetSharedMesh(int meshInstanceID);
    PPtr<Mesh> GetSharedMesh() const { return m_Mesh; }
    void SetConvex(bool convex);
    bool GetConvex() const { return m_Convex; }
    void SetSmoothSphereCollisions(bool smooth);
    bool GetSmoothSphereCollisions() const { return m_SmoothSphereCollisions; }
    // The shape on a kit mesh (PhysicsKit::ConvexMesh or TriangleMesh as
    // m_Convex says); nothing for null.
    void CreateShapeFromKitMesh(void* kitMesh, Rigidbody* ignore);
    bool UsesSharedMeshData() const { return m_SharedMeshData; }
    int GetMeshInUse() const { return m_MeshInUse; }

private:
    bool m_SmoothSphereCollisions = false;
    bool m_Convex = false;
    bool m_SharedMeshData = false;
    PPtr<Mesh> m_Mesh;
    int m_MeshInUse = 0;
    MeshObjectUser m_MeshUser;
};

void RegisterMeshColliderClass();
