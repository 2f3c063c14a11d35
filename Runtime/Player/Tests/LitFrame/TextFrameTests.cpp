// A TextMesh as a shipped game shows it: a scene made by the data-folder
// writer (a camera at the origin looking down +z, a game object with a
// MeshRenderer and a TextMesh "Hello" anchored upper left at character size
// 1, drawn with the built-in font "Arial.ttf" and its material), played by
// the player executable on llvmpipe. The text lies at z = 24 sqrt(3), where
// the camera's 60-degree view of 480 pixels makes one world unit ten
// pixels: with the font's pixel scale 0.1 one texel of the font texture
// covers one pixel. The test lays "Hello" out itself from FreeType's metrics
// of the same file (DejaVu Sans at the built-in size, unhinted as rendering
// mode 0 asks): the pen advances by the rounded advances, each glyph sits
// at its bearings below the ascent, and it renders each glyph's coverage
// with FreeType. Every pixel of the text's box and a margin around it is
// then the background blended towards white by that coverage (sampled as
// the texture's bilinear filter samples it at the pixel's centre), within
// 2 of 255, and the played folder's TextMesh, loaded here, spans the
// layout's advance and line.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Interfaces/BuiltinResourcesInterface.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/RenderersOwner.h"
#include "Runtime/Player/Tests/LitFrame/PlayedFrame.h"
#include "Runtime/Serialize/Loading/BuiltinResourceManager.h"
#include "Runtime/Serialize/Loading/LoadingClassStartup.h"
#include "Runtime/Serialize/Loading/PersistentManager.h"
#include "Runtime/Shaders/ShaderClasses.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextClasses.h"
#include "Runtime/Text/TextMesh.h"
#include "Runtime/Text/Tests/FreeTypeLayout.h"
#include "Runtime/Textures/Texture.h"
#include "Tools/DataFolderWriter/Tests/WrittenFolderTest.h"

