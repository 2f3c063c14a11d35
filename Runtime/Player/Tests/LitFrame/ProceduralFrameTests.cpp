// Procedural materials as a shipped game shows them, played twice by the
// player executable on llvmpipe from one data folder the writer made (an
// archive whose package is the kit's text, two procedural materials of it,
// each on a quad in front of the camera, under a shader that shows its two
// textures side by side, colour below and alpha as grey above):
//
// - "Sub" (behaviour 4: linked while the scene loads, generated, cached)
//   has a raw 4 x 4 output (RGBA32) and a compressed 8 x 8 one (DXT5). The
//   scene load waits for its generation, so from the first frame on its
//   quad shows the package formulas' pixels, computed here term by term as
//   the kit sums them: within 1 of 255 raw, within 8 through DXT5.
// - "Idle" (behaviour 0: never generated without a rebuild request) keeps
//   the placeholder, the four bytes ff 00 00 ff read as ARGB32: opaque blue
//   below, white alpha above.
// - The first run leaves one cache file per output in this game's disk
//   cache (named after the player settings' company and product), laid out
//   as typed here (a 12-byte record with its pointer bytes zero, the size,
//   the pixels).
//   Before the second run the test replaces the cached pixels by its own
//   (inverted bytes raw, hand-typed constant DXT5 blocks); the second run's
//   frames show those, so its outputs came from the cache and none was
//   computed (a computed output would show the formulas again).

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Player/Tests/LitFrame/PlayedFrame.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Procedural/ProceduralMaterial.h"
#include "Runtime/Textures/Procedural/ProceduralTexture.h"

