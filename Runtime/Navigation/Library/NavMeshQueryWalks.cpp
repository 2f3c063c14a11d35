// The walks of the query: string pulling over a polygon path, movement
// along the surface, the two ray casts, the nearest wall, the local
// neighbourhood and a polygon's wall segments.

#include <cfloat>
#include <cmath>
#include <cstring>

#include "Runtime/Navigation/Library/NavMeshGeometry.h"
#include "Runtime/Navigation/Library/NavMeshQuery.h"
#include "Runtime/Navigation/Library/TiledNavMesh.h"

using namespace NavGeometry;

namespace
{
// Ray walks over damaged meshes stop after this many polygons.
const int kMaxWalkSteps = 65536;

// Flattens the polygon's indexed vertices into one xyz array, keeping their order. Edge j of the
// result therefore runs from vertex j to j + 1, the same numbering that neis[] and link.edge use.
// verts needs room for vertCount * 3 floats; the callers size it with kNavMeshMaxVertsPerPoly.
int CollectWalkPolygonVerts(const NavMeshTile* tile, const NavMeshPolygon* poly, float* verts)
{
    for (int i = 0; i < poly->vertCount; ++i)
        Copy(&verts[i * 3], &tile->verts[poly->verts[i] * 3]);
    return poly->vertCount;
}

// Appends a corner; a point equal to the last one replaces that one's flag
// and reference instead. In progress while there is room and the point is
// not the end.
NavStatus AppendCorner(const float* pos, uint8_t flags, PolygonRef ref, Vector3f* points, uint8_t* pointFlags,
                       PolygonRef* pointRefs, int& count, int maxCount)
{
    // This case comes before any write or capacity test and reports in progress even for the end
    // flag, so a caller cannot take this return value as proof that the end was stored.
    if (count > 0 && Equal(points[count - 1].GetPtr(), pos))
    {
        if (pointFlags)
            pointFlags[count - 1] = flags;
        if (pointRefs)
            pointRefs[count - 1] = ref;
        return kNavStatusInProgress;
    }
    // A new point is written without a bounds check, so count must be below maxCount on entry. The
    // callers ensure this by stopping at the first status other than in progress.
    points[count] = Vector3f(pos);
    if (pointFlags)
        pointFlags[count] = flags;
    if (pointRefs)
        pointRefs[count] = ref;
    count++;
    // A full buffer is reported even when the point that filled it is the end. With maxCount 2, a
    // start and a distinct end both fit, yet the status carries buffer too small.
    if (count >= maxCount)
        return kNavStatusSuccess | kNavStatusBufferTooSmall;
    if (flags == StraightPathEnd)
        return kNavStatusSuccess;
    return kNavStatusInProgress;
}

// A stretch of one polygon edge in units of 1/255 of its length, with the polygon behind it, or 0
// for the two end markers. The bounds are signed 16-bit because the markers use -1 and 256, which
// a byte cannot hold.
struct SegmentInterval
{
    PolygonRef ref;
    int16_t tmin, tmax;
};

// Insertion sort into a fixed array. Once maxInts entries are held, further ones are dropped
// without a report. GetPolyWallSegments needs the order, because it reads the gaps between
// neighbouring entries as walls.
void InsertInterval(SegmentInterval* ints, int& nints, int maxInts, int16_t tmin, int16_t tmax, PolygonRef ref)
{
    if (nints + 1 > maxInts)
        return;
    // Sorted by min; equal mins keep their order of insertion.
    int idx = 0;
    while (idx < nints && ints[idx].tmin <= tmin)
        idx++;
    // Opens a slot by moving the tail up one. The ranges overlap, which memmove allows.
    if (nints - idx)
        std::memmove(ints + idx + 1, ints + idx, sizeof(SegmentInterval) * size_t(nints - idx));
    ints[idx].ref = ref;
    ints[idx].tmin = tmin;
    ints[idx].tmax = tmax;
    nints++;
}
} // namespace

