#include "Runtime/Player/Settings/SettingsClasses.h"

#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Player/Settings/BuildSettings.h"
#include "Runtime/Player/Settings/PlayerSettings.h"
#include "Runtime/Player/Settings/QualitySettings.h"

void RegisterSettingsClassOwners()
{
    RegisterClassImplementation(PlayerSettings::kClassID,
                                ClassCallbacks{RegisterClass_PlayerSettings, InitializeClass_PlayerSettings,
                                               PostInitializeClass_PlayerSettings, nullptr});
    RegisterClassImplementation(BuildSettings::kClassID, ClassCallbacks{RegisterClass_BuildSettings, nullptr, nullptr, nullptr});
    RegisterClassImplementation(QualitySettings::kClassID,
                                ClassCallbacks{RegisterClass_QualitySettings, InitializeClass_QualitySettings, nullptr,
                                               CleanupClass_QualitySettings});
}
