// Generated fixed-function pairs: for a table of keys the signatures, the
// constant tables and the matrix entries the device's contracts give, every
// container through vkd3d-compiler and spirv-val; shared programs for keys
// that differ above the unit count; units 4-7 without texture matrices.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "Runtime/GfxDevice/D3D11/DXBCContainer.h"
#include "Runtime/GfxDevice/D3D11/Tests/OutsideShaderCheck.h"
#include "Runtime/GfxDevice/D3D11/FixedFunctionD3D11.h"
#include "Runtime/GfxDevice/ShaderLabTexEnv.h"
#include "Runtime/Shaders/ShaderPropertyName.h"

namespace
{
struct Element
{
    std::string name;
    uint32_t index, reg, mask;
    bool operator==(const Element& o) const
    {
        return name == o.name && index == o.index && reg == o.reg && mask == o.mask;
    }
};
std::ostream& operator<<(std::ostream& os, const Element& e)
{
    return os << e.name << e.index << "@" << e.reg << "/" << e.mask;
}

std::vector<Element> Signature(const std::vector<uint8_t>& c, uint32_t fourCC)
{
    std::vector<Element> out;
    const uint8_t* chunk = FindChunk(c.data(), c.size(), fourCC);
    if (chunk == nullptr)
        return out;
    const uint8_t* data = chunk + 8;
    const uint32_t n = ReadDXBCWord(data);
    for (uint32_t i = 0; i < n; ++i)
    {
        const uint8_t* e = data + 8 + 24 * i;
        out.push_back({reinterpret_cast<const char*>(data + ReadDXBCWord(e)), ReadDXBCWord(e + 4),
                       ReadDXBCWord(e + 16), e[20] & 0xFu});
    }
    return out;
}


using Slots = std::vector<BuiltinConstantSlotD3D11>;
constexpr uint32_t kTex = ShaderLabTexEnv::kDefaultColorCombiner, kTexAlpha = ShaderLabTexEnv::kDefaultAlphaCombiner;

FixedFunctionStateD3D11 Key()
{
    FixedFunctionStateD3D11 k;
    k.Reset();
    return k;
}
} // namespace

