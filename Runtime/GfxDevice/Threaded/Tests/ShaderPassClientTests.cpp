// Shader passes through the recording client: one shader built and applied
// on the logging device directly, through the client without a thread and
// through the render thread reaches the API device with the same calls (state
// objects, programs with their values, texture combiners with their stage
// bindings and colours); a pass recorded into a display list plays with the
// global values of each call; and the client's texture combiners keep their
// stages, refuse what the device cannot do and route texture coordinates.

#include <cstring>
#include <memory>

#include "Runtime/GfxDevice/ShaderLabTexEnv.h"
#include "Runtime/GfxDevice/TexEnv.h"
#include "Runtime/GfxDevice/Threaded/GfxDisplayList.h"
#include "Runtime/GfxDevice/Threaded/Tests/GfxClientTestSupport.h"
#include "Runtime/Shaders/ParsedShader.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Runtime/Shaders/Tests/EndToEndShader.h"

// Everything here is this file's own: named apart from the other test files
// of the binary, which may be compiled with it in one batch.
namespace shader_pass_client_tests
{

namespace
{
const char kClientShader[] = R"(Shader "Client/Passes" {
Properties {
    _Color ("Color", Color) = (1, 0.5, 0.25, 1)
    _MainTex ("Base", 2D) = "white" {}
    _Cutoff ("Cutoff", Float) = 0.5
}
SubShader {
    Pass {
        Name "FIXED"
        Lighting On
        Material { Diffuse [_Color] Ambient (0.25, 0.25, 0.25, 1) }
        Fog { Mode Linear Color (1, 0, 0, 1) Range 2, 8 }
        Blend SrcAlpha OneMinusSrcAlpha
        ZWrite Off
        SetTexture [_MainTex] { combine texture * primary double }
        SetTexture [_GlobalTex] { constantColor [_Color] combine previous lerp(texture) constant }
    }
    Pass {
        Name "PROGRAMS"
        Cull Front
        Stencil { Ref 3 Pass Replace }
        Program "vp" {
            SubProgram "opengl " { Bind "vertex" Vertex Vector 0 [_Color] "!!ARBvp1.0 plain" }
            SubProgram "opengl " { Keywords { "CLIENT_TINT" } Bind "vertex" Vertex Bind "normal" Normal
                Vector 0 [_Color] Vector 1 [_GlobalTint] "!!ARBvp1.0 tint" }
        }
        Program "fp" {
            SubProgram "opengl " { Float 0 [_Cutoff] SetTexture 0 [_MainTex] 2D "!!ARBfp1.0" }
        }
    }
}
Fallback Off
})";

struct ParsedShaderDeleter
{
    void operator()(ParsedShader* shader) const { KAVIO_DELETE(shader, kMemShader); }
};
typedef std::unique_ptr<ParsedShader, ParsedShaderDeleter> ParsedShaderPtr;

ParsedShaderPtr BuildClientShader(const char* text = kClientShader)
{
    std::unique_ptr<ShaderParseResult> tree;
    ShaderErrors errors;
    ParsedShader* parsed = ParsedShader::CreateFromText(text, std::strlen(text), nullptr, false, tree, errors,
                                                        kGfxRendererOpenGL, nullptr);
    EXPECT_TRUE(parsed != nullptr);
    for (const ShaderError& error : errors.GetErrors())
        ADD_FAILURE() << error.message;
    return ParsedShaderPtr(parsed);
}

// The capabilities every path starts from: fixed function with four
// texture stages.
void SetPassCaps()
{
    gGraphicsCaps = GraphicsCaps();
    gGraphicsCaps.hasFixedFunction = true;
    gGraphicsCaps.maxTexUnits = 4;
}

struct PassScript
{
    const char* text;
    int passCount;
    const char* keyword; // enabled for the second round
};
const PassScript kClientScript = {kClientShader, 2, "CLIENT_TINT"};
const PassScript kEndToEndScript = {kEndToEndShader, 1, "E2E_BLUE"};

