/*
 * Ties a collider to the physics scene through one pointer, m_Shape, which is null while the
 * collider has no shape there. Waking, enabling, a change of rigid body and a forced recreation
 * lead to the subclass's Create, which fills a descriptor and passes it to FinalizeCreate to
 * choose the actor and make the shape. The setters for trigger state and material store their
 * value first and push it to the shape if there is one, so a change made without a shape is picked
 * up at the next creation. Release ends in ReleaseShape, which uses the actor's user data to tell
 * a rigid body's actor from a static one.
 */
#include "Runtime/Physics/Collider.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/TransferKinds.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics/PhysicsKitLink.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody.h"

namespace
{
const char* const kIllegalParameters =
    "This collider has some illegal parameters. Choose 'Reset' in the component popup menu to fix it.";
const char* const kActorFailed = "Could not create actor. Maybe you are using too many colliders or rigidbodies in your scene?";

// The handlers are registered for the Collider class, which is what makes the downcast of the
// receiver valid. The integer in the message is the change mask that TransformChanged tests.
void OnColliderTransformChanged(Object* receiver, int, MessageData& data)
{
    static_cast<Collider*>(receiver)->TransformChanged(data.GetInt());
}

// A layer change is written straight to the existing shape's group, with no rebuild. A collider
// without a shape needs nothing here, since FinalizeCreate reads the layer when it makes one.
void OnColliderLayersChanged(Object* receiver, int, MessageData&)
{
    Collider& collider = *static_cast<Collider*>(receiver);
    if (PhysicsKit::Shape* shape = collider.GetShape())
        if (Kavio::GameObject* gameObject = collider.GetGameObjectPtr())
            shape->SetGroup(uint16_t(gameObject->GetLayer()));
}

// Calls Create directly, not ReCreate, so an enabled collider on an active object that has no
// shape yet gets one too.
void OnForceRecreateCollider(Object* receiver, int, MessageData&)
{
    Collider& collider = *static_cast<Collider*>(receiver);
    if (collider.IsActive() && collider.GetEnabled())
        collider.Create(nullptr);
}

void RegisterClass_Collider()
{
    // The base class has to be in the class table before a class that names it as its parent is
    // added.
    EnsureClassRegistered(int(ClassID::Component));
    Object::RegisterClass(int(ClassID::Collider), int(ClassID::Component), "Collider", int(sizeof(Collider)), nullptr,
                          true);
}

void InitializeClass_Collider()
{
    // kMessageInt declares the payload type that OnColliderTransformChanged reads with GetInt, so
    // the two have to change together. The other two handlers ignore their data and declare none.
    RegisterMessageHandler(int(ClassID::Collider), kTransformChanged, OnColliderTransformChanged, kMessageInt);
    RegisterMessageHandler(int(ClassID::Collider), kLayersChanged, OnColliderLayersChanged, 0);
    RegisterMessageHandler(int(ClassID::Collider), kForceRecreateCollider, OnForceRecreateCollider, 0);
}

// One NaN or infinity among the three position and four rotation values is enough to reject the
// pose.
bool IsFinitePose(const PhysicsKit::Pose& pose)
{
    const float values[] = {pose.position.x, pose.position.y, pose.position.z, pose.rotation.x,
                            pose.rotation.y, pose.rotation.z, pose.rotation.w};
    for (float value : values)
        if (!std::isfinite(value))
            return false;
    return true;
}
} // namespace

// The sign is tested before the narrowing cast, because a negative index would wrap: -1 would
// become 65535 instead of falling back to 0.
uint16_t KitMaterialIndexOf(const PhysicMaterial* material)
{
    return material && material->GetMaterialIndex() > 0 ? uint16_t(material->GetMaterialIndex()) : 0;
}

Collider::Collider(MemoryLabel label, ObjectCreationMode creationMode) : Component(label, creationMode) {}

Collider::~Collider()
{
    // The subclass's own release has run in its destructor; what is left of
    // the shape goes with the base's.
    ReleaseShape();
}

// The order of the calls is the stored layout. The material is left out altogether for classes
// without material support, so SupportsMaterial must give the same answer when data is written and
// when it is read back. The final Align pads after the two one-byte flags, so that what a subclass
// transfers next starts on a boundary.
template <class TransferFunction>
void Collider::Transfer(TransferFunction& transfer)
{
    Component::Transfer(transfer);
    if (SupportsMaterial())
        transfer.Transfer(m_Material, "m_Material", TransferMetaFlags(2048));
    transfer.Transfer(m_IsTrigger, "m_IsTrigger", TransferMetaFlags(2048));
    transfer.Transfer(m_Enabled, "m_Enabled", TransferMetaFlags(257));
    transfer.Align();
}

