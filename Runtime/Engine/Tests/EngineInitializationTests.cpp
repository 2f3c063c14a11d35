// Engine start-up and shut-down: the order of the steps as seen through
// recording owners and class callbacks, the graphics step's once-only parts,
// and what the shut-down destroys and keeps.

#include "Runtime/Engine/EngineInitialization.h"
#include "Runtime/Serialize/Loading/GameManagerLoading.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Core/GameObjects/GameManager.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Objects/ConstantString.h"
#include "Runtime/Core/Memory/MemoryPool.h"
#include "Runtime/Core/Objects/ModuleRegistry.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Core/Threads/JobScheduler.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/MainThread.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/Interfaces/CursorInterface.h"
#include "Runtime/IMGUI/GUIEventDispatcher.h"
#include "Runtime/Interfaces/GUIStateInterface.h"
#include "Runtime/Interfaces/GraphicsDeviceInterface.h"
#include "Runtime/Interfaces/JobSchedulerUsersInterface.h"
#include "Runtime/Interfaces/MaterialInterface.h"
#include "Runtime/Interfaces/RenderTextureInterface.h"
#include "Runtime/Interfaces/ScreenManagerInterface.h"
#include "Runtime/Interfaces/ScreenshotWriterInterface.h"
#include "Runtime/Interfaces/TextInterface.h"
#include "Runtime/Serialize/Bundles/AssetBundleModule.h"
#include "Runtime/Serialize/Loading/BuiltinResourceManager.h"

