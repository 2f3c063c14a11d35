// Joints over Bullet's constraints: the revolute joint over
// btHingeConstraint (its spring and its motor's force limit applied by hand
// each step), the six-degree-of-freedom joint over
// btGeneric6DofSpring2Constraint (each motion locked, limited or free, the
// drives approximated by its springs and motors, soft limits hard), and the
// distance joint by hand (a spring along the
// line between the anchors beyond the range, or a hard hold of it without
// the spring). Breaking is the kit's: after each step the force and torque
// the constraint applied at actor 0's anchor (from Bullet's joint feedback)
// are compared with the limits, and a joint past either leaves the world and
// is reported at FetchResults.
//
// The joint keeps the descriptor it was given (its frames among it); a load
// of a descriptor makes the Bullet constraint anew. Hinge limits beyond
// half a turn are clamped to it in Bullet (the descriptor keeps them).

#include "PlatformLayers/PhysicsKit/PhysicsKitInternal.h"

#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>
#include <BulletDynamics/ConstraintSolver/btHingeConstraint.h>

#include <algorithm>
#include <cfloat>

namespace PhysicsKit
{
struct Joint::Impl
{
    Scene* scene = nullptr;
    Joint* self = nullptr;
    JointType type = kJointRevolute;
    int state = kJointSimulating;
    RevoluteJointDesc revolute;
    DistanceJointDesc distance;
    D6JointDesc d6;
    btTypedConstraint* constraint = nullptr;
    btJointFeedback feedback;
    // The force of the hand-made parts of the last step (distance springs).
    btVector3 handForce {0, 0, 0};
    float elapsed = 0.0f;

