/*
 * Turns the settings of five 2D joint components into Box2D joints and keeps the two in step. The
 * members hold the settings. Create copies them into a local library definition, and
 * FinalizeCreateJoint receives it as the last step. A setter writes the member first and then, if
 * a joint exists, either pushes the value into it or calls ReCreate where the change needs a newly
 * built joint. Without a joint the member simply waits for the next Create. Transfer moves the
 * members to and from serialized data, and CheckConsistency brings them back into range.
 */
#include "Runtime/Physics2D/Joints2D.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Core/GameObjects/TransferKinds.h"
#include "Runtime/Physics2D/Box2DAdapter.h"
#include "Runtime/Physics2D/Physics2DModule.h"

namespace
{
// The two factors are applied only where values cross into or out of the library; the members stay
// in degrees.
const float kJointDegreesToRadians = 0.017453292f;
const float kJointRadiansToDegrees = 57.29578f;
const float kMinimumDistance = 0.005f;
const float kLargest = 1000000.0f;
// Shortest time step the motor readings accept, so their 1 / timeStep never exceeds about 10000.
const float kMinimumStep = 0.0001f;

// NaN goes to the lower bound.
float ClampTo(float value, float lower, float upper)
{
    // The test has to be value >= lower: a NaN fails it and falls to the lower bound, while
    // std::min and std::max alone could let it through. With bounds 0 and 1, -3 gives 0, 7 gives 1
    // and +infinity gives 1.
    return value >= lower ? std::min(value, upper) : lower;
}

// The speed keeps its sign, which is the direction, while the force is only a magnitude and stops
// at 0. A NaN speed therefore becomes -1000000, not 0, and a NaN force becomes 0.
void ClampMotor(JointMotor2D& motor)
{
    motor.m_MotorSpeed = ClampTo(motor.m_MotorSpeed, -kLargest, kLargest);
    motor.m_MaximumMotorForce = ClampTo(motor.m_MaximumMotorForce, 0.0f, kLargest);
}

// An exponent of all ones: infinite or NaN.
bool IsNonFiniteValue(float value)
{
    return std::isinf(value) || std::isnan(value);
}

// Angle of bodyB minus angle of bodyA, radians (the reference angles).
float RelativeAngle(const b2Body* bodyA, const b2Body* bodyB)
{
    // A null body counts as angle 0, so a joint without a connected body measures against the
    // world. With bodyA at 0.5 and no bodyB the result is -0.5.
    return (bodyB ? bodyB->GetAngle() : 0.0f) - (bodyA ? bodyA->GetAngle() : 0.0f);
}

// The cast is unchecked: JointType must be the type that the same class's Create builds. The
// result is null while no joint exists, so callers test it before use.
template <class JointType>
JointType* LiveJoint(const Joint2D& joint)
{
    return static_cast<JointType*>(joint.GetJoint());
}
} // namespace

template <class TransferFunction>
void JointSuspension2D::Transfer(TransferFunction& transfer)
{
    // The version has to be declared before IsVersionSmallerOrEqual is asked below.
    transfer.SetVersion(2);
    transfer.Transfer(m_DampingRatio, "m_DampingRatio");
    transfer.Transfer(m_Frequency, "m_Frequency");
    if (transfer.IsVersionSmallerOrEqual(1))
    {
        // If the transfer leaves the vector untouched, atan2(0, 0) gives an angle of 0.
        Vector2f axis(0.0f, 0.0f);
        transfer.Transfer(axis, "m_LocalAxis");
        // The check comes first because atan2 passes a NaN on and turns infinities into an
        // arbitrary-looking angle. A finite axis goes from radians to a fraction of a turn to
        // degrees: (0, 1) gives 1.5708, then 0.25, then 90.
        if (IsNonFiniteValue(axis.x) || IsNonFiniteValue(axis.y))
            m_Angle = 90.0f;
        else
            m_Angle = std::atan2(axis.y, axis.x) * 0.5f / 3.1415927f * 360.0f;
    }
    else
        transfer.Transfer(m_Angle, "m_Angle");
}

// ---- DistanceJoint2D -------------------------------------------------------------

DistanceJoint2D::DistanceJoint2D(MemoryLabel label, ObjectCreationMode creationMode)
    : AnchoredJoint2D(label, creationMode)
{
}