TEST(FixedFunctionD3D11, SignaturesTablesAndMatricesForKeys)
{
    struct Case
    {
        const char* what;
        FixedFunctionStateD3D11 key;
        std::vector<Element> vsIn, vsOut, psIn;
        Slots vs, ps;
        std::vector<int> matrixOffsets; // MVP, MV, texture 0..7 (-1 unset)
    };
    std::vector<Case> cases;
    {
        Case c{"no units, no vertex colour", Key(), {{"POSITION", 0, 0, 15}}, {{"COLOR", 0, 0, 15}, {"SV_POSITION", 0, 1, 15}},
               {{"COLOR", 0, 0, 15}}, {{kShaderVecFFColor, 128, 16}}, {}, {0, -1, -1, -1, -1, -1, -1, -1, -1, -1}};
        cases.push_back(c);
    }
    {
        // Lighting without lights: neither normal nor eye position; ambient
        // x the light-model ambient + emission, from the material.
        FixedFunctionStateD3D11 k = Key();
        k.noVertexColor = 0;
        k.lighting = 1;
        Case c{"lighting without lights", k, {{"POSITION", 0, 0, 15}, {"COLOR", 0, 1, 15}},
               {{"COLOR", 0, 0, 15}, {"SV_POSITION", 0, 1, 15}}, {{"COLOR", 0, 0, 15}},
               {{kShaderVecLightModelAmbient, 144, 16}, {kShaderVecFFMatEmission + 2, 672, 16},
                {kShaderVecFFMatEmission + 1, 688, 16}, {kShaderVecFFMatEmission + 3, 704, 16},
                {kShaderVecFFMatEmission, 720, 16}},
               {}, {0, -1, -1, -1, -1, -1, -1, -1, -1, -1}};
        cases.push_back(c);
    }
    {
        // One light with specular, a uv unit and a sphere-mapped cube unit, linear fog, alpha test.
        FixedFunctionStateD3D11 k = Key();
        k.noVertexColor = 0;
        k.lighting = 1;
        k.separateSpecular = 1;
        k.lightCount = 1;
        k.unitCount = 2;
        k.texCoordSources = uint64_t(8) << 4; // unit 1 sphere map
        k.cubeUnits = 2;
        k.colorCombiners[0] = k.colorCombiners[1] = int(kTex);
        k.alphaCombiners[0] = k.alphaCombiners[1] = int(kTexAlpha);
        k.fogMode = 1;
        k.alphaTest = 5;
        Case c{"lit, specular, two units, fog",
               k,
               {{"POSITION", 0, 0, 15}, {"COLOR", 0, 1, 15}, {"NORMAL", 0, 2, 7}, {"TEXCOORD", 0, 3, 15}},
               {{"COLOR", 0, 0, 15}, {"COLOR", 1, 1, 7}, {"TEXCOORD", 0, 2, 15}, {"TEXCOORD", 1, 3, 15},
                {"FOG", 0, 4, 1}, {"SV_POSITION", 0, 5, 15}},
               {{"COLOR", 0, 0, 15}, {"COLOR", 1, 1, 7}, {"TEXCOORD", 0, 2, 3}, {"TEXCOORD", 1, 3, 7}, {"FOG", 0, 4, 1}},
               {{kShaderVecLightModelAmbient, 144, 16}, {kShaderVecFFMatEmission + 2, 672, 16},
                {kShaderVecFFMatEmission + 1, 688, 16}, {kShaderVecFFMatEmission + 3, 704, 16},
                {kShaderVecFFMatEmission, 720, 16}, {kShaderVecLightPosition0, 288, 16},
                {kShaderVecLightAtten0, 416, 16}, {kShaderVecLightColor0, 160, 16},
                {kShaderVecSpotDirection0, 544, 16}, {kShaderVecFFFogParams, 992, 16}},
               {{kShaderVecFFAlphaTestRef, 128, 4}, {kShaderVecFFFogColor, 144, 16}},
               {0, 64, 736, 800, -1, -1, -1, -1, -1, -1}};
        cases.push_back(c);
    }
    for (Case& c : cases)
    {
        FixedFunctionProgramD3D11 p;
        const std::vector<uint8_t> vs = BuildFixedFunctionVertexShaderD3D11(c.key, p, nullptr);
        const std::vector<uint8_t> ps = BuildFixedFunctionPixelShaderD3D11(c.key, p, nullptr);
        ASSERT_FALSE(vs.empty()) << c.what;
        ASSERT_FALSE(ps.empty()) << c.what;
        EXPECT_EQ(Signature(vs, kFourCCInputSignature), c.vsIn) << c.what;
        EXPECT_EQ(Signature(vs, kFourCCOutputSignature), c.vsOut) << c.what;
        EXPECT_EQ(Signature(ps, kFourCCInputSignature), c.psIn) << c.what;
        EXPECT_EQ(Signature(ps, kFourCCOutputSignature), (std::vector<Element>{{"SV_Target", 0, 0, 15}})) << c.what;
        EXPECT_EQ(p.vertexConstants, c.vs) << c.what;
        EXPECT_EQ(p.pixelConstants, c.ps) << c.what;
        const int entries[10] = {kShaderMatMVP, kShaderMatMV, kShaderMatTexture0, kShaderMatTexture0 + 1,
                                 kShaderMatTexture0 + 2, kShaderMatTexture0 + 3, kShaderMatTexture0 + 4,
                                 kShaderMatTexture0 + 5, kShaderMatTexture0 + 6, kShaderMatTexture0 + 7};
        for (int i = 0; i < 10; ++i)
        {
            EXPECT_EQ(p.matrices.mat[entries[i]].gpuIndex, c.matrixOffsets[size_t(i)]) << c.what << " entry " << i;
            if (p.matrices.mat[entries[i]].IsUsed())
                EXPECT_EQ(p.matrices.mat[entries[i]].cbID, ShaderPropertyName("KavioFFVertex").GetID());
        }
        EXPECT_EQ(OutsideShaderCheck(vs), "") << c.what;
        EXPECT_EQ(OutsideShaderCheck(ps), "") << c.what;
    }
}

TEST(FixedFunctionD3D11, FogNeedsARegisterBelowEightAndUnitsAboveThreeHaveNoMatrix)
{
    // Colour + 6 texture outputs use registers 0-6: fog at 7. With separate
    // specular they use 0-7: no fog output, input or constant.
    for (int specular = 0; specular <= 1; ++specular)
    {
        FixedFunctionStateD3D11 k = Key();
        k.lighting = uint8_t(specular);
        k.separateSpecular = uint8_t(specular);
        k.unitCount = 6;
        k.texCoordSources = 0x543210; // unit i reads channel i
        for (int i = 0; i < 6; ++i)
        {
            k.colorCombiners[i] = int(kTex);
            k.alphaCombiners[i] = int(kTexAlpha);
        }
        k.fogMode = 2;
        FixedFunctionProgramD3D11 p;
        const std::vector<uint8_t> vs = BuildFixedFunctionVertexShaderD3D11(k, p, nullptr);
        const std::vector<uint8_t> ps = BuildFixedFunctionPixelShaderD3D11(k, p, nullptr);
        const std::vector<Element> out = Signature(vs, kFourCCOutputSignature);
        bool fog = false;
        for (const Element& e : out)
            fog = fog || e.name == "FOG";
        EXPECT_EQ(fog, specular == 0);
        bool fogConstant = false;
        for (const BuiltinConstantSlotD3D11& s : p.pixelConstants)
            fogConstant = fogConstant || s.param == kShaderVecFFFogColor;
        EXPECT_EQ(fogConstant, specular == 0);
        // Matrices for units 0-3 only (the last at 928, inside the 1008 bytes).
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(p.matrices.mat[kShaderMatTexture0 + i].gpuIndex, i < 4 ? 736 + 64 * i : -1) << i;
        EXPECT_LE(736 + 64 * 3 + 64, kFFVertexBufferSize);
        EXPECT_EQ(OutsideShaderCheck(vs), "");
        EXPECT_EQ(OutsideShaderCheck(ps), "");
    }
}