namespace
{
// The shared log of everything the fakes and class callbacks do, in order. The vector is a
// function-local static, so it is built on first use and can be written to from any callback.
// SetUp empties it, and tests clear it again before a stretch whose calls they compare as a whole.
std::vector<std::string>& Calls()
{
    static std::vector<std::string> s_Calls;
    return s_Calls;
}
void Record(const std::string& call)
{
    Calls().push_back(call);
}

// The answer of the fake CreateDevice. SetUp puts it back to true, so a test that makes the device
// fail does not pass the failure on to the next one.
bool s_DeviceCreationSucceeds = true;
// Holds instance ids rather than pointers, because an object may already be destroyed by the time
// a test looks at the list.
std::vector<int> s_ClearedMaterials;

// What the services see of the engine when they are called.
std::string EngineState()
{
    // Words are added in a fixed order, so a fully prepared engine reads "main derivation messages
    // managers". If the message handler did not exist yet, the same call would give "main
    // derivation managers", and the failed comparison would show which part was not ready.
    std::string state;
    state += CurrentThreadIsMainThread() ? "main" : "other";
    state += Object::IsClassDerivedFrom(4, 2) ? " derivation" : "";
    state += HasMessageHandler() ? " messages" : "";
    state += GetManagerContext().m_ManagerClassIDs[kTagManagerSlot] == 78 ? " managers" : "";
    return state;
}

// One recording fake for every owner the start-up and shut-down call.
class RecordingOwners : public GraphicsDeviceInterface,
                        public RenderTextureInterface,
                        public ScreenManagerInterface,
                        public GUIStateInterface,
                        public TextInterface,
                        public CursorInterface,
                        public MaterialInterface,
                        public JobSchedulerUsersInterface,
                        public ScreenshotWriterInterface
{
public:
    // Recorded before the result is returned, so a failed attempt leaves its entry in the log as
    // well.
    bool CreateDevice() override
    {
        Record("createGraphicsDevice");
        return s_DeviceCreationSucceeds;
    }
    void WaitForGPU() override { Record("waitForGPU"); }
    // The state is written into the entry itself. The pool is the first owner call recorded at
    // start-up, so the expected string shows that the main thread, class derivation, message
    // handler and manager context are all in place before it.
    void CreateTemporaryPool() override { Record("createRenderTexturePool: " + EngineState()); }
    void ReleaseAllTemporary() override { Record("releaseAllRenderTextures"); }
    void DeleteTemporaryPool() override { Record("deleteRenderTexturePool"); }
    void CreateScreenManager() override { Record("createScreenManager"); }
    void DeleteScreenManager() override { Record("deleteScreenManager"); }
    void CreateGUIState() override { Record("createGUIState"); }
    void DeleteGUIState() override { Record("deleteGUIState"); }
    void EmptyTextMeshCache() override { Record("clearTextMeshCache"); }
    void ReleaseCursors() override { Record("releaseCursors"); }
    // Kept out of Calls() on purpose of the comparisons: the start-up and shut-down lists are
    // checked for exact equality, and cleared materials would add entries to them.
    void ClearPropertyCache(Object* material) override { s_ClearedMaterials.push_back(material->GetInstanceID()); }
    // One notification serves both directions: a non-null scheduler has just been made, null means
    // that it is going away.
    void SchedulerChanged(JobScheduler* scheduler) override
    {
        Record(scheduler ? "jobScheduler made" : "jobScheduler going");
    }
    // As the player shell's writer does: a quit request when running, then
    // joined.
    void WaitForWriter() override
    {
        if (screenshotWriter)
            screenshotWriter->WaitForExit(screenshotWriter->IsRunning());
    }
    // Not owned. It points at a thread living on a test's stack, so it must not be used after that
    // test body ends. Null, the value InstallRecordingOwners sets, makes WaitForWriter do nothing.
    Thread* screenshotWriter = nullptr;
};
RecordingOwners s_Owners;

// SetUp runs this before InitializeEngine. Some classes install owners of their own while they are
// registered, which replaces the text, GUI state and material entries made here, so a test that
// wants to record those after the start has to set them again.
void InstallRecordingOwners()
{
    s_Owners.screenshotWriter = nullptr;
    SetGraphicsDeviceInterface(&s_Owners);
    SetRenderTextureInterface(&s_Owners);
    SetScreenManagerInterface(&s_Owners);
    SetGUIStateInterface(&s_Owners);
    SetTextInterface(&s_Owners);
    SetCursorInterface(&s_Owners);
    SetMaterialInterface(&s_Owners);
    SetJobSchedulerUsersInterface(&s_Owners);
    SetScreenshotWriterInterface(&s_Owners);
}

// Also called in the middle of tests, to run the engine without owners or to detach the fake
// early. The next SetUp installs the recording owners again.
void RestoreNullOwners()
{
    SetGraphicsDeviceInterface(nullptr);
    SetRenderTextureInterface(nullptr);
    SetScreenManagerInterface(nullptr);
    SetGUIStateInterface(nullptr);
    SetTextInterface(nullptr);
    SetCursorInterface(nullptr);
    SetMaterialInterface(nullptr);
    SetJobSchedulerUsersInterface(nullptr);
    SetScreenshotWriterInterface(nullptr);
}

// Class callbacks of "TextAsset" (49), a class with no owner in this layer.
const int kProbeClassID = 49;
// The logged state shows that the tables and the manager context are already usable when a class's
// own initialization runs.
void ProbeInitialize()
{
    Record("initializeClass: " + EngineState());
}
// The registered handler is empty, since the tests ask only whether the message tables list a
// callback for this class.
void ProbePostInitialize()
{
    Record("postInitializeClass");
    // Handlers registered here are in the message tables: they are built after.
    RegisterMessageHandler(
        kProbeClassID, kLayersChanged, [](Object*, int, MessageData&) {}, 0);
}
// The suffix appears only if the message handler still exists. The shut-down test expects the
// plain "cleanupClass", which fixes the order: the handler goes first, the class cleanups follow.
void ProbeCleanup()
{
    Record(std::string("cleanupClass") + (HasMessageHandler() ? " with messages" : ""));
}
void ProbeRegister()
{
    // The parent class is made sure of first, because the registration on the next line names 130
    // as its base.
    EnsureClassRegistered(130);
    Object::RegisterClass(kProbeClassID, 130, "TextAsset", sizeof(EditorExtension),
                          ProduceObjectOfClass<EditorExtension>, false);
}

// Counts whole lines equal to the given one. For the text "a\nb\na" and the line "a", start takes
// the values 0, 2 and 4, the last piece ends at the text's size 5, and the result is 2.
int CountLines(const std::string& text, const std::string& line)
{
    int count = 0;
    for (size_t start = 0; start < text.size();)
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        // The comparison gives 0 only when length and content both match, so a longer line that
        // merely begins with the wanted text is not counted.
        count += text.compare(start, end - start, line) == 0 ? 1 : 0;
        // After a last line without a newline this is one past the size, which also ends the loop.
        // A trailing newline leaves start equal to the size, so no empty line is counted after it.
        start = end + 1;
    }
    return count;
}

// Drops the message text: the tests need to know only how many messages reached a listener, or
// that none did.
bool CountingListener(int, const char*, va_list)
{
    Record("listener");
    return true;
}

class EngineInitializationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Comes first so that the table, the owners and the probe class below are set on a fresh
        // state. The probe has to be registered before InitializeEngine, which each test of the
        // fixture calls for itself.
        ResetEngineStateForTests();
        InitializeConstantStringTable();
        Calls().clear();
        s_ClearedMaterials.clear();
        s_DeviceCreationSucceeds = true;
        InstallRecordingOwners();
        RegisterClassImplementation(kProbeClassID,
                                    ClassCallbacks{ProbeRegister, ProbeInitialize, ProbePostInitialize, ProbeCleanup});
    }

    void TearDown() override
    {
        // A test that has shut the engine down itself must not have it shut down a second time,
        // while one that stopped early or left it running still gets its clean-up here.
        if (IsEngineInitialized())
            CleanupEngine();
        ResetEngineStateForTests();
    }

    // The id is passed as 0 and read back from the object by the callers. Nothing here owns the
    // result: it lives until DestroyAllObjects or the engine's shut-down removes it.
    static Object* Make(int classID, int hideFlags)
    {
        Object* object = Object::Produce(ClassID(classID), 0, kMemBaseObject, kCreateObjectDefault);
        object->SetHideFlags(hideFlags);
        return object;
    }
};

TEST_F(EngineInitializationTest, StartAndShutDownRunTheirStepsInTheFixedOrder)
{
    // Registered before the start, so the graphics step finds it. It is expected as the last entry
    // of that step, after the classes' post-initialization.
    GetGlobalCallbacks().arrays[5].Register([] { Record("callbackArray5"); });

    ASSERT_TRUE(InitializeEngine());
    // The GUI classes installed their own owner, which made the GUI state.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"createRenderTexturePool: main derivation messages managers",
                                                 "createScreenManager",
                                                 "initializeClass: main derivation messages managers"}));
    EXPECT_TRUE(HasGUIEventDispatcher());
    EXPECT_TRUE(HasImmediateGUIState());
    // The built-in registry and the job scheduler belong to the graphics step. Finding them absent
    // here and present after InitializeEngineGraphics pins down which routine makes them.
    EXPECT_FALSE(GetBuiltinResourceRegistry().IsFilled());
    EXPECT_EQ(GetJobScheduler(), nullptr);

    Calls().clear();
    // The graphics step prints a version line, and capturing keeps it out of the test output.
    // Googletest allows one stdout capture at a time, so each capture has to be ended before
    // another one starts.
    testing::internal::CaptureStdout();
    ASSERT_TRUE(InitializeEngineGraphics());
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"createGraphicsDevice", "jobScheduler made", "postInitializeClass",
                                                 "callbackArray5"}));
    EXPECT_TRUE(GetMessageHandler().HasMessageCallback(kProbeClassID, kLayersChanged.messageID));
    EXPECT_TRUE(GetBuiltinResourceRegistry().IsFilled());
    ASSERT_NE(GetJobScheduler(), nullptr);
    EXPECT_TRUE(IsGraphicsDeviceCreated());

    // The player shell's own later calls find both lists done.
    EXPECT_FALSE(CallPostInitializeClassCallbacksOnce());
    EXPECT_FALSE(InvokeGraphicsInitializedCallbacksOnce());

    // Serves two checks. A message logged during the shut-down while the listener is still
    // registered would show up as an extra "listener" entry in the exact list, and the call after
    // the shut-down shows that the listener is gone.
    AddLogListener(CountingListener);
    // The text and GUI classes installed their own owners at start-up: the
    // recording one listens to the shut-down.
    SetTextInterface(&s_Owners);
    SetGUIStateInterface(&s_Owners);
    Calls().clear();
    CleanupEngine();
    // The whole sequence is compared, so a moved, missing or repeated step fails. The class
    // cleanup falls between the release of the temporary render textures and the deletion of their
    // pool, and the text mesh cache is expected to be emptied twice.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"waitForGPU", "clearTextMeshCache", "clearTextMeshCache",
                                                 "releaseAllRenderTextures", "cleanupClass", "deleteRenderTexturePool",
                                                 "deleteGUIState", "jobScheduler going", "releaseCursors",
                                                 "deleteScreenManager"}));
    EXPECT_FALSE(HasMessageHandler());
    EXPECT_EQ(GetJobScheduler(), nullptr);
    EXPECT_FALSE(GetBuiltinResourceRegistry().IsFilled());
    // The class implementations are dropped too, so a new start needs them registered again
    // beforehand.
    EXPECT_EQ(GetClassCallbacks(kProbeClassID), nullptr);

    // The log listeners were freed with the rest.
    Calls().clear();
    InvokeLogListeners(kLogTypePlain, "text");
    EXPECT_TRUE(Calls().empty());
}