// The defaults repeat the member initializers in the header, so the two places must change
// together.
void DistanceJoint2D::Reset()
{
    AnchoredJoint2D::Reset();
    m_Distance = 1.0f;
    m_MaxDistanceOnly = false;
}

// The lower bound keeps the length above zero; a stored 0, a negative value or NaN becomes 0.005.
void DistanceJoint2D::CheckConsistency()
{
    AnchoredJoint2D::CheckConsistency();
    m_Distance = ClampTo(m_Distance, kMinimumDistance, kLargest);
}

// One template serves reading and writing, so the order of the calls is the order of the fields in
// both directions. Align follows the bool so that whatever comes next starts on an aligned
// position.
template <class TransferFunction>
void DistanceJoint2D::Transfer(TransferFunction& transfer)
{
    AnchoredJoint2D::Transfer(transfer);
    transfer.Transfer(m_Distance, "m_Distance");
    transfer.Transfer(m_MaxDistanceOnly, "m_MaxDistanceOnly");
    transfer.Align();
}

// The body of Transfer is visible only in this source file, so the instantiations that other code
// links against must come from here.
KAVIO_INSTANTIATE_TRANSFER(DistanceJoint2D)
KAVIO_DEFINE_TRANSFER_REDIRECTS(DistanceJoint2D)

void DistanceJoint2D::Create()
{
    // The argument is false here and true only in the wheel's Create, the one joint that cannot do
    // without a connected body.
    if (!MayCreate(false))
        return;
    b2DistanceJointDef def;
    GetLocalAnchors(def.localAnchorA, def.localAnchorB);
    // With a distance of 3 the rope lets the anchors come closer than 3 but not move farther
    // apart; the rigid form holds them at 3.
    if (m_MaxDistanceOnly)
        Box2DAdapter::SetRope(def, m_Distance);
    else
        Box2DAdapter::SetRigidDistance(def, m_Distance);
    FinalizeCreateJoint(def);
}

void DistanceJoint2D::SetDistance(float distance)
{
    m_Distance = ClampTo(distance, kMinimumDistance, kLargest);
    if (b2DistanceJoint* joint = LiveJoint<b2DistanceJoint>(*this))
    {
        // The same choice as in Create, so a live joint and one created later from the members
        // behave alike.
        if (m_MaxDistanceOnly)
            Box2DAdapter::SetRopeLength(joint, m_Distance);
        else
            Box2DAdapter::SetRigidDistance(joint, m_Distance);
    }
}

void DistanceJoint2D::SetMaxDistanceOnly(bool maxOnly)
{
    // Setting the same value again must not cost a live joint its existence, since ReCreate
    // replaces it.
    if (maxOnly == m_MaxDistanceOnly)
        return;
    // The flag is stored before ReCreate because Create reads it to choose between rope and rigid
    // distance.
    m_MaxDistanceOnly = maxOnly;
    if (GetJoint())
        ReCreate();
}

// ---- SpringJoint2D ---------------------------------------------------------------

SpringJoint2D::SpringJoint2D(MemoryLabel label, ObjectCreationMode creationMode) : AnchoredJoint2D(label, creationMode)
{
}

void SpringJoint2D::Reset()
{
    AnchoredJoint2D::Reset();
    m_Distance = 1.0f;
    m_DampingRatio = 0.0f;
    m_Frequency = 1.0f;
}

// A NaN distance becomes 0.005; a NaN damping ratio or frequency becomes 0.
void SpringJoint2D::CheckConsistency()
{
    AnchoredJoint2D::CheckConsistency();
    m_Distance = ClampTo(m_Distance, kMinimumDistance, kLargest);
    m_DampingRatio = ClampTo(m_DampingRatio, 0.0f, 1.0f);
    m_Frequency = ClampTo(m_Frequency, 0.0f, kLargest);
}

template <class TransferFunction>
void SpringJoint2D::Transfer(TransferFunction& transfer)
{
    AnchoredJoint2D::Transfer(transfer);
    transfer.Transfer(m_Distance, "m_Distance");
    transfer.Transfer(m_DampingRatio, "m_DampingRatio");
    transfer.Transfer(m_Frequency, "m_Frequency");
}

KAVIO_INSTANTIATE_TRANSFER(SpringJoint2D)
KAVIO_DEFINE_TRANSFER_REDIRECTS(SpringJoint2D)

