// The pass runtime: light mode and options, vertex channels, the support
// check with its combiners, applying a pass, grab passes and the two hashes.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "Runtime/Core/Utilities/MurmurHash.h"
#include "Runtime/Interfaces/CameraInterface.h"
#include "Runtime/Interfaces/RenderTextureInterface.h"
#include "Runtime/Shaders/ProgramVariantSet.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/Tests/ShaderPassTestSupport.h"

// Every test starts on a logging device of the OpenGL kind, which fits the "opengl" subprograms in
// the shader texts. Tests that need other capabilities or another kind replace the device on the
// way.
class ShaderPassRuntimeTest : public ShaderPassTest
{
protected:
    void SetUp() override
    {
        ShaderPassTest::SetUp();
        MakeLoggingDevice(kGfxRendererOpenGL);
    }
    ParsedShaderPtr BuildShader(const std::string& properties, const std::string& passes)
    {
        // The name Pass/Test appears in the warnings expected below. With one subshader and
        // Fallback Off, an unsupported pass leaves nothing to use and the build answers null.
        return Build("Shader \"Pass/Test\" { Properties { " + properties + " } SubShader { " + passes +
                     " } Fallback Off }");
    }
    static ShaderPass& PassOf(const ParsedShader& parsed, size_t i = 0) { return *parsed.GetSubShader(0).GetPass(i); }
};

// A known LightMode tag decides the mode; an unknown one is reported and counts as Always. Without
// the tag, Lighting On gives Vertex and anything else Always. The option is found as a part of the
// tag's value: NoSoftVegetationHere contains it, Vegetation alone does not.
TEST_F(ShaderPassRuntimeTest, LightModesAndOptionsComeFromTheTagsIgnoringCase)
{
    struct Row
    {
        const char* pass;
        int lightMode;
        int options;
        const char* error;
    };
    const Row rows[] = {
        {"Pass { Tags { \"LightMode\" = \"forwardbase\" } }", kLightModeForwardBase, 0, nullptr},
        {"Pass { Tags { \"LIGHTMODE\" = \"ShadowCaster\" } }", kLightModeShadowCaster, 0, nullptr},
        {"Pass { Tags { \"LightMode\" = \"ForwardBaseX\" } }", kLightModeAlways, 0, "Invalid lightMode: ForwardBaseX"},
        {"Pass { Lighting On }", kLightModeVertex, 0, nullptr},
        {"Pass { Lighting Off }", kLightModeAlways, 0, nullptr},
        {"Pass { Tags { \"RequireOptions\" = \"softvegetation\" } }", kLightModeAlways, kRequireOptionSoftVegetation,
         nullptr},
        {"Pass { Lighting On Tags { \"RequireOptions\" = \"NoSoftVegetationHere\" } }", kLightModeVertex,
         kRequireOptionSoftVegetation, nullptr},
        {"Pass { Tags { \"RequireOptions\" = \"Vegetation\" } }", kLightModeAlways, 0, nullptr},
    };
    for (const Row& row : rows)
    {
        // Lines of the row before would otherwise be counted below.
        GfxLog::Lines().clear();
        ParsedShaderPtr parsed = BuildShader("", row.pass);
        ASSERT_TRUE(parsed) << row.pass;
        const int word = PassOf(*parsed).GetLightModeWord();
        // The mode sits in the upper 16 bits and the options in the lower 16, so a lit pass that
        // requires soft vegetation holds kLightModeVertex above and kRequireOptionSoftVegetation
        // below.
        EXPECT_EQ(word >> 16, row.lightMode) << row.pass;
        EXPECT_EQ(word & 0xFFFF, row.options) << row.pass;
        // Works the mode out again and reports a bad tag again, so it has to run before the count
        // of 2 is checked. The result is the mode alone, without the options, as the rows with an
        // option show.
        EXPECT_EQ(PassOf(*parsed).ComputeLightModeAndOptions(), row.lightMode);
        if (row.error)
            EXPECT_EQ(GfxLog::CountContaining(row.error), 2) << row.pass; // at construction and on asking again
        else
            EXPECT_EQ(GfxLog::CountContaining("Invalid lightMode"), 0) << row.pass;
    }
}

