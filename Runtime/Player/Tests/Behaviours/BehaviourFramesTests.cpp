// Script behaviours run by the frame routine on the null device with a
// clock the test moves: a data folder by the project's writer holds the
// engine assembly, the game's scripts (compiled from Scripts/ with mcs) and
// "mainData" with their MonoScripts; the scripting runtime starts once for
// this process. Game objects are made in code, their scripts added by name,
// and every message a script receives is traced with the frame it came in.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "PlatformLayers/Linux/FileSystem.h"
#include "Runtime/Core/GameObjects/GameManager.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/GameObjects/ObjectDestruction.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Objects/ClassStartup.h"
#include "Runtime/Core/Objects/ModuleRegistry.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Interfaces/AudioInterface.h"
#include "Runtime/Interfaces/CameraInterface.h"
#include "Runtime/Interfaces/DelayedCallInterface.h"
#include "Runtime/Interfaces/GUIStateInterface.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/DelayedCallManager.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoBehaviourAnimationBinding.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptMessages.h"
#include "Runtime/Mono/ScriptingObjectUtilities.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingRuntimeLoader.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/Tests/ScriptingTestSupport.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Player/Tests/Time/TimeManagerTestSupport.h"
#include "Runtime/Serialize/Loading/GameManagerLoading.h"
#include "Runtime/Serialize/Loading/LoadingClassStartup.h"
#include "Runtime/Serialize/Loading/PersistentManager.h"
#include "Tools/DataFolderWriter/DataFolderWriter.h"
#include "artifacts/StandalonePlayerGenerated/BindingUnits.h"

namespace
{
using Kavio::GameObject;

// One traced message. The vector's order is the order of the calls, which the tests compare as
// exact lists, so a trace must be appended at the moment the message arrives.
struct Line
{
    int frame;
    float time;
    std::string text; // "<game object>:<message>"
};
// Shared by all tests of the process. The fixture empties it before each test, and tests empty it
// again midway when they want to look at the later messages alone.
std::vector<Line> s_Lines;
// Raised by RunFrames before the frame runs, so the first frame is 1. Messages that arrive between
// frames, such as Awake at adding, carry the number of the frame run last, or 0 before the first.
int s_Frame = 0;
bool s_Loaded = false;
// Starts as a text that is not empty, so a set-up that stops before loading the managers cannot
// pass for a successful load in the fixture's check.
std::string s_LoadError = "not run";
gotest::ManualClock s_Clock;

// Gives null when the wrapper no longer reaches a native object, which happens when a script
// destroys itself and its managed code runs on. Callers have to check.
MonoBehaviour* BehaviourOf(MonoObject* wrapper)
{
    return static_cast<MonoBehaviour*>(Scripting::ScriptingWrapperToObject(wrapper, int(ClassID::MonoBehaviour)));
}

void NativeTrace(MonoObject* self, MonoString* message)
{
    MonoBehaviour* behaviour = BehaviourOf(self);
    TimeManager* time = GetTimeManagerPtr();
    // A destroyed behaviour is traced as "?" because its name can no longer be read. The tests use
    // this: a line "?:after" shows that managed code continued after the native object was gone.
    s_Lines.push_back({s_Frame, time ? time->GetCurTime() : 0.0f,
                       std::string(behaviour ? behaviour->GetName() : "?") + ":" +
                           Scripting::ManagedStringToStdString(message)});
}

// Destroys at once, inside the script's own call, so OnDestroy is traced before the calling method
// continues.
void NativeDestroyNow(MonoObject* target)
{
    if (Object* object = Scripting::ScriptingWrapperToObject(target, int(ClassID::Object)))
        DestroyObjectChecked(object);
}

// Searches by the name of the game object, not of the script class. When an object carries several
// scripts, the one listed first by FindObjectsOfType is returned, so tests that need a particular
// script should give its object no other.
MonoBehaviour* FindScriptOf(const std::string& name)
{
    std::vector<Object*> found;
    Object::FindObjectsOfType(int(ClassID::MonoBehaviour), &found, false);
    for (Object* object : found)
    {
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(object);
        // A behaviour without a game object is passed over before its name is read.
        if (behaviour->GetGameObjectPtr() && name == behaviour->GetGameObjectPtr()->GetName())
            return behaviour;
    }
    return nullptr;
}

// Takes away the script alone; its game object stays and is still cleaned up by the fixture.
void NativeDestroyScriptOf(MonoString* name)
{
    if (MonoBehaviour* behaviour = FindScriptOf(Scripting::ManagedStringToStdString(name)))
        DestroyObjectChecked(behaviour);
}

void NativeSetEnabled(MonoObject* self, mono_bool enabled)
{
    if (MonoBehaviour* behaviour = BehaviourOf(self))
        behaviour->SetEnabled(enabled != 0);
}

// Adds the script to the caller's own game object, so messages of both scripts carry the same name
// in the trace.
void NativeAddScript(MonoObject* self, MonoString* className)
{
    if (MonoBehaviour* behaviour = BehaviourOf(self))
        AddComponentByName(behaviour->GetGameObject(), Scripting::ManagedStringToStdString(className).c_str());
}

void NativeTraceObjects(MonoObject* self, MonoString* message, MonoObject* first, MonoObject* second)
{
    // A null wrapper and one whose native object is gone both read as "null".
    const auto nameOf = [](MonoObject* wrapper) -> std::string {
        Object* object = wrapper ? Scripting::ScriptingWrapperToObject(wrapper, int(ClassID::Object)) : nullptr;
        return object ? object->GetName() : "null";
    };
    std::string text = Scripting::ManagedStringToStdString(message) + " " + nameOf(first) + " " + nameOf(second);
    // Goes through NativeTrace so that the line gets the same prefix, frame and time as any other.
    // A message "m" from object R with the objects Src and null becomes "R:m Src null".
    NativeTrace(self, Scripting::StdStringToManaged(text.c_str()));
}

} // namespace

namespace Game
{
// Calls a static method of a test script class without arguments.
void CallStatic(const char* className, const char* method)
{
    ScriptingInvocation invocation("BehaviourScripts.dll", "Game", className, method);
    // ASSERT_TRUE returns from this helper alone, so the calling test carries on after a failed
    // lookup and fails in its later expectations too.
    ASSERT_TRUE(invocation.Check()) << method;
    invocation.Invoke();
}
} // namespace Game

namespace
{
// The last number is the execution order: EarlyPlain (-5) comes before Killer (-1), then the
// scripts at 0, then LatePlain (7). The order tests depend on these values.
const MonoScriptDescription kScripts[] = {
    {"Lifecycle", "Game", "BehaviourScripts.dll", 0}, {"Plain", "Game", "BehaviourScripts.dll", 0},
    {"EarlyPlain", "Game", "BehaviourScripts.dll", -5}, {"LatePlain", "Game", "BehaviourScripts.dll", 7},
    {"Killer", "Game", "BehaviourScripts.dll", -1},   {"SelfDestroyer", "Game", "BehaviourScripts.dll", 0},
    {"Spawner", "Game", "BehaviourScripts.dll", 0},   {"Routines", "Game", "BehaviourScripts.dll", 0},
    {"Invoker", "Game", "BehaviourScripts.dll", 0},   {"BadRate", "Game", "BehaviourScripts.dll", 0},
    {"Receiver", "Game", "BehaviourScripts.dll", 0},  {"Waits", "Game", "BehaviourScripts.dll", 0},
    {"AwakeThrows", "Game", "BehaviourScripts.dll", 0},
    {"GUIUser", "Game", "BehaviourScripts.dll", 0},   {"GUIThrows", "Game", "BehaviourScripts.dll", 0},
    {"GUIExits", "Game", "BehaviourScripts.dll", 0},  {"RenderHooks", "Game", "BehaviourScripts.dll", 0},
    {"LDRImageEffect", "Game", "BehaviourScripts.dll", 0}, {"AudioHook", "Game", "BehaviourScripts.dll", 0},
    {"AudioThrows", "Game", "BehaviourScripts.dll", 0},
    {"GameObjectDestroyer", "Game", "BehaviourScripts.dll", 0}, {"ThrowingMover", "Game", "BehaviourScripts.dll", 0},
    {"Deactivator", "Game", "BehaviourScripts.dll", 0}, {"StartDeactivator", "Game", "BehaviourScripts.dll", 0},
};

// Brings the engine and the scripting runtime up once for the whole process. Each early return
// leaves s_Loaded false, which makes every test of the fixture stop in its SetUp instead of
// running on a half-made engine.
class BehaviourFramesEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        ResetEngineStateForTests();
        // The scripts' Invoke and coroutine calls are the engine API's.
        InstallScriptingBindings();
        // The names have the form "Namespace.Class::Method" and have to match the extern
        // declarations in the script assembly. They are registered before the runtime is loaded,
        // so they are in place when the first script calls them.
        AddInternalCallRegistration("Game.Native::Trace", reinterpret_cast<const void*>(&NativeTrace));
        AddInternalCallRegistration("Game.Native::DestroyNow", reinterpret_cast<const void*>(&NativeDestroyNow));
        AddInternalCallRegistration("Game.Native::DestroyScriptOf", reinterpret_cast<const void*>(&NativeDestroyScriptOf));
        AddInternalCallRegistration("Game.Native::SetEnabled", reinterpret_cast<const void*>(&NativeSetEnabled));
        AddInternalCallRegistration("Game.Native::AddScript", reinterpret_cast<const void*>(&NativeAddScript));
        AddInternalCallRegistration("Game.Native::TraceObjects", reinterpret_cast<const void*>(&NativeTraceObjects));