// Funnel walk. From the current apex, a left and a right limit are narrowed portal by portal. When
// one side crosses over the other, the crossed limit becomes a corner and the new apex, and the
// scan restarts behind the portal that supplied it. The flags and refs arrays may be null;
// straightPath and straightPathCount may not.
NavStatus NavMeshQuery::FindStraightPath(const Vector3f& startPos, const Vector3f& endPos, const PolygonRef* path,
                                         int pathCount, Vector3f* straightPath, uint8_t* straightPathFlags,
                                         PolygonRef* straightPathRefs, int* straightPathCount, int maxStraightPath) const
{
    *straightPathCount = 0;
    if (!path || pathCount < 1 || !path[0] || !straightPath || maxStraightPath < 1 || !IsFinite3(startPos.GetPtr()) ||
        !IsFinite3(endPos.GetPtr()))
        return kNavStatusFailure | kNavStatusInvalidParam;
    int count = 0;
    // With room for one point only, the start fills the buffer and the call ends here with buffer
    // too small.
    NavStatus stat = AppendCorner(startPos.GetPtr(), StraightPathStart, path[0], straightPath, straightPathFlags,
                                  straightPathRefs, count, maxStraightPath);
    if (stat != kNavStatusInProgress)
    {
        *straightPathCount = count;
        return stat;
    }
    if (pathCount < 2)
    {
        // One polygon: [start, end], or [end] alone when the two coincide.
        const int index = Equal(startPos.GetPtr(), endPos.GetPtr()) ? 0 : 1;
        // The end overwrites slot 0 when it equals the start, otherwise it goes into slot 1. The
        // status follows the rule of AppendCorner: with capacity 2 and distinct points, n is 2 and
        // buffer too small is set.
        if (index < maxStraightPath)
        {
            straightPath[index] = endPos;
            if (straightPathFlags)
                straightPathFlags[index] = StraightPathEnd;
            if (straightPathRefs)
                straightPathRefs[index] = 0;
        }
        const int n = index + 1 < maxStraightPath ? index + 1 : maxStraightPath;
        *straightPathCount = n;
        return kNavStatusSuccess | (index + 1 >= maxStraightPath ? kNavStatusBufferTooSmall : 0);
    }

    float portalApex[3], portalLeft[3], portalRight[3];
    Copy(portalApex, startPos.GetPtr());
    // The funnel starts with no width: both limits sit on the apex. The Equal tests below
    // recognise this state and accept the first portal point on each side as it is.
    Copy(portalLeft, portalApex);
    Copy(portalRight, portalApex);
    // The portal index from which the apex and each limit were taken. A restart needs them to know
    // where to resume.
    int apexIndex = 0, leftIndex = 0, rightIndex = 0;
    uint8_t leftPolyType = 0, rightPolyType = 0;
    // The polygon entered through the portal that gave each limit. It becomes the corner's
    // reference, and 0 means that the limit is the end point itself.
    PolygonRef leftPolyRef = path[0], rightPolyRef = path[0];

    // There is one portal per pair of neighbours plus a final one for the end. The index can move
    // backwards, since a new corner resets it to the portal that corner came from.
    for (int i = 0; i < pathCount; ++i)
    {
        float left[3], right[3];
        uint8_t toType = kPolygonTypeGround;
        if (i + 1 < pathCount)
        {
            uint8_t fromType;
            if (NavStatusFailed(GetPortalPoints(path[i], path[i + 1], left, right, &fromType, &toType)))
            {
                // The path cannot be followed further: end at the point of
                // path[i] nearest to the end.
                Vector3f clamped;
                if (NavStatusFailed(ClosestPointOnPolyBoundary(path[i], endPos, &clamped)))
                {
                    *straightPathCount = count;
                    return kNavStatusFailure | kNavStatusInvalidParam;
                }
                // The clamped point gets flag 0, not the end flag, because the goal was not
                // reached. It belongs to path[i], the last polygon the walk could use.
                if (count < maxStraightPath)
                    AppendCorner(clamped.GetPtr(), 0, path[i], straightPath, straightPathFlags, straightPathRefs, count,
                                 maxStraightPath);
                *straightPathCount = count;
                return kNavStatusSuccess | kNavStatusPartialResult | (count >= maxStraightPath ? kNavStatusBufferTooSmall : 0);
            }
            if (i == 0)
            {
                float t;
                // A start within 0.001 of the first portal is taken as already standing in it.
                // That portal is skipped, because seen from a point on its own line it gives no
                // usable left and right.
                if (DistancePointSegmentSquared2D(portalApex, left, right, t) < 0.001f * 0.001f)
                    continue;
            }
        }
        else
        {
            // The last step treats the end as a portal of zero width, so the same two side tests
            // decide whether another corner is needed before it.
            Copy(left, endPos.GetPtr());
            Copy(right, endPos.GetPtr());
            toType = kPolygonTypeGround;
        }

        // Right side.
        if (TriangleArea2D(portalApex, portalRight, right) <= 0.0f)
        {
            // The new right point narrows the funnel if the funnel has only just opened or the
            // point has not crossed the left limit. Otherwise the path has to bend around the left
            // limit.
            if (Equal(portalApex, portalRight) || TriangleArea2D(portalApex, portalLeft, right) > 0.0f)
            {
                Copy(portalRight, right);
                rightPolyRef = i + 1 < pathCount ? path[i + 1] : 0;
                rightPolyType = toType;
                rightIndex = i;
            }
            else
            {
                // The right side has swung past the left limit, so the straight line must touch
                // that limit: it becomes both the next corner and the new apex.
                Copy(portalApex, portalLeft);
                apexIndex = leftIndex;
                uint8_t flags = 0;
                // A reference of 0 was stored when the limit came from the final, zero-width
                // portal, so this corner is already the end.
                if (!leftPolyRef)
                    flags = StraightPathEnd;
                else if (leftPolyType == kPolygonTypeOffMeshConnection)
                    flags = StraightPathOffMeshConnection;
                stat = AppendCorner(portalApex, flags, leftPolyRef, straightPath, straightPathFlags, straightPathRefs, count,
                                    maxStraightPath);
                if (stat != kNavStatusInProgress)
                {
                    *straightPathCount = count;
                    return stat;
                }
                Copy(portalLeft, portalApex);
                Copy(portalRight, portalApex);
                leftIndex = apexIndex;
                rightIndex = apexIndex;
                // The loop's increment moves on to the portal after the corner's. If the scan had
                // reached portal 7 and the left limit came from portal 2, i becomes 2 and the next
                // pass looks at portal 3. Portals 3 to 7 are examined again from the new apex.
                i = apexIndex;
                continue;
            }
        }

        // Left side.
        if (TriangleArea2D(portalApex, portalLeft, left) >= 0.0f)
        {
            // Mirror image of the right side, with the signs of the areas swapped. The right limit
            // becomes the corner when the left point crosses it.
            if (Equal(portalApex, portalLeft) || TriangleArea2D(portalApex, portalRight, left) < 0.0f)
            {
                Copy(portalLeft, left);
                leftPolyRef = i + 1 < pathCount ? path[i + 1] : 0;
                leftPolyType = toType;
                leftIndex = i;
            }
            else
            {
                Copy(portalApex, portalRight);
                apexIndex = rightIndex;
                uint8_t flags = 0;
                if (!rightPolyRef)
                    flags = StraightPathEnd;
                else if (rightPolyType == kPolygonTypeOffMeshConnection)
                    flags = StraightPathOffMeshConnection;
                stat = AppendCorner(portalApex, flags, rightPolyRef, straightPath, straightPathFlags, straightPathRefs, count,
                                    maxStraightPath);
                if (stat != kNavStatusInProgress)
                {
                    *straightPathCount = count;
                    return stat;
                }
                Copy(portalLeft, portalApex);
                Copy(portalRight, portalApex);
                leftIndex = apexIndex;
                rightIndex = apexIndex;
                i = apexIndex;
                continue;
            }
        }
    }

    // The end, replacing a last point equal to it.
    AppendCorner(endPos.GetPtr(), StraightPathEnd, 0, straightPath, straightPathFlags, straightPathRefs, count, maxStraightPath);
    *straightPathCount = count;
    // The status is worked out from count, not taken from the last AppendCorner, which says in
    // progress when the end merely replaced an equal last corner.
    return kNavStatusSuccess | (count >= maxStraightPath ? kNavStatusBufferTooSmall : 0);
}

