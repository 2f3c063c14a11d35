// Loading Direct3D 9 and creating the device on the model: the log lines of
// each loading failure, the "Direct3D:" block and the driver workarounds,
// the creation's calls, the adapter and back-buffer choices.

#include <cstring>

#include "Runtime/GfxDevice/D3D/Tests/D3D9TestSupport.h"

// Each step lets loading get one stage further than the last, so five attempts leave five
// different lines, compared in order at the end.
TEST_F(D3D9DeviceTest, LoadingFailuresLogTheirLineAndMakeNoDevice)
{
    GfxLog::Listen();
    EXPECT_EQ(CreateGfxDeviceD3D9(), nullptr);
    model.Install(false);
    EXPECT_EQ(CreateGfxDeviceD3D9(), nullptr);
    // Installs the model with its default argument, which makes the entry point available; the
    // next failure then comes from the creation call being refused.
    model.Install();
    model.refuseCreate = true;
    EXPECT_EQ(CreateGfxDeviceD3D9(), nullptr);
    model.refuseCreate = false;
    // D3DERR_INVALIDCALL is 0x8876086c, the code expected in the log line.
    model.state.results["GetAdapterDisplayMode"] = D3DERR_INVALIDCALL;
    EXPECT_EQ(CreateGfxDeviceD3D9(), nullptr);
    // The forced result has to go first, or the adapter mode would fail again before the format
    // combinations are looked at.
    model.state.results.clear();
    model.state.windowedCombos = model.state.fullscreenCombos = false;
    EXPECT_EQ(CreateGfxDeviceD3D9(), nullptr);
    EXPECT_EQ(GfxLog::Plain(), "d3d: no D3D9 installed\n"
                               "d3d: Direct3DCreate9 not found\n"
                               "d3d: no 9.0c available\n"
                               "d3d: failed to get adapter mode (adapter 0 error 0x8876086c)\n"
                               "d3d: no support for this device type (accelerated/ref)\n");
}

TEST_F(D3D9DeviceTest, CreationSendsTheDeviceAndBackBufferCallsAndLogsTheCaps)
{
    // An ID without a known vendor name; it is printed in hexadecimal as "Unknown (ID=1234)".
    model.state.identifier.VendorId = 0x1234;
    std::strcpy(model.state.identifier.Description, "Model GPU");
    std::strcpy(model.state.identifier.Driver, "model.dll");
    // Each half holds two 16-bit numbers: 0x0006 and 0x000E are 6 and 14, 0x000A and 0x23BC are 10
    // and 9148, which gives 6.14.10.9148.
    model.state.identifier.DriverVersionHighPart = 0x0006000E;
    model.state.identifier.DriverVersionLowPart = 0x000A23BC;
    model.state.adapterCount = 2;
    SetD3DAdapter(5); // past the count: adapter 0
    GfxLog::Listen();
    model.Install();
    device = static_cast<GfxDeviceD3D9*>(CreateGfxDeviceD3D9());
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(GetD3DAdapter(), 0);
    EXPECT_EQ(GetGraphicsCaps().vendor, "Unknown (ID=1234)");
    EXPECT_EQ(GetGraphicsCaps().driverVersion, "model.dll 6.14.10.9148");
    const std::string log = GfxLog::Plain();
    // Position 0 means the block opens the log. The comparison stops before the memory amount, and
    // only the " MB (via " after it is looked for.
    EXPECT_EQ(log.find("Direct3D:\n"
                       "    Version:  Direct3D 9.0c [model.dll 6.14.10.9148]\n"
                       "    Renderer: Model GPU\n"
                       "    Vendor:   Unknown (ID=1234)\n"
                       "    VRAM:     "),
              0u)
        << log;
    EXPECT_NE(log.find(" MB (via "), std::string::npos);

    std::vector<D3DCall> calls = Take();
    // Hardware vertex processing (vertex shaders 3.0), FPU preserved.
    ASSERT_GE(calls.size(), 8u);
    // The calls are compared by index, so the order of creation is part of what is tested. An
    // extra call near the start would shift all the checks below.
    EXPECT_EQ(calls[0], (D3DCall{D3DCallKind::CreateDevice, 0, D3DDEVTYPE_HAL,
                                 D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_FPU_PRESERVE}));
    EXPECT_EQ(calls[1], (D3DCall{D3DCallKind::CreateQuery, D3DQUERYTYPE_TIMESTAMPFREQ}));
    EXPECT_EQ(calls[2], (D3DCall{D3DCallKind::CreateQuery, D3DQUERYTYPE_TIMESTAMP}));
    EXPECT_EQ(calls[3], (D3DCall{D3DCallKind::GetRenderTarget, 0}));
    // No screen manager: a 0 x 0 request makes a 1 x 1 back buffer.
    EXPECT_EQ(calls[4], (D3DCall{D3DCallKind::CreateDepthStencil, 1, 1, D3DFMT_D24S8, 0}));
    // The identifiers are read from the finished back-buffer surfaces, which ties the two binding
    // calls below to those very surfaces.
    const uint32_t color = ModelId(GetBackBufferColorSurface()->surface);
    const uint32_t depth = ModelId(GetBackBufferDepthSurface()->surface);
    EXPECT_EQ(calls[5], (D3DCall{D3DCallKind::SetRenderTarget, 0, color}));
    EXPECT_EQ(calls[6], (D3DCall{D3DCallKind::SetDepthStencil, depth}));
    EXPECT_EQ(calls[7], RS(D3DRS_ZENABLE, 1));
    EXPECT_EQ(model.state.parameters.BackBufferWidth, 1u);
    EXPECT_EQ(model.state.parameters.BackBufferFormat, D3DFMT_A8R8G8B8);
    EXPECT_EQ(model.state.parameters.SwapEffect, D3DSWAPEFFECT_DISCARD);
    EXPECT_EQ(model.state.parameters.Windowed, 1);
    EXPECT_EQ(device->GetBackBufferDepthKind(), 2);
    EXPECT_TRUE(GetGraphicsCaps().d3d9.hasTimerQuery);
}

