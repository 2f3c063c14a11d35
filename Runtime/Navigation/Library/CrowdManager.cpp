// The crowd's data and operations and the preparation of each update (active
// lists, move requests, the path queue, topology, the neighbour grid); the
// per-agent phases are in CrowdUpdatePhases.cpp.
//
// Per-agent arrays are relocated bytewise when they grow: a CrowdAgent's
// corridor owns its path through a plain pointer and holds no pointer into
// itself.

#include "Runtime/Navigation/Library/CrowdManager.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>

#include "Runtime/Core/Threads/JobScheduler.h"
#include "Runtime/Navigation/Library/NavMeshGeometry.h"
#include "Runtime/Navigation/Library/NavMeshMemory.h"
#include "Runtime/Navigation/Library/TiledNavMesh.h"

using namespace NavGeometry;

// ---------------------------------------------------------------------------
// NeighbourGrid

NeighbourGrid::NeighbourGrid()
    : m_InvCellWidth(1.0f), m_InvCellHeight(1.0f), m_Pool(nullptr), m_PoolCapacity(0), m_Buckets(nullptr), m_BucketCount(0),
      m_ItemCount(0), m_Bounds{0xffff, 0xffff, -0xffff, -0xffff}
{
}

NeighbourGrid::~NeighbourGrid()
{
    Destroy();
}

// Leaves a grid without a pool: AddItem then ignores what it is given and QueryItems finds nothing
// until Init succeeds.
void NeighbourGrid::Destroy()
{
    NavFree(m_Pool);
    NavFree(m_Buckets);
    m_Pool = nullptr;
    m_Buckets = nullptr;
    m_PoolCapacity = m_BucketCount = m_ItemCount = 0;
}

// Items are linked by 16-bit pool indices, so the pool holds at most 0xffff of them: the highest
// index is then 0xfffe, and 0xffff stays free as the end mark of a chain. A request below one
// still gets one item.
bool NeighbourGrid::Init(int poolCapacity)
{
    Destroy();
    if (poolCapacity > 0xffff)
        poolCapacity = 0xffff;
    if (poolCapacity < 1)
        poolCapacity = 1;
    // The bucket count is the smallest power of two that is not below the pool capacity, because
    // Hash masks with the count minus one. A pool of 40 items gets 64 buckets.
    int buckets = 1;
    while (buckets < poolCapacity)
        buckets <<= 1;
    m_Pool = static_cast<Item*>(NavAllocate(sizeof(Item) * size_t(poolCapacity)));
    m_Buckets = static_cast<uint16_t*>(NavAllocate(sizeof(uint16_t) * size_t(buckets)));
    if (!m_Pool || !m_Buckets)
    {
        Destroy();
        return false;
    }
    m_PoolCapacity = poolCapacity;
    m_BucketCount = buckets;
    // The buckets come uninitialised from the allocator; this makes them empty before the first
    // insert or query.
    Clear(1.0f, 1.0f);
    return true;
}

// Starts a new round with a new cell size. It must come before the AddItem calls of that round,
// since the cells stored in older items were computed with the former size.
void NeighbourGrid::Clear(float cellWidth, float cellHeight)
{
    // All-zero (or non-finite) sizes come from agents and obstacles without
    // radius and speed: a floor keeps the inverse finite.
    if (!(cellWidth >= kMinCellSize))
        cellWidth = kMinCellSize;
    if (!(cellHeight >= kMinCellSize))
        cellHeight = kMinCellSize;
    m_InvCellWidth = 1.0f / cellWidth;
    m_InvCellHeight = 1.0f / cellHeight;
    // Bytes of 0xff give 0xffff in every bucket, which has to match kNone, the value at which the
    // chain walks in QueryItems stop. The pool needs no clearing: its items are reachable through
    // the buckets alone.
    if (m_Buckets)
        std::memset(m_Buckets, 0xff, sizeof(uint16_t) * size_t(m_BucketCount));
    m_ItemCount = 0;
    // The bounds start inverted, beyond any cell CellX and CellY can return, so the first item
    // sets all four of them.
    m_Bounds[0] = 0xffff;
    m_Bounds[1] = 0xffff;
    m_Bounds[2] = -0xffff;
    m_Bounds[3] = -0xffff;
}

int NeighbourGrid::CellX(float x) const
{
    // Cells are int16 in the items: far points saturate.
    const float c = std::floor(x * m_InvCellWidth);
    // The comparison of c with itself fails for NaN, which goes to cell 0, because converting NaN
    // to int is undefined. The clamp likewise comes before the conversion. With cells 2 wide, x =
    // -3 gives floor(-1.5) = -2, so negative positions round away from zero and cell 0 is not
    // twice as wide.
    return c < -32767.0f ? -32767 : (c > 32767.0f ? 32767 : (c == c ? int(c) : 0));
}

int NeighbourGrid::CellY(float z) const
{
    const float c = std::floor(z * m_InvCellHeight);
    return c < -32767.0f ? -32767 : (c > 32767.0f ? 32767 : (c == c ? int(c) : 0));
}

int NeighbourGrid::Hash(int x, int y) const
{
    // Negative cells wrap to large unsigned values, which keeps the multiplication well defined.
    // Different cells can share a bucket, so whoever walks a chain has to compare the item's own x
    // and y.
    const uint32_t h = (uint32_t(x) * 73856093u) ^ (uint32_t(y) * 19349663u);
    return int(h & uint32_t(m_BucketCount - 1));
}

// Enters one item in each cell the box touches: a box over cells 0 to 2 in x and 0 to 1 in y uses
// six pool items with the same id. QueryItems removes the repeats.
void NeighbourGrid::AddItem(uint16_t id, float minx, float minz, float maxx, float maxz)
{
    if (!m_Pool)
        return;
    const int iminx = CellX(minx);
    const int iminy = CellY(minz);
    const int imaxx = CellX(maxx);
    const int imaxy = CellY(maxz);
    // The bounds grow with the whole box before any cell is filled. QueryItems cuts its cell range
    // to them.
    m_Bounds[0] = iminx < m_Bounds[0] ? iminx : m_Bounds[0];
    m_Bounds[1] = iminy < m_Bounds[1] ? iminy : m_Bounds[1];
    m_Bounds[2] = imaxx > m_Bounds[2] ? imaxx : m_Bounds[2];
    m_Bounds[3] = imaxy > m_Bounds[3] ? imaxy : m_Bounds[3];
    for (int y = iminy; y <= imaxy; ++y)
    {
        for (int x = iminx; x <= imaxx; ++x)
        {
            // A full pool ends the insert; the cells filled so far keep the item and the rest go
            // without it.
            if (m_ItemCount >= m_PoolCapacity)
                return;
            const int h = Hash(x, y);
            const uint16_t index = uint16_t(m_ItemCount++);
            Item& item = m_Pool[index];
            item.id = id;
            item.x = int16_t(x);
            item.y = int16_t(y);
            // The new item goes to the head of its chain, so a chain runs from the latest item to
            // the earliest, and its links point to smaller pool indices.
            item.next = m_Buckets[h];
            m_Buckets[h] = index;
        }
    }
}

