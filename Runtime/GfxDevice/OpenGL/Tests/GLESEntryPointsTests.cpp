// The OpenGL ES loader over the system's libEGL and libGLESv2, and with a
// library missing. The log is read back from the log file.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/GfxDevice/OpenGL/GLESEntryPoints.h"
#include "Runtime/GfxDevice/Tests/GfxTestSupport.h"

namespace
{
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
    // No OpenGL ES library: EGL is never tried.
    SetGLESLibraryPaths(true, "/nonexistent/gles3/libGLESv2.so", "/nonexistent/gles3/libEGL.so");
    EXPECT_FALSE(LoadGLES30EntryPoints());
    std::string log = GfxLog::Plain();
    EXPECT_NE(log.find("Can't find libGLESv2.dll\n"), std::string::npos);
    EXPECT_EQ(log.find("Can't find libEGL.dll"), std::string::npos);
    EXPECT_EQ(GetGLESEntryPoint("glActiveTexture"), nullptr);

    // No EGL library: nothing resolved.
    GfxLog::Listen();
    SetGLESLibraryPaths(false, nullptr, "/nonexistent/gles2/libEGL.so");
    EXPECT_FALSE(LoadGLES20EntryPoints());
    log = GfxLog::Plain();
    EXPECT_NE(log.find("Can't find libEGL.dll\n"), std::string::npos);
    EXPECT_EQ(log.find("  loaded "), std::string::npos);
    EXPECT_EQ(GetGLESEntryPoint("eglGetError"), nullptr);
}

// One library that exports both families: the EGL pass stores its pointers,
// the OpenGL ES pass logs the same names again and wins.
TEST_F(GLESLoaderTest, TheOpenGLESLibraryReplacesTheEGLPassesPointers)
{
    const char* both = "/usr/lib/x86_64-linux-gnu/libGLESv2.so.2";
    SetGLESLibraryPaths(false, both, both);
    ASSERT_TRUE(LoadGLES20EntryPoints());
    const std::string log = GfxLog::Plain();
    EXPECT_EQ(CountLines(log, "  loaded EGL: gl"), kGLESCore20Count + kGLESCore30Count);
    EXPECT_EQ(CountLines(log, "  loaded GLES2: gl"), kGLESCore20Count + kGLESCore30Count);
    EXPECT_NE(GetGLESEntryPoint("glClear"), nullptr);
}
} // namespace
