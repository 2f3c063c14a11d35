#include "Runtime/Player/PlayerMain.h"

// Steps owned by subsystems that are not built yet are marked "CALL POINT":
// each keeps its place in the order and does what that subsystem's null
// behaviour does until its owner fills it in.

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <locale>
#include <string>

#include "PlatformLayers/Linux/CrashSignals.h"
#include "PlatformLayers/Linux/SystemInfo.h"
#include "PlatformLayers/Windows/WinApi.h"
#include "Runtime/Core/GameObjects/GameManager.h"
#include "Runtime/Core/GameObjects/GameObjectQueries.h"
#include "Runtime/Core/GameObjects/MessageIdentifier.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Core/Utilities/ApplicationFolders.h"
#include "Runtime/Core/Utilities/ErrorDetails.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"
#include "Runtime/GfxDevice/ScreenManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingRuntimeLoader.h"
#include "Runtime/Player/NativePlugins.h"
#include "Runtime/Platform/Windows/Input/RawInput.h"
#include "Runtime/Platform/Windows/Cursor.h"
#include "Runtime/Platform/Windows/ExecutableFolder.h"
#include "Runtime/Platform/Windows/TextConversion.h"
#include "Runtime/Platform/Windows/WinUtils.h"
#include "Runtime/Player/BatchModeWindow.h"
#include "Runtime/Player/CommandLine.h"
#include "Runtime/Player/ConfigDialog.h"
#include "Runtime/Player/CrashReporter/CrashHandler.h"
#include "Runtime/Player/CrashReporter/CrashReporter.h"
#include "Runtime/Player/DataFolder.h"
#include "Runtime/Player/LevelLoading.h"
#include "Runtime/Player/MessageLoop.h"
#include "Runtime/Player/PlayerEntry.h"
#include "Runtime/Player/PlayerInit.h"
#include "Runtime/Player/PlayerState.h"
#include "Runtime/Player/ScreenManagerWin.h"
#include "Runtime/Player/Settings/PlayerPrefs.h"
#include "Runtime/Player/Settings/PlayerSettings.h"
#include "Runtime/Textures/RenderBufferManager.h"

namespace
{
const wchar_t* const kMainWindowClass = L"KavioWndClass";
const char* const kLogFileName = "output_log.txt";

// Everything this file keeps for the process, as it is at process start.
struct PlayerMainState
{
    // Created at start-up, uninstalled and deleted by the exit sequence.
    CrashReporter* crashReporter = nullptr;
    // The default log's path, worked out at start-up: the crash callback runs
    // in a signal handler and may neither allocate nor take the engine's locks.
    char crashLogSource[4096] = {};
};
PlayerMainState s_PlayerMainState;

void ResetPlayerMainState()
{
    // Release what it owns first.
    if (CrashReporter* reporter = s_PlayerMainState.crashReporter)
    {
        reporter->Uninstall();
        delete reporter;
    }
    s_PlayerMainState = PlayerMainState();
}
const bool s_PlayerMainStateResetRegistered = RegisterStateReset(ResetPlayerMainState, kStateResetPlayer);

void Step(const char* name)
{
    NotePlayerStep(name);
}

bool HasSSE2()
{
#if defined(__x86_64__) || defined(__i386__)
    return __builtin_cpu_supports("sse2");
#else
    return true;
#endif
}

// "nolog": none; "logfile" with a value: that; otherwise the data folder's
// "output_log.txt". SetLogFileName may put "KAVIO_LOG_FILE" in place of a
// name that is not empty.
std::string ChooseLogFileName(const std::string& dataFolder)
{
    std::string name;
    if (!HasCommandLineArgument("nolog"))
    {
        name = GetCommandLineValue("logfile");
        if (name.empty())
            name = AppendPathName(dataFolder, kLogFileName);
    }
    return SetLogFileName(name);
}

// Only a plain file goes. A link is kept whatever it names, and so is
// anything that is not a file: "-logfile /dev/stdout" (the way to watch the
// log while the game runs) or "/dev/null" must never unlink the system's
// entry, as removing it would for a player run by root.
void DeleteLogFile(const std::string& name)
{
    std::error_code error;
    if (std::filesystem::is_regular_file(std::filesystem::symlink_status(name, error)))
        std::filesystem::remove(name, error);
}

// PlayerSettings `productName`, the batch-mode window's title.
std::string GetProductName()
{
    const PlayerSettings* settings = GetPlayerSettings();
    return settings ? settings->productName : std::string();
}

// PlayerSettings `forceSingleInstance`.
bool GetForceSingleInstance()
{
    const PlayerSettings* settings = GetPlayerSettings();
    return settings && settings->forceSingleInstance;
}

// The log's view of PlayerSettings `usePlayerLog` once the settings are
// loaded.
void TellLogThePlayerSettings()
{
    if (const PlayerSettings* settings = GetPlayerSettings())
        SetPlayerLogSetting(settings->usePlayerLog ? kPlayerLogOn : kPlayerLogOff);
}

// The game's folders (data, persistent, cache) once the data folder and the
// PlayerSettings company and product names are known.
void TellTheFoldersTheIdentity(const std::string& dataFolder)
{
    if (const PlayerSettings* settings = GetPlayerSettings())
        SetApplicationIdentity(dataFolder, settings->companyName, settings->productName);
}

void SetStartupPreferenceInt(const char* key, int value)
{
    SetPlayerPrefsInt(key, value);
}

// The command line's start-up values; out-of-range values are -1 already.
void WriteStartupPreferences()
{
    if (GetRequestedScreenWidth() >= 1)
        SetStartupPreferenceInt("Screenmanager Resolution Width", GetRequestedScreenWidth());
    if (GetRequestedScreenHeight() >= 1)
        SetStartupPreferenceInt("Screenmanager Resolution Height", GetRequestedScreenHeight());
    if (GetRequestedQualityLevel() >= 0)
        SetStartupPreferenceInt("KavioGraphicsQuality", GetRequestedQualityLevel());
}
} // namespace