TEST_F(D3D9DeviceTest, OldVertexShadersGetMixedVertexProcessingAndFailureLogsTheParameters)
{
    // Vertex shaders 1.0 lead to mixed processing: D3DCREATE_MIXED_VERTEXPROCESSING (0x80) with
    // D3DCREATE_FPU_PRESERVE (0x2) is the flags=82 in the log.
    model.state.caps.VertexShaderVersion = D3DVS_VERSION(1, 0);
    model.state.results["CreateDevice"] = D3DERR_OUTOFVIDEOMEMORY;
    GfxLog::Listen();
    model.Install();
    EXPECT_EQ(CreateGfxDeviceD3D9(), nullptr);
    const std::string log = GfxLog::Plain();
    // Flags and vsync are printed in hexadecimal, the formats in decimal: 80000000 is the
    // immediate interval, 21 is A8R8G8B8 and 75 is D24S8.
    EXPECT_NE(log.find("d3d: creation params: flags=82 swap=1 vsync=80000000 w=1 h=1 fmt=21 bbcount=1 dsformat=75 "
                       "pflags=0\nd3d: failed to create device [out of VRAM]\n"),
              std::string::npos)
        << log;
}

TEST_F(D3D9DeviceTest, NvidiaWorkaroundsFollowTheDriverVersion)
{
    struct Case
    {
        // The two values are neighbours, builds 9147 and 9148, so they pin the exact version at
        // which the antialiasing workaround ends.
        uint32_t low;
        bool fullscreenAA;
    } cases[] = {{0x000A23BB, true}, {0x000A23BC, false}};
    for (const Case& c : cases)
    {
        GraphicsCaps caps;
        // Pixel shaders 2.0 are what make the card count as pre-GeForce6 here.
        caps.d3d9.d3dcaps.PixelShaderVersion = D3DPS_VERSION(2, 0);
        // These start as true so that the check at the end of the loop can see the workaround
        // clear them.
        caps.hasNativeShadowMap = caps.hasNativeDepthTexture = true;
        caps.supportsRenderTextureFormat[1] = true;
        // Enough memory to keep the low-memory line out of the log, which is compared as a whole.
        caps.videoMemoryMB = 256;
        GfxLog::Listen();
        ApplyDriverWorkarounds(caps, 0x10DE, 0x0006000E, c.low);
        std::string expected = "D3D: disabling render to cubemap on pre-GeForce6\n"
                               "D3D: disabling shadows on pre-GeForce6\n";
        if (c.fullscreenAA)
            expected += "D3D: disabling fullscreen AA (buggy pre-GeForce6 driver)\n";
        EXPECT_EQ(GfxLog::Plain(), expected);
        EXPECT_EQ(caps.d3d9.buggyFullscreenAA, c.fullscreenAA);
        EXPECT_TRUE(caps.d3d9.buggyRenderToCubemap);
        EXPECT_FALSE(caps.hasNativeShadowMap || caps.hasNativeDepthTexture || caps.supportsRenderTextureFormat[1]);
    }
    GraphicsCaps low;
    // Below the 32 MB minimum: the amount is logged as suspicious and raised to 32.
    low.videoMemoryMB = 16;
    GfxLog::Listen();
    ApplyDriverWorkarounds(low, 0x8086, 0, 0);
    EXPECT_EQ(GfxLog::Plain(), "D3D: VRAM amount suspiciously low (less than 32MB)\n");
    EXPECT_EQ(low.videoMemoryMB, 32);
}