void SpringJoint2D::Create()
{
    if (!MayCreate(false))
        return;
    b2DistanceJointDef def;
    GetLocalAnchors(def.localAnchorA, def.localAnchorB);
    // The bodies are passed separately because the definition does not hold them yet. The form
    // used by ApplySpring gets the existing joint instead.
    Box2DAdapter::SetSpring(def, m_Distance, m_Frequency, m_DampingRatio, GetOwnBody(), GetConnectedBody());
    FinalizeCreateJoint(def);
}

// Pushes all three values whichever one changed. In the library's linear spring, stiffness and
// damping both depend on the frequency, so a new frequency cannot be applied without the ratio.
// Does nothing while there is no joint.
void SpringJoint2D::ApplySpring()
{
    if (b2DistanceJoint* joint = LiveJoint<b2DistanceJoint>(*this))
        Box2DAdapter::SetSpring(joint, m_Distance, m_Frequency, m_DampingRatio);
}

void SpringJoint2D::SetDistance(float distance)
{
    m_Distance = ClampTo(distance, kMinimumDistance, kLargest);
    ApplySpring();
}

void SpringJoint2D::SetDampingRatio(float ratio)
{
    m_DampingRatio = ClampTo(ratio, 0.0f, 1.0f);
    ApplySpring();
}

void SpringJoint2D::SetFrequency(float frequency)
{
    m_Frequency = ClampTo(frequency, 0.0f, kLargest);
    ApplySpring();
}

// ---- HingeJoint2D ----------------------------------------------------------------

HingeJoint2D::HingeJoint2D(MemoryLabel label, ObjectCreationMode creationMode) : AnchoredJoint2D(label, creationMode) {}

void HingeJoint2D::Reset()
{
    AnchoredJoint2D::Reset();
    m_UseMotor = false;
    m_Motor = JointMotor2D();
    m_UseLimits = false;
    m_AngleLimits = JointAngleLimit2D();
}

// The bounds are clamped one by one and not compared with each other. A NaN bound becomes
// -1000000, the upper one too.
void HingeJoint2D::CheckConsistency()
{
    AnchoredJoint2D::CheckConsistency();
    ClampMotor(m_Motor);
    m_AngleLimits.m_LowerAngle = ClampTo(m_AngleLimits.m_LowerAngle, -kLargest, kLargest);
    m_AngleLimits.m_UpperAngle = ClampTo(m_AngleLimits.m_UpperAngle, -kLargest, kLargest);
}

// Each bool has its own Align, because a structure of floats follows it.
template <class TransferFunction>
void HingeJoint2D::Transfer(TransferFunction& transfer)
{
    AnchoredJoint2D::Transfer(transfer);
    transfer.Transfer(m_UseMotor, "m_UseMotor");
    transfer.Align();
    transfer.Transfer(m_Motor, "m_Motor");
    transfer.Transfer(m_UseLimits, "m_UseLimits");
    transfer.Align();
    transfer.Transfer(m_AngleLimits, "m_AngleLimits");
}

KAVIO_INSTANTIATE_TRANSFER(HingeJoint2D)
KAVIO_DEFINE_TRANSFER_REDIRECTS(HingeJoint2D)

void HingeJoint2D::Create()
{
    if (!MayCreate(false))
        return;
    b2RevoluteJointDef def;
    GetLocalAnchors(def.localAnchorA, def.localAnchorB);
    // The angle between the bodies at this moment becomes the zero of the joint angle and of the
    // limits. With the own body at 30 degrees and the connected one at 50, the reference is 20;
    // when the connected body turns to 60, the joint angle reads 10. A re-created joint takes a
    // new zero from the pose of that moment.
    def.referenceAngle = RelativeAngle(GetOwnBody(), GetConnectedBody());
    def.enableLimit = m_UseLimits;
    def.lowerAngle = m_AngleLimits.m_LowerAngle * kJointDegreesToRadians;
    def.upperAngle = m_AngleLimits.m_UpperAngle * kJointDegreesToRadians;
    // The library expects lower <= upper. Stored limits of 90 and 10 reach it as about 0.175 and
    // 1.571 radians; only the definition is reordered.
    Box2DAdapter::OrderLimits(def.lowerAngle, def.upperAngle);
    def.enableMotor = m_UseMotor;
    def.motorSpeed = m_Motor.m_MotorSpeed * kJointDegreesToRadians;
    def.maxMotorTorque = m_Motor.m_MaximumMotorForce;
    FinalizeCreateJoint(def);
}

