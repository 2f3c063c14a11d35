// The bytecode builder's tokens, signatures and level-9 chunk, checked
// against words typed by hand from the token formats, and every container it
// writes checked from outside: vkd3d-compiler turns its signatures and Shader
// Model 4 program into SPIR-V and spirv-val validates that.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "Runtime/GfxDevice/D3D11/DXBCContainer.h"
#include "Runtime/GfxDevice/D3D11/Tests/OutsideShaderCheck.h"
#include "Runtime/GfxDevice/D3D11/ShaderBytecodeBuilder.h"

namespace
{
// Owns the buffer that FinishContainer hands back and frees it with std::free when the test's
// scope ends, so an ASSERT that returns early still releases it. The same call fills size by
// reference.
struct Container
{
    uint8_t* bytes = nullptr;
    size_t size = 0;
    ~Container() { std::free(bytes); }
    std::vector<uint8_t> Vector() const { return std::vector<uint8_t>(bytes, bytes + size); }
};

// Returns the payload of one chunk as words, skipping the 8-byte chunk header. A container without
// that chunk gives an empty vector, so callers check the size before they index into it.
std::vector<uint32_t> ChunkWords(const Container& c, uint32_t fourCC)
{
    const uint8_t* chunk = FindChunk(c.bytes, c.size, fourCC);
    std::vector<uint32_t> words;
    if (chunk == nullptr)
        return words;
    for (uint32_t i = 0; i < GetChunkDataSize(chunk) / 4; ++i)
        words.push_back(ReadDXBCWord(chunk + 8 + 4 * i));
    return words;
}


// Writes each word lowest byte first, whatever the host's byte order: 0x00010040 becomes 40 00 01
// 00.
std::vector<uint8_t> Bytes(std::initializer_list<uint32_t> words)
{
    std::vector<uint8_t> v;
    for (uint32_t w : words)
        for (int i = 0; i < 4; ++i)
            v.push_back(uint8_t(w >> (8 * i)));
    return v;
}

void Append(std::vector<uint8_t>& v, const std::vector<uint8_t>& more)
{
    v.insert(v.end(), more.begin(), more.end());
}

// The count includes the terminating zero, so "POSITION" is passed as 9. Padding to a whole word
// is left to the caller.
void AppendText(std::vector<uint8_t>& v, const char* text, size_t withNul)
{
    v.insert(v.end(), text, text + withNul);
}

// mov o0, v0 ; ret — a position pass-through with one constant buffer.
void BuildPassThroughVertex(ShaderBytecodeBuilder* b)
{
    // No instruction reads this buffer. It is here for its traces in the container: a declaration
    // of four vectors in the Shader Model 4 program and a mapping entry in the level-9 chunk.
    DeclareConstantBuffer(b, 0, 4);
    AddInput(b, "POSITION", 0, 0, 0xF);
    AddOutput(b, "SV_POSITION", 0, 0, 0xF);
    // Every instruction is written twice, once to the Shader Model 4 stream and once, with its
    // opcode translated, to the level-9 stream. Operands attach to the instruction last begun in
    // their own stream, so each Begin call must come before its operands.
    BeginInstruction(b, 54, false);
    AddDestination(b, 'o', 0, 0xF);
    // A swizzle holds two bits per component, x in the lowest pair. 0xE4 is 11 10 01 00, which
    // reads x, y, z, w in order.
    AddSource(b, 'v', 0, 0xE4, false);
    BeginInstruction2(b, TranslateOpcode(54), false, 0);
    AddDestination2(b, 'o', 0, 0xF);
    AddSource2(b, 'v', 0, 0xE4, false);
    BeginInstruction(b, 62, false);
    // Opcode 62 translates to 0xFFFF, which is the end token of the level-9 stream and not an
    // ordinary instruction.
    BeginInstruction2(b, TranslateOpcode(62), false, 0);
}
} // namespace

TEST(ShaderBytecodeBuilder, VersionTokens)
{
    // The upper half of the version token is the program type, 1 for vertex and 0 for pixel. The
    // low byte holds major 4 and minor 0 as two nibbles, 0x40.
    ShaderBytecodeBuilder* v = CreateBuilder(4, 0, kShaderProgramVertex);
    ShaderBytecodeBuilder* p = CreateBuilder(4, 0, kShaderProgramPixel);
    EXPECT_EQ(v->version, 0x00010040u);
    EXPECT_EQ(p->version, 0x00000040u);
    DestroyBuilder(v);
    DestroyBuilder(p);
}

