// The OpenGL ES loader over the system's libEGL and libGLESv2, over a
// library in the executable's version folder, and with a library missing. The log is read back from the log file.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/GfxDevice/OpenGL/GLESEntryPoints.h"
#include "Runtime/GfxDevice/Tests/GfxTestSupport.h"

namespace
{
std::string MakeTemporaryFolder()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/gles-loader-XXXXXX";
    return mkdtemp(pattern.data()) ? pattern : std::string();
}

void RemoveTemporaryFolder(const std::string& folder)
{
    rmdir(folder.c_str());
}

void CopyFile(const std::string& from, const std::string& to)
{
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary);
    out << in.rdbuf();
}

int CountLines(const std::string& log, const std::string& prefix)
{
    int count = 0;
    for (size_t at = log.find(prefix); at != std::string::npos; at = log.find(prefix, at + 1))
        if (at == 0 || log[at - 1] == '\n')
            ++count;
    return count;
}

class GLESLoaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetEngineStateForTests();
        GfxLog::Listen();
    }
    void TearDown() override
    {
        CloseLogFile();
        std::remove(GfxLog::Path().c_str());
        ResetEngineStateForTests();
    }
};

TEST_F(GLESLoaderTest, NamesAreTheTableInLoadOrder)
{
    EXPECT_STREQ(GetGLESEntryPointName(kGLESFirstEGL), "eglGetError");
    EXPECT_STREQ(GetGLESEntryPointName(kGLESFirstEGL + kGLESEGLCount - 1), "eglCopyBuffers");
    EXPECT_STREQ(GetGLESEntryPointName(kGLESFirstCore20), "glActiveTexture");
    EXPECT_STREQ(GetGLESEntryPointName(kGLESFirstCore20 + kGLESCore20Count - 1), "glVertexAttribPointer");
    EXPECT_STREQ(GetGLESEntryPointName(kGLESFirstMappedBuffer), "glMapBufferOES");
    EXPECT_STREQ(GetGLESEntryPointName(kGLESFirstMappedBuffer + 2), "glGetBufferPointervOES");
    EXPECT_STREQ(GetGLESEntryPointName(kGLESFirstCore30), "glReadBuffer");
    EXPECT_STREQ(GetGLESEntryPointName(kGLESEntryPointCount - 1), "glGetInternalformativ");
    EXPECT_EQ(GetGLESEntryPointName(kGLESEntryPointCount), nullptr);
    EXPECT_EQ(FindGLESEntryPoint("glUniform4fv"), 33 + 125);
    EXPECT_EQ(FindGLESEntryPoint("glBegin"), -1);
}

// The system's libEGL exports every EGL name and no OpenGL ES one; its
// libGLESv2 exports the 2.0 and 3.0 core but not the OES mapped buffers.
TEST_F(GLESLoaderTest, SystemLibrariesResolveEveryCoreEntryWithOneLineEach)
{
    ASSERT_TRUE(LoadGLES30EntryPoints());
    const std::string log = GfxLog::Plain();
    EXPECT_EQ(CountLines(log, "  loaded EGL: "), kGLESEGLCount);
    EXPECT_EQ(CountLines(log, "  loaded GLES2: "), kGLESCore20Count + kGLESCore30Count);
    EXPECT_NE(log.find("  loaded EGL: eglGetError\n  loaded EGL: eglGetDisplay\n"), std::string::npos);
    EXPECT_NE(log.find("  loaded GLES2: glActiveTexture\n"), std::string::npos);
    EXPECT_EQ(log.find("glMapBufferOES"), std::string::npos);
    // EGL lines all come before the OpenGL ES library's.
    EXPECT_LT(log.rfind("  loaded EGL: "), log.find("  loaded GLES2: "));

    for (int i = 0; i < kGLESEntryPointCount; ++i)
    {
        const bool mapped = i >= kGLESFirstMappedBuffer && i < kGLESFirstCore30;
        EXPECT_EQ(GetGLESEntryPoint(i) == nullptr, mapped) << GetGLESEntryPointName(i);
    }
    // A real entry: the error query answers without a display.
    typedef int (*GetErrorFunction)();
    EXPECT_NE(reinterpret_cast<GetErrorFunction>(GetGLESEntryPoint("eglGetError"))(), 0);
}

