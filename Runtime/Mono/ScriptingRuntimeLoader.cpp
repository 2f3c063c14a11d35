#include "Runtime/Mono/ScriptingRuntimeLoader.h"

#include <cstdlib>
#include <cstring>

#include "PlatformLayers/Linux/DynamicLibrary.h"
#include "PlatformLayers/Linux/SystemInfo.h"
#include "Runtime/Core/Utilities/ErrorDetails.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/ScriptingLayout.h"
#include "Runtime/Mono/ScriptingRuntimeAPI.h"

const char* const kScriptingRuntimeLibraryName = "libmono.so";
const char* const kScriptingRuntimeVersion = "v2.0.50727";

namespace
{
// Everything this file keeps for the process, as it is at process start.
// It follows the runtime, which starts once per process: set when the runtime
// is loaded and started, cleared when it is shut down and unloaded. The
// engine's reset (ResetEngineStateForTests) leaves it, as it leaves the
// runtime running.
struct ScriptingRuntimeLoaderState
{
    std::vector<std::string> assemblyFolderFullPaths;
    std::string libraryPath;
};
ScriptingRuntimeLoaderState s_ScriptingRuntimeLoaderState;

// Windows' GetFullPathNameW limit in UTF-16 units; UTF-8 needs at most three
// bytes per unit.
constexpr size_t kFullPathNameUnits = 1040;

// A command-line word through the 999-byte conversion buffer: longer words
// are cut at a character boundary.
char* DuplicateArgumentWord(const std::string& word)
{
    constexpr size_t kBuffer = 999;
    size_t length = word.size();
    if (length > kBuffer - 1)
    {
        length = kBuffer - 1;
        while (length > 0 && (static_cast<unsigned char>(word[length]) & 0xC0) == 0x80)
            --length;
    }
    char* copy = static_cast<char*>(std::malloc(length + 1));
    std::memcpy(copy, word.data(), length);
    copy[length] = '\0';
    return copy;
}

void OnAbortSignal()
{
    PrintToLog("Received abort signal from the operating system\n");
}

void ReleaseLibrary()
{
    FreeDynamicLibrary(KAVIO_RUNTIME.module);
    KAVIO_RUNTIME = ScriptingRuntimeAPI{};
}

// The runtime requested may not be installed: this system's Mono then starts
// its default runtime, prints its own warning and goes on. The class library
// folder the core library came from names the runtime in use.
void LogRuntimeVersionInUse()
{
    const char* corlibPath = KAVIO_RUNTIME.mono_image_get_filename(KAVIO_RUNTIME.mono_get_corlib());
    const std::string path = corlibPath ? corlibPath : "";
    if (path.find("/2.0/") != std::string::npos)
        return;
    const size_t end = path.rfind('/');
    const size_t start = end == std::string::npos ? std::string::npos : path.rfind('/', end - 1);
    const std::string version = start == std::string::npos ? path : path.substr(start + 1, end - start - 1);
    LogMessage("Scripting runtime version \"" + std::string(kScriptingRuntimeVersion) +
                   "\" is not installed; running on the default runtime's class libraries \"" + version + "\" (" + path + ")",
               0, "", __LINE__, kModeWarning);
}
}

ScriptingRuntimeFolders GetScriptingRuntimeFolders(const std::string& dataFolder)
{
    ScriptingRuntimeFolders folders;
    const std::string mono = dataFolder + "/Mono";
    folders.assemblyFolders = {dataFolder + "/Managed", mono};
    folders.configFolder = mono + "/etc";
    folders.libraryPath = mono + "/" + kScriptingRuntimeLibraryName;
    return folders;
}

bool LoadScriptingRuntime(const std::vector<std::string>& assemblyFolders, const std::string& configFolder,
                          const std::string& libraryPath, const char* logFilePath, int flag)
{
    (void)logFilePath;
    (void)flag;
    int errorCode = 0;
    void* library = LoadDynamicLibrary(libraryPath, &errorCode, nullptr);
    if (!library)
    {
        PrintfAndCollectErrorDetails("Unable to load mono library from \"%s\" (error = %d).", libraryPath.c_str(), errorCode);
        return false;
    }

    ScriptingRuntimeAPI& api = KAVIO_RUNTIME;
    api.module = library;
    bool allFound = true;
    const char* const* names = GetScriptingRuntimeAllEntryNames();
    for (int i = 0; i < GetScriptingRuntimeAllEntryCount(); ++i)
    {
        void* address = GetDynamicLibrarySymbol(library, names[i]);
        SetScriptingRuntimeEntry(api, i, address);
        if (!address)
        {
            PrintfAndCollectErrorDetails("mono: function %s not found", names[i]);
            allFound = false;
        }
    }
    if (!allFound)
    {
        ReleaseLibrary();
        return false;
    }
    s_ScriptingRuntimeLoaderState.libraryPath = libraryPath;

    std::vector<char*> words;
    for (const std::string& word : GetProcessArgumentWords())
        words.push_back(DuplicateArgumentWord(word));
    const bool initialized = InitializeScriptingRuntime(assemblyFolders, configFolder, int(words.size()),
                                                        words.empty() ? nullptr : const_cast<const char**>(words.data()));
    for (char* word : words)
        std::free(word);
    if (!initialized)
    {
        PrintfAndCollectErrorDetails("mono: initialization failed");
        ReleaseLibrary();
        return false;
    }
    // The started runtime has threads, signal handlers and thread-exit
    // callbacks in the library: it stays mapped after its handle is released.
    KeepDynamicLibraryMapped(libraryPath);
    return true;
}

