// A game made by the data-folder writer, started in this process by the
// player's own start-up on the Direct3D 9 device (over the layer's model of
// the library, with a window-less screen manager of the game's 640 x 480),
// its first scene loaded and one frame played by the player's frame
// routine, whose rendering goes through the camera registry and the render
// loops: directly and behind the threaded client.
//
// The scene: a default camera at the origin, a directional light shining
// along +z, linear fog from 10 to 50 and a cube at (1, 2, 6) drawn with a
// fixed-function vertex-lit pass. Expected values come from these numbers:
// the draw's c0-c3 hold projection x view x world worked out here (the
// camera's default 60 degrees, 0.3 and 1000 at the window's aspect,
// Direct3D depth 0..1, the view negating z), the light's registers hold its
// direction towards the light in view space and its colour x intensity, the
// fog states the level's fog, and the cleared pixels read back as the
// camera's background in bytes (its default, or the colour its `camera`
// statement gives).

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "PlatformLayers/Direct3D/Tests/D3D9Model.h"
#include "Runtime/Core/Memory/Tests/MemoryTestSupport.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Engine/EngineInitialization.h"
#include "Runtime/GfxDevice/D3D/D3D9Context.h"
#include "Runtime/GfxDevice/D3D/GfxDeviceD3D9.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ScreenManager.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/Player/LevelLoading.h"
#include "Runtime/Player/PlayerInit.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerState.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Serialize/Loading/PreloadManager.h"
#include "Tools/DataFolderWriter/DataFolderWriter.h"
#include "Tools/DataFolderWriter/GameDescription.h"

namespace d3d9_frames_end_to_end_tests
{
namespace
{
// The scene's numbers, as the description below states them.
const int kWidth = 640, kHeight = 480;
const double kFov = 60, kNear = 0.3, kFar = 1000; // the Camera's defaults
const double kCube[3] = {1, 2, 6};
const float kLightColor[3] = {0.8f, 0.7f, 0.6f};
const float kLightIntensity = 0.5f;
// The Camera's default background (its default clear, the skybox, clears to
// it when the level has no skybox material).
const float kBackground[4] = {0.192f, 0.302f, 0.475f, 0.02f};

// The game, its camera given by the camera statement.
std::string Game(const std::string& camera)
{
    return std::string("screen 640 480\n"
                       "scene mainData shared sharedassets0.assets\n"
                       "asset Shader FixedLit file FixedLit.shader\n"
                       "asset Material Lit shader FixedLit\n"
                       "asset Mesh Box cube\n"
                       "fog on mode 1 color 0.2 0.4 0.6 1 start 10 end 50\n"
                       "object Camera\n") +
           camera + "\n" +
           "object Sun\n"
           "  light directional color 0.8 0.7 0.6 1 intensity 0.5\n"
           "object Box position 1 2 6\n"
           "  component MeshFilter\n"
           "  component MeshRenderer\n"
           "  mesh Box\n"
           "  material Lit\n";
}

const char kFixedLitShader[] = "Shader \"Tests/D3D9FixedLit\" { SubShader { Pass {\n"
                               "    Tags { \"LightMode\" = \"Vertex\" }\n"
                               "    Material { Diffuse (1,1,1,1) }\n"
                               "    Lighting On\n"
                               "} } Fallback Off }";

struct Rows
{
    double m[4][4];
};
Rows Multiply(const Rows& a, const Rows& b)
{
    Rows r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k)
                r.m[i][j] += a.m[i][k] * b.m[k][j];
    return r;
}
// P x V x W as rows: the perspective of the camera's defaults at the
// screen's aspect with depth mapped to 0..1, the view of a camera at the
// origin looking down +z (z negated), the cube moved to its place.
Rows ExpectedMvp()
{
    const double f = 1.0 / std::tan(kFov * 0.5 * 3.14159265358979 / 180.0);
    const double aspect = double(kWidth) / double(kHeight);
    Rows p{{{f / aspect, 0, 0, 0},
            {0, f, 0, 0},
            {0, 0, (kFar + kNear) / (kNear - kFar), 2.0 * kFar * kNear / (kNear - kFar)},
            {0, 0, -1, 0}}};
    for (int c = 0; c < 4; ++c)
        p.m[2][c] = 0.5 * p.m[2][c] + 0.5 * p.m[3][c];
    const Rows v{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -1, 0}, {0, 0, 0, 1}}};
    const Rows w{{{1, 0, 0, kCube[0]}, {0, 1, 0, kCube[1]}, {0, 0, 1, kCube[2]}, {0, 0, 0, 1}}};
    return Multiply(Multiply(p, v), w);
}

