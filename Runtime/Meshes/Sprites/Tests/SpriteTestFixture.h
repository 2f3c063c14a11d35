/*
 * Builds a small running engine around each sprite test and takes it down afterwards. SetUp clears
 * global state, starts the log capture, registers the classes and then installs the device; the
 * helpers that produce textures, sprites and objects rely on all of that. The mask helper feeds
 * the general texture helper, and the object helper feeds the one that attaches a renderer and
 * gives it its sprite. Tests read results back as text, log messages through Logged and device
 * calls through CountLog.
 */
#pragma once

// A fresh class registry per test with the texture, mesh, camera, renderer
// and sprite classes, the logging device as the main device, and textures
// made as code makes them (RGBA32, no mips, readable).

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/LODGroup.h"
#include "Runtime/Core/GameObjects/GameManager.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectClasses.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Tests/LoggingGfxDevice.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/RenderersOwner.h"
#include "Runtime/Meshes/Sprites/SpriteRenderer.h"
#include "Runtime/Serialize/Tests/LogCapture.h"
#include "Runtime/Serialize/Tests/SerializeTestUtilities.h"
#include "Runtime/Textures/Texture2D.h"

namespace spritetest
{
// The test framework constructs a new fixture object for each test, but the engine state is
// global, so it is reset both before and after.
class SpriteTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetEngineStateForTests();
        m_Log.Listen();
        struct Startup : GameObjectClassStartup
        {
            void RegisterClassOwners() override
            {
                // The base registration runs first, so the game object classes are in place before
                // the classes added here.
                GameObjectClassStartup::RegisterClassOwners();
                RegisterTextureClasses();
                RegisterMeshClass();
                RegisterCameraClass();
                RegisterLODGroupClass();
                RegisterRendererClasses();
                RegisterSpriteClasses();
            }
        } startup;
        RunClassStartup(startup);
        CallPostInitializeClassCallbacks();
        m_Device = KAVIO_NEW(LoggingGfxDevice, kMemGfxDevice, kGfxRendererOpenGL);
        SetGfxDevice(m_Device);
    }
    void TearDown() override
    {
        ResetEngineStateForTests();
        ResetManagerContext();
    }

    // Counts add up over a test and reading does not reset them: PolygonPathEdits expects 1 and
    // later 2 for the same message.
    size_t Logged(const std::string& text) const { return m_Log.Count(text); }

    // A w x h RGBA32 texture whose pixel (x, y) gets `pixel(x, y)`.
    static Texture2D* NewTexture(int w, int h, const std::function<ColorRGBA32(int, int)>& pixel)
    {
        Texture2D* texture =
            static_cast<Texture2D*>(Object::Produce(ClassID::Texture2D, 0, kMemTexture, kCreateObjectDefault));
        EXPECT_TRUE(texture->InitTexture(w, h, kTexFormatRGBA32, 0));
        uint8_t* data = texture->GetRawImageData();
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                const ColorRGBA32 c = pixel(x, y);
                // Rows are tightly packed at 4 bytes a pixel: with w = 64, pixel (3, 2) starts at
                // (2 * 64 + 3) * 4 = 524.
                std::memcpy(data + (size_t(y) * size_t(w) + size_t(x)) * 4, &c, 4);
            }
        return texture;
    }
    // Opaque where `alpha` holds, transparent elsewhere.
    static Texture2D* NewMaskTexture(int w, int h, const std::function<bool(int, int)>& opaque)
    {
        // Clear pixels stay white, so a mask differs in alpha alone.
        return NewTexture(w, h, [&](int x, int y) { return ColorRGBA32(255, 255, 255, opaque(x, y) ? 255 : 0); });
    }
    // The sprite has no texture or rect from here; tests call Initialize on it before drawing.
    static Sprite* NewSprite()
    {
        return static_cast<Sprite*>(Object::Produce(ClassID::Sprite, 0, kMemSprites, kCreateObjectDefault));
    }
    static Kavio::GameObject& NewObject(const char* name, const Vector3f& position = Vector3f::zero)
    {
        Kavio::GameObject* go = CreateGameObject(name, "Transform", nullptr);
        go->QueryTransform()->SetPosition(position);
        return *go;
    }
    static SpriteRenderer& NewSpriteObject(Sprite* sprite, const Vector3f& position = Vector3f::zero)
    {
        Kavio::GameObject& go = NewObject("Sprite", position);
        SpriteRenderer* renderer = static_cast<SpriteRenderer*>(AddComponent(go, int(ClassID::SpriteRenderer)));
        renderer->SetSprite(PPtr<Sprite>(sprite));
        return *renderer;
    }
    size_t CountLog(const std::string& text) const
    {
        size_t n = 0;
        // Adds one for each line that contains the text, however often it occurs there. A short
        // text also matches longer lines, so include enough fields to tell similar calls apart.
        for (const std::string& line : m_Device->GetLog())
            n += line.find(text) != std::string::npos;
        return n;
    }

    LogCapture m_Log;
    // The fixture's own code never deletes this; a test that swaps the device deletes the old one
    // and stores the new one here.
    LoggingGfxDevice* m_Device = nullptr;
};
} // namespace spritetest
