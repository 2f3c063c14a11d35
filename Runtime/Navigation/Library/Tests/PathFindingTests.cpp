// Paths on hand-made meshes against shortest paths worked out by hand, ray
// casts, and runtime off-mesh connections.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <memory>
#include <vector>

#include "Runtime/Navigation/Library/NavMeshQuery.h"
#include "Runtime/Navigation/Library/Tests/NavTestTiles.h"
#include "Runtime/Navigation/Library/TiledNavMesh.h"

namespace path_finding_tests
{
using NavTest::MeshDeleter;
using NavTest::QueryDeleter;
using NavTest::TileRecipe;

// Builds small navigation meshes from rows of characters and checks what path queries return on
// them. One character is one unit square, columns run along x and rows along z; '#' leaves a
// square out, a digit sets its area, and the remaining squares are numbered row by row. World owns
// the mesh, its query and a filter, and its Find turns two points into polygons, then a path, then
// corners, all kept in a Route. Links, ray casts and runtime connections are checked directly on
// world.mesh and world.query. Each test builds its own World, so no state passes between tests.
struct Route
{
    // Holds what FinalizeSlicedFindPath returned. An unreachable goal still counts as success,
    // with the partial-result bit added.
    NavStatus status = 0;
    std::vector<PolygonRef> polys;
    // Runs parallel to flags: both take the first m entries written by FindStraightPath, so
    // flags[i] describes corners[i].
    std::vector<Vector3f> corners;
    std::vector<uint8_t> flags;
};

struct World
{
    // Declared before query because members are initialised in this order and destroyed in
    // reverse: the query is created from mesh.get() and is gone before the mesh is freed.
    std::unique_ptr<TiledNavMesh, MeshDeleter> mesh;
    std::unique_ptr<NavMeshQuery, QueryDeleter> query;
    // Used by both Nearest and Find, so a cost set here changes the searches that follow.
    QueryFilter filter;

    World(const std::vector<TileRecipe>& tiles, float tileSize)
        : mesh(NavTest::MakeMesh(tiles, tileSize)), query(CreateNavMeshQuery(mesh.get(), 1024))
    {
    }

    // The search box is narrow in x and z, so a point well inside a missing square finds nothing
    // and the result stays 0.
    PolygonRef Nearest(const Vector3f& p)
    {
        PolygonRef ref = 0;
        query->FindNearestPoly(p, Vector3f(0.1f, 1.0f, 0.1f), &filter, &ref, nullptr);
        return ref;
    }

