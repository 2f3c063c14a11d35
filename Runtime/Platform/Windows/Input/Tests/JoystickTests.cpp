// Joysticks end to end over the headless Windows layer: HID devices plugged
// in (before input starts, or while the game runs), their reports read once
// a frame and handed to the input manager as joystick axes and button keys.

#include <cmath>

#include "PlatformLayers/Windows/HidDevices.h"
#include "Runtime/Platform/Windows/Input/Joysticks.h"
#include "Runtime/Platform/Windows/Input/Tests/WindowInputFixture.h"

namespace inputtest
{
namespace
{
constexpr float kDiagonal = 0.70710677f;

HidPadShape PadShape()
{
    HidPadShape shape;
    shape.buttons = 32;
    shape.axisUsages = {0x30, 0x31, 0x33, 0x34}; // X, Y, Rx, Ry
    shape.axisMinimum = 0;
    shape.axisMaximum = 255;
    shape.hats = 1;
    return shape;
}

HidDeviceDescription Pad(const std::wstring& path, const std::wstring& name, const HidPadShape& shape = PadShape())
{
    HidDeviceDescription device;
    device.path = path;
    device.productName = name;
    device.reportDescriptor = MakeHidPadDescriptor(shape);
    return device;
}

// Joystick n's own code for a button, and the any-joystick one.
int ButtonKey(int joystick, int button) { return 330 + 20 * joystick + button; }
} // namespace

class JoystickTest : public WindowInputTest
{
protected:
    static std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        GetJoystickNames(names);
        return names;
    }
    float Axis(int joystick, int axis) { return Input().GetJoystickPosition(joystick, axis); }
};

TEST_F(JoystickTest, PlugAndUnplugWhileRunningFollowTheNumbersAndNames)
{
    StartInput();
    const int first = PlugHidDevice(Pad(L"\\\\?\\HID#VID_1234&PID_0001#1", L"Pad"));
    RunFrame();
    EXPECT_EQ(LoggedCount("Joystick connected (\"Pad\")."), 1u);
    // A second pad of the same name is told apart by its number: joystick 2.
    const int second = PlugHidDevice(Pad(L"\\\\?\\HID#VID_1234&PID_0001#2", L"Pad"));
    RunFrame();
    EXPECT_EQ(LoggedCount("Joystick connected (\"Pad\")."), 2u);
    EXPECT_EQ(Names(), (std::vector<std::string> {"Pad", "Pad"}));
    SendHidInputReport(second, MakeHidPadReport(PadShape(), {true}, {}, {}));
    BeginFrame();
    EXPECT_TRUE(Input().GetKey(ButtonKey(2, 0)));
    EXPECT_FALSE(Input().GetKey(ButtonKey(1, 0)));
    EXPECT_TRUE(Input().GetKey(ButtonKey(0, 0)));
    EndFrame();

    UnplugHidDevice(first);
    RunFrame();
    EXPECT_EQ(LoggedCount("Joystick disconnected (\"Pad\")."), 1u);
    EXPECT_EQ(Names(), (std::vector<std::string> {"Pad"}));
    // Back again (the system may name it in the "\??" form): the same number.
    PlugHidDevice(Pad(L"\\??\\HID#VID_1234&PID_0001#1", L"Pad"));
    RunFrame();
    EXPECT_EQ(LoggedCount("Joystick reconnected (\"Pad\")."), 1u);
    ASSERT_EQ(GetRawInputManager()->GetJoystickDevices().size(), 2u);
    EXPECT_EQ(GetRawInputManager()->GetJoystickDevices()[0]->GetNumber(), 0);
    // A new path takes the next number: the key names of joystick 3.
    const int third = PlugHidDevice(Pad(L"\\\\?\\HID#VID_5678&PID_0002#3", L"Wheel"));
    RunFrame();
    EXPECT_EQ(Names(), (std::vector<std::string> {"Pad", "Pad", "Wheel"}));
    SendHidInputReport(third, MakeHidPadReport(PadShape(), {false, true}, {}, {}));
    BeginFrame();
    EXPECT_TRUE(Input().GetKey(ButtonKey(3, 1)));
    EndFrame();
}

