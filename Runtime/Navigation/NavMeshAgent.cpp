/*
 * Ties a game object to one agent of the crowd simulation. Joining the crowd yields m_CrowdHandle,
 * which is -1 while the agent is not placed, and most operations check it and then act on the
 * crowd's record. Parameters flow from the setters through BuildCrowdParams() to the crowd;
 * positions flow back through UpdateTransform(), which writes the transform. PostCrowdUpdate()
 * applies stopping and automatic repathing from the state the simulation left. m_Flags connects
 * these steps: Stop(), Resume() and SetDestination() set bits that the per-update methods read.
 */
#include "Runtime/Navigation/NavMeshAgent.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/TransferKinds.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Navigation/Library/TiledNavMesh.h"
#include "Runtime/Navigation/NavMesh.h"
#include "Runtime/Navigation/NavMeshLayers.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Navigation/NavMeshSettings.h"
#include "Runtime/Navigation/OffMeshLink.h"

namespace
{
// Doubles as a marker: an infinite m_Yaw means the heading must be read from the transform again,
// and an infinite remaining distance means there is no placed agent.
const float kAgentInfinity = std::numeric_limits<float>::infinity();
// Lower bound for radius and height, which must never reach zero, even after scaling.
const float kAgentMinimumSize = 0.00001f;
const float kMaximumSpeed = 1e15f;
const float kAgentPi = 3.14159265358979f;

// The guarded operations' names and the lines they report.
struct GuardedOperation
{
    const char* name;
    int line;
};
const GuardedOperation kSetDestination {"SetDestination", 152};
const GuardedOperation kGetRemainingDistance {"GetRemainingDistance", 727};
const GuardedOperation kCalculatePolygonPath {"CalculatePolygonPath", 733};
const GuardedOperation kSetPath {"SetPath", 743};
const GuardedOperation kResetPath {"ResetPath", 788};
const GuardedOperation kDistanceToEdge {"DistanceToEdge", 823};
const GuardedOperation kRaycast {"Raycast", 834};
const GuardedOperation kSamplePathPosition {"SamplePathPosition", 846};
const GuardedOperation kMove {"Move", 931};
const GuardedOperation kStop {"Stop", 945};
const GuardedOperation kResume {"Resume", 958};
const GuardedOperation kCompleteOffMeshLink {"CompleteOffMeshLink", 966};
const GuardedOperation kSetLayerCost {"SetLayerCost", 1008};
const GuardedOperation kGetLayerCost {"GetLayerCost", 1028};

// Shared by the guarded operations, which log here and then return false, zero, infinity or
// nothing.
void ReportNotPlaced(const GuardedOperation& operation)
{
    LogMessage(Format("\"%s\" can only be called on an active agent that has been placed on a NavMesh.", operation.name), 0,
               "", operation.line, kModeError);
}

// Looked up on each use and never cached, because the manager or its crowd may be absent. Callers
// must handle null.
CrowdManager* AgentCrowd()
{
    NavMeshManager* manager = GetNavMeshManager();
    return manager ? manager->GetCrowd() : nullptr;
}

// data.value carries the mask of what changed, as passed to SendTransformChanged().
void OnAgentTransformChanged(Object* receiver, int, MessageData& data)
{
    static_cast<NavMeshAgent*>(receiver)->OnTransformChanged(int(data.value));
}
} // namespace

NavMeshAgent::NavMeshAgent(MemoryLabel label, ObjectCreationMode creationMode)
    : Behaviour(label, creationMode), m_RequestedDestination(kAgentInfinity, kAgentInfinity, kAgentInfinity),
      m_RepathDestination(kAgentInfinity, kAgentInfinity, kAgentInfinity), m_Yaw(kAgentInfinity)
{
    Reset();
}

// An agent destroyed while listed (without its RemoveFromManager) leaves the
// crowd and the list, which must never hold a freed agent.
NavMeshAgent::~NavMeshAgent()
{
    // Both tests are needed: an agent whose placement failed is still listed by the manager
    // without being in the crowd.
    if (m_ManagerIndex != -1 || IsPlaced())
        NavMeshAgent::RemoveFromManager();
}

void NavMeshAgent::Reset()
{
    Behaviour::Reset();
    m_Radius = 0.5f;
    m_Speed = 3.5f;
    m_Acceleration = 8.0f;
    avoidancePriority = 50;
    m_AngularSpeed = 120.0f;
    m_StoppingDistance = 0.0f;
    m_AutoTraverseOffMeshLink = true;
    m_AutoBraking = true;
    m_AutoRepath = true;
    m_Height = 2.0f;
    m_BaseOffset = 0.0f;
    m_WalkableMask = 0xFFFFFFFFu;
    m_ObstacleAvoidanceType = 4;
    // Turns both updates on and lifts a suspension, but keeps the remaining bits as they are.
    m_Flags = uint8_t((m_Flags | kUpdatePosition | kUpdateRotation) & ~kUpdatesSuspended);
}

// Fits the agent to the object's local bounds, treating their upper corner as the half size around
// the origin. Bounds centred on the origin with extent (0.5, 1, 0.3) give radius 0.5, height 2 and
// base offset 1, which puts the ground point at the bottom of the box.
void NavMeshAgent::ResetWithContext()
{
    AABB bounds;
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject && GetGameObjectLocalAABB(*gameObject, bounds))
    {
        const Vector3f m = bounds.GetCenter() + bounds.GetExtent();
        SetRadius(std::max(m.x, m.z));
        SetHeight(2.0f * m.y);
        SetBaseOffset(m.y);
        return;
    }
    SetRadius(0.5f);
    SetHeight(2.0f);
    SetBaseOffset(0.0f);
}

// Forces loaded or newly set values into range. m_ObstacleAvoidanceType is not touched here;
// BuildCrowdParams() limits it on the way to the crowd.
void NavMeshAgent::CheckConsistency()
{
    Behaviour::CheckConsistency();
    avoidancePriority = std::clamp(avoidancePriority, 0, 99);
    m_Speed = std::clamp(m_Speed, 0.0f, kMaximumSpeed);
    m_StoppingDistance = std::max(m_StoppingDistance, 0.0f);
    m_Acceleration = std::max(m_Acceleration, 0.0f);
    m_AngularSpeed = std::max(m_AngularSpeed, 0.0f);
    m_Height = std::max(m_Height, kAgentMinimumSize);
    m_Radius = std::max(m_Radius, kAgentMinimumSize);
}

