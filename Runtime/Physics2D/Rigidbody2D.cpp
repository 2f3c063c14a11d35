/*
 * Keeps one Box2D body in step with a game object. The serialized fields are the lasting state and
 * m_Body exists only between Create and Cleanup, so setters store first and then pass the value on
 * if there is a body, while most operations do nothing or return zero without one. Transform
 * changes and root motion come in as messages and are written to the body. The pending flags in
 * m_InterpolationInfo decide whether velocity, damping and gravity scale go to the body at once or
 * wait for the matching Finish call. Angles are radians inside and degrees in the rotation and
 * angular velocity accessors.
 */
#include "Runtime/Physics2D/Rigidbody2D.h"

// Notes on the body's mass and moves.
//
// The mass never follows the fixtures' area: every fixture has density 1, so
// the library computes the centre of mass from the fixtures, and the mass
// data is then replaced by the stored mass with an inertia of m + 0.1 about
// the centre (or the custom one). The library keeps the inertia about the
// centre of mass, so the value handed over is the one about the origin.
//
// A kinematic move (MovePosition, MoveRotation) sets the velocity that
// carries the body to the target over one fixed step and sets the body's own
// velocity aside; the manager's Finish calls after the step put the saved
// velocity back, so scripts reading the velocity while a move is pending see
// the saved one.

#include <algorithm>
#include <cmath>
#include <vector>

#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectQueries.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/RootMotionData.h"
#include "Runtime/Core/GameObjects/TransferKinds.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Interfaces/TimeInterface.h"
#include "Runtime/Physics2D/Box2DAdapter.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DMath.h"
#include "Runtime/Physics2D/Physics2DModule.h"
#include "Runtime/Physics2D/Physics2DSettings.h"

namespace
{
using Physics2DMath::ClampTo;
using Physics2DMath::kDegreesToRadians;
using Physics2DMath::kRadiansToDegrees;
// Serves as the bound for quite different quantities: mass, drag, gravity scale, inertia, position
// components and degrees of rotation.
const float kRigidbodyLimit = 1000000.0f;

b2Vec2 ToB2(const Vector2f& v)
{
    return b2Vec2(v.x, v.y);
}
Vector2f FromB2(const b2Vec2& v)
{
    return Vector2f(v.x, v.y);
}

void OnRigidbodyTransformChanged(Object* receiver, int, MessageData& data)
{
    // The integer is the change mask; reading it with GetInt relies on the handler being
    // registered with kMessageInt.
    static_cast<Rigidbody2D*>(receiver)->TransformChanged(data.GetInt());
}

void OnRigidbodyRootMotion(Object* receiver, int, MessageData& data)
{
    // The message value carries a pointer to the sender's structure, so the didApply set by
    // ApplyRootMotion is seen by whoever gets the same structure next.
    static_cast<Rigidbody2D*>(receiver)->ApplyRootMotion(*reinterpret_cast<RootMotionData*>(data.value));
}

// The colliders on the body's fixtures, one entry per fixture.
std::vector<Collider2D*> CollidersOfBody(b2Body* body)
{
    // A copy is taken because callers go on to rebuild or destroy shapes, which unlinks fixtures
    // from the very list being walked. Entries can be null.
    std::vector<Collider2D*> colliders;
    for (b2Fixture* fixture = body->GetFixtureList(); fixture; fixture = fixture->GetNext())
        colliders.push_back(Box2DAdapter::GetUserData<Collider2D>(fixture));
    return colliders;
}

std::vector<Object*> JointsOfBody(b2Body* body)
{
    // Copied for the same reason: destroying or recreating a joint changes the body's joint list.
    // Joints without user data are left out.
    std::vector<Object*> joints;
    for (b2JointEdge* edge = body->GetJointList(); edge; edge = edge->next)
        if (Object* joint = Box2DAdapter::GetUserData<Object>(edge->joint))
            joints.push_back(joint);
    return joints;
}
} // namespace

Rigidbody2D::Rigidbody2D(MemoryLabel label, ObjectCreationMode creationMode)
    : Component(label, creationMode), m_Mass(1.0f), m_LinearDrag(0.0f), m_AngularDrag(0.05f), m_GravityScale(1.0f),
      m_FixedAngle(false), m_IsKinematic(false), m_Interpolate(kNoInterpolation), m_SleepingMode(kStartAwake),
      m_CollisionDetection(kDiscrete)
{
    // The list nodes are embedded in this object and point back to it, so a list walk can get from
    // a node to its body.
    m_InterpolationInfo.link.owner = this;
    m_BucketLink.owner = this;
}

