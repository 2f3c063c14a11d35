#include "Runtime/Engine/EngineInitialization.h"

// Notes on the shut-down.
//
// DestroyAllObjects walks a fresh, sorted list of instance ids in every pass,
// so an object destroyed by an earlier step (a game object's hierarchy goes
// with it) is simply not found again. Game objects go first through the
// checked destroy, so that their components are deactivated and told before
// anything is freed; everything after that is deleted at once under the
// object-registry lock.
//
// Lock order: the persistent object manager's locks come before the registry
// lock (BaseObject.h). The managers of slots 21-1 are therefore made
// unpersistent before the registry lock is taken, and everything deleted
// under the lock is deleted without the persistence step; nothing under the
// lock calls into the persistent manager.

#include <algorithm>
#include <vector>

#include "Runtime/Animation/AnimationBinder.h"
#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Animator/Animator.h"
#include "Runtime/Animator/Avatar.h"
#include "Runtime/Animation/AnimationBindingRegistry.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Core/GameObjects/GameManager.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectClasses.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/ObjectDestruction.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Memory/MemoryPool.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Objects/ModuleRegistry.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Core/Threads/JobScheduler.h"
#include "Runtime/Core/Utilities/Assert.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/MainThread.h"
#include "Runtime/Interfaces/CursorInterface.h"
#include "Runtime/Interfaces/GUIStateInterface.h"
#include "Runtime/Interfaces/GraphicsDeviceInterface.h"
#include "Runtime/Interfaces/JobSchedulerUsersInterface.h"
#include "Runtime/Interfaces/MaterialInterface.h"
#include "Runtime/Interfaces/RenderTextureInterface.h"
#include "Runtime/Interfaces/ScreenManagerInterface.h"
#include "Runtime/Interfaces/ScreenshotWriterInterface.h"
#include "Runtime/Interfaces/TextInterface.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/LODGroup.h"
#include "Runtime/Camera/SceneSettings.h"
#include "Runtime/Camera/WindZone.h"
#include "Runtime/Camera/RenderLoops/CameraRegistry.h"
#include "Runtime/Camera/RenderLoops/GraphicsSettings.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Lighting/Effects/SceneEffects.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/RenderersOwner.h"
#include "Runtime/Meshes/Sprites/SpriteRenderer.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Particles/Legacy/ParticleEmitter.h"
#include "Runtime/Platform/Windows/Input/InputManager.h"
#include "Runtime/Platform/Windows/WebCam/WebCamTexture.h"
#include "Runtime/Serialize/Bundles/AssetBundle.h"
#include "Runtime/Serialize/Bundles/AssetBundleModule.h"
#include "Runtime/Serialize/CoreClassTransfers.h"
#include "Runtime/Serialize/Loading/BuiltinResourceManager.h"
#include "Runtime/Serialize/Loading/LoadingClassStartup.h"
#include "Runtime/Text/TextClasses.h"
#include "Runtime/IMGUI/IMGUIClasses.h"
#include "Runtime/Serialize/Loading/PersistentManager.h"
#include "Runtime/Serialize/Loading/PreloadData.h"
#include "Runtime/Serialize/Loading/ResourceManager.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderClasses.h"
#include "Runtime/Textures/Procedural/ProceduralClasses.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/UI/UIModule.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Physics2D/Physics2DModule.h"
#include "Runtime/Navigation/NavigationModule.h"
#include "Runtime/Terrain/TerrainModule.h"

