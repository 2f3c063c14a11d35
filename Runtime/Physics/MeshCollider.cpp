/*
 * Builds, moves and tears down the kit shape of a mesh collider. Create resolves the mesh, picks
 * its cached kit mesh or cooks a private one, and hands it to CreateShapeFromKitMesh; Cleanup
 * undoes this, and setters, loading and scale changes go back through Create. m_SharedMeshData
 * records who owns the kit mesh under the current shape, so it must not change until that shape
 * has been released. m_MeshInUse holds the id Create last resolved, which can differ from the one
 * stored in m_Mesh.
 */
#include "Runtime/Physics/MeshCollider.h"

#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/TransferKinds.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Meshes/Renderers/MeshFilter.h"
#include "Runtime/Physics/PhysicsKitLink.h"
#include "Runtime/Physics/PhysicsModuleInterface.h"
#include "Runtime/Physics/Rigidbody.h"

namespace
{
void OnMeshDeleted(Object* receiver, int, MessageData&)
{
    static_cast<MeshCollider*>(receiver)->Cleanup();
}

void RegisterClass_MeshCollider()
{
    // The base class has to be registered first, since the next call names it as the parent.
    EnsureClassRegistered(int(ClassID::Collider));
    Object::RegisterClass(int(ClassID::MeshCollider), int(ClassID::Collider), "MeshCollider", int(sizeof(MeshCollider)),
                          ProduceObjectOfClass<MeshCollider>, false);
}

void InitializeClass_MeshCollider()
{
    RegisterMessageHandler(int(ClassID::MeshCollider), kDidDeleteMesh, OnMeshDeleted, int(ClassID::Mesh));
}

// The kit mesh a mesh shape stands on.
void* KitMeshOf(const PhysicsKit::Shape& shape)
{
    if (shape.GetType() == PhysicsKit::kShapeConvex)
        return shape.GetConvexMesh();
    return shape.GetTriangleMesh();
}

// A private kit mesh the collider no longer stands on.
void ReleasePrivateKitMesh(void* kitMesh, bool convex)
{
    PhysicsKit::SDK* sdk = GetPhysicsSDK();
    if (!kitMesh || !sdk)
        return;
    // The pointer carries no type, so the flag must tell the kind the mesh was made as, not the
    // kind now wanted.
    if (convex)
        sdk->ReleaseConvexMesh(*static_cast<PhysicsKit::ConvexMesh*>(kitMesh));
    else
        sdk->ReleaseTriangleMesh(*static_cast<PhysicsKit::TriangleMesh*>(kitMesh));
}
} // namespace

MeshCollider::MeshCollider(MemoryLabel label, ObjectCreationMode creationMode)
    : Collider(label, creationMode), m_MeshUser(this)
{
}

MeshCollider::~MeshCollider()
{
    // Cleanup runs here because the base destructor can no longer reach this override or its
    // fields.
    m_MeshUser.RemoveFromList();
    Cleanup();
}

template <class TransferFunction>
void MeshCollider::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    Collider::Transfer(transfer);
    transfer.Transfer(m_SmoothSphereCollisions, "m_SmoothSphereCollisions");
    transfer.Transfer(m_Convex, "m_Convex");
    // The two bools leave the stream off its boundary; the padding is part of the stored layout,
    // as is the field order.
    transfer.Align();
    transfer.Transfer(m_Mesh, "m_Mesh");
}

KAVIO_INSTANTIATE_TRANSFER(MeshCollider)
KAVIO_DEFINE_TRANSFER_REDIRECTS(MeshCollider)

void MeshCollider::Reset()
{
    Collider::Reset();
    Kavio::GameObject* gameObject = GetGameObjectPtr();
    if (MeshFilter* filter = gameObject ? gameObject->QueryComponent<MeshFilter>() : nullptr)
        if (m_Mesh.GetInstanceID() == 0 && filter->GetMeshPPtr() != m_Mesh)
        {
            m_Mesh = filter->GetMeshPPtr();
            if (gameObject->IsActive())
                Create(nullptr);
        }
    m_SmoothSphereCollisions = false;
}

void MeshCollider::AwakeAfterLoad(AwakeFromLoadMode awakeMode)
{
    // Loading writes the fields without the setters, so the live shape is compared with them. With
    // m_Convex now true over a triangle shape, false != true rebuilds; the new shape then carries
    // the current smoothing flag too, and the next test passes it by.
    if (m_Shape && (m_Shape->GetType() == PhysicsKit::kShapeConvex) != m_Convex)
        Create(nullptr);
    if (m_Shape && ((m_Shape->GetMeshFlags() & PhysicsKit::kMeshSmoothSphereCollisions) != 0) != m_SmoothSphereCollisions)
        Create(nullptr);
    if (m_Mesh.GetInstanceID() != m_MeshInUse && IsActive())
        Create(nullptr);
    Collider::AwakeAfterLoad(awakeMode);
}

