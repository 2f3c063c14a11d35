#pragma once

// CrowdManager: moves every navigation agent of a scene together. It keeps
// one CrowdAgent per agent component and one CrowdObstacle per avoiding
// obstacle, turns move requests into corridors through the path queue,
// picks neighbours from a NeighbourGrid, steers, avoids, integrates, pushes
// overlapping agents apart and carries agents across off-mesh links.
//
// Contract:
// - Every operation, UpdateCrowd included, runs on the main thread. The
//   per-agent phases of UpdateCrowd run as jobs on the job scheduler (one per
//   50 active agents, at most 16), each over a consecutive slice of the
//   active agents with its own query and sampler; the main thread waits for
//   each phase. A job writes only its slice's agents and reads the others as
//   the previous phase left them, so the result does not depend on the
//   number of worker threads.
// - Agents are named by a handle: an int32 of the owner's that holds the
//   slot index, set to -1 when the agent is removed. Operations taking an
//   index expect a live slot.
// - Failures are reported by results only (false, handle 0, a cleared
//   corridor valid flag); nothing is logged.
// - Per-agent arrays grow by doubling and never shrink.

#include <cstdint>

#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Navigation/Library/AgentCorridor.h"
#include "Runtime/Navigation/Library/LocalAvoidance.h"
#include "Runtime/Navigation/Library/NavMeshQuery.h"
#include "Runtime/Navigation/Library/PathRequestQueue.h"

class TiledNavMesh;

enum : uint8_t
{
    UpdateFlagAvoidance = 1,
    UpdateFlagAutoTraverseLinks = 2,
    UpdateFlagAutoBraking = 4,
};

struct CrowdAgentParams
{
    float radius;
    float height;
    float maxAcceleration;
    float maxSpeed;
    int32_t avoidancePriority;
    uint8_t updateFlags;
    uint8_t avoidanceType; // index of the crowd's AvoidanceParams, 0-4
    uint8_t spare[2];
    uint32_t includeMask;
};
static_assert(sizeof(CrowdAgentParams) == 28, "agent parameters are 7 words");

enum CrowdAgentState : uint8_t
{
    kCrowdAgentStateIdle = 0,
    kCrowdAgentStateWalking = 1,
    kCrowdAgentStateOffMesh = 2, // traversing an off-mesh link
    kCrowdAgentStateWaitingForOffMesh = 3, // at the start of an off-mesh link
};

struct CrowdNeighbour
{
    int32_t index; // into the update's combined list of agents and obstacles
    float distance; // sort key
};

struct CrowdAgent
{
    enum { kMaxNeighbours = 8, kMaxCorners = 4 };

    AgentCorridor corridor;
    AgentBoundary boundary;
    CrowdAgentParams params;
    CrowdNeighbour neighbours[kMaxNeighbours];
    int32_t neighbourCount; // while the slot is free: the next free slot
    PolygonRef cornerRefs[kMaxCorners];
    Vector3f cornerVerts[kMaxCorners];
    uint8_t cornerFlags[kMaxCorners];
    int32_t cornerCount;
    Vector3f position;
    Vector3f displacement;
    Vector3f desiredVelocity;
    Vector3f velocity;
    Vector3f newVelocity;
    Vector3f previousPosition; // after the move: the measured velocity
    float remainingDistance; // -1 not known
    float topologyTimer;
    float desiredSpeed;
    uint8_t state;
    uint8_t active;
    uint8_t stopped;
    uint8_t braking;
    uint8_t requestPending;
};

struct LinkTraversal
{
    Vector3f initialPosition;
    Vector3f startPosition;
    Vector3f endPosition;
    PolygonRef linkRef = 0; // 0 none
    float t = 0.0f;
    float length = 0.0f;
};

struct CrowdObstacle
{
    Vector3f position;
    Vector3f velocity;
    float radius = 0.0f;
    float height = 0.0f;
};

// The profiler's view of an update: section 6 covers the requests and the
// path queue, section 4 the grid. Every operation does nothing by default.
class CrowdInstrumentation
{
public:
    virtual ~CrowdInstrumentation() {}
    virtual void ResetLog() {}
    virtual void Log(int category, const char* text, int length) {}
    virtual void ResetTimers() {}
    virtual void StartTimer(int label) {}
    virtual void StopTimer(int label) {}
    virtual int GetAccumulatedTime(int label) const { return -1; }

    bool logEnabled = true;
    bool timerEnabled = true;
};

// A grid of agent and obstacle ids by their swept boxes, rebuilt each update.
class NeighbourGrid
{
public:
    enum : uint16_t { kNone = 0xffff };

    NeighbourGrid();
    ~NeighbourGrid();
    NeighbourGrid(const NeighbourGrid&) = delete;
    NeighbourGrid& operator=(const NeighbourGrid&) = delete;