TEST_F(ShaderPassRuntimeTest, TheFixedFunctionPipelineReadsTheChannelsItsStagesNeed)
{
    const std::string properties = "_Sphere (\"S\", 2D) = \"white\" { TexGen SphereMap } "
                                   "_Object (\"O\", 2D) = \"white\" { TexGen ObjectLinear } "
                                   "_Eye (\"E\", 2D) = \"white\" { TexGen EyeLinear } "
                                   "_CubeR (\"C\", Cube) = \"white\" { TexGen CubeReflect } "
                                   "_CubeN (\"N\", Cube) = \"white\" { TexGen CubeNormal } "
                                   "_Plain (\"P\", 2D) = \"white\" {}";
    struct Row
    {
        const char* pass;
        // Bit n stands for source n: 0 the vertex, 1 the normal, 2 the colour, 3 and 4 the two
        // texture coordinates, 5 the tangent. So 9 is vertex plus first coordinate, and 0x11 is
        // vertex plus second coordinate.
        uint32_t sources;
        // Targets 1, 2 and 3 are vertex, colour and normal, 4 is the coordinate for all stages,
        // and 5 onward are the stages themselves. A source of -1 means that the target is not
        // bound.
        std::vector<std::pair<int, int>> bindings; // target, source
    };
    // Sphere and cube generation need the normal, object generation just the vertex. In the fourth
    // row all three stages get source 3, the generating _Eye and the undeclared _Missing included,
    // while in the binding-block row _Eye stays unbound. In the last row 0x29 is vertex, the
    // block's texcoord and the program's tangent.
    const Row rows[] = {
        {"Pass { Lighting Off SetTexture [_Sphere] }", 3, {{1, 0}, {3, 1}}},
        {"Pass { SetTexture [_CubeR] SetTexture [_CubeN] }", 3, {{1, 0}, {3, 1}}},
        {"Pass { SetTexture [_Object] }", 1, {{1, 0}, {5, -1}}},
        {"Pass { SetTexture [_Eye] SetTexture [_Plain] SetTexture [_Missing] }", 9, {{5, 3}, {6, 3}, {7, 3}}},
        {"Pass { Lighting On ColorMaterial AmbientAndDiffuse }", 7, {{1, 0}, {2, 2}, {3, 1}}},
        // A binding block with the all-stages target: each stage without
        // generation gets that source; the all-stages binding goes.
        {"Pass { BindChannels { Bind \"vertex\", vertex Bind \"texcoord1\", texcoord } "
         "SetTexture [_Plain] SetTexture [_Eye] SetTexture [_Plain] }",
         0x11,
         {{1, 0}, {4, -1}, {5, 4}, {6, -1}, {7, 4}}},
        // A fragment program's textures are walked as stages.
        {"Pass { Program \"fp\" { SubProgram \"opengl \" { SetTexture 0 [_Sphere] 2D 0 SetTexture 1 [_Plain] 2D 1 "
         "\"!!ARBfp1.0\" } } }",
         0xB,
         {{1, 0}, {3, 1}, {6, 3}}},
        // With a vertex program the all-stages binding goes; the program's
        // own inputs join through the program flags.
        {"Pass { BindChannels { Bind \"texcoord\", texcoord } Program \"vp\" { SubProgram \"opengl \" { "
         "Bind \"vertex\" Vertex Bind \"tangent\" TexCoord2 \"!!ARBvp1.0\" } } }",
         0x29,
         {{1, 0}, {4, -1}}},
    };
    for (const Row& row : rows)
    {
        ParsedShaderPtr parsed = BuildShader(properties, row.pass);
        ASSERT_TRUE(parsed) << row.pass << "\n" << PlainLog();
        ShaderPass& pass = PassOf(*parsed);
        // The subshader has one pass, so its union equals that pass's own sources.
        EXPECT_EQ(parsed->GetSubShader(0).GetChannelUnion(), row.sources) << row.pass;
        // The second call meets assignments that are already worked out, with the all-stages
        // binding gone, and still has to give the same mask.
        EXPECT_EQ(pass.GetChannels(parsed->GetDefaultProperties()), row.sources) << row.pass; // asked again
        for (const auto& binding : row.bindings)
            EXPECT_EQ(pass.GetChannelAssigns().GetChannel(binding.first), binding.second)
                << row.pass << " target " << binding.first;
    }
}

