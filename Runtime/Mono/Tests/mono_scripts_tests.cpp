// The script classes over a runtime started once for this process, from a
// data folder whose "Managed" holds the engine assembly and a game assembly
// compiled from C# test scripts, and whose "mainData" (written by the
// project's data-folder writer) holds the MonoManager and MonoScripts:
// the assemblies load when the global managers load, every script resolves
// its class, and the caches, wrappers and invocations work on the classes
// of the game assembly.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <condition_variable>
#include <mutex>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "PlatformLayers/Linux/FileSystem.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/GameManager.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Objects/ClassStartup.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingComponentQueries.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingLayout.h"
#include "Runtime/Mono/ScriptingRuntimeLoader.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Mono/Tests/ScriptingClassStartupForTests.h"
#include "Runtime/Mono/Tests/ScriptingTestSupport.h"
#include "Runtime/Serialize/Loading/GameManagerLoading.h"
#include "Runtime/Serialize/Loading/LoadingClassStartup.h"
#include "Runtime/Serialize/Loading/PersistentManager.h"
#include "Runtime/Serialize/Tests/SerializeTestUtilities.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tools/DataFolderWriter/DataFolderWriter.h"

namespace
{
// Shared state of the whole test program. The environment below fills it once before the first
// test, and the tests only read it, so a test that wrote to it would change what the later ones
// see.
std::string s_DataFolder;
std::string s_LogPath;
bool s_Loaded = false;
// The placeholder text is not empty on purpose: the load call overwrites it with its own answer,
// and the fixture accepts only an empty string. A set-up that ended before the load therefore
// cannot pass as a load without errors.
std::string s_LoadError = "not run";
// Copied out of a recorder that lives only during the load of the global managers. Reports from
// that load can be checked by a test that runs much later, without those of other tests mixed in.
std::vector<ScopedLogRecorder::Entry> s_LoadEntries;
// Must stay above kScripts: that table copies it during dynamic initialization, which runs from
// top to bottom within one source file. Placed below, it would still be unconstructed when the
// table is built.
const std::string kLongName(5000, 'L');

struct ScriptDescription
{
    std::string className;
    std::string nameSpace;
    std::string assembly;
};
// The position in this table is the index that ResolveScript and the expected results of the tests
// use, so new rows belong at the end or the indices must be changed with them. Rows 0, 3, 5 and 6
// share the class name Mover and differ only in namespace or assembly, which forces a lookup to
// compare the three names together.
const ScriptDescription kScripts[] = {
    {"Mover", "Game", "GameScripts.dll"},
    {"Walker", "Game", "GameScripts.dll"},
    {"Gone", "Game", "GameScripts.dll"},
    {"Mover", "Game", "Absent.dll"},
    {"\x01\xff<bad>", "Game", "GameScripts.dll"},
    {"Mover", kLongName, "GameScripts.dll"},
    {"Mover", "Game", kLongName + ".dll"},
    {"Object", "KavioEngine", "KavioEngine.dll"},
};
// Derived from the table, here 8, so the size check on the manager's script set and the length of
// the expected array follow when a row is added.
constexpr int kScriptCount = int(sizeof(kScripts) / sizeof(kScripts[0]));

// Returns the log from the opening of the file up to now, not just the part of the current test. A
// test that wants its own lines has to search from a later position or look for text that only it
// can cause.
std::string LogText()
{
    // Flushed before the file is read, so that lines still waiting in the stdout buffer are not
    // absent from the text when stdout feeds the log.
    std::fflush(stdout);
    std::string text;
    ReadStringFromFile(text, s_LogPath);
    return text;
}

// Counts entries, not occurrences: an entry that holds the fragment twice adds 1, because the
// comparison yields a bool. An empty fragment would match each entry. A short fragment gives a
// total over several messages, which the tests use to show that there are no further reports
// beside the ones they name.
int CountEntries(const std::vector<ScopedLogRecorder::Entry>& entries, const std::string& fragment)
{
    int count = 0;
    for (const ScopedLogRecorder::Entry& entry : entries)
        count += entry.text.find(fragment) != std::string::npos;
    return count;
}

// Reports holding the text (a report's line carries more than the message).
int Logged(const ScopedLogRecorder& log, const std::string& fragment)
{
    return CountEntries(log.Entries(), fragment);
}

// "mainData" by the project's data-folder writer: the global managers, the
// MonoManager naming the assemblies, and the scripts.
void WriteMainData(const std::string& folder)
{
    DataFolderDescription description;
    description.builtinResources = false;
    SceneDescription scene;
    scene.scenePath = "mainData";
    description.scenes.push_back(scene);
    // The order gives each assembly its index in the manager: 0 is the engine, 1 the editor, 2 the
    // game assembly, 3 the one with no file and 4 the one with unusable content. The tests ask for
    // images by these numbers, so an entry put in the middle would shift them.
    description.scriptAssemblyNames = {"KavioEngine.dll", "KavioEditor.dll", "GameScripts.dll", "Absent.dll", "Broken.dll"};
    for (const ScriptDescription& script : kScripts)
        description.scripts.push_back({script.className, script.nameSpace, script.assembly, 0});
    // Ends the process instead of recording a test failure, because without mainData there is
    // nothing the tests could run on.
    if (!WriteDataFolder(folder, description))
        std::abort();
}

// Brings the engine and the runtime up once for the process and takes them down after the last
// test. The steps of SetUp depend on each other: folder, data, classes, internal calls, log,
// runtime, and last the global managers, whose load needs everything before it.
class ScriptClassesEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        ResetEngineStateForTests();
        s_DataFolder = MakeScriptingDataFolder("ScriptClasses_Data", false, {"GameScripts.dll"});
        // A game assembly that is present but no assembly at all.
        const char garbage[] = "MZ not an assembly";
        // The size includes the terminating zero, so 19 bytes are written. The file exists and can
        // be opened, which makes its failure a different case from Absent.dll, for which there is
        // no file.
        WriteBytesToFile(garbage, int(sizeof(garbage)), s_DataFolder + "/Managed/Broken.dll");

        // Written while no engine runs: the writer brings its own classes up.
        WriteMainData(s_DataFolder);
        // Has to follow WriteMainData, which brings up classes of its own, and to precede the
        // load, which creates objects of the classes registered here.
        RunScriptingClassStartupForTests();

        // What the engine API's binding units bind in the player.
        AddInternalCallRegistration("KavioEngine.TextAsset::get_text", reinterpret_cast<const void*>(&TextAsset_Get_Text));
        AddInternalCallRegistration("KavioEngine.TextAsset::get_bytes", reinterpret_cast<const void*>(&TextAsset_Get_Bytes));
        AddInternalCallRegistration("KavioEngine.Coroutine::ReleaseCoroutine",
                                    reinterpret_cast<const void*>(&ReleaseCoroutineFromManaged));
        s_LogPath = s_DataFolder + "/player.log";
        // The log is opened before the runtime and the assemblies load, because tests look for
        // lines written during that load.
        SetLogFileName(s_LogPath);
        OpenLogFile();
        const ScriptingRuntimeFolders folders = GetScriptingRuntimeFolders(s_DataFolder);
        s_Loaded = LoadScriptingRuntime(folders.assemblyFolders, folders.configFolder, folders.libraryPath, nullptr, 0);
        // Leaves s_Loaded false, so each test fails in its fixture with that as the cause and
        // TearDown does not stop a runtime that was not started.
        if (!s_Loaded)
            return;

        SetBasePath(s_DataFolder);
        // The persistent manager must exist and know the base folder before the next load, which
        // is given only the bare file name "mainData".
        CreatePersistentObjectManager();
        GetPersistentObjectManager()->SetBaseFolder(s_DataFolder);
        // Allocated by hand so that its lifetime covers exactly the one call: it records from here
        // until the delete, and its entries are copied before it goes.
        ScopedLogRecorder* recorder = new ScopedLogRecorder;
        s_LoadError = PlayerLoadGlobalManagers("mainData");
        s_LoadEntries = recorder->Entries();
        delete recorder;
    }

    void TearDown() override
    {
        if (!s_Loaded)
            return;
        // The managers and every object go before the runtime stops.
        ResetEngineStateForTests();
        ShutdownScriptingRuntime();
        UnloadScriptingRuntime();
    }
};

// The variable exists only so that the registration runs during static initialization, ahead of
// the test run. GoogleTest takes ownership of the environment and deletes it, so nothing here may
// do so.
const auto* const s_Environment = ::testing::AddGlobalTestEnvironment(new ScriptClassesEnvironment);

