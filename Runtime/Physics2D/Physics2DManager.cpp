/*
 * Advances the Box2D world by one fixed step, copies the resulting poses to the Transforms, and
 * blends poses between steps for display. FixedUpdate records the old poses, steps, walks the
 * depth buckets and only then sends contact messages; Interpolate later reads the recorded poses.
 * Both walk circular lists threaded through links inside the rigid bodies, and a dirty flag set by
 * AddRigidbody and RemoveRigidbody makes the next step rebuild the interpolation list from the
 * buckets. ContactFilter2D answers the library's questions about fixture pairs, consulting the
 * ignored pairs the manager keeps.
 */
#include "Runtime/Physics2D/Physics2DManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Math/VectorFunctions.h"
#include "Runtime/Interfaces/TimeInterface.h"
#include "Runtime/Physics2D/Box2DAdapter.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/ContactListener2D.h"
#include "Runtime/Physics2D/Physics2DModule.h"
#include "Runtime/Physics2D/Physics2DSettings.h"

namespace
{
// The list is circular: an empty head points at itself, so inserting needs no null checks and a
// walk ends on reaching the head again.
void MakeEmpty(Rigidbody2DLink& head)
{
    head.previous = head.next = &head;
    head.owner = nullptr;
}

void PushBack(Rigidbody2DLink& head, Rigidbody2DLink& link)
{
    // Unlinking comes first because the link may already be the tail of this very list, and
    // head.previous would then be the link itself.
    link.Unlink();
    link.previous = head.previous;
    link.next = &head;
    // The old tail is reached through head.previous, so this must run before head.previous is
    // overwritten.
    head.previous->next = &link;
    head.previous = &link;
}

// Unlinks every entry (the head stays an empty list).
void UnlinkAll(Rigidbody2DLink& head)
{
    while (head.next != &head)
        head.next->Unlink();
}

// An exponent of all ones: infinite or NaN.
bool IsNonFinite(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    // Sign and mantissa are masked off: 1.0f has the bits 0x3F800000 and fails the test, while
    // minus infinity, 0xFF800000, masks to 0x7F800000 and passes.
    return (bits & 0x7F800000u) == 0x7F800000u;
}

bool HasSimulatedBody(const Rigidbody2D& body)
{
    return body.GetBody() && Box2DAdapter::IsActive(body.GetBody());
}

Transform* TransformOf(const Rigidbody2D& body)
{
    Kavio::GameObject* gameObject = body.GetGameObjectPtr();
    return gameObject ? gameObject->QueryTransform() : nullptr;
}

// Sets the rigid body's Transform with its own notification ignored.
void SetTransformOf(Rigidbody2D& body, const Vector3f& position, const Quaternionf& rotation)
{
    Transform* transform = TransformOf(body);
    if (!transform)
        return;
    Rigidbody2D::InterpolationInfo& info = body.GetInterpolationInfo();
    // The flag is raised only around the write, after the early return, so a body without a
    // Transform never keeps it set.
    info.m_SettingTransform = true;
    transform->SetPositionAndRotation(position, rotation);
    info.m_SettingTransform = false;
}
} // namespace

// Reads both colliders, so callers must rule out null first. Ids 30 and 12 come back as 12, 30
// whichever way they are passed.
ColliderPair2D ColliderPair2D::Ordered(Collider2D* a, Collider2D* b)
{
    if (b->GetInstanceID() < a->GetInstanceID())
        std::swap(a, b);
    return ColliderPair2D {a, b};
}

// Hashing reads the colliders themselves, so a pair must leave the map while both are alive, and
// their ids must not change while it is stored.
size_t ColliderPair2DHash::operator()(const ColliderPair2D& pair) const
{
    // The cast to uint32_t stops a negative id from sign-extending over the other half: ids 1 and
    // -2 would give the key 0x00000001FFFFFFFE.
    const uint64_t first = uint32_t(pair.first->GetInstanceID());
    const uint64_t second = uint32_t(pair.second->GetInstanceID());
    return std::hash<uint64_t>()((first << 32) | second);
}

// ---- the contact filter ---------------------------------------------------------

