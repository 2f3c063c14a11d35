/*
 * Turns the stored settings of five joint components, with their angles in degrees, into kit
 * descriptors in radians, and keeps a live kit joint in step with them. Create starts from the
 * live joint's descriptor while it is simulating, lays the stored fields over it, lets the base's
 * FinishDescriptor add the shared part and then loads or makes the kit joint. A setter typically
 * stores its value and then, if a kit joint exists, calls the kit directly or saves the
 * descriptor, changes a part and loads it back. Stored fields are laid over the descriptor again
 * at the next Create. Registration with the class registry comes last.
 */
#include "Runtime/Physics/Joints.h"

#include <algorithm>
#include <cfloat>
#include <utility>

#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/TransferKinds.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Math/VectorFunctions.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Physics/PhysicsKitLink.h"

namespace
{
const char* const kHingeLimitsOutOfBounds =
    "Joint limits for hinge joint out of bounds. Limits need to be between -360 and 360 degrees.";
// The single-precision pi, used in double precision for the conversions.
const double kPi = 3.1415927410125732;

// The base class is ensured first because RegisterClass names it as the parent, so the order in
// which the joint classes register among themselves does not matter. Only the size and the
// producing function depend on T.
template <class T>
void RegisterJointSubclass(int classID, const char* name)
{
    EnsureClassRegistered(int(ClassID::Joint));
    Object::RegisterClass(classID, int(ClassID::Joint), name, int(sizeof(T)), ProduceObjectOfClass<T>, false);
}

// The registry takes plain functions without arguments, so each joint class has a small wrapper of
// this form that binds its ID and name to the shared template.
void RegisterClass_HingeJoint()
{
    RegisterJointSubclass<HingeJoint>(int(ClassID::HingeJoint), "HingeJoint");
}
void RegisterClass_FixedJoint()
{
    RegisterJointSubclass<FixedJoint>(int(ClassID::FixedJoint), "FixedJoint");
}
void RegisterClass_SpringJoint()
{
    RegisterJointSubclass<SpringJoint>(int(ClassID::SpringJoint), "SpringJoint");
}
void RegisterClass_CharacterJoint()
{
    RegisterJointSubclass<CharacterJoint>(int(ClassID::CharacterJoint), "CharacterJoint");
}
void RegisterClass_ConfigurableJoint()
{
    RegisterJointSubclass<ConfigurableJoint>(int(ClassID::ConfigurableJoint), "ConfigurableJoint");
}

// The target velocity is stored in degrees per second and the kit takes radians: 180 becomes about
// 3.1416. The force passes unchanged, and any nonzero freeSpin counts as on.
PhysicsKit::MotorDesc KitMotor(const JointMotor& motor)
{
    PhysicsKit::MotorDesc desc;
    desc.velTarget = JointDegreesToRadians(motor.targetVelocity);
    desc.maxForce = motor.force;
    desc.freeSpin = motor.freeSpin != 0;
    return desc;
}

// Only the target position is an angle and is converted, 45 degrees becoming about 0.7854. Spring
// and damper pass with the numbers they are stored with.
PhysicsKit::SpringDesc KitSpring(const JointSpring& spring)
{
    PhysicsKit::SpringDesc desc;
    desc.spring = spring.spring;
    desc.damper = spring.damper;
    desc.targetValue = JointDegreesToRadians(spring.targetPosition);
    return desc;
}

// A fixed joint's kit descriptor: every motion locked.
PhysicsKit::D6JointDesc LockedDesc()
{
    PhysicsKit::D6JointDesc desc;
    desc.xMotion = desc.yMotion = desc.zMotion = PhysicsKit::kD6MotionLocked;
    desc.swing1Motion = desc.swing2Motion = desc.twistMotion = PhysicsKit::kD6MotionLocked;
    return desc;
}
} // namespace

// Computed in double and rounded to float once at the end. For 90 degrees: 90 / 360 is 0.25 of a
// turn, times 2 pi gives about 1.5708.
float JointDegreesToRadians(float degrees)
{
    return float(double(degrees) / 360.0 * 2.0 * kPi);
}

// The inverse of JointDegreesToRadians with the same pi, so a round trip returns the starting
// value up to float rounding: 1.5708 * 0.5 / pi is 0.25, times 360 is 90.
float JointRadiansToDegrees(float radians)
{
    return float(double(radians) * 0.5 / kPi * 360.0);
}

// Writes only desc.limit, so callers must set the motor, spring and flags themselves. The limits
// are taken in degrees, clamped, converted and put in order, while the caller's JointLimits stay
// as they were.
void ConvertHingeLimits(const JointLimits& limits, PhysicsKit::RevoluteJointDesc& desc)
{
    PhysicsKit::JointLimitDesc low {limits.min, limits.minBounce, limits.minHardness};
    PhysicsKit::JointLimitDesc high {limits.max, limits.maxBounce, limits.maxHardness};
    for (PhysicsKit::JointLimitDesc* limit : {&low, &high})
    {
        // The clamp must come before the conversion because its bounds are in degrees. A limit of
        // 400 is reported, becomes 360 and reaches the kit as about 6.2832. Each limit out of
        // bounds logs its own message, so two bad limits log two.
        if (limit->value < -360.0f)
        {
            limit->value = -360.0f;
            ErrorString(kHingeLimitsOutOfBounds);
        }
        if (limit->value > 360.0f)
        {
            limit->value = 360.0f;
            ErrorString(kHingeLimitsOutOfBounds);
        }
        limit->value = JointDegreesToRadians(limit->value);
    }
    // Whole limits are swapped, so bounce and hardness stay with their angle. With min 30 and max
    // -45, low becomes about -0.785 with the max's bounce and high about 0.524 with the min's.
    if (high.value < low.value)
        std::swap(low, high);
    desc.limit.low = low;
    desc.limit.high = high;
}

