// World-space canvases drawn on llvmpipe by a camera through the camera
// registry, the forward loop and the desktop OpenGL device into a 64 x 64
// window: the canvas's batches are one-frame renderers, depth-tested with
// "kavio_GUIZTestMode" 4 (less or equal) against the scene, in batch order.
//
// The camera stands at the origin looking down +z (60 degrees, solid black
// clear). The canvas's transform sits at (0, 0, 5); its renderers' game
// objects (without rect transforms) at its origin, so a vertex v lands at
// (v.x, v.y, 5), projected by the camera's perspective. Bytes within 2.

#include <cmath>

#include "Runtime/Camera/RenderLoops/Tests/GL/LitFrameFormulas.h"
#include "Runtime/Camera/RenderLoops/Tests/RenderLoopClasses.h"
#include "Runtime/GfxDevice/OpenGL/Tests/GLTestSupport.h"
#include "Runtime/Meshes/Renderers/MeshFilter.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Meshes/Renderers/Tests/CubeMesh.h"
#include "Runtime/Shaders/SheetPropertyAccess.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/UI/Tests/UITestFixture.h"

// Everything here is this file's own: named apart from the other test files
// of the binary, which may be compiled with it in one batch.
namespace world_canvas_gl_tests
{

using namespace uitest;

namespace
{
constexpr float kFov = 60.0f;
constexpr int kTolerance = 2;

class WorldCanvasGLTest : public GLDeviceTest, protected UIObjects
{
protected:
    void SetUp() override
    {
        GLDeviceTest::SetUp();
        InstallSheetPropertyAccess();
        RunUIClassStartup();
        renderlooptest::InstallRenderLoopOwners();
        InitializeBuiltinTextures();
        GetCameraRegistry().SetWindowRect(Rectf(0.0f, 0.0f, float(kSize), float(kSize)));
        Kavio::GameObject* go = CreateGameObject("Camera", "Transform", nullptr);
        Camera& camera = *static_cast<Camera*>(AddComponent(*go, int(ClassID::Camera)));
        camera.SetClearFlags(kCameraClearSolidColor);
        camera.SetBackgroundColor(ColorRGBA(0.0f, 0.0f, 0.0f, 1.0f));
        camera.SetFov(kFov);
    }
    void TearDown() override
    {
        renderlooptest::RemoveRenderLoopOwners();
        GLDeviceTest::TearDown();
    }
    // The frame's canvas step before rendering, the cameras, the frame's end.
    GLFrame RenderFrame()
    {
        CallFrameHook(kFrameHookCanvasPreRender);
        UpdateAllRenderers();
        GetCameraRegistry().RenderCameras();
        RenderTexture::SetActive(nullptr);
        GLFrame frame = ReadGLFrame(kSize, kSize);
        GetCameraInterface().EndOfFrameSceneNodes();
        return frame;
    }
    UIRenderer& NewWorldQuad(Kavio::GameObject& canvas, Material* material, float x0, float y0, float x1, float y1,
                             ColorRGBA32 color)
    {
        Kavio::GameObject& go = NewObject("Quad", &canvas, false);
        TransformOf(go).SetLocalPosition(Vector3f(0, 0, 0));
        UIRenderer& renderer = NewRenderer(go);
        SetQuad(renderer, x0, y0, x1, y1, color);
        renderer.SetMaterial(material, nullptr);
        return renderer;
    }
    static void Project(float x, float y, float z, int& px, int& py)
    {
        float fx, fy;
        renderlooptest::ProjectToWindow(x, y, z, kFov, kSize, kSize, fx, fy);
        px = int(std::floor(fx));
        py = int(std::floor(fy));
    }
    ::testing::AssertionResult PixelAt(const GLFrame& frame, float x, float y, float z, int r, int g, int b) const
    {
        int px, py;
        Project(x, y, z, px, py);
        return PixelNear(frame, px, py, r, g, b, 255, kTolerance);
    }
};
} // namespace

TEST_F(WorldCanvasGLTest, ACanvasInTheWorldIsDrawnByTheCameraDepthTestedAndInBatchOrder)
{
    Kavio::GameObject& world = NewObject("World", nullptr, false);
    TransformOf(world).SetLocalPosition(Vector3f(0, 0, 5));
    NewCanvas(world, kCanvasWorldSpace);
    Material* first = NewUIMaterial();
    Material* second = NewUIMaterial();
    // Green over (-1.5, -0.5) .. (0.5, 0.5); blue over (0, -0.25) .. (1, 0.25),
    // after it and overlapping it: its own batch, drawn later.
    NewWorldQuad(world, first, -1.5f, -0.5f, 0.5f, 0.5f, ColorRGBA32(0, 255, 0, 255));
    NewWorldQuad(world, second, 0.0f, -0.25f, 1.0f, 0.25f, ColorRGBA32(0, 0, 255, 255));
    // A red cube nearer than the canvas over its left end (x -1.7 .. -0.9).
    Kavio::GameObject* cube = CreateGameObject("Cube", "Transform", nullptr);
    cube->QueryTransform()->SetPosition(Vector3f(-1.3f, 0.0f, 4.0f));
    cube->QueryTransform()->SetLocalScale(Vector3f(0.8f, 0.8f, 0.8f));
    static_cast<MeshFilter*>(AddComponent(*cube, int(ClassID::MeshFilter)))->SetSharedMesh(PPtr<Mesh>(NewCubeMesh()));
    MeshRenderer& renderer = *static_cast<MeshRenderer*>(AddComponent(*cube, int(ClassID::MeshRenderer)));
    renderer.SetMaterialCount(1);
    renderer.SetMaterial(PPtr<Material>(Material::CreateMaterial(
                             NewShader("Shader \"Tests/Red\" { SubShader { Pass { Cull Off Color (1,0,0,1) } } }"), 0)),
                         0);

    GLFrame frame = RenderFrame();
    EXPECT_TRUE(PixelAt(frame, -0.5f, 0.0f, 5.0f, 0, 255, 0)) << "the first quad";
    EXPECT_TRUE(PixelAt(frame, 0.25f, 0.0f, 5.0f, 0, 0, 255)) << "the second quad over the first";
    EXPECT_TRUE(PixelAt(frame, 0.75f, 0.0f, 5.0f, 0, 0, 255)) << "the second quad alone";
    EXPECT_TRUE(PixelAt(frame, 0.25f, 0.4f, 5.0f, 0, 255, 0)) << "the first quad above the second";
    EXPECT_TRUE(PixelAt(frame, 1.25f, 0.0f, 5.0f, 0, 0, 0)) << "right of both";
    // Where the cube stands in front, the canvas fails the depth test.
    EXPECT_TRUE(PixelAt(frame, -1.3f, 0.0f, 3.6f, 255, 0, 0)) << "the cube over the canvas";

    // Queued again at every frame's step (the frame's end deleted them).
    frame = RenderFrame();
    EXPECT_TRUE(PixelAt(frame, -0.5f, 0.0f, 5.0f, 0, 255, 0)) << "the next frame";
}

} // namespace world_canvas_gl_tests