bool ContactFilter2D::ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB)
{
    const bool dynamic =
        fixtureA->GetBody()->GetType() == b2_dynamicBody || fixtureB->GetBody()->GetType() == b2_dynamicBody;
    if (!dynamic && !fixtureA->IsSensor() && !fixtureB->IsSensor())
        return false;
    Collider2D* a = Box2DAdapter::GetUserData<Collider2D>(fixtureA);
    Collider2D* b = Box2DAdapter::GetUserData<Collider2D>(fixtureB);
    if (!a || !b || !a->GetEnabled() || !b->GetEnabled())
        return false;
    // Without settings, or when either collider has no game object, the layer test is skipped and
    // the pair goes on to the ignore lookup.
    if (Physics2DSettings* settings = GetPhysics2DSettings())
    {
        Kavio::GameObject* goA = a->GetGameObjectPtr();
        Kavio::GameObject* goB = b->GetGameObjectPtr();
        if (goA && goB && !settings->LayersCollide(int(goA->GetLayer()), int(goB->GetLayer())))
            return false;
    }
    Physics2DManager* manager = GetPhysics2DManager();
    return !(manager && manager->IsIgnoredPair(a, b));
}

// ---- the manager ----------------------------------------------------------------

Physics2DManager::Physics2DManager()
{
    for (Rigidbody2DLink& bucket : m_Buckets)
        MakeEmpty(bucket);
    MakeEmpty(m_InterpolationList);
    // The ids are gathered once, so a collider class registered after this point is not switched
    // by SetColliderTransformMessagesEnabled.
    Object::FindAllDerivedClasses(int(ClassID::Collider2D), m_ColliderClasses, true);
}

Physics2DManager::~Physics2DManager()
{
    // The links live inside the rigid bodies, which may outlive the manager; unlinking leaves none
    // of them pointing at a freed head.
    for (Rigidbody2DLink& bucket : m_Buckets)
        UnlinkAll(bucket);
    UnlinkAll(m_InterpolationList);
}

void Physics2DManager::AddRigidbody(Rigidbody2D& body)
{
    Transform* transform = TransformOf(body);
    // A body without a Transform counts as depth 0; depth 80 is cut to min(80, 63) = 63.
    const int depth = std::min(transform ? transform->GetHierarchyDepth() : 0, int(kDepthBuckets) - 1);
    PushBack(m_Buckets[depth], body.GetBucketLink());
    m_InterpolationListDirty = true;
}

void Physics2DManager::RemoveRigidbody(Rigidbody2D& body)
{
    body.GetBucketLink().Unlink();
    // The link leaves the interpolation list at once, so an Interpolate call before the next step
    // no longer reaches this body.
    body.GetInterpolationInfo().link.Unlink();
    m_InterpolationListDirty = true;
}

void Physics2DManager::SetMessageBit(int classID, bool supported)
{
    if (HasMessageHandler())
        GetMessageHandler().SetMessageCallback(classID, kTransformChanged.messageID, supported);
}

// The bits are set outright, not counted, so disabled stretches must not nest: the inner enable
// would end the outer one.
void Physics2DManager::SetColliderTransformMessagesEnabled(bool enabled)
{
    for (int classID : m_ColliderClasses)
        SetMessageBit(classID, enabled);
    m_ColliderTransformMessagesEnabled = enabled;
}

