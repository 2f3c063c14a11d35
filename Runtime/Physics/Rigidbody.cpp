/*
 * Keeps a kit actor in step with a component's serialized settings and its transform. Create makes
 * the actor in the main or the inactive scene, AwakeAfterLoad pushes the fields and the pose into
 * it, and ReleaseActor detaches the colliders before it goes. While an actor exists most getters
 * read from it; without one they return the stored field or a default, and most calls that act on
 * the body do nothing. Transform changes arrive as messages and move the actor, directly for
 * dynamic bodies and through a target for kinematic ones. m_KinematicDriven records whether that
 * target last came from the transform or from a pose call.
 */
#include "Runtime/Physics/Rigidbody.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/TransferKinds.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Math/VectorFunctions.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Interfaces/TimeInterface.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicsKitLink.h"

namespace
{
// Lower limit for the mass handed to the kit when an actor is created, and for the stored mass
// after CheckConsistency.
const float kMinimumMass = 1e-7f;
const float kMinimumInertia = 1.1920929e-7f;
// Passed to WakeUp wherever a changed setting must take effect on a body that may be asleep.
const float kWakeCounter = 0.4f;
// Change-mask bit the animation system adds for moves that must only move a
// kinematic target.
const int kAnimatedChange = 16;
// Shape flags of triggers; the collider class whose shapes carry no mass.
const uint32_t kTriggerShapeFlags = PhysicsKit::kShapeTrigger;

// The colliders whose shapes are on the actor, in the shapes' order.
std::vector<Collider*> CollidersOn(const PhysicsKit::Actor& actor)
{
    // Returns a copy on purpose: callers go on to clean up or rebuild the colliders, which changes
    // the actor's shape array while they loop. Shapes without a collider in userData are left out,
    // so the list can be shorter than the shape count.
    std::vector<Collider*> colliders;
    colliders.reserve(size_t(actor.GetShapeCount()));
    for (int i = 0; i < actor.GetShapeCount(); ++i)
        if (Collider* collider = static_cast<Collider*>(actor.GetShapes()[i]->userData))
            colliders.push_back(collider);
    return colliders;
}

int DepthOf(const Transform& transform)
{
    // Counts ancestors: a root gives 0, a grandchild of a root gives 2. Cost grows with the depth,
    // so it is worked out on awake and not per step.
    int depth = 0;
    for (const Transform* parent = transform.GetParent(); parent; parent = parent->GetParent())
        ++depth;
    return depth;
}

Transform* BodyTransform(const Rigidbody& body)
{
    // Null when the body has no game object yet or the object has no transform; callers check for
    // both through this one result.
    GameObject* gameObject = body.GetGameObjectPtr();
    return gameObject ? gameObject->QueryTransform() : nullptr;
}

void OnRigidbodyTransformChanged(Object* receiver, int, MessageData& data)
{
    static_cast<Rigidbody*>(receiver)->TransformChanged(data.GetInt());
}

void OnRigidbodyAnimatorMove(Object* receiver, int, MessageData& data)
{
    // The message value carries a pointer to the motion data. It is passed on by reference so that
    // the didApply mark set by the body is visible to the sender and to later receivers.
    if (RootMotionData* motion = reinterpret_cast<RootMotionData*>(data.value))
        static_cast<Rigidbody*>(receiver)->ApplyAnimatorMotion(*motion);
}

void RegisterClass_Rigidbody()
{
    // The base class must be in the table before a class that names it as its parent.
    EnsureClassRegistered(int(ClassID::Component));
    Object::RegisterClass(int(ClassID::Rigidbody), int(ClassID::Component), "Rigidbody", int(sizeof(Rigidbody)),
                          ProduceObjectOfClass<Rigidbody>, false);
}

void InitializeClass_Rigidbody()
{
    // The last argument names the kind of data each message carries and must match how the handler
    // reads it: GetInt for the change mask, the raw value as a pointer for root motion.
    RegisterMessageHandler(int(ClassID::Rigidbody), kTransformChanged, OnRigidbodyTransformChanged, kMessageInt);
    RegisterMessageHandler(int(ClassID::Rigidbody), kAnimatorMoveBuiltin, OnRigidbodyAnimatorMove, kMessageRootMotion);
}
} // namespace

Rigidbody::Rigidbody(MemoryLabel label, ObjectCreationMode creationMode)
    : Component(label, creationMode), m_Mass(1.0f), m_Drag(0.0f), m_AngularDrag(0.05f), m_UseGravity(true),
      m_IsKinematic(false), m_Interpolate(0), m_Constraints(0), m_CollisionDetection(0)
{
    // The node is part of the body and is linked into the manager's depth lists, so it needs a way
    // back to its owner.
    m_DepthNode.body = this;
}

Rigidbody::~Rigidbody()
{
    // No reattaching here, since the colliders would be rebuilt while the body is being destroyed.
    // ReleaseActor returns early without an actor, so the depth node is unlinked separately; a
    // node left in a list would point into freed memory.
    ReleaseActor(false);
    m_DepthNode.RemoveFromList();
}

