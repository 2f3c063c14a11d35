/*
 * Keeps a list of quality levels and the index of the current one, and pushes the current level's
 * values to the texture, LOD and screen code. Loaded data goes through Transfer, then
 * CheckConsistency, which guarantees at least one level with values in range; AwakeAfterLoad
 * relies on that when it replaces the stored index with the user's saved preference and applies
 * the level. Some values are pushed by ApplySettings, while others are fetched through the
 * interface object when needed. Script-style setters change the current level in place and do not
 * touch the saved preference.
 */
#include "Runtime/Player/Settings/QualitySettings.h"

// Older stored data is converted only by the tolerant reader, by the stored
// type version: a level of version 1 had a bool "syncToVBL" in place of
// vSyncCount; a manager of version 4 kept per-platform default indices (the
// standalone one chooses the level) and unnamed levels; version 3 stored the
// six levels as six named fields, and version 2 had no shadow projection
// choice (0 for all six).

#include <algorithm>
#include <type_traits>

#include "Runtime/Core/GameObjects/TransferKinds.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Player/Settings/SettingsClasses.h"
#include "Runtime/Interfaces/LODGroupsInterface.h"
#include "Runtime/Interfaces/QualitySettingsInterface.h"
#include "Runtime/Interfaces/ScreenManagerInterface.h"
#include "Runtime/Interfaces/TexturesInterface.h"
#include "Runtime/Player/Settings/PlayerPrefs.h"

