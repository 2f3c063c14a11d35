// Safety faults that only a whole player run shows: a game's script (one of
// ApplicationPlayer/SafetyProbes.cs on a game object of the demo game's first
// scene) is played by the player executable in batch mode from a data folder
// the project's writer made; the test reads the log, the files the run left
// and how the process ended.

#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Tools/DataFolderWriter/DataFolderWriter.h"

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
    std::ofstream out(path, std::ios::binary);
    out << text;
}

size_t CountOf(const std::string& text, const std::string& piece)
{
    size_t count = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        ++count;
    return count;
}

struct PlayerRun
{
    bool exited = false;   // ended by itself: exitCode is set
    int exitCode = -1;
    int signal = 0;        // ended by this signal
    bool stopped = false;  // did not end in time: the test killed it
    bool awaited = false;  // the awaited text appeared
    double secondsAfterSignal = 0; // from the first signal sent to the end
    std::string log;
};

// What the test does to a running player: once `awaited` stands in its
// output, each signal in turn, `gap` apart.
struct Interference
{
    std::string awaited;
    std::vector<int> signals;
    std::chrono::milliseconds gap {0};
};

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KAVIO_TEST_UNDER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define KAVIO_TEST_UNDER_ASAN 1
#endif

// Gives the player's process at most `gigabytes` of memory per request, as a
// smaller machine would: under AddressSanitizer its allocator's own limit
// (which then answers null as the system's allocator does), else the
// process's address space.
void LimitChildMemory(unsigned gigabytes)
{
#ifdef KAVIO_TEST_UNDER_ASAN
    const char* options = std::getenv("ASAN_OPTIONS");
    std::string text = options && *options ? std::string(options) + ":" : std::string();
    text += "allocator_may_return_null=1:max_allocation_size_mb=" + std::to_string(gigabytes * 1024u);
    setenv("ASAN_OPTIONS", text.c_str(), 1);
#else
    struct rlimit limit = {};
    limit.rlim_cur = limit.rlim_max = rlim_t(gigabytes) << 30;
    setrlimit(RLIMIT_AS, &limit);
#endif
}

