// Shader texts through the assembler onto the model device: the tokens the
// device receives, and the error log of a text the assembler refuses.

#include "Runtime/GfxDevice/D3D/D3D9FogPatching.h"
#include "Runtime/GfxDevice/D3D/D3D9Combiners.h"
#include "Runtime/GfxDevice/D3D/D3D9ShaderAssembly.h"
#include "Runtime/GfxDevice/ShaderLabTexEnv.h"
#include "Runtime/GfxDevice/D3D/Tests/D3D9TestSupport.h"

TEST_F(D3D9DeviceTest, CombinerTextReachesTheDeviceAsTokens)
{
    Create();
    IDirect3DPixelShader9* shader =
        CreatePixelShaderFromText(GetD3DDevice(), "ps_1_1\ntex t0\nmul r0.rgb, t0, v0\n+mul r0.a, t0, v0\n", "Combiner");
    ASSERT_NE(shader, nullptr);
    const std::vector<D3DCall> calls = Take();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].words, (std::vector<uint32_t>{0xFFFF0101, 0x00000042, 0xB00F0000, 0x00000005, 0x80070000,
                                                     0xB0E40000, 0x90E40000, 0x40000005, 0x80080000, 0xB0E40000,
                                                     0x90E40000, 0x0000FFFF}));
    // A pixel text handed to vertex shader creation: the device refuses it.
    GfxLog::Lines().clear();
    EXPECT_EQ(CreateVertexShaderFromText(GetD3DDevice(), "ps_2_0\nmov oC0, v0\n", "Wrong"), nullptr);
    EXPECT_NE(GfxLog::Plain().find("D3D shader create error for shader ps_2_0\nmov oC0, v0\n\n"), std::string::npos);
}

TEST_F(D3D9DeviceTest, FogPatchedProgramsAssembleAndAreAccepted)
{
    Create();
    std::string vertex = "vs_3_0\ndcl_position v0\ndcl_position o0\ndp4 o0.x, v0, c0\ndp4 o0.y, v0, c1\n"
                         "dp4 o0.z, v0, c2\ndp4 o0.w, v0, c3\n";
    std::string pixel = "ps_3_0\ndef c12, 0, 1, 0.5, 2\ndcl_texcoord0 v0\nmul oC0, v0, c12\n";
    ASSERT_TRUE(PatchVertexShaderFog(vertex));
    const int fog = FindFogRegister(7, pixel);
    ASSERT_EQ(fog, 13);
    for (FogMode mode : {FogMode::kFogLinear, FogMode::kFogExp, FogMode::kFogExp2})
    {
        std::string text = pixel;
        ASSERT_TRUE(PatchPixelShaderFog(text, mode, fog, fog + 1));
        EXPECT_NE(CreatePixelShaderFromText(GetD3DDevice(), text, "Fogged"), nullptr) << text;
    }
    EXPECT_NE(CreateVertexShaderFromText(GetD3DDevice(), vertex, "Fogged"), nullptr) << vertex;
    EXPECT_EQ(model.state.shadersRefused, 0);
}

TEST_F(D3D9DeviceTest, AssemblyErrorIsLoggedWithTheShaderAndText)
{
    GfxLog::Lines().clear();
    const std::string text = "ps_2_0\nmov r0, r1\nbogus r0\n";
    EXPECT_TRUE(AssembleShaderText(text, "Tests/Broken").empty());
    const std::vector<std::string>& lines = GfxLog::Lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("Shader error in 'Tests/Broken': D3D shader assembly failed with: (3): error: "
                                "unknown instruction 'bogus'\nShader Assembly: ps_2_0\nmov r0, r1\nbogus r0\n"),
              std::string::npos)
        << lines.back();
}

// Combiners applied through the device.

namespace
{
ShaderLabTexEnv Stage(uint32_t color, uint32_t alpha, float r = 0)
{
    ShaderLabTexEnv stage;
    stage.colorCombiner = color;
    stage.alphaCombiner = alpha;
    stage.constantColor.channels[0].val = r;
    return stage;
}
} // namespace