void HingeJoint2D::SetUseMotor(bool use)
{
    m_UseMotor = use;
    if (b2RevoluteJoint* joint = LiveJoint<b2RevoluteJoint>(*this))
        joint->EnableMotor(use);
}

void HingeJoint2D::SetUseLimits(bool use)
{
    m_UseLimits = use;
    if (b2RevoluteJoint* joint = LiveJoint<b2RevoluteJoint>(*this))
        joint->EnableLimit(use);
}

void HingeJoint2D::SetMotor(const JointMotor2D& motor)
{
    m_Motor = motor;
    // Clamped before anything is pushed, so the member and the live joint hold the same motor.
    ClampMotor(m_Motor);
    m_UseMotor = true;
    if (b2RevoluteJoint* joint = LiveJoint<b2RevoluteJoint>(*this))
    {
        joint->EnableMotor(true);
        joint->SetMotorSpeed(m_Motor.m_MotorSpeed * kJointDegreesToRadians);
        joint->SetMaxMotorTorque(m_Motor.m_MaximumMotorForce);
    }
}

void HingeJoint2D::SetLimits(const JointAngleLimit2D& limits)
{
    m_AngleLimits.m_LowerAngle = ClampTo(limits.m_LowerAngle, -kLargest, kLargest);
    m_AngleLimits.m_UpperAngle = ClampTo(limits.m_UpperAngle, -kLargest, kLargest);
    m_UseLimits = true;
    if (b2RevoluteJoint* joint = LiveJoint<b2RevoluteJoint>(*this))
    {
        joint->EnableLimit(true);
        // Local copies, so that OrderLimits can swap them without touching the members, which
        // GetLimits returns as they were set.
        float lower = m_AngleLimits.m_LowerAngle * kJointDegreesToRadians;
        float upper = m_AngleLimits.m_UpperAngle * kJointDegreesToRadians;
        Box2DAdapter::OrderLimits(lower, upper);
        joint->SetLimits(lower, upper);
    }
}

int HingeJoint2D::GetLimitState() const
{
    b2RevoluteJoint* joint = LiveJoint<b2RevoluteJoint>(*this);
    return joint ? Box2DAdapter::GetLimitState(joint) : 0;
}

// Reads back the angle Create took from the two bodies, not their present angle.
float HingeJoint2D::GetReferenceAngle() const
{
    b2RevoluteJoint* joint = LiveJoint<b2RevoluteJoint>(*this);
    return joint ? joint->GetReferenceAngle() * kJointRadiansToDegrees : 0.0f;
}

float HingeJoint2D::GetJointAngle() const
{
    b2RevoluteJoint* joint = LiveJoint<b2RevoluteJoint>(*this);
    return joint ? joint->GetJointAngle() * kJointRadiansToDegrees : 0.0f;
}

float HingeJoint2D::GetJointSpeed() const
{
    b2RevoluteJoint* joint = LiveJoint<b2RevoluteJoint>(*this);
    return joint ? joint->GetJointSpeed() * kJointRadiansToDegrees : 0.0f;
}

// The library wants the inverse step: 0.02 is passed as 50. A step that is zero, negative, NaN or
// below kMinimumStep yields 0, which also keeps the division away from zero.
float HingeJoint2D::GetMotorTorque(float timeStep) const
{
    b2RevoluteJoint* joint = LiveJoint<b2RevoluteJoint>(*this);
    return joint && timeStep >= kMinimumStep ? joint->GetMotorTorque(1.0f / timeStep) : 0.0f;
}

// ---- SliderJoint2D ---------------------------------------------------------------

SliderJoint2D::SliderJoint2D(MemoryLabel label, ObjectCreationMode creationMode) : AnchoredJoint2D(label, creationMode)
{
}

// The default limits are 0 to 0, so switching limits on without setting them leaves the slider no
// travel.
void SliderJoint2D::Reset()
{
    AnchoredJoint2D::Reset();
    m_Angle = 0.0f;
    m_UseMotor = false;
    m_Motor = JointMotor2D();
    m_UseLimits = false;
    m_TranslationLimits = JointTranslationLimits2D();
}