// Loaded values are clamped before they are sent. An agent that is not placed sends nothing and
// gets its parameters when it joins the crowd.
void NavMeshAgent::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Behaviour::AwakeAfterLoad(mode);
    CheckConsistency();
    if (IsPlaced())
        SendParamsToCrowd();
}

// The order of the calls is the order of the fields in the binary stream, so reordering them
// breaks existing data.
template <class TransferFunction>
void NavMeshAgent::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    transfer.Transfer(m_Radius, "m_Radius");
    transfer.Transfer(m_Speed, "m_Speed");
    transfer.Transfer(m_Acceleration, "m_Acceleration");
    transfer.Transfer(avoidancePriority, "avoidancePriority");
    transfer.Transfer(m_AngularSpeed, "m_AngularSpeed");
    transfer.Transfer(m_StoppingDistance, "m_StoppingDistance");
    transfer.Transfer(m_AutoTraverseOffMeshLink, "m_AutoTraverseOffMeshLink");
    transfer.Transfer(m_AutoBraking, "m_AutoBraking");
    transfer.Transfer(m_AutoRepath, "m_AutoRepath");
    // Three bools precede this point, so the stream is aligned again before the next float.
    transfer.Align();
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_BaseOffset, "m_BaseOffset");
    transfer.Transfer(m_WalkableMask, "m_WalkableMask");
    transfer.Transfer(m_ObstacleAvoidanceType, "m_ObstacleAvoidanceType");
}

KAVIO_INSTANTIATE_TRANSFER(NavMeshAgent)
KAVIO_DEFINE_TRANSFER_REDIRECTS(NavMeshAgent)

Transform* NavMeshAgent::GetTransform() const
{
    GameObject* gameObject = GetGameObjectPtr();
    return gameObject ? gameObject->QueryTransform() : nullptr;
}

// The point the crowd works with: m_BaseOffset below the origin in local space, so the transform's
// scale applies. With offset 1, scale 2, no rotation and the origin at height 5, the ground point
// is at height 3.
Vector3f NavMeshAgent::GetGroundPosition() const
{
    Transform* transform = GetTransform();
    return transform ? transform->TransformPoint(Vector3f(0.0f, -m_BaseOffset, 0.0f)) : Vector3f();
}

// The inverse of GetGroundPosition(): moves the transform until its ground point lies on the given
// point.
void NavMeshAgent::SetGroundPosition(const Vector3f& point)
{
    if (Transform* transform = GetTransform())
        transform->SetPositionByOffsetPoint(point, Vector3f(0.0f, -m_BaseOffset, 0.0f));
}

// Converts the component's local values into the crowd's world-space ones. It is rebuilt in full
// for each send, so there is no partial update to keep in step.
CrowdAgentParams NavMeshAgent::BuildCrowdParams() const
{
    Transform* transform = GetTransform();
    const Vector3f s = transform ? transform->GetWorldScaleLossy() : Vector3f(1.0f, 1.0f, 1.0f);
    CrowdAgentParams params {};
    // The agent is a cylinder, so the larger horizontal scale counts: radius 0.5 with scale (2, 1,
    // 3) gives 1.5. The absolute values keep mirrored scales from producing a negative size.
    params.radius = std::max(m_Radius * std::max(std::fabs(s.x), std::fabs(s.z)), kAgentMinimumSize);
    params.height = std::max(m_Height * std::fabs(s.y), kAgentMinimumSize);
    params.maxAcceleration = m_Acceleration;
    params.maxSpeed = m_Speed;
    // The crowd counts priority the other way round: 0 here becomes 99 there, and 50 becomes 49.
    // The clamp to 0..99 keeps the result in the same range.
    params.avoidancePriority = 99 - avoidancePriority;
    params.updateFlags = uint8_t((m_ObstacleAvoidanceType != 0 ? UpdateFlagAvoidance : 0) |
                                 (m_AutoTraverseOffMeshLink ? UpdateFlagAutoTraverseLinks : 0) |
                                 (m_AutoBraking ? UpdateFlagAutoBraking : 0));
    // Limited to the number of avoidance settings the crowd has. Type 0 also drops the avoidance
    // flag above.
    params.avoidanceType = uint8_t(std::clamp(m_ObstacleAvoidanceType, 0, CrowdManager::kAvoidanceParamsCount - 1));
    params.includeMask = m_WalkableMask;
    return params;
}

// Does nothing while unplaced. No change is lost by that, since AddToCrowd() builds the parameters
// afresh.
void NavMeshAgent::SendParamsToCrowd()
{
    if (CrowdManager* crowd = AgentCrowd(); crowd && IsPlaced())
        crowd->SetAgentParams(m_CrowdHandle, BuildCrowdParams());
}

void NavMeshAgent::AddToManager()
{
    // The agent is listed first and stays listed if AddToCrowd() then fails.
    if (NavMeshManager* manager = GetNavMeshManager())
        manager->AddAgent(this, &m_ManagerIndex);
    AddToCrowd();
}

void NavMeshAgent::RemoveFromManager()
{
    LeaveCrowd();
    if (NavMeshManager* manager = GetNavMeshManager())
        manager->RemoveAgent(&m_ManagerIndex);
}

// The handle is cleared even if the crowd is already gone, so that no stale handle is left behind.
// Clearing m_TargetPolygon makes the next SetDestination() request a whole new path.
void NavMeshAgent::LeaveCrowd()
{
    if (IsPlaced())
    {
        if (CrowdManager* crowd = AgentCrowd())
            crowd->RemoveAgent(&m_CrowdHandle);
        m_CrowdHandle = -1;
    }
    m_TargetPolygon = -1;
}

