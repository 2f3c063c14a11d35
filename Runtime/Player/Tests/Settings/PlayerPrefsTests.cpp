// Player preferences in a registry folder of the test's own: the value
// names and byte encodings typed from their description, every change in the
// registry at once, the bare names of older data, and what
// DeleteAllPlayerPrefs deletes.

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "PlatformLayers/Windows/RegistryFile.h"
#include "PlatformLayers/Windows/WinApi.h"
#include "Runtime/Platform/Windows/WinUtils.h"
#include "Runtime/Player/Settings/PlayerPrefs.h"
#include "Runtime/Player/Settings/PlayerSettings.h"
#include "Runtime/Player/Tests/Settings/SettingsFixture.h"

using namespace settingstest;

namespace
{
struct StoredValue
{
    bool found = false;
    DWORD type = REG_NONE;
    std::vector<UInt8> bytes;
};

// What the registry holds now, read past the preferences' own cache.
StoredValue Stored(const std::string& keyPath, const std::string& name)
{
    StoredValue value;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, keyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return value;
    DWORD size = 0;
    if (RegQueryValueExA(key, name.c_str(), nullptr, &value.type, nullptr, &size) == ERROR_SUCCESS)
    {
        value.bytes.resize(size);
        value.found = RegQueryValueExA(key, name.c_str(), nullptr, &value.type, value.bytes.data(), &size) == ERROR_SUCCESS;
    }
    RegCloseKey(key);
    return value;
}

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool KeyExists(const std::string& keyPath)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, keyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

void Fixture(const std::string& keyPath, const std::string& name, DWORD type, std::vector<UInt8> bytes)
{
    ASSERT_TRUE(WriteRegistryFixture(HKEY_CURRENT_USER, keyPath, name, type, bytes.data(), bytes.size()));
}

class PlayerPrefsTest : public SettingsTest
{
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        ASSERT_TRUE(m_Registry.Make());
        m_Settings = Install<PlayerSettings>(kPlayerSettingsSlot);
        m_Settings->companyName = "Acme";
        m_Settings->productName = "Rocket";
    }
    void TearDown() override
    {
        SettingsTest::TearDown();
        EXPECT_TRUE(m_Registry.Remove());
    }
    TestRegistry m_Registry;
    PlayerSettings* m_Settings = nullptr;
};

TEST(PlayerPrefsNames, HashAndValueNames)
{
    EXPECT_EQ(PlayerPrefsHash("abc"), 193409669u);
    EXPECT_EQ(PlayerPrefsValueName("abc"), "abc_h193409669");
    // 5381 * 33 = 177573, XOR 0xFFFFFFE9 (the byte 0xE9 as -23).
    EXPECT_EQ(PlayerPrefsHash("\xE9"), 4294789708u);
    EXPECT_EQ(PlayerPrefsValueName(""), "_h5381");
    EXPECT_EQ(PlayerPrefsKeyPath("Acme", "Rocket"), "Software\\Acme\\Rocket");
}

TEST_F(PlayerPrefsTest, ValuesAreStoredAsTypedAndAtOnce)
{
    const std::string key = "Software\\Acme\\Rocket";
    ASSERT_TRUE(SetPlayerPrefsInt("abc", 7));
    ASSERT_TRUE(SetPlayerPrefsInt("abc", -2));
    ASSERT_TRUE(SetPlayerPrefsFloat("half", 0.5f));
    ASSERT_TRUE(SetPlayerPrefsString("empty", ""));
    ASSERT_TRUE(SetPlayerPrefsString("name", "Zo\xC3\xAB"));
    // Written through: in the registry at once, without a save, as appended
    // lines of its file; the save folds them into the file's body.
    EXPECT_EQ(GetPlayerPrefsInt("abc", 0), -2);
    EXPECT_EQ(Stored(key, "abc_h193409669").bytes, (std::vector<UInt8>{0xFE, 0xFF, 0xFF, 0xFF}));
    std::string problems;
    EXPECT_TRUE(ParseRegistryFile(ReadText(GetRegistryFilePath(HKEY_CURRENT_USER)), problems).appended);
    ASSERT_TRUE(SavePlayerPrefs());
    EXPECT_FALSE(ParseRegistryFile(ReadText(GetRegistryFilePath(HKEY_CURRENT_USER)), problems).appended);

    const StoredValue number = Stored(key, "abc_h193409669");
    EXPECT_EQ(number.type, DWORD(REG_DWORD));
    EXPECT_EQ(number.bytes, (std::vector<UInt8>{0xFE, 0xFF, 0xFF, 0xFF}));
    const StoredValue half = Stored(key, PlayerPrefsValueName("half"));
    EXPECT_EQ(half.type, DWORD(REG_DWORD));
    EXPECT_EQ(half.bytes, (std::vector<UInt8>{0, 0, 0, 0, 0, 0, 0xE0, 0x3F})); // the double 0.5
    const StoredValue empty = Stored(key, PlayerPrefsValueName("empty"));
    EXPECT_EQ(empty.type, DWORD(REG_SZ));
    EXPECT_EQ(empty.bytes, (std::vector<UInt8>{0}));
    EXPECT_EQ(Stored(key, PlayerPrefsValueName("name")).bytes, (std::vector<UInt8>{'Z', 'o', 0xC3, 0xAB, 0}));
    EXPECT_FALSE(Stored(key, "abc").found); // the bare name is never written

    // Read back from the registry, not from memory.
    ReloadPlayerPrefs();
    EXPECT_EQ(GetPlayerPrefsInt("abc", 0), -2);
    EXPECT_EQ(GetPlayerPrefsFloat("half", 0.0f), 0.5f);
    EXPECT_EQ(GetPlayerPrefsInt("half", 7), 7); // 8 bytes are no int
    EXPECT_EQ(GetPlayerPrefsFloat("abc", 1.5f), 1.5f); // 4 bytes are no float
    EXPECT_EQ(GetPlayerPrefsString("empty", "default"), "");
    EXPECT_EQ(GetPlayerPrefsString("name"), "Zo\xC3\xAB");
    EXPECT_EQ(GetPlayerPrefsString("abc", "text"), "text");
    EXPECT_TRUE(HasPlayerPrefsKey("half"));
    EXPECT_FALSE(HasPlayerPrefsKey("missing"));
}

