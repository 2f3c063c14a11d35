// A pass's fixed-function state: the four descriptions resolved against a
// sheet, the per-key state cache, the blend support check, the stencil
// switch and fog choice, and the combiner words of program-based devices.

#include <gtest/gtest.h>

#include <climits>
#include <limits>

#include "Runtime/GfxDevice/ShaderLabTexEnv.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Runtime/Shaders/Tests/ShaderPassTestSupport.h"

// Every test starts on a logging device of the OpenGL kind, so shader text is built for that
// renderer and the calls a pass makes can be read back as log lines. A test that changes
// capabilities makes a further device, which also resets the capability record.
class ShaderPassStateTest : public ShaderPassTest
{
protected:
    void SetUp() override
    {
        // The base part comes first: it installs the program factory, the sheet access and the
        // property globals that building and applying a pass rely on.
        ShaderPassTest::SetUp();
        MakeLoggingDevice(kGfxRendererOpenGL);
    }
    // The first pass of a one-pass shader whose pass body is given.
    ParsedShaderPtr BuildPass(const std::string& properties, const std::string& body)
    {
        // The shader name and the pass name recur word for word in the warning that the blend
        // capability test expects, so a change here has to be made there too. With Fallback Off
        // and a single subshader, an unsupported pass makes the build answer null.
        return Build("Shader \"State/Test\" { Properties { " + properties + " } SubShader { Pass { Name \"P\" " + body +
                     " } } Fallback Off }");
    }
    // The reference points into the parsed form, so the caller has to keep its ParsedShaderPtr
    // alive as long as it uses the pass.
    static ShaderPass& FirstPass(const ParsedShader& parsed) { return *parsed.GetSubShader(0).GetPass(0); }
};

