// The internal calls of WeakListenerBindings, Application: the player's
// application-level questions and requests (levels, paths, quitting, frame
// rate, background running, screenshots, URLs, user authorization, the
// scripts' log callback) and the calls of a script event's listeners.

#include <algorithm>

#include "artifacts/StandalonePlayerGenerated/BindingFrame.h"
#include "artifacts/StandalonePlayerGenerated/BindingUnits.h"
#include "artifacts/StandalonePlayerGenerated/ManagedAsyncOperation.h"

#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/Utilities/ApplicationFolders.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/Interfaces/InputInterface.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingObjectUtilities.h"
#include "Runtime/Platform/Windows/SystemInfo.h"
#include "Runtime/Player/LevelLoading.h"
#include "Runtime/Player/MessageLoop.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/Screenshot.h"
#include "Runtime/Player/Settings/BuildSettings.h"
#include "Runtime/Player/Settings/PlayerSettings.h"
#include "Runtime/Serialize/Loading/PreloadManager.h"
#include "Runtime/Serialize/Loading/UserAuthorization.h"
#include "Runtime/Serialize/SerializedFile.h"

// The same function serves Object.DontDestroyOnLoad.
namespace KavioEngineObjectBindings
{
void Object_DontDestroyOnLoad(MonoObject* target);
}