KAVIO_INSTANTIATE_TRANSFER(Collider)

Transform* Collider::GetTransformPtr() const
{
    Kavio::GameObject* gameObject = GetGameObjectPtr();
    return gameObject ? gameObject->QueryTransform() : nullptr;
}

// Resolves the reference at each call, so a material that is missing now gives index 0 and one
// that turns up later is found the next time the index is needed.
uint16_t Collider::MaterialIndex() const
{
    return KitMaterialIndexOf(m_Material.Resolve());
}

// Life cycle -------------------------------------------------------------------

void Collider::AwakeAfterLoad(AwakeFromLoadMode awakeMode)
{
    Component::AwakeAfterLoad(awakeMode);
    Kavio::GameObject* gameObject = GetGameObjectPtr();
    // A load can also switch a live collider off, so the shape is removed here and not just left
    // uncreated.
    if (!gameObject || !gameObject->IsActive() || !m_Enabled)
    {
        Cleanup();
        return;
    }
    // Loading writes the fields without going through the setters, so a shape that survived it
    // still has the old material and flags. Passing m_IsTrigger to its own setter works because
    // SetIsTrigger does not return early on an equal value.
    if (m_Shape)
    {
        if (SupportsMaterial())
            m_Shape->SetMaterial(MaterialIndex());
        SetIsTrigger(m_IsTrigger);
    }
    // Makes a shape if there is none; one that was refreshed just above is kept.
    GetOrCreateShape();
}

void Collider::Deactivate(DeactivateMode deactivateMode)
{
    Component::Deactivate(deactivateMode);
    Cleanup();
}

// Cleanup runs in both directions, and creation follows when turning on. On an inactive object
// just the flag changes, and AwakeAfterLoad or GetOrCreateShape acts on it later.
void Collider::SetEnabled(bool enabled)
{
    if (enabled == m_Enabled)
        return;
    m_Enabled = enabled;
    Cleanup();
    if (!m_Shape && IsActive() && m_Enabled)
        Create(nullptr);
}

// Clears m_Shape, so a second call does nothing; the destructor relies on this when a subclass has
// already released the shape.
void Collider::ReleaseShape()
{
    if (!m_Shape)
        return;
    // The skeleton and the actor are reached through the shape, so both are fetched before the
    // shape is gone.
    PhysicsKit::CCDSkeleton* skeleton = m_Shape->GetCCDSkeleton();
    PhysicsKit::Actor& actor = m_Shape->GetActor();
    // User data means the actor belongs to a Rigidbody, which keeps it and loses just this shape.
    // Without user data the actor was made for this collider alone and is released whole, taking
    // the shape with it.
    if (actor.userData)
        actor.ReleaseShape(*m_Shape);
    else
        actor.GetScene().ReleaseActor(actor);
    m_Shape = nullptr;
    // The skeleton goes after the shape that refers to it, so the shape is never left pointing at
    // freed data.
    if (skeleton)
        if (PhysicsKit::SDK* sdk = GetPhysicsSDK())
            sdk->ReleaseCCDSkeleton(*skeleton);
}

void Collider::Cleanup()
{
    ReleaseShape();
}

// Rebuilds an existing shape and never makes a first one; use GetOrCreateShape for that.
void Collider::ReCreate()
{
    if (!m_Shape)
        return;
    Cleanup();
    Create(nullptr);
}

// Can still return null: when the collider is disabled or inactive, or when Create fails.
PhysicsKit::Shape* Collider::GetOrCreateShape()
{
    if (!m_Shape && IsActive() && m_Enabled)
        Create(nullptr);
    return m_Shape;
}

// Creates even if a shape exists. With the given body passed over, the collider lands on the next
// active body above it or on a static actor.
void Collider::ReCreateIgnoring(Rigidbody* ignore)
{
    if (IsActive() && m_Enabled)
        Create(ignore);
}

// Where the shape lives -------------------------------------------------------

Rigidbody* Collider::GetAttachedRigidbody() const
{
    // Reports where the shape is now, whereas FindAttachedRigidbody works out where it should be.
    // The answer is null both without a shape and on a static actor.
    return m_Shape ? static_cast<Rigidbody*>(m_Shape->GetActor().userData) : nullptr;
}

