// The keyword registry (built-ins first, 64 names at most), keyword sets and
// the global set.

#include <string>
#include <vector>

#include "Runtime/GfxDevice/Tests/GfxTestSupport.h"
#include "Runtime/Shaders/ShaderKeywords.h"

namespace
{
// Checks how keyword names turn into bit indices and how those indices switch bits in 64-bit sets.
// Asking for an unknown name registers it at the next free index, so the expected numbers depend
// on the order of the calls. The tests share the registry and the global set, and each one counts
// on starting with the 19 built-ins alone.
class ShaderKeywordsTest : public GfxTest
{
};
} // namespace

TEST_F(ShaderKeywordsTest, BuiltinsHaveFixedIndicesInAFreshRegistry)
{
    // Asked first, before any other keyword.
    EXPECT_EQ(11, GetShaderKeywordIndex("SHADOWS_NATIVE"));
    // A name's position here is its bit index, so reordering the table breaks the masks expected
    // further down.
    const char* const table[] = {"SPOT",          "DIRECTIONAL",    "DIRECTIONAL_COOKIE",    "POINT",
                                 "POINT_COOKIE",  "SHADOWS_OFF",    "SHADOWS_DEPTH",         "SHADOWS_SCREEN",
                                 "SHADOWS_CUBE",  "SHADOWS_SOFT",   "SHADOWS_SPLIT_SPHERES", "SHADOWS_NATIVE",
                                 "LIGHTMAP_OFF",  "LIGHTMAP_ON",    "DIRLIGHTMAP_OFF",       "DIRLIGHTMAP_ON",
                                 "VERTEXLIGHT_ON", "SOFTPARTICLES_ON", "HDR_LIGHT_PREPASS_ON"};
    for (int i = 0; i < 19; ++i)
        EXPECT_EQ(i, GetShaderKeywordIndex(table[i])) << table[i];
    // Case-sensitive: the lower-case spelling is a new keyword.
    EXPECT_EQ(19, GetShaderKeywordIndex("shadows_native"));
    EXPECT_EQ(20, GetShaderKeywordIndex("spot"));
    EXPECT_EQ(19, GetShaderKeywordIndex("shadows_native"));
}

TEST_F(ShaderKeywordsTest, AFullRegistryAnswers64AndAddsNoBit)
{
    // The 19 built-ins and these 45 names fill all 64 places; ASSERT stops at the first gap, since
    // the checks below need a full registry.
    for (int i = 19; i < 64; ++i)
        ASSERT_EQ(i, GetShaderKeywordIndex("USER_" + std::to_string(i)));
    for (int attempt = 0; attempt < 3; ++attempt)
        EXPECT_EQ(64, GetShaderKeywordIndex("ONE_TOO_MANY"));
    EXPECT_EQ(64, GetShaderKeywordIndex("ANOTHER"));
    EXPECT_EQ(63, GetShaderKeywordIndex("USER_63"));

    const std::vector<std::string> names = {"ONE_TOO_MANY"};
    // The answer 64 is one past the last bit, 63, so the name drops out and the mask stays 0.
    EXPECT_EQ(0u, ShaderKeywordSet::FromNames(names).GetMask());
    const char* const mixed[] = {"SPOT", "USER_63", "ONE_TOO_MANY", "POINT"};
    // SPOT gives bit 0, POINT bit 3 and USER_63 bit 63. The cast comes before the shift because an
    // int has no bit 63.
    EXPECT_EQ((uint64_t(1) << 63) | (uint64_t(1) << 3) | 1u, ShaderKeywordSet::FromNames(mixed).GetMask());

    ShaderKeywordSet set;
    set.Enable(64);
    set.Enable(-1);
    EXPECT_TRUE(set.IsEmpty());
    EXPECT_FALSE(set.IsEnabled(64));
}

TEST_F(ShaderKeywordsTest, DestroyedRegistryComesBackWithTheBuiltins)
{
    EXPECT_EQ(19, GetShaderKeywordIndex("FIRST_USER"));
    EXPECT_EQ(20, GetShaderKeywordIndex("SECOND_USER"));
    DestroyKeywordRegistry();
    // Asked for in the opposite order, the two user names swap indices: an index kept from before
    // the destruction may now mean another keyword.
    EXPECT_EQ(19, GetShaderKeywordIndex("SECOND_USER"));
    EXPECT_EQ(11, GetShaderKeywordIndex("SHADOWS_NATIVE"));
    EXPECT_EQ(18, GetShaderKeywordIndex("HDR_LIGHT_PREPASS_ON"));
    EXPECT_EQ(20, GetShaderKeywordIndex("FIRST_USER"));
}

TEST_F(ShaderKeywordsTest, TheGlobalSetSwitchesBitsByIndex)
{
    ShaderKeywordSet& global = GetGlobalShaderKeywordSet();
    EXPECT_TRUE(global.IsEmpty());
    global.Enable(GetShaderKeywordIndex("SHADOWS_SCREEN"));
    global.Enable(GetShaderKeywordIndex("VERTEXLIGHT_ON"));
    EXPECT_EQ((uint64_t(1) << 7) | (uint64_t(1) << 16), GetGlobalShaderKeywordSet().GetMask());
    global.Disable(7);
    EXPECT_FALSE(global.IsEnabled(7));
    EXPECT_TRUE(global.IsEnabled(16));
    // A material's set merges in.
    const char* const material[] = {"LIGHTMAP_ON"};
    // Bit 7 was disabled above, so bit 16 from the global set and bit 13 from the material remain.
    const ShaderKeywordSet merged = global | ShaderKeywordSet::FromNames(material);
    EXPECT_EQ((uint64_t(1) << 13) | (uint64_t(1) << 16), merged.GetMask());
    // The registry's destruction leaves the global set alone.
    DestroyKeywordRegistry();
    // Bit 16 keeps its meaning because built-ins return to their old indices; a user keyword's bit
    // might not.
    EXPECT_TRUE(GetGlobalShaderKeywordSet().IsEnabled(16));
}
