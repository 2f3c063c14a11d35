// Creation of the Direct3D 11 device: the feature levels asked for, and the
// answer when the API library is absent (as it is in the product) — a logged
// null, through device selection's factory too.

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/GfxDevice/D3D11/GfxDeviceD3D11Creation.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Interfaces/GraphicsDeviceInterface.h"

namespace
{
std::vector<std::string> g_Options;
bool HasOption(const char* name)
{
    for (const std::string& o : g_Options)
        if (o == name)
            return true;
    return false;
}

// Everything the log gets, through the cleaned log file.
std::string ReadAll(FILE* f)
{
    std::fflush(f);
    std::rewind(f);
    std::string text;
    char buf[512];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        text.append(buf, n);
    return text;
}
} // namespace

TEST(GfxDeviceD3D11Creation, FeatureLevelLists)
{
    struct Case
    {
        std::vector<std::string> options;
        std::vector<D3D_FEATURE_LEVEL> levels;
    };
    const Case cases[] = {
        {{}, {D3D_FEATURE_LEVEL_11_0, D3D_FEATURE_LEVEL_10_1, D3D_FEATURE_LEVEL_10_0}},
        {{"force-feature-level-9-3"},
         {D3D_FEATURE_LEVEL_9_3, D3D_FEATURE_LEVEL_11_0, D3D_FEATURE_LEVEL_10_1, D3D_FEATURE_LEVEL_10_0}},
        // Forced levels in the options' fixed order, whatever the command line's.
        {{"force-feature-level-10-0", "force-feature-level-9-1"},
         {D3D_FEATURE_LEVEL_9_1, D3D_FEATURE_LEVEL_10_0, D3D_FEATURE_LEVEL_11_0, D3D_FEATURE_LEVEL_10_1,
          D3D_FEATURE_LEVEL_10_0}},
    };
    for (const Case& c : cases)
    {
        g_Options = c.options;
        EXPECT_EQ(BuildFeatureLevelList(&HasOption), c.levels);
    }
    EXPECT_EQ(uint32_t(D3D_FEATURE_LEVEL_9_3), 0x9300u);
    EXPECT_EQ(uint32_t(D3D_FEATURE_LEVEL_11_0), 0xb000u);
}

TEST(GfxDeviceD3D11Creation, WithoutTheLibraryCreationLogsAndFails)
{
    g_Options.clear();
    RegisterGfxDeviceD3D11(&HasOption);
    char path[] = "/tmp/d3d11-creation-log-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    SetLogFileName(path);
    OpenLogFile();
    EXPECT_EQ(CreateGfxDeviceD3D11(), nullptr);
    EXPECT_EQ(CreateRealGfxDevice(kGfxRendererD3D11, false), nullptr);
    CloseLogFile();
    FILE* log = std::fopen(path, "rb");
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(ReadAll(log), "d3d11: no D3D11 installed\nd3d11: no D3D11 installed\n");
    std::fclose(log);
    std::remove(path);
    ResetLogStateForTests();
    RegisterGfxDeviceCreator(kGfxRendererD3D11, nullptr);
}