template <class TransferFunction>
void Rigidbody::Transfer(TransferFunction& transfer)
{
    // The order of the calls below is the layout of the binary data. Adding, removing or moving a
    // field needs a higher version and a branch like the one for version 1.
    transfer.SetVersion(2);
    Component::Transfer(transfer);
    transfer.Transfer(m_Mass, "m_Mass", TransferMetaFlags(2048));
    transfer.Transfer(m_Drag, "m_Drag", TransferMetaFlags(2048));
    transfer.Transfer(m_AngularDrag, "m_AngularDrag", TransferMetaFlags(2048));
    transfer.Transfer(m_UseGravity, "m_UseGravity", TransferMetaFlags(2048));
    transfer.Transfer(m_IsKinematic, "m_IsKinematic");
    transfer.Transfer(m_Interpolate, "m_Interpolate");
    // The three small values before this leave the stream off a four-byte boundary; padding here
    // lets the following ints start on one.
    transfer.Align();
    if (transfer.IsOldVersion(1))
    {
        // Older data froze all three rotation axes with one flag.
        bool freezeRotation = false;
        transfer.Transfer(freezeRotation, "m_FreezeRotation");
        // The old flag becomes the three rotation bits, and the position bits stay clear because
        // version 1 had none to read.
        m_Constraints = freezeRotation ? kFreezeRotation : 0;
    }
    else
        transfer.Transfer(m_Constraints, "m_Constraints", TransferMetaFlags(0x400001));
    transfer.Transfer(m_CollisionDetection, "m_CollisionDetection");
}

KAVIO_INSTANTIATE_TRANSFER(Rigidbody)
KAVIO_DEFINE_TRANSFER_REDIRECTS(Rigidbody)

void Rigidbody::CheckConsistency()
{
    Component::CheckConsistency();
    // Written as a negated comparison so that NaN fails it as well and is replaced, along with
    // zero and negative masses.
    if (!(m_Mass > kMinimumMass))
        m_Mass = kMinimumMass;
}

// Life cycle -------------------------------------------------------------------

void Rigidbody::Create(bool active)
{
    // An inactive body still gets an actor, in a scene of its own, so its state survives until it
    // is active again. Nothing happens if the actor is already in the scene asked for, which makes
    // repeated calls cheap.
    PhysicsKit::Scene* scene = active ? GetPhysicsScene() : GetInactivePhysicsScene();
    if (!scene || (m_Actor && m_InMainScene == active))
        return;
    PhysicsKit::BodyDesc body;
    PhysicsManager* manager = GetPhysicsManagerPtr();
    body.solverIterationCount = uint32_t(manager ? manager->GetSolverIterationCount() : 6);
    if (m_Actor)
    {
        // Moved between the scenes with its velocities, mass and flags.
        m_Actor->SaveBodyToDesc(body);
        // The state must be saved first, because this destroys the actor. The colliders are
        // rebuilt elsewhere, ignoring this body, so the new actor starts without shapes.
        ReleaseActor(true);
    }
    else
    {
        // Placeholder inertia until mass is computed from shapes; UpdateMassDistribution falls
        // back to the same value for a body without mass shapes.
        body.massSpaceInertia = PhysicsKit::Vec3 {1.0f, 1.0f, 1.0f};
        body.linearDamping = m_Drag >= 0.0f ? m_Drag : 0.0f;
        body.angularDamping = m_AngularDrag >= 0.0f ? m_AngularDrag : 0.0f;
        // The fields can hold values that never went through CheckConsistency, so mass and both
        // dampings are limited again. A NaN fails each comparison and takes the fallback too.
        body.mass = m_Mass > kMinimumMass ? m_Mass : kMinimumMass;
        // The freeze constants have the same bits as the kit's body flags, which is why the
        // constraints can be or-ed in directly. The mask keeps stray bits of loaded data from
        // switching on other flags.
        body.flags = PhysicsKit::kBodyVisualization | PhysicsKit::kBodyEnergySleepTest |
                     (m_UseGravity ? 0u : uint32_t(PhysicsKit::kBodyDisableGravity)) |
                     (m_IsKinematic ? uint32_t(PhysicsKit::kBodyKinematic) : 0u) | uint32_t(m_Constraints & kFreezeAll);
    }
    PhysicsKit::ActorDesc desc;
    desc.body = &body;
    desc.userData = this;
    m_Actor = scene->CreateActor(desc);
    m_InMainScene = active;
    // A new actor has no contact report group, so the current message mask is applied again.
    if (m_Actor && active)
        if (GameObject* gameObject = GetGameObjectPtr())
            OnMessageMaskChanged(gameObject->GetMessageMask());
    UpdateInterpolationNode();
}

