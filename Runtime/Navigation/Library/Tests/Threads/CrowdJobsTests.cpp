// The crowd's phases on the job scheduler's worker threads: results do not
// depend on the number of workers, and the work is split as specified.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "Runtime/Core/Threads/JobScheduler.h"
#include "Runtime/Navigation/Library/CrowdManager.h"
#include "Runtime/Navigation/Library/Tests/NavTestTiles.h"

namespace crowd_jobs_tests
{
// Runs one crowd simulation with different numbers of worker threads and compares the outcomes.
// RunCrowd replaces the job scheduler, sends the agents across a walled square for 40 frames and
// returns a Snapshot of their motion and of the last update's job count. The scheduler has to
// exist before the crowd updates and is destroyed at the end, so each run starts afresh.
struct Snapshot
{
    std::vector<float> values;
    int jobs = 0;
};

Snapshot RunCrowd(int workers, int agents)
{
    DestroyJobScheduler();
    CreateJobScheduler(workers);
    NavTest::TileRecipe tile;
    tile.rows.assign(24, std::string(24, '.'));
    for (int j = 8; j < 16; ++j)
        tile.rows[size_t(j)][12] = '#';
    std::unique_ptr<TiledNavMesh, NavTest::MeshDeleter> mesh(NavTest::MakeMesh({tile}, 24.0f));
    Snapshot snapshot;
    {
        // This inner scope ends the crowd before the scheduler is destroyed and while the mesh is
        // still alive.
        CrowdManager crowd;
        EXPECT_TRUE(crowd.Init(4, 100));
        EXPECT_TRUE(crowd.InitCrowdQueries(mesh.get(), 0.5f));
        std::vector<int32_t> handles(size_t(agents), -1);
        QueryFilter filter;
        for (int i = 0; i < agents; ++i)
        {
            CrowdAgentParams p {};
            p.radius = 0.3f;
            p.height = 2.0f;
            p.maxAcceleration = 8.0f;
            p.maxSpeed = 1.5f + 0.01f * float(i % 7);
            p.avoidancePriority = 50 + i % 3;
            p.updateFlags = UpdateFlagAvoidance | UpdateFlagAutoBraking;
            p.avoidanceType = uint8_t(i % 5);
            p.includeMask = 0xffffffffu;
            const Vector3f start(0.5f + float(i % 10) * 0.9f, 0, 0.5f + float(i / 10) * 1.1f);
            EXPECT_TRUE(crowd.AddAgent(&handles[size_t(i)], start, p));
            // Targets mirror the starts: agent 0 goes from (0.5, 0.5) to (23.5, 23), so the agents
            // head for the opposite corner past the wall at x = 12.
            const Vector3f target(23.5f - float(i % 10) * 0.9f, 0, 23.0f - float(i / 10) * 1.1f);
            PolygonRef ref = 0;
            crowd.GetNavMeshQuery()->FindNearestPoly(target, Vector3f(0.5f, 1, 0.5f), &filter, &ref, nullptr);
            crowd.RequestMoveTarget(handles[size_t(i)], ref, target);
        }
        for (int frame = 0; frame < 40; ++frame)
            crowd.UpdateCrowd(1.0f / 30.0f, nullptr);
        snapshot.jobs = crowd.GetLastJobCount();
        for (int i = 0; i < agents; ++i)
        {
            const CrowdAgent& a = crowd.GetAgent(handles[size_t(i)]);
            for (const Vector3f* v : {&a.position, &a.velocity, &a.desiredVelocity})
                snapshot.values.insert(snapshot.values.end(), {v->x, v->y, v->z});
        }
    }
    DestroyJobScheduler();
    return snapshot;
}

TEST(CrowdJobs, TwoHundredAgentsAlikeOnAnyWorkerCount)
{
    const Snapshot inline0 = RunCrowd(0, 200);
    const Snapshot seven = RunCrowd(7, 200);
    EXPECT_EQ(inline0.jobs, 1);
    EXPECT_EQ(seven.jobs, 4);
    ASSERT_EQ(inline0.values.size(), seven.values.size());
    // Compares bits, not values: even 0 against -0 would fail.
    EXPECT_EQ(std::memcmp(inline0.values.data(), seven.values.data(), inline0.values.size() * sizeof(float)), 0);
}

TEST(CrowdJobs, JobSplit)
{
    // 49 agents stay in one job although 15 workers are available, so here the agent count sets
    // the limit.
    EXPECT_EQ(RunCrowd(15, 49).jobs, 1);
    EXPECT_EQ(RunCrowd(3, 120).jobs, 2);
}
} // namespace crowd_jobs_tests
