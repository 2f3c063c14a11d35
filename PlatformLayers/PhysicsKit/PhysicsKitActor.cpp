// Actors and their shapes: the Bullet rigid body over its compound, the
// actor frame apart from the mass frame, mass from shapes, the force modes,
// kinematic targets and wake counters.

#include "PlatformLayers/PhysicsKit/PhysicsKitInternal.h"

#include <algorithm>
#include <cfloat>

namespace PhysicsKit
{
namespace
{
// Actors and shapes wrap Bullet: an actor has one rigid body and one compound whose children are
// its shapes' Bullet shapes. The body's world transform is the actor's pose times massLocal, and
// children sit in the compound relative to massLocal, so a change of either has to rewrite the
// other side. Setters check their input, store the kit's own value and let an Apply function push
// it to Bullet. Shape changes end in UpdateAabb, which also picks the collision shape the body
// uses. Forces and smooth modes gather in fields of the actor, while impulses change the body's
// velocity at once.
const float kPi = 3.14159265358979f;

// Collision filter groups of Bullet's broadphase: static and kinematic
// actors meet only simulated bodies there (the kit's own filters decide the
// rest in the dispatcher).
const int kFilterSimulated = 1;
const int kFilterKinematic = 2;
const int kFilterStatic = 4;

// Uses the basis alone, without the translation: a force or torque is a direction, and the actor's
// place in the world must not be added to it.
btVector3 Rotate(const btTransform& t, const Vec3& v)
{
    return t.getBasis() * ToBt(v);
}

// The body's world inertia tensor (the inverse of Bullet's world inverse,
// from the mass-space inertia and the body's orientation).
btVector3 WorldInertiaTimes(const btRigidBody& body, const btVector3& inertia, const btVector3& v)
{
    // The basis is orthonormal, so its transpose is its inverse: v goes into the mass axes, is
    // scaled by the diagonal inertia and comes back. With inertia (1, 2, 3) and the body turned 90
    // degrees about z, world (1, 0, 0) is local (0, -1, 0), scales to (0, -2, 0) and returns as
    // (2, 0, 0).
    const btMatrix3x3& r = body.getWorldTransform().getBasis();
    const btVector3 local = r.transpose() * v;
    return r * btVector3(local.x() * inertia.x(), local.y() * inertia.y(), local.z() * inertia.z());
}
} // namespace

// Makes the actor and its Impl only. The body and compound have to be set before the actor is
// used, since most methods reach through them without a check.
Actor* KitAccess::NewActor()
{
    Actor* actor = KitNew<Actor>();
    actor->m_Impl = KitNew<Actor::Impl>();
    return actor;
}

// The body goes before the compound that it may still collide as. Nothing here takes the body out
// of the world or deletes the actor's shapes, so both must be done before the call. The Bullet
// objects come from plain new and the kit's own from KitNew, and each is freed in its own way.
void KitAccess::DeleteActor(Actor* actor)
{
    delete actor->m_Impl->body;
    delete actor->m_Impl->compound;
    KitDelete(actor->m_Impl);
    KitDelete(actor);
}

Shape* KitAccess::NewShape()
{
    Shape* shape = KitNew<Shape>();
    shape->m_Impl = KitNew<Shape::Impl>();
    return shape;
}

// The compound and the body hold plain pointers to the Bullet shape, so both must have let go of
// it first, as ReleaseShape arranges.
void KitAccess::DeleteShape(Shape* shape)
{
    delete shape->m_Impl->shape;
    KitDelete(shape->m_Impl);
    KitDelete(shape);
}

// The destructors do not free m_Impl; DeleteActor and DeleteShape do that just before they delete
// the object itself.
Actor::~Actor() = default;
Shape::~Shape() = default;

// Actor::Impl ----------------------------------------------------------------

bool Actor::Impl::RequireBody(const char* operation) const
{
    // A static actor has a Bullet body too, but none in the kit's sense: dynamic decides, and
    // kinematic actors pass the test.
    if (dynamic)
        return true;
    ReportKitError(kErrorInvalidOperation, operation, __FILE__, __LINE__);
    return false;
}

// Read from the SDK at each call, so getters follow a changed parameter at once. Values already
// pushed into Bullet, such as sleep thresholds and the swept radius, change only when their Apply
// function runs again.
float Actor::Impl::DefaultParameter(Parameter parameter) const
{
    return KitAccess::Of(*KitAccess::Of(*scene).sdk).parameters[parameter];
}

// Built afresh from the shape list, so it has to run after any change to that list or to a shape's
// group or flags. Colliding shapes in groups 0 and 3 give the mask 9; a trigger in group 5 gives
// the trigger mask 32 and a count of 1. The shift needs groups below 32, which Shape::SetGroup
// enforces.
void Actor::Impl::UpdateGroupMask()
{
    uint32_t mask = 0, triggers = 0;
    int triggerShapes = 0;
    for (const Shape* shape : shapes)
    {
        const Shape::Impl& s = KitAccess::Of(*shape);
        if (s.Collides())
            mask |= 1u << s.group;
        else if (s.IsTrigger())
        {
            triggers |= 1u << s.group;
            ++triggerShapes;
        }
    }
    groupMask = mask;
    triggerGroupMask = triggers;
    triggerCount = triggerShapes;
}

void Actor::Impl::ResetPairs()
{
    // Contacts found before go with the pair's collision algorithms, so that
    // a changed filter holds from the next step on.
    if (!body->getBroadphaseHandle())
        return;
    Scene::Impl& s = KitAccess::Of(*scene);
    // This frees the pairs' algorithms but keeps the pairs themselves in the cache, so Bullet
    // makes new algorithms for the bodies that still overlap.
    s.broadphase->getOverlappingPairCache()->cleanProxyFromPairs(body->getBroadphaseHandle(), s.dispatcher);
}

// Picks the shape the body collides as, and for static actors the frame the body stands in. It
// reads both the shape list and the compound's children, so callers must have brought the two into
// step.
void Actor::Impl::ChooseCollisionShape()
{
    // A static actor's Bullet frame is its one shape's (the actor's frame
    // stays where it is); else its own.
    if (!dynamic)
    {
        const btTransform frame =
            shapes.size() == 1 ? KitAccess::Of(*shapes[0]).BulletLocal() : btTransform::getIdentity();
        // With no shape, or with two or more, the frame is the actor's own. Example: a static
        // actor at x = 10 with one box at local x = 2 gets massLocal x = 2 and its body at x = 12;
        // the child's transform becomes the identity, so that the box can stand for the compound
        // below.
        if (!(frame == massLocal))
        {
            // The actor's pose must be read while massLocal still matches the body's transform;
            // read after the next line, it would come out shifted by the change.
            const btTransform actorPose = ActorPose();
            massLocal = frame;
            body->setWorldTransform(actorPose * massLocal);
            body->setInterpolationWorldTransform(body->getWorldTransform());
            const btTransform toFrame = massLocal.inverse();
            for (int i = 0; i < compound->getNumChildShapes(); ++i)
            {
                // The child's user pointer leads to the kit shape. The compound's order cannot be
                // matched with the shape list, because Bullet moves the last child into the gap
                // when one is removed.
                const Shape* shape = static_cast<const Shape*>(compound->getChildShape(i)->getUserPointer());
                compound->updateChildTransform(i, toFrame * KitAccess::Of(*shape).BulletLocal(), false);
            }
            // The updates above pass false to put off the compound's bounds, which are worked out
            // once here after the last child.
            compound->recalculateLocalAabb();
        }
    }
    // An actor of one shape in its mass frame's place collides as that
    // shape: Bullet then takes the pair straight to the shapes' algorithm.
    btCollisionShape* wanted = compound;
    if (compound->getNumChildShapes() == 1)
    {
        // In place means an offset under a millionth of a unit and a turn under about 0.0009
        // radian. The absolute value of w is taken because a quaternion and its negative are the
        // same rotation.
        const btTransform& child = compound->getChildTransform(0);
        const btQuaternion turn = child.getRotation();
        if (child.getOrigin().length2() < 1e-12f && std::fabs(std::fabs(turn.w()) - 1.0f) < 1e-7f)
            wanted = compound->getChildShape(0);
    }
    // When the choice stands, the pairs keep their algorithms and the contacts stored with them.
    if (body->getCollisionShape() == wanted)
        return;
    // A pair's algorithm was chosen for the type of the old shape, so after a swap between a
    // single shape and the compound the pairs have to start again.
    body->setCollisionShape(wanted);
    ResetPairs();
}

// The collision shape is chosen first because the body's bounds are taken from it. A body outside
// the world has no broadphase proxy; then only the choice is made.
void Actor::Impl::UpdateAabb()
{
    ChooseCollisionShape();
    if (body->getBroadphaseHandle())
        KitAccess::Of(*scene).world->updateSingleAabb(body);
}

// Puts the children back where they were relative to the actor after massLocal has changed, so
// that moving the mass centre does not move the shapes.
void Actor::Impl::PlaceChildren()
{
    const btTransform toMass = massLocal.inverse();
    for (int i = 0; i < compound->getNumChildShapes(); ++i)
    {
        const Shape* shape = static_cast<const Shape*>(compound->getChildShape(i)->getUserPointer());
        compound->updateChildTransform(i, toMass * KitAccess::Of(*shape).BulletLocal(), false);
    }
    compound->recalculateLocalAabb();
    UpdateAabb();
}

// Pushes the kept mass and inertia to Bullet. It must run after a change to either or to the
// kinematic flag, since Bullet holds its own copy as inverses.
void Actor::Impl::ApplyMassProperties()
{
    if (!dynamic)
        return;
    int flags = body->getCollisionFlags();
    if (IsKinematic())
    {
        // Bullet's solver treats a body with mass as movable: a kinematic
        // one has none there (the kit keeps its mass and inertia).
        body->setMassProps(0.0f, btVector3(0, 0, 0));
        // The flags are read after setMassProps, which raises CF_STATIC_OBJECT for a mass of zero.
        // That flag is cleared again, as Bullet would otherwise treat the body as static instead
        // of kinematic.
        flags = (body->getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                btCollisionObject::CF_KINEMATIC_OBJECT;
    }
    else
    {
        body->setMassProps(mass, inertia);
        flags = body->getCollisionFlags() & ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT);
    }
    body->setCollisionFlags(flags);
    body->updateInertiaTensor();
    // Bullet stores gravity as a force worked out from the mass, so it is written again once the
    // mass has changed.
    ApplyGravityFlag();
}

// Each frozen axis becomes a factor of 0 in Bullet. With only position x frozen the linear factor
// is (0, 1, 1) and a velocity of (3, 4, 0) becomes (0, 4, 0). Thawing the axis sets the factor
// back to 1 but does not bring the lost velocity back.
void Actor::Impl::ApplyFactors()
{
    if (!dynamic)
        return;
    auto free = [this](uint32_t flag) { return (bodyFlags & flag) ? 0.0f : 1.0f; };
    const btVector3 linear(free(kBodyFrozenPositionX), free(kBodyFrozenPositionY), free(kBodyFrozenPositionZ));
    const btVector3 angular(free(kBodyFrozenRotationX), free(kBodyFrozenRotationY), free(kBodyFrozenRotationZ));
    body->setLinearFactor(linear);
    body->setAngularFactor(angular);
    // A frozen axis stops at once.
    body->setLinearVelocity(body->getLinearVelocity() * linear);
    body->setAngularVelocity(body->getAngularVelocity() * angular);
}

void Actor::Impl::ApplyGravityFlag()
{
    if (!dynamic)
        return;
    if (bodyFlags & kBodyDisableGravity)
    {
        // The Bullet flag keeps the world from writing its own gravity to the body when the body
        // is added or the world's gravity changes. Without it the zero set here would be
        // overwritten.
        body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        body->setGravity(btVector3(0, 0, 0));
    }
    else
    {
        body->setFlags(body->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        body->setGravity(ToBt(KitAccess::Of(*scene).gravity));
    }
}

void Actor::Impl::ApplySleepThresholds()
{
    if (!dynamic)
        return;
    // A negative threshold stands for the SDK's default, which is kept squared: a default of 0.04
    // gives a threshold of 0.2. The field itself stays negative, so a later call picks up a
    // changed default.
    const float linear = sleepLinearVelocity >= 0.0f
                             ? sleepLinearVelocity
                             : std::sqrt(DefaultParameter(kParamDefaultSleepLinearVelocitySquared));
    const float angular = sleepAngularVelocity >= 0.0f
                              ? sleepAngularVelocity
                              : std::sqrt(DefaultParameter(kParamDefaultSleepAngularVelocitySquared));
    body->setSleepingThresholds(linear, angular);
}

// Bullet's sleep clock counts up to gDeactivationTime; the wake counter is
// what remains of it.
float Actor::Impl::WakeCounter() const
{
    if (body->getActivationState() == ISLAND_SLEEPING)
        return 0.0f;
    // With gDeactivationTime at 2 seconds and the clock at 0.5, the counter is 1.5. A clock past
    // the limit gives 0 rather than a negative counter.
    const float counter = gDeactivationTime - body->getDeactivationTime();
    return counter > 0.0f ? counter : 0.0f;
}

// A counter above gDeactivationTime makes the clock negative, which keeps the body awake for
// longer: 5 against a limit of 2 sets the clock to -3, and WakeCounter reads 5 back. The
// activation state is not touched; WakeUp and PutToSleep set that as well.
void Actor::Impl::SetWakeCounter(float counter)
{
    body->setDeactivationTime(gDeactivationTime - counter);
}

void Actor::Impl::AddToWorld()
{
    // Static actors never meet each other; kinematic bodies meet static
    // actors and each other for their trigger shapes only (the dispatcher's
    // filter decides).
    btDiscreteDynamicsWorld* world = KitAccess::Of(*scene).world;
    // Bullet makes a pair only if each side's group is in the other's mask. Static against static
    // is 4 & 3, which is 0, so no pair arises; static against kinematic is 4 & 7 and 2 & 3, so one
    // does. The mask of -1 takes in all groups. The group is fixed on adding, which is why a
    // change of the kinematic flag removes the body and adds it again.
    if (!dynamic)
        world->addRigidBody(body, kFilterStatic, kFilterSimulated | kFilterKinematic);
    else if (IsKinematic())
        world->addRigidBody(body, kFilterKinematic, kFilterSimulated | kFilterKinematic | kFilterStatic);
    else
        world->addRigidBody(body, kFilterSimulated, -1);
    ApplyContinuousCollision();
}

// Takes the smallest positive skeleton radius among the shapes: radii of 0.5, 0.2 and 0 give 0.2.
// If no shape has one, the body is not simulated or the parameter is off, the radius stays 0, and
// a motion threshold of 0 turns Bullet's swept test off for this body.
void Actor::Impl::ApplyContinuousCollision()
{
    if (!dynamic)
        return;
    float radius = 0.0f;
    if (DefaultParameter(kParamContinuousCD) != 0.0f && IsSimulated())
        for (const Shape* shape : shapes)
            if (const CCDSkeleton* skeleton = KitAccess::Of(*shape).ccdSkeleton)
            {
                const float r = KitAccess::Of(*skeleton).radius;
                if (r > 0.0f && (radius == 0.0f || r < radius))
                    radius = r;
            }
    body->setCcdMotionThreshold(radius);
    body->setCcdSweptSphereRadius(radius);
}

// Bullet destroys the body's broadphase proxy here, so ResetPairs and UpdateAabb leave the world
// alone until AddToWorld runs again.
void Actor::Impl::RemoveFromWorld()
{
    KitAccess::Of(*scene).world->removeRigidBody(body);
}

// Actor ------------------------------------------------------------------------

Scene& Actor::GetScene() const
{
    return *m_Impl->scene;
}

bool Actor::IsDynamic() const
{
    return m_Impl->dynamic;
}

// The pose of the actor's frame. The body's own transform differs from it by massLocal;
// GetCMassGlobalPose answers that one.
Pose Actor::GetGlobalPose() const
{
    return FromBt(m_Impl->ActorPose());
}

Vec3 Actor::GetGlobalPosition() const
{
    return GetGlobalPose().position;
}

Quat Actor::GetGlobalOrientation() const
{
    return GetGlobalPose().rotation;
}

// Moves the actor at once and keeps its velocities. A pose that is refused leaves the actor as it
// was.
void Actor::SetGlobalPose(const Pose& pose)
{
    SceneWriteGuard guard(m_Impl->scene);
    Impl& a = *m_Impl;
    if (!IsFinite(pose) || !IsUsableRotation(pose.rotation))
    {
        KIT_ERROR(kErrorInvalidParameter, "Actor::setGlobalPose: the pose is not finite");
        return;
    }
    a.body->setWorldTransform(ToBt(pose) * a.massLocal);
    // Both transforms are set alike so that the jump does not count as motion: Bullet derives a
    // kinematic body's velocity from the difference between them.
    a.body->setInterpolationWorldTransform(a.body->getWorldTransform());
    // A target set before the jump is dropped, so that it cannot pull the body away from its new
    // place.
    a.hasTarget = false;
    a.UpdateAabb();
    // A body put somewhere else wakes there.
    if (a.IsSimulated() && a.body->getActivationState() == ISLAND_SLEEPING)
        WakeUp(kWakeCounterResetValue);
}

// The guard covers the read of the old pose as well as the write, and SetGlobalPose takes it
// again, so a guard must be able to nest within one thread. The other setters that change half of
// a pose work the same way.
void Actor::SetGlobalPosition(const Vec3& position)
{
    SceneWriteGuard guard(m_Impl->scene);
    Pose pose = GetGlobalPose();
    pose.position = position;
    SetGlobalPose(pose);
}

void Actor::SetGlobalOrientation(const Quat& rotation)
{
    SceneWriteGuard guard(m_Impl->scene);
    Pose pose = GetGlobalPose();
    pose.rotation = rotation;
    SetGlobalPose(pose);
}

// Stores a target and wakes the body; its transform does not change here. The target is a pose of
// the actor's frame, without massLocal, and a later call replaces an earlier one.
void Actor::MoveGlobalPose(const Pose& pose)
{
    SceneWriteGuard guard(m_Impl->scene);
    Impl& a = *m_Impl;
    if (!a.IsKinematic())
    {
        KIT_ERROR(kErrorInvalidOperation, "Actor::moveGlobalPose: only kinematic bodies move to targets");
        return;
    }
    if (!IsFinite(pose) || !IsUsableRotation(pose.rotation))
    {
        KIT_ERROR(kErrorInvalidParameter, "Actor::moveGlobalPose: the pose is not finite");
        return;
    }
    a.target = ToBt(pose);
    a.hasTarget = true;
    WakeUp(kWakeCounterResetValue);
}

void Actor::MoveGlobalPosition(const Vec3& position)
{
    SceneWriteGuard guard(m_Impl->scene);
    // Starting from a pending target lets a position and an orientation set one after the other
    // add up. Starting from the current pose would make the second call undo the first.
    Pose pose = m_Impl->hasTarget ? FromBt(m_Impl->target) : GetGlobalPose();
    pose.position = position;
    MoveGlobalPose(pose);
}

void Actor::MoveGlobalOrientation(const Quat& rotation)
{
    SceneWriteGuard guard(m_Impl->scene);
    Pose pose = m_Impl->hasTarget ? FromBt(m_Impl->target) : GetGlobalPose();
    pose.rotation = rotation;
    MoveGlobalPose(pose);
}

// Checks the descriptor and the actor before anything is made, so a refused shape leaves no trace.
// Bullet's planes and height fields are for bodies that do not move, hence the test against
// dynamic.
Shape* Actor::CreateShape(const ShapeDesc& desc)
{
    SceneWriteGuard guard(m_Impl->scene);
    if (!desc.IsValid() || (m_Impl->dynamic && (desc.type == kShapePlane || desc.type == kShapeHeightField)))
    {
        KIT_ERROR(kErrorInvalidParameter,
                  "Actor::createShape: the shape descriptor is invalid (planes and height fields are static)");
        return nullptr;
    }
    return KitAccess::CreateShape(*this, desc);
}

// Takes neither a guard nor a look at the descriptor's validity; both are the caller's part. The
// actor's mass is left alone as well: UpdateMassFromShapes has to be called for the new shape to
// count.
Shape* KitAccess::CreateShape(Actor& actor, const ShapeDesc& desc)
{
    Actor::Impl& a = Of(actor);
    Scene::Impl& scene = Of(*a.scene);
    Shape* shape = NewShape();
    Shape::Impl& s = Of(*shape);
    s.actor = &actor;
    s.self = shape;
    // Serials are handed out in rising order by the scene. The scene's list of ignored shape pairs
    // names shapes by them rather than by pointer.
    s.serial = scene.nextSerial++;
    s.type = desc.type;
    s.localPose = ToBt(desc.localPose);
    s.flags = desc.flags;
    if (desc.type == kShapeWheel)
    {
        // A wheel can neither collide nor be hit by rays, whatever the descriptor's flags say.
        // SetFlag keeps to the same rule.
        s.flags |= kShapeDisableCollision | kShapeDisableRaycasting;
        s.suspensionTravel = desc.suspensionTravel;
        s.suspension = desc.suspension;
        s.longitudinal = desc.longitudalTireForceFunction;
        s.lateral = desc.lateralTireForceFunction;
        s.inverseWheelMass = desc.inverseWheelMass;
        s.wheelFlags = desc.wheelFlags;
        s.motorTorque = desc.motorTorque;
        s.brakeTorque = desc.brakeTorque;
        s.steerAngle = desc.steerAngle;
    }
    s.group = desc.group;
    s.material = desc.materialIndex;
    s.density = desc.density;
    // A negative skin width asks for the SDK's default. The value is settled here once, so a later
    // change of the parameter does not reach this shape.
    s.skinWidth = desc.skinWidth >= 0.0f ? desc.skinWidth : a.DefaultParameter(kParamSkinWidth);
    s.dimensions = desc.dimensions;
    s.radius = desc.radius;
    s.height = desc.height;
    s.normal = desc.normal;
    s.distance = desc.distance;
    s.capsuleFlags = desc.capsuleFlags;
    // A mesh pointer is taken only for its own shape type, so for the other types it is null even
    // if the descriptor was left with one.
    s.convexMesh = desc.type == kShapeConvex ? desc.convexMesh : nullptr;
    s.triangleMesh = desc.type == kShapeMesh ? desc.triangleMesh : nullptr;
    s.heightField = desc.type == kShapeHeightField ? desc.heightField : nullptr;
    s.meshFlags = desc.meshFlags;
    s.heightScale = desc.heightScale;
    s.rowScale = desc.rowScale;
    s.columnScale = desc.columnScale;
    s.materialIndexHighBits = desc.materialIndexHighBits;
    s.holeMaterial = desc.holeMaterial;
    s.ccdSkeleton = desc.ccdSkeleton;
    s.Link();
    shape->userData = desc.userData;
    // Has to come before the child is added: it creates s.shape and, for a height field, sets the
    // offset between Bullet's frame and the kit's.
    s.MakeBulletShape();
    a.compound->addChildShape(a.massLocal.inverse() * s.BulletLocal(), s.shape);
    a.shapes.push_back(shape);
    if (!a.dynamic)
        ++scene.staticShapeCount;
    a.UpdateGroupMask();
    // A second shape changes the choice made for the first: the body goes from the single shape
    // back to the compound, and a static actor's body frame returns to the actor's own.
    a.UpdateAabb();
    a.ApplyContinuousCollision();
    return shape;
}

// Takes the shape out of the scene's ignored pairs, the pair cache, the compound and the list, in
// that order, and deletes it last. The actor's mass stays as it was.
void Actor::ReleaseShape(Shape& shape)
{
    SceneWriteGuard guard(m_Impl->scene);
    Impl& a = *m_Impl;
    auto found = std::find(a.shapes.begin(), a.shapes.end(), &shape);
    if (found == a.shapes.end())
    {
        KIT_ERROR(kErrorInvalidParameter, "Actor::releaseShape: the shape is not this actor's");
        return;
    }
    Scene::Impl& scene = KitAccess::Of(*a.scene);
    Shape::Impl& s = KitAccess::Of(shape);
    // The count spares the walk through the scene's pair list for shapes that are in no ignored
    // pair.
    if (s.ignoredPairs)
    {
        for (auto it = scene.ignoredShapePairs.begin(); it != scene.ignoredShapePairs.end();)
        {
            if (it->first != s.serial && it->second != s.serial)
            {
                ++it;
                continue;
            }
            // For a shape with serial 7 and the pairs (3, 7) and (7, 9), shapes 3 and 9 lose one
            // pair each, while a pair (3, 9) stays. A partner whose count falls to 0 also drops
            // out of its own actor's count of shapes with ignored pairs.
            const uint64_t other = it->first == s.serial ? it->second : it->first;
            for (Actor* actor : scene.actors)
                for (Shape* candidate : KitAccess::Of(*actor).shapes)
                    if (KitAccess::Of(*candidate).serial == other && --KitAccess::Of(*candidate).ignoredPairs == 0)
                        --KitAccess::Of(*actor).shapesWithIgnoredPairs;
            it = scene.ignoredShapePairs.erase(it);
        }
        // The actor counts shapes, not pairs, so it goes down by one however many pairs were
        // erased.
        s.ignoredPairs = 0;
        --a.shapesWithIgnoredPairs;
    }
    // The manifolds found so far name children by their place in the
    // compound, which the removal changes: they go with the pair's algorithms.
    a.ResetPairs();
    scene.ForgetShape(shape);
    s.Unlink();
    a.compound->removeChildShape(s.shape);
    a.shapes.erase(found);
    if (!a.dynamic)
        --scene.staticShapeCount;
    a.UpdateGroupMask();
    // Must come after the removals and before DeleteShape. The body may be colliding as this very
    // shape, and UpdateAabb moves it to the compound or the one remaining child; otherwise the
    // body would keep a pointer to a deleted shape.
    a.UpdateAabb();
    a.ApplyContinuousCollision();
    KitAccess::DeleteShape(&shape);
}

int Actor::GetShapeCount() const
{
    return int(m_Impl->shapes.size());
}

// Points into the actor's own list, so creating or releasing a shape can make it invalid.
// GetShapeCount gives its length.
Shape* const* Actor::GetShapes() const
{
    return m_Impl->shapes.data();
}

void Actor::SetGroup(uint16_t group)
{
    SceneWriteGuard guard(m_Impl->scene);
    if (group >= 32)
    {
        KIT_ERROR(kErrorInvalidParameter, "Actor::setGroup: actor groups are 0 to 31");
        return;
    }
    m_Impl->group = group;
}

uint16_t Actor::GetGroup() const
{
    return m_Impl->group;
}

// Disabled response is passed to Bullet as a flag, under which contacts are still found but not
// solved. Disabled collision is kept by the kit itself, so the pairs are reset to drop the
// contacts already found.
void Actor::RaiseActorFlag(uint32_t flag)
{
    Impl& a = *m_Impl;
    a.actorFlags |= flag;
    if (flag & kActorDisableResponse)
        a.body->setCollisionFlags(a.body->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
    if (flag & kActorDisableCollision)
        a.ResetPairs();
}

void Actor::ClearActorFlag(uint32_t flag)
{
    Impl& a = *m_Impl;
    a.actorFlags &= ~flag;
    if (flag & kActorDisableResponse)
        a.body->setCollisionFlags(a.body->getCollisionFlags() & ~btCollisionObject::CF_NO_CONTACT_RESPONSE);
}

bool Actor::ReadActorFlag(uint32_t flag) const
{
    return (m_Impl->actorFlags & flag) != 0;
}

void Actor::RaiseBodyFlag(uint32_t flag)
{
    Impl& a = *m_Impl;
    if (!a.RequireBody("Actor::raiseBodyFlag: the actor has no body"))
        return;
    // True only on the change to kinematic. A body that is kinematic already keeps its target and
    // stays in the world undisturbed.
    const bool toKinematic = (flag & kBodyKinematic) && !a.IsKinematic();
    if (toKinematic)
        a.RemoveFromWorld();
    a.bodyFlags |= flag;
    if (toKinematic)
    {
        // Velocity from the simulated time would otherwise stay in the body, though from now on
        // only targets move it.
        a.body->setLinearVelocity(btVector3(0, 0, 0));
        a.body->setAngularVelocity(btVector3(0, 0, 0));
        a.body->setInterpolationWorldTransform(a.body->getWorldTransform());
        a.hasTarget = false;
        // The mass properties come before AddToWorld, because Bullet reads the static and
        // kinematic flags when it adds a body and files it by them.
        a.ApplyMassProperties();
        a.AddToWorld();
        WakeUp(kWakeCounterResetValue);
    }
    // kBodyFrozen covers several axis flags, so raising any one of them rebuilds all the factors.
    if (flag & kBodyFrozen)
        a.ApplyFactors();
    if (flag & kBodyDisableGravity)
        a.ApplyGravityFlag();
}

// The mirror of RaiseBodyFlag. A body leaving the kinematic state starts from rest, awake and
// without a target, and gets back in Bullet the mass and inertia that the kit kept meanwhile.
void Actor::ClearBodyFlag(uint32_t flag)
{
    Impl& a = *m_Impl;
    if (!a.RequireBody("Actor::clearBodyFlag: the actor has no body"))
        return;
    const bool fromKinematic = (flag & kBodyKinematic) && a.IsKinematic();
    if (fromKinematic)
        a.RemoveFromWorld();
    a.bodyFlags &= ~flag;
    if (fromKinematic)
    {
        a.body->setLinearVelocity(btVector3(0, 0, 0));
        a.body->setAngularVelocity(btVector3(0, 0, 0));
        a.hasTarget = false;
        a.ApplyMassProperties();
        a.AddToWorld();
        a.dampingStep = 0.0f;
        WakeUp(kWakeCounterResetValue);
    }
    if (flag & kBodyFrozen)
        a.ApplyFactors();
    if (flag & kBodyDisableGravity)
        a.ApplyGravityFlag();
}

bool Actor::ReadBodyFlag(uint32_t flag) const
{
    if (!m_Impl->RequireBody("Actor::readBodyFlag: the actor has no body"))
        return false;
    return (m_Impl->bodyFlags & flag) != 0;
}

// The stored values are written as they are: a negative sleep threshold or maximum angular
// velocity, which means the default, stays negative here, while the getters answer the number in
// force. For an actor without a body the descriptor is left untouched.
void Actor::SaveBodyToDesc(BodyDesc& desc) const
{
    const Impl& a = *m_Impl;
    if (!a.RequireBody("Actor::saveBodyToDesc: the actor has no body"))
        return;
    desc.massLocalPose = FromBt(a.massLocal);
    desc.massSpaceInertia = FromBt(a.inertia);
    desc.mass = a.mass;
    desc.linearVelocity = FromBt(a.body->getLinearVelocity());
    desc.angularVelocity = FromBt(a.body->getAngularVelocity());
    desc.wakeUpCounter = a.WakeCounter();
    desc.linearDamping = a.linearDamping;
    desc.angularDamping = a.angularDamping;
    desc.maxAngularVelocity = a.maxAngularVelocity;
    desc.sleepLinearVelocity = a.sleepLinearVelocity;
    desc.sleepAngularVelocity = a.sleepAngularVelocity;
    desc.solverIterationCount = a.solverIterations;
    desc.flags = a.bodyFlags;
}

// Mass -------------------------------------------------------------------------

void Actor::SetMass(float mass)
{
    // The inertia is not scaled along with the mass; UpdateMassFromShapes sets the two together.
    // On a kinematic body the value is stored but Bullet goes on seeing zero.
    Impl& a = *m_Impl;
    if (!a.RequireBody("Actor::setMass: the actor has no body"))
        return;
    if (!Positive(mass))
    {
        KIT_ERROR(kErrorInvalidParameter, "Actor::setMass: the mass must be positive and finite");
        return;
    }
    a.mass = mass;
    a.ApplyMassProperties();
}

float Actor::GetMass() const
{
    return m_Impl->dynamic ? m_Impl->mass : 0.0f;
}

// Sets mass, inertia and mass frame from the shapes that hold volume. A positive totalMass wins
// over density, and with both at zero each shape's own density counts. All checks come before the
// first write, so an answer of false leaves the body as it was.
bool Actor::UpdateMassFromShapes(float density, float totalMass)
{
    SceneWriteGuard guard(m_Impl->scene);
    Impl& a = *m_Impl;
    if (!a.RequireBody("Actor::updateMassFromShapes: the actor has no body"))
        return false;
    if (!NonNegative(density) || !NonNegative(totalMass))
    {
        KIT_ERROR(kErrorInvalidParameter, "Actor::updateMassFromShapes: density and mass must be finite and not negative");
        return false;
    }
    struct Part
    {
        const Shape::Impl* shape;
        float mass;
    };
    KitVector<Part> parts;
    float volume = 0.0f;
    for (const Shape* shape : a.shapes)
    {
        const Shape::Impl& s = KitAccess::Of(*shape);
        // Triggers, and planes, meshes and fields, which hold no volume.
        if ((s.flags & kShapeTrigger) || s.type == kShapePlane || s.type == kShapeMesh || s.type == kShapeHeightField)
            continue;
        // Part::mass holds the volume for now; the loop below multiplies it by the density. A
        // wheel passes the filter with a volume of 0 and so adds nothing.
        parts.push_back(Part {&s, s.Volume()});
        volume += parts.back().mass;
    }
    if (parts.empty() || volume <= 0.0f)
        return false;
    float mass = 0.0f;
    for (Part& part : parts)
    {
        // A total mass is spread evenly by volume: volumes of 1 and 3 with a total of 8 give a
        // density of 2 and masses of 2 and 6.
        const float partDensity = totalMass > 0.0f ? totalMass / volume : density > 0.0f ? density : part.shape->density;
        part.mass *= partDensity;
        mass += part.mass;
    }
    // Written as a negation so that NaN fails too. A mass of zero comes from densities that are
    // all zero.
    if (!(mass > 0.0f) || !std::isfinite(mass))
        return false;
    // The centre is the mean of the parts' centres weighted by mass: a mass of 2 at x = 0 and one
    // of 6 at x = 4 put it at x = 3.
    btVector3 centre(0, 0, 0);
    for (const Part& part : parts)
        centre += (part.shape->localPose * part.shape->VolumeCentre()) * (part.mass / mass);
    // Inertia about the centre in the actor's frame: each part's own,
    // turned into the actor's axes, moved by the parallel-axis term.
    btMatrix3x3 tensor(0, 0, 0, 0, 0, 0, 0, 0, 0);
    for (const Part& part : parts)
    {
        const btMatrix3x3& r = part.shape->localPose.getBasis();
        // UnitInertia is for a mass of one. scaled() multiplies by column, so three equal factors
        // multiply the whole tensor by the part's mass.
        const btMatrix3x3 own = part.shape->UnitInertia().scaled(btVector3(part.mass, part.mass, part.mass));
        btMatrix3x3 turned = r * own * r.transpose();
        const btVector3 d = part.shape->localPose * part.shape->VolumeCentre() - centre;
        const float d2 = d.length2();
        // The parallel-axis term m (d² I - d dᵀ). A part of mass 2 at d = (-3, 0, 0) adds nothing
        // about x and 18 about both y and z.
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                turned[i][j] += part.mass * ((i == j ? d2 : 0.0f) - d[i] * d[j]);
        for (int i = 0; i < 3; ++i)
            tensor[i] += turned[i];
    }
    btMatrix3x3 axes = btMatrix3x3::getIdentity();
    // Jacobi steps, at most 32, leave the principal moments on the diagonal and put the turn from
    // the principal axes to the actor's axes into the matrix. Bullet's bodies take a diagonal
    // inertia, so the mass frame has to be turned this way.
    tensor.diagonalize(axes, 1e-9f, 32);
    btQuaternion rotation;
    axes.getRotation(rotation);
    a.mass = mass;
    a.inertia = btVector3(tensor[0][0], tensor[1][1], tensor[2][2]);
    // Moves the body's frame to the new centre and axes, with the shapes staying in place. Bullet
    // still has the old mass at this point; ApplyMassProperties after it hands over the new mass
    // and inertia in the new frame.
    SetCMassOffsetLocalPose(FromBt(btTransform(rotation, centre)));
    a.ApplyMassProperties();
    return true;
}

// Moves the mass frame within the actor while the actor's pose and shapes stay where they are. The
// mass and the diagonal inertia are kept, the latter now read along the new axes.
void Actor::SetCMassOffsetLocalPose(const Pose& pose)
{
    SceneWriteGuard guard(m_Impl->scene);
    Impl& a = *m_Impl;
    if (!a.RequireBody("Actor::setCMassOffsetLocalPose: the actor has no body"))
        return;
    if (!IsFinite(pose) || !IsUsableRotation(pose.rotation))
    {
        KIT_ERROR(kErrorInvalidParameter, "Actor::setCMassOffsetLocalPose: the pose is not finite");
        return;
    }
    // Both are taken before massLocal changes: the pose to rebuild the body's transform from, the
    // old centre to measure how far it moved.
    const btTransform actorPose = a.ActorPose();
    const btVector3 oldCentre = a.body->getWorldTransform().getOrigin();
    a.massLocal = ToBt(pose);
    a.body->setWorldTransform(actorPose * a.massLocal);
    a.body->setInterpolationWorldTransform(a.body->getWorldTransform());
    // The mass centre's velocity is that of the point it moved to.
    const btVector3 moved = a.body->getWorldTransform().getOrigin() - oldCentre;
    // With an angular velocity of (0, 0, 2) and a move of (1, 0, 0) the linear velocity gains (0,
    // 2, 0), so that the motion of the body as a whole stays the same.
    a.body->setLinearVelocity(a.body->getLinearVelocity() + a.body->getAngularVelocity().cross(moved));
    a.PlaceChildren();
    // The world inertia depends on the body's orientation, which has just changed with the mass
    // axes.
    a.body->updateInertiaTensor();
}

void Actor::SetCMassOffsetLocalPosition(const Vec3& position)
{
    SceneWriteGuard guard(m_Impl->scene);
    Pose pose = GetCMassLocalPose();
    pose.position = position;
    SetCMassOffsetLocalPose(pose);
}

void Actor::SetCMassOffsetLocalOrientation(const Quat& rotation)
{
    SceneWriteGuard guard(m_Impl->scene);
    Pose pose = GetCMassLocalPose();
    pose.rotation = rotation;
    SetCMassOffsetLocalPose(pose);
}

// For a static actor this is the frame ChooseCollisionShape picked: that of its one shape, or the
// identity.
Pose Actor::GetCMassLocalPose() const
{
    return FromBt(m_Impl->massLocal);
}

Vec3 Actor::GetCMassLocalPosition() const
{
    return GetCMassLocalPose().position;
}

Quat Actor::GetCMassLocalOrientation() const
{
    return GetCMassLocalPose().rotation;
}

Pose Actor::GetCMassGlobalPose() const
{
    return FromBt(m_Impl->body->getWorldTransform());
}

Vec3 Actor::GetCMassGlobalPosition() const
{
    return FromBt(m_Impl->body->getWorldTransform().getOrigin());
}

// The three values are the moments about the axes of the mass frame. Bullet stores the inverse and
// takes 0 for a moment of 0, so a zero keeps torques from turning the body about that axis.
void Actor::SetMassSpaceInertiaTensor(const Vec3& inertia)
{
    Impl& a = *m_Impl;
    if (!a.RequireBody("Actor::setMassSpaceInertiaTensor: the actor has no body"))
        return;
    if (!NonNegative(inertia.x) || !NonNegative(inertia.y) || !NonNegative(inertia.z))
    {
        KIT_ERROR(kErrorInvalidParameter, "Actor::setMassSpaceInertiaTensor: the inertia must be finite and not negative");
        return;
    }
    a.inertia = ToBt(inertia);
    a.ApplyMassProperties();
}

Vec3 Actor::GetMassSpaceInertiaTensor() const
{
    return m_Impl->dynamic ? FromBt(m_Impl->inertia) : Vec3();
}

// Settings and velocities -----------------------------------------------------

void Actor::SetLinearDamping(float damping)
{
    Impl& a = *m_Impl;
    if (!a.RequireBody("Actor::setLinearDamping: the actor has no body"))
        return;
    if (!NonNegative(damping))
    {
        KIT_ERROR(kErrorInvalidParameter, "Actor::setLinearDamping: the damping must be finite and not negative");
        return;
    }
    a.linearDamping = damping;
    // The damping is kept in the actor and not handed to Bullet here. dampingStep goes back to
    // zero with each change of a damping value and when a body stops being kinematic.
    a.dampingStep = 0.0f;
}

float Actor::GetLinearDamping() const
{
    return m_Impl->dynamic ? m_Impl->linearDamping : 0.0f;
}

void Actor::SetAngularDamping(float damping)
{
    Impl& a = *m_Impl;
    if (!a.RequireBody("Actor::setAngularDamping: the actor has no body"))
        return;
    if (!NonNegative(damping))
    {
        KIT_ERROR(kErrorInvalidParameter, "Actor::setAngularDamping: the damping must be finite and not negative");
        return;
    }
    a.angularDamping = damping;
    a.dampingStep = 0.0f;
}

float Actor::GetAngularDamping() const
{
    return m_Impl->dynamic ? m_Impl->angularDamping : 0.0f;
}

void Actor::SetLinearVelocity(const Vec3& velocity)
{
    Impl& a = *m_Impl;
    if (!a.RequireBody("Actor::setLinearVelocity: the actor has no body"))
        return;
    if (!IsFinite(velocity))
    {
        KIT_ERROR(kErrorInvalidParameter, "Actor::setLinearVelocity: the velocity is not finite");
        return;
    }
    // The factor keeps frozen axes at zero: with x frozen, (3, 4, 0) is stored as (0, 4, 0).
    a.body->setLinearVelocity(ToBt(velocity) * a.body->getLinearFactor());
    // A velocity of zero does not wake a sleeping body, so stopping something that already rests
    // costs nothing.
    if (a.IsSimulated() && a.body->getActivationState() == ISLAND_SLEEPING && !ToBt(velocity).isZero())
        WakeUp(kWakeCounterResetValue);
}

Vec3 Actor::GetLinearVelocity() const
{
    return m_Impl->dynamic ? FromBt(m_Impl->body->getLinearVelocity()) : Vec3();
}

void Actor::SetAngularVelocity(const Vec3& velocity)
{
    Impl& a = *m_Impl;
    if (!a.RequireBody("Actor::setAngularVelocity: the actor has no body"))
        return;
    if (!IsFinite(velocity))
    {
        KIT_ERROR(kErrorInvalidParameter, "Actor::setAngularVelocity: the velocity is not finite");
        return;
    }
    a.body->setAngularVelocity(ToBt(velocity) * a.body->getAngularFactor());
    if (a.IsSimulated() && a.body->getActivationState() == ISLAND_SLEEPING && !ToBt(velocity).isZero())
        WakeUp(kWakeCounterResetValue);
}

Vec3 Actor::GetAngularVelocity() const
{
    return m_Impl->dynamic ? FromBt(m_Impl->body->getAngularVelocity()) : Vec3();
}

void Actor::SetMaxAngularVelocity(float maximum)
{
    Impl& a = *m_Impl;
    if (!a.RequireBody("Actor::setMaxAngularVelocity: the actor has no body"))
        return;
    if (!NonNegative(maximum))
    {
        KIT_ERROR(kErrorInvalidParameter, "Actor::setMaxAngularVelocity: the maximum must be finite and not negative");
        return;
    }
    a.maxAngularVelocity = maximum;
}

float Actor::GetMaxAngularVelocity() const
{
    const Impl& a = *m_Impl;
    // A negative value means the SDK's default, read anew at each call. The setter refuses
    // negative values, so it cannot bring the default back.
    return a.maxAngularVelocity >= 0.0f ? a.maxAngularVelocity : a.DefaultParameter(kParamMaxAngularVelocity);
}

Vec3 Actor::GetPointVelocity(const Vec3& worldPoint) const
{
    const Impl& a = *m_Impl;
    if (!a.dynamic || !IsFinite(worldPoint))
        return Vec3();
    // The arm runs from the mass centre, where Bullet's linear velocity holds, not from the
    // actor's origin. With velocity (1, 0, 0), angular velocity (0, 0, 1) and an arm of (0, 2, 0)
    // the point moves at (-1, 0, 0).
    const btVector3 r = ToBt(worldPoint) - a.body->getWorldTransform().getOrigin();
    return FromBt(a.body->getLinearVelocity() + a.body->getAngularVelocity().cross(r));
}

Vec3 Actor::GetLocalPointVelocity(const Vec3& localPoint) const
{
    return GetPointVelocity(FromBt(m_Impl->ActorPose() * ToBt(localPoint)));
}

// Forces -------------------------------------------------------------------------

namespace
{
// One force or torque in world space in one of the modes; `at` adds the
// torque of a force applied at that world point.
void ApplyForce(Actor& actor, Actor::Impl& a, const btVector3& value, ForceMode mode, bool wakeUp, bool torque,
                const btVector3* at)
{
    // Kinematic bodies follow targets alone, so the force is dropped without an error and does not
    // wake the body either.
    if (a.IsKinematic())
        return;
    btVector3 amount = value;
    // Mass-independent modes as forces and impulses of the same effect.
    if (mode == kAcceleration || mode == kVelocityChange || mode == kSmoothVelocityChange)
        amount = torque ? WorldInertiaTimes(*a.body, a.inertia, value) : value * a.mass;
    // The arm starts at the mass centre, so a force applied there adds no torque.
    const btVector3 arm = at ? *at - a.body->getWorldTransform().getOrigin() : btVector3(0, 0, 0);
    switch (mode)
    {
    // Gathered in the actor instead of being handed to Bullet. For kAcceleration the amount has
    // been multiplied already: 10 on a mass of 3 arrives as a force of 30.
    case kForce:
    case kAcceleration:
        (torque ? a.torque : a.force) += amount;
        if (at)
            a.torque += arm.cross(amount);
        break;
    // Changes the velocity at once. Bullet's applyImpulse takes the arm from the mass centre and
    // adds the turning part itself.
    case kImpulse:
    case kVelocityChange:
        if (torque)
            a.body->applyTorqueImpulse(amount);
        else if (at)
            a.body->applyImpulse(amount, arm);
        else
            a.body->applyCentralImpulse(amount);
        break;
    // Kept in sums of their own, apart from force and torque; as with forces, the turning part of
    // an off-centre amount has to be added by hand.
    case kSmoothImpulse:
    case kSmoothVelocityChange:
        (torque ? a.smoothAngular : a.smoothLinear) += amount;
        if (at)
            a.smoothAngular += arm.cross(amount);
        break;
    }
    if (wakeUp)
    {
        // Raises the counter to the reset value but does not shorten a longer one that an earlier
        // WakeUp has set.
        if (a.body->getActivationState() == ISLAND_SLEEPING || a.WakeCounter() < kWakeCounterResetValue)
            actor.WakeUp(kWakeCounterResetValue);
    }
}

bool CheckForce(const Actor::Impl& a, const Vec3& value, ForceMode mode, const char* operation)
{
    if (!a.RequireBody(operation))
        return false;
    // The range test relies on kForce being the first mode and kAcceleration the last, and catches
    // integers cast to the type. The operation string serves as the error text for either failure.
    if (!IsFinite(value) || int(mode) < kForce || int(mode) > kAcceleration)
    {
        ReportKitError(kErrorInvalidParameter, operation, __FILE__, __LINE__);
        return false;
    }
    return true;
}
} // namespace

void Actor::AddForce(const Vec3& force, ForceMode mode, bool wakeUp)
{
    if (CheckForce(*m_Impl, force, mode, "Actor::addForce: no body, an unknown mode or a force that is not finite"))
        ApplyForce(*this, *m_Impl, ToBt(force), mode, wakeUp, false, nullptr);
}

void Actor::AddLocalForce(const Vec3& force, ForceMode mode, bool wakeUp)
{
    // The force is given in the actor's axes, not in the mass frame's, which may be turned against
    // them.
    if (CheckForce(*m_Impl, force, mode, "Actor::addLocalForce: no body, an unknown mode or a force that is not finite"))
        ApplyForce(*this, *m_Impl, Rotate(m_Impl->ActorPose(), force), mode, wakeUp, false, nullptr);
}

void Actor::AddTorque(const Vec3& torque, ForceMode mode, bool wakeUp)
{
    if (CheckForce(*m_Impl, torque, mode, "Actor::addTorque: no body, an unknown mode or a torque that is not finite"))
        ApplyForce(*this, *m_Impl, ToBt(torque), mode, wakeUp, true, nullptr);
}

void Actor::AddLocalTorque(const Vec3& torque, ForceMode mode, bool wakeUp)
{
    if (CheckForce(*m_Impl, torque, mode, "Actor::addLocalTorque: no body, an unknown mode or a torque that is not finite"))
        ApplyForce(*this, *m_Impl, Rotate(m_Impl->ActorPose(), torque), mode, wakeUp, true, nullptr);
}

void Actor::AddForceAtPos(const Vec3& force, const Vec3& position, ForceMode mode, bool wakeUp)
{
    if (!CheckForce(*m_Impl, force, mode, "Actor::addForceAtPos: no body, an unknown mode or a force that is not finite"))
        return;
    if (!IsFinite(position))
    {
        KIT_ERROR(kErrorInvalidParameter, "Actor::addForceAtPos: the position is not finite");
        return;
    }
    const btVector3 at = ToBt(position);
    ApplyForce(*this, *m_Impl, ToBt(force), mode, wakeUp, false, &at);
}

// Only the position is local; the force stays in world axes. The body and mode are checked in
// AddForceAtPos.
void Actor::AddForceAtLocalPos(const Vec3& force, const Vec3& position, ForceMode mode, bool wakeUp)
{
    if (!IsFinite(position))
    {
        KIT_ERROR(kErrorInvalidParameter, "Actor::addForceAtLocalPos: the position is not finite");
        return;
    }
    AddForceAtPos(force, FromBt(m_Impl->ActorPose() * ToBt(position)), mode, wakeUp);
}

// Sleeping ----------------------------------------------------------------------

void Actor::WakeUp(float wakeCounter)
{
    Impl& a = *m_Impl;
    if (!a.RequireBody("Actor::wakeUp: the actor has no body"))
        return;
    if (!std::isfinite(wakeCounter))
    {
        KIT_ERROR(kErrorInvalidParameter, "Actor::wakeUp: the wake counter is not finite");
        return;
    }
    a.body->setActivationState(ACTIVE_TAG);
    // A negative counter counts as 0: the body is awake, but its sleep clock already stands at the
    // limit.
    a.SetWakeCounter(wakeCounter > 0.0f ? wakeCounter : 0.0f);
}

// Clears velocities and gathered forces along with the state, so that a later wake-up starts from
// rest and no force from before the sleep takes effect.
void Actor::PutToSleep()
{
    Impl& a = *m_Impl;
    if (!a.RequireBody("Actor::putToSleep: the actor has no body"))
        return;
    a.body->setActivationState(ISLAND_SLEEPING);
    a.SetWakeCounter(0.0f);
    a.body->setLinearVelocity(btVector3(0, 0, 0));
    a.body->setAngularVelocity(btVector3(0, 0, 0));
    a.force.setZero();
    a.torque.setZero();
    a.smoothLinear.setZero();
    a.smoothAngular.setZero();
}

bool Actor::IsSleeping() const
{
    if (!m_Impl->RequireBody("Actor::isSleeping: the actor has no body"))
        return false;
    return m_Impl->body->getActivationState() == ISLAND_SLEEPING;
}

float Actor::GetWakeCounter() const
{
    return m_Impl->dynamic ? m_Impl->WakeCounter() : 0.0f;
}

// A negative threshold is accepted and brings the SDK's default back; only values that are not
// finite are refused.
void Actor::SetSleepLinearVelocity(float threshold)
{
    Impl& a = *m_Impl;
    if (!a.RequireBody("Actor::setSleepLinearVelocity: the actor has no body"))
        return;
    if (!std::isfinite(threshold))
    {
        KIT_ERROR(kErrorInvalidParameter, "Actor::setSleepLinearVelocity: the threshold is not finite");
        return;
    }
    a.sleepLinearVelocity = threshold;
    a.ApplySleepThresholds();
}

float Actor::GetSleepLinearVelocity() const
{
    const Impl& a = *m_Impl;
    return a.sleepLinearVelocity >= 0.0f ? a.sleepLinearVelocity
                                         : std::sqrt(a.DefaultParameter(kParamDefaultSleepLinearVelocitySquared));
}

void Actor::SetSleepAngularVelocity(float threshold)
{
    Impl& a = *m_Impl;
    if (!a.RequireBody("Actor::setSleepAngularVelocity: the actor has no body"))
        return;
    if (!std::isfinite(threshold))
    {
        KIT_ERROR(kErrorInvalidParameter, "Actor::setSleepAngularVelocity: the threshold is not finite");
        return;
    }
    a.sleepAngularVelocity = threshold;
    a.ApplySleepThresholds();
}

float Actor::GetSleepAngularVelocity() const
{
    const Impl& a = *m_Impl;
    return a.sleepAngularVelocity >= 0.0f ? a.sleepAngularVelocity
                                          : std::sqrt(a.DefaultParameter(kParamDefaultSleepAngularVelocitySquared));
}

void Actor::SetSolverIterationCount(uint32_t count)
{
    Impl& a = *m_Impl;
    if (!a.RequireBody("Actor::setSolverIterationCount: the actor has no body"))
        return;
    if (count < 1 || count > 255)
    {
        KIT_ERROR(kErrorInvalidParameter, "Actor::setSolverIterationCount: the count is 1 to 255");
        return;
    }
    a.solverIterations = count;
}

uint32_t Actor::GetSolverIterationCount() const
{
    return m_Impl->dynamic ? m_Impl->solverIterations : 0u;
}

// Shapes ------------------------------------------------------------------------

int Shape::Impl::ChildIndex() const
{
    // Searched by pointer because a child's place changes when others are removed. The answer
    // holds only until the next change to the compound, and -1 means the shape is not in it.
    const btCompoundShape* compound = KitAccess::Of(*actor).compound;
    for (int i = 0; i < compound->getNumChildShapes(); ++i)
        if (compound->getChildShape(i) == shape)
            return i;
    return -1;
}

// Creates the Bullet shape from the stored dimensions and overwrites the shape pointer without
// deleting what it held, so a caller that replaces a shape has to delete the old one first.
void Shape::Impl::MakeBulletShape()
{
    switch (type)
    {
    case kShapeBox:
    {
        btBoxShape* box = new KitBoxShape(ToBt(dimensions));
        // Bullet's margin lies inside the box; a thin box keeps a tenth of
        // its thinnest half.
        const float thinnest = std::min(dimensions.x, std::min(dimensions.y, dimensions.z));
        // Half extents of 1, 1 and 0.02 allow a margin of at most 0.002. setMargin keeps the box's
        // outer size and takes the difference from its core.
        if (thinnest * 0.1f < box->getMargin())
            box->setMargin(thinnest * 0.1f);
        shape = box;
        break;
    }
    case kShapeSphere:
        shape = new btSphereShape(radius);
        break;
    case kShapeCapsule:
        // Bullet's capsule stands along y, and its height runs between the centres of the two end
        // spheres: radius 1 and height 2 make it 4 tall. Volume and UnitInertia count the same
        // way.
        shape = new btCapsuleShape(radius, height);
        break;
    case kShapeWheel:
        // Bounds only: the wheel acts through its ray.
        shape = new btSphereShape(radius);
        break;
    case kShapePlane:
    {
        // Only the normal is brought to unit length; the distance is used as given and so is
        // measured along the unit normal.
        btVector3 n = ToBt(normal);
        n.normalize();
        shape = new btStaticPlaneShape(n, distance);
        break;
    }
    case kShapeConvex:
    {
        const ConvexMesh::Impl& m = KitAccess::Of(*convexMesh);
        // The hull copies the points, stepping by the size of a btVector3. The mesh needs at least
        // one point, since the first one's address is taken.
        btConvexHullShape* hull =
            new btConvexHullShape(m.bulletPoints[0].m_floats, int(m.bulletPoints.size()), int(sizeof(btVector3)));
        hull->setMargin(m.margin);
        shape = hull;
        break;
    }
    case kShapeMesh:
        // Shapes share the mesh's tree; each has its own Bullet shape (which
        // carries the kit shape).
        shape = new btScaledBvhTriangleMeshShape(KitAccess::Of(*triangleMesh).bvh, btVector3(1, 1, 1));
        break;
    case kShapeHeightField:
    {
        KitHeightFieldShape* field =
            new KitHeightFieldShape(KitAccess::Of(*heightField), heightScale, materialIndexHighBits, holeMaterial);
        // The scaling is set before SampleOrigin is read. The offset then puts the first sample at
        // the kit shape's origin, where Raycast counts rows and columns from.
        field->setLocalScaling(btVector3(rowScale, 1.0f, columnScale));
        bulletOffset.setIdentity();
        bulletOffset.setOrigin(-field->SampleOrigin());
        shape = field;
        break;
    }
    }
    // The way back from a Bullet shape to its kit shape; placing the compound's children depends
    // on it.
    shape->setUserPointer(self);
}

float Shape::Impl::Volume() const
{
    switch (type)
    {
    case kShapeBox:
        // The dimensions are half extents, hence the factor of 8: (1, 2, 3) has a volume of 48.
        return 8.0f * dimensions.x * dimensions.y * dimensions.z;
    case kShapeSphere:
        return 4.0f / 3.0f * kPi * radius * radius * radius;
    case kShapeCapsule:
        return kPi * radius * radius * height + 4.0f / 3.0f * kPi * radius * radius * radius;
    case kShapeConvex:
        return KitAccess::Of(*convexMesh).volume;
    case kShapePlane:
    case kShapeWheel:
    case kShapeMesh:
    case kShapeHeightField:
        break;
    }
    return 0.0f;
}

// In the shape's own frame. Only a convex mesh can have its centre away from the origin.
btVector3 Shape::Impl::VolumeCentre() const
{
    return type == kShapeConvex ? KitAccess::Of(*convexMesh).centre : btVector3(0, 0, 0);
}

// Inertia for a mass of one about the volume's centre, in the shape's axes. UpdateMassFromShapes
// multiplies by the mass, then turns and moves it.
btMatrix3x3 Shape::Impl::UnitInertia() const
{
    auto diagonal = [](const btVector3& d) { return btMatrix3x3(d.x(), 0, 0, 0, d.y(), 0, 0, 0, d.z()); };
    switch (type)
    {
    case kShapeBox:
    {
        const float x2 = dimensions.x * dimensions.x, y2 = dimensions.y * dimensions.y, z2 = dimensions.z * dimensions.z;
        // From half extents the divisor is 3 instead of the 12 used with full sides: (1, 2, 3)
        // gives 13/3, 10/3 and 5/3.
        return diagonal(btVector3(y2 + z2, x2 + z2, x2 + y2) / 3.0f);
    }
    case kShapeSphere:
        return diagonal(btVector3(1, 1, 1) * (0.4f * radius * radius));
    case kShapeCapsule:
    {
        // A cylinder of the height and two half spheres at its ends, each
        // share by its volume.
        const float r = radius, h = height;
        const float cylinder = kPi * r * r * h, spheres = 4.0f / 3.0f * kPi * r * r * r;
        const float total = cylinder + spheres;
        // The shares of cylinder and spheres add up to 1. Radius 1 and height 2 give 0.6 and 0.4,
        // which makes 0.46 along the axis and 1.21 across it.
        const float mc = cylinder / total, ms = spheres / total;
        const float along = mc * r * r / 2.0f + ms * 0.4f * r * r;
        // A half sphere's centre of mass lies 3r/8 beyond the cylinder's end; the parallel-axis
        // terms for that come down to h²/4 + 3hr/8 on top of the sphere's 0.4 r².
        const float across = mc * (3.0f * r * r + h * h) / 12.0f + ms * (0.4f * r * r + h * h / 4.0f + 3.0f * h * r / 8.0f);
        return diagonal(btVector3(across, along, across));
    }
    case kShapeConvex:
        return KitAccess::Of(*convexMesh).unitInertia;
    case kShapePlane:
    case kShapeWheel:
    case kShapeMesh:
    case kShapeHeightField:
        break;
    }
    return diagonal(btVector3(0, 0, 0));
}

ShapeType Shape::GetType() const
{
    return m_Impl->type;
}

Actor& Shape::GetActor() const
{
    return *m_Impl->actor;
}

Pose Shape::GetLocalPose() const
{
    return FromBt(m_Impl->localPose);
}

void Shape::SetLocalPose(const Pose& pose)
{
    SceneWriteGuard guard(KitAccess::Of(*m_Impl->actor).scene);
    Impl& s = *m_Impl;
    if (!IsFinite(pose) || !IsUsableRotation(pose.rotation))
    {
        KIT_ERROR(kErrorInvalidParameter, "Shape::setLocalPose: the pose is not finite");
        return;
    }
    s.localPose = ToBt(pose);
    Actor::Impl& a = KitAccess::Of(*s.actor);
    // The child is placed relative to the mass frame, which stays as it is for a dynamic actor.
    // UpdateAabb may then change a static actor's body frame, or swap between the shape and the
    // compound when the shape moves into or out of place.
    a.compound->updateChildTransform(s.ChildIndex(), a.massLocal.inverse() * s.BulletLocal(), true);
    a.UpdateAabb();
}

// Uses localPose, not BulletLocal, so the offset between Bullet's frame and the kit's does not
// show in the answer.
Pose Shape::GetGlobalPose() const
{
    return FromBt(KitAccess::Of(*m_Impl->actor).ActorPose() * m_Impl->localPose);
}

void Shape::SetGlobalPose(const Pose& pose)
{
    SceneWriteGuard guard(KitAccess::Of(*m_Impl->actor).scene);
    if (!IsFinite(pose) || !IsUsableRotation(pose.rotation))
    {
        KIT_ERROR(kErrorInvalidParameter, "Shape::setGlobalPose: the pose is not finite");
        return;
    }
    // Turned into a pose relative to the actor: the shape moves within its actor, and the actor
    // stays. With the actor at x = 10, a global x of 12 becomes a local x of 2.
    SetLocalPose(FromBt(KitAccess::Of(*m_Impl->actor).ActorPose().inverse() * ToBt(pose)));
}

void Shape::SetGroup(uint16_t group)
{
    SceneWriteGuard guard(KitAccess::Of(*m_Impl->actor).scene);
    if (group >= 32)
    {
        KIT_ERROR(kErrorInvalidParameter, "Shape::setGroup: groups are 0 to 31");
        return;
    }
    // The group goes into the actor's mask, and the pairs start afresh so that contacts filtered
    // by the old group do not live on.
    m_Impl->group = group;
    KitAccess::Of(*m_Impl->actor).UpdateGroupMask();
    KitAccess::Of(*m_Impl->actor).ResetPairs();
}

uint16_t Shape::GetGroup() const
{
    return m_Impl->group;
}

void Shape::SetMaterial(uint16_t index)
{
    m_Impl->material = index;
}

uint16_t Shape::GetMaterial() const
{
    return m_Impl->material;
}

void Shape::SetFlag(uint32_t flag, bool value)
{
    SceneWriteGuard guard(KitAccess::Of(*m_Impl->actor).scene);
    if (value)
        m_Impl->flags |= flag;
    else
        m_Impl->flags &= ~flag;
    // Clearing either flag on a wheel has no effect, as both are raised again here.
    if (m_Impl->type == kShapeWheel)
        m_Impl->flags |= kShapeDisableCollision | kShapeDisableRaycasting;
    KitAccess::Of(*m_Impl->actor).UpdateGroupMask();
    // Of the flags, these two decide whether the shape makes contacts, so only they call for new
    // pairs.
    if (flag & (kShapeDisableCollision | kShapeTrigger))
        KitAccess::Of(*m_Impl->actor).ResetPairs();
}

bool Shape::GetFlag(uint32_t flag) const
{
    return (m_Impl->flags & flag) != 0;
}

uint32_t Shape::GetFlags() const
{
    return m_Impl->flags;
}

float Shape::GetSkinWidth() const
{
    return m_Impl->skinWidth;
}

Bounds Shape::GetWorldBounds() const
{
    const Impl& s = *m_Impl;
    // A plane has no end, so its bounds are the whole float range whatever its normal.
    if (s.type == kShapePlane)
        return Bounds {Vec3 {-FLT_MAX, -FLT_MAX, -FLT_MAX}, Vec3 {FLT_MAX, FLT_MAX, FLT_MAX}};
    btVector3 low, high;
    const btTransform world = KitAccess::Of(*s.actor).ActorPose() * s.BulletLocal();
    // The qualified name calls btBoxShape's own getAabb and passes by any override in KitBoxShape.
    if (s.type == kShapeBox)
        static_cast<const btBoxShape*>(s.shape)->btBoxShape::getAabb(world, low, high);
    else
        s.shape->getAabb(world, low, high);
    return Bounds {FromBt(low), FromBt(high)};
}

namespace
{
// A Bullet shape has its dimensions for life: a new one takes the place of
// the old child.
void RemakeShape(Shape::Impl& s)
{
    // Mass and inertia are not worked out again for the new size. The shape keeps its place in the
    // actor's list, though its child moves to the end of the compound.
    Actor::Impl& a = KitAccess::Of(*s.actor);
    // The child's place in the compound changes: the pairs start afresh.
    a.ResetPairs();
    a.compound->removeChildShape(s.shape);
    // The body may be colliding as the old shape itself. It is put on the compound before the
    // delete, and UpdateAabb chooses again once the new child is in.
    a.body->setCollisionShape(a.compound);
    delete s.shape;
    s.MakeBulletShape();
    a.compound->addChildShape(a.massLocal.inverse() * s.BulletLocal(), s.shape);
    a.UpdateAabb();
}
} // namespace

void KitAccess::RemakeShape(Shape& shape)
{
    PhysicsKit::RemakeShape(*shape.m_Impl);
}

Vec3 Shape::GetDimensions() const
{
    return m_Impl->dimensions;
}

void Shape::SetDimensions(const Vec3& halfExtents)
{
    SceneWriteGuard guard(KitAccess::Of(*m_Impl->actor).scene);
    // Half extents of zero are accepted, so a box may be flat; radius and height, in contrast,
    // must be above zero.
    if (m_Impl->type != kShapeBox || !NonNegative(halfExtents.x) || !NonNegative(halfExtents.y) ||
        !NonNegative(halfExtents.z))
    {
        KIT_ERROR(kErrorInvalidParameter, "Shape::setDimensions: a box needs finite half extents, not negative");
        return;
    }
    m_Impl->dimensions = halfExtents;
    RemakeShape(*m_Impl);
}

float Shape::GetRadius() const
{
    return m_Impl->radius;
}

void Shape::SetRadius(float radius)
{
    SceneWriteGuard guard(KitAccess::Of(*m_Impl->actor).scene);
    if ((m_Impl->type != kShapeSphere && m_Impl->type != kShapeCapsule && m_Impl->type != kShapeWheel) ||
        !Positive(radius))
    {
        KIT_ERROR(kErrorInvalidParameter, "Shape::setRadius: a sphere or capsule needs a positive finite radius");
        return;
    }
    m_Impl->radius = radius;
    RemakeShape(*m_Impl);
}

float Shape::GetHeight() const
{
    return m_Impl->height;
}

void Shape::SetHeight(float height)
{
    SceneWriteGuard guard(KitAccess::Of(*m_Impl->actor).scene);
    if (m_Impl->type != kShapeCapsule || !Positive(height))
    {
        KIT_ERROR(kErrorInvalidParameter, "Shape::setHeight: a capsule needs a positive finite height");
        return;
    }
    m_Impl->height = height;
    RemakeShape(*m_Impl);
}

float Shape::GetDensity() const
{
    return m_Impl->density;
}
uint32_t Shape::GetCapsuleFlags() const
{
    return m_Impl->capsuleFlags;
}

ConvexMesh* Shape::GetConvexMesh() const
{
    return m_Impl->convexMesh;
}

TriangleMesh* Shape::GetTriangleMesh() const
{
    return m_Impl->triangleMesh;
}

HeightField* Shape::GetHeightField() const
{
    return m_Impl->heightField;
}

uint32_t Shape::GetMeshFlags() const
{
    return m_Impl->meshFlags;
}

float Shape::GetHeightScale() const
{
    return m_Impl->heightScale;
}

float Shape::GetRowScale() const
{
    return m_Impl->rowScale;
}

float Shape::GetColumnScale() const
{
    return m_Impl->columnScale;
}

void Shape::SetCCDSkeleton(CCDSkeleton* skeleton)
{
    Impl& s = *m_Impl;
    // Leaving early for the same skeleton keeps the shape from being moved about in its user list
    // for nothing.
    if (skeleton == s.ccdSkeleton)
        return;
    // The skeleton's user list and the shape's pointer have to change together, or the skeleton
    // would keep a shape that no longer uses it. Null takes the skeleton away.
    if (s.ccdSkeleton)
    {
        KitVector<Shape*>& users = KitAccess::Of(*s.ccdSkeleton).users;
        users.erase(std::remove(users.begin(), users.end(), this), users.end());
    }
    s.ccdSkeleton = skeleton;
    if (skeleton)
        KitAccess::Of(*skeleton).users.push_back(this);
    KitAccess::Of(*s.actor).ApplyContinuousCollision();
}

CCDSkeleton* Shape::GetCCDSkeleton() const
{
    return m_Impl->ccdSkeleton;
}

// Single-shape ray tests ------------------------------------------------------

namespace
{
// The nearest (or first) triangle a ray crosses in a concave shape's frame.
struct TriangleRayHit : btTriangleRaycastCallback
{
    // With the flags at 0 Bullet reports both faces of a triangle and turns the normal towards the
    // ray's start.
    TriangleRayHit(const btVector3& from, const btVector3& to, bool first)
        : btTriangleRaycastCallback(from, to, 0), firstHit(first)
    {
    }
    btScalar reportHit(const btVector3& normal, btScalar fraction, int part, int index) override
    {
        // Triangles arrive in no order of distance, so the nearest one so far is kept. In
        // first-hit mode the answer of 0 leaves no smaller fraction for a later triangle.
        if (!hit || fraction < bestFraction)
        {
            hit = true;
            bestFraction = fraction;
            bestNormal = normal;
            bestPart = part;
            bestIndex = index;
        }
        // Bullet goes on only with fractions below the one answered.
        return firstHit ? btScalar(0) : fraction;
    }
    bool firstHit;
    bool hit = false;
    btScalar bestFraction = 1;
    btVector3 bestNormal {0, 0, 0};
    int bestPart = -1, bestIndex = -1;
};

// The entry and exit of a ray through a box (slabs); false when it misses.
bool RayThroughBox(const btVector3& origin, const btVector3& direction, const btVector3& low, const btVector3& high,
                   float& enter, float& leave)
{
    // Starting at 0 cuts off what lies behind the origin, so a ray that starts inside the box
    // enters at 0. From x = -5 along +x, a box from -1 to 1 gives an entry at 4 and an exit at 6.
    enter = 0.0f;
    leave = FLT_MAX;
    for (int axis = 0; axis < 3; ++axis)
    {
        const float o = origin[axis], d = direction[axis];
        // A ray parallel to this pair of faces either runs between them for its whole length or
        // misses the box; dividing by d would give infinity or NaN.
        if (std::fabs(d) < 1e-12f)
        {
            if (o < low[axis] || o > high[axis])
                return false;
            continue;
        }
        float t0 = (low[axis] - o) / d, t1 = (high[axis] - o) / d;
        if (t0 > t1)
            std::swap(t0, t1);
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
        if (enter > leave)
            return false;
    }
    return true;
}

// Barycentric coordinates of a point in triangle (a, b, c): p = (1 - u - v) a
// + u b + v c.
void Barycentric(const btVector3& p, const btVector3& a, const btVector3& b, const btVector3& c, float& u, float& v)
{
    // Solves for u and v from the dot products with the two edges. For a = (0, 0, 0), b = (2, 0,
    // 0), c = (0, 2, 0) and p = (1, 0.5, 0) the determinant is 16, u is 0.5 and v is 0.25. A
    // triangle without area gives 0 for both.
    const btVector3 e1 = b - a, e2 = c - a, d = p - a;
    const float d11 = e1.dot(e1), d12 = e1.dot(e2), d22 = e2.dot(e2);
    const float dp1 = d.dot(e1), dp2 = d.dot(e2);
    const float det = d11 * d22 - d12 * d12;
    if (std::fabs(det) < 1e-20f)
    {
        u = v = 0.0f;
        return;
    }
    u = (d22 * dp1 - d12 * dp2) / det;
    v = (d11 * dp2 - d12 * dp1) / det;
}
} // namespace

namespace
{
// Not applicable sends the caller on to Bullet's convex cast, while a miss is final.
enum ExactRay
{
    kExactNotApplicable, // another shape, or a segment that starts inside
    kExactMiss,
    kExactHit
};

// The fraction of the segment from -> to where it enters a box or a sphere
// shape, with the world normal there.
ExactRay ExactRayFraction(const Shape::Impl& s, const btTransform& world, const btVector3& from, const btVector3& to,
                          float& fraction, btVector3& normal)
{
    if (s.type != kShapeBox && s.type != kShapeSphere)
        return kExactNotApplicable;
    // The transform keeps lengths, so a fraction found in the shape's frame holds for the world
    // segment as well.
    const btTransform toLocal = world.inverse();
    const btVector3 p0 = toLocal * from, d = toLocal * to - p0;
    if (s.type == kShapeSphere)
    {
        // The roots of a t² + 2 b t + c, with b at half its usual size, hence no 4 in the
        // discriminant. For radius 1 and a segment from x = -3 to x = 1: a = 16, b = -12, c = 8,
        // discriminant 16 and t = 0.5, which is x = -1. A c of 0 or less means a start in or on
        // the sphere.
        const float r = s.radius, a = d.length2(), b = p0.dot(d), c = p0.length2() - r * r;
        if (a <= 0.0f || c <= 0.0f)
            return kExactNotApplicable;
        const float discriminant = b * b - a * c;
        if (discriminant < 0.0f)
            return kExactMiss;
        const float t = (-b - std::sqrt(discriminant)) / a;
        if (t < 0.0f || t > 1.0f)
            return kExactMiss;
        fraction = t;
        normal = (world.getBasis() * (p0 + d * t)).normalized();
        return kExactHit;
    }
    const btVector3 h = ToBt(s.dimensions);
    // The exit starts at the segment's end, so a box beyond it misses by enter passing leave. The
    // entry starts below 0 so that a segment starting inside shows by a negative entry.
    float enter = -1.0f, leave = 1.0f;
    int axis = -1;
    for (int i = 0; i < 3; ++i)
    {
        if (std::fabs(d[i]) < 1e-20f)
        {
            if (p0[i] < -h[i] || p0[i] > h[i])
                return kExactMiss;
            continue;
        }
        float t0 = (-h[i] - p0[i]) / d[i], t1 = (h[i] - p0[i]) / d[i];
        if (t0 > t1)
            std::swap(t0, t1);
        // The last face plane crossed on the way in is the one that is hit. From x = -3 to x = 1
        // at a half extent of 1, t0 is 0.5 on x.
        if (t0 > enter)
        {
            enter = t0;
            axis = i;
        }
        leave = std::min(leave, t1);
        if (enter > leave)
            return kExactMiss;
    }
    if (axis < 0 || enter < 0.0f)
        return kExactNotApplicable;
    if (enter > 1.0f)
        return kExactMiss;
    btVector3 local(0, 0, 0);
    // The entered face looks against the ray: moving towards +x it is the -x face.
    local[axis] = d[axis] > 0.0f ? -1.0f : 1.0f;
    fraction = enter;
    normal = world.getBasis() * local;
    return kExactHit;
}
} // namespace

bool Shape::Raycast(const Ray& worldRay, float maxDistance, uint32_t /*hintFlags*/, RaycastHit& hit, bool firstHit) const
{
    const Impl& s = *m_Impl;
    btVector3 direction = ToBt(worldRay.direction);
    const btVector3 origin = ToBt(worldRay.origin);
    // An infinite maxDistance is allowed, NaN and negative ones are not. The output is written
    // only on a hit, so after an answer of false it still holds what the caller had there.
    if (!IsFinite(worldRay.origin) || !IsFinite(worldRay.direction) || direction.length2() < 1e-12f ||
        std::isnan(maxDistance) || maxDistance < 0.0f)
        return false;
    // With a unit direction the distances are lengths in the world, however long the given
    // direction was.
    direction.normalize();
    const btTransform world = KitAccess::Of(*s.actor).ActorPose() * s.BulletLocal();
    if (s.type == kShapePlane)
    {
        // The plane n . x = d of the shape's frame, met from either side.
        btVector3 n = world.getBasis() * ToBt(s.normal).normalized();
        // Moves the plane's distance into the world. A floor with normal +y at distance 0 met from
        // y = 5 straight down has along = -1 and t = 5.
        const float d = s.distance + n.dot(world.getOrigin());
        const float along = n.dot(direction);
        if (std::fabs(along) < 1e-12f)
            return false;
        const float t = (d - n.dot(origin)) / along;
        if (t < 0.0f || t > maxDistance)
            return false;
        hit = RaycastHit();
        hit.shape = const_cast<Shape*>(this);
        hit.distance = t;
        hit.worldImpact = FromBt(origin + direction * t);
        // The normal is turned to the side the ray comes from, since either side counts as a hit.
        hit.worldNormal = FromBt(along < 0.0f ? n : -n);
        hit.materialIndex = s.material;
        return true;
    }
    // The ray runs only through the shape's bounds (slightly grown): an
    // infinite or huge length stays exact.
    btVector3 low, high;
    s.shape->getAabb(world, low, high);
    // Without the growth, a flat mesh would have bounds of no thickness, and a ray crossing it
    // would be cut down to a segment of no length.
    const btVector3 grow(0.01f, 0.01f, 0.01f);
    float enter = 0.0f, leave = 0.0f;
    if (!RayThroughBox(origin, direction, low - grow, high + grow, enter, leave) || enter > maxDistance)
        return false;
    leave = std::min(leave, maxDistance);
    const btVector3 from = origin + direction * enter;
    const btVector3 to = origin + direction * leave;
    const float span = leave - enter;
    float fraction = 0.0f;
    btVector3 normal(0, 0, 0);
    int part = -1, index = -1;
    if (s.shape->isConcave())
    {
        const btTransform toLocal = world.inverse();
        TriangleRayHit triangles(toLocal * from, toLocal * to, firstHit);
        // The tree is asked directly, in the shape's frame; the Bullet shape around it has a scale
        // of 1, so the two frames agree. For a height field the segment's box picks the triangles
        // to test.
        if (s.type == kShapeMesh)
            KitAccess::Of(*s.triangleMesh).bvh->performRaycast(&triangles, toLocal * from, toLocal * to);
        else
        {
            btVector3 rayLow = (toLocal * from), rayHigh = rayLow;
            rayLow.setMin(toLocal * to);
            rayHigh.setMax(toLocal * to);
            static_cast<const btConcaveShape*>(s.shape)->processAllTriangles(&triangles, rayLow, rayHigh);
        }
        if (!triangles.hit)
            return false;
        fraction = triangles.bestFraction;
        normal = (world.getBasis() * triangles.bestNormal).normalized();
        part = triangles.bestPart;
        index = triangles.bestIndex;
    }
    else if (const ExactRay exact = ExactRayFraction(s, world, from, to, fraction, normal); exact != kExactNotApplicable)
    {
        // Boxes and spheres met from outside: exactly, where the convex
        // cast would be off by a part in ten thousand of the shape's size
        // and would meet a box it grazes within its margin.
        if (exact == kExactMiss)
            return false;
    }
    else
    {
        // Only this shape is tested, in its own world transform, even when the body collides as
        // the whole compound.
        btCollisionWorld::ClosestRayResultCallback result(from, to);
        btCollisionWorld::rayTestSingle(btTransform(btQuaternion::getIdentity(), from),
                                        btTransform(btQuaternion::getIdentity(), to), KitAccess::Of(*s.actor).body,
                                        s.shape, world, result);
        if (!result.hasHit())
            return false;
        fraction = result.m_closestHitFraction;
        normal = result.m_hitNormalWorld.normalized();
    }
    hit = RaycastHit();
    hit.shape = const_cast<Shape*>(this);
    // Turns the fraction of the clipped segment back into a distance along the ray: entering at 4
    // with a span of 2, a fraction of 0.5 is a distance of 5.
    hit.distance = enter + fraction * span;
    const btVector3 impact = origin + direction * hit.distance;
    hit.worldImpact = FromBt(impact);
    hit.worldNormal = FromBt(normal);
    hit.materialIndex = s.material;
    if (s.type == kShapeMesh && index >= 0)
    {
        const TriangleMesh::Impl& m = KitAccess::Of(*s.triangleMesh);
        const size_t t = size_t(index) * 3;
        // Three vertex indices make a triangle, so the last of them has to lie inside the list.
        // Otherwise faceID, u and v keep the defaults of a fresh RaycastHit.
        if (t + 2 < m.triangles.size())
        {
            const btVector3 local = world.inverse() * impact;
            hit.faceID = uint32_t(index);
            Barycentric(local, ToBt(m.vertices[m.triangles[t]]), ToBt(m.vertices[m.triangles[t + 1]]),
                        ToBt(m.vertices[m.triangles[t + 2]]), hit.u, hit.v);
        }
    }
    else if (s.type == kShapeHeightField && part >= 0)
    {
        const HeightField::Impl& f = KitAccess::Of(*s.heightField);
        const KitHeightFieldShape& field = *static_cast<const KitHeightFieldShape*>(s.shape);
        // For a height field the part holds twice the row plus which half of the cell was hit, and
        // the index is the column: part 7 is the second triangle in row 3.
        const uint32_t row = uint32_t(part / 2), column = uint32_t(index);
        // Each row has one cell fewer than there are columns, and each cell two triangles. With 5
        // columns, row 3, column 2 and the second half the number is 2 * (3 * 4 + 2) + 1 = 29.
        hit.faceID = 2 * (row * (f.columns - 1) + column) + uint32_t(part & 1);
        // Replaces the shape's material set above, as a height field has a material for each
        // triangle.
        hit.materialIndex = field.TriangleMaterial(part, index);
        // The triangle's corners in the kit shape's frame.
        auto corner = [&](uint32_t r, uint32_t c)
        {
            // The height is the low 16 bits of the sample read as a signed number, so 0xFFFF there
            // is -1 before scaling.
            return btVector3(float(r) * s.rowScale, float(int16_t(uint16_t(f.Sample(r, c) & 0xFFFFu))) * s.heightScale,
                             float(c) * s.columnScale);
        };
        // bulletOffset takes the point from Bullet's frame to the kit shape's, in which the
        // corners are given; without it u and v would belong to a shifted point.
        const btVector3 local = s.bulletOffset * (world.inverse() * impact);
        // The two triangles share the diagonal from (row, column) to (row + 1, column + 1). The
        // order of the corners matters, because u belongs to the second and v to the third.
        if (part & 1)
            Barycentric(local, corner(row, column), corner(row + 1, column + 1), corner(row + 1, column), hit.u, hit.v);
        else
            Barycentric(local, corner(row, column), corner(row, column + 1), corner(row + 1, column + 1), hit.u, hit.v);
    }
    return true;
}
} // namespace PhysicsKit