// Places the agent at its ground point. On failure it only warns and the handle stays -1, which is
// what the guarded operations test.
void NavMeshAgent::AddToCrowd()
{
    NavMeshManager* manager = GetNavMeshManager();
    CrowdManager* crowd = AgentCrowd();
    if (!manager || !manager->GetNavMeshQuery() || !crowd)
    {
        LogMessage("Failed to create agent because there is no valid NavMesh", 0, "", 634, kModeWarning);
        return;
    }
    if (!crowd->AddAgent(&m_CrowdHandle, GetGroundPosition(), BuildCrowdParams()))
    {
        m_CrowdHandle = -1;
        LogMessage("Failed to create agent because it is not close enough to the NavMesh", 0, "", 648, kModeWarning,
                   GetInstanceID());
        return;
    }
    const CrowdAgent& agent = crowd->GetAgent(m_CrowdHandle);
    // A newly placed agent counts as having arrived: its destination is the place where the crowd
    // put it.
    m_TargetPolygon = int32_t(agent.corridor.GetFirstPoly());
    m_RequestedDestination = agent.corridor.GetPosition();
    m_RepathDestination = agent.corridor.GetPosition();
    // The transform may have been turned while the agent was out of the crowd, so the heading is
    // read again at the next rotation update.
    m_Yaw = kAgentInfinity;
    // The crowd agent starts with the global layer costs. Costs set through SetLayerCost() live
    // only in the crowd's filter, so leaving and rejoining, as Warp() does, replaces them.
    float costs[NavMeshLayers::kLayerCount];
    for (int i = 0; i < NavMeshLayers::kLayerCount; ++i)
        costs[i] = GetNavMeshLayerCostOrDefault(i);
    crowd->SetAgentAreaCosts(m_CrowdHandle, costs, NavMeshLayers::kLayerCount);
}

// Puts the agent back on the mesh while keeping its crowd slot if possible. An unplaced agent
// tries to join from scratch; a placed one that can't be relocated is taken out.
void NavMeshAgent::ReplaceOnNavMesh()
{
    CrowdManager* crowd = AgentCrowd();
    if (!IsPlaced() || !crowd)
    {
        m_CrowdHandle = -1;
        AddToCrowd();
        return;
    }
    m_TargetPolygon = -1;
    if (!crowd->RelocateAgent(m_CrowdHandle))
    {
        crowd->RemoveAgent(&m_CrowdHandle);
        m_CrowdHandle = -1;
        return;
    }
    if (m_AutoRepath && (m_Flags & kHasDestination))
    {
        // SetDestination() restarts a stopped agent and turns position updates on. Those two bits
        // are saved and put back, so an agent that was stopped stays stopped after the repath.
        const uint8_t kept = m_Flags & (kStopped | kUpdatePosition);
        SetDestination(m_RepathDestination);
        m_Flags = uint8_t((m_Flags & ~(kStopped | kUpdatePosition)) | kept);
    }
}

// Reacts to moves made by others; UpdateTransform() mutes this callback for the agent's own.
// Position and scale go to the crowd.
void NavMeshAgent::OnTransformChanged(int changeMask)
{
    if (!IsPlaced())
        return;
    CrowdManager* crowd = AgentCrowd();
    if (!crowd)
        return;
    if (changeMask & kPositionChanged)
        crowd->WarpAgent(m_CrowdHandle, GetGroundPosition());
    // The cached heading no longer matches the transform, so UpdateRotation() has to read it
    // again.
    if (changeMask & kRotationChanged)
        m_Yaw = kAgentInfinity;
    if (changeMask & kScaleChanged)
    {
        // Radius and height are scaled by the transform, so the crowd needs new values.
        CheckConsistency();
        SendParamsToCrowd();
    }
}

// An agent on a link, or waiting for one, counts as having a path even without corners; a walking
// agent needs at least one.
bool NavMeshAgent::HasCrowdPath() const
{
    const CrowdManager* crowd = AgentCrowd();
    if (!IsPlaced() || !crowd)
        return false;
    const CrowdAgent& agent = crowd->GetAgent(m_CrowdHandle);
    return (agent.state == kCrowdAgentStateWalking && agent.cornerCount > 0) || agent.state == kCrowdAgentStateOffMesh ||
           agent.state == kCrowdAgentStateWaitingForOffMesh;
}

// Snaps the position to the mesh and asks the crowd to go there. Returns false if no polygon is
// near or the crowd refuses; true doesn't mean that the path is ready, as the request may still be
// pending.
bool NavMeshAgent::SetDestination(const Vector3f& position)
{
    CrowdManager* crowd = AgentCrowd();
    if (!IsPlaced() || !crowd)
    {
        ReportNotPlaced(kSetDestination);
        return false;
    }
    // Stored before the lookup, so that automatic repathing can try this position again even if
    // the call fails now. It is the raw position, while m_RequestedDestination gets the snapped
    // one.
    m_RepathDestination = position;
    m_Flags |= kHasDestination;
    PolygonRef ref = 0;
    Vector3f point;
    crowd->GetNavMeshQuery()->FindNearestPoly(position, Vector3f(crowd->GetQueryExtents()), &crowd->GetFilter(m_CrowdHandle),
                                              &ref, &point);
    if (!ref)
        return false;
    const CrowdAgent& agent = crowd->GetAgent(m_CrowdHandle);
    // A target that moves within the same polygon only shifts the end of the current path, which
    // spares a new search. A stale path is always requested anew.
    if (int32_t(ref) == m_TargetPolygon && !agent.corridor.IsPathStale())
    {
        if (!crowd->AdjustMoveTarget(m_CrowdHandle, ref, point))
            return false;
    }
    else
    {
        if (!crowd->RequestMoveTarget(m_CrowdHandle, ref, point))
            return false;
        m_TargetPolygon = int32_t(ref);
    }
    m_RequestedDestination = point;
    // A new destination also resumes a stopped agent.
    if (m_Flags & kStopped)
    {
        m_Flags &= uint8_t(~kStopped);
        if (!(m_Flags & kUpdatePosition))
        {
            // The crowd's position may have drifted from the transform while updates were off. It
            // is moved to the transform, as otherwise the object would jump to the crowd's
            // position at the next update.
            m_Flags |= kUpdatePosition;
            crowd->WarpAgent(m_CrowdHandle, GetGroundPosition());
        }
    }
    return true;
}

