// The player's whole life on a data folder made by the project's writer:
// start-up, the first scene on the loading thread, a single load with a
// survivor, an additive load, and the shut-down, after which no manager slot
// holds anything and every allocator serving a memory label is back where it
// stood before start-up.
//
// The renderer class (MeshRenderer, 23) is a test class with a material list
// and an "OnLevelWasLoaded" handler, so the unused-asset collection has a
// reference to follow and the level-loaded broadcast has a receiver.

#include <pthread.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Core/GameObjects/Component.h"
#include "Runtime/Core/GameObjects/GameManager.h"
#include "PlatformLayers/Linux/FileSystem.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/MessageIdentifier.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Memory/Tests/LabelCounters.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Objects/EventManager.h"
#include "Runtime/Core/Utilities/MainThread.h"
#include "Runtime/Meshes/Renderers/Renderer.h"
#include "Runtime/Player/LevelLoading.h"
#include "Runtime/Player/PlayerInit.h"
#include "Runtime/Serialize/Loading/AsyncOperation.h"
#include "Runtime/Serialize/Loading/PersistentManager.h"
#include "Runtime/Serialize/Loading/PreloadManager.h"
#include "Runtime/Serialize/Loading/ResourceManager.h"
#include "Runtime/Serialize/ProxyTransfer.h"
#include "Runtime/Serialize/RemapPPtrTransfer.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Serialize/SerializePPtr.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Tools/DataFolderWriter/DataFolderWriter.h"

namespace
{
// What the test renderers saw. Construction happens on the loading thread.
struct Observations
{
    std::mutex lock;
    std::vector<std::string> creatingThreads;             // renderers made for loading
    std::vector<std::pair<std::string, int>> levelLoaded; // (game object, level)
    void Clear()
    {
        std::lock_guard<std::mutex> hold(lock);
        std::vector<std::string>().swap(creatingThreads);
        std::vector<std::pair<std::string, int>>().swap(levelLoaded);
    }
};
Observations& Seen()
{
    static Observations s_Seen;
    return s_Seen;
}

// Rides along with every mesh renderer of the written scenes, under the id
// and name of a component class the engine does not build (a pipeline), to see
// which thread made the scene's renderers and which were told of a load.
class LoadObserver : public Kavio::Component
{
public:
    static constexpr ClassID kClassID = ClassID(17);
    LoadObserver(MemoryLabel label, ObjectCreationMode creationMode) : Component(label, creationMode)
    {
        if (creationMode == kCreateObjectFromNonMainThread)
        {
            char name[32] = {};
            pthread_getname_np(pthread_self(), name, sizeof(name));
            std::lock_guard<std::mutex> hold(Seen().lock);
            Seen().creatingThreads.push_back(name);
        }
    }
    int GetClassID() const override { return kClassID; }

    template <class TransferFunction> void Transfer(TransferFunction& transfer) { Component::Transfer(transfer); }
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override { Transfer(transfer); }
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override { Transfer(transfer); }
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override { Transfer(transfer); }
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override { Transfer(transfer); }
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override { Transfer(transfer); }
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override { Transfer(transfer); }

