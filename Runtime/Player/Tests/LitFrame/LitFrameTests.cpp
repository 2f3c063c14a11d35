// The lit frame as a shipped game shows it: a scene made by the data-folder
// writer (a camera at the origin looking down +z, two cubes and a sphere
// with a forward material of the project's GLSL base/add pair, one
// directional light over all, one point light that reaches only the right
// cube, an ambient colour), played by the player executable in its own
// process on the headless window backend (an EGL pbuffer on Mesa's
// llvmpipe), not in batch mode, on each OpenGL-family device: the desktop
// one, OpenGL ES 2.0, and OpenGL ES 3.0 behind the render thread. The
// scene's one script asks for a screenshot at its third frame through the
// player's screenshot path; the test decodes the PNG and checks chosen
// pixels against values computed here from the scene's numbers: ambient
// through the spherical-harmonics constants (coefficient 0 is ambient x
// 3.5449078, times the basis 1 / (2 sqrt(pi)): the ambient colour itself),
// plus the directional light's N.L x colour x intensity, plus on the right
// cube the point light's N.L x colour x its normalised attenuation; the
// sphere's pixels are traced through its written mesh (ExpectTracedSphere).
// Interiors within 3 of 255 per channel (the sphere within 1), silhouettes
// within one pixel.

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Camera/RenderLoops/Tests/GL/LitFrameFormulas.h"
#include "Runtime/Player/Tests/LitFrame/PlayedFrame.h"
#include "Tools/DataFolderWriter/WrittenMeshes.h"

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
const float kBallX = 0.0f, kBallY = 1.5f, kBallZ = 5.0f;            // the writer's sphere (diameter 1)

// The sun shines along (0, -0.6, 0.8): turned asin(0.6) down about x.
const char* const kGame = R"(screen 640 480
assembly LitFrame.dll
script LitFrameShooter LitFrame.dll

scene mainData Assets/Scenes/Lit.scene shared sharedassets0.assets
ambient 0.2 0.1 0.05 1
asset Shader ForwardLit file ForwardLit.shader
asset Material Lit shader ForwardLit
asset Mesh Cube cube
asset Mesh Sphere sphere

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
object Ball position 0 1.5 5
  component MeshFilter
  component MeshRenderer
  mesh Sphere
  material Lit
)";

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

// The sphere as the rasteriser shades it: the base program normalises the
// world normal interpolated across each triangle of the writer's sphere
// (24 x 16 segments), not the round sphere's normal, which gives colours up
// to 2/255 off between the vertices. So the expected colour of a
// pixel is traced through its centre: the ray from the camera meets the
// nearest triangle of the written mesh at barycentric weights that are the
// rasteriser's perspective-correct interpolation weights at that pixel; the
// weighted vertex normals, normalised, give N.L with the sun's direction
// towards the light, (0, 0.6, -0.8). The point light's range does not reach
// the sphere, so its colour is ambient + the sun's N.L x intensity, within
// 1/255 (the 8-bit rounding).
struct TracedSphere
{
    std::vector<Vector3f> positions, normals;
    std::vector<int> triangles;

    TracedSphere()
    {
        MeshAssetDescription sphere;
        EXPECT_TRUE(MakeMeshShape("sphere", sphere));
        for (size_t i = 0; i + 2 < sphere.positions.size(); i += 3)
        {
            positions.emplace_back(sphere.positions[i] + kBallX, sphere.positions[i + 1] + kBallY,
                                   sphere.positions[i + 2] + kBallZ);
            normals.emplace_back(sphere.normals[i], sphere.normals[i + 1], sphere.normals[i + 2]);
        }
        triangles = sphere.triangles;
    }

