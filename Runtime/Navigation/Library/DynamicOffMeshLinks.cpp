// Runtime off-mesh connections: per-slot pools of links and connection
// records, added to and removed from loaded tiles without touching their
// data, and the connection data shared by static and runtime connections.
//
// A runtime connection of a tile is named by polygon index polyCount + k for
// its record k. Its own links (to its start and end polygons) live in the
// start tile's pool; the links into it live in the pools of the polygons'
// own tiles, each at the front of its polygon's runtime list.

#include <cmath>
#include <cstring>

#include "Runtime/Navigation/Library/NavMeshGeometry.h"
#include "Runtime/Navigation/Library/NavMeshMemory.h"
#include "Runtime/Navigation/Library/TiledNavMesh.h"

using namespace NavGeometry;

// Runs at the end of a successful add, removal or cost change; paths that return early leave the
// counter alone. The unsigned step makes the value after INT32_MAX wrap to a negative one, where a
// signed increment would be undefined behaviour.
void TiledNavMesh::AdvanceChangeCounter()
{
    // Computed unsigned: after -1 comes 1, never 0.
    m_ChangeCounter = int32_t(uint32_t(m_ChangeCounter) + 1u);
    if (m_ChangeCounter == 0)
        m_ChangeCounter = 1;
}

// One table per tile slot, at least one so that the allocation is never of zero bytes. On false
// m_LinkTables is null, and the other methods index it without a check.
bool TiledNavMesh::InitLinkTables()
{
    const int count = m_MaxTiles > 0 ? m_MaxTiles : 1;
    m_LinkTables = static_cast<DynamicLinkTable*>(NavAllocate(sizeof(DynamicLinkTable) * size_t(count)));
    if (!m_LinkTables)
        return false;
    for (int i = 0; i < count; ++i)
    {
        DynamicLinkTable& table = m_LinkTables[i];
        // Zero suits the pointers and capacities, but 0 is also a valid pool index, so the empty
        // lists need an explicit -1.
        std::memset(&table, 0, sizeof(table));
        table.linkFreeList = -1;
        table.connectionFreeList = -1;
        table.connectionHead = -1;
    }
    return true;
}

// Leaves the table in the same empty state as InitLinkTables, so it can be used again at once: the
// next allocation finds no free entry and grows the pool from nothing.
void TiledNavMesh::FreeLinkTable(DynamicLinkTable& table)
{
    NavFree(table.polyLinkHeads);
    NavFree(table.links);
    NavFree(table.connections);
    std::memset(&table, 0, sizeof(table));
    table.linkFreeList = -1;
    table.connectionFreeList = -1;
    table.connectionHead = -1;
}

// Chains the whole pool in index order: a capacity of 3 gives 0, 1, 2, -1. Links still held by
// some list become free here too, so the caller must also reset the polygon heads and records.
static void RebuildLinkFreeList(DynamicLinkTable& table)
{
    table.linkFreeList = table.linkCapacity > 0 ? 0 : -1;
    for (int i = 0; i < table.linkCapacity; ++i)
        table.links[i].next = i + 1 < table.linkCapacity ? i + 1 : -1;
}

static void RebuildConnectionFreeList(DynamicLinkTable& table)
{
    table.connectionFreeList = table.connectionCapacity > 0 ? 0 : -1;
    for (int i = 0; i < table.connectionCapacity; ++i)
    {
        // A firstLink of -1 is what marks a record as dead for GetDynamicOffMeshLink, so this
        // invalidates every connection of the table, not only its chaining.
        table.connections[i].firstLink = -1;
        table.connections[i].next = i + 1 < table.connectionCapacity ? i + 1 : -1;
    }
}

// Prepares a slot for a tile with polyCount polygons. The head array is replaced because its size
// follows the tile, while the link and record pools keep their memory and are only marked free.
// Links held in the pools of other slots are not touched.
void TiledNavMesh::ResetLinkTableForTile(int slot, int polyCount)
{
    DynamicLinkTable& table = m_LinkTables[slot];
    NavFree(table.polyLinkHeads);
    table.polyLinkHeads = nullptr;
    // Cleared before the allocation, so that if it fails the range checks against table.polyCount
    // reject every polygon instead of reading through a null array.
    table.polyCount = 0;
    if (polyCount > 0)
    {
        table.polyLinkHeads = static_cast<int32_t*>(NavAllocate(sizeof(int32_t) * size_t(polyCount)));
        // Without heads the tile's polygons take no runtime links.
        if (table.polyLinkHeads)
        {
            table.polyCount = polyCount;
            for (int i = 0; i < polyCount; ++i)
                table.polyLinkHeads[i] = -1;
        }
    }
    RebuildLinkFreeList(table);
    RebuildConnectionFreeList(table);
    table.connectionHead = -1;
}

