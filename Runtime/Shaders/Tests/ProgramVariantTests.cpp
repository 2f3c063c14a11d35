// Program keyword variants: the best match and its answer cache, and the
// per-API variant sets built from the sub-programs a parse kept.

#include <gtest/gtest.h>

#include <set>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Shaders/ProgramVariantSet.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPropertyName.h"
#include "Runtime/Shaders/Tests/ShaderPassTestSupport.h"

namespace
{
// The set is reference counted and comes from KAVIO_NEW, so the smart pointer gives up its
// reference through Release and does not use delete.
struct SetDeleter
{
    void operator()(ProgramVariantSet* set) const { set->Release(); }
};
typedef std::unique_ptr<ProgramVariantSet, SetDeleter> SetPtr;

// Each mask is a single keyword bit; A and B lie in the low 32 bits and C above them, so a mask
// cut to 32 bits would lose C. The cast comes before the shift because an int cannot be shifted by
// 40.
const uint64_t A = uint64_t(1) << 30;
const uint64_t B = uint64_t(1) << 31;
const uint64_t C = uint64_t(1) << 40;

// The pass's first stage set of the stage in the parsed form's first pass.
ProgramVariantSet* FirstPassProgram(const ParsedShader& parsed, int stage)
{
    // The pointer is borrowed from the parsed shader, which must have at least one sub-shader with
    // one pass and must outlive its use.
    return parsed.GetSubShader(0).GetPass(0)->GetProgram(stage);
}
} // namespace

class ProgramVariantTest : public ShaderPassTest
{
};

TEST_F(ProgramVariantTest, TheBestMatchWinsAndTiesGoToTheFirst)
{
    // On the null device every offered variant joins, program or not.
    MakeNullDevice();
    struct Row
    {
        std::vector<uint64_t> masks;
        uint64_t requested;
        int expected;
    };
    // A variant gains 1 for each of its keywords that is requested and loses 16 for each that is
    // not. A requested keyword that the variant lacks costs nothing. For A | B | C with A | B
    // requested that gives 2 - 16 = -14, so the plain A with 1 wins.
    const Row rows[] = {
        {{0, A}, A, 1},          // 1 against 0
        {{0, A}, 0, 0},          // 0 against -16
        {{A | B, A}, A, 1},      // 1 - 16 against 1
        {{A, A}, A, 0},          // the same mask: the first added
        {{A, B}, A | B, 0},      // 1 against 1
        {{A, B}, 0, 0},          // -16 against -16
        {{A | B, A, B}, A | B, 0},
        {{A | B | C, A}, A | B, 1}, // -14 against 1
        {{B, A | C}, A | C | B, 1},
    };
    for (const Row& row : rows)
    {
        // Each row gets a new set, so no cached answer of an earlier row can take part.
        SetPtr set(KAVIO_NEW(ProgramVariantSet, kMemShader, int(row.masks.size()), kShaderVertex));
        std::vector<GpuProgramVariant*> variants;
        for (uint64_t mask : row.masks)
        {
            variants.push_back(KAVIO_NEW(GpuProgramVariant, kMemShader));
            set->AddVariant(variants.back(), ShaderKeywordSet(mask));
        }
        // The expected index refers to the order of adding, which works only if each offered
        // variant has joined. With one missing, the comparison below would say nothing about the
        // scoring.
        ASSERT_EQ(set->GetVariantCount(), row.masks.size());
        // The pointers themselves are compared, because two variants with the same mask, as in the
        // row {A, A}, could not be told apart by their keywords.
        EXPECT_EQ(set->FindVariant(ShaderKeywordSet(row.requested)), variants[size_t(row.expected)])
            << "masks[0]=" << std::hex << row.masks[0] << " requested=" << row.requested;
        EXPECT_TRUE(set->IsSupported());
    }
}

