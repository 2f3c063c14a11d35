// The start-up configuration dialog driven headless: its controls filled
// from the settings, the preferences and the offered resolutions, "Play!"
// and "Quit", the input list and a binding captured from a key press, the
// bindings read back from the preferences.

#include <gtest/gtest.h>

#include <functional>

#include "PlatformLayers/Windows/DialogControls.h"
#include "PlatformLayers/Windows/Dialogs.h"
#include "Runtime/Platform/Windows/Input/InputManager.h"
#include "Runtime/Platform/Windows/Input/RawInput.h"
#include "Runtime/Player/ConfigDialog.h"
#include "Runtime/Player/Settings/PlayerPrefs.h"
#include "Runtime/Player/Tests/Screen/ScreenFixture.h"

namespace
{
using namespace screentest;

// What the test does once the modal dialog runs: a thread timer's first tick.
std::function<void(HWND)> s_WhileShown;
// Runs on the test's own thread when the dialog's modal loop dispatches WM_TIMER, so the test can
// drive the controls without a second thread. The assertion can sit here because the function
// returns void; if the window isn't found, the test's callback is skipped.
void OnTimer(HWND, UINT, UINT_PTR id, DWORD)
{
    // A thread timer repeats until killed. It goes first because the callback sends messages that
    // may run further loops, and a second tick there would start the callback again. The id is the
    // one SetTimer made up, since with no window it ignores the id passed in.
    KillTimer(nullptr, id);
    // #32770 is the window class Windows gives standard dialogs; the title tells this one from
    // others, so it must match the product name the fixture's settings hold.
    HWND dialog = FindWindowW(L"#32770", L"Rocket Configuration");
    ASSERT_NE(dialog, nullptr);
    s_WhileShown(dialog);
}

// CB_GETLBTEXT takes no buffer length, so an entry and its terminator must fit in 128 bytes. The
// buffer starts zeroed, so a message that writes nothing gives an empty string.
std::string ComboText(HWND combo, int index)
{
    char text[128] = {};
    SendMessageW(combo, CB_GETLBTEXT, WPARAM(index), LPARAM(text));
    return text;
}

// The row travels in the message's WPARAM and the column in iSubItem. Unlike the combo's message,
// this one carries the buffer size, so a long cell is cut rather than overrun.
std::string CellText(HWND listView, int row, int column)
{
    char text[128] = {};
    LVITEMA item = {};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = sizeof(text);
    SendMessageW(listView, LVM_GETITEMTEXTA, WPARAM(row), LPARAM(&item));
    return text;
}

// Each test starts from the same three quality levels, four input axes and four display modes. The
// expected indices, row numbers and names in the tests below depend on these lists and their
// order.
class ConfigDialogTest : public ScreenTest
{
protected:
    void BeforeRegisterAllClasses() override
    {
        // Registers InputManager in addition to what the base fixture registers, because SetUp
        // installs one.
        ScreenTest::BeforeRegisterAllClasses();
        RegisterInputManagerClass();
    }
    void SetUp() override
    {
        ScreenTest::SetUp();
        m_Quality = Install<QualitySettings>(kQualitySettingsSlot);
        m_Quality->GetLevelsInternal().clear();
        for (const char* name : {"Fastest", "Good", "Fantastic"})
        {
            QualitySetting level;
            level.name = name;
            m_Quality->GetLevelsInternal().push_back(level);
        }
        // Index 1, "Good", is what the tests expect to be stored when no valid quality was chosen.
        m_Quality->SetCurrentIndexInternal(1);
        m_Input = Install<InputManager>(kInputManagerSlot);
        m_Input->GetAxes().clear();
        // The four axes make four list rows, though not one each: Horizontal has buttons both ways
        // and gives a (+) and a (-) row, Fire1 and Steer give one each, and the mouse axis gives
        // none.
        InputAxis horizontal("Horizontal");
        horizontal.negativeButton = KeyNameToKeyCode("left");
        horizontal.positiveButton = KeyNameToKeyCode("right");
        horizontal.altNegativeButton = KeyNameToKeyCode("a");
        horizontal.altPositiveButton = KeyNameToKeyCode("d");
        InputAxis fire("Fire1");
        fire.positiveButton = 323;
        // The list shows this name instead of "Fire1", while the preference keys are still built
        // from the axis name.
        fire.descriptiveName = "Shoot";
        InputAxis mouse("Mouse X");
        mouse.type = InputAxis::kMouseMovement;
        InputAxis stick("Steer");
        stick.type = InputAxis::kJoystickAxis;
        stick.joyNum = 1;
        stick.axis = 3;
        m_Input->GetAxes() = {horizontal, fire, mouse, stick};

        // The portrait mode is given second but expected last in the combo, marked as rotated, so
        // the combo's indices are not this list's: 1280 x 720 is entry 1 and 1920 x 1080 entry 2.
        UseModes({Mode(800, 600), Mode(768, 1024), Mode(1280, 720), Mode(1920, 1080)});
        UseDevice(kGfxRendererNull);
        MakeScreen();
        SetHeadlessDialogAnswering(false);
    }
    void TearDown() override
    {
        ShutdownInput();
        // The static outlives the test, and its callback may hold the fixture or a test's local
        // variables by reference.
        s_WhileShown = nullptr;
        ScreenTest::TearDown();
    }
    // Shows the dialog; `whileShown` runs inside its loop.
    bool Show(std::function<void(HWND)> whileShown)
    {
        s_WhileShown = std::move(whileShown);
        // Started before the dialog, because the next call doesn't return until the dialog ends.
        // The callback therefore has to finish by pressing Play or Quit, as the timer gives it a
        // single run. The result is false after Quit, and true after Play or when no dialog was
        // needed.
        SetTimer(nullptr, 0, 10, OnTimer);
        return ShowConfigurationDialog();
    }
    // Valid only while the dialog is up: the pages pointer is null once it has closed. Page 0
    // holds the resolution, quality and windowed controls, page 1 the input list.
    static HWND PageItem(int page, int id) { return GetConfigurationDialogPages()->GetPageItem(page, id); }