void SliderJoint2D::CheckConsistency()
{
    AnchoredJoint2D::CheckConsistency();
    // The angle is limited but not wrapped: 450 stays 450 and gives the same direction as 90.
    m_Angle = ClampTo(m_Angle, -kLargest, kLargest);
    ClampMotor(m_Motor);
    m_TranslationLimits.m_LowerTranslation = ClampTo(m_TranslationLimits.m_LowerTranslation, -kLargest, kLargest);
    m_TranslationLimits.m_UpperTranslation = ClampTo(m_TranslationLimits.m_UpperTranslation, -kLargest, kLargest);
}

template <class TransferFunction>
void SliderJoint2D::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    AnchoredJoint2D::Transfer(transfer);
    transfer.Transfer(m_Angle, "m_Angle");
    transfer.Transfer(m_UseMotor, "m_UseMotor");
    transfer.Align();
    transfer.Transfer(m_Motor, "m_Motor");
    transfer.Transfer(m_UseLimits, "m_UseLimits");
    transfer.Align();
    transfer.Transfer(m_TranslationLimits, "m_TranslationLimits");
    // Has to come after m_Angle has been read, or the read would overwrite the correction. An old
    // angle of 0 becomes 90.
    if (transfer.IsVersionSmallerOrEqual(1))
        m_Angle += 90.0f;
}

KAVIO_INSTANTIATE_TRANSFER(SliderJoint2D)
KAVIO_DEFINE_TRANSFER_REDIRECTS(SliderJoint2D)

void SliderJoint2D::Create()
{
    if (!MayCreate(false))
        return;
    b2PrismaticJointDef def;
    GetLocalAnchors(def.localAnchorA, def.localAnchorB);
    const float theta = m_Angle * kJointDegreesToRadians;
    // Cosine and sine give a unit vector in the own body's frame: 0 degrees is its x axis, 90 its
    // y axis.
    def.localAxisA.Set(std::cos(theta), std::sin(theta));
    // The slider lets the bodies move but not turn against each other, so this angle, taken at
    // creation, is the one the joint holds.
    def.referenceAngle = RelativeAngle(GetOwnBody(), GetConnectedBody());
    def.enableLimit = m_UseLimits;
    def.lowerTranslation = m_TranslationLimits.m_LowerTranslation;
    def.upperTranslation = m_TranslationLimits.m_UpperTranslation;
    Box2DAdapter::OrderLimits(def.lowerTranslation, def.upperTranslation);
    def.enableMotor = m_UseMotor;
    def.maxMotorForce = m_Motor.m_MaximumMotorForce;
    def.motorSpeed = m_Motor.m_MotorSpeed * kJointDegreesToRadians;
    FinalizeCreateJoint(def);
}

// The library has no setter for the axis of an existing prismatic joint, so a live one is rebuilt.
// The rebuild also takes the reference angle afresh from the current pose.
void SliderJoint2D::SetAngle(float angle)
{
    m_Angle = ClampTo(angle, -kLargest, kLargest);
    if (GetJoint())
        ReCreate();
}

void SliderJoint2D::SetUseMotor(bool use)
{
    m_UseMotor = use;
    if (b2PrismaticJoint* joint = LiveJoint<b2PrismaticJoint>(*this))
        joint->EnableMotor(use);
}

void SliderJoint2D::SetUseLimits(bool use)
{
    m_UseLimits = use;
    if (b2PrismaticJoint* joint = LiveJoint<b2PrismaticJoint>(*this))
        joint->EnableLimit(use);
}

// Works as the hinge's SetMotor does, but the maximum is a force along the axis, not a torque.
void SliderJoint2D::SetMotor(const JointMotor2D& motor)
{
    m_Motor = motor;
    ClampMotor(m_Motor);
    m_UseMotor = true;
    if (b2PrismaticJoint* joint = LiveJoint<b2PrismaticJoint>(*this))
    {
        joint->EnableMotor(true);
        joint->SetMotorSpeed(m_Motor.m_MotorSpeed * kJointDegreesToRadians);
        joint->SetMaxMotorForce(m_Motor.m_MaximumMotorForce);
    }
}

