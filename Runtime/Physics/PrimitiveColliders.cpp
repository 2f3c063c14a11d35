/*
 * Turns box, sphere, capsule and ray settings, together with the transform's lossy scale, into
 * shapes of the physics kit and keeps the two in step. Create fills a shape description from the
 * stored fields, and later setters and scale changes push new dimensions into the live shape.
 * Moves go through one shared routine that poses the shape relative to its rigid body, or poses
 * the static shape in the world when there is no body. Setters store their value even without a
 * shape, because Create reads the fields later. Capsules and rays compute their own world frame,
 * since their axis needs an extra turn.
 */
#include "Runtime/Physics/PrimitiveColliders.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/TransferKinds.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Physics/PhysicsKitLink.h"
#include "Runtime/Physics/Rigidbody.h"

namespace
{
// Floor for radii, heights and lengths, so that a zero scale or setting does not reach the kit as
// a zero size.
const float kMinimumDimension = 0.00001f;
// A change a setter forces (the transform itself did not move).
const int kForcedChange = int(0x80000000u);
// A world size: Create passes it on without applying the transform's scale.
const float kSweptTriggerRadius = 0.05f;

Transform* TransformOf(const Collider& collider)
{
    Kavio::GameObject* gameObject = collider.GetGameObjectPtr();
    return gameObject ? gameObject->QueryTransform() : nullptr;
}

// Mirrored objects have negative scales, but sizes must be positive: (-2, 1, 1) gives (2, 1, 1).
// Without a transform the scale counts as one.
Vector3f AbsoluteLossyScale(const Collider& collider)
{
    Transform* transform = TransformOf(collider);
    const Vector3f s = transform ? transform->GetWorldScaleLossy() : Vector3f(1.0f, 1.0f, 1.0f);
    return Vector3f(std::fabs(s.x), std::fabs(s.y), std::fabs(s.z));
}

// The shared transform-change pattern of the primitives: the base's
// re-attach (not for ray colliders), then the pose on the body's actor or
// of the static shape, then the dimensions for a scale change.
void PrimitiveTransformChanged(Collider& collider, int changeMask, bool reattach, bool updateMass)
{
    // The qualified name calls the base version directly; a virtual call would come back to the
    // override that called this function and recurse without end.
    if (reattach)
        collider.Collider::TransformChanged(changeMask);
    // Fetched after the base's call, so that if attaching replaces the shape, the new one is
    // posed.
    PhysicsKit::Shape* shape = collider.GetShape();
    Transform* transform = TransformOf(collider);
    if (!shape || !transform)
        return;
    // A shape on a rigid body is placed in the body's frame, because the actor belongs to the body
    // and may carry other shapes. Without a body the collider's world pose is applied.
    if (Rigidbody* body = collider.GetAttachedRigidbody())
    {
        PhysicsKit::Pose pose;
        Transform* bodyTransform = body->GetGameObject().QueryTransform();
        // When no valid relative pose comes out, the shape keeps its previous one.
        if (bodyTransform && collider.GetRelativeToRigidbodyPose(*transform, *bodyTransform, pose))
            shape->SetLocalPose(pose);
        // A collider on another object than the body may have shifted relative to it, so each
        // change updates the mass. On the body's own object a plain move carries both along, and
        // just a scale change or a setter's forced change counts.
        if (updateMass && (&body->GetGameObject() != collider.GetGameObjectPtr() ||
                           (changeMask & (kScaleChanged | kForcedChange))))
            collider.UpdateRigidbodyMass();
    }
    else
        collider.SetPoseFromTransform();
    if (changeMask & kScaleChanged)
        collider.ScaleChanged();
}

// A frame's pose (world position and rotation) in a body transform's frame.
bool RelativeToBody(const Vector3f& position, const Quaternionf& rotation, const Transform& bodyTransform,
                    PhysicsKit::Pose& pose)
{
    Vector3f bodyPosition;
    Quaternionf bodyRotation;
    bodyTransform.GetPositionAndRotation(bodyPosition, bodyRotation);
    // World space is brought into the body's frame by the inverse rotation: with an unrotated body
    // at (1, 0, 0), a frame at (3, 0, 0) becomes (2, 0, 0).
    const Quaternionf toBody = Inverse(bodyRotation);
    const PhysicsKit::Pose relative = KitPose(toBody * (position - bodyPosition), toBody * rotation);
    const float values[] = {relative.position.x, relative.position.y, relative.position.z, relative.rotation.x,
                            relative.rotation.y, relative.rotation.z, relative.rotation.w};
    // One bad component, for instance from a broken transform, rejects the whole pose. The output
    // is written after the loop, so on failure the caller's pose is untouched.
    for (float value : values)
        if (!std::isfinite(value))
        {
            ErrorString("Invalid parameter because it was infinity or nan.");
            return false;
        }
    pose = relative;
    return true;
}

// Expects three floats per point and three indices per triangle: the box passes 24 floats and 36
// indices, which makes 8 points and 12 triangles. Returns null when there is no SDK.
PhysicsKit::CCDSkeleton* MakeSkeleton(const std::vector<float>& points, const std::vector<uint32_t>& triangles)
{
    PhysicsKit::SDK* sdk = GetPhysicsSDK();
    if (!sdk)
        return nullptr;
    PhysicsKit::SimpleTriangleMesh mesh;
    mesh.numVertices = uint32_t(points.size() / 3);
    mesh.numTriangles = uint32_t(triangles.size() / 3);
    // The description points into the vectors, which callers build as temporaries. They live until
    // this call returns, so the description must not be kept beyond it.
    mesh.points = points.data();
    mesh.triangles = triangles.data();
    return sdk->CreateCCDSkeleton(mesh);
}

// The game object's own bounds (false and the defaults when it has none).
bool LocalBounds(const Collider& collider, AABB& bounds)
{
    Kavio::GameObject* gameObject = collider.GetGameObjectPtr();
    return gameObject && GetGameObjectLocalAABB(*gameObject, bounds);
}

template <class T>
void RegisterPrimitive(const char* name)
{
    // The base class has to be known before a class that names it as its parent is registered.
    EnsureClassRegistered(int(ClassID::Collider));
    Object::RegisterClass(int(T::kClassID), int(ClassID::Collider), name, int(sizeof(T)), ProduceObjectOfClass<T>,
                          false);
}
} // namespace