// While a request is pending the corridor still leads to the previous target, so the requested
// point is returned instead.
Vector3f NavMeshAgent::GetDestination() const
{
    const CrowdManager* crowd = AgentCrowd();
    if (IsPlaced() && crowd && m_TargetPolygon != -1 && HasCrowdPath() && !crowd->GetAgent(m_CrowdHandle).requestPending)
        return crowd->GetAgent(m_CrowdHandle).corridor.GetTarget();
    return m_RequestedDestination;
}

void NavMeshAgent::ResetPath()
{
    CrowdManager* crowd = AgentCrowd();
    if (!IsPlaced() || !crowd)
    {
        ReportNotPlaced(kResetPath);
        return;
    }
    crowd->ResetAgentPath(m_CrowdHandle);
    // With kHasDestination cleared, automatic repathing can't bring the old destination back.
    m_Flags &= uint8_t(~(kWithinStoppingDistance | kStopped | kHasDestination));
    m_TargetPolygon = -1;
}

// The current path is dropped before the new one is examined, so an invalid path leaves the agent
// without any. Clearing kHasDestination keeps automatic repathing from replacing the given path
// later.
bool NavMeshAgent::SetPath(const NavMeshPath& path)
{
    CrowdManager* crowd = AgentCrowd();
    if (!IsPlaced() || !crowd)
    {
        ReportNotPlaced(kSetPath);
        return false;
    }
    crowd->ResetAgentPath(m_CrowdHandle);
    m_Flags &= uint8_t(~(kWithinStoppingDistance | kStopped | kHasDestination));
    m_TargetPolygon = -1;
    if (path.status == NavMeshPath::kPathInvalid || path.polygonCount <= 0)
        return false;
    // Bounds the count by the size of the fixed array in NavMeshPath.
    const int count = std::min<int>(path.polygonCount, NavMeshPath::kMaxPolygons);
    crowd->SetAgentPath(m_CrowdHandle, path.sourcePosition, path.targetPosition, path.polygons, count,
                        path.status == NavMeshPath::kPathPartial);
    // The path was taken in full only if the corridor ends on the path's last polygon.
    if (crowd->GetAgent(m_CrowdHandle).corridor.GetLastPoly() != path.polygons[count - 1])
        return false;
    m_TargetPolygon = int32_t(path.polygons[count - 1]);
    return true;
}

// Copies the corridor as it is now, at most kMaxPolygons polygons of it. Unplaced agents give an
// empty, invalid path.
void NavMeshAgent::CopyPathTo(NavMeshPath& path) const
{
    const CrowdManager* crowd = AgentCrowd();
    if (!IsPlaced() || !crowd)
    {
        path.polygonCount = 0;
        path.status = NavMeshPath::kPathInvalid;
        return;
    }
    const AgentCorridor& corridor = crowd->GetAgent(m_CrowdHandle).corridor;
    const int count = std::min<int>(corridor.GetPathCount(), NavMeshPath::kMaxPolygons);
    std::copy(corridor.GetPath(), corridor.GetPath() + count, path.polygons);
    path.polygonCount = count;
    path.sourcePosition = corridor.GetPosition();
    path.targetPosition = corridor.GetTarget();
    path.status = corridor.IsValid() ? (corridor.IsPartial() ? NavMeshPath::kPathPartial : NavMeshPath::kPathComplete)
                                     : NavMeshPath::kPathInvalid;
}

// Leaving the crowd first means the transform's change finds an unplaced agent and triggers no
// crowd warp. Rejoining then searches the mesh at the new place; the result tells whether that
// worked.
bool NavMeshAgent::Warp(const Vector3f& position)
{
    LeaveCrowd();
    if (Transform* transform = GetTransform())
        transform->SetPosition(position);
    AddToCrowd();
    return IsPlaced();
}

void NavMeshAgent::Move(const Vector3f& offset)
{
    CrowdManager* crowd = AgentCrowd();
    if (!IsPlaced() || !crowd)
    {
        ReportNotPlaced(kMove);
        return;
    }
    // The crowd decides where the move really ends, so the position is read back from it before
    // the transform is set.
    crowd->MoveAgent(m_CrowdHandle, crowd->GetAgent(m_CrowdHandle).position + offset);
    if (m_Flags & kUpdatePosition)
        SetGroundPosition(crowd->GetAgent(m_CrowdHandle).position);
}

// Setting kStopped only records the wish; PostCrowdUpdate() passes it to the crowd. With
// stopUpdates the agent also loses its velocity at once, and neither position nor rotation is
// written any more.
void NavMeshAgent::Stop(bool stopUpdates)
{
    CrowdManager* crowd = AgentCrowd();
    if (!IsPlaced() || !crowd)
    {
        ReportNotPlaced(kStop);
        return;
    }
    m_Flags |= kStopped;
    if (stopUpdates)
    {
        crowd->SetAgentVelocity(m_CrowdHandle, Vector3f(0.0f, 0.0f, 0.0f));
        m_Flags = uint8_t((m_Flags & ~kUpdatePosition) | kUpdatesSuspended);
    }
}

// Lifts the stop. kUpdatesSuspended is not cleared here: PostCrowdUpdate() does that once kStopped
// is gone, and only then does the rotation follow again.
void NavMeshAgent::Resume()
{
    CrowdManager* crowd = AgentCrowd();
    if (!IsPlaced() || !crowd)
    {
        ReportNotPlaced(kResume);
        return;
    }
    m_Flags &= uint8_t(~kStopped);
    if (!(m_Flags & kUpdatePosition))
    {
        m_Flags |= kUpdatePosition;
        crowd->WarpAgent(m_CrowdHandle, GetGroundPosition());
    }
}

void NavMeshAgent::CompleteOffMeshLink()
{
    CrowdManager* crowd = AgentCrowd();
    if (!IsPlaced() || !crowd)
    {
        ReportNotPlaced(kCompleteOffMeshLink);
        return;
    }
    crowd->CompleteOffMeshLink(m_CrowdHandle);
}

