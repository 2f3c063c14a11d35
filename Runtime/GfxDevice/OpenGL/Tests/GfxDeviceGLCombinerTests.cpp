// The fixed-function texture combiners on Mesa: stages made from a pass's
// texture-stage records, their textures and constant colours taken from a
// property sheet, and the frame they give computed from the combiner
// formulas; a per-renderer property block's texture in place of the
// sheet's for one draw; and the stages the device refuses to make.

#include <algorithm>

#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/ShaderLabTexEnv.h"
#include "Runtime/GfxDevice/OpenGL/Tests/GLSceneSupport.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderPropertyName.h"
#include "Runtime/Shaders/SheetPropertyAccess.h"
#include "Runtime/Textures/TextureFormat.h"

namespace
{
// Combiner words: sources 0 previous, 1 texture, 2 constant, 3 primary;
// operands 0 colour, 1 alpha; the scale in the top byte.
constexpr uint32_t CombinerWord(int operation, int sourceA, int operandA, int sourceB, int operandB, int scale)
{
    return uint32_t(scale) << 24 | uint32_t(operandA) << 18 | uint32_t(sourceA) << 16 | uint32_t(operation) << 8 |
           uint32_t(operandB) << 2 | uint32_t(sourceB);
}
// Three-source form: source C in bits 0-1 of the operation byte, its operand
// (0 alpha) in bits 3-4, the operation (0 interpolate, 3 modulate-subtract)
// in bits 5-6.
constexpr int ThreeSource(int operation, int sourceC) { return 0x80 | operation << 5 | sourceC; }

// Texels of the 2 x 2 texture, bottom row first, and the vertex colour.
const uint8_t kTexels[4][4] = {{200, 100, 40, 255}, {20, 240, 160, 128}, {255, 255, 0, 64}, {90, 30, 220, 0}};
const float kPrimary[4] = {0.5f, 1.0f, 0.25f, 1.0f};
const float kTint[4] = {0.1f, 0.05f, 0.2f, 0.75f};

class GLCombinerTest : public GLDeviceTest
{
protected:
    void SetUp() override
    {
        GLDeviceTest::SetUp();
        m_Caps = gGraphicsCaps;
        InitializeShaderPropertyGlobals();
        InstallSheetPropertyAccess();
        std::vector<uint8_t> data;
        for (const auto& texel : kTexels)
            data.insert(data.end(), texel, texel + 4);
        Device().UploadTexture2D(m_Texture, kTexDim2D, data.data(), int(data.size()), 2, 2, kTexFormatRGBA32, 1, 1,
                                 0, 0, 0);
        Device().SetTextureParams(m_Texture, kTexDim2D, 0, 1, 1, false, 0);
        m_Sheet.SetTextureFromId(ShaderPropertyName("_MainTex"), m_Texture, 2, 2, 0.5f, 0.5f, 1, 1);
        m_Sheet.SetVector(ShaderPropertyName("_Tint"), Vector4f(kTint[0], kTint[1], kTint[2], kTint[3]));
    }
    void TearDown() override
    {
        if (m_Device)
            Device().DeleteTexture(m_Texture);
        SetGpuProgramPropertyAccess(nullptr);
        CleanupShaderPropertyGlobals();
        gGraphicsCaps = m_Caps;
        GLDeviceTest::TearDown();
    }

    ShaderLabTexEnv Stage(uint32_t colorWord, uint32_t alphaWord, bool tint)
    {
        ShaderLabTexEnv stage;
        stage.textureName = ShaderPropertyName("_MainTex").m_ID;
        stage.colorCombiner = colorWord;
        stage.alphaCombiner = alphaWord;
        if (tint)
        {
            stage.constantColor.name = ShaderPropertyName("_Tint").m_ID;
            stage.hasConstantColor = true;
        }
        return stage;
    }

