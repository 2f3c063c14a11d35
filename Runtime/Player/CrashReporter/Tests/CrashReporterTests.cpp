// The crash reporter and the in-process crash handler. Every crash happens in
// a child process (test_crash_child) that installs both the way the player's
// start-up does; the test reads what it left behind. Expected texts and bytes
// are typed from the report's description, not taken from the code.

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <dlfcn.h>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <string>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "PlatformLayers/Linux/CrashSignals.h"
#include "Runtime/Player/CrashReporter/CrashHandler.h"
#include "Runtime/Player/CrashReporter/CrashReporter.h"
#include "Runtime/Player/CrashReporter/CrashText.h"

// Handed to posix_spawn in Run, so the child inherits this process's environment, including the TZ
// that Run sets just before.
extern char** environ;

namespace
{
// 2023-11-14 22:13:20 UTC; the children run with TZ=UTC.
const char kFixedTime[] = "1700000000";
// The folder name that kFixedTime leads to. Its 20 seconds are even, so the two-second step of the
// folder time leaves them unchanged.
const char kFixedFolder[] = "Crash_2023-11-14_221320";

// A file that is missing or cannot be opened reads as an empty string, so a report that was not
// written shows up as a failed text comparison. The external-program test also uses this to poll
// for a file that does not exist yet.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// True for files and folders alike. With a trailing slash, as Folder returns it, only a directory
// matches.
bool Exists(const std::string& path)
{
    struct stat facts;
    return stat(path.c_str(), &facts) == 0;
}

// UTF-16 little-endian bytes of ASCII text, as typed from the format.
std::string Utf16(const std::string& text)
{
    // Right for ASCII only: each character becomes its own byte followed by a zero high byte, so
    // "A" gives 41 00. No byte-order mark is added; a caller comparing a whole file puts FF FE in
    // front.
    std::string out;
    for (char c : text)
    {
        out += c;
        out += '\0';
    }
    return out;
}

// The text after the first occurrence of one marker and before the next occurrence of the other. A
// missing marker gives "", the same as an empty match, so callers that need the text check that it
// is not empty.
std::string Between(const std::string& text, const std::string& first, const std::string& second)
{
    size_t a = text.find(first);
    if (a == std::string::npos)
        return "";
    a += first.size();
    size_t b = text.find(second, a);
    return b == std::string::npos ? "" : text.substr(a, b - a);
}

// Gives each test a new root holding Game and Game/Game_Data, runs the child against these two
// folders, and deletes the root afterwards. The checks read only what the child left on disk and
// its wait status.
class CrashReporterChild : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "crashtestXXXXXX";
        std::string base = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/";
        std::string templ = base + pattern;
        // mkdtemp replaces the X characters in place, so it needs a writable copy that ends in a
        // zero byte. The name it made is then read back from the same buffer.
        std::vector<char> buffer(templ.begin(), templ.end());
        buffer.push_back(0);
        ASSERT_NE(mkdtemp(buffer.data()), nullptr);
        m_Root = buffer.data();
        m_ExecutableFolder = m_Root + "/Game";
        m_DataFolder = m_ExecutableFolder + "/Game_Data";
        mkdir(m_ExecutableFolder.c_str(), 0755);
        mkdir(m_DataFolder.c_str(), 0755);
    }

    void TearDown() override { std::system(("rm -rf '" + m_Root + "'").c_str()); }

    // Starts the child and waits for it; its wait status.
    int Run(const std::vector<std::string>& arguments)
    {
        std::vector<std::string> words = {KAVIO_CRASH_CHILD};
        words.insert(words.end(), arguments.begin(), arguments.end());
        // These pointers refer to the strings in words, so words must not change from here until
        // the spawn. The list has to end with a null pointer.
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        // Set in this process, because the child gets its time zone by inheriting the environment.
        // Without it the folder names would depend on the zone of the machine.
        setenv("TZ", "UTC", 1);
        pid_t child = 0;
        int started = posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ);
        EXPECT_EQ(started, 0);
        int status = 0;
        // Once this returns the child has ended, so its log and report can be read without
        // waiting. The status is the raw one and needs the WIFEXITED and WIFSIGNALED family to be
        // read.
        waitpid(child, &status, 0);
        return status;
    }

    // Passing the fixed time makes the report folder's name predictable. The child takes its
    // arguments by position: mode, executable folder, data folder, dialogs, time.
    int RunFixed(const std::string& mode, const std::string& dialogs = "silent")
    {
        return Run({mode, m_ExecutableFolder, m_DataFolder, dialogs, kFixedTime});
    }

    // Ends in a slash, so a file name can be appended directly; the paths inside report.ini are
    // expected in the same form.
    std::string Folder(const std::string& name) const { return m_ExecutableFolder + "/" + name + "/"; }
    std::string Log() const { return ReadFile(m_DataFolder + "/output_log.txt"); }

    std::string m_Root, m_ExecutableFolder, m_DataFolder;
};