// Each state that names a property drops the fraction of the sheet's value and then keeps it
// within the state's own range: 12.7 becomes 12 and then 10 for a blend factor, -3 becomes 0, and
// 9.5 becomes 9 and then 8 for the alpha test.
TEST_F(ShaderPassStateTest, PropertyValuesAreTruncatedAndClampedIntoTheirRanges)
{
    ParsedShaderPtr parsed =
        BuildPass("", "Blend [_Src] [_Dst], [_SrcA] [_DstA] BlendOp [_Op], [_OpA] ColorMask [_Mask] "
                      "AlphaTest [_Func] 0 AlphaToMask [_A2M] ZWrite [_ZW] ZTest [_ZT] Cull [_Cull] "
                      "Offset [_Slope], [_Bias]");
    ASSERT_TRUE(parsed);
    const ShaderPass& pass = FirstPass(*parsed);
    struct Row
    {
        const char* name;
        float value;
        // A pointer to the field lets one table both fill the sheet and check the result. The
        // write mask and alpha to mask are compared as unsigned values, outside the table.
        int GfxBlendState::*blendField;
        int expected;
    };
    PropertySheetPtr sheet = MakeSheet();
    const Row rows[] = {
        {"_Src", 12.7f, &GfxBlendState::srcBlend, 10},     {"_Dst", -3.0f, &GfxBlendState::dstBlend, 0},
        {"_SrcA", 5.9f, &GfxBlendState::srcBlendAlpha, 5}, {"_DstA", -0.9f, &GfxBlendState::dstBlendAlpha, 0},
        {"_Op", 25.0f, &GfxBlendState::blendOp, 20},       {"_OpA", 1e30f, &GfxBlendState::blendOpAlpha, 20},
        {"_Func", 9.5f, &GfxBlendState::alphaTest, 8},
    };
    for (const Row& row : rows)
        sheet->SetFloat(ShaderPropertyName(row.name), row.value);
    sheet->SetFloat(ShaderPropertyName("_Mask"), 31);
    // Truncated first, 0.25 would read as 0 and switch the state off. The expected 1 shows that
    // on/off states are tested against 0 directly, and the -1 for ZWrite likewise counts as on.
    sheet->SetFloat(ShaderPropertyName("_A2M"), 0.25f);
    sheet->SetFloat(ShaderPropertyName("_ZW"), -1);
    // Rounding would give 4 here; the expected 3 pins truncation. The cull value 7 lies past the
    // modes and ends at kCullBack.
    sheet->SetFloat(ShaderPropertyName("_ZT"), 3.99f);
    sheet->SetFloat(ShaderPropertyName("_Cull"), 7);
    sheet->SetFloat(ShaderPropertyName("_Bias"), -2.75f);
    // The slope keeps its fraction because it stays a float, while the bias given above becomes an
    // integer: -2.75 turns into -2, toward zero.
    sheet->SetFloat(ShaderPropertyName("_Slope"), 1.5f);

    // Resolving reads the sheet at the moment of the call and leaves the pass as it is, so the
    // same pass can be resolved again further down after the sheet has changed.
    const GfxBlendState blend = pass.ResolveBlendState(sheet.get());
    for (const Row& row : rows)
        EXPECT_EQ(blend.*row.blendField, row.expected) << row.name;
    EXPECT_EQ(blend.renderTargetWriteMask, 15u);
    EXPECT_EQ(blend.alphaToMask, 1u); // any value but 0
    const GfxDepthState depth = pass.ResolveDepthState(sheet.get());
    EXPECT_EQ(depth.depthWrite, 1u);
    EXPECT_EQ(depth.depthFunc, 3);
    const GfxRasterState raster = pass.ResolveRasterState(sheet.get());
    EXPECT_EQ(raster.cullMode, CullMode::kCullBack);
    EXPECT_EQ(raster.depthBias, -2); // truncated, not clamped
    EXPECT_EQ(raster.slopeScaledDepthBias, 1.5f);
    // NaN reads as 0; a bias past the int range saturates.
    sheet->SetFloat(ShaderPropertyName("_Src"), std::numeric_limits<float>::quiet_NaN());
    // A float beyond the int range has no defined conversion in C++, so the limit has to be
    // applied before the cast; -1e20 then gives INT_MIN.
    sheet->SetFloat(ShaderPropertyName("_Bias"), -1e20f);
    EXPECT_EQ(pass.ResolveBlendState(sheet.get()).srcBlend, 0);
    EXPECT_EQ(pass.ResolveRasterState(sheet.get()).depthBias, INT_MIN);
}

