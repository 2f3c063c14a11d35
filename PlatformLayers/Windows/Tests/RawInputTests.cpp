/*
 * Drives the layer's raw input calls with injected mouse events and checks what reaches a window
 * procedure and what GetRawInputData hands out. The mouse tests register the mouse for the
 * fixture's window, inject motion or wheel steps and pump the queue; the procedure then appends
 * each WM_INPUT to a global list that the test reads. That list outlives a test, so SetUp empties
 * it before the window is made.
 */
#include <gtest/gtest.h>

#include <vector>

#include "PlatformLayers/Windows/HeadlessInjection.h"
#include "PlatformLayers/Windows/RawInput.h"
#include "PlatformLayers/Windows/WinApi.h"

namespace
{
std::vector<MSG> g_Input;

LRESULT InputRecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INPUT)
        g_Input.push_back({window, message, wParam, lParam, 0, {}, 0});
    // The motion test reads its handles only after this call has returned, so it relies on a
    // record staying readable once its message has been dispatched.
    return DefWindowProcW(window, message, wParam, lParam);
}

void Pump()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
}

class RawInputLayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_Input.clear();
        WNDCLASSEXW c = {};
        c.cbSize = sizeof(c);
        c.lpfnWndProc = InputRecordingProc;
        c.lpszClassName = L"RawInputTestClass";
        // A fatal failure here makes gtest skip the test body, while TearDown still runs.
        ASSERT_NE(RegisterClassExW(&c), 0);
        m_Window = CreateWindowExW(0, L"RawInputTestClass", L"Raw", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100,
                                   nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(m_Window);
    }
    // The reset has to forget the window class as well, because the next test's SetUp registers
    // the same name and demands success.
    void TearDown() override { ResetWindowsLayerForTests(); }

    bool RegisterMouse(HWND target, DWORD flags)
    {
        // Usage page 1 with usage 2 is the HID pair for a mouse.
        RAWINPUTDEVICE mouse = {1, 2, flags, target};
        return RegisterRawInputDevices(&mouse, 1, sizeof(mouse)) != FALSE;
    }

    HWND m_Window = nullptr;
};
} // namespace

TEST_F(RawInputLayerTest, RegistrationsAreChecked)
{
    RAWINPUTDEVICE mouse = {1, 2, RIDEV_INPUTSINK, m_Window};
    EXPECT_FALSE(RegisterRawInputDevices(&mouse, 1, sizeof(mouse) - 1));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(RegisterRawInputDevices(nullptr, 1, sizeof(mouse)));
    EXPECT_FALSE(RegisterMouse(nullptr, RIDEV_INPUTSINK)); // a sink needs a target
    EXPECT_FALSE(RegisterMouse(m_Window, RIDEV_REMOVE));   // removing names no target
    EXPECT_TRUE(RegisterMouse(m_Window, 0));
}

TEST_F(RawInputLayerTest, MouseMotionAndWheelArriveAsRecords)
{
    ASSERT_TRUE(RegisterMouse(m_Window, 0));
    InjectMouseMove(50, 40);
    // The two moves differ by 53 - 50 = 3 and 36 - 40 = -4, which is what the second record must
    // hold, since records carry motion and not positions.
    InjectMouseMove(53, 36);
    InjectMouseWheel(-120);
    Pump();
    ASSERT_EQ(g_Input.size(), 3u);
    EXPECT_EQ(g_Input[0].wParam, RIM_INPUT);

    const HRAWINPUT handle = reinterpret_cast<HRAWINPUT>(g_Input[1].lParam);
    UINT size = 0;
    // Without a buffer the call copies nothing, returns 0 and writes the needed size.
    EXPECT_EQ(GetRawInputData(handle, RID_INPUT, nullptr, &size, sizeof(RAWINPUTHEADER)), 0u);
    EXPECT_EQ(size, UINT(sizeof(RAWINPUTHEADER) + sizeof(RAWMOUSE)));
    RAWINPUT record = {};
    // Room for the header alone is too little: the call fails and replaces this capacity with the
    // full size.
    UINT small = sizeof(RAWINPUTHEADER);
    EXPECT_EQ(GetRawInputData(handle, RID_INPUT, &record, &small, sizeof(RAWINPUTHEADER)), UINT(-1));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(small, size);
    UINT full = sizeof(record);
    ASSERT_EQ(GetRawInputData(handle, RID_INPUT, &record, &full, sizeof(RAWINPUTHEADER)), size);
    EXPECT_EQ(record.header.dwType, RIM_TYPEMOUSE);
    EXPECT_EQ(record.data.mouse.usFlags, MOUSE_MOVE_RELATIVE);
    EXPECT_EQ(record.data.mouse.lLastX, 3);
    EXPECT_EQ(record.data.mouse.lLastY, -4);

    ASSERT_EQ(GetRawInputData(reinterpret_cast<HRAWINPUT>(g_Input[2].lParam), RID_INPUT, &record, &full,
                              sizeof(RAWINPUTHEADER)),
              size);
    EXPECT_EQ(record.data.mouse.usButtonFlags, RI_MOUSE_WHEEL);
    // The field is unsigned, so -120 is held as 65416 and needs the cast to get its sign back.
    EXPECT_EQ(short(record.data.mouse.usButtonData), -120);

    EXPECT_EQ(GetRawInputData(handle, RID_INPUT, &record, &full, sizeof(RAWINPUTHEADER) + 1), UINT(-1));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(GetRawInputData(reinterpret_cast<HRAWINPUT>(uintptr_t(0xDEAD0000)), RID_INPUT, &record, &full,
                              sizeof(RAWINPUTHEADER)),
              UINT(-1));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

    // Removed, the mouse reports nothing more.
    RAWINPUTDEVICE remove = {1, 2, RIDEV_REMOVE, nullptr};
    ASSERT_TRUE(RegisterRawInputDevices(&remove, 1, sizeof(remove)));
    InjectRawMouseMotion(1, 1);
    Pump();
    EXPECT_EQ(g_Input.size(), 3u);
}