// Everything here is this file's own: named apart from the other test files
// of the binary, which may be compiled with it in one batch.
namespace procedural_frame_tests
{

namespace
{
using playedframe::Picture;
namespace fs = std::filesystem;

const int kWidth = 640, kHeight = 480;
const float kFov = 60.0f; // the Camera's default
const float kQuadZ = 2.0f;
const float kGeneratedX = -0.6f, kPlaceholderX = 0.6f;

// Two outputs: 20 is 4 x 4, raw; 21 is 8 x 8, compressed, its colour
// channels all rising with x alone, so that each 4 x 4 block's four columns
// are the four colours of its palette (the kit's coder takes the channels'
// minima and maxima as the end points).
const char kPackage[] = "procedural-package 1\n"
                        "input 10 3 tint 0.2 0.5 0.8 1\n"
                        "output 20 2 2 tint.0 + 0.6*x | 0.1 + 0.8*y | tint.2 - 0.5*x + 0.1*y | tint.3 - 0.6*y\n"
                        "output 21 3 3 0.1 + 0.8*x | 0.3 + 0.4*x | 0.3 + 0.5*x | 0.2 + 0.7*y\n";
const float kTint[4] = {0.2f, 0.5f, 0.8f, 1.0f};
const int kRawSize = 4, kCompressedSize = 8;

uint8_t KitByte(float v)
{
    v = std::fmin(1.0f, std::fmax(0.0f, v));
    return uint8_t(std::floor(v * 255.0f + 0.5f));
}

// A sum of (coefficient, factor) terms in order, as the kit adds them.
float Sum(std::initializer_list<std::pair<float, float>> terms)
{
    float sum = 0.0f;
    for (const auto& [coefficient, factor] : terms)
        sum += coefficient * factor;
    return sum;
}

// Texel (tx, ty) of an output by its formulas, row 0 first.
ColorRGBA32 FormulaTexel(int output, int tx, int ty)
{
    const int size = output == 20 ? kRawSize : kCompressedSize;
    const float x = (float(tx) + 0.5f) / float(size), y = (float(ty) + 0.5f) / float(size);
    if (output == 20)
        return ColorRGBA32(KitByte(Sum({{1.0f, kTint[0]}, {0.6f, x}})), KitByte(Sum({{0.1f, 1.0f}, {0.8f, y}})),
                           KitByte(Sum({{1.0f, kTint[2]}, {-0.5f, x}, {0.1f, y}})),
                           KitByte(Sum({{1.0f, kTint[3]}, {-0.6f, y}})));
    return ColorRGBA32(KitByte(Sum({{0.1f, 1.0f}, {0.8f, x}})), KitByte(Sum({{0.3f, 1.0f}, {0.4f, x}})),
                       KitByte(Sum({{0.3f, 1.0f}, {0.5f, x}})), KitByte(Sum({{0.2f, 1.0f}, {0.7f, y}})));
}

// The second run's cached pixels: the raw output's bytes inverted, and for
// the compressed one a constant DXT5 block per block (alpha end points equal,
// colour end points equal, every index 0).
ColorRGBA32 InvertedTexel(int tx, int ty)
{
    const ColorRGBA32 c = FormulaTexel(20, tx, ty);
    return ColorRGBA32(uint8_t(255 - c.r), uint8_t(255 - c.g), uint8_t(255 - c.b), uint8_t(255 - c.a));
}
const uint16_t kBlockColors[4] = {0xF800 | 0x0010, 0x07E0 | 0x0008, 0x001F | 0x4000, 0x8410};
const uint8_t kBlockAlphas[4] = {40, 90, 160, 230};
ColorRGBA32 ConstantBlockTexel(int tx, int ty)
{
    const int block = (ty / 4) * 2 + tx / 4;
    const int r = (kBlockColors[block] >> 11) & 31, g = (kBlockColors[block] >> 5) & 63, b = kBlockColors[block] & 31;
    return ColorRGBA32(uint8_t(r << 3 | r >> 2), uint8_t(g << 2 | g >> 4), uint8_t(b << 3 | b >> 2),
                       kBlockAlphas[block]);
}
std::vector<uint8_t> ConstantBlocks()
{
    std::vector<uint8_t> bytes;
    for (int block = 0; block < 4; ++block)
    {
        const uint8_t alpha[8] = {kBlockAlphas[block], kBlockAlphas[block], 0, 0, 0, 0, 0, 0};
        const uint16_t color = kBlockColors[block];
        const uint8_t colors[8] = {uint8_t(color), uint8_t(color >> 8), uint8_t(color), uint8_t(color >> 8), 0, 0, 0, 0};
        bytes.insert(bytes.end(), alpha, alpha + 8);
        bytes.insert(bytes.end(), colors, colors + 8);
    }
    return bytes;
}

const char* const kShader = R"(Shader "Tests/ProceduralSample" {
Properties {
    _MainTex ("Raw", 2D) = "white" {}
    _DetailTex ("Compressed", 2D) = "white" {}
}
SubShader {
    Pass {
        Tags { "LightMode" = "ForwardBase" }
        Program "vp" {
            SubProgram "opengl " { "!!GLSL
#ifdef VERTEX
varying vec2 uv;
void main() {
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    uv = gl_MultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform sampler2D _DetailTex;
varying vec2 uv;
void main() {
    vec2 local = fract(uv * 2.0);
    vec4 raw = texture2D(_MainTex, local);
    vec4 compressed = texture2D(_DetailTex, local);
    vec4 c = uv.x < 0.5 ? raw : compressed;
    gl_FragColor = uv.y < 0.5 ? vec4(c.rgb, 1.0) : vec4(c.aaa, 1.0);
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

const char* const kGame = R"(screen 640 480
assembly LitFrame.dll
script ProceduralFrameShooter LitFrame.dll

scene mainData Assets/Scenes/Procedural.scene shared sharedassets0.assets
asset Shader ProceduralSample file ProceduralSample.shader
asset SubstanceArchive Package file package.txt
asset ProceduralMaterial Sub archive Package behaviour 4
asset ProceduralMaterial Idle archive Package behaviour 0
asset Mesh Quad quad

object Shooter
  behaviour ProceduralFrameShooter
object Camera
  component Camera
object Generated position -0.6 0 2
  component MeshFilter
  component MeshRenderer
  mesh Quad
  material Sub
object Placeholder position 0.6 0 2
  component MeshFilter
  component MeshRenderer
  mesh Quad
  material Idle
)";

// The materials draw with the sample shader; output 20 is raw and feeds
// _MainTex, output 21 is compressed and feeds _DetailTex; point filtering
// and clamping, so that each texel's interior shows its bytes.
void PrepareProceduralMaterial(Object& asset, const std::vector<Object*>& assets)
{
    ProceduralMaterial* material = dynamic_cast<ProceduralMaterial*>(&asset);
    if (!material)
        return;
    for (Object* candidate : assets)
        if (dynamic_cast<Shader*>(candidate))
            material->SetShaderReference(PPtr<Shader>(candidate->GetInstanceID()));
    for (PPtr<ProceduralTexture>& reference : material->m_TextureRefs)
    {
        ProceduralTexture* texture = reference;
        if (!texture)
            continue;
        const bool raw = texture->GetPackageIdentifier() == 20;
        texture->SetFormat(raw ? kProceduralRAW : kProceduralCompressed);
        texture->SetFilterMode(0);
        texture->SetWrapMode(1);
        material->GetWritableSavedProperties().m_TexEnvs[ShaderPropertyName(raw ? "_MainTex" : "_DetailTex")].m_Texture =
            PPtr<Texture>(texture->GetInstanceID());
    }
}

// What a quad's pixel shows: the texel of one of its two textures, its colour
// or its alpha as grey.
struct QuadTexel
{
    bool compressed; // the right half: _DetailTex
    bool alpha;      // the upper half
    int tx, ty;
};

// The texel under pixel (x, y) of the quad centred at quadX, false near a
// texel's or a quarter's edge and outside the quad.
bool TexelAtPixel(int x, int y, float quadX, QuadTexel& texel)
{
    float px, py;
    playedframe::PlanePointAtPixel(x, y, kWidth, kHeight, kFov, kQuadZ, px, py);
    const float u = px - quadX + 0.5f, v = py + 0.5f;
    if (u < 0.0f || u > 1.0f || v < 0.0f || v > 1.0f)
        return false;
    texel.compressed = u >= 0.5f;
    texel.alpha = v >= 0.5f;
    const int size = texel.compressed ? kCompressedSize : kRawSize;
    const float lu = (u * 2.0f - std::floor(u * 2.0f)) * float(size);
    const float lv = (v * 2.0f - std::floor(v * 2.0f)) * float(size);
    if (std::fabs(lu - std::round(lu)) < 0.15f || std::fabs(lv - std::round(lv)) < 0.15f)
        return false;
    texel.tx = int(std::floor(lu));
    texel.ty = int(std::floor(lv));
    return true;
}

// Checks every third pixel of the generated quad against `expected` (the
// texel a texture shows; the compressed one within its own tolerance, the
// raw one within 1), and of the placeholder quad against the placeholder;
// returns the pixels checked.
template <class Expected>
int CheckFrame(const Picture& picture, const char* frame, Expected expected, int compressedTolerance)
{
    int checked = 0;
    bool seen[2][kCompressedSize][kCompressedSize] = {};
    for (int y = 0; y < kHeight; y += 3)
        for (int x = 0; x < kWidth; x += 3)
        {
            QuadTexel texel;
            const uint8_t* pixel = picture.At(x, y);
            if (TexelAtPixel(x, y, kGeneratedX, texel))
            {
                const ColorRGBA32 c = expected(texel.compressed, texel.tx, texel.ty);
                const int want[3] = {texel.alpha ? c.a : c.r, texel.alpha ? c.a : c.g, texel.alpha ? c.a : c.b};
                const int tolerance = texel.compressed ? compressedTolerance : 1;
                for (int k = 0; k < 3; ++k)
                    EXPECT_NEAR(pixel[k], want[k], tolerance)
                        << frame << (texel.compressed ? " compressed" : " raw") << (texel.alpha ? " alpha" : " colour")
                        << " texel " << texel.tx << ", " << texel.ty << " channel " << k << " at " << x << ", " << y;
                seen[texel.compressed][texel.tx][texel.ty] = true;
                ++checked;
            }
            else if (TexelAtPixel(x, y, kPlaceholderX, texel))
            {
                // ff 00 00 ff as ARGB32: alpha 255, red 0, green 0, blue 255.
                const int want[3] = {texel.alpha ? 255 : 0, texel.alpha ? 255 : 0, 255};
                for (int k = 0; k < 3; ++k)
                    EXPECT_NEAR(pixel[k], want[k], 1) << frame << " placeholder at " << x << ", " << y;
                ++checked;
            }
        }
    // Every texel of both textures was seen.
    for (int t = 0; t < 2; ++t)
        for (int tx = 0; tx < (t ? kCompressedSize : kRawSize); ++tx)
            for (int ty = 0; ty < (t ? kCompressedSize : kRawSize); ++ty)
                EXPECT_TRUE(seen[t][tx][ty]) << frame << " texture " << t << " texel " << tx << ", " << ty;
    return checked;
}

void Play(playedframe::GameFolder& folder, Picture& first, Picture& later)
{
    ASSERT_EQ(folder.Play({}), 0) << folder.Logs();
    ASSERT_TRUE(playedframe::DecodePng(folder.Root() / "ProceduralFirst.png", first)) << folder.Logs();
    ASSERT_TRUE(playedframe::DecodePng(folder.Root() / "ProceduralLater.png", later)) << folder.Logs();
    ASSERT_EQ(first.width, kWidth);
    ASSERT_EQ(first.height, kHeight);
    fs::remove(folder.Root() / "ProceduralFirst.png");
    fs::remove(folder.Root() / "ProceduralLater.png");
}

// The cache file of an output, wherever the player's cache keeps it.
fs::path FindCacheFile(const fs::path& root, uint32_t output)
{
    const std::string name = std::to_string(output) + ".cache";
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file() && entry.path().filename() == name)
            return entry.path();
    return fs::path();
}

uint32_t Little32(const std::string& bytes, size_t at)
{
    return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 | uint32_t(uint8_t(bytes[at + 2])) << 16 |
           uint32_t(uint8_t(bytes[at + 3])) << 24;
}

// Checks a cache file's record and size as laid out by hand, and writes
// `pixels` in place of its pixel data.
void CheckAndReplaceCacheFile(const fs::path& path, int size, const std::vector<uint8_t>& expectedPixels,
                              const std::vector<uint8_t>& pixels)
{
    ASSERT_FALSE(path.empty());
    std::string bytes = playedframe::ReadFile(path);
    ASSERT_EQ(bytes.size(), 16 + pixels.size()) << path;
    EXPECT_EQ(Little32(bytes, 0), 0u) << "the pointer bytes are zero on disk";
    EXPECT_EQ(uint8_t(bytes[4]) | uint8_t(bytes[5]) << 8, size);
    EXPECT_EQ(uint8_t(bytes[6]) | uint8_t(bytes[7]) << 8, size);
    EXPECT_EQ(uint8_t(bytes[10]), 1) << "one mip level";
    EXPECT_EQ(Little32(bytes, 12), uint32_t(pixels.size()));
    if (!expectedPixels.empty())
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 16, bytes.end()), expectedPixels);
    std::memcpy(&bytes[16], pixels.data(), pixels.size());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

TEST(ProceduralFrame, GeneratedPixelsShowFromTheFirstFrameAndTheSecondRunShowsTheCache)
{
    playedframe::GameFolder folder("player_procedural_frame");
    std::ofstream(folder.Root() / "ProceduralSample.shader") << kShader;
    std::ofstream(folder.Root() / "package.txt") << kPackage;
    ASSERT_NO_FATAL_FAILURE(folder.WriteGame(kGame, {KAVIO_TEST_ENGINE_ASSEMBLY, KAVIO_TEST_LIT_FRAME_SCRIPTS},
                                             KAVIO_TEST_RUNTIME_LIBRARY, KAVIO_TEST_PLAYER,
                                             [](DataFolderDescription& description) {
                                                 description.assignMaterials = AssignRendererMaterials;
                                                 description.prepareAsset = PrepareProceduralMaterial;
                                             }));

    Picture first, later;
    ASSERT_NO_FATAL_FAILURE(Play(folder, first, later));
    auto formula = [](bool compressed, int tx, int ty) { return FormulaTexel(compressed ? 21 : 20, tx, ty); };
    EXPECT_GT(CheckFrame(first, "first run, first frame", formula, 8), 3000);
    EXPECT_GT(CheckFrame(later, "first run, fourth frame", formula, 8), 3000);
    if (HasFailure())
        ADD_FAILURE() << "the player's output and log:\n" << folder.Logs();

    // The cache is this game's, named after the player settings' company and
    // product, under the data folder of the run's own XDG_DATA_HOME.
    const fs::path rawFile = FindCacheFile(folder.Root(), 20);
    ASSERT_FALSE(rawFile.empty());
    EXPECT_EQ(rawFile.parent_path().parent_path(),
              folder.Root() / "data" / "Kavio" / "WebPlayer" / "Cache" / "Kavio Samples_Demo Game");
    EXPECT_EQ(FindCacheFile(folder.Root(), 21).parent_path(), rawFile.parent_path());

    std::vector<uint8_t> raw, inverted;
    for (int ty = 0; ty < kRawSize; ++ty)
        for (int tx = 0; tx < kRawSize; ++tx)
        {
            const ColorRGBA32 c = FormulaTexel(20, tx, ty), i = InvertedTexel(tx, ty);
            raw.insert(raw.end(), {c.r, c.g, c.b, c.a});
            inverted.insert(inverted.end(), {i.r, i.g, i.b, i.a});
        }
    ASSERT_NO_FATAL_FAILURE(CheckAndReplaceCacheFile(rawFile, kRawSize, raw, inverted));
    ASSERT_NO_FATAL_FAILURE(
        CheckAndReplaceCacheFile(FindCacheFile(folder.Root(), 21), kCompressedSize, {}, ConstantBlocks()));

    ASSERT_NO_FATAL_FAILURE(Play(folder, first, later));
    auto cached = [](bool compressed, int tx, int ty) {
        return compressed ? ConstantBlockTexel(tx, ty) : InvertedTexel(tx, ty);
    };
    EXPECT_GT(CheckFrame(first, "second run, first frame", cached, 1), 3000);
    EXPECT_GT(CheckFrame(later, "second run, fourth frame", cached, 1), 3000);
    if (HasFailure())
        ADD_FAILURE() << "the player's output and log:\n" << folder.Logs();
}
// Regression: an input a script set without asking for a rebuild was
// dropped at the next frame (the procedural system's queue step destroyed
// changes waiting for a rebuild), and read back as the old value even in the
// same frame. The value set is the value read, in that frame and later.
TEST(ProceduralFrame, AnInputSetWithoutARebuildReadsBackThenAndLater)
{
    playedframe::GameFolder folder("player_procedural_input");
    std::ofstream(folder.Root() / "ProceduralSample.shader") << kShader;
    std::ofstream(folder.Root() / "package.txt") << kPackage;
    std::string game = kGame;
    const std::string shooter = "ProceduralFrameShooter";
    for (size_t at = game.find(shooter); at != std::string::npos; at = game.find(shooter, at + 1))
        game.replace(at, shooter.size(), "ProceduralInputProbe");
    ASSERT_NO_FATAL_FAILURE(folder.WriteGame(game.c_str(), {KAVIO_TEST_ENGINE_ASSEMBLY, KAVIO_TEST_LIT_FRAME_SCRIPTS},
                                             KAVIO_TEST_RUNTIME_LIBRARY, KAVIO_TEST_PLAYER,
                                             [](DataFolderDescription& description) {
                                                 description.assignMaterials = AssignRendererMaterials;
                                                 description.prepareAsset = PrepareProceduralMaterial;
                                             }));
    ASSERT_EQ(folder.Play({}), 0) << folder.Logs();
    const std::string logs = folder.Logs();
    EXPECT_NE(logs.find("procedural probe: same frame 0.90 0.10 0.30 0.70\n"), std::string::npos) << logs;
    EXPECT_NE(logs.find("procedural probe: two frames later 0.90 0.10 0.30 0.70\n"), std::string::npos) << logs;
}
} // namespace

} // namespace procedural_frame_tests