// A block without Front or Back in its keywords describes the face that is drawn: the back face
// under Cull Front, the front face under Cull Back and Cull Off. The other face keeps the
// defaults.
TEST_F(ShaderPassStateTest, StencilFacesFollowTheBlocksAndTheCullMode)
{
    struct Row
    {
        const char* body;
        int enabled;
        int front[4]; // comparison, pass, fail, depth fail
        int back[4];
        int readMask, writeMask;
    };
    // Comparisons here are Less 2, Equal 3, Greater 5 and Always 8; operations are Keep 0, Zero 1,
    // Replace 2 and IncrWrap 6. Masks keep their low eight bits: 511 gives 255 and 256 gives 0,
    // where a clamp would give 255. In the last row the pass operation is 0 although PassFront
    // asks for Invert, so the plain block replaces the whole front block and not just the
    // comparison.
    const Row rows[] = {
        // The defaults written out: still off.
        {"Stencil { Comp Always Pass Keep }", 0, {8, 0, 0, 0}, {8, 0, 0, 0}, 255, 255},
        {"Cull Front Stencil { Pass Replace }", 1, {8, 0, 0, 0}, {8, 2, 0, 0}, 255, 255},
        {"Cull Back Stencil { Pass Replace }", 1, {8, 2, 0, 0}, {8, 0, 0, 0}, 255, 255},
        {"Cull Off Stencil { Comp Equal Fail Zero }", 1, {3, 0, 1, 0}, {8, 0, 0, 0}, 255, 255},
        {"Stencil { CompBack Less ZFailBack IncrWrap ReadMask 511 WriteMask 256 }", 1, {8, 0, 0, 0}, {2, 0, 0, 6},
         255, 0},
        // The front block given, the both-faces block replaces it.
        {"Stencil { Comp Greater CompFront Less PassFront Invert }", 1, {5, 0, 0, 0}, {8, 0, 0, 0}, 255, 255},
    };
    for (const Row& row : rows)
    {
        ParsedShaderPtr parsed = BuildPass("", row.body);
        ASSERT_TRUE(parsed) << row.body;
        const ShaderPass& pass = FirstPass(*parsed);
        // The bodies name no properties, so a null sheet is enough. The cull mode has to come from
        // the same pass, because it decides which face the plain block goes to.
        const GfxStencilState stencil =
            pass.ResolveStencilState(nullptr, pass.ResolveRasterState(nullptr).cullMode);
        EXPECT_EQ(stencil.stencilEnable, row.enabled) << row.body;
        // The order has to match the Row arrays: comparison, pass, fail, depth fail.
        const int front[4] = {stencil.stencilFuncFront, stencil.stencilPassOpFront, stencil.stencilFailOpFront,
                              stencil.stencilZFailOpFront};
        const int back[4] = {stencil.stencilFuncBack, stencil.stencilPassOpBack, stencil.stencilFailOpBack,
                             stencil.stencilZFailOpBack};
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ(front[i], row.front[i]) << row.body << " front " << i;
            EXPECT_EQ(back[i], row.back[i]) << row.body << " back " << i;
        }
        EXPECT_EQ(stencil.readMask, row.readMask) << row.body;
        EXPECT_EQ(stencil.writeMask, row.writeMask) << row.body;
        // The cache's key-0 entry holds the same description.
        EXPECT_TRUE(GfxStateEquals(pass.GetDeviceStates()[0].stencil->sourceState, stencil)) << row.body;
    }
}

// A ZTest read from a declared float is made once per key; one read from an
// undeclared (global) property is re-keyed by hashing its value at every use.
TEST_F(ShaderPassStateTest, DeclaredStatePropertiesCachePerKeyUndeclaredOnesRekeyByValue)
{
    // Being listed under Properties is what makes _ZT declared. Its default of 4 shows up in none
    // of the cached states below, since those are made from the sheets handed in or from the
    // global one.
    ParsedShaderPtr declared = BuildPass("_ZT (\"ZTest\", Float) = 4", "ZTest [_ZT]");
    ASSERT_TRUE(declared);
    ShaderPass& cached = FirstPass(*declared);
    EXPECT_FALSE(cached.StateDependsOnMaterial());
    ASSERT_EQ(cached.GetStateProperties().size(), 1u);
    EXPECT_EQ(declared->GetStateProperties().size(), 1u);
    PropertySheetPtr material = MakeSheet();
    material->SetFloat(ShaderPropertyName("_ZT"), 8);
    // Makes the entry for key 7 while the sheet holds 8. The later change to 2 must not reach it,
    // so applying with key 7 still finds a depth function of 8.
    declared->PrepareStateForKey(7, material.get());
    material->SetFloat(ShaderPropertyName("_ZT"), 2); // the key's states stay as made
    m_Device->ClearLog();
    cached.ApplyPass(7, material.get(), nullptr);
    // Two entries: key 0 from the construction and key 7 from the preparation. Applying added
    // none.
    ASSERT_EQ(cached.GetDeviceStates().size(), 2u);
    EXPECT_EQ(cached.GetDeviceStates()[1].depth->sourceState.depthFunc, 8);
    // Key 0 was made from the global sheet, which lacks _ZT.
    EXPECT_EQ(cached.GetDeviceStates()[0].depth->sourceState.depthFunc, 0);
    // Answers the first SetDepthState line since the last ClearLog, or an empty string when there
    // is none, so the log has to be cleared before each application that is compared.
    const auto depthLine = [&]() {
        for (const std::string& line : Log())
            if (line.rfind("SetDepthState", 0) == 0)
                return line;
        return std::string();
    };
    const std::string appliedKey7 = depthLine();
    m_Device->ClearLog();
    cached.ApplyPass(12345, material.get(), nullptr); // an unknown key uses key 0
    EXPECT_NE(depthLine(), appliedKey7);
    EXPECT_EQ(cached.GetDeviceStates().size(), 2u);

    ParsedShaderPtr undeclared = BuildPass("", "ZTest [_GlobalZTest]");
    ASSERT_TRUE(undeclared);
    ShaderPass& rekeyed = FirstPass(*undeclared);
    EXPECT_TRUE(rekeyed.StateDependsOnMaterial());
    PropertySheet& global = GetGlobalProperties();
    global.SetFloat(ShaderPropertyName("_GlobalZTest"), 3);
    // With no sheet passed, the value comes from the global one. Key 0 already has its entry from
    // construction, so the value 3 adds a second, and the value 5 a third.
    rekeyed.ApplyPass(0, nullptr, nullptr);
    ASSERT_EQ(rekeyed.GetDeviceStates().size(), 2u);
    EXPECT_EQ(rekeyed.GetDeviceStates()[1].depth->sourceState.depthFunc, 3);
    global.SetFloat(ShaderPropertyName("_GlobalZTest"), 5);
    rekeyed.ApplyPass(0, nullptr, nullptr);
    ASSERT_EQ(rekeyed.GetDeviceStates().size(), 3u);
    EXPECT_EQ(rekeyed.GetDeviceStates()[2].depth->sourceState.depthFunc, 5);
    global.SetFloat(ShaderPropertyName("_GlobalZTest"), 3);
    rekeyed.ApplyPass(0, nullptr, nullptr);
    EXPECT_EQ(rekeyed.GetDeviceStates().size(), 3u); // the value's entry again
}

