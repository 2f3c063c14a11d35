// The UI canvas as a shipped game shows it: a data folder made by the
// writer (a camera at the origin looking down +z at a red cube so close that
// it fills the 320 x 240 window nearer than the overlay's depth, an overlay
// canvas with two renderers and a nested canvas with one, each under its
// rect transform) played by the player's own main routine on the OpenGL
// device, not in batch mode. At the first frame's end the test fills the
// renderers through UIRenderer::SetVertices and SetMaterial with the
// project's UI shader; at the third it reads the frame back.
//
// The expected pixels: the root canvas is fitted to the screen, so its
// transform sits at (160, 120) with scale 1, its rect is (-160, -120, 320,
// 240) around its pivot and a child's default anchors meet at its centre: a
// child placed by its rect transform's position p sits at p, and a vertex v
// of its renderer lands on window pixel 160 + p + v through the overlay
// projection (an orthographic view of the screen times the canvas matrix).
// A nested canvas placed at q does the same for its own children, at 160 +
// q + p + v. The overlay draws after the camera (which cleared and drew the
// cube) with "kavio_GUIZTestMode" 8 (always): its quads show although the
// cube is nearer than their depth of 0.5. The cover quad, after the nested
// canvas in the hierarchy, lies over the nested quad's corner. The GUI
// repaint after the overlay draws a white label (a native GUI behaviour)
// over the left quad. A world-space canvas behind the camera is queued as
// one-frame renderers at every frame's step, which a second case checks in
// batch mode, where nothing is drawn.
//
// The main routine runs once per process, so the case runs in a child (a
// death test) that reports what differs on standard error.

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PlatformLayers/Linux/SystemInfo.h"
#include "PlatformLayers/Linux/TerminationSignals.h"
#include "PlatformLayers/Windows/WinApi.h"
#include "Runtime/Camera/SceneNodeRegistry.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/IMGUI/GUIControls.h"
#include "Runtime/IMGUI/GUIEventDispatcher.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Core/Objects/ModuleRegistry.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Interfaces/ScreenManagerInterface.h"
#include "Runtime/Player/PlayerMain.h"
#include "Runtime/Player/PlayerState.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureCreation.h"
#include "Runtime/Textures/TextureFormat.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/Tests/UITestShader.h"
#include "Runtime/UI/UIRenderer.h"

namespace
{
namespace fs = std::filesystem;

constexpr int kWidth = 320, kHeight = 240;
constexpr int kTolerance = 2;

const char* const kGame = R"(screen 320 240
resolutiondialog 0

scene mainData Assets/Scenes/Canvas.scene shared sharedassets0.assets
asset Shader Solid file Solid.shader
asset Material Red shader Solid
asset Mesh Cube cube

object Camera
  component Camera
object Cube position 0 0 0.9
  component MeshFilter
  component MeshRenderer
  mesh Cube
  material Red
object Overlay
  recttransform
  canvas overlay
object Left parent Overlay
  recttransform position -60 0
  component UIRenderer
object Nested parent Overlay
  recttransform position 40 30
  canvas overlay
object Inner parent Nested
  recttransform
  component UIRenderer
object Cover parent Overlay
  recttransform position 50 40
  component UIRenderer
object World position 0 0 -5
  canvas world
object WorldQuad parent World
  component UIRenderer
)";

const char* const kSolidShader = "Shader \"Tests/Solid\" { SubShader { Pass { Color (1,0,0,1) } } }";

// What the child records, in static storage (the main routine releases the
// allocators when it ends: nothing allocated during the run outlives it).
int s_Frame = 0;
bool s_Filled = false;
bool s_BatchMode = false;
std::array<uint8_t, size_t(kWidth) * kHeight * 4> s_Pixels = {};
int s_ReadWidth = 0, s_ReadHeight = 0;

UIRenderer* FindRenderer(const char* name)
{
    std::vector<Object*> renderers;
    Object::FindObjectsOfType(int(ClassID::UIRenderer), &renderers, false);
    for (Object* object : renderers)
    {
        UIRenderer* renderer = static_cast<UIRenderer*>(object);
        if (std::string(renderer->GetGameObject().GetName()) == name)
            return renderer;
    }
    return nullptr;
}

// A quad from (x0, y0) to (x1, y1) in the renderer's space, in one colour.
void FillQuad(UIRenderer& renderer, Material* material, float x0, float y0, float x1, float y1, ColorRGBA32 color)
{
    const UIVertex quad[4] = {{Vector3f(x0, y0, 0), color, Vector2f(0, 0)},
                              {Vector3f(x0, y1, 0), color, Vector2f(0, 1)},
                              {Vector3f(x1, y1, 0), color, Vector2f(1, 1)},
                              {Vector3f(x1, y0, 0), color, Vector2f(1, 0)}};
    renderer.SetVertices(quad, 4);
    renderer.SetMaterial(material, nullptr);
}

