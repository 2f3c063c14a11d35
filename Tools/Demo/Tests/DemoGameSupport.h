#pragma once

// What the demo game's tests share: the lines its scripts log, its data
// folder made by the data-folder writer's own tool, and its screenshots
// decoded by a reader that is not the engine's.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Player/Tests/Main/PlayerChildProcess.h"

namespace demotest
{
namespace fs = std::filesystem;

// What the game's scripts log, in order (Tools/Demo/Scripts). From the
// controller's Start on, every frame is 1/20 s of game time; the first frame
// keeps the nominal step of 0.02 s and is at game time 0, so frame n is at
// (n - 1) / 20 s. The mover goes 2 units a second (0.04 in frame 1, 0.1 in
// every later one); the waiter's 530 ms end in frame 12 (0.55 s); the
// counter's calls are due at 0.22, 0.49 and 0.76 s (frames 6, 11 and 17, the
// fourth at 1.03 s never comes); the controller asks for the first level's
// screenshot at its 10th frame, loads level 1 at its 20th, asks for the
// second screenshot at its 30th and quits at its 40th; the crate's painter
// paints at the level's fifth frame (frame 25). From frame 40 on the
// controller plays the subsystems' levels (their own lines are checked by
// DemoLevelsTests.cpp): each loads in the frame after the previous level's
// last and reports in its own last frame, with its screenshot. "{RUN}" is
// the run's number.
inline const std::vector<std::string> kScriptLines = {
    "GameController: Awake in level 0",
    "GameController: Start, run {RUN}",
    "Waiter: waiting 530 ms at frame 1",
    "Mover: Start at x = 0 mm",
    "Counter: 1 at frame 6",
    "GameController: frame 10, screenshot Level0.png",
    "Mover: frame 10, x = 940 mm",
    "Counter: 2 at frame 11",
    "Waiter: done waiting at frame 12",
    "Counter: 3 at frame 17",
    "GameController: frame 20, loading level 1",
    "Mover: frame 20, x = 1940 mm",
    "Counter: destroyed after 3 counts",
    "LevelGreeter: Awake in level 1 (Level1)",
    "GameController: level 1 was loaded, still here",
    "LevelGreeter: Start at frame 21",
    "CratePainter: painted at frame 25",
    "GameController: frame 30, screenshot Level1.png",
    "GameController: frame 40, loading level 2",
    "GameController: level 2 was loaded, still here",
    "GameController: frame 99, screenshot Pile.png",
    "GameController: frame 100, loading level 3",
    "GameController: level 3 was loaded, still here",
    "GameController: frame 139, screenshot Slope.png",
    "GameController: frame 140, loading level 4",
    "GameController: level 4 was loaded, still here",
    "GameController: frame 169, screenshot Door.png",
    "GameController: frame 170, loading level 5",
    "GameController: level 5 was loaded, still here",
    "GameController: frame 209, screenshot Fountain.png",
    "GameController: frame 210, loading level 6",
    "GameController: level 6 was loaded, still here",
    "GameController: frame 299, screenshot Field.png",
    "GameController: frame 300, loading level 7",
    "GameController: level 7 was loaded, still here",
    "GameController: frame 359, screenshot Hall.png",
    "GameController: frame 360, loading level 8",
    "GameController: level 8 was loaded, still here",
    "GameController: frame 389, screenshot Character.png",
    "GameController: frame 390, loading level 9",
    "GameController: level 9 was loaded, still here",
    "{LOBBY}",
    "GameController: OnApplicationQuit after 390 frames and the lobby",
};

// The lobby's lines of the first player: played alone, or as the server of a
// second player started as its client (Scripts/Lobby.cs), and the client's
// lines. The client's visitor gets the first view id a client allocates
// (the server keeps 1 to 49 for itself).
inline const std::vector<std::string> kLobbyAlone = {"Lobby: no second player, nothing to play"};
inline const std::vector<std::string> kLobbyServer = {
    "Lobby: server NoError, waiting for a player",
    "Lobby: server: player 1 joined from 127.0.0.1",
    "Lobby: server: Hello \"hello from the client\" from player 1, its visitor here: True with view AllocatedID: 50",
    "Lobby: server: player 1 left",
    "Lobby: server: RPC text sent 23 characters, received 21",
};
inline const std::vector<std::string> kLobbyClient = {
    "GameController: Awake in level 0",
    "GameController: Start, the lobby's client, loading level 9",
    // The first level's other scripts start in the frame that asks for the
    // lobby, and go with the first level.
    "Waiter: waiting 530 ms at frame 1",
    "Mover: Start at x = 0 mm",
    "Counter: destroyed after 0 counts",
    "GameController: level 9 was loaded, still here",
    "Lobby: client connecting to 127.0.0.1: NoError",
    "Lobby: client: connected as player 1, instantiated Visitor(Clone) with view AllocatedID: 50",
    "Lobby: client: Welcome \"welcome from the server\", disconnecting",
    "Lobby: client: RPC text sent 21 characters, received 23",
    "Lobby: client: Disconnected",
    "GameController: OnApplicationQuit after 0 frames and the lobby",
};

// The levels' screenshots, each taken in the frame before the next level
// loads (the first two halfway through theirs).
inline const char* const kScreenshots[] = {"Level0.png", "Level1.png", "Pile.png", "Slope.png", "Door.png",
                                           "Fountain.png", "Field.png", "Hall.png", "Character.png"};

inline const char* const kScriptPrefixes[] = {"GameController: ", "Mover: ", "Waiter: ", "Counter: ",
                                              "LevelGreeter: ", "CratePainter: ", "Lobby: "};

inline std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

inline std::vector<std::string> ScriptLines(const std::vector<std::string>& log)
{
    std::vector<std::string> lines;
    for (const std::string& line : log)
        for (const char* prefix : kScriptPrefixes)
            if (line.rfind(prefix, 0) == 0)
                lines.push_back(line);
    return lines;
}

inline std::vector<std::string> ExpectedScriptLines(int run, bool withClient = false)
{
    std::vector<std::string> lines;
    for (std::string line : kScriptLines)
    {
        if (line == "{LOBBY}")
        {
            const std::vector<std::string>& lobby = withClient ? kLobbyServer : kLobbyAlone;
            lines.insert(lines.end(), lobby.begin(), lobby.end());
            continue;
        }
        if (const size_t at = line.find("{RUN}"); at != std::string::npos)
            line.replace(at, 5, std::to_string(run));
        lines.push_back(line);
    }
    return lines;
}

inline std::string TempRoot()
{
    const char* tmp = std::getenv("TMPDIR");
    return tmp && *tmp ? tmp : "/tmp";
}

// Runs the writer's own tool on a description (the demo's by default), so
// that nothing of the writing stays in this process; its exit code, its
// standard output and error in `output`.
inline int RunDataFolderWriter(const fs::path& folder, const fs::path& output,
                               const std::string& description = KAVIO_TEST_DEMO_DESCRIPTION)
{
    PlayerChildProcess writer;
    writer.words = {KAVIO_TEST_DATA_FOLDER_WRITER, folder.string(),         "--game",
                    description,                   "--scripting-runtime",   KAVIO_TEST_RUNTIME_LIBRARY,
                    "--managed",                   KAVIO_TEST_ENGINE_ASSEMBLY, "--managed",
                    KAVIO_TEST_DEMO_ASSEMBLY};
    writer.environment = EnvironmentWith({});
    writer.folder = folder.parent_path();
    writer.output = output;
    return writer.Run();
}

inline bool WriteDemoDataFolder(const fs::path& folder)
{
    fs::remove_all(folder);
    fs::create_directories(folder.parent_path());
    return RunDataFolderWriter(folder, folder.parent_path() / "writer_output.txt") == 0;
}

// The player executable beside a data folder: a hard link where the file
// system allows one, else a copy.
inline void PutPlayerIn(const fs::path& root)
{
    std::error_code error;
    fs::create_hard_link(KAVIO_TEST_PLAYER, root / "KavioPlayer", error);
    if (error)
        fs::copy_file(KAVIO_TEST_PLAYER, root / "KavioPlayer");
}

// A screenshot's RGB pixels; false when it is no readable PNG.
struct Picture
{
    int width = 0, height = 0;
    std::vector<uint8_t> rgb; // rows top first
    // Pixel at x from the left and y from the bottom, as the window counts.
    const uint8_t* At(int x, int y) const { return &rgb[(size_t(height - 1 - y) * size_t(width) + size_t(x)) * 3]; }
};
bool DecodePicture(const fs::path& path, Picture& picture);

// Checks the subsystems' levels' lines of a played log against the values
// worked out from the description (DemoLevelsTests.cpp).
void CheckLevelLines(const std::vector<std::string>& log);
// Checks the hall's recorded mix ("Mix.wav" in the player's folder).
void CheckMix(const fs::path& wav);
// Checks the field's recorded footsteps ("Footsteps.wav").
void CheckFootsteps(const fs::path& wav);

} // namespace demotest