    Route Find(const Vector3f& start, const Vector3f& end)
    {
        Route route;
        const PolygonRef a = Nearest(start), b = Nearest(end);
        // EXPECT rather than ASSERT, because a failed ASSERT does a plain return, which does not
        // compile in a function that returns a Route.
        EXPECT_NE(a, 0u);
        EXPECT_NE(b, 0u);
        query->InitSlicedFindPath(a, b, start, end, &filter);
        // done is not read: one update with a budget of 100000 covers meshes of a few squares, and
        // the outcome is taken from the finalize call.
        int done = 0;
        query->UpdateSlicedFindPath(100000, &done);
        PolygonRef path[256];
        int n = 0;
        route.status = query->FinalizeSlicedFindPath(path, &n, 256);
        route.polys.assign(path, path + n);
        Vector3f points[32];
        uint8_t flags[32];
        PolygonRef refs[32];
        int m = 0;
        // Works on the polygon path just finalized, so it has to come after it. The limit of 32 is
        // the size of points, flags and refs alike, and m tells how many entries are valid.
        query->FindStraightPath(start, end, path, n, points, flags, refs, &m, 32);
        route.corners.assign(points, points + m);
        route.flags.assign(flags, flags + m);
        return route;
    }
};

void ExpectCorners(const Route& route, const std::vector<Vector3f>& expected)
{
    // gtest prints this text only when a check below fails, showing the whole route instead of one
    // differing coordinate.
    std::string all;
    for (const Vector3f& c : route.corners)
        all += "(" + std::to_string(c.x) + " " + std::to_string(c.y) + " " + std::to_string(c.z) + ") ";
    SCOPED_TRACE(all);
    // Stops the loop from indexing past a shorter corner list. ASSERT leaves only this helper; the
    // calling test goes on.
    ASSERT_EQ(route.corners.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_NEAR(route.corners[i].x, expected[i].x, 1e-5f) << i;
        EXPECT_NEAR(route.corners[i].y, expected[i].y, 1e-5f) << i;
        EXPECT_NEAR(route.corners[i].z, expected[i].z, 1e-5f) << i;
    }
}

TEST(PathFinding, AroundAWall)
{
    TileRecipe tile;
    tile.rows = {".....", "###..", "....."};
    World world({tile}, 5.0f);
    const Route route = world.Find(Vector3f(0.5f, 0, 0.5f), Vector3f(0.5f, 0, 2.5f));
    EXPECT_EQ(route.status, kNavStatusSuccess);
    // Round the wall's end at x = 3: its two corners.
    ExpectCorners(route, {Vector3f(0.5f, 0, 0.5f), Vector3f(3, 0, 1), Vector3f(3, 0, 2), Vector3f(0.5f, 0, 2.5f)});
    // Four squares along the first row (x = 0 to 3), one through the gap, four back along the last
    // row: 4 + 1 + 4.
    EXPECT_EQ(route.polys.size(), 9u);
    EXPECT_EQ(route.flags.front(), StraightPathStart);
    EXPECT_EQ(route.flags.back(), StraightPathEnd);
}

TEST(PathFinding, UCorridor)
{
    TileRecipe tile;
    tile.rows = {".###.", ".###.", ".###.", "....."};
    World world({tile}, 5.0f);
    const Route route = world.Find(Vector3f(0.5f, 0, 0.5f), Vector3f(4.5f, 0, 0.5f));
    EXPECT_EQ(route.status, kNavStatusSuccess);
    ExpectCorners(route, {Vector3f(0.5f, 0, 0.5f), Vector3f(1, 0, 3), Vector3f(4, 0, 3), Vector3f(4.5f, 0, 0.5f)});
    // Three squares down the left column, five along the last row, three up the right column: 3 +
    // 5 + 3.
    EXPECT_EQ(route.polys.size(), 11u);
}

TEST(PathFinding, AcrossATileBorder)
{
    TileRecipe left, right;
    left.rows = {"..", ".#"};
    right.tx = 1;
    right.originX = 2.0f;
    right.rows = {"..", ".."};
    World world({left, right}, 2.0f);
    // The border edges carry 0x8000 | side and are linked both ways.
    const NavMeshTile* a = world.mesh->GetTileAt(0, 0, 0);
    const NavMeshTile* b = world.mesh->GetTileAt(1, 0, 0);
    // Edge 2 of a square faces +x (side 0) and edge 0 faces -x (side 4), so square 1 of the left
    // tile meets square 0 of the right one.
    EXPECT_EQ(a->polys[1].neis[2], 0x8000 | 0);
    EXPECT_EQ(b->polys[0].neis[0], 0x8000 | 4);
    int crossing = 0;
    // Links form a list by index that ends at -1. Square 1 is also joined to square 0 of its own
    // tile, so only links with side 0 count as crossings.
    for (int i = a->polys[1].firstLink; i != -1; i = a->links[i].next)
    {
        if (a->links[i].side == 0)
        {
            crossing++;
            EXPECT_EQ(a->links[i].ref, world.mesh->GetTileRef(b) | 0u);
            // The range 0 to 255 spans the whole edge, since the two squares share its full
            // length.
            EXPECT_EQ(a->links[i].bmin, 0);
            EXPECT_EQ(a->links[i].bmax, 255);
        }
    }
    EXPECT_EQ(crossing, 1);
    const Route route = world.Find(Vector3f(0.5f, 0, 1.5f), Vector3f(3.5f, 0, 1.5f));
    EXPECT_EQ(route.status, kNavStatusSuccess);
    // The missing square covers x and z from 1 to 2, so the route follows its near edge; the
    // corner at x = 2 lies exactly on the tile border.
    ExpectCorners(route, {Vector3f(0.5f, 0, 1.5f), Vector3f(1, 0, 1), Vector3f(2, 0, 1), Vector3f(3.5f, 0, 1.5f)});
}

TEST(PathFinding, CostlyAreaIsWalkedRound)
{
    TileRecipe tile;
    tile.rows = {"...", ".1.", "..."};
    World world({tile}, 3.0f);
    world.filter.SetAreaCost(1, 10.0f);
    // x = 1.4 instead of the middle avoids a tie: the way past x = 1 is 2.28 long, the way past x
    // = 2 is 2 x sqrt(0.6^2 + 0.5^2) + 1 = 2.56.
    const Vector3f start(1.4f, 0, 0.5f), end(1.4f, 0, 2.5f);
    const Route route = world.Find(start, end);
    EXPECT_EQ(route.status, kNavStatusSuccess);
    const PolygonRef costly = world.Nearest(Vector3f(1.5f, 0, 1.5f));
    for (PolygonRef ref : route.polys)
        EXPECT_NE(ref, costly);
    ExpectCorners(route, {start, Vector3f(1, 0, 1), Vector3f(1, 0, 2), end});
    // By hand: the straight line costs 0.5 + 10 x 1 + 0.5 = 11, the way round
    // 2 x sqrt(0.4^2 + 0.5^2) + 1 = 2.2806.
    float t, cost;
    Vector3f normal;
    uint32_t flags;
    EXPECT_EQ(world.query->RaycastWithCost(route.polys[0], start, end, &world.filter, &t, &normal, &flags, &cost, nullptr),
              kNavStatusSuccess);
    EXPECT_EQ(t, 1.0f);
    EXPECT_NEAR(cost, 11.0f, 1e-4f);
    float around = 0.0f;
    for (size_t i = 1; i < route.corners.size(); ++i)
    {
        // Inner corners are shared by several squares, the costly one among them, so the start
        // polygon is looked up 1% along the segment. The middle leg runs on the costly square's
        // edge, and the sum below holds only if it is charged at cost 1.
        const PolygonRef from = world.Nearest(route.corners[i - 1] + (route.corners[i] - route.corners[i - 1]) * 0.01f);
        float segmentCost;
        world.query->RaycastWithCost(from, route.corners[i - 1], route.corners[i], &world.filter, &t, &normal, &flags,
                                     &segmentCost, nullptr);
        EXPECT_EQ(t, 1.0f);
        around += segmentCost;
    }
    EXPECT_NEAR(around, 2.0f * std::sqrt(0.16f + 0.25f) + 1.0f, 1e-4f);
}

TEST(PathFinding, StartAtEndAndUnreachableGoal)
{
    TileRecipe tile;
    tile.rows = {"..#.."};
    World world({tile}, 5.0f);
    const Vector3f p(0.5f, 0, 0.5f);
    const Route same = world.Find(p, p);
    EXPECT_EQ(same.status, kNavStatusSuccess);
    ASSERT_EQ(same.polys.size(), 1u);
    ExpectCorners(same, {p});
    // With start and end equal there is a single corner, and it carries the end flag rather than
    // the start flag.
    EXPECT_EQ(same.flags[0], StraightPathEnd);
    const Route one = world.Find(p, Vector3f(0.9f, 0, 0.2f));
    ExpectCorners(one, {p, Vector3f(0.9f, 0, 0.2f)});

    const Route partial = world.Find(p, Vector3f(4.5f, 0, 0.5f));
    EXPECT_EQ(partial.status, kNavStatusSuccess | kNavStatusPartialResult);
    // The path stops at the reachable square nearest the goal: squares 0 and 1, before the gap at
    // x = 2.
    ASSERT_EQ(partial.polys.size(), 2u);
    EXPECT_EQ(partial.polys.back(), world.Nearest(Vector3f(1.5f, 0, 0.5f)));
}

TEST(PathFinding, HolesAreWalkedRound)
{
    // The middle square is missing; the squares round it have no neighbour
    // there.
    TileRecipe tile;
    tile.rows = {"...", ".#.", "..."};
    World world({tile}, 3.0f);
    const Vector3f start(1.5f, 0, 0.5f), end(1.4f, 0, 2.5f);
    const Route route = world.Find(start, end);
    EXPECT_EQ(route.status, kNavStatusSuccess);
    ExpectCorners(route, {start, Vector3f(1, 0, 1), Vector3f(1, 0, 2), end});
    // A tile whose neighbour codes name polygons it does not have fails
    // cleanly and leaves the mesh as it was.
    std::vector<uint8_t> data = NavTest::BuildTile(tile);
    // Skips the 104-byte header and the 16 vertices of a 3 x 3 grid, 12 bytes each. Neighbour
    // codes are the polygon index plus one, with 0 for none.
    NavMeshPolygon* polys = reinterpret_cast<NavMeshPolygon*>(data.data() + 104 + 16 * 12);
    polys[0].neis[1] = 9; // polygon 8 does not exist (8 squares)
    std::unique_ptr<TiledNavMesh, MeshDeleter> other(NavTest::MakeMesh({}, 3.0f));
    EXPECT_EQ(other->AddTile(data.data(), int(data.size()), 0, 0, nullptr), kNavStatusFailure | kNavStatusInvalidParam);
    EXPECT_EQ(other->GetTileCount(), 0);
}

TEST(PathFinding, RaycastsInsideOnePolygon)
{
    TileRecipe tile;
    tile.rows = {"..", ".."};
    World world({tile}, 2.0f);
    const PolygonRef ref = world.Nearest(Vector3f(0.5f, 0, 0.5f));
    float t = 0.0f;
    // Starts at a value no cast returns, so the zero normal checked below must have been written
    // by a call.
    Vector3f normal(9, 9, 9), hit;
    PolygonRef visited[8];
    int count = 0;
    EXPECT_EQ(world.query->Raycast(ref, Vector3f(0.2f, 0, 0.2f), Vector3f(0.8f, 0, 0.7f), &world.filter, &t, &hit, &normal,
                                   visited, &count, 8),
              kNavStatusSuccess);
    // Raycast reports FLT_MAX when it meets no wall, while RaycastWithCost reports 1 for the same
    // segment.
    EXPECT_EQ(t, FLT_MAX);
    EXPECT_EQ(count, 1);
    float cost = 0.0f;
    uint32_t flags = 0;
    EXPECT_EQ(world.query->RaycastWithCost(ref, Vector3f(0.2f, 0, 0.2f), Vector3f(0.8f, 0, 0.7f), &world.filter, &t, &normal,
                                           &flags, &cost, nullptr),
              kNavStatusSuccess);
    EXPECT_EQ(t, 1.0f);
    EXPECT_EQ(normal, Vector3f(0, 0, 0));
    EXPECT_EQ(flags, 1u);
    // Out through the -x border: a wall at t = 0.2 / 1.2, its normal toward the ray.
    world.query->Raycast(ref, Vector3f(0.2f, 0, 0.5f), Vector3f(-1.0f, 0, 0.5f), &world.filter, &t, &hit, &normal, visited,
                         &count, 8);
    EXPECT_NEAR(t, 0.2f / 1.2f, 1e-6f);
    EXPECT_NEAR(normal.x, 1.0f, 1e-6f); // facing back into the polygon
    EXPECT_NEAR(hit.x, 0.0f, 1e-6f);
}

TEST(PathFinding, RuntimeConnectionJoinsIslands)
{
    TileRecipe tile;
    tile.rows = {"..#.."};
    World world({tile}, 5.0f);
    const int32_t before = world.mesh->GetChangeCounter();
    const PolygonRef link = world.mesh->AddDynamicOffMeshLink(Vector3f(1.5f, 0, 0.5f), Vector3f(3.5f, 0, 0.5f), 42, true, 0);
    ASSERT_NE(link, 0u);
    EXPECT_EQ(world.mesh->DecodePolyIdPoly(link), 4u); // after the tile's 4 polygons
    EXPECT_EQ(world.mesh->GetChangeCounter(), before + 1);
    // Bidirectional inside one tile: the end polygon's link has side 0xff.
    const DynamicLinkTable* table = nullptr;
    // Nearest gives the square at x = 3, the connection's far end; table is set to the table that
    // the returned index belongs to.
    const int head = world.mesh->GetFirstDynamicLink(world.Nearest(Vector3f(3.5f, 0, 0.5f)), &table);
    ASSERT_NE(head, -1);
    EXPECT_EQ(table->links[head].ref, link);
    EXPECT_EQ(table->links[head].side, 0xff);
    EXPECT_EQ(table->links[head].edge, 1);

    const Route route = world.Find(Vector3f(0.5f, 0, 0.5f), Vector3f(4.5f, 0, 0.5f));
    EXPECT_EQ(route.status, kNavStatusSuccess);
    EXPECT_NE(std::find(route.polys.begin(), route.polys.end(), link), route.polys.end());
    bool connectionCorner = false;
    for (size_t i = 0; i < route.corners.size(); ++i)
    {
        // Walking from start to end, the flagged corner is where the connection is entered, x =
        // 1.5, not where it is left, x = 3.5.
        if (route.flags[i] & StraightPathOffMeshConnection)
        {
            connectionCorner = true;
            EXPECT_NEAR(route.corners[i].x, 1.5f, 1e-5f);
        }
    }
    EXPECT_TRUE(connectionCorner);
    uint32_t userId = 0;
    EXPECT_EQ(world.mesh->GetConnectionUserId(link, &userId), kNavStatusSuccess);
    EXPECT_EQ(userId, 42u);

    world.mesh->RemoveDynamicOffMeshLink(link);
    EXPECT_EQ(world.mesh->GetDynamicOffMeshLink(link), nullptr);
    // Without the connection the gap at x = 2 splits the tile again, so the same search is only
    // partial.
    EXPECT_EQ(world.Find(Vector3f(0.5f, 0, 0.5f), Vector3f(4.5f, 0, 0.5f)).status, kNavStatusSuccess | kNavStatusPartialResult);
}

TEST(PathFinding, RuntimeConnectionAcrossTilesAndTheCounter)
{
    std::vector<TileRecipe> tiles(3);
    for (int i = 0; i < 3; ++i)
    {
        tiles[i].tx = i;
        tiles[i].originX = 2.0f * float(i);
        tiles[i].rows = {"..", ".."};
    }
    World world(tiles, 2.0f);
    // Two tiles away: the end tile may only be the direct neighbour.
    EXPECT_EQ(world.mesh->AddDynamicOffMeshLink(Vector3f(0.5f, 0, 0.5f), Vector3f(4.5f, 0, 0.5f), 1, true, 0), 0u);
    // One step from -1 would give 0, so this start value exercises the wrap.
    world.mesh->SetChangeCounter(-1);
    const PolygonRef link = world.mesh->AddDynamicOffMeshLink(Vector3f(0.5f, 0, 0.5f), Vector3f(2.5f, 0, 0.5f), 1, true, 0);
    ASSERT_NE(link, 0u);
    EXPECT_EQ(world.mesh->GetChangeCounter(), 1); // skips 0
    // The far end lives in the neighbour's table; removing the start tile drops it.
    const PolygonRef farPoly = world.Nearest(Vector3f(2.5f, 0, 0.5f));
    const DynamicLinkTable* table = nullptr;
    ASSERT_NE(world.mesh->GetFirstDynamicLink(farPoly, &table), -1);
    // Side 4 is the neighbour's -x side, the one facing the start tile.
    EXPECT_EQ(table->links[world.mesh->GetFirstDynamicLink(farPoly, &table)].side, 4);
    ASSERT_EQ(world.mesh->RemoveTile(world.mesh->GetTileRef(world.mesh->GetTileAt(0, 0, 0)), nullptr, nullptr), kNavStatusSuccess);
    // farPoly belongs to the second tile, so its reference outlives the removal; only its link
    // entry goes.
    EXPECT_EQ(world.mesh->GetFirstDynamicLink(farPoly, &table), -1);
}
} // namespace path_finding_tests