// Everything of a unit lives in its own namespace: the units are compiled
// together in unity builds.
namespace KavioEngineApplicationBindings
{
namespace
{
// The common-class slot of Application.CallLogCallback.
constexpr int kCommonCallLogCallback = 75;

// ---- levels ---------------------------------------------------------------------

int get_loadedLevel()
{
    return GetLoadedLevel();
}

MonoString* get_loadedLevelName()
{
    return Scripting::StringToManaged(GetLoadedLevelName());
}

int get_levelCount()
{
    return GetLevelCount();
}

bool get_isLoadingLevel()
{
    return IsLoadingLevel();
}

// A level outside the build logs the build-settings error and answers null.
MonoObject* LoadLevelAsync(MonoString* monoLevelName, int index, bool additive, bool mustCompleteNextFrame)
{
    std::string sceneFile, sharedAssetsFile;
    int levelIndex = -1;
    if (!GetLevelPathName(Scripting::ToStdString(monoLevelName), index, sceneFile, sharedAssetsFile, levelIndex))
        return nullptr;
    AsyncOperation* operation =
        QueueSceneLoad(sceneFile, sharedAssetsFile, levelIndex,
                       additive ? SceneLoadMode::kAdditive : SceneLoadMode::kSingle, mustCompleteNextFrame);
    return KavioEngineAsyncOperationBindings::NewManagedAsyncOperation(operation);
}

// Every level of this player is on disk from the start.
bool CanStreamedLevelBeLoaded(int index)
{
    return index >= 0 && index < GetLevelCount();
}

float GetStreamProgressForLevel(int index)
{
    return CanStreamedLevelBeLoaded(index) ? 1.0f : 0.0f;
}

float GetStreamProgressForLevelByName(MonoString*)
{
    return 1.0f;
}

bool CanStreamedLevelBeLoadedByName(MonoString* monoLevelName)
{
    const std::string name = Scripting::ToStdString(monoLevelName);
    if (::CanStreamedLevelBeLoadedByName(name))
        return true;
    const BuildSettings* settings = GetBuildSettings();
    return settings && settings->GetLevelIndex(name) != -1;
}

// ---- plain values ---------------------------------------------------------------

bool get_isPlaying()
{
    return IsApplicationPlaying();
}

// The runtime platform numbers of the web players.
bool get_isWebPlayer()
{
    const int platform = GetRuntimePlatform();
    return platform == 3 || platform == 5;
}

int get_platform()
{
    return GetRuntimePlatform();
}

bool get_runInBackground()
{
    const PlayerSettings* settings = GetPlayerSettings();
    return settings && settings->GetRunInBackground();
}

void set_runInBackground(bool value)
{
    SetRunInBackground(value);
}

int get_targetFrameRate()
{
    return GetTargetFrameRateSetting();
}

// Stored as given; the frame pacing bounds its use.
void set_targetFrameRate(int rate)
{
    SetTargetFrameRateSetting(rate);
}

int get_systemLanguage()
{
    return GetSystemLanguage();
}

int get_backgroundLoadingPriority()
{
    return GetPreloadQueue().GetThreadPriority();
}

void set_backgroundLoadingPriority(int priority)
{
    GetPreloadQueue().SetThreadPriority(priority);
}

MonoString* get_srcValue()
{
    const PlayerSettings* settings = GetPlayerSettings();
    return Scripting::StringToManaged(settings ? settings->srcValue : std::string());
}

MonoString* get_absoluteURL()
{
    const PlayerSettings* settings = GetPlayerSettings();
    return Scripting::StringToManaged(settings ? settings->absoluteURL : std::string());
}

MonoString* get_kavioVersion()
{
    return Scripting::StdStringToManaged(kSerializedFileEngineVersion);
}

int GetBuildKavioVersion()
{
    const BuildSettings* settings = GetBuildSettings();
    return settings ? int(settings->GetVersionNumber()) : 0;
}

int GetNumericKavioVersion(MonoString* version)
{
    return int(VersionStringToNumber(Scripting::ToStdString(version)));
}

MonoString* get_webSecurityHostUrl()
{
    return Scripting::StdStringToManaged("");
}

MonoString* get_dataPath()
{
    return Scripting::StringToManaged(GetDataPath());
}

MonoString* get_streamingAssetsPath()
{
    return Scripting::StringToManaged(GetStreamingAssetsPath());
}

MonoString* get_persistentDataPath()
{
    return Scripting::StringToManaged(GetPersistentDataPath());
}

MonoString* get_temporaryCachePath()
{
    return Scripting::StringToManaged(GetTemporaryCachePath());
}

// ---- requests -------------------------------------------------------------------

// The message loop polls the flag; OnApplicationQuit may still cancel.
void Quit()
{
    GetInputInterface().SetQuitRequested(true);
}

void CancelQuit()
{
    GetInputInterface().SetQuitRequested(false);
}

void OpenURL(MonoString* url)
{
    ::OpenURL(Scripting::ToStdString(url));
}

void CaptureScreenshot(MonoString* filename, int superSize)
{
    RequestScreenshot(Scripting::ToStdString(filename), std::clamp(superSize, 0, int(kMaxScreenshotSizeFactor)));
}

void Internal_ExternalCall(MonoString* script)
{
    LogString("External Call: " + Scripting::ToStdString(script));
}

// Scripts may not end the process: a game's script (or anything that drives
// one) must never be able to crash the player on purpose. The request is
// refused and logged, whatever the mode.
void CommitSuicide(int mode)
{
    ErrorString(Format("Application.CommitSuicide(%d) refused: scripts cannot end the player abnormally", mode));
}

// ---- user authorization ---------------------------------------------------------

bool HasUserAuthorization(int mode)
{
    return GetUserAuthorizationManager().HasUserAuthorization(UserAuthorizationMode(mode));
}

MonoObject* RequestUserAuthorization(int mode)
{
    return KavioEngineAsyncOperationBindings::NewManagedAsyncOperation(
        GetUserAuthorizationManager().RequestUserAuthorization(UserAuthorizationMode(mode)));
}

void ReplyToUserAuthorizationRequest(bool granted, bool)
{
    GetUserAuthorizationManager().ReplyToUserAuthorizationRequest(granted);
}

int GetUserAuthorizationRequestMode_Internal()
{
    return int(GetUserAuthorizationManager().GetUserAuthorizationRequestMode());
}

// ---- the scripts' log callback --------------------------------------------------

// Any thread when registered as threaded; the thread must be attached to the
// runtime (the call is refused otherwise).
void ForwardToManagedLogCallback(const char* condition, const char* stackTrace, int logType)
{
    MonoManager* manager = GetMonoManagerPtr();
    MonoMethod* method = manager ? manager->GetCommonClasses().GetMethod(kCommonCallLogCallback) : nullptr;
    if (!method)
        return;
    void* arguments[3] = {Scripting::StdStringToManaged(condition), Scripting::StdStringToManaged(stackTrace),
                          &logType};
    MonoObject* exception = nullptr;
    Scripting::RuntimeInvoke(method, nullptr, arguments, &exception);
}

void SetLogCallbackDefined(bool defined, bool threaded)
{
    SetManagedLogCallback(defined ? ForwardToManagedLogCallback : nullptr, threaded);
}
// ---- WeakListenerBindings -------------------------------------------------------

// `handle` holds the GC handle of an IntPtr[] of runtime method pointers; each
// method runs on the target with the arguments, and one that throws is logged
// without stopping the others.
void InvokeCallbacks(MonoObject* target, intptr_t handle, MonoArray* parameters)
{
    if (!target)
        return;
    MonoArray* methods = reinterpret_cast<MonoArray*>(Scripting::GetGCHandleTarget(uint32_t(handle)));
    const int count = Scripting::GetArrayLengthOrZero(methods);
    for (int i = 0; i < count; ++i)
    {
        MonoMethod* method =
            *static_cast<MonoMethod**>(Scripting::GetArrayElementAddress(methods, int(sizeof(void*)), i));
        if (!method)
            continue;
        MonoObject* exception = nullptr;
        KAVIO_RUNTIME.mono_runtime_invoke_array(method, target, parameters, &exception);
        if (exception)
            Scripting::LogException(exception, 0, "Error Invoking KavioEvent");
    }
}
} // namespace

const char* const kNames[] = {
    "KavioEngine.WeakListenerBindings::InvokeCallbacks",
    "KavioEngine.Application::get_loadedLevel",
    "KavioEngine.Application::get_loadedLevelName",
    "KavioEngine.Application::get_levelCount",
    "KavioEngine.Application::get_isLoadingLevel",
    "KavioEngine.Application::LoadLevelAsync",
    "KavioEngine.Application::GetStreamProgressForLevel",
    "KavioEngine.Application::CanStreamedLevelBeLoaded",
    "KavioEngine.Application::GetStreamProgressForLevelByName",
    "KavioEngine.Application::CanStreamedLevelBeLoadedByName",
    "KavioEngine.Application::DontDestroyOnLoad",
    "KavioEngine.Application::get_isPlaying",
    "KavioEngine.Application::get_isWebPlayer",
    "KavioEngine.Application::get_platform",
    "KavioEngine.Application::get_internetReachability",
    "KavioEngine.Application::get_runInBackground",
    "KavioEngine.Application::set_runInBackground",
    "KavioEngine.Application::get_targetFrameRate",
    "KavioEngine.Application::set_targetFrameRate",
    "KavioEngine.Application::get_systemLanguage",
    "KavioEngine.Application::get_backgroundLoadingPriority",
    "KavioEngine.Application::set_backgroundLoadingPriority",
    "KavioEngine.Application::get_srcValue",
    "KavioEngine.Application::get_absoluteURL",
    "KavioEngine.Application::get_kavioVersion",
    "KavioEngine.Application::GetBuildKavioVersion",
    "KavioEngine.Application::GetNumericKavioVersion",
    "KavioEngine.Application::get_webSecurityHostUrl",
    "KavioEngine.Application::get_isEditor",
    "KavioEngine.Application::get_webSecurityEnabled",
    "KavioEngine.Application::get_streamedBytes",
    "KavioEngine.Application::get_dataPath",
    "KavioEngine.Application::get_streamingAssetsPath",
    "KavioEngine.Application::get_persistentDataPath",
    "KavioEngine.Application::get_temporaryCachePath",
    "KavioEngine.Application::Quit",
    "KavioEngine.Application::CancelQuit",
    "KavioEngine.Application::OpenURL",
    "KavioEngine.Application::CaptureScreenshot",
    "KavioEngine.Application::Internal_ExternalCall",
    "KavioEngine.Application::CommitSuicide",
    "KavioEngine.Application::HasUserAuthorization",
    "KavioEngine.Application::RequestUserAuthorization",
    "KavioEngine.Application::ReplyToUserAuthorizationRequest",
    "KavioEngine.Application::GetUserAuthorizationRequestMode_Internal",
    "KavioEngine.Application::SetLogCallbackDefined",
    nullptr,
};

const void* const kFunctions[] = {
    reinterpret_cast<const void*>(&InvokeCallbacks),
    reinterpret_cast<const void*>(&get_loadedLevel),
    reinterpret_cast<const void*>(&get_loadedLevelName),
    reinterpret_cast<const void*>(&get_levelCount),
    reinterpret_cast<const void*>(&get_isLoadingLevel),
    reinterpret_cast<const void*>(&LoadLevelAsync),
    reinterpret_cast<const void*>(&GetStreamProgressForLevel),
    reinterpret_cast<const void*>(&CanStreamedLevelBeLoaded),
    reinterpret_cast<const void*>(&GetStreamProgressForLevelByName),
    reinterpret_cast<const void*>(&CanStreamedLevelBeLoadedByName),
    reinterpret_cast<const void*>(&KavioEngineObjectBindings::Object_DontDestroyOnLoad),
    reinterpret_cast<const void*>(&get_isPlaying),
    reinterpret_cast<const void*>(&get_isWebPlayer),
    reinterpret_cast<const void*>(&get_platform),
    reinterpret_cast<const void*>(&get_platform),
    reinterpret_cast<const void*>(&get_runInBackground),
    reinterpret_cast<const void*>(&set_runInBackground),
    reinterpret_cast<const void*>(&get_targetFrameRate),
    reinterpret_cast<const void*>(&set_targetFrameRate),
    reinterpret_cast<const void*>(&get_systemLanguage),
    reinterpret_cast<const void*>(&get_backgroundLoadingPriority),
    reinterpret_cast<const void*>(&set_backgroundLoadingPriority),
    reinterpret_cast<const void*>(&get_srcValue),
    reinterpret_cast<const void*>(&get_absoluteURL),
    reinterpret_cast<const void*>(&get_kavioVersion),
    reinterpret_cast<const void*>(&GetBuildKavioVersion),
    reinterpret_cast<const void*>(&GetNumericKavioVersion),
    reinterpret_cast<const void*>(&get_webSecurityHostUrl),
    // The editor, web security and streamed bytes do not exist in the player.
    reinterpret_cast<const void*>(&Scripting::ReturnNull),
    reinterpret_cast<const void*>(&Scripting::ReturnNull),
    reinterpret_cast<const void*>(&Scripting::ReturnNull),
    reinterpret_cast<const void*>(&get_dataPath),
    reinterpret_cast<const void*>(&get_streamingAssetsPath),
    reinterpret_cast<const void*>(&get_persistentDataPath),
    reinterpret_cast<const void*>(&get_temporaryCachePath),
    reinterpret_cast<const void*>(&Quit),
    reinterpret_cast<const void*>(&CancelQuit),
    reinterpret_cast<const void*>(&OpenURL),
    reinterpret_cast<const void*>(&CaptureScreenshot),
    reinterpret_cast<const void*>(&Internal_ExternalCall),
    reinterpret_cast<const void*>(&CommitSuicide),
    reinterpret_cast<const void*>(&HasUserAuthorization),
    reinterpret_cast<const void*>(&RequestUserAuthorization),
    reinterpret_cast<const void*>(&ReplyToUserAuthorizationRequest),
    reinterpret_cast<const void*>(&GetUserAuthorizationRequestMode_Internal),
    reinterpret_cast<const void*>(&SetLogCallbackDefined),
    nullptr,
};

static_assert(sizeof(kNames) / sizeof(kNames[0]) == sizeof(kFunctions) / sizeof(kFunctions[0]),
              "each name pairs with one function");
} // namespace KavioEngineApplicationBindings

void RegisterBindingUnit_KavioEngineApplication()
{
    RegisterBindingUnit(KavioEngineApplicationBindings::kNames, KavioEngineApplicationBindings::kFunctions);
}