TEST_F(PlayerPrefsTest, ReadsAcceptTheTypesAndSizesOfTheirKind)
{
    const std::string key = "Software\\Acme\\Rocket";
    Fixture(key, PlayerPrefsValueName("binary"), REG_BINARY, {5, 0, 0, 0});
    Fixture(key, PlayerPrefsValueName("short"), REG_DWORD, {5, 0, 0});
    Fixture(key, PlayerPrefsValueName("text"), REG_SZ, {'a', 'b', 0, 'c'});
    Fixture(key, PlayerPrefsValueName("unterminated"), REG_SZ, {'x', 'y'});
    Fixture(key, PlayerPrefsValueName("zero"), REG_SZ, {});
    Fixture(key, PlayerPrefsValueName("number"), REG_QWORD, {1, 0, 0, 0, 0, 0, 0, 0});
    Fixture(key, PlayerPrefsValueName("binaryfloat"), REG_BINARY, {0, 0, 0, 0, 0, 0, 0xF8, 0xBF});
    EXPECT_EQ(GetPlayerPrefsInt("binary", 1), 5);
    EXPECT_EQ(GetPlayerPrefsInt("short", 1), 1);
    EXPECT_EQ(GetPlayerPrefsString("text"), "ab");
    EXPECT_EQ(GetPlayerPrefsString("unterminated"), "xy");
    EXPECT_EQ(GetPlayerPrefsString("zero", "default"), "default");
    EXPECT_EQ(GetPlayerPrefsFloat("number", 2.0f), 2.0f);
    EXPECT_EQ(GetPlayerPrefsFloat("binaryfloat", 0.0f), -1.5f);
    // A failed read leaves the stored value as it was.
    EXPECT_EQ(Stored(key, PlayerPrefsValueName("short")).bytes, (std::vector<UInt8>{5, 0, 0}));
}

TEST_F(PlayerPrefsTest, BareNamesAreReadAndDeletedButNeverWritten)
{
    const std::string key = "Software\\Acme\\Rocket";
    Fixture(key, "Old Score", REG_DWORD, {42, 0, 0, 0});
    Fixture(key, "Old Name", REG_SZ, {'o', 'l', 'd', 0});
    EXPECT_EQ(GetPlayerPrefsInt("Old Score", 0), 42);
    EXPECT_EQ(GetPlayerPrefsString("Old Name"), "old");
    EXPECT_TRUE(HasPlayerPrefsKey("Old Score"));
    // A hashed value hides the bare one.
    ASSERT_TRUE(SetPlayerPrefsInt("Old Score", 43));
    EXPECT_EQ(GetPlayerPrefsInt("Old Score", 0), 43);
    DeletePlayerPrefsKey("Old Score");
    EXPECT_FALSE(HasPlayerPrefsKey("Old Score"));
    EXPECT_EQ(GetPlayerPrefsInt("Old Score", -1), -1);
    ASSERT_TRUE(SavePlayerPrefs());
    EXPECT_FALSE(Stored(key, "Old Score").found);
    EXPECT_FALSE(Stored(key, PlayerPrefsValueName("Old Score")).found);
    EXPECT_TRUE(Stored(key, "Old Name").found);
}