TEST_F(ShaderPassRuntimeTest, ASharedCoordinateSourceReachesStagesWhoseTexturesAreOnlyInTheGlobalSheet)
{
    // Engine-wide textures (a halo's falloff, a flare atlas) are set in the
    // global sheet and declared by no material: their stages still read the
    // shared source unless they generate coordinates.
    PropertySheet& global = GetGlobalProperties();
    // Creating the entry is enough for the texture to be found; no texture object is set. The
    // second entry differs from the first by its generation mode.
    global.GetOrCreateTexEnv(ShaderPropertyName("_GlobalPlain"));
    global.GetOrCreateTexEnv(ShaderPropertyName("_GlobalEye")).SetTexGen(kTexGenEyeLinear);
    ParsedShaderPtr parsed = BuildShader("", "Pass { BindChannels { Bind \"vertex\", vertex Bind \"texcoord1\", "
                                             "texcoord } SetTexture [_GlobalPlain] SetTexture [_GlobalEye] "
                                             "SetTexture [_Nowhere] SetTexture [_GlobalPlain] }");
    ASSERT_TRUE(parsed) << PlainLog();
    ShaderPass& pass = PassOf(*parsed);
    EXPECT_EQ(pass.GetChannels(parsed->GetDefaultProperties()), 0x11u);
    // Stages 0 to 3 are targets 5 to 8. Both _GlobalPlain stages take source 4, _GlobalEye
    // generates its coordinates, and _Nowhere is in no sheet and stays unbound. Target 4 is empty
    // once its source has been handed to the stages.
    const std::pair<int, int> bindings[] = {{1, 0}, {4, -1}, {5, 4}, {6, -1}, {7, -1}, {8, 4}}; // target, source
    for (const auto& binding : bindings)
        EXPECT_EQ(pass.GetChannelAssigns().GetChannel(binding.first), binding.second) << "target " << binding.first;
}

namespace
{
// Answers every request for combiners with an empty handle, which the support check takes as a
// refusal.
class NoCombinersDevice final : public LoggingGfxDevice
{
public:
    NoCombinersDevice() : LoggingGfxDevice(kGfxRendererOpenGL) {}
    TextureCombinersHandle CreateTextureCombiners(int, const ShaderLabTexEnv*, const PropertySheet*, bool,
                                                  bool) override
    {
        Log("CreateTextureCombiners refused");
        return TextureCombinersHandle();
    }
};
} // namespace