// Writes the distinct ids whose cells overlap the box and returns how many. The test is by cell
// and not by exact box, so an id can belong to something outside the box but in a shared cell;
// callers needing true distances must check them.
int NeighbourGrid::QueryItems(float minx, float minz, float maxx, float maxz, float velocityX, float velocityZ, uint16_t* ids,
                              int maxIds) const
{
    if (!m_Pool || m_ItemCount == 0)
        return 0;
    int iminx = CellX(minx);
    int iminy = CellY(minz);
    int imaxx = CellX(maxx);
    int imaxy = CellY(maxz);
    // Cutting the range to the cells in use keeps a very large box from walking thousands of empty
    // cells. A box wholly outside ends up with an inverted range and finds nothing.
    iminx = iminx > m_Bounds[0] ? iminx : m_Bounds[0];
    iminy = iminy > m_Bounds[1] ? iminy : m_Bounds[1];
    imaxx = imaxx < m_Bounds[2] ? imaxx : m_Bounds[2];
    imaxy = imaxy < m_Bounds[3] ? imaxy : m_Bounds[3];
    if (iminx > imaxx || iminy > imaxy)
        return 0;
    int n = 0;
    // Within a single cell an id cannot repeat, as AddItem visits a cell once per box, so the
    // search for duplicates below can be left out.
    if (iminx == imaxx && iminy == imaxy)
    {
        const int h = Hash(iminx, iminy);
        for (uint16_t i = m_Buckets[h]; i != kNone && n < maxIds; i = m_Pool[i].next)
        {
            const Item& item = m_Pool[i];
            if (item.x == iminx && item.y == iminy)
                ids[n++] = item.id;
        }
        return n;
    }
    // The cells are walked in the direction of the velocity, starting at the trailing side. The
    // search ends once maxIds are found, so this order decides which ids are kept in a crowded
    // place.
    const int stepX = velocityX < 0.0f ? -1 : 1;
    const int stepY = velocityZ < 0.0f ? -1 : 1;
    const int startX = stepX > 0 ? iminx : imaxx;
    // The end is one step past the last cell in the walking direction, which lets the same != test
    // serve both directions. For cells 3 to 5 walked backwards, start is 5 and end is 2.
    const int endX = stepX > 0 ? imaxx + 1 : iminx - 1;
    const int startY = stepY > 0 ? iminy : imaxy;
    const int endY = stepY > 0 ? imaxy + 1 : iminy - 1;
    for (int y = startY; y != endY; y += stepY)
    {
        for (int x = startX; x != endX; x += stepX)
        {
            const int h = Hash(x, y);
            for (uint16_t i = m_Buckets[h]; i != kNone; i = m_Pool[i].next)
            {
                const Item& item = m_Pool[i];
                if (item.x != x || item.y != y)
                    continue;
                // A box spread over several cells is met once per cell. The linear search is over
                // the ids found so far, so its cost is bounded by maxIds.
                bool found = false;
                for (int k = 0; k < n; ++k)
                {
                    if (ids[k] == item.id)
                    {
                        found = true;
                        break;
                    }
                }
                if (found)
                    continue;
                ids[n++] = item.id;
                if (n >= maxIds)
                    return n;
            }
        }
    }
    return n;
}

// ---------------------------------------------------------------------------
// CrowdManager: set-up and release

CrowdManager::CrowdManager()
    : m_AgentCapacity(0), m_FreeAgent(0), m_IterationsPerUpdate(0), m_Agents(nullptr), m_Traversals(nullptr), m_Filters(nullptr),
      m_PathResult(nullptr), m_LinksInUse(nullptr), m_LinksInUseCount(0), m_LinksInUseCapacity(0), m_ActiveAgents(nullptr),
      m_ActiveAgentCount(0), m_ActiveObstacles(nullptr), m_ActiveObstacleCount(0), m_ObstacleCapacity(0), m_ObstacleCount(0),
      m_ObstacleInUse(nullptr), m_Obstacles(nullptr), m_QueryExtents{0, 0, 0}, m_MoveRequests(nullptr), m_MoveRequestCount(0),
      m_Query(nullptr), m_JobQueries{}, m_JobSamplers(nullptr), m_JobSlices{}, m_LastJobCount(0), m_GridAgentCount(0)
{
}

CrowdManager::~CrowdManager()
{
    Release();
}

// Returns the crowd to its constructed, empty state, so it can run more than once and before a new
// Init. The capacities drop to zero together with the arrays they describe.
void CrowdManager::Release()
{
    // The agents were built with placement new and their corridors own their paths, so the
    // destructors have to run before the raw array is freed.
    for (int i = 0; i < m_AgentCapacity; ++i)
        m_Agents[i].~CrowdAgent();
    NavFree(m_Agents);
    NavFree(m_Traversals);
    NavFree(m_Filters);
    NavFree(m_ActiveAgents);
    NavFree(m_MoveRequests);
    m_Agents = nullptr;
    m_Traversals = nullptr;
    m_Filters = nullptr;
    m_ActiveAgents = nullptr;
    m_MoveRequests = nullptr;
    m_AgentCapacity = 0;
    // A free head equal to the capacity means that no slot is free. With both at zero the next
    // AddAgent grows the arrays first.
    m_FreeAgent = 0;
    m_ActiveAgentCount = 0;
    m_MoveRequestCount = 0;
    NavFree(m_ObstacleInUse);
    NavFree(m_Obstacles);
    NavFree(m_ActiveObstacles);
    m_ObstacleInUse = nullptr;
    m_Obstacles = nullptr;
    m_ActiveObstacles = nullptr;
    m_ObstacleCapacity = m_ObstacleCount = m_ActiveObstacleCount = 0;
    NavFree(m_PathResult);
    m_PathResult = nullptr;
    NavFree(m_LinksInUse);
    m_LinksInUse = nullptr;
    m_LinksInUseCount = m_LinksInUseCapacity = 0;
    m_Grid.Destroy();
    m_PathQueue.Destroy();
    DestroyNavMeshQuery(m_Query);
    m_Query = nullptr;
    for (int i = 0; i < kMaxJobs; ++i)
    {
        DestroyNavMeshQuery(m_JobQueries[i]);
        m_JobQueries[i] = nullptr;
    }
    if (m_JobSamplers)
    {
        NavFree(m_JobSamplers);
        m_JobSamplers = nullptr;
    }
}

// Capacities double from one, so both end at a power of two: a request for 5 gives 8 slots for
// agents and 8 for obstacles. After a failure the parts already made stay until Release or the
// next Init, which begins with a Release.
bool CrowdManager::Init(int capacity, int iterationsPerUpdate)
{
    Release();
    m_IterationsPerUpdate = iterationsPerUpdate;
    for (int i = 0; i < kAvoidanceParamsCount; ++i)
        m_AvoidanceParams[i] = AvoidanceParams();
    while (m_AgentCapacity < capacity)
    {
        if (!GrowAgents())
            return false;
    }
    while (m_ObstacleCapacity < capacity)
    {
        if (!GrowObstacles())
            return false;
    }
    // One buffer serves the results of all move requests; UpdateMoveRequests handles them one
    // after another on the calling thread.
    m_PathResult = static_cast<PolygonRef*>(NavAllocate(sizeof(PolygonRef) * kMaxPathResult));
    m_JobSamplers = static_cast<AvoidanceSampler*>(NavAllocate(sizeof(AvoidanceSampler) * kMaxJobs));
    if (!m_PathResult || !m_JobSamplers)
        return false;
    // The samplers lie in raw memory and must be constructed before RunPhase hands them to the
    // jobs, one sampler for each job.
    for (int i = 0; i < kMaxJobs; ++i)
        new (&m_JobSamplers[i]) AvoidanceSampler();
    return true;
}

