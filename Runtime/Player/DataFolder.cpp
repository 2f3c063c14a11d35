/*
 * Finds the folder with the game's data and, inside it, the one with the scripting runtime's
 * native files. A candidate counts only when it holds mainData. GetDataFolder searches once and
 * keeps the answer, on which GetMonoNativeFolder builds, until ResetDataFolderForTests clears it.
 */
#include "Runtime/Player/DataFolder.h"

#include "PlatformLayers/Linux/FileSystem.h"
#include "PlatformLayers/Linux/SystemInfo.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"
#include "Runtime/Platform/Windows/ExecutableFolder.h"

namespace
{
const char* const kMainData = "mainData";

struct DataFolderCache
{
    std::string folder;
    // Kept apart from the folder because an empty string is a valid answer: a failed search is
    // remembered too and not repeated.
    bool computed = false;
};
DataFolderCache s_DataFolder;
} // namespace

std::string FindDataFolder(const std::string& executablePath, const std::string& executableFolder)
{
    // Executables here carry no extension: a '.' in the file name is part of
    // the name.
    const std::string named = executablePath + "_Data";
    // For "/games/Game" this looks for "/games/Game_Data/mainData".
    if (FileExists(AppendPathName(named, kMainData)))
        return named;
    const std::string plain = AppendPathName(executableFolder, "Data");
    if (FileExists(AppendPathName(plain, kMainData)))
        return plain;
    return std::string();
}

std::string FindDataFolder()
{
    return FindDataFolder(GetExecutablePath(), GetExecutableFolder());
}

std::string GetDataFolder()
{
    if (!s_DataFolder.computed)
    {
        s_DataFolder.folder = FindDataFolder();
        s_DataFolder.computed = true;
    }
    return s_DataFolder.folder;
}

std::string GetMonoNativeFolder(const std::string& dataFolder)
{
    const std::string mono = AppendPathName(dataFolder, "Mono");
    for (const char* architecture : {"x86_64", "x86"})
    {
        const std::string folder = AppendPathName(mono, architecture);
        if (DirectoryExists(folder))
            return folder;
    }
    return mono;
}

std::string GetMonoNativeFolder()
{
    return GetMonoNativeFolder(GetDataFolder());
}

void ResetDataFolderForTests()
{
    s_DataFolder = DataFolderCache();
}

namespace
{
// The variable exists only so that the reset is registered while the program's static objects are
// set up.
const bool s_DataFolderStateResetRegistered = RegisterStateReset(ResetDataFolderForTests, kStateResetPlayer);
} // namespace
