/*
 * Declares four colliders that differ only in the dimensions they keep and in how those become a
 * shape, a pose and world-scaled sizes. Control reaches them through the virtual calls of
 * Collider: Create builds the shape, ScaleChanged and TransformChanged follow the transform, and
 * GetRelativeToRigidbodyPose gives the pose when the shape belongs to a body on another transform.
 * The fields are local and serialized by each class's Transfer; the GetWorld helpers derive the
 * scaled values on request, so no scaled copy is kept that could go stale.
 */
#pragma once

// The four colliders whose kit shape is one primitive: BoxCollider (65, a
// box), SphereCollider (135, a sphere), CapsuleCollider (136, a capsule
// along one of its local axes) and RaycastCollider (140, a thin swept
// capsule standing for a ray, never part of a body's mass). Each stores its
// dimensions in local units and gives the kit world-scaled ones from the
// transform's lossy scale (absolute values, never below 0.00001); where the
// shape lives, triggers, materials and queries are the base's (Collider.h).
//
// The setters store the value and update a live shape. Main thread only.

#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Physics/Collider.h"

// Virtual functions cannot be templates, so there is one override per stream kind next to a single
// Transfer template that holds the field list. Each class using the macro must define all these
// overrides and instantiate Transfer in its source file, as Rigidbody.cpp does for its own class
// with the two KAVIO transfer macros. A new stream kind needs a line here.
#define KAVIO_COLLIDER_OBJECT_SLOTS()                                                                                  \
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;                                                   \
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;                                         \
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;                                                    \
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;                                                \
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;                                        \
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;                                       \
    template <class TransferFunction>                                                                                  \
    void Transfer(TransferFunction& transfer);

// Box with a free size on each axis. It keeps the base's GetBounds, while the sphere and the
// capsule override it.
class BoxCollider : public Collider
{
public:
    // The constant serves code that knows the type at compile time, the virtual GetClassID code
    // that holds only a base pointer. Both must name the same class, and so must the two name
    // strings.
    static constexpr ClassID kClassID = ClassID::BoxCollider;
    static const char* GetClassStringStatic() { return "BoxCollider"; }
    static const char* GetTypeString() { return "BoxCollider"; }
    BoxCollider(MemoryLabel label, ObjectCreationMode creationMode);
    ~BoxCollider() override;
    int GetClassID() const override { return kClassID; }
    void Reset() override;
    void ResetWithContext() override;
    void AwakeAfterLoad(AwakeFromLoadMode awakeMode) override;
    KAVIO_COLLIDER_OBJECT_SLOTS()

    void Create(Rigidbody* ignore) override;
    void ScaleChanged() override;
    bool GetRelativeToRigidbodyPose(const Transform& colliderTransform, const Transform& bodyTransform,
                                    PhysicsKit::Pose& pose) override;
    void TransformChanged(int changeMask) override;
    void SetPoseFromTransform() override;
    PhysicsKit::CCDSkeleton* CreateCCDSkeleton(float scale) override;

    // The reference points into the collider, so it shows later SetSize calls and must not outlive
    // the object. GetCenter works the same way.
    const Vector3f& GetSize() const { return m_Size; }
    void SetSize(const Vector3f& size);
    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center);
    // Half the size in world units.
    Vector3f GetWorldHalfExtents() const;

private:
    Vector3f m_Center;
    // Full edge lengths in local units, while GetWorldHalfExtents gives halves. A size of 2 on an
    // axis with lossy scale -3 gives a half extent of 3, since the sign of the scale is dropped.
    Vector3f m_Size;
};

// A sphere cannot be stretched, so an uneven scale has to be reduced to one number before the kit
// sees it.
class SphereCollider : public Collider
{
public:
    static constexpr ClassID kClassID = ClassID::SphereCollider;
    static const char* GetClassStringStatic() { return "SphereCollider"; }
    static const char* GetTypeString() { return "SphereCollider"; }
    SphereCollider(MemoryLabel label, ObjectCreationMode creationMode);
    ~SphereCollider() override;
    int GetClassID() const override { return kClassID; }
    void Reset() override;
    void ResetWithContext() override;
    void AwakeAfterLoad(AwakeFromLoadMode awakeMode) override;
    KAVIO_COLLIDER_OBJECT_SLOTS()

    AABB GetBounds() override;
    void Create(Rigidbody* ignore) override;
    void ScaleChanged() override;
    bool GetRelativeToRigidbodyPose(const Transform& colliderTransform, const Transform& bodyTransform,
                                    PhysicsKit::Pose& pose) override;
    void TransformChanged(int changeMask) override;
    void SetPoseFromTransform() override;
    PhysicsKit::CCDSkeleton* CreateCCDSkeleton(float scale) override;

