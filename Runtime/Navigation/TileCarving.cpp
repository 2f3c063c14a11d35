/*
 * Cuts obstacle boxes out of the ground polygons of one navigation mesh tile and swaps the tile
 * for a rebuilt one. CarveTile drives the work: it turns the obstacles into plane hulls around the
 * tile centre, loads the ground polygons into a CarvingPolygonSet, and for each hull clips,
 * subtracts, merges and appends the remaining pieces. Polygons that survive are linked by shared
 * vertex indices, and BuildCarvedTileData writes them out as a new data block in world
 * coordinates. The vertex grid holds the stages together, because merging and linking both depend
 * on exactly equal vertices. The old tile stays in the mesh until the new block is complete, since
 * that block copies areas, detail meshes and off-mesh connections from it.
 */
#include "Runtime/Navigation/TileCarving.h"

// Notes on the subtraction. A ground polygon P reached by a hull is clipped
// by every plane of the hull into I, the part of P inside the box. P minus I
// is covered by triangles: for each edge of I, the vertex of P farthest out
// beyond it closes a triangle over that edge; the P edges between the
// vertices chosen for the two edges meeting at an I vertex are fanned to
// that I vertex. The triangles are merged greedily into strictly convex
// polygons of at most 6 vertices; merging needs exactly equal shared
// vertices, hence the 0.01 grid.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Navigation/Library/NavMeshMemory.h"
#include "Runtime/Navigation/Library/TiledNavMesh.h"

namespace
{
// A box axis whose unit vector has a world component above this lies within 10 degrees of that
// world axis.
const float kCos10Degrees = 0.98480775f;
// Snapping to the grid moves a coordinate by about 0.005 at most, so a vertex on the tile border
// still passes this tolerance.
const float kPortalTolerance = 0.01f;

// Signed area on the xz plane, with y ignored. The sign fixes the winding used throughout: (0,0),
// (0,1), (1,1) as x,z gives +1, and the reverse order gives -1.
float TwiceArea(const CarvePolygon& p)
{
    float area = 0.0f;
    for (size_t k = 2; k < p.size(); ++k)
        area += (p[k].x - p[0].x) * (p[k - 1].z - p[0].z) - (p[k].z - p[0].z) * (p[k - 1].x - p[0].x);
    return area;
}

// Same sign rule as TwiceArea: positive when the corner at current turns the way a properly wound
// convex polygon does, zero when the three points are in line.
float Cross(const Vector3f& previous, const Vector3f& current, const Vector3f& next)
{
    return (current.z - previous.z) * (next.x - previous.x) - (next.z - previous.z) * (current.x - previous.x);
}

CarvePolygon QuantizedTriangle(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    return CarvePolygon {QuantizeCarveVertex(a), QuantizeCarveVertex(b), QuantizeCarveVertex(c)};
}

// Emits the triangle when neither it nor its quantised form is degenerate.
bool EmitTriangle(std::vector<CarvePolygon>& out, const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    const CarvePolygon raw {a, b, c};
    if (IsDegenerateCarvePolygon(raw))
        return false;
    // Snapping can flatten or flip a thin triangle that passed the first test, so the snapped form
    // is tested again.
    CarvePolygon quantized = QuantizedTriangle(a, b, c);
    if (IsDegenerateCarvePolygon(quantized))
        return false;
    out.push_back(std::move(quantized));
    return true;
}

// Positive on the side the normal points to, which is outside the hull; clipping keeps zero and
// below.
float PlaneDistance(const CarvePlane& plane, const Vector3f& p)
{
    return plane.normal[0] * p.x + plane.normal[1] * p.y + plane.normal[2] * p.z + plane.d;
}

void SetPlane(CarvePlane& plane, const Vector3f& normal, const Vector3f& point)
{
    plane.normal[0] = normal.x;
    plane.normal[1] = normal.y;
    plane.normal[2] = normal.z;
    plane.d = -Dot(normal, point);
}

// How far a face with outward normal n moves so that the hull covers the positions of an agent of
// radius r and height h, not just the box. Sideways it takes the corner of a square of half width
// r: n = (0.6, 0, 0.8) with r = 0.5 moves the plane out by 0.3 + 0.4 = 0.7. Faces looking down
// drop by h, because an agent standing below still hits the box with its head; faces looking up
// gain no height.
Vector3f SupportOffset(const Vector3f& n, float r, float h)
{
    return Vector3f(r * (n.x >= 0.0f ? 1.0f : -1.0f), h * (n.y < 0.0f ? -1.0f : 0.0f), r * (n.z >= 0.0f ? 1.0f : -1.0f));
}

// Two polygons sharing an edge with equal end points in opposite order,
// merged when the result stays strictly convex with at most 6 vertices.
bool TryMerge(const CarvePolygon& a, const CarvePolygon& b, CarvePolygon& merged)
{
    // The two shared vertices are counted once, so two triangles give 3 + 3 - 2 = 4 vertices, and
    // two quads just reach 6.
    if (a.size() < 3 || b.size() < 3 || a.size() + b.size() - 2 > 6)
        return false;
    const size_t na = a.size(), nb = b.size();
    for (size_t i = 0; i < na; ++i)
    {
        const Vector3f& a0 = a[i];
        const Vector3f& a1 = a[(i + 1) % na];
        for (size_t j = 0; j < nb; ++j)
        {
            // With equal winding, neighbours run along their common edge in opposite directions.
            // The comparison is exact, so vertices off the grid would not match.
            if (!(b[j] == a1 && b[(j + 1) % nb] == a0))
                continue;
            merged.clear();
            // a from a1 around to a0, then b's vertices strictly between a0 and a1.
            for (size_t k = 0; k < na; ++k)
                merged.push_back(a[(i + 1 + k) % na]);
            for (size_t k = 2; k < nb; ++k)
                merged.push_back(b[(j + k) % nb]);
            // The first shared edge decides; no other is tried. The caller's buffer has been
            // overwritten even when the answer is false.
            return IsStrictlyConvexCarvePolygon(merged);
        }
    }
    return false;
}
} // namespace