// An inactive or ignored body does not end the search. With an ignored body on the object itself,
// none on its parent and an active one on its grandparent, the grandparent's body is returned.
Rigidbody* Collider::FindAttachedRigidbody(Rigidbody* ignore) const
{
    Kavio::GameObject* gameObject = GetGameObjectPtr();
    if (!gameObject)
        return nullptr;
    auto accept = [ignore](Kavio::GameObject& candidate) -> Rigidbody*
    {
        Rigidbody* body = candidate.QueryComponent<Rigidbody>();
        return body && body != ignore && candidate.IsActive() ? body : nullptr;
    };
    if (Rigidbody* body = accept(*gameObject))
        return body;
    const Transform* transform = gameObject->QueryTransform();
    for (const Transform* parent = transform ? transform->GetParent() : nullptr; parent; parent = parent->GetParent())
        if (Kavio::GameObject* above = parent->GetGameObjectPtr())
            if (Rigidbody* body = accept(*above))
                return body;
    return nullptr;
}

// Expects m_Shape to be null on entry: the pointer is overwritten on success, and the failure test
// further down would take an old shape for a new one. Each early return leaves the collider
// without a shape, so callers check m_Shape for the outcome.
void Collider::FinalizeCreate(PhysicsKit::ShapeDesc& desc, bool setMaterial, Rigidbody* ignore)
{
    PhysicsKit::Scene* scene = GetPhysicsScene();
    Kavio::GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = GetTransformPtr();
    if (!scene || !gameObject || !transform)
        return;
    if (m_IsTrigger)
    {
        desc.flags |= PhysicsKit::kShapeTrigger;
        PhysicsManager* manager = GetPhysicsManagerPtr();
        if (!(manager && manager->GetRaycastsHitTriggers()))
            desc.flags |= PhysicsKit::kShapeDisableRaycasting;
    }
    Rigidbody* body = FindAttachedRigidbody(ignore);
    desc.userData = this;
    if (setMaterial)
        desc.materialIndex = MaterialIndex();
    desc.group = uint16_t(gameObject->GetLayer() & 31u);
    // Checked after all the shared fields are filled in and before any actor is touched, so bad
    // dimensions cost an error message and nothing else.
    if (!desc.IsValid())
    {
        ErrorStringObject(kIllegalParameters, GetInstanceID());
        return;
    }
    if (body)
    {
        // Mode 0 needs no skeleton. The other modes ask the subclass for one, and mode 2 also sets
        // the dynamic against dynamic flag.
        if (body->GetCollisionDetectionMode() != 0)
        {
            if (body->GetCollisionDetectionMode() == 2)
                desc.flags |= PhysicsKit::kShapeDynamicDynamicCCD;
            desc.ccdSkeleton = CreateCCDSkeleton(0.5f);
        }
        // The body may not have its actor yet, so it is asked to create one before GetActor is
        // read.
        body->Create(true);
        PhysicsKit::Actor* actor = body->GetActor();
        PhysicsKit::Pose pose;
        Transform* bodyTransform = body->GetGameObject().QueryTransform();
        if (actor && bodyTransform && GetRelativeToRigidbodyPose(*transform, *bodyTransform, pose))
        {
            desc.localPose = pose;
            m_Shape = actor->CreateShape(desc);
        }
        else if (!actor)
            ErrorStringObject(kActorFailed, GetInstanceID());
        if (!m_Shape)
        {
            // No shape took the skeleton over, so it has to be released here or it would leak.
            if (desc.ccdSkeleton)
                GetPhysicsSDK()->ReleaseCCDSkeleton(*desc.ccdSkeleton);
            return;
        }
        // The new shape changes how the mass is spread, while the actor's present mass is passed
        // back in to stay the total. Triggers and raycast colliders do not take part.
        if (!m_IsTrigger && !IsDerivedFrom(ClassID::RaycastCollider))
            actor->UpdateMassFromShapes(0.0f, actor->GetMass());
        return;
    }
    const PhysicsKit::ShapeDesc* shapes[] = {&desc};
    PhysicsKit::ActorDesc actorDesc;
    actorDesc.shapes = shapes;
    actorDesc.shapeCount = 1;
    PhysicsKit::Actor* actor = scene->CreateActor(actorDesc);
    if (!actor)
    {
        ErrorStringObject(kActorFailed, GetInstanceID());
        return;
    }
    m_Shape = actor->GetShapes()[0];
    // The actor descriptor carried no pose, so the shape is placed now. Both calls need m_Shape to
    // be set, since they return at once without it. SetPoseFromTransform is virtual, which lets a
    // subclass with an offset place its shape its own way.
    SetPoseFromTransform();
    OnMessageMaskChanged(gameObject->GetMessageMask());
}