// Drops the runtime connections of all slots in one pass. Links that cross between tiles therefore
// need no matching up, since both ends vanish together. Pool memory and head arrays stay
// allocated.
void TiledNavMesh::ClearDynamicOffMeshLinks()
{
    for (int i = 0; i < m_MaxTiles; ++i)
    {
        DynamicLinkTable& table = m_LinkTables[i];
        RebuildLinkFreeList(table);
        RebuildConnectionFreeList(table);
        table.connectionHead = -1;
        for (int p = 0; p < table.polyCount; ++p)
            table.polyLinkHeads[p] = -1;
    }
}

// Pops the front of the free list, doubling the pool when the list is empty: 4, 8, 16 and so on.
// Returns -1 when the pool cannot grow. Growth can move the array, so pointers and references to
// links do not survive this call, while indices do.
int TiledNavMesh::AllocateDynamicLink(DynamicLinkTable& table)
{
    if (table.linkFreeList == -1)
    {
        const int oldCapacity = table.linkCapacity;
        const int newCapacity = oldCapacity ? oldCapacity * 2 : 4;
        if (newCapacity <= oldCapacity)
            return -1;
        NavMeshLink* links = static_cast<NavMeshLink*>(NavReallocate(table.links, sizeof(NavMeshLink) * size_t(newCapacity)));
        if (!links)
            return -1;
        table.links = links;
        table.linkCapacity = newCapacity;
        // Only the new entries are chained, as the old ones are all in use when the free list is
        // empty. Growing from 4 to 8 chains 4, 5, 6, 7, -1 and leaves links 0 to 3 as they are.
        for (int i = oldCapacity; i < newCapacity; ++i)
            links[i].next = i + 1 < newCapacity ? i + 1 : -1;
        table.linkFreeList = oldCapacity;
    }
    const int index = table.linkFreeList;
    NavMeshLink& link = table.links[index];
    // The successor has to be taken before next is reset below, or the rest of the free list would
    // be lost.
    table.linkFreeList = link.next;
    link.ref = 0;
    link.next = -1;
    link.edge = 0;
    link.side = kNavMeshSideNone;
    link.bmin = link.bmax = 0;
    return index;
}

// The caller must already have unhooked the link from its list and saved its next, because next
// now belongs to the free list.
void TiledNavMesh::FreeDynamicLink(DynamicLinkTable& table, int index)
{
    table.links[index].next = table.linkFreeList;
    table.linkFreeList = index;
}

// Works like AllocateDynamicLink, on the record pool. The record comes back with firstLink still
// -1, so it does not count as live until a link is attached, and next still holds its old
// free-list value. Growth invalidates DynamicOffMeshLink pointers of this table.
int TiledNavMesh::AllocateDynamicConnection(DynamicLinkTable& table)
{
    if (table.connectionFreeList == -1)
    {
        const int oldCapacity = table.connectionCapacity;
        const int newCapacity = oldCapacity ? oldCapacity * 2 : 4;
        if (newCapacity <= oldCapacity)
            return -1;
        DynamicOffMeshLink* records = static_cast<DynamicOffMeshLink*>(
            NavReallocate(table.connections, sizeof(DynamicOffMeshLink) * size_t(newCapacity)));
        if (!records)
            return -1;
        table.connections = records;
        table.connectionCapacity = newCapacity;
        for (int i = oldCapacity; i < newCapacity; ++i)
        {
            records[i].firstLink = -1;
            records[i].next = i + 1 < newCapacity ? i + 1 : -1;
        }
        table.connectionFreeList = oldCapacity;
    }
    const int index = table.connectionFreeList;
    table.connectionFreeList = table.connections[index].next;
    return index;
}

