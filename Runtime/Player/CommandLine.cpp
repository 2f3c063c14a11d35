/*
 * Keeps the player's command line words in one process-wide store and turns them into start-up
 * values for the rest of the engine. SetCommandLineArguments has to run first, since the option
 * lookups search the words it stored; ParseCommandLineOptions then fills in the numbers and flags
 * and hands the lookup functions to the graphics and audio set-up. Until that parse has run, the
 * getters for size, quality and adapter answer -1.
 */
#include "Runtime/Player/CommandLine.h"

#include <cstdio>
#include <cstdlib>

#include "PlatformLayers/Linux/SystemInfo.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/GfxDevice/D3D11/GfxDeviceD3D11Creation.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/OpenGL/GLESEntryPoints.h"
#include "Runtime/GfxDevice/OpenGL/GfxDeviceGL.h"
#include "Runtime/GfxDevice/D3D/GfxDeviceD3D9.h"
#include "Runtime/GfxDevice/GLES30/GfxDeviceGLES30.h"
#include "Runtime/GfxDevice/OpenGL/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/Platform/Windows/SingleInstance.h"
#include "Runtime/Platform/Windows/WinUtils.h"
#include "Runtime/Player/PlayerState.h"

namespace
{
struct CommandLineStore
{
    std::vector<std::string> words;
    bool batchMode = false;
    bool automated = false;

    int screenWidth = -1;
    int screenHeight = -1;
    int qualityLevel = -1;
    int d3d9Adapter = -1;
    int d3d11Adapter = -1;
    bool popupWindow = false;
    bool noDialogs = false;

    // Kept for the whole run and not destroyed with the process's statics:
    // the window layer's session it holds a mutex of may be gone by then,
    // and the process's end releases the mutex anyway.
    SingleInstance* singleInstance = nullptr;
    FILE* cleanedLog = nullptr;
};

CommandLineStore s_CommandLine;

int AsciiLower(int c)
{
    return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
}

// The word equals "-" + name, ASCII letters folded.
bool IsOption(const std::string& word, const char* name)
{
    if (word.empty() || word[0] != '-')
        return false;
    const char* w = word.c_str() + 1;
    while (*w && *name && AsciiLower((unsigned char)*w) == AsciiLower((unsigned char)*name))
        ++w, ++name;
    // Both strings must end together, so a prefix is no match: "-batch" does not answer to
    // "batchmode", and neither does "-batchmode2".
    return *w == 0 && *name == 0;
}
} // namespace

void SetCommandLineArguments(const char* const* words, int count)
{
    // Clearing first makes a second call replace the words, not add to them. A null word is kept
    // as an empty one, so the other words keep their positions.
    s_CommandLine.words.clear();
    for (int i = 0; i < count; ++i)
        s_CommandLine.words.emplace_back(words[i] ? words[i] : "");
    s_CommandLine.batchMode = HasCommandLineArgument("batchmode");
    s_CommandLine.automated = HasCommandLineArgument("automated");
}

bool HasCommandLineArgument(const char* name)
{
    for (const std::string& word : s_CommandLine.words)
        if (IsOption(word, name))
            return true;
    return false;
}

std::vector<std::string> GetCommandLineValues(const char* name)
{
    std::vector<std::string> values;
    const std::vector<std::string>& words = s_CommandLine.words;
    for (size_t i = 0; i < words.size(); ++i)
    {
        if (!IsOption(words[i], name))
            continue;
        // Values run until the next word that starts with '-', so a negative number is not taken
        // as a value: "-adapter -1" gives none. Empty words do count as values.
        for (size_t j = i + 1; j < words.size() && (words[j].empty() || words[j][0] != '-'); ++j)
            values.push_back(words[j]);
        // Only the first occurrence of the option is read; a repeated one adds no values.
        break;
    }
    return values;
}

std::string GetCommandLineValue(const char* name)
{
    std::vector<std::string> values = GetCommandLineValues(name);
    // An option given without a value and an option not given both come back as an empty string;
    // HasCommandLineArgument tells them apart.
    return values.empty() ? std::string() : values.front();
}

bool IsBatchMode()
{
    return s_CommandLine.batchMode;
}

bool IsInteractiveSession()
{
    return !s_CommandLine.batchMode && !s_CommandLine.automated;
}