// Binds the crowd to a mesh. AddAgent refuses agents and UpdateCrowd stops early while m_Query is
// null, so this has to succeed before either does anything useful. A repeated call replaces the
// queries.
bool CrowdManager::InitCrowdQueries(const TiledNavMesh* mesh, float maxAgentRadius)
{
    if (!m_PathQueue.Init(kMaxPathResult, 4096, mesh))
        return false;
    DestroyNavMeshQuery(m_Query);
    m_Query = CreateNavMeshQuery(mesh, 512);
    if (!m_Query)
        return false;
    for (int i = 0; i < kMaxJobs; ++i)
    {
        DestroyNavMeshQuery(m_JobQueries[i]);
        // A job query that cannot be made does not fail the call here. RunPhase looks for the ones
        // it needs and leaves the phase out when one is null.
        m_JobQueries[i] = CreateNavMeshQuery(mesh, 0);
    }
    // Half the size of the box in which AddAgent and RelocateAgent look for the nearest polygon,
    // wider than it is high. A largest radius of 0.5 gives 1.0, 0.75 and 1.0.
    m_QueryExtents[0] = maxAgentRadius * 2.0f;
    m_QueryExtents[1] = maxAgentRadius * 1.5f;
    m_QueryExtents[2] = maxAgentRadius * 2.0f;
    return true;
}

// The provider goes to the queries that exist now: the crowd's own, those of the jobs and that of
// the path queue. The crowd does not keep the pointer, so queries created by a later
// InitCrowdQueries need another call.
void CrowdManager::SetHeightProvider(const HeightProvider* provider)
{
    if (m_Query)
        m_Query->SetHeightProvider(provider);
    for (int i = 0; i < kMaxJobs; ++i)
    {
        if (m_JobQueries[i])
            m_JobQueries[i]->SetHeightProvider(provider);
    }
    if (m_PathQueue.GetQuery())
        m_PathQueue.GetQuery()->SetHeightProvider(provider);
}

bool CrowdManager::RecreateGrid()
{
    // BuildGrid makes a cell as large as the largest box, so a box normally reaches into two cells
    // per axis at most, which is four items. That is where the factor comes from: 8 agents and 8
    // obstacles give a pool of 64. Growing either array therefore has to resize the grid as well.
    return m_Grid.Init((m_ObstacleCapacity + m_AgentCapacity) * 4);
}

// Leaves neighbourCount alone. In a free slot this field is not a count but the index of the next
// free slot, and GrowAgents writes it after this call.
void CrowdManager::ResetAgentSlot(int index)
{
    CrowdAgent& agent = m_Agents[index];
    agent.corridor.Clear();
    agent.boundary.ResetBoundary();
    agent.active = 0;
    m_Traversals[index] = LinkTraversal();
    m_Filters[index] = QueryFilter();
}

// Doubles every per-agent array together, as they share the slot index. References and pointers
// into the old arrays, among them agents, filters and move requests, are dangling afterwards and
// must be fetched again.
bool CrowdManager::GrowAgents()
{
    const int oldCapacity = m_AgentCapacity;
    const int newCapacity = oldCapacity ? oldCapacity * 2 : 1;
    // Growth by doubling makes 16384 the largest capacity: the next step, 32768, is above 0x7fff.
    if (newCapacity > 0x7fff)
        return false;
    CrowdAgent* agents = static_cast<CrowdAgent*>(NavAllocate(sizeof(CrowdAgent) * size_t(newCapacity)));
    LinkTraversal* traversals = static_cast<LinkTraversal*>(NavAllocate(sizeof(LinkTraversal) * size_t(newCapacity)));
    QueryFilter* filters = static_cast<QueryFilter*>(NavAllocate(sizeof(QueryFilter) * size_t(newCapacity)));
    int32_t* active = static_cast<int32_t*>(NavAllocate(sizeof(int32_t) * size_t(newCapacity)));
    MoveRequest* requests = static_cast<MoveRequest*>(NavAllocate(sizeof(MoveRequest) * size_t(newCapacity)));
    // The old arrays are not touched until all new ones exist, so running out of memory here
    // leaves the crowd as it was.
    if (!agents || !traversals || !filters || !active || !requests)
    {
        NavFree(agents);
        NavFree(traversals);
        NavFree(filters);
        NavFree(active);
        NavFree(requests);
        return false;
    }
    if (oldCapacity)
    {
        std::memcpy(static_cast<void*>(agents), static_cast<const void*>(m_Agents), sizeof(CrowdAgent) * size_t(oldCapacity));
        std::memcpy(traversals, m_Traversals, sizeof(LinkTraversal) * size_t(oldCapacity));
        std::memcpy(static_cast<void*>(filters), static_cast<const void*>(m_Filters), sizeof(QueryFilter) * size_t(oldCapacity));
        std::memcpy(active, m_ActiveAgents, sizeof(int32_t) * size_t(m_ActiveAgentCount));
        std::memcpy(static_cast<void*>(requests), static_cast<const void*>(m_MoveRequests),
                    sizeof(MoveRequest) * size_t(m_MoveRequestCount));
    }
    // The old agents are freed without running their destructors, because the byte copies now own
    // the corridors' paths. Destroying the originals would free those paths under the new agents.
    NavFree(m_Agents);
    NavFree(m_Traversals);
    NavFree(m_Filters);
    NavFree(m_ActiveAgents);
    NavFree(m_MoveRequests);
    m_Agents = agents;
    m_Traversals = traversals;
    m_Filters = filters;
    m_ActiveAgents = active;
    m_MoveRequests = requests;
    for (int i = oldCapacity; i < newCapacity; ++i)
    {
        // Slots beyond the old capacity hold raw memory, so agent and filter must be constructed
        // before ResetAgentSlot uses or assigns to them.
        new (&m_Agents[i]) CrowdAgent();
        new (&m_Filters[i]) QueryFilter();
        ResetAgentSlot(i);
    }
    // The free list ends with the old capacity, which is now the first new
    // slot: the new slots simply continue it, ending with the new capacity.
    for (int i = oldCapacity; i < newCapacity; ++i)
        m_Agents[i].neighbourCount = i + 1;
    m_AgentCapacity = newCapacity;
    // The arrays and the capacity are already in place when the grid is made, so a failure
    // reported here concerns the grid and not the agents.
    return RecreateGrid();
}

// Works like GrowAgents, but free obstacle slots are marked in m_ObstacleInUse instead of being
// chained. The flags are cleared first and then overwritten for the old slots, which leaves the
// new ones free.
bool CrowdManager::GrowObstacles()
{
    const int oldCapacity = m_ObstacleCapacity;
    const int newCapacity = oldCapacity ? oldCapacity * 2 : 1;
    if (newCapacity > 0x7fff)
        return false;
    uint8_t* inUse = static_cast<uint8_t*>(NavAllocate(size_t(newCapacity)));
    CrowdObstacle* obstacles = static_cast<CrowdObstacle*>(NavAllocate(sizeof(CrowdObstacle) * size_t(newCapacity)));
    int32_t* active = static_cast<int32_t*>(NavAllocate(sizeof(int32_t) * size_t(newCapacity)));
    if (!inUse || !obstacles || !active)
    {
        NavFree(inUse);
        NavFree(obstacles);
        NavFree(active);
        return false;
    }
    std::memset(inUse, 0, size_t(newCapacity));
    if (oldCapacity)
    {
        std::memcpy(inUse, m_ObstacleInUse, size_t(oldCapacity));
        std::memcpy(static_cast<void*>(obstacles), static_cast<const void*>(m_Obstacles), sizeof(CrowdObstacle) * size_t(oldCapacity));
        std::memcpy(active, m_ActiveObstacles, sizeof(int32_t) * size_t(m_ActiveObstacleCount));
    }
    for (int i = oldCapacity; i < newCapacity; ++i)
        new (&obstacles[i]) CrowdObstacle();
    NavFree(m_ObstacleInUse);
    NavFree(m_Obstacles);
    NavFree(m_ActiveObstacles);
    m_ObstacleInUse = inUse;
    m_Obstacles = obstacles;
    m_ActiveObstacles = active;
    m_ObstacleCapacity = newCapacity;
    return RecreateGrid();
}

