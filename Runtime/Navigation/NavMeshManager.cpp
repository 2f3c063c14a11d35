#include "Runtime/Navigation/NavMeshManager.h"

// Notes on the link snapshot. Carving rebuilds tiles and every runtime
// off-mesh connection, which gives them new references; an agent in the
// middle of a jump keeps the reference it started with. The snapshot records,
// before the rebuild, which connection each traversing agent is on (a static
// one by tile and index, a runtime one by the user id of its OffMeshLink) and
// the restore writes the current reference back. A runtime connection whose
// OffMeshLink was destroyed (since the last frame, or during this one) has
// no current reference: the agent's traversal is completed, so it walks on
// from the connection's end with no connection rather than keeping a stale
// one.

#include <algorithm>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Objects/ModuleRegistry.h"
#include "Runtime/Core/Objects/PPtr.h"
#include "Runtime/Interfaces/TimeInterface.h"
#include "Runtime/Navigation/Library/TiledNavMesh.h"
#include "Runtime/Navigation/NavMeshAgent.h"
#include "Runtime/Navigation/NavMeshCarving.h"
#include "Runtime/Navigation/NavMeshObstacle.h"
#include "Runtime/Navigation/NavMeshSettings.h"
#include "Runtime/Navigation/OffMeshLink.h"

namespace
{
NavMeshManager* s_Manager = nullptr;

// Sets 1 to 4: set 0 with only the adaptive divisions, rings and depth changed.
const uint8_t kAvoidanceSets[4][3] = {{5, 2, 1}, {5, 2, 2}, {7, 2, 3}, {7, 3, 3}};

template <class T>
void AddToList(std::vector<T*>& list, T* item, int* index)
{
    *index = int(list.size());
    list.push_back(item);
}

template <class T>
void RemoveFromList(std::vector<T*>& list, int* index)
{
    const int i = *index;
    if (i < 0 || size_t(i) >= list.size())
        return;
    list[size_t(i)] = list.back();
    list[size_t(i)]->SetManagerIndex(i);
    list.pop_back();
    *index = -1;
}
} // namespace

NavMeshManager::NavMeshManager()
{
    m_Timing = KAVIO_NEW(NavMeshTimingContext, kMemNavigation);
}

NavMeshManager::~NavMeshManager()
{
    DestroyCrowd();
    KAVIO_DELETE(m_Timing, kMemNavigation);
    if (m_Carving)
        KAVIO_DELETE(m_Carving, kMemNavigation);
}

void NavMeshManager::AddAgent(NavMeshAgent* agent, int* index) { AddToList(m_Agents, agent, index); }
void NavMeshManager::RemoveAgent(int* index) { RemoveFromList(m_Agents, index); }
void NavMeshManager::AddObstacle(NavMeshObstacle* obstacle, int* index) { AddToList(m_Obstacles, obstacle, index); }
void NavMeshManager::RemoveObstacle(int* index) { RemoveFromList(m_Obstacles, index); }
void NavMeshManager::AddOffMeshLink(OffMeshLink* link, int* index) { AddToList(m_Links, link, index); }
void NavMeshManager::RemoveOffMeshLink(int* index) { RemoveFromList(m_Links, index); }

const TiledNavMesh* NavMeshManager::GetTiledNavMesh() const
{
    const NavMeshQuery* query = GetNavMeshQuery();
    return query ? query->GetAttachedNavMesh() : nullptr;
}

bool NavMeshManager::InitializeCrowd(TiledNavMesh* mesh, const HeightProvider* heightProvider)
{
    if (!m_Crowd)
    {
        m_Crowd = KAVIO_NEW(CrowdManager, kMemNavigation);
        if (!m_Crowd->Init(kInitialCrowdCapacity, kPathIterationsPerUpdate))
            return false;
    }
    const float largestRadius = 10.0f * mesh->GetTile(0)->header->agentRadius;
    if (!m_Crowd->InitCrowdQueries(mesh, largestRadius))
        return false;
    m_Crowd->SetHeightProvider(heightProvider);
    return true;
}

void NavMeshManager::InstallAvoidanceSets()
{
    const AvoidanceParams base = m_Crowd->GetAvoidanceParams(0);
    for (int set = 1; set <= 4; ++set)
    {
        AvoidanceParams params = base;
        params.adaptiveDivisions = kAvoidanceSets[set - 1][0];
        params.adaptiveRings = kAvoidanceSets[set - 1][1];
        params.adaptiveDepth = kAvoidanceSets[set - 1][2];
        m_Crowd->SetAvoidanceParams(set, params);
    }
}

void NavMeshManager::ReplaceAgents()
{
    // Re-placement never removes agents from the list.
    for (size_t i = 0; i < m_Agents.size(); ++i)
        m_Agents[i]->ReplaceOnNavMesh();
}

void NavMeshManager::LoadData(TiledNavMesh* mesh, const HeightProvider* heightProvider)
{
    if (!m_Carving)
        m_Carving = KAVIO_NEW(NavMeshCarving, kMemNavigation);
    if (mesh && mesh->GetMaxTiles() > 0 && mesh->GetTile(0)->header)
    {
        if (InitializeCrowd(mesh, heightProvider))
        {
            InstallAvoidanceSets();
            ReplaceAgents();
            for (NavMeshObstacle* obstacle : m_Obstacles)
            {
                if (!obstacle->IsInCrowd())
                    obstacle->AddToCrowd();
                obstacle->ForceRecarve();
            }
            for (OffMeshLink* link : m_Links)
                link->OnMeshChanged(true);
            return;
        }
        CleanupMeshDependencies();
        return;
    }
    CleanupMeshDependencies();
}

