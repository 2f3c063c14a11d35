// The slots of the owner interfaces.
//
// The folder's rule: every interface through which a lower layer calls up
// into the subsystem that owns a step is declared here, once per owner, in the
// shape of Runtime/Core/Utilities/OwnerInterface.h. This folder is a layer of
// its own just above Core/Math and below Core/Objects, so that every layer
// from Core/Objects up (callers and owners alike) may include it. Its headers
// include only the standard library and forward-declare every engine type
// they name; the inline virtual bodies are the null (headless, absent)
// behaviour; this file, which includes nothing of the engine but the slot
// template, defines each Get/Set pair. The module registry's interfaces
// (physics, raycast, terrain, audio, animation state, animator binding) keep
// their slots in ModuleRegistry.h, which answer null when a module is absent;
// the classes of those that are called already are defined here too.

#include "Runtime/Interfaces/OwnerInterfaces.h"

#include "Runtime/Core/Utilities/OwnerInterface.h"
#include "Runtime/Interfaces/AnimationBindingInterface.h"
#include "Runtime/Interfaces/AssetBundleModuleInterface.h"
#include "Runtime/Interfaces/BuildSettingsInterface.h"
#include "Runtime/Interfaces/BuiltinResourcesInterface.h"
#include "Runtime/Interfaces/CameraInterface.h"
#include "Runtime/Interfaces/CameraRegistryInterface.h"
#include "Runtime/Interfaces/CursorInterface.h"
#include "Runtime/Interfaces/DelayedCallInterface.h"
#include "Runtime/Interfaces/FileReferenceInterface.h"
#include "Runtime/Interfaces/GUIStateInterface.h"
#include "Runtime/Interfaces/GraphicsDeviceInterface.h"
#include "Runtime/Interfaces/InputInterface.h"
#include "Runtime/Interfaces/JobSchedulerUsersInterface.h"
#include "Runtime/Interfaces/LODGroupsInterface.h"
#include "Runtime/Interfaces/LightmapSettingsInterface.h"
#include "Runtime/Interfaces/LightsInterface.h"
#include "Runtime/Interfaces/MaterialInterface.h"
#include "Runtime/Interfaces/MessagesInterface.h"
#include "Runtime/Interfaces/NativePluginInterface.h"
#include "Runtime/Interfaces/ParticlesInterface.h"
#include "Runtime/Interfaces/PersistentObjectLoader.h"
#include "Runtime/Interfaces/PlayerSettingsInterface.h"
#include "Runtime/Interfaces/ProceduralMaterialInterface.h"
#include "Runtime/Interfaces/QualitySettingsInterface.h"
#include "Runtime/Interfaces/RectTransformInterface.h"
#include "Runtime/Interfaces/RenderLoopInterface.h"
#include "Runtime/Interfaces/RenderTextureInterface.h"
#include "Runtime/Interfaces/RenderersInterface.h"
#include "Runtime/Interfaces/SceneEffectsInterface.h"
#include "Runtime/Interfaces/SceneIntegrationInterface.h"
#include "Runtime/Interfaces/ScreenManagerInterface.h"
#include "Runtime/Interfaces/ScreenshotWriterInterface.h"
#include "Runtime/Interfaces/ScriptingHostInterface.h"
#include "Runtime/Interfaces/TextInterface.h"
#include "Runtime/Interfaces/TexturesInterface.h"
#include "Runtime/Interfaces/TimeInterface.h"

#define KAVIO_OWNER_INTERFACE_SLOT(Name)                                                                               \
    namespace                                                                                                          \
    {                                                                                                                  \
    OwnerInterfaceSlot<Name##Interface> s_##Name;                                                                      \
    }                                                                                                                  \
    Name##Interface& Get##Name##Interface() { return s_##Name.Get(); }                                                 \
    void Set##Name##Interface(Name##Interface* owner) { s_##Name.Set(owner); }

