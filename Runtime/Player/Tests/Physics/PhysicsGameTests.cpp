// A game of falling bodies played end to end: the writer makes its folder
// ("physics", "rigidbody" and "constantforce" lines), the player runs it in
// batch mode, and the positions its script logs after 50 fixed steps of
// 0.02 s equal the hand values of the kit's integration (velocity, then
// position): y = y0 + a dt^2 n (n + 1) / 2, with a the gravity, plus F / m
// for the body a ConstantForce pushes, and no motion for a kinematic one.

#include <cmath>
#include <map>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "Runtime/Player/Tests/LitFrame/PlayedFrame.h"

namespace
{
struct Position
{
    float x = NAN, y = NAN, z = NAN;
};

std::map<std::string, Position> LoggedPositions(const std::string& log)
{
    std::map<std::string, Position> positions;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
    {
        std::istringstream words(line);
        std::string tag, name;
        Position p;
        if (words >> tag >> name >> p.x >> p.y >> p.z && tag == "PhysicsProbe:")
            positions[name] = p;
    }
    return positions;
}

float Moved(float y0, float acceleration, int n)
{
    return y0 + acceleration * 0.02f * 0.02f * float(n) * float(n + 1) / 2.0f;
}
} // namespace

TEST(PhysicsGameTest, FallingAndPushedBodiesLogTheirHandValues)
{
    playedframe::GameFolder folder("physics_game");
    // Gravity -10; the pushed body of 2 kg takes 30 N upwards: +5 in all.
    const std::string game = "product PhysicsGame\n"
                             "assembly PhysicsGame.dll\n"
                             "script PhysicsProbe PhysicsGame.dll\n"
                             "physics gravity 0 -10 0 ignore 8 9\n"
                             "scene mainData\n"
                             "object Faller position 0 100 0\n"
                             "  rigidbody\n"
                             "object Pushed position 5 100 0\n"
                             "  rigidbody mass 2\n"
                             "  constantforce force 0 30 0\n"
                             "object Still position -5 100 0\n"
                             "  rigidbody kinematic\n"
                             "object Probe\n"
                             "  behaviour PhysicsProbe\n";
    ASSERT_NO_FATAL_FAILURE(folder.WriteGame(game, {KAVIO_TEST_ENGINE_ASSEMBLY, KAVIO_TEST_PHYSICS_SCRIPTS},
                                             KAVIO_TEST_RUNTIME_LIBRARY, KAVIO_TEST_PLAYER,
                                             [](DataFolderDescription&) {}));
    ASSERT_EQ(folder.Play({"-batchmode"}), 0) << folder.Logs();
    const std::string log = folder.Logs();
    const std::map<std::string, Position> positions = LoggedPositions(log);
    ASSERT_EQ(positions.size(), 3u) << log;
    EXPECT_NEAR(positions.at("Faller").y, Moved(100.0f, -10.0f, 50), 1e-4f);
    EXPECT_EQ(positions.at("Faller").x, 0.0f);
    EXPECT_NEAR(positions.at("Pushed").y, Moved(100.0f, 5.0f, 50), 1e-4f);
    EXPECT_EQ(positions.at("Pushed").x, 5.0f);
    EXPECT_EQ(positions.at("Still").y, 100.0f);
    EXPECT_NE(log.find("PhysicsProbe: force 30"), std::string::npos) << log;
    // The material's setters, through the managed calls.
    EXPECT_NE(log.find("Physics material Springy cannot have bounciness = 1.500000"), std::string::npos) << log;
    EXPECT_NE(log.find("PhysicsProbe: material Springy 1 Multiply"), std::string::npos) << log;
}
