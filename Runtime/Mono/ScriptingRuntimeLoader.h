#pragma once

// Loading, starting, stopping and unloading the scripting runtime.
//
// The player's start-up loads the runtime library from the data folder once
// per process (LoadScriptingRuntime), which resolves every entry of
// ScriptingRuntimeAPI and starts the runtime with the root domain; the quit
// procedure stops it (ShutdownScriptingRuntime) after all objects are gone,
// and the main routine unloads it after the message loop
// (UnloadScriptingRuntime). A managed runtime starts only once per process:
// after ShutdownScriptingRuntime it cannot be started again.
//
// Main thread, while no other engine thread uses the runtime.

#include <string>
#include <vector>

// The folders a data folder gives (engine path form): assembly folders
// "<data>/Managed" then "<data>/Mono", the library "<data>/Mono/libmono.so",
// the configuration folder "<data>/Mono/etc".
struct ScriptingRuntimeFolders
{
    std::vector<std::string> assemblyFolders;
    std::string configFolder;
    std::string libraryPath;
};
ScriptingRuntimeFolders GetScriptingRuntimeFolders(const std::string& dataFolder);

// The runtime library's file name inside the data folder's "Mono" folder.
extern const char* const kScriptingRuntimeLibraryName;

// Loads the library, resolves every entry and starts the runtime. False, with
// every reason collected through PrintfAndCollectErrorDetails, when the
// library cannot be loaded, lacks an export, or the root domain cannot be
// made; the library is then released. The log file path and the flag are
// accepted and not used.
bool LoadScriptingRuntime(const std::vector<std::string>& assemblyFolders, const std::string& configFolder,
                          const std::string& libraryPath, const char* logFilePath, int flag);

// The start-up settings and the root domain; called by LoadScriptingRuntime.
bool InitializeScriptingRuntime(const std::vector<std::string>& assemblyFolders, const std::string& configFolder,
                                int argumentCount, const char** arguments);

// Stops the runtime: its threads end and the root domain is cleaned up.
void ShutdownScriptingRuntime();

// Clears every entry and releases the library.
void UnloadScriptingRuntime();

// The full paths of the assembly folders, stored at start-up, freed at
// shut-down.
const std::vector<std::string>& GetScriptingAssemblyFolderFullPaths();

// The runtime version the engine asks for; this system's Mono falls back to
// its default runtime when it is not installed, which is logged and accepted.
extern const char* const kScriptingRuntimeVersion;
