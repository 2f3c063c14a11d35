/*
 * Turns a wheel's stored settings into a kit wheel shape on the rigidbody found for it, and keeps
 * that shape in step with the settings and the transform. Create builds the shape from the fields.
 * The setters of stored settings write the field first and then pass the converted value to the
 * shape if there is one, so a value set earlier waits for the next Create. Motor torque, brake
 * torque and steer angle live in the shape alone: they are dropped without one and start again
 * with a new one. Setters that change a live shape also wake its actor.
 */
#include "Runtime/Physics/WheelCollider.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/TransferKinds.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Physics/PhysicsKitLink.h"
#include "Runtime/Physics/Rigidbody.h"

namespace
{
// The lower limit for the world radius, the world suspension travel and the mass. It keeps the
// lengths above zero and the inverse mass finite.
const float kMinimum = 0.00001f;
const float kPi = 3.1415927f;
// The kit material the physics manager makes second with its scene.
const uint16_t kWheelMaterialIndex = 2;

// The initialisers go by position, so their order must follow the kit's member order: the slip
// comes before the value in both pairs.
PhysicsKit::TireFunctionDesc KitCurve(const WheelFrictionCurve& c)
{
    return PhysicsKit::TireFunctionDesc {c.extremumSlip, c.extremumValue, c.asymptoteSlip, c.asymptoteValue,
                                         c.stiffnessFactor};
}

PhysicsKit::SpringDesc KitSpring(const JointSpring& s)
{
    return PhysicsKit::SpringDesc {s.spring, s.damper, s.targetPosition};
}

// The force peaks at 20000 at slip 1 and falls to 10000 at slip 2. Both resets use it for both
// directions.
const WheelFrictionCurve kResetCurve {1.0f, 20000.0f, 2.0f, 10000.0f, 1.0f};

void RegisterClass_WheelCollider()
{
    // The base class must be known before the wheel is registered as derived from it.
    EnsureClassRegistered(int(ClassID::Collider));
    Object::RegisterClass(int(ClassID::WheelCollider), int(ClassID::Collider), "WheelCollider",
                          int(sizeof(WheelCollider)), ProduceObjectOfClass<WheelCollider>, false);
}
} // namespace

template <class TransferFunction>
void WheelFrictionCurve::Transfer(TransferFunction& transfer)
{
    // The order of these calls is the stored order. Moving one, or adding one in between, makes
    // existing streams read into the wrong fields.
    transfer.Transfer(extremumSlip, "extremumSlip", TransferMetaFlags(2048));
    transfer.Transfer(extremumValue, "extremumValue", TransferMetaFlags(2048));
    transfer.Transfer(asymptoteSlip, "asymptoteSlip", TransferMetaFlags(2048));
    transfer.Transfer(asymptoteValue, "asymptoteValue", TransferMetaFlags(2048));
    transfer.Transfer(stiffnessFactor, "stiffnessFactor", TransferMetaFlags(2048));
}

WheelCollider::WheelCollider(MemoryLabel label, ObjectCreationMode creationMode) : Collider(label, creationMode) {}

WheelCollider::~WheelCollider()
{
    Cleanup();
}

// The component's fields, then the wheel's; no material, no trigger flag.
template <class TransferFunction>
void WheelCollider::Transfer(TransferFunction& transfer)
{
    // Goes to Component's transfer directly, past Collider's, so the stream holds nothing of
    // Collider's own.
    Component::Transfer(transfer);
    transfer.Transfer(m_Center, "m_Center");
    transfer.Transfer(m_Radius, "m_Radius", TransferMetaFlags(2048));
    transfer.Transfer(m_SuspensionDistance, "m_SuspensionDistance", TransferMetaFlags(2048));
    transfer.Transfer(m_SuspensionSpring, "m_SuspensionSpring", TransferMetaFlags(2048));
    transfer.Transfer(m_Mass, "m_Mass", TransferMetaFlags(2048));
    transfer.Transfer(m_ForwardFriction, "m_ForwardFriction");
    transfer.Transfer(m_SidewaysFriction, "m_SidewaysFriction");
    // The flag takes one byte and comes last; the Align after it pads the stream, giving 01 00 00
    // 00.
    transfer.Transfer(m_Enabled, "m_Enabled", TransferMetaFlags(257));
    transfer.Align();
}

