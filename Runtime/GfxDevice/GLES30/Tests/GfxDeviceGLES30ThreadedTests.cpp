// The OpenGL ES 3.0 device behind the threaded recording client on Mesa:
// the device is made through its creator on the render thread's side, the
// unlit, lit and fogged scenes drawn through the client read back as the
// device alone draws them with the same counted driver calls, and the context borrowed by the main thread
// (nested) goes back to the render thread, which draws on.

#include "Runtime/GfxDevice/GLES30/Tests/GLES30DeviceSupport.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/SheetPropertyAccess.h"

namespace
{
class GLES30ThreadedTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetEngineStateForTests();
        GfxLog::Listen();
        InitializeShaderPropertyGlobals();
        InstallSheetPropertyAccess();
        RegisterGfxDeviceGLES30();
        InstallGfxDeviceClient();
    }
    void TearDown() override
    {
        Destroy();
        SetGpuProgramPropertyAccess(nullptr);
        CleanupShaderPropertyGlobals();
        CloseLogFile();
        std::remove(GfxLog::Path().c_str());
        ResetEngineStateForTests();
    }

    GfxDevice* Make(bool threaded)
    {
        GfxDevice* device = threaded ? CreateGfxDeviceClient(kGfxRendererOpenGLES30, kGfxCreateThreaded)
                                     : CreateGfxDeviceWithFlags(kGfxRendererOpenGLES30, kGfxCreateDirect);
        if (!device)
            return nullptr;
        SetGfxDevice(device);
        PinMesaDriverForTests();
        m_Client = threaded ? static_cast<GfxDeviceClient*>(device) : nullptr;
        m_Device = device;
        return device;
    }
    void Destroy()
    {
        if (!m_Device)
            return;
        // Behind the render thread the context comes back to this thread
        // before the device goes.
        if (m_Client)
            m_Client->AcquireContextOwnership();
        DestroyGfxDevice();
        m_Device = nullptr;
        m_Client = nullptr;
    }
    // The frame, and the driver calls it made (draws, program and buffer
    // binds, buffer uploads) counted on whichever thread makes them.
    struct Counted
    {
        FrameGLES30 frame;
        int draws = 0, programs = 0, buffers = 0, uploads = 0;
    };
    static Counted DrawCounted(GfxDevice& device, SceneGLES30::Kind kind)
    {
        KAVIO_COUNT_GLES_CALLS(draws, gGLES, DrawElements);
        KAVIO_COUNT_GLES_CALLS(programs, gGLES, UseProgram);
        KAVIO_COUNT_GLES_CALLS(buffers, gGLES, BindBuffer);
        KAVIO_COUNT_GLES_CALLS(uploads, gGLES, BufferData);
        Counted counted;
        counted.frame = DrawScene(device, kind);
        counted.draws = draws.Calls(), counted.programs = programs.Calls();
        counted.buffers = buffers.Calls(), counted.uploads = uploads.Calls();
        return counted;
    }
    static FrameGLES30 DrawScene(GfxDevice& device, SceneGLES30::Kind kind)
    {
        device.BeginFrame();
        SceneGLES30::Draw(device, kind);
        FrameGLES30 frame = CaptureFrameGLES30(device);
        device.EndFrame();
        return frame;
    }

    GfxDevice* m_Device = nullptr;
    GfxDeviceClient* m_Client = nullptr;
};

int WorstDifference(const FrameGLES30& a, const FrameGLES30& b)
{
    int worst = 0;
    for (size_t i = 0; i < a.rgba.size() && i < b.rgba.size(); ++i)
        worst = std::max(worst, std::abs(int(a.rgba[i]) - int(b.rgba[i])));
    return worst;
}

const SceneGLES30::Kind kKinds[] = {SceneGLES30::kUnlit, SceneGLES30::kLit, SceneGLES30::kFogged};
} // namespace

TEST_F(GLES30ThreadedTest, TheScenesDrawnThroughTheRenderThreadMatchTheDeviceAlone)
{
    GfxDevice* direct = Make(false);
    ASSERT_NE(direct, nullptr) << LogWithoutLoaderLines();
    std::vector<Counted> alone;
    for (SceneGLES30::Kind kind : kKinds)
    {
        alone.push_back(DrawCounted(*direct, kind));
        SceneGLES30::Expect(alone.back().frame, kind);
        EXPECT_GT(alone.back().draws, 0);
    }
    Destroy();

    GfxDevice* client = Make(true);
    ASSERT_NE(client, nullptr) << LogWithoutLoaderLines();
    ASSERT_TRUE(m_Client->IsThreaded());
    for (size_t i = 0; i < alone.size(); ++i)
    {
        const Counted counted = DrawCounted(*client, kKinds[i]);
        SceneGLES30::Expect(counted.frame, kKinds[i]);
        EXPECT_EQ(WorstDifference(counted.frame, alone[i].frame), 0) << "scene " << i;
        EXPECT_EQ(counted.draws, alone[i].draws) << "scene " << i;
        EXPECT_EQ(counted.programs, alone[i].programs) << "scene " << i;
        EXPECT_EQ(counted.buffers, alone[i].buffers) << "scene " << i;
        EXPECT_EQ(counted.uploads, alone[i].uploads) << "scene " << i;
    }
}

TEST_F(GLES30ThreadedTest, TheBorrowedContextGoesBackAndTheRenderThreadDrawsOn)
{
    GfxDevice* client = Make(true);
    ASSERT_NE(client, nullptr) << LogWithoutLoaderLines();
    SceneGLES30::Expect(DrawScene(*client, SceneGLES30::kUnlit), SceneGLES30::kUnlit);
    client->AcquireContextOwnership();
    client->AcquireContextOwnership();
    // This thread has the context: the calls reach the driver here.
    EXPECT_NE(eglGetCurrentContext(), EGL_NO_CONTEXT);
    client->ReleaseContextOwnership();
    EXPECT_NE(eglGetCurrentContext(), EGL_NO_CONTEXT) << "still borrowed once";
    client->ReleaseContextOwnership();
    EXPECT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT);
    SceneGLES30::Expect(DrawScene(*client, SceneGLES30::kFogged), SceneGLES30::kFogged);
    EXPECT_EQ(LogWithoutLoaderLines().find("GLES30: eglMakeCurrent failed"), std::string::npos);
}