// Looks a class of the test scripts up by its metadata name, so a generic class needs its arity
// suffix, as in GenericScript`1. The registry answers null for an unknown name, which a caller has
// to check before using the class.
MonoClass* GameClass(const char* name)
{
    return GetMonoManager().GetScriptingTypeRegistry().GetClass("GameScripts.dll", "Game", name);
}

// The script written for kScripts[index].
MonoScript* ResolveScript(int index)
{
    // Searches by the three names together. Rows 0 and 3 are both Game.Mover, and only the
    // assembly name tells which of the two scripts is meant.
    const ScriptDescription& script = kScripts[index];
    return GetMonoManager().FindMonoScriptByIdentity(script.className, script.nameSpace, script.assembly);
}

// A static method of Game.Calls with one object argument, answering a string.
std::string CallWithObject(const char* method, MonoObject* argument)
{
    ScriptingInvocation invocation("GameScripts.dll", "Game", "Calls", method);
    invocation.AddObject(argument);
    // Not fatal: a failed check marks the test and the call is still attempted. The method name is
    // printed because several tests share this helper and would otherwise fail at the same line.
    EXPECT_TRUE(invocation.Check()) << method;
    // The cast is valid only for methods that return a string. Invoke hands back an untyped
    // object, and nothing here looks at its class before it is read as text.
    return Scripting::ManagedStringToStdString(reinterpret_cast<MonoString*>(invocation.Invoke()));
}

// Fits static fields of a reference type only. The runtime writes the field's value to the address
// given, and here that is room for one object pointer; a bool or int field needs a variable of its
// own, as in the test of the initialized flag. The field must exist in the class.
MonoObject* StaticField(MonoClass* klass, const char* name)
{
    MonoClassField* field = KAVIO_RUNTIME.mono_class_get_field_from_name(klass, name);
    MonoObject* value = nullptr;
    KAVIO_RUNTIME.mono_field_static_get_value(KAVIO_RUNTIME.mono_class_vtable(KAVIO_RUNTIME.mono_domain_get(), klass), field,
                                             &value);
    return value;
}

// Guards each test: a fatal failure in SetUp makes GoogleTest skip the test body, so the bodies
// can call GetMonoManager without checking for a manager. Tests that put another manager in the
// slot must put the original back, or the following tests would run against the wrong one.
class ScriptClassesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(s_Loaded);
        ASSERT_EQ(s_LoadError, "");
        ASSERT_NE(GetMonoManagerPtr(), nullptr);
    }
};
} // namespace

// ---- the assemblies and the scripts of the data folder ------------------------------------

TEST_F(ScriptClassesTest, TheGlobalManagersLoadTheAssembliesIntoTheRootDomain)
{
    MonoManager& manager = GetMonoManager();
    EXPECT_EQ(GetGameManagerAt(kMonoManagerSlot), &manager);
    EXPECT_GT(manager.GetInstanceID(), 0) << "read from mainData";

    const std::string log = LogText();
    // The log speaks of a child domain, yet the last check of this test shows that the current
    // domain is the root domain. The wording of the line says nothing about the domain really in
    // use.
    EXPECT_NE(log.find("Begin MonoManager ReloadAssembly\n"), std::string::npos);
    EXPECT_NE(log.find("Loading " + s_DataFolder + "/Managed/KavioEngine.dll into Kavio Child Domain\n"), std::string::npos);
    EXPECT_NE(log.find("Loading " + s_DataFolder + "/Managed/GameScripts.dll into Kavio Child Domain\n"), std::string::npos);
    EXPECT_NE(log.find("- Completed reload, in "), std::string::npos);
    EXPECT_EQ(log.find("KavioEditor.dll"), std::string::npos) << "the editor assembly is never loaded";
    // The absent one and the broken one are reported (both by name), and the
    // others still load.
    EXPECT_EQ(CountEntries(s_LoadEntries, "Loading script assembly \"Managed/Absent.dll\" failed!"), 1);
    EXPECT_EQ(CountEntries(s_LoadEntries, "Loading script assembly \"Managed/Broken.dll\" failed!"), 1);
    // The shorter fragment counts the failures of any assembly. Two in total, with one each for
    // Absent.dll and Broken.dll above, proves that neither the engine nor the game assembly was
    // reported.
    EXPECT_EQ(CountEntries(s_LoadEntries, "Loading script assembly"), 2);
    EXPECT_EQ(CountEntries(s_LoadEntries, "Unable to find type"), 0);
    EXPECT_EQ(CountEntries(s_LoadEntries, "FindAllDerivedObjects"), 0);

    EXPECT_NE(manager.GetAssemblyImage(MonoManager::kEngineAssembly), nullptr);
    EXPECT_EQ(manager.GetAssemblyImage(MonoManager::kEditorAssembly), nullptr);
    MonoImage* game = manager.GetAssemblyImage(2);
    ASSERT_NE(game, nullptr);
    // Image and index are each other's inverse for a loaded assembly. For null the search stops at
    // the first entry without an image, which is the editor's at 1, ahead of the empty entries 3
    // and 4.
    EXPECT_EQ(manager.GetAssemblyIndexFromImage(game), 2);
    EXPECT_EQ(manager.GetAssemblyImage(3), nullptr);
    EXPECT_EQ(manager.GetAssemblyImage(4), nullptr);
    EXPECT_EQ(manager.GetAssemblyIndexFromImage(nullptr), 1) << "the first empty entry";
    EXPECT_EQ(KAVIO_RUNTIME.mono_domain_get(), KAVIO_RUNTIME.mono_get_root_domain());
}

TEST_F(ScriptClassesTest, TheEngineAssemblyIsInitializedAndGivenTheDataFolder)
{
    MonoClass* initializer = Scripting::GetEngineClass("ClassLibraryInitializer");
    MonoObject* initialized = nullptr;
    MonoClassField* flag = KAVIO_RUNTIME.mono_class_get_field_from_name(initializer, "initialized");
    // A managed bool fills one byte while mono_bool is wider, so the variable starts at 0 and only
    // its low byte is compared. StaticField cannot be used here because the field holds a value,
    // not an object.
    mono_bool value = 0;
    KAVIO_RUNTIME.mono_field_static_get_value(
        KAVIO_RUNTIME.mono_class_vtable(KAVIO_RUNTIME.mono_domain_get(), initializer), flag, &value);
    EXPECT_EQ(value & 0xff, 1);
    (void)initialized;

    // The engine assembly receives the folder with a trailing separator and with backslashes: a
    // data folder "/tmp/X" is expected as "\tmp\X\". The slash is added before the replacement so
    // that it is turned as well.
    std::string expected = s_DataFolder + "/";
    std::replace(expected.begin(), expected.end(), '/', '\\');
    MonoObject* folder = StaticField(Scripting::GetEngineClass("StackTraceUtility"), "s_ProjectFolder");
    EXPECT_EQ(Scripting::ManagedStringToStdString(reinterpret_cast<MonoString*>(folder)), expected);
}

TEST_F(ScriptClassesTest, EveryScriptOfTheDataNamesItsClass)
{
    // Scripts other tests made and destroyed leave the set on a search.
    EXPECT_EQ(GetMonoManager().FindMonoScriptByClassName("NoSuchClass"), nullptr);
    // The search on the line above is needed for its side effect: it drops entries whose script is
    // destroyed. Without it the size could exceed the 8 scripts of the data when other tests ran
    // first.
    ASSERT_EQ(int(GetMonoManager().GetScripts().size()), kScriptCount);
    struct Expected
    {
        const char* className; // null: no class
        int scriptType;
    };
    // One row per entry of kScripts. Rows 2 to 6 fail for different reasons (unknown class, absent
    // assembly, odd characters, overlong namespace, overlong assembly) and end alike, with no
    // class and -7. The last row has a class that was found but is no behaviour, so it keeps the
    // class and gets -2.
    const Expected expected[kScriptCount] = {
        {"Mover", 0}, {"Walker", 0}, {nullptr, -7}, {nullptr, -7}, {nullptr, -7}, {nullptr, -7}, {nullptr, -7},
        {"Object", -2},
    };
    for (int i = 0; i < kScriptCount; ++i)
    {
        MonoScript* script = ResolveScript(i);
        // Fatal, since the next lines use the script. It also shows that a script whose class
        // could not be resolved is still an object that can be found by its names.
        ASSERT_NE(script, nullptr) << i;
        EXPECT_EQ(script->GetScriptClassName(), kScripts[i].className) << i;
        if (expected[i].className)
        {
            ASSERT_NE(script->GetClass(), nullptr) << i;
            EXPECT_STREQ(KAVIO_RUNTIME.mono_class_get_name(script->GetClass()), expected[i].className);
        }
        else
            EXPECT_EQ(script->GetClass(), nullptr) << i;
        EXPECT_EQ(script->GetScriptType(), expected[i].scriptType) << i;
    }
    // A missing class leaves a script whose behaviours report it.
    EXPECT_EQ(GetScriptTypeMessage(ResolveScript(2)->GetScriptType(), "Gone"),
              "The referenced script on this Behaviour is missing!");
    // An empty class name is replaced by 'Unknown' in the message, so the report stays readable
    // for a script without a name.
    EXPECT_EQ(GetScriptTypeMessage(-2, ""), "The class named 'Unknown' is not derived from MonoBehaviour or ScriptableObject!");

    MonoManager& manager = GetMonoManager();
    EXPECT_EQ(manager.FindMonoScriptForClass(GameClass("Walker")), ResolveScript(1));
    EXPECT_EQ(manager.FindMonoScriptByClassName("Walker"), ResolveScript(1));
    EXPECT_EQ(manager.FindMonoScriptByIdentity("Mover", "Game", "Absent.dll"), ResolveScript(3));
    // The class and the assembly match a script here and the namespace does not, which is enough
    // for no result.
    EXPECT_EQ(manager.FindMonoScriptByIdentity("Mover", "Other", "Absent.dll"), nullptr);
}