        const std::string folder = MakeScriptingDataFolder("BehaviourFrames_Data", false, {"BehaviourScripts.dll"});
        DataFolderDescription description;
        description.builtinResources = false;
        SceneDescription scene;
        scene.scenePath = "mainData";
        description.scenes.push_back(scene);
        description.scriptAssemblyNames = {"KavioEngine.dll", "", "BehaviourScripts.dll"};
        for (const MonoScriptDescription& script : kScripts)
            description.scripts.push_back(script);
        // The folder holds the assemblies and mainData that the steps below load, so nothing
        // further is tried without it.
        if (!WriteDataFolder(folder, description))
            return;

        // Adds the scripting and time manager classes to those of the loading start-up. This has
        // to be part of the start-up object, as RunClassStartup asks it for the owners.
        struct Startup : LoadingClassStartup
        {
            void RegisterClassOwners() override
            {
                LoadingClassStartup::RegisterClassOwners();
                RegisterScriptingClasses();
                RegisterTimeManagerClass();
            }
        } startup;
        RunClassStartup(startup);
        // From here on time moves only when a test advances s_Clock, which makes due times and
        // frame counts repeatable.
        SetTimeManagerClock(&s_Clock);
        const ScriptingRuntimeFolders folders = GetScriptingRuntimeFolders(folder);
        s_Loaded = LoadScriptingRuntime(folders.assemblyFolders, folders.configFolder, folders.libraryPath, nullptr, 0);
        if (!s_Loaded)
            return;
        SetBasePath(folder);
        CreatePersistentObjectManager();
        GetPersistentObjectManager()->SetBaseFolder(folder);
        s_LoadError = PlayerLoadGlobalManagers("mainData");
        // A manager that the load put in its slot is kept; an empty slot gets one made in code,
        // since the fixture requires both the time and the delayed-call manager.
        for (int slot : {kTimeManagerSlot, kDelayedCallManagerSlot})
        {
            // The index below picks the class by slot: entry 0 for the time manager, entry 1 for
            // the other, so the order here has to agree with that test.
            static const int kClasses[] = {int(ClassID::TimeManager), int(ClassID::DelayedCallManager)};
            if (!GetGameManagerAt(slot))
                SetGameManagerAt(slot, ProduceManagerFromCode(kClasses[slot == kTimeManagerSlot ? 0 : 1]));
        }
        // The frame routine runs against this device, which needs no window or graphics hardware.
        SetGfxDevice(KAVIO_NEW(NullGfxDevice, kMemGfxDevice));
    }

    void TearDown() override
    {
        // When the runtime was not loaded there is nothing of it to shut down, and the steps below
        // are left out altogether.
        if (!s_Loaded)
            return;
        DestroyGfxDevice();
        // The engine state is reset while the scripting runtime is still up; only then is the
        // runtime shut down and unloaded. The test clock is taken out last.
        ResetEngineStateForTests();
        ShutdownScriptingRuntime();
        UnloadScriptingRuntime();
        SetTimeManagerClock(nullptr);
    }
};

// Registers the environment during static initialisation, before the tests run. GoogleTest takes
// ownership of it and deletes it; the pointer exists to give the call a place.
const auto* const s_Environment = ::testing::AddGlobalTestEnvironment(new BehaviourFramesEnvironment);

// Gives each test a fresh trace, frame count and game time on top of the shared runtime. Objects
// made through Make are remembered here and destroyed afterwards, so that no script of one test
// runs in the frames of the next.
class BehaviourFramesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Fatal checks in SetUp keep the test body from running, so the tests can use the managers
        // without checking them again.
        ASSERT_TRUE(s_Loaded);
        ASSERT_EQ(s_LoadError, "");
        ASSERT_NE(GetTimeManagerPtr(), nullptr);
        ASSERT_NE(GetDelayedCallManagerPtr(), nullptr);
        s_Lines.clear();
        s_Frame = 0;
        // s_Clock itself is not set back and keeps growing through the process; the manager's own
        // time is what starts again.
        GetTimeManagerPtr()->ResetTime();
        // Needed because a test that stops on a fatal check after changing the scale leaves its
        // value behind.
        GetTimeManagerPtr()->SetTimeScale(1.0f);
    }
    void TearDown() override
    {
        // The objects go first, so that whatever calls they still schedule or leave behind are
        // dropped by ClearAll.
        DestroyMade();
        GetDelayedCallManager().ClearAll();
    }
    // Tests whose owner fakes hold what the behaviours made call it before
    // the fakes go.
    void DestroyMade()
    {
        // A test may have destroyed some of these itself, so the stored pointer can dangle. It is
        // only compared with what the ID finds and used when both agree. Emptying the lists
        // afterwards makes a second call, as from TearDown, do nothing.
        for (size_t i = 0; i < m_Made.size(); ++i)
            if (Object::FindByInstanceID(m_Ids[i]) == m_Made[i])
                DestroyGameObjectHierarchy(*m_Made[i]);
        m_Made.clear();
        m_Ids.clear();
    }

    // Creates an object with a Transform and, unless script is null, one script found by class
    // name. With active true, Awake and OnEnable have already been traced on return; with false
    // they wait for activation.
    GameObject* Make(const char* name, const char* script, bool active = true)
    {
        GameObject* gameObject = CreateGameObjectWithHideFlags(name, active, 0, "Transform", nullptr);
        m_Made.push_back(gameObject);
        // The ID is noted now because it can no longer be read from the pointer once the object is
        // destroyed.
        m_Ids.push_back(gameObject->GetInstanceID());
        // The expectation does not stop the test: a script that could not be added is reported and
        // the object is still returned.
        if (script)
            EXPECT_NE(AddComponentByName(*gameObject, script), nullptr) << script;
        return gameObject;
    }

    // Frames of `step` seconds each.
    void RunFrames(int count, double step = 0.1)
    {
        for (int i = 0; i < count; ++i)
        {
            // The number is raised before the frame runs, so that each message of the frame
            // carries it.
            ++s_Frame;
            s_Clock.now += step;
            PlayerLoop(true);
        }
    }

    // Matches by prefix, so "A:Update" finds the updates of A but not "A:LateUpdate", and the
    // default prefix finds every line.
    static std::vector<std::string> Texts(const std::string& prefix = "")
    {
        std::vector<std::string> texts;
        for (const Line& line : s_Lines)
            if (line.text.compare(0, prefix.size(), prefix) == 0)
                texts.push_back(line.text);
        return texts;
    }
    static std::vector<std::string> TextsOfFrame(int frame)
    {
        std::vector<std::string> texts;
        for (const Line& line : s_Lines)
            if (line.frame == frame)
                texts.push_back(line.text);
        return texts;
    }
    // Returns -1 when the text was not traced; callers check for that before using the result as a
    // frame number or an index.
    static int FirstFrameOf(const std::string& text)
    {
        for (const Line& line : s_Lines)
            if (line.text == text)
                return line.frame;
        return -1;
    }
    // Counts whole lines, unlike Texts, so "R:steps 1" does not count a line that merely begins
    // that way.
    static int CountOf(const std::string& text)
    {
        return int(std::count_if(s_Lines.begin(), s_Lines.end(), [&](const Line& line) { return line.text == text; }));
    }

    // Entry i here and entry i of m_Ids describe the same object; the two lists are filled and
    // emptied together. Tests also index this one directly, in the order of their Make calls.
    std::vector<GameObject*> m_Made;
    std::vector<int> m_Ids;
};
} // namespace