// ---------------------------------------------------------------------------
// Agents

bool CrowdManager::AddAgent(int32_t* handle, const Vector3f& position, const CrowdAgentParams& params)
{
    *handle = -1;
    // Positions with infinite or NaN coordinates are refused before they can reach the mesh search
    // or the grid.
    if (!m_Query || !IsFinite3(position.GetPtr()))
        return false;
    // Growth comes before the references below are taken, since it moves the arrays. When the list
    // is empty its head already equals the old capacity, which growth turns into the first new
    // slot, so m_FreeAgent is valid without being changed.
    if (m_FreeAgent >= m_AgentCapacity && !GrowAgents())
        return false;
    const int index = m_FreeAgent;
    CrowdAgent& agent = m_Agents[index];
    QueryFilter& filter = m_Filters[index];
    filter = QueryFilter();
    filter.SetIncludeMask(params.includeMask);
    PolygonRef ref = 0;
    Vector3f nearest;
    // The filter must carry the agent's mask by now, as it limits which polygons can be found. The
    // agent starts at the nearest point on the mesh, which can differ from the position asked for.
    m_Query->FindNearestPoly(position, Vector3f(m_QueryExtents), &filter, &ref, &nearest);
    if (!ref || !agent.corridor.Init(m_Query->GetAttachedNavMesh(), kMaxPathResult))
    {
        agent.corridor.Clear();
        return false;
    }
    // The slot leaves the free list only here, after the last step that can fail, so a failed call
    // leaves the list intact. If the head is 3 and slot 3 holds 5, the new handle is 3 and the
    // next free slot is 5. The field must be read before it is reset to a real count below.
    m_FreeAgent = agent.neighbourCount;
    agent.corridor.ResetCorridor(ref, nearest);
    agent.boundary.ResetBoundary();
    agent.params = params;
    agent.neighbourCount = 0;
    agent.cornerCount = 0;
    agent.displacement = Vector3f();
    agent.previousPosition = Vector3f();
    agent.desiredVelocity = Vector3f();
    agent.velocity = Vector3f();
    agent.newVelocity = Vector3f();
    agent.position = nearest;
    agent.state = kCrowdAgentStateIdle;
    agent.active = 1;
    agent.stopped = 0;
    agent.braking = 0;
    agent.requestPending = 0;
    agent.topologyTimer = 0.0f;
    agent.desiredSpeed = 0.0f;
    // A negative value means that no distance is stored, and GetRemainingDistance then computes it
    // on demand.
    agent.remainingDistance = -1.0f;
    m_Traversals[index] = LinkTraversal();
    *handle = index;
    return true;
}

// The handle is the slot index, and a freed slot goes to the head of the list, so the next
// AddAgent returns the same number. Copies of an old handle can thus come to mean another agent.
void CrowdManager::RemoveAgent(int32_t* handle)
{
    const int index = *handle;
    if (index < 0 || index >= m_AgentCapacity)
        return;
    // This must run while the traversal still names its link, so that the link leaves the list of
    // those in use.
    CompleteOffMeshLink(index);
    CrowdAgent& agent = m_Agents[index];
    // A request still listed fails at the next update (not pending).
    agent.active = 0;
    agent.requestPending = 0;
    agent.corridor.Clear();
    agent.neighbourCount = m_FreeAgent;
    m_FreeAgent = index;
    *handle = -1;
}

// Marks what was planned under the old filter: the corridor and a path still being searched. An
// idle agent on a single polygon without corners has no route to check, so its corridor is left
// alone.
void CrowdManager::FlagForRevalidation(int32_t index)
{
    CrowdAgent& agent = m_Agents[index];
    if (agent.cornerCount > 0 || agent.corridor.GetPathCount() > 1 || agent.corridor.IsPartial())
        agent.corridor.FlagForRevalidation();
    if (agent.requestPending)
    {
        if (MoveRequest* request = FindMoveRequest(index))
            m_PathQueue.FlagPathRequestStale(request->handle);
    }
}

// Most parameters take effect when the next update reads them. The include mask has a second copy
// in the agent's filter, which has to follow, and a new mask can forbid polygons of the present
// path.
void CrowdManager::SetAgentParams(int32_t index, const CrowdAgentParams& params)
{
    CrowdAgent& agent = m_Agents[index];
    const bool maskChanged = agent.params.includeMask != params.includeMask;
    agent.params = params;
    if (maskChanged)
    {
        m_Filters[index].SetIncludeMask(params.includeMask);
        FlagForRevalidation(index);
    }
}

// The pointer holds until the arrays grow or UpdateMoveRequests closes up the list, so it should
// not be kept between calls.
CrowdManager::MoveRequest* CrowdManager::FindMoveRequest(int32_t index)
{
    for (int i = 0; i < m_MoveRequestCount; ++i)
    {
        if (m_MoveRequests[i].agentIndex == index)
            return &m_MoveRequests[i];
    }
    return nullptr;
}

// There is at most one request per agent slot, which is why the list is as large as the agent
// array. A new entry starts as failed, so it would be dropped at the next update unless the caller
// gives it another state.
CrowdManager::MoveRequest* CrowdManager::GetOrAddMoveRequest(int32_t index)
{
    if (MoveRequest* request = FindMoveRequest(index))
        return request;
    if (m_MoveRequestCount >= m_AgentCapacity)
        return nullptr;
    MoveRequest* request = &m_MoveRequests[m_MoveRequestCount++];
    std::memset(static_cast<void*>(request), 0, sizeof(MoveRequest));
    request->agentIndex = index;
    request->state = kRequestFailed;
    return request;
}

// Records the target; the search begins in UpdateMoveRequests. A second call before the agent has
// its path overwrites the first request, and only the latest target counts.
bool CrowdManager::RequestMoveTarget(int32_t index, PolygonRef ref, const Vector3f& point)
{
    if (!ref)
        return false;
    MoveRequest* request = GetOrAddMoveRequest(index);
    if (!request)
        return false;
    request->ref = ref;
    request->position = point;
    // Without the handle the result of a search for the former target is no longer fetched.
    request->handle = 0;
    request->state = kRequestRequesting;
    // The request's path starts with the target polygon alone. AdjustMoveTarget later lets it grow
    // by the polygons the target moves through, so that they can be joined to the end of the found
    // path.
    request->path[0] = ref;
    request->pathCount = 1;
    CrowdAgent& agent = m_Agents[index];
    // An agent on an off-mesh link keeps that state, since the traversal is still running;
    // CompleteOffMeshLink sets it to walking at the end.
    if (agent.state != kCrowdAgentStateOffMesh)
        agent.state = kCrowdAgentStateWalking;
    agent.requestPending = 1;
    return true;
}

// Moves the target without asking for a whole new path. If no request is listed, the adjustment
// applies directly to the corridor; otherwise it is stored with the request and applied to its
// target. Between two updates the last call wins.
bool CrowdManager::AdjustMoveTarget(int32_t index, PolygonRef ref, const Vector3f& point)
{
    if (!ref)
        return false;
    const bool existed = FindMoveRequest(index) != nullptr;
    MoveRequest* request = GetOrAddMoveRequest(index);
    if (!request)
        return false;
    if (!existed)
        request->state = kRequestAdjusting;
    request->adjustRef = ref;
    request->adjustPosition = point;
    CrowdAgent& agent = m_Agents[index];
    if (agent.state != kCrowdAgentStateOffMesh)
        agent.state = kCrowdAgentStateWalking;
    agent.requestPending = 1;
    return true;
}

