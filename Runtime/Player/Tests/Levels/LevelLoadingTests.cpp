// Level loads run for real: scenes written with the project's serialized-file
// writer into a data folder, queued on the preload manager, read on
// "KavioPreload" and integrated on the main thread while it waits.

#include "Runtime/Player/LevelLoading.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Runtime/Core/GameObjects/Tests/UtilityTestFixture.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Objects/ModuleRegistry.h"
#include "Runtime/Core/Utilities/MainThread.h"
#include "Runtime/Interfaces/SceneIntegrationInterface.h"
#include "Runtime/Serialize/Loading/PersistentManager.h"
#include "Runtime/Serialize/Loading/PreloadManager.h"
#include "Runtime/Engine/SceneLoading.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Player/Settings/BuildSettings.h"
#include "Runtime/Player/Settings/SettingsClasses.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

using namespace gotest;

namespace
{

// Registered for RecorderComponent's class id with an int message, which is what makes the cast
// and GetInt() valid. Level 1 reaching "KeeperChild" is recorded as "KeeperChild:loaded1".
void RecordLevelLoaded(Object* receiver, int, MessageData& data)
{
    Events().push_back(static_cast<RecorderComponent*>(receiver)->Owner() + Format(":loaded%d", data.GetInt()));
}
// Sits in global callback array 0 and leaves a marker in the same event list, so tests can check
// that it ran after the level messages.
void RecordLoadedSceneCallbacks()
{
    Events().push_back("callbacks0");
}

// Returns the first game object with this name, or null. Names in the written scenes are therefore
// kept unique across every scene a test loads.
GameObject* FindGameObject(const char* name)
{
    std::vector<Object*> found;
    Object::FindObjectsOfType(GameObject::kClassID, &found, true);
    for (Object* object : found)
        if (std::string(object->GetName()) == name)
            return static_cast<GameObject*>(object);
    return nullptr;
}

// Each test builds objects in memory, writes them to files with WriteScene(), which destroys the
// originals, and then loads them back. Whatever FindGameObject() finds afterwards came from a
// file, unless the test made it later.
class LevelLoadingTest : public UtilityTest
{
protected:
    void BeforeRegisterAllClasses() override { RegisterSettingsClassOwners(); }
    void RegisterHandlers() override
    {
        RegisterMessageHandler(RecorderComponent::kClassID, kLevelWasLoaded, RecordLevelLoaded, kMessageInt);
    }
    void SetUp() override
    {
        UtilityTest::SetUp();
        ResetManagerContext();
        InitializeManagerContext();
        // The loaded level is state that outlives a test; the additive test relies on it starting
        // at 0.
        ResetLoadedLevel(0);
        // The build's levels: files "mainData", "level0", "level1", "level2".
        BuildSettings* build = static_cast<BuildSettings*>(
            Object::Produce(ClassID::BuildSettings, 0, kMemBaseObject, kCreateObjectDefault));
        // A level's index is its place in this list, and the file number is one lower: index 0 is
        // "mainData", index 1 is "level0" with "sharedassets1.assets". A level's name is the file
        // name without folder and extension. The dotted folder checks that the extension is not
        // cut at the wrong dot.
        build->levels = {"Assets/Main.scene", "Assets/Levels/Level1.scene", "Assets/Dotted.dir/Level2.scene",
                         "Assets/Level3.scene"};
        build->AwakeAfterLoad(AwakeFromLoadMode::kDefault);
        SetGameManagerAt(kBuildSettingsSlot, build);
        const char* tmp = getenv("TMPDIR");
        m_Folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/levels_XXXXXX";
        ASSERT_NE(mkdtemp(&m_Folder[0]), nullptr);
        CreatePersistentObjectManager();
        // Scene names such as "level0" are relative, and this folder is where they are looked up.
        GetPersistentObjectManager()->SetBaseFolder(m_Folder);
        InstallSceneIntegration();
        GetGlobalCallbacks().arrays[0].Register(RecordLoadedSceneCallbacks);
    }
    void TearDown() override
    {
        // The preload manager goes first, while the scene integration and the persistent manager
        // that its loads use are still in place.
        DestroyPreloadManager();
        SetSceneIntegrationInterface(nullptr);
        ResetLoadedLevel(0);
        ResetEngineStateForTests();
        UtilityTest::TearDown();
        std::string command = "rm -rf '" + m_Folder + "'";
        EXPECT_EQ(system(command.c_str()), 0);
    }

