#pragma once

// What the tests that play a written game with the player executable share:
// a temporary root folder holding the data folder the writer makes from a
// game description and a link to the player, a run of the player in its
// own process (its own HOME, XDG and registry folders, llvmpipe, the
// output collected), and the decoded screenshot.

#include <sys/wait.h>
#include <unistd.h>

#include <png.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "Tools/DataFolderWriter/DataFolderWriter.h"
#include "Tools/DataFolderWriter/GameDescription.h"

extern char** environ;

inline std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// An RGB PNG decoded, rows top first.
struct Picture
{
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    // Pixel at x from the left and y from the bottom, as the window counts.
    const uint8_t* At(int x, int y) const { return &rgb[(size_t(height - 1 - y) * size_t(width) + size_t(x)) * 3]; }
};

inline bool DecodePng(const std::filesystem::path& path, Picture& picture)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    bool ok = png_get_color_type(png, info) == PNG_COLOR_TYPE_RGB && png_get_bit_depth(png, info) == 8;
    if (ok)
    {
        picture.width = int(png_get_image_width(png, info));
        picture.height = int(png_get_image_height(png, info));
        picture.rgb.resize(size_t(picture.width) * size_t(picture.height) * 3);
        std::vector<png_bytep> rows(size_t(picture.height));
        for (int y = 0; y < picture.height; ++y)
            rows[size_t(y)] = picture.rgb.data() + size_t(y) * size_t(picture.width) * 3;
        png_read_image(png, rows.data());
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return ok;
}

// The root folder of one played game; removed with the object.
class PlayedGameFolder
{
public:
    PlayedGameFolder() = default;
    PlayedGameFolder(const PlayedGameFolder&) = delete;
    PlayedGameFolder& operator=(const PlayedGameFolder&) = delete;
    ~PlayedGameFolder()
    {
        if (!m_Root.empty())
            std::filesystem::remove_all(m_Root);
    }

    // A new folder under TMPDIR (or /tmp) named after the test.
    bool Create(const char* name)
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string root = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + name + "_XXXXXX";
        if (!mkdtemp(&root[0]))
            return false;
        m_Root = root;
        return true;
    }
    const std::filesystem::path& Root() const { return m_Root; }

    // The data folder "Data" from the description (its files relative to
    // the root), with the scripting runtime, the engine assembly and the
    // given script assemblies, and the player linked beside it.
    bool Write(const char* game, const std::vector<std::string>& scriptAssemblies,
               AssignMaterialsFunction assignMaterials, std::string& error)
    {
        DataFolderDescription description;
        description.scriptingRuntime.runtimeLibrary = KAVIO_TEST_RUNTIME_LIBRARY;
        description.scriptingRuntime.managedAssemblies = {KAVIO_TEST_ENGINE_ASSEMBLY};
        for (const std::string& assembly : scriptAssemblies)
            description.scriptingRuntime.managedAssemblies.push_back(assembly);
        if (!ReadGameDescription(game, m_Root.string(), description, error))
            return false;
        description.assignMaterials = assignMaterials;
        if (!WriteDataFolder((m_Root / "Data").string(), description))
        {
            error = "the writer failed";
            return false;
        }
        std::error_code linkError;
        std::filesystem::create_hard_link(KAVIO_TEST_PLAYER, m_Root / "KavioPlayer", linkError);
        if (linkError)
            std::filesystem::copy_file(KAVIO_TEST_PLAYER, m_Root / "KavioPlayer");
        return true;
    }

    // Plays the game in the root folder until it quits by itself; its exit
    // code (-1: stopped by the safety net far above the game's run time).
    int Play(const std::vector<std::string>& arguments)
    {
        std::vector<std::string> words = {(m_Root / "KavioPlayer").string()};
        words.insert(words.end(), arguments.begin(), arguments.end());
        // The run's own registry, HOME and XDG folders: the screen size the
        // player stores in its preferences must not carry over to the next run.
        std::vector<std::string> environment = {"GALLIUM_DRIVER=llvmpipe"};
        const std::pair<const char*, const char*> folders[] = {{"HOME", "home"},
                                                               {"XDG_CONFIG_HOME", "config"},
                                                               {"XDG_DATA_HOME", "data"},
                                                               {"XDG_CACHE_HOME", "cache"},
                                                               {"KAVIO_REGISTRY_DIR", "registry"}};
        for (const auto& [variable, folder] : folders)
        {
            std::filesystem::create_directories(m_Root / folder);
            environment.push_back(std::string(variable) + "=" + (m_Root / folder).string());
        }
        for (char** entry = environ; *entry; ++entry)
        {
            const std::string text(*entry);
            bool own = false;
            for (const char* name : {"KAVIO_WINDOW_BACKEND=", "GALLIUM_DRIVER=", "KAVIO_LOG_FILE=", "HOME=",
                                     "XDG_CONFIG_HOME=", "XDG_DATA_HOME=", "XDG_CACHE_HOME=", "KAVIO_REGISTRY_DIR="})
                own = own || text.rfind(name, 0) == 0;
            if (!own)
                environment.push_back(text);
        }
        const std::filesystem::path output = m_Root / "player_output.txt";
        const pid_t child = fork();
        if (child == 0)
        {
            std::vector<char*> argv, envp;
            for (std::string& word : words)
                argv.push_back(word.data());
            argv.push_back(nullptr);
            for (std::string& entry : environment)
                envp.push_back(entry.data());
            envp.push_back(nullptr);
            FILE* out = std::fopen(output.c_str(), "w");
            if (!out || chdir(m_Root.c_str()) != 0)
                _exit(126);
            dup2(fileno(out), 1);
            dup2(fileno(out), 2);
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
        if (child < 0)
            return -2;
        int status = 0;
        for (int waited = 0; waitpid(child, &status, WNOHANG) == 0; ++waited)
        {
            if (waited == 240 * 100)
            {
                kill(child, SIGKILL);
                waitpid(child, &status, 0);
                return -1;
            }
            usleep(10000);
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -3;
    }
    std::string Logs() const
    {
        return ReadFile(m_Root / "player_output.txt") + ReadFile(m_Root / "Data" / "output_log.txt");
    }

private:
    std::filesystem::path m_Root;
};