void NavMeshManager::CleanupMeshDependencies()
{
    for (NavMeshAgent* agent : m_Agents)
        agent->LeaveCrowd();
    for (NavMeshObstacle* obstacle : m_Obstacles)
        obstacle->LeaveCrowd();
    for (OffMeshLink* link : m_Links)
        link->OnMeshChanged(false);
    DestroyCrowd();
}

void NavMeshManager::UnloadData(const TiledNavMesh* mesh)
{
    if (mesh && GetTiledNavMesh() == mesh)
        CleanupMeshDependencies();
}

void NavMeshManager::DestroyCrowd()
{
    if (!m_Crowd)
        return;
    m_Crowd->Release();
    KAVIO_DELETE(m_Crowd, kMemNavigation);
    m_Crowd = nullptr;
}

void NavMeshManager::SetLayerCost(int layer, float cost)
{
    if (m_Crowd)
        m_Crowd->SetAreaCostForAll(layer, cost);
}

void NavMeshManager::Update()
{
    Update(GetTimeInterface().GetDeltaTime());
}

void NavMeshManager::Update(float deltaTime)
{
    if (!m_Crowd || !m_Crowd->GetNavMeshQuery())
        return;
    const TiledNavMesh* mesh = GetTiledNavMesh();

    // 1. Which connection each traversing agent is on.
    m_Snapshot.clear();
    for (size_t i = 0; i < m_Agents.size(); ++i)
    {
        const int handle = m_Agents[i]->GetCrowdHandle();
        if (handle < 0)
            continue;
        const PolygonRef ref = m_Crowd->GetLinkTraversal(handle).linkRef;
        if (!ref)
            continue;
        LinkSnapshot record {int32_t(i), int32_t(mesh->DecodePolyIdTile(ref)), mesh->GetOffMeshConnectionIndex(ref), 0};
        if (record.staticIndex < 0 && NavStatusFailed(mesh->GetConnectionUserId(ref, &record.userId)))
        {
            // The connection is gone (its OffMeshLink was destroyed since the
            // last frame): no stale reference stays with the agent.
            m_Crowd->CompleteOffMeshLink(handle);
            continue;
        }
        if (record.staticIndex >= 0 || record.userId != 0)
            m_Snapshot.push_back(record);
    }

    // 2. Carving; rebuilt tiles take every runtime connection with them.
    if (m_Carving && m_Carving->Update())
    {
        if (NavMesh* navMesh = GetSceneNavMesh())
            if (TiledNavMesh* sceneMesh = navMesh->GetTiledNavMesh())
                sceneMesh->ClearDynamicOffMeshLinks();
        for (OffMeshLink* link : m_Links)
            link->OnMeshChanged(true);
        ReplaceAgents();
    }

    // 3. The links' own checks (a rebuild may list or unlist links).
    for (size_t i = 0; i < m_Links.size(); ++i)
        m_Links[i]->PerFrameCheck();

    // 4. The snapshot onto the current connections.
    for (const LinkSnapshot& record : m_Snapshot)
    {
        if (size_t(record.agentIndex) >= m_Agents.size())
            continue;
        const int handle = m_Agents[size_t(record.agentIndex)]->GetCrowdHandle();
        if (handle < 0)
            continue;
        PolygonRef current = 0;
        if (record.userId != 0)
        {
            OffMeshLink* link = dynamic_cast<OffMeshLink*>(ResolveInstanceID(int(record.userId)));
            if (!link)
            {
                m_Crowd->CompleteOffMeshLink(handle);
                continue;
            }
            current = link->GetRuntimeConnection();
        }
        else if (record.tileIndex >= 0 && record.tileIndex < mesh->GetMaxTiles())
            current = mesh->GetOffMeshConnectionRef(mesh->GetTile(record.tileIndex), record.staticIndex);
        if (current)
            m_Crowd->SetLinkTraversalRef(handle, current);
    }
    m_Snapshot.clear();

    if (deltaTime == 0.0f)
        return;
    m_Crowd->UpdateCrowd(deltaTime, m_Timing);
    for (size_t i = 0; i < m_Agents.size(); ++i)
        m_Agents[i]->PostCrowdUpdate();
    for (size_t i = 0; i < m_Agents.size(); ++i)
        m_Agents[i]->UpdateTransform(deltaTime);
}

void NavMeshFrameHook()
{
    if (s_Manager)
        s_Manager->Update();
}

void CreateNavMeshManager()
{
    if (!s_Manager)
        s_Manager = KAVIO_NEW(NavMeshManager, kMemNavigation);
    GetGlobalCallbacks().SetFrameHook(kFrameHookNavigation, NavMeshFrameHook);
}

void DestroyNavMeshManager()
{
    if (GetGlobalCallbacks().GetFrameHook(kFrameHookNavigation) == NavMeshFrameHook)
        GetGlobalCallbacks().SetFrameHook(kFrameHookNavigation, nullptr);
    if (s_Manager)
        KAVIO_DELETE(s_Manager, kMemNavigation);
    s_Manager = nullptr;
}

NavMeshManager* GetNavMeshManager()
{
    return s_Manager;
}