    // A game object in memory, to be written: a Transform, a recorder when
    // asked, under `parent` when given.
    static GameObject* Make(const char* name, bool recorder = false, GameObject* parent = nullptr)
    {
        // The recorder goes by the class name "MeshFilter" here and becomes component 1, after the
        // Transform. The name list has to end with nullptr.
        GameObject* go = recorder ? CreateGameObject(name, "Transform", "MeshFilter", nullptr)
                                  : CreateGameObject(name, "Transform", nullptr);
        if (parent)
            go->QueryTransform()->SetParent(parent->QueryTransform());
        return go;
    }

    // Writes the game objects with their components, then empty objects of
    // the listed class ids (managers, or ids this build does not know), into
    // the data folder; the in-memory game objects are destroyed afterwards.
    void WriteScene(const std::string& name, const std::vector<GameObject*>& gameObjects,
                    const std::vector<int>& otherClassIDs)
    {
        // Works in two passes. All path ids are assigned before anything is written, because
        // objects refer to each other in both directions: a parent to its child, a component to
        // its game object. A single pass would meet references that have no id yet.
        SerializedFileWriter writer;
        SInt32 next = 1;
        for (GameObject* go : gameObjects)
        {
            // Numbers run through each game object and then its components. With "Root"
            // (Transform) and "Child" (Transform, recorder), Root gets 1 and 2, Child 3, 4 and 5.
            writer.MapReference(go->GetInstanceID(), 0, next++);
            for (int i = 0; i < go->GetComponentCount(); ++i)
                writer.MapReference(go->GetComponentPtrAtIndex(i)->GetInstanceID(), 0, next++);
        }
        // This second count has to advance exactly as the first did, or the mapped references
        // would point at the wrong objects.
        SInt32 pathID = 1;
        for (GameObject* go : gameObjects)
        {
            writer.AddObject(pathID++, *go);
            for (int i = 0; i < go->GetComponentCount(); ++i)
            {
                Kavio::Component* component = go->GetComponentPtrAtIndex(i);
                // The writer needs the concrete type. Anything that is not a Transform is cast to
                // RecorderComponent, so only objects with the components Make() gives them may be
                // passed in.
                if (component->GetClassID() == Transform::kClassID)
                    writer.AddObject(pathID++, *static_cast<Transform*>(component));
                else
                    writer.AddObject(pathID++, *static_cast<RecorderComponent*>(component));
            }
        }
        // These continue the same numbering and carry no data bytes: after one recorder object
        // with ids 1 to 3, the first of them gets 4.
        for (int classID : otherClassIDs)
            writer.AddObjectData(pathID++, classID, std::vector<UInt8>(), nullptr);
        ASSERT_TRUE(writer.WriteToFile(m_Folder + "/" + name));
        // Ids are collected before anything is destroyed. Destroying a root takes its children
        // along, so later pointers in gameObjects may already dangle, while a lookup by id just
        // returns null for them.
        std::vector<int> ids;
        for (GameObject* go : gameObjects)
            ids.push_back(go->GetInstanceID());
        for (int id : ids)
            if (GameObject* go = static_cast<GameObject*>(Object::FindByInstanceID(id)))
                DestroyObjectChecked(&go->QueryTransform()->GetRoot().GetGameObject());
        // Destroying the recorders records events of its own. As a side effect, a call to
        // WriteScene() also drops whatever a test had recorded before.
        Events().clear();
    }

