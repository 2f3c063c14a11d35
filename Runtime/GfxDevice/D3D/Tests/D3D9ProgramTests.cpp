// The Direct3D 9 programs on the model device: creation and its refusals,
// the fog variants made once (or failed once and never tried again), the
// fog registers and their values, and forgetting a bound program.

#include "Runtime/GfxDevice/D3D/D3D9GpuPrograms.h"
#include "Runtime/GfxDevice/D3D/Tests/D3D9TestSupport.h"

namespace
{
const char* const kVertex3 = "vs_3_0\ndcl_position v0\ndcl_position o0\ndp4 o0.x, v0, c0\ndp4 o0.y, v0, c1\n"
                             "dp4 o0.z, v0, c2\ndp4 o0.w, v0, c3\n";
const char* const kPixel3 = "ps_3_0\ndef c12, 0, 1, 0.5, 2\ndcl_texcoord0 v0\nmul oC0, v0, c12\n";

GfxFogParams Fog(FogMode mode, float start, float end, float density)
{
    GfxFogParams fog;
    fog.mode = mode;
    fog.start = start;
    fog.end = end;
    fog.density = density;
    fog.color = ColorRGBA(0.25f, 0.5f, 0.75f, 1.0f);
    return fog;
}
} // namespace

TEST_F(D3D9DeviceTest, ProgramsAreMadeFromTheirTextOrRefused)
{
    Create();
    // Made through the device's program factory, by the text's prefix.
    CreateGpuProgramOutput output;
    GpuProgram* made = device->CreateGpuProgram("vs_2_0\ndcl_position v0\nmov oPos, v0\n", output);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetKind(), kGpuProgramVertex);
    EXPECT_TRUE(made->IsSupported());
    EXPECT_EQ(static_cast<D3D9VertexProgram*>(made)->GetShaderModel(), 2);
    EXPECT_EQ(TakeOnly({D3DCallKind::CreateVertexShader}).size(), 1u);
    device->DeleteGpuProgram(made);

    // Shader model 3 on an adapter of level 20 is refused before assembly.
    GetGraphicsCaps().shaderCaps = 20;
    D3D9VertexProgram model3(kVertex3);
    EXPECT_FALSE(model3.IsSupported());
    EXPECT_TRUE(Take().empty());
    GetGraphicsCaps().shaderCaps = 30;

    // A line the assembler refuses: logged with the text, not supported.
    GfxLog::Lines().clear();
    D3D9PixelProgram broken("ps_2_0\nmov oC0, v0\nbogus r0\n");
    EXPECT_FALSE(broken.IsSupported());
    EXPECT_NE(GfxLog::Plain().find("D3D shader assembly failed with: (3): error: unknown instruction 'bogus'\n"
                                   "Shader Assembly: ps_2_0\nmov oC0, v0\nbogus r0\n"),
              std::string::npos)
        << GfxLog::Plain();
    EXPECT_TRUE(Take().empty());
    // Only shader-model-3 programs keep their text for fog patching.
    D3D9VertexProgram vs11("vs_1_1\ndcl_position v0\nmov oPos, v0\n");
    EXPECT_EQ(vs11.GetShaderModel(), 1);
    EXPECT_TRUE(vs11.GetSourceText().empty());
    D3D9VertexProgram vs3(kVertex3);
    EXPECT_EQ(vs3.GetSourceText(), kVertex3);
}

TEST_F(D3D9DeviceTest, FogVariantsAreMadeOnceAndCarryTheFogRegisters)
{
    Create();
    D3D9VertexProgram vertex(kVertex3);
    D3D9PixelProgram pixel(kPixel3);
    ASSERT_TRUE(vertex.IsSupported() && pixel.IsSupported());
    // Value parameters end at c7; the text defines c12: colour c13, fog c14.
    GpuProgramParameters pixelParams;
    pixelParams.AddVectorParam(7, 0, 4, "_Tint", -1, nullptr);
    const uint8_t pixelValues[16] = {};
    GpuProgramParameters vertexParams;
    Take();
    device->EnableFog(Fog(FogMode::kFogLinear, 10, 20, 0.5f));
    BindPrograms(&vertex, &vertexParams, &pixel, &pixelParams, nullptr, pixelValues);
    std::vector<D3DCall> created = TakeOnly({D3DCallKind::CreateVertexShader, D3DCallKind::CreatePixelShader,
                                             D3DCallKind::SetVertexShader, D3DCallKind::SetPixelShader});
    ASSERT_EQ(created.size(), 4u);
    // The patched vertex text writes the position's z to o9 as well.
    EXPECT_EQ(created[0].kind, D3DCallKind::CreateVertexShader);
    EXPECT_EQ(created[1], (D3DCall{D3DCallKind::SetVertexShader, created[0].a}));
    EXPECT_EQ(created[2].kind, D3DCallKind::CreatePixelShader);
    EXPECT_EQ(created[3], (D3DCall{D3DCallKind::SetPixelShader, created[2].a}));
    EXPECT_EQ(pixel.GetFogColorRegister(1), 13);
    device->PrepareForDraw(false);
    // c13 the fog colour; c14 (0.5 x 1.2011224, 0.5 x 1.442695, -1/10, 20/10).
    const float* c13 = model.state.pixelConstants[13];
    const float* c14 = model.state.pixelConstants[14];
    EXPECT_EQ(std::vector<float>(c13, c13 + 4), (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f}));
    EXPECT_FLOAT_EQ(c14[0], 0.6005612f);
    EXPECT_FLOAT_EQ(c14[1], 0.7213475f);
    EXPECT_FLOAT_EQ(c14[2], -0.1f);
    EXPECT_FLOAT_EQ(c14[3], 2.0f);
    // Bound again: the variants exist, nothing is made or sent.
    Take();
    BindPrograms(&vertex, &vertexParams, &pixel, &pixelParams, nullptr, pixelValues);
    EXPECT_TRUE(TakeOnly({D3DCallKind::CreateVertexShader, D3DCallKind::CreatePixelShader,
                          D3DCallKind::SetVertexShader, D3DCallKind::SetPixelShader})
                    .empty());
    // Linear fog with start equal to end: s = t = 0.
    device->EnableFog(Fog(FogMode::kFogLinear, 5, 5, 0.5f));
    BindPrograms(&vertex, &vertexParams, &pixel, &pixelParams, nullptr, pixelValues);
    device->PrepareForDraw(false);
    EXPECT_EQ(model.state.pixelConstants[14][2], 0.0f);
    EXPECT_EQ(model.state.pixelConstants[14][3], 0.0f);
}