KAVIO_INSTANTIATE_TRANSFER(WheelCollider)
KAVIO_DEFINE_TRANSFER_REDIRECTS(WheelCollider)

void WheelCollider::Reset()
{
    Collider::Reset();
    // Writes the fields without the setters, so an existing shape keeps its old values.
    // ResetWithContext uses the setters, and there a live shape follows.
    m_Center = Vector3f::zero;
    m_SuspensionSpring = JointSpring {1.0f, 0.0f, 0.0f};
    m_ForwardFriction = kResetCurve;
    m_SidewaysFriction = kResetCurve;
    m_Radius = 1.0f;
    m_SuspensionDistance = 0.1f;
    m_Mass = 1.0f;
}

// Fits the wheel to the object's local bounds where it has some: an extent of 0.35 in y gives
// radius 0.35 and suspension distance 0.035. Without an object or bounds it uses the same sizes as
// Reset. The spring and the mass are left as they are.
void WheelCollider::ResetWithContext()
{
    Kavio::GameObject* gameObject = GetGameObjectPtr();
    AABB bounds;
    if (gameObject && GetGameObjectLocalAABB(*gameObject, bounds))
    {
        SetCenter(bounds.GetCenter());
        SetRadius(bounds.GetExtent().y);
        SetSuspensionDistance(0.1f * bounds.GetExtent().y);
    }
    else
    {
        SetCenter(Vector3f::zero);
        SetRadius(1.0f);
        SetSuspensionDistance(0.1f);
    }
    SetForwardFriction(kResetCurve);
    SetSidewaysFriction(kResetCurve);
}

void WheelCollider::AwakeAfterLoad(AwakeFromLoadMode awakeMode)
{
    // Loading fills the fields only, so a shape that already exists is brought up to date by
    // handing each setter its own field. Without a shape nothing is needed here, as Create reads
    // the fields itself.
    if (m_Shape)
    {
        SetCenter(m_Center);
        SetRadius(m_Radius);
        SetSuspensionDistance(m_SuspensionDistance);
        SetSuspensionSpring(m_SuspensionSpring);
        SetForwardFriction(m_ForwardFriction);
        SetSidewaysFriction(m_SidewaysFriction);
        SetMass(m_Mass);
    }
    Collider::AwakeAfterLoad(awakeMode);
}

// Scales the radius by the y scale alone, or by 1 without a transform. The absolute value lets
// mirrored objects work: 0.4 at scale -2 gives 0.8. A radius or scale of zero gives kMinimum.
float WheelCollider::GetWorldRadius() const
{
    Transform* transform = GetTransformPtr();
    const float sy = transform ? transform->GetWorldScaleLossy().y : 1.0f;
    return std::max(std::fabs(m_Radius * sy), kMinimum);
}

float WheelCollider::GetWorldSuspensionDistance() const
{
    Transform* transform = GetTransformPtr();
    const float sy = transform ? transform->GetWorldScaleLossy().y : 1.0f;
    return std::max(std::fabs(m_SuspensionDistance * sy), kMinimum);
}

