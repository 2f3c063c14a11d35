#pragma once

// The classes the GUI's tests and benchmarks run with: game objects,
// cameras, textures, meshes, shaders and materials, text, and the GUI
// element classes (which install the GUI as the GUI-state owner).

#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/GameObjects/GameObjectClasses.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/IMGUI/IMGUIClasses.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Shaders/ShaderClasses.h"
#include "Runtime/Text/TextClasses.h"
#include "Runtime/Textures/Texture.h"

namespace imguitest
{
// `extraClasses` registers the classes a test adds (null for none).
inline void RunIMGUIClassStartup(void (*extraClasses)() = nullptr)
{
    struct Startup : GameObjectClassStartup
    {
        void (*extra)() = nullptr;
        void RegisterClassOwners() override
        {
            GameObjectClassStartup::RegisterClassOwners();
            RegisterTextureClasses();
            RegisterMeshClass();
            RegisterCameraClass();
            RegisterShaderClasses();
            RegisterTextClasses();
            RegisterIMGUIClasses();
            if (extra)
                extra();
        }
    } startup;
    startup.extra = extraClasses;
    RunClassStartup(startup);
    CallPostInitializeClassCallbacks();
}
} // namespace imguitest
