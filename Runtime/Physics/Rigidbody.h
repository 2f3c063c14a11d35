#pragma once

// Rigidbody (class 54, base Component): puts its game object under physical
// simulation. It owns one kit body (an actor with a body, from the first
// AwakeAfterLoad to destruction) in the main scene while its game object is
// active and in the inactive scene otherwise; the colliders on the game
// object and below it put their shapes on that actor. The stored settings
// (mass, drag, gravity, kinematic, interpolation, frozen axes, collision
// detection) are kept in step with the kit; transform changes made by
// scripts or animation move the body (a kinematic one by targets); the
// fixed step writes the simulated pose back (PhysicsStep.cpp).
//
// Most operations need the body (they are called after AwakeAfterLoad);
// the message handlers and the collision-detection switch do nothing
// without it. Main thread only.

#include "Runtime/Core/GameObjects/Component.h"
#include "Runtime/Core/GameObjects/RootMotionData.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Physics/PhysicsManager.h"

namespace PhysicsKit
{
class Actor;
}

class Rigidbody : public Kavio::Component
{
public:
    static constexpr ClassID kClassID = ClassID::Rigidbody;
    static const char* GetClassStringStatic() { return "Rigidbody"; }
    static const char* GetTypeString() { return "Rigidbody"; }

    enum Constraint
    {
        kFreezePositionX = 0x2,
        kFreezePositionY = 0x4,
        kFreezePositionZ = 0x8,
        kFreezeRotationX = 0x10,
        kFreezeRotationY = 0x20,
        kFreezeRotationZ = 0x40,
        kFreezeRotation = 0x70,
        kFreezeAll = 0x7E
    };

    Rigidbody(MemoryLabel label, ObjectCreationMode creationMode);
    ~Rigidbody() override;

    int GetClassID() const override { return kClassID; }
    void AwakeAfterLoad(AwakeFromLoadMode awakeMode) override;
    // A mass not above 1e-7 (NaN too) becomes 1e-7.
    void CheckConsistency() override;
    void Reset() override;
    void OnMessageMaskChanged(uint32_t mask) override;
    void Deactivate(DeactivateMode deactivateMode) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Life cycle.
    void Create(bool active);
    void ReleaseActor(bool reattachColliders);
    void UpdateSortingDepth();
    void UpdateInterpolationNode();
    void SetActorPoseFromTransform();

    // Pose.
    Vector3f GetPosition() const;
    Quaternionf GetRotation() const;
    void SetPosition(const Vector3f& position);
    void SetRotation(const Quaternionf& rotation);
    void MovePosition(const Vector3f& position);
    void MoveRotation(const Quaternionf& rotation);

    // Velocities (angular in radians per second).
    Vector3f GetVelocity() const;
    void SetVelocity(const Vector3f& velocity);
    Vector3f GetAngularVelocity() const;
    void SetAngularVelocity(const Vector3f& velocity);
    Vector3f GetPointVelocity(const Vector3f& worldPoint) const;
    Vector3f GetRelativePointVelocity(const Vector3f& localPoint) const;

    // Forces; nothing for a kinematic body. Modes: 0 force, 1 impulse, 2
    // velocity change, 3 and 4 their smoothed forms, 5 acceleration.
    void AddForce(const Vector3f& force, int mode);
    void AddRelativeForce(const Vector3f& force, int mode);
    void AddTorque(const Vector3f& torque, int mode);
    void AddRelativeTorque(const Vector3f& torque, int mode);
    void AddForceAtPosition(const Vector3f& force, const Vector3f& position, int mode);
    void AddExplosionForce(float force, const Vector3f& position, float radius, float upwardsModifier, int mode);

    // Mass.
    void SetMass(float mass);
    float GetMass() const;
    void SetDensity(float density);
    void SetCenterOfMass(const Vector3f& centre);
    Vector3f GetCenterOfMass() const;
    Vector3f GetWorldCenterOfMass() const;
    // "Inertia tensor must be larger then zero in all coordinates." below
    // 1.1920929e-7 in any component.
    void SetInertiaTensor(const Vector3f& inertia);
    Vector3f GetInertiaTensor() const;
    void SetInertiaTensorRotation(const Quaternionf& rotation);
    Quaternionf GetInertiaTensorRotation() const;
    void UpdateMassDistribution();

    // Settings.
    void SetDrag(float drag);
    float GetDrag() const;
    void SetAngularDrag(float drag);
    float GetAngularDrag() const;
    void SetUseGravity(bool use);
    bool GetUseGravity() const;
    void SetIsKinematic(bool kinematic);
    bool GetIsKinematic() const;
    void SetConstraints(int constraints);
    int GetConstraints() const;
    void SetFreezeRotation(bool freeze);
    bool GetFreezeRotation() const;
    void SetCollisionDetectionMode(int mode);
    int GetCollisionDetectionMode() const { return m_CollisionDetection; }
    void SetInterpolation(int mode);
    int GetInterpolation() const { return m_Interpolate; }

    // A point's closest point on the bounds of the body's shapes (the mass
    // centre without shapes) and its squared distance.
    void ClosestPointOnBounds(const Vector3f& position, Vector3f& point, float& squaredDistance) const;

    // The body's shapes swept along a unit direction (infinite distance:
    // 1e6) against the scene's other shapes: the closest hit, or every hit
    // in the kit's order into one shared vector (PhysicsQueries.cpp). False
    // and nothing without a kit actor.
    bool SweepTest(const Vector3f& direction, float distance, RaycastHit& hit);
    const std::vector<RaycastHit>& SweepTestAll(const Vector3f& direction, float distance);
    // The message handlers.
    void TransformChanged(int changeMask);
    void ApplyAnimatorMotion(RootMotionData& motion);

    // For other parts of 3D physics.
    PhysicsKit::Actor* GetActor() const { return m_Actor; }
    bool IsInMainScene() const { return m_InMainScene; }
    bool IsKinematicDriven() const { return m_KinematicDriven; }
    RigidbodyInterpolationNode* GetInterpolationNode() const { return m_InterpolationNode; }
    RigidbodyListNode& GetDepthNode() { return m_DepthNode; }
    float GetStoredMass() const { return m_Mass; }

private:
    void ApplyConstraints(int constraints);

    float m_Mass;
    float m_Drag;
    float m_AngularDrag;
    bool m_UseGravity;
    bool m_IsKinematic;
    uint8_t m_Interpolate;
    int m_Constraints;
    int m_CollisionDetection;

    PhysicsKit::Actor* m_Actor = nullptr;
    bool m_InMainScene = false;
    bool m_AutomaticMassDistribution = true;
    int m_AppliedCollisionDetection = 0;
    bool m_KinematicDriven = false;
    RigidbodyInterpolationNode* m_InterpolationNode = nullptr;
    RigidbodyListNode m_DepthNode;
};

// Hands the class to the class table (PhysicsModule.cpp calls it).
void RegisterRigidbodyClass();
