/*
 * Builds a small working engine around a test: class startup first, then a graphics device, then a
 * tag manager holding known sorting layers. The static helpers create objects on top of that
 * global state, so they depend on SetUp having run. Cull sends a camera through the culling setup
 * and the scene pass and returns the result as a plain vector that a test can compare directly.
 */
#pragma once

// A fresh class registry per test with the real Mesh, Renderer, MeshRenderer,
// MeshFilter, Camera, LODGroup, line, trail and delayed-call classes, the logging device as the main
// device, a sorting-layer table (Back, Default, Front, Top: values -1 .. 2)
// and cube meshes made as code makes them.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullingOutput.h"
#include "Runtime/Camera/LODGroup.h"
#include "Runtime/Camera/SceneCulling.h"
#include "Runtime/Camera/SceneNodeRegistry.h"
#include "Runtime/Core/GameObjects/GameManager.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectClasses.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/GameObjects/TagManager.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/GfxDevice/Tests/LoggingGfxDevice.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/MeshFilter.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Meshes/Renderers/RenderersOwner.h"
#include "Runtime/Meshes/Renderers/Tests/CubeMesh.h"
#include "Runtime/Mono/DelayedCallManager.h"
#include "Runtime/Serialize/Tests/LogCapture.h"
#include "Runtime/Serialize/Tests/SerializeTestUtilities.h"

namespace renderertest
{
class RendererTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Resetting before Listen keeps messages from tearing down earlier state out of the counts
        // that Logged reports.
        ResetEngineStateForTests();
        m_Log.Listen();
        struct Startup : GameObjectClassStartup
        {
            void RegisterClassOwners() override
            {
                // The override replaces the base version, so the base registration has to be
                // called explicitly before the classes added here.
                GameObjectClassStartup::RegisterClassOwners();
                RegisterMeshClass();
                RegisterCameraClass();
                RegisterLODGroupClass();
                RegisterRendererClasses();
                RegisterDelayedCallManagerClass();
            }
        } startup;
        // Runs before any helper or InstallSortingLayers, because Object::Produce and AddComponent
        // look classes up by their ClassID.
        RunClassStartup(startup);
        CallPostInitializeClassCallbacks();
        m_Device = KAVIO_NEW(LoggingGfxDevice, kMemGfxDevice, kGfxRendererOpenGL);
        SetGfxDevice(m_Device);
        InstallSortingLayers();
    }
    void TearDown() override
    {
        // The reset destroys the main device too.
        ResetEngineStateForTests();
        ResetManagerContext();
    }

    void InstallSortingLayers()
    {
        TagManager* tags =
            static_cast<TagManager*>(Object::Produce(ClassID::TagManager, 0, kMemBaseObject, kCreateObjectDefault));
        std::vector<SortingLayerEntry>& layers = tags->GetSortingLayersInternal();
        layers.clear();
        // An entry is name, user id, layer id. A layer's value is its place relative to Default:
        // Back at place 0 with Default at place 1 gives -1, Top at place 3 gives 2. Reordering
        // these lines changes the sorting keys the tests expect.
        layers.push_back({"Back", 5, 11});
        layers.push_back({"Default", 0, 0});
        layers.push_back({"Front", 6, 12});
        layers.push_back({"Top", 7, 13});
        // A read derives the default layer's position.
        const std::vector<UInt8> bytes = WriteToBytes(*tags);
        ReadFromBytes<false>(bytes, *tags);
        // Installed after the round trip, so lookups through the manager slot see the finished
        // table.
        SetGameManagerAt(kTagManagerSlot, tags);
    }

    size_t Logged(const std::string& text) const { return m_Log.Count(text); }

    static Kavio::GameObject& NewObject(const char* name, const Vector3f& position = Vector3f::zero)
    {
        Kavio::GameObject* go = CreateGameObject(name, "Transform", nullptr);
        go->QueryTransform()->SetPosition(position);
        return *go;
    }
    static Mesh* NewCube() { return NewCubeMesh(); }
    // A game object with a filter naming `mesh` and a mesh renderer.
    static MeshRenderer& NewMeshObject(const char* name, Mesh* mesh, const Vector3f& position = Vector3f::zero)
    {
        Kavio::GameObject& go = NewObject(name, position);
        MeshFilter* filter = static_cast<MeshFilter*>(AddComponent(go, int(ClassID::MeshFilter)));
        // The mesh may be null; tests that need no geometry pass nullptr.
        filter->SetSharedMesh(PPtr<Mesh>(mesh));
        return *static_cast<MeshRenderer*>(AddComponent(go, int(ClassID::MeshRenderer)));
    }
    static Camera& NewCamera(const Vector3f& position = Vector3f::zero)
    {
        Kavio::GameObject& go = NewObject("Camera", position);
        return *static_cast<Camera*>(AddComponent(go, int(ClassID::Camera)));
    }
    // The renderers the camera sees.
    static std::vector<BaseRenderer*> Cull(Camera& camera)
    {
        CullingOutput output;
        CameraCullingParameters request;
        request.camera = &camera;
        // Fills output.parameters, which CullScene takes as its input, so the two calls cannot be
        // swapped.
        PrepareCullingOutput(request, kRenderPathForward, output);
        CullScene(output.parameters, output);
        std::vector<BaseRenderer*> seen;
        for (const VisibleRendererNode& node : output.nodes)
            seen.push_back(node.renderer);
        return seen;
    }

    LogCapture m_Log;
    // Borrowed after SetGfxDevice: the engine reset destroys it, so the fixture must not delete
    // it.
    LoggingGfxDevice* m_Device = nullptr;
};
} // namespace renderertest
