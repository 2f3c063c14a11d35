// The Direct3D 11 capabilities from a device's answers: the per-level
// tables, the vendor names and the "Direct3D:" report.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/GfxDevice/D3D11/GraphicsCapsD3D11.h"

namespace
{
// Fills fresh caps with the log going to a file; returns the log's text.
std::string FillLogged(GraphicsCaps& caps, const DeviceAnswersD3D11& answers)
{
    // mkstemp writes the chosen name into this array, so it must be writable and end in XXXXXX.
    char path[] = "/tmp/d3d11-caps-log-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
        return "no log file";
    close(fd);
    SetLogFileName(path);
    OpenLogFile();
    InitGraphicsCapsD3D11(caps, answers);
    // Closing comes before reading so that the whole report is in the file.
    CloseLogFile();
    std::string text;
    if (FILE* f = std::fopen(path, "rb"))
    {
        char buf[512];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
            text.append(buf, n);
        std::fclose(f);
    }
    std::remove(path);
    // The log's file name is set through free functions and shared by the whole process, so the
    // state is reset before another test logs.
    ResetLogStateForTests();
    return text;
}
} // namespace

TEST(GraphicsCapsD3D11, ReportAndAdapterFields)
{
    DeviceAnswersD3D11 a;
    a.description = u"Model GPU \u00e9";
    a.vendorID = 0x10DE;
    a.deviceID = 0x1c82;
    // The extra 12345 bytes are less than a megabyte and must vanish from the report, which shows
    // 2048 MB.
    a.dedicatedVideoMemory = (uint64_t(2048) << 20) + 12345;
    a.featureLevel = D3D_FEATURE_LEVEL_10_1;
    GraphicsCaps caps;
    // The UTF-16 description comes out as UTF-8, so U+00E9 becomes the two bytes C3 A9; the device
    // ID is printed in hex.
    EXPECT_EQ(FillLogged(caps, a), "Direct3D:\n"
                                   "    Version:  Direct3D 11.0 [level 10.1]\n"
                                   "    Renderer: Model GPU \xc3\xa9 (ID=0x1c82)\n"
                                   "    Vendor:   NVIDIA\n"
                                   "    VRAM:     2048 MB\n");
    EXPECT_EQ(caps.vendorID, 0x10DE);
    EXPECT_EQ(caps.d3d11.featureLevel, 4);
    EXPECT_EQ(caps.shaderCaps, 41);
    EXPECT_EQ(caps.d3d11.stereoSupport, 14);

    EXPECT_EQ(GetVendorNameD3D11(0xABCD), "Unknown (ID=abcd)");
    EXPECT_EQ(GetVendorNameD3D11(0), "REFERENCE");
    EXPECT_EQ(GetVendorNameD3D11(0x4144564E), "NVIDIA");
    EXPECT_EQ(GetVendorNameD3D11(0x4D4F4351), "Qualcomm");

    // The description is cut at 127 UTF-16 characters.
    a.description = std::u16string(200, u'x');
    // Only the caps matter here, so the returned log is ignored; refilling the same object
    // replaces the earlier renderer name.
    FillLogged(caps, a);
    EXPECT_EQ(caps.renderer, std::string(127, 'x'));
}