    JointDesc& Common()
    {
        return type == kJointRevolute ? static_cast<JointDesc&>(revolute)
                                      : type == kJointDistance ? static_cast<JointDesc&>(distance)
                                                               : static_cast<JointDesc&>(d6);
    }
    const JointDesc& Common() const { return const_cast<Impl*>(this)->Common(); }
    void Build();
    void Unbuild();
    btTransform FrameInBody(int side) const;
    btVector3 AnchorWorld(int side) const;
};

namespace
{
const int kJointSolverIterations = 30;
const float kJointErrorReduction = 0.8f;

bool UnitLength(const Vec3& v)
{
    const float l = v.x * v.x + v.y * v.y + v.z * v.z;
    return IsFinite(v) && std::fabs(l - 1.0f) <= 0.1f;
}

float Dot(const Vec3& a, const Vec3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

bool ValidLimit(const JointLimitDesc& limit)
{
    return IsFinite(limit.value) && limit.restitution >= 0.0f && limit.restitution <= 1.0f &&
           limit.hardness >= 0.0f && limit.hardness <= 1.0f;
}

bool ValidSpring(const SpringDesc& spring)
{
    return NonNegative(spring.spring) && NonNegative(spring.damper) && IsFinite(spring.targetValue);
}

// A side's frame in the actor's frame: the columns are the normal, axis x
// normal and the axis (Bullet's hinge turns about the frame's z).
// A six-degree-of-freedom joint's frame has the axis as its x and the
// normal as its y.
btTransform LocalFrame(const JointDesc& desc, int side)
{
    const btVector3 axis = ToBt(desc.localAxis[side]).normalized();
    btVector3 normal = ToBt(desc.localNormal[side]);
    normal = (normal - axis * axis.dot(normal)).normalized();
    const btVector3 third = axis.cross(normal);
    if (desc.type == kJointD6)
        return btTransform(btMatrix3x3(axis.x(), normal.x(), third.x(), axis.y(), normal.y(), third.y(), axis.z(),
                                       normal.z(), third.z()),
                           ToBt(desc.localAnchor[side]));
    btMatrix3x3 basis(normal.x(), third.x(), axis.x(), normal.y(), third.y(), axis.y(), normal.z(), third.z(),
                      axis.z());
    return btTransform(basis, ToBt(desc.localAnchor[side]));
}

} // namespace

btRigidBody& Scene::Impl::WorldBody()
{
    if (!worldBody)
    {
        worldBody = KitNew<btRigidBody>(btRigidBody::btRigidBodyConstructionInfo(0.0f, nullptr, nullptr));
        worldBody->setMassProps(0.0f, btVector3(0.0f, 0.0f, 0.0f));
    }
    return *worldBody;
}

bool JointDesc::IsValid() const
{
    if (!(maxForce > 0.0f) || !(maxTorque > 0.0f) || std::isnan(maxForce) || std::isnan(maxTorque))
        return false;
    if (actor[0] == actor[1])
        return false;
    for (int side = 0; side < 2; ++side)
    {
        if (!UnitLength(localAxis[side]) || !UnitLength(localNormal[side]) || !IsFinite(localAnchor[side]) ||
            std::fabs(Dot(localAxis[side], localNormal[side])) > 0.1f)
            return false;
    }
    const bool dynamic0 = actor[0] && KitAccess::Of(*actor[0]).dynamic;
    const bool dynamic1 = actor[1] && KitAccess::Of(*actor[1]).dynamic;
    return dynamic0 || dynamic1;
}

bool RevoluteJointDesc::IsValid() const
{
    return JointDesc::IsValid() && ValidLimit(limit.low) && ValidLimit(limit.high) &&
           limit.high.value >= limit.low.value && NonNegative(motor.maxForce) && !std::isnan(motor.velTarget) &&
           ValidSpring(spring) && NonNegative(projectionDistance) && projectionAngle >= 0.02f;
}

bool DistanceJointDesc::IsValid() const
{
    return JointDesc::IsValid() && NonNegative(maxDistance) && NonNegative(minDistance) && ValidSpring(spring);
}

bool D6JointDesc::IsValid() const
{
    auto motion = [](D6Motion m) { return m >= kD6MotionLocked && m <= kD6MotionFree; };
    if (!JointDesc::IsValid() || !motion(xMotion) || !motion(yMotion) || !motion(zMotion) || !motion(swing1Motion) ||
        !motion(swing2Motion) || !motion(twistMotion) || !NonNegative(projectionDistance) || !IsFinite(gearRatio))
        return false;
    if ((flags & kD6SlerpDrive) &&
        (swing1Motion == kD6MotionLocked || swing2Motion == kD6MotionLocked || twistMotion == kD6MotionLocked))
        return false;
    auto swingOk = [](D6Motion m, const JointLimitSoftDesc& limit, D6Motion other)
    {
        if (m != kD6MotionLimited)
            return true;
        if (!(limit.value >= 0.0f && limit.value <= SIMD_PI))
            return false;
        return !(other == kD6MotionFree && limit.value > SIMD_HALF_PI);
    };
    if (!swingOk(swing1Motion, swing1Limit, swing2Motion) || !swingOk(swing2Motion, swing2Limit, swing1Motion))
        return false;
    if (twistMotion == kD6MotionLimited &&
        !(twistLimit.low.value >= -SIMD_PI && twistLimit.high.value <= SIMD_PI &&
          twistLimit.low.value <= twistLimit.high.value))
        return false;
    return !((flags & kD6GearEnabled) && twistMotion == kD6MotionLocked);
}

btTransform Joint::Impl::FrameInBody(int side) const
{
    const JointDesc& desc = Common();
    const btTransform frame = LocalFrame(desc, side);
    Actor* actor = desc.actor[side];
    if (!actor)
        return frame; // in world space: the fixed body sits at the origin
    return KitAccess::Of(*actor).massLocal.inverse() * frame;
}

btVector3 Joint::Impl::AnchorWorld(int side) const
{
    const JointDesc& desc = Common();
    Actor* actor = desc.actor[side];
    if (!actor)
        return ToBt(desc.localAnchor[side]);
    return KitAccess::Of(*actor).ActorPose() * ToBt(desc.localAnchor[side]);
}

void Joint::Impl::Unbuild()
{
    if (!constraint)
        return;
    KitAccess::Of(*scene).world->removeConstraint(constraint);
    delete constraint;
    constraint = nullptr;
}

void Joint::Impl::Build()
{
    Unbuild();
    const JointDesc& desc = Common();
    Scene::Impl& s = KitAccess::Of(*scene);
    btRigidBody& a = desc.actor[0] ? *KitAccess::Of(*desc.actor[0]).body : s.WorldBody();
    btRigidBody& b = desc.actor[1] ? *KitAccess::Of(*desc.actor[1]).body : s.WorldBody();
    const btTransform frameA = FrameInBody(0), frameB = FrameInBody(1);
    if (type == kJointRevolute)
    {
        btHingeConstraint* hinge = new btHingeConstraint(a, b, frameA, frameB, false);
        if (revolute.flags & kRevoluteLimitEnabled)
        {
            const float low = std::max(-SIMD_PI, std::min(SIMD_PI, revolute.limit.low.value));
            const float high = std::max(-SIMD_PI, std::min(SIMD_PI, revolute.limit.high.value));
            // Bullet's relaxation stands for the restitution: 1 stops dead.
            const float restitution = std::max(revolute.limit.low.restitution, revolute.limit.high.restitution);
            hinge->setLimit(low, high, 1.0f, 0.5f, 1.0f - 0.5f * restitution);
        }
        else
            hinge->setLimit(1.0f, -1.0f);
        constraint = hinge;
    }
    else if (type == kJointD6)
    {
        btGeneric6DofSpring2Constraint* six = new btGeneric6DofSpring2Constraint(a, b, frameA, frameB);
        const D6Motion linear[3] = {d6.xMotion, d6.yMotion, d6.zMotion};
        for (int i = 0; i < 3; ++i)
        {
            const float reach = d6.linearLimit.value;
            if (linear[i] == kD6MotionLocked)
                six->setLimit(i, 0.0f, 0.0f);
            else if (linear[i] == kD6MotionLimited)
                six->setLimit(i, -reach, reach);
            else
                six->setLimit(i, 1.0f, -1.0f);
        }
        // Angular axes: the twist about x, swing 1 about y, swing 2 about z.
        const D6Motion angular[3] = {d6.twistMotion, d6.swing1Motion, d6.swing2Motion};
        const float lows[3] = {d6.twistLimit.low.value, -d6.swing1Limit.value, -d6.swing2Limit.value};
        const float highs[3] = {d6.twistLimit.high.value, d6.swing1Limit.value, d6.swing2Limit.value};
        for (int i = 0; i < 3; ++i)
        {
            if (angular[i] == kD6MotionLocked)
                six->setLimit(3 + i, 0.0f, 0.0f);
            else if (angular[i] == kD6MotionLimited)
                // Bullet's middle angle reaches a quarter turn each way.
                six->setLimit(3 + i, i == 1 ? std::max(lows[i], -SIMD_HALF_PI) : lows[i],
                              i == 1 ? std::min(highs[i], SIMD_HALF_PI) : highs[i]);
            else
                six->setLimit(3 + i, 1.0f, -1.0f);
        }
        // Drives, approximated by Bullet's springs and motors: a position
        // drive is a spring towards the target (the orientation's small-angle
        // rotation vector for the angular ones), a velocity drive a motor.
        const JointDriveDesc* drives[6] = {&d6.xDrive, &d6.yDrive, &d6.zDrive, &d6.twistDrive, &d6.swingDrive,
                                           &d6.swingDrive};
        if (d6.flags & kD6SlerpDrive)
            drives[3] = drives[4] = drives[5] = &d6.slerpDrive;
        const btQuaternion orientation = ToBt(d6.driveOrientation);
        const float sign = orientation.w() < 0.0f ? -2.0f : 2.0f;
        const float targets[6] = {d6.drivePosition.x, d6.drivePosition.y, d6.drivePosition.z,
                                  sign * orientation.x(), sign * orientation.y(), sign * orientation.z()};
        const float velocities[6] = {d6.driveLinearVelocity.x, d6.driveLinearVelocity.y, d6.driveLinearVelocity.z,
                                     d6.driveAngularVelocity.x, d6.driveAngularVelocity.y, d6.driveAngularVelocity.z};
        for (int i = 0; i < 6; ++i)
        {
            const JointDriveDesc& drive = *drives[i];
            if ((drive.driveType & kD6DrivePosition) && drive.spring > 0.0f)
            {
                six->enableSpring(i, true);
                six->setStiffness(i, drive.spring);
                six->setDamping(i, drive.damping);
                six->setEquilibriumPoint(i, targets[i]);
            }
            if (drive.driveType & kD6DriveVelocity)
            {
                six->enableMotor(i, true);
                six->setTargetVelocity(i, velocities[i]);
                six->setMaxMotorForce(i, std::min(drive.forceLimit, 1e10f));
            }
        }
        constraint = six;
    }
    else
    {
        // The distance joint is made by hand each step; without a spring it
        // holds its range through a point constraint at the anchors when
        // the range is empty and by hand otherwise.
        constraint = nullptr;
    }
    if (constraint)
    {
        // Joints hold to a part in a thousand where the contacts' few
        // iterations would let a fast swing stretch them.
        constraint->setOverrideNumSolverIterations(kJointSolverIterations);
        // And they correct most of a step's drift in the next (a fast body
        // leaves its joint's circle by v^2 dt^2 / 2r in one step).
        for (int axis = 0; axis < 6; ++axis)
        {
            constraint->setParam(BT_CONSTRAINT_ERP, kJointErrorReduction, axis);
            constraint->setParam(BT_CONSTRAINT_STOP_ERP, kJointErrorReduction, axis);
        }
        constraint->setJointFeedback(&feedback);
        constraint->enableFeedback(true);
        KitAccess::Of(*scene).world->addConstraint(constraint, (desc.jointFlags & kJointCollisionEnabled) == 0);
    }
    for (int side = 0; side < 2; ++side)
        if (desc.actor[side] && KitAccess::Of(*desc.actor[side]).dynamic)
            desc.actor[side]->WakeUp(kWakeCounterResetValue);
    state = kJointSimulating;
}

Joint::~Joint() = default;

JointType Joint::GetType() const
{
    return m_Impl->type;
}

int Joint::GetState() const
{
    return m_Impl->state;
}

Scene& Joint::GetScene() const
{
    return *m_Impl->scene;
}

void Joint::GetActors(Actor** actor0, Actor** actor1) const
{
    const JointDesc& desc = m_Impl->Common();
    if (actor0)
        *actor0 = desc.actor[0];
    if (actor1)
        *actor1 = desc.actor[1];
}

void Joint::SetBreakable(float maxForce, float maxTorque)
{
    if (!(maxForce > 0.0f) || !(maxTorque > 0.0f))
    {
        KIT_ERROR(kErrorInvalidParameter, "Joint::setBreakable: the limits must be above 0");
        return;
    }
    JointDesc& desc = m_Impl->Common();
    desc.maxForce = maxForce;
    desc.maxTorque = maxTorque;
}

void Joint::GetBreakable(float& maxForce, float& maxTorque) const
{
    maxForce = m_Impl->Common().maxForce;
    maxTorque = m_Impl->Common().maxTorque;
}

namespace
{
template <class Desc>
bool Load(Joint::Impl& j, JointType type, Desc& stored, const Desc& desc)
{
    if (j.type != type || !desc.IsValid())
    {
        KIT_ERROR(kErrorInvalidParameter, "Joint::loadFromDesc: the descriptor is invalid or of another type");
        return false;
    }
    SceneWriteGuard guard(j.scene);
    stored = desc;
    stored.name = nullptr;
    j.Build();
    return true;
}
} // namespace

bool Joint::SaveToDesc(RevoluteJointDesc& desc) const
{
    if (m_Impl->type != kJointRevolute)
        return false;
    desc = m_Impl->revolute;
    return true;
}

bool Joint::LoadFromDesc(const RevoluteJointDesc& desc)
{
    return Load(*m_Impl, kJointRevolute, m_Impl->revolute, desc);
}

bool Joint::SaveToDesc(DistanceJointDesc& desc) const
{
    if (m_Impl->type != kJointDistance)
        return false;
    desc = m_Impl->distance;
    return true;
}

bool Joint::LoadFromDesc(const DistanceJointDesc& desc)
{
    return Load(*m_Impl, kJointDistance, m_Impl->distance, desc);
}

bool Joint::SaveToDesc(D6JointDesc& desc) const
{
    if (m_Impl->type != kJointD6)
        return false;
    desc = m_Impl->d6;
    return true;
}

bool Joint::LoadFromDesc(const D6JointDesc& desc)
{
    return Load(*m_Impl, kJointD6, m_Impl->d6, desc);
}

void Joint::SetLimits(const JointLimitPairDesc& pair)
{
    if (m_Impl->type != kJointRevolute)
        return;
    RevoluteJointDesc desc = m_Impl->revolute;
    desc.limit = pair;
    LoadFromDesc(desc);
}

void Joint::SetMotor(const MotorDesc& motor)
{
    if (m_Impl->type != kJointRevolute)
        return;
    RevoluteJointDesc desc = m_Impl->revolute;
    desc.motor = motor;
    LoadFromDesc(desc);
}

void Joint::SetSpring(const SpringDesc& spring)
{
    if (m_Impl->type != kJointRevolute)
        return;
    RevoluteJointDesc desc = m_Impl->revolute;
    desc.spring = spring;
    LoadFromDesc(desc);
}

void Joint::SetFlags(uint32_t flags)
{
    if (m_Impl->type != kJointRevolute)
        return;
    RevoluteJointDesc desc = m_Impl->revolute;
    desc.flags = flags;
    LoadFromDesc(desc);
}

uint32_t Joint::GetFlags() const
{
    return m_Impl->type == kJointRevolute ? m_Impl->revolute.flags : 0u;
}

float Joint::GetAngle() const
{
    const btHingeConstraint* hinge =
        m_Impl->type == kJointRevolute ? static_cast<const btHingeConstraint*>(m_Impl->constraint) : nullptr;
    return hinge ? const_cast<btHingeConstraint*>(hinge)->getHingeAngle() : 0.0f;
}

float Joint::GetVelocity() const
{
    const Impl& j = *m_Impl;
    if (j.type != kJointRevolute || !j.constraint)
        return 0.0f;
    const btHingeConstraint& hinge = *static_cast<const btHingeConstraint*>(j.constraint);
    const btVector3 axis =
        (hinge.getRigidBodyA().getWorldTransform().getBasis() * hinge.getAFrame().getBasis()).getColumn(2);
    return (hinge.getRigidBodyA().getAngularVelocity() - hinge.getRigidBodyB().getAngularVelocity()).dot(axis);
}

namespace
{
template <class Change>
void ChangeD6(Joint& joint, Change&& change)
{
    D6JointDesc desc;
    if (!joint.SaveToDesc(desc))
        return;
    change(desc);
    joint.LoadFromDesc(desc);
}
} // namespace

void Joint::SetDrivePosition(const Vec3& position)
{
    ChangeD6(*this, [&](D6JointDesc& desc) { desc.drivePosition = position; });
}

void Joint::SetDriveOrientation(const Quat& orientation)
{
    ChangeD6(*this, [&](D6JointDesc& desc) { desc.driveOrientation = orientation; });
}

void Joint::SetDriveLinearVelocity(const Vec3& velocity)
{
    ChangeD6(*this, [&](D6JointDesc& desc) { desc.driveLinearVelocity = velocity; });
}

void Joint::SetDriveAngularVelocity(const Vec3& velocity)
{
    ChangeD6(*this, [&](D6JointDesc& desc) { desc.driveAngularVelocity = velocity; });
}

// The scene's joints ------------------------------------------------------------------

Joint* Scene::CreateJoint(const JointDesc& desc)
{
    const bool valid = desc.type == kJointRevolute   ? static_cast<const RevoluteJointDesc&>(desc).IsValid()
                       : desc.type == kJointDistance ? static_cast<const DistanceJointDesc&>(desc).IsValid()
                       : desc.type == kJointD6       ? static_cast<const D6JointDesc&>(desc).IsValid()
                                                     : false;
    for (int side = 0; side < 2 && valid; ++side)
        if (desc.actor[side] && &desc.actor[side]->GetScene() != this)
        {
            KIT_ERROR(kErrorInvalidParameter, "Scene::createJoint: an actor is not this scene's");
            return nullptr;
        }
    if (!valid)
    {
        KIT_ERROR(kErrorInvalidParameter, "Scene::createJoint: the joint descriptor is invalid");
        return nullptr;
    }
    SceneWriteGuard guard(this);
    Joint* joint = KitNew<Joint>();
    joint->m_Impl = KitNew<Joint::Impl>();
    Joint::Impl& j = *joint->m_Impl;
    j.scene = this;
    j.self = joint;
    j.type = desc.type;
    if (desc.type == kJointRevolute)
        j.revolute = static_cast<const RevoluteJointDesc&>(desc);
    else if (desc.type == kJointDistance)
        j.distance = static_cast<const DistanceJointDesc&>(desc);
    else
        j.d6 = static_cast<const D6JointDesc&>(desc);
    j.Common().name = nullptr;
    joint->userData = desc.userData;
    j.Build();
    m_Impl->joints.push_back(joint);
    return joint;
}

void Scene::ReleaseJoint(Joint& joint)
{
    SceneWriteGuard guard(this);
    Impl& s = *m_Impl;
    auto found = std::find(s.joints.begin(), s.joints.end(), &joint);
    if (found == s.joints.end())
    {
        KIT_ERROR(kErrorInvalidParameter, "Scene::releaseJoint: the joint is not this scene's");
        return;
    }
    s.joints.erase(found);
    for (Impl::PendingBreak& pending : s.pendingBreaks)
        if (pending.joint == &joint)
            pending.joint = nullptr;
    joint.m_Impl->Unbuild();
    KitDelete(joint.m_Impl);
    KitDelete(&joint);
}

void Scene::SetUserJointBreakReport(JointBreakReport* report)
{
    m_Impl->jointBreakReport = report;
}

void Scene::Impl::UnbindJoints(Actor& actor)
{
    for (Joint* joint : joints)
    {
        Joint::Impl& j = *joint->m_Impl;
        JointDesc& desc = j.Common();
        if (desc.actor[0] != &actor && desc.actor[1] != &actor)
            continue;
        j.Unbuild();
        desc.actor[0] = desc.actor[1] = nullptr;
        j.state = kJointUnbound;
    }
}

void Scene::Impl::StepJointsBefore(float elapsed)
{
    for (Joint* joint : joints)
    {
        Joint::Impl& j = *joint->m_Impl;
        j.elapsed = elapsed;
        j.handForce.setZero();
        if (j.state != kJointSimulating)
            continue;
        const JointDesc& desc = j.Common();
        btRigidBody& a = desc.actor[0] ? *KitAccess::Of(*desc.actor[0]).body : WorldBody();
        btRigidBody& b = desc.actor[1] ? *KitAccess::Of(*desc.actor[1]).body : WorldBody();
        if (j.type == kJointRevolute && j.constraint)
        {
            btHingeConstraint& hinge = *static_cast<btHingeConstraint*>(j.constraint);
            const RevoluteJointDesc& r = j.revolute;
            if (r.flags & kRevoluteMotorEnabled)
            {
                const float velocity = r.motor.velTarget >= 3.0e38f ? 0.0f : r.motor.velTarget;
                hinge.enableAngularMotor(r.motor.maxForce > 0.0f, velocity, r.motor.maxForce * elapsed);
            }
            else
                hinge.enableAngularMotor(false, 0.0f, 0.0f);
            if ((r.flags & kRevoluteSpringEnabled) && (r.spring.spring > 0.0f || r.spring.damper > 0.0f))
            {
                // A torsion spring towards the target angle, with damping of
                // the relative turn rate.
                const btVector3 axis = (a.getWorldTransform().getBasis() * hinge.getAFrame().getBasis()).getColumn(2);
                const float angle = hinge.getHingeAngle();
                const float rate = (a.getAngularVelocity() - b.getAngularVelocity()).dot(axis);
                const float torque = -r.spring.spring * (angle - r.spring.targetValue) - r.spring.damper * rate;
                a.applyTorque(axis * torque);
                b.applyTorque(-axis * torque);
                a.activate();
                b.activate();
            }
        }
        else if (j.type == kJointDistance)
        {
            const DistanceJointDesc& d = j.distance;
            const btVector3 pa = j.AnchorWorld(0), pb = j.AnchorWorld(1);
            btVector3 line = pb - pa;
            const float length = line.length();
            if (length < 1e-6f)
                continue;
            line /= length;
            const float high = (d.flags & kDistanceMaxEnabled) ? d.maxDistance : FLT_MAX;
            const float low = (d.flags & kDistanceMinEnabled) ? d.minDistance : 0.0f;
            float stretch = 0.0f;
            if (length > high)
                stretch = length - high;
            else if (length < low)
                stretch = length - low;
            if (stretch == 0.0f)
                continue;
            const btVector3 va = a.getVelocityInLocalPoint(pa - a.getCenterOfMassPosition());
            const btVector3 vb = b.getVelocityInLocalPoint(pb - b.getCenterOfMassPosition());
            float pull;
            if (d.flags & kDistanceSpringEnabled)
                pull = d.spring.spring * stretch + d.spring.damper * (vb - va).dot(line);
            else
            {
                // A hard range: the relative velocity that closes the
                // stretch within this step, as a force on each side.
                const float ma = a.getInvMass() > 0.0f ? 1.0f / a.getInvMass() : 0.0f;
                const float mb = b.getInvMass() > 0.0f ? 1.0f / b.getInvMass() : 0.0f;
                const float mass = ma > 0.0f && mb > 0.0f ? ma * mb / (ma + mb) : std::max(ma, mb);
                pull = mass * (stretch / elapsed + (vb - va).dot(line)) / elapsed;
            }
            const btVector3 force = line * pull;
            a.applyForce(force, pa - a.getCenterOfMassPosition());
            b.applyForce(-force, pb - b.getCenterOfMassPosition());
            a.activate();
            b.activate();
            j.handForce = force;
        }
    }
}

namespace
{
// How far past its limit a hinge may end a step before it is projected.
const float kProjectionTolerance = 0.0087f; // half a degree

// Bullet's limit acts only once the angle is past it, so a fast swing ends
// its step well beyond. The kit projects such a hinge back: actor 0 (when
// simulated) turned about the joint's axis at its anchor onto the limit,
// and the part of its turn rate that leads further out taken away.
void ProjectRevoluteLimit(btHingeConstraint& hinge, float low, float high)
{
    btRigidBody& a = hinge.getRigidBodyA();
    if (a.isStaticOrKinematicObject())
        return;
    const float angle = hinge.getHingeAngle();
    const float target = std::max(low, std::min(high, angle));
    const float excess = angle - target;
    if (std::fabs(excess) <= kProjectionTolerance)
        return;
    const btTransform frame = a.getWorldTransform() * hinge.getAFrame();
    const btVector3 axis = frame.getBasis().getColumn(2), pivot = frame.getOrigin();
    auto turn = [&](float by)
    {
        const btQuaternion q(axis, by);
        btTransform t = a.getWorldTransform();
        t.setOrigin(pivot + quatRotate(q, t.getOrigin() - pivot));
        t.setRotation(q * t.getRotation());
        a.setWorldTransform(t);
        a.setInterpolationWorldTransform(t);
    };
    // Which way a turn of actor 0 moves the angle: try, and turn the other
    // way when the angle went further out.
    float sign = -1.0f;
    turn(excess);
    if (std::fabs(hinge.getHingeAngle() - target) > std::fabs(excess) * 0.5f)
    {
        turn(-2.0f * excess);
        sign = 1.0f;
    }
    // The angle moves at sign x the relative turn rate about the axis.
    const float rate = (a.getAngularVelocity() - hinge.getRigidBodyB().getAngularVelocity()).dot(axis);
    if (sign * rate * excess > 0.0f)
    {
        const btVector3 taken = axis * rate;
        a.setAngularVelocity(a.getAngularVelocity() - taken);
        a.setLinearVelocity(a.getLinearVelocity() - taken.cross(a.getCenterOfMassPosition() - pivot));
    }
}
} // namespace

void Scene::Impl::StepJointsAfter(float elapsed)
{
    if (!(elapsed > 0.0f))
        return;
    for (Joint* joint : joints)
    {
        Joint::Impl& j = *joint->m_Impl;
        if (j.state != kJointSimulating || j.type != kJointRevolute || !j.constraint ||
            !(j.revolute.flags & kRevoluteLimitEnabled))
            continue;
        ProjectRevoluteLimit(*static_cast<btHingeConstraint*>(j.constraint),
                             std::max(-SIMD_PI, std::min(SIMD_PI, j.revolute.limit.low.value)),
                             std::max(-SIMD_PI, std::min(SIMD_PI, j.revolute.limit.high.value)));
    }
    for (Joint* joint : joints)
    {
        Joint::Impl& j = *joint->m_Impl;
        if (j.state != kJointSimulating)
            continue;
        const JointDesc& desc = j.Common();
        btVector3 force = j.handForce, torque(0, 0, 0);
        if (j.constraint)
        {
            // The torque about the anchor: the feedback's torque is about
            // actor 0's mass centre and holds the force's moment too.
            force = j.feedback.m_appliedForceBodyA;
            const btVector3 lever = j.AnchorWorld(0) - j.constraint->getRigidBodyA().getCenterOfMassPosition();
            torque = j.feedback.m_appliedTorqueBodyA - lever.cross(force);
        }
        const float f = force.length(), t = torque.length();
        if (f > desc.maxForce || t > desc.maxTorque)
        {
            j.Unbuild();
            j.state = kJointBroken;
            pendingBreaks.push_back({joint, f});
        }
    }
}

void Scene::Impl::ReportJointBreaks()
{
    // A joint released by an earlier report's sink is gone: ReleaseJoint
    // clears its entry, and its report is dropped.
    for (size_t i = 0; i < pendingBreaks.size(); ++i)
    {
        Joint* joint = pendingBreaks[i].joint;
        if (!joint)
            continue;
        const bool release = jointBreakReport ? jointBreakReport->OnJointBreak(pendingBreaks[i].force, *joint) : false;
        if (release && pendingBreaks[i].joint)
            self->ReleaseJoint(*joint);
    }
    pendingBreaks.clear();
}
} // namespace PhysicsKit
