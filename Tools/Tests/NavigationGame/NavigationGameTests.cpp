// Navigation as a game's scripts see it: a data folder made by the
// data-folder writer's own tool from Game.txt (an "asset NavMesh ... file"
// line naming a mesh typed here word by word, and a navmeshagent line),
// played by the player executable in batch mode at a capture frame rate of
// 50. The walker's agent goes from (1, 0, 1) to (9, 0, 1) round the end of
// a wall over x 4 to 6 and z 0 to 7: the string-pulled corners are the
// wall's end corners (4, 0, 7) and (6, 0, 7).

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Navigation/Tests/HandTypedNavMesh.h"
#include "Runtime/Player/Tests/Main/PlayerChildProcess.h"

namespace navigationgame
{
namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Point
{
    float x, y, z;
};

float Distance(const Point& a, const Point& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

class NavigationGame : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        const char* tmp = std::getenv("TMPDIR");
        s_Root = fs::path(tmp && *tmp ? tmp : "/tmp") / "navigation_game";
        fs::remove_all(s_Root);
        fs::create_directories(s_Root);
        for (const char* variable : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "KAVIO_REGISTRY_DIR"})
            setenv(variable, (s_Root / "home").c_str(), 1);
        unsetenv("KAVIO_LOG_FILE");
        fs::copy_file(KAVIO_TEST_GAME_DESCRIPTION, s_Root / "Game.txt");
        const navtest::Bytes blob = navtest::HandTypedWallSet(false);
        std::ofstream(s_Root / "Wall.navmesh", std::ios::binary).write(reinterpret_cast<const char*>(blob.data()),
                                                                         std::streamsize(blob.size()));

        PlayerChildProcess writer;
        writer.words = {KAVIO_TEST_DATA_FOLDER_WRITER, (s_Root / "Data").string(), "--game", (s_Root / "Game.txt").string(),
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
fs::path NavigationGame::s_Root;
bool NavigationGame::s_Written = false;
int NavigationGame::s_ExitCode = -1;
std::vector<std::string> NavigationGame::s_Log;

const Point kCorners[4] = {{1, 0, 1}, {4, 0, 7}, {6, 0, 7}, {9, 0, 1}};

TEST_F(NavigationGame, ThePathFromTheScriptHasTheWallsEndCorners)
{
    const std::vector<std::string> lines = LinesOf("Walker: path ");
    ASSERT_EQ(lines.size(), 1u);
    Point corners[6];
    int status = -1;
    char found[8] = {};
    const int read = std::sscanf(lines[0].c_str(),
                                 "Walker: path %7s status %d corners (%f %f %f) (%f %f %f) (%f %f %f) (%f %f %f)", found,
                                 &status, &corners[0].x, &corners[0].y, &corners[0].z, &corners[1].x, &corners[1].y,
                                 &corners[1].z, &corners[2].x, &corners[2].y, &corners[2].z, &corners[3].x, &corners[3].y,
                                 &corners[3].z);
    ASSERT_EQ(read, 14) << lines[0];
    EXPECT_STREQ(found, "True");
    EXPECT_EQ(status, 0);
    for (int i = 0; i < 4; ++i)
        EXPECT_LT(Distance(corners[i], kCorners[i]), 1e-3f) << i;
    EXPECT_TRUE(Has("Walker: destination True"));
}

// Each frame moves the agent at most speed x delta time = 2 x 0.02 = 0.04:
// the transform comes within that step of each corner (the crowd steers at
// a corner until it is passed, so it cannot land on it exactly) and stays
// within two steps of the path (a frame's corners are found from the
// position before its move, so the agent runs on past a corner for up to
// two frames), and stops at the target within 1e-3, auto braking bringing
// the remaining distance down to 0 without ever growing.
TEST_F(NavigationGame, TheAgentsTransformPassesTheCornersAndStopsAtTheTarget)
{
    const std::vector<std::string> lines = LinesOf("Walker: frame ");
    ASSERT_GT(lines.size(), 300u);
    const float step = 2.0f * 0.02f;
    float nearest[2] = {1e9f, 1e9f};
    float previous = 1e30f;
    Point last {};
    float lastRemaining = -1.0f;
    for (const std::string& line : lines)
    {
        int frame = 0;
        Point p {};
        char remainingText[32] = {};
        ASSERT_EQ(std::sscanf(line.c_str(), "Walker: frame %d at %f %f %f remaining %31s", &frame, &p.x, &p.y, &p.z,
                              remainingText),
                  5)
            << line;
        const float remaining = std::strtof(remainingText, nullptr);
        nearest[0] = std::min(nearest[0], Distance(p, kCorners[1]));
        nearest[1] = std::min(nearest[1], Distance(p, kCorners[2]));
        // On the polyline within one step.
        float offPath = 1e9f;
        for (int s = 0; s < 3; ++s)
        {
            const Point& a = kCorners[s];
            const Point& b = kCorners[s + 1];
            const float dx = b.x - a.x, dz = b.z - a.z;
            float t = ((p.x - a.x) * dx + (p.z - a.z) * dz) / (dx * dx + dz * dz);
            t = std::clamp(t, 0.0f, 1.0f);
            offPath = std::min(offPath, Distance(p, Point {a.x + t * dx, 0.0f, a.z + t * dz}));
        }
        EXPECT_LT(offPath, 2.0f * step + 1e-3f) << line;
        if (std::isfinite(remaining) && remaining >= 0.0f)
        {
            EXPECT_LE(remaining, previous + 1e-4f) << line;
            previous = remaining;
        }
        last = p;
        lastRemaining = remaining;
    }
    EXPECT_LT(nearest[0], step + 1e-3f);
    EXPECT_LT(nearest[1], step + 1e-3f);
    EXPECT_LT(Distance(last, kCorners[3]), 1e-3f);
    EXPECT_EQ(lastRemaining, 0.0f);
}

TEST_F(NavigationGame, WithoutAMeshTheScriptingApiAnswersNeutrallyAndANullPathRaises)
{
    EXPECT_TRUE(Has("Failed to create agent because there is no valid NavMesh"));
    EXPECT_TRUE(Has("Prober: sample False hit False distance Infinity position Infinity mask 0"));
    EXPECT_TRUE(Has("Prober: new path corners 0 status 2"));
    EXPECT_TRUE(Has("Prober: SetPath(null) raised NullReferenceException \"(null)\""));
    EXPECT_TRUE(Has("\"GetLayerCost\" can only be called on an active agent that has been placed on a NavMesh."));
    EXPECT_TRUE(Has("Prober: layer cost 0, Jump is 2"));
    // A null path never reaches the native path calculation.
    EXPECT_TRUE(Has("Prober: NavMesh.CalculatePathInternal(null) raised NullReferenceException \"(null)\""));
    EXPECT_TRUE(Has("Prober: NavMeshAgent.CalculatePathInternal(null) raised NullReferenceException \"(null)\""));
}
} // namespace navigationgame
