// The lit frame as a shipped game shows it: a scene made by the data-folder
// writer (a camera at the origin looking down +z, two cubes with a forward
// material of the project's GLSL base/add pair, one directional light over
// both, one point light that reaches only the right cube, an ambient
// colour), played by the player executable in its own process on the
// headless window backend (an EGL pbuffer on Mesa's llvmpipe), not in batch
// mode, on each OpenGL-family device: the desktop one, OpenGL ES 2.0, and
// OpenGL ES 3.0 behind the render thread. The scene's one script asks for a
// screenshot at its third frame through the player's screenshot path; the
// test decodes the PNG and checks chosen pixels against values computed
// here from the scene's numbers: ambient through the spherical-harmonics constants (coefficient 0 is
// ambient x 3.5449078, times the basis 1 / (2 sqrt(pi)): the ambient colour
// itself), plus the directional light's N.L x colour x intensity, plus on
// the right cube the point light's N.L x colour x its normalised
// attenuation. Interiors within 3 of 255 per channel, the silhouette within
// one pixel.

#include <sys/wait.h>
#include <unistd.h>

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Camera/RenderLoops/Tests/GL/LitFrameFormulas.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/Objects/PPtr.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/MeshFilter.h"
#include "Runtime/Meshes/Renderers/Renderer.h"
#include "Runtime/Shaders/Material.h"
#include "Tools/DataFolderWriter/DataFolderWriter.h"
#include "Tools/DataFolderWriter/GameDescription.h"

extern char** environ;

namespace
{
namespace fs = std::filesystem;
using namespace renderlooptest;

// The scene's numbers (the description below says the same).
// The window: the description's default screen size, windowed.
const int kWidth = 640, kHeight = 480;
const float kFov = 60.0f; // the Camera's default
const float kAmbient[3] = {0.2f, 0.1f, 0.05f};
const float kSunIntensity = 0.5f;
const float kPointColor[3] = {0.2f, 0.9f, 0.4f};
const float kPointRange = 1.5f;
const float kPointZ = 2.9f;                                         // 0.6 in front of the right cube's face
const float kLeftX = -1.2f, kRightX = 0.9f, kFaceZ = 3.5f;          // cubes of side 1 centred at z = 4
const int kBackground[3] = {49, 77, 121};                           // the Camera's default background

// The sun shines along (0, -0.6, 0.8): turned asin(0.6) down about x.
const char* const kGame = R"(screen 640 480
assembly LitFrame.dll
script LitFrameShooter LitFrame.dll

scene mainData Assets/Scenes/Lit.scene shared sharedassets0.assets
ambient 0.2 0.1 0.05 1
asset Shader ForwardLit file ForwardLit.shader
asset Material Lit shader ForwardLit
asset Mesh Cube cube

object Shooter
  behaviour LitFrameShooter
object Camera
  component Camera
object Sun rotation 36.8698976 0 0
  light directional intensity 0.5
object Bulb position 0.9 0 2.9
  light point color 0.2 0.9 0.4 1 range 1.5
object LeftCube position -1.2 0 4
  component MeshFilter
  component MeshRenderer
  material Cube
  material Lit
object RightCube position 0.9 0 4
  component MeshFilter
  component MeshRenderer
  material Cube
  material Lit
)";

// The writer hands an object's `material` assets to its renderer; a Mesh
// among them goes to the game object's MeshFilter instead.
void AssignMeshAndMaterials(Object& object, const std::vector<Object*>& assets)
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

std::string ReadFile(const fs::path& path)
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

bool DecodePng(const fs::path& path, Picture& picture)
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

// The device options each case starts the player with.
struct DeviceCase
{
    const char* name;
    std::vector<std::string> arguments;
};

class LitFrame : public ::testing::TestWithParam<DeviceCase>
{
protected:
    void SetUp() override
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string root = std::string(tmp && *tmp ? tmp : "/tmp") + "/player_lit_frame_XXXXXX";
        ASSERT_NE(mkdtemp(&root[0]), nullptr);
        m_Root = root;
        std::ofstream(m_Root / "ForwardLit.shader") << kForwardShader;

        DataFolderDescription description;
        description.scriptingRuntime.runtimeLibrary = KAVIO_TEST_RUNTIME_LIBRARY;
        description.scriptingRuntime.managedAssemblies = {KAVIO_TEST_ENGINE_ASSEMBLY, KAVIO_TEST_LIT_FRAME_SCRIPTS};
        std::string error;
        ASSERT_TRUE(ReadGameDescription(kGame, m_Root.string(), description, error)) << error;
        description.assignMaterials = AssignMeshAndMaterials;
        ASSERT_TRUE(WriteDataFolder((m_Root / "Data").string(), description));

        std::error_code linkError;
        fs::create_hard_link(KAVIO_TEST_PLAYER, m_Root / "KavioPlayer", linkError);
        if (linkError)
            fs::copy_file(KAVIO_TEST_PLAYER, m_Root / "KavioPlayer");
    }
    void TearDown() override { fs::remove_all(m_Root); }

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

