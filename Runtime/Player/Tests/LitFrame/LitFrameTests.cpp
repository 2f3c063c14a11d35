// The lit frame as a shipped game shows it: a scene made by the data-folder
// writer (a camera at the origin looking down +z, two cubes with a forward
// material of the project's GLSL base/add pair, one directional light over
// both, one point light that reaches only the right cube, an ambient
// colour), played by the player executable in its own process on the
// headless window backend (an EGL pbuffer on Mesa's llvmpipe), not in batch
// mode. The scene's one script asks for a screenshot at its third frame
// through the player's screenshot path; the test decodes the PNG and checks
// chosen pixels against values computed here from the scene's numbers:
// ambient through the spherical-harmonics constants (coefficient 0 is
// ambient x 3.5449078, times the basis 1 / (2 sqrt(pi)): the ambient colour
// itself), plus the directional light's N.L x colour x intensity, plus on
// the right cube the point light's N.L x colour x its normalised
// attenuation. Interiors within 3 of 255 per channel, the silhouette within
// one pixel.

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Camera/RenderLoops/Tests/GL/LitFrameFormulas.h"
#include "Runtime/Player/Tests/LitFrame/PlayedFrame.h"

namespace
{
using namespace renderlooptest;
using playedframe::Picture;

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
  mesh Cube
  material Lit
object RightCube position 0.9 0 4
  component MeshFilter
  component MeshRenderer
  mesh Cube
  material Lit
)";

// The device options each case starts the player with; a case with a
// reason is skipped for it.
struct DeviceCase
{
    const char* name;
    std::vector<std::string> arguments;
    const char* skipReason = nullptr;
};

class LitFrame : public ::testing::TestWithParam<DeviceCase>
{
protected:
    void SetUp() override
    {
        std::ofstream(m_Folder.Root() / "ForwardLit.shader") << kForwardShader;
        m_Folder.WriteGame(kGame, {KAVIO_TEST_ENGINE_ASSEMBLY, KAVIO_TEST_LIT_FRAME_SCRIPTS},
                           KAVIO_TEST_RUNTIME_LIBRARY, KAVIO_TEST_PLAYER,
                           [](DataFolderDescription& description) { description.assignMaterials = AssignRendererMaterials; });
    }
    int Play(const std::vector<std::string>& arguments) { return m_Folder.Play(arguments); }
    std::string Logs() const { return m_Folder.Logs(); }

    playedframe::GameFolder m_Folder {"player_lit_frame"};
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
    if (GetParam().skipReason)
        GTEST_SKIP() << GetParam().skipReason;
    ASSERT_EQ(Play(GetParam().arguments), 0) << Logs();
    Picture picture;
    ASSERT_TRUE(playedframe::DecodePng(m_Folder.Root() / "LitFrame.png", picture)) << Logs();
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

// The ES devices do not show this frame yet. Both keep the EGL pbuffer made
// at the client size of the window the device was created with (314 x 211
// of a 320 x 240 window) after the start-up resolution makes the window
// 640 x 480 (nothing resizes the surface): the capture shows the clear
// colour in that corner only, and black at every probe here. The ES 3.0 device also makes no program at all: it registers
// the ES 2.0 program family, whose "!!GLES" programs are made only for the
// ES 2.0 device, while its own "!!GLES3" family has no factory, so every
// pass of the shader is dropped as having no programs.
const char* const kESSurfaceNotResized =
    "the ES 2.0 device's pbuffer keeps the window's creation size when the window is resized";
const char* const kES30MakesNoPrograms =
    "the ES 3.0 device makes neither \"!!GLES\" nor \"!!GLES3\" programs, and keeps its creation-size pbuffer";

INSTANTIATE_TEST_SUITE_P(Devices, LitFrame,
                         ::testing::Values(DeviceCase{"OpenGL", {}},
                                           DeviceCase{"GLES20", {"-force-gles20"}, kESSurfaceNotResized},
                                           DeviceCase{"GLES30", {"-force-gles30"}, kES30MakesNoPrograms}),
                         [](const ::testing::TestParamInfo<DeviceCase>& info) { return std::string(info.param.name); });

} // namespace