void Rigidbody::AwakeAfterLoad(AwakeFromLoadMode awakeMode)
{
    Component::AwakeAfterLoad(awakeMode);
    GameObject* gameObject = GetGameObjectPtr();
    const bool active = gameObject && gameObject->IsActive();
    Create(active);
    if (!m_Actor)
        return;
    // After a load from disk, Create has just built the actor from these fields. In other cases
    // the actor may be older than the fields, or carry the state saved from the previous one, so
    // each setting is pushed again.
    if (!HasAwakeBits(awakeMode, AwakeFromLoadMode::kDidLoadFromDisk))
    {
        if (m_IsKinematic)
            m_Actor->RaiseBodyFlag(PhysicsKit::kBodyKinematic);
        else
            m_Actor->ClearBodyFlag(PhysicsKit::kBodyKinematic);
        UpdateInterpolationNode();
        m_KinematicDriven = false;
        if (m_AutomaticMassDistribution)
            UpdateMassDistribution();
        else
            m_Actor->SetMass(m_Mass);
        m_Actor->SetLinearDamping(m_Drag);
        m_Actor->SetAngularDamping(m_AngularDrag);
        if (m_UseGravity)
        {
            m_Actor->ClearBodyFlag(PhysicsKit::kBodyDisableGravity);
            m_Actor->WakeUp(kWakeCounter);
        }
        else
            m_Actor->RaiseBodyFlag(PhysicsKit::kBodyDisableGravity);
        // Passing the field to its own setter is not idle: the setter compares with the mode last
        // applied to the shapes, so a freshly transferred value still rebuilds them.
        SetCollisionDetectionMode(m_CollisionDetection);
        ApplyConstraints(m_Constraints);
    }
    UpdateInterpolationNode();
    // An inactive body keeps the pose it has; the transform is read when it becomes active.
    if (active)
        SetActorPoseFromTransform();
    if (!m_IsKinematic)
        m_KinematicDriven = false;
    // Colliders at and below this transform may have been built before this body was ready. They
    // are told to rebuild only now, when the actor exists and has its pose.
    if (HasAwakeBits(awakeMode, AwakeFromLoadMode::kActivateFromHierarchy))
        if (Transform* transform = BodyTransform(*this))
        {
            MessageData data;
            transform->BroadcastMessage(kForceRecreateCollider, data);
        }
    UpdateSortingDepth();
}

void Rigidbody::ReleaseActor(bool reattachColliders)
{
    if (!m_Actor)
        return;
    // The colliders let go of their shapes before the actor goes; asked to,
    // they then move to another body or a static actor of their own.
    const std::vector<Collider*> colliders = CollidersOn(*m_Actor);
    // Walks the copied list, since each Cleanup takes a shape off the actor.
    for (Collider* collider : colliders)
        collider->Cleanup();
    m_Actor->GetScene().ReleaseActor(*m_Actor);
    // Cleared before the colliders are rebuilt, so that nothing they call can reach the released
    // actor through this body.
    m_Actor = nullptr;
    if (reattachColliders)
        for (Collider* collider : colliders)
            collider->ReCreateIgnoring(this);
    if (m_InterpolationNode)
    {
        KAVIO_DELETE(m_InterpolationNode, kMemPhysics);
        m_InterpolationNode = nullptr;
    }
    // Shapes for the next actor will be built with the stored mode, so it counts as applied and
    // the next awake does not rebuild them for nothing.
    m_AppliedCollisionDetection = m_CollisionDetection;
    m_DepthNode.RemoveFromList();
}

void Rigidbody::Deactivate(DeactivateMode deactivateMode)
{
    Component::Deactivate(deactivateMode);
    // When the whole object is being destroyed, moving to the inactive scene would be wasted work,
    // as the destructor releases the actor anyway.
    if (deactivateMode != DeactivateMode::kDestroyingGameObject)
        Create(false);
    m_DepthNode.RemoveFromList();
}

void Rigidbody::UpdateSortingDepth()
{
    // Unlinked first in every case, so the node is in one list at most and a body that no longer
    // qualifies drops out.
    m_DepthNode.RemoveFromList();
    PhysicsManager* manager = GetPhysicsManagerPtr();
    Transform* transform = BodyTransform(*this);
    if (m_Actor && m_InMainScene && manager && transform)
        manager->SetRigidbodyDepth(DepthOf(*transform), m_DepthNode);
}

void Rigidbody::UpdateInterpolationNode()
{
    // Node and need are compared, so this can be called after any change to the mode, the actor or
    // the scene: it creates a missing node, deletes a surplus one, and otherwise does nothing.
    const bool wanted = m_Interpolate != 0 && m_Actor && m_InMainScene;
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if (wanted && !m_InterpolationNode && manager)
    {
        m_InterpolationNode = KAVIO_NEW(RigidbodyInterpolationNode, kMemPhysics);
        m_InterpolationNode->body = this;
        manager->AddInterpolationNode(*m_InterpolationNode);
    }
    else if (!wanted && m_InterpolationNode)
    {
        KAVIO_DELETE(m_InterpolationNode, kMemPhysics);
        m_InterpolationNode = nullptr;
    }
}