TEST_F(D3D9DeviceTest, BackBufferChoiceTakesSamplesWithinTheBudget)
{
    model.state.sampleCounts = {2, 4};
    model.Install();
    ASSERT_TRUE(InitializeD3D(D3DDEVTYPE_HAL));
    // Set after InitializeD3D, so nothing it writes to the global caps can replace the values this
    // test depends on.
    gGraphicsCaps.hasMultiSample = true;
    gGraphicsCaps.videoMemoryMB = 64; // a budget of 32 MB
    struct Case
    {
        int width, height, antiAliasing, vSync;
        bool windowed;
        // At 32 bits of colour and 32 of depth per sample, 1024 x 768 with 4 samples takes 24 MB
        // and fits in 32. 1280 x 1024 would take 40 MB with 4 samples but 20 MB with 2.
        uint32_t samples, interval;
    } cases[] = {
        {1024, 768, 8, 2, true, 4, D3DPRESENT_INTERVAL_ONE},  // 8 on (0, 2, 4): 4; windowed vsync 2 is one
        {1280, 1024, 8, 2, false, 2, D3DPRESENT_INTERVAL_TWO}, // the budget allows only 2
        {1024, 768, 0, 0, true, 0, D3DPRESENT_INTERVAL_IMMEDIATE},
    };
    for (const Case& c : cases)
    {
        // Cleared for each case, so no setting carries over from the one before.
        D3DPRESENT_PARAMETERS p = {};
        D3DFORMAT depth = 0;
        ChooseBackBufferSettings(c.width, c.height, D3DFMT_X8R8G8B8, c.windowed, c.vSync, c.antiAliasing, p, depth);
        EXPECT_EQ(p.MultiSampleType, c.samples) << c.width;
        EXPECT_EQ(p.PresentationInterval, c.interval) << c.width;
        EXPECT_EQ(p.BackBufferFormat, D3DFMT_A8R8G8B8);
        EXPECT_EQ(depth, D3DFMT_D24S8);
    }
    // No usable combo (a display format the adapter does not have).
    D3DPRESENT_PARAMETERS p = {};
    D3DFORMAT depth = 0;
    ChooseBackBufferSettings(800, 600, D3DFMT_R5G6B5, true, 1, 4, p, depth);
    // The fallback keeps the display format and takes a 16-bit depth buffer, and it drops both the
    // 4 samples and the vsync that were asked for.
    EXPECT_EQ(p.BackBufferFormat, D3DFMT_R5G6B5);
    EXPECT_EQ(depth, D3DFMT_D16);
    EXPECT_EQ(p.MultiSampleType, D3DMULTISAMPLE_NONE);
    EXPECT_EQ(p.PresentationInterval, D3DPRESENT_INTERVAL_DEFAULT);
}

TEST(D3D9TablesTest, ErrorTextsFormatBitsAndSampleTypes)
{
    EXPECT_STREQ(GetD3D9ErrorString(D3DERR_DEVICELOST), "device lost");
    EXPECT_STREQ(GetD3D9ErrorString(int32_t(0x8007000E)), "out of memory");
    // A code outside the table is put into the text in hexadecimal.
    EXPECT_STREQ(GetD3D9ErrorString(int32_t(0x12345)), "unknown error, code 0x12345");
    // DXT1 stores a 4 x 4 block in 8 bytes, so 64 bits over 16 pixels is 4 bits each.
    EXPECT_EQ(GetD3D9FormatBits(D3DFMT_DXT1), 4);
    EXPECT_EQ(GetD3D9FormatBits(D3DFMT_INTZ), 32);
    EXPECT_EQ(GetD3D9FormatBits(D3DFMT_A16B16G16R16F), 64);
    EXPECT_EQ(GetD3D9FormatStencilBits(D3DFMT_D24X4S4), 4);
    // One sample has to map to NONE, because the value 1 in the Direct3D 9 enumeration is
    // D3DMULTISAMPLE_NONMASKABLE. Larger counts such as 16 equal their enumeration value.
    EXPECT_EQ(GetD3D9MultiSampleType(1), D3DMULTISAMPLE_NONE);
    EXPECT_EQ(GetD3D9MultiSampleType(16), 16u);
}
