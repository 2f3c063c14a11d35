#pragma once

// The start-up configuration dialog: before the first scene a windowed
// player may let the user pick the resolution, windowed or full screen, the
// quality level and the input axes' keys and joystick axes. What is chosen
// goes to the player preferences ("Screenmanager Resolution Width",
// "Screenmanager Resolution Height", "Screenmanager Is Fullscreen mode",
// "KavioGraphicsQuality", and per axis "__Input Key Pos", "__Input Key Neg",
// "__Input Key Alt Pos", "__Input Key Alt Neg", "__Input Joystick Number ",
// "__Input Joystick Axis " followed by the axis name). Main thread; the key
// capture is a nested message loop inside the modal dialog.

#include <string>

#include "PlatformLayers/Windows/WinApi.h"

class InputAxis;

// Control ids of the dialog and its pages.
enum ConfigDialogIds
{
    kConfigDialogId = 9,
    kGraphicsPageId = 107,
    kInputPageId = 108,
    kCaptureDialogId = 109,
    kPlayButton = 1,
    kQuitButton = 2,
    kBannerControl = 1001,
    kWindowedCheckBox = 1009,
    kResolutionCombo = 1010,
    kQualityCombo = 1011,
    kTabControl = 1016,
    kInputList = 1017,
    kCapturePrompt = 1018
};

// False when the user chose "Quit". PlayerSettings `displayResolutionDialog`
// 1 shows it, 2 only while Shift, Ctrl or Alt is held; otherwise true at once.
bool ShowConfigurationDialog();

INT_PTR ConfigDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The rows of the input list: one per key or joystick axis, and a second,
// negative row for a key axis whose negative button is set.
int CountInputRows();
InputAxis* GetInputRow(int row, bool* negative);

// 323-325 the mouse buttons' names, any other code its key name.
std::string KeyCodeToDisplayName(int keyCode);

bool CaptureInput(HWND dialog, int row, int* keyCode, int* joystick, int* axis);
void EditInputBinding(HWND dialog, HWND listView, int row, bool secondary);
void LoadInputBindingsFromPrefs();
// The joystick axis moved the furthest (at least 0.3) from the baseline,
// over the joysticks' own rows (not the combined row 0).
bool FindMovedJoystickAxis(const float* baseline, const float* current, int* joystick, int* axis);

// The dialog's templates (registered by ShowConfigurationDialog; tests).
void RegisterConfigurationDialogTemplates();
// The set of the dialog's pages while it runs (null otherwise; tests).
struct TabPages;
TabPages* GetConfigurationDialogPages();