// Breadth-first walk from the start polygon towards endPos. It stops at the polygon that contains
// endPos in 2D; otherwise the result is the point nearest to endPos on the edges of the polygons
// visited. The parent links give the visited corridor. It clears and refills the tiny node pool,
// which FindLocalNeighbourhood uses as well.
NavStatus NavMeshQuery::MoveAlongSurface(PolygonRef startRef, const Vector3f& startPos, const Vector3f& endPos,
                                         const QueryFilter* filter, Vector3f* resultPos, PolygonRef* visited, int* visitedCount,
                                         int maxVisited)
{
    *visitedCount = 0;
    if (!filter || !m_Mesh->IsValidPolyRef(startRef) || !IsFinite3(startPos.GetPtr()) || !IsFinite3(endPos.GetPtr()))
        return kNavStatusFailure | kNavStatusInvalidParam;
    // A start polygon shut out by the filter is a plain failure, without the invalid param bit.
    // resultPos is not written in either failure.
    if (!PassFilterRaw(startRef, filter))
        return kNavStatusFailure;

    // A first-in, first-out queue despite its name. Slots are not reused, so a call visits at most
    // 48 polygons, the start included.
    enum { kMaxStack = 48 };
    SearchNode* stack[kMaxStack];
    int stackHead = 0, stackTail = 0;

    m_TinyNodePool.Clear();
    SearchNode* startNode = m_TinyNodePool.GetNode(startRef);
    // Closed here means already queued, which keeps a polygon from entering the queue twice. The
    // assignment also leaves the parent index at 0, which ends the chain walked back below.
    startNode->parentAndFlags = SearchNode::kClosed;
    startNode->cost = 0.0f;
    startNode->total = 0.0f;
    stack[stackTail++] = startNode;

    float bestPos[3];
    float bestDist = FLT_MAX;
    SearchNode* bestNode = startNode;
    Copy(bestPos, startPos.GetPtr());

    float searchPos[3];
    // The search is held to a circle around the middle of the move that just covers both ends. A
    // move from x = 0 to x = 10 gives centre 5 and radius 5.001; the extra 0.001 keeps edges that
    // touch the ends inside.
    Lerp(searchPos, startPos.GetPtr(), endPos.GetPtr(), 0.5f);
    const float radius = Distance(startPos.GetPtr(), endPos.GetPtr()) / 2.0f + 0.001f;
    const float searchRadiusSqr = radius * radius;
    float verts[kNavMeshMaxVertsPerPoly * 3];

    while (stackHead < stackTail)
    {
        SearchNode* curNode = stack[stackHead++];
        const PolygonRef curRef = curNode->id;
        const NavMeshTile* curTile;
        const NavMeshPolygon* curPoly;
        m_Mesh->GetTileAndPolyByRefUnsafe(curRef, &curTile, &curPoly);
        const int nverts = CollectWalkPolygonVerts(curTile, curPoly, verts);
        // The test is 2D and the hit takes endPos as given, so the result keeps the caller's
        // height and is not placed on the surface.
        if (PointInPolygon2D(endPos.GetPtr(), verts, nverts))
        {
            bestNode = curNode;
            Copy(bestPos, endPos.GetPtr());
            break;
        }
        const PolygonRef base = m_Mesh->GetPolyRefBase(curTile);
        for (int j = 0; j < nverts; ++j)
        {
            const int i = (j + 1) % nverts;
            enum { kMaxNeighbours = 8 };
            PolygonRef neis[kMaxNeighbours];
            int nneis = 0;
            // An edge on a tile border can have several neighbours, found through the link list.
            // At most 8 that pass the filter are kept per edge.
            if (curPoly->neis[j] & kNavMeshExternalLink)
            {
                for (int k = curPoly->firstLink; k != kNavMeshNullLink; k = curTile->links[k].next)
                {
                    const NavMeshLink& link = curTile->links[k];
                    if (link.edge != j || !link.ref)
                        continue;
                    const NavMeshTile* neiTile;
                    const NavMeshPolygon* neiPoly;
                    m_Mesh->GetTileAndPolyByRefUnsafe(link.ref, &neiTile, &neiPoly);
                    if ((neiPoly->flags & filter->includeMask) != 0 && nneis < kMaxNeighbours)
                        neis[nneis++] = link.ref;
                }
            }
            else if (curPoly->neis[j])
            {
                // Inside a tile, neis holds the neighbour's index plus one so that 0 can mean no
                // neighbour: a value of 5 is polygon 4. Or-ing the index into the tile's base
                // makes the full reference.
                const uint32_t idx = uint32_t(curPoly->neis[j] - 1);
                const PolygonRef ref = base | idx;
                if ((curTile->polys[idx].flags & filter->includeMask) != 0)
                    neis[nneis++] = ref;
            }

            const float* vj = &verts[j * 3];
            const float* vi = &verts[i * 3];
            float tseg;
            const float distSqr = DistancePointSegmentSquared2D(endPos.GetPtr(), vj, vi, tseg);
            // Open edges compete as well as walls, since a point on either is still on the
            // surface. The strict comparison lets the first polygon visited keep a tie, so a point
            // on a shared edge goes to the polygon reached earlier.
            if (distSqr < bestDist)
            {
                Lerp(bestPos, vj, vi, tseg);
                bestDist = distSqr;
                bestNode = curNode;
            }
            for (int k = 0; k < nneis; ++k)
            {
                SearchNode* neighbourNode = m_TinyNodePool.GetNode(neis[k]);
                // A full pool yields no node. That neighbour is then passed over and the walk
                // carries on without an error.
                if (!neighbourNode || neighbourNode->IsClosed())
                    continue;
                float t;
                // This edge lies outside the search circle. The neighbour stays unclosed, so
                // another edge that does reach the circle can still bring it in.
                if (DistancePointSegmentSquared2D(searchPos, vj, vi, t) > searchRadiusSqr)
                    continue;
                // With the queue full the neighbour is left unclosed and unqueued, and the status
                // does not show it.
                if (stackTail < kMaxStack)
                {
                    neighbourNode->SetParent(m_TinyNodePool.GetNodeIndex(curNode));
                    neighbourNode->SetClosed();
                    stack[stackTail++] = neighbourNode;
                }
            }
        }
    }

    NavStatus status = kNavStatusSuccess;
    int n = 0;
    if (bestNode)
    {
        // The chain back to the start, reversed.
        SearchNode* prev = nullptr;
        SearchNode* node = bestNode;
        uint32_t prevIndex = 0;
        // Turns the parent links around in place, so the chain can be read from the start without
        // a second buffer. For A, B, C with C best: C gets parent 0, B gets C, A gets B, and prev
        // ends on A. The pool's parents point forwards from then on.
        while (node)
        {
            SearchNode* next = m_TinyNodePool.GetNodeAtIndex(node->GetParent());
            node->SetParent(prevIndex);
            prevIndex = m_TinyNodePool.GetNodeIndex(node);
            prev = node;
            node = next;
        }
        node = prev;
        while (node)
        {
            // What is kept is the part nearest the start. resultPos is still the full result and
            // may then lie beyond the last polygon listed.
            if (n >= maxVisited)
            {
                status |= kNavStatusBufferTooSmall;
                break;
            }
            visited[n++] = node->id;
            node = m_TinyNodePool.GetNodeAtIndex(node->GetParent());
        }
    }
    *resultPos = Vector3f(bestPos);
    *visitedCount = n;
    return status;
}