namespace
{
void PrepareCrashLogCopy(const std::string& dataFolder)
{
    const std::string source = AppendPathName(dataFolder, kLogFileName);
    std::snprintf(s_PlayerMainState.crashLogSource, sizeof(s_PlayerMainState.crashLogSource), "%s", source.c_str());
}
} // namespace

void CopyLogIntoCrashFolder(const char* crashFolder)
{
    ClipCursor(nullptr);
    ShowCursor(TRUE);
    WriteCrashLogText("**** Crash! ****\n");
    if (s_PlayerMainState.crashLogSource[0] == '\0')
        PrepareCrashLogCopy(GetDataFolder());
    // Always the default log location, whatever log the run chose.
    char target[4096];
    const char* folder = crashFolder ? crashFolder : "";
    const size_t length = std::strlen(folder);
    const bool slash = length > 0 && folder[length - 1] == '/';
    if (std::snprintf(target, sizeof(target), "%s%s%s", folder, length == 0 || slash ? "" : "/", kLogFileName) <
        int(sizeof(target)))
        CopyCrashFile(s_PlayerMainState.crashLogSource, target);
}

void ApplyInitialPauseState()
{
    MessageData paused;
    paused.kind = kMessageBool;
    paused.value = GetPauseState() == kPlayerPaused ? 1 : 0;
    SendMessageToAllActiveGameObjects(kApplicationPause, paused);
    SendApplicationFocus(true);
}

