// The hardware report end to end: a data folder made by the project's writer,
// the player's own start-up (which sends the report right after the graphics
// device exists) and a loopback server standing for the statistics endpoint.
// The form's fields, order and encoding, the digest (computed here with
// OpenSSL's one-shot MD5 over the salt and the texts), the registry stamp and
// the cases that send nothing.

#include <gtest/gtest.h>

#include <openssl/md5.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "PlatformLayers/Linux/FileSystem.h"
#include "PlatformLayers/Windows/RegistryFile.h"
#include "Runtime/Core/Memory/Tests/MemoryTestSupport.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Engine/EngineInitialization.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Platform/Windows/RegistryAccess.h"
#include "Runtime/Platform/Windows/SystemInfo.h"
#include "Runtime/Player/CommandLine.h"
#include "Runtime/Player/HardwareReport.h"
#include "Runtime/Player/LevelLoading.h"
#include "Runtime/Player/PlayerInit.h"
#include "Runtime/Player/Settings/PlayerSettings.h"
#include "Runtime/Serialize/Bundles/Tests/WebRequestTestServer.h"
#include "Runtime/Serialize/Bundles/WebRequest.h"
#include "Runtime/Serialize/Loading/PreloadManager.h"
#include "Tools/DataFolderWriter/DataFolderWriter.h"

namespace
{
// Stamp() reads the user's stamp directly under this path, so it has to stay the key that the
// standalone registry helpers write to.
const char kStandaloneKey[] = "Software\\Kavio\\KavioStandalone";

// Gives 32 lower-case hex digits. The comparisons with the posted hash are exact, so upper-case
// digits here would fail them.
std::string Md5Hex(const std::string& bytes)
{
    unsigned char digest[MD5_DIGEST_LENGTH];
    MD5(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
    char text[33];
    // Each call writes two digits and a terminator, and the next call overwrites that terminator.
    // The last one lands in text[32], which is why the buffer has 33 bytes.
    for (int i = 0; i < 16; ++i)
        std::snprintf(text + i * 2, 3, "%02x", digest[i]);
    return text;
}

// The form's fields in order: (name, value).
std::vector<std::pair<std::string, std::string>> SplitForm(const std::string& body)
{
    std::vector<std::pair<std::string, std::string>> fields;
    size_t start = 0;
    // The bound is inclusive, so an empty tail still counts as a field: "a=1&" gives ("a","1") and
    // ("",""), and an empty body gives one empty pair. A stray trailing '&' in the form would
    // therefore break the count of 16.
    while (start <= body.size())
    {
        size_t end = body.find('&', start);
        if (end == std::string::npos)
            end = body.size();
        const std::string field = body.substr(start, end - start);
        const size_t equals = field.find('=');
        // Splits at the first '='. Without one, the whole field becomes the name, because substr
        // accepts npos as a length. Values stay URL-encoded, so expectations have to be encoded
        // too.
        fields.emplace_back(field.substr(0, equals), equals == std::string::npos ? "" : field.substr(equals + 1));
        start = end + 1;
    }
    return fields;
}

// Resets first, so every call replaces the whole command line and an option from an earlier call
// cannot linger. The first word stands for the program name.
void SetArguments(std::vector<const char*> words)
{
    ResetCommandLineForTests();
    SetCommandLineArguments(words.data(), int(words.size()));
}

// Gives each test its own temporary folder, holding both the registry and the written data folder,
// and its own server. Tests thus begin unstamped and count only their own requests.
class HardwareReportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureMemoryManagerActive();
        ResetEngineStateForTests();
        const char* tmp = getenv("TMPDIR");
        m_Folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/hardware_report_XXXXXX";
        // mkdtemp replaces the X's in place, so it needs the string's own writable buffer;
        // afterwards m_Folder holds the real path.
        ASSERT_NE(mkdtemp(&m_Folder[0]), nullptr);
        m_Registry = m_Folder + "/registry";
        ASSERT_TRUE(CreateDirectoryIfMissing(m_Registry));
        // Points the registry at the fresh folder, so no stamp left by another test or run can
        // suppress the report.
        setenv("KAVIO_REGISTRY_DIR", m_Registry.c_str(), 1);
        SetArguments({"player"});
        // Tests pass Url("") as the endpoint, so this route is reached only if the report code
        // appends "/HWStats.cgi" itself.
        m_Server.Route("/HWStats.cgi", [](TestHttpConnection& connection, const TestHttpRequest&) {
            connection.Send(TestHttpServer::Response(200, "OK", "thanks"));
        });
    }
    void TearDown() override
    {
        // The request is released first, while the engine and the server still exist. This also
        // covers a test that an ASSERT ended early.
        ReleaseHardwareReportRequest();
        if (IsEngineInitialized())
            PlayerShutdownEngine();
        DestroyPreloadManager();
        ResetEngineStateForTests();
        ResetCommandLineForTests();
        SetBasePath("");
        unsetenv("KAVIO_REGISTRY_DIR");
        DeleteDirectoryTree(m_Folder);
    }