// The stored orders differ from the in-memory ones where the data says so.
template <class TransferFunction>
void JointLimits::Transfer(TransferFunction& transfer)
{
    // The order of these calls is the stored layout: both angles, then both bounces. The hardness
    // values are not stored, so loading leaves them as they are in memory.
    transfer.Transfer(min, "min", TransferMetaFlags(2048));
    transfer.Transfer(max, "max", TransferMetaFlags(2048));
    transfer.Transfer(minBounce, "minBounce", TransferMetaFlags(2048));
    transfer.Transfer(maxBounce, "maxBounce", TransferMetaFlags(2048));
}

template <class TransferFunction>
void JointSpring::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(spring, "spring", TransferMetaFlags(2048));
    transfer.Transfer(damper, "damper", TransferMetaFlags(2048));
    transfer.Transfer(targetPosition, "targetPosition", TransferMetaFlags(2048));
}

// The wheel collider stores a spring too.
KAVIO_INSTANTIATE_TRANSFER(JointSpring)

template <class TransferFunction>
void JointMotor::Transfer(TransferFunction& transfer)
{
    // Order and names are the stored format. A change to either needs old data to be considered,
    // as JointDrive does with its version.
    transfer.Transfer(targetVelocity, "targetVelocity", TransferMetaFlags(2048));
    transfer.Transfer(force, "force");
    transfer.Transfer(freeSpin, "freeSpin", TransferMetaFlags(256));
}

// HingeJoint ------------------------------------------------------------------------

HingeJoint::HingeJoint(MemoryLabel label, ObjectCreationMode creationMode) : Joint(label, creationMode) {}

// The shared header must come first and the tail last, with the hinge's own fields between them.
// Each switch is followed by Align so that the struct after it starts on an aligned position in
// the stream; dropping one would shift what follows it in stored data.
template <class TransferFunction>
void HingeJoint::Transfer(TransferFunction& transfer)
{
    TransferHeader(transfer, true);
    transfer.Transfer(m_UseSpring, "m_UseSpring");
    transfer.Align();
    transfer.Transfer(m_Spring, "m_Spring");
    transfer.Transfer(m_UseMotor, "m_UseMotor");
    transfer.Align();
    transfer.Transfer(m_Motor, "m_Motor");
    transfer.Transfer(m_UseLimits, "m_UseLimits");
    transfer.Align();
    transfer.Transfer(m_Limits, "m_Limits");
    TransferTail(transfer);
}

// Transfer is a template whose body is only in this source file, so its uses are instantiated
// here; other translation units could not link against it otherwise.
KAVIO_INSTANTIATE_TRANSFER(HingeJoint)
KAVIO_DEFINE_TRANSFER_REDIRECTS(HingeJoint)

void HingeJoint::Create()
{
    PhysicsKit::RevoluteJointDesc desc;
    // A simulating joint is read first so that what is not set below, such as frames that are not
    // due to be written, survives the reload. A joint in another state is not read, and the
    // descriptor keeps its defaults.
    if (m_KitJoint && m_KitJoint->GetState() == PhysicsKit::kJointSimulating)
        m_KitJoint->SaveToDesc(desc);
    desc.motor = KitMotor(m_Motor);
    ConvertHingeLimits(m_Limits, desc);
    desc.spring = KitSpring(m_Spring);
    // The saved descriptor carries the live joint's flags, so they are cleared and built again
    // from the three switches. Otherwise a motor switched off in the stored settings would stay on
    // after a reload.
    desc.flags = 0;
    if (m_UseMotor)
        desc.flags |= PhysicsKit::kRevoluteMotorEnabled;
    if (m_UseLimits)
        desc.flags |= PhysicsKit::kRevoluteLimitEnabled;
    if (m_UseSpring)
        desc.flags |= PhysicsKit::kRevoluteSpringEnabled;
    // FinishDescriptor releases the live kit joint if the actors changed, so m_KitJoint may be
    // null afterwards. CreateOrLoad has to come after it to choose between making a joint and
    // reloading one.
    FinishDescriptor(desc, false);
    CreateOrLoad(desc);
}

// Changes only the frame parts named by which, a combination of kAxes and kAnchors. The descriptor
// is read from the kit first because LoadFromDesc takes a whole descriptor, and a fresh one would
// reset the motor, limits and spring. Without an active kit joint nothing happens here.
void HingeJoint::ApplyFrames(int which)
{
    if (!IsActiveWithKitJoint())
        return;
    PhysicsKit::RevoluteJointDesc desc;
    m_KitJoint->SaveToDesc(desc);
    WriteFrames(desc, which);
    m_KitJoint->LoadFromDesc(desc);
}

// The switch is a bit in the descriptor's jointFlags, so the other bits are kept: or sets it, and
// with the inverted mask clears it. The cast makes the inversion work on all 32 unsigned bits. The
// base is called with or without a kit joint.
void HingeJoint::SetEnableCollision(bool enable)
{
    if (m_KitJoint)
    {
        PhysicsKit::RevoluteJointDesc desc;
        m_KitJoint->SaveToDesc(desc);
        desc.jointFlags = enable ? (desc.jointFlags | PhysicsKit::kJointCollisionEnabled)
                                 : (desc.jointFlags & ~uint32_t(PhysicsKit::kJointCollisionEnabled));
        m_KitJoint->LoadFromDesc(desc);
    }
    Joint::SetEnableCollision(enable);
}

// Reads the kit's flags and changes one bit, so the other two hinge switches are unaffected.
// Without a kit joint nothing is lost, because the callers have stored the switch and Create
// builds the flags from it.
void HingeJoint::SetRevoluteFlag(uint32_t flag, bool on)
{
    if (m_KitJoint)
        m_KitJoint->SetFlags(on ? (m_KitJoint->GetFlags() | flag) : (m_KitJoint->GetFlags() & ~flag));
}

