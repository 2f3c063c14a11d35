// A game of legacy animation played end to end: the writer makes its folder
// (clips as "asset AnimationClip" lines, the components as "animation"
// lines), the player runs it in batch mode with its script fixing frames of
// 0.1 s. The door's pose in chosen frames equals the one worked out here
// from the clips' keys:
//
// - "Open" (loop, 2 s) slides x from 0 to 2; played at tp, its time at t is
//   t - tp and its x that time.
// - "Swing" (loop, 1 s) moves z from 0 to 2 at y = 1 and turns from the
//   identity to (0, sin 45, 0, cos 45); linear keys interpolate each
//   component, and the rotation, animated by Swing alone, is written
//   normalised. The cross-fade starts after the frame tc, so at t the
//   weights are 1 - 2 (t - tc) and 2 (t - tc) and the position their sum.
//
// The events arrive once a lap, in order; the lift's once clip ends on its
// last key.

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Player/Tests/LitFrame/PlayedFrame.h"

namespace
{
struct Pose
{
    float t = NAN;
    float p[3] = {NAN, NAN, NAN};
    float q[4] = {NAN, NAN, NAN, NAN};
};

struct DoorLog
{
    float playedAt = NAN, crossFadedAt = NAN;
    std::vector<Pose> poses;
    std::vector<std::pair<std::string, float>> events;
    float lift[3] = {NAN, NAN, NAN};
};

DoorLog ReadDoorLog(const std::string& log)
{
    DoorLog door;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
    {
        std::istringstream words(line);
        std::string tag, kind;
        if (!(words >> tag >> kind) || tag != "Door:")
            continue;
        if (kind == "play")
            words >> door.playedAt;
        else if (kind == "crossfade")
            words >> door.crossFadedAt;
        else if (kind == "pose")
        {
            Pose pose;
            words >> pose.t >> pose.p[0] >> pose.p[1] >> pose.p[2] >> pose.q[0] >> pose.q[1] >> pose.q[2] >> pose.q[3];
            door.poses.push_back(pose);
        }
        else if (kind == "event")
        {
            std::string what;
            float t = NAN;
            words >> what >> t;
            door.events.emplace_back(what, t);
        }
        else if (kind == "lift")
            words >> door.lift[0] >> door.lift[1] >> door.lift[2];
    }
    return door;
}

double Repeat(double t, double length)
{
    return t - std::floor(t / length) * length;
}

// The pose the keys give at frame time t.
Pose Expected(double t, double tp, double tc)
{
    Pose pose;
    pose.t = float(t);
    const double openX = Repeat(t - tp, 2.0); // (0,0,0) at 0 to (2,0,0) at 2
    double openWeight = 1.0, swingWeight = 0.0;
    if (t > tc)
    {
        openWeight = std::max(0.0, 1.0 - 2.0 * (t - tc));
        swingWeight = std::min(1.0, 2.0 * (t - tc));
    }
    const double u = Repeat(t - tc, 1.0);
    const double swing[3] = {0.0, 1.0, 2.0 * u};
    const double open[3] = {openX, 0.0, 0.0};
    for (int i = 0; i < 3; ++i)
        pose.p[i] = float(openWeight * open[i] + swingWeight * swing[i]);
    if (swingWeight > 0.0)
    {
        const double s = 0.70710677;
        double q[4] = {0.0, s * u, 0.0, 1.0 + (s - 1.0) * u};
        const double length = std::sqrt(q[1] * q[1] + q[3] * q[3]);
        for (int i = 0; i < 4; ++i)
            pose.q[i] = float(q[i] / length);
    }
    else
    {
        const float identity[4] = {0, 0, 0, 1};
        std::copy(identity, identity + 4, pose.q);
    }
    return pose;
}
} // namespace

