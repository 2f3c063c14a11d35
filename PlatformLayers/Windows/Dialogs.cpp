// Dialogs from registered templates: modal and modeless, dialog procedures,
// control ids and texts.

#include <map>
#include <mutex>

#include "PlatformLayers/Windows/Dialogs.h"
#include "PlatformLayers/Windows/WinApi.h"
#include "PlatformLayers/Windows/WindowCore.h"

namespace
{
// Templates are registered under a text key and turned into a dialog window with its controls; a
// table entry per dialog records whether it is modal and whether it has ended. DefDlgProcW offers
// each message but WM_INITDIALOG to the dialog procedure first and falls back to default handling.
// A modal call runs its own message loop until EndDialog marks the entry or the window is gone,
// then reads the result and destroys the window. A modeless dialog is returned at once and lives
// on the caller's loop.
struct DialogState
{
    bool modal = false;
    bool ended = false;
    INT_PTR result = 0;
};

// Everything this file keeps for the process, as it is at process start,
// under its lock. ClearDialogTemplatesForTests puts the templates and the
// answering back; a dialog's entry goes with its window.
struct DialogsState
{
    // Not recursive. Windows are created and dialog procedures run with it released, since
    // EndDialog and WM_NCDESTROY take it themselves.
    std::mutex lock;
    std::map<std::wstring, DialogTemplate> templates; // "#106" for numbers
    std::map<HWND, DialogState> dialogs;
    bool answering = true;
};
DialogsState g_DialogsState;

std::wstring TemplateKey(LPCWSTR name)
{
    // A numeric id travels in the pointer value itself and must not be read as text. The wide and
    // narrow versions build the same key, so a template registered through one is found through
    // the other.
    if (IS_INTRESOURCE(name))
        return L"#" + std::to_wstring(uintptr_t(name));
    return name ? std::wstring(name) : std::wstring();
}

std::wstring TemplateKeyA(LPCSTR name)
{
    if (IS_INTRESOURCE(name))
        return L"#" + std::to_wstring(uintptr_t(name));
    return LayerWiden(name ? name : "");
}

// Dialog units to pixels, rounding down for positive values: 50 units across are 75 pixels, 10
// units down are 16 (130 / 8).
int UnitsToX(int units) { return units * 6 / 4; }
int UnitsToY(int units) { return units * 13 / 8; }

HWND CreateFromTemplate(const std::wstring& key, HWND parent, DLGPROC procedure, LPARAM parameter, bool modal)
{
    // A copy, so the lock can be released before any window is made and the template may be
    // replaced meanwhile.
    DialogTemplate dialog;
    {
        std::lock_guard<std::mutex> lock(g_DialogsState.lock);
        auto it = g_DialogsState.templates.find(key);
        if (it == g_DialogsState.templates.end())
        {
            SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
            return nullptr;
        }
        dialog = it->second;
    }
    RegisterBuiltinControlClasses();
    // Created hidden whatever the template says, so the procedure can fill in the controls before
    // the dialog appears. A template that is not a child becomes a popup.
    DWORD style = (dialog.style & ~WS_VISIBLE) | ((dialog.style & WS_CHILD) ? DWORD(0) : DWORD(WS_POPUP));
    // The template's size is that of the client area; the frame and caption are added around it.
    RECT frame = {0, 0, UnitsToX(dialog.cx), UnitsToY(dialog.cy)};
    AdjustWindowRectEx(&frame, style, FALSE, 0);
    HWND window = CreateWindowExW(0, L"#32770", dialog.caption.c_str(), style, UnitsToX(dialog.x), UnitsToY(dialog.y),
                                  frame.right - frame.left, frame.bottom - frame.top, parent, nullptr, nullptr, nullptr);
    if (!window)
        return nullptr;
    // Set after creation, so DefDlgProcW finds no procedure for the messages sent while the window
    // is being created.
    SetWindowLongPtrW(window, DWLP_DLGPROC, LONG_PTR(procedure));
    {
        std::lock_guard<std::mutex> lock(g_DialogsState.lock);
        // The entry must exist before WM_INITDIALOG, because the procedure may already call
        // EndDialog there.
        g_DialogsState.dialogs[window].modal = modal;
    }
    HWND firstControl = nullptr;
    for (const DialogItemTemplate& item : dialog.items)
    {
        // For a child window the menu argument carries the control id, which GetDlgItem later
        // looks for.
        HWND control = CreateWindowExW(0, item.className.c_str(), item.text.c_str(), item.style | WS_CHILD,
                                       UnitsToX(item.x), UnitsToY(item.y), UnitsToX(item.cx), UnitsToY(item.cy), window,
                                       reinterpret_cast<HMENU>(intptr_t(item.id)), nullptr, nullptr);
        if (!firstControl && control && (item.style & WS_TABSTOP))
            firstControl = control;
    }
    // Called directly, not sent; DefDlgProcW keeps WM_INITDIALOG from the procedure, so it cannot
    // run twice. A nonzero answer asks for the default focus, the first control with WS_TABSTOP;
    // zero means the procedure has set the focus itself.
    INT_PTR focus = procedure ? procedure(window, WM_INITDIALOG, WPARAM(firstControl), parameter) : TRUE;
    // The procedure may have destroyed the dialog; a modal call then returns -1, as for a missing
    // template.
    if (!IsWindow(window))
        return nullptr;
    if (focus && firstControl)
        SetFocus(firstControl);
    if ((dialog.style & WS_VISIBLE) || modal)
        ShowWindow(window, SW_SHOWNORMAL);
    return window;
}

// What the backend shows of a dialog: its caption and, one a line, the
// texts of its controls other than buttons.
void DescribeDialog(HWND dialog, std::string& caption, std::string& text)
{
    wchar_t buffer[4096];
    GetWindowTextW(dialog, buffer, 4096);
    caption = LayerNarrow(buffer);
    text.clear();
    for (HWND control : GetChildWindows(dialog))
    {
        wchar_t className[64] = {};
        GetClassNameW(control, className, 64);
        if (std::wstring(className) == L"BUTTON")
            continue;
        GetWindowTextW(control, buffer, 4096);
        if (!buffer[0])
            continue;
        // Line breaks go only between texts: "A", an empty control and "B" give two lines.
        if (!text.empty())
            text += "\n";
        text += LayerNarrow(buffer);
    }
}
} // namespace