TEST_F(BehaviourFramesTest, AnEnabledScriptGetsAwakeOnEnableAndStartBeforeItsFirstUpdate)
{
    GameObject* gameObject = Make("A", "Lifecycle");
    // Both messages arrive inside Make, before any frame has run; Start is not among them.
    EXPECT_EQ(Texts(), (std::vector<std::string>{"A:Awake", "A:OnEnable"})) << "at adding";
    RunFrames(3);
    std::vector<std::string> updates = Texts("A:Update");
    EXPECT_EQ(updates.size(), 3u);
    EXPECT_EQ(CountOf("A:Start"), 1);
    // Start comes before the first of the update calls, in frame 1.
    const std::vector<std::string> first = TextsOfFrame(1);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first.front(), "A:Start");
    // LateUpdate follows Update in every frame.
    for (int frame = 1; frame <= 3; ++frame)
    {
        // The positions of the two messages within the frame are compared rather than the whole
        // list, since FixedUpdate lines may stand between or before them.
        const std::vector<std::string> lines = TextsOfFrame(frame);
        const auto update = std::find(lines.begin(), lines.end(), "A:Update");
        const auto late = std::find(lines.begin(), lines.end(), "A:LateUpdate");
        ASSERT_NE(update, lines.end());
        ASSERT_NE(late, lines.end());
        EXPECT_LT(update - lines.begin(), late - lines.begin());
    }
    // FixedUpdate as the fixed clock steps: 0.02 s steps up to the frame clock.
    const int fixedSteps = CountOf("A:FixedUpdate");
    const float frameTime = GetTimeManagerPtr()->GetCurTime();
    const float fixedTime = GetTimeManagerPtr()->GetFixedTime();
    EXPECT_GT(fixedSteps, 0);
    EXPECT_LE(fixedTime, frameTime + 0.0001f);
    // The quotient is rounded by adding 0.5 before truncation, because float division may land
    // just below a whole number. The extra 1 is the step made at time 0: a fixed time of 0.3 with
    // steps of 0.02 gives 15 + 1 = 16 calls.
    EXPECT_EQ(fixedSteps, int(fixedTime / GetTimeManagerPtr()->GetFixedDeltaTime() + 0.5f) + 1) << "one step at fixed time 0";

    s_Lines.clear();
    MonoBehaviour* behaviour = FindScriptOf("A");
    behaviour->SetEnabled(false);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"A:OnDisable"}));
    RunFrames(1);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"A:OnDisable"})) << "a disabled script gets no updates";
    behaviour->SetEnabled(true);
    // Removes the OnEnable line that switching on has just traced, so that what remains comes from
    // the destruction alone.
    s_Lines.clear();
    DestroyGameObjectHierarchy(*gameObject);
    // An enabled script is switched off before it is destroyed, hence the two messages in this
    // order.
    EXPECT_EQ(Texts(), (std::vector<std::string>{"A:OnDisable", "A:OnDestroy"}));
}

TEST_F(BehaviourFramesTest, AScriptOnAnInactiveGameObjectWaitsForActivation)
{
    GameObject* gameObject = Make("Sleeper", "Lifecycle", false);
    RunFrames(2);
    // On an inactive object not even Awake is sent, however many frames pass.
    EXPECT_TRUE(Texts().empty());
    gameObject->Activate();
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Sleeper:Awake", "Sleeper:OnEnable"}));
    RunFrames(1);
    // Two frames ran while the object slept, so the first one after activation is frame 3, and
    // Start opens it.
    EXPECT_EQ(TextsOfFrame(3).front(), "Sleeper:Start");
}

TEST_F(BehaviourFramesTest, UpdatesRunByExecutionOrderThenRegistration)
{
    // The script with the highest order is added first, so plain registration order would give a
    // different result. "second" and "third" share order 0 and keep the order in which they were
    // added.
    Make("late", "LatePlain");
    Make("second", "Plain");
    Make("early", "EarlyPlain");
    Make("third", "Plain");
    RunFrames(2);
    EXPECT_EQ(TextsOfFrame(1), (std::vector<std::string>{"early:Update", "second:Update", "third:Update", "late:Update"}));
    EXPECT_EQ(TextsOfFrame(2), TextsOfFrame(1));
}

TEST_F(BehaviourFramesTest, DestroyingAndAddingDuringTheWalkNeitherSkipsNorRepeats)
{
    Make("Killer", "Killer"); // order -1: runs first
    Make("Before", "Plain");
    Make("Victim", "Plain");
    Make("Self", "SelfDestroyer");
    Make("Spawn", "Spawner");
    Make("After", "Plain");
    RunFrames(1);
    // The victim had not run yet: skipped. The self-destroyer's OnDestroy
    // comes within its Update; afterwards its own wrapper no longer reaches
    // a native object ("?"), nothing touches freed memory, and the walk goes
    // on with the next one.
    EXPECT_EQ(TextsOfFrame(1), (std::vector<std::string>{"Killer:Update", "Before:Update", "Self:Update", "Self:OnDestroy",
                                                         "?:after", "Spawn:Update", "After:Update", "Spawn:LateUpdate"}));
    RunFrames(1);
    // The added Plain runs from the next walk on (after the ones listed
    // before it); the spawner disabled itself in its second Update.
    EXPECT_EQ(TextsOfFrame(2),
              (std::vector<std::string>{"Killer:Update", "Before:Update", "Spawn:Update", "After:Update", "Spawn:Update"}));
    RunFrames(1);
    // Spawn now stands for the Plain that was added to that object. It comes after "After" because
    // it was registered last, and the switched-off Spawner no longer contributes a line.
    EXPECT_EQ(TextsOfFrame(3), (std::vector<std::string>{"Killer:Update", "Before:Update", "After:Update", "Spawn:Update"}));
}

TEST_F(BehaviourFramesTest, AScriptDestroyingItsGameObjectInUpdateEndsItsWalkStepAndTheWalkGoesOn)
{
    Make("Before", "Plain");
    // Only the ID is kept, as the object is destroyed in the first frame and its pointer may not
    // be used after that.
    const int doomed = Make("Doomed", "GameObjectDestroyer")->GetInstanceID();
    Make("After", "Plain");
    RunFrames(2);
    EXPECT_EQ(TextsOfFrame(1), (std::vector<std::string>{"Before:Update", "Doomed:Update", "Doomed:OnDestroy", "?:after",
                                                         "After:Update"}));
    EXPECT_EQ(TextsOfFrame(2), (std::vector<std::string>{"Before:Update", "After:Update"}));
    // The lookup by ID shows that the game object itself is gone, not just its script.
    EXPECT_EQ(Object::FindByInstanceID(doomed), nullptr);
}

// The walk calls only behaviours whose game object is active: one switched
// off by an earlier script of the same walk is skipped, and one whose Start
// (run before the frame's first walk) switches its own game object off gets
// no Update.
TEST_F(BehaviourFramesTest, AGameObjectSwitchedOffDuringTheWalkOrByItsStartGetsNoUpdate)
{
    Make("Before", "Plain");
    Make("Switcher", "Deactivator");
    Make("Target", "Plain");
    // Made fourth, yet its lines open frame 1: the pending Start calls are run before the walk
    // over the updates begins.
    Make("Quitter", "StartDeactivator");
    Make("After", "Plain");
    RunFrames(2);
    EXPECT_EQ(TextsOfFrame(1), (std::vector<std::string>{"Quitter:Start", "Quitter:OnDisable", "Before:Update",
                                                         "Switcher:Update", "After:Update"}));
    EXPECT_EQ(TextsOfFrame(2), (std::vector<std::string>{"Before:Update", "Switcher:Update", "After:Update"}));
}

namespace
{
// One exception as the log callback received it, with the test's frame number so that reports can
// be matched to the frame of their throw.
struct ExceptionReport
{
    int frame;
    std::string message;
    std::string stackTrace;
};
// Stands outside the test because the callback is a lambda without captures and has nowhere else
// to put what it receives.
std::vector<ExceptionReport> s_ExceptionReports;
} // namespace

