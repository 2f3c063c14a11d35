// Camera rendering over the logging device and a recording render loop: the
// re-entry guards, the clear flags, the built-in values computed by hand,
// the target and viewport, and the device view helpers.

#include <cmath>

#include <cstring>

#include "Runtime/Camera/DeviceViewHelpers.h"
#include "Runtime/Core/GameObjects/ObjectDestruction.h"
#include "Runtime/Camera/Tests/CameraTestFixture.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Tests/LoggingGfxDevice.h"
#include "Runtime/Interfaces/RenderLoopInterface.h"
#include "Runtime/Interfaces/ScreenManagerInterface.h"

namespace cameratest
{
namespace
{
// Records the cameras it draws and may run a hook inside the loop.
class RecordingRenderLoops : public RenderLoopInterface
{
public:
    // No real loop object exists: the handle is the camera's own address in disguise, and
    // DoRenderLoop casts it back. Nothing may use it as an actual CameraRenderLoop.
    CameraRenderLoop* CreateCameraRenderLoop(Camera& camera) override
    {
        return reinterpret_cast<CameraRenderLoop*>(&camera);
    }
    void DoRenderLoop(CameraRenderLoop& loop, int, CullingOutput&, bool) override
    {
        Camera& camera = reinterpret_cast<Camera&>(loop);
        drawn.push_back(&camera);
        // The hook runs after the camera has been recorded, so a nested draw would show up as a
        // further entry.
        if (inside)
            inside(camera);
    }
    std::vector<Camera*> drawn;
    std::function<void(Camera&)> inside;
};

// Gives rectangle flipping a fixed height of 600 to work with.
class ScreenOf600 : public ScreenManagerInterface
{
public:
    int GetHeight() const override { return 600; }
};

// Compares the 16 floats bit for bit, so even 0 and -0 differ; it suits values that were copied
// rather than recomputed.
bool SameMatrix(const Matrix4x4f& a, const Matrix4x4f& b) { return std::memcmp(a.GetPtr(), b.GetPtr(), 64) == 0; }

} // namespace

// Puts a logging device and the recording loops beneath the camera fixture, so that tests can read
// back which device calls a camera made.
class CameraRenderTest : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        // The capabilities are global, so they are reset here and the test starts from known
        // values whatever ran before.
        gGraphicsCaps = GraphicsCaps();
        gGraphicsCaps.hasNonFullscreenClear = true;
        gGraphicsCaps.shaderCaps = 30;
        m_Device = KAVIO_NEW(LoggingGfxDevice, kMemGfxDevice, kGfxRendererOpenGL);
        SetGfxDevice(m_Device);
        SetRenderLoopInterface(&m_Loops);
    }
    void TearDown() override
    {
        // The loops are a member of this fixture and a screen manager may be a local of the test
        // body, so both global pointers are cleared before they can dangle. The device goes last,
        // after the base fixture's teardown.
        SetRenderLoopInterface(nullptr);
        SetScreenManagerInterface(nullptr);
        CameraTest::TearDown();
        DestroyGfxDevice();
    }
    static void AddPreCullListener(Camera& camera)
    {
        // The probe component shares the camera's game object, and its static OnPreCull hook is
        // how a test runs code in the middle of a cull.
        std::string error;
        AddComponentUnchecked(ProbeRenderer::kProbeClassID, camera.GetGameObject(), nullptr, &error);
    }
    int Count(const std::string& prefix) const
    {
        int n = 0;
        for (const std::string& line : m_Device->GetLog())
            n += line.rfind(prefix, 0) == 0;
        return n;
    }
    std::vector<std::string> Lines(const std::string& prefix) const
    {
        std::vector<std::string> out;
        for (const std::string& line : m_Device->GetLog())
            if (line.rfind(prefix, 0) == 0)
                out.push_back(line);
        return out;
    }

    LoggingGfxDevice* m_Device = nullptr;
    RecordingRenderLoops m_Loops;
};