// Inserts at the front, so a list is walked from newest to oldest. If no link can be allocated the
// list stays unchanged and nothing is reported; a caller that depends on the link has to look at
// the head afterwards.
void TiledNavMesh::AddDynamicLinkToList(DynamicLinkTable& table, int32_t* head, PolygonRef target, uint8_t edge, uint8_t side)
{
    // Allocation may move the pool, so the head is passed as its owner's
    // address (per-polygon heads and records live outside the link pool).
    const int index = AllocateDynamicLink(table);
    if (index == -1)
        return;
    NavMeshLink& link = table.links[index];
    link.ref = target;
    link.edge = edge;
    link.side = side;
    link.next = *head;
    *head = index;
}

// Finds the list head for either kind of reference. In a tile with 100 polygons, index 7 gives
// polyLinkHeads[7] and index 103 gives the firstLink of record 3. A null, stale or out-of-range
// reference gives null, as does a dead record.
int32_t* TiledNavMesh::GetDynamicLinkHead(PolygonRef ref, DynamicLinkTable** table)
{
    const uint32_t it = DecodePolyIdTile(ref);
    // Widening to 64 bits compares the unsigned tile index with the signed m_MaxTiles without
    // turning either into a wrong value.
    if (!ref || int64_t(it) >= m_MaxTiles)
        return nullptr;
    NavMeshTile& tile = m_Tiles[it];
    if (tile.salt != DecodePolyIdSalt(ref) || !tile.header)
        return nullptr;
    DynamicLinkTable& t = m_LinkTables[it];
    const uint32_t ip = DecodePolyIdPoly(ref);
    *table = &t;
    if (ip < uint32_t(tile.header->polyCount))
        return ip < uint32_t(t.polyCount) ? &t.polyLinkHeads[ip] : nullptr;
    DynamicOffMeshLink* record = GetDynamicOffMeshLink(ref);
    return record ? &record->firstLink : nullptr;
}

// Returns -1 for an empty list as well as for an unresolved reference. In the latter case the
// table may be null, so it must be read only while the index is not -1.
int TiledNavMesh::GetFirstDynamicLink(PolygonRef ref, const DynamicLinkTable** table) const
{
    DynamicLinkTable* t = nullptr;
    const int32_t* head = const_cast<TiledNavMesh*>(this)->GetDynamicLinkHead(ref, &t);
    *table = t;
    return head ? *head : -1;
}

const DynamicOffMeshLink* TiledNavMesh::GetDynamicOffMeshLink(PolygonRef ref) const
{
    // The cast only shares the lookup; the other overload changes nothing itself.
    return const_cast<TiledNavMesh*>(this)->GetDynamicOffMeshLink(ref);
}

// The returned pointer goes stale when the record pool grows, so it should not be kept across
// AddDynamicOffMeshLink.
DynamicOffMeshLink* TiledNavMesh::GetDynamicOffMeshLink(PolygonRef ref)
{
    if (!ref || !m_Tiles)
        return nullptr;
    const uint32_t it = DecodePolyIdTile(ref);
    if (int64_t(it) >= m_MaxTiles)
        return nullptr;
    const NavMeshTile& tile = m_Tiles[it];
    // The salt must match the one in the reference, so a reference made before the slot's salt
    // changed no longer resolves.
    if (tile.salt != DecodePolyIdSalt(ref) || !tile.header)
        return nullptr;
    const uint32_t ip = DecodePolyIdPoly(ref);
    if (ip < uint32_t(tile.header->polyCount))
        return nullptr;
    // Indices from polyCount upwards name records: with 100 polygons, index 103 is record 3.
    const uint32_t k = ip - uint32_t(tile.header->polyCount);
    DynamicLinkTable& table = m_LinkTables[it];
    if (k >= uint32_t(table.connectionCapacity))
        return nullptr;
    DynamicOffMeshLink& record = table.connections[k];
    // A live record owns at least one link, so an empty list means that the record is free.
    return record.firstLink == -1 ? nullptr : &record;
}