TEST_F(EngineInitializationTest, EachStartRoutineRunsOnce)
{
    ASSERT_TRUE(InitializeEngine());
    // The repeated call reports success without doing any step again: the list below holds a
    // single entry for each one.
    ASSERT_TRUE(InitializeEngine());
    // One capture spans both graphics calls, so the count of 1 covers their joint output.
    testing::internal::CaptureStdout();
    ASSERT_TRUE(InitializeEngineGraphics());
    ASSERT_TRUE(InitializeEngineGraphics());
    EXPECT_EQ(CountLines(testing::internal::GetCapturedStdout(), "Initialize engine version: 4.5.1f3 (73cd57f80e3e)"),
              1);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"createRenderTexturePool: main derivation messages managers",
                                                 "createScreenManager",
                                                 "initializeClass: main derivation messages managers",
                                                 "createGraphicsDevice", "jobScheduler made", "postInitializeClass"}));
}

TEST_F(EngineInitializationTest, FailedDeviceCreationFailsTheGraphicsStepAndALaterOneMayRetry)
{
    ASSERT_TRUE(InitializeEngine());
    Calls().clear();
    s_DeviceCreationSucceeds = false;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(InitializeEngineGraphics());
    // The exact list shows that the step stops at the failed device: no scheduler is made and no
    // post-initialization is called. That leaves the once-only parts undone and still available to
    // the retry.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"createGraphicsDevice"}));
    EXPECT_FALSE(IsEngineGraphicsInitialized());
    EXPECT_FALSE(IsGraphicsDeviceCreated());
    EXPECT_EQ(GetJobScheduler(), nullptr);

    s_DeviceCreationSucceeds = true;
    // The retry needs no new InitializeEngine, only a device that can now be created.
    EXPECT_TRUE(InitializeEngineGraphics());
    // The version line is printed once in the process, retry or not.
    EXPECT_EQ(CountLines(testing::internal::GetCapturedStdout(), "Initialize engine version: 4.5.1f3 (73cd57f80e3e)"),
              1);
    EXPECT_TRUE(IsEngineGraphicsInitialized());
}

TEST_F(EngineInitializationTest, NullDeviceCreatorIsTheHeadlessDevice)
{
    // Has to come after SetUp and before the start, so that neither start routine meets a
    // recording owner. With no device interface installed, the graphics step still succeeds and
    // the device counts as created.
    RestoreNullOwners();
    ASSERT_TRUE(InitializeEngine());
    testing::internal::CaptureStdout();
    EXPECT_TRUE(InitializeEngineGraphics());
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(IsGraphicsDeviceCreated());
    EXPECT_EQ(GetErrorShader(), nullptr); // no built-in resource file here
}

TEST_F(EngineInitializationTest, ASecondLifeAfterTheShutDownStartsCleanly)
{
    for (int life = 0; life < 2; ++life)
    {
        Calls().clear();
        // Added anew in each life, because the shut-down frees the listeners.
        AddLogListener(CountingListener);
        ASSERT_TRUE(InitializeEngine());
        testing::internal::CaptureStdout();
        ASSERT_TRUE(InitializeEngineGraphics());
        testing::internal::GetCapturedStdout();
        // Left alive on purpose, so that the shut-down has a scene object to destroy before the
        // instance id map is checked for being empty.
        CreateGameObject("object", "Transform", nullptr);
        EXPECT_TRUE(GetMessageHandler().HasMessageCallback(kProbeClassID, kLayersChanged.messageID)) << life;
        CleanupEngine();
        // Only the missing built-in resource file is reported (the error
        // shader's and the default sprite material's look-ups), nothing of
        // the class or message registries.
        EXPECT_EQ(std::count(Calls().begin(), Calls().end(), "listener"), 2) << life;
        // Calls() is cleared at the top of each round, so 1 in the second life means that the
        // once-only mark of the post-initialization was reset by the shut-down.
        EXPECT_EQ(std::count(Calls().begin(), Calls().end(), "postInitializeClass"), 1) << life;
        EXPECT_EQ(Object::GetInstanceIDMap()->size(), 0u);
        // The probe's implementation is given again for the next life, as
        // every owner does before the classes are stored.
        RegisterClassImplementation(kProbeClassID,
                                    ClassCallbacks{ProbeRegister, ProbeInitialize, ProbePostInitialize, ProbeCleanup});
    }
}