Rigidbody2D::~Rigidbody2D()
{
    // Destruction deactivates first (Cleanup); a body still here belongs to
    // an object freed without it (a registry reset). Its colliders forget
    // their fixtures, which go with the body. Without a world the body went
    // with it.
    if (m_Body && GetPhysics2DWorld())
    {
        Physics2DManager* manager = GetPhysics2DManager();
        // Collected before DestroyBody, which frees the fixtures that lead to the colliders. A
        // collider with several fixtures comes up several times here.
        for (Collider2D* collider : CollidersOfBody(m_Body))
        {
            if (!collider)
                continue;
            if (manager)
                manager->RemoveColliderContacts(collider);
            collider->ForgetShapes();
        }
        GetPhysics2DWorld()->DestroyBody(m_Body);
        if (manager)
            manager->RemoveRigidbody(*this);
    }
    m_Body = nullptr;
    // Done even when there was no body: the nodes are part of this object, and a list still
    // holding one would point into freed memory.
    m_InterpolationInfo.link.Unlink();
    m_BucketLink.Unlink();
}

void Rigidbody2D::Reset()
{
    // Same values as in the constructor; keep the two in step. Only stored fields change here, an
    // existing body is not touched.
    Component::Reset();
    m_Mass = 1.0f;
    m_LinearDrag = 0.0f;
    m_AngularDrag = 0.05f;
    m_GravityScale = 1.0f;
    m_FixedAngle = false;
    m_IsKinematic = false;
    m_Interpolate = kNoInterpolation;
    m_SleepingMode = kStartAwake;
    m_CollisionDetection = kDiscrete;
}

void Rigidbody2D::CheckConsistency()
{
    Component::CheckConsistency();
    // The mass has a positive minimum because Box2D replaces a mass of 0 or less by 1. Gravity
    // scale is the one value that may be negative, which makes a body rise.
    m_Mass = ClampTo(m_Mass, 0.0001f, kRigidbodyLimit);
    m_LinearDrag = ClampTo(m_LinearDrag, 0.0f, kRigidbodyLimit);
    m_AngularDrag = ClampTo(m_AngularDrag, 0.0f, kRigidbodyLimit);
    m_GravityScale = ClampTo(m_GravityScale, -kRigidbodyLimit, kRigidbodyLimit);
    // Modes past the last known value, as loaded data may hold, fall back to the default.
    if (m_Interpolate > kExtrapolate)
        m_Interpolate = kNoInterpolation;
    if (m_SleepingMode > kStartAsleep)
        m_SleepingMode = kStartAwake;
    if (m_CollisionDetection > kContinuous)
        m_CollisionDetection = kDiscrete;
}

template <class TransferFunction>
void Rigidbody2D::Transfer(TransferFunction& transfer)
{
    Component::Transfer(transfer);
    transfer.Transfer(m_Mass, "m_Mass");
    transfer.Transfer(m_LinearDrag, "m_LinearDrag");
    transfer.Transfer(m_AngularDrag, "m_AngularDrag");
    transfer.Transfer(m_GravityScale, "m_GravityScale");
    transfer.Transfer(m_FixedAngle, "m_FixedAngle");
    transfer.Transfer(m_IsKinematic, "m_IsKinematic");
    transfer.Transfer(m_Interpolate, "m_Interpolate");
    transfer.Transfer(m_SleepingMode, "m_SleepingMode");
    transfer.Transfer(m_CollisionDetection, "m_CollisionDetection");
    // Pads the stream after the small flag and mode fields, so that whatever follows starts
    // aligned.
    transfer.Align();
}

KAVIO_INSTANTIATE_TRANSFER(Rigidbody2D)
KAVIO_DEFINE_TRANSFER_REDIRECTS(Rigidbody2D)

// ---- the body's life ---------------------------------------------------------------

void Rigidbody2D::Create()
{
    // Calling this with a body already in place is harmless, and without a world the component
    // stays bodiless.
    b2World* world = GetPhysics2DWorld();
    if (m_Body || !world)
        return;
    b2BodyDef def;
    def.type = m_IsKinematic ? b2_kinematicBody : b2_dynamicBody;
    Vector2f position;
    float angle = 0.0f;
    // The pose comes from the transform only for an active object; otherwise the body starts at
    // the origin with angle 0.
    if (IsActive())
        GetTransformPose(position, angle);
    def.position = ToB2(position);
    def.angle = angle;
    def.linearDamping = m_LinearDrag;
    def.angularDamping = m_AngularDrag;
    // The three sleeping modes become two flags: never-sleep clears allowSleep, start-asleep
    // clears awake, and start-awake leaves both set.
    def.allowSleep = m_SleepingMode != kNeverSleep;
    def.awake = m_SleepingMode != kStartAsleep;
    def.fixedRotation = m_FixedAngle;
    // Box2D sweeps ordinary dynamic bodies against static ones only; a bullet is also swept
    // against other moving bodies, at a higher cost.
    def.bullet = m_CollisionDetection == kContinuous;
    Box2DAdapter::SetActive(def, true);
    Box2DAdapter::SetUserData(def, this);
    def.gravityScale = m_GravityScale;
    m_Body = world->CreateBody(&def);
    if (!m_Body)
        return;
    // There are no fixtures yet, so the centre is the origin and a mass of 2 gets an inertia of
    // 2.1. Box2D recomputes mass data whenever a fixture with density is added, after which this
    // has to run again.
    UpdateMassData();
    m_InterpolationInfo.m_PoseValid = false;
    if (Physics2DManager* manager = GetPhysics2DManager())
        manager->AddRigidbody(*this);
}

