// A shadow as a shipped game shows it: a scene made by the data-folder
// writer, played by the player executable on llvmpipe (as the lit frame is)
// at the game's default quality level ("Good": shadows on, two cascades, a
// shadow distance of 40). A camera at the origin looks down +z at a
// 16 x 16 wall facing it at z = 10; a unit cube at (0, 0, 7) stands between
// them; the sun, turned 25 degrees about y, shines along
// (sin 25, 0, cos 25) and casts hard shadows. The wall's material is the
// render-loop tests' "Tests/ShadowLit" (ShadowScene.h).
//
// Each wall pixel is computed here: the pixel's ray meets the wall at p; p
// is in shadow when the ray from p towards the sun meets the cube. Lit:
// ambient + intensity x N.L (N.L = cos 25); in shadow: the ambient. Pixels
// whose ray meets the cube, and those within three pixels of a shadow edge,
// are skipped. Bytes within 3 of 255.
//
// The same game with the camera on the deferred lighting path (a script
// sets it; the wall's shader also has the pre-pass passes) shows the same
// pixels, within 4 (the light buffer keeps 8 bits): the built-in resources'
// hidden lighting, shadow-collecting and depth shaders draw it.
//
// Both are played again on the OpenGL ES 3.0 device ("-force-gles30"), whose
// native shadow maps are sampled directly and whose deferred path draws with
// the hidden shaders' ES programs: the same expected pixels.

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Camera/RenderLoops/Tests/GL/LitFrameFormulas.h"
#include "Runtime/Camera/RenderLoops/Tests/GL/PrePassScene.h"
#include "Runtime/Camera/RenderLoops/Tests/GL/ShadowScene.h"
#include "Runtime/Player/Tests/LitFrame/PlayedFrame.h"