    QualitySettings* m_Quality = nullptr;
    InputManager* m_Input = nullptr;
};

TEST_F(ConfigDialogTest, QuitWritesOnlyTheFirstRunsDefaults)
{
    m_Settings->defaultScreenWidth = 1280;
    m_Settings->defaultScreenHeight = 720;
    m_Settings->defaultIsFullScreen = false;
    EXPECT_FALSE(Show([](HWND dialog) { SendMessageW(dialog, WM_COMMAND, kQuitButton, 0); }));
    EXPECT_EQ(GetPlayerPrefsInt("Screenmanager Resolution Width"), 1280);
    EXPECT_EQ(GetPlayerPrefsInt("Screenmanager Resolution Height"), 720);
    // The fallback of -1 tells a stored 0 from a key that was never written.
    EXPECT_EQ(GetPlayerPrefsInt("Screenmanager Is Fullscreen mode", -1), 0);
    EXPECT_EQ(GetPlayerPrefsInt("KavioGraphicsQuality", -1), 1);
    EXPECT_FALSE(HasPlayerPrefsKey("__Input Key PosHorizontal"));
    EXPECT_EQ(GetConfigurationDialogPages(), nullptr);
}

TEST_F(ConfigDialogTest, TheControlsShowTheSettingsAndPlayStoresTheChoice)
{
    // This size is not offered. 1280 x 720 is 10 and 20 pixels away, while 800 x 600 is 470 and
    // 100 away, so entry 1 is expected to be selected.
    SetPlayerPrefsInt("Screenmanager Resolution Width", 1270);
    SetPlayerPrefsInt("Screenmanager Resolution Height", 700);
    SetPlayerPrefsInt("Screenmanager Is Fullscreen mode", 0);
    SetPlayerPrefsInt("KavioGraphicsQuality", 2);
    const bool played = Show([](HWND dialog) {
        wchar_t caption[64] = {};
        GetWindowTextW(dialog, caption, 64);
        EXPECT_STREQ(caption, L"Rocket Configuration");
        HWND resolutions = PageItem(0, kResolutionCombo);
        ASSERT_EQ(SendMessageW(resolutions, CB_GETCOUNT, 0, 0), 4);
        EXPECT_EQ(ComboText(resolutions, 0), "800 x 600");
        EXPECT_EQ(ComboText(resolutions, 2), "1920 x 1080");
        EXPECT_EQ(ComboText(resolutions, 3), "768 x 1024 (rotated)");
        EXPECT_EQ(SendMessageW(resolutions, CB_GETCURSEL, 0, 0), 1); // closest to 1270 x 700
        HWND quality = PageItem(0, kQualityCombo);
        EXPECT_EQ(ComboText(quality, 0), "Fastest");
        EXPECT_EQ(SendMessageW(quality, CB_GETCURSEL, 0, 0), 2);
        HWND windowed = PageItem(0, kWindowedCheckBox);
        EXPECT_EQ(SendMessageW(windowed, BM_GETCHECK, 0, 0), LRESULT(BST_CHECKED));

        // The user's choice: 1920 x 1080, full screen, "Fastest".
        SendMessageW(resolutions, CB_SETCURSEL, 2, 0);
        // Setting a control's state by message sends the dialog no click or selection notice, so
        // Play has to read the controls themselves. The box means windowed, so clearing it stores
        // 1 for full screen.
        SendMessageW(windowed, BM_SETCHECK, BST_UNCHECKED, 0);
        SendMessageW(quality, CB_SETCURSEL, 0, 0);
        SendMessageW(dialog, WM_COMMAND, kPlayButton, 0);
    });
    EXPECT_TRUE(played);
    EXPECT_EQ(GetPlayerPrefsInt("Screenmanager Resolution Width"), 1920);
    EXPECT_EQ(GetPlayerPrefsInt("Screenmanager Resolution Height"), 1080);
    EXPECT_EQ(GetPlayerPrefsInt("Screenmanager Is Fullscreen mode", -1), 1);
    EXPECT_EQ(GetPlayerPrefsInt("KavioGraphicsQuality", -1), 0);
}

TEST_F(ConfigDialogTest, AQualityOutsideTheLevelsStoresTheCurrentOne)
{
    EXPECT_TRUE(Show([](HWND dialog) {
        // The fixture has levels 0 to 2, so 7 names none of them; the current level, 1, must be
        // stored instead.
        SendMessageW(PageItem(0, kQualityCombo), CB_SETCURSEL, 7, 0);
        SendMessageW(dialog, WM_COMMAND, kPlayButton, 0);
    }));
    EXPECT_EQ(GetPlayerPrefsInt("KavioGraphicsQuality", -1), 1);
}

TEST_F(ConfigDialogTest, TheInputListAndAKeyCapturedForABinding)
{
    EXPECT_TRUE(Show([this](HWND dialog) {
        HWND list = PageItem(1, kInputList);
        ASSERT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 4);
        const char* expected[4][3] = {{"Horizontal (+)", "right", "d"},
                                      {"Horizontal (-)", "left", "a"},
                                      {"Shoot", "Left Mouse", ""},
                                      {"Steer", "Joystick 1 axis 3", ""}};
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 3; ++column)
                EXPECT_EQ(CellText(list, row, column), expected[row][column]) << row << "," << column;
        EXPECT_EQ(SendMessageW(list, LVM_GETCOLUMNCOUNT_LAYER, 0, 0), 3);

        // Sends the list's parent the notification a real double click would cause. SendMessageW
        // returns once it has been handled, so the cell can be checked right after the call.
        auto doubleClick = [list](int row, int column) {
            NMITEMACTIVATE activate = {};
            activate.hdr.hwndFrom = list;
            activate.hdr.idFrom = kInputList;
            activate.hdr.code = NM_DBLCLK;
            activate.iItem = row;
            activate.iSubItem = column;
            SendMessageW(GetParent(list), WM_NOTIFY, kInputList, LPARAM(&activate));
        };
        // The "Control" column and a joystick row's "Secondary" do nothing.
        doubleClick(0, 0);
        doubleClick(3, 2);
        EXPECT_EQ(CellText(list, 3, 1), "Joystick 1 axis 3");

        // The negative row's secondary key becomes the key pressed.
        InjectKey('J', true);
        // The key is already down at this point, since the capture runs inside the double click
        // and nothing could press it later. It is released afterwards so that the next capture
        // doesn't see it.
        doubleClick(1, 2);
        InjectKey('J', false);
        EXPECT_EQ(CellText(list, 1, 2), "j");
        // The binding reaches the input manager at once, before Play is pressed.
        EXPECT_EQ(m_Input->GetAxes()[0].altNegativeButton, KeyNameToKeyCode("j"));

        // Escape on a joystick row cancels: nothing changes.
        InjectKey(VK_ESCAPE, true);
        doubleClick(3, 1);
        InjectKey(VK_ESCAPE, false);
        EXPECT_EQ(CellText(list, 3, 1), "Joystick 1 axis 3");
        EXPECT_EQ(m_Input->GetAxes()[3].joyNum, 1);
        SendMessageW(dialog, WM_COMMAND, kPlayButton, 0);
    }));
    // One changed binding is enough for all four Horizontal keys to be stored, the three untouched
    // ones included. Nothing is stored for Steer, whose capture was cancelled.
    EXPECT_EQ(GetPlayerPrefsString("__Input Key PosHorizontal"), "right");
    EXPECT_EQ(GetPlayerPrefsString("__Input Key NegHorizontal"), "left");
    EXPECT_EQ(GetPlayerPrefsString("__Input Key Alt PosHorizontal"), "d");
    EXPECT_EQ(GetPlayerPrefsString("__Input Key Alt NegHorizontal"), "j");
    EXPECT_FALSE(HasPlayerPrefsKey("__Input Joystick Number Steer"));
}