void HingeJoint::SetUseLimits(bool use)
{
    m_UseLimits = use;
    SetRevoluteFlag(PhysicsKit::kRevoluteLimitEnabled, use);
}

void HingeJoint::SetUseMotor(bool use)
{
    m_UseMotor = use;
    SetRevoluteFlag(PhysicsKit::kRevoluteMotorEnabled, use);
}

void HingeJoint::SetUseSpring(bool use)
{
    m_UseSpring = use;
    SetRevoluteFlag(PhysicsKit::kRevoluteSpringEnabled, use);
}

// The motor values are sent even while the motor is off. kRevoluteMotorEnabled belongs to
// SetUseMotor and is not changed here.
void HingeJoint::SetMotor(const JointMotor& motor)
{
    m_Motor = motor;
    if (m_KitJoint)
        m_KitJoint->SetMotor(KitMotor(motor));
}

void HingeJoint::SetSpring(const JointSpring& spring)
{
    m_Spring = spring;
    if (m_KitJoint)
        m_KitJoint->SetSpring(KitSpring(spring));
}

// m_Limits keeps the caller's degrees, unclamped and in the given order; only the descriptor gets
// the converted values. A max of 400 is still stored as 400 while the kit receives about 6.2832.
// Whether the limits act is decided by SetUseLimits.
void HingeJoint::SetLimits(const JointLimits& limits)
{
    m_Limits = limits;
    if (!m_KitJoint)
        return;
    PhysicsKit::RevoluteJointDesc desc;
    ConvertHingeLimits(limits, desc);
    m_KitJoint->SetLimits(desc.limit);
    m_KitJoint->SetMotor(KitMotor(m_Motor));
}

// In degrees, and 0 without a kit joint, so a caller cannot tell a missing joint from one at its
// zero angle by this value alone.
float HingeJoint::GetAngle() const
{
    return m_KitJoint ? JointRadiansToDegrees(m_KitJoint->GetAngle()) : 0.0f;
}

// In degrees per second, converted with the same factor as the angle, and 0 without a kit joint.
float HingeJoint::GetVelocity() const
{
    return m_KitJoint ? JointRadiansToDegrees(m_KitJoint->GetVelocity()) : 0.0f;
}

// FixedJoint ------------------------------------------------------------------------

FixedJoint::FixedJoint(MemoryLabel label, ObjectCreationMode creationMode) : Joint(label, creationMode) {}

// Anchor and axis are not part of a fixed joint's stored data, so loading one leaves them at their
// in-memory values.
template <class TransferFunction>
void FixedJoint::Transfer(TransferFunction& transfer)
{
    TransferShortHeader(transfer);
    TransferTail(transfer);
}

KAVIO_INSTANTIATE_TRANSFER(FixedJoint)
KAVIO_DEFINE_TRANSFER_REDIRECTS(FixedJoint)

void FixedJoint::Create()
{
    // The locked motions are the starting point for a new joint. When a simulating joint is saved
    // over them, the descriptor takes that joint's motions, which came from the same start.
    PhysicsKit::D6JointDesc desc = LockedDesc();
    if (m_KitJoint && m_KitJoint->GetState() == PhysicsKit::kJointSimulating)
        m_KitJoint->SaveToDesc(desc);
    FinishDescriptor(desc, false);
    CreateOrLoad(desc);
}

// Uses the D6 descriptor, the same kind Create makes the joint from. Saving before WriteFrames
// keeps the motions locked through the reload.
void FixedJoint::ApplyFrames(int which)
{
    if (!IsActiveWithKitJoint())
        return;
    PhysicsKit::D6JointDesc desc;
    m_KitJoint->SaveToDesc(desc);
    WriteFrames(desc, which);
    m_KitJoint->LoadFromDesc(desc);
}

void FixedJoint::SetEnableCollision(bool enable)
{
    if (m_KitJoint)
    {
        PhysicsKit::D6JointDesc desc;
        m_KitJoint->SaveToDesc(desc);
        desc.jointFlags = enable ? (desc.jointFlags | PhysicsKit::kJointCollisionEnabled)
                                 : (desc.jointFlags & ~uint32_t(PhysicsKit::kJointCollisionEnabled));
        m_KitJoint->LoadFromDesc(desc);
    }
    Joint::SetEnableCollision(enable);
}

// SpringJoint -----------------------------------------------------------------------

SpringJoint::SpringJoint(MemoryLabel label, ObjectCreationMode creationMode) : Joint(label, creationMode) {}

// Passing false leaves the axis out of the header, since a distance joint does not store one. The
// four fields between header and tail are plain floats.
template <class TransferFunction>
void SpringJoint::Transfer(TransferFunction& transfer)
{
    TransferHeader(transfer, false);
    transfer.Transfer(m_Spring, "m_Spring", TransferMetaFlags(2048));
    transfer.Transfer(m_Damper, "m_Damper", TransferMetaFlags(2048));
    transfer.Transfer(m_MinDistance, "m_MinDistance", TransferMetaFlags(2048));
    transfer.Transfer(m_MaxDistance, "m_MaxDistance", TransferMetaFlags(2048));
    TransferTail(transfer);
}

KAVIO_INSTANTIATE_TRANSFER(SpringJoint)
KAVIO_DEFINE_TRANSFER_REDIRECTS(SpringJoint)

void SpringJoint::Reset()
{
    // The base is reset first, then the spring's own values: it may move freely between 0 and 0.5
    // apart.
    Joint::Reset();
    m_MinDistance = 0.0f;
    m_MaxDistance = 0.5f;
    m_Spring = 2.0f;
    m_Damper = 0.2f;
}

namespace
{
// Lets the two distances be stored in any order. Starting from 0 and 0.5, SetMinDistance(2) gives
// the kit 0.5 to 2, and a following SetMaxDistance(3) gives 2 to 3. The stored fields are never
// swapped, so the second call still finds the minimum of 2.
void OrderDistances(float minimum, float maximum, PhysicsKit::DistanceJointDesc& desc)
{
    desc.minDistance = std::min(minimum, maximum);
    desc.maxDistance = std::max(minimum, maximum);
}
} // namespace

