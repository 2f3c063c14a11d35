/*
 * Shows the start-up dialog in which the user picks resolution, quality and windowed mode and
 * rebinds input, and keeps the choices in the player prefs. ShowConfigurationDialog decides
 * whether to show it, seeds missing prefs, loads stored bindings and runs the modal dialog, whose
 * messages and those of its tab pages all go through ConfigDialogProc. The Graphics choices are
 * stored only on Play, while a rebinding changes the input manager's axis and the prefs at once,
 * so Quit does not undo it. The helpers share s_Dialog, which is set only while the dialog runs.
 */
#include "Runtime/Player/ConfigDialog.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "PlatformLayers/Windows/DialogControls.h"
#include "PlatformLayers/Windows/Dialogs.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/GfxDevice/ScreenManager.h"
#include "Runtime/Platform/Windows/Input/InputManager.h"
#include "Runtime/Platform/Windows/Input/KeyCodes.h"
#include "Runtime/Platform/Windows/Input/RawInput.h"
#include "Runtime/Platform/Windows/TextConversion.h"
#include "Runtime/Platform/Windows/WinUtils.h"
#include "Runtime/Player/ScreenManagerWin.h"
#include "Runtime/Player/Settings/PlayerPrefs.h"
#include "Runtime/Player/Settings/PlayerSettings.h"
#include "Runtime/Player/Settings/QualitySettings.h"

namespace
{
const char* const kQualityPref = "KavioGraphicsQuality";
// The order positive, negative, alternate positive, alternate negative must match the arrays in
// WriteKeyBindings and LoadInputBindingsFromPrefs, which pair with these by index. The axis name
// is appended to form the full key.
const char* const kKeyPrefs[4] = {"__Input Key Pos", "__Input Key Neg", "__Input Key Alt Pos", "__Input Key Alt Neg"};
const char* const kJoystickNumberPref = "__Input Joystick Number ";
const char* const kJoystickAxisPref = "__Input Joystick Axis ";
const int kEscapeKey = 27;
const int kLeftMouseKey = 323;
const float kJoystickThreshold = 0.3f;

// What exists only while the dialog runs.
struct DialogState
{
    TabPages pages;
    bool pagesCreated = false;
    std::vector<Resolution> resolutions;
};
DialogState* s_Dialog = nullptr;

// Titles and templates pair up by index and both end with null. The position is also the page
// number given to GetPageItem: 0 for Graphics, 1 for Input.
const char* s_PageTitles[] = {"Graphics", "Input", nullptr};
const char* s_PageTemplates[] = {MAKEINTRESOURCEA(kGraphicsPageId), MAKEINTRESOURCEA(kInputPageId), nullptr};

struct PlayerDefaults
{
    int width = 1024;
    int height = 768;
    bool fullscreen = true;
    int quality = 0;
};

// The values used when a pref is missing. Project settings replace the built-in numbers where they
// exist; the quality default is the level current at the time of the call.
PlayerDefaults GetDefaults()
{
    PlayerDefaults defaults;
    if (const PlayerSettings* settings = GetPlayerSettings())
    {
        defaults.width = settings->defaultScreenWidth;
        defaults.height = settings->defaultScreenHeight;
        defaults.fullscreen = settings->defaultIsFullScreen;
    }
    if (const QualitySettings* quality = GetQualitySettings())
        defaults.quality = quality->GetCurrentIndex();
    return defaults;
}

bool IsKeyAxis(const InputAxis& axis)
{
    return axis.type == InputAxis::kKeyOrButton;
}

bool IsJoystickAxis(const InputAxis& axis)
{
    return axis.type == InputAxis::kJoystickAxis;
}

// At least one digit, only digits, an optional leading sign and at most one
// '.' or ','.
bool IsStringNumber(const std::string& text)
{
    bool digit = false, separator = false;
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        if (c >= '0' && c <= '9')
            digit = true;
        else if ((c == '-' || c == '+') && i == 0)
            continue;
        else if ((c == '.' || c == ',') && !separator)
            separator = true;
        else
            return false;
    }
    return digit;
}

std::string JoystickText(const InputAxis& axis)
{
    return "Joystick " + std::to_string(axis.joyNum) + " axis " + std::to_string(axis.axis);
}

