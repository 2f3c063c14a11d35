// The immediate-mode GUI's drawing on llvmpipe, through the desktop OpenGL
// device into a 64 x 64 window, with the project's GUI shaders and the
// built-in font (DejaVu Sans at 16 pixels): a repaint's clip stack sets the
// projection (GUI pixels, y down: GUI pixel (x, y) is window pixel
// (x, 63 - y)) and the clip texture's matrix, and the pixels are checked
// against values worked out here:
// - a label across a clip edge: inside the clip each pixel is the
//   background blended towards the white text by FreeType's own coverage of
//   the glyph at the pixel-correct layout's position (within 2 of 255),
//   outside it the background untouched;
// - a background drawn disabled has half its alpha: 128 / 255 of white over
//   the background, where the enabled one is white;
// - a background nine-sliced top-down: the texture's bottom row at the
//   rect's bottom edge, its corners a texel a pixel.

#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Core/GameObjects/GameObjectClasses.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/GfxDevice/OpenGL/Tests/GLTestSupport.h"
#include "Runtime/GfxDevice/ScreenManager.h"
#include "Runtime/IMGUI/GUIControls.h"
#include "Runtime/IMGUI/GUIEventDispatcher.h"
#include "Runtime/IMGUI/GUIResources.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/GUITexture.h"
#include "Runtime/IMGUI/IMGUIClasses.h"
#include "Runtime/IMGUI/Tests/IMGUIClassStartup.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Interfaces/BuiltinResourcesInterface.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/GfxDevice/TexEnv.h"
#include "Runtime/Shaders/ShaderClasses.h"
#include "Runtime/Shaders/SheetPropertyAccess.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextClasses.h"
#include "Runtime/Text/Tests/FreeTypeLayout.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/IMGUI/Tests/GL/BuiltinGUIResources.h"
#include "Runtime/Textures/TextureCreation.h"

namespace
{
using namespace freetypelayout;

const int kBackground[3] = {51, 77, 102};

// The screen the GUI's projection spans: the test's window.
struct WindowSizedScreen : ScreenManager
{
    WindowSizedScreen()
    {
        m_Width = 64; // the window of GLDeviceTest
        m_Height = 64;
    }
};

class GUIFrameGLTest : public GLDeviceTest
{
protected:
    void SetUp() override
    {
        GLDeviceTest::SetUp();
        // Passes find their textures and colours in the materials' sheets
        // (the device client installs this for the player).
        InstallSheetPropertyAccess();
        imguitest::RunIMGUIClassStartup();
        CreateGUIState();
        SetBuiltinResourcesInterface(&m_Builtin);
        SetScreenManagerFactory([]() -> ScreenManager* { return new WindowSizedScreen(); });
        CreateScreenManager();
        ClearTo(kBackground[0] / 255.0f, kBackground[1] / 255.0f, kBackground[2] / 255.0f, 1);
    }
    void TearDown() override
    {
        CleanupGUIResources();
        DeleteGUIState();
        SetBuiltinResourcesInterface(nullptr);
        ReleaseScreenManager();
        SetScreenManagerFactory(nullptr);
        GLDeviceTest::TearDown();
    }

    // `draw` as one behaviour's OnGUI in a repaint.
    template <class Function> void Repaint(Function&& draw)
    {
        ImmediateGUIState& state = GetImmediateGUIState();
        Event event;
        event.type = kGUIRepaint;
        state.SetEvent(event);
        RunOnGUI(state, m_IDs, [&] { draw(state); });
    }
    // A texture of the given texels (RGBA bytes, rows from the bottom).
    static Texture2D* MakeTexture(int width, int height, const std::function<void(int, int, uint8_t*)>& texel)
    {
        Texture2D* texture = NewTexture2D(AwakeFromLoadMode::kInstantiateOrCreate, kMemTexture);
        texture->InitTexture(width, height, kTexFormatRGBA32, 0, 1);
        texture->SetFilterMode(0);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                texel(x, y, texture->GetRawImageData() + size_t(y * width + x) * 4);
        texture->Apply(false, false);
        return texture;
    }
    // The window pixel of GUI pixel (x, y).
    static const uint8_t* GUIPixel(const GLFrame& frame, int x, int y) { return frame.At(x, kSize - 1 - y); }

    BuiltinGUIResources m_Builtin;
    GUIControlIDList m_IDs;
};

GUIContent Content(const char* text)
{
    GUIContent content;
    content.m_Text = UTF16String(std::string(text));
    return content;
}
} // namespace

