// QualitySettings: the default levels, validation, choosing the level from
// the stored preference (which the start-up fills from the command line),
// what applying a level hands to textures, the LOD registry, the screen
// manager and frame pacing, the setters, and older stored layouts.

#include <cstdlib>

#include <gtest/gtest.h>

#include "Runtime/Interfaces/LODGroupsInterface.h"
#include "Runtime/Interfaces/QualitySettingsInterface.h"
#include "Runtime/Interfaces/ScreenManagerInterface.h"
#include "Runtime/Interfaces/TexturesInterface.h"
#include "Runtime/Player/Settings/PlayerPrefs.h"
#include "Runtime/Player/Settings/PlayerSettings.h"
#include "Runtime/Player/Settings/QualitySettings.h"
#include "Runtime/Player/Tests/Settings/SettingsFixture.h"
#include "Runtime/Serialize/TypeTree.h"

using namespace settingstest;

namespace
{
// Takes the place of the texture, LOD and screen owners at once. All of them append to one list,
// so a test can compare not only which calls were made but also their order across the three
// interfaces. Clearing registry plays a player without a LOD registry.
struct RecordingOwners : TexturesInterface, LODGroupsInterface, ScreenManagerInterface
{
    std::vector<std::string> calls;
    bool registry = true;
    void SetAnisotropyMode(int mode) override { calls.push_back("aniso " + std::to_string(mode)); }
    void SetMasterTextureLimit(int limit) override { calls.push_back("limit " + std::to_string(limit)); }
    bool HasRegistry() const override { return registry; }
    // %g drops trailing zeros: 1.5 is logged as "bias 1.5" and 1.0 as "bias 1", the spelling the
    // expected lists have to use.
    void SetLODBias(float bias) override { calls.push_back("bias " + Format("%g", bias)); }
    void SetMaximumLODLevel(int level) override { calls.push_back("maxlod " + std::to_string(level)); }
    void RequestCurrentResolutionAgain() override { calls.push_back("resolution"); }
    size_t Count(const std::string& call) const { return size_t(std::count(calls.begin(), calls.end(), call)); }
};

// Gives each test its own registry, player settings to name the preference key, and quality
// settings in their manager slot with the recorder behind the three interfaces. Tests start at
// level 3, "Good", with an empty call log.
class QualitySettingsTest : public SettingsTest
{
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        ASSERT_TRUE(m_Registry.Make());
        PlayerSettings* player = Install<PlayerSettings>(kPlayerSettingsSlot);
        // Company and product make up the preference key, here Software\Quality Co\Levels. Without
        // player settings no preference could be stored or read.
        player->companyName = "Quality Co";
        player->productName = "Levels";
        m_Quality = Install<QualitySettings>(kQualitySettingsSlot);
        m_Quality->Reset();
        SetTexturesInterface(&m_Owners);
        SetLODGroupsInterface(&m_Owners);
        SetScreenManagerInterface(&m_Owners);
    }
    void TearDown() override
    {
        // The interfaces hold plain pointers to m_Owners, a member of this fixture, so they are
        // cleared before it is destroyed.
        SetTexturesInterface(nullptr);
        SetLODGroupsInterface(nullptr);
        SetScreenManagerInterface(nullptr);
        SettingsTest::TearDown();
        // Last, after the base class has taken down the settings that use the registry.
        EXPECT_TRUE(m_Registry.Remove());
    }
    TestRegistry m_Registry;
    QualitySettings* m_Quality = nullptr;
    RecordingOwners m_Owners;
};