// One row is one object to make and its expected fate when don't-save objects are kept. In the
// other pass the last field has no effect, since everything is expected to go.
struct KeepCase
{
    const char* what;
    int classID;
    int hideFlags;
    bool keptWithKeepDontSave;
};

TEST_F(EngineInitializationTest, DestroyAllObjectsKeepsDontSaveObjectsOnlyWhenAsked)
{
    ASSERT_TRUE(InitializeEngine());
    // The shader classes install the real material owner at registration:
    // the recording one goes back in to see which materials are cleared.
    SetMaterialInterface(&s_Owners);
    // Flag 4 is what keeps an object: 5 (4|1) is kept, 1 alone is not. Scripted behaviours,
    // scripts and asset bundles go in spite of the flag. The order of the rows matters, because
    // ids[i] belongs to cases[i] and the material check below names row 4 directly.
    const KeepCase cases[] = {
        {"EditorExtension, flag 4", 18, 4, true},
        {"EditorExtension, flags 4|1", 18, 5, true},
        {"EditorExtension, flag 1", 18, 1, false},
        {"EditorExtension, no flags", 18, 0, false},
        {"Material, flag 4", 21, 4, true},
        {"MonoBehaviour, flag 4", 114, 4, false},
        {"MonoScript, flag 4", 115, 4, false},
        {"AssetBundle, flag 4", 142, 4, false},
        {"Shader (derived from TextAsset), flag 4", 48, 4, true},
        {"TagManager not installed in its slot, flag 4", 78, 4, true},
    };
    for (bool keepDontSave : {true, false})
    {
        // Ids are collected because the pointers may dangle after the destruction, while looking
        // up the id of a destroyed object gives null.
        std::vector<int> ids;
        for (const KeepCase& c : cases)
            ids.push_back(Make(c.classID, c.hideFlags)->GetInstanceID());

        // Game objects of the scene go through the checked destroy, with
        // their hierarchy, flags or not.
        GameObject* flaggedGO = CreateGameObject("flagged", "Transform", nullptr);
        flaggedGO->SetHideFlags(4);
        GameObject* plainGO = CreateGameObject("plain", "Transform", nullptr);
        const int flaggedGOID = flaggedGO->GetInstanceID();
        // The game objects here are made with a Transform alone, so component 0 is that Transform.
        const int flaggedTransformID = flaggedGO->GetComponentPtrAtIndex(0)->GetInstanceID();
        const int plainGOID = plainGO->GetInstanceID();
        // Persistent game objects (assets) are deleted with the other objects.
        GameObject* flaggedAsset = CreateGameObject("flagged asset", "Transform", nullptr);
        flaggedAsset->SetHideFlags(4);
        GameObject* plainAsset = CreateGameObject("plain asset", "Transform", nullptr);
        for (GameObject* asset : {flaggedAsset, plainAsset})
        {
            // The Transform is marked along with its game object, so that the pair as a whole
            // counts as stored.
            asset->SetPersistent(true);
            asset->GetComponentPtrAtIndex(0)->SetPersistent(true);
        }
        const int flaggedAssetID = flaggedAsset->GetInstanceID();
        const int flaggedAssetTransformID = flaggedAsset->GetComponentPtrAtIndex(0)->GetInstanceID();
        const int plainAssetID = plainAsset->GetInstanceID();

        // Installed managers never survive, whatever their flags; slot 0 is
        // left to the last pass.
        Object* tagManager = Make(78, 4);
        SetGameManagerAt(kTagManagerSlot, tagManager);
        Object* playerSettings = Make(129, 4);
        SetGameManagerAt(kPlayerSettingsSlot, playerSettings);
        const int playerSettingsID = playerSettings->GetInstanceID();

        // Emptied right before the call, so that the list holds only what this DestroyAllObjects
        // clears.
        s_ClearedMaterials.clear();
        DestroyAllObjects(keepDontSave);

        for (size_t i = 0; i < ids.size(); ++i)
            EXPECT_EQ(Object::FindByInstanceID(ids[i]) != nullptr, keepDontSave && cases[i].keptWithKeepDontSave)
                << cases[i].what << (keepDontSave ? " (keepDontSave)" : "");
        EXPECT_EQ(Object::FindByInstanceID(flaggedGOID), nullptr);
        EXPECT_EQ(Object::FindByInstanceID(flaggedTransformID), nullptr);
        EXPECT_EQ(Object::FindByInstanceID(plainGOID), nullptr);
        EXPECT_EQ(Object::FindByInstanceID(flaggedAssetID) != nullptr, keepDontSave);
        EXPECT_EQ(Object::FindByInstanceID(flaggedAssetTransformID) != nullptr, keepDontSave);
        EXPECT_EQ(Object::FindByInstanceID(plainAssetID), nullptr);
        EXPECT_EQ(GetGameManagerSlot(kTagManagerSlot), nullptr);
        // The player settings object carries flag 4 and is expected to outlive the keeping pass
        // although it is installed in a slot, unlike the tag manager.
        EXPECT_EQ(Object::FindByInstanceID(playerSettingsID) != nullptr, keepDontSave);
        // Only a material that stays alive has its property cache cleared. Row 4 is the flagged
        // Material, so its id is the single entry when keeping, and the list stays empty when the
        // material is destroyed.
        EXPECT_EQ(s_ClearedMaterials, keepDontSave ? std::vector<int>{ids[4]} : std::vector<int>{});

        // Clear what was kept for the next round.
        DestroyAllObjects(false);
        EXPECT_EQ(Object::GetInstanceIDMap()->size(), 0u);
        EXPECT_EQ(GetGameManagerSlot(kPlayerSettingsSlot), nullptr);
    }
}