float QuantizeCarveCoordinate(float v)
{
    return std::floor(v * 100.0f + 0.5f) * 0.01f;
}

Vector3f QuantizeCarveVertex(const Vector3f& v)
{
    return Vector3f(QuantizeCarveCoordinate(v.x), QuantizeCarveCoordinate(v.y), QuantizeCarveCoordinate(v.z));
}

namespace
{
// Packs the three grid cells into 63 bits for the vertex lookup. Negative cells wrap into the
// upper half of the 21 bits, so -0.01 becomes 0x1fffff. Positions 20971.52 apart on an axis share
// a key, so a match has to be confirmed against the vertex itself.
uint64_t GridKey(const Vector3f& q)
{
    // Quantised coordinates are whole hundredths: 21 bits each.
    auto cell = [](float v) { return uint64_t(int64_t(std::llround(double(v) * 100.0)) & 0x1fffff); };
    return (cell(q.x) << 42) | (cell(q.y) << 21) | cell(q.z);
}
} // namespace

// Returns the index of the snapped vertex, appending it if it is new. Existing vertices are
// neither moved nor removed, so indices handed out earlier stay valid. When equal vertices were
// appended directly, emplace keeps the first, and that index is the one returned.
int CarvingPolygonSet::AddVertex(const Vector3f& v)
{
    // Vertices appended directly since the last call join the lookup first.
    for (; m_Indexed < vertices.size(); ++m_Indexed)
        m_Lookup.emplace(GridKey(vertices[m_Indexed]), int(m_Indexed));
    const Vector3f q = QuantizeCarveVertex(v);
    const auto found = m_Lookup.find(GridKey(q));
    if (found != m_Lookup.end() && vertices[size_t(found->second)] == q)
        return found->second;
    // A cell shared by unequal vertices (far out of the grid's range) falls
    // back to the exact search.
    if (found != m_Lookup.end())
        for (size_t i = 0; i < vertices.size(); ++i)
            if (vertices[i] == q)
                return int(i);
    vertices.push_back(q);
    m_Lookup.emplace(GridKey(q), int(vertices.size() - 1));
    // The new vertex is already in the lookup, so the catch-up loop must start after it next time.
    m_Indexed = vertices.size();
    return int(vertices.size() - 1);
}

// True for fewer than 3 vertices, for zero area and for reversed winding, so callers also use it
// to reject flipped pieces.
bool IsDegenerateCarvePolygon(const CarvePolygon& p)
{
    if (p.size() < 3)
        return true;
    const float area = TwiceArea(p);
    if (area <= 0.0f)
        return true;
    float longest = 0.0f;
    for (size_t k = 1; k < p.size(); ++k)
        longest = std::max(longest, SqrMagnitude(p[k] - p[0]));
    // Compares squares to avoid a root: twice the area must exceed 0.0001 times the longest
    // distance from p[0]. A triangle 1 long and 0.00005 high gives 2.5e-9 against 1e-8 and is
    // rejected.
    return area * area <= longest * 1e-8f;
}

