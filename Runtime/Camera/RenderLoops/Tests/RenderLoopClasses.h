#pragma once

// The class set-up the render-loop tests and benchmarks share: the cameras,
// renderers, meshes, textures, shaders, lights and render settings classes;
// then (after the device exists) the render settings in their slot and the
// camera registry and render loops as owners. RemoveRenderLoopOwners undoes
// the owners once every camera is gone.

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/LODGroup.h"
#include "Runtime/Camera/RenderLoops/CameraRegistry.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Core/GameObjects/GameManager.h"
#include "Runtime/Core/GameObjects/GameObjectClasses.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/RenderersOwner.h"
#include "Runtime/Shaders/ShaderClasses.h"
#include "Runtime/Textures/Texture.h"

namespace renderlooptest
{
inline void RunRenderLoopClassStartup()
{
    struct Startup : GameObjectClassStartup
    {
        void RegisterClassOwners() override
        {
            GameObjectClassStartup::RegisterClassOwners();
            RegisterMeshClass();
            RegisterCameraClass();
            RegisterLODGroupClass();
            RegisterRendererClasses();
            RegisterTextureClasses();
            RegisterShaderClasses();
            RegisterLightingClasses();
        }
    } startup;
    RunClassStartup(startup);
}

// After the device is made: the classes' post-initialise step, the render
// settings and the owners.
inline RenderSettings& InstallRenderLoopOwners()
{
    CallPostInitializeClassCallbacks();
    RenderSettings* settings =
        static_cast<RenderSettings*>(Object::Produce(ClassID::RenderSettings, 0, kMemBaseObject, kCreateObjectDefault));
    settings->Reset();
    SetGameManagerAt(kRenderSettingsSlot, settings);
    InstallCameraRegistry();
    InstallRenderLoops();
    return *settings;
}

// The cameras, and with them their loops, go before the owners.
inline void RemoveRenderLoopOwners()
{
    ResetEngineStateForTests();
    RemoveRenderLoops();
    RemoveCameraRegistry();
    ResetManagerContext();
}
} // namespace renderlooptest
