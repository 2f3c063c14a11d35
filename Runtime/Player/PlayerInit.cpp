#include "Runtime/Player/PlayerInit.h"

#include <algorithm>

#include "PlatformLayers/Linux/FileSystem.h"
#include "Runtime/Core/GameObjects/GameManager.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Core/Utilities/ErrorDetails.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"
#include "Runtime/Player/HardwareReport.h"
#include "Runtime/Player/LevelLoading.h"
#include "Runtime/Player/NativePlugins.h"
#include "Runtime/Player/Screenshot.h"
#include "Runtime/Player/Settings/PlayerSettings.h"
#include "Runtime/Player/Settings/SettingsClasses.h"
#include "Runtime/Engine/EngineInitialization.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/IMGUI/GUIResources.h"
#include "Runtime/Serialize/Loading/GameManagerLoading.h"
#include "Runtime/Serialize/Loading/PersistentManager.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Serialize/Bundles/CachingManager.h"
#include "Runtime/Serialize/Loading/PreloadManager.h"
#include "Runtime/Textures/Procedural/SubstanceSystem.h"

namespace
{
const char* const kMainData = "mainData";
const char* const kDefaultResourcesRemap = "library/kavio default resources";
const char* const kDefaultResourcesFile = "Resources/kavio default resources";
const char* const kBuiltinExtraFile = "Resources/kavio_builtin_extra";

// Everything this file keeps for the process, as it is at process start.
struct PlayerInitState
{
    // The persistent object manager is the player's to delete only when the
    // player made it.
    bool playerMadePersistentManager = false;
};
PlayerInitState s_PlayerInitState;

// The manager itself goes with the persistent manager's own reset, which
// runs after this one (a lower rank).
void ResetPlayerInitState()
{
    s_PlayerInitState = PlayerInitState();
}
const bool s_PlayerInitStateResetRegistered = RegisterStateReset(ResetPlayerInitState, kStateResetPlayer);
// The file layer's base folder, which the initialisation sets, is forgotten
// with the lowest layers (the file layer cannot register itself).
const bool s_BasePathResetRegistered = RegisterStateReset(ClearBasePath, kStateResetPlatform);

// The game time animated procedural materials follow: the time manager's
// current frame time (0 before the manager exists).
double ProceduralAnimationTime()
{
    const TimeManager* time = GetTimeManagerPtr();
    return time ? double(time->GetCurTime()) : 0.0;
}

// The names this game's disk cache is called after (asset bundles and
// procedural outputs): the player settings' company and product.
void CachingPlayerNames(std::string& company, std::string& product)
{
    if (const PlayerSettings* settings = GetPlayerSettings())
    {
        company = settings->companyName;
        product = settings->productName;
    }
}
} // namespace

void RegisterBuiltinResourceFiles(const std::string& dataFolder)
{
    PersistentObjectManager& persistent = *GetPersistentObjectManager();
    persistent.SetPathRemap(kDefaultResourcesRemap, AppendPathName(dataFolder, kDefaultResourcesFile));
    persistent.SetPathRemap(ToLowerASCII(kBuiltinExtraFile), kBuiltinExtraFile);
}

bool PlayerInitEngineNoGraphics(const std::string& dataFolder, const std::string& resourcesFolder)
{
    if (!FileExists(AppendPathName(dataFolder, kMainData)))
    {
        PrintToLog("No mainData file was found, quitting player!\n");
        return false;
    }

    CreatePersistentObjectManager();
    s_PlayerInitState.playerMadePersistentManager = true;
    PersistentObjectManager& persistent = *GetPersistentObjectManager();

    std::string baseFolder = dataFolder;
    std::replace(baseFolder.begin(), baseFolder.end(), '\\', '/');
    SetBasePath(baseFolder);
    persistent.SetBaseFolder(baseFolder);

    RegisterBuiltinResourceFiles(resourcesFolder);

    RegisterSettingsClassOwners();
    RegisterTimeManagerClass();
    if (!InitializeEngine())
    {
        PrintToLog("PlayerInitEngineNoGraphics: InitializeEngine failed\n");
        return false;
    }
    if (SubstanceSystem* substances = GetSubstanceSystem())
        substances->SetTimeSource(&ProceduralAnimationTime);
    SetCachingPlayerNamesSource(&CachingPlayerNames);
    InstallSceneIntegration();
    // Both owners stay installed to the end of the process: the device's
    // destruction tells the plug-ins, the last objects wait for the writer.
    InstallNativePlugins();
    InstallScreenshotCapture();

    const std::string error = PreloadStartupManagers(kMainData);
    if (!error.empty())
    {
        PrintfAndCollectErrorDetails("%s", error.c_str());
        PrintToLog("PlayerInitEngineNoGraphics settings: %s\n", error.c_str());
        return false;
    }
    return true;
}

bool PlayerInitEngineGraphics()
{
    // The device selection tries Direct3D 11 first when the loaded player
    // settings ask for it.
    const PlayerSettings* settings = GetPlayerSettings();
    GetGfxDeviceSetup().playerSettingsUseDX11 = settings && settings->m_UseDX11;
    if (!InitializeEngineGraphics())
    {
        PrintfAndCollectErrorDetails("InitializeEngineGraphics failed");
        PrintToLog("PlayerInitEngineGraphics: InitializeEngineGraphics failed\n");
        return false;
    }

    const std::string gpuError = CheckGpuMinimumRequirements();
    if (!gpuError.empty())
    {
        PrintfAndCollectErrorDetails("%s", gpuError.c_str());
        PrintToLog("PlayerInitEngineGraphics: GPU not supported; %s\n", gpuError.c_str());
        return false;
    }

    SendHardwareReport();

    const std::string error = PlayerLoadGlobalManagers(kMainData);
    if (!error.empty())
    {
        PrintToLog("PlayerInitEngineGraphics: %s\n", error.c_str());
        return false;
    }

    // The engine's graphics start already ran both lists; these calls are
    // the shell's fixed points and run them only when it did not.
    CallPostInitializeClassCallbacksOnce();
    InvokeGraphicsInitializedCallbacksOnce();

    InitializeDefaultFont(nullptr);
    return true;
}

void PlayerCleanupEngine()
{
    StopPreloadManager();
    CleanupEngine();
    DestroyPreloadManager();
    CallCleanupClassCallbacks();
    // The survivors' list is the level record's own storage.
    ResetLoadedLevel();
}

void PlayerDestroyPersistentObjectManager()
{
    if (s_PlayerInitState.playerMadePersistentManager)
    {
        s_PlayerInitState.playerMadePersistentManager = false;
        DestroyPersistentObjectManager();
    }
}

void PlayerShutdownEngine()
{
    PlayerCleanupEngine();
    PlayerDestroyPersistentObjectManager();
}
