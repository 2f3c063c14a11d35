// The 2D messages as a game's scripts receive them: a data folder made by
// the data-folder writer's own tool from Game.txt (rigidbody2d and
// collider2d lines) and the scripts in Scripts/, played by the player
// executable in batch mode; the scripts log what each message carried and
// the test reads the log. Expected values are worked from Game.txt's
// numbers: the two head-on boxes move at 3 and -1 units a second, so each
// sees a relative velocity of 4 against the other and a normal pointing
// from the other box toward itself.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Player/Tests/Main/PlayerChildProcess.h"

namespace physics2dgame
{
namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class Physics2DGame : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        const char* tmp = std::getenv("TMPDIR");
        s_Root = fs::path(tmp && *tmp ? tmp : "/tmp") / "physics2d_game";
        fs::remove_all(s_Root);
        fs::create_directories(s_Root);
        for (const char* variable : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "KAVIO_REGISTRY_DIR"})
            setenv(variable, (s_Root / "home").c_str(), 1);
        unsetenv("KAVIO_LOG_FILE");

        PlayerChildProcess writer;
        writer.words = {KAVIO_TEST_DATA_FOLDER_WRITER, (s_Root / "Data").string(), "--game", KAVIO_TEST_GAME_DESCRIPTION,
                        "--scripting-runtime", KAVIO_TEST_RUNTIME_LIBRARY, "--managed", KAVIO_TEST_ENGINE_ASSEMBLY,
                        "--managed", KAVIO_TEST_GAME_ASSEMBLY};
        writer.environment = EnvironmentWith({});
        writer.folder = s_Root;
        writer.output = s_Root / "writer_output.txt";
        s_Written = writer.Run() == 0;
        if (!s_Written)
            return;
        fs::copy_file(KAVIO_TEST_PLAYER, s_Root / "KavioPlayer");
        PlayerChildProcess player;
        player.words = {(s_Root / "KavioPlayer").string(), "-batchmode"};
        player.environment = EnvironmentWith({});
        player.folder = s_Root;
        player.output = s_Root / "player_output.txt";
        s_ExitCode = player.Run();
        std::istringstream log(ReadFile(s_Root / "Data" / "output_log.txt"));
        for (std::string line; std::getline(log, line);)
            s_Log.push_back(line);
    }
    static void TearDownTestSuite() { fs::remove_all(s_Root); }

    void SetUp() override
    {
        ASSERT_TRUE(s_Written) << ReadFile(s_Root / "writer_output.txt");
        ASSERT_EQ(s_ExitCode, 0) << ReadFile(s_Root / "player_output.txt");
    }

    // The log's lines that begin with the prefix.
    static std::vector<std::string> LinesOf(const std::string& prefix)
    {
        std::vector<std::string> lines;
        for (const std::string& line : s_Log)
            if (line.rfind(prefix, 0) == 0)
                lines.push_back(line);
        return lines;
    }
    static bool Has(const std::string& line) { return std::find(s_Log.begin(), s_Log.end(), line) != s_Log.end(); }

    static fs::path s_Root;
    static bool s_Written;
    static int s_ExitCode;
    static std::vector<std::string> s_Log;
};
fs::path Physics2DGame::s_Root;
bool Physics2DGame::s_Written = false;
int Physics2DGame::s_ExitCode = -1;
std::vector<std::string> Physics2DGame::s_Log;

TEST_F(Physics2DGame, ABoxRestingOnAnEdgeGetsEnterOnceThenStayInEveryStep)
{
    // Enter in the first step on both sides; the edge has no rigid body and
    // its normal points up toward the box; the box starts at rest.
    EXPECT_EQ(LinesOf("Box: OnCollisionEnter2D"),
              std::vector<std::string>({"Box: OnCollisionEnter2D from Floor at step 1, body none, normal (0.00, 1.00), "
                                        "relative (0.00, 0.00)"}));
    EXPECT_EQ(LinesOf("Floor: OnCollisionEnter2D"),
              std::vector<std::string>({"Floor: OnCollisionEnter2D from Box at step 1, body Box, normal (0.00, -1.00), "
                                        "relative (0.00, 0.00)"}));
    // Then a Stay in each of steps 2 to 169 (the summary is written in the
    // FixedUpdate of step 170, before its physics step), also while the box
    // sleeps on the static edge.
    EXPECT_TRUE(Has("Box: 168 stays from Floor, 10 of them in steps 151-160"));
    EXPECT_TRUE(Has("Box: sleeping True"));
    EXPECT_TRUE(LinesOf("Box: OnCollisionExit2D").empty());
}