void FillRenderers()
{
    Shader* shader = static_cast<Shader*>(Object::Produce(ClassID::Shader, 0, kMemShader, kCreateObjectDefault));
    shader->Reset();
    if (!shader->SetScript(uitest::UIShaderText()))
        return;
    Material* material = Material::CreateMaterial(shader, 0);
    UIRenderer* left = FindRenderer("Left");
    UIRenderer* inner = FindRenderer("Inner");
    UIRenderer* cover = FindRenderer("Cover");
    if (!left || !inner || !cover)
        return;
    FillQuad(*left, material, -20, -20, 20, 20, ColorRGBA32(0, 255, 0, 255));
    FillQuad(*inner, material, -10, -10, 10, 10, ColorRGBA32(0, 0, 255, 255));
    FillQuad(*cover, material, -5, -5, 5, 5, ColorRGBA32(255, 255, 0, 255));
    if (UIRenderer* world = FindRenderer("WorldQuad"))
        FillQuad(*world, material, -1, -1, 1, 1, ColorRGBA32(255, 255, 255, 255));
    s_Filled = true;
}

// The GUI's one behaviour: a label with a white background over the left
// quad, drawn by the GUI repaint after the overlay.
const Rectf kLabel(90, 110, 20, 20); // GUI pixels, from the top left
class LabelBehaviour : public GUIBehaviourInterface
{
public:
    bool GetUseGUILayout(BehaviourListNode&) override { return false; }
    GUIControlIDList* GetControlIDList(BehaviourListNode&) override { return &m_IDs; }
    bool DoGUI(BehaviourListNode&, int, int) override
    {
        ImmediateGUIState& state = GetImmediateGUIState();
        return RunOnGUI(state, m_IDs, [&] { DoLabel(state, kLabel, GUIContent(), m_Style); });
    }
    void Install()
    {
        Texture2D* white = NewTexture2D(AwakeFromLoadMode::kInstantiateOrCreate, kMemTexture);
        white->InitTexture(8, 8, kTexFormatRGBA32, 0, 1);
        std::memset(white->GetRawImageData(), 255, 8 * 8 * 4);
        white->Apply(false, false);
        m_Style.m_Normal.m_Background.instanceID = white->GetInstanceID();
        SetGUIBehaviourInterface(this);
        GetGUIEventDispatcher().AddBehaviour(m_Node);
    }

private:
    GUIControlIDList m_IDs;
    BehaviourListNode m_Node;
    GUIStyle m_Style;
};
LabelBehaviour* s_Label = nullptr;

// The world canvases' step of the frame, wrapped: how many one-frame
// renderers the scene holds right after it, frame by frame.
GlobalCallback s_SubmitWorldCanvases = nullptr;
std::array<int, 8> s_Queued = {-1, -1, -1, -1, -1, -1, -1, -1};
void SubmitAndCount()
{
    s_SubmitWorldCanvases();
    if (size_t(s_Frame) < s_Queued.size())
        s_Queued[size_t(s_Frame)] = int(GetSceneNodeRegistry().GetIntermediateRenderers().Size());
}

// The player's frame routine calls this at every frame's end.
void AtFrameEnd()
{
    ++s_Frame;
    if (s_Frame == 1)
        FillRenderers();
    if (s_Frame == 3 && s_BatchMode)
        RequestTermination();
    if (s_Frame == 3 && !s_BatchMode)
    {
        s_ReadWidth = GetScreenManagerInterface().GetWidth();
        s_ReadHeight = GetScreenManagerInterface().GetHeight();
        if (IsGfxDevice() && s_ReadWidth == kWidth && s_ReadHeight == kHeight)
            GetGfxDevice().CaptureScreenshot(0, 0, s_ReadWidth, s_ReadHeight, s_Pixels.data());
        RequestTermination();
    }
}

void OnStep(const char* step)
{
    if (std::string(step) != "message loop")
        return;
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    callbacks.SetFrameHook(kFrameHookUnowned, AtFrameEnd);
    s_SubmitWorldCanvases = callbacks.GetFrameHook(kFrameHookCanvasPreRender);
    if (s_SubmitWorldCanvases)
        callbacks.SetFrameHook(kFrameHookCanvasPreRender, SubmitAndCount);
    static LabelBehaviour s_Behaviour;
    s_Label = &s_Behaviour;
    s_Label->Install();
}

struct Problems
{
    std::string text;
    void Pixel(int x, int y, int r, int g, int b, const char* what)
    {
        if (x < 0 || y < 0 || x >= s_ReadWidth || y >= s_ReadHeight)
        {
            text += std::string(what) + ": outside the frame\n";
            return;
        }
        const uint8_t* p = &s_Pixels[(size_t(y) * size_t(s_ReadWidth) + size_t(x)) * 4];
        if (std::abs(p[0] - r) > kTolerance || std::abs(p[1] - g) > kTolerance || std::abs(p[2] - b) > kTolerance)
        {
            char line[200];
            std::snprintf(line, sizeof(line), "%s: pixel (%d, %d) is (%d, %d, %d), expected (%d, %d, %d)\n", what, x,
                          y, p[0], p[1], p[2], r, g, b);
            text += line;
        }
    }
};

class CanvasFrameTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_Root = GetExecutablePath() + "_Game";
        fs::remove_all(s_Root);
        fs::create_directories(s_Root);
        std::ofstream(s_Root + "/Canvas.txt") << kGame;
        std::ofstream(s_Root + "/Solid.shader") << kSolidShader;
        // The player plays the data folder named after its executable.
        fs::remove_all(DataFolder());
        const std::string command = std::string("'") + KAVIO_TEST_DATA_FOLDER_WRITER + "' '" + DataFolder() +
                                    "' --game '" + s_Root + "/Canvas.txt' --scripting-runtime '" +
                                    KAVIO_TEST_RUNTIME_LIBRARY + "' --managed '" + KAVIO_TEST_ENGINE_ASSEMBLY +
                                    "' > '" + s_Root + "/writer.log' 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    static void TearDownTestSuite()
    {
        fs::remove_all(s_Root);
        fs::remove_all(DataFolder());
    }
    static std::string DataFolder() { return GetExecutablePath() + "_Data"; }
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }

    static std::string s_Root;
};
std::string CanvasFrameTest::s_Root;

[[noreturn]] void PlayAndCheck(bool batchMode)
{
    s_BatchMode = batchMode;
    std::vector<const char*> words = {"player", "-force-opengl", "-screen-width", "320", "-screen-height", "240"};
    if (batchMode)
        words = {"player", "-batchmode"};
    SetPlayerStepObserver(OnStep);
    const int exitCode = PlayerMain(nullptr, nullptr, int(words.size()), words.data(), SW_SHOWDEFAULT);
    SetPlayerStepObserver(nullptr);

    Problems problems;
    if (exitCode != 0)
        problems.text += "exit code " + std::to_string(exitCode) + "\n";
    if (!s_Filled)
        problems.text += "the renderers were not filled\n";
    // The world canvas's one batch is queued at every frame's step once
    // filled (frame 0 counts before the first frame's end filled it), and
    // the frame's end deletes it again.
    for (int frame : {1, 2})
        if (s_Queued[size_t(frame)] != 1)
            problems.text += "frame " + std::to_string(frame) + " queued " + std::to_string(s_Queued[size_t(frame)]) +
                             " one-frame renderers\n";
    if (!batchMode && (s_ReadWidth != kWidth || s_ReadHeight != kHeight))
        problems.text += "the frame is " + std::to_string(s_ReadWidth) + " x " + std::to_string(s_ReadHeight) + "\n";
    if (!batchMode && problems.text.empty())
    {
        // The cube, drawn by the camera, everywhere the overlay is not.
        problems.Pixel(10, 10, 255, 0, 0, "the cube");
        problems.Pixel(300, 220, 255, 0, 0, "the cube");
        // Left at (-60, 0): its quad covers x 80..119, y 100..139.
        problems.Pixel(80, 100, 0, 255, 0, "left, lower left");
        problems.Pixel(119, 139, 0, 255, 0, "left, upper right");
        problems.Pixel(79, 120, 255, 0, 0, "left of left");
        problems.Pixel(120, 120, 255, 0, 0, "right of left");
        // Inner under the nested canvas at (40, 30): x 190..209, y 140..159.
        problems.Pixel(190, 140, 0, 0, 255, "inner, lower left");
        problems.Pixel(200, 150, 0, 0, 255, "inner, centre");
        problems.Pixel(189, 150, 255, 0, 0, "left of inner");
        // Cover at (50, 40): x 205..214, y 155..164, over inner's corner.
        problems.Pixel(207, 157, 255, 255, 0, "cover over inner");
        problems.Pixel(212, 162, 255, 255, 0, "cover");
        problems.Pixel(215, 162, 255, 0, 0, "right of cover");
        // The GUI label (GUI x 90..109, y 110..129 from the top: window
        // rows 110..129) over the left quad, drawn after the overlay.
        problems.Pixel(90, 110, 255, 255, 255, "the label over left");
        problems.Pixel(109, 129, 255, 255, 255, "the label over left");
        problems.Pixel(100, 108, 0, 255, 0, "left below the label");
    }
    std::fputs(problems.text.c_str(), stderr);
    std::fflush(nullptr);
    std::_Exit(problems.text.empty() ? 0 : 1);
}
} // namespace

TEST_F(CanvasFrameTest, QuadsLandWhereTheOverlayProjectionAndTheLayoutPutThemOverTheCamerasAndUnderTheGUI)
{
    EXPECT_EXIT(PlayAndCheck(false), ::testing::ExitedWithCode(0), "^$");
}

// Batch mode draws nothing, but world canvases are queued every frame.
TEST_F(CanvasFrameTest, InBatchModeWorldCanvasesAreQueuedEveryFrame)
{
    EXPECT_EXIT(PlayAndCheck(true), ::testing::ExitedWithCode(0), "^$");
}