void Rigidbody2D::Cleanup()
{
    if (!m_Body)
        return;
    // The order is fixtures, joints, body. Destroying a b2Body also destroys the fixtures and
    // joints attached to it, and the collider and joint objects would be left holding freed
    // pointers.
    if (m_Body->GetFixtureList())
    {
        const std::vector<Collider2D*> colliders = CollidersOfBody(m_Body);
        Kavio::GameObject* gameObject = GetGameObjectPtr();
        const bool active = gameObject && gameObject->IsActive();
        for (Collider2D* collider : colliders)
        {
            // A collider with several fixtures appears once per fixture; the
            // first rebuild or destruction empties it for the others.
            if (!collider || collider->GetShapeCount() == 0)
                continue;
            // On an active object the colliders live on without this body: they are rebuilt with
            // it excluded, so that they cannot attach to it again. On an inactive one they just
            // lose their shapes.
            if (active)
                collider->RecreateShapes(false, this);
            else
                collider->DestroyShapes(false);
        }
    }
    if (m_Body->GetJointList())
    {
        for (Object* joint : JointsOfBody(m_Body))
            GetJoint2DOperations().DestroyJoint(*joint);
    }
    if (b2World* world = GetPhysics2DWorld())
        world->DestroyBody(m_Body);
    // Cleared before the manager is told; it also makes a second Cleanup return at once.
    m_Body = nullptr;
    if (Physics2DManager* manager = GetPhysics2DManager())
        manager->RemoveRigidbody(*this);
}

void Rigidbody2D::Deactivate(DeactivateMode deactivateMode)
{
    // An inactive object keeps no body at all, so velocity and other state held by the body alone
    // is lost; Create starts afresh from the stored fields.
    Component::Deactivate(deactivateMode);
    Cleanup();
}

void Rigidbody2D::AwakeAfterLoad(AwakeFromLoadMode awakeMode)
{
    Component::AwakeAfterLoad(awakeMode);
    if (IsActive() && !m_Body)
        Create();
    // After a load or an instantiation the body was just built from these fields. In the other
    // modes it may be older than the values, so they are pushed through the setters, which also
    // clamp them again.
    const int mode = int(awakeMode);
    if ((mode & (int(AwakeFromLoadMode::kDidLoadFromDisk) | int(AwakeFromLoadMode::kInstantiateOrCreate))) == 0)
    {
        SetMass(m_Mass);
        SetDrag(m_LinearDrag);
        SetAngularDrag(m_AngularDrag);
        SetGravityScale(m_GravityScale);
        SetIsKinematic(m_IsKinematic);
        if (m_Body)
        {
            m_Body->SetFixedRotation(m_FixedAngle);
            // SetFixedRotation makes Box2D recompute the mass from the fixtures, so the stored
            // mass has to be put back after it.
            UpdateMassData();
            m_Body->SetBullet(m_CollisionDetection == kContinuous);
            m_Body->SetSleepingAllowed(m_SleepingMode != kNeverSleep);
        }
    }
    // Colliders on this object and its children may have been built before this body existed;
    // rebuilding lets them find it.
    if (mode & int(AwakeFromLoadMode::kInstantiateOrCreate))
        RecreateColliders();
}

void Rigidbody2D::RecreateColliders()
{
    Kavio::GameObject* gameObject = GetGameObjectPtr();
    if (!gameObject)
        return;
    std::vector<Kavio::Component*> colliders;
    GetComponentsInChildrenFiltered(*gameObject, false, int(ClassID::Collider2D), colliders);
    // Disabled colliders are skipped. No body is excluded, unlike in Cleanup, because here the
    // colliders are meant to be able to attach to this one.
    for (Kavio::Component* component : colliders)
    {
        Collider2D* collider = static_cast<Collider2D*>(component);
        if (collider->GetEnabled())
            collider->RecreateShapes(false, nullptr);
    }
}

void Rigidbody2D::UpdateMassData()
{
    // Box2D gives mass to dynamic bodies only. A mass set while kinematic waits in m_Mass until
    // SetIsKinematic(false) comes through here.
    if (!m_Body || m_Body->GetType() != b2_dynamicBody)
        return;
    const float m = m_Mass;
    b2MassData data;
    data.mass = m;
    if (m_UseCustomMassDistribution)
    {
        data.center = ToB2(m_CenterOfMass);
        // The last term is the float epsilon: with a stored inertia of 0 and the centre at the
        // origin the sum is still positive, and Box2D ignores an inertia that is not.
        data.I = m * b2Dot(data.center, data.center) + m_Inertia + 1.1920929e-7f;
    }
    else
    {
        data.center = m_Body->GetLocalCenter();
        // The first term moves the inertia from the centre of mass to the origin, and Box2D
        // subtracts it again. Mass 2 with its centre at (1, 0) gives 2 * 1 + 2 + 0.1 = 4.1 here,
        // and 2.1 about the centre.
        data.I = m * b2Dot(data.center, data.center) + m + 0.1f;
    }
    m_Body->SetMassData(&data);
}

