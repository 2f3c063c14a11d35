// make-game.sh as a new user runs it, end to end: the example game of the
// description reference (Tools/DataFolderWriter/README.md) copied out of that
// page into a folder outside the checkout, made into a game folder with the
// one command and played by its KavioPlayer, once with the log in the data
// folder and once watched on the player's own output (-logfile /dev/stdout);
// its run counter in the registry file where the top README says the
// preferences live. Then wrong descriptions: each stops the command with
// "FILE:LINE: reason" and leaves no folder, or the game folder made before as
// it was. HOME, XDG folders and the registry are the test's own.

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{
namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// The example's files: the page's fenced blocks whose info string names a
// file after the language ("```csharp Scripts/Greeter.cs").
std::vector<std::pair<std::string, std::string>> ExampleFiles(const std::string& page)
{
    std::vector<std::pair<std::string, std::string>> files;
    std::istringstream in(page);
    bool inBlock = false;
    for (std::string line; std::getline(in, line);)
    {
        if (line.rfind("```", 0) == 0)
        {
            const size_t space = line.find(' ');
            if (!inBlock && space != std::string::npos)
                files.push_back({line.substr(space + 1), std::string()});
            else if (!inBlock)
                files.push_back({std::string(), std::string()});
            inBlock = !inBlock;
        }
        else if (inBlock)
            files.back().second += line + "\n";
    }
    std::erase_if(files, [](const auto& file) { return file.first.empty(); });
    return files;
}

struct CommandRun
{
    int exitCode = -1;
    std::string out, err;
};

// Runs a shell command in `folder`, its standard output and error apart (a
// safety net of a timeout far above what the command needs).
CommandRun RunIn(const fs::path& folder, const std::string& command)
{
    const fs::path out = folder.parent_path() / "command_out.txt", err = folder.parent_path() / "command_err.txt";
    const std::string line = "cd '" + folder.string() + "' && timeout 600 " + command + " >'" + out.string() +
                             "' 2>'" + err.string() + "'";
    const int status = std::system(line.c_str());
    CommandRun run;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = ReadFile(out);
    run.err = ReadFile(err);
    fs::remove(out);
    fs::remove(err);
    return run;
}

std::string MakeGameLine(const fs::path& out)
{
    return std::string("bash '") + KAVIO_TEST_MAKE_GAME + "' --scripts Scripts --game Game.txt --out '" +
           out.string() + "' --build '" + KAVIO_TEST_BUILD_DIR + "'";
}

size_t Count(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// The lines the example's scripts log, in order, for run `run` (typed from
// the scripts: the Greeter's fifth Update comes after four Spinner updates
// of 30 degrees; the second level's build path is Assets/Scenes/End.scene).
std::vector<std::string> ExampleLines(int run)
{
    return {"Greeter: Hello from the description (run " + std::to_string(run) + "): welcome to the example",
            "Greeter: the wheel turned 120 degrees, loading level 1",
            "Finale: level 1 (End) on Stage: Made with the project's own tools."};
}

std::vector<std::string> ScriptLines(const std::string& log)
{
    std::vector<std::string> lines;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("Greeter: ", 0) == 0 || line.rfind("Finale: ", 0) == 0)
            lines.push_back(line);
    return lines;
}

std::set<std::string> FilesUnder(const fs::path& folder)
{
    std::set<std::string> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files.insert(fs::relative(entry.path(), folder).string());
    return files;
}

class MakeGameCommand : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Outside the checkout, whatever TMPDIR the test was given.
        char name[] = "/tmp/kavio-make-game-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        s_Root = name;
        const std::string source = fs::weakly_canonical(KAVIO_TEST_SOURCE_DIR).string() + "/";
        ASSERT_NE(fs::weakly_canonical(s_Root).string().rfind(source, 0), 0u);
        for (const char* folder : {"home", "config", "data", "cache", "registry", "tmp"})
            fs::create_directories(s_Root / folder);
        setenv("HOME", (s_Root / "home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (s_Root / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (s_Root / "data").c_str(), 1);
        setenv("XDG_CACHE_HOME", (s_Root / "cache").c_str(), 1);
        setenv("KAVIO_REGISTRY_DIR", (s_Root / "registry").c_str(), 1);
        setenv("TMPDIR", (s_Root / "tmp").c_str(), 1);
        unsetenv("KAVIO_LOG_FILE");
        unsetenv("KAVIO_BUILD_DIR");
        s_Page = ReadFile(KAVIO_TEST_REFERENCE);
        for (const auto& [file, text] : ExampleFiles(s_Page))
            WriteFile(s_Root / "example" / file, text);
    }
    static void TearDownTestSuite() { fs::remove_all(s_Root); }

    static fs::path s_Root;
    static std::string s_Page;
};
fs::path MakeGameCommand::s_Root;
std::string MakeGameCommand::s_Page;

TEST_F(MakeGameCommand, TheReferencesExamplePlaysFromAFolderOutsideTheCheckout)
{
    const fs::path example = s_Root / "example";
    const std::set<std::string> inputs = {"Credits.txt", "Game.txt", "Scripts/Finale.cs", "Scripts/Greeter.cs",
                                          "Scripts/Spinner.cs"};
    ASSERT_EQ(FilesUnder(example), inputs);
    const fs::path game = s_Root / "games" / "hello";
    const CommandRun made = RunIn(example, MakeGameLine(game));
    ASSERT_EQ(made.exitCode, 0) << made.out << made.err;
    EXPECT_TRUE(fs::exists(game / "KavioPlayer"));
    EXPECT_TRUE(fs::exists(game / "Data" / "mainData"));
    EXPECT_TRUE(fs::exists(game / "Data" / "Managed" / "Assembly-CSharp.dll"));
    // Nothing written where the user's files are, nothing left in TMPDIR.
    EXPECT_EQ(FilesUnder(example), inputs);
    EXPECT_TRUE(fs::is_empty(s_Root / "tmp"));

    // The runtime's version warning is the runtime's own: kept in the log,
    // explained once on the terminal in the tool's words.
    const std::string terminal = made.out + made.err;
    EXPECT_EQ(Count(terminal, "WARNING: The requested runtime version"), 0u) << terminal;
    EXPECT_EQ(Count(terminal, "\"v2.0.50727\""), 1u) << terminal;
    EXPECT_EQ(Count(ReadFile(game / "make-game.log"), "WARNING: The requested runtime version \"v2.0.50727\" is "
                                                        "unavailable."),
              1u);

    // Played as the README says, the log in the data folder.
    CommandRun played = RunIn(game, "./KavioPlayer -batchmode");
    ASSERT_EQ(played.exitCode, 0) << played.out << played.err;
    EXPECT_EQ(ScriptLines(ReadFile(game / "Data" / "output_log.txt")), ExampleLines(1));
    // The game's lines are not on the terminal then.
    EXPECT_TRUE(ScriptLines(played.out + played.err).empty());
    // The preferences: the registry folder's file of HKEY_CURRENT_USER, the
    // key of the company and product, the value "Runs" under its hashed
    // name (5381, then h * 33 ^ byte over "Runs": 2089359999), a REG_DWORD.
    const std::string registry = ReadFile(s_Root / "registry" / "HKEY_CURRENT_USER.reg");
    EXPECT_NE(registry.find("[Software\\Example Company\\Hello Kavio]\nRuns_h2089359999=4:01000000\n"),
              std::string::npos)
        << registry;

    // Watched as it runs: the whole log on the player's own output.
    played = RunIn(game, "./KavioPlayer -batchmode -logfile /dev/stdout");
    ASSERT_EQ(played.exitCode, 0) << played.out << played.err;
    EXPECT_EQ(ScriptLines(played.out), ExampleLines(2)) << played.out;
    EXPECT_NE(played.out.find("Initialize engine version: "), std::string::npos) << played.out;
    // The data folder's log is the first run's still.
    EXPECT_EQ(ScriptLines(ReadFile(game / "Data" / "output_log.txt")), ExampleLines(1));
    EXPECT_NE(ReadFile(s_Root / "registry" / "HKEY_CURRENT_USER.reg").find("Runs_h2089359999=4:02000000\n"),
              std::string::npos);

    // The page shows the lines this test expects.
    for (const std::string& line : ExampleLines(1))
        EXPECT_NE(s_Page.find("    " + line + "\n"), std::string::npos) << line;
}

// Each wrong description: the example's Game.txt with one line replaced (or
// one inserted before it), the problem told as "Game.txt:LINE: reason", no
// folder made. The last one goes to the game folder made before, which stays.
TEST_F(MakeGameCommand, AWrongDescriptionStopsWithFileAndLineAndWritesNoFolder)
{
    const fs::path example = s_Root / "example";
    const std::string good = ReadFile(example / "Game.txt");
    std::vector<std::string> lines;
    {
        std::istringstream in(good);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
    }
    auto lineOf = [&](const std::string& text)
    {
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i] == text)
                return int(i) + 1;
        ADD_FAILURE() << "no line '" << text << "' in the example";
        return 0;
    };
    const struct
    {
        const char* what;
        std::string at; // the example's line
        bool insert;    // put `text` after it (the problem's line), else in its place
        std::string text;
        std::string reason;
    } cases[] = {
        {"an unknown statement", "vsync 0", false, "vsync 0 please",
         "unknown statement 'vsync' or wrong number of words"},
        {"a script class not in the assembly", "script Finale Assembly-CSharp.dll", true,
         "script Missing Assembly-CSharp.dll", "the script class 'Missing' is not in the assembly 'Assembly-CSharp.dll'"},
        {"a missing file", "asset TextAsset Credits file Credits.txt", false, "asset TextAsset Credits file Gone.txt",
         "the asset's file './Gone.txt' cannot be read"},
        {"a duplicate name", "asset Material Paint nopreload", true, "asset TextAsset Paint text twice",
         "the scene already has an asset named 'Paint', on line " + std::to_string(lineOf("asset Material Paint "
                                                                                          "nopreload"))},
        {"a field the script lacks", "    field frames number 5", false, "    field frame number 5",
         "the field 'frame' of the script 'Greeter' on game object 'Greeter' does not exist"},
    };
    const fs::path kept = s_Root / "games" / "kept";
    ASSERT_EQ(RunIn(example, MakeGameLine(kept)).exitCode, 0);
    const std::string keptMainData = ReadFile(kept / "Data" / "mainData");
    for (size_t c = 0; c < std::size(cases); ++c)
    {
        SCOPED_TRACE(cases[c].what);
        const int at = lineOf(cases[c].at);
        std::string text;
        for (size_t i = 0; i < lines.size(); ++i)
        {
            if (int(i) + 1 != at || cases[c].insert)
                text += lines[i] + "\n";
            if (int(i) + 1 == at)
                text += cases[c].text + "\n";
        }
        const int problemLine = cases[c].insert ? at + 1 : at;
        WriteFile(example / "Game.txt", text);
        const bool last = c + 1 == std::size(cases);
        const fs::path out = last ? kept : s_Root / "games" / "bad";
        const CommandRun run = RunIn(example, MakeGameLine(out));
        EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
        EXPECT_NE(run.err.find("Game.txt:" + std::to_string(problemLine) + ": " + cases[c].reason + "\n"),
                  std::string::npos)
            << run.err;
        if (last)
            EXPECT_EQ(ReadFile(kept / "Data" / "mainData"), keptMainData);
        else
            EXPECT_FALSE(fs::exists(out));
    }
    WriteFile(example / "Game.txt", good);

    // A folder of other files is never taken for the game's.
    const CommandRun refused = RunIn(example, MakeGameLine(example));
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find("is no game folder made by make-game.sh"), std::string::npos) << refused.err;
}
} // namespace
