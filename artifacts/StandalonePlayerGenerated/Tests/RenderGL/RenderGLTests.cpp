// Frames drawn by scripts over the started player on the desktop OpenGL
// device (Mesa's llvmpipe, headless): a camera renders into a 64 x 64 render
// texture, the script's OnPostRender draws, the frame comes back through
// Texture2D.ReadPixels, and every pixel is checked against the rectangle the
// test computes from the geometry and the projection. Edges are the pixels
// whose centres lie within one pixel of a computed border; they are not
// checked.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/OpenGL/GLEntryPoints.h"
#include "Runtime/GfxDevice/OpenGL/Tests/GLTestSupport.h"
#include "Runtime/Interfaces/RenderTextureInterface.h"
#include "Runtime/Mono/Tests/ScriptingTestSupport.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "artifacts/StandalonePlayerGenerated/BindingFrame.h"
#include "artifacts/StandalonePlayerGenerated/Tests/BindingTestHost.h"
#include "artifacts/StandalonePlayerGenerated/Tests/Render/RenderTestSupport.h"

using namespace BindingTestHost;
using RenderTestSupport::Checked;
using RenderTestSupport::CountLogged;

namespace
{
const char kFrames[] = "RenderGLTests.Frames";
constexpr int kSize = 64;
// Flat colours on an 8-bit target: exact but for the rasteriser's rounding.
constexpr int kTolerance = 1;

// A rectangle in pixels: [x0, x1) x [y0, y1), rows counted from the bottom.
struct PixelRect
{
    float x0, y0, x1, y1;
};

std::vector<ColorRGBA32> ReadBack()
{
    return RenderTestSupport::ReturnedColors(kFrames, "ReadBack");
}

// Inside the rectangle the colour, outside the clear colour (black), each
// pixel judged by its centre with a one-pixel band along the border left out.
::testing::AssertionResult CoversExactly(const std::vector<ColorRGBA32>& pixels, const PixelRect& rect,
                                         const ColorRGBA32& color)
{
    if (pixels.size() != size_t(kSize * kSize))
        return ::testing::AssertionFailure() << "read " << pixels.size() << " pixels";
    int inside = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
        {
            const float cx = x + 0.5f, cy = y + 0.5f;
            const bool in = cx > rect.x0 + 1 && cx < rect.x1 - 1 && cy > rect.y0 + 1 && cy < rect.y1 - 1;
            const bool out = cx < rect.x0 - 1 || cx > rect.x1 + 1 || cy < rect.y0 - 1 || cy > rect.y1 + 1;
            if (!in && !out)
                continue;
            const ColorRGBA32 want = in ? color : ColorRGBA32(0, 0, 0, 255);
            const ColorRGBA32& got = pixels[size_t(y * kSize + x)];
            for (int c = 0; c < 3; ++c)
                if (std::abs(int(got[c]) - int(want[c])) > kTolerance)
                    return ::testing::AssertionFailure()
                           << "pixel (" << x << ", " << y << ") is (" << int(got.r) << ", " << int(got.g) << ", "
                           << int(got.b) << "), expected (" << int(want.r) << ", " << int(want.g) << ", "
                           << int(want.b) << ")";
            inside += in;
        }
    return inside > 0 ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "no pixel inside";
}

class RenderGLBindings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(IsStarted()) << StartError();
        ASSERT_EQ(GetGfxDevice().GetRenderer(), kGfxRendererOpenGL);
        PinMesaDriver();
    }
};
} // namespace

// GL.LoadOrtho maps the unit square onto the target: the quad's corners
// (0.25, 0.25) and (0.75, 0.5) land on pixels 16 and 48 across, 16 and 32 up.
TEST_F(RenderGLBindings, AQuadDrawnWithGLInOnPostRenderCoversWhereItsCoordinatesPutIt)
{
    ASSERT_EQ(Checked(kFrames, "QuadScene"), "");
    EXPECT_TRUE(CoversExactly(ReadBack(), PixelRect{0.25f * kSize, 0.25f * kSize, 0.75f * kSize, 0.5f * kSize},
                              ColorRGBA32(255, 0, 0, 255)));
}

