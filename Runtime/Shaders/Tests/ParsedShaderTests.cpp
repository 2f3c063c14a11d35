// The runtime model built from shader text: the end-to-end path from text to
// the device calls of a pass, construction with its checks and messages,
// shared passes, the property-use set and the default sheet, and the error
// shader's programs for a missing variant.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "Runtime/Shaders/ParseShaderText.h"
#include "Runtime/Shaders/ProgramVariantSet.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderObjectsHooks.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/Tests/EndToEndShader.h"
#include "Runtime/Shaders/Tests/ShaderPassTestSupport.h"

namespace
{
// The number the logging device gave the program made from the text.
int ProgramNumber(const std::vector<std::string>& log, const std::string& firstLine)
{
    // The closing quote is part of the searched text. Without it, looking for '!!ARBvp1.0' would
    // also accept a line for '!!ARBvp1.0 red'.
    const std::string head = "CreateGpuProgram '" + firstLine + "' -> ";
    for (const std::string& line : log)
    {
        // This is a prefix test; a line shorter than the head compares unequal. The first matching
        // line decides, and the number is read from directly behind the arrow.
        if (line.compare(0, head.size(), head) == 0)
            return std::atoi(line.c_str() + head.size());
    }
    // The test that relies on these numbers asserts that they are above 0, so a program that was
    // not made stops it there and does not end up as a strange number in the expected log.
    return -1;
}

} // namespace

// The fixture adds nothing of its own and gives these tests their suite name; building, devices,
// logs and the error records come from ShaderPassTest.
class ParsedShaderTest : public ShaderPassTest
{
};

// Kind 0 keeps the "opengl" sub-programs only, picks the variant of the
// enabled keywords, and applying the pass with a material sheet gives one
// call log: fog, the programs with their values, lighting, material, colour,
// blend with the alpha reference, depth, raster, stencil.
TEST_F(ParsedShaderTest, EndToEndOnTheOpenGLKindTheRunningAPIsProgramsDrawThePass)
{
    LoggingGfxDevice& device = MakeLoggingDevice(kGfxRendererOpenGL);
    ParsedShaderPtr parsed = Build(kEndToEndShader);
    ASSERT_TRUE(parsed) << JoinLines(device.GetLog());
    // A copy is taken because the device's log is cleared later. The program numbers are looked up
    // in it and not typed, while everything else in the creation log must match exactly, order
    // included.
    const std::vector<std::string> made = device.GetLog();
    const int red = ProgramNumber(made, "!!ARBvp1.0 red");
    const int blue = ProgramNumber(made, "!!ARBvp1.0 blue");
    const int fragment = ProgramNumber(made, "!!ARBfp1.0");
    ASSERT_GT(red, 0);
    ASSERT_GT(blue, 0);
    ASSERT_GT(fragment, 0);
    // The state objects of key 0 (their descriptions as bytes), then the
    // combiners of the support check; no other API's program was made.
    const std::vector<std::string> expectedMade = {
        "CreateBlendState #1 050000000a000000050000000a00000000000000000000000f0000000500000000000000",
        "CreateDepthState #2 0000000004000000",
        "CreateRasterState #3 010000000000000000000000",
        "CreateStencilState #4 01ffff000800000000000000000000000000000008000000020000000000000000000000",
        "CreateGpuProgram '!!ARBvp1.0 red' -> " + std::to_string(red),
        "CreateGpuProgram '!!ARBvp1.0 blue' -> " + std::to_string(blue),
        "CreateGpuProgram '!!ARBfp1.0' -> " + std::to_string(fragment),
        "CreateTextureCombiners #5 count=0 1 0",
    };
    EXPECT_EQ(made, expectedMade);

    ShaderPass& pass = *parsed->GetSubShader(0).GetPass(0);
    // The light mode sits above the low 16 bits of the word. Comparing the whole word also checks
    // that those low bits are zero for this pass.
    EXPECT_EQ(pass.GetLightModeWord(), kLightModeForwardBase << 16);
    // These values exist only in the material sheet, and the apply log shows where they end up:
    // _Color as the second group of the SetMaterial line and _Shininess as its last number, 0.75.
    PropertySheetPtr material = MakeSheet();
    material->SetVector(ShaderPropertyName("_Color"), Vector4f(0.5f, 0.25f, 1, 1));
    material->SetFloat(ShaderPropertyName("_Cutoff"), 0.5f);
    material->SetFloat(ShaderPropertyName("_Shininess"), 0.75f);
    // The keyword is enabled after the build and before ApplyPass, since the variant is chosen at
    // apply time from the global set. Both vertex programs were already made during the build.
    GetGlobalShaderKeywordSet().Enable(GetShaderKeywordIndex("E2E_BLUE"));

    device.ClearLog();
    // The whole log is compared, so an extra, missing or reordered device call fails the test. The
    // state objects appear under the numbers they got at creation, #1 to #4, which shows that
    // applying the pass makes no new ones.
    const VertexChannelBindings* channels = pass.ApplyPass(0, material.get(), nullptr);
    const std::vector<std::string> expectedApplied = {
        "EnableFog 1 1 0 0 1 2 8 0",
        "SetShaders [0] [" + std::to_string(blue) + " 0000003f0000803e0000803f0000803f] [" + std::to_string(fragment) +
            " 0000003f000000000000000000000000] [0] [0] [0]",
        "SetFFLighting 1 0 0",
        "SetMaterial 0.5 0.5 0.5 1 | 0.5 0.25 1 1 | 0 0 0 1 | 0 0 0 1 | 0.75",
        "SetColor 0.25 0.5 0.75 1",
        "SetBlendState #1 0.5",
        "SetDepthState #2",
        "SetRasterState #3",
        "SetStencilState #4 3",
    };
    EXPECT_EQ(device.GetLog(), expectedApplied);
    ASSERT_TRUE(channels);
    EXPECT_EQ(channels->GetChannel(kVertexCompNormal), int(kShaderChannelNormal)); // the blue program's inputs

    // Without keywords the two programs tie and the first (red) is used.
    GetGlobalShaderKeywordSet().Reset();
    device.ClearLog();
    pass.ApplyPass(0, material.get(), nullptr);
    // The space behind the number ends the match, so that red as program 1, say, is not confused
    // with program 10.
    EXPECT_EQ(CountLines(device.GetLog(), "SetShaders [0] [" + std::to_string(red) + " "), 1)
        << JoinLines(device.GetLog());
}