TEST_F(ProgramVariantTest, AKeywordSetAskedTwiceIsScoredOnce)
{
    MakeNullDevice();
    SetPtr set(KAVIO_NEW(ProgramVariantSet, kMemShader, 2, kShaderFragment));
    GpuProgramVariant* plain = KAVIO_NEW(GpuProgramVariant, kMemShader);
    GpuProgramVariant* withA = KAVIO_NEW(GpuProgramVariant, kMemShader);
    set->AddVariant(plain, ShaderKeywordSet(0));
    set->AddVariant(withA, ShaderKeywordSet(A));
    EXPECT_EQ(set->FindVariant(ShaderKeywordSet(A)), withA);
    EXPECT_EQ(set->FindVariant(ShaderKeywordSet(A)), withA);
    EXPECT_EQ(set->GetScoredCount(), 1);
    // B matches neither variant: plain scores 0 and withA -16. The new keyword set raises the
    // scored count to 2, and the answer is stored like a direct hit.
    EXPECT_EQ(set->FindVariant(ShaderKeywordSet(B)), plain);
    EXPECT_EQ(set->GetScoredCount(), 2);
    // Alternating and repeated sets come from the cache as the scoring
    // answered them.
    for (int i = 0; i < 3; ++i)
    {
        // Asking for A twice and then for B covers both a repeat of the last question and a
        // change. Nine lookups in three rounds leave the scored count at 2.
        EXPECT_EQ(set->FindVariant(ShaderKeywordSet(A)), withA);
        EXPECT_EQ(set->FindVariant(ShaderKeywordSet(A)), withA);
        EXPECT_EQ(set->FindVariant(ShaderKeywordSet(B)), plain);
    }
    EXPECT_EQ(set->GetScoredCount(), 2);
    // The cache's empty key is not cached but still answered.
    EXPECT_EQ(set->FindVariant(ShaderKeywordSet(~uint64_t(0))), withA);
    EXPECT_EQ(set->FindVariant(ShaderKeywordSet(~uint64_t(0))), withA);
    EXPECT_EQ(set->GetScoredCount(), 4);
}

TEST_F(ProgramVariantTest, TheAnswerCacheGrowsAtHalfFullAndFindsEveryKey)
{
    KeywordVariantCache cache;
    GpuProgramVariant variants[3];
    // A new cache has no buckets, so a set that is not asked anything pays for none.
    EXPECT_EQ(cache.GetBucketCount(), 0u);
    for (uint64_t key = 0; key < 16; ++key)
        cache.Insert(key * 0x100000001ull, &variants[key % 3]);
    // Sixteen entries in 32 buckets are exactly half, which does not yet trigger growth; the limit
    // has to be exceeded. The multiplier in the loop repeats the key in both 32-bit halves, so key
    // 3 becomes 0x0000000300000003.
    EXPECT_EQ(cache.GetBucketCount(), 32u);
    cache.Insert(0xABCDEF, nullptr); // the seventeenth: more than half of 32
    EXPECT_EQ(cache.GetBucketCount(), 64u);
    for (uint64_t key = 16; key < 1000; ++key)
        cache.Insert(key * 0x100000001ull, &variants[key % 3]);
    // The 1000 multiplied keys and 0xABCDEF make 1001. That one cannot coincide with a key of the
    // loops, since its upper half is 0 and its lower half is not.
    EXPECT_EQ(cache.size(), 1001u);
    // The count doubles as needed: 1024 buckets hold at most 512 entries, while 2048 hold up to
    // 1024, enough for 1001.
    EXPECT_EQ(cache.GetBucketCount(), 2048u);
    // Growing moves the entries to other buckets, so each key is looked up again, including those
    // inserted while the table had 32 buckets.
    for (uint64_t key = 0; key < 1000; ++key)
    {
        GpuProgramVariant* found = nullptr;
        ASSERT_TRUE(cache.Find(key * 0x100000001ull, found));
        EXPECT_EQ(found, &variants[key % 3]);
    }
    // The variable starts out non-null so that the null read back below must have been written by
    // Find.
    GpuProgramVariant* found = &variants[0];
    EXPECT_TRUE(cache.Find(0xABCDEF, found));
    EXPECT_EQ(found, nullptr); // a null answer is an answer
    // The key differs from a stored one in its lowest bit. It has to be reported as missing, which
    // the return value alone tells apart from a stored null.
    EXPECT_FALSE(cache.Find(0xABCDEE, found));
}