// The script: the shader is built on the current device, every pass is
// applied with a material sheet, the material and global values and the
// keywords change, every pass is applied again, and the shader goes away.
void RunPassScript(GfxDevice& d, const PassScript& script)
{
    GetGlobalShaderKeywordSet().Reset();
    PropertySheet& global = GetGlobalProperties();
    global.SetTextureFromId(ShaderPropertyName("_GlobalTex"), TextureID(40), 32, 32, 1.0f / 32, 1.0f / 32, 1, 1);
    global.SetVector(ShaderPropertyName("_GlobalTint"), Vector4f(0.5f, 0.5f, 1, 1));
    ParsedShaderPtr parsed = BuildClientShader(script.text);
    if (!parsed)
        return;
    SubShader& sub = parsed->GetSubShader(0);
    EXPECT_EQ(sub.GetPassCount(), script.passCount);

    PropertySheet material;
    material.SetVector(ShaderPropertyName("_Color"), Vector4f(0.25f, 0.5f, 0.75f, 1));
    material.SetFloat(ShaderPropertyName("_Cutoff"), 0.25f);
    material.SetFloat(ShaderPropertyName("_Shininess"), 0.75f);
    material.SetTextureFromId(ShaderPropertyName("_MainTex"), TextureID(12), 64, 64, 1.0f / 64, 1.0f / 64, 1, 1);
    d.BeginFrame();
    for (int i = 0; i < sub.GetPassCount(); ++i)
        sub.GetPass(size_t(i))->ApplyPass(0, &material, nullptr);

    material.SetVector(ShaderPropertyName("_Color"), Vector4f(1, 0, 0, 1));
    global.SetTextureFromId(ShaderPropertyName("_GlobalTex"), TextureID(41), 16, 16, 1.0f / 16, 1.0f / 16, 1, 1);
    global.SetVector(ShaderPropertyName("_GlobalTint"), Vector4f(0.125f, 0.25f, 0.5f, 1));
    GetGlobalShaderKeywordSet().Enable(GetShaderKeywordIndex(script.keyword));
    for (int i = 0; i < sub.GetPassCount(); ++i)
        sub.GetPass(size_t(i))->ApplyPass(0, &material, nullptr);
    d.EndFrame();
    GetGlobalShaderKeywordSet().Reset();
    parsed.reset();
    d.WaitForGpu();
}

// The first line with the text at or after the start, or "".
std::string FindLine(const std::vector<std::string>& log, const std::string& text, size_t start = 0)
{
    for (size_t i = start; i < log.size(); ++i)
        if (log[i].find(text) != std::string::npos)
            return log[i];
    return "";
}

// The hex text of an 80-byte binding for a texture id (its first word).
std::string BindingHead(int textureID)
{
    char text[16];
    const uint32_t id = uint32_t(textureID);
    std::snprintf(text, sizeof(text), "%02x%02x%02x%02x", id & 0xFF, (id >> 8) & 0xFF, (id >> 16) & 0xFF, id >> 24);
    return text;
}
} // namespace

class ShaderPassClientTest : public GfxClientTest
{
protected:
    void TearDown() override
    {
        SetGfxDevice(nullptr);
        GfxClientTest::TearDown();
    }
    // A client made the current device.
    GfxDeviceClient& MakeCurrentClient(bool threaded)
    {
        SetGfxDevice(nullptr);
        GfxDeviceClient& c = MakeClient(kGfxRendererOpenGL, threaded);
        SetGfxDevice(&c);
        return c;
    }
};

// The client's shader (two passes: fixed function with two texture stages,
// and programs with a global value) and the end-to-end shader (sub-programs
// for three APIs, of which the "opengl" ones are made).
TEST_F(ShaderPassClientTest, EveryPathAppliesThePassesWithTheSameCalls)
{
    for (const PassScript* script : {&kClientScript, &kEndToEndScript})
    {
        SetPassCaps();
        std::vector<std::string> direct;
        {
            LoggingGfxDevice device(kGfxRendererOpenGL);
            SetGfxDevice(&device);
            RunPassScript(device, *script);
            SetGfxDevice(nullptr);
            direct = device.GetLog();
        }
        ASSERT_GT(direct.size(), 30u);
        EXPECT_NE(FindLine(direct, "SetShaders [0] [1 "), "");
        EXPECT_EQ(FindLine(direct, "vs_2_0"), "");
        EXPECT_EQ(FindLine(direct, "GLES"), "");
        if (script == &kClientScript)
        {
            // The stages' values were bound; the second stage reads the
            // global texture (40, later 41).
            const std::string first = FindLine(direct, "SetTextureCombinersOnRenderThread #");
            EXPECT_NE(first.find("count=2"), std::string::npos) << first;
            EXPECT_NE(first.find(BindingHead(12)), std::string::npos) << first;
            EXPECT_NE(first.find(BindingHead(40)), std::string::npos) << first;
        }

        for (bool threaded : {false, true})
        {
            SetPassCaps();
            MakeCurrentClient(threaded);
            Real().ClearLog();
            RunPassScript(*client, *script); // which ends waiting for the device
            const std::vector<std::string> log = Real().GetLog();
            SetGfxDevice(nullptr);
            const std::string name = std::string(threaded ? "render thread, " : "client without a thread, ") +
                                     (script == &kClientScript ? "client shader" : "end-to-end shader");
            EXPECT_EQ(log.size(), direct.size()) << name;
            for (size_t i = 0; i < std::min(log.size(), direct.size()); ++i)
                if (log[i] != direct[i])
                {
                    ADD_FAILURE() << name << ": line " << i << "\n  direct: " << direct[i] << "\n  client: " << log[i];
                    break;
                }
            DestroyClient();
        }
    }
}