TEST_F(ParsedShaderTest, WithFixedFunctionAnUnsupportedSubShaderIsDroppedSilently)
{
    MakeLoggingDevice(kGfxRendererOpenGL);
    // Grab passes are unsupported without render textures.
    ParsedShaderPtr parsed = Build(R"(Shader "Build/FixedFunction" {
        SubShader { Tags { "Which" = "First" } GrabPass { } Pass { } }
        SubShader { Tags { "Which" = "Second" } Pass { Name "Lit" } GrabPass { Tags { "LightMode" = "VertexLMRGBM" } } }
    })");
    ASSERT_TRUE(parsed);
    // The first sub-shader is dropped as a whole because of its grab pass, although its other pass
    // could run. In the second, the grab pass carries a lightmap light mode, so only that pass
    // goes and the sub-shader survives.
    ASSERT_EQ(parsed->GetSubShaderCount(), 1u);
    const SubShader& kept = parsed->GetSubShader(0);
    // The survivor now has index 0, so the tag value is what tells it apart from the first
    // sub-shader in the text.
    EXPECT_EQ(kept.GetTags().begin()->second, GetShaderTagID("Second"));
    // The lightmap pass vanished; the sub-shader stays usable.
    EXPECT_EQ(kept.GetPassArraySize(), 1u);
    EXPECT_EQ(kept.GetPassCount(), 1);
    // Pass names are stored in upper case, so messages and UsePass references have to be compared
    // with that form.
    EXPECT_EQ(kept.GetPass(0)->GetName(), "LIT");
    EXPECT_EQ(PlainLog(), "");
}