    // mainData: "Root" / "Child" (recorder), "Keeper" / "KeeperChild"
    // (recorder), "ByComponent" (recorder), "Flagged"; level managers.
    void WriteFirstScene()
    {
        // The objects cover the ways of outliving a single load: Keeper through its game object,
        // KeeperChild through its parent, ByComponent through one of its components and Flagged
        // through a hide flag. Root and Child have none of these and are destroyed.
        GameObject* root = Make("Root");
        GameObject* child = Make("Child", true, root);
        GameObject* keeper = Make("Keeper");
        GameObject* keeperChild = Make("KeeperChild", true, keeper);
        GameObject* byComponent = Make("ByComponent", true);
        GameObject* flagged = Make("Flagged");
        WriteScene("mainData", {root, child, keeper, keeperChild, byComponent, flagged},
                   {ClassID::RenderSettings, ClassID::LightmapSettings});
    }
    static bool StreamLoaded(const std::string& path) { return GetPersistentObjectManager()->IsStreamLoaded(path); }

    std::string m_Folder;
};

TEST_F(LevelLoadingTest, FirstSceneLoadsInModeTwoAndClosesItsFile)
{
    WriteFirstScene();
    // A manager already in the slot shows that the load replaces it. Its id is noted because the
    // pointer is no use once the object is gone.
    Object* oldSettings = Object::Produce(ClassID::RenderSettings, 0, kMemBaseObject, kCreateObjectDefault);
    SetGameManagerAt(kRenderSettingsSlot, oldSettings);
    const int oldID = oldSettings->GetInstanceID();

    LoadFirstScene();

    GameObject* child = FindGameObject("Child");
    ASSERT_NE(child, nullptr);
    EXPECT_TRUE(child->IsActive());
    EXPECT_EQ(child->QueryTransform()->GetParent()->GetGameObject().GetName(), std::string("Root"));
    EXPECT_FALSE(Object::FindByInstanceID(oldID));
    ASSERT_NE(GetGameManagerSlot(kRenderSettingsSlot), nullptr);
    // The manager was read from mainData, yet it does not count as persistent once the scene is
    // integrated.
    EXPECT_FALSE(GetGameManagerSlot(kRenderSettingsSlot)->IsPersistent());
    EXPECT_FALSE(StreamLoaded("mainData"));
    EXPECT_FALSE(GetPreloadQueue().IsLoading());
    // The first scene is no level change: nothing is announced.
    EXPECT_TRUE(Events().empty());
}

TEST_F(LevelLoadingTest, SingleLoadReplacesTheSceneAndKeepsTheSurvivors)
{
    WriteFirstScene();
    GameObject* level1 = Make("Level1Object", true);
    // Level index 1 is stored in the file "level0".
    WriteScene("level0", {level1}, {ClassID::RenderSettings});
    LoadFirstScene();
    Object* firstSettings = GetGameManagerSlot(kRenderSettingsSlot);
    const int firstSettingsID = firstSettings->GetInstanceID();

    GameObject* keeper = FindGameObject("Keeper");
    GameObject* keeperChild = FindGameObject("KeeperChild");
    GameObject* byComponent = FindGameObject("ByComponent");
    GameObject* flagged = FindGameObject("Flagged");
    // Root and Child will be destroyed, so their ids are kept rather than their pointers.
    const int rootID = FindGameObject("Root")->GetInstanceID();
    const int childID = FindGameObject("Child")->GetInstanceID();
    // A flag set beforehand shows that the load later removes only its own flag. The checks below
    // find the 1 on Keeper's Transform too, but not on its child.
    keeper->SetHideFlags(1);
    // Hide flag 4 alone has to carry this object through the load; it is never passed to
    // DontDestroyOnLoad().
    flagged->SetHideFlags(4);
    DontDestroyOnLoad(keeper);
    // Registered twice on purpose: the list does not filter duplicates.
    DontDestroyOnLoad(keeper);
    // Passing a component keeps its whole game object alive, while the list stores the component's
    // own id.
    DontDestroyOnLoad(byComponent->GetComponentPtrAtIndex(1));
    GameObject* gone = Make("Gone");
    DontDestroyOnLoad(gone);
    // Leaves an entry in the list whose object no longer exists; the load has to skip it and drop
    // it.
    DestroyObjectChecked(gone);
    Events().clear();

    AsyncOperation* operation = LoadLevelAsync(1, false);
    ASSERT_NE(operation, nullptr);
    GetPreloadQueue().WaitForAllOperations();
    EXPECT_TRUE(operation->IsDone());
    // The caller holds a reference to the returned operation, so IsDone() is read before the
    // release.
    operation->Release();

    EXPECT_FALSE(Object::FindByInstanceID(rootID));
    EXPECT_FALSE(Object::FindByInstanceID(childID));
    // Comparing pointers shows that the very same objects survived, not copies with the same
    // names.
    EXPECT_EQ(FindGameObject("Keeper"), keeper);
    EXPECT_EQ(FindGameObject("KeeperChild"), keeperChild);
    EXPECT_EQ(FindGameObject("ByComponent"), byComponent);
    EXPECT_EQ(FindGameObject("Flagged"), flagged);
    ASSERT_NE(FindGameObject("Level1Object"), nullptr);
    // The load's own flag is gone again; flags set before stay.
    EXPECT_EQ(keeper->GetHideFlags(), 1);
    EXPECT_EQ(keeper->QueryTransform()->GetHideFlags(), 1);
    EXPECT_EQ(keeperChild->GetHideFlags(), 0);
    EXPECT_EQ(byComponent->GetComponentPtrAtIndex(1)->GetHideFlags(), 0);
    EXPECT_EQ(flagged->GetHideFlags(), 4);
    // The entry of the destroyed object was dropped; the doubled one stays.
    EXPECT_EQ(GetDontDestroyOnLoadList(), (std::vector<int>{keeper->GetInstanceID(), keeper->GetInstanceID(),
                                                            byComponent->GetComponentPtrAtIndex(1)->GetInstanceID()}));

    EXPECT_EQ(GetLoadedLevel(), 1);
    EXPECT_EQ(GetLoadedLevelName(), "Level1");
    EXPECT_FALSE(Object::FindByInstanceID(firstSettingsID));
    ASSERT_NE(GetGameManagerSlot(kRenderSettingsSlot), nullptr);
    EXPECT_FALSE(StreamLoaded("level0"));
    // Every active game object heard of level 1, survivors too; then
    // callback array 0 ran.
    // The previous scene's recorder went before anything was announced.
    std::vector<std::string> events = Events();
    // Two events from Child's destruction, three level messages and one callback make six. Keeper
    // and Flagged have no recorder and stay silent. An ASSERT, because the lines below index the
    // list.
    ASSERT_EQ(events.size(), 6u);
    EXPECT_EQ(events[0], "Child:deactivate3");
    EXPECT_EQ(events[1], "Child:willDestroy");
    EXPECT_EQ(events.back(), "callbacks0");
    // Takes the events between the first two and the last. They are sorted because the order in
    // which objects hear of the level is not part of the check.
    std::vector<std::string> announced(events.begin() + 2, events.end() - 1);
    std::sort(announced.begin(), announced.end());
    EXPECT_EQ(announced,
              (std::vector<std::string>{"ByComponent:loaded1", "KeeperChild:loaded1", "Level1Object:loaded1"}));
}

TEST_F(LevelLoadingTest, AdditiveLoadsInModesOneAndFiveKeepEverything)
{
    WriteFirstScene();
    WriteScene("level1", {Make("Level2Object", true)}, {ClassID::RenderSettings, ClassID::LightmapSettings});
    WriteScene("level2", {Make("Level3Object", true)}, {ClassID::RenderSettings, ClassID::LightmapSettings});
    LoadFirstScene();
    Object* settings = GetGameManagerSlot(kRenderSettingsSlot);
    Object* lightmaps = GetGameManagerSlot(kLightmapSettingsSlot);
    Events().clear();

    // Index 2 reads "level1". The second load is queued directly, because its mode has to be
    // named; both are then finished by the same wait.
    AsyncOperation* mode1 = LoadLevelAsync(2, true);
    ASSERT_NE(mode1, nullptr);
    LoadSceneOperation* mode5 =
        QueueSceneLoad("level2", "sharedassets3.assets", 3, SceneLoadMode::kAdditiveSecondForm, false);
    GetPreloadQueue().WaitForAllOperations();
    mode1->Release();
    mode5->Release();

    for (const char* name : {"Root", "Child", "Keeper", "Level2Object", "Level3Object"})
        EXPECT_NE(FindGameObject(name), nullptr) << name;
    // Level managers stay; the loaded scenes' LightmapSettings were merged
    // and destroyed, their other level managers never read.
    EXPECT_EQ(GetGameManagerSlot(kRenderSettingsSlot), settings);
    EXPECT_EQ(GetGameManagerSlot(kLightmapSettingsSlot), lightmaps);
    // With no output list the call just counts. One is the manager from the first scene, so none
    // from the added scenes is left.
    EXPECT_EQ(Object::FindObjectsOfType(ClassID::RenderSettings, nullptr, false), 1);
    EXPECT_EQ(Object::FindObjectsOfType(ClassID::LightmapSettings, nullptr, false), 1);
    EXPECT_FALSE(StreamLoaded("level1"));
    EXPECT_FALSE(StreamLoaded("level2"));
    EXPECT_EQ(GetLoadedLevel(), 0);
    // Both added scenes contain a recorder, so an announced level or a run of the callbacks would
    // show up here.
    EXPECT_TRUE(Events().empty());
}

TEST_F(LevelLoadingTest, AnExplicitlyLoadedSceneKeepsItsStream)
{
    WriteScene("bundle-scene", {Make("FromBundle", true)}, {});
    // Opens the file under a name of the test's choosing before the load. The load did not open
    // this stream itself and so has to leave it open, unlike the level files, which are closed
    // after loading.
    ASSERT_TRUE(GetPersistentObjectManager()->LoadExternalStream("BuildPlayer-Bundled", m_Folder + "/bundle-scene"));
    LoadSceneOperation* operation = QueueSceneLoad("BuildPlayer-Bundled", "", -1, SceneLoadMode::kAdditive, false);
    GetPreloadQueue().WaitForAllOperations();
    operation->Release();

    EXPECT_NE(FindGameObject("FromBundle"), nullptr);
    EXPECT_TRUE(StreamLoaded("BuildPlayer-Bundled"));
}

TEST_F(LevelLoadingTest, AMissingLevelIsRefusedAndNothingIsQueued)
{
    WriteFirstScene();
    // 7 is past the build's list; 2 is listed but its file ("level1") was
    // never written; "Nowhere" names no level and no streamed scene.
    const struct
    {
        const char* name;
        int index;
        int reported;
    } cases[] = {{"", 7, 7}, {"", 2, 2}, {"Nowhere", -1, -1}};
    for (const auto& c : cases)
    {
        // Cleared for every case, so the count of 1 belongs to this case alone.
        CapturedLog::Messages().clear();
        EXPECT_EQ(LoadLevelAsync(c.name, c.index, false), nullptr) << c.index;
        EXPECT_EQ(CapturedLog::Count(std::string("Level '") + c.name + "' (" + std::to_string(c.reported) +
                                     ") couldn't be loaded because it has not been added to the build settings.\n"
                                     "To add a level to the build settings use the menu File->Build Settings..."),
                  1u)
            << c.index;
    }
    EXPECT_EQ(GetPreloadQueue().GetQueuedCount(), 0u);
    // Counts the build's list, not the files on disk, of which only "mainData" exists here.
    EXPECT_EQ(GetLevelCount(), 4);
}

TEST_F(LevelLoadingTest, LevelFilesComeFromTheBuildByNameAndByIndex)
{
    // Only the files of levels 1 and 2 are written; "level2", the file of level 3, stays missing
    // for the failing lookup at the end.
    WriteScene("level0", {Make("One")}, {});
    WriteScene("level1", {Make("Two")}, {});
    const struct
    {
        const char* name;
        int index;
        const char* scene;
        const char* shared;
        int outIndex;
    } cases[] = {
        {"", 1, "level0", "sharedassets1.assets", 1},
        {"LEVEL2", -1, "level1", "sharedassets2.assets", 2}, // a dotted folder before the name
        {"level1", -1, "level0", "sharedassets1.assets", 1},
    };
    // An empty name falls back to the index, and a name wins the index from its place in the list.
    // Case is ignored: "LEVEL2" matches "Level2.scene" at place 2, which gives the file "level1".
    for (const auto& c : cases)
    {
        // Filler values show that the call really writes all three outputs.
        std::string scene = "x", shared = "x";
        int outIndex = 99;
        ASSERT_TRUE(GetLevelPathName(c.name, c.index, scene, shared, outIndex)) << c.name << c.index;
        EXPECT_EQ(scene, c.scene) << c.name << c.index;
        EXPECT_EQ(shared, c.shared) << c.name << c.index;
        EXPECT_EQ(outIndex, c.outIndex) << c.name << c.index;
    }
    std::string scene = "x", shared = "x";
    int outIndex = 99;
    // On failure the outputs are overwritten too, with empty strings and -1, so a caller never
    // keeps stale names.
    EXPECT_FALSE(GetLevelPathName("Level3", -1, scene, shared, outIndex)); // listed, file missing
    EXPECT_EQ(scene, "");
    EXPECT_EQ(shared, "");
    EXPECT_EQ(outIndex, -1);
}

TEST_F(LevelLoadingTest, AStreamedSceneLoadsByNameWithIndexMinusOne)
{
    WriteFirstScene();
    WriteScene("arena-file", {Make("InArena", true)}, {ClassID::RenderSettings});
    LoadFirstScene();
    EXPECT_FALSE(CanStreamedLevelBeLoadedByName("Arena"));
    // The stream name is "BuildPlayer-" followed by the scene name. Once such a stream is loaded,
    // "Arena" can be loaded although the build does not list it.
    ASSERT_TRUE(GetPersistentObjectManager()->LoadExternalStream("BuildPlayer-Arena", m_Folder + "/arena-file"));
    EXPECT_TRUE(CanStreamedLevelBeLoadedByName("Arena"));
    Events().clear();

    AsyncOperation* operation = LoadLevelAsync("Arena", -1, false);
    ASSERT_NE(operation, nullptr);
    GetPreloadQueue().WaitForAllOperations();
    operation->Release();

    EXPECT_NE(FindGameObject("InArena"), nullptr);
    EXPECT_EQ(FindGameObject("Root"), nullptr);
    EXPECT_EQ(GetLoadedLevel(), -1);
    EXPECT_EQ(GetLoadedLevelName(), "Arena");
    // A streamed scene has no place in the build's list, so its objects hear of level -1.
    EXPECT_NE(std::find(Events().begin(), Events().end(), "InArena:loaded-1"), Events().end());

    // A level of the build afterwards clears the by-name record.
    ResetLoadedLevel(3);
    EXPECT_EQ(GetLoadedLevelName(), "Level3");
}

TEST_F(LevelLoadingTest, ObjectsOfUnknownClassIDsAreLeftOutAndNamed)
{
    // Class ids 9999 and -3 come from the file; neither may index a table.
    WriteScene("level0", {Make("Readable", true)}, {9999, -3, ClassID::RenderSettings});
    AsyncOperation* operation = LoadLevelAsync(1, false);
    ASSERT_NE(operation, nullptr);
    GetPreloadQueue().WaitForAllOperations();
    operation->Release();

    GameObject* readable = FindGameObject("Readable");
    ASSERT_NE(readable, nullptr);
    // The Transform and the recorder both arrived.
    EXPECT_EQ(readable->GetComponentCount(), 2);
    EXPECT_EQ(CapturedLog::Count("Could not produce class with ID 9999"), 1u);
    EXPECT_EQ(CapturedLog::Count("Could not produce class with ID -3"), 1u);
    // No scene was loaded before, so there are no destruction events ahead of the level message.
    EXPECT_EQ(Events(), (std::vector<std::string>{"Readable:loaded1", "callbacks0"}));
}
} // namespace