    // The normal the base pass uses at window pixel (x, y); false when the
    // ray through the pixel's centre misses the mesh.
    bool NormalAtPixel(int x, int y, Vector3f& normal) const
    {
        const float f = 1.0f / std::tan(kFov * 0.5f * 3.14159265f / 180.0f);
        const float aspect = float(kWidth) / float(kHeight);
        const Vector3f ray(((float(x) + 0.5f) / float(kWidth) * 2.0f - 1.0f) * aspect / f,
                           ((float(y) + 0.5f) / float(kHeight) * 2.0f - 1.0f) / f, 1.0f);
        float nearest = 1e30f;
        bool hit = false;
        for (size_t t = 0; t + 2 < triangles.size(); t += 3)
        {
            const int i0 = triangles[t], i1 = triangles[t + 1], i2 = triangles[t + 2];
            // Moller-Trumbore from the camera at the origin.
            const Vector3f e1 = positions[i1] - positions[i0], e2 = positions[i2] - positions[i0];
            const Vector3f p = Cross(ray, e2);
            const float det = Dot(e1, p);
            if (std::fabs(det) < 1e-12f)
                continue;
            const Vector3f s = -positions[i0];
            const float u = Dot(s, p) / det;
            const Vector3f q = Cross(s, e1);
            const float v = Dot(ray, q) / det;
            const float distance = Dot(e2, q) / det;
            if (u < 0.0f || v < 0.0f || u + v > 1.0f || distance <= 0.0f || distance >= nearest)
                continue;
            nearest = distance;
            normal = Normalize(normals[i0] * (1.0f - u - v) + normals[i1] * u + normals[i2] * v);
            hit = true;
        }
        return hit;
    }
};

// Every sixth pixel over the sphere's square on the screen: a pixel whose
// ray and whose eight neighbours' rays all meet the mesh shows its traced
// colour, one where all miss the background; pixels on the silhouette
// (some neighbours in, some out) are left out, so the outline is checked to
// within one pixel.
void ExpectTracedSphere(const Picture& picture)
{
    const TracedSphere sphere;
    float cx, cy;
    ProjectToWindow(kBallX, kBallY, kBallZ, kFov, kWidth, kHeight, cx, cy);
    // A little beyond the projected radius (0.5 / 5 x 1.732 x 240 = 42 pixels);
    // the cubes lie below that square.
    const int reach = int(0.5f / kBallZ * (1.0f / std::tan(kFov * 0.5f * 3.14159265f / 180.0f)) * 0.5f * float(kHeight)) + 8;
    int inside = 0, outside = 0;
    for (int y = int(cy) - reach; y <= int(cy) + reach; y += 6)
        for (int x = int(cx) - reach; x <= int(cx) + reach; x += 6)
        {
            int hits = 0;
            Vector3f normal, unused;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    hits += sphere.NormalAtPixel(x + dx, y + dy, dx == 0 && dy == 0 ? normal : unused) ? 1 : 0;
            if (hits == 0)
            {
                ++outside;
                ExpectBackground(picture, x, y, "beside the sphere");
                continue;
            }
            if (hits != 9)
                continue;
            ++inside;
            const float ndl = std::max(0.0f, Dot(normal, Vector3f(0.0f, 0.6f, -0.8f)));
            const uint8_t* pixel = picture.At(x, y);
            SCOPED_TRACE(testing::Message() << "sphere at " << x << ", " << y);
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(pixel[c], ToByte(kAmbient[c] + kSunIntensity * ndl), 1) << "channel " << c;
        }
    EXPECT_GT(inside, 60);
    EXPECT_GT(outside, 20);
}

TEST_P(LitFrame, PlayedByThePlayerTheScreenshotShowsTheLightsFromTheScenesNumbers)
{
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
    ExpectTracedSphere(picture);
    if (HasFailure())
        ADD_FAILURE() << "the player's output and log:\n" << Logs();
}

INSTANTIATE_TEST_SUITE_P(Devices, LitFrame,
                         ::testing::Values(DeviceCase{"OpenGL", {}},
                                           DeviceCase{"GLES20", {"-force-gles20"}},
                                           DeviceCase{"GLES30", {"-force-gles30", "-force-gfx-mt"}}),
                         [](const ::testing::TestParamInfo<DeviceCase>& info) { return std::string(info.param.name); });

} // namespace