TEST_F(ProgramVariantTest, OneKeywordSetsSpreadOverTheBuckets)
{
    // The sets of one keyword each choose their first bucket among the low
    // bits: 64 of them over 128 buckets take about as many distinct buckets
    // as random keys would (about 50), and the eight of keywords 10 to 17
    // over 32 buckets at least six.
    std::set<uint32_t> wide, narrow;
    // Masking with 127 or 31 keeps the bits that choose among 128 or 32 buckets. A hash that
    // returned the key itself would put keywords 7 to 63 all into bucket 0 and give 8 distinct
    // buckets here, and just one in the narrow case.
    for (int i = 0; i < 64; ++i)
        wide.insert(KeywordVariantCache::Hash(uint64_t(1) << i) & 127u);
    for (int i = 10; i < 18; ++i)
        narrow.insert(KeywordVariantCache::Hash(uint64_t(1) << i) & 31u);
    EXPECT_GE(wide.size(), 45u);
    EXPECT_GE(narrow.size(), 6u);
}

TEST_F(ProgramVariantTest, AnOnlyVariantTheDeviceRejectsLeavesTheSetUnsupported)
{
    MakeLoggingDevice(kGfxRendererOpenGL);
    SetPtr set(KAVIO_NEW(ProgramVariantSet, kMemShader, 1, kShaderVertex));
    EXPECT_FALSE(set->IsSupported()); // nothing offered, no program id
    // The second line of the text makes the logging device reject the program. The variant does
    // not join the set, but HasDroppedVariant remembers that one was offered.
    set->AddVariant(CreateGpuProgramVariant("!!ARBvp1.0\nfail\n", nullptr), ShaderKeywordSet(0));
    EXPECT_EQ(set->GetVariantCount(), 0u);
    EXPECT_TRUE(set->HasDroppedVariant());
    EXPECT_FALSE(set->IsSupported());
    EXPECT_EQ(set->FindVariant(ShaderKeywordSet(0)), nullptr);
    // A set with a program id but no variants is supported and answers null.
    SetPtr withID(KAVIO_NEW(ProgramVariantSet, kMemShader, 0, kShaderVertex));
    // The program id alone makes the set count as supported. Code that draws with such a set must
    // therefore be ready for a null variant, and ApplyPass then turns to the error shader's
    // programs.
    withID->SetProgramID(3);
    EXPECT_TRUE(withID->IsSupported());
    EXPECT_EQ(withID->FindVariant(ShaderKeywordSet(A)), nullptr);
}

