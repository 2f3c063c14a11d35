/*
 * Connects the three settings managers to the class table and, for two of them, to the interfaces
 * through which other modules query them. Registration only stores callbacks per class; an
 * initialise callback later installs a static owner object, and the clean-up callback puts null in
 * its place. The owners keep no state of their own: each call looks the manager up again, so a
 * manager that is loaded or replaced later is seen without installing the owner anew.
 */
#include "Runtime/Player/Settings/SettingsClasses.h"

#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Interfaces/BuildSettingsInterface.h"
#include "Runtime/Interfaces/PlayerSettingsInterface.h"
#include "Runtime/Player/Settings/BuildSettings.h"
#include "Runtime/Player/Settings/PlayerSettings.h"
#include "Runtime/Player/Settings/QualitySettings.h"

namespace
{
// The owners through which the message loop and the frame routine read the
// managers of slots 0 and 10 (null answers while a slot is empty).
class PlayerSettingsOwner : public PlayerSettingsInterface
{
public:
    bool GetRunInBackground() const override
    {
        const PlayerSettings* settings = GetPlayerSettings();
        return settings && settings->runInBackground;
    }
    void SetRunInBackground(bool runInBackground) override
    {
        // With an empty slot the value is dropped; it is not kept for a manager that loads later.
        if (PlayerSettings* settings = GetPlayerSettings())
            settings->runInBackground = runInBackground;
    }
    int GetRenderingPath() const override
    {
        const PlayerSettings* settings = GetPlayerSettings();
        // The answer without a manager is 1 here, not the zero or false of the other getters.
        return settings ? settings->GetRenderingPath() : 1;
    }
    bool GetGpuSkinning() const override
    {
        const PlayerSettings* settings = GetPlayerSettings();
        return settings && settings->gpuSkinning;
    }
};
// The interface is given this object's address, so it has to live until the clean-up callback has
// run; static storage ensures that.
PlayerSettingsOwner s_PlayerSettingsOwner;

class BuildSettingsOwner : public BuildSettingsInterface
{
public:
    std::string GetVersion() const override
    {
        const BuildSettings* settings = GetBuildSettings();
        return settings ? settings->m_Version : std::string();
    }
    bool UsesOnMouseEvents() const override
    {
        const BuildSettings* settings = GetBuildSettings();
        return settings && settings->usesOnMouseEvents;
    }
    bool GetEnableDynamicBatching() const override
    {
        const BuildSettings* settings = GetBuildSettings();
        return settings && settings->enableDynamicBatching;
    }
};
BuildSettingsOwner s_BuildSettingsOwner;

void InitializePlayerSettingsClass()
{
    // PlayerSettings has an initialiser of its own, which the wrapper runs before the owner
    // becomes reachable.
    InitializeClass_PlayerSettings();
    SetPlayerSettingsInterface(&s_PlayerSettingsOwner);
}
void CleanupPlayerSettingsClass()
{
    SetPlayerSettingsInterface(nullptr);
}
void InitializeBuildSettingsClass()
{
    SetBuildSettingsInterface(&s_BuildSettingsOwner);
}
void CleanupBuildSettingsClass()
{
    SetBuildSettingsInterface(nullptr);
}
} // namespace

void RegisterSettingsClassOwners()
{
    RegisterClassImplementation(PlayerSettings::kClassID,
                                ClassCallbacks{RegisterClass_PlayerSettings, InitializePlayerSettingsClass,
                                               PostInitializeClass_PlayerSettings, CleanupPlayerSettingsClass});
    RegisterClassImplementation(BuildSettings::kClassID, ClassCallbacks{RegisterClass_BuildSettings, InitializeBuildSettingsClass,
                                                                        nullptr, CleanupBuildSettingsClass});
    // No wrappers are needed here, since the class's own callbacks install and remove its
    // interface owner.
    RegisterClassImplementation(QualitySettings::kClassID,
                                ClassCallbacks{RegisterClass_QualitySettings, InitializeClass_QualitySettings, nullptr,
                                               CleanupClass_QualitySettings});
}
