// Loading by library name and the model's frame checks: a library that is
// not installed does not load; the model's entry point answers only the SDK
// version it was built for; shader creation refuses a stream without its
// version and end tokens.

#include <gtest/gtest.h>

#include "PlatformLayers/Direct3D/Tests/D3D9Model.h"

TEST(D3DLibraryTest, LoadsOnlyInstalledModulesAndFindsTheirEntryPoints)
{
    EXPECT_EQ(LoadD3DLibrary("d3d9.dll"), nullptr);
    D3D9Model model;
    model.Install();
    D3DModule* module = LoadD3DLibrary("d3d9.dll");
    ASSERT_NE(module, nullptr);
    auto create = reinterpret_cast<Direct3DCreate9Function>(GetD3DProcAddress(module, "Direct3DCreate9"));
    ASSERT_NE(create, nullptr);
    EXPECT_EQ(GetD3DProcAddress(module, "Direct3DCreate9Ex"), nullptr);
    EXPECT_EQ(create(31), nullptr);
    EXPECT_EQ(create(D3D_SDK_VERSION), &model.d3d);
    FreeD3DLibrary(module);
    model.Uninstall();
    EXPECT_EQ(LoadD3DLibrary("d3d9.dll"), nullptr);
}

TEST(D3DLibraryTest, ShaderCreationChecksTheTokenFrame)
{
    D3D9Model model;
    model.Install();
    IDirect3DDevice9* device = nullptr;
    D3DPRESENT_PARAMETERS parameters = {};
    ASSERT_EQ(model.d3d.CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &parameters, &device), D3D_OK);
    const uint32_t pixel[] = {0xFFFF0101u, 0x0000FFFFu};
    const uint32_t noEnd[] = {0xFFFE0200u, 0x00000042u};
    IDirect3DVertexShader9* vs = nullptr;
    IDirect3DPixelShader9* ps = nullptr;
    EXPECT_EQ(device->CreateVertexShader(pixel, &vs), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->CreatePixelShader(pixel, &ps), D3D_OK);
    ASSERT_NE(ps, nullptr);
    std::vector<uint32_t> noEndTokens(noEnd, noEnd + 2);
    noEndTokens.resize(70000, 0x42u);
    EXPECT_EQ(device->CreateVertexShader(noEndTokens.data(), &vs), D3DERR_INVALIDCALL);
    EXPECT_EQ(model.state.shadersRefused, 2);
    std::vector<D3DCall> journal = model.Take();
    ASSERT_EQ(journal.size(), 2u);
    EXPECT_EQ(journal[1].kind, D3DCallKind::CreatePixelShader);
    EXPECT_EQ(journal[1].words, std::vector<uint32_t>(pixel, pixel + 2));
}
