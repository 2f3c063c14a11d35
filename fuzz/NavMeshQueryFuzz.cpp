// Query arguments from outside on a fixed mesh: NaN and infinite positions
// and extents, references that name nothing or runtime connections, odd
// capacities.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/Navigation/Library/NavMeshMemory.h"
#include "fuzz/FuzzSupport.h"
#include "Runtime/Navigation/Library/NavMeshQuery.h"
#include "Runtime/Navigation/Library/TiledNavMesh.h"

namespace
{
// A 4 x 4 floor of unit squares with a wall, built once.
TiledNavMesh* BuildMesh()
{
    // Builds the tile by hand in the library's blob form: grid points, one quad per open cell with
    // its neighbours, two detail triangles per quad, then a header whose counts describe these
    // sections. With n = 4 there are 25 points and 13 polygons, since the wall takes 3 of the 16
    // cells.
    TiledNavMesh* mesh = CreateTiledNavMesh();
    NavMeshParams params {{0, 0, 0}, 4.0f, 4.0f, 4, 64};
    mesh->Init(params, 4);
    const int n = 4;
    std::vector<float> verts;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            verts.insert(verts.end(), {float(i), 0.0f, float(j)});
    std::vector<NavMeshPolygon> polys;
    std::vector<NavMeshDetailMesh> details;
    std::vector<uint16_t> tris;
    // Points are numbered row by row, n + 1 to a row: v(2, 3) is 3 * 5 + 2 = 17.
    auto v = [&](int i, int j) { return uint16_t(j * (n + 1) + i); };
    // Cells off the grid count as closed, so neighbour lookups need no bounds test of their own.
    // The wall is column 2 in rows 0 to 2, which leaves cell (2, 3) as the only way round.
    auto walkable = [&](int i, int j) { return i >= 0 && j >= 0 && i < n && j < n && !(i == 2 && j < 3); };
    // Gives the polygon number of an open cell by counting the open cells before it. It must scan
    // in the same order as the loop that fills polys: (3, 0) gives 2, because (2, 0) is wall and
    // adds nothing.
    auto index = [&](int i, int j) {
        int k = 0;
        for (int jj = 0; jj < n; ++jj)
            for (int ii = 0; ii < n; ++ii)
            {
                if (ii == i && jj == j)
                    return k;
                k += walkable(ii, jj) ? 1 : 0;
            }
        return -1;
    };
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
        {
            if (!walkable(i, j))
                continue;
            NavMeshPolygon p {};
            p.vertCount = 4;
            // The corner order fixes the edge order: edge e runs from corner e to the next, so
            // edges 0 to 3 face x - 1, z + 1, x + 1 and z - 1. ni and nj list the neighbours in
            // that same order.
            p.verts[0] = v(i, j), p.verts[1] = v(i, j + 1), p.verts[2] = v(i + 1, j + 1), p.verts[3] = v(i + 1, j);
            const int ni[4] = {i - 1, i, i + 1, i}, nj[4] = {j, j + 1, j, j - 1};
            // Neighbours are stored plus one, so that 0 can mean a border: cell (0, 0) stores 2
            // for its right neighbour, polygon 1.
            for (int e = 0; e < 4; ++e)
                p.neis[e] = walkable(ni[e], nj[e]) ? uint16_t(index(ni[e], nj[e]) + 1) : 0;
            p.flags = 1;
            polys.push_back(p);
            NavMeshDetailMesh d {};
            // Taken before this quad's triangles are appended. Each triangle is four entries,
            // three corner numbers and one more, so polygon k starts at triangle 2k.
            d.triBase = uint32_t(tris.size() / 4);
            d.triCount = 2;
            details.push_back(d);
            tris.insert(tris.end(), {0, 1, 2, 0, 0, 2, 3, 0});
        }
    NavMeshTileHeader h {};
    h.magic = kNavMeshMagic;
    h.version = kNavMeshVersion;
    h.polyCount = int(polys.size());
    h.vertCount = int(verts.size() / 3);
    h.maxLinkCount = int(polys.size()) * 8;
    h.detailMeshCount = int(details.size());
    h.detailTriCount = int(tris.size() / 4);
    h.agentHeight = 2, h.agentRadius = 0.3f, h.agentClimb = 0.5f;
    h.bmin[1] = -1, h.bmax[0] = 4, h.bmax[1] = 1, h.bmax[2] = 4, h.bvQuantFactor = 1;
    std::vector<uint8_t> data(sizeof(h));
    std::memcpy(data.data(), &h, sizeof(h));
    auto append = [&](const void* p, size_t bytes) {
        data.insert(data.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + bytes);
    };
    append(verts.data(), verts.size() * 4);
    append(polys.data(), polys.size() * sizeof(NavMeshPolygon));
    // Room for the links, zero-filled, has to sit between polygons and detail meshes and match
    // maxLinkCount, here 13 * 8 = 104. A section out of order or of another size would shift what
    // follows it.
    data.resize(data.size() + size_t(h.maxLinkCount) * sizeof(NavMeshLink));
    append(details.data(), details.size() * sizeof(NavMeshDetailMesh));
    append(tris.data(), tris.size() * 2);
    // TileFlagOwnsData hands the block to the mesh, so it comes from the library's allocator; the
    // vector's own memory would be gone on return.
    uint8_t* block = static_cast<uint8_t*>(NavAllocate(data.size()));
    std::memcpy(block, data.data(), data.size());
    mesh->AddTile(block, int(data.size()), TileFlagOwnsData, 0, nullptr);
    // Joins cells (1, 0) and (3, 0) across the wall, which gives the mesh a runtime connection
    // besides its polygons.
    mesh->AddDynamicOffMeshLink(Vector3f(1.5f, 0, 0.5f), Vector3f(3.5f, 0, 0.5f), 1, true, 0);
    return mesh;
}

struct Reader
{
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    // Too few bytes left gives 0, and the position moves on regardless, so a short input still
    // yields a full set of arguments: with 10 bytes the third read is 0 and the last two bytes go
    // unused.
    uint32_t u32()
    {
        uint32_t v = 0;
        if (at + 4 <= size)
            std::memcpy(&v, data + at, 4);
        at += 4;
        return v;
    }
    float f32()
    {
        const uint32_t bits = u32();
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
    // Separate declarators fix the order x, y, z; reads placed directly in the constructor's
    // argument list could run in any order.
    Vector3f vec() { float x = f32(), y = f32(), z = f32(); return Vector3f(x, y, z); }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartFuzzProcess();
    // Mesh and query are built on the first input and kept, so later inputs run on the same pair.
    static TiledNavMesh* mesh = BuildMesh();
    static NavMeshQuery* query = CreateNavMeshQuery(mesh, 128);
    Reader r {data, size};
    QueryFilter filter;
    filter.SetIncludeMask(r.u32());
    const Vector3f a = r.vec(), b = r.vec(), extents = r.vec();
    // References: a real one with damaged bits, or raw.
    const PolygonRef base = mesh->GetTileRef(mesh->GetTile(0));
    const uint32_t pick = r.u32();
    // A picked reference takes no bytes, a raw one takes four, so the place of later values
    // depends on pick's low bits. The remainder runs from 0 to 23 while the floor's polygons end
    // at 12, so some picks go past them.
    const PolygonRef ra = (pick & 1) ? (base | (pick >> 8) % 24) : r.u32();
    const PolygonRef rb = (pick & 2) ? (base | (pick >> 16) % 24) : r.u32();
    // Runs from -2 to 37, which stays below the 40 entries of the result arrays. FindStraightPath
    // gets it as it is; the other calls raise it to 0 or 1 first.
    const int capacity = int(r.u32() % 40) - 2;
    PolygonRef ref = 0;
    Vector3f point;
    query->FindNearestPoly(a, extents, &filter, &ref, &point);
    query->ClosestPointOnPoly(ra, a, &point);
    query->ClosestPointOnPolyBoundary(ra, a, &point);
    float h;
    query->GetPolyHeight(ra, b, &h);
    query->GetPolyCost(ra, &filter);
    query->InitSlicedFindPath(ra, rb, a, b, &filter);
    int done = 0;
    // Between 0 and 199 steps, so finalizing also meets searches that were never advanced or
    // stopped halfway.
    query->UpdateSlicedFindPath(int(pick % 200), &done);
    PolygonRef path[40];
    int n = 0;
    query->FinalizeSlicedFindPath(path, &n, capacity > 0 ? capacity : 1);
    Vector3f corners[40];
    uint8_t flags[40];
    PolygonRef refs[40];
    int m = 0;
    query->FindStraightPath(a, b, path, n, corners, flags, refs, &m, capacity);
    PolygonRef visited[40];
    query->MoveAlongSurface(ra, a, b, &filter, &point, visited, &m, capacity > 0 ? capacity : 0);
    float t, cost;
    Vector3f normal;
    query->Raycast(ra, a, b, &filter, &t, &point, &normal, visited, &m, capacity > 0 ? capacity : 0);
    uint32_t last;
    query->RaycastWithCost(ra, a, b, &filter, &t, &normal, &last, &cost, &h);
    query->FindDistanceToWall(ra, a, &filter, &point, &normal, &last);
    PolygonRef parents[40];
    query->FindLocalNeighbourhood(ra, a, extents.x, &filter, visited, parents, &m, capacity > 0 ? capacity : 0);
    // Six floats to a segment, its two end points; 40 segments leave room above the largest
    // capacity, 37.
    float segments[40 * 6];
    query->GetPolyWallSegments(ra, &filter, segments, visited, &m, capacity > 0 ? capacity : 0);
    float left[3], right[3];
    query->GetPortalPoints(ra, rb, left, right, nullptr, nullptr);
    Vector3f s, e;
    mesh->GetConnectionEndPoints(ra, rb, &s, &e);
    return 0;
}