TEST_F(QualitySettingsTest, DefaultLevelsFollowTheTable)
{
    const std::vector<QualitySetting>& levels = m_Quality->GetLevels();
    ASSERT_EQ(levels.size(), 6u);
    EXPECT_EQ(m_Quality->GetNames(),
              (std::vector<std::string>{"Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic"}));
    EXPECT_EQ(m_Quality->GetCurrentIndex(), 3);
    // Columns of the table: pixel lights, shadows, shadow resolution,
    // cascades, distance, blend weights, texture quality, anisotropy,
    // anti-aliasing, vSync, soft particles, soft vegetation, LOD bias,
    // raycast budget.
    const struct
    {
        int lights, shadows, resolution, cascades;
        float distance;
        int weights, texture, aniso, aa, vsync;
        bool softParticles, softVegetation;
        float bias;
        int budget;
    } table[6] = {
        {0, 0, 0, 1, 15, 1, 1, 0, 0, 0, false, false, 0.3f, 4},
        {0, 0, 0, 1, 20, 2, 0, 0, 0, 0, false, false, 0.4f, 16},
        {1, 1, 0, 1, 20, 2, 0, 1, 0, 0, false, false, 0.7f, 64},
        {2, 2, 1, 2, 40, 2, 0, 1, 0, 1, false, true, 1.0f, 256},
        {3, 2, 2, 2, 70, 4, 0, 2, 2, 1, true, true, 1.5f, 1024},
        {4, 2, 2, 4, 150, 4, 0, 2, 2, 1, true, true, 2.0f, 4096},
    };
    // Shadow projection and maximum LOD level are the same in all six levels, so they are compared
    // with constants and have no column. Floats are compared exactly; the table has to spell them
    // as float values, such as 0.3f.
    for (int i = 0; i < 6; ++i)
    {
        const QualitySetting& l = levels[size_t(i)];
        EXPECT_EQ(l.pixelLightCount, table[i].lights) << i;
        EXPECT_EQ(l.shadows, table[i].shadows) << i;
        EXPECT_EQ(l.shadowResolution, table[i].resolution) << i;
        EXPECT_EQ(l.shadowProjection, 1) << i;
        EXPECT_EQ(l.shadowCascades, table[i].cascades) << i;
        EXPECT_EQ(l.shadowDistance, table[i].distance) << i;
        EXPECT_EQ(l.blendWeights, table[i].weights) << i;
        EXPECT_EQ(l.textureQuality, table[i].texture) << i;
        EXPECT_EQ(l.anisotropicTextures, table[i].aniso) << i;
        EXPECT_EQ(l.antiAliasing, table[i].aa) << i;
        EXPECT_EQ(l.vSyncCount, table[i].vsync) << i;
        EXPECT_EQ(l.softParticles, table[i].softParticles) << i;
        EXPECT_EQ(l.softVegetation, table[i].softVegetation) << i;
        EXPECT_EQ(l.lodBias, table[i].bias) << i;
        EXPECT_EQ(l.maximumLODLevel, 0) << i;
        EXPECT_EQ(l.particleRaycastBudget, table[i].budget) << i;
    }
}

TEST_F(QualitySettingsTest, CheckConsistencyFillsAnEmptyListAndClampsEveryLevel)
{
    // An empty list gets a single level, a copy of default level 3. The index 4 no longer fits a
    // list of one and becomes 0.
    QualitySettings* empty = Make<QualitySettings>();
    empty->SetCurrentIndexInternal(4);
    empty->CheckConsistency();
    ASSERT_EQ(empty->GetLevels().size(), 1u);
    EXPECT_EQ(empty->GetLevels()[0], QualitySettings::DefaultLevel(3));
    EXPECT_EQ(empty->GetLevels()[0].name, "Good");
    EXPECT_EQ(empty->GetCurrentIndex(), 0);

    // Inputs first, then the values expected after the check. Anti-aliasing falls to the next
    // lower of 0, 2, 4 and 8 (3 to 2, 5 to 4, 16 to 8, 1 to 0), cascades and blend weights to one
    // of 1, 2 and 4 (3 to 2, 9 to 4, 0 up to 1). A negative bias becomes 0, and the LOD level is
    // kept within 0 to 7.
    const struct
    {
        int aa, cascades, weights;
        float bias;
        int maxLOD;
        int aaAfter, cascadesAfter, weightsAfter;
        float biasAfter;
        int maxLODAfter;
    } cases[] = {
        {3, 3, 3, -1.0f, 9, 2, 2, 2, 0.0f, 7},
        {5, 0, 7, 0.0f, -1, 4, 1, 4, 0.0f, 0},
        {16, 9, 0, 2.5f, 3, 8, 4, 1, 2.5f, 3},
        {1, 2, 5, 1.0f, 7, 0, 2, 4, 1.0f, 7},
    };
    for (const auto& c : cases)
    {
        // The same level serves every case, so each field under test is written again, including
        // those the previous check has corrected.
        QualitySetting& level = m_Quality->GetLevelsInternal()[0];
        level.antiAliasing = c.aa;
        level.shadowCascades = c.cascades;
        level.blendWeights = c.weights;
        level.lodBias = c.bias;
        level.maximumLODLevel = c.maxLOD;
        // These are out of range in the same way in every case: 9 shadows become 2, texture
        // quality -4 becomes 0, vSync 3 becomes 2 and -2 pixel lights become 0.
        level.shadows = 9;
        level.textureQuality = -4;
        level.vSyncCount = 3;
        level.pixelLightCount = -2;
        level.particleRaycastBudget = -9;
        m_Quality->CheckConsistency();
        const QualitySetting& after = m_Quality->GetLevels()[0];
        EXPECT_EQ(after.antiAliasing, c.aaAfter) << c.aa;
        EXPECT_EQ(after.shadowCascades, c.cascadesAfter) << c.cascades;
        EXPECT_EQ(after.blendWeights, c.weightsAfter) << c.weights;
        EXPECT_EQ(after.lodBias, c.biasAfter) << c.bias;
        EXPECT_EQ(after.maximumLODLevel, c.maxLODAfter) << c.maxLOD;
        EXPECT_EQ(after.shadows, 2);
        EXPECT_EQ(after.textureQuality, 0);
        EXPECT_EQ(after.vSyncCount, 2);
        EXPECT_EQ(after.pixelLightCount, 0);
        EXPECT_EQ(after.particleRaycastBudget, -9); // not limited
    }
    // Six levels, so 40 is limited to the last index, 5.
    m_Quality->SetCurrentIndexInternal(40);
    m_Quality->CheckConsistency();
    EXPECT_EQ(m_Quality->GetCurrentIndex(), 5);
}