// Demands that the signal itself ended the process. A child that reported the crash and then
// called exit would not pass, whatever its exit code.
bool DiedBy(int status, int signalNumber) { return WIFSIGNALED(status) && WTERMSIG(status) == signalNumber; }
} // namespace

// Checks the output of one crash and holds the pieces against each other: error.log's stack
// against the dump's load address, and the logged trace against the child's source file.
TEST_F(CrashReporterChild, NullWriteWritesTheReportFolder)
{
    int status = RunFixed("null-write");
    EXPECT_TRUE(DiedBy(status, SIGSEGV)) << status;
    std::string folder = Folder(kFixedFolder);
    std::string logPath = m_DataFolder + "/output_log.txt";

    // report.ini: the byte-order mark, then the keys in the order written.
    std::string expectedIni = std::string("\xFF\xFE", 2) +
                              Utf16("[KavioCrashHandler]\r\n"
                                    "AppName=Kavio Player\r\n"
                                    "Info=Kavio 4.5.1f3_73cd57f80e3e\r\n"
                                    "FilesPath=" + folder + "\r\n"
                                    "File01=" + folder + "error.log|Error log\r\n"
                                    "Time=2023-11-14_221320\r\n"
                                    "File02=" + folder + "crash.dmp|Error dump\r\n"
                                    "File03=" + logPath + "|Output log file\r\n");
    // Compares the whole file, so an extra key, a changed order or a bare line feed fails too.
    EXPECT_EQ(ReadFile(folder + "report.ini"), expectedIni);

    std::string error = ReadFile(folder + "error.log");
    // rfind with position 0 can match only at the very start, which makes it a prefix test: the
    // result is 0 or npos. The expected text stops at "at 00" because the digits after it differ
    // between builds and runs.
    EXPECT_EQ(error.rfind("Kavio Player [version: Kavio 4.5.1f3_73cd57f80e3e]\r\n\r\n"
                          "test_crash_child caused an Access Violation (0xc0000005)\r\n"
                          "  in module test_crash_child at 00",
                          0),
              0u)
        << error.substr(0, 300);
    EXPECT_NE(error.find("Error occurred at 2023-11-14_221320.\r\n"), std::string::npos);
    // The name of the account the game runs under.
    const passwd* account = getpwuid(geteuid());
    ASSERT_NE(account, nullptr);
    EXPECT_NE(error.find(std::string(KAVIO_CRASH_CHILD) + ", run by " + account->pw_name + ".\r\n"), std::string::npos)
        << error.substr(0, 600);
    EXPECT_NE(error.find("% memory in use.\r\n"), std::string::npos);
    EXPECT_NE(error.find("Write to location 00000000 caused an access violation.\r\n"), std::string::npos);
    EXPECT_NE(error.find("\r\nContext:\r\nRDI:    0x"), std::string::npos);
    EXPECT_NE(error.find("\r\nBytes at CS:EIP:\r\n"), std::string::npos);
    // The stack lines: the address, four words of eight digits, the bytes.
    std::string stack = Between(error, "\r\n\r\nStack:\r\n", "\r\n\r\n");
    ASSERT_GT(stack.size(), 20u);
    EXPECT_EQ(stack.substr(0, 2), "0x");
    EXPECT_NE(error.find("Module 1\r\n" KAVIO_CRASH_CHILD "\r\nImage Base: 0x"), std::string::npos);
    EXPECT_NE(error.find("Version:\r\n   Company:    \r\n"), std::string::npos);
    // 28 is the length of the closing line: 24 visible characters and two CR LF pairs. Nothing may
    // follow it.
    EXPECT_EQ(error.substr(error.size() - 28), "\r\n== [end of error.log] ==\r\n");

    // crash.dmp: an ELF core file (typed from the ELF layout) of the
    // crashing thread: its signal, its registers and its stack, loaded at
    // the first address the error log's stack shows.
    std::string dump = ReadFile(folder + "crash.dmp");
    // 532 is the part of the dump before the stack bytes: 64 for the ELF header, 2 * 56 for the
    // program headers, 12 + 8 for the note's header and padded name, and 336 for the thread
    // status. The fixed offsets below need at least this much.
    ASSERT_GT(dump.size(), 532u);
    // The cast to uint8_t matters because char is signed here: a byte of 0x80 or more would
    // otherwise be sign-extended and spoil the higher bits.
    auto u16 = [&](size_t at) { return unsigned(uint8_t(dump[at])) | unsigned(uint8_t(dump[at + 1])) << 8; };
    auto u64 = [&](size_t at) {
        uint64_t v = 0;
        // Goes from the highest byte down to the lowest, since the file is little-endian.
        for (int i = 7; i >= 0; --i)
            v = v << 8 | uint8_t(dump[at + size_t(i)]);
        return v;
    };
    // The literal is split after \x7f because a hex escape takes as many hex digits as follow, and
    // the E of ELF is one.
    EXPECT_EQ(dump.substr(0, 7), std::string("\x7f" "ELF\x02\x01\x01", 7));
    EXPECT_EQ(u16(16), 4u);  // ET_CORE
    EXPECT_EQ(u16(18), 62u); // EM_X86_64
    EXPECT_EQ(u16(56), 2u);  // two program headers
    // The first program header follows the 64-byte ELF header. Its first eight bytes are two
    // 32-bit fields, the type in the low half and the flags in the high half, hence the mask.
    EXPECT_EQ(u64(64) & 0xFFFFFFFF, 4u);           // PT_NOTE
    // The second program header, at 64 + 56 = 120.
    EXPECT_EQ(u64(120) & 0xFFFFFFFF, 1u); // PT_LOAD, its flags R|W in the high half
    // 6 is read (4) plus write (2), without execute (1).
    EXPECT_EQ(u64(120) >> 32, 6u);
    // The lengths are passed explicitly because the bytes contain zeros, which would end a plain
    // literal early. The name size 5 counts the final zero of "CORE", and 50 01 is 0x150 = 336.
    EXPECT_EQ(dump.substr(176, 12), std::string("\x05\0\0\0\x50\x01\0\0\x01\0\0\0", 12)); // "CORE", 336, NT_PRSTATUS
    EXPECT_EQ(dump.substr(188, 5), std::string("CORE\0", 5));
    // The name begins at 188 and is padded from 5 to 8 bytes, so the thread status starts at 196,
    // with the signal number as its first field.
    EXPECT_EQ(dump[196], char(11)); // SIGSEGV
    // The segment's virtual address lies 16 bytes into its program header.
    uint64_t stackStart = u64(120 + 16);
    // The registers start 112 bytes into the thread status, eight bytes each, and rsp is the one
    // with index 19. That puts it at 196 + 112 + 152 = 460.
    EXPECT_EQ(u64(196 + 112 + 19 * 8), stackStart); // rsp
    char address[32];
    // The width of 8 is only a minimum, so a longer 64-bit stack address is printed in full.
    std::snprintf(address, sizeof(address), "0x%08llx: ", (unsigned long long)stackStart);
    EXPECT_EQ(stack.rfind(address, 0), 0u) << address;
    // The segment's size in the file lies 32 bytes into its program header. The equality means the
    // stack bytes come last, with nothing after them.
    EXPECT_EQ(dump.size(), 532u + u64(120 + 32));

    // The crash callback copied the data folder's log; the log holds the
    // stack trace between its markers, naming the crashing functions.
    EXPECT_TRUE(Exists(folder + "output_log.txt"));
    std::string log = Log();
    EXPECT_NE(log.find("child started in mode null-write\n"), std::string::npos);
    EXPECT_NE(log.find("Crash!!!\n"), std::string::npos);
    std::string trace =
        Between(log, "\n========== OUTPUTING STACK TRACE ==================\n\n", "\n========== END OF STACKTRACE ===========\n\n");
    // Fatal, because an empty trace would make each search below fail without showing the cause;
    // the whole log is printed instead.
    ASSERT_FALSE(trace.empty()) << log;
    // Frame 0 with its source line, read from the line tables.
    std::string source = ReadFile(KAVIO_CRASH_CHILD_SOURCE);
    // Looking for the marker comment in the child's source keeps the expected line number right
    // when that file is edited.
    size_t marker = source.find("// the crashing line");
    ASSERT_NE(marker, std::string::npos);
    int crashingLine = 1 + int(std::count(source.begin(), source.begin() + long(marker), '\n'));
    size_t crashing = trace.find("CrashChild.cpp (" + std::to_string(crashingLine) + " + 0x");
    ASSERT_NE(crashing, std::string::npos) << trace;
    // Cuts from the file name to the end of that frame's line, so the function name has to stand
    // in the same frame as the line number.
    std::string crashingFrame = trace.substr(crashing, trace.find('\n', crashing) - crashing);
    EXPECT_NE(crashingFrame.find("): CrashChildNullWrite + 0x"), std::string::npos) << crashingFrame;
    // Searches the first line only. Finding the match at the same position as in the full trace
    // proves the crashing function is frame 0, with no frame of the handler above it.
    EXPECT_EQ(trace.substr(0, trace.find('\n')).find("CrashChild.cpp (" + std::to_string(crashingLine)), crashing);
    size_t local = trace.find("): CrashChildLocalStep(int)"); // undecorated
    size_t caller = trace.find("CrashChildCaller + 0x");
    EXPECT_EQ(trace.rfind("(0x", 0), 0u) << trace;
    EXPECT_NE(crashing, std::string::npos) << trace;
    EXPECT_NE(local, std::string::npos) << trace;
    EXPECT_NE(caller, std::string::npos);
    // Frames run from the innermost outwards: the crashing function, then the local step that
    // called it, then the caller.
    EXPECT_LT(crashing, local);
    EXPECT_LT(local, caller);
    EXPECT_NE(log.find("**** Crash! ****\n"), std::string::npos);
    EXPECT_EQ(log.find("Oops!"), std::string::npos); // silent
}