void Rigidbody::SetActorPoseFromTransform()
{
    Transform* transform = BodyTransform(*this);
    if (!m_Actor || !transform)
        return;
    Vector3f position;
    Quaternionf rotation;
    transform->GetPositionAndRotation(position, rotation);
    const PhysicsKit::Pose pose = KitPose(position, rotation);
    m_Actor->SetGlobalPose(pose);
    // Sets the target to the same pose as well, so that an older target does not pull the
    // kinematic body away in the next step.
    if (m_IsKinematic)
    {
        m_Actor->MoveGlobalPose(pose);
        m_KinematicDriven = true;
    }
}

// Translates a change mask into the narrowest kit call: position alone, rotation alone, or the
// whole pose if both changed or the scale did. The narrow calls leave the other half of the pose
// as the simulation has it.
void Rigidbody::TransformChanged(int changeMask)
{
    if (!m_Actor)
        return;
    PhysicsManager* manager = GetPhysicsManagerPtr();
    // While the step writes poses back, only a sleeping body follows its
    // transform (a sleeping child of a moving parent).
    if (manager && !manager->GetTransformMessagesEnabled() && !m_IsKinematic && !m_Actor->IsSleeping())
        return;
    Transform* transform = BodyTransform(*this);
    if (!transform)
        return;
    Vector3f position;
    Quaternionf rotation;
    transform->GetPositionAndRotation(position, rotation);
    const bool animated = (changeMask & kAnimatedChange) != 0;
    const PhysicsKit::Pose pose = KitPose(position, rotation);
    if (((changeMask & kPositionChanged) && (changeMask & kRotationChanged)) || (changeMask & kScaleChanged))
    {
        if (m_IsKinematic)
        {
            // A normal change jumps to the new pose and then sets it as target. An animated one
            // sets only the target, so the kit moves the body there during the step and can push
            // what is in the way.
            if (!animated)
                m_Actor->SetGlobalPose(pose);
            m_Actor->MoveGlobalPose(pose);
            m_KinematicDriven = true;
            return;
        }
        m_Actor->SetGlobalPose(pose);
    }
    else if (changeMask & kRotationChanged)
    {
        if (m_IsKinematic)
        {
            if (!animated)
                m_Actor->SetGlobalOrientation(pose.rotation);
            m_Actor->MoveGlobalOrientation(pose.rotation);
            m_KinematicDriven = true;
            return;
        }
        m_Actor->SetGlobalOrientation(pose.rotation);
    }
    else if (changeMask & kPositionChanged)
    {
        if (m_IsKinematic)
        {
            if (!animated)
                m_Actor->SetGlobalPosition(pose.position);
            m_Actor->MoveGlobalPosition(pose.position);
            m_KinematicDriven = true;
            return;
        }
        m_Actor->SetGlobalPosition(pose.position);
    }
    else
        return;
    // Reached only by dynamic bodies, since the kinematic branches have returned. The jump must
    // not be smoothed as if it were simulated motion.
    if (m_InterpolationNode)
        m_InterpolationNode->skip = 1;
}

// Pose -------------------------------------------------------------------------

Vector3f Rigidbody::GetPosition() const
{
    // Reads the simulated pose, not the transform, and the two can differ while interpolation is
    // on. Without an actor the result is zero, not the transform's position.
    return m_Actor ? FromKit(m_Actor->GetGlobalPosition()) : Vector3f::zero;
}

Quaternionf Rigidbody::GetRotation() const
{
    return m_Actor ? FromKit(m_Actor->GetGlobalOrientation()) : Quaternionf();
}

void Rigidbody::SetPosition(const Vector3f& position)
{
    if (!m_Actor)
        return;
    if (!m_IsKinematic)
    {
        if (m_InterpolationNode)
            m_InterpolationNode->skip = 1;
        m_Actor->SetGlobalPosition(ToKit(position));
        return;
    }
    // Pose and target are set together, or the kinematic body would travel back to its previous
    // target. SetRotation does the same for the orientation.
    m_Actor->SetGlobalPosition(ToKit(position));
    m_Actor->MoveGlobalPosition(ToKit(position));
    m_KinematicDriven = false;
}

void Rigidbody::SetRotation(const Quaternionf& rotation)
{
    if (!m_Actor)
        return;
    if (!m_IsKinematic)
    {
        if (m_InterpolationNode)
            m_InterpolationNode->skip = 1;
        m_Actor->SetGlobalOrientation(ToKit(rotation));
        return;
    }
    m_Actor->SetGlobalOrientation(ToKit(rotation));
    m_Actor->MoveGlobalOrientation(ToKit(rotation));
    m_KinematicDriven = false;
}

