// The desktop backend under SDL's offscreen driver: an SDL virtual joystick
// becomes a HID game pad whose reports drive the input manager's axes and
// button keys by the same path as a real pad, and SDL's text-editing events
// reach the input manager as the input method's composition.

#include <SDL.h>

#include <cstdlib>
#include <cstring>

#include "PlatformLayers/Windows/DesktopBackend.h"
#include "PlatformLayers/Windows/WindowBackend.h"
#include "Runtime/Platform/Windows/Input/Tests/WindowInputFixture.h"

namespace inputtest
{
// Puts an SDL window and the input manager behind each test. The order in SetUp matters: SDL reads
// the environment when it starts, the backend has to be chosen before the window is created, and
// InitInput needs the window's handle.
class DesktopJoystickTest : public InputTest
{
protected:
    void SetUp() override
    {
        InputTest::SetUp();
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        // Virtual joysticks report to windows without the focus only so.
        setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
        ASSERT_TRUE(SelectWindowBackend("desktop"));
        WNDCLASSEXW c = {};
        c.cbSize = sizeof(c);
        c.lpfnWndProc = PlayerLikeWindowProcWithIME;
        c.lpszClassName = L"DesktopJoystickClass";
        RegisterClassExW(&c);
        m_Window = CreateWindowExW(0, L"DesktopJoystickClass", L"Joystick", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40,
                                   320, 240, nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(m_Window);
        ASSERT_TRUE(InitInput(m_Window));
        SetInputActive(true);
    }
    void TearDown() override
    {
        // The input layer goes first, while the window it was bound to still exists. GoogleTest
        // also runs this after a failed assertion in SetUp, so m_Window can still be null here.
        ShutdownInput();
        if (m_Window)
            DestroyWindow(m_Window);
        InputTest::TearDown();
    }
    HWND m_Window = nullptr;
};

TEST_F(DesktopJoystickTest, AVirtualJoystickDrivesAxesAndButtonKeys)
{
    // Two axes, eight buttons and one hat. The hat is numbered after the two axes, so its x and y
    // are read as axes 2 and 3 below.
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 8, 1);
    ASSERT_GE(index, 0) << SDL_GetError();
    SDL_Joystick* joystick = SDL_JoystickOpen(index);
    ASSERT_TRUE(joystick);
    std::vector<std::string> names;
    ASSERT_TRUE(RunFramesUntil([&] {
        GetJoystickNames(names);
        return names.size() == 1;
    }));
    EXPECT_EQ(LoggedCount("Joystick connected (\""), 1u);

    SDL_JoystickSetVirtualAxis(joystick, 0, 32767);
    SDL_JoystickSetVirtualButton(joystick, 2, 1);
    SDL_JoystickSetVirtualHat(joystick, 0, SDL_HAT_UP);
    // Button b has a shared code, 330 + b, and one for joystick n, 330 + 20 * n + b. Button 2 of
    // joystick 1 is therefore held as both 332 and 352.
    ASSERT_TRUE(RunFramesUntil([&] { return Input().GetKey(330 + 2); }));
    ASSERT_TRUE(RunFramesUntil([&] { return Input().GetAxis("Horizontal") == 1.0f; }));
    EXPECT_TRUE(Input().GetKey(330 + 20 + 2)); // joystick 1's own button 2
    EXPECT_FLOAT_EQ(Input().GetJoystickPosition(1, 0), 1.0f);
    EXPECT_FLOAT_EQ(Input().GetJoystickPosition(1, 2), 0.0f); // the hat's x
    EXPECT_FLOAT_EQ(Input().GetJoystickPosition(1, 3), 1.0f); // and y: up

    SDL_JoystickSetVirtualButton(joystick, 2, 0);
    ASSERT_TRUE(RunFramesUntil([&] { return !Input().GetKey(330 + 2); }));

    // The handle is closed before the device behind it is detached; the name list then empties
    // over the following frames.
    SDL_JoystickClose(joystick);
    ASSERT_EQ(SDL_JoystickDetachVirtual(index), 0);
    ASSERT_TRUE(RunFramesUntil([&] {
        GetJoystickNames(names);
        return names.empty();
    }));
    EXPECT_EQ(LoggedCount("Joystick disconnected (\""), 1u);
}

TEST_F(DesktopJoystickTest, TextEditingIsTheInputMethodsComposition)
{
    Input().SetIMECompositionMode(kIMECompositionModeOn);
    // The message carries nothing; it gives the window procedure the occasion to take up the new
    // composition mode before the text arrives.
    SendMessageW(m_Window, WM_NULL, 0, 0);
    SDL_Window* sdl = static_cast<SDL_Window*>(GetDesktopNativeWindow(m_Window));
    ASSERT_TRUE(sdl);
    SDL_Event editing = {};
    editing.type = SDL_TEXTEDITING;
    editing.edit.windowID = SDL_GetWindowID(sdl);
    std::strcpy(editing.edit.text, "\xE3\x81\xAB");
    editing.edit.start = 1;
    ASSERT_EQ(SDL_PushEvent(&editing), 1);
    ASSERT_TRUE(RunFramesUntil([&] { return Input().GetCompositionString() == "\xE3\x81\xAB"; }));
    SDL_Event text = {};
    text.type = SDL_TEXTINPUT;
    text.text.windowID = editing.edit.windowID;
    std::strcpy(text.text.text, "\xE6\x97\xA5");
    ASSERT_EQ(SDL_PushEvent(&text), 1);
    std::string typed;
    ASSERT_TRUE(RunFramesUntil([&] {
        typed += Input().GetInputString();
        return !typed.empty();
    }));
    EXPECT_EQ(typed, "\xE6\x97\xA5");
    // No empty editing event was pushed: the committed text alone ends the composition.
    EXPECT_EQ(Input().GetCompositionString(), "");
}
} // namespace inputtest