// The support check runs during the build and creates the combiners there, also for a pass without
// any texture stage, whose count is then 0.
TEST_F(ShaderPassRuntimeTest, TheSupportCheckMakesTheCombinersOnceWithTheirFlags)
{
    struct Row
    {
        const char* pass;
        // The text holds the number of stages and two flags. In the rows below the first flag is 1
        // with lighting, with a colour material, with a bound colour and with a vertex program;
        // the second is 1 with separate specular.
        const char* combiners;
    };
    const Row rows[] = {
        {"Pass { SetTexture [_A] SetTexture [_B] }", "count=2 0 0"},
        {"Pass { Lighting On SeparateSpecular On }", "count=0 1 1"},
        {"Pass { ColorMaterial Emission }", "count=0 1 0"},
        {"Pass { BindChannels { Bind \"color\", color } }", "count=0 1 0"},
        {"Pass { Program \"vp\" { SubProgram \"opengl \" { \"!!ARBvp1.0\" } } }", "count=0 1 0"},
    };
    for (const Row& row : rows)
    {
        // Cleared before the build, because the call looked for is made while building.
        m_Device->ClearLog();
        ParsedShaderPtr parsed = BuildShader("", row.pass);
        ASSERT_TRUE(parsed) << row.pass;
        const std::vector<std::string> log = Log();
        ASSERT_EQ(CountLines(log, "CreateTextureCombiners"), 1) << JoinLines(log);
        EXPECT_EQ(CountLines(log, row.combiners), 1) << row.pass << "\n" << JoinLines(log);
        // Asking again keeps the handle.
        EXPECT_TRUE(PassOf(*parsed).IsSupported(nullptr));
        // The log has not been cleared since the build, so a second creation would make this 2.
        EXPECT_EQ(CountLines(Log(), "CreateTextureCombiners"), 1);
    }

    // A device that makes no combiners: the pass is unsupported.
    DestroyGfxDevice();
    // MakeLoggingDevice makes the plain logging kind, so this device is put in by hand. m_Device
    // has to change along with it, or Log() would go on reading the destroyed one.
    SetGfxDevice(m_Device = KAVIO_NEW(NoCombinersDevice, kMemGfxDevice));
    GfxLog::Listen();
    EXPECT_FALSE(BuildShader("", "Pass { Name \"P\" }"));
    EXPECT_NE(PlainLog().find("WARNING: Shader Unsupported: 'Pass/Test' - Invalid texture combiner\n"),
              std::string::npos)
        << PlainLog();

    // Without a fixed-function pipeline a pass needs vertex and fragment
    // programs.
    MakeLoggingDevice(kGfxRendererOpenGL);
    // Set after the device is made, since making it resets the capability record.
    gGraphicsCaps.hasFixedFunction = false;
    GfxLog::Listen();
    // The pass has a vertex program but no fragment program, and that is already enough for the
    // refusal.
    EXPECT_FALSE(BuildShader("", "Pass { Name \"P\" Program \"vp\" { SubProgram \"opengl \" { \"!!ARBvp1.0\" } } }"));
    EXPECT_NE(PlainLog().find("WARNING: Shader Unsupported: 'Pass/Test' - Pass 'P' has no shader programs "
                              "(Fixed-Function not supported)\n"),
              std::string::npos)
        << PlainLog();
}

// Applying answers the vertex channel bindings to draw with: the pass's own for a fixed-function
// pass, and those of the chosen vertex program variant when there is a vertex program.
TEST_F(ShaderPassRuntimeTest, ApplyingBindsTheCombinersOnlyWithoutAFragmentProgram)
{
    ParsedShaderPtr fixed = BuildShader("", "Pass { SetTexture [_A] }");
    ParsedShaderPtr programmed = BuildShader("", "Pass { Program \"vp\" { SubProgram \"opengl \" { \"!!ARBvp1.0\" } } "
                                                 "Program \"fp\" { SubProgram \"opengl \" { \"!!ARBfp1.0\" } } }");
    ASSERT_TRUE(fixed && programmed);
    m_Device->ClearLog();
    const VertexChannelBindings* channels = PassOf(*fixed).ApplyPass(0, nullptr, nullptr);
    EXPECT_EQ(channels, &PassOf(*fixed).GetChannelAssigns());
    EXPECT_EQ(CountLines(Log(), "SetTextureCombinersOnRenderThread #"), 1) << JoinLines(Log());
    m_Device->ClearLog();
    channels = PassOf(*programmed).ApplyPass(0, nullptr, nullptr);
    ASSERT_TRUE(channels);
    EXPECT_EQ(channels, &PassOf(*programmed).GetProgram(kShaderVertex)->GetVariant(0)->m_ChannelAssigns);
    // The shorter text would also match the render thread form of the call seen above, so neither
    // form may appear.
    EXPECT_EQ(CountLines(Log(), "SetTextureCombiners"), 0) << JoinLines(Log());
    EXPECT_EQ(CountLines(Log(), "SetShaders [0] ["), 1) << JoinLines(Log());
}