    // A quad over the window, texture coordinates 0..1, the vertex colour
    // kPrimary, with the combiners bound and then, as a renderer gives it
    // after its pass, the property block when there is one.
    GLFrame DrawQuad(TextureCombinersHandle combiners, const MaterialPropertyBlock* block = nullptr)
    {
        ClearTo(0, 0, 0, 0);
        Device().SetProjectionMatrix(Matrix4x4f::identity);
        Device().SetViewMatrix(Matrix4x4f::identity.GetPtr());
        Device().SetWorldMatrix(Matrix4x4f::identity.GetPtr());
        SetOpaqueState(Device());
        Device().SetFFLighting(false, false, kColorMatDisabled);
        Device().SetTextureCombiners(combiners, &m_Sheet);
        if (block)
            Device().SetMaterialProperties(*block);
        Device().ImmediateBegin(kPrimitiveQuads);
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const auto& corner : corners)
        {
            Device().ImmediateColor(kPrimary[0], kPrimary[1], kPrimary[2], kPrimary[3]);
            Device().ImmediateTexCoordAll((corner[0] + 1) / 2, (corner[1] + 1) / 2, 0);
            Device().ImmediateVertex(corner[0], corner[1], 0);
        }
        Device().ImmediateEnd();
        return ReadGLFrame(kSize, kSize);
    }

    // Each quadrant's centre shows its texel times the colour, the texel's
    // alpha (nearest sampling), within 1 of 255.
    static void ExpectTexelsTimes(const GLFrame& frame, const uint8_t (*texels)[4], const float color[3],
                                  const char* what)
    {
        for (int texel = 0; texel < 4; ++texel)
        {
            int want[4];
            for (int ch = 0; ch < 3; ++ch)
                want[ch] = int(std::lround(texels[texel][ch] * color[ch]));
            want[3] = texels[texel][3];
            const int x = (texel % 2) * kSize / 2 + kSize / 4, y = (texel / 2) * kSize / 2 + kSize / 4;
            EXPECT_TRUE(PixelNear(frame, x, y, want[0], want[1], want[2], want[3], 1)) << what << ", texel " << texel;
        }
    }

    TextureID m_Texture{7100};
    PropertySheet m_Sheet;
    GraphicsCaps m_Caps;
};

// What the second stage does with the first stage's result (texture x
// primary colour, the texture's alpha), the texel and the tint; all in 0..1.
struct SecondStageCase
{
    const char* name;
    uint32_t colorWord;
    uint32_t alphaWord;
    void (*expected)(const float previous[4], const float texel[4], float out[4]);
};

const SecondStageCase kSecondStages[] = {
    {"(previous + tint) x 2, alpha previous", CombinerWord(2, 0, 0, 2, 0, 2), CombinerWord(0, 0, 1, 0, 0, 1),
     [](const float p[4], const float*, float out[4]) {
         for (int c = 0; c < 3; ++c)
             out[c] = std::min(1.0f, (p[c] + kTint[c]) * 2);
         out[3] = p[3];
     }},
    {"texture lerp previous by the tint's alpha, alpha tint x texture",
     CombinerWord(ThreeSource(0, 2), 1, 0, 0, 0, 1), CombinerWord(1, 2, 1, 1, 1, 1),
     [](const float p[4], const float* t, float out[4]) {
         for (int c = 0; c < 3; ++c)
             out[c] = t[c] * kTint[3] + p[c] * (1 - kTint[3]);
         out[3] = kTint[3] * t[3];
     }},
    {"previous - tint, alpha one minus texture alpha", CombinerWord(4, 0, 0, 2, 0, 1), CombinerWord(0, 1, 3, 0, 0, 1),
     [](const float p[4], const float* t, float out[4]) {
         for (int c = 0; c < 3; ++c)
             out[c] = std::max(0.0f, p[c] - kTint[c]);
         out[3] = 1 - t[3];
     }},
};

class GLCombinerFrameTest : public GLCombinerTest, public ::testing::WithParamInterface<SecondStageCase>
{
};
} // namespace

// Stage 0 modulates the texture by the vertex colour; stage 1 applies the
// case's formula with the sheet's tint. Each quadrant's centre shows its
// texel through both formulas (nearest sampling), within 2 of 255.
TEST_P(GLCombinerFrameTest, TwoStagesGiveTheCombinerFormulas)
{
    const SecondStageCase& c = GetParam();
    const ShaderLabTexEnv stages[2] = {Stage(CombinerWord(1, 1, 0, 3, 0, 1), CombinerWord(0, 1, 1, 0, 0, 1), false),
                                       Stage(c.colorWord, c.alphaWord, true)};
    TextureCombinersHandle combiners = Device().CreateTextureCombiners(2, stages, &m_Sheet, true, false);
    ASSERT_TRUE(combiners.IsValid());
    const GLFrame frame = DrawQuad(combiners);
    for (int texel = 0; texel < 4; ++texel)
    {
        float t[4], previous[4], out[4];
        for (int ch = 0; ch < 4; ++ch)
            t[ch] = kTexels[texel][ch] / 255.0f;
        for (int ch = 0; ch < 3; ++ch)
            previous[ch] = t[ch] * kPrimary[ch];
        previous[3] = t[3];
        c.expected(previous, t, out);
        const int x = (texel % 2) * kSize / 2 + kSize / 4, y = (texel / 2) * kSize / 2 + kSize / 4;
        EXPECT_TRUE(PixelNear(frame, x, y, int(std::lround(out[0] * 255)), int(std::lround(out[1] * 255)),
                              int(std::lround(out[2] * 255)), int(std::lround(out[3] * 255)), 2))
            << c.name << ", texel " << texel;
    }
    Device().DeleteTextureCombiners(combiners);
    EXPECT_FALSE(combiners.IsValid());
}