TEST_F(ParsedShaderTest, WithoutFixedFunctionRemovedPassesAreReportedInOrder)
{
    MakeLoggingDevice(kGfxRendererOpenGL);
    // The capability has to be cleared before Build, because the passes are checked while the
    // shader is being constructed.
    gGraphicsCaps.hasFixedFunction = false;
    // Sub-shaders are checked from the last to the first.
    ParsedShaderPtr parsed = Build(R"(Shader "Build/NoFixedFunction" {
        SubShader {
            Pass { Name "P1" }
            Pass { Name "P2" Program "vp" { SubProgram "opengl " { "!!ARBvp1.0" } }
                             Program "fp" { SubProgram "opengl " { "!!ARBfp1.0" } } }
        }
        SubShader { Pass { Name "Q" } }
    })");
    EXPECT_FALSE(parsed);
    const std::string prefix = "WARNING: Shader Unsupported: 'Build/NoFixedFunction' - ";
    // Q's sub-shader loses its single pass, which gives three messages. In the other one P1 is
    // removed while P2 could still run, and a sub-shader that has lost an ordinary pass but keeps
    // another ordinary one is refused with 'Has unsupported passes'.
    EXPECT_EQ(PlainLog(), prefix + "Pass 'Q' has no shader programs (Fixed-Function not supported)\n" + prefix +
                              "Pass 'Q' removed.\n" + prefix + "All passes removed\n" + prefix +
                              "Pass 'P1' has no shader programs (Fixed-Function not supported)\n" + prefix +
                              "Pass 'P1' removed.\n" + prefix + "Has unsupported passes\n");
    // The details go to the log, and the shader's records get one warning for the overall result.
    // Its line of -1 means that it belongs to no particular place in the text.
    ASSERT_EQ(m_Errors.GetErrors().size(), 1u);
    EXPECT_EQ(m_Errors.GetErrors().begin()->message, "No subshaders can run on this graphics card");
    EXPECT_TRUE(m_Errors.GetErrors().begin()->warning);
    EXPECT_EQ(m_Errors.GetErrors().begin()->line, -1);

    // Fallback Off: no warning record.
    m_Errors.Clear();
    GfxLog::Listen();
    EXPECT_FALSE(Build("Shader \"Build/Off\" { SubShader { Pass { } } Fallback Off }"));
    EXPECT_TRUE(m_Errors.IsEmpty());
}

TEST_F(ParsedShaderTest, UnsupportedShadowPassesStayInTheArray)
{
    MakeLoggingDevice(kGfxRendererOpenGL);
    gGraphicsCaps.hasFixedFunction = false;
    // With fixed function switched off a pass needs programs to count as supported. Passes that
    // include this text can run, and passes without it cannot.
    const std::string programs = "Program \"vp\" { SubProgram \"opengl \" { \"!!ARBvp1.0\" } } "
                                 "Program \"fp\" { SubProgram \"opengl \" { \"!!ARBfp1.0\" } }";
    // An unsupported caster in the middle: only the pass count shrinks.
    ParsedShaderPtr middle = Build("Shader \"Build/Caster\" { SubShader { Pass { Name \"A\" " + programs +
                                   " } Pass { Name \"Caster\" Tags { \"LightMode\" = \"ShadowCaster\" } } "
                                   "Pass { Name \"B\" " + programs + " } } }");
    ASSERT_TRUE(middle);
    // The array size and the pass count differ here: the caster keeps its slot, so B stays at
    // index 2, while the count covers just A and B. Code that walks the array by index must use
    // the array size.
    EXPECT_EQ(middle->GetSubShader(0).GetPassArraySize(), 3u);
    EXPECT_EQ(middle->GetSubShader(0).GetPassCount(), 2);
    EXPECT_FALSE(middle->GetSubShader(0).NeedsDefaultPass());
    EXPECT_EQ(PlainLog().find("removed"), std::string::npos);

    // Only shadow passes left after a removal: kept, and it asks for the
    // default pass.
    GfxLog::Listen();
    ParsedShaderPtr onlyShadows = Build("Shader \"Build/Shadows\" { SubShader { Pass { Name \"Main\" } "
                                        "Pass { Tags { \"LightMode\" = \"ShadowCollector\" } " + programs + " } } }");
    ASSERT_TRUE(onlyShadows);
    const SubShader& subShader = onlyShadows->GetSubShader(0);
    // Main was an ordinary pass and is really erased, which leaves an array of one. The collector
    // has programs and can run, but it draws no visible surface, so the sub-shader is kept and
    // flagged as needing the default pass.
    EXPECT_TRUE(subShader.NeedsDefaultPass());
    EXPECT_EQ(subShader.GetPassArraySize(), 1u);
    EXPECT_EQ(subShader.GetPassCount(), 1);
    EXPECT_EQ(PlainLog(), "WARNING: Shader Unsupported: 'Build/Shadows' - Pass 'MAIN' has no shader programs "
                          "(Fixed-Function not supported)\nWARNING: Shader Unsupported: 'Build/Shadows' - Pass 'MAIN' "
                          "removed.\n");
}