// ---- pose mapping ----------------------------------------------------------------

void Rigidbody2D::GetTransformPose(Vector2f& position, float& angle) const
{
    Transform* transform = GetGameObjectPtr() ? GetGameObjectPtr()->QueryTransform() : nullptr;
    if (!transform)
    {
        position = Vector2f();
        angle = 0.0f;
        return;
    }
    const Vector3f world = transform->GetPosition();
    position = Vector2f(world.x, world.y);
    // Only the turn about z reaches the body, in radians; a tilt about x or y has no counterpart
    // in 2D.
    angle = QuaternionToEuler(transform->GetRotation()).z;
}

Vector3f Rigidbody2D::GetPosition3D() const
{
    Transform* transform = GetGameObjectPtr() ? GetGameObjectPtr()->QueryTransform() : nullptr;
    // x and y come from the body when there is one, so the result is the simulated position even
    // if the transform shows another. Box2D knows no depth, so z stays the transform's.
    Vector3f position = transform ? transform->GetPosition() : Vector3f::zero;
    if (m_Body)
    {
        position.x = m_Body->GetPosition().x;
        position.y = m_Body->GetPosition().y;
    }
    return position;
}

Quaternionf Rigidbody2D::GetRotation3D() const
{
    if (m_Body)
        return EulerToQuaternion(Vector3f(0.0f, 0.0f, m_Body->GetAngle()));
    Transform* transform = GetGameObjectPtr() ? GetGameObjectPtr()->QueryTransform() : nullptr;
    return transform ? transform->GetRotation() : Quaternionf::identity();
}

void Rigidbody2D::RecordPreviousPose()
{
    // Needs a body: m_Body is used unchecked below. The flag is set last, once both halves of the
    // pose are stored.
    Transform* transform = GetGameObjectPtr() ? GetGameObjectPtr()->QueryTransform() : nullptr;
    const float z = transform ? transform->GetPosition().z : 0.0f;
    m_InterpolationInfo.m_Position = Vector3f(m_Body->GetPosition().x, m_Body->GetPosition().y, z);
    m_InterpolationInfo.m_Rotation = GetRotation3D();
    m_InterpolationInfo.m_PoseValid = true;
}

void Rigidbody2D::ResetInvalidPose()
{
    if (!m_Body)
        return;
    // Puts the body at the origin at rest, then rebuilds the joints, since those were made for the
    // old pose.
    m_Body->SetTransform(b2Vec2(0.0f, 0.0f), 0.0f);
    m_Body->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
    if (m_Body->GetType() != b2_staticBody)
        m_Body->SetAngularVelocity(0.0f);
    RecreateJoints();
}

void Rigidbody2D::RecreateJoints()
{
    if (!m_Body || !m_Body->GetJointList())
        return;
    // Works on a copy of the list, as ReCreate may replace the library joints being listed.
    for (Object* joint : JointsOfBody(m_Body))
        GetJoint2DOperations().ReCreate(*joint);
}

// ---- notifications ---------------------------------------------------------------

void Rigidbody2D::TransformChanged(int changeMask)
{
    if (!m_Body)
        return;
    Physics2DManager* manager = GetPhysics2DManager();
    // Without a manager messages count as enabled, so the change is taken in full.
    const bool enabled = !manager || manager->GetColliderTransformMessagesEnabled();
    if (!enabled)
    {
        // While messages are off, a change made by this body's own interpolation is ignored, and
        // so is one to an awake body that is not kinematic, whose pose the simulation determines.
        // Kinematic and sleeping bodies still follow their transform.
        if (m_InterpolationInfo.m_SettingTransform)
            return;
        if (m_Body->GetType() != b2_kinematicBody && m_Body->IsAwake())
            return;
    }
    if (changeMask & kParentingChanged)
    {
        // The body is already registered at this point, so AddRigidbody has to cope with repeated
        // calls.
        if (manager)
            manager->AddRigidbody(*this);
    }
    if (changeMask & (kPositionChanged | kRotationChanged))
    {
        Vector2f position;
        float angle;
        GetTransformPose(position, angle);
        m_Body->SetTransform(ToB2(position), angle);
        Box2DAdapter::Wake(m_Body);
        if (enabled)
        {
            // A change from outside is a teleport: the recorded pose must not be blended from, and
            // a pending move is ended, because its velocity was computed for the old position.
            // With messages off, pending moves carry on.
            m_InterpolationInfo.m_PoseValid = false;
            FinishMovePosition();
            FinishMoveRotation();
        }
        RecreateJoints();
    }
    else if (changeMask & kScaleChanged)
        RecreateJoints();
}