// Culls a camera from inside its own pre-cull callback. The nested call must fail with a logged
// error and leave its output unculled while the outer call completes, and only the outer output
// may then reach the render loop.
TEST_F(CameraRenderTest, CullingFromItsOwnPreCullIsRefusedAndTheUnculledOutputDrawsNothing)
{
    Camera& camera = NewCamera();
    AddPreCullListener(camera);
    CullingOutput inner;
    bool innerResult = true;
    int calls = 0;
    ProbeRenderer::OnPreCull() = [&](ProbeRenderer&) {
        // Only the first callback nests, so a missing guard would show up as a second call instead
        // of endless recursion.
        if (calls++ == 0)
            innerResult = camera.CullForFrame(inner);
    };
    CullingOutput outer;
    EXPECT_TRUE(camera.CullForFrame(outer));
    EXPECT_FALSE(innerResult);
    EXPECT_FALSE(inner.isCulled);
    EXPECT_TRUE(outer.isCulled);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(Logged("Recursive culling with the same camera is not possible."), 1u);

    // The refused output is rendered first, so the empty list proves that it drew nothing before
    // the valid one adds its single entry.
    camera.Render(inner, kRenderFlagSetRenderTarget);
    EXPECT_TRUE(m_Loops.drawn.empty());
    camera.Render(outer, kRenderFlagSetRenderTarget);
    ASSERT_EQ(m_Loops.drawn.size(), 1u);
    EXPECT_EQ(m_Loops.drawn[0], &camera);
    EXPECT_FALSE(camera.IsRendering());
}

TEST_F(CameraRenderTest, RenderingWhileRenderingWarnsAndDrawsOnce)
{
    Camera& camera = NewCamera();
    CullingOutput output;
    ASSERT_TRUE(camera.CullForFrame(output));
    // The hook renders the same camera again from within its loop. The guard has to stop this
    // before the loop is entered, or the hook would call itself without end.
    m_Loops.inside = [&](Camera& c) { c.Render(output, 0); };
    camera.Render(output, kRenderFlagSetRenderTarget);
    EXPECT_EQ(m_Loops.drawn.size(), 1u);
    EXPECT_EQ(Logged("Attempting to render from a camera that is currently rendering. Create a copy of the camera "
                     "(Camear.CopyFrom) if you wish to do this."),
              1u);
}

TEST_F(CameraRenderTest, ADisabledCameraIsNotCulledForTheFrameButIsForAScriptRender)
{
    Camera& camera = NewCamera();
    camera.SetEnabled(false);
    CullingOutput frame, script;
    // The frame cull takes the enabled state into account, whereas the direct cull further down
    // succeeds on the same disabled camera.
    EXPECT_FALSE(camera.CullForFrame(frame));
    EXPECT_FALSE(frame.isCulled);
    EXPECT_TRUE(camera.Cull(nullptr, "", script));
    EXPECT_TRUE(script.isCulled);
}

TEST_F(CameraRenderTest, ClearFlagsChooseWhatIsCleared)
{
    // The expected values are bit masks: 1 is colour and 6 is depth with stencil, so 7 clears all
    // three. The last case asks for colour alone and must get 1 even though the camera clears to a
    // solid colour.
    struct Case
    {
        int clearFlags;
        bool colorOnly;
        int expectedFlags; // 0: nothing cleared
    } cases[] = {
        {kCameraClearSkybox, false, 7}, // no skybox material: colour, depth and stencil
        {kCameraClearSolidColor, false, 7},
        {kCameraClearDepth, false, 6},
        {kCameraClearNothing, false, 0},
        {kCameraClearSolidColor, true, 1},
    };
    Camera& camera = NewCamera();
    camera.SetBackgroundColor(ColorRGBA(0.25f, 0.5f, 0.75f, 1.0f));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.clearFlags);
        camera.SetClearFlags(c.clearFlags);
        // Emptying the log for each case keeps an earlier clear from being counted again.
        m_Device->ClearLog();
        if (c.colorOnly)
            camera.ClearNoSkybox(true);
        else
            camera.Clear();
        const std::vector<std::string> clears = Lines("Clear ");
        if (c.expectedFlags == 0)
        {
            EXPECT_TRUE(clears.empty());
            // When nothing is to be cleared, not even the scissor rectangle may be touched.
            EXPECT_EQ(Count("SetScissorRect"), 0);
            continue;
        }
        ASSERT_EQ(clears.size(), 1u);
        // Eight characters cover the word, a space, one digit and the space after it, so the flag
        // is compared as a whole number.
        EXPECT_EQ(clears[0].substr(0, 8), "Clear " + std::to_string(c.expectedFlags) + " ");
        EXPECT_NE(clears[0].find("0.25 0.5 0.75 1"), std::string::npos) << clears[0];
        // The camera's pixel rectangle: the registry's 640 x 480 window at
        // (10, 20); the desktop OpenGL device keeps the bottom-left origin.
        EXPECT_EQ(Lines("SetScissorRect"), std::vector<std::string> {"SetScissorRect 10 20 640 480"});
    }
}