namespace
{
// SetCurrentIndex writes this key and AwakeAfterLoad reads it. Changing the string would make
// existing saved choices unreachable.
const char* const kQualityPreference = "KavioGraphicsQuality";
// These strings are more than labels: they name the preset levels, fill in unnamed six-level
// lists, and are the field names under which version 3 and older data stored each level. Altering
// one breaks the reading of that data.
const char* const kLevelNames[QualitySettings::kDefaultLevelCount] = {"Fastest", "Fast", "Simple",
                                                                       "Good", "Beautiful", "Fantastic"};

// Probes for a field without reading it. Only the tolerant reader can answer no; for other
// transfer kinds the layout is fixed and the result is true.
template <class TransferFunction>
bool FieldPresent(TransferFunction& transfer, const char* name, const char* typeName)
{
    if constexpr (std::is_same_v<TransferFunction, SafeBinaryRead>)
    {
        // A result of 0 means the field was not entered, so LeaveField is called only on the other
        // path to keep the two balanced.
        if (transfer.EnterField(name, typeName, nullptr) == 0)
            return false;
        transfer.LeaveField();
    }
    return true;
}

// Expects low <= high. Index callers pass size - 1 as the high bound, which is -1 for an empty
// list, so the list has to hold a level first.
int Clamp(int value, int low, int high)
{
    return value < low ? low : (value > high ? high : value);
}

// Brings one level into the ranges the rest of the code expects, moving bad values to a nearby
// legal one instead of rejecting the level. CheckConsistency runs it over the whole list, both for
// loaded data and after a setter.
void Validate(QualitySetting& level)
{
    level.pixelLightCount = std::max(level.pixelLightCount, 0);
    level.shadows = Clamp(level.shadows, 0, 2);
    level.shadowResolution = Clamp(level.shadowResolution, 0, 3);
    level.shadowProjection = Clamp(level.shadowProjection, 0, 1);
    // The legal counts are 1, 2 and 4: 0 becomes 1, 9 becomes 4, and 3 drops to 2.
    level.shadowCascades = Clamp(level.shadowCascades, 1, 4);
    if (level.shadowCascades == 3)
        level.shadowCascades = 2;
    const int aa = level.antiAliasing;
    // Rounds down to 0, 2, 4 or 8 samples: 1 becomes 0, 3 becomes 2, 6 becomes 4 and 16 becomes 8.
    level.antiAliasing = aa <= 1 ? 0 : (aa <= 3 ? 2 : (aa <= 7 ? 4 : 8));
    if (level.shadowDistance < 0.0f)
        level.shadowDistance = 0.0f;
    // Bone weights per vertex end up as 1, 2 or 4. The value 3 passes the outer bounds and is
    // lowered to 2 afterwards.
    if (level.blendWeights <= 0)
        level.blendWeights = 1;
    else if (level.blendWeights >= 5)
        level.blendWeights = 4;
    if (level.blendWeights == 3)
        level.blendWeights = 2;
    level.textureQuality = Clamp(level.textureQuality, 0, 10);
    level.anisotropicTextures = Clamp(level.anisotropicTextures, 0, 3);
    level.vSyncCount = Clamp(level.vSyncCount, 0, 2);
    // Written as a negated comparison so that NaN, which fails every ordering test, also becomes
    // 0.
    if (!(level.lodBias > 0.0f))
        level.lodBias = 0.0f;
    level.maximumLODLevel = Clamp(level.maximumLODLevel, 0, 7);
}

// The owner of QualitySettingsInterface: the object in slot 11.
class QualityOwner : public QualitySettingsInterface
{
public:
    void ApplyCurrentLevel() override
    {
        // Pushes the level again with no previous index, so ApplySettings stops before its
        // antialiasing and vertical sync comparison.
        if (QualitySettings* settings = GetQualitySettings())
            settings->ApplySettings(-1, false);
    }
    int GetVSyncCount() const override
    {
        QualitySettings* settings = GetQualitySettings();
        // The empty list is tested here because GetCurrent would otherwise answer with the
        // built-in Good level, whose vSyncCount is 1, rather than 0.
        return settings && !settings->GetLevels().empty() ? settings->GetCurrent().vSyncCount : 0;
    }
    int GetAntiAliasing() const override
    {
        QualitySettings* settings = GetQualitySettings();
        return settings && !settings->GetLevels().empty() ? settings->GetCurrent().antiAliasing : 0;
    }
    int GetBlendWeights() const override
    {
        QualitySettings* settings = GetQualitySettings();
        // Without a manager or levels the answer is the full 4 weights, not the 2 of the Good
        // preset.
        return settings && !settings->GetLevels().empty() ? settings->GetCurrent().blendWeights : 4;
    }
    int GetParticleRaycastBudget() const override
    {
        QualitySettings* settings = GetQualitySettings();
        return settings && !settings->GetLevels().empty() ? settings->GetCurrent().particleRaycastBudget : 4;
    }
    // Returns a snapshot by value, so later setter calls are seen only by asking again. With no
    // manager or no levels the struct keeps its own defaults.
    QualityRenderValues GetRenderValues() const override
    {
        QualityRenderValues values;
        QualitySettings* settings = GetQualitySettings();
        if (!settings || settings->GetLevels().empty())
            return values;
        const QualitySetting& level = settings->GetCurrent();
        values.pixelLightCount = level.pixelLightCount;
        values.shadows = level.shadows;
        values.shadowResolution = level.shadowResolution;
        values.shadowProjection = level.shadowProjection;
        values.shadowCascades = level.shadowCascades;
        values.shadowDistance = level.shadowDistance;
        values.softVegetation = level.softVegetation;
        values.softParticles = level.softParticles;
        return values;
    }
};
// Holds no state: each call looks up the manager in its slot again, so a replaced or not yet
// loaded manager is handled. It outlives its registration, which InitializeClass makes and
// CleanupClass withdraws.
QualityOwner s_QualityOwner;
} // namespace

