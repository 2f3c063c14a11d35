// The path queue, corridor merges, velocity sampling and the crowd on
// hand-made meshes (jobs inline: no scheduler).

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "Runtime/Navigation/Library/CrowdManager.h"
#include "Runtime/Navigation/Library/Tests/NavTestTiles.h"

namespace crowd_tests
{
using NavTest::MeshDeleter;
using NavTest::QueryDeleter;
using NavTest::TileRecipe;

// One tile of size x size walkable unit squares, each a polygon of its own: OpenFloor(4) has 16.
std::unique_ptr<TiledNavMesh, MeshDeleter> OpenFloor(int size)
{
    TileRecipe tile;
    tile.rows.assign(size_t(size), std::string(size_t(size), '.'));
    return std::unique_ptr<TiledNavMesh, MeshDeleter>(NavTest::MakeMesh({tile}, float(size)));
}

// Follows eight equal requests from the start of the first search to the dropping of results
// nobody fetched.
TEST(PathQueue, NinthRequestBudgetAndKeepAlive)
{
    auto mesh = OpenFloor(4);
    PathRequestQueue queue;
    ASSERT_TRUE(queue.Init(256, 512, mesh.get()));
    QueryFilter filter;
    NavMeshQuery* query = queue.GetQuery();
    PolygonRef a = 0, b = 0;
    // The points are centres of opposite corner squares, and a box of 0.1 around them does not
    // reach a neighbouring square.
    query->FindNearestPoly(Vector3f(0.5f, 0, 0.5f), Vector3f(0.1f, 1, 0.1f), &filter, &a, nullptr);
    query->FindNearestPoly(Vector3f(3.5f, 0, 3.5f), Vector3f(0.1f, 1, 0.1f), &filter, &b, nullptr);
    uint32_t handles[9];
    for (int i = 0; i < 9; ++i)
        handles[i] = queue.RequestPath(a, b, Vector3f(0.5f, 0, 0.5f), Vector3f(3.5f, 0, 3.5f), filter);
    // Handles count up from 1 in a new queue; the ninth request finds no free slot and gets 0.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(handles[i], uint32_t(i + 1));
    EXPECT_EQ(handles[8], 0u);

    // Budget 0: the first search is started, nothing advances.
    queue.UpdatePathQueue(0);
    EXPECT_EQ(queue.GetPathRequestStatus(handles[0]), kNavStatusInProgress);
    EXPECT_EQ(queue.GetPathRequestStatus(handles[1]), 0u);
    // Using up the budget leaves the head on slot 0, so a second empty update does not reach slot
    // 1 either.
    queue.UpdatePathQueue(0);
    EXPECT_EQ(queue.GetPathRequestStatus(handles[0]), kNavStatusInProgress);
    EXPECT_EQ(queue.GetPathRequestStatus(handles[1]), 0u);

    // Enough for all eight searches in one update: the head moves on as long as iterations are
    // left.
    queue.UpdatePathQueue(100000);
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(NavStatusSucceeded(queue.GetPathRequestStatus(handles[i])));
    PolygonRef path[256];
    int count = 0;
    int32_t snapshot = 0;
    EXPECT_EQ(queue.GetPathResult(handles[0], path, &count, &snapshot, 256), kNavStatusSuccess);
    EXPECT_EQ(snapshot, mesh->GetChangeCounter());
    // Squares are joined across edges, not corners, so from corner to corner takes 3 + 3 steps,
    // which is 7 polygons.
    EXPECT_GE(count, 7);
    // Results left for three more updates are gone.
    queue.UpdatePathQueue(100);
    queue.UpdatePathQueue(100);
    // Two updates have raised keepAlive to 2, which is still within kMaxKeepAlive; the third makes
    // it 3 and frees the slot.
    EXPECT_TRUE(NavStatusSucceeded(queue.GetPathRequestStatus(handles[1])));
    queue.UpdatePathQueue(100);
    EXPECT_EQ(queue.GetPathRequestStatus(handles[1]), kNavStatusFailure);
    EXPECT_EQ(queue.GetPathResult(handles[1], path, &count, &snapshot, 256), kNavStatusFailure);
}

// In each merge the joined path would be longer than the 4 entries of the array, and its end is
// what gets cut.
TEST(Corridor, MergesNeverGrowPastCapacity)
{
    PolygonRef path[4] = {1, 2, 3, 4};
    const PolygonRef visited[5] = {1, 9, 8, 7, 6};
    // Start merge: the path continues from 1 through the visited ones, backward.
    PolygonRef start[4] = {1, 2, 3, 4};
    // Polygon 1 is the common one. The whole path would be 6 7 8 9 1 2 3 4, so even the common
    // polygon falls off.
    int n = AgentCorridor::MergeVisitedAtStart(start, 4, 4, visited, 5);
    EXPECT_EQ(n, 4);
    EXPECT_EQ(std::vector<PolygonRef>(start, start + n), (std::vector<PolygonRef> {6, 7, 8, 9}));
    // Here the path is kept up to the common polygon 1 and goes on with the visited ones in order:
    // 1 9 8 7 6, of which 6 is cut.
    n = AgentCorridor::MergeVisitedAtEnd(path, 4, 4, visited, 5);
    EXPECT_EQ(n, 4);
    EXPECT_EQ(std::vector<PolygonRef>(path, path + n), (std::vector<PolygonRef> {1, 9, 8, 7}));
    PolygonRef shortcut[4] = {1, 2, 3, 4};
    const PolygonRef found[5] = {1, 5, 6, 7, 3};
    // The shortcut rejoins the path at 3, which would give 1 5 6 7 3 4; the last two do not fit.
    n = AgentCorridor::MergeShortcutAtStart(shortcut, 4, 4, found, 5);
    EXPECT_EQ(n, 4);
    EXPECT_EQ(std::vector<PolygonRef>(shortcut, shortcut + n), (std::vector<PolygonRef> {1, 5, 6, 7}));
    // No common polygon: unchanged.
    const PolygonRef unrelated[2] = {11, 12};
    // The array holds 1 9 8 7 from the merge above, and neither 11 nor 12 is in it.
    EXPECT_EQ(AgentCorridor::MergeVisitedAtEnd(path, 4, 4, unrelated, 2), 4);
}

TEST(Sampling, AloneDepthZeroAndCentred)
{
    AvoidanceSampler sampler;
    AvoidanceParams params;
    Vector3f out;
    const Vector3f desired(1.3f, 0, -0.4f);
    // With nothing to avoid, the desired velocity comes back exactly and no sample is scored.
    EXPECT_EQ(sampler.SampleVelocity(Vector3f(), 0.5f, 2.0f, Vector3f(), desired, nullptr, &out, params), 0);
    EXPECT_EQ(out, desired);

    // The circle stays in the sampler for both calls that follow, so neither takes the way out of
    // an empty sampler.
    sampler.AddCircle(Vector3f(5, 0, 0), 0.5f, 0.5f, Vector3f(), Vector3f());
    params.adaptiveDepth = 0;
    EXPECT_EQ(sampler.SampleVelocity(Vector3f(), 0.5f, 2.0f, Vector3f(), desired, nullptr, &out, params), 0);
    // Without levels the result is the desired velocity scaled by 0.7, about (0.91, 0, -0.28), and
    // still no sample is scored.
    EXPECT_EQ(out, Vector3f(desired.x * 0.7f, 0, desired.z * 0.7f));

    // With a level the default pattern scores 1 + 3 x 7 points.
    params.adaptiveDepth = 1;
    EXPECT_EQ(sampler.SampleVelocity(Vector3f(), 0.5f, 2.0f, Vector3f(), desired, nullptr, &out, params), 22);
}

// A mesh and a crowd on it, set up together for the crowd tests.
struct CrowdWorld
{
    // Declared before the crowd so that it is destroyed after it: members go in reverse order, and
    // the crowd was given this mesh's pointer.
    std::unique_ptr<TiledNavMesh, MeshDeleter> mesh;
    CrowdManager crowd;