// Clips the ray against one convex polygon after another in 2D, leaving each through its exit edge
// segMax and looking for a link there that the ray can pass. Without such a link the edge is a
// wall. It uses no node pool, so it can be const.
NavStatus NavMeshQuery::Raycast(PolygonRef startRef, const Vector3f& startPos, const Vector3f& endPos, const QueryFilter* filter,
                                float* t, Vector3f* hitPoint, Vector3f* hitNormal, PolygonRef* path, int* pathCount,
                                int maxPath) const
{
    *t = 0.0f;
    if (hitNormal)
        *hitNormal = Vector3f(0.0f, 0.0f, 0.0f);
    if (pathCount)
        *pathCount = 0;
    if (!filter || !m_Mesh->IsValidPolyRef(startRef) || !IsFinite3(startPos.GetPtr()) || !IsFinite3(endPos.GetPtr()))
        return kNavStatusFailure | kNavStatusInvalidParam;
    const float* sp = startPos.GetPtr();
    const float* ep = endPos.GetPtr();
    PolygonRef curRef = startRef;
    float verts[kNavMeshMaxVertsPerPoly * 3];
    int n = 0;
    NavStatus status = kNavStatusSuccess;
    // Shared exit that stores the path length and hit point. On a wall the height comes from the
    // nearest place on the struck edge; otherwise it is interpolated along the ray, which may run
    // above or below the surface.
    auto finish = [&](bool wall, const float* va, const float* vb) {
        if (pathCount)
            *pathCount = n;
        if (!hitPoint)
            return;
        // FLT_MAX marks a ray that reached its end and cannot be used as an interpolation factor,
        // so endPos is returned directly.
        if (*t == FLT_MAX)
        {
            *hitPoint = endPos;
            return;
        }
        float p[3];
        Lerp(p, sp, ep, *t);
        if (wall)
        {
            float s;
            DistancePointSegmentSquared2D(p, va, vb, s);
            p[1] = va[1] + (vb[1] - va[1]) * s;
        }
        *hitPoint = Vector3f(p);
    };
    for (int step = 0; curRef && step < kMaxWalkSteps; ++step)
    {
        const NavMeshTile* tile;
        const NavMeshPolygon* poly;
        m_Mesh->GetTileAndPolyByRefUnsafe(curRef, &tile, &poly);
        const int nv = CollectWalkPolygonVerts(tile, poly, verts);
        float tmin, tmax;
        int segMin, segMax;
        const bool crossed = IntersectSegmentPolygon2D(sp, ep, verts, nv, tmin, tmax, segMin, segMax);
        // A miss that still names an exit edge ends the walk with the t reached so far, and this
        // polygon is not added to the path. A miss without one falls through to the case of the
        // end lying inside.
        if (!crossed && segMax != -1)
        {
            finish(false, nullptr, nullptr);
            return status;
        }
        // t may only grow, so rounding at a shared edge cannot pull the hit back towards the
        // start.
        if (tmax > *t)
            *t = tmax;
        // A full path does not stop the ray: t and the hit are still found, and only the list is
        // cut.
        if (path && n < maxPath)
            path[n++] = curRef;
        else if (path)
            status |= kNavStatusBufferTooSmall;
        if (segMax == -1)
        {
            *t = FLT_MAX;
            finish(false, nullptr, nullptr);
            return status;
        }
        PolygonRef nextRef = 0;
        for (int i = poly->firstLink; i != kNavMeshNullLink; i = tile->links[i].next)
        {
            const NavMeshLink& link = tile->links[i];
            if (int(link.edge) != segMax)
                continue;
            const NavMeshTile* nextTile;
            const NavMeshPolygon* nextPoly;
            m_Mesh->GetTileAndPolyByRefUnsafe(link.ref, &nextTile, &nextPoly);
            // Rays pass through ground polygons only. Off-mesh connections and polygons outside
            // the include mask are skipped, so without another link the edge stops the ray.
            if (nextPoly->GetType() != kPolygonTypeGround || (nextPoly->flags & filter->includeMask) == 0)
                continue;
            // Such a link covers the whole edge, so there is no need to check where on the edge
            // the ray leaves.
            if (link.side == kNavMeshSideNone || (link.bmin == 0 && link.bmax == 255))
            {
                nextRef = link.ref;
                break;
            }
            const float* left = &tile->verts[poly->verts[link.edge] * 3];
            const float* right = &tile->verts[poly->verts[(link.edge + 1) % poly->vertCount] * 3];
            const float s = 1.0f / 255.0f;
            // On these sides the link's range is measured along z, on sides 2 and 6 along x. bmin
            // and bmax are 255ths of the edge: for an edge from z = 0 to 10, bmin 51 and bmax 102
            // open z = 2 to 4, and a ray leaving at z = 3 passes.
            if (link.side == 0 || link.side == 4)
            {
                float lmin = left[2] + (right[2] - left[2]) * (link.bmin * s);
                float lmax = left[2] + (right[2] - left[2]) * (link.bmax * s);
                // The edge may run towards smaller z, which would leave the range reversed and let
                // nothing through.
                if (lmin > lmax)
                {
                    const float tmp = lmin;
                    lmin = lmax;
                    lmax = tmp;
                }
                const float z = sp[2] + (ep[2] - sp[2]) * tmax;
                if (z >= lmin && z <= lmax)
                {
                    nextRef = link.ref;
                    break;
                }
            }
            else if (link.side == 2 || link.side == 6)
            {
                float lmin = left[0] + (right[0] - left[0]) * (link.bmin * s);
                float lmax = left[0] + (right[0] - left[0]) * (link.bmax * s);
                if (lmin > lmax)
                {
                    const float tmp = lmin;
                    lmin = lmax;
                    lmax = tmp;
                }
                const float x = sp[0] + (ep[0] - sp[0]) * tmax;
                if (x >= lmin && x <= lmax)
                {
                    nextRef = link.ref;
                    break;
                }
            }
        }
        // No link took the ray: either the edge has no neighbour, or the neighbours are filtered
        // out or do not cover the crossing point.
        if (!nextRef)
        {
            const float* va = &verts[segMax * 3];
            const float* vb = &verts[((segMax + 1) % nv) * 3];
            if (hitNormal)
            {
                // The edge turned by 90 degrees in the xz plane; which way it faces depends on the
                // vertex order. An edge from (0,0,0) to (0,0,2) gives (1,0,0). An edge with no 2D
                // length leaves the normal zero instead of dividing by zero.
                float normal[3] = {vb[2] - va[2], 0.0f, -(vb[0] - va[0])};
                if (LengthSqr(normal) > 0.0f)
                    Normalize(normal);
                *hitNormal = Vector3f(normal);
            }
            finish(true, va, vb);
            return status;
        }
        curRef = nextRef;
    }
    // Reached when the step limit runs out: t holds the distance covered so far, and neither a
    // wall nor a normal is reported.
    finish(false, nullptr, nullptr);
    return status;
}

