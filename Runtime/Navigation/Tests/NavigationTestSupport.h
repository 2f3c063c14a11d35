#pragma once

// The navigation tests' world: the engine's game-object classes with the
// navigation module's, a NavMeshLayers manager in slot 15, the log captured,
// and scenes whose NavMeshSettings name a NavMesh made from tiles of the
// library's test pictures (NavTestTiles.h) wrapped in a tile set typed here.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Core/GameObjects/GameManager.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectClasses.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Objects/ClassStartup.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Navigation/Library/NavMeshQuery.h"
#include "Runtime/Navigation/Library/Tests/NavTestTiles.h"
#include "Runtime/Navigation/NavMesh.h"
#include "Runtime/Navigation/NavMeshAgent.h"
#include "Runtime/Navigation/NavMeshLayers.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Navigation/NavMeshObstacle.h"
#include "Runtime/Navigation/NavMeshSettings.h"
#include "Runtime/Navigation/NavigationModule.h"
#include "Runtime/Navigation/OffMeshLink.h"
#include "Runtime/Serialize/Tests/LogCapture.h"

namespace navtest
{
// A NavMeshSet blob: 'MSET', version 1, the tile count, the mesh parameters
// (origin, tile width and height, max tiles, max polygons), then each tile
// as its reference, its size and its data. Little-endian words.
inline std::vector<uint8_t> BuildSet(const std::vector<std::vector<uint8_t>>& tiles, float tileSize, int maxTiles,
                                     int maxPolys, const std::vector<uint32_t>& refs = {})
{
    auto bitsFor = [](int count) {
        uint32_t bits = 0;
        while ((1u << bits) < uint32_t(count))
            ++bits;
        return bits;
    };
    const uint32_t tileBits = bitsFor(maxTiles);
    const uint32_t polyBits = bitsFor(maxPolys);
    std::vector<uint8_t> blob;
    auto word = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            blob.push_back(uint8_t(v >> (8 * i)));
    };
    auto real = [&](float f) {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        word(v);
    };
    word(0x4D534554u); // bytes 54 45 53 4D
    word(1);
    word(uint32_t(tiles.size()));
    real(0.0f);
    real(0.0f);
    real(0.0f);
    real(tileSize);
    real(tileSize);
    word(uint32_t(maxTiles));
    word(uint32_t(maxPolys));
    for (size_t i = 0; i < tiles.size(); ++i)
    {
        // The reference of slot i with salt 1: polygon bits, then tile bits,
        // then the salt.
        word(i < refs.size() ? refs[i] : (1u << (polyBits + tileBits)) | (uint32_t(i) << polyBits));
        word(uint32_t(tiles[i].size()));
        blob.insert(blob.end(), tiles[i].begin(), tiles[i].end());
    }
    return blob;
}

class NavigationTest : public ::testing::Test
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
                GameObjectClassStartup::RegisterClassOwners();
                RegisterNavigationModule();
            }
        } startup;
        RunClassStartup(startup);
        m_Layers = static_cast<NavMeshLayers*>(ProduceManagerFromCode(int(ClassID::NavMeshLayers)));
        SetGameManagerAt(kNavMeshLayersSlot, m_Layers);
    }
    void TearDown() override { ResetEngineStateForTests(); }

    // A NavMesh asset of the blob, named by a new scene's NavMeshSettings,
    // both awake (the crowd bound to the mesh).
    NavMesh& LoadScene(const std::vector<uint8_t>& blob)
    {
        NavMesh* mesh = static_cast<NavMesh*>(Object::Produce(ClassID::NavMesh, 0, kMemBaseObject, kCreateObjectDefault));
        mesh->SetMeshData(blob.data(), blob.size());
        if (!m_Settings)
        {
            m_Settings = static_cast<NavMeshSettings*>(ProduceManagerFromCode(int(ClassID::NavMeshSettings)));
            SetGameManagerAt(kNavMeshSettingsSlot, m_Settings);
        }
        m_Settings->SetNavMesh(PPtr<NavMesh>(mesh));
        m_Settings->AwakeAfterLoad(AwakeFromLoadMode::kDefault);
        return *mesh;
    }
    // One tile of the picture (unit squares from the origin).
    static std::vector<uint8_t> SingleTileSet(const NavTest::TileRecipe& recipe, float tileSize)
    {
        return BuildSet({NavTest::BuildTile(recipe)}, tileSize, 4, 1024);
    }

    static Kavio::GameObject& NewObject(const char* name, const Vector3f& position = Vector3f(0.0f, 0.0f, 0.0f))
    {
        Kavio::GameObject* go = CreateGameObject(name, "Transform", nullptr);
        go->QueryTransform()->SetPosition(position);
        return *go;
    }
    template <class T>
    static T& Add(Kavio::GameObject& go)
    {
        return *static_cast<T*>(AddComponent(go, int(T::kClassID)));
    }
    NavMeshAgent& NewAgent(const char* name, const Vector3f& position)
    {
        return Add<NavMeshAgent>(NewObject(name, position));
    }
    static NavMeshManager& Manager() { return *GetNavMeshManager(); }
    static Vector3f PositionOf(Component& component) { return component.GetGameObject().QueryTransform()->GetPosition(); }
    // Frames of the navigation step at a fixed delta time.
    static void Frames(int count, float deltaTime)
    {
        for (int i = 0; i < count; ++i)
            Manager().Update(deltaTime);
    }

    LogCapture m_Log;
    NavMeshLayers* m_Layers = nullptr;
    NavMeshSettings* m_Settings = nullptr;
};
} // namespace navtest