namespace
{
// Finds shaders by name among the test's parsed forms; remembers what pass
// set-up asked of the shader objects.
class TestShaderObjects final : public ShaderObjectsHooks
{
public:
    // A plain search by exact name that returns null when nothing fits, which is how the tests
    // produce a reference that cannot be found. The dependency list and the flag are ignored.
    ParsedShader* FindShaderForReference(const char* name, ShaderDependencies*, bool) override
    {
        for (const auto& entry : shaders)
            if (entry.first == name)
                return entry.second;
        return nullptr;
    }
    // The answer is null until a test sets errorPass to a pass of a shader it keeps alive.
    ShaderPass* GetErrorShaderPass() override { return errorPass; }
    // The request is recorded and nothing is released. Repeated requests for one shader are kept
    // as separate entries, so a test can count them.
    void ScheduleParsedShaderRelease(Shader* shader) override { scheduled.push_back(shader); }

    // The pointers are borrowed: the test's ParsedShaderPtr owns each shader and has to keep it
    // alive as long as it can be looked up here.
    std::vector<std::pair<std::string, ParsedShader*>> shaders;
    ShaderPass* errorPass = nullptr;
    std::vector<Shader*> scheduled;
};
} // namespace

TEST_F(ParsedShaderTest, UsePassSharesPassesAndFallbacksAppendCopies)
{
    MakeLoggingDevice(kGfxRendererOpenGL);
    TestShaderObjects objects;
    // The hooks must be in place before the shaders that refer to others are built, because
    // UsePass, Fallback and Dependency are resolved during the build.
    SetShaderObjectsHooks(&objects);
    ParsedShaderPtr other = Build("Shader \"Other\" { SubShader { Pass { Name \"Main\" } Pass { Name \"Main\" } "
                                  "Pass { Name \"Extra\" } } }");
    ASSERT_TRUE(other);
    // The shader can be found from here on. It has to be listed before the next build, or every
    // 'Other' reference in it would fail.
    objects.shaders.push_back({"Other", other.get()});
    ParsedShaderPtr user = Build("Shader \"User\" { SubShader { UsePass \"Other/MAIN\" } "
                                 "SubShader { UsePass \"Other/MAIN\" } SubShader { UsePass \"NoSlash\" } "
                                 "SubShader { UsePass \"Other/Missing\" } Fallback \"Other\" }");
    ASSERT_TRUE(user);
    // Two sub-shaders of two borrowed passes each, then the fallback's copy.
    ASSERT_EQ(user->GetSubShaderCount(), 3u);
    ShaderPass* shared = other->GetSubShader(0).GetPass(0);
    EXPECT_EQ(user->GetSubShader(0).GetPass(0), shared);
    EXPECT_EQ(user->GetSubShader(1).GetPass(0), shared);
    EXPECT_EQ(user->GetSubShader(0).GetPassCount(), 2);
    EXPECT_EQ(user->GetSubShader(2).GetPass(2), other->GetSubShader(0).GetPass(2));
    // The four holders are Other itself, the two UsePass sub-shaders and the fallback's copy. That
    // copy is a new sub-shader around the same pass objects, as the comparison of Extra above
    // shows.
    EXPECT_EQ(shared->GetRefCount(), 4);
    bool sawSlashError = false;
    for (const ShaderError& error : m_Errors.GetErrors())
        sawSlashError =
            sawSlashError || error.message == "UsePass: unable to separate shader/passname part in 'NoSlash'";
    EXPECT_TRUE(sawSlashError);
    // Destroying the user gives back its three references and leaves Other's own. A count of 0
    // here would mean that Other points at a destroyed pass.
    user.reset();
    EXPECT_EQ(shared->GetRefCount(), 1);

    // A fallback nobody can find is reported and the shader keeps its own.
    GfxLog::Listen();
    ParsedShaderPtr lonely = Build("Shader \"Lonely\" { SubShader { Pass { } } Fallback \"Nowhere\" "
                                   "Dependency \"Base\" = \"NoSuchShader\" }");
    ASSERT_TRUE(lonely);
    EXPECT_EQ(PlainLog(), "Shader 'Lonely': fallback shader 'Nowhere' not found\n"
                          "Shader 'Lonely': dependency 'Base' shader 'NoSuchShader' not found\n");
    // The hooks object is a local of this test, so the global pointer to it has to be taken back
    // before it goes out of scope.
    SetShaderObjectsHooks(nullptr);
}