// Ray walk that also adds up the travel cost, each stretch weighted by the area cost of its
// polygon. Unlike in Raycast, t is 1, not FLT_MAX, when the end is reached, and cost becomes
// FLT_MAX when a filtered-out polygon blocks the ray. t, hitNormal and cost must not be null;
// lastFlags may be.
NavStatus NavMeshQuery::RaycastWithCost(PolygonRef startRef, const Vector3f& startPos, const Vector3f& endPos,
                                        const QueryFilter* filter, float* t, Vector3f* hitNormal, uint32_t* lastFlags,
                                        float* cost, float* hitHeight) const
{
    *t = 0.0f;
    *hitNormal = Vector3f(0.0f, 0.0f, 0.0f);
    *cost = 0.0f;
    if (lastFlags)
        *lastFlags = 0;
    if (!filter || !m_Mesh->IsValidPolyRef(startRef) || !IsFinite3(startPos.GetPtr()) || !IsFinite3(endPos.GetPtr()))
        return kNavStatusFailure | kNavStatusInvalidParam;
    const float* sp = startPos.GetPtr();
    float dir[3];
    Sub(dir, endPos.GetPtr(), sp);
    const float length = Length(dir);
    const float dirLengthSqr2D = Dot2D(dir, dir);

    PolygonRef curRef = startRef;
    PolygonRef lastWalkable = startRef;
    float entryT = 0.0f;
    float edgeA[3] = {0, 0, 0}, edgeB[3] = {0, 0, 0};
    bool haveEdge = false;
    uint32_t flags = 0;
    float resultT = 0.0f;
    for (int step = 0; step < kMaxWalkSteps; ++step)
    {
        const NavMeshTile* tile;
        const NavMeshPolygon* poly;
        m_Mesh->GetTileAndPolyByRefUnsafe(curRef, &tile, &poly);
        // The filter is tested on entering a polygon, so a blocked ray stops where it came in and
        // returns the flags of the polygon that blocked it. If the start polygon itself is
        // excluded, t stays 0 and the normal zero.
        if ((poly->flags & filter->includeMask) == 0)
        {
            *cost = FLT_MAX;
            flags = poly->flags;
            resultT = entryT;
            break;
        }
        lastWalkable = curRef;
        const int nv = poly->vertCount;
        float rel[kNavMeshMaxVertsPerPoly * 3];
        float side[kNavMeshMaxVertsPerPoly];
        for (int i = 0; i < nv; ++i)
        {
            Sub(&rel[i * 3], &tile->verts[poly->verts[i] * 3], sp);
            // The 2D cross product of the ray direction and the vertex seen from the start. Its
            // sign says on which side of the ray the vertex lies, and 0 means on the line.
            side[i] = dir[0] * rel[i * 3 + 2] - dir[2] * rel[i * 3 + 0];
        }
        float bestT = FLT_MAX;
        int bestEdge = -1;
        PolygonRef nextRef = 0;
        for (int j = 0; j < nv; ++j)
        {
            const int i = (j + 1) % nv;
            // The ray leaves where the side value goes from positive to negative. One end may be
            // exactly 0, so a ray through a vertex finds both edges meeting there. Asking the
            // other end to exceed 0.0001 ignores edges lying along the ray and keeps the divisor
            // below away from zero.
            const bool exits = (side[j] > 0.0001f && side[i] <= 0.0f) || (side[j] >= 0.0f && side[i] < -0.0001f);
            if (!exits)
                continue;
            const float dj = Dot2D(dir, &rel[j * 3]);
            const float di = Dot2D(dir, &rel[i * 3]);
            // The fraction along the edge at which the side value reaches zero: with 3 at j and -1
            // at i, s is 0.75. Projecting that point onto the ray and dividing by the squared
            // length gives t.
            const float s = side[j] / (side[j] - side[i]);
            const float edgeT = dirLengthSqr2D > 0.0f ? (dj + (di - dj) * s) / dirLengthSqr2D : 0.0f;
            // A crossing at or past the end of the ray is no exit, because the end then lies in
            // this polygon. Written with a negation, the test also rejects NaN.
            if (!(edgeT < 1.0f))
                continue;
            // The earliest crossing wins. On a tie, as when the ray runs through a vertex, an edge
            // that has a neighbour replaces one that has none, so the ray is not stopped by a wall
            // it only touches at a corner.
            if (edgeT < bestT || (edgeT == bestT && nextRef == 0))
            {
                PolygonRef target = 0;
                for (int k = poly->firstLink; k != kNavMeshNullLink; k = tile->links[k].next)
                {
                    if (tile->links[k].edge == j)
                    {
                        target = tile->links[k].ref;
                        break;
                    }
                }
                bestT = edgeT;
                bestEdge = j;
                nextRef = target;
            }
        }
        const float areaCost = filter->GetAreaCost(poly->GetArea());
        // No exit before the end, so the rest of the ray is charged here: with length 10, entryT
        // 0.4 and area cost 2 this adds 12. A ray with no 2D length also ends here, since each
        // side value is then 0.
        if (bestEdge == -1)
        {
            *cost += areaCost * length * (1.0f - entryT);
            resultT = 1.0f;
            flags = poly->flags;
            break;
        }
        // Kept beyond this pass, because a polygon refused on the next pass needs the edge it was
        // entered through for the hit normal.
        Copy(edgeA, &tile->verts[poly->verts[bestEdge] * 3]);
        Copy(edgeB, &tile->verts[poly->verts[(bestEdge + 1) % nv] * 3]);
        haveEdge = true;
        float exitT = bestT;
        *cost += areaCost * length * (exitT - entryT);
        // An exit within the last 0.0001 of the ray counts as arrival, so an end lying on an edge
        // is not reported as a wall hit through rounding.
        if (exitT > 0.9999f)
        {
            resultT = 1.0f;
            flags = poly->flags;
            break;
        }
        // A crossing behind the start, possible when startPos lies outside the polygon, counts as
        // t = 0.
        if (exitT < 0.0f)
            exitT = 0.0f;
        if (!nextRef)
        {
            resultT = exitT;
            flags = 0;
            break;
        }
        entryT = exitT;
        resultT = exitT;
        curRef = nextRef;
    }
    *t = resultT;
    // The exact comparison works because arrival assigns the literal 1.0f. No edge has been
    // recorded when the start polygon was refused, and the normal then stays zero.
    if (resultT != 1.0f && haveEdge)
    {
        float normal[3] = {edgeB[2] - edgeA[2], 0.0f, -(edgeB[0] - edgeA[0])};
        if (LengthSqr(normal) > 0.0f)
            Normalize(normal);
        *hitNormal = Vector3f(normal);
    }
    if (lastFlags)
        *lastFlags = flags;
    // The height is read from the last polygon that passed the filter, since the hit lies in it or
    // on its edge. If that fails, the height of the ray's own line is used.
    if (hitHeight)
    {
        float p[3];
        Mad(p, sp, dir, resultT);
        float h = p[1];
        if (!NavStatusFailed(GetPolyHeight(lastWalkable, Vector3f(p), &h)))
            *hitHeight = h;
        else
            *hitHeight = p[1];
    }
    return kNavStatusSuccess;
}

