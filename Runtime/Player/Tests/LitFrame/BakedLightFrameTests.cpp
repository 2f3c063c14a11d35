// Baked light as a shipped game shows it, played by the player executable
// on llvmpipe from data folders the writer made (as the lit frame is):
//
// - A quad with lightmap index 0 and scale-offset (0.5, 0.5, 0.5, 0) under a
//   shader that outputs its lightmap sample: each pixel shows the texel of
//   the 4 x 4 point-filtered lightmap that the test finds from the pixel's
//   uv (uv x 0.5 + (0.5, 0)), within 2 of 255.
// - A sphere in black ambient with no lights, inside a tetrahedron of light
//   probes that hold only a constant term: it shows the probes' constants
//   blended with the barycentric weights of its centre, times the SH
//   basis constant 1 / (2 sqrt(pi)) that the base pass's "kavio_SHAr".w
//   carries, within 2 of 255.

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Camera/RenderLoops/Tests/GL/LitFrameFormulas.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Lighting/Tests/ProbeCloud.h"
#include "Runtime/Meshes/Renderers/Renderer.h"
#include "Runtime/Player/Tests/LitFrame/PlayedFrame.h"
#include "Runtime/Textures/Texture2D.h"

// Everything here is this file's own: named apart from the other test files
// of the binary, which may be compiled with it in one batch.
namespace baked_light_frame_tests
{

namespace
{
using namespace renderlooptest;
using playedframe::Picture;

const int kWidth = 640, kHeight = 480;
const float kFov = 60.0f;
const int kBackground[3] = {49, 77, 121};

// Writes the game (its shader file beside it) with the three preparation
// callbacks, plays it and decodes its screenshot.
void PlayBakedGame(playedframe::GameFolder& folder, const char* game, const char* shaderFile,
                   const std::string& shaderText, AssignMaterialsFunction assign, PrepareSceneObjectFunction asset,
                   PrepareSceneObjectFunction manager, Picture& picture)
{
    std::ofstream(folder.Root() / shaderFile) << shaderText;
    ASSERT_NO_FATAL_FAILURE(folder.WriteGame(game, {KAVIO_TEST_ENGINE_ASSEMBLY, KAVIO_TEST_LIT_FRAME_SCRIPTS},
                                             KAVIO_TEST_RUNTIME_LIBRARY, KAVIO_TEST_PLAYER,
                                             [=](DataFolderDescription& description) {
                                                 description.assignMaterials = assign;
                                                 description.prepareAsset = asset;
                                                 description.prepareLevelManager = manager;
                                             }));
    ASSERT_EQ(folder.Play({}), 0) << folder.Logs();
    ASSERT_TRUE(playedframe::DecodePng(folder.Root() / "LitFrame.png", picture)) << folder.Logs();
    ASSERT_EQ(picture.width, kWidth);
    ASSERT_EQ(picture.height, kHeight);
}

// --- The lightmapped quad -------------------------------------------------------------------------

const float kQuadZ = 2.0f;
const Vector4f kLightmapST(0.5f, 0.5f, 0.5f, 0.0f);

// Texel (x, y) of the lightmap, row y = 0 first.
ColorRGBA32 LightmapTexel(int x, int y)
{
    return ColorRGBA32(uint8_t(20 + 60 * x), uint8_t(30 + 70 * y), uint8_t(220 - 25 * x - 40 * y), 255);
}

const char* const kLightmapShader = R"(Shader "Tests/LightmapSample" {
SubShader {
    Pass {
        Tags { "LightMode" = "ForwardBase" }
        Program "vp" {
            SubProgram "opengl " { "!!GLSL
#ifdef VERTEX
uniform vec4 kavio_LightmapST;
varying vec2 lightmapUV;
void main() {
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    lightmapUV = gl_MultiTexCoord0.xy * kavio_LightmapST.xy + kavio_LightmapST.zw;
}
#endif
#ifdef FRAGMENT
uniform sampler2D kavio_Lightmap;
varying vec2 lightmapUV;
void main() {
    gl_FragColor = vec4(texture2D(kavio_Lightmap, lightmapUV).rgb, 1.0);
}
#endif
" }
        }
        Program "fp" {
            SubProgram "opengl " { "!!GLSL" }
        }
    }
}
Fallback Off
}
)";

const char* const kLightmapGame = R"(screen 640 480
assembly LitFrame.dll
script LitFrameShooter LitFrame.dll

scene mainData Assets/Scenes/Lightmapped.scene shared sharedassets0.assets
ambient 0 0 0 1
asset Shader LightmapSample file LightmapSample.shader
asset Material Sampled shader LightmapSample
asset Mesh Quad quad
asset Texture2D Lightmap size 4 4

object Shooter
  behaviour LitFrameShooter
object Camera
  component Camera
object Floor position 0 0 2
  component MeshFilter
  component MeshRenderer
  mesh Quad
  material Sampled
)";