TEST_F(QualitySettingsTest, TheStoredPreferenceChoosesTheLevelAtAwake)
{
    m_Quality->AwakeAfterLoad(AwakeFromLoadMode::kDidLoadFromDisk);
    EXPECT_EQ(m_Quality->GetCurrentIndex(), 3); // no preference: the stored index stays
    // Stored preference, then the index expected: 17 is limited to the last level, -2 to the
    // first, and 1 is taken as it is.
    const int cases[][2] = {{17, 5}, {-2, 0}, {1, 1}};
    for (const auto& c : cases)
    {
        // What the start-up does with a command-line quality before the
        // resolution switch awakens the settings again.
        ASSERT_TRUE(SetPlayerPrefsInt("KavioGraphicsQuality", c[0]));
        m_Quality->AwakeAfterLoad(AwakeFromLoadMode::kDefault);
        EXPECT_EQ(m_Quality->GetCurrentIndex(), c[1]) << c[0];
    }
    // Awake applies the cheap settings only: no resolution request.
    EXPECT_EQ(m_Owners.Count("resolution"), 0u);
    // The LOD level is the last setting applied. Neither the chosen level nor stripping raises it
    // above 0 here.
    EXPECT_EQ(m_Owners.calls.back(), "maxlod 0");
}

TEST_F(QualitySettingsTest, SettingTheLevelWritesThePreferenceAndAppliesIt)
{
    // Beautiful's own maximum LOD level is 0; the stripped level 2 is what reaches the LOD
    // registry, as "maxlod 2" below.
    m_Quality->SetStrippedMaximumLODLevel(2);
    m_Quality->SetCurrentIndex(4, true); // Good to Beautiful: anti-aliasing 0 to 2
    EXPECT_EQ(GetPlayerPrefsInt("KavioGraphicsQuality", -1), 4);
    // The order matters to this comparison: textures, then LOD, then the resolution request, which
    // is made because anti-aliasing changed and expensive changes were allowed.
    EXPECT_EQ(m_Owners.calls,
              (std::vector<std::string>{"aniso 2", "limit 0", "bias 1.5", "maxlod 2", "resolution"}));
    m_Owners.calls.clear();
    m_Quality->SetCurrentIndex(5, true); // Beautiful to Fantastic: 2 and 1 both times
    EXPECT_EQ(m_Owners.Count("resolution"), 0u);
    m_Quality->IncreaseLevel(true); // at the last level: stays, preference rewritten
    EXPECT_EQ(m_Quality->GetCurrentIndex(), 5);
    EXPECT_EQ(GetPlayerPrefsInt("KavioGraphicsQuality", -1), 5);
    // Anti-aliasing goes from 2 to 0 and vSync from 1 to 0, so only the false argument holds the
    // request back.
    m_Quality->SetCurrentIndex(0, false); // no expensive changes: no request
    EXPECT_EQ(m_Owners.Count("resolution"), 0u);
    // Already at the first level, so the index stays at 0 and does not wrap or go negative.
    m_Quality->DecreaseLevel(true);
    EXPECT_EQ(m_Quality->GetCurrentIndex(), 0);

    // Without a registry the bias and LOD calls are left out, while the texture settings are still
    // applied.
    m_Owners.registry = false;
    m_Owners.calls.clear();
    m_Quality->SetCurrentIndex(2, false);
    EXPECT_EQ(m_Owners.calls, (std::vector<std::string>{"aniso 1", "limit 0"})); // no LOD registry
}