// Best-first search outwards from the centre, ordered by the straight distance from the centre to
// the edge each polygon was reached through. The first entry taken out that is no polygon, or one
// the filter refuses, is the wall. It clears the main node pool and open list, so Init must have
// been given a positive maxNodes.
NavStatus NavMeshQuery::FindDistanceToWall(PolygonRef startRef, const Vector3f& centre, const QueryFilter* filter,
                                           Vector3f* hitPoint, Vector3f* hitNormal, uint32_t* wallFlags)
{
    if (!filter || !m_Mesh->IsValidPolyRef(startRef) || !IsFinite3(centre.GetPtr()) || !m_NodePool.GetMaxNodes())
        return kNavStatusFailure | kNavStatusInvalidParam;
    if (!PassFilterRaw(startRef, filter))
        return kNavStatusFailure;
    m_NodePool.Clear();
    m_OpenList.Clear();
    SearchNode* startNode = m_NodePool.GetNode(startRef);
    Copy(startNode->pos, centre.GetPtr());
    startNode->parentAndFlags = SearchNode::kOpen;
    startNode->cost = 0.0f;
    startNode->total = 0.0f;
    m_OpenList.Push(startNode);
    NavStatus status = kNavStatusSuccess;
    while (!m_OpenList.Empty())
    {
        SearchNode* best = m_OpenList.Pop();
        best->ClearOpen();
        best->SetClosed();
        const PolygonRef ref = best->id;
        const NavMeshTile* tile = nullptr;
        const NavMeshPolygon* poly = nullptr;
        // Reference 0 stands for nothing behind an edge and gets a node like any other. Nodes are
        // found by reference, so all open edges share this one, which keeps the nearest of them.
        const bool isPoly = ref && !NavStatusFailed(m_Mesh->GetTileAndPolyByRef(ref, &tile, &poly));
        if (!isPoly || (poly->flags & filter->includeMask) == 0)
        {
            // The wall: the edge of the parent polygon this node was reached by.
            SearchNode* parent = m_NodePool.GetNodeAtIndex(best->GetParent());
            if (!parent)
                return status;
            const NavMeshTile* ptile;
            const NavMeshPolygon* ppoly;
            m_Mesh->GetTileAndPolyByRefUnsafe(parent->id, &ptile, &ppoly);
            // The edge index was stored in the node's side data when it was queued; the parent
            // polygon alone would not say which of its edges was used.
            const int edge = m_NodePool.Aux(best);
            const float* va = &ptile->verts[ppoly->verts[edge] * 3];
            const float* vb = &ptile->verts[ppoly->verts[(edge + 1) % ppoly->vertCount] * 3];
            float s;
            DistancePointSegmentSquared2D(centre.GetPtr(), va, vb, s);
            float p[3];
            Lerp(p, va, vb, s);
            *hitPoint = Vector3f(p);
            float normal[3] = {vb[2] - va[2], 0.0f, -(vb[0] - va[0])};
            if (LengthSqr(normal) > 0.0f)
                Normalize(normal);
            *hitNormal = Vector3f(normal);
            // A wall made by a filtered-out polygon returns that polygon's flags, a bare edge
            // returns 0.
            if (wallFlags)
                *wallFlags = isPoly ? poly->flags : 0;
            return status;
        }
        for (int i = 0; i < poly->vertCount; ++i)
        {
            PolygonRef neighbour = 0;
            for (int k = poly->firstLink; k != kNavMeshNullLink; k = tile->links[k].next)
            {
                if (tile->links[k].edge == i)
                    neighbour = tile->links[k].ref;
            }
            // Looking the node up first avoids taking a new one from the pool for a polygon that
            // is already closed.
            SearchNode* existing = m_NodePool.FindNode(neighbour);
            if (existing && existing->IsClosed())
                continue;
            const float* va = &tile->verts[poly->verts[i] * 3];
            const float* vb = &tile->verts[poly->verts[(i + 1) % poly->vertCount] * 3];
            float s;
            DistancePointSegmentSquared2D(centre.GetPtr(), va, vb, s);
            float p[3];
            Lerp(p, va, vb, s);
            // Measured straight from the centre, not added up along the way, so a polygon reached
            // by a detour is ranked by its edge's real distance.
            const float distance = Distance(centre.GetPtr(), p);
            SearchNode* node = existing ? existing : m_NodePool.GetNode(neighbour);
            if (!node)
            {
                // The search goes on without this neighbour, so the wall found may not be the
                // nearest one; the status tells the caller.
                status |= kNavStatusOutOfNodes;
                continue;
            }
            // A waiting node is changed only for a shorter distance. Its parent, distance and edge
            // must change together, as the hit is rebuilt from all three.
            if ((node->IsOpen()) && !(distance < node->total))
                continue;
            node->SetParent(m_NodePool.GetNodeIndex(best));
            node->cost = distance;
            node->total = distance;
            m_NodePool.Aux(node) = uint8_t(i);
            // A node already in the queue has to be moved to its new place; pushing it again would
            // enter it twice.
            if (node->IsOpen())
            {
                m_OpenList.Modify(node);
            }
            else
            {
                node->SetOpen();
                m_OpenList.Push(node);
            }
        }
    }
    // The search ran dry without meeting a wall. The hit outputs are left unwritten, and a success
    // status alone does not reveal this.
    return status;
}