// Direct3D 11 keeps "_9x" programs only below feature level 3; at 3 and above
// both named sub-programs are parsed, and the level-9 text is not a program
// the device can use.
TEST_F(ProgramVariantTest, Direct3D11NinePointXProgramsFollowTheFeatureLevel)
{
    const std::string text = R"(Shader "Variants/D3D11" { SubShader { Pass {
        Program "vp" {
            SubProgram "d3d11 " { "vs_4_0
full" }
            SubProgram "d3d11_9x " { "vs_4_0_level_9
low" }
        }
    } } })";
    struct Row
    {
        int featureLevel;
        size_t parsed;
        const char* kept;
    };
    // At level 2 the parse keeps one sub-program, the _9x one. At level 3 it keeps both, and the
    // choice between them is made later, when the programs are created.
    for (const Row& row : {Row{2, 1, "vs_4_0_level_9"}, Row{3, 2, "vs_4_0"}})
    {
        MakeLoggingDevice(kGfxRendererD3D11);
        gGraphicsCaps.d3d11.featureLevel = row.featureLevel;
        m_Device->ClearLog();
        // The parse tree is handed out along with the shader, so the test can count the
        // sub-programs the parse kept separately from the programs the device was asked to make.
        std::unique_ptr<ShaderParseResult> tree;
        ParsedShaderPtr parsed(ParsedShader::CreateFromText(text.data(), text.size(), nullptr, false, tree, m_Errors,
                                                            kGfxRendererD3D11, nullptr));
        ASSERT_TRUE(tree);
        ASSERT_TRUE(parsed);
        // The cast is unchecked and relies on the first pass of the text being an ordinary Pass
        // block.
        const auto& pass = static_cast<const ShaderParsePass&>(*tree->subShaders[0]->passes[0]);
        EXPECT_EQ(pass.programs[kShaderVertex]->size(), row.parsed) << "level " << row.featureLevel;
        EXPECT_EQ(CountLines(Log(), "CreateGpuProgram"), 1) << JoinLines(Log());
        // This line and the one before it say that one program was made and that it is the
        // expected one. The closing quote keeps 'vs_4_0' from matching 'vs_4_0_level_9'.
        EXPECT_EQ(CountLines(Log(), std::string("CreateGpuProgram '") + row.kept + "'"), 1) << JoinLines(Log());
    }
}

TEST_F(ProgramVariantTest, MasksAreOrderedByFirstAppearanceWithTheirProgramsInTextOrder)
{
    MakeLoggingDevice(kGfxRendererOpenGL);
    ParsedShaderPtr parsed = Build(R"(Shader "Variants/Order" { SubShader { Pass {
        Program "vp" {
            SubProgram "opengl " { Keywords { "KW_A" } "!!ARBvp1.0 first A" }
            SubProgram "opengl " { Keywords { "KW_B" } "!!ARBvp1.0 only B" }
            SubProgram "opengl " { Keywords { "KW_A" } "!!ARBvp1.0 second A" }
        }
        Program "fp" { SubProgram "opengl " { "!!ARBfp1.0" } }
    } } })");
    ASSERT_TRUE(parsed) << JoinLines(Log());
    ProgramVariantSet* set = FirstPassProgram(*parsed, kShaderVertex);
    ASSERT_TRUE(set);
    ASSERT_EQ(set->GetVariantCount(), 3u);
    // Keyword bits are assigned by the registry and not fixed, so the masks are computed from the
    // names.
    const uint64_t a = uint64_t(1) << GetShaderKeywordIndex("KW_A");
    const uint64_t b = uint64_t(1) << GetShaderKeywordIndex("KW_B");
    // The text has A, B, A. The set groups by mask, so the second A program moves ahead of B,
    // while the two A programs keep their order from the text.
    const char* expectedText[] = {"!!ARBvp1.0 first A", "!!ARBvp1.0 second A", "!!ARBvp1.0 only B"};
    const uint64_t expectedMask[] = {a, a, b};
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(set->GetKeywordMask(i).GetMask(), expectedMask[i]);
        const auto* program = static_cast<const GpuProgramGL*>(set->GetVariant(i)->m_Program);
        ASSERT_TRUE(program);
        EXPECT_EQ(program->GetSource(), expectedText[i]);
    }
    // With A enabled the first A program wins.
    GetGlobalShaderKeywordSet().Enable(GetShaderKeywordIndex("KW_A"));
    // Both A variants score 1 and B scores -16, so the tie goes to index 0. This is why the order
    // of the programs within a mask has to be kept.
    EXPECT_EQ(set->FindVariant(GetGlobalShaderKeywordSet()), set->GetVariant(0));
}