TEST_F(ScriptClassesTest, FindScriptClassByAssemblyNameOrByAnAssemblyTheRuntimeLoaded)
{
    MonoManager& manager = GetMonoManager();
    EXPECT_NE(manager.FindScriptClass("Mover", "Game", "GameScripts.dll"), nullptr);
    // The class exists in the game assembly, but only the assembly asked for is searched.
    EXPECT_EQ(manager.FindScriptClass("Mover", "Game", "KavioEngine.dll"), nullptr);
    // The core library is not among the manager's assembly names, so these lookups must reach an
    // assembly that the runtime itself loaded. The name works with and without its extension.
    for (const char* corlib : {"mscorlib.dll", "mscorlib"})
        EXPECT_NE(manager.FindScriptClass("String", "System", corlib), nullptr) << corlib;
    EXPECT_EQ(manager.FindScriptClass("String", "System", "NotLoaded.dll"), nullptr);
}

TEST_F(ScriptClassesTest, PlatformAssembliesAreThoseOfTheDataFoldersAssemblyFolders)
{
    EXPECT_TRUE(Scripting::IsPlatformAssemblyPath((s_DataFolder + "/Managed/GameScripts.dll").c_str()));
    // Backslashes count as separators, and the Mono folder is an assembly folder beside Managed.
    // The next check shows that only files directly in such a folder qualify: one more level,
    // "Managed/sub", is refused.
    EXPECT_TRUE(Scripting::IsPlatformAssemblyPath((s_DataFolder + "\\Mono\\Other.dll").c_str()));
    EXPECT_FALSE(Scripting::IsPlatformAssemblyPath((s_DataFolder + "/Managed/sub/GameScripts.dll").c_str()));
    EXPECT_FALSE(Scripting::IsPlatformAssemblyPath("/usr/lib/mono/4.5/mscorlib.dll"));
    const std::string log = LogText();
    EXPECT_NE(log.find("Platform assembly: " + s_DataFolder + "/Managed/GameScripts.dll (this message is harmless)\n"),
              std::string::npos);
    EXPECT_NE(log.find("Non platform assembly: /usr/lib/mono/4.5/mscorlib.dll (this message is harmless)\n"),
              std::string::npos);
}

// ---- the script method cache ----------------------------------------------------------

TEST_F(ScriptClassesTest, TheCacheFindsEveryMessageMethodOfAClassAndItsBases)
{
    // The cache holds one method pointer per message slot, with null for a message the class does
    // not handle. The fixed slots come first, which is why the table is at least that long.
    MonoScriptCache* mover = GetOrBuildScriptCache(GameClass("Mover"), false, nullptr);
    ASSERT_GE(mover->methods.size(), size_t(kScriptFixedMessageCount));
    for (int slot : {kScriptUpdate, kScriptFixedUpdate, kScriptLateUpdate, kScriptOnGUI, kScriptAwake, kScriptOnDestroy})
    {
        ASSERT_NE(mover->GetMethod(slot), nullptr) << GetScriptMessageSlotName(slot);
        // Compares the name of the method found with the name of its slot, so a method stored one
        // slot off is noticed and not just an empty slot.
        EXPECT_STREQ(KAVIO_RUNTIME.mono_method_get_name(mover->GetMethod(slot)->method), GetScriptMessageSlotName(slot));
    }
    // Start returns an enumerator: only the coroutine slot; a static
    // OnEnable is no message.
    EXPECT_EQ(mover->GetMethod(kScriptStart), nullptr);
    EXPECT_NE(mover->GetMethod(kScriptCoroutineStart), nullptr);
    EXPECT_EQ(mover->GetMethod(kScriptOnEnable), nullptr);
    EXPECT_EQ(mover->scriptType, kScriptTypeMonoBehaviour);

    MonoScriptCache* derived = GetOrBuildScriptCache(GameClass("DerivedScript"), false, nullptr);
    ASSERT_NE(derived->GetMethod(kScriptUpdate), nullptr);
    EXPECT_EQ(KAVIO_RUNTIME.mono_method_get_class(derived->GetMethod(kScriptUpdate)->method), GameClass("DerivedScript"))
        << "the override wins";
    ASSERT_NE(derived->GetMethod(kScriptOnEnable), nullptr);
    // DerivedScript has no OnEnable of its own, and the method found belongs to BaseScript: the
    // search goes on through the bases until it meets a match.
    EXPECT_EQ(KAVIO_RUNTIME.mono_method_get_class(derived->GetMethod(kScriptOnEnable)->method), GameClass("BaseScript"));
    EXPECT_NE(derived->GetMethod(kScriptStart), nullptr) << "a Start that returns nothing fills both slots";
    // Both slots hold the same pointer, so code that looks at either one reaches the same method.
    // For Mover, whose Start returns an enumerator, the two slots differ.
    EXPECT_EQ(derived->GetMethod(kScriptStart), derived->GetMethod(kScriptCoroutineStart));
    EXPECT_NE(derived->GetMethod(kScriptOnDisable), nullptr);
    for (MonoScriptCache* cache : {mover, derived})
    {
        // Takes and drops a reference as a script would, so a cache built here without any script
        // does not stay behind for later tests. The cache pointer should not be used after the
        // Release, since that may have been the last reference.
        cache->AddRef();
        cache->Release();
    }
}

TEST_F(ScriptClassesTest, RejectedSignaturesAreReportedOnceAndLeaveTheirSlotEmpty)
{
    // Created before the caches are built, because the errors are written while a class is
    // examined. A recorder started afterwards would find nothing.
    ScopedLogRecorder log;
    MonoScriptCache* bad = GetOrBuildScriptCache(GameClass("BadMessages"), false, nullptr);
    EXPECT_EQ(bad->GetMethod(kScriptUpdate), nullptr);
    EXPECT_EQ(bad->GetMethod(kScriptLateUpdate), nullptr);
    EXPECT_EQ(Logged(log, "Script error (BadMessages): Update() can not be a coroutine."), 1);
    EXPECT_EQ(Logged(log, "Script error (BadMessages): LateUpdate() can not take parameters."), 1);

    MonoScriptCache* effects = GetOrBuildScriptCache(GameClass("ImageEffects"), false, nullptr);
    EXPECT_NE(effects->GetMethod(kScriptOnRenderImage), nullptr) << "Texture is a base of RenderTexture";
    EXPECT_NE(effects->GetMethod(kScriptOnAudioFilterRead), nullptr);
    MonoScriptCache* root = GetOrBuildScriptCache(GameClass("RootImageEffects"), false, nullptr);
    EXPECT_NE(root->GetMethod(kScriptOnRenderImage), nullptr);
    MonoScriptCache* one = GetOrBuildScriptCache(GameClass("OneImageEffect"), false, nullptr);
    // Contrast to the two classes above: both of those have an accepted OnRenderImage, while this
    // one declares the method with the wrong number of parameters. The slot stays empty and the
    // report carries the class name.
    EXPECT_EQ(one->GetMethod(kScriptOnRenderImage), nullptr);
    EXPECT_EQ(Logged(log, "Script error (OneImageEffect): OnRenderImage.\nThe function must have exactly 2 parameters.\n"
                        "The function will be ignored."),
              1);
    for (MonoScriptCache* cache : {bad, effects, root, one})
    {
        cache->AddRef();
        cache->Release();
    }
}