// A pass that says nothing about fog follows the scene's mode, while one with its own mode keeps
// it whatever the scene says: Mode Off stays off under scene mode 2, and Mode Exp stays on under
// scene mode 0.
TEST_F(ShaderPassStateTest, TheStencilSwitchAndTheFogModeChooseTheirCalls)
{
    ParsedShaderPtr sceneFog = BuildPass("", "Stencil { Ref 3 Pass Replace }");
    ParsedShaderPtr fogOff = BuildPass("", "Fog { Mode Off }");
    ParsedShaderPtr ownFog = BuildPass("", "Fog { Mode Exp Color (1, 0, 0, 1) Density 0.5 Range 2, 8 }");
    // The rows below hold plain pointers into these three, so they are checked before the table is
    // made.
    ASSERT_TRUE(sceneFog && fogOff && ownFog);
    struct Row
    {
        ParsedShader* shader;
        int sceneFogMode;
        bool stencilOn;
        const char* fogLine;
    };
    // A fog line lists the mode, the four colour components, the two range ends and the density,
    // so Mode Exp with red, range 2 to 8 and density 0.5 reads "EnableFog 2 1 0 0 1 2 8 0.5".
    const Row rows[] = {
        {sceneFog.get(), 0, true, "DisableFog"},
        {sceneFog.get(), 3, false, "EnableFog 3 0 0 0 0 0 0 0"}, // the fog properties are unset: zeros
        {fogOff.get(), 2, true, "DisableFog"},
        {ownFog.get(), 0, false, "EnableFog 2 1 0 0 1 2 8 0.5"},
    };
    for (const Row& row : rows)
    {
        // Both globals are read when the pass is applied, not when it is built: the first two rows
        // use the same shader and get different calls.
        gSceneFogMode = row.sceneFogMode;
        gShaderStencilEnabled = row.stencilOn;
        m_Device->ClearLog();
        FirstPass(*row.shader).ApplyPass(0, nullptr, nullptr);
        const std::vector<std::string> log = Log();
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log[0], row.fogLine);
        // The switch alone decides. The third row's pass has no stencil block and still sets a
        // stencil state, while the second row's pass has one and sets none.
        EXPECT_EQ(CountLines(log, "SetStencilState"), row.stencilOn ? 1 : 0) << JoinLines(log);
        EXPECT_EQ(CountLines(log, "SetDepthState"), 1);
    }
}