TEST_F(EngineInitializationTest, DestroyAllObjectsWaitsForTheScreenshotWriterWithAQuitRequest)
{
    ASSERT_TRUE(InitializeEngine());
    Thread writer;
    // Static, so that the lambda can reach it without a capture and still convert to the plain
    // function pointer that takes a void*. It is reset below in case the test runs more than once
    // in a process.
    static std::atomic<bool> s_SawQuit{false};
    s_SawQuit = false;
    // The thread gets its own Thread object as the argument, through which it polls the quit
    // signal. It ends in no other way, so a join without a quit request would hang here.
    writer.Run(
        [](void* self) -> void*
        {
            Thread* thread = static_cast<Thread*>(self);
            while (!thread->IsQuitSignaled())
                Thread::Sleep(0.001);
            s_SawQuit = true;
            return nullptr;
        },
        &writer);
    s_Owners.screenshotWriter = &writer;

    DestroyAllObjects(false);
    EXPECT_TRUE(s_SawQuit);
    EXPECT_FALSE(writer.IsRunning());
    // The writer is destroyed at the end of this body, before TearDown shuts the engine down.
    // Detaching the fake keeps its pointer to the dead thread from being used there.
    RestoreNullOwners();
}

TEST_F(EngineInitializationTest, ShutDownEmptiesEveryManagerSlot)
{
    ASSERT_TRUE(InitializeEngine());
    testing::internal::CaptureStdout();
    ASSERT_TRUE(InitializeEngineGraphics());
    // Without a file every global manager is made from code.
    EXPECT_EQ(PlayerLoadGlobalManagers("no such file"), "");
    testing::internal::GetCapturedStdout();
    // A slot with class id -1 has no manager class and may stay empty. This loop stops at the
    // global managers, while the one after the shut-down covers all kManagerCount slots.
    for (int slot = 0; slot < kGlobalManagerCount; ++slot)
        if (GetManagerContext().m_ManagerClassIDs[slot] != -1)
            EXPECT_NE(GetGameManagerSlot(slot), nullptr) << slot;
    CreateGameObject("scene object", "Transform", nullptr);

    CleanupEngine();
    for (int slot = 0; slot < kManagerCount; ++slot)
        EXPECT_EQ(GetGameManagerSlot(slot), nullptr) << slot;
    EXPECT_EQ(Object::GetInstanceIDMap()->size(), 0u);
}
// A plain test without the fixture: it only reads the registry and needs no running engine.
TEST(EngineStartupCallbacks, TheMemoryPoolListIsAStartupGlobal)
{
    const StartupCallbackRegistry& registry = GetStartupCallbackRegistry();
    int found = 0;
    for (int i = 0; i < registry.GetCount(); ++i)
    {
        const StartupCallbackEntry& entry = registry.GetEntry(i);
        // Both functions have to match, so an entry that pairs the start-up with another clean-up
        // is not counted. The final count of 1 rejects a double registration as well as a missing
        // one.
        if (entry.startup == StaticInitializeMemoryPools && entry.cleanup == CleanupMemoryPools)
        {
            ++found;
            EXPECT_EQ(entry.priority, 0);
        }
    }
    EXPECT_EQ(found, 1);
}
} // namespace