INSTANTIATE_TEST_SUITE_P(SecondStages, GLCombinerFrameTest, ::testing::ValuesIn(kSecondStages));

// A renderer's property block gives the stage's texture by the name the
// stage samples (the way a sprite gives its sheet): that draw shows the
// block's texels times the vertex colour, within 1 of 255, and the next
// draw without the block shows the sheet's texture again; the sheet keeps
// its own. A block texture of a name no stage samples changes nothing.
TEST_F(GLCombinerTest, ABlockTextureReplacesTheSheetsTextureForOneDraw)
{
    const uint8_t blockTexels[4][4] = {{30, 220, 90, 255}, {250, 10, 120, 200}, {60, 60, 250, 100}, {180, 140, 20, 30}};
    const TextureID blockTexture(7102);
    std::vector<uint8_t> data;
    for (const auto& texel : blockTexels)
        data.insert(data.end(), texel, texel + 4);
    Device().UploadTexture2D(blockTexture, kTexDim2D, data.data(), int(data.size()), 2, 2, kTexFormatRGBA32, 1, 1, 0,
                             0, 0);
    Device().SetTextureParams(blockTexture, kTexDim2D, 0, 1, 1, false, 0);
    const ShaderLabTexEnv modulate = Stage(CombinerWord(1, 1, 0, 3, 0, 1), CombinerWord(0, 1, 1, 0, 0, 1), false);
    TextureCombinersHandle combiners = Device().CreateTextureCombiners(1, &modulate, &m_Sheet, true, false);
    ASSERT_TRUE(combiners.IsValid());

    MaterialPropertyBlock block;
    block.SetTexture(ShaderPropertyName("_MainTex"), kTexDim2D, blockTexture);
    ExpectTexelsTimes(DrawQuad(combiners, &block), blockTexels, kPrimary, "with the block");
    ExpectTexelsTimes(DrawQuad(combiners), kTexels, kPrimary, "the next draw without it");
    EXPECT_EQ(m_Sheet.GetTexEnv(ShaderPropertyName("_MainTex"))->m_TextureID, m_Texture);

    MaterialPropertyBlock elsewhere;
    elsewhere.SetTexture(ShaderPropertyName("_DetailTex"), kTexDim2D, blockTexture);
    ExpectTexelsTimes(DrawQuad(combiners, &elsewhere), kTexels, kPrimary, "with a block of another name");

    Device().DeleteTextureCombiners(combiners);
    Device().DeleteTexture(blockTexture);
}

// A stage's constant colour comes from the block for one draw too: the
// whole colour by its name, or one channel by a float of that channel's
// name; the next draw without the block takes the sheet's again.
TEST_F(GLCombinerTest, ABlockColourReplacesAStagesConstantColourForOneDraw)
{
    ShaderLabTexEnv byColor = Stage(CombinerWord(1, 1, 0, 2, 0, 1), CombinerWord(0, 1, 1, 0, 0, 1), true);
    ShaderLabTexEnv byChannels = byColor;
    byChannels.constantColor.name = -1;
    const float fixed[4] = {0.25f, 0.5f, 1.0f, 1.0f};
    for (int c = 0; c < 4; ++c)
        byChannels.constantColor.channels[c].val = fixed[c];
    byChannels.constantColor.channels[1].name = ShaderPropertyName("_Green").m_ID;
    m_Sheet.SetFloat(ShaderPropertyName("_Green"), 0.5f);
    const float blockTint[4] = {0.8f, 0.4f, 0.6f, 1.0f};

    for (const ShaderLabTexEnv& stage : {byColor, byChannels})
    {
        const bool whole = stage.constantColor.name != -1;
        TextureCombinersHandle combiners = Device().CreateTextureCombiners(1, &stage, &m_Sheet, true, false);
        ASSERT_TRUE(combiners.IsValid());
        MaterialPropertyBlock block;
        if (whole)
            block.SetVector(ShaderPropertyName("_Tint"), Vector4f(blockTint[0], blockTint[1], blockTint[2], blockTint[3]));
        else
            block.SetFloat(ShaderPropertyName("_Green"), blockTint[1]);
        const float withBlock[3] = {whole ? blockTint[0] : fixed[0], blockTint[1], whole ? blockTint[2] : fixed[2]};
        const float* without = whole ? kTint : fixed;
        ExpectTexelsTimes(DrawQuad(combiners, &block), kTexels, withBlock, whole ? "the colour's block" : "the channel's block");
        ExpectTexelsTimes(DrawQuad(combiners), kTexels, without, whole ? "the colour's sheet" : "the channel's sheet");
        Device().DeleteTextureCombiners(combiners);
    }
}