void Rigidbody2D::ApplyRootMotion(RootMotionData& motion)
{
    // didApply makes sure that one motion is applied only once, even if several receivers see it.
    if (!m_Body || motion.didApply)
        return;
    if (m_Body->GetType() == b2_kinematicBody)
    {
        // A kinematic body is placed directly: the position is a step from the current one, while
        // the angle is the absolute target.
        const b2Vec2 target = m_Body->GetPosition() + b2Vec2(motion.deltaPosition.x, motion.deltaPosition.y);
        m_Body->SetTransform(target, QuaternionToEuler(motion.targetRotation).z);
    }
    else
    {
        Transform* transform = GetGameObjectPtr() ? GetGameObjectPtr()->QueryTransform() : nullptr;
        const Quaternionf rotation = transform ? transform->GetRotation() : Quaternionf::identity();
        const Quaternionf inverse = Conjugate(rotation);
        const Vector2f velocity = GetVelocity();
        // Both velocities are brought into the object's own frame, so that the mix below acts on
        // its local up axis. The frame delta becomes a velocity on the way: 0.1 units at 60 frames
        // a second is 6 units per second.
        const Vector3f local = RotateVectorByQuaternion(inverse, Vector3f(velocity.x, velocity.y, 0.0f));
        Vector3f delta =
            RotateVectorByQuaternion(inverse, motion.deltaPosition * GetTimeInterface().GetInverseDeltaTime());
        const float w = motion.gravityWeight;
        // The weight w picks who controls the vertical: at 1 the physics velocity is kept, at 0
        // the animation's is used. Sideways motion always comes from the animation.
        delta.y = (1.0f - w) * delta.y + w * local.y;
        if (m_GravityScale > 0.0f)
        {
            const Vector2f gravity = GetPhysics2DSettings() ? GetPhysics2DSettings()->GetGravity() : Vector2f(0.0f, -9.81f);
            // Cancels the share of gravity that the animation has taken over. With gravity -9.81,
            // mass 2, scale 1 and w = 0 the force is +19.62, exactly against the weight; at w = 1
            // it is zero.
            const Vector2f force = gravity * m_GravityScale * m_Mass * (w - 1.0f);
            AddForce(force, 0);
        }
        const Vector3f worldVelocity = RotateVectorByQuaternion(rotation, delta);
        m_Body->SetLinearVelocity(b2Vec2(worldVelocity.x, worldVelocity.y));
        // Turns by a velocity over one fixed step instead of setting the angle as the kinematic
        // branch does.
        MoveRotation(QuaternionToEuler(motion.targetRotation).z);
    }
    Box2DAdapter::Wake(m_Body);
    motion.didApply = true;
}

// ---- kinematic moves -------------------------------------------------------------

void Rigidbody2D::MovePosition(const Vector2f& target)
{
    if (!m_Body)
        return;
    const float dt = GetTimeInterface().GetFixedDeltaTime();
    // From x = 1 to x = 1.5 with a step of 0.02 this is 25 units per second. Gravity and damping
    // are switched off below, as either would make the body miss the target.
    const b2Vec2 v = (1.0f / dt) * (ToB2(target) - m_Body->GetPosition());
    // Saved for the first move only. On a second call before Finish the body's velocity is already
    // the carrying one, and saving it would lose the real one.
    if (!m_InterpolationInfo.m_MovePositionPending)
        m_InterpolationInfo.m_SavedVelocity = FromB2(m_Body->GetLinearVelocity());
    m_Body->SetLinearVelocity(v);
    m_Body->SetGravityScale(0.0f);
    m_Body->SetLinearDamping(0.0f);
    m_InterpolationInfo.m_MovePositionPending = true;
}

void Rigidbody2D::MoveRotation(float targetRadians)
{
    if (!m_Body)
        return;
    const float a = m_Body->GetAngle();
    // Wraps the difference into -180 to 180 degrees, so the body takes the short way round: from
    // 170 to -170 the raw difference is -340 degrees, the result 20.
    const float d = std::atan2(std::sin(targetRadians - a), std::cos(targetRadians - a));
    const float w = d / GetTimeInterface().GetFixedDeltaTime();
    if (!m_InterpolationInfo.m_MoveRotationPending)
        m_InterpolationInfo.m_SavedAngularVelocity = m_Body->GetAngularVelocity();
    if (m_Body->GetType() != b2_staticBody)
        m_Body->SetAngularVelocity(w);
    m_Body->SetAngularDamping(0.0f);
    m_InterpolationInfo.m_MoveRotationPending = true;
}

void Rigidbody2D::FinishMovePosition()
{
    if (!m_InterpolationInfo.m_MovePositionPending || !m_Body)
        return;
    // Gravity scale and drag come from the stored fields, so values set while the move was pending
    // take effect now.
    m_InterpolationInfo.m_MovePositionPending = false;
    m_Body->SetLinearVelocity(ToB2(m_InterpolationInfo.m_SavedVelocity));
    m_Body->SetGravityScale(m_GravityScale);
    m_Body->SetLinearDamping(m_LinearDrag);
}