void Rigidbody::MovePosition(const Vector3f& position)
{
    if (!m_Actor)
        return;
    // For a kinematic body only the target moves and the pose follows in the step, where
    // SetPosition jumps at once. A dynamic body is placed directly.
    if (m_IsKinematic)
    {
        m_Actor->MoveGlobalPosition(ToKit(position));
        m_KinematicDriven = false;
    }
    else
        m_Actor->SetGlobalPosition(ToKit(position));
}

void Rigidbody::MoveRotation(const Quaternionf& rotation)
{
    if (!m_Actor)
        return;
    if (m_IsKinematic)
    {
        m_Actor->MoveGlobalOrientation(ToKit(rotation));
        m_KinematicDriven = false;
    }
    else
        m_Actor->SetGlobalOrientation(ToKit(rotation));
}

// Velocities -------------------------------------------------------------------

Vector3f Rigidbody::GetVelocity() const
{
    return m_Actor ? FromKit(m_Actor->GetLinearVelocity()) : Vector3f::zero;
}

void Rigidbody::SetVelocity(const Vector3f& velocity)
{
    if (m_Actor)
        m_Actor->SetLinearVelocity(ToKit(velocity));
}

Vector3f Rigidbody::GetAngularVelocity() const
{
    return m_Actor ? FromKit(m_Actor->GetAngularVelocity()) : Vector3f::zero;
}

void Rigidbody::SetAngularVelocity(const Vector3f& velocity)
{
    if (m_Actor)
        m_Actor->SetAngularVelocity(ToKit(velocity));
}

Vector3f Rigidbody::GetPointVelocity(const Vector3f& worldPoint) const
{
    return m_Actor ? FromKit(m_Actor->GetPointVelocity(ToKit(worldPoint))) : Vector3f::zero;
}

Vector3f Rigidbody::GetRelativePointVelocity(const Vector3f& localPoint) const
{
    return m_Actor ? FromKit(m_Actor->GetLocalPointVelocity(ToKit(localPoint))) : Vector3f::zero;
}

// Forces -----------------------------------------------------------------------
// The scripting layer's mode numbers are the kit's.

void Rigidbody::AddForce(const Vector3f& force, int mode)
{
    // Kinematic bodies are moved by targets and take no forces, so the call is dropped for them.
    // The mode is cast as it is and must be one of the kit's numbers. The next four methods follow
    // the same pattern.
    if (m_Actor && !m_IsKinematic)
        m_Actor->AddForce(ToKit(force), PhysicsKit::ForceMode(mode), true);
}

void Rigidbody::AddRelativeForce(const Vector3f& force, int mode)
{
    if (m_Actor && !m_IsKinematic)
        m_Actor->AddLocalForce(ToKit(force), PhysicsKit::ForceMode(mode), true);
}

void Rigidbody::AddTorque(const Vector3f& torque, int mode)
{
    if (m_Actor && !m_IsKinematic)
        m_Actor->AddTorque(ToKit(torque), PhysicsKit::ForceMode(mode), true);
}

void Rigidbody::AddRelativeTorque(const Vector3f& torque, int mode)
{
    if (m_Actor && !m_IsKinematic)
        m_Actor->AddLocalTorque(ToKit(torque), PhysicsKit::ForceMode(mode), true);
}

void Rigidbody::AddForceAtPosition(const Vector3f& force, const Vector3f& position, int mode)
{
    if (m_Actor && !m_IsKinematic)
        m_Actor->AddForceAtPos(ToKit(force), ToKit(position), PhysicsKit::ForceMode(mode), true);
}

void Rigidbody::AddExplosionForce(float force, const Vector3f& position, float radius, float upwardsModifier, int mode)
{
    if (!m_Actor)
        return;
    Vector3f closest;
    float squaredDistance = 0.0f;
    // Pushed from below the centre by the upwards modifier; the falloff
    // measured from the centre itself.
    const Vector3f lowered(position.x, position.y - upwardsModifier, position.z);
    // With a modifier two points are needed: distance from the true centre, push point and
    // direction from the lowered one. Take a box from x 5 and y 0, a blast at (3, 0, 0) and a
    // modifier of 2. The distance is 2, and the direction from (3, -2, 0) to (5, 0, 0) points 45
    // degrees upwards.
    if (upwardsModifier != 0.0f)
    {
        ClosestPointOnBounds(position, closest, squaredDistance);
        float unused = 0.0f;
        ClosestPointOnBounds(lowered, closest, unused);
    }
    else
        ClosestPointOnBounds(position, closest, squaredDistance);
    // Falls linearly from 1 at the centre to 0 at the radius: distance 2 with radius 10 gives 0.8,
    // distance 15 is limited to 0. A radius of about zero means no falloff and avoids a division
    // by zero.
    const float falloff = radius > 0.00001f ? 1.0f - std::min(std::sqrt(squaredDistance) / radius, 1.0f) : 1.0f;
    Vector3f direction = closest - lowered;
    const float length = Magnitude(direction);
    // Inside the bounds the closest point can be the blast point itself, which leaves no
    // direction; the push then goes straight up.
    direction = length > 0.00001f ? direction / length : Vector3f(0.0f, 1.0f, 0.0f);
    if (!m_IsKinematic)
        m_Actor->AddForceAtPos(ToKit(direction * (falloff * force)), ToKit(closest), PhysicsKit::ForceMode(mode), true);
}

