/*
 * Runs the Linux file layer against real files in a fresh temporary folder. It covers path
 * resolution, folder creation, positioned and whole-file reads, listing, locking between open
 * files, moves and flags, and ends with the system folders taken from the environment. The fixture
 * also registers a log listener, so tests can compare the exact error texts. The base path and the
 * log are process-wide, so TearDown resets both.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdlib>
#include <string>
#include <vector>

#include "PlatformLayers/Linux/FileSystem.h"
#include "PlatformLayers/Linux/SystemInfo.h"
#include "Runtime/Core/Utilities/LogAssert.h"

namespace
{
std::vector<std::string> g_Heard;

bool Listener(int, const char* format, va_list args)
{
    char buffer[512];
    vsnprintf(buffer, sizeof(buffer), format, args);
    g_Heard.push_back(buffer);
    return true;
}

class FileSystemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kavio-fs-XXXXXX";
        // mkdtemp fills in the X characters in place and returns the same buffer, which is copied
        // into m_Root.
        m_Root = mkdtemp(pattern.data());
        ResetLogStateForTests();
        AddLogListener(Listener);
        g_Heard.clear();
    }
    void TearDown() override
    {
        ResetLogStateForTests();
        DeleteDirectoryTree(m_Root);
        SetBasePath("");
    }
    std::string Path(const char* name) const { return m_Root + "/" + name; }
    // Creates files through the layer under test; a failed assertion here ends only this helper,
    // not the calling test.
    void Write(const char* name, const std::string& text) { ASSERT_TRUE(WriteBytesToFile(text.data(), int(text.size()), Path(name))); }

    std::string m_Root;
};
} // namespace

TEST_F(FileSystemTest, RelativePathsResolveAgainstTheBasePath)
{
    SetBasePath("C:\\data\\game");
    // Backslashes in the base path become slashes.
    EXPECT_EQ(GetBasePath(), "C:/data/game");
    EXPECT_EQ(ToAbsolutePath("x"), "C:/data/game/x");
    // A drive letter, a leading slash or a leading backslash each make a path absolute, and such a
    // path comes back unchanged, backslash included. An empty path gives the base without a
    // trailing slash.
    EXPECT_EQ(ToAbsolutePath("D:/a"), "D:/a");
    EXPECT_EQ(ToAbsolutePath("/a"), "/a");
    EXPECT_EQ(ToAbsolutePath("\\a"), "\\a");
    EXPECT_EQ(ToAbsolutePath(""), "C:/data/game");

    Write("here.txt", "1");
    SetBasePath(m_Root);
    EXPECT_TRUE(FileExists("here.txt"));
    EXPECT_FALSE(DirectoryExists("here.txt"));
}

TEST_F(FileSystemTest, CreateDirectoryIfMissingRefusesAFileInTheWay)
{
    Write("file", "x");
    EXPECT_FALSE(CreateDirectoryIfMissing(Path("file")));
    EXPECT_TRUE(CreateDirectoryIfMissing(Path("dir")));
    // An existing folder counts as success, so callers need not check first.
    EXPECT_TRUE(CreateDirectoryIfMissing(Path("dir")));
    EXPECT_TRUE(DirectoryExists(Path("dir")));
    // Only the last folder is made.
    EXPECT_FALSE(CreateDirectoryIfMissing(Path("missing/child")));
}

// A private folder is made 0700; one that others may enter, a symbolic link
// to a folder or a file in the way is refused.
TEST_F(FileSystemTest, PrivateDirectoriesAreThisUsersAlone)
{
    EXPECT_TRUE(CreatePrivateDirectory(Path("private")));
    struct stat st = {};
    ASSERT_EQ(stat(Path("private").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(CreatePrivateDirectory(Path("private")));

    ASSERT_EQ(mkdir(Path("open").c_str(), 0755), 0);
    // mkdir applies the process's umask, so the mode is set again explicitly. With a umask of 077
    // the folder would otherwise be 0700 and would not exercise the refusal.
    ASSERT_EQ(chmod(Path("open").c_str(), 0755), 0);
    EXPECT_FALSE(CreatePrivateDirectory(Path("open")));
    // The link leads to a folder that was accepted just above, so the refusal can only come from
    // the link itself.
    ASSERT_EQ(symlink(Path("private").c_str(), Path("link").c_str()), 0);
    EXPECT_FALSE(CreatePrivateDirectory(Path("link")));
    Write("file", "x");
    EXPECT_FALSE(CreatePrivateDirectory(Path("file")));
}

TEST_F(FileSystemTest, AppendModeStartsAtTheEndAndReadAtThereDoesNotSeek)
{
    Write("ten", "0123456789");
    File file;
    ASSERT_TRUE(file.Open(Path("ten"), kFileModeAppend));
    // The position starts at the existing length, 10, and moves on by the two bytes written.
    EXPECT_EQ(file.GetPosition(), 10);
    EXPECT_TRUE(file.Write("ab", 2));
    EXPECT_EQ(file.GetPosition(), 12);
    file.Close();
    std::string text;
    ASSERT_TRUE(ReadStringFromFile(text, Path("ten")));
    EXPECT_EQ(text, "0123456789ab");

    File reader;
    ASSERT_TRUE(reader.Open(Path("ten"), kFileModeRead));
    char buffer[4] = {};
    // The file holds 12 bytes, so four requested at offset 10 yield the last two.
    EXPECT_EQ(reader.ReadAt(10, buffer, 4), 2); // short read at the end
    EXPECT_EQ(std::string(buffer, 2), "ab");
    EXPECT_EQ(reader.ReadAt(2, buffer, 3), 3);
    EXPECT_EQ(std::string(buffer, 3), "234");
    // A negative offset reads nothing. The position then reports -1, yet a read at a valid offset
    // still works, since ReadAt takes its place from the argument.
    EXPECT_EQ(reader.ReadAt(-5, buffer, 1), 0);
    EXPECT_EQ(reader.GetPosition(), -1);
    EXPECT_EQ(reader.ReadAt(0, buffer, 1), 1);
}

TEST_F(FileSystemTest, ClosedFileReportsItsExactTexts)
{
    File file;
    char c;
    EXPECT_EQ(file.Read(&c, 1), 0);
    EXPECT_FALSE(file.Write(&c, 1));
    // Each refused call reports once, and the two line breaks belong to the text listeners
    // receive.
    ASSERT_EQ(g_Heard.size(), 2u);
    EXPECT_EQ(g_Heard[0], "Reading failed because the file was not opened\n\n");
    EXPECT_EQ(g_Heard[1], "Writing failed because the file was not opened\n\n");
}

TEST_F(FileSystemTest, WholeFileAndRangeReads)
{
    Write("empty", "");
    // Starts with content to show that reading an empty file succeeds and clears the string rather
    // than leaving it alone.
    std::string text = "stale";
    EXPECT_TRUE(ReadStringFromFile(text, Path("empty")));
    EXPECT_EQ(text, "");
    EXPECT_FALSE(ReadStringFromFile(text, Path("absent")));

    Write("abc", "abcdef");
    char buffer[3];
    EXPECT_TRUE(ReadFileRange(Path("abc"), buffer, 2, 3));
    EXPECT_EQ(std::string(buffer, 3), "cde");
    EXPECT_FALSE(ReadFileRange(Path("abc"), buffer, 0, 7));
    EXPECT_FALSE(ReadFileRange(Path("abc"), buffer, 5, 3)); // would run past the end
    EXPECT_EQ(GetFileLength(Path("abc")), 6u);
    // A missing file has length 0, just like an empty one, so the length cannot tell whether a
    // file exists.
    EXPECT_EQ(GetFileLength(Path("absent")), 0u);
}

TEST_F(FileSystemTest, FolderListingSkipsIgnoredEntries)
{
    // Four of the five are skipped: a leading dot, the name CVS, a trailing tilde and a .TMP
    // ending, here in capitals.
    for (const char* name : {"a.txt", ".hidden", "CVS", "b~", "c.TMP"})
        Write(name, "x");
    ASSERT_TRUE(CreateDirectoryIfMissing(Path("d")));
    Write("d/inner", "x");

    std::set<std::string> flat;
    EXPECT_TRUE(GetFolderContents(m_Root, flat));
    EXPECT_EQ(flat, (std::set<std::string>{Path("a.txt"), Path("d")}));

    std::set<std::string> deep;
    EXPECT_TRUE(GetFolderContentsRecursive(m_Root, deep));
    // The recursive listing keeps the folder itself next to its content, and entries are full
    // paths in both forms.
    EXPECT_EQ(deep, (std::set<std::string>{Path("a.txt"), Path("d"), Path("d/inner")}));
}

TEST_F(FileSystemTest, WritersExcludeEachOtherAndInUseSeesThem)
{
    Write("locked", "x");
    EXPECT_FALSE(IsFileOrFolderInUse(Path("locked")));
    File writer;
    ASSERT_TRUE(writer.Open(Path("locked"), kFileModeReadWrite));
    EXPECT_TRUE(IsFileOrFolderInUse(Path("locked")));
    // A folder counts as in use while a file inside it is.
    EXPECT_TRUE(IsFileOrFolderInUse(m_Root));
    File second;
    // Both opens come from the same process, so the exclusion has to hold between open files and
    // not just between processes.
    EXPECT_FALSE(second.Open(Path("locked"), kFileModeWrite));
    writer.Close();
    // The refused write open did not truncate the file it could not have.
    std::string kept;
    ASSERT_TRUE(ReadStringFromFile(kept, Path("locked")));
    EXPECT_EQ(kept, "x");
    ASSERT_TRUE(writer.Open(Path("locked"), kFileModeRead));
    EXPECT_EQ(OpenFileHandle(Path("locked"), kFileModeWrite), -1) << "a reader keeps out writers";
    EXPECT_EQ(OpenFileHandle(Path("locked"), kFileModeAppend), -1);
    const int reader = OpenFileHandle(Path("locked"), kFileModeRead);
    EXPECT_GE(reader, 0) << "readers share";
    // The raw handle belongs to the caller. Left open, it would count as a reader and make the
    // read-write open further down fail.
    if (reader >= 0)
        close(reader);
    writer.Close();
    // Nothing holds the file at this point, so the refusal is due to the mode value alone.
    EXPECT_EQ(OpenFileHandle(Path("locked"), FileMode(4)), -1);
    ASSERT_TRUE(writer.Open(Path("locked"), kFileModeReadWrite));

    // A tree with a file in use keeps that file and removes everything else.
    ASSERT_TRUE(CreateDirectoryIfMissing(Path("tree")));
    Write("tree/free", "x");
    File inTree;
    Write("tree/busy", "x");
    ASSERT_TRUE(inTree.Open(Path("tree/busy"), kFileModeAppend));
    EXPECT_FALSE(DeleteDirectoryTree(Path("tree")));
    EXPECT_FALSE(FileExists(Path("tree/free")));
    EXPECT_TRUE(FileExists(Path("tree/busy")));
    inTree.Close();
    // Once the busy file is closed, the same tree can be removed completely.
    EXPECT_TRUE(DeleteFileOrDirectory(Path("tree")));
    EXPECT_FALSE(DirectoryExists(Path("tree")));
}

TEST_F(FileSystemTest, MoveNeverReplacesAnExistingTarget)
{
    Write("from", "1");
    Write("to", "2");
    EXPECT_FALSE(MoveFileOrFolder(Path("from"), Path("to")));
    // Succeeds only because the refused move left the source in place.
    EXPECT_TRUE(MoveFileOrFolder(Path("from"), Path("fresh")));
    std::string text;
    ASSERT_TRUE(ReadStringFromFile(text, Path("fresh")));
    EXPECT_EQ(text, "1");
}

TEST_F(FileSystemTest, FileFlagsAreKeptAndTemporaryIsIgnoredOnFolders)
{
    Write("f", "x");
    // The second argument lists flags to clear and the third flags to set. Flags are stored as
    // extended attributes, which some file systems lack, so a failure of this first call skips the
    // test.
    if (!SetFileFlags(Path("f"), 0, kFileFlagTemporary | kFileFlagHidden))
        GTEST_SKIP() << "the test folder's file system keeps no extended attributes";
    EXPECT_EQ(GetFileFlags(Path("f")), kFileFlagTemporary | kFileFlagHidden);
    EXPECT_TRUE(SetFileFlags(Path("f"), kFileFlagTemporary, 0));
    EXPECT_EQ(GetFileFlags(Path("f")), kFileFlagHidden);
    ASSERT_TRUE(CreateDirectoryIfMissing(Path("dir")));
    // The call succeeds although the temporary flag is dropped for a folder; only the other flag
    // is stored.
    EXPECT_TRUE(SetFileFlags(Path("dir"), 0, kFileFlagTemporary | kFileFlagDontIndex));
    EXPECT_EQ(GetFileFlags(Path("dir")), kFileFlagDontIndex);
}

TEST(SystemInfo, FoldersFollowTheEnvironment)
{
    setenv("XDG_DATA_HOME", "/x/data/", 1);
    setenv("TMPDIR", "/x/tmp", 1);
    ResetSystemFolderCacheForTests();
    // The trailing slash of the variable is removed, so names can be appended with a single
    // separator.
    EXPECT_EQ(GetLocalAppDataLowFolder(), "/x/data");
    EXPECT_EQ(GetTemporaryFolder(), "/x/tmp");
    unsetenv("XDG_DATA_HOME");
    setenv("HOME", "/x/home", 1);
    // Without this reset the answer cached from XDG_DATA_HOME could be returned again.
    ResetSystemFolderCacheForTests();
    EXPECT_EQ(GetLocalAppDataLowFolder(), "/x/home/.local/share");
    EXPECT_GE(GetProcessorCount(), 1);
    double a = GetElapsedSeconds();
    // Equal readings are allowed, but the clock must not run backwards.
    EXPECT_GE(GetElapsedSeconds(), a);
}