    bool Init(int poolCapacity);
    void Destroy();
    // Cell sizes below kMinCellSize are raised to it.
    void Clear(float cellWidth, float cellHeight);
    void AddItem(uint16_t id, float minx, float minz, float maxx, float maxz);
    // Ids in the box, cells at the mover first; at most maxIds.
    int QueryItems(float minx, float minz, float maxx, float maxz, float velocityX, float velocityZ, uint16_t* ids,
                   int maxIds) const;
    int GetItemCount() const { return m_ItemCount; }
    float GetInverseCellWidth() const { return m_InvCellWidth; }
    float GetInverseCellHeight() const { return m_InvCellHeight; }

    static constexpr float kMinCellSize = 0.01f;

private:
    struct Item
    {
        uint16_t id;
        uint16_t next;
        int16_t x;
        int16_t y;
    };
    int CellX(float x) const;
    int CellY(float z) const;
    int Hash(int x, int y) const;

    float m_InvCellWidth;
    float m_InvCellHeight;
    Item* m_Pool;
    int m_PoolCapacity;
    uint16_t* m_Buckets;
    int m_BucketCount;
    int m_ItemCount;
    int m_Bounds[4];
};

class CrowdManager
{
public:
    enum
    {
        kAvoidanceParamsCount = 5,
        kMaxPathResult = 256,
        kMaxJobs = 16,
        kAgentsPerJob = 50,
        kMaxRequestPath = 32,
        kMaxNeighbourQuery = 64,
    };

    CrowdManager();
    ~CrowdManager();
    CrowdManager(const CrowdManager&) = delete;
    CrowdManager& operator=(const CrowdManager&) = delete;

    bool Init(int capacity, int iterationsPerUpdate);
    bool InitCrowdQueries(const TiledNavMesh* mesh, float maxAgentRadius);
    void SetHeightProvider(const HeightProvider* provider);
    // Releases everything (also run by the destructor).
    void Release();

    bool AddAgent(int32_t* handle, const Vector3f& position, const CrowdAgentParams& params);
    void RemoveAgent(int32_t* handle);
    void SetAgentParams(int32_t index, const CrowdAgentParams& params);
    bool RequestMoveTarget(int32_t index, PolygonRef ref, const Vector3f& point);
    bool AdjustMoveTarget(int32_t index, PolygonRef ref, const Vector3f& point);
    void ResetAgentPath(int32_t index);
    bool SetAgentPath(int32_t index, const Vector3f& startPoint, const Vector3f& target, const PolygonRef* path, int count,
                      bool partial);
    void WarpAgent(int32_t index, const Vector3f& point);
    void MoveAgent(int32_t index, const Vector3f& point);
    bool RelocateAgent(int32_t index);
    void CompleteOffMeshLink(int32_t index);
    void StopAgent(int32_t index) { m_Agents[index].stopped = 1; }
    void ResumeAgent(int32_t index) { m_Agents[index].stopped = 0; }
    void SetAgentVelocity(int32_t index, const Vector3f& velocity) { m_Agents[index].velocity = velocity; }
    void SetAgentAreaCost(int32_t index, int area, float cost);
    void SetAreaCostForAll(int area, float cost);
    void SetAgentAreaCosts(int32_t index, const float* costs, int count);
    float GetRemainingDistance(int32_t index) const;
    const Vector3f& GetSteeringTarget(const CrowdAgent& agent) const;

    CrowdAgent& GetAgent(int32_t index) { return m_Agents[index]; }
    const CrowdAgent& GetAgent(int32_t index) const { return m_Agents[index]; }
    const QueryFilter& GetFilter(int32_t index) const { return m_Filters[index]; }
    QueryFilter& GetEditableFilter(int32_t index) { return m_Filters[index]; }
    LinkTraversal& GetLinkTraversal(int32_t index) { return m_Traversals[index]; }
    const LinkTraversal& GetLinkTraversal(int32_t index) const { return m_Traversals[index]; }
    void SetLinkTraversalRef(int32_t index, PolygonRef ref) { m_Traversals[index].linkRef = ref; }
    int GetAgentCapacity() const { return m_AgentCapacity; }
    int GetFirstFreeAgentSlot() const { return m_FreeAgent; }

    bool AddObstacle(int32_t* handle);
    void RemoveObstacle(int32_t* handle);
    void SetObstaclePosition(int32_t index, const Vector3f& p) { m_Obstacles[index].position = p; }
    void SetObstacleVelocity(int32_t index, const Vector3f& v) { m_Obstacles[index].velocity = v; }
    void SetObstacleExtents(int32_t index, float radius, float height)
    {
        m_Obstacles[index].radius = radius;
        m_Obstacles[index].height = height;
    }
    const CrowdObstacle& GetObstacle(int32_t index) const { return m_Obstacles[index]; }
    int GetObstacleCapacity() const { return m_ObstacleCapacity; }
    int GetObstacleCount() const { return m_ObstacleCount; }

