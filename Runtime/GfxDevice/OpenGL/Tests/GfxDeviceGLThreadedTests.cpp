// The OpenGL device behind the threaded recording client on llvmpipe: the
// render thread owns the context, the main thread borrows it to make the
// window's context (which the render thread then draws into), and the lit cube drawn through the client by every
// geometry path reads back as the test computes it and as the device alone
// draws it.

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/OpenGL/Tests/GLSceneSupport.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"

namespace
{
class GLThreadedClientTest : public GfxTest
{
protected:
    static constexpr int kSize = 64;

    void SetUp() override
    {
        GfxTest::SetUp();
        ResetWindowsLayerForTests();
        ResetOpenGLContextsForTests();
        RegisterWindowClass(L"GLThreadedClientTestWindow", DefWindowProcW, CS_OWNDC);
        RegisterGfxDeviceGL();
        InstallGfxDeviceClient();
    }
    void TearDown() override
    {
        if (m_Client)
        {
            // The device goes on this thread once the render thread ended:
            // the context comes back here first.
            m_Client->AcquireContextOwnership();
            DestroyGfxDevice();
        }
        ResetOpenGLContextsForTests();
        ResetWindowsLayerForTests();
        GfxTest::TearDown();
    }

    // Through the client, or the device alone (direct).
    GfxDevice* MakeDevice(bool threaded)
    {
        GfxDevice* device = threaded ? CreateGfxDeviceClient(kGfxRendererOpenGL, kGfxCreateThreaded)
                                     : CreateGfxDeviceWithFlags(kGfxRendererOpenGL, kGfxCreateDirect);
        if (!device)
            return nullptr;
        SetGfxDevice(device);
        PinMesaDriver();
        m_Client = threaded ? static_cast<GfxDeviceClient*>(device) : nullptr;
        return device;
    }
    void AttachWindow(GfxDevice* device, bool threaded)
    {
        // The window's context is made with the context borrowed, as the
        // screen manager makes it; behind the render thread it becomes the
        // render thread's as ownership goes back (the device's cache starts
        // anew with it), directly it is activated.
        device->AcquireContextOwnership();
        int samples = 0;
        HWND window = CreateWindowExW(0, L"GLThreadedClientTestWindow", L"", WS_POPUP, 0, 0, kSize, kSize, nullptr,
                                      nullptr, nullptr, nullptr);
        GraphicsContextHandle context = CreateContextForWindow(window, kSize, kSize, 0, &samples);
        device->ReleaseContextOwnership();
        EXPECT_NE(context, nullptr);
        EXPECT_EQ(GetCurrentGraphicsContext(), context);
        if (!threaded)
        {
            EXPECT_TRUE(MakeGraphicsContextCurrent(context, false, 0));
        }
        device->SetViewport(0, 0, kSize, kSize);
    }

    static GLFrame Capture(GfxDevice& device)
    {
        GLFrame frame;
        frame.width = frame.height = kSize;
        frame.rgba.assign(size_t(kSize) * kSize * 4, 0);
        EXPECT_TRUE(device.CaptureScreenshot(0, 0, kSize, kSize, frame.rgba.data()));
        return frame;
    }

    GfxDeviceClient* m_Client = nullptr;
    LitCubeScene m_Scene;
};
} // namespace

TEST_F(GLThreadedClientTest, TheLitCubeDrawnThroughTheRenderThreadMatchesTheDeviceAlone)
{
    GfxDevice* direct = MakeDevice(false);
    ASSERT_NE(direct, nullptr) << GetCollectedErrorDetails();
    AttachWindow(direct, false);
    m_Scene.Draw(*direct, CubePath::kVBO);
    const GLFrame alone = Capture(*direct);
    m_Scene.ExpectLitFaces(alone, "direct");
    DestroyGfxDevice();
    ResetOpenGLContextsForTests();

    GfxDevice* client = MakeDevice(true);
    ASSERT_NE(client, nullptr) << GetCollectedErrorDetails();
    ASSERT_TRUE(m_Client->IsThreaded());
    // A first frame into the master context fills the device's cache; the
    // window's context then starts from its own defaults.
    m_Scene.Draw(*client, CubePath::kVBO);
    AttachWindow(client, true);
    EXPECT_EQ(GfxLog::CountContaining("GLContext: failed to activate"), 0);
    for (CubePath path : {CubePath::kVBO, CubePath::kDynamic, CubePath::kImmediate})
    {
        m_Scene.Draw(*client, path);
        const GLFrame frame = Capture(*client);
        m_Scene.ExpectLitFaces(frame, CubePathName(path));
        EXPECT_LE(WorstChannelDifference(frame, alone), 1) << CubePathName(path);
    }
}

TEST_F(GLThreadedClientTest, AProgramMadeWhileTheContextIsBorrowedIsBuiltOnTheBorrowingThread)
{
    GfxDevice* client = MakeDevice(true);
    ASSERT_NE(client, nullptr) << GetCollectedErrorDetails();
    ASSERT_TRUE(m_Client->IsThreaded());
    const char* const flat = "!!GLSL\n"
                             "#ifdef VERTEX\n"
                             "void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex; }\n"
                             "#endif\n"
                             "#ifdef FRAGMENT\n"
                             "void main() { gl_FragColor = vec4(1.0); }\n"
                             "#endif\n";
    // The render thread holds no context while this thread borrows it (as a
    // resolution switch reloads its shaders): a program handed to it then
    // would compile against no context at all.
    CreateGpuProgramOutput borrowedOutput;
    client->AcquireContextOwnership();
    GpuProgram* borrowed = client->CreateGpuProgram(flat, borrowedOutput);
    client->ReleaseContextOwnership();
    ASSERT_NE(borrowed, nullptr);
    EXPECT_TRUE(borrowed->IsSupported()) << GetCollectedErrorDetails();

    CreateGpuProgramOutput renderThreadOutput;
    GpuProgram* onRenderThread = client->CreateGpuProgram(flat, renderThreadOutput);
    ASSERT_NE(onRenderThread, nullptr);
    EXPECT_TRUE(onRenderThread->IsSupported()) << GetCollectedErrorDetails();
    client->DeleteGpuProgram(borrowed);
    client->DeleteGpuProgram(onRenderThread);
}