// BoxCollider --------------------------------------------------------------------

BoxCollider::BoxCollider(MemoryLabel label, ObjectCreationMode creationMode)
    : Collider(label, creationMode), m_Center(Vector3f::zero), m_Size(1.0f, 1.0f, 1.0f)
{
}

BoxCollider::~BoxCollider()
{
    // Called here while the object is still a BoxCollider: once the base destructor runs, virtual
    // calls no longer reach this class's overrides.
    Cleanup();
}

template <class TransferFunction>
void BoxCollider::Transfer(TransferFunction& transfer)
{
    // Comes before the version test below, which compares the data with it.
    transfer.SetVersion(2);
    Collider::Transfer(transfer);
    transfer.Align();
    if (!transfer.IsCurrentVersion())
    {
        // Older data kept half the size.
        Vector3f extents = m_Size * 0.5f;
        // Starts from half the present size, so if the data has no such field the size comes back
        // unchanged. Stored extents of 0.5 give a size of 1.
        transfer.Transfer(extents, "m_Extents");
        m_Size = extents * 2.0f;
    }
    else
        transfer.Transfer(m_Size, "m_Size", TransferMetaFlags(2048));
    transfer.Transfer(m_Center, "m_Center");
}

KAVIO_INSTANTIATE_TRANSFER(BoxCollider)
KAVIO_DEFINE_TRANSFER_REDIRECTS(BoxCollider)

void BoxCollider::Reset()
{
    // Sets fields alone and does not touch a live shape; ResetWithContext goes through the
    // setters, which do.
    Collider::Reset();
    m_Center = Vector3f::zero;
    m_Size = Vector3f(1.0f, 1.0f, 1.0f);
}