// Everything here is this file's own: named apart from the other test files
// of the binary, which may be compiled with it in one batch.
namespace shadowed_frame_tests
{

namespace
{
using namespace renderlooptest;
using playedframe::Picture;

const int kWidth = 640, kHeight = 480;
const float kFov = 60.0f;
const float kAmbient[3] = {0.2f, 0.1f, 0.05f};
const float kSunIntensity = 0.6f;
const float kSunYawDegrees = 25.0f;
const float kWallZ = 10.0f;
const float kCubeZ = 7.0f;

const char* const kGame = R"(screen 640 480
assembly LitFrame.dll
script LitFrameShooter LitFrame.dll
script DeferredLightingCamera LitFrame.dll

scene mainData Assets/Scenes/Shadowed.scene shared sharedassets0.assets
ambient 0.2 0.1 0.05 1
asset Shader ShadowLit file ShadowLit.shader
asset Material Lit shader ShadowLit
asset Mesh Cube cube
asset Mesh Wall
  vertices -8 -8 0  -8 8 0  8 -8 0  8 8 0
  normals 0 0 -1  0 0 -1  0 0 -1  0 0 -1
  triangles 0 1 2  2 1 3

object Shooter
  behaviour LitFrameShooter
object Camera
  component Camera
CAMERA_BEHAVIOURobject Sun rotation 0 25 0
  light directional intensity 0.6 shadows hard
object Box position 0 0 7
  component MeshFilter
  component MeshRenderer
  mesh Cube
  material Lit
object Wall position 0 0 10
  component MeshFilter
  component MeshRenderer
  mesh Wall
  material Lit
)";

// Slab test of the ray o + t d, t > 0, against the unit cube at (0, 0, 7).
bool RayMeetsCube(const float o[3], const float d[3])
{
    const float centre[3] = {0.0f, 0.0f, kCubeZ};
    float lo = 0.0f, hi = 1e9f;
    for (int a = 0; a < 3; ++a)
    {
        if (std::fabs(d[a]) < 1e-9f)
        {
            if (std::fabs(o[a] - centre[a]) > 0.5f)
                return false;
            continue;
        }
        float t0 = (centre[a] - 0.5f - o[a]) / d[a], t1 = (centre[a] + 0.5f - o[a]) / d[a];
        if (t0 > t1)
            std::swap(t0, t1);
        lo = std::max(lo, t0);
        hi = std::min(hi, t1);
        if (lo > hi)
            return false;
    }
    return true;
}

// The camera's ray through a window position.
void CameraRay(float x, float y, float ray[3])
{
    const float f = 1.0f / std::tan(kFov * 0.5f * 3.14159265f / 180.0f);
    const float aspect = float(kWidth) / float(kHeight);
    ray[0] = (x / float(kWidth) * 2.0f - 1.0f) * aspect / f;
    ray[1] = (y / float(kHeight) * 2.0f - 1.0f) / f;
    ray[2] = 1.0f;
}

// 0 lit wall, 1 shadowed wall, 2 the cube.
int Classify(float x, float y)
{
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    float ray[3];
    CameraRay(x, y, ray);
    if (RayMeetsCube(origin, ray))
        return 2;
    const float p[3] = {ray[0] * kWallZ, ray[1] * kWallZ, kWallZ};
    const float yaw = kSunYawDegrees * 3.14159265f / 180.0f;
    const float towardsSun[3] = {-std::sin(yaw), 0.0f, -std::cos(yaw)};
    return RayMeetsCube(p, towardsSun) ? 1 : 0;
}

// Plays the game with the player arguments (deferred: its camera on the
// deferred lighting path) and checks the wall's pixels.
void CheckShadowedFrame(const char* folderName, bool deferred, const std::vector<std::string>& arguments = {})
{
    playedframe::GameFolder folder(folderName);
    std::string game = kGame;
    const std::string marker = "CAMERA_BEHAVIOUR";
    game.replace(game.find(marker), marker.size(), deferred ? "  behaviour DeferredLightingCamera\n" : "");
    std::ofstream(folder.Root() / "ShadowLit.shader")
        << (deferred ? WithPrePassPasses(ShadowLitShader()) : ShadowLitShader());
    Picture picture;
    ASSERT_NO_FATAL_FAILURE(playedframe::PlayLitFrameGame(folder, game, kWidth, kHeight, picture, arguments));
    if (deferred)
        ASSERT_NE(folder.Logs().find("Actual rendering path: 2"), std::string::npos) << folder.Logs();
    const int tolerance = deferred ? 4 : 3;

    const float lit = kSunIntensity * std::cos(kSunYawDegrees * 3.14159265f / 180.0f);
    int litCount = 0, shadowCount = 0;
    // Every fourth pixel of the wall's middle band (the wall fills the
    // window), away from edges.
    for (int y = 100; y < 380; y += 4)
        for (int x = 8; x < 632; x += 4)
        {
            const int kind = Classify(float(x) + 0.5f, float(y) + 0.5f);
            bool uniform = kind != 2;
            for (int dy = -3; dy <= 3 && uniform; ++dy)
                for (int dx = -3; dx <= 3 && uniform; ++dx)
                    uniform = Classify(float(x + dx) + 0.5f, float(y + dy) + 0.5f) == kind;
            if (!uniform)
                continue;
            const float extra = kind == 0 ? lit : 0.0f;
            const uint8_t* pixel = picture.At(x, y);
            (kind == 0 ? litCount : shadowCount)++;
            SCOPED_TRACE(testing::Message() << "pixel " << x << ", " << y << (kind == 0 ? " lit" : " shadowed"));
            for (int c = 0; c < 3; ++c)
                ASSERT_NEAR(pixel[c], ToByte(kAmbient[c] + extra), tolerance)
                    << "channel " << c << "\n" << folder.Logs();
        }
    EXPECT_GT(litCount, 1000);
    EXPECT_GT(shadowCount, 50);
}
} // namespace

TEST(ShadowedFrame, TheCubesShadowOnTheWallAsThePlayerShowsIt)
{
    CheckShadowedFrame("player_shadowed_frame", false);
}

TEST(ShadowedFrame, TheSameShadowOnTheDeferredLightingPath)
{
    CheckShadowedFrame("player_shadowed_frame_deferred", true);
}

TEST(ShadowedFrame, TheCubesShadowOnTheWallOnOpenGLES30)
{
    CheckShadowedFrame("player_shadowed_frame_gles30", false, {"-force-gles30"});
}

TEST(ShadowedFrame, TheSameShadowOnTheDeferredLightingPathOnOpenGLES30)
{
    CheckShadowedFrame("player_shadowed_frame_deferred_gles30", true, {"-force-gles30"});
}

} // namespace shadowed_frame_tests