// The player's window as the screen manager reports it, without a window
// system: the description's 640 x 480 (the device's back buffer and the
// camera's aspect follow it).
class WindowSizedScreen : public ScreenManager
{
public:
    WindowSizedScreen() { SetStoredSize(kWidth, kHeight); }
};
ScreenManager* MakeWindowSizedScreen()
{
    return new WindowSizedScreen;
}

uint32_t Bits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

class D3D9FramesEndToEndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureMemoryManagerActive();
        ResetEngineStateForTests();
        const char* tmp = getenv("TMPDIR");
        m_Folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/player_d3d9_frames_XXXXXX";
        ASSERT_NE(mkdtemp(&m_Folder[0]), nullptr);
        // What the command line wires up for "-force-d3d9", with the model as
        // the library.
        m_Model.Install();
        SetD3DAdapter(0);
        InstallGfxDeviceOwner();
        RegisterGfxDeviceD3D9();
        InstallGfxDeviceClient();
        GetGfxDeviceSetup().forcedRenderer = kGfxRendererD3D9;
        InstallScreenManagerOwner();
        SetScreenManagerFactory(MakeWindowSizedScreen);
    }
    void TearDown() override
    {
        if (IsEngineInitialized())
            PlayerShutdownEngine();
        DestroyPreloadManager();
        GetGfxDeviceSetup() = GfxDeviceSetup();
        SetGfxDeviceClientFactory(nullptr);
        SetScreenManagerFactory(nullptr);
        RegisterGfxDeviceCreator(kGfxRendererD3D9, nullptr);
        CleanupD3D();
        m_Model.Uninstall();
        ResetEngineStateForTests();
        const std::string command = "rm -rf '" + m_Folder + "'";
        EXPECT_EQ(system(command.c_str()), 0);
    }

    void WriteGame(const std::string& camera)
    {
        DataFolderDescription description = DefaultDataFolderDescription();
        description.scenes.clear();
        description.resources.clear();
        {
            FILE* shader = std::fopen((m_Folder + "/FixedLit.shader").c_str(), "w");
            ASSERT_NE(shader, nullptr);
            std::fputs(kFixedLitShader, shader);
            std::fclose(shader);
        }
        std::string error;
        ASSERT_TRUE(ReadGameDescription(Game(camera), m_Folder, description, error)) << error;
        // Renderers keep the materials their `material` lines give, as the
        // writer's tool stores them.
        description.assignMaterials = AssignRendererMaterials;
        ASSERT_TRUE(WriteDataFolder(m_Folder, description));
    }

    // Starts the player on the folder, loads the first scene and plays one
    // rendered frame; the draws' calls are left in the model.
    void PlayOneFrame()
    {
        testing::internal::CaptureStdout();
        const bool started = PlayerInitEngineNoGraphics(m_Folder, m_Folder) && PlayerInitEngineGraphics();
        const std::string output = testing::internal::GetCapturedStdout();
        ASSERT_TRUE(started) << output;
        ASSERT_TRUE(IsGfxDevice());
        ASSERT_EQ(GetGfxDevice().GetRenderer(), kGfxRendererD3D9);
        LoadFirstScene();
        GetTimeManagerPtr()->ResetTime();
        PlayerState& player = GetPlayerState();
        player.running = true;
        // Behind the threaded client the render thread may still be running
        // the start-up's commands: the journal is read once it has caught up.
        WaitForRenderThread();
        m_Model.Take();
        EXPECT_TRUE(PlayerLoop(false));
        WaitForRenderThread();
    }
    static void WaitForRenderThread()
    {
        GfxDevice& device = GetGfxDevice();
        device.WaitOnCPUFence(device.InsertCPUFence());
    }

    // `background`: the camera's background colour as bytes.
    void CheckFrame(const std::vector<uint8_t>& background)
    {
        GfxDevice& device = GetGfxDevice();
        // Corners of the 640 x 480 window: the background (the model draws
        // no triangles, so every pixel is the clear's).
        const int corners[2][2] = {{0, 0}, {kWidth - 1, kHeight - 1}};
        for (const auto& at : corners)
        {
            uint8_t pixel[4] = {};
            EXPECT_TRUE(device.CaptureScreenshot(at[0], at[1], 1, 1, pixel)) << at[0];
            EXPECT_EQ(std::vector<uint8_t>(pixel, pixel + 4), background) << at[0];
        }

        device.AcquireContextOwnership();
        const D3D9ModelState& m = m_Model.state;
        // One draw: the cube's 24 vertices (four a face) as 12 triangles.
        std::vector<D3DCall> draws;
        for (D3DCall& call : m_Model.Take())
            if (call.kind == D3DCallKind::DrawIndexedPrimitive)
                draws.push_back(std::move(call));
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0].a, uint32_t(D3DPT_TRIANGLELIST));
        EXPECT_EQ(draws[0].d, 24u);
        ASSERT_GE(draws[0].words.size(), 2u);
        EXPECT_EQ(draws[0].words[1], 12u);
        const Rows mvp = ExpectedMvp();
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                EXPECT_NEAR(m.vertexConstants[r][c], mvp.m[r][c], 1e-4) << r << c;
        // Towards the light in view space; its colour x intensity.
        EXPECT_NEAR(m.vertexConstants[61][0], 0, 1e-6);
        EXPECT_NEAR(m.vertexConstants[61][1], 0, 1e-6);
        EXPECT_NEAR(m.vertexConstants[61][2], 1, 1e-6);
        EXPECT_EQ(m.vertexConstants[61][3], 0);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(m.vertexConstants[62][c], kLightColor[c] * kLightIntensity, 1e-6) << c;
        // Linear fog from 10 to 50 in (0.2, 0.4, 0.6) = 0xFF336699.
        EXPECT_EQ(m.renderStates[D3DRS_FOGENABLE], 1u);
        EXPECT_EQ(m.renderStates[D3DRS_FOGTABLEMODE], uint32_t(D3DFOG_LINEAR));
        EXPECT_EQ(m.renderStates[D3DRS_FOGSTART], Bits(10));
        EXPECT_EQ(m.renderStates[D3DRS_FOGEND], Bits(50));
        EXPECT_EQ(m.renderStates[D3DRS_FOGCOLOR], 0xFF336699u);
        device.ReleaseContextOwnership();
    }

    std::string m_Folder;
    D3D9Model m_Model;
};