// One level's stored layout. The order of calls and the Align after the two bools are part of the
// format.
template <class TransferFunction>
void QualitySetting::Transfer(TransferFunction& transfer)
{
    const TransferMetaFlags kLevelFlag = TransferMetaFlags(0x800);
    transfer.SetVersion(kTransferVersion);
    transfer.Transfer(name, "name", kLevelFlag);
    transfer.Transfer(pixelLightCount, "pixelLightCount", kLevelFlag);
    transfer.Transfer(shadows, "shadows", kLevelFlag);
    transfer.Transfer(shadowResolution, "shadowResolution", kLevelFlag);
    transfer.Transfer(shadowProjection, "shadowProjection", kLevelFlag);
    transfer.Transfer(shadowCascades, "shadowCascades", kLevelFlag);
    transfer.Transfer(shadowDistance, "shadowDistance", kLevelFlag);
    transfer.Transfer(blendWeights, "blendWeights", kLevelFlag);
    transfer.Transfer(textureQuality, "textureQuality", kLevelFlag);
    transfer.Transfer(anisotropicTextures, "anisotropicTextures", kLevelFlag);
    transfer.Transfer(antiAliasing, "antiAliasing", kLevelFlag);
    transfer.Transfer(softParticles, "softParticles", kLevelFlag);
    transfer.Transfer(softVegetation, "softVegetation", TransferMetaFlags(0x801));
    transfer.Align();
    if constexpr (std::is_same_v<TransferFunction, SafeBinaryRead>)
    {
        // Old true becomes 1 and false becomes 0. This comes before the vSyncCount transfer below
        // so that a stored vSyncCount, if there is one, has the last word.
        if (transfer.IsVersionSmallerOrEqual(1) && FieldPresent(transfer, "syncToVBL", "bool"))
        {
            bool syncToVBL = false;
            transfer.Transfer(syncToVBL, "syncToVBL");
            vSyncCount = syncToVBL ? 1 : 0;
        }
    }
    transfer.Transfer(vSyncCount, "vSyncCount", kLevelFlag);
    transfer.Transfer(lodBias, "lodBias", kLevelFlag);
    transfer.Transfer(maximumLODLevel, "maximumLODLevel", kLevelFlag);
    transfer.Transfer(particleRaycastBudget, "particleRaycastBudget", kLevelFlag);
    transfer.Align();
}

// The list of levels starts empty here; Reset, Transfer or CheckConsistency fills it.
QualitySettings::QualitySettings(MemoryLabel label, ObjectCreationMode creationMode)
    : GlobalGameManager(label, creationMode), m_StrippedMaximumLODLevel(0), m_CurrentQuality(0)
{
}

// Builds one of the six presets. It serves Reset, the repair of an empty list, the fallback in
// GetCurrent and the conversion of old data. An index outside 0 to 5 gives a plain
// default-constructed level without a preset name.
QualitySetting QualitySettings::DefaultLevel(int index)
{
    struct Row
    {
        int pixelLights, shadows, shadowResolution, cascades;
        float distance;
        int blendWeights, textureQuality, anisotropic, antiAliasing, vSync;
        bool softParticles, softVegetation;
        float lodBias;
        int raycastBudget;
    };
    // Columns follow the order of Row, and rows follow kLevelNames. Row 3, "Good", reads as 2
    // pixel lights, shadows 2 at resolution 1 with 2 cascades to distance 40, and a raycast budget
    // of 256.
    static const Row kRows[kDefaultLevelCount] = {
        {0, 0, 0, 1, 15.0f, 1, 1, 0, 0, 0, false, false, 0.3f, 4},
        {0, 0, 0, 1, 20.0f, 2, 0, 0, 0, 0, false, false, 0.4f, 16},
        {1, 1, 0, 1, 20.0f, 2, 0, 1, 0, 0, false, false, 0.7f, 64},
        {2, 2, 1, 2, 40.0f, 2, 0, 1, 0, 1, false, true, 1.0f, 256},
        {3, 2, 2, 2, 70.0f, 4, 0, 2, 2, 1, true, true, 1.5f, 1024},
        {4, 2, 2, 4, 150.0f, 4, 0, 2, 2, 1, true, true, 2.0f, 4096},
    };
    QualitySetting level;
    if (index < 0 || index >= kDefaultLevelCount)
        return level;
    const Row& row = kRows[index];
    level.name = kLevelNames[index];
    level.pixelLightCount = row.pixelLights;
    level.shadows = row.shadows;
    level.shadowResolution = row.shadowResolution;
    // The same for every preset, as is maximumLODLevel below, so neither has a column in the
    // table.
    level.shadowProjection = 1;
    level.shadowCascades = row.cascades;
    level.shadowDistance = row.distance;
    level.blendWeights = row.blendWeights;
    level.textureQuality = row.textureQuality;
    level.anisotropicTextures = row.anisotropic;
    level.antiAliasing = row.antiAliasing;
    level.vSyncCount = row.vSync;
    level.softParticles = row.softParticles;
    level.softVegetation = row.softVegetation;
    level.lodBias = row.lodBias;
    level.maximumLODLevel = 0;
    level.particleRaycastBudget = row.raycastBudget;
    return level;
}