void SetCellText(HWND listView, int row, int column, const std::string& text)
{
    LVITEMA item = {};
    item.mask = LVIF_TEXT;
    item.iItem = row;
    item.iSubItem = column;
    // The message takes a non-const pointer, but setting text only reads it. SendMessageW returns
    // after the control has handled the message, so the caller's string lives long enough.
    item.pszText = const_cast<LPSTR>(text.c_str());
    SendMessageW(listView, LVM_SETITEMTEXTA, WPARAM(row), LPARAM(&item));
}

void FillInputList(HWND listView)
{
    RECT client = {};
    GetClientRect(listView, &client);
    // Three equal columns share the client width less 20: a list 320 wide gets columns of 100.
    const int width = (int(client.right - client.left) - 20) / 3;
    SendMessageW(listView, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT | LVS_EX_BORDERSELECT);
    const char* titles[3] = {"Control", "Primary", "Secondary"};
    for (int i = 0; i < 3; ++i)
    {
        LVCOLUMNA column = {};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
        column.cx = width;
        column.pszText = const_cast<LPSTR>(titles[i]);
        column.iSubItem = i;
        SendMessageW(listView, LVM_INSERTCOLUMNA, WPARAM(i), LPARAM(&column));
    }
    const int rows = CountInputRows();
    // List rows are numbered as GetInputRow numbers them. A double-click passes its list index
    // straight back to that function, so sorting or filtering the list would make it edit the
    // wrong binding.
    for (int row = 0; row < rows; ++row)
    {
        bool negative = false;
        const InputAxis* axis = GetInputRow(row, &negative);
        const std::string name = axis->GetDisplayName(negative);
        LVITEMA item = {};
        item.mask = LVIF_TEXT;
        item.iItem = row;
        item.pszText = const_cast<LPSTR>(name.c_str());
        SendMessageW(listView, LVM_INSERTITEMA, 0, LPARAM(&item));
        if (IsKeyAxis(*axis))
        {
            SetCellText(listView, row, 1, KeyCodeToDisplayName(negative ? axis->negativeButton : axis->positiveButton));
            SetCellText(listView, row, 2,
                        KeyCodeToDisplayName(negative ? axis->altNegativeButton : axis->altPositiveButton));
        }
        else
        {
            // A joystick axis has one binding, so its Secondary cell stays empty and
            // EditInputBinding refuses to edit it.
            SetCellText(listView, row, 1, JoystickText(*axis));
        }
    }
}

// Fills the controls from the stored prefs, falling back to GetDefaults. The pages have to be
// created first, because the combo boxes, the check box and the input list are all found through
// them.
void InitialiseDialog(HWND dialog)
{
    DialogState& state = *s_Dialog;
    // Page messages are forwarded to ConfigDialogProc, which therefore sees a page's handle as its
    // window for them; DialogOf maps that back to the dialog.
    TabPages::Create(&state.pages, GetDlgItem(dialog, kTabControl), s_PageTitles, s_PageTemplates, 0,
                     [](TabPages*, HWND page, UINT message, WPARAM wParam, LPARAM lParam) -> INT_PTR {
                         return ConfigDialogProc(page, message, wParam, lParam);
                     });
    state.pagesCreated = true;
    CenterWindowOnParent(dialog);
    SetForegroundWindow(dialog);
    // No banner bitmap: this platform's dialogs show no images.

    const PlayerSettings* settings = GetPlayerSettings();
    std::wstring title;
    const std::string caption = (settings ? settings->productName : std::string()) + " Configuration";
    Utf8ToWide(caption.c_str(), int(caption.size()), title);
    SetWindowTextW(dialog, title.c_str());

    const PlayerDefaults defaults = GetDefaults();
    const bool fullscreen = GetPlayerPrefsInt(kScreenFullscreenPreference, defaults.fullscreen ? 1 : 0) != 0;
    const int wantedWidth = GetPlayerPrefsInt(kScreenWidthPreference, defaults.width);
    const int wantedHeight = GetPlayerPrefsInt(kScreenHeightPreference, defaults.height);

    HWND resolutions = state.pages.GetPageItem(0, kResolutionCombo);
    // One entry per resolution, in vector order, so a combo index is also an index into
    // state.resolutions. StoreChoices depends on this.
    for (const Resolution& resolution : state.resolutions)
    {
        char text[100];
        // A size taller than it is wide gets a suffix, as in "768 x 1024 (rotated)".
        std::snprintf(text, sizeof(text), "%i x %i%s", resolution.width, resolution.height,
                      resolution.width < resolution.height ? " (rotated)" : "");
        SendMessageW(resolutions, CB_ADDSTRING, 0, LPARAM(text));
    }
    const int closest = ScreenManager::FindClosestResolution(state.resolutions, wantedWidth, wantedHeight);
    // With no match nothing is selected, and StoreChoices then leaves the stored width and height
    // alone.
    if (closest >= 0)
        SendMessageW(resolutions, CB_SETCURSEL, WPARAM(closest), 0);

    HWND quality = state.pages.GetPageItem(0, kQualityCombo);
    if (const QualitySettings* qualitySettings = GetQualitySettings())
        for (const std::string& name : qualitySettings->GetNames())
            SendMessageW(quality, CB_ADDSTRING, 0, LPARAM(name.c_str()));
    SendMessageW(quality, CB_SETCURSEL, WPARAM(GetPlayerPrefsInt(kQualityPref, defaults.quality)), 0);

    // The box says windowed while the pref says fullscreen, so the value is inverted here and
    // again in StoreChoices.
    SendMessageW(state.pages.GetPageItem(0, kWindowedCheckBox), BM_SETCHECK, fullscreen ? BST_UNCHECKED : BST_CHECKED,
                 0);

    InitInput(dialog);
    FillInputList(state.pages.GetPageItem(1, kInputList));
}