    float GetRadius() const { return m_Radius; }
    void SetRadius(float radius);
    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center);
    // One radius for all three axes, derived from the current lossy scale, so it can change
    // without any call to SetRadius.
    float GetWorldRadius() const;

private:
    // Has no initial value here, so the constructor must set it before anything reads it. The same
    // goes for the plain number fields of the capsule and the ray.
    float m_Radius;
    Vector3f m_Center;
};

// Needs a rotation of its own on top of the transform's, because the chosen axis need not be the
// one along which the kit builds its capsule.
class CapsuleCollider : public Collider
{
public:
    static constexpr ClassID kClassID = ClassID::CapsuleCollider;
    static const char* GetClassStringStatic() { return "CapsuleCollider"; }
    static const char* GetTypeString() { return "CapsuleCollider"; }
    CapsuleCollider(MemoryLabel label, ObjectCreationMode creationMode);
    ~CapsuleCollider() override;
    int GetClassID() const override { return kClassID; }
    void Reset() override;
    void ResetWithContext() override;
    void AwakeAfterLoad(AwakeFromLoadMode awakeMode) override;
    KAVIO_COLLIDER_OBJECT_SLOTS()

    AABB GetBounds() override;
    void Create(Rigidbody* ignore) override;
    void ScaleChanged() override;
    bool GetRelativeToRigidbodyPose(const Transform& colliderTransform, const Transform& bodyTransform,
                                    PhysicsKit::Pose& pose) override;
    void TransformChanged(int changeMask) override;
    void SetPoseFromTransform() override;
    PhysicsKit::CCDSkeleton* CreateCCDSkeleton(float scale) override;

    float GetRadius() const { return m_Radius; }
    void SetRadius(float radius);
    float GetHeight() const { return m_Height; }
    void SetHeight(float height);
    int GetDirection() const { return m_Direction; }
    void SetDirection(int direction);
    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center);
    // The kit's radius and cylinder height from the lossy scale.
    float GetWorldRadius() const;
    // Length of the straight part between the two round caps, not the length of the whole capsule.
    float GetWorldCylinderHeight() const;

private:
    // The capsule's frame in the world: the centre through the transform,
    // the transform's rotation turned onto the direction.
    void GetWorldFrame(Vector3f& position, Quaternionf& rotation) const;

    float m_Radius;
    float m_Height;
    // Number of the local axis the capsule lies along. GetWorldFrame turns the transform's
    // rotation by it, so a change alters the shape's pose and not only its size.
    int m_Direction;
    Vector3f m_Center;
};

// Has a length but no radius to set, and unlike the other three it overrides no CreateCCDSkeleton.
// Rigidbody::UpdateMassDistribution recognises this type by its class ID and leaves its shapes out
// when it looks for shapes that carry mass.
class RaycastCollider : public Collider
{
public:
    static constexpr ClassID kClassID = ClassID::RaycastCollider;
    static const char* GetClassStringStatic() { return "RaycastCollider"; }
    static const char* GetTypeString() { return "RaycastCollider"; }
    RaycastCollider(MemoryLabel label, ObjectCreationMode creationMode);
    ~RaycastCollider() override;
    int GetClassID() const override { return kClassID; }
    void Reset() override;
    void ResetWithContext() override;
    void AwakeAfterLoad(AwakeFromLoadMode awakeMode) override;
    KAVIO_COLLIDER_OBJECT_SLOTS()

    void Create(Rigidbody* ignore) override;
    void ScaleChanged() override;
    bool GetRelativeToRigidbodyPose(const Transform& colliderTransform, const Transform& bodyTransform,
                                    PhysicsKit::Pose& pose) override;
    void TransformChanged(int changeMask) override;
    void SetPoseFromTransform() override;

    float GetLength() const { return m_Length; }
    void SetLength(float length);
    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center);
    float GetWorldLength() const;

private:
    // The ray needs its own frame for the same reason as the capsule: the shape's axis has to be
    // turned onto the ray's direction.
    void GetWorldFrame(Vector3f& position, Quaternionf& rotation) const;

    Vector3f m_Center;
    float m_Length;
};

// Hand the classes to the class table (PhysicsModule.cpp calls them).
void RegisterBoxColliderClass();
void RegisterSphereColliderClass();
void RegisterCapsuleColliderClass();
void RegisterRaycastColliderClass();
