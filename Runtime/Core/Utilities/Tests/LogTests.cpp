/*
 * Drives the log through its public calls and compares exact text in three places: the log file,
 * the registered listeners and the managed callback. Log state is process-wide, so the fixture
 * resets it around each test and gives each test its own file. A file is written only after both a
 * name and the player log setting are given, which LogToFile does together. Logged closes the log
 * and returns its content, so it comes after the last write a test wants to see.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "Runtime/Core/Utilities/LogAssert.h"

namespace
{
struct Heard
{
    int type;
    std::string text;
};
// Listeners are plain functions without state of their own, so what they hear is collected here;
// SetUp empties it.
std::vector<Heard> g_Heard;

bool RecordingListener(int type, const char* format, va_list args)
{
    char buffer[4096];
    vsnprintf(buffer, sizeof(buffer), format, args);
    g_Heard.push_back({type, buffer});
    return true;
}

// Reports again while a report is being delivered. If the nested report were delivered too, this
// function would be called again without end.
bool ReportingListener(int, const char*, va_list)
{
    LogMessage("from inside a listener", 0, "", 1, kModeError);
    return true;
}

// A file that cannot be opened reads as an empty string, so a log that was never created compares
// equal to "".
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Each test logs into a file of its own inside the test's TMPDIR.
class LogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetLogStateForTests();
        // Must be unset, because a non-empty value replaces whatever name a test passes to
        // SetLogFileName.
        unsetenv("KAVIO_LOG_FILE");
        g_Heard.clear();
        const char* tmp = std::getenv("TMPDIR");
        // The process id and the test name keep test processes that run side by side out of each
        // other's files.
        m_Path = std::string(tmp && *tmp ? tmp : "/tmp") + "/log-" + std::to_string(getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt";
        std::remove(m_Path.c_str());
    }
    void TearDown() override
    {
        ResetLogStateForTests();
        std::remove(m_Path.c_str());
        unsetenv("KAVIO_LOG_FILE");
    }
    void LogToFile()
    {
        ASSERT_EQ(SetLogFileName(m_Path), m_Path);
        SetPlayerLogSetting(kPlayerLogOn);
    }
    std::string Logged()
    {
        // Closing also puts standard output and standard error back, which the two-thread test
        // checks after each round.
        CloseLogFile();
        return ReadFile(m_Path);
    }
    std::string m_Path;
};
} // namespace

TEST_F(LogTest, ReportWithoutErrorNumberSpansFourLinesInTheLog)
{
    LogToFile();
    AddLogListener(RecordingListener);
    LogMessage("Something broke", 0, "", 7, kModeError);
    // The file gets a line holding one space and then the location, with two spaces where the
    // empty file name would stand. Listeners get the message and two line breaks, without the
    // location.
    EXPECT_EQ(Logged(), "Something broke\n \n(Filename:  Line: 7)\n\n");
    ASSERT_EQ(g_Heard.size(), 1u);
    EXPECT_EQ(g_Heard[0].type, kLogTypeError);
    EXPECT_EQ(g_Heard[0].text, "Something broke\n\n");
}

TEST_F(LogTest, ReportWithErrorNumber)
{
    LogToFile();
    AddLogListener(RecordingListener);
    LogMessage("Disk gone", 5, "", 7, kModeWarning);
    EXPECT_EQ(Logged(), "Disk gone\n \n(Error: 5 Filename:  Line: 7)\n\n");
    ASSERT_EQ(g_Heard.size(), 1u);
    EXPECT_EQ(g_Heard[0].type, kLogTypeWarning);
    // For listeners the error number follows the message, while in the file it moves into the
    // location line.
    EXPECT_EQ(g_Heard[0].text, "Disk gone (Error: 5)\n\n");
}

TEST_F(LogTest, MultiLineMessagesAndPlainTextAndStackTraces)
{
    LogToFile();
    LogMessage("first\nsecond", 0, "", 12, kModeLog);
    PrintToLog("Initialize engine version: %s\n", "4.5.1f3 (73cd57f80e3e)");
    // The same trace is passed twice but is expected once in the file.
    ReportMessage("Boom", "at Frame()\n", "at Frame()\n", 0, "", 3, kModeScriptException, 0, 0);
    EXPECT_EQ(Logged(), "first\nsecond\n \n(Filename:  Line: 12)\n\n"
                        "Initialize engine version: 4.5.1f3 (73cd57f80e3e)\n"
                        "Boom\nat Frame()\n \n(Filename:  Line: 3)\n\n");
}

TEST_F(LogTest, DiscardedLogReachesNeitherListenersNorTheFileUntilRestored)
{
    LogToFile();
    AddLogListener(RecordingListener);
    SetLogDiscarded(true);
    LogMessage("dropped", 0, "", 1, kModeError);
    PrintToLog("dropped too\n");
    EXPECT_TRUE(g_Heard.empty());
    SetLogDiscarded(false);
    // Dropped text is not held back for later: after the restore only this message reaches the
    // listener and the file.
    LogMessage("kept", 0, "", 2, kModeLog);
    ASSERT_EQ(g_Heard.size(), 1u);
    EXPECT_EQ(Logged(), "kept\n \n(Filename:  Line: 2)\n\n");
}

TEST(LogTypes, ModeBitsClassifyInTheirOrder)
{
    // Rows with several bits pin the precedence. 0x200 alone is a warning, but 0x201 is an error
    // because 0x1 outranks it, and 0x20001 is an exception because 0x20000 outranks 0x1. Mode 0 is
    // a plain log.
    struct Case
    {
        int mode;
        int type;
    } cases[] = {
        {0x200, kLogTypeWarning}, {0x201, kLogTypeError}, {0x20001, kLogTypeException}, {0x1, kLogTypeError},
        {0x2, kLogTypeAssert},    {0x4, kLogTypeLog},     {0x11, kLogTypeError},        {0x8011, kLogTypeError},
        {0x40001, kLogTypeError}, {0x4100, kLogTypeError}, {0x4200, kLogTypeWarning},  {0x4400, kLogTypeLog},
        {0x20104, kLogTypeException}, {0x80, kLogTypeWarning}, {0x1000, kLogTypeWarning}, {0x100000, kLogTypeError},
        {0x804, kLogTypeError}, {0, kLogTypeLog},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LogTypeFromMode(c.mode), c.type) << std::hex << c.mode;
}

TEST_F(LogTest, AReportFromInsideAListenerIsDropped)
{
    LogToFile();
    // Registered first, so its nested report happens before the recording listener hears "outer".
    // That listener must still get the outer message, and the nested one must reach neither it nor
    // the file.
    AddLogListener(ReportingListener);
    AddLogListener(RecordingListener);
    LogMessage("outer", 0, "", 9, kModeLog);
    ASSERT_EQ(g_Heard.size(), 1u);
    EXPECT_EQ(g_Heard[0].text, "outer\n\n");
    EXPECT_EQ(Logged(), "outer\n \n(Filename:  Line: 9)\n\n");

    // The guard is cleared afterwards: the next report goes through.
    ReleaseLogListeners();
    AddLogListener(RecordingListener);
    LogMessage("next", 0, "", 1, kModeLog);
    // g_Heard was not cleared in between, so the two entries are "outer" and "next".
    EXPECT_EQ(g_Heard.size(), 2u);
}

namespace
{
std::vector<std::string> g_Managed;
void ManagedCallback(const char* message, const char* stack, int type)
{
    g_Managed.push_back(std::string(message) + "|" + stack + "|" + std::to_string(type));
}
} // namespace

TEST_F(LogTest, ManagedCallbackRunsOnTheMainThreadUnlessThreaded)
{
    // Without a record, the first thread to ask counts as main, which could be the worker below.
    RecordMainThreadID();
    g_Managed.clear();
    SetPlayerLogSetting(kPlayerLogOff);
    SetManagedLogCallback(ManagedCallback, false);
    LogMessage("main", 0, "", 1, kModeWarning);
    // Joining at once means the worker has finished before g_Managed is read, so the vector needs
    // no lock.
    std::thread([] { LogMessage("worker", 0, "", 1, kModeError); }).join();
    ASSERT_EQ(g_Managed.size(), 1u);
    // The callback gets the bare message without the line breaks that listeners see, then an empty
    // stack and the type number, here 2 for a warning; the error below arrives as 0.
    EXPECT_EQ(g_Managed[0], "main||2");

    SetManagedLogCallback(ManagedCallback, true);
    std::thread([] { LogMessage("worker", 0, "", 1, kModeError); }).join();
    ASSERT_EQ(g_Managed.size(), 2u);
    EXPECT_EQ(g_Managed[1], "worker||0");
    ResetMainThreadIDForTests();
}

TEST_F(LogTest, EnvironmentReplacesAChosenNameButNotAnEmptyOne)
{
    setenv("KAVIO_LOG_FILE", m_Path.c_str(), 1);
    EXPECT_EQ(SetLogFileName("chosen.txt"), m_Path);
    EXPECT_EQ(GetLogFileName(), m_Path);
    // An empty name stays empty even while the variable is set.
    EXPECT_EQ(SetLogFileName(""), "");
    // An empty variable counts as unset, so the chosen name stands.
    setenv("KAVIO_LOG_FILE", "", 1);
    EXPECT_EQ(SetLogFileName("chosen.txt"), "chosen.txt");

    // With the variable set and a name given, the variable's file is written.
    setenv("KAVIO_LOG_FILE", m_Path.c_str(), 1);
    SetLogFileName("elsewhere.txt");
    SetPlayerLogSetting(kPlayerLogOn);
    PrintToLog("hello\n");
    EXPECT_EQ(Logged(), "hello\n");
}

TEST_F(LogTest, OutputWaitsForThePlayerSettingsBeforeChoosingTheFile)
{
    SetLogFileName(m_Path);
    PrintToLog("before settings\n"); // standard output; nothing decided yet
    SetPlayerLogSetting(kPlayerLogOn);
    PrintToLog("after settings\n");
    // The earlier line went to standard output and is not replayed into the file.
    EXPECT_EQ(Logged(), "after settings\n");

    // With the player log off, the file is never opened.
    SetLogFileName(m_Path + ".off");
    SetPlayerLogSetting(kPlayerLogOff);
    PrintToLog("to stdout\n");
    CloseLogFile();
    EXPECT_EQ(ReadFile(m_Path + ".off"), "");
}

TEST_F(LogTest, StandardErrorLandsInTheLogFileToo)
{
    LogToFile();
    // This first print opens the log and redirects standard error, so it has to come before the
    // direct write to stderr.
    PrintToLog("out\n");
    fprintf(stderr, "err\n");
    EXPECT_EQ(Logged(), "out\nerr\n");
}

TEST_F(LogTest, AnUnopenableLogFileFallsBackToStandardOutputAndClearsTheName)
{
    SetLogFileName("/nonexistent-folder/for/log.txt");
    SetPlayerLogSetting(kPlayerLogOn);
    PrintToLog("still printed\n");
    // The name is cleared once opening fails, so callers asking for it are not pointed at a file
    // that does not exist.
    EXPECT_EQ(GetLogFileName(), "");
}

TEST_F(LogTest, PrintLinesToLogSplitsOnLineBreaksAndLength)
{
    LogToFile();
    // Runs of carriage returns and line feeds count as one break, so no empty lines are written.
    // With -1 a line is cut after 1023 characters, which splits 2000 into 1023 and 977; with 2,
    // "abcde" becomes "ab", "cd" and "e".
    PrintLinesToLog("a\r\n\r\nb", -1);
    std::string longLine(2000, 'x');
    PrintLinesToLog(longLine.c_str(), -1);
    PrintLinesToLog("\n\nabcde", 2);
    EXPECT_EQ(Logged(), "a\nb\n" + std::string(1023, 'x') + "\n" + std::string(977, 'x') + "\nab\ncd\ne\n");
}

namespace
{
FILE* g_Cleaned = nullptr;
}

TEST_F(LogTest, CleanedLogGetsMessagesWithoutFileAndLine)
{
    std::string cleaned = m_Path + ".clean";
    g_Cleaned = fopen(cleaned.c_str(), "w");
    ASSERT_NE(g_Cleaned, nullptr);
    LogToFile();
    SetCleanedLogFile(g_Cleaned);
    LogMessage("one", 0, "", 4, kModeLog);
    LogMessage("two", 3, "", 5, kModeError);
    // The test opened this stream and closes it itself, which also flushes the text before it is
    // read back.
    fclose(g_Cleaned);
    EXPECT_EQ(ReadFile(cleaned), "one\n\ntwo (Error: 3)\n\n");
    std::remove(cleaned.c_str());
}

namespace
{
// fcntl with F_GETFD fails on a descriptor that is not open, so this counts the open ones below
// 1024.
int OpenDescriptorCount()
{
    int count = 0;
    for (int fd = 0; fd < 1024; ++fd)
        count += fcntl(fd, F_GETFD) != -1 ? 1 : 0;
    return count;
}
struct StreamIdentity
{
    dev_t device;
    ino_t inode;
    bool operator==(const StreamIdentity&) const = default;
};
// Device and inode name the file behind a descriptor, so a redirected standard stream shows up
// although its number stays 1 or 2.
StreamIdentity IdentityOf(int fd)
{
    struct stat info {};
    fstat(fd, &info);
    return {info.st_dev, info.st_ino};
}
} // namespace

// Two threads writing first once the settings are known: the log is opened
// once, nothing leaks, and closing it puts the original streams back.
TEST_F(LogTest, FirstWritesFromTwoThreadsOpenTheLogOnce)
{
    const StreamIdentity out = IdentityOf(1);
    const StreamIdentity err = IdentityOf(2);
    const int descriptors = OpenDescriptorCount();
    // Repeated because the outcome depends on thread timing; each round removes the file and sets
    // the log up again, so the first write is contested anew.
    for (int round = 0; round < 20; ++round)
    {
        std::remove(m_Path.c_str());
        LogToFile();
        std::atomic<int> ready {0};
        auto writer = [&](const char* text) {
            ready.fetch_add(1);
            // Each thread spins until both have started, which brings their first writes as close
            // together as possible.
            while (ready.load() < 2)
            {
            }
            PrintToLog("%s", text);
        };
        std::thread a(writer, "a\n");
        std::thread b(writer, "b\n");
        a.join();
        b.join();
        const std::string logged = Logged();
        // Either order is fine, but both lines must be there and whole; a second opening could
        // lose one of them.
        EXPECT_TRUE(logged == "a\nb\n" || logged == "b\na\n") << logged;
        EXPECT_TRUE(IdentityOf(1) == out);
        EXPECT_TRUE(IdentityOf(2) == err);
        // Checked after the log is closed, so a descriptor left behind in any round raises the
        // count.
        EXPECT_EQ(OpenDescriptorCount(), descriptors);
    }
}