TEST_F(CrashReporterChild, DialogsShowOopsThroughTheHeadlessBackend)
{
    // Replaces the default "silent"; the same crash run silently must leave no "Oops!" in the log.
    RunFixed("null-write", "dialogs");
    EXPECT_NE(Log().find("Oops!\nThe game crashed.\nThe crash report folder named \"Crash_2023-11-14_221320\" next to "
                         "game executable.\nIt would be great if you'd send it to the developer of the game!\n"),
              std::string::npos)
        << Log();
}

TEST_F(CrashReporterChild, CrashOnAnotherThreadAndAbortAreReported)
{
    EXPECT_TRUE(DiedBy(RunFixed("thread"), SIGSEGV));
    EXPECT_TRUE(Exists(Folder(kFixedFolder) + "report.ini"));
    EXPECT_NE(Log().find("CrashChildNullWrite + 0x"), std::string::npos);

    // A new root for the second crash. Both runs use the same fixed time, so in the old root the
    // second report would go to a folder ending in "_2", and the first run's files would be the
    // ones read.
    TearDown();
    SetUp();
    EXPECT_TRUE(DiedBy(RunFixed("abort"), SIGABRT));
    std::string error = ReadFile(Folder(kFixedFolder) + "error.log");
    // The code used for SIGABRT has no description of its own, so the general wording is expected
    // together with the number.
    EXPECT_NE(error.find(" caused an Unknown exception type (0x40000015)\r\n"), std::string::npos) << error.substr(0, 300);
}

