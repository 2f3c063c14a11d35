// Path finding on a generated 64 x 64-tile mesh (4 x 4 unit squares a tile,
// about a tenth of them missing), 10,000 random pairs: find path plus
// straight path through the library, against the peer library's queries on
// the same polygons (its tiles made by its own builder from the same
// squares), in the same binary. And a crowd update of 500 agents on 4
// workers against one.
//
// Counters: "corners", the straight-path points summed over all pairs (the
// two libraries should find paths of about the same shape).

#include <benchmark/benchmark.h>

#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/JobScheduler.h"
#include "Runtime/Core/Utilities/MainThread.h"
#include "Runtime/Navigation/Library/CrowdManager.h"
#include "Runtime/Navigation/Library/NavMeshMemory.h"
#include "Runtime/Navigation/Library/NavMeshQuery.h"
#include "Runtime/Navigation/Library/TiledNavMesh.h"

namespace
{
// Both meshes come from one deterministic grid: Walkable decides which squares exist, TileSquares
// numbers them within a tile and Neighbour tells what lies across an edge. OurTile and
// BuildPeerMesh write that same answer in the two libraries' formats, which differ in how they
// mark a missing neighbour and a border. Pairs draws identical end points for both path
// benchmarks, which turn them into polygon references before the timed loop, so the timing covers
// the searches alone. The crowd benchmark walks agents over the first mesh with a job scheduler of
// its own.
const int kTiles = 64;
const int kCells = 4; // squares per tile side
const int kPairs = 10000;
// The mesh has 256 x 256 = 65,536 squares, of which about 59,000 remain once a tenth is missing,
// so the node pool exceeds the polygon count. Detour numbers its nodes in 16 bits and refuses a
// pool above 65,535.
const int kNodes = 65000;

// Takes mesh-wide square coordinates and keeps no state, so a tile can ask about a square of the
// next tile before that tile is built. The unsigned casts make the products wrap, also for the -1
// that Neighbour passes at the rim of the mesh.
bool Walkable(int gx, int gz)
{
    // A fixed pseudo-random tenth of the squares is missing.
    uint32_t h = uint32_t(gx) * 73856093u ^ uint32_t(gz) * 19349663u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    // The low bits of a product depend only on the low bits of its factors, so seven of them are
    // dropped and the remainder is taken from better mixed ones.
    return (h >> 7) % 10 != 0;
}

// Column i runs along x and row j along z, both from 0 to 3 inside the tile. The position of a
// square in its vector is its polygon number.
struct Square
{
    int i, j;
};

// The squares of tile (tx, tz) in tile-local cells, and each one's neighbour
// (-1 none, -2 the tile border) across edges -x, +z, +x, -z.
void TileSquares(int tx, int tz, std::vector<Square>& squares, std::vector<int>& index)
{
    squares.clear();
    index.assign(kCells * kCells, -1);
    for (int j = 0; j < kCells; ++j)
        for (int i = 0; i < kCells; ++i)
            if (Walkable(tx * kCells + i, tz * kCells + j))
            {
                // The size before the push is the new square's number. If square (0, 0) is
                // missing, (1, 0) gets number 0; both mesh builders rely on this row-by-row
                // numbering.
                index[j * kCells + i] = int(squares.size());
                squares.push_back({i, j});
            }
}

// Returns a polygon number of the same tile, or a negative code. -2 is given when the square
// beyond the border exists; a missing one gives -1 there too. For tile 1, i = 0 and edge 0 the
// square asked about is mesh column 3, the last of tile 0.
int Neighbour(const std::vector<int>& index, int tx, int tz, int i, int j, int e)
{
    const int ni[4] = {i - 1, i, i + 1, i}, nj[4] = {j, j + 1, j, j - 1};
    // This test has to come before the lookup: a column of -1 or 4 would otherwise read another
    // row of the index, or outside it.
    if (ni[e] < 0 || nj[e] < 0 || ni[e] >= kCells || nj[e] >= kCells)
        return Walkable(tx * kCells + ni[e], tz * kCells + nj[e]) ? -2 : -1;
    return index[nj[e] * kCells + ni[e]];
}

// Builds one tile as a single block of bytes: the header, then the arrays in the order of the
// append calls below. A tile with no squares still gives a valid vector, with polygon and detail
// counts of zero.
std::vector<uint8_t> OurTile(int tx, int tz)
{
    std::vector<Square> squares;
    std::vector<int> index;
    TileSquares(tx, tz, squares, index);
    const float ox = float(tx * kCells), oz = float(tz * kCells);
    std::vector<float> verts;
    // All 25 corners of the 4 x 4 squares are written, even those around missing squares, so that
    // a corner's number can be computed without a lookup: corner (1, 2) is 2 * 5 + 1 = 11.
    for (int j = 0; j <= kCells; ++j)
        for (int i = 0; i <= kCells; ++i)
            verts.insert(verts.end(), {ox + float(i), 0.0f, oz + float(j)});
    auto v = [](int i, int j) { return uint16_t(j * (kCells + 1) + i); };
    std::vector<NavMeshPolygon> polys;
    std::vector<NavMeshDetailMesh> details;
    std::vector<uint16_t> tris;
    std::vector<NavMeshBVNode> nodes;
    // Side codes for the edges in Neighbour's order -x, +z, +x, -z. They go straight into the
    // polygon here, while the peer's builder takes the plain edge number and translates it itself.
    const uint16_t sides[4] = {4, 2, 0, 6};
    for (const Square& s : squares)
    {
        NavMeshPolygon p {};
        p.vertCount = 4;
        // Edge e runs from corner e to the next one, so this order makes edge 0 the -x side, 1 the
        // +z side, 2 the +x side and 3 the -z side. Changing it without Neighbour would link the
        // wrong squares.
        p.verts[0] = v(s.i, s.j), p.verts[1] = v(s.i, s.j + 1), p.verts[2] = v(s.i + 1, s.j + 1), p.verts[3] = v(s.i + 1, s.j);
        for (int e = 0; e < 4; ++e)
        {
            const int n = Neighbour(index, tx, tz, s.i, s.j, e);
            // Zero stands for no neighbour, so polygon numbers are stored one higher: neighbour 3
            // becomes 4. A border edge stores the external flag with its side code instead.
            p.neis[e] = n >= 0 ? uint16_t(n + 1) : (n == -2 ? uint16_t(kNavMeshExternalLink | sides[e]) : 0);
        }
        p.flags = 1;
        polys.push_back(p);
        NavMeshDetailMesh d {};
        d.triBase = uint32_t(tris.size() / 4);
        d.triCount = 2;
        details.push_back(d);
        // Splits the square along the diagonal from corner 0 into triangles 0-1-2 and 0-2-3. A
        // triangle takes four values, which is why the triangle counts divide the array size by
        // four.
        tris.insert(tris.end(), {0, 1, 2, 0, 0, 2, 3, 0});
        // The nodes form a flat list with one leaf per square, in polygon order, with no inner
        // nodes above them. The peer's tiles get a tree from their builder.
        NavMeshBVNode node {};
        node.bmin[0] = uint16_t(s.i), node.bmin[2] = uint16_t(s.j);
        node.bmax[0] = uint16_t(s.i + 1), node.bmax[1] = 2, node.bmax[2] = uint16_t(s.j + 1);
        node.i = int32_t(polys.size() - 1);
        nodes.push_back(node);
    }
    NavMeshTileHeader h {};
    h.magic = kNavMeshMagic;
    h.version = kNavMeshVersion;
    h.x = tx, h.y = tz;
    h.polyCount = int(polys.size());
    h.vertCount = int(verts.size() / 3);
    // A square has four edges and each faces a single square, so six links a polygon leave room to
    // spare.
    h.maxLinkCount = int(polys.size()) * 6;
    h.detailMeshCount = int(details.size());
    h.detailTriCount = int(tris.size() / 4);
    h.bvNodeCount = int(nodes.size());
    h.agentHeight = 2, h.agentRadius = 0.3f, h.agentClimb = 0.5f;
    h.bmin[0] = ox, h.bmin[1] = -1, h.bmin[2] = oz;
    h.bmax[0] = ox + kCells, h.bmax[1] = 1, h.bmax[2] = oz + kCells;
    // With a factor of 1 the node bounds are whole units counted from bmin. A node's height range
    // of 0 to 2 therefore covers world heights -1 to 1, with the floor at 0 in the middle.
    h.bvQuantFactor = 1;
    std::vector<uint8_t> data(sizeof(h));
    std::memcpy(data.data(), &h, sizeof(h));
    auto append = [&](const void* p, size_t n) {
        data.insert(data.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
    };
    // The header receives counts but no offsets, so the order and sizes of these appends are what
    // place each array. A new or moved array has to match the layout the library expects.
    append(verts.data(), verts.size() * 4);
    append(polys.data(), polys.size() * sizeof(NavMeshPolygon));
    // Keeps zeroed room for the links between the polygons and the detail meshes; no link is
    // written here.
    data.resize(data.size() + size_t(h.maxLinkCount) * sizeof(NavMeshLink));
    append(details.data(), details.size() * sizeof(NavMeshDetailMesh));
    append(tris.data(), tris.size() * 2);
    append(nodes.data(), nodes.size() * sizeof(NavMeshBVNode));
    return data;
}

TiledNavMesh* BuildOurMesh()
{
    TiledNavMesh* mesh = CreateTiledNavMesh();
    NavMeshParams params {{0, 0, 0}, float(kCells), float(kCells), kTiles * kTiles, 64};
    mesh->Init(params, kTiles * kTiles);
    for (int tz = 0; tz < kTiles; ++tz)
        for (int tx = 0; tx < kTiles; ++tx)
        {
            const std::vector<uint8_t> data = OurTile(tx, tz);
            // The mesh takes the block over through TileFlagOwnsData, so it is allocated with the
            // library's own allocator and not left in the vector, which dies at the end of this
            // pass.
            uint8_t* block = static_cast<uint8_t*>(NavAllocate(data.size()));
            std::memcpy(block, data.data(), data.size());
            mesh->AddTile(block, int(data.size()), TileFlagOwnsData, 0, nullptr);
        }
    return mesh;
}

dtNavMesh* BuildPeerMesh()
{
    dtNavMesh* mesh = dtAllocNavMesh();
    dtNavMeshParams params {};
    params.tileWidth = float(kCells);
    params.tileHeight = float(kCells);
    params.maxTiles = kTiles * kTiles;
    // Detour sizes the fields of a polygon reference from these two limits: 4,096 tiles take 12
    // bits and 64 polygons take 6, leaving 14 of a 32-bit reference for the salt. A tile here has
    // at most 16 polygons.
    params.maxPolys = 64;
    mesh->init(&params);
    const int nvp = 6;
    for (int tz = 0; tz < kTiles; ++tz)
        for (int tx = 0; tx < kTiles; ++tx)
        {
            std::vector<Square> squares;
            std::vector<int> index;
            TileSquares(tx, tz, squares, index);
            std::vector<unsigned short> verts;
            // Corners are given in cells from the tile's own corner; the builder multiplies by cs
            // and ch and adds bmin. In tile column 2, corner 3 ends up at x = 8 + 3 = 11.
            for (int j = 0; j <= kCells; ++j)
                for (int i = 0; i <= kCells; ++i)
                    verts.insert(verts.end(), {(unsigned short)i, 0, (unsigned short)j});
            std::vector<unsigned short> polys;
            std::vector<unsigned short> flags;
            std::vector<unsigned char> areas;
            // The builder's portal directions: 0 -x, 1 +z, 2 +x, 3 -z.
            for (const Square& s : squares)
            {
                unsigned short p[12];
                // A polygon takes two runs of nvp values, corners first and neighbours after. A
                // square uses four of each six, and 0xffff tells the builder that the rest are
                // unused.
                std::memset(p, 0xff, sizeof(p));
                auto v = [](int i, int j) { return (unsigned short)(j * (kCells + 1) + i); };
                p[0] = v(s.i, s.j), p[1] = v(s.i, s.j + 1), p[2] = v(s.i + 1, s.j + 1), p[3] = v(s.i + 1, s.j);
                for (int e = 0; e < 4; ++e)
                {
                    const int n = Neighbour(index, tx, tz, s.i, s.j, e);
                    // Unlike in OurTile, the neighbour's number goes in without the added one,
                    // because the builder adds it.
                    p[nvp + e] = n >= 0 ? (unsigned short)n : (n == -2 ? (unsigned short)(0x8000 | e) : 0xffff);
                }
                polys.insert(polys.end(), p, p + 12);
                // Detour's default filter rejects a polygon whose flags are zero, so at least one
                // bit has to be set for it to be found or crossed.
                flags.push_back(1);
                areas.push_back(0);
            }
            // The builder refuses a tile without polygons, so the mesh has no tile at that place.
            if (squares.empty())
                continue;
            // The detail mesh fields stay null, which makes the builder split the polygons into
            // triangles itself, two for a square as in OurTile.
            dtNavMeshCreateParams create {};
            create.verts = verts.data();
            create.vertCount = int(verts.size() / 3);
            create.polys = polys.data();
            create.polyFlags = flags.data();
            create.polyAreas = areas.data();
            create.polyCount = int(squares.size());
            create.nvp = nvp;
            create.walkableHeight = 2;
            create.walkableRadius = 0.3f;
            create.walkableClimb = 0.5f;
            create.tileX = tx;
            create.tileY = tz;
            create.bmin[0] = float(tx * kCells), create.bmin[1] = -1, create.bmin[2] = float(tz * kCells);
            create.bmax[0] = float(tx * kCells + kCells), create.bmax[1] = 1, create.bmax[2] = float(tz * kCells + kCells);
            create.cs = 1.0f;
            create.ch = 1.0f;
            create.buildBvTree = true;
            unsigned char* data = nullptr;
            int size = 0;
            if (dtCreateNavMeshData(&create, &data, &size))
                mesh->addTile(data, size, DT_TILE_FREE_DATA, 0, nullptr);
        }
    return mesh;
}

struct Pair
{
    float a[3], b[3];
};

// Draws until enough pairs have both ends on existing squares, about 81 of 100 draws. The fixed
// seed gives both path benchmarks the same list. Coordinates are not negative, so cutting off the
// fraction gives the square: 5.7 lies in square 5.
std::vector<Pair> Pairs()
{
    std::mt19937 rng(12345);
    std::uniform_real_distribution<float> coord(0.0f, float(kTiles * kCells));
    std::vector<Pair> pairs;
    while (int(pairs.size()) < kPairs)
    {
        Pair p {{coord(rng), 0, coord(rng)}, {coord(rng), 0, coord(rng)}};
        if (Walkable(int(p.a[0]), int(p.a[2])) && Walkable(int(p.b[0]), int(p.b[2])))
            pairs.push_back(p);
    }
    return pairs;
}

// The benchmark library may call a benchmark function several times, and more than one benchmark
// calls this, so the static flag lets the engine's memory start once in the process.
void Setup()
{
    static bool started = false;
    if (!started)
    {
        RecordMainThreadID();
        InitializeMemory();
        started = true;
    }
}

void BM_FindPathLibrary(benchmark::State& state)
{
    Setup();
    TiledNavMesh* mesh = BuildOurMesh();
    NavMeshQuery* query = CreateNavMeshQuery(mesh, kNodes);
    const std::vector<Pair> pairs = Pairs();
    QueryFilter filter;
    const Vector3f extents(0.1f, 1.0f, 0.1f);
    std::vector<PolygonRef> a(pairs.size()), b(pairs.size());
    for (size_t i = 0; i < pairs.size(); ++i)
    {
        query->FindNearestPoly(Vector3f(pairs[i].a), extents, &filter, &a[i], nullptr);
        query->FindNearestPoly(Vector3f(pairs[i].b), extents, &filter, &b[i], nullptr);
    }
    int64_t corners = 0;
    for (auto _ : state)
    {
        // Restarting at zero makes the counter the total of one pass, so it does not depend on the
        // number of iterations.
        corners = 0;
        for (size_t i = 0; i < pairs.size(); ++i)
        {
            PolygonRef path[1024];
            int n = 0;
            query->InitSlicedFindPath(a[i], b[i], Vector3f(pairs[i].a), Vector3f(pairs[i].b), &filter);
            int done = 0;
            // The budget of 1 << 30 steps is meant to let one slice run the whole search, to match
            // the peer's single findPath call. The three sliced calls have to stay in this order
            // for each pair.
            query->UpdateSlicedFindPath(1 << 30, &done);
            query->FinalizeSlicedFindPath(path, &n, 1024);
            Vector3f points[256];
            uint8_t flags[256];
            PolygonRef refs[256];
            int m = 0;
            query->FindStraightPath(Vector3f(pairs[i].a), Vector3f(pairs[i].b), path, n, points, flags, refs, &m, 256);
            corners += m;
        }
    }
    state.counters["corners"] = double(corners);
    state.SetItemsProcessed(state.iterations() * int64_t(pairs.size()));
    DestroyNavMeshQuery(query);
    DestroyTiledNavMesh(mesh);
}
BENCHMARK(BM_FindPathLibrary)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_FindPathPeer(benchmark::State& state)
{
    dtNavMesh* mesh = BuildPeerMesh();
    dtNavMeshQuery* query = dtAllocNavMeshQuery();
    query->init(mesh, kNodes);
    const std::vector<Pair> pairs = Pairs();
    dtQueryFilter filter;
    const float extents[3] = {0.1f, 1.0f, 0.1f};
    std::vector<dtPolyRef> a(pairs.size()), b(pairs.size());
    for (size_t i = 0; i < pairs.size(); ++i)
    {
        float nearest[3];
        query->findNearestPoly(pairs[i].a, extents, &filter, &a[i], nearest);
        query->findNearestPoly(pairs[i].b, extents, &filter, &b[i], nearest);
    }
    int64_t corners = 0;
    for (auto _ : state)
    {
        corners = 0;
        for (size_t i = 0; i < pairs.size(); ++i)
        {
            dtPolyRef path[1024];
            int n = 0;
            query->findPath(a[i], b[i], pairs[i].a, pairs[i].b, &filter, path, &n, 1024);
            float points[256 * 3];
            unsigned char flags[256];
            dtPolyRef refs[256];
            int m = 0;
            // The final 0 asks for no extra points at polygon crossings, so the result holds the
            // path's ends and its corners.
            query->findStraightPath(pairs[i].a, pairs[i].b, path, n, points, flags, refs, &m, 256, 0);
            corners += m;
        }
    }
    state.counters["corners"] = double(corners);
    state.SetItemsProcessed(state.iterations() * int64_t(pairs.size()));
    dtFreeNavMeshQuery(query);
    dtFreeNavMesh(mesh);
}
BENCHMARK(BM_FindPathPeer)->Unit(benchmark::kMillisecond)->Iterations(2);

// 500 agents crossing a 16 x 16-tile part of the mesh; the argument is the
// worker count.
void BM_CrowdUpdate(benchmark::State& state)
{
    Setup();
    // The old scheduler goes first, so that the updates run with the worker count given as the
    // argument.
    DestroyJobScheduler();
    CreateJobScheduler(int(state.range(0)));
    TiledNavMesh* mesh = BuildOurMesh();
    {
        // The inner block destroys the crowd, whose queries were set up on the mesh, before the
        // mesh itself goes.
        CrowdManager crowd;
        crowd.Init(512, 100);
        crowd.InitCrowdQueries(mesh, 0.5f);
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> coord(1.0f, 63.0f);
        QueryFilter filter;
        std::vector<int32_t> handles(500, -1);
        for (int i = 0; i < 500; ++i)
        {
            CrowdAgentParams p {};
            p.radius = 0.3f, p.height = 2, p.maxAcceleration = 8, p.maxSpeed = 2, p.avoidancePriority = 50;
            p.updateFlags = UpdateFlagAvoidance | UpdateFlagAutoBraking | UpdateFlagAutoTraverseLinks;
            p.avoidanceType = 4;
            p.includeMask = 0xffffffffu;
            crowd.AddAgent(&handles[size_t(i)], Vector3f(coord(rng), 0, coord(rng)), p);
            const Vector3f target(coord(rng), 0, coord(rng));
            PolygonRef ref = 0;
            crowd.GetNavMeshQuery()->FindNearestPoly(target, Vector3f(1, 1, 1), &filter, &ref, nullptr);
            // The target may fall on a missing square, and the search box of 1 unit can then pick
            // one nearby. An agent that was not added, or a target with no polygon, is left
            // without a move request.
            if (handles[size_t(i)] >= 0 && ref)
                crowd.RequestMoveTarget(handles[size_t(i)], ref, target);
        }
        // Thirty steps of 1/30 second simulate one second before timing, so the start-up of 500
        // move requests lies outside the measured updates.
        for (int i = 0; i < 30; ++i)
            crowd.UpdateCrowd(1.0f / 30.0f, nullptr);
        for (auto _ : state)
            crowd.UpdateCrowd(1.0f / 30.0f, nullptr);
        state.counters["jobs"] = crowd.GetLastJobCount();
    }
    DestroyTiledNavMesh(mesh);
    DestroyJobScheduler();
}
// Wall time is used because CPU time of the calling thread would leave out what the workers do.
BENCHMARK(BM_CrowdUpdate)->Arg(0)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
