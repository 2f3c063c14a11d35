// Three player processes of one game over 127.0.0.1, in batch mode: a data
// folder made by the data-folder writer's own tool from Game.txt (network
// views on a ship and a scoreboard) with the scripts of Scripts/. The server
// moves the ship and sends numbered calls, the first client relays calls to
// the late one through the server, and the late one joins after the calls
// were made. Each script logs what it sees; the test reads the three logs.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Player/Tests/Main/PlayerChildProcess.h"

namespace networkviewsgame
{
namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> Lines(const fs::path& path)
{
    std::vector<std::string> lines;
    std::istringstream log(ReadFile(path));
    for (std::string line; std::getline(log, line);)
        lines.push_back(line);
    return lines;
}

class NetworkViewsGame : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        const char* tmp = std::getenv("TMPDIR");
        s_Root = fs::path(tmp && *tmp ? tmp : "/tmp") / "network_views_game";
        fs::remove_all(s_Root);
        fs::create_directories(s_Root / "net");
        unsetenv("KAVIO_LOG_FILE");

        PlayerChildProcess writer;
        writer.words = {KAVIO_TEST_DATA_FOLDER_WRITER, (s_Root / "Data").string(), "--game", KAVIO_TEST_GAME_DESCRIPTION,
                        "--scripting-runtime", KAVIO_TEST_RUNTIME_LIBRARY, "--managed", KAVIO_TEST_ENGINE_ASSEMBLY,
                        "--managed", KAVIO_TEST_GAME_ASSEMBLY};
        writer.environment = EnvironmentWith(OwnFolderVariables(s_Root / "writer"));
        writer.folder = s_Root;
        writer.output = s_Root / "writer_output.txt";
        s_Written = writer.Run() == 0;
        if (!s_Written)
            return;
        fs::copy_file(KAVIO_TEST_PLAYER, s_Root / "KavioPlayer");
        auto player = [&](const std::string& role)
        {
            PlayerChildProcess run;
            run.words = {(s_Root / "KavioPlayer").string(), "-batchmode", "-logfile",
                         (s_Root / (role + "_log.txt")).string()};
            std::vector<std::string> variables = OwnFolderVariables(s_Root / role);
            variables.push_back("NETWORK_ROLE=" + role);
            variables.push_back("NETWORK_FOLDER=" + (s_Root / "net").string());
            run.environment = EnvironmentWith(variables);
            run.folder = s_Root;
            run.output = s_Root / (role + "_output.txt");
            run.timeoutSeconds = 120;
            return run;
        };
        const std::vector<std::string> roles = {"server", "first", "late"};
        std::vector<PlayerChildProcess> runs;
        for (const std::string& role : roles)
            runs.push_back(player(role));
        std::vector<std::thread> threads;
        for (size_t i = 0; i < runs.size(); ++i)
            threads.emplace_back([&, i] { s_Exit[i] = runs[i].Run(); });
        for (std::thread& thread : threads)
            thread.join();
        for (size_t i = 0; i < roles.size(); ++i)
            s_Logs[i] = Lines(s_Root / (roles[i] + "_log.txt"));
    }
    static void TearDownTestSuite() { fs::remove_all(s_Root); }

    void SetUp() override
    {
        ASSERT_TRUE(s_Written) << ReadFile(s_Root / "writer_output.txt");
        for (const char* role : {"server", "first", "late"})
        {
            const size_t i = Index(role);
            ASSERT_EQ(s_Exit[i], 0) << ReadFile(s_Root / (std::string(role) + "_output.txt"));
        }
    }

    static size_t Index(const std::string& role) { return role == "server" ? 0 : role == "first" ? 1 : 2; }

    // The role's own lines ("role: ..."), in order.
    static std::vector<std::string> Said(const std::string& role)
    {
        std::vector<std::string> lines;
        for (const std::string& line : s_Logs[Index(role)])
            if (line.rfind(role + ": ", 0) == 0)
                lines.push_back(line.substr(role.size() + 2));
        return lines;
    }
    // The expected lines appear in this order (other lines may come between).
    static ::testing::AssertionResult SaysInOrder(const std::string& role, const std::vector<std::string>& expected)
    {
        const std::vector<std::string> said = Said(role);
        size_t at = 0;
        for (const std::string& line : expected)
        {
            const auto found = std::find(said.begin() + long(at), said.end(), line);
            if (found == said.end())
            {
                std::string all;
                for (const std::string& s : said)
                    all += "\n  " + s;
                return ::testing::AssertionFailure() << role << " did not say \"" << line << "\" in order; said:" << all;
            }
            at = size_t(found - said.begin()) + 1;
        }
        return ::testing::AssertionSuccess();
    }
    static bool SaidStarting(const std::string& role, const std::string& prefix)
    {
        for (const std::string& line : Said(role))
            if (line.rfind(prefix, 0) == 0)
                return true;
        return false;
    }

    static fs::path s_Root;
    static bool s_Written;
    static int s_Exit[3];
    static std::vector<std::string> s_Logs[3];
};
fs::path NetworkViewsGame::s_Root;
bool NetworkViewsGame::s_Written = false;
int NetworkViewsGame::s_Exit[3] = {-1, -1, -1};
std::vector<std::string> NetworkViewsGame::s_Logs[3];

TEST_F(NetworkViewsGame, TheServerOwnsTheSceneViewsAndRunsNoRelayedCall)
{
    EXPECT_TRUE(SaysInOrder("server", {"InitializeServer NoError, view SceneID: 1 Level Prefix: 0 mine True",
                                       "OnPlayerConnected 1", "Instantiate Rocket(Clone) view AllocatedID: 1 mine True",
                                       "FirstDone from 1", "OnPlayerConnected 2"}));
    EXPECT_FALSE(SaidStarting("server", "Relay")) << "a call for player 2 only passes through the server";
    EXPECT_FALSE(SaidStarting("server", "Count")) << "RPCMode.Others leaves the caller out";
}