bool IsStrictlyConvexCarvePolygon(const CarvePolygon& p)
{
    const size_t n = p.size();
    if (n < 3)
        return false;
    // Points in line fail too, so a merge cannot leave a needless vertex in the middle of a
    // straight side. The negated test also turns down NaN.
    for (size_t i = 0; i < n; ++i)
        if (!(Cross(p[(i + n - 1) % n], p[i], p[(i + 1) % n]) > 0.0f))
            return false;
    return true;
}

// Builds the planes of the grown box relative to c, normals outward: two for each box axis, plus
// two for each world axis that no box axis is close to, so 6 to 12 in all. Returns false when an
// axis has almost no length, and the hull is then incomplete and must not be used.
bool BuildCarveHull(const float* matrix, const Vector3f& e, const CarveBounds& worldBounds, const Vector3f& c, float r, float h,
                    CarveHull& hull)
{
    hull.count = 0;
    const Vector3f t = Vector3f(matrix[12], matrix[13], matrix[14]) - c;
    bool aligned[3] = {false, false, false};
    for (int k = 0; k < 3; ++k)
    {
        // The axis still carries the matrix scale, so half below is the scaled half extent while n
        // is only its direction.
        const Vector3f a(matrix[4 * k], matrix[4 * k + 1], matrix[4 * k + 2]);
        const float lengthSquared = SqrMagnitude(a);
        if (lengthSquared < 1e-8f)
            return false;
        const Vector3f n = a / std::sqrt(lengthSquared);
        const Vector3f half = a * e[k];
        SetPlane(hull.planes[hull.count++], -n, t - half + SupportOffset(-n, r, h));
        SetPlane(hull.planes[hull.count++], n, t + half + SupportOffset(n, r, h));
        for (int w = 0; w < 3; ++w)
            if (std::fabs(n[w]) > kCos10Degrees)
                aligned[w] = true;
    }
    const Vector3f m = Vector3f(worldBounds.min[0], worldBounds.min[1], worldBounds.min[2]) - c;
    const Vector3f M = Vector3f(worldBounds.max[0], worldBounds.max[1], worldBounds.max[2]) - c;
    for (int w = 0; w < 3; ++w)
    {
        // Growing slanted faces pushes their common corner too far. For a box turned 45 degrees
        // about y, each side face moves 1.414r, but the corner where two meet moves 2r along x.
        // World-bounds planes cut it back to r. Near-aligned axes have little overshoot and are
        // left without the extra pair.
        if (aligned[w])
            continue;
        Vector3f axis(0.0f, 0.0f, 0.0f);
        axis[w] = 1.0f;
        const float grow = w == 1 ? h : r;
        SetPlane(hull.planes[hull.count++], -axis, m - axis * grow);
        // As in SupportOffset, the vertical growth is on the lower side only, so the top plane
        // stays at M.
        SetPlane(hull.planes[hull.count++], axis, w == 1 ? M : M + axis * grow);
    }
    return true;
}

// Keeps the part of the polygon on or behind the plane, in the same winding. Touching the plane
// can leave just one or two points, and SubtractConvexPolygon has to cope with those.
CarvePolygon ClipPolygonByPlane(const CarvePolygon& polygon, const CarvePlane& plane)
{
    CarvePolygon out;
    const size_t n = polygon.size();
    if (n == 0)
        return out;
    Vector3f prev = polygon[n - 1];
    float dp = PlaneDistance(plane, prev);
    for (size_t i = 0; i < n; ++i)
    {
        const Vector3f& cur = polygon[i];
        const float dc = PlaneDistance(plane, cur);
        // Both crossing cases interpolate from the inside point towards the outside one. Two
        // neighbours that walk a shared edge in opposite directions therefore compute the same cut
        // point. With dp = 3 and dc = -1 the cut lies a quarter of the way from cur to prev.
        if (dc < 0.0f && 0.0f < dp)
            out.push_back(cur + (prev - cur) * (-dc / (dp - dc)));
        else if (dc > 0.0f && 0.0f > dp)
            out.push_back(prev + (cur - prev) * (-dp / (dc - dp)));
        // A vertex exactly on the plane is kept here and causes no crossing, so it is not emitted
        // twice.
        if (dc <= 0.0f)
            out.push_back(cur);
        prev = cur;
        dp = dc;
    }
    return out;
}