void CrowdManager::ResetAgentPath(int32_t index)
{
    // This comes first because it may place the agent at the end of the link and set it to
    // walking. The corridor below must start from that position, and the idle state must be set
    // last.
    CompleteOffMeshLink(index);
    CrowdAgent& agent = m_Agents[index];
    agent.cornerCount = 0;
    // A request still in the list is dropped at the next update because of this flag, so a late
    // path cannot set the stopped agent moving.
    agent.requestPending = 0;
    agent.corridor.ResetCorridor(agent.corridor.GetFirstPoly(), agent.position);
    agent.remainingDistance = -1.0f;
    agent.state = kCrowdAgentStateIdle;
    agent.desiredVelocity = Vector3f();
}

void CrowdManager::UpdateCorners(CrowdAgent& agent, NavMeshQuery* query)
{
    int count = 0;
    agent.corridor.FindCorners(agent.cornerVerts, agent.cornerFlags, agent.cornerRefs, &count, CrowdAgent::kMaxCorners, query);
    agent.cornerCount = count;
}

// Gives the agent a path computed elsewhere and returns whether it can follow it. On failure the
// agent is left idle on its current polygon with an invalid corridor.
bool CrowdManager::SetAgentPath(int32_t index, const Vector3f& startPoint, const Vector3f& target, const PolygonRef* path,
                                int count, bool partial)
{
    CompleteOffMeshLink(index);
    CrowdAgent& agent = m_Agents[index];
    const QueryFilter& filter = m_Filters[index];
    agent.cornerCount = 0;
    // Read before the corridor is changed: the path is matched against it, and the failure branch
    // needs it to restore the corridor.
    const PolygonRef current = agent.corridor.GetFirstPoly();
    int at = -1;
    for (int i = 0; i < count; ++i)
    {
        if (path[i] == current)
        {
            at = i;
            break;
        }
    }
    bool walk = false;
    if (count > 0 && (at >= 0 || agent.corridor.GetPathCount() == 0))
    {
        // The part of the path behind the agent is dropped: for path A, B, C, D and an agent on C
        // the corridor becomes C, D. With an empty corridor there is nothing to match, and the
        // whole path is taken.
        const int from = at >= 0 ? at : 0;
        bool passes = true;
        for (int i = from; i < count && passes; ++i)
            passes = m_Query->PassFilter(path[i], &filter);
        // One polygon the agent's filter rejects makes the whole path unusable, as the agent could
        // not get past it. The skipped polygons in front are not tested.
        if (passes)
        {
            agent.corridor.SetCorridorPath(target, m_Query, path + from, count - from, partial);
            walk = true;
        }
    }
    else if (count > 0 && at < 0)
    {
        // The agent's polygon is not on the path, so the corridor is laid from the path's own
        // start and its start is then moved to the agent. The path is accepted if that move
        // arrives at the polygon the agent was on.
        agent.corridor.SetCorridorPath(target, m_Query, path, count, partial);
        agent.corridor.SetPosition(startPoint);
        agent.corridor.MoveCorridorStart(agent.position, m_Query, &filter);
        walk = agent.corridor.GetFirstPoly() == current;
    }
    if (walk)
    {
        agent.state = kCrowdAgentStateWalking;
        UpdateCorners(agent, m_Query);
        agent.remainingDistance = -1.0f;
        return true;
    }
    agent.corridor.ResetCorridor(current, agent.position);
    // The reset alone would look like a regular path of one polygon; invalidating it marks that
    // the requested path was not taken.
    agent.corridor.Invalidate();
    agent.state = kCrowdAgentStateIdle;
    agent.remainingDistance = -1.0f;
    return false;
}

void CrowdManager::WarpAgent(int32_t index, const Vector3f& point)
{
    CrowdAgent& agent = m_Agents[index];
    agent.position = point;
    agent.remainingDistance = -1.0f;
    // An idle agent has no route to keep, so its corridor is cut to the polygon reached and the
    // agent takes the corridor's position. In the other states only the position changes here and
    // the corridor is left as it is.
    if (agent.state == kCrowdAgentStateIdle)
    {
        agent.corridor.MoveCorridorStart(point, m_Query, &m_Filters[index]);
        agent.corridor.ResetCorridor(agent.corridor.GetFirstPoly(), agent.corridor.GetPosition());
        agent.position = agent.corridor.GetPosition();
        agent.cornerCount = 0;
    }
}

void CrowdManager::MoveAgent(int32_t index, const Vector3f& point)
{
    CrowdAgent& agent = m_Agents[index];
    agent.corridor.MoveCorridorStart(point, m_Query, &m_Filters[index]);
    // The agent takes the position the corridor arrived at and not the point asked for, so agent
    // and corridor stay in step.
    agent.position = agent.corridor.GetPosition();
    agent.remainingDistance = -1.0f;
}

// Puts an agent back on the mesh near its corridor's position and builds a short provisional
// corridor. It is flagged for revalidation and marked partial, so it is not mistaken for the full
// route to the target.
bool CrowdManager::RelocateAgent(int32_t index)
{
    CrowdAgent& agent = m_Agents[index];
    const QueryFilter& filter = m_Filters[index];
    PolygonRef ref = 0;
    Vector3f nearest;
    m_Query->FindNearestPoly(agent.corridor.GetPosition(), Vector3f(m_QueryExtents), &filter, &ref, &nearest);
    if (!ref)
    {
        ResetAgentPath(index);
        agent.corridor.Invalidate();
        agent.cornerCount = 0;
        return false;
    }
    agent.position = nearest;
    agent.corridor.ResetCorridor(ref, nearest);
    agent.corridor.FlagForRevalidation();
    agent.corridor.SetPartial();
    // The first old corner is kept as a heading, so the agent can go on in its former direction
    // until a proper path is there. The further corners belonged to the old corridor and are
    // dropped.
    if (agent.cornerCount > 0)
    {
        const Vector3f oldCorner = agent.cornerVerts[0];
        agent.cornerCount = 1;
        enum { kMaxVisited = 32 };
        PolygonRef visited[kMaxVisited];
        int visitedCount = 0;
        float t = 0.0f;
        Vector3f normal, hit;
        m_Query->Raycast(ref, nearest, oldCorner, &filter, &t, &hit, &normal, visited, &visitedCount, kMaxVisited);
        // The ray gave no polygons to build a corridor from, so the corner is drawn back onto the
        // one polygon known to hold the agent.
        if (visitedCount == 0)
        {
            Vector3f closest;
            m_Query->ClosestPointOnPoly(ref, oldCorner, &closest);
            agent.cornerVerts[0] = closest;
            agent.cornerRefs[0] = ref;
            agent.cornerFlags[0] = StraightPathEnd;
        }
        else
        {
            // The fraction can exceed 1 when nothing was hit, and then the corner itself is the
            // end point. From x = 0 towards a corner at x = 10, t = 0.4 ends the corridor at x =
            // 4.
            const float u = t < 1.0f ? t : 1.0f;
            Vector3f p;
            Lerp(p.GetPtr(), nearest.GetPtr(), oldCorner.GetPtr(), u);
            agent.corridor.SetCorridorPath(p, m_Query, visited, visitedCount, true);
            agent.cornerVerts[0] = agent.corridor.GetTarget();
            agent.cornerRefs[0] = visited[visitedCount - 1];
            // Marked as an end because the corridor now stops here. ComputeRemainingDistance then
            // measures to this point, not to the agent's real destination.
            agent.cornerFlags[0] = StraightPathEnd;
        }
    }
    return true;
}