TEST_F(ScriptClassesTest, RegisteredMessagesAreCheckedAgainstTheirParameterKinds)
{
    ScopedLogRecorder log;
    MonoScriptCache* cache = GetOrBuildScriptCache(GameClass("Messages"), false, nullptr);
    const MessageHandler& handler = GetMessageHandler();
    // The table is exactly the fixed slots followed by one slot per registered message. The lambda
    // below relies on it: a message with ID 3 lies at kScriptFixedMessageCount + 3.
    ASSERT_EQ(cache->methods.size(), size_t(kScriptFixedMessageCount + handler.GetMessageCount()));
    auto slot = [&](const char* name) { return cache->GetMethod(kScriptFixedMessageCount + handler.MessageNameToID(name)); };
    for (const char* accepted : {"OnLevelWasLoaded", "OnCollisionEnter", "OnTriggerEnter", "OnBecameInvisible"})
        EXPECT_NE(slot(accepted), nullptr) << accepted;
    for (const char* refused : {"OnApplicationPause", "OnApplicationQuit", "OnApplicationFocus", "OnTriggerExit"})
        EXPECT_EQ(slot(refused), nullptr) << refused;
    EXPECT_EQ(Logged(log, "Script error: OnApplicationPause\nThis message parameter has to be of type: \nThe message will be ignored."), 1);
    EXPECT_EQ(Logged(log, "Script error: OnApplicationQuit\nThe message may not have any parameters.\nThe message will be ignored."), 1);
    EXPECT_EQ(Logged(log, "Script error: OnApplicationFocus\nThe message must have 0 or 1 parameters.\nThe message will be ignored."), 1);
    // Four names were refused but only three errors exist in total. OnTriggerExit has an empty
    // slot without a report, so an empty slot alone does not mean that an error was logged.
    EXPECT_EQ(Logged(log, "Script error"), 3);
    cache->AddRef();
    cache->Release();
}

