// The input method follows the input manager's wish (a text field taking
// input, or the script's composition mode); its composition string is kept
// in the input manager and its results are queued and appended as typed
// characters.

#include "Runtime/Platform/Windows/Input/IME.h"

#include <string>
#include <vector>

#include "PlatformLayers/Windows/Imm.h"
#include "PlatformLayers/Windows/WinApi.h"
#include "Runtime/Interfaces/ScreenManagerInterface.h"
#include "Runtime/Platform/Windows/Input/InputEvents.h"
#include "Runtime/Platform/Windows/Input/InputManager.h"
#include "Runtime/Platform/Windows/Input/RawInput.h"
#include "Runtime/Platform/Windows/TextConversion.h"

namespace
{
// Asks twice: with no buffer ImmGetCompositionStringW answers the size in bytes, then it fills a
// buffer of that size. Zero and the negative error codes both give an empty string, so callers
// need only test for empty.
std::wstring ReadCompositionString(HIMC context, DWORD index)
{
    const LONG bytes = ImmGetCompositionStringW(context, index, nullptr, 0);
    if (bytes <= 0)
        return std::wstring();
    // One unit more than asked for, zero-filled; the bound below leaves that unit out, so the
    // string never takes in the spare zero.
    std::vector<WCHAR> units(size_t(bytes) / sizeof(WCHAR) + 1, 0);
    const LONG copied = ImmGetCompositionStringW(context, index, units.data(), DWORD(bytes));
    if (copied <= 0)
        return std::wstring();
    return std::wstring(units.data(), std::min(units.size() - 1, size_t(copied) / sizeof(WCHAR)));
}

// Each unit as a typed character: an event and the frame's input string.
void TypeUnits(HWND window, const std::wstring& text)
{
    for (WCHAR unit : text)
    {
        QueueInputEventFromMessage(window, WM_CHAR, WPARAM(unit), 0);
        AppendUtf16UnitToInputString(uint16_t(unit));
    }
}
} // namespace

bool HandleIMEMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    HIMC context = ImmGetContext(window);
    InputManager* input = GetInputManager();
    if (!input)
    {
        if (context)
            ImmReleaseContext(window, context);
        return false;
    }
    // The window's input context is brought into line with the manager's wish on each message,
    // before the message is looked at. Afterwards a null context means that nothing can be
    // composed, which the cases below test.
    const bool wanted = input->IsIMEEnabled();
    if (wanted && !context)
    {
        ImmAssociateContextEx(window, nullptr, IACE_DEFAULT);
        context = ImmGetContext(window);
    }
    else if (!wanted && context)
    {
        // The handle is given back before the window is cut off from its context, and nulled so
        // that the release at the end does not run a second time.
        ImmReleaseContext(window, context);
        context = nullptr;
        ImmAssociateContext(window, nullptr);
    }
    bool handled = false;
    switch (message)
    {
    case WM_IME_STARTCOMPOSITION:
        *result = 0;
        handled = true;
        break;
    // Leaves handled false, so the message still goes on to default processing.
    case WM_IME_ENDCOMPOSITION: input->SetCompositionString(std::string()); break;
    case WM_IME_COMPOSITION:
    {
        const std::wstring composition = context ? ReadCompositionString(context, GCS_COMPSTR) : std::wstring();
        if (!composition.empty())
        {
            std::string utf8;
            WideToUtf8(composition.c_str(), utf8);
            input->SetCompositionString(utf8);
        }
        // One message can carry both strings. The result is typed only when its flag is set in
        // lParam.
        if (context && (DWORD(lParam) & GCS_RESULTSTR))
            TypeUnits(window, ReadCompositionString(context, GCS_RESULTSTR));
        *result = 0;
        handled = true;
        break;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    {
        // A click commits what is being composed, as typed.
        const std::wstring composition = context ? ReadCompositionString(context, GCS_COMPSTR) : std::wstring();
        if (!composition.empty())
        {
            // Typed from the copy read above, before the method is closed and its string emptied.
            // The click stays unhandled and goes on.
            TypeUnits(window, composition);
            ImmSetOpenStatus(context, FALSE);
            ImmSetCompositionStringW(context, SCS_SETSTR, L"", 0, nullptr, 0);
        }
        break;
    }
    case WM_IME_NOTIFY:
        if (wParam == IMN_SETCONVERSIONMODE && context)
        {
            DWORD conversion = 0, sentence = 0;
            if (ImmGetConversionStatus(context, &conversion, &sentence))
                input->SetIMEIsSelected((conversion & IME_CMODE_NATIVE) != 0);
        }
        // In full screen the candidate list notices are answered here, which keeps them from
        // default processing.
        if (GetScreenManagerInterface().IsFullscreen() &&
            (wParam == IMN_CHANGECANDIDATE || wParam == IMN_CLOSECANDIDATE || wParam == IMN_OPENCANDIDATE))
        {
            *result = 0;
            handled = true;
        }
        break;
    case WM_IME_REQUEST:
        if (wParam == IMR_QUERYCHARPOSITION && lParam)
        {
            IMECHARPOSITION* position = reinterpret_cast<IMECHARPOSITION*>(lParam);
            RECT rect = {};
            GetWindowRect(window, &rect);
            // The cursor is taken relative to the window's top-left corner and turned into screen
            // coordinates: cursor (120, 200) in a window at (50, 80) gives (170, 310), the added
            // 30 included.
            const Vector2f& cursor = input->GetCompositionCursorPos();
            position->pt.x = LONG(int(cursor.x)) + rect.left;
            position->pt.y = LONG(int(cursor.y)) + rect.top + 30;
            *result = 1;
            handled = true;
        }
        break;
    default: break;
    }
    // Pairs with ImmGetContext on the way out, which is why the cases break instead of returning.
    if (context)
        ImmReleaseContext(window, context);
    return handled;
}
