/*
 * Checks the layer's registry, which keeps its values in text files, through the Win32 calls,
 * through the layer's own functions and by reading or replacing the file text directly. Each test
 * works in a new folder that the layer finds through KAVIO_REGISTRY_DIR, and damage reports go to
 * a recorder in the fixture. Forked writer processes inherit that variable and so meet in the same
 * file as the parent. The process tests check that no value is lost between writers and that a
 * killed writer leaves a file that still parses.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "PlatformLayers/Windows/RegistryFile.h"
#include "PlatformLayers/Windows/WinApi.h"
#include "PlatformLayers/Windows/WindowBackend.h"

using namespace std::string_literals;

namespace
{
// Collects damage reports so that tests can count them: a sound file must add none, and a damaged
// one exactly one, however often it is read.
struct RecordingReports : WindowsLayerReports
{
    std::vector<std::string> damaged;
    void RegistryFileDamaged(const std::string& path, const std::string& problems) override
    {
        damaged.push_back(problems);
    }
};

class RegistryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string base = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
        std::string pattern = base + "/kavio-registry-XXXXXX";
        // mkdtemp writes the final name over the six X characters, so it needs a buffer it may
        // change.
        m_Folder = mkdtemp(pattern.data());
        setenv("KAVIO_REGISTRY_DIR", m_Folder.c_str(), 1);
        SetWindowsLayerReports(&m_Reports);
    }
    void TearDown() override
    {
        // The recorder is a member of the fixture and dies with it, so the layer must let go of
        // the pointer first.
        SetWindowsLayerReports(nullptr);
        std::string command = "rm -rf '" + m_Folder + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
        unsetenv("KAVIO_REGISTRY_DIR");
    }

    // Stores size bytes as given, so a string's size has to count its terminating zero: "default"
    // has 7 characters and is passed as 8. A failed assertion leaves only this helper, not the
    // test that called it.
    static void Write(const char* key, const char* name, DWORD type, const void* data, DWORD size)
    {
        HKEY k;
        ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, key, &k), ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExA(k, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
        RegCloseKey(k);
    }
    // Asks twice: once without a buffer to learn the size, then again to fill out. When the key
    // cannot be opened, type and out keep what an earlier read left in them, so callers check the
    // status first.
    static LSTATUS Read(HKEY root, const char* key, const char* name, DWORD& type, std::vector<BYTE>& out)
    {
        HKEY k;
        LSTATUS status = RegOpenKeyExA(root, key, 0, KEY_READ, &k);
        if (status != ERROR_SUCCESS)
            return status;
        DWORD size = 0;
        status = RegQueryValueExA(k, name, nullptr, &type, nullptr, &size);
        out.resize(size);
        if (status == ERROR_SUCCESS)
            status = RegQueryValueExA(k, name, nullptr, &type, out.data(), &size);
        RegCloseKey(k);
        return status;
    }
    // Replaces the whole file without going through the layer, so a read that follows also checks
    // that the layer takes up a file changed from outside.
    void WriteFile(HKEY root, const std::string& text)
    {
        std::ofstream(GetRegistryFilePath(root), std::ios::binary) << text;
    }

    std::string m_Folder;
    RecordingReports m_Reports;
};
} // namespace

TEST_F(RegistryTest, ValuesKeepTheirTypesAndExactSizes)
{
    const uint8_t binary[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const DWORD dword = 0x11223344;
    Write("Software\\Kavio\\Game", "Binary", REG_BINARY, binary, 8);
    Write("Software\\Kavio\\Game", "Count", REG_DWORD, &dword, 4);
    // Nine characters and the terminating zero make 10 bytes. The equals sign, brackets, percent
    // sign and line break all have a meaning in the file format, so they survive only if the
    // writer escapes them.
    Write("Software\\Kavio\\Game", "Name", REG_SZ, "a=b [c]%\n", 10);
    // The empty name is the key's default value, which a null name also reaches and which the file
    // writes as @.
    Write("Software\\Kavio\\Game", "", REG_SZ, "default", 8);
    Write("Software\\Kavio\\Game", "Empty", REG_BINARY, nullptr, 0);

    DWORD type;
    std::vector<BYTE> out;
    // Key and value names are looked up without regard to case.
    ASSERT_EQ(Read(HKEY_CURRENT_USER, "software\\KAVIO\\game", "binary", type, out), ERROR_SUCCESS);
    EXPECT_EQ(type, DWORD(REG_BINARY));
    EXPECT_EQ(out, std::vector<BYTE>(binary, binary + 8));
    ASSERT_EQ(Read(HKEY_CURRENT_USER, "Software\\Kavio\\Game", "Count", type, out), ERROR_SUCCESS);
    EXPECT_EQ(type, DWORD(REG_DWORD));
    // The number is stored lowest byte first, so 0x11223344 begins with 0x44.
    EXPECT_EQ(out, (std::vector<BYTE>{0x44, 0x33, 0x22, 0x11}));
    ASSERT_EQ(Read(HKEY_CURRENT_USER, "Software\\Kavio\\Game", "Name", type, out), ERROR_SUCCESS);
    EXPECT_EQ(std::string(out.begin(), out.end()), std::string("a=b [c]%\n", 10));
    ASSERT_EQ(Read(HKEY_CURRENT_USER, "Software\\Kavio\\Game", "", type, out), ERROR_SUCCESS);
    EXPECT_EQ(std::string(out.begin(), out.end()), std::string("default", 8));
    ASSERT_EQ(Read(HKEY_CURRENT_USER, "Software\\Kavio\\Game", "Empty", type, out), ERROR_SUCCESS);
    EXPECT_TRUE(out.empty());

    // A 4-byte buffer is too small for the 8-byte value: nothing copied.
    HKEY k;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Kavio\\Game", 0, KEY_READ, &k), ERROR_SUCCESS);
    BYTE small[4] = {};
    DWORD size = 4;
    EXPECT_EQ(RegQueryValueExA(k, "Binary", nullptr, &type, small, &size), LSTATUS(ERROR_MORE_DATA));
    // The failed call still reports the size that would have been enough.
    EXPECT_EQ(size, 8u);
    EXPECT_EQ(RegQueryValueExA(k, "Missing", nullptr, &type, small, &size), LSTATUS(ERROR_FILE_NOT_FOUND));
    // The root allows writing, but this handle was opened with KEY_READ alone.
    EXPECT_EQ(RegSetValueExA(k, "x", 0, REG_SZ, reinterpret_cast<const BYTE*>("y"), 2), LSTATUS(ERROR_ACCESS_DENIED));
    RegCloseKey(k);
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Nothing", 0, KEY_READ, &k), LSTATUS(ERROR_FILE_NOT_FOUND));
    // Parents of a key exist.
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_READ, &k), ERROR_SUCCESS);
    RegCloseKey(k);
    EXPECT_TRUE(m_Reports.damaged.empty());
}

TEST_F(RegistryTest, SubTreesGoWholeAndValuesChangeInOneUpdate)
{
    const DWORD one = 1;
    Write("Software\\Co\\Game", "a", REG_DWORD, &one, 4);
    Write("Software\\Co\\Game\\Below", "b", REG_DWORD, &one, 4);
    Write("Software\\Co\\Gamer", "c", REG_DWORD, &one, 4);

    HKEY game;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Co\\Game", 0, KEY_SET_VALUE, &game), ERROR_SUCCESS);
    // One batch with three kinds of change: erasing a value that exists, adding a new one, and
    // erasing one that is not there. The last must not make the batch fail.
    std::vector<RegistryValueChange> changes(3);
    changes[0].name = "a";
    changes[0].erase = true;
    changes[1].name = "n";
    changes[1].type = REG_SZ;
    changes[1].bytes = {'x', 0};
    changes[2].name = "absent";
    changes[2].erase = true;
    EXPECT_EQ(ApplyRegistryValueChanges(HKEY_CURRENT_USER, "Software\\Co\\Game", changes), ERROR_SUCCESS);
    EXPECT_EQ(ApplyRegistryValueChanges(HKEY_LOCAL_MACHINE, "Software\\Co\\Game", changes), LSTATUS(ERROR_ACCESS_DENIED));
    // A path of separators alone names no key below the root.
    EXPECT_EQ(ApplyRegistryValueChanges(HKEY_CURRENT_USER, "\\", changes), LSTATUS(ERROR_INVALID_PARAMETER));
    std::vector<RegistryValue> values;
    EXPECT_EQ(ReadRegistryKeyValues(game, values), ERROR_SUCCESS);
    // Only "n" is left: "a" was erased, and the "b" in the key below does not count as a value of
    // this one.
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0].name, "n");
    char name[8];
    // The capacity goes in as the buffer size, 8, and comes back as the name's length without the
    // terminating zero, 1.
    DWORD capacity = sizeof(name), type = 0;
    EXPECT_EQ(RegEnumValueA(game, 0, name, &capacity, nullptr, &type, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(std::string(name, capacity), "n");
    EXPECT_EQ(type, DWORD(REG_SZ));
    // The call before overwrote the capacity with the length of the name, so it must be set again.
    capacity = sizeof(name);
    EXPECT_EQ(RegEnumValueA(game, 1, name, &capacity, nullptr, nullptr, nullptr, nullptr), LSTATUS(ERROR_NO_MORE_ITEMS));
    RegCloseKey(game);

    HKEY company;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Co", 0, DELETE, &company), ERROR_SUCCESS);
    EXPECT_EQ(SHDeleteKeyA(company, ""), LSTATUS(ERROR_INVALID_PARAMETER)); // never the key itself
    EXPECT_EQ(SHDeleteKeyA(company, "Game"), ERROR_SUCCESS);
    EXPECT_EQ(SHDeleteKeyA(company, "Game"), LSTATUS(ERROR_FILE_NOT_FOUND));
    RegCloseKey(company);
    HKEY gone;
    // The key below went together with its parent.
    EXPECT_NE(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Co\\Game\\Below", 0, KEY_READ, &gone), ERROR_SUCCESS);
    DWORD readType = 0;
    std::vector<BYTE> out;
    EXPECT_EQ(Read(HKEY_CURRENT_USER, "Software\\Co\\Gamer", "c", readType, out), ERROR_SUCCESS); // a name that only starts alike
}

TEST_F(RegistryTest, ReadsAFileTypedByHand)
{
    // A value line is name=type:bytes, with the type in decimal (11 is REG_QWORD) and the bytes in
    // hexadecimal. In names, %5B and %5D stand for the square brackets and %3D for the equals
    // sign, which would otherwise end the name. A line with @ holds the default value of the key
    // above it.
    WriteFile(HKEY_CURRENT_USER,
              "KAVIO-REGISTRY 1\n"
              "[Software\\Co%5BX%5D]\n"
              "DeviceId=1:7b3100\n"
              "@=4:2a000000\n"
              "Bits=3:0102030405060708\n"
              "a%3Db=11:0100000000000000\n");
    DWORD type;
    std::vector<BYTE> out;
    ASSERT_EQ(Read(HKEY_CURRENT_USER, "Software\\Co[X]", "DeviceId", type, out), ERROR_SUCCESS);
    EXPECT_EQ(type, DWORD(REG_SZ));
    EXPECT_EQ(out, (std::vector<BYTE>{'{', '1', 0}));
    ASSERT_EQ(Read(HKEY_CURRENT_USER, "Software\\Co[X]", nullptr, type, out), ERROR_SUCCESS);
    EXPECT_EQ(out, (std::vector<BYTE>{42, 0, 0, 0}));
    ASSERT_EQ(Read(HKEY_CURRENT_USER, "Software\\Co[X]", "Bits", type, out), ERROR_SUCCESS);
    EXPECT_EQ(out.size(), 8u);
    ASSERT_EQ(Read(HKEY_CURRENT_USER, "Software\\Co[X]", "a=b", type, out), ERROR_SUCCESS);
    EXPECT_EQ(type, DWORD(REG_QWORD));
    EXPECT_TRUE(m_Reports.damaged.empty());

    // What the writer makes is the same form.
    const DWORD v = 1;
    Write("Software\\Z", "V", REG_DWORD, &v, 4);
    std::ifstream in(GetRegistryFilePath(HKEY_CURRENT_USER), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // The same layout as typed above: name, type 4 for REG_DWORD, then the four bytes of 1, lowest
    // first.
    EXPECT_NE(text.str().find("[Software\\Z]\nV=4:01000000\n"), std::string::npos);
    // Searching backwards from position 0 can match only at the very start, so this checks that
    // the header is the first line.
    EXPECT_EQ(text.str().rfind("KAVIO-REGISTRY 1\n", 0), 0u);
}

TEST_F(RegistryTest, DamagedFilesAreReadAsFarAsSoundAndReportedOnce)
{
    // Each case is a whole file with the values of K that must survive and those that must not. In
    // the truncated one, B stops after two of its four bytes. In the garbage one, C has no numeric
    // type, D has a digit that is not hexadecimal, and E follows a bad key line and must not slip
    // into K. Without a header, an E before any key line belongs to no key.
    struct Case
    {
        const char* name;
        // A std::string and not a plain pointer, because the garbage case contains a zero byte at
        // which a C string would end.
        std::string text;
        std::vector<std::string> readable; // values of key K that must be read
        std::vector<std::string> unreadable;
    } cases[] = {
        {"truncated", "KAVIO-REGISTRY 1\n[K]\nA=4:01000000\nB=4:0200", {"A"}, {"B"}},
        {"duplicate keys", "KAVIO-REGISTRY 1\n[K]\nA=4:01000000\n[k]\nB=4:02000000\nA=4:03000000\n", {"A", "B"}, {}},
        {"garbage",
         "KAVIO-REGISTRY 1\n[K]\nA=4:01000000\n\xff\xfe\0\x01zz\nC=x:00\nD=4:0g\nB=4:02000000\n[\x01]\nE=4:00000000\n"s,
         {"A", "B"}, {"C", "D", "E"}},
        {"no header", "E=4:00000000\n[K]\nA=4:01000000\n", {"A"}, {"E"}},
    };
    for (const Case& c : cases)
    {
        // Cleared for each case, so the count at the end of the loop belongs to this file alone.
        m_Reports.damaged.clear();
        WriteFile(HKEY_CURRENT_USER, c.text);
        DWORD type;
        std::vector<BYTE> out;
        for (const std::string& name : c.readable)
            EXPECT_EQ(Read(HKEY_CURRENT_USER, "K", name.c_str(), type, out), ERROR_SUCCESS) << c.name << " " << name;
        for (const std::string& name : c.unreadable)
            EXPECT_NE(Read(HKEY_CURRENT_USER, "K", name.c_str(), type, out), ERROR_SUCCESS) << c.name << " " << name;
        EXPECT_EQ(m_Reports.damaged.size(), 1u) << c.name; // many reads, one report
    }
    // The later of two values is kept.
    DWORD type;
    std::vector<BYTE> out;
    // The duplicate case again: [K] and [k] are the same key, and A is first 1, then 3.
    WriteFile(HKEY_CURRENT_USER, cases[1].text);
    ASSERT_EQ(Read(HKEY_CURRENT_USER, "K", "A", type, out), ERROR_SUCCESS);
    EXPECT_EQ(out[0], 3);
    // A write over a damaged file keeps what was sound and leaves a sound file.
    const DWORD v = 9;
    Write("K", "New", REG_DWORD, &v, 4);
    std::ifstream in(GetRegistryFilePath(HKEY_CURRENT_USER), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string problems;
    RegistryContents contents = ParseRegistryFile(text.str(), problems);
    EXPECT_EQ(problems, "");
    // Parsed keys are filed under their lower-case path, hence "k". A and B survived the damage
    // and New was added, which makes three.
    EXPECT_EQ(contents.keys["k"].values.size(), 3u);
}

TEST_F(RegistryTest, MachineAndClassesRootsAreReadOnlyAndFilledByFixtures)
{
    const DWORD mhz = 3000;
    // The Win32 calls refuse to write under this root, so the value is put there with the fixture
    // function.
    ASSERT_TRUE(WriteRegistryFixture(HKEY_LOCAL_MACHINE, "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0", "~MHz",
                                     REG_DWORD, &mhz, 4));
    DWORD type;
    std::vector<BYTE> out;
    ASSERT_EQ(Read(HKEY_LOCAL_MACHINE, "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0", "~MHz", type, out),
              ERROR_SUCCESS);
    // 3000 is 0x0BB8, stored lowest byte first.
    EXPECT_EQ(out, (std::vector<BYTE>{0xB8, 0x0B, 0, 0}));
    HKEY k;
    EXPECT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, "Software\\X", &k), LSTATUS(ERROR_ACCESS_DENIED));
    EXPECT_EQ(RegCreateKeyA(HKEY_CLASSES_ROOT, "X", &k), LSTATUS(ERROR_ACCESS_DENIED));
    // Asking for write access already fails at opening; a handle opened for reading is refused
    // later, when it tries to set a value.
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "HARDWARE", 0, KEY_WRITE, &k), LSTATUS(ERROR_ACCESS_DENIED));
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "HARDWARE", 0, KEY_READ, &k), ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExA(k, "x", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&mhz), 4), LSTATUS(ERROR_ACCESS_DENIED));
    RegCloseKey(k);
}

namespace
{
// Writes count values "<prefix><i>" under Software\Shared, one write each.
// Every other value goes in as an appended change, the rest as whole-file
// updates, so that both kinds of writer meet.
void WriterProcess(const std::string& prefix, int count)
{
    // Each failing call ends the process with a code of its own (2, 3 or 4), because a gtest
    // failure recorded in a child would never reach the parent.
    for (int i = 0; i < count; ++i)
    {
        if (i % 2 == 1)
        {
            RegistryValueChange change;
            change.name = prefix + std::to_string(i);
            change.type = REG_DWORD;
            // Lowest byte first, the same bytes that the other branch stores from a DWORD: 300
            // becomes 2C 01 00 00.
            change.bytes = {uint8_t(i), uint8_t(i >> 8), uint8_t(i >> 16), uint8_t(i >> 24)};
            if (AppendRegistryValueChanges(HKEY_CURRENT_USER, "Software\\Shared", {change}) != ERROR_SUCCESS)
                _exit(4);
            continue;
        }
        HKEY k;
        if (RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Shared", &k) != ERROR_SUCCESS)
            _exit(2);
        std::string name = prefix + std::to_string(i);
        DWORD value = DWORD(i);
        if (RegSetValueExA(k, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4) != ERROR_SUCCESS)
            _exit(3);
        RegCloseKey(k);
    }
}
} // namespace

TEST_F(RegistryTest, TwoProcessesNeverLoseEachOthersValues)
{
    // Both children write 40 values to one key at the same time, half of them appended and half as
    // whole-file updates. An update made from a stale copy of the file would drop what the other
    // child had just written, and the reads at the end would miss it.
    pid_t a = fork();
    if (a == 0)
    {
        WriterProcess("a", 40);
        // _exit keeps the child from running the rest of the test and TearDown, which would delete
        // the folder under the others.
        _exit(0);
    }
    pid_t b = fork();
    if (b == 0)
    {
        WriterProcess("b", 40);
        _exit(0);
    }
    int status;
    ASSERT_EQ(waitpid(a, &status, 0), a);
    // A child that was killed by a signal counts as a failure too, not only one with a nonzero
    // code.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_EQ(waitpid(b, &status, 0), b);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // What the other processes wrote, this one reads.
    for (const char* prefix : {"a", "b"})
        for (int i = 0; i < 40; ++i)
        {
            DWORD type;
            std::vector<BYTE> out;
            std::string name = prefix + std::to_string(i);
            ASSERT_EQ(Read(HKEY_CURRENT_USER, "Software\\Shared", name.c_str(), type, out), ERROR_SUCCESS) << name;
            // All values are below 40, so the lowest byte tells them apart.
            EXPECT_EQ(out[0], BYTE(i));
        }
}

TEST_F(RegistryTest, AKilledWriterNeverLeavesAFileTheReaderRefuses)
{
    // The fixed seed repeats the same delays in each run, though the point at which a kill lands
    // still depends on scheduling.
    std::mt19937 random(12345);
    const DWORD first = 1;
    Write("Software\\Shared", "Kept", REG_DWORD, &first, 4);
    for (int round = 0; round < 25; ++round)
    {
        pid_t writer = fork();
        if (writer == 0)
        {
            // A million writes keep the child busy far beyond the longest delay, 19999
            // microseconds, so the kill comes in the middle of its work.
            WriterProcess("r" + std::to_string(round) + "-", 1000000);
            _exit(0);
        }
        usleep(useconds_t(random() % 20000));
        kill(writer, SIGKILL);
        int status;
        // Waiting makes sure that the writer is gone before the file is examined.
        ASSERT_EQ(waitpid(writer, &status, 0), writer);
        std::ifstream in(GetRegistryFilePath(HKEY_CURRENT_USER), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        std::string problems;
        RegistryContents contents = ParseRegistryFile(text.str(), problems);
        // Stricter than reading a value back: any half-written line would be named in problems,
        // even where the reader could skip it.
        ASSERT_EQ(problems, "") << "round " << round;
        // Indexing a missing key creates an empty one, in which the count is 0, so a lost key
        // fails here as well as a lost value.
        ASSERT_TRUE(contents.keys["software\\shared"].values.count("kept")) << "round " << round;
    }
    // The next writer clears the temporary files the killed ones left.
    Write("Software\\Shared", "Kept", REG_DWORD, &first, 4);
    std::string command = "ls '" + m_Folder + "' | grep -c tmp- > /dev/null";
    // grep ends with a nonzero status when no line matches, so a nonzero result means that no
    // temporary file is left.
    EXPECT_NE(std::system(command.c_str()), 0);
    EXPECT_TRUE(m_Reports.damaged.empty());
}

// Appended changes: each is one line after the body, seen by every reader at
// once and by the next process (the line is in the file when the call
// returns, with no sync); a whole-file write folds them into the body.
TEST_F(RegistryTest, AppendedChangesAreReadInOrderAndCompactedIntoTheBody)
{
    const DWORD one = 1;
    Write("Software\\Co\\Game", "Kept", REG_DWORD, &one, 4);
    RegistryValueChange score;
    score.name = "Score_h1";
    score.type = REG_DWORD;
    score.bytes = {5, 0, 0, 0};
    RegistryValueChange text;
    text.name = "";
    text.type = REG_SZ;
    text.bytes = {'h', 'i', 0};
    ASSERT_EQ(AppendRegistryValueChanges(HKEY_CURRENT_USER, "Software\\Co\\Game", {score, text}), ERROR_SUCCESS);
    RegistryValueChange gone;
    gone.name = "Kept";
    gone.erase = true;
    // The second batch sets Score_h1 again, from 5 to 6, to show that the later line wins.
    score.bytes = {6, 0, 0, 0};
    ASSERT_EQ(AppendRegistryValueChanges(HKEY_CURRENT_USER, "Software\\Co\\Game", {gone, score}), ERROR_SUCCESS);
    EXPECT_EQ(AppendRegistryValueChanges(HKEY_LOCAL_MACHINE, "Software\\Co\\Game", {score}),
              LSTATUS(ERROR_ACCESS_DENIED));
    EXPECT_EQ(AppendRegistryValueChanges(HKEY_CURRENT_USER, "\\\\", {score}), LSTATUS(ERROR_INVALID_PARAMETER));

    // Reads the file anew at each call, past anything the layer may hold in memory.
    auto fileText = [] {
        std::ifstream in(GetRegistryFilePath(HKEY_CURRENT_USER), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    // A plus line sets a value and a minus line erases one. Each carries its own key in brackets,
    // as it stands outside the body's sections. Nothing above is rewritten: Kept is still in the
    // body although its erasure follows, and both scores are there in the order of the calls.
    EXPECT_EQ(fileText(), "KAVIO-REGISTRY 1\n"
                          "[Software\\Co\\Game]\n"
                          "Kept=4:01000000\n"
                          "+[Software\\Co\\Game]Score_h1=4:05000000\n"
                          "+[Software\\Co\\Game]@=1:686900\n"
                          "-[Software\\Co\\Game]Kept\n"
                          "+[Software\\Co\\Game]Score_h1=4:06000000\n");
    DWORD type;
    std::vector<BYTE> out;
    ASSERT_EQ(Read(HKEY_CURRENT_USER, "Software\\Co\\Game", "score_h1", type, out), ERROR_SUCCESS);
    EXPECT_EQ(out, (std::vector<BYTE>{6, 0, 0, 0}));
    ASSERT_EQ(Read(HKEY_CURRENT_USER, "Software\\Co\\Game", "", type, out), ERROR_SUCCESS);
    EXPECT_EQ(type, DWORD(REG_SZ));
    EXPECT_EQ(Read(HKEY_CURRENT_USER, "Software\\Co\\Game", "Kept", type, out), LSTATUS(ERROR_FILE_NOT_FOUND));
    // Appended lines are no damage.
    EXPECT_TRUE(m_Reports.damaged.empty());

    ASSERT_EQ(CompactRegistryFile(HKEY_CURRENT_USER), ERROR_SUCCESS);
    // Folding leaves only the outcome: Kept is gone, and of the two scores just the 6 remains.
    EXPECT_EQ(fileText(), "KAVIO-REGISTRY 1\n"
                          "[Software\\Co\\Game]\n"
                          "@=1:686900\n"
                          "Score_h1=4:06000000\n");
    const std::string compacted = fileText();
    ASSERT_EQ(CompactRegistryFile(HKEY_CURRENT_USER), ERROR_SUCCESS);
    // With nothing left to fold, compacting again must not change a byte.
    EXPECT_EQ(fileText(), compacted);

    // Into a file that does not exist yet, the header comes first; a cut-off
    // last line is skipped as before.
    std::remove(GetRegistryFilePath(HKEY_CURRENT_USER).c_str());
    ASSERT_EQ(AppendRegistryValueChanges(HKEY_CURRENT_USER, "Software\\New", {score}), ERROR_SUCCESS);
    EXPECT_EQ(fileText(), "KAVIO-REGISTRY 1\n+[Software\\New]Score_h1=4:06000000\n");
    // The added line has two of its four bytes and no line end, as after an interrupted write; the
    // whole line before it must still be read.
    WriteFile(HKEY_CURRENT_USER, fileText() + "+[Software\\New]Cut=4:0700");
    ASSERT_EQ(Read(HKEY_CURRENT_USER, "Software\\New", "Score_h1", type, out), ERROR_SUCCESS);
    EXPECT_NE(Read(HKEY_CURRENT_USER, "Software\\New", "Cut", type, out), ERROR_SUCCESS);
}
