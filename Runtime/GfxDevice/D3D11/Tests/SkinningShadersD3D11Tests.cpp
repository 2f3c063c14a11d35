// The 60 skinning programs: the table's indexing, their signatures read back
// from the container, the indexed bone read typed by hand from the token
// format, and every program checked from outside: vkd3d-compiler turns it
// into SPIR-V and spirv-val validates that.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "Runtime/GfxDevice/D3D11/DXBCContainer.h"
#include "Runtime/GfxDevice/D3D11/Tests/OutsideShaderCheck.h"
#include "Runtime/GfxDevice/D3D11/SkinningShadersD3D11.h"

namespace
{

// One signature entry. mask has a bit for each component, x lowest; type is the component type, 1
// for uint and 3 for float.
struct Element
{
    std::string name;
    uint32_t index, type, reg, mask;
};

// Reads the entries of a signature chunk, or returns nothing when the chunk is absent. Callers
// assert the count before indexing.
std::vector<Element> Signature(const std::vector<uint8_t>& c, uint32_t fourCC)
{
    std::vector<Element> out;
    const uint8_t* chunk = FindChunk(c.data(), c.size(), fourCC);
    if (chunk == nullptr)
        return out;
    const uint8_t* d = chunk + 8;
    const uint32_t count = ReadDXBCWord(d);
    for (uint32_t i = 0; i < count; ++i)
    {
        // Entries are 24 bytes and start after the two header words. The name offset inside an
        // entry counts from the start of the payload, not from the entry.
        const uint8_t* e = d + 8 + 24 * i;
        out.push_back({reinterpret_cast<const char*>(d + ReadDXBCWord(e)), ReadDXBCWord(e + 4), ReadDXBCWord(e + 12),
                       ReadDXBCWord(e + 16), uint32_t(e[20])});
    }
    return out;
}

// Returns the program with its version in word 0 and its length in word 1. Without a program chunk
// the result is empty.
std::vector<uint32_t> Program(const std::vector<uint8_t>& c)
{
    std::vector<uint32_t> words;
    const uint8_t* chunk = FindChunk(c.data(), c.size(), kFourCCProgram);
    if (chunk != nullptr)
        for (uint32_t i = 0; i < GetChunkDataSize(chunk) / 4; ++i)
            words.push_back(ReadDXBCWord(chunk + 8 + 4 * i));
    return words;
}
// Runs a program's Shader Model 4 tokens on one vertex: the few
// instructions the skinning programs use, decoded from the token format.
struct Machine
{
    // Registers hold raw bits, so float inputs and integer bone indices share them. All start at
    // zero, and the test relies on that: an output that a program never writes compares equal to
    // an expected 0.
    uint32_t v[8][4] = {}, r[8][4] = {}, o[4][4] = {};
    std::vector<uint32_t> cb; // 4 words a vector
    // Once set, this is never cleared, and Run stops before the next instruction. The test checks
    // it before it looks at any output.
    bool failed = false;

