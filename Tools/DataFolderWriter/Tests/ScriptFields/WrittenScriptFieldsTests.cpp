// Script fields stored by the data-folder writer, end to end: a game
// description gives a behaviour's fields numbers, a string, another game
// object of its scene, that object's Transform and behaviour, and an asset of
// the scene's shared file; the writer stores them through the runtime this
// process already runs; the player's start-up and a single level load read
// them back on the loading thread with every reference resolved; the level
// load's unused-asset collection keeps the asset only the script references,
// and a later collection drops it once no script does.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "PlatformLayers/Linux/FileSystem.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Core/Utilities/MainThread.h"
#include "Runtime/Engine/EngineInitialization.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingRuntimeAPI.h"
#include "Runtime/Mono/ScriptingRuntimeLoader.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Player/LevelLoading.h"
#include "Runtime/Player/MessageLoop.h"
#include "Runtime/Player/PlayerInit.h"
#include "Runtime/Serialize/Loading/AsyncOperation.h"
#include "Runtime/Serialize/Loading/PersistentManager.h"
#include "Runtime/Serialize/Loading/PreloadManager.h"
#include "Runtime/Serialize/Loading/UnloadUnusedAssets.h"
#include "Runtime/Serialize/Tests/LogCapture.h"
#include "Tools/DataFolderWriter/DataFolderWriter.h"
#include "Tools/DataFolderWriter/GameDescription.h"
#include "artifacts/StandalonePlayerGenerated/BindingUnits.h"

namespace
{
const char kGame[] = R"(company Tests
product "Written Fields"
assembly LinkedScripts.dll
script Written.Linker LinkedScripts.dll

scene mainData Assets/Main.scene
object Anchor

scene level0 Assets/Linked.scene shared sharedassets1.assets
asset TextAsset Notes text "read me"
asset TextAsset Spare text "nobody reads me"
object Holder
  behaviour Written.Linker
    field count number 7
    field speed number 2.5
    field label text "a label"
    field armed number 1
    field other object Target
    field otherTransform object Target Transform
    field partner object Target Linker
    field notes asset Notes
object Target position 1 2 3
  behaviour Linker
)";

ScriptingRuntimeAPI& Api()
{
    return KAVIO_RUNTIME;
}

MonoClassField* Field(MonoObject* instance, const char* name)
{
    return Api().mono_class_get_field_from_name(Api().mono_object_get_class(instance), name);
}

template <class V> V Get(MonoObject* instance, const char* name)
{
    V value{};
    Api().mono_field_get_value(instance, Field(instance, name), &value);
    return value;
}

// The behaviour on the game object of that name.
MonoBehaviour* BehaviourOn(const char* name)
{
    std::vector<Object*> behaviours;
    Object::FindObjectsOfType(ClassID::MonoBehaviour, &behaviours, false);
    for (Object* object : behaviours)
    {
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(object);
        if (behaviour->GetGameObjectPtr() && std::string(behaviour->GetGameObjectPtr()->GetName()) == name)
            return behaviour;
    }
    return nullptr;
}

int LoadedInstanceID(const char* path, SInt32 localID)
{
    const int id = GetPersistentObjectManager()->GetInstanceIDFromPathAndLocalID(path, localID);
    return Object::FindByInstanceID(id) ? id : 0;
}

int CallStaticInt(MonoClass* klass, const char* method)
{
    MonoObject* exception = nullptr;
    MonoObject* result =
        Scripting::RuntimeInvoke(Api().mono_class_get_method_from_name(klass, method, 0), nullptr, nullptr, &exception);
    return result && !exception ? *static_cast<int*>(Api().mono_object_unbox(result)) : -1;
}

class WrittenScriptFieldsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitializeMemory();
        RecordMainThreadID();
        ResetEngineStateForTests();
        InstallScriptingBindings();
        // The player's start-up registers the script classes as themselves.
        RegisterScriptingClasses();
        const char* tmp = std::getenv("TMPDIR");
        m_Folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/WrittenScriptFields_Data";
        DeleteDirectoryTree(m_Folder);
    }
    void TearDown() override
    {
        if (IsEngineInitialized())
            FinishPlayerShutdown();
        else if (m_RuntimeLoaded)
            ShutdownScriptingRuntime();
        DestroyPreloadManager();
        if (m_RuntimeLoaded)
            UnloadScriptingRuntime();
        GetGfxDeviceSetup() = GfxDeviceSetup();
        ResetEngineStateForTests();
        DeleteDirectoryTree(m_Folder);
    }

    std::string m_Folder;
    bool m_RuntimeLoaded = false;
};
} // namespace

TEST_F(WrittenScriptFieldsTest, ALevelLoadReadsTheWrittenFieldsWithTheirReferencesResolved)
{
    DataFolderDescription description;
    std::string error;
    ASSERT_TRUE(ReadGameDescription(kGame, m_Folder, description, error)) << error;
    description.builtinResources = false;
    description.scriptingRuntime.runtimeLibrary = KAVIO_TEST_RUNTIME_LIBRARY;
    description.scriptingRuntime.managedAssemblies = {KAVIO_TEST_ENGINE_ASSEMBLY, KAVIO_TEST_LINKED_SCRIPTS};

    // The runtime runs before the write, as in any test binary that has one:
    // the writer uses it and leaves it running.
    ASSERT_TRUE(WriteScriptingRuntimeFiles(m_Folder, description.scriptingRuntime));
    const ScriptingRuntimeFolders folders = GetScriptingRuntimeFolders(m_Folder);
    m_RuntimeLoaded = LoadScriptingRuntime(folders.assemblyFolders, folders.configFolder, folders.libraryPath, nullptr, 0);
    ASSERT_TRUE(m_RuntimeLoaded);

    // A value the script's field cannot take writes nothing.
    const struct
    {
        ScriptFieldDescription field;
        const char* error;
    } cases[] = {
        {{"missing", ScriptFieldDescription::kNumber, 1.0, "", 0}, "'missing' of the script 'Written.Linker' on game "
                                                                   "object 'Holder' does not exist"},
        {{"count", ScriptFieldDescription::kText, 0.0, "seven", 0}, "'count' of the script 'Written.Linker' on game "
                                                                    "object 'Holder' cannot hold the value given"},
        {{"label", ScriptFieldDescription::kNumber, 3.0, "", 0}, "'label' of the script 'Written.Linker' on game "
                                                                 "object 'Holder' cannot hold the value given"},
        {{"other", ScriptFieldDescription::kAsset, 0.0, "", 0}, "'other' of the script 'Written.Linker' on game "
                                                                "object 'Holder' cannot hold the value given"},
        {{"partner", ScriptFieldDescription::kComponent, 0.0, "Transform", 1},
         "'partner' of the script 'Written.Linker' on game object 'Holder' cannot hold the value given"},
        {{"other", ScriptFieldDescription::kComponent, 0.0, "Light", 1},
         "'other' of the script 'Written.Linker' on game object 'Holder' names an object the scene does not have"},
    };
    for (const auto& c : cases)
    {
        DataFolderDescription bad = description;
        bad.scenes[1].gameObjects[0].scriptFields[0] = {c.field};
        LogCapture log;
        EXPECT_FALSE(WriteDataFolder(m_Folder, bad)) << c.error;
        EXPECT_EQ(log.Count(std::string("Data folder: the field ") + c.error), 1u) << c.error;
    }
    // A value read from a description file is told at its line there, as
    // is a script class its assembly lacks.
    {
        DataFolderDescription bad = description;
        bad.descriptionFile = "my/Game.txt";
        bad.scenes[1].gameObjects[0].scriptFields[0] = {cases[0].field};
        bad.scenes[1].gameObjects[0].scriptFields[0][0].line = 12;
        LogCapture log;
        EXPECT_FALSE(WriteDataFolder(m_Folder, bad));
        EXPECT_EQ(log.Count(std::string("my/Game.txt:12: the field ") + cases[0].error), 1u);
        bad = description;
        bad.descriptionFile = "my/Game.txt";
        bad.scripts[0].className = "Missing";
        bad.scripts[0].line = 4;
        bad.scenes[1].gameObjects[0].scripts = {"Written.Missing"};
        bad.scenes[1].gameObjects[0].scriptFields.clear();
        bad.scenes[1].gameObjects[1].scripts.clear();
        EXPECT_FALSE(WriteDataFolder(m_Folder, bad));
        EXPECT_EQ(log.Count("my/Game.txt:4: the script class 'Written.Missing' is not in the assembly "
                            "'LinkedScripts.dll'"),
                  1u);
    }

    ASSERT_TRUE(WriteDataFolder(m_Folder, description));
    ASSERT_NE(Api().module, nullptr);

    GetGfxDeviceSetup().forcedRenderer = kGfxRendererNull;
    ASSERT_TRUE(PlayerInitEngineNoGraphics(m_Folder, m_Folder));
    ASSERT_TRUE(PlayerInitEngineGraphics());
    MonoClass* linker = GetMonoManager().GetScriptingTypeRegistry().GetClass("LinkedScripts.dll", "Written", "Linker");
    ASSERT_NE(linker, nullptr);
    LoadFirstScene();

    AsyncOperation* operation = LoadLevelAsync(1, false);
    ASSERT_NE(operation, nullptr);
    GetPreloadQueue().WaitForAllOperations();
    EXPECT_TRUE(operation->IsDone());
    operation->Release();

    MonoBehaviour* behaviour = BehaviourOn("Holder");
    MonoBehaviour* partnerBehaviour = BehaviourOn("Target");
    ASSERT_NE(behaviour, nullptr);
    ASSERT_NE(partnerBehaviour, nullptr);
    Kavio::GameObject* target = partnerBehaviour->GetGameObjectPtr();
    MonoObject* instance = behaviour->GetInstance();
    MonoObject* partner = partnerBehaviour->GetInstance();
    ASSERT_NE(instance, nullptr);
    ASSERT_NE(partner, nullptr);
    // The instances were made (and their fields read) on the loading thread.
    EXPECT_NE(Get<int>(instance, "constructorThread"), 0);
    EXPECT_NE(Get<int>(instance, "constructorThread"), CallStaticInt(linker, "CurrentThread"));

    EXPECT_EQ(Get<int>(instance, "count"), 7);
    EXPECT_EQ(Get<float>(instance, "speed"), 2.5f);
    EXPECT_EQ(Get<UInt8>(instance, "armed"), 1);
    EXPECT_EQ(Scripting::ManagedStringToStdString(Get<MonoString*>(instance, "label")), "a label");
    EXPECT_EQ(Get<MonoObject*>(instance, "other"), Scripting::ScriptingWrapperFor(target));
    EXPECT_EQ(Get<MonoObject*>(instance, "otherTransform"), Scripting::ScriptingWrapperFor(target->QueryTransform()));
    EXPECT_EQ(Get<MonoObject*>(instance, "partner"), partner);
    // A field without a value keeps its class's default.
    EXPECT_EQ(Get<int>(partner, "count"), 1);
    EXPECT_EQ(Scripting::ManagedStringToStdString(Get<MonoString*>(partner, "label")), "unset");

    // Local ids of the shared file: its PreloadData, then Notes and Spare.
    const int notes = LoadedInstanceID("sharedassets1.assets", 2);
    ASSERT_NE(notes, 0) << "the level load's collection dropped the asset the script references";
    EXPECT_EQ(LoadedInstanceID("sharedassets1.assets", 3), 0) << "nothing references Spare";
    MonoObject* notesWrapper = Get<MonoObject*>(instance, "notes");
    ASSERT_NE(notesWrapper, nullptr);
    EXPECT_EQ(notesWrapper, Scripting::ScriptingWrapperFor(Object::FindByInstanceID(notes)));

    // Once no script references it, the next collection drops it.
    Api().mono_field_set_value(instance, Field(instance, "notes"), nullptr);
    notesWrapper = nullptr;
    UnloadUnusedAssets();
    EXPECT_EQ(Object::FindByInstanceID(notes), nullptr);
}
