#pragma once

// A fresh class registry per test with the UI module's classes, meshes,
// shaders, materials, textures and cameras; the logging device as the main
// device; a screen of a size the test sets; and a probe component (class 17,
// a placeholder of the table) that counts "OnRectTransformDimensionsChange"
// and "OnRectTransformRemoved".
//
// Helpers make game objects with rect transforms, canvases and renderers of
// axis-aligned quads, and the project's UI shader: vertex colour times the
// "_MainTex" texel, the depth test from "kavio_GUIZTestMode", the colour mask
// from "_ColorMask" and the stencil test from "_Stencil", "_StencilComp" and
// "_StencilOp".

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/LODGroup.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectClasses.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Objects/ModuleRegistry.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Tests/LoggingGfxDevice.h"
#include "Runtime/Interfaces/ScreenManagerInterface.h"
#include "Runtime/Lighting/Effects/SceneEffects.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/RenderersOwner.h"
#include "Runtime/Meshes/Sprites/SpriteRenderer.h"
#include "Runtime/Serialize/Tests/LogCapture.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderClasses.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/RectTransform.h"
#include "Runtime/UI/UIModule.h"
#include "Runtime/UI/UIRenderer.h"
#include "Runtime/UI/Tests/UITestShader.h"

namespace uitest
{
constexpr int kProbeClassID = 17;

struct MessageCounts
{
    int dimensionsChanged = 0;
    int removed = 0;
};
inline MessageCounts& Counts()
{
    static MessageCounts s_Counts;
    return s_Counts;
}

class TestScreen : public ScreenManagerInterface
{
public:
    int GetWidth() const override { return width; }
    int GetHeight() const override { return height; }
    int width = 200;
    int height = 100;
};

// The UI classes over the classes they draw with.
inline void RunUIClassStartup()
{
    struct Startup : GameObjectClassStartup
    {
        void RegisterClassOwners() override
        {
            GameObjectClassStartup::RegisterClassOwners();
            RegisterMeshClass();
            RegisterCameraClass();
            RegisterLODGroupClass();
            RegisterTextureClasses();
            RegisterShaderClasses();
            RegisterRendererClasses();
            RegisterSpriteClasses();
            RegisterLightingClasses();
            RegisterSceneEffectsClasses();
            RegisterUIModule();
        }
        void AfterInitializeClasses() override
        {
            RegisterMessageHandler(
                kProbeClassID, kRectTransformDimensionsChange,
                [](Object*, int, MessageData&) { ++Counts().dimensionsChanged; }, 0);
            RegisterMessageHandler(
                kProbeClassID, kRectTransformRemoved, [](Object*, int, MessageData&) { ++Counts().removed; }, 0);
            GameObjectClassStartup::AfterInitializeClasses();
        }
    } startup;
    RunClassStartup(startup);
}

// Making UI objects, shared by the fixtures.
struct UIObjects
{
    static Kavio::GameObject& NewObject(const char* name, Kavio::GameObject* parent = nullptr,
                                        bool rectTransform = true)
    {
        Kavio::GameObject* go = CreateGameObject(name, "Transform", nullptr);
        if (parent)
            go->QueryTransform()->SetParent(parent->QueryTransform());
        if (rectTransform)
            AddComponent(*go, int(ClassID::RectTransform));
        return *go;
    }
    static RectTransform& RectOf(Kavio::GameObject& go)
    {
        return *static_cast<RectTransform*>(go.QueryComponentByClassID(ClassID::RectTransform));
    }
    static Transform& TransformOf(Kavio::GameObject& go) { return *go.QueryTransform(); }
    // A canvas of the mode, enabled once its mode is set (so that the
    // manager places it as what it is).
    static Canvas& NewCanvas(Kavio::GameObject& go, int renderMode)
    {
        go.Deactivate();
        Canvas& canvas = *static_cast<Canvas*>(AddComponent(go, int(ClassID::Canvas)));
        canvas.SetRenderMode(renderMode);
        go.Activate();
        return canvas;
    }
    static UIRenderer& NewRenderer(Kavio::GameObject& go)
    {
        return *static_cast<UIRenderer*>(AddComponent(go, int(ClassID::UIRenderer)));
    }
    // A quad from (x0, y0) to (x1, y1) at z in the renderer's space, in the
    // vertex colour, uv from (0, 0) to (1, 1).
    static std::vector<UIVertex> Quad(float x0, float y0, float x1, float y1,
                                      ColorRGBA32 color = ColorRGBA32(255, 255, 255, 255), float z = 0.0f)
    {
        return {UIVertex {Vector3f(x0, y0, z), color, Vector2f(0, 0)},
                UIVertex {Vector3f(x0, y1, z), color, Vector2f(0, 1)},
                UIVertex {Vector3f(x1, y1, z), color, Vector2f(1, 1)},
                UIVertex {Vector3f(x1, y0, z), color, Vector2f(1, 0)}};
    }
    static void SetQuad(UIRenderer& renderer, float x0, float y0, float x1, float y1,
                        ColorRGBA32 color = ColorRGBA32(255, 255, 255, 255))
    {
        const std::vector<UIVertex> quad = Quad(x0, y0, x1, y1, color);
        renderer.SetVertices(quad.data(), int(quad.size()));
    }
    static Shader* NewShader(const std::string& text)
    {
        Shader* shader = static_cast<Shader*>(Object::Produce(ClassID::Shader, 0, kMemShader, kCreateObjectDefault));
        shader->Reset();
        EXPECT_TRUE(shader->SetScript(text)) << text;
        return shader;
    }
    static Material* NewUIMaterial() { return Material::CreateMaterial(NewShader(UIShaderText()), 0); }
};

class UITest : public ::testing::Test, protected UIObjects
{
protected:
    void SetUp() override
    {
        ResetEngineStateForTests();
        m_Log.Listen();
        Counts() = MessageCounts();
        RunUIClassStartup();
        gGraphicsCaps = GraphicsCaps();
        gGraphicsCaps.shaderCaps = 30;
        m_Device = KAVIO_NEW(LoggingGfxDevice, kMemGfxDevice, kGfxRendererOpenGL);
        SetGfxDevice(m_Device);
        CallPostInitializeClassCallbacks();
        SetScreenManagerInterface(&m_Screen);
    }
    void TearDown() override
    {
        SetScreenManagerInterface(nullptr);
        ResetEngineStateForTests();
    }

    LogCapture m_Log;
    LoggingGfxDevice* m_Device = nullptr;
    TestScreen m_Screen;
};
} // namespace uitest
