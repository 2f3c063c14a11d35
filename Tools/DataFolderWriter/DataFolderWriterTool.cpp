// data_folder_writer FOLDER [--game DESCRIPTION] [--generated-level COUNT] [--scripting-runtime LIBRARY]
//                    [--managed ASSEMBLY]...
//
// Writes the game the text file DESCRIPTION describes (see GameDescription.h),
// else the engine's test game (see DefaultDataFolderDescription). With
// --generated-level, one more level (level 3: "level2", "sharedassets3.assets") holds
// COUNT generated game objects of three components each. With
// --scripting-runtime, the folder gets the scripting runtime's files: that
// library as the runtime and every --managed assembly in "Managed", and the
// behaviours of described scripts store their script fields (the runtime runs
// in this process for the write).

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Runtime/Core/Utilities/Word.h"
#include "Tools/DataFolderWriter/DataFolderWriter.h"
#include "Tools/DataFolderWriter/GameDescription.h"

namespace
{
const char* const kUsage =
    "usage: data_folder_writer FOLDER [--game DESCRIPTION] [--generated-level COUNT] [--scripting-runtime LIBRARY] "
    "[--managed ASSEMBLY]...\n";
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

    DataFolderDescription description;
    if (game.empty())
        description = DefaultDataFolderDescription();
    else
    {
        std::string error;
        if (!ReadGameDescriptionFile(game, description, error))
        {
            std::fprintf(stderr, "data_folder_writer: %s: %s\n", game.c_str(), error.c_str());
            return 1;
        }
    }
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
    if (!WriteDataFolder(folder, description))
    {
        std::fprintf(stderr, "data_folder_writer: writing '%s' failed\n", folder.c_str());
        return 1;
    }
    for (const SceneDescription& scene : description.scenes)
        std::printf("%s/%s (%d game objects)%s%s\n", folder.c_str(), scene.scenePath.c_str(),
                    int(scene.gameObjects.size()), scene.sharedAssetsPath.empty() ? "" : ", ",
                    scene.sharedAssetsPath.c_str());
    return 0;
}