void Rigidbody2D::FinishMoveRotation()
{
    if (!m_InterpolationInfo.m_MoveRotationPending || !m_Body)
        return;
    // Position and rotation have separate flags and saved values, so either move can end without
    // the other.
    m_InterpolationInfo.m_MoveRotationPending = false;
    if (m_Body->GetType() != b2_staticBody)
        m_Body->SetAngularVelocity(m_InterpolationInfo.m_SavedAngularVelocity);
    m_Body->SetAngularDamping(m_AngularDrag);
}

// ---- stored fields ---------------------------------------------------------------

void Rigidbody2D::SetMass(float mass)
{
    m_Mass = ClampTo(mass, 0.0001f, kRigidbodyLimit);
    UpdateMassData();
}

void Rigidbody2D::SetDrag(float drag)
{
    m_LinearDrag = ClampTo(drag, 0.0f, kRigidbodyLimit);
    // A pending move needs zero damping, so the body is left alone and FinishMovePosition applies
    // the new value.
    if (m_Body && !m_InterpolationInfo.m_MovePositionPending)
        m_Body->SetLinearDamping(m_LinearDrag);
}

void Rigidbody2D::SetAngularDrag(float drag)
{
    m_AngularDrag = ClampTo(drag, 0.0f, kRigidbodyLimit);
    // Held back in the same way, until FinishMoveRotation.
    if (m_Body && !m_InterpolationInfo.m_MoveRotationPending)
        m_Body->SetAngularDamping(m_AngularDrag);
}

void Rigidbody2D::SetGravityScale(float scale)
{
    m_GravityScale = ClampTo(scale, -kRigidbodyLimit, kRigidbodyLimit);
    if (m_Body && !m_InterpolationInfo.m_MovePositionPending)
    {
        m_Body->SetGravityScale(m_GravityScale);
        // A sleeping body is not integrated and would hang in place under its new gravity. Zero
        // gravity gives it no reason to wake.
        if (m_GravityScale != 0.0f)
            Box2DAdapter::Wake(m_Body);
    }
}

void Rigidbody2D::SetFixedAngle(bool fixedAngle)
{
    m_FixedAngle = fixedAngle;
    if (!m_Body)
        return;
    m_Body->SetFixedRotation(fixedAngle);
    // Needed after SetFixedRotation, which resets the mass data to what the fixtures yield.
    UpdateMassData();
}

void Rigidbody2D::SetIsKinematic(bool kinematic)
{
    m_IsKinematic = kinematic;
    if (!m_Body)
        return;
    m_Body->SetType(kinematic ? b2_kinematicBody : b2_dynamicBody);
    Box2DAdapter::Wake(m_Body);
    if (kinematic)
    {
        // The saved velocity is cleared instead of the body's, so a pending move still reaches its
        // target and the body stops afterwards.
        if (m_InterpolationInfo.m_MovePositionPending)
            m_InterpolationInfo.m_SavedVelocity = Vector2f();
        else
            m_Body->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
        if (m_InterpolationInfo.m_MoveRotationPending)
            m_InterpolationInfo.m_SavedAngularVelocity = 0.0f;
        else
            m_Body->SetAngularVelocity(0.0f);
    }
    // Has to follow SetType, which recomputes the mass from the fixtures; it does nothing for a
    // body that has just become kinematic.
    UpdateMassData();
}

void Rigidbody2D::SetInterpolation(int mode)
{
    m_Interpolate = uint8_t(mode);
    // A pose recorded under the old mode must not be used under the new one.
    m_InterpolationInfo.m_PoseValid = false;
}

void Rigidbody2D::SetSleepMode(int mode)
{
    m_SleepingMode = uint8_t(mode);
    // Only never-sleep matters for an existing body; the difference between starting awake and
    // starting asleep is read by Create alone.
    if (m_Body)
        m_Body->SetSleepingAllowed(mode != kNeverSleep);
}

void Rigidbody2D::SetCollisionDetectionMode(int mode)
{
    m_CollisionDetection = uint8_t(mode);
    if (m_Body)
        m_Body->SetBullet(mode == kContinuous);
}

// ---- the scripting API's operations ----------------------------------------------

Vector2f Rigidbody2D::GetPosition() const
{
    if (m_Body)
        return FromB2(m_Body->GetPosition());
    Vector2f position;
    float angle;
    GetTransformPose(position, angle);
    return position;
}

void Rigidbody2D::SetPosition(const Vector2f& position)
{
    if (!m_Body)
        return;
    m_Body->SetTransform(ToB2(ClampVector2f(position)), m_Body->GetAngle());
    // Setting a position cancels a pending move, which would otherwise carry the body away from
    // it. The recorded pose is dropped so that no motion is interpolated across the jump.
    FinishMovePosition();
    m_InterpolationInfo.m_PoseValid = false;
}

