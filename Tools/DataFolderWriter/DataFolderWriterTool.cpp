// data_folder_writer FOLDER [--game DESCRIPTION] [--generated-level COUNT] [--scripting-runtime LIBRARY]
//                    [--managed ASSEMBLY]...
//
// Writes the game the text file DESCRIPTION describes (see README.md and
// GameDescription.h), else the engine's test game (see
// DefaultDataFolderDescription). With --generated-level, one more level
// (level 3: "level2", "sharedassets3.assets") holds COUNT generated game
// objects of three components each. With --scripting-runtime, the folder gets
// the scripting runtime's files: that library as the runtime and every
// --managed assembly in "Managed" (the engine's "KavioEngine.dll" among
// them), and the behaviours of described scripts store their script fields
// (the runtime runs in this process for the write).
//
// Problems go to standard error, a description's as "DESCRIPTION:LINE:
// reason"; the log of the write (the runtime's own lines among it) goes to
// standard output. Exit code 0 when written, 1 when not, 2 for a wrong
// command line. A folder that did not exist before is removed again when the
// write fails, so a failed write leaves no folder behind.

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "PlatformLayers/Linux/FileSystem.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Tools/DataFolderWriter/DataFolderWriter.h"
#include "Tools/DataFolderWriter/GameDescription.h"

namespace
{
const char* const kUsage =
    "usage: data_folder_writer FOLDER [--game DESCRIPTION] [--generated-level COUNT] [--scripting-runtime LIBRARY] "
    "[--managed ASSEMBLY]...\n";

// The errors the write reports, for standard error.
std::vector<std::string> s_Errors;

bool KeepError(int logType, const char* format, va_list args)
{
    if (logType != kLogTypeError && logType != kLogTypeAssert && logType != kLogTypeException)
        return true;
    char text[2048];
    std::vsnprintf(text, sizeof(text), format, args);
    std::string message = text;
    while (!message.empty() && message.back() == '\n')
        message.pop_back();
    s_Errors.push_back(message);
    return true;
}

// The scripting runtime's files must all be there before anything is written.
bool CheckScriptingRuntimeFiles(const ScriptingRuntimeFilesDescription& files)
{
    bool engine = false;
    for (const std::string& path : files.managedAssemblies)
    {
        if (!FileExists(path))
        {
            std::fprintf(stderr, "data_folder_writer: the managed assembly '%s' does not exist\n", path.c_str());
            return false;
        }
        const size_t slash = path.rfind('/');
        engine = engine || path.substr(slash == std::string::npos ? 0 : slash + 1) == "KavioEngine.dll";
    }
    if (!FileExists(files.runtimeLibrary))
    {
        std::fprintf(stderr, "data_folder_writer: the scripting runtime '%s' does not exist\n",
                     files.runtimeLibrary.c_str());
        return false;
    }
    if (!engine)
    {
        std::fprintf(stderr, "data_folder_writer: the engine's assembly \"KavioEngine.dll\" is among no --managed "
                             "assemblies; the runtime loads it first, and scripts compile against it\n");
        return false;
    }
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    std::string folder;
    std::string game;
    int generated = -1;
    ScriptingRuntimeFilesDescription scripting;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--generated-level") == 0 && i + 1 < argc)
        {
            char* end = nullptr;
            const long count = std::strtol(argv[++i], &end, 10);
            if (!end || *end != '\0' || count < 0 || count > 1000000)
            {
                std::fprintf(stderr, "data_folder_writer: bad count '%s'\n", argv[i]);
                return 2;
            }
            generated = int(count);
        }
        else if (std::strcmp(argv[i], "--game") == 0 && i + 1 < argc)
            game = argv[++i];
        else if (std::strcmp(argv[i], "--scripting-runtime") == 0 && i + 1 < argc)
            scripting.runtimeLibrary = argv[++i];
        else if (std::strcmp(argv[i], "--managed") == 0 && i + 1 < argc)
            scripting.managedAssemblies.push_back(argv[++i]);
        else if (folder.empty() && argv[i][0] != '-')
            folder = argv[i];
        else
        {
            std::fprintf(stderr, "%s", kUsage);
            return 2;
        }
    }
    if (folder.empty())
    {
        std::fprintf(stderr, "%s", kUsage);
        return 2;
    }
    if (!scripting.runtimeLibrary.empty() && !CheckScriptingRuntimeFiles(scripting))
        return 1;

    DataFolderDescription description;
    if (game.empty())
        description = DefaultDataFolderDescription();
    else
    {
        // Set first: the description's assemblies are checked against them.
        description.scriptingRuntime = scripting;
        std::string error;
        if (!ReadGameDescriptionFile(game, description, error))
        {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
    }
    // Renderers keep the materials their game objects' `material` lines give.
    description.assignMaterials = AssignRendererMaterials;
    if (!scripting.runtimeLibrary.empty())
    {
        description.scriptingRuntime = scripting;
        description.startScriptingRuntime = true;
    }
    if (generated >= 0)
    {
        const int index = int(description.scenes.size());
        description.scenes.push_back(
            GeneratedScene(BuildLevelFileName(index), Format("sharedassets%d.assets", index), generated));
    }
    std::error_code error;
    const bool existed = std::filesystem::exists(std::filesystem::symlink_status(folder, error));
    AddLogListener(KeepError);
    const bool written = WriteDataFolder(folder, description);
    ReleaseLogListeners();
    if (!written)
    {
        std::fflush(stdout);
        for (const std::string& message : s_Errors)
            std::fprintf(stderr, "%s\n", message.c_str());
        // Links in the folder (to the system's class libraries) go, not what
        // they name.
        if (!existed)
            std::filesystem::remove_all(folder, error);
        std::fprintf(stderr, existed ? "data_folder_writer: writing '%s' failed; it existed before and may be partly "
                                       "written\n"
                                     : "data_folder_writer: writing '%s' failed; nothing was kept\n",
                     folder.c_str());
        return 1;
    }
    for (const SceneDescription& scene : description.scenes)
        std::printf("%s/%s (%d game objects)%s%s\n", folder.c_str(), scene.scenePath.c_str(),
                    int(scene.gameObjects.size()), scene.sharedAssetsPath.empty() ? "" : ", ",
                    scene.sharedAssetsPath.c_str());
    return 0;
}