TEST_F(D3D9DeviceTest, CombinersShareTheirShaderAndDifferInConstants)
{
    Create();
    // Texture times constant colour, one stage each pass, two colours.
    const uint32_t word = 0x01010102; // A texture, B constant, modulate
    const ShaderLabTexEnv red[1] = {Stage(word, word, 1.0f)};
    const ShaderLabTexEnv half[1] = {Stage(word, word, 0.5f)};
    TextureCombinersHandle a = device->CreateTextureCombiners(1, red, nullptr, true, false);
    TextureCombinersHandle b = device->CreateTextureCombiners(1, half, nullptr, true, false);
    ASSERT_TRUE(a.IsValid() && b.IsValid());
    ASSERT_EQ(device->CombinerShaders().size(), 1u);
    std::vector<D3DCall> created = Take();
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].kind, D3DCallKind::CreatePixelShader);
    const uint32_t shader = created[0].a;
    device->SetTextureCombiners(a, nullptr);
    device->PrepareForDraw(false);
    device->SetTextureCombiners(b, nullptr);
    device->PrepareForDraw(false);
    EXPECT_EQ(TakeOnly({D3DCallKind::SetPixelShader, D3DCallKind::SetPixelConstantF}),
              (std::vector<D3DCall>{{D3DCallKind::SetPixelShader, shader},
                                           {D3DCallKind::SetPixelConstantF, 0, 1, 0, 0, {1, 0, 0, 0}},
                                           {D3DCallKind::SetPixelShader, shader},
                                           {D3DCallKind::SetPixelConstantF, 0, 1, 0, 0, {0.5f, 0, 0, 0}}}));
    device->DeleteTextureCombiners(a);
    device->DeleteTextureCombiners(b);
    EXPECT_FALSE(a.IsValid());
}

TEST_F(D3D9DeviceTest, FiveStagesRunAsStageStates)
{
    model.state.caps.TextureOpCaps = 0xFFFFFFFFu;
    Create();
    const uint32_t modulate = 0x01010103; // texture times primary
    ShaderLabTexEnv stages[5];
    for (ShaderLabTexEnv& s : stages)
        s = Stage(modulate, modulate);
    TextureCombinersHandle c = device->CreateTextureCombiners(5, stages, nullptr, true, false);
    ASSERT_TRUE(c.IsValid());
    EXPECT_TRUE(device->CombinerShaders().empty() || device->CombinerShaders().back().shader == nullptr);
    Take();
    device->SetTextureCombiners(c, nullptr);
    std::vector<D3DCall> expected;
    for (uint32_t i = 0; i < 5; ++i)
    {
        const uint32_t values[8][2] = {{D3DTSS_COLOROP, D3DTOP_MODULATE}, {D3DTSS_COLORARG1, D3DTA_TEXTURE},
                                       {D3DTSS_COLORARG2, D3DTA_DIFFUSE}, {D3DTSS_COLORARG0, D3DTA_CURRENT},
                                       {D3DTSS_ALPHAOP, D3DTOP_MODULATE}, {D3DTSS_ALPHAARG1, D3DTA_TEXTURE},
                                       {D3DTSS_ALPHAARG2, D3DTA_DIFFUSE}, {D3DTSS_ALPHAARG0, D3DTA_CURRENT}};
        for (const auto& v : values)
            expected.push_back({D3DCallKind::SetTextureStageState, i, v[0], v[1]});
    }
    expected.push_back({D3DCallKind::SetTextureStageState, 5, D3DTSS_COLOROP, D3DTOP_DISABLE});
    expected.push_back({D3DCallKind::SetTextureStageState, 5, D3DTSS_ALPHAOP, D3DTOP_DISABLE});
    expected.push_back({D3DCallKind::SetPixelShader, 0});
    EXPECT_EQ(Take(), expected);
    device->DeleteTextureCombiners(c);
}