void SliderJoint2D::SetLimits(const JointTranslationLimits2D& limits)
{
    m_TranslationLimits.m_LowerTranslation = ClampTo(limits.m_LowerTranslation, -kLargest, kLargest);
    m_TranslationLimits.m_UpperTranslation = ClampTo(limits.m_UpperTranslation, -kLargest, kLargest);
    m_UseLimits = true;
    if (b2PrismaticJoint* joint = LiveJoint<b2PrismaticJoint>(*this))
    {
        joint->EnableLimit(true);
        // Copies again, so that the stored limits keep the order they were given in. They are
        // lengths and need no conversion.
        float lower = m_TranslationLimits.m_LowerTranslation;
        float upper = m_TranslationLimits.m_UpperTranslation;
        Box2DAdapter::OrderLimits(lower, upper);
        joint->SetLimits(lower, upper);
    }
}

int SliderJoint2D::GetLimitState() const
{
    b2PrismaticJoint* joint = LiveJoint<b2PrismaticJoint>(*this);
    return joint ? Box2DAdapter::GetLimitState(joint) : 0;
}

float SliderJoint2D::GetReferenceAngle() const
{
    b2PrismaticJoint* joint = LiveJoint<b2PrismaticJoint>(*this);
    return joint ? joint->GetReferenceAngle() * kJointRadiansToDegrees : 0.0f;
}

// A length along the axis, returned without a degree factor.
float SliderJoint2D::GetJointTranslation() const
{
    b2PrismaticJoint* joint = LiveJoint<b2PrismaticJoint>(*this);
    return joint ? joint->GetJointTranslation() : 0.0f;
}

float SliderJoint2D::GetJointSpeed() const
{
    b2PrismaticJoint* joint = LiveJoint<b2PrismaticJoint>(*this);
    return joint ? joint->GetJointSpeed() * kJointRadiansToDegrees : 0.0f;
}

// The same guard on the time step as in the hinge's GetMotorTorque.
float SliderJoint2D::GetMotorForce(float timeStep) const
{
    b2PrismaticJoint* joint = LiveJoint<b2PrismaticJoint>(*this);
    return joint && timeStep >= kMinimumStep ? joint->GetMotorForce(1.0f / timeStep) : 0.0f;
}

// ---- WheelJoint2D ----------------------------------------------------------------

WheelJoint2D::WheelJoint2D(MemoryLabel label, ObjectCreationMode creationMode) : AnchoredJoint2D(label, creationMode) {}

void WheelJoint2D::Reset()
{
    AnchoredJoint2D::Reset();
    m_Suspension = JointSuspension2D();
    m_UseMotor = false;
    m_Motor = JointMotor2D();
}

// SetSuspension and SetMotor do not clamp, so values outside these ranges can stand in the members
// until this runs.
void WheelJoint2D::CheckConsistency()
{
    AnchoredJoint2D::CheckConsistency();
    m_Suspension.m_DampingRatio = ClampTo(m_Suspension.m_DampingRatio, 0.0f, 1.0f);
    m_Suspension.m_Frequency = ClampTo(m_Suspension.m_Frequency, 0.0f, kLargest);
    m_Suspension.m_Angle = ClampTo(m_Suspension.m_Angle, -kLargest, kLargest);
    ClampMotor(m_Motor);
}

// The suspension is transferred as a nested structure with a version of its own; raising that
// version does not involve this class.
template <class TransferFunction>
void WheelJoint2D::Transfer(TransferFunction& transfer)
{
    AnchoredJoint2D::Transfer(transfer);
    transfer.Transfer(m_Suspension, "m_Suspension");
    transfer.Transfer(m_UseMotor, "m_UseMotor");
    transfer.Align();
    transfer.Transfer(m_Motor, "m_Motor");
}

KAVIO_INSTANTIATE_TRANSFER(WheelJoint2D)
KAVIO_DEFINE_TRANSFER_REDIRECTS(WheelJoint2D)

