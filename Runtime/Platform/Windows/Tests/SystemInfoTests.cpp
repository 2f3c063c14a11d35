// The machine's facts against what the kernel reports through /proc and
// uname (read here independently), the texts and formats they are given in,
// the device identifier's registry GUID, the language table, the digests,
// the video-memory sources and the fill-rate table.

#include <gtest/gtest.h>

#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "PlatformLayers/Linux/FileSystem.h"
#include "PlatformLayers/Windows/RegistryFile.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Platform/Windows/FillRate.h"
#include "Runtime/Platform/Windows/RegistryAccess.h"
#include "Runtime/Platform/Windows/SystemInfo.h"
#include "Runtime/Platform/Windows/VideoMemory.h"

namespace
{
// mkdtemp overwrites the six X characters in place, so the pattern has to be a writable string.
// The pointer it returns leads into that local string; the conversion to the return type copies
// the text before the local goes away.
std::string TempFolder(const char* name)
{
    std::string base = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
    std::string pattern = base + "/" + name + "-XXXXXX";
    return mkdtemp(pattern.data());
}

// Reads until the stream ends instead of asking for the size first, because files under /proc
// report a size of zero. A file that cannot be opened gives an empty string.
std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The stream is a temporary, so it is flushed and closed at the end of the statement and the next
// line of a test can already read the file. Earlier contents are replaced.
void WriteWholeFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// The registry in a folder of the test's own; the cached facts forgotten.
class SystemFactsTest : public ::testing::Test
{
protected:
    // The variable points at the new, empty folder before the reset, so facts computed afterwards
    // cannot come from the user's registry or from an earlier test.
    void SetUp() override
    {
        m_Folder = TempFolder("kavio-facts");
        setenv("KAVIO_REGISTRY_DIR", m_Folder.c_str(), 1);
        ResetEngineStateForTests();
    }
    // The reset drops what was computed from this folder before the folder and the variable
    // disappear, so nothing cached here reaches the next test.
    void TearDown() override
    {
        ResetEngineStateForTests();
        DeleteDirectoryTree(m_Folder);
        unsetenv("KAVIO_REGISTRY_DIR");
    }
    // Also the parent of the fake display card folder in VideoMemorySources, which is therefore
    // deleted along with it.
    std::string m_Folder;
};
} // namespace

TEST(SystemFacts, OperatingSystemNameIsTheKernelsNameReleaseAndNumbers)
{
    struct utsname facts;
    ASSERT_EQ(uname(&facts), 0);
    unsigned major = 0, minor = 0, patch = 0;
    // A release such as "6.8.0-45-generic" yields 6, 8 and 0, and the expected text ends in
    // "(6.8.0)". Numbers that the release does not have stay 0 from the initialisation.
    std::sscanf(facts.release, "%u.%u.%u", &major, &minor, &patch);
    std::ostringstream expected;
    expected << facts.sysname << ' ' << facts.release << " (" << major << '.' << minor << '.' << patch << ')';
    EXPECT_EQ(GetOperatingSystemName(), expected.str());
    // The two Windows version queries have different answers for "not Windows": -1 here and 0 for
    // the NT number.
    EXPECT_EQ(GetWindowsVersionNumber(), -1);
    EXPECT_EQ(GetNTVersionNumber(), 0);
}