void SpringJoint::Create()
{
    PhysicsKit::DistanceJointDesc desc;
    if (m_KitJoint && m_KitJoint->GetState() == PhysicsKit::kJointSimulating)
        m_KitJoint->SaveToDesc(desc);
    desc.spring.spring = m_Spring;
    desc.spring.damper = m_Damper;
    OrderDistances(m_MinDistance, m_MaxDistance, desc);
    // Flags are added to those of the saved descriptor, not replaced. A spring joint has no
    // switches for these three, so both distances and the spring are turned on at each Create.
    desc.flags |= PhysicsKit::kDistanceMaxEnabled | PhysicsKit::kDistanceMinEnabled |
                  PhysicsKit::kDistanceSpringEnabled;
    FinishDescriptor(desc, false);
    CreateOrLoad(desc);
}

// Shared by the four setters, which store their value first because this reads all four fields.
// Flags, frames and actors stay as the kit has them, since they come from the saved descriptor and
// are not changed.
void SpringJoint::UpdateKitJoint()
{
    if (!m_KitJoint)
        return;
    PhysicsKit::DistanceJointDesc desc;
    m_KitJoint->SaveToDesc(desc);
    desc.spring.spring = m_Spring;
    desc.spring.damper = m_Damper;
    OrderDistances(m_MinDistance, m_MaxDistance, desc);
    m_KitJoint->LoadFromDesc(desc);
}

void SpringJoint::SetSpring(float spring)
{
    m_Spring = spring;
    UpdateKitJoint();
}

void SpringJoint::SetDamper(float damper)
{
    m_Damper = damper;
    UpdateKitJoint();
}

void SpringJoint::SetMinDistance(float distance)
{
    m_MinDistance = distance;
    UpdateKitJoint();
}

void SpringJoint::SetMaxDistance(float distance)
{
    m_MaxDistance = distance;
    UpdateKitJoint();
}

void SpringJoint::ApplyFrames(int which)
{
    if (!IsActiveWithKitJoint())
        return;
    PhysicsKit::DistanceJointDesc desc;
    m_KitJoint->SaveToDesc(desc);
    WriteFrames(desc, which);
    m_KitJoint->LoadFromDesc(desc);
}

void SpringJoint::SetEnableCollision(bool enable)
{
    if (m_KitJoint)
    {
        PhysicsKit::DistanceJointDesc desc;
        m_KitJoint->SaveToDesc(desc);
        desc.jointFlags = enable ? (desc.jointFlags | PhysicsKit::kJointCollisionEnabled)
                                 : (desc.jointFlags & ~uint32_t(PhysicsKit::kJointCollisionEnabled));
        m_KitJoint->LoadFromDesc(desc);
    }
    Joint::SetEnableCollision(enable);
}

// SoftJointLimit and JointDrive ------------------------------------------------------

template <class TransferFunction>
void SoftJointLimit::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(limit, "limit", TransferMetaFlags(2048));
    transfer.Transfer(bounciness, "bounciness", TransferMetaFlags(2048));
    transfer.Transfer(spring, "spring", TransferMetaFlags(2048));
    transfer.Transfer(damper, "damper", TransferMetaFlags(2048));
}

template <class TransferFunction>
void JointDrive::Transfer(TransferFunction& transfer)
{
    // The version is declared before the fields. The adjustment for old data has to follow them,
    // because it tests the mode just read and replaces the maximumForce just read.
    transfer.SetVersion(2);
    transfer.Transfer(mode, "mode", TransferMetaFlags(2048));
    transfer.Transfer(positionSpring, "positionSpring", TransferMetaFlags(2048));
    transfer.Transfer(positionDamper, "positionDamper", TransferMetaFlags(2048));
    transfer.Transfer(maximumForce, "maximumForce", TransferMetaFlags(2048));
    // Version 1 drives of mode 1 had no force limit.
    if (transfer.IsOldVersion(1) && mode == 1)
        maximumForce = FLT_MAX;
}

// ConfigurableJoint ------------------------------------------------------------------

namespace
{
// Only the limit value can be an angle: 90 becomes about 1.5708 when angular is true and stays 90
// as a distance. Bounciness, spring and damper pass unchanged. The braces depend on the order of
// the fields in JointLimitSoftDesc.
PhysicsKit::JointLimitSoftDesc KitSoftLimit(const SoftJointLimit& limit, bool angular)
{
    return PhysicsKit::JointLimitSoftDesc {angular ? JointDegreesToRadians(limit.limit) : limit.limit,
                                           limit.bounciness, limit.spring, limit.damper};
}

PhysicsKit::JointDriveDesc KitDrive(const JointDrive& drive)
{
    return PhysicsKit::JointDriveDesc {drive.mode, drive.positionSpring, drive.positionDamper, drive.maximumForce};
}

// The number is cast without a check, so the stored motions must use the same numbering as the
// kit's D6Motion.
PhysicsKit::D6Motion KitMotion(int motion)
{
    return PhysicsKit::D6Motion(motion);
}

// Index 0 and 1 are the two sides of the joint. Normal, axis and anchor have to move together, or
// one side would get a frame mixed from both.
void SwapFrames(PhysicsKit::JointDesc& desc)
{
    std::swap(desc.localNormal[0], desc.localNormal[1]);
    std::swap(desc.localAxis[0], desc.localAxis[1]);
    std::swap(desc.localAnchor[0], desc.localAnchor[1]);
}

void SetCollisionFlag(PhysicsKit::JointDesc& desc, bool enable)
{
    desc.jointFlags = enable ? (desc.jointFlags | PhysicsKit::kJointCollisionEnabled)
                             : (desc.jointFlags & ~uint32_t(PhysicsKit::kJointCollisionEnabled));
}
} // namespace

