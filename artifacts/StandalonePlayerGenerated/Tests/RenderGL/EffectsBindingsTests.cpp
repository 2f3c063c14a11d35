// Graphics.DrawMesh, Blit and BlitMultiTap from C# over the started player on
// the desktop OpenGL device: the queued slab covers its projected pixels in
// the camera it is queued for (every camera's when queued on the scene), and
// the blits fill the 64 x 64 target with the source's colour (1, 0.5, 0),
// times (0.5, 1, 1) through the tinting material; a wrong pass and null
// materials are refused with their messages.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Camera/SceneNodeRegistry.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/OpenGL/Tests/GLTestSupport.h"
#include "Runtime/Mono/Tests/ScriptingTestSupport.h"
#include "artifacts/StandalonePlayerGenerated/BindingFrame.h"
#include "artifacts/StandalonePlayerGenerated/Tests/BindingTestHost.h"
#include "artifacts/StandalonePlayerGenerated/Tests/Render/RenderTestSupport.h"

// Everything here is this file's own: named apart from the other test files
// of the binary, which may be compiled with it in one batch.
namespace effects_bindings_tests
{

using namespace BindingTestHost;
using RenderTestSupport::Checked;
using RenderTestSupport::CountLogged;

namespace
{
const char kEffects[] = "RenderGLTests.Effects";
constexpr int kSize = 64;

std::vector<ColorRGBA32> ReadTarget()
{
    return RenderTestSupport::ReturnedColors(kEffects, "ReadTarget");
}

::testing::AssertionResult PixelIs(const std::vector<ColorRGBA32>& pixels, int x, int y, int r, int g, int b)
{
    if (pixels.size() != size_t(kSize * kSize))
        return ::testing::AssertionFailure() << "read " << pixels.size() << " pixels";
    const ColorRGBA32& p = pixels[size_t(y * kSize + x)];
    if (std::abs(int(p.r) - r) > 2 || std::abs(int(p.g) - g) > 2 || std::abs(int(p.b) - b) > 2)
        return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is (" << int(p.r) << ", "
                                             << int(p.g) << ", " << int(p.b) << "), expected (" << r << ", " << g
                                             << ", " << b << ")";
    return ::testing::AssertionSuccess();
}

class EffectsBindings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(IsStarted()) << StartError();
        ASSERT_EQ(GetGfxDevice().GetRenderer(), kGfxRendererOpenGL);
        PinMesaDriver();
    }
    void TearDown() override { GetSceneNodeRegistry().ClearIntermediateRenderers(); }
};
} // namespace

// The slab spans x -1..1, y -0.5..0.5 at depth 4; through the 90-degree eye
// that is pixels 24..40 across and 28..36 up: (32, 32) inside, (32, 40) and
// (50, 32) outside.
TEST_F(EffectsBindings, AQueuedMeshIsDrawnByTheCamerasItIsQueuedFor)
{
    struct Case
    {
        int where; // 0 the scene, 1 the eye, 2 another camera
        bool drawn;
    } cases[] = {{0, true}, {1, true}, {2, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.where);
        GetSceneNodeRegistry().ClearIntermediateRenderers();
        ASSERT_EQ(Checked(kEffects, "QueuedSlab", {c.where}), "");
        const std::vector<ColorRGBA32> pixels = ReadTarget();
        EXPECT_TRUE(PixelIs(pixels, 32, 32, 0, c.drawn ? 255 : 0, 0));
        EXPECT_TRUE(PixelIs(pixels, 32, 40, 0, 0, 0));
        EXPECT_TRUE(PixelIs(pixels, 50, 32, 0, 0, 0));
    }
}

TEST_F(EffectsBindings, BlitsFillTheTargetWithTheirMaterialsColour)
{
    struct Case
    {
        int kind;
        int r, g, b;
    } cases[] = {{0, 255, 128, 0}, {1, 128, 128, 0}, {3, 128, 128, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kind);
        ASSERT_EQ(Checked(kEffects, "BlitInto", {c.kind}), "");
        const std::vector<ColorRGBA32> pixels = ReadTarget();
        const int probes[3][2] = {{1, 1}, {32, 32}, {62, 62}};
        for (const auto& p : probes)
            EXPECT_TRUE(PixelIs(pixels, p[0], p[1], c.r, c.g, c.b));
    }
    ScopedLogRecorder log;
    ASSERT_EQ(Checked(kEffects, "BlitInto", {2}), "");
    EXPECT_EQ(CountLogged(log, "Invalid pass number for Graphics.Blit"), 1);
    EXPECT_TRUE(PixelIs(ReadTarget(), 32, 32, 0, 0, 0)) << "a wrong pass draws nothing";
}

TEST_F(EffectsBindings, NullMaterialsAreRefusedWithTheirMessages)
{
    ScopedLogRecorder log;
    EXPECT_EQ(Checked(kEffects, "NullMaterials"), "");
    EXPECT_EQ(CountLogged(log, "Graphics.Blit: material is null"), 1);
    EXPECT_EQ(CountLogged(log, "Graphics.BlitMultiTap: material is null"), 1);
    EXPECT_EQ(GetSceneNodeRegistry().GetIntermediateRenderers().Size(), 1u) << "the null mesh is queued";
}

} // namespace effects_bindings_tests