    void SetAvoidanceParams(int index, const AvoidanceParams& params) { m_AvoidanceParams[index] = params; }
    const AvoidanceParams& GetAvoidanceParams(int index) const { return m_AvoidanceParams[index]; }

    bool IsLinkInUse(PolygonRef ref) const;
    void AddLinkInUse(PolygonRef ref);

    void UpdateCrowd(float dt, CrowdInstrumentation* instrumentation);

    NavMeshQuery* GetNavMeshQuery() { return m_Query; }
    const NavMeshQuery* GetNavMeshQuery() const { return m_Query; }
    PathRequestQueue& GetPathQueue() { return m_PathQueue; }
    const float* GetQueryExtents() const { return m_QueryExtents; }
    int GetActiveAgentCount() const { return m_ActiveAgentCount; }
    const int32_t* GetActiveAgents() const { return m_ActiveAgents; }
    int GetMoveRequestCount() const { return m_MoveRequestCount; }
    const NeighbourGrid& GetGrid() const { return m_Grid; }
    // The job count an update with this many active agents uses.
    static int ComputeJobCount(int activeAgents, int workerThreads);
    int GetLastJobCount() const { return m_LastJobCount; }

private:
    struct MoveRequest
    {
        uint8_t state; // 0 failed or dropped, 1 done, 2 requesting, 3 waiting, 4 adjusting
        int32_t agentIndex;
        PolygonRef ref;
        Vector3f position;
        uint32_t handle;
        PolygonRef adjustRef;
        Vector3f adjustPosition;
        PolygonRef path[kMaxRequestPath];
        int32_t pathCount;
    };
    struct JobSlice
    {
        CrowdManager* crowd;
        int phase;
        int begin, end; // in the active list
        int queryIndex;
        float dt;
    };
    enum { kRequestFailed = 0, kRequestDone = 1, kRequestRequesting = 2, kRequestWaiting = 3, kRequestAdjusting = 4 };

    bool GrowAgents();
    bool GrowObstacles();
    bool RecreateGrid();
    void ResetAgentSlot(int index);
    MoveRequest* FindMoveRequest(int32_t index);
    MoveRequest* GetOrAddMoveRequest(int32_t index);
    void FlagForRevalidation(int32_t index);
    void UpdateCorners(CrowdAgent& agent, NavMeshQuery* query);
    float ComputeRemainingDistance(const CrowdAgent& agent) const;
    float PriorityFactor(const CrowdAgent& own, int32_t otherPriority) const;

    void UpdateMoveRequests();
    void UpdateTopology(float dt);
    void BuildGrid();
    void RunPhase(int phase, float dt);
    static int RunJob(void* slice);
    void RunSlice(int phase, int begin, int end, NavMeshQuery* query, AvoidanceSampler& sampler, float dt);

    // The phases (CrowdUpdatePhases.cpp).
    void PhaseNeighboursAndCorners(int slot, NavMeshQuery* query);
    void PhaseTriggerOffMeshLinks();
    void PhaseDesiredVelocity(int slot, float dt, NavMeshQuery* query);
    void PhaseSeparation(int slot);
    void PhaseSampleVelocity(int slot, AvoidanceSampler& sampler);
    void PhaseIntegrate(int slot, float dt);
    void PhaseCollisions();
    void PhaseLinkTraversal(float dt);
    void PhaseFinishMove(int slot, float dt, NavMeshQuery* query);
    void FindNeighbours(int slot);
    void CheckPathValidity(int slot, NavMeshQuery* query);

    int m_AgentCapacity;
    int m_FreeAgent; // m_AgentCapacity when none
    int m_IterationsPerUpdate;
    CrowdAgent* m_Agents;
    LinkTraversal* m_Traversals;
    QueryFilter* m_Filters;
    PathRequestQueue m_PathQueue;
    AvoidanceParams m_AvoidanceParams[kAvoidanceParamsCount];
    NeighbourGrid m_Grid;
    PolygonRef* m_PathResult;
    PolygonRef* m_LinksInUse;
    int m_LinksInUseCount;
    int m_LinksInUseCapacity;
    int32_t* m_ActiveAgents;
    int m_ActiveAgentCount;
    int32_t* m_ActiveObstacles;
    int m_ActiveObstacleCount;
    int m_ObstacleCapacity;
    int m_ObstacleCount;
    uint8_t* m_ObstacleInUse;
    CrowdObstacle* m_Obstacles;
    float m_QueryExtents[3];
    MoveRequest* m_MoveRequests;
    int m_MoveRequestCount;
    NavMeshQuery* m_Query;
    NavMeshQuery* m_JobQueries[kMaxJobs];
    AvoidanceSampler* m_JobSamplers;
    JobSlice m_JobSlices[kMaxJobs];
    int m_LastJobCount;
    int m_GridAgentCount; // agents in the grid this update (ids below it)
};