bool NavMeshAgent::IsOnOffMeshLink() const
{
    const CrowdManager* crowd = AgentCrowd();
    return IsPlaced() && crowd && crowd->GetAgent(m_CrowdHandle).state == kCrowdAgentStateOffMesh;
}

// Works only while the agent is on a link. Deactivating remembers the link's ID, and the next
// activation uses that remembered ID once rather than asking the mesh.
void NavMeshAgent::ActivateCurrentOffMeshLink(bool activated)
{
    if (!IsOnOffMeshLink())
        return;
    const CrowdManager* crowd = AgentCrowd();
    const PolygonRef current = crowd->GetLinkTraversal(m_CrowdHandle).linkRef;
    int linkID = 0;
    if (activated)
    {
        linkID = m_RememberedLinkID;
        m_RememberedLinkID = 0;
    }
    else
    {
        uint32_t userId = 0;
        const TiledNavMesh* mesh = GetNavMeshManager()->GetTiledNavMesh();
        // A failed lookup counts as ID 0, which means there is no link component.
        if (!mesh || NavStatusFailed(mesh->GetConnectionUserId(current, &userId)))
            userId = 0;
        linkID = int(userId);
        m_RememberedLinkID = linkID;
    }
    // A component switches itself. Without one, the connection belongs to the baked mesh and is
    // switched by polygon reference through the settings.
    if (OffMeshLink* link = linkID ? dynamic_cast<OffMeshLink*>(ResolveInstanceID(linkID)) : nullptr)
    {
        link->SetActivated(activated);
        return;
    }
    if (NavMeshSettings* settings = GetNavMeshSettings())
        settings->SetOffMeshLinkActivated(current, activated);
}

bool NavMeshAgent::GetCurrentOffMeshLinkData(OffMeshLinkData& data) const
{
    // Cleared first, so that data is not marked valid on any failure.
    data = OffMeshLinkData {};
    if (!IsOnOffMeshLink())
        return false;
    const CrowdManager* crowd = AgentCrowd();
    const TiledNavMesh* mesh = GetNavMeshManager()->GetTiledNavMesh();
    const LinkTraversal& traversal = crowd->GetLinkTraversal(m_CrowdHandle);
    uint32_t userId = 0;
    uint16_t kind = 0;
    bool activated = false;
    if (!mesh || NavStatusFailed(mesh->GetConnectionInfo(traversal.linkRef, &userId, &kind, &activated)))
        return false;
    data.valid = 1;
    data.activated = activated ? 1 : 0;
    data.instanceID = int32_t(userId);
    data.kind = kind;
    data.startPosition = traversal.startPosition;
    data.endPosition = traversal.endPosition;
    return true;
}

// Reports the first link ahead in the corridor, without the agent having to be on it.
bool NavMeshAgent::GetNextOffMeshLinkData(OffMeshLinkData& data) const
{
    data = OffMeshLinkData {};
    const CrowdManager* crowd = AgentCrowd();
    if (!IsPlaced() || !crowd)
        return false;
    const AgentCorridor& corridor = crowd->GetAgent(m_CrowdHandle).corridor;
    const TiledNavMesh* mesh = GetNavMeshManager()->GetTiledNavMesh();
    if (!corridor.IsValid() || !mesh)
        return false;
    // Starts at 1 because the end points are asked for with the polygon before the link, which
    // tells from which side it is entered.
    for (int i = 1; i < corridor.GetPathCount(); ++i)
    {
        uint32_t userId = 0;
        uint16_t kind = 0;
        bool activated = false;
        // Ordinary polygons have no connection info, so failure here just means "not a link".
        if (NavStatusFailed(mesh->GetConnectionInfo(corridor.GetPath()[i], &userId, &kind, &activated)))
            continue;
        Vector3f start, end;
        if (mesh->GetConnectionEndPoints(corridor.GetPath()[i - 1], corridor.GetPath()[i], &start, &end) != kNavStatusSuccess)
        {
            data = OffMeshLinkData {};
            return false;
        }
        data.valid = 1;
        data.activated = activated ? 1 : 0;
        data.instanceID = int32_t(userId);
        data.kind = kind;
        data.startPosition = start;
        data.endPosition = end;
        return true;
    }
    return false;
}

// Needs a target as well as a crowd path, so it is false after ResetPath() even if the crowd still
// reports corners.
bool NavMeshAgent::HasPath() const
{
    return IsPlaced() && m_TargetPolygon != -1 && HasCrowdPath();
}

bool NavMeshAgent::IsPathPending() const
{
    const CrowdManager* crowd = AgentCrowd();
    return IsPlaced() && crowd && crowd->GetAgent(m_CrowdHandle).requestPending;
}

bool NavMeshAgent::IsPathStale() const
{
    const CrowdManager* crowd = AgentCrowd();
    return IsPlaced() && crowd && crowd->GetAgent(m_CrowdHandle).corridor.IsPathStale();
}

// Unplaced agents and invalid corridors both give kPathInvalid, without logging.
int NavMeshAgent::GetPathStatus() const
{
    const CrowdManager* crowd = AgentCrowd();
    if (!IsPlaced() || !crowd)
        return NavMeshPath::kPathInvalid;
    const AgentCorridor& corridor = crowd->GetAgent(m_CrowdHandle).corridor;
    if (!corridor.IsValid())
        return NavMeshPath::kPathInvalid;
    return corridor.IsPartial() ? NavMeshPath::kPathPartial : NavMeshPath::kPathComplete;
}

// Unplaced: the agent's own ground point (there is no corridor to read).
Vector3f NavMeshAgent::GetPathEndPosition() const
{
    const CrowdManager* crowd = AgentCrowd();
    if (!IsPlaced() || !crowd)
        return GetGroundPosition();
    return crowd->GetAgent(m_CrowdHandle).corridor.GetTarget();
}

float NavMeshAgent::GetRemainingDistance() const
{
    const CrowdManager* crowd = AgentCrowd();
    if (!IsPlaced() || !crowd)
    {
        ReportNotPlaced(kGetRemainingDistance);
        return kAgentInfinity;
    }
    return crowd->GetRemainingDistance(m_CrowdHandle);
}

