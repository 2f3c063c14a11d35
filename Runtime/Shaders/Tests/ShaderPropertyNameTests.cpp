// Property names: plain ids in order of first use, tagged built-in ids, the
// names of ids, lookup by hash and the registry's clean-up.

#include <cstring>

#include "Runtime/GfxDevice/Tests/GfxTestSupport.h"
#include "Runtime/Shaders/ShaderPropertyName.h"

namespace
{
class ShaderPropertyNameTest : public GfxTest
{
};

int Resolve(const char* name)
{
    return ShaderPropertyName(name).m_ID;
}
} // namespace

TEST_F(ShaderPropertyNameTest, PlainNamesCountFromZeroInOrderOfFirstUse)
{
    // Built-in names take no plain id.
    EXPECT_TRUE(ShaderPropertyName("_Time").IsBuiltin());
    EXPECT_EQ(0, Resolve("_Color"));
    EXPECT_EQ(0, Resolve("_Color"));
    EXPECT_EQ(1, Resolve("_MainTex"));
    // Byte-wise comparison: another spelling is another name.
    EXPECT_EQ(2, Resolve("_color"));
    EXPECT_EQ(1, Resolve("_MainTex"));
    EXPECT_STREQ("_Color", ShaderPropertyName(0).GetName());
    EXPECT_STREQ("_color", ShaderPropertyName(2).GetName());
}

TEST_F(ShaderPropertyNameTest, BuiltinNamesCarryTheirGroupTagAndIndex)
{
    struct Case
    {
        const char* name;
        uint32_t id;
        const char* nameOfId; // GetName of the id (an alias gives the group's own name)
    };
    const Case cases[] = {
        {"kavio_MatrixVP", 0x80000002u, "kavio_MatrixVP"},
        {"_LightMatrix0", 0x8000000Eu, "_LightMatrix0"},
        {"kavio_World2Shadow0", 0x80000005u, "_World2Shadow"},
        {"_Time", 0x4000003Fu, "_Time"},
        {"glstate_light2_position", 0x4000000Au, "kavio_LightPosition2"},
        {"_glesFogParams", 0x40000075u, "_glesFogParams"},
        {"white", 0xC0000000u, "white"},
        {"kavio_RandomRotation16", 0xC000000Du, "kavio_RandomRotation16"},
    };
    for (const Case& c : cases)
    {
        const ShaderPropertyName name(c.name);
        EXPECT_EQ(c.id, uint32_t(name.m_ID)) << c.name;
        EXPECT_STREQ(c.nameOfId, name.GetName()) << c.name;
        // Resolved again through the registry: the same id.
        EXPECT_EQ(c.id, uint32_t(Resolve(c.name))) << c.name;
    }
    const ShaderPropertyName matrix("kavio_MatrixV");
    EXPECT_NE(0u, uint32_t(matrix.m_ID) & 0x80000000u);
    EXPECT_EQ(0u, uint32_t(matrix.m_ID) & 0x40000000u);
    EXPECT_TRUE(matrix.IsBuiltinMatrix());
    EXPECT_FALSE(matrix.IsBuiltinVector());
    // "glstate_matrix_mvp" is a per-object matrix, not a camera matrix: a plain name.
    EXPECT_EQ(0, Resolve("glstate_matrix_mvp"));
    EXPECT_FALSE(ShaderPropertyName(-1).IsBuiltin());
}

TEST_F(ShaderPropertyNameTest, UnresolvedAndUnknownIdsReadNonInit)
{
    EXPECT_STREQ("<noninit>", ShaderPropertyName().GetName());
    EXPECT_STREQ("<noninit>", ShaderPropertyName(-1).GetName());
    // Nothing registered yet, then an id beyond the counter.
    EXPECT_STREQ("<noninit>", ShaderPropertyName(0).GetName());
    Resolve("_Color");
    EXPECT_STREQ("<noninit>", ShaderPropertyName(7).GetName());
    // A tag with an index past its group.
    EXPECT_STREQ("<noninit>", ShaderPropertyName(int(0x40000000u | 500u)).GetName());
    EXPECT_STREQ("<noninit>", ShaderPropertyName(int(0x80000000u | 15u)).GetName());
    EXPECT_STREQ("<noninit>", ShaderPropertyName(int(0xC0000000u | 14u)).GetName());
    ShaderPropertyName null;
    null.Init(nullptr);
    EXPECT_EQ(-1, null.m_ID);
}

TEST_F(ShaderPropertyNameTest, HashIsTheMaskedCrc32AndTheLastMatchInNameOrderWins)
{
    // The CRC-32 check value of "123456789" is 0xCBF43926.
    EXPECT_EQ(0x0BF43926u, ComputePropertyNameHash("123456789"));
    EXPECT_EQ(0u, ComputePropertyNameHash(""));

    ShaderPropertyName byHash;
    byHash.InitFromHash(0x0BF43926u);
    EXPECT_EQ(-1, byHash.m_ID) << "nothing registered yet";

    // Two names whose CRC-32 differ only in the top four bits (0x0B6C2B3E and
    // 0x3B6C2B3E): "_PcZVgDa" is registered first but comes last in name order.
    const int last = Resolve("_PcZVgDa");
    const int first = Resolve("_ELTAbpE");
    const int check = Resolve("123456789");
    EXPECT_EQ(ComputePropertyNameHash("_PcZVgDa"), ComputePropertyNameHash("_ELTAbpE"));
    byHash.InitFromHash(0x0B6C2B3Eu);
    EXPECT_EQ(last, byHash.m_ID);
    EXPECT_NE(first, byHash.m_ID);
    byHash.InitFromHash(0x0BF43926u);
    EXPECT_EQ(check, byHash.m_ID);
    byHash.InitFromHash(0x0BF43927u);
    EXPECT_EQ(-1, byHash.m_ID);
    // Built-in names are in the registry once resolved.
    const int white = Resolve("white");
    byHash.InitFromHash(ComputePropertyNameHash("white"));
    EXPECT_EQ(white, byHash.m_ID);
}

TEST_F(ShaderPropertyNameTest, CleanupFreesTheNamesButNeverReusesAnId)
{
    EXPECT_EQ(0, Resolve("_Color"));
    EXPECT_EQ(1, Resolve("_MainTex"));
    CleanupShaderPropertyNames();
    EXPECT_STREQ("<noninit>", ShaderPropertyName(0).GetName());
    ShaderPropertyName byHash;
    byHash.InitFromHash(ComputePropertyNameHash("_Color"));
    EXPECT_EQ(-1, byHash.m_ID);
    // Built-in names and their tables come back with the registry.
    EXPECT_STREQ("kavio_MatrixVP", ShaderPropertyName(int(0x80000002u)).GetName());
    EXPECT_EQ(2, Resolve("_MainTex"));
    EXPECT_EQ(int(0x80000002u), Resolve("kavio_MatrixVP"));
    EXPECT_STREQ("_MainTex", ShaderPropertyName(2).GetName());
    EXPECT_STREQ("<noninit>", ShaderPropertyName(1).GetName());
}