TEST(GraphicsCapsD3D11, PerLevelTables)
{
    // One row lists the expected caps of a feature level. index is the level's place in ascending
    // order, and depthRT and cubeRT also decide the shadow-map and mipmapped-cube checks.
    struct Row
    {
        uint32_t level;
        int index, texture, cube, aniso, mrts, shader;
        bool separateAlpha, instancing, depthRT, cubeRT, compute;
        int npot;
    };
    // The last row feeds 0x1234, which matches no known level and gets the same values as 9.1.
    const Row rows[] = {
        {D3D_FEATURE_LEVEL_9_1, 0, 2048, 512, 2, 1, 20, false, false, false, false, false, 1},
        {D3D_FEATURE_LEVEL_9_2, 1, 2048, 512, 16, 1, 20, true, false, false, false, false, 1},
        {D3D_FEATURE_LEVEL_9_3, 2, 4096, 4096, 16, 4, 20, true, true, false, false, false, 1},
        {D3D_FEATURE_LEVEL_10_0, 3, 8192, 8192, 16, 4, 40, true, true, true, true, false, 2},
        {D3D_FEATURE_LEVEL_10_1, 4, 8192, 8192, 16, 4, 41, true, true, true, true, false, 2},
        {D3D_FEATURE_LEVEL_11_0, 5, 16384, 16384, 16, 4, 50, true, true, true, true, true, 2},
        {0x1234, 0, 2048, 512, 2, 1, 20, false, false, false, false, false, 1},
    };
    for (const Row& r : rows)
    {
        DeviceAnswersD3D11 a;
        a.featureLevel = r.level;
        // Fresh caps for each row, so no value can carry over from the level before.
        GraphicsCaps caps;
        FillLogged(caps, a);
        EXPECT_EQ(caps.d3d11.featureLevel, r.index) << std::hex << r.level;
        EXPECT_EQ(caps.maxTextureSize, r.texture) << std::hex << r.level;
        EXPECT_EQ(caps.maxRenderTextureSize, r.texture) << std::hex << r.level;
        EXPECT_EQ(caps.maxCubeMapSize, r.cube) << std::hex << r.level;
        EXPECT_EQ(caps.maxAnisoLevel, r.aniso) << std::hex << r.level;
        EXPECT_EQ(caps.maxMRTs, r.mrts) << std::hex << r.level;
        EXPECT_EQ(caps.shaderCaps, r.shader) << std::hex << r.level;
        EXPECT_EQ(caps.hasSeparateAlphaBlend, r.separateAlpha) << std::hex << r.level;
        EXPECT_EQ(caps.hasInstancing, r.instancing) << std::hex << r.level;
        // The depth and shadow-map formats need 10.0.
        EXPECT_EQ(caps.hasNativeDepthTexture, r.depthRT) << std::hex << r.level;
        EXPECT_EQ(caps.hasNativeShadowMap, r.depthRT) << std::hex << r.level;
        EXPECT_EQ(caps.hasRenderToCubemap, r.cubeRT) << std::hex << r.level;
        EXPECT_EQ(caps.noMipMappedCubeRT, !r.cubeRT) << std::hex << r.level;
        EXPECT_EQ(caps.hasComputeShaders, r.compute) << std::hex << r.level;
        EXPECT_EQ(caps.npot, r.npot) << std::hex << r.level;
        // Depends on the level, from 9.3 (index 2) upwards, while formats 14 and 15 below give the
        // same answer for each row.
        EXPECT_EQ(caps.supportsTextureFormat[6], r.index >= 2) << std::hex << r.level;
        EXPECT_TRUE(caps.supportsTextureFormat[14]);
        EXPECT_FALSE(caps.supportsTextureFormat[15]);
        EXPECT_TRUE(caps.supportsRenderTextureFormat[0]);
        EXPECT_FALSE(caps.supportsRenderTextureFormat[4]);
        // Needs 10.1, so it is false at 10.0 although depth textures already work there.
        EXPECT_EQ(caps.supportsRenderTextureFormat[10], r.index >= 4) << std::hex << r.level;
    }
}

TEST(GraphicsCapsD3D11, QueriesAndLevel9Adreno)
{
    DeviceAnswersD3D11 a;
    a.featureLevel = D3D_FEATURE_LEVEL_9_3;
    a.description = u"Qualcomm Adreno 305";
    a.windowedStereo = true;
    a.logicOperations = true;
    a.tiledResourcesTier = 3;
    a.msaaSampleMask = 4 | 16;
    GraphicsCaps caps;
    FillLogged(caps, a);
    EXPECT_TRUE(caps.d3d11.isAdreno3xxLevel9);
    // One more than the 14 in the report test, where windowedStereo was left at its default: the
    // flag adds 1.
    EXPECT_EQ(caps.d3d11.stereoSupport, 15);
    EXPECT_TRUE(caps.hasBlendLogicOps);
    EXPECT_EQ(caps.hasSparseTextures, 2);
    EXPECT_EQ(caps.d3d11.msaaSampleMask, 20);
    // The fill also returns a number, here 2, equal to the level index of 9.3.
    EXPECT_EQ(InitGraphicsCapsD3D11(caps, a), 2);
    // Same Adreno description at 10.0: the flag is for level 9 only, and since caps is reused the
    // fill must clear the earlier true.
    a.featureLevel = D3D_FEATURE_LEVEL_10_0;
    FillLogged(caps, a);
    EXPECT_FALSE(caps.d3d11.isAdreno3xxLevel9);
}
