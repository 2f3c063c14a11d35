// The fog variants' text patches and constants, against texts typed by hand.

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/D3D/D3D9FogPatching.h"

// Runs the fog patchers on short shader texts and compares the whole result, so a change in line
// order, spacing or line ends fails here. The vertex patch sends the position's z to o9, the pixel
// patch reads it as v9.x and blends, and the register and constant tests cover the values that
// blend reads.
TEST(D3D9FogPatchingTest, VertexFogCopiesThePositionZ)
{
    std::string zForm = "vs_3_0\ndcl_position v0\ndcl_position o0\ndp4 o0.x, v0, c0\ndp4 o0.z, v0, c2\nmov o1, v0\n";
    ASSERT_TRUE(PatchVertexShaderFog(zForm));
    EXPECT_EQ(zForm, "vs_3_0\ndcl_fog o9\ndcl_position v0\ndcl_position o0\ndp4 o0.x, v0, c0\ndp4 o0.z, v0, c2\n"
                     "dp4 o9, v0, c2\nmov o1, v0\n");
    // With no separate z write, the source of the whole-position move is read again as r0.z. The
    // added lines end in a bare \n even in a \r\n text, and the unterminated last line gets its \n
    // before the new one follows.
    std::string whole = "vs_3_0\r\ndcl_position o0\r\nmov o0, r0";
    ASSERT_TRUE(PatchVertexShaderFog(whole));
    EXPECT_EQ(whole, "vs_3_0\r\ndcl_fog o9\ndcl_position o0\r\nmov o0, r0\nmov o9, r0.z\n");
    // o9 is taken; no position write; not shader model 3.
    std::string taken = "vs_3_0\ndcl_texcoord o9\nmov o0, r0\n";
    std::string noPosition = "vs_3_0\nmov o1, r0\n";
    std::string model2 = "vs_2_0\nmov oPos, r0\n";
    EXPECT_FALSE(PatchVertexShaderFog(taken));
    EXPECT_FALSE(PatchVertexShaderFog(noPosition));
    // True here means nothing had to be done: the text stays as it was.
    EXPECT_TRUE(PatchVertexShaderFog(model2));
    EXPECT_EQ(model2, "vs_2_0\nmov oPos, r0\n");
}

TEST(D3D9FogPatchingTest, PixelFogMixesByTheModesFactor)
{
    const std::string source = "ps_3_0\ndcl_texcoord0 v0\nmov oC0, v0";
    struct Case
    {
        FogMode mode;
        const char* tail;
    } cases[] = {
        {FogMode::kFogLinear, "mad_sat r31.x, c14.z, v9.x, c14.w\nlrp r30.rgb, r31.x, r30, c13\nmov oC0, r30\n"},
        {FogMode::kFogExp, "mul r31.x, c14.y, v9.x\nexp_sat r31.x, -r31.x\nlrp r30.rgb, r31.x, r30, c13\n"
                           "mov oC0, r30\n"},
        {FogMode::kFogExp2, "mul r31.x, c14.x, v9.x\nmul r31.x, r31.x, r31.x\nexp_sat r31.x, -r31.x\n"
                            "lrp r30.rgb, r31.x, r30, c13\nmov oC0, r30\n"},
    };
    for (const Case& c : cases)
    {
        std::string text = source;
        ASSERT_TRUE(PatchPixelShaderFog(text, c.mode, 13, 14));
        EXPECT_EQ(text, std::string("ps_3_0\ndcl_fog v9.x\ndcl_texcoord0 v0\nmov r30, v0\n") + c.tail);
    }
    std::string v9 = "ps_3_0\ndcl_texcoord9 v9\nmov oC0, v9\n";
    EXPECT_FALSE(PatchPixelShaderFog(v9, FogMode::kFogLinear, 0, 1));
    std::string oneLine = "ps_3_0";
    EXPECT_FALSE(PatchPixelShaderFog(oneLine, FogMode::kFogLinear, 0, 1));
}

TEST(D3D9FogPatchingTest, FogRegistersFollowTheParametersAndDefinitions)
{
    const std::string text = "ps_3_0\ndef c12, 0, 1, 0.5, 2\ndef c3, 1, 1, 1, 1\nmov oC0, c12\n";
    EXPECT_EQ(FindFogRegister(7, text), 13);  // colour c13, parameters c14
    EXPECT_EQ(FindFogRegister(20, text), 21);
    EXPECT_EQ(FindFogRegister(-1, "ps_3_0\nmov oC0, v0\n"), 0);
    // Registers past the file are refused, never written.
    EXPECT_EQ(FindFogRegister(-1, "ps_3_0\ndef c300, 0, 0, 0, 0\n"), -1);
    EXPECT_EQ(FindFogRegister(254, "ps_3_0\n"), -1);
    // The result is the first of two neighbouring registers: 253 gives c254 and c255, while 254
    // would need c256.
    EXPECT_EQ(FindFogRegister(253, "ps_3_0\n"), 254);
    EXPECT_EQ(FindMaxDeclaredRegister("vs_3_0\ndcl_texcoord3  o4\ndcl_color o2\n", 'o'), 4);
}

TEST(D3D9FogPatchingTest, FogConstants)
{
    GfxFogParams fog;
    fog.color = ColorRGBA(0.25f, 0.5f, 0.75f, 1);
    fog.density = 2;
    fog.start = 10;
    fog.end = 30;
    float color[4], params[4];
    ComputeFogConstants(fog, FogMode::kFogLinear, color, params);
    // exp_sat raises 2, not e, to its operand, so density is scaled by 1/sqrt(ln 2) for the
    // squared mode and 1/ln 2 for the plain one.
    EXPECT_FLOAT_EQ(params[0], 2 * 1.2011224f);
    EXPECT_FLOAT_EQ(params[1], 2 * 1.442695f);
    // At depth 20 these give -20/20 + 30/20 = 0.5, half fog.
    EXPECT_FLOAT_EQ(params[2], -1.0f / 20);
    EXPECT_FLOAT_EQ(params[3], 30.0f / 20);
    EXPECT_EQ(color[2], 0.75f);
    // An empty range would divide by zero; both terms become 0 instead.
    fog.end = fog.start;
    ComputeFogConstants(fog, FogMode::kFogLinear, color, params);
    EXPECT_EQ(params[2], 0.0f);
    EXPECT_EQ(params[3], 0.0f);
    // The range is valid again, so the zeros below come from the mode alone.
    fog.end = 30;
    ComputeFogConstants(fog, FogMode::kFogExp, color, params);
    EXPECT_EQ(params[2], 0.0f);
    EXPECT_EQ(params[3], 0.0f);
}