TEST_F(D3D9DeviceTest, AFogVariantThatCannotBeMadeFailsOnceAndDrawsWithoutFog)
{
    Create();
    // The vertex text already uses o9; the pixel text declares v9.
    D3D9VertexProgram vertex("vs_3_0\ndcl_position v0\ndcl_position o0\ndcl_texcoord o9\nmov o0, v0\n");
    D3D9PixelProgram pixel("ps_3_0\ndcl_texcoord0 v9\nmov oC0, v9\n");
    ASSERT_TRUE(vertex.IsSupported() && pixel.IsSupported());
    GpuProgramParameters params;
    device->EnableFog(Fog(FogMode::kFogExp, 0, 1, 1));
    Take();
    BindPrograms(&vertex, &params, &pixel, &params);
    // The plain shaders are bound; the vertex side turned fog off for the
    // draw, so the pixel side did not try its variant.
    EXPECT_EQ(TakeOnly({D3DCallKind::CreateVertexShader, D3DCallKind::CreatePixelShader}).size(), 0u);
    EXPECT_EQ(model.state.vertexShader, ModelId(vertex.GetShader(0)));
    EXPECT_EQ(model.state.pixelShader, ModelId(pixel.GetShader(0)));
    EXPECT_EQ(vertex.GetFailedFogModes(), 1u << 2);
    EXPECT_EQ(device->GetFogParams().mode, FogMode::kFogDisabled);
    // The pixel program alone: its variant fails once and is remembered.
    bool fogFailed = true;
    EXPECT_EQ(pixel.GetPixelShaderForFog(2, &params), pixel.GetShader(0));
    EXPECT_EQ(pixel.GetFailedFogModes(), 1u << 2);
    EXPECT_EQ(pixel.GetPixelShaderForFog(2, &params), pixel.GetShader(0));
    EXPECT_EQ(vertex.GetVertexShaderForFog(2, fogFailed), vertex.GetShader(0));
    EXPECT_TRUE(fogFailed);
    EXPECT_TRUE(Take().empty());
}

TEST_F(D3D9DeviceTest, ForgettingABoundProgramMakesTheNextBindingGoThrough)
{
    Create();
    CreateGpuProgramOutput output;
    GpuProgram* program = device->CreateGpuProgram("vs_2_0\ndcl_position v0\nmov oPos, v0\n", output);
    ASSERT_NE(program, nullptr);
    GpuProgramParameters params;
    BindPrograms(program, &params, nullptr, nullptr);
    EXPECT_TRUE(device->HasShaderBound(kShaderVertex));
    Take();
    device->ForgetGpuProgram(program);
    // The destroyed shader may still be bound on the device: unbinding is sent.
    BindPrograms(nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(TakeOnly({D3DCallKind::SetVertexShader}), (std::vector<D3DCall>{{D3DCallKind::SetVertexShader, 0}}));
    EXPECT_FALSE(device->HasShaderBound(kShaderVertex));
}

TEST_F(D3D9DeviceTest, ProgramValuesReachTheirRegisters)
{
    Create();
    D3D9PixelProgram pixel("ps_2_0\nmov oC0, c3\n");
    GpuProgramParameters params;
    params.AddVectorParam(3, 0, 4, "_Color", -1, nullptr);
    params.AddMatrixParam(4, "_Matrix", 4, 4, -1, nullptr);
    // The buffer: the vector, then the matrix's count and 16 column-major floats.
    uint8_t values[16 + 68] = {};
    const float color[4] = {1, 2, 3, 4};
    std::memcpy(values, color, 16);
    const int32_t count = 16;
    std::memcpy(values + 16, &count, 4);
    float matrix[16];
    for (int i = 0; i < 16; ++i)
        matrix[i] = float(i);
    std::memcpy(values + 20, matrix, 64);
    Take();
    BindPrograms(nullptr, nullptr, &pixel, &params, nullptr, values);
    device->PrepareForDraw(false);
    // Rows of the matrix: row r = (m[r], m[r + 4], m[r + 8], m[r + 12]).
    EXPECT_EQ(TakeOnly({D3DCallKind::SetPixelConstantF}),
              (std::vector<D3DCall>{{D3DCallKind::SetPixelConstantF, 3, 5, 0, 0,
                                     {1, 2, 3, 4, 0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15}}}));
    // The same vector again is not sent.
    BindPrograms(nullptr, nullptr, &pixel, &params, nullptr, values);
    device->PrepareForDraw(false);
    EXPECT_EQ(TakeOnly({D3DCallKind::SetPixelConstantF}),
              (std::vector<D3DCall>{{D3DCallKind::SetPixelConstantF, 4, 4, 0, 0,
                                     {0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15}}}));
}