void BoxCollider::ResetWithContext()
{
    AABB bounds;
    if (LocalBounds(*this, bounds))
    {
        // The bounds hold half sizes, so an extent of (1, 2, 3) becomes a size of (2, 4, 6).
        SetSize(bounds.GetExtent() * 2.0f);
        SetCenter(bounds.GetCenter());
        return;
    }
    SetSize(Vector3f(1.0f, 1.0f, 1.0f));
    SetCenter(Vector3f::zero);
}

void BoxCollider::AwakeAfterLoad(AwakeFromLoadMode awakeMode)
{
    // Loading wrote straight into the fields. A shape that already exists is brought up to date by
    // passing the fields through their own setters; without one there is nothing to correct, as
    // Create reads the fields.
    if (m_Shape)
    {
        SetSize(m_Size);
        SetCenter(m_Center);
    }
    Collider::AwakeAfterLoad(awakeMode);
}

Vector3f BoxCollider::GetWorldHalfExtents() const
{
    const Vector3f s = AbsoluteLossyScale(*this);
    // The size itself may be negative too, hence the second absolute value: scale (-2, 1, 1) with
    // size (1, -1, 1) gives (1, 0.5, 0.5).
    return Vector3f(std::fabs(s.x * m_Size.x * 0.5f), std::fabs(s.y * m_Size.y * 0.5f), std::fabs(s.z * m_Size.z * 0.5f));
}

void BoxCollider::Create(Rigidbody* ignore)
{
    // Allows Create to be called again: the old shape is released before a new one is built.
    if (m_Shape)
        Cleanup();
    PhysicsKit::ShapeDesc desc;
    desc.type = PhysicsKit::kShapeBox;
    desc.dimensions = ToKit(GetWorldHalfExtents());
    FinalizeCreate(desc, true, ignore);
}

void BoxCollider::ScaleChanged()
{
    if (!m_Shape)
        return;
    m_Shape->SetDimensions(ToKit(GetWorldHalfExtents()));
    // The skeleton is made from the world half extents, so it is outdated as soon as they change.
    UpdateCCDSkeleton();
}

bool BoxCollider::GetRelativeToRigidbodyPose(const Transform& colliderTransform, const Transform& bodyTransform,
                                             PhysicsKit::Pose& pose)
{
    // Passing the centre makes the pose that of the box's middle, not of the transform's origin.
    return ComputeRelativePose(colliderTransform, bodyTransform, &m_Center, pose);
}

void BoxCollider::TransformChanged(int changeMask)
{
    PrimitiveTransformChanged(*this, changeMask, true, true);
}

void BoxCollider::SetPoseFromTransform()
{
    SetShapeGlobalPose(m_Center);
}

PhysicsKit::CCDSkeleton* BoxCollider::CreateCCDSkeleton(float scale)
{
    const Vector3f h = GetWorldHalfExtents() * scale;
    const float x = h.x, y = h.y, z = h.z;
    // The points are the eight corners. An index adds 4 for negative x, 2 for positive y and 1 for
    // positive z, so corner 6 is (-x, y, -z). The triangle list refers to this order, two
    // triangles a face, and must change with it.
    return MakeSkeleton({x, -y, -z, x, -y, z, x, y, -z, x, y, z, -x, -y, -z, -x, -y, z, -x, y, -z, -x, y, z},
                        {0, 1, 3, 0, 3, 2, 3, 7, 6, 3, 6, 2, 1, 5, 7, 1, 7, 3, 4, 6, 7, 4, 7, 5, 1, 0, 4, 5, 1, 4, 4, 0, 2,
                         4, 2, 6});
}

void BoxCollider::SetSize(const Vector3f& size)
{
    m_Size = size;
    if (!m_Shape)
        return;
    // The shape gets its new dimensions before the mass is updated, so that the mass can follow
    // the new size.
    m_Shape->SetDimensions(ToKit(GetWorldHalfExtents()));
    UpdateRigidbodyMass();
    UpdateCCDSkeleton();
}