    // Waits (bounded) for the report's request to end; true when it did.
    bool WaitForReport()
    {
        // With no request this returns false at once. Otherwise it polls up to 2000 times at 5 ms,
        // about 10 seconds, so a hung request fails the test instead of blocking it.
        WWW* request = GetHardwareReportRequest();
        for (int i = 0; request && i < 2000 && !request->IsDone(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return request && request->IsDone();
    }
    std::string Stamp()
    {
        std::string value;
        return ReadRegistryString(HKEY_CURRENT_USER, kStandaloneKey, "StandaloneStatsDone", value) ? value : "<none>";
    }
    // Set the endpoint before calling this, because the graphics step sends the report. The
    // ASSERTs only leave this helper, so the calling test runs on after a failure.
    void StartPlayer()
    {
        DataFolderDescription description = DefaultDataFolderDescription();
        // The '&' and the spaces are there to exercise the encoding of appId.
        description.companyName = "Writer & Co";
        description.productName = "Written Game";
        ASSERT_TRUE(WriteDataFolder(m_Folder + "/Data", description));
        ASSERT_TRUE(PlayerInitEngineNoGraphics(m_Folder + "/Data", m_Folder + "/Data"));
        ASSERT_TRUE(PlayerInitEngineGraphics());
    }

    std::string m_Folder;
    std::string m_Registry;
    TestHttpServer m_Server;
};
} // namespace

// Spaces become '+', and escapes use lower-case hex. Bytes above 0x7f are escaped one at a time,
// so the two-byte sequence c3 a9 becomes "%c3%a9".
TEST(HardwareReportForm, UrlEncoding)
{
    struct Case
    {
        const char* in;
        const char* out;
    } cases[] = {
        {"Intel(R) Core(TM) i7 CPU @ 3.40GHz", "Intel(R)+Core(TM)+i7+CPU+%40+3.40GHz"},
        {"@&;:<>=?\"'/\\!#%+", "%40%26%3b%3a%3c%3e%3d%3f%22%27%2f%5c%21%23%25%2b"},
        {"\x01\x1f\x7f\xc3\xa9~", "%01%1f%7f%c3%a9~"},
        {"a-b_c.d*e,f$g(h)[i]{j}|k`l^", "a-b_c.d*e,f$g(h)[i]{j}|k`l^"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UrlEncodeFormValue(c.in), c.out) << c.in;
    EXPECT_EQ(GetRuntimePlatform(), 2);
}

// The salt comes first and the five texts follow in argument order with no separators, so both the
// order and the exact texts matter.
TEST(HardwareReportForm, DigestOverTheSaltAndTexts)
{
    ResetEngineStateForTests();
    EXPECT_EQ(std::string(kDefaultHardwareReportSalt).size(), 28u);
    EXPECT_EQ(HardwareReportHash("os", "cpu", "name", "vendor", "version"),
              Md5Hex(std::string(kDefaultHardwareReportSalt) + "oscpunamevendorversion"));
    SetHardwareReportSalt("0123456789012345678901234567");
    EXPECT_EQ(HardwareReportHash("os", "cpu", "name", "vendor", "version"),
              Md5Hex("0123456789012345678901234567oscpunamevendorversion"));
    // The salt outlives a single test; this reset brings back the default that the posting test's
    // digest relies on.
    ResetEngineStateForTests();
    EXPECT_EQ(GetHardwareReportSalt(), kDefaultHardwareReportSalt);
}

TEST_F(HardwareReportTest, WithoutBuildSettingsTheBuildIsZeroes)
{
    // No player was started, so neither settings object exists. appId is company, a dot and
    // product; with both names empty only the dot remains.
    const std::vector<std::pair<std::string, std::string>> fields = SplitForm(BuildHardwareReportForm());
    ASSERT_EQ(fields.size(), 16u);
    EXPECT_EQ(fields[13], (std::pair<std::string, std::string>("appId", "."))); // no PlayerSettings either
    EXPECT_EQ(fields[15], (std::pair<std::string, std::string>("build", "0.0.0")));
}

TEST_F(HardwareReportTest, PostedOnceAtStartUpWithTheFormInOrder)
{
    // Has to precede StartPlayer(), since the report goes out during start-up and is skipped
    // without an endpoint.
    SetHardwareReportEndpoint(m_Server.Url(""));
    StartPlayer();
    ASSERT_TRUE(WaitForReport());
    EXPECT_EQ(GetHardwareReportRequest()->GetError(), nullptr);
    // An ASSERT, because the next line indexes the first request.
    ASSERT_EQ(m_Server.RequestCount(), 1u);
    const TestHttpRequest request = m_Server.Requests()[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/HWStats.cgi");
    EXPECT_EQ(request.Header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(Stamp(), "yes");

    const std::vector<std::pair<std::string, std::string>> fields = SplitForm(request.body);
    const char* names[] = {"os",   "cpu", "gfxname", "gfxvendor", "gfxversion", "gfxdriver", "cpucount", "ram",
                           "vram", "screen", "platform", "flags", "hash", "appId", "kavio", "build"};
    ASSERT_EQ(fields.size(), 16u) << request.body;
    for (size_t i = 0; i < 16; ++i)
        EXPECT_EQ(fields[i].first, names[i]);
    EXPECT_TRUE(request.body.rfind("os=", 0) == 0);

    const GraphicsCaps& caps = GetGraphicsCaps();
    EXPECT_EQ(fields[0].second, UrlEncodeFormValue(GetOperatingSystemName()));
    EXPECT_EQ(fields[1].second, UrlEncodeFormValue(GetProcessorName()));
    EXPECT_EQ(fields[2].second, UrlEncodeFormValue(caps.renderer));
    EXPECT_EQ(fields[6].second, std::to_string(sysconf(_SC_NPROCESSORS_ONLN)));
    EXPECT_EQ(fields[7].second, std::to_string(GetPhysicalMemoryMB()));
    EXPECT_EQ(fields[8].second, std::to_string(int(caps.videoMemoryMB)));
    // The text is width, " x ", height, and its spaces arrive as '+': "1024 x 768" is posted as
    // "1024+x+768".
    EXPECT_TRUE(std::regex_match(fields[9].second, std::regex("[0-9]+\\+x\\+[0-9]+"))) << fields[9].second;
    EXPECT_EQ(fields[10].second, "2");
    const int flags = std::stoi(fields[11].second);
    // Only single bits are masked out, so the other flags may differ between machines.
    EXPECT_EQ(flags & 0x40, 0x40);
    EXPECT_EQ(flags & 0x80, 0x80); // every x86-64 processor has SSE2
    // The digest covers the raw texts, not the encoded ones that fields 0 to 2 carry.
    EXPECT_EQ(fields[12].second, Md5Hex(std::string(kDefaultHardwareReportSalt) + GetOperatingSystemName() +
                                        GetProcessorName() + caps.renderer + caps.vendor + caps.fixedVersion));
    // Left unescaped, the '&' would split this field in two and SplitForm would return 17 fields.
    EXPECT_EQ(fields[13].second, "Writer+%26+Co.Written+Game");
    EXPECT_EQ(fields[14].second, "4.5.1f3");
    EXPECT_EQ(fields[15].second, "4.5.1f3"); // the writer's BuildSettings version

    // Stamped: a later start sends nothing.
    ReleaseHardwareReportRequest();
    // The finished request was released just before, so a null pointer below means that no new one
    // was started.
    SendHardwareReport();
    EXPECT_EQ(GetHardwareReportRequest(), nullptr);

    // "no", or any other text, counts as not sent.
    for (const char* stamp : {"no", "maybe"})
    {
        SetStandaloneRegistryString("StandaloneStatsDone", stamp);
        SendHardwareReport();
        ASSERT_TRUE(WaitForReport()) << stamp;
        ReleaseHardwareReportRequest();
        EXPECT_EQ(Stamp(), "yes");
    }
    // One report from start-up plus one for each of the two stamps.
    EXPECT_EQ(m_Server.RequestCount(), 3u);

    // The game's opt-out is honoured and leaves the stamp alone.
    ASSERT_NE(GetPlayerSettings(), nullptr);
    GetPlayerSettings()->enableHWStatistics = false;
    // Stored as "no", a stamp that would otherwise let the report go out, so the opt-out alone
    // explains the missing request.
    SetStandaloneRegistryBool("StandaloneStatsDone", false);
    SendHardwareReport();
    EXPECT_EQ(GetHardwareReportRequest(), nullptr);
    EXPECT_EQ(Stamp(), "no");
}

TEST_F(HardwareReportTest, NothingIsSentWithoutAnEndpointOrOutsideAnInteractiveSession)
{
    // No endpoint (the default): nothing sent, nothing stamped.
    StartPlayer();
    EXPECT_EQ(GetHardwareReportRequest(), nullptr);
    EXPECT_EQ(Stamp(), "<none>");

    SetHardwareReportEndpoint(m_Server.Url(""));
    for (const char* option : {"-batchmode", "-automated"})
    {
        // The endpoint is set and the stamp is still absent, so only the option can hold the
        // report back.
        SetArguments({"player", option});
        SendHardwareReport();
        EXPECT_EQ(GetHardwareReportRequest(), nullptr) << option;
        EXPECT_EQ(Stamp(), "<none>") << option;
    }
    EXPECT_EQ(m_Server.RequestCount(), 0u);
}

TEST_F(HardwareReportTest, StampFlagsAndTheRootsTheyAreReadFrom)
{
    EXPECT_TRUE(GetStandaloneRegistryBool("Flag", true)); // absent: the default
    EXPECT_EQ(GetStandaloneRegistryString("Flag"), "");
    // Flags are stored as the texts "yes" and "no". The next two flag reads pass the opposite
    // default, so an answer taken from the default would fail.
    SetStandaloneRegistryBool("Flag", true);
    EXPECT_EQ(GetStandaloneRegistryString("Flag"), "yes");
    EXPECT_TRUE(GetStandaloneRegistryBool("Flag", false));
    SetStandaloneRegistryBool("Flag", false);
    EXPECT_FALSE(GetStandaloneRegistryBool("Flag", true));
    SetStandaloneRegistryString("Flag", "Yes");
    EXPECT_FALSE(GetStandaloneRegistryBool("Flag", false)); // exactly "yes"
    // A machine-wide stamp counts too.
    ASSERT_TRUE(WriteRegistryFixture(HKEY_LOCAL_MACHINE, kStandaloneKey, "Machine", REG_SZ, "yes", 4));
    EXPECT_TRUE(GetStandaloneRegistryBool("Machine", false));
}