TEST_F(RawInputLayerTest, InTheBackgroundOnlyASinkHearsTheMouse)
{
    ASSERT_TRUE(RegisterMouse(m_Window, 0));
    InjectApplicationFocus(false);
    Pump();
    InjectRawMouseMotion(5, 0);
    Pump();
    EXPECT_TRUE(g_Input.empty());
    // Registering the same device again replaces its flags; a second registration beside the first
    // would be no reason for the single record expected below.
    ASSERT_TRUE(RegisterMouse(m_Window, RIDEV_INPUTSINK));
    InjectRawMouseMotion(5, 0);
    Pump();
    ASSERT_EQ(g_Input.size(), 1u);
    EXPECT_EQ(g_Input[0].wParam, RIM_INPUTSINK);
}

TEST_F(RawInputLayerTest, DeviceListAndNotifications)
{
    UINT count = 0;
    EXPECT_EQ(GetRawInputDeviceList(nullptr, &count, sizeof(RAWINPUTDEVICELIST)), 0u);
    // Fatal, because the array below has two entries and count is later passed as its capacity.
    ASSERT_EQ(count, 2u);
    RAWINPUTDEVICELIST devices[2] = {};
    UINT one = 1;
    EXPECT_EQ(GetRawInputDeviceList(devices, &one, sizeof(RAWINPUTDEVICELIST)), UINT(-1));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(one, 2u);
    EXPECT_EQ(GetRawInputDeviceList(devices, &count, sizeof(RAWINPUTDEVICELIST)), 2u);
    EXPECT_EQ(devices[0].dwType, RIM_TYPEMOUSE);
    EXPECT_EQ(devices[1].dwType, RIM_TYPEKEYBOARD);
    EXPECT_EQ(GetRawInputDeviceList(devices, &count, 3), UINT(-1));

    DEV_BROADCAST_DEVICEINTERFACE_W filter = {};
    filter.dbcc_size = sizeof(filter);
    filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    HidD_GetHidGuid(&filter.dbcc_classguid);
    EXPECT_EQ(filter.dbcc_classguid.Data1, 0x4D1E55B2u);
    HDEVNOTIFY notification = RegisterDeviceNotificationW(m_Window, &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
    ASSERT_NE(notification, nullptr);
    EXPECT_TRUE(UnregisterDeviceNotification(notification));
    // The handle is used up by the first call, so a second one must fail.
    EXPECT_FALSE(UnregisterDeviceNotification(notification));
    filter.dbcc_devicetype = 2;
    EXPECT_EQ(RegisterDeviceNotificationW(m_Window, &filter, DEVICE_NOTIFY_WINDOW_HANDLE), nullptr);
    EXPECT_EQ(RegisterDeviceNotificationW(m_Window, nullptr, DEVICE_NOTIFY_WINDOW_HANDLE), nullptr);

    // Starting from 9 shows that the call really writes the 0.
    UINT trails = 9;
    EXPECT_TRUE(SystemParametersInfoW(SPI_GETMOUSETRAILS, 0, &trails, 0));
    EXPECT_EQ(trails, 0u);
    EXPECT_FALSE(SystemParametersInfoW(SPI_GETMOUSETRAILS, 0, nullptr, 0));
    EXPECT_FALSE(SystemParametersInfoW(0x1234, 0, &trails, 0));
    // The low byte is the major version and the next byte the minor one.
    EXPECT_EQ(GetVersion() & 0xFFFFu, 0x0106u); // 6.1, an NT system
}