float Rigidbody2D::GetRotation() const
{
    // Box2D does not wrap its angle, so a body that has turned twice reports 720; the transform
    // fallback has no memory of whole turns.
    if (m_Body)
        return m_Body->GetAngle() * kRadiansToDegrees;
    Vector2f position;
    float angle;
    GetTransformPose(position, angle);
    return angle * kRadiansToDegrees;
}

void Rigidbody2D::SetRotation(float degrees)
{
    if (!m_Body)
        return;
    // The limit applies to the degrees, before the conversion.
    m_Body->SetTransform(m_Body->GetPosition(), ClampTo(degrees, -kRigidbodyLimit, kRigidbodyLimit) * kDegreesToRadians);
    FinishMoveRotation();
    m_InterpolationInfo.m_PoseValid = false;
}

Vector2f Rigidbody2D::GetVelocity() const
{
    if (!m_Body)
        return Vector2f();
    if (m_InterpolationInfo.m_MovePositionPending)
        return m_InterpolationInfo.m_SavedVelocity;
    return FromB2(m_Body->GetLinearVelocity());
}

void Rigidbody2D::SetVelocity(const Vector2f& velocity)
{
    if (!m_Body)
        return;
    // During a move the new velocity is only stored, and takes hold once the move is finished;
    // GetVelocity already returns it.
    if (m_InterpolationInfo.m_MovePositionPending)
        m_InterpolationInfo.m_SavedVelocity = velocity;
    else
        m_Body->SetLinearVelocity(ToB2(velocity));
}

float Rigidbody2D::GetAngularVelocity() const
{
    if (!m_Body)
        return 0.0f;
    const float radians =
        m_InterpolationInfo.m_MoveRotationPending ? m_InterpolationInfo.m_SavedAngularVelocity : m_Body->GetAngularVelocity();
    return radians * kRadiansToDegrees;
}

void Rigidbody2D::SetAngularVelocity(float degreesPerSecond)
{
    if (!m_Body)
        return;
    const float radians = degreesPerSecond * kDegreesToRadians;
    // Same deferral as for the linear velocity, with the value stored in radians.
    if (m_InterpolationInfo.m_MoveRotationPending)
        m_InterpolationInfo.m_SavedAngularVelocity = radians;
    else
        m_Body->SetAngularVelocity(radians);
}

Vector2f Rigidbody2D::GetCenterOfMass() const
{
    return m_Body ? FromB2(m_Body->GetLocalCenter()) : Vector2f();
}

void Rigidbody2D::SetCenterOfMass(const Vector2f& center)
{
    if (!m_Body)
        return;
    m_CenterOfMass = center;
    // Custom mode makes UpdateMassData read both the centre and the inertia, so the one not being
    // set is first taken over from the body. Later calls keep the value already stored.
    if (!m_UseCustomMassDistribution)
    {
        m_Inertia = m_Body->GetInertia();
        m_UseCustomMassDistribution = true;
    }
    UpdateMassData();
}

Vector2f Rigidbody2D::GetWorldCenterOfMass() const
{
    return m_Body ? FromB2(m_Body->GetWorldCenter()) : Vector2f();
}

float Rigidbody2D::GetInertia() const
{
    if (!m_Body)
        return 0.0f;
    return m_UseCustomMassDistribution ? m_Inertia : m_Body->GetInertia();
}

void Rigidbody2D::SetInertia(float inertia)
{
    if (!m_Body)
        return;
    m_Inertia = ClampTo(inertia, 0.0001f, kRigidbodyLimit);
    // The mirror image of SetCenterOfMass: here the centre is taken over from the body.
    if (!m_UseCustomMassDistribution)
    {
        m_CenterOfMass = FromB2(m_Body->GetLocalCenter());
        m_UseCustomMassDistribution = true;
    }
    UpdateMassData();
}

bool Rigidbody2D::IsSleeping() const
{
    // False also when there is no body.
    return m_Body && !m_Body->IsAwake();
}

void Rigidbody2D::Sleep()
{
    // Box2D clears velocities and accumulated forces when a body is put to sleep, so waking it
    // later does not resume the motion.
    if (m_Body)
        m_Body->SetAwake(false);
}

void Rigidbody2D::WakeUp()
{
    if (m_Body)
        m_Body->SetAwake(true);
}

bool Rigidbody2D::GetSimulated() const
{
    return m_Body && Box2DAdapter::IsActive(m_Body);
}

void Rigidbody2D::SetSimulated(bool simulated)
{
    if (m_Body)
        Box2DAdapter::SetActive(m_Body, simulated);
}

void Rigidbody2D::AddForce(const Vector2f& force, int mode)
{
    if (!m_Body)
        return;
    // Mode 0 is a force acting over the next step, any other mode an impulse acting at once. On a
    // mass of 2, a value of 4 adds 0.04 to the velocity in a step of 0.02 as a force, and 2 as an
    // impulse. Both act at the centre of mass and cause no spin.
    if (mode == 0)
        m_Body->ApplyForceToCenter(ToB2(force), true);
    else
        m_Body->ApplyLinearImpulse(ToB2(force), m_Body->GetWorldCenter(), true);
}