class ShaderPassRecordingTest : public ShaderPassClientTest, public ::testing::WithParamInterface<bool>
{
};

// A pass recorded into a display list binds, at each call, the global
// texture and the global program value of that moment; the material's stay
// as recorded.
TEST_P(ShaderPassRecordingTest, ARecordedPassPlaysWithTheGlobalValuesOfEachCall)
{
    SetPassCaps();
    GfxDeviceClient& c = MakeCurrentClient(GetParam());
    PropertySheet& global = GetGlobalProperties();
    global.SetTextureFromId(ShaderPropertyName("_GlobalTex"), TextureID(40), 32, 32, 1.0f / 32, 1.0f / 32, 1, 1);
    global.SetVector(ShaderPropertyName("_GlobalTint"), Vector4f(0.5f, 0.5f, 1, 1));
    ParsedShaderPtr parsed = BuildClientShader();
    ASSERT_TRUE(parsed);
    PropertySheet material;
    material.SetVector(ShaderPropertyName("_Color"), Vector4f(0.25f, 0.5f, 0.75f, 1));
    material.SetTextureFromId(ShaderPropertyName("_MainTex"), TextureID(12), 64, 64, 1.0f / 64, 1.0f / 64, 1, 1);
    GetGlobalShaderKeywordSet().Enable(GetShaderKeywordIndex("CLIENT_TINT"));

    ASSERT_TRUE(c.BeginRecording());
    for (int i = 0; i < 2; ++i)
        parsed->GetSubShader(0).GetPass(size_t(i))->ApplyPass(0, &material, nullptr);
    GfxDisplayList* list = nullptr;
    ASSERT_TRUE(c.EndRecording(&list)); // which plays the list once
    ASSERT_NE(list, nullptr);
    Sync();

    Real().ClearLog();
    global.SetTextureFromId(ShaderPropertyName("_GlobalTex"), TextureID(41), 16, 16, 1.0f / 16, 1.0f / 16, 1, 1);
    global.SetVector(ShaderPropertyName("_GlobalTint"), Vector4f(0.125f, 0.25f, 0.5f, 1));
    list->Call();
    Sync();
    std::vector<std::string> log = Real().GetLog();
    const std::string combiners = FindLine(log, "SetTextureCombinersOnRenderThread #");
    EXPECT_NE(combiners.find(BindingHead(12)), std::string::npos) << combiners;
    EXPECT_NE(combiners.find(BindingHead(41)), std::string::npos) << combiners;
    EXPECT_EQ(combiners.find(BindingHead(40)), std::string::npos) << combiners;
    // The tint variant's values: the global tint of the call, and the
    // material colour as recorded.
    EXPECT_NE(FindLine(log, "[2 0000003e0000803e0000003f0000803f0000803e0000003f0000403f0000803f]"), "")
        << FindLine(log, "SetShaders [0] [", log.size() / 2);

    Real().ClearLog();
    global.SetTextureFromId(ShaderPropertyName("_GlobalTex"), TextureID(42), 16, 16, 1.0f / 16, 1.0f / 16, 1, 1);
    list->Call();
    Sync();
    log = Real().GetLog();
    EXPECT_NE(FindLine(log, "SetTextureCombinersOnRenderThread #").find(BindingHead(42)), std::string::npos);
    list->Release();
    GetGlobalShaderKeywordSet().Reset();
    parsed.reset();
    Sync();
}

