#pragma once

// WheelCollider (class 146, base Collider): a vehicle wheel, a wheel shape
// of the kit on the actor of the nearest rigidbody (never a static actor)
// with a spring-damper suspension, a forward and a sideways tire friction
// curve, and the motor torque, brake torque and steer angle scripts give
// it (kept only in the kit shape). Every change to a live wheel wakes the
// vehicle. No material, never a trigger. Main thread only.

#include "Runtime/Physics/Joints.h"
#include "Runtime/Physics/PrimitiveColliders.h"

struct WheelFrictionCurve
{
    float extremumSlip = 1.0f;
    float extremumValue = 0.02f;
    float asymptoteSlip = 2.0f;
    float asymptoteValue = 0.01f;
    float stiffnessFactor = 1000000.0f;

    static const char* GetTypeString() { return "WheelFrictionCurve"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
    bool operator==(const WheelFrictionCurve& other) const = default;
};

// What the wheel stands on (GetGroundHit): the kit's contact words, then the
// collider met.
struct WheelHit
{
    Vector3f point;
    Vector3f normal;
    Vector3f forwardDir;
    Vector3f sidewaysDir;
    float force = 0.0f;
    float forwardSlip = 0.0f;
    float sidewaysSlip = 0.0f;
    Collider* collider = nullptr;
};

class WheelCollider : public Collider
{
public:
    static constexpr ClassID kClassID = ClassID::WheelCollider;
    static const char* GetClassStringStatic() { return "WheelCollider"; }
    static const char* GetTypeString() { return "WheelCollider"; }
    WheelCollider(MemoryLabel label, ObjectCreationMode creationMode);
    ~WheelCollider() override;
    int GetClassID() const override { return kClassID; }
    void Reset() override;
    void ResetWithContext() override;
    void AwakeAfterLoad(AwakeFromLoadMode awakeMode) override;
    KAVIO_COLLIDER_OBJECT_SLOTS()

    bool SupportsMaterial() const override { return false; }
    void Create(Rigidbody* ignore) override;
    void ScaleChanged() override;
    bool GetRelativeToRigidbodyPose(const Transform& colliderTransform, const Transform& bodyTransform,
                                    PhysicsKit::Pose& pose) override;
    void TransformChanged(int changeMask) override;
    void SetPoseFromTransform() override;

    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center);
    float GetRadius() const { return m_Radius; }
    void SetRadius(float radius);
    float GetSuspensionDistance() const { return m_SuspensionDistance; }
    void SetSuspensionDistance(float distance);
    const JointSpring& GetSuspensionSpring() const { return m_SuspensionSpring; }
    void SetSuspensionSpring(const JointSpring& spring);
    float GetMass() const { return m_Mass; }
    void SetMass(float mass);
    const WheelFrictionCurve& GetForwardFriction() const { return m_ForwardFriction; }
    void SetForwardFriction(const WheelFrictionCurve& curve);
    const WheelFrictionCurve& GetSidewaysFriction() const { return m_SidewaysFriction; }
    void SetSidewaysFriction(const WheelFrictionCurve& curve);
    void SetMotorTorque(float torque);
    float GetMotorTorque() const;
    void SetBrakeTorque(float torque);
    float GetBrakeTorque() const;
    // Degrees.
    void SetSteerAngle(float degrees);
    float GetSteerAngle() const;
    float GetRpm() const;
    bool IsGrounded() const;
    bool GetGroundHit(WheelHit& hit) const;

    // World-scaled by the lossy scale's y only, never below 0.00001.
    float GetWorldRadius() const;
    float GetWorldSuspensionDistance() const;

private:
    void WakeVehicle();

    Vector3f m_Center;
    JointSpring m_SuspensionSpring;
    WheelFrictionCurve m_ForwardFriction;
    WheelFrictionCurve m_SidewaysFriction;
    float m_Radius = 1.0f;
    float m_SuspensionDistance = 0.1f;
    float m_Mass = 1.0f;
};

void RegisterWheelColliderClass();
