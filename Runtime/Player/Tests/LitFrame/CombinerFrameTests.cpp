// A texture-combiner pass whose texture comes through a renderer's property
// block, as a shipped game draws it on the desktop OpenGL device: a scene
// made by the data-folder writer (a camera at the origin looking down +z)
// with a sprite and a quad that share one material of a shader of the
// test's own ("Color [_Tint]", "combine texture * primary"). The material's
// texture is one plain colour; the sprite gives its sheet, another plain
// colour, through its property block. The sprite's pixels are the sheet's
// texel times the tint, the quad's the material's own texel times the tint
// (the block overrides the material for the sprite's draw only and leaves
// the material as it was), within 1 of 255. Played by the player executable
// on llvmpipe, through the render thread and directly, and on the OpenGL ES
// devices, whose generated programs do the combiner's work (the block's
// texture replacing the stage's for the sprite's draw there too).

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Player/Tests/LitFrame/PlayedFrame.h"

// Everything here is this file's own: named apart from the other test files
// of the binary, which may be compiled with it in one batch.
namespace combiner_frame_tests
{

namespace
{
using playedframe::Picture;

const int kWidth = 640, kHeight = 480;
const float kFov = 60.0f; // the Camera's default
const float kDepth = 5.0f;
const int kSheetTexel[3] = {200, 120, 60};
const int kMaterialTexel[3] = {40, 200, 240};
const float kTint[3] = {0.5f, 0.75f, 1.0f};

struct ShapeCase
{
    const char* what;
    float x, y;
    float halfWidth, halfHeight;
    const int* texel;
};
// The sprite is 2 x 1 units (64 x 32 texels at 32 a unit) about its
// centre; the quad 1 x 1.
const ShapeCase kShapes[] = {
    {"the sprite (its sheet through the block)", -1.2f, 0.6f, 1.0f, 0.5f, kSheetTexel},
    {"the quad (the material's own texture)", 1.3f, -0.6f, 0.5f, 0.5f, kMaterialTexel},
};

const char* const kShader = R"(Shader "Tests/CombinedTint" {
Properties {
    _MainTex ("Texture", 2D) = "white" {}
    _Tint ("Tint", Color) = (1, 1, 1, 1)
}
SubShader {
    Pass {
        Cull Off
        Lighting Off
        Color [_Tint]
        SetTexture [_MainTex] { combine texture * primary }
    }
}
Fallback Off
}
)";

const char* const kGame = R"(screen 640 480
assembly LitFrame.dll
script LitFrameShooter LitFrame.dll

scene mainData Assets/Scenes/Combined.scene shared sharedassets0.assets
asset Texture2D Sheet size 64 32 color 200 120 60 255
asset Texture2D Own size 4 4 color 40 200 240 255
asset Sprite Hero
  sprite Sheet 0 0 64 32 pivot 0.5 0.5 ppu 32
asset Shader CombinedTint file CombinedTint.shader
asset Material Combined shader CombinedTint
  texture _MainTex Own
  color _Tint 0.5 0.75 1 1
asset Mesh Quad quad

object Shooter
  behaviour LitFrameShooter
object Camera
  component Camera
object Hero position -1.2 0.6 5
  component SpriteRenderer
  sprite Hero
  material Combined
object Plain position 1.3 -0.6 5
  component MeshFilter
  component MeshRenderer
  mesh Quad
  material Combined
)";

struct DeviceCase
{
    const char* name;
    std::vector<std::string> arguments;
};

class CombinerFrame : public ::testing::TestWithParam<DeviceCase>
{
};

TEST_P(CombinerFrame, APropertyBlockTextureReachesTheCombinerAndTheMaterialKeepsItsOwn)
{
    playedframe::GameFolder game("player_combiner_frame");
    std::ofstream(game.Root() / "CombinedTint.shader") << kShader;
    Picture picture;
    ASSERT_NO_FATAL_FAILURE(playedframe::PlayLitFrameGame(game, kGame, kWidth, kHeight, picture, GetParam().arguments));
    const std::string logs = game.Logs();
    EXPECT_EQ(logs.find("Unsupported: 'Tests/CombinedTint'"), std::string::npos) << logs;

    // Every pixel whose centre shows a point of a shape 0.05 units or more
    // inside its edges.
    for (const ShapeCase& shape : kShapes)
    {
        float expected[3];
        for (int c = 0; c < 3; ++c)
            expected[c] = float(shape.texel[c]) * kTint[c];
        const int judged = playedframe::ExpectPlaneRectangle(picture, kFov, kDepth, shape.x, shape.y,
                                                             shape.halfWidth - 0.05f, shape.halfHeight - 0.05f,
                                                             expected, shape.what);
        EXPECT_GT(judged, 4000) << shape.what;
    }
    if (HasFailure())
        ADD_FAILURE() << "the player's output and log:\n" << logs;
}

INSTANTIATE_TEST_SUITE_P(Devices, CombinerFrame,
                         ::testing::Values(DeviceCase{"OpenGL", {}}, DeviceCase{"OpenGLDirect", {"-force-gfx-direct"}},
                                           DeviceCase{"GLES20", {"-force-gles20"}},
                                           DeviceCase{"GLES30", {"-force-gles30", "-force-gfx-mt"}}),
                         [](const ::testing::TestParamInfo<DeviceCase>& info) { return std::string(info.param.name); });
} // namespace

} // namespace combiner_frame_tests