Vector3f NavMeshAgent::GetVelocity() const
{
    const CrowdManager* crowd = AgentCrowd();
    return IsPlaced() && crowd ? crowd->GetAgent(m_CrowdHandle).previousPosition : Vector3f(0.0f, 0.0f, 0.0f);
}

void NavMeshAgent::SetVelocity(const Vector3f& velocity)
{
    if (CrowdManager* crowd = AgentCrowd(); crowd && IsPlaced())
        crowd->SetAgentVelocity(m_CrowdHandle, velocity);
}

Vector3f NavMeshAgent::GetDesiredVelocity() const
{
    const CrowdManager* crowd = AgentCrowd();
    return IsPlaced() && crowd ? crowd->GetAgent(m_CrowdHandle).newVelocity : Vector3f(0.0f, 0.0f, 0.0f);
}

// Where the transform's origin would be if its ground point stood at the crowd agent's position.
// With position updates off, this is how a caller can follow the simulation itself.
Vector3f NavMeshAgent::GetNextPosition() const
{
    Transform* transform = GetTransform();
    if (!transform)
        return Vector3f();
    const CrowdManager* crowd = AgentCrowd();
    if (!IsPlaced() || !crowd)
        return transform->GetPosition();
    return transform->GetPositionForOffsetPoint(crowd->GetAgent(m_CrowdHandle).position, Vector3f(0.0f, -m_BaseOffset, 0.0f));
}

void NavMeshAgent::SetNextPosition(const Vector3f& position)
{
    CrowdManager* crowd = AgentCrowd();
    Transform* transform = GetTransform();
    if (!IsPlaced() || !crowd || !transform)
        return;
    // Shifts the given origin to a ground point. With the origin at height 5 and the ground point
    // at 4, a position at height 7 is sent to the crowd as 6.
    crowd->MoveAgent(m_CrowdHandle, position + (GetGroundPosition() - transform->GetPosition()));
}

Vector3f NavMeshAgent::GetSteeringTarget() const
{
    const CrowdManager* crowd = AgentCrowd();
    if (IsPlaced() && crowd)
        return crowd->GetSteeringTarget(crowd->GetAgent(m_CrowdHandle));
    Transform* transform = GetTransform();
    return transform ? transform->GetPosition() : Vector3f();
}

// Turning updates on moves the crowd agent to the transform, which prevents a jump. Turning them
// off leaves the simulation running on its own.
void NavMeshAgent::SetUpdatePosition(bool update)
{
    if (update == GetUpdatePosition())
        return;
    m_Flags = uint8_t(update ? (m_Flags | kUpdatePosition) : (m_Flags & ~kUpdatePosition));
    if (CrowdManager* crowd = AgentCrowd(); update && crowd && IsPlaced())
        crowd->WarpAgent(m_CrowdHandle, GetGroundPosition());
}

void NavMeshAgent::SetUpdateRotation(bool update)
{
    m_Flags = uint8_t(update ? (m_Flags | kUpdateRotation) : (m_Flags & ~kUpdateRotation));
    // The transform may have been turned by others meanwhile, so the turn continues from its
    // present heading.
    if (update)
        if (Transform* transform = GetTransform())
            m_Yaw = QuaternionToEuler(transform->GetRotation()).y;
}

// The crowd agent stays where it is and the object is raised or lowered around it. Without
// position updates, only the value is stored.
void NavMeshAgent::SetBaseOffset(float offset)
{
    m_BaseOffset = offset;
    if (CrowdManager* crowd = AgentCrowd(); crowd && IsPlaced() && GetUpdatePosition())
        SetGroundPosition(crowd->GetAgent(m_CrowdHandle).position);
}

// Like the setters below, stores the value, has CheckConsistency() bring the whole set into range,
// and sends all parameters to the crowd if the agent is placed.
void NavMeshAgent::SetRadius(float radius)
{
    m_Radius = std::max(radius, kAgentMinimumSize);
    CheckConsistency();
    SendParamsToCrowd();
}

void NavMeshAgent::SetHeight(float height)
{
    m_Height = std::max(height, kAgentMinimumSize);
    CheckConsistency();
    SendParamsToCrowd();
}

void NavMeshAgent::SetSpeed(float speed)
{
    m_Speed = std::clamp(speed, 0.0f, kMaximumSpeed);
    CheckConsistency();
    SendParamsToCrowd();
}

void NavMeshAgent::SetAcceleration(float acceleration)
{
    m_Acceleration = acceleration;
    CheckConsistency();
    SendParamsToCrowd();
}

void NavMeshAgent::SetAngularSpeed(float speed)
{
    m_AngularSpeed = speed;
    CheckConsistency();
    SendParamsToCrowd();
}

void NavMeshAgent::SetAvoidancePriority(int priority)
{
    avoidancePriority = priority;
    CheckConsistency();
    SendParamsToCrowd();
}

void NavMeshAgent::SetObstacleAvoidanceType(int type)
{
    m_ObstacleAvoidanceType = type;
    CheckConsistency();
    SendParamsToCrowd();
}

void NavMeshAgent::SetAutoTraverseOffMeshLink(bool traverse)
{
    m_AutoTraverseOffMeshLink = traverse;
    CheckConsistency();
    SendParamsToCrowd();
}

void NavMeshAgent::SetAutoBraking(bool braking)
{
    m_AutoBraking = braking;
    CheckConsistency();
    SendParamsToCrowd();
}

void NavMeshAgent::SetWalkableMask(uint32_t mask)
{
    // An unchanged mask is not sent again.
    if (mask == m_WalkableMask)
        return;
    m_WalkableMask = mask;
    CheckConsistency();
    SendParamsToCrowd();
}

// Changes this agent's own filter in the crowd and nothing in the component, so the cost isn't
// saved and is lost when the agent leaves the crowd.
void NavMeshAgent::SetLayerCost(unsigned int layer, float cost)
{
    CrowdManager* crowd = AgentCrowd();
    if (!IsPlaced() || !crowd)
    {
        ReportNotPlaced(kSetLayerCost);
        return;
    }
    // The index is unsigned, so a negative number from a caller arrives as a huge one and is
    // refused here too.
    if (layer >= unsigned(NavMeshLayers::kLayerCount))
    {
        LogMessage("Index out of bounds", 0, "", 1012, kModeError);
        return;
    }
    crowd->SetAgentAreaCost(m_CrowdHandle, int(layer), cost);
}