TEST(FixedFunctionD3D11, CombinerWordsMakeValidPrograms)
{
    // Words: the texture; modulate texture x primary; add signed; interpolate
    // by the constant's alpha; a dot product (colour) with alpha left alone;
    // scale 2 and 4.
    const uint32_t words[] = {kTex,         0x01010103 | 0x100, 0x01030103, 0x0181 << 8 | 0x01010002 | 0x10000000,
                              0x01060103,  0x02010103,          0x04010103};
    for (uint32_t word : words)
    {
        FixedFunctionStateD3D11 k = Key();
        k.noVertexColor = 0;
        k.unitCount = 1;
        k.colorCombiners[0] = int(word);
        k.alphaCombiners[0] = int(kTexAlpha);
        for (int test : {0, 1, 3, 7})
        {
            k.alphaTest = test;
            FixedFunctionProgramD3D11 p;
            const std::vector<uint8_t> ps = BuildFixedFunctionPixelShaderD3D11(k, p, nullptr);
            EXPECT_EQ(OutsideShaderCheck(ps), "") << std::hex << word << " test " << test;
        }
    }
}

TEST(FixedFunctionD3D11, Level9TokensOfTheUntexturedPixelProgram)
{
    // No units, no lighting: the colour passes through. Its "Aon9" chunk by
    // hand: the header (sizes, version, offsets, the four mapping tables),
    // the constant-buffer mapping (buffer 0, ten registers), then the
    // shader-model-2 program: dcl t0, mov r0, t0, mov oC0, r0, end.
    FixedFunctionProgramD3D11 p;
    const std::vector<uint8_t> ps = BuildFixedFunctionPixelShaderD3D11(Key(), p, nullptr);
    const uint8_t* chunk = FindChunk(ps.data(), ps.size(), kFourCCLevel9Program);
    ASSERT_NE(chunk, nullptr);
    std::vector<uint32_t> words;
    for (uint32_t i = 0; i < GetChunkDataSize(chunk) / 4; ++i)
        words.push_back(ReadDXBCWord(chunk + 8 + 4 * i));
    const std::vector<uint32_t> expected = {
        92, 0xFFFF0200, 44, 48,
        0x00240001, 0x00300000, 0x00300000, 0x00240000, 0x00300000,
        0, 10, 0,
        0xFFFF0201,
        0x0200001F, 0x80000000, 0xB00F0000, // dcl t0
        0x02000001, 0x800F0000, 0xB0E40000, // mov r0, t0
        0x02000001, 0x800F0800, 0x80E40000, // mov oC0, r0
        0x0000FFFF};
    EXPECT_EQ(words, expected);
    EXPECT_TRUE(p.pixelConstants.empty());
}

TEST(FixedFunctionD3D11, Level9AlphaTestIsCmpAndTexkill)
{
    // Alpha test "less" (discard when alpha >= reference): d = alpha - ref;
    // cmp gives -1 (c10) for d >= 0, else 1 (c11); texkill r1.
    FixedFunctionStateD3D11 k = Key();
    k.alphaTest = 2;
    FixedFunctionProgramD3D11 p;
    const std::vector<uint8_t> ps = BuildFixedFunctionPixelShaderD3D11(k, p, nullptr);
    const uint8_t* chunk = FindChunk(ps.data(), ps.size(), kFourCCLevel9Program);
    ASSERT_NE(chunk, nullptr);
    std::vector<uint32_t> words;
    for (uint32_t i = 0; i < GetChunkDataSize(chunk) / 4; ++i)
        words.push_back(ReadDXBCWord(chunk + 8 + 4 * i));
    const std::vector<uint32_t> expected = {
        184, 0xFFFF0200, 136, 48,
        0x00240001, 0x00300000, 0x00300000, 0x00240000, 0x00300000,
        0, 10, 0,
        0xFFFF0201,
        0x05000051, 0xA00F000A, 0xBF800000, 0xBF800000, 0xBF800000, 0xBF800000, // def c10, -1
        0x05000051, 0xA00F000B, 0x3F800000, 0x3F800000, 0x3F800000, 0x3F800000, // def c11, 1
        0x0200001F, 0x80000000, 0xB00F0000,             // dcl t0
        0x02000001, 0x800F0000, 0xB0E40000,             // mov r0, t0
        0x03000002, 0x800F0001, 0x80FF0000, 0xA1000008, // add r1, r0.w, -c8.x
        0x04000058, 0x800F0001, 0x80000001, 0xA0E4000A, 0xA0E4000B, // cmp r1, r1.x, c10, c11
        0x01000041, 0x800F0001,                         // texkill r1
        0x02000001, 0x800F0800, 0x80E40000,             // mov oC0, r0
        0x0000FFFF};
    EXPECT_EQ(words, expected);
    EXPECT_EQ(OutsideShaderCheck(ps), "");
}