// Rebuilds the shape from the fields, cleaning up the old one first. The body is looked up last;
// without one no shape is made, and an error is logged on each attempt.
void WheelCollider::Create(Rigidbody* ignore)
{
    if (m_Shape)
        Cleanup();
    PhysicsKit::ShapeDesc desc;
    desc.type = PhysicsKit::kShapeWheel;
    desc.radius = GetWorldRadius();
    desc.suspensionTravel = GetWorldSuspensionDistance();
    desc.suspension = KitSpring(m_SuspensionSpring);
    desc.longitudalTireForceFunction = KitCurve(m_ForwardFriction);
    desc.lateralTireForceFunction = KitCurve(m_SidewaysFriction);
    // A mass read from a stream has not passed through SetMass, so it is limited again here; a
    // stored 0 would otherwise divide by zero.
    desc.inverseWheelMass = 1.0f / std::max(m_Mass, kMinimum);
    desc.wheelFlags = 6;
    desc.materialIndex = kWheelMaterialIndex;
    m_IsTrigger = false;
    if (FindAttachedRigidbody(ignore))
        FinalizeCreate(desc, false, ignore);
    else
        ErrorStringObject("WheelCollider requires an attached Rigidbody to function.", GetInstanceID());
}

// Wakes the whole actor the wheel belongs to, so that a body at rest responds to the changed
// setting.
void WheelCollider::WakeVehicle()
{
    if (m_Shape)
        m_Shape->GetActor().WakeUp(0.4f);
}

void WheelCollider::ScaleChanged()
{
    if (!m_Shape)
        return;
    // Radius and travel are the only shape values worked out from the scale.
    m_Shape->SetRadius(GetWorldRadius());
    m_Shape->SetSuspensionTravel(GetWorldSuspensionDistance());
    WakeVehicle();
}

bool WheelCollider::GetRelativeToRigidbodyPose(const Transform& colliderTransform, const Transform& bodyTransform,
                                               PhysicsKit::Pose& pose)
{
    // The centre is passed along so that the pose is that of the wheel and not of the object's
    // origin.
    return ComputeRelativePose(colliderTransform, bodyTransform, &m_Center, pose);
}

// With an attached body the shape is placed relative to the body's transform, otherwise in the
// world. If either transform is missing the pose stays as it was, but the scale is still handled
// and the actor woken.
void WheelCollider::TransformChanged(int changeMask)
{
    if (!m_Shape)
        return;
    Transform* transform = GetTransformPtr();
    if (Rigidbody* body = GetAttachedRigidbody())
    {
        PhysicsKit::Pose pose;
        Transform* bodyTransform = body->GetGameObject().QueryTransform();
        if (transform && bodyTransform && ComputeRelativePose(*transform, *bodyTransform, &m_Center, pose))
            m_Shape->SetLocalPose(pose);
    }
    else
        SetShapeGlobalPose(m_Center);
    if (changeMask & kScaleChanged)
        ScaleChanged();
    WakeVehicle();
}

void WheelCollider::SetPoseFromTransform()
{
    SetShapeGlobalPose(m_Center);
}

void WheelCollider::SetCenter(const Vector3f& center)
{
    m_Center = center;
    if (!m_Shape)
        return;
    // The mask leaves out the scale bit, so the wheel is placed again without its sizes being
    // worked out anew.
    TransformChanged(kPositionChanged | kRotationChanged);
}

void WheelCollider::SetRadius(float radius)
{
    // The field keeps the value as given, even zero or negative. Scale and limit are applied on
    // the way to the shape, so later scale changes start from the unscaled radius.
    m_Radius = radius;
    if (!m_Shape)
        return;
    m_Shape->SetRadius(GetWorldRadius());
    WakeVehicle();
}

void WheelCollider::SetSuspensionDistance(float distance)
{
    m_SuspensionDistance = distance;
    if (!m_Shape)
        return;
    m_Shape->SetSuspensionTravel(GetWorldSuspensionDistance());
    WakeVehicle();
}

void WheelCollider::SetSuspensionSpring(const JointSpring& spring)
{
    m_SuspensionSpring = spring;
    if (!m_Shape)
        return;
    m_Shape->SetSuspension(KitSpring(spring));
    WakeVehicle();
}

void WheelCollider::SetMass(float mass)
{
    // Unlike the radius, the mass is limited in the field itself, because the division below has
    // no guard of its own.
    m_Mass = mass < kMinimum ? kMinimum : mass;
    if (!m_Shape)
        return;
    m_Shape->SetInverseWheelMass(1.0f / m_Mass);
    WakeVehicle();
}

