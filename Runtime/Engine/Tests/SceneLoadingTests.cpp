// The main-thread steps of scene loads over awake queues built in memory:
// the unloading of the previous scene, the order of a single load's steps,
// and the lightmap merge of additive loads against a LightmapSettings double
// whose contents live in this file's recording owners.

#include "Runtime/Engine/SceneLoading.h"

#include <cstdio>
#include <functional>
#include <map>
#include <regex>

#include <gtest/gtest.h>

#include "Runtime/Core/GameObjects/Tests/UtilityTestFixture.h"
#include "Runtime/Core/Objects/ModuleRegistry.h"
#include "Runtime/Interfaces/DelayedCallInterface.h"
#include "Runtime/Interfaces/GraphicsDeviceInterface.h"
#include "Runtime/Interfaces/InputInterface.h"
#include "Runtime/Interfaces/LightmapSettingsInterface.h"
#include "Runtime/Interfaces/ParticlesInterface.h"
#include "Runtime/Interfaces/QualitySettingsInterface.h"
#include "Runtime/Interfaces/RenderTextureInterface.h"
#include "Runtime/Interfaces/RenderersInterface.h"
#include "Runtime/Interfaces/ScriptingHostInterface.h"
#include "Runtime/Interfaces/TextInterface.h"
#include "Runtime/Core/Objects/AwakeAfterLoadQueue.h"
#include "Runtime/Serialize/Loading/BuiltinResourceManager.h"
#include "Runtime/Serialize/Loading/PersistentManager.h"

using namespace gotest;

