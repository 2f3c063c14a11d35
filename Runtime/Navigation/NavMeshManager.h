#pragma once

// NavMeshManager: the navigation module's one process-wide state. It lists
// the live agents, obstacles and off-mesh links, owns the crowd that moves
// the agents (present only while a navigation mesh with tiles is bound) and
// the carving state, rebinds everything when a scene's NavMeshSettings wakes
// up, and runs the per-frame navigation step from frame-hook slot 12.
//
// The frame's phases (Update): the link snapshot of agents on off-mesh
// connections, the carving update (rebuilt tiles re-create the runtime links
// and re-place the agents), the links' own checks, the restore of the
// snapshot onto the rebuilt connections, then, unless the frame's delta time
// is 0, the crowd update, every agent's post-crowd step and every agent's
// transform update.
//
// Lists are arrays with swap-removal: each component keeps its own index.
// Everything runs on the main thread; the crowd update spreads its phases
// over the job scheduler and waits for them.

#include <vector>

#include "Runtime/Navigation/Library/CrowdManager.h"

class NavMeshAgent;
class NavMeshObstacle;
class OffMeshLink;
class NavMeshCarving;
class TiledNavMesh;
class HeightProvider;

// The crowd update's instrumentation: enabled, and doing nothing.
class NavMeshTimingContext : public CrowdInstrumentation
{
};

class NavMeshManager
{
public:
    enum { kInitialCrowdCapacity = 4, kPathIterationsPerUpdate = 100 };

    NavMeshManager();
    ~NavMeshManager();
    NavMeshManager(const NavMeshManager&) = delete;
    NavMeshManager& operator=(const NavMeshManager&) = delete;

    void AddAgent(NavMeshAgent* agent, int* index);
    void RemoveAgent(int* index);
    void AddObstacle(NavMeshObstacle* obstacle, int* index);
    void RemoveObstacle(int* index);
    void AddOffMeshLink(OffMeshLink* link, int* index);
    void RemoveOffMeshLink(int* index);

    CrowdManager* GetCrowd() const { return m_Crowd; }
    NavMeshQuery* GetNavMeshQuery() const { return m_Crowd ? m_Crowd->GetNavMeshQuery() : nullptr; }
    const TiledNavMesh* GetTiledNavMesh() const;
    NavMeshCarving* GetCarving() const { return m_Carving; }

    void LoadData(TiledNavMesh* mesh, const HeightProvider* heightProvider);
    void CleanupMeshDependencies();
    void UnloadData(const TiledNavMesh* mesh);
    void SetLayerCost(int layer, float cost);

    // The frame's step with the time manager's delta time, and with a given
    // one (tests and benchmarks).
    void Update();
    void Update(float deltaTime);

    const std::vector<NavMeshAgent*>& GetAgents() const { return m_Agents; }
    const std::vector<NavMeshObstacle*>& GetObstacles() const { return m_Obstacles; }
    const std::vector<OffMeshLink*>& GetOffMeshLinks() const { return m_Links; }

private:
    struct LinkSnapshot
    {
        int32_t agentIndex;
        int32_t tileIndex;
        int32_t staticIndex; // -1 a runtime connection
        uint32_t userId; // 0 a static connection
    };

    bool InitializeCrowd(TiledNavMesh* mesh, const HeightProvider* heightProvider);
    void InstallAvoidanceSets();
    void ReplaceAgents();
    void DestroyCrowd();

    std::vector<NavMeshAgent*> m_Agents;
    std::vector<NavMeshObstacle*> m_Obstacles;
    std::vector<OffMeshLink*> m_Links;
    std::vector<LinkSnapshot> m_Snapshot;
    NavMeshCarving* m_Carving = nullptr;
    CrowdManager* m_Crowd = nullptr;
    NavMeshTimingContext* m_Timing = nullptr;
};

// The single instance: creation installs the navigation frame hook (slot 12).
void CreateNavMeshManager();
void DestroyNavMeshManager();
NavMeshManager* GetNavMeshManager();
// The hook: NavMeshManager::Update on the instance, nothing without one.
void NavMeshFrameHook();
