/*
 * Links an obstacle to the crowd's local avoidance and to mesh carving, and keeps both informed as
 * it changes. Transform changes reach the crowd at once, but for carving they only set change
 * flags. NeedsCarveUpdate weighs those flags against the last captured pose, and CaptureCarveShape
 * records a new pose and clears them. The list index, crowd handle and carving index each use -1
 * for "not registered", and the methods test them before acting.
 */
#include "Runtime/Navigation/NavMeshObstacle.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/TransferKinds.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Navigation/NavMeshCarving.h"
#include "Runtime/Navigation/NavMeshManager.h"

namespace
{
const float kObstacleMinimumSize = 0.00001f;

// Looked up on every use and not cached, because the manager destroys its crowd when the mesh goes
// away.
CrowdManager* ObstacleCrowd()
{
    NavMeshManager* manager = GetNavMeshManager();
    return manager ? manager->GetCrowd() : nullptr;
}

void OnObstacleTransformChanged(Object* receiver, int, MessageData& data)
{
    static_cast<NavMeshObstacle*>(receiver)->OnTransformChanged(int(data.value));
}

void OnObstacleVelocityChange(Object* receiver, int, MessageData& data)
{
    // The message value carries the address of a vector; a null one leaves the velocity as it was.
    if (const Vector3f* velocity = reinterpret_cast<const Vector3f*>(data.value))
        static_cast<NavMeshObstacle*>(receiver)->OnDidVelocityChange(*velocity);
}
} // namespace

NavMeshObstacle::NavMeshObstacle(MemoryLabel label, ObjectCreationMode creationMode)
    : Behaviour(label, creationMode), m_Radius(0.5f), m_Height(2.0f), m_MoveThreshold(0.0f), m_Carve(false),
      m_Velocity(0.0f, 0.0f, 0.0f), m_LastCarvedPosition(0.0f, 0.0f, 0.0f), m_LastCarvedScale(0.0f, 0.0f, 0.0f)
{
}

// Destroyed while listed: out of the crowd, the list and the carving.
NavMeshObstacle::~NavMeshObstacle()
{
    if (m_ManagerIndex != -1 || IsInCrowd() || m_CarvingIndex != -1)
        NavMeshObstacle::RemoveFromManager();
}

// Writes the members directly, so nothing is sent to the crowd or the carving from here.
void NavMeshObstacle::Reset()
{
    Behaviour::Reset();
    m_Carve = false;
    m_Radius = 0.5f;
    m_Height = 2.0f;
    m_MoveThreshold = 0.0f;
}

void NavMeshObstacle::CheckConsistency()
{
    Behaviour::CheckConsistency();
    m_Radius = std::max(m_Radius, kObstacleMinimumSize);
    m_Height = std::max(m_Height, kObstacleMinimumSize);
    // The negated test also catches NaN, which a plain "less than 0" would let through.
    if (!(m_MoveThreshold >= 0.0f))
        m_MoveThreshold = 0.0f;
}

// Fits the cylinder to the local bounds, measured from the object's origin to the upper corner.
// Bounds centred on the origin with extents (0.5, 1, 0.25) give radius 0.5 and height 2. The
// setters are used so that an obstacle already in the crowd is resized too.
void NavMeshObstacle::ResetWithContext()
{
    AABB bounds;
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject && GetGameObjectLocalAABB(*gameObject, bounds))
    {
        const Vector3f m = bounds.GetCenter() + bounds.GetExtent();
        SetRadius(std::max(m.x, m.z));
        SetHeight(2.0f * m.y);
        return;
    }
    SetRadius(0.5f);
    SetHeight(2.0f);
}

template <class TransferFunction>
void NavMeshObstacle::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    transfer.Transfer(m_Radius, "m_Radius");
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_MoveThreshold, "m_MoveThreshold");
    transfer.Transfer(m_Carve, "m_Carve");
}

KAVIO_INSTANTIATE_TRANSFER(NavMeshObstacle)
KAVIO_DEFINE_TRANSFER_REDIRECTS(NavMeshObstacle)

void NavMeshObstacle::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Behaviour::AwakeAfterLoad(mode);
    // The loaded m_Carve may differ from the current registration. This runs before the crowd
    // update below because it can make the obstacle join or leave the crowd.
    if (m_ManagerIndex != -1)
        UpdateCarvingRegistration();
    if (ObstacleCrowd() && IsInCrowd())
        SendStateToCrowd();
}

Vector3f NavMeshObstacle::GetScaledExtents() const
{
    GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject ? gameObject->QueryTransform() : nullptr;
    const Vector3f s = transform ? transform->GetWorldScaleLossy() : Vector3f(1.0f, 1.0f, 1.0f);
    // The wider horizontal axis wins and mirrored scales count by size: radius 0.5 and height 2
    // under scale (2, 1, -3) give (1.5, 2, 1.5).
    const float r = m_Radius * std::max(std::fabs(s.x), std::fabs(s.z));
    const float h = m_Height * std::fabs(s.y);
    return Vector3f(r, h, r);
}