class SafetyPlayer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string root = std::string(tmp && *tmp ? tmp : "/tmp") + "/safety_player_XXXXXX";
        ASSERT_NE(mkdtemp(&root[0]), nullptr);
        m_Root = root;
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(m_Root, ignored);
    }

    fs::path Data() const { return m_Root / "Data"; }

    // The demo game's levels with `script` on a game object of the first
    // scene.
    bool WriteGame(const char* script)
    {
        fs::remove_all(Data());
        DataFolderDescription description = DefaultDataFolderDescription();
        description.scriptingRuntime.runtimeLibrary = KAVIO_TEST_RUNTIME_LIBRARY;
        description.scriptingRuntime.managedAssemblies = {KAVIO_TEST_ENGINE_ASSEMBLY, KAVIO_TEST_APPLICATION_SCRIPTS};
        description.scriptAssemblyNames = {"KavioEngine.dll", "", "ApplicationScripts.dll"};
        description.scripts.push_back({script, "KavioTests", "ApplicationScripts.dll", 0});
        GameObjectDescription probe;
        probe.name = "Probe";
        probe.scripts = {script};
        description.scenes[0].gameObjects.push_back(probe);
        return WriteDataFolder(Data().string(), description);
    }

    // Starts "<root>/KavioPlayer" (a link to the built player) in batch mode
    // in `folder`, its per-user data and registry under the root.
    pid_t Start(const fs::path& folder, const fs::path& output, unsigned memoryLimitGB = 0)
    {
        const fs::path player = folder / "KavioPlayer";
        std::error_code error;
        if (!fs::exists(player))
            fs::create_hard_link(KAVIO_TEST_PLAYER, player, error);
        if (error)
            fs::copy_file(KAVIO_TEST_PLAYER, player);
        const std::string xdgData = (m_Root / "xdg-data").string();
        const std::string registry = (m_Root / "registry").string();
        const pid_t child = fork();
        if (child == 0)
        {
            setenv("XDG_DATA_HOME", xdgData.c_str(), 1);
            setenv("KAVIO_REGISTRY_DIR", registry.c_str(), 1);
            unsetenv("KAVIO_LOG_FILE");
            if (memoryLimitGB)
                LimitChildMemory(memoryLimitGB);
            if (!freopen(output.c_str(), "w", stdout) || !freopen(output.c_str(), "a", stderr) ||
                chdir(folder.c_str()) != 0)
                _exit(126);
            execl(player.c_str(), player.c_str(), "-batchmode", static_cast<char*>(nullptr));
            _exit(127);
        }
        return child;
    }

    static void Finish(pid_t child, int status, PlayerRun& run)
    {
        run.exited = child > 0 && WIFEXITED(status);
        run.exitCode = run.exited ? WEXITSTATUS(status) : -1;
        run.signal = child > 0 && WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    }

    PlayerRun Play(const Interference& interference = {}, std::chrono::seconds limit = std::chrono::seconds(180),
                   unsigned memoryLimitGB = 0)
    {
        const fs::path output = m_Root / "player_output.txt";
        PlayerRun run;
        const pid_t child = Start(m_Root, output, memoryLimitGB);
        const auto readLog = [&] { return ReadFile(Data() / "output_log.txt") + ReadFile(output); };
        int status = 0;
        auto deadline = std::chrono::steady_clock::now() + limit;
        size_t sent = 0;
        std::chrono::steady_clock::time_point firstSignal, nextSignal;
        while (child > 0 && waitpid(child, &status, WNOHANG) == 0)
        {
            const auto now = std::chrono::steady_clock::now();
            if (now > deadline)
            {
                run.stopped = true;
                kill(child, SIGKILL);
                waitpid(child, &status, 0);
                break;
            }
            if (!interference.awaited.empty() && sent < interference.signals.size())
            {
                if (!run.awaited && readLog().find(interference.awaited) != std::string::npos)
                {
                    run.awaited = true;
                    nextSignal = now;
                }
                if (run.awaited && now >= nextSignal)
                {
                    if (sent == 0)
                        firstSignal = now;
                    // To the main thread: the player's own frames are on its stack.
                    syscall(SYS_tgkill, child, child, interference.signals[sent++]);
                    nextSignal = now + interference.gap;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (sent > 0)
            run.secondsAfterSignal =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - firstSignal).count();
        Finish(child, status, run);
        run.log = readLog();
        return run;
    }

    fs::path m_Root;
};

// Regression: CleanNamedCache joined the script's name to the cache root, so
// "../../../victim" deleted a folder outside the cache and an empty or null
// name deleted the root with every other game's cache. Names that are no
// plain folder name answer false and delete nothing; a plain one still works.
TEST_F(SafetyPlayer, CacheNamesOutsideTheCacheAnswerFalseAndDeleteNothing)
{
    ASSERT_TRUE(WriteGame("CacheNamesProbe"));
    const fs::path cacheRoot = m_Root / "xdg-data" / "Kavio" / "WebPlayer" / "Cache";
    const fs::path victim = m_Root / "victim";
    const std::vector<fs::path> kept = {victim / "keep.txt", cacheRoot / "OtherCompany_OtherGame" / "keep.txt",
                                        cacheRoot / "victim" / "keep.txt"};
    for (const fs::path& file : kept)
    {
        fs::create_directories(file.parent_path());
        WriteFile(file, "kept");
    }
    fs::create_directories(cacheRoot / "Doomed");
    WriteFile(cacheRoot / "Doomed" / "entry.txt", "cached");
    WriteFile(m_Root / "victim_path.txt", victim.string());

    const PlayerRun run = Play();
    ASSERT_TRUE(run.exited) << run.log;
    EXPECT_EQ(run.exitCode, 0) << run.log;
    for (const fs::path& file : kept)
        EXPECT_TRUE(fs::exists(file)) << file << "\n" << run.log;
    EXPECT_FALSE(fs::exists(cacheRoot / "Doomed")) << run.log;
    const char* const refused[] = {"'../../../victim' false", "'../../../../../victim' false", "'..' false", "'.' false",
                                   "'' false", "null false", "'Doomed/../../../../victim' false",
                                   "'..\\..\\..\\victim' false", "'Doomed/' false"};
    for (const char* line : refused)
        EXPECT_NE(run.log.find(std::string("cache probe: ") + line + "\n"), std::string::npos) << line << "\n" << run.log;
    EXPECT_NE(run.log.find("cache probe: '" + victim.string() + "' false\n"), std::string::npos) << run.log;
    EXPECT_NE(run.log.find("cache probe: 'Doomed' true\n"), std::string::npos) << run.log;
}

// Regression: LineRenderer.SetVertexCount(int.MaxValue), mesh.subMeshCount =
// int.MaxValue and SetSubsetIndex(int.MaxValue - 1, 0) wrote through the null
// block of a failed allocation (SIGSEGV after the out-of-memory report). Each
// is refused with an argument exception, the object keeps what it had, and
// the frames go on. The positions and submeshes are more than any machine's
// memory; the 8 GB material list of the last call fails here as on a machine
// with less memory: the played game gets 6 GB a request.
TEST_F(SafetyPlayer, CountsNoMemoryHoldsAreRefusedAndTheGameGoesOn)
{
    ASSERT_TRUE(WriteGame("AllocationProbe"));
    const PlayerRun run = Play({}, std::chrono::seconds(180), 6);
    ASSERT_TRUE(run.exited) << run.log;
    EXPECT_EQ(run.exitCode, 0) << run.log;
    const char* const reports[] = {
        "alloc probe: SetVertexCount refused: LineRenderer.SetVertexCount: not enough memory for 2147483647 positions\n",
        "alloc probe: subMeshCount refused: subMeshCount: not enough memory for 2147483647 submeshes\n",
        "alloc probe: subMeshCount still 2\n",
        "alloc probe: SetSubsetIndex refused: SetSubsetIndex: not enough memory for 2147483647 materials\n",
        "alloc probe: materials 2 then 2\n",
        "alloc probe: frames go on\n",
    };
    size_t from = 0;
    for (const char* report : reports)
    {
        const size_t at = run.log.find(report, from);
        EXPECT_NE(at, std::string::npos) << "in order: " << report << "\n" << run.log;
        if (at != std::string::npos)
            from = at;
    }
    EXPECT_EQ(run.log.find("SetPosition index out of bounds"), std::string::npos) << run.log;
}

// Regression: keys starting with '#', '+' or '-' were written to the registry
// file but read back as the default on the next run (the file's comment and
// appended-change lines start so). Saved (in the file's body) or only set
// (appended, then the process killed), every key reads back, and again after
// the next run folds the file.
TEST_F(SafetyPlayer, PreferenceKeysWithTheFilesMarksReadBackOnTheNextRuns)
{
    ASSERT_TRUE(WriteGame("PrefNamesWriter"));
    const PlayerRun killed = Play({"prefs names probe: stored", {SIGKILL}});
    ASSERT_TRUE(killed.awaited) << killed.log;
    EXPECT_EQ(killed.signal, SIGKILL) << killed.log;

    ASSERT_TRUE(WriteGame("PrefNamesReader"));
    for (int runs = 0; runs < 2; ++runs)
    {
        const PlayerRun next = Play();
        ASSERT_TRUE(next.exited) << next.log;
        EXPECT_EQ(next.exitCode, 0) << next.log;
        EXPECT_NE(next.log.find("prefs names probe: kept 15 of 15\n"), std::string::npos) << runs << "\n" << next.log;
    }
}

// Regression: a script that holds the main thread inside one Update ignored
// SIGTERM (the quit runs at the next frame). A second termination signal ends
// the process at once; a first one still unanswered after 10 seconds does too.
TEST_F(SafetyPlayer, ASecondTerminationSignalEndsAPlayerHeldInsideAFrameAtOnce)
{
    ASSERT_TRUE(WriteGame("StuckProbe"));
    const PlayerRun run = Play({"stuck probe: holding the frame", {SIGTERM, SIGTERM}, std::chrono::milliseconds(500)},
                               std::chrono::seconds(120));
    ASSERT_TRUE(run.awaited) << run.log;
    EXPECT_FALSE(run.stopped) << run.log;
    EXPECT_EQ(run.signal, SIGTERM) << run.log;
    EXPECT_LT(run.secondsAfterSignal, 5.0) << run.log;
    EXPECT_EQ(run.log.find("stuck probe: frame ended"), std::string::npos) << run.log;
}

TEST_F(SafetyPlayer, AnUnansweredTerminationSignalEndsThePlayerAfterTenSeconds)
{
    ASSERT_TRUE(WriteGame("StuckProbe"));
    const PlayerRun run = Play({"stuck probe: holding the frame", {SIGTERM}}, std::chrono::seconds(120));
    ASSERT_TRUE(run.awaited) << run.log;
    EXPECT_FALSE(run.stopped) << run.log;
    EXPECT_EQ(run.signal, SIGTERM) << run.log;
    EXPECT_GE(run.secondsAfterSignal, 9.5) << run.log;
    EXPECT_LT(run.secondsAfterSignal, 30.0) << run.log;
    EXPECT_EQ(run.log.find("stuck probe: frame ended"), std::string::npos) << run.log;
}

// A first termination signal the frames answer still runs the quit.
TEST_F(SafetyPlayer, AnAnsweredTerminationSignalStillQuitsWithExitCodeZero)
{
    ASSERT_TRUE(WriteGame("IdleProbe"));
    const PlayerRun run = Play({"idle probe: running", {SIGTERM}});
    ASSERT_TRUE(run.awaited) << run.log;
    ASSERT_TRUE(run.exited) << run.log;
    EXPECT_EQ(run.exitCode, 0) << run.log;
}

// Regression: LayerMask.NameToLayer("") and (null) answered 8, the first
// layer without a name.
TEST_F(SafetyPlayer, LayerNamesEmptyAndNullNameNoLayer)
{
    ASSERT_TRUE(WriteGame("LayerNamesProbe"));
    const PlayerRun run = Play();
    ASSERT_TRUE(run.exited) << run.log;
    EXPECT_NE(run.log.find("layer probe: '' -1, null -1, Default 0, nothing -1\n"), std::string::npos) << run.log;
}

// Copies a written data folder into `to`, its files hard links where the
// file system allows (the runs only read them; each writes its own log).
void LinkFolder(const fs::path& from, const fs::path& to)
{
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(from))
    {
        const fs::path target = to / entry.path().lexically_relative(from);
        if (entry.is_symlink())
        {
            fs::copy_symlink(entry.path(), target);
            continue;
        }
        if (entry.is_directory())
        {
            fs::create_directories(target);
            continue;
        }
        std::error_code error;
        fs::create_hard_link(entry.path(), target, error);
        if (error)
            fs::copy_file(entry.path(), target);
    }
}

