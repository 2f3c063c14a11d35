#pragma once

// The five concrete 2D joints (base AnchoredJoint2D, Joint2D.h), each
// filling one library definition:
//   DistanceJoint2D (232): the anchors kept at a distance, or only at most
//     that far apart (a rope);
//   SpringJoint2D (231): a damped spring of a rest length (frequency 0: a
//     rigid rod);
//   HingeJoint2D (233): the bodies turn about the common anchor, with an
//     optional motor and angle limits;
//   SliderJoint2D (234): the connected body slides along a direction fixed
//     in the own body without turning, with an optional motor and
//     translation limits;
//   WheelJoint2D (235): a wheel sprung along a direction of the own body,
//     turning freely or under a motor; only with a connected body.
// Angles are degrees here and radians in the library (x 0.017453292 in,
// x 57.29578 out; the slider's motor and joint speeds take the same factors
// although it moves along a line). Setters clamp as the consistency checks
// do (the wheel's motor and suspension setters store as given). Limits reach
// the library ordered, lower first, at creation and when set on a live
// joint; the stored values keep their order. Readings of a joint that does
// not exist are 0. Main thread only.

#include "Runtime/Physics2D/Joint2D.h"

// Speed (degrees per second for the hinge and wheel) and maximum force or
// torque of a motor.
struct JointMotor2D
{
    float m_MotorSpeed = 0.0f;
    float m_MaximumMotorForce = 10000.0f;

    static const char* GetTypeString() { return "JointMotor2D"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_MotorSpeed, "m_MotorSpeed");
        transfer.Transfer(m_MaximumMotorForce, "m_MaximumMotorForce");
    }
};

// Degrees.
struct JointAngleLimit2D
{
    float m_LowerAngle = 0.0f;
    float m_UpperAngle = 359.0f;

    static const char* GetTypeString() { return "JointAngleLimit2D"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_LowerAngle, "m_LowerAngle");
        transfer.Transfer(m_UpperAngle, "m_UpperAngle");
    }
};

// World units.
struct JointTranslationLimits2D
{
    float m_LowerTranslation = 0.0f;
    float m_UpperTranslation = 0.0f;

    static const char* GetTypeString() { return "JointTranslationLimits2D"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_LowerTranslation, "m_LowerTranslation");
        transfer.Transfer(m_UpperTranslation, "m_UpperTranslation");
    }
};

// Type version 2: the axis as an angle in degrees in the own body's frame.
// Version 1 stored the axis as the vector "m_LocalAxis"; it reads as its
// angle, 90 (the y axis) for a non-finite one.
struct JointSuspension2D
{
    float m_DampingRatio = 0.7f;
    float m_Frequency = 2.0f;
    float m_Angle = 90.0f;