// Everything here is this file's own: named apart from the other test files
// of the binary, which may be compiled with it in one batch.
namespace text_frame_tests
{

namespace
{
using playedframe::Picture;
using namespace freetypelayout;

const int kWidth = 640, kHeight = 480;
const float kFov = 60.0f;                 // the Camera's default
const int kBackground[3] = {49, 77, 121}; // the Camera's default background
const float kPixelScale = 0.1f;           // the built-in font's world units per pixel
// The text's origin (its upper left corner) in the world.
const float kTextX = -10.0f, kTextY = 10.0f, kTextZ = 41.5692194f;

const char* const kGame = R"(screen 640 480
assembly LitFrame.dll
script LitFrameShooter LitFrame.dll

scene mainData Assets/Scenes/Hello.scene
object Shooter
  behaviour LitFrameShooter
object Camera
  component Camera
object Hello position -10 10 41.5692194
  component MeshRenderer
  textmesh Hello anchor 0 charactersize 1
)";

// The layout point seen through the centre of window pixel (x, y from the
// bottom) on the text's plane.
void LayoutPointAtPixel(int x, int y, float& lx, float& ly)
{
    const float f = 1.0f / std::tan(kFov * 0.5f * 3.14159265f / 180.0f);
    const float aspect = float(kWidth) / float(kHeight);
    const float wx = ((float(x) + 0.5f) / float(kWidth) * 2.0f - 1.0f) * aspect / f * kTextZ;
    const float wy = ((float(y) + 0.5f) / float(kHeight) * 2.0f - 1.0f) / f * kTextZ;
    lx = (wx - kTextX) / kPixelScale;
    ly = (kTextY - wy) / kPixelScale;
}

// The TextMesh of the played data folder, loaded in this process with the
// folder's own built-in resources as the player loads them, and its mesh
// built from the loaded fields (a component loaded alone, outside a level,
// belongs to no active game object and builds nothing on awake): upper left
// at character size 1, the mesh spans, in world units of the pixel scale,
// the pen's advance over the text to the right of the origin and one line
// below it.
void ExpectTheWrittenMeshToSpanTheLayout(const std::string& data, const Layout& layout)
{
    ResetEngineStateForTests();
    struct Startup : LoadingClassStartup
    {
        void RegisterClassOwners() override
        {
            LoadingClassStartup::RegisterClassOwners();
            RegisterTextureClasses();
            RegisterMeshClass();
            RegisterRendererClasses();
            RegisterShaderClasses();
            RegisterTextClasses();
        }
    } startup;
    RunClassStartup(startup);
    GetGraphicsCaps().maxTextureSize = 4096;
    CreatePersistentObjectManager();
    GetPersistentObjectManager()->SetBaseFolder(data);
    GetPersistentObjectManager()->SetPathRemap("library/kavio default resources",
                                               data + "/Resources/kavio default resources");
    GetBuiltinResourceRegistry().InitializeResources();
    SetBuiltinResourcesInterface(&GetBuiltinResourceRegistry());

    const std::vector<TextMesh*> texts = LoadedObjectsOf<TextMesh>(data, "mainData");
    ASSERT_EQ(texts.size(), 1u);
    ASSERT_NE(texts[0]->GetFont(), nullptr);
    EXPECT_STREQ(texts[0]->GetFont()->GetName(), "Arial.ttf");
    texts[0]->UpdateMesh();
    const AABB& bounds = texts[0]->GetMesh()->GetBounds();
    EXPECT_NEAR(bounds.GetMin().x, 0.0f, 1e-4f);
    EXPECT_NEAR(bounds.GetMax().x, kPixelScale * layout.width, 1e-4f);
    EXPECT_NEAR(bounds.GetMin().y, -kPixelScale * layout.height, 1e-4f);
    EXPECT_NEAR(bounds.GetMax().y, 0.0f, 1e-4f);

    SetBuiltinResourcesInterface(nullptr);
    ResetEngineStateForTests();
}

TEST(TextFrame, PlayedByThePlayerHelloShowsFreeTypesGlyphsAtTheLayoutsPositions)
{
    Layout layout;
    ASSERT_TRUE(LayOut("Hello", layout));
    ASSERT_EQ(layout.glyphs.size(), 5u);

    playedframe::GameFolder game("player_text_frame");
    ASSERT_NO_FATAL_FAILURE(game.WriteGame(kGame, {KAVIO_TEST_ENGINE_ASSEMBLY, KAVIO_TEST_LIT_FRAME_SCRIPTS},
                                           KAVIO_TEST_RUNTIME_LIBRARY, KAVIO_TEST_PLAYER, [](DataFolderDescription&) {}));
    ASSERT_EQ(game.Play({}), 0) << game.Logs();
    Picture picture;
    ASSERT_TRUE(playedframe::DecodePng(game.Root() / "LitFrame.png", picture)) << game.Logs();
    ASSERT_EQ(picture.width, kWidth);
    ASSERT_EQ(picture.height, kHeight);
    ASSERT_NO_FATAL_FAILURE(ExpectTheWrittenMeshToSpanTheLayout((game.Root() / "Data").string(), layout));

    // The text's box in window pixels (its top left at 220, 340 from the
    // bottom left), with a margin of 4 pixels that must stay background.
    const int left = 220 - 4, right = 220 + int(std::ceil(layout.width)) + 4;
    const int top = 340 + 4, bottom = 340 - int(std::ceil(layout.height)) - 4;
    int mismatches = 0, inked = 0;
    for (int y = bottom; y < top; ++y)
        for (int x = left; x < right; ++x)
        {
            float lx, ly;
            LayoutPointAtPixel(x, y, lx, ly);
            float expected[3] = {float(kBackground[0]), float(kBackground[1]), float(kBackground[2])};
            for (const PlacedGlyph& glyph : layout.glyphs)
            {
                const float a = glyph.Sample(lx, ly) / 255.0f;
                for (float& channel : expected)
                    channel = channel * (1 - a) + 255.0f * a;
            }
            inked += expected[0] > float(kBackground[0]) + 64 ? 1 : 0;
            const uint8_t* pixel = picture.At(x, y);
            for (int c = 0; c < 3; ++c)
                if (std::fabs(float(pixel[c]) - expected[c]) > 2.0f && ++mismatches <= 10)
                    ADD_FAILURE() << "pixel " << x << ", " << y << " channel " << c << ": " << int(pixel[c])
                                  << " against " << expected[c];
        }
    EXPECT_EQ(mismatches, 0);
    EXPECT_GT(inked, 60); // the glyphs are there, not only the background
    if (HasFailure())
        ADD_FAILURE() << "the player's output and log:\n" << game.Logs();
}
} // namespace

} // namespace text_frame_tests
