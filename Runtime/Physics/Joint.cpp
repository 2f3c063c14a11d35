/*
 * Holds what the joint classes share: stored fields, the frames that place a joint on its two
 * bodies, and the lifetime of the kit joint in m_KitJoint. FinishDescriptor brings a descriptor up
 * to date with limits, flags, actors and frames, and CreateOrLoad then loads it into the living
 * kit joint or creates a new one. FinishDescriptor has to come first, because it drops the kit
 * joint when an actor has changed, and that is what makes CreateOrLoad build afresh.
 */
#include "Runtime/Physics/Joint.h"

#include <cfloat>
#include <cmath>

#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/TransferKinds.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/VectorFunctions.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Physics/PhysicsKitLink.h"
#include "Runtime/Physics/Rigidbody.h"

namespace
{
void RegisterClass_Joint()
{
    EnsureClassRegistered(int(ClassID::Component));
    Object::RegisterClass(int(ClassID::Joint), int(ClassID::Component), "Joint", int(sizeof(Joint)), nullptr, true);
}

// Accepts null, so the result of ConnectedRigidbody can be passed in unchecked. A null result
// makes the frame functions below fall back to world space.
Transform* TransformOf(const Kavio::Component* component)
{
    return component && component->GetGameObjectPtr() ? component->GetGameObject().QueryTransform() : nullptr;
}

// A point and a direction relative to a transform's position and rotation
// (never its scale: a kit actor's frame has none).
Vector3f RelativePoint(const Transform& transform, const Vector3f& point)
{
    // For a transform at (1, 0, 0) with scale 2, the world point (3, 0, 0) gives (2, 0, 0);
    // InverseTransformPoint would divide by the scale and give (1, 0, 0).
    return transform.InverseTransformDirection(point - transform.GetPosition());
}
} // namespace

// Joints store infinity for "unbreakable", while the kit is given the largest finite float. Other
// values pass through unchanged.
float KitJointLimit(float value)
{
    return value == INFINITY ? FLT_MAX : value;
}

Joint::Joint(MemoryLabel label, ObjectCreationMode creationMode)
    : Component(label, creationMode), m_BreakForce(INFINITY), m_BreakTorque(INFINITY)
{
}

// The kit joint's user data points at this object, so it must not outlive it.
Joint::~Joint()
{
    ReleaseKitJoint();
}

// The call order is the stored layout. Leaving the axis out changes that layout, so a joint class
// has to pass the same withAxis for reading and writing. Align pads after the one-byte flag,
// before the next vector.
template <class TransferFunction>
void Joint::TransferHeader(TransferFunction& transfer, bool withAxis)
{
    Component::Transfer(transfer);
    transfer.Transfer(m_ConnectedBody, "m_ConnectedBody", TransferMetaFlags(2048));
    transfer.Transfer(m_Anchor, "m_Anchor", TransferMetaFlags(2048));
    if (withAxis)
        transfer.Transfer(m_Axis, "m_Axis", TransferMetaFlags(2048));
    transfer.Transfer(m_AutoConfigureConnectedAnchor, "m_AutoConfigureConnectedAnchor", TransferMetaFlags(2048));
    transfer.Align();
    transfer.Transfer(m_ConnectedAnchor, "m_ConnectedAnchor", TransferMetaFlags(2048));
}

template <class TransferFunction>
void Joint::TransferShortHeader(TransferFunction& transfer)
{
    Component::Transfer(transfer);
    transfer.Transfer(m_ConnectedBody, "m_ConnectedBody", TransferMetaFlags(2048));
}

template <class TransferFunction>
void Joint::TransferTail(TransferFunction& transfer)
{
    transfer.Transfer(m_BreakForce, "m_BreakForce");
    transfer.Transfer(m_BreakTorque, "m_BreakTorque");
    transfer.Transfer(m_EnableCollision, "m_EnableCollision");
}