namespace
{
// One text field under the name given, stored as a class of the name given.
template <const char* kClass, const char* kField>
struct OneTextField
{
    // Kept as the only field, so a value that arrives after reading can have come from nothing but
    // the stored field under its old name.
    std::string value;
    static const char* GetTypeString() { return kClass; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { transfer.Transfer(value, kField); }
};
// Named arrays are used because a string literal cannot be a template argument for a const char*
// parameter, while an array with static storage can.
constexpr char kMonoBehaviourName[] = "MonoBehaviour";
constexpr char kGUISkinName[] = "GUISkin";
constexpr char kEditorIdentifier[] = "m_EditorClassIdentifier";
constexpr char kScriptingIdentifier[] = "m_ScriptingClassIdentifier";
constexpr char kOldStyles[] = "customStyles";
constexpr char kNewStyles[] = "m_CustomStyles";

// Stored under the old field name, read by the safe reader under the new one.
template <const char* kClass, const char* kOld, const char* kNew>
std::string ReadUnderTheNewName()
{
    OneTextField<kClass, kOld> stored;
    stored.value = "kept";
    TypeTree tree;
    // The tree describes the bytes with the old field name. The safe reader compares it with the
    // names the reading struct asks for, so without a registered rename the new name finds no
    // match and the result stays an empty string instead of "kept".
    BuildTypeTree(stored, tree);
    const std::vector<UInt8> bytes = WriteToBytes(stored);
    OneTextField<kClass, kNew> read;
    SafeReadFromBytes(bytes, tree, read);
    return read.value;
}
} // namespace

// The behaviour class's set-up registers the two renames of stored fields.
TEST_F(ScriptClassesTest, TheBehaviourClassRegistersItsTwoFieldRenames)
{
    // The extra parentheses are required: the commas between the template arguments would
    // otherwise split the expression into several macro arguments.
    EXPECT_EQ((ReadUnderTheNewName<kMonoBehaviourName, kEditorIdentifier, kScriptingIdentifier>()), "kept");
    EXPECT_EQ((ReadUnderTheNewName<kGUISkinName, kOldStyles, kNewStyles>()), "kept");
}

// The fixed slots are checked first, then the registered messages: their
// error lines come in that order.
TEST_F(ScriptClassesTest, TheFixedSlotsErrorsComeBeforeTheRegisteredMessagesErrors)
{
    ScopedLogRecorder log;
    MonoScriptCache* cache = GetOrBuildScriptCache(GameClass("BadFixedAndRegistered"), false, nullptr);
    std::vector<std::string> errors;
    for (const ScopedLogRecorder::Entry& entry : log.Entries())
        if (entry.text.rfind("Script error", 0) == 0)
            errors.push_back(entry.text.substr(0, entry.text.find_last_not_of('\n') + 1));
    EXPECT_EQ(errors, (std::vector<std::string> {
                          "Script error (BadFixedAndRegistered): Awake() can not take parameters.",
                          "Script error: OnApplicationQuit\nThe message may not have any parameters.\nThe message will "
                          "be ignored."}));
    cache->AddRef();
    cache->Release();
}

TEST_F(ScriptClassesTest, ClassesThatAreNoScriptsKeepOnlyTheirType)
{
    struct Case
    {
        const char* name;
        int type;
    };
    // Negative types mean a class that cannot be used as a script, and these keep no method table.
    // Settings has type 1, which is usable, so its table is filled although it is not a plain
    // behaviour. The sign alone decides both of the checks below.
    for (const Case& c : {Case {"AbstractScript", -4}, Case {"GenericScript`1", -6}, Case {"NotAScript", -2},
                          Case {"Settings", 1}})
    {
        MonoClass* klass = GameClass(c.name);
        ASSERT_NE(klass, nullptr) << c.name;
        MonoScriptCache* cache = GetOrBuildScriptCache(klass, false, nullptr);
        EXPECT_EQ(cache->scriptType, c.type) << c.name;
        EXPECT_EQ(cache->methods.empty(), c.type < 0) << c.name;
        EXPECT_EQ(IsUsableScriptType(cache->scriptType), c.type >= 0);
        cache->AddRef();
        cache->Release();
    }
    // A null class is a valid input: it yields a cache with the missing type and a fixed key text,
    // so callers get an object to read the type from and not a null pointer.
    MonoScriptCache* missing = GetOrBuildScriptCache(nullptr, false, nullptr);
    EXPECT_EQ(missing->scriptType, kScriptTypeMissing);
    EXPECT_EQ(missing->keyText, "ClassNotFound");
}

TEST_F(ScriptClassesTest, ScriptsNamingOneClassShareOneCache)
{
    MonoManager& manager = GetMonoManager();
    MonoClass* walker = GameClass("Walker");
    // The key pairs the hash with its text, built as assembly without extension, namespace and
    // class, joined by colons. Both parts are needed, because different texts can have the same
    // hash.
    const ScriptCacheKey key {HashScriptCacheKey("GameScripts:Game:Walker"), "GameScripts:Game:Walker"};
    MonoScriptCache* held = ResolveScript(1)->GetScriptCache();
    ASSERT_EQ(manager.GetScriptCacheMap().count(key), 1u);
    EXPECT_EQ(manager.GetScriptCacheMap()[key], held);

    MonoScript* first = CreateMonoScriptForClass(walker);
    MonoScript* second = CreateMonoScriptForClass(walker);
    EXPECT_EQ(first->GetScriptCache(), held);
    EXPECT_EQ(second->GetScriptCache(), held);
    EXPECT_EQ(first->GetAssemblyName(), "GameScripts.dll");
    // The exact count holds only if other tests have returned the references they took on this
    // cache: one for the map, one for the script from the data folder and one for each of the two
    // made here.
    EXPECT_EQ(held->referenceCount.load(), 4) << "the map's and three scripts'";
    Object::Delete(first);
    EXPECT_EQ(second->GetScriptCache()->klass, walker) << "the other script's cache lives on";
    Object::Delete(second);
    // Back to the map and the script from the data folder. Since a script still holds the cache,
    // deleting the other two must not remove it from the map.
    EXPECT_EQ(held->referenceCount.load(), 2);

    // A class of its own: its last script takes the cache out of the map.
    MonoClass* settings = GameClass("Settings");
    MonoScript* only = CreateMonoScriptForClass(settings);
    // Copies hash and text before the script is deleted. The cache goes away with its last script,
    // so a key read from it afterwards would come from freed memory.
    const ScriptCacheKey settingsKey {only->GetScriptCache()->key, only->GetScriptCache()->keyText};
    EXPECT_EQ(manager.GetScriptCacheMap().count(settingsKey), 1u);
    Object::Delete(only);
    EXPECT_EQ(manager.GetScriptCacheMap().count(settingsKey), 0u);

    // A script set entry whose object is gone leaves the set on the next search.
    const size_t scripts = manager.GetScripts().size();
    EXPECT_EQ(manager.FindMonoScriptByClassName("NoSuchClass"), nullptr);
    // The three are the scripts deleted in this test. Deleting them does not touch the set; the
    // search on the line above finds the dead entries and drops them.
    EXPECT_EQ(manager.GetScripts().size(), scripts - 3);
}

TEST_F(ScriptClassesTest, ClassesWhoseKeyHashesCollideGetCachesOfTheirOwn)
{
    const std::string a = "GameScripts:Game:Twin123610";
    const std::string b = "GameScripts:Game:Twin197011";
    // Precondition of the test: if the hash function changes, the two names must be chosen anew,
    // or the test would no longer exercise a collision.
    ASSERT_EQ(HashScriptCacheKey(a), HashScriptCacheKey(b)) << "the two names were chosen to collide";
    MonoScript* first = CreateMonoScriptForClass(GameClass("Twin123610"));
    MonoScript* second = CreateMonoScriptForClass(GameClass("Twin197011"));
    ASSERT_NE(first->GetScriptCache(), second->GetScriptCache());
    EXPECT_EQ(first->GetClass(), GameClass("Twin123610"));
    EXPECT_EQ(second->GetClass(), GameClass("Twin197011"));
    // One class has only Update and the other only FixedUpdate. If the map handed out one cache
    // for both keys, one of these four checks would see the other class's method.
    EXPECT_NE(first->GetScriptCache()->GetMethod(kScriptUpdate), nullptr);
    EXPECT_EQ(first->GetScriptCache()->GetMethod(kScriptFixedUpdate), nullptr);
    EXPECT_EQ(second->GetScriptCache()->GetMethod(kScriptUpdate), nullptr);
    EXPECT_NE(second->GetScriptCache()->GetMethod(kScriptFixedUpdate), nullptr);
    Object::Delete(first);
    Object::Delete(second);
}

// ---- class maps and wrappers ----------------------------------------------------------

TEST_F(ScriptClassesTest, NativeClassesMapToTheirScriptClassesOrTheNearestBase)
{
    MonoManager& manager = GetMonoManager();
    MonoClass* textAsset = Scripting::GetEngineClass("TextAsset");
    MonoClass* object = Scripting::GetEngineClass("Object");
    EXPECT_EQ(manager.GetScriptClassForClassID(int(ClassID::TextAsset)), textAsset);
    EXPECT_EQ(manager.ScriptClassToClassID(textAsset), int(ClassID::TextAsset));
    // NamedObject has no managed counterpart: its nearest base with one.
    EXPECT_EQ(manager.GetScriptClassForClassID(int(ClassID::NamedObject)), object);
    // Going back, the managed Object gives the native Object, although NamedObject was mapped to
    // the same managed class. The fallback to a base works in one direction only.
    EXPECT_EQ(manager.ScriptClassToClassID(object), int(ClassID::Object));
    // A game class has no native class of its own. The answer is -1, not the ID of its nearest
    // base.
    EXPECT_EQ(manager.ScriptClassToClassID(GameClass("Mover")), -1);
}

TEST_F(ScriptClassesTest, OneWrapperPerObjectAndTheTextReachesScripts)
{
    TextAsset* asset = static_cast<TextAsset*>(Object::Produce(ClassID::TextAsset, 0, kMemBaseObject, kCreateObjectDefault));
    asset->Reset();
    asset->SetScriptText("caf\xC3\xA9 text");
    MonoObject* wrapper = Scripting::ScriptingWrapperFor(asset);
    ASSERT_NE(wrapper, nullptr);
    // A second request gives the same managed object. Scripts compare references, so two wrappers
    // for one native object would look like two different objects.
    EXPECT_EQ(Scripting::ScriptingWrapperFor(asset), wrapper);
    EXPECT_EQ(KAVIO_RUNTIME.mono_object_get_class(wrapper), Scripting::GetEngineClass("TextAsset"));
    EXPECT_EQ(Scripting::GetInstanceIDFromWrapper(wrapper), asset->GetInstanceID());
    EXPECT_EQ(Scripting::GetCachedPtrFromWrapper(wrapper), asset);
    // The fields follow the header, instance id first.
    EXPECT_EQ(*reinterpret_cast<int*>(reinterpret_cast<char*>(wrapper) + GetScriptingLayout().objectHeaderSize),
              asset->GetInstanceID());

    EXPECT_EQ(CallWithObject("TextOf", wrapper), "caf\xC3\xA9 text");
    // The text has 9 characters but 10 bytes, because the accented letter takes two in UTF-8, 195
    // and 169. The managed side receives the raw bytes and not a re-encoded string.
    EXPECT_EQ(CallWithObject("BytesOf", wrapper), "10: 99 97 102 195 169 32 116 101 120 116");
    // Bytes the runtime refuses as text are kept when asked to.
    asset->SetScriptTextChecked(std::string("\x01\xff", 2), true);
    EXPECT_EQ(CallWithObject("BytesOf", wrapper), "2: 1 255");
    // The unchecked setter drops the bytes that do not form valid text: of the 4 bytes given, the
    // first and the last remain. The length is passed explicitly so that the string does not
    // depend on a terminating zero.
    asset->SetScriptText(std::string("a\xff\x80z", 4));
    EXPECT_EQ(asset->GetScript(), "az");
    Object::Delete(asset);
}

TEST_F(ScriptClassesTest, AWrapperWithoutItsPointerFindsItsObjectByIdAndChecksItsClass)
{
    TextAsset* asset = static_cast<TextAsset*>(Object::Produce(ClassID::TextAsset, 0, kMemBaseObject, kCreateObjectDefault));
    asset->Reset();
    asset->SetScriptText("by id");
    MonoObject* wrapper = Scripting::ScriptingWrapperFor(asset);
    // Clears only the pointer and leaves the instance ID. The call below must then find the object
    // through that ID, the way a wrapper works whose pointer has not been filled yet.
    Scripting::SetCachedPtrOfWrapper(wrapper, nullptr);
    EXPECT_EQ(CallWithObject("TryText", wrapper), "text by id");

    // A wrapper naming an object of another class is no TextAsset.
    MonoObject* stray = Scripting::InstantiateWrapperForClassID(int(ClassID::TextAsset));
    ASSERT_NE(stray, nullptr);
    // The ID belongs to a live object, the MonoManager, so the lookup itself can succeed and the
    // call still has to fail on the object's class. With ID 0, set next, there is no object to
    // find at all.
    Scripting::SetInstanceIDOfWrapper(stray, GetMonoManager().GetInstanceID());
    EXPECT_EQ(CallWithObject("TryText", stray), "NullReferenceException ''");
    Scripting::SetInstanceIDOfWrapper(stray, 0);
    EXPECT_EQ(CallWithObject("TryText", stray), "NullReferenceException ''");
    Object::Delete(asset);
}

TEST_F(ScriptClassesTest, ADestroyedObjectsWrapperRaisesNullReferenceException)
{
    TextAsset* asset = static_cast<TextAsset*>(Object::Produce(ClassID::TextAsset, 0, kMemBaseObject, kCreateObjectDefault));
    asset->Reset();
    MonoObject* wrapper = Scripting::ScriptingWrapperFor(asset);
    // Read before the deletion, as the object may not be touched afterwards. The wrapper keeps
    // this ID while its pointer is cleared, so a script that still holds the wrapper gets an
    // exception instead of freed memory.
    const int id = asset->GetInstanceID();
    Object::Delete(asset);
    EXPECT_EQ(Scripting::GetCachedPtrFromWrapper(wrapper), nullptr);
    EXPECT_EQ(Scripting::GetInstanceIDFromWrapper(wrapper), id);
    EXPECT_EQ(CallWithObject("TryText", wrapper), "NullReferenceException ''");
}

// ---- invocation and the registries -------------------------------------------------------

TEST_F(ScriptClassesTest, ArgumentsOfEveryKindReachTheMethod)
{
    // Arguments are taken by position, so the order of the Add calls must be that of the method's
    // parameters. The expected text shows each value as C# received it: 2.5 is printed as 25/10,
    // the object as its type name and the last reference as null.
    ScriptingInvocation invocation("GameScripts.dll", "Game", "Calls", "Join");
    invocation.AddBoolean(true);
    invocation.AddInt(-7);
    invocation.AddFloat(2.5f);
    invocation.AddString("text");
    invocation.AddObject(reinterpret_cast<MonoObject*>(Scripting::StdStringToManaged("an object")));
    invocation.AddReference(nullptr);
    ASSERT_TRUE(invocation.Check());
    EXPECT_EQ(Scripting::ManagedStringToStdString(reinterpret_cast<MonoString*>(invocation.InvokeChecked())),
              "True -7 25/10 text String null");

    // An object argument of the wrong class fails the check; references are
    // not checked.
    ScriptingInvocation wrongClass("GameScripts.dll", "Game", "Calls", "Join");
    wrongClass.AddBoolean(false);
    wrongClass.AddInt(0);
    wrongClass.AddFloat(0);
    wrongClass.AddString("");
    // The null reference takes the fifth place, which moves the string to the sixth. That
    // parameter was given null in the first call, and it does not accept a string, so the check
    // fails and InvokeChecked returns null.
    wrongClass.AddReference(nullptr);
    wrongClass.AddObject(reinterpret_cast<MonoObject*>(Scripting::StdStringToManaged("no texture")));
    EXPECT_FALSE(wrongClass.Check());
    EXPECT_EQ(wrongClass.InvokeChecked(), nullptr);
}

TEST_F(ScriptClassesTest, TenArgumentsAreTheMost)
{
    ScriptingInvocation ten("GameScripts.dll", "Game", "Calls", "Sum");
    for (int i = 1; i <= 10; ++i)
        ten.AddInt(i);
    ASSERT_TRUE(ten.Check());
    MonoObject* sum = ten.Invoke();
    ASSERT_NE(sum, nullptr);
    // The method returns an int, which Invoke delivers boxed. 1 + 2 + ... + 10 is 55, so a lost or
    // repeated argument would change the result.
    EXPECT_EQ(*static_cast<int*>(KAVIO_RUNTIME.mono_object_unbox(sum)), 55);

    ScopedLogRecorder log;
    ScriptingInvocation eleven("GameScripts.dll", "Game", "Calls", "Sum");
    for (int i = 1; i <= 11; ++i)
        eleven.AddInt(i);
    // The eleventh argument is not stored and the count stays at 10, a number Sum would accept.
    // Check fails all the same, so the overflow is remembered apart from the count and the call is
    // not made with a shortened list.
    EXPECT_EQ(eleven.Arguments().count, 10);
    EXPECT_FALSE(eleven.Check());
    EXPECT_EQ(eleven.Invoke(), nullptr);
    EXPECT_EQ(Logged(log, "A scripting call takes at most 10 arguments; the call will not be made"), 1);
}

TEST_F(ScriptClassesTest, AThrownExceptionIsCapturedAndLoggedWithItsStackTrace)
{
    ScopedLogRecorder log;
    // The report's stack trace goes to the managed log callback.
    static std::string s_Trace;
    // The callback is a plain function pointer, so the lambda cannot capture anything. That is why
    // the string it writes to is static.
    SetManagedLogCallback([](const char*, const char* stackTrace, int) { s_Trace = stackTrace; }, false);
    ScriptingInvocation invocation("GameScripts.dll", "Game", "Calls", "Throw");
    // Names the object the exception report is about. Any live object will do for this test, and
    // the manager is one that is sure to exist.
    invocation.m_ContextInstanceID = GetMonoManager().GetInstanceID();
    MonoObject* exception = nullptr;
    EXPECT_EQ(invocation.Invoke(&exception), nullptr);
    ASSERT_NE(exception, nullptr);
    // The exception is delivered twice, through the pointer passed in and in the member. A caller
    // that passes no pointer, like the silent call further down, can still read it from the
    // member.
    EXPECT_EQ(invocation.m_Exception, exception);
    EXPECT_STREQ(KAVIO_RUNTIME.mono_class_get_name(KAVIO_RUNTIME.mono_object_get_class(exception)),
                 "InvalidOperationException");
    EXPECT_TRUE(log.Contains("InvalidOperationException: thrown on purpose"));
    // Removed before the checks that can end the test early, so reports from later tests do not go
    // on writing into this string.
    SetManagedLogCallback(nullptr, false);
    EXPECT_NE(s_Trace.find("at Game.Calls."), std::string::npos) << s_Trace;
    // The assembly's symbol file lies beside it: the called method's frame
    // names its source file and line (the line of "Throw" in the script's
    // text; the runtime may inline the method that throws into it).
    int throwLine = 0;
    {
        std::ifstream source(KAVIO_TEST_GAME_SCRIPTS_SOURCE);
        int number = 0;
        // The counter is raised before each comparison, so it is the 1-based number of the line
        // just read. The search ends once a line matched, and it matches the literal text, so
        // reformatting that line in the C# source leaves the result at 0 and fails the check that
        // follows.
        for (std::string line; std::getline(source, line) && !throwLine;)
            if (++number, line.find("public static void Throw() { Nested(); }") != std::string::npos)
                throwLine = number;
    }
    ASSERT_GT(throwLine, 0);
    EXPECT_NE(s_Trace.find("Game.Calls.Throw () (at " + std::string(KAVIO_TEST_GAME_SCRIPTS_SOURCE) + ":" +
                           std::to_string(throwLine) + ")"),
              std::string::npos)
        << s_Trace;
    // The report is an exception report of the context object.
    ASSERT_FALSE(log.Entries().empty());
    EXPECT_EQ(log.Entries().back().logType, kLogTypeException);

    // Logging off: captured only.
    const size_t reports = log.Entries().size();
    ScriptingInvocation silent("GameScripts.dll", "Game", "Calls", "Throw");
    silent.m_LogException = false;
    EXPECT_EQ(silent.Invoke(), nullptr);
    EXPECT_NE(silent.m_Exception, nullptr);
    EXPECT_EQ(log.Entries().size(), reports);
}

TEST_F(ScriptClassesTest, ChecksRefuseCallsThatCannotBeMade)
{
    ScopedLogRecorder log;
    // The cast is needed to select the constructor that takes a method, since a bare nullptr would
    // not say which overload is meant.
    ScriptingInvocation none(static_cast<ScriptingMethod*>(nullptr));
    EXPECT_FALSE(none.Check());
    ScriptingInvocation instance("GameScripts.dll", "Game", "Calls", "Twice");
    instance.AddInt(4);
    // InvokeChecked runs the check first, so the report appears although this test does not call
    // Check on this invocation itself. The result is null because the call is not made.
    EXPECT_EQ(instance.InvokeChecked(), nullptr);
    ScriptingInvocation withTarget("GameScripts.dll", "Game", "Calls", "First");
    withTarget.m_Object = reinterpret_cast<MonoObject*>(Scripting::StdStringToManaged("target"));
    withTarget.AddInt(1);
    EXPECT_FALSE(withTarget.Check());
    // Each refusal is reported by its own message and exactly once: no method, an instance method
    // without an object, and a static method with one.
    EXPECT_EQ(Logged(log, "Failed to call function because it was null"), 1);
    EXPECT_EQ(Logged(log, "Failed to call instance function Twice because the no object was provided"), 1);
    EXPECT_EQ(Logged(log, "Failed to call static function First because an object was provided"), 1);

    // An extra argument is dropped by adjusting the count.
    ScriptingInvocation extra("GameScripts.dll", "Game", "Calls", "First");
    extra.AddInt(31);
    extra.AddInt(99);
    // One argument too many makes the check fail, and only the explicit adjustment brings the
    // count down to what the method takes. It drops from the end, so 31 stays and 99 is lost.
    EXPECT_FALSE(extra.Check());
    EXPECT_EQ(extra.AdjustArgumentCount(), 1);
    ASSERT_TRUE(extra.Check());
    EXPECT_EQ(*static_cast<int*>(KAVIO_RUNTIME.mono_object_unbox(extra.Invoke())), 31);

    for (int value : {5, -1})
    {
        ScriptingInvocation positive("GameScripts.dll", "Game", "Calls", "IsPositive");
        positive.AddInt(value);
        EXPECT_EQ(positive.InvokeBoolean(nullptr), value > 0);
    }
}

TEST_F(ScriptClassesTest, MethodLookupsAreCachedAndFollowTheBases)
{
    ScriptingMethodRegistry& methods = GetMonoManager().GetScriptingMethodRegistry();
    ScriptingMethod* start = methods.FindMethod(GameClass("DerivedScript"), "Start", kExcludeStaticMethods);
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(KAVIO_RUNTIME.mono_method_get_class(start->method), GameClass("BaseScript"));
    // The same pointer comes back for the base class and for the derived one. Methods are
    // represented by one object however they were found, so callers may compare them by address.
    EXPECT_EQ(methods.FindMethod(GameClass("BaseScript"), "Start", kExcludeStaticMethods), start);
    EXPECT_EQ(methods.FindMethod(GameClass("DerivedScript"), "Start", kExcludeStaticMethods | kStopAtGivenClass), nullptr)
        << "the base's answer cached for the class is not of the class itself";
    // OnDisable is declared in DerivedScript itself, so forbidding the search of the bases changes
    // nothing here, unlike for Start.
    EXPECT_EQ(methods.FindMethod(GameClass("DerivedScript"), "OnDisable", kStopAtGivenClass)->method,
              methods.FindMethod(GameClass("DerivedScript"), "OnDisable")->method);
    // A miss under filter flags does not hide the method from other flags.
    EXPECT_EQ(methods.FindMethod(GameClass("Mover"), "OnEnable", kExcludeStaticMethods), nullptr);
    EXPECT_NE(methods.FindMethod(GameClass("Mover"), "OnEnable", kExcludeInstanceMethods), nullptr);
    // The same query as two lines before, repeated after a hit under other flags. Both orders
    // matter: the earlier miss must not hide the static method, and the hit must not answer a
    // search that excludes static methods.
    EXPECT_EQ(methods.FindMethod(GameClass("Mover"), "OnEnable", kExcludeStaticMethods), nullptr);
    EXPECT_EQ(methods.FindMethod(GameClass("Mover"), "NoSuchMethod"), nullptr);
    EXPECT_EQ(methods.FindMethod(nullptr, "Start"), nullptr);
    EXPECT_EQ(methods.FindMethod("GameScripts.dll", "Game", "Calls", "Twice"),
              methods.FindMethod(GameClass("Calls"), "Twice"));

    ScriptingTypeRegistry& types = GetMonoManager().GetScriptingTypeRegistry();
    EXPECT_EQ(types.GetClass("GameScripts.dll", "Game", "NoSuchClass"), nullptr);
    EXPECT_EQ(types.GetClass("mscorlib.dll", "System", "String"), KAVIO_RUNTIME.mono_get_string_class());
    EXPECT_EQ(types.GetClassFromSystemType(Scripting::ClassToSystemType(GameClass("Walker"))), GameClass("Walker"));
    EXPECT_EQ(types.GetClassFromSystemType(nullptr), nullptr);
}

TEST_F(ScriptClassesTest, StaticCallsByNameSearchTheEngineAndEditorNamespaces)
{
    // Only the class name is given, without namespace or assembly. The helper tries the namespaces
    // itself and returns null, with one report, if the class or the method cannot be found.
    MonoObject* answer = Scripting::CallStaticMethodByName("EditorOnly", "Answer", nullptr);
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(*static_cast<int*>(KAVIO_RUNTIME.mono_object_unbox(answer)), 42);
    ScopedLogRecorder log;
    EXPECT_EQ(Scripting::CallStaticMethodByName("EditorOnly", "Nope", nullptr), nullptr);
    EXPECT_EQ(Logged(log, "Couldn't call method Nope because the class EditorOnly or method couldn't be found."), 1);
}

// ---- counted attaching of foreign threads ------------------------------------------------

TEST_F(ScriptClassesTest, AFifthForeignThreadFindsTheAttachTableFull)
{
    MonoDomain* domain = KAVIO_RUNTIME.mono_get_root_domain();
    std::mutex mutex;
    std::condition_variable changed;
    int attached = 0;
    bool release = false;
    // Each thread writes only its own element and the main thread reads them after the joins, so
    // this vector needs no lock. The count and the release flag are shared and are touched only
    // under the mutex.
    std::vector<unsigned> results(4, 0);
    std::vector<std::thread> holders;
    for (int i = 0; i < 4; ++i)
        holders.emplace_back([&, i] {
            // Counted: a second attach of the same thread takes no entry.
            results[size_t(i)] = Scripting::AttachCurrentThreadCounted(domain);
            // Raises the thread's count to 2, so two detach calls are needed below before its
            // entry is free. A single one would leave the entry taken and spoil the last part of
            // the test.
            Scripting::AttachCurrentThreadCounted(domain);
            std::unique_lock<std::mutex> lock(mutex);
            ++attached;
            changed.notify_all();
            // Keeps the thread alive and attached while the main thread tries a fifth. The wait
            // gives the mutex up, so the other threads can count themselves in, and the condition
            // guards against waking without a release.
            changed.wait(lock, [&] { return release; });
            lock.unlock();
            Scripting::DetachCurrentThreadCounted();
            Scripting::DetachCurrentThreadCounted();
        });
    {
        std::unique_lock<std::mutex> lock(mutex);
        // The fifth thread may start only when the four are attached. Started earlier, it could
        // take one of the four entries itself.
        changed.wait(lock, [&] { return attached == 4; });
    }
    // Both variables start with the value that would fail the test, so a thread that did not write
    // them cannot pass for a refused attach. A refused attach answers 0, and the detach that
    // follows reports that there was nothing to undo.
    unsigned fifth = 1;
    bool detachedFifth = true;
    std::thread([&] {
        fifth = Scripting::AttachCurrentThreadCounted(domain);
        detachedFifth = Scripting::DetachCurrentThreadCounted();
    }).join();
    EXPECT_EQ(fifth, 0u);
    EXPECT_FALSE(detachedFifth);
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Set under the mutex, so a thread that is between testing the flag and going to sleep
        // cannot miss the notification that follows.
        release = true;
    }
    changed.notify_all();
    for (std::thread& holder : holders)
        holder.join();
    for (unsigned id : results)
        EXPECT_NE(id, 0u);