TEST_F(CameraRenderTest, TheSetUpPublishesTheCameraValues)
{
    Camera& camera = NewCamera(Vector3f(1.0f, 2.0f, 3.0f));
    camera.SetNear(0.5f);
    camera.SetFar(100.0f);
    // Half of the 640 pixel window width makes the 320 x 480 target that the values below are
    // worked out from.
    camera.SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 0.5f, 1.0f));
    camera.SetupRender(kRenderFlagSetRenderTarget);

    const BuiltinShaderParamValues& values = m_Device->GetBuiltinParamValues();
    const Vector4f& position = values.GetVectorParam(kShaderVecWorldSpaceCameraPos);
    EXPECT_EQ(position, Vector4f(1.0f, 2.0f, 3.0f, 0.0f));
    const Vector4f& projection = values.GetVectorParam(kShaderVecProjectionParams);
    // The last three terms are near, far and 1 / far: 0.5, 100 and 0.01.
    EXPECT_EQ(projection, Vector4f(1.0f, 0.5f, 100.0f, 0.01f));
    // 320 x 480: (w, h, 1 + 1/w, 1 + 1/h).
    const Vector4f& screen = values.GetVectorParam(kShaderVecScreenParams);
    EXPECT_FLOAT_EQ(screen.x, 320.0f);
    EXPECT_FLOAT_EQ(screen.y, 480.0f);
    // 1 + 1 / 320 = 1.003125; the height's term has no short decimal form and is therefore written
    // as a sum.
    EXPECT_FLOAT_EQ(screen.z, 1.003125f);
    EXPECT_FLOAT_EQ(screen.w, 1.0f + 1.0f / 480.0f);
    // far / near = 200: (1 - 200, 200, -199 / 100, 200 / 100).
    const Vector4f& z = values.GetVectorParam(kShaderVecZBufferParams);
    EXPECT_FLOAT_EQ(z.x, -199.0f);
    EXPECT_FLOAT_EQ(z.y, 200.0f);
    EXPECT_FLOAT_EQ(z.z, -1.99f);
    EXPECT_FLOAT_EQ(z.w, 2.0f);
    // The viewport is the pixel rectangle, the window's offset included.
    EXPECT_EQ(Lines("SetViewport"), std::vector<std::string> {"SetViewport 10 20 320 480"});
    // The view the device was given is the camera's.
    EXPECT_TRUE(SameMatrix(Matrix4x4f(m_Device->GetViewMatrix()), camera.GetWorldToCameraMatrix()));
}