std::vector<CarvePolygon> SubtractConvexPolygon(const CarvePolygon& P, const CarvePolygon& I)
{
    std::vector<CarvePolygon> out;
    const int n = int(P.size());
    const int m = int(I.size());
    if (n < 3 || m == 0)
        return out;
    if (m == 1)
    {
        for (int k = 0; k < n; ++k)
            EmitTriangle(out, P[size_t(k)], P[size_t((k + 1) % n)], I[0]);
        return out;
    }
    // The P vertex farthest beyond each edge of I (edge j: I[j-1] to I[j]).
    std::vector<int> edgeVertex(size_t(m), -1);
    for (int j = 0; j < m; ++j)
    {
        const Vector3f& a = I[size_t((j + m - 1) % m)];
        const Vector3f& b = I[size_t(j)];
        float best = 0.0f;
        for (int v = 0; v < n; ++v)
        {
            const Vector3f& p = P[size_t(v)];
            // Edge length times the distance of p beyond the edge. It is positive only outside I,
            // so an edge lying on the border of P finds no vertex and keeps -1. On a tie the first
            // vertex wins.
            const float value = (a.z - b.z) * (p.x - b.x) - (a.x - b.x) * (p.z - b.z);
            if (value > best)
            {
                best = value;
                edgeVertex[size_t(j)] = v;
            }
        }
        // The edge is taken backwards, b then a, because the triangle lies on its outer side and
        // needs the same winding as P.
        if (edgeVertex[size_t(j)] >= 0)
            EmitTriangle(out, b, a, P[size_t(edgeVertex[size_t(j)])]);
    }
    // Marks P edges by their start vertex, so the two walks below and the walks of other corners
    // do not cover an edge twice.
    std::vector<bool> used(size_t(n), false);
    for (int j = 0; j < m; ++j)
    {
        const Vector3f& corner = I[size_t(j)];
        const int a = edgeVertex[size_t(j)];
        const int b = edgeVertex[size_t((j + 1) % m)];
        if (a >= 0)
        {
            int k = a;
            // Walks forward along P from the vertex of the incoming edge to that of the outgoing
            // one. If the outgoing edge has none, b is -1 and the walk ends at the first flat or
            // flipped triangle, or after n steps.
            for (int visited = 0; visited < n && k != b; ++visited, k = (k + 1) % n)
            {
                if (used[size_t(k)])
                    continue;
                if (!EmitTriangle(out, P[size_t(k)], P[size_t((k + 1) % n)], corner))
                    break;
                used[size_t(k)] = true;
            }
        }
        // Walks back from the other end, picking up the edges the forward walk did not reach
        // because it stopped early or had no start vertex.
        if (b >= 0 && b != a)
        {
            int k = b;
            for (int visited = 0; visited < n; ++visited, k = (k + n - 1) % n)
            {
                const int start = (k + n - 1) % n; // the edge (P[k-1], P[k])
                if (!used[size_t(start)])
                {
                    if (!EmitTriangle(out, P[size_t(start)], P[size_t(k)], corner))
                        break;
                    used[size_t(start)] = true;
                }
                if (start == a)
                    break;
            }
        }
    }
    return out;
}

// Each piece absorbs later pieces until none fits. The result depends on the order and need not be
// the smallest possible set, since earlier pieces are not tried again after a later one has grown.
std::vector<CarvePolygon> MergeConvexPolygons(std::vector<CarvePolygon> pieces)
{
    CarvePolygon merged;
    for (size_t i = 0; i < pieces.size(); ++i)
    {
        for (size_t j = pieces.size(); j-- > i + 1;)
        {
            if (TryMerge(pieces[i], pieces[j], merged))
            {
                pieces[i] = merged;
                pieces.erase(pieces.begin() + std::ptrdiff_t(j));
                // The grown piece may now merge with later pieces too.
                j = pieces.size();
            }
        }
    }
    return pieces;
}