bool Collider::ComputeRelativePose(const Transform& colliderTransform, const Transform& bodyTransform,
                                   const Vector3f* offset, PhysicsKit::Pose& pose)
{
    // A collider on the body's own object has the identity pose by definition, which also spares
    // it rounding errors. An offset moves the shape off the origin, so it takes the long way.
    if (!offset && &colliderTransform == &bodyTransform)
    {
        pose = PhysicsKit::Pose();
        return true;
    }
    const Vector3f position = offset ? colliderTransform.TransformPoint(*offset) : colliderTransform.GetPosition();
    const Quaternionf rotation = colliderTransform.GetRotation();
    Vector3f bodyPosition;
    Quaternionf bodyRotation;
    bodyTransform.GetPositionAndRotation(bodyPosition, bodyRotation);
    const Quaternionf toBody = Inverse(bodyRotation);
    // The world difference is turned back by the body's rotation. With a body at (5, 0, 0) turned
    // 180 degrees about Y and a collider at (5, 0, 2), the difference (0, 0, 2) becomes the local
    // position (0, 0, -2).
    PhysicsKit::Pose relative = KitPose(toBody * (position - bodyPosition), toBody * rotation);
    if (!IsFinitePose(relative))
    {
        ErrorString("Invalid parameter because it was infinity or nan.");
        return false;
    }
    // Written only on success, so a caller's pose stays as it was when false is returned.
    pose = relative;
    return true;
}

bool Collider::GetRelativeToRigidbodyPose(const Transform& colliderTransform, const Transform& bodyTransform,
                                          PhysicsKit::Pose& pose)
{
    return ComputeRelativePose(colliderTransform, bodyTransform, nullptr, pose);
}

void Collider::SetPoseFromTransform()
{
    Transform* transform = GetTransformPtr();
    if (!m_Shape || !transform)
        return;
    Vector3f position;
    Quaternionf rotation;
    transform->GetPositionAndRotation(position, rotation);
    m_Shape->SetGlobalPose(KitPose(position, rotation));
}

// The offset is in the transform's local space. The rotation is passed on unchanged, and the kit
// pose itself carries no scale.
void Collider::SetShapeGlobalPose(const Vector3f& localOffset)
{
    Transform* transform = GetTransformPtr();
    if (!m_Shape || !transform)
        return;
    m_Shape->SetGlobalPose(KitPose(transform->TransformPoint(localOffset), transform->GetRotation()));
}

// Plain moves are ignored here; just a change of parent can alter which body owns the shape. The
// shape is rebuilt if that search now gives a different result, so reparenting under the same body
// keeps it.
void Collider::TransformChanged(int changeMask)
{
    if (!m_Shape || !(changeMask & kParentingChanged))
        return;
    if (GetAttachedRigidbody() != FindAttachedRigidbody(nullptr))
        ReCreate();
}

void Collider::OnMessageMaskChanged(uint32_t mask)
{
    Component::OnMessageMaskChanged(mask);
    // Rigid bodies group their own actors.
    if (!m_Shape || m_Shape->GetActor().userData)
        return;
    // Bit 0 wins over bit 1: a mask of 3 gives group 2, a mask of 2 gives group 1, and a mask of 4
    // gives group 0.
    m_Shape->GetActor().SetGroup((mask & 1u) ? 2 : (mask & 2u) ? 1 : 0);
}

// Settings ---------------------------------------------------------------------

void Collider::SetIsTrigger(bool trigger)
{
    m_IsTrigger = trigger;
    if (!m_Shape)
        return;
    // These flags mirror the ones FinalizeCreate puts in the descriptor, so a live change and a
    // fresh shape end up alike. A trigger answers raycasts only if the manager exists and allows
    // it; turning the trigger off clears the raycast block again.
    m_Shape->SetFlag(PhysicsKit::kShapeTrigger, trigger);
    if (trigger)
    {
        PhysicsManager* manager = GetPhysicsManagerPtr();
        m_Shape->SetFlag(PhysicsKit::kShapeDisableRaycasting, !(manager && manager->GetRaycastsHitTriggers()));
    }
    else
        m_Shape->SetFlag(PhysicsKit::kShapeDisableRaycasting, false);
    if (Rigidbody* body = GetAttachedRigidbody())
        body->UpdateMassDistribution();
}

