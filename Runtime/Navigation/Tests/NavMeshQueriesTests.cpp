// The asset's static queries, the height provider over a terrain, the
// manager's avoidance sets and scene changes, on the hand-typed wall mesh.

#include <cmath>
#include <limits>

#include "Runtime/Core/GameObjects/MessageIdentifier.h"
#include "Runtime/Navigation/Library/TiledNavMesh.h"
#include "Runtime/Navigation/Tests/HandTypedNavMesh.h"
#include "Runtime/Navigation/Tests/NavigationTestSupport.h"

namespace navtest
{
namespace
{
// A terrain whose surface is the plane y = 0.3 over x and z in [0, 10) from
// its position: what the terrain module answers for a heightmap.
class FlatTerrain : public NavMeshTerrainHeights
{
public:
    bool GetTerrainHeight(const Object* terrainData, const Vector3f& position, const Vector3f& point,
                          float* height) const override
    {
        if (!terrainData || point.x < position.x || point.x >= position.x + 10.0f || point.z < position.z ||
            point.z >= position.z + 10.0f)
            return false;
        *height = position.y + 0.3f;
        return true;
    }
};
} // namespace

class NavMeshQueriesTest : public NavigationTest
{
};

TEST_F(NavMeshQueriesTest, SamplingRaycastsEdgesAndTriangles)
{
    NavMesh& mesh = LoadScene(HandTypedWallSet(false));
    NavMeshHit hit;
    EXPECT_TRUE(mesh.SamplePosition(hit, Vector3f(2.0f, 0.5f, 2.0f), 1.0f, QueryFilter()));
    EXPECT_EQ(hit.position, Vector3f(2.0f, 0.0f, 2.0f));
    EXPECT_FLOAT_EQ(hit.distance, 0.5f);
    EXPECT_EQ(hit.mask, 1);
    // The box is a cube of the maximum distance: a point 0.9 above and 0.9
    // beyond an edge lies in it, 1.27 away: no sample.
    EXPECT_FALSE(mesh.SamplePosition(hit, Vector3f(-0.9f, 0.9f, 5.0f), 1.0f, QueryFilter()));
    EXPECT_EQ(hit.distance, std::numeric_limits<float>::infinity());
    EXPECT_EQ(hit.hit, 0);

    // A ray from (2, 0, 2) along +x meets the wall at x = 4.
    EXPECT_TRUE(mesh.Raycast(hit, Vector3f(2.0f, 0.0f, 2.0f), Vector3f(8.0f, 0.0f, 2.0f), QueryFilter()));
    EXPECT_NEAR(hit.position.x, 4.0f, 1e-4f);
    EXPECT_NEAR(hit.distance, 2.0f, 1e-4f);
    EXPECT_NEAR(hit.normal.x, -1.0f, 1e-4f);
    // The nearest edge of (3.5, 0, 2) is the wall, 0.5 away.
    EXPECT_TRUE(mesh.DistanceToEdge(hit, Vector3f(3.5f, 0.0f, 2.0f), QueryFilter()));
    EXPECT_NEAR(hit.distance, 0.5f, 1e-4f);

    // Five quads as fans: 10 triangles, 4 vertices each, shared edges doubled.
    std::vector<int> areas, indices;
    std::vector<Vector3f> vertices;
    mesh.Triangulate(areas, indices, vertices);
    EXPECT_EQ(areas.size(), 10u);
    EXPECT_EQ(indices.size(), 30u);
    EXPECT_EQ(vertices.size(), 20u);
}

TEST_F(NavMeshQueriesTest, AHeightmapGivesHeightsWhereItIsCloserThanTheDetailMesh)
{
    NavMesh* mesh = static_cast<NavMesh*>(Object::Produce(ClassID::NavMesh, 0, kMemBaseObject, kCreateObjectDefault));
    const Bytes blob = HandTypedWallSet(false);
    mesh->SetMeshData(blob.data(), blob.size());
    // The terrain data object only has to exist: the module judges it.
    HeightmapData heightmap;
    heightmap.position = Vector3f(0.0f, 0.0f, 0.0f);
    heightmap.terrainData = PPtr<Object>(mesh);
    mesh->SetHeightmaps({heightmap});
    mesh->Create();
    const NavMeshHeightProvider* provider = static_cast<const NavMeshHeightProvider*>(mesh->GetHeightProvider());
    ASSERT_NE(provider, nullptr);
    EXPECT_FLOAT_EQ(provider->GetHeightOffset(), 1.05f * 0.5f);
    const NavMeshTile* tile = mesh->GetTiledNavMesh()->GetTile(0);
    float height = -1.0f;
    // Without the terrain module only the detail mesh (y 0) answers.
    SetNavMeshTerrainHeights(nullptr);
    EXPECT_EQ(provider->GetHeight(tile, &tile->polys[0], Vector3f(1.0f, 0.0f, 1.0f), &height), kNavStatusSuccess);
    EXPECT_EQ(height, 0.0f);
    // The raised point (y 0.525) is 0.225 from the terrain, 0.525 from the
    // detail mesh: the terrain wins.
    FlatTerrain terrain;
    SetNavMeshTerrainHeights(&terrain);
    EXPECT_EQ(provider->GetHeight(tile, &tile->polys[0], Vector3f(1.0f, 0.0f, 1.0f), &height), kNavStatusSuccess);
    EXPECT_FLOAT_EQ(height, 0.3f);
    // Off the terrain and off the polygon: nothing, the position's own height.
    EXPECT_EQ(provider->GetHeight(tile, &tile->polys[0], Vector3f(20.0f, 0.7f, 20.0f), &height), kNavStatusFailure);
    EXPECT_EQ(height, 0.7f);
    SetNavMeshTerrainHeights(nullptr);
    Object::Delete(mesh);
}

TEST_F(NavMeshQueriesTest, TheCrowdGetsTheFourAvoidanceSetsAndScenesRebindIt)
{
    LoadScene(HandTypedWallSet(false));
    CrowdManager* crowd = Manager().GetCrowd();
    ASSERT_NE(crowd, nullptr);
    const uint8_t expected[5][3] = {{7, 3, 3}, {5, 2, 1}, {5, 2, 2}, {7, 2, 3}, {7, 3, 3}};
    for (int set = 0; set < 5; ++set)
    {
        const AvoidanceParams& params = crowd->GetAvoidanceParams(set);
        EXPECT_EQ(params.adaptiveDivisions, expected[set][0]) << set;
        EXPECT_EQ(params.adaptiveRings, expected[set][1]) << set;
        EXPECT_EQ(params.adaptiveDepth, expected[set][2]) << set;
        EXPECT_EQ(params.velocityBias, crowd->GetAvoidanceParams(0).velocityBias);
    }
    NavMeshAgent& agent = NewAgent("Walker", Vector3f(1.0f, 0.0f, 1.0f));
    ASSERT_TRUE(agent.IsPlaced());
    // Scaling the transform changes the crowd radius at once.
    agent.GetGameObject().QueryTransform()->SetLocalScale(Vector3f(2.0f, 1.0f, 3.0f));
    EXPECT_FLOAT_EQ(crowd->GetAgent(agent.GetCrowdHandle()).params.radius, 1.5f);
    // Stop(true) and Resume: update position back on, the crowd agent where
    // the transform is.
    agent.Stop(true);
    EXPECT_FALSE(agent.GetUpdatePosition());
    agent.GetGameObject().QueryTransform()->SetPosition(Vector3f(2.0f, 0.0f, 2.0f));
    agent.Resume();
    EXPECT_TRUE(agent.GetUpdatePosition());
    EXPECT_EQ(crowd->GetAgent(agent.GetCrowdHandle()).position, Vector3f(2.0f, 0.0f, 2.0f));

    // A scene without a mesh: the agent stays listed, off the crowd.
    m_Settings->SetNavMesh(PPtr<NavMesh>());
    m_Settings->AwakeAfterLoad(AwakeFromLoadMode::kDefault);
    EXPECT_EQ(Manager().GetCrowd(), nullptr);
    EXPECT_FALSE(agent.IsPlaced());
    EXPECT_EQ(Manager().GetAgents().size(), 1u);
    // The mesh again: the agent is placed anew.
    LoadScene(HandTypedWallSet(false));
    EXPECT_TRUE(agent.IsPlaced());
}
} // namespace navtest