namespace
{
// The value the tests give to a renderer without a lightmap. The fake's HasLightmap accepts
// indices below 254, so 255 falls outside.
enum
{
    kNoLightmap = 255
};

// The physics manager (slot 9), recording its awakenings.
class PhysicsManagerProbe : public GlobalGameManager
{
public:
    static constexpr ClassID kClassID = ClassID::PhysicsManager;
    PhysicsManagerProbe(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}
    int GetClassID() const override { return kClassID; }
    // Logs the mode as a number, so mode 0 reads "physics:awake0". The base class's version is not
    // called, which leaves the record as the sole effect.
    void AwakeAfterLoad(AwakeFromLoadMode mode) override { Events().push_back(Format("physics:awake%d", int(mode))); }
    static void Register()
    {
        // The base class has to be known before a class derived from it is registered.
        EnsureClassRegistered(GlobalGameManager::kClassID);
        Object::RegisterClass(kClassID, GlobalGameManager::kClassID, "PhysicsManager", sizeof(PhysicsManagerProbe),
                              ProduceObjectOfClass<PhysicsManagerProbe>, false);
    }
};

// What the owners' double knows: lightmap settings by instance id (count,
// mode), renderer lightmap indices, and each behaviour's script.
struct LightmapWorld
{
    // Keyed by instance id, with the lightmap count first and the mode second. The fakes read
    // these maps with operator[], which inserts a zero entry for an unknown id: settings that were
    // not entered count as {0, 0}, and a renderer that was not entered has index 0 and so appears
    // lightmapped. Enter every object whose answer matters.
    std::map<int, std::pair<int, int>> settings;
    std::map<int, int> rendererIndex;
    std::map<int, Object*> behaviourScript;
    // Separate from Events(), so that the tests can compare the shift messages and the appended
    // lightmaps independently.
    std::vector<std::string> appended;
};
// Points at the running fixture's m_World and is not owned. The lightmap, renderer and behaviour
// fakes use it without a null check, so it has to be set for as long as they can be called.
LightmapWorld* s_World = nullptr;

// One recording fake for every owner the scene-load steps call; the
// lightmap and renderer answers come from the world above.
class RecordingOwners : public InputInterface,
                        public TextInterface,
                        public RenderTextureInterface,
                        public GraphicsDeviceInterface,
                        public ScriptingHostInterface,
                        public ParticlesInterface,
                        public RenderersInterface,
                        public DelayedCallInterface,
                        public QualitySettingsInterface,
                        public LightmapSettingsInterface
{
public:
    // A hook takes the place of the usual entry, so a hook that wants the step to appear in
    // Events() has to push it itself.
    void ResetInputAxes() override
    {
        if (onResetInputAxes)
            onResetInputAxes();
        else
            Events().push_back("resetInputAxes");
    }
    void EmptyTextMeshCache() override { Events().push_back("emptyTextMeshCache"); }
    void CollectTemporary(int frame) override { Events().push_back(Format("collectRenderTextures(%d)", frame)); }
    void InvalidateState() override { Events().push_back("invalidateGraphicsState"); }
    void CollectGarbage() override { Events().push_back("collectGarbage"); }
    void StartFrame() override { Events().push_back("particlesStart"); }
    void FinishFrame() override { Events().push_back("particlesFinish"); }
    void UpdateAllEmitters() override { Events().push_back("emitters"); }
    void UpdateAllRenderers() override { Events().push_back("renderers"); }
    void RunCallsAfterLoad() override { Events().push_back("delayedCalls16"); }
    void ApplyCurrentLevel() override { Events().push_back("quality"); }
    int GetLightmapCount(Object* settings) override { return s_World->settings[settings->GetInstanceID()].first; }
    int GetLightmapsMode(Object* settings) override { return s_World->settings[settings->GetInstanceID()].second; }
    void AppendLightmaps(Object* current, Object* loaded) override
    {
        // This reference stays valid although the lookup on the next line may insert an entry,
        // because a std::map does not move its elements.
        std::pair<int, int>& into = s_World->settings[current->GetInstanceID()];
        // Only the count grows and the current mode is left alone. With 3 current and 2 loaded
        // lightmaps the entry reads "append 5", the new total.
        into.first += s_World->settings[loaded->GetInstanceID()].first;
        s_World->appended.push_back(Format("append %d", into.first));
    }
    bool HasLightmap(Object* renderer) override { return s_World->rendererIndex[renderer->GetInstanceID()] < 254; }
    int GetLightmapIndex(Object* renderer) override { return s_World->rendererIndex[renderer->GetInstanceID()]; }
    void SetLightmapIndex(Object* renderer, int index) override
    {
        s_World->rendererIndex[renderer->GetInstanceID()] = index;
    }
    Object* GetScriptOfBehaviour(Object* behaviour) override
    {
        return s_World->behaviourScript[behaviour->GetInstanceID()];
    }

    // Lets a test look at the engine's state at the moment of this step. InstallRecordingOwners
    // clears it, so a hook does not leak into the next test.
    std::function<void()> onResetInputAxes;
};
RecordingOwners s_Owners;

void InstallRecordingOwners()
{
    s_Owners.onResetInputAxes = nullptr;
    SetInputInterface(&s_Owners);
    SetTextInterface(&s_Owners);
    SetRenderTextureInterface(&s_Owners);
    SetGraphicsDeviceInterface(&s_Owners);
    SetScriptingHostInterface(&s_Owners);
    SetParticlesInterface(&s_Owners);
    SetRenderersInterface(&s_Owners);
    SetDelayedCallInterface(&s_Owners);
    SetQualitySettingsInterface(&s_Owners);
    SetLightmapSettingsInterface(&s_Owners);
}

// Called by TearDown, and in the middle of one test to run a merge with no owners at all.
void RestoreNullOwners()
{
    SetInputInterface(nullptr);
    SetTextInterface(nullptr);
    SetRenderTextureInterface(nullptr);
    SetGraphicsDeviceInterface(nullptr);
    SetScriptingHostInterface(nullptr);
    SetParticlesInterface(nullptr);
    SetRenderersInterface(nullptr);
    SetDelayedCallInterface(nullptr);
    SetQualitySettingsInterface(nullptr);
    SetLightmapSettingsInterface(nullptr);
}

void RecordSceneUnloaded()
{
    Events().push_back("callbacks2");
}

class SceneLoadingTest : public UtilityTest
{
protected:
    // The probe's class implementation has to be in place before the classes are registered. It
    // needs no callbacks other than the registration itself.
    void BeforeRegisterAllClasses() override
    {
        RegisterClassImplementation(PhysicsManagerProbe::kClassID,
                                    ClassCallbacks{PhysicsManagerProbe::Register, nullptr, nullptr, nullptr});
    }
    void RegisterHandlers() override
    {
        UtilityTest::RegisterHandlers();
        // Gives behaviours a handler that records the shift, so a test can see which of them
        // received the message and with what amount.
        RegisterMessageHandler(ClassID::MonoBehaviour, kShiftLightmapIndex, RecordShift, kMessageInt);
    }
    // Writes the receiver's id into the entry, so a message sent to the wrong behaviour fails the
    // comparison as surely as a wrong amount.
    static void RecordShift(Object* receiver, int, MessageData& data)
    {
        Events().push_back(Format("shift %d by %d", receiver->GetInstanceID(), data.GetInt()));
    }