TEST_F(QualitySettingsTest, SceneLoadsAndFramePacingReachTheLevelThroughTheInterface)
{
    // The internal setter changes the index without applying anything. That is why the log further
    // down holds only the calls of ApplyCurrentLevel.
    m_Quality->SetCurrentIndexInternal(0);
    EXPECT_EQ(GetQualitySettingsInterface().GetVSyncCount(), 0);
    m_Quality->SetCurrentIndexInternal(4);
    EXPECT_EQ(GetQualitySettingsInterface().GetVSyncCount(), 1);
    GetQualitySettingsInterface().ApplyCurrentLevel();
    // Level 4 also has anti-aliasing, yet no "resolution" entry follows: applying through the
    // interface makes the cheap changes only.
    EXPECT_EQ(m_Owners.calls, (std::vector<std::string>{"aniso 2", "limit 0", "bias 1.5", "maxlod 0"}));
    EXPECT_EQ(GetQualityShadowDistance(), 70.0f);
    // With no settings in the slot both queries answer 0 instead of failing, so callers need no
    // check of their own.
    SetGameManagerAt(kQualitySettingsSlot, nullptr);
    EXPECT_EQ(GetQualitySettingsInterface().GetVSyncCount(), 0);
    EXPECT_EQ(GetQualityShadowDistance(), 0.0f);
}

TEST_F(QualitySettingsTest, FieldSettersStoreApplyOrAskForTheResolution)
{
    // Setters validate what they store: 3 cascades become 2, projection 5 becomes 1 and distance
    // -4 becomes 0. Pixel lights have no upper limit at 99. None of these four calls an owner.
    m_Quality->SetShadowCascades(3);
    m_Quality->SetShadowProjection(5);
    m_Quality->SetShadowDistance(-4.0f);
    m_Quality->SetPixelLightCount(99);
    EXPECT_EQ(m_Quality->GetCurrent().shadowCascades, 2);
    EXPECT_EQ(m_Quality->GetCurrent().shadowProjection, 1);
    EXPECT_EQ(m_Quality->GetCurrent().shadowDistance, 0.0f);
    EXPECT_EQ(m_Quality->GetCurrent().pixelLightCount, 99);
    EXPECT_TRUE(m_Owners.calls.empty());

    // The starting level, Good, already has anisotropy 1.
    m_Quality->SetAnisotropicTextures(1); // unchanged: nothing
    EXPECT_TRUE(m_Owners.calls.empty());
    m_Quality->SetAnisotropicTextures(9); // stored, validated to 3, applied
    // A changed anisotropy applies all the cheap settings again, not just its own; the other three
    // entries are Good's unchanged values.
    EXPECT_EQ(m_Owners.calls, (std::vector<std::string>{"aniso 3", "limit 0", "bias 1", "maxlod 0"}));
    m_Owners.calls.clear();
    // The value after validation, 2, differs from Good's 0, so a request follows.
    m_Quality->SetAntiAliasing(3); // validated to 2, resolution asked for again
    EXPECT_EQ(m_Quality->GetCurrent().antiAliasing, 2);
    EXPECT_EQ(m_Owners.calls, (std::vector<std::string>{"resolution"}));
    m_Quality->SetVSyncCount(1); // unchanged
    // Still the single entry left by the anti-aliasing change.
    EXPECT_EQ(m_Owners.calls.size(), 1u);
}

// Older layouts, as the types of their time wrote them.
struct LevelVersion1
{
    // These initial values serve as test data: the version 2 test leaves the count of 7 in place
    // for Fantastic, whose current default is 4, so a 7 read back must come from the stored bytes.
    int pixelLightCount = 7;
    bool syncToVBL = true;
    static const char* GetTypeString() { return "QualitySetting"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The version is part of what is written, and lets the current reader recognize the old
        // layout.
        transfer.SetVersion(1);
        transfer.Transfer(pixelLightCount, "pixelLightCount");
        // Read back today as vSyncCount: false becomes 0 and true becomes 1.
        transfer.Transfer(syncToVBL, "syncToVBL");
        // Pads after the one-byte bool, so that whatever is stored next starts aligned.
        transfer.Align();
    }
};

