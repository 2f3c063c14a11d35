// The display modes and the player's screen manager on the headless virtual
// desktop: the mode list and the best mode for a request, switches that step
// down when the display refuses, full screen, the screen preferences, the
// start-up resolution, the cursor and the batch-mode window.

#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Interfaces/MaterialInterface.h"
#include "Runtime/Player/BatchModeWindow.h"
#include "Runtime/Player/MessageLoop.h"
#include "Runtime/Player/Settings/PlayerPrefs.h"
#include "Runtime/Player/Tests/Screen/ScreenFixture.h"

namespace
{
using namespace screentest;

const std::vector<DEVMODEW> kDesktop = {
    Mode(640, 480, 8), Mode(1024, 768, 12), Mode(320, 240), Mode(1280, 720), Mode(1024, 768), Mode(768, 1024),
    Mode(1680, 1050), Mode(1024, 768, 16), Mode(1600, 900), Mode(1920, 1080)};

class DisplayModesTest : public ScreenTest
{
};

TEST_F(DisplayModesTest, TheListIsFilteredSortedAndLogsTheDesktopOnce)
{
    UseModes(kDesktop);
    DisplayModes modes;
    std::vector<std::pair<int, int>> sizes;
    modes.GetResolutions(sizes);
    // Nothing before a device exists, and the list is built once it does.
    EXPECT_TRUE(sizes.empty());
    UseDevice(kGfxRendererNull);
    modes.GetResolutions(sizes);
    modes.GetResolutions(sizes);
    const std::vector<std::pair<int, int>> expected = {{1024, 768}, {1280, 720}, {1600, 900},
                                                       {1680, 1050}, {1920, 1080}, {768, 1024}};
    EXPECT_EQ(sizes, expected);
    // 1024 x 768 in 32 and 16 bits, the 12-bit mode left out.
    ASSERT_EQ(modes.GetResolutionList()[0].modes.size(), 2u);
    EXPECT_EQ(modes.GetResolutionList()[0].modes[1].bitsPerPixel, 16);
    const std::string log = ReadLog();
    EXPECT_NE(log.find("desktop: 1920x1080 60Hz; virtual: 1920x1080 at 0,0\n"), std::string::npos);
    EXPECT_EQ(log.find("desktop: "), log.rfind("desktop: "));
}

TEST_F(DisplayModesTest, TheBestModeForARequest)
{
    UseModes(kDesktop);
    UseDevice(kGfxRendererNull);
    DisplayModes modes;
    modes.EnumerateModes();
    auto best = [&](int width, int height, bool fullscreen) {
        const DisplayResolution& r = modes.GetResolutionList()[size_t(modes.FindBestResolutionIndex(width, height, fullscreen))];
        return std::make_pair(r.width, r.height);
    };
    struct Case
    {
        int width, height;
        bool fullscreen;
        std::pair<int, int> chosen;
    } cases[] = {
        {1920, 1080, true, {1920, 1080}},  // the desktop itself in full screen
        {1920, 1080, false, {1680, 1050}}, // windowed: strictly smaller than the desktop
        {800, 1000, true, {1024, 768}},    // the portrait entry's score is multiplied by 16
        {1300, 730, true, {1280, 720}},
        {4000, 3000, true, {1920, 1080}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(best(c.width, c.height, c.fullscreen), c.chosen) << c.width << "x" << c.height;

    DisplayModes empty;
    EXPECT_EQ(empty.FindBestResolutionIndex(800, 600, true), -1);
}

TEST_F(DisplayModesTest, TheRefreshRateOccursWithEveryBitDepth)
{
    UseModes({Mode(1024, 768, 16, 60), Mode(1024, 768, 32, 60), Mode(1024, 768, 32, 75), Mode(1280, 1024, 32, 60),
              Mode(1280, 1024, 32, 75), Mode(1280, 1024, 32, 72)});
    UseDevice(kGfxRendererNull);
    DisplayModes modes;
    modes.EnumerateModes();
    EXPECT_EQ(modes.GetBestRefreshRate(0, 75), 60);
    EXPECT_EQ(modes.GetBestRefreshRate(0, 0), 60);
    // 0 targets the desktop's 72 Hz; a tie goes to the lower rate.
    EXPECT_EQ(modes.GetBestRefreshRate(1, 0), 72);
    EXPECT_EQ(modes.GetBestRefreshRate(1, 61), 60);
    EXPECT_EQ(modes.GetBestRefreshRate(1, 66), 60);
    EXPECT_EQ(modes.GetBestRefreshRate(1, 74), 75);
    EXPECT_EQ(modes.GetBestRefreshRate(2, 60), 0);
}

TEST_F(DisplayModesTest, RefusedSwitchesStepDownTheListThenFail)
{
    UseModes(kDesktop);
    UseDevice(kGfxRendererNull);
    DisplayModes modes;
    HWND window = CreateWindowExW(0, L"KavioWndClass", L"", WS_CAPTION, 0, 0, 320, 240, nullptr, nullptr, nullptr,
                                  nullptr);
    modes.AttachWindow(window);
    InjectDisplayModeSwitchFailures({{1600, 900}, {1280, 720}});
    ASSERT_TRUE(modes.SetResolutionGL(1600, 900, true, 0));
    EXPECT_EQ(GetCollectedErrorDetails(), "Switching to resolution 1600x900 failed, trying lower one\r\n"
                                          "Switching to resolution 1280x720 failed, trying lower one");
    EXPECT_TRUE(modes.IsFullscreen());
    EXPECT_EQ(modes.GetCurrentWidth(), 1024);
    EXPECT_EQ(CurrentMode().dmPelsWidth, 1024u);
    EXPECT_TRUE(DWORD(GetWindowLongA(window, GWL_STYLE)) & WS_POPUP);

    // Back to the desktop when a windowed size is asked for.
    ASSERT_TRUE(modes.SetResolutionGL(800, 600, false, 0));
    EXPECT_FALSE(modes.IsFullscreen());
    EXPECT_EQ(CurrentMode().dmPelsWidth, 1920u);
    EXPECT_EQ(modes.GetCurrentWidth(), 800);
    EXPECT_FALSE(DWORD(GetWindowLongA(window, GWL_STYLE)) & WS_POPUP);

    // Every mode refused: the list is tried twice, then the switch fails.
    ResetErrorDetailsForTests();
    std::vector<std::pair<int, int>> all;
    for (const DisplayResolution& r : modes.GetResolutionList())
        all.emplace_back(r.width, r.height);
    InjectDisplayModeSwitchFailures(all);
    EXPECT_FALSE(modes.SetResolutionGL(1280, 720, true, 0));
    EXPECT_EQ(GetCollectedErrorDetails(), "Switching to resolution 1280x720 failed, trying lower one\r\n"
                                          "Switching to resolution 1024x768 failed, trying lower one\r\n"
                                          "Switching to resolution 1280x720 failed, trying lower one\r\n"
                                          "Switching to resolution 1024x768 failed, trying lower one\r\n"
                                          "All resolution switches have failed");
}

TEST_F(DisplayModesTest, AWindowedRequestIsClampedToTheVirtualScreen)
{
    UseModes({Mode(1024, 768), Mode(1280, 800)});
    UseDevice(kGfxRendererNull);
    DisplayModes modes;
    HWND window = CreateWindowExW(0, L"KavioWndClass", L"", WS_CAPTION, 0, 0, 320, 240, nullptr, nullptr, nullptr,
                                  nullptr);
    modes.AttachWindow(window);
    ASSERT_TRUE(modes.SetWindowedResolution(3000, 600));
    EXPECT_EQ(modes.GetCurrentWidth(), 1280);
    EXPECT_EQ(modes.GetCurrentHeight(), 600);
    RECT client = {};
    GetClientRect(window, &client);
    EXPECT_EQ(client.right - client.left, 1280);
}

class ScreenManagerTest : public ScreenTest
{
};

TEST_F(ScreenManagerTest, AFullScreenRequestSwitchesTheDisplayAndWritesThePreferences)
{
    UseModes(kDesktop);
    UseDevice(kGfxRendererOpenGL);
    ScreenManagerWin& screen = MakeScreen();
    RECT client = {};
    GetClientRect(m_Window, &client);
    EXPECT_EQ(screen.GetWidth(), int(client.right));
    EXPECT_FALSE(screen.IsFullScreen());

    screen.RequestResolution(1280, 720, true, 0);
    EXPECT_TRUE(screen.UpdatePendingResolution());
    EXPECT_TRUE(screen.IsFullScreen());
    EXPECT_EQ(screen.GetWidth(), 1280);
    EXPECT_EQ(screen.GetHeight(), 720);
    EXPECT_EQ(CurrentMode().dmPelsWidth, 1280u);
    EXPECT_EQ(GetPlayerPrefsInt("Screenmanager Resolution Width"), 1280);
    EXPECT_EQ(GetPlayerPrefsInt("Screenmanager Resolution Height"), 720);
    EXPECT_EQ(GetPlayerPrefsInt("Screenmanager Is Fullscreen mode"), 1);
    EXPECT_EQ(GetGfxDevice().GetFrameStats().screenWidth, 1280);
    // The window has a context of its own again, sharing with the master.
    int windowContexts = 0;
    for (const auto& entry : GetGLContexts())
        windowContexts += entry.second->window == m_Window;
    EXPECT_EQ(windowContexts, 1);
    EXPECT_FALSE(screen.UpdatePendingResolution());

    // A full-screen request alone (Alt+Enter) keeps the size.
    screen.RequestFullscreen(false);
    EXPECT_TRUE(screen.UpdatePendingResolution());
    EXPECT_FALSE(screen.IsFullScreen());
    EXPECT_EQ(screen.GetWidth(), 1280);
    EXPECT_EQ(CurrentMode().dmPelsWidth, 1920u);
    EXPECT_EQ(GetPlayerPrefsInt("Screenmanager Is Fullscreen mode", -1), 0);
    EXPECT_EQ(GetPlayerPrefsInt("Screenmanager Resolution Width"), 1280);

    // The offered list carries each entry's best rate.
    std::vector<Resolution> offered;
    screen.GetResolutions(offered);
    ASSERT_EQ(offered.size(), 6u);
    EXPECT_EQ(offered[0].width, 1024);
    EXPECT_EQ(offered[0].refreshRate, 60);
    const Resolution current = screen.GetCurrentResolution();
    EXPECT_EQ(current.width, 1920);
    EXPECT_EQ(current.refreshRate, 60);
}

TEST_F(ScreenManagerTest, AlternatingFullScreenAtTheWindowsSize)
{
    UseModes(kDesktop);
    UseDevice(kGfxRendererOpenGLES30);
    ScreenManagerWin& screen = MakeScreen();
    ASSERT_TRUE(screen.SetResolutionImmediate(1024, 768, false, 0));
    EXPECT_EQ(screen.GetWidth(), 1024);
    EXPECT_EQ(GetPlayerPrefsInt("Screenmanager Is Fullscreen mode", -1), 0);
    // OpenGL ES only resizes the window.
    screen.SetFullscreen(true);
    EXPECT_EQ(GetPlayerPrefsInt("Screenmanager Resolution Width"), 1024);
    EXPECT_EQ(GetPlayerPrefsInt("Screenmanager Resolution Height"), 768);
    EXPECT_EQ(CurrentMode().dmPelsWidth, 1920u);
}

TEST_F(ScreenManagerTest, ASwitchThatFailsEverywhereIsFatal)
{
    UseModes(kDesktop);
    UseDevice(kGfxRendererOpenGL);
    ScreenManagerWin& screen = MakeScreen();
    std::vector<std::pair<int, int>> all;
    for (const DEVMODEW& mode : kDesktop)
        all.emplace_back(int(mode.dmPelsWidth), int(mode.dmPelsHeight));
    InjectDisplayModeSwitchFailures(all);
    EXPECT_EXIT(screen.SetResolutionImmediate(1280, 720, true, 0), ::testing::ExitedWithCode(1), "");
}

TEST_F(ScreenManagerTest, TheStartupResolutionComesFromThePreferences)
{
    UseModes(kDesktop);
    UseDevice(kGfxRendererOpenGL);
    ScreenManagerWin& screen = MakeScreen();
    // First run in full screen with the native resolution: the desktop's.
    ASSERT_TRUE(ApplyStartupResolution());
    EXPECT_TRUE(screen.IsFullScreen());
    EXPECT_EQ(screen.GetWidth(), 1920);
    EXPECT_EQ(GetPlayerPrefsInt("Screenmanager Resolution Width"), 1920);

    // Once the preferences exist they are used.
    SetPlayerPrefsInt("Screenmanager Resolution Width", 1600);
    SetPlayerPrefsInt("Screenmanager Resolution Height", 900);
    SetPlayerPrefsInt("Screenmanager Is Fullscreen mode", 0);
    ASSERT_TRUE(ApplyStartupResolution());
    EXPECT_FALSE(screen.IsFullScreen());
    EXPECT_EQ(screen.GetWidth(), 1600);
    EXPECT_EQ(screen.GetHeight(), 900);
    EXPECT_TRUE(screen.GetShowCursor());
}

TEST_F(ScreenManagerTest, TheStartupResolutionWithoutNativeUsesTheDefaults)
{
    UseModes(kDesktop);
    UseDevice(kGfxRendererOpenGL);
    m_Settings->defaultIsNativeResolution = false;
    m_Settings->defaultScreenWidth = 1280;
    m_Settings->defaultScreenHeight = 720;
    ScreenManagerWin& screen = MakeScreen();
    ASSERT_TRUE(ApplyStartupResolution());
    EXPECT_TRUE(screen.IsFullScreen());
    EXPECT_EQ(screen.GetWidth(), 1280);
    EXPECT_EQ(CurrentMode().dmPelsHeight, 720u);
}

// The OpenGL kind that counts how deep the main thread holds the context
// (behind a render thread the programs are built there only while it does
// not), and the shader reloads with the depth each ran at.
class OwnershipDevice : public DeviceOfKind
{
public:
    OwnershipDevice() : DeviceOfKind(kGfxRendererOpenGL) {}
    void AcquireContextOwnership() override { ++depth; }
    void ReleaseContextOwnership() override { --depth; }
    int depth = 0;
};

struct ShaderReloads : MaterialInterface
{
    explicit ShaderReloads(const OwnershipDevice& device) : device(device) {}
    void ReloadAllShaders() override { depths.push_back(device.depth); }
    const OwnershipDevice& device;
    std::vector<int> depths;
};

// The player window's procedure as far as sizes go: its WM_SIZE reaches the
// screen manager through the message loop's resize handling.
LRESULT ResizingWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SIZE && wParam != SIZE_MINIMIZED)
        HandleWindowResize(window, LOWORD(DWORD_PTR(lParam)), HIWORD(DWORD_PTR(lParam)));
    return DefWindowProcW(window, message, wParam, lParam);
}

// A switch places the window, whose resize message arrives inside the switch;
// that resize must not switch again, or the shaders would be reloaded while
// the main thread still holds the context (their programs then fail to build
// behind the render thread). A user's resize still switches and reloads.
TEST_F(ScreenManagerTest, ASwitchReloadsTheShadersOnceAfterGivingTheContextBackAndAUserResizeToo)
{
    UseModes(kDesktop);
    OwnershipDevice* device = KAVIO_NEW(OwnershipDevice, kMemGfxDevice);
    UseDevice(kGfxRendererOpenGL, device);
    ShaderReloads reloads(*device);
    SetMaterialInterface(&reloads);
    m_Settings->defaultIsFullScreen = false;
    ScreenManagerWin& screen = MakeScreen();
    SetWindowLongPtrW(m_Window, GWLP_WNDPROC, LONG_PTR(ResizingWindowProc));

    struct Step
    {
        const char* what;
        std::function<void()> run;
        int width, height;
        bool fullscreen;
    };
    const Step steps[] = {
        {"the start-up resolution, windowed", [] { ASSERT_TRUE(ApplyStartupResolution()); }, 1024, 768, false},
        {"full screen at the window's size", [&] { screen.SetFullscreen(true); }, 1024, 768, true},
        {"a requested windowed size", [&] { screen.RequestResolution(1280, 720, false, 0); screen.UpdatePendingResolution(); },
         1280, 720, false},
        {"the user's resize of the window",
         [&]
         {
             InjectResize(m_Window, 800, 600);
             MSG message;
             while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
                 DispatchMessageW(&message);
         },
         800, 600, false},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        reloads.depths.clear();
        step.run();
        EXPECT_EQ(reloads.depths, std::vector<int>{0});
        EXPECT_EQ(device->depth, 0);
        EXPECT_EQ(screen.GetWidth(), step.width);
        EXPECT_EQ(screen.GetHeight(), step.height);
        EXPECT_EQ(screen.IsFullScreen(), step.fullscreen);
        RECT client = {};
        GetClientRect(m_Window, &client);
        EXPECT_EQ(int(client.right), step.width);
        EXPECT_EQ(int(client.bottom), step.height);
        EXPECT_EQ(GetPlayerPrefsInt("Screenmanager Resolution Width"), step.width);
    }
    SetMaterialInterface(nullptr);
}

TEST_F(ScreenManagerTest, TheCursorShowsOutsideAWindowedPlayerAndLocksOnlyWhenAllowed)
{
    UseModes(kDesktop);
    UseDevice(kGfxRendererNull);
    ScreenManagerWin& screen = MakeScreen();
    SetWindowPos(m_Window, nullptr, 100, 50, 400, 300, 0);

    screen.SetMouseInsideWindow(true);
    screen.SetShowCursor(false);
    EXPECT_FALSE(CursorShown());
    screen.SetMouseInsideWindow(false);
    EXPECT_TRUE(CursorShown());
    EXPECT_FALSE(screen.GetShowCursor());
    screen.SetMouseInsideWindow(true);
    EXPECT_FALSE(CursorShown());
    screen.SetShowCursor(true);
    EXPECT_TRUE(CursorShown());

    // Locking clips the cursor to the window rectangle's centre.
    screen.SetLockCursor(true);
    EXPECT_TRUE(screen.GetLockCursor());
    RECT frame = {}, clip = {};
    GetWindowRect(m_Window, &frame);
    ASSERT_TRUE(GetClipCursor(&clip));
    const LONG x = (frame.left + frame.right) / 2, y = (frame.top + frame.bottom) / 2;
    EXPECT_EQ(clip.left, x);
    EXPECT_EQ(clip.right, x);
    EXPECT_EQ(clip.top, y);
    POINT cursor = {};
    GetCursorPos(&cursor);
    EXPECT_EQ(cursor.x, x);
    EXPECT_EQ(cursor.y, y);
    EXPECT_FALSE(CursorShown());

    // Paused (the lock not allowed): unlocked, and no lock until allowed.
    screen.SetAllowCursorLock(false);
    EXPECT_FALSE(screen.GetLockCursor());
    EXPECT_TRUE(CursorShown());
    screen.SetLockCursor(true);
    EXPECT_FALSE(screen.GetLockCursor());
    screen.SetAllowCursorLock(true);
    EXPECT_FALSE(screen.GetLockCursor());
}

TEST_F(ScreenManagerTest, BatchModeAnswersFromTheHiddenWindowAndAppliesNoResolution)
{
    UseModes(kDesktop);
    UseDevice(kGfxRendererNull);
    InstallPlayerScreenManager();
    CreateScreenManager();
    BatchModeWindow* holder = CreateBatchModeWindow(L"Rocket");
    ASSERT_NE(holder, nullptr);
    ScreenManagerWin& screen = *GetPlayerScreenManager();
    ASSERT_TRUE(screen.SetWindow(holder->window));
    wchar_t className[64] = {}, title[64] = {};
    GetClassNameW(holder->window, className, 64);
    GetWindowTextW(holder->window, title, 64);
    EXPECT_STREQ(className, L"Kavio.BatchModeWindow");
    EXPECT_STREQ(title, L"Rocket");
    EXPECT_FALSE(IsWindowVisible(holder->window));
    RECT client = {};
    GetClientRect(holder->window, &client);
    EXPECT_EQ(screen.GetWidth(), int(client.right));
    EXPECT_EQ(screen.GetHeight(), int(client.bottom));
    // The null device applies nothing to the display.
    EXPECT_TRUE(screen.SetResolutionImmediate(800, 600, true, 0));
    EXPECT_EQ(CurrentMode().dmPelsWidth, 1920u);
    EXPECT_FALSE(screen.IsFullScreen());
    DestroyBatchModeWindow(holder);
}
} // namespace