KAVIO_OWNER_INTERFACE_SLOT(AnimationBindingRegistry)
KAVIO_OWNER_INTERFACE_SLOT(AssetBundleModule)
KAVIO_OWNER_INTERFACE_SLOT(BuildSettings)
KAVIO_OWNER_INTERFACE_SLOT(BuiltinResources)
KAVIO_OWNER_INTERFACE_SLOT(Camera)
KAVIO_OWNER_INTERFACE_SLOT(CameraRegistry)
KAVIO_OWNER_INTERFACE_SLOT(Cursor)
KAVIO_OWNER_INTERFACE_SLOT(DelayedCall)
KAVIO_OWNER_INTERFACE_SLOT(FileReference)
KAVIO_OWNER_INTERFACE_SLOT(GUIState)
KAVIO_OWNER_INTERFACE_SLOT(GraphicsDevice)
KAVIO_OWNER_INTERFACE_SLOT(Input)
KAVIO_OWNER_INTERFACE_SLOT(JobSchedulerUsers)
KAVIO_OWNER_INTERFACE_SLOT(LODGroups)
KAVIO_OWNER_INTERFACE_SLOT(LightmapSettings)
KAVIO_OWNER_INTERFACE_SLOT(Lights)
KAVIO_OWNER_INTERFACE_SLOT(Material)
KAVIO_OWNER_INTERFACE_SLOT(Messages)
KAVIO_OWNER_INTERFACE_SLOT(NativePlugin)
KAVIO_OWNER_INTERFACE_SLOT(Particles)
KAVIO_OWNER_INTERFACE_SLOT(PlayerSettings)
KAVIO_OWNER_INTERFACE_SLOT(ProceduralMaterial)
KAVIO_OWNER_INTERFACE_SLOT(QualitySettings)
KAVIO_OWNER_INTERFACE_SLOT(RectTransform)
KAVIO_OWNER_INTERFACE_SLOT(RenderLoop)
KAVIO_OWNER_INTERFACE_SLOT(RenderTexture)
KAVIO_OWNER_INTERFACE_SLOT(Renderers)
KAVIO_OWNER_INTERFACE_SLOT(SceneEffects)
KAVIO_OWNER_INTERFACE_SLOT(SceneIntegration)
KAVIO_OWNER_INTERFACE_SLOT(ScreenManager)
KAVIO_OWNER_INTERFACE_SLOT(ScreenshotWriter)
KAVIO_OWNER_INTERFACE_SLOT(ScriptingHost)
KAVIO_OWNER_INTERFACE_SLOT(Text)
KAVIO_OWNER_INTERFACE_SLOT(Textures)
KAVIO_OWNER_INTERFACE_SLOT(Time)

// The persistent manager's interface keeps its established name.
namespace
{
OwnerInterfaceSlot<PersistentObjectLoader> s_PersistentObjectLoader;
}
PersistentObjectLoader& GetPersistentObjectLoader() { return s_PersistentObjectLoader.Get(); }
void SetPersistentObjectLoader(PersistentObjectLoader* loader) { s_PersistentObjectLoader.Set(loader); }

void RestoreNullOwnerInterfacesForTests()
{
    s_AnimationBindingRegistry.Set(nullptr);
    s_AssetBundleModule.Set(nullptr);
    s_BuildSettings.Set(nullptr);
    s_BuiltinResources.Set(nullptr);
    s_Camera.Set(nullptr);
    s_CameraRegistry.Set(nullptr);
    s_Cursor.Set(nullptr);
    s_DelayedCall.Set(nullptr);
    s_FileReference.Set(nullptr);
    s_GUIState.Set(nullptr);
    s_GraphicsDevice.Set(nullptr);
    s_Input.Set(nullptr);
    s_JobSchedulerUsers.Set(nullptr);
    s_LightmapSettings.Set(nullptr);
    s_Lights.Set(nullptr);
    s_Material.Set(nullptr);
    s_Messages.Set(nullptr);
    s_NativePlugin.Set(nullptr);
    s_Particles.Set(nullptr);
    s_PlayerSettings.Set(nullptr);
    s_ProceduralMaterial.Set(nullptr);
    s_QualitySettings.Set(nullptr);
    s_RenderLoop.Set(nullptr);
    s_RenderTexture.Set(nullptr);
    s_Renderers.Set(nullptr);
    s_SceneEffects.Set(nullptr);
    s_SceneIntegration.Set(nullptr);
    s_ScreenManager.Set(nullptr);
    s_ScreenshotWriter.Set(nullptr);
    s_ScriptingHost.Set(nullptr);
    s_Text.Set(nullptr);
    s_Textures.Set(nullptr);
    s_Time.Set(nullptr);
    s_LODGroups.Set(nullptr);
    s_PersistentObjectLoader.Set(nullptr);
}
