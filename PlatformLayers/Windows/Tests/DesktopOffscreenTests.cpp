/*
 * Drives the desktop window backend without a screen by pushing hand-made SDL events and checking
 * the window messages that come out. The window procedure from the shared test support records
 * each message, and the pump runs until the expected one appears. Title, client size, display
 * mode, message box and closing are checked on the same window, so the steps depend on their order
 * and closing comes last.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <cstring>

#include "PlatformLayers/Windows/DesktopBackend.h"
#include "PlatformLayers/Windows/Tests/DesktopTestSupport.h"
#include "PlatformLayers/Windows/WindowBackend.h"

namespace
{
// Keeps the caption and text of the last dialog reported, so the test can check a message box that
// nobody sees.
struct RecordingReports : WindowsLayerReports
{
    std::string caption, text;
    void DialogAnswered(const std::string& c, const std::string& t, int) override
    {
        caption = c;
        text = t;
    }
};

// Returns void because ASSERT_EQ needs it. SDL_PushEvent gives 1 when the event was queued, 0 when
// it was filtered out and a negative value on error.
void Push(SDL_Event event)
{
    ASSERT_EQ(SDL_PushEvent(&event), 1);
}
} // namespace

TEST(DesktopOffscreen, SdlEventsBecomeTheSameWindowMessages)
{
    // SDL reads this variable when its video part starts, so it has to be set before the backend
    // is selected.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ASSERT_TRUE(SelectWindowBackend("desktop"));
    EXPECT_STREQ(GetWindowBackendName(), "desktop");
    HWND window = CreateRecordingWindow();
    ASSERT_TRUE(window);
    SDL_Window* sdl = static_cast<SDL_Window*>(GetDesktopNativeWindow(window));
    ASSERT_TRUE(sdl);
    RECT client;
    GetClientRect(window, &client);
    int width = 0, height = 0;
    SDL_GetWindowSize(sdl, &width, &height);
    EXPECT_EQ(width, client.right);
    EXPECT_EQ(height, client.bottom);
    EXPECT_TRUE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_SHOWN);
    SetWindowTextW(window, L"Renamed");
    EXPECT_STREQ(SDL_GetWindowTitle(sdl), "Renamed");
    // The condition never holds, so this pumps for the full 100 ms and drains the messages of
    // creation and renaming. Clearing the record afterwards makes the later indexes refer to the
    // injected keys alone.
    PumpUntil([] { return false; }, 100);
    Recorded().clear();

    // SDL events name their window by this id, not by pointer.
    Uint32 id = SDL_GetWindowID(sdl);
    SDL_Event key = {};
    key.type = SDL_KEYDOWN;
    key.key.windowID = id;
    key.key.state = SDL_PRESSED;
    key.key.keysym.sym = SDLK_a;
    key.key.keysym.scancode = SDL_SCANCODE_A;
    Push(key);
    // SDL reports typed text separately from the key press. It is pushed between press and release
    // so that WM_CHAR can be checked to fall between the two key messages.
    SDL_Event text = {};
    text.type = SDL_TEXTINPUT;
    text.text.windowID = id;
    std::strcpy(text.text.text, "a");
    Push(text);
    key.type = SDL_KEYUP;
    key.key.state = SDL_RELEASED;
    Push(key);
    ASSERT_TRUE(PumpUntil([] { return IndexOf(WM_KEYUP) >= 0; }));
    ASSERT_TRUE(Saw(WM_KEYDOWN, 'A'));
    ASSERT_TRUE(Saw(WM_CHAR, 'a'));
    EXPECT_LT(IndexOf(WM_KEYDOWN), IndexOf(WM_CHAR));
    EXPECT_LT(IndexOf(WM_CHAR), IndexOf(WM_KEYUP));
    // Bits 16 to 23 of lParam carry the scan code: 0x001E0001 shifted right by 16 and masked gives
    // 0x1E.
    EXPECT_EQ((Recorded()[size_t(IndexOf(WM_KEYDOWN))].lParam >> 16) & 0xFF, 0x1E); // the PC scan code of A

    SDL_Event resize = {};
    resize.type = SDL_WINDOWEVENT;
    resize.window.windowID = id;
    resize.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    resize.window.data1 = 500;
    resize.window.data2 = 300;
    Push(resize);
    ASSERT_TRUE(PumpUntil([] { return Saw(WM_SIZE, SIZE_RESTORED) && IndexOf(WM_SIZE) >= 0; }));
    PumpUntil([] { return false; }, 50);
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, 500);
    EXPECT_EQ(client.bottom, 300);

    DEVMODEW mode = {};
    EXPECT_TRUE(EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &mode));
    EXPECT_GT(mode.dmPelsWidth, 0u);

    // No message box under the offscreen driver: reported and answered OK.
    RecordingReports reports;
    SetWindowsLayerReports(&reports);
    EXPECT_EQ(MessageBoxW(window, L"Text", L"Caption", MB_OK | MB_ICONERROR), IDOK);
    EXPECT_EQ(reports.caption, "Caption");
    EXPECT_EQ(reports.text, "Text");
    // reports is a local object, so it is unregistered before it goes out of scope.
    SetWindowsLayerReports(nullptr);

    SDL_Event close = {};
    close.type = SDL_WINDOWEVENT;
    close.window.windowID = id;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    Push(close);
    ASSERT_TRUE(PumpUntil([] { return IndexOf(WM_CLOSE) >= 0; }));
    EXPECT_FALSE(IsWindow(window)); // DefWindowProcW destroyed it
    EXPECT_EQ(GetDesktopNativeWindow(window), nullptr);
    SDL_Quit();
}