namespace
{
// From the configuration dialog to the end of the message loop.
void PlayUntilTheLoopEnds(PlayerState& state, BatchModeWindow* batchModeWindow, int showCommand)
{
    if (!state.batchMode)
    {
        // "Quit": straight to the exit sequence, no scene loaded.
        Step("configuration dialog");
        if (!ShowConfigurationDialog())
            return;

        Step("player preferences");
        WriteStartupPreferences();

        Step("raw input");
        if (IsInputInitialized())
            RebindInput(state.mainWindow);
        else
            InitInput(state.mainWindow);

        // Applying it has no failure path of its own: a refused switch is fatal.
        Step("start-up resolution");
        ApplyStartupResolution();

        Step("bind input window");
        BindInputWindow(state.mainWindow, IsScreenManagerCreated() && GetScreenManager().IsFullScreen());
    }

    Step("first scene");
    LoadFirstScene();
    ApplyInitialPauseState();

    if (!state.batchMode)
    {
        Step("cursor lock");
        if (IsScreenManagerCreated())
            GetScreenManager().SetAllowCursorLock(true);
    }

    Step("running");
    state.running = true;
    // The window procedure offers every message to the single-instance
    // object first (made by "single-instance" or forceSingleInstance).
    SetPlayerSingleInstance(GetSingleInstance());

    Step("message loop");
    if (state.batchMode)
    {
        RunMessageLoop();
        DestroyBatchModeWindow(batchModeWindow);
        state.batchModeWindow = nullptr;
    }
    else
    {
        if (state.mainWindow)
            ShowWindow(state.mainWindow, showCommand);
        RunMessageLoop();
    }
}

// Everything before the exit clean-up. Kept apart from PlayerMain so that the
// storage of its locals is given back before RunExitCleanup releases the
// allocators (operator new is routed through them in builds without
// sanitizers).
void StartRunAndShutDown(HINSTANCE instance, int wordCount, const char* const* words, int showCommand)
{
    PlayerState& state = GetPlayerState();

    // Number formatting and parsing never follow the user's settings.
    Step("locale");
    const std::locale previousLocale =
        std::locale::global(std::locale(std::locale(), std::locale::classic(), std::locale::numeric));

    Step("start-up callbacks");
    RecordMainThreadAndRunStartupCallbacks();

    Step("module instance");
    SetModuleInstance(instance);

    Step("cpu check");
    if (!HasSSE2())
    {
        PrintfAndCollectErrorDetails("This product requires a SSE2 capable CPU to run.");
        ShowFatalErrorAndExit("SSE2 required");
    }

    Step("command line");
    SetCommandLineArguments(words, wordCount);
    // False: another instance was found and brought to the front; nothing
    // else is done.
    if (!ParseCommandLineOptions())
        return;

    Step("data folder");
    const std::string dataFolder = GetDataFolder();
    if (dataFolder.empty())
    {
        // Printed as plain text: the executable's name is no format.
        const std::string detail = "There should be '" + GetLastPathNameComponent(GetExecutablePath()) +
                                   "_Data'\r\nfolder next to the executable";
        PrintfAndCollectErrorDetails("%s", detail.c_str());
        ShowFatalErrorAndExit("Data folder not found");
    }

    Step("log file");
    const std::string logFileName = ChooseLogFileName(dataFolder);
    // Every run starts a fresh log; a missing file is no error. Only a file
    // goes: a folder, a link or a device of that name is left alone.
    if (!logFileName.empty())
        DeleteLogFile(logFileName);

    Step("crash reporter");
    PrepareCrashLogCopy(dataFolder);
    s_PlayerMainState.crashReporter =
        new CrashReporter(nullptr, "Kavio Player", "Kavio 4.5.1f3_73cd57f80e3e", GetExecutableFolder().c_str());
    s_PlayerMainState.crashReporter->SetCrashCallback(CopyLogIntoCrashFolder, IsNoDialogsMode());
    s_PlayerMainState.crashReporter->Install();
    if (!logFileName.empty())
        s_PlayerMainState.crashReporter->AddFile(logFileName.c_str(), "Output log file");
    // Replaces the filter the reporter set and hands crashes on to it; before
    // the scripting runtime, whose own handlers then chain to these.
    InstallInternalCrashHandler();

    Step("scripting runtime");
    // The script classes' internal calls are added before the runtime starts.
    RegisterScriptingClasses();
    SetNativePluginFinder(FindNativePlugin);
    const ScriptingRuntimeFolders scripting = GetScriptingRuntimeFolders(dataFolder);
    if (!LoadScriptingRuntime(scripting.assemblyFolders, scripting.configFolder, scripting.libraryPath,
                              logFileName.empty() ? nullptr : logFileName.c_str(), 0))
        ShowFatalErrorAndExit("Failed to load mono");

    Step("engine without graphics");
    // The engine's start-up makes the screen manager: the player's kind.
    InstallPlayerScreenManager();
    // ... and the temporary render-texture pool, through its owner.
    InstallRenderBufferManagerInterface();
    if (!PlayerInitEngineNoGraphics(dataFolder, dataFolder))
        ShowFatalErrorAndExit("Failed to initialize player");
    TellLogThePlayerSettings();
    TellTheFoldersTheIdentity(dataFolder);

    Step("single instance");
    if (GetForceSingleInstance() && CheckSingleInstance(GetExecutablePath()))
        ShowFatalErrorAndExit("Player is already running");

    // The hardware cursor answers the window's cursor messages and frees its
    // cursors at the engine's clean-up.
    InstallCursorOwner();

    // A failed registration is printed and start-up goes on.
    Step("window class");
    RegisterWindowClass(kMainWindowClass, PlayerWindowProc, CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_OWNDC);

    Step("window");
    BatchModeWindow* batchModeWindow = nullptr;
    if (state.batchMode)
    {
        // The command line has already made the null device the forced kind.
        std::wstring title;
        const std::string productName = GetProductName();
        Utf8ToWide(productName.c_str(), int(productName.size()), title);
        batchModeWindow = CreateBatchModeWindow(title.c_str());
        if (!batchModeWindow)
            ShowFatalErrorAndExit("Failed to create batch mode window.");
        state.batchModeWindow = batchModeWindow->window;
        if (ScreenManagerWin* screen = GetPlayerScreenManager())
            screen->SetWindow(batchModeWindow->window);
    }
    else
    {
        state.mainWindow = CreateMainWindow();
    }

    Step("engine with graphics");
    if (!PlayerInitEngineGraphics())
        ShowFatalErrorAndExit("Failed to initialize player");

    PlayUntilTheLoopEnds(state, batchModeWindow, showCommand);

    Step("exit sequence");
    ClipCursor(nullptr);
    ShowCursor(TRUE);
    Step("finish shutdown");
    FinishPlayerShutdown();
    Step("unload scripting runtime");
    UnloadScriptingRuntime();
    Step("close log file");
    CloseLogFile();
    if (s_PlayerMainState.crashReporter)
    {
        s_PlayerMainState.crashReporter->Uninstall();
        delete s_PlayerMainState.crashReporter;
        s_PlayerMainState.crashReporter = nullptr;
    }
    Step("restore locale");
    std::locale::global(previousLocale);
}
} // namespace

int PlayerMain(HINSTANCE instance, HINSTANCE previousInstance, int wordCount, const char* const* words, int showCommand)
{
    (void)previousInstance;
    StartRunAndShutDown(instance, wordCount, words, showCommand);
    Step("exit cleanup");
    RunExitCleanup();
    return 0;
}
