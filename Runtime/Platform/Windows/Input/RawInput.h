#pragma once

// The Windows input layer: window messages and the raw mouse turned into the
// input manager's polled state.
//
// One RawInputManager gathers what arrives between two frames: raw mouse
// movement and wheel (WM_INPUT), key presses and releases (the keyboard
// messages) and the joystick layer's states. UpdateInput, once before every
// frame, hands it to the input manager. Mouse buttons, the mouse position and
// typed characters go to the input manager directly from the messages
// (InputProcessMessage). A window that loses the focus releases everything
// held (SetInputActive(false)).
//
// Failures are logged with the layer's texts and leave what exists usable;
// none throws. Main thread only; nothing is locked.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "PlatformLayers/Windows/WinTypes.h"
#include "Runtime/Platform/Windows/Input/Joysticks.h"
#include "Runtime/Core/Math/Vector2.h"

// The engine key code of a Windows virtual key (0 for none, and for keys
// outside 0-255).
int VirtualKeyToKeyCode(int virtualKey);


class RawInputManager
{
public:
    RawInputManager();
    virtual ~RawInputManager();
    // Opens the devices and registers the raw mouse for the window; false
    // (and everything shut down) on failure.
    virtual bool Init(HWND window);
    virtual void Shutdown();
    virtual void GetJoystickNames(std::vector<std::string>& names);
    virtual void SetActive(bool active);
    // The raw mouse registered for the window; the flag is not used.
    virtual bool Rebind(bool flag, HWND window);
    // Once per frame: the gathered input to the input manager, or dropped
    // when discarding. False when the devices could not be polled.
    virtual bool Update(bool discard);
    virtual LRESULT OnKeyMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    virtual LRESULT OnRawInput(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // A joystick interface arrived or left; 1.
    virtual int OnDeviceChange(const std::wstring& devicePath, bool arrived);
    virtual bool PollDevices();
    // Opens the joystick at the path (a known path again when notify is set:
    // it reconnects under its number); connection texts only with notify.
    void AddJoystick(const std::wstring& devicePath, bool notify);

    bool IsActive() const { return m_Active; }
    HWND GetWindow() const { return m_Window; }
    // The joystick layer's states and devices, by joystick number.
    std::map<int, std::shared_ptr<JoystickState>>& GetJoystickStates() { return m_JoystickStates; }
    std::vector<std::shared_ptr<HIDJoystick>>& GetJoystickDevices() { return m_Joysticks; }
    // What is gathered now (tests).
    float GetAccumulatedX() const { return m_MouseX; }
    float GetAccumulatedY() const { return m_MouseY; }
    float GetAccumulatedWheel() const { return m_Wheel; }

private:
    struct PendingKey
    {
        int code;
        bool down;
    };
    bool RegisterRawMouse(HWND window);
    void AddKey(int code, bool down) { m_PendingKeys.push_back({code, down}); }
    void AddRawInputJoysticks(const std::vector<RAWINPUTDEVICELIST>& devices);
    uint32_t UsedXInputSlots() const;

    float m_MouseX = 0.0f;
    float m_MouseY = 0.0f;
    float m_Wheel = 0.0f;
    std::vector<PendingKey> m_PendingKeys;
    std::map<int, std::shared_ptr<JoystickState>> m_JoystickStates;
    HWND m_Window = nullptr;
    int m_JoystickButtonKeyCodes[20];
    bool m_Active = false;
    std::vector<std::shared_ptr<HIDJoystick>> m_Joysticks;
    int m_NextJoystickNumber = 0;
};

// The one manager, or null.
RawInputManager* GetRawInputManager();

// --- Entry points of the player shell -------------------------------------------

// Creates the manager for the window unless one exists; false when its
// initialisation failed (then there is none).
bool InitInput(HWND window);
bool IsInputInitialized();
// The manager moves to the window (player main, when input exists already).
void RebindInput(HWND window);
// The manager moves to the window; mouse trails are off while full screen.
void BindInputWindow(HWND window, bool fullScreen);
void SetInputActive(bool active);
// Before every frame; discarding (the player is paused) drops what was
// gathered.
void UpdateInput(bool discard = false);
// The devices reset and every axis, key and mouse state cleared.
void ResetInputAxes();
void GetJoystickNames(std::vector<std::string>& names);
// A window message for the polled state; *handled is set only for
// WM_MOUSEWHEEL, whose result the window procedure then returns.
LRESULT InputProcessMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool* handled);
void ShutdownInput();
// Counted mouse capture.
void CaptureMouse(HWND window);
void ReleaseMouse();

// The input position (window pixels, origin at the bottom-left pixel) of a
// screen point; false when the window is not visible or the point cannot be
// converted.
bool GetInputPositionOfScreenPoint(HWND window, POINT screenPoint, Vector2f* position);
// One UTF-16 unit of typed text appended, as UTF-8, to the input manager's
// input string; a surrogate pair becomes one 4-byte character, a lone
// surrogate is dropped.
void AppendUtf16UnitToInputString(uint16_t unit);