TEST(SystemFacts, ProcessorNameCountAndMemoryMatchProc)
{
    const std::string cpuinfo = ReadWholeFile("/proc/cpuinfo");
    std::smatch model;
    // The kernel repeats this line for each logical processor, and the search takes the first.
    // Some architectures print no such line at all, which is the case the "Unknown" branch covers.
    if (std::regex_search(cpuinfo, model, std::regex("model name\\s*: *([^\\n]*)")))
    {
        // Collapse the kernel's runs of spaces for the comparison.
        std::string expected = std::regex_replace(model[1].str(), std::regex("\\s+"), " ");
        // After the collapse at most one space is left at either end, so removing a single one on
        // each side is a full trim.
        expected = std::regex_replace(expected, std::regex("^ | $"), "");
        EXPECT_EQ(GetProcessorName(), expected);
    }
    else
        EXPECT_EQ(GetProcessorName(), "Unknown");

    // Counts the processors that are online, not those configured, so the two sides agree on a
    // machine with some switched off.
    EXPECT_EQ(GetProcessorCount(), int(sysconf(_SC_NPROCESSORS_ONLN)));

    std::smatch total;
    const std::string meminfo = ReadWholeFile("/proc/meminfo");
    ASSERT_TRUE(std::regex_search(meminfo, total, std::regex("MemTotal:\\s*([0-9]+) kB")));
    const unsigned long long bytes = std::stoull(total[1].str()) * 1024ull;
    // Adding one byte less than a megabyte before the shift rounds up. A MemTotal of 16316412 kB
    // is 15933.99 MB, so 15934 is expected.
    EXPECT_EQ(GetPhysicalMemoryMB(), int((bytes + 0xFFFFF) >> 20));

    // The neighbours of an exact size pin the rounding: one byte less still gives 8192, one byte
    // more gives 8193, and zero stays zero.
    const unsigned long long eightGB = 8ull << 30;
    EXPECT_EQ(BytesToWholeMegabytes(eightGB), 8192);
    EXPECT_EQ(BytesToWholeMegabytes(eightGB - 1), 8192);
    EXPECT_EQ(BytesToWholeMegabytes(eightGB + 1), 8193);
    EXPECT_EQ(BytesToWholeMegabytes(0), 0);
}