// The whole log of a role holds the line (engine messages among them).
static bool LogHas(const std::vector<std::string>& log, const std::string& line)
{
    return std::find(log.begin(), log.end(), line) != log.end();
}

TEST_F(NetworkViewsGame, ArgumentsOfEveryKindArriveAndTheRulesHold)
{
    // bool, int, float, string, NetworkPlayer, NetworkViewID, Vector3,
    // Quaternion, int[], Vector3[], byte[], an empty NetworkViewID[].
    EXPECT_TRUE(SaysInOrder("first", {"Types True -7 2.5 text 1 SceneID: 1 Level Prefix: 0 1,2,3 0.5,1 3:456 9 200,1 0"}));
    EXPECT_TRUE(SaysInOrder("server", {"Text of 4096 characters"})) << "mode All runs on the caller too, cut";
    EXPECT_TRUE(SaysInOrder("first", {"Text of 4096 characters"}));
    EXPECT_TRUE(LogHas(s_Logs[0], "Strings sent via RPC calls may not be larger than 4096 UTF8 characters"));
    EXPECT_TRUE(LogHas(s_Logs[0], "Sending RPC failed because 'Names' parameter 0 (String[]) is not supported."));
    EXPECT_FALSE(SaidStarting("first", "Names")) << "string arrays are refused";
    EXPECT_TRUE(LogHas(s_Logs[0], "Sending RPC 'Types' failed because the number of supplied parameters doesn't "
                                  "match the rpc declaration. Expected 12 but got 2 parameters."));
    EXPECT_TRUE(LogHas(s_Logs[0], "Sending RPC failed because 'Count' parameter 0 didn't match the RPC declaration. "
                                  "Expected 'Int32' but got 'String'"));
    const std::vector<std::string> first = Said("first");
    EXPECT_EQ(std::count_if(first.begin(), first.end(), [](const std::string& l) { return l.rfind("Types", 0) == 0; }),
              1) << "a call refused by its sender sends nothing";
    // Only the first script in component order runs a call.
    for (const auto& log : s_Logs)
        for (const std::string& line : log)
            EXPECT_NE(line.rfind("echo: ", 0), 0u) << line;
}

TEST_F(NetworkViewsGame, TheBindingsConvertAndGuard)
{
    EXPECT_TRUE(SaysInOrder("server", {"ship observes Transform, ReliableDeltaCompressed, group 0; scoreboard "
                                       "observes Score"}));
    EXPECT_TRUE(LogHas(s_Logs[0], "Groups must be between 0 and 31."));
    EXPECT_TRUE(SaysInOrder("server", {"maxConnections after -1: 1"})) << "-1 stores the open count";
    EXPECT_TRUE(SaysInOrder("server", {"a BitStream without a packer: NullReferenceException CHECK_PTR"}));
    EXPECT_TRUE(LogHas(s_Logs[0], "score: Serializeb of 5 left 1"));
    EXPECT_TRUE(LogHas(s_Logs[1], "score: read the flag True"));
}

TEST_F(NetworkViewsGame, TheFirstClientFollowsTheShipAndGetsTheCallsInOrder)
{
    // The server's Network.Instantiate made the rocket here with the
    // server's view id; the ship's last move (10, 20), the scoreboard's 42
    // and the rocket's last place arrived as state before the calls; the
    // calls came 0 (buffered) then 1 to 100 in order.
    EXPECT_TRUE(SaysInOrder("first", {"Connect NoError",
                                      "OnConnectedToServer as 1, view SceneID: 1 Level Prefix: 0 mine False owner 0",
                                      "RocketIs AllocatedID: 1, found Rocket(Clone)",
                                      "Count 0 from 0, ship at 10 20, score 42",
                                      "Count 100 from 0, ship at 10 20, score 42", "rocket at 15", "LateIsIn 2"}));
    EXPECT_FALSE(SaidStarting("first", "Relay")) << "the relayed calls go to player 2 only";
    EXPECT_FALSE(SaidStarting("first", "Count 1 out of order")) << "no call out of order";
    for (const std::string& line : Said("first"))
        EXPECT_EQ(line.find("out of order"), std::string::npos) << line;
}

TEST_F(NetworkViewsGame, TheLateClientGetsTheBufferedCallThenTheInitialStateAndTheRelayedCalls)
{
    // The buffered instantiate and calls run before any state has come (the
    // ship still at its scene place); the initial state brings the ship, the
    // score and the rocket's place.
    EXPECT_TRUE(SaysInOrder("late", {"Connect NoError", "OnConnectedToServer as 2, view SceneID: 1 Level Prefix: 0 "
                                                        "mine False owner 0",
                                     "RocketIs AllocatedID: 1, found Rocket(Clone)",
                                     "Count 0 from 0, ship at 0 0, score 0", "Relay 1 n1 from 0, relay 1",
                                     "Relay 100 n100, relay 100", "finally ship at 10 20, score 42, rocket at 15"}));
    EXPECT_FALSE(SaidStarting("late", "LateIsIn")) << "a call to one player reaches that player only";
    for (const std::string& line : Said("late"))
        EXPECT_EQ(line.find("out of order"), std::string::npos) << line;
    EXPECT_FALSE(SaidStarting("late", "Count 1 ")) << "only the buffered call reaches a player who joins later";
}
} // namespace networkviewsgame