void BoxCollider::SetCenter(const Vector3f& center)
{
    m_Center = center;
    if (m_Shape)
        TransformChanged(kPositionChanged | kRotationChanged | kForcedChange);
}

// SphereCollider -------------------------------------------------------------------

SphereCollider::SphereCollider(MemoryLabel label, ObjectCreationMode creationMode)
    : Collider(label, creationMode), m_Radius(0.5f), m_Center(Vector3f::zero)
{
}

SphereCollider::~SphereCollider()
{
    Cleanup();
}

template <class TransferFunction>
void SphereCollider::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    Collider::Transfer(transfer);
    transfer.Align();
    transfer.Transfer(m_Radius, "m_Radius", TransferMetaFlags(2048));
    transfer.Transfer(m_Center, "m_Center");
}

KAVIO_INSTANTIATE_TRANSFER(SphereCollider)
KAVIO_DEFINE_TRANSFER_REDIRECTS(SphereCollider)

void SphereCollider::Reset()
{
    Collider::Reset();
    m_Radius = 0.5f;
    m_Center = Vector3f::zero;
}

void SphereCollider::ResetWithContext()
{
    AABB bounds;
    if (LocalBounds(*this, bounds))
    {
        const Vector3f& e = bounds.GetExtent();
        // The largest half size wins: extents (1, 2, 3) give radius 3. The sphere reaches the
        // bounds along their longest axis, while the corners of a cube would stick out.
        SetRadius(std::max(e.x, std::max(e.y, e.z)));
        SetCenter(bounds.GetCenter());
        return;
    }
    SetRadius(0.5f);
    SetCenter(Vector3f::zero);
}

void SphereCollider::AwakeAfterLoad(AwakeFromLoadMode awakeMode)
{
    if (m_Shape)
    {
        SetRadius(m_Radius);
        SetCenter(m_Center);
    }
    Collider::AwakeAfterLoad(awakeMode);
}

float SphereCollider::GetWorldRadius() const
{
    const Vector3f s = AbsoluteLossyScale(*this);
    // A sphere cannot be stretched, so the largest axis scale applies to all directions: radius
    // 0.5 under scale (1, -3, 2) becomes 1.5. The absolute value covers a negative radius.
    return std::max(std::fabs(m_Radius * std::max(s.x, std::max(s.y, s.z))), kMinimumDimension);
}

// Computed from the transform and the radius, so it follows the transform even where the shape's
// pose differs. Without a shape or a transform the base's answer is used.
AABB SphereCollider::GetBounds()
{
    Transform* transform = TransformOf(*this);
    if (!m_Shape || !transform)
        return Collider::GetBounds();
    const float r = GetWorldRadius();
    return AABB(transform->TransformPoint(m_Center), Vector3f(r, r, r));
}

void SphereCollider::Create(Rigidbody* ignore)
{
    if (m_Shape)
        Cleanup();
    PhysicsKit::ShapeDesc desc;
    desc.type = PhysicsKit::kShapeSphere;
    desc.radius = GetWorldRadius();
    FinalizeCreate(desc, true, ignore);
}

void SphereCollider::ScaleChanged()
{
    if (!m_Shape)
        return;
    // A scale change can leave this radius as it was, when the largest axis keeps its value.
    m_Shape->SetRadius(GetWorldRadius());
    UpdateCCDSkeleton();
}

bool SphereCollider::GetRelativeToRigidbodyPose(const Transform& colliderTransform, const Transform& bodyTransform,
                                                PhysicsKit::Pose& pose)
{
    return ComputeRelativePose(colliderTransform, bodyTransform, &m_Center, pose);
}

void SphereCollider::TransformChanged(int changeMask)
{
    PrimitiveTransformChanged(*this, changeMask, true, true);
}

void SphereCollider::SetPoseFromTransform()
{
    SetShapeGlobalPose(m_Center);
}