TEST(ShaderBytecodeBuilder, ConstantDefinitionsAreShared)
{
    ShaderBytecodeBuilder* p = CreateBuilder(4, 0, kShaderProgramPixel);
    // The register number is the return value. A repeated constant gets its earlier register back,
    // so the four calls here leave only three definitions in constants2.
    EXPECT_EQ(DefineConstant2(p, 0, 1, 0, 0), 10);
    EXPECT_EQ(DefineConstant2(p, 0, 1, 0, 0), 10);
    EXPECT_EQ(DefineConstant2(p, 0, 0, 1, 0), 11);
    // -0 and 0 differ by their bits.
    EXPECT_EQ(DefineConstant2(p, 0, -0.0f, 1, 0), 12);
    // Each definition is six words: the opcode 0x51 with a count of 5 following words, the
    // destination with the register number in its low bits (0x0A is c10), then the bit patterns of
    // the four floats.
    const std::vector<uint32_t> expected = {0x05000051, 0xA00F000A, 0, 0x3F800000, 0, 0,
                                            0x05000051, 0xA00F000B, 0, 0, 0x3F800000, 0,
                                            0x05000051, 0xA00F000C, 0, 0x80000000, 0x3F800000, 0};
    EXPECT_EQ(p->constants2, expected);
    DestroyBuilder(p);
    ShaderBytecodeBuilder* v = CreateBuilder(4, 0, kShaderProgramVertex);
    // Vertex constants are numbered from 65, above c64, which the vertex container test expects to
    // hold the position adjustment.
    EXPECT_EQ(DefineConstant2(v, 1, 2, 3, 4), 65);
    DestroyBuilder(v);
}

TEST(ShaderBytecodeBuilder, Model4Operands)
{
    // The writer appends to this vector, so clearing it between cases makes the next opcode token
    // land at index 0 again. The writer itself is kept across all three cases.
    std::vector<uint32_t> tokens;
    ShaderBytecodeWriter* w = CreateWriter(tokens);

    // mul r2.xyzw, r2, -cb3[7]
    BeginInstruction(w, 56, false);
    AddDestination(w, 'r', 2, 0xF);
    AddSource(w, 'r', 2, 0xE4, false);
    const size_t before = tokens.size();
    const uint32_t lengthBefore = tokens[0] >> 24;
    // A constant operand packs the buffer slot into the upper 16 bits and the vector into the
    // lower 16, so (3 << 16) + 7 means slot 3, vector 7.
    AddSource(w, 'c', (3 << 16) + 7, 0xE4, true);
    // The length in the opcode token grows as operands are added. It is 5 after the opcode, a
    // two-word destination and a two-word source; this operand adds 4, which gives the 9 in
    // 0x09000038.
    EXPECT_EQ((tokens[0] >> 24) - lengthBefore, 4u);
    ASSERT_EQ(tokens.size() - before, 4u);
    EXPECT_EQ(tokens[before], 0x80208E46u); // negated, index dimension 2, swizzle xyzw, type 8
    // Bit 31 of the operand token announces this extra word. Its low bits mark it as an operand
    // modifier and 0x40 is the negation.
    EXPECT_EQ(tokens[before + 1], 0x41u);
    EXPECT_EQ(tokens[before + 2], 3u);
    EXPECT_EQ(tokens[before + 3], 7u);
    EXPECT_EQ(tokens[0], 0x09000038u);
    // tempCount is the highest temporary register used plus one, so r2 gives 3.
    EXPECT_EQ(w->tempCount, 3);

    // dp3 reads xyz: the identity swizzle becomes xyzx; mov_sat into one
    // component selects a single source component.
    tokens.clear();
    BeginInstruction(w, 16, false);
    AddDestination(w, 'r', 0, 0xF);
    AddSource(w, 'v', 1, 0xE4, false);
    // Index 3 is the source operand, after the opcode and the two destination words. Its swizzle
    // field is 0x24, or 00 10 01 00, where 0xE4 was passed in.
    EXPECT_EQ(tokens[3], 0x00101246u);
    tokens.clear();
    BeginInstruction(w, 54, true);
    AddDestination(w, 'o', 1, 0x2);
    AddSource(w, 'r', 4, 0x55, false);
    AddImmediateScalar(w, 1.0f);
    // mov reads one source, but the immediate is appended to the same instruction, so its two
    // words count in the length: 1 + 2 + 2 + 2 = 7. The 0x2000 bit is the saturate flag.
    const std::vector<uint32_t> movSat = {0x07002036, 0x00102022, 1, 0x0010001A, 4, 0x4001, 0x3F800000};
    EXPECT_EQ(tokens, movSat);

    // discard_nz r1.y: component-select destination, bit 18.
    tokens.clear();
    BeginInstruction(w, 13, false);
    AddDestination(w, 'r', 1, 0x2);
    // The destination mask 0x2 comes out as a selection of component y, the same operand token a
    // scalar source would have. Bit 18 in 0x0304000D makes the test "not zero".
    const std::vector<uint32_t> discard = {0x0304000D, 0x0010001A, 1};
    EXPECT_EQ(tokens, discard);
    DestroyWriter(w);
}