// Reads the choices out of the page controls, so it must run before EndConfigurationDialog
// destroys the pages.
void StoreChoices()
{
    DialogState& state = *s_Dialog;
    HWND resolutions = state.pages.GetPageItem(0, kResolutionCombo);
    const int selected = int(SendMessageW(resolutions, CB_GETCURSEL, 0, 0));
    // CB_GETCURSEL gives -1 when nothing is selected. Width and height are written together or not
    // at all, so the stored pair stays one of the offered sizes or what it was before.
    if (selected >= 0 && size_t(selected) < state.resolutions.size())
    {
        SetPlayerPrefsInt(kScreenWidthPreference, state.resolutions[size_t(selected)].width);
        SetPlayerPrefsInt(kScreenHeightPreference, state.resolutions[size_t(selected)].height);
    }
    const QualitySettings* qualitySettings = GetQualitySettings();
    const int levels = qualitySettings ? int(qualitySettings->GetLevels().size()) : 0;
    int quality = int(SendMessageW(state.pages.GetPageItem(0, kQualityCombo), CB_GETCURSEL, 0, 0));
    // Without quality settings levels is 0, so every index fails this test and the default is
    // stored.
    if (quality < 0 || quality >= levels)
        quality = GetDefaults().quality;
    SetPlayerPrefsInt(kQualityPref, quality);
    const bool windowed = SendMessageW(state.pages.GetPageItem(0, kWindowedCheckBox), BM_GETCHECK, 0, 0) == BST_CHECKED;
    SetPlayerPrefsInt(kScreenFullscreenPreference, windowed ? 0 : 1);
}

void EndConfigurationDialog(HWND dialog, INT_PTR result)
{
    // The pages go while the dialog still exists. Clearing the flag keeps ShowConfigurationDialog
    // from destroying them a second time once the modal loop returns.
    if (s_Dialog && s_Dialog->pagesCreated)
    {
        TabPages::Destroy(&s_Dialog->pages);
        s_Dialog->pagesCreated = false;
    }
    EndDialog(dialog, result);
}

// Turns the window a message came to into the dialog itself. Only a parent that holds the tab
// control is taken for the dialog; in all other cases the window is returned unchanged.
HWND DialogOf(HWND window)
{
    // The pages are children of the dialog; the dialog has no parent dialog.
    HWND parent = GetParent(window);
    return s_Dialog && s_Dialog->pagesCreated && parent && GetDlgItem(parent, kTabControl) ? parent : window;
}

// Stores all four buttons even when one changed, so the prefs hold the axis's complete current
// binding. An axis named Fire has its positive key under "__Input Key PosFire".
void WriteKeyBindings(const InputAxis& axis)
{
    const int codes[4] = {axis.positiveButton, axis.negativeButton, axis.altPositiveButton, axis.altNegativeButton};
    for (int i = 0; i < 4; ++i)
        SetPlayerPrefsString(std::string(kKeyPrefs[i]) + axis.m_Name, KeyCodeToKeyName(codes[i]));
}
} // namespace