PhysicsKit::CCDSkeleton* SphereCollider::CreateCCDSkeleton(float scale)
{
    const float x = GetWorldRadius() * scale;
    // An octahedron: six points on the sphere, one at each end of each axis, joined by eight
    // triangles. It lies inside the sphere and touches it at those points.
    return MakeSkeleton({0, -x, 0, -x, 0, 0, 0, 0, -x, x, 0, 0, 0, 0, x, 0, x, 0},
                        {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1, 5, 2, 1, 5, 3, 2, 5, 4, 3, 5, 1, 4});
}

void SphereCollider::SetRadius(float radius)
{
    m_Radius = radius;
    if (!m_Shape)
        return;
    m_Shape->SetRadius(GetWorldRadius());
    UpdateRigidbodyMass();
    UpdateCCDSkeleton();
}

void SphereCollider::SetCenter(const Vector3f& center)
{
    m_Center = center;
    // Goes through the same path as a real move, so both the attached and the static case are
    // handled in one place.
    if (m_Shape)
        TransformChanged(kPositionChanged | kRotationChanged | kForcedChange);
}

// CapsuleCollider --------------------------------------------------------------------

CapsuleCollider::CapsuleCollider(MemoryLabel label, ObjectCreationMode creationMode)
    : Collider(label, creationMode), m_Radius(0.5f), m_Height(1.0f), m_Direction(1), m_Center(Vector3f::zero)
{
}

CapsuleCollider::~CapsuleCollider()
{
    Cleanup();
}

template <class TransferFunction>
void CapsuleCollider::Transfer(TransferFunction& transfer)
{
    Collider::Transfer(transfer);
    transfer.Align();
    transfer.Transfer(m_Radius, "m_Radius", TransferMetaFlags(2048));
    transfer.Transfer(m_Height, "m_Height", TransferMetaFlags(2048));
    // 0 lays the capsule along x and 2 along z; GetWorldFrame takes any other value as y.
    transfer.Transfer(m_Direction, "m_Direction");
    transfer.Transfer(m_Center, "m_Center");
}

KAVIO_INSTANTIATE_TRANSFER(CapsuleCollider)
KAVIO_DEFINE_TRANSFER_REDIRECTS(CapsuleCollider)

void CapsuleCollider::Reset()
{
    Collider::Reset();
    m_Radius = 0.5f;
    m_Height = 1.0f;
    m_Direction = 1;
    m_Center = Vector3f::zero;
}

void CapsuleCollider::ResetWithContext()
{
    AABB bounds;
    if (LocalBounds(*this, bounds))
    {
        const Vector3f& e = bounds.GetExtent();
        // Measures an upright capsule: extents (0.5, 1, 0.25) give radius 0.5 and a full height of
        // 2. The direction is not changed here.
        SetRadius(std::max(e.x, e.z));
        SetHeight(2.0f * e.y);
        SetCenter(bounds.GetCenter());
        return;
    }
    SetRadius(0.5f);
    SetHeight(1.0f);
    SetCenter(Vector3f::zero);
}

void CapsuleCollider::AwakeAfterLoad(AwakeFromLoadMode awakeMode)
{
    if (m_Shape)
    {
        SetRadius(m_Radius);
        SetHeight(m_Height);
        SetCenter(m_Center);
        TransformChanged(kForcedChange);
    }
    Collider::AwakeAfterLoad(awakeMode);
}

// The height uses s.y and the radius the larger of s.x and s.z, whatever
// the direction.
float CapsuleCollider::GetWorldRadius() const
{
    const Vector3f s = AbsoluteLossyScale(*this);
    return std::max(m_Radius * std::max(s.x, s.z), kMinimumDimension);
}

float CapsuleCollider::GetWorldCylinderHeight() const
{
    const Vector3f s = AbsoluteLossyScale(*this);
    const float r = m_Radius * std::max(s.x, s.z);
    const float height = std::max(std::fabs(m_Height * s.y), kMinimumDimension);
    // The kit wants the straight part without the two round caps. At scale one, height 2 and
    // radius 0.5 leave 1; height 1 with the same radius leaves nothing, so the floor applies and
    // the shape is practically a sphere.
    return std::max(height - 2.0f * r, kMinimumDimension);
}