// A combiner binds each unit only when something changed: the same
// combiners with the same sheet again send no combiner words.
TEST_F(GLCombinerTest, BindingTheSameCombinersAgainSendsNoCombinerWords)
{
    const ShaderLabTexEnv stages[1] = {Stage(CombinerWord(1, 1, 0, 3, 0, 1), CombinerWord(0, 1, 1, 0, 0, 1), true)};
    TextureCombinersHandle combiners = Device().CreateTextureCombiners(1, stages, &m_Sheet, true, false);
    ASSERT_TRUE(combiners.IsValid());
    Device().SetTextureCombiners(combiners, &m_Sheet);
    ResetGLCallCounts();
    Device().SetTextureCombiners(combiners, &m_Sheet);
    EXPECT_EQ(GLCalls(kGLEntry_TexEnvi), 0) << GLCallNames();
    EXPECT_EQ(GLCalls(kGLEntry_BindTexture), 0) << GLCallNames();
    Device().DeleteTextureCombiners(combiners);
}

// Refused: more stages than units; a modulate-subtract stage where only the
// four-operand extension exists (modulate-add is made there); a stage whose
// sheet texture is 3D without 3D textures.
TEST_F(GLCombinerTest, CombinersTheDeviceCannotRunAreNotMade)
{
    const ShaderLabTexEnv plain = Stage(ShaderLabTexEnv::kDefaultColorCombiner, ShaderLabTexEnv::kDefaultAlphaCombiner,
                                        false);
    std::vector<ShaderLabTexEnv> many(size_t(gGraphicsCaps.maxTexUnits) + 1, plain);
    EXPECT_FALSE(Device().CreateTextureCombiners(int(many.size()), many.data(), &m_Sheet, false, false).IsValid());

    gGraphicsCaps.gl.hasTextureEnvCombine3ATI = false;
    gGraphicsCaps.gl.hasTextureEnvCombine3NV = true;
    const ShaderLabTexEnv subtract = Stage(CombinerWord(ThreeSource(3, 2), 1, 0, 0, 0, 1), 0, false);
    const ShaderLabTexEnv add = Stage(CombinerWord(ThreeSource(1, 2), 1, 0, 0, 0, 1), 0, false);
    EXPECT_FALSE(Device().IsCombinerSupported(subtract));
    EXPECT_FALSE(Device().CreateTextureCombiners(1, &subtract, &m_Sheet, false, false).IsValid());
    TextureCombinersHandle made = Device().CreateTextureCombiners(1, &add, &m_Sheet, false, false);
    EXPECT_TRUE(made.IsValid());
    Device().DeleteTextureCombiners(made);

    TexEnv& volumeEnv = m_Sheet.GetOrCreateTexEnv(ShaderPropertyName("_Volume"));
    volumeEnv.m_TextureDimension = kTexDim3D;
    volumeEnv.m_TextureID = volumeEnv.m_EffectiveTextureID = TextureID(7101);
    ShaderLabTexEnv volume = plain;
    volume.textureName = ShaderPropertyName("_Volume").m_ID;
    gGraphicsCaps.has3DTextures = false;
    EXPECT_FALSE(Device().CreateTextureCombiners(1, &volume, &m_Sheet, false, false).IsValid());
    // Without a sheet the texture is not looked at.
    made = Device().CreateTextureCombiners(1, &volume, nullptr, false, false);
    EXPECT_TRUE(made.IsValid());
    Device().DeleteTextureCombiners(made);
}