    // Maps an operand type to its register file: 0 temporaries, 1 inputs, 2 outputs. Anything else
    // sets failed and returns r[0], so the caller still has valid memory to finish the current
    // instruction with.
    uint32_t* Register(uint32_t type, uint32_t index)
    {
        if (type == 0 && index < 8)
            return r[index];
        if (type == 1 && index < 8)
            return v[index];
        if (type == 2 && index < 4)
            return o[index];
        failed = true;
        return r[0];
    }
    // Reads a source operand at p (advancing it) into four words.
    void Source(const std::vector<uint32_t>& t, size_t& p, uint32_t out[4])
    {
        const uint32_t token = t[p++];
        const uint32_t type = token >> 12 & 0xFF;
        // Bit 31 says that one more word follows. Any such word is taken as a negation and stepped
        // over without being decoded.
        const bool negate = token >> 31;
        if (negate)
            ++p;       // the modifier token
        if (type == 4) // immediate
        {
            // An immediate carries either one word, copied to all four components, or four words.
            // It has no swizzle, hence the early return.
            const int n = (token & 3) == 1 ? 1 : 4;
            for (int i = 0; i < 4; ++i)
                out[i] = t[p + size_t(n == 1 ? 0 : i)];
            p += size_t(n);
            return;
        }
        uint32_t value[4];
        if (type == 8) // constant buffer: slot, then vector (immediate, maybe plus a register)
        {
            ++p; // slot 0 only
            uint32_t vector = t[p++];
            // Bits 25 to 27 tell how the vector index is given. The value 3 means an immediate
            // followed by a register operand: 0x06208E46 has it, and its vector is the immediate
            // plus the selected register component.
            if ((token >> 25 & 7) == 3)
            {
                const uint32_t rel = t[p++];
                const uint32_t reg = t[p++];
                vector += Register(rel >> 12 & 0xFF, reg)[rel >> 4 & 3];
            }
            // A vector past the end of the buffer marks the run as failed and reads vector 0 in
            // its place, so a wrong index cannot pass as a wrong number.
            if (size_t(vector) * 4 + 4 > cb.size())
            {
                failed = true;
                vector = 0;
            }
            std::memcpy(value, &cb[size_t(vector) * 4], sizeof value);
        }
        else
            std::memcpy(value, Register(type, t[p++]), sizeof value);
        const uint32_t mode = token >> 2 & 3;
        for (int i = 0; i < 4; ++i)
        {
            // Mode 2 repeats one selected component, mode 1 takes two bits per component, and the
            // remaining case keeps the order. Swizzle 0xE4 in mode 1 gives 0, 1, 2, 3.
            const uint32_t c = mode == 2 ? (token >> 4 & 3) : mode == 1 ? (token >> (4 + 2 * i) & 3) : uint32_t(i);
            out[i] = value[c];
            if (negate)
                out[i] ^= 0x80000000u;
        }
    }
    static float F(uint32_t x) { return std::bit_cast<float>(x); }
    static uint32_t U(float f) { return std::bit_cast<uint32_t>(f); }

    // Starts behind the version and length words and runs until a ret, the end of the words or a
    // failure.
    void Run(const std::vector<uint32_t>& t)
    {
        size_t p = 2;
        while (p < t.size() && !failed)
        {
            // The opcode is the low 11 bits, so flags above it drop out: 0x04000859, the
            // dynamically indexed buffer declaration, still gives 0x59. The length counts the
            // opcode word itself.
            const uint32_t op = t[p] & 0x7FF, length = t[p] >> 24 & 0x7F;
            const size_t next = p + length;
            // Declarations have no effect on this machine and are stepped over by their length. An
            // opcode missing both here and from the switch below ends in failed.
            if (op == 0x59 || op == 95 || op == 101 || op == 103 || op == 104)
            {
                p = next;
                continue;
            }
            if (op == 62)
                return;
            ++p;
            const uint32_t dst = t[p++];
            uint32_t* d = Register(dst >> 12 & 0xFF, t[p++]);
            const uint32_t mask = dst >> 4 & 0xF;
            // Sources are copied out and the result is gathered in res before anything is written,
            // so an instruction may read the register it writes.
            uint32_t a[4], b[4], c[4], res[4] = {};
            Source(t, p, a);
            // Opcodes 54 and 68 take one source and the others at least two; 50 and 35 take a
            // third. The order matters, because each Source call moves p past its operand.
            if (op != 54 && op != 68)
                Source(t, p, b);
            if (op == 50 || op == 35)
                Source(t, p, c);
            for (int i = 0; i < 4; ++i)
                switch (op)
                {
                case 54:
                    res[i] = a[i];
                    break;
                case 56:
                    res[i] = U(F(a[i]) * F(b[i]));
                    break;
                case 50:
                    res[i] = U(F(a[i]) * F(b[i]) + F(c[i]));
                    break;
                case 35:
                    // Works on the raw integers and keeps the low 32 bits, unlike opcode 50, which
                    // does the same sum in floats.
                    res[i] = a[i] * b[i] + c[i];
                    break;
                case 68:
                    res[i] = U(1.0f / std::sqrt(F(a[i])));
                    break;
                case 16:
                    // A dot product puts the same value in all four components, and the write mask
                    // then picks where it lands.
                    res[i] = U(F(a[0]) * F(b[0]) + F(a[1]) * F(b[1]) + F(a[2]) * F(b[2]));
                    break;
                case 17:
                    res[i] = U(F(a[0]) * F(b[0]) + F(a[1]) * F(b[1]) + F(a[2]) * F(b[2]) + F(a[3]) * F(b[3]));
                    break;
                default:
                    failed = true;
                }
            for (int i = 0; i < 4; ++i)
                if (mask >> i & 1)
                    d[i] = res[i];
            // The operands must end exactly where the instruction's length says. This catches a
            // wrong length as well as an operand that was decoded wrongly.
            if (p != next)
                failed = true;
            p = next;
        }
    }
};
} // namespace

