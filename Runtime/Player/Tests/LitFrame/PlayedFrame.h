#pragma once

// What the player-frame tests share: a temporary game folder holding a data
// folder the writer made from a game description and a link to the player
// executable, a run of the player in its own process (its own HOME, XDG and
// registry folders, Mesa's llvmpipe; PlayerChildProcess.h) until the game quits by itself, and
// the decoding of the screenshot it took.

#include <unistd.h>

#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Player/Tests/Main/PlayerChildProcess.h"
#include "Tools/DataFolderWriter/DataFolderWriter.h"
#include "Tools/DataFolderWriter/GameDescription.h"

namespace playedframe
{
namespace fs = std::filesystem;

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

// The point (px, py) of the plane z = depth that the centre of pixel (x, y)
// of a width x height window shows, seen from the origin down +z with a
// vertical field of view of fov degrees (the scenes' default camera).
inline void PlanePointAtPixel(int x, int y, int width, int height, float fov, float depth, float& px, float& py)
{
    const float f = 1.0f / std::tan(fov * 0.5f * 3.14159265f / 180.0f);
    const float aspect = float(width) / float(height);
    px = ((float(x) + 0.5f) / float(width) * 2.0f - 1.0f) * aspect / f * depth;
    py = ((float(y) + 0.5f) / float(height) * 2.0f - 1.0f) / f * depth;
}

// Judges every pixel whose centre shows a point of the plane z = depth within
// halfWidth and halfHeight of (x, y): each channel within tolerance of the
// expected value (the first five misses are reported, named by what). The
// count of pixels judged, for the caller to check it saw the shape at all.
inline int ExpectPlaneRectangle(const Picture& picture, float fov, float depth, float x, float y, float halfWidth,
                                float halfHeight, const float expected[3], const char* what, float tolerance = 1.0f)
{
    int judged = 0, wrong = 0;
    for (int row = 0; row < picture.height; ++row)
        for (int column = 0; column < picture.width; ++column)
        {
            float px, py;
            PlanePointAtPixel(column, row, picture.width, picture.height, fov, depth, px, py);
            if (std::fabs(px - x) > halfWidth || std::fabs(py - y) > halfHeight)
                continue;
            ++judged;
            const uint8_t* pixel = picture.At(column, row);
            for (int c = 0; c < 3; ++c)
                if (std::fabs(float(pixel[c]) - expected[c]) > tolerance && ++wrong <= 5)
                    ADD_FAILURE() << what << " at " << column << ", " << row << " channel " << c << ": " << int(pixel[c])
                                  << " against " << expected[c];
        }
    EXPECT_EQ(wrong, 0) << what;
    return judged;
}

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

// A game folder under TMPDIR, removed with the object.
class GameFolder
{
public:
    explicit GameFolder(const char* prefix)
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string root = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + prefix + "_XXXXXX";
        if (mkdtemp(&root[0]))
            m_Root = root;
    }
    ~GameFolder()
    {
        if (!m_Root.empty())
            fs::remove_all(m_Root);
    }
    GameFolder(const GameFolder&) = delete;
    GameFolder& operator=(const GameFolder&) = delete;

    const fs::path& Root() const { return m_Root; }

    // Writes "Data" from the description text (files it names relative to
    // the root) with the scripting runtime's files, lets `adjust` set what
    // no statement gives, and links the player beside it.
    template <class Adjust>
    void WriteGame(const std::string& game, const std::vector<std::string>& managedAssemblies,
                   const char* runtimeLibrary, const char* player, Adjust adjust)
    {
        ASSERT_FALSE(m_Root.empty());
        DataFolderDescription description;
        description.scriptingRuntime.runtimeLibrary = runtimeLibrary;
        description.scriptingRuntime.managedAssemblies = managedAssemblies;
        std::string error;
        ASSERT_TRUE(ReadGameDescription(game, m_Root.string(), description, error)) << error;
        adjust(description);
        ASSERT_TRUE(WriteDataFolder((m_Root / "Data").string(), description));
        std::error_code linkError;
        fs::create_hard_link(player, m_Root / "KavioPlayer", linkError);
        if (linkError)
            fs::copy_file(player, m_Root / "KavioPlayer");
    }

    // Plays the game in the root folder until it quits by itself; its exit
    // code (-1: stopped by the safety net far above the game's run time).
    int Play(const std::vector<std::string>& arguments)
    {
        PlayerChildProcess run;
        run.words = {(m_Root / "KavioPlayer").string()};
        run.words.insert(run.words.end(), arguments.begin(), arguments.end());
        std::vector<std::string> variables = OwnFolderVariables(m_Root);
        variables.push_back("GALLIUM_DRIVER=llvmpipe");
        run.environment = EnvironmentWith(variables, {"KAVIO_WINDOW_BACKEND", "KAVIO_LOG_FILE"});
        run.folder = m_Root;
        run.output = m_Root / "player_output.txt";
        run.timeoutSeconds = 240;
        return run.Run();
    }
    std::string Logs() const
    {
        return ReadFile(m_Root / "player_output.txt") + ReadFile(m_Root / "Data" / "output_log.txt");
    }

private:
    fs::path m_Root;
};

#ifdef KAVIO_TEST_LIT_FRAME_SCRIPTS
// Writes the game with the engine assembly and the lit-frame scripts (each
// renderer gets the materials its object lists), plays it with the given
// arguments (none by default) and decodes the screenshot "LitFrame.png" the
// shooter script takes, which must be width x height.
inline void PlayLitFrameGame(GameFolder& folder, const std::string& game, int width, int height, Picture& picture,
                             const std::vector<std::string>& arguments = {})
{
    ASSERT_NO_FATAL_FAILURE(folder.WriteGame(game, {KAVIO_TEST_ENGINE_ASSEMBLY, KAVIO_TEST_LIT_FRAME_SCRIPTS},
                                             KAVIO_TEST_RUNTIME_LIBRARY, KAVIO_TEST_PLAYER,
                                             [](DataFolderDescription& description) {
                                                 description.assignMaterials = AssignRendererMaterials;
                                             }));
    ASSERT_EQ(folder.Play(arguments), 0) << folder.Logs();
    ASSERT_TRUE(DecodePng(folder.Root() / "LitFrame.png", picture)) << folder.Logs();
    ASSERT_EQ(picture.width, width);
    ASSERT_EQ(picture.height, height);
}
#endif
} // namespace playedframe
