// Overlay canvases drawn on llvmpipe through the desktop OpenGL device into
// a 64 x 64 window context with a stencil buffer, with the project's UI
// shader (vertex colour x "_MainTex", blended by source alpha, the stencil
// test from the material).
//
// The expected pixels come from the layout and the overlay projection: the
// root canvas is fitted to the 64 x 64 screen, so its transform sits at
// (32, 32) with scale 1; a renderer's game object under it, placed by its
// rect transform's position p, sits at p (the root's rect is (-32, -32, 64,
// 64) around its pivot and the default anchors meet at its centre); the
// orthographic projection over (0, 64, 0, 64) then puts a vertex v of the
// renderer at window pixel coordinates 32 + p + v. A pixel is covered when
// its centre lies inside the quad. Colours follow the batching formula
// (UIBatchSetTests) and the blend c x a / 255 over the black clear, within
// 2/255.

#include "Runtime/GfxDevice/OpenGL/Tests/GLTestSupport.h"
#include "Runtime/Shaders/SheetPropertyAccess.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/UI/Tests/UITestFixture.h"

using namespace uitest;

namespace
{
constexpr int kTolerance = 2;

class UIFrameGLTest : public GLDeviceTest, protected UIObjects
{
protected:
    void SetUp() override
    {
        GLDeviceTest::SetUp();
        InstallSheetPropertyAccess();
        RunUIClassStartup();
        CallPostInitializeClassCallbacks();
        InitializeBuiltinTextures();
        m_Screen.width = m_Screen.height = kSize;
        SetScreenManagerInterface(&m_Screen);
        m_Material = NewUIMaterial();
    }
    void TearDown() override
    {
        SetScreenManagerInterface(nullptr);
        // The objects go while their device still exists.
        ResetEngineStateForTests();
        GLDeviceTest::TearDown();
    }

    Kavio::GameObject& NewOverlay()
    {
        Kavio::GameObject& go = NewObject("Overlay");
        NewCanvas(go, kCanvasScreenOverlay);
        return go;
    }
    // A renderer placed at p under the parent with one quad (x0, y0) to
    // (x1, y1) in its own space.
    UIRenderer& NewQuad(Kavio::GameObject& parent, const Vector2f& p, float x0, float y0, float x1, float y1,
                        ColorRGBA32 color, Material* material = nullptr)
    {
        Kavio::GameObject& go = NewObject("Quad", &parent);
        RectOf(go).SetPosition(p);
        UIRenderer& renderer = NewRenderer(go);
        SetQuad(renderer, x0, y0, x1, y1, color);
        renderer.SetMaterial(material ? material : m_Material, nullptr);
        return renderer;
    }
    // One frame's UI steps: the layout, then the overlay.
    GLFrame Draw()
    {
        ClearTo(0, 0, 0, 1);
        CallFrameHook(kFrameHookCanvasFrameStart);
        CallFrameHook(kFrameHookCanvasOverlay);
        return ReadGLFrame(kSize, kSize);
    }
    // The window pixel of a point in the space of a renderer placed at p.
    static int Pixel(float p, float v) { return int(32.0f + p + v); }

    TestScreen m_Screen;
    Material* m_Material = nullptr;
};
} // namespace