template <class T>
T* FindAsset(const std::vector<Object*>& assets)
{
    for (Object* asset : assets)
        if (T* found = dynamic_cast<T*>(asset))
            return found;
    return nullptr;
}

void PrepareLightmapTexture(Object& asset, const std::vector<Object*>&)
{
    Texture2D* texture = dynamic_cast<Texture2D*>(&asset);
    if (!texture)
        return;
    std::vector<ColorRGBA32> texels;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            texels.push_back(LightmapTexel(x, y));
    texture->SetPixels32(0, texels.data(), int(texels.size()));
    texture->SetFilterMode(0);
    texture->SetWrapMode(1);
}

void PrepareLightmaps(Object& manager, const std::vector<Object*>& assets)
{
    if (LightmapSettings* settings = dynamic_cast<LightmapSettings*>(&manager))
    {
        LightmapData entry;
        entry.m_Lightmap = PPtr<Texture2D>(FindAsset<Texture2D>(assets));
        settings->SetLightmaps({entry});
        settings->SetLightmapsMode(kLightmapsModeSingle);
    }
}

void AssignLightmappedQuad(Object& object, const std::vector<Object*>& assets)
{
    AssignRendererMaterials(object, assets);
    Renderer& renderer = static_cast<Renderer&>(object);
    renderer.SetLightmapIndex(0);
    renderer.SetLightmapST(kLightmapST);
}

TEST(BakedLightFrame, LightmappedQuadShowsTheTexelsOfItsScaledAndOffsetUVs)
{
    playedframe::GameFolder folder("player_lightmap_frame");
    Picture picture;
    ASSERT_NO_FATAL_FAILURE(PlayBakedGame(folder, kLightmapGame, "LightmapSample.shader", kLightmapShader,
                                          AssignLightmappedQuad, PrepareLightmapTexture, PrepareLightmaps, picture));

    // Every fifth pixel inside the quad whose lightmap uv lies clear of a
    // texel edge; the quad's uv is (x + 0.5, y + 0.5) on its plane.
    int checked = 0, texelsSeen = 0;
    bool seen[4][4] = {};
    for (int y = 0; y < kHeight; y += 5)
        for (int x = 0; x < kWidth; x += 5)
        {
            float px, py;
            playedframe::PlanePointAtPixel(x, y, kWidth, kHeight, kFov, kQuadZ, px, py);
            const float u = px + 0.5f, v = py + 0.5f;
            if (u < 0.01f || u > 0.99f || v < 0.01f || v > 0.99f)
                continue;
            const float lu = (u * kLightmapST.x + kLightmapST.z) * 4.0f;
            const float lv = (v * kLightmapST.y + kLightmapST.w) * 4.0f;
            if (std::fabs(lu - std::round(lu)) < 0.05f || std::fabs(lv - std::round(lv)) < 0.05f)
                continue;
            const int tx = int(std::floor(lu)), ty = int(std::floor(lv));
            const ColorRGBA32 texel = LightmapTexel(tx, ty);
            const uint8_t* pixel = picture.At(x, y);
            EXPECT_NEAR(pixel[0], texel.r, 2) << x << ", " << y;
            EXPECT_NEAR(pixel[1], texel.g, 2) << x << ", " << y;
            EXPECT_NEAR(pixel[2], texel.b, 2) << x << ", " << y;
            if (!seen[tx][ty])
                ++texelsSeen;
            seen[tx][ty] = true;
            ++checked;
        }
    EXPECT_GT(checked, 500);
    // The scale and offset show the right half of the bottom rows only.
    EXPECT_EQ(texelsSeen, 4);
    EXPECT_TRUE(seen[2][0] && seen[3][0] && seen[2][1] && seen[3][1]);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(picture.At(5, 5)[c], kBackground[c]);
    if (HasFailure())
        ADD_FAILURE() << "the player's output and log:\n" << folder.Logs();
}

// --- The probe-lit sphere -------------------------------------------------------------------------

const Vector3f kBallCentre(0.2f, -0.1f, 3.0f);
const Vector3f kProbes[4] = {Vector3f(-2.0f, -2.0f, 1.5f), Vector3f(3.0f, -1.5f, 2.0f), Vector3f(-1.0f, 3.0f, 2.5f),
                             Vector3f(0.5f, 0.0f, 6.0f)};