namespace
{
// Ground polygons of the set back into world coordinates for the tests of
// degeneracy and convexity.
CarvePolygon PolygonOf(const CarvingPolygonSet& set, const CarvingPolygonSet::Polygon& polygon)
{
    // The positions are the set's own, which CarveTile keeps relative to the tile centre.
    CarvePolygon out;
    for (int k = 0; k < polygon.vertexCount; ++k)
        out.push_back(set.vertices[polygon.vertices[k]]);
    return out;
}

// Fills neighbours with the other polygon's index plus 1, leaving 0 for an open edge. If polygons
// 0 and 1 share vertices 4 and 7, both edges land in bucket 4 with other = 7, and the entries
// become 2 and 1.
void LinkNeighbours(CarvingPolygonSet& set)
{
    // Edges bucketed by their smaller vertex index, in polygon and edge
    // order; within a bucket the first two edges with the same larger index
    // are the first two polygons sharing that key.
    struct Edge
    {
        uint16_t other;
        int polygon;
        int edge;
    };
    std::vector<int> start(set.vertices.size() + 1, 0);
    for (CarvingPolygonSet::Polygon& polygon : set.polygons)
    {
        std::fill(std::begin(polygon.neighbours), std::end(polygon.neighbours), uint16_t(0));
        // Counts go one place up, so that after the running sum start[v] is the beginning of
        // bucket v and start[v + 1] its end.
        for (int e = 0; e < polygon.vertexCount; ++e)
            ++start[std::min(polygon.vertices[e], polygon.vertices[(e + 1) % polygon.vertexCount]) + 1u];
    }
    for (size_t v = 1; v < start.size(); ++v)
        start[v] += start[v - 1];
    std::vector<Edge> edges(size_t(start.back()));
    // A separate write position per bucket, because start is still needed afterwards as the bucket
    // limits.
    std::vector<int> fill(start.begin(), start.end() - 1);
    for (size_t p = 0; p < set.polygons.size(); ++p)
    {
        const CarvingPolygonSet::Polygon& polygon = set.polygons[p];
        for (int e = 0; e < polygon.vertexCount; ++e)
        {
            const uint16_t a = polygon.vertices[e];
            const uint16_t b = polygon.vertices[(e + 1) % polygon.vertexCount];
            edges[size_t(fill[std::min(a, b)]++)] = {std::max(a, b), int(p), e};
        }
    }
    std::vector<bool> paired;
    for (size_t v = 0; v + 1 < start.size(); ++v)
    {
        const int first = start[v], last = start[v + 1];
        paired.assign(size_t(last - first), false);
        for (int i = first; i < last; ++i)
        {
            if (paired[size_t(i - first)])
                continue;
            for (int j = i + 1; j < last; ++j)
            {
                if (edges[size_t(j)].other != edges[size_t(i)].other)
                    continue;
                const Edge& x = edges[size_t(i)];
                const Edge& y = edges[size_t(j)];
                set.polygons[size_t(x.polygon)].neighbours[x.edge] = uint16_t(y.polygon + 1);
                set.polygons[size_t(y.polygon)].neighbours[y.edge] = uint16_t(x.polygon + 1);
                // Only the first two polygons sharing a key are linked.
                for (int k = j; k < last; ++k)
                    if (edges[size_t(k)].other == x.other)
                        paired[size_t(k - first)] = true;
                break;
            }
        }
    }
}

// Marks an edge lying along a tile side so it can connect to the next tile; 0 means a plain
// border. Expects world coordinates, like the header's bounds. Both end points must be near the
// same side, and the first matching side wins.
uint16_t PortalCode(const Vector3f& a, const Vector3f& b, const NavMeshTileHeader& header)
{
    auto near = [](float u, float v, float bound) { return std::fabs(u - bound) <= kPortalTolerance && std::fabs(v - bound) <= kPortalTolerance; };
    if (near(a.x, b.x, header.bmax[0]))
        return uint16_t(int(kNavMeshExternalLink) | int(kTileSidePlusX));
    if (near(a.z, b.z, header.bmax[2]))
        return uint16_t(int(kNavMeshExternalLink) | int(kTileSidePlusZ));
    if (near(a.x, b.x, header.bmin[0]))
        return uint16_t(int(kNavMeshExternalLink) | int(kTileSideMinusX));
    if (near(a.z, b.z, header.bmin[2]))
        return uint16_t(int(kNavMeshExternalLink) | int(kTileSideMinusZ));
    return 0;
}
} // namespace

