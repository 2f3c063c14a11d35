/*
 * Turns path requests into handles, works the searches off a few iterations at a time and hands
 * out each result once. RequestPath fills a free slot, UpdatePathQueue starts, advances and
 * finalizes the search of the slot at m_QueueHead, and GetPathResult copies the polygons out and
 * frees the slot. The calls that advance a search name no slot, so the head stays where it is when
 * the budget runs out and the next update resumes the same search. Init has to succeed before
 * requests are taken.
 */
#include "Runtime/Navigation/Library/PathRequestQueue.h"

#include <cstring>

#include "Runtime/Navigation/Library/NavMeshGeometry.h"
#include "Runtime/Navigation/Library/NavMeshMemory.h"
#include "Runtime/Navigation/Library/TiledNavMesh.h"

// The pointers have to be null from the start, because Init begins with Destroy, which passes them
// on to be freed. Handles start at 1, since 0 marks a free slot.
PathRequestQueue::PathRequestQueue() : m_NextHandle(1), m_PathCapacity(0), m_QueueHead(0), m_Query(nullptr)
{
    for (int i = 0; i < kMaxQueue; ++i)
    {
        Slot& slot = m_Queue[i];
        slot.handle = 0;
        slot.path = nullptr;
        slot.pathCount = 0;
        slot.status = 0;
        slot.keepAlive = 0;
        slot.changeCounterSnapshot = 0;
        slot.startRef = slot.endRef = 0;
        NavGeometry::Set(slot.startPos, 0, 0, 0);
        NavGeometry::Set(slot.endPos, 0, 0, 0);
    }
}

PathRequestQueue::~PathRequestQueue()
{
    Destroy();
}

void PathRequestQueue::Destroy()
{
    // Pointers are nulled after freeing so that a later Destroy, from Init or the destructor, does
    // not free them twice. m_NextHandle is left alone, so handles given out before a new Init do
    // not soon match new requests.
    DestroyNavMeshQuery(m_Query);
    m_Query = nullptr;
    for (int i = 0; i < kMaxQueue; ++i)
    {
        NavFree(m_Queue[i].path);
        m_Queue[i].path = nullptr;
        m_Queue[i].handle = 0;
        m_Queue[i].status = 0;
    }
}

bool PathRequestQueue::Init(int pathCapacity, int searchNodes, const TiledNavMesh* mesh)
{
    Destroy();
    // The old query is already gone here, so after this failure RequestPath returns 0 and updates
    // do nothing.
    if (pathCapacity < 1)
        return false;
    m_Query = CreateNavMeshQuery(mesh, searchNodes);
    if (!m_Query)
        return false;
    m_PathCapacity = pathCapacity;
    for (int i = 0; i < kMaxQueue; ++i)
    {
        m_Queue[i].handle = 0;
        m_Queue[i].path = static_cast<PolygonRef*>(NavAllocate(sizeof(PolygonRef) * size_t(pathCapacity)));
        if (!m_Queue[i].path)
            return false;
    }
    m_QueueHead = 0;
    return true;
}

uint32_t PathRequestQueue::RequestPath(PolygonRef startRef, PolygonRef endRef, const Vector3f& startPos, const Vector3f& endPos,
                                       const QueryFilter& filter)
{
    if (!m_Query)
        return 0;
    for (int i = 0; i < kMaxQueue; ++i)
    {
        Slot& slot = m_Queue[i];
        if (slot.handle != 0)
            continue;
        // The counter skips 0 when it wraps: after handle 0xffffffff the next one is 1.
        slot.handle = m_NextHandle++;
        if (m_NextHandle == 0)
            m_NextHandle = 1;
        NavGeometry::Copy(slot.startPos, startPos.GetPtr());
        NavGeometry::Copy(slot.endPos, endPos.GetPtr());
        slot.startRef = startRef;
        slot.endRef = endRef;
        // The slot keeps its own filter because the search starts in a later update and is given
        // this member's address.
        slot.filter = filter;
        // Status 0 makes the next visit of UpdatePathQueue start the search. The path buffer stays
        // allocated from Init and is reused.
        slot.status = 0;
        slot.keepAlive = 0;
        slot.pathCount = 0;
        slot.changeCounterSnapshot = 0;
        return slot.handle;
    }
    return 0;
}