// The handler runs on its own stack, so a thread whose stack is used up is
// still reported.
TEST_F(CrashReporterChild, StackOverflowIsReported)
{
    EXPECT_TRUE(DiedBy(RunFixed("stack-overflow"), SIGSEGV));
    std::string error = ReadFile(Folder(kFixedFolder) + "error.log");
    // The kernel sends the same SIGSEGV as for a bad pointer. The Stack Overflow wording therefore
    // shows that the fault address was compared with the stack pointer.
    EXPECT_NE(error.find(" caused a Stack Overflow (0xc00000fd)\r\n"), std::string::npos) << error.substr(0, 300);
    EXPECT_NE(Log().find("CrashChildRecurse + 0x"), std::string::npos);
}

TEST_F(CrashReporterChild, SecondCrashWhileReportingEndsWithoutASecondReport)
{
    int status = RunFixed("crash-in-callback");
    // Accepts any ending except an exit with code 3, so both a death by signal and another exit
    // code pass.
    EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 3);
    std::string log = Log();
    size_t first = log.find("Crash!!!\n");
    size_t second = log.find("Crash in winutils::ProcessInternalCrash(PEXCEPTION_POINTERS pExInfo)");
    EXPECT_NE(first, std::string::npos);
    EXPECT_NE(second, std::string::npos);
    EXPECT_LT(first, second);
    // One trace only, and the report stopped where the second crash hit.
    EXPECT_EQ(log.find("Crash!!!\n", first + 1), std::string::npos);
    // Both files exist after a plain null-write crash, so their absence shows that the second
    // crash ended the report before they were written.
    EXPECT_FALSE(Exists(Folder(kFixedFolder) + "report.ini"));
    EXPECT_FALSE(Exists(Folder(kFixedFolder) + "error.log"));
}

TEST_F(CrashReporterChild, PlayersStartedInTheSameSecondGetTheirOwnFolders)
{
    RunFixed("null-write");
    // Same root and same fixed time as the run before, so the plain folder name is already taken.
    RunFixed("null-write");
    std::string first = Folder(kFixedFolder), second = Folder(std::string(kFixedFolder) + "_2");
    ASSERT_TRUE(Exists(first + "report.ini"));
    ASSERT_TRUE(Exists(second + "report.ini"));
    std::string ini = ReadFile(second + "report.ini");
    // The suffix has to reach the paths written inside report.ini too, not just the folder on
    // disk.
    EXPECT_NE(ini.find(Utf16("FilesPath=" + second + "\r\n")), std::string::npos);
    EXPECT_NE(ini.find(Utf16("File01=" + second + "error.log|Error log\r\n")), std::string::npos);
    // The first report was left as it was.
    EXPECT_NE(ReadFile(first + "report.ini").find(Utf16("FilesPath=" + first + "\r\n")), std::string::npos);
}

