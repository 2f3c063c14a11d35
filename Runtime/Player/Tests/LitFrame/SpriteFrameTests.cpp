// Sprites and the error shader as a shipped game shows them on the desktop
// OpenGL and the OpenGL ES 2.0 and 3.0 devices, which draw both through
// their programs: a scene made by the data-folder writer (a camera at the
// origin looking down +z) with two sprites of one plain texture drawn with
// the built-in "Sprites/Default" material, one tinted opaque and one half
// transparent over the background, and a cube whose material uses the
// built-in error shader, played by the player executable on llvmpipe. The
// sprites' pixels are the texel times the tint, blended by the tint's alpha
// over the camera's background, within 1 of 255; the cube's face is the
// error shader's magenta. Neither ES device has a fixed-function pipeline:
// neither shader may fall back to the default form there.

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Player/Tests/LitFrame/PlayedFrame.h"

// Everything here is this file's own: named apart from the other test files
// of the binary, which may be compiled with it in one batch.
namespace sprite_frame_tests
{

namespace
{
using playedframe::Picture;

const int kWidth = 640, kHeight = 480;
const float kFov = 60.0f;                 // the Camera's default
const int kBackground[3] = {49, 77, 121}; // the Camera's default background
const int kTexel[3] = {200, 120, 60};     // the sheet's one colour, opaque
const float kSpriteZ = 5.0f;
// Each sprite is 2 x 1 units (64 x 32 texels at 32 a unit) about its centre.
struct SpriteCase
{
    const char* what;
    float x, y;
    float tint[4];
};
const SpriteCase kSprites[] = {
    {"the opaque tinted sprite", -1.3f, 0.7f, {1.0f, 0.6f, 0.2f, 1.0f}},
    {"the half transparent sprite", 1.3f, 0.7f, {0.8f, 1.0f, 0.4f, 0.6f}},
};
// The cube of side 1 at (0, -1, 5): its front face lies at z = 4.5.
const float kCubeX = 0.0f, kCubeY = -1.0f, kCubeFaceZ = 4.5f;

const char* const kGame = R"(screen 640 480
assembly LitFrame.dll
script LitFrameShooter LitFrame.dll

scene mainData Assets/Scenes/Sprites.scene shared sharedassets0.assets
asset Texture2D Sheet size 64 32 color 200 120 60 255
asset Sprite Hero
  sprite Sheet 0 0 64 32 pivot 0.5 0.5 ppu 32
asset Material SpriteMaterial builtin Sprites-Default.shader
asset Material ErrorMaterial builtin Internal-ErrorShader.shader
asset Mesh Cube cube

object Shooter
  behaviour LitFrameShooter
object Camera
  component Camera
object Opaque position -1.3 0.7 5
  component SpriteRenderer
  sprite Hero tint 1 0.6 0.2 1
  material SpriteMaterial
object Faded position 1.3 0.7 5
  component SpriteRenderer
  sprite Hero tint 0.8 1 0.4 0.6
  material SpriteMaterial
object Broken position 0 -1 5
  component MeshFilter
  component MeshRenderer
  mesh Cube
  material ErrorMaterial
)";

struct DeviceCase
{
    const char* name;
    std::vector<std::string> arguments;
    // Every parse builds the sprites' programs, the one of the start-up's
    // resolution switch included (on the desktop it runs once the render
    // thread, which builds them, holds the context again): the log is
    // checked for their pass being found unsupported.
    bool startupReparseBuildsPrograms;
};

class SpriteFrame : public ::testing::TestWithParam<DeviceCase>
{
};

// A vertex colour reaches the shader as bytes.
float ColorByte(float value)
{
    return std::round(value * 255.0f) / 255.0f;
}

TEST_P(SpriteFrame, SpritesShowTheTexelTimesTheTintAndTheErrorShaderItsMagenta)
{
    playedframe::GameFolder game("player_sprite_frame");
    ASSERT_NO_FATAL_FAILURE(game.WriteGame(kGame, {KAVIO_TEST_ENGINE_ASSEMBLY, KAVIO_TEST_LIT_FRAME_SCRIPTS},
                                           KAVIO_TEST_RUNTIME_LIBRARY, KAVIO_TEST_PLAYER,
                                           [](DataFolderDescription& description)
                                           { description.assignMaterials = AssignRendererMaterials; }));
    ASSERT_EQ(game.Play(GetParam().arguments), 0) << game.Logs();
    Picture picture;
    ASSERT_TRUE(playedframe::DecodePng(game.Root() / "LitFrame.png", picture)) << game.Logs();
    ASSERT_EQ(picture.width, kWidth);
    ASSERT_EQ(picture.height, kHeight);
    const std::string logs = game.Logs();
    // Every sub-shader is checked, so the fixed-function fallbacks are still
    // reported unsupported on the ES devices; neither shader may be found
    // unable to run, and the sprites' program sub-shader has a form for
    // every device, so its state is not found unsupported (but see
    // `startupReparseBuildsPrograms`).
    for (const char* name : {"Sprites/Default", "Hidden/InternalErrorShader"})
        EXPECT_EQ(logs.find("Unsupported: '" + std::string(name) + "' - Setting to default shader"), std::string::npos)
            << name;
    if (GetParam().startupReparseBuildsPrograms)
        EXPECT_EQ(logs.find("Unsupported: 'Sprites/Default' - Pass '' shader state not supported"), std::string::npos);

    // Every pixel whose centre shows a point of a sprite 0.05 units or more
    // inside its edges.
    for (const SpriteCase& sprite : kSprites)
    {
        const float alpha = ColorByte(sprite.tint[3]);
        float expected[3];
        for (int c = 0; c < 3; ++c)
            expected[c] = float(kTexel[c]) * ColorByte(sprite.tint[c]) * alpha + float(kBackground[c]) * (1 - alpha);
        const int judged = playedframe::ExpectPlaneRectangle(picture, kFov, kSpriteZ, sprite.x, sprite.y, 0.95f, 0.45f,
                                                             expected, sprite.what);
        EXPECT_GT(judged, 3000) << sprite.what;
    }

    // The error shader's face: exactly magenta, whatever the lights.
    const float magenta[3] = {255, 0, 255};
    EXPECT_GT(playedframe::ExpectPlaneRectangle(picture, kFov, kCubeFaceZ, kCubeX, kCubeY, 0.45f, 0.45f, magenta,
                                                "the error shader's face", 0.0f),
              3000);
    // Between the sprites: the background.
    const uint8_t* gap = picture.At(kWidth / 2, kHeight * 3 / 4);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(int(gap[c]), kBackground[c]) << "between the sprites, channel " << c;
    if (HasFailure())
        ADD_FAILURE() << "the player's output and log:\n" << logs;
}

INSTANTIATE_TEST_SUITE_P(Devices, SpriteFrame,
                         ::testing::Values(DeviceCase{"OpenGL", {}, true},
                                           DeviceCase{"GLES20", {"-force-gles20"}, true},
                                           DeviceCase{"GLES30", {"-force-gles30", "-force-gfx-mt"}, true}),
                         [](const ::testing::TestParamInfo<DeviceCase>& info) { return std::string(info.param.name); });
} // namespace

} // namespace sprite_frame_tests