    // Every entry is free again.
    unsigned again = 0;
    std::thread([&] {
        again = Scripting::AttachCurrentThreadCounted(domain);
        Scripting::DetachCurrentThreadCounted();
    }).join();
    EXPECT_NE(again, 0u);
}

// ---- component queries by managed type ------------------------------------------------------

namespace
{
// Builds an object with a Transform and the given components. The list is taken by value because
// the Transform is put in front of it; it must come first, as the link to a parent is made between
// the two Transforms. An inactive object is linked too and only its activation is left out.
Kavio::GameObject* MakeGameObject(const char* name, std::vector<int> components, Kavio::GameObject* parent = nullptr,
                                  bool active = true)
{
    Kavio::GameObject* go = static_cast<Kavio::GameObject*>(Object::Produce(ClassID::GameObject, 0, kMemBaseObject, kCreateObjectDefault));
    go->Reset();
    go->SetName(name);
    components.insert(components.begin(), int(ClassID::Transform));
    for (int classID : components)
    {
        Kavio::Component* component = static_cast<Kavio::Component*>(Object::Produce(ClassID(classID), 0, kMemBaseObject, kCreateObjectDefault));
        component->Reset();
        go->AddComponentInternal(component);
    }
    if (parent)
        go->QueryTransform()->SetParent(parent->QueryTransform());
    // Done last, so the object is activated with its components and its parent already in place.
    if (active)
        go->Activate();
    return go;
}

// Turns an array of wrappers into texts such as "Root:MeshRenderer", in array order, so one
// comparison checks the owners, the native classes and the sequence. The casts assume that each
// element wraps a live component.
std::vector<std::string> NamesOf(MonoArray* array)
{
    std::vector<std::string> names;
    for (int i = 0; i < Scripting::GetArrayLength(array); ++i)
    {
        Object* component = static_cast<Object*>(Scripting::GetCachedPtrFromWrapper(Scripting::GetArrayElementRef(array, i)));
        Kavio::GameObject* owner = static_cast<Kavio::Component*>(component)->GetGameObjectPtr();
        names.push_back(std::string(owner->GetName()) + ":" + component->GetClassName());
    }
    return names;
}
} // namespace