std::string KeyCodeToDisplayName(int keyCode)
{
    switch (keyCode)
    {
    case 323: return "Left Mouse";
    case 324: return "Right Mouse";
    case 325: return "Middle Mouse";
    default: return KeyCodeToKeyName(keyCode);
    }
}

// Must skip and count axes just as GetInputRow does, since FillInputList uses every row below this
// count without a null check. A key axis with a negative button takes two rows, one without it or
// a joystick axis takes one, and other types take none.
int CountInputRows()
{
    const InputManager* input = GetInputManager();
    if (!input)
        return 0;
    int rows = 0;
    for (const InputAxis& axis : input->GetAxes())
        if (IsKeyAxis(axis) || IsJoystickAxis(axis))
            rows += (IsKeyAxis(axis) && axis.negativeButton != 0) ? 2 : 1;
    return rows;
}

// Walks the axes, subtracting the rows of each until the wanted one falls inside. With axes of 2,
// 1 and 1 rows, row 3 becomes 1, then 0, and lands on the third axis. The result points into the
// input manager's own axes, so writing through it changes the live binding. On null, negative is
// left unset.
InputAxis* GetInputRow(int row, bool* negative)
{
    InputManager* input = GetInputManager();
    if (!input || row < 0)
        return nullptr;
    for (InputAxis& axis : input->GetAxes())
    {
        if (!IsKeyAxis(axis) && !IsJoystickAxis(axis))
            continue;
        const int rows = (IsKeyAxis(axis) && axis.negativeButton != 0) ? 2 : 1;
        if (row < rows)
        {
            if (negative)
                *negative = row == 1;
            return &axis;
        }
        row -= rows;
    }
    return nullptr;
}

// Both arrays hold kJoystickRows * kJoystickAxes values, row after row, as CaptureInput's readAxes
// writes them. The outputs are written only when an axis moved far enough. Row 0 is not searched.
bool FindMovedJoystickAxis(const float* baseline, const float* current, int* joystick, int* axis)
{
    float best = kJoystickThreshold;
    bool found = false;
    for (int row = 1; row < InputManager::kJoystickRows; ++row)
        for (int a = 0; a < InputManager::kJoystickAxes; ++a)
        {
            const int i = row * InputManager::kJoystickAxes + a;
            const float moved = std::fabs(current[i] - baseline[i]);
            // The first hit may equal the threshold, but a later one must beat the best so far, so
            // ties go to the earlier axis. Movements of 0.2, 0.5 and 0.5 select the second.
            if (moved >= best && (!found || moved > best))
            {
                best = moved;
                found = true;
                *joystick = row;
                *axis = a;
            }
        }
    return found;
}