// Writes the new tile block: ground polygons first, then the off-mesh connection polygons. Returns
// a NavAllocate block that the caller owns, or null if the layout or the allocation fails, in
// which case dataSize is left untouched. oldTile must still be in place, as much is copied from
// it.
uint8_t* BuildCarvedTileData(const CarvingPolygonSet& set, const NavMeshTile& oldTile, const Vector3f& c, int* dataSize)
{
    const NavMeshTileHeader& old = *oldTile.header;
    const int groundCount = int(set.polygons.size());
    const int conCount = old.offMeshConCount;
    const bool heightMesh = (old.flags & TileHeaderFlagHeightMesh) != 0;
    NavMeshTileHeader header = old;
    header.polyCount = groundCount + conCount;
    header.vertCount = int(set.vertices.size()) + 2 * conCount;
    // Room for one link per ground polygon edge and four per connection.
    int links = 4 * conCount;
    int detailVerts = 0, detailTris = 0;
    for (size_t p = 0; p < set.polygons.size(); ++p)
    {
        const CarvingPolygonSet::Polygon& polygon = set.polygons[p];
        links += polygon.vertexCount;
        const NavMeshDetailMesh& source = oldTile.detailMeshes[set.sourcePolygon[p]];
        // With a height mesh, every piece carries a full copy of its source's detail mesh, so a
        // polygon cut into 5 pieces counts it 5 times. Otherwise a carved piece gets a flat fan.
        // These sums must follow the same condition as the writing loop below, or the copies would
        // overrun their tables.
        if (heightMesh || !polygon.carved)
        {
            detailVerts += source.vertCount;
            detailTris += source.triCount;
        }
        else
            detailTris += polygon.vertexCount - 2;
    }
    header.maxLinkCount = links;
    header.detailMeshCount = groundCount;
    header.detailVertCount = detailVerts;
    header.detailTriCount = detailTris;
    header.bvNodeCount = 0;
    header.offMeshBase = groundCount;
    TileDataLayout layout;
    if (!ComputeTileDataLayout(header, layout))
        return nullptr;
    uint8_t* data = static_cast<uint8_t*>(NavAllocate(size_t(layout.total)));
    if (!data)
        return nullptr;
    // Unused vertex and neighbour slots of the polygons stay zero.
    std::memset(data, 0, size_t(layout.total));
    std::memcpy(data, &header, sizeof(header));
    float* verts = reinterpret_cast<float*>(data + layout.verts);
    for (size_t v = 0; v < set.vertices.size(); ++v)
    {
        const Vector3f world = set.vertices[v] + c;
        verts[3 * v] = world.x;
        verts[3 * v + 1] = world.y;
        verts[3 * v + 2] = world.z;
    }
    // The connections' end points are the last two vertices per connection in the old table. They
    // are copied unsnapped, 6 floats each, behind the set's vertices.
    const int oldConVertBase = old.vertCount - 2 * conCount;
    if (conCount > 0)
        std::memcpy(verts + 3 * set.vertices.size(), oldTile.verts + 3 * oldConVertBase, sizeof(float) * 6 * size_t(conCount));

    NavMeshPolygon* polys = reinterpret_cast<NavMeshPolygon*>(data + layout.polys);
    NavMeshDetailMesh* details = reinterpret_cast<NavMeshDetailMesh*>(data + layout.detailMeshes);
    float* dverts = reinterpret_cast<float*>(data + layout.detailVerts);
    uint16_t* dtris = reinterpret_cast<uint16_t*>(data + layout.detailTris);
    uint32_t vertCursor = 0, triCursor = 0;
    for (int p = 0; p < groundCount; ++p)
    {
        const CarvingPolygonSet::Polygon& in = set.polygons[size_t(p)];
        const NavMeshPolygon& source = oldTile.polys[set.sourcePolygon[size_t(p)]];
        NavMeshPolygon& out = polys[p];
        out.firstLink = kNavMeshNullLink;
        out.vertCount = uint8_t(in.vertexCount);
        for (int k = 0; k < in.vertexCount; ++k)
        {
            out.verts[k] = in.vertices[k];
            // Linked edges already hold index plus 1. Only open ones are tested against the tile
            // sides, with c added back to reach world coordinates.
            out.neis[k] = in.neighbours[k]
                              ? in.neighbours[k]
                              : PortalCode(set.vertices[in.vertices[k]] + c,
                                           set.vertices[in.vertices[(k + 1) % in.vertexCount]] + c, old);
        }
        out.SetArea(source.GetArea());
        out.SetType(kPolygonTypeGround);
        // Flags are rebuilt from the area rather than copied: area 3 gives 8.
        out.flags = 1u << source.GetArea();

        const NavMeshDetailMesh& sourceDetail = oldTile.detailMeshes[set.sourcePolygon[size_t(p)]];
        NavMeshDetailMesh& detail = details[p];
        detail.vertBase = vertCursor;
        detail.triBase = triCursor;
        if (heightMesh || !in.carved)
        {
            detail.vertCount = sourceDetail.vertCount;
            detail.triCount = sourceDetail.triCount;
            std::memcpy(dverts + 3 * vertCursor, oldTile.detailVerts + 3 * sourceDetail.vertBase,
                        sizeof(float) * 3 * sourceDetail.vertCount);
            for (int t = 0; t < sourceDetail.triCount; ++t)
            {
                const uint16_t* st = oldTile.detailTris + (sourceDetail.triBase + uint32_t(t)) * kNavMeshDetailTriStride;
                uint16_t* dt = dtris + (triCursor + uint32_t(t)) * kNavMeshDetailTriStride;
                for (int j = 0; j < 3; ++j)
                {
                    // Detail vertices follow the polygon's own: their indices
                    // move with the vertex count. A polygon-vertex index the
                    // carved polygon no longer has becomes its last vertex.
                    const int index = st[j];
                    // With 4 source and 6 carved vertices, detail index 5 becomes 5 - 4 + 6 = 7
                    // and index 3 stays. With 3 carved vertices, index 3 becomes 2.
                    dt[j] = index >= source.vertCount ? uint16_t(index - source.vertCount + in.vertexCount)
                                                      : uint16_t(std::min(index, in.vertexCount - 1));
                }
                // Without a height mesh only uncarved polygons come here, so their edge flags
                // still fit. A carved outline no longer matches them, and height mesh triangles
                // get 0.
                dt[3] = heightMesh ? 0 : st[3];
            }
            vertCursor += sourceDetail.vertCount;
            triCursor += sourceDetail.triCount;
        }
        else
        {
            detail.vertCount = 0;
            detail.triCount = uint16_t(in.vertexCount - 2);
            for (int k = 2; k < in.vertexCount; ++k)
            {
                uint16_t* dt = dtris + (triCursor + uint32_t(k - 2)) * kNavMeshDetailTriStride;
                dt[0] = 0;
                dt[1] = uint16_t(k - 1);
                dt[2] = uint16_t(k);
                // Two bits per triangle edge mark those on the polygon's outline. The middle edge
                // always is; the first edge only in the first triangle and the last only in the
                // final one. A quad gives 5 and 20, a lone triangle 21.
                dt[3] = uint16_t(4 | (k == 2 ? 1 : 0) | (k == in.vertexCount - 1 ? 0x10 : 0));
            }
            triCursor += uint32_t(in.vertexCount - 2);
        }
    }
    OffMeshConnection* cons = reinterpret_cast<OffMeshConnection*>(data + layout.offMeshCons);
    const int newConVertBase = int(set.vertices.size());
    for (int i = 0; i < conCount; ++i)
    {
        const NavMeshPolygon& source = oldTile.polys[old.offMeshBase + i];
        NavMeshPolygon& out = polys[groundCount + i];
        out = source;
        // The copied value pointed into the old tile's links.
        out.firstLink = kNavMeshNullLink;
        for (int k = 0; k < source.vertCount && k < 2; ++k)
            out.verts[k] = uint16_t(newConVertBase + (source.verts[k] - oldConVertBase));
        cons[i] = oldTile.offMeshCons[i];
        // Connection polygons shift with the ground count: with an old base of 10 and 14 ground
        // polygons now, polygon 11 becomes 15.
        cons[i].poly = uint16_t(cons[i].poly - old.offMeshBase + groundCount);
    }
    *dataSize = int(layout.total);
    return data;
}

