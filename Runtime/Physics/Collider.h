#pragma once

// Collider (class 56, abstract, base Component): the part every 3D collider
// shares. A live collider owns at most one kit shape: on the actor of the
// nearest active Rigidbody on its game object or above it, or on a static
// actor of its own in the main scene. The base keeps the shape's place,
// pose, collision group (the game object's layer), trigger flags, material
// and continuous-collision skeleton in step with the game object, the
// transform and scripts, and answers bounds, closest points and ray tests.
// The subclasses build the shape descriptor (Create) and keep their
// dimensions current.
//
// Links with the kit: the shape's user data is the collider; an actor's is
// its Rigidbody (null for the static actors colliders make). Main thread
// only.

#include "Runtime/Core/GameObjects/Component.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Objects/PPtr.h"
#include "Runtime/Physics/RaycastHit.h"

namespace PhysicsKit
{
class Shape;
class CCDSkeleton;
struct ShapeDesc;
struct Pose;
} // namespace PhysicsKit

class Rigidbody;
class PhysicMaterial;
class Transform;
struct Ray;

class Collider : public Kavio::Component
{
public:
    static constexpr ClassID kClassID = ClassID::Collider;
    static const char* GetClassStringStatic() { return "Collider"; }
    static const char* GetTypeString() { return "Collider"; }

    Collider(MemoryLabel label, ObjectCreationMode creationMode);
    ~Collider() override;

    int GetClassID() const override { return kClassID; }
    void AwakeAfterLoad(AwakeFromLoadMode awakeMode) override;
    void OnMessageMaskChanged(uint32_t mask) override;
    void Deactivate(DeactivateMode deactivateMode) override;

    // The base's stored fields: the material (for classes that support one),
    // the trigger and enabled flags, then an alignment.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // The twelve operations of every collider class.
    virtual void SetEnabled(bool enabled);
    virtual bool SupportsMaterial() const { return true; }
    virtual void SetIsTrigger(bool trigger);
    virtual AABB GetBounds();
    // Builds the shape (releasing any first), on a rigid body other than
    // `ignore` or a static actor.
    virtual void Create(Rigidbody* ignore) = 0;
    virtual void ScaleChanged() = 0;
    virtual void Cleanup();
    virtual void ReCreate();
    // The shape's pose relative to the rigid body's transform; false (and
    // "Invalid parameter because it was infinity or nan.") when not finite.
    virtual bool GetRelativeToRigidbodyPose(const Transform& colliderTransform, const Transform& bodyTransform,
                                            PhysicsKit::Pose& pose);
    virtual void TransformChanged(int changeMask);
    virtual void SetPoseFromTransform();
    virtual PhysicsKit::CCDSkeleton* CreateCCDSkeleton(float scale);

    bool GetEnabled() const { return m_Enabled; }
    bool GetIsTrigger() const { return m_IsTrigger; }
    // Without material support: "Setting the Material property is not
    // supported for Colliders of type <class>." (stored and applied anyway).
    void SetMaterial(PPtr<PhysicMaterial> material);
    PPtr<PhysicMaterial> GetMaterial() const { return m_Material; }
    PhysicsKit::Shape* GetShape() const { return m_Shape; }

    Rigidbody* GetAttachedRigidbody() const;
    Rigidbody* FindAttachedRigidbody(Rigidbody* ignore) const;
    // The shared second half of every Create: trigger and raycast flags,
    // user data, material, group, validity, then the shape on the rigid
    // body's actor or on a static actor of its own.
    void FinalizeCreate(PhysicsKit::ShapeDesc& desc, bool setMaterial, Rigidbody* ignore);
    PhysicsKit::Shape* GetOrCreateShape();
    void ReCreateIgnoring(Rigidbody* ignore);
    void UpdateRigidbodyMass();
    void UpdateCCDSkeleton();
    // The pose of the collider's frame (its transform's rotation at the
    // world point of `offset`, or at the transform's position without one)
    // in the body transform's frame, scale left out.
    static bool ComputeRelativePose(const Transform& colliderTransform, const Transform& bodyTransform,
                                    const Vector3f* offset, PhysicsKit::Pose& pose);
    void SetShapeGlobalPose(const Vector3f& localOffset);
    void ClosestPointOnBounds(const Vector3f& position, Vector3f& point, float& squaredDistance);
    bool Raycast(const Ray& ray, float maxDistance, RaycastHit& hit);

protected:
    Transform* GetTransformPtr() const;
    // The base's release (Algorithm 11): the shape off its body's actor, or
    // the static actor with it; then its skeleton.
    void ReleaseShape();
    // The kit index of the resolved material (0: none).
    uint16_t MaterialIndex() const;

    PPtr<PhysicMaterial> m_Material;
    PhysicsKit::Shape* m_Shape = nullptr;
    bool m_IsTrigger = false;
    bool m_Enabled = true;
};

// The kit index a PhysicMaterial holds (0 for null or one without a kit
// material yet).
uint16_t KitMaterialIndexOf(const PhysicMaterial* material);

// Hands the class to the class table (PhysicsModule.cpp calls it).
void RegisterColliderClass();