TEST(SkinningShadersD3D11, ProgramsSkinAVertex)
{
    // Bones: three rows each, bone k = rotation about z by 90 degrees times
    // (k + 1) scaled by (k + 1), moved by (k, 2k, 3k).
    const int boneCount = 70;
    std::vector<float> rows(size_t(12) * boneCount);
    for (int k = 0; k < boneCount; ++k)
    {
        // The rotation and scale differ from bone to bone, so reading the wrong bone shows. Bone 3
        // turns by 360 degrees and scales by 4, which leaves a plain scaling.
        const float s = float(k + 1), angle = 1.5707963f * float(k + 1);
        const float cs = std::cos(angle) * s, sn = std::sin(angle) * s;
        // Three rows of four, with the translation in the last column.
        const float m[12] = {cs, -sn, 0, float(k), sn, cs, 0, float(2 * k), 0, 0, s, float(3 * k)};
        std::memcpy(&rows[size_t(12) * k], m, sizeof m);
    }
    const float pos[3] = {1.0f, 2.0f, 3.0f}, nrm[3] = {0.0f, 0.6f, 0.8f}, tan[4] = {1.0f, 0.0f, 0.0f, -1.0f};
    // Bone 65 lies beyond a 64-bone range. Only the first bonesPerVertex entries are used, so with
    // two bones the weights add up to 0.75; the expected values use them as they are, without
    // rescaling.
    const uint32_t bones[4] = {3, 65, 7, 0};
    const float weights[4] = {0.5f, 0.25f, 0.125f, 0.125f};
    for (int combination = 0; combination < 4; ++combination)
        for (int bonesPerVertex : {1, 2, 4})
        {
            // Class 3 is the 512-bone variant, big enough for all 70 bones.
            const std::vector<uint32_t> program =
                Program(GetSkinningShader(GetSkinningShaderIndex(combination, 3, bonesPerVertex)));
            Machine m;
            for (float f : rows)
                m.cb.push_back(std::bit_cast<uint32_t>(f));
            // Fills the buffer up to 512 bones of three vectors with zeros, so the machine accepts
            // any index the program may legally use.
            m.cb.resize(size_t(4) * 3 * 512, 0);
            // Combination 0 is position alone, 1 adds the normal, 2 adds normal and tangent, 3
            // adds only the tangent.
            const bool normals = combination == 1 || combination == 2, tangents = combination >= 2;
            // Inputs are packed without gaps, so a stream's register depends on what precedes it.
            // Combination 3 with one bone has position in v0, tangent in v1 and the bone index in
            // v2.
            int reg = 0;
            for (int i = 0; i < 3; ++i)
                m.v[reg][i] = std::bit_cast<uint32_t>(pos[i]);
            ++reg;
            if (normals)
            {
                for (int i = 0; i < 3; ++i)
                    m.v[reg][i] = std::bit_cast<uint32_t>(nrm[i]);
                ++reg;
            }
            if (tangents)
            {
                for (int i = 0; i < 4; ++i)
                    m.v[reg][i] = std::bit_cast<uint32_t>(tan[i]);
                ++reg;
            }
            // Programs with a single bone have no weight input, so the indices move up by one
            // register.
            if (bonesPerVertex > 1)
            {
                for (int i = 0; i < bonesPerVertex; ++i)
                    m.v[reg][i] = std::bit_cast<uint32_t>(weights[i]);
                ++reg;
            }
            for (int i = 0; i < bonesPerVertex; ++i)
                m.v[reg][i] = bones[i];
            m.Run(program);
            ASSERT_FALSE(m.failed) << combination << " " << bonesPerVertex;

            // Expected: the weighted rows (weight 1 for a single bone)
            // applied to (p, 1), to n and to t.xyz.
            double w[4] = {1, 0, 0, 0};
            if (bonesPerVertex > 1)
                for (int i = 0; i < bonesPerVertex; ++i)
                    w[i] = weights[i];
            double blended[12] = {};
            // Blends the matrices first and transforms once, which gives the same result as
            // blending the transformed vectors because the transform is linear.
            for (int i = 0; i < bonesPerVertex; ++i)
                for (int e = 0; e < 12; ++e)
                    blended[e] += w[i] * rows[size_t(12) * bones[i] + size_t(e)];
            // h switches the translation column on for positions and off for directions. With bone
            // 3 alone, (1, 2, 3) becomes (4, 8, 12) + (3, 6, 9) = (7, 14, 21).
            auto apply = [&](const float* x, double h, double out[3])
            {
                for (int row = 0; row < 3; ++row)
                    out[row] = blended[4 * row] * x[0] + blended[4 * row + 1] * x[1] + blended[4 * row + 2] * x[2] +
                               blended[4 * row + 3] * h;
            };
            auto normalised = [](double x[3])
            {
                const double len = std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]);
                for (int i = 0; i < 3; ++i)
                    x[i] /= len;
            };
            // n and t stay zero when the combination lacks them, matching the machine's untouched
            // outputs.
            double p[3], n[3] = {0, 0, 0}, t[3] = {0, 0, 0};
            apply(pos, 1.0, p);
            if (normals)
            {
                apply(nrm, 0.0, n);
                normalised(n);
            }
            if (tangents)
            {
                apply(tan, 0.0, t);
                normalised(t);
            }
            for (int i = 0; i < 3; ++i)
            {
                // Positions grow with bone scale and translation, so their tolerance grows too.
                // The directions have unit length and take a fixed one.
                EXPECT_NEAR(Machine::F(m.o[0][i]), p[i], 1e-4 * (1 + std::fabs(p[i]))) << combination << bonesPerVertex;
                EXPECT_NEAR(Machine::F(m.o[1][i]), n[i], 1e-5) << combination << " " << bonesPerVertex;
                EXPECT_NEAR(Machine::F(m.o[2][i]), t[i], 1e-5) << combination << " " << bonesPerVertex;
            }
            // The tangent's w is passed through unchanged by the skinning; without a tangent the
            // output is still zero.
            EXPECT_EQ(Machine::F(m.o[2][3]), tangents ? -1.0f : 0.0f);
        }
}