void Physics2DManager::FixedUpdate()
{
    b2World* world = GetPhysics2DWorld();
    if (!world)
        return;

    // This must precede Step, which overwrites the poses. The list is the one built by an earlier
    // step, so a body added since is not in it yet.
    for (Rigidbody2DLink* link = m_InterpolationList.next; link != &m_InterpolationList; link = link->next)
    {
        Rigidbody2D& body = *link->owner;
        if (!HasSimulatedBody(body))
            continue;
        if (body.GetInterpolation() != Rigidbody2D::kNoInterpolation)
            body.RecordPreviousPose();
        else
            body.GetInterpolationInfo().m_PoseValid = false;
    }

    Physics2DSettings* settings = GetPhysics2DSettings();
    const int velocityIterations = settings ? settings->GetVelocityIterations() : 8;
    const int positionIterations = settings ? settings->GetPositionIterations() : 3;
    world->Step(GetTimeInterface().GetFixedDeltaTime(), velocityIterations, positionIterations);

    // Switched off only after Step, and before the moves are finished and poses written below.
    SetColliderTransformMessagesEnabled(false);
    // The old list is emptied only now because the loop before the step needed it; the bucket walk
    // refills it in depth order.
    if (m_InterpolationListDirty)
        UnlinkAll(m_InterpolationList);
    for (Rigidbody2DLink& bucket : m_Buckets)
    {
        // The next link is read after the body is handled, so nothing done inside may take the
        // link out of its bucket.
        for (Rigidbody2DLink* link = bucket.next; link != &bucket; link = link->next)
        {
            Rigidbody2D& body = *link->owner;
            if (!HasSimulatedBody(body))
                continue;
            body.FinishMovePosition();
            body.FinishMoveRotation();
            if (m_InterpolationListDirty && body.GetInterpolation() != Rigidbody2D::kNoInterpolation)
            {
                // A rebuild clears the flag even for bodies recorded at the top of this step, and
                // Interpolate skips them until it is set again.
                body.GetInterpolationInfo().m_PoseValid = false;
                PushBack(m_InterpolationList, body.GetInterpolationInfo().link);
            }
            if (body.GetBody()->IsAwake())
                WritePose(body);
        }
    }
    m_InterpolationListDirty = false;
    // Back on before the contact messages, so Transforms moved by their receivers notify the
    // colliders again.
    SetColliderTransformMessagesEnabled(true);

    // The earlier value is restored rather than false, so a prohibition set by the caller stays in
    // force.
    const bool forbidden = IsImmediateDestroyForbidden();
    SetImmediateDestroyForbidden(true);
    GetContactListener2D().SendContactMessages();
    SetImmediateDestroyForbidden(forbidden);
}

void Physics2DManager::WritePose(Rigidbody2D& body)
{
    b2Body* b = body.GetBody();
    // One bad component is enough to reset the pose, and it happens before the position and angle
    // are read for the Transform.
    if (IsNonFinite(b->GetPosition().x) || IsNonFinite(b->GetPosition().y) || IsNonFinite(b->GetAngle()))
        body.ResetInvalidPose();
    Transform* transform = TransformOf(body);
    if (!transform)
        return;
    Vector3f position = transform->GetPosition();
    position.x = b->GetPosition().x;
    position.y = b->GetPosition().y;
    Vector3f euler = QuaternionToEuler(transform->GetRotation());
    // The body angle is in radians, as the Euler helpers expect. A body at (3, 4) with angle 1.5
    // and a Transform at z 7 gives position (3, 4, 7) and euler.z 1.5.
    euler.z = b->GetAngle();
    SetTransformOf(body, position, EulerToQuaternion(euler));
}