ConfigurableJoint::ConfigurableJoint(MemoryLabel label, ObjectCreationMode creationMode) : Joint(label, creationMode)
{
}

void ConfigurableJoint::Reset()
{
    Joint::Reset();
    // The motions are stored as ints and reach the kit through KitMotion as they are, so 2 here
    // means D6Motion(2).
    m_XMotion = m_YMotion = m_ZMotion = 2;
    m_AngularXMotion = m_AngularYMotion = m_AngularZMotion = 2;
    m_LinearLimit = m_LowAngularXLimit = m_HighAngularXLimit = m_AngularYLimit = m_AngularZLimit = SoftJointLimit();
    m_XDrive = m_YDrive = m_ZDrive = m_AngularYZDrive = m_AngularXDrive = m_SlerpDrive = JointDrive();
    m_ProjectionMode = 0;
    m_ProjectionDistance = 0.1f;
    // In degrees like the other stored angles; FillDescriptor gives the kit about 0.0873.
    m_ProjectionAngle = 5.0f;
    m_RotationDriveMode = 0;
    m_ConfiguredInWorldSpace = false;
    m_SwapBodies = false;
    m_TargetPosition = m_TargetVelocity = m_TargetAngularVelocity = Vector3f::zero;
    m_TargetRotation = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    // At right angles to the axis (1, 0, 0) that Joint starts with, so the two already span a
    // complete frame.
    m_SecondaryAxis = Vector3f(0.0f, 1.0f, 0.0f);
}

template <class TransferFunction>
void ConfigurableJoint::Transfer(TransferFunction& transfer)
{
    // The long list is the stored order and must match existing data field for field. The two
    // switches at the end share one Align, unlike the hinge's, because no other field stands
    // between them.
    TransferHeader(transfer, true);
    transfer.Transfer(m_SecondaryAxis, "m_SecondaryAxis");
    transfer.Transfer(m_XMotion, "m_XMotion");
    transfer.Transfer(m_YMotion, "m_YMotion");
    transfer.Transfer(m_ZMotion, "m_ZMotion");
    transfer.Transfer(m_AngularXMotion, "m_AngularXMotion");
    transfer.Transfer(m_AngularYMotion, "m_AngularYMotion");
    transfer.Transfer(m_AngularZMotion, "m_AngularZMotion");
    transfer.Transfer(m_LinearLimit, "m_LinearLimit");
    transfer.Transfer(m_LowAngularXLimit, "m_LowAngularXLimit");
    transfer.Transfer(m_HighAngularXLimit, "m_HighAngularXLimit");
    transfer.Transfer(m_AngularYLimit, "m_AngularYLimit");
    transfer.Transfer(m_AngularZLimit, "m_AngularZLimit");
    transfer.Transfer(m_TargetPosition, "m_TargetPosition");
    transfer.Transfer(m_TargetVelocity, "m_TargetVelocity");
    transfer.Transfer(m_XDrive, "m_XDrive");
    transfer.Transfer(m_YDrive, "m_YDrive");
    transfer.Transfer(m_ZDrive, "m_ZDrive");
    transfer.Transfer(m_TargetRotation, "m_TargetRotation");
    transfer.Transfer(m_TargetAngularVelocity, "m_TargetAngularVelocity");
    transfer.Transfer(m_RotationDriveMode, "m_RotationDriveMode");
    transfer.Transfer(m_AngularXDrive, "m_AngularXDrive");
    transfer.Transfer(m_AngularYZDrive, "m_AngularYZDrive");
    transfer.Transfer(m_SlerpDrive, "m_SlerpDrive");
    transfer.Transfer(m_ProjectionMode, "m_ProjectionMode");
    transfer.Transfer(m_ProjectionDistance, "m_ProjectionDistance");
    transfer.Transfer(m_ProjectionAngle, "m_ProjectionAngle");
    transfer.Transfer(m_ConfiguredInWorldSpace, "m_ConfiguredInWorldSpace");
    transfer.Transfer(m_SwapBodies, "m_SwapBodies");
    transfer.Align();
    TransferTail(transfer);
}

KAVIO_INSTANTIATE_TRANSFER(ConfigurableJoint)
KAVIO_DEFINE_TRANSFER_REDIRECTS(ConfigurableJoint)

void ConfigurableJoint::CalculateWorldFrame(Vector3f& anchor, Vector3f& axis, Vector3f& normal)
{
    // An axis shorter than about 0.0032, whose square is below 0.00001, has no usable direction
    // and is replaced by X: (0, 0.003, 0) gives (1, 0, 0). OrthoNormalize then makes both unit
    // length and the normal perpendicular, so axis (2, 0, 0) with secondary (1, 1, 0) gives X and
    // Y.
    axis = SqrMagnitude(m_Axis) < 0.00001f ? Vector3f(1.0f, 0.0f, 0.0f) : m_Axis;
    normal = m_SecondaryAxis;
    OrthoNormalize(&axis, &normal);
    Transform* own = GetGameObjectPtr() ? GetGameObject().QueryTransform() : nullptr;
    anchor = own ? own->TransformPoint(m_Anchor) : m_Anchor;
    // World-space configuration applies to the two directions only; the anchor above is taken from
    // the object's space either way. Without a transform all three are used as stored.
    if (!m_ConfiguredInWorldSpace && own)
    {
        axis = own->TransformDirection(axis);
        normal = own->TransformDirection(normal);
    }
}

