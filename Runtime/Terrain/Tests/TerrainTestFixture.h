/*
 * Every test body starts from a known state, because TerrainTest resets the engine, begins
 * capturing the log, runs the class start-up and then the post-initialise callbacks, and resets
 * again afterwards. Objects from NewUser and the handler RecordChange meet in the one list behind
 * Changes(), which each class start-up empties. Stored forms take another path: Bytes builds a
 * byte vector, and ReadStreamed or ReadSafe plays it into an object with the reader set up for
 * that byte order.
 */
#pragma once

// What the terrain tests share: a fresh class registry per test with the
// terrain module (its start-up installs the terrain manager), textures and
// shaders; a probe component (class 17, a placeholder Component) that
// records every "OnTerrainChanged" its game object gets; the log captured;
// stored forms built byte by byte in either byte order and read back.

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectClasses.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/ObjectDestruction.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Camera/WindZone.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/RenderersOwner.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/Tests/LogCapture.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Shaders/ShaderClasses.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainManager.h"
#include "Runtime/Terrain/TerrainModule.h"
#include "Runtime/Textures/Texture.h"

namespace terraintest
{
constexpr int kProbeClassID = 17;

struct Change
{
    // The name of the component's game object, or empty when the component has none.
    std::string receiver;
    int flags = 0;
};
inline std::vector<Change>& Changes()
{
    // A static inside an inline function is one object for the whole program, so every test file
    // that includes this header sees the same list.
    static std::vector<Change> s_Changes;
    return s_Changes;
}

inline void RecordChange(Object* receiver, int, MessageData& data)
{
    Kavio::Component* component = static_cast<Kavio::Component*>(receiver);
    Changes().push_back({component->GetGameObjectPtr() ? component->GetGameObject().GetName() : "", data.GetInt()});
}

inline void RunTerrainClassStartup()
{
    struct Startup : GameObjectClassStartup
    {
        void RegisterClassOwners() override
        {
            GameObjectClassStartup::RegisterClassOwners();
            RegisterTextureClasses();
            RegisterShaderClasses();
            RegisterMeshClass();
            RegisterRendererClasses();
            RegisterWindZoneClass();
            RegisterTerrainModule();
        }
        void AfterInitializeClasses() override
        {
            // The handler goes in ahead of the base step, so it is already registered when that
            // step runs.
            RegisterMessageHandler(kProbeClassID, kTerrainChanged, RecordChange, kMessageInt);
            GameObjectClassStartup::AfterInitializeClasses();
        }
    } startup;
    // Records of an earlier test in the same process would otherwise be counted in this one.
    Changes().clear();
    RunClassStartup(startup);
}

// A stored form, word by word, in one byte order, aligned as the stream is.
struct Bytes
{
    explicit Bytes(bool bigEndian) : big(bigEndian) {}
    Bytes& U32(uint32_t v)
    {
        // The value 0x01020304 is stored as 01 02 03 04 in big-endian order and as 04 03 02 01 in
        // little-endian order.
        for (int i = 0; i < 4; ++i)
            data.push_back(UInt8(big ? v >> (24 - 8 * i) : v >> (8 * i)));
        return *this;
    }
    Bytes& I32(int32_t v) { return U32(uint32_t(v)); }
    // Adds two bytes and no padding, so an odd number of these needs Align() before the next
    // aligned word.
    Bytes& U16(uint16_t v)
    {
        data.push_back(UInt8(big ? v >> 8 : v));
        data.push_back(UInt8(big ? v : v >> 8));
        return *this;
    }
    Bytes& F32(float f)
    {
        uint32_t v;
        // Copies the bit pattern without converting the number: 1.0f goes out as the word
        // 0x3F800000.
        std::memcpy(&v, &f, 4);
        return U32(v);
    }
    Bytes& Raw(std::initializer_list<UInt8> bytes)
    {
        data.insert(data.end(), bytes.begin(), bytes.end());
        return *this;
    }
    Bytes& Align()
    {
        // Six bytes gain two zeros, while eight bytes or an empty form gain none.
        while (data.size() % 4)
            data.push_back(0);
        return *this;
    }
    // A reference takes eight bytes, the id and then a zero word; the default is the null
    // reference.
    Bytes& Ref(int32_t id = 0) { return I32(id).I32(0); }
    bool big;
    std::vector<UInt8> data;
};

inline size_t ReadStreamed(Object& object, const std::vector<UInt8>& bytes, bool big)
{
    MemoryStreamReader provider(bytes);
    if (big)
    {
        // Swapping is a template argument of this reader, so each byte order needs its own branch;
        // ReadSafe chooses by a flag at run time.
        StreamedBinaryRead<true> reader(kTransferSwapEndian);
        reader.Init(provider, 0, bytes.size());
        object.VirtualRedirectTransfer(reader);
        return reader.End();
    }
    StreamedBinaryRead<false> reader(0);
    reader.Init(provider, 0, bytes.size());
    object.VirtualRedirectTransfer(reader);
    return reader.End();
}

// The tree passed as stored describes the layout of the bytes, which lets a test feed a layout
// that differs from the one T has now.
template <class T>
void ReadSafe(T& object, const std::vector<UInt8>& bytes, const TypeTree& stored, bool big)
{
    MemoryStreamReader provider(bytes);
    SafeBinaryRead reader(big ? UInt32(kTransferSwapEndian) : 0u);
    reader.Init(provider, 0, bytes.size(), stored);
    reader.Transfer(object, "Base");
}

// Looks at direct children only and gives the first match, or null. The pointer leads into the
// tree itself, so it must not outlive it.
inline TypeTree* Child(TypeTree& tree, const char* name)
{
    for (TypeTree& child : tree.m_Children)
        if (child.m_Name == name)
            return &child;
    return nullptr;
}

class TerrainTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetEngineStateForTests();
        // Listening begins before the class start-up, so messages logged during start-up are
        // captured too.
        m_Log.Listen();
        RunTerrainClassStartup();
        CallPostInitializeClassCallbacks();
    }
    void TearDown() override { ResetEngineStateForTests(); }

    // The caller owns the result despite the reference; the fixtures that use it call
    // Object::Delete in TearDown. A resolution of 33 samples a side gives 32 cells.
    static TerrainData& NewTerrainData(int resolution = 33)
    {
        TerrainData* data =
            static_cast<TerrainData*>(Object::Produce(ClassID::TerrainData, 0, kMemDefault, kCreateObjectDefault));
        data->Reset();
        data->GetHeightmap().SetResolution(resolution);
        data->AwakeAfterLoad(AwakeFromLoadMode::kInstantiateOrCreate);
        return *data;
    }
    static Kavio::GameObject& NewObject(const char* name, const Vector3f& position = Vector3f::zero)
    {
        Kavio::GameObject* go = CreateGameObject(name, "Transform", nullptr);
        go->QueryTransform()->SetPosition(position);
        return *go;
    }
    // A game object whose probe records its terrain messages.
    static Kavio::GameObject& NewUser(const char* name)
    {
        Kavio::GameObject& go = NewObject(name);
        AddComponent(go, kProbeClassID);
        return go;
    }
    LogCapture m_Log;
};
} // namespace terraintest