// Finds the tiles of both ends, snaps each end to a polygon, takes a record and then links it.
// Returns the new connection's reference, or 0 if an end is not finite, finds no tile or polygon,
// lies too far from its polygon, or if memory or index space runs out.
PolygonRef TiledNavMesh::AddDynamicOffMeshLink(const Vector3f& start, const Vector3f& end, uint32_t userId, bool bidirectional,
                                               uint8_t area)
{
    if (m_TileCount == 0 || !IsFinite3(start.GetPtr()) || !IsFinite3(end.GetPtr()))
        return 0;
    int tx, ty;
    CalcTileLocation(start.GetPtr(), &tx, &ty);
    NavMeshTile* startTile = GetTileAtMutable(tx, ty, 0);
    if (!startTile)
        return 0;
    // The end may lie in the start tile or in a neighbour on the side where it leaves the bounds,
    // so a connection joins at most two tiles. Only layer 0 is considered for both.
    const uint8_t side = ClassifyPointOutsideBounds(end.GetPtr(), startTile->header->bmin, startTile->header->bmax);
    NavMeshTile* endTile = startTile;
    if (side != kNavMeshSideNone)
    {
        const NavMeshTile* neighbours[kMaxTilesAtPosition];
        const int count = GetNeighbourTilesAt(tx, ty, side, neighbours, kMaxTilesAtPosition);
        endTile = nullptr;
        for (int i = 0; i < count; ++i)
        {
            if (neighbours[i]->header->layer == 0)
            {
                endTile = const_cast<NavMeshTile*>(neighbours[i]);
                break;
            }
        }
        if (!endTile)
            return 0;
    }
    const NavMeshTileHeader* header = startTile->header;
    // Both ends are searched and checked with the agent size of the start tile, even if the end
    // lies in another one.
    const float extents[3] = {header->agentRadius, header->agentClimb, header->agentRadius};
    float snappedStart[3], snappedEnd[3];
    const PolygonRef startPoly = FindNearestPolyInTile(startTile, start.GetPtr(), extents, snappedStart);
    const PolygonRef endPoly = FindNearestPolyInTile(endTile, end.GetPtr(), extents, snappedEnd);
    if (!startPoly || !endPoly)
        return 0;
    const float r2 = header->agentRadius * header->agentRadius;
    // The horizontal offset is compared as a square. With a radius of 0.5 the limit is 0.25, so a
    // polygon point 0.4 away (0.16) passes and one 0.6 away (0.36) is refused. Height is limited
    // separately by the climb.
    if (Distance2DSqr(start.GetPtr(), snappedStart) > r2 || std::fabs(start.y - snappedStart[1]) > header->agentClimb)
        return 0;
    if (Distance2DSqr(end.GetPtr(), snappedEnd) > r2 || std::fabs(end.y - snappedEnd[1]) > header->agentClimb)
        return 0;

    const int slot = int(startTile - m_Tiles);
    DynamicLinkTable& table = m_LinkTables[slot];
    // The record's index must stay nameable beside the tile's polygons.
    if (uint64_t(header->polyCount) + uint64_t(table.connectionCapacity) >= (uint64_t(1) << m_PolyBits) &&
        table.connectionFreeList == -1)
        return 0;
    const int index = AllocateDynamicConnection(table);
    if (index == -1)
        return 0;
    // A doubled pool can contain records whose index no longer fits. With 8 polygon bits and 250
    // polygons, record 5 gives 255 and fits, but record 6 gives 256 and would spill into the bits
    // above. Such a record goes back to the free list.
    if (uint64_t(header->polyCount) + uint64_t(index) >= (uint64_t(1) << m_PolyBits))
    {
        table.connections[index].next = table.connectionFreeList;
        table.connectionFreeList = index;
        return 0;
    }
    const PolygonRef ref = GetTileRef(startTile) | PolygonRef(header->polyCount + index);
    DynamicOffMeshLink& record = table.connections[index];
    Copy(record.startPos, start.GetPtr());
    Copy(record.endPos, end.GetPtr());
    record.radius = header->agentRadius;
    // A negative cost means that no override is set, the same value SetConnectionCostOverride
    // stores for a negative input.
    record.costOverride = -1.0f;
    record.reserved = 0;
    record.bidirectional = bidirectional ? 1 : 0;
    record.side = side;
    record.userId = userId;
    record.firstLink = -1;
    Copy(record.snappedStart, snappedStart);
    Copy(record.snappedEnd, snappedEnd);
    record.kind = 0;
    record.area = area;
    // Area 3 gives the mask 8. The area is reduced to 0..31 because shifting a 32-bit value by 32
    // or more is undefined, so area 35 shares the bit of area 3.
    record.areaMask = 1u << (area & 31);
    // Hooked in at the front before any link exists, which lets the failure path below undo it by
    // simply restoring the head.
    record.next = table.connectionHead;
    table.connectionHead = index;

    // Own links, each at the front. The record lives outside the link pool,
    // so its head survives pool growth.
    AddDynamicLinkToList(table, &table.connections[index].firstLink, startPoly, 0, kNavMeshSideNone);
    // The edge tells the two ends apart: 0 leads to the start polygon, 1 to the end polygon, and
    // GetConnectionEndPoints derives the direction of travel from it. Only this link carries the
    // side, so RemoveFarEndLinks can drop it when the far tile goes.
    AddDynamicLinkToList(table, &table.connections[index].firstLink, endPoly, 1, side);
    if (table.connections[index].firstLink == -1)
    {
        // Not even one link could be made: the record goes back.
        table.connectionHead = record.next;
        record.next = table.connectionFreeList;
        table.connectionFreeList = index;
        return 0;
    }
    // The link from the start polygon into the connection is what makes it enterable from there.
    // The end polygon gets such a link only for a bidirectional connection.
    const uint32_t startIndex = DecodePolyIdPoly(startPoly);
    if (startIndex < uint32_t(table.polyCount))
        AddDynamicLinkToList(table, &table.polyLinkHeads[startIndex], ref, 0, kNavMeshSideNone);
    if (bidirectional)
    {
        // This link is stored with the end polygon's tile, so its side is the one seen from that
        // tile. Both tables are the same when the connection stays within one tile.
        DynamicLinkTable& endTable = m_LinkTables[endTile - m_Tiles];
        const uint32_t endIndex = DecodePolyIdPoly(endPoly);
        if (endIndex < uint32_t(endTable.polyCount))
            AddDynamicLinkToList(endTable, &endTable.polyLinkHeads[endIndex], ref, 1, OppositeTileSide(side));
    }
    AdvanceChangeCounter();
    return ref;
}