void Physics2DManager::Interpolate()
{
    // Leaving here, before any bit is cleared, means every path that clears the bits also reaches
    // the lines that set them again.
    if (m_InterpolationList.next == &m_InterpolationList)
        return;
    SetColliderTransformMessagesEnabled(false);
    SetMessageBit(int(ClassID::Rigidbody2D), false);

    TimeInterface& time = GetTimeInterface();
    const double now = time.GetFrameTime();
    const double fixed = time.GetFixedTime();
    const float step = time.GetFixedDeltaTime();
    for (Rigidbody2DLink* link = m_InterpolationList.next; link != &m_InterpolationList; link = link->next)
    {
        Rigidbody2D& body = *link->owner;
        Rigidbody2D::InterpolationInfo& info = body.GetInterpolationInfo();
        if (!HasSimulatedBody(body) || !info.m_PoseValid || body.GetInterpolation() == Rigidbody2D::kNoInterpolation ||
            !body.GetBody()->IsAwake())
            continue;
        Vector3f position;
        Quaternionf rotation;
        if (body.GetInterpolation() == Rigidbody2D::kInterpolate)
        {
            // With now 1.03, fixed 1.02 and step 0.02, t is 0.5, so a body that went from x 2 to x
            // 4 is shown at 3. Subtracting as doubles keeps precision when the times are large.
            const float t = std::clamp(float((now - fixed) / double(step)), 0.0f, 1.0f);
            position = LerpVector3f(info.m_Position, body.GetPosition3D(), t);
            rotation = Slerp(info.m_Rotation, body.GetRotation3D(), t);
        }
        else
        {
            // Unlike t above, dt is not clamped: 0.01 s at velocity (5, 0) moves x from 10 to
            // 10.05.
            const float dt = float(now - fixed);
            const Vector2f velocity = body.GetVelocity();
            position = body.GetPosition3D() + Vector3f(velocity.x * dt, velocity.y * dt, 0.0f);
            rotation = body.GetRotation3D();
            const float degreesPerSecond = body.GetAngularVelocity();
            if (std::fabs(degreesPerSecond) >= 1e-6f)
            {
                // At 90 degrees per second this is about 1.5708 radians, so a dt of 0.01 adds
                // about 0.0157 to the body angle.
                const float radiansPerSecond = degreesPerSecond * 0.017453292f;
                rotation = EulerToQuaternion(Vector3f(0.0f, 0.0f, body.GetBody()->GetAngle() + radiansPerSecond * dt));
            }
        }
        SetTransformOf(body, position, rotation);
    }

    SetMessageBit(int(ClassID::Rigidbody2D), true);
    SetColliderTransformMessagesEnabled(true);
}

// ---- ignored pairs ---------------------------------------------------------------

void Physics2DManager::IgnoreCollision(Collider2D* a, Collider2D* b, bool ignore)
{
    if (!a || !b || a == b)
        return;
    const ColliderPair2D pair = ColliderPair2D::Ordered(a, b);
    // The stored 1 is only a placeholder; lookups test whether the key is present.
    if (ignore)
        m_IgnoredPairs[pair] = 1;
    else
    {
        auto found = m_IgnoredPairs.find(pair);
        if (found == m_IgnoredPairs.end())
            return;
        m_IgnoredPairs.erase(found);
    }
    // The map is changed before this, so the filter answers with the new state when the pair is
    // tested again.
    pair.first->Refilter();
    pair.second->Refilter();
}

bool Physics2DManager::GetIgnoreCollision(Collider2D* a, Collider2D* b) const
{
    if (!a || !b || a == b)
        return false;
    return IsIgnoredPair(a, b);
}

bool Physics2DManager::IsIgnoredPair(Collider2D* a, Collider2D* b) const
{
    // The empty test spares the id reads and hashing in the usual filter call. Null must be ruled
    // out by the caller.
    return !m_IgnoredPairs.empty() && m_IgnoredPairs.count(ColliderPair2D::Ordered(a, b)) != 0;
}

void Physics2DManager::RemoveIgnoredPairs(Collider2D* collider)
{
    // Erasing returns the following iterator, so the loop header has no increment. The whole map
    // is walked because the collider may be either half of a key.
    for (auto it = m_IgnoredPairs.begin(); it != m_IgnoredPairs.end();)
        it = it->first.Names(collider) ? m_IgnoredPairs.erase(it) : std::next(it);
}

void Physics2DManager::SetColliderContactsState(Collider2D* collider, int state)
{
    GetContactListener2D().SetColliderContactsState(collider, state);
}

void Physics2DManager::RemoveColliderContacts(Collider2D* collider)
{
    GetContactListener2D().RemoveColliderContacts(collider);
}

// The depth indexes the array directly, so it must lie from 0 to 63.
std::vector<Rigidbody2D*> Physics2DManager::GetBucket(int depth) const
{
    std::vector<Rigidbody2D*> bodies;
    const Rigidbody2DLink& head = m_Buckets[depth];
    for (const Rigidbody2DLink* link = head.next; link != &head; link = link->next)
        bodies.push_back(link->owner);
    return bodies;
}

std::vector<Rigidbody2D*> Physics2DManager::GetInterpolationList() const
{
    std::vector<Rigidbody2D*> bodies;
    for (const Rigidbody2DLink* link = m_InterpolationList.next; link != &m_InterpolationList; link = link->next)
        bodies.push_back(link->owner);
    return bodies;
}