// Runs its own message loop until the user gives an input. Only a joystick move returns true; a
// captured key also returns false and shows in keyCode, which is why EditInputBinding tests
// keyCode for key rows. All outputs stay -1 when nothing was captured.
bool CaptureInput(HWND dialog, int row, int* keyCode, int* joystick, int* axis)
{
    *keyCode = *joystick = *axis = -1;
    bool negative = false;
    const InputAxis* target = GetInputRow(row, &negative);
    InputManager* input = GetInputManager();
    if (!target || !input)
        return false;
    const bool joystickRow = IsJoystickAxis(*target);
    const std::string prompt = joystickRow ? "Move the joystick axis for:\r\n" + target->GetDisplayName(negative) +
                                                 " or press escape"
                                           : "Press a button or key for:\r\n" + target->GetDisplayName(negative);
    HWND root = dialog;
    // Climbs from the given window to the topmost one, because disabling that window also blocks
    // the pages inside it while the capture window is open.
    while (GetParent(root))
        root = GetParent(root);
    HWND capture = CreateDialogParamW(GetModuleInstance(), MAKEINTRESOURCEW(kCaptureDialogId), root, nullptr, 0);
    std::wstring widePrompt;
    Utf8ToWide(prompt.c_str(), int(prompt.size()), widePrompt);
    SetDlgItemTextW(capture, kCapturePrompt, widePrompt.c_str());
    ShowWindow(capture, SW_SHOW);
    // Input is tied to the capture window for the duration; the matching calls after the loop must
    // undo this, so the loop leaves by break and not by return.
    RebindInput(capture);
    SetInputActive(true);
    EnableWindow(root, FALSE);

    const int axisCount = InputManager::kJoystickRows * InputManager::kJoystickAxes;
    std::vector<float> baseline(static_cast<size_t>(axisCount)), current(static_cast<size_t>(axisCount));
    auto readAxes = [&](std::vector<float>& out) {
        for (int r = 0; r < InputManager::kJoystickRows; ++r)
            for (int a = 0; a < InputManager::kJoystickAxes; ++a)
                out[size_t(r * InputManager::kJoystickAxes + a)] = input->GetJoystickPosition(r, a);
    };
    bool found = false;
    for (bool first = true;; first = false)
    {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage(&message);
            DispatchMessageW(&message);
            bool handled = false;
            InputProcessMessage(message.hwnd, message.message, message.wParam, message.lParam, &handled);
        }
        UpdateInput();
        // The first pass only records where the axes rest, after one update. Later passes measure
        // movement from there, so a stick resting at 0.4 does not count until it moves by 0.3.
        if (first)
        {
            readAxes(baseline);
        }
        else if (!joystickRow)
        {
            int code = 0;
            if (FindFirstKeyDown(&code))
            {
                *keyCode = code;
                break;
            }
        }
        else
        {
            readAxes(current);
            if (FindMovedJoystickAxis(baseline.data(), current.data(), joystick, axis))
            {
                found = true;
                break;
            }
            // Checked after the axes, so a movement seen in the same pass wins over cancelling.
            // Key rows have no cancelling key in this loop.
            if (input->GetKey(kEscapeKey) || input->GetKey(kLeftMouseKey))
                break;
        }
        MsgWaitForInput(20);
    }

    // The root is enabled before the capture window is destroyed; otherwise Windows could find it
    // still disabled and activate some other window.
    EnableWindow(root, TRUE);
    SetInputActive(false);
    RebindInput(root);
    DestroyWindow(capture);
    return found;
}

// Captures a new input for one cell and applies it to the axis, the list and the prefs. The axis
// pointer is held across CaptureInput's message loop, so nothing handled there may add or remove
// axes.
void EditInputBinding(HWND dialog, HWND listView, int row, bool secondary)
{
    bool negative = false;
    InputAxis* axis = GetInputRow(row, &negative);
    if (!axis || (!IsKeyAxis(*axis) && !IsJoystickAxis(*axis)) || (IsJoystickAxis(*axis) && secondary))
        return;
    int keyCode = -1, joystick = -1, joystickAxis = -1;
    const bool movedAxis = CaptureInput(dialog, row, &keyCode, &joystick, &joystickAxis);
    if (IsKeyAxis(*axis))
    {
        if (keyCode < 0)
            return;
        // A reference to one of the four buttons: the row decides positive or negative, the column
        // primary or alternate. Assigning to it changes the axis itself.
        int& button = secondary ? (negative ? axis->altNegativeButton : axis->altPositiveButton)
                                : (negative ? axis->negativeButton : axis->positiveButton);
        button = keyCode;
        SetCellText(listView, row, secondary ? 2 : 1, KeyCodeToDisplayName(keyCode));
        WriteKeyBindings(*axis);
        return;
    }
    if (!movedAxis)
        return;
    axis->joyNum = joystick;
    axis->axis = joystickAxis;
    SetCellText(listView, row, 1, JoystickText(*axis));
    SetPlayerPrefsString(kJoystickNumberPref + axis->m_Name, std::to_string(joystick));
    SetPlayerPrefsString(kJoystickAxisPref + axis->m_Name, std::to_string(joystickAxis));
}

