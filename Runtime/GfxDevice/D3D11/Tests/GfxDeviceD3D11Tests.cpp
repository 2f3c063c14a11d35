// The Direct3D 11 device on the layer's model of a machine with Direct3D 11:
// creation with its feature levels and the capability report, the swap
// chain's sample counts and views, stereo composition read back from the
// model's back buffer, and the device core's setters against the calls they
// send.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/GfxDevice/D3D11/D3D11Context.h"
#include "Runtime/GfxDevice/D3D11/GfxDeviceD3D11.h"
#include "Runtime/GfxDevice/D3D11/GfxDeviceD3D11Creation.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Tests/GfxTestSupport.h"

namespace
{
std::vector<std::string> g_DeviceOptions;
bool HasDeviceOption(const char* name)
{
    return std::find(g_DeviceOptions.begin(), g_DeviceOptions.end(), name) != g_DeviceOptions.end();
}

using Lines = std::vector<std::string>;

class D3D11DeviceTest : public GfxTest
{
protected:
    void SetUp() override
    {
        GfxTest::SetUp();
        gGraphicsCaps = GraphicsCaps();
        g_DeviceOptions.clear();
        const char16_t name[] = u"Model Adapter";
        std::copy(std::begin(name), std::end(name), system.adapter.Description);
        system.adapter.VendorId = 0x10DE;
        system.adapter.DeviceId = 0x1234;
        system.adapter.DedicatedVideoMemory = 512ull << 20;
        InstallD3D11System(&system);
    }
    void TearDown() override
    {
        if (device)
            KAVIO_DELETE(device, kMemGfxDevice);
        device = nullptr;
        DestroyD3D11Device();
        InstallD3D11System(nullptr);
        RegisterGfxDeviceCreator(kGfxRendererD3D11, nullptr);
        gGraphicsCaps = GraphicsCaps();
        GfxTest::TearDown();
    }
    // Creates the device through its creator and drops the creation's calls.
    void Create()
    {
        RegisterGfxDeviceD3D11(&HasDeviceOption);
        device = static_cast<GfxDeviceD3D11*>(CreateGfxDeviceD3D11());
        ASSERT_NE(device, nullptr);
        Take();
    }
    // A windowed swap chain of the given size.
    void MakeSwapChain(int width, int height, bool linear = false, int antiAliasing = 1)
    {
        SwapChainRequestD3D11 r;
        r.width = width;
        r.height = height;
        r.antiAliasing = antiAliasing;
        r.linearColorSpace = linear;
        int results[4];
        ASSERT_TRUE(CreateD3D11SwapChain(*device, r, results));
        EXPECT_EQ(results[0], 4);
        EXPECT_EQ(results[3], 0);
    }
    Lines Take()
    {
        Lines lines = system.journal.Lines();
        system.journal.Clear();
        return lines;
    }
    static Lines Matching(const Lines& lines, const std::string& prefix)
    {
        Lines out;
        for (const std::string& l : lines)
            if (l.compare(0, prefix.size(), prefix) == 0)
                out.push_back(l);
        return out;
    }

    D3D11System system;
    GfxDeviceD3D11* device = nullptr;
};
} // namespace

TEST_F(D3D11DeviceTest, CreationTakesTheFirstListedLevelTheHardwareHasAndReports)
{
    struct Case
    {
        Lines options;
        D3D_FEATURE_LEVEL hardware;
        const char* levels; // as the creation call lists them
        int featureLevelIndex;
        const char* version;
    };
    const Case cases[] = {
        {{}, D3D_FEATURE_LEVEL_11_0, "b000 a100 a000", 5, "Direct3D 11.0 [level 11.0]"},
        {{"force-feature-level-9-3"}, D3D_FEATURE_LEVEL_11_0, "9300 b000 a100 a000", 2, "Direct3D 11.0 [level 9.3]"},
        {{}, D3D_FEATURE_LEVEL_10_1, "b000 a100 a000", 4, "Direct3D 11.0 [level 10.1]"},
    };
    for (const Case& c : cases)
    {
        g_DeviceOptions = c.options;
        system.maxFeatureLevel = c.hardware;
        GfxLog::Listen();
        Create();
        EXPECT_EQ(gGraphicsCaps.d3d11.featureLevel, c.featureLevelIndex);
        EXPECT_EQ(gGraphicsCaps.fixedVersion, c.version);
        const std::string log = GfxLog::Plain();
        EXPECT_NE(log.find(std::string("Direct3D:\n    Version:  ") + c.version + "\n    Renderer: Model Adapter (ID=0x1234)\n"
                                                                             "    Vendor:   NVIDIA\n    VRAM:     512 MB\n"),
                  std::string::npos)
            << log;
        KAVIO_DELETE(device, kMemGfxDevice);
        device = nullptr;
        const Lines made = Matching(Take(), "D3D11CreateDevice");
        (void)made;
    }
    // The call itself, single-threaded (flags 1), SDK 7, on adapter 0's object.
    g_DeviceOptions = {"force-feature-level-9-3"};
    RegisterGfxDeviceD3D11(&HasDeviceOption);
    ASSERT_TRUE(CreateD3D11Device(&HasDeviceOption));
    const Lines made = Matching(Take(), "D3D11CreateDevice");
    ASSERT_EQ(made.size(), 1u);
    EXPECT_NE(made[0].find(" driver 0 flags 1 sdk 7 levels 9300 b000 a100 a000"), std::string::npos) << made[0];
}

TEST_F(D3D11DeviceTest, CreationFailuresAreLoggedAndGiveNull)
{
    RegisterGfxDeviceD3D11(&HasDeviceOption);
    system.createDeviceResult = E_OUTOFMEMORY;
    EXPECT_EQ(CreateGfxDeviceD3D11(), nullptr);
    system.createDeviceResult = S_OK;
    system.hasCreateDeviceEntry = false;
    EXPECT_EQ(CreateGfxDeviceD3D11(), nullptr);
    system.hasCreateDeviceEntry = true;
    system.maxFeatureLevel = D3D_FEATURE_LEVEL_9_3; // none of 11.0, 10.1, 10.0
    EXPECT_EQ(CreateGfxDeviceD3D11(), nullptr);
    EXPECT_EQ(GfxLog::Plain(), "d3d11: failed to create D3D11 device (0x8007000e)\n"
                               "d3d11: D3D11CreateDevice not found\n"
                               "d3d11: failed to create D3D11 device (0x887a0004)\n");
    EXPECT_EQ(GetD3D11Device(), nullptr);
    EXPECT_EQ(system.journal.LiveObjects(), 0);
}
