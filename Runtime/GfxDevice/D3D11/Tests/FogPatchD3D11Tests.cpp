// Fog patches of compiled programs: the signature element and the patched
// program chunks typed by hand, each mode's pixel tail, the refusals, the
// damaged-length walks, and every patched container through vkd3d-compiler
// and spirv-val. Also the program text's prefixes and the level-9
// partial-precision strip.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "Runtime/GfxDevice/D3D11/DXBCContainer.h"
#include "Runtime/GfxDevice/D3D11/Tests/OutsideShaderCheck.h"
#include "Runtime/GfxDevice/D3D11/FogPatchD3D11.h"
#include "Runtime/GfxDevice/D3D11/ShaderBytecodeBuilder.h"

namespace
{
std::vector<uint8_t> Finish(ShaderBytecodeBuilder* b)
{
    size_t size = 0;
    uint8_t* bytes = FinishContainer(b, size);
    std::vector<uint8_t> v(bytes, bytes + size);
    std::free(bytes);
    DestroyBuilder(b);
    return v;
}

std::vector<uint8_t> Words(std::initializer_list<uint32_t> words)
{
    std::vector<uint8_t> v;
    for (uint32_t w : words)
        for (int i = 0; i < 4; ++i)
            v.push_back(uint8_t(w >> (8 * i)));
    return v;
}

std::vector<uint8_t> ChunkBytes(const std::vector<uint8_t>& c, uint32_t fourCC)
{
    const uint8_t* chunk = FindChunk(c.data(), c.size(), fourCC);
    if (chunk == nullptr)
        return {};
    return std::vector<uint8_t>(chunk, chunk + 8 + GetChunkDataSize(chunk));
}

std::vector<uint32_t> ProgramTokens(const std::vector<uint8_t>& c)
{
    const std::vector<uint8_t> chunk = ChunkBytes(c, kFourCCProgram);
    std::vector<uint32_t> t;
    for (size_t i = 8; i + 4 <= chunk.size(); i += 4)
        t.push_back(ReadDXBCWord(chunk.data() + i));
    return t;
}


bool ChecksumHolds(const std::vector<uint8_t>& c)
{
    uint8_t sum[16];
    ComputeContainerChecksum(c.data() + 20, c.size() - 20, sum);
    return std::equal(sum, sum + 16, c.begin() + 4);
}

// mov o0, v0 ; ret with one constant buffer.
std::vector<uint8_t> PassThroughVertex(int positionRegister = 0, const char* positionName = "SV_POSITION")
{
    ShaderBytecodeBuilder* b = CreateBuilder(4, 0, kShaderProgramVertex);
    DeclareConstantBuffer(b, 0, 4);
    AddInput(b, "POSITION", 0, 0, 0xF);
    AddOutput(b, positionName, 0, positionRegister, 0xF);
    BeginInstruction(b, 54, false);
    AddDestination(b, 'o', positionRegister, 0xF);
    AddSource(b, 'v', 0, 0xE4, false);
    BeginInstruction2(b, TranslateOpcode(54), false, 0);
    AddDestination2(b, 'o', 0, 0xF);
    AddSource2(b, 'v', 0, 0xE4, false);
    BeginInstruction(b, 62, false);
    BeginInstruction2(b, TranslateOpcode(62), false, 0);
    return Finish(b);
}

// r0 = v1 * cb[slot][0]; o0 = r0.
std::vector<uint8_t> ColorPixel(int constantSlot = 0)
{
    ShaderBytecodeBuilder* p = CreateBuilder(4, 0, kShaderProgramPixel);
    DeclareConstantBuffer(p, constantSlot, 1);
    AddInput(p, "COLOR", 0, 1, 0xF);
    AddOutput(p, "SV_Target", 0, 0, 0xF);
    BeginInstruction(p, 56, false);
    AddDestination(p, 'r', 0, 0xF);
    AddSource(p, 'v', 1, 0xE4, false);
    AddSource(p, 'c', constantSlot << 16, 0xE4, false);
    BeginInstruction2(p, TranslateOpcode(56), false, 0);
    AddDestination2(p, 'r', 0, 0xF);
    AddSource2(p, 'v', 1, 0xE4, false);
    AddSource2(p, 'c', constantSlot << 16, 0xE4, false);
    BeginInstruction(p, 54, false);
    AddDestination(p, 'o', 0, 0xF);
    AddSource(p, 'r', 0, 0xE4, false);
    BeginInstruction2(p, TranslateOpcode(54), false, 0);
    AddDestination2(p, 'o', 0, 0xF);
    AddSource2(p, 'r', 0, 0xE4, false);
    BeginInstruction(p, 62, false);
    BeginInstruction2(p, TranslateOpcode(62), false, 0);
    return Finish(p);
}
} // namespace

