#pragma once

// AgentCorridor: a crowd agent's polygon path, kept consistent while the
// agent moves: the position lies on path[0], the target on the last polygon.
// Changed only by the job or thread that owns its agent in the current crowd
// phase. Failures clear the valid flag or return false; nothing is logged.

#include <cstdint>

#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Navigation/Library/NavMeshTypes.h"

class NavMeshQuery;
class TiledNavMesh;
struct QueryFilter;

class AgentCorridor
{
public:
    enum : uint8_t { kFlagValid = 1, kFlagPartial = 2 };

    AgentCorridor();
    ~AgentCorridor();
    AgentCorridor(const AgentCorridor&) = delete;
    AgentCorridor& operator=(const AgentCorridor&) = delete;

    bool Init(const TiledNavMesh* mesh, int capacity);
    // For free agent slots: no path at all.
    void Clear();
    void Destroy();

    void ResetCorridor(PolygonRef ref, const Vector3f& point);
    void JumpToTarget();
    void SetCorridorPath(const Vector3f& target, const NavMeshQuery* query, const PolygonRef* path, int count, bool partial);

    bool IsValid() const { return (m_Flags & kFlagValid) != 0; }
    void SetValid() { m_Flags |= kFlagValid; }
    void Invalidate() { m_Flags &= uint8_t(~kFlagValid); }
    bool IsPartial() const { return (m_Flags & kFlagPartial) != 0; }
    void SetPartial() { m_Flags |= kFlagPartial; }
    void ClearPartial() { m_Flags &= uint8_t(~kFlagPartial); }
    void FlagForRevalidation() { m_ChangeCounterSnapshot = 0; }
    void RefreshSnapshot();
    void SetChangeCounterSnapshot(int32_t value) { m_ChangeCounterSnapshot = value; }
    int32_t GetChangeCounterSnapshot() const { return m_ChangeCounterSnapshot; }
    bool IsPathStale() const;

    NavStatus FindCorners(Vector3f* points, uint8_t* flags, PolygonRef* refs, int* count, int maxCorners,
                          const NavMeshQuery* query) const;
    void MoveCorridorStart(const Vector3f& point, NavMeshQuery* query, const QueryFilter* filter);
    void MoveCorridorTarget(const Vector3f& point, NavMeshQuery* query, const QueryFilter* filter);
    bool ShortcutByRay(const Vector3f& point, const NavMeshQuery* query, const QueryFilter* filter);
    bool ShortcutBySearch(NavMeshQuery* query, const QueryFilter* filter);
    bool EnterOffMeshConnection(PolygonRef connection, Vector3f* start, Vector3f* end, const NavMeshQuery* query);

    const Vector3f& GetPosition() const { return m_Position; }
    void SetPosition(const Vector3f& p) { m_Position = p; }
    const Vector3f& GetTarget() const { return m_Target; }
    void SetTarget(const Vector3f& t) { m_Target = t; }
    PolygonRef GetFirstPoly() const { return m_PathCount ? m_Path[0] : 0; }
    PolygonRef GetLastPoly() const { return m_PathCount ? m_Path[m_PathCount - 1] : 0; }
    const PolygonRef* GetPath() const { return m_Path; }
    int GetPathCount() const { return m_PathCount; }
    int GetCapacity() const { return m_Capacity; }
    const TiledNavMesh* GetMesh() const { return m_Mesh; }

    // The merges, for tests: each keeps the path within its capacity.
    static int MergeVisitedAtStart(PolygonRef* path, int count, int capacity, const PolygonRef* visited, int visitedCount);
    static int MergeVisitedAtEnd(PolygonRef* path, int count, int capacity, const PolygonRef* visited, int visitedCount);
    static int MergeShortcutAtStart(PolygonRef* path, int count, int capacity, const PolygonRef* found, int foundCount);

private:
    Vector3f m_Position;
    Vector3f m_Target;
    const TiledNavMesh* m_Mesh;
    PolygonRef* m_Path;
    int m_PathCount;
    int m_Capacity;
    uint8_t m_Flags;
    int32_t m_ChangeCounterSnapshot;
};
