// Shader warm-up on the logging device: the combinations counted and drawn
// per pass and keyword set, passes and lists shared between shaders warmed
// once, grab passes skipped, the log line, and the keywords and matrices
// left as they were.

#include <regex>

#include <gtest/gtest.h>

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Interfaces/RenderTextureInterface.h"
#include "Runtime/Shaders/ParsedShader.h"
#include "Runtime/Shaders/ProgramVariantSet.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Runtime/Shaders/ShaderWarmup.h"
#include "Runtime/Shaders/Tests/ShaderObjectsTestSupport.h"

namespace
{
class ShaderWarmupTest : public ShaderObjectTest
{
protected:
    void SetUp() override
    {
        ShaderObjectTest::SetUp();
        MakeLoggingDevice(kGfxRendererOpenGL);
    }
    int Count(const std::string& prefix) const
    {
        int n = 0;
        for (const std::string& line : Log())
            n += line.rfind(prefix, 0) == 0 ? 1 : 0;
        return n;
    }
    // The numbers of the log line, or -1 without one.
    static void WarmupLine(int& shaders, int& combinations)
    {
        shaders = combinations = -1;
        std::smatch match;
        const std::string log = PlainLog();
        if (std::regex_search(log, match, std::regex("Shader warmup: (\\d+) shaders (\\d+) combinations \\d+\\.\\d{3}s\n")))
        {
            shaders = std::stoi(match[1]);
            combinations = std::stoi(match[2]);
        }
    }
};

// One sub-shader of two normal passes: one without programs, one whose
// fragment program was compiled for four keyword sets (its vertex program
// for one).
const char* const kFiveCombinations = R"(Shader "Tests/Warm" { SubShader {
    Pass { Name "Plain" }
    Pass {
        Name "Variants"
        Program "vp" { SubProgram "opengl " { "!!ARBvp1.0 all" } }
        Program "fp" {
            SubProgram "opengl " { Keywords { "WARM_A" } "!!ARBfp1.0 a" }
            SubProgram "opengl " { Keywords { "WARM_B" } "!!ARBfp1.0 b" }
            SubProgram "opengl " { Keywords { "WARM_C" } "!!ARBfp1.0 c" }
            SubProgram "opengl " { Keywords { "WARM_A" "WARM_C" } "!!ARBfp1.0 ac" }
        }
    }
} })";
} // namespace

TEST_F(ShaderWarmupTest, FiveCombinationsOfTwoPassesEachDrawnOnceOnTheOneChunk)
{
    Shader* shader = MakeShader(kFiveCombinations);
    ASSERT_TRUE(shader->IsSupported());
    std::vector<int> shaders;
    Object::FindInstanceIDsOfType(int(ClassID::Shader), &shaders, false);
    ASSERT_EQ(shaders.size(), 1u);
    m_Device->ClearLog();
    RestartLog();
    WarmupAllShaders();
    int count = 0, combinations = 0;
    WarmupLine(count, combinations);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(combinations, 5);
    EXPECT_EQ(Count("DynamicVBO GetChunk mask=3f vertices=3 indices=0 mode=1"), 1) << JoinLines(Log());
    EXPECT_EQ(Count("DynamicVBO GetChunk"), 1);
    EXPECT_EQ(Count("DynamicVBO DrawChunk"), 5);

    // The fragment variants were each bound: four different programs.
    std::set<std::string> fragmentPrograms;
    for (const std::string& line : Log())
        if (line.rfind("SetShaders", 0) == 0)
            fragmentPrograms.insert(line);
    EXPECT_GE(fragmentPrograms.size(), 4u) << JoinLines(Log());
}

// A pass compiled for three APIs and two keyword sets: the desktop device
// keeps its own API's programs (one a set), the null device every API's
// (three a set). A set is warmed once either way: both count two.
const char* const kThreeAPIs = R"(Shader "Tests/ThreeAPIs" { SubShader {
    Pass {
        Program "vp" {
            SubProgram "opengl " { "!!ARBvp1.0 all" }
            SubProgram "d3d9 " { "vs_2_0 all" }
            SubProgram "gles " { "!!GLES all" }
        }
        Program "fp" {
            SubProgram "opengl " { Keywords { "WARM_A" } "!!ARBfp1.0 a" }
            SubProgram "d3d9 " { Keywords { "WARM_A" } "ps_2_0 a" }
            SubProgram "gles " { Keywords { "WARM_A" } "!!GLES a" }
            SubProgram "opengl " { Keywords { "WARM_B" } "!!ARBfp1.0 b" }
            SubProgram "d3d9 " { Keywords { "WARM_B" } "ps_2_0 b" }
            SubProgram "gles " { Keywords { "WARM_B" } "!!GLES b" }
        }
    }
} })";

