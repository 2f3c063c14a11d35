// The assembler against token streams typed by hand from the published
// format: a ps_1_1 combiner with a co-issued alpha half, a vs_2_0 light loop
// with relative addressing, a ps_3_0 fog tail; and the texts it refuses.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PlatformLayers/Direct3D/D3DXAssembler.h"

namespace
{
// Assembles one text and returns its token words, or an empty vector when no shader buffer comes
// back. The caller's error string is written only when the assembler returns an error buffer, so
// it otherwise keeps its old value.
std::vector<uint32_t> Assemble(const std::string& text, std::string* error = nullptr)
{
    ID3DXBuffer* shader = nullptr;
    ID3DXBuffer* errors = nullptr;
    const HRESULT hr = D3DXAssembleShader(text.c_str(), uint32_t(text.size()), nullptr, nullptr,
                                          D3DXSHADER_SKIPVALIDATION, &shader, &errors);
    std::vector<uint32_t> tokens;
    if (shader)
    {
        const uint32_t* words = static_cast<const uint32_t*>(shader->GetBufferPointer());
        // The buffer size is in bytes, so dividing by 4 gives the word count. The words are copied
        // out before Release, since the pointer belongs to the buffer.
        tokens.assign(words, words + shader->GetBufferSize() / 4);
        shader->Release();
    }
    if (errors)
    {
        if (error)
            *error = static_cast<const char*>(errors->GetBufferPointer());
        errors->Release();
    }
    // Runs for every text assembled here: a failing result that still yields tokens, or a success
    // that yields none, fails the calling test.
    EXPECT_EQ(D3DFailed(hr), tokens.empty());
    return tokens;
}
} // namespace

// The two halves of the pair differ in the instruction word, 0x00000005 against 0x40000005, and in
// the write mask: 7 for rgb, 8 for alpha. In ps_1_1 the instruction words carry no operand count.
TEST(D3DXAssemblerTest, CombinerWithCoIssuedAlpha)
{
    EXPECT_EQ(Assemble("ps_1_1\ntex t0\nmul r0.rgb, t0, v0\n+mul r0.a, t0, v0\n"),
              (std::vector<uint32_t>{0xFFFF0101, 0x00000042, 0xB00F0000,                   // tex t0
                                     0x00000005, 0x80070000, 0xB0E40000, 0x90E40000,       // mul r0.rgb
                                     0x40000005, 0x80080000, 0xB0E40000, 0x90E40000,       // +mul r0.a
                                     0x0000FFFF}));
}

// From version 2 on, bits 24 to 27 of an instruction word count the tokens that follow. The add
// has 4, not 3, because c61[a0.x] takes two: the register with its relative flag (0x3D is 61),
// then the address register. The comment line in the text leaves no token.
TEST(D3DXAssemblerTest, LightLoopWithRelativeAddressing)
{
    EXPECT_EQ(Assemble("vs_2_0\n// lights\ndcl_position v0\nrep i0\n  mova a0.x, r0.x\n  add r1, r1, c61[a0.x]\n"
                       "endrep\nmov oPos, v0\n"),
              (std::vector<uint32_t>{0xFFFE0200, 0x0200001F, 0x80000000, 0x900F0000,       // dcl_position v0
                                     0x01000026, 0xF0E40000,                               // rep i0
                                     0x0200002E, 0xB0010000, 0x80000000,                   // mova a0.x, r0.x
                                     0x04000002, 0x800F0001, 0x80E40001, 0xA0E4203D, 0xB0000000,
                                     0x00000027,                                           // endrep
                                     0x02000001, 0xC00F0000, 0x90E40000,                   // mov oPos, v0
                                     0x0000FFFF}));
}

// Single-component sources become replicated swizzles: c14.z ends up as 0xA0AA000E and c14.w as
// 0xA0FF000E, both naming register 0x0E, which is 14.
TEST(D3DXAssemblerTest, PixelFogTail)
{
    EXPECT_EQ(Assemble("ps_3_0\ndcl_fog v9.x\ndcl_texcoord0 v0\nmov r30, v0\nmad_sat r31.x, c14.z, v9.x, c14.w\n"
                       "lrp r30.rgb, r31.x, r30, c13\nmov oC0, r30\n"),
              (std::vector<uint32_t>{0xFFFF0300, 0x0200001F, 0x8000000B, 0x90010009,       // dcl_fog v9.x
                                     0x0200001F, 0x80000005, 0x900F0000,                   // dcl_texcoord0 v0
                                     0x02000001, 0x800F001E, 0x90E40000,                   // mov r30, v0
                                     0x04000004, 0x8011001F, 0xA0AA000E, 0x90000009, 0xA0FF000E,
                                     0x04000012, 0x8007001E, 0x8000001F, 0x80E4001E, 0xA0E4000D,
                                     0x02000001, 0x800F0800, 0x80E4001E,                   // mov oC0, r30
                                     0x0000FFFF}));
}

// The def carries its four values as raw IEEE floats, so 0.5 is 0x3F000000 and -2 is 0xC0000000.
TEST(D3DXAssemblerTest, DefinitionsModifiersAndSourceModifiers)
{
    // def c2 = (1, 0.5, 0, -2); mul_x2_sat; 1-r1 and -c0.
    EXPECT_EQ(Assemble("ps_2_0\ndef c2, 1, 0.5, 0, -2\nmul_x2_sat r0.rgb, 1-r1, -c0.w\n"),
              (std::vector<uint32_t>{0xFFFF0200, 0x05000051, 0xA00F0002, 0x3F800000, 0x3F000000, 0x00000000,
                                     0xC0000000, 0x03000005, 0x81170000, 0x86E40001, 0xA1FF0000, 0x0000FFFF}));
}

TEST(D3DXAssemblerTest, RefusedTexts)
{
    // Messages are compared in full, including the line number, which counts from 1: the unknown
    // 'foo' on the third line reports (3), and the empty text still reports (1). The mask r0.zx is
    // refused because its components are out of xyzw order.
    const struct
    {
        const char* text;
        const char* message;
    } cases[] = {
        {"ps_2_0\nmov r0, r1\nfoo r0, r1\n", "(3): error: unknown instruction 'foo'"},
        {"mov r0, r1\n", "(1): error: unknown shader version 'mov'"},
        {"vs_2_0\ndef c300, 0, 0, 0, 0\n", "(2): error: constant register out of range 'c300'"},
        {"vs_2_0\nmov r0, c999\n", "(2): error: constant register out of range 'c999'"},
        {"vs_2_0\nmov r0\n", "(2): error: 'mov' takes 2 operands"},
        {"vs_2_0\nmov r0.zx, r1\n", "(2): error: bad write mask 'r0.zx'"},
        {"vs_2_0\n+mov r0, r1\n", "(2): error: co-issue '+' only in ps_1_x"},
        {"", "(1): error: the text must begin with a shader version"},
    };
    for (const auto& c : cases)
    {
        std::string error;
        EXPECT_TRUE(Assemble(c.text, &error).empty()) << c.text;
        EXPECT_EQ(error, c.message) << c.text;
    }
}