TEST_F(ParsedShaderTest, PassesRecordThePropertiesTheyRead)
{
    MakeLoggingDevice(kGfxRendererOpenGL);
    ParsedShaderPtr parsed = Build(R"(Shader "Build/Use" { SubShader { Pass {
        AlphaTest Greater [_Ref]
        SetTexture [_Whole] { ConstantColor [_Tint] Combine Texture * Constant }
        SetTexture [_Parts] { ConstantColor ([_R], [_G], [_B], [_A]) Combine Texture * Constant Matrix [_M] }
        SetTexture [_Literal] { ConstantColor (1, 0.5, 0.25, 1) Combine Texture * Constant }
    } } })");
    ASSERT_TRUE(parsed);
    const ShaderPass& pass = *parsed->GetSubShader(0).GetPass(0);
    const ShaderPropertyUseSet& use = pass.GetPropertyUse();
    // All ten names are looked up one by one; together with the size of 10 checked below, this
    // also proves that no other name was recorded.
    for (const char* name : {"_Ref", "_Whole", "_Tint", "_Parts", "_R", "_G", "_B", "_A", "_M", "_Literal"})
        EXPECT_EQ(use.names.count(ShaderPropertyName(name).m_ID), 1u) << name;
    // 4 (_Ref) + 3 x 80 (textures) + 16 (_Tint) + 4 x 4 (components) + 64 (_M).
    EXPECT_EQ(use.names.size(), 10u);
    // The sum is 340. A colour given as one property counts as a 16-byte vector, while the
    // four-part colour of _Parts counts as four separate 4-byte floats.
    EXPECT_EQ(use.totalBytes, 4 + 240 + 16 + 16 + 64);
    EXPECT_EQ(parsed->GetSubShader(0).GetPropertyIDs().size(), 10u);
    // A colour given as one property keeps its name on the colour as a whole, and its channels
    // stay at 0. The literal colour of stage 2 keeps its numbers in the channels instead, so
    // channel 1 is 0.5.
    EXPECT_EQ(pass.GetTextureStage(0).constantColor.name, ShaderPropertyName("_Tint").m_ID);
    EXPECT_TRUE(pass.GetTextureStage(2).hasConstantColor);
    EXPECT_EQ(pass.GetTextureStage(2).constantColor.channels[1].val, 0.5f);
    EXPECT_FALSE(pass.GetTextureStage(0).constantColor.channels[0].val != 0);
    // A property reference keeps no value of its own.
    EXPECT_EQ(pass.GetFixedFunction().alphaTestRef.val, 0);
    EXPECT_EQ(pass.GetFixedFunction().alphaTestRef.name, ShaderPropertyName("_Ref").m_ID);
}

TEST_F(ParsedShaderTest, TheDefaultSheetHoldsTheDeclaredDefaults)
{
    MakeLoggingDevice(kGfxRendererOpenGL);
    ParsedShaderPtr parsed = Build(R"(Shader "Build/Defaults" {
        Properties {
            _Color ("Color", Color) = (1, 0.5, 0.25, 1)
            _Offset ("Offset", Vector) = (1, 2, 3, 4)
            _Gloss ("Gloss", Range (0, 1)) = 0.5
            _Count ("Count", Float) = 3
            _MainTex ("Base", 2D) = "white" {}
            _Cube ("Reflection", Cube) = "_Skybox" { TexGen CubeReflect }
            _Volume ("Volume", 3D) = "" { Matrix [_VolumeMatrix] }
        }
        SubShader { Pass { } }
    })");
    ASSERT_TRUE(parsed);
    const PropertySheet& sheet = *parsed->GetDefaultProperties();
    // Colours and vectors are both read through GetVector, and the colour flag is what separates
    // them. _Offset has to stay without it, so that its numbers are not taken for a colour.
    EXPECT_TRUE(sheet.IsColorProperty(ShaderPropertyName("_Color")));
    EXPECT_FALSE(sheet.IsColorProperty(ShaderPropertyName("_Offset")));
    EXPECT_EQ(sheet.GetVector(ShaderPropertyName("_Color"))->y, 0.5f);
    EXPECT_EQ(sheet.GetVector(ShaderPropertyName("_Offset"))->w, 4);
    // A Range and a Float property both end up as plain floats in the sheet.
    EXPECT_EQ(*sheet.GetFloat(ShaderPropertyName("_Gloss")), 0.5f);
    EXPECT_EQ(*sheet.GetFloat(ShaderPropertyName("_Count")), 3);
    const TexEnv* main = sheet.GetTexEnv(ShaderPropertyName("_MainTex"));
    const TexEnv* cube = sheet.GetTexEnv(ShaderPropertyName("_Cube"));
    const TexEnv* volume = sheet.GetTexEnv(ShaderPropertyName("_Volume"));
    // The lookups return pointers, and the checks below read through them, so a missing entry has
    // to stop the test here.
    ASSERT_TRUE(main && cube && volume);
    EXPECT_EQ(main->m_TextureDimension, kTexDim2D);
    EXPECT_EQ(main->m_RequiredDimension, kTexDim2D);
    // The default texture is kept as the id of its name, using the same registry as property
    // names, and not as a texture.
    EXPECT_EQ(main->m_DefaultTextureName, ShaderPropertyName("white").m_ID);
    EXPECT_TRUE(main->m_IdentityMatrix);
    // An id of -1 stands for no name. _MainTex declares no matrix, so it has the identity flag and
    // no matrix name, while _Volume names one and has the flag cleared.
    EXPECT_EQ(main->m_MatrixName, -1);
    EXPECT_EQ(cube->m_RequiredDimension, kTexDimCube);
    EXPECT_EQ(cube->m_TexGen, kTexGenCubeReflect);
    EXPECT_EQ(volume->m_MatrixName, ShaderPropertyName("_VolumeMatrix").m_ID);
    EXPECT_FALSE(volume->m_IdentityMatrix);
    EXPECT_EQ(volume->m_DefaultTextureName, -1);
    // The companions exist.
    EXPECT_TRUE(sheet.GetTexEnvEntry(ShaderPropertyName("_MainTex"))->scaleOffset);
}

