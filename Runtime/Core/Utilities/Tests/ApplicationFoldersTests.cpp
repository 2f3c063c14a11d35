/*
 * Checks how the application's data, persistent and temporary folders are named, chosen and
 * created. The fixture redirects the environment variables behind the base folders into a fresh
 * directory, so real folders are created without touching the user's own. Folder lookups are
 * cached, so each change to the environment is followed by a cache reset before the next lookup.
 * Most tests then set an identity and compare the resulting paths with what exists on disk.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

#include "PlatformLayers/Linux/SystemInfo.h"
#include "Runtime/Core/Utilities/ApplicationFolders.h"

namespace
{
bool IsDirectory(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Points the per-user data folder and the temporary folder into a folder of
// the test's own, restoring the environment afterwards.
class ApplicationFoldersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Save("XDG_DATA_HOME", m_SavedData);
        Save("TMPDIR", m_SavedTmp);
        Save("HOME", m_SavedHome);
        // Read before TMPDIR is overwritten below, so the test's root lies inside the caller's
        // temporary folder. A relative or empty value falls back to /tmp.
        const char* tmp = getenv("TMPDIR");
        m_Root = std::string(tmp && *tmp == '/' ? tmp : "/tmp") + "/folders_XXXXXX";
        // mkdtemp replaces the X characters in place, so m_Root holds the real folder name from
        // here on.
        ASSERT_NE(mkdtemp(&m_Root[0]), nullptr);
        mkdir((m_Root + "/data").c_str(), 0755);
        mkdir((m_Root + "/tmp").c_str(), 0755);
        setenv("XDG_DATA_HOME", (m_Root + "/data").c_str(), 1);
        setenv("TMPDIR", (m_Root + "/tmp").c_str(), 1);
        ResetSystemFolderCacheForTests();
        ResetApplicationFoldersForTests();
    }
    void TearDown() override
    {
        ResetApplicationFoldersForTests();
        Restore("XDG_DATA_HOME", m_SavedData);
        Restore("TMPDIR", m_SavedTmp);
        Restore("HOME", m_SavedHome);
        // Follows the restores, so that the next lookup starts from the restored environment and
        // not from this test's folders.
        ResetSystemFolderCacheForTests();
        EXPECT_EQ(system(("rm -rf '" + m_Root + "'").c_str()), 0);
    }
    static void Save(const char* name, std::pair<bool, std::string>& saved)
    {
        const char* value = getenv(name);
        // The flag tells an unset variable from one set to an empty string; Restore unsets the
        // first and writes back the second.
        saved = {value != nullptr, value ? value : ""};
    }
    static void Restore(const char* name, const std::pair<bool, std::string>& saved)
    {
        if (saved.first)
            setenv(name, saved.second.c_str(), 1);
        else
            unsetenv(name);
    }

    std::string m_Root;
    std::pair<bool, std::string> m_SavedData, m_SavedTmp, m_SavedHome;
};

TEST(ApplicationFolderNames, BothSanitisersReplaceWhatIsUnsafe)
{
    // The current form turns each offending byte into an underscore, so a two-byte UTF-8 letter
    // becomes two. The legacy form keeps the offender and replaces the byte after it: "A.B"
    // becomes "A._", and a final dot changes nothing.
    const struct
    {
        const char* name;
        const char* current;
        const char* legacy;
    } cases[] = {
        {"Space Game", "Space Game", "Space Game"},
        {"A.B", "A_B", "A._"},
        {"A/B", "A_B", "A/_"},
        {"a.", "a_", "a."},       // nothing after the last offender
        {"a..b", "a__b", "a.__"}, // the test reads the name before the pass
        {"Tab\tOk9", "Tab\tOk9", "Tab\tOk9"},
        {"\xC3\xA9t\xC3\xA9", "__t__", "\xC3__\xC3_"},
        {"", "", ""},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(SanitizeFolderName(c.name), c.current) << c.name;
        EXPECT_EQ(SanitizeFolderNameLegacy(c.name), c.legacy) << c.name;
    }
}

TEST_F(ApplicationFoldersTest, DataPathsComeFromTheShellsIdentity)
{
    // Without an identity the paths are empty, not relative or partly built.
    EXPECT_EQ(GetDataPath(), "");
    EXPECT_EQ(GetStreamingAssetsPath(), "");
    EXPECT_EQ(GetPersistentDataPath(), "");
    SetApplicationIdentity("/games/Game_Data", "Acme", "Space Game");
    EXPECT_EQ(GetDataPath(), "/games/Game_Data");
    EXPECT_EQ(GetStreamingAssetsPath(), "/games/Game_Data/StreamingAssets");
    EXPECT_EQ(MakeCompanyProductFolder(false), "Acme/Space Game");
}

TEST_F(ApplicationFoldersTest, PersistentAndTemporaryFoldersAreNamedAndCreated)
{
    SetApplicationIdentity("/games/Game_Data", "Acme", "Space Game");
    const std::string persistent = GetPersistentDataPath();
    const std::string temporary = GetTemporaryCachePath();
    EXPECT_EQ(persistent, m_Root + "/data/Acme/Space Game");
    EXPECT_EQ(temporary, m_Root + "/tmp/Acme/Space Game");
    EXPECT_TRUE(IsDirectory(persistent));
    EXPECT_TRUE(IsDirectory(temporary));
}

TEST_F(ApplicationFoldersTest, TheLegacyFolderIsUsedOnlyWhenItExists)
{
    SetApplicationIdentity("/games/Game_Data", "A.B", "X");
    EXPECT_EQ(MakeCompanyProductFolder(true), "A._/X");
    EXPECT_EQ(GetPersistentDataPath(), m_Root + "/data/A_B/X");
    // Looking for the legacy folder must not create it.
    EXPECT_FALSE(IsDirectory(m_Root + "/data/A._"));

    // Only the temporary base gets a legacy folder, made level by level because mkdir creates one
    // at a time. The persistent path above used the current form, so the choice is made separately
    // for each base.
    mkdir((m_Root + "/tmp/A._").c_str(), 0755);
    mkdir((m_Root + "/tmp/A._/X").c_str(), 0755);
    EXPECT_EQ(GetTemporaryCachePath(), m_Root + "/tmp/A._/X");
    EXPECT_FALSE(IsDirectory(m_Root + "/tmp/A_B"));

    // A '/' in the company name: the legacy form gains a folder level.
    SetApplicationIdentity("/games/Game_Data", "A/B", "X");
    EXPECT_EQ(MakeCompanyProductFolder(false), "A_B/X");
    EXPECT_EQ(MakeCompanyProductFolder(true), "A/_/X");
}

TEST_F(ApplicationFoldersTest, UnknownBasesAndFailedCreationsGiveEmptyPaths)
{
    SetApplicationIdentity("/games/Game_Data", "Acme", "Space Game");
    // Both variables have to go, since the data folder is derived from HOME when XDG_DATA_HOME is
    // unset.
    unsetenv("XDG_DATA_HOME");
    unsetenv("HOME");
    ResetSystemFolderCacheForTests();
    EXPECT_EQ(GetPersistentDataPath(), "");
    EXPECT_EQ(MakeApplicationFolderUnder(""), "");

    // A file where the company folder would go.
    FILE* file = fopen((m_Root + "/tmp/Acme").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    fclose(file);
    // The plain file blocks creation of the company folder, and the caller gets an empty path
    // instead of one it could not use.
    EXPECT_EQ(GetTemporaryCachePath(), "");
}
} // namespace