TEST_F(JoystickTest, DevicesPresentAtStartAreOpenedQuietlyAndRefusalsSkipped)
{
    PlugHidDevice(Pad(L"\\\\?\\HID#A", L"Quiet"), false);
    HidDeviceDescription held = Pad(L"\\\\?\\HID#B", L"Held");
    held.accessDenied = true;
    PlugHidDevice(held, false);
    HidPadShape mouseLike = PadShape();
    mouseLike.usage = 2;
    PlugHidDevice(Pad(L"\\\\?\\HID#C", L"Mouse", mouseLike), false);
    StartInput();
    EXPECT_EQ(Names(), (std::vector<std::string> {"Quiet"}));
    EXPECT_EQ(LoggedCount("Joystick connected"), 0u);
    EXPECT_EQ(LoggedCount("<RI.Hid>"), 0u);
    // Plugged while running, the mouse-like collection is opened and refused.
    PlugHidDevice(Pad(L"\\\\?\\HID#D", L"Mouse 2", mouseLike));
    RunFrame();
    EXPECT_EQ(LoggedCount("<RI.Hid> Device is not supported: Mouse 2 (0001, 0x0002)."), 1u);
    EXPECT_EQ(Names().size(), 1u);
}

TEST_F(JoystickTest, ReportsBecomeAxesHatsAndButtonKeys)
{
    StartInput();
    const int pad = PlugHidDevice(Pad(L"\\\\?\\HID#PAD", L"Pad"));
    RunFrame();
    std::vector<bool> buttons(32, false);
    buttons[3] = true;
    buttons[25] = true; // beyond the 20 the input manager knows
    SendHidInputReport(pad, MakeHidPadReport(PadShape(), buttons, {0, 128, 255, 64}, {0}));
    BeginFrame();
    // X, Y, Rx, Ry take slots 0 to 3 and the hat 4 and 5; pressed up.
    EXPECT_FLOAT_EQ(Axis(1, 0), -1.0f);
    EXPECT_NEAR(Axis(1, 1), 1.0f / 255.0f, 1e-6f);
    EXPECT_FLOAT_EQ(Axis(1, 2), 1.0f);
    EXPECT_NEAR(Axis(1, 3), -127.0f / 255.0f, 1e-6f);
    EXPECT_FLOAT_EQ(Axis(1, 4), 0.0f);
    EXPECT_FLOAT_EQ(Axis(1, 5), 1.0f);
    EXPECT_TRUE(Input().GetKeyDown(ButtonKey(1, 3)));
    EXPECT_TRUE(Input().GetKeyDown(ButtonKey(0, 3)));
    EXPECT_FALSE(Input().GetKey(ButtonKey(1, 5))); // button 25 is no key
    EndFrame();

    // Released button, hat to down-left, centred afterwards.
    SendHidInputReport(pad, MakeHidPadReport(PadShape(), {}, {0, 128, 255, 64}, {5}));
    BeginFrame();
    EXPECT_TRUE(Input().GetKeyUp(ButtonKey(1, 3)));
    EXPECT_FLOAT_EQ(Axis(1, 4), -kDiagonal);
    EXPECT_FLOAT_EQ(Axis(1, 5), -kDiagonal);
    EndFrame();
    SendHidInputReport(pad, MakeHidPadReport(PadShape(), {}, {}, {0xFF}));
    BeginFrame();
    EXPECT_FLOAT_EQ(Axis(1, 4), 0.0f);
    EXPECT_FLOAT_EQ(Axis(1, 5), 0.0f);
    EndFrame();
}