void RegisterDialogTemplate(LPCWSTR name, const DialogTemplate& dialog)
{
    std::lock_guard<std::mutex> lock(g_DialogsState.lock);
    // Registering a name again replaces its template; dialogs already open are not affected.
    g_DialogsState.templates[TemplateKey(name)] = dialog;
}

void RegisterDialogTemplateA(LPCSTR name, const DialogTemplate& dialog)
{
    std::lock_guard<std::mutex> lock(g_DialogsState.lock);
    g_DialogsState.templates[TemplateKeyA(name)] = dialog;
}

void ClearDialogTemplatesForTests()
{
    std::lock_guard<std::mutex> lock(g_DialogsState.lock);
    g_DialogsState.templates.clear();
    g_DialogsState.answering = true;
}

void SetHeadlessDialogAnswering(bool answer)
{
    std::lock_guard<std::mutex> lock(g_DialogsState.lock);
    g_DialogsState.answering = answer;
}

LRESULT DefDlgProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    DLGPROC procedure = reinterpret_cast<DLGPROC>(GetWindowLongPtrW(window, DWLP_DLGPROC));
    if (procedure && message != WM_INITDIALOG)
    {
        // Cleared first, so a procedure that handles the message without setting a result returns
        // 0 and not the value left by an earlier message.
        SetWindowLongPtrW(window, DWLP_MSGRESULT, 0);
        if (procedure(window, message, wParam, lParam))
            return GetWindowLongPtrW(window, DWLP_MSGRESULT);
    }
    switch (message)
    {
    case WM_CLOSE:
        // Closing is only a request: the procedure receives IDCANCEL and decides whether to call
        // EndDialog.
        PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
        return 0;
    case WM_NCDESTROY:
    {
        std::lock_guard<std::mutex> lock(g_DialogsState.lock);
        g_DialogsState.dialogs.erase(window);
        break;
    }
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

INT_PTR DialogBoxParamW(HINSTANCE instance, LPCWSTR templateName, HWND owner, DLGPROC procedure, LPARAM parameter)
{
    HWND dialog = CreateFromTemplate(TemplateKey(templateName), owner, procedure, parameter, true);
    if (!dialog)
        return -1;
    // Remembered so that an owner that was disabled before the call stays disabled after it.
    bool ownerWasEnabled = owner && IsWindowEnabled(owner);
    if (ownerWasEnabled)
        EnableWindow(owner, FALSE);
    bool answering;
    {
        std::lock_guard<std::mutex> lock(g_DialogsState.lock);
        // The switch counts only for the headless backend; any other backend always answers
        // through its message box.
        answering = g_DialogsState.answering || std::string(GetWindowBackend().GetName()) != "headless";
    }
    auto ended = [&] {
        std::lock_guard<std::mutex> lock(g_DialogsState.lock);
        auto it = g_DialogsState.dialogs.find(dialog);
        // A missing entry counts as ended: the window was destroyed without EndDialog, and waiting
        // on would never finish. Takes the lock, so it must not be called while holding it.
        return it == g_DialogsState.dialogs.end() || it->second.ended;
    };
    if (answering)
    {
        std::string caption, text;
        DescribeDialog(dialog, caption, text);
        int answer = GetWindowBackend().ShowMessageBox(caption, text, MB_OK);
        // The answer arrives as if its button had been pressed. If OK does not end the dialog, for
        // example because the procedure rejects its input, Cancel follows.
        SendMessageW(dialog, WM_COMMAND, WPARAM(answer == IDOK ? IDOK : IDCANCEL), 0);
        if (!ended())
            SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        if (!ended())
            EndDialog(dialog, IDCANCEL); // a procedure that ignores both still ends
    }
    while (!ended())
    {
        MSG msg;
        // No window filter, so the thread's other windows keep getting their messages while the
        // dialog is open.
        int got = GetMessageW(&msg, nullptr, 0, 0);
        if (got <= 0)
        {
            if (got == 0)
                PostQuitMessage(int(msg.wParam)); // leave the quit for the outer loop
            break;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    INT_PTR result = IDCANCEL;
    {
        // Read before DestroyWindow, whose WM_NCDESTROY removes the entry. IDCANCEL remains only
        // if the entry is already gone; a loop left by a quit finds the initial 0.
        std::lock_guard<std::mutex> lock(g_DialogsState.lock);
        auto it = g_DialogsState.dialogs.find(dialog);
        if (it != g_DialogsState.dialogs.end())
            result = it->second.result;
    }
    // The owner is enabled before the dialog goes, since a disabled window could not take the
    // activation back.
    if (ownerWasEnabled)
        EnableWindow(owner, TRUE);
    DestroyWindow(dialog);
    return result;
}

HWND CreateDialogParamW(HINSTANCE instance, LPCWSTR templateName, HWND parent, DLGPROC procedure, LPARAM parameter)
{
    return CreateFromTemplate(TemplateKey(templateName), parent, procedure, parameter, false);
}

HWND CreateDialogParamA(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC procedure, LPARAM parameter)
{
    return CreateFromTemplate(TemplateKeyA(templateName), parent, procedure, parameter, false);
}

// Ends without destroying: a modal dialog is destroyed by DialogBoxParamW once its loop notices, a
// modeless one is only hidden and stays for its creator to destroy. A second call before that
// overwrites the result.
BOOL EndDialog(HWND dialog, INT_PTR result)
{
    bool modal;
    {
        std::lock_guard<std::mutex> lock(g_DialogsState.lock);
        auto it = g_DialogsState.dialogs.find(dialog);
        if (it == g_DialogsState.dialogs.end())
        {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        it->second.ended = true;
        it->second.result = result;
        modal = it->second.modal;
    }
    if (!modal)
        ShowWindow(dialog, SW_HIDE);
    PostMessageW(dialog, WM_NULL, 0, 0); // wakes the modal loop
    return TRUE;
}

BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text)
{
    HWND control = GetDlgItem(dialog, id);
    return control ? SetWindowTextW(control, text) : FALSE;
}

BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text)
{
    HWND control = GetDlgItem(dialog, id);
    return control ? SetWindowTextA(control, text) : FALSE;
}

UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR out, int capacity)
{
    HWND control = GetDlgItem(dialog, id);
    if (!control)
    {
        // Leaves an empty string for callers that use the buffer without checking the length.
        if (out && capacity > 0)
            out[0] = 0;
        return 0;
    }
    return UINT(GetWindowTextW(control, out, capacity));
}

LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND control = GetDlgItem(dialog, id);
    // A missing control gives 0, which cannot be told from a control that answers 0.
    return control ? SendMessageW(control, message, wParam, lParam) : 0;
}

BOOL MapDialogRect(HWND dialog, RECT* rect)
{
    // Each edge is converted on its own, by the same rounding that places the controls: {4, 8, 50,
    // 14} becomes {6, 13, 75, 22}.
    if (!rect)
        return FALSE;
    *rect = {UnitsToX(rect->left), UnitsToY(rect->top), UnitsToX(rect->right), UnitsToY(rect->bottom)};
    return TRUE;
}
