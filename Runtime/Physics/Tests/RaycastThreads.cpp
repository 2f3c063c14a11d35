// Batches of the raycast service on four threads at once give the serial
// answers while the main thread moves one of their candidate colliders over
// and over (the moves wait for the batches' reads of the broadphase and the
// shapes' bounds). Built also for the thread sanitizer.

#include <atomic>
#include <thread>
#include <vector>

#include "Runtime/Core/Objects/ModuleRegistry.h"
#include "Runtime/Interfaces/RaycastInterface.h"
#include "Runtime/Physics/Tests/PhysicsTestFixture.h"

namespace raycast_threads_tests
{
using namespace physicstest;

TEST_F(PhysicsTest, BatchesOfFourThreadsAnswerAsOneWhileAColliderMoves)
{
    RaycastInterface* raycast = GetRaycastInterface();
    ASSERT_NE(raycast, nullptr);
    // 100 unit boxes in a row (all of them a batch's candidates), a segment
    // down through each.
    dynamic_array<BatchedRaycast> segments;
    for (int i = 0; i < 100; ++i)
    {
        const float x = float(i) * 2.0f;
        Add<BoxCollider>(NewObject("Box", Vector3f(x, 0, 0)));
        segments.push_back(BatchedRaycast {0u, {x, 2, 0}, {x, -2, 0}});
    }
    // One more segment, far from everything, widens the batch's box so that
    // the collider the main thread moves is among the candidates (its
    // bounds are read) while no segment reaches it.
    segments.push_back(BatchedRaycast {0u, {-10, 10, -10}, {-10, 10, 10}});
    BoxCollider& mover = Add<BoxCollider>(NewObject("Mover", Vector3f(0, 5, 5)));
    std::vector<BatchedRaycastResult> expected(segments.size());
    ASSERT_EQ(raycast->BatchIntersect(segments, expected.data(), -1, false), 100);
    for (int i = 0; i < 100; ++i)
        EXPECT_NEAR(expected[size_t(i)].hit.point[1], 0.5f, 1e-5f);

    std::atomic<int> mismatches {0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            std::vector<BatchedRaycastResult> mine(segments.size());
            for (int round = 0; round < 5; ++round)
            {
                const int count = raycast->BatchIntersect(segments, mine.data(), -1, false);
                if (count != 100)
                    ++mismatches;
                for (int i = 0; i < count && i < 100; ++i)
                    if (mine[size_t(i)].index != expected[size_t(i)].index ||
                        mine[size_t(i)].hit.collider != expected[size_t(i)].hit.collider ||
                        mine[size_t(i)].hit.point[1] != expected[size_t(i)].hit.point[1])
                        ++mismatches;
            }
        });
    Transform& moving = *mover.GetGameObject().QueryTransform();
    for (int moves = 0; moves < 200; ++moves)
        moving.SetPosition(Vector3f(float(moves % 7), 5, 5));
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches.load(), 0);
}
} // namespace raycast_threads_tests