TEST_F(ShaderPassStateTest, ConstantMaterialAndColourAreAppliedAsWrittenNamedOnesFromTheSheet)
{
    // All constant: evaluated once at construction, applied as written.
    ParsedShaderPtr constant = BuildPass(
        "", "Lighting On Material { Ambient (0.125, 0.25, 0.375, 1) Diffuse (1, 0.5, 0.25, 1) "
            "Specular (0.5, 0.5, 0.5, 1) Emission (0, 0.125, 0, 1) Shininess 0.75 } Color (0.25, 0.5, 0.75, 1)");
    // One component of the ambient and the colour name properties: every
    // application reads the sheet.
    ParsedShaderPtr named = BuildPass("_A (\"A\", Float) = 0.5 _C (\"C\", Color) = (1,1,1,1)",
                                      "Lighting On Material { Ambient ([_A], 0.25, 0.375, 1) Diffuse (1, 0.5, 0.25, 1) "
                                      "Shininess 0.75 } Color [_C]");
    ASSERT_TRUE(constant && named);
    m_Device->ClearLog();
    FirstPass(*constant).ApplyPass(0, nullptr, nullptr);
    // The parts are ambient, diffuse, specular, emission and shininess, in that order.
    const std::string material = "SetMaterial 0.125 0.25 0.375 1 | 1 0.5 0.25 1 | 0.5 0.5 0.5 1 | 0 0.125 0 1 | 0.75";
    EXPECT_EQ(CountLines(Log(), material), 1) << JoinLines(Log());
    EXPECT_EQ(CountLines(Log(), "SetColor 0.25 0.5 0.75 1"), 1) << JoinLines(Log());

    PropertySheetPtr sheet = MakeSheet();
    // Two rounds with different values show that nothing from the first application is kept. Both
    // values are exact in binary, so their printed text is exact as well.
    for (float a : {0.5f, 0.25f})
    {
        sheet->SetFloat(ShaderPropertyName("_A"), a);
        sheet->SetVector(ShaderPropertyName("_C"), Vector4f(a, 0, 1, 1));
        m_Device->ClearLog();
        FirstPass(*named).ApplyPass(0, sheet.get(), nullptr);
        const std::string value = a == 0.5f ? "0.5" : "0.25";
        // The searched text ends after the diffuse colour, because this material gives no specular
        // or emission.
        EXPECT_EQ(CountLines(Log(), "SetMaterial " + value + " 0.25 0.375 1 | 1 0.5 0.25 1 | "), 1) << JoinLines(Log());
        EXPECT_EQ(CountLines(Log(), "SetColor " + value + " 0 1 1"), 1) << JoinLines(Log());
    }
}