// Replaces the tile in the slot by its carved form. An empty slot, no obstacles, or hulls that
// reach no polygon leave the tile as it is.
void CarveTile(TiledNavMesh& mesh, int slotIndex, const std::vector<CarveObstacle>& obstacles)
{
    NavMeshTile* tile = mesh.GetTile(slotIndex);
    if (!tile->header || obstacles.empty())
        return;
    const NavMeshTileHeader& header = *tile->header;
    // Working around the centre keeps the numbers small, so floats resolve the 0.01 grid well and
    // keys stay in range.
    const Vector3f c((header.bmin[0] + header.bmax[0]) * 0.5f, (header.bmin[1] + header.bmax[1]) * 0.5f,
                     (header.bmin[2] + header.bmax[2]) * 0.5f);
    // Each hull with a box that surely holds it (relative to c): its face
    // planes move out by at most 2r sideways and h vertically, so a polygon
    // outside that box is never reached and is not clipped at all.
    struct PlacedHull
    {
        CarveHull hull;
        Vector3f min, max;
    };
    std::vector<PlacedHull> hulls;
    const Vector3f margin(2.0f * header.agentRadius, header.agentHeight, 2.0f * header.agentRadius);
    for (const CarveObstacle& obstacle : obstacles)
    {
        PlacedHull placed;
        // An obstacle with a collapsed axis has no usable hull and cuts nothing.
        if (!BuildCarveHull(obstacle.shape.matrix, obstacle.shape.extents, obstacle.bounds, c, header.agentRadius,
                            header.agentHeight, placed.hull))
            continue;
        placed.min = Vector3f(obstacle.bounds.min[0], obstacle.bounds.min[1], obstacle.bounds.min[2]) - c - margin;
        placed.max = Vector3f(obstacle.bounds.max[0], obstacle.bounds.max[1], obstacle.bounds.max[2]) - c + margin;
        hulls.push_back(placed);
    }

    CarvingPolygonSet set;
    // Appended directly rather than through AddVertex, which would fold equal vertices together
    // and break the old polygons' indices. Connection vertices are included for the same reason.
    for (int v = 0; v < header.vertCount; ++v)
        set.vertices.push_back(QuantizeCarveVertex(Vector3f(tile->verts[3 * v], tile->verts[3 * v + 1], tile->verts[3 * v + 2]) - c));
    for (int p = 0; p < header.polyCount; ++p)
    {
        const NavMeshPolygon& poly = tile->polys[p];
        // Ground polygons have values below 64 here. Connections are not carved;
        // BuildCarvedTileData copies them from the old tile.
        if (poly.areaAndType >= 64)
            continue;
        CarvingPolygonSet::Polygon record {};
        record.vertexCount = poly.vertCount;
        std::copy(poly.verts, poly.verts + poly.vertCount, record.vertices);
        set.polygons.push_back(record);
        set.sourcePolygon.push_back(p);
    }

    auto outside = [&](const CarvingPolygonSet::Polygon& polygon, const PlacedHull& placed) {
        for (int axis = 0; axis < 3; ++axis)
        {
            float lo = set.vertices[polygon.vertices[0]][axis], hi = lo;
            for (int k = 1; k < polygon.vertexCount; ++k)
            {
                const float v = set.vertices[polygon.vertices[k]][axis];
                lo = v < lo ? v : lo;
                hi = v > hi ? v : hi;
            }
            // Mere contact does not count as outside, so the exact clipping decides those cases.
            if (hi < placed.min[axis] || lo > placed.max[axis])
                return true;
        }
        return false;
    };

    std::vector<bool> removed(set.polygons.size(), false);
    bool cut = false;
    for (const PlacedHull& placed : hulls)
    {
        const CarveHull& hull = placed.hull;
        // The count is fixed before the loop because pieces are appended during it. Pieces cut by
        // this hull already lie outside it, while the next hull does see them.
        const size_t count = set.polygons.size();
        for (size_t p = 0; p < count; ++p)
        {
            if (removed[p] || outside(set.polygons[p], placed))
                continue;
            const CarvePolygon P = PolygonOf(set, set.polygons[p]);
            CarvePolygon I = P;
            for (int k = 0; k < hull.count && !I.empty(); ++k)
                I = ClipPolygonByPlane(I, hull.planes[k]);
            if (I.empty())
                continue;
            cut = true;
            removed[p] = true;
            // Copied out because the push_back below can move the array. Pieces of pieces thus
            // still name the polygon of the old tile they came from.
            const int source = set.sourcePolygon[p];
            for (const CarvePolygon& piece : MergeConvexPolygons(SubtractConvexPolygon(P, I)))
            {
                if (IsDegenerateCarvePolygon(piece) || piece.size() > 6)
                    continue;
                CarvingPolygonSet::Polygon record {};
                for (const Vector3f& v : piece)
                {
                    const uint16_t index = uint16_t(set.AddVertex(v));
                    // Neighbouring corners may fall on the same grid vertex. Repeats are dropped
                    // here, and a last vertex equal to the first is dropped after the loop.
                    if (record.vertexCount > 0 && record.vertices[record.vertexCount - 1] == index)
                        continue;
                    record.vertices[record.vertexCount++] = index;
                }
                if (record.vertexCount > 1 && record.vertices[0] == record.vertices[record.vertexCount - 1])
                    --record.vertexCount;
                // Dropping repeats can leave fewer than 3 vertices or no area.
                if (IsDegenerateCarvePolygon(PolygonOf(set, record)))
                    continue;
                record.carved = 1;
                set.polygons.push_back(record);
                set.sourcePolygon.push_back(source);
                // Must grow together with polygons and sourcePolygon, as all three share one
                // index.
                removed.push_back(false);
            }
        }
    }
    if (!cut)
        return;

    // All vertices are carried over, even those no longer used, so the polygons' indices need no
    // renumbering. Untouched polygons that snapping has flattened are dropped here too.
    CarvingPolygonSet kept;
    kept.vertices = set.vertices;
    for (size_t p = 0; p < set.polygons.size(); ++p)
    {
        if (removed[p] || IsDegenerateCarvePolygon(PolygonOf(set, set.polygons[p])))
            continue;
        kept.polygons.push_back(set.polygons[p]);
        kept.sourcePolygon.push_back(set.sourcePolygon[p]);
    }
    LinkNeighbours(kept);
    int dataSize = 0;
    uint8_t* data = BuildCarvedTileData(kept, *tile, c, &dataSize);
    // The old tile has not been touched yet, so a failed build leaves the mesh unchanged.
    if (!data)
        return;
    // Read while the tile is still in the mesh, then passed to AddTile along with the new data.
    // After RemoveTile, neither header nor tile may be read for the old contents.
    const TileRef ref = mesh.GetTileRef(tile);
    mesh.RemoveTile(ref, nullptr, nullptr);
    // On success the mesh owns the block through TileFlagOwnsData. On failure ownership stays
    // here, so the block is freed.
    if (NavStatusFailed(mesh.AddTile(data, dataSize, TileFlagOwnsData, ref, nullptr)))
        NavFree(data);
}