TEST_F(JoystickTest, AxisRangesFromTheLogicalMaximum)
{
    StartInput();
    // A 16-bit maximum reported as -1 reads 0 to 65535; a maximum of 0 makes
    // an empty range, which is not read (it would divide by zero).
    HidPadShape wide;
    wide.axisUsages = {0x30};
    wide.axisMinimum = 0;
    wide.axisMaximum = -1;
    HidPadShape empty = wide;
    empty.axisMaximum = 0;
    const int a = PlugHidDevice(Pad(L"\\\\?\\HID#WIDE", L"Wide", wide));
    const int b = PlugHidDevice(Pad(L"\\\\?\\HID#EMPTY", L"Empty", empty));
    RunFrame();
    SendHidInputReport(a, MakeHidPadReport(wide, {}, {65535}, {}));
    SendHidInputReport(b, MakeHidPadReport(empty, {}, {40}, {}));
    BeginFrame();
    EXPECT_FLOAT_EQ(Axis(1, 0), 1.0f);
    EXPECT_FLOAT_EQ(Axis(2, 0), 0.0f);
    EXPECT_TRUE(std::isfinite(Axis(2, 0)));
    EndFrame();
}

TEST_F(JoystickTest, FocusLossReleasesHeldButtonsAndTheNextReportPressesThemAgain)
{
    StartInput();
    const int pad = PlugHidDevice(Pad(L"\\\\?\\HID#PAD", L"Pad"));
    RunFrame();
    SendHidInputReport(pad, MakeHidPadReport(PadShape(), {true}, {}, {}));
    RunFrame();
    EXPECT_TRUE(Input().GetKey(ButtonKey(1, 0)));
    InjectApplicationFocus(false, m_Window);
    RunFrame();
    EXPECT_FALSE(Input().GetKey(ButtonKey(1, 0)));
    InjectApplicationFocus(true, m_Window);
    RunFrame();
    SendHidInputReport(pad, MakeHidPadReport(PadShape(), {true}, {}, {}));
    BeginFrame();
    EXPECT_TRUE(Input().GetKeyDown(ButtonKey(1, 0)));
    EndFrame();
}

TEST_F(JoystickTest, XInputControllersReadTheirTriggersFromTheirOwnSlot)
{
    XINPUT_GAMEPAD triggers = {};
    triggers.bLeftTrigger = 255;
    triggers.bRightTrigger = 51;
    SetXInputState(0, true, triggers);
    SetXInputState(1, true, {});
    StartInput();
    const int first = PlugHidDevice(Pad(L"\\\\?\\HID#VID_045E&PID_028E&IG_00#1", L"Controller"));
    const int second = PlugHidDevice(Pad(L"\\\\?\\HID#VID_045E&PID_028E&IG_00#2", L"Controller"));
    const int plain = PlugHidDevice(Pad(L"\\\\?\\HID#VID_1234&PID_0001#3", L"Pad"));
    RunFrame();
    auto& states = GetRawInputManager()->GetJoystickStates();
    EXPECT_EQ(states.at(0)->xinput, 1);
    EXPECT_EQ(states.at(0)->xinputSlot, 0);
    EXPECT_EQ(states.at(1)->xinputSlot, 1);
    EXPECT_EQ(states.at(2)->xinput, 0);
    for (int device : {first, second, plain})
        SendHidInputReport(device, MakeHidPadReport(PadShape(), {}, {}, {}));
    BeginFrame();
    EXPECT_FLOAT_EQ(Axis(1, 8), 1.0f);
    EXPECT_FLOAT_EQ(Axis(1, 9), 0.2f);
    EXPECT_FLOAT_EQ(Axis(2, 8), 0.0f);
    EndFrame();
    // The first leaves: its slot is free for the next controller opened.
    UnplugHidDevice(first);
    RunFrame();
    PlugHidDevice(Pad(L"\\\\?\\HID#VID_045E&PID_028E&IG_00#4", L"Controller"));
    RunFrame();
    EXPECT_EQ(states.at(3)->xinputSlot, 0);
    // A controller that stops answering reads 0 on both triggers.
    XINPUT_GAMEPAD pressed = {};
    pressed.bLeftTrigger = 102;
    SetXInputState(1, true, pressed);
    SendHidInputReport(second, MakeHidPadReport(PadShape(), {}, {}, {}));
    BeginFrame();
    EXPECT_FLOAT_EQ(Axis(2, 8), 0.4f);
    EndFrame();
    SetXInputState(1, false);
    SendHidInputReport(second, MakeHidPadReport(PadShape(), {}, {}, {}));
    BeginFrame();
    EXPECT_FLOAT_EQ(Axis(2, 8), 0.0f);
    EndFrame();
}