void CapsuleCollider::GetWorldFrame(Vector3f& position, Quaternionf& rotation) const
{
    // The kit's capsule runs along its local y: a quarter turn about z lays
    // it along x, one about x along z; a half turn about x keeps it on y.
    const float half = 0.70710678f;
    // The constant is the sine and cosine of 45 degrees, half of the quarter turn. Whether an end
    // points to plus or minus does not matter, as a capsule is the same from both ends.
    const Quaternionf local = m_Direction == 0   ? Quaternionf(0.0f, 0.0f, half, half)
                              : m_Direction == 2 ? Quaternionf(half, 0.0f, 0.0f, half)
                                                 : Quaternionf(1.0f, 0.0f, 0.0f, 0.0f);
    Transform* transform = TransformOf(*this);
    position = transform ? transform->TransformPoint(m_Center) : m_Center;
    // The axis turn stands on the right, so it is applied first and the object's own rotation
    // after it.
    rotation = (transform ? transform->GetRotation() : Quaternionf()) * local;
}

AABB CapsuleCollider::GetBounds()
{
    if (!m_Shape)
        return Collider::GetBounds();
    Vector3f position;
    Quaternionf rotation;
    GetWorldFrame(position, rotation);
    const float h = GetWorldCylinderHeight(), r = GetWorldRadius();
    // The two points are the centres of the round caps. The box around them grown by the radius on
    // all sides encloses the capsule at any rotation: upright at the origin with h 1 and r 0.5,
    // its half sizes are (0.5, 1, 0.5).
    const Vector3f a = position + rotation * Vector3f(0.0f, h * 0.5f, 0.0f);
    const Vector3f b = position + rotation * Vector3f(0.0f, -h * 0.5f, 0.0f);
    const Vector3f low(std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z));
    const Vector3f high(std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z));
    return AABB((low + high) * 0.5f, (high - low) * 0.5f + Vector3f(r, r, r));
}

void CapsuleCollider::Create(Rigidbody* ignore)
{
    if (m_Shape)
        Cleanup();
    PhysicsKit::ShapeDesc desc;
    desc.type = PhysicsKit::kShapeCapsule;
    desc.radius = GetWorldRadius();
    desc.height = GetWorldCylinderHeight();
    FinalizeCreate(desc, true, ignore);
}

void CapsuleCollider::ScaleChanged()
{
    if (!m_Shape)
        return;
    m_Shape->SetRadius(GetWorldRadius());
    m_Shape->SetHeight(GetWorldCylinderHeight());
    UpdateCCDSkeleton();
}

// The collider's transform is left unnamed because GetWorldFrame looks it up itself and adds the
// axis turn, which the pose must include.
bool CapsuleCollider::GetRelativeToRigidbodyPose(const Transform&, const Transform& bodyTransform,
                                                 PhysicsKit::Pose& pose)
{
    Vector3f position;
    Quaternionf rotation;
    GetWorldFrame(position, rotation);
    return RelativeToBody(position, rotation, bodyTransform, pose);
}

void CapsuleCollider::TransformChanged(int changeMask)
{
    PrimitiveTransformChanged(*this, changeMask, true, true);
}

void CapsuleCollider::SetPoseFromTransform()
{
    if (!m_Shape)
        return;
    Vector3f position;
    Quaternionf rotation;
    GetWorldFrame(position, rotation);
    // The shared routine comes here when there is no rigid body, so the shape's actor itself can
    // be moved.
    PhysicsKit::Actor& actor = m_Shape->GetActor();
    actor.SetGlobalPosition(ToKit(position));
    actor.SetGlobalOrientation(ToKit(rotation));
}