// Mass -------------------------------------------------------------------------

void Rigidbody::UpdateMassDistribution()
{
    // Once a centre of mass or an inertia has been set by hand, automatic distribution is off and
    // must not overwrite it.
    if (!m_AutomaticMassDistribution || !m_Actor)
        return;
    bool massShapes = false;
    for (int i = 0; i < m_Actor->GetShapeCount(); ++i)
    {
        const PhysicsKit::Shape* shape = m_Actor->GetShapes()[i];
        const Object* collider = static_cast<const Object*>(shape->userData);
        // One solid shape is enough. Triggers and ray colliders do not count, so a body with only
        // those takes the fallback below.
        if ((shape->GetFlags() & kTriggerShapeFlags) == 0 && !(collider && collider->IsDerivedFrom(ClassID::RaycastCollider)))
            massShapes = true;
    }
    if (massShapes)
    {
        // Of density and total mass the kit uses the one that is not zero. Here the total is fixed
        // and the shapes decide centre and inertia; SetDensity passes the density and lets the
        // mass follow.
        m_Actor->UpdateMassFromShapes(0.0f, m_Mass);
        return;
    }
    m_Actor->SetMass(m_Mass);
    m_Actor->SetCMassOffsetLocalPosition(PhysicsKit::Vec3 {0.0f, 0.0f, 0.0f});
    m_Actor->SetMassSpaceInertiaTensor(PhysicsKit::Vec3 {1.0f, 1.0f, 1.0f});
}

void Rigidbody::SetMass(float mass)
{
    // Stored even without an actor, so that a later Create picks it up.
    m_Mass = mass;
    if (!m_Actor)
        return;
    if (m_AutomaticMassDistribution)
        UpdateMassDistribution();
    else
        m_Actor->SetMass(mass);
}

float Rigidbody::GetMass() const
{
    return m_Actor ? m_Actor->GetMass() : m_Mass;
}

void Rigidbody::SetDensity(float density)
{
    if (m_Actor)
        m_Actor->UpdateMassFromShapes(density, 0.0f);
}

void Rigidbody::SetCenterOfMass(const Vector3f& centre)
{
    if (!m_Actor)
        return;
    // An offset set by hand ends automatic distribution; otherwise the next SetMass would compute
    // the centre from the shapes again. Without an actor nothing is kept.
    m_Actor->SetCMassOffsetLocalPosition(ToKit(centre));
    m_AutomaticMassDistribution = false;
}

Vector3f Rigidbody::GetCenterOfMass() const
{
    return m_Actor ? FromKit(m_Actor->GetCMassLocalPosition()) : Vector3f::zero;
}

Vector3f Rigidbody::GetWorldCenterOfMass() const
{
    return m_Actor ? FromKit(m_Actor->GetCMassGlobalPosition()) : Vector3f::zero;
}

void Rigidbody::SetInertiaTensor(const Vector3f& inertia)
{
    m_AutomaticMassDistribution = false;
    // All three axes must pass, and NaN fails the comparison too. A rejected tensor is reported
    // and never reaches the kit.
    if (!(inertia.x > kMinimumInertia && inertia.y > kMinimumInertia && inertia.z > kMinimumInertia))
    {
        ErrorStringObject("Inertia tensor must be larger then zero in all coordinates.", GetInstanceID());
        return;
    }
    if (m_Actor)
        m_Actor->SetMassSpaceInertiaTensor(ToKit(inertia));
}

Vector3f Rigidbody::GetInertiaTensor() const
{
    return m_Actor ? FromKit(m_Actor->GetMassSpaceInertiaTensor()) : Vector3f::zero;
}

void Rigidbody::SetInertiaTensorRotation(const Quaternionf& rotation)
{
    if (!m_Actor)
        return;
    m_Actor->SetCMassOffsetLocalOrientation(ToKit(rotation));
    m_AutomaticMassDistribution = false;
}

Quaternionf Rigidbody::GetInertiaTensorRotation() const
{
    return m_Actor ? FromKit(m_Actor->GetCMassLocalOrientation()) : Quaternionf();
}

// Settings ---------------------------------------------------------------------

void Rigidbody::SetDrag(float drag)
{
    m_Drag = drag;
    if (m_Actor)
        m_Actor->SetLinearDamping(drag);
}

float Rigidbody::GetDrag() const
{
    return m_Actor ? m_Actor->GetLinearDamping() : m_Drag;
}

void Rigidbody::SetAngularDrag(float drag)
{
    m_AngularDrag = drag;
    if (m_Actor)
        m_Actor->SetAngularDamping(drag);
}