// A keyword combination with a program the device accepts offers only those;
// one without keeps its others, which the set then drops.
TEST_F(ProgramVariantTest, AcceptedProgramsArePreferredWithinAMask)
{
    MakeLoggingDevice(kGfxRendererOpenGL);
    ParsedShaderPtr parsed = Build(R"(Shader "Variants/Prefer" { SubShader { Pass {
        Program "vp" {
            SubProgram "opengl " { Keywords { "KW_A" } "!!ARBvp1.0
fail" }
            SubProgram "opengl " { Keywords { "KW_A" } "!!ARBvp1.0 good" }
        }
        Program "fp" { SubProgram "opengl " { "!!ARBfp1.0" } }
    } } })");
    ASSERT_TRUE(parsed);
    ProgramVariantSet* set = FirstPassProgram(*parsed, kShaderVertex);
    ASSERT_TRUE(set);
    // The rejected program comes first in the text and would win the tie if it were offered. Since
    // its mask also has an accepted program, just that one reaches the set.
    ASSERT_EQ(set->GetVariantCount(), 1u);
    EXPECT_EQ(static_cast<const GpuProgramGL*>(set->GetVariant(0)->m_Program)->GetSource(), "!!ARBvp1.0 good");
    // The failing program was left out before it was offered, so it does not count as dropped by
    // the set.
    EXPECT_FALSE(set->HasDroppedVariant());
}

TEST_F(ProgramVariantTest, NativeShadowVariantsNeedNativeShadowMapsExceptOnTheNullDevice)
{
    const std::string text = R"(Shader "Variants/Shadows" { SubShader { Pass {
        Program "vp" {
            SubProgram "opengl " { Keywords { "SHADOWS_NATIVE" } "!!ARBvp1.0 native" }
            SubProgram "opengl " { Keywords { "SHADOWS_DEPTH" } "!!ARBvp1.0 depth" }
        }
        Program "fp" { SubProgram "opengl " { "!!ARBfp1.0" } }
    } } })";
    struct Row
    {
        bool nullDevice;
        bool nativeShadowMaps;
        size_t variants;
    };
    // Without native shadow maps the SHADOWS_NATIVE variant is left out and the depth variant
    // remains. The null device takes both, even though the capability is off in that row.
    for (const Row& row : {Row{false, false, 1}, Row{false, true, 2}, Row{true, false, 2}})
    {
        if (row.nullDevice)
            MakeNullDevice();
        else
            MakeLoggingDevice(kGfxRendererOpenGL);
        gGraphicsCaps.hasNativeShadowMap = row.nativeShadowMaps;
        // The renderer kind is passed explicitly, so the 'opengl ' sub-programs are selected in
        // the null device row too.
        ParsedShaderPtr parsed = Build(text, kGfxRendererOpenGL);
        ASSERT_TRUE(parsed);
        ProgramVariantSet* set = FirstPassProgram(*parsed, kShaderVertex);
        ASSERT_TRUE(set);
        EXPECT_EQ(set->GetVariantCount(), row.variants) << row.nullDevice << row.nativeShadowMaps;
        EXPECT_TRUE(set->UsesShadowKeywords());
    }
}