TEST_F(UIFrameGLTest, QuadsLandWhereTheLayoutAndTheProjectionPutThem)
{
    Kavio::GameObject& root = NewOverlay();
    NewQuad(root, Vector2f(-10, 4), -12, -6, 8, 10, ColorRGBA32(255, 0, 0, 255));
    NewQuad(root, Vector2f(20, -20), 0, 0, 6, 6, ColorRGBA32(0, 0, 255, 255));
    const GLFrame frame = Draw();

    // The red quad covers x 10..29 (32 - 10 - 12 = 10 up to 32 - 10 + 8 =
    // 30) and y 30..45 (32 + 4 - 6 = 30 up to 32 + 4 + 10 = 46).
    EXPECT_TRUE(PixelNear(frame, 10, 30, 255, 0, 0, 255, kTolerance));
    EXPECT_TRUE(PixelNear(frame, 29, 45, 255, 0, 0, 255, kTolerance));
    EXPECT_TRUE(PixelNear(frame, 20, 38, 255, 0, 0, 255, kTolerance));
    EXPECT_TRUE(PixelNear(frame, 9, 38, 0, 0, 0, 255, kTolerance));
    EXPECT_TRUE(PixelNear(frame, 30, 38, 0, 0, 0, 255, kTolerance));
    EXPECT_TRUE(PixelNear(frame, 20, 29, 0, 0, 0, 255, kTolerance));
    EXPECT_TRUE(PixelNear(frame, 20, 46, 0, 0, 0, 255, kTolerance));
    // The blue one: x 52..57, y 12..17.
    EXPECT_TRUE(PixelNear(frame, Pixel(20, 0), Pixel(-20, 0), 0, 0, 255, 255, kTolerance));
    EXPECT_TRUE(PixelNear(frame, 57, 17, 0, 0, 255, 255, kTolerance));
    EXPECT_TRUE(PixelNear(frame, 58, 17, 0, 0, 0, 255, kTolerance));
}

TEST_F(UIFrameGLTest, AlphaAndColourTintTheQuads)
{
    Kavio::GameObject& root = NewOverlay();
    // Vertex 200, item colour 100: 200 x 101 / 256 = 78 in each channel; the
    // alpha stays 255.
    UIRenderer& tinted = NewQuad(root, Vector2f(-20, 0), -8, -8, 8, 8, ColorRGBA32(200, 200, 200, 255));
    tinted.SetColor(ColorRGBA32(100, 100, 100, 255));
    NewQuad(root, Vector2f(12, 0), -8, -8, 8, 8, ColorRGBA32(255, 255, 255, 255));
    GLFrame frame = Draw();
    EXPECT_TRUE(PixelNear(frame, Pixel(-20, 0), 32, 78, 78, 78, 255, kTolerance));
    EXPECT_TRUE(PixelNear(frame, Pixel(12, 0), 32, 255, 255, 255, 255, kTolerance));

    // Canvas alpha 0.5: tint 128; a vertex alpha of 255 ends at 128, the
    // blend gives c x 128 / 255 over black, and the target's alpha
    // 128 x 128 / 255 + 255 x 127 / 255 = 191.
    static_cast<Canvas*>(root.QueryComponentByClassID(ClassID::Canvas))->SetAlpha(0.5f);
    frame = Draw();
    EXPECT_TRUE(PixelNear(frame, Pixel(12, 0), 32, 128, 128, 128, 191, kTolerance));
    EXPECT_TRUE(PixelNear(frame, Pixel(-20, 0), 32, 39, 39, 39, 191, kTolerance)); // 78 x 128 / 255
}

TEST_F(UIFrameGLTest, AMaskShowsItsChildOnlyInsideItAndNotItsFollowingSibling)
{
    // The children draw where the stencil equals 1, which the mask's begin
    // item raised inside the mask and its end item lowers again.
    Material* masked = NewUIMaterial();
    masked->SetFloat(ShaderPropertyName("_Stencil"), 1.0f);
    masked->SetFloat(ShaderPropertyName("_StencilComp"), 3.0f); // equal
    Kavio::GameObject& root = NewOverlay();
    // The mask: green, x 22..41, y 22..41.
    UIRenderer& mask = NewQuad(root, Vector2f(0, 0), -10, -10, 10, 10, ColorRGBA32(0, 255, 0, 255));
    mask.SetIsMask(true);
    // Its child: red, larger than the mask (x 2..61, y 2..61).
    NewQuad(mask.GetGameObject(), Vector2f(0, 0), -30, -30, 30, 30, ColorRGBA32(255, 0, 0, 255), masked);
    // A following sibling, blue, x 50..59 over the child's right part.
    NewQuad(root, Vector2f(0, 0), 18, -5, 28, 5, ColorRGBA32(0, 0, 255, 255));
    const GLFrame frame = Draw();

    EXPECT_TRUE(PixelNear(frame, 32, 32, 255, 0, 0, 255, kTolerance)); // the child inside the mask
    EXPECT_TRUE(PixelNear(frame, 22, 41, 255, 0, 0, 255, kTolerance));
    EXPECT_TRUE(PixelNear(frame, 21, 32, 0, 0, 0, 255, kTolerance));   // the child outside the mask
    EXPECT_TRUE(PixelNear(frame, 5, 5, 0, 0, 0, 255, kTolerance));
    EXPECT_TRUE(PixelNear(frame, 55, 32, 0, 0, 255, 255, kTolerance)); // the sibling, unmasked
}

