/*
 * Maintains an array of polygon refs leading from a position to a target while both move, without
 * searching the whole path again. Moves walk the mesh surface through the query and splice the
 * visited polygons into the start or end of the array; shortcuts splice in a found route at the
 * start. The static merges do this in place and cut whatever exceeds the capacity. Init has to
 * provide the array before a path can be stored, and a failed surface walk clears the valid flag.
 */
#include "Runtime/Navigation/Library/AgentCorridor.h"

#include <cstring>

#include "Runtime/Navigation/Library/NavMeshGeometry.h"
#include "Runtime/Navigation/Library/NavMeshMemory.h"
#include "Runtime/Navigation/Library/NavMeshQuery.h"
#include "Runtime/Navigation/Library/TiledNavMesh.h"

using namespace NavGeometry;

AgentCorridor::AgentCorridor()
    : m_Mesh(nullptr), m_Path(nullptr), m_PathCount(0), m_Capacity(0), m_Flags(0), m_ChangeCounterSnapshot(0)
{
}

AgentCorridor::~AgentCorridor()
{
    Destroy();
}

bool AgentCorridor::Init(const TiledNavMesh* mesh, int capacity)
{
    // Frees an earlier array, so Init can be repeated. If it then fails, the array is null and the
    // capacity 0, but m_Mesh is already set and the flags and snapshot keep their old values.
    Destroy();
    m_Mesh = mesh;
    if (capacity < 1)
        return false;
    m_Path = static_cast<PolygonRef*>(NavAllocate(sizeof(PolygonRef) * size_t(capacity)));
    if (!m_Path)
        return false;
    m_Capacity = capacity;
    m_PathCount = 0;
    m_Flags = kFlagValid;
    RefreshSnapshot();
    return true;
}

void AgentCorridor::Clear()
{
    Destroy();
    m_Flags = 0;
    m_ChangeCounterSnapshot = 0;
}

// Leaves the mesh, flags and snapshot alone; Clear resets the latter two itself.
void AgentCorridor::Destroy()
{
    NavFree(m_Path);
    m_Path = nullptr;
    m_PathCount = 0;
    m_Capacity = 0;
}

void AgentCorridor::RefreshSnapshot()
{
    m_ChangeCounterSnapshot = m_Mesh ? m_Mesh->GetChangeCounter() : 0;
}

// A snapshot of 0 counts as stale whatever the mesh's counter says, which is how
// FlagForRevalidation forces a recheck.
bool AgentCorridor::IsPathStale() const
{
    return m_ChangeCounterSnapshot == 0 || !m_Mesh || m_ChangeCounterSnapshot != m_Mesh->GetChangeCounter();
}

void AgentCorridor::ResetCorridor(PolygonRef ref, const Vector3f& point)
{
    m_Position = point;
    m_Target = point;
    if (m_Capacity > 0)
    {
        m_Path[0] = ref;
        m_PathCount = 1;
    }
    // Plain assignment, so a partial flag from the previous path is dropped too.
    m_Flags = kFlagValid;
    RefreshSnapshot();
}

void AgentCorridor::JumpToTarget()
{
    m_Position = m_Target;
    if (m_PathCount > 0)
    {
        // The position now equals the target, so only the last polygon may remain: [A, B, C]
        // becomes [C].
        m_Path[0] = m_Path[m_PathCount - 1];
        m_PathCount = 1;
    }
}

void AgentCorridor::SetCorridorPath(const Vector3f& target, const NavMeshQuery* query, const PolygonRef* path, int count,
                                    bool partial)
{
    m_Target = target;
    // A path that is too long loses its far end.
    if (count > m_Capacity)
        count = m_Capacity;
    if (count > 0)
        std::memmove(m_Path, path, sizeof(PolygonRef) * size_t(count));
    m_PathCount = count > 0 ? count : 0;
    // Replaces all flags; an empty path ends up not valid.
    m_Flags = uint8_t((m_PathCount != 0 ? kFlagValid : 0) | (partial ? kFlagPartial : 0));
    if (m_PathCount > 0 && query)
    {
        float h;
        // Puts the target on the surface of the last stored polygon; if no height is found, the
        // given y stays.
        if (!NavStatusFailed(query->GetPolyHeight(m_Path[m_PathCount - 1], m_Target, &h)))
            m_Target.y = h;
    }
}