// Graphics.DrawTexture under GL.LoadPixelMatrix(0, 64, 64, 0): the rectangle
// (8, 16, 32, 16), rows counted from the top, covers pixels 8..40 across and
// 32..48 up. The GUI texture shader doubles texture x the default half-grey
// tint, so the opaque blue texels show as they are. A null texture draws
// nothing and says so.
TEST_F(RenderGLBindings, ATextureDrawnAtOnceCoversItsPixelRectangle)
{
    ASSERT_EQ(Checked(kFrames, "TextureScene"), "");
    EXPECT_TRUE(CoversExactly(ReadBack(), PixelRect{8, 32, 40, 48}, ColorRGBA32(0, 0, 255, 255)));
    ScopedLogRecorder log;
    EXPECT_EQ(Checked(kFrames, "DrawNullTexture"), "");
    EXPECT_EQ(CountLogged(log, "DrawGUITexture: texture is null"), 1);
}

// With a 90-degree field of view and aspect 1 a point (x, y, z) lands at
// (x / z, y / z) in normalized coordinates: the slab's corners (+-1, +-0.5)
// at depth 4 give +-0.25 and +-0.125, that is pixels 24..40 and 28..36.
TEST_F(RenderGLBindings, AMeshBuiltInCSharpAndDrawnAtOnceCoversItsProjectedPixels)
{
    ASSERT_EQ(Checked(kFrames, "MeshScene", {1}), "");
    const auto toPixel = [](float ndc) { return (ndc * 0.5f + 0.5f) * kSize; };
    EXPECT_TRUE(CoversExactly(ReadBack(), PixelRect{toPixel(-0.25f), toPixel(-0.125f), toPixel(0.25f), toPixel(0.125f)},
                              ColorRGBA32(0, 255, 0, 255)));
}

TEST_F(RenderGLBindings, RenderTexturesAreMadeBoundAndReleasedAndTheMatricesComeBack)
{
    EXPECT_EQ(Checked(kFrames, "RenderTextureFacts"), "");
    EXPECT_EQ(Checked("RenderTests.DrawChecks", "MatricesRestored"), "");
}

// The script's cube renders answer true and fill the faces its mask names
// (the faces' pixels and orientation are the camera's own tests'). The
// Cubemap's faces come through a temporary render texture: the pool the
// player's start-up installs is installed for this test only.
TEST_F(RenderGLBindings, CameraRenderToCubemapRendersTheMaskedFaces)
{
    InstallRenderBufferManagerInterface();
    EXPECT_EQ(Checked(kFrames, "CubemapRenders"), "");
    GetRenderBufferManager().Cleanup();
    SetRenderTextureInterface(nullptr);
}

// This device has no compute: the flag says so and a dispatch only logs.
TEST_F(RenderGLBindings, TheDeviceFactsAreTheDriversAndComputeIsAbsent)
{
    EXPECT_FALSE(CallStatic(kFrames, "SupportsCompute").Bool());
    Object* shader = Object::Produce(ClassID::ComputeShader, 0, kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(shader, nullptr);
    shader->Reset();
    shader->AwakeAfterLoad(AwakeFromLoadMode::kInstantiateOrCreate);
    {
        ScopedLogRecorder log;
        EXPECT_EQ(CallStatic(kFrames, "Dispatch", {Scripting::ScriptingWrapperFor(shader)}).Int(), -1);
        EXPECT_EQ(CountLogged(log, "Platform does not support compute shaders"), 1);
    }
    Object::Delete(shader);
    const char* renderer = reinterpret_cast<const char*>(gGL.GetString(GL_RENDERER));
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(CallStatic(kFrames, "DeviceName").text, renderer);
}

// The warm-up draws the loaded shaders' variants once on this device (its
// own tests read its report); the keywords are as they were afterwards.
TEST_F(RenderGLBindings, WarmupRunsOnTheDeviceAndKeepsTheKeywords)
{
    const uint64_t keywords = GetGlobalShaderKeywordSet().GetMask();
    const CallResult result = CallStatic("RenderTests.MaterialChecks", "Warmup");
    EXPECT_FALSE(result.Threw()) << result.exceptionMessage;
    EXPECT_EQ(GetGlobalShaderKeywordSet().GetMask(), keywords);
}
