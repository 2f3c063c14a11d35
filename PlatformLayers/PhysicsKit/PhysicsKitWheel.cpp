// Wheel shapes (kShapeWheel): Bullet has none, so the kit casts each
// wheel's suspension ray before every step and applies the spring-damper
// and the two tire forces to the vehicle's body itself.
//
// The suspension ray starts at the shape's origin and runs down its local y
// for the travel plus the radius; the compression is how far the ground
// stands inside that reach (at most the travel). The spring pushes along
// the shape's up axis at the contact with k (compression - target x
// travel) + damper x compression speed, never pulling. The tires work in
// the ground's plane: the longitudinal force from the slip of the wheel's
// rim against the ground, the lateral force from the sideways slip, each
// from its tire function and each held to what would stop that slip within
// the step, so that stiff curves stay stable. The wheel spins by the motor
// torque less the tire's, its inertia m r^2 (m = 1 / inverse wheel mass);
// the brake slows it towards rest without reversing it.

#include <algorithm>
#include <cmath>

#include "PlatformLayers/PhysicsKit/PhysicsKitInternal.h"

namespace PhysicsKit
{
namespace
{
// Speeds below this count as this for the slips.
const float kSlipSpeedFloor = 0.5f;

struct ClosestOtherHit : RaycastReport
{
    const Actor* own = nullptr;
    bool found = false;
    RaycastHit best;
    bool OnHit(const RaycastHit& hit) override
    {
        if (&hit.shape->GetActor() == own)
            return true;
        if (!found || hit.distance < best.distance)
            best = hit;
        found = true;
        return true;
    }
};

Vec3 V(const btVector3& v)
{
    return Vec3 {v.x(), v.y(), v.z()};
}
} // namespace

float TireFunctionDesc::Force(float slip) const
{
    const float x = std::fabs(slip);
    float value;
    if (x <= extremumSlip)
        value = extremumSlip > 0.0f ? extremumValue * x / extremumSlip : extremumValue;
    else if (x < asymptoteSlip)
        value = extremumValue + (asymptoteValue - extremumValue) * (x - extremumSlip) / (asymptoteSlip - extremumSlip);
    else
        value = asymptoteValue;
    return std::copysign(value * stiffnessFactor, slip);
}

void Scene::Impl::StepWheels(float elapsed)
{
    for (Actor* actor : actors)
    {
        Actor::Impl& a = KitAccess::Of(*actor);
        if (!a.IsSimulated())
            continue;
        int wheels = 0;
        for (Shape* shape : a.shapes)
            wheels += KitAccess::Of(*shape).type == kShapeWheel;
        if (wheels == 0)
            continue;
        const bool asleep = a.body->getActivationState() == ISLAND_SLEEPING;
        const float bodyMass = a.body->getInvMass() > 0.0f ? 1.0f / a.body->getInvMass() : 0.0f;
        const float share = bodyMass / float(wheels);
        const btTransform pose = a.ActorPose();
        for (Shape* shape : a.shapes)
        {
            Shape::Impl& w = KitAccess::Of(*shape);
            if (w.type != kShapeWheel)
                continue;
            const btTransform world = pose * w.localPose;
            const btVector3 origin = world.getOrigin();
            const btVector3 up = world.getBasis().getColumn(1).normalized();
            const float reach = w.suspensionTravel + w.radius;
            const float inertia = w.radius * w.radius / w.inverseWheelMass;
            ClosestOtherHit report;
            report.own = actor;
            Ray ray {V(origin), V(-up)};
            self->RaycastAllShapes(ray, report, kAllShapes, 0xFFFFFFFFu, reach);
            w.contactShape = nullptr;
            if (!report.found || asleep)
            {
                // In the air the wheel spins freely.
                w.lastCompression = -1.0f;
                w.axleSpeed += w.motorTorque * elapsed / inertia;
                const float brake = std::min(std::fabs(w.axleSpeed), w.brakeTorque * elapsed / inertia);
                w.axleSpeed -= std::copysign(brake, w.axleSpeed);
                if (report.found)
                    w.contactShape = report.best.shape;
                continue;
            }
            const float compression = std::clamp(reach - report.best.distance, 0.0f, w.suspensionTravel);
            const float speed = w.lastCompression < 0.0f ? 0.0f : (compression - w.lastCompression) / elapsed;
            w.lastCompression = compression;
            const float springForce = std::max(
                0.0f, w.suspension.spring * (compression - w.suspension.targetValue * w.suspensionTravel) +
                          w.suspension.damper * speed);
            const btVector3 point = ToBt(report.best.worldImpact);
            btVector3 normal = ToBt(report.best.worldNormal);
            const btVector3 relative = point - a.body->getCenterOfMassPosition();

            // The rim's direction in the ground's plane.
            const btVector3 heading =
                world.getBasis() * btVector3(std::sin(w.steerAngle), 0.0f, std::cos(w.steerAngle));
            btVector3 forward = heading - normal * normal.dot(heading);
            if (forward.length2() < 1e-12f)
                forward = world.getBasis().getColumn(2);
            forward.normalize();
            const btVector3 lateral = normal.cross(forward).normalized();
            const btVector3 velocity = a.body->getVelocityInLocalPoint(relative);
            const float along = velocity.dot(forward), across = velocity.dot(lateral);
            const float floor = std::max(std::fabs(along), kSlipSpeedFloor);

            w.axleSpeed += w.motorTorque * elapsed / inertia;
            const float brake = std::min(std::fabs(w.axleSpeed), w.brakeTorque * elapsed / inertia);
            w.axleSpeed -= std::copysign(brake, w.axleSpeed);
            const float rimSlip = w.axleSpeed * w.radius - along;
            const float longitudinalSlip = rimSlip / floor;
            float longitudinalForce = w.longitudinal.Force(longitudinalSlip);
            // No more than brings the rim and the ground to the same speed.
            const float rimResponse = w.radius * w.radius / inertia + (share > 0.0f ? 1.0f / share : 0.0f);
            const float longitudinalCap = std::fabs(rimSlip) / (elapsed * rimResponse);
            longitudinalForce = std::clamp(longitudinalForce, -longitudinalCap, longitudinalCap);
            w.axleSpeed -= longitudinalForce * w.radius * elapsed / inertia;

            const float lateralSlip = -across / floor;
            float lateralForce = w.lateral.Force(lateralSlip);
            const float lateralCap = share > 0.0f ? std::fabs(across) * share / elapsed : 0.0f;
            lateralForce = std::clamp(lateralForce, -lateralCap, lateralCap);

            const btVector3 total = up * springForce + forward * longitudinalForce + lateral * lateralForce;
            a.body->applyForce(total, relative);

            w.contactShape = report.best.shape;
            w.contact.contactPoint = V(point);
            w.contact.contactNormal = V(normal);
            w.contact.longitudalDirection = V(forward);
            w.contact.lateralDirection = V(lateral);
            w.contact.contactForce = springForce;
            w.contact.longitudalSlip = longitudinalSlip;
            w.contact.lateralSlip = lateralSlip;
            w.contact.longitudalImpulse = longitudinalForce * elapsed;
            w.contact.lateralImpulse = lateralForce * elapsed;
            w.contact.otherShapeMaterialIndex = report.best.materialIndex;
            w.contact.contactPosition = compression;
        }
    }
}

// The wheel's settings ----------------------------------------------------------

#define KIT_WHEEL_ONLY(value)                                                                                          \
    if (m_Impl->type != kShapeWheel)                                                                                   \
    return value

void Shape::SetSuspensionTravel(float travel)
{
    KIT_WHEEL_ONLY();
    if (std::isfinite(travel) && travel >= 0.0f)
        m_Impl->suspensionTravel = travel;
}
float Shape::GetSuspensionTravel() const
{
    KIT_WHEEL_ONLY(0.0f);
    return m_Impl->suspensionTravel;
}
void Shape::SetSuspension(const SpringDesc& spring)
{
    KIT_WHEEL_ONLY();
    m_Impl->suspension = spring;
}
SpringDesc Shape::GetSuspension() const
{
    KIT_WHEEL_ONLY(SpringDesc {});
    return m_Impl->suspension;
}
void Shape::SetInverseWheelMass(float inverseMass)
{
    KIT_WHEEL_ONLY();
    if (std::isfinite(inverseMass) && inverseMass > 0.0f)
        m_Impl->inverseWheelMass = inverseMass;
}
float Shape::GetInverseWheelMass() const
{
    KIT_WHEEL_ONLY(0.0f);
    return m_Impl->inverseWheelMass;
}
void Shape::SetLongitudalTireForceFunction(const TireFunctionDesc& function)
{
    KIT_WHEEL_ONLY();
    m_Impl->longitudinal = function;
}
TireFunctionDesc Shape::GetLongitudalTireForceFunction() const
{
    KIT_WHEEL_ONLY(TireFunctionDesc {});
    return m_Impl->longitudinal;
}
void Shape::SetLateralTireForceFunction(const TireFunctionDesc& function)
{
    KIT_WHEEL_ONLY();
    m_Impl->lateral = function;
}
TireFunctionDesc Shape::GetLateralTireForceFunction() const
{
    KIT_WHEEL_ONLY(TireFunctionDesc {});
    return m_Impl->lateral;
}
void Shape::SetMotorTorque(float torque)
{
    KIT_WHEEL_ONLY();
    if (std::isfinite(torque))
        m_Impl->motorTorque = torque;
}
float Shape::GetMotorTorque() const
{
    KIT_WHEEL_ONLY(0.0f);
    return m_Impl->motorTorque;
}
void Shape::SetBrakeTorque(float torque)
{
    KIT_WHEEL_ONLY();
    if (std::isfinite(torque))
        m_Impl->brakeTorque = torque;
}
float Shape::GetBrakeTorque() const
{
    KIT_WHEEL_ONLY(0.0f);
    return m_Impl->brakeTorque;
}
void Shape::SetSteerAngle(float radians)
{
    KIT_WHEEL_ONLY();
    if (std::isfinite(radians))
        m_Impl->steerAngle = radians;
}
float Shape::GetSteerAngle() const
{
    KIT_WHEEL_ONLY(0.0f);
    return m_Impl->steerAngle;
}
float Shape::GetAxleSpeed() const
{
    KIT_WHEEL_ONLY(0.0f);
    return m_Impl->axleSpeed;
}
Shape* Shape::GetContact(WheelContactData& contact) const
{
    KIT_WHEEL_ONLY(nullptr);
    if (m_Impl->contactShape)
        contact = m_Impl->contact;
    return m_Impl->contactShape;
}
#undef KIT_WHEEL_ONLY
} // namespace PhysicsKit