bool InitializeScriptingRuntime(const std::vector<std::string>& assemblyFolders, const std::string& configFolder,
                                int argumentCount, const char** arguments)
{
    ScriptingRuntimeAPI& api = KAVIO_RUNTIME;
    // There is no dialog in a headless player: the invitation is printed and
    // start-up goes on.
    if (std::getenv("KAVIO_GIVE_CHANCE_TO_ATTACH_DEBUGGER"))
        PrintToLog("%s\n", "You can attach a debugger now if you want");

    for (size_t i = 0; i < assemblyFolders.size(); ++i)
        PrintToLog("Mono path[%d] = '%s'\n", int(i), assemblyFolders[i].c_str());
    PrintToLog("Mono config path = '%s'\n", configFolder.c_str());

    api.mono_set_dirs(assemblyFolders.empty() ? "" : assemblyFolders[0].c_str(), configFolder.c_str());
    // The platform's search-path separator.
    std::string searchPath;
    for (size_t i = 0; i < assemblyFolders.size(); ++i)
        searchPath += (i ? ":" : "") + assemblyFolders[i];
    api.mono_set_assemblies_path(searchPath.c_str());

    std::vector<std::string>& fullPaths = s_ScriptingRuntimeLoaderState.assemblyFolderFullPaths;
    fullPaths.clear();
    for (const std::string& folder : assemblyFolders)
        fullPaths.push_back(GetFullPathName(folder, kFullPathNameUnits * 3));

    // The engine's own threads attached to the runtime (the loading thread)
    // wait on native locks and events without telling the runtime, so a
    // collection must be able to stop them wherever they are: the runtime
    // stops threads by signal. A mode the user set is kept. The runtime reads
    // the mode once, while it starts; the mode set here is taken out of the
    // environment again then, so programs the game starts do not inherit it.
    const bool setSuspendMode = std::getenv("MONO_THREADS_SUSPEND") == nullptr;
    if (setSuspendMode)
        setenv("MONO_THREADS_SUSPEND", "preemptive", 1);
    const std::string suspendMode = std::getenv("MONO_THREADS_SUSPEND");
    SetInternalCallsRegisteredRaw(suspendMode == "preemptive" || suspendMode == "hybrid");
    api.mono_config_parse(nullptr);
    InstallAbortSignalHandler(OnAbortSignal);
    api.mono_set_signal_chaining(1);
    api.mono_set_defaults(0, api.mono_parse_default_optimizations(nullptr));

    static const char* s_NoWords[] = {""};
    api.mono_set_commandline_arguments(argumentCount, arguments ? arguments : s_NoWords, nullptr);

    MonoDomain* root = api.mono_jit_init_version("Kavio Root Domain", kScriptingRuntimeVersion);
    if (setSuspendMode)
        unsetenv("MONO_THREADS_SUSPEND");
    if (!root)
        return false;
    LogRuntimeVersionInUse();

    api.mono_thread_set_main(api.mono_thread_current());
    api.mono_kavio_set_embeddinghostname("Kavio");
    api.mono_runtime_unhandled_exception_policy_set(0);
    MeasureScriptingLayout();
    RegisterAllInternalCalls();
    return true;
}

void ShutdownScriptingRuntime()
{
    ScriptingRuntimeAPI& api = KAVIO_RUNTIME;
    api.mono_runtime_set_shutting_down();
    api.mono_threads_set_shutting_down();
    api.mono_thread_pool_cleanup();
    api.mono_thread_suspend_all_other_threads();
    api.mono_jit_cleanup(api.mono_get_root_domain());
    s_ScriptingRuntimeLoaderState.assemblyFolderFullPaths.clear();
    s_ScriptingRuntimeLoaderState.assemblyFolderFullPaths.shrink_to_fit();
}

void UnloadScriptingRuntime()
{
    ReleaseLibrary();
    s_ScriptingRuntimeLoaderState.libraryPath.clear();
}

const std::vector<std::string>& GetScriptingAssemblyFolderFullPaths()
{
    return s_ScriptingRuntimeLoaderState.assemblyFolderFullPaths;
}