// Ends a traversal at once by placing the agent at the end of its link. Without a link it does
// nothing, so callers use it without asking first.
void CrowdManager::CompleteOffMeshLink(int32_t index)
{
    LinkTraversal& traversal = m_Traversals[index];
    if (!traversal.linkRef)
        return;
    for (int i = 0; i < m_LinksInUseCount; ++i)
    {
        if (m_LinksInUse[i] == traversal.linkRef)
        {
            // The last entry fills the gap; the list has no order to keep. One removal is enough,
            // as AddLinkInUse does not store a link twice.
            m_LinksInUse[i] = m_LinksInUse[--m_LinksInUseCount];
            break;
        }
    }
    traversal.linkRef = 0;
    CrowdAgent& agent = m_Agents[index];
    agent.state = kCrowdAgentStateWalking;
    agent.position = traversal.endPosition;
}

void CrowdManager::SetAgentAreaCost(int32_t index, int area, float cost)
{
    QueryFilter& filter = m_Filters[index];
    // An equal cost is passed over, as flagging the path would cause a check without any change to
    // find.
    if (filter.GetAreaCost(area) == cost)
        return;
    filter.SetAreaCost(area, cost);
    FlagForRevalidation(index);
}

// Reaches the agents active now. One added later starts from a fresh filter and needs its costs
// set separately.
void CrowdManager::SetAreaCostForAll(int area, float cost)
{
    for (int i = 0; i < m_AgentCapacity; ++i)
    {
        if (m_Agents[i].active)
            SetAgentAreaCost(i, area, cost);
    }
}

// Sets the costs of areas 0 to n - 1 and leaves higher areas as they are. Unlike SetAgentAreaCost
// it does not flag the present path for revalidation.
void CrowdManager::SetAgentAreaCosts(int32_t index, const float* costs, int count)
{
    const int n = count < QueryFilter::kAreaCount ? count : QueryFilter::kAreaCount;
    for (int i = 0; i < n; ++i)
        m_Filters[index].SetAreaCost(i, costs[i]);
}

// Returns INFINITY when the length is not known. From (0,0,0) over a corner at (3,0,4) to an end
// at (3,0,10) it gives 5 + 6 = 11.
float CrowdManager::ComputeRemainingDistance(const CrowdAgent& agent) const
{
    if (agent.state == kCrowdAgentStateOffMesh)
        return INFINITY;
    if (agent.cornerCount > 0)
    {
        // The list holds a limited number of corners. If its last one is not the end of the path,
        // more corners follow and a sum would come out too short.
        if ((agent.cornerFlags[agent.cornerCount - 1] & StraightPathEnd) == 0)
            return INFINITY;
        float sum = Distance(agent.position.GetPtr(), agent.cornerVerts[0].GetPtr());
        for (int i = 1; i < agent.cornerCount; ++i)
            sum += Distance(agent.cornerVerts[i - 1].GetPtr(), agent.cornerVerts[i].GetPtr());
        return sum;
    }
    // Within a single polygon the straight line to the target is the way itself, so no corners are
    // needed.
    if (agent.corridor.GetPathCount() == 1)
        return Distance(agent.position.GetPtr(), agent.corridor.GetTarget().GetPtr());
    return INFINITY;
}

float CrowdManager::GetRemainingDistance(int32_t index) const
{
    const CrowdAgent& agent = m_Agents[index];
    if (agent.remainingDistance >= 0.0f)
        return agent.remainingDistance;
    return ComputeRemainingDistance(agent);
}

// The reference points into the agent and follows later changes to its corners or corridor; growth
// of the agent array makes it dangling.
const Vector3f& CrowdManager::GetSteeringTarget(const CrowdAgent& agent) const
{
    return agent.cornerCount > 0 ? agent.cornerVerts[0] : agent.corridor.GetTarget();
}

// ---------------------------------------------------------------------------
// Obstacles and links in use

bool CrowdManager::AddObstacle(int32_t* handle)
{
    *handle = -1;
    int index = -1;
    // All slots are taken, so after growth the first new one is free without a search. Otherwise
    // the lowest free slot is used, which means the numbers of removed obstacles come back.
    if (m_ObstacleCount >= m_ObstacleCapacity)
    {
        const int first = m_ObstacleCapacity;
        if (!GrowObstacles())
            return false;
        index = first;
    }
    else
    {
        for (int i = 0; i < m_ObstacleCapacity; ++i)
        {
            if (!m_ObstacleInUse[i])
            {
                index = i;
                break;
            }
        }
    }
    if (index < 0)
        return false;
    m_Obstacles[index] = CrowdObstacle();
    m_ObstacleInUse[index] = 1;
    m_ObstacleCount++;
    *handle = index;
    return true;
}

void CrowdManager::RemoveObstacle(int32_t* handle)
{
    const int index = *handle;
    // The flag is checked too, so a slot that is already free does not lower the count a second
    // time.
    if (index < 0 || index >= m_ObstacleCapacity || !m_ObstacleInUse[index])
        return;
    m_ObstacleInUse[index] = 0;
    m_ObstacleCount--;
    *handle = -1;
}

bool CrowdManager::IsLinkInUse(PolygonRef ref) const
{
    for (int i = 0; i < m_LinksInUseCount; ++i)
    {
        if (m_LinksInUse[i] == ref)
            return true;
    }
    return false;
}

// Keeps each link once. UpdateCrowd empties the list and fills it from the running traversals at
// every update, and the capacity goes 4, 8, 16 and stays for later updates.
void CrowdManager::AddLinkInUse(PolygonRef ref)
{
    if (IsLinkInUse(ref))
        return;
    if (m_LinksInUseCount >= m_LinksInUseCapacity)
    {
        const int capacity = m_LinksInUseCapacity ? m_LinksInUseCapacity * 2 : 4;
        PolygonRef* links = static_cast<PolygonRef*>(NavReallocate(m_LinksInUse, sizeof(PolygonRef) * size_t(capacity)));
        if (!links)
            return;
        m_LinksInUse = links;
        m_LinksInUseCapacity = capacity;
    }
    m_LinksInUse[m_LinksInUseCount++] = ref;
}

// ---------------------------------------------------------------------------
// The update's preparation