TEST_F(CrashReporterChild, WithoutAReporterTheTraceIsLoggedAndNothingWritten)
{
    int status = RunFixed("handler-only");
    EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 3);
    EXPECT_NE(Log().find("\n========== END OF STACKTRACE ===========\n\n"), std::string::npos);
    // Not even an empty folder may be left, as the path is tested rather than the files in it.
    EXPECT_FALSE(Exists(Folder(kFixedFolder)));
}

// --- In-process pieces -----------------------------------------------------

TEST(CrashReporterText, FolderTimeHasTheTwoSecondStep)
{
    // Seconds are rounded down to an even number, as a DOS time counts them in steps of two: 07
    // becomes 06, while 20 stays.
    struct Case
    {
        int64_t utc, offset;
        const char* expected;
    } cases[] = {
        {1700000000 + 7 - 20, 0, "2023-11-14_221306"},          // 22:13:07 -> 06
        {1700000000, 3600, "2023-11-14_231320"},                // an hour east
        {1700000000 + 6 * 3600, 0, "2023-11-15_041320"},        // the next day
        {951782400 + 45 * 60 + 7 + 13 * 3600, 0, "2000-02-29_134506"}, // leap day 13:45:07
    };
    for (const Case& c : cases)
    {
        char text[64];
        FormatCrashFolderTime(ToLocalTimeWithOffset(c.utc, c.offset), text, sizeof(text));
        EXPECT_STREQ(text, c.expected) << c.utc;
    }
    // Filled beforehand so that an empty result proves the function wrote a terminator, rather
    // than leaving the buffer alone.
    char text[64] = "x";
    FormatCrashFolderTime(ToLocalTimeWithOffset(0, 0), text, sizeof(text)); // before 1980: no DOS time
    EXPECT_STREQ(text, "");
    std::strcpy(text, "x");
    // The first second of 2108. A DOS date keeps the year in seven bits counted from 1980, so 1980
    // + 127 = 2107 is the last one it can hold.
    FormatCrashFolderTime(ToLocalTimeWithOffset(4354819200, 0), text, sizeof(text)); // 2108
    EXPECT_STREQ(text, "");
}

TEST(CrashReporterText, FormatterCoversTheReportFormats)
{
    char out[128];
    struct Case
    {
        size_t length;
        const char* expected;
    };
    FormatCrashText(out, sizeof(out), "%s caused %s (0x%08x) at %04x:%08llx.", "a.so", "b", 0xC0000005u, 0x33u,
                    0x1234ull);
    EXPECT_STREQ(out, "a.so caused b (0xc0000005) at 0033:00001234.");
    // A minus sign in the width pads on the right: -17 takes three characters and seven spaces
    // follow. The value -5000000000 does not fit in 32 bits, so it shows that %lld reads the full
    // argument.
    FormatCrashText(out, sizeof(out), "%d%% [%-10d] %02x %lld %i", 42, -17, 0xAu, -5000000000ll, 0);
    EXPECT_STREQ(out, "42% [-17       ] 0a -5000000000 0");
    // %p here gives 16 upper-case digits without a prefix, unlike glibc's printf, so the format
    // supplies its own 0x. A zero flag without a width adds no digits.
    FormatCrashText(out, sizeof(out), "(0x%p) + 0x%0llx", reinterpret_cast<void*>(0xABCDEFull), 0x10ull);
    EXPECT_STREQ(out, "(0x0000000000ABCDEF) + 0x10");
    // A size of 6 leaves room for five characters and the terminator. The result is the length
    // stored, 5, where snprintf would return the full length, 9.
    EXPECT_EQ(FormatCrashText(out, 6, "%s", "truncated"), 5u);
    EXPECT_STREQ(out, "trunc");
}