namespace
{
// A stand-in opener on PATH that records how many arguments it got and the
// first one, byte for byte.
class OpenURLTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* tmp = getenv("TMPDIR");
        m_Folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/openurl_XXXXXX";
        ASSERT_NE(mkdtemp(&m_Folder[0]), nullptr);
        const std::string script = m_Folder + "/xdg-open";
        FILE* file = fopen(script.c_str(), "w");
        ASSERT_NE(file, nullptr);
        // The script writes to args.tmp and then renames it, so a reader that finds "args" sees
        // the complete text. The doubled percent signs survive fprintf as "%s" for the script's
        // own printf.
        fprintf(file, "#!/bin/sh\nprintf '%%s\\n%%s' \"$#\" \"$1\" > '%s/args.tmp' && mv '%s/args.tmp' '%s/args'\n",
                m_Folder.c_str(), m_Folder.c_str(), m_Folder.c_str());
        fclose(file);
        // Without the execute bit the script would not be found as a program on PATH.
        ASSERT_EQ(chmod(script.c_str(), 0700), 0);
        const char* path = getenv("PATH");
        m_OldPath = path ? path : "";
        // The folder goes in front, so this opener hides an installed one, while the rest of PATH
        // still supplies mv for the script.
        setenv("PATH", (m_Folder + ":" + m_OldPath).c_str(), 1);
    }
    void TearDown() override
    {
        // Restored before the clean-up command, which needs PATH to find rm; one test points PATH
        // at a folder that does not exist.
        setenv("PATH", m_OldPath.c_str(), 1);
        std::string command = "rm -rf '" + m_Folder + "'";
        EXPECT_EQ(system(command.c_str()), 0);
    }
    // What the opener recorded; waits for the detached opener to finish.
    std::string Recorded()
    {
        // Polls up to 2000 times at 10 ms, about 20 seconds, before giving up with a text that
        // matches no expected record.
        for (int i = 0; i < 2000; ++i)
        {
            std::ifstream in(m_Folder + "/args");
            if (in)
                return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            usleep(10000);
        }
        return "(opener never ran)";
    }
    std::string m_Folder;
    std::string m_OldPath;
};