TEST(SkinningShadersD3D11, TableIndexing)
{
    EXPECT_EQ(GetSkinningShaderIndex(0, 0, 1), 0);
    EXPECT_EQ(GetSkinningShaderIndex(0, 0, 4), 2);
    // The index is combination * 15 + class * 3 + the position of the bone count among 1, 2 and 4.
    // The last entry is 3 * 15 + 4 * 3 + 2 = 59.
    EXPECT_EQ(GetSkinningShaderIndex(1, 1, 2), 15 + 3 + 1);
    EXPECT_EQ(GetSkinningShaderIndex(3, 4, 4), 59);
    EXPECT_EQ(GetSkinningShaderIndex(4, 0, 1), -1);
    EXPECT_EQ(GetSkinningShaderIndex(0, 5, 1), -1);
    // Three bones a vertex is not among the variants, so it gets -1 like the combination and the
    // class that are out of range.
    EXPECT_EQ(GetSkinningShaderIndex(0, 0, 3), -1);
    EXPECT_TRUE(GetSkinningShader(60).empty());
    EXPECT_EQ(GetSkinningClassBoneCount(3), 512);
}

TEST(SkinningShadersD3D11, SignaturesFollowTheCombination)
{
    // Position, normal and tangent with four bones and 128 bones.
    const std::vector<uint8_t>& s = GetSkinningShader(GetSkinningShaderIndex(2, 2, 4));
    const std::vector<Element> in = Signature(s, kFourCCInputSignature);
    ASSERT_EQ(in.size(), 5u);
    EXPECT_EQ(in[0].name, "POSITION");
    EXPECT_EQ(in[1].name, "NORMAL");
    EXPECT_EQ(in[2].name, "TANGENT");
    EXPECT_EQ(in[3].name, "BLENDWEIGHT");
    EXPECT_EQ(in[3].type, 3u);
    EXPECT_EQ(in[3].mask, 0xFu);
    EXPECT_EQ(in[4].name, "BLENDINDICES");
    EXPECT_EQ(in[4].type, 1u); // uint
    const std::vector<Element> out = Signature(s, kFourCCOutputSignature);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].name, "POSITION");
    // Three components under the plain name POSITION, where the pass-through vertex program in the
    // builder tests writes SV_POSITION.
    EXPECT_EQ(out[0].mask, 0x7u);
    EXPECT_EQ(out[1].name, "TEXCOORD");
    EXPECT_EQ(out[1].index, 0u);
    EXPECT_EQ(out[2].name, "TEXCOORD");
    EXPECT_EQ(out[2].index, 1u);
    EXPECT_EQ(out[2].mask, 0xFu);
    // No level-9 translation.
    EXPECT_EQ(FindChunk(s.data(), s.size(), kFourCCLevel9Program), nullptr);

    // Position and tangent, one bone: the bone index alone.
    const std::vector<Element> one =
        Signature(GetSkinningShader(GetSkinningShaderIndex(3, 0, 1)), kFourCCInputSignature);
    ASSERT_EQ(one.size(), 3u);
    EXPECT_EQ(one[1].name, "TANGENT");
    // With one bone the input has its own semantic name and a single component, and no weight
    // entry precedes it.
    EXPECT_EQ(one[2].name, "BONEINDEX");
    EXPECT_EQ(one[2].mask, 0x1u);
    EXPECT_EQ(one[2].type, 1u);
}