TEST(ShaderBytecodeBuilder, VertexSaturateIsEmulatedWithMaxAndMin)
{
    ShaderBytecodeBuilder* b = CreateBuilder(4, 0, kShaderProgramVertex);
    AddInput(b, "POSITION", 0, 0, 0xF);
    AddOutput(b, "TEXCOORD", 0, 1, 0x1);
    // mov_sat o1.x, v0.x with r5 as the emulation temporary
    BeginInstruction2(b, 1, true, 5);
    // The destination asked for is o1, yet the mov must write r5 first. Only the last instruction
    // of the expansion, the min, may write the real output.
    AddDestination2(b, 'o', 1, 0x1);
    AddSource2(b, 'v', 0, 0x00, false);
    BeginInstruction2(b, 0xFFFF, false, 0);
    const std::vector<uint32_t> expected = {
        0x02000001, 0x80010005, 0x90000000,             // mov r5.x, v0.x
        0x0300000B, 0x80010005, 0x80000005, 0xA0000041, // max r5.x, r5.x, c65.x
        0x0300000A, 0xE0010000, 0x80000005, 0xA0550041, // min oT0.x, r5.x, c65.y
        0x0000FFFF};
    EXPECT_EQ(b->instructions2, expected);
    // One constant serves both clamps: c65.x is 0 for the max and c65.y is 1 for the min. The
    // swizzle bytes 0x00 and 0x55 in the expected operands pick them.
    const std::vector<uint32_t> constant = {0x05000051, 0xA00F0041, 0, 0x3F800000, 0, 0};
    EXPECT_EQ(b->constants2, constant);
    DestroyBuilder(b);

    // A pixel program keeps the modifier on the destination.
    ShaderBytecodeBuilder* p = CreateBuilder(4, 0, kShaderProgramPixel);
    AddOutput(p, "SV_Target", 0, 0, 0xF);
    BeginInstruction2(p, 1, true, 5);
    AddDestination2(p, 'o', 0, 0xF);
    AddSource2(p, 'r', 0, 0xE4, true);
    // Saturation is bit 20 of the destination token, so the program stays a single instruction and
    // the r5 passed above goes unused. Bit 24 of the source token is the negation.
    const std::vector<uint32_t> pixel = {0x02000001, 0x801F0800, 0x81E40000};
    EXPECT_EQ(p->instructions2, pixel);
    DestroyBuilder(p);
}

TEST(ShaderBytecodeBuilder, PositionInputSignatureAndDeclaration)
{
    ShaderBytecodeBuilder* p = CreateBuilder(4, 0, kShaderProgramPixel);
    AddInput(p, "SV_POSITION", 0, 0, 0xF);
    AddInput(p, "TEXCOORD", 0, 1, 0x3);
    AddOutput(p, "SV_Target", 0, 0, 0xF);
    BeginInstruction(p, 54, false);
    AddDestination(p, 'o', 0, 0xF);
    // Swizzle 0x44 reads x, y, x, y, so only two components of v1 are used. That is where the read
    // mask 3 in the signature comes from.
    AddSource(p, 'v', 1, 0x44, false);
    BeginInstruction(p, 62, false);
    Container c;
    c.bytes = FinishContainer(p, c.size);
    ASSERT_NE(c.bytes, nullptr);
    const std::vector<uint32_t> isgn = ChunkWords(c, kFourCCInputSignature);
    // The payload starts with the element count and one further word, then six words per element.
    // The second element therefore occupies words 8 to 13, and 14 words must exist before those
    // are read.
    ASSERT_GE(isgn.size(), 14u);
    EXPECT_EQ(isgn[0], 2u);
    EXPECT_EQ(isgn[4], 1u);  // SV_POSITION's system-value kind
    EXPECT_EQ(isgn[10], 0u); // TEXCOORD's
    EXPECT_EQ(isgn[13], 0x0303u); // mask 3, read mask 3
    const std::vector<uint32_t> shdr = ChunkWords(c, kFourCCProgram);
    // The second word is the length of the whole program in words: these 12, plus 5 for the mov
    // and 1 for the ret, make 18.
    const std::vector<uint32_t> decls = {0x00000040, 18, 0x04001062, 0x001010F2, 0, 1, 0x03001062, 0x00101032, 1,
                                         0x03000065, 0x001020F2, 0};
    ASSERT_GE(shdr.size(), decls.size());
    // Only the declarations are compared, as a prefix of the program. The instructions behind them
    // are left to the outside check.
    EXPECT_EQ(std::vector<uint32_t>(shdr.begin(), shdr.begin() + decls.size()), decls);
    EXPECT_EQ(OutsideShaderCheck(c.bytes, c.size), "");
    DestroyBuilder(p);
}