// Removes every link to target from the list of owner. If owner no longer resolves, for example
// because its tile is gone, there is nothing to do.
void TiledNavMesh::RemoveDynamicLinksTo(PolygonRef owner, PolygonRef target)
{
    DynamicLinkTable* table = nullptr;
    int32_t* head = GetDynamicLinkHead(owner, &table);
    if (!head)
        return;
    // prev points at the field that holds the current index, either the head or the next of the
    // link before, so the first link needs no special case. Removing 2 from the list 5, 2, 7
    // writes 7 into the next of link 5.
    int32_t* prev = head;
    int index = *head;
    while (index != -1)
    {
        // Read before the link is freed, because FreeDynamicLink overwrites next.
        const int next = table->links[index].next;
        if (table->links[index].ref == target)
        {
            *prev = next;
            FreeDynamicLink(*table, index);
        }
        else
        {
            prev = &table->links[index].next;
        }
        index = next;
    }
}

// The connection's own links name the polygons that may link back to it, so they serve to find
// those links before being freed themselves. A reference that does not resolve, such as one
// already removed, changes nothing and leaves the counter alone.
void TiledNavMesh::RemoveDynamicOffMeshLink(PolygonRef ref)
{
    DynamicOffMeshLink* record = GetDynamicOffMeshLink(ref);
    if (!record)
        return;
    const uint32_t slot = DecodePolyIdTile(ref);
    DynamicLinkTable& table = m_LinkTables[slot];
    const int recordIndex = int(record - table.connections);
    int index = record->firstLink;
    while (index != -1)
    {
        const int next = table.links[index].next;
        // This frees links from the polygon's list and none from the list being walked, so the
        // saved next stays valid. For a one-way connection the end polygon has no link back and
        // the call finds nothing.
        RemoveDynamicLinksTo(table.links[index].ref, ref);
        FreeDynamicLink(table, index);
        index = next;
    }
    // From here on the reference no longer resolves.
    record->firstLink = -1;
    // The list of live records is singly linked, so the field that points to this record has to be
    // searched for. It must be unhooked before next is reused for the free list.
    int32_t* prev = &table.connectionHead;
    while (*prev != -1 && *prev != recordIndex)
        prev = &table.connections[*prev].next;
    if (*prev == recordIndex)
        *prev = record->next;
    record->next = table.connectionFreeList;
    table.connectionFreeList = recordIndex;
    AdvanceChangeCounter();
}