void NavMeshObstacle::SendStateToCrowd()
{
    CrowdManager* crowd = ObstacleCrowd();
    if (!crowd || !IsInCrowd())
        return;
    const Vector3f extents = GetScaledExtents();
    crowd->SetObstaclePosition(m_CrowdHandle, GetWorldPosition());
    crowd->SetObstacleVelocity(m_CrowdHandle, m_Velocity);
    crowd->SetObstacleExtents(m_CrowdHandle, extents.x, extents.y);
}

void NavMeshObstacle::AddToCrowd()
{
    NavMeshManager* manager = GetNavMeshManager();
    CrowdManager* crowd = ObstacleCrowd();
    if (!manager || !manager->GetNavMeshQuery() || !crowd || IsInCrowd())
        return;
    if (!crowd->AddObstacle(&m_CrowdHandle))
    {
        // With the handle back at -1, IsInCrowd stays false and a later mesh load tries again.
        m_CrowdHandle = -1;
        return;
    }
    SendStateToCrowd();
}

void NavMeshObstacle::LeaveCrowd()
{
    if (IsInCrowd())
        if (CrowdManager* crowd = ObstacleCrowd())
            crowd->RemoveObstacle(&m_CrowdHandle);
    // Cleared even when there is no crowd to tell, so no handle outlives the crowd it came from.
    m_CrowdHandle = -1;
}

void NavMeshObstacle::AddToManager()
{
    if (NavMeshManager* manager = GetNavMeshManager())
        manager->AddObstacle(this, &m_ManagerIndex);
    // A carving obstacle is not added here, since agents avoid it through the cut mesh.
    if (!m_Carve)
        AddToCrowd();
    UpdateCarvingRegistration();
}

void NavMeshObstacle::RemoveFromManager()
{
    LeaveCrowd();
    NavMeshManager* manager = GetNavMeshManager();
    if (manager)
        manager->RemoveObstacle(&m_ManagerIndex);
    if (m_CarvingIndex != -1 && manager && manager->GetCarving())
        manager->GetCarving()->RemoveObstacle(*this);
    // Reset last, and also when no manager or carving was there to be told.
    m_CarvingIndex = -1;
}

// Compares the wanted state, m_Carve, with the actual one, m_CarvingIndex, and switches only when
// they differ, so repeated calls do not register twice. Without a carving state it returns with
// nothing changed.
void NavMeshObstacle::UpdateCarvingRegistration()
{
    NavMeshManager* manager = GetNavMeshManager();
    NavMeshCarving* carving = manager ? manager->GetCarving() : nullptr;
    if (!carving)
        return;
    if (m_Carve && m_CarvingIndex == -1)
    {
        carving->AddObstacle(*this);
        LeaveCrowd();
    }
    else if (!m_Carve && m_CarvingIndex != -1)
    {
        carving->RemoveObstacle(*this);
        AddToCrowd();
    }
    // Set even when no switch took place, because callers also come here after a load that may
    // have changed the shape.
    m_ChangeFlags |= kForceRecarve;
}

void NavMeshObstacle::OnTransformChanged(int changeMask)
{
    // The flags accumulate until the next capture. They are recorded before the crowd check
    // because a carving obstacle normally has no crowd handle and would otherwise miss them.
    if (changeMask & kPositionChanged)
        m_ChangeFlags |= kChangedPosition;
    if (changeMask & kRotationChanged)
        m_ChangeFlags |= kChangedRotation;
    if (changeMask & kScaleChanged)
        m_ChangeFlags |= kChangedScale;
    CrowdManager* crowd = ObstacleCrowd();
    if (!crowd || !IsInCrowd())
        return;
    if (changeMask & kPositionChanged)
        crowd->SetObstaclePosition(m_CrowdHandle, GetWorldPosition());
    if (changeMask & kScaleChanged)
    {
        const Vector3f extents = GetScaledExtents();
        crowd->SetObstacleExtents(m_CrowdHandle, extents.x, extents.y);
    }
}

void NavMeshObstacle::SetRadius(float radius)
{
    // Stored before the crowd call, because GetScaledExtents reads the member; the crowd receives
    // the scaled size, not the raw radius.
    m_Radius = std::max(radius, kObstacleMinimumSize);
    if (CrowdManager* crowd = ObstacleCrowd(); crowd && IsInCrowd())
    {
        const Vector3f extents = GetScaledExtents();
        crowd->SetObstacleExtents(m_CrowdHandle, extents.x, extents.y);
    }
}

void NavMeshObstacle::SetHeight(float height)
{
    m_Height = std::max(height, kObstacleMinimumSize);
    if (CrowdManager* crowd = ObstacleCrowd(); crowd && IsInCrowd())
    {
        const Vector3f extents = GetScaledExtents();
        crowd->SetObstacleExtents(m_CrowdHandle, extents.x, extents.y);
    }
}