void PathRequestQueue::UpdatePathQueue(int maxIterations)
{
    if (!m_Query)
        return;
    int iterationsLeft = maxIterations;
    // At most kMaxQueue visits, so a finished slot ages by one per update at the most.
    for (int visit = 0; visit < kMaxQueue; ++visit)
    {
        // The mask needs kMaxQueue to be a power of two: head 11 gives slot 3. The head may grow
        // and wrap freely, as 2^32 is a multiple of 8.
        Slot& slot = m_Queue[m_QueueHead & (kMaxQueue - 1)];
        if (slot.handle == 0)
        {
            m_QueueHead++;
            continue;
        }
        if (slot.status & (kNavStatusSuccess | kNavStatusFailure))
        {
            slot.keepAlive++;
            // Visits one and two keep the result; the third raises keepAlive to 3 and frees the
            // slot, after which its handle is unknown.
            if (slot.keepAlive > kMaxKeepAlive)
            {
                slot.handle = 0;
                slot.status = 0;
            }
            m_QueueHead++;
            continue;
        }
        if (slot.status == 0)
        {
            slot.status = m_Query->InitSlicedFindPath(slot.startRef, slot.endRef, Vector3f(slot.startPos), Vector3f(slot.endPos),
                                                      &slot.filter);
            // Taken as the search starts, so that the caller can tell whether the mesh has changed
            // since.
            slot.changeCounterSnapshot = m_Query->GetAttachedNavMesh()->GetChangeCounter();
        }
        if (NavStatusInProgress(slot.status))
        {
            int done = 0;
            slot.status = m_Query->UpdateSlicedFindPath(iterationsLeft, &done);
            iterationsLeft -= done;
        }
        if (NavStatusSucceeded(slot.status))
            slot.status = m_Query->FinalizeSlicedFindPath(slot.path, &slot.pathCount, m_PathCapacity);
        // Leaves before the head moves on. Moving on would start the next slot's search on the
        // shared query while this one may be unfinished.
        if (iterationsLeft <= 0)
            break;
        m_QueueHead++;
    }
}

PathRequestQueue::Slot* PathRequestQueue::FindSlot(uint32_t handle)
{
    // Without this test, 0 would match the first free slot.
    if (handle == 0)
        return nullptr;
    for (int i = 0; i < kMaxQueue; ++i)
    {
        if (m_Queue[i].handle == handle)
            return &m_Queue[i];
    }
    return nullptr;
}

const PathRequestQueue::Slot* PathRequestQueue::FindSlot(uint32_t handle) const
{
    return const_cast<PathRequestQueue*>(this)->FindSlot(handle);
}

NavStatus PathRequestQueue::GetPathRequestStatus(uint32_t handle) const
{
    const Slot* slot = FindSlot(handle);
    return slot ? slot->status : kNavStatusFailure;
}

NavStatus PathRequestQueue::GetPathResult(uint32_t handle, PolygonRef* path, int* pathCount, int32_t* changeCounterSnapshot,
                                          int maxPath)
{
    Slot* slot = FindSlot(handle);
    if (!slot)
        return kNavStatusFailure;
    // A path longer than the caller's buffer is cut at its end: with pathCount 12 and maxPath 8
    // the first 8 polygons are copied.
    const int n = slot->pathCount < maxPath ? slot->pathCount : maxPath;
    if (n > 0)
        std::memcpy(path, slot->path, sizeof(PolygonRef) * size_t(n));
    *pathCount = n > 0 ? n : 0;
    if (changeCounterSnapshot)
        *changeCounterSnapshot = slot->changeCounterSnapshot;
    // Frees the slot at once, so a second call with the same handle fails.
    slot->handle = 0;
    slot->status = 0;
    return kNavStatusSuccess;
}

void PathRequestQueue::FlagPathRequestStale(uint32_t handle)
{
    Slot* slot = FindSlot(handle);
    // A request not yet started needs no mark: its snapshot is taken when the search starts and
    // would overwrite the 0.
    if (slot && NavStatusInProgress(slot->status))
        slot->changeCounterSnapshot = 0;
}