TEST_F(UIFrameGLTest, ANestedCanvasDrawsAtItsPlace)
{
    Kavio::GameObject& root = NewOverlay();
    NewQuad(root, Vector2f(0, 0), -20, -20, 0, 0, ColorRGBA32(255, 0, 0, 255));
    Kavio::GameObject& nested = NewObject("Nested", &root);
    RectOf(nested).SetPosition(Vector2f(0, 0));
    NewCanvas(nested, kCanvasScreenOverlay);
    // Over the red one's upper right quarter.
    NewQuad(nested, Vector2f(0, 0), -10, -10, 10, 10, ColorRGBA32(0, 255, 0, 255));
    // Over both, after the nested canvas.
    NewQuad(root, Vector2f(0, 0), -4, -4, 4, 4, ColorRGBA32(0, 0, 255, 255));
    const GLFrame frame = Draw();
    EXPECT_TRUE(PixelNear(frame, 15, 15, 255, 0, 0, 255, kTolerance));
    EXPECT_TRUE(PixelNear(frame, 26, 26, 0, 255, 0, 255, kTolerance));
    EXPECT_TRUE(PixelNear(frame, 40, 40, 0, 255, 0, 255, kTolerance));
    EXPECT_TRUE(PixelNear(frame, 32, 32, 0, 0, 255, 255, kTolerance));
    EXPECT_TRUE(PixelNear(frame, 29, 29, 0, 0, 255, 255, kTolerance));
}

TEST_F(UIFrameGLTest, TwentyThousandQuadsAreAllDrawnInOrder)
{
    // One renderer of 20,000 one-pixel quads, quad i at pixel (i mod 64,
    // (i / 64) mod 64): the window's 4,096 pixels are covered about five
    // times over, in order. Quads from 16,384 on (past the first mesh's
    // 65,536 vertices) are red, the others green: the last quads reach pixels
    // 0 .. 3,615 red, pixels 3,616 .. 4,095 keep quad 12,288 + i's green.
    Kavio::GameObject& root = NewOverlay();
    Kavio::GameObject& go = NewObject("Many", &root);
    RectOf(go).SetPosition(Vector2f(-32, -32));
    UIRenderer& renderer = NewRenderer(go);
    std::vector<UIVertex> vertices;
    const int quads = 20000;
    vertices.reserve(size_t(quads) * 4);
    for (int i = 0; i < quads; ++i)
    {
        const float x = float(i % 64), y = float((i / 64) % 64);
        const ColorRGBA32 color = i >= 16384 ? ColorRGBA32(255, 0, 0, 255) : ColorRGBA32(0, 255, 0, 255);
        const std::vector<UIVertex> quad = Quad(x, y, x + 1, y + 1, color);
        vertices.insert(vertices.end(), quad.begin(), quad.end());
    }
    renderer.SetVertices(vertices.data(), int(vertices.size()));
    renderer.SetMaterial(m_Material, nullptr);
    const GLFrame frame = Draw();
    for (int pixel : {0, 1, 1000, 3615})
        EXPECT_TRUE(PixelNear(frame, pixel % 64, pixel / 64, 255, 0, 0, 255, kTolerance)) << pixel;
    for (int pixel : {3616, 4000, 4095})
        EXPECT_TRUE(PixelNear(frame, pixel % 64, pixel / 64, 0, 255, 0, 255, kTolerance)) << pixel;
}