TEST_F(ShaderWarmupTest, EveryDeviceWarmsEachKeywordSetOfAPassOnce)
{
    for (const GfxDeviceRenderer kind : {kGfxRendererOpenGL, kGfxRendererNull})
    {
        SCOPED_TRACE(int(kind));
        MakeLoggingDevice(kind);
        Shader* shader = MakeShader(kThreeAPIs);
        ASSERT_TRUE(shader->IsSupported());
        const ProgramVariantSet* fragment =
            shader->GetParsedForm()->GetActiveSubShader().GetPass(0)->GetProgram(kShaderFragment);
        ASSERT_NE(fragment, nullptr);
        EXPECT_EQ(fragment->GetVariantCount(), kind == kGfxRendererNull ? 6u : 2u);
        m_Device->ClearLog();
        RestartLog();
        WarmupAllShaders();
        int shaders = 0, combinations = 0;
        WarmupLine(shaders, combinations);
        EXPECT_EQ(shaders, 1);
        EXPECT_EQ(combinations, 2);
        EXPECT_EQ(Count("DynamicVBO DrawChunk"), 2);
        Object::DestroyByInstanceID(shader->GetInstanceID());
    }
}

TEST_F(ShaderWarmupTest, SharedPassesAndListsWarmOnceAndGrabPassesNotAtAll)
{
    // Grab passes are supported (render textures on), so their shader keeps
    // its own form.
    struct RenderTextures : RenderTextureInterface
    {
        bool IsEnabled() override { return true; }
    } renderTextures;
    SetRenderTextureInterface(&renderTextures);
    gGraphicsCaps.npotRT = 1;
    gGraphicsCaps.hasGrabPass = true;
    ScriptMapper& mapper = InstallScriptMapper();
    AddMappedShader(mapper, kFiveCombinations);
    // Borrows the variants pass: counted with its owner only.
    AddMappedShader(mapper, "Shader \"Tests/Borrower\" { SubShader { UsePass \"Tests/Warm/VARIANTS\" } }");
    // A grab pass and one normal pass.
    AddMappedShader(mapper, "Shader \"Tests/Grab\" { SubShader { GrabPass { } Pass { } } }");
    RestartLog();
    m_Device->ClearLog();
    WarmupAllShaders();
    int shaders = 0, combinations = 0;
    WarmupLine(shaders, combinations);
    EXPECT_EQ(shaders, 3);
    EXPECT_EQ(combinations, 6);
    EXPECT_EQ(Count("DynamicVBO DrawChunk"), 6);

    // A second run warms everything again (the sets are the run's own).
    RestartLog();
    WarmupAllShaders();
    WarmupLine(shaders, combinations);
    EXPECT_EQ(combinations, 6);
    SetRenderTextureInterface(nullptr);
}

TEST_F(ShaderWarmupTest, WithNoShadersTheLineSaysSoAndKeywordsAndMatricesStayAsTheyWere)
{
    RestartLog();
    WarmupAllShaders();
    int shaders = -1, combinations = -1;
    WarmupLine(shaders, combinations);
    EXPECT_EQ(shaders, 0);
    EXPECT_EQ(combinations, 0);

    MakeShader(kFiveCombinations);
    ShaderKeywordSet& keywords = GetGlobalShaderKeywordSet();
    keywords.Enable(GetShaderKeywordIndex("WARM_B"));
    keywords.Enable(GetShaderKeywordIndex("SOME_OTHER"));
    const ShaderKeywordSet before = keywords;
    GfxDevice& device = GetGfxDevice();
    Matrix4x4f world, view, projection;
    world.SetTranslate(Vector3f(1, 2, 3));
    view.SetScale(Vector3f(2, 2, 2));
    projection.SetTranslate(Vector3f(0, 0, -5));
    device.SetWorldMatrix(world.GetPtr());
    device.SetViewMatrix(view.GetPtr());
    device.SetProjectionMatrix(projection);
    const std::vector<float> worldBefore(device.GetWorldMatrix(), device.GetWorldMatrix() + 16);
    const std::vector<float> viewBefore(device.GetViewMatrix(), device.GetViewMatrix() + 16);
    const std::vector<float> projectionBefore(device.GetProjectionMatrix(), device.GetProjectionMatrix() + 16);
    RestartLog();
    WarmupAllShaders();
    WarmupLine(shaders, combinations);
    EXPECT_EQ(combinations, 5);
    EXPECT_TRUE(keywords == before);
    EXPECT_EQ(std::vector<float>(device.GetWorldMatrix(), device.GetWorldMatrix() + 16), worldBefore);
    EXPECT_EQ(std::vector<float>(device.GetViewMatrix(), device.GetViewMatrix() + 16), viewBefore);
    EXPECT_EQ(std::vector<float>(device.GetProjectionMatrix(), device.GetProjectionMatrix() + 16), projectionBefore);
}