void WheelCollider::SetForwardFriction(const WheelFrictionCurve& curve)
{
    // Only the store is skipped for an equal curve. The shape is still given it, which
    // AwakeAfterLoad relies on when it passes the field itself.
    if (!(curve == m_ForwardFriction))
        m_ForwardFriction = curve;
    if (!m_Shape)
        return;
    m_Shape->SetLongitudalTireForceFunction(KitCurve(m_ForwardFriction));
    WakeVehicle();
}

void WheelCollider::SetSidewaysFriction(const WheelFrictionCurve& curve)
{
    if (!(curve == m_SidewaysFriction))
        m_SidewaysFriction = curve;
    if (!m_Shape)
        return;
    m_Shape->SetLateralTireForceFunction(KitCurve(m_SidewaysFriction));
    WakeVehicle();
}

void WheelCollider::SetMotorTorque(float torque)
{
    if (!m_Shape)
        return;
    m_Shape->SetMotorTorque(torque);
    WakeVehicle();
}

float WheelCollider::GetMotorTorque() const
{
    return m_Shape ? m_Shape->GetMotorTorque() : 0.0f;
}

void WheelCollider::SetBrakeTorque(float torque)
{
    if (!m_Shape)
        return;
    m_Shape->SetBrakeTorque(torque);
    WakeVehicle();
}

float WheelCollider::GetBrakeTorque() const
{
    return m_Shape ? m_Shape->GetBrakeTorque() : 0.0f;
}

void WheelCollider::SetSteerAngle(float degrees)
{
    if (!m_Shape)
        return;
    // Degrees to radians: 90 / 360 x 2 pi is about 1.571. GetSteerAngle does the reverse.
    m_Shape->SetSteerAngle(degrees / 360.0f * 2.0f * kPi);
    WakeVehicle();
}

float WheelCollider::GetSteerAngle() const
{
    return m_Shape ? m_Shape->GetSteerAngle() * 0.5f / kPi * 360.0f : 0.0f;
}

float WheelCollider::GetRpm() const
{
    // The axle speed is taken as radians per second: 2 pi of them is one turn a second, or 60 rpm.
    return m_Shape ? m_Shape->GetAxleSpeed() / (2.0f * kPi) * 60.0f : 0.0f;
}

bool WheelCollider::IsGrounded() const
{
    PhysicsKit::WheelContactData contact;
    // The shape is tested first, so GetContact is not called on null. The contact data is needed
    // for the call only; a null result means the wheel touches nothing.
    return m_Shape && m_Shape->GetContact(contact) != nullptr;
}

// Returns false and leaves `hit` untouched when there is no shape or no contact, so callers must
// check the result before reading it.
bool WheelCollider::GetGroundHit(WheelHit& hit) const
{
    if (!m_Shape)
        return false;
    PhysicsKit::WheelContactData contact;
    PhysicsKit::Shape* other = m_Shape->GetContact(contact);
    if (!other)
        return false;
    hit.point = FromKit(contact.contactPoint);
    hit.normal = FromKit(contact.contactNormal);
    hit.forwardDir = FromKit(contact.longitudalDirection);
    hit.sidewaysDir = FromKit(contact.lateralDirection);
    hit.force = contact.contactForce;
    hit.forwardSlip = contact.longitudalSlip;
    hit.sidewaysSlip = contact.lateralSlip;
    // Null when the touched shape carries no user data, as with a bare kit plane, so a hit does
    // not guarantee a collider. The cast relies on other shapes storing their Collider there.
    hit.collider = static_cast<Collider*>(other->userData);
    return true;
}

void RegisterWheelColliderClass()
{
    RegisterClassImplementation(int(ClassID::WheelCollider),
                                ClassCallbacks {RegisterClass_WheelCollider, nullptr, nullptr, nullptr});
}