TEST_F(ConfigDialogTest, BindingsComeBackFromThePreferences)
{
    SetPlayerPrefsString("__Input Key PosHorizontal", "up");
    // An unknown key name must leave the axis as it was, here "left". The same holds for the
    // joystick axis "x5" below, which is no number, so axis 3 stays while the valid joystick
    // number 2 is taken.
    SetPlayerPrefsString("__Input Key NegHorizontal", "no such key");
    SetPlayerPrefsString("__Input Key Alt PosFire1", "space");
    SetPlayerPrefsString("__Input Joystick Number Steer", "2");
    SetPlayerPrefsString("__Input Joystick Axis Steer", "x5");
    LoadInputBindingsFromPrefs();
    const std::vector<InputAxis>& axes = m_Input->GetAxes();
    EXPECT_EQ(axes[0].positiveButton, KeyNameToKeyCode("up"));
    EXPECT_EQ(axes[0].negativeButton, KeyNameToKeyCode("left"));
    EXPECT_EQ(axes[1].altPositiveButton, KeyNameToKeyCode("space"));
    EXPECT_EQ(axes[3].joyNum, 2);
    EXPECT_EQ(axes[3].axis, 3);
}

TEST_F(ConfigDialogTest, TheDialogShowsOnlyWhenTheSettingAsks)
{
    bool shown = false;
    m_Settings->displayResolutionDialog = 0;
    EXPECT_TRUE(Show([&shown](HWND dialog) { shown = true; }));
    m_Settings->displayResolutionDialog = 2;
    // Called directly, as no callback is expected to run. True lets the game start, and no
    // preference is written, unlike after Quit in a dialog that was shown.
    EXPECT_TRUE(ShowConfigurationDialog()); // no modifier held
    EXPECT_FALSE(shown);
    EXPECT_FALSE(HasPlayerPrefsKey("Screenmanager Resolution Width"));
    // With Shift held it shows.
    InjectKey(VK_SHIFT, true);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&message);
    EXPECT_FALSE(Show([&shown](HWND dialog) {
        shown = true;
        SendMessageW(dialog, WM_COMMAND, kQuitButton, 0);
    }));
    EXPECT_TRUE(shown);
    // Released so that the held Shift doesn't carry over into a later test.
    InjectKey(VK_SHIFT, false);
}