TEST_F(Physics2DGame, EachSideOfACollisionSeesTheOthersBodyTheNormalTowardItselfAndItsRelativeVelocity)
{
    const std::vector<std::string> left = LinesOf("Left: OnCollisionEnter2D");
    const std::vector<std::string> right = LinesOf("Right: OnCollisionEnter2D");
    ASSERT_EQ(left.size(), 1u);
    ASSERT_EQ(right.size(), 1u);
    // The gap of 1 between their faces closes by 4 x 0.02 a step; the
    // collision pass at the start of a step sees the poses of the step
    // before: 0.04 after 12 steps (more than the two skins' 0.02), -0.04
    // after 13, so they first touch in step 14.
    EXPECT_EQ(left[0], "Left: OnCollisionEnter2D from Right at step 14, body Right, normal (-1.00, 0.00), relative (4.00, 0.00)");
    EXPECT_EQ(right[0], "Right: OnCollisionEnter2D from Left at step 14, body Left, normal (1.00, 0.00), relative (-4.00, 0.00)");
}

TEST_F(Physics2DGame, TwoSleepingBodiesGetNoStayButOneSleepingOnAStaticColliderDoes)
{
    EXPECT_TRUE(Has("Lower: sleeping True"));
    EXPECT_TRUE(Has("Upper: sleeping True"));
    // Steps 151-160, long after both fell asleep: the static ground's Stay
    // comes in each, the sleeping pair's in none.
    bool ground = false, pair = false;
    for (const std::string& line : LinesOf("Lower: "))
    {
        if (line.find(" stays from Ground, 10 of them in steps 151-160") != std::string::npos)
            ground = true;
        if (line.find(" stays from Upper, 0 of them in steps 151-160") != std::string::npos)
            pair = true;
    }
    EXPECT_TRUE(ground);
    EXPECT_TRUE(pair);
    for (const std::string& line : LinesOf("Upper: "))
        if (line.find(" stays from Lower") != std::string::npos)
            EXPECT_NE(line.find(", 0 of them in steps 151-160"), std::string::npos) << line;
}

TEST_F(Physics2DGame, DisablingACollidersSendsNoExit)
{
    EXPECT_TRUE(Has("Dropped: collider disabled at step 20"));
    EXPECT_EQ(LinesOf("Dropped: OnCollisionEnter2D").size(), 1u);
    EXPECT_TRUE(LinesOf("Dropped: OnCollisionExit2D").empty());
}

TEST_F(Physics2DGame, APairTouchingAndPartingWithinOneStepSendsNothing)
{
    // Put against the post in step 10, the fast box leaves it on its way to
    // the wall within that step: only the wall's Enter comes.
    const std::vector<std::string> enters = LinesOf("Fast: OnCollisionEnter2D");
    ASSERT_EQ(enters.size(), 1u);
    EXPECT_EQ(enters[0].rfind("Fast: OnCollisionEnter2D from Wall at step 10,", 0), 0u) << enters[0];
    for (const std::string& line : LinesOf("Fast: "))
        EXPECT_EQ(line.find("from Post"), std::string::npos) << line;
}

TEST_F(Physics2DGame, AOnePointEdgeIsRefusedWithItsMessageAndKeepsItsPoints)
{
    EXPECT_TRUE(Has("Invalid points assigned to 2D edge collider."));
    EXPECT_TRUE(Has("Floor: 2 points after a one-point assignment"));
}
// The ramp's corners (100, 0), (104, 0), (100, 2): its slope x + 2y = 104
// faces (1, 2) / sqrt 5 = (0.45, 0.89). A ray down from (101, 5) meets it at
// y = 1.5, 3.5 away (an infinite ray's fraction is the distance); a circle of
// 0.5 cast from (110, 0.5) toward -x stops when its centre is the library's
// target distance 0.5 + 0.01 - 0.015 from the slope: at x = 103 + 0.495 x
// sqrt 5 = 104.107, 5.893 along.
TEST_F(Physics2DGame, ScriptsQueryAPolygonOfTheirScene)
{
    EXPECT_TRUE(Has("Probe: ray hit Ramp at (101.00, 1.50), fraction 3.50, normal (0.45, 0.89)"));
    EXPECT_TRUE(Has("Probe: point in Ramp"));
    EXPECT_TRUE(Has("Probe: linecast from inside, 1 hit, fraction 0.00, normal (-1.00, 0.00)"));
    EXPECT_TRUE(Has("Probe: circle cast hit Ramp, fraction 5.89"));
}

// The hinge keeps the spun bar within its limits of 30 degrees (to within
// one) and the bar reaches them; the rope of 2 lets the weight fall from 1
// below its point to 2 below; the rod keeps the pushed car 3 from the
// trailer, written as a reference to the trailer's game object.
TEST_F(Physics2DGame, JointsWrittenByTheWriterHoldTheirBodies)
{
    EXPECT_TRUE(Has("Pendulum: within 31 degrees True, beyond 29 degrees True"));
    EXPECT_TRUE(Has("Weight: hangs at -2.0"));
    EXPECT_TRUE(Has("Car: 3.0 from the trailer, moved True"));
}
} // namespace physics2dgame