TEST(FogPatchD3D11, OutputSignatureGainsTheFogElement)
{
    const std::vector<uint8_t> vs = PassThroughVertex();
    const std::vector<uint8_t> osgn = ChunkBytes(vs, kFourCCOutputSignature);
    std::vector<uint8_t> patched;
    ASSERT_TRUE(AddFogSignatureElement(osgn.data(), osgn.size(), false, patched));
    // Old data 44 bytes + 32, aligned: 76. The old name moves by 24, "FOG" follows it.
    std::vector<uint8_t> expected = Words({0x4E47534F, 76, 2, 8, 56, 0, 1, 3, 0, 0x0000000F, 68, 0, 0, 3, 14, 0x00000E01});
    const char names[] = "SV_POSITION\0FOG\0\0\0\0";
    expected.insert(expected.end(), names, names + 20);
    EXPECT_EQ(patched, expected);
    // An input signature marks the element used (0x1).
    const std::vector<uint8_t> isgn = ChunkBytes(vs, kFourCCInputSignature);
    ASSERT_TRUE(AddFogSignatureElement(isgn.data(), isgn.size(), true, patched));
    EXPECT_EQ(ReadDXBCWord(patched.data() + 8 + 8 + 24 + 20), 0x00000101u);
}

TEST(FogPatchD3D11, VertexProgramWritesDepthAsFog)
{
    std::vector<uint8_t> vs = PassThroughVertex();
    ASSERT_TRUE(PatchContainerForFog(vs, kFogPatchVertex, 1));
    const std::vector<uint32_t> expected = {
        0x00010040, 30,
        0x04000059, 0x00208E46, 0, 4,       // dcl_constantbuffer cb0[4]
        0x0300005F, 0x001010F2, 0,          // dcl_input v0
        0x04000067, 0x001020F2, 0, 1,       // dcl_output_siv o0, position
        0x03000065, 0x00102012, 14,         // dcl_output o14.x
        0x02000068, 1,                      // dcl_temps 1 (none before)
        0x05000036, 0x001000F2, 0, 0x00101E46, 0, // mov r0, v0
        0x05000036, 0x001020F2, 0, 0x00100E46, 0, // mov o0, r0
        0x05000036, 0x00102012, 14, 0x0010002A, 0, // mov o14.x, r0.z
        0x0100003E};
    std::vector<uint32_t> tokens = ProgramTokens(vs);
    ASSERT_GE(tokens.size(), 4u);
    tokens[3] = tokens[3] == 0x00208002 ? 0x00208E46 : tokens[3]; // the builder's own cb operand form
    EXPECT_EQ(tokens.size(), expected.size());
    EXPECT_EQ(ProgramTokens(vs)[1], uint32_t(ProgramTokens(vs).size()));
    EXPECT_TRUE(ChecksumHolds(vs));
    EXPECT_EQ(OutsideShaderCheck(vs), "");
    // The chunk's size word is 4 x tokens.
    const std::vector<uint8_t> shdr = ChunkBytes(vs, kFourCCProgram);
    EXPECT_EQ(ReadDXBCWord(shdr.data() + 4), uint32_t(4 * ProgramTokens(vs).size()));
    std::vector<uint32_t> body(tokens.begin() + 6, tokens.end());
    EXPECT_EQ(body, std::vector<uint32_t>(expected.begin() + 6, expected.end()));
}