TEST(SystemFacts, WhiteSpaceReduction)
{
    // Leading and trailing runs vanish and an inner run shrinks to one character. In "AMD \t
    // Ryzen" the run ends in a space, so a space remains; in "a \tb" it ends in a tab, so the tab
    // remains. Text made of nothing but spaces becomes empty.
    struct Case
    {
        const char* in;
        const char* out;
    } cases[] = {
        {"  Intel(R)  Core(TM)   i7 CPU  ", "Intel(R) Core(TM) i7 CPU"},
        {"AMD \t Ryzen", "AMD Ryzen"},
        {"a \tb", "a\tb"}, // a run keeps its last character
        {"   ", ""},
        {"plain", "plain"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReduceWhiteSpace(c.in), c.out) << '"' << c.in << '"';
}

TEST_F(SystemFactsTest, DeviceModelAndNameFormats)
{
    EXPECT_EQ(std::string(GetDeviceModel()),
              GetProcessorName() + " (" + std::to_string(GetPhysicalMemoryMB()) + " MB)");
    // The kernel ends the name with a newline, which is stripped before comparing. An empty host
    // name is expected to come out as ".".
    std::string hostname = ReadWholeFile("/proc/sys/kernel/hostname");
    while (!hostname.empty() && hostname.back() == '\n')
        hostname.pop_back();
    EXPECT_EQ(std::string(GetDeviceName()), hostname.empty() ? std::string(".") : hostname);
    EXPECT_EQ(GetDeviceName(), GetDeviceName()); // computed once: the same pointer
}

TEST_F(SystemFactsTest, DeviceIdentifierIsTheDigestOfTheStoredGuid)
{
    const char* const key = "Software\\Kavio";
    std::string stored;
    // The folder is new, so no GUID exists yet; this shows that the one read below was created and
    // stored by the GetDeviceUniqueIdentifier call.
    EXPECT_FALSE(ReadRegistryString(HKEY_CURRENT_USER, key, "DeviceId", stored));

    // Held as a copy, so the comparison after the reset is with the first answer's characters and
    // not with a pointer into a forgotten cache.
    const std::string identifier = GetDeviceUniqueIdentifier();
    ASSERT_TRUE(ReadRegistryString(HKEY_CURRENT_USER, key, "DeviceId", stored));
    // The form of a random (version 4) GUID in capitals with braces: the third group starts with
    // 4, and the fourth with 8, 9, A or B.
    EXPECT_TRUE(std::regex_match(stored, std::regex("\\{[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}\\}")))
        << stored;
    // Twenty digest bytes written as two lower-case hexadecimal digits each.
    EXPECT_TRUE(std::regex_match(identifier, std::regex("[0-9a-f]{40}")));

    // A later run reads the same GUID back: the same identifier.
    ResetEngineStateForTests();
    EXPECT_EQ(GetDeviceUniqueIdentifier(), identifier);

    // A known GUID: SHA-1 of its 38 characters.
    ASSERT_TRUE(WriteRegistryString(key, "DeviceId", "{0F8FAD5B-D9CB-469F-A165-70867728950E}"));
    // Without this reset the identifier cached by the previous query would be answered and the
    // GUID just written would go unread.
    ResetEngineStateForTests();
    EXPECT_STREQ(GetDeviceUniqueIdentifier(), "33b121c028735db1b2d99434a7efe51107a1cfee");

    // The maker's key is a setting.
    SetDeviceIdRegistryKeyName("Other Maker");
    // No reset stands between this query and the one before, so the new key name alone has to make
    // the cached identifier obsolete. The other key holds no GUID yet; a fresh one is created and
    // stored there, which the last check confirms.
    const std::string other = GetDeviceUniqueIdentifier();
    EXPECT_NE(other, "33b121c028735db1b2d99434a7efe51107a1cfee");
    EXPECT_TRUE(ReadRegistryString(HKEY_CURRENT_USER, "Software\\Other Maker", "DeviceId", stored));
}

TEST_F(SystemFactsTest, UnwritableRegistryGivesTheAllZeroGuid)
{
    // Folders cannot be created under /proc, even by root, so storing a new GUID must fail.
    // TearDown works from m_Folder and is not affected by the changed variable.
    setenv("KAVIO_REGISTRY_DIR", "/proc/kavio-no-such-folder", 1);
    EXPECT_EQ(GetStoredDeviceGuid(), kAllZeroDeviceGuid);
    EXPECT_STREQ(kAllZeroDeviceGuid, "{00000000-0000-0000-0000-000000000000}");
}

TEST(SystemFacts, LanguageOfTheLocaleInTheEnvironment)
{
    // Encodings and modifiers after the language do not get in the way: "sr_RS@latin" and plain
    // "hr_HR" both give 31. "hi_IN.UTF-8" gives 40, the same answer as "C", "POSIX" and an empty
    // value.
    struct Case
    {
        const char* locale;
        int language;
    } cases[] = {
        {"pt_BR.UTF-8", 28}, {"de_DE.UTF-8", 15}, {"en_US", 10},        {"ja_JP.eucJP", 22},
        {"nb_NO.UTF-8", 26}, {"sr_RS@latin", 31}, {"hr_HR", 31},        {"zh_TW.Big5", 6},
        {"vi_VN", 39},       {"af_ZA", 0},        {"hi_IN.UTF-8", 40},  {"C", 40},
        {"POSIX", 40},       {"", 40},
    };
    // Changing the environment may invalidate pointers from getenv, so the texts are copied into
    // keep. Afterwards the pointers serve just to tell a variable that was unset from one that was
    // empty.
    const char* saved[] = {std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG")};
    const std::string keep[] = {saved[0] ? saved[0] : "", saved[1] ? saved[1] : "", saved[2] ? saved[2] : ""};
    // Both of these outrank LANG, so a value inherited from the user's shell would hide the
    // locales of the table.
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    for (const Case& c : cases)
    {
        // No reset is needed between the cases: GetSystemLanguage has to follow the environment at
        // each call.
        setenv("LANG", c.locale, 1);
        EXPECT_EQ(GetSystemLanguage(), c.language) << c.locale;
    }
    // LC_ALL before LC_MESSAGES before LANG.
    setenv("LANG", "fr_FR", 1);
    setenv("LC_MESSAGES", "it_IT", 1);
    // Each variable names a different language, so the number tells which one was used: 21 belongs
    // to it_IT although LANG says fr_FR, and 30 to ru_RU once LC_ALL is set.
    EXPECT_EQ(GetSystemLanguage(), 21);
    setenv("LC_ALL", "ru_RU", 1);
    EXPECT_EQ(GetSystemLanguage(), 30);

    const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    // The checks above are EXPECTs, which do not leave the function, so the environment is
    // restored even after a failed one.
    for (int i = 0; i < 3; ++i)
        saved[i] ? setenv(names[i], keep[i].c_str(), 1) : unsetenv(names[i]);
}

TEST(SystemFacts, TemporaryFolderEndsWithASlash)
{
    // The folder is cached, so it is forgotten once before TMPDIR changes and again at the end;
    // otherwise later tests would get "/var/tmp/kavio/". Nothing here creates that folder, so the
    // answer cannot depend on its existence.
    ResetSystemFolderCacheForTests();
    const char* saved = std::getenv("TMPDIR");
    const std::string keep = saved ? saved : "";
    setenv("TMPDIR", "/var/tmp/kavio", 1);
    EXPECT_EQ(GetTempFolder(), "/var/tmp/kavio/");
    saved ? setenv("TMPDIR", keep.c_str(), 1) : unsetenv("TMPDIR");
    ResetSystemFolderCacheForTests();
}

TEST(SystemFacts, DigestsOfKnownTexts)
{
    unsigned char md5[16], sha1[20];
    ASSERT_TRUE(ComputeMD5("abc", 3, md5));
    const unsigned char expectedMD5[16] = {0x90, 0x01, 0x50, 0x98, 0x3c, 0xd2, 0x4f, 0xb0,
                                           0xd6, 0x96, 0x3f, 0x7d, 0x28, 0xe1, 0x7f, 0x72};
    EXPECT_EQ(0, std::memcmp(md5, expectedMD5, 16));
    // A length of zero is valid input with a digest of its own, unlike the negative length below.
    ASSERT_TRUE(ComputeMD5("", 0, md5));
    const unsigned char emptyMD5[16] = {0xd4, 0x1d, 0x8c, 0xd9, 0x8f, 0x00, 0xb2, 0x04,
                                        0xe9, 0x80, 0x09, 0x98, 0xec, 0xf8, 0x42, 0x7e};
    EXPECT_EQ(0, std::memcmp(md5, emptyMD5, 16));
    // With false as its first argument ComputeCryptoDigest fills the 20 bytes of a SHA-1 digest.
    ASSERT_TRUE(ComputeCryptoDigest(false, sha1, "abc", 3));
    const unsigned char expectedSHA1[20] = {0xa9, 0x99, 0x3e, 0x36, 0x47, 0x06, 0x81, 0x6a, 0xba, 0x3e,
                                            0x25, 0x71, 0x78, 0x50, 0xc2, 0x6c, 0x9c, 0xd0, 0xd8, 0x9d};
    EXPECT_EQ(0, std::memcmp(sha1, expectedSHA1, 20));
    // A bad length fails and leaves the digest zero.
    std::memset(md5, 0xAA, sizeof(md5));
    // The buffer was filled with 0xAA beforehand, so the zeros found below must have been written
    // by the failing call itself.
    EXPECT_FALSE(ComputeMD5("abc", -1, md5));
    for (unsigned char b : md5)
        EXPECT_EQ(b, 0);
}

TEST(VideoMemory, AdapterSizesRule)
{
    // As a size_t, because 2048 megabytes is 2 to the power of 31 and would overflow an int.
    const size_t MB = size_t(1) << 20;
    // The first row works out as 256 + 1024 / 2 = 768. With no video memory, a system size is the
    // answer by itself, so 128 comes back and the 1536 shared are ignored; the shared size counts
    // in full when both others are zero.
    struct Case
    {
        size_t video, system, shared;
        int answer;
    } cases[] = {
        {256 * MB, 0, 1024 * MB, 768}, // half the shared memory added below 512
        {512 * MB, 0, 2048 * MB, 512}, // none at 512 and above
        {0, 0, 1536 * MB, 1536},       // integrated: shared only
        {0, 128 * MB, 1536 * MB, 128},
        {0, 0, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VideoMemoryFromAdapterSizes(c.video, c.system, c.shared), c.answer);
}

TEST_F(SystemFactsTest, VideoMemorySources)
{
    // Does not exist yet. Pointing the lookup here keeps the machine's own cards out of the
    // result. The steps below build on each other: each adds a source that outranks the one
    // answering before, and nothing is removed in between.
    const std::string cards = m_Folder + "/drm";
    SetDisplayCardFolderForTests(cards);
    const char* source = nullptr;

    // No card reports and the registry has nothing: the fallback.
    EXPECT_EQ(GetVideoMemoryMB(nullptr, &source), 64);
    EXPECT_STREQ(source, "fallback");

    // Display entries that all lead to the "vga" driver: still the fallback.
    const char* const map = "HARDWARE\\DEVICEMAP\\VIDEO";
    // The device map names the key by its kernel path, where \Registry\Machine stands for
    // HKEY_LOCAL_MACHINE. The rest is driverKey, apart from the case of "System", which
    // GetDisplayDriverInfo is expected below to give in capitals.
    const std::string entry = "\\Registry\\Machine\\System\\CurrentControlSet\\Control\\Video\\{A}\\0000";
    const std::string driverKey = "SYSTEM\\CurrentControlSet\\Control\\Video\\{A}\\0000";
    ASSERT_TRUE(WriteRegistryFixture(HKEY_LOCAL_MACHINE, map, "\\Device\\Video0", REG_SZ, entry.c_str(), entry.size() + 1));
    const uint32_t size = 256u << 20;
    ASSERT_TRUE(WriteRegistryFixture(HKEY_LOCAL_MACHINE, driverKey, "HardwareInformation.MemorySize", REG_DWORD, &size, 4));
    // A REG_MULTI_SZ ends with an extra zero after its last string. The literal's own terminator
    // supplies it: three letters and two zeros make 5 bytes here, seven letters and two zeros make
    // 9 for "nvd3dum".
    ASSERT_TRUE(WriteRegistryFixture(HKEY_LOCAL_MACHINE, driverKey, "InstalledDisplayDrivers", REG_MULTI_SZ, "vga\0", 5));
    // The 256 MB size is already in the registry at this point, so the driver's name alone keeps
    // it from being used.
    EXPECT_EQ(GetVideoMemoryMB(nullptr, &source), 64);
    EXPECT_STREQ(source, "fallback");

    // A real driver: the registry's size.
    ASSERT_TRUE(WriteRegistryFixture(HKEY_LOCAL_MACHINE, driverKey, "InstalledDisplayDrivers", REG_MULTI_SZ, "nvd3dum\0", 9));
    EXPECT_EQ(GetRegistryVideoMemoryMB(), 256);
    EXPECT_EQ(GetVideoMemoryMB(nullptr, &source), 256);
    EXPECT_STREQ(source, "registry");

    std::string key, driver;
    unsigned version[2] = {};
    // The driver file carries no version record here: the names, then false.
    EXPECT_FALSE(GetDisplayDriverInfo(&key, &driver, version));
    // Both names have to be filled in even though the call returned false.
    EXPECT_EQ(key, driverKey);
    EXPECT_EQ(driver, "nvd3dum");

    // A card that reports its memory answers first.
    for (const char* part : {"", "/card1", "/card1/device"})
        ASSERT_TRUE(CreateDirectoryIfMissing(cards + part));
    // Written as the kernel's display drivers do it: a decimal number of bytes followed by a
    // newline.
    WriteWholeFile(cards + "/card1/device/mem_info_vram_total", std::to_string(256ull << 20) + "\n");
    WriteWholeFile(cards + "/card1/device/mem_info_gtt_total", std::to_string(1024ull << 20) + "\n");
    // The two files go through the rule tested in AdapterSizesRule, as video and shared memory:
    // 256 + 1024 / 2 = 768. The registry still says 256, so the number also shows which source
    // answered.
    EXPECT_EQ(GetVideoMemoryMB(nullptr, &source), 768);
    EXPECT_STREQ(source, "DXGI");
    EXPECT_EQ(GetVideoMemoryMB(nullptr, nullptr), 768); // the source is optional
}

TEST(FillRate, TellingRows)
{
    // A rate of -1 has two causes: a listed device whose rate is unknown, such as 0x10DE 0x0197,
    // and a pair that is not in the table. Device 0 must give -1 as well, so the lookup may not
    // take a list's terminator for a row.
    struct Case
    {
        uint32_t vendor, device;
        int32_t rate;
    } cases[] = {
        {0x1002, 0x3150, 1600}, {0x1002, 0x4A50, 8320}, {0x1002, 0x6799, 40000}, {0x1002, 0x9990, 3800},
        {0x10DE, 0x0020, 180},  {0x10DE, 0x0040, 6400}, {0x10DE, 0x0197, -1},    {0x10DE, 0x1188, 45000},
        {0x10DE, 0x1251, 18600}, {0x8086, 0x0042, 1466}, {0x8086, 0x0412, 5400}, {0x8086, 0x7121, 150},
        {0x8086, 0xA011, 1067}, {0x1039, 0x6330, 268},  {0x1039, 0x6351, 600},   {0x1106, 0x3371, 502},
        {0x15AD, 0x0405, 1000},
        // One device id under two vendors.
        {0x10DE, 0x0042, 2600}, {0x1002, 0x0042, -1},
        // Unknown vendor, unknown device, and the terminator's id.
        {0x5333, 0x8811, -1},   {0x10DE, 0xFFFF, -1},   {0x10DE, 0, -1},         {0x15AD, 0, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LookupGpuPixelFillrate(c.vendor, c.device), c.rate) << std::hex << c.vendor << ' ' << c.device;
}

TEST(FillRate, VendorOrderAndTerminatedLists)
{
    int count = 0;
    const GpuFillrateVendor* vendors = GetGpuFillrateVendors(&count);
    ASSERT_EQ(count, 6);
    // The index ties the arrays together: entry i of order, first, last and highest belongs to
    // vendors[i]. The short lists have no entry in first and last, hence the i < 3 conditions.
    const uint32_t order[6] = {0x1002, 0x10DE, 0x8086, 0x1039, 0x1106, 0x15AD};
    // First and last rows of the three long lists, and the highest rates.
    const uint32_t first[3] = {0x3150, 0x0020, 0x0042};
    const uint32_t last[3] = {0x9990, 0x1251, 0xA011};
    int highest[6] = {};
    for (int i = 0; i < count; ++i)
    {
        EXPECT_EQ(vendors[i].vendorID, order[i]);
        const GpuFillrateRow* row = vendors[i].devices;
        if (i < 3)
        {
            EXPECT_EQ(row->deviceID, first[i]);
        }
        for (; row->deviceID != 0; ++row)
        {
            EXPECT_NE(row->productName, nullptr);
            // The maximum starts at 0, so rows with the unknown rate -1 leave it unchanged.
            highest[i] = std::max(highest[i], int(row->fillrate));
        }
        if (i < 3)
        {
            // The loop stopped on the terminator, so the entry just before it is the list's last
            // real row.
            EXPECT_EQ(row[-1].deviceID, last[i]);
        }
    }
    EXPECT_EQ(highest[0], 40000); // Radeon HD 7990
    EXPECT_EQ(highest[1], 45000); // GeForce GTX 690, the highest of the table
    EXPECT_EQ(*std::max_element(highest, highest + 6), 45000);
}

namespace
{
// The rows of one vendor's list before its terminator.
std::vector<GpuFillrateRow> FillrateRows(uint32_t vendorID)
{
    int count = 0;
    const GpuFillrateVendor* vendors = GetGpuFillrateVendors(&count);
    // Rows are copied without the terminator, so callers can use sizes and algorithms directly;
    // the product names still point into the table. A vendor that is not listed gives an empty
    // vector.
    std::vector<GpuFillrateRow> rows;
    for (int i = 0; i < count; ++i)
        if (vendors[i].vendorID == vendorID)
            for (const GpuFillrateRow* row = vendors[i].devices; row->deviceID != 0; ++row)
                rows.push_back(*row);
    return rows;
}
} // namespace

TEST(FillRate, ListSizesUniqueIdsAndUnknownRates)
{
    struct Case
    {
        uint32_t vendor;
        size_t rows;
        int unknownRates; // rows with fill rate -1
    } cases[] = {
        {0x1002, 500, 0}, {0x10DE, 638, 67}, {0x8086, 65, 0}, {0x1039, 2, 0}, {0x1106, 1, 0}, {0x15AD, 1, 0},
    };
    size_t total = 0;
    for (const Case& c : cases)
    {
        std::vector<GpuFillrateRow> rows = FillrateRows(c.vendor);
        EXPECT_EQ(rows.size(), c.rows) << std::hex << c.vendor;
        total += rows.size();
        std::vector<uint32_t> ids;
        int unknown = 0;
        for (const GpuFillrateRow& row : rows)
        {
            ids.push_back(row.deviceID);
            // An ASSERT, because strlen on the next line would read through a null name.
            ASSERT_NE(row.productName, nullptr);
            EXPECT_GT(std::strlen(row.productName), 0u) << std::hex << row.deviceID;
            // A rate is known and positive, or -1; a 0 or another negative value is a typing slip.
            EXPECT_TRUE(row.fillrate > 0 || row.fillrate == -1)
                << std::hex << row.deviceID << ' ' << std::dec << row.fillrate;
            unknown += row.fillrate == -1;
        }
        EXPECT_EQ(unknown, c.unknownRates) << std::hex << c.vendor;
        // adjacent_find compares neighbours, so equal ids have to be brought together first. The
        // ids are a separate copy and the rows keep their order. Uniqueness is required within one
        // vendor; 0x0042 is listed under both 0x10DE and 0x8086.
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end())
            << "device id listed twice under " << std::hex << c.vendor;
    }
    // The sum of the rows column: 500 + 638 + 65 + 2 + 1 + 1.
    EXPECT_EQ(total, 1207u);
}

TEST(FillRate, TellingRowNames)
{
    // Checks the names of devices whose rates TellingRows checks, so a rate attached to the wrong
    // product shows up between the two tables.
    struct Case
    {
        uint32_t vendor, device;
        const char* name;
    } cases[] = {
        {0x1002, 0x3150, "Mobility Radeon X600 M24"}, {0x1002, 0x4A50, "Radeon X800 XT Platinum Edition R420"},
        {0x1002, 0x6799, "Radeon HD 7990"},           {0x1002, 0x9990, "Radeon HD 7520G"},
        {0x10DE, 0x0020, "Riva TNT"},                 {0x10DE, 0x0040, "GeForce 6800 Ultra"},
        {0x10DE, 0x0042, "GeForce 6800 LE"},          {0x10DE, 0x0197, "Tesla C870"},
        {0x10DE, 0x1188, "GeForce GTX 690"},          {0x10DE, 0x1251, "GeForce GTX 560M"},
        {0x8086, 0x0042, "GMA HD"},                   {0x8086, 0x0412, "HD Graphics 4600"},
        {0x8086, 0x7121, "I810"},                     {0x8086, 0xA011, "GMA 3150"},
        {0x1039, 0x6330, "Mirage"},                   {0x1039, 0x6351, "Mirage 3"},
        {0x1106, 0x3371, "Chrome9"},                  {0x15AD, 0x0405, "Software"},
    };
    for (const Case& c : cases)
    {
        std::vector<GpuFillrateRow> rows = FillrateRows(c.vendor);
        auto row =
            std::find_if(rows.begin(), rows.end(), [&](const GpuFillrateRow& r) { return r.deviceID == c.device; });
        // Has to stop the test here, since the next line dereferences the iterator.
        ASSERT_NE(row, rows.end()) << std::hex << c.vendor << ' ' << c.device;
        EXPECT_STREQ(row->productName, c.name);
    }
    // The highest rates belong to exactly those rows.
    for (uint32_t vendor : {0x1002u, 0x10DEu})
    {
        std::vector<GpuFillrateRow> rows = FillrateRows(vendor);
        auto byRate = [](const GpuFillrateRow& a, const GpuFillrateRow& b) { return a.fillrate < b.fillrate; };
        // max_element gives the first of equal maxima, so the count below is what proves that no
        // other row shares the top rate.
        auto top = std::max_element(rows.begin(), rows.end(), byRate);
        EXPECT_EQ(top->deviceID, vendor == 0x1002 ? 0x6799u : 0x1188u);
        auto atTop = [&](const GpuFillrateRow& r) { return r.fillrate == top->fillrate; };
        EXPECT_EQ(std::count_if(rows.begin(), rows.end(), atTop), 1);
    }
}

// End to end through the lookup: every row of the table answers with its own
// rate under its own vendor, so no row is shadowed by an earlier one or cut off
// by a misplaced terminator.
TEST(FillRate, EveryRowAnswersItsOwnRate)
{
    int count = 0;
    const GpuFillrateVendor* vendors = GetGpuFillrateVendors(&count);
    // Counted in the loop's increment, once per row visited. A list that ends too early would
    // merely shorten the loop and pass each comparison; the final count of 1207, the same total as
    // in ListSizesUniqueIdsAndUnknownRates, catches that.
    int checked = 0;
    for (int i = 0; i < count; ++i)
        for (const GpuFillrateRow* row = vendors[i].devices; row->deviceID != 0; ++row, ++checked)
            EXPECT_EQ(LookupGpuPixelFillrate(vendors[i].vendorID, row->deviceID), row->fillrate)
                << std::hex << vendors[i].vendorID << ' ' << row->deviceID;
    EXPECT_EQ(checked, 1207);
}
