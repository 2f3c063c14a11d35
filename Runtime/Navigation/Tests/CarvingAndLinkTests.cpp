// Carving obstacles and off-mesh links on meshes of test pictures: when a
// carving box re-carves, the hull of a turned box, the cut tile's polygons,
// portals and connections, restoring the baked tile, runtime links and their
// rebuilds, and agents traversing a link while the mesh under it changes.

#include <cstring>

#include "Runtime/Core/GameObjects/ObjectDestruction.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Navigation/Library/NavMeshGeometry.h"
#include "Runtime/Navigation/Library/TiledNavMesh.h"
#include "Runtime/Navigation/NavMeshCarving.h"
#include "Runtime/Navigation/TileCarving.h"
#include "Runtime/Navigation/Tests/NavigationTestSupport.h"

namespace navtest
{
namespace
{
// An 8 x 8 floor with one baked connection from (1.5, 0, 1.5) to (6.5, 0, 6.5).
NavTest::TileRecipe Floor()
{
    NavTest::TileRecipe recipe;
    recipe.rows.assign(8, "........");
    recipe.connections.push_back({{1.5f, 0.0f, 1.5f}, {6.5f, 0.0f, 6.5f}, 0.25f, true, 0, 0});
    return recipe;
}

// Two floors 3 wide split by a gap over x 3 to 5.
NavTest::TileRecipe Banks()
{
    // Each character is one unit: the # columns 3 and 4 make the gap, and four rows make the banks
    // reach from z 0 to 4. Links at z 2 therefore run along the middle.
    NavTest::TileRecipe recipe;
    recipe.rows.assign(4, "...##...");
    return recipe;
}

// Copies the tile's data, so that two tiles compare by content and a copy outlives a later
// rebuild.
std::vector<uint8_t> TileBytes(const NavMeshTile* tile)
{
    return std::vector<uint8_t>(tile->data, tile->data + tile->dataSize);
}
} // namespace

class CarvingTest : public NavigationTest
{
protected:
    // Carving is switched on last, once size and threshold are set, so the first carve already
    // sees the final values.
    NavMeshObstacle& NewBox(const Vector3f& position, float threshold)
    {
        NavMeshObstacle& obstacle = Add<NavMeshObstacle>(NewObject("Box", position));
        obstacle.SetRadius(0.5f);
        obstacle.SetHeight(0.5f);
        obstacle.SetCarvingMoveThreshold(threshold);
        obstacle.SetCarving(true);
        return obstacle;
    }
    // Moves the transform alone and tells the obstacle nothing; the next carving update has to
    // find the change itself.
    static void MoveTo(Component& component, const Vector3f& position)
    {
        component.GetGameObject().QueryTransform()->SetPosition(position);
    }
};

TEST_F(CarvingTest, ABoxReCarvesOnlyWhenItMovedBeyondItsThreshold)
{
    NavMesh& mesh = LoadScene(SingleTileSet(Floor(), 8.0f));
    // The carving is driven directly rather than through the manager's Update, because its result
    // tells whether anything was carved.
    NavMeshCarving& carving = *Manager().GetCarving();
    NavMeshObstacle& box = NewBox(Vector3f(4.0f, 0.0f, 4.0f), 0.5f);
    // A carving obstacle cuts the mesh instead of being steered round, so it is not in the crowd.
    EXPECT_FALSE(box.IsInCrowd());
    EXPECT_TRUE(carving.Update(mesh)); // a new carving obstacle carves at once
    EXPECT_FALSE(carving.Update(mesh)); // nothing changed
    // A move of 0.4 stays below the threshold of 0.5 and must not shift the position that later
    // moves are measured from. The next step, to 4.6, is 0.2 from here but 0.6 from the carved
    // 4.0, so it carves.
    MoveTo(box, Vector3f(4.4f, 0.0f, 4.0f));
    EXPECT_FALSE(carving.Update(mesh));
    MoveTo(box, Vector3f(4.6f, 0.0f, 4.0f)); // 0.6 from where it carved
    EXPECT_TRUE(carving.Update(mesh));
    // Turning by a small angle: 0.1 rad x |(0.5, 0.5, 0.5)| = 0.087 < 0.5.
    box.GetGameObject().QueryTransform()->SetRotation(AxisAngleToQuaternion(Vector3f(0, 1, 0), 0.1f));
    EXPECT_FALSE(carving.Update(mesh));
}

TEST_F(CarvingTest, ATurnedBoxGetsBevelPlanesOnXAndZ)
{
    const CarveBounds bounds {{-1, -1, -1}, {1, 1, 1}};
    float straight[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    CarveHull hull;
    ASSERT_TRUE(BuildCarveHull(straight, Vector3f(0.5f, 0.5f, 0.5f), bounds, Vector3f(), 0.25f, 2.0f, hull));
    // An axis-aligned box needs its six face planes and no bevels.
    EXPECT_EQ(hull.count, 6);
    const float c = 0.70710678f;
    // The rows are the box's axes turned by 45 degrees about y: (c, 0, -c) and (c, 0, c) have
    // length 1 since c is the root of one half.
    float turned[16] = {c, 0, -c, 0, 0, 1, 0, 0, c, 0, c, 0, 0, 0, 0, 1};
    ASSERT_TRUE(BuildCarveHull(turned, Vector3f(0.5f, 0.5f, 0.5f), bounds, Vector3f(), 0.25f, 2.0f, hull));
    // Six faces plus a pair of bevels each for x and z make ten, with the bevels at indices 6 to
    // 9.
    ASSERT_EQ(hull.count, 10);
    // The x bevels through the bounds grown by the radius: -x . p + d <= 0
    // keeps x >= -1.25; then +x keeps x <= 1.25; then the z pair.
    EXPECT_EQ(hull.planes[6].normal[0], -1.0f);
    EXPECT_FLOAT_EQ(hull.planes[6].d, -1.25f);
    EXPECT_EQ(hull.planes[7].normal[0], 1.0f);
    EXPECT_FLOAT_EQ(hull.planes[7].d, -1.25f);
    EXPECT_EQ(hull.planes[8].normal[2], -1.0f);
    EXPECT_EQ(hull.planes[9].normal[2], 1.0f);
    // A degenerate axis builds no hull.
    float flat[16] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // The second row is all zero, so that axis has no direction to take a plane's normal from.
    EXPECT_FALSE(BuildCarveHull(flat, Vector3f(0.5f, 0.5f, 0.5f), bounds, Vector3f(), 0.25f, 2.0f, hull));
}

TEST_F(CarvingTest, ACarvedTileKeepsSmallConvexPolygonsItsPortalsAndItsConnections)
{
    NavMesh& mesh = LoadScene(SingleTileSet(Floor(), 8.0f));
    // The turn of 0.785398, a quarter of pi, is applied before the first update, so the first
    // carve already cuts the slanted box.
    NewBox(Vector3f(4.0f, 0.0f, 4.0f), 0.0f)
        .GetGameObject()
        .QueryTransform()
        ->SetRotation(AxisAngleToQuaternion(Vector3f(0, 1, 0), 0.785398f));
    ASSERT_TRUE(Manager().GetCarving()->Update(mesh));
    const NavMeshTile* tile = mesh.GetTiledNavMesh()->GetTile(0);
    ASSERT_NE(tile->header, nullptr);
    const NavMeshTileHeader& header = *tile->header;
    // The recipe's tile is replaced by one without bv nodes, so queries on a carved tile can't
    // rely on them.
    EXPECT_EQ(header.bvNodeCount, 0);
    ASSERT_EQ(header.offMeshConCount, 1);
    // pos holds both ends, three floats each: index 0 is the start's x and index 5 the end's z.
    EXPECT_EQ(tile->offMeshCons[0].pos[0], 1.5f);
    EXPECT_EQ(tile->offMeshCons[0].pos[5], 6.5f);
    // Connection polygons follow the ground polygons from offMeshBase on, which is also why the
    // loop below stops there.
    const NavMeshPolygon& connection = tile->polys[header.offMeshBase];
    EXPECT_EQ(connection.GetType(), kPolygonTypeOffMeshConnection);
    // Vertices are packed as three floats, so the offset of 2 reads z. The connection's second
    // vertex must still be its far end.
    EXPECT_EQ(tile->verts[3 * connection.verts[1] + 2], 6.5f);
    int borderEdges = 0;
    bool hole = true;
    for (int p = 0; p < header.offMeshBase; ++p)
    {
        const NavMeshPolygon& poly = tile->polys[p];
        EXPECT_GE(poly.vertCount, 3);
        // Cutting must split the floor into polygons of three to six corners.
        EXPECT_LE(poly.vertCount, 6);
        for (int e = 0; e < poly.vertCount; ++e)
        {
            const float* a = &tile->verts[3 * poly.verts[e]];
            // Edge e runs to the next corner and wraps round: with four corners, edge 3 joins
            // corners 3 and 0.
            const float* b = &tile->verts[3 * poly.verts[(e + 1) % poly.vertCount]];
            // The comparison is exact on purpose: cutting must leave border coordinates bit for
            // bit, and an edge lying on x 0 must keep its portal mark.
            if (a[0] == 0.0f && b[0] == 0.0f)
            {
                EXPECT_EQ(poly.neis[e], 0x8000 | 4) << p;
                // Counted so that the test can't pass merely because no border edge was met.
                ++borderEdges;
            }
            if (a[2] == 8.0f && b[2] == 8.0f)
                EXPECT_EQ(poly.neis[e], 0x8000 | 2) << p;
        }
        // No polygon covers the box's centre.
        float centre[3] = {4.0f, 0.0f, 4.0f};
        // PointInPolygon2D wants the corners packed in a row, so they are gathered through the
        // polygon's indices.
        std::vector<float> verts;
        for (int v = 0; v < poly.vertCount; ++v)
            verts.insert(verts.end(), &tile->verts[3 * poly.verts[v]], &tile->verts[3 * poly.verts[v]] + 3);
        // Stays true as long as no polygon so far contains the centre.
        hole = hole && !NavGeometry::PointInPolygon2D(centre, verts.data(), poly.vertCount);
    }
    EXPECT_GT(borderEdges, 0);
    EXPECT_TRUE(hole);
    // Paths still cross the tile round the hole.
    NavMeshPath path;
    // The straight line at z 4 runs through the box, so a complete path shows that the polygons
    // round the hole are linked to each other.
    EXPECT_GT(mesh.CalculatePolygonPath(path, Vector3f(0.5f, 0, 4.0f), Vector3f(7.5f, 0, 4.0f), QueryFilter()), 0);
    EXPECT_EQ(path.status, NavMeshPath::kPathComplete);
}

TEST_F(CarvingTest, CarvingOffRestoresTheBakedTileByteForByteButItsLinks)
{
    const std::vector<uint8_t> blob = SingleTileSet(Floor(), 8.0f);
    // A second mesh from the same blob is never carved and serves as the reference for the
    // comparison.
    TiledNavMesh* baked = CreateTiledNavMesh();
    ASSERT_EQ(baked->InitFromSet(blob.data(), int(blob.size())), kNavStatusSuccess);
    NavMesh& mesh = LoadScene(blob);
    NavMeshObstacle& box = NewBox(Vector3f(4.0f, 0.0f, 4.0f), 0.0f);
    ASSERT_TRUE(Manager().GetCarving()->Update(mesh));
    // Shows that carving really changed the tile; otherwise the equality at the end would prove
    // nothing.
    EXPECT_NE(TileBytes(mesh.GetTiledNavMesh()->GetTile(0)), TileBytes(baked->GetTile(0)));
    box.SetCarving(false);
    // Once it stops carving, the obstacle goes back into the crowd.
    EXPECT_TRUE(box.IsInCrowd());
    // Restoring the baked tile counts as a change too, so the update reports true.
    ASSERT_TRUE(Manager().GetCarving()->Update(mesh));
    // Every byte but the link records, whose references carry the reloaded
    // tile's new salt.
    std::vector<uint8_t> restored = TileBytes(mesh.GetTiledNavMesh()->GetTile(0));
    std::vector<uint8_t> original = TileBytes(baked->GetTile(0));
    TileDataLayout layout;
    ASSERT_TRUE(ComputeTileDataLayout(*baked->GetTile(0)->header, layout));
    // The sizes must agree before the blanking below, which applies one layout's offsets to both
    // copies.
    ASSERT_EQ(restored.size(), original.size());
    // The link records fill the bytes from the links offset up to the detail meshes; blanking that
    // range in both copies takes them out of the comparison.
    std::fill(restored.begin() + layout.links, restored.begin() + layout.detailMeshes, 0);
    std::fill(original.begin() + layout.links, original.begin() + layout.detailMeshes, 0);
    EXPECT_EQ(restored, original);
    // The test created this mesh itself, outside the scene, so it also destroys it.
    DestroyTiledNavMesh(baked);
}

class OffMeshLinkTest : public NavigationTest
{
protected:
    // The setters for the ends just store them, so the explicit UpdatePositions is what builds the
    // connection.
    OffMeshLink& NewLink(const Vector3f& start, const Vector3f& end, bool autoUpdate)
    {
        Kavio::GameObject& go = NewObject("Link");
        m_Start = &NewObject("Start", start);
        m_End = &NewObject("End", end);
        OffMeshLink& link = Add<OffMeshLink>(go);
        link.SetStartTransform(PPtr<Transform>(m_Start->QueryTransform()));
        link.SetEndTransform(PPtr<Transform>(m_End->QueryTransform()));
        link.SetAutoUpdatePositions(autoUpdate);
        link.UpdatePositions();
        return link;
    }
    // Kept so that a test can move an end after the link has been built.
    Kavio::GameObject* m_Start = nullptr;
    Kavio::GameObject* m_End = nullptr;
};

TEST_F(OffMeshLinkTest, ALinkOnTheNotWalkableLayerGetsNoConnection)
{
    LoadScene(SingleTileSet(Banks(), 8.0f));
    OffMeshLink& link = NewLink(Vector3f(2.5f, 0, 2), Vector3f(5.5f, 0, 2), false);
    EXPECT_NE(link.GetRuntimeConnection(), 0u);
    // UpdatePositions removes the old connection before CreateRuntimeConnection turns the layer
    // down, so the reference ends at 0 rather than naming the old link.
    link.SetNavMeshLayer(1);
    EXPECT_EQ(link.GetRuntimeConnection(), 0u);
    // Leaving the layer must bring a connection back without any further call.
    link.SetNavMeshLayer(2);
    EXPECT_NE(link.GetRuntimeConnection(), 0u);
    EXPECT_FALSE(link.GetOccupied());
}

TEST_F(OffMeshLinkTest, AnEndMovedByLessThanTheRadiusRebuildsNothingByTheRadiusItDoes)
{
    LoadScene(SingleTileSet(Banks(), 8.0f));
    OffMeshLink& link = NewLink(Vector3f(2.5f, 0, 2), Vector3f(5.5f, 0, 2), true);
    ASSERT_NE(link.GetRuntimeConnection(), 0u);
    // The connection's radius is the tile's agent radius, 0.25.
    // A rebuild may reuse the record and its reference: the connection's
    // recorded end tells whether it was made again.
    auto endZ = [&]() {
        // The reference is read anew on each call, since a rebuild may change it. The fallback of
        // -1 matches none of the expected values.
        const DynamicOffMeshLink* connection = GetSceneNavMesh()->GetTiledNavMesh()->GetDynamicOffMeshLink(link.GetRuntimeConnection());
        return connection ? connection->endPos[2] : -1.0f;
    };
    EXPECT_EQ(endZ(), 2.0f);
    // The squared distance is 0.04, below the squared radius of 0.0625, so the recorded end stays
    // at 2.
    m_End->QueryTransform()->SetPosition(Vector3f(5.5f, 0, 2.2f));
    Manager().Update(0.0f);
    EXPECT_EQ(endZ(), 2.0f);
    // Measured from the recorded 2.0, this is exactly 0.25: the square is 0.0625, which is not
    // less than 0.0625, so the link is rebuilt.
    m_End->QueryTransform()->SetPosition(Vector3f(5.5f, 0, 2.25f));
    Manager().Update(0.0f);
    EXPECT_EQ(endZ(), 2.25f);
}

TEST_F(OffMeshLinkTest, AnAgentOnARuntimeLinkFollowsItsRebuildAndLosesItWithTheLink)
{
    NavMesh& mesh = LoadScene(SingleTileSet(Banks(), 8.0f));
    OffMeshLink& link = NewLink(Vector3f(2.5f, 0, 2), Vector3f(5.5f, 0, 2), false);
    NavMeshAgent& agent = NewAgent("Jumper", Vector3f(1.0f, 0, 2));
    // Without automatic traversal the agent stays on the link, which leaves time to change the
    // mesh under it.
    agent.SetAutoTraverseOffMeshLink(false);
    agent.SetObstacleAvoidanceType(0);
    ASSERT_TRUE(agent.SetDestination(Vector3f(7.0f, 0, 2)));
    // At most 300 steps of 0.02, or 6 seconds of simulated time; the assertion after the loop
    // catches an agent that never arrives.
    for (int i = 0; i < 300 && !agent.IsOnOffMeshLink(); ++i)
        Manager().Update(0.02f);
    ASSERT_TRUE(agent.IsOnOffMeshLink());
    CrowdManager& crowd = *Manager().GetCrowd();
    EXPECT_EQ(crowd.GetLinkTraversal(agent.GetCrowdHandle()).linkRef, link.GetRuntimeConnection());
    OffMeshLinkData data;
    ASSERT_TRUE(agent.GetCurrentOffMeshLinkData(data));
    // The link's instance id was given to the connection as its user id, which is how the agent's
    // data leads back to the component.
    EXPECT_EQ(data.instanceID, link.GetInstanceID());
    EXPECT_TRUE(link.GetOccupied());

    // A carving box far from the link rebuilds the tile: the runtime link is
    // made again with a new reference, and the agent names it.
    NavMeshObstacle& box = Add<NavMeshObstacle>(NewObject("Box", Vector3f(7.0f, 0, 0.5f)));
    box.SetCarving(true);
    const int salt = int(mesh.GetTiledNavMesh()->GetTile(0)->salt);
    // One update must carve, rebuild the link and move the agent to the new reference, in that
    // order, or the checks below fail.
    Manager().Update(0.02f);
    EXPECT_NE(int(mesh.GetTiledNavMesh()->GetTile(0)->salt), salt); // the tile was rebuilt
    EXPECT_NE(link.GetRuntimeConnection(), 0u);
    EXPECT_EQ(crowd.GetLinkTraversal(agent.GetCrowdHandle()).linkRef, link.GetRuntimeConnection());
    EXPECT_TRUE(agent.IsOnOffMeshLink());

    // The link destroyed during the frame: the agent is left with no
    // connection (its traversal completed), not a stale one.
    DestroyGameObjectHierarchy(link.GetGameObject());
    // The box moves in the same frame in which the link disappears, so the mesh is due for change
    // while the agent is still on its connection.
    box.GetGameObject().QueryTransform()->SetPosition(Vector3f(7.0f, 0, 1.5f));
    Manager().Update(0.02f);
    EXPECT_EQ(crowd.GetLinkTraversal(agent.GetCrowdHandle()).linkRef, 0u);
    EXPECT_FALSE(agent.IsOnOffMeshLink());
    (void)mesh;
}
} // namespace navtest

namespace navtest
{
namespace
{
// The banks with a baked connection across the gap.
NavTest::TileRecipe BakedBanks()
{
    NavTest::TileRecipe recipe = Banks();
    // The ends lie at x 2.5 and 5.5, half a unit inside each bank, as in the runtime link tests.
    recipe.connections.push_back({{2.5f, 0.0f, 2.0f}, {5.5f, 0.0f, 2.0f}, 0.25f, true, 0, 0});
    return recipe;
}
} // namespace

TEST_F(OffMeshLinkTest, ABakedLinkNamesItsConnectionAndSwitchesItsFlags)
{
    NavMesh& mesh = LoadScene(SingleTileSet(BakedBanks(), 8.0f));
    TiledNavMesh& tiled = *mesh.GetTiledNavMesh();
    // The reference of the first connection in tile 0, as a bake would have stored it in the
    // component.
    const PolygonRef ref = tiled.GetOffMeshConnectionRef(tiled.GetTile(0), 0);
    ASSERT_NE(ref, 0u);
    OffMeshLink& link = Add<OffMeshLink>(NewObject("Baked"));
    link.SetBakedConnection(ref);
    link.SetCostOverride(4.0f);
    // The reference is set and automatic updates are off, so waking takes the branch that writes
    // to the baked connection.
    link.AwakeAfterLoad(AwakeFromLoadMode::kDidLoadFromDisk);
    uint32_t userId = 0;
    EXPECT_EQ(tiled.GetConnectionUserId(ref, &userId), kNavStatusSuccess);
    EXPECT_EQ(int(userId), link.GetInstanceID());
    EXPECT_EQ(link.GetManagerIndex(), -1); // a baked link is never listed
    EXPECT_EQ(tiled.GetOffMeshConnectionByRef(ref)->costOverride, 4.0f);
    const NavMeshTile* tile = nullptr;
    const NavMeshPolygon* poly = nullptr;
    tiled.GetTileAndPolyByRef(ref, &tile, &poly);
    // The recipe's area is 0, so the active flags are 1 << 0 = 1.
    EXPECT_EQ(poly->flags, 1u);
    link.SetActivated(false);
    // Switching writes the flags in place and rebuilds nothing, so the polygon pointer from above
    // still serves.
    EXPECT_EQ(poly->flags, 0u);
    link.SetActivated(true);
    EXPECT_EQ(poly->flags, 1u);
}

// No OffMeshLink component takes part: the connection lives in the tile alone, and carving has to
// carry it over.
TEST_F(OffMeshLinkTest, AnAgentOnABakedConnectionNamesTheSameConnectionOfTheRebuiltTile)
{
    NavMesh& mesh = LoadScene(SingleTileSet(BakedBanks(), 8.0f));
    NavMeshAgent& agent = NewAgent("Jumper", Vector3f(1.0f, 0, 2));
    agent.SetAutoTraverseOffMeshLink(false);
    agent.SetObstacleAvoidanceType(0);
    ASSERT_TRUE(agent.SetDestination(Vector3f(7.0f, 0, 2)));
    for (int i = 0; i < 300 && !agent.IsOnOffMeshLink(); ++i)
        Manager().Update(0.02f);
    ASSERT_TRUE(agent.IsOnOffMeshLink());
    NavMeshObstacle& box = Add<NavMeshObstacle>(NewObject("Box", Vector3f(7.0f, 0, 0.5f)));
    box.SetCarving(true);
    Manager().Update(0.02f);
    const TiledNavMesh& tiled = *mesh.GetTiledNavMesh();
    // Fetched after the rebuild by tile and index, because a reference taken earlier would name
    // the tile as it was.
    const PolygonRef current = tiled.GetOffMeshConnectionRef(tiled.GetTile(0), 0);
    EXPECT_EQ(Manager().GetCrowd()->GetLinkTraversal(agent.GetCrowdHandle()).linkRef, current);
    // Rules out that both sides agree on a reference the mesh no longer accepts.
    EXPECT_TRUE(tiled.IsValidPolyRef(current));
}
} // namespace navtest
