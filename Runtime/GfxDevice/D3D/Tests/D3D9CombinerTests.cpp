// The combiner shader texts and stage states, typed by hand from the
// combiner words; every generated text assembles.

#include <gtest/gtest.h>

#include "PlatformLayers/Direct3D/D3DXAssembler.h"
#include "Runtime/GfxDevice/D3D/D3D9Combiners.h"

namespace
{
// Operation, operand A (register, modifier), operand B, scale.
uint32_t Word(uint32_t op, uint32_t aReg, uint32_t aMod, uint32_t bReg, uint32_t bMod, uint32_t scale = 1)
{
    // Scale goes in bits 24 and up, operand A in bits 16 to 23, the operation in bits 8 to 15 and
    // operand B in bits 0 to 7. Word(1, kTexture, 0, kPrimary, 0) gives 0x01010103; a modifier of
    // 2 on kConstant makes the operand 2 | (2 << 2) = 0x0A.
    return (scale << 24) | ((aReg | (aMod << 2)) << 16) | (op << 8) | (bReg | (bMod << 2));
}
// A register must fit in two bits, because Word places the modifier directly above it.
enum
{
    kPrevious = 0,
    kTexture = 1,
    kConstant = 2,
    kPrimary = 3
};

// Fails the test itself when the assembler reports a message, so the log shows the message next to
// the shader text that caused it.
bool Assembles(const std::string& text)
{
    ID3DXBuffer* shader = nullptr;
    ID3DXBuffer* errors = nullptr;
    const HRESULT hr = D3DXAssembleShader(text.c_str(), uint32_t(text.size()), nullptr, nullptr, 0, &shader, &errors);
    // The message buffer is checked apart from the result code, so a message fails the test even
    // if assembly succeeds.
    if (errors)
    {
        ADD_FAILURE() << static_cast<const char*>(errors->GetBufferPointer()) << "\n" << text;
        errors->Release();
    }
    if (shader)
        shader->Release();
    return !D3DFailed(hr);
}
} // namespace

TEST(D3D9CombinerTest, GeneratedTexts)
{
    const uint32_t modulate = Word(1, kTexture, 0, kPrimary, 0);
    const struct Case
    {
        const char* name;
        int count;
        // One combiner word per stage; entries past count are zero from the aggregate
        // initialisation. In the dot3 case the alpha word is 0 and the expected text has no
        // separate alpha instruction, as dp3 writes all of r0.
        uint32_t color[4], alpha[4];
        bool vertexColor;
        const char* text;
    } cases[] = {
        {"modulate with vertex colours", 1, {modulate}, {modulate}, true,
         "ps_1_1\ntex t0\nmul r0.rgb, t0, v0\n+mul r0.a, t0, v0\n"},
        {"modulate with the constant colour", 1, {modulate}, {modulate}, false,
         "ps_1_1\ntex t0\nmul r0.rgb, t0, c4\n+mul r0.a, t0, c4\n"},
        {"add signed saturates the doubled stage before it", 2,
         {Word(1, kTexture, 0, kPrimary, 0, 2), Word(3, kTexture, 0, kPrevious, 0)},
         {modulate, Word(0, kTexture, 0, 0, 0)}, true,
         "ps_1_1\ntex t0\ntex t1\nmul_x2_sat r0.rgb, t0, v0\n+mul r0.a, t0, v0\nadd r0.rgb, t1, r0_bias\n"
         "+mov r0.a, t1\n"},
        {"one minus a constant goes through r1", 3,
         {Word(0, kTexture, 0, 0, 0), Word(1, kPrevious, 0, kTexture, 1), Word(1, kPrevious, 0, kConstant, 2)},
         {Word(0, kTexture, 0, 0, 0), Word(0, kPrevious, 0, 0, 0), Word(0, kPrevious, 0, 0, 0)}, true,
         "ps_1_1\ntex t0\ntex t1\ntex t2\nmov r0.rgb, t0\n+mov r0.a, t0\nmul r0.rgb, r0, t1.a\n+mov r0.a, r0\n"
         "mov_sat r1.rgb, c2\nmul r0.rgb, r0, 1-r1\n+mov r0.a, r0\n"},
        {"interpolation by the previous result, as the stage states do", 2,
         {Word(0, kTexture, 0, 0, 0), Word(5, kTexture, 0, kConstant, 0)},
         {Word(0, kTexture, 0, 0, 0), Word(0, kPrevious, 0, 0, 0)}, true,
         "ps_1_1\ntex t0\ntex t1\nmov r0.rgb, t0\n+mov r0.a, t0\nlrp r0.rgb, r0, t1, c1\n+mov r0.a, r0\n"},
        {"dot3 into colour and alpha", 1, {Word(7, kTexture, 0, kPrimary, 0)}, {0}, true,
         "ps_1_1\ntex t0\ndp3 r0, t0_bx2, v0_bx2\n"},
    };
    for (const Case& c : cases)
    {
        // The last argument is off for the whole table; the final check of this test turns it on.
        const std::string text = BuildCombinerShaderText(c.count, c.color, c.alpha, c.vertexColor, false);
        EXPECT_EQ(text, c.text) << c.name;
        EXPECT_TRUE(Assembles(text)) << c.name;
    }
    // Five stages are more than the four a Case can hold, so they need their own array. The
    // expected answer is an empty string, not a shortened shader.
    const uint32_t five[5] = {modulate, modulate, modulate, modulate, modulate};
    EXPECT_EQ(BuildCombinerShaderText(5, five, five, true, false), "");
    // With the last flag set, v1 is added after the final stage, to the colour only; alpha keeps
    // the stage's result.
    EXPECT_EQ(BuildCombinerShaderText(1, five, five, true, true),
              "ps_1_1\ntex t0\nmul r0.rgb, t0, v0\n+mul r0.a, t0, v0\nadd r0.rgb, r0, v1\n");
}