TEST_F(ProgramVariantTest, ParametersConstantBuffersAndTheTextureUnitLimit)
{
    MakeLoggingDevice(kGfxRendererOpenGL);
    // The limit equals the number of textures the vertex program binds, so this build tests the
    // highest count that is still accepted.
    gGraphicsCaps.maxTexImageUnits = 2;
    ParsedShaderPtr parsed = Build(R"(Shader "Variants/Params" { SubShader { Pass {
        Program "vp" { SubProgram "opengl " {
            Bind "vertex" Vertex
            Bind "normal" Normal
            Vector 0 [_Tint]
            Matrix 1 [_MyMatrix]
            ConstBuffer "$Globals" 36
            Vector 0 [_InBuffer]
            BindCB "$Globals" 0
            SetTexture 0 [_TexA] 2D 0
            SetTexture 1 [_TexB] 2D 1
            SetBuffer 2 [_Buffer]
            "!!ARBvp1.0" } }
        Program "fp" { SubProgram "opengl " { "!!ARBfp1.0" } }
    } } })");
    ASSERT_TRUE(parsed) << JoinLines(Log());
    // The buffer is declared with 36 bytes and registered with 48, the next multiple of 16.
    EXPECT_EQ(CountLines(Log(), "RegisterConstantBuffer " + std::to_string(ShaderPropertyName("$Globals").m_ID) +
                                    " 48"),
              1)
        << JoinLines(Log());
    const ShaderPass& pass = *parsed->GetSubShader(0).GetPass(0);
    const GpuProgramVariant& variant = *pass.GetProgram(kShaderVertex)->GetVariant(0);
    const GpuProgramParameters& params = *variant.GetParams(0);
    // _Tint and _MyMatrix come before the ConstBuffer line and stay loose parameters. _InBuffer
    // follows it and is stored with the buffer, so it is not counted here.
    ASSERT_EQ(params.GetValueParams().size(), 2u);
    ASSERT_EQ(params.GetConstantBuffers().size(), 1u);
    EXPECT_EQ(params.GetConstantBuffers()[0].m_Size, 48);
    EXPECT_EQ(params.GetConstantBuffers()[0].m_ValueParams[0].m_Name, ShaderPropertyName("_InBuffer").m_ID);
    EXPECT_EQ(params.GetTextureParams().size(), 2u);
    EXPECT_EQ(params.GetBufferParams().size(), 1u);
    // 16 + 68 + 16 + 80 + 80 + 4.
    EXPECT_EQ(params.GetValuesSize(), 264);
    // Two bits are set, one for each Bind line of the vertex program.
    EXPECT_EQ(variant.m_ChannelAssigns.GetSourceMap(), 3u);
    EXPECT_EQ(pass.GetProgramFlags(), 3u);
    // Every parameter name entered the pass's property-use set.
    for (const char* name : {"_Tint", "_MyMatrix", "_InBuffer", "_TexA", "_TexB", "_Buffer"})
        EXPECT_EQ(pass.GetPropertyUse().names.count(ShaderPropertyName(name).m_ID), 1u) << name;
    EXPECT_TRUE(variant.m_Program->IsSupported());

    // One texture more than the units: the program fails and the pass has
    // an unsupported program.
    gGraphicsCaps.maxTexImageUnits = 1;
    gGraphicsCaps.hasFixedFunction = true;
    ParsedShaderPtr tooMany = Build(R"(Shader "Variants/TooMany" { SubShader { Pass {
        Program "fp" { SubProgram "opengl " { SetTexture 0 [_TexA] 2D 0 SetTexture 1 [_TexB] 2D 1 "!!ARBfp1.0" } }
    } } Fallback Off })");
    EXPECT_FALSE(tooMany);
    EXPECT_NE(PlainLog().find("Unsupported: 'Variants/TooMany' - Pass '' shader state not supported\n"),
              std::string::npos);
}

// A program's creation errors join the shader's records; what the records
// held before stays (a warning of the parse, here).
TEST_F(ProgramVariantTest, ProgramErrorsAreAddedToTheShadersRecords)
{
    MakeLoggingDevice(kGfxRendererOpenGL);
    // The shader names itself as its fallback, which gives the parse warning, and its program text
    // has no known header, which gives the error when the program is created.
    ParsedShaderPtr parsed = Build(R"(Shader "Self" { SubShader { Pass {
        Program "vp" { SubProgram "opengl " { "hello" } }
    } } Fallback "Self" })");
    // The records are searched and not compared as a whole, so their order and any further records
    // do not matter. Both the text and the warning flag must match, because the two records differ
    // in severity.
    bool sawWarning = false, sawError = false;
    for (const ShaderError& error : m_Errors.GetErrors())
    {
        sawWarning = sawWarning || (error.warning && error.message == "can't fallback to the same shader name 'Self'");
        sawError = sawError || (!error.warning && error.message == "Unrecognized program string: hello ...");
    }
    EXPECT_TRUE(sawWarning);
    EXPECT_TRUE(sawError);
}
