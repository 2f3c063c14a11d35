// The manager table filled from a "mainData" written with the project's
// serialized-file writer and read through the persistent object manager.

#include <cstdlib>

#include "Runtime/Core/GameObjects/Tests/UtilityTestFixture.h"
#include "Runtime/Core/Objects/AwakeAfterLoadQueue.h"
#include "Runtime/Serialize/Loading/GameManagerLoading.h"
#include "Runtime/Serialize/Loading/PersistentManager.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace gotest
{
namespace
{
// A manager without fields of its own, written under any manager class id.
struct EmptyManagerData
{
    // Only a default: WriteMainData passes the real class id to AddObject with each object. The
    // empty Transfer means that no field data is written.
    static constexpr ClassID kClassID = ClassID::GlobalGameManager;
    static const char* GetClassStringStatic() { return "GlobalGameManager"; }
    template <class TransferFunction>
    void Transfer(TransferFunction&)
    {
    }
};

class ManagerTableTest : public UtilityTest
{
protected:
    // An unset or empty TMPDIR falls back to /tmp. mkdtemp replaces the XXXXXX in place, so it
    // needs the string's own writable buffer, and m_Folder holds the final name afterwards. With
    // that folder as base, the tests can name the file just "mainData".
    void SetUp() override
    {
        UtilityTest::SetUp();
        const char* tmp = getenv("TMPDIR");
        m_Folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/managers_XXXXXX";
        ASSERT_NE(mkdtemp(&m_Folder[0]), nullptr);
        CreatePersistentObjectManager();
        GetPersistentObjectManager()->SetBaseFolder(m_Folder);
        InitializeManagerContext();
    }
    // The persistent manager goes before its folder is deleted. The quotes keep a path with spaces
    // together as one shell argument.
    void TearDown() override
    {
        DestroyPersistentObjectManager();
        UtilityTest::TearDown();
        std::string command = "rm -rf '" + m_Folder + "'";
        EXPECT_EQ(system(command.c_str()), 0);
    }

    // Every global manager class except the ones left out, one object each;
    // the tag manager with its own fields.
    void WriteMainData(std::vector<const char*> leftOut)
    {
        SerializedFileWriter writer;
        // Counts written objects, not slots, so a class left out makes no gap. Without TimeManager
        // (slot 7), and with the other classes registered, slots 0 to 6 get ids 1 to 7 and slot 8
        // gets id 8.
        SInt32 pathID = 1;
        for (int slot = 0; slot < kGlobalManagerCount; ++slot)
        {
            const char* name = GetManagerSlotClassName(slot);
            bool skip = false;
            // The comparison goes through std::string because two equal C strings may have
            // different addresses.
            for (const char* left : leftOut)
                skip = skip || std::string(left) == name;
            // A name whose class is not registered gives -1 and is passed over like one left out.
            // This lets the tests without the navigation module use the same helper.
            const int classID = Object::StringToClassID(name);
            if (skip || classID == -1)
                continue;
            if (classID == TagManager::kClassID)
            {
                // A temporary object, reset so that its fields have default values. It is deleted
                // before WriteToFile runs, so AddObject must have taken all it needs by the time
                // it returns; the same holds for the local data below.
                TagManager* tags = static_cast<TagManager*>(Object::Produce(ClassID(classID), 0, kMemBaseObject, kCreateObjectDefault));
                tags->Reset();
                writer.AddObject(pathID++, *tags);
                Object::Delete(tags);
                continue;
            }
            EmptyManagerData data;
            writer.AddObject(pathID++, data, classID);
        }
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_TRUE(writer.WriteToFile(m_Folder + "/mainData"));
    }

    std::string m_Folder;
};

TEST_F(ManagerTableTest, GlobalManagersFillFromMainDataAndMissingOnesAreMadeFromCode)
{
    // TimeManager is not one of the startup managers, so the preload succeeds without it and
    // leaves its slot empty. The later full load is what has to make it.
    WriteMainData({"TimeManager"});
    EXPECT_EQ(PreloadStartupManagers("mainData"), "");
    for (int slot : {0, 1, 10, 6, 11})
    {
        ASSERT_NE(GetGameManagerAt(slot), nullptr) << slot;
        EXPECT_EQ(GetGameManagerAt(slot)->GetClassName(), GetManagerSlotClassName(slot));
        // The sign of an id tells the origin: positive for objects read from a file, negative for
        // those made at run time.
        EXPECT_GT(GetGameManagerAt(slot)->GetInstanceID(), 0) << "read from the file";
    }
    EXPECT_EQ(GetGameManagerAt(kTimeManagerSlot), nullptr);

    // The line goes to the log stream (standard output until the player
    // settings choose a log file).
    testing::internal::CaptureStdout();
    EXPECT_EQ(PlayerLoadGlobalManagers("mainData"), "");
    // The whole captured text is compared, so this also shows that no other manager had to be made
    // from code.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Loading manager failed, creating from code 5\n");
    for (int slot = 0; slot < kGlobalManagerCount; ++slot)
    {
        ASSERT_NE(GetGameManagerAt(slot), nullptr) << slot;
        EXPECT_EQ(GetGameManagerAt(slot)->GetCachedClassID(), GetManagerContext().m_ManagerClassIDs[slot]);
    }
    Object* time = GetGameManagerAt(kTimeManagerSlot);
    EXPECT_STREQ(time->GetName(), "TimeManager");
    EXPECT_LT(time->GetInstanceID(), 0) << "made at run time";
    // Per-scene slots are not part of the global load.
    EXPECT_EQ(GetGameManagerAt(kRenderSettingsSlot), nullptr);

    // The id counters: run-time ids now at most -10002, file ids from 10002.
    Object* made = Object::Produce(ClassID::EditorExtension, 0, kMemBaseObject, kCreateObjectDefault);
    EXPECT_LE(made->GetInstanceID(), -10002);
    EXPECT_EQ(made->GetInstanceID() % 2, 0);
    // No such file is written here. Asking for the id only assigns one to the pair of path and
    // local id, and nothing is loaded.
    const int fileID = GetPersistentObjectManager()->GetInstanceIDFromPathAndLocalID("another.assets", 1);
    EXPECT_GE(fileID, 10002);
    EXPECT_EQ(fileID % 2, 0);

    // A destroyed manager leaves its slot, whether a placeholder or the tag manager.
    DestroyObjectChecked(time);
    EXPECT_EQ(GetGameManagerAt(kTimeManagerSlot), nullptr);
    Object::Delete(GetGameManagerAt(kTagManagerSlot));
    EXPECT_EQ(GetGameManagerAt(kTagManagerSlot), nullptr);
}

TEST_F(ManagerTableTest, StartupManagerMissingStopsWithItsSlotAndPosition)
{
    WriteMainData({"QualitySettings"});
    // QualitySettings has slot 11 and is fifth in the preload order 0, 1, 10, 6, 11, so its
    // position counted from zero is 4. The four before it stay installed.
    EXPECT_EQ(PreloadStartupManagers("mainData"), "Could..... not preload global game manager #11   i=4");
    for (int slot : {0, 1, 10, 6})
        EXPECT_NE(GetGameManagerAt(slot), nullptr) << slot;
    // The preload makes no replacement from code, unlike PlayerLoadGlobalManagers.
    EXPECT_EQ(GetGameManagerAt(11), nullptr);
}

TEST_F(ManagerTableTest, ValidationReportsTwoLiveManagersForOneSlot)
{
    WriteMainData({});
    // The file holds a TimeManager too, so after the load two are alive for one slot. The load
    // then returns the message, and the slot ends up empty instead of holding either of them.
    Object* extra = Object::Produce(ClassID::TimeManager, 0, kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(PlayerLoadGlobalManagers("mainData"), "PlayerLoadGlobalManagers:  Too many instances of TimeManager\n");
    EXPECT_EQ(GetGameManagerAt(kTimeManagerSlot), nullptr);
}

TEST_F(ManagerTableTest, AfterASceneLoadMissingSceneManagersAreMadeAndDuplicatesReported)
{
    const int render = Object::StringToClassID("RenderSettings");
    const int lightmap = Object::StringToClassID("LightmapSettings");
    Object* first = Object::Produce(ClassID(lightmap), 0, kMemBaseObject, kCreateObjectDefault);
    Object* second = Object::Produce(ClassID(lightmap), 0, kMemBaseObject, kCreateObjectDefault);
    // Nothing is queued, so the two lightmap managers can be found only because they are live
    // objects.
    AwakeAfterLoadQueue queue;
    InstallGameManagersAfterLoad(queue);
    Object* renderSettings = GetGameManagerAt(kRenderSettingsSlot);
    ASSERT_NE(renderSettings, nullptr);
    EXPECT_EQ(renderSettings->GetCachedClassID(), render);
    EXPECT_STREQ(renderSettings->GetName(), "RenderSettings");
    // Two objects of one class give a single report, not one for each object.
    EXPECT_EQ(CapturedLog::Count("Multiple managers are loaded of type: LightmapSettings"), 1u);
    // Ids count downwards at run time: the second made has the lower id.
    EXPECT_EQ(GetGameManagerAt(kLightmapSettingsSlot), second);
    (void)first;

    std::vector<int> level;
    CollectLevelGameManagers(level);
    // The slots from kSceneSettingsSlot, 17, up to kManagerCount, 22, make five. Only lightmap
    // settings were made by the test, so the install step supplied the other four.
    EXPECT_EQ(level.size(), 5u);
    DestroyLevelGameManagers();
    for (int slot = kSceneSettingsSlot; slot < kManagerCount; ++slot)
        EXPECT_EQ(GetGameManagerAt(slot), nullptr) << slot;
    // Destruction goes by the slots, and this object never ended up in one.
    EXPECT_NE(Object::FindByInstanceID(first->GetInstanceID()), nullptr) << "the unused duplicate stays alive";
}

class NoNavigationTest : public ManagerTableTest
{
protected:
    // Replaces the full module set by a single module that stores the class callbacks from
    // kModuleAnimation onwards. Classes of modules numbered below that are not registered, which
    // leaves the navigation slots without a class id.
    void BeforeRegisterAllClasses() override
    {
        RegisterModule(
            [](void*) {
                for (int module = kModuleAnimation; module < kBuiltinModuleCount; ++module)
                    StoreClassCallbacksOfModule(module);
            },
            nullptr, "all but navigation");
    }
};

TEST_F(NoNavigationTest, SlotsOfAnAbsentModuleStayEmptyWithoutErrors)
{
    EXPECT_EQ(GetManagerContext().m_ManagerClassIDs[kNavMeshLayersSlot], -1);
    EXPECT_EQ(GetManagerContext().m_ManagerClassIDs[kNavMeshSettingsSlot], -1);
    // No name is left out by hand, yet the file has no navigation manager, because the helper
    // skips class ids of -1. The load must treat such a slot as absent and neither report it nor
    // make a placeholder.
    WriteMainData({});
    EXPECT_EQ(PlayerLoadGlobalManagers("mainData"), "");
    EXPECT_EQ(GetGameManagerAt(kNavMeshLayersSlot), nullptr);
    // Slot 16 directly follows the empty slot 15, so this shows that filling continues past a slot
    // without a class.
    EXPECT_NE(GetGameManagerAt(kPhysics2DSettingsSlot), nullptr);
}
} // namespace
} // namespace gotest

namespace
{
// Slot names and the level managers' class ids, typed by hand.
static_assert(kManagerSlotClasses[kSceneSettingsSlot] == 29 && kManagerSlotClasses[kRenderSettingsSlot] == 104 &&
              kManagerSlotClasses[kHaloManagerSlot] == 127 && kManagerSlotClasses[kLightmapSettingsSlot] == 157 &&
              kManagerSlotClasses[kNavMeshSettingsSlot] == 196 && kManagerCount - kGlobalManagerCount == 5);
TEST(ManagerSlotNamesTest, EverySlotNamesItsClass)
{
    // The position in this list is the slot number, for example 12 for ResourceManager. A name too
    // many does not compile, and one too few leaves a null entry that fails the comparison.
    const char* const names[kManagerCount] = {
        "PlayerSettings", "InputManager",     "TagManager",         "AudioManager",       "ScriptMapper",
        "MonoManager",    "GraphicsSettings", "TimeManager",        "DelayedCallManager", "PhysicsManager",
        "BuildSettings",  "QualitySettings",  "ResourceManager",    "NetworkManager",     "MasterServerInterface",
        "NavMeshLayers",  "Physics2DSettings", "SceneSettings",     "RenderSettings",     "HaloManager",
        "LightmapSettings", "NavMeshSettings"};
    for (int slot = 0; slot < kManagerCount; ++slot)
        EXPECT_STREQ(GetManagerSlotClassName(slot), names[slot]) << slot;
    // 22 is the first number past the last slot. Numbers out of range on either side give an empty
    // string, not null, so the result can still be used as a C string.
    EXPECT_STREQ(GetManagerSlotClassName(kManagerCount), "");
    EXPECT_STREQ(GetManagerSlotClassName(-1), "");
}
} // namespace