// Sets what comes from this component's own fields and leaves actors, frames and jointFlags alone,
// which is what lets UpdateKitJoint use it on a saved descriptor. The joint's X rotation is the
// kit's twist, Y is swing1 and Z is swing2, and the drives follow the same pairing.
void ConfigurableJoint::FillDescriptor(PhysicsKit::D6JointDesc& desc) const
{
    desc.xMotion = KitMotion(m_XMotion);
    desc.yMotion = KitMotion(m_YMotion);
    desc.zMotion = KitMotion(m_ZMotion);
    desc.twistMotion = KitMotion(m_AngularXMotion);
    desc.swing1Motion = KitMotion(m_AngularYMotion);
    desc.swing2Motion = KitMotion(m_AngularZMotion);
    desc.linearLimit = KitSoftLimit(m_LinearLimit, false);
    desc.twistLimit.low = KitSoftLimit(m_LowAngularXLimit, true);
    desc.twistLimit.high = KitSoftLimit(m_HighAngularXLimit, true);
    // The kit is given low below high even if they were stored the other way: 30 and -10 are
    // exchanged, each with its own bounciness, spring and damper.
    if (desc.twistLimit.high.value < desc.twistLimit.low.value)
        std::swap(desc.twistLimit.low, desc.twistLimit.high);
    desc.swing1Limit = KitSoftLimit(m_AngularYLimit, true);
    desc.swing2Limit = KitSoftLimit(m_AngularZLimit, true);
    desc.xDrive = KitDrive(m_XDrive);
    desc.yDrive = KitDrive(m_YDrive);
    desc.zDrive = KitDrive(m_ZDrive);
    desc.swingDrive = KitDrive(m_AngularYZDrive);
    desc.twistDrive = KitDrive(m_AngularXDrive);
    desc.slerpDrive = KitDrive(m_SlerpDrive);
    desc.projectionMode = m_ProjectionMode;
    desc.projectionDistance = m_ProjectionDistance;
    desc.projectionAngle = JointDegreesToRadians(m_ProjectionAngle);
    // Replaces the flags instead of adding to them, so going back to rotation mode 0 clears the
    // slerp bit left by a saved descriptor.
    desc.flags = m_RotationDriveMode != 0 ? PhysicsKit::kD6SlerpDrive : 0u;
    desc.drivePosition = ToKit(m_TargetPosition);
    desc.driveOrientation = ToKit(m_TargetRotation);
    desc.driveLinearVelocity = ToKit(m_TargetVelocity);
    desc.driveAngularVelocity = ToKit(m_TargetAngularVelocity);
}

void ConfigurableJoint::Create()
{
    PhysicsKit::D6JointDesc desc;
    if (m_KitJoint && m_KitJoint->GetState() == PhysicsKit::kJointSimulating)
        m_KitJoint->SaveToDesc(desc);
    FillDescriptor(desc);
    FinishDescriptor(desc, m_SwapBodies);
    // Must follow FinishDescriptor, which writes the frames this exchanges and is given the same
    // m_SwapBodies for the actors.
    if (m_SwapBodies)
        SwapFrames(desc);
    if (m_KitJoint)
    {
        m_KitJoint->LoadFromDesc(desc);
        // Loading can leave the joint broken, and then it is released and made anew from the same
        // descriptor. The handle is tested again because it may have been cleared since the check
        // above.
        if (m_KitJoint && m_KitJoint->GetState() == PhysicsKit::kJointBroken)
        {
            ReleaseKitJoint();
            CreateOrLoad(desc);
        }
        return;
    }
    CreateOrLoad(desc);
}

// Nothing is created here, and a broken joint is left alone; Create is the way to get a working
// one again.
void ConfigurableJoint::UpdateKitJoint()
{
    if (!m_KitJoint || m_KitJoint->GetState() == PhysicsKit::kJointBroken)
        return;
    PhysicsKit::D6JointDesc desc;
    m_KitJoint->SaveToDesc(desc);
    FillDescriptor(desc);
    m_KitJoint->LoadFromDesc(desc);
}

void ConfigurableJoint::SetSecondaryAxis(const Vector3f& axis)
{
    m_SecondaryAxis = axis;
    // Only the axes are rewritten, since the secondary axis has no effect on the anchors. Without
    // an active kit joint the stored value waits for Create.
    ApplyFrames(kAxes);
}

void ConfigurableJoint::SetConfiguredInWorldSpace(bool world)
{
    m_ConfiguredInWorldSpace = world;
    // Releasing first makes Create build a new joint. With the old one still live, Create would
    // start from its saved descriptor, whose frames were computed under the other setting.
    ReleaseKitJoint();
    Create();
}

void ConfigurableJoint::SetSwapBodies(bool swap)
{
    m_SwapBodies = swap;
    ReleaseKitJoint();
    Create();
}

// This and the three setters below send one value through its own kit call, which avoids a whole
// descriptor reload. The value is stored as well because FillDescriptor sends it again at each
// Create.
void ConfigurableJoint::SetTargetPosition(const Vector3f& position)
{
    m_TargetPosition = position;
    if (m_KitJoint)
        m_KitJoint->SetDrivePosition(ToKit(position));
}

void ConfigurableJoint::SetTargetRotation(const Quaternionf& rotation)
{
    m_TargetRotation = rotation;
    if (m_KitJoint)
        m_KitJoint->SetDriveOrientation(ToKit(rotation));
}

void ConfigurableJoint::SetTargetVelocity(const Vector3f& velocity)
{
    m_TargetVelocity = velocity;
    if (m_KitJoint)
        m_KitJoint->SetDriveLinearVelocity(ToKit(velocity));
}

void ConfigurableJoint::SetTargetAngularVelocity(const Vector3f& velocity)
{
    m_TargetAngularVelocity = velocity;
    if (m_KitJoint)
        m_KitJoint->SetDriveAngularVelocity(ToKit(velocity));
}

void ConfigurableJoint::ApplyFrames(int which)
{
    if (!IsActiveWithKitJoint())
        return;
    PhysicsKit::D6JointDesc desc;
    m_KitJoint->SaveToDesc(desc);
    WriteFrames(desc, which);
    m_KitJoint->LoadFromDesc(desc);
}