float NavMeshAgent::GetLayerCost(unsigned int layer) const
{
    const CrowdManager* crowd = AgentCrowd();
    if (!IsPlaced() || !crowd)
    {
        ReportNotPlaced(kGetLayerCost);
        return 0.0f;
    }
    if (layer >= unsigned(NavMeshLayers::kLayerCount))
    {
        LogMessage("Index out of bounds", 0, "", 1032, kModeError);
        return 0.0f;
    }
    return crowd->GetFilter(m_CrowdHandle).GetAreaCost(int(layer));
}

// Searches from the agent's place on the mesh without changing its current path. Returns 0 without
// a scene mesh and leaves path alone.
int NavMeshAgent::CalculatePolygonPath(const Vector3f& target, NavMeshPath& path) const
{
    const CrowdManager* crowd = AgentCrowd();
    if (!IsPlaced() || !crowd)
    {
        ReportNotPlaced(kCalculatePolygonPath);
        return 0;
    }
    const NavMesh* mesh = GetSceneNavMesh();
    return mesh ? mesh->CalculatePolygonPath(path, crowd->GetAgent(m_CrowdHandle).corridor.GetPosition(), target,
                                             crowd->GetFilter(m_CrowdHandle))
                : 0;
}

bool NavMeshAgent::DistanceToEdge(NavMeshHit& hit) const
{
    const CrowdManager* crowd = AgentCrowd();
    if (!IsPlaced() || !crowd)
    {
        ReportNotPlaced(kDistanceToEdge);
        return false;
    }
    const NavMesh* mesh = GetSceneNavMesh();
    if (!mesh)
    {
        hit.Reset();
        return false;
    }
    return mesh->DistanceToEdge(hit, crowd->GetAgent(m_CrowdHandle).corridor.GetPosition(), crowd->GetFilter(m_CrowdHandle));
}

bool NavMeshAgent::Raycast(const Vector3f& target, NavMeshHit& hit) const
{
    const CrowdManager* crowd = AgentCrowd();
    if (!IsPlaced() || !crowd)
    {
        ReportNotPlaced(kRaycast);
        return false;
    }
    const NavMesh* mesh = GetSceneNavMesh();
    if (!mesh)
    {
        hit.Reset();
        return false;
    }
    return mesh->Raycast(hit, crowd->GetAgent(m_CrowdHandle).corridor.GetPosition(), target, crowd->GetFilter(m_CrowdHandle));
}

// Expects a placed agent, which callers must have checked, as the crowd is used without a test. On
// a link the corridor's first polygon isn't the one the agent is on, so the link's own is used.
uint32_t NavMeshAgent::CurrentPolygonFlags() const
{
    const CrowdManager* crowd = AgentCrowd();
    const CrowdAgent& agent = crowd->GetAgent(m_CrowdHandle);
    const PolygonRef ref =
        agent.state == kCrowdAgentStateOffMesh ? crowd->GetLinkTraversal(m_CrowdHandle).linkRef : agent.corridor.GetFirstPoly();
    const NavMeshQuery* query = crowd->GetNavMeshQuery();
    return query ? query->GetPolyFlags(ref) : 0;
}

// Follows the path corner by corner for up to maxDistance and looks for the first place the
// narrowed mask forbids. True means one was found, and hit describes it.
bool NavMeshAgent::SamplePathPosition(uint32_t areaMask, float maxDistance, NavMeshHit& hit) const
{
    const CrowdManager* crowd = AgentCrowd();
    if (!IsPlaced() || !crowd)
    {
        ReportNotPlaced(kSamplePathPosition);
        return false;
    }
    // A copy, so narrowing the mask does not affect how the crowd steers the agent.
    QueryFilter filter = crowd->GetFilter(m_CrowdHandle);
    filter.SetIncludeMask(filter.GetIncludeMask() & areaMask);
    const CrowdAgent& agent = crowd->GetAgent(m_CrowdHandle);
    if (agent.cornerCount == 0 || maxDistance <= 0.0f)
    {
        hit.position = agent.position;
        hit.normal = Vector3f(0.0f, 0.0f, 0.0f);
        hit.distance = 0.0f;
        hit.mask = int32_t(CurrentPolygonFlags());
        hit.hit = 0;
        return false;
    }
    const NavMeshQuery* query = crowd->GetNavMeshQuery();
    // The agent already stands on a forbidden polygon: that is a hit at distance 0.
    if (!query->PassFilter(agent.corridor.GetFirstPoly(), &filter))
    {
        hit.position = agent.corridor.GetPosition();
        hit.normal = Vector3f(0.0f, 0.0f, 0.0f);
        hit.distance = 0.0f;
        hit.mask = int32_t(CurrentPolygonFlags());
        hit.hit = 1;
        return true;
    }
    const NavMesh* mesh = GetSceneNavMesh();
    if (!mesh)
    {
        hit.Reset();
        return false;
    }
    Vector3f current = agent.corridor.GetPosition();
    float walked = 0.0f;
    for (int i = 0; i < agent.cornerCount; ++i)
    {
        const Vector3f corner = agent.cornerVerts[i];
        const float length = Magnitude(corner - current);
        const float remaining = maxDistance - walked;
        const bool last = remaining <= length;
        // The last leg is cut where the budget ends. With legs of 3 and 4 and maxDistance 5, the
        // first is walked whole, 2 remain, and the second ends halfway. The length test avoids
        // dividing by zero.
        const Vector3f end = last && length > 0.0f ? current + (corner - current) * (remaining / length) : corner;
        if (mesh->Raycast(hit, current, end, filter))
        {
            // The ray measures from the start of its own leg, so the legs before it are added.
            hit.distance += walked;
            return true;
        }
        if (last)
        {
            hit.distance = maxDistance;
            return false;
        }
        walked += length;
        current = corner;
    }
    return false;
}