void CrowdManager::UpdateMoveRequests()
{
    // First pass: adjustments and queue requests.
    for (int i = 0; i < m_MoveRequestCount; ++i)
    {
        MoveRequest& request = m_MoveRequests[i];
        CrowdAgent& agent = m_Agents[request.agentIndex];
        // The agent was removed or its path was reset after the request was made. Failing the
        // request here also keeps the filter and corridor of a free slot from being used.
        if (!agent.active || !agent.requestPending)
        {
            request.state = kRequestFailed;
            continue;
        }
        const QueryFilter& filter = m_Filters[request.agentIndex];
        if (request.adjustRef)
        {
            // No search is involved: the present corridor's target is shifted and the request is
            // finished.
            if (request.state == kRequestAdjusting)
            {
                agent.corridor.MoveCorridorTarget(request.adjustPosition, m_Query, &filter);
                request.state = kRequestDone;
                continue;
            }
            enum { kMaxVisited = 16 };
            PolygonRef visited[kMaxVisited];
            int visitedCount = 0;
            Vector3f result;
            // The target is moved over the surface from the last polygon reached by earlier
            // adjustments, not from the requested one, so several small moves add up. If the move
            // fails, the target stays where it was.
            const PolygonRef last = request.path[request.pathCount - 1];
            if (!NavStatusFailed(m_Query->MoveAlongSurface(last, request.position, request.adjustPosition, &filter, &result,
                                                           visited, &visitedCount, kMaxVisited)))
            {
                request.pathCount =
                    AgentCorridor::MergeVisitedAtEnd(request.path, request.pathCount, kMaxRequestPath, visited, visitedCount);
                request.position = result;
            }
            request.adjustRef = 0;
        }
        if (request.state == kRequestRequesting)
        {
            const uint32_t handle = m_PathQueue.RequestPath(agent.corridor.GetFirstPoly(), request.ref,
                                                            agent.corridor.GetPosition(), request.position, filter);
            // A zero handle means the queue did not take the request. The state stays at
            // requesting, and the next update tries again.
            if (handle)
            {
                request.handle = handle;
                const PolygonRef first = agent.corridor.GetFirstPoly();
                // While the search runs the corridor shrinks to the polygon it starts from, with
                // the corridor's own position as target. The agent no longer follows the old
                // route, and the second pass can join the result to the corridor's last polygon.
                agent.corridor.SetCorridorPath(agent.corridor.GetPosition(), m_Query, &first, 1, false);
                request.state = kRequestWaiting;
            }
        }
    }

    // The iterations are a budget for the whole queue per update. Running it between the passes
    // lets a short search that was requested above deliver its path in the same update.
    m_PathQueue.UpdatePathQueue(m_IterationsPerUpdate);

    // Second pass: results.
    for (int i = 0; i < m_MoveRequestCount; ++i)
    {
        MoveRequest& request = m_MoveRequests[i];
        if (request.state != kRequestWaiting)
            continue;
        CrowdAgent& agent = m_Agents[request.agentIndex];
        const NavStatus status = m_PathQueue.GetPathRequestStatus(request.handle);
        if (NavStatusFailed(status))
        {
            request.handle = 0;
            request.state = kRequestFailed;
            agent.corridor.Invalidate();
            continue;
        }
        // Neither failed nor finished: the request stays in the list and is looked at again in the
        // next update.
        if (!NavStatusSucceeded(status))
            continue;
        PolygonRef* result = m_PathResult;
        int count = 0;
        int32_t snapshot = 0;
        const NavStatus fetched = m_PathQueue.GetPathResult(request.handle, result, &count, &snapshot, kMaxPathResult);
        request.handle = 0;
        if (NavStatusFailed(fetched) || count == 0)
        {
            request.state = kRequestFailed;
            agent.corridor.Invalidate();
            continue;
        }
        // The target may have been adjusted during the search, which ended at the original
        // polygon. The polygons passed since then are joined to the end of the result.
        if (request.pathCount > 1)
            count = AgentCorridor::MergeVisitedAtEnd(result, count, kMaxPathResult, request.path, request.pathCount);
        const PolygonRef* path = agent.corridor.GetPath();
        const int npath = agent.corridor.GetPathCount();
        // The agent may have moved during the search. The result fits only if it begins in the
        // polygon where the corridor now ends; otherwise the joined path would have a gap.
        if (npath < 1 || path[npath - 1] != result[0])
        {
            request.state = kRequestFailed;
            agent.corridor.Invalidate();
            continue;
        }
        if (npath > 1)
        {
            // The corridor's polygons before its last go in front.
            int keep = npath - 1;
            // With corridor A, B, C and result C, D, E the first two are kept and the joined path
            // is A, B, C, D, E. If it would exceed the buffer, the end of the result is cut off
            // and the agent gets the nearer part of the route.
            if (keep + count > kMaxPathResult)
                count = kMaxPathResult - keep;
            // The result is shifted up within its own buffer, so the ranges can overlap and
            // memmove is needed. This must happen before the kept polygons are written to the
            // front.
            std::memmove(result + keep, result, sizeof(PolygonRef) * size_t(count));
            std::memcpy(result, path, sizeof(PolygonRef) * size_t(keep));
            count += keep;
        }
        Vector3f target = request.position;
        // The path can end elsewhere than in the requested polygon, for instance when it is
        // partial, was shortened above or follows an adjusted target. The corridor's target must
        // lie in its last polygon, so the point is drawn onto that one.
        if (result[count - 1] != request.ref)
        {
            Vector3f clamped;
            if (NavStatusFailed(m_Query->ClosestPointOnPoly(result[count - 1], request.position, &clamped)))
            {
                request.state = kRequestFailed;
                agent.corridor.Invalidate();
                continue;
            }
            target = clamped;
        }
        agent.corridor.SetCorridorPath(target, m_Query, result, count, (status & kNavStatusPartialResult) != 0);
        // The snapshot was delivered with the path. The search may have run over several updates,
        // so a value taken now would not belong to it.
        agent.corridor.SetChangeCounterSnapshot(snapshot);
        request.state = kRequestDone;
    }

    // Finished requests leave the list (in order).
    int kept = 0;
    for (int i = 0; i < m_MoveRequestCount; ++i)
    {
        MoveRequest& request = m_MoveRequests[i];
        if (request.state == kRequestFailed || request.state == kRequestDone)
        {
            m_Agents[request.agentIndex].requestPending = 0;
            continue;
        }
        // Entries move forward to close the gaps, so kept never exceeds i and no entry is
        // overwritten before it has been looked at.
        if (kept != i)
            std::memcpy(static_cast<void*>(&m_MoveRequests[kept]), static_cast<const void*>(&request), sizeof(MoveRequest));
        kept++;
    }
    m_MoveRequestCount = kept;
}

// Tries to shorten the corridor of at most one agent per update, the one that has waited longest
// beyond 0.5, which spreads the cost of the searches. With timers at 0.6, 0.9 and 0.4 the second
// is served and reset, while the first keeps its time and has a better chance next time.
void CrowdManager::UpdateTopology(float dt)
{
    int best = -1;
    float bestTime = 0.5f;
    for (int i = 0; i < m_ActiveAgentCount; ++i)
    {
        CrowdAgent& agent = m_Agents[m_ActiveAgents[i]];
        // Agents that do not walk or have one or two polygons left are passed over, and their
        // timers stand still.
        if (agent.state != kCrowdAgentStateWalking || agent.corridor.GetPathCount() <= 2)
            continue;
        agent.topologyTimer += dt;
        if (agent.topologyTimer > bestTime)
        {
            bestTime = agent.topologyTimer;
            best = m_ActiveAgents[i];
        }
    }
    if (best >= 0)
    {
        m_Agents[best].corridor.ShortcutBySearch(m_Query, &m_Filters[best]);
        m_Agents[best].topologyTimer = 0.0f;
    }
}

// Enters active agents and obstacles under 16-bit ids that are positions in the active lists, not
// slots: agents get 0 to n - 1 and obstacles n to n + m - 1. The limits keep the ids within 16
// bits. The grid shows the state at the start of the update and is not changed while the phases
// move agents.
void CrowdManager::BuildGrid()
{
    const int n = m_ActiveAgentCount < 0xffff ? m_ActiveAgentCount : 0xffff;
    const int m = m_ActiveObstacleCount < 0xffff - n ? m_ActiveObstacleCount : 0xffff - n;
    float cellWidth = 0.0f, cellHeight = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        const CrowdAgent& agent = m_Agents[m_ActiveAgents[i]];
        // The same extent as the box built below: radius 0.5 and a velocity of 3 along x give 1 +
        // 6 = 7. Using the largest extent as the cell size limits the number of cells one box can
        // cover.
        const float w = 2.0f * agent.params.radius + 2.0f * std::fabs(agent.velocity.x);
        const float h = 2.0f * agent.params.radius + 2.0f * std::fabs(agent.velocity.z);
        cellWidth = w > cellWidth ? w : cellWidth;
        cellHeight = h > cellHeight ? h : cellHeight;
    }
    for (int i = 0; i < m; ++i)
    {
        const CrowdObstacle& obstacle = m_Obstacles[m_ActiveObstacles[i]];
        const float w = 2.0f * obstacle.radius + 2.0f * std::fabs(obstacle.velocity.x);
        const float h = 2.0f * obstacle.radius + 2.0f * std::fabs(obstacle.velocity.z);
        cellWidth = w > cellWidth ? w : cellWidth;
        cellHeight = h > cellHeight ? h : cellHeight;
    }
    m_Grid.Clear(cellWidth, cellHeight);
    auto add = [&](uint16_t id, const Vector3f& p, const Vector3f& v, float r) {
        // The box holds the present position and the one reached after two units of time at the
        // present velocity. The ends are sorted below, as the velocity can be negative: from x =
        // 10 at velocity -3 with radius 0.5 the box runs from 3.5 to 10.5.
        const float x0 = p.x, x1 = p.x + 2.0f * v.x;
        const float z0 = p.z, z1 = p.z + 2.0f * v.z;
        m_Grid.AddItem(id, (x0 < x1 ? x0 : x1) - r, (z0 < z1 ? z0 : z1) - r, (x0 > x1 ? x0 : x1) + r, (z0 > z1 ? z0 : z1) + r);
    };
    for (int i = 0; i < n; ++i)
    {
        const CrowdAgent& agent = m_Agents[m_ActiveAgents[i]];
        add(uint16_t(i), agent.position, agent.velocity, agent.params.radius);
    }
    for (int i = 0; i < m; ++i)
    {
        const CrowdObstacle& obstacle = m_Obstacles[m_ActiveObstacles[i]];
        add(uint16_t(n + i), obstacle.position, obstacle.velocity, obstacle.radius);
    }
    // Divides the ids: those below this count are agents, and for the others the id minus the
    // count is the position in m_ActiveObstacles.
    m_GridAgentCount = n;
}