// A thousand movers, every fifth of which throws in each Update: the others
// still move every frame, and each throw is reported once, in its frame, as
// an exception of its behaviour with the trace of the script's Update and
// the file and line of the throw.
TEST_F(BehaviourFramesTest, ThrowingUpdatesAreReportedOnceEachAndTheOthersStillMove)
{
    constexpr int kMovers = 1000;
    constexpr int kFrames = 3;
    std::vector<Transform*> transforms;
    for (int i = 0; i < kMovers; ++i)
    {
        GameObject* mover = Make(("M" + std::to_string(i)).c_str(), nullptr);
        Transform* transform = mover->QueryTransform();
        // Each fifth mover starts at y = 1, and these are the ones expected to throw. The position
        // is set before the script is added. The index in z lets the check below notice a mover
        // whose position was mixed up with another's.
        transform->SetPosition(Vector3f(0.0f, i % 5 == 0 ? 1.0f : 0.0f, float(i)));
        ASSERT_NE(AddComponentByName(*mover, "ThrowingMover"), nullptr);
        transforms.push_back(transform);
    }
    s_ExceptionReports.clear();
    // Installed only around the frames and removed before the checks, so reports from making the
    // objects or from other tests do not enter the count.
    SetManagedLogCallback(
        [](const char* message, const char* stackTrace, int logType) {
            // Ordinary log lines and warnings also come through the callback and are left out.
            if (logType == kLogTypeException)
                s_ExceptionReports.push_back({s_Frame, message, stackTrace});
        },
        false);
    RunFrames(kFrames);
    SetManagedLogCallback(nullptr, false);

    for (int i = 0; i < kMovers; ++i)
    {
        const Vector3f position = transforms[i]->GetPosition();
        // A mover that does not throw advances by 0.01 in each Update, giving 0.03 after three
        // frames. A thrower stays at 0, which shows that its Update was left at the throw each
        // time.
        EXPECT_NEAR(position.x, i % 5 == 0 ? 0.0f : 0.01f * kFrames, 1e-5f) << "M" << i;
        EXPECT_EQ(position.z, float(i));
    }
    for (int frame = 1; frame <= kFrames; ++frame)
    {
        SCOPED_TRACE(frame);
        std::vector<std::string> throwers;
        // Gives M0, M5 and so on up to M995, 200 names in the order of registration. Comparing the
        // complete list proves at once that no thrower was skipped, repeated or moved.
        for (int i = 0; i < kMovers; i += 5)
            throwers.push_back("M" + std::to_string(i) + ":throws");
        EXPECT_EQ(TextsOfFrame(frame), throwers);
        int reports = 0;
        for (const ExceptionReport& report : s_ExceptionReports)
        {
            if (report.frame != frame)
                continue;
            ++reports;
            EXPECT_EQ(report.message, "InvalidOperationException: thrown on purpose");
            EXPECT_NE(report.stackTrace.find("Game.ThrowingMover.Update"), std::string::npos) << report.stackTrace;
            // The script assembly comes with its symbol file: the frame names
            // the throw's source file and line, which the report takes.
            const std::string source = KAVIO_TEST_BEHAVIOUR_SCRIPTS_SOURCE;
            // The 83 is the line of the throw in the script source. Inserting or removing lines
            // above it there means changing the number here and in the check further down.
            EXPECT_NE(report.stackTrace.find("Game.ThrowingMover.Update () (at " + source + ":83)"), std::string::npos)
                << report.stackTrace;
            std::string file;
            int line = 0;
            // The same trace is parsed back into file and line, so the expectations below test the
            // parser and not just the text.
            EXPECT_TRUE(Scripting::FindFileAndLineInStackTrace(report.stackTrace, GetBasePath(), file, line));
            EXPECT_EQ(file, source);
            EXPECT_EQ(line, 83);
        }
        // One report per throw: 1000 / 5 = 200 in each frame.
        EXPECT_EQ(reports, kMovers / 5);
    }
}

TEST_F(BehaviourFramesTest, CoroutinesResumeAsTheirYieldsSay)
{
    Make("R", "Routines");
    RunFrames(1);
    // Frame 1: Start runs every routine's first step before the first Update.
    EXPECT_EQ(TextsOfFrame(1), (std::vector<std::string>{"R:steps 0", "R:named", "R:inner 0", "R:Update", "R:LateUpdate"}));
    RunFrames(1);
    // yield null resumes after the next frame's Update, not in its LateUpdate pass.
    EXPECT_EQ(TextsOfFrame(2), (std::vector<std::string>{"R:Update", "R:steps 1", "R:named", "R:LateUpdate"}));
    RunFrames(1);
    // The inner routine ends; the one waiting for it resumes at once.
    EXPECT_EQ(TextsOfFrame(3),
              (std::vector<std::string>{"R:Update", "R:named", "R:inner end", "R:waiter resumed", "R:LateUpdate"}));
    // WaitForSeconds(1) from frame 2 follows the scaled time.
    float waitStart = 0.0f;
    for (const Line& line : s_Lines)
        if (line.text == "R:steps 1")
            waitStart = line.time;
    // Half speed shows that the wait follows scaled time. It began in frame 2 and frame 3 used up
    // 0.1 s; the remaining 0.9 s takes about 18 frames of 0.05 s, so the 25 frames below leave
    // room.
    GetTimeManagerPtr()->SetTimeScale(0.5f);
    RunFrames(25);
    const int resumed = FirstFrameOf("R:steps 2");
    // Also catches the -1 of a routine that did not resume, before the number is used to find the
    // frame before it.
    ASSERT_GT(resumed, 3);
    for (const Line& line : s_Lines)
    {
        if (line.text == "R:steps 2")
            EXPECT_GE(line.time, waitStart + 1.0f);
        // Together with the check above this pins the wake-up to the first frame at or after the
        // due time, since it would otherwise also pass if the routine resumed late.
        if (line.frame == resumed - 1)
            EXPECT_LT(line.time, waitStart + 1.0f) << "the frame before was not yet due";
    }
    GetTimeManagerPtr()->SetTimeScale(1.0f);
    // Enough frames for the last two steps, of which one waits for a fixed step and the other for
    // the end of a frame.
    RunFrames(3);
    EXPECT_EQ(CountOf("R:steps 3"), 1) << "after a fixed step";
    EXPECT_EQ(CountOf("R:steps 4"), 1) << "at the end of a frame";
    // Stopping by name stops the endless one; the others are done.
    const int named = CountOf("R:named");
    // Makes sure the endless routine was really running, without which the unchanged count after
    // stopping it would prove nothing.
    EXPECT_GT(named, 10);
    FindScriptOf("R")->StopCoroutineByName("Named");
    RunFrames(2);
    EXPECT_EQ(CountOf("R:named"), named);
}

TEST_F(BehaviourFramesTest, StopAllAndDestructionEndCoroutinesWithoutTouchingTheirBehaviour)
{
    Make("R", "Routines");
    Make("S", "Routines");
    RunFrames(1);
    FindScriptOf("R")->StopAllCoroutines();
    RunFrames(3);
    // The single line is the routine's first step, run in frame 1 before the stop; the three
    // frames that followed added none.
    EXPECT_EQ(CountOf("R:named"), 1);
    EXPECT_EQ(CountOf("R:steps 1"), 0);
    // Destroying S while its coroutines wait: their continuations find the
    // behaviour gone and are dropped with their references.
    const int namedOfS = CountOf("S:named");
    // Index 1 is S, the second object made.
    DestroyGameObjectHierarchy(*m_Made[1]);
    RunFrames(3);
    EXPECT_EQ(CountOf("S:named"), namedOfS);
    // Counts the records of both objects: those of R went with the stop and those of S with its
    // destruction.
    EXPECT_EQ(GetDelayedCallManager().GetRecordCount(), 0u);
}