TEST_F(GLESLoaderTest, MissingLibrariesAreReportedAndStopTheLoad)
{
    // Neither the executable's folder nor the system search has them.
    const std::string folder = MakeTemporaryFolder();
    SetGLESExecutableFolderForTests(folder.c_str());

    // No OpenGL ES library: EGL is never tried.
    SetGLESLibraryNamesForTests(true, "libKavioMissingGLESv2.so.2", "libKavioMissingEGL.so.1");
    EXPECT_FALSE(LoadGLES30EntryPoints());
    std::string log = GfxLog::Plain();
    EXPECT_NE(log.find("Can't find libGLESv2.dll\n"), std::string::npos);
    EXPECT_EQ(log.find("Can't find libEGL.dll"), std::string::npos);
    EXPECT_EQ(GetGLESEntryPoint("glActiveTexture"), nullptr);

    // No EGL library: nothing resolved.
    GfxLog::Listen();
    SetGLESLibraryNamesForTests(false, nullptr, "libKavioMissingEGL.so.1");
    EXPECT_FALSE(LoadGLES20EntryPoints());
    log = GfxLog::Plain();
    EXPECT_NE(log.find("Can't find libEGL.dll\n"), std::string::npos);
    EXPECT_EQ(log.find("  loaded "), std::string::npos);
    EXPECT_EQ(GetGLESEntryPoint("eglGetError"), nullptr);
    RemoveTemporaryFolder(folder);
}

// The executable's own version folder comes before the system's search: a
// "gles2/libGLESv2.so.2" there (here a copy of the EGL library, so that its
// exports show whose it is) is the 2.0 OpenGL ES library; the 3.0 load,
// with no "gles3" folder, finds the system's library by name.
TEST_F(GLESLoaderTest, TheExecutablesVersionFolderComesFirst)
{
    const std::string folder = MakeTemporaryFolder();
    ASSERT_EQ(mkdir((folder + "/gles2").c_str(), 0755), 0);
    CopyFile("/usr/lib/x86_64-linux-gnu/libEGL.so.1", folder + "/gles2/libGLESv2.so.2");
    SetGLESExecutableFolderForTests(folder.c_str());

    ASSERT_TRUE(LoadGLES20EntryPoints());
    std::string log = GfxLog::Plain();
    EXPECT_EQ(CountLines(log, "  loaded GLES2: egl"), kGLESEGLCount);
    EXPECT_EQ(CountLines(log, "  loaded GLES2: gl"), 0);
    EXPECT_EQ(GetGLESEntryPoint("glClear"), nullptr);

    ResetGLESEntryPointsForTests();
    SetGLESExecutableFolderForTests(folder.c_str());
    GfxLog::Listen();
    ASSERT_TRUE(LoadGLES30EntryPoints());
    log = GfxLog::Plain();
    EXPECT_EQ(CountLines(log, "  loaded GLES2: egl"), 0);
    EXPECT_EQ(CountLines(log, "  loaded GLES2: gl"), kGLESCore20Count + kGLESCore30Count);
    EXPECT_NE(GetGLESEntryPoint("glClear"), nullptr);

    ResetGLESEntryPointsForTests();
    std::remove((folder + "/gles2/libGLESv2.so.2").c_str());
    rmdir((folder + "/gles2").c_str());
    RemoveTemporaryFolder(folder);
}

// One library that exports both families: the EGL pass stores its pointers,
// the OpenGL ES pass logs the same names again and wins.
TEST_F(GLESLoaderTest, TheOpenGLESLibraryReplacesTheEGLPassesPointers)
{
    SetGLESLibraryNamesForTests(false, "libGLESv2.so.2", "libGLESv2.so.2");
    ASSERT_TRUE(LoadGLES20EntryPoints());
    const std::string log = GfxLog::Plain();
    EXPECT_EQ(CountLines(log, "  loaded EGL: gl"), kGLESCore20Count + kGLESCore30Count);
    EXPECT_EQ(CountLines(log, "  loaded GLES2: gl"), kGLESCore20Count + kGLESCore30Count);
    EXPECT_NE(GetGLESEntryPoint("glClear"), nullptr);
}
} // namespace
