// The Windows directory from its setting: the answer's length when it fits,
// the capacity it needs otherwise, and no answer without the setting.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "PlatformLayers/Windows/WinApi.h"

namespace
{
class WindowsDirectoryTest : public ::testing::Test
{
protected:
    void TearDown() override { unsetenv("KAVIO_WINDOWS_DIR"); }
};

TEST_F(WindowsDirectoryTest, AnswersTheSettingsFolderOrTheSizeItNeeds)
{
    setenv("KAVIO_WINDOWS_DIR", "/tmp/windows", 1);
    char buffer[64];
    std::memset(buffer, 'x', sizeof(buffer));
    EXPECT_EQ(GetWindowsDirectoryA(buffer, sizeof(buffer)), 12u);
    EXPECT_STREQ(buffer, "/tmp/windows");

    // Too small by one (no room for the terminator): the size with it, and
    // the buffer untouched.
    char small[12];
    std::memset(small, 'x', sizeof(small));
    EXPECT_EQ(GetWindowsDirectoryA(small, sizeof(small)), 13u);
    EXPECT_EQ(std::string(small, sizeof(small)), std::string(12, 'x'));
    EXPECT_EQ(GetWindowsDirectoryA(nullptr, 0), 13u);
}

TEST_F(WindowsDirectoryTest, NoSettingNoAnswer)
{
    for (const char* value : {static_cast<const char*>(nullptr), ""})
    {
        if (value)
            setenv("KAVIO_WINDOWS_DIR", value, 1);
        else
            unsetenv("KAVIO_WINDOWS_DIR");
        char buffer[16] = "unchanged";
        SetLastError(0);
        EXPECT_EQ(GetWindowsDirectoryA(buffer, sizeof(buffer)), 0u);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_ENVVAR_NOT_FOUND));
        EXPECT_STREQ(buffer, "unchanged");
    }
}
} // namespace