TEST_F(BehaviourFramesTest, InvokeAndInvokeRepeatingRunInTheFirstFrameAtOrAfterTheirTime)
{
    Make("I", "Invoker");
    // The entry at 0 is a filler so that a frame number can be used as the index directly.
    std::vector<float> frameTimes {0.0f};
    for (int i = 0; i < 30; ++i)
    {
        // Steps of 0.07 s do not divide 0.25 or 0.5, so the calls fall due between frames and the
        // rounding up to the next frame becomes visible.
        RunFrames(1, 0.07);
        frameTimes.push_back(GetTimeManagerPtr()->GetCurTime());
    }
    const float start = frameTimes[1]; // Start ran in frame 1's Update
    const int pingFrame = FirstFrameOf("I:Ping");
    ASSERT_GT(pingFrame, 1);
    // These two checks bracket the due time. Counted from Start in frame 1, seven more frames
    // reach 0.49 s and eight reach 0.56 s, so a call due after 0.5 s belongs to frame 9.
    EXPECT_GE(frameTimes[size_t(pingFrame)], start + 0.5f);
    EXPECT_LT(frameTimes[size_t(pingFrame - 1)], start + 0.5f);
    EXPECT_EQ(CountOf("I:Ping"), 1);
    // The repeating one keeps its rate: by frame f, one run per 0.25 s due.
    for (size_t frame = 1; frame < frameTimes.size(); ++frame)
    {
        int expected = 0;
        // Run number k + 1 is due at start + 0.25 (k + 1), not 0.25 after the previous run. At
        // 0.56 s after the start two runs are due, 0.25 and 0.5, and late frames do not push later
        // runs back.
        for (int k = 0; start + 0.25f * float(k + 1) <= frameTimes[frame]; ++k)
            ++expected;
        int ran = 0;
        // Adds 1 for each matching line: the whole condition is a bool that converts to 0 or 1.
        for (const Line& line : s_Lines)
            ran += line.frame <= int(frame) && line.text == "I:Tick";
        EXPECT_EQ(ran, expected) << "frame " << frame;
    }
    EXPECT_EQ(CountOf("I:Gone"), 0) << "not yet due";
    // Merely leaves a request; the script acts on it in one of the following frames, which is why
    // frames are run before the result is checked.
    Game::CallStatic("Invoker", "RequestCancelTick");
    RunFrames(5, 0.07);
    EXPECT_EQ(CountOf("I:tick cancelled"), 1);
    const int ticks = CountOf("I:Tick");
    // Five frames are 0.35 s, longer than the period of 0.25 s, so a repeating call that survived
    // the cancellation would show up in the count.
    RunFrames(5, 0.07);
    EXPECT_EQ(CountOf("I:Tick"), ticks);
    Game::CallStatic("Invoker", "RequestCancelAll");
    RunFrames(20, 0.07);
    EXPECT_EQ(CountOf("I:none pending"), 1);
    EXPECT_EQ(CountOf("I:Gone"), 0) << "cancelled with all";
}

TEST_F(BehaviourFramesTest, ARepeatRateBelowTheMinimumRaisesTheEngineException)
{
    Make("B", "BadRate");
    RunFrames(1);
    // The exact list shows that the call raised an exception the script could catch and trace, and
    // that nothing else was traced.
    EXPECT_EQ(Texts(), (std::vector<std::string>{"B:Invoke repeat rate has to be larger than 0.00001F)"}));
    // The refused call left no record behind.
    EXPECT_EQ(GetDelayedCallManager().GetRecordCount(), 0u);
}

namespace
{
// Delayed-call records made by the test itself: each run or clean-up is a
// line of the frame it came in.
std::vector<std::string> s_CleanedUp;
int s_CancelTarget = 0;

// A delayed call whose user data is the text to trace. It ignores the object and sets the time to
// 0, so tests using it compare order and frames but not times.
void Note(Object*, void* name)
{
    s_Lines.push_back({s_Frame, 0.0f, static_cast<const char*>(name)});
}
// Collected apart from the trace, so a test can tell a record that was run from one that was
// merely cleaned up.
void Cleanup(void* name)
{
    s_CleanedUp.push_back(static_cast<const char*>(name));
}
bool SameText(void* userData, void* name)
{
    // Compares the contents, because equal string literals need not share an address. The
    // comparison is symmetric, so it does not matter which argument comes from the record.
    return std::string(static_cast<const char*>(userData)) == static_cast<const char*>(name);
}
// Schedules "second" (due at once, stage 2) and "third" (the same, not
// before the next frame) while an update runs.
void Chain(Object* object, void* name)
{
    Note(object, name);
    // The literals lose their const only to fit the void pointer of the call; Note reads them and
    // does not write or free them.
    CallDelayed(Note, object, 0.0f, const_cast<char*>("second"), 0.0f, nullptr, 2);
    CallDelayed(Note, object, 0.0f, const_cast<char*>("third"), 0.0f, nullptr, 2 | 8);
}
// Cancels the record named "B" of its object, which the walk visits next.
void CancelNext(Object* object, void* name)
{
    Note(object, name);
    // Runs while the manager is walking its records, so the record removed is the very one the
    // walk would take next.
    GetDelayedCallManager().CancelCallDelayed(object->GetInstanceID(), Note, SameText, const_cast<char*>("B"));
}
} // namespace

TEST_F(BehaviourFramesTest, ACallInsertedDuringAnUpdateWaitsForTheNextOneAndEightWaitsForTheNextFrame)
{
    // Traces "P:Update" in each frame, a mark against which the delayed calls can be placed.
    Make("P", "Plain");
    GameObject* owner = Make("D", nullptr);
    CallDelayed(Chain, owner, 0.0f, const_cast<char*>("first"), 0.0f, nullptr, 2);
    RunFrames(2);
    // "first" after Update; "second" in the LateUpdate pass of the same
    // frame; "third" only in the next frame.
    EXPECT_EQ(TextsOfFrame(1), (std::vector<std::string>{"P:Update", "first", "second"}));
    EXPECT_EQ(TextsOfFrame(2), (std::vector<std::string>{"P:Update", "third"}));

    // Mask 8 with a past due time still waits for the next frame.
    s_Lines.clear();
    CallDelayed(Note, owner, -5.0f, const_cast<char*>("next frame"), 0.0f, nullptr, 2 | 8);
    // Calls the manager directly, without a frame in between, so the record is overdue but its
    // frame has not yet passed.
    GetDelayedCallInterface().Update(2);
    EXPECT_TRUE(Texts().empty());
    RunFrames(1);
    EXPECT_EQ(CountOf("next frame"), 1);
}

TEST_F(BehaviourFramesTest, EqualTimesRunInScheduleOrderAndCancellingTheNextRecordIsSafe)
{
    GameObject* owner = Make("D", nullptr);
    // All four records have the same due time, so only the order of scheduling can decide theirs.
    // A runs first and cancels B.
    CallDelayed(CancelNext, owner, 0.3f, const_cast<char*>("A"), 0.0f, nullptr, 2);
    CallDelayed(Note, owner, 0.3f, const_cast<char*>("B"), 0.0f, Cleanup, 2);
    CallDelayed(Note, owner, 0.3f, const_cast<char*>("C"), 0.0f, nullptr, 2);
    CallDelayed(Note, owner, 0.3f, const_cast<char*>("D"), 0.0f, nullptr, 2);
    // The fixture does not empty this list, so each test that reads it has to do so itself.
    s_CleanedUp.clear();
    RunFrames(5);
    // B is missing while C and D still follow in order: the walk continued past the cancelled
    // record.
    EXPECT_EQ(Texts(), (std::vector<std::string>{"A", "C", "D"}));
    EXPECT_EQ(s_CleanedUp, (std::vector<std::string>{"B"})) << "the cancelled record's clean-up";
}

TEST_F(BehaviourFramesTest, ARecordOfADestroyedObjectIsDroppedWithItsCleanup)
{
    GameObject* owner = Make("D", nullptr);
    CallDelayed(Note, owner, 0.0f, const_cast<char*>("never"), 0.0f, Cleanup, 2);
    s_CleanedUp.clear();
    DestroyGameObjectHierarchy(*owner);
    // The record had been due since before the destruction, so without the check on its object
    // this frame would have run it.
    RunFrames(1);
    EXPECT_TRUE(Texts().empty());
    // The clean-up still receives the user data, so memory held by a record is released even when
    // the call itself does not take place.
    EXPECT_EQ(s_CleanedUp, (std::vector<std::string>{"never"}));
    EXPECT_EQ(GetDelayedCallManager().GetRecordCount(), 0u);
}