void Collider::SetMaterial(PPtr<PhysicMaterial> material)
{
    if (!SupportsMaterial())
        ErrorStringObject(std::string("Setting the Material property is not supported for Colliders of type ") +
                              GetClassName() + ".",
                          GetInstanceID());
    // Stored before MaterialIndex is called, because that method reads the index from m_Material.
    m_Material = material;
    if (m_Shape)
        m_Shape->SetMaterial(MaterialIndex());
}

void Collider::UpdateRigidbodyMass()
{
    if (Rigidbody* body = GetAttachedRigidbody())
        body->UpdateMassDistribution();
}

// The shape gets its new skeleton before the old one is released, so it never refers to a released
// one. Without a body, or in mode 0, the present skeleton is left alone.
void Collider::UpdateCCDSkeleton()
{
    Rigidbody* body = GetAttachedRigidbody();
    if (!m_Shape || !body || body->GetCollisionDetectionMode() == 0)
        return;
    PhysicsKit::CCDSkeleton* old = m_Shape->GetCCDSkeleton();
    m_Shape->SetCCDSkeleton(CreateCCDSkeleton(0.5f));
    if (old)
        GetPhysicsSDK()->ReleaseCCDSkeleton(*old);
}

// The base has no geometry to build from. Null is a valid answer that callers store in the
// descriptor or the shape as it is.
PhysicsKit::CCDSkeleton* Collider::CreateCCDSkeleton(float)
{
    return nullptr;
}

// Queries ------------------------------------------------------------------------

AABB Collider::GetBounds()
{
    // Without a shape the result is a box of zero size at the transform's position, or at the
    // origin if there is no transform.
    if (!m_Shape)
    {
        Transform* transform = GetTransformPtr();
        return AABB(transform ? transform->GetPosition() : Vector3f::zero, Vector3f::zero);
    }
    const PhysicsKit::Bounds bounds = m_Shape->GetWorldBounds();
    const Vector3f low = FromKit(bounds.min), high = FromKit(bounds.max);
    // The kit gives corners while AABB takes a centre and half sizes: corners (1, 0, 0) and (3, 4,
    // 6) give centre (2, 2, 3) and extent (1, 2, 3).
    return AABB((low + high) * 0.5f, (high - low) * 0.5f);
}

void Collider::ClosestPointOnBounds(const Vector3f& position, Vector3f& point, float& squaredDistance)
{
    squaredDistance = INFINITY;
    if (!m_Shape)
    {
        Transform* transform = GetTransformPtr();
        point = transform ? transform->GetPosition() : Vector3f::zero;
        squaredDistance = SqrMagnitude(point - position);
        return;
    }
    const AABB box = GetBounds();
    const Vector3f low = box.GetMin(), high = box.GetMax();
    // Clamping each axis gives the nearest point of the box. For a box from (0, 0, 0) to (2, 2, 2)
    // and the position (5, 1, 1) that is (2, 1, 1), with a squared distance of 9. A position
    // inside the box is returned as it is, with distance 0.
    point = Vector3f(std::clamp(position.x, low.x, high.x), std::clamp(position.y, low.y, high.y),
                     std::clamp(position.z, low.z, high.z));
    squaredDistance = SqrMagnitude(point - position);
}

bool Collider::Raycast(const Ray& ray, float maxDistance, RaycastHit& hit)
{
    if (!m_Shape)
        return false;
    // The kit is given a finite length, so an endless ray becomes the longest one a float can
    // hold.
    if (maxDistance == INFINITY)
        maxDistance = FLT_MAX;
    PhysicsKit::Ray kitRay;
    kitRay.origin = ToKit(ray.m_Origin);
    kitRay.direction = ToKit(ray.m_Direction);
    PhysicsKit::RaycastHit kitHit;
    if (!m_Shape->Raycast(kitRay, maxDistance, 0xFFFFFFFFu, kitHit, false))
        return false;
    // The hit is filled in only after a successful test, so on false the caller's structure is
    // untouched.
    hit.point = FromKit(kitHit.worldImpact);
    hit.normal = FromKit(kitHit.worldNormal);
    hit.faceID = kitHit.faceID;
    hit.distance = kitHit.distance;
    hit.barycentricCoordinate = Vector2f(kitHit.u, kitHit.v);
    hit.collider = static_cast<Collider*>(kitHit.shape->userData);
    return true;
}

void RegisterColliderClass()
{
    RegisterClassImplementation(int(ClassID::Collider),
                                ClassCallbacks {RegisterClass_Collider, InitializeClass_Collider, nullptr, nullptr});
}