// Reads the state the simulation left and decides whether the agent should stand, walk or search
// again.
void NavMeshAgent::PostCrowdUpdate()
{
    CrowdManager* crowd = AgentCrowd();
    if (!IsPlaced() || !crowd)
        return;
    const float remaining = crowd->GetRemainingDistance(m_CrowdHandle);
    // The comparison is strict, so a stopping distance of 0 doesn't stop the agent at a remaining
    // distance of 0. Without a target or a path, the distance doesn't count.
    const bool within = m_StoppingDistance > remaining && m_TargetPolygon != -1 && HasCrowdPath();
    m_Flags = uint8_t(within ? (m_Flags | kWithinStoppingDistance) : (m_Flags & ~kWithinStoppingDistance));
    // A suspension lasts only as long as the stop that caused it.
    if (!(m_Flags & kStopped))
        m_Flags &= uint8_t(~kUpdatesSuspended);
    if (m_Flags & (kWithinStoppingDistance | kStopped))
        crowd->StopAgent(m_CrowdHandle);
    else
        crowd->ResumeAgent(m_CrowdHandle);
    if (m_AutoRepath && (m_Flags & kHasDestination))
    {
        const CrowdAgent& agent = crowd->GetAgent(m_CrowdHandle);
        const bool invalid = !agent.corridor.IsValid();
        // A partial path that has gone stale is searched again only near its end, when no more
        // than the agent's radius remains. An agent on a link is left to finish it.
        const bool stalePartial = agent.state != kCrowdAgentStateOffMesh && agent.corridor.IsPartial() &&
                                  agent.corridor.IsPathStale() && agent.params.radius >= remaining;
        if (invalid || stalePartial)
        {
            // Makes SetDestination() take the branch that requests a new path instead of adjusting
            // the present one.
            m_TargetPolygon = -1;
            SetDestination(m_RepathDestination);
        }
    }
}

// Turns the object towards its direction of travel. The caller must have checked that the agent is
// placed and the crowd exists. m_Yaw is in radians.
void NavMeshAgent::UpdateRotation(Transform& transform, float deltaTime)
{
    if (m_Yaw == kAgentInfinity)
        m_Yaw = QuaternionToEuler(transform.GetRotation()).y;
    const Vector3f v = AgentCrowd()->GetAgent(m_CrowdHandle).velocity;
    // Below a horizontal speed of about 0.03 the direction is too unsteady to follow, so the
    // heading is held.
    if (v.x * v.x + v.z * v.z > 0.001f)
    {
        // Zero points along +z and a quarter turn along +x: velocity (1, 0, 0) gives about 1.571.
        const float target = std::atan2(v.x, v.z);
        const float twoPi = 2.0f * kAgentPi;
        float delta = target - m_Yaw;
        // Brings the difference into half a turn either way, so the agent turns the short way
        // round. From yaw 3 to target -3 the raw difference is -6; adding a full turn gives 0.283.
        delta = delta - std::floor(delta / twoPi) * twoPi;
        if (delta > kAgentPi)
            delta -= twoPi;
        const float planarSpeed = std::sqrt(v.x * v.x + v.z * v.z);
        // The turn slows as the difference shrinks and is capped by the angular speed, converted
        // from degrees. At speed 3 and a difference of 1, the rate would be 4, but 120 degrees
        // allow 2.094; over 0.02 seconds that is a step of 0.042.
        const float step = std::min((planarSpeed + 1.0f) * std::fabs(delta), m_AngularSpeed / 360.0f * twoPi) * deltaTime;
        // The step is limited to the remaining difference, so a long frame can't overshoot the
        // target.
        m_Yaw += (delta < 0.0f ? -1.0f : 1.0f) * std::min(std::fabs(delta), step);
    }
    // A rotation about the vertical axis alone, so any pitch or roll of the object is removed.
    transform.SetRotationSilently(Quaternionf(0.0f, std::sin(m_Yaw * 0.5f), 0.0f, std::cos(m_Yaw * 0.5f)));
}

// Copies the simulated agent to the transform. Position and rotation are written silently and then
// announced in one message, so listeners see both changes together.
void NavMeshAgent::UpdateTransform(float deltaTime)
{
    CrowdManager* crowd = AgentCrowd();
    Transform* transform = GetTransform();
    if (!IsPlaced() || !crowd || !transform)
        return;
    int changed = 0;
    if (m_Flags & kUpdatePosition)
    {
        transform->SetPositionSilently(transform->GetPositionForOffsetPoint(crowd->GetAgent(m_CrowdHandle).position,
                                                                           Vector3f(0.0f, -m_BaseOffset, 0.0f)));
        changed |= kPositionChanged;
    }
    if ((m_Flags & kUpdateRotation) && !(m_Flags & kUpdatesSuspended))
    {
        UpdateRotation(*transform, deltaTime);
        changed |= kRotationChanged;
    }
    if (!changed)
        return;
    // Agents do not receive their own move.
    MessageHandler& handler = GetMessageHandler();
    // Receiving this message would make OnTransformChanged() warp the crowd agent and discard the
    // heading on each update. The former subscription is saved and restored, so a callback that
    // was off stays off.
    const bool subscribed = handler.HasMessageCallback(int(kClassID), kTransformChanged.messageID);
    handler.SetMessageCallback(int(kClassID), kTransformChanged.messageID, false);
    transform->SendTransformChanged(changed);
    handler.SetMessageCallback(int(kClassID), kTransformChanged.messageID, subscribed);
}

void RegisterClass_NavMeshAgent()
{
    EnsureClassRegistered(ClassID::Behaviour);
    Object::RegisterClass(NavMeshAgent::kClassID, ClassID::Behaviour, "NavMeshAgent", sizeof(NavMeshAgent),
                          ProduceObjectOfClass<NavMeshAgent>, false);
}

void InitializeClass_NavMeshAgent()
{
    // Connects transform changes to OnTransformChanged(). The message carries an integer, the
    // change mask.
    RegisterMessageHandler(int(ClassID::NavMeshAgent), kTransformChanged, OnAgentTransformChanged, kMessageInt);
}