TEST_F(BehaviourFramesTest, ARepeatingCallRunsAgainInAnUpdateOnlyWhenItsCopySortsAfterTheWalkPosition)
{
    GameObject* owner = Make("D", nullptr);
    RunFrames(1);
    // Alone: its copy sorts before the walk's end position: once a frame.
    CallDelayed(Note, owner, 0.01f, const_cast<char*>("alone"), 0.03f, nullptr, 2);
    RunFrames(1);
    EXPECT_EQ(CountOf("alone"), 1);
    // Without a comparison function all Note records of this object are cancelled, whatever their
    // text.
    GetDelayedCallManager().CancelCallDelayed(owner->GetInstanceID(), Note, nullptr, nullptr);

    // Between records at +0.02, +0.05 and +0.08 each copy sorts after the
    // position (the next of them): it runs at +0.01, +0.04 and +0.07 (and
    // +0.10 on the float boundary of the frame's 0.1 s).
    s_Lines.clear();
    CallDelayed(Note, owner, 0.01f, const_cast<char*>("fast"), 0.03f, nullptr, 2);
    for (float delay : {0.02f, 0.05f, 0.08f})
        CallDelayed(Note, owner, delay, const_cast<char*>("other"), 0.0f, nullptr, 2);
    RunFrames(1);
    const std::vector<std::string> lines = Texts();
    // The seventh line, at +0.10, depends on float rounding and may be absent, so at least six are
    // required and just the first six are compared.
    ASSERT_GE(lines.size(), 6u);
    // By due time the six are fast 0.01, other 0.02, fast 0.04, other 0.05, fast 0.07 and other
    // 0.08. Each repeat is scheduled 0.03 after the previous one and still finds a later record to
    // run before.
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 6),
              (std::vector<std::string>{"fast", "other", "fast", "other", "fast", "other"}));
    GetDelayedCallManager().CancelCallDelayed(owner->GetInstanceID(), Note, nullptr, nullptr);
    EXPECT_EQ(GetDelayedCallManager().GetRecordCount(), 0u);
}

TEST_F(BehaviourFramesTest, MessagesByNameReachEveryScriptWithThatMethod)
{
    GameObject* gameObject = Make("M", "Receiver");
    AddComponentByName(*gameObject, "Receiver");
    AddComponentByName(*gameObject, "Plain");
    // A switched-off script receives it too.
    FindScriptOf("M")->SetEnabled(false);
    EXPECT_TRUE(Scripting::SendScriptMessage(*gameObject, "Hello", nullptr));
    // Two Receiver scripts give two lines, though one of them is switched off; the Plain has no
    // such method and adds none.
    EXPECT_EQ(Texts(), (std::vector<std::string>{"M:Hello", "M:Hello"}));
    // The result tells whether any script had the method, so a name nobody has gives false.
    EXPECT_FALSE(Scripting::SendScriptMessage(*gameObject, "Absent", nullptr));

    s_Lines.clear();
    MonoDomain* domain = KAVIO_RUNTIME.mono_domain_get();
    int three = 3;
    float almostFour = 3.7f;
    // Value types have to be boxed to be passed as the message's object argument.
    MonoObject* boxedInt = KAVIO_RUNTIME.mono_value_box(domain, KAVIO_RUNTIME.mono_get_int32_class(), &three);
    MonoObject* boxedFloat = KAVIO_RUNTIME.mono_value_box(domain, KAVIO_RUNTIME.mono_get_single_class(), &almostFour);
    EXPECT_TRUE(Scripting::SendScriptMessage(*gameObject, "Take", boxedInt));
    // A float where an int is expected is passed truncated.
    EXPECT_TRUE(Scripting::SendScriptMessage(*gameObject, "Take", boxedFloat));
    EXPECT_TRUE(Scripting::SendScriptMessage(*gameObject, "Named", reinterpret_cast<MonoObject*>(Scripting::StdStringToManaged("by name"))));
    // Each of the three messages reaches both Receivers, hence pairs. The 3.7 becomes 3 and so
    // gives the same text as the boxed int.
    EXPECT_EQ(Texts(), (std::vector<std::string>{"M:Take three", "M:Take three", "M:Take three", "M:Take three", "M:by name",
                                                 "M:by name"}));

    // A message returning an enumerator runs as a coroutine.
    s_Lines.clear();
    FindScriptOf("M")->SetEnabled(true);
    EXPECT_TRUE(Scripting::SendScriptMessage(*gameObject, "Later", nullptr));
    RunFrames(1);
    // Two routines were started, one per Receiver, so both their first step and the step after the
    // frame are counted twice.
    EXPECT_EQ(CountOf("M:Later 0"), 2);
    EXPECT_EQ(CountOf("M:Later 1"), 2);

    // Not to an inactive game object.
    gameObject->SetActive(false);
    EXPECT_FALSE(Scripting::SendScriptMessage(*gameObject, "Hello", nullptr));
}

TEST_F(BehaviourFramesTest, WaitingOnCoroutinesFollowsTheOneWaiterRule)
{
    // Made before the script, because the warning about the second waiter is logged in the very
    // first frame.
    ScopedLogRecorder log;
    Make("W", "Waits");
    RunFrames(1);
    // A routine that ends without yielding runs to its end inside the starting call and gives null
    // instead of a coroutine object, before the first Update.
    EXPECT_EQ(TextsOfFrame(1), (std::vector<std::string>{"W:instant", "W:instant gave null", "W:Update"}));
    EXPECT_TRUE(log.Contains("Another coroutine is already waiting for this coroutine!\nCurrently only one coroutine can "
                             "wait for another coroutine!"));
    RunFrames(2);
    // WaitForSeconds(0) as yield null: after the next frame's Update.
    EXPECT_EQ(TextsOfFrame(2), (std::vector<std::string>{"W:Update", "W:zero resumed"}));
    // The first waiter resumes when the long one ends; the second never.
    EXPECT_EQ(TextsOfFrame(3), (std::vector<std::string>{"W:Update", "W:long end", "W:first resumed"}));
    RunFrames(2);
    EXPECT_EQ(CountOf("W:second resumed"), 0);
    // Yielding a finished coroutine continues in the same step.
    s_Lines.clear();
    ScriptingInvocation invocation(FindScriptOf("W")->FindMethodByName("YieldFinished"));
    // The method is not static, so the script's managed instance has to be set before invoking.
    invocation.m_Object = FindScriptOf("W")->GetInstance();
    invocation.Invoke();
    // No frame is run here; both lines come from the one invocation.
    EXPECT_EQ(Texts(), (std::vector<std::string>{"W:before finished", "W:after finished"}));
}

TEST_F(BehaviourFramesTest, SwitchingOffKeepsCoroutinesAndDeactivatingStopsThem)
{
    GameObject* gameObject = Make("R", "Routines");
    RunFrames(1);
    FindScriptOf("R")->SetEnabled(false);
    RunFrames(2);
    // One line for each of the frames 1 to 3, of which the last two ran with the script off.
    EXPECT_EQ(CountOf("R:named"), 3) << "running while the script is off";
    // Switched on again first, so that what ends the coroutines below can only be the deactivation
    // of the game object.
    FindScriptOf("R")->SetEnabled(true);
    gameObject->SetActive(false);
    RunFrames(2);
    EXPECT_EQ(CountOf("R:named"), 3);
    EXPECT_EQ(GetDelayedCallManager().GetRecordCount(), 0u);
}

TEST_F(BehaviourFramesTest, AScriptWhoseAwakeThrowsIsSwitchedOffAndGetsNothingMore)
{
    ScopedLogRecorder log;
    Make("T", "AwakeThrows");
    RunFrames(2);
    // Neither OnEnable nor Start nor any Update follows the failed Awake, through two whole
    // frames.
    EXPECT_EQ(Texts(), (std::vector<std::string>{"T:Awake"}));
    EXPECT_TRUE(log.Contains("boom"));
    EXPECT_FALSE(FindScriptOf("T")->GetEnabled());
}

// ---- the GUI, rendering and audio hooks, through recording owners ----------------------------