    static const char* GetTypeString() { return "JointSuspension2D"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

class DistanceJoint2D : public AnchoredJoint2D
{
public:
    static constexpr ClassID kClassID = ClassID::DistanceJoint2D;
    static const char* GetClassStringStatic() { return "DistanceJoint2D"; }
    static const char* GetTypeString() { return "DistanceJoint2D"; }

    DistanceJoint2D(MemoryLabel label, ObjectCreationMode creationMode);

    void CheckConsistency() override;
    void Reset() override;
    int GetClassID() const override { return kClassID; }
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void Create() override;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    float GetDistance() const { return m_Distance; }
    // Clamped to [0.005, 1000000]; a live joint takes the length in place.
    void SetDistance(float distance);
    bool GetMaxDistanceOnly() const { return m_MaxDistanceOnly; }
    // A change re-creates a live joint as the other kind.
    void SetMaxDistanceOnly(bool maxOnly);

private:
    float m_Distance = 1.0f;
    bool m_MaxDistanceOnly = false;
};

class SpringJoint2D : public AnchoredJoint2D
{
public:
    static constexpr ClassID kClassID = ClassID::SpringJoint2D;
    static const char* GetClassStringStatic() { return "SpringJoint2D"; }
    static const char* GetTypeString() { return "SpringJoint2D"; }

    SpringJoint2D(MemoryLabel label, ObjectCreationMode creationMode);

    void CheckConsistency() override;
    void Reset() override;
    int GetClassID() const override { return kClassID; }
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void Create() override;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    float GetDistance() const { return m_Distance; }
    // [0.005, 1000000].
    void SetDistance(float distance);
    float GetDampingRatio() const { return m_DampingRatio; }
    // [0, 1].
    void SetDampingRatio(float ratio);
    float GetFrequency() const { return m_Frequency; }
    // [0, 1000000].
    void SetFrequency(float frequency);

private:
    void ApplySpring();

    float m_Distance = 1.0f;
    float m_DampingRatio = 0.0f;
    float m_Frequency = 1.0f;
};

class HingeJoint2D : public AnchoredJoint2D
{
public:
    static constexpr ClassID kClassID = ClassID::HingeJoint2D;
    static const char* GetClassStringStatic() { return "HingeJoint2D"; }
    static const char* GetTypeString() { return "HingeJoint2D"; }

    HingeJoint2D(MemoryLabel label, ObjectCreationMode creationMode);

    void CheckConsistency() override;
    void Reset() override;
    int GetClassID() const override { return kClassID; }
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void Create() override;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    bool GetUseMotor() const { return m_UseMotor; }
    void SetUseMotor(bool use);
    bool GetUseLimits() const { return m_UseLimits; }
    void SetUseLimits(bool use);
    const JointMotor2D& GetMotor() const { return m_Motor; }
    // Clamped; turns the motor on.
    void SetMotor(const JointMotor2D& motor);
    const JointAngleLimit2D& GetLimits() const { return m_AngleLimits; }
    // Clamped each on its own; turns the limits on.
    void SetLimits(const JointAngleLimit2D& limits);

    int GetLimitState() const;
    float GetReferenceAngle() const;
    float GetJointAngle() const;
    float GetJointSpeed() const;
    float GetMotorTorque(float timeStep) const;

private:
    bool m_UseMotor = false;
    JointMotor2D m_Motor;
    bool m_UseLimits = false;
    JointAngleLimit2D m_AngleLimits;
};

class SliderJoint2D : public AnchoredJoint2D
{
public:
    static constexpr ClassID kClassID = ClassID::SliderJoint2D;
    static const char* GetClassStringStatic() { return "SliderJoint2D"; }
    static const char* GetTypeString() { return "SliderJoint2D"; }

    SliderJoint2D(MemoryLabel label, ObjectCreationMode creationMode);

    void CheckConsistency() override;
    void Reset() override;
    int GetClassID() const override { return kClassID; }
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void Create() override;

    // Class version 2; data of version 1 measured the angle from the y axis
    // (it reads as 90 more).
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    float GetAngle() const { return m_Angle; }
    // [-1000000, 1000000]; re-creates a live joint.
    void SetAngle(float angle);
    bool GetUseMotor() const { return m_UseMotor; }
    void SetUseMotor(bool use);
    bool GetUseLimits() const { return m_UseLimits; }
    void SetUseLimits(bool use);
    const JointMotor2D& GetMotor() const { return m_Motor; }
    void SetMotor(const JointMotor2D& motor);
    const JointTranslationLimits2D& GetLimits() const { return m_TranslationLimits; }
    void SetLimits(const JointTranslationLimits2D& limits);

    int GetLimitState() const;
    float GetReferenceAngle() const;
    float GetJointTranslation() const;
    float GetJointSpeed() const;
    float GetMotorForce(float timeStep) const;

private:
    float m_Angle = 0.0f;
    bool m_UseMotor = false;
    JointMotor2D m_Motor;
    bool m_UseLimits = false;
    JointTranslationLimits2D m_TranslationLimits;
};

class WheelJoint2D : public AnchoredJoint2D
{
public:
    static constexpr ClassID kClassID = ClassID::WheelJoint2D;
    static const char* GetClassStringStatic() { return "WheelJoint2D"; }
    static const char* GetTypeString() { return "WheelJoint2D"; }

    WheelJoint2D(MemoryLabel label, ObjectCreationMode creationMode);

    void CheckConsistency() override;
    void Reset() override;
    int GetClassID() const override { return kClassID; }
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    // Only with a connected rigid body on an active game object.
    void Create() override;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    const JointSuspension2D& GetSuspension() const { return m_Suspension; }
    // Stored as given; re-creates a live joint.
    void SetSuspension(const JointSuspension2D& suspension);
    bool GetUseMotor() const { return m_UseMotor; }
    void SetUseMotor(bool use);
    const JointMotor2D& GetMotor() const { return m_Motor; }
    // Stored as given (the consistency check clamps it); turns the motor on.
    // The library never takes a negative maximum torque.
    void SetMotor(const JointMotor2D& motor);

    float GetJointTranslation() const;
    float GetJointSpeed() const;
    float GetMotorTorque(float timeStep) const;

private:
    JointSuspension2D m_Suspension;
    bool m_UseMotor = false;
    JointMotor2D m_Motor;
};

void RegisterClass_DistanceJoint2D();
void RegisterClass_SpringJoint2D();
void RegisterClass_HingeJoint2D();
void RegisterClass_SliderJoint2D();
void RegisterClass_WheelJoint2D();