void ConfigurableJoint::SetEnableCollision(bool enable)
{
    if (m_KitJoint)
    {
        PhysicsKit::D6JointDesc desc;
        m_KitJoint->SaveToDesc(desc);
        SetCollisionFlag(desc, enable);
        m_KitJoint->LoadFromDesc(desc);
    }
    Joint::SetEnableCollision(enable);
}

// CharacterJoint ----------------------------------------------------------------------

namespace
{
// A quaternion must have unit length for its conjugate to be its inverse, which
// ApplyDriveOrientation depends on. (0, 0, 0, 2) becomes (0, 0, 0, 1), and one of nearly zero
// length becomes the identity instead of being divided by almost nothing.
Quaternionf NormalizedOrIdentity(const Quaternionf& q)
{
    const float length = Magnitude(q);
    return length > 1e-6f ? q / length : Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
}
} // namespace

CharacterJoint::CharacterJoint(MemoryLabel label, ObjectCreationMode creationMode) : Joint(label, creationMode) {}

void CharacterJoint::Reset()
{
    Joint::Reset();
    // The drive's mode is not set here because FillDescriptor passes 0 in its place.
    m_RotationDrive.positionSpring = 50.0f;
    m_RotationDrive.positionDamper = 5.0f;
    m_RotationDrive.maximumForce = 20.0f;
    m_LowTwistLimit = SoftJointLimit {-20.0f, 0.0f, 0.0f, 0.0f};
    m_HighTwistLimit = SoftJointLimit {70.0f, 0.0f, 0.0f, 0.0f};
    m_Swing1Limit = SoftJointLimit {40.0f, 0.0f, 0.0f, 0.0f};
    m_Swing2Limit = SoftJointLimit {0.0f, 0.0f, 0.0f, 0.0f};
}

// Twist may go to either side, so it is held within -180 to 180 degrees; a swing limit is an
// opening from the center and is held within 0 to 180. A twist of 200 becomes 180 and a swing of
// -10 becomes 0. Low and high are not ordered here; FillDescriptor does that.
void CharacterJoint::CheckConsistency()
{
    Joint::CheckConsistency();
    m_LowTwistLimit.limit = std::max(-180.0f, std::min(180.0f, m_LowTwistLimit.limit));
    m_HighTwistLimit.limit = std::max(-180.0f, std::min(180.0f, m_HighTwistLimit.limit));
    m_Swing1Limit.limit = std::max(0.0f, std::min(180.0f, m_Swing1Limit.limit));
    m_Swing2Limit.limit = std::max(0.0f, std::min(180.0f, m_Swing2Limit.limit));
}

template <class TransferFunction>
void CharacterJoint::Transfer(TransferFunction& transfer)
{
    TransferHeader(transfer, true);
    transfer.Transfer(m_SwingAxis, "m_SwingAxis");
    transfer.Transfer(m_LowTwistLimit, "m_LowTwistLimit");
    transfer.Transfer(m_HighTwistLimit, "m_HighTwistLimit");
    transfer.Transfer(m_Swing1Limit, "m_Swing1Limit");
    transfer.Transfer(m_Swing2Limit, "m_Swing2Limit");
    TransferTail(transfer);
}

KAVIO_INSTANTIATE_TRANSFER(CharacterJoint)
KAVIO_DEFINE_TRANSFER_REDIRECTS(CharacterJoint)

void CharacterJoint::CalculateWorldFrame(Vector3f& anchor, Vector3f& axis, Vector3f& normal)
{
    axis = SqrMagnitude(m_Axis) < 0.00001f ? Vector3f(1.0f, 0.0f, 0.0f) : m_Axis;
    normal = m_SwingAxis;
    OrthoNormalize(&axis, &normal);
    Transform* own = GetGameObjectPtr() ? GetGameObject().QueryTransform() : nullptr;
    anchor = own ? own->TransformPoint(m_Anchor) : m_Anchor;
    if (own)
    {
        axis = own->TransformDirection(axis);
        normal = own->TransformDirection(normal);
    }
    // The rows of M are the world axis, normal and their cross product.
    const Vector3f third = Cross(axis, normal);
    Matrix3x3f m;
    const Vector3f rows[3] = {axis, normal, third};
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            m.Get(row, column) = rows[row][column];
    const Quaternionf r = own ? own->GetRotation() : Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    // A side effect besides the three results: each call replaces the rotation that
    // ApplyDriveOrientation uses to express targets in the joint's frame. For axis X and normal Y
    // on an unrotated object the matrix is the identity, and so is this rotation.
    m_ConfigurationRotation = MatrixToQuaternion(m) * Conjugate(r);
}

// A character joint cannot shift, only turn within its limits. The drive orientation is
// deliberately not among the fields set: in UpdateKitJoint the saved one survives, and Create
// sends it separately.
void CharacterJoint::FillDescriptor(PhysicsKit::D6JointDesc& desc) const
{
    desc.xMotion = desc.yMotion = desc.zMotion = PhysicsKit::kD6MotionLocked;
    desc.swing1Motion = desc.swing2Motion = desc.twistMotion = PhysicsKit::kD6MotionLimited;
    desc.twistLimit.low = KitSoftLimit(m_LowTwistLimit, true);
    desc.twistLimit.high = KitSoftLimit(m_HighTwistLimit, true);
    if (desc.twistLimit.high.value < desc.twistLimit.low.value)
        std::swap(desc.twistLimit.low, desc.twistLimit.high);
    desc.swing1Limit = KitSoftLimit(m_Swing1Limit, true);
    desc.swing2Limit = KitSoftLimit(m_Swing2Limit, true);
    // The drive's mode is not used: no drive type.
    const PhysicsKit::JointDriveDesc drive {0, m_RotationDrive.positionSpring, m_RotationDrive.positionDamper,
                                            m_RotationDrive.maximumForce};
    desc.swingDrive = desc.twistDrive = desc.slerpDrive = drive;
    desc.driveAngularVelocity = ToKit(m_TargetAngularVelocity);
    // The slerp drive is always on for this joint. The same drive values are put in swing and
    // twist as well.
    desc.flags = PhysicsKit::kD6SlerpDrive;
}