NavStatus AgentCorridor::FindCorners(Vector3f* points, uint8_t* flags, PolygonRef* refs, int* count, int maxCorners,
                                     const NavMeshQuery* query) const
{
    *count = 0;
    if (m_PathCount < 1 || maxCorners < 1)
        return kNavStatusSuccess;
    int n = 0;
    const NavStatus status = query->FindStraightPath(m_Position, m_Target, m_Path, m_PathCount, points, flags, refs, &n, maxCorners);
    // A failed search is also reported as success, with count 0 and at most the partial bit, so
    // callers must look at the count.
    if (NavStatusFailed(status) || n == 0)
        return kNavStatusSuccess | (status & kNavStatusPartialResult);
    // Drop leading points at the position (not connection corners).
    int first = 0;
    // The squared limit 0.0001 is a distance of 0.01.
    while (first < n && (flags[first] & StraightPathOffMeshConnection) == 0 &&
           Distance2DSqr(points[first].GetPtr(), m_Position.GetPtr()) < 0.0001f)
        first++;
    int m = 0;
    // Compacts in place, which works because m never passes i. The first connection corner ends
    // the list: with first 1 and a connection at index 2, points 1 and 2 are kept and the count is
    // 2.
    for (int i = first; i < n; ++i)
    {
        points[m] = points[i];
        flags[m] = flags[i];
        refs[m] = refs[i];
        m++;
        if (flags[m - 1] & StraightPathOffMeshConnection)
            break;
    }
    *count = m;
    return kNavStatusSuccess | (status & kNavStatusPartialResult);
}

// Visited runs from the old start to the new one, so its tail goes in reversed. Path [A, B, C]
// with visited [A, B, X] meets at B and becomes [X, B, C]. Without a shared polygon the path stays
// as it is.
int AgentCorridor::MergeVisitedAtStart(PolygonRef* path, int count, int capacity, const PolygonRef* visited, int visitedCount)
{
    int furthestPath = -1;
    int furthestVisited = -1;
    for (int i = count - 1; i >= 0; --i)
    {
        for (int j = 0; j < visitedCount; ++j)
        {
            if (path[i] == visited[j])
            {
                furthestPath = i;
                furthestVisited = j;
                break;
            }
        }
        if (furthestPath != -1)
            break;
    }
    if (furthestPath == -1 || furthestVisited == -1)
        return count;
    // req counts the shared polygon, so orig skips it in the path. The remainder must be moved
    // before the front is written, or it could be overwritten.
    const int req = visitedCount - furthestVisited;
    const int orig = furthestPath + 1 < count ? furthestPath + 1 : count;
    int size = count - orig > 0 ? count - orig : 0;
    if (req + size > capacity)
        size = capacity - req;
    if (size > 0)
        std::memmove(path + req, path + orig, sizeof(PolygonRef) * size_t(size));
    else
        size = 0;
    // If the visited part alone exceeds the capacity, the entries nearest the new start are the
    // ones kept.
    const int written = req < capacity ? req : capacity;
    for (int k = 0; k < written; ++k)
        path[k] = visited[visitedCount - 1 - k];
    return written + size;
}

// Cuts the path after its first polygon that was also visited and appends the visited ones that
// follow. Path [A, B, C] with visited [C, B, X] becomes [A, B, X]. The two arrays must not
// overlap.
int AgentCorridor::MergeVisitedAtEnd(PolygonRef* path, int count, int capacity, const PolygonRef* visited, int visitedCount)
{
    int furthestPath = -1;
    int furthestVisited = -1;
    for (int i = 0; i < count; ++i)
    {
        for (int j = 0; j < visitedCount; ++j)
        {
            if (path[i] == visited[j])
            {
                furthestPath = i;
                furthestVisited = j;
                break;
            }
        }
        if (furthestPath != -1)
            break;
    }
    if (furthestPath == -1 || furthestVisited == -1)
        return count;
    const int ppos = furthestPath + 1;
    const int vpos = furthestVisited + 1;
    int n = visitedCount - vpos;
    if (n > capacity - ppos)
        n = capacity - ppos;
    if (n > 0)
        std::memcpy(path + ppos, visited + vpos, sizeof(PolygonRef) * size_t(n));
    else
        n = 0;
    return ppos + n;
}

// Found runs forward from the path's start, so it is copied unreversed up to the shared polygon,
// which stays from the path. Path [A, B, C, D, E] with found [A, X, D] becomes [A, X, D, E].
int AgentCorridor::MergeShortcutAtStart(PolygonRef* path, int count, int capacity, const PolygonRef* found, int foundCount)
{
    int furthestPath = -1;
    int furthestVisited = -1;
    for (int i = count - 1; i >= 0; --i)
    {
        for (int j = 0; j < foundCount; ++j)
        {
            if (path[i] == found[j])
            {
                furthestPath = i;
                furthestVisited = j;
                break;
            }
        }
        if (furthestPath != -1)
            break;
    }
    // A match at found[0] leaves nothing to put in front, so it counts as no change.
    if (furthestPath == -1 || furthestVisited <= 0)
        return count;
    const int req = furthestVisited < capacity ? furthestVisited : capacity;
    int size = count - furthestPath > 0 ? count - furthestPath : 0;
    if (req + size > capacity)
        size = capacity - req;
    if (size > 0)
        std::memmove(path + req, path + furthestPath, sizeof(PolygonRef) * size_t(size));
    else
        size = 0;
    for (int i = 0; i < req; ++i)
        path[i] = found[i];
    return req + size;
}