void LoadInputBindingsFromPrefs()
{
    InputManager* input = GetInputManager();
    if (!input)
        return;
    for (InputAxis& axis : input->GetAxes())
    {
        if (IsKeyAxis(axis))
        {
            int* buttons[4] = {&axis.positiveButton, &axis.negativeButton, &axis.altPositiveButton,
                               &axis.altNegativeButton};
            for (int i = 0; i < 4; ++i)
            {
                const int code = KeyNameToKeyCode(GetPlayerPrefsString(std::string(kKeyPrefs[i]) + axis.m_Name));
                // A code of 0 leaves the axis's present button in place, so a stored value can
                // replace a binding but not clear it.
                if (code != 0)
                    *buttons[i] = code;
            }
        }
        else if (IsJoystickAxis(axis))
        {
            const std::string number = GetPlayerPrefsString(kJoystickNumberPref + axis.m_Name);
            // Text that is not a number leaves the present joystick or axis number as it is; the
            // two prefs are checked separately.
            if (IsStringNumber(number))
                axis.joyNum = StringToInt(number);
            const std::string index = GetPlayerPrefsString(kJoystickAxisPref + axis.m_Name);
            if (IsStringNumber(index))
                axis.axis = StringToInt(index);
        }
    }
}

INT_PTR ConfigDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_INITDIALOG:
        InitialiseDialog(dialog);
        return TRUE;
    case WM_COMMAND:
    {
        // The button may be reported through the dialog or through a page, and the dialog is what
        // has to be ended, so the window is resolved first.
        HWND owner = DialogOf(dialog);
        if (LOWORD(wParam) == kPlayButton)
        {
            StoreChoices();
            EndConfigurationDialog(owner, IDOK);
        }
        else if (LOWORD(wParam) == kQuitButton)
        {
            EndConfigurationDialog(owner, IDCANCEL);
        }
        return TRUE;
    }
    case WM_NOTIFY:
    {
        const NMHDR* notify = reinterpret_cast<const NMHDR*>(lParam);
        if (!notify || !s_Dialog)
            return FALSE;
        if (notify->idFrom == kTabControl)
            return s_Dialog->pages.HandleNotify(notify) ? TRUE : FALSE;
        if (notify->idFrom == kInputList && notify->code == NM_DBLCLK)
        {
            // NMITEMACTIVATE begins with an NMHDR, so the same lParam can be read as either. A
            // double-click outside the rows has item -1, and column 0 holds the name, which cannot
            // be edited.
            const NMITEMACTIVATE* activate = reinterpret_cast<const NMITEMACTIVATE*>(lParam);
            if (activate->iItem >= 0 && (activate->iSubItem == 1 || activate->iSubItem == 2))
                EditInputBinding(DialogOf(dialog), notify->hwndFrom, activate->iItem, activate->iSubItem == 2);
            return TRUE;
        }
        return FALSE;
    }
    default: return FALSE;
    }
}

// Returns false only when the dialog ends with IDCANCEL. Not showing it counts as true, and so
// does a failed DialogBoxParamW, which returns -1.
bool ShowConfigurationDialog()
{
    const PlayerSettings* settings = GetPlayerSettings();
    const int mode = settings ? settings->displayResolutionDialog : 0;
    const bool held = (GetKeyState(VK_SHIFT) & 0x8000) || (GetKeyState(VK_CONTROL) & 0x8000) ||
                      (GetKeyState(VK_MENU) & 0x8000);
    // Mode 1 always shows the dialog, mode 2 only while Shift, Ctrl or Alt is held, and any other
    // value skips it. The 0x8000 bit of GetKeyState means the key is down.
    if (mode != 1 && !(mode == 2 && held))
        return true;

    // A first run writes the defaults, whatever the user then does.
    const PlayerDefaults defaults = GetDefaults();
    if (!HasPlayerPrefsKey(kScreenWidthPreference))
        SetPlayerPrefsInt(kScreenWidthPreference, defaults.width);
    if (!HasPlayerPrefsKey(kScreenHeightPreference))
        SetPlayerPrefsInt(kScreenHeightPreference, defaults.height);
    if (!HasPlayerPrefsKey(kScreenFullscreenPreference))
        SetPlayerPrefsInt(kScreenFullscreenPreference, defaults.fullscreen ? 1 : 0);
    if (!HasPlayerPrefsKey(kQualityPref))
        SetPlayerPrefsInt(kQualityPref, defaults.quality);

    // Comes before the dialog opens, so the input list shows the stored bindings and counts its
    // rows from them.
    LoadInputBindingsFromPrefs();
    RegisterConfigurationDialogTemplates();
    DialogState state;
    if (IsScreenManagerCreated())
        GetScreenManager().GetResolutions(state.resolutions);
    // Must be set before DialogBoxParamW, which sends WM_INITDIALOG before it returns, and
    // InitialiseDialog dereferences it.
    s_Dialog = &state;
    const INT_PTR result = DialogBoxParamW(GetModuleInstance(), MAKEINTRESOURCEW(kConfigDialogId), nullptr,
                                           ConfigDialogProc, 0);
    if (state.pagesCreated)
        TabPages::Destroy(&state.pages);
    // state is a local, so the pointer must not outlive this call; a null value also makes late
    // notifications and GetConfigurationDialogPages harmless.
    s_Dialog = nullptr;
    return result != IDCANCEL;
}

