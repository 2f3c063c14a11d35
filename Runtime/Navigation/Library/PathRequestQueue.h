#pragma once

// PathRequestQueue: 8 slots of path searches sharing one query, advanced by
// a fixed iteration budget per update and visited in turn. A finished result
// stays for two further updates and is then dropped. Used only from the
// crowd update on the main thread.

#include <cstdint>

#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Navigation/Library/NavMeshQuery.h"
#include "Runtime/Navigation/Library/NavMeshTypes.h"

class TiledNavMesh;

class PathRequestQueue
{
public:
    enum { kMaxQueue = 8, kMaxKeepAlive = 2 };

    PathRequestQueue();
    ~PathRequestQueue();
    PathRequestQueue(const PathRequestQueue&) = delete;
    PathRequestQueue& operator=(const PathRequestQueue&) = delete;

    bool Init(int pathCapacity, int searchNodes, const TiledNavMesh* mesh);
    void Destroy();

    // 0 when every slot is busy.
    uint32_t RequestPath(PolygonRef startRef, PolygonRef endRef, const Vector3f& startPos, const Vector3f& endPos,
                         const QueryFilter& filter);
    void UpdatePathQueue(int maxIterations);
    NavStatus GetPathRequestStatus(uint32_t handle) const;
    NavStatus GetPathResult(uint32_t handle, PolygonRef* path, int* pathCount, int32_t* changeCounterSnapshot, int maxPath);
    void FlagPathRequestStale(uint32_t handle);

    NavMeshQuery* GetQuery() { return m_Query; }

private:
    struct Slot
    {
        uint32_t handle; // 0 free
        float startPos[3];
        float endPos[3];
        PolygonRef startRef;
        PolygonRef endRef;
        PolygonRef* path;
        int pathCount;
        NavStatus status; // 0 not started
        int keepAlive;
        int32_t changeCounterSnapshot;
        QueryFilter filter;
    };

    Slot* FindSlot(uint32_t handle);
    const Slot* FindSlot(uint32_t handle) const;

    Slot m_Queue[kMaxQueue];
    uint32_t m_NextHandle;
    int m_PathCapacity;
    uint32_t m_QueueHead;
    NavMeshQuery* m_Query;
};