TEST(CrashReporterText, Utf16ConversionAndDescriptions)
{
    uint8_t units[16];
    // Takes in characters of one, two and four UTF-8 bytes. The last, U+1F600, lies beyond 16 bits
    // and becomes the surrogate pair D83D DE00. The result counts bytes, not units: 2 + 2 + 4 = 8.
    size_t n = Utf8ToUtf16LittleEndian("A\xC3\xA9\xF0\x9F\x98\x80", units, sizeof(units));
    const uint8_t expected[] = {0x41, 0, 0xE9, 0, 0x3D, 0xD8, 0x00, 0xDE};
    ASSERT_EQ(n, sizeof(expected));
    EXPECT_EQ(std::memcmp(units, expected, n), 0);

    // The descriptions carry their own article, because error.log places them directly after
    // "caused".
    EXPECT_STREQ(GetCrashExceptionDescription(0xC0000005u), "an Access Violation");
    EXPECT_STREQ(GetCrashExceptionDescription(0xC000008Cu), "a Array Bounds Exceeded");
    EXPECT_STREQ(GetCrashExceptionDescription(0xE06D7363u), "a Microsoft C++ Exception");
    EXPECT_STREQ(GetCrashExceptionDescription(0x12345678u), "an Unknown exception type");
}

TEST(CrashSignals, SignalsMapToTheReportedExceptionCodes)
{
    // One signal can stand for several exceptions, and the signal code picks between them. For
    // SIGSEGV the address decides too: 8 bytes below the stack pointer counts as a stack overflow,
    // while address 0, far away from it, is an access violation.
    struct Case
    {
        int signalNumber, signalCode;
        uint64_t address, stackPointer;
        uint32_t expected;
    } cases[] = {
        {SIGSEGV, SEGV_MAPERR, 0, 0x7ff000000000, 0xC0000005u},
        {SIGSEGV, SEGV_MAPERR, 0x7ff000000000 - 8, 0x7ff000000000, 0xC00000FDu},
        {SIGBUS, BUS_ADRALN, 0x10, 0, 0x80000002u},
        {SIGBUS, BUS_ADRERR, 0x10, 0, 0xC0000006u},
        {SIGFPE, FPE_INTDIV, 0, 0, 0xC0000094u},
        {SIGFPE, FPE_FLTDIV, 0, 0, 0xC000008Eu},
        {SIGILL, ILL_ILLOPC, 0, 0, 0xC000001Du},
        {SIGILL, ILL_PRVOPC, 0, 0, 0xC0000096u},
        {SIGABRT, 0, 0, 0, 0x40000015u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CrashCodeForSignal(c.signalNumber, c.signalCode, c.address, c.stackPointer), c.expected)
            << c.signalNumber << " " << c.signalCode;
}

TEST(CrashSignals, GuardedReadsStopAtUnmappedMemory)
{
    char source[8] = "abcdefg", copy[8] = {};
    // Eight bytes include the terminator, so the copy can be compared as a string.
    EXPECT_EQ(ReadMemoryGuarded(copy, source, 8), 8u);
    EXPECT_STREQ(copy, "abcdefg");
    // Address 16 lies in the lowest page, which Linux normally leaves unmapped. The read must
    // report 0 bytes; a real fault would end the test program itself.
    EXPECT_EQ(ReadMemoryGuarded(copy, reinterpret_cast<const void*>(uintptr_t(16)), 8), 0u);
}

TEST(CrashHandlerText, EntryLinesHaveTheirTwoForms)
{
    // The same entry is filled in step by step, so each later case keeps the fields set before it.
    // This is how the order of preference between the names is tested.
    CallstackEntry entry;
    char line[512];
    FormatCallstackEntry(entry, line, sizeof(line));
    EXPECT_STREQ(line, ""); // address 0 prints nothing

    entry.address = 0x401000;
    entry.offsetFromSymbol = 0x1f;
    FormatCallstackEntry(entry, line, sizeof(line));
    // With only an address known, each missing part gets its own placeholder text.
    EXPECT_STREQ(line, "(0x0000000000401000) ((module-name not available)): (filename not available): "
                       "(function-name not available) + 0x1f\n");

    std::strcpy(entry.name, "_Z3Foov");
    std::strcpy(entry.undecoratedName, "Foo");
    std::strcpy(entry.moduleName, "Mono JIT code");
    FormatCallstackEntry(entry, line, sizeof(line));
    // The short undecorated name is chosen over the decorated one, although both are set.
    EXPECT_STREQ(line, "(0x0000000000401000) (Mono JIT code): (filename not available): Foo + 0x1f\n");

    std::strcpy(entry.undecoratedFullName, "void Foo(void)");
    std::strcpy(entry.lineFileName, "Foo.cpp");
    entry.lineNumber = 12;
    entry.offsetFromLine = 3;
    FormatCallstackEntry(entry, line, sizeof(line));
    // A known source line replaces both the module and the file part, even though the module name
    // is still set. The full undecorated name now wins over the short one.
    EXPECT_STREQ(line, "(0x0000000000401000) Foo.cpp (12 + 0x3): void Foo(void) + 0x1f\n");
}

TEST(CrashReporterInstall, OnlyOneReporterIsInstalledAndUninstallRestores)
{
    // The filter and the installed reporter are process-wide, so whatever an earlier test left
    // behind has to go first.
    ResetCrashSignalsForTests();
    ResetCrashReporterForTests();
    {
        CrashReporter first(nullptr, "App", "Info", "/nonexistent");
        CrashReporter second(nullptr, "App", "Info", "/nonexistent");
        EXPECT_TRUE(first.Install());
        EXPECT_EQ(GetCrashFilter(), &CrashReporterExceptionFilter);
        // The place is taken, so the second reporter is refused, while repeating Install on the
        // one already installed succeeds.
        EXPECT_FALSE(second.Install());
        EXPECT_TRUE(first.Install());
        EXPECT_TRUE(first.IsInstalled());
        EXPECT_FALSE(second.IsInstalled());
        // Expected to hand back the filter that was already in place, here the reporter's.
        EXPECT_EQ(InstallInternalCrashHandler(), &CrashReporterExceptionFilter);
        first.Uninstall();
        EXPECT_EQ(GetCrashFilter(), nullptr);
        EXPECT_FALSE(first.IsInstalled());
        // Left installed on purpose, so that the end of the block tests the destructor.
        EXPECT_TRUE(second.Install());
    } // the destructor uninstalls
    EXPECT_EQ(GetCrashFilter(), nullptr);

    // A breakpoint, or no reporter installed, gives 0 and writes nothing.
    CrashRecord record;
    // Both reporters are destroyed by now, so this line and the access violation below it run the
    // filter with none installed.
    record.exceptionCode = kCrashCodeBreakpoint;
    EXPECT_EQ(CrashReporterExceptionFilter(record), 0);
    record.exceptionCode = kCrashCodeAccessViolation;
    EXPECT_EQ(CrashReporterExceptionFilter(record), 0);
    ResetCrashSignalsForTests();
}

#if defined(KAVIO_CRASH_CHILD_MANAGED)
// The scripting runtime installs its signal handlers after the reporter and
// keeps the faults of managed code for itself: a null dereference in a script
// is a managed exception the host logs, not a crash.
TEST_F(CrashReporterChild, ManagedNullReferenceIsNotACrash)
{
    int status = RunFixed("managed-null");
    // The script's fault must leave the process able to run to its normal end with code 0.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << Log();
    EXPECT_NE(Log().find("NullReferenceException"), std::string::npos) << Log();
    EXPECT_EQ(Log().find("Crash!!!"), std::string::npos);
    EXPECT_FALSE(Exists(Folder(kFixedFolder)));
}

// A crash in a script's native call reaches the reporter through the
// runtime's chain, and the trace names the script frames by the runtime.
TEST_F(CrashReporterChild, CrashInAScriptsNativeCallShowsTheManagedFrames)
{
    int status = RunFixed("managed-native-crash");
    EXPECT_TRUE(DiedBy(status, SIGSEGV)) << status << Log();
    EXPECT_TRUE(Exists(Folder(kFixedFolder) + "report.ini")) << Log();
    std::string trace = Between(Log(), "\n========== OUTPUTING STACK TRACE ==================\n\n",
                                "\n========== END OF STACKTRACE ===========\n\n");
    size_t native = trace.find("CrashChildNullWrite + 0x");
    // Frames of compiled script code have no source file here, so they use the module form of the
    // line with its placeholder.
    size_t managed = trace.find("(Mono JIT code): (filename not available): ");
    EXPECT_NE(native, std::string::npos) << trace;
    EXPECT_NE(managed, std::string::npos) << trace;
    // The script called into native code, so the native frame is the inner one and comes first.
    EXPECT_LT(native, managed);
    EXPECT_NE(trace.find("KavioCrashTests.Crasher:NativeCrash"), std::string::npos) << trace;
}
#endif

// --- Reports written in this process, from a record made by the test -------

namespace
{
// Follows the same rule as the fixture above, TMPDIR or else /tmp. The external-program test
// expects the report's folder under this path too.
std::string TemporaryFolder() { return std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp"; }

// Never called: the tests only need the address of code that lies in this program's own module.
extern "C" __attribute__((noinline)) int CrashReporterTestFunction(int value) { return value * 3; }

// Describes an access violation at the given instruction address, which decides the module the
// fault is counted to. The stack pointer is taken from a local variable, so it points into this
// thread's mapped stack; volatile keeps that variable in memory.
CrashRecord MakeRecord(uint64_t instruction)
{
    CrashRecord record;
    record.exceptionCode = kCrashCodeAccessViolation;
    record.parameterCount = 2;
    record.rip = instruction;
    volatile int local = 0;
    record.rsp = uint64_t(reinterpret_cast<uintptr_t>(&local));
    return record;
}

// A process gets a single report, and a refused one uses it up as well. Without the reset around
// each test, the next WriteReport would return false whatever it was given.
class CrashReporterInProcess : public ::testing::Test
{
protected:
    void SetUp() override { ResetCrashReporterForTests(); }
    void TearDown() override { ResetCrashReporterForTests(); }
};
} // namespace

TEST_F(CrashReporterInProcess, ExternalProgramGetsTheReportFromTheTemporaryFolder)
{
    std::string tag = std::to_string(getpid());
    std::string script = TemporaryFolder() + "/handler" + tag + ".sh";
    std::string argumentFile = TemporaryFolder() + "/handler-argument" + tag + ".txt";
    // The loop below takes any content as a sign that the program has run, so a file left by an
    // earlier process with the same id would end it too early.
    unlink(argumentFile.c_str());
    {
        // The inner block closes the stream before the script is started. Linux refuses to execute
        // a file that is still open for writing, and the text might not have been flushed.
        std::ofstream out(script);
        out << "#!/bin/sh\necho \"$1\" > '" << argumentFile << "'\n";
    }
    chmod(script.c_str(), 0755);

    CrashReporter reporter(script.c_str(), "App", "Info", "/unused");
    std::string folder = reporter.GetCrashFolderPath();
    // With an external program the report goes to the temporary folder, so there is no name of a
    // folder next to the executable to give.
    EXPECT_STREQ(reporter.GetCrashFolderName(), "");
    std::string prefix = TemporaryFolder() + "/crash_";
    ASSERT_EQ(folder.rfind(prefix, 0), 0u);
    std::string guid = folder.substr(prefix.size());
    // 32 hexadecimal digits and the closing slash. The next check finds the first other character
    // at index 32, which is that slash.
    ASSERT_EQ(guid.size(), 33u);
    EXPECT_EQ(guid.find_first_not_of("0123456789abcdef"), 32u);
    EXPECT_EQ(guid.back(), '/');

    EXPECT_TRUE(reporter.WriteReport(MakeRecord(uint64_t(reinterpret_cast<uintptr_t>(&CrashReporterTestFunction)))));
    EXPECT_TRUE(Exists(folder + "report.ini"));
    EXPECT_TRUE(Exists(folder + "error.log"));
    // The program runs on its own; it is given the quoted report.ini path.
    for (int i = 0; i < 3000 && ReadFile(argumentFile).empty(); ++i)
        usleep(10000);
    EXPECT_EQ(ReadFile(argumentFile), folder + "report.ini\n");
    // One report per process.
    EXPECT_FALSE(reporter.WriteReport(MakeRecord(0)));
    std::system(("rm -rf '" + folder + "'").c_str());
}

TEST_F(CrashReporterInProcess, AProgramThatCannotStartTakesTheFolderAway)
{
    CrashReporter reporter((TemporaryFolder() + "/no-such-handler").c_str(), "App", "Info", "/unused");
    std::string folder = reporter.GetCrashFolderPath();
    // The folder has to be gone afterwards, and the false result tells the caller that no report
    // exists.
    EXPECT_FALSE(reporter.WriteReport(MakeRecord(uint64_t(reinterpret_cast<uintptr_t>(&CrashReporterTestFunction)))));
    EXPECT_FALSE(Exists(folder));
}

TEST_F(CrashReporterInProcess, AFaultInAModuleNamedNtdllIsNotReported)
{
    void* module = dlopen(KAVIO_CRASH_MODULE, RTLD_NOW);
    ASSERT_NE(module, nullptr) << dlerror();
    void* function = dlsym(module, "CrashModuleFunction");
    ASSERT_NE(function, nullptr);
    // A base folder that really exists, so a missing one cannot be the reason that nothing gets
    // written.
    std::string base = TemporaryFolder() + "/ntdll-base" + std::to_string(getpid());
    mkdir(base.c_str(), 0755);
    CrashReporter reporter(nullptr, "App", "Info", base.c_str());
    // Needed for the check to mean anything: with no reporter installed the filter returns 0 for
    // each record anyway.
    reporter.Install();
    // The filter gives 0 (the search goes on) and nothing is written.
    EXPECT_EQ(CrashReporterExceptionFilter(MakeRecord(uint64_t(reinterpret_cast<uintptr_t>(function)))), 0);
    EXPECT_FALSE(Exists(reporter.GetCrashFolderPath()));
    // The refusal still counts as the process's one report.
    EXPECT_FALSE(reporter.WriteReport(MakeRecord(uint64_t(reinterpret_cast<uintptr_t>(&CrashReporterTestFunction)))));
    reporter.Uninstall();
    ResetCrashSignalsForTests();
    // Unloaded last, because the record's instruction address has to lie in a loaded module while
    // the filter looks at it.
    dlclose(module);
}