PhysicsKit::CCDSkeleton* CapsuleCollider::CreateCCDSkeleton(float scale)
{
    const float r = GetWorldRadius() * scale, h = GetWorldCylinderHeight() * scale;
    return MakeSkeleton({0, -(r + h), 0, -r, -h, 0, 0, -h, -r, r, -h, 0, 0, -h, r,
                         -r, h, 0, 0, h, -r, r, h, 0, 0, h, r, 0, r + h, 0},
                        {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1, 1, 5, 6, 1, 6, 2, 2, 6, 7, 2, 7, 3,
                         3, 7, 8, 3, 8, 4, 4, 8, 5, 4, 5, 1, 9, 6, 5, 9, 7, 6, 9, 8, 7, 9, 5, 8});
}

void CapsuleCollider::SetRadius(float radius)
{
    m_Radius = radius;
    if (!m_Shape)
        return;
    m_Shape->SetRadius(GetWorldRadius());
    UpdateRigidbodyMass();
    UpdateCCDSkeleton();
}

void CapsuleCollider::SetHeight(float height)
{
    m_Height = height;
    if (!m_Shape)
        return;
    // The stored height includes the caps, while the shape takes the cylinder part, so the value
    // has to be converted again.
    m_Shape->SetHeight(GetWorldCylinderHeight());
    UpdateRigidbodyMass();
    UpdateCCDSkeleton();
}

void CapsuleCollider::SetDirection(int direction)
{
    // Stored first, because the transform change below reads it through GetWorldFrame. Without a
    // shape, the shared routine stops after the base's part.
    m_Direction = direction;
    TransformChanged(kForcedChange);
}

void CapsuleCollider::SetCenter(const Vector3f& center)
{
    m_Center = center;
    if (m_Shape)
        TransformChanged(kPositionChanged | kRotationChanged | kForcedChange);
}

// RaycastCollider ----------------------------------------------------------------------

RaycastCollider::RaycastCollider(MemoryLabel label, ObjectCreationMode creationMode)
    : Collider(label, creationMode), m_Center(Vector3f::zero), m_Length(1.0f)
{
}

RaycastCollider::~RaycastCollider()
{
    Cleanup();
}

template <class TransferFunction>
void RaycastCollider::Transfer(TransferFunction& transfer)
{
    Collider::Transfer(transfer);
    transfer.Align();
    transfer.Transfer(m_Center, "m_Center", TransferMetaFlags(2048));
    transfer.Transfer(m_Length, "m_Length", TransferMetaFlags(2048));
}

KAVIO_INSTANTIATE_TRANSFER(RaycastCollider)
KAVIO_DEFINE_TRANSFER_REDIRECTS(RaycastCollider)

void RaycastCollider::Reset()
{
    Collider::Reset();
    m_Center = Vector3f::zero;
    m_Length = 1.0f;
}

void RaycastCollider::ResetWithContext()
{
    AABB bounds;
    if (LocalBounds(*this, bounds))
    {
        SetLength(bounds.GetExtent().y);
        SetCenter(bounds.GetCenter());
        return;
    }
    SetLength(1.0f);
    SetCenter(Vector3f::zero);
}

void RaycastCollider::AwakeAfterLoad(AwakeFromLoadMode awakeMode)
{
    if (m_Shape)
    {
        SetLength(m_Length);
        // Also brings the pose in line with the loaded length, because the ray's frame depends on
        // both.
        SetCenter(m_Center);
    }
    Collider::AwakeAfterLoad(awakeMode);
}

float RaycastCollider::GetWorldLength() const
{
    const Vector3f s = AbsoluteLossyScale(*this);
    // Scaled by y alone, since the ray runs along the object's own y axis. A negative length
    // counts by its size.
    return std::max(std::fabs(m_Length * s.y), kMinimumDimension);
}

void RaycastCollider::GetWorldFrame(Vector3f& position, Quaternionf& rotation) const
{
    Transform* transform = TransformOf(*this);
    // A capsule is placed by its middle, so that middle goes half a length below the centre: with
    // centre zero and length 2 it is at (0, -1, 0), and the ray runs from 0 down to -2. The offset
    // is in local units; TransformPoint applies the scale.
    const Vector3f local = m_Center - Vector3f(0.0f, m_Length * 0.5f, 0.0f);
    position = transform ? transform->TransformPoint(local) : local;
    // The half turn about x makes the shape's y axis point down, along the ray.
    rotation = (transform ? transform->GetRotation() : Quaternionf()) * Quaternionf(1.0f, 0.0f, 0.0f, 0.0f);
}