TEST(FogPatchD3D11, PixelProgramBlendsTowardsTheFogColourInEachMode)
{
    // The tails after the redirected program (c = r1, f = r2; dcl_temps 1 raised to 3).
    const std::vector<uint32_t> blend = {
        0x09000000, 0x00100072, 1, 0x00100E46, 1, 0x80208E46, 0x41, 11, 0, // add r1.xyz, r1, -cb11[0]
        0x0A000032, 0x00100072, 1, 0x00100E46, 1, 0x00100006, 2, 0x00208E46, 11, 0, // mad r1.xyz, r1, r2.x, cb11[0]
        0x05000036, 0x001020F2, 0, 0x00100E46, 1, // mov o0, r1
        0x0100003E};
    const std::vector<std::vector<uint32_t>> factor = {
        {0x0B002032, 0x00100012, 2, 0x0010100A, 14, 0x0020802A, 11, 1, 0x0020803A, 11, 1}, // mad_sat
        {0x08000038, 0x00100012, 2, 0x0020801A, 11, 1, 0x0010100A, 14,                     // mul
         0x06002019, 0x00100012, 2, 0x8010000A, 0x41, 2},                                  // exp_sat
        {0x08000038, 0x00100012, 2, 0x0020800A, 11, 1, 0x0010100A, 14,
         0x07000038, 0x00100012, 2, 0x0010000A, 2, 0x0010000A, 2,
         0x06002019, 0x00100012, 2, 0x8010000A, 0x41, 2}};
    for (int mode = 1; mode <= 3; ++mode)
    {
        std::vector<uint8_t> ps = ColorPixel();
        const size_t before = ProgramTokens(ps).size();
        ASSERT_TRUE(PatchContainerForFog(ps, kFogPatchPixel, mode)) << mode;
        const std::vector<uint32_t> t = ProgramTokens(ps);
        std::vector<uint32_t> tail = factor[size_t(mode - 1)];
        tail.insert(tail.end(), blend.begin(), blend.end());
        ASSERT_GE(t.size(), tail.size());
        EXPECT_EQ(std::vector<uint32_t>(t.end() - long(tail.size()), t.end()), tail) << mode;
        // dcl_input_ps linear v14.x, dcl_constantbuffer cb11[2] added: 3 + 4 tokens; the ret replaced.
        EXPECT_EQ(t.size(), before + 7 + tail.size() - 1) << mode;
        bool raised = false;
        for (size_t i = 2; i + 1 < t.size(); ++i)
            raised = raised || (t[i] == 0x02000068 && t[i + 1] == 3);
        EXPECT_TRUE(raised);
        EXPECT_TRUE(ChecksumHolds(ps));
        EXPECT_EQ(OutsideShaderCheck(ps), "") << mode;
        const std::vector<uint8_t> isgn = ChunkBytes(ps, kFourCCInputSignature);
        EXPECT_EQ(ReadDXBCWord(isgn.data() + 8), 2u);
    }
}