void MeshCollider::Create(Rigidbody* ignore)
{
    // Must come before m_SharedMeshData is written below: Cleanup reads the old value to decide
    // whether the old kit mesh is released.
    if (m_Shape)
        Cleanup();
    Mesh* mesh = m_Mesh.Resolve();
    if (!mesh)
    {
        m_MeshInUse = 0;
        return;
    }
    // Set ahead of the checks below, so a mesh without vertices or primitives counts as in use as
    // well, and setting the same id again does nothing.
    m_MeshInUse = mesh->GetInstanceID();
    Transform* transform = GetGameObjectPtr() ? GetGameObject().QueryTransform() : nullptr;
    if (mesh->GetVertexCount() == 0 || mesh->GetPrimitiveCount() == 0 || !transform)
        return;
    Matrix4x4f scale;
    const int scaleKind = int(transform->GetWorldScaleMatrix(scale));
    void* kitMesh = nullptr;
    if (scaleKind != 0 || mesh->GetCollisionMeshData().needsRebuild)
    {
        m_SharedMeshData = false;
        kitMesh = CookAndCreateMesh(*mesh, m_Convex, scale, scaleKind);
    }
    else
    {
        m_SharedMeshData = true;
        kitMesh = m_Convex ? mesh->GetCollisionConvexMesh() : mesh->GetCollisionTriangleMesh();
    }
    if (!kitMesh)
        return;
    mesh->AddObjectUser(m_MeshUser);
    CreateShapeFromKitMesh(kitMesh, ignore);
    // A shape the base could not make leaves a private mesh to nobody.
    if (!m_Shape && !m_SharedMeshData)
        ReleasePrivateKitMesh(kitMesh, m_Convex);
}

// Takes no ownership on failure: the callers look at m_Shape afterwards and release a private kit
// mesh themselves. The casts go by m_Convex, so kitMesh must be of that kind.
void MeshCollider::CreateShapeFromKitMesh(void* kitMesh, Rigidbody* ignore)
{
    if (!kitMesh)
        return;
    PhysicsKit::ShapeDesc desc;
    if (m_Convex)
    {
        desc.type = PhysicsKit::kShapeConvex;
        desc.convexMesh = static_cast<PhysicsKit::ConvexMesh*>(kitMesh);
    }
    else
    {
        desc.type = PhysicsKit::kShapeMesh;
        desc.triangleMesh = static_cast<PhysicsKit::TriangleMesh*>(kitMesh);
        desc.meshPagingMode = 0;
    }
    desc.meshFlags = m_SmoothSphereCollisions ? PhysicsKit::kMeshSmoothSphereCollisions : 0u;
    FinalizeCreate(desc, true, ignore);
}

void MeshCollider::Cleanup()
{
    // Done even without a shape, because Create joins the mesh's user list before it knows whether
    // a shape results.
    m_MeshUser.RemoveFromList();
    if (!m_Shape)
        return;
    // Kind and kit mesh are read while the shape still exists, and the kit mesh is released only
    // after the shape standing on it. The kind comes from the shape because SetConvex has already
    // changed m_Convex by now.
    const bool convex = m_Shape->GetType() == PhysicsKit::kShapeConvex;
    void* kitMesh = KitMeshOf(*m_Shape);
    ReleaseShape();
    // A private kit mesh goes with the shape; the mesh keeps its shared one.
    if (!m_SharedMeshData)
        ReleasePrivateKitMesh(kitMesh, convex);
}

void MeshCollider::ReCreate()
{
    if (!m_Shape)
        return;
    // The same kit mesh on the new place: nothing is cooked again.
    const bool convex = m_Shape->GetType() == PhysicsKit::kShapeConvex;
    // m_SharedMeshData and the place in the mesh's user list stay as they are, so ownership passes
    // unchanged to the new shape.
    void* kitMesh = KitMeshOf(*m_Shape);
    ReleaseShape();
    CreateShapeFromKitMesh(kitMesh, nullptr);
    if (!m_Shape && !m_SharedMeshData)
        ReleasePrivateKitMesh(kitMesh, convex);
}

void MeshCollider::TransformChanged(int changeMask)
{
    Collider::TransformChanged(changeMask);
    if (!m_Shape)
    {
        // An earlier Create may have ended without a shape, so a transform change serves as
        // another try.
        if (IsActive() && m_Enabled)
            Create(nullptr);
        return;
    }
    Transform* transform = GetGameObject().QueryTransform();
    if (Rigidbody* body = GetAttachedRigidbody())
    {
        PhysicsKit::Pose pose;
        Transform* bodyTransform = body->GetGameObject().QueryTransform();
        if (transform && bodyTransform && ComputeRelativePose(*transform, *bodyTransform, nullptr, pose))
            m_Shape->SetLocalPose(pose);
        // On the body's own object a move without scaling leaves the shape's place relative to the
        // body alone, so the mass stands. A collider on another object, such as a child, shifts
        // against the body and goes on to the mass update.
        if (&body->GetGameObject() == GetGameObjectPtr() && !(changeMask & kScaleChanged))
            return;
        UpdateRigidbodyMass();
    }
    else
        SetPoseFromTransform();
    // The new scale goes through Create in full. Going from scale 2 back to 1 releases the private
    // kit mesh and returns to the cached one, if that is current.
    if (changeMask & kScaleChanged)
        ScaleChanged();
}

void MeshCollider::SetSharedMesh(int meshInstanceID)
{
    if (meshInstanceID == m_MeshInUse)
        return;
    m_Mesh = PPtr<Mesh>(meshInstanceID);
    // On an inactive object just the reference changes; AwakeAfterLoad can later tell by the id
    // differing from m_MeshInUse. Id 0 on an active object drops the shape.
    if (IsActive())
        Create(nullptr);
}

void MeshCollider::SetConvex(bool convex)
{
    m_Convex = convex;
    if (m_Shape)
        Create(nullptr);
}

void MeshCollider::SetSmoothSphereCollisions(bool smooth)
{
    m_SmoothSphereCollisions = smooth;
    // The flag is fixed when the shape is made, so a new shape is needed; a scaled collider cooks
    // its mesh again for it.
    if (m_Shape)
        Create(nullptr);
}

void RegisterMeshColliderClass()
{
    RegisterClassImplementation(int(ClassID::MeshCollider), ClassCallbacks {RegisterClass_MeshCollider,
                                                                            InitializeClass_MeshCollider, nullptr, nullptr});
}
