// The 60 skinning programs: the table's indexing, their signatures read back
// from the container, the indexed bone read typed by hand from the token
// format, and every program checked from outside: vkd3d-compiler turns it
// into SPIR-V and spirv-val validates that.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "Runtime/GfxDevice/D3D11/DXBCContainer.h"
#include "Runtime/GfxDevice/D3D11/SkinningShadersD3D11.h"

namespace
{
std::string OutsideCheck(const std::vector<uint8_t>& bytes)
{
    char dir[] = "/tmp/skin-check-XXXXXX";
    if (mkdtemp(dir) == nullptr)
        return "no temporary folder";
    const std::string in = std::string(dir) + "/program.dxbc";
    const std::string out = std::string(dir) + "/program.spv";
    const std::string log = std::string(dir) + "/log.txt";
    FILE* f = std::fopen(in.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    const std::string cmd = "vkd3d-compiler -x dxbc-tpf -b spirv-binary -o " + out + " " + in + " >" + log +
                            " 2>&1 && spirv-val " + out + " >>" + log + " 2>&1";
    std::string answer;
    if (std::system(cmd.c_str()) != 0)
    {
        answer = "check failed:";
        if (FILE* l = std::fopen(log.c_str(), "rb"))
        {
            char buf[512];
            size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, l)) > 0)
                answer.append(buf, n);
            std::fclose(l);
        }
    }
    std::remove(in.c_str());
    std::remove(out.c_str());
    std::remove(log.c_str());
    rmdir(dir);
    return answer;
}

struct Element
{
    std::string name;
    uint32_t index, type, reg, mask;
};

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
        const uint8_t* e = d + 8 + 24 * i;
        out.push_back({reinterpret_cast<const char*>(d + ReadDXBCWord(e)), ReadDXBCWord(e + 4), ReadDXBCWord(e + 12),
                       ReadDXBCWord(e + 16), uint32_t(e[20])});
    }
    return out;
}

std::vector<uint32_t> Program(const std::vector<uint8_t>& c)
{
    std::vector<uint32_t> words;
    const uint8_t* chunk = FindChunk(c.data(), c.size(), kFourCCProgram);
    if (chunk != nullptr)
        for (uint32_t i = 0; i < GetChunkDataSize(chunk) / 4; ++i)
            words.push_back(ReadDXBCWord(chunk + 8 + 4 * i));
    return words;
}
} // namespace

TEST(SkinningShadersD3D11, TableIndexing)
{
    EXPECT_EQ(GetSkinningShaderIndex(0, 0, 1), 0);
    EXPECT_EQ(GetSkinningShaderIndex(0, 0, 4), 2);
    EXPECT_EQ(GetSkinningShaderIndex(1, 1, 2), 15 + 3 + 1);
    EXPECT_EQ(GetSkinningShaderIndex(3, 4, 4), 59);
    EXPECT_EQ(GetSkinningShaderIndex(4, 0, 1), -1);
    EXPECT_EQ(GetSkinningShaderIndex(0, 5, 1), -1);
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
    EXPECT_EQ(out[0].mask, 0x7u);
    EXPECT_EQ(out[1].name, "TEXCOORD");
    EXPECT_EQ(out[1].index, 0u);
    EXPECT_EQ(out[2].name, "TEXCOORD");
    EXPECT_EQ(out[2].index, 1u);
    EXPECT_EQ(out[2].mask, 0xFu);
    // No level-9 translation.
    EXPECT_EQ(FindChunk(s.data(), s.size(), kFourCCLevel9Program), nullptr);

    // Position and tangent, one bone: the bone index alone.
    const std::vector<Element> one = Signature(GetSkinningShader(GetSkinningShaderIndex(3, 0, 1)), kFourCCInputSignature);
    ASSERT_EQ(one.size(), 3u);
    EXPECT_EQ(one[1].name, "TANGENT");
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
    EXPECT_EQ(p[5], 192u);
    // mov r2.xyzw, cb0[r0.x + 1].xyzw: opcode with length 8; the operand with
    // an immediate slot and an immediate-plus-register vector index; the
    // register is r0.x selected alone.
    const std::vector<uint32_t> mov = {0x08000036u, 0x001000F2u, 2u, 0x06208E46u, 0u, 1u, 0x0010000Au, 0u};
    bool found = false;
    for (size_t i = 0; i + mov.size() <= p.size() && !found; ++i)
        found = std::equal(mov.begin(), mov.end(), p.begin() + long(i));
    EXPECT_TRUE(found);
}

TEST(SkinningShadersD3D11, EveryProgramPassesTheOutsideCheck)
{
    for (int i = 0; i < kSkinningShaderCount; ++i)
    {
        const std::vector<uint8_t>& s = GetSkinningShader(i);
        ASSERT_FALSE(s.empty()) << i;
        EXPECT_EQ(OutsideCheck(s), "") << "program " << i;
    }
}