TEST(LegacyAnimationGameTest, TheDoorFollowsItsKeysThroughTheCrossFadeAndItsEventsArriveOnceALap)
{
    playedframe::GameFolder folder("legacy_animation_game");
    const std::string game = "product DoorGame\n"
                             "assembly DoorGame.dll\n"
                             "script DoorScript DoorGame.dll\n"
                             "scene mainData shared sharedassets0.assets\n"
                             "asset AnimationClip Open wrap loop\n"
                             "  curve position . 0 0 0 0  2 2 0 0\n"
                             "  event 0.5 Said string open-a\n"
                             "  event 1.2 Said string open-b\n"
                             "asset AnimationClip Swing wrap loop\n"
                             "  curve position . 0 0 1 0  1 0 1 2\n"
                             "  curve rotation . 0 0 0 0 1  1 0 0.70710677 0 0.70710677\n"
                             "  event 0.25 Said string swing\n"
                             "asset AnimationClip Rise wrap once\n"
                             "  curve position . 0 5 0 0  1 5 3 0\n"
                             "object Door\n"
                             "  animation Open Swing\n"
                             "  behaviour DoorScript\n"
                             "object Lift position 5 0 0\n"
                             "  animation Rise play\n";
    ASSERT_NO_FATAL_FAILURE(folder.WriteGame(game, {KAVIO_TEST_ENGINE_ASSEMBLY, KAVIO_TEST_DOOR_SCRIPTS},
                                             KAVIO_TEST_RUNTIME_LIBRARY, KAVIO_TEST_PLAYER,
                                             [](DataFolderDescription&) {}));
    ASSERT_EQ(folder.Play({"-batchmode"}), 0) << folder.Logs();
    const std::string log = folder.Logs();
    const DoorLog door = ReadDoorLog(log);
    ASSERT_FALSE(std::isnan(door.playedAt)) << log;
    ASSERT_FALSE(std::isnan(door.crossFadedAt)) << log;
    const double tp = door.playedAt, tc = door.crossFadedAt;
    // The capture frame rate fixes every frame after the first at 0.1 s.
    ASSERT_GT(door.poses.size(), 40u) << log;
    for (size_t i = 2; i < door.poses.size(); ++i)
        EXPECT_NEAR(door.poses[i].t - door.poses[i - 1].t, 0.1f, 1e-4f) << "frame " << i;

    // Before the fade, inside it, and on Swing alone; frames where Open
    // stops (its last sample carries it at a trace weight) are left out.
    int checked = 0;
    for (const Pose& pose : door.poses)
    {
        const double sinceFade = pose.t - tc;
        const bool chosen = (pose.t - tp > 0.25 && sinceFade < 0.05) || (sinceFade > 0.05 && sinceFade < 0.45) ||
                            sinceFade > 0.75;
        if (!chosen)
            continue;
        ++checked;
        const Pose expected = Expected(pose.t, tp, tc);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(pose.p[i], expected.p[i], 1e-5f) << "position " << i << " at " << pose.t;
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(pose.q[i], expected.q[i], 1e-5f) << "rotation " << i << " at " << pose.t;
    }
    EXPECT_GT(checked, 40) << log;

    // Open's two events in its one lap, then Swing's once in each of its laps.
    ASSERT_GE(door.events.size(), 3u) << log;
    EXPECT_EQ(door.events[0].first, "open-a");
    EXPECT_NEAR(door.events[0].second - tp, 0.5, 0.11);
    EXPECT_EQ(door.events[1].first, "open-b");
    EXPECT_NEAR(door.events[1].second - tp, 1.2, 0.11);
    const float last = door.poses.empty() ? 0.0f : door.poses.back().t;
    const int laps = int(std::floor(last - tc - 0.25 + 1e-4)) + 1;
    ASSERT_EQ(door.events.size(), size_t(2 + laps)) << log;
    for (int lap = 0; lap < laps; ++lap)
    {
        EXPECT_EQ(door.events[size_t(2 + lap)].first, "swing");
        EXPECT_NEAR(door.events[size_t(2 + lap)].second - tc, lap + 0.3, 0.11) << "lap " << lap;
    }

    EXPECT_NEAR(door.lift[0], 5.0f, 1e-5f) << log;
    EXPECT_NEAR(door.lift[1], 3.0f, 1e-5f);
    EXPECT_NEAR(door.lift[2], 0.0f, 1e-5f);
}