TEST(SkinningShadersD3D11, BonesAreReadByRegisterIndex)
{
    // Position only, 64 bones, one bone a vertex.
    const std::vector<uint32_t> p = Program(GetSkinningShader(GetSkinningShaderIndex(0, 1, 1)));
    ASSERT_GE(p.size(), 6u);
    EXPECT_EQ(p[0], 0x00010040u); // vs_4_0
    // dcl_constantbuffer cb0[192], dynamicIndexed
    EXPECT_EQ(p[2], 0x04000859u);
    EXPECT_EQ(p[3], 0x00208002u);
    EXPECT_EQ(p[4], 0u);
    // 64 bones of three rows each make 192 vectors.
    EXPECT_EQ(p[5], 192u);
    // mov r2.xyzw, cb0[r0.x + 1].xyzw: opcode with length 8; the operand with
    // an immediate slot and an immediate-plus-register vector index; the
    // register is r0.x selected alone.
    const std::vector<uint32_t> mov = {0x08000036u, 0x001000F2u, 2u, 0x06208E46u, 0u, 1u, 0x0010000Au, 0u};
    bool found = false;
    // The search stops once the pattern no longer fits in the remaining words, so the comparison
    // never reads past the program.
    for (size_t i = 0; i + mov.size() <= p.size() && !found; ++i)
        found = std::equal(mov.begin(), mov.end(), p.begin() + long(i));
    EXPECT_TRUE(found);
}

TEST(SkinningShadersD3D11, EveryProgramPassesTheOutsideCheck)
{
    for (int i = 0; i < kSkinningShaderCount; ++i)
    {
        const std::vector<uint8_t>& s = GetSkinningShader(i);
        // An empty program ends the test here, while a failed outside check only records the
        // program's number and lets the loop go on.
        ASSERT_FALSE(s.empty()) << i;
        EXPECT_EQ(OutsideShaderCheck(s), "") << "program " << i;
    }
}
