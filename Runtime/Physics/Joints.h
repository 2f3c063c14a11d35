#pragma once

// The joints over the kit's: HingeJoint (class 59, one rotation about the
// axis with a motor, a spring and angle limits, on the kit's revolute
// joint), FixedJoint (class 138, every motion locked, on the kit's
// six-degree-of-freedom joint) and SpringJoint (class 145, the anchors kept
// within a distance range by a spring, on the kit's distance joint). Angles
// are degrees here and radians in the kit. Main thread only.

#include "Runtime/Physics/Joint.h"

namespace PhysicsKit
{
struct RevoluteJointDesc;
}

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

// The kit's revolute limits from a hinge's (Algorithms of the hinge: the
// clamp with its error, radians, the swap).
void ConvertHingeLimits(const JointLimits& limits, PhysicsKit::RevoluteJointDesc& desc);
float JointDegreesToRadians(float degrees);
float JointRadiansToDegrees(float radians);

void RegisterHingeJointClass();
void RegisterFixedJointClass();
void RegisterSpringJointClass();
