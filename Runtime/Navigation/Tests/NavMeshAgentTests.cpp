// Agents on meshes made from test pictures: placement and its warnings, the
// guarded operations, walking a path to its end, turning, paused frames and
// layer costs. Expected positions are worked from the pictures' unit squares.

#include <cmath>

#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Navigation/Library/TiledNavMesh.h"
#include "Runtime/Navigation/Tests/HandTypedNavMesh.h"
#include "Runtime/Navigation/Tests/NavigationTestSupport.h"

namespace navtest
{
namespace
{
// A 10 x 10 floor with a wall over columns 4 and 5 from z 0 to 7: the way
// from the left half to the right goes round the wall's end at z = 7.
NavTest::TileRecipe FloorWithWall()
{
    NavTest::TileRecipe recipe;
    for (int z = 0; z < 10; ++z)
        recipe.rows.push_back(z < 7 ? "....##...." : "..........");
    return recipe;
}

float YawDegreesOf(Component& component)
{
    return QuaternionToEuler(component.GetGameObject().QueryTransform()->GetRotation()).y * 180.0f / 3.14159265f;
}
} // namespace

class NavMeshAgentTest : public NavigationTest
{
};

TEST_F(NavMeshAgentTest, AnAgentWithoutAMeshOrTooFarFromItWarnsAndItsGuardedCallsReport)
{
    NavMeshAgent& lost = NewAgent("Lost", Vector3f(1.0f, 0.0f, 1.0f));
    EXPECT_FALSE(lost.IsPlaced());
    EXPECT_EQ(m_Log.Count("Failed to create agent because there is no valid NavMesh"), 1u);
    lost.Move(Vector3f(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(m_Log.Count("\"Move\" can only be called on an active agent that has been placed on a NavMesh."), 1u);
    EXPECT_FALSE(lost.SetDestination(Vector3f(2.0f, 0.0f, 2.0f)));
    EXPECT_EQ(m_Log.Count("\"SetDestination\" can only be called on an active agent that has been placed on a NavMesh."), 1u);
    EXPECT_EQ(lost.GetRemainingDistance(), std::numeric_limits<float>::infinity());
    // The neutral reads of an unplaced agent.
    EXPECT_EQ(lost.GetVelocity(), Vector3f(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(lost.GetDesiredVelocity(), Vector3f(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(lost.GetPathEndPosition(), Vector3f(1.0f, 0.0f, 1.0f));
    EXPECT_EQ(lost.GetPathStatus(), NavMeshPath::kPathInvalid);
    EXPECT_FALSE(lost.HasPath());

    // The mesh load places the listed agent.
    LoadScene(SingleTileSet(FloorWithWall(), 10.0f));
    EXPECT_TRUE(lost.IsPlaced());

    // The search box is 2, 1.5 and 2 times ten agent radii (0.25): 5, 3.75, 5.
    NavMeshAgent& high = NewAgent("High", Vector3f(1.0f, 3.8f, 1.0f));
    EXPECT_FALSE(high.IsPlaced());
    EXPECT_EQ(m_Log.Count("Failed to create agent because it is not close enough to the NavMesh"), 1u);
    NavMeshAgent& near = NewAgent("Near", Vector3f(1.0f, 3.7f, 1.0f));
    EXPECT_TRUE(near.IsPlaced());
}

TEST_F(NavMeshAgentTest, ABlobThatFailsToLoadLeavesNoRuntimeObjectsAndAgentsFindNoMesh)
{
    std::vector<uint8_t> blob = SingleTileSet(FloorWithWall(), 10.0f);
    blob[40 + 8] ^= 0xff; // the tile's magic
    NavMesh& mesh = LoadScene(blob);
    EXPECT_EQ(m_Log.Count("Creating NavMesh failed"), 1u);
    EXPECT_EQ(mesh.GetTiledNavMesh(), nullptr);
    EXPECT_EQ(mesh.GetNavMeshQuery(), nullptr);
    EXPECT_EQ(Manager().GetCrowd(), nullptr);
    NewAgent("Walker", Vector3f(1.0f, 0.0f, 1.0f));
    EXPECT_EQ(m_Log.Count("Failed to create agent because there is no valid NavMesh"), 1u);

    // Empty data and a set of no tiles: no objects and no message.
    NavMesh& empty = LoadScene({});
    EXPECT_EQ(empty.GetTiledNavMesh(), nullptr);
    NavMesh& none = LoadScene(BuildSet({}, 10.0f, 4, 1024));
    EXPECT_EQ(none.GetTiledNavMesh(), nullptr);
    EXPECT_EQ(m_Log.Count("Creating NavMesh failed"), 1u);
}

TEST_F(NavMeshAgentTest, SetDestinationWalksRoundTheWallAndStopsAtTheTarget)
{
    LoadScene(HandTypedWallSet(false));
    NavMeshAgent& agent = NewAgent("Walker", Vector3f(1.0f, 0.0f, 1.0f));
    ASSERT_TRUE(agent.IsPlaced());
    agent.SetObstacleAvoidanceType(0);
    agent.SetSpeed(2.0f);
    agent.SetAcceleration(1000.0f);
    ASSERT_TRUE(agent.SetDestination(Vector3f(9.0f, 0.0f, 1.0f)));

    // The corners of the string-pulled path: the wall's two end corners.
    NavMeshPath path;
    ASSERT_GT(GetSceneNavMesh()->CalculatePolygonPath(path, Vector3f(1.0f, 0.0f, 1.0f), Vector3f(9.0f, 0.0f, 1.0f),
                                                      QueryFilter()),
              0);
    Vector3f corners[8];
    const int cornerCount = GetSceneNavMesh()->CalculatePathCorners(path, corners, 8);
    ASSERT_EQ(cornerCount, 4);
    const Vector3f expected[4] = {{1, 0, 1}, {4, 0, 7}, {6, 0, 7}, {9, 0, 1}};
    for (int i = 0; i < 4; ++i)
        EXPECT_LT(Magnitude(corners[i] - expected[i]), 1e-3f) << i;
    // A buffer too small gives no corners at all.
    EXPECT_EQ(GetSceneNavMesh()->CalculatePathCorners(path, corners, 3), 0);

    // At 2 units a second and 50 frames a second each frame moves at most
    // 0.04; the path is 6.708 + 2 + 6.708 long.
    const float dt = 0.02f;
    float previous = std::numeric_limits<float>::infinity();
    float nearest[2] = {1e9f, 1e9f};
    int frames = 0;
    for (; frames < 1000; ++frames)
    {
        Manager().Update(dt);
        const Vector3f p = PositionOf(agent);
        nearest[0] = std::min(nearest[0], Magnitude(p - expected[1]));
        nearest[1] = std::min(nearest[1], Magnitude(p - expected[2]));
        const float remaining = agent.GetRemainingDistance();
        EXPECT_LE(remaining, previous + 1e-4f) << frames;
        previous = remaining;
        if (remaining == 0.0f && Magnitude(p - expected[3]) < 1e-3f)
            break;
    }
    EXPECT_LT(frames, 1000);
    EXPECT_LT(nearest[0], 2.0f * dt + 1e-3f);
    EXPECT_LT(nearest[1], 2.0f * dt + 1e-3f);
    EXPECT_LT(Magnitude(PositionOf(agent) - expected[3]), 1e-3f);
    // 15.416 units at 2 a second are 385 frames; auto braking then takes the
    // last unit (two radii) at constant deceleration, in twice the time (25
    // frames more), and the path arrives a frame or two after the request.
    EXPECT_NEAR(float(frames), 15.416f / (2.0f * dt) + 25.0f, 6.0f);
    EXPECT_EQ(agent.GetRemainingDistance(), 0.0f);
}

TEST_F(NavMeshAgentTest, TurnsAreLimitedToTheAngularSpeedAndAPausedFrameMovesNothing)
{
    LoadScene(SingleTileSet(FloorWithWall(), 10.0f));
    NavMeshAgent& agent = NewAgent("Turner", Vector3f(1.0f, 0.0f, 1.0f));
    agent.SetAngularSpeed(90.0f);
    agent.SetAcceleration(1000.0f);
    // Facing +z (yaw 0); the target lies along +x, 90 degrees to the right.
    ASSERT_TRUE(agent.SetDestination(Vector3f(3.0f, 0.0f, 1.0f)));
    Manager().Update(0.0f);
    EXPECT_EQ(PositionOf(agent), Vector3f(1.0f, 0.0f, 1.0f));
    EXPECT_NEAR(YawDegreesOf(agent), 0.0f, 1e-4f);
    Manager().Update(0.1f); // the path arrives
    Manager().Update(0.1f);
    Manager().Update(0.1f);
    // Three frames of 0.1 s at 90 degrees a second: at most 27 degrees.
    const float yaw = YawDegreesOf(agent);
    EXPECT_GT(yaw, 0.0f);
    EXPECT_LE(yaw, 27.0f + 1e-3f);
    const Vector3f before = PositionOf(agent);
    Frames(5, 0.0f);
    EXPECT_EQ(PositionOf(agent), before);
    EXPECT_EQ(YawDegreesOf(agent), yaw);
}

TEST_F(NavMeshAgentTest, LayerCostsComeFromTheLayersAndOutOfRangeIndexesReport)
{
    EXPECT_EQ(m_Layers->GetNavMeshLayerFromName("Jump"), 2);
    EXPECT_EQ(m_Layers->GetNavMeshLayerFromName("Jum"), -1);
    EXPECT_EQ(m_Layers->GetNavMeshLayerFromName(""), 3);
    EXPECT_EQ(m_Layers->GetLayerCost(unsigned(-1)), 0.0f);
    EXPECT_EQ(m_Log.Count("Index out of bounds"), 1u);

    // Columns 1 to 3 are layer 2 ("Jump") for z 0 and 1; row 2 goes round.
    // Straight across costs about 1 + 3 x cost, round about 8.
    NavTest::TileRecipe recipe;
    recipe.rows = {".222.", ".222.", "....."};
    LoadScene(SingleTileSet(recipe, 5.0f));
    NavMeshAgent& early = NewAgent("Early", Vector3f(0.5f, 0.0f, 0.5f));
    EXPECT_EQ(early.GetLayerCost(2), 2.0f);
    EXPECT_EQ(early.GetLayerCost(32), 0.0f);
    EXPECT_EQ(m_Log.Count("Index out of bounds"), 2u);

    auto crossesJump = [&](NavMeshAgent& agent) {
        agent.SetDestination(Vector3f(4.5f, 0.0f, 0.5f));
        Frames(2, 0.02f);
        const AgentCorridor& corridor = Manager().GetCrowd()->GetAgent(agent.GetCrowdHandle()).corridor;
        bool jump = false;
        for (int i = 0; i < corridor.GetPathCount(); ++i)
        {
            const NavMeshTile* tile = nullptr;
            const NavMeshPolygon* poly = nullptr;
            Manager().GetTiledNavMesh()->GetTileAndPolyByRef(corridor.GetPath()[i], &tile, &poly);
            jump = jump || poly->GetArea() == 2;
        }
        return jump;
    };
    EXPECT_TRUE(crossesJump(early));
    m_Layers->SetLayerCost(2, 5.0f);
    NavMeshAgent& late = NewAgent("Late", Vector3f(0.5f, 0.0f, 0.5f));
    EXPECT_EQ(early.GetLayerCost(2), 5.0f);
    EXPECT_EQ(late.GetLayerCost(2), 5.0f);
    early.Warp(Vector3f(0.5f, 0.0f, 0.5f));
    EXPECT_FALSE(crossesJump(early));
    EXPECT_FALSE(crossesJump(late));
}
} // namespace navtest