// Cuts the links of this slot that cross the given side, both those from its polygons into
// connections of a neighbour and those from its own connections to a far polygon. Start links
// carry kNavMeshSideNone, so for a real side a record that has its start link stays live without a
// far end.
void TiledNavMesh::RemoveFarEndLinks(int slot, uint8_t side)
{
    DynamicLinkTable& table = m_LinkTables[slot];
    auto prune = [&](int32_t* head) {
        int32_t* prev = head;
        int index = *head;
        while (index != -1)
        {
            const int next = table.links[index].next;
            if (table.links[index].side == side)
            {
                *prev = next;
                FreeDynamicLink(table, index);
            }
            else
            {
                prev = &table.links[index].next;
            }
            index = next;
        }
    };
    for (int p = 0; p < table.polyCount; ++p)
        prune(&table.polyLinkHeads[p]);
    // Pruning changes links and firstLink but not the next of a record, so the walk over the live
    // records is undisturbed.
    for (int c = table.connectionHead; c != -1; c = table.connections[c].next)
        prune(&table.connections[c].firstLink);
}

// Returns false only when ref is a live runtime connection and from is not one and holds no link
// to it. That is the case for the end polygon of a one-way connection. Any ref that is not a
// runtime connection passes unchecked.
bool TiledNavMesh::IsLinkedToConnection(PolygonRef from, PolygonRef ref) const
{
    if (!GetDynamicOffMeshLink(ref))
        return true;
    if (GetDynamicOffMeshLink(from))
        return true;
    const DynamicLinkTable* table = nullptr;
    for (int i = GetFirstDynamicLink(from, &table); i != -1; i = table->links[i].next)
    {
        if (table->links[i].ref == ref)
            return true;
    }
    return false;
}

// Resolves static connections, which are stored as polygons of the tile. Returns null for a
// reference that fails to resolve, an ordinary polygon or an index outside the connection array.
const OffMeshConnection* TiledNavMesh::GetOffMeshConnectionByRef(PolygonRef ref) const
{
    const NavMeshTile* tile;
    const NavMeshPolygon* poly;
    if (NavStatusFailed(GetTileAndPolyByRef(ref, &tile, &poly)))
        return nullptr;
    if (poly->GetType() != kPolygonTypeOffMeshConnection)
        return nullptr;
    // Connection polygons start at offMeshBase and run parallel to offMeshCons: with a base of
    // 100, polygon 102 belongs to connection 2.
    const int index = int(poly - tile->polys) - tile->header->offMeshBase;
    if (index < 0 || index >= tile->header->offMeshConCount)
        return nullptr;
    return &tile->offMeshCons[index];
}

int TiledNavMesh::GetOffMeshConnectionIndex(PolygonRef ref) const
{
    const NavMeshTile* tile;
    const NavMeshPolygon* poly;
    if (NavStatusFailed(GetTileAndPolyByRef(ref, &tile, &poly)) || poly->GetType() != kPolygonTypeOffMeshConnection)
        return -1;
    const int index = int(poly - tile->polys) - tile->header->offMeshBase;
    return index >= 0 && index < tile->header->offMeshConCount ? index : -1;
}

// The inverse of GetOffMeshConnectionIndex: with a base of 100, index 2 yields the reference of
// polygon 102.
PolygonRef TiledNavMesh::GetOffMeshConnectionRef(const NavMeshTile* tile, int index) const
{
    if (!tile || !tile->header || index < 0 || index >= tile->header->offMeshConCount)
        return 0;
    return GetTileRef(tile) | PolygonRef(tile->header->offMeshBase + index);
}

NavStatus TiledNavMesh::SetConnectionCostOverride(PolygonRef ref, float cost)
{
    // A negative cost clears the override. NaN does too, since its comparison with 0 is false.
    const float value = cost >= 0.0f ? cost : -1.0f;
    if (DynamicOffMeshLink* record = GetDynamicOffMeshLink(ref))
        record->costOverride = value;
    else if (OffMeshConnection* con = const_cast<OffMeshConnection*>(GetOffMeshConnectionByRef(ref)))
        con->costOverride = value;
    else
        return kNavStatusFailure;
    AdvanceChangeCounter();
    return kNavStatusSuccess;
}