void QualitySettings::Reset()
{
    GlobalGameManager::Reset();
    // Without the clear, a Reset of an object that already has levels would append six more.
    m_QualitySettings.clear();
    for (int i = 0; i < kDefaultLevelCount; ++i)
        m_QualitySettings.push_back(DefaultLevel(i));
    m_CurrentQuality = kGoodLevel;
}

void QualitySettings::CheckConsistency()
{
    GlobalGameManager::CheckConsistency();
    // An empty list is given a single Good level. The index is then limited to 0, its place in
    // this list, even though its place among the presets is kGoodLevel.
    if (m_QualitySettings.empty())
        m_QualitySettings.push_back(DefaultLevel(kGoodLevel));
    for (QualitySetting& level : m_QualitySettings)
        Validate(level);
    // Must come after the repair above, which ensures that size - 1 is at least 0.
    m_CurrentQuality = Clamp(m_CurrentQuality, 0, int(m_QualitySettings.size()) - 1);
}

// Data of version 4 or older takes a separate path that returns early; newer data and all other
// transfer kinds use the three calls at the end.
template <class TransferFunction>
void QualitySettings::Transfer(TransferFunction& transfer)
{
    GlobalGameManager::Transfer(transfer);
    transfer.SetVersion(kTransferVersion);
    const TransferMetaFlags kFlag = TransferMetaFlags(0x800);
    if constexpr (std::is_same_v<TransferFunction, SafeBinaryRead>)
    {
        if (transfer.IsVersionSmallerOrEqual(4))
        {
            // Four indices are read, but only the standalone one is kept. The initial values stand
            // in for fields the data lacks.
            int standalone = 3, webPlayer = 3, mobile = 2, editor = 0;
            transfer.Transfer(standalone, "m_DefaultStandaloneQuality");
            transfer.Transfer(webPlayer, "m_DefaultWebPlayerQuality");
            transfer.Transfer(mobile, "m_DefaultMobileQuality");
            transfer.Transfer(editor, "m_EditorQuality");
            m_CurrentQuality = standalone;
            transfer.Transfer(m_QualitySettings, "m_QualitySettings", kFlag);
            // Names are given only when the count matches the six presets; with another count the
            // positions would not correspond to these names.
            if (m_QualitySettings.size() == size_t(kDefaultLevelCount))
                for (int i = 0; i < kDefaultLevelCount; ++i)
                    m_QualitySettings[size_t(i)].name = kLevelNames[i];
            if (transfer.IsVersionSmallerOrEqual(3))
            {
                const bool noProjection = transfer.IsVersionSmallerOrEqual(2);
                std::vector<QualitySetting> levels;
                for (int i = 0; i < kDefaultLevelCount; ++i)
                {
                    // Starting from the preset leaves sensible values in whatever the old field
                    // does not supply.
                    QualitySetting level = DefaultLevel(i);
                    transfer.Transfer(level, kLevelNames[i]);
                    // The preset sets projection 1, so the older behaviour has to be put back
                    // explicitly after the read.
                    if (noProjection)
                        level.shadowProjection = 0;
                    levels.push_back(level);
                }
                // Replaces whatever the m_QualitySettings read above produced, since in these
                // versions the six named fields are the real source.
                m_QualitySettings = levels;
            }
            transfer.Transfer(m_StrippedMaximumLODLevel, "m_StrippedMaximumLODLevel");
            return;
        }
    }
    transfer.Transfer(m_CurrentQuality, "m_CurrentQuality", kFlag);
    transfer.Transfer(m_QualitySettings, "m_QualitySettings", kFlag);
    transfer.Transfer(m_StrippedMaximumLODLevel, "m_StrippedMaximumLODLevel");
}