// Turns the inverse of the target rotation into the joint's frame by placing it between the
// configuration rotation and its inverse. The angle is kept: a target of 30 degrees gives 30
// degrees the opposite way about the converted axis, and the identity stays the identity. Needs
// the m_ConfigurationRotation left by the latest CalculateWorldFrame.
void CharacterJoint::ApplyDriveOrientation()
{
    if (m_KitJoint)
        m_KitJoint->SetDriveOrientation(
            ToKit(m_ConfigurationRotation * Conjugate(m_TargetRotation) * Conjugate(m_ConfigurationRotation)));
}

void CharacterJoint::Create()
{
    PhysicsKit::D6JointDesc desc;
    if (m_KitJoint && m_KitJoint->GetState() == PhysicsKit::kJointSimulating)
        m_KitJoint->SaveToDesc(desc);
    FillDescriptor(desc);
    FinishDescriptor(desc, false);
    CreateOrLoad(desc);
    if (m_KitJoint)
    {
        Transform* own = GetGameObject().QueryTransform();
        // The object's present rotation becomes the target, so a joint just made or reloaded is
        // not driven away from its pose. A target set earlier is replaced. This comes after
        // CreateOrLoad because the orientation goes straight to the kit joint.
        m_TargetRotation = NormalizedOrIdentity(own ? own->GetRotation() : Quaternionf(0.0f, 0.0f, 0.0f, 1.0f));
        ApplyDriveOrientation();
    }
}

// Called by the limit and drive setters after they store their value. It refills the whole
// descriptor rather than one field, so it also sends the other stored limits again.
void CharacterJoint::UpdateKitJoint()
{
    if (!m_KitJoint)
        return;
    PhysicsKit::D6JointDesc desc;
    m_KitJoint->SaveToDesc(desc);
    FillDescriptor(desc);
    m_KitJoint->LoadFromDesc(desc);
}

void CharacterJoint::SetLowTwistLimit(const SoftJointLimit& limit)
{
    m_LowTwistLimit = limit;
    UpdateKitJoint();
}

void CharacterJoint::SetHighTwistLimit(const SoftJointLimit& limit)
{
    m_HighTwistLimit = limit;
    UpdateKitJoint();
}

void CharacterJoint::SetSwing1Limit(const SoftJointLimit& limit)
{
    m_Swing1Limit = limit;
    UpdateKitJoint();
}

void CharacterJoint::SetSwing2Limit(const SoftJointLimit& limit)
{
    m_Swing2Limit = limit;
    UpdateKitJoint();
}

void CharacterJoint::SetRotationDrive(const JointDrive& drive)
{
    m_RotationDrive = drive;
    UpdateKitJoint();
}

void CharacterJoint::SetTargetAngularVelocity(const Vector3f& velocity)
{
    m_TargetAngularVelocity = velocity;
    if (m_KitJoint)
        m_KitJoint->SetDriveAngularVelocity(ToKit(velocity));
}

// Without a kit joint the target is dropped, not stored for later, because Create sets its own
// target from the object's rotation anyway.
void CharacterJoint::SetTargetRotation(const Quaternionf& rotation)
{
    if (!m_KitJoint)
        return;
    m_TargetRotation = NormalizedOrIdentity(rotation);
    ApplyDriveOrientation();
}

// The swing axis is the second direction of the joint's frame, so a change is written as a change
// of axes and leaves the anchors as they are.
void CharacterJoint::SetSwingAxis(const Vector3f& axis)
{
    m_SwingAxis = axis;
    ApplyFrames(kAxes);
}

void CharacterJoint::ApplyFrames(int which)
{
    if (!IsActiveWithKitJoint())
        return;
    PhysicsKit::D6JointDesc desc;
    m_KitJoint->SaveToDesc(desc);
    // The saved motions are overwritten with the limited ones FillDescriptor uses, so the joint is
    // loaded with its limits in force along with the new frames.
    desc.swing1Motion = desc.swing2Motion = desc.twistMotion = PhysicsKit::kD6MotionLimited;
    WriteFrames(desc, which);
    m_KitJoint->LoadFromDesc(desc);
}

void CharacterJoint::SetEnableCollision(bool enable)
{
    if (m_KitJoint)
    {
        PhysicsKit::D6JointDesc desc;
        m_KitJoint->SaveToDesc(desc);
        SetCollisionFlag(desc, enable);
        m_KitJoint->LoadFromDesc(desc);
    }
    Joint::SetEnableCollision(enable);
}

// Only hands the callback to the registry under the class ID; the class itself is registered when
// that callback runs. The other three callback slots are left empty. The four functions below do
// the same for their classes.
void RegisterCharacterJointClass()
{
    RegisterClassImplementation(int(ClassID::CharacterJoint),
                                ClassCallbacks {RegisterClass_CharacterJoint, nullptr, nullptr, nullptr});
}

void RegisterConfigurableJointClass()
{
    RegisterClassImplementation(int(ClassID::ConfigurableJoint),
                                ClassCallbacks {RegisterClass_ConfigurableJoint, nullptr, nullptr, nullptr});
}

void RegisterHingeJointClass()
{
    RegisterClassImplementation(int(ClassID::HingeJoint),
                                ClassCallbacks {RegisterClass_HingeJoint, nullptr, nullptr, nullptr});
}

void RegisterFixedJointClass()
{
    RegisterClassImplementation(int(ClassID::FixedJoint),
                                ClassCallbacks {RegisterClass_FixedJoint, nullptr, nullptr, nullptr});
}

void RegisterSpringJointClass()
{
    RegisterClassImplementation(int(ClassID::SpringJoint),
                                ClassCallbacks {RegisterClass_SpringJoint, nullptr, nullptr, nullptr});
}
