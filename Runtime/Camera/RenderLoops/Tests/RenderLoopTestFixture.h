#pragma once

// A fresh class registry per test with the real cameras, renderers, meshes,
// shaders, lights and render settings, the logging device as the main
// device, the real camera registry and render loops as the owners, and
// helpers that make cube objects drawn with a shader text of their own.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/LODGroup.h"
#include "Runtime/Camera/RenderLoops/CameraRegistry.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderLoops/Tests/RenderLoopClasses.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/Core/GameObjects/GameManager.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectClasses.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Tests/LoggingGfxDevice.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/MeshFilter.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Meshes/Renderers/RenderersOwner.h"
#include "Runtime/Meshes/Renderers/Tests/CubeMesh.h"
#include "Runtime/Serialize/Tests/LogCapture.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderClasses.h"
#include "Runtime/Textures/Texture.h"

namespace renderlooptest
{
class RenderLoopTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetEngineStateForTests();
        m_Log.Listen();
        RunRenderLoopClassStartup();
        gGraphicsCaps = GraphicsCaps();
        gGraphicsCaps.hasNonFullscreenClear = true;
        gGraphicsCaps.shaderCaps = 30;
        m_Device = KAVIO_NEW(LoggingGfxDevice, kMemGfxDevice, kGfxRendererOpenGL);
        SetGfxDevice(m_Device);
        m_Settings = &InstallRenderLoopOwners();
        m_Cube = NewCubeMesh();
    }
    void TearDown() override { RemoveRenderLoopOwners(); }

    static Kavio::GameObject& NewObject(const char* name, const Vector3f& position)
    {
        Kavio::GameObject* go = CreateGameObject(name, "Transform", nullptr);
        go->QueryTransform()->SetPosition(position);
        return *go;
    }
    static Camera& NewCamera(const Vector3f& position = Vector3f::zero)
    {
        Kavio::GameObject& go = NewObject("Camera", position);
        return *static_cast<Camera*>(AddComponent(go, int(ClassID::Camera)));
    }
    static Shader* NewShader(const std::string& text)
    {
        Shader* shader = static_cast<Shader*>(Object::Produce(ClassID::Shader, 0, kMemShader, kCreateObjectDefault));
        shader->Reset();
        EXPECT_TRUE(shader->SetScript(text)) << text;
        return shader;
    }
    static Material* NewMaterial(const std::string& shaderText) { return Material::CreateMaterial(NewShader(shaderText), 0); }
    // A cube drawn with the materials (one slot each).
    MeshRenderer& NewCube(const char* name, const Vector3f& position, const std::vector<Material*>& materials)
    {
        Kavio::GameObject& go = NewObject(name, position);
        MeshFilter* filter = static_cast<MeshFilter*>(AddComponent(go, int(ClassID::MeshFilter)));
        filter->SetSharedMesh(PPtr<Mesh>(m_Cube));
        MeshRenderer& renderer = *static_cast<MeshRenderer*>(AddComponent(go, int(ClassID::MeshRenderer)));
        renderer.SetMaterialCount(int(materials.size()));
        for (size_t i = 0; i < materials.size(); ++i)
            renderer.SetMaterial(PPtr<Material>(materials[i]), int(i));
        return renderer;
    }
    // The x translations of the world matrices the device was given, in
    // order (a cube's draw sets its own; identities are skipped).
    std::vector<float> DrawnXs() const
    {
        std::vector<float> xs;
        for (const std::string& line : m_Device->GetLog())
        {
            if (line.rfind("SetWorldMatrix ", 0) != 0)
                continue;
            float m[16];
            if (std::sscanf(line.c_str() + 15, "%f %f %f %f %f %f %f %f %f %f %f %f %f %f %f %f", &m[0], &m[1],
                            &m[2], &m[3], &m[4], &m[5], &m[6], &m[7], &m[8], &m[9], &m[10], &m[11], &m[12], &m[13],
                            &m[14], &m[15]) == 16 &&
                (m[12] != 0.0f || m[13] != 0.0f || m[14] != 0.0f))
                xs.push_back(m[12]);
        }
        return xs;
    }
    size_t Logged(const std::string& text) const { return m_Log.Count(text); }

    LogCapture m_Log;
    LoggingGfxDevice* m_Device = nullptr;
    RenderSettings* m_Settings = nullptr;
    Mesh* m_Cube = nullptr;
};

// A forward base pass with a colour, in the geometry queue unless given.
inline std::string ForwardShader(const std::string& name, const std::string& queue = "Geometry",
                                 const std::string& passState = "")
{
    return "Shader \"" + name + "\" { SubShader { Tags { \"Queue\" = \"" + queue +
           "\" } Pass { Tags { \"LightMode\" = \"ForwardBase\" } " + passState + " } } }";
}
} // namespace renderlooptest