KAVIO_INSTANTIATE_TRANSFER(QualitySettings)
KAVIO_DEFINE_TRANSFER_REDIRECTS(QualitySettings)

const QualitySetting& QualitySettings::GetCurrent() const
{
    // Built once, on first use, so that a reference can be returned even when there are no levels.
    // References into the list itself last only until the list is changed.
    static const QualitySetting s_Good = DefaultLevel(kGoodLevel);
    if (m_QualitySettings.empty())
        return s_Good;
    return m_QualitySettings[size_t(Clamp(m_CurrentQuality, 0, int(m_QualitySettings.size()) - 1))];
}

std::vector<std::string> QualitySettings::GetNames() const
{
    std::vector<std::string> names;
    for (const QualitySetting& level : m_QualitySettings)
        names.push_back(level.name);
    return names;
}

// Pushes the current level to the systems that keep their own copy of a value. The previous index
// matters only for the costly screen step, and -1 says there is none.
void QualitySettings::ApplySettings(int previousIndex, bool applyExpensiveChanges)
{
    const QualitySetting& level = GetCurrent();
    GetTexturesInterface().SetAnisotropyMode(level.anisotropicTextures);
    GetTexturesInterface().SetMasterTextureLimit(level.textureQuality);
    LODGroupsInterface& lods = GetLODGroupsInterface();
    // The LOD values are skipped while no registry exists; ApplyCurrentLevel can push them again
    // afterwards.
    if (lods.HasRegistry())
    {
        lods.SetLODBias(level.lodBias);
        // The manager-wide value acts as a floor: a level asking for 0 with
        // m_StrippedMaximumLODLevel at 2 yields 2.
        lods.SetMaximumLODLevel(std::max(level.maximumLODLevel, m_StrippedMaximumLODLevel));
    }
    if (!applyExpensiveChanges || previousIndex < 0 || previousIndex >= int(m_QualitySettings.size()))
        return;
    const QualitySetting& previous = m_QualitySettings[size_t(previousIndex)];
    // The screen is asked for again only when one of these two values really differs. Going from
    // Good to Beautiful changes antialiasing from 0 to 2 and triggers it; Fastest to Fast does
    // not.
    if (previous.antiAliasing != level.antiAliasing || previous.vSyncCount != level.vSyncCount)
        GetScreenManagerInterface().RequestCurrentResolutionAgain();
}

void QualitySettings::SetCurrentIndex(int index, bool applyExpensiveChanges)
{
    index = Clamp(index, 0, int(m_QualitySettings.size()) - 1);
    // Taken before the index is overwritten, because ApplySettings compares this level with the
    // new current one.
    const int previous = m_CurrentQuality;
    m_CurrentQuality = index;
    // The limited index is saved, not the caller's number, so a request for 99 among six levels
    // stores 5.
    SetPlayerPrefsInt(kQualityPreference, index);
    ApplySettings(previous, applyExpensiveChanges);
}

void QualitySettings::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    GlobalGameManager::AwakeAfterLoad(mode);
    // The user's saved choice wins over the index in the data, which serves only as the default
    // when no preference exists. The saved number may come from a longer list, hence the limit on
    // the next line.
    const int stored = GetPlayerPrefsInt(kQualityPreference, m_CurrentQuality);
    m_CurrentQuality = Clamp(stored, 0, int(m_QualitySettings.size()) - 1);
    ApplySettings(-1, false);
}

// Common path of the setters whose change must take effect at once. The member pointer picks the
// field, and the flag chooses between a new screen request and a push through ApplySettings.
template <class T>
void QualitySettings::SetAndApply(T QualitySetting::*field, T value, bool resolution)
{
    if (m_QualitySettings.empty())
        return;
    QualitySetting& level = m_QualitySettings[size_t(Clamp(m_CurrentQuality, 0, int(m_QualitySettings.size()) - 1))];
    // An unchanged value ends here, which avoids a needless screen request.
    if (level.*field == value)
        return;
    level.*field = value;
    // The raw value was stored, so it is brought into range before anyone is told:
    // SetAntiAliasing(5) ends as 4. The list is not empty at this point, so no level is added and
    // the reference stays valid.
    CheckConsistency();
    if (resolution)
        GetScreenManagerInterface().RequestCurrentResolutionAgain();
    else
        ApplySettings(-1, false);
}