void WheelJoint2D::Create()
{
    // With true, a connected body is required; b2LinearStiffness below reads the masses of both
    // bodies and could not take a null one.
    if (!MayCreate(true))
        return;
    b2WheelJointDef def;
    GetLocalAnchors(def.localAnchorA, def.localAnchorB);
    // Degrees to a fraction of a turn to radians: the default 90 gives 0.25, then 1.5708, so the
    // axis is the own body's y axis.
    const float theta = m_Suspension.m_Angle / 360.0f * 2.0f * 3.1415927f;
    def.localAxisA.Set(std::cos(theta), std::sin(theta));
    def.enableMotor = m_UseMotor;
    // SetMotor stores the force as given, so a negative one can arrive here; -5 is passed on as 0.
    def.maxMotorTorque = std::max(m_Motor.m_MaximumMotorForce, 0.0f);
    def.motorSpeed = m_Motor.m_MotorSpeed * kJointDegreesToRadians;
    // Frequency and damping ratio become coefficients scaled by the bodies' combined mass. Two
    // bodies of mass 2 count as 1, so frequency 2 and ratio 0.7 give a stiffness of about 158 and
    // a damping of about 17.6. A frequency that is zero, negative or NaN takes the other branch,
    // and the spring exerts no force.
    if (m_Suspension.m_Frequency > 0.0f)
        b2LinearStiffness(def.stiffness, def.damping, m_Suspension.m_Frequency, m_Suspension.m_DampingRatio, GetOwnBody(),
                          GetConnectedBody());
    else
        def.stiffness = def.damping = 0.0f;
    FinalizeCreateJoint(def);
}

// The axis can only be given in the definition, so the whole suspension goes through a rebuild
// rather than being set in place.
void WheelJoint2D::SetSuspension(const JointSuspension2D& suspension)
{
    m_Suspension = suspension;
    if (GetJoint())
        ReCreate();
}

void WheelJoint2D::SetUseMotor(bool use)
{
    m_UseMotor = use;
    if (b2WheelJoint* joint = LiveJoint<b2WheelJoint>(*this))
        joint->EnableMotor(use);
}

void WheelJoint2D::SetMotor(const JointMotor2D& motor)
{
    m_Motor = motor;
    m_UseMotor = true;
    if (b2WheelJoint* joint = LiveJoint<b2WheelJoint>(*this))
    {
        joint->EnableMotor(true);
        joint->SetMotorSpeed(m_Motor.m_MotorSpeed * kJointDegreesToRadians);
        // The same floor as in Create, while the member keeps the value as given.
        joint->SetMaxMotorTorque(std::max(m_Motor.m_MaximumMotorForce, 0.0f));
    }
}

float WheelJoint2D::GetJointTranslation() const
{
    b2WheelJoint* joint = LiveJoint<b2WheelJoint>(*this);
    return joint ? joint->GetJointTranslation() : 0.0f;
}

// The speed at which the wheel spins, not the speed of its travel along the suspension axis.
float WheelJoint2D::GetJointSpeed() const
{
    b2WheelJoint* joint = LiveJoint<b2WheelJoint>(*this);
    return joint ? joint->GetJointAngularSpeed() * kJointRadiansToDegrees : 0.0f;
}

float WheelJoint2D::GetMotorTorque(float timeStep) const
{
    b2WheelJoint* joint = LiveJoint<b2WheelJoint>(*this);
    return joint && timeStep >= kMinimumStep ? joint->GetMotorTorque(1.0f / timeStep) : 0.0f;
}

// ---- classes ---------------------------------------------------------------------

namespace
{
// The base class is registered first because the registration names it as the parent. The id, size
// and factory all come from T and cannot get mixed up; the name is passed by hand and must match
// the type.
template <class T>
void RegisterJointClass(const char* name)
{
    EnsureClassRegistered(ClassID::AnchoredJoint2D);
    Object::RegisterClass(T::kClassID, ClassID::AnchoredJoint2D, name, sizeof(T), ProduceObjectOfClass<T>, false);
}
} // namespace

void RegisterClass_DistanceJoint2D()
{
    RegisterJointClass<DistanceJoint2D>("DistanceJoint2D");
}

void RegisterClass_SpringJoint2D()
{
    RegisterJointClass<SpringJoint2D>("SpringJoint2D");
}

void RegisterClass_HingeJoint2D()
{
    RegisterJointClass<HingeJoint2D>("HingeJoint2D");
}

void RegisterClass_SliderJoint2D()
{
    RegisterJointClass<SliderJoint2D>("SliderJoint2D");
}

void RegisterClass_WheelJoint2D()
{
    RegisterJointClass<WheelJoint2D>("WheelJoint2D");
}