TEST(D3D9CombinerTest, StageStates)
{
    // Every capability bit set, so a refusal with this mask comes from the word itself.
    const uint32_t allOps = 0xFFFFFFFFu;
    // These outputs are reused by every call, so each successful translation is asserted before
    // its values are read.
    uint32_t op, a1, a2, a0;
    ASSERT_TRUE(TranslateCombiner(Word(1, kTexture, 0, kPrimary, 0, 2), false, false, allOps, op, a1, a2, a0));
    EXPECT_EQ(op, uint32_t(D3DTOP_MODULATE2X));
    EXPECT_EQ(a1, uint32_t(D3DTA_TEXTURE));
    EXPECT_EQ(a2, uint32_t(D3DTA_TFACTOR)); // no vertex colours: the primary colour is the texture factor
    EXPECT_EQ(a0, uint32_t(D3DTA_CURRENT));
    // One minus alpha: complement and replicate; the alpha channel drops the replicate.
    ASSERT_TRUE(TranslateCombiner(Word(0, kConstant, 3, 0, 0), false, true, allOps, op, a1, a2, a0));
    EXPECT_EQ(a1, uint32_t(D3DTA_TFACTOR | D3DTA_COMPLEMENT | D3DTA_ALPHAREPLICATE));
    // A single-operand word still fills the second argument, with a copy of the first.
    EXPECT_EQ(a2, a1);
    ASSERT_TRUE(TranslateCombiner(Word(0, kConstant, 3, 0, 0), true, true, allOps, op, a1, a2, a0));
    EXPECT_EQ(a1, uint32_t(D3DTA_TFACTOR | D3DTA_COMPLEMENT));
    // Unsupported scales, missing caps; a three-operand lerp.
    EXPECT_FALSE(TranslateCombiner(Word(4, kTexture, 0, kPrevious, 0, 2), false, true, allOps, op, a1, a2, a0));
    // The capability bit of an operation is its value minus one: D3DTOP_MODULATE is 4, so this
    // clears bit 3 and leaves the others set.
    EXPECT_FALSE(TranslateCombiner(Word(1, kTexture, 0, kPrevious, 0), false, true, ~(1u << (D3DTOP_MODULATE - 1)),
                                   op, a1, a2, a0));
    // Bit 0x80 of the operation byte marks a three-operand word, and its low bits name the third
    // register: 0x80 | 2 = 0x82, so the word is 0x01018200.
    const uint32_t lerp = (1u << 24) | (kTexture << 16) | ((0x80u | kConstant) << 8) | kPrevious;
    ASSERT_TRUE(TranslateCombiner(lerp, false, true, allOps, op, a1, a2, a0));
    EXPECT_EQ(op, uint32_t(D3DTOP_LERP));
    // The interpolation factor arrives in argument 0 and uses the constant's alpha, even though
    // the word gives it no modifier.
    EXPECT_EQ(a0, uint32_t(D3DTA_TFACTOR | D3DTA_ALPHAREPLICATE));
    EXPECT_EQ(a1, uint32_t(D3DTA_TEXTURE));
    EXPECT_EQ(a2, uint32_t(D3DTA_CURRENT));
}
