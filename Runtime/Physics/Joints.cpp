#include "Runtime/Physics/Joints.h"

#include <algorithm>
#include <cfloat>
#include <utility>

#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/TransferKinds.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Physics/PhysicsKitLink.h"

namespace
{
const char* const kHingeLimitsOutOfBounds =
    "Joint limits for hinge joint out of bounds. Limits need to be between -360 and 360 degrees.";
// The single-precision pi, used in double precision for the conversions.
const double kPi = 3.1415927410125732;

template <class T>
void RegisterJointSubclass(int classID, const char* name)
{
    EnsureClassRegistered(int(ClassID::Joint));
    Object::RegisterClass(classID, int(ClassID::Joint), name, int(sizeof(T)), ProduceObjectOfClass<T>, false);
}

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

PhysicsKit::MotorDesc KitMotor(const JointMotor& motor)
{
    PhysicsKit::MotorDesc desc;
    desc.velTarget = JointDegreesToRadians(motor.targetVelocity);
    desc.maxForce = motor.force;
    desc.freeSpin = motor.freeSpin != 0;
    return desc;
}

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

float JointDegreesToRadians(float degrees)
{
    return float(double(degrees) / 360.0 * 2.0 * kPi);
}

float JointRadiansToDegrees(float radians)
{
    return float(double(radians) * 0.5 / kPi * 360.0);
}

void ConvertHingeLimits(const JointLimits& limits, PhysicsKit::RevoluteJointDesc& desc)
{
    PhysicsKit::JointLimitDesc low {limits.min, limits.minBounce, limits.minHardness};
    PhysicsKit::JointLimitDesc high {limits.max, limits.maxBounce, limits.maxHardness};
    for (PhysicsKit::JointLimitDesc* limit : {&low, &high})
    {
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
    if (high.value < low.value)
        std::swap(low, high);
    desc.limit.low = low;
    desc.limit.high = high;
}

// The stored orders differ from the in-memory ones where the data says so.
template <class TransferFunction>
void JointLimits::Transfer(TransferFunction& transfer)
{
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

template <class TransferFunction>
void JointMotor::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(targetVelocity, "targetVelocity", TransferMetaFlags(2048));
    transfer.Transfer(force, "force");
    transfer.Transfer(freeSpin, "freeSpin", TransferMetaFlags(256));
}

// HingeJoint ------------------------------------------------------------------------

HingeJoint::HingeJoint(MemoryLabel label, ObjectCreationMode creationMode) : Joint(label, creationMode) {}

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

KAVIO_INSTANTIATE_TRANSFER(HingeJoint)
KAVIO_DEFINE_TRANSFER_REDIRECTS(HingeJoint)

void HingeJoint::Create()
{
    PhysicsKit::RevoluteJointDesc desc;
    if (m_KitJoint && m_KitJoint->GetState() == PhysicsKit::kJointSimulating)
        m_KitJoint->SaveToDesc(desc);
    desc.motor = KitMotor(m_Motor);
    ConvertHingeLimits(m_Limits, desc);
    desc.spring = KitSpring(m_Spring);
    desc.flags = 0;
    if (m_UseMotor)
        desc.flags |= PhysicsKit::kRevoluteMotorEnabled;
    if (m_UseLimits)
        desc.flags |= PhysicsKit::kRevoluteLimitEnabled;
    if (m_UseSpring)
        desc.flags |= PhysicsKit::kRevoluteSpringEnabled;
    FinishDescriptor(desc, false);
    CreateOrLoad(desc);
}

void HingeJoint::ApplyFrames(int which)
{
    if (!IsActiveWithKitJoint())
        return;
    PhysicsKit::RevoluteJointDesc desc;
    m_KitJoint->SaveToDesc(desc);
    WriteFrames(desc, which);
    m_KitJoint->LoadFromDesc(desc);
}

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

float HingeJoint::GetAngle() const
{
    return m_KitJoint ? JointRadiansToDegrees(m_KitJoint->GetAngle()) : 0.0f;
}

float HingeJoint::GetVelocity() const
{
    return m_KitJoint ? JointRadiansToDegrees(m_KitJoint->GetVelocity()) : 0.0f;
}

// FixedJoint ------------------------------------------------------------------------

FixedJoint::FixedJoint(MemoryLabel label, ObjectCreationMode creationMode) : Joint(label, creationMode) {}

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
    PhysicsKit::D6JointDesc desc = LockedDesc();
    if (m_KitJoint && m_KitJoint->GetState() == PhysicsKit::kJointSimulating)
        m_KitJoint->SaveToDesc(desc);
    FinishDescriptor(desc, false);
    CreateOrLoad(desc);
}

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
    Joint::Reset();
    m_MinDistance = 0.0f;
    m_MaxDistance = 0.5f;
    m_Spring = 2.0f;
    m_Damper = 0.2f;
}

namespace
{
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
    desc.flags |= PhysicsKit::kDistanceMaxEnabled | PhysicsKit::kDistanceMinEnabled |
                  PhysicsKit::kDistanceSpringEnabled;
    FinishDescriptor(desc, false);
    CreateOrLoad(desc);
}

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