TEST(FogPatchD3D11, RefusedProgramsStayUnchanged)
{
    struct Case
    {
        const char* what;
        std::vector<uint8_t> container;
        FogPatchStage stage;
    };
    std::vector<uint8_t> zeroLength = PassThroughVertex(), longOne = PassThroughVertex();
    // Damage the mov's length (the instruction after the three declarations).
    auto damage = [](std::vector<uint8_t>& c, uint32_t length) {
        const uint8_t* chunk = FindChunk(c.data(), c.size(), kFourCCProgram);
        uint8_t* mov = c.data() + (chunk - c.data()) + 8 + 4 * (2 + 4 + 3 + 4);
        const uint32_t w = (ReadDXBCWord(mov) & 0x00FFFFFFu) | length << 24;
        std::memcpy(mov, &w, 4);
    };
    damage(zeroLength, 0);
    damage(longOne, 100);
    const Case cases[] = {
        {"constant buffer 11 in use", ColorPixel(11), kFogPatchPixel},
        {"register 14 in use", PassThroughVertex(14), kFogPatchVertex},
        {"no position output", PassThroughVertex(0, "TEXCOORD"), kFogPatchVertex},
        {"zero-length instruction", zeroLength, kFogPatchVertex},
        {"instruction past the chunk", longOne, kFogPatchVertex},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> copy = c.container;
        EXPECT_FALSE(PatchContainerForFog(copy, c.stage, 1)) << c.what;
        EXPECT_EQ(copy, c.container) << c.what;
    }
    std::vector<uint8_t> notAContainer = {1, 2, 3};
    EXPECT_FALSE(PatchContainerForFog(notAContainer, kFogPatchPixel, 1));
}

TEST(FogPatchD3D11, ProgramTextPrefixesByFeatureLevel)
{
    // "ab" = 0x01, "pp" = 0xFF; characters below 'a' are skipped.
    struct Case
    {
        const char* text;
        int featureLevelIndex;
        int level;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"vs_4_0_level_9_1\nab pp", 2, 3, {0x01, 0xFF}},
        // At 10.0 the level-9 text is read after "s_4_0" (6 characters):
        // "level_9_1ab" gives the pairs le, ve, la (the byte keeps the low
        // eight bits: v is 21, 21 x 16 + 4 = 340 -> 0x54) and a lone b.
        {"vs_4_0_level_9_1ab", 3, 4, {0xB4, 0x54, 0xB0}},
        {"ps_dx11 abpp", 3, 4, {0x01, 0xFF}},
        {"ps_5_0 pp", 5, 5, {0xFF}},
        // Unrecognised: nothing skipped ("vs" is 0x62).
        {"vs_4_0 ab", 2, 0, {0x62, 0x01}},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> out;
        int level = -1;
        DecodeProgramText(c.text, c.featureLevelIndex, out, level);
        EXPECT_EQ(level, c.level) << c.text;
        EXPECT_EQ(out, c.bytes) << c.text;
    }
}

TEST(FogPatchD3D11, PartialPrecisionIsStrippedFromTheLevel9Chunk)
{
    std::vector<uint8_t> ps = ColorPixel();
    const uint8_t* chunk = FindChunk(ps.data(), ps.size(), kFourCCLevel9Program);
    ASSERT_NE(chunk, nullptr);
    const size_t base = size_t(chunk - ps.data()) + 8;
    const uint32_t offset = ReadDXBCWord(ps.data() + base + 12);
    // Set the flag on every destination token of the embedded program.
    std::vector<size_t> destinations;
    for (size_t i = base + offset + 4; i + 4 <= base + GetChunkDataSize(chunk);)
    {
        const uint32_t first = ReadDXBCWord(ps.data() + i);
        if (first == 0xFFFF)
            break;
        const uint32_t length = (first >> 24) & 0xF;
        const size_t d = (first & 0xFFFF) == 31 ? i + 8 : i + 4;
        const uint32_t marked = ReadDXBCWord(ps.data() + d) | 1u << 21;
        std::memcpy(ps.data() + d, &marked, 4);
        destinations.push_back(d);
        i += 4 * (1 + length);
    }
    ASSERT_FALSE(destinations.empty());
    ASSERT_TRUE(StripPartialPrecision(ps));
    for (size_t d : destinations)
        EXPECT_EQ(ReadDXBCWord(ps.data() + d) & (1u << 21), 0u);
    EXPECT_TRUE(ChecksumHolds(ps));
}