TEST_F(GUIFrameGLTest, ALabelAcrossAClipEdgeLeavesThePixelsOutsideItUntouched)
{
    GUIStyle style;
    style.m_Normal.m_TextColor = ColorRGBA(1, 1, 1, 1);
    const float clipRight = 24;
    Repaint(
        [&](ImmediateGUIState& state)
        {
            state.m_Clip.Push(state.GetCurrentEvent(), Rectf(0, 0, clipRight, 64), Vector2f(0, 0), Vector2f(0, 0),
                              false);
            DoLabel(state, Rectf(4, 20, 60, 20), Content("Hello"), style);
            state.m_Clip.Pop(state.GetCurrentEvent());
        });
    const GLFrame frame = ReadGLFrame(kSize, kSize);

    Layout layout;
    ASSERT_TRUE(LayOut("Hello", layout));
    const float lineHeight = std::floor(layout.height + 0.5f);
    const float firstLine = std::floor(layout.ascent * (lineHeight / layout.height - 1.0f) + 0.5f);
    int mismatches = 0, inked = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
        {
            float expected[3] = {float(kBackground[0]), float(kBackground[1]), float(kBackground[2])};
            if (x < clipRight)
                for (const PlacedGlyph& glyph : layout.glyphs)
                {
                    const float a = glyph.Sample(float(x) + 0.5f - 4, float(y) + 0.5f - 20 - firstLine) / 255.0f;
                    for (float& channel : expected)
                        channel = channel * (1 - a) + 255.0f * a;
                }
            inked += expected[0] > float(kBackground[0]) + 64 ? 1 : 0;
            const uint8_t* pixel = GUIPixel(frame, x, y);
            for (int c = 0; c < 3; ++c)
                if (std::fabs(float(pixel[c]) - expected[c]) > 2.0f && ++mismatches <= 10)
                    ADD_FAILURE() << "GUI pixel " << x << ", " << y << " channel " << c << ": " << int(pixel[c])
                                  << " against " << expected[c];
        }
    EXPECT_EQ(mismatches, 0);
    EXPECT_GT(inked, 20);
    // The clip texture was made with the first GUI material, unasked.
    EXPECT_NE(GetGUIClipTexture(), nullptr);
}

TEST_F(GUIFrameGLTest, ADisabledBackgroundHasHalfItsAlpha)
{
    Texture2D* white = MakeTexture(8, 8, [](int, int, uint8_t* t) { t[0] = t[1] = t[2] = t[3] = 255; });
    GUIStyle style;
    style.m_Normal.m_Background.instanceID = white->GetInstanceID();
    Repaint(
        [&](ImmediateGUIState& state)
        {
            DoLabel(state, Rectf(4, 4, 20, 20), GUIContent(), style);
            state.m_Enabled = 0;
            DoLabel(state, Rectf(36, 36, 20, 20), GUIContent(), style);
        });
    const GLFrame frame = ReadGLFrame(kSize, kSize);
    for (int c = 0; c < 3; ++c)
    {
        EXPECT_EQ(GUIPixel(frame, 10, 10)[c], 255) << c;
        const float half = 128.0f / 255.0f;
        EXPECT_NEAR(GUIPixel(frame, 45, 45)[c], kBackground[c] * (1 - half) + 255 * half, 2) << c;
        EXPECT_EQ(GUIPixel(frame, 30, 30)[c], kBackground[c]) << c;
    }
}

TEST_F(GUIFrameGLTest, ABackgroundIsNineSlicedTopDown)
{
    // Red x and green y (rows from the bottom) in steps of 16.
    Texture2D* ramp = MakeTexture(16, 16,
                                  [](int x, int y, uint8_t* t)
                                  {
                                      t[0] = uint8_t(x * 16);
                                      t[1] = uint8_t(y * 16);
                                      t[2] = 0;
                                      t[3] = 255;
                                  });
    GUIStyle style;
    style.m_Normal.m_Background.instanceID = ramp->GetInstanceID();
    style.m_Border = RectOffset{4, 4, 4, 4};
    Repaint([&](ImmediateGUIState& state) { DoLabel(state, Rectf(10, 10, 40, 30), GUIContent(), style); });
    const GLFrame frame = ReadGLFrame(kSize, kSize);
    // The rect's top-left GUI pixel shows the texture's top-left texel
    // (x 0, row 15); its bottom-right one the bottom-right texel (15, 0);
    // the corners keep texels a pixel each (GUI pixel 12, 11 is texel 2, 14).
    struct Probe
    {
        int x, y, texelX, texelY;
    } probes[] = {{10, 10, 0, 15}, {49, 39, 15, 0}, {12, 11, 2, 14}, {47, 38, 13, 1}};
    for (const Probe& p : probes)
    {
        const uint8_t* pixel = GUIPixel(frame, p.x, p.y);
        EXPECT_EQ(pixel[0], p.texelX * 16) << p.x << ", " << p.y;
        EXPECT_EQ(pixel[1], p.texelY * 16) << p.x << ", " << p.y;
    }
    EXPECT_EQ(GUIPixel(frame, 9, 10)[2], kBackground[2]);
}