// Without workers everything runs in one job. Otherwise there are at most four jobs per thread,
// counting the calling one: 3 workers allow 16. kMaxJobs is a hard limit, as the queries, samplers
// and slices are arrays of that size.
int CrowdManager::ComputeJobCount(int activeAgents, int workerThreads)
{
    int jobs = workerThreads > 0 ? activeAgents / kAgentsPerJob : 1;
    const int byWorkers = 4 * (workerThreads + 1);
    jobs = jobs < byWorkers ? jobs : byWorkers;
    jobs = jobs < kMaxJobs ? jobs : kMaxJobs;
    return jobs < 1 ? 1 : jobs;
}

// Advances the crowd by dt. The lists of active slots are rebuilt first, in rising order, and all
// later steps work through them, so agents and obstacles must not be added or removed while this
// runs.
void CrowdManager::UpdateCrowd(float dt, CrowdInstrumentation* instrumentation)
{
    m_ActiveAgentCount = 0;
    for (int i = 0; i < m_AgentCapacity; ++i)
    {
        if (m_Agents[i].active)
            m_ActiveAgents[m_ActiveAgentCount++] = i;
    }
    m_ActiveObstacleCount = 0;
    for (int i = 0; i < m_ObstacleCapacity; ++i)
    {
        if (m_ObstacleInUse[i])
            m_ActiveObstacles[m_ActiveObstacleCount++] = i;
    }
    m_LastJobCount = 0;
    // Without agents or a mesh query nothing moves. Move requests stay listed, and the grid keeps
    // its former content.
    if (m_ActiveAgentCount == 0 || !m_Query)
        return;

    // The list is made again from the traversals themselves, which drops links whose traversal has
    // ended. It has to be ready before the phases that start or advance traversals.
    m_LinksInUseCount = 0;
    for (int i = 0; i < m_ActiveAgentCount; ++i)
    {
        const PolygonRef ref = m_Traversals[m_ActiveAgents[i]].linkRef;
        if (ref)
            AddLinkInUse(ref);
    }

    const bool timed = instrumentation && instrumentation->timerEnabled;
    if (timed)
        instrumentation->StartTimer(6);
    // Requests go first, so that UpdateTopology works on the corridors they have just set.
    UpdateMoveRequests();
    UpdateTopology(dt);
    if (timed)
    {
        instrumentation->StopTimer(6);
        instrumentation->StartTimer(4);
    }
    BuildGrid();
    if (timed)
        instrumentation->StopTimer(4);

    // The order is fixed, because a phase uses what the earlier ones left in the agents. RunPhase
    // returns after its jobs are done, so the steps between its calls run on this thread with no
    // job at work.
    RunPhase(0, dt); // A: neighbours, boundaries, corners, path checks
    PhaseTriggerOffMeshLinks(); // B
    RunPhase(1, dt); // C: desired velocities
    RunPhase(2, dt); // C: separation
    RunPhase(3, dt); // D: velocity sampling
    RunPhase(4, dt); // D: integration
    PhaseCollisions(); // E
    PhaseLinkTraversal(dt); // F
    RunPhase(5, dt); // G: finishing the move
}

// Runs one phase for a range of positions in m_ActiveAgents. The ranges of the jobs do not
// overlap, so an agent is handled by one job per phase; query and sampler belong to that job
// alone.
void CrowdManager::RunSlice(int phase, int begin, int end, NavMeshQuery* query, AvoidanceSampler& sampler, float dt)
{
    for (int i = begin; i < end; ++i)
    {
        const int slot = m_ActiveAgents[i];
        switch (phase)
        {
            case 0: PhaseNeighboursAndCorners(slot, query); break;
            case 1: PhaseDesiredVelocity(slot, dt, query); break;
            case 2: PhaseSeparation(slot); break;
            case 3: PhaseSampleVelocity(slot, sampler); break;
            case 4: PhaseIntegrate(slot, dt); break;
            case 5: PhaseFinishMove(slot, dt, query); break;
        }
    }
}

// Entry point for the scheduler. The slice lies in m_JobSlices and must stay unchanged until the
// group has finished.
int CrowdManager::RunJob(void* userData)
{
    JobSlice* slice = static_cast<JobSlice*>(userData);
    CrowdManager* crowd = slice->crowd;
    crowd->RunSlice(slice->phase, slice->begin, slice->end, crowd->m_JobQueries[slice->queryIndex],
                    crowd->m_JobSamplers[slice->queryIndex], slice->dt);
    return 0;
}

void CrowdManager::RunPhase(int phase, float dt)
{
    JobScheduler* scheduler = GetJobScheduler();
    // Without a scheduler the worker count is zero and ComputeJobCount returns 1, so the code
    // below that uses the scheduler is not reached.
    const int workers = scheduler ? scheduler->GetWorkerCount() : 0;
    const int jobs = ComputeJobCount(m_ActiveAgentCount, workers);
    m_LastJobCount = jobs;
    for (int i = 0; i < jobs; ++i)
    {
        if (!m_JobQueries[i])
            return; // queries could not be made: no mesh work at all
    }
    if (jobs == 1)
    {
        RunSlice(phase, 0, m_ActiveAgentCount, m_JobQueries[0], m_JobSamplers[0], dt);
        return;
    }
    const int group = scheduler->BeginGroup(jobs);
    int begin = 0;
    int remaining = m_ActiveAgentCount;
    for (int k = 0; k < jobs; ++k)
    {
        // Dividing what is left by the jobs that are left hands out every agent and keeps the
        // slices within one agent of each other: 10 agents in 3 jobs give 3, 3 and 4.
        const int count = remaining / (jobs - k);
        JobSlice& slice = m_JobSlices[k];
        slice.crowd = this;
        slice.phase = phase;
        slice.begin = begin;
        slice.end = begin + count;
        slice.queryIndex = k;
        slice.dt = dt;
        begin += count;
        remaining -= count;
        // If no group could be opened, the slices run one after another on this thread, with the
        // same division and the same queries.
        if (group < 0)
            RunJob(&slice);
        else
            scheduler->SubmitJob(group, &CrowdManager::RunJob, &slice, nullptr);
    }
    // The next phase reads what this one writes and reuses the slices, so no job may still be
    // running on return.
    if (group >= 0)
        scheduler->WaitForGroup(group);
}