// Each probe's constant term (coefficient 0) per channel.
const float kProbeConstants[4][3] = {
    {2.4f, 0.3f, 0.6f}, {0.2f, 2.8f, 1.0f}, {0.5f, 0.9f, 3.2f}, {1.6f, 1.6f, 0.1f}};
const float kBasisConstant = 0.2820948f; // 1 / (2 sqrt(pi))

const char* const kProbeGame = R"(screen 640 480
assembly LitFrame.dll
script LitFrameShooter LitFrame.dll

scene mainData Assets/Scenes/Probes.scene shared sharedassets0.assets
ambient 0 0 0 1
asset Shader ForwardLit file ForwardLit.shader
asset Material Lit shader ForwardLit
asset Mesh Ball sphere
asset LightProbes Probes

object Shooter
  behaviour LitFrameShooter
object Camera
  component Camera
object Ball position 0.2 -0.1 3
  component MeshFilter
  component MeshRenderer
  mesh Ball
  material Lit
)";

probecloud::Cloud ProbeTetrahedron()
{
    return probecloud::BuildCloud(std::vector<Vector3f>(std::begin(kProbes), std::end(kProbes)), {{0, 1, 2, 3}},
                                  [](int probe, int k) { return k < 3 ? kProbeConstants[probe][k] : 0.0f; },
                                  probecloud::kRaysFromCentroid);
}

void PrepareProbes(Object& asset, const std::vector<Object*>&)
{
    if (LightProbes* probes = dynamic_cast<LightProbes*>(&asset))
    {
        const probecloud::Cloud cloud = ProbeTetrahedron();
        probes->SetData(cloud.positions, cloud.coefficients, cloud.cells, cloud.rays);
    }
}

void PrepareProbeSettings(Object& manager, const std::vector<Object*>& assets)
{
    if (LightmapSettings* settings = dynamic_cast<LightmapSettings*>(&manager))
        settings->SetLightProbes(FindAsset<LightProbes>(assets));
}

void AssignProbeLitBall(Object& object, const std::vector<Object*>& assets)
{
    AssignRendererMaterials(object, assets);
    static_cast<Renderer&>(object).SetUseLightProbes(true);
}

TEST(BakedLightFrame, ProbeLitSphereShowsTheProbesBlendedAtItsCentre)
{
    playedframe::GameFolder folder("player_probe_frame");
    Picture picture;
    ASSERT_NO_FATAL_FAILURE(PlayBakedGame(folder, kProbeGame, "ForwardLit.shader", kForwardShader, AssignProbeLitBall,
                                          PrepareProbes, PrepareProbeSettings, picture));

    // The barycentric weights of the centre, in long double.
    const probecloud::Cloud cloud = ProbeTetrahedron();
    const std::array<probecloud::Real, 4> w =
        probecloud::InnerWeights(cloud, cloud.cells[0], probecloud::V3(kBallCentre));
    for (probecloud::Real weight : w)
        ASSERT_GT(weight, 0.05L); // well inside
    float expected[3];
    for (int c = 0; c < 3; ++c)
    {
        probecloud::Real blend = 0;
        for (int i = 0; i < 4; ++i)
            blend += w[size_t(i)] * kProbeConstants[i][c];
        expected[c] = float(blend) * kBasisConstant;
    }

    // The centre and points within 0.4 of the radius 0.5 around it, which
    // the sphere covers; the colour is the same at each (constant SH).
    float cx, cy;
    ProjectToWindow(kBallCentre.x, kBallCentre.y, kBallCentre.z, kFov, kWidth, kHeight, cx, cy);
    const float radius = 0.5f * (1.0f / std::tan(kFov * 0.5f * 3.14159265f / 180.0f)) / kBallCentre.z * 0.5f *
                         float(kHeight); // pixels, near enough for choosing probes
    const float offsets[][2] = {{0, 0}, {0.6f, 0}, {-0.6f, 0.3f}, {0, -0.7f}, {0.4f, 0.5f}};
    for (const auto& o : offsets)
    {
        const int x = int(cx + o[0] * radius), y = int(cy + o[1] * radius);
        const uint8_t* pixel = picture.At(x, y);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(pixel[c], ToByte(expected[c]), 2) << "channel " << c << " at " << x << ", " << y;
    }
    // Outside the silhouette: the background.
    const int outside = int(cx + 1.3f * radius);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(picture.At(outside, int(cy))[c], kBackground[c]);
    if (HasFailure())
        ADD_FAILURE() << "the player's output and log:\n" << folder.Logs();
}
} // namespace

} // namespace baked_light_frame_tests