// Where an assembly's metadata tables (its "#~" stream) lie: found from the
// metadata root's signature and its stream headers.
bool FindTableStream(const std::string& assembly, size_t& offset, size_t& size)
{
    const size_t root = assembly.find("BSJB");
    if (root == std::string::npos)
        return false;
    const auto get32 = [&assembly](size_t at) {
        uint32_t value = 0;
        for (int i = 3; i >= 0; --i)
            value = value << 8 | uint8_t(assembly[at + size_t(i)]);
        return value;
    };
    size_t header = root + 16 + ((get32(root + 12) + 3) & ~3u);
    const uint32_t streams = uint8_t(assembly[header + 2]) | uint8_t(assembly[header + 3]) << 8;
    header += 4;
    for (uint32_t i = 0; i < streams; ++i)
    {
        const std::string name = assembly.c_str() + header + 8;
        if (name == "#~")
        {
            offset = root + get32(header), size = get32(header + 4);
            return size > 24;
        }
        header += 8 + ((name.size() + 4) & ~size_t(3));
    }
    return false;
}

// Regression: one changed byte in the game's assembly made the scripting
// runtime's metadata reader read past its heaps and tables and abort the
// player. Each assembly is checked
// before the runtime reads it: a damaged one is not loaded ("Loading script
// assembly ... failed!") and the game goes on without it. 100 runs, each with
// one byte of the game's assembly changed at a random place, end as the test
// asks them to (SIGTERM, then the quit): none aborts (unchecked, about one in
// five did).
TEST_F(SafetyPlayer, OneByteChangesOfTheGamesAssemblyNeverAbortThePlayer)
{
    ASSERT_TRUE(WriteGame("IdleProbe"));
    const fs::path base = m_Root / "base";
    fs::create_directories(base);
    fs::rename(Data(), base / "Data");
    const fs::path assembly = fs::path("Data") / "Managed" / "ApplicationScripts.dll";
    const std::string sound = ReadFile(base / assembly);
    ASSERT_FALSE(sound.empty());

    // The changes fall into the metadata tables, where the runtime's reader
    // trusts every index and count.
    size_t tables = 0, tablesSize = 0;
    ASSERT_TRUE(FindTableStream(sound, tables, tablesSize));
    constexpr int kRuns = 100;
    constexpr int kAtOnce = 8;
    uint64_t state = 0x9E3779B97F4A7C15ull;
    const auto next = [&state] {
        state ^= state << 13, state ^= state >> 7, state ^= state << 17;
        return state;
    };
    struct Run
    {
        pid_t child = -1;
        fs::path folder;
        size_t offset = 0;
        std::chrono::steady_clock::time_point started;
        bool signalled = false;
        int status = 0;
    };
    std::vector<Run> runs(kRuns);
    for (int i = 0; i < kRuns; ++i)
    {
        Run& run = runs[size_t(i)];
        run.folder = m_Root / ("run" + std::to_string(i));
        LinkFolder(base, run.folder);
        run.offset = tables + size_t(next() % tablesSize);
        std::string damaged = sound;
        damaged[run.offset] = char(uint8_t(damaged[run.offset]) ^ uint8_t(1 + next() % 255));
        fs::remove(run.folder / assembly);
        WriteFile(run.folder / assembly, damaged);
    }
    // Each run plays for two seconds after its assemblies loaded, then is
    // asked to end; one still running a minute later is stopped.
    int started = 0, running = 0;
    while (started < kRuns || running > 0)
    {
        while (started < kRuns && running < kAtOnce)
        {
            Run& run = runs[size_t(started++)];
            run.child = Start(run.folder, run.folder / "player_output.txt");
            run.started = std::chrono::steady_clock::now();
            ++running;
        }
        for (Run& run : runs)
        {
            if (run.child <= 0)
                continue;
            if (waitpid(run.child, &run.status, WNOHANG) == run.child)
            {
                run.child = 0;
                --running;
                continue;
            }
            const auto age = std::chrono::steady_clock::now() - run.started;
            if (!run.signalled && age > std::chrono::seconds(2) &&
                ReadFile(run.folder / "Data" / "output_log.txt").find("- Completed reload") != std::string::npos)
            {
                run.signalled = true;
                kill(run.child, SIGTERM);
            }
            if (age > std::chrono::seconds(90))
            {
                kill(run.child, SIGKILL);
                waitpid(run.child, &run.status, 0);
                run.child = 0;
                --running;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    int aborted = 0, refused = 0;
    for (const Run& run : runs)
    {
        const std::string log =
            ReadFile(run.folder / "Data" / "output_log.txt") + ReadFile(run.folder / "player_output.txt");
        refused += log.find("Loading script assembly \"Managed/ApplicationScripts.dll\" failed!") != std::string::npos;
        // Ended by the quit the signal asked for (0), or, while the frames
        // were held, by the signal itself; anything else is an abort.
        const bool asked = (WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) ||
                           (WIFSIGNALED(run.status) && WTERMSIG(run.status) == SIGTERM);
        const bool sanitizer = log.find("Sanitizer") != std::string::npos || log.find("runtime error:") != std::string::npos;
        if (!asked || sanitizer)
        {
            ++aborted;
            ADD_FAILURE() << "byte " << run.offset << " changed: status " << run.status << "\n" << log;
        }
    }
    EXPECT_EQ(aborted, 0);
    EXPECT_GT(refused, 0);
}

// A damaged engine assembly (its first table's row count past the table
// stream) is refused as well: the load fails with its message and the
// scripts' start-up ends there, as for an engine assembly that cannot be
// loaded; the player goes on and quits when asked.
TEST_F(SafetyPlayer, ADamagedEngineAssemblyIsRefusedWithoutAnAbort)
{
    ASSERT_TRUE(WriteGame("IdleProbe"));
    const fs::path engine = Data() / "Managed" / "KavioEngine.dll";
    std::string bytes = ReadFile(engine);
    size_t tables = 0, size = 0;
    ASSERT_TRUE(FindTableStream(bytes, tables, size));
    for (int i = 0; i < 4; ++i)
        bytes[tables + 24 + size_t(i)] = char(i < 3 ? 0xFF : 0x00);
    fs::remove(engine);
    WriteFile(engine, bytes);
    const PlayerRun run = Play({"Loading script assembly", {SIGTERM}, std::chrono::milliseconds(0)}, std::chrono::seconds(60));
    EXPECT_TRUE(run.awaited) << run.log;
    EXPECT_TRUE((run.exited && run.exitCode == 0) || run.signal == SIGTERM) << run.log;
    EXPECT_NE(run.log.find("Loading script assembly \"Managed/KavioEngine.dll\" failed!"), std::string::npos) << run.log;
    EXPECT_EQ(run.log.find("Assertion at"), std::string::npos) << run.log;
}

// The crash folders a run left next to the player, with their error logs.
std::vector<fs::path> CrashFolders(const fs::path& root)
{
    std::vector<fs::path> folders;
    for (const fs::directory_entry& entry : fs::directory_iterator(root))
        if (entry.is_directory() && entry.path().filename().string().rfind("Crash_", 0) == 0)
            folders.push_back(entry.path());
    return folders;
}

// Regression: SIGABRT logged "Received abort signal from the operating
// system" and ended the player without its crash folder; on SIGSEGV the
// player's own frames had no names. Every fatal signal leaves the folder with
// its error log, and the stack names the player's functions with offsets.
TEST_F(SafetyPlayer, FatalSignalsWriteTheCrashFolderAndNameThePlayersFunctions)
{
    for (int signal : {SIGABRT, SIGSEGV})
    {
        SCOPED_TRACE(signal);
        for (const fs::path& folder : CrashFolders(m_Root))
            fs::remove_all(folder);
        ASSERT_TRUE(WriteGame("IdleProbe"));
        const PlayerRun run = Play({"idle probe: running", {signal}});
        ASSERT_TRUE(run.awaited) << run.log;
        EXPECT_EQ(run.signal, signal) << run.log;
        if (signal == SIGABRT)
            EXPECT_NE(run.log.find("Received abort signal from the operating system\n"), std::string::npos) << run.log;
        const std::vector<fs::path> folders = CrashFolders(m_Root);
        ASSERT_EQ(folders.size(), 1u) << run.log;
        EXPECT_TRUE(fs::exists(folders[0] / "error.log")) << run.log;
        EXPECT_TRUE(fs::exists(folders[0] / "report.ini")) << run.log;
        // With a copy of the run's log.
        EXPECT_NE(ReadFile(folders[0] / "output_log.txt").find("idle probe: running"), std::string::npos) << run.log;
        // The stack text: more than the two frames a walk of frame pointers
        // alone found, and the player's functions named with their offsets.
        const size_t begin = run.log.find("========== OUTPUTING STACK TRACE ==================");
        const size_t end = run.log.find("========== END OF STACKTRACE ===========");
        ASSERT_NE(begin, std::string::npos) << run.log;
        ASSERT_NE(end, std::string::npos) << run.log;
        const std::string stack = run.log.substr(begin, end - begin);
        EXPECT_GE(CountOf(stack, "\n(0x"), 4u) << stack;
        EXPECT_NE(stack.find("PlayerMain"), std::string::npos) << stack;
        EXPECT_NE(stack.find("main + 0x"), std::string::npos) << stack;
    }
}
} // namespace