// Breadth-first walk that collects ground polygons whose portals come within the radius, leaving
// out those that overlap an earlier result in 2D. The result can therefore be treated as flat,
// even where walkways cross above each other. The start polygon is taken without a filter test,
// with parent 0.
NavStatus NavMeshQuery::FindLocalNeighbourhood(PolygonRef startRef, const Vector3f& centre, float radius,
                                               const QueryFilter* filter, PolygonRef* resultRefs, PolygonRef* resultParents,
                                               int* resultCount, int maxResult)
{
    *resultCount = 0;
    if (!filter || !m_Mesh->IsValidPolyRef(startRef) || !IsFinite3(centre.GetPtr()) || !std::isfinite(radius))
        return kNavStatusFailure | kNavStatusInvalidParam;
    enum { kMaxStack = 48 };
    SearchNode* stack[kMaxStack];
    int stackHead = 0, stackTail = 0;
    m_TinyNodePool.Clear();
    SearchNode* startNode = m_TinyNodePool.GetNode(startRef);
    startNode->parentAndFlags = SearchNode::kClosed;
    stack[stackTail++] = startNode;
    const float radiusSqr = radius * radius;
    float pa[kNavMeshMaxVertsPerPoly * 3];
    float pb[kNavMeshMaxVertsPerPoly * 3];
    NavStatus status = kNavStatusSuccess;
    int n = 0;
    if (n < maxResult)
    {
        resultRefs[n] = startRef;
        if (resultParents)
            resultParents[n] = 0;
        ++n;
    }
    else
    {
        status |= kNavStatusBufferTooSmall;
    }
    while (stackHead < stackTail)
    {
        SearchNode* curNode = stack[stackHead++];
        const PolygonRef curRef = curNode->id;
        const NavMeshTile* curTile;
        const NavMeshPolygon* curPoly;
        m_Mesh->GetTileAndPolyByRefUnsafe(curRef, &curTile, &curPoly);
        for (int i = curPoly->firstLink; i != kNavMeshNullLink; i = curTile->links[i].next)
        {
            const PolygonRef neighbourRef = curTile->links[i].ref;
            if (!neighbourRef)
                continue;
            // Even neighbours rejected further down take a node from the small pool. Once it is
            // empty, new neighbours are passed over without a status bit.
            SearchNode* neighbourNode = m_TinyNodePool.GetNode(neighbourRef);
            if (!neighbourNode || neighbourNode->IsClosed())
                continue;
            const NavMeshTile* neighbourTile;
            const NavMeshPolygon* neighbourPoly;
            m_Mesh->GetTileAndPolyByRefUnsafe(neighbourRef, &neighbourTile, &neighbourPoly);
            if (neighbourPoly->GetType() != kPolygonTypeGround || (neighbourPoly->flags & filter->includeMask) == 0)
                continue;
            float va[3], vb[3];
            if (NavStatusFailed(GetPortalPoints(curRef, neighbourRef, va, vb, nullptr, nullptr)))
                continue;
            float tseg;
            // The distance is taken to the shared portal, not to the polygon. A neighbour too far
            // away through this portal stays unclosed and may still be reached through another.
            if (DistancePointSegmentSquared2D(centre.GetPtr(), va, vb, tseg) > radiusSqr)
                continue;
            // Closed before the overlap test, so a polygon refused for overlapping is not tried
            // again from another side.
            neighbourNode->SetClosed();
            neighbourNode->SetParent(m_TinyNodePool.GetNodeIndex(curNode));
            const int npa = CollectWalkPolygonVerts(neighbourTile, neighbourPoly, pa);
            bool overlap = false;
            for (int j = 0; j < n; ++j)
            {
                const PolygonRef pastRef = resultRefs[j];
                bool connected = false;
                // Results linked directly to the current polygon are exempt from the overlap test
                // against the candidate.
                for (int k = curPoly->firstLink; k != kNavMeshNullLink; k = curTile->links[k].next)
                {
                    if (curTile->links[k].ref == pastRef)
                    {
                        connected = true;
                        break;
                    }
                }
                if (connected)
                    continue;
                const NavMeshTile* pastTile;
                const NavMeshPolygon* pastPoly;
                m_Mesh->GetTileAndPolyByRefUnsafe(pastRef, &pastTile, &pastPoly);
                const int npb = CollectWalkPolygonVerts(pastTile, pastPoly, pb);
                if (OverlapPolygons2D(pa, npa, pb, npb))
                {
                    overlap = true;
                    break;
                }
            }
            if (overlap)
                continue;
            // When the result is full the walk continues, but later candidates are compared only
            // with the polygons that were stored.
            if (n < maxResult)
            {
                resultRefs[n] = neighbourRef;
                if (resultParents)
                    resultParents[n] = curRef;
                ++n;
            }
            else
            {
                status |= kNavStatusBufferTooSmall;
            }
            if (stackTail < kMaxStack)
                stack[stackTail++] = neighbourNode;
        }
    }
    *resultCount = n;
    return status;
}