void NavMeshObstacle::SetVelocity(const Vector3f& velocity)
{
    // Kept outside the crowd as well, so SendStateToCrowd can pass it on when the obstacle joins.
    m_Velocity = velocity;
    if (CrowdManager* crowd = ObstacleCrowd(); crowd && IsInCrowd())
        crowd->SetObstacleVelocity(m_CrowdHandle, velocity);
}

void NavMeshObstacle::SetCarving(bool carve)
{
    if (carve == m_Carve)
        return;
    m_Carve = carve;
    UpdateCarvingRegistration();
}

// Leaves the flags and the last carved pose alone when the answer is false, so small steps add up.
// With a threshold of 1, moves of 0.4 along one line give 0.4, 0.8 and then 1.2, and the third one
// triggers.
bool NavMeshObstacle::NeedsCarveUpdate() const
{
    if (m_ChangeFlags == 0)
        return false;
    // Tested before the transform is looked up, so a forced recarve works without one.
    if (m_ChangeFlags & kForceRecarve)
        return true;
    GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject ? gameObject->QueryTransform() : nullptr;
    if (!transform)
        return false;
    // Distances are compared squared, which avoids square roots; the strict comparisons mean that
    // a threshold of 0 still needs a real change.
    const float t2 = m_MoveThreshold * m_MoveThreshold;
    if ((m_ChangeFlags & kChangedPosition) && SqrMagnitude(transform->GetPosition() - m_LastCarvedPosition) > t2)
        return true;
    if (m_ChangeFlags & kChangedRotation)
    {
        const Quaternionf q = transform->GetRotation();
        const Quaternionf& p = m_LastCarvedRotation;
        // q and -q are the same rotation, hence the absolute value. The clamp keeps rounding from
        // pushing the cosine above 1, where acos returns NaN.
        const float cosine = std::min(std::fabs(q.x * p.x + q.y * p.y + q.z * p.z + q.w * p.w), 1.0f);
        const float angle = 2.0f * std::acos(cosine);
        // Angle times size estimates from above how far a corner swings. Scale (1, 1, 1) gives 3,
        // extents (0.5, 1, 0.5) give 1.5, and a turn of 0.5 radians gives 3 * 1.5 * 0.25 = 1.125,
        // enough to pass a threshold of 1.
        if (t2 < SqrMagnitude(m_LastCarvedScale) * m_ExtentsSquared * angle * angle)
            return true;
    }
    if ((m_ChangeFlags & kChangedScale) &&
        t2 < SqrMagnitude(transform->GetWorldScaleLossy() - m_LastCarvedScale) * m_ExtentsSquared)
        return true;
    return false;
}

// Besides filling the shape, this makes the current pose the baseline for NeedsCarveUpdate, so
// call it only when the shape will really be carved; otherwise the pending change is lost.
void NavMeshObstacle::CaptureCarveShape(CarveShape& shape)
{
    GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject ? gameObject->QueryTransform() : nullptr;
    if (transform)
    {
        const Matrix4x4f matrix = transform->GetLocalToWorldMatrix();
        for (int i = 0; i < 16; ++i)
            shape.matrix[i] = matrix.m_Data[i];
    }
    else
    {
        for (int i = 0; i < 16; ++i)
            shape.matrix[i] = i % 5 == 0 ? 1.0f : 0.0f;
    }
    // The extents stay in local space, because the matrix already carries the scale.
    AABB bounds;
    if (gameObject && GetGameObjectLocalAABB(*gameObject, bounds))
        shape.extents = bounds.GetExtent();
    else
        shape.extents = Vector3f(m_Radius, m_Height, m_Radius);
    if (transform)
    {
        m_LastCarvedPosition = transform->GetPosition();
        m_LastCarvedRotation = transform->GetRotation();
        m_LastCarvedScale = transform->GetWorldScaleLossy();
    }
    // Cached so that later rotation and scale checks need not compute the bounds again.
    m_ExtentsSquared = SqrMagnitude(shape.extents);
    // Clears kForceRecarve together with the transform flags.
    m_ChangeFlags = 0;
}

void RegisterClass_NavMeshObstacle()
{
    // The base class is registered first, since the call below names it as the parent.
    EnsureClassRegistered(ClassID::Behaviour);
    Object::RegisterClass(NavMeshObstacle::kClassID, ClassID::Behaviour, "NavMeshObstacle", sizeof(NavMeshObstacle),
                          ProduceObjectOfClass<NavMeshObstacle>, false);
}

void InitializeClass_NavMeshObstacle()
{
    // The handlers cast their receiver to NavMeshObstacle without a check, so they must be
    // registered only for this class ID.
    RegisterMessageHandler(int(ClassID::NavMeshObstacle), kTransformChanged, OnObstacleTransformChanged, kMessageInt);
    RegisterMessageHandler(int(ClassID::NavMeshObstacle), kDidVelocityChange, OnObstacleVelocityChange, kMessageVelocityChange);
}