namespace
{
// The GUI's side: the dispatcher's list, the layout states and the state
// around each OnGUI.
struct RecordingGUI : GUIStateInterface
{
    // Holds links to nodes that belong to the behaviours, so it must not go away while a listed
    // behaviour still exists.
    BehaviourList behaviours;
    int made = 0;
    int deleted = 0;
    // Set by a test to choose what the behaviour sees as the current event after its OnGUI.
    int eventType = 0;
    std::vector<std::string> calls;
    // The recorder is the installed owner for exactly as long as it lives, so a test makes it
    // before the scripts that should register with it.
    RecordingGUI() { SetGUIStateInterface(this); }
    ~RecordingGUI() override { SetGUIStateInterface(nullptr); }
    void AddGUIBehaviour(BehaviourListNode& node) override { behaviours.PushBack(node); }
    // The state is a heap-allocated serial number, so a call recorded as "begin 1" tells which
    // state was handed back.
    void* CreateBehaviourGUIState() override { return new int(++made); }
    void DeleteBehaviourGUIState(void* state) override
    {
        ++deleted;
        delete static_cast<int*>(state);
    }
    void BeginBehaviourGUI(void* state) override { calls.push_back("begin " + std::to_string(*static_cast<int*>(state))); }
    void EndBehaviourGUI() override { calls.push_back("end"); }
    void EndBehaviourGUIAfterException() override { calls.push_back("end after exception"); }
    int GetCurrentEventType() const override { return eventType; }
};

struct RecordingCamera : CameraInterface
{
    BehaviourList renderObjects;
    std::vector<std::pair<GameObject*, CameraImageFilter>> filters;
    RecordingCamera() { SetCameraInterface(this); }
    ~RecordingCamera() override { SetCameraInterface(nullptr); }
    // Behaviours with OnRenderObject are kept in a list of their own, separate from the image
    // filters.
    void AddRenderObjectBehaviour(BehaviourListNode& node) override { renderObjects.PushBack(node); }
    void AddImageFilter(GameObject& gameObject, const CameraImageFilter& filter) override
    {
        filters.push_back({&gameObject, filter});
    }
    void RemoveImageFilter(GameObject& gameObject, const CameraImageFilter& filter) override
    {
        // An entry goes when object, behaviour and callback all agree; the two flags of the filter
        // are not compared.
        std::erase_if(filters, [&](const auto& entry) {
            return entry.first == &gameObject && entry.second.behaviour == filter.behaviour &&
                   entry.second.callback == filter.callback;
        });
    }
};

struct RecordingAudio : AudioInterface
{
    struct Filter : AudioCustomFilter
    {
        // The filter is deleted by its behaviour, not by the recorder, so it reports through a
        // pointer to the recorder's counter. The recorder therefore has to outlive its filters,
        // which is why the test destroys its objects before returning.
        int* deleted = nullptr;
        ~Filter() override { ++*deleted; }
    };
    std::vector<MonoBehaviour*> owners;
    int deleted = 0;
    std::vector<std::pair<void*, bool>> bypasses;
    RecordingAudio() { SetAudioInterface(this); }
    ~RecordingAudio() override { SetAudioInterface(nullptr); }
    AudioCustomFilter* CreateAudioCustomFilter(MonoBehaviour* behaviour) override
    {
        owners.push_back(behaviour);
        Filter* filter = new Filter;
        filter->deleted = &deleted;
        return filter;
    }
    // The filter stands for its DSP.
    void* GetOrCreateDSPFromCustomFilter(AudioCustomFilter* filter) override { return filter; }
    void* GetDSPFromAudioCustomFilter(AudioCustomFilter* filter) override { return filter; }
    void SetBypassOnDSP(void* dsp, bool bypass) override { bypasses.push_back({dsp, bypass}); }
};

// Reads a static field of the managed GUIUtility class. The runtime copies the field straight into
// the int, so this is usable only for 32-bit fields.
int GUIUtilityStatic(const char* name)
{
    MonoClass* utility = Scripting::GetEngineClass("GUIUtility");
    MonoClassField* field = KAVIO_RUNTIME.mono_class_get_field_from_name(utility, name);
    int value = -1;
    KAVIO_RUNTIME.mono_field_static_get_value(KAVIO_RUNTIME.mono_class_vtable(KAVIO_RUNTIME.mono_domain_get(), utility),
                                             field, &value);
    return value;
}

// Returns the owner of the first node, or null for an empty list, which suffices where one
// behaviour is expected.
MonoBehaviour* OwnerOf(BehaviourList& list)
{
    return list.Front() ? static_cast<MonoBehaviour*>(list.Front()->GetOwner()) : nullptr;
}
} // namespace

TEST_F(BehaviourFramesTest, OnGUIRunsAfterStartBetweenBeginGUIAndEndGUIWithItsOwnLayoutState)
{
    // Local to the test, so it is gone before the fixture's TearDown; the objects have to be
    // destroyed explicitly at the end of the body.
    RecordingGUI gui;
    GameObject* user = Make("G", "GUIUser");
    Make("P", "Plain");
    ASSERT_EQ(gui.behaviours.Count(), 1) << "only a script with OnGUI joins the dispatcher's list";
    MonoBehaviour* behaviour = OwnerOf(gui.behaviours);
    ASSERT_EQ(behaviour, FindScriptOf("G"));
    s_Lines.clear();

    EXPECT_FALSE(behaviour->DoGUI(1, 2)) << "the event was not used";
    // No frame has run yet, so the GUI pass itself has to send the outstanding Start before OnGUI.
    EXPECT_EQ(Texts(), (std::vector<std::string>{"G:Start", "G:OnGUI"}));
    EXPECT_EQ(gui.calls, (std::vector<std::string>{"begin 1", "end"}));
    // The second argument of DoGUI arrives here as the skin mode, 2 in this call.
    EXPECT_EQ(GUIUtilityStatic("s_SkinMode"), 2);
    EXPECT_EQ(GUIUtilityStatic("s_OwnerInstanceID"), behaviour->GetInstanceID());
    EXPECT_EQ(GUIUtilityStatic("s_Depth"), 0) << "EndGUI closed what BeginGUI opened";

    gui.eventType = GUIStateInterface::kGUIEventUsed;
    // The result follows the event type found after OnGUI: used gives true, where the call above
    // with type 0 gave false.
    EXPECT_TRUE(behaviour->DoGUI(0, 0));
    EXPECT_EQ(gui.made, 1) << "the layout state is made once";
    EXPECT_EQ(CountOf("G:Start"), 1);
    EXPECT_EQ(CountOf("G:OnGUI"), 2);

    EXPECT_FALSE(FindScriptOf("P")->DoGUI(0, 0)) << "no OnGUI";
    // A script without OnGUI returns early and is not given a layout state either.
    EXPECT_EQ(gui.made, 1);
    behaviour->SetEnabled(false);
    // Membership of the list follows the enabled flag in both directions.
    EXPECT_EQ(gui.behaviours.Count(), 0);
    behaviour->SetEnabled(true);
    EXPECT_EQ(gui.behaviours.Count(), 1);
    DestroyGameObjectHierarchy(*user);
    EXPECT_EQ(gui.behaviours.Count(), 0);
    EXPECT_EQ(gui.deleted, 1) << "the behaviour frees its layout state";
    DestroyMade();
}

TEST_F(BehaviourFramesTest, AnExceptionInOnGUIEndsThePassAndIsReportedUnlessItIsTheGUIsOwnExit)
{
    RecordingGUI gui;
    // With a used event a normal pass returns true, so the false expected from the throwing script
    // can only come from the exception.
    gui.eventType = GUIStateInterface::kGUIEventUsed;
    Make("T", "GUIThrows");
    Make("X", "GUIExits");
    ScopedLogRecorder log;
    EXPECT_FALSE(FindScriptOf("T")->DoGUI(1, 0));
    EXPECT_TRUE(log.Contains("gui fault"));
    EXPECT_EQ(gui.calls, (std::vector<std::string>{"begin 1", "end after exception"}))
        << "the GUI state is restored, its clips dropped";
    EXPECT_EQ(GUIUtilityStatic("s_Depth"), 0) << "EndGUIFromException closed the pass";

    // Remembered so that the next pass can be shown to add nothing to the log.
    const size_t entries = log.Entries().size();
    EXPECT_TRUE(FindScriptOf("X")->DoGUI(1, 0)) << "the GUI's own exit ends the pass normally";
    EXPECT_EQ(log.Entries().size(), entries) << "and is not reported";
    EXPECT_EQ(GUIUtilityStatic("s_Depth"), 0);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"T:OnGUI", "X:OnGUI"}));
    DestroyMade();
}