// Goes round the polygon and writes the parts of its edges that are walls. When refs is given, the
// openings are written too, each with the polygon behind it, while gaps on tile borders get 0. The
// filter turns an excluded neighbour's stretch of a border edge into wall.
NavStatus NavMeshQuery::GetPolyWallSegments(PolygonRef ref, const QueryFilter* filter, float* segments, PolygonRef* refs,
                                            int* segmentCount, int maxSegments) const
{
    *segmentCount = 0;
    const NavMeshTile* tile;
    const NavMeshPolygon* poly;
    if (!filter || NavStatusFailed(m_Mesh->GetTileAndPolyByRef(ref, &tile, &poly)))
        return kNavStatusFailure | kNavStatusInvalidParam;
    int n = 0;
    enum { kMaxIntervals = 16 };
    SegmentInterval ints[kMaxIntervals];
    int nints;
    const bool storePortals = refs != nullptr;
    NavStatus status = kNavStatusSuccess;
    const PolygonRef base = m_Mesh->GetPolyRefBase(tile);
    // Past maxSegments nothing is written and n stays put, so segmentCount is the number stored,
    // not the number needed.
    auto emit = [&](const float* a, const float* b, PolygonRef segRef) {
        if (n < maxSegments)
        {
            float* seg = &segments[n * 6];
            Copy(seg, a);
            Copy(seg + 3, b);
            if (refs)
                refs[n] = segRef;
            n++;
        }
        else
        {
            status |= kNavStatusBufferTooSmall;
        }
    };
    // j trails i by one and starts at the last vertex, so the closing edge comes first, followed
    // by edges 0, 1 and so on. Each segment runs from vertex j to vertex i.
    for (int i = 0, j = poly->vertCount - 1; i < poly->vertCount; j = i++)
    {
        const float* vj = &tile->verts[poly->verts[j] * 3];
        const float* vi = &tile->verts[poly->verts[i] * 3];
        nints = 0;
        if (poly->neis[j] & kNavMeshExternalLink)
        {
            for (int k = poly->firstLink; k != kNavMeshNullLink; k = tile->links[k].next)
            {
                const NavMeshLink& link = tile->links[k];
                if (link.edge != j || !link.ref)
                    continue;
                const NavMeshTile* neiTile;
                const NavMeshPolygon* neiPoly;
                m_Mesh->GetTileAndPolyByRefUnsafe(link.ref, &neiTile, &neiPoly);
                if ((neiPoly->flags & filter->includeMask) != 0)
                    InsertInterval(ints, nints, kMaxIntervals, link.bmin, link.bmax, link.ref);
            }
        }
        else
        {
            PolygonRef neiRef = 0;
            bool passes = false;
            // An edge inside the tile has at most one neighbour along its full length, so it is
            // either one whole segment or skipped.
            if (poly->neis[j])
            {
                const uint32_t idx = uint32_t(poly->neis[j] - 1);
                neiRef = base | idx;
                passes = (tile->polys[idx].flags & filter->includeMask) != 0;
            }
            if (!storePortals && passes)
                continue;
            emit(vj, vi, storePortals ? neiRef : 0);
            continue;
        }
        // Markers just outside the edge, so that the stretches before the first opening and after
        // the last also show up as gaps between neighbours.
        InsertInterval(ints, nints, kMaxIntervals, -1, 0, 0);
        InsertInterval(ints, nints, kMaxIntervals, 255, 256, 0);
        // Starts at 1 so that each entry has a predecessor. With one opening 51 to 102, the gaps 0
        // to 51 and 102 to 255 become walls over the first 0.2 and the last 0.6 of the edge, and
        // the opening between them is written only if refs is given.
        for (int k = 1; k < nints; ++k)
        {
            if (storePortals && ints[k].ref)
            {
                float a[3], b[3];
                Lerp(a, vj, vi, ints[k].tmin / 255.0f);
                Lerp(b, vj, vi, ints[k].tmax / 255.0f);
                emit(a, b, ints[k].ref);
            }
            const int imin = ints[k - 1].tmax;
            const int imax = ints[k].tmin;
            // Equal bounds mean that two openings meet, or that one reaches the end of the edge,
            // and no wall of zero length is written.
            if (imin != imax)
            {
                float a[3], b[3];
                Lerp(a, vj, vi, imin / 255.0f);
                Lerp(b, vj, vi, imax / 255.0f);
                emit(a, b, 0);
            }
        }
    }
    *segmentCount = n;
    return status;
}
