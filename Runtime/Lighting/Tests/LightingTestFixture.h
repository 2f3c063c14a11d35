/*
 * Builds a small running engine around each lighting test and offers helpers to fill it with
 * objects and read back what was sent to the graphics device. Objects are placed through NewObject
 * and given a component by NewLight, NewCamera or NewRenderer; a test then calls the code it
 * checks and looks at the device's built-in parameters, its log or the captured messages. The
 * device, the manager slot and the camera registry are global state, so the engine is reset both
 * before and after a test. Classes have to be registered before objects are made from them.
 */
#pragma once

// A fresh class registry per test with the real Light, RenderSettings,
// Skybox, Camera and LODGroup classes, the camera tests' probe renderer, a
// logging device installed as the main device and a RenderSettings manager
// in its slot. The class set-up installs the lights' owner of culling.

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Camera/CullingOutput.h"
#include "Runtime/Camera/SceneCulling.h"
#include "Runtime/Camera/Tests/CameraTestFixture.h"
#include "Runtime/Core/GameObjects/GameManager.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/Tests/LoggingGfxDevice.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightFunctions.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Shaders/ShaderClasses.h"
#include "Runtime/Textures/Texture.h"

namespace lightingtest
{
using cameratest::ProbeRenderer;

class LightingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Resetting here as well as in TearDown clears what tests outside this fixture may have
        // left in the global state.
        ResetEngineStateForTests();
        // Listening starts ahead of the class start-up, so messages logged during the set-up count
        // in Logged() too.
        m_Log.Listen();
        struct Startup : GameObjectClassStartup
        {
            void RegisterClassOwners() override
            {
                // The base registration runs first and the further classes are added on top. A
                // test that creates an object of another class needs its registration in this
                // list.
                GameObjectClassStartup::RegisterClassOwners();
                RegisterCameraClass();
                RegisterLODGroupClass();
                RegisterTextureClasses();
                RegisterShaderClasses();
                RegisterLightingClasses();
                RegisterClassImplementation(ProbeRenderer::kProbeClassID,
                                            ClassCallbacks {ProbeRenderer::Register, nullptr, nullptr, nullptr});
            }
        } startup;
        RunClassStartup(startup);
        m_Device = KAVIO_NEW(LoggingGfxDevice, kMemGfxDevice, kGfxRendererOpenGL);
        // The device is installed before the post-initialize callbacks run, so that any of them
        // that asks for the main device gets this one.
        SetGfxDevice(m_Device);
        CallPostInitializeClassCallbacks();
        m_Settings = static_cast<RenderSettings*>(
            Object::Produce(ClassID::RenderSettings, 0, kMemBaseObject, kCreateObjectDefault));
        // The settings are reset to their defaults before they are put in the slot, where other
        // code can find them.
        m_Settings->Reset();
        SetGameManagerAt(kRenderSettingsSlot, m_Settings);
        // The registry is handed over by address. It is a member of the fixture, so it stays alive
        // until TearDown has finished.
        SetCameraRegistryInterface(&m_Registry);
    }
    void TearDown() override
    {
        ResetEngineStateForTests();
        ResetManagerContext();
    }

    static Kavio::GameObject& NewObject(const char* name, const Vector3f& position,
                                        const Quaternionf& rotation = Quaternionf::identity())
    {
        Kavio::GameObject* go = CreateGameObject(name, "Transform", nullptr);
        // The transform is placed before the caller adds a component, so the component finds its
        // final position from the moment it is added.
        go->QueryTransform()->SetPositionAndRotation(position, rotation);
        return *go;
    }
    // An enabled light of the type at the position, registered.
    static Light& NewLight(int type, const Vector3f& position = Vector3f::zero,
                           const Quaternionf& rotation = Quaternionf::identity())
    {
        Kavio::GameObject& go = NewObject("Light", position, rotation);
        Light& light = *static_cast<Light*>(AddComponent(go, int(ClassID::Light)));
        // The type is set after the component has been added, so the light goes through the same
        // change of type as one altered at run time. Range, colour and intensity keep their
        // defaults.
        light.SetType(type);
        return light;
    }
    static Camera& NewCamera(const Vector3f& position)
    {
        Kavio::GameObject& go = NewObject("Camera", position);
        return *static_cast<Camera*>(AddComponent(go, int(ClassID::Camera)));
    }
    static ProbeRenderer& NewRenderer(const char* name, const Vector3f& position)
    {
        Kavio::GameObject& go = NewObject(name, position);
        std::string error;
        ProbeRenderer* renderer =
            static_cast<ProbeRenderer*>(AddComponentUnchecked(ProbeRenderer::kProbeClassID, go, nullptr, &error));
        renderer->name = name;
        // The renderer is entered into the scene explicitly, after its name and position are in
        // place.
        renderer->EnterScene();
        return *renderer;
    }
    // The camera culled with lighting, as the render loops ask for it.
    static void Cull(Camera& camera, CullingOutput& output)
    {
        CameraCullingParameters request;
        request.camera = &camera;
        request.flags = kCullFlagNeedsLighting;
        // The order matters: this call fills output.parameters from the request, and CullScene
        // takes them from there.
        PrepareCullingOutput(request, kRenderPathForward, output);
        CullScene(output.parameters, output);
    }

    Vector4f BuiltinVector(const char* name) const
    {
        // The value is whatever the device holds at the time of the call, so it has to be read
        // before another set-up overwrites it.
        return m_Device->GetBuiltinParamValues().GetVectorParam(BuiltinVectorIndex(name));
    }
    size_t Logged(const std::string& text) const { return m_Log.Count(text); }
    std::vector<std::string> DeviceLog(const char* prefix) const
    {
        std::vector<std::string> lines;
        // The match is by prefix, so any command whose name merely begins with the given text is
        // returned as well.
        for (const std::string& line : m_Device->GetLog())
            if (line.rfind(prefix, 0) == 0)
                lines.push_back(line);
        return lines;
    }

    LogCapture m_Log;
    // Both pointers are set afresh by SetUp for each test, and the fixture does not delete them
    // itself.
    LoggingGfxDevice* m_Device = nullptr;
    RenderSettings* m_Settings = nullptr;
    cameratest::TestCameraRegistry m_Registry;
};

inline void ExpectVectorNear(const Vector4f& actual, const Vector4f& expected, float tolerance = 1e-5f)
{
    // The tolerance is absolute and applies to each component on its own. Large expected values
    // may therefore need a wider one than the default.
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
    EXPECT_NEAR(actual.w, expected.w, tolerance);
}
} // namespace lightingtest