TEST_F(OpenURLTest, TheURLIsOneArgumentThatNoShellReads)
{
    // The spaces, quotes, semicolon, ampersand, $( ) and backticks would each mean something to a
    // shell. Splitting would raise the recorded argument count above 1, and running the touch
    // would create the file "pwned".
    const std::string url = "https://example.invalid/a b;touch '" + m_Folder + "/pwned' $(id) `id` &x=\"1\"";
    ASSERT_TRUE(OpenURL(url));
    EXPECT_EQ(Recorded(), "1\n" + url);
    // Checked after Recorded() has waited for the opener; any earlier, the file's absence would
    // prove nothing.
    EXPECT_NE(access((m_Folder + "/pwned").c_str(), F_OK), 0);
}

TEST_F(OpenURLTest, OnlyWebAndFileURLsAreHandedOver)
{
    // The upper-case scheme is accepted and passed on unchanged.
    ASSERT_TRUE(OpenURL("FILE:///tmp/readme.txt"));
    EXPECT_EQ(Recorded(), "1\nFILE:///tmp/readme.txt");
    // Only the return value is checked here, because "args" still holds the first URL and
    // Recorded() would return that again.
    for (const char* refused : {"javascript:alert(1)", "mailto:someone@example.invalid", "ftp://example.invalid/",
                                "/usr/bin/id", "-h", ""})
        EXPECT_FALSE(OpenURL(refused)) << refused;
}

TEST_F(OpenURLTest, AMissingOpenerFails)
{
    // The folder does not exist, so no opener can be found. The URL itself is of an accepted kind,
    // which leaves the failed start as the reason for false.
    setenv("PATH", (m_Folder + "/none").c_str(), 1);
    EXPECT_FALSE(OpenURL("http://example.invalid/"));
}
} // namespace
