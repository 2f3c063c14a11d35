#pragma once

// Rigidbody2D (class 50, base Component): puts its game object under the 2D
// world. It owns one library body (never static: dynamic, or kinematic) from
// Create (AwakeAfterLoad on an active game object, or a joint asking) until
// Cleanup (deactivation, destruction); settings change that body in place,
// nothing rebuilds it. The mass is the one it is told, never the fixtures'
// area. Transform changes that the physics did not make itself teleport the
// body; MovePosition and MoveRotation move it kinematically over the next
// step. The manager (Physics2DManager.h) writes awake bodies back into their
// Transforms after each step and interpolates them between steps.
//
// Angles cross the scripting boundary in degrees and are radians on the body
// (x 0.017453292, x 57.29578). Out-of-range values are clamped silently.
// Without a body, getters answer the stored field, the Transform's value or
// zero, and setters of stored fields keep the value for the body made later.
// Main thread only.

#include "Runtime/Core/GameObjects/Component.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector2.h"

class b2Body;
class Rigidbody2D;
struct RootMotionData;

// A link of one of the manager's intrusive lists (its head has no owner).
struct Rigidbody2DLink
{
    Rigidbody2DLink* previous = nullptr;
    Rigidbody2DLink* next = nullptr;
    Rigidbody2D* owner = nullptr;

    bool IsLinked() const { return next != nullptr; }
    void Unlink()
    {
        if (!next)
            return;
        previous->next = next;
        next->previous = previous;
        previous = next = nullptr;
    }
};

class Rigidbody2D : public Kavio::Component
{
public:
    static constexpr ClassID kClassID = ClassID::Rigidbody2D;
    static const char* GetClassStringStatic() { return "Rigidbody2D"; }
    static const char* GetTypeString() { return "Rigidbody2D"; }

    enum InterpolationMode : uint8_t
    {
        kNoInterpolation = 0,
        kInterpolate = 1,
        kExtrapolate = 2
    };
    enum SleepingMode : uint8_t
    {
        kNeverSleep = 0,
        kStartAwake = 1,
        kStartAsleep = 2
    };
    enum CollisionDetectionMode : uint8_t
    {
        kDiscrete = 0,
        kContinuous = 1
    };

    // The pose before the last step and the kinematic-move state, with the
    // link of the manager's interpolation list.
    struct InterpolationInfo
    {
        Rigidbody2DLink link;
        Vector3f m_Position;
        Quaternionf m_Rotation;
        Vector2f m_SavedVelocity;
        float m_SavedAngularVelocity = 0.0f; // radians per second
        bool m_SettingTransform = false;
        bool m_PoseValid = false;
        bool m_MovePositionPending = false;
        bool m_MoveRotationPending = false;
    };

    Rigidbody2D(MemoryLabel label, ObjectCreationMode creationMode);
    ~Rigidbody2D() override;

    void AwakeAfterLoad(AwakeFromLoadMode awakeMode) override;
    void CheckConsistency() override;
    void Reset() override;
    int GetClassID() const override { return kClassID; }
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    // Cleanup.
    void Deactivate(DeactivateMode deactivateMode) override;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // The body's life.
    void Create();
    void Cleanup();
    b2Body* GetBody() const { return m_Body; }
    void UpdateMassData();

    // Notifications (the message handlers).
    void TransformChanged(int changeMask);
    void ApplyRootMotion(RootMotionData& motion);

    // Kinematic moves over the next step, and their ends after it.
    void MovePosition(const Vector2f& target);
    void MoveRotation(float targetRadians);
    void FinishMovePosition();
    void FinishMoveRotation();

    // Pose mapping.
    void GetTransformPose(Vector2f& position, float& angle) const;
    Vector3f GetPosition3D() const;
    Quaternionf GetRotation3D() const;
    void RecordPreviousPose();
    void ResetInvalidPose();
    void RecreateJoints();
    // Rebuilds the enabled colliders on active game objects at and below
    // this one (the awakening of an instantiated copy).
    void RecreateColliders();

    InterpolationInfo& GetInterpolationInfo() { return m_InterpolationInfo; }
    Rigidbody2DLink& GetBucketLink() { return m_BucketLink; }

    // Stored fields and the scripting API's operations (degrees where the
    // API has degrees).
    float GetMass() const { return m_Mass; }
    void SetMass(float mass);
    float GetDrag() const { return m_LinearDrag; }
    void SetDrag(float drag);
    float GetAngularDrag() const { return m_AngularDrag; }
    void SetAngularDrag(float drag);
    float GetGravityScale() const { return m_GravityScale; }
    void SetGravityScale(float scale);
    bool GetFixedAngle() const { return m_FixedAngle; }
    void SetFixedAngle(bool fixedAngle);
    bool GetIsKinematic() const { return m_IsKinematic; }
    void SetIsKinematic(bool kinematic);
    int GetInterpolation() const { return m_Interpolate; }
    void SetInterpolation(int mode);
    int GetSleepMode() const { return m_SleepingMode; }
    void SetSleepMode(int mode);
    int GetCollisionDetectionMode() const { return m_CollisionDetection; }
    void SetCollisionDetectionMode(int mode);

    Vector2f GetPosition() const;
    void SetPosition(const Vector2f& position);
    float GetRotation() const;
    void SetRotation(float degrees);
    Vector2f GetVelocity() const;
    void SetVelocity(const Vector2f& velocity);
    float GetAngularVelocity() const;
    void SetAngularVelocity(float degreesPerSecond);
    Vector2f GetCenterOfMass() const;
    void SetCenterOfMass(const Vector2f& center);
    Vector2f GetWorldCenterOfMass() const;
    float GetInertia() const;
    void SetInertia(float inertia);
    bool IsSleeping() const;
    bool IsAwake() const { return !IsSleeping(); }
    void Sleep();
    void WakeUp();
    bool GetSimulated() const;
    void SetSimulated(bool simulated);
    // Mode 0 a force, any other an impulse; both wake the body.
    void AddForce(const Vector2f& force, int mode);
    void AddRelativeForce(const Vector2f& force, int mode);
    void AddForceAtPosition(const Vector2f& force, const Vector2f& position, int mode);
    void AddTorque(float torque, int mode);
    Vector2f GetPoint(const Vector2f& point) const;
    Vector2f GetRelativePoint(const Vector2f& point) const;
    Vector2f GetVector(const Vector2f& vector) const;
    Vector2f GetRelativeVector(const Vector2f& vector) const;
    Vector2f GetPointVelocity(const Vector2f& point) const;
    Vector2f GetRelativePointVelocity(const Vector2f& point) const;

private:
    float m_Mass;
    float m_LinearDrag;
    float m_AngularDrag;
    float m_GravityScale;
    bool m_FixedAngle;
    bool m_IsKinematic;
    uint8_t m_Interpolate;
    uint8_t m_SleepingMode;
    uint8_t m_CollisionDetection;

    b2Body* m_Body = nullptr;
    InterpolationInfo m_InterpolationInfo;
    Rigidbody2DLink m_BucketLink;
    Vector2f m_CenterOfMass;
    float m_Inertia = 1.0f;
    bool m_UseCustomMassDistribution = false;
};

// The first Rigidbody2D of the game object, else of the nearest ancestor,
// that is not `excluded` and whose game object is active; null when none.
Rigidbody2D* FindAttachedRigidbody2D(Kavio::GameObject& gameObject, const Rigidbody2D* excluded);
// Both components into [-1000000, 1000000].
Vector2f ClampVector2f(const Vector2f& value);

void RegisterClass_Rigidbody2D();
void InitializeClass_Rigidbody2D();