bool ParseCommandLineOptions()
{
    // The words arrive already split by the process start-up (argv), so the
    // platform has no splitting step that could fail here.
    bool result = true;

    if (s_CommandLine.batchMode)
    {
        GetPlayerState().batchMode = true;
        GetGfxDeviceSetup().forcedRenderer = kGfxRendererNull;
    }

    // atoi gives 0 for an empty or non-numeric value, which is under each of the minimums below
    // and so ends as -1. With "-screen-width 299" the width is -1 too, while 300 is kept.
    int width = std::atoi(GetCommandLineValue("screen-width").c_str());
    int height = std::atoi(GetCommandLineValue("screen-height").c_str());
    int quality = std::atoi(GetCommandLineValue("screen-quality").c_str());
    s_CommandLine.screenWidth = width >= 300 ? width : -1;
    s_CommandLine.screenHeight = height >= 200 ? height : -1;
    s_CommandLine.qualityLevel = quality >= 1 ? quality : -1;

    // Asks for the option itself first, because atoi alone cannot tell a missing option from
    // adapter 0. "-adapter" with no value therefore selects index 0, and without the option the
    // field stays -1.
    if (HasCommandLineArgument("adapter"))
        s_CommandLine.d3d9Adapter = std::atoi(GetCommandLineValue("adapter").c_str());
    if (HasCommandLineArgument("adapter"))
        s_CommandLine.d3d11Adapter = std::atoi(GetCommandLineValue("adapter").c_str());

    ParseGfxDeviceOptions(HasCommandLineArgument);
    ParseAudioOptions(HasCommandLineArgument, GetCommandLineValue);
    RegisterGfxDeviceGL();
    RegisterGfxDeviceGLES20();
    RegisterGfxDeviceD3D9();
    RegisterGfxDeviceGLES30();
    RegisterGfxDeviceD3D11(&HasCommandLineArgument);
    // Device selection makes the recording client (and its render thread).
    InstallGfxDeviceClient();
    // An OpenGL ES kind needs its entry points before any device is made.
    if (GetGfxDeviceSetup().forcedRenderer == kGfxRendererOpenGLES20)
        LoadGLES20EntryPoints();
    else if (GetGfxDeviceSetup().forcedRenderer == kGfxRendererOpenGLES30)
        LoadGLES30EntryPoints();

    if (HasCommandLineArgument("silent-crashes") || HasCommandLineArgument("no-dialogs"))
    {
        s_CommandLine.noDialogs = true;
        SetDialogsDisabled(true);
    }

    if (HasCommandLineArgument("single-instance") && CheckSingleInstance(GetExecutablePath()))
        result = false;

    if (HasCommandLineArgument("cleanedLogFile"))
    {
        std::string path = GetCommandLineValue("cleanedLogFile");
        s_CommandLine.cleanedLog = path.empty() ? nullptr : std::fopen(path.c_str(), "w");
        SetCleanedLogFile(s_CommandLine.cleanedLog);
    }

    if (HasCommandLineArgument("popupwindow"))
        s_CommandLine.popupWindow = true;

    return result;
}

std::string SingleInstanceIdentity(const std::string& executablePath)
{
    // A path of 30 characters or fewer is used whole: C:\Games\My Game.exe becomes
    // C--Games-My-Game-exe. The loop works on bytes, so a multi-byte character turns into one '-'
    // for each of its bytes.
    std::string identity = executablePath.size() > 30 ? executablePath.substr(executablePath.size() - 30) : executablePath;
    for (char& c : identity)
    {
        bool alphanumeric = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!alphanumeric)
            c = '-';
    }
    return identity;
}

bool CheckSingleInstance(const std::string& executablePath)
{
    // At most one object exists at a time: a repeated call frees the former one, so a pointer
    // taken earlier from GetSingleInstance is then stale.
    delete s_CommandLine.singleInstance;
    s_CommandLine.singleInstance = new SingleInstance(SingleInstanceIdentity(executablePath).c_str());
    SingleInstance& instance = *s_CommandLine.singleInstance;
    if (!instance.IsAnotherInstanceRunning())
        return false;
    // An instance whose window cannot be found does not count as running, and start-up goes on.
    if (!instance.FindOtherInstanceWindow())
        return false;
    instance.ActivateOtherInstance("dummy");
    return true;
}

SingleInstance* GetSingleInstance()
{
    return s_CommandLine.singleInstance;
}

int GetRequestedScreenWidth() { return s_CommandLine.screenWidth; }
int GetRequestedScreenHeight() { return s_CommandLine.screenHeight; }
int GetRequestedQualityLevel() { return s_CommandLine.qualityLevel; }
int GetD3D9AdapterIndex() { return s_CommandLine.d3d9Adapter; }
int GetD3D11AdapterIndex() { return s_CommandLine.d3d11Adapter; }
bool IsPopupWindow() { return s_CommandLine.popupWindow; }
bool IsNoDialogsMode() { return s_CommandLine.noDialogs; }

void ResetCommandLineForTests()
{
    if (s_CommandLine.cleanedLog)
        std::fclose(s_CommandLine.cleanedLog);
    delete s_CommandLine.singleInstance;
    // Assigning a fresh store only overwrites the raw pointers, so the file and the instance
    // object have to be released before this.
    s_CommandLine = CommandLineStore();
    // ParseCommandLineOptions also changes the graphics set-up and the dialog switch, which live
    // outside the store and need their own reset.
    GetGfxDeviceSetup() = GfxDeviceSetup();
    SetDialogsDisabled(false);
}

// This file's process-wide state goes back to its start through the one reset
// path (ResetEngineStateForTests, StartupCallbacks.h).
namespace
{
const bool s_CommandLineStateResetRegistered = RegisterStateReset(ResetCommandLineForTests, kStateResetPlayer);
} // namespace