// Each configuration is built twice, without its capability and with it, so a row shows both that
// the check refuses and that this one flag is enough to pass.
TEST_F(ShaderPassStateTest, BlendConfigurationsNeedTheirCapabilities)
{
    struct Row
    {
        const char* blend;
        bool GraphicsCaps::*capability;
    };
    // SrcColor as the source factor and OneMinusDstColor as the destination factor both multiply a
    // side by its own colour. In the third row the alpha factors, Zero One, differ from the colour
    // factors, One One.
    const Row rows[] = {
        {"Blend SrcColor Zero", &GraphicsCaps::hasBlendSameSideColorFactors},
        {"Blend One OneMinusDstColor", &GraphicsCaps::hasBlendSameSideColorFactors},
        {"Blend One One, Zero One", &GraphicsCaps::hasSeparateAlphaBlend},
        {"BlendOp RevSub", &GraphicsCaps::hasBlendSub},
        {"BlendOp Max", &GraphicsCaps::hasBlendMinMax},
        {"BlendOp LogicalXor", &GraphicsCaps::hasBlendLogicOps},
    };
    const std::string message = "WARNING: Shader Unsupported: 'State/Test' - Pass 'P' shader state not supported\n";
    for (const Row& row : rows)
    {
        // A new device resets the capability record, so the flag switched on for the previous row
        // does not carry over. For the same reason the flag below is set after this call.
        MakeLoggingDevice(kGfxRendererOpenGL);
        // The plain log starts again, so the warning found below belongs to this row's build.
        GfxLog::Listen();
        EXPECT_FALSE(BuildPass("", row.blend)) << row.blend;
        EXPECT_NE(PlainLog().find(message), std::string::npos) << row.blend << "\n" << PlainLog();
        gGraphicsCaps.*row.capability = true;
        GfxLog::Listen();
        EXPECT_TRUE(BuildPass("", row.blend)) << row.blend;
        EXPECT_EQ(PlainLog().find("Unsupported"), std::string::npos) << row.blend;
    }
    // Other factors need nothing.
    MakeLoggingDevice(kGfxRendererOpenGL);
    EXPECT_TRUE(BuildPass("", "Blend SrcAlpha OneMinusSrcAlpha BlendOp Add"));
}

// The word's top byte is the scale. In 0x040B0402 the next byte, 0B, holds source 3 in its low two
// bits and modifier 2 above them, 04 is the operation, and 02 is the second source with no
// modifier.
TEST_F(ShaderPassStateTest, CombinerWordsDecodeIntoOperationsSourcesAndModifiers)
{
    struct Row
    {
        uint32_t word;
        bool signedAdd;
        int operation;
        int sources[3];
        int modifiers[3];
        int scale;
    };
    // From 0x80 up, the operation byte also holds a third source. Its modifier always has the bit
    // of value 1 set in these rows: 0x86 is source 2 with modifier 1, 0x89 is source 1 with
    // modifier 2, which becomes 3, and 0xA3 is source 3 with modifier 0, which becomes 1.
    const Row rows[] = {
        {0x01010000, true, 0, {1, 0, 0}, {0, 0, 0}, 1},   // the texture
        {0x01050004, true, 0, {1, 0, 0}, {1, 1, 0}, 1},   // the texture's alpha
        {0x02010103, true, 1, {1, 3, 0}, {0, 0, 0}, 2},   // texture * primary, double
        {0x040B0402, true, 4, {3, 2, 0}, {2, 0, 0}, 4},   // one minus primary - constant, quad
        {0x01018600, true, 5, {1, 0, 2}, {0, 0, 1}, 1},   // lerp by the constant
        {0x01018900, true, 5, {1, 0, 1}, {0, 0, 3}, 1},   // lerp by one minus the texture
        {0x0101A300, true, 8, {1, 0, 3}, {0, 0, 1}, 1},   // a * b + c
        {0x0101C300, true, 10, {1, 0, 3}, {0, 0, 1}, 1},  // a * b + - c
        {0x0101C300, false, 5, {1, 0, 3}, {0, 0, 1}, 1},  // without signed add
        {0x0101E300, true, 9, {1, 0, 3}, {0, 0, 1}, 1},   // a * b - c
    };
    for (const Row& row : rows)
    {
        // The flag matters to one operation of the table: 0x0101C300 decodes to 10 with signed add
        // and falls back to the lerp, 5, without it.
        const DecodedCombiner d = DecodeCombinerWord(row.word, row.signedAdd);
        EXPECT_EQ(d.operation, row.operation) << std::hex << row.word;
        EXPECT_EQ(d.scale, row.scale) << std::hex << row.word;
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(d.sources[i], row.sources[i]) << std::hex << row.word << " source " << i;
            EXPECT_EQ(d.modifiers[i], row.modifiers[i]) << std::hex << row.word << " modifier " << i;
        }
    }
}