namespace
{
// The pool: textures it makes and the calls it received.
class FakeRenderTextures final : public RenderTextureInterface
{
public:
    bool IsEnabled() override { return enabled; }
    Texture* GetTempBuffer(int width, int height, int depthFormat, int colorFormat, int flags, int readWrite,
                           int antiAliasing) override
    {
        // The fake keeps each texture until it is destroyed itself, even after a release, so a
        // released texture can still be named and its number is not used again.
        textures.push_back(std::make_unique<PassTestTexture>(2, width, height));
        calls.push_back("GetTempBuffer " + std::to_string(width) + " " + std::to_string(height) + " " +
                        std::to_string(depthFormat) + " " + std::to_string(colorFormat) + " " + std::to_string(flags) +
                        " " + std::to_string(readWrite) + " " + std::to_string(antiAliasing));
        return textures.back().get();
    }
    // Just noted down. The texture is not handed out again, so every request shows up as a new
    // number.
    void ReleaseTempBuffer(Texture* texture) override { calls.push_back("Release " + Name(texture)); }
    void GrabFromCurrentTarget(Texture* texture, int x, int y, int width, int height) override
    {
        calls.push_back("Grab " + Name(texture) + " " + std::to_string(x) + " " + std::to_string(y) + " " +
                        std::to_string(width) + " " + std::to_string(height));
    }
    void CorrectVerticalTexelSize(Texture* texture, bool positive) override
    {
        calls.push_back("CorrectVerticalTexelSize " + Name(texture) + " " + std::to_string(positive));
    }
    // A width of 0, the starting value, stands for having no active render texture. The outputs
    // are written in either case; the answer tells whether they count.
    bool GetActiveRenderTextureSize(int& width, int& height) override
    {
        width = activeWidth;
        height = activeHeight;
        return activeWidth > 0;
    }
    // The name is the position in creation order, so "#0" is the first texture made. A texture
    // from elsewhere, or null, gives "?".
    std::string Name(Texture* texture) const
    {
        for (size_t i = 0; i < textures.size(); ++i)
            if (textures[i].get() == texture)
                return "#" + std::to_string(i);
        return "?";
    }

    bool enabled = true;
    int activeWidth = 0;
    int activeHeight = 0;
    std::vector<std::unique_ptr<PassTestTexture>> textures;
    std::vector<std::string> calls;
};

// Hands out whatever view the test has set. Switching rendering off makes it answer that no camera
// is active, though the view is still copied.
class FakeCamera final : public CameraInterface
{
public:
    bool GetCurrentCameraView(CurrentCameraView& out) override
    {
        out = view;
        return rendering;
    }
    CurrentCameraView view;
    bool rendering = true;
};
} // namespace

