#pragma once

// What the tests of frames played by the player executable share: a test
// folder of their own with a data folder written from a game description
// (the scripting runtime, the engine assembly and the frame tests' shooter
// script, which captures "LitFrame.png" at the third frame and quits at the
// sixth), the player run in its own process on the headless window backend
// (llvmpipe) with its own HOME, XDG and registry folders, and the captured
// PNG decoded.

#include <sys/wait.h>
#include <unistd.h>

#include <png.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/Objects/PPtr.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/MeshFilter.h"
#include "Runtime/Meshes/Renderers/Renderer.h"
#include "Runtime/Shaders/Material.h"
#include "Tools/DataFolderWriter/DataFolderWriter.h"
#include "Tools/DataFolderWriter/GameDescription.h"

extern char** environ;

namespace playedframe
{
namespace fs = std::filesystem;

// The writer hands an object's `material` assets to its renderer; a Mesh
// among them goes to the game object's MeshFilter instead.
inline void AssignMeshAndMaterials(Object& object, const std::vector<Object*>& assets)
{
    Renderer& renderer = static_cast<Renderer&>(object);
    std::vector<Material*> materials;
    for (Object* asset : assets)
    {
        if (Mesh* mesh = dynamic_cast<Mesh*>(asset))
        {
            Kavio::GameObject& go = renderer.GetGameObject();
            for (int i = 0; i < go.GetComponentCount(); ++i)
                if (MeshFilter* filter = dynamic_cast<MeshFilter*>(go.GetComponentPtrAtIndex(i)))
                    filter->SetSharedMesh(PPtr<Mesh>(mesh->GetInstanceID()));
        }
        else if (Material* material = dynamic_cast<Material*>(asset))
            materials.push_back(material);
    }
    renderer.SetMaterialCount(int(materials.size()));
    for (size_t i = 0; i < materials.size(); ++i)
        renderer.SetMaterial(PPtr<Material>(materials[i]->GetInstanceID()), int(i));
}

inline std::string ReadFile(const fs::path& path)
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

inline bool DecodePng(const fs::path& path, Picture& picture)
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

class PlayedGameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string root = std::string(tmp && *tmp ? tmp : "/tmp") + "/player_frame_XXXXXX";
        ASSERT_NE(mkdtemp(&root[0]), nullptr);
        m_Root = root;
    }
    void TearDown() override { fs::remove_all(m_Root); }

    // Writes the game description's data folder into the root, with the
    // player executable beside it; the description's files are read from
    // the root (tests write them there first).
    void WriteGame(const char* game)
    {
        DataFolderDescription description;
        description.scriptingRuntime.runtimeLibrary = KAVIO_TEST_RUNTIME_LIBRARY;
        description.scriptingRuntime.managedAssemblies = {KAVIO_TEST_ENGINE_ASSEMBLY, KAVIO_TEST_LIT_FRAME_SCRIPTS};
        std::string error;
        ASSERT_TRUE(ReadGameDescription(game, m_Root.string(), description, error)) << error;
        description.assignMaterials = AssignMeshAndMaterials;
        ASSERT_TRUE(WriteDataFolder((m_Root / "Data").string(), description));

        std::error_code linkError;
        fs::create_hard_link(KAVIO_TEST_PLAYER, m_Root / "KavioPlayer", linkError);
        if (linkError)
            fs::copy_file(KAVIO_TEST_PLAYER, m_Root / "KavioPlayer");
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
            fs::create_directories(m_Root / folder);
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
        const fs::path output = m_Root / "player_output.txt";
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
    std::string Logs() { return ReadFile(m_Root / "player_output.txt") + ReadFile(m_Root / "Data" / "output_log.txt"); }

    fs::path m_Root;
};


} // namespace playedframe