TEST(ShaderBytecodeBuilder, VertexContainerTypedByHand)
{
    ShaderBytecodeBuilder* b = CreateBuilder(4, 0, kShaderProgramVertex);
    BuildPassThroughVertex(b);
    Container c;
    c.bytes = FinishContainer(b, c.size);
    ASSERT_NE(c.bytes, nullptr);

    // The payload is 44 bytes: 8 of header, 24 for the one element and 12 for the padded name. The
    // name offset 32 counts from the start of the payload.
    std::vector<uint8_t> isgn = Bytes({0x4E475349, 44, 1, 8, 32, 0, 0, 3, 0, 0x00000F0F});
    AppendText(isgn, "POSITION", 9);
    // The name takes 9 bytes with its terminator, and three 0xAB bytes fill it up to 12.
    // SV_POSITION needs 12 already and gets no padding.
    Append(isgn, {0xAB, 0xAB, 0xAB});
    std::vector<uint8_t> osgn = Bytes({0x4E47534F, 44, 1, 8, 32, 0, 1, 3, 0, 0x0000000F});
    AppendText(osgn, "SV_POSITION", 12);
    const std::vector<uint8_t> shdr = Bytes({0x52444853, 76, 0x00010040, 19,
        0x04000059, 0x00208002, 0, 4,        // dcl_constantbuffer cb0[4]
        0x0300005F, 0x001010F2, 0,           // dcl_input v0.xyzw
        0x04000067, 0x001020F2, 0, 1,        // dcl_output_siv o0.xyzw, position
        0x05000036, 0x001020F2, 0, 0x00101E46, 0, // mov o0, v0
        0x0100003E});                        // ret
    // After size, version, code length 32 and code offset 52 come five words with a count in the
    // low half and a byte offset in the high half. 0x00240001 is one constant buffer mapping at
    // byte 36, while 0x00340000 is an empty table whose offset is simply the start of the code.
    const std::vector<uint8_t> aon9 = Bytes({0x396E6F41, 84,
        84, 0xFFFE0200, 32, 52,
        0x00240001, 0x00340000, 0x00340000, 0x00240000, 0x00300001,
        0, 63, 0,            // constant buffer 0 -> c0..c62
        0x00400000,          // position adjust in c64
        0xFFFE0201,
        0x0200001F, 0x80000005, 0x900F0000, // dcl_texcoord0 v0
        0x02000001, 0xC00F0000, 0x90E40000, // mov oPos, v0
        0x0000FFFF});
    // The header is 12 words, so the first chunk begins at 48. Adding each chunk's size and its
    // 8-byte header gives the rest: 48 + 52 = 100, 100 + 52 = 152, 152 + 84 = 236, 236 + 92 = 328.
    std::vector<uint8_t> expected = Bytes({kDXBCMagic, 0, 0, 0, 0, 1, 328, 4, 48, 100, 152, 236});
    Append(expected, isgn);
    Append(expected, osgn);
    Append(expected, shdr);
    Append(expected, aon9);
    ASSERT_EQ(expected.size(), 328u);
    // The checksum covers everything after the magic and the 16 checksum bytes, 328 - 20 = 308. It
    // has to run after all chunks are in place.
    ComputeContainerChecksum(expected.data() + 20, 308, expected.data() + 4);
    EXPECT_EQ(c.Vector(), expected);
    EXPECT_EQ(OutsideShaderCheck(c.bytes, c.size), "");
    DestroyBuilder(b);
}