namespace
{
// Gives the simple setters below a level to write to, or null for an empty list, in which case
// they do nothing.
QualitySetting* CurrentLevel(std::vector<QualitySetting>& levels, int index)
{
    return levels.empty() ? nullptr : &levels[size_t(Clamp(index, 0, int(levels.size()) - 1))];
}
} // namespace

// This setter and the four after it only write the field. ApplySettings does not push these
// values; they are picked up through GetRenderValues.
void QualitySettings::SetPixelLightCount(int value)
{
    if (QualitySetting* level = CurrentLevel(m_QualitySettings, m_CurrentQuality))
        level->pixelLightCount = value;
}

void QualitySettings::SetShadowProjection(int value)
{
    if (QualitySetting* level = CurrentLevel(m_QualitySettings, m_CurrentQuality))
        level->shadowProjection = Clamp(value, 0, 1);
}

void QualitySettings::SetShadowCascades(int value)
{
    if (QualitySetting* level = CurrentLevel(m_QualitySettings, m_CurrentQuality))
    {
        value = Clamp(value, 1, 4);
        // Repeats the rule of Validate, because CheckConsistency is not run on this path: 3
        // becomes 2.
        level->shadowCascades = value == 3 ? 2 : value;
    }
}

void QualitySettings::SetShadowDistance(float value)
{
    if (QualitySetting* level = CurrentLevel(m_QualitySettings, m_CurrentQuality))
        level->shadowDistance = value < 0.0f ? 0.0f : value;
}

void QualitySettings::SetSoftVegetation(bool value)
{
    if (QualitySetting* level = CurrentLevel(m_QualitySettings, m_CurrentQuality))
        level->softVegetation = value;
}

void QualitySettings::SetAnisotropicTextures(int value) { SetAndApply(&QualitySetting::anisotropicTextures, value, false); }
void QualitySettings::SetLODBias(float value) { SetAndApply(&QualitySetting::lodBias, value, false); }
void QualitySettings::SetMaximumLODLevel(int value) { SetAndApply(&QualitySetting::maximumLODLevel, value, false); }
void QualitySettings::SetParticleRaycastBudget(int value) { SetAndApply(&QualitySetting::particleRaycastBudget, value, false); }
void QualitySettings::SetBlendWeights(int value) { SetAndApply(&QualitySetting::blendWeights, value, false); }
void QualitySettings::SetTextureQuality(int value) { SetAndApply(&QualitySetting::textureQuality, value, false); }
// Vertical sync and antialiasing pass true, since they take effect through a new screen request
// and not through ApplySettings.
void QualitySettings::SetVSyncCount(int value) { SetAndApply(&QualitySetting::vSyncCount, value, true); }
void QualitySettings::SetAntiAliasing(int value) { SetAndApply(&QualitySetting::antiAliasing, value, true); }

QualitySettings* GetQualitySettings()
{
    return GetSettingsManager<QualitySettings>(kQualitySettingsSlot);
}

float GetQualityShadowDistance()
{
    QualitySettings* settings = GetQualitySettings();
    // No manager gives 0, but a manager with an empty list gives the Good preset's 40, because
    // GetCurrent falls back to it.
    return settings ? settings->GetCurrent().shadowDistance : 0.0f;
}

void RegisterClass_QualitySettings()
{
    EnsureClassRegistered(ClassID::GlobalGameManager);
    Object::RegisterClass(QualitySettings::kClassID, ClassID::GlobalGameManager, "QualitySettings",
                          sizeof(QualitySettings), ProduceObjectOfClass<QualitySettings>, false);
}

void InitializeClass_QualitySettings()
{
    // From here on, code that knows only the interface can reach the quality values, even before a
    // manager is loaded.
    SetQualitySettingsInterface(&s_QualityOwner);
}

void CleanupClass_QualitySettings()
{
    // Undoes the registration so that the interface no longer leads to this object after class
    // cleanup.
    SetQualitySettingsInterface(nullptr);
}