float Rigidbody::GetAngularDrag() const
{
    return m_Actor ? m_Actor->GetAngularDamping() : m_AngularDrag;
}

void Rigidbody::SetUseGravity(bool use)
{
    m_UseGravity = use;
    if (!m_Actor)
        return;
    if (use)
    {
        m_Actor->ClearBodyFlag(PhysicsKit::kBodyDisableGravity);
        // A sleeping body would hang in the air after gravity is switched on, so it is woken.
        // Switching gravity off needs no wake.
        m_Actor->WakeUp(kWakeCounter);
    }
    else
        m_Actor->RaiseBodyFlag(PhysicsKit::kBodyDisableGravity);
}

bool Rigidbody::GetUseGravity() const
{
    return m_Actor ? !m_Actor->ReadBodyFlag(PhysicsKit::kBodyDisableGravity) : m_UseGravity;
}

void Rigidbody::SetIsKinematic(bool kinematic)
{
    m_IsKinematic = kinematic;
    if (m_Actor)
    {
        if (kinematic)
            m_Actor->RaiseBodyFlag(PhysicsKit::kBodyKinematic);
        else
            m_Actor->ClearBodyFlag(PhysicsKit::kBodyKinematic);
    }
    UpdateInterpolationNode();
    // The target no longer counts as set by the transform until the next transform change.
    m_KinematicDriven = false;
}

bool Rigidbody::GetIsKinematic() const
{
    return m_Actor ? m_Actor->ReadBodyFlag(PhysicsKit::kBodyKinematic) : m_IsKinematic;
}

void Rigidbody::ApplyConstraints(int constraints)
{
    if (m_Actor)
    {
        // Clearing all freeze bits first is what releases axes missing from the new set, as
        // raising alone could only add. The mask protects the other body flags, gravity and
        // kinematic among them.
        m_Actor->ClearBodyFlag(kFreezeAll);
        m_Actor->RaiseBodyFlag(uint32_t(constraints & kFreezeAll));
    }
    m_Constraints = constraints & kFreezeAll;
}

void Rigidbody::SetConstraints(int constraints)
{
    // Releasing a frozen axis wakes the body.
    if (m_Actor && (m_Constraints & ~constraints & kFreezeAll))
        m_Actor->WakeUp(kWakeCounter);
    // Must come after the test above, which needs the old m_Constraints. Going from all rotation
    // axes to X alone releases Y and Z and wakes the body; adding an axis does not.
    ApplyConstraints(constraints);
}

int Rigidbody::GetConstraints() const
{
    if (!m_Actor)
        return m_Constraints;
    // The kit answers for one flag at a time, so the mask is put together bit by bit from the
    // actor's state.
    int constraints = 0;
    for (int bit : {kFreezePositionX, kFreezePositionY, kFreezePositionZ, kFreezeRotationX, kFreezeRotationY,
                    kFreezeRotationZ})
        if (m_Actor->ReadBodyFlag(uint32_t(bit)))
            constraints |= bit;
    return constraints;
}

void Rigidbody::SetFreezeRotation(bool freeze)
{
    // Starts from the present mask so that frozen position axes stay as they are.
    const int current = GetConstraints();
    SetConstraints(freeze ? current | kFreezeRotation : current & ~kFreezeRotation);
}

bool Rigidbody::GetFreezeRotation() const
{
    // True only when all three rotation axes are frozen; one or two give false.
    return (GetConstraints() & kFreezeRotation) == kFreezeRotation;
}

void Rigidbody::SetCollisionDetectionMode(int mode)
{
    // Compared with the mode the shapes were built with, not with m_CollisionDetection, which a
    // transfer may already have changed.
    if (mode == m_AppliedCollisionDetection)
        return;
    // The shapes' flags and continuous-collision skeletons follow the mode:
    // every collider on the actor builds its shape again.
    m_CollisionDetection = mode;
    // Both fields are set before the loop so that the colliders find the new mode while they
    // rebuild. The loop runs on a copied list because each ReCreate replaces a shape on the actor.
    m_AppliedCollisionDetection = mode;
    if (m_Actor)
        for (Collider* collider : CollidersOn(*m_Actor))
            collider->ReCreate();
}

void Rigidbody::SetInterpolation(int mode)
{
    m_Interpolate = uint8_t(mode);
    UpdateInterpolationNode();
}

void Rigidbody::OnMessageMaskChanged(uint32_t mask)
{
    Component::OnMessageMaskChanged(mask);
    if (!m_Actor)
        return;
    // The contact reports asked for the body: stay (bit 0) also asks for the
    // reports while touching, enter or exit (bit 1) for the begin and end.
    m_Actor->SetGroup((mask & 1u) ? 2 : (mask & 2u) ? 1 : 0);
}

// Queries and motion -----------------------------------------------------------

