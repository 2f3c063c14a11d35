// The internal calls of Debug: script messages and exceptions into the
// engine's log, and the debug-build query.

#include "artifacts/StandalonePlayerGenerated/BindingFrame.h"
#include "artifacts/StandalonePlayerGenerated/BindingUnits.h"

#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Player/LevelLoading.h"
#include "Runtime/Player/Settings/BuildSettings.h"

// Everything of a unit lives in its own namespace: the units are compiled
// together in unity builds.
namespace KavioEngineDebugBindings
{
namespace
{
// Every script message names this file and line in the log.
const char* const kScriptLogFile = "artifacts/StandalonePlayerGenerated/KavioEngineDebug.cpp";
constexpr int kScriptLogLine = 49;

int ScriptLogMode(int level)
{
    switch (level)
    {
    case 0:
        return kModeScriptLog;
    case 1:
        return kModeScriptWarning;
    default:
        return kModeScriptError;
    }
}

void Internal_Log(int level, MonoString* message, MonoObject* context)
{
    LogMessage(Scripting::ToStdString(message), 0, kScriptLogFile, kScriptLogLine, ScriptLogMode(level),
               Scripting::GetReferenceArgument(context));
}

void Internal_LogException(MonoObject* exception, MonoObject* context)
{
    Scripting::LogException(exception, Scripting::GetReferenceArgument(context));
}

bool get_isDebugBuild()
{
    const BuildSettings* settings = GetBuildSettings();
    return settings && settings->isDebugBuild;
}

// The log file goes to the desktop's opener as a file URL.
void OpenConsoleFile()
{
    const std::string log = GetLogFileName();
    if (!log.empty())
        OpenURL("file://" + log);
}

} // namespace

const char* const kNames[] = {
    "KavioEngine.Debug::Internal_Log",
    "KavioEngine.Debug::Internal_LogException",
    "KavioEngine.Debug::get_isDebugBuild",
    "KavioEngine.Debug::OpenConsoleFile",
    "KavioEngine.Debug::Break",
    "KavioEngine.Debug::DebugBreak",
    "KavioEngine.Debug::INTERNAL_CALL_DrawLine",
    "KavioEngine.Debug::ClearDeveloperConsole",
    "KavioEngine.Debug::set_developerConsoleVisible",
    "KavioEngine.Debug::get_developerConsoleVisible",
    nullptr,
};

const void* const kFunctions[] = {
    reinterpret_cast<const void*>(&Internal_Log),
    reinterpret_cast<const void*>(&Internal_LogException),
    reinterpret_cast<const void*>(&get_isDebugBuild),
    reinterpret_cast<const void*>(&OpenConsoleFile),
    // The debugger, the line drawing and the developer console are the
    // editor's: nothing to do, and the console is never visible.
    reinterpret_cast<const void*>(&Scripting::EmptyFunction),
    reinterpret_cast<const void*>(&Scripting::EmptyFunction),
    reinterpret_cast<const void*>(&Scripting::EmptyFunction),
    reinterpret_cast<const void*>(&Scripting::EmptyFunction),
    reinterpret_cast<const void*>(&Scripting::EmptyFunction),
    reinterpret_cast<const void*>(&Scripting::ReturnFalse),
    nullptr,
};

static_assert(sizeof(kNames) / sizeof(kNames[0]) == sizeof(kFunctions) / sizeof(kFunctions[0]),
              "each name pairs with one function");
} // namespace KavioEngineDebugBindings

void RegisterBindingUnit_KavioEngineDebug()
{
    RegisterBindingUnit(KavioEngineDebugBindings::kNames, KavioEngineDebugBindings::kFunctions);
}