TEST_F(BehaviourFramesTest, RenderHooksReachTheScriptThroughTheCameraAfterStart)
{
    RecordingCamera camera;
    GameObject* hooked = Make("R", "RenderHooks");
    GameObject* source = Make("Src", nullptr);
    GameObject* destination = Make("Dst", nullptr);
    MonoBehaviour* behaviour = FindScriptOf("R");
    ASSERT_EQ(camera.filters.size(), 1u);
    EXPECT_EQ(camera.filters[0].first, hooked);
    // A copy, since switching the behaviour off later erases the entry from the recorder's list.
    const CameraImageFilter filter = camera.filters[0].second;
    EXPECT_EQ(filter.behaviour, behaviour);
    EXPECT_TRUE(filter.opaque);
    EXPECT_FALSE(filter.transformsToLDR);
    ASSERT_EQ(OwnerOf(camera.renderObjects), behaviour);
    s_Lines.clear();

    // Called before any frame has run, so this first hook has to send Start. The null objects of
    // the second call must reach the script as null rather than stop the call.
    filter.callback(behaviour, source, destination);
    filter.callback(behaviour, nullptr, nullptr);
    OwnerOf(camera.renderObjects)->CallOnRenderObject();
    RunFrames(1);
    // Start stands once at the front and is not sent again by the frame that follows the hooks.
    EXPECT_EQ(Texts("R:"), (std::vector<std::string>{"R:Start", "R:OnRenderImage Src Dst", "R:OnRenderImage null null",
                                                     "R:OnRenderObject", "R:Update"}));

    behaviour->SetEnabled(false);
    EXPECT_TRUE(camera.filters.empty());
    EXPECT_EQ(camera.renderObjects.Count(), 0);

    Make("L", "LDRImageEffect");
    ASSERT_EQ(camera.filters.size(), 1u);
    EXPECT_TRUE(camera.filters[0].second.transformsToLDR);
    EXPECT_FALSE(camera.filters[0].second.opaque);
    EXPECT_EQ(camera.renderObjects.Count(), 0) << "no OnRenderObject";
    ScopedLogRecorder log;
    // The exception of the script must not leave the callback, which is called from native code;
    // it shows up in the log instead.
    camera.filters[0].second.callback(camera.filters[0].second.behaviour, nullptr, nullptr);
    EXPECT_TRUE(log.Contains("image fault"));

    // A behaviour whose instance an assembly reload released still takes its
    // filter off the camera, which would otherwise call a freed behaviour.
    MonoBehaviour* released = FindScriptOf("L");
    // Leaves the native behaviour without its managed instance, so removing the filter cannot
    // depend on asking the instance which methods it has.
    released->ReleaseMonoInstance();
    released->SetEnabled(false);
    EXPECT_TRUE(camera.filters.empty());
    DestroyMade();
}

TEST_F(BehaviourFramesTest, AScriptWithOnAudioFilterReadGetsAFilterThatFollowsItsEnabledFlag)
{
    RecordingAudio audio;
    GameObject* hooked = Make("A", "AudioHook");
    Make("P", "Plain");
    Make("Off", "AudioHook", false);
    MonoBehaviour* behaviour = FindScriptOf("A");
    // Of the three scripts, Plain lacks the method and the one on Off has not been enabled, which
    // leaves a single filter.
    ASSERT_EQ(audio.owners, (std::vector<MonoBehaviour*>{behaviour})) << "made on enabling, for the active one only";
    void* dsp = behaviour->GetAudioFilter();
    ASSERT_NE(dsp, nullptr);
    EXPECT_EQ(audio.bypasses, (std::vector<std::pair<void*, bool>>{{dsp, false}}));
    EXPECT_EQ(FindScriptOf("Off")->GetOrCreateAudioFilter(), nullptr) << "inactive game object";
    EXPECT_EQ(FindScriptOf("P")->GetOrCreateAudioFilter(), nullptr) << "no OnAudioFilterRead";
    EXPECT_EQ(audio.owners.size(), 1u);

    MonoArray* samples = Scripting::NewArray(KAVIO_RUNTIME.mono_get_single_class(), 4);
    // Points into the managed array itself, so what the script writes can be read back through the
    // same pointer.
    float* values = static_cast<float*>(Scripting::GetArrayElementAddress(samples, sizeof(float), 0));
    for (int i = 0; i < 4; ++i)
        values[i] = float(i + 1);
    EXPECT_TRUE(behaviour->CallOnAudioFilterRead(samples, 2));
    // The script turns each sample x into 2x + 2, for example 3 into 8, and does so in place.
    EXPECT_EQ(std::vector<float>(values, values + 4), (std::vector<float>{4.0f, 6.0f, 8.0f, 10.0f}));
    EXPECT_FALSE(FindScriptOf("P")->CallOnAudioFilterRead(samples, 2));
    // The refused call left the samples as the previous one had made them.
    EXPECT_EQ(values[0], 4.0f);

    behaviour->SetEnabled(false);
    // Switching off does not delete the filter: the same DSP is bypassed, and switching on lifts
    // the bypass again.
    EXPECT_EQ(audio.bypasses.back(), (std::pair<void*, bool>{dsp, true}));
    behaviour->SetEnabled(true);
    EXPECT_EQ(audio.bypasses.back(), (std::pair<void*, bool>{dsp, false}));
    EXPECT_EQ(audio.owners.size(), 1u) << "one filter per behaviour";

    Make("T", "AudioThrows");
    ScopedLogRecorder log;
    EXPECT_FALSE(FindScriptOf("T")->CallOnAudioFilterRead(samples, 1)) << "the output keeps the input";
    EXPECT_TRUE(log.Contains("audio fault"));

    DestroyGameObjectHierarchy(*hooked);
    // Counts the filter of A alone; the one of T lives until DestroyMade.
    EXPECT_EQ(audio.deleted, 1) << "the behaviour deletes its filter";
    DestroyMade();
}

TEST_F(BehaviourFramesTest, AnAnimatedEnabledFlagSwitchesTheScriptBeyondAThousandthEitherSideOfZero)
{
    const MonoBehaviourAnimationBinding* binding = GetMonoBehaviourAnimationBinding();
    ASSERT_NE(binding, nullptr) << "made at the class set-up";
    EXPECT_EQ(MonoBehaviourAnimationBinding::kClassID, 114);
    EXPECT_EQ(MonoBehaviourAnimationBinding::kBindingType, 24);
    EXPECT_EQ(binding->BindValue(), 100001);
    // The name is matched exactly, including its capital letter, and just for curves of numbers.
    EXPECT_TRUE(binding->GenerateBinding("m_Enabled", false));
    EXPECT_FALSE(binding->GenerateBinding("m_Enabled", true)) << "not for object-reference curves";
    EXPECT_FALSE(binding->GenerateBinding("m_enabled", false));
    EXPECT_EQ(binding->SerializedPropertyPathToCurveAttribute(), "");
    EXPECT_EQ(binding->CurveAttributeToSerializedPath(), "");

    Make("A", "Lifecycle");
    MonoBehaviour* behaviour = FindScriptOf("A");
    EXPECT_EQ(binding->GetFloatValue(*behaviour), 1.0f);
    const struct
    {
        // The limit itself still counts as off: 0.001 switches off and 0.0011 on, with the same
        // rule for negative values.
        float value;
        bool enabled;
    } cases[] = {{0.0f, false}, {0.0011f, true}, {0.001f, false}, {-0.0011f, true}, {-0.001f, false}, {1.0f, true}};
    // The cases alternate between off and on, starting from an enabled script, so each one is a
    // real change. Reordering or adding cases changes the message counts expected below.
    for (const auto& c : cases)
    {
        binding->SetFloatValue(*behaviour, c.value);
        EXPECT_EQ(behaviour->GetEnabled(), c.enabled) << c.value;
        // Reading gives back the flag as 0 or 1, not the curve's value: after writing 0.0011 the
        // result is 1.
        EXPECT_EQ(binding->GetFloatValue(*behaviour), c.enabled ? 1.0f : 0.0f);
    }
    EXPECT_EQ(CountOf("A:OnDisable"), 3) << "through SetEnabled";
    EXPECT_EQ(CountOf("A:OnEnable"), 4) << "at adding and three times by the curve";
}
