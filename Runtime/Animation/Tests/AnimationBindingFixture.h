/*
 * Builds a small animated scene for each binding test and takes it down afterwards. SetUp resets
 * the engine, creates the binding services, registers the classes, installs a logging graphics
 * device and only then makes objects, since producing them needs their classes. The static makers
 * supply a mesh and materials with known names and values, and the members point at the scene's
 * parts for the tests to use.
 */
#pragma once

// The binding tests' scene: a fresh engine state with the binder and the
// binding registry made before the classes (whose set-up registers their
// custom bindings), the mesh, renderer, sprite, texture and shader classes, and the
// hierarchy Root / A / B. B carries a skinned mesh renderer whose mesh has
// the blend-shape channel "X" (index 0) and "Y" (index 1), and two materials
// with a saved "_Color", "_Glossiness" and "_MainTex".

#include <gtest/gtest.h>

#include "Runtime/Animation/AnimationBinder.h"
#include "Runtime/Animation/AnimationBindingRegistry.h"
#include "Runtime/Animator/Core/CRC32OfString.h"
#include "Runtime/Core/GameObjects/GameManager.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectClasses.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/GfxDevice/Tests/LoggingGfxDevice.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/RenderersOwner.h"
#include "Runtime/Meshes/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Meshes/Sprites/SpriteRenderer.h"
#include "Runtime/Serialize/Tests/LogCapture.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderClasses.h"
#include "Runtime/Textures/Texture.h"

class AnimationBindingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetEngineStateForTests();
        m_Log.Listen();
        CreateAnimationBinder();
        CreateAnimationBindingRegistry();
        struct Startup : GameObjectClassStartup
        {
            void RegisterClassOwners() override
            {
                // The game-object classes are registered first and the rendering ones added to
                // them; leaving out this call would lose GameObject and Transform, which the scene
                // is made of.
                GameObjectClassStartup::RegisterClassOwners();
                RegisterMeshClass();
                RegisterRendererClasses();
                RegisterSpriteClasses();
                RegisterTextureClasses();
                RegisterShaderClasses();
            }
        } startup;
        RunClassStartup(startup);
        CallPostInitializeClassCallbacks();
        m_Device = KAVIO_NEW(LoggingGfxDevice, kMemGfxDevice, kGfxRendererOpenGL);
        SetGfxDevice(m_Device);

        m_Root = &NewObject("Root");
        m_A = &NewObject("A");
        m_B = &NewObject("B");
        // Parenting A to Root and B to A gives B the path "A/B" as seen from Root.
        m_A->QueryTransform()->SetParent(m_Root->QueryTransform());
        m_B->QueryTransform()->SetParent(m_A->QueryTransform());
        m_Renderer = static_cast<SkinnedMeshRenderer*>(AddComponent(*m_B, int(ClassID::SkinnedMeshRenderer)));
        m_Renderer->SetMesh(NewShapedMesh());
        // The slots must exist before the loop below fills slots 0 and 1.
        m_Renderer->SetMaterialCount(2);
        for (int i = 0; i < 2; ++i)
        {
            Material* material = NewMaterial();
            // Keeps the material first assigned, so a test can tell it from the copy that
            // RendererMaterial returns after a write.
            m_Materials[i] = material;
            m_Renderer->SetMaterial(PPtr<Material>(material), i);
        }
    }
    void TearDown() override
    {
        // Objects go first, while the registry and the binder still exist; those two are then
        // destroyed in the reverse order of their creation.
        ResetEngineStateForTests();
        ResetManagerContext();
        DestroyAnimationBindingRegistry();
        DestroyAnimationBinder();
    }

    static Kavio::GameObject& NewObject(const char* name)
    {
        return *CreateGameObject(name, "Transform", nullptr);
    }

    // Four vertices and two channels of one frame each.
    static Mesh* NewShapedMesh()
    {
        Mesh* mesh = CreateMeshFromCode();
        const Vector3f positions[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
        mesh->SetVertices(positions, 4);
        // Two triangles that share the edge between vertices 1 and 2 and together cover the unit
        // square.
        const uint32_t triangles[6] = {0, 1, 2, 2, 1, 3};
        mesh->SetIndices32(triangles, 6, 0, kTopologyTriangles);
        BlendShapeData& shapes = mesh->GetBlendShapeDataForEditing();
        // Each pass adds one moved vertex, one frame and one channel, so the arrays grow in step.
        // For "X" firstVertex and frameIndex are 0, for "Y" both are 1.
        for (const char* name : {"X", "Y"})
        {
            BlendShapeVertex delta;
            delta.vertex = Vector3f(0, 0, 1);
            // Both channels move only the last vertex, by one unit along z.
            delta.index = 3;
            shapes.vertices.push_back(delta);
            MeshBlendShape frame;
            // Taken after the push, hence the minus one; frameIndex below is taken before its push
            // and needs none.
            frame.firstVertex = uint32_t(shapes.vertices.size() - 1);
            frame.vertexCount = 1;
            shapes.shapes.push_back(frame);
            // Runs parallel to `shapes`, one full weight for each frame.
            shapes.fullWeights.push_back(100.0f);
            MeshBlendShapeChannel channel;
            channel.name = name;
            // The hash has to belong to the name set above, as the two are stored independently.
            channel.nameHash = CRC32OfString(name);
            channel.frameIndex = int(shapes.channels.size());
            channel.frameCount = 1;
            shapes.channels.push_back(channel);
        }
        return mesh;
    }

    static Material* NewMaterial()
    {
        Material* material =
            static_cast<Material*>(Object::Produce(ClassID::Material, 0, kMemBaseObject, kCreateObjectDefault));
        material->Reset();
        KavioPropertySheet& saved = material->GetWritableSavedProperties();
        // These entries give the material a saved colour, float and texture under known names. The
        // texture entry is a default one.
        saved.m_Colors[ShaderPropertyName("_Color")] = ColorRGBA(1, 1, 1, 1);
        saved.m_Floats[ShaderPropertyName("_Glossiness")] = 0.5f;
        saved.m_TexEnvs[ShaderPropertyName("_MainTex")] = KavioTexEnv();
        return material;
    }

    // The material the renderer's slot holds now (its own copy once written).
    Material* RendererMaterial(int index) const
    {
        // Gives null if the slot's reference does not resolve. The cast is unchecked and relies on
        // the slot holding a Material.
        return static_cast<Material*>(m_Renderer->GetMaterial(index).Resolve());
    }

    LogCapture m_Log;
    LoggingGfxDevice* m_Device = nullptr;
    Kavio::GameObject* m_Root = nullptr;
    Kavio::GameObject* m_A = nullptr;
    Kavio::GameObject* m_B = nullptr;
    SkinnedMeshRenderer* m_Renderer = nullptr;
    Material* m_Materials[2] = {};
};