struct QualityVersion4
{
    // Chosen to differ from the default index 3, so the test can tell a converted index from an
    // untouched one.
    int standalone = 5;
    // The levels themselves use today's QualitySetting layout; only the container around them is
    // old.
    std::vector<QualitySetting> levels;
    int stripped = 3;
    static const char* GetTypeString() { return "QualitySettings"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(4);
        // The strings are the stored field names the reader looks for, so they must stay as they
        // are even if the members here are renamed.
        transfer.Transfer(standalone, "m_DefaultStandaloneQuality");
        transfer.Transfer(levels, "m_QualitySettings");
        transfer.Transfer(stripped, "m_StrippedMaximumLODLevel");
    }
};

// This layout has no list: each level is a field of its own, named after the level. Just two of
// the six are written, which also shows what the reader does with absent ones.
struct QualityVersion2
{
    LevelVersion1 fast;
    LevelVersion1 fantastic;
    static const char* GetTypeString() { return "QualitySettings"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(fast, "Fast");
        transfer.Transfer(fantastic, "Fantastic");
    }
};

// Writes an old layout to bytes and reads them into the current class. The type tree, built from
// the old type, describes those bytes, so the reader can match fields by name instead of assuming
// its own layout. Old needs GetTypeString and Transfer, as the structs above have.
template <class Old>
void ReadOld(Old& old, QualitySettings& quality)
{
    TypeTree tree;
    BuildTypeTree(old, tree);
    SafeReadFromBytes(WriteToBytes(old), tree, quality);
}

TEST_F(QualitySettingsTest, VersionFourChoosesTheStandaloneLevelAndNamesSixLevels)
{
    QualityVersion4 old;
    for (int i = 0; i < 6; ++i)
    {
        QualitySetting level = QualitySettings::DefaultLevel(i);
        // A list of exactly six levels gets the standard names, so this one must disappear. The
        // light counts 10 to 15 must survive; level 2 comes back with 10 + 2 = 12.
        level.name = "unnamed";
        level.pixelLightCount = 10 + i;
        old.levels.push_back(level);
    }
    QualitySettings* quality = Make<QualitySettings>();
    ReadOld(old, *quality);
    EXPECT_EQ(quality->GetCurrentIndex(), 5);
    EXPECT_EQ(quality->GetNames()[5], "Fantastic");
    EXPECT_EQ(quality->GetNames()[0], "Fastest");
    EXPECT_EQ(quality->GetLevels()[2].pixelLightCount, 12);
    EXPECT_EQ(quality->GetStrippedMaximumLODLevel(), 3);

    old.levels.resize(4); // not six: the names stay
    QualitySettings* four = Make<QualitySettings>();
    ReadOld(old, *four);
    EXPECT_EQ(four->GetNames(), std::vector<std::string>(4, "unnamed"));
}

TEST_F(QualitySettingsTest, VersionTwoStoredSixNamedLevelsWithoutProjectionAndSyncToVBL)
{
    QualityVersion2 old;
    // Fast is position 1 and Fantastic position 5 in the list that is read back.
    old.fast.pixelLightCount = 3;
    old.fast.syncToVBL = false;
    old.fantastic.syncToVBL = true;
    QualitySettings* quality = Make<QualitySettings>();
    ReadOld(old, *quality);
    EXPECT_EQ(quality->GetCurrentIndex(), 3); // no standalone index stored
    ASSERT_EQ(quality->GetLevels().size(), 6u);
    // The default levels have projection 1, so 0 shows that the conversion set it for every level,
    // including the four that were not stored.
    for (const QualitySetting& level : quality->GetLevels())
        EXPECT_EQ(level.shadowProjection, 0) << level.name;
    EXPECT_EQ(quality->GetLevels()[1].pixelLightCount, 3);
    EXPECT_EQ(quality->GetLevels()[1].vSyncCount, 0);
    EXPECT_EQ(quality->GetLevels()[5].vSyncCount, 1);
    // The stored count of 7, not the default of 4.
    EXPECT_EQ(quality->GetLevels()[5].pixelLightCount, 7);
    // Absent fields start from the default level of the same position.
    EXPECT_EQ(quality->GetLevels()[4].particleRaycastBudget, 1024);
    EXPECT_EQ(quality->GetLevels()[2].name, "Simple");
}
} // namespace