std::vector<uint8_t> Bytes(const float (&colour)[4])
{
    std::vector<uint8_t> bytes;
    for (float c : colour)
        bytes.push_back(uint8_t(std::lround(c * 255.0f)));
    return bytes;
}

TEST_F(D3D9FramesEndToEndTest, AWrittenSceneRenderedByTheCameraRegistryCarriesItsNumbersDirect)
{
    GetGfxDeviceSetup().threadingMode = kGfxThreadingForceDirect;
    ASSERT_NO_FATAL_FAILURE(WriteGame("  component Camera"));
    ASSERT_NO_FATAL_FAILURE(PlayOneFrame());
    EXPECT_EQ(GetGfxThreadingMode(), kGfxThreadingModeDirect);
    EXPECT_EQ(Bytes(kBackground), (std::vector<uint8_t>{49, 77, 121, 5}));
    CheckFrame(Bytes(kBackground));
}

TEST_F(D3D9FramesEndToEndTest, AWrittenSceneRenderedByTheCameraRegistryCarriesItsNumbersThreaded)
{
    GetGfxDeviceSetup().threadingMode = kGfxThreadingForceThreaded;
    ASSERT_NO_FATAL_FAILURE(WriteGame("  component Camera"));
    ASSERT_NO_FATAL_FAILURE(PlayOneFrame());
    EXPECT_EQ(GetGfxThreadingMode(), kGfxThreadingModeThreaded);
    CheckFrame(Bytes(kBackground));
}

// A camera of the writer's `camera` statement clearing to its own colour:
// (1, 0.5, 0.25, 1) reads back as (255, 128, 64, 255).
TEST_F(D3D9FramesEndToEndTest, ACameraClearingToItsColourReadsBackItsBytesThreaded)
{
    GetGfxDeviceSetup().threadingMode = kGfxThreadingForceThreaded;
    ASSERT_NO_FATAL_FAILURE(WriteGame("  camera clear color background 1 0.5 0.25 1"));
    ASSERT_NO_FATAL_FAILURE(PlayOneFrame());
    CheckFrame({255, 128, 64, 255});
}
} // namespace
} // namespace d3d9_frames_end_to_end_tests