// Tries the runtime records first, then the static connections. On failure the output is left
// unwritten.
NavStatus TiledNavMesh::GetConnectionUserId(PolygonRef ref, uint32_t* userId) const
{
    if (const DynamicOffMeshLink* record = GetDynamicOffMeshLink(ref))
    {
        *userId = record->userId;
        return kNavStatusSuccess;
    }
    if (const OffMeshConnection* con = GetOffMeshConnectionByRef(ref))
    {
        *userId = con->userId;
        return kNavStatusSuccess;
    }
    return kNavStatusFailure;
}

NavStatus TiledNavMesh::SetConnectionUserId(PolygonRef ref, uint32_t userId)
{
    OffMeshConnection* con = const_cast<OffMeshConnection*>(GetOffMeshConnectionByRef(ref));
    if (!con)
        return kNavStatusFailure;
    con->userId = userId;
    return kNavStatusSuccess;
}

NavStatus TiledNavMesh::GetConnectionInfo(PolygonRef ref, uint32_t* userId, uint16_t* kind, bool* activated) const
{
    // A runtime connection has no polygon whose flags could switch it off, so it counts as
    // activated for as long as it exists.
    if (const DynamicOffMeshLink* record = GetDynamicOffMeshLink(ref))
    {
        *userId = record->userId;
        *kind = record->reserved;
        *activated = true;
        return kNavStatusSuccess;
    }
    const NavMeshTile* tile;
    const NavMeshPolygon* poly;
    const OffMeshConnection* con = GetOffMeshConnectionByRef(ref);
    if (!con)
        return kNavStatusFailure;
    // The lookup above has already validated ref, so the unchecked variant suffices. A static
    // connection counts as activated while its polygon has at least one flag set.
    GetTileAndPolyByRefUnsafe(ref, &tile, &poly);
    *userId = con->userId;
    *kind = poly->verts[5];
    *activated = poly->flags != 0;
    return kNavStatusSuccess;
}

// Gives the end points in the order of travel, with previous being the polygon the path comes
// from. For a runtime connection previous must be one of the polygons it links to, otherwise the
// call fails.
NavStatus TiledNavMesh::GetConnectionEndPoints(PolygonRef previous, PolygonRef ref, Vector3f* start, Vector3f* end) const
{
    if (const DynamicOffMeshLink* record = GetDynamicOffMeshLink(ref))
    {
        const uint32_t slot = DecodePolyIdTile(ref);
        const DynamicLinkTable& table = m_LinkTables[slot];
        for (int i = record->firstLink; i != -1; i = table.links[i].next)
        {
            if (table.links[i].ref != previous)
                continue;
            // The link with edge 0 leads to the start polygon. Coming from there the travel runs
            // from snappedStart to snappedEnd, and coming from the end polygon it is reversed.
            const bool fromStart = table.links[i].edge == 0;
            *start = Vector3f(fromStart ? record->snappedStart : record->snappedEnd);
            *end = Vector3f(fromStart ? record->snappedEnd : record->snappedStart);
            return kNavStatusSuccess;
        }
        return kNavStatusFailure;
    }
    const NavMeshTile* tile;
    const NavMeshPolygon* poly;
    if (NavStatusFailed(GetTileAndPolyByRef(ref, &tile, &poly)))
        return kNavStatusFailure | kNavStatusInvalidParam;
    if (poly->GetType() != kPolygonTypeOffMeshConnection)
        return kNavStatusFailure;
    // Vertices 0 and 1 are taken in stored order unless the link with edge 0 leads to a polygon
    // other than previous, which means the path enters from the far end. Without such a link the
    // stored order stands.
    int idx0 = 0, idx1 = 1;
    for (int i = poly->firstLink; i != kNavMeshNullLink; i = tile->links[i].next)
    {
        if (tile->links[i].edge == 0)
        {
            if (tile->links[i].ref != previous)
            {
                idx0 = 1;
                idx1 = 0;
            }
            break;
        }
    }
    *start = Vector3f(&tile->verts[poly->verts[idx0] * 3]);
    *end = Vector3f(&tile->verts[poly->verts[idx1] * 3]);
    return kNavStatusSuccess;
}