TEST_F(PlayerPrefsTest, WithoutPlayerSettingsNothingIsReadOrWritten)
{
    ASSERT_TRUE(SetPlayerPrefsInt("kept", 1));
    SetGameManagerAt(kPlayerSettingsSlot, nullptr);
    EXPECT_FALSE(SetPlayerPrefsInt("x", 1));
    EXPECT_FALSE(SetPlayerPrefsFloat("x", 1.0f));
    EXPECT_FALSE(SetPlayerPrefsString("x", "y"));
    EXPECT_EQ(GetPlayerPrefsInt("kept", 9), 9);
    EXPECT_EQ(GetPlayerPrefsString("kept", "d"), "d");
    EXPECT_FALSE(HasPlayerPrefsKey("kept"));
    DeletePlayerPrefsKey("kept");
    DeleteAllPlayerPrefs();
    // What was set before is still saved, to the key it belongs to.
    ASSERT_TRUE(SavePlayerPrefs());
    EXPECT_TRUE(Stored("Software\\Acme\\Rocket", PlayerPrefsValueName("kept")).found);
}

TEST_F(PlayerPrefsTest, AnotherKeySavesTheChangesOfThePreviousOne)
{
    ASSERT_TRUE(SetPlayerPrefsInt("level", 3));
    m_Settings->productName = "Sequel";
    EXPECT_EQ(GetPlayerPrefsInt("level", 0), 0);
    EXPECT_EQ(Stored("Software\\Acme\\Rocket", PlayerPrefsValueName("level")).bytes,
              (std::vector<UInt8>{3, 0, 0, 0}));
}

TEST_F(PlayerPrefsTest, DeleteAllRemovesOnlyThisGamesKey)
{
    Fixture("Software\\Acme\\Rocket\\Below", "v", REG_DWORD, {1, 0, 0, 0});
    Fixture("Software\\Acme\\Other", "v", REG_DWORD, {1, 0, 0, 0});
    ASSERT_TRUE(SetPlayerPrefsInt("score", 10));
    ASSERT_TRUE(SetPlayerPrefsString("name", "me"));
    ASSERT_TRUE(SavePlayerPrefs());
    ASSERT_TRUE(SetPlayerPrefsInt("pending", 1));

    DeleteAllPlayerPrefs();
    EXPECT_EQ(GetPlayerPrefsInt("score", -1), -1);
    EXPECT_EQ(GetPlayerPrefsString("name", "none"), "none");
    EXPECT_EQ(GetPlayerPrefsInt("pending", -1), -1);
    ASSERT_TRUE(SavePlayerPrefs());
    EXPECT_FALSE(KeyExists("Software\\Acme\\Rocket"));
    EXPECT_FALSE(KeyExists("Software\\Acme\\Rocket\\Below"));
    EXPECT_TRUE(Stored("Software\\Acme\\Other", "v").found);
}

// With an empty product (and company) the preference key collapses onto the
// company's key or "Software" itself: deleting "the product's sub-key" there
// would take every other game's preferences. Only the values held directly
// in that key go.
TEST_F(PlayerPrefsTest, DeleteAllWithEmptyNamesNeverDeletesSoftware)
{
    const struct
    {
        const char* company;
        const char* product;
        const char* keyPath;
    } cases[] = {{"", "", "Software"}, {"Acme", "", "Software\\Acme"}, {"", "\\", "Software"}};
    for (const auto& c : cases)
    {
        ResetPlayerPrefsForTests();
        Fixture("Software\\Other\\Game", "v", REG_DWORD, {1, 0, 0, 0});
        Fixture("Software\\Acme\\Rocket", "v", REG_DWORD, {2, 0, 0, 0});
        m_Settings->companyName = c.company;
        m_Settings->productName = c.product;
        ASSERT_TRUE(SetPlayerPrefsInt("score", 5)) << c.keyPath;
        ASSERT_TRUE(SavePlayerPrefs()) << c.keyPath;
        EXPECT_TRUE(Stored(c.keyPath, PlayerPrefsValueName("score")).found) << c.keyPath;

        DeleteAllPlayerPrefs();
        EXPECT_EQ(GetPlayerPrefsInt("score", -1), -1) << c.keyPath;
        EXPECT_FALSE(Stored(c.keyPath, PlayerPrefsValueName("score")).found) << c.keyPath;
        EXPECT_TRUE(Stored("Software\\Other\\Game", "v").found) << c.keyPath;
        EXPECT_TRUE(Stored("Software\\Acme\\Rocket", "v").found) << c.keyPath;
    }
}
// Regression: the values waited in memory for a save that a fatal error
// (which ends the process at once, exit code 1) never made, so a game lost
// what it had just stored. Written through, they are in the registry when
// the setter returns.
TEST_F(PlayerPrefsTest, ASetBeforeAFatalErrorIsKept)
{
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        SetPlayerPrefsInt("level", 12);
        SetPlayerPrefsString("checkpoint", "bridge");
        SetDialogsDisabled(true);
        ShowFatalErrorAndExit("Failed to initialize player");
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    ReloadPlayerPrefs();
    EXPECT_EQ(GetPlayerPrefsInt("level", -1), 12);
    EXPECT_EQ(GetPlayerPrefsString("checkpoint"), "bridge");
}
} // namespace