namespace navtest
{
TEST_F(NavMeshQueriesTest, PathsCopyToAndFromAgentsAndSamplingAlongThePathStopsAtItsDistance)
{
    NavMesh& mesh = LoadScene(HandTypedWallSet(false));
    NavMeshAgent& agent = NewAgent("Walker", Vector3f(1.0f, 0.0f, 1.0f));
    agent.SetObstacleAvoidanceType(0);
    NavMeshPath path;
    ASSERT_EQ(agent.CalculatePolygonPath(Vector3f(9.0f, 0.0f, 1.0f), path), 5);
    EXPECT_EQ(path.status, NavMeshPath::kPathComplete);
    ASSERT_TRUE(agent.SetPath(path));
    EXPECT_TRUE(agent.HasPath() || agent.GetPathStatus() == NavMeshPath::kPathComplete);
    NavMeshPath copy;
    agent.CopyPathTo(copy);
    EXPECT_EQ(copy.polygonCount, 5);
    EXPECT_EQ(copy.polygons[4], path.polygons[4]);
    EXPECT_EQ(copy.status, NavMeshPath::kPathComplete);
    // An invalid path resets the agent's path and is refused.
    NavMeshPath invalid;
    EXPECT_FALSE(agent.SetPath(invalid));

    ASSERT_TRUE(agent.SetDestination(Vector3f(9.0f, 0.0f, 1.0f)));
    Manager().Update(0.02f);
    Manager().Update(0.02f);
    NavMeshHit hit;
    // 2 units along the first leg toward (4, 0, 7): nothing in the way.
    EXPECT_FALSE(agent.SamplePathPosition(0xffffffffu, 2.0f, hit));
    EXPECT_FLOAT_EQ(hit.distance, 2.0f);
    // Maximum distance 0: the agent's own position, distance 0, no hit.
    EXPECT_FALSE(agent.SamplePathPosition(0xffffffffu, 0.0f, hit));
    EXPECT_EQ(hit.distance, 0.0f);
    (void)mesh;
}

TEST_F(NavMeshQueriesTest, AnObstacleFollowsItsBodysVelocityMessage)
{
    LoadScene(HandTypedWallSet(false));
    NavMeshObstacle& obstacle = Add<NavMeshObstacle>(NewObject("Crate", Vector3f(2.0f, 0.0f, 5.0f)));
    ASSERT_TRUE(obstacle.IsInCrowd());
    EXPECT_EQ(obstacle.GetMessageMask(), 32u);
    Vector3f velocity(1.0f, 0.0f, -2.0f);
    MessageData data;
    data.kind = kMessageVelocityChange;
    data.value = reinterpret_cast<intptr_t>(&velocity);
    obstacle.GetGameObject().SendMessageToComponents(kDidVelocityChange, data);
    EXPECT_EQ(obstacle.GetVelocity(), velocity);
    const CrowdObstacle& crowdObstacle = Manager().GetCrowd()->GetObstacle(obstacle.GetCrowdHandle());
    EXPECT_EQ(crowdObstacle.velocity, velocity);
    EXPECT_EQ(crowdObstacle.position, Vector3f(2.0f, 0.0f, 5.0f));
    EXPECT_FLOAT_EQ(crowdObstacle.radius, 0.5f);
    EXPECT_FLOAT_EQ(crowdObstacle.height, 2.0f);
}
} // namespace navtest