TEST(ConfigDialogJoystick, TheAxisMovedFurthestFromTheBaseline)
{
    // Both arrays are flat: an axis sits at row * kJoystickAxes + axis. Movement is the distance
    // from the baseline of 0.1, not the raw value.
    const int count = InputManager::kJoystickRows * InputManager::kJoystickAxes;
    std::vector<float> baseline(size_t(count), 0.1f), current(size_t(count), 0.1f);
    int joystick = -1, axis = -1;
    // Noise below 0.3, and the combined row 0, end nothing.
    current[5] = 1.0f;
    current[size_t(InputManager::kJoystickAxes + 2)] = 0.35f;
    EXPECT_FALSE(FindMovedJoystickAxis(baseline.data(), current.data(), &joystick, &axis) && joystick == 0);
    // Moved 0.29, still under the threshold of 0.3.
    current[size_t(InputManager::kJoystickAxes + 2)] = 0.39f;
    // From 0.1 to -0.9 is a move of 1.0, so direction must not matter. Row 3 ties with it below,
    // and the lower row is expected to win.
    current[size_t(2 * InputManager::kJoystickAxes + 7)] = -0.9f;
    current[size_t(3 * InputManager::kJoystickAxes + 1)] = 1.1f; // moved 1.0, as far as row 2's
    ASSERT_TRUE(FindMovedJoystickAxis(baseline.data(), current.data(), &joystick, &axis));
    EXPECT_EQ(joystick, 2);
    EXPECT_EQ(axis, 7);
    std::vector<float> quiet(size_t(count), 0.1f);
    quiet[size_t(InputManager::kJoystickAxes)] = 0.35f;
    EXPECT_FALSE(FindMovedJoystickAxis(baseline.data(), quiet.data(), &joystick, &axis));
}

TEST(ConfigDialogNames, MouseButtonsHaveTheirOwnNames)
{
    EXPECT_EQ(KeyCodeToDisplayName(323), "Left Mouse");
    EXPECT_EQ(KeyCodeToDisplayName(324), "Right Mouse");
    EXPECT_EQ(KeyCodeToDisplayName(325), "Middle Mouse");
    // Codes without a mouse name of their own fall back to the plain key name, as 326 and 32 do.
    EXPECT_EQ(KeyCodeToDisplayName(326), KeyCodeToKeyName(326));
    EXPECT_EQ(KeyCodeToDisplayName(32), "space");
}
} // namespace