// A stage whose variant is missing, or a combined program without a vertex
// program, draws with the error shader's programs and schedules the
// shader's release.
TEST_F(ParsedShaderTest, AMissingVariantDrawsWithTheErrorShadersPrograms)
{
    LoggingGfxDevice& device = MakeLoggingDevice(kGfxRendererOpenGL);
    TestShaderObjects objects;
    SetShaderObjectsHooks(&objects);
    ParsedShaderPtr error = Build("Shader \"Error\" { SubShader { Pass { "
                                  "Program \"vp\" { SubProgram \"opengl \" { \"!!ARBvp1.0 error\" } } "
                                  "Program \"fp\" { SubProgram \"opengl \" { \"!!ARBfp1.0 error\" } } } } }");
    ASSERT_TRUE(error);
    // The pass belongs to the shader held in error, which stays alive to the end of the test. It
    // has to be set before the passes below are applied.
    objects.errorPass = error->GetSubShader(0).GetPass(0);
    const int errorVertex = ProgramNumber(device.GetLog(), "!!ARBvp1.0 error");
    const int errorFragment = ProgramNumber(device.GetLog(), "!!ARBfp1.0 error");
    // A program id and only a program this device cannot use: the stage's
    // set is kept but has no variant.
    ParsedShaderPtr missing = Build("Shader \"Missing\" { SubShader { Pass { GpuProgramID 5 "
                                    "Program \"vp\" { SubProgram { \"vs_2_0\" } } } } }");
    // GLSL support is switched on before the next build, so that the combined program is accepted
    // and its pass fails for the one reason under test, the missing vertex program.
    gGraphicsCaps.gl.hasGLSL = true;
    ParsedShaderPtr combined = Build("Shader \"Combined\" { SubShader { Pass { "
                                     "Program \"fp\" { SubProgram \"opengl \" { \"!!GLSL both\" } } } } }");
    ASSERT_TRUE(missing && combined);
    // Neither error program has parameters, so each bracket holds just the number with no value
    // bytes behind it.
    const std::string errorPrograms = "SetShaders [0] [" + std::to_string(errorVertex) + "] [" +
                                      std::to_string(errorFragment) + "] [0] [0] [0]";
    // Any distinct non-null address will do as the shader's identity: TestShaderObjects stores the
    // pointer and does not read through it.
    Shader* const shader = reinterpret_cast<Shader*>(&objects);
    for (ParsedShader* parsed : {missing.get(), combined.get()})
    {
        // Clearing inside the loop makes the count of 1 apply to each shader on its own.
        device.ClearLog();
        parsed->GetSubShader(0).GetPass(0)->ApplyPass(0, nullptr, shader);
        EXPECT_EQ(CountLines(device.GetLog(), errorPrograms), 1) << JoinLines(device.GetLog());
    }
    // Each of the two passes asks for one release, and both requests carry the shader that was
    // passed to ApplyPass.
    EXPECT_EQ(objects.scheduled, (std::vector<Shader*>{shader, shader}));
    SetShaderObjectsHooks(nullptr);
}