namespace
{
const char* const kEngineVersion = "4.5.1f3 (73cd57f80e3e)";

enum
{
    kDontSaveHideFlag = 4,
    kHighestDestroyedManagerSlot = 21
};

// Everything this file keeps for the process, as it is at process start.
struct EngineInitializationState
{
    bool engineInitialized = false;
    bool graphicsInitialized = false;
    bool graphicsDeviceCreated = false;
    bool versionPrinted = false;
    bool postInitializeCallbacksRan = false;
    bool graphicsInitializedCallbacksRan = false;
    // The error shader is kept by instance id, so that a shader destroyed
    // meanwhile is looked up again instead of answered as a dangling pointer.
};
EngineInitializationState s_EngineState;

bool HasDontSaveFlag(const Object& object)
{
    return (object.GetHideFlags() & kDontSaveHideFlag) != 0;
}

// Every registered object's instance id, ascending.
std::vector<int> CollectLiveInstanceIDs()
{
    std::vector<int> ids;
    if (const InstanceIDMap* map = Object::GetInstanceIDMap())
    {
        ids.reserve(map->size());
        for (const InstanceIDMap::value_type& entry : *map)
            ids.push_back(entry.first);
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Calls visit(object) for every object registered when the pass starts and
// still registered when its turn comes.
template <class Visit> void ForEachLiveObject(Visit visit)
{
    for (int instanceID : CollectLiveInstanceIDs())
    {
        if (Object* object = Object::FindByInstanceID(instanceID))
            visit(*object);
    }
}

void DestroyGameObjectsChecked(bool skipDontSave)
{
    ForEachLiveObject(
        [skipDontSave](Object& object)
        {
            if (!object.IsDerivedFrom(ClassID::GameObject) || object.IsPersistent())
                return;
            if (skipDontSave && HasDontSaveFlag(object))
                return;
            DestroyObjectChecked(&object);
        });
}

// The global list of memory pools is one of the process's start-up globals:
// created by the start-up callbacks, freed by the clean-up callbacks after
// every pool user is gone.
const bool s_MemoryPoolCallbacksRegistered =
    RegisterStartupCallback(StaticInitializeMemoryPools, CleanupMemoryPools, 0, kStartupRowMemoryPoolList);
// So are the animation binder and the binding registry, which must exist
// before the classes whose set-up registers custom animation bindings.
const bool s_AnimationBindingCallbacksRegistered =
    RegisterStartupCallback(CreateAnimationBinder, DestroyAnimationBinder, 0, kStartupRowAnimationBinder) &&
    RegisterStartupCallback(CreateAnimationBindingRegistry, DestroyAnimationBindingRegistry, 0,
                            kStartupRowAnimationBindingRegistry);
// The engine's class start-up: every class owner the engine links, and the
// services that must exist before the classes' initialise callbacks run.
class EngineClassStartup : public LoadingClassStartup
{
public:
    void RegisterClassOwners() override
    {
        LoadingClassStartup::RegisterClassOwners();
        RegisterAssetBundleClass();
        RegisterInputManagerClass();
        RegisterWebCamTextureClass();
        RegisterTextureClasses();
        RegisterMeshClass();
        RegisterCameraClass();
        RegisterSceneSettingsClass();
        RegisterLODGroupClass();
        RegisterWindZoneClass();
        RegisterRendererClasses();
        RegisterSpriteClasses();
        RegisterLightingClasses();
        RegisterGraphicsSettingsClass();
        RegisterSceneEffectsClasses();
        RegisterParticleSystemClass();
        RegisterParticleSystemRendererClass();
        RegisterLegacyParticleClasses();
        RegisterShaderClasses();
        RegisterProceduralClasses();
        RegisterTextClasses();
        RegisterIMGUIClasses();
        RegisterUIModule();
        RegisterPhysicsModule();
        RegisterAudioClasses();
        RegisterPhysics2DModule();
        RegisterAnimationModule();
        RegisterAvatarClasses();
        RegisterAnimatorClass();
        RegisterNetworkManagerClass();
        RegisterNavigationModule();
        RegisterTerrainModule();
    }
    void AfterClassRegistry() override
    {
        LoadingClassStartup::AfterClassRegistry();
        GetRenderTextureInterface().CreateTemporaryPool();
        InstallRenderLoops();
        GetScreenManagerInterface().CreateScreenManager();
        GetGUIStateInterface().CreateGUIState();
    }
    // The message tables are built by InitializeEngineGraphics, after the
    // classes' post-initialise callbacks.
    void AfterInitializeClasses() override {}
};
} // namespace

bool InitializeEngine()
{
    if (s_EngineState.engineInitialized)
        return true;

    RecordMainThreadID();

    InstallAssetBundleModule();
    SafeBinaryRead::RegisterBuiltinConversions();
    SetBuiltinResourcesInterface(&GetBuiltinResourceRegistry());
    EngineClassStartup startup;
    RunClassStartup(startup);

    s_EngineState.engineInitialized = true;
    return true;
}

bool InitializeEngineGraphics()
{
    KAVIO_ASSERT_MAIN_THREAD();
    if (s_EngineState.graphicsInitialized)
        return true;

    if (!s_EngineState.versionPrinted)
    {
        s_EngineState.versionPrinted = true;
        PrintToLog("Initialize engine version: %s\n", kEngineVersion);
    }

    if (!GetGraphicsDeviceInterface().CreateDevice())
        return false;
    s_EngineState.graphicsDeviceCreated = true;

    if (!GetJobScheduler())
    {
        CreateJobScheduler();
        GetJobSchedulerUsersInterface().SchedulerChanged(GetJobScheduler());
    }

    CallPostInitializeClassCallbacksOnce();
    BuildMessageTables();
    GetBuiltinResourceRegistry().InitializeResources();
    GetErrorShader();

    s_EngineState.graphicsInitialized = true;
    InvokeGraphicsInitializedCallbacksOnce();
    return true;
}

void CleanupEngine()
{
    KAVIO_ASSERT_MAIN_THREAD();
    if (s_EngineState.graphicsDeviceCreated)
        GetGraphicsDeviceInterface().WaitForGPU();
    GetTextInterface().EmptyTextMeshCache();
    DestroyAllObjects(false);
    DestroyMessageHandler();
    CallCleanupClassCallbacks();

    GetBuiltinResourceRegistry().ReleaseResources();
    SetBuiltinResourcesInterface(nullptr);

    GetRenderTextureInterface().DeleteTemporaryPool();
    // Every camera, and with it its render loop, is gone; the camera
    // registry went with the GraphicsSettings class's clean-up.
    RemoveRenderLoops();
    GetGUIStateInterface().DeleteGUIState();
    if (GetJobScheduler())
    {
        GetJobSchedulerUsersInterface().SchedulerChanged(nullptr);
        DestroyJobScheduler();
    }
    GetCursorInterface().ReleaseCursors();
    GetScreenManagerInterface().DeleteScreenManager();
    ReleaseLogListeners();

    s_EngineState.engineInitialized = false;
    s_EngineState.graphicsInitialized = false;
    s_EngineState.graphicsDeviceCreated = false;
    s_EngineState.postInitializeCallbacksRan = false;
    s_EngineState.graphicsInitializedCallbacksRan = false;
}

void DestroyAllObjects(bool keepDontSave)
{
    KAVIO_ASSERT_MAIN_THREAD();
    DestroyGameObjectsChecked(true);
    DestroyGameObjectsChecked(false);

    // Managers leave the persistent manager before the registry lock is
    // taken (see the lock-order note at the top).
    PersistentObjectManager* persistent = GetPersistentObjectManager();
    for (int slot = kHighestDestroyedManagerSlot; slot >= 1 && persistent; --slot)
    {
        if (Object* manager = GetGameManagerSlot(slot))
            persistent->MakeObjectUnpersistent(manager->GetInstanceID(), kUnpersistForget);
    }

    LockObjectRegistry();

    GetTextInterface().EmptyTextMeshCache();
    GetRenderTextureInterface().ReleaseAllTemporary();
    ForEachLiveObject(
        [](Object& object)
        {
            if (!object.IsDerivedFrom(ClassID::GameManager) && !HasDontSaveFlag(object))
                Object::DestroyUnlocked(&object);
        });

    ForEachLiveObject(
        [keepDontSave](Object& object)
        {
            if (object.IsDerivedFrom(ClassID::GameManager))
                return;
            const int classID = object.GetCachedClassID();
            const bool alwaysDestroyed =
                classID == ClassID::MonoBehaviour || classID == ClassID::AssetBundle || classID == ClassID::MonoScript;
            if (keepDontSave && HasDontSaveFlag(object) && !alwaysDestroyed)
                return;
            Object::DestroyUnlocked(&object);
        });

    for (int slot = kHighestDestroyedManagerSlot; slot >= 1; --slot)
    {
        if (Object* manager = GetGameManagerSlot(slot))
            Object::DestroyUnlocked(manager);
        SetGameManagerAt(slot, nullptr);
    }

    ForEachLiveObject(
        [keepDontSave](Object& object)
        {
            if (!(keepDontSave && HasDontSaveFlag(object)))
                Object::DestroyUnlocked(&object);
        });

    MaterialInterface& materials = GetMaterialInterface();
    ForEachLiveObject(
        [&materials](Object& object)
        {
            if (object.IsDerivedFrom(ClassID::Material))
                materials.ClearPropertyCache(&object);
        });

    GetScreenshotWriterInterface().WaitForWriter();

    UnlockObjectRegistry();
}

Object* GetErrorShader()
{
    return Shader::GetErrorShader();
}

bool CallPostInitializeClassCallbacksOnce()
{
    if (s_EngineState.postInitializeCallbacksRan)
        return false;
    s_EngineState.postInitializeCallbacksRan = true;
    CallPostInitializeClassCallbacks();
    return true;
}

bool InvokeGraphicsInitializedCallbacksOnce()
{
    if (s_EngineState.graphicsInitializedCallbacksRan)
        return false;
    s_EngineState.graphicsInitializedCallbacksRan = true;
    GetGlobalCallbacks().arrays[5].Invoke();
    return true;
}

bool IsEngineInitialized()
{
    return s_EngineState.engineInitialized;
}

bool IsEngineGraphicsInitialized()
{
    return s_EngineState.graphicsInitialized;
}

bool IsGraphicsDeviceCreated()
{
    return s_EngineState.graphicsDeviceCreated;
}

void ResetEngineInitializationForTests()
{
    DestroyJobScheduler(); // release what it made first
    s_EngineState = EngineInitializationState();
    (void)s_MemoryPoolCallbacksRegistered;
    (void)s_AnimationBindingCallbacksRegistered;
}

// This file's process-wide state goes back to its start through the one reset
// path (ResetEngineStateForTests, StartupCallbacks.h).
namespace
{
const bool s_EngineInitializationStateResetRegistered = RegisterStateReset(ResetEngineInitializationForTests, kStateResetEngine);
} // namespace