// The point on the cubes' front plane (z = kFaceZ) seen through the centre
// of window pixel (x, y).
void FacePointAtPixel(int x, int y, float& px, float& py)
{
    const float f = 1.0f / std::tan(kFov * 0.5f * 3.14159265f / 180.0f);
    const float aspect = float(kWidth) / float(kHeight);
    px = ((float(x) + 0.5f) / float(kWidth) * 2.0f - 1.0f) * aspect / f * kFaceZ;
    py = ((float(y) + 0.5f) / float(kHeight) * 2.0f - 1.0f) / f * kFaceZ;
}

// The colour of a front face (N = (0, 0, -1)) at (px, py, kFaceZ): ambient,
// plus the sun's N.L = -(0, 0, -1) . (0, -0.6, 0.8) = 0.8 x intensity, plus
// on the right cube the point light's N.L x colour x attenuation.
void FaceColor(float px, float py, bool rightCube, float color[3])
{
    const float sun = kSunIntensity * 0.8f;
    float point = 0.0f;
    if (rightCube)
    {
        const float dx = kRightX - px, dy = -py, dz = kPointZ - kFaceZ;
        const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
        point = std::max(0.0f, -dz / distance) * PointLightAttenuation(distance, kPointRange);
    }
    for (int c = 0; c < 3; ++c)
        color[c] = kAmbient[c] + sun + kPointColor[c] * point;
}

// The pixel at window (x, y) against the face colour at its centre.
void ExpectFacePixel(const Picture& picture, int x, int y, bool rightCube, const char* what)
{
    float px, py, expected[3];
    FacePointAtPixel(x, y, px, py);
    FaceColor(px, py, rightCube, expected);
    const uint8_t* pixel = picture.At(x, y);
    SCOPED_TRACE(what);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(pixel[c], ToByte(expected[c]), 3) << "channel " << c << " at " << x << ", " << y;
}

// The pixel that a point of the front plane projects into.
void PixelOf(float px, float py, int& x, int& y)
{
    float fx, fy;
    ProjectToWindow(px, py, kFaceZ, kFov, kWidth, kHeight, fx, fy);
    x = int(std::floor(fx));
    y = int(std::floor(fy));
}

void ExpectBackground(const Picture& picture, int x, int y, const char* what)
{
    SCOPED_TRACE(what);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(picture.At(x, y)[c], kBackground[c]) << "channel " << c << " at " << x << ", " << y;
}

TEST_P(LitFrame, PlayedByThePlayerTheScreenshotShowsTheLightsFromTheScenesNumbers)
{
    ASSERT_EQ(Play(GetParam().arguments), 0) << Logs();
    Picture picture;
    ASSERT_TRUE(DecodePng(m_Root / "LitFrame.png", picture)) << Logs();
    ASSERT_EQ(picture.width, kWidth);
    ASSERT_EQ(picture.height, kHeight);

    // Face interiors: centres and corners, the right face's lit by the
    // point light 0.6 in front of its centre (there N.L = 1 and
    // d = (0.6 / 1.5)^2 = 0.16, so the attenuation is 1 / (1 + 25 d) = 0.2).
    struct Probe
    {
        const char* what;
        float px, py;
        bool rightCube;
    } probes[] = {
        {"left face centre", kLeftX, 0.0f, false},
        {"left face corner", kLeftX - 0.4f, 0.4f, false},
        {"right face centre", kRightX, 0.0f, true},
        {"right face corner", kRightX + 0.4f, -0.4f, true},
        {"right face edge", kRightX - 0.45f, 0.1f, true},
    };
    for (const Probe& p : probes)
    {
        int x, y;
        PixelOf(p.px, p.py, x, y);
        ExpectFacePixel(picture, x, y, p.rightCube, p.what);
    }
    {
        float centre[3];
        FaceColor(kRightX, 0.0f, true, centre);
        EXPECT_NEAR(centre[1], kAmbient[1] + 0.4f + kPointColor[1] * 0.2f, 1e-5f);
    }

    // Silhouettes within one pixel: a pixel past the projected top edge of
    // the left front face (y = 0.5) shows the background, one before it the
    // face; likewise across the right face's right edge (x = kRightX + 0.5).
    int x, top;
    PixelOf(kLeftX, 0.5f, x, top);
    ExpectFacePixel(picture, x, top - 1, false, "below the left face's top edge");
    ExpectBackground(picture, x, top + 1, "above the left face's top edge");
    int right, y;
    PixelOf(kRightX + 0.5f, 0.0f, right, y);
    ExpectFacePixel(picture, right - 1, y, true, "inside the right face's right edge");
    ExpectBackground(picture, right + 1, y, "outside the right face's right edge");
    // Between the cubes and above them: the background.
    int gapX, gapY;
    PixelOf(-0.15f, 0.0f, gapX, gapY);
    ExpectBackground(picture, gapX, gapY, "between the cubes");
    ExpectBackground(picture, kWidth / 2, kHeight - 5, "above");
    if (HasFailure())
        ADD_FAILURE() << "the player's output and log:\n" << Logs();
}

INSTANTIATE_TEST_SUITE_P(Devices, LitFrame,
                         ::testing::Values(DeviceCase{"OpenGL", {}},
                                           DeviceCase{"GLES20", {"-force-gles20"}},
                                           DeviceCase{"GLES30", {"-force-gles30", "-force-gfx-mt"}}),
                         [](const ::testing::TestParamInfo<DeviceCase>& info) { return std::string(info.param.name); });

} // namespace