// The template bodies live in this source file, so each transfer type has to be instantiated here
// for the joint classes elsewhere to link. The variadic part carries extra parameter types, such
// as the bool of TransferHeader.
#define KAVIO_JOINT_TRANSFER_INSTANCES(Function, ...)                                                               \
    template void Joint::Function<StreamedBinaryWrite<true>>(StreamedBinaryWrite<true>&, ##__VA_ARGS__);             \
    template void Joint::Function<SafeBinaryRead>(SafeBinaryRead&, ##__VA_ARGS__);                                   \
    template void Joint::Function<StreamedBinaryRead<true>>(StreamedBinaryRead<true>&, ##__VA_ARGS__);               \
    template void Joint::Function<ProxyTransfer>(ProxyTransfer&, ##__VA_ARGS__);                                     \
    template void Joint::Function<RemapPPtrTransfer>(RemapPPtrTransfer&, ##__VA_ARGS__);                             \
    template void Joint::Function<StreamedBinaryRead<false>>(StreamedBinaryRead<false>&, ##__VA_ARGS__);             \
    template void Joint::Function<StreamedBinaryWrite<false>>(StreamedBinaryWrite<false>&, ##__VA_ARGS__);
KAVIO_JOINT_TRANSFER_INSTANCES(TransferHeader, bool)
KAVIO_JOINT_TRANSFER_INSTANCES(TransferShortHeader)
KAVIO_JOINT_TRANSFER_INSTANCES(TransferTail)
#undef KAVIO_JOINT_TRANSFER_INSTANCES

void Joint::Reset()
{
    Component::Reset();
    m_Anchor = Vector3f::zero;
    AABB bounds;
    // Puts the anchor at the top of the object's local bounds: a centre height of 0.5 and an
    // extent of 1 give (0, 1.5, 0). X and Z stay 0 even if the bounds are off centre, and without
    // bounds the anchor stays at the origin.
    if (GetGameObjectPtr() && GetGameObjectLocalAABB(GetGameObject(), bounds))
        m_Anchor = Vector3f(0.0f, bounds.GetCenter().y + bounds.GetExtent().y, 0.0f);
    m_ConnectedAnchor = Vector3f::zero;
    m_AutoConfigureConnectedAnchor = true;
    m_Axis = Vector3f(1.0f, 0.0f, 0.0f);
}

// A joint cannot tie a body to itself, so such a reference is cleared. Comparing instance IDs
// avoids having to resolve the reference.
void Joint::CheckConsistency()
{
    Component::CheckConsistency();
    Rigidbody* own = GetGameObjectPtr() ? GetGameObject().QueryComponent<Rigidbody>() : nullptr;
    if (own && m_ConnectedBody.GetInstanceID() == own->GetInstanceID())
        m_ConnectedBody = PPtr<Rigidbody>();
}

void Joint::AwakeAfterLoad(AwakeFromLoadMode awakeMode)
{
    Component::AwakeAfterLoad(awakeMode);
    if (GetGameObjectPtr() && GetGameObject().IsActive())
        Create();
    else
        ReleaseKitJoint();
}

void Joint::Deactivate(DeactivateMode deactivateMode)
{
    Component::Deactivate(deactivateMode);
    ReleaseKitJoint();
}

void Joint::SetAxis(const Vector3f& axis)
{
    m_Axis = axis;
    ApplyFrames(kAxes);
}

void Joint::SetAnchor(const Vector3f& anchor)
{
    m_Anchor = anchor;
    ApplyFrames(kAnchors);
}

void Joint::SetConnectedAnchor(const Vector3f& anchor)
{
    m_ConnectedAnchor = anchor;
    ApplyFrames(kAnchors);
}

void Joint::SetAutoConfigureConnectedAnchor(bool automatic)
{
    m_AutoConfigureConnectedAnchor = automatic;
    ApplyFrames(kAxesAndAnchors);
}

// Stored only; the flag reaches the kit when FinishDescriptor next runs.
void Joint::SetEnableCollision(bool enable)
{
    m_EnableCollision = enable;
}

void Joint::SetConnectedBody(int rigidbodyInstanceID)
{
    if (m_ConnectedBody.GetInstanceID() != rigidbodyInstanceID)
        m_ConnectedBody = PPtr<Rigidbody>(rigidbodyInstanceID);
    // Runs even if the ID is unchanged, so calling this with the same body still refreshes the
    // joint.
    if (GetGameObjectPtr() && GetGameObject().IsActive())
        Create();
}

void Joint::SetBreakForce(float force)
{
    m_BreakForce = force;
    // The kit call takes both limits at once, so the unchanged one is sent along with the new one.
    if (m_KitJoint)
        m_KitJoint->SetBreakable(KitJointLimit(force), KitJointLimit(m_BreakTorque));
}

void Joint::SetBreakTorque(float torque)
{
    m_BreakTorque = torque;
    if (m_KitJoint)
        m_KitJoint->SetBreakable(KitJointLimit(m_BreakForce), KitJointLimit(torque));
}

void Joint::CalculateWorldFrame(Vector3f& anchor, Vector3f& axis, Vector3f& normal)
{
    // An axis shorter than about 0.003 has no usable direction, so X stands in for it.
    axis = SqrMagnitude(m_Axis) < 0.00001f ? Vector3f(1.0f, 0.0f, 0.0f) : m_Axis;
    // The normal is made perpendicular to both the anchor arm and the axis: anchor (0, 1, 0) and
    // axis (1, 0, 0) give (0, 0, 1).
    normal = Cross(-m_Anchor, axis);
    OrthoNormalize(&axis, &normal);
    Transform* own = TransformOf(this);
    if (!own)
    {
        anchor = m_Anchor;
        return;
    }
    anchor = own->TransformPoint(m_Anchor);
    axis = own->TransformDirection(axis);
    normal = own->TransformDirection(normal);
}

Rigidbody* Joint::ConnectedRigidbody() const
{
    return m_ConnectedBody.Resolve();
}

// With autoConfigure this also overwrites m_ConnectedAnchor, so that both anchors meet at one
// world point. If that point is (5, 0, 0) and the connected body sits unrotated and unscaled at
// (2, 0, 0), (3, 0, 0) is stored and (5, 0, 0) returned. Without a connected body the stored
// anchor is itself a world position.
Vector3f Joint::GetConnectedAnchorWorld(bool autoConfigure)
{
    Rigidbody* connected = ConnectedRigidbody();
    Transform* other = TransformOf(connected);
    if (autoConfigure)
    {
        Transform* own = TransformOf(this);
        const Vector3f world = own ? own->TransformPoint(m_Anchor) : m_Anchor;
        m_ConnectedAnchor = other ? other->InverseTransformPoint(world) : world;
    }
    return other ? other->TransformPoint(m_ConnectedAnchor) : m_ConnectedAnchor;
}

void Joint::WriteFrames(PhysicsKit::JointDesc& desc, int which)
{
    Vector3f anchor, axis, normal;
    CalculateWorldFrame(anchor, axis, normal);
    const Vector3f connectedAnchor = GetConnectedAnchorWorld(m_AutoConfigureConnectedAnchor);
    Transform* own = TransformOf(this);
    Transform* other = TransformOf(ConnectedRigidbody());
    if (which & kAnchors)
    {
        desc.localAnchor[0] = ToKit(own ? RelativePoint(*own, anchor) : anchor);
        desc.localAnchor[1] = ToKit(other ? RelativePoint(*other, connectedAnchor) : connectedAnchor);
    }
    // The same world axis and normal are expressed in both frames, so the bodies' present relative
    // rotation becomes the joint's rest position.
    if (which & kAxes)
    {
        desc.localAxis[0] = ToKit(own ? own->InverseTransformDirection(axis) : axis);
        desc.localNormal[0] = ToKit(own ? own->InverseTransformDirection(normal) : normal);
        desc.localAxis[1] = ToKit(other ? other->InverseTransformDirection(axis) : axis);
        desc.localNormal[1] = ToKit(other ? other->InverseTransformDirection(normal) : normal);
    }
}

// The descriptor must persist between calls, since its actor entries are compared with the current
// ones to detect a change.
void Joint::FinishDescriptor(PhysicsKit::JointDesc& desc, bool swapBodies)
{
    desc.maxForce = KitJointLimit(m_BreakForce);
    desc.maxTorque = KitJointLimit(m_BreakTorque);
    desc.userData = this;
    desc.jointFlags = m_EnableCollision ? (desc.jointFlags | PhysicsKit::kJointCollisionEnabled)
                                        : (desc.jointFlags & ~uint32_t(PhysicsKit::kJointCollisionEnabled));
    const int ownSlot = swapBodies ? 1 : 0;
    bool ownChanged = false;
    PhysicsKit::Actor* ownActor = nullptr;
    if (Rigidbody* body = GetGameObjectPtr() ? GetGameObject().QueryComponent<Rigidbody>() : nullptr)
    {
        // Create makes sure there is an actor to connect. The actor is then moved to the
        // transform, because WriteFrames computes the frames from transforms and the two have to
        // agree.
        body->Create(true);
        body->SetActorPoseFromTransform();
        ownActor = body->GetActor();
    }
    if (desc.actor[ownSlot] != ownActor)
    {
        desc.actor[ownSlot] = ownActor;
        ownChanged = true;
    }
    PhysicsKit::Actor* connectedActor = nullptr;
    Rigidbody* connected = ConnectedRigidbody();
    // A connected body that is missing or inactive leaves this actor null, which attaches the
    // joint to the world.
    if (connected && connected->GetGameObjectPtr() && connected->GetGameObject().IsActive())
    {
        connected->Create(true);
        connected->SetActorPoseFromTransform();
        connectedActor = connected->GetActor();
    }
    if (desc.actor[1 - ownSlot] != connectedActor)
    {
        desc.actor[1 - ownSlot] = connectedActor;
        ReleaseKitJoint();
    }
    else if (ownChanged)
        ReleaseKitJoint();
    // Comes after the releases above, so a changed actor also brings new frames. While the kit
    // joint lives on, its frames are kept; rewriting them would turn the current pose into the
    // rest pose.
    if (!m_FramesWritten || !m_KitJoint)
    {
        WriteFrames(desc, kAxesAndAnchors);
        m_FramesWritten = true;
    }
}

void Joint::CreateOrLoad(PhysicsKit::JointDesc& desc)
{
    PhysicsKit::Scene* scene = GetPhysicsScene();
    if (m_KitJoint)
    {
        // LoadFromDesc needs the concrete descriptor, so the type field must match the real class
        // of desc or the cast is invalid.
        switch (desc.type)
        {
        case PhysicsKit::kJointRevolute:
            m_KitJoint->LoadFromDesc(static_cast<PhysicsKit::RevoluteJointDesc&>(desc));
            break;
        case PhysicsKit::kJointDistance:
            m_KitJoint->LoadFromDesc(static_cast<PhysicsKit::DistanceJointDesc&>(desc));
            break;
        case PhysicsKit::kJointD6:
            m_KitJoint->LoadFromDesc(static_cast<PhysicsKit::D6JointDesc&>(desc));
            break;
        }
        return;
    }
    m_KitJoint = scene ? scene->CreateJoint(desc) : nullptr;
}

// Clears the pointer, so repeated calls do nothing. Without a scene there is nothing to release
// the joint from, and just the pointer is dropped.
void Joint::ReleaseKitJoint()
{
    if (!m_KitJoint)
        return;
    if (PhysicsKit::Scene* scene = GetPhysicsScene())
        scene->ReleaseJoint(*m_KitJoint);
    m_KitJoint = nullptr;
}

// An active object alone is not enough, because m_KitJoint stays null when there was no scene to
// create it in.
bool Joint::IsActiveWithKitJoint() const
{
    return m_KitJoint && GetGameObjectPtr() && GetGameObject().IsActive();
}

void RegisterJointClass()
{
    RegisterClassImplementation(int(ClassID::Joint), ClassCallbacks {RegisterClass_Joint, nullptr, nullptr, nullptr});
}
