#pragma once

// NavMeshAgent (class 195, base Behaviour): makes its game object walk on the
// navigation mesh. While enabled and placed it owns one CrowdAgent of the
// manager's crowd: it hands the crowd its size, speed, acceleration,
// priority, avoidance set, walkable mask and layer costs, files move
// requests, and every frame its transform follows the crowd agent's position
// and turns towards its velocity (at most m_AngularSpeed degrees a second).
//
// "Placed" means the crowd handle is valid. Operations that need a crowd
// agent (the guarded ones) report their name in double quotes followed by
// " can only be called on an active agent that has been placed on a
// NavMesh." when the agent is not placed and return a neutral value; every
// other crowd read of an unplaced agent answers a neutral value too. Main
// thread only.

#include <cstdint>

#include "Runtime/Core/GameObjects/Behaviour.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Navigation/Library/CrowdManager.h"

struct NavMeshPath;
struct NavMeshHit;
class Transform;

// Filled for the scripting API: an unfilled record is all zeros.
struct OffMeshLinkData
{
    int32_t valid;
    int32_t activated;
    int32_t instanceID; // the OffMeshLink owning the connection, 0 none
    int32_t kind;
    Vector3f startPosition;
    Vector3f endPosition;
};
static_assert(sizeof(OffMeshLinkData) == 40, "the scripting struct is 10 words");

class NavMeshAgent : public Behaviour
{
public:
    static constexpr ClassID kClassID = ClassID::NavMeshAgent;
    static const char* GetClassStringStatic() { return "NavMeshAgent"; }
    static const char* GetTypeString() { return "NavMeshAgent"; }

    enum Flags : uint8_t
    {
        kUpdatePosition = 1,
        kUpdateRotation = 2,
        kWithinStoppingDistance = 4,
        kStopped = 8,
        kUpdatesSuspended = 16,
        kHasDestination = 32,
    };

    NavMeshAgent(MemoryLabel label, ObjectCreationMode creationMode);
    ~NavMeshAgent() override;
    int GetClassID() const override { return kClassID; }
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void ResetWithContext() override;
    void AddToManager() override;
    void RemoveFromManager() override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void OnTransformChanged(int changeMask);

    // The scripting operations.
    bool SetDestination(const Vector3f& position);
    Vector3f GetDestination() const;
    void ResetPath();
    bool SetPath(const NavMeshPath& path);
    void CopyPathTo(NavMeshPath& path) const;
    bool Warp(const Vector3f& position);
    void Move(const Vector3f& offset);
    void Stop(bool stopUpdates);
    void Resume();
    void CompleteOffMeshLink();
    void ActivateCurrentOffMeshLink(bool activated);
    bool GetCurrentOffMeshLinkData(OffMeshLinkData& data) const;
    bool GetNextOffMeshLinkData(OffMeshLinkData& data) const;
    bool IsOnOffMeshLink() const;
    bool HasPath() const;
    bool IsPathPending() const;
    bool IsPathStale() const;
    int GetPathStatus() const;
    Vector3f GetPathEndPosition() const;
    float GetRemainingDistance() const;
    Vector3f GetVelocity() const;
    void SetVelocity(const Vector3f& velocity);
    Vector3f GetDesiredVelocity() const;
    Vector3f GetNextPosition() const;
    void SetNextPosition(const Vector3f& position);
    Vector3f GetSteeringTarget() const;
    void SetLayerCost(unsigned int layer, float cost);
    float GetLayerCost(unsigned int layer) const;
    int CalculatePolygonPath(const Vector3f& target, NavMeshPath& path) const;
    bool DistanceToEdge(NavMeshHit& hit) const;
    bool Raycast(const Vector3f& target, NavMeshHit& hit) const;
    bool SamplePathPosition(uint32_t areaMask, float maxDistance, NavMeshHit& hit) const;

    bool GetUpdatePosition() const { return (m_Flags & kUpdatePosition) != 0; }
    void SetUpdatePosition(bool update);
    bool GetUpdateRotation() const { return (m_Flags & kUpdateRotation) != 0; }
    void SetUpdateRotation(bool update);

    float GetRadius() const { return m_Radius; }
    void SetRadius(float radius);
    float GetHeight() const { return m_Height; }
    void SetHeight(float height);
    float GetSpeed() const { return m_Speed; }
    void SetSpeed(float speed);
    float GetAcceleration() const { return m_Acceleration; }
    void SetAcceleration(float acceleration);
    float GetAngularSpeed() const { return m_AngularSpeed; }
    void SetAngularSpeed(float speed);
    int GetAvoidancePriority() const { return avoidancePriority; }
    void SetAvoidancePriority(int priority);
    int GetObstacleAvoidanceType() const { return m_ObstacleAvoidanceType; }
    void SetObstacleAvoidanceType(int type);
    bool GetAutoTraverseOffMeshLink() const { return m_AutoTraverseOffMeshLink; }
    void SetAutoTraverseOffMeshLink(bool traverse);
    bool GetAutoBraking() const { return m_AutoBraking; }
    void SetAutoBraking(bool braking);
    bool GetAutoRepath() const { return m_AutoRepath; }
    void SetAutoRepath(bool repath) { m_AutoRepath = repath; }
    float GetStoppingDistance() const { return m_StoppingDistance; }
    void SetStoppingDistance(float distance) { m_StoppingDistance = distance; }
    float GetBaseOffset() const { return m_BaseOffset; }
    void SetBaseOffset(float offset);
    uint32_t GetWalkableMask() const { return m_WalkableMask; }
    void SetWalkableMask(uint32_t mask);

    // For the navigation manager.
    int GetCrowdHandle() const { return m_CrowdHandle; }
    bool IsPlaced() const { return m_CrowdHandle != -1; }
    void SetManagerIndex(int index) { m_ManagerIndex = index; }
    int GetManagerIndex() const { return m_ManagerIndex; }
    void AddToCrowd();
    void LeaveCrowd();
    void ReplaceOnNavMesh();
    void PostCrowdUpdate();
    void UpdateTransform(float deltaTime);
    uint8_t GetFlags() const { return m_Flags; }
    float GetYaw() const { return m_Yaw; }
    CrowdAgentParams BuildCrowdParams() const;
    Vector3f GetGroundPosition() const;

private:
    void SetGroundPosition(const Vector3f& point);
    Transform* GetTransform() const;
    void SendParamsToCrowd();
    void UpdateRotation(Transform& transform, float deltaTime);
    bool HasCrowdPath() const;
    uint32_t CurrentPolygonFlags() const;

    float m_Radius;
    float m_Speed;
    float m_Acceleration;
    int avoidancePriority;
    float m_AngularSpeed;
    float m_StoppingDistance;
    bool m_AutoTraverseOffMeshLink;
    bool m_AutoBraking;
    bool m_AutoRepath;
    float m_Height;
    float m_BaseOffset;
    uint32_t m_WalkableMask;
    int m_ObstacleAvoidanceType;

    Vector3f m_RequestedDestination;
    Vector3f m_RepathDestination;
    float m_Yaw;
    int32_t m_CrowdHandle = -1;
    int32_t m_RememberedLinkID = 0;
    int32_t m_ManagerIndex = -1;
    int32_t m_TargetPolygon = -1;
    uint8_t m_Flags = 0;
};

void RegisterClass_NavMeshAgent();
void InitializeClass_NavMeshAgent();