TEST_F(JoystickTest, WithoutTheXInputLibraryControllersAreJoysticksOnly)
{
    SetXInputLibraryPresent(false);
    SetXInputState(0, true, {});
    StartInput();
    PlugHidDevice(Pad(L"\\\\?\\HID#VID_045E&PID_028E&IG_00#1", L"Controller"));
    RunFrame();
    EXPECT_EQ(GetRawInputManager()->GetJoystickStates().at(0)->xinput, 0);
    EXPECT_EQ(Names(), (std::vector<std::string> {"Controller"}));
    const std::string log = TakeLogText();
    EXPECT_NE(log.find("XInput1_3.dll not found.\n"), std::string::npos);
}

TEST(JoystickValues, HatDirectionsGiveTheAxisPairs)
{
    const struct
    {
        int direction;
        float x, y;
    } cases[] = {{0, 0, 1},  {1, kDiagonal, kDiagonal},   {2, 1, 0},  {3, kDiagonal, -kDiagonal}, {4, 0, -1},
                 {5, -kDiagonal, -kDiagonal}, {6, -1, 0}, {7, -kDiagonal, kDiagonal}, {8, 0, 0}, {-1, 0, 0}};
    for (const auto& c : cases)
    {
        float x = 9, y = 9;
        HatDirectionToAxes(c.direction, &x, &y);
        EXPECT_EQ(x, c.x) << c.direction;
        EXPECT_EQ(y, c.y) << c.direction;
    }
}

TEST(JoystickValues, ValuesAreClassifiedByUsageWithinTheirLimits)
{
    std::vector<JoystickAxisDescriptor> d;
    ClassifyHIDValue(d, 1, 0x36, 10, 0, 255); // slider
    ClassifyHIDValue(d, 2, 0xBB, 11, 0, 255); // throttle: the second slider
    ClassifyHIDValue(d, 1, 0x37, 12, 0, 255); // a third slider: dropped
    ClassifyHIDValue(d, 2, 0xBA, 13, 0, -1);  // rudder: in Z's place, 0 to 65535
    ClassifyHIDValue(d, 1, 0x39, 14, 1, 9);   // a hat of 9 values: dropped
    for (int hat = 0; hat < 5; ++hat)         // a fifth hat: dropped
        ClassifyHIDValue(d, 1, 0x39, uint16_t(20 + hat), 1, 8);
    ClassifyHIDValue(d, 9, 1, 30, 0, 1); // a button page usage: no value
    ASSERT_EQ(d.size(), 7u);
    EXPECT_EQ(d[0].kind, 1);
    EXPECT_EQ(d[1].index, 1);
    EXPECT_EQ(d[2].kind, 0);
    EXPECT_EQ(d[2].index, 2);
    EXPECT_EQ(d[2].logicalMaximum, 65535);
    EXPECT_EQ(d[3].kind, 2);
    EXPECT_EQ(d[3].logicalMinimum, 1); // hats keep their range
    EXPECT_EQ(d[6].index, 3);
    EXPECT_EQ(d[6].dataIndex, 23);
}
} // namespace inputtest

namespace inputtest
{
TEST(JoystickValues, ButtonKeyCodesFollowTheJoystickNumber)
{
    const JoystickState first(0), last(10), beyond(11);
    EXPECT_EQ(first.buttonKeyCodes[0], 350);  // "joystick 1 button 0"
    EXPECT_EQ(first.buttonKeyCodes[19], 369);
    EXPECT_EQ(last.buttonKeyCodes[19], 569);  // "joystick 11 button 19", the last code
    EXPECT_EQ(beyond.buttonKeyCodes[0], 0);   // no names from number 11 on
}
} // namespace inputtest
