#pragma once

// The joints over the kit's: HingeJoint (class 59, one rotation about the
// axis with a motor, a spring and angle limits, on the kit's revolute
// joint), FixedJoint (class 138, every motion locked, on the kit's
// six-degree-of-freedom joint) and SpringJoint (class 145, the anchors kept
// within a distance range by a spring, on the kit's distance joint) and
// ConfigurableJoint (class 153, the six-degree-of-freedom joint's fields on
// it). Angles
// are degrees here and radians in the kit. Main thread only.

#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Physics/Joint.h"

namespace PhysicsKit
{
struct RevoluteJointDesc;
struct D6JointDesc;
} // namespace PhysicsKit

// Degrees. The two hardness values are not stored.
struct JointLimits
{
    float min = 0.0f;
    float minBounce = 0.0f;
    float minHardness = 0.0f;
    float max = 0.0f;
    float maxBounce = 0.0f;
    float maxHardness = 0.0f;

    static const char* GetTypeString() { return "JointLimits"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct JointSpring
{
    float spring = 0.0f;
    float damper = 0.0f;
    float targetPosition = 0.0f; // degrees

    static const char* GetTypeString() { return "JointSpring"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct JointMotor
{
    float targetVelocity = 0.0f; // degrees per second
    float force = 0.0f;
    int freeSpin = 0;

    static const char* GetTypeString() { return "JointMotor"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// A soft limit: "limit" (degrees for angles), "bounciness", "spring",
// "damper".
struct SoftJointLimit
{
    float limit = 0.0f;
    float bounciness = 0.0f;
    float spring = 0.0f;
    float damper = 0.0f;

    static const char* GetTypeString() { return "SoftJointLimit"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// A drive (version 2: data of version 1 whose mode is 1 reads with the
// largest float as its maximum force).
struct JointDrive
{
    int mode = 0;
    float positionSpring = 0.0f;
    float positionDamper = 0.0f;
    float maximumForce = 3.4028235e38f;

    static const char* GetTypeString() { return "JointDrive"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

class HingeJoint : public Joint
{
public:
    static constexpr ClassID kClassID = ClassID::HingeJoint;
    static const char* GetClassStringStatic() { return "HingeJoint"; }
    static const char* GetTypeString() { return "HingeJoint"; }

    HingeJoint(MemoryLabel label, ObjectCreationMode creationMode);
    int GetClassID() const override { return kClassID; }
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void SetEnableCollision(bool enable) override;
    void Create() override;
    void ApplyFrames(int which) override;

    // Limits outside [-360, 360] reach the kit clamped, with "Joint limits
    // for hinge joint out of bounds. Limits need to be between -360 and 360
    // degrees." for each bound corrected; the stored limits keep the values.
    void SetLimits(const JointLimits& limits);
    void SetSpring(const JointSpring& spring);
    void SetMotor(const JointMotor& motor);
    void SetUseLimits(bool use);
    void SetUseMotor(bool use);
    void SetUseSpring(bool use);
    const JointLimits& GetLimits() const { return m_Limits; }
    const JointSpring& GetSpring() const { return m_Spring; }
    const JointMotor& GetMotor() const { return m_Motor; }
    bool GetUseLimits() const { return m_UseLimits; }
    bool GetUseMotor() const { return m_UseMotor; }
    bool GetUseSpring() const { return m_UseSpring; }
    // Degrees and degrees per second; 0 without a kit joint.
    float GetAngle() const;
    float GetVelocity() const;

private:
    void SetRevoluteFlag(uint32_t flag, bool on);

    JointLimits m_Limits;
    JointSpring m_Spring;
    JointMotor m_Motor;
    bool m_UseLimits = false;
    bool m_UseMotor = false;
    bool m_UseSpring = false;
};

class FixedJoint : public Joint
{
public:
    static constexpr ClassID kClassID = ClassID::FixedJoint;
    static const char* GetClassStringStatic() { return "FixedJoint"; }
    static const char* GetTypeString() { return "FixedJoint"; }

    FixedJoint(MemoryLabel label, ObjectCreationMode creationMode);
    int GetClassID() const override { return kClassID; }
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void SetEnableCollision(bool enable) override;
    void Create() override;
    void ApplyFrames(int which) override;
};

class SpringJoint : public Joint
{
public:
    static constexpr ClassID kClassID = ClassID::SpringJoint;
    static const char* GetClassStringStatic() { return "SpringJoint"; }
    static const char* GetTypeString() { return "SpringJoint"; }

    SpringJoint(MemoryLabel label, ObjectCreationMode creationMode);
    int GetClassID() const override { return kClassID; }
    void Reset() override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void SetEnableCollision(bool enable) override;
    void Create() override;
    void ApplyFrames(int which) override;

    // The kit gets the smaller of the two distances as its minimum.
    void SetSpring(float spring);
    void SetDamper(float damper);
    void SetMinDistance(float distance);
    void SetMaxDistance(float distance);
    float GetSpring() const { return m_Spring; }
    float GetDamper() const { return m_Damper; }
    float GetMinDistance() const { return m_MinDistance; }
    float GetMaxDistance() const { return m_MaxDistance; }

private:
    void UpdateKitJoint();

    float m_MinDistance = 0.0f;
    float m_MaxDistance = 0.5f;
    float m_Spring = 2.0f;
    float m_Damper = 0.2f;
};

// CharacterJoint (class 144): the position locked, the twist about the axis
// limited to a range and the swings about the two other axes to a limit
// each, with a rotation drive (slerp) towards a target rotation.
class CharacterJoint : public Joint
{
public:
    static constexpr ClassID kClassID = ClassID::CharacterJoint;
    static const char* GetClassStringStatic() { return "CharacterJoint"; }
    static const char* GetTypeString() { return "CharacterJoint"; }

    CharacterJoint(MemoryLabel label, ObjectCreationMode creationMode);
    int GetClassID() const override { return kClassID; }
    // Twist limits clamped to [-180, 180], swing limits to [0, 180].
    void CheckConsistency() override;
    void Reset() override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void SetEnableCollision(bool enable) override;
    // Also keeps the configuration rotation that turns target rotations into
    // the kit's drive orientation.
    void CalculateWorldFrame(Vector3f& anchor, Vector3f& axis, Vector3f& normal) override;
    void Create() override;
    void ApplyFrames(int which) override;
    virtual void SetSwingAxis(const Vector3f& axis);

    void SetLowTwistLimit(const SoftJointLimit& limit);
    void SetHighTwistLimit(const SoftJointLimit& limit);
    void SetSwing1Limit(const SoftJointLimit& limit);
    void SetSwing2Limit(const SoftJointLimit& limit);
    void SetRotationDrive(const JointDrive& drive);
    // Dropped without a kit joint.
    void SetTargetRotation(const Quaternionf& rotation);
    void SetTargetAngularVelocity(const Vector3f& velocity);
    const SoftJointLimit& GetLowTwistLimit() const { return m_LowTwistLimit; }
    const SoftJointLimit& GetHighTwistLimit() const { return m_HighTwistLimit; }
    const SoftJointLimit& GetSwing1Limit() const { return m_Swing1Limit; }
    const SoftJointLimit& GetSwing2Limit() const { return m_Swing2Limit; }
    const JointDrive& GetRotationDrive() const { return m_RotationDrive; }
    Quaternionf GetTargetRotation() const { return m_TargetRotation; }
    Vector3f GetTargetAngularVelocity() const { return m_TargetAngularVelocity; }
    Vector3f GetSwingAxis() const { return m_SwingAxis; }

private:
    void FillDescriptor(PhysicsKit::D6JointDesc& desc) const;
    void UpdateKitJoint();
    void ApplyDriveOrientation();

    Quaternionf m_TargetRotation = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    Vector3f m_TargetAngularVelocity = Vector3f::zero;
    Quaternionf m_ConfigurationRotation = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    Vector3f m_SwingAxis = Vector3f(0.0f, 1.0f, 0.0f);
    JointDrive m_RotationDrive {0, 50.0f, 5.0f, 20.0f};
    SoftJointLimit m_LowTwistLimit {-20.0f, 0.0f, 0.0f, 0.0f};
    SoftJointLimit m_HighTwistLimit {70.0f, 0.0f, 0.0f, 0.0f};
    SoftJointLimit m_Swing1Limit {40.0f, 0.0f, 0.0f, 0.0f};
    SoftJointLimit m_Swing2Limit {0.0f, 0.0f, 0.0f, 0.0f};
};

// ConfigurableJoint (class 153): the kit's six-degree-of-freedom joint field
// for field: each motion locked (0), limited (1) or free (2), soft limits,
// six drives towards four targets, projection, the frame configured in world
// space or the own transform's, and the two bodies swapped in the kit.
class ConfigurableJoint : public Joint
{
public:
    static constexpr ClassID kClassID = ClassID::ConfigurableJoint;
    static const char* GetClassStringStatic() { return "ConfigurableJoint"; }
    static const char* GetTypeString() { return "ConfigurableJoint"; }

    ConfigurableJoint(MemoryLabel label, ObjectCreationMode creationMode);
    int GetClassID() const override { return kClassID; }
    void Reset() override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void SetEnableCollision(bool enable) override;
    void CalculateWorldFrame(Vector3f& anchor, Vector3f& axis, Vector3f& normal) override;
    void Create() override;
    void ApplyFrames(int which) override;
    virtual void SetSecondaryAxis(const Vector3f& axis);

    // The motions and limits, drives and projection: stored, then a live kit
    // joint (simulating or unbound) is loaded with every field.
    void SetXMotion(int motion) { SetField(m_XMotion, motion); }
    void SetYMotion(int motion) { SetField(m_YMotion, motion); }
    void SetZMotion(int motion) { SetField(m_ZMotion, motion); }
    void SetAngularXMotion(int motion) { SetField(m_AngularXMotion, motion); }
    void SetAngularYMotion(int motion) { SetField(m_AngularYMotion, motion); }
    void SetAngularZMotion(int motion) { SetField(m_AngularZMotion, motion); }
    void SetLinearLimit(const SoftJointLimit& limit) { SetField(m_LinearLimit, limit); }
    void SetLowAngularXLimit(const SoftJointLimit& limit) { SetField(m_LowAngularXLimit, limit); }
    void SetHighAngularXLimit(const SoftJointLimit& limit) { SetField(m_HighAngularXLimit, limit); }
    void SetAngularYLimit(const SoftJointLimit& limit) { SetField(m_AngularYLimit, limit); }
    void SetAngularZLimit(const SoftJointLimit& limit) { SetField(m_AngularZLimit, limit); }
    void SetXDrive(const JointDrive& drive) { SetField(m_XDrive, drive); }
    void SetYDrive(const JointDrive& drive) { SetField(m_YDrive, drive); }
    void SetZDrive(const JointDrive& drive) { SetField(m_ZDrive, drive); }
    void SetAngularXDrive(const JointDrive& drive) { SetField(m_AngularXDrive, drive); }
    void SetAngularYZDrive(const JointDrive& drive) { SetField(m_AngularYZDrive, drive); }
    void SetSlerpDrive(const JointDrive& drive) { SetField(m_SlerpDrive, drive); }
    void SetRotationDriveMode(int mode) { SetField(m_RotationDriveMode, mode); }
    void SetProjectionMode(int mode) { SetField(m_ProjectionMode, mode); }
    void SetProjectionDistance(float distance) { SetField(m_ProjectionDistance, distance); }
    void SetProjectionAngle(float degrees) { SetField(m_ProjectionAngle, degrees); }
    // Stored, then the kit joint made anew (active or not).
    void SetConfiguredInWorldSpace(bool world);
    void SetSwapBodies(bool swap);
    // Stored and handed to a live kit joint.
    void SetTargetPosition(const Vector3f& position);
    void SetTargetRotation(const Quaternionf& rotation);
    void SetTargetVelocity(const Vector3f& velocity);
    void SetTargetAngularVelocity(const Vector3f& velocity);

    int GetXMotion() const { return m_XMotion; }
    int GetYMotion() const { return m_YMotion; }
    int GetZMotion() const { return m_ZMotion; }
    int GetAngularXMotion() const { return m_AngularXMotion; }
    int GetAngularYMotion() const { return m_AngularYMotion; }
    int GetAngularZMotion() const { return m_AngularZMotion; }
    const SoftJointLimit& GetLowAngularXLimit() const { return m_LowAngularXLimit; }
    const SoftJointLimit& GetHighAngularXLimit() const { return m_HighAngularXLimit; }
    const SoftJointLimit& GetLinearLimit() const { return m_LinearLimit; }
    const SoftJointLimit& GetAngularYLimit() const { return m_AngularYLimit; }
    const SoftJointLimit& GetAngularZLimit() const { return m_AngularZLimit; }
    const JointDrive& GetXDrive() const { return m_XDrive; }
    const JointDrive& GetYDrive() const { return m_YDrive; }
    const JointDrive& GetZDrive() const { return m_ZDrive; }
    const JointDrive& GetAngularXDrive() const { return m_AngularXDrive; }
    const JointDrive& GetAngularYZDrive() const { return m_AngularYZDrive; }
    const JointDrive& GetSlerpDrive() const { return m_SlerpDrive; }
    int GetProjectionMode() const { return m_ProjectionMode; }
    Vector3f GetTargetPosition() const { return m_TargetPosition; }
    Quaternionf GetTargetRotation() const { return m_TargetRotation; }
    Vector3f GetTargetVelocity() const { return m_TargetVelocity; }
    Vector3f GetTargetAngularVelocity() const { return m_TargetAngularVelocity; }
    int GetRotationDriveMode() const { return m_RotationDriveMode; }
    float GetProjectionDistance() const { return m_ProjectionDistance; }
    float GetProjectionAngle() const { return m_ProjectionAngle; }
    Vector3f GetSecondaryAxis() const { return m_SecondaryAxis; }
    bool GetConfiguredInWorldSpace() const { return m_ConfiguredInWorldSpace; }
    bool GetSwapBodies() const { return m_SwapBodies; }

private:
    template <class T>
    void SetField(T& field, const T& value)
    {
        field = value;
        UpdateKitJoint();
    }
    void FillDescriptor(PhysicsKit::D6JointDesc& desc) const;
    void UpdateKitJoint();

    int m_XMotion = 2, m_YMotion = 2, m_ZMotion = 2;
    int m_AngularXMotion = 2, m_AngularYMotion = 2, m_AngularZMotion = 2;
    SoftJointLimit m_LinearLimit;
    SoftJointLimit m_LowAngularXLimit, m_HighAngularXLimit;
    SoftJointLimit m_AngularYLimit, m_AngularZLimit;
    JointDrive m_XDrive, m_YDrive, m_ZDrive;
    JointDrive m_AngularYZDrive, m_AngularXDrive, m_SlerpDrive;
    int m_ProjectionMode = 0;
    float m_ProjectionDistance = 0.1f;
    float m_ProjectionAngle = 5.0f;
    int m_RotationDriveMode = 0;
    bool m_ConfiguredInWorldSpace = false;
    bool m_SwapBodies = false;
    Vector3f m_TargetPosition = Vector3f::zero;
    Quaternionf m_TargetRotation = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    Vector3f m_TargetVelocity = Vector3f::zero;
    Vector3f m_TargetAngularVelocity = Vector3f::zero;
    Vector3f m_SecondaryAxis = Vector3f::zero;
};

// The kit's revolute limits from a hinge's (Algorithms of the hinge: the
// clamp with its error, radians, the swap).
void ConvertHingeLimits(const JointLimits& limits, PhysicsKit::RevoluteJointDesc& desc);
float JointDegreesToRadians(float degrees);
float JointRadiansToDegrees(float radians);

void RegisterHingeJointClass();
void RegisterFixedJointClass();
void RegisterSpringJointClass();
void RegisterConfigurableJointClass();
void RegisterCharacterJointClass();