TEST_F(CameraRenderTest, FlippingARectangleToATopLeftOrigin)
{
    // This object lives on the test's stack, and the fixture's teardown clears the global pointer
    // to it.
    ScreenOf600 screen;
    SetScreenManagerInterface(&screen);
    // A flipped projection on the bottom-left device flips rectangles.
    m_Device->SetProjectionFlipped(true);
    struct Case
    {
        RectInt in, out;
    } cases[] = {
        {RectInt(0, 0, 800, 100), RectInt(0, 500, 800, 100)},
        // Reaching 50 pixels above the top edge: y clamped, height reduced.
        {RectInt(5, 550, 10, 100), RectInt(5, 0, 10, 50)},
    };
    for (const Case& c : cases)
    {
        RectInt r = c.in;
        // The new y is 600 - y - height. The first case gives 600 - 0 - 100 = 500; the second
        // gives 600 - 550 - 100 = -50, which becomes 0 with those 50 pixels taken off the height.
        FlipRectToDeviceOrigin(*m_Device, r);
        EXPECT_EQ(r, c.out);
    }
    // SetViewportFromRect rounds each edge on its own before the flip:
    // (10, 21, 100, 50) -> y = 600 - 21 - 50.
    m_Device->ClearLog();
    // The far edges are 10.4 + 99.6 = 110 and 20.5 + 50.2 = 70.7, rounded to 110 and 71. Less the
    // rounded near edges 10 and 21 this leaves 100 x 50, and y becomes 529.
    SetViewportFromRect(Rectf(10.4f, 20.5f, 99.6f, 50.2f));
    EXPECT_EQ(Lines("SetViewport"), std::vector<std::string> {"SetViewport 10 529 100 50"});
}

// The saved state identifies its camera by instance ID, so restoring after the camera's
// destruction must yield no current camera instead of a dangling one. The viewport and view matrix
// must come back all the same.
TEST_F(CameraRenderTest, RestoringTheRenderStateAfterItsCameraWasDestroyed)
{
    Camera& camera = NewCamera();
    m_Registry.SetCurrentCamera(&camera);
    m_Device->SetViewport(1, 2, 30, 40);
    Matrix4x4f view;
    view.SetTranslate(Vector3f(4.0f, 5.0f, 6.0f));
    m_Device->SetViewMatrix(view.GetPtr());
    CameraRenderState saved;
    SaveCameraRenderState(saved);
    EXPECT_EQ(saved.cameraID, camera.GetInstanceID());

    DestroyGameObjectHierarchy(camera.GetGameObject());
    // Disturbs the viewport, so that the values read back later can only come from the restore.
    m_Device->SetViewport(0, 0, 1, 1);
    m_Device->ClearLog();
    RestoreCameraRenderState(saved);
    EXPECT_EQ(m_Registry.GetCurrentCamera(), nullptr);
    int viewport[4];
    m_Device->GetViewport(viewport);
    EXPECT_EQ(RectInt(viewport[0], viewport[1], viewport[2], viewport[3]), RectInt(1, 2, 30, 40));
    EXPECT_TRUE(SameMatrix(Matrix4x4f(m_Device->GetViewMatrix()), view));
}

TEST_F(CameraRenderTest, PixelMatricesShiftByHalfATexelOnlyOnDevicesThatNeedIt)
{
    Matrix4x4f plain;
    LoadPixelMatrixForRect(Rectf(0.0f, 0.0f, 200.0f, 100.0f), *m_Device, true, false);
    // The matrix is copied out of the device, which is destroyed further down.
    plain = Matrix4x4f(m_Device->GetProjectionMatrix());
    // 2 / 200 and 2 / 100 scale, -1 translation: no shift on OpenGL.
    EXPECT_FLOAT_EQ(plain.Get(0, 0), 0.01f);
    EXPECT_FLOAT_EQ(plain.Get(0, 3), -1.0f);
    EXPECT_FLOAT_EQ(plain.Get(1, 3), -1.0f);

    // The fixture's device is swapped for one that reports a half-texel offset; m_Device has to
    // follow, since teardown and the calls below work on the current device.
    DestroyGfxDevice();
    m_Device = KAVIO_NEW(LoggingGfxDevice, kMemGfxDevice, kGfxRendererD3D9);
    SetGfxDevice(m_Device);
    ASSERT_TRUE(m_Device->UsesHalfTexelOffset());
    LoadPixelMatrixForRect(Rectf(0.0f, 0.0f, 200.0f, 100.0f), *m_Device, true, false);
    const Matrix4x4f shifted(m_Device->GetProjectionMatrix());
    // The back buffer: hx = hy = -0.5, translation -= scale x h.
    EXPECT_FLOAT_EQ(shifted.Get(0, 3), -1.0f + 0.01f * 0.5f);
    EXPECT_FLOAT_EQ(shifted.Get(1, 3), -1.0f + 0.02f * 0.5f);
}
} // namespace cameratest
