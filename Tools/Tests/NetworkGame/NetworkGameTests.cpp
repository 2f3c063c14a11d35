// Two player processes of one game over 127.0.0.1: a data folder made by
// the data-folder writer's own tool from Game.txt with the scripts of
// Scripts/, played twice side by side in batch mode, once as the server
// (which takes a port the kernel chooses and writes it to a file) and once
// as the client. Each script logs the network events and queries it sees;
// the test reads both logs.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Player/Tests/Main/PlayerChildProcess.h"

namespace networkgame
{
namespace fs = std::filesystem;

// Gives an empty string when the file cannot be opened, so a missing log or output file shows up
// as a failed comparison or an empty failure message, not as an exception.
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Splits on newlines and drops them: "a\nb\n" gives two entries, with no empty one at the end, and
// a last line without a newline is still kept.
std::vector<std::string> Lines(const fs::path& path)
{
    std::vector<std::string> lines;
    std::istringstream log(ReadFile(path));
    for (std::string line; std::getline(log, line);)
        lines.push_back(line);
    return lines;
}

// The writer and both players run once for the whole suite; the tests then compare the captured
// logs and change nothing, so they can run in either order.
class NetworkGame : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        const char* tmp = std::getenv("TMPDIR");
        s_Root = fs::path(tmp && *tmp ? tmp : "/tmp") / "network_game";
        // Clears what an interrupted run may have left. An old port.txt could give the client a
        // stale port, and copy_file below fails if its target already exists.
        fs::remove_all(s_Root);
        fs::create_directories(s_Root);
        unsetenv("KAVIO_LOG_FILE");

        PlayerChildProcess writer;
        writer.words = {KAVIO_TEST_DATA_FOLDER_WRITER, (s_Root / "Data").string(), "--game", KAVIO_TEST_GAME_DESCRIPTION,
                        "--scripting-runtime", KAVIO_TEST_RUNTIME_LIBRARY, "--managed", KAVIO_TEST_ENGINE_ASSEMBLY,
                        "--managed", KAVIO_TEST_GAME_ASSEMBLY};
        writer.environment = EnvironmentWith(OwnFolderVariables(s_Root / "writer"));
        writer.folder = s_Root;
        writer.output = s_Root / "writer_output.txt";
        s_Written = writer.Run() == 0;
        // The players cannot run without the data folder. Their exit codes stay at -1, and SetUp
        // reports the writer's output first.
        if (!s_Written)
            return;
        fs::copy_file(KAVIO_TEST_PLAYER, s_Root / "KavioPlayer");
        const fs::path portFile = s_Root / "port.txt";
        // Builds one player's run from its role, which names its log, output file and own folder:
        // "server" gives server_log.txt, server_output.txt and server. Both roles get the same
        // port file path, since that is how the port passes between them.
        auto player = [&](const std::string& role)
        {
            PlayerChildProcess run;
            run.words = {(s_Root / "KavioPlayer").string(), "-batchmode", "-logfile",
                         (s_Root / (role + "_log.txt")).string()};
            std::vector<std::string> variables = OwnFolderVariables(s_Root / role);
            variables.push_back("NETWORK_ROLE=" + role);
            variables.push_back("NETWORK_PORT_FILE=" + portFile.string());
            run.environment = EnvironmentWith(variables);
            run.folder = s_Root;
            run.output = s_Root / (role + "_output.txt");
            run.timeoutSeconds = 120;
            return run;
        };
        const PlayerChildProcess server = player("server"), client = player("client");
        // Run blocks until its process ends, and the two players need each other alive, so each
        // gets a thread. Each thread writes its own exit code, and both are joined before the
        // codes or logs are read.
        std::thread serverThread([&] { s_ServerExit = server.Run(); });
        std::thread clientThread([&] { s_ClientExit = client.Run(); });
        serverThread.join();
        clientThread.join();
        s_Server = Lines(s_Root / "server_log.txt");
        s_Client = Lines(s_Root / "client_log.txt");
    }
    static void TearDownTestSuite() { fs::remove_all(s_Root); }

    // A failed assertion here keeps the test body from running, so a broken run shows the child's
    // output instead of a log mismatch.
    void SetUp() override
    {
        ASSERT_TRUE(s_Written) << ReadFile(s_Root / "writer_output.txt");
        ASSERT_EQ(s_ServerExit, 0) << ReadFile(s_Root / "server_output.txt");
        ASSERT_EQ(s_ClientExit, 0) << ReadFile(s_Root / "client_output.txt");
    }

    // The lines of a log that begin with the prefix, in order.
    static std::vector<std::string> LinesOf(const std::vector<std::string>& log, const std::string& prefix)
    {
        std::vector<std::string> lines;
        for (const std::string& line : log)
            if (line.rfind(prefix, 0) == 0)
                lines.push_back(line);
        return lines;
    }

    // Static because googletest builds a new fixture object for each test, while these results
    // must outlast SetUpTestSuite.
    static fs::path s_Root;
    static bool s_Written;
    static int s_ServerExit, s_ClientExit;
    static std::vector<std::string> s_Server, s_Client;
};
fs::path NetworkGame::s_Root;
bool NetworkGame::s_Written = false;
// Starts at a value SetUp rejects, so a player that never ran cannot pass for a clean exit of 0.
int NetworkGame::s_ServerExit = -1;
int NetworkGame::s_ClientExit = -1;
std::vector<std::string> NetworkGame::s_Server, NetworkGame::s_Client;

// Compares the whole filtered list, so a missing, extra or reordered "server: " line fails; lines
// with other prefixes are ignored. The connection count is still 1 inside OnPlayerDisconnected.
TEST_F(NetworkGame, TheServerStartsSeesItsClientAndItsEventsInOrder)
{
    EXPECT_EQ(LinesOf(s_Server, "server: "),
              (std::vector<std::string> {
                  "server: peer type Disconnected, player -1, unassigned AllocatedID: 0",
                  "server: OnServerInitialized 0",
                  "server: InitializeServer NoError, is server True",
                  "server: OnPlayerConnected 1, connections 1, first view id AllocatedID: 1 mine True, guid known True, "
                  "address 127.0.0.1",
                  "server: OnPlayerDisconnected 1, connections 1",
                  "server: OnDisconnectedFromServer Disconnected, peer type Server",
              }));
}

// The player number 1 matches the one the server logs on connecting, while the first view id is 50
// here and 1 there. The peer type still reads Client during the disconnect event.
TEST_F(NetworkGame, TheClientConnectsGetsItsBatchesAndDisconnectRaises19OnItsSide)
{
    EXPECT_EQ(LinesOf(s_Client, "client: "),
              (std::vector<std::string> {
                  "client: peer type Disconnected, player -1, unassigned AllocatedID: 0",
                  "client: Connect NoError",
                  "client: OnConnectedToServer as player 1, is client True, first view id AllocatedID: 50 owner 1, "
                  "server port known True",
                  "client: disconnecting",
                  "client: OnDisconnectedFromServer Disconnected, peer type Client",
              }));
}
} // namespace networkgame