void Rigidbody::ClosestPointOnBounds(const Vector3f& position, Vector3f& point, float& squaredDistance) const
{
    if (!m_Actor)
        return;
    // A body without shapes is treated as a single point at its centre of mass.
    if (m_Actor->GetShapeCount() == 0)
    {
        point = FromKit(m_Actor->GetCMassGlobalPosition());
        squaredDistance = SqrMagnitude(point - position);
        return;
    }
    // The caller's squaredDistance may hold anything on entry, so the first shape is taken without
    // comparing.
    bool first = true;
    for (int i = 0; i < m_Actor->GetShapeCount(); ++i)
    {
        const PhysicsKit::Bounds bounds = m_Actor->GetShapes()[i]->GetWorldBounds();
        // Clamping each axis gives the nearest point of the axis-aligned box: x 7 against a range
        // of 0 to 5 becomes 5. A position inside keeps its coordinates and gives distance 0. The
        // point lies on the bounds, which for a turned or round shape can be off its surface.
        const Vector3f closest(std::clamp(position.x, bounds.min.x, bounds.max.x),
                               std::clamp(position.y, bounds.min.y, bounds.max.y),
                               std::clamp(position.z, bounds.min.z, bounds.max.z));
        const float distance = SqrMagnitude(closest - position);
        if (first || distance < squaredDistance)
        {
            point = closest;
            squaredDistance = distance;
            first = false;
        }
    }
}

void Rigidbody::ApplyAnimatorMotion(RootMotionData& motion)
{
    // Root motion is applied once; whoever takes it first sets didApply, and the others leave it
    // alone.
    if (!m_Actor || motion.didApply)
        return;
    if (m_IsKinematic)
    {
        // A kinematic body has no velocity to steer, so the step is added straight to its
        // simulated position.
        SetPosition(FromKit(m_Actor->GetGlobalPosition()) + motion.deltaPosition);
        SetRotation(motion.targetRotation);
    }
    else
    {
        const Quaternionf rotation = FromKit(m_Actor->GetGlobalOrientation());
        const Quaternionf inverse = Inverse(rotation);
        const Vector3f local = inverse * FromKit(m_Actor->GetLinearVelocity());
        // Turns the step into a velocity and brings it into the body's frame: 0.1 units in a step
        // of 0.02 seconds is 5 units per second. The frame matters because only the body's own y
        // is blended below.
        Vector3f desired = inverse * (motion.deltaPosition * GetTimeInterface().GetInverseDeltaTime());
        const float w = motion.gravityWeight;
        // Weight 0 takes the vertical speed from the animation, 1 keeps the simulated one. With
        // 0.25, an animated 2 and a simulated -4, the result is 0.75 * 2 + 0.25 * -4 = 0.5.
        desired.y = (1.0f - w) * desired.y + w * local.y;
        if (GetUseGravity())
            if (PhysicsManager* manager = GetPhysicsManagerPtr())
                AddForce(manager->GetGravity() * (w - 1.0f), 0);
        // Goes back to world space with the rotation read above, the same one whose inverse was
        // used, and so before MoveRotation changes the orientation.
        SetVelocity(rotation * desired);
        MoveRotation(motion.targetRotation);
    }
    motion.didApply = true;
}

void Rigidbody::Reset()
{
    Component::Reset();
    m_Mass = 1.0f;
    m_Drag = 0.0f;
    m_AngularDrag = 0.05f;
    m_UseGravity = true;
    m_IsKinematic = false;
    m_Interpolate = 0;
    // Kept because the field is cleared at once, while the actor still has to be woken if an axis
    // was frozen.
    const int oldConstraints = m_Constraints;
    m_Constraints = 0;
    if (!m_Actor)
    {
        // Without an actor there are no shapes to rebuild, so both mode fields can be set
        // directly.
        m_CollisionDetection = 0;
        m_AppliedCollisionDetection = 0;
        return;
    }
    SetMass(m_Mass);
    m_Actor->SetLinearDamping(m_Drag);
    m_Actor->SetAngularDamping(m_AngularDrag);
    if (oldConstraints)
        m_Actor->WakeUp(kWakeCounter);
    m_Actor->ClearBodyFlag(kFreezeAll);
    m_Actor->ClearBodyFlag(PhysicsKit::kBodyKinematic);
    UpdateInterpolationNode();
    m_KinematicDriven = false;
    m_Actor->ClearBodyFlag(PhysicsKit::kBodyDisableGravity);
    m_Actor->WakeUp(kWakeCounter);
    // The mode goes through its setter and not a plain store, so that shapes built for another
    // mode are rebuilt.
    SetCollisionDetectionMode(0);
}

void RegisterRigidbodyClass()
{
    // Only hands over the two callbacks. The first puts the class in the table, the second adds
    // the message handlers, which need the class to be there.
    RegisterClassImplementation(int(ClassID::Rigidbody),
                                ClassCallbacks {RegisterClass_Rigidbody, InitializeClass_Rigidbody, nullptr, nullptr});
}