TEST_F(ScriptClassesTest, ComponentsAreFoundByManagedTypeDownwardsAndTowardsParents)
{
    // The tree is Root, Child, Hidden, each with a renderer and only Root with a camera. Hidden is
    // inactive, so it tells a search that includes inactive objects from one that does not.
    Kavio::GameObject* root = MakeGameObject("Root", {int(ClassID::Camera), int(ClassID::MeshRenderer)});
    Kavio::GameObject* child = MakeGameObject("Child", {int(ClassID::MeshRenderer)}, root);
    MakeGameObject("Hidden", {int(ClassID::MeshRenderer)}, child, false);
    MonoClass* renderer = Scripting::GetEngineClass("Renderer");
    MonoReflectionType* rendererType = Scripting::ClassToSystemType(renderer);

    // The first call stays on Root, although Child has a renderer as well. The array it returns
    // has the element class asked for, Renderer, and not the class of the component found, so
    // managed code can use it as Renderer[].
    MonoArray* own = Scripting::GetComponentsOfType(*root, rendererType, true, false, false, false);
    EXPECT_EQ(KAVIO_RUNTIME.mono_object_get_class(reinterpret_cast<MonoObject*>(own)),
              KAVIO_RUNTIME.mono_array_class_get(renderer, 1));
    EXPECT_EQ(NamesOf(own), (std::vector<std::string> {"Root:MeshRenderer"}));
    EXPECT_EQ(NamesOf(Scripting::GetComponentsOfType(*root, rendererType, false, true, false, false)),
              (std::vector<std::string> {"Root:MeshRenderer", "Child:MeshRenderer"}));
    // Differs from the call above in one flag and finds Hidden in addition. The order is from the
    // start object downwards.
    EXPECT_EQ(NamesOf(Scripting::GetComponentsOfType(*root, rendererType, false, true, true, false)),
              (std::vector<std::string> {"Root:MeshRenderer", "Child:MeshRenderer", "Hidden:MeshRenderer"}));
    // The last flag turns the search towards the parents. It starts at Child, so Child comes
    // before Root.
    EXPECT_EQ(NamesOf(Scripting::GetComponentsOfType(*child, rendererType, false, true, false, true)),
              (std::vector<std::string> {"Child:MeshRenderer", "Root:MeshRenderer"}));
    // Camera matches only exactly; Behaviour also finds the camera.
    EXPECT_EQ(NamesOf(Scripting::GetComponentsOfType(*root, Scripting::ClassToSystemType(Scripting::GetEngineClass("Behaviour")),
                                                     false, true, false, false)),
              (std::vector<std::string> {"Root:Camera"}));
    // No object has a script attached, and the answer is an array of length 0 rather than null,
    // which lets callers loop over it without a test.
    EXPECT_EQ(Scripting::GetArrayLength(Scripting::GetComponentsOfType(
                  *root, Scripting::ClassToSystemType(GameClass("Mover")), false, true, false, false)),
              0);

    MonoObject* first = Scripting::GetComponentOfType(*root, rendererType);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, Scripting::GetComponentOfClass(*root, renderer)) << "one wrapper per component";
    // Looks at the object itself only: the camera sits on Root, the parent of Child, and is not
    // found from here.
    EXPECT_EQ(Scripting::GetComponentOfClass(*child, Scripting::GetEngineClass("Camera")), nullptr);
}

