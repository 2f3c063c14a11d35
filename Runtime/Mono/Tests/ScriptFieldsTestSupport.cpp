/*
 * Brings the scripting runtime up from a data folder written on the spot, and takes it down again.
 * The start goes from files on disk to class registration, bindings, the runtime and last the
 * global managers, and a step that reports failure ends it with a text saying which. Both
 * functions work on process-wide state, so a start is followed by its stop before the next.
 */
#include "Runtime/Mono/Tests/ScriptFieldsTestSupport.h"

#include "PlatformLayers/Linux/FileSystem.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Core/Utilities/MainThread.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingRuntimeLoader.h"
#include "Runtime/Mono/Tests/ScriptingClassStartupForTests.h"
#include "Runtime/Mono/Tests/ScriptingTestSupport.h"
#include "Runtime/Serialize/Loading/GameManagerLoading.h"
#include "Runtime/Serialize/Loading/PersistentManager.h"
#include "artifacts/StandalonePlayerGenerated/BindingUnits.h"

std::string StartScriptingRuntimeWithGameAssemblies(const std::string& name, const std::vector<std::string>& gameAssemblies,
                                                    const std::vector<MonoScriptDescription>& scripts,
                                                    const std::vector<SceneDescription>& levels)
{
    // The test's own thread is the main one: a loading thread that asked
    // first would take the heaps' set-up and tear-down with it.
    RecordMainThreadID();
    ResetEngineStateForTests();
    const std::string folder = MakeScriptingDataFolder(name, false, gameAssemblies);
    DataFolderDescription description;
    description.builtinResources = false;
    SceneDescription scene;
    scene.scenePath = "mainData";
    description.scenes.push_back(scene);
    // With one game assembly "A.dll" the finished list has it at index 2, behind the engine's
    // entry and the editor's place.
    description.scriptAssemblyNames = {"KavioEngine.dll", ""};
    description.scriptAssemblyNames.insert(description.scriptAssemblyNames.end(), gameAssemblies.begin(),
                                           gameAssemblies.end());
    description.scripts = scripts;
    description.scenes.insert(description.scenes.end(), levels.begin(), levels.end());
    if (!WriteDataFolder(folder, description))
        return "the data folder was not written";
    RunScriptingClassStartupForTests();
    // The engine assembly's value classes call into their bindings (a
    // gradient's finalizer frees its native value).
    InstallScriptingBindings();
    const ScriptingRuntimeFolders folders = GetScriptingRuntimeFolders(folder);
    if (!LoadScriptingRuntime(folders.assemblyFolders, folders.configFolder, folders.libraryPath, nullptr, 0))
        return "the scripting runtime did not start";
    SetBasePath(folder);
    CreatePersistentObjectManager();
    GetPersistentObjectManager()->SetBaseFolder(folder);
    // The name must match the scenePath written above; the loader's own text becomes the result.
    return PlayerLoadGlobalManagers("mainData");
}

void StopScriptingRuntimeWithGameAssemblies()
{
    // Engine objects can hold managed ones, so they go while the runtime still runs.
    ResetEngineStateForTests();
    ShutdownScriptingRuntime();
    UnloadScriptingRuntime();
}