TEST(ShaderBytecodeBuilder, SampledPixelProgramPassesTheOutsideCheck)
{
    ShaderBytecodeBuilder* p = CreateBuilder(4, 0, kShaderProgramPixel);
    DeclareConstantBuffer(p, 0, 2);
    DeclareTexture(p, 0, 3);
    AddInput(p, "TEXCOORD", 0, 0, 0x3);
    AddInput(p, "COLOR", 0, 1, 0xF);
    AddOutput(p, "SV_Target", 0, 0, 0xF);
    // sample r0, v0.xyxx, t0, s0 / tex r0, t0, s0
    BeginInstruction(p, 69, false);
    AddDestination(p, 'r', 0, 0xF);
    AddSource(p, 'v', 0, 0x04, false);
    AddSource(p, 't', 0, 0xE4, false);
    AddSource(p, 's', 0, 0xE4, false);
    // Shader Model 4 names texture and sampler as separate operands, while the level-9 instruction
    // takes one. Only the texture is added here, and it comes out as s0.
    BeginInstruction2(p, TranslateOpcode(69), false, 0);
    AddDestination2(p, 'r', 0, 0xF);
    AddSource2(p, 'v', 0, 0x04, false);
    AddSource2(p, 't', 0, 0x04, false);
    // mad_sat o0, r0, v1, -cb0[1]
    BeginInstruction(p, 50, true);
    AddDestination(p, 'o', 0, 0xF);
    AddSource(p, 'r', 0, 0xE4, false);
    AddSource(p, 'v', 1, 0xE4, false);
    AddSource(p, 'c', 1, 0xE4, true);
    // The last argument is the temporary for emulated saturation. In a pixel program the flag sits
    // on the destination, so r1 does not appear in the expected words.
    BeginInstruction2(p, TranslateOpcode(50), true, 1);
    AddDestination2(p, 'o', 0, 0xF);
    AddSource2(p, 'r', 0, 0xE4, false);
    AddSource2(p, 'v', 1, 0xE4, false);
    AddSource2(p, 'c', 1, 0xE4, true);
    BeginInstruction(p, 62, false);
    BeginInstruction2(p, TranslateOpcode(62), false, 0);
    Container c;
    c.bytes = FinishContainer(p, c.size);
    ASSERT_NE(c.bytes, nullptr);

    const std::vector<uint32_t> aon9 = ChunkWords(c, kFourCCLevel9Program);
    // The first word is copied from the result, so this comparison says nothing about it; the size
    // check below covers it. The conditional avoids indexing an empty vector when the chunk is
    // absent.
    const std::vector<uint32_t> expected = {
        aon9.empty() ? 0 : aon9[0], 0xFFFF0200, 4 * 20, 52,
        0x00280001, 0x00340000, 0x00340000, 0x00240001, 0x00340000,
        0x00000000,          // sampler 0 -> s0
        0, 10, 0,            // constant buffer 0 -> c0..c9
        0xFFFF0201,
        0x0200001F, 0x90000000, 0xA00F0800, // dcl_2d s0
        0x0200001F, 0x80000000, 0xB0030000, // dcl t0.xy
        0x0200001F, 0x80000000, 0xB00F0001, // dcl t1
        0x03000042, 0x800F0000, 0xB0040000, 0xA0E40800, // texld r0, t0.xyxx, s0
        0x04000004, 0x801F0800, 0x80E40000, 0xB0E40001, 0xA1E40001, // mad_sat oC0, r0, t1, -c1
        0x0000FFFF};
    EXPECT_EQ(aon9, expected);
    EXPECT_EQ(aon9.size() * 4, size_t(aon9.empty() ? 1 : aon9[0]));
    EXPECT_EQ(OutsideShaderCheck(c.bytes, c.size), "");
    DestroyBuilder(p);
}

TEST(ShaderBytecodeBuilder, OpcodeTranslation)
{
    // Pairs of a Shader Model 4 opcode and its expected level-9 opcode. 0xFFFF ends the stream and
    // -1 means that there is no translation.
    const int table[][2] = {{0, 2}, {13, 65}, {16, 8}, {17, 9}, {25, 14}, {29, 13}, {47, 15}, {49, 12}, {50, 4},
                            {51, 10}, {52, 11}, {54, 1}, {56, 5}, {62, 0xFFFF}, {68, 7}, {69, 66}, {129, 6}, {55, -1}};
    for (const auto& row : table)
        EXPECT_EQ(TranslateOpcode(uint32_t(row[0])), row[1]) << row[0];
}