void AgentCorridor::MoveCorridorStart(const Vector3f& point, NavMeshQuery* query, const QueryFilter* filter)
{
    if (m_PathCount < 1)
        return;
    // A purely vertical difference also ends here, leaving the stored height as it was.
    if (Distance2DSqr(m_Position.GetPtr(), point.GetPtr()) == 0.0f)
        return;
    enum { kMaxVisited = 16 };
    PolygonRef visited[kMaxVisited];
    int visitedCount = 0;
    Vector3f result;
    const NavStatus status = query->MoveAlongSurface(m_Path[0], m_Position, point, filter, &result, visited, &visitedCount,
                                                     kMaxVisited);
    if (NavStatusFailed(status))
    {
        Invalidate();
        return;
    }
    // The merge comes before the height query because m_Path[0] must first become the polygon
    // under the result.
    m_PathCount = MergeVisitedAtStart(m_Path, m_PathCount, m_Capacity, visited, visitedCount);
    float h = m_Position.y;
    if (NavStatusFailed(query->GetPolyHeight(m_Path[0], result, &h)))
        h = m_Position.y;
    m_Position = result;
    m_Position.y = h;
}

// Mirrors MoveCorridorStart from the last polygon, but walks the surface even when the target has
// not moved.
void AgentCorridor::MoveCorridorTarget(const Vector3f& point, NavMeshQuery* query, const QueryFilter* filter)
{
    if (m_PathCount < 1)
        return;
    enum { kMaxVisited = 16 };
    PolygonRef visited[kMaxVisited];
    int visitedCount = 0;
    Vector3f result;
    const NavStatus status = query->MoveAlongSurface(m_Path[m_PathCount - 1], m_Target, point, filter, &result, visited,
                                                     &visitedCount, kMaxVisited);
    if (NavStatusFailed(status))
    {
        Invalidate();
        return;
    }
    m_PathCount = MergeVisitedAtEnd(m_Path, m_PathCount, m_Capacity, visited, visitedCount);
    float h = m_Target.y;
    if (NavStatusFailed(query->GetPolyHeight(m_Path[m_PathCount - 1], result, &h)))
        h = m_Target.y;
    m_Target = result;
    m_Target.y = h;
}

bool AgentCorridor::ShortcutByRay(const Vector3f& point, const NavMeshQuery* query, const QueryFilter* filter)
{
    if (m_PathCount < 1)
        return false;
    enum { kMaxRes = 32 };
    PolygonRef res[kMaxRes];
    int nres = 0;
    float t;
    Vector3f normal;
    query->Raycast(m_Path[0], m_Position, point, filter, &t, nullptr, &normal, res, &nres, kMaxRes);
    // One polygon is just the starting one, and t near 1 means the ray got through to the point.
    // True does not promise a shorter path, since the merge may change nothing.
    if (nres > 1 && t > 0.99f)
    {
        m_PathCount = MergeShortcutAtStart(m_Path, m_PathCount, m_Capacity, res, nres);
        return true;
    }
    return false;
}

bool AgentCorridor::ShortcutBySearch(NavMeshQuery* query, const QueryFilter* filter)
{
    if (m_PathCount <= 2)
        return false;
    // The three sliced calls must run in this order on the same query. Each early return below
    // leaves the path untouched.
    query->InitSlicedFindPath(m_Path[0], m_Path[m_PathCount - 1], m_Position, m_Target, filter);
    int done = 0;
    const NavStatus status = query->UpdateSlicedFindPath(8, &done);
    if (!NavStatusSucceeded(status))
        return false;
    enum { kMaxRes = 8 };
    PolygonRef res[kMaxRes];
    int nres = 0;
    // At most eight polygons come back; the merge joins them to the old path at the furthest
    // polygon both share.
    const NavStatus finalStatus = query->FinalizeSlicedFindPathPartial(m_Path, m_PathCount, res, &nres, kMaxRes);
    if (NavStatusFailed(finalStatus) || nres < 1)
        return false;
    m_PathCount = MergeShortcutAtStart(m_Path, m_PathCount, m_Capacity, res, nres);
    return true;
}

bool AgentCorridor::EnterOffMeshConnection(PolygonRef connection, Vector3f* start, Vector3f* end, const NavMeshQuery* query)
{
    PolygonRef previous = 0;
    int npos = 0;
    // Remembers the polygon before the connection, because the end points are looked up from the
    // side the agent enters.
    while (npos < m_PathCount && m_Path[npos] != connection)
    {
        previous = m_Path[npos];
        ++npos;
    }
    // Refuses a connection that is absent or last in the path, as no polygon would remain to land
    // on.
    if (npos == m_PathCount || npos == m_PathCount - 1)
        return false;
    if (npos > 0)
    {
        // The path starts right after the connection.
        const int from = npos + 1;
        // With path [A, L, B, C] and connection L, from is 2 and [B, C] remains.
        std::memmove(m_Path, m_Path + from, sizeof(PolygonRef) * size_t(m_PathCount - from));
        m_PathCount -= from;
    }
    const TiledNavMesh* mesh = query->GetAttachedNavMesh();
    if (NavStatusFailed(mesh->GetConnectionEndPoints(previous, connection, start, end)))
        return false;
    // Moving to the far end puts the position back on the path's first polygon; the target is
    // unchanged.
    m_Position = *end;
    return true;
}