    static void Register()
    {
        EnsureClassRegistered(int(ClassID::Component));
        Object::RegisterClass(kClassID, int(ClassID::Component), "Pipeline", sizeof(LoadObserver),
                              ProduceObjectOfClass<LoadObserver>, false);
    }
    static void InitializeClass()
    {
        RegisterMessageHandler(kClassID, kLevelWasLoaded, &LoadObserver::LevelWasLoaded, kMessageInt);
    }
    static void LevelWasLoaded(Object* receiver, int, MessageData& data)
    {
        Kavio::GameObject* go = static_cast<LoadObserver*>(receiver)->GetGameObjectPtr();
        std::lock_guard<std::mutex> hold(Seen().lock);
        Seen().levelLoaded.push_back(std::make_pair(std::string(go ? go->GetName() : "?"), int(data.value)));
    }
};

// The written scenes' renderers hold their materials.
void AssignMaterials(Object& object, const std::vector<Object*>& materials)
{
    Renderer& renderer = static_cast<Renderer&>(object);
    renderer.SetMaterialCount(int(materials.size()));
    for (size_t i = 0; i < materials.size(); ++i)
        renderer.SetMaterial(PPtr<Material>(materials[i]->GetInstanceID()), int(i));
}

Kavio::GameObject* FindGameObject(const char* name)
{
    std::vector<Object*> objects;
    Object::FindObjectsOfType(Kavio::GameObject::kClassID, &objects, false);
    for (Object* object : objects)
        if (std::string(object->GetName()) == name)
            return static_cast<Kavio::GameObject*>(object);
    return nullptr;
}

// The file an object of the manager table was loaded from.
std::string FileOf(Object* object)
{
    PersistentObjectManager* manager = GetPersistentObjectManager();
    FileObjectID identifier;
    if (!object || !manager || !manager->InstanceIDToIdentifier(object->GetInstanceID(), identifier))
        return std::string();
    return manager->PathForFileIndex(identifier.serializedFileIndex);
}

// The instance id of the level manager in slot 17 + i, checked to be of the
// slot's class (SceneSettings 29, RenderSettings 104, HaloManager 127,
// LightmapSettings 157, NavMeshSettings 196); 0 when the slot is empty.
int LevelManagerID(int i)
{
    const int classes[5] = {29, 104, 127, 157, 196};
    Object* manager = GetGameManagerSlot(kSceneSettingsSlot + i);
    EXPECT_NE(manager, nullptr) << i;
    if (!manager)
        return 0;
    EXPECT_EQ(manager->GetClassID(), classes[i]);
    return manager->GetInstanceID();
}

bool IsLoaded(const char* path, SInt32 localID)
{
    return Object::FindByInstanceID(GetPersistentObjectManager()->GetInstanceIDFromPathAndLocalID(path, localID)) !=
           nullptr;
}

void LoadLevelAndWait(int index, bool additive)
{
    AsyncOperation* operation = LoadLevelAsync(index, additive);
    ASSERT_NE(operation, nullptr);
    GetPreloadQueue().WaitForAllOperations();
    EXPECT_TRUE(operation->IsDone());
    operation->Release();
}

class PlayerEndToEndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitializeMemory();
        RecordMainThreadID();
        const char* tmp = getenv("TMPDIR");
        m_Folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/player_XXXXXX";
        ASSERT_NE(mkdtemp(&m_Folder[0]), nullptr);
        RegisterClassImplementation(
            LoadObserver::kClassID,
            ClassCallbacks{LoadObserver::Register, LoadObserver::InitializeClass, nullptr, nullptr});
        DataFolderDescription description = DefaultDataFolderDescription();
        for (auto& scene : description.scenes)
            for (GameObjectDescription& object : scene.gameObjects)
                if (std::find(object.components.begin(), object.components.end(), int(ClassID::MeshRenderer)) !=
                    object.components.end())
                    object.components.push_back(int(LoadObserver::kClassID));
        description.assignMaterials = AssignMaterials;
        ASSERT_TRUE(WriteDataFolder(m_Folder, description));
        Seen().Clear();
        // The process-wide level record starts empty (its static storage
        // may come from before the memory set-up).
        ResetLoadedLevel();
    }
    void TearDown() override
    {
        Seen().Clear();
        RegisterClassImplementation(LoadObserver::kClassID, ClassCallbacks{});
        std::string command = "rm -rf '" + m_Folder + "'";
        EXPECT_EQ(system(command.c_str()), 0);
    }
    std::string m_Folder;
};