void RaycastCollider::Create(Rigidbody* ignore)
{
    if (m_Shape)
        Cleanup();
    PhysicsKit::ShapeDesc desc;
    desc.type = PhysicsKit::kShapeCapsule;
    // Marks the capsule as a swept shape, which sets the ray apart from an ordinary capsule of the
    // same type.
    desc.capsuleFlags = PhysicsKit::kCapsuleSweptShape;
    desc.height = GetWorldLength();
    // A ray made as a trigger gets a body a trigger can meet.
    desc.radius = m_IsTrigger ? kSweptTriggerRadius : kMinimumDimension;
    FinalizeCreate(desc, true, ignore);
}

void RaycastCollider::ScaleChanged()
{
    // The radius does not depend on the scale, so the height is all there is to refresh.
    if (m_Shape)
        m_Shape->SetHeight(GetWorldLength());
}

bool RaycastCollider::GetRelativeToRigidbodyPose(const Transform&, const Transform& bodyTransform,
                                                 PhysicsKit::Pose& pose)
{
    Vector3f position;
    Quaternionf rotation;
    GetWorldFrame(position, rotation);
    return RelativeToBody(position, rotation, bodyTransform, pose);
}

void RaycastCollider::TransformChanged(int changeMask)
{
    // The two false values leave out the base's re-attach and the mass update, so moving a ray
    // does not alter the mass of its body through this path.
    PrimitiveTransformChanged(*this, changeMask, false, false);
}

void RaycastCollider::SetPoseFromTransform()
{
    if (!m_Shape)
        return;
    Vector3f position;
    Quaternionf rotation;
    GetWorldFrame(position, rotation);
    PhysicsKit::Actor& actor = m_Shape->GetActor();
    actor.SetGlobalPosition(ToKit(position));
    actor.SetGlobalOrientation(ToKit(rotation));
}

void RaycastCollider::SetLength(float length)
{
    m_Length = length;
    if (m_Shape)
        m_Shape->SetHeight(GetWorldLength());
}

void RaycastCollider::SetCenter(const Vector3f& center)
{
    m_Center = center;
    // No forced bit here, unlike the other primitives: its use in the shared routine is the mass
    // update, which rays leave out.
    if (m_Shape)
        TransformChanged(kPositionChanged | kRotationChanged);
}

// Hands over a callback; the class itself is registered when that callback runs, which lets
// RegisterPrimitive bring in the base class first.
void RegisterBoxColliderClass()
{
    RegisterClassImplementation(int(ClassID::BoxCollider),
                                ClassCallbacks {[] { RegisterPrimitive<BoxCollider>("BoxCollider"); }, nullptr, nullptr, nullptr});
}

void RegisterSphereColliderClass()
{
    RegisterClassImplementation(int(ClassID::SphereCollider),
                                ClassCallbacks {[] { RegisterPrimitive<SphereCollider>("SphereCollider"); }, nullptr,
                                                nullptr, nullptr});
}

void RegisterCapsuleColliderClass()
{
    RegisterClassImplementation(int(ClassID::CapsuleCollider),
                                ClassCallbacks {[] { RegisterPrimitive<CapsuleCollider>("CapsuleCollider"); }, nullptr,
                                                nullptr, nullptr});
}

// The ray registers under Collider like the solid primitives, so their differences lie in the
// overrides, not in the registration.
void RegisterRaycastColliderClass()
{
    RegisterClassImplementation(int(ClassID::RaycastCollider),
                                ClassCallbacks {[] { RegisterPrimitive<RaycastCollider>("RaycastCollider"); }, nullptr,
                                                nullptr, nullptr});
}