    explicit CrowdWorld(std::unique_ptr<TiledNavMesh, MeshDeleter> m) : mesh(std::move(m))
    {
        // EXPECT rather than ASSERT, because a fatal assertion returns from the function and
        // cannot be used in a constructor.
        EXPECT_TRUE(crowd.Init(4, 100));
        EXPECT_TRUE(crowd.InitCrowdQueries(mesh.get(), 0.5f));
    }

    static CrowdAgentParams Params(uint8_t flags)
    {
        // The braces zero whatever is not set below.
        CrowdAgentParams p {};
        p.radius = 0.25f;
        p.height = 2.0f;
        p.maxAcceleration = 8.0f;
        p.maxSpeed = 2.0f;
        p.avoidancePriority = 50;
        p.updateFlags = flags;
        p.avoidanceType = 0;
        // All bits set, so the test tiles' polygon flags, one bit per area, are not filtered out.
        p.includeMask = 0xffffffffu;
        return p;
    }

    PolygonRef Nearest(const Vector3f& p)
    {
        PolygonRef ref = 0;
        QueryFilter filter;
        crowd.GetNavMeshQuery()->FindNearestPoly(p, Vector3f(0.1f, 1, 0.1f), &filter, &ref, nullptr);
        return ref;
    }
};

// The target is 4.8 along x and 3.6 along z from the start, 6 units in a straight line. At speed 2
// that takes a little over 3 seconds, and 300 frames give 10.
TEST(Crowd, AutoBrakingStopsExactlyAtTheTarget)
{
    CrowdWorld world(OpenFloor(8));
    int32_t handle = -1;
    ASSERT_TRUE(world.crowd.AddAgent(&handle, Vector3f(1.5f, 0, 1.5f), CrowdWorld::Params(UpdateFlagAutoBraking)));
    const Vector3f target(6.3f, 0, 5.1f);
    ASSERT_TRUE(world.crowd.RequestMoveTarget(handle, world.Nearest(target), target));
    for (int frame = 0; frame < 300; ++frame)
        world.crowd.UpdateCrowd(1.0f / 30.0f, nullptr);
    const CrowdAgent& agent = world.crowd.GetAgent(handle);
    // Compared for equality on purpose of the test: the agent has to end on the target itself with
    // zero velocity, not merely near it.
    EXPECT_EQ(agent.position.x, target.x);
    EXPECT_EQ(agent.position.z, target.z);
    EXPECT_EQ(agent.velocity, Vector3f());
    EXPECT_EQ(world.crowd.GetRemainingDistance(handle), 0.0f);
}

// With both agents on one point there is no direction from one to the other, so the sides they
// take have to come from something else.
TEST(Crowd, TwoAgentsAtOneSpotPartSideways)
{
    CrowdWorld world(OpenFloor(8));
    int32_t a = -1, b = -1;
    const Vector3f spot(2.5f, 0, 4.5f);
    ASSERT_TRUE(world.crowd.AddAgent(&a, spot, CrowdWorld::Params(0)));
    ASSERT_TRUE(world.crowd.AddAgent(&b, spot, CrowdWorld::Params(0)));
    const Vector3f target(7.5f, 0, 4.5f);
    // Both targets lie straight along +x at the same z, so any change in z comes from the agents
    // parting.
    world.crowd.RequestMoveTarget(a, world.Nearest(target), target);
    world.crowd.RequestMoveTarget(b, world.Nearest(target), target);
    // Neighbours are found by the avoidance flag; collisions need them.
    world.crowd.SetAgentParams(a, CrowdWorld::Params(UpdateFlagAvoidance));
    world.crowd.SetAgentParams(b, CrowdWorld::Params(UpdateFlagAvoidance));
    world.crowd.UpdateCrowd(0.1f, nullptr);
    const CrowdAgent& first = world.crowd.GetAgent(a);
    const CrowdAgent& second = world.crowd.GetAgent(b);
    // Both head +x; slot 0 goes to -z, slot 1 to +z.
    EXPECT_LT(first.position.z, spot.z);
    EXPECT_GT(second.position.z, spot.z);
    // Both move aside by the same amount, in opposite directions.
    EXPECT_NEAR(first.position.z - spot.z, -(second.position.z - spot.z), 1e-4f);
}

TEST(Crowd, AgentWaitsWhileItsLinkIsInUse)
{
    TileRecipe tile;
    // The column of '#' splits the floor into two 2 x 2 halves, so the link added below is the
    // only way across.
    tile.rows = {"..#..", "..#.."};
    CrowdWorld world(std::unique_ptr<TiledNavMesh, MeshDeleter>(NavTest::MakeMesh({tile}, 5.0f)));
    const PolygonRef link = world.mesh->AddDynamicOffMeshLink(Vector3f(1.5f, 0, 0.5f), Vector3f(3.5f, 0, 0.5f), 7, true, 0);
    ASSERT_NE(link, 0u);
    // The constructor made this call before the link existed; it is repeated now that the mesh has
    // it.
    world.crowd.InitCrowdQueries(world.mesh.get(), 0.5f);
    int32_t handle = -1;
    ASSERT_TRUE(world.crowd.AddAgent(&handle, Vector3f(1.2f, 0, 0.5f),
                                     CrowdWorld::Params(UpdateFlagAutoTraverseLinks | UpdateFlagAvoidance)));
    const Vector3f target(4.5f, 0, 0.5f);
    world.crowd.RequestMoveTarget(handle, world.Nearest(target), target);
    // Another agent is on the link.
    world.crowd.AddLinkInUse(link);
    int32_t other = -1;
    ASSERT_TRUE(world.crowd.AddAgent(&other, Vector3f(3.6f, 0, 1.5f), CrowdWorld::Params(0)));
    // The second agent is put on the link by hand, which gives CompleteOffMeshLink a traversal to
    // end later.
    world.crowd.GetLinkTraversal(other).linkRef = link;
    world.crowd.GetAgent(other).state = kCrowdAgentStateOffMesh;
    // A quarter of a second in all; the link starts only 0.3 from the agent.
    for (int frame = 0; frame < 5; ++frame)
        world.crowd.UpdateCrowd(0.05f, nullptr);
    const CrowdAgent& agent = world.crowd.GetAgent(handle);
    EXPECT_EQ(agent.state, kCrowdAgentStateWaitingForOffMesh);
    EXPECT_EQ(agent.desiredSpeed, 0.0f);
    // Once free, the link is taken.
    world.crowd.CompleteOffMeshLink(other);
    // A single update has to take the agent from waiting to traversing.
    world.crowd.UpdateCrowd(0.05f, nullptr);
    EXPECT_EQ(world.crowd.GetAgent(handle).state, kCrowdAgentStateOffMesh);
    EXPECT_EQ(world.crowd.GetLinkTraversal(handle).linkRef, link);
}

TEST(Crowd, JobCountsAndZeroCellSizes)
{
    // Both arguments limit the result: 120 gives 2 with 3 but 1 with 0, and 5000 rises from 12 to
    // 16 as the second argument goes from 2 to 64.
    EXPECT_EQ(CrowdManager::ComputeJobCount(49, 15), 1);
    EXPECT_EQ(CrowdManager::ComputeJobCount(120, 3), 2);
    EXPECT_EQ(CrowdManager::ComputeJobCount(120, 0), 1);
    EXPECT_EQ(CrowdManager::ComputeJobCount(5000, 2), 12);
    EXPECT_EQ(CrowdManager::ComputeJobCount(5000, 64), 16);

    // Agents of radius 0 standing still: the grid's cells get a floor.
    CrowdWorld world(OpenFloor(4));
    CrowdAgentParams params = CrowdWorld::Params(UpdateFlagAvoidance);
    params.radius = 0.0f;
    int32_t a = -1, b = -1;
    ASSERT_TRUE(world.crowd.AddAgent(&a, Vector3f(1.5f, 0, 1.5f), params));
    ASSERT_TRUE(world.crowd.AddAgent(&b, Vector3f(1.5f, 0, 1.5f), params));
    world.crowd.UpdateCrowd(0.1f, nullptr);
    // Cells sized from a zero radius and zero speed would have no width, and the inverse would be
    // a division by zero.
    EXPECT_EQ(world.crowd.GetGrid().GetInverseCellWidth(), 1.0f / NeighbourGrid::kMinCellSize);
    // A NaN or infinity from two agents on the same point would show up here.
    EXPECT_TRUE(std::isfinite(world.crowd.GetAgent(a).position.x));
}
} // namespace crowd_tests