void Rigidbody2D::AddRelativeForce(const Vector2f& force, int mode)
{
    if (!m_Body)
        return;
    // Only the direction is turned from body to world space; the length stays.
    AddForce(FromB2(m_Body->GetWorldVector(ToB2(force))), mode);
}

void Rigidbody2D::AddForceAtPosition(const Vector2f& force, const Vector2f& position, int mode)
{
    if (!m_Body)
        return;
    // `position` is a world point; off the centre of mass the push also turns the body.
    if (mode == 0)
        m_Body->ApplyForce(ToB2(force), ToB2(position), true);
    else
        m_Body->ApplyLinearImpulse(ToB2(force), ToB2(position), true);
}

void Rigidbody2D::AddTorque(float torque, int mode)
{
    if (!m_Body)
        return;
    if (mode == 0)
        m_Body->ApplyTorque(torque, true);
    else
        m_Body->ApplyAngularImpulse(torque, true);
}

Vector2f Rigidbody2D::GetPoint(const Vector2f& point) const
{
    // World to local: for an unrotated body at (3, 0) the point (5, 0) gives (2, 0).
    // GetRelativePoint is the inverse.
    return m_Body ? FromB2(m_Body->GetLocalPoint(ToB2(point))) : Vector2f();
}

Vector2f Rigidbody2D::GetRelativePoint(const Vector2f& point) const
{
    return m_Body ? FromB2(m_Body->GetWorldPoint(ToB2(point))) : Vector2f();
}

Vector2f Rigidbody2D::GetVector(const Vector2f& vector) const
{
    // Vectors are rotated only; the body's position plays no part, unlike for points.
    return m_Body ? FromB2(m_Body->GetLocalVector(ToB2(vector))) : Vector2f();
}

Vector2f Rigidbody2D::GetRelativeVector(const Vector2f& vector) const
{
    return m_Body ? FromB2(m_Body->GetWorldVector(ToB2(vector))) : Vector2f();
}

Vector2f Rigidbody2D::GetPointVelocity(const Vector2f& point) const
{
    // Includes the part from spinning, so the result grows with the distance from the centre of
    // mass. The point is in world space here, in body space in the next method.
    return m_Body ? FromB2(m_Body->GetLinearVelocityFromWorldPoint(ToB2(point))) : Vector2f();
}

Vector2f Rigidbody2D::GetRelativePointVelocity(const Vector2f& point) const
{
    return m_Body ? FromB2(m_Body->GetLinearVelocityFromLocalPoint(ToB2(point))) : Vector2f();
}

// ---- free functions --------------------------------------------------------------

Rigidbody2D* FindAttachedRigidbody2D(Kavio::GameObject& gameObject, const Rigidbody2D* excluded)
{
    const auto qualifies = [excluded](Kavio::GameObject& candidate) -> Rigidbody2D*
    {
        Rigidbody2D* body = static_cast<Rigidbody2D*>(candidate.QueryComponentByClassID(int(ClassID::Rigidbody2D)));
        // A body on an inactive object does not count, nor does the excluded one, and the search
        // then goes on upwards.
        return body && body != excluded && candidate.IsActive() ? body : nullptr;
    };
    if (Rigidbody2D* own = qualifies(gameObject))
        return own;
    Transform* transform = gameObject.QueryTransform();
    // Walks from the parent to the root, so the nearest qualifying body wins. Null means that
    // neither the object nor an ancestor has one.
    for (Transform* parent = transform ? transform->GetParent() : nullptr; parent; parent = parent->GetParent())
    {
        if (Kavio::GameObject* ancestor = parent->GetGameObjectPtr())
            if (Rigidbody2D* found = qualifies(*ancestor))
                return found;
    }
    return nullptr;
}

Vector2f ClampVector2f(const Vector2f& value)
{
    return Vector2f(ClampTo(value.x, -kRigidbodyLimit, kRigidbodyLimit), ClampTo(value.y, -kRigidbodyLimit, kRigidbodyLimit));
}

void RegisterClass_Rigidbody2D()
{
    // The parent class has to be known before this one is registered under it.
    EnsureClassRegistered(ClassID::Component);
    Object::RegisterClass(Rigidbody2D::kClassID, ClassID::Component, "Rigidbody2D", sizeof(Rigidbody2D),
                          ProduceObjectOfClass<Rigidbody2D>, false);
}

void InitializeClass_Rigidbody2D()
{
    // The payload kinds have to match how the two handlers read the message: an integer mask for
    // the first, a RootMotionData pointer for the second.
    RegisterMessageHandler(int(ClassID::Rigidbody2D), kTransformChanged, OnRigidbodyTransformChanged, kMessageInt);
    RegisterMessageHandler(int(ClassID::Rigidbody2D), kAnimatorMoveBuiltin, OnRigidbodyRootMotion, kMessageRootMotion);
}