// Four grab passes run in one frame, two with a name and two without. The second named pass finds
// its texture already copied and makes no call, while each unnamed pass copies again and first
// gives back the texture of the one before.
TEST_F(ShaderPassRuntimeTest, GrabPassesCopyANamedTextureOncePerFrameAndTheUnnamedOneEveryTime)
{
    FakeRenderTextures pool;
    FakeCamera camera;
    camera.view.screenViewportRect = Rectf(5, 6, 99.5f, 50.4f);
    // The edges are rounded, not the size. Horizontally 10.4 becomes 10 and 10.4 + 30.2 = 40.6
    // becomes 41, so the width is 31, where rounding 30.2 would give 30. Vertically 20.6 becomes
    // 21 and 61.1 becomes 61, so the height is 40.
    camera.view.pixelRect = Rectf(10.4f, 20.6f, 30.2f, 40.5f);
    camera.view.projection.SetScale(Vector3f(2, 3, 4));
    SetRenderTextureInterface(&pool);
    SetCameraInterface(&camera);
    // Set before the build, because the support check of a grab pass needs it.
    gGraphicsCaps.npotRT = 1;

    ParsedShaderPtr parsed =
        BuildShader("", "GrabPass { \"_Named\" } GrabPass { \"_Named\" } GrabPass { } GrabPass { }");
    ASSERT_TRUE(parsed) << PlainLog();
    // A grab pass draws nothing and so has no channel bindings to answer.
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(PassOf(*parsed, i).ApplyPass(0, nullptr, nullptr), nullptr);
    const std::vector<std::string> expected = {
        // The size is the viewport's, rounded; the copy is the pixel
        // rectangle made integral.
        "GetTempBuffer 100 50 2 7 0 0 1", "Grab #0 10 21 31 40", "CorrectVerticalTexelSize #0 0",
        "GetTempBuffer 100 50 2 7 0 0 1", "Grab #1 10 21 31 40", "CorrectVerticalTexelSize #1 0",
        "Release #1", "GetTempBuffer 100 50 2 7 0 0 1", "Grab #2 10 21 31 40", "CorrectVerticalTexelSize #2 0",
    };
    EXPECT_EQ(pool.calls, expected);

    // Bound as global textures, coordinates generated from the eye through
    // the camera's projection into 0..1 (y up on the OpenGL conventions).
    const PropertySheet& global = GetGlobalProperties();
    const TexEnv* named = global.GetTexEnv(ShaderPropertyName("_Named"));
    const TexEnv* unnamed = global.GetTexEnv(ShaderPropertyName("_GrabTexture"));
    ASSERT_TRUE(named && unnamed);
    // The unnamed texture is the latest copy, #2; #1 went back to the pool when the fourth pass
    // was applied.
    EXPECT_EQ(named->m_Texture, pool.textures[0].get());
    EXPECT_EQ(unnamed->m_Texture, pool.textures[2].get());
    EXPECT_EQ(unnamed->m_TexGen, kTexGenEyeLinear);
    EXPECT_FALSE(unnamed->m_IdentityMatrix);
    // The translation is in the last four entries. Each projection scale is halved and moved by a
    // half, which takes -1..1 to 0..1: the scales 2, 3 and 4 become 1, 1.5 and 2.
    const float expectedMatrix[16] = {1, 0, 0, 0, 0, 1.5f, 0, 0, 0, 0, 2, 0, 0.5f, 0.5f, 0.5f, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(unnamed->m_Matrix.m_Data[i], expectedMatrix[i]) << i;

    // After the camera: everything back to the pool; the next frame copies anew.
    pool.calls.clear();
    // Ends the frame for the grabbed textures. #1 is absent from the expected calls because it has
    // already been released, and a texture must not go back twice.
    ReleaseGrabTextures();
    EXPECT_EQ(pool.calls, (std::vector<std::string>{"Release #2", "Release #0"}));
    pool.calls.clear();
    // HDR changes the colour format, the fourth number of the request, from 7 to 9.
    camera.view.hdr = true;
    pool.activeWidth = 64;
    pool.activeHeight = 32;
    // The named texture is requested again, since the release above also ended its once-per-frame
    // record.
    PassOf(*parsed, 0).ApplyPass(0, nullptr, nullptr);
    ASSERT_FALSE(pool.calls.empty());
    EXPECT_EQ(pool.calls[0], "GetTempBuffer 64 32 2 9 0 0 1"); // the active target's size, HDR
    // Forgotten, not released.
    pool.calls.clear();
    // Drops the record of the texture just grabbed without telling the pool, so the release that
    // follows has nothing to give back.
    ResetGrabTextures();
    ReleaseGrabTextures();
    EXPECT_TRUE(pool.calls.empty());

    // No camera: nothing is grabbed.
    camera.rendering = false;
    PassOf(*parsed, 2).ApplyPass(0, nullptr, nullptr);
    EXPECT_TRUE(pool.calls.empty());

    // On the Direct3D conventions the y scale is negative.
    MakeLoggingDevice(kGfxRendererD3D9);
    camera.rendering = true;
    PassOf(*parsed, 2).ApplyPass(0, nullptr, nullptr);
    // The projection's y scale of 3 is halved as before, and the result changes its sign.
    EXPECT_EQ(global.GetTexEnv(ShaderPropertyName("_GrabTexture"))->m_Matrix.m_Data[5], -1.5f);
    parsed.reset();
    // The pool and the camera are locals of this test, so both interfaces are cleared before they
    // go out of scope.
    SetRenderTextureInterface(nullptr);
    SetCameraInterface(nullptr);
}

// Support needs three things at once: an enabled render texture owner, a nonzero npotRT and the
// grab pass capability. After the first row, each row takes one of them away.
TEST_F(ShaderPassRuntimeTest, GrabPassesNeedRenderTexturesAndTheCapabilities)
{
    FakeRenderTextures pool;
    ShaderParseGrabPass node;
    node.textureName = "_Grabbed";
    // Made directly from a parse node, without a parsed form to own it, so the test has to release
    // it at the end.
    ShaderPass* pass = ShaderPass::CreateGrabPass(node);
    EXPECT_EQ(pass->GetKind(), kShaderPassGrab);
    EXPECT_EQ(pass->GetGrabTextureName(), ShaderPropertyName("_Grabbed").m_ID);
    struct Row
    {
        bool enabled;
        int npotRT;
        bool hasGrabPass;
        bool supported;
    };
    for (const Row& row : {Row{true, 1, true, true}, Row{false, 1, true, false}, Row{true, 0, true, false},
                           Row{true, 2, false, false}})
    {
        pool.enabled = row.enabled;
        SetRenderTextureInterface(&pool);
        gGraphicsCaps.npotRT = row.npotRT;
        gGraphicsCaps.hasGrabPass = row.hasGrabPass;
        EXPECT_EQ(pass->IsSupported(nullptr), row.supported);
    }
    // The null owner has no render textures.
    SetRenderTextureInterface(nullptr);
    // The last row left hasGrabPass off. With both capabilities on again, the missing render
    // textures are the one reason left for the refusal.
    gGraphicsCaps.npotRT = 1;
    gGraphicsCaps.hasGrabPass = true;
    EXPECT_FALSE(pass->IsSupported(nullptr));
    pass->Release();
}

// The program hash covers the values the pass's programs read, here _Tint and _Cutoff, together
// with the keyword set. Sheets that agree on those hash alike even if they differ elsewhere.
TEST_F(ShaderPassRuntimeTest, TheHashesFollowTheValuesTheyCover)
{
    ParsedShaderPtr parsed = BuildShader("", "Pass { Program \"vp\" { SubProgram \"opengl \" { Vector 0 [_Tint] "
                                             "\"!!ARBvp1.0\" } } Program \"fp\" { SubProgram \"opengl \" { "
                                             "Float 0 [_Cutoff] \"!!ARBfp1.0\" } } }");
    ASSERT_TRUE(parsed);
    ShaderPass& pass = PassOf(*parsed);
    PropertySheetPtr a = MakeSheet();
    PropertySheetPtr b = MakeSheet();
    for (PropertySheet* sheet : {a.get(), b.get()})
    {
        sheet->SetVector(ShaderPropertyName("_Tint"), Vector4f(1, 2, 3, 4));
        sheet->SetFloat(ShaderPropertyName("_Cutoff"), 0.5f);
    }
    // No program reads this property, so the hash of b still has to equal that of a, although the
    // sheets differ.
    b->SetFloat(ShaderPropertyName("_Unused"), 9);
    const uint32_t hashA = pass.HashProgramParameters(a.get(), ShaderKeywordSet(0));
    EXPECT_EQ(pass.HashProgramParameters(b.get(), ShaderKeywordSet(0)), hashA);
    EXPECT_NE(pass.HashProgramParameters(a.get(), ShaderKeywordSet(2)), hashA);
    // This one is read by the fragment program, so the hash has to change. The new value also
    // serves the last comparison of the test.
    b->SetFloat(ShaderPropertyName("_Cutoff"), 0.75f);
    EXPECT_NE(pass.HashProgramParameters(b.get(), ShaderKeywordSet(0)), hashA);

    dynamic_array<int> ids(kMemTempAlloc);
    // With no properties to cover, the hash is 0 and not the hash of an empty buffer.
    EXPECT_EQ(HashFloatProperties(ids, a.get()), 0u);
    ids.push_back(ShaderPropertyName("_Cutoff").m_ID);
    const float half = 0.5f;
    // For one property the hash runs over the four bytes of its float value, with a fixed seed.
    // The name's ID is not part of it, so the expected value can be computed from 0.5 alone.
    EXPECT_EQ(HashFloatProperties(ids, a.get()), MurmurHash2A(&half, 4, 0x9747B28C));
    EXPECT_NE(HashFloatProperties(ids, b.get()), HashFloatProperties(ids, a.get()));
}
