#pragma once

// The scene effects' test set-up: a fresh class registry with the cameras,
// renderers, meshes, textures, shaders, lights, render settings and the
// scene effects; the camera registry and render loops as owners; a script
// mapper in its slot holding the built-in hidden shaders (the texts the
// built-in resources writer embeds) and a halo manager in slot 19. One
// fixture over the logging device (recorded calls), one over the desktop
// OpenGL device on llvmpipe drawing into a 64 x 64 window context (pixels).

#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/LODGroup.h"
#include "Runtime/Camera/RenderLoops/CameraRegistry.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/SceneSettings.h"
#include "Runtime/Camera/RenderLoops/Tests/GL/LitFrameFormulas.h"
#include "Runtime/Camera/RenderLoops/Tests/RenderLoopClasses.h"
#include "Runtime/Core/GameObjects/GameManager.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectClasses.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/OpenGL/Tests/GLTestSupport.h"
#include "Runtime/GfxDevice/Tests/LoggingGfxDevice.h"
#include "Runtime/Interfaces/TimeInterface.h"
#include "Runtime/Lighting/Effects/Flare.h"
#include "Runtime/Lighting/Effects/Halo.h"
#include "Runtime/Lighting/Effects/SceneEffects.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/MeshFilter.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Meshes/Renderers/RenderersOwner.h"
#include "Runtime/Serialize/Tests/LogCapture.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderClasses.h"
#include "Runtime/Shaders/SheetPropertyAccess.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture.h"
#include "Tools/BuiltinResourcesWriter/BuiltinResourcesWriter.h"

namespace effectstest
{
inline void RunEffectsClassStartup()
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
            RegisterSceneEffectsClasses();
            RegisterSceneSettingsClass();
        }
    } startup;
    RunClassStartup(startup);
}

inline Shader* NewShader(const std::string& text)
{
    Shader* shader = static_cast<Shader*>(Object::Produce(ClassID::Shader, 0, kMemShader, kCreateObjectDefault));
    shader->Reset();
    EXPECT_TRUE(shader->SetScript(text)) << text;
    return shader;
}

inline Material* NewMaterial(const std::string& text) { return Material::CreateMaterial(NewShader(text), 0); }

// A clock the flare fades read: the frame's delta time.
class FixedClock : public TimeInterface
{
public:
    float GetDeltaTime() override { return deltaTime; }
    float deltaTime = 0.1f;
};

// The script mapper of slot 4 with the built-in hidden shaders, and the
// level's halo manager in slot 19 (awakened: it draws at queue 3000).
inline void InstallEffectManagers()
{
    ScriptMapper* mapper =
        static_cast<ScriptMapper*>(Object::Produce(ClassID::ScriptMapper, 0, kMemBaseObject, kCreateObjectDefault));
    SetGameManagerAt(kScriptMapperSlot, mapper);
    for (const char* file : {"Internal-BlitCopy.shader", "Internal-Flare.shader", "Internal-Halo.shader"})
    {
        Shader* shader = NewShader(GetBuiltinShaderText(file));
        mapper->AddShader(shader, shader->GetName());
    }
    HaloManager* halos =
        static_cast<HaloManager*>(Object::Produce(ClassID::HaloManager, 0, kMemBaseObject, kCreateObjectDefault));
    SetGameManagerAt(kHaloManagerSlot, halos);
    halos->AwakeAfterLoad(AwakeFromLoadMode::kDefault);
}

inline Kavio::GameObject& NewObject(const char* name, const Vector3f& position)
{
    Kavio::GameObject* go = CreateGameObject(name, "Transform", nullptr);
    go->QueryTransform()->SetPosition(position);
    return *go;
}

// The new component; a refused add fails the test here (its rule's text).
template <class T>
T& AddTo(Kavio::GameObject& go)
{
    std::string error;
    Kavio::Component* component = AddComponent(go, int(T::kClassID), nullptr, &error);
    if (!component)
    {
        // The log may be the engine's own: the text goes to the failure.
        ADD_FAILURE() << T::GetClassStringStatic() << ": " << error;
        throw std::runtime_error(error);
    }
    return *static_cast<T*>(component);
}

// The camera at the origin looking down +z with a solid clear.
inline Camera& NewCamera(const ColorRGBA& background = ColorRGBA(0.0f, 0.0f, 0.0f, 1.0f))
{
    Camera& camera = AddTo<Camera>(NewObject("Camera", Vector3f::zero));
    camera.SetClearFlags(kCameraClearSolidColor);
    camera.SetBackgroundColor(background);
    return camera;
}

// Over the logging device (D3D conventions: render textures flip).
class EffectsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetEngineStateForTests();
        ResetImageFiltersForTests();
        m_Log.Listen();
        RunEffectsClassStartup();
        gGraphicsCaps = GraphicsCaps();
        gGraphicsCaps.hasNonFullscreenClear = true;
        gGraphicsCaps.shaderCaps = 30;
        gGraphicsCaps.maxTexCoords = 8;
        m_Device = KAVIO_NEW(LoggingGfxDevice, kMemGfxDevice, Renderer());
        SetGfxDevice(m_Device);
        // The built-in shaders' programs (the blit copy's among them) are
        // made as the logging device's own, not by the factories a GL
        // fixture of the same process left installed.
        LoggingGfxDevice::InstallProgramFactory(true);
        m_Settings = &renderlooptest::InstallRenderLoopOwners();
        InstallEffectManagers();
        SetTimeInterface(&m_Clock);
    }
    void TearDown() override
    {
        SetTimeInterface(nullptr);
        renderlooptest::RemoveRenderLoopOwners();
        LoggingGfxDevice::InstallProgramFactory(false);
    }
    // The logging device's kind (OpenGL: render textures are not flipped).
    virtual GfxDeviceRenderer Renderer() const { return kGfxRendererOpenGL; }
    size_t Logged(const std::string& text) const { return m_Log.Count(text); }
    // The logged device calls that begin with the prefix, in order.
    std::vector<std::string> Calls(const std::string& prefix) const
    {
        std::vector<std::string> out;
        for (const std::string& line : m_Device->GetLog())
            if (line.rfind(prefix, 0) == 0)
                out.push_back(line);
        return out;
    }

    LogCapture m_Log;
    LoggingGfxDevice* m_Device = nullptr;
    RenderSettings* m_Settings = nullptr;
    FixedClock m_Clock;
};

// Over the desktop OpenGL device on llvmpipe.
class EffectsGLTest : public GLDeviceTest
{
protected:
    void SetUp() override
    {
        GLDeviceTest::SetUp();
        ResetImageFiltersForTests();
        InstallSheetPropertyAccess();
        RunEffectsClassStartup();
        m_Settings = &renderlooptest::InstallRenderLoopOwners();
        InstallEffectManagers();
        GetCameraRegistry().SetWindowRect(Rectf(0.0f, 0.0f, float(kSize), float(kSize)));
        SetTimeInterface(&m_Clock);
    }
    void TearDown() override
    {
        SetTimeInterface(nullptr);
        renderlooptest::RemoveRenderLoopOwners();
        GLDeviceTest::TearDown();
    }
    GLFrame RenderFrame()
    {
        UpdateAllRenderers();
        GetCameraRegistry().RenderCameras();
        // The camera may end with a render texture bound: read the screen.
        RenderTexture::SetActive(nullptr);
        return ReadGLFrame(kSize, kSize);
    }

    RenderSettings* m_Settings = nullptr;
    FixedClock m_Clock;
};
} // namespace effectstest