// Local ids in the writer's order: mainData holds the 17 global managers
// (1-17), then the five level managers (18-22); a level file starts with its
// level managers (1-5); a shared-assets file holds its PreloadData (1), then
// its assets in the description's order.
TEST_F(PlayerEndToEndTest, StartLoadLevelsAndShutDown)
{
    // The writer, run in this process, made class state lazily (the
    // game-object manager, the key-name tables) that the engine's shut-down
    // frees, and the first start fills process-lifetime stores (the
    // preferences cache). One start and shut-down before the baseline settles
    // both, so the checked life below must give back exactly what it takes.
    ASSERT_TRUE(PlayerInitEngineNoGraphics(m_Folder, m_Folder));
    ASSERT_TRUE(PlayerInitEngineGraphics());
    PlayerShutdownEngine();
    EventManager::StaticDestroy();
    ClearBasePath();
    Object::ResetForTests();
    const LabelCounters baseline = LabelCounters::Take();
    {
        ASSERT_TRUE(PlayerInitEngineNoGraphics(m_Folder, m_Folder));
        ASSERT_TRUE(PlayerInitEngineGraphics());
        for (int slot = 0; slot < kGlobalManagerCount; ++slot)
            EXPECT_EQ(FileOf(GetGameManagerSlot(slot)), "mainData") << GetManagerSlotClassName(slot);
        // The resource container names an asset of the first scene's shared
        // assets; it loads on first use, with its stored name.
        {
            ResourceManager* resources = GetResourceManagerPtr();
            ASSERT_NE(resources, nullptr);
            ResourceManager::range found = resources->GetPathRange("Texts/Readme");
            ASSERT_NE(found.first, found.second);
            Object* readme = found.first->second;
            ASSERT_NE(readme, nullptr);
            EXPECT_EQ(readme->GetClassID(), 49);
            EXPECT_STREQ(readme->GetName(), "ReadmeText");
        }

        // First scene: read on the loading thread while LoadFirstScene waited.
        LoadFirstScene();
        for (const char* name : {"Main Camera", "Player", "PlayerModel", "Survivor", "SurvivorModel", "Sun"})
            EXPECT_NE(FindGameObject(name), nullptr) << name;
        {
            std::lock_guard<std::mutex> hold(Seen().lock);
            EXPECT_EQ(Seen().creatingThreads, (std::vector<std::string>{"KavioPreload", "KavioPreload"}));
            EXPECT_TRUE(Seen().levelLoaded.empty()); // the first scene broadcasts nothing
        }
        const int firstSceneManagers[5] = {LevelManagerID(0), LevelManagerID(1), LevelManagerID(2), LevelManagerID(3),
                                           LevelManagerID(4)};
        Kavio::GameObject* survivor = FindGameObject("Survivor");
        ASSERT_NE(survivor, nullptr);
        const int survivorID = survivor->GetInstanceID();
        DontDestroyOnLoad(survivor);
        // sharedassets0: PlayerMaterial (2), SurvivorMaterial (3), UnusedTexture0 (4).
        EXPECT_TRUE(IsLoaded("sharedassets0.assets", 2));
        EXPECT_TRUE(IsLoaded("sharedassets0.assets", 3));
        EXPECT_TRUE(IsLoaded("sharedassets0.assets", 4));

        // Single load: the old scene goes but for the survivor and its child;
        // assets nothing reaches any more go, the survivor's material stays.
        LoadLevelAndWait(1, false);
        EXPECT_EQ(GetLoadedLevel(), 1);
        for (const char* name : {"Main Camera", "Player", "PlayerModel", "Sun"})
            EXPECT_EQ(FindGameObject(name), nullptr) << name;
        EXPECT_EQ(FindGameObject("Survivor"), Object::FindByInstanceID(survivorID));
        ASSERT_NE(FindGameObject("SurvivorModel"), nullptr);
        EXPECT_EQ(FindGameObject("SurvivorModel")->QueryTransform()->GetParent(), survivor->QueryTransform());
        for (const char* name : {"Level1Root", "Level1Crate", "Level1Lamp"})
            EXPECT_NE(FindGameObject(name), nullptr) << name;
        EXPECT_FALSE(IsLoaded("sharedassets0.assets", 2));
        EXPECT_TRUE(IsLoaded("sharedassets0.assets", 3));
        EXPECT_FALSE(IsLoaded("sharedassets0.assets", 4));
        int levelOneManagers[5];
        for (int i = 0; i < 5; ++i)
        {
            levelOneManagers[i] = LevelManagerID(i);
            EXPECT_NE(levelOneManagers[i], firstSceneManagers[i]) << i;
            EXPECT_EQ(Object::FindByInstanceID(firstSceneManagers[i]), nullptr) << i;
        }
        {
            std::lock_guard<std::mutex> hold(Seen().lock);
            std::set<std::pair<std::string, int>> received(Seen().levelLoaded.begin(), Seen().levelLoaded.end());
            EXPECT_EQ(received, (std::set<std::pair<std::string, int>>{{"Level1Crate", 1}, {"SurvivorModel", 1}}));
            EXPECT_EQ(Seen().levelLoaded.size(), 2u);
        }

        // Additive load: everything stays, level 1's managers stay installed.
        LoadLevelAndWait(2, true);
        for (const char* name : {"Survivor", "SurvivorModel", "Level1Root", "Level1Crate", "Level1Lamp", "Level2Root",
                                 "Level2Crate", "Level2Lamp"})
            EXPECT_NE(FindGameObject(name), nullptr) << name;
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(LevelManagerID(i), levelOneManagers[i]) << i;
        EXPECT_EQ(GetLoadedLevel(), 1);
        // Level 2's LightmapSettings, the one level manager an additive load
        // reads, was merged and destroyed; no broadcast for additive loads.
        EXPECT_EQ(Object::FindObjectsOfType(157, nullptr, false), 1);
        {
            std::lock_guard<std::mutex> hold(Seen().lock);
            EXPECT_EQ(Seen().levelLoaded.size(), 2u);
        }

        PlayerShutdownEngine();
        for (int slot = 0; slot < kManagerCount; ++slot)
            EXPECT_EQ(GetGameManagerSlot(slot), nullptr) << GetManagerSlotClassName(slot);
        Seen().Clear();
    }
    // What lives until the process ends (freed by its exit clean-up): the
    // class registry, the event manager and the base folder. The registry is
    // left as the writer left it before the baseline.
    EventManager::StaticDestroy();
    ClearBasePath();
    Object::ResetForTests();
    const LabelCounters after = LabelCounters::Take();
    for (int label = 0; label < kMemLabelCount; ++label)
    {
        EXPECT_EQ(after.bytes[size_t(label)], baseline.bytes[size_t(label)]) << GetMemoryLabelName(label);
        EXPECT_EQ(after.allocations[size_t(label)], baseline.allocations[size_t(label)]) << GetMemoryLabelName(label);
    }
}
} // namespace