TabPages* GetConfigurationDialogPages()
{
    return s_Dialog && s_Dialog->pagesCreated ? &s_Dialog->pages : nullptr;
}

void RegisterConfigurationDialogTemplates()
{
    // Builds one control entry and adds WS_VISIBLE to each. Controls the code does not look up
    // later have the id -1.
    auto item = [](const wchar_t* className, const wchar_t* text, int id, DWORD style, short x, short y, short cx,
                   short cy) {
        DialogItemTemplate t;
        t.className = className;
        t.text = text;
        t.id = id;
        t.style = style | WS_VISIBLE;
        t.x = x;
        t.y = y;
        t.cx = cx;
        t.cy = cy;
        return t;
    };
    DialogTemplate main;
    main.caption = L"ScreenSel";
    main.style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    main.cx = 280;
    main.cy = 250;
    main.items = {item(L"BUTTON", L"Play!", kPlayButton, WS_TABSTOP, 160, 228, 50, 14),
                  item(L"BUTTON", L"Quit", kQuitButton, WS_TABSTOP, 220, 228, 50, 14),
                  item(L"BUTTON", L"", -1, 0, 7, 60, 266, 162),
                  item(L"STATIC", L"", kBannerControl, 0, 7, 7, 266, 50),
                  item(L"SysTabControl32", L"", kTabControl, WS_TABSTOP, 10, 62, 260, 160)};
    RegisterDialogTemplate(MAKEINTRESOURCEW(kConfigDialogId), main);

    DialogTemplate graphics;
    graphics.style = WS_CHILD;
    graphics.cx = 250;
    graphics.cy = 130;
    // The resolution and quality boxes are created without CBS_SORT; sorting would break the link
    // between a combo index and the resolution or quality level it stands for.
    graphics.items = {item(L"STATIC", L"Screen resolution", -1, 0, 10, 10, 100, 10),
                      item(L"COMBOBOX", L"", kResolutionCombo, CBS_DROPDOWNLIST | WS_TABSTOP, 120, 8, 120, 100),
                      item(L"BUTTON", L"Windowed", kWindowedCheckBox, BS_AUTOCHECKBOX | WS_TABSTOP, 120, 28, 80, 10),
                      item(L"STATIC", L"Graphics quality", -1, 0, 10, 50, 100, 10),
                      item(L"COMBOBOX", L"", kQualityCombo, CBS_DROPDOWNLIST | WS_TABSTOP, 120, 48, 120, 100)};
    RegisterDialogTemplate(MAKEINTRESOURCEW(kGraphicsPageId), graphics);

    DialogTemplate inputPage;
    inputPage.style = WS_CHILD;
    inputPage.cx = 250;
    inputPage.cy = 130;
    // LVS_REPORT is needed for the three columns, and LVS_SINGLESEL limits the selection to one
    // row.
    inputPage.items = {item(L"SysListView32", L"", kInputList, LVS_REPORT | LVS_SINGLESEL | WS_TABSTOP, 5, 5, 240, 105),
                       item(L"STATIC", L"Double-click an entry to change it", -1, 0, 5, 115, 200, 10)};
    RegisterDialogTemplate(MAKEINTRESOURCEW(kInputPageId), inputPage);

    DialogTemplate capture;
    capture.caption = L"Input Configuration";
    capture.style = WS_POPUP | WS_CAPTION;
    capture.cx = 160;
    capture.cy = 40;
    capture.items = {item(L"STATIC", L"", kCapturePrompt, 0, 10, 10, 140, 20)};
    RegisterDialogTemplate(MAKEINTRESOURCEW(kCaptureDialogId), capture);
}