// ---- assembly reload ----------------------------------------------------------------------

TEST_F(ScriptClassesTest, AnAssemblyReloadReleasesTheInstanceAndCacheOfEveryLiveBehaviour)
{
    MonoManager& original = GetMonoManager();
    MonoScript* mover = ResolveScript(0);
    ASSERT_NE(mover, nullptr);
    MonoBehaviour* behaviours[2];
    // The loop variable is a reference to the pointer, so the assignment fills the array. With a
    // plain copy the elements would remain uninitialized.
    for (MonoBehaviour*& behaviour : behaviours)
    {
        behaviour = static_cast<MonoBehaviour*>(Object::Produce(ClassID::MonoBehaviour, 0, kMemBaseObject, kCreateObjectDefault));
        behaviour->SetScript(PPtr<MonoScript>(mover));
        ASSERT_NE(behaviour->GetInstance(), nullptr);
    }
    MonoObject* instance = behaviours[0]->GetInstance();
    MonoScriptCache* cache = behaviours[0]->GetScriptCache();
    ASSERT_EQ(cache, behaviours[1]->GetScriptCache());
    // Taken while both behaviours hold the cache, so it includes their two references. Later
    // checks compare against this number and not a fixed one, since other holders may exist.
    const int references = cache->referenceCount.load();

    // A manager of its own reloads, so the game's tables stay for the tests
    // that follow; the behaviours are found through the object registry.
    MonoManager* other = static_cast<MonoManager*>(Object::Produce(ClassID::MonoManager, 0, kMemBaseObject, kCreateObjectDefault));
    // Producing a MonoManager already puts it in the manager slot. From here until the slot is set
    // back, GetMonoManager gives this one, which is why the original was kept in a reference at
    // the start.
    ASSERT_EQ(GetMonoManagerPtr(), other);
    // The same names give the second manager the same assemblies to load, so the reload takes the
    // normal path.
    other->GetAssemblyNames() = original.GetAssemblyNames();
    {
        ScopedLogRecorder log;
        EXPECT_EQ(other->ReloadAssembly(nullptr), 0);
    }
    for (MonoBehaviour* behaviour : behaviours)
    {
        EXPECT_EQ(behaviour->GetInstance(), nullptr);
        EXPECT_EQ(behaviour->GetScriptCache(), nullptr);
        EXPECT_EQ(behaviour->GetMethod(kScriptUpdate), nullptr);
        EXPECT_EQ(behaviour->GetScriptingWrapper(), nullptr);
    }
    EXPECT_EQ(cache->referenceCount.load(), references - 2) << "each behaviour let go of its reference";
    // The managed object outlives its behaviour's hold on it. Its ID and pointer are cleared, so
    // managed code that still has the instance cannot reach the native behaviour through it.
    EXPECT_EQ(Scripting::GetInstanceIDFromWrapper(instance), 0);
    EXPECT_EQ(Scripting::GetCachedPtrFromWrapper(instance), nullptr);

    Object::Delete(other);
    // Deleting the second manager does not bring the first one back: it has to be put in the slot
    // by hand, and its class tables rebuilt, before anything else uses the manager. The behaviours
    // are deleted only after that.
    SetGameManagerAt(kMonoManagerSlot, &original);
    original.RebuildClassTables();
    for (MonoBehaviour* behaviour : behaviours)
        Object::Delete(behaviour);
    // The count is the same as before the deletion. A behaviour gives its reference back at the
    // reload, and its destructor must not do it a second time, or the script would lose a cache it
    // still uses.
    EXPECT_EQ(cache->referenceCount.load(), references - 2) << "deleting a released behaviour releases nothing more";
}

// ---- a missing engine assembly ----------------------------------------------------------

TEST_F(ScriptClassesTest, WithoutTheEngineAssemblyNothingLoadsAndTheTablesStayEmpty)
{
    MonoManager& original = GetMonoManager();
    ScopedLogRecorder log;
    MonoManager* other = static_cast<MonoManager*>(Object::Produce(ClassID::MonoManager, 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_EQ(GetMonoManagerPtr(), other);
    // The positions matter: entry 0 is the engine assembly, here a name with no file, entry 1 is
    // the editor's and stays empty, and entry 2 is a game assembly that does exist. Its image must
    // remain null below because the engine failed first.
    other->GetAssemblyNames() = {"NoEngine.dll", "", "GameScripts.dll"};
    // The load starts from the awake call, the same step that runs when a manager is read from
    // mainData.
    other->AwakeAfterLoad(AwakeFromLoadMode(0));
    EXPECT_EQ(Logged(log, "Loading script assembly \"Managed/NoEngine.dll\" failed!"), 1);
    EXPECT_EQ(Logged(log, "Loading script assembly"), 1) << "no game assembly is tried";
    EXPECT_EQ(other->GetAssemblyImage(0), nullptr);
    EXPECT_EQ(other->GetAssemblyImage(2), nullptr);
    EXPECT_EQ(other->GetScriptClassForClassID(int(ClassID::TextAsset)), nullptr);
    EXPECT_EQ(other->GetCommonClasses().GetClass(kCommonMonoBehaviour), nullptr);
    // Wrapper creation depends on the tables of the current manager. With none filled it gives
    // null, so a caller has to expect null when the engine assembly could not be loaded.
    EXPECT_EQ(Scripting::InstantiateWrapperForClassID(int(ClassID::TextAsset)), nullptr);
    // The log already holds the completed reload from the start of the process. Searching from the
    // last begin line limits the check to the attempt made here.
    EXPECT_EQ(LogText().find("Completed reload", LogText().rfind("Begin MonoManager ReloadAssembly")), std::string::npos);

    // The game's manager back in its slot, with its tables.
    Object::Delete(other);
    SetGameManagerAt(kMonoManagerSlot, &original);
    original.RebuildClassTables();
    // Confirms that the restored manager works again, because the tests that run afterwards rely
    // on it.
    EXPECT_NE(Scripting::InstantiateWrapperForClassID(int(ClassID::TextAsset)), nullptr);
}
