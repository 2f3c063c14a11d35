/*
 * Loads the record of how the game was built and answers lookups on it by scene index, scene name
 * and class ID. Transfer moves the stored fields in a fixed order, then AwakeAfterLoad derives the
 * level file names and version number from them, so the lookups that use those need it to have
 * run. The free functions at the end reach the loaded object through its manager slot and register
 * the class.
 */
#include "Runtime/Player/Settings/BuildSettings.h"

#include "Runtime/Core/GameObjects/TransferKinds.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Player/Settings/SettingsClasses.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"
#include "Runtime/Core/Utilities/Word.h"

namespace
{
// The stored record names the bools and the string this player does not use
// only by position; these names stand for them in the type tree.
const char* const kUnusedBoolNames[BuildSettings::kUnusedBoolCount] = {
    "m_UnusedFlag0", "m_UnusedFlag1", "m_UnusedFlag2", "m_UnusedFlag3", "m_UnusedFlag4", "m_UnusedFlag5",
    "m_UnusedFlag6", "m_UnusedFlag7", "m_UnusedFlag8", "m_UnusedFlag9", "m_UnusedFlag10"};
} // namespace

// The literal repeats the default of m_Version, so string and number agree before a load; change
// both together.
BuildSettings::BuildSettings(MemoryLabel label, ObjectCreationMode creationMode)
    : GlobalGameManager(label, creationMode), m_VersionNumber(VersionStringToNumber("1.6.0"))
{
}

template <class TransferFunction>
void BuildSettings::Transfer(TransferFunction& transfer)
{
    GlobalGameManager::Transfer(transfer);
    transfer.SetVersion(kTransferVersion);
    transfer.Transfer(levels, "levels");
    // Unused values still go through the transfer, since skipping one would shift every field
    // after it.
    for (int i = 0; i < kUnusedBoolCount; ++i)
        transfer.Transfer(m_UnusedBools[i], kUnusedBoolNames[i]);
    transfer.Transfer(enableDynamicBatching, "enableDynamicBatching");
    transfer.Transfer(isDebugBuild, "isDebugBuild");
    transfer.Transfer(usesOnMouseEvents, "usesOnMouseEvents");
    // Fourteen bools in a row precede this point; the alignment must stay between them and the
    // string.
    transfer.Align();
    transfer.Transfer(m_Version, "m_Version");
    transfer.Transfer(m_UnusedString, "m_UnusedText");
    transfer.Transfer(runtimeClassHashes, "runtimeClassHashes");
}

KAVIO_INSTANTIATE_TRANSFER(BuildSettings)
KAVIO_DEFINE_TRANSFER_REDIRECTS(BuildSettings)

void BuildSettings::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    GlobalGameManager::AwakeAfterLoad(mode);
    // Copied for its size only: each entry is overwritten below.
    m_LevelFileNames = levels;
    if (levels.empty())
    {
        m_LevelFileNames.assign(1, "mainData");
        // One empty name makes the level count 1, so index 0 passes CanLoadLevel.
        levels.assign(1, std::string());
    }
    else
    {
        m_LevelFileNames[0] = "mainData";
        // Three scenes give "mainData", "level0", "level1".
        for (size_t i = 1; i < m_LevelFileNames.size(); ++i)
            m_LevelFileNames[i] = Format("level%d", int(i) - 1);
    }
    // Recomputed because the transfer may have replaced m_Version.
    m_VersionNumber = VersionStringToNumber(m_Version);
}

std::string BuildSettings::GetLevelName(int index) const
{
    if (index < 0 || index >= GetLevelCount())
        return std::string();
    return StripPathExtension(GetLastPathNameComponent(levels[size_t(index)]));
}

std::string BuildSettings::GetLevelFileName(int index) const
{
    // Bounded by the derived list, so before AwakeAfterLoad every index yields an empty string.
    if (index < 0 || index >= int(m_LevelFileNames.size()))
        return std::string();
    return m_LevelFileNames[size_t(index)];
}

int BuildSettings::GetLevelIndex(const std::string& name) const
{
    // Scenes in different folders can share a name; the lowest index wins.
    for (int i = 0; i < GetLevelCount(); ++i)
        if (StrICmp(GetLevelName(i), name) == 0)
            return i;
    return -1;
}

uint32_t BuildSettings::GetClassHash(int classID) const
{
    // A stored hash of 0 looks the same as a missing one.
    std::map<int, uint32_t>::const_iterator found = runtimeClassHashes.find(classID);
    return found == runtimeClassHashes.end() ? 0u : found->second;
}

BuildSettings* GetBuildSettings()
{
    return GetSettingsManager<BuildSettings>(kBuildSettingsSlot);
}

uint32_t GetBuildSettingsClassHash(int classID)
{
    const BuildSettings* build = GetBuildSettings();
    return build ? build->GetClassHash(classID) : 0u;
}

void RegisterClass_BuildSettings()
{
    EnsureClassRegistered(ClassID::GlobalGameManager);
    Object::RegisterClass(BuildSettings::kClassID, ClassID::GlobalGameManager, "BuildSettings", sizeof(BuildSettings),
                          ProduceObjectOfClass<BuildSettings>, false);
}