    void SetUp() override
    {
        UtilityTest::SetUp();
        // The slots are reset and set up again before the physics probe goes into its own, so
        // nothing from an earlier test is still installed.
        ResetManagerContext();
        InitializeManagerContext();
        CreatePersistentObjectManager();
        // Installed already: a manager made from code would be awakened
        // on creation.
        SetGameManagerAt(kPhysicsManagerSlot,
                         Object::Produce(PhysicsManagerProbe::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        s_World = &m_World;
        InstallRecordingOwners();
        // Falls back to /tmp when TMPDIR is unset or empty.
        const char* folder = getenv("TMPDIR");
        m_LogPath = std::string(folder && *folder ? folder : "/tmp") + "/scene_loading_log.txt";
        // The path is the same for every test here, so an old file is removed first. Otherwise
        // text from an earlier test could satisfy or spoil a search of the log. A file that does
        // not exist is no problem, as the result is ignored.
        std::remove(m_LogPath.c_str());
        SetLogFileName(m_LogPath);
        SetPlayerLogSetting(kPlayerLogOn);
    }
    void TearDown() override
    {
        CloseLogFile();
        GetBuiltinResourceRegistry().ReleaseResources();
        // The fakes are detached before the world pointer is cleared, since they would use a null
        // pointer if the base class's tear-down reached them.
        RestoreNullOwners();
        s_World = nullptr;
        ResetManagerContext();
        UtilityTest::TearDown();
        DestroyPersistentObjectManager();
    }
    // Closes the log before reading, so that buffered text is in the file. If the file cannot be
    // opened the result is empty, which means that a check for missing text also passes when
    // nothing was written at all.
    std::string Logged()
    {
        CloseLogFile();
        std::string text;
        if (FILE* file = std::fopen(m_LogPath.c_str(), "rb"))
        {
            char buffer[4096];
            size_t n;
            // Reads in blocks until fread returns 0 and appends just the n bytes read, so a short
            // last block adds no leftovers from the buffer.
            while ((n = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
                text.append(buffer, n);
            std::fclose(file);
        }
        return text;
    }

    // An object as the loading thread leaves it: made with its id, not yet
    // registered.
    Object* Unregistered(int classID)
    {
        // The ids go 90003, 90005 and so on, distinct within a test. The creation mode is the one
        // for other threads, which leaves the object out of the id lookup until a load step
        // registers it.
        m_NextID += 2;
        return Object::Produce(ClassID(classID), m_NextID, kMemBaseObject, kCreateObjectFromNonMainThread);
    }
    // Means registered under this id, not merely allocated: an object fresh from Unregistered
    // reads as not alive.
    static bool Alive(int id) { return Object::FindByInstanceID(id) != nullptr; }

    LightmapWorld m_World;
    std::string m_LogPath;
    int m_NextID = 90001;
};

TEST_F(SceneLoadingTest, UnloadTimeDestroysTheSceneButKeepsFlaggedAndStoredObjects)
{
    GameObject* level = CreateGameObject("Level", "Transform", nullptr);
    GameObject* child = MakeChild("Child", *level);
    GameObject* kept = CreateGameObject("Kept", "Transform", nullptr);
    GameObject* keptChild = MakeChild("KeptChild", *kept);
    GameObject* unflaggedChild = MakeChild("UnflaggedChild", *kept);
    // The flag is set on the parent and on one of its two children. The other child is left
    // without it to show that each object is judged by its own flag.
    kept->SetHideFlags(4);
    keptChild->SetHideFlags(4);
    GameObject* stored = CreateGameObject("Stored", "Transform", nullptr);
    // Marked as stored and given no flag, so being persistent is the one thing that can keep it.
    stored->SetPersistent(true);
    // One manager belongs to the level and the other is global. The unloading has to empty the
    // first slot and leave the second one with the same object.
    Object* levelManager = Object::Produce(ClassID::RenderSettings, 0, kMemBaseObject, kCreateObjectDefault);
    Object* globalManager = Object::Produce(ClassID::InputManager, 0, kMemBaseObject, kCreateObjectDefault);
    SetGameManagerAt(kRenderSettingsSlot, levelManager);
    SetGameManagerAt(kInputManagerSlot, globalManager);
    // Taken before the unloading, because the pointers of the destroyed objects cannot be used
    // afterwards.
    const int ids[] = {level->GetInstanceID(),     child->GetInstanceID(),          kept->GetInstanceID(),
                       keptChild->GetInstanceID(), unflaggedChild->GetInstanceID(), stored->GetInstanceID()};
    GetGlobalCallbacks().arrays[2].Register(RecordSceneUnloaded);
    Events().clear();

    UnloadTime();

    EXPECT_FALSE(Alive(ids[0]));
    EXPECT_FALSE(Alive(ids[1]));
    EXPECT_TRUE(Alive(ids[2]));
    EXPECT_TRUE(Alive(ids[3]));
    // Flag 4 on a parent does not cover an unflagged child.
    EXPECT_FALSE(Alive(ids[4]));
    EXPECT_TRUE(Alive(ids[5]));
    EXPECT_EQ(GetGameManagerSlot(kRenderSettingsSlot), nullptr);
    EXPECT_EQ(GetGameManagerSlot(kInputManagerSlot), globalManager);
    // The exact list shows that the unloading runs the callback once and calls none of the
    // recording owners that log to Events().
    EXPECT_EQ(Events(), (std::vector<std::string>{"callbacks2"}));
    // The duration varies, so only its form is checked: digits, a point, six decimals and "ms", as
    // in "UnloadTime: 0.123456 ms". The leading group makes the match start at the beginning of a
    // line.
    EXPECT_TRUE(std::regex_search(Logged(), std::regex("(^|\n)UnloadTime: [0-9]+\\.[0-9]{6} ms\n")));
}

TEST_F(SceneLoadingTest, FinishSceneLoadRunsItsStepsInOrder)
{
    AwakeAfterLoadQueue queue;
    Object* renderSettings = Unregistered(ClassID::RenderSettings);
    // Made by class id alone, so it has no Transform. The load has to notice that and add one,
    // which is checked at the end.
    GameObject* bare = static_cast<GameObject*>(Unregistered(GameObject::kClassID));
    bare->Reset();
    bare->SetName("Bare");
    queue.Add(*renderSettings);
    queue.Add(*bare);
    const int renderSettingsID = renderSettings->GetInstanceID();
    // Static, so the hook can read it without a capture.
    static int s_QueuedID;
    s_QueuedID = renderSettingsID;
    // Tells whether the queue's objects are registered yet when the input axes are reset. The
    // expected entry is the plain "resetInputAxes", so the registration has to come after this
    // first step.
    s_Owners.onResetInputAxes = []
    { Events().push_back(Alive(s_QueuedID) ? "resetInputAxes (registered)" : "resetInputAxes"); };
    Events().clear();

    FinishSceneLoad("level1", queue);

    // The caches and the script garbage come before the particle steps, the physics manager is
    // awakened after the renderers' update, and the calls delayed until after the load run before
    // the quality level is applied.
    EXPECT_EQ(Events(), (std::vector<std::string>{"resetInputAxes", "emptyTextMeshCache", "collectRenderTextures(0)",
                                                  "invalidateGraphicsState", "collectGarbage", "particlesStart",
                                                  "particlesFinish", "emitters", "renderers", "physics:awake0",
                                                  "delayedCalls16", "quality"}));
    // The queue's level manager is installed; missing managers come from code.
    EXPECT_EQ(GetGameManagerSlot(kRenderSettingsSlot), renderSettings);
    // The queue held no LightmapSettings, so whatever is in this slot was made by the load itself.
    ASSERT_NE(GetGameManagerSlot(kLightmapSettingsSlot), nullptr);
    // Registered and repaired.
    EXPECT_EQ(Object::FindByInstanceID(bare->GetInstanceID()), bare);
    // One message for one repaired object. RenderSettings is not a game object and causes none.
    EXPECT_EQ(CapturedLog::Count("Transform component could not be found on game object. Adding one!"), 1u);
    EXPECT_NE(bare->QueryTransform(), nullptr);
    // The unused-asset collection ran first.
    EXPECT_NE(Logged().find("Unloading "), std::string::npos);
}

TEST_F(SceneLoadingTest, FirstSceneReplacesTheLevelManagersWithoutCollecting)
{
    // Stands for a level manager that is already installed when the first scene arrives. It has to
    // be destroyed, not just replaced in its slot.
    Object* oldSettings = Object::Produce(ClassID::RenderSettings, 0, kMemBaseObject, kCreateObjectDefault);
    SetGameManagerAt(kRenderSettingsSlot, oldSettings);
    const int oldID = oldSettings->GetInstanceID();
    AwakeAfterLoadQueue queue;
    Object* newSettings = Unregistered(ClassID::RenderSettings);
    queue.Add(*newSettings);
    Events().clear();

    IntegrateFirstScene(queue);

    EXPECT_FALSE(Alive(oldID));
    EXPECT_EQ(GetGameManagerSlot(kRenderSettingsSlot), newSettings);
    // Shorter than the list of a single load: the text cache, render textures, graphics state,
    // garbage collection, particles and renderers are all left alone. The absence of "Unloading "
    // in the log shows that no unused assets were collected either.
    EXPECT_EQ(Events(), (std::vector<std::string>{"resetInputAxes", "physics:awake0", "delayedCalls16", "quality"}));
    EXPECT_EQ(Logged().find("Unloading "), std::string::npos);
}

// Additive loads against the current scene's LightmapSettings.
class AdditiveLightmapTest : public SceneLoadingTest
{
protected:
    void SetUp() override
    {
        SceneLoadingTest::SetUp();
        // The settings of the scene that stays. An additive load has to merge into this object and
        // leave it in its slot.
        m_Current = Object::Produce(ClassID::LightmapSettings, 0, kMemBaseObject, kCreateObjectDefault);
        SetGameManagerAt(kLightmapSettingsSlot, m_Current);
    }
    // A queue with a LightmapSettings of (count, mode), a lightmapped
    // renderer (index 1), one without lightmap and two behaviours, one
    // running the built-in terrain script.
    void FillQueue(AwakeAfterLoadQueue& queue, int count, int mode, Object* terrainScript)
    {
        // Builds the loaded scene without registering it. The renderer with index 1 should be
        // shifted by the current count and the one with kNoLightmap should not. Passing null as
        // the script gives two behaviours without any, so neither can match the terrain script.
        m_Loaded = Unregistered(ClassID::LightmapSettings);
        m_World.settings[m_Loaded->GetInstanceID()] = {count, mode};
        queue.Add(*m_Loaded);
        m_Lit = Unregistered(ClassID::MeshRenderer);
        m_Unlit = Unregistered(ClassID::MeshRenderer);
        // Both renderers need an entry, because a missing one would read as index 0 and count as
        // lightmapped.
        m_World.rendererIndex[m_Lit->GetInstanceID()] = 1;
        m_World.rendererIndex[m_Unlit->GetInstanceID()] = kNoLightmap;
        queue.Add(*m_Lit);
        queue.Add(*m_Unlit);
        Object* terrain = Unregistered(ClassID::MonoBehaviour);
        Object* other = Unregistered(ClassID::MonoBehaviour);
        m_Terrain = terrain->GetInstanceID();
        m_World.behaviourScript[terrain->GetInstanceID()] = terrainScript;
        m_World.behaviourScript[other->GetInstanceID()] = nullptr;
        queue.Add(*terrain);
        queue.Add(*other);
    }
    // The registry's "Terrain" script, made in memory under the entry's id.
    Object* MakeTerrainScript()
    {
        // Fills the registry so that its entries can be searched. TearDown releases it again.
        GetBuiltinResourceRegistry().InitializeResources();
        for (const BuiltinResourceEntry& entry : GetBuiltinResourceRegistry().GetEntries())
            if (entry.classID == ClassID::MonoScript && std::string(entry.name) == "Terrain")
                return Object::Produce(ClassID::MonoScript, entry.instanceID, kMemBaseObject, kCreateObjectDefault);
        // Null when the registry has no such entry. The calling test asserts on it, so that case
        // fails there and not later as a missing message.
        return nullptr;
    }
    int Index(Object* renderer) { return m_World.rendererIndex[renderer->GetInstanceID()]; }

    Object* m_Current = nullptr;
    Object* m_Loaded = nullptr;
    Object* m_Lit = nullptr;
    Object* m_Unlit = nullptr;
    // The id is kept rather than the pointer, as it is what the expected shift entry is built
    // from.
    int m_Terrain = 0;
};

TEST_F(AdditiveLightmapTest, LightmapsAreAppendedAndIndicesShiftedByTheCurrentCount)
{
    Object* script = MakeTerrainScript();
    ASSERT_NE(script, nullptr);
    // The current scene has 3 lightmaps in mode 1, the loaded one 2 in mode 2. The lit renderer
    // goes from 1 to 1 + 3 = 4, the total becomes 3 + 2 = 5, and the index 255 has to stay as it
    // is instead of becoming 258.
    m_World.settings[m_Current->GetInstanceID()] = {3, 1};
    AwakeAfterLoadQueue queue;
    FillQueue(queue, 2, 2, script);
    const int loadedID = m_Loaded->GetInstanceID();
    Events().clear();

    IntegrateAdditiveScene("level2", queue);

    EXPECT_EQ(Index(m_Lit), 4);
    EXPECT_EQ(Index(m_Unlit), int(kNoLightmap));
    EXPECT_EQ(m_World.appended, (std::vector<std::string>{"append 5"}));
    // One entry, so the message goes to the terrain behaviour and not to the one without a script.
    // The amount is the current count before the merge.
    EXPECT_EQ(Events(), (std::vector<std::string>{Format("shift %d by 3", m_Terrain)}));
    // The modes 1 and 2 differ, which is reported once. The current scene's mode wins.
    EXPECT_EQ(CapturedLog::Count("The loaded level has a different lightmaps mode than the current one. Current: Dual "
                                 "Lightmaps. Loaded: Directional Lightmaps. Will use: Dual Lightmaps."),
              1u);
    EXPECT_FALSE(Alive(loadedID));
    EXPECT_EQ(GetGameManagerSlot(kLightmapSettingsSlot), m_Current);
}

TEST_F(AdditiveLightmapTest, EdgeCasesOfTheMerge)
{
    struct Case
    {
        const char* what;
        int currentCount;
        int loadedCount;
        int expectedLitIndex;
        std::vector<std::string> appended;
    };
    // In the first case there is nothing to append, so the index stays 1 in spite of the 3 current
    // lightmaps. In the second the shift would be 0, so the index stays 1 as well, while the total
    // becomes 0 + 2 = 2.
    const Case cases[] = {
        {"loaded scene without lightmaps: nothing changes", 3, 0, 1, {}},
        {"current scene without lightmaps: indices kept, lightmaps appended", 0, 2, 1, {"append 2"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A fresh world for each case. The assignment keeps the member's address, so s_World still
        // points at it.
        m_World = LightmapWorld();
        m_World.settings[m_Current->GetInstanceID()] = {c.currentCount, 0};
        AwakeAfterLoadQueue queue;
        FillQueue(queue, c.loadedCount, 0, nullptr);
        const int loadedID = m_Loaded->GetInstanceID();
        Events().clear();
        // Both modes are 0, so the merge should report nothing. The check for an empty log needs
        // earlier messages removed first.
        CapturedLog::Messages().clear();

        IntegrateAdditiveScene("level2", queue);

        EXPECT_EQ(Index(m_Lit), c.expectedLitIndex);
        EXPECT_EQ(m_World.appended, c.appended);
        // No terrain script is given here, so no shift message may be sent in either case.
        EXPECT_TRUE(Events().empty());
        EXPECT_TRUE(CapturedLog::Messages().empty());
        EXPECT_FALSE(Alive(loadedID));
    }
}

TEST_F(AdditiveLightmapTest, ModeNamesAndServicesLeftOut)
{
    EXPECT_STREQ(GetLightmapsModeName(0), "Single Lightmaps");
    EXPECT_STREQ(GetLightmapsModeName(1), "Dual Lightmaps");
    EXPECT_STREQ(GetLightmapsModeName(2), "Directional Lightmaps");
    EXPECT_STREQ(GetLightmapsModeName(3), "RNM");
    // A mode read from a file outside 0-3 is named, never used as an index.
    EXPECT_STREQ(GetLightmapsModeName(4), "Unknown");
    EXPECT_STREQ(GetLightmapsModeName(-1), "Unknown");

    // With the null owners the loaded settings are still destroyed and nothing
    // else is touched; without a filled registry no terrain message goes out.
    m_World.settings[m_Current->GetInstanceID()] = {3, 0};
    AwakeAfterLoadQueue queue;
    // Filled while the world is still in use, with counts that would cause a shift and an append
    // if the owners were there. The unchanged index 1 then shows that the merge was left out.
    FillQueue(queue, 2, 0, nullptr);
    const int loadedID = m_Loaded->GetInstanceID();
    // Has to come before the merge. The world itself stays readable, since Index looks at m_World
    // directly and not through an owner.
    RestoreNullOwners();
    Events().clear();
    IntegrateAdditiveScene("level2", queue);
    EXPECT_FALSE(Alive(loadedID));
    EXPECT_EQ(Index(m_Lit), 1);
    EXPECT_TRUE(Events().empty());
    EXPECT_TRUE(CapturedLog::Messages().empty());
}
} // namespace