// Combiners made while a list records are made all the same (the recording
// fails): the pass binds them once the recording is over.
TEST_P(ShaderPassRecordingTest, CombinersMadeWhileRecordingAreMadeAndTheRecordingFails)
{
    SetPassCaps();
    GfxDeviceClient& c = MakeCurrentClient(GetParam());
    ASSERT_TRUE(c.BeginRecording());
    ShaderLabTexEnv stage;
    TextureCombinersHandle combiners = c.CreateTextureCombiners(1, &stage, nullptr, false, false);
    GfxDisplayList* list = nullptr;
    EXPECT_FALSE(c.EndRecording(&list));
    EXPECT_EQ(list, nullptr);
    ASSERT_TRUE(combiners.IsValid());
    c.SetTextureCombiners(combiners, nullptr);
    Sync();
    const std::vector<std::string> log = Real().GetLog();
    EXPECT_EQ(CountLines(log, "CreateTextureCombiners #"), 1);
    EXPECT_EQ(CountLines(log, "SetTextureCombinersOnRenderThread #"), 1);
    c.DeleteTextureCombiners(combiners);
    Sync();
    EXPECT_EQ(CountLines(Real().GetLog(), "DeleteTextureCombiners #"), 1);
}

INSTANTIATE_TEST_SUITE_P(Client, ShaderPassRecordingTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "RenderThread" : "NoThread";
                         });

TEST_F(ShaderPassClientTest, CombinersRefuseWhatTheDeviceCannotDoAndRouteTextureCoordinates)
{
    for (bool threaded : {false, true})
    {
        SetPassCaps();
        GfxDeviceClient& c = MakeCurrentClient(threaded);
        ShaderLabTexEnv stages[5];
        // More stages than texture units, a stage the API device refuses, a
        // 3D texture without 3D textures: null, and the API device is not
        // asked.
        EXPECT_FALSE(c.CreateTextureCombiners(5, stages, nullptr, false, false).IsValid());
        Real().SetCombinersSupported(false);
        EXPECT_FALSE(c.CreateTextureCombiners(1, stages, nullptr, false, false).IsValid());
        Real().SetCombinersSupported(true);
        PropertySheet material;
        const ShaderPropertyName volume("_Volume");
        material.SetTextureFromId(volume, TextureID(30), 8, 8, 0.125f, 0.125f, 1, 1);
        material.GetOrCreateTexEnv(volume).m_TextureDimension = kTexDim3D;
        stages[1].textureName = volume.m_ID;
        gGraphicsCaps.has3DTextures = false;
        EXPECT_FALSE(c.CreateTextureCombiners(2, stages, &material, false, false).IsValid());
        Sync();
        EXPECT_EQ(CountLines(Real().GetLog(), "CreateTextureCombiners"), 0);

        // A stage whose texture generates object-space coordinates routes its
        // unit to the first set; the units past the stages are cleared.
        gGraphicsCaps.has3DTextures = true;
        material.GetOrCreateTexEnv(volume).SetTexGen(kTexGenObject);
        c.SetTextureTransform(3, kTexDim2D, kTexGenObject, true, Matrix4x4f::identity.GetPtr());
        EXPECT_TRUE(c.IsUnitOnTexCoordSet0(3));
        TextureCombinersHandle combiners = c.CreateTextureCombiners(2, stages, &material, true, false);
        ASSERT_TRUE(combiners.IsValid());
        c.SetTextureCombiners(combiners, &material);
        EXPECT_FALSE(c.IsUnitOnTexCoordSet0(0));
        EXPECT_TRUE(c.IsUnitOnTexCoordSet0(1));
        EXPECT_FALSE(c.IsUnitOnTexCoordSet1(1));
        EXPECT_FALSE(c.IsUnitOnTexCoordSet0(3));
        c.DeleteTextureCombiners(combiners);
        Sync();
        EXPECT_EQ(CountLines(Real().GetLog(), "CreateTextureCombiners #"), 1) << (threaded ? "threaded" : "direct");
        SetGfxDevice(nullptr);
        DestroyClient();
    }
}

} // namespace shader_pass_client_tests
